// MFT records of an earlier NTFS volume found in the free clusters of a FAT
// volume, listed under "NTFS Folders" with the folder tree they still give.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "engines/ntfs/ntfs_records.h"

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

} // namespace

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
        }
        ensureRoot();
        r.fsCode = kEntryNtfs;
        ReportEntry(r, *name, static_cast<ulong>(NtfsRecordTable.size()));
        Q_EMIT SetProgressValue(++app.scan.ProgressPosition);
        if (idOut)
            *idOut = r.id;
        return true;
    };
    // Files of each listed folder, folders first so that files find them.
    std::unordered_set<std::size_t> listedFiles;
    // Top-level folders, then the others (under a placeholder when their
    // parent was not met). Each folder is listed once.
    for (int pass = 0; pass < 2 && !StopRequested(); ++pass) {
        for (NtfsDirectoryNode& node : NtfsDirectories) {
            if (StopRequested())
                break;
            if (node.done || (pass == 0 && node.parentRecord != kNtfsRootRecord))
                continue;
            node.done = true;
            std::uint32_t parentId = ReservedFolderId::kOtherFamilyFolders;
            if (pass == 1) {
                auto it = known.find(node.parentRecord);
                if (it != known.end()) {
                    parentId = it->second;
                } else {
                    ensureRoot();
                    FoundEntryRecord holder;
                    holder.id = NextEntryId++;
                    holder.parentId = ReservedFolderId::kOtherFamilyFolders;
                    holder.attributes = fat::kAttrDirectory;
                    holder.originRef = kForeignRecordMark;
                    holder.fsCode = kEntryNtfs;
                    ReportEntry(holder, trEngine("Folder") + u' ' + QString::number(node.parentRecord),
                                static_cast<ulong>(NtfsRecordTable.size()));
                    known.emplace(node.parentRecord, holder.id);
                    parentId = holder.id;
                }
            }
            std::uint32_t id = 0;
            if (listRecord(node.sector, parentId, &id))
                known.emplace(node.ownRecord, id);
        }
    }
    // Files under their folders; those whose folder was never met go under
    // "NTFS Folders" itself.
    for (NtfsRecordLocation& entry : NtfsRecordTable) {
        if (StopRequested())
            break;
        if (entry.isFile != 1 || entry.done)
            continue;
        auto it = known.find(entry.parentRecord);
        const std::uint32_t parentId = it != known.end() ? it->second : ReservedFolderId::kOtherFamilyFolders;
        listRecord(entry.sector, parentId, nullptr);
        entry.done = 1;
    }
}
