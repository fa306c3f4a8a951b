/*
 * Turns the optical-drive collector's nodes into plain OpticalDrive records for the pages and
 * makes one of them the scan's source. Listing goes through an installable function, while
 * selection and disc images work directly on GlobalApp's collector. The chosen drive is kept
 * twice, as a copied record in currentOpticalDrive() and as the collector's CurrentNode, and both
 * have to change together. The lister and the record are statics without a lock, so their callers
 * must stay on one thread.
 */
#include "pages/optical_drives.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "platform/block_device.h"
#include "platform/volume_enumeration.h"

#include <QObject>

#include <utility>

namespace pages {

namespace {

OpticalDriveLister& listerSlot()
{
    static OpticalDriveLister lister;
    return lister;
}

OpticalDrive driveOfNode(const OpticalDriveNode& node)
{
    OpticalDrive d;
    d.number = node.Index;
    d.deviceName = node.ProductName;
    d.devicePath = node.DevicePath;
    d.mountPoint = node.MountPoint;
    d.mediumPresent = node.MediumPresent != 0;
    d.tocUnreadable = node.TocUnreadable != 0;
    // Empty means a medium is present, its status is 0 and no session was found; a drive without a
    // medium therefore gives false here.
    d.discEmpty = node.MediumPresent && node.DiscStatus == 0 && node.SessionList.empty();
    d.mediumSize = node.DiscBytes;
    // The file system's own label; else the name the disc walk found.
    d.volumeLabel = node.VolumeLabel;
    if (d.volumeLabel.isEmpty() && !node.SessionList.empty())
        d.volumeLabel = node.SessionList.front().VolumeName.trimmed();
    return d;
}

} // namespace

OpticalDriveLister setOpticalDriveLister(OpticalDriveLister lister)
{
    // The previous lister is moved out to the caller, who can install it again later.
    return std::exchange(listerSlot(), std::move(lister));
}

std::vector<OpticalDrive> collectorOpticalDrives()
{
    std::vector<OpticalDrive> out;
    const CCDInfo* info = GlobalAppInstance().drives.OpticalDriveInfo;
    if (!info)
        return out;
    for (const auto& node : info->drives)
        out.push_back(driveOfNode(*node));
    return out;
}

void dropOpticalSource()
{
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDeviceHandle.reset();
    currentOpticalDrive().reset();
}

bool selectOpticalSource(const OpticalDrive& drive)
{
    GlobalApp& app = GlobalAppInstance();
    // The old source goes before the new device is opened, so a failed open leaves neither a
    // handle nor a chosen drive.
    dropOpticalSource();
    // The disc is the source: read-only, like every source.
    platform::ReadError error = platform::ReadError::None;
    platform::BlockSourcePtr device = platform::openReadOnlyFile(drive.devicePath, &error);
    if (!device)
        return false;
    app.drives.OpticalSource = 1;
    currentOpticalDrive() = drive;
    // The collector's node of this drive is the one the readers consult.
    if (CCDInfo* info = app.drives.OpticalDriveInfo) {
        // Path and index must both match. Without a match CurrentNode stays null rather than
        // pointing at the previous disc.
        info->CurrentNode = nullptr;
        for (const auto& node : info->drives)
            if (node->DevicePath == drive.devicePath && node->Index == drive.number)
                info->CurrentNode = node.get();
    }
    // The scanner of the previous disc goes (with the UDF and HFS readers it
    // runs); the next scan makes its own.
    delete app.pages.OpticalScanner.object();
    app.pages.OpticalScanner.reset();
    app.drives.OpticalDeviceHandle = std::move(device);
    return true;
}

bool isDiscImageFile(const QString& path)
{
    const platform::FileSystemProbe fs = platform::probeFileSystem(path);
    return fs.type == QLatin1String("iso9660") || fs.type == QLatin1String("udf");
}

std::optional<OpticalDrive> offerDiscImage(const QString& path)
{
    GlobalApp& app = GlobalAppInstance();
    const platform::FileSystemProbe fs = platform::probeFileSystem(path);
    if (fs.type != QLatin1String("iso9660") && fs.type != QLatin1String("udf"))
        return std::nullopt;
    if (!app.drives.OpticalDriveInfo)
        InstallOpticalDriveInfo(app, std::make_shared<CCDInfo>());
    CCDInfo* info = app.drives.OpticalDriveInfo;
    if (!info)
        return std::nullopt;
    // Offering the same path again reuses its node instead of adding a duplicate. A node without a
    // medium does not count, so the file is tried again.
    for (const auto& node : info->drives)
        if (node->DevicePath == path && node->MediumPresent)
            return driveOfNode(*node);
    OpticalDriveSource::Drive disc;
    disc.devicePath = path;
    disc.volumeLabel = fs.label;
    disc.fileSystemName = fs.type;
    // The collector's source opens a file through the emulated drive.
    if (!info->AddOpticalDrive({disc}, 0) || info->drives.empty())
        return std::nullopt;
    const OpticalDriveNode& added = *info->drives.back();
    if (!added.MediumPresent)
        return std::nullopt;
    return driveOfNode(added);
}

std::vector<OpticalDrive> opticalDrives()
{
    const OpticalDriveLister& lister = listerSlot();
    // Calling an empty std::function throws, hence the test.
    return lister ? lister() : std::vector<OpticalDrive>{};
}

std::optional<OpticalDrive>& currentOpticalDrive()
{
    static std::optional<OpticalDrive> drive;
    return drive;
}

} // namespace pages
