// The single sector entry point through which every disk, volume, disk image
// and reconstructed RAID volume is read, and the small raw-device helpers
// beside it.
//
// Sectors are 512 bytes; byte positions are sector * 512 in 64 bits. Every
// transfer is whole or failed: a failed read leaves the buffer zero-filled.
// Sources are only ever read: the one write path is a caller's own writable
// handle (an output file).
#pragma once

#include "platform/block_device.h"

#include <array>
#include <cstdint>

using DriveId = std::uint8_t;
using DeviceHandle = platform::BlockSource*;

// The drive id of the virtual RAID disk and its volumes (DiskRecord::driveNumber,
// VolumeRecord::diskId). It names no physical disk.
inline constexpr DriveId kVirtualRaidDriveId = 255;

// Dispatch, first rule that applies:
//  1. RAID mode on, or the virtual RAID disk's id whatever the mode: the
//     virtual RAID volume (reads only). A node of the virtual disk thus never
//     reads physical disk 127, even after the mode was switched off.
//  2. Image mode on: the disk-image file GlobalApp::drives.ImageFilePath (reads only).
//  3. driveId > 0x7F: physical disk driveId - 0x80 (on `handle` when given).
//  4. `handle` given: a transfer on that handle.
//  5. Otherwise volume slot driveId.
// Returns true only when every byte was transferred.
[[nodiscard]] bool ReadWriteSectors(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                      std::uint32_t bytes, DeviceHandle handle = nullptr, int write = 0);

// The same with a 64-bit sector number.
[[nodiscard]] inline bool ReadSectors(DriveId driveId, std::uint64_t sector, void* buffer, std::uint32_t bytes,
                        DeviceHandle handle = nullptr)
{
    return ReadWriteSectors(driveId, static_cast<std::uint32_t>(sector), static_cast<std::uint32_t>(sector >> 32),
                            buffer, bytes, handle, 0);
}

// Lets the cached pages of `bytes` bytes at `sector` of a drive go (a hint
// after a long sequential read; see BlockSource::dropCache). Goes where a read
// of the same arguments would go: nothing happens in the RAID and image read
// modes, whose sources other readers share.
void DropCachedSectors(DriveId driveId, std::uint64_t sector, std::uint64_t bytes, DeviceHandle handle = nullptr);

// Opens the device of a drive id read-only; null when it cannot be opened.
platform::BlockSourcePtr OpenDriveHandle(DriveId driveId, platform::ReadError* error = nullptr);

[[nodiscard]] bool ReadImageFileSectors(std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer, std::uint32_t bytes);
[[nodiscard]] bool ReadWritePhysicalDisk(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                           std::uint32_t bytes, DeviceHandle handle, int write);
[[nodiscard]] bool ReadWriteOnHandle(DeviceHandle handle, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                       std::uint32_t bytes, int write);
[[nodiscard]] bool ReadWriteVolumeOnce(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                         std::uint32_t bytes, int write);
[[nodiscard]] bool ReadWriteDriveOnce(DriveId driveId, std::uint32_t sectorLow, std::uint32_t sectorHigh, void* buffer,
                        std::uint32_t bytes, int write);

// Size of a drive in 512-byte sectors; 0 when it cannot be opened.
void GetDriveSectorCount(DriveId driveId, std::uint64_t& count);
void QueryDiskSectorCount(DriveId driveId, std::uint64_t& count);

// Fills the media tables for physical disks 0..127; true when a fixed disk exists.
bool CountDrivesByMediaType(std::uint8_t& fixedCount, std::uint8_t& removableCount);
extern std::array<std::uint8_t, 128> FixedMediaDrives;
extern std::array<std::uint8_t, 128> RemovableMediaDrives;

// A FAT boot sector's layout in 512-byte sectors, whatever the size of the
// volume's logical sectors (512 to 4,096 bytes).
struct FatBootSummary {
    std::uint8_t fatType = 0;            // 0 FAT12, 1 FAT16, 2 FAT32
    std::uint8_t sectorsPerCluster = 0;
    std::int32_t reservedSectors = 0;
    std::uint16_t rootDirSectors = 0;
    std::int32_t sectorsPerFat = 0;
    std::uint32_t rootCluster = 0;
    std::uint8_t mediaDescriptor = 0;
    std::uint32_t endOfChainMark = 0;
    // The FAT copies (1 to 4; 2 where the field holds another value).
    std::uint8_t fatCount = 2;
    // 512-byte sectors per logical sector (1, 2, 4 or 8; 1 where the field
    // holds another value).
    std::uint8_t sectorScale = 1;
    // The boot sector's total, in 512-byte sectors (0 when it gives none).
    std::uint64_t totalSectors = 0;
};

// The media bytes a FAT volume may carry: F0 and F8 to FF.
constexpr bool IsFatMediaByte(std::uint8_t b)
{
    return b == 0xF0 || b >= 0xF8;
}
// The first sector of a FAT copy: a media byte, then FF FF. A sector of FF
// bytes throughout (erased flash) is none.
bool StartsWithFatMedia(const std::uint8_t* sector);
// The 512-byte sectors per logical sector a FAT boot sector gives: 1, 2, 4
// or 8 for 512 to 4,096 bytes, 1 for any other value.
std::uint32_t FatSectorScale(const std::uint8_t* sector);
// The FAT copies a FAT boot sector gives: 1 to 4, else 2.
std::uint32_t FatCopyCount(const std::uint8_t* sector);

// The FAT type of a volume with this many data clusters, as the FAT format
// defines it: fewer than 4,085 clusters FAT12, fewer than 65,525 FAT16, else
// FAT32 (0 FAT12, 1 FAT16, 2 FAT32).
constexpr std::uint32_t kFat12ClusterLimit = 4085;
constexpr std::uint32_t kFat16ClusterLimit = 65525;
constexpr std::uint8_t FatTypeForClusterCount(std::uint64_t clusters)
{
    return clusters < kFat12ClusterLimit ? 0 : clusters < kFat16ClusterLimit ? 1 : 2;
}

// The FAT type a boot sector describes. A 16-bit sectors-per-FAT field of 0
// is the FAT32 layout, whatever its cluster count (small FAT32 volumes
// exist). Otherwise the cluster count its fields give decides; a boot
// sector without a usable total (no sector count, or one inside its own
// FATs and root) is FAT12 when its FAT has at most 12 sectors, else FAT16.
std::uint8_t FatTypeOfBootSector(const std::uint8_t* sector);

// True when the 512-byte sector passes the FAT boot-sector tests. The
// summary's sizes are in 512-byte sectors; a cluster of more than 64 KiB is
// refused.
bool ClassifyFatBootSector(const std::uint8_t* sector, FatBootSummary& out);
