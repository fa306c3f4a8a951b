// Block-device layer: every byte the program reads from a disk, a volume or a
// disk-image file comes through a BlockSource obtained from the process's
// BlockDeviceProvider.
//
// Contract for implementations:
//  - Sources are opened read-only (O_RDONLY | O_CLOEXEC) and never written.
//  - readAt() succeeds only when every byte asked for was read. Partial reads
//    and EINTR are retried; on failure the whole buffer is zero-filled and the
//    error says why (I/O error, beyond the end, truncated image, not open).
//  - readAt() is safe to call from several threads at once (positioned reads,
//    no shared file position).
//
// Two providers exist: the Linux one (block devices under /dev, numbered from
// sysfs) and the image-backed one, which presents image files as physical
// disks and volume slots so that everything above this layer runs in tests
// without root. The program picks the Linux one at start-up; only tests and
// test tools install the image-backed one.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class ReadError : std::uint8_t {
    None = 0,
    NotOpen,     // the source could not be opened (missing, no rights)
    Io,          // the device reported an error
    BeyondEnd,   // the range starts or ends past the end of a device
    Truncated,   // the range ends past the end of an image file
    ReadOnly,    // a write was asked of a source opened for reading
};

const char* readErrorText(ReadError error);

class BlockSource {
public:
    virtual ~BlockSource() = default;

    // Reads exactly `bytes` bytes at byte `offset`. On failure the buffer is
    // zero-filled and false is returned; *error (if given) says why.
    virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes,
                        ReadError* error = nullptr) = 0;

    // Writes are refused by every source; only output files opened with
    // openOutputFile() accept them.
    virtual bool writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes,
                         ReadError* error = nullptr);

    // Tells the system that `bytes` bytes at `offset` will not be read again
    // soon, so their cached pages may go (a long sequential copy then does
    // not push everything else out of memory). Only a hint: nothing is
    // reported, and the next read works as before. Does nothing by default.
    virtual void dropCache(std::uint64_t offset, std::uint64_t bytes);

    virtual std::uint64_t sizeBytes() const = 0;
    virtual QString path() const = 0;
};

using BlockSourcePtr = std::shared_ptr<BlockSource>;

enum class MediaType : std::uint8_t { None = 0, Fixed, Removable };

struct PhysicalDiskInfo {
    int number = -1;           // 0..127, the n of DriveId 0x80 + n
    QString devicePath;        // /dev/sda, or the image file
    QString name;              // sda, nvme0n1, or the image file name
    MediaType media = MediaType::None;
    std::uint64_t sizeBytes = 0;
    QString backingFile;       // the image file behind a loop device; empty for other disks
    bool accessDenied = false; // the device exists but this process may not read it
    std::uint64_t deviceNumber = 0;   // the device's dev_t; 0 for an image file standing in for a disk
};

// The image file behind a loop device, from the backing file sysfs gives:
// the path it was attached with, and whether the kernel has marked it
// " (deleted)" since (the file was removed while attached).
struct LoopImageFile {
    QString path;
    bool deleted = false;
};
LoopImageFile loopImageFile(const QString& backingFile);

// A volume the system shows: a partition of a physical disk, a disk that is
// one volume without a partition table, or a device-mapper / md volume.
struct VolumeInfo {
    QString name;                    // sda1, nvme0n1p2, dm-0; for an image partition "<file>p<n>"
    QString devicePath;              // its own device node; empty when it has none
    int diskNumber = -1;             // the physical disk it lies on; -1 for dm/md volumes
    bool wholeDisk = false;          // the disk itself holds the file system
    std::uint64_t startSector = 0;   // on its disk, 512-byte sectors
    std::uint64_t sectorCount = 0;
    bool probed = false;             // the file-system probe could read it
    QString fsType;                  // libblkid TYPE (vfat, ntfs, exfat, ext4, ...); empty when none found
    QString fsVersion;               // libblkid VERSION (FAT12, FAT16, FAT32 for vfat)
    QString label;
    QString mountPoint;              // empty when not mounted
    std::uint64_t totalBytes = 0;    // of the mounted file system (statvfs); 0 when not mounted
    std::uint64_t freeBytes = 0;
    bool removable = false;          // its disk reports removable media
    int slaveCount = 0;              // devices below a dm/md volume
    QString backingFile;             // the image file of the loop device it lies on
    // Its device did not answer the probe in the listing's bound (see
    // platform/device_calls.h): type and label are what udev knows, if anything.
    bool notAnswering = false;
};

// The mounted file system a folder lies on, as the mount table shows it at
// the moment it is asked.
struct PathVolume {
    QString mountPoint;
    QString fsType;                  // the mount table's type: ext4, vfat, btrfs, tmpfs, fuseblk, ...
    QString devicePath;              // the mounted device; empty for file systems of no device
    int diskNumber = -1;             // the physical disk the device lies on; -1 for none
    bool wholeDisk = false;          // the device is that disk itself
    std::uint64_t startSector = 0;   // on that disk, 512-byte sectors
};

class BlockDeviceProvider {
public:
    virtual ~BlockDeviceProvider() = default;

    // Physical disk n (0..127). Returns null when there is no such disk or it
    // cannot be opened; *error says which.
    virtual BlockSourcePtr openPhysicalDisk(int number, ReadError* error = nullptr) = 0;
    // Volume slot 0..25 (what the drive letters A..Z were).
    virtual BlockSourcePtr openVolumeSlot(int slot, ReadError* error = nullptr) = 0;
    // Any file or device by path (disk images, RAID members given by path).
    virtual BlockSourcePtr openPath(const QString& path, ReadError* error = nullptr) = 0;

    // The physical disks in number order.
    virtual std::vector<PhysicalDiskInfo> physicalDisks() = 0;

    // The volumes in enumeration order: per disk in number order its
    // partitions by number (or the disk itself when it is one volume), then
    // the volumes that lie on no single disk.
    virtual std::vector<VolumeInfo> volumes() = 0;

    // Binds a volume slot to a device or file; the drive-list builder assigns
    // slots in enumeration order. An empty path frees the slot.
    virtual void bindVolumeSlot(int slot, const QString& path) = 0;
    virtual QString volumeSlotPath(int slot) const = 0;

    // Drops cached descriptors (after a device change or a list rebuild).
    virtual void invalidate() = 0;

    // The mounted file system that holds `path`, read from the mount table
    // now (a volume mounted after the drive list was built is found too);
    // nothing when the path does not exist. By default nothing.
    virtual std::optional<PathVolume> volumeOfPath(const QString& path);
};

// The provider of this process. Never null: the Linux provider is installed
// on first use unless a test installed another one before.
BlockDeviceProvider& blockDevices();
// Replaces the provider (tests and test tools); returns the previous one.
std::unique_ptr<BlockDeviceProvider> installBlockDeviceProvider(std::unique_ptr<BlockDeviceProvider> provider);

// Opens a regular file or device read-only with a whole-read contract.
BlockSourcePtr openReadOnlyFile(const QString& path, ReadError* error = nullptr);
// Opens (creates) an output file for writing; the only writable BlockSource.
BlockSourcePtr openOutputFile(const QString& path, ReadError* error = nullptr);

constexpr int kMaxPhysicalDisks = 128;
constexpr int kVolumeSlots = 26;

} // namespace platform
