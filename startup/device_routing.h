// Which drive-listing pages a device change refreshes. Only visible pages are
// refreshed; the lost-partition page is left alone while its search runs,
// while it shows lost volumes that were found but not saved, and while it
// shows results loaded from a file.
#pragma once

#include <cstddef>

class DriveList;

struct DeviceRoutingInput {
    bool driveListPageVisible = false;
    bool lostPartitionPageVisible = false;
    bool createImagePageVisible = false;
    bool scanInProgress = false;
    std::size_t lostVolumeCount = 0;   // nodes of kinds 2, 3, 13 and 14
    bool lostPartitionScanSaved = false;
    bool lostPartitionResultsLoaded = false;
};

struct DeviceRouting {
    bool driveListPage = false;
    bool lostPartitionPage = false;
    bool createImagePage = false;
};

DeviceRouting routeDeviceChange(const DeviceRoutingInput& in);

// Lost volumes of a quick or deep search, on a disk or inside an image.
std::size_t countLostVolumes(const DriveList& list);
