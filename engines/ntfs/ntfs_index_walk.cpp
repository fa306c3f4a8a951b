// The directory-index walk of the "All Data" quick scan: from the root
// folder (record 5) every directory's INDEX_ALLOCATION records ("INDX") and
// then its INDEX_ROOT entries are read, each Win32 (or Win32-and-DOS) name is
// reported and sub-directories are walked depth first.
//
// The walk keeps an explicit stack of directories, one frame per directory
// being listed, so that deep trees cannot exhaust the thread's stack, and
// walks each directory at most once, so that a damaged index that names an
// ancestor cannot loop. Every record an index names is marked in RecordMap;
// the deleted-entry search looks at the records left unmarked.
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/ntfs_index.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

using ntfs::IndexEntry;

namespace {

constexpr std::uint8_t kMapReached = 0x01;
constexpr std::uint8_t kMapWalked = 0x02;

// Appends the Win32 names (and with `posixNames` the POSIX names) of the
// entries from `offset` to `limit` of an index node. The root's entry for
// $MFT has reference 0; it does not end the node.
void parseIndexEntries(const std::uint8_t* buf, std::uint32_t offset, std::uint32_t limit,
                       std::vector<IndexEntry>& out, bool posixNames)
{
    while (offset + 16 <= limit) {
        const std::uint8_t* e = buf + offset;
        std::uint32_t ref = bytes::le32(e);
        const std::uint16_t length = bytes::le16(e + 8);
        const std::uint16_t entryFlags = bytes::le16(e + 12);
        if (length < 16 || offset + length > limit || (entryFlags & 0x02))
            break;
        const bool hasName = length >= 0x52 && bytes::le16(e + 10) >= 0x42;
        const std::uint8_t nameLength = hasName ? e[0x50] : 0;
        const bool nameFits = hasName && 0x52u + 2u * nameLength <= length;
        if (ref == 0) {
            if (!(nameFits && nameLength >= 2 && bytes::le16(e + 0x52) == '$' && bytes::le16(e + 0x54) == 'M'))
                break;
            ref = 1;
        }
        const std::uint8_t nameSpace = hasName ? e[0x51] : 0;
        if (nameFits && (nameSpace == 1 || nameSpace == 3 || (posixNames && nameSpace == 0))) {
            IndexEntry entry;
            entry.record = ref;
            entry.sequence = bytes::le16(e + 6);
            entry.parent = bytes::le32(e + 0x10);
            entry.created = bytes::le64(e + 0x18);
            entry.modified = bytes::le64(e + 0x20);
            entry.size = bytes::le64(e + 0x40);
            entry.folder = (bytes::le32(e + 0x4B) & 0xFFF) != 0;
            if (e[0x49] == 0x08)
                entry.flags |= 0x02;
            else if (e[0x49] == 0x40)
                entry.flags |= 0x08;
            QString name(nameLength, Qt::Uninitialized);
            for (std::uint32_t i = 0; i < nameLength; ++i)
                name[i] = QChar(bytes::le16(e + 0x52 + 2 * i));
            entry.name = std::move(name);
            out.push_back(std::move(entry));
        }
        offset += length;
    }
}

// Restores the sector ends of an index record from its update sequence.
void applyIndexFixup(std::uint8_t* buf, std::uint32_t sectors)
{
    const std::uint32_t size = sectors * 512;
    const std::uint16_t usaOffset = bytes::le16(buf + 4);
    const std::uint16_t usaCount = bytes::le16(buf + 6);
    for (std::uint32_t k = 0; k + 1 < usaCount && k < sectors; ++k) {
        const std::uint32_t from = usaOffset + 2u * (k + 1);
        // The array lies in the record's header, before the first sector's
        // last two bytes; one reaching them is damaged (and would copy onto
        // itself).
        if (from + 2 > size || from + 2 > 510)
            break;
        std::memcpy(buf + k * 512 + 510, buf + from, 2);
    }
}

} // namespace

bool ntfs::ParseIndexRecord(std::uint8_t* record, std::uint32_t recordBytes, std::vector<IndexEntry>& out,
                            bool posixNames)
{
    if (recordBytes < 512 || std::memcmp(record, "INDX", 4) != 0)
        return false;
    applyIndexFixup(record, recordBytes / 512);
    const std::uint32_t first = 0x18 + bytes::le32(record + 0x18);
    if (first < recordBytes)
        parseIndexEntries(record, first, recordBytes, out, posixNames);
    return true;
}

void NTFileSys::MarkRecord(std::uint32_t record)
{
    if (record < RecordMap.size())
        RecordMap[record] |= kMapReached;
}

void NTFileSys::ScanDirectoryTree()
{
    RecordMap.assign(MftRecordCount(), 0);
    m_heldFiles.clear();
    startLinkIds();
    MarkRecord(RootRecord);
    WalkDirectories(RootRecord);
    if (!StopRequested() && GlobalAppInstance().scan.FoundEntryCount.load() == 0 && m_heldFiles.empty())
        FindRootFolders();
    if (!StopRequested()) {
        // The walk's phase is done: its figure shows it.
        EndProgressPass();
        SearchDeletedEntries();
    }
    // Files the walk named are listed also when the user stopped before
    // their records were read.
    ReportHeldFiles();
}

namespace {

struct DirectoryFrame {
    std::vector<IndexEntry> entries;
    std::size_t next = 0;
    std::uint32_t currentParent = 0;
};

} // namespace

// The size of the index records an INDEX_ROOT (the attribute at `root` of
// `record`) announces; 4096 bytes when it names none that fits.
static std::uint32_t indexRecordBytes(const std::uint8_t* record, std::uint32_t root)
{
    if (root + 24 > ntfs::kRecordSize)
        return 4096;
    const std::uint32_t value = root + bytes::le16(record + root + 20);
    if (value + 12 > ntfs::kRecordSize)
        return 4096;
    const std::uint32_t size = bytes::le32(record + value + 8);
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 4096;
}

// The names of one directory: its INDEX_ALLOCATION records first, then the
// entries of its INDEX_ROOT. A directory that keeps an attribute list has
// them wherever the list places them: the root in one record, the pieces
// of the allocation, by VCN, in others. `unreadable` is set when a part of
// the directory's record, attribute list or index could not be read (or
// lies past the source's end, or in no cluster at all): the names returned
// are then the ones that could.
static std::vector<IndexEntry> readDirectory(NTFileSys& fs, std::uint32_t record, bool posixNames,
                                             bool& unreadable, const NTFileSys::RecordReader& read = {})
{
    const NTFileSys::RecordReader readRecord =
        read ? read : [&fs](std::uint32_t number, std::uint8_t* buffer) { return fs.ReadMftRecord(number, buffer); };
    std::vector<IndexEntry> out;
    unreadable = false;
    std::array<std::uint8_t, ntfs::kRecordSize> rec{};
    if (!readRecord(record, rec.data())) {
        unreadable = true;
        return out;
    }
    if (!ntfs::ApplyFixup(rec.data()))
        return out;
    ntfs::MftDataLocation loc;
    bool hasList = false;
    if (!ntfs::LocateIndexAttribute(rec.data(), loc, hasList) || !(loc.kind & 0x1000))
        return out;
    if (loc.kind == ntfs::MftDataLocation::kIndexRootOnly) {
        if (loc.offset < ntfs::kRecordSize)
            parseIndexEntries(rec.data(), loc.offset, ntfs::kRecordSize, out, posixNames);
        return out;
    }

    std::vector<DataRunEntry> runs;
    // The record holding the INDEX_ROOT, the root attribute's offset there
    // and its first entry (0: none).
    const std::uint8_t* rootHolder = rec.data();
    std::uint32_t rootAttribute = ntfs::kRecordSize;
    std::uint32_t rootEntries = loc.indexEntryOffset;
    NtfsFileRecords file;
    if (hasList) {
        file = fs.ReadFileRecords(rec.data(), record, readRecord);
        if (file.lost(false, true))
            unreadable = true;
        const std::vector<const std::uint8_t*> view = file.view();
        fs.JoinStreamRuns(file, ntfs::StreamPiecesOf(view, ntfs::kIndexAllocation), ntfs::kIndexAllocation, runs);
        rootEntries = 0;
        if (const std::optional<ntfs::StreamPiece> root = ntfs::IndexRootOf(view)) {
            rootHolder = file.records[root->record].data();
            rootAttribute = root->attribute.offset;
            rootEntries = rootAttribute + 64;
        }
    } else {
        std::uint16_t pos = loc.offset;
        DecodeRunList(rec.data(), pos, runs, false, fs.sectorsPerCluster());
        if (const auto root = ntfs::FindAttribute(rec.data(), ntfs::kIndexRoot))
            rootAttribute = *root;
    }

    if (!runs.empty()) {
        // Index record size: the INDEX_ROOT says it; 4096 bytes when it does not.
        const std::uint32_t recordBytes = indexRecordBytes(rootHolder, rootAttribute);
        const std::uint32_t spc = fs.sectorsPerCluster();
        constexpr std::uint64_t kChunkSectors = 2048;   // 1 MiB per read
        std::vector<std::uint8_t> chunk(kChunkSectors * 512);
        std::vector<std::uint8_t> indexRecord(recordBytes);
        std::uint32_t filled = 0;
        bool recordBad = false;   // a sector of the index record being gathered was unreadable
        bool stop = false;
        for (const ClusterExtent& e : resolveExtents(runs)) {
            if (stop || fs.StopRequested())
                break;
            std::uint64_t sector = e.lcn * spc;
            std::uint64_t left = static_cast<std::uint64_t>(e.length) * spc;
            if (e.sparse) {
                // An index never lies in a hole: its records here are lost
                // (a piece kept in a record that could not be read, or
                // damage), the ones after it are still read.
                unreadable = true;
                filled = 0;
                recordBad = false;
                continue;
            }
            if (sector + left > fs.volumeSectorCount()) {
                // Past the source's end (a source cut short) or the volume's.
                unreadable = true;
                break;
            }
            while (left > 0 && !stop) {
                const std::uint64_t n = std::min(left, kChunkSectors);
                // A chunk with a bad sector is read again sector by sector,
                // and an index record with an unreadable sector is skipped
                // (its names are lost, the directory's other records are kept).
                std::vector<bool> bad;
                bool whole = false;
                {
                    // Only the sectors that fail on their own go to the scan's record.
                    const UnreadableRangeScope quiet(nullptr);
                    whole = fs.ReadSectors(sector, chunk.data(), static_cast<std::uint32_t>(n * 512));
                }
                if (!whole) {
                    bad.assign(n, false);
                    for (std::uint64_t s = 0; s < n; ++s) {
                        if (!fs.ReadSectors(sector + s, chunk.data() + s * 512, 512)) {
                            bad[s] = true;
                            unreadable = true;
                        }
                    }
                }
                for (std::uint64_t s = 0; s < n; ++s) {
                    if (!bad.empty() && bad[s])
                        recordBad = true;
                    std::memcpy(indexRecord.data() + filled, chunk.data() + s * 512, 512);
                    filled += 512;
                    if (filled < recordBytes)
                        continue;
                    filled = 0;
                    if (recordBad) {
                        recordBad = false;
                        continue;
                    }
                    // A record without its signature ends this allocation.
                    if (!ntfs::ParseIndexRecord(indexRecord.data(), recordBytes, out, posixNames)) {
                        stop = true;
                        break;
                    }
                }
                sector += n;
                left -= n;
            }
        }
    }
    if (rootEntries != 0 && rootEntries < ntfs::kRecordSize)
        parseIndexEntries(rootHolder, rootEntries, ntfs::kRecordSize, out, posixNames);
    return out;
}

std::vector<IndexEntry> NTFileSys::IndexEntriesOf(const std::vector<std::uint32_t>& folders,
                                                  const std::function<bool(std::uint32_t)>& wanted,
                                                  const RecordReader& read,
                                                  std::unordered_set<std::uint32_t>* unreadableFolders)
{
    std::vector<IndexEntry> out;
    std::unordered_set<std::uint32_t> named;
    for (std::uint32_t folder : folders) {
        if (StopRequested())
            break;
        bool unreadable = false;
        std::vector<IndexEntry> entries = readDirectory(*this, folder, true, unreadable, read);
        if (unreadable && unreadableFolders)
            unreadableFolders->insert(folder);
        for (IndexEntry& entry : entries) {
            if (StopRequested())
                break;
            if (!wanted(entry.record) || !named.insert(entry.record).second)
                continue;
            entry.parent = folder;
            out.push_back(std::move(entry));
        }
    }
    return out;
}

void NTFileSys::WalkDirectories(std::uint32_t start)
{
    ScanState& scan = GlobalAppInstance().scan;
    const ulong estimate = MftRecordCount();
    // A source cut short still holds the start of files larger than what is left of it.
    const std::uint64_t volumeBytes = sizeBoundSectors() * 512;
    if (start < RecordMap.size())
        RecordMap[start] |= kMapWalked | kMapReached;
    std::vector<DirectoryFrame> stack;
    bool startUnreadable = false;
    stack.push_back({readDirectory(*this, start, m_locationOnly, startUnreadable), 0, start});
    // The root's own entries are the result root's: a root whose record or
    // index could not be read whole flags it.
    if (startUnreadable && start == RootRecord)
        FlagRootPartlyUnreadable();
    while (!stack.empty()) {
        if (StopRequested())
            return;
        DirectoryFrame& frame = stack.back();
        if (frame.next >= frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        IndexEntry& entry = frame.entries[frame.next++];
        MarkRecord(entry.record);
        if (entry.record == 0 || entry.record == 1 || entry.record == RootRecord || entry.parent == 0 ||
            entry.size >= volumeBytes)
            continue;
        if (entry.parent != frame.currentParent && !IsReportedFolder(entry.parent)) {
            FoundEntryRecord ref;
            ref.attributes = kAttrFolder;
            ref.id = entry.parent;
            ref.startLocation = 0;
            ref.parentId = RootRecord;
            ref.fsCode = kEntryNtfs;
            ReportEntry(ref, QStringLiteral("REF-") + QString::number(entry.parent), estimate);
            m_reportedFolders.insert(entry.parent);
            frame.currentParent = entry.parent;
        }
        if (!entry.folder) {
            // Listed once its record is read (ReportHeldFiles): the record
            // tells the file's data, where the index may lag behind, and
            // whether it can be read at all.
            if (PassesCategoryFilter(entry.name))
                m_heldFiles.push_back({entry.size, entry.modified, entry.created, entry.record, entry.parent,
                                       entry.sequence, entry.flags, std::move(entry.name)});
            continue;
        }
        FoundEntryRecord e;
        e.attributes = kAttrFolder;
        e.id = entry.record;
        e.startLocation = entry.record;
        e.parentId = entry.parent;
        e.modifyTime = entry.modified;
        e.createTime = entry.created;
        e.flags = entry.flags;
        e.fsCode = kEntryNtfs;
        // Each directory is listed once: a name that leads back to a
        // directory already walked (a damaged index) is not followed. Its
        // index is read before it is reported, so that a directory whose
        // index could not be read whole carries the flag.
        const std::uint32_t dir = entry.record;
        const QString name = entry.name;   // `entry` and `frame` are not used past this point
        if (dir < RecordMap.size() && !(RecordMap[dir] & kMapWalked)) {
            RecordMap[dir] |= kMapWalked;
            bool unreadable = false;
            DirectoryFrame child{readDirectory(*this, dir, m_locationOnly, unreadable), 0, dir};
            if (unreadable)
                e.flags |= kEntryPartlyUnreadable;
            ReportEntry(e, name, estimate);
            m_reportedFolders.insert(dir);
            stack.push_back(std::move(child));
        } else {
            ReportEntry(e, name, estimate);
            m_reportedFolders.insert(dir);
        }
    }
    (void)scan;
}

void NTFileSys::FindRootFolders()
{
    ScanState& scan = GlobalAppInstance().scan;
    const ulong estimate = MftRecordCount();
    if (scan.FoundEntryCount.load() == 0)
        ReportRootIfFirst(estimate);
    if (RecordMap.empty())
        return;
    std::vector<std::uint32_t> folders;
    ForEachMftRecord([&](std::uint32_t i, std::uint8_t* rec) {
        if (i < 16)
            return true;
        if (i % 8 == 0)
            Q_EMIT SetProgressValue(++scan.ProgressPosition);
        if (StopRequested())
            return false;
        if (RecordMap[i])
            return true;
        FoundEntryRecord e;
        QString name;
        RecordFacts facts;
        if (!DescribeRecord(rec, e, name, i, &facts) || facts.parent != RootRecord)
            return true;
        e.parentId = RootRecord;
        e.id = i;
        e.startLocation = i;
        if (e.isFolder()) {
            // Its index is read before it is listed, so that a folder whose
            // entries cannot all be read says so.
            bool unreadable = false;
            static_cast<void>(readDirectory(*this, i, m_locationOnly, unreadable));
            if (unreadable)
                e.flags |= kEntryPartlyUnreadable;
        }
        ReportEntry(e, name, estimate);
        // Reported here, so never again by the deleted-entry search.
        MarkRecord(i);
        if (e.isFolder()) {
            m_reportedFolders.insert(i);
            folders.push_back(i);
        }
        return true;
    });
    // The folders found are walked after the pass, in record order.
    for (std::uint32_t f : folders) {
        if (StopRequested())
            return;
        if (!(RecordMap[f] & kMapWalked))
            WalkDirectories(f);
    }
}

bool NTFileSys::InLocation(std::uint32_t parent) const
{
    return parent == FolderRecord || (IsReportedFolder(parent) && !m_locationAncestors.count(parent));
}

void NTFileSys::ScanFolderLocation()
{
    const ScanState& scan = GlobalAppInstance().scan;
    BeginPhase(1, 3, 1);
    RecordMap.assign(MftRecordCount(), 0);
    MarkRecord(RootRecord);
    m_locationAncestors.clear();
    // The folder scan lists the POSIX names that Linux drivers write as well.
    m_locationOnly = true;
    m_heldFiles.clear();
    startLinkIds();
    if (LocateFolderClusters(scan.LocationMode, scan.ChosenFolderPath) && !StopRequested())
        SearchDeletedEntries();
    ReportHeldFiles();
    m_locationOnly = false;
    RecordMap = {};
}

bool NTFileSys::LocateFolderClusters(std::uint8_t mode, const QString& chosenPath)
{
    FolderRecord = 0;
    FolderEntryCount = 0;
    const std::optional<LocationFolder> location = ResolveLocationFolder(mode, chosenPath);
    if (!location)
        return false;
    // Progress estimate: the entries below the folder as the mounted volume
    // shows them; the whole table for the root or when nothing is mounted.
    if (!location->components.isEmpty()) {
        QDirIterator it(location->path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir() || PassesCategoryFilter(info.fileName()))
                ++FolderEntryCount;
        }
    }
    if (FolderEntryCount == 0)
        FolderEntryCount = MftRecordCount();
    const ulong estimate = FolderEntryCount + 100;

    // The chain from the root to the folder, one index lookup per component
    // (names compared without regard to case, as the volume does).
    std::vector<IndexEntry> chain;
    std::uint32_t dir = RootRecord;
    for (const QString& component : location->components) {
        if (StopRequested())
            return false;
        bool unreadable = false;
        std::vector<IndexEntry> entries = readDirectory(*this, dir, m_locationOnly, unreadable);
        auto it = std::find_if(entries.begin(), entries.end(), [&](const IndexEntry& e) {
            return e.folder && e.record != RootRecord && e.record < RecordMap.size() &&
                   e.name.compare(component, Qt::CaseInsensitive) == 0;
        });
        if (it == entries.end())
            return false;
        it->parent = dir;
        dir = it->record;
        chain.push_back(std::move(*it));
    }

    ReportRootIfFirst(estimate);
    for (const IndexEntry& step : chain) {
        MarkRecord(step.record);
        FoundEntryRecord e;
        e.attributes = kAttrFolder;
        e.id = step.record;
        e.startLocation = step.record;
        e.parentId = step.parent;
        e.modifyTime = step.modified;
        e.createTime = step.created;
        e.flags = step.flags;
        e.fsCode = kEntryNtfs;
        ReportEntry(e, step.name, estimate);
        m_reportedFolders.insert(step.record);
        // Ancestors are not listed again when a damaged index below the
        // folder names one of them.
        if (step.record != dir) {
            m_locationAncestors.insert(step.record);
            RecordMap[step.record] |= kMapWalked;
        }
    }
    FolderRecord = dir;
    WalkDirectories(dir);
    return true;
}
