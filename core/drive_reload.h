// Reloading the drive list, shared by the start-up load and every page's
// refresh: the worker builds a complete new list (disks, volumes, then the
// volumes of Mac-formatted disks) without touching the current one; the GUI
// thread then swaps it in as a whole. Readers that still hold the old list
// keep it alive until they let go.
#pragma once

#include "core/drive_list_builder.h"

#include <chrono>
#include <functional>
#include <memory>

class CCDInfo;
class GlobalApp;

struct DriveReloadHooks {
    // Builds the list from the devices (CCreateDiskDriveList by default).
    std::function<DriveListBuild()> build;
    // Appends the volumes of Mac-formatted disks to a new list
    // (GetVol::AppendMacVolumes by default).
    std::function<void(DriveList&)> appendMacVolumes;
    // Builds a new optical-drive collector on the reloading thread (every
    // drive is queried there, never on the GUI thread); the collector is
    // installed with the list. By default CCDInfo::EnumerateOpticalDrives
    // over opticalDriveSource(); empty: the collector is left as it is.
    std::function<std::shared_ptr<CCDInfo>()> renewOpticalDrives;
};

// The process's hooks; set once at start-up (tests replace them).
DriveReloadHooks& driveReloadHooks();

// How long a listing waits for one request of a device (a probe, a read, an
// identity query) before it lists the device as not answering and goes on
// without it (platform/device_calls.h); zero, the default, waits as long as
// the device takes (tools and most tests). The program sets a bound at
// start-up. Any thread.
void setDriveListDeviceBound(std::chrono::milliseconds bound);
std::chrono::milliseconds driveListDeviceBound();

// Any thread: switches the sector entry point back to the real devices
// (no RAID, no image file) and builds a complete new list, each device's
// requests under driveListDeviceBound(). Builds are serialised across
// threads, since they bind the provider's volume slots.
DriveListBuild BuildReloadedDriveList();

// GUI thread: installs the new list. Nodes of the old list do not carry over:
// unless a scan is running (it keeps its own list alive), the current drive
// and the optical source are cleared. Then the optical collector built with
// the list replaces the current one (not while a scan reads a disc).
void InstallReloadedDriveList(GlobalApp& app, DriveListBuild build);
