// Records of an earlier NTFS volume met in the free clusters of a FAT or
// exFAT volume: collected by the deep scan's cluster loop, listed under
// "NTFS Folders" with the folder tree they still give, and read back
// through an NTFS reader over the collected record table.
//
// Sector numbers are volume sectors of the scanned volume. The earlier NTFS
// volume may have started elsewhere (before or after the scanned volume's
// first sector): its place is taken from its own remains (LocateOldVolume),
// and file data is read only where that place was confirmed.
#pragma once

#include "engines/common/ntfs_volume_reader.h"
#include "engines/common/scan_engine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace foreign_ntfs {

// The record number of the NTFS root folder.
constexpr std::uint32_t kRootRecord = 5;

// A directory record the cluster loop met.
struct Folder {
    std::uint32_t parentRecord = 0;
    std::uint64_t sector = 0;
    std::uint32_t ownRecord = 0;
};

// Reads the two sectors of a record at a volume sector, as they are on disk.
// Reads the two sectors of a record; false when they could not be read.
using RecordReader = std::function<bool(std::uint64_t sector, std::uint8_t* record)>;

// True for the first sector of a file record ("FILE" then '*' or '0').
bool LooksLikeFileRecord(const std::uint8_t* p);

// Extension records are kExtensionRow rows of the table (ntfs_volume_reader.h),
// their parentRecord the base record they belong to.
constexpr std::uint32_t kExtensionRow = ::kExtensionRow;

// Takes the record (1024 bytes as read) into `table`. A directory record is
// offered to `addFolder(own, parent)`, which returns false when that record
// number was met before (the record is then not taken again). An extension
// record is taken as a kExtensionRow row (done). A base record whose names
// lie in its extension records (it keeps an attribute list) is taken with
// parent 0. False when the record names no parent and keeps no attribute
// list: it is no record and the caller moves on by one sector.
bool CollectRecord(std::uint64_t sector, const std::uint8_t* record, std::vector<NtfsRecordLocation>& table,
                   const std::function<bool(std::uint32_t own, std::uint32_t parent)>& addFolder);

// Allocated size of the record's non-resident unnamed data (and its
// initialised size), as the stream's first piece records them: 0 when it is
// not a file record, has no such data or piece in this record, or either
// size is negative or larger than the volume. The record is not changed.
std::uint64_t RecordDataSize(const std::uint8_t* record, std::uint64_t volumeSectorCount,
                             std::uint64_t* initialised);

// The earlier volume's sectors per cluster (1, 2, 4 ... 256), voted by file
// records whose allocated size is a whole number of clusters of their run
// list: the first ten file records, then every tenth entry. The most votes
// win; ties and no vote at all go to the smaller size. `step` is called
// once per table entry looked at.
std::uint16_t VoteSectorsPerCluster(const std::vector<NtfsRecordLocation>& table, std::uint64_t volumeSectorCount,
                                    const RecordReader& read, const std::function<void()>& step = {});

// The volume an NTFS reader over the collected records reads: the scanned
// volume's source and place, and the voted cluster size.
struct ReaderSource {
    std::uint8_t drive = 0;
    std::uint8_t imageSource = 0;
    QString sourceName;
    std::uint64_t volumeStartSector = 0;
    std::uint64_t volumeEndSector = 0;
    std::uint64_t volumeSectorCount = 0;
    std::uint16_t sectorsPerCluster = 1;
};

// Where the earlier NTFS volume lay. `known` is false when its remains give
// no place that a second, independent piece of evidence confirms; its files'
// data is then not read.
struct OldVolume {
    bool known = false;
    std::int64_t startOffset = 0;          // its first sector minus the scanned volume's first sector
    std::uint16_t sectorsPerCluster = 0;
};

// Reads `count` sectors at a sector counted from the scanned volume's first
// sector (negative: before it); false when they could not be read.
using PlaceReader = std::function<bool(std::int64_t sector, std::uint32_t count, std::uint8_t* into)>;

// A PlaceReader over the source's drive or image file. Failed reads are
// not recorded as unreadable ranges of the scan: they are probes.
PlaceReader SourcePlaceReader(const ReaderSource& source);

// Finds the earlier volume's place from its remains:
// - a copy of its $MFT record (record 0) found at sector S: as the $MFT's
//   own first record its volume started at S - L x C (L the first cluster
//   of its data, C sectors per cluster); as the copy in $MFTMirr at
//   S - M x C (M the first cluster of the mirror, from record 1 beside it);
// - an NTFS boot sector at the scanned volume's first sector, or its backup
//   at the scanned volume's last sector (start = its place - its sector
//   count);
// - an NTFS boot sector up to 16 MiB before the first stretch of the $MFT
//   (where a collected record among the first 16 puts it) that names that
//   stretch's first cluster.
// A place is taken only when a second piece of evidence agrees: the boot
// sector at that start, the other copy of record 0, a collected record
// lying where the $MFT's runs put it (outside the block the first copy
// came from), or a collected folder whose index block lies there ("INDX").
// Cluster sizes are tried from `votedSectorsPerCluster` on.
OldVolume LocateOldVolume(const std::vector<NtfsRecordLocation>& table, std::uint16_t votedSectorsPerCluster,
                          std::uint64_t volumeSectorCount, const PlaceReader& read);

// What the listing reports through.
struct Listing {
    RecordReader read;
    // Reports one entry (ids and parents set); the engine's own reporting.
    std::function<void(FoundEntryRecord& record, const QString& name)> report;
    QString rootName;      // the translated "NTFS Folders"
    QString folderWord;    // the translated "Folder", for placeholders
    std::uint64_t volumeSectorCount = 0;
    // Files whose folder was never met (nor stood for by a placeholder) go
    // into "NTFS Folders" itself instead of a placeholder of their own.
    bool orphanFilesInRoot = false;
    // Where the earlier volume is looked for (LocateOldVolume): files whose
    // data lies outside their record are flagged partly unreadable when its
    // place is not found.
    ReaderSource source;
};

// Lists the collected records: each folder under its parent as soon as the
// parent is listed (an explicit stack; a folder is listed once whatever the
// records claim), folders whose parent was never met under a placeholder
// named after the parent's record number, and the files under their
// folders. A record with an attribute list is listed once, under its base
// record, with the name, parent, times and size whichever of its collected
// records holds them; what lay in an extension record that was not met
// (or that its list, kept in clusters of a volume not placed, cannot name)
// is missing, and the entry is flagged kEntryPartlyUnreadable. The NTFS root's folders and files go into the "NTFS Folders"
// folder itself. Entry ids (placeholders included) come from `nextId`.
// Marks the files it listed done in `table`. Files whose data lies outside
// their record carry kEntryPartlyUnreadable when the earlier volume's place
// is not known.
void ListRecords(std::vector<NtfsRecordLocation>& table, const std::vector<Folder>& folders, std::uint32_t& nextId,
                 const Listing& listing);

// An NTFS reader made on first use over a copy of the record table, shared
// with readers still streaming when it is dropped (after a new vote or a
// new scan). It places the earlier volume where LocateOldVolume finds it;
// where that place is not known only data kept inside a record is read, and
// other data (or an entry flagged partly unreadable) gives a status with
// found false. A file kept over several records is read over all of them:
// the reader finds its extension records in the table, joins its data's
// pieces in VCN order and reports what lay in records not met as failed.
class Reader {
public:
    FileDataStatus stream(FoundEntryRecord& entry, const ScanEngine::DataWriter& write, const ReaderSource& source,
                          const std::vector<NtfsRecordLocation>& table);
    void reset();

private:
    std::mutex m_lock;
    std::shared_ptr<NtfsVolumeReader> m_reader;
    OldVolume m_place;
};

} // namespace foreign_ntfs
