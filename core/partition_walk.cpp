#include "core/partition_walk.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "core/sector_access.h"
#include "core/zero_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Type GUIDs as stored on disk (first three fields little-endian).
constexpr std::array<std::uint8_t, 16> kGuidLinuxFileSystem = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                                               0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
constexpr std::array<std::uint8_t, 16> kGuidBasicData = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                                         0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

void walkGpt(const SectorReader& read, PartitionWalkContext& ctx, PartitionTableVisitor& visitor)
{
    // Several protective entries in one MBR describe the same GPT once.
    if (ctx.gptWalked)
        return;
    ctx.gptWalked = true;
    ReadGptEntries(read, ctx.diskSectors, [&](const GptArrayEntry& e) {
        GptEntry entry;
        entry.firstSector = e.firstSector;
        entry.lastSector = e.lastSector;
        if (e.typeGuid == kGuidLinuxFileSystem)
            entry.type = GptPartitionType::LinuxFileSystem;
        else if (e.typeGuid == kGuidBasicData)
            entry.type = GptPartitionType::BasicData;
        visitor.onGptEntry(entry, ctx);
    });
}

} // namespace

std::uint32_t GptCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

// Where a GPT header puts its entry array, and what the header promises
// about it.
struct GptArrayPlace {
    std::uint64_t start = 2;
    std::uint32_t count = 128;
    std::uint32_t entryBytes = 128;
    std::uint32_t crc = 0;
    std::uint64_t firstUsable = 0, lastUsable = 0;
    bool headerCrcOk = false;
    bool fieldsPlausible = false;
};

GptArrayPlace gptArrayPlace(const std::uint8_t* header, std::uint64_t diskSectors)
{
    GptArrayPlace p;
    p.start = bytes::le64(header + 72);
    p.count = bytes::le32(header + 80);
    p.entryBytes = bytes::le32(header + 84);
    p.crc = bytes::le32(header + 88);
    p.firstUsable = bytes::le64(header + 40);
    p.lastUsable = bytes::le64(header + 48);
    const std::uint32_t headerBytes = bytes::le32(header + 12);
    if (headerBytes >= 92 && headerBytes <= 512) {
        std::array<std::uint8_t, 512> copy{};
        std::memcpy(copy.data(), header, headerBytes);
        std::memset(copy.data() + 16, 0, 4);
        p.headerCrcOk = GptCrc32(copy.data(), headerBytes) == bytes::le32(header + 16);
    }
    p.fieldsPlausible = p.start >= 2 && p.count != 0 && p.entryBytes >= 128 &&
                        p.entryBytes <= limits::kMaxGptEntryBytes && p.entryBytes % 8 == 0 &&
                        (diskSectors == 0 || p.start < diskSectors);
    if (!p.fieldsPlausible) {
        p.start = 2;
        p.count = 128;
        p.entryBytes = 128;
    }
    return p;
}

// The array a header places, whole (nothing when any of it cannot be read
// or it is larger than the cap).
std::optional<std::vector<std::uint8_t>> readGptArray(const SectorReader& read, const GptArrayPlace& p,
                                                      std::uint64_t diskSectors)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(p.count) * p.entryBytes;
    const std::uint64_t sectors = (bytes + 511) / 512;
    if (p.count > limits::kMaxGptEntries || (diskSectors != 0 && (p.start >= diskSectors || sectors > diskSectors - p.start)))
        return std::nullopt;
    std::vector<std::uint8_t> array(static_cast<std::size_t>(sectors * 512));
    if (!read(p.start, array.data(), static_cast<std::uint32_t>(array.size())))
        return std::nullopt;
    array.resize(static_cast<std::size_t>(bytes));
    return array;
}

} // namespace

bool ReadGptEntries(const SectorReader& read, std::uint64_t diskSectors,
                    const std::function<void(const GptArrayEntry&)>& visit)
{
    std::array<std::uint8_t, 512> header{};
    if (!read(1, header.data(), 512) || !SectorTextAt(header.data(), 0, "EFI PART"))
        return false;

    GptArrayPlace place = gptArrayPlace(header.data(), diskSectors);
    // An array whose checksum fails is replaced by the backup header's when
    // that one's checksums hold; otherwise its entries are taken one by one,
    // each only inside the usable sectors and the disk.
    bool checkEach = false;
    std::optional<std::vector<std::uint8_t>> whole;
    if (place.fieldsPlausible && place.headerCrcOk) {
        whole = readGptArray(read, place, diskSectors);
        if (whole && GptCrc32(whole->data(), whole->size()) != place.crc)
            whole.reset();
    }
    if (!whole) {
        const std::uint64_t alternate = bytes::le64(header.data() + 32);
        std::array<std::uint8_t, 512> backup{};
        for (const std::uint64_t at : {alternate, diskSectors != 0 ? diskSectors - 1 : 0}) {
            if (at < 2 || (diskSectors != 0 && at >= diskSectors) || !read(at, backup.data(), 512) ||
                !SectorTextAt(backup.data(), 0, "EFI PART"))
                continue;
            const GptArrayPlace other = gptArrayPlace(backup.data(), diskSectors);
            if (!other.fieldsPlausible || !other.headerCrcOk)
                continue;
            auto array = readGptArray(read, other, diskSectors);
            if (array && GptCrc32(array->data(), array->size()) == other.crc) {
                place = other;
                whole = std::move(array);
                break;
            }
        }
        checkEach = !whole;
    }
    if (checkEach) {
        // The header's usable range when it is sane, else the disk.
        const std::uint64_t lastSector = diskSectors != 0 ? diskSectors - 1 : UINT64_MAX;
        if (!place.headerCrcOk || place.firstUsable < 2 || place.lastUsable < place.firstUsable ||
            place.lastUsable > lastSector) {
            place.firstUsable = 2;
            place.lastUsable = lastSector;
        }
    }
    std::uint32_t count = place.count;
    const std::uint32_t entryBytes = place.entryBytes;
    const std::uint64_t arrayStart = place.start;
    count = std::min(count, limits::kMaxGptEntries);
    // The array ends at the disk's end, whatever the count claims.
    const std::uint64_t arrayBytes = static_cast<std::uint64_t>(count) * entryBytes;
    std::uint64_t arraySectors = (arrayBytes + 511) / 512;
    if (diskSectors != 0)
        arraySectors = std::min(arraySectors, diskSectors > arrayStart ? diskSectors - arrayStart : 0);
    // Entry `i` at `e` to the visitor, unless it is empty or cannot be a
    // partition.
    const auto visitEntry = [&](std::uint32_t i, const std::uint8_t* e) {
        if (AllZeroBytes(e, 16))
            return;
        GptArrayEntry entry;
        entry.index = i;
        std::memcpy(entry.typeGuid.data(), e, 16);
        entry.firstSector = bytes::le64(e + 32);
        entry.lastSector = bytes::le64(e + 40);
        // A last sector before the first would make the count wrap.
        if (entry.lastSector < entry.firstSector)
            return;
        if (checkEach && (entry.firstSector < place.firstUsable || entry.lastSector > place.lastUsable))
            return;
        entry.raw = e;
        visit(entry);
    };
    if (whole) {
        // Checked whole: its entries as they stand.
        for (std::uint32_t i = 0; i < count; ++i)
            visitEntry(i, whole->data() + static_cast<std::size_t>(i) * entryBytes);
        return true;
    }

    // Read in pieces of whole sectors; an entry may straddle two sectors,
    // so a piece carries the bytes of the entries it completes.
    constexpr std::uint64_t kPieceSectors = 64;
    std::vector<std::uint8_t> piece;
    std::uint64_t pieceFirstByte = 0;   // array offset of piece[0]
    bool pieceRead = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(i) * entryBytes;
        if (at + 128 > arraySectors * 512)
            break;
        if (piece.empty() || at < pieceFirstByte || at + 128 > pieceFirstByte + piece.size()) {
            const std::uint64_t firstSector = at / 512;
            const std::uint64_t sectors = std::min(kPieceSectors, arraySectors - firstSector);
            piece.assign(static_cast<std::size_t>(sectors * 512), 0);
            pieceFirstByte = firstSector * 512;
            pieceRead = read(arrayStart + firstSector, piece.data(), static_cast<std::uint32_t>(piece.size()));
            if (at + 128 > pieceFirstByte + piece.size())
                break;
        }
        // The entries of an unreadable piece are unknown, not the end.
        if (pieceRead)
            visitEntry(i, piece.data() + (at - pieceFirstByte));
    }
    return true;
}

std::uint32_t GetMbrEntryStartLba(const std::uint8_t* entry)
{
    return bytes::le32(entry + 8);
}

void WalkPartitionTables(const SectorReader& read, PartitionWalkContext& ctx, std::uint64_t tableSector,
                         PartitionTableVisitor& visitor)
{
    if (ctx.tablesRead >= limits::kMaxPartitionTables)
        return;
    if (!ctx.visitedTables.insert(tableSector).second)
        return;
    ++ctx.tablesRead;

    // A fresh buffer per table: a failed read means no entries, never the
    // entries of the table read before.
    std::array<std::uint8_t, 512> sector{};
    if (!read(tableSector, sector.data(), 512))
        return;

    if (tableSector == 0 && ctx.MbrWalkDepth == 0) {
        if (std::optional<WholeVolume> volume = ClassifyWholeVolumeBootSector(sector.data())) {
            visitor.onWholeVolume(*volume, ctx);
            return;
        }
    }
    visitor.onTable(sector.data(), tableSector, ctx);

    for (int slot = 0; slot < 4; ++slot) {
        const std::uint8_t* e = sector.data() + 446 + 16 * slot;
        const std::uint8_t type = e[4];
        const std::uint32_t relStart = GetMbrEntryStartLba(e);
        if (type == 0x05 || type == 0x0F) {
            std::uint64_t next = 0;
            if (ctx.MbrWalkExtendedStart == 0) {
                ctx.MbrWalkExtendedStart = relStart;
                next = ctx.MbrWalkBaseSector + relStart;
            } else {
                next = ctx.MbrWalkExtendedStart + relStart;
            }
            if (ctx.MbrWalkDepth >= limits::kMaxPartitionTableDepth)
                continue;
            const std::uint64_t savedBase = ctx.MbrWalkBaseSector;
            ++ctx.MbrWalkDepth;
            ctx.MbrWalkBaseSector = next;
            WalkPartitionTables(read, ctx, next, visitor);
            --ctx.MbrWalkDepth;
            ctx.MbrWalkBaseSector = savedBase;
        } else if (type == 0xEE) {
            if (tableSector == 0)
                walkGpt(read, ctx, visitor);
        } else {
            MbrEntry entry;
            entry.tableSector = tableSector;
            entry.slot = slot;
            entry.type = type;
            entry.start = ctx.MbrWalkBaseSector + relStart;
            entry.count = bytes::le32(e + 12);
            visitor.onMbrEntry(entry, ctx);
        }
    }
}

std::uint32_t ExtSectorsPerBlock(const std::uint8_t* sb)
{
    // 2 x 2^s_log_block_size: 2, 4 or 8 sectors (1, 2 or 4 KiB blocks).
    const auto log = static_cast<std::int32_t>(bytes::le32(sb + 24));
    if (log < 0 || log > 2)
        return 0;
    return 2u << log;
}

std::uint64_t CheckExtSuperblock(const std::uint8_t* sb, std::uint64_t volumeSectors)
{
    const std::uint32_t sectorsPerBlock = ExtSectorsPerBlock(sb);
    if (sectorsPerBlock == 0)
        return 0;
    const std::uint32_t blockBytes = sectorsPerBlock * 512;
    const std::uint64_t blocks = (static_cast<std::uint64_t>(bytes::le32(sb + 336)) << 32) | bytes::le32(sb + 4);
    const std::uint32_t inodes = bytes::le32(sb + 0);
    const std::uint32_t firstDataBlock = bytes::le32(sb + 20);
    const std::uint32_t blocksPerGroup = bytes::le32(sb + 32);
    const std::uint32_t inodesPerGroup = bytes::le32(sb + 40);
    if (blocks == 0 || inodes == 0 || firstDataBlock >= blocks)
        return 0;
    // A file system of one block group has blocks per group >= blocks and
    // inodes per group == inodes; both are valid. A group's inode bitmap is
    // one block. (As many inodes as blocks is common: mke2fs gives a 256 MiB
    // volume of 4 KiB blocks and 128-byte inodes 65,536 of each.)
    if (blocksPerGroup == 0 || inodesPerGroup == 0 || inodesPerGroup > inodes ||
        inodesPerGroup > 8u * blockBytes)
        return 0;
    if (blocks > UINT64_MAX / sectorsPerBlock)
        return 0;
    // Revision 0 file systems have 128-byte inodes whatever the field says.
    if (bytes::le32(sb + 76) != 0) {
        const std::uint32_t inodeSize = bytes::le16(sb + 88);
        if (inodeSize < 128 || inodeSize > blockBytes || (inodeSize & (inodeSize - 1)) != 0)
            return 0;
    }
    // 64-bit file systems (incompatible feature 0x80) carry the descriptor
    // size; the others use 32-byte descriptors whatever the field says.
    if (bytes::le32(sb + 96) & 0x80) {
        const std::uint32_t descSize = bytes::le16(sb + 254);
        if (descSize < 64 || descSize > 1024 || (descSize & (descSize - 1)) != 0)
            return 0;
    }
    // The groups that hold the inodes must exist among the groups of blocks.
    const std::uint64_t inodeGroups = (static_cast<std::uint64_t>(inodes) + inodesPerGroup - 1) / inodesPerGroup;
    const std::uint64_t blockGroups = (blocks - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
    if (inodeGroups > blockGroups)
        return 0;
    if (volumeSectors != 0) {
        const std::uint64_t volumeBlocks = volumeSectors / sectorsPerBlock;
        if (inodesPerGroup > volumeBlocks || inodes > volumeBlocks || inodeGroups > volumeBlocks)
            return 0;
    }
    return blocks * sectorsPerBlock;
}

bool LooksLikeExtPartition(const std::uint8_t* p)
{
    if (SectorTextAt(p, 3, "NTFS") || SectorTextAt(p, 3, "MS") || SectorTextAt(p, 3, "EXFAT"))
        return false;
    return p[1080] == 0x53 && p[1081] == 0xEF;
}

std::optional<WholeVolume> ClassifyWholeVolumeBootSector(const std::uint8_t* b)
{
    const bool fatLike = (b[17] == 0 || b[510] == 0) && (b[18] == 0 || b[18] == 2) && IsFatMediaByte(b[21]);
    WholeVolume v;
    if (fatLike) {
        // Clusters of 2 to 64 KiB, of logical sectors of 512 to 4,096 bytes.
        const std::uint32_t scale = FatSectorScale(b);
        const std::uint8_t spc = b[13];
        const std::uint32_t clusterSectors = spc * scale;
        if ((spc & (spc - 1)) != 0 || clusterSectors < 4 || clusterSectors > 128)
            return std::nullopt;
        if ((SectorTextAt(b, 82, "FAT3") && b[86] == '2') || (SectorTextAt(b, 54, "FAT1") && b[58] == '6')) {
            // Volumes below 65,536 sectors keep their size in the 16-bit
            // field; counted in 512-byte sectors.
            std::uint64_t count = bytes::le32(b + 32);
            if (count == 0)
                count = bytes::le16(b + 19);
            v = {0, 2, QStringLiteral("FAT"), count * scale};
        } else if (SectorTextAt(b, 3, "NTFS")) {
            v = {7, 4, QStringLiteral("NTFS"), bytes::le64(b + 40)};
        } else {
            return std::nullopt;
        }
    } else if (SectorTextAt(b, 3, "EXFA") && b[7] == 'T') {
        v = {3, 3, QStringLiteral("exFAT"), bytes::le64(b + 72)};
    } else {
        return std::nullopt;
    }
    if (v.sectorCount == 0)
        return std::nullopt;
    return v;
}

QString ExtMountPathFromSuperblock(const std::uint8_t* sb)
{
    std::size_t off = 0;
    if (sb[136] == '/')
        off = 136;
    else if (sb[120] == '/')
        off = 120;
    else
        return {};
    std::size_t len = 0;
    while (len < 16 && sb[off + len] != 0)
        ++len;
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(sb + off), static_cast<qsizetype>(len));
}

// ---- ext partitions of a disk ------------------------------------------------

namespace {

class LinuxPartitionVisitor final : public PartitionTableVisitor {
public:
    LinuxPartitionVisitor(const SectorReader& read, std::uint8_t driveId) : m_read(read), m_driveId(driveId) {}

    std::vector<LinuxPartitionEntry> entries;

    void onTable(const std::uint8_t* sector, std::uint64_t tableSector, PartitionWalkContext&) override
    {
        // An ext file system on the whole disk: sector 0 holds no entry at all.
        // A table with a gap (a deleted first partition) is still a table.
        if (tableSector != 0)
            return;
        for (int slot = 0; slot < 4; ++slot)
            if (sector[446 + 16 * slot + 4] != 0)
                return;
        std::array<std::uint8_t, 512> sb{};
        if (!m_read(2, sb.data(), 512) || sb[56] != 0x53 || sb[57] != 0xEF)
            return;
        if (const std::uint64_t size = CheckExtSuperblock(sb.data()))
            add(0, size, size);
    }

    void onMbrEntry(const MbrEntry& e, PartitionWalkContext& ctx) override
    {
        switch (e.type) {
        case 0x83:
            add(e.start, e.count, e.start + e.count);
            ++ctx.MbrWalkPartitionCount;
            break;
        case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x42: case 0x86: case 0x87:
            if (holdsExt(e.start)) {
                add(e.start, e.count, e.start + e.count);
                ++ctx.MbrWalkPartitionCount;
            }
            break;
        default:
            break;
        }
    }

    void onGptEntry(const GptEntry& e, PartitionWalkContext& ctx) override
    {
        if (e.type == GptPartitionType::LinuxFileSystem ||
            (e.type == GptPartitionType::BasicData && holdsExt(e.firstSector))) {
            add(e.firstSector, e.lastSector - e.firstSector + 1, e.lastSector);
            ++ctx.MbrWalkPartitionCount;
        }
    }

private:
    bool holdsExt(std::uint64_t start)
    {
        std::array<std::uint8_t, 1536> buf{};
        return m_read(start, buf.data(), 1536) && LooksLikeExtPartition(buf.data());
    }

    void add(std::uint64_t start, std::uint64_t count, std::uint64_t end)
    {
        LinuxPartitionEntry entry;
        entry.startSector = start;
        entry.sectorCount = count;
        entry.endSector = end;
        entry.partitionType = 0x83;
        entry.driveId = m_driveId;
        entries.push_back(entry);
    }

    const SectorReader& m_read;
    std::uint8_t m_driveId;
};

} // namespace

std::vector<LinuxPartitionEntry> ScanMbrForLinuxPartitions(const SectorReader& read, std::uint8_t driveId,
                                                           PartitionWalkContext& ctx)
{
    LinuxPartitionVisitor visitor(read, driveId);
    WalkPartitionTables(read, ctx, 0, visitor);
    return std::move(visitor.entries);
}
