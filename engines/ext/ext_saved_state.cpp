/*
 * Converts an ext scan's state to and from the saved-scan structure. Capture writes the volume's
 * source and geometry into the header, then its group locations, superblock and record table into
 * the tables. Restore runs the other way: the engine first reopens its source from the header, and
 * only then do the saved groups and records replace what that produced. The two node helpers must
 * agree on byte offsets, since one reads back what the other writes.
 */
#include "engines/ext/ext_saved_state.h"

#include "core/byte_order.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/common/engine_restore.h"

using namespace scaninfo;

namespace {

// A group-descriptor node: the link word (written 0), then the sectors of
// the group's block bitmap, inode bitmap and inode table.
std::array<std::uint8_t, kGroupDescriptorNodeSize> groupNode(const ExtGroupLocation& g)
{
    std::array<std::uint8_t, kGroupDescriptorNodeSize> node {};
    // These are sectors counted from the volume's start, not block numbers: block 1000 with 8
    // sectors per block is stored as 8000.
    bytes::putLe64(node.data() + 4, g.blockBitmapSector);
    bytes::putLe64(node.data() + 12, g.inodeBitmapSector);
    bytes::putLe64(node.data() + 20, g.inodeTableSector);
    return node;
}

ExtGroupLocation groupOf(const std::array<std::uint8_t, kGroupDescriptorNodeSize>& node)
{
    return {bytes::le64(node.data() + 4), bytes::le64(node.data() + 12), bytes::le64(node.data() + 20)};
}

} // namespace

// Gives nullopt when the engine is not a LinuxFileSys, false when the source description cannot be
// stored, in which case the tables stay untouched, and true once everything is filled in.
std::optional<bool> CaptureExtState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    auto* e = dynamic_cast<LinuxFileSys*>(&engine);
    if (!e)
        return std::nullopt;
    ScanInfoHeader& h = file.header;
    const ExtVolume& v = e->volume();
    const ExtSource& source = v.source();
    if (!putSavedVolume(h, kFamilyExt,
                        {e->driveNumber(), static_cast<std::uint8_t>(source.imageSource ? 1 : 0), source.startSector,
                         source.endSector, source.sectorCount, false, e->sourceName()},
                        error))
        return false;
    ExtHeaderParams p;
    p.DirSectorsPerCluster = e->fatSectorsPerCluster();
    p.BlockCount = v.blockCount();
    p.SectorsPerBlock = v.sectorsPerBlock();
    p.InodesPerGroup = v.inodesPerGroup();
    p.InodeCount = v.inodeCount();
    p.GroupCount = static_cast<std::uint32_t>(v.groups().size());
    // Widened before multiplying so the product cannot overflow 32 bits; 8192 inodes of 256 bytes
    // give 4096 sectors.
    p.InodeTableSectors = static_cast<std::uint32_t>(std::uint64_t{v.inodesPerGroup()} * v.inodeSize() / 512);
    const std::uint64_t table = v.descriptorTableSector();
    p.GroupTableSector = static_cast<std::uint16_t>(table > source.startSector ? table - source.startSector : 0);
    // Where a backup superblock was found, so that the restore takes it again.
    p.SuperblockSector = v.foundSuperblockSector();
    p.InodesPerSector = static_cast<std::uint8_t>(v.inodesPerSector());
    p.InodeSize = v.inodeSize();
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(e->ntfsRecordTable().size());

    EngineTables& t = file.tables;
    // Groups are appended below, so entries left from an earlier capture would shift every group's
    // index.
    t = {};
    // Position is the group number. A group whose descriptor was unreadable is kept as zeros, and
    // LoadInode reports its inodes as unreadable after a restore too.
    for (const ExtGroupLocation& g : v.groups())
        t.groupDescriptors.push_back(groupNode(g));
    t.superblock = QByteArray(reinterpret_cast<const char*>(v.superblock().data()),
                              static_cast<qsizetype>(v.superblock().size()));
    t.recordTable = encodeRecords(e->ntfsRecordTable());
    return true;
}

bool RestoreExtState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    auto* e = dynamic_cast<LinuxFileSys*>(&engine);
    if (!e || file.header.FileSystemKind != kFamilyExt) {
        setStateText(hint, cannotLoadText());
        return false;
    }
    QByteArray header = restoreHeaderBytes(file.header);
    if (!restoreWithHint(*e, hint, [&] { return e->RestoreScanSource(header); }))
        return false;
    // The restore has read the volume's structures again; the groups the
    // scan used are the saved ones.
    std::vector<ExtGroupLocation> groups;
    groups.reserve(file.tables.groupDescriptors.size());
    for (const auto& node : file.tables.groupDescriptors)
        groups.push_back(groupOf(node));
    // An empty saved list changes nothing here: the groups just read from the volume stay in use.
    e->volume().RestoreGroups(std::move(groups));
    e->RestoreNtfsRecords(decodeRecords<NtfsRecordLocation>(file.tables.recordTable));
    return true;
}
