// The evidence the deep lost-volume search derives volumes from when their
// boot sectors are gone: the $MFT record of an NTFS volume (with its runs
// continued in extension records), the superblock of an ext2/3/4 volume
// (checked through its group descriptors and a directory in its first inode
// table), and groups of FAT directory clusters (each starts with "." and
// "..") that agree on where cluster 2 lies.
//
// Everything read from the source is untrusted: sector numbers are 64-bit
// and checked for overflow, every offset into a record or block is checked
// against its end, and every walk has a bound. Found volumes are appended
// through the VolumeRecognisers the search uses, so that its duplicate test
// sees them.
#pragma once

#include "lostpartition/volume_recognisers.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace lostpartition {

// One directory cluster met by the sector pass.
struct DirectoryClusterCandidate {
    std::uint64_t sector = 0;    // absolute sector where the cluster starts
    std::uint32_t cluster = 0;   // the directory's own first cluster ("." entry)
    std::uint8_t vote = 0;       // cluster size (sectors) this record votes for
};

// True for a sector that begins with a directory's "." and ".." entries
// ("." and seven blanks, ".." and six blanks).
bool IsDirectoryClusterStart(const std::uint8_t* sector);

// True for a sector that begins like a FAT (media byte F8 or F0, then
// FF FF), as each copy of a FAT begins.
bool IsFatCopyStart(const std::uint8_t* sector);
// FAT beginnings the deep pass keeps for FindFatVolumesFromTheirCopies
// (a source holds two per FAT volume, and random data about one in eight
// million sectors).
inline constexpr std::size_t kMaxFatCopyStarts = 4096;

// Where a $MFT record's data lies, as the deep search reads it.
struct MftDataPlace {
    bool qualifies = false;
    bool attributeListSeen = false;
    std::uint32_t runList = 0;   // record offset of the run list (0: none)
};

// A decoded run: length in sectors, the stored cluster offset (the bytes as
// stored, not sign-extended), its width, and whether it starts a run list.
struct MftRun {
    std::uint64_t sectors = 0;
    std::uint64_t offset = 0;
    std::uint8_t width = 0;
    bool first = false;
};

// The record-level steps on a 1,024-byte copy of a file record. Each applies
// the update-sequence fix-up to its own copy first.
namespace mft {
// Walks at most 20 attributes to the $DATA, $INDEX_ROOT/$INDEX_ALLOCATION or
// end marker.
MftDataPlace LocateMftData(const std::uint8_t* record);
// Clusters described by the run list at `runList`, and the first non-zero
// cluster offset; 0 clusters for an invalid list.
struct RunSum {
    std::uint64_t clusters = 0;
    std::uint64_t firstOffset = 0;
};
RunSum SumMftRuns(const std::uint8_t* record, std::uint32_t runList);
// Allocated size of the first $DATA attribute (0 when none or resident).
std::uint64_t GetDataAllocatedSize(const std::uint8_t* record);
// Appends the runs of the list at `runList` (lengths scaled by c sectors)
// and returns the clusters it describes; an invalid list or one leaving the
// record adds nothing and empties `runs`.
std::uint64_t AppendMftRuns(const std::uint8_t* record, std::uint32_t runList, std::uint32_t c,
                            std::vector<MftRun>& runs);
// The record numbers of the $DATA (or, after an $INDEX_ROOT, the
// $INDEX_ALLOCATION) extension entries of one block of attribute-list
// entries, read within the block; at most nine other entries are skipped
// before them.
std::vector<std::uint32_t> ParseAttributeListBlock(const std::uint8_t* block, std::uint32_t length);
// Sector offsets (relative to the MFT's volume) of the two halves of
// record n, following the runs; false when the record lies beyond them.
bool MapMftRecord(const std::vector<MftRun>& runs, std::uint32_t c, std::uint64_t n, std::uint64_t& first,
                  std::uint64_t& second);
} // namespace mft

class DeepRecognisers {
public:
    struct Callbacks {
        // A complete, named node to report (its name is in rootPath).
        std::function<void(DriveListNode* node)> announce;
        // The verification of a tally entry starts (the verification counter).
        std::function<void(std::uint32_t counter)> verifying;
        // Sectors read backwards so far by the running verification.
        std::function<void(std::uint32_t position)> verifyProgress;
        std::function<bool()> stopped;
    };

    // `counter` is the search's found-volume counter; `advancedPrefix` and
    // `standardPrefix` the translated "Adv Vol " and "Std Vol ".
    DeepRecognisers(VolumeRecognisers& base, std::uint32_t& counter, QString advancedPrefix, QString standardPrefix,
                    Callbacks callbacks);

    // A sector that begins "FILE" (with '*' or '0' at byte 4) at `position`;
    // `record` holds its 1,024 bytes. True when an NTFS volume was reported.
    bool ExamineMftEvidence(const std::uint8_t* record, std::uint64_t position, std::uint8_t kind);

    // `sector` holds a superblock's first 512 bytes, `position` is its sector
    // minus 2. On acceptance appends a node of `kind` (not yet named or
    // reported) and, when given, stores its sector count in `count`.
    bool RecogniseExtSuperblock(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                std::uint64_t* count);
    bool IsExtBackupPosition(std::uint64_t sector) const { return m_extBackups.count(sector) != 0; }

    // Groups the candidates by the start of cluster 2 they imply for each of
    // the eight cluster sizes and verifies groups of at least four.
    void GroupAndVerify(std::vector<DirectoryClusterCandidate>& candidates, std::uint8_t kind);
    // The cluster size a group votes for (0: none); sets each record's vote.
    static std::uint32_t VoteGroupClusterSize(std::vector<DirectoryClusterCandidate>& group);
    // Verifies a voted group against the FAT signature on disk and reports
    // the volume (and its alternative reading). Counts each tally entry it
    // examines in `verifyCounter`.
    bool VerifyFatGroup(const std::vector<DirectoryClusterCandidate>& group, std::uint32_t clusterVote,
                        std::uint32_t& verifyCounter, std::uint8_t kind);

    // Volumes of few folders (fewer than a group needs): two FAT copies
    // met by the pass one after the other (`fatStarts`, ascending), the
    // same in their first and last sectors, with the folders' clusters
    // (`candidates`, in sector order) lying where a root folder of 1 to 128
    // sectors (none for FAT32) and one cluster size put them, that size
    // one the files listed in the root's and those folders' first sectors
    // allow by their sizes against their FAT chains. The reading most
    // folders agree on is reported, unless a volume listed or found
    // already has these FATs (it takes the folders it lacks).
    void FindFatVolumesFromTheirCopies(const std::vector<DirectoryClusterCandidate>& candidates,
                                       const std::vector<std::uint64_t>& fatStarts, std::uint8_t kind);

    std::uint32_t verificationCount() const { return m_verifyCounter; }

private:
    bool read(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count) const;
    std::uint64_t sourceSectors() const { return m_base.target().sourceSectors; }
    bool ResolveFragmentedMft(const std::uint8_t* record, std::uint64_t position, std::uint64_t allocated,
                              std::uint32_t& c, std::uint64_t& start);
    std::vector<std::uint32_t> GetExtensionRecords(const std::uint8_t* record, std::uint64_t volumeStart,
                                                   std::uint32_t c);
    // How many of the first `upTo` group descriptors in a sector are usable.
    std::uint32_t validExtDescriptors(const std::uint8_t* sector, std::uint32_t perSector, bool wide,
                                      std::uint64_t volumeSectors, std::uint32_t b, std::uint32_t upTo) const;
    bool extDirectoryAt(std::uint64_t start, const std::uint8_t* sb, std::uint32_t b, std::uint64_t blocks,
                        std::uint64_t inodeTable);
    void RecordExtBackupPositions(std::uint64_t start, const std::uint8_t* sb, std::uint32_t b, std::uint32_t g);
    void name(DriveListNode* node, const QString& prefix);
    // The FAT volume (of any FAT type) listed or found at this start.
    const DriveListNode* listedFatVolume(std::uint64_t start) const;
    // Where a listed or found FAT volume's cluster 2 lies: from its boot
    // sector when that still describes it, else from its record.
    std::optional<std::uint64_t> fatDataStart(const DriveListNode& node) const;
    // The FAT volume listed or found whose cluster 2 lies at `clusterTwo`:
    // a reading of its folders that puts its start elsewhere (its boot
    // sector gone, the reserved sectors guessed) is that volume.
    const DriveListNode* fatVolumeWithDataAt(std::uint64_t clusterTwo) const;
    // A volume for folders that a listed one may already stand for: that
    // one takes the folders it lacks (reported again), true; else false.
    bool keptAsListed(const DriveListNode* listed, const std::vector<std::uint32_t>& clusters);
    std::uint64_t fatSignatureBackwards(std::uint64_t from, std::uint64_t& read);
    bool startsFat(std::uint64_t sector) const;

    VolumeRecognisers& m_base;
    std::uint32_t& m_counter;
    QString m_advanced;
    QString m_standard;
    Callbacks m_cb;
    std::unordered_set<std::uint64_t> m_extBackups;
    std::uint32_t m_verifyCounter = 0;
};

} // namespace lostpartition
