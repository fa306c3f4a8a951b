// The UDF reader of the CD/DVD scanner: reads the UDF file system of one
// data track (anchor, volume descriptor sequence, partition kinds: physical,
// sparable with its sparing table, virtual with its VAT, metadata) and lists
// every volume it finds, the main one and the older ones of multi-session
// rewritable media (" [Old]", " [Missing]"), as folders of the optical
// result tree with their directories and files.
//
// The data-disc scan makes one reader per UDF track, runs ScanUdf once and
// deletes it. All sectors are read through the scanner (which applies the
// sparing table). Everything read from the disc is bounded: anchor and VAT
// probes are counted, lengths are cut at the end of the disc and at the
// block a descriptor lives in, descriptor chains and extent lists are
// capped, and the directory walk keeps a visited set and a depth limit.
#pragma once

#include "engines/optical/udf_records.h"

#include "core/optical_drives.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CDFilesys;
struct FoundEntryRecord;

class UDFileSys : public QObject {
    Q_OBJECT
public:
    explicit UDFileSys(QObject* parent = nullptr);
    ~UDFileSys() override;

    void SetReadSource(std::uint8_t readThroughFile) { ReadThroughFile = readThroughFile; }
    // Reads the volume(s) of the scanner's current session and reports them.
    void ScanUdf(CDFilesys* scanner);
    // Frees the lists; the reader can be deleted or used again.
    void Reset();

    // One run of a directory's descriptors: the length word as recorded,
    // the sector its data starts at, the sector of the owning entry and the
    // sector holding the allocation descriptor.
    struct DirectoryExtent {
        std::uint32_t lengthWord = 0;
        std::uint32_t sector = 0;
        std::uint32_t entrySector = 0;
        std::uint32_t holderSector = 0;
        std::uint8_t kind = 0;   // 0 short, 1 long, 2 extended, 3 embedded
        std::uint32_t length() const { return lengthWord & 0x3FFFFFFFu; }
    };

    // The volume structure.
    bool LocateAnchor(bool extra);
    bool ReadUdfVolumeDescriptors(bool reserve);
    void SetupPartition();
    void BuildMetadataExtents(std::span<const std::uint8_t> area, std::uint16_t icbFlags);
    std::uint32_t MapMetadataBlock(std::uint32_t block) const;
    std::uint32_t FindVat();
    bool ParseVat(std::uint64_t informationLength, std::span<const std::uint8_t> data, bool v150);
    void ReadUdfSessionTable(std::uint32_t sector);
    void ScanExtraVolume();

    // The directory walk. A directory is read whole (its extents, sector by
    // sector where a read fails) before it is listed, so that one whose
    // descriptors could not all be read is listed flagged as partly
    // unreadable; the descriptors of the sectors that were read are still
    // walked.
    struct DirectoryData {
        std::vector<std::uint8_t> bytes;
        // Byte ranges [from, to) of `bytes` whose sectors could not be read
        // (zeros), in order.
        std::vector<std::pair<std::size_t, std::size_t>> lost;
        // A sector of the directory, of its entry or of its allocation
        // descriptors could not be read.
        bool unreadable = false;
    };
    // The root of the volume just set up (file set, root entry, its
    // descriptors), read before the volume is listed.
    struct RootDirectory {
        bool found = false;
        bool embedded = false;   // the descriptors lie in the root's entry
        std::uint32_t entrySector = 0;
        // The root's entry as the file set names it.
        std::uint32_t icbBlock = 0;
        std::uint16_t icbPartition = 0;
        std::uint64_t length = 0;
        DirectoryData data;
    };
    RootDirectory ReadRootDirectory();
    void ListRootDirectory(RootDirectory root);
    // The descriptors of a root whose entry (block `rootBlock` of partition
    // reference `partition`) could not be read, found in the partition:
    // every directory's first descriptor names its parent's entry, the
    // root's names the root itself, and so do those of the root's
    // subdirectories, whose descriptors their own entries name. The root's
    // are those that no entry of such a directory names. Their first sector
    // (0 when none is found).
    std::uint32_t FindLostRootData(std::uint32_t rootBlock, std::uint16_t partition);
    // The descriptors of a directory whose length is not known, from its
    // first sector on: they end where a sector holds no further descriptor
    // or the next directory's first one begins.
    DirectoryData ReadDirectoryRun(std::uint32_t sector);
    // The descriptors of a directory from `sector` (or its extents), at most
    // `length` bytes and limits::kMaxUdfDirectoryBytes.
    DirectoryData ReadDirectory(std::uint32_t sector, std::uint64_t length, const std::vector<DirectoryExtent>& extents);
    // `parentId` is the id the directory's entries are filed under; `self`
    // its entry (block, partition reference), by which the first descriptor
    // of each of its subdirectories names it. When the directory's
    // descriptors could not all be read, or a subdirectory's entry could
    // not, the subdirectories that were not reached are looked for by that
    // descriptor (ListLostSubdirectories).
    struct EntryRef {
        std::uint32_t block = 0;
        std::uint16_t partition = 0;
        bool known = false;
    };
    void ListDirectory(const DirectoryData& data, std::uint64_t length, std::uint32_t parentId, int depth,
                       EntryRef self);
    // A folder listed without its entry: its id and the entry its
    // subdirectories name.
    struct LostFolder {
        std::uint32_t id = 0;
        EntryRef entry;
    };
    // The subdirectories of `self` that no walk reached: the one folder of
    // it whose entry could not be read (`lostFolder`, null when there is
    // not exactly one) takes the only one found; any other is listed as the
    // folder "DIR_<sector>" under `parentId`, flagged (its name is lost).
    // `claimed`: sectors of descriptors that entries of the directory name
    // (deleted ones too), which are not lost.
    void ListLostSubdirectories(EntryRef self, std::uint32_t parentId, const LostFolder* lostFolder,
                                const std::unordered_set<std::uint32_t>& claimed, int depth);
    // Finds the (Extended) File Entry (`wantEntry`) or the directory whose
    // first descriptor carries the tag location `wanted`: first at `sector`,
    // then through a map of the descriptor tags of the partition, built once
    // per reader. The descriptor's sector is returned (0 when none).
    std::uint32_t LocateDescriptor(std::uint8_t* buffer, std::uint32_t sector, std::uint32_t wanted, bool wantEntry);
    // The extents of a directory from its entry's allocation area, following
    // Allocation Extent Descriptors (`unreadable`, when given, is set when
    // one of those could not be read).
    std::vector<DirectoryExtent> BuildDirectoryExtents(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                                       std::uint32_t entrySector, std::uint16_t partition,
                                                       bool* unreadable = nullptr);
    // The size of a regular file from its allocation area; a file of more
    // than one extent gets a UdfFileExtents record keyed by `fileKey`
    // (`madeRecord` set).
    std::uint64_t BuildFileExtents(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                   std::uint32_t entrySector, std::uint16_t partition, std::uint64_t informationLength,
                                   std::uint32_t fileKey, bool* madeRecord, std::uint32_t* firstSector,
                                   bool* unreadable = nullptr);

    // A block of partition reference `partition` as a disc sector (0 when it
    // cannot be mapped).
    std::uint32_t mapBlock(std::uint32_t block, std::uint16_t partition) const;

    // The values of the volume read last.
    std::uint32_t Anchor = 0;
    std::uint32_t PartitionStart = 0;
    std::uint32_t PartitionLength = 0;
    std::uint32_t LVDExtentLocation = 0;
    std::uint16_t LVDExtentPartition = 0;
    std::uint32_t MetadataExtentLocation = 0;
    std::uint32_t FSD = 0;
    std::uint32_t RootFE = 0;
    std::uint32_t RootDir = 0;
    std::uint32_t VatICB = 0;
    std::uint32_t VatTable = 0;
    std::uint32_t PVD = 0;
    std::uint8_t Virtual = 0, Sparable = 0, Metadata = 0, MetadataMultiExtent = 0, VatFallback = 0;
    std::uint8_t MissingVolume = 0;
    std::uint8_t UdfRevisionMajor = 0, UdfRevisionMinor = 0;
    std::uint8_t ReadThroughFile = 0;
    int ExtraVolumeIndex = -1;
    std::uint32_t ExtraVolumeBase = 0;
    QString Version;
    QString VolIdentifier;
    udf::Anchor AnchorCopy;
    std::vector<udf::PartitionMap> Maps;
    std::vector<std::uint32_t> VatEntries;
    // {blocks, position} of each extent of the metadata file.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> MetadataExtentList;
    std::vector<DirectoryExtent> DirectoryExtentList;
    std::vector<std::array<std::uint8_t, 88>> SessionRecordList;
    // Entries reported and directories walked by this reader.
    std::uint32_t ReportedEntries = 0;
    std::uint32_t WalkedDirectories = 0;

Q_SIGNALS:
    void SetStatusMsg(bool);
    void SetProgressValue(ulong);
    void SetMaxProgressValue(ulong);
    void ResetProgress();
    void ProcessInfo(QString);
    void StopProcess(int);

private:
    bool read(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);
    std::uint32_t discEnd() const;
    OpticalSessionRecord* session() const;
    std::uint8_t sectorMode() const;
    // `rootUnreadable`: the volume's root could not be read whole (the item
    // is flagged as partly unreadable and counted).
    void reportVolume(std::uint32_t location, const QString& name, bool rootUnreadable = false);
    void report(FoundEntryRecord& record, const QString& name);
    // Reads a sector of metadata; a sector that cannot be read goes to the
    // scan's record of unreadable ranges. False when it was not read.
    bool readMetadata(std::uint32_t lba, std::uint8_t* buffer);
    // `unreadable` (when given) is set when the entry's own sector could
    // not be read.
    std::uint32_t resolveEntry(std::uint32_t block, std::uint16_t partition, std::uint8_t* buffer, bool& search,
                               bool* unreadable = nullptr);
    std::uint32_t directoryDataSector(std::uint32_t position, std::uint16_t partition);
    // Allocation descriptors of an area, following Allocation Extent
    // Descriptors; `holders` gets the sector holding each one.
    std::vector<udf::AllocDesc> collectDescriptors(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                                   std::uint32_t entrySector, std::uint16_t partition,
                                                   std::vector<std::uint32_t>* holders, bool* unreadable);
    void buildTagMap();
    void applySparingTable();
    void writeLayout();
    // Tells the scanner where the volume read last ends (its partition, or
    // its reserve descriptor sequence when that lies further), so that a
    // disc cut short of it is noted.
    void noteVolumeEnd();

    CDFilesys* Scanner = nullptr;
    std::uint32_t m_volumeId = 0;
    bool m_tagMapBuilt = false;
    std::unordered_map<std::uint32_t, std::uint32_t> m_entryTags;   // tag location -> sector
    std::unordered_map<std::uint32_t, std::uint32_t> m_fidTags;
    // Sectors that start a directory (its first descriptor names its parent),
    // by the parent's entry (partition reference << 32 | block).
    std::unordered_multimap<std::uint64_t, std::uint32_t> m_directoryStarts;
    std::unordered_set<std::uint32_t> m_walked;       // entries of directories walked
    std::unordered_set<std::uint32_t> m_walkedData;   // first sectors of their descriptors
};
