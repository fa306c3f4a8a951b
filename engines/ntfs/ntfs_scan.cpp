// The NTFS quick scan. With "All Data" the tree comes from the directory
// indexes (ntfs_index_walk.cpp) and the records no index named are searched
// afterwards (ntfs_deleted.cpp). With chosen categories every record of the
// MFT is read once in record order (phase 1) and the files that pass the
// filter are reported under the chain of their folders (phase 2).
//
// Ids are record numbers and parents are parents' record numbers. Folder and
// report lookups go through hash tables keyed by record number, so the scan
// grows linearly with the number of records.
#include "engines/ntfs/ntfs_engine.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/disk_identity.h"
#include "core/recovery_extensions.h"
#include "core/unreadable_ranges.h"
#include "engines/common/saved_source.h"

#include <QFileInfo>
#include <array>
#include <cstring>

#include <unordered_map>

namespace {

constexpr std::uint8_t kNodeDeleted = 0x01;
constexpr std::uint8_t kNodeCompressed = 0x02;
constexpr std::uint8_t kNodeEncrypted = 0x08;

// Accepts powers of two from 1 to 512: 8 & 7 is 0, while 12 & 11 is 8 and fails. Zero needs the
// range test, since it would pass the bit test, and GeometryAccepted divides by the value after
// this check.
bool validSectorsPerCluster(std::uint32_t spc)
{
    return spc >= 1 && spc <= 512 && (spc & (spc - 1)) == 0;
}

// What every record gives its entry alike: times, the deleted, compressed
// and encrypted bits, and folder or file (a folder's size is 0).
void startEntry(FoundEntryRecord& entry, std::uint8_t recordFlags, const ntfs::StandardTimes& times,
                std::uint8_t dataFlags)
{
    entry.modifyTime = times.modification;
    entry.createTime = times.creation;
    entry.flags = 0;
    if (dataFlags == 1)
        entry.flags |= kNodeCompressed;
    else if (dataFlags == 2)
        entry.flags |= kNodeEncrypted;
    if (!(recordFlags & ntfs::kRecordInUse))
        entry.flags |= kNodeDeleted;
    entry.fsCode = kEntryNtfs;
    entry.treeMark = 0;
    entry.attributes = (recordFlags & ntfs::kRecordDirectory) ? kAttrFolder : kAttrFile;
    entry.size = 0;
}

} // namespace

// Chooses one of three ways by the scan settings: a chosen location, the whole directory tree, or
// two phases over the records. Values already set, as after RestoreScanSource, are used as they
// are; the boot sector is read only when the cluster size is invalid or the $MFT start is 0. A
// requested stop keeps a failed boot read from turning into a deep scan.
void NTFileSys::QuickScan()
{
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    if (!validSectorsPerCluster(SectorsPerCluster) || MftStartSector == 0) {
        if (!ReadBootSector()) {
            if (!StopRequested())
                SwitchToDeepScan();
            return;
        }
    }
    // Left-over numbers would make IsReportedFolder answer yes for folders this run has not
    // reported yet.
    m_reportedFolders.clear();
    LostFoldersCreated = 0;
    noteSourceEnd();
    if (scan.LocationMode >= 1 && scan.LocationMode <= 3) {
        if (LoadMftRunList())
            ScanFolderLocation();
    } else if (scan.RecoverAllTypes == 1) {
        BeginPhase(1, 3, 1);
        if (LoadMftRunList())
            ScanDirectoryTree();
        else
            DeepScan();
    } else if (LoadMftRunList()) {
        BeginPhase(1, 2, 1);
        CollectRecords();
        BeginPhase(2, 2, 2);
        BuildResultTree();
        Q_EMIT ResetProgress();
    }
    if (sink())
        sink()->FlushPending();
    if (scan.FoundEntryCount.load() == 0 && !StopRequested())
        SwitchToDeepScan();
}

// Keeps the file system's own sector count in m_fileSystemSectors when NoteSourceEndsEarly says
// yes for the volume's end. In all other cases, an unreadable boot sector or a missing NTFS mark
// among them, the field stays 0.
void NTFileSys::noteSourceEnd()
{
    m_fileSystemSectors = 0;
    std::array<std::uint8_t, 512> boot{};
    {
        const UnreadableRangeScope quiet(nullptr);
        if (!readAbsoluteCounted(VolumeStartSector, boot.data(), 512) || std::memcmp(boot.data() + 3, "NTFS", 4) != 0)
            return;
    }
    const std::uint64_t total = bytes::le64(boot.data() + 0x28);
    // The subtraction keeps a damaged sector count from wrapping the sum: with a start of 2048, a
    // count above UINT64_MAX - 2048 is ignored.
    if (total <= UINT64_MAX - VolumeStartSector && NoteSourceEndsEarly(*this, VolumeStartSector + total))
        m_fileSystemSectors = total;
}

// Turns one MFT record into entry and name, or returns false when it gives nothing to list. The
// fixup comes first because it puts back the last two bytes of each sector, which the later
// parsing may read. facts is optional and reset at once; its parent can be set even when the
// result is false, so a caller can still tell where the record belonged.
bool NTFileSys::DescribeRecord(std::uint8_t* rec, FoundEntryRecord& entry, QString& name, std::uint32_t number,
                               RecordFacts* facts, const RecordReader& read)
{
    if (facts)
        *facts = {};
    if (!ntfs::ApplyFixup(rec) || ntfs::IsExtensionRecord(rec))
        return false;
    const std::uint8_t recordFlags = rec[22];
    // Bit 0 means in use and bit 1 directory: 3 is a live folder, 2 a deleted one, 1 a live file
    // and 0 a deleted one. Values above 3 are refused.
    const bool folder = recordFlags == 2 || recordFlags == 3;
    if (!folder && recordFlags > 1)
        return false;
    ntfs::MftDataLocation loc;
    bool hasList = false;
    const bool located =
        folder ? ntfs::LocateIndexAttribute(rec, loc, hasList) : ntfs::LocateDataAttribute(rec, loc, hasList);
    // With an attribute list the names and data may lie in other records, so this path is taken
    // before a missing attribute in this one can reject the file.
    if (hasList)
        return describeListedRecord(rec, entry, name, number, facts, read);
    if (facts)
        facts->parent = ntfs::GetParentRecordNumber(rec);
    if (!located)
        return false;
    std::optional<QString> n = ntfs::GetRecordLongFileName(rec);
    if (!n)
        n = ntfs::GetRecordFileName(rec);
    if (!n || n->isEmpty() || *n == QLatin1String("."))
        return false;
    name = std::move(*n);
    startEntry(entry, recordFlags, ntfs::GetRecordTimes(rec), loc.dataFlags);
    if (folder)
        return true;
    const std::optional<std::uint64_t> size = recordDataSize(rec, loc);
    if (!size)
        return false;
    entry.size = *size;
    if (facts) {
        const std::uint8_t* const view[] = {rec};
        facts->links = ntfs::FurtherLinks(ntfs::FileLinksOf(view), facts->parent, name);
    }
    return true;
}

// Tries three sources in turn: the stated data length, the allocation size, then the size given by
// the run list. Data held inside the record stops at the first, so a length of 0 stands there. A
// size that reaches the bound gives nullopt: with a bound of 1,000 sectors, 512,000 bytes is
// refused and 511,999 is kept.
std::optional<std::uint64_t> NTFileSys::recordDataSize(std::uint8_t* rec, const ntfs::MftDataLocation& loc)
{
    // The file's length (end of file); the allocation totals stand in when
    // the record does not say it.
    const std::uint64_t bound = sizeBoundSectors();
    std::uint64_t size = ntfs::GetDataLength(rec, bound);
    if (size == 0 && !loc.inRecord()) {
        ntfs::DataAttributeNote note;
        size = ntfs::GetDataSize(rec, false, bound, &note);
        if (size == 0 && note.runListOffset != 0)
            size = GetRunListDataSize(rec, static_cast<std::uint16_t>(note.attributeOffset + note.runListOffset));
    }
    if (size >= bound * 512)
        return std::nullopt;
    return size;
}

// Does DescribeRecord's work for a file spread over several records: ReadFileRecords gathers them
// and DescribeFileRecords judges them together. Even when no entry results, facts still gets the
// parent and the loss of extensions, as long as some record was gathered.
bool NTFileSys::describeListedRecord(std::uint8_t* rec, FoundEntryRecord& entry, QString& name, std::uint32_t number,
                                     RecordFacts* facts, const RecordReader& read)
{
    const NtfsFileRecords file = ReadFileRecords(rec, number, read);
    const std::optional<NtfsFileEntry> described = DescribeFileRecords(file, sizeBoundSectors());
    if (facts) {
        facts->hasList = true;
        if (described) {
            facts->parent = described->parent;
            facts->extensionsLost = described->lost;
        } else if (!file.records.empty()) {
            // What the records tell of a file that gives no entry.
            const bool folder = (rec[22] & ntfs::kRecordDirectory) != 0;
            facts->parent = ntfs::FileNamesOf(file.view()).parent;
            facts->extensionsLost = file.lost(!folder, folder);
        }
    }
    // A file whose names could not be read is named by the callers from the
    // indexes that hold it.
    if (!described || described->name.isEmpty())
        return false;
    if (facts && !described->entry.isFolder())
        facts->links = ntfs::FurtherLinks(described->names.links, described->parent, described->name);
    name = described->name;
    // Copied field by field so that the caller's id, startLocation and parentId in entry survive.
    const FoundEntryRecord& d = described->entry;
    entry.modifyTime = d.modifyTime;
    entry.createTime = d.createTime;
    entry.flags = d.flags;
    entry.fsCode = kEntryNtfs;
    entry.treeMark = 0;
    entry.attributes = d.attributes;
    entry.size = d.size;
    return true;
}

// Describes a record and reports it at once. The caller must have set the entry's id and parent,
// since describing does not. No facts are asked for, so further hard links are not reported here.
bool NTFileSys::AddRecordEntry(std::uint8_t* record, FoundEntryRecord& entry, ulong estimate, std::uint8_t extraFlags,
                               std::uint32_t number, const RecordReader& read)
{
    QString name;
    if (!DescribeRecord(record, entry, name, number, nullptr, read))
        return false;
    // Must follow DescribeRecord, which overwrites the flags.
    entry.flags |= extraFlags;
    ReportEntry(entry, name, estimate);
    return true;
}

bool NTFileSys::IsReportedFolder(std::uint32_t id) const
{
    return m_reportedFolders.count(id) != 0;
}

bool NTFileSys::PassesCategoryFilter(const QString& name) const
{
    const ScanState& scan = GlobalAppInstance().scan;
    if (scan.RecoverAllTypes == 1)
        return true;
    const bool extensionFilter = scan.RecoverDocuments == 1 || scan.RecoverEmails == 1 || scan.RecoverPhotos == 1 ||
                                 scan.RecoverVideos == 1 || scan.RecoverAudio == 1;
    return !extensionFilter || HasRecoveryExtension(name, GlobalAppInstance().store.RecoveryExtensionList);
}

// Phase 1: fills m_folderNodes with folders whatever their names, since BuildResultTree needs the
// ones above a matching file, and m_fileNodes with one node for each file name that passes.
// Nothing is reported yet.
void NTFileSys::CollectRecords()
{
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    m_folderNodes.clear();
    m_fileNodes.clear();
    startLinkIds();
    Q_EMIT ProcessInfo(trEngine("Searching Critical Information"));
    Q_EMIT SetMaxProgressValue(MftRecordCount());
    scan.ProgressPosition = 1;

    const bool extensionFilter = scan.RecoverDocuments == 1 || scan.RecoverEmails == 1 || scan.RecoverPhotos == 1 ||
                                 scan.RecoverVideos == 1 || scan.RecoverAudio == 1;
    const RecoveryExtensionSet& extensions = app.store.RecoveryExtensionList;
    std::uint32_t sinceSignal = 0;
    ForEachMftRecord([&](std::uint32_t number, std::uint8_t* rec) {
        ++scan.ProgressPosition;
        if (++sinceSignal == 1024) {
            sinceSignal = 0;
            Q_EMIT SetProgressValue(scan.ProgressPosition);
        }
        if (!ntfs::ApplyFixup(rec))
            return true;
        // Records 0 and 1 are the $MFT and its mirror, and the root is dealt with apart by
        // BuildResultTree, so none of them becomes a node.
        if (number == 0 || number == 1 || number == RootRecord)
            return true;
        // An extension record is a part of its base record's file.
        if (ntfs::IsExtensionRecord(rec))
            return true;
        std::uint32_t parent = ntfs::GetParentRecordNumber(rec);
        std::optional<QString> name = ntfs::GetRecordLongFileName(rec);
        ntfs::StandardTimes times = ntfs::GetRecordTimes(rec);
        FoundEntryRecord described;
        bool describedOk = false;
        RecordFacts facts;
        if (ntfs::FindAttribute(rec, ntfs::kAttributeList)) {
            // Its names and times may lie in the records its list names.
            QString describedName;
            describedOk = DescribeRecord(rec, described, describedName, number, &facts);
            if (!describedOk)
                return true;
            parent = facts.parent;
            name = std::move(describedName);
            times = {described.createTime, described.modifyTime};
        }
        if (parent == 0 || !name)
            return true;
        const std::uint8_t recordFlags = rec[22];
        if (recordFlags == 2 || recordFlags == 3) {
            // Flag 2 is a folder not in use, hence deleted. By this point described is filled only
            // for a record with an attribute list, so the partly unreadable mark can come only
            // from there.
            FolderNode node{parent, number, std::move(*name), times.modification, times.creation,
                            static_cast<std::uint8_t>((recordFlags == 2 ? kNodeDeleted : 0) |
                                                      (described.flags & kEntryPartlyUnreadable))};
            m_folderNodes.push_back(std::move(node));
            if (recordFlags == 2)
                ++scan.FoundFolderCount;
            return true;
        }
        if (recordFlags > 1)
            return true;
        const auto passes = [&](std::uint32_t in, const QString& named) {
            if (scan.RecoverAllTypes == 1)
                return true;
            return extensionFilter ? HasRecoveryExtension(named, extensions) : in != RootRecord;
        };
        // A file with several names (hard links) is listed under each that
        // passes the filter.
        if (!describedOk && !passes(parent, *name)) {
            // A failing first name is no reason to drop the file while another may pass: notes.tmp
            // in one folder may also be photo.jpg in another. A record without any links is
            // dropped here, which saves describing it.
            const std::uint8_t* const one[] = {rec};
            if (ntfs::FileLinksOf(one).empty())
                return true;
        }
        QString ignored;
        // Records with an attribute list were described above. The others are described here for
        // their size, flags and links; the name is ignored because the one read earlier is used.
        if (!describedOk && !DescribeRecord(rec, described, ignored, number, &facts))
            return true;
        bool link = false;
        const auto add = [&](std::uint32_t in, QString named) {
            if (!passes(in, named))
                return;
            m_fileNodes.push_back({described.size, in, number, std::move(named), times.modification, times.creation,
                                   described.flags, 0, link});
            // Set after the first name that passes, whichever it is: that node keeps the record
            // number as its id, and later ones get theirs from linkEntryId. If the first of three
            // names fails the filter, the second is the one that keeps the number.
            link = true;
            ++scan.FoundFileCount;
        };
        add(parent, std::move(*name));
        for (ntfs::FileLink& l : facts.links)
            add(l.parent, std::move(l.name));
        return true;
    });
    Q_EMIT SetProgressValue(scan.ProgressPosition);
}

// The parent is passed in rather than taken from the node, because a folder cut out of a loop goes
// under "Lost Folders". Noting the number keeps the folder from being reported again for the next
// file.
void NTFileSys::ReportFolderNode(const FolderNode& node, std::uint32_t parent, ulong estimate)
{
    FoundEntryRecord e;
    e.attributes = kAttrFolder;
    e.id = node.record;
    e.startLocation = node.record;
    e.parentId = parent;
    e.flags = node.flags;
    e.modifyTime = node.modified;
    e.createTime = node.created;
    e.fsCode = kEntryNtfs;
    ReportEntry(e, node.name.left(260), estimate);
    m_reportedFolders.insert(node.record);
}

// Files whose parent record is not a folder of this volume go under "Lost
// Folders", inside a folder named after the missing parent's record number.
void NTFileSys::ReportLostParent(std::uint32_t lostId, std::uint32_t missing, ulong estimate)
{
    if (!LostFoldersCreated) {
        LostFoldersCreated = 1;
        FoundEntryRecord lost;
        lost.attributes = kAttrFolder;
        lost.id = lostId;
        lost.startLocation = lostId;
        lost.parentId = RootRecord;
        lost.fsCode = kEntryNtfs;
        ReportEntry(lost, trEngine("Lost Folders"), estimate);
        m_reportedFolders.insert(lostId);
    }
    // For a loop of folders missing is lostId itself, which is already marked as reported, so no
    // numbered folder is added.
    if (IsReportedFolder(missing))
        return;
    FoundEntryRecord folder;
    folder.attributes = kAttrFolder;
    folder.id = missing;
    folder.startLocation = missing;
    folder.parentId = lostId;
    folder.fsCode = kEntryNtfs;
    ReportEntry(folder, trEngine("Folder") + QLatin1Char(' ') + QString::number(missing), estimate);
    m_reportedFolders.insert(missing);
}

// Phase 2: for each file, reports the folders above it that the tree still lacks, then the file,
// so parents come before their children. For a file in 50, with 50 in 40 and 40 in the root, the
// chain is 50, 40; walked backwards it reports 40 under the root, then 50 under 40. The next file
// in 50 finds it reported and skips the walk.
void NTFileSys::BuildResultTree()
{
    ScanState& scan = GlobalAppInstance().scan;
    scan.FoundFolderCount = 0;
    scan.FoundFileCount = 0;
    const ulong estimate = MftRecordCount();
    ReportRootIfFirst(estimate);

    std::unordered_map<std::uint32_t, std::size_t> folderByRecord;
    folderByRecord.reserve(m_folderNodes.size());
    for (std::size_t i = 0; i < m_folderNodes.size(); ++i)
        folderByRecord.emplace(m_folderNodes[i].record, i);   // the first node of a record wins

    const std::uint64_t volumeBytes = sizeBoundSectors() * 512;
    for (const FileNode& f : m_fileNodes) {
        if (StopRequested())
            break;
        if (f.parent != RootRecord && !IsReportedFolder(f.parent)) {
            // Folders between the file and the root, or the first reported
            // one, nearest first; a chain that meets itself is cut there.
            std::vector<std::size_t> chain;
            std::unordered_set<std::uint32_t> seen;
            std::uint32_t a = f.parent;
            bool lost = false;
            bool cycle = false;
            while (a != RootRecord && !IsReportedFolder(a)) {
                const auto it = folderByRecord.find(a);
                // No folder node has this number. If 40 names 90 as its parent and 90 has no node,
                // "Folder 90" is made under "Lost Folders" and 40 goes into it. When the file's
                // own parent is the missing one, the chain stays empty.
                if (it == folderByRecord.end()) {
                    lost = true;
                    break;
                }
                // Without this test two folders naming each other would keep the walk running for
                // ever. With 50 in 40 and 40 in 50 it stops at the second 50; then 40 goes under
                // "Lost Folders" and 50 under 40.
                if (!seen.insert(a).second) {
                    cycle = true;
                    break;
                }
                chain.push_back(it->second);
                a = m_folderNodes[it->second].parent;
            }
            std::uint32_t top = a;
            if (lost || cycle) {
                if (cycle) {
                    // A loop of folders: the outermost one goes under "Lost
                    // Folders" directly.
                    ReportLostParent(kCategoryLostFolders, kCategoryLostFolders, estimate);
                    top = kCategoryLostFolders;
                } else {
                    ReportLostParent(kCategoryLostFolders, a, estimate);
                }
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const FolderNode& node = m_folderNodes[*it];
                ReportFolderNode(node, it == chain.rbegin() ? top : node.parent, estimate);
            }
        }
        if (f.size > 0 && f.size < volumeBytes) {
            FoundEntryRecord e;
            e.attributes = kAttrFile;
            e.flags = f.flags;
            e.modifyTime = f.modified;
            e.createTime = f.created;
            e.id = f.link ? linkEntryId() : f.record;
            // Further links have ids of their own, but all names of a file share its record number
            // here.
            e.startLocation = f.record;
            e.parentId = f.parent;
            e.size = f.size;
            e.kindBits = static_cast<std::uint8_t>((f.kind & 1) << 7);
            e.fsCode = kEntryNtfs;
            ReportEntry(e, f.name.left(260), estimate);
        }
    }
    m_fileNodes = {};
    m_folderNodes = {};
    m_reportedFolders = {};
}

bool NTFileSys::GeometryAccepted() const
{
    // The cluster size is tested first because both the cluster count and the position test divide
    // by it.
    if (!validSectorsPerCluster(SectorsPerCluster) || VolumeSectorCount == 0)
        return false;
    // Positions outside the volume are damage, not positions.
    const std::uint64_t clusters = VolumeSectorCount / SectorsPerCluster;
    // A sector of 0 passes without a test. With 1,004 sectors and 8 per cluster there are 125
    // whole clusters: sector 999 lies in cluster 124 and passes, sector 1,000 in cluster 125 and
    // fails, so a partial cluster at the end counts as outside.
    const auto inside = [&](std::uint64_t sector) { return sector == 0 || sector / SectorsPerCluster < clusters; };
    return inside(MftStartSector) && inside(MirrorStartSector);
}

// Loads the saved values, then looks for their source: an optical drive is accepted without a
// search, an image must exist as a file, and a disk is matched by its identity unless saved as
// present. With identityOf, disk numbers are probed through it instead of matching against the
// drive list. The hint, if given, describes a source that was not found and is left untouched when
// the geometry is refused.
bool NTFileSys::RestoreScanSource(const NtfsSavedSource& saved, QString* hint,
                                  const std::function<bool(std::uint8_t, DiskIdentityRecord&)>& identityOf)
{
    GlobalApp& app = GlobalAppInstance();
    DriveNumber = saved.driveNumber;
    SectorsPerCluster = saved.sectorsPerCluster;
    FatSectorsPerCluster = saved.fatSectorsPerCluster;
    ImageSource = saved.imageSource;
    VolumeStartSector = saved.volumeStartSector;
    VolumeEndSector = saved.volumeEndSector;
    VolumeSectorCount = saved.volumeSectorCount;
    MftStartSector = saved.mftStartSector;
    MirrorStartSector = saved.mirrorStartSector;
    ForeignRecordBase = saved.foreignRecordBase;
    SourceName = saved.imagePath.left(255);
    VolumeFsCode = 7;
    ClearFoundCounters();
    // The saved values are checked as a boot sector's would be: a saved
    // scan may be damaged or made up, and every later read trusts them.
    if (!GeometryAccepted()) {
        // Zero marks the engine as having no volume: StreamPreview then returns without reading,
        // and QuickScan reads the boot sector afresh.
        SectorsPerCluster = 0;
        return false;
    }

    if (saved.nodeKind == kOpticalDrive) {
        app.scan.EngineStarted = 1;
        return true;
    }
    if (saved.nodeKind >= kImageFixedDisk && saved.nodeKind <= kImageInnerVolume) {
        if (QFileInfo(SourceName).isFile()) {
            app.scan.EngineStarted = 1;
            return true;
        }
        if (hint)
            *hint = SourceName;
        return false;
    }
    bool found = saved.present;
    if (!found && !identityOf) {
        SavedSourceIdentity source;
        source.drive = saved.driveNumber;
        source.imagePath = saved.imagePath;
        source.model = saved.model;
        source.serial = saved.serial;
        source.identityValue = saved.diskSectors;
        source.nodeKind = saved.nodeKind;
        const SavedSourceLookup lookup =
            MatchSavedScanSource(source, trEngine("Untitled Disk"), app.drives.list.get());
        found = lookup.found;
        if (lookup.matchedDrive)
            DriveNumber = *lookup.matchedDrive;
        if (!found && hint)
            *hint = lookup.hint;
    } else if (!found) {
        DiskIdentityRecord savedIdentity;
        savedIdentity.model = saved.model;
        savedIdentity.serial = saved.serial;
        savedIdentity.firmware = saved.firmware;
        const auto read = identityOf ? identityOf : [](std::uint8_t id, DiskIdentityRecord& r) {
            return GetDiskIdentity(id, r);
        };
        // Disks are numbered 0x80 + n; the saved disk may now have another number.
        for (std::uint32_t n = 0; n < 24 && !found; ++n) {
            // A fresh record for each number, so nothing of the disk tried before can take part in
            // the match. The numbers run from 0x80 to 0x97 and fit a byte.
            DiskIdentityRecord live;
            const auto id = static_cast<std::uint8_t>(0x80 + n);
            if (read(id, live) && SameDiskIdentity(savedIdentity, live)) {
                DriveNumber = id;
                found = true;
            }
        }
        // The hint reads as model and serial, such as "ABC (123)", or just "(123)" without a
        // model.
        if (!found && hint) {
            const QString model = QString::fromLatin1(saved.model);
            const QString serial =
                saved.serial.isEmpty() ? trEngine("Untitled Disk") : QString::fromLatin1(saved.serial);
            *hint = model.isEmpty() ? QStringLiteral("(%1)").arg(serial) : QStringLiteral("%1 (%2)").arg(model, serial);
        }
    }
    app.scan.EngineStarted = 1;
    return found;
}
