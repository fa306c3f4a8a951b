// Records of an earlier NTFS volume met in the free clusters of a FAT or
// exFAT volume: collected by the deep scan's cluster loop, listed under
// "NTFS Folders" with the folder tree they still give, and read back
// through an NTFS reader over the collected record table.
//
// Sector numbers are volume sectors of the scanned volume; the earlier NTFS
// volume started at the same sector, so its clusters count from there too.
#pragma once

#include "engines/common/scan_engine.h"
#include "engines/ntfs/ntfs_engine.h"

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

// Takes the record (1024 bytes as read) into `table`. A directory record is
// offered to `addFolder(own, parent)`, which returns false when that record
// number was met before (the record is then not taken again). False when
// the record names no parent: it is no record and the caller moves on by
// one sector.
bool CollectRecord(std::uint64_t sector, const std::uint8_t* record, std::vector<NtfsRecordLocation>& table,
                   const std::function<bool(std::uint32_t own, std::uint32_t parent)>& addFolder);

// Allocated size of the record's non-resident data (and its initialised
// size): 0 when it is not a file record, has no such data, or either size is
// negative or larger than the volume. The record is not changed.
std::uint64_t RecordDataSize(const std::uint8_t* record, std::uint64_t volumeSectorCount,
                             std::uint64_t* initialised);

// The earlier volume's sectors per cluster (1, 2, 4 ... 256), voted by file
// records whose allocated size is a whole number of clusters of their run
// list: the first ten file records, then every tenth entry. The most votes
// win; ties and no vote at all go to the smaller size. `step` is called
// once per table entry looked at.
std::uint16_t VoteSectorsPerCluster(const std::vector<NtfsRecordLocation>& table, std::uint64_t volumeSectorCount,
                                    const RecordReader& read, const std::function<void()>& step = {});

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
};

// Lists the collected records: each folder under its parent as soon as the
// parent is listed (an explicit stack; a folder is listed once whatever the
// records claim), folders whose parent was never met under a placeholder
// named after the parent's record number, and the files under their
// folders. The NTFS root's folders and files go into the "NTFS Folders"
// folder itself. Entry ids (placeholders included) come from `nextId`.
// Marks the files it listed done in `table`.
void ListRecords(std::vector<NtfsRecordLocation>& table, const std::vector<Folder>& folders, std::uint32_t& nextId,
                 const Listing& listing);

// The volume an NTFS reader over the collected records reads.
struct ReaderSource {
    std::uint8_t drive = 0;
    std::uint8_t imageSource = 0;
    QString sourceName;
    std::uint64_t volumeStartSector = 0;
    std::uint64_t volumeEndSector = 0;
    std::uint64_t volumeSectorCount = 0;
    std::uint16_t sectorsPerCluster = 1;
};

// An NTFS reader made on first use over a copy of the record table, shared
// with readers still streaming when it is dropped (after a new vote or a
// new scan).
class Reader {
public:
    FileDataStatus stream(FoundEntryRecord& entry, const ScanEngine::DataWriter& write, const ReaderSource& source,
                          const std::vector<NtfsRecordLocation>& table);
    void reset();

private:
    std::mutex m_lock;
    std::shared_ptr<NTFileSys> m_reader;
};

} // namespace foreign_ntfs
