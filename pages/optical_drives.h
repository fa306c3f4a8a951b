// The CD/DVD drives the location page offers, as the optical-drive
// collector last found them.
//
// The lister hands over a snapshot taken when the drive list was last
// reloaded (on the reload thread); it must not touch the devices itself,
// since the page calls it on the GUI thread. Without a lister no CD/DVD
// drive is listed.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pages {

struct OpticalDrive {
    int number = 0;                 // 0 for the first drive found
    QString deviceName;             // vendor and product
    QString devicePath;             // the drive's device node, /dev/sr0
    QString mountPoint;             // where its disc is mounted; empty when it is not
    bool mediumPresent = false;
    bool tocUnreadable = false;
    bool discEmpty = false;
    std::uint64_t mediumSize = 0;   // bytes
    QString volumeLabel;
};

using OpticalDriveLister = std::function<std::vector<OpticalDrive>()>;

// The drives of the installed optical-drive collector (GlobalApp's
// OpticalDriveInfo), as the last reload found them. GUI thread.
std::vector<OpticalDrive> collectorOpticalDrives();

// Installs the lister; returns the previous one.
OpticalDriveLister setOpticalDriveLister(OpticalDriveLister lister);
// The drives of the last reload, in collector order.
std::vector<OpticalDrive> opticalDrives();

// Makes `drive` the scan's source (GlobalApp's OpticalSource 1): its
// device, or the disc image it holds, opened read-only in GlobalApp's
// OpticalDeviceHandle, the collector's node of it current, and the optical
// readers of an earlier disc released. False, with no optical source left,
// when the device cannot be opened.
bool selectOpticalSource(const OpticalDrive& drive);
// Drops the chosen disc (OpticalSource is left to the caller).
void dropOpticalSource();

// Offers a disc image file (an ISO 9660 or UDF disc, as a raw copy or an
// image this program made of a disc) as a disc in a drive of its own: the
// installed collector gets a drive that reads it through the emulated
// drive, until the next reload builds a new collector; a collector is
// installed when there is none. The drive, or nothing when the file holds
// no such disc or cannot be read. A file offered before gives its drive.
std::optional<OpticalDrive> offerDiscImage(const QString& path);
// Whether the file holds an ISO 9660 or UDF disc.
bool isDiscImageFile(const QString& path);

// The drive chosen as the scan's source while GlobalApp's OpticalSource is 1
// (the collector's current drive); its device is open in
// GlobalApp's OpticalDeviceHandle.
std::optional<OpticalDrive>& currentOpticalDrive();

} // namespace pages
