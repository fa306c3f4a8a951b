// Builds the drive list from the devices the block-device provider shows:
// fixed disks, removable disks, the volumes in volume slots 0..25, then the
// ext partitions of every listed disk.
//
// A build makes a new DriveList and touches nothing the current list's
// readers can see; InstallDriveList swaps it in as a whole on the GUI
// thread. Nodes of the old list stay valid for whoever still holds that list
// (DriveListState::currentDriveList keeps the current drive's list alive).
#pragma once

#include "core/drive_records.h"

#include "core/partition_walk.h"

#include <cstdint>
#include <memory>
#include <optional>

struct DriveListState;
class DeviceReader;

class CCDInfo;

struct DriveListBuild {
    std::shared_ptr<DriveList> list;
    std::uint8_t fixedDiskCount = 0;
    std::uint8_t removableDiskCount = 0;
    // Listed disks this process may not read (no rights): their volumes may
    // be missing from the list or fail to open.
    std::uint8_t unreadableDiskCount = 0;
    // The optical-drive collector built with the list; null when none was.
    std::shared_ptr<CCDInfo> optical{};
};

class CCreateDiskDriveList {
public:
    virtual ~CCreateDiskDriveList() = default;

    // Builds a complete new list. Runs on any thread; two builds may run at
    // once (all walk state is local). Binds the provider's volume slots to
    // the volumes it lists.
    DriveListBuild CreateDriveList() const;
};

// Makes `build` the current drive list and its disk counts the current ones.
void InstallDriveList(DriveListState& drives, DriveListBuild build);

// The identity of a disk's partition table from its first two sectors:
// "GPT " and the disk GUID of a GPT header in `sector1`, else "MBR " and
// the eight hex digits of a non-zero disk signature of the MBR in
// `sector0`; empty for neither.
QByteArray PartitionTableIdentity(const std::uint8_t* sector0, const std::uint8_t* sector1);

// Physical disks numbered from this on get no node of their own.
constexpr int kListedPhysicalDisks = 24;

// What a volume's file system records of its free space.
struct RecordedFree {
    enum class Outcome : std::uint8_t {
        // `bytes` are free; 0 is a figure too: the volume is full.
        Figure,
        // Nothing worth trusting is recorded: another file system, or a boot
        // sector, count or table that does not hold together.
        Unrecorded,
        // A read failed, or a bitmap was larger than the limit: nothing was
        // learnt (a figure shown before may stay).
        Unread,
    };
    Outcome outcome = Outcome::Unrecorded;
    std::uint64_t bytes = 0;
    bool isFigure() const { return outcome == Outcome::Figure; }
};

// Free bytes an unmounted FAT, exFAT or NTFS volume records: FAT32's FSInfo
// count, FAT12/16's free entries, the clusters exFAT's allocation bitmap and
// NTFS's $Bitmap mark free. `read` reads the volume's sectors from its
// first. A bitmap larger than `bitmapLimit` bytes is not read.
RecordedFree RecordedFreeBytes(const VolumeRecord& r, const SectorReader& read, std::uint64_t bitmapLimit);

// The largest bitmap RecordedFreeSpace reads (an NTFS volume of 128 GiB at
// 4 KiB clusters, an exFAT one of 4 TiB at 128 KiB): the figures are read
// again each time the location page shows.
constexpr std::uint64_t kRecordedFreeSpaceBitmapLimit = std::uint64_t{4} << 20;

// The free space the file system of a listed volume node (a volume, an ext or
// a Mac volume) records on the volume itself, in the node's unit (bytes for a
// volume, 512-byte sectors for ext and Mac volumes), as a build lists an
// unmounted one. Unrecorded for other kinds and file systems; unread where a
// read fails and for a bitmap larger than kRecordedFreeSpaceBitmapLimit.
RecordedFree RecordedFreeSpace(const DriveListNode& node, DeviceReader& reader);
