// NtfsVolumeReader: reading an NTFS volume's records and a found file's data back
// (plain, sparse and compressed), without scanning. The NTFS engine is one
// (NTFileSys scans through it); the other engines make one over the records
// of an earlier NTFS volume met in their free space (foreign_ntfs.h), so
// that no engine needs the NTFS engine itself.
//
// Sector numbers are 512-byte sectors; "volume sector" counts from the
// volume's first sector. Every read goes through the sector entry point
// (core/sector_access.h) or, for an image source, through the block-device
// layer's read-only file; a read is whole or failed. Failed reads of
// records go to the scan's record of unreadable ranges
// (core/unreadable_ranges.h); failed reads of file data are reported to the
// caller (FileDataStatus), never passed off as data.
//
// Work buffers are per call, so several readers may read through the same
// object at once once the geometry is set; the geometry, the $MFT run list
// and the record table change only while no reader uses them.
#pragma once

#include "engines/common/lznt1.h"
#include "engines/common/ntfs_records.h"
#include "engines/common/ntfs_runs.h"
#include "engines/common/scan_engine.h"
#include "engines/common/source_volume.h"

#include "core/sector_access.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// One MFT record met by a deep scan (28 bytes in scan files).
struct NtfsRecordLocation {
    static constexpr std::size_t kSize = 28;
    std::uint64_t sector = 0;          // volume sector of the record's first half
    std::uint32_t id = 0;
    std::uint32_t parentRecord = 0;
    std::uint32_t ownRecord = 0;
    std::uint32_t isFile = 0;
    std::uint32_t done = 0;
    bool operator==(const NtfsRecordLocation&) const = default;
    QByteArray encode() const;
    static NtfsRecordLocation decode(const std::uint8_t* bytes);
};

// A file's records: its base record and, when it keeps an attribute list,
// the extension records the list names, each read once and fixed up.
struct NtfsFileRecords {
    std::vector<std::array<std::uint8_t, ntfs::kRecordSize>> records;   // [0] the base record
    std::vector<std::uint32_t> numbers;                                 // their record numbers
    bool hasList = false;
    std::vector<ntfs::AttributeListEntry> list;   // the list's entries (empty without a list)
    // A piece of a list kept in clusters could not be read: what it named is unknown.
    bool listUnreadable = false;
    // Records the list names that could not be read, or that hold another
    // file's attributes (ascending): what the list places there is lost.
    std::vector<std::uint32_t> missing;

    // The records as the record library takes them, base record first.
    std::vector<const std::uint8_t*> view() const;
    bool isMissing(std::uint32_t record) const;
    // Whether what the file shows lost something: a piece of its unnamed
    // data (with `data`), of its "$I30" index (with `index`), a name or the
    // standard information lies in a record that could not be read.
    bool lost(bool data, bool index) const;
};

// What a file's records give its entry: the one description of a file kept
// over several records (an attribute list) that the NTFS engine's listings
// and the records other engines find share.
struct NtfsFileEntry {
    // Attributes (folder or file), size, times and flags (deleted,
    // compressed, encrypted, partly unreadable); fsCode NTFS. Ids, parent
    // and start are the caller's.
    FoundEntryRecord entry;
    // The long name (the first name when only that one is usable); empty
    // when no name could be read: the names lay in a record that was lost
    // (`lost` is then set), and the caller names the file its own way.
    QString name;
    std::uint32_t parent = 0;    // the parent record its first name gives; 0 without a name
    ntfs::FileNames names;       // every name, `links` among them
    bool lost = false;           // what the entry shows lies partly in a record that could not be read
    bool dataOutside = false;    // a file whose data lies outside its records
};
// Nothing for a record that gives no entry: no data or index (unless lost
// with a record), no usable name unless lost with one, the name ".", or a
// size not below `boundSectors` sectors. A record that is neither a file's
// nor a folder's (a view index) is a file of size 0.
std::optional<NtfsFileEntry> DescribeFileRecords(const NtfsFileRecords& file, std::uint64_t boundSectors);

// The `isFile` value of a record-table row that holds an extension record:
// a part of the file whose base record its `parentRecord` names (a
// fragmented file's names or a piece of its runs, kept there when they do
// not fit in the base record), never an entry of its own, and done. Rows
// are otherwise 0 (a folder) or 1 (a file); saved scans hold these values.
constexpr std::uint32_t kExtensionRow = 2;

// The runs of one found entry's data.
struct FileRunList {
    bool found = false;
    bool resident = false;
    QByteArray residentData;            // the value of resident data
    std::uint8_t dataFlags = 0;         // 1 compressed, 2 encrypted
    std::vector<DataRunEntry> runs;     // plain form, always filled for run data
    std::vector<CompressedRunEntry> compressedRuns;   // for compressed data
    std::uint32_t clusterCount = 0;
    // Clusters of the data (by VCN, end-exclusive) whose runs lie in a
    // record that could not be read: `runs` holds holes there, and what is
    // read of them is zeros that stand for lost data.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lostVcns;

    bool compressed() const { return dataFlags == 1; }
    // The array handed to readers: the compressed form for compressed data.
    QByteArray arrayBytes() const;
};

class NtfsVolumeReader : public SourceVolume {
public:
    // Reader set-up for records found on another engine's volume. The
    // caller places the volume (SetVolumeGeometry), then hands over the
    // records (SetForeignRecordTable): records are then found through the
    // table (entry startLocation is the record's sector) instead of $MFT.
    void SetReadSource(std::uint8_t drive, std::uint8_t imageSource, std::uint32_t foreignRecordCount,
                       const QString& imagePath);

    [[nodiscard]] bool ReadSectors(std::uint64_t volumeSector, void* buffer, std::uint32_t byteCount);
    [[nodiscard]] bool ReadClusterSectors(std::uint32_t cluster, std::uint16_t sectorInCluster, void* buffer,
                                          std::uint16_t sectorCount, DeviceHandle handle = nullptr);
    std::uint64_t ClusterToSector(std::uint32_t cluster) const
    {
        return static_cast<std::uint64_t>(cluster) * SectorsPerCluster;
    }

    // Sector of a record's first half (0 when not found); secondHalf is the
    // sector of its second half when that lies in another fragment, else 0.
    std::uint64_t MftRecordToSector(std::uint32_t record, std::uint64_t& secondHalf) const;
    static std::uint64_t RecordToSector(const std::vector<DataRunEntry>& runs, std::uint32_t sectorsPerCluster,
                                        std::uint64_t volumeSectorCount, std::uint32_t record,
                                        std::uint64_t& secondHalf);
    // Reads record `record` (through the foreign table when one is set).
    [[nodiscard]] bool ReadMftRecord(std::uint32_t record, std::uint8_t* buffer);

    // Reads record `number` (1024 bytes, not fixed up); false when it could
    // not be read.
    using RecordReader = std::function<bool(std::uint32_t number, std::uint8_t* record)>;
    // The records of the file whose base record is `base` (a FILE record,
    // fixed up or not) numbered `number` (0 when not known): with an
    // attribute list, every record it names, read through `read`
    // (ReadMftRecord when empty). A record that is no FILE record, or that
    // names another base record than `number`, counts as missing.
    NtfsFileRecords ReadFileRecords(const std::uint8_t* base, std::uint32_t number, const RecordReader& read = {});
    // The runs of the stream whose pieces `pieces` are (ntfs::StreamPiecesOf)
    // joined in VCN order into `runs`, holes standing where a piece the
    // attribute list names lies in a missing record (noted in `lost`).
    // Returns the sectors the runs cover.
    std::uint64_t JoinStreamRuns(const NtfsFileRecords& file, const std::vector<ntfs::StreamPiece>& pieces,
                                 std::uint8_t type, std::vector<DataRunEntry>& runs,
                                 std::vector<std::pair<std::uint64_t, std::uint64_t>>* lost = nullptr,
                                 std::vector<CompressedRunEntry>* compressed = nullptr);
    bool FindForeignRecord(std::uint64_t& sector, std::uint32_t record) const;

    // Record numbers of the extension records an attribute list names
    // (resident or in runs). `unreadable` is set when a piece of a list in
    // runs could not be read.
    std::vector<std::uint32_t> GetAttributeListRecords(std::uint8_t* record, bool* unreadable = nullptr);
    std::uint64_t GetRunListDataSize(std::uint8_t* record, std::uint16_t position);
    // Allocated size summed over the extension records; `current` when the
    // first one cannot be located.
    std::uint64_t GetAttributeListDataSize(std::uint8_t* record, std::uint64_t current);

    // The runs of a found entry's data (or index for folders); sets bits 1
    // (compressed) and 3 (encrypted) of the entry's flags.
    FileRunList GetFileRunList(FoundEntryRecord& entry);
    // The same from the records of the entry's file (ReadFileRecords).
    FileRunList GetFileRunList(FoundEntryRecord& entry, const NtfsFileRecords& file);

    // Streams the entry's data to `write` in file order, run by run in
    // large reads; holes and failed reads give zeros (failed reads are
    // counted). `write` returns false to stop.
    FileDataStatus StreamFileData(FoundEntryRecord& entry, const ScanEngine::DataWriter& write);
    // The whole data in memory (for small files and previews). Returns 1
    // when data was produced; check `status` for failed reads.
    int ReadFileData(FoundEntryRecord& entry, QByteArray& data, std::uint32_t& clusterCount,
                     FileDataStatus* status = nullptr);

    // The free clusters a carved file takes from `startCluster` on.
    std::vector<std::uint32_t> BuildCarvedClusterList(std::uint32_t startCluster, std::uint64_t length) const;

    std::uint16_t sectorsPerCluster() const { return SectorsPerCluster; }
    // Places the volume on its source with the cluster size its boot sector
    // (or a vote over found records) gives.
    void SetVolumeGeometry(std::uint64_t startSector, std::uint64_t endSector, std::uint64_t sectorCount,
                           std::uint16_t sectorsPerCluster);
    // Records found on another engine's volume: from now on entries are
    // found through this table (see SetReadSource).
    void SetForeignRecordTable(std::vector<NtfsRecordLocation> table);
    const std::vector<NtfsRecordLocation>& foreignRecordTable() const { return ForeignRecordTable; }

    // What the readers find records and free clusters by.
    std::uint32_t ForeignRecordBase = 0;
    std::vector<DataRunEntry> MftRunList;
    // Free ranges (ascending, end-exclusive), where carved files lie.
    std::vector<ClusterRange> ClusterRanges;

protected:
    // Geometry: other layers read it through the accessors above.
    std::uint16_t SectorsPerCluster = 0;
    std::vector<NtfsRecordLocation> ForeignRecordTable;
    bool ForeignRecordTableInUse = false;
    // The table's rows by record number (own record, row), so that a record
    // is looked up, not searched for; made by indexForeignRecords once the
    // table is complete.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ForeignRecordIndex;
    void indexForeignRecords();
    // The rows of the table that hold a copy of record `record`, in table order.
    std::span<const std::pair<std::uint32_t, std::uint32_t>> foreignRowsOf(std::uint32_t record) const;

    // Reads a record or boot sector; a failed read goes to the scan's record.
    [[nodiscard]] bool readCounted(std::uint64_t volumeSector, void* buffer, std::uint32_t bytes);
    [[nodiscard]] bool readAbsoluteCounted(std::uint64_t sector, void* buffer, std::uint32_t bytes);
    // Reads volume sectors, again sector by sector when the whole read
    // fails; the number of sectors left unreadable (zeros, recorded).
    [[nodiscard]] std::uint32_t readRetrying(std::uint64_t volumeSector, void* buffer, std::uint32_t bytes);
    [[nodiscard]] bool readRecordAt(std::uint64_t sector, std::uint64_t secondHalf, std::uint8_t* buffer);
    std::uint64_t recordSectorOfEntry(const FoundEntryRecord& entry, std::uint64_t& secondHalf) const;
    bool locateForeign(std::uint32_t record, std::uint64_t& sector) const;
};
