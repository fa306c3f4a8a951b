/*
 * Routes requests for 512-byte sectors to the virtual RAID volume, the image file, an open handle
 * or a drive opened by its id, in that order of precedence, and interprets FAT boot sectors.
 * Image, handle and drive requests end in one transfer step that turns sectors into byte offsets
 * and, when a read fails, zeroes the buffer and notes the reason. The RAID and image modes are
 * process-wide flags that only the entry point and the cache drop look at; the narrower read
 * functions bypass them. The FAT helpers work on a sector already in memory and share one reading
 * of its sector size and FAT count.
 */
#include "core/sector_access.h"

#include "core/global_app.h"
#include "core/unreadable_ranges.h"

#include <algorithm>

#include <cstring>

// Both tables are indexed by physical disk number, not by drive id: disk 0, whose id is 0x80, is
// entry 0.
std::array<std::uint8_t, 128> FixedMediaDrives{};
std::array<std::uint8_t, 128> RemovableMediaDrives{};

namespace {

std::uint64_t sectorOf(std::uint32_t low, std::uint32_t high)
{
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low
    // 0 give sector 4,294,967,296.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// A failed read leaves no stale bytes and goes to the thread's record of
// unreadable ranges with its reason; a failed write leaves the caller's data
// alone.
bool fail(void* buffer, std::uint32_t bytes, int write, std::uint64_t sector = 0,
          platform::ReadError reason = platform::ReadError::None)
{
    if (write)
        return false;
    if (buffer && bytes)
        std::memset(buffer, 0, bytes);
    // Requests refused before any read, such as one for 0 bytes, pass no reason and so stay out of
    // the record.
    if (reason != platform::ReadError::None)
        NoteFailedRead(sector, bytes, reason);
    return false;
}

bool transfer(platform::BlockSource& source, std::uint64_t sector, void* buffer, std::uint32_t bytes, int write)
{
    // Keeps the multiplication below from wrapping round to a low offset, where a write would land
    // on the wrong sectors.
    if (sector > (UINT64_MAX / 512))
        return fail(buffer, bytes, write, sector, platform::ReadError::BeyondEnd);
    const std::uint64_t offset = sector * 512;
    if (write)
        return source.writeAt(offset, buffer, bytes);
    platform::ReadError error = platform::ReadError::None;
    if (source.readAt(offset, buffer, bytes, &error))
        return true;
    // A source may fail without giving a reason; Io takes its place, since None would keep the
    // failure out of the record.
    return fail(buffer, bytes, 0, sector, error == platform::ReadError::None ? platform::ReadError::Io : error);
}

} // namespace

bool ReadWriteSectors(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                      std::uint32_t bytes, DeviceHandle handle, int write)
{
    GlobalApp& app = GlobalAppInstance();
    // The virtual id reaches the RAID volume even while the mode is off; while it is on, every
    // other id and any handle are ignored.
    if (driveId == kVirtualRaidDriveId || app.raid.RaidSourceActive.load(std::memory_order_acquire)) {
        // As a signed number, a sector with its top bit set (high 0x80000000 or more) is negative
        // and is refused below.
        const auto sector = static_cast<std::int64_t>(sectorOf(sectorLow, sectorHigh));
        // The RAID and image modes are read-only: a write asked of them fails
        // instead of reading over the caller's data.
        if (write || sector < 0 || bytes == 0)
            return fail(buffer, bytes, write);
        if (!app.raidReader)
            return fail(buffer, bytes, 0, static_cast<std::uint64_t>(sector), platform::ReadError::NotOpen);
        // The reader answers only yes or no, so any failure inside it is noted as Io.
        if (!app.raidReader->ReadRaidVolume(static_cast<std::uint64_t>(sector), buffer, bytes))
            return fail(buffer, bytes, 0, static_cast<std::uint64_t>(sector), platform::ReadError::Io);
        return true;
    }
    if (app.drives.ImageSourceActive.load(std::memory_order_acquire)) {
        if (write)
            return fail(buffer, bytes, write);
        return ReadImageFileSectors(sectorLow, sectorHigh, buffer, bytes);
    }
    // Ids from 0x80 up are physical disks, lower ones volume slots. For both kinds a given handle
    // takes the place of opening the drive by id.
    if (driveId > 0x7F)
        return ReadWritePhysicalDisk(driveId, sectorLow, sectorHigh, buffer, bytes, handle, write);
    if (handle)
        return ReadWriteOnHandle(handle, sectorLow, sectorHigh, buffer, bytes, write);
    return ReadWriteVolumeOnce(driveId, sectorLow, sectorHigh, buffer, bytes, write);
}

void DropCachedSectors(DriveId driveId, std::uint64_t sector, std::uint64_t bytes, DeviceHandle handle)
{
    GlobalApp& app = GlobalAppInstance();
    // In these modes driveId does not name what the entry point reads, so there is nothing to drop
    // for it. The last test keeps the byte offset from overflowing.
    if (driveId == kVirtualRaidDriveId || app.raid.RaidSourceActive.load(std::memory_order_acquire) ||
        app.drives.ImageSourceActive.load(std::memory_order_acquire) || sector > UINT64_MAX / 512)
        return;
    if (handle) {
        handle->dropCache(sector * 512, bytes);
        return;
    }
    // The provider keeps one descriptor per source: this is the one reads use.
    if (platform::BlockSourcePtr source = OpenDriveHandle(driveId))
        source->dropCache(sector * 512, bytes);
}

platform::BlockSourcePtr OpenDriveHandle(DriveId driveId, platform::ReadError* error)
{
    platform::BlockDeviceProvider& devices = platform::blockDevices();
    // Id 0x80 is disk 0 and 0x81 is disk 1. The result can be null, so callers test it before use.
    if (driveId > 0x7F)
        return devices.openPhysicalDisk(driveId - 0x80, error);
    return devices.openVolumeSlot(driveId, error);
}

bool ReadImageFileSectors(std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer, std::uint32_t bytes)
{
    const QString path = GlobalAppInstance().drives.ImageFilePath;
    platform::ReadError error = platform::ReadError::None;
    platform::BlockSourcePtr image = platform::blockDevices().openPath(path, &error);
    if (!image)
        return fail(buffer, bytes, 0, sectorOf(sectorLow, sectorHigh), platform::ReadError::NotOpen);
    // Sectors map straight onto the file with no header skipped: sector 3 is read at byte 1,536.
    return transfer(*image, sectorOf(sectorLow, sectorHigh), buffer, bytes, 0);
}

bool ReadWriteOnHandle(DeviceHandle handle, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                       std::uint32_t bytes, int write)
{
    if (!handle)
        return fail(buffer, bytes, write, sectorOf(sectorLow, sectorHigh), platform::ReadError::NotOpen);
    return transfer(*handle, sectorOf(sectorLow, sectorHigh), buffer, bytes, write);
}

bool ReadWriteVolumeOnce(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                         std::uint32_t bytes, int write)
{
    platform::BlockSourcePtr source = OpenDriveHandle(driveId);
    if (!source)
        return fail(buffer, bytes, write, sectorOf(sectorLow, sectorHigh), platform::ReadError::NotOpen);
    return transfer(*source, sectorOf(sectorLow, sectorHigh), buffer, bytes, write);
}

bool ReadWriteDriveOnce(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                        std::uint32_t bytes, int write)
{
    // The volume path serves physical disks too, because OpenDriveHandle tells the two kinds of id
    // apart.
    return ReadWriteVolumeOnce(driveId, sectorLow, sectorHigh, buffer, bytes, write);
}

bool ReadWritePhysicalDisk(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                           std::uint32_t bytes, DeviceHandle handle, int write)
{
    // One attempt: a failed transfer is reported, not repeated.
    if (handle)
        return ReadWriteOnHandle(handle, sectorLow, sectorHigh, buffer, bytes, write);
    return ReadWriteDriveOnce(driveId, sectorLow, sectorHigh, buffer, bytes, write);
}

void QueryDiskSectorCount(DriveId driveId, std::uint64_t& count)
{
    // When the drive cannot be opened, count keeps the caller's value. A partial last sector is
    // not counted: 1,300 bytes give 2.
    platform::BlockSourcePtr source = OpenDriveHandle(driveId);
    if (source)
        count = source->sizeBytes() / 512;
}

void GetDriveSectorCount(DriveId driveId, std::uint64_t& count)
{
    // Zeroed first because the query leaves count alone on failure, so a drive that cannot be
    // opened reports 0.
    count = 0;
    QueryDiskSectorCount(driveId, count);
}

bool CountDrivesByMediaType(std::uint8_t& fixedCount, std::uint8_t& removableCount)
{
    FixedMediaDrives.fill(0);
    RemovableMediaDrives.fill(0);
    fixedCount = 0;
    removableCount = 0;
    for (const platform::PhysicalDiskInfo& disk : platform::blockDevices().physicalDisks()) {
        // The tables have 128 entries; a disk numbered outside them is neither marked nor counted.
        if (disk.number < 0 || disk.number >= 128)
            continue;
        const auto n = static_cast<std::size_t>(disk.number);
        if (disk.media == platform::MediaType::Fixed) {
            FixedMediaDrives[n] = 1;
            ++fixedCount;
        } else if (disk.media == platform::MediaType::Removable) {
            RemovableMediaDrives[n] = 1;
            ++removableCount;
        }
    }
    // False also when only removable disks were found, so removableCount must be looked at
    // separately.
    return fixedCount != 0;
}

// Needs 512 readable bytes at s. A sector filled with 0xFF would pass the three-byte test, so a
// media byte of 0xFF also needs some other value later in the sector.
bool StartsWithFatMedia(const std::uint8_t* s)
{
    if (!IsFatMediaByte(s[0]) || s[1] != 0xFF || s[2] != 0xFF)
        return false;
    return s[0] != 0xFF || std::any_of(s + 3, s + 512, [](std::uint8_t b) { return b != 0xFF; });
}

std::uint32_t FatSectorScale(const std::uint8_t* sector)
{
    // The little-endian logical sector size in units of 512: bytes 00 10 are 4,096 and give 8. Any
    // unlisted value counts as 512, so the scale is never 0.
    switch (sector[0x0B] | (sector[0x0C] << 8)) {
    case 1024:
        return 2;
    case 2048:
        return 4;
    case 4096:
        return 8;
    default:
        return 1;
    }
}

std::uint32_t FatCopyCount(const std::uint8_t* sector)
{
    // A count outside 1 to 4 is taken as the usual two copies, so a 0 here cannot place the data
    // area at the start of the FATs.
    return sector[0x10] >= 1 && sector[0x10] <= 4 ? sector[0x10] : 2;
}

std::uint8_t FatTypeOfBootSector(const std::uint8_t* sector)
{
    const auto u16 = [&](int off) { return static_cast<std::uint32_t>(sector[off] | (sector[off + 1] << 8)); };
    const std::uint32_t sectorsPerFat = u16(0x16);
    // FAT32 leaves this 16-bit size at 0 and keeps its FAT size at 0x24. The results 0, 1 and 2
    // stand for FAT12, FAT16 and FAT32.
    if (sectorsPerFat == 0)
        return 2;
    std::uint64_t total = u16(0x13);
    if (total == 0)
        total = static_cast<std::uint64_t>(u16(0x20)) | (static_cast<std::uint64_t>(u16(0x22)) << 16);
    // Counted in the volume's own logical sectors, which the cluster count
    // does not depend on.
    const std::uint32_t bytesPerSector = 512 * FatSectorScale(sector);
    // Reserved sectors, FATs and the root directory rounded up to whole sectors. A floppy with 1
    // reserved sector, 2 FATs of 9 and 224 root entries gives 1 + 18 + 14 = 33; of 2,880 sectors,
    // 2,847 remain for clusters.
    const std::uint64_t dataStart = u16(0x0E) + static_cast<std::uint64_t>(FatCopyCount(sector)) * sectorsPerFat +
                                    (u16(0x11) * 32ull + bytesPerSector - 1) / bytesPerSector;
    const std::uint32_t spc = sector[0x0D];
    // No cluster count can be formed here: the division would be by zero or the unsigned
    // difference would wrap. The FAT's size in 512-byte sectors decides instead.
    if (spc == 0 || total <= dataStart)
        return sectorsPerFat * FatSectorScale(sector) <= 12 ? 0 : 1;
    return FatTypeForClusterCount((total - dataStart) / spc);
}

bool ClassifyFatBootSector(const std::uint8_t* sector, FatBootSummary& out)
{
    const auto s16 = [&](int off) {
        return static_cast<std::int32_t>(static_cast<std::int16_t>(sector[off] | (sector[off + 1] << 8)));
    };
    const auto u16 = [&](int off) { return static_cast<std::uint32_t>(sector[off] | (sector[off + 1] << 8)); };
    const auto u32 = [&](int off) {
        return static_cast<std::uint32_t>(sector[off]) | (static_cast<std::uint32_t>(sector[off + 1]) << 8) |
               (static_cast<std::uint32_t>(sector[off + 2]) << 16) | (static_cast<std::uint32_t>(sector[off + 3]) << 24);
    };

    // Every size below is taken to 512-byte sectors.
    const std::uint32_t scale = FatSectorScale(sector);
    out.sectorScale = static_cast<std::uint8_t>(scale);
    out.fatCount = static_cast<std::uint8_t>(FatCopyCount(sector));
    // Set before the checks: a refusal over the cluster size leaves type 1 and cluster size 0,
    // while the fields filled further down keep the caller's values.
    out.fatType = 1;
    out.sectorsPerCluster = 0;
    switch (sector[0x0D]) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
        break;
    default:
        return false;
    }
    // Clusters of up to 64 KiB.
    if (sector[0x0D] * scale > 128)
        return false;
    // The check above keeps the product within a byte: 16 * 8 = 128 passes, whereas 32 * 8 = 256
    // would be stored as 0.
    out.sectorsPerCluster = static_cast<std::uint8_t>(sector[0x0D] * scale);
    out.sectorsPerFat = s16(0x16) * static_cast<std::int32_t>(scale);
    out.reservedSectors = s16(0x0E) * static_cast<std::int32_t>(scale);
    out.mediaDescriptor = sector[0x15];
    const std::uint32_t bytesPerSector = 512 * scale;
    // Rounded up in logical sectors first, then scaled: 512 entries with 4,096-byte sectors fill 4
    // of them, which is 32 sectors of 512.
    out.rootDirSectors = static_cast<std::uint16_t>((u16(0x11) * 32 + bytesPerSector - 1) / bytesPerSector * scale);
    out.totalSectors = static_cast<std::uint64_t>(u16(0x13) != 0 ? u16(0x13) : u32(0x20)) * scale;
    out.rootCluster = 0;
    out.endOfChainMark = 0xFFF8;

    // Takes the raw sector, not the scaled fields above, as it counts in logical sectors.
    out.fatType = FatTypeOfBootSector(sector);

    switch (out.fatType) {
    case 0:
        out.endOfChainMark = 0xFF8;
        return true;
    // The cast also refuses a negative size: a stored 0xFFFF is -1 at scale 1 and becomes
    // 4,294,967,295.
    case 1:
        // 65,536 two-byte entries (256 sectors), with some room over.
        return static_cast<std::uint32_t>(out.sectorsPerFat) < 266;
    // FAT32 keeps its root directory in a cluster chain, so it has no fixed root area, and its
    // first cluster must be at least 2 because entries 0 and 1 are reserved. The size test uses
    // the value before it is capped to fit the signed field.
    default: {
        out.rootDirSectors = 0;
        const std::uint64_t perFat = static_cast<std::uint64_t>(u32(0x24)) * scale;
        out.sectorsPerFat = static_cast<std::int32_t>(std::min<std::uint64_t>(perFat, INT32_MAX));
        out.rootCluster = u32(0x2C);
        out.endOfChainMark = 0x0FFFFFF8;
        return perFat > 266 && out.rootCluster >= 2;
    }
    }
}
