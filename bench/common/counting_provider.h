// The image provider of the benchmarks with every read of disk 0 counted, so
// that a bench can tell how many times a scan read its volume.
#pragma once

#include "platform/block_device.h"
#include "platform/block_device_providers.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

namespace bench {

// Bytes read through the sources of the counting provider.
inline std::atomic<std::uint64_t>& bytesRead()
{
    static std::atomic<std::uint64_t> bytes{0};
    return bytes;
}

// Read calls made through them.
inline std::atomic<std::uint64_t>& readCalls()
{
    static std::atomic<std::uint64_t> reads{0};
    return reads;
}

class CountingSource final : public platform::BlockSource {
public:
    explicit CountingSource(platform::BlockSourcePtr inner) : m_inner(std::move(inner)) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        bytesRead() += bytes;
        ++readCalls();
        return m_inner->readAt(offset, buffer, bytes, error);
    }
    bool writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        return m_inner->writeAt(offset, buffer, bytes, error);
    }
    std::uint64_t sizeBytes() const override { return m_inner->sizeBytes(); }
    QString path() const override { return m_inner->path(); }

private:
    platform::BlockSourcePtr m_inner;
};

// The image as disk 0, its reads and those of the bound volume slots counted.
class CountingProvider final : public platform::BlockDeviceProvider {
public:
    explicit CountingProvider(const QString& image) { m_inner.setPhysicalDisk(0, image); }
    platform::BlockSourcePtr openPhysicalDisk(int number, platform::ReadError* error) override
    {
        platform::BlockSourcePtr source = m_inner.openPhysicalDisk(number, error);
        return source ? std::make_shared<CountingSource>(std::move(source)) : nullptr;
    }
    platform::BlockSourcePtr openVolumeSlot(int slot, platform::ReadError* error) override
    {
        platform::BlockSourcePtr source = m_inner.openVolumeSlot(slot, error);
        return source ? std::make_shared<CountingSource>(std::move(source)) : nullptr;
    }
    platform::BlockSourcePtr openPath(const QString& path, platform::ReadError* error) override
    {
        return m_inner.openPath(path, error);
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return m_inner.physicalDisks(); }
    std::vector<platform::VolumeInfo> volumes() override { return m_inner.volumes(); }
    void bindVolumeSlot(int slot, const QString& path) override { m_inner.bindVolumeSlot(slot, path); }
    QString volumeSlotPath(int slot) const override { return m_inner.volumeSlotPath(slot); }
    void invalidate() override { m_inner.invalidate(); }

private:
    platform::ImageBlockDeviceProvider m_inner;
};

} // namespace bench
