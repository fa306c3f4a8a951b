// The NTFS deep scan, phase 4: what phases 1 to 3 collected becomes the
// result tree. Directory records whose parent is the root come first with
// everything below them; then the directories and files whose parent was
// never reported go under "Lost Folders"; then the FAT directories met inside
// the volume under "FAT Folders"; then the carved files under "Raw Data".
//
// The record table is indexed once by parent record, so a folder's files
// cost one lookup, and every walk keeps an explicit stack and marks what it
// visited: a damaged tree whose folders name each other as parents cannot
// make a walk run forever or exhaust the thread's stack.
#include "engines/ntfs/ntfs_engine.h"

#include "carving/raw_data_report.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

namespace {

constexpr std::uint32_t kLostFoldersId = ReservedFolderId::kNtfsLostFolders;   // 0xFFFFFF
constexpr std::uint32_t kFatFoldersId = ReservedFolderId::kOtherFamilyFolders;  // 0xFFFFFE
constexpr ulong kDeepEstimate = 100000;
// FAT entries: deleted, and the start is a cluster relative to originRef.
constexpr std::uint8_t kFatEntryFlags = 0x05;
// The directory bytes walked from a FAT directory node.
constexpr std::size_t kFatNodeBytes = 32768;

bool startsWithDotEntries(const std::uint8_t* p)
{
    return p[0] == '.' && p[32] == '.' && p[33] == '.';
}

} // namespace

bool NTFileSys::addTableRecord(std::uint64_t sector, std::uint32_t parentId, std::uint32_t id, const QString* name)
{
    std::array<std::uint8_t, ntfs::kRecordSize> rec{};
    const std::uint32_t bad = readRetrying(sector, rec.data(), ntfs::kRecordSize);
    // Phase 3 met the record's first half; without it there is nothing.
    if (bad != 0 && std::memcmp(rec.data(), "FILE", 4) != 0)
        return false;
    std::uint8_t extraFlags = 0;
    // A folder whose index could not be read whole lists less than it holds.
    if ((rec[0x16] & ntfs::kRecordDirectory) && m_unreadableIndexes.count(bytes::le32(rec.data() + 0x2C)))
        extraFlags |= kEntryPartlyUnreadable;
    if (bad != 0) {
        // The second half could not be read: the record gives what its first
        // half holds (the names and times come first), and the entry says
        // that its record was not read whole. The half's update-sequence
        // check is passed for it, since its bytes are lost either way.
        const std::uint16_t usaOffset = bytes::le16(rec.data() + 4);
        if (usaOffset + 2u <= 510u)
            std::memcpy(rec.data() + 1022, rec.data() + usaOffset, 2);
        extraFlags = kEntryPartlyUnreadable;
    }
    FoundEntryRecord entry;
    entry.id = id;
    entry.parentId = parentId;
    entry.startLocation = sector;
    QString described;
    if (!DescribeRecord(rec.data(), entry, described, bytes::le32(rec.data() + 0x2C), nullptr, deepRecordReader()))
        return false;
    entry.flags |= extraFlags;
    ReportEntry(entry, name ? *name : described, kDeepEstimate);
    return true;
}

void NTFileSys::reportLinks(std::uint32_t parentRecord, std::uint32_t parentId)
{
    const auto it = m_linksByParent.find(parentRecord);
    if (it == m_linksByParent.end())
        return;
    for (std::size_t k : it->second) {
        if (StopRequested())
            return;
        RecordLink& link = m_recordLinks[k];
        if (link.reported)
            continue;
        link.reported = true;
        addTableRecord(ForeignRecordTable[link.row].sector, parentId, NextRecordId++, &link.name);
    }
}

void NTFileSys::BuildDeepResults()
{
    // The parents of the records whose names lie in extension records.
    resolveListedRecords();
    m_fileRecordNames = {};
    m_filesByParent.clear();
    m_foldersByParent.clear();
    m_reportedRecords.clear();
    m_reportedClusters.clear();
    m_walkedFatClusters.clear();
    m_fatNodeByCluster.clear();
    for (std::size_t i = 0; i < ForeignRecordTable.size(); ++i) {
        const NtfsRecordLocation& loc = ForeignRecordTable[i];
        if (loc.isFile == 1 && loc.done == 0)
            m_filesByParent[loc.parentRecord].push_back(i);
    }
    for (std::size_t i = 0; i < FoundDirectories.size(); ++i)
        if (FoundDirectories[i].kind == 0)
            m_foldersByParent[FoundDirectories[i].parent].push_back(i);
    m_linksByParent.clear();
    for (std::size_t k = 0; k < m_recordLinks.size(); ++k)
        m_linksByParent[m_recordLinks[k].parent].push_back(k);
    // What the indexes hold for records the search could not meet, and
    // which folders' indexes could not be read: read before the tree is
    // listed, so that such a folder says so when it is listed.
    if (!StopRequested())
        gatherIndexedLostRecords();
    // Each record, folder and carved file found gives about one entry.
    BeginListingProgress(static_cast<ulong>(ForeignRecordTable.size() + FoundDirectories.size() + CarvedFiles.size() + 1));

    for (FoundDirectoryNode& node : FoundDirectories) {
        if (StopRequested())
            break;
        if (node.visited || node.kind != 0 || node.parent != RootRecord)
            continue;
        fileDirectory(node, RootRecord);
    }
    LostFoldersCreated = 0;
    FatFoldersCreated = 0;
    if (!StopRequested())
        addIndexedLostRecords(false);
    m_searchedMftRuns = {};
    if (!StopRequested() && !ForeignRecordTable.empty())
        addLostFolders();
    if (!StopRequested())
        addIndexedLostRecords(true);
    m_indexedLost = {};
    if (!StopRequested() && !ForeignRecordTable.empty())
        addLostFiles();
    if (!StopRequested())
        addFatFolders();
    if (!StopRequested())
        reportCarvedFiles();
    EndListingProgress();
    CarvedFiles = {};
    ListedFreeBytes = {};
    m_filesByParent = {};
    m_foldersByParent = {};
    m_walkedFatClusters = {};
    m_fatNodeByCluster = {};
    m_recordLinks = {};
    m_linksByParent = {};
}

// Reports a directory node under `parentId` and, when it gave an entry,
// everything below it.
void NTFileSys::fileDirectory(FoundDirectoryNode& node, std::uint32_t parentId)
{
    node.visited = true;
    if (!addTableRecord(node.sector, parentId, node.id))
        return;
    m_reportedRecords.emplace(node.own, node.id);
    walkDeepFolder(node.own, node.id);
}

void NTFileSys::walkDeepFolder(std::uint32_t key, std::uint32_t id)
{
    struct Frame {
        std::uint32_t key;
        std::uint32_t id;
        std::size_t next;
    };
    auto reportFiles = [this](std::uint32_t parentKey, std::uint32_t parentId) {
        if (const auto it = m_filesByParent.find(parentKey); it != m_filesByParent.end()) {
            for (std::size_t index : it->second) {
                if (StopRequested())
                    return;
                NtfsRecordLocation& loc = ForeignRecordTable[index];
                if (loc.done)
                    continue;
                addTableRecord(loc.sector, parentId, loc.id);
                loc.done = 1;
            }
        }
        // The further names of files elsewhere that this folder holds.
        reportLinks(parentKey, parentId);
    };
    std::vector<Frame> stack{{key, id, 0}};
    reportFiles(key, id);
    while (!stack.empty() && !StopRequested()) {
        Frame& top = stack.back();
        const auto it = m_foldersByParent.find(top.key);
        if (it == m_foldersByParent.end() || top.next >= it->second.size()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t parentId = top.id;
        FoundDirectoryNode& node = FoundDirectories[it->second[top.next++]];
        if (node.visited)
            continue;
        node.visited = true;
        if (!addTableRecord(node.sector, parentId, node.id))
            continue;
        m_reportedRecords.emplace(node.own, node.id);
        reportFiles(node.own, node.id);
        stack.push_back({node.own, node.id, 0});
    }
}

void NTFileSys::reportLostFoldersOnce(ulong estimate)
{
    if (LostFoldersCreated)
        return;
    FoundEntryRecord lost;
    lost.attributes = kAttrFolder;
    lost.id = kLostFoldersId;
    lost.startLocation = kLostFoldersId;
    lost.parentId = RootRecord;
    lost.fsCode = kEntryNtfs;
    ReportEntry(lost, trEngine("Lost Folders"), estimate);
    m_reportedRecords.emplace(kLostFoldersId, kLostFoldersId);
    LostFoldersCreated = 1;
}

// A directory whose parent was never found: under "Lost Folders", inside a
// folder named after the missing parent's record number.
void NTFileSys::reportLostParentFolder(FoundDirectoryNode& node)
{
    reportLostFoldersOnce(kDeepEstimate);
    FoundEntryRecord folder;
    folder.attributes = kAttrFolder;
    folder.id = NextRecordId;
    folder.startLocation = NextRecordId;
    folder.parentId = kLostFoldersId;
    folder.fsCode = kEntryNtfs;
    ReportEntry(folder, trEngine("Folder") + QLatin1Char(' ') + QString::number(node.parent),
                static_cast<ulong>(MftSectorCount / 2));
    m_reportedRecords.emplace(node.parent, folder.id);
    ++NextRecordId;
    node.visited = true;
    // Its children are walked even when the record itself gives no entry.
    addTableRecord(node.sector, folder.id, node.id);
    m_reportedRecords.emplace(node.own, node.id);
    walkDeepFolder(node.own, node.id);
}

void NTFileSys::gatherIndexedLostRecords()
{
    m_indexedLost = {};
    m_unreadableIndexes = {};
    if (m_searchedMftRuns.empty())
        return;
    std::unordered_set<std::uint32_t> met{RootRecord};
    bool parentMissing = false;
    for (const NtfsRecordLocation& loc : ForeignRecordTable) {
        met.insert(loc.ownRecord);
        parentMissing |= loc.isFile != kExtensionRow && loc.parentRecord != 0 && loc.parentRecord != RootRecord &&
                         !m_directoryRecords.count(loc.parentRecord);
    }
    for (std::uint32_t record : m_unnamedRecords)
        met.erase(record);
    // On a volume read whole every record was met: its folders' indexes
    // are not read again.
    if (!parentMissing && !m_mftWindowUnreadable && !SourceEndsEarly() && m_unnamedRecords.empty())
        return;
    // The folders met (those whose names could not be read are no nodes).
    std::vector<std::uint32_t> folders{RootRecord};
    for (const FoundDirectoryNode& node : FoundDirectories)
        if (node.kind == 0 && !node.visited)
            folders.push_back(node.own);
    const RecordReader read = [this](std::uint32_t record, std::uint8_t* buffer) {
        std::uint64_t secondHalf = 0;
        const std::uint64_t sector = indexedRecordSector(record, secondHalf);
        return sector != 0 && readRecordAt(sector, secondHalf, buffer);
    };
    // A record the search did not meet counts as lost only when its place
    // holds no record: a record that does not name its own number (as
    // early versions wrote them) is met under another.
    const auto lost = [&](std::uint32_t record) {
        if (record < 16 || met.count(record))
            return false;
        if (m_unnamedRecords.count(record))
            return true;
        std::array<std::uint8_t, ntfs::kRecordSize> rec{};
        const UnreadableRangeScope quiet(nullptr);   // the search recorded its failed reads
        return !read(record, rec.data()) || !ntfs::IsFileRecord(rec.data());
    };
    m_indexedLost = IndexEntriesOf(folders, lost, read, &m_unreadableIndexes);
    // Folders first, so that a file named in the same index finds its
    // folder's place whatever the order.
    std::stable_partition(m_indexedLost.begin(), m_indexedLost.end(), [](const ntfs::IndexEntry& e) { return e.folder; });
    // The root's names are the result root's.
    if (m_unreadableIndexes.count(RootRecord))
        FlagRootPartlyUnreadable();
}

std::uint64_t NTFileSys::indexedRecordSector(std::uint32_t record, std::uint64_t& secondHalf) const
{
    // The records are placed by the $MFT run list the search used; the
    // table knows only the records it met.
    return RecordToSector(m_searchedMftRuns, SectorsPerCluster, sizeBoundSectors(), record, secondHalf);
}

void NTFileSys::addIndexedLostRecords(bool last)
{
    std::vector<ntfs::IndexEntry> waiting;
    for (ntfs::IndexEntry& entry : m_indexedLost) {
        if (StopRequested())
            break;
        // Names held by a folder not listed yet wait for it (a lost folder
        // is listed later); held by one never listed, they go under the
        // root, flagged as all of them.
        const auto parent = m_reportedRecords.find(entry.parent);
        if (entry.parent != RootRecord && parent == m_reportedRecords.end() && !last) {
            waiting.push_back(std::move(entry));
            continue;
        }
        std::uint64_t secondHalf = 0;
        FoundEntryRecord e;
        e.attributes = entry.folder ? kAttrFolder : kAttrFile;
        e.id = NextRecordId++;
        e.parentId = parent == m_reportedRecords.end() ? RootRecord : parent->second;
        e.startLocation = indexedRecordSector(entry.record, secondHalf);
        e.size = entry.folder ? 0 : entry.size;
        e.modifyTime = entry.modified;
        e.createTime = entry.created;
        e.flags = entry.flags | kEntryPartlyUnreadable;
        e.fsCode = kEntryNtfs;
        ReportEntry(e, entry.name, kDeepEstimate);
        if (entry.folder)
            m_reportedRecords.emplace(entry.record, e.id);
    }
    m_indexedLost = std::move(waiting);
}

void NTFileSys::addLostFolders()
{
    for (FoundDirectoryNode& node : FoundDirectories) {
        if (StopRequested())
            return;
        if (node.kind != 0 || node.visited)
            continue;
        if (node.parent == RootRecord) {
            fileDirectory(node, RootRecord);
            continue;
        }
        const auto reported = m_reportedRecords.find(node.parent);
        if (reported != m_reportedRecords.end()) {
            fileDirectory(node, reported->second);
            continue;
        }
        // Its parent is another directory met by the scan: it is reported
        // when that one is walked.
        if (m_directoryRecords.count(node.parent))
            continue;
        reportLostParentFolder(node);
    }
    // Directories still left were never reached: their parents name each
    // other in a loop, or a parent's own record gave no entry. They go
    // under their parent when that was reported by now, else under "Lost
    // Folders".
    for (FoundDirectoryNode& node : FoundDirectories) {
        if (StopRequested())
            return;
        if (node.kind != 0 || node.visited)
            continue;
        const auto reported = m_reportedRecords.find(node.parent);
        if (reported != m_reportedRecords.end())
            fileDirectory(node, reported->second);
        else
            reportLostParentFolder(node);
    }
}

std::uint32_t NTFileSys::lostFileFolder(std::uint32_t parentRecord)
{
    if (parentRecord == RootRecord)
        return RootRecord;
    const auto reported = m_reportedRecords.find(parentRecord);
    if (reported != m_reportedRecords.end())
        return reported->second;
    reportLostFoldersOnce(static_cast<ulong>(MftSectorCount / 2));
    FoundEntryRecord folder;
    folder.attributes = kAttrFolder;
    folder.id = NextRecordId;
    folder.startLocation = NextRecordId;
    folder.parentId = kLostFoldersId;
    folder.fsCode = kEntryNtfs;
    ReportEntry(folder, trEngine("Folder") + QLatin1Char(' ') + QString::number(NextRecordId),
                static_cast<ulong>(MftSectorCount / 2));
    m_reportedRecords.emplace(parentRecord, folder.id);
    return NextRecordId++;
}

void NTFileSys::addLostFiles()
{
    for (NtfsRecordLocation& loc : ForeignRecordTable) {
        if (StopRequested())
            return;
        if (loc.isFile != 1 || loc.done)
            continue;
        addTableRecord(loc.sector, lostFileFolder(loc.parentRecord), loc.id);
        loc.done = 1;
    }
    // Further names whose folders the walks did not reach.
    for (RecordLink& link : m_recordLinks) {
        if (StopRequested())
            return;
        if (link.reported)
            continue;
        link.reported = true;
        const std::uint32_t folder = lostFileFolder(link.parent);
        addTableRecord(ForeignRecordTable[link.row].sector, folder, NextRecordId++, &link.name);
    }
}

// --- FAT directories inside the NTFS volume -------------------------------------

bool NTFileSys::parseFatDirEntry(const std::uint8_t* buffer, std::size_t offset, FoundEntryRecord& record,
                                 QString& name, std::uint32_t clusterHint, std::uint64_t base)
{
    const std::uint8_t* e = buffer + offset;
    if (e[0] == '.' || e[0] == 0)
        return false;
    const std::uint8_t attributes = e[11];
    if (attributes == 0x0F || (attributes & 0x08))
        return false;
    const std::uint64_t clusterLimit = VolumeSectorCount / std::max<std::uint16_t>(1, SectorsPerCluster);
    std::uint32_t cluster = (static_cast<std::uint32_t>(bytes::le16(e + 20)) << 16) | bytes::le16(e + 26);
    if (cluster < 2 || cluster >= clusterLimit)
        return false;
    record.attributes = attributes;
    record.startLocation = cluster;
    record.id = NextRecordId++;
    const std::uint64_t written = static_cast<std::uint64_t>(bytes::le16(e + 22)) |
                                  (static_cast<std::uint64_t>(bytes::le16(e + 24)) << 32);
    record.modifyTime = written;
    record.createTime = VolumeFsCode == 2 ? static_cast<std::uint64_t>(bytes::le16(e + 14)) |
                                                (static_cast<std::uint64_t>(bytes::le16(e + 16)) << 32)
                                          : written;
    const bool folder = attributes & 0x10;
    const std::uint64_t size = bytes::le32(e + 28);
    record.size = folder || size >= VolumeSectorCount * 512 ? 0 : size;

    // The long-name entries directly before the entry, nearest first.
    std::u16string units;
    for (std::size_t at = offset; at >= 32 && buffer[at - 32 + 11] == 0x0F;) {
        at -= 32;
        const std::uint8_t* l = buffer + at;
        for (int k : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30})
            units.push_back(static_cast<char16_t>(l[k] | (l[k + 1] << 8)));
        if (units.size() > 260)
            return false;
    }
    if (!units.empty()) {
        const std::size_t end = units.find(u'\0');
        name = QString::fromUtf16(units.data(), static_cast<qsizetype>(end == std::u16string::npos ? units.size() : end));
    } else {
        auto part = [e](int from, int length) {
            QString out;
            for (int i = from; i < from + length && e[i] != ' '; ++i)
                out.append(QChar(e[i]));
            return out;
        };
        name = part(0, 8);
        const QString extension = part(8, 3);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        if (e[0] == 0xE5 && !name.isEmpty())
            name[0] = QLatin1Char('X');
        name.replace(QLatin1Char('/'), QLatin1Char('-'));
    }

    if (e[0] == 0xE5 || (record.flags & kEntryDeleted)) {
        record.flags |= kEntryDeleted;
        if (folder) {
            // A deleted folder's high cluster word is often cleared: the
            // candidates are tried until one starts with "." and "..".
            const std::uint32_t spc = std::max<std::uint8_t>(1, FatSectorsPerCluster);
            auto startsFolder = [&](std::uint32_t c) {
                const std::uint64_t sector = base + static_cast<std::uint64_t>(spc) * c;
                if (c >= clusterLimit || sector >= VolumeSectorCount)
                    return false;
                std::array<std::uint8_t, 512> s{};
                return readCounted(sector, s.data(), 512) && startsWithDotEntries(s.data());
            };
            if (!startsFolder(cluster)) {
                const std::uint32_t low = cluster & 0xFFFF;
                std::vector<std::uint32_t> candidates;
                if (clusterHint != 0)
                    candidates.push_back((clusterHint & 0xFFFF0000u) | low);
                for (std::uint32_t t = 1; t <= 13; ++t)
                    candidates.push_back(((static_cast<std::uint32_t>(e[21]) * 256 + t) << 16) | low);
                for (std::size_t i = 0; i < candidates.size(); ++i) {
                    const std::uint32_t c = candidates[i];
                    // From the third candidate on they only grow: past the
                    // volume no later one fits, and the entry keeps its own
                    // cluster rather than one outside the volume.
                    if (c >= clusterLimit && i >= 2)
                        break;
                    if (startsFolder(c)) {
                        cluster = c;
                        break;
                    }
                }
                record.startLocation = cluster;
            }
        }
    }
    if (cluster == 0)
        return false;
    record.flags |= kFatEntryFlags;
    record.originRef = base;
    record.sectorsPerUnit = FatSectorsPerCluster;
    return true;
}

void NTFileSys::walkFatDirectory(std::vector<std::uint8_t> buffer, std::uint32_t parentId, std::uint32_t cluster,
                                 std::uint64_t base)
{
    struct Frame {
        std::vector<std::uint8_t> data;
        std::size_t offset;
        std::uint32_t parentId;
        std::uint32_t cluster;
    };
    const std::uint32_t spc = std::max<std::uint8_t>(1, FatSectorsPerCluster);
    const ulong estimate = static_cast<ulong>(ForeignRecordTable.size());
    std::vector<Frame> stack;
    stack.push_back({std::move(buffer), 0, parentId, cluster});
    while (!stack.empty() && !StopRequested()) {
        Frame& top = stack.back();
        if (top.offset + 32 > top.data.size() || top.data[top.offset] == 0) {
            stack.pop_back();
            continue;
        }
        const std::size_t offset = top.offset;
        top.offset += 32;
        FoundEntryRecord record;
        record.parentId = top.parentId;
        record.originRef = base;
        record.flags = kFatEntryFlags;
        QString name;
        if (!parseFatDirEntry(top.data.data(), offset, record, name, top.cluster, base) || record.attributes == 0)
            continue;
        record.fsCode = kEntryFat;
        if (!record.isFolder()) {
            ReportEntry(record, name, estimate);
            continue;
        }
        const auto folderCluster = static_cast<std::uint32_t>(record.startLocation);
        m_reportedClusters.emplace(folderCluster, record.id);
        // The folder's first cluster is read before the folder is reported,
        // so that a folder whose entries cannot be read carries the flag.
        const std::uint64_t sector = base + static_cast<std::uint64_t>(spc) * folderCluster;
        const bool walk = stack.size() < static_cast<std::size_t>(limits::kMaxFatFolderDepth) &&
                          sector < VolumeSectorCount && m_walkedFatClusters.insert(folderCluster).second;
        std::vector<std::uint8_t> data;
        if (walk) {
            data.resize(static_cast<std::size_t>(spc) * 512);
            if (readFatFolderSectors(sector, data.data(), spc))
                record.flags |= kEntryPartlyUnreadable;
        }
        ReportEntry(record, name, estimate);
        const auto node = m_fatNodeByCluster.find(folderCluster);
        if (node != m_fatNodeByCluster.end())
            FoundDirectories[node->second].visited = true;
        if (walk && startsWithDotEntries(data.data()))
            stack.push_back({std::move(data), 0, record.id, folderCluster});
    }
}

bool NTFileSys::readFatFolderSectors(std::uint64_t volumeSector, std::uint8_t* data, std::uint32_t sectors)
{
    if (readRetrying(volumeSector, data, sectors * 512) == 0)
        return false;
    // Which sectors failed: sectors read along with the folder past its end
    // cost it nothing.
    std::vector<bool> bad(sectors, false);
    for (std::uint32_t s = 0; s < sectors; ++s)
        bad[s] = !readCounted(volumeSector + s, data + static_cast<std::size_t>(s) * 512, 512);
    for (std::size_t off = 0; off + 32 <= static_cast<std::size_t>(sectors) * 512; off += 32) {
        if (bad[off / 512])
            return true;
        if (data[off] == 0)
            return false;
    }
    return false;
}

void NTFileSys::listFatNode(FoundDirectoryNode& node, std::uint32_t parentId, std::uint32_t id, std::uint64_t origin)
{
    node.visited = true;
    const std::uint32_t spc = std::max<std::uint8_t>(1, FatSectorsPerCluster);
    const std::uint64_t base = node.sector - static_cast<std::uint64_t>(spc) * node.own;   // modulo 2^64
    // Four clusters, of which at most 32 KiB are walked. They are read
    // before the folder is reported, so that a folder whose entries could
    // not all be read carries the flag; an unreadable sector stays zeros,
    // and the walk ends at its first zero entry.
    const std::size_t bytes = std::min<std::size_t>(kFatNodeBytes, static_cast<std::size_t>(4) * spc * 512);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(4) * spc * 512);
    const std::uint64_t sectors = std::min<std::uint64_t>(
        bytes / 512, VolumeSectorCount - std::min(node.sector, VolumeSectorCount));
    const bool unreadable = sectors != 0 && readFatFolderSectors(node.sector, data.data(), static_cast<std::uint32_t>(sectors));
    data.resize(bytes);

    FoundEntryRecord folder;
    folder.attributes = kAttrFolder;
    folder.id = id;
    folder.parentId = parentId;
    folder.startLocation = node.own;
    folder.originRef = origin;
    folder.flags = kEntryDeleted | (unreadable ? kEntryPartlyUnreadable : 0);
    folder.fsCode = kEntryFat;
    ReportEntry(folder, trEngine("Folder") + QLatin1Char(' ') + QString::number(node.own),
                static_cast<ulong>(ForeignRecordTable.size()));
    m_reportedClusters.emplace(node.own, id);
    m_walkedFatClusters.insert(node.own);
    walkFatDirectory(std::move(data), id, node.own, base);
}

void NTFileSys::addFatFolders()
{
    // The FAT cluster size: pairs of directory clusters vote for the size
    // under which their sector distance matches their cluster distance.
    std::vector<std::size_t> fatNodes;
    std::unordered_map<std::uint32_t, std::uint32_t> dotCount;
    for (std::size_t i = 0; i < FoundDirectories.size(); ++i) {
        const FoundDirectoryNode& node = FoundDirectories[i];
        if (node.kind != 1)
            continue;
        ++dotCount[node.own];
        m_fatNodeByCluster.emplace(node.own, i);
        if (!node.visited)
            fatNodes.push_back(i);
    }
    std::array<std::uint32_t, 8> votes{};
    const std::size_t voters = std::min<std::size_t>(fatNodes.size(), limits::kMaxFatVoteNodes);
    for (std::size_t a = 0; a < voters && !StopRequested(); ++a) {
        const FoundDirectoryNode& p = FoundDirectories[fatNodes[a]];
        for (std::size_t b = a + 1; b < voters; ++b) {
            const FoundDirectoryNode& q = FoundDirectories[fatNodes[b]];
            const std::uint64_t d = static_cast<std::uint32_t>(q.own - p.own);
            for (std::uint32_t k = 0; k < 8; ++k) {
                if (q.sector == p.sector + (d << k)) {
                    ++votes[k];
                    break;
                }
            }
        }
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < votes.size(); ++k)
        if (votes[k] > votes[best])
            best = k;
    FatSectorsPerCluster = static_cast<std::uint8_t>(1u << best);
    if (fatNodes.empty())
        return;

    auto fileUnderFatFolders = [&](FoundDirectoryNode& node) {
        const std::uint32_t spc = FatSectorsPerCluster;
        const std::uint64_t base = node.sector - static_cast<std::uint64_t>(spc) * node.own;
        if (!FatFoldersCreated) {
            FoundEntryRecord root;
            root.attributes = kAttrFolder;
            root.id = kFatFoldersId;
            root.startLocation = kFatFoldersId;
            root.parentId = 0;
            root.fsCode = kEntryFat;
            ReportEntry(root, trEngine("FAT Folders"), static_cast<ulong>(ForeignRecordTable.size()));
            m_reportedClusters.emplace(kFatFoldersId, kFatFoldersId);
            FatFoldersCreated = 1;
        }
        const std::uint32_t n = NextRecordId;
        FoundEntryRecord parent;
        parent.attributes = kAttrFolder;
        parent.id = n;
        parent.startLocation = n;
        parent.parentId = kFatFoldersId;
        parent.fsCode = kEntryFat;
        ReportEntry(parent, trEngine("Folder") + QLatin1Char(' ') + QString::number(node.parent),
                    static_cast<ulong>(ForeignRecordTable.size()));
        m_reportedClusters.emplace(node.parent, n);
        NextRecordId = n + 2;
        listFatNode(node, n, n + 1, base);
    };
    auto fileUnderReported = [&](FoundDirectoryNode& node) {
        const auto reported = m_reportedClusters.find(node.parent);
        if (reported == m_reportedClusters.end())
            return false;
        const std::uint32_t id = NextRecordId++;
        listFatNode(node, reported->second, id, node.sector);
        return true;
    };
    for (std::size_t index : fatNodes) {
        if (StopRequested())
            return;
        FoundDirectoryNode& node = FoundDirectories[index];
        if (node.visited)
            continue;
        // Reached by walking the directory that holds it.
        const auto parentNode = dotCount.find(node.parent);
        if (parentNode != dotCount.end() && (node.parent != node.own || parentNode->second > 1))
            continue;
        if (!fileUnderReported(node))
            fileUnderFatFolders(node);
    }
    // Directories whose parent directory was walked without naming them
    // (their entry is gone), or whose parents form a loop.
    for (std::size_t index : fatNodes) {
        if (StopRequested())
            return;
        FoundDirectoryNode& node = FoundDirectories[index];
        if (node.visited)
            continue;
        if (!fileUnderReported(node))
            fileUnderFatFolders(node);
    }
}

void NTFileSys::reportCarvedFiles()
{
    if (CarvedFiles.empty() || !sink())
        return;
    RawDataReporter reporter(CarvingEngine::Ntfs, *sink(), "NTFileSys");
    connect(&reporter, &RawDataReporter::SetMaxProgressValue, this, &ScanEngine::SetMaxProgressValue);
    connect(&reporter, &RawDataReporter::SetProgressValue, this, &ScanEngine::SetProgressValue);
    connect(&reporter, &RawDataReporter::SetStatusMsg, this, &ScanEngine::SetStatusMsg);
    connect(&reporter, &RawDataReporter::ProcessInfo, this, &ScanEngine::ProcessInfo);
    // A carve that runs on into clusters $Bitmap gives to files counts only
    // its bytes in free clusters.
    if (!ClusterRanges.empty() && SectorsPerCluster != 0) {
        AllocatedUnits units;
        units.firstByte = VolumeStartSector * 512;
        units.endUnit = VolumeSectorCount / SectorsPerCluster;
        units.unitBytes = static_cast<std::uint64_t>(SectorsPerCluster) * 512;
        units.allocated = [this](std::uint64_t c) { return !IsFreeCluster(c); };
        reporter.setAllocatedUnits(std::move(units));
    }
    for (const auto& [first, size] : ListedFreeBytes)
        reporter.holdListedBytes(first, size);
    ReportRootIfFirst(kDeepEstimate);
    for (CarvedFileNode& node : CarvedFiles)
        reporter.queue(std::move(node));
    reporter.reportQueued();
}
