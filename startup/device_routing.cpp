/*
 * Decides from plain flags which pages a device change refreshes, and counts the volumes that can
 * hold a refresh back.
 */
#include "startup/device_routing.h"

#include "core/drive_records.h"

DeviceRouting routeDeviceChange(const DeviceRoutingInput& in)
{
    DeviceRouting out;
    out.driveListPage = in.driveListPageVisible;
    // Two unsaved lost volumes block the refresh; saving them, or having none, allows it unless a
    // scan runs or loaded results are shown.
    out.lostPartitionPage = in.lostPartitionPageVisible && !in.scanInProgress
                            && (in.lostPartitionScanSaved || in.lostVolumeCount == 0)
                            && !in.lostPartitionResultsLoaded;
    out.createImagePage = in.createImagePageVisible;
    return out;
}

std::size_t countLostVolumes(const DriveList& list)
{
    std::size_t n = 0;
    list.forEach([&n](const DriveListNode& node) {
        if (node.kind == 2 || node.kind == 3 || node.kind == 13 || node.kind == 14)
            ++n;
    });
    return n;
}
