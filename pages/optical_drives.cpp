#include "pages/optical_drives.h"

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
