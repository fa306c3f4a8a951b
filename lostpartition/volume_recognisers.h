// The boot-sector recognisers of the lost-volume search, its duplicate test,
// the places its quick search probes and the found-volume nodes it makes.
//
// A recogniser looks at one sector that ends with 55 AA, reads what it needs
// to confirm the volume (the first FAT, the NTFS backup boot sector or the
// $MFT record) through the search's read function, and on acceptance appends
// a complete FoundVolumeNode to its own list of found nodes. Those nodes
// belong to the search until the GUI thread copies them into a new drive
// list (AppendFoundVolumes); the current drive list is only read, through a
// snapshot the search keeps for its whole run.
//
// Everything read from the source is untrusted: a failed read rejects the
// candidate, sector numbers are 64-bit and checked for overflow, and no value
// from disk sizes an allocation.
#pragma once

#include "core/drive_records.h"

struct DriveListState;

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace lostpartition {

// Reads `count` 512-byte sectors at `sector` into `buffer`; whole or failed.
using SectorReadFn = std::function<bool(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count)>;

// What is searched, fixed when a search starts.
struct SearchTarget {
    bool imageSource = false;
    std::uint8_t driveId = 0;       // the disk's ReadWriteSectors id (0x80 + n, 255 for RAID)
    QString imagePath;              // the image file of an image source
    std::uint64_t sourceSectors = 0;
    // Counts above this are cut to it (the disk's total sectors); 0: no cut.
    std::uint64_t diskSectors = 0;
};

class VolumeRecognisers {
public:
    // `listed` is the drive list the duplicate test consults (may be null).
    // Found nodes get ids from one above the largest id in it.
    VolumeRecognisers(SearchTarget target, SectorReadFn read, std::shared_ptr<const DriveList> listed);

    const SearchTarget& target() const { return m_target; }
    // The source's size once it is known (the search reads it on its thread).
    void setSourceSize(std::uint64_t sourceSectors, std::uint64_t diskSectors)
    {
        m_target.sourceSectors = sourceSectors;
        m_target.diskSectors = diskSectors;
    }

    // Each returns true when it appended a node of `kind` (see found()).
    // `skip`, when given, receives how many sectors the caller may pass over.
    bool RecogniseNtfsBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                 std::uint64_t* skip);
    bool RecogniseExfatBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                  std::uint64_t* skip);
    bool RecogniseFatBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                std::uint64_t* skip);
    // Chooses the recogniser by the OEM name (bytes 3..10) and calls it;
    // false for a sector that does not end with 55 AA.
    bool RecogniseBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                             std::uint64_t* skip);

    // True when a volume of this file-system code and start on the searched
    // source is already in the drive list or among the found nodes. Every
    // matching node is tested, not only the first. Both are looked up by
    // start and code, not walked.
    bool IsVolumeListed(std::uint8_t fsCode, std::uint64_t start) const { return ListedNode(fsCode, start); }
    // The node that makes such a volume listed: the last found one, else one
    // of the drive list; null when it is not listed.
    const DriveListNode* ListedNode(std::uint8_t fsCode, std::uint64_t start) const;
    // Every volume of the searched source the duplicate test sees, at any
    // start: those of the drive list, then those found so far.
    std::vector<const DriveListNode*> VolumesOnSource() const;

    // Reports folder clusters of a listed volume (`listed`, from ListedNode)
    // again: appends a copy of its node whose extraList also holds those of
    // `clusters` it lacked, and returns it (null when nothing was new or no
    // room is left). The copy describes the same volume, so that the drive
    // list takes it into that volume's row (AppendFoundVolumes), not as a
    // row of its own.
    DriveListNode* appendFolders(const DriveListNode& listed, const std::vector<std::uint32_t>& clusters);

    // The nodes found so far, in order (room for all of them is reserved at
    // construction, so the array never moves). They are complete when appended; the
    // caller names the last one (`rootPath`, `partitionOrdinal`) before it
    // reports it, and changes nothing in a node after that.
    const std::vector<std::unique_ptr<DriveListNode>>& found() const { return m_found; }
    DriveListNode* lastFound() const { return m_found.empty() ? nullptr : m_found.back().get(); }

private:
    // The deep search appends its volumes through the same list and reads.
    friend class DeepRecognisers;

    bool readSectors(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count) const;
    bool fatBegins(std::uint64_t sector) const;
    // 0 no $MFT record at start + offset, 1 one was found.
    bool mftRecordAt(std::uint64_t start, std::uint64_t offset) const;
    DriveListNode* appendNode(std::uint8_t kind, VolumeRecord record);
    DriveListNode* keepFound(std::unique_ptr<DriveListNode> node);
    void clip(VolumeRecord& record, bool endInclusive) const;
    // True when `count` sectors from `position` lie inside the source: a
    // size that does not is no size to pass over or to tell types by.
    bool fitsSource(std::uint64_t position, std::uint64_t count) const;
    // The sectors the caller may pass over: `skip`, or 1 when it reaches
    // past the source's end (a size that cannot be right hides nothing).
    std::uint64_t boundedSkip(std::uint64_t position, std::uint64_t skip) const;

    SearchTarget m_target;
    SectorReadFn m_read;
    std::shared_ptr<const DriveList> m_listed;
    std::vector<std::unique_ptr<DriveListNode>> m_found;
    // The listed and the found volume nodes by start and file-system code,
    // each key's nodes in the order they came.
    using VolumeKey = std::pair<std::uint64_t, std::uint8_t>;
    std::multimap<VolumeKey, const DriveListNode*> m_listedIndex;
    std::multimap<VolumeKey, const DriveListNode*> m_foundIndex;
    std::uint32_t m_nextId = 0;
};

// The places where the quick search looks for an ext volume's start (whose
// superblock, unlike a boot sector, is not marked by 55 AA): every 1 MiB
// boundary (2048 sectors), every cylinder of the 255-head, 63-sector
// geometry and the track after it, the source's end, and the places in
// `afterFound` (right after volumes found before). Around each place P it
// looks at sectors P - 1 to P + 12 (the ext superblock at P + 2 among them).
inline constexpr std::uint64_t kQuickAlignSectors = 2048;
inline constexpr std::uint64_t kQuickCylinderSectors = 255 * 63;
inline constexpr std::uint64_t kQuickTrackSectors = 63;
inline constexpr std::uint64_t kQuickProbeBefore = 1;
inline constexpr std::uint64_t kQuickProbeAfter = 13;

// True when the quick search looks at `sector` of a source of
// `sourceSectors` for an ext superblock: it lies around one of those places.
bool IsQuickProbeSector(std::uint64_t sector, std::uint64_t sourceSectors, const std::set<std::uint64_t>& afterFound);

// Copies the current drive list and the given found nodes (in order) into a
// new list and installs it whole; call on the GUI thread. Holders of the old
// list keep it. The current drive is looked up again by its id in the new
// list. A found node whose id is taken in the current list gets the next
// free id (the copy, not the caller's node). A found node that describes a
// volume the list already holds (the same source, start and file-system
// code, as the search's duplicate test sees it) is no second row: the
// folder clusters of its extraList that the listed node lacks are added to
// that node, and nothing else of it changes. Returns the copies appended;
// `merged`, when given, receives how many found nodes were taken into
// listed ones.
std::vector<DriveListNode*> AppendFoundVolumes(DriveListState& drives,
                                               const std::vector<const DriveListNode*>& found,
                                               std::size_t* merged = nullptr);

} // namespace lostpartition
