#include "engines/common/foreign_ntfs.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "engines/ntfs/ntfs_records.h"
#include "engines/ntfs/ntfs_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace foreign_ntfs {

namespace {

using Record = std::array<std::uint8_t, ntfs::kRecordSize>;

// A size from a record: 0 when negative or larger than the volume.
std::uint64_t PlausibleSize(std::uint64_t size, std::uint64_t volumeSectorCount)
{
    return (size >> 63) || size / 512 > volumeSectorCount ? 0 : size;
}

// Sectors per cluster the vote can give: 1, 2, 4 ... 256.
constexpr int kClusterSizeChoices = 9;

// The entry a record gives, id and parent left 0; nullopt when it gives
// none (no file record, no data or index, no name, a damaged size).
std::optional<QString> RecordEntry(const std::uint8_t* raw, std::uint64_t sector, std::uint64_t volumeSectorCount,
                                   FoundEntryRecord& r)
{
    Record record;
    std::memcpy(record.data(), raw, record.size());
    if (!ntfs::IsFileRecord(record.data()) || !ntfs::ApplyFixup(record.data()))
        return std::nullopt;
    const std::uint8_t flags = record[22];
    ntfs::MftDataLocation where;
    bool list = false;
    const bool located = flags <= 1 ? ntfs::LocateDataAttribute(record.data(), where, list)
                                    : ntfs::LocateIndexAttribute(record.data(), where, list);
    if (!located)
        return std::nullopt;
    std::optional<QString> name = ntfs::GetRecordLongFileName(record.data());
    if (!name)
        name = ntfs::GetRecordFileName(record.data());
    if (!name || *name == QStringLiteral("."))
        return std::nullopt;
    r = FoundEntryRecord{};
    r.startLocation = sector;
    r.originRef = kOriginNtfsRecordOnFat;
    r.fsCode = kEntryNtfs;
    const ntfs::StandardTimes times = ntfs::GetRecordTimes(record.data());
    r.createTime = times.creation;
    r.modifyTime = times.modification;
    if (where.dataFlags == 1)
        r.flags |= 0x02;
    if (where.dataFlags == 2)
        r.flags |= 0x08;
    if (flags == 0 || flags == 2)
        r.flags |= kEntryDeleted;
    if (flags == 2 || flags == 3) {
        r.attributes = kAttrFolder;
    } else {
        r.attributes = kAttrFile;
        r.size = ntfs::GetDataLength(record.data(), volumeSectorCount);
        // A size larger than the volume tells a damaged record.
        if (r.size == 0 && ntfs::GetDataLength(record.data(), ~0ull >> 9) != 0)
            return std::nullopt;
    }
    return name;
}

} // namespace

bool LooksLikeFileRecord(const std::uint8_t* p)
{
    return p[0] == 'F' && p[1] == 'I' && p[2] == 'L' && p[3] == 'E' && (p[4] == '*' || p[4] == '0');
}

bool CollectRecord(std::uint64_t sector, const std::uint8_t* record, std::vector<NtfsRecordLocation>& table,
                   const std::function<bool(std::uint32_t own, std::uint32_t parent)>& addFolder)
{
    Record copy;
    std::memcpy(copy.data(), record, copy.size());
    const std::uint32_t own = bytes::le32(copy.data() + 44);
    const std::uint8_t flags = copy[22];
    const std::uint32_t parent = ntfs::GetParentRecordNumber(copy.data());
    if (parent == 0)
        return false;
    if (table.size() >= limits::kMaxForeignNtfsRecords)
        return true;
    if (flags == 2 || flags == 3) {
        if (addFolder(own, parent))
            table.push_back({sector, 0, parent, own, 0, 1});
    } else if (own != kRootRecord) {
        table.push_back({sector, 0, parent, own, 1, 0});
    }
    return true;
}

std::uint64_t RecordDataSize(const std::uint8_t* source, std::uint64_t volumeSectorCount, std::uint64_t* initialised)
{
    if (initialised)
        *initialised = 0;
    Record record;
    std::memcpy(record.data(), source, record.size());
    if (!LooksLikeFileRecord(record.data()) || !ntfs::ApplyFixup(record.data()))
        return 0;
    const std::optional<std::uint32_t> at = ntfs::FindAttribute(record.data(), ntfs::kData);
    // The sizes lie up to byte 63 of a non-resident attribute: both must
    // lie wholly inside the record.
    if (!at || *at + 64 > record.size() || record[*at + 8] == 0)
        return 0;
    if (initialised)
        *initialised = PlausibleSize(bytes::le64(record.data() + *at + 56), volumeSectorCount);
    return PlausibleSize(bytes::le64(record.data() + *at + 40), volumeSectorCount);
}

std::uint16_t VoteSectorsPerCluster(const std::vector<NtfsRecordLocation>& table, std::uint64_t volumeSectorCount,
                                    const RecordReader& read, const std::function<void()>& step)
{
    std::array<std::uint32_t, kClusterSizeChoices> votes{};
    Record raw;
    Record record;
    for (std::size_t i = 0; i < table.size() && !ScanEngine::StopRequested(); ++i) {
        if (step)
            step();
        if ((i >= 10 && i % 10 != 0) || table[i].isFile != 1)
            continue;
        raw.fill(0);
        if (!read(table[i].sector, raw.data()))
            continue;   // an unreadable record gives no vote
        record = raw;
        if (!LooksLikeFileRecord(record.data()) || !ntfs::ApplyFixup(record.data()))
            continue;
        ntfs::MftDataLocation where;
        bool list = false;
        if (record[22] > 1 || !ntfs::LocateDataAttribute(record.data(), where, list) ||
            where.kind != ntfs::MftDataLocation::kRunData)
            continue;
        const std::uint64_t allocated = RecordDataSize(raw.data(), volumeSectorCount, nullptr);
        std::uint16_t position = where.offset;
        std::uint32_t firstCluster = 0;
        const std::uint64_t clusters = ::SumDataRuns(record.data(), position, firstCluster);
        if (allocated == 0 || clusters == 0)
            continue;
        for (int k = 0; k < kClusterSizeChoices; ++k) {
            if (allocated == clusters * 512 * (1ull << k)) {
                ++votes[static_cast<std::size_t>(k)];
                break;
            }
        }
    }
    int best = 0;
    for (int k = 1; k < kClusterSizeChoices; ++k)
        if (votes[static_cast<std::size_t>(k)] > votes[static_cast<std::size_t>(best)])
            best = k;
    return static_cast<std::uint16_t>(1u << best);
}

void ListRecords(std::vector<NtfsRecordLocation>& table, const std::vector<Folder>& folders, std::uint32_t& nextId,
                 const Listing& listing)
{
    if (table.empty() && folders.empty())
        return;
    std::unordered_map<std::uint32_t, std::uint32_t> known;   // NTFS record number -> entry id
    bool rootMade = false;
    auto ensureRoot = [&] {
        if (rootMade)
            return;
        FoundEntryRecord r;
        r.id = ReservedFolderId::kOtherFamilyFolders;
        r.startLocation = kOriginNtfsRecordOnFat;
        r.attributes = kAttrFolder;
        r.originRef = kOriginNtfsRecordOnFat;
        r.fsCode = kEntryNtfs;
        listing.report(r, listing.rootName);
        rootMade = true;
    };
    // Lists one record; false when it holds nothing listable.
    Record raw;
    auto listRecord = [&](std::uint64_t sector, std::uint32_t parentId, std::uint32_t* idOut) -> bool {
        raw.fill(0);
        if (!listing.read(sector, raw.data()))
            return false;   // read whole when it was collected; unreadable now, it gives no entry
        FoundEntryRecord r;
        const std::optional<QString> name = RecordEntry(raw.data(), sector, listing.volumeSectorCount, r);
        if (!name)
            return false;
        r.id = nextId++;
        r.parentId = parentId;
        ensureRoot();
        listing.report(r, *name);
        if (idOut)
            *idOut = r.id;
        return true;
    };
    // A folder standing for a parent record that was never met, listed once
    // under "NTFS Folders" and named after the record number. Its id is a
    // fresh one, never the record number.
    auto placeholder = [&](std::uint32_t parentRecord) -> std::uint32_t {
        auto it = known.find(parentRecord);
        if (it != known.end())
            return it->second;
        ensureRoot();
        FoundEntryRecord holder;
        holder.id = nextId++;
        holder.parentId = ReservedFolderId::kOtherFamilyFolders;
        holder.startLocation = parentRecord;
        holder.attributes = kAttrFolder;
        holder.originRef = kOriginNtfsRecordOnFat;
        holder.fsCode = kEntryNtfs;
        listing.report(holder, listing.folderWord + u' ' + QString::number(parentRecord));
        known.emplace(parentRecord, holder.id);
        return holder.id;
    };
    std::vector<bool> done(folders.size(), false);
    std::unordered_multimap<std::uint32_t, std::size_t> childFolders;   // parent record -> folder index
    for (std::size_t i = 0; i < folders.size(); ++i)
        childFolders.emplace(folders[i].parentRecord, i);
    auto listTree = [&](std::size_t first, std::uint32_t parentId) {
        std::vector<std::pair<std::size_t, std::uint32_t>> stack{{first, parentId}};
        while (!stack.empty() && !ScanEngine::StopRequested()) {
            const auto [index, parent] = stack.back();
            stack.pop_back();
            if (done[index])
                continue;
            done[index] = true;
            std::uint32_t id = 0;
            if (!listRecord(folders[index].sector, parent, &id) || !known.emplace(folders[index].ownRecord, id).second)
                continue;
            const auto children = childFolders.equal_range(folders[index].ownRecord);
            for (auto it = children.first; it != children.second; ++it)
                if (!done[it->second])
                    stack.emplace_back(it->second, id);
        }
    };
    // Top-level folders with what lies below them, then the others (under a
    // placeholder when their parent was not met).
    for (std::size_t i = 0; i < folders.size() && !ScanEngine::StopRequested(); ++i)
        if (!done[i] && folders[i].parentRecord == kRootRecord)
            listTree(i, ReservedFolderId::kOtherFamilyFolders);
    std::unordered_map<std::uint32_t, std::size_t> folderByRecord;   // own record -> folder index
    for (std::size_t i = 0; i < folders.size(); ++i)
        folderByRecord.emplace(folders[i].ownRecord, i);
    for (std::size_t i = 0; i < folders.size() && !ScanEngine::StopRequested(); ++i) {
        if (done[i])
            continue;
        // Start from the highest folder above it that is still to be listed,
        // so that each folder ends under its own parent.
        std::size_t top = i;
        std::unordered_set<std::size_t> climbed{top};
        for (;;) {
            auto up = folderByRecord.find(folders[top].parentRecord);
            if (up == folderByRecord.end() || done[up->second] || !climbed.insert(up->second).second)
                break;
            top = up->second;
        }
        auto it = known.find(folders[top].parentRecord);
        listTree(top, it != known.end() ? it->second : placeholder(folders[top].parentRecord));
    }
    // Files under their folders; those whose folder was never met share a
    // placeholder per parent record.
    for (NtfsRecordLocation& entry : table) {
        if (ScanEngine::StopRequested())
            break;
        if (entry.isFile != 1 || entry.done)
            continue;
        auto it = known.find(entry.parentRecord);
        std::uint32_t parentId = ReservedFolderId::kOtherFamilyFolders;
        if (it != known.end())
            parentId = it->second;
        else if (entry.parentRecord != kRootRecord && !listing.orphanFilesInRoot)
            parentId = placeholder(entry.parentRecord);
        listRecord(entry.sector, parentId, nullptr);
        entry.done = 1;
    }
}

FileDataStatus Reader::stream(FoundEntryRecord& entry, const ScanEngine::DataWriter& write, const ReaderSource& source,
                              const std::vector<NtfsRecordLocation>& table)
{
    std::shared_ptr<NTFileSys> reader;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_reader) {
            auto made = std::make_shared<NTFileSys>();
            made->SetVolumeGeometry(source.volumeStartSector, source.volumeEndSector, source.volumeSectorCount,
                                    std::max<std::uint16_t>(1, source.sectorsPerCluster));
            made->SetForeignRecordTable(table);
            made->SetReadSource(source.drive, source.imageSource, static_cast<std::uint32_t>(table.size()),
                                source.sourceName);
            m_reader = std::move(made);
        }
        reader = m_reader;
    }
    return reader->StreamFileData(entry, write);
}

void Reader::reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reader.reset();
}

} // namespace foreign_ntfs
