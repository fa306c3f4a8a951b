// The folder passes over the remains of FAT and NTFS volumes that a deep
// scan met inside an HFS+ volume: the FAT directories (a first cluster that
// begins with "." and "..") under "FAT Folders", the NTFS records under
// "NTFS Folders", and reading their files back.
//
// A FAT entry keeps its first cluster in startLocation, the volume sector
// of cluster 0 in originRef and the sectors per cluster in sectorsPerUnit;
// its data are read as one stretch from its first cluster (the FAT that
// chained the clusters is gone).
#include "engines/hfs/mac_file_sys.h"

#include "core/limits.h"
#include "engines/common/fat_format.h"
#include "engines/common/unit_walk.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kSector = 512;
// The most directory bytes one walk takes from its buffer.
constexpr std::size_t kMaxWalkBytes = 32768;

} // namespace

std::uint8_t MacFileSys::VoteFatSectorsPerCluster(const std::vector<DirectoryRecord>& records)
{
    std::vector<const DirectoryRecord*> voters;
    for (const DirectoryRecord& r : records) {
        if (r.fat && !r.done)
            voters.push_back(&r);
        if (voters.size() >= limits::kMaxFatVoteNodes)
            break;
    }
    std::array<std::uint64_t, 8> votes{};
    for (std::size_t p = 0; p < voters.size() && !StopRequested(); ++p) {
        for (std::size_t q = p + 1; q < voters.size(); ++q) {
            const std::uint32_t apart = voters[q]->ownReference - voters[p]->ownReference;
            for (std::size_t k = 0; k < votes.size(); ++k) {
                if (voters[q]->sector == voters[p]->sector + (static_cast<std::uint64_t>(apart) << k)) {
                    ++votes[k];
                    break;
                }
            }
        }
    }
    // One sector per cluster can win too; without any vote the usual size
    // of small FAT volumes stands.
    if (std::all_of(votes.begin(), votes.end(), [](std::uint64_t v) { return v == 0; }))
        return 2;
    std::size_t best = 0;
    for (std::size_t k = 1; k < votes.size(); ++k)
        if (votes[k] > votes[best])
            best = k;
    return static_cast<std::uint8_t>(1u << best);
}

bool MacFileSys::ReadFatFolderSectors(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer)
{
    // Volume sectors; the record keeps those of the source.
    RetryMap retried;
    if (ReadSourceRetrying(VolumeStartSector + sector, buffer, count, retried) == 0)
        return false;
    const std::vector<std::uint8_t>& bad = retried.bad;
    // Sectors read along with the folder past its end-of-directory entry
    // cost it nothing.
    for (std::size_t at = 0; at + fat::kEntryBytes <= std::size_t{count} * kSector; at += fat::kEntryBytes) {
        if (bad[at / kSector])
            return true;
        if (buffer[at] == 0)
            return false;
    }
    return false;
}

void MacFileSys::AddFatFolders()
{
    // One pass per scan: "FAT Folders" is made afresh.
    FatFoldersCreated = false;
    FatFolderIds.clear();
    m_fatRecordsByOwn.clear();
    m_walkedFatClusters.clear();
    std::vector<std::size_t> fatRecords;
    std::unordered_set<std::uint32_t> fatOwns;
    std::unordered_set<std::uint32_t> allOwns;
    for (std::size_t i = 0; i < DirectoryRecords.size(); ++i) {
        const DirectoryRecord& d = DirectoryRecords[i];
        allOwns.insert(d.ownReference);
        if (!d.fat)
            continue;
        fatRecords.push_back(i);
        fatOwns.insert(d.ownReference);
        m_fatRecordsByOwn.emplace(d.ownReference, i);
    }
    if (fatRecords.empty())
        return;
    FatSectorsPerCluster = VoteFatSectorsPerCluster(DirectoryRecords);
    const std::uint32_t perCluster = FatSectorsPerCluster;
    const QString folderWord = trEngine("Folder");
    std::vector<std::uint8_t> buffer(std::size_t{perCluster} * 4 * kSector);

    const auto report = [this](FoundEntryRecord& r, const QString& name) { ReportEntry(r, name, 0); };
    // A folder made by this pass (the entry walks make theirs themselves).
    const auto addFolder = [&](std::uint32_t id, std::uint32_t parentId, std::uint32_t cluster,
                               std::uint64_t originRef, std::uint8_t flags) {
        FoundEntryRecord r;
        r.id = id;
        r.parentId = parentId;
        r.startLocation = cluster;
        r.originRef = originRef;
        r.flags = kEntryDeleted | flags;
        r.attributes = kAttrFolder;
        r.fsCode = kEntryFat;
        report(r, folderWord + u' ' + QString::number(cluster));
        FatFolderIds.emplace(cluster, id);
    };
    // Makes the folder of directory `s` under `parentId` and walks it.
    const auto placeDirectory = [&](DirectoryRecord& s, std::uint32_t parentId) {
        s.done = true;
        // The volume sector of cluster 0 (modulo 2^64: an earlier volume
        // that began before this one keeps its later clusters).
        const std::uint64_t origin = s.sector - static_cast<std::uint64_t>(perCluster) * s.ownReference;
        // Read before the folder is listed: unreadable sectors stay zeros
        // (the walk ends at the first zero entry) and flag the folder.
        std::fill(buffer.begin(), buffer.end(), 0);
        std::uint8_t flags = 0;
        if (s.sector < VolumeSectorCount) {
            const auto count = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t{perCluster} * 4, VolumeSectorCount - s.sector));
            if (ReadFatFolderSectors(s.sector, count, buffer.data()))
                flags = kEntryPartlyUnreadable;
        }
        const std::uint32_t id = NextForeignFolderId++;
        addFolder(id, parentId, s.ownReference, s.sector, flags);
        FoundEntryRecord entryTemplate;
        entryTemplate.flags = kEntryDeleted;
        entryTemplate.parentId = id;
        entryTemplate.originRef = origin;
        WalkFatDirectory(buffer.data(), buffer.size(), entryTemplate, s.ownReference, origin);
    };

    // First round: the directories no other met directory leads to. Second
    // round: those whose parent was met but whose entry there was lost (or
    // that lead to each other), under their parent's folder when it was
    // made, else under a placeholder.
    for (int round = 0; round < 2; ++round) {
        for (const std::size_t index : fatRecords) {
            if (StopRequested())
                return;
            DirectoryRecord& s = DirectoryRecords[index];
            if (s.done)
                continue;
            if (round == 0 && fatOwns.count(s.parentReference))
                continue;   // reached from that directory
            const auto parent = FatFolderIds.find(s.parentReference);
            if (parent != FatFolderIds.end() && parent->second != 0) {
                placeDirectory(s, parent->second);
                continue;
            }
            if (round == 0 && allOwns.count(s.parentReference))
                continue;
            if (!FatFoldersCreated) {
                FatFoldersCreated = true;
                FoundEntryRecord top;
                top.id = ReservedFolderId::kFatFolders;
                top.startLocation = ReservedFolderId::kFatFolders;
                top.parentId = ReservedFolderId::kRootHfs;
                top.attributes = kAttrFolder;
                top.fsCode = kEntryFat;
                report(top, trEngine("FAT Folders"));
                FatFolderIds.emplace(ReservedFolderId::kFatFolders, ReservedFolderId::kFatFolders);
            }
            // The placeholder of the missing parent.
            const std::uint32_t holder = NextForeignFolderId++;
            addFolder(holder, ReservedFolderId::kFatFolders, s.parentReference, 0, 0);
            placeDirectory(s, holder);
        }
    }
}

bool MacFileSys::WalkFatDirectory(const std::uint8_t* buffer, std::size_t length,
                                  const FoundEntryRecord& entryTemplate, std::uint32_t cluster, std::uint64_t origin)
{
    struct Frame {
        std::vector<std::uint8_t> data;
        std::size_t at = 0;
        std::uint32_t parentId = 0;
        std::uint32_t cluster = 0;
    };
    if (!buffer)
        return true;
    const std::uint32_t perCluster = FatSectorsPerCluster ? FatSectorsPerCluster : 1;
    std::vector<Frame> stack;
    stack.push_back({std::vector<std::uint8_t>(buffer, buffer + std::min(length, kMaxWalkBytes)), 0,
                     entryTemplate.parentId, cluster});
    m_walkedFatClusters.insert(cluster);
    bool ended = false;
    QString name;
    while (!stack.empty() && !StopRequested()) {
        Frame& f = stack.back();
        if (f.at + fat::kEntryBytes > f.data.size()) {
            stack.pop_back();
            continue;
        }
        const std::size_t at = f.at;
        f.at += fat::kEntryBytes;
        if (f.data[at] == 0) {
            if (stack.size() == 1)
                ended = true;
            stack.pop_back();
            continue;
        }
        FoundEntryRecord r;
        r.flags = kEntryDeleted | kEntryCarved;
        r.parentId = f.parentId;
        r.originRef = entryTemplate.originRef;
        if (!ParseFatDirectoryEntry(f.data.data(), f.data.size(), at, r, name, f.cluster, origin) || r.attributes == 0)
            continue;
        r.fsCode = kEntryFat;
        if (!r.isFolder()) {
            ReportEntry(r, name, 0);
            continue;
        }
        const auto c = static_cast<std::uint32_t>(r.startLocation);
        FatFolderIds.emplace(c, r.id);
        for (auto [it, end] = m_fatRecordsByOwn.equal_range(c); it != end; ++it)
            DirectoryRecords[it->second].done = true;
        // A folder already walked (an ancestor among them) is listed, not
        // walked again. One that is walked is read before it is listed, so
        // that a folder whose entries cannot all be read is flagged.
        const std::uint64_t sector = origin + static_cast<std::uint64_t>(perCluster) * c;
        const bool walk = stack.size() < limits::kMaxFatFolderDepth && m_walkedFatClusters.insert(c).second &&
                          sector < VolumeSectorCount && VolumeSectorCount - sector >= perCluster;
        Frame child;
        if (walk) {
            child.data.assign(std::size_t{perCluster} * kSector, 0);
            if (ReadFatFolderSectors(sector, perCluster, child.data.data()))
                r.flags |= kEntryPartlyUnreadable;
        }
        ReportEntry(r, name, 0);
        if (!walk || !fat::HasDotAndDotDot(child.data.data()))
            continue;
        child.parentId = r.id;
        child.cluster = c;
        stack.push_back(std::move(child));
    }
    return !ended;
}

void MacFileSys::AddNtfsFolders()
{
    std::vector<foreign_ntfs::Folder> folders;
    for (DirectoryRecord& d : DirectoryRecords) {
        if (d.fat || d.done)
            continue;
        d.done = true;
        folders.push_back({d.parentReference, d.sector, d.ownReference});
    }
    NtfsRecordCount = static_cast<std::uint32_t>(NtfsRecordTable.size());
    if (NtfsRecordTable.empty() && folders.empty())
        return;
    GuessNtfsClusterSize();
    if (StopRequested())
        return;
    foreign_ntfs::Listing listing;
    listing.read = [this](std::uint64_t sector, std::uint8_t* record) { return ReadSectors(sector, 2, record); };
    listing.report = [this](FoundEntryRecord& r, const QString& name) {
        // "NTFS Folders" sits in the result's root.
        if (r.parentId == 0)
            r.parentId = ReservedFolderId::kRootHfs;
        ReportEntry(r, name, 0);
    };
    listing.rootName = trEngine("NTFS Folders");
    listing.folderWord = trEngine("Folder");
    listing.volumeSectorCount = VolumeSectorCount;
    listing.orphanFilesInRoot = true;
    listing.source = NtfsReaderSource();
    foreign_ntfs::ListRecords(NtfsRecordTable, folders, NextForeignFolderId, listing);
}

bool MacFileSys::IsForeignEntry(const FoundEntryRecord& entry)
{
    return entry.fsCode == kEntryFat || entry.originRef == kOriginNtfsRecordOnFat;
}

FileDataStatus MacFileSys::streamSectorRun(std::uint64_t firstSector, std::uint64_t size, const DataWriter& write)
{
    return unit_walk::Stream({UnitRun{firstSector, (size + kSector - 1) / kSector, false}}, 1, size,
                             [this](std::uint64_t s, std::uint32_t n, void* b) { return ReadAbsoluteSectors(s, n, b); },
                             write, [] { return StopRequested(); });
}
