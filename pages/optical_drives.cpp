#include "pages/optical_drives.h"

#include "core/global_app.h"
#include "core/optical_drives.h"

#include <utility>

namespace pages {

namespace {

OpticalDriveLister& listerSlot()
{
    static OpticalDriveLister lister;
    return lister;
}

} // namespace

OpticalDriveLister setOpticalDriveLister(OpticalDriveLister lister)
{
    return std::exchange(listerSlot(), std::move(lister));
}

std::vector<OpticalDrive> collectorOpticalDrives()
{
    std::vector<OpticalDrive> out;
    const CCDInfo* info = GlobalAppInstance().drives.OpticalDriveInfo;
    if (!info)
        return out;
    for (const auto& node : info->drives) {
        OpticalDrive d;
        d.number = node->Index;
        d.deviceName = node->ProductName;
        d.devicePath = node->DevicePath;
        d.mountPoint = node->MountPoint;
        d.mediumPresent = node->MediumPresent != 0;
        d.tocUnreadable = node->TocUnreadable != 0;
        d.discEmpty = node->MediumPresent && node->DiscStatus == 0 && node->SessionList.empty();
        d.mediumSize = node->DiscBytes;
        // The file system's own label; else the name the disc walk found.
        d.volumeLabel = node->VolumeLabel;
        if (d.volumeLabel.isEmpty() && !node->SessionList.empty())
            d.volumeLabel = node->SessionList.front().VolumeName.trimmed();
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<OpticalDrive> opticalDrives()
{
    const OpticalDriveLister& lister = listerSlot();
    return lister ? lister() : std::vector<OpticalDrive>{};
}

std::optional<OpticalDrive>& currentOpticalDrive()
{
    static std::optional<OpticalDrive> drive;
    return drive;
}

} // namespace pages
