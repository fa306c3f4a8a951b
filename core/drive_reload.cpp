#include "core/drive_reload.h"

#include "core/global_app.h"
#include "core/mac_volumes.h"
#include "core/optical_drives.h"
#include "platform/block_device.h"
#include "platform/device_calls.h"

#include <QCoreApplication>
#include <QThread>

#include <QHash>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<long long> g_deviceBoundMs{0};

// Disks that did not answer a listing, held open until a listing finds them
// answering (or gone): what their late requests bring in stays in the
// kernel's cache of the device for the listing that follows their answer,
// which then reads them from there instead of asking the disk again.
std::mutex g_keptMutex;
QHash<QString, platform::BlockSourcePtr> g_keptOpen;

void keepOpenWhileNotAnswering(const std::vector<platform::PhysicalDiskInfo>& disks,
                               const QHash<QString, platform::BlockSourcePtr>& held,
                               const std::vector<QString>& notAnswering)
{
    std::lock_guard lock(g_keptMutex);
    QHash<QString, platform::BlockSourcePtr> kept;
    for (const platform::PhysicalDiskInfo& disk : disks) {
        if (std::find(notAnswering.begin(), notAnswering.end(), disk.devicePath) == notAnswering.end())
            continue;
        platform::BlockSourcePtr source = held.value(disk.devicePath);
        if (!source)
            source = g_keptOpen.value(disk.devicePath);
        if (source)
            kept.insert(disk.devicePath, source);
    }
    g_keptOpen = std::move(kept);
}

} // namespace

void setDriveListDeviceBound(std::chrono::milliseconds bound)
{
    g_deviceBoundMs.store(bound.count());
}

std::chrono::milliseconds driveListDeviceBound()
{
    return std::chrono::milliseconds(g_deviceBoundMs.load());
}

DriveReloadHooks& driveReloadHooks()
{
    static DriveReloadHooks hooks{
        [] { return CCreateDiskDriveList().CreateDriveList(); },
        [](DriveList& list) { GetVol().AppendMacVolumes(list); },
        [] {
            auto info = std::make_shared<CCDInfo>();
            info->EnumerateOpticalDrives();
            return info;
        },
    };
    return hooks;
}

DriveListBuild BuildReloadedDriveList()
{
    static std::mutex buildMutex;
    const std::lock_guard<std::mutex> lock(buildMutex);
    const platform::DeviceCallScope bounded(driveListDeviceBound());

    GlobalApp& app = GlobalAppInstance();
    app.raid.RaidSourceActive.store(0, std::memory_order_release);
    app.drives.ImageSourceActive.store(0, std::memory_order_release);

    // The disks stay open for the whole listing: the kernel keeps the pages
    // read from a block device only while it is open, and the probes, the
    // builder and the Mac walk read the same sectors of each disk.
    const std::vector<platform::PhysicalDiskInfo> disks = platform::blockDevices().physicalDisks();
    QHash<QString, platform::BlockSourcePtr> held;
    for (const platform::PhysicalDiskInfo& disk : disks) {
        auto source = std::make_shared<platform::BlockSourcePtr>();
        if (platform::callDeviceInScope(disk.devicePath, [source, number = disk.number] {
                *source = platform::blockDevices().openPhysicalDisk(number);
            }) &&
            *source)
            held.insert(disk.devicePath, *source);
    }

    const DriveReloadHooks& hooks = driveReloadHooks();
    DriveListBuild build = hooks.build ? hooks.build() : DriveListBuild{};
    if (!build.list)
        build.list = std::make_shared<DriveList>();
    if (hooks.appendMacVolumes)
        hooks.appendMacVolumes(*build.list);
    keepOpenWhileNotAnswering(disks, held, bounded.notAnswering());
    // A listing holds no other device open: what it read is in the list, and
    // a device detached now (losetup -d) is freed at once.
    platform::blockDevices().invalidate();
    if (hooks.renewOpticalDrives) {
        build.optical = hooks.renewOpticalDrives();
        // Built here, read and released on the GUI thread.
        if (build.optical && QCoreApplication::instance()
            && build.optical->thread() != QCoreApplication::instance()->thread())
            build.optical->moveToThread(QCoreApplication::instance()->thread());
    }
    return build;
}

void InstallReloadedDriveList(GlobalApp& app, DriveListBuild build)
{
    std::shared_ptr<CCDInfo> optical = std::move(build.optical);
    InstallDriveList(app.drives, std::move(build));
    const bool scanning = app.scan.ScanInProgress.load(std::memory_order_acquire);
    if (!scanning) {
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.OpticalSource = 0;
    }
    if (optical && !scanning)
        InstallOpticalDriveInfo(app, std::move(optical));
}
