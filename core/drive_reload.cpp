#include "core/drive_reload.h"

#include "core/global_app.h"
#include "core/mac_volumes.h"

#include <mutex>

DriveReloadHooks& driveReloadHooks()
{
    static DriveReloadHooks hooks{
        [] { return CCreateDiskDriveList().CreateDriveList(); },
        [](DriveList& list) { GetVol().AppendMacVolumes(list); },
        {},
    };
    return hooks;
}

DriveListBuild BuildReloadedDriveList()
{
    static std::mutex buildMutex;
    const std::lock_guard<std::mutex> lock(buildMutex);

    GlobalApp& app = GlobalAppInstance();
    app.raid.RaidSourceActive.store(0, std::memory_order_release);
    app.drives.ImageSourceActive.store(0, std::memory_order_release);

    const DriveReloadHooks& hooks = driveReloadHooks();
    DriveListBuild build = hooks.build ? hooks.build() : DriveListBuild{};
    if (!build.list)
        build.list = std::make_shared<DriveList>();
    if (hooks.appendMacVolumes)
        hooks.appendMacVolumes(*build.list);
    return build;
}

void InstallReloadedDriveList(GlobalApp& app, DriveListBuild build)
{
    InstallDriveList(app.drives, std::move(build));
    if (!app.scan.ScanInProgress.load(std::memory_order_acquire)) {
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.OpticalSource = 0;
    }
    const DriveReloadHooks& hooks = driveReloadHooks();
    if (hooks.renewOpticalDrives)
        hooks.renewOpticalDrives(app);
}
