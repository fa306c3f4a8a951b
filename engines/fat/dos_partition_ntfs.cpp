// MFT records of an earlier NTFS volume found in the free clusters of a FAT
// volume, listed under "NTFS Folders" with the folder tree they still give.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "engines/common/ntfs_records.h"

#include <cstring>

namespace {

// The source the records were met on, for the listing and the reader.
foreign_ntfs::ReaderSource NtfsSource(const CDosPartition& e)
{
    return {e.DriveNumber,        e.ImageSource,       e.SourceName,
            e.volumeStartSector(), e.volumeEndSector(), e.volumeSectorCount(),
            e.NtfsSectorsPerCluster};
}

} // namespace

std::uint64_t CDosPartition::GetNtfsRecordDataSize(std::uint8_t* record, std::uint64_t volumeSectorCount,
                                                   std::uint64_t& initialised)
{
    return foreign_ntfs::RecordDataSize(record, volumeSectorCount, &initialised);
}

void CDosPartition::GuessNtfsClusterSize()
{
    GlobalApp& app = GlobalAppInstance();
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(NtfsRecordTable.size()));
    app.scan.ProgressPosition = 1;
    NtfsSectorsPerCluster = foreign_ntfs::VoteSectorsPerCluster(
        NtfsRecordTable, VolumeSectorCount, [this](std::uint64_t sector, std::uint8_t* record) { return ReadSectors(sector, 2, record); },
        [&app] { app.scan.ProgressPosition = app.scan.ProgressPosition.load() + 1; });
    // A reader made before the vote would read with the old cluster size.
    m_ntfsReader.reset();
}

void CDosPartition::RestoreNtfsRecords(std::vector<NtfsRecordLocation> table, std::uint16_t sectorsPerCluster)
{
    NtfsRecordTable = std::move(table);
    NtfsSectorsPerCluster = sectorsPerCluster ? sectorsPerCluster : std::uint16_t{1};
    m_ntfsReader.reset();
}

FileDataStatus CDosPartition::StreamNtfsRecordData(FoundEntryRecord& entry, const DataWriter& write)
{
    // Sector numbers of the records count from this volume's start; the
    // reader places the earlier NTFS volume by its own remains.
    return m_ntfsReader.stream(entry, write, NtfsSource(*this), NtfsRecordTable);
}

int CDosPartition::CollectNtfsRecord(std::uint64_t sector, const std::uint8_t* firstHalf)
{
    if (!foreign_ntfs::LooksLikeFileRecord(firstHalf))
        return 0;
    std::uint8_t record[ntfs::kRecordSize];
    if (!ReadSectors(sector, 2, record)) {
        // The first half was read already; an unreadable second half stays
        // zeros (the first may hold all the record gives).
        std::memcpy(record, firstHalf, 512);
        if (!ReadSectors(sector + 1, 1, record + 512))
            std::memset(record + 512, 0, 512);
    }
    const bool taken = foreign_ntfs::CollectRecord(sector, record, NtfsRecordTable, [&](std::uint32_t own, std::uint32_t parent) {
        if (!m_ntfsFolderRecords.insert(own).second)
            return false;
        NtfsDirectories.push_back({parent, sector, false, own});
        return true;
    });
    if (!taken)
        return 0;
    GlobalAppInstance().scan.SignatureSearchSuspended = 1;
    return 2;
}

void CDosPartition::AddNtfsFolders()
{
    if (NtfsRecordTable.empty())
        return;
    GuessNtfsClusterSize();
    if (StopRequested())
        return;
    // About one entry a record met.
    BeginListingProgress(static_cast<ulong>(NtfsRecordTable.size() + 1));
    std::vector<foreign_ntfs::Folder> folders;
    folders.reserve(NtfsDirectories.size());
    for (const NtfsDirectoryNode& n : NtfsDirectories)
        folders.push_back({n.parentRecord, n.sector, n.ownRecord});
    foreign_ntfs::Listing listing;
    listing.read = [this](std::uint64_t sector, std::uint8_t* record) { return ReadSectors(sector, 2, record); };
    listing.report = [&](FoundEntryRecord& r, const QString& name) {
        ReportEntry(r, name, static_cast<ulong>(NtfsRecordTable.size()));
    };
    listing.rootName = trEngine("NTFS Folders");
    listing.folderWord = trEngine("Folder");
    listing.volumeSectorCount = VolumeSectorCount;
    listing.source = NtfsSource(*this);
    foreign_ntfs::ListRecords(NtfsRecordTable, folders, NextEntryId, listing);
    for (NtfsDirectoryNode& n : NtfsDirectories)
        n.done = true;
    EndListingProgress();
}
