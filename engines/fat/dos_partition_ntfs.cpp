// MFT records of an earlier NTFS volume found in the free clusters of a FAT
// volume, listed under "NTFS Folders" with the folder tree they still give.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "engines/ntfs/ntfs_records.h"
#include "engines/ntfs/ntfs_runs.h"

#include <array>

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::uint32_t kNtfsRootRecord = 5;
constexpr std::uint64_t kForeignRecordMark = 0xFFFFFE;

bool LooksLikeFileRecord(const std::uint8_t* p)
{
    return p[0] == 'F' && p[1] == 'I' && p[2] == 'L' && p[3] == 'E' && (p[4] == '*' || p[4] == '0');
}

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t U64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}

// A size from a record: 0 when negative or larger than the volume.
std::uint64_t PlausibleSize(std::uint64_t size, std::uint64_t volumeSectorCount)
{
    return (size >> 63) || size / 512 > volumeSectorCount ? 0 : size;
}

// Sectors per cluster the vote can give: 1, 2, 4 ... 256.
constexpr int kClusterSizeChoices = 9;

} // namespace

std::uint64_t CDosPartition::GetNtfsRecordDataSize(std::uint8_t* record, std::uint64_t volumeSectorCount,
                                                   std::uint64_t& initialised)
{
    initialised = 0;
    if (!LooksLikeFileRecord(record) || !ntfs::ApplyFixup(record))
        return 0;
    const std::optional<std::uint32_t> at = ntfs::FindAttribute(record, ntfs::kData);
    // The sizes lie up to byte 63 of the attribute.
    if (!at || *at >= 968)
        return 0;
    initialised = PlausibleSize(U64(record + *at + 56), volumeSectorCount);
    return PlausibleSize(U64(record + *at + 40), volumeSectorCount);
}

void CDosPartition::GuessNtfsClusterSize()
{
    GlobalApp& app = GlobalAppInstance();
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(NtfsRecordTable.size()));
    app.scan.ProgressPosition = 1;
    std::array<std::uint32_t, kClusterSizeChoices> votes{};
    std::uint8_t record[ntfs::kRecordSize];
    for (std::size_t i = 0; i < NtfsRecordTable.size() && !StopRequested(); ++i) {
        app.scan.ProgressPosition = app.scan.ProgressPosition.load() + 1;
        // The first ten file records, then every tenth entry.
        if ((i >= 10 && i % 10 != 0) || NtfsRecordTable[i].isFile != 1)
            continue;
        ReadSectors(NtfsRecordTable[i].sector, 2, record);
        if (!LooksLikeFileRecord(record))
            continue;
        const std::uint8_t flags = record[22];
        ntfs::MftDataLocation where;
        bool list = false;
        const bool located = flags <= 1 ? ntfs::LocateDataAttribute(record, where, list)
                                        : ntfs::LocateIndexAttribute(record, where, list);
        if (!located || (flags & ntfs::kRecordDirectory) || where.kind != ntfs::MftDataLocation::kRunData)
            continue;
        std::uint64_t initialised = 0;
        const std::uint64_t allocated = GetNtfsRecordDataSize(record, VolumeSectorCount, initialised);
        std::uint16_t position = where.offset;
        std::uint32_t firstCluster = 0;
        const std::uint64_t clusters = SumDataRuns(record, position, firstCluster);
        if (allocated == 0 || clusters == 0)
            continue;
        for (int k = 0; k < kClusterSizeChoices; ++k) {
            if (allocated == clusters * fat::kSector * (1ull << k)) {
                ++votes[static_cast<std::size_t>(k)];
                break;
            }
        }
    }
    // The most votes win; ties and no vote at all go to the smaller size.
    int best = 0;
    for (int k = 1; k < kClusterSizeChoices; ++k)
        if (votes[static_cast<std::size_t>(k)] > votes[static_cast<std::size_t>(best)])
            best = k;
    NtfsSectorsPerCluster = static_cast<std::uint16_t>(1u << best);
}

FileDataStatus CDosPartition::StreamNtfsRecordData(FoundEntryRecord& entry, const DataWriter& write)
{
    std::shared_ptr<NTFileSys> reader;
    {
        std::lock_guard<std::mutex> lock(m_ntfsReaderLock);
        if (!m_ntfsReader) {
            // Sector numbers of the records count from this volume's start,
            // and so do the earlier NTFS volume's clusters.
            auto made = std::make_shared<NTFileSys>();
            made->VolumeStartSector = VolumeStartSector;
            made->VolumeEndSector = VolumeEndSector;
            made->VolumeSectorCount = VolumeSectorCount;
            made->SectorsPerCluster = std::max<std::uint16_t>(1, NtfsSectorsPerCluster);
            made->ForeignRecordTable = NtfsRecordTable;
            made->ForeignRecordTableInUse = true;
            made->SetReadSource(DriveNumber, ImageSource, static_cast<std::uint32_t>(NtfsRecordTable.size()),
                                SourceName);
            m_ntfsReader = std::move(made);
        }
        reader = m_ntfsReader;
    }
    return reader->StreamFileData(entry, write);
}

int CDosPartition::CollectNtfsRecord(std::uint64_t sector, const std::uint8_t* firstHalf)
{
    if (!LooksLikeFileRecord(firstHalf))
        return 0;
    std::uint8_t record[ntfs::kRecordSize];
    ReadSectors(sector, 2, record);
    const std::uint32_t own = U32(record + 44);
    const std::uint8_t flags = record[22];
    const std::uint32_t parent = ntfs::GetParentRecordNumber(record);
    if (parent == 0)
        return 0;
    GlobalAppInstance().scan.SignatureSearchSuspended = 1;
    if (NtfsRecordTable.size() >= limits::kMaxForeignNtfsRecords)
        return 2;
    if (flags == 2 || flags == 3) {
        for (const NtfsDirectoryNode& n : NtfsDirectories)
            if (n.ownRecord == own)
                return 2;
        NtfsDirectories.push_back({parent, sector, false, own});
        NtfsRecordTable.push_back({sector, 0, parent, own, 0, 1});
    } else if (own != kNtfsRootRecord) {
        NtfsRecordTable.push_back({sector, 0, parent, own, 1, 0});
    }
    return 2;
}

void CDosPartition::AddNtfsFolders()
{
    if (NtfsRecordTable.empty())
        return;
    GlobalApp& app = GlobalAppInstance();
    GuessNtfsClusterSize();
    {
        // A reader made before the vote would read with the old cluster size.
        std::lock_guard<std::mutex> lock(m_ntfsReaderLock);
        m_ntfsReader.reset();
    }
    if (StopRequested())
        return;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(NtfsRecordTable.size()));
    app.scan.ProgressPosition = 1;
    std::unordered_map<std::uint32_t, std::uint32_t> known;   // NTFS record number -> entry id
    bool rootMade = false;
    auto ensureRoot = [&] {
        if (rootMade)
            return;
        FoundEntryRecord r;
        r.id = ReservedFolderId::kOtherFamilyFolders;
        r.startLocation = kForeignRecordMark;
        r.attributes = fat::kAttrDirectory;
        r.originRef = kForeignRecordMark;
        r.fsCode = kEntryNtfs;
        ReportEntry(r, trEngine("NTFS Folders"), static_cast<ulong>(NtfsRecordTable.size()));
        rootMade = true;
    };
    // Lists one record; false when it holds nothing listable.
    auto listRecord = [&](std::uint64_t sector, std::uint32_t parentId, std::uint32_t* idOut) -> bool {
        std::uint8_t record[ntfs::kRecordSize];
        ReadSectors(sector, 2, record);
        if (!ntfs::IsFileRecord(record) || !ntfs::ApplyFixup(record))
            return false;
        const std::uint8_t flags = record[22];
        ntfs::MftDataLocation where;
        bool list = false;
        const bool located = (flags <= 1) ? ntfs::LocateDataAttribute(record, where, list)
                                          : ntfs::LocateIndexAttribute(record, where, list);
        if (!located)
            return false;
        std::optional<QString> name = ntfs::GetRecordLongFileName(record);
        if (!name)
            name = ntfs::GetRecordFileName(record);
        if (!name || *name == QStringLiteral("."))
            return false;
        FoundEntryRecord r;
        r.id = NextEntryId++;
        r.parentId = parentId;
        r.startLocation = sector;
        r.originRef = kForeignRecordMark;
        const ntfs::StandardTimes times = ntfs::GetStandardTimes(record);
        r.createTime = times.creation;
        r.modifyTime = times.modification;
        if (where.dataFlags == 1)
            r.flags |= 0x02;
        if (where.dataFlags == 2)
            r.flags |= 0x08;
        if (flags == 0 || flags == 2)
            r.flags |= kEntryDeleted;
        if (flags == 2 || flags == 3) {
            r.attributes = fat::kAttrDirectory;
        } else {
            r.attributes = fat::kAttrArchive;
            r.size = ntfs::GetDataLength(record, VolumeSectorCount);
            // A size larger than the volume tells a damaged record.
            if (r.size == 0 && ntfs::GetDataLength(record, ~0ull >> 9) != 0)
                return false;
        }
        ensureRoot();
        r.fsCode = kEntryNtfs;
        ReportEntry(r, *name, static_cast<ulong>(NtfsRecordTable.size()));
        Q_EMIT SetProgressValue(++app.scan.ProgressPosition);
        if (idOut)
            *idOut = r.id;
        return true;
    };
    // A folder standing for a parent record that was never met, listed once
    // under "NTFS Folders" and named after the record number.
    auto placeholder = [&](std::uint32_t parentRecord) -> std::uint32_t {
        auto it = known.find(parentRecord);
        if (it != known.end())
            return it->second;
        ensureRoot();
        FoundEntryRecord holder;
        holder.id = NextEntryId++;
        holder.parentId = ReservedFolderId::kOtherFamilyFolders;
        holder.startLocation = parentRecord;
        holder.attributes = fat::kAttrDirectory;
        holder.originRef = kForeignRecordMark;
        holder.fsCode = kEntryNtfs;
        ReportEntry(holder, trEngine("Folder") + u' ' + QString::number(parentRecord),
                    static_cast<ulong>(NtfsRecordTable.size()));
        known.emplace(parentRecord, holder.id);
        return holder.id;
    };
    // A folder and the folders below it, each listed under its parent as
    // soon as the parent is listed (an explicit stack; done flags keep a
    // folder from being listed twice, whatever the records claim).
    std::unordered_multimap<std::uint32_t, std::size_t> childFolders;   // parent record -> node index
    for (std::size_t i = 0; i < NtfsDirectories.size(); ++i)
        childFolders.emplace(NtfsDirectories[i].parentRecord, i);
    auto listTree = [&](std::size_t first, std::uint32_t parentId) {
        std::vector<std::pair<std::size_t, std::uint32_t>> stack{{first, parentId}};
        while (!stack.empty() && !StopRequested()) {
            const auto [index, parent] = stack.back();
            stack.pop_back();
            NtfsDirectoryNode& node = NtfsDirectories[index];
            if (node.done)
                continue;
            node.done = true;
            std::uint32_t id = 0;
            if (!listRecord(node.sector, parent, &id) || !known.emplace(node.ownRecord, id).second)
                continue;
            const auto children = childFolders.equal_range(node.ownRecord);
            for (auto it = children.first; it != children.second; ++it)
                if (!NtfsDirectories[it->second].done)
                    stack.emplace_back(it->second, id);
        }
    };
    // Top-level folders with what lies below them, then the others (under a
    // placeholder when their parent was not met).
    for (std::size_t i = 0; i < NtfsDirectories.size() && !StopRequested(); ++i)
        if (!NtfsDirectories[i].done && NtfsDirectories[i].parentRecord == kNtfsRootRecord)
            listTree(i, ReservedFolderId::kOtherFamilyFolders);
    std::unordered_map<std::uint32_t, std::size_t> folderByRecord;   // own record -> node index
    for (std::size_t i = 0; i < NtfsDirectories.size(); ++i)
        folderByRecord.emplace(NtfsDirectories[i].ownRecord, i);
    for (std::size_t i = 0; i < NtfsDirectories.size() && !StopRequested(); ++i) {
        if (NtfsDirectories[i].done)
            continue;
        // Start from the highest folder above it that is still to be listed,
        // so that each folder ends under its own parent.
        std::size_t top = i;
        std::unordered_set<std::size_t> climbed{top};
        for (;;) {
            auto up = folderByRecord.find(NtfsDirectories[top].parentRecord);
            if (up == folderByRecord.end() || NtfsDirectories[up->second].done || !climbed.insert(up->second).second)
                break;
            top = up->second;
        }
        auto it = known.find(NtfsDirectories[top].parentRecord);
        listTree(top, it != known.end() ? it->second : placeholder(NtfsDirectories[top].parentRecord));
    }
    // Files under their folders. The NTFS root's files go into "NTFS
    // Folders" itself, like its folders; those whose folder was never met
    // share a placeholder per parent record.
    for (NtfsRecordLocation& entry : NtfsRecordTable) {
        if (StopRequested())
            break;
        if (entry.isFile != 1 || entry.done)
            continue;
        auto it = known.find(entry.parentRecord);
        std::uint32_t parentId = ReservedFolderId::kOtherFamilyFolders;
        if (it != known.end())
            parentId = it->second;
        else if (entry.parentRecord != kNtfsRootRecord)
            parentId = placeholder(entry.parentRecord);
        listRecord(entry.sector, parentId, nullptr);
        entry.done = 1;
    }
}
