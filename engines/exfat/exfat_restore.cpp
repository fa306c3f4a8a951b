// CexFAT: the quick scan of a chosen folder and the restore of a saved
// scan's source.
#include "engines/exfat/exfat_engine.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/saved_source.h"

// Returns false in two different states. Rejected geometry leaves the engine without a cluster
// size, while a source that isn't found leaves the restored geometry in place and sends the hint
// through HintOfDrive.
bool CexFAT::RestoreScanSource(const ExFatSavedState& saved)
{
    DriveNumber = saved.source.drive;
    FatLength = saved.fatLength;
    RootCluster = saved.rootCluster;
    MappedClusterCount = saved.mappedClusterCount;
    FatFolderSectorsPerCluster = saved.fatFolderSectorsPerCluster;
    FsCode = saved.fsCode;
    ChainMode = saved.chainMode;
    FatOffset = saved.fatOffset;
    NtfsRecordCount = saved.ntfsRecordCount;
    SectorsPerCluster = saved.sectorsPerCluster;
    ImageSource = saved.imageSource;
    SetVolumePlace(saved.volumeStartSector, saved.volumeEndSector, saved.volumeSectorCount);
    AbsoluteSectors = saved.absoluteSectors ? 1 : 0;
    SourceName = saved.source.imagePath;
    ClusterCount = saved.clusterCount;
    NtfsSectorsPerCluster = saved.ntfsSectorsPerCluster;
    ClusterHeapOffset = 0;
    NextEntryId = 5;
    ClearFoundCounters();
    // The saved values are checked as a boot sector's would be: a file may
    // be damaged or made up, and every later read trusts the geometry.
    if (ChainMode > 2 || !DerivedGeometryAccepted()) {
        // Zero marks the engine as having no geometry; FindFolderByPath tests for it before it
        // divides by the cluster size.
        SectorsPerCluster = 0;
        return false;
    }

    // Preview and saving read through this engine: on a matched disk it
    // reads that disk, whatever number the disk had when the scan was saved.
    const SavedSourceLookup source = FindSavedScanSource(saved.source, trEngine("Untitled Disk"));
    if (!source.found)
        Q_EMIT HintOfDrive(source.hint);
    else if (source.matchedDrive)
        DriveNumber = *source.matchedDrive;
    return source.found;
}

// ---- folder locations -------------------------------------------------------------------------

std::uint32_t CexFAT::FindFolderByPath(const QStringList& components, bool* contiguous, std::uint64_t* dataLength)
{
    if (SectorsPerCluster == 0)
        return 0;
    // Goes down from the root, one folder per component. A result of 0 can mean failure because
    // cluster numbers start at 2; an empty list gives the root itself.
    std::uint32_t cluster = RootCluster;
    bool contig = false;
    std::uint64_t length = 0;
    bool root = true;
    FoundEntryRecord record;
    QString name;
    ExFatEntrySet set;
    for (const QString& wanted : components) {
        if (StopRequested())
            return 0;
        // No entry set describes the root, so its clusters come from the chain. A subfolder uses
        // the length and contiguous flag kept from its parent's listing, and a length of 0 is read
        // as one cluster.
        std::vector<std::uint32_t> clusters = root ? GetClusterChain(cluster)
                                                   : GetFileClusters(cluster, length ? length : ClusterBytes(), contig);
        // The length comes from the disk and may be far too large; the cap bounds how much is read
        // for one folder.
        const std::size_t cap = limits::kMaxExFatDirectoryBytes / ClusterBytes();
        if (clusters.size() > cap)
            clusters.resize(cap);
        // Unreadable sectors stay zeros, which hold no entry.
        const std::vector<std::uint8_t> data = readFolder(clusters);
        std::uint32_t found = 0;
        for (std::size_t at = 0; at + 32 <= data.size() && found == 0;) {
            // 0x85 starts a file or folder set that is in use. Deleted sets have the top bit
            // clear, so a deleted folder never matches.
            if (data[at] != 0x85) {
                at += 32;
                continue;
            }
            // A set that fails to parse costs one slot only, so a good set right behind it is
            // still found.
            if (!ParseEntrySet(data.data(), data.size(), at, record, name, set)) {
                at += 32;
                continue;
            }
            // A parsed set is skipped whole: 3 slots move on by 96 bytes.
            at += static_cast<std::size_t>(set.slots) * 32;
            // Valid clusters run from 2 to ClusterCount + 1, so 100 clusters give 2 to 101. The
            // test comes before the cast to 32 bits, which could otherwise cut a large value down
            // to a valid one.
            if (record.isFolder() && name.compare(wanted, Qt::CaseInsensitive) == 0 && record.startLocation >= 2 &&
                record.startLocation <= static_cast<std::uint64_t>(ClusterCount) + 1) {
                found = static_cast<std::uint32_t>(record.startLocation);
                contig = set.contiguous();
                length = set.dataLength;
            }
        }
        if (found == 0)
            return 0;
        cluster = found;
        root = false;
    }
    // Both outputs are written only once the whole path is found; on failure the caller's values
    // stay as they were.
    if (contiguous)
        *contiguous = contig;
    if (dataLength)
        *dataLength = length;
    return cluster;
}

// Lists the path's own folders first, then walks the last one. For "a/b", a gets id 2 under parent
// 0, b gets id 3 under 2, and the walk starts with 3 as its parent.
bool CexFAT::AddLocationPath(const QStringList& components, std::uint32_t firstCluster, bool contiguous,
                             std::uint64_t dataLength)
{
    NextEntryId = 2;
    std::uint32_t parentId = 0;
    for (const QString& part : components) {
        FoundEntryRecord r;
        r.id = NextEntryId++;
        r.parentId = parentId;
        r.attributes = kAttrFolder;
        r.fsCode = kEntryExFat;
        reportFolder(r, part.left(255));
        parentId = r.id;
    }
    // Compared in 64 bits, so that ClusterCount + 1 cannot wrap to 0. The path's folders have
    // already been reported when this returns false.
    if (firstCluster < 2 || static_cast<std::uint64_t>(firstCluster) > static_cast<std::uint64_t>(ClusterCount) + 1)
        return false;
    KnownFolders.insert(firstCluster, parentId);
    // A folder in consecutive clusters has no chain in the FAT.
    if (contiguous)
        WalkDirectory(true, parentId, firstCluster, false, dataLength);
    else
        WalkRootDirectory(firstCluster, parentId);
    return true;
}

// An empty component list means the volume itself was chosen, and the whole tree is scanned.
bool CexFAT::LocateFolderClusters(std::uint8_t mode, const QString& chosenPath)
{
    const std::optional<LocationFolder> location = ResolveLocationFolder(mode, chosenPath);
    if (!location)
        return false;
    if (location->components.isEmpty()) {
        ScanVolumeTree();
        return true;
    }
    bool contiguous = false;
    std::uint64_t length = 0;
    const std::uint32_t first = FindFolderByPath(location->components, &contiguous, &length);
    // A missing folder, a stop request and absent geometry all arrive here as 0.
    if (first == 0)
        return false;
    return AddLocationPath(location->components, first, contiguous, length);
}
