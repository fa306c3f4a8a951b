#include "core/device_reader.h"

bool DeviceReader::read(DriveId id, std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    platform::BlockSourcePtr& source = m_open[id];
    if (!source)
        source = OpenDriveHandle(id);
    return ReadWriteOnHandle(source.get(), static_cast<std::uint32_t>(sector), static_cast<std::uint32_t>(sector >> 32),
                             buffer, bytes, 0);
}

SectorReader DeviceReader::readerFor(DriveId id)
{
    return [this, id](std::uint64_t sector, void* buffer, std::uint32_t bytes) { return read(id, sector, buffer, bytes); };
}
