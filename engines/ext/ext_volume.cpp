#include "engines/ext/ext_volume.h"

#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/partition_walk.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using bytes::le32;

namespace {

bool stopAsked(const ExtSearchHooks& hooks)
{
    if (hooks.stop)
        return hooks.stop();
    return GlobalAppInstance().scan.StopRequested.load(std::memory_order_relaxed) != 0;
}

} // namespace

// ---- source ------------------------------------------------------------------------

void ExtVolume::Clear()
{
    Source = {};
    MapsPastSourceEnd = false;
    DriveNumber = 0;
    InodesPerSector = 0;
    InodeSize = 0;
    SectorsPerBlock = 0;
    InodesPerGroup = 0;
    InodeCount = 0;
    GroupCount = 0;
    UnreadableDescriptors = 0;
    DescriptorSize = 32;
    DescriptorTableSector = 0;
    FoundSuperblockSector = 0;
    SuperblockSector = 0;
    BlockCount = 0;
    VolumeStartSector = 0;
    VolumeEndSector = 0;
    VolumeSectorCount = 0;
    GroupList.clear();
    Superblock.fill(0);
    BackupGroups = {};
    Checksum = {};
    ImageSource = 0;
    SourceName.clear();
    ReleaseImage();
}

void ExtVolume::AttachSource(const ExtSource& source)
{
    Clear();
    Source = source;
    DriveNumber = source.driveNumber;
    VolumeStartSector = source.startSector;
    VolumeSectorCount = source.sectorCount;
    VolumeEndSector = source.startSector + source.sectorCount < source.startSector
                          ? UINT64_MAX
                          : source.startSector + source.sectorCount;
    if (source.endSector != 0)
        VolumeEndSector = std::min(VolumeEndSector, source.endSector);
    Source.sourceName = source.sourceName.left(260);
    ImageSource = source.imageSource ? 1 : 0;
    SourceName = Source.sourceName;
}

bool ExtVolume::AttachNode(const DriveListNode& node, bool imageSource)
{
    if (!SourceVolume::AttachNode(node, imageSource))
        return false;
    ExtSource s;
    s.driveNumber = DriveNumber;
    s.startSector = VolumeStartSector;
    s.sectorCount = VolumeSectorCount;
    s.imageSource = imageSource;
    s.sourceName = SourceName;
    s.alternativeSuperblockSector = node.volume->extSuperblockSector;
    AttachSource(s);
    return true;
}

std::uint64_t ExtVolume::mapBlockBound() const
{
    return MapsPastSourceEnd ? BlockCount : volumeBlocks();
}

std::uint64_t ExtVolume::volumeBlocks() const
{
    if (SectorsPerBlock == 0)
        return 0;
    return std::min(BlockCount, VolumeSectorCount / SectorsPerBlock);
}

// ---- sectors and blocks ------------------------------------------------------------

bool ExtVolume::readAbsolute(std::uint64_t absoluteSector, std::uint32_t count, void* buffer, DeviceHandle handle)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 512;
    if (bytes > limits::kMaxTransferBytes)
        return false;
    return ReadSourceSectors(absoluteSector, buffer, count, handle);
}

bool ExtVolume::ReadSectors(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 512;
    if (bytes > limits::kMaxTransferBytes)
        return false;
    const std::uint64_t absolute = VolumeStartSector + sector;
    if (absolute < sector) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    return readAbsolute(absolute, count, buffer, handle);
}

bool ExtVolume::ReadSectorBytes(std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    if (bytes % 512 == 0)
        return ReadSectors(sector, bytes / 512, buffer);
    std::vector<std::uint8_t> whole((static_cast<std::size_t>(bytes) + 511) / 512 * 512);
    const bool ok = ReadSectors(sector, static_cast<std::uint32_t>(whole.size() / 512), whole.data());
    std::memcpy(buffer, whole.data(), bytes);
    return ok;
}

bool ExtVolume::ReadBlockSectors(std::uint64_t block, std::uint32_t sectorOffset, void* buffer, std::uint32_t count)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 512;
    if (SectorsPerBlock == 0 || block > (UINT64_MAX - sectorOffset) / SectorsPerBlock) {
        if (bytes <= limits::kMaxTransferBytes)
            std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    return ReadSectors(block * SectorsPerBlock + sectorOffset, count, buffer);
}

std::optional<std::uint64_t> ExtVolume::retryTarget(std::uint64_t sector, std::uint32_t count, void* buffer) const
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 512;
    if (bytes > limits::kMaxTransferBytes)
        return std::nullopt;
    const std::uint64_t absolute = VolumeStartSector + sector;
    if (absolute < sector) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return std::nullopt;
    }
    return absolute;
}

std::uint32_t ExtVolume::ReadVolumeRetrying(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle)
{
    const std::optional<std::uint64_t> absolute = retryTarget(sector, count, buffer);
    return absolute ? ReadSourceRetrying(*absolute, buffer, count, handle) : count;
}

std::uint32_t ExtVolume::ReadVolumeRetrying(std::uint64_t sector, std::uint32_t count, void* buffer,
                                            std::vector<std::uint8_t>& bad, DeviceHandle handle)
{
    bad.assign(count, 1);
    const std::optional<std::uint64_t> absolute = retryTarget(sector, count, buffer);
    if (!absolute)
        return count;
    RetryMap map;
    const std::uint32_t unreadable = ReadSourceRetrying(*absolute, buffer, count, map, handle);
    bad = std::move(map.bad);
    return unreadable;
}

bool ExtVolume::readBlock(std::uint64_t block, std::vector<std::uint8_t>& buffer)
{
    buffer.assign(blockBytes(), 0);
    if (SectorsPerBlock == 0 || block > UINT64_MAX / SectorsPerBlock)
        return false;
    // Map blocks are metadata: only the sectors that stay unreadable go to
    // the scan's record.
    return ReadVolumeRetrying(block * SectorsPerBlock, SectorsPerBlock, buffer.data()) == 0;
}

// ---- superblock --------------------------------------------------------------------

std::uint64_t ExtVolume::tableSectorFor(std::uint64_t superblockSector, std::uint32_t sectorsPerBlock) const
{
    // The table begins in the block after the one that holds the superblock.
    const std::uint64_t relative = superblockSector - VolumeStartSector;
    return superblockSector - relative % sectorsPerBlock + sectorsPerBlock;
}

bool ExtVolume::descriptorUsable(const ext::GroupDescriptor& d, std::uint64_t blocks) const
{
    const std::uint32_t low = static_cast<std::uint32_t>(d.blockBitmap);
    if (low == 0 || low == 0xFFFFFFFFu)
        return false;
    for (const std::uint64_t block : {d.blockBitmap, d.inodeBitmap, d.inodeTable})
        if (block == 0 || block >= blocks)
            return false;
    return true;
}

std::uint64_t ExtVolume::descriptorBlockBound() const
{
    // A source cut short still holds the descriptors of the groups that lie
    // past its end: their inodes are then unreadable, not out of the volume.
    return std::max<std::uint64_t>(VolumeSectorCount / SectorsPerBlock, BlockCount);
}

bool ExtVolume::ValidateSuperblockCandidate(const std::uint8_t* candidate, std::uint64_t sector)
{
    if (sector < VolumeStartSector || CheckExtSuperblock(candidate, VolumeSectorCount) == 0)
        return false;
    const ext::SuperblockFields f = ext::ParseSuperblock(candidate);
    const std::uint32_t sectorsPerBlock = ExtSectorsPerBlock(candidate);
    const std::uint32_t descBytes = ext::DescriptorBytes(f);
    const std::uint64_t groups = (static_cast<std::uint64_t>(f.inodesCount) + f.inodesPerGroup - 1) / f.inodesPerGroup;
    // The descriptors of the table's first sector (one descriptor when they
    // are larger), as many as the file system has groups.
    const std::uint32_t perSector = std::max<std::uint32_t>(1, 512 / descBytes);
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(groups, perSector));
    const std::uint32_t sectors = (wanted * descBytes + 511) / 512;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(sectors) * 512);
    const std::uint64_t tableSector = tableSectorFor(sector, sectorsPerBlock);
    if (tableSector >= VolumeEndSector || !readAbsolute(tableSector, sectors, table.data(), nullptr))
        return false;
    for (std::uint32_t i = 0; i < wanted; ++i)
        if (!descriptorUsable(ext::ParseGroupDescriptor(table.data() + static_cast<std::size_t>(i) * descBytes, descBytes),
                              VolumeSectorCount / sectorsPerBlock))
            return false;
    return true;
}

bool ExtVolume::takeSuperblock(const std::uint8_t* sector, std::uint64_t absoluteSector)
{
    std::memcpy(Superblock.data(), sector, Superblock.size());
    SuperblockSector = absoluteSector;
    const ext::SuperblockFields f = ext::ParseSuperblock(Superblock.data());
    BlockCount = f.blocksCount;
    setInodeGeometry();

    // The superblock's second sector: s_backup_bgs at 0x24C, s_checksum_seed
    // at 0x270. Unread, mke2fs's choice stands (group 1 and the last group)
    // and a seed kept there cannot be known.
    std::array<std::uint8_t, 512> tail{};
    const bool tailRead = absoluteSector + 1 < VolumeEndSector && readAbsolute(absoluteSector + 1, 1, tail.data(), nullptr);
    const std::uint64_t groups =
        f.blocksPerGroup == 0 || f.blocksCount <= f.firstDataBlock
            ? 0
            : (f.blocksCount - f.firstDataBlock + f.blocksPerGroup - 1) / f.blocksPerGroup;
    if (tailRead)
        BackupGroups = {bytes::le32(tail.data() + 0x24C - 512), bytes::le32(tail.data() + 0x250 - 512)};
    else
        BackupGroups = {1, static_cast<std::uint32_t>(std::min<std::uint64_t>(groups > 0 ? groups - 1 : 0, UINT32_MAX))};

    const std::uint8_t* sb = Superblock.data();
    const std::uint32_t roCompat = bytes::le32(sb + 0x64);
    Checksum = {};
    std::memcpy(Checksum.uuid, sb + 0x68, sizeof Checksum.uuid);
    if (roCompat & ext::kRoCompatMetadataChecksum) {
        if (!(f.featureIncompat & ext::kIncompatChecksumSeed)) {
            Checksum.kind = ext::DescriptorChecksum::Kind::Crc32c;
            Checksum.seed = ext::Crc32c(0xFFFFFFFFu, Checksum.uuid, sizeof Checksum.uuid);
        } else if (tailRead) {
            Checksum.kind = ext::DescriptorChecksum::Kind::Crc32c;
            Checksum.seed = bytes::le32(tail.data() + 0x270 - 512);
        }
    } else if (roCompat & ext::kRoCompatGdtChecksum) {
        Checksum.kind = ext::DescriptorChecksum::Kind::Crc16;
        Checksum.wideDescriptors = (f.featureIncompat & ext::kIncompat64Bit) != 0;
    }
    return true;
}

bool ExtVolume::hasSuperblockCopy(std::uint64_t g) const
{
    if (g == 0)
        return true;
    const std::uint8_t* sb = Superblock.data();
    if (bytes::le32(sb + 0x5C) & ext::kCompatSparseSuper2)
        return g == BackupGroups[0] || g == BackupGroups[1];
    if (g <= 1 || !(bytes::le32(sb + 0x64) & ext::kRoCompatSparseSuper))
        return true;
    if (g % 2 == 0)
        return false;
    for (const std::uint64_t base : {3u, 5u, 7u}) {
        std::uint64_t p = base;
        while (p < g)
            p *= base;
        if (p == g)
            return true;
    }
    return false;
}

bool ExtVolume::descriptorChecksumOk(const std::uint8_t* descriptor, std::uint32_t group) const
{
    if (Checksum.kind == ext::DescriptorChecksum::Kind::None || DescriptorSize < ext::kDescriptorChecksumOffset + 2)
        return true;
    return bytes::le16(descriptor + ext::kDescriptorChecksumOffset) ==
           ext::GroupDescriptorChecksum(Checksum, group, descriptor, DescriptorSize);
}

void ExtVolume::setInodeGeometry()
{
    // The inode size is checked by CheckExtSuperblock: a power of two from
    // 128 to the block size. An inode is read whole, wherever it lies.
    InodeSize = ext::ParseSuperblock(Superblock.data()).inodeSize;
    InodesPerSector = std::max<std::uint32_t>(1, 512u / InodeSize);
}

bool ExtVolume::ReadExtSuperblock(const ExtSearchHooks& hooks)
{
    FoundSuperblockSector = 0;
    std::array<std::uint8_t, 512> sector{};
    if (ReadSectors(2, 1, sector.data()) && ext::HasSuperblockMagic(sector.data()) &&
        CheckExtSuperblock(sector.data()) != 0)
        return takeSuperblock(sector.data(), VolumeStartSector + 2);
    const std::uint64_t alternative = Source.alternativeSuperblockSector;
    if (alternative != 0 && alternative >= VolumeStartSector && alternative < VolumeEndSector) {
        sector.fill(0);
        if (readAbsolute(alternative, 1, sector.data(), nullptr) && ext::HasSuperblockMagic(sector.data()) &&
            CheckExtSuperblock(sector.data()) != 0)
            return takeSuperblock(sector.data(), alternative);
    }
    return SearchSuperblock(hooks) != 0;
}

std::uint64_t ExtVolume::SearchSuperblock(const ExtSearchHooks& hooks)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kSearchStepSectors) * 512);
    platform::BlockSourcePtr handle;
    if (!Source.imageSource)
        handle = OpenDriveHandle(DriveNumber);
    if (hooks.begin)
        hooks.begin(VolumeSectorCount / kSearchStepSectors);
    std::uint64_t found = 0;
    for (std::uint64_t a = VolumeStartSector; a < VolumeEndSector && found == 0 && !stopAsked(hooks);
         a += kSearchStepSectors) {
        if (hooks.reading)
            hooks.reading(a - VolumeStartSector, VolumeSectorCount);
        const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kSearchStepSectors, VolumeEndSector - a));
        // The whole step is not recorded as unreadable: its pieces are.
        if (!TryReadSourceSectors(a, buffer.data(), count, handle.get())) {
            // One bad sector must not hide the rest of the step: read it again
            // in small pieces, a failed piece sector by sector, so that only
            // the sectors that fail are zeros and recorded.
            constexpr std::uint32_t piece = 64;
            for (std::uint32_t at = 0; at < count && !stopAsked(hooks); at += piece)
                (void)ReadSourceRetrying(a + at, buffer.data() + static_cast<std::size_t>(at) * 512,
                                         std::min(piece, count - at), handle.get());
        }
        if (hooks.advance)
            hooks.advance();
        for (std::uint32_t j = 0; j < count && !stopAsked(hooks); ++j) {
            const std::uint8_t* s = buffer.data() + static_cast<std::size_t>(j) * 512;
            if (ext::HasSuperblockMagic(s) && ValidateSuperblockCandidate(s, a + j)) {
                takeSuperblock(s, a + j);
                FoundSuperblockSector = a + j;
                found = a + j;
                break;
            }
        }
    }
    return found;
}

void ExtVolume::ComputeGeometry()
{
    const ext::SuperblockFields f = ext::ParseSuperblock(Superblock.data());
    SectorsPerBlock = ExtSectorsPerBlock(Superblock.data());
    if (SectorsPerBlock == 0 || f.inodesPerGroup == 0) {
        // Not a superblock CheckExtSuperblock accepted: nothing can be read.
        SectorsPerBlock = 0;
        InodesPerGroup = InodeCount = GroupCount = 0;
        return;
    }
    InodesPerGroup = f.inodesPerGroup;
    InodeCount = f.inodesCount;
    const std::uint64_t groups = (static_cast<std::uint64_t>(f.inodesCount) + f.inodesPerGroup - 1) / f.inodesPerGroup;
    GroupCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(groups, limits::kMaxExtGroups));
    DescriptorSize = ext::DescriptorBytes(f);
    DescriptorTableSector = tableSectorFor(SuperblockSector, SectorsPerBlock);
    BlockCount = f.blocksCount;
    setInodeGeometry();
}

std::optional<std::uint64_t> ExtVolume::descriptorSector(std::uint32_t group) const
{
    const std::uint64_t perBlock = blockBytes() / DescriptorSize;
    const std::uint64_t metaGroup = group / perBlock;
    const std::uint8_t* sb = Superblock.data();
    const bool metaBg = (bytes::le32(sb + 0x60) & 0x10) != 0;
    if (!metaBg || metaGroup < bytes::le32(sb + 0x104)) {
        // One table after the superblock's block.
        return DescriptorTableSector + static_cast<std::uint64_t>(group) * DescriptorSize / 512;
    }
    // meta_bg: the descriptors of each run of `perBlock` groups (a meta
    // group) lie in the first block of the run's first group, after its
    // superblock copy when it holds one (the kernel's rule, sparse_super2's
    // two backup groups included). On 1 KiB blocks with no block before the
    // first group, group 0's block is the one after the superblock's.
    const ext::SuperblockFields f = ext::ParseSuperblock(sb);
    const std::uint64_t first = metaGroup * perBlock;
    if (f.blocksPerGroup != 0 && first > (UINT64_MAX / 2) / f.blocksPerGroup)
        return std::nullopt;
    std::uint64_t block = f.firstDataBlock + first * f.blocksPerGroup + (hasSuperblockCopy(first) ? 1 : 0);
    if (metaGroup == 0 && f.firstDataBlock == 0 && blockBytes() == 1024)
        ++block;
    if (block >= volumeBlocks())
        return std::nullopt;
    return VolumeStartSector + block * SectorsPerBlock + (group % perBlock) * DescriptorSize / 512;
}

bool ExtVolume::readRetrying(std::uint64_t absoluteSector, std::uint32_t count, std::uint8_t* buffer,
                             std::vector<std::uint8_t>* bad)
{
    // Every sector counts as unreadable until a read gave it (a stop leaves
    // the untried ones zero-filled).
    RetryMap retried;
    const std::uint32_t unreadable = ReadSourceRetrying(absoluteSector, buffer, count, retried);
    if (bad)
        *bad = std::move(retried.bad);
    return unreadable == 0;
}

std::uint64_t ExtVolume::descriptorRunEnd(std::uint32_t group, std::uint32_t groups) const
{
    // The last group whose descriptor follows `group`'s in the same table:
    // the last one before the meta_bg part, or the last of its meta group.
    const std::uint64_t perBlock = blockBytes() / DescriptorSize;
    const std::uint8_t* sb = Superblock.data();
    const bool metaBg = (bytes::le32(sb + 0x60) & 0x10) != 0;
    std::uint64_t last = groups - 1ull;
    if (metaBg) {
        const std::uint64_t firstMeta = bytes::le32(sb + 0x104);
        const std::uint64_t metaGroup = group / perBlock;
        const std::uint64_t end = metaGroup < firstMeta ? firstMeta * perBlock : (metaGroup + 1) * perBlock;
        last = std::min<std::uint64_t>(last, end - 1);
    }
    const std::optional<std::uint64_t> sector = descriptorSector(static_cast<std::uint32_t>(last));
    if (!sector)
        return 0;
    const std::uint64_t within = last * DescriptorSize % 512;
    return *sector + (within + DescriptorSize + 511) / 512;
}

std::optional<ext::GroupDescriptor> ExtVolume::backupDescriptor(std::uint32_t group)
{
    const ext::SuperblockFields f = ext::ParseSuperblock(Superblock.data());
    const std::uint8_t* sb = Superblock.data();
    const std::uint64_t perBlock = blockBytes() / DescriptorSize;
    const bool metaBg = (bytes::le32(sb + 0x60) & ext::kIncompatMetaBg) != 0;
    const bool sparse2 = (bytes::le32(sb + 0x5C) & ext::kCompatSparseSuper2) != 0;
    if (f.blocksPerGroup == 0 || perBlock == 0)
        return std::nullopt;
    const std::uint64_t totalGroups = (volumeBlocks() + f.blocksPerGroup - 1 - std::min<std::uint64_t>(
                                           volumeBlocks(), f.firstDataBlock)) / f.blocksPerGroup;
    // The groups whose copy of the table may hold the descriptor, and the
    // block of that copy which holds it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> copies;   // (group, block of the table copy)
    const std::uint64_t metaGroup = group / perBlock;
    if (metaBg && metaGroup >= bytes::le32(sb + 0x104)) {
        // A meta group's block is copied in its second and its last group,
        // after the superblock copy those groups hold (if any).
        const std::uint64_t first = metaGroup * perBlock;
        for (const std::uint64_t g : {first + 1, first + perBlock - 1})
            copies.emplace_back(g, f.firstDataBlock + g * f.blocksPerGroup + (hasSuperblockCopy(g) ? 1 : 0));
    } else {
        // The whole table follows each superblock copy: groups 1, 3^n, 5^n
        // and 7^n with sparse_super (every group without it); with
        // sparse_super2 the two groups the superblock names.
        std::vector<std::uint64_t> groups;
        if (sparse2) {
            for (const std::uint32_t g : BackupGroups)
                if (g != 0 && std::find(groups.begin(), groups.end(), g) == groups.end())
                    groups.push_back(g);
        } else {
            for (std::uint64_t g = 1; g < totalGroups && groups.size() < kMaxBackupTables; ++g)
                if (hasSuperblockCopy(g))
                    groups.push_back(g);
        }
        const std::uint64_t blockOffset = static_cast<std::uint64_t>(group) * DescriptorSize / blockBytes();
        for (const std::uint64_t g : groups)
            copies.emplace_back(g, f.firstDataBlock + g * f.blocksPerGroup + 1 + blockOffset);
    }
    std::vector<std::uint8_t> buffer;
    const std::uint64_t within = static_cast<std::uint64_t>(group) * DescriptorSize % blockBytes();
    const std::uint32_t sectors = static_cast<std::uint32_t>((within % 512 + DescriptorSize + 511) / 512);
    buffer.resize(static_cast<std::size_t>(sectors) * 512);
    for (const auto& [g, block] : copies) {
        if (g == 0 || g >= totalGroups || block >= volumeBlocks())
            continue;
        const std::uint64_t sector = VolumeStartSector + block * SectorsPerBlock + within / 512;
        if (sector + sectors > VolumeEndSector || !readRetrying(sector, sectors, buffer.data(), nullptr))
            continue;
        const std::uint8_t* raw = buffer.data() + within % 512;
        const ext::GroupDescriptor d = ext::ParseGroupDescriptor(raw, DescriptorSize);
        if (descriptorUsable(d, descriptorBlockBound()) && descriptorChecksumOk(raw, group))
            return d;
    }
    return std::nullopt;
}

std::uint32_t ExtVolume::ReadGroupDescriptors()
{
    const std::uint32_t wanted = GroupCount;
    GroupCount = 0;
    GroupList.clear();
    UnreadableDescriptors = 0;
    if (SectorsPerBlock == 0 || DescriptorSize == 0 || DescriptorSize > blockBytes())
        return 0;
    // The table is read in pieces of up to 64 KiB that end with it: what
    // lies behind it (reserved blocks, bitmaps, the root folder) is not read
    // here, so that a bad sector there costs nothing. A piece that cannot be
    // read is read again sector by sector; a descriptor in a sector that
    // stays unreadable is taken from a backup copy of the table.
    constexpr std::uint32_t pieceSectors = 128;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceSectors) * 512);
    std::vector<std::uint8_t> bad;
    std::uint64_t pieceSector = 0;   // absolute sector at the start of `piece`
    std::uint64_t pieceCount = 0;    // sectors it holds
    for (std::uint32_t g = 0; g < wanted; ++g) {
        const std::optional<std::uint64_t> sector = descriptorSector(g);
        if (!sector)
            break;
        const std::uint64_t within = static_cast<std::uint64_t>(g) * DescriptorSize % 512;
        const std::uint64_t sectors = (within + DescriptorSize + 511) / 512;
        if (*sector < pieceSector || *sector + sectors > pieceSector + pieceCount) {
            if (*sector >= VolumeEndSector)
                break;
            const std::uint64_t runEnd = std::max(descriptorRunEnd(g, wanted), *sector + sectors);
            pieceCount = std::min<std::uint64_t>({pieceSectors, VolumeEndSector - *sector, runEnd - *sector});
            pieceSector = *sector;
            if (pieceCount < sectors)
                break;
            readRetrying(pieceSector, static_cast<std::uint32_t>(pieceCount), piece.data(), &bad);
        }
        const std::size_t firstIndex = static_cast<std::size_t>(*sector - pieceSector);
        const bool unreadable =
            std::any_of(bad.begin() + static_cast<std::ptrdiff_t>(firstIndex),
                        bad.begin() + static_cast<std::ptrdiff_t>(firstIndex + sectors), [](std::uint8_t b) { return b != 0; });
        ext::GroupDescriptor d;
        const std::uint8_t* raw = piece.data() + firstIndex * 512 + within;
        if (!unreadable) {
            d = ext::ParseGroupDescriptor(raw, DescriptorSize);
            // A descriptor whose checksum is wrong gives way to a copy whose
            // checksum is right; without one it is taken as it is.
            if (!descriptorChecksumOk(raw, g))
                if (const std::optional<ext::GroupDescriptor> backup = backupDescriptor(g))
                    d = *backup;
        } else if (const std::optional<ext::GroupDescriptor> backup = backupDescriptor(g)) {
            d = *backup;
        } else {
            // Kept in its place, empty: the group's inodes cannot be read.
            GroupList.push_back({});
            ++UnreadableDescriptors;
            continue;
        }
        if (!descriptorUsable(d, descriptorBlockBound()))
            break;
        GroupList.push_back({d.blockBitmap * SectorsPerBlock, d.inodeBitmap * SectorsPerBlock,
                             d.inodeTable * SectorsPerBlock});
    }
    GroupCount = static_cast<std::uint32_t>(GroupList.size());
    return GroupCount;
}

// ---- inodes ------------------------------------------------------------------------

std::optional<ext::Inode> ExtVolume::LoadInode(std::uint32_t number, ExtInodeCache* cache, bool* unreadable)
{
    ext::Inode inode;
    if (!LoadInode(number, inode, cache, unreadable))
        return std::nullopt;
    return inode;
}

bool ExtVolume::LoadInode(std::uint32_t number, ext::Inode& out, ExtInodeCache* cache, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (number == 0 || number > InodeCount || InodesPerGroup == 0 || InodeSize < ext::kInodeBaseBytes)
        return false;
    const std::uint32_t group = (number - 1) / InodesPerGroup;
    const std::uint32_t index = (number - 1) % InodesPerGroup;
    if (group >= GroupList.size())
        return false;
    if (GroupList[group].inodeTableSector == 0) {
        // The group's descriptor could not be read from any table.
        if (unreadable)
            *unreadable = true;
        return false;
    }
    const std::uint64_t offset = static_cast<std::uint64_t>(index) * InodeSize;
    const std::uint64_t sector = GroupList[group].inodeTableSector + offset / 512;
    const std::size_t within = static_cast<std::size_t>(offset % 512);
    const std::uint32_t sectors = static_cast<std::uint32_t>((within + InodeSize + 511) / 512);
    if (cache) {
        const ExtInodeCache::Chunk* chunk = inodeChunk(*cache, group, sector, sectors);
        if (!chunk)
            return LoadInode(number, out, nullptr, unreadable);
        const std::size_t first = static_cast<std::size_t>(sector - chunk->firstSector);
        for (std::size_t i = first; i < first + sectors; ++i) {
            if (chunk->bad[i]) {
                if (unreadable)
                    *unreadable = true;
                return false;
            }
        }
        // Assigned over the bytes `out` held: an inode filled again and
        // again keeps its buffer.
        const std::uint8_t* from = chunk->bytes.data() + first * 512 + within;
        out.number = number;
        out.bytes.assign(from, from + InodeSize);
        return true;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(sectors) * 512);
    if (!ReadSectors(sector, sectors, buffer.data())) {
        if (unreadable)
            *unreadable = true;
        return false;
    }
    out.number = number;
    out.bytes.assign(buffer.begin() + static_cast<std::ptrdiff_t>(within),
                     buffer.begin() + static_cast<std::ptrdiff_t>(within + InodeSize));
    return true;
}

const ExtInodeCache::Chunk* ExtVolume::inodeChunk(ExtInodeCache& cache, std::uint32_t group, std::uint64_t sector,
                                                   std::uint32_t sectors)
{
    ++cache.uses;
    for (ExtInodeCache::Chunk& chunk : cache.chunks) {
        if (chunk.sectors != 0 && sector >= chunk.firstSector && sector + sectors <= chunk.firstSector + chunk.sectors) {
            chunk.lastUse = cache.uses;
            return &chunk;
        }
    }
    // The aligned piece of the table that holds the inode: a block, 4 KiB
    // at least (the table starts on a block, and no inode crosses a piece).
    const std::uint64_t table = GroupList[group].inodeTableSector;
    const std::uint64_t tableSectors = (static_cast<std::uint64_t>(InodesPerGroup) * InodeSize + 511) / 512;
    const std::uint64_t unit = std::max<std::uint32_t>(SectorsPerBlock, 8);
    const std::uint64_t first = table + (sector - table) / unit * unit;
    const std::uint64_t tableEnd = table + tableSectors;
    auto pieceEnd = [&](std::uint64_t s, std::uint32_t n) {
        return std::min<std::uint64_t>(tableEnd, std::max<std::uint64_t>(first + ((s - first) / unit + 1) * unit, s + n));
    };
    std::uint64_t end = pieceEnd(sector, sectors);
    // Reaching on over the inodes the walk asks for next that lie close
    // behind, in this group's table.
    for (const std::uint32_t next : cache.ahead) {
        if (next == 0 || next > InodeCount)
            continue;
        if ((next - 1) / InodesPerGroup != group)
            break;
        const std::uint64_t offset = static_cast<std::uint64_t>((next - 1) % InodesPerGroup) * InodeSize;
        const std::uint64_t at = table + offset / 512;
        if (at < first)
            continue;
        const std::uint32_t n = static_cast<std::uint32_t>((offset % 512 + InodeSize + 511) / 512);
        if (at + n <= end)
            continue;
        const std::uint64_t reach = pieceEnd(at, n);
        if (at > end + ExtInodeCache::kGapSectors || reach - first > ExtInodeCache::kChunkSectors)
            break;
        end = reach;
    }
    // A source that ends inside the table: the piece ends with it.
    const std::uint64_t absolute = VolumeStartSector + first;
    if (absolute < first || absolute >= VolumeEndSector)
        return nullptr;
    end = std::min(end, first + (VolumeEndSector - absolute));
    if (end < sector + sectors)
        return nullptr;
    // The least recently used piece gives way.
    ExtInodeCache::Chunk* chunk = nullptr;
    if (cache.chunks.size() < ExtInodeCache::kChunks) {
        chunk = &cache.chunks.emplace_back();
    } else {
        chunk = &cache.chunks.front();
        for (ExtInodeCache::Chunk& c : cache.chunks)
            if (c.lastUse < chunk->lastUse)
                chunk = &c;
    }
    chunk->firstSector = first;
    chunk->sectors = static_cast<std::uint32_t>(end - first);
    chunk->lastUse = cache.uses;
    // Not cleared first: a sector the read does not give is marked bad,
    // and no inode is taken from it. A piece that cannot be read whole is
    // read sector by sector, and only the inodes in the sectors that stay
    // unreadable are lost.
    chunk->bytes.resize(static_cast<std::size_t>(chunk->sectors) * 512);
    readRetrying(absolute, chunk->sectors, chunk->bytes.data(), &chunk->bad);
    return chunk;
}

std::optional<ext::Inode> ExtVolume::ReadInode(std::uint32_t number, ExtInodeCache* cache, bool* unreadable)
{
    ext::Inode inode;
    if (!ReadInode(number, inode, cache, unreadable))
        return std::nullopt;
    return inode;
}

bool ExtVolume::ReadInode(std::uint32_t number, ext::Inode& inode, ExtInodeCache* cache, bool* unreadable)
{
    if (!LoadInode(number, inode, cache, unreadable))
        return false;
    if (inode.hasInlineData())
        return true;
    if (inode.hasExtentRoot())
        return ext::FirstExtentEntry(inode.blockArea(), ext::kInodeBlockBytes).has_value();
    if (inode.flags() & ext::kFlagExtents)
        return false;
    // A block map. Devices, pipes and sockets hold no data; a symbolic link
    // without blocks keeps its target in i_block.
    if (!inode.isRegular() && !inode.isDirectory() && !inode.isSymlink())
        return false;
    if (inode.isSymlink() && inode.blocksLo() == 0)
        return false;
    const std::uint64_t blocks = mapBlockBound();
    bool any = false;
    for (int i = 0; i < 15; ++i) {
        const std::uint32_t b = inode.block(i);
        if (b == 0)
            continue;
        if (b >= blocks)
            return false;
        any = true;
    }
    return any;
}

ExtFileMap ExtVolume::GetFileExtents(std::uint32_t number)
{
    const std::optional<ext::Inode> inode = LoadInode(number);
    if (!inode)
        return {};
    if (inode->hasInlineData()) {
        ExtFileMap map;
        if (std::optional<QByteArray> data = ext::InlineData(*inode)) {
            map.kind = ExtFileMap::Kind::Inline;
            map.inlineData = std::move(*data);
        } else {
            // The inode does not hold the bytes its size claims.
            map.incomplete = true;
        }
        return map;
    }
    return BuildRunList(*inode);
}

// ---- run lists ---------------------------------------------------------------------

struct ExtVolume::MapWalk {
    ExtFileMap map;
    std::unordered_set<std::uint64_t> visited;   // node and indirect blocks read
    std::uint64_t fileBlocks = UINT64_MAX;       // blocks of the file; no run starts at or past it
    std::uint64_t logical = 0;                   // next logical block (guessed block maps)
    std::uint64_t blocks = 0;                    // blocks that lie on the volume
    bool stopped = false;

    // Marks the map incomplete and ends the walk.
    void stop()
    {
        map.incomplete = true;
        stopped = true;
    }
    // Whether `block` may be read as a map block: on the volume, not read
    // before in this walk, and within the cap.
    bool enter(std::uint64_t block)
    {
        if (block == 0 || block >= blocks || visited.size() >= limits::kMaxExtMapBlocks ||
            !visited.insert(block).second) {
            stop();
            return false;
        }
        return true;
    }
    void append(std::uint64_t logicalBlock, std::uint64_t start, std::uint32_t count, bool unwritten)
    {
        if (logicalBlock >= fileBlocks || count == 0)
            return;
        if (fileBlocks - logicalBlock < count)
            count = static_cast<std::uint32_t>(fileBlocks - logicalBlock);
        map.kind = ExtFileMap::Kind::Runs;
        map.blockTotal += count;
        if (!map.runs.empty()) {
            ExtBlockRun& last = map.runs.back();
            if (last.unwritten == unwritten && last.logicalBlock + last.blockCount == logicalBlock &&
                last.startBlock + last.blockCount == start && last.blockCount <= UINT32_MAX - count) {
                last.blockCount += count;
                return;
            }
        }
        if (map.runs.size() >= limits::kMaxExtRunsPerFile) {
            map.blockTotal -= count;
            stop();
            return;
        }
        map.runs.push_back({logicalBlock, start, count, unwritten});
    }
};

void ExtVolume::walkExtentEntries(MapWalk& walk, const ext::ExtentNode& node)
{
    for (const ext::ExtentEntry& e : node.entries) {
        if (walk.stopped)
            return;
        if (node.depth == 0) {
            // An extent outside the volume ends the walk: what follows it is
            // not to be trusted either.
            if (e.block == 0 || e.block >= walk.blocks || walk.blocks - e.block < e.length) {
                walk.stop();
                return;
            }
            walk.append(e.logicalBlock, e.block, e.length, e.unwritten);
        } else {
            ReadExtentNode(walk, e.block, static_cast<std::uint16_t>(node.depth - 1));
        }
    }
}

void ExtVolume::ReadExtentNode(MapWalk& walk, std::uint64_t block, std::uint16_t depth)
{
    if (!walk.enter(block))
        return;
    std::vector<std::uint8_t> buffer;
    if (!readBlock(block, buffer)) {
        walk.map.unreadable = true;
        walk.stop();
        return;
    }
    const std::optional<ext::ExtentNode> node = ext::ParseExtentNode(buffer.data(), buffer.size());
    // A child must lie exactly one level below its parent; anything else is
    // a damaged or crafted tree (and could otherwise recurse without end).
    if (!node || node->depth != depth) {
        walk.stop();
        return;
    }
    walkExtentEntries(walk, *node);
}

void ExtVolume::walkBlockPointer(MapWalk& walk, std::uint32_t pointer, int level, std::uint64_t logical)
{
    if (walk.stopped || logical >= walk.fileBlocks || pointer == 0)   // 0: a hole
        return;
    if (pointer >= walk.blocks) {
        walk.stop();
        return;
    }
    if (level == 0) {
        walk.append(logical, pointer, 1, false);
        return;
    }
    if (!walk.enter(pointer))
        return;
    std::vector<std::uint8_t> buffer;
    if (!readBlock(pointer, buffer)) {
        walk.map.unreadable = true;
        walk.stop();
        return;
    }
    const std::uint64_t perBlock = blockBytes() / 4;
    std::uint64_t span = 1;
    for (int i = 1; i < level; ++i)
        span *= perBlock;
    for (std::uint64_t i = 0; i < perBlock && !walk.stopped; ++i)
        walkBlockPointer(walk, le32(buffer.data() + 4 * i), level - 1, logical + i * span);
}

ExtFileMap ExtVolume::BuildRunList(const ext::Inode& inode)
{
    MapWalk walk;
    walk.blocks = mapBlockBound();
    if (SectorsPerBlock == 0 || inode.bytes.size() < ext::kInodeBaseBytes)
        return {};
    if (inode.flags() & ext::kFlagExtents) {
        const std::optional<ext::ExtentNode> root = ext::ParseExtentNode(inode.blockArea(), ext::kInodeBlockBytes);
        if (!root)
            return {};
        walkExtentEntries(walk, *root);
        return std::move(walk.map);
    }
    // A block map: twelve direct blocks, then the single, double and triple
    // indirect blocks. A zero pointer is a hole; the map covers the file's size.
    const std::uint64_t size = inode.size();
    walk.fileBlocks = size / blockBytes() + (size % blockBytes() != 0 ? 1 : 0);
    const std::uint64_t perBlock = blockBytes() / 4;
    for (int i = 0; i < 12; ++i)
        walkBlockPointer(walk, inode.block(i), 0, static_cast<std::uint64_t>(i));
    walkBlockPointer(walk, inode.block(12), 1, 12);
    walkBlockPointer(walk, inode.block(13), 2, 12 + perBlock);
    walkBlockPointer(walk, inode.block(14), 3, 12 + perBlock + perBlock * perBlock);
    return std::move(walk.map);
}

// ---- deleted and carved files ------------------------------------------------------

bool ExtVolume::IsIndirectBlock(std::uint64_t block)
{
    const std::uint64_t blocks = volumeBlocks();
    if (block == 0 || block >= blocks)
        return false;
    std::vector<std::uint8_t> buffer;
    if (!readBlock(block, buffer))
        return false;
    if (le32(buffer.data()) == 0)
        return false;
    bool zeroSeen = false;
    for (std::size_t at = 0; at + 4 <= buffer.size(); at += 4) {
        const std::uint32_t entry = le32(buffer.data() + at);
        if (entry == 0)
            zeroSeen = true;
        else if (zeroSeen || entry >= blocks)
            return false;
    }
    return true;
}

// The indirect readers of a guessed block map: each entry in order is the
// next block of the file (level 1) or the next block of pointers one level
// down, up to the first 0 or an entry off the volume; true when the whole
// block was taken.
bool ExtVolume::readIndirectLevel(MapWalk& walk, std::uint64_t block, int level)
{
    if (!walk.enter(block))
        return false;
    std::vector<std::uint8_t> buffer;
    if (!readBlock(block, buffer)) {
        walk.map.unreadable = true;
        walk.stop();
        return false;
    }
    for (std::size_t at = 0; at + 4 <= buffer.size(); at += 4) {
        if (walk.stopped || walk.logical >= walk.fileBlocks)
            return false;
        const std::uint32_t entry = le32(buffer.data() + at);
        if (entry == 0 || entry >= walk.blocks)
            return false;
        if (level == 1)
            walk.append(walk.logical++, entry, 1, false);
        else
            readIndirectLevel(walk, entry, level - 1);
    }
    return true;
}

bool ExtVolume::ReadIndirectBlock(MapWalk& walk, std::uint64_t block) { return readIndirectLevel(walk, block, 1); }

bool ExtVolume::ReadDoubleIndirectBlock(MapWalk& walk, std::uint64_t block)
{
    return readIndirectLevel(walk, block, 2);
}

bool ExtVolume::ReadTripleIndirectBlock(MapWalk& walk, std::uint64_t block)
{
    return readIndirectLevel(walk, block, 3);
}

ExtRunList ExtVolume::GetBlockMapRuns(std::uint64_t size, std::uint64_t start)
{
    const std::uint64_t blocks = volumeBlocks();
    if (size == 0 || SectorsPerBlock == 0 || start == 0 || start >= blocks)
        return {};
    const std::uint64_t fileBlocks = size / blockBytes() + (size % blockBytes() != 0 ? 1 : 0);
    if (InodeSize != 128) {
        // ext4 allocates a file written in one piece as one extent.
        const std::uint64_t count = std::min<std::uint64_t>({fileBlocks, blocks - start, UINT32_MAX});
        return {ExtBlockRun{0, start, static_cast<std::uint32_t>(count), false}};
    }
    // ext2 and ext3 put the indirect block after the twelfth data block, and
    // the next indirect block after the blocks the previous one lists.
    MapWalk walk;
    walk.blocks = blocks;
    walk.fileBlocks = fileBlocks;
    for (std::uint64_t i = 0; i < 12 && start + i < blocks; ++i)
        walk.append(walk.logical++, start + i, 1, false);
    auto nextBlock = [&]() -> std::uint64_t {
        const ExtBlockRun& last = walk.map.runs.back();
        return last.startBlock + last.blockCount;
    };
    if (walk.logical < fileBlocks && start + 12 < blocks && IsIndirectBlock(start + 12) &&
        ReadIndirectBlock(walk, start + 12) && walk.logical < fileBlocks) {
        const std::uint64_t dind = nextBlock();
        if (IsIndirectBlock(dind) && ReadDoubleIndirectBlock(walk, dind) && walk.logical < fileBlocks) {
            const std::uint64_t tind = nextBlock();
            if (IsIndirectBlock(tind))
                ReadTripleIndirectBlock(walk, tind);
        }
    }
    return std::move(walk.map.runs);
}

void ExtVolume::RestoreGroups(std::vector<ExtGroupLocation> groups)
{
    if (groups.empty())
        return;
    GroupList = std::move(groups);
    GroupCount = static_cast<std::uint32_t>(GroupList.size());
}
