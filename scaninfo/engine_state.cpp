#include "scaninfo/engine_state.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/fat/dos_partition.h"
#include "engines/hfs/mac_file_sys.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/common/ntfs_runs.h"
#include "scaninfo/engine_restore.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace scaninfo {
namespace {

QString trState(const char* text) { return QCoreApplication::translate("ScanInfo", text); }

void setText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

// The found NTFS records of an engine as the body stores them, and back.
QByteArray encodeRecordTable(const std::vector<NtfsRecordLocation>& table)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(table.size() * NtfsRecordLocation::kSize));
    for (const NtfsRecordLocation& r : table)
        out += r.encode();
    return out;
}

std::vector<NtfsRecordLocation> decodeRecordTable(const QByteArray& bytes)
{
    std::vector<NtfsRecordLocation> table;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t count = static_cast<std::size_t>(bytes.size()) / NtfsRecordLocation::kSize;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        table.push_back(NtfsRecordLocation::decode(p + i * NtfsRecordLocation::kSize));
    return table;
}

// `bytes` cut or filled with zeros to `length`, so that the body always holds
// what the header announces.
QByteArray exactly(QByteArray bytes, std::uint64_t length)
{
    bytes.resize(static_cast<qsizetype>(length), '\0');
    return bytes;
}

template <typename Byte>
QByteArray bytesOf(const std::vector<Byte>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

template <typename Byte>
std::vector<Byte> vectorOf(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const Byte*>(b.constData());
    return std::vector<Byte>(p, p + b.size());
}

// The volume fields every family keeps in the common header fields.
struct VolumePlace {
    std::uint8_t drive = 0;
    std::uint8_t imageSource = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t sectors = 0;
    bool absolute = false;
    QString sourcePath;
};

bool putVolume(ScanInfoHeader& h, std::uint8_t family, const VolumePlace& v, QString* error)
{
    if (static_cast<std::size_t>(v.sourcePath.size()) >= kSourcePathUnits) {
        setText(error, trState("The path of the scanned image is too long to be saved: %1").arg(v.sourcePath));
        return false;
    }
    h.FileSystemKind = family;
    h.Marker = 1;
    h.DriveNumber = v.drive;
    h.ImageSource = v.imageSource;
    h.VolumeStartSector = v.start;
    h.VolumeEndSector = v.end;
    h.VolumeSectorCount = v.sectors;
    h.AbsoluteSectors = v.absolute ? 1 : 0;
    h.SourcePath = v.sourcePath;
    h.Family.fill(0);
    return true;
}

// Runs an engine's restore, which tells a missing source through its
// HintOfDrive signal, and hands the hint on.
template <typename Engine, typename Restore>
bool restoreWithHint(Engine& engine, QString* hint, Restore&& restore)
{
    QString emitted;
    const QMetaObject::Connection c =
        QObject::connect(&engine, &Engine::HintOfDrive, &engine, [&emitted](const QString& h) { emitted = h; },
                         Qt::DirectConnection);
    const bool found = restore();
    QObject::disconnect(c);
    if (!found)
        setText(hint, emitted.isEmpty() ? trState("This scan cannot be loaded.") : emitted);
    return found;
}

// ---------------------------------------------------------------- FAT

bool captureFat(CDosPartition& e, ScanInfoFile& file, QString* error)
{
    ScanInfoHeader& h = file.header;
    if (!putVolume(h, kFamilyFat,
                   {e.DriveNumber, e.ImageSource, e.volumeStartSector(), e.volumeEndSector(), e.volumeSectorCount(),
                    e.absoluteSectors(), e.SourceName},
                   error))
        return false;
    FatHeaderParams p;
    p.SectorsPerFat = e.SectorsPerFat;
    p.RootCluster = e.RootCluster;
    p.ClusterMapBytes = e.ClusterMap.empty() ? 0 : e.ClusterMapLength;
    p.SectorsPerCluster = e.sectorsPerCluster();
    p.FatType = e.FatType;
    p.ChainMode = e.chainMode();
    p.ReservedSectors = e.ReservedSectors;
    p.RootDirSectors = e.RootDirSectors;
    p.NtfsSectorsPerCluster = e.NtfsSectorsPerCluster;
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(e.NtfsRecordTable.size());

    EngineTables& t = file.tables;
    t = {};
    if (p.ChainMode != 2)
        t.fatCopy = exactly(bytesOf(e.FatBuffer), std::uint64_t{p.SectorsPerFat} * 512);
    t.clusterMap = exactly(bytesOf(e.ClusterMap), p.ClusterMapBytes);
    t.recordTable = encodeRecordTable(e.NtfsRecordTable);
    return true;
}

bool restoreFat(CDosPartition& e, const ScanInfoFile& file, QString* hint)
{
    if (!restoreWithHint(e, hint, [&] { return e.RestoreScanSource(fatSavedState(file.header)); }))
        return false;
    const auto p = FatHeaderParams::load(file.header.Family);
    const EngineTables& t = file.tables;
    e.FatBuffer = vectorOf<std::uint8_t>(t.fatCopy);
    e.UnreadableFatSectors.clear();
    e.ClusterMap = vectorOf<std::uint8_t>(t.clusterMap);
    e.RestoreNtfsRecords(decodeRecordTable(t.recordTable), p.NtfsSectorsPerCluster);
    return true;
}

// ---------------------------------------------------------------- exFAT

bool captureExFat(CexFAT& e, ScanInfoFile& file, QString* error)
{
    ScanInfoHeader& h = file.header;
    if (e.sectorsPerCluster() > 0xFFFF) {
        // The header keeps the cluster size in 16 bits.
        setText(error, trState("A scan of a volume with clusters of 32 MB cannot be saved."));
        return false;
    }
    if (!putVolume(h, kFamilyExFat,
                   {e.DriveNumber, e.ImageSource, e.volumeStartSector(), e.volumeEndSector(), e.volumeSectorCount(),
                    e.absoluteSectors(), e.SourceName},
                   error))
        return false;
    ExFatHeaderParams p;
    p.FatLength = e.FatLength;
    p.RootCluster = e.RootCluster;
    // Without its work file the map is announced empty, so that the body
    // stays in step with the header.
    p.ClusterMapBytes = e.hasClusterMapFile() ? e.MappedClusterCount : 0;
    p.DirSectorsPerCluster = e.FatFolderSectorsPerCluster;
    p.ChainMode = e.chainMode();
    p.FatOffset = e.FatOffset;
    p.SectorsPerCluster = static_cast<std::uint16_t>(e.sectorsPerCluster());
    p.ClusterCount = e.ClusterCount;
    p.NtfsSectorsPerCluster = e.NtfsSectorsPerCluster;
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(e.NtfsRecordTable.size());

    EngineTables& t = file.tables;
    t = {};
    const std::uint64_t mapBytes = (std::uint64_t{p.ClusterMapBytes} + 511) / 512 * 512;
    if (!e.ReadWorkFiles(t.fatCopy, t.clusterMap, mapBytes)) {
        setText(error, trState("The exFAT work files of this scan cannot be read."));
        return false;
    }
    t.clusterMap = exactly(t.clusterMap, mapBytes);
    t.recordTable = encodeRecordTable(e.NtfsRecordTable);
    return true;
}

bool restoreExFat(CexFAT& e, const ScanInfoFile& file, QString* hint)
{
    if (!restoreWithHint(e, hint, [&] { return e.RestoreScanSource(exFatSavedState(file.header)); }))
        return false;
    const auto p = ExFatHeaderParams::load(file.header.Family);
    if (!e.RestoreWorkFiles(file.tables.fatCopy, file.tables.clusterMap)) {
        setText(hint, trState("The work files of the scan cannot be made in the program's private folder."));
        return false;
    }
    e.RestoreNtfsRecords(decodeRecordTable(file.tables.recordTable), p.NtfsSectorsPerCluster);
    return true;
}

// ---------------------------------------------------------------- NTFS

bool captureNtfs(NTFileSys& e, ScanInfoFile& file, QString* error)
{
    ScanInfoHeader& h = file.header;
    if (!putVolume(h, kFamilyNtfs,
                   {e.DriveNumber, e.ImageSource, e.volumeStartSector(), e.volumeEndSector(), e.volumeSectorCount(),
                    false, e.SourceName},
                   error))
        return false;
    // Records found by a deep scan are kept as their table; otherwise the
    // $MFT run list finds them.
    const std::vector<NtfsRecordLocation>& records = e.foreignRecordTable();
    NtfsHeaderParams p;
    p.DirSectorsPerCluster = e.FatSectorsPerCluster;
    p.MftSector = e.MftStartSector;
    p.MftMirrorSector = e.MirrorStartSector;
    p.RunListEntries = static_cast<std::uint32_t>(e.MftRunList.size());
    p.RunListBytes = static_cast<std::uint32_t>(e.MftRunList.size() * DataRunEntry::kSize);
    p.RecordBase = e.ForeignRecordBase;
    p.SectorsPerCluster = e.sectorsPerCluster();
    p.HasRunList = e.MftRunList.empty() ? 0 : 1;
    p.RecordNodeCount = 0;
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(records.size());

    EngineTables& t = file.tables;
    t = {};
    if (records.empty())
        t.mftRunList = encodeRuns(e.MftRunList);
    else
        t.recordTable = encodeRecordTable(records);
    return true;
}

bool restoreNtfs(NTFileSys& e, const ScanInfoFile& file, QString* hint)
{
    const auto p = NtfsHeaderParams::load(file.header.Family);
    // A header of no NTFS scan (no NTFS marker, no $MFT, no records) leaves
    // the engine as it is.
    if (file.header.Family[18] != 7 && p.MftSector == 0 && file.header.RecordTableCount == 0)
        return true;
    QString missing;
    if (!e.RestoreScanSource(ntfsSavedSource(file.header), &missing)) {
        setText(hint, missing.isEmpty() ? trState("This scan cannot be loaded.") : missing);
        return false;
    }
    if (file.header.RecordTableCount != 0)
        e.SetForeignRecordTable(decodeRecordTable(file.tables.recordTable));
    else
        e.RestoreMftRunList(decodeDataRuns(file.tables.mftRunList));
    return true;
}

// ---------------------------------------------------------------- ext

// A group-descriptor node: the link word (written 0), then the sectors of
// the group's block bitmap, inode bitmap and inode table.
std::array<std::uint8_t, kGroupDescriptorNodeSize> groupNode(const ExtGroupLocation& g)
{
    std::array<std::uint8_t, kGroupDescriptorNodeSize> node {};
    bytes::putLe64(node.data() + 4, g.blockBitmapSector);
    bytes::putLe64(node.data() + 12, g.inodeBitmapSector);
    bytes::putLe64(node.data() + 20, g.inodeTableSector);
    return node;
}

ExtGroupLocation groupOf(const std::array<std::uint8_t, kGroupDescriptorNodeSize>& node)
{
    return {bytes::le64(node.data() + 4), bytes::le64(node.data() + 12), bytes::le64(node.data() + 20)};
}

bool captureExt(LinuxFileSys& e, ScanInfoFile& file, QString* error)
{
    ScanInfoHeader& h = file.header;
    const ExtVolume& v = e.volume();
    const ExtSource& source = v.source();
    if (!putVolume(h, kFamilyExt,
                   {e.driveNumber(), static_cast<std::uint8_t>(source.imageSource ? 1 : 0), source.startSector,
                    source.endSector, source.sectorCount, false, e.sourceName()},
                   error))
        return false;
    ExtHeaderParams p;
    p.DirSectorsPerCluster = e.fatSectorsPerCluster();
    p.BlockCount = v.blockCount();
    p.SectorsPerBlock = v.sectorsPerBlock();
    p.InodesPerGroup = v.inodesPerGroup();
    p.InodeCount = v.inodeCount();
    p.GroupCount = static_cast<std::uint32_t>(v.groups().size());
    p.InodeTableSectors =
        static_cast<std::uint32_t>(std::uint64_t{v.inodesPerGroup()} * v.inodeSize() / 512);
    const std::uint64_t table = v.descriptorTableSector();
    p.GroupTableSector = static_cast<std::uint16_t>(table > source.startSector ? table - source.startSector : 0);
    // Where a backup superblock was found, so that the restore takes it again.
    p.SuperblockSector = v.foundSuperblockSector();
    p.InodesPerSector = static_cast<std::uint8_t>(v.inodesPerSector());
    p.InodeSize = v.inodeSize();
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(e.ntfsRecordTable().size());

    EngineTables& t = file.tables;
    t = {};
    for (const ExtGroupLocation& g : v.groups())
        t.groupDescriptors.push_back(groupNode(g));
    t.superblock = QByteArray(reinterpret_cast<const char*>(v.superblock().data()),
                              static_cast<qsizetype>(v.superblock().size()));
    t.recordTable = encodeRecordTable(e.ntfsRecordTable());
    return true;
}

bool restoreExt(LinuxFileSys& e, const ScanInfoFile& file, QString* hint)
{
    QByteArray header = restoreHeaderBytes(file.header);
    if (!restoreWithHint(e, hint, [&] { return e.RestoreScanSource(header); }))
        return false;
    // The restore has read the volume's structures again; the groups the
    // scan used are the saved ones.
    std::vector<ExtGroupLocation> groups;
    groups.reserve(file.tables.groupDescriptors.size());
    for (const auto& node : file.tables.groupDescriptors)
        groups.push_back(groupOf(node));
    e.volume().RestoreGroups(std::move(groups));
    e.RestoreNtfsRecords(decodeRecordTable(file.tables.recordTable));
    return true;
}

// ---------------------------------------------------------------- HFS+

// The values a loaded scan kept for the loader (MacFileSys::SavedScanValues):
// their header places in the order the engine keeps them.
struct KeptRange {
    int offset;
    int width;
};
constexpr KeptRange kHfsKeptRanges[] = {{4, 8}, {12, 4}, {18, 1}, {19, 1}, {20, 4}, {1031, 8}};

// What each entry of the two lists of sectors keeps in its kind byte.
enum : std::uint8_t {
    kExtentsLeaf = 0,        // ExtentsNodeList
    kJournalLeaf = 1,        // JournalNodeList
    kOverflowOrder = 2,      // ExtentsNodeSectors
    kFoundNodeRun = 0,       // NodeRunList
    kCatalogRun = 1,         // CatalogSectorRuns
};

QByteArray extentEntry(const hfs::BlockExtent& e)
{
    QByteArray b(static_cast<qsizetype>(kHfsListEntrySize[0]), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    bytes::putLe32(p, e.startBlock);
    bytes::putLe32(p + 4, e.blockCount);
    return b;
}

QByteArray leafEntry(std::uint64_t sector, std::uint32_t backLink, std::uint32_t forwardLink, std::uint8_t kind)
{
    QByteArray b(static_cast<qsizetype>(kHfsListEntrySize[2]), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    bytes::putLe64(p, sector);
    bytes::putLe32(p + 8, backLink);
    bytes::putLe32(p + 12, forwardLink);
    p[16] = kind;
    return b;
}

QByteArray runEntry(const MacFileSys::NodeRun& r, std::uint8_t kind)
{
    QByteArray b(static_cast<qsizetype>(kHfsListEntrySize[3]), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    bytes::putLe64(p, r.firstSector);
    bytes::putLe64(p + 8, r.sectorCount);
    p[16] = kind;
    return b;
}

const std::uint8_t* at(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }

bool captureHfs(MacFileSys& e, ScanInfoFile& file, QString* error)
{
    ScanInfoHeader& h = file.header;
    const std::uint8_t family = e.VolumeCode == kFamilyHfs ? kFamilyHfs : kFamilyHfsPlus;
    if (!putVolume(h, family, {e.DriveNumber, e.ImageSource, e.VolumeStartSector, 0, e.VolumeSectorCount, false,
                               e.SourceName},
                   error))
        return false;
    const ScanState& scan = GlobalAppInstance().scan;
    HfsHeaderParams p;
    p.Bytes17[0] = e.FatSectorsPerCluster;
    p.NtfsSectorsPerCluster = e.NtfsSectorsPerCluster;
    p.ExtentsRootSector = e.ExtentsRootSector;
    p.ScanKind = scan.QuickScanFlag ? 1 : scan.DeepScanFlag ? 2 : 0;
    p.ExtentsExtentCount = e.ExtentsExtentCount;
    p.SectorsPerBlock = static_cast<std::uint16_t>(e.SectorsPerBlock);
    p.ExtentsRootNode = e.ExtentsRootNode;
    p.TreeLocations = {e.ExtentsFirstLeaf,
                       e.ExtentsLastLeaf,
                       e.ExtentsHeaderBackLink,
                       e.ExtentsTotalNodes,
                       static_cast<std::uint32_t>(e.ExtentsHeaderSector),
                       e.CatalogRootNode,
                       e.CatalogFirstLeaf,
                       e.CatalogLastLeaf,
                       e.CatalogHeaderBackLink,
                       e.CatalogTotalNodes,
                       static_cast<std::uint32_t>(e.CatalogHeaderSector)};
    p.Sizes = {static_cast<std::uint16_t>(e.ExtentsNodeSize), e.ExtentsMaxKeyLength, e.ExtentsHeaderRecords,
               static_cast<std::uint16_t>(e.CatalogNodeSize), e.CatalogMaxKeyLength, e.CatalogHeaderRecords};
    p.VolumeHeader = e.VolumeHeader;
    p.MasterBlock = e.MasterDirectoryBlock;

    EngineTables& t = file.tables;
    t = {};
    for (const hfs::BlockExtent& x : e.ExtentsExtents)
        t.hfsLists[0].push_back(extentEntry(x));
    for (const hfs::BlockExtent& x : e.CatalogExtents)
        t.hfsLists[1].push_back(extentEntry(x));
    for (const hfs::ExtentsNodeRecord& r : e.ExtentsNodeList)
        t.hfsLists[2].push_back(leafEntry(r.firstSector, r.backLink, r.forwardLink, kExtentsLeaf));
    for (const hfs::ExtentsNodeRecord& r : e.JournalNodeList)
        t.hfsLists[2].push_back(leafEntry(r.firstSector, r.backLink, r.forwardLink, kJournalLeaf));
    for (std::uint64_t sector : e.ExtentsNodeSectors)
        t.hfsLists[2].push_back(leafEntry(sector, 0, 0, kOverflowOrder));
    for (const MacFileSys::NodeRun& r : e.NodeRunList)
        t.hfsLists[3].push_back(runEntry(r, kFoundNodeRun));
    for (const MacFileSys::NodeRun& r : e.CatalogSectorRuns)
        t.hfsLists[3].push_back(runEntry(r, kCatalogRun));
    for (std::size_t i = 0; i < 4; ++i)
        p.ListCounts[i] = static_cast<std::uint32_t>(t.hfsLists[i].size());
    p.store(h.Family);
    // Put back what a loaded scan kept, where it came from.
    std::size_t kept = 0;
    for (const KeptRange& r : kHfsKeptRanges) {
        std::memcpy(h.Family.data() + r.offset, e.SavedScanValues.data() + kept, static_cast<std::size_t>(r.width));
        kept += static_cast<std::size_t>(r.width);
    }
    h.RecordTableCount = static_cast<std::uint32_t>(e.NtfsRecordTable.size());
    t.recordTable = encodeRecordTable(e.NtfsRecordTable);
    return true;
}

bool restoreHfs(MacFileSys& e, const ScanInfoFile& file, QString* hint)
{
    QByteArray header = restoreHeaderBytes(file.header);
    if (!restoreWithHint(e, hint, [&] { return e.RestoreScanSource(header); }))
        return false;
    const EngineTables& t = file.tables;
    const auto extents = [](const std::vector<QByteArray>& list) {
        hfs::ExtentList out;
        out.reserve(list.size());
        for (const QByteArray& b : list)
            out.push_back({bytes::le32(at(b)), bytes::le32(at(b) + 4)});
        return out;
    };
    e.ExtentsExtents = extents(t.hfsLists[0]);
    e.CatalogExtents = extents(t.hfsLists[1]);
    e.ExtentsNodeList.clear();
    e.JournalNodeList.clear();
    e.ExtentsNodeSectors.clear();
    for (const QByteArray& b : t.hfsLists[2]) {
        const std::uint8_t* p = at(b);
        hfs::ExtentsNodeRecord r;
        r.firstSector = bytes::le64(p);
        r.backLink = bytes::le32(p + 8);
        r.forwardLink = bytes::le32(p + 12);
        if (p[16] == kOverflowOrder)
            e.ExtentsNodeSectors.push_back(r.firstSector);
        else
            (p[16] == kJournalLeaf ? e.JournalNodeList : e.ExtentsNodeList).push_back(r);
    }
    e.NodeRunList.clear();
    e.CatalogSectorRuns.clear();
    for (const QByteArray& b : t.hfsLists[3]) {
        const MacFileSys::NodeRun r {bytes::le64(at(b)), bytes::le64(at(b) + 8)};
        (at(b)[16] == kCatalogRun ? e.CatalogSectorRuns : e.NodeRunList).push_back(r);
    }
    e.NtfsRecordTable = decodeRecordTable(t.recordTable);
    return true;
}

} // namespace

bool CaptureEngineState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    if (auto* fat = dynamic_cast<CDosPartition*>(&engine))
        return captureFat(*fat, file, error);
    if (auto* exfat = dynamic_cast<CexFAT*>(&engine))
        return captureExFat(*exfat, file, error);
    if (auto* ntfs = dynamic_cast<NTFileSys*>(&engine))
        return captureNtfs(*ntfs, file, error);
    if (auto* ext = dynamic_cast<LinuxFileSys*>(&engine))
        return captureExt(*ext, file, error);
    if (auto* hfs = dynamic_cast<MacFileSys*>(&engine))
        return captureHfs(*hfs, file, error);
    setText(error, trState("This scan cannot be saved."));
    return false;
}

bool RestoreEngineState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    const std::uint8_t family = file.header.FileSystemKind;
    if (auto* fat = dynamic_cast<CDosPartition*>(&engine); fat && family == kFamilyFat)
        return restoreFat(*fat, file, hint);
    if (auto* exfat = dynamic_cast<CexFAT*>(&engine); exfat && family == kFamilyExFat)
        return restoreExFat(*exfat, file, hint);
    if (auto* ntfs = dynamic_cast<NTFileSys*>(&engine); ntfs && family == kFamilyNtfs)
        return restoreNtfs(*ntfs, file, hint);
    if (auto* ext = dynamic_cast<LinuxFileSys*>(&engine); ext && family == kFamilyExt)
        return restoreExt(*ext, file, hint);
    if (auto* hfs = dynamic_cast<MacFileSys*>(&engine); hfs && (family == kFamilyHfsPlus || family == kFamilyHfs))
        return restoreHfs(*hfs, file, hint);
    setText(hint, trState("This scan cannot be loaded."));
    return false;
}

} // namespace scaninfo
