// CDosPartition: folder-location scans and the restore of a saved scan's source.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/saved_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

bool CDosPartition::RestoreScanSource(const FatSavedState& saved)
{
    DriveNumber = saved.source.drive;
    SectorsPerFat = saved.sectorsPerFat;
    FatCount = saved.fatCount;
    RootCluster = saved.rootCluster;
    ClusterMapLength = saved.clusterMapLength;
    SectorsPerCluster = saved.sectorsPerCluster;
    FatType = saved.fatType;
    ChainMode = saved.chainMode;
    ReservedSectors = saved.reservedSectors;
    RootDirSectors = saved.rootDirSectors;
    ImageSource = saved.imageSource;
    VolumeStartSector = saved.volumeStartSector;
    VolumeEndSector = saved.volumeEndSector;
    VolumeSectorCount = saved.volumeSectorCount;
    AbsoluteSectors = saved.absoluteSectors ? 1 : 0;
    SourceName = saved.source.imagePath;
    // The saved values are checked as a boot sector's would be: a file may
    // be damaged or made up, and every later read trusts the geometry.
    if (ChainMode > 2 || !(fat::GeometryPlausible(geometry()) || IsDummyGeometry())) {
        SectorsPerCluster = 0;
        return false;
    }

    GlobalApp& app = GlobalAppInstance();
    app.scan.FoundEntryCount = 0;
    app.scan.FoundFolderCount = 0;
    app.scan.FoundFileCount = 0;
    app.scan.FoundBytes = 0;
    ClusterCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(geometry().dataClusters() + 2, 0xFFFFFFFEull));
    NextEntryId = 2;

    // Preview and saving read through this engine: on a matched disk it
    // reads that disk, whatever number the disk had when the scan was saved.
    const SavedSourceLookup source = FindSavedScanSource(saved.source, trEngine("Untitled Disk"));
    if (!source.found)
        Q_EMIT HintOfDrive(source.hint);
    else if (source.matchedDrive)
        DriveNumber = *source.matchedDrive;
    return source.found;
}

bool CDosPartition::IsDummyGeometry() const
{
    return SectorsPerCluster == 1 && SectorsPerFat == 1 && ReservedSectors == 0 && RootDirSectors == 0 &&
           ChainMode == 2 && FatType <= fat::kFat32;
}

// --- Folder locations ---------------------------------------------------------------

bool CDosPartition::FindChildFolder(std::uint32_t folderCluster, const QString& wanted, FoundEntryRecord& found,
                                    QString& foundName)
{
    // Names are matched without regard to case, long name or 8.3 name. The
    // search takes no entry ids: the caller numbers what it reports.
    const std::uint32_t savedId = NextEntryId;
    const auto search = [&](const std::uint8_t* buffer, std::size_t length, std::int64_t preceding,
                            std::uint32_t cluster) -> int {
        for (std::size_t off = 0; off + fat::kEntryBytes <= length; off += fat::kEntryBytes) {
            if (buffer[off] == 0)
                return 0;
            if (buffer[off] == fat::kDeletedMark)
                continue;
            FoundEntryRecord r;
            QString name;
            if (!ParseDirEntry(buffer, length, off, r, preceding, name, cluster, false))
                continue;
            if (!(r.attributes & fat::kAttrDirectory))
                continue;
            if (name.compare(wanted, Qt::CaseInsensitive) == 0 ||
                fat::ShortName(buffer + off).compare(wanted, Qt::CaseInsensitive) == 0) {
                found = r;
                foundName = name;
                return 1;
            }
        }
        return 2;
    };
    int answer = 2;
    std::vector<std::uint8_t> buffer;
    if (folderCluster == 0 && FatType != fat::kFat32) {
        // Unreadable sectors are zeros: the search ends there.
        std::vector<bool> bad;
        ReadFixedRoot(buffer, bad);
        if (!buffer.empty())
            answer = search(buffer.data(), buffer.size(), -1, 0);
    } else {
        std::int64_t preceding = -1;
        for (std::uint32_t cluster : GetClusterChain(folderCluster == 0 ? RootCluster : folderCluster)) {
            if (!ReadDirectoryBuffer(cluster, buffer)) {
                preceding = -1;   // the names of an unreadable cluster cannot be searched
                continue;
            }
            answer = search(buffer.data(), buffer.size(), preceding, cluster);
            if (answer != 2)
                break;
            preceding = cluster;
        }
    }
    NextEntryId = savedId;
    return answer == 1;
}

bool CDosPartition::ListFolderChain(const QStringList& components)
{
    std::uint32_t folderCluster = 0;
    std::uint32_t parentId = 0;
    for (const QString& component : components) {
        FoundEntryRecord r;
        QString name;
        if (StopRequested() || !FindChildFolder(folderCluster, component, r, name))
            return false;
        r.id = NextEntryId++;
        r.parentId = parentId;
        r.attributes = fat::kAttrDirectory;
        r.size = 0;
        r.flags = 0;
        AddKnownFolder(r.startLocation, r.id);
        ReportFolder(r, name);
        parentId = r.id;
        folderCluster = static_cast<std::uint32_t>(r.startLocation);
    }
    if (folderCluster > 1 && folderCluster <= ClusterCount)
        WalkDirectory(parentId, folderCluster, false, true, true, 1);
    return true;
}

bool CDosPartition::LocateFolderClusters(std::uint8_t mode, const QString& chosenPath)
{
    m_locationScan = true;

    // The folder is found by walking this volume's own directories from the
    // root along the path below the volume's mount point.
    const std::optional<LocationFolder> location = ResolveLocationFolder(mode, chosenPath);
    if (!location)
        return false;
    const QString& folder = location->path;

    FolderFileCount = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() || AllTypes() || HasRecoveryExtension(info.fileName()))
            ++FolderFileCount;
    }

    const QStringList& components = location->components;
    if (components.isEmpty()) {
        WalkRootQuick();
        return true;
    }
    return ListFolderChain(components);
}
