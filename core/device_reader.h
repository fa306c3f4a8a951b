// Sector reads of the drive-list builders: straight to a disk's or volume
// slot's device, one open handle per drive id for the life of the reader.
// The image and RAID read modes of the sector entry point belong to a
// running scan, not to the drive list, so the builders bypass them.
#pragma once

#include "core/partition_walk.h"
#include "core/sector_access.h"

#include <QHash>

class DeviceReader {
public:
    [[nodiscard]] bool read(DriveId id, std::uint64_t sector, void* buffer, std::uint32_t bytes);
    // A reader of one drive id; valid while this object lives.
    SectorReader readerFor(DriveId id);

private:
    QHash<DriveId, platform::BlockSourcePtr> m_open;
};
