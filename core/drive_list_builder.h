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

#include <cstdint>
#include <memory>

struct DriveListState;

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
