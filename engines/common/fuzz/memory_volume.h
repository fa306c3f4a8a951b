// What the whole-volume fuzz targets share: the fuzzer's input presented as a
// volume without copying it, set up once per process. Per input only the view
// moves and the current drive is replaced, so an input costs its scan and
// nothing else (no temporary files, no settings, no new provider).
#pragma once

#include "core/drive_records.h"
#include "core/global_app.h"
#include "platform/block_device.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace fuzzvolume {

inline const QString kImageName = QStringLiteral("fuzz-volume.img");

// A read-only view of the current input. Reads past its end fail, as reads
// past the end of a truncated image do.
class MemorySource final : public platform::BlockSource {
public:
    void view(const std::uint8_t* data, std::size_t size)
    {
        m_data = data;
        m_size = size;
    }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        if (offset > m_size || bytes > m_size - offset) {
            std::memset(buffer, 0, bytes);
            if (error)
                *error = platform::ReadError::BeyondEnd;
            return false;
        }
        if (bytes != 0)
            std::memcpy(buffer, m_data + offset, bytes);
        return true;
    }
    std::uint64_t sizeBytes() const override { return m_size; }
    QString path() const override { return kImageName; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// A volume given by its sectors that are not all zero, so that a volume of
// a few MiB made by mkntfs or mkfs.exfat is a seed of a few hundred KiB and
// the fuzzer's mutations land on metadata rather than on empty space:
//   u32 little-endian: the volume's size in sectors (at most kMaxSectors,
//   or the cap the target gives to view());
//   then records of a u32 little-endian sector number and that sector's 512
//   bytes. A sector named twice holds the later record; every sector no
//   record names reads as zeros; a trailing partial record is ignored.
class SparseSource final : public platform::BlockSource {
public:
    static constexpr std::uint32_t kMaxSectors = 1u << 14;   // 8 MiB: a deep scan reads them all
    static constexpr std::size_t kRecordBytes = 4 + 512;

    void view(const std::uint8_t* data, std::size_t size, std::uint32_t maxSectors = kMaxSectors)
    {
        m_sectors.clear();
        m_sectorCount = 0;
        if (size < 4)
            return;
        m_sectorCount = std::min<std::uint32_t>(le32(data), maxSectors);
        for (std::size_t at = 4; at + kRecordBytes <= size; at += kRecordBytes) {
            const std::uint32_t sector = le32(data + at);
            if (sector < m_sectorCount)
                m_sectors.emplace_back(sector, data + at + 4);
        }
        // Stable: of two records of one sector the later one is kept.
        std::stable_sort(m_sectors.begin(), m_sectors.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::uint32_t, const std::uint8_t*>> unique;
        for (const auto& s : m_sectors) {
            if (!unique.empty() && unique.back().first == s.first)
                unique.back() = s;
            else
                unique.push_back(s);
        }
        m_sectors = std::move(unique);
    }
    std::uint64_t sectorCount() const { return m_sectorCount; }

    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        std::memset(buffer, 0, bytes);
        const std::uint64_t size = sizeBytes();
        if (offset > size || bytes > size - offset) {
            if (error)
                *error = platform::ReadError::BeyondEnd;
            return false;
        }
        auto* out = static_cast<std::uint8_t*>(buffer);
        const std::uint64_t end = offset + bytes;
        auto it = std::lower_bound(m_sectors.begin(), m_sectors.end(), offset / 512,
                                   [](const auto& s, std::uint64_t sector) { return s.first < sector; });
        for (; it != m_sectors.end() && std::uint64_t{it->first} * 512 < end; ++it) {
            const std::uint64_t from = std::max<std::uint64_t>(offset, std::uint64_t{it->first} * 512);
            const std::uint64_t to = std::min<std::uint64_t>(end, std::uint64_t{it->first} * 512 + 512);
            std::memcpy(out + (from - offset), it->second + (from - std::uint64_t{it->first} * 512), to - from);
        }
        return true;
    }
    std::uint64_t sizeBytes() const override { return std::uint64_t{m_sectorCount} * 512; }
    QString path() const override { return kImageName; }

private:
    static std::uint32_t le32(const std::uint8_t* p)
    {
        return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    }

    std::uint32_t m_sectorCount = 0;
    std::vector<std::pair<std::uint32_t, const std::uint8_t*>> m_sectors;   // by sector
};

// Serves one source as volume slot 0 and as the image file kImageName.
class MemoryProvider final : public platform::BlockDeviceProvider {
public:
    explicit MemoryProvider(platform::BlockSourcePtr source) : m_source(std::move(source)) {}
    platform::BlockSourcePtr openPhysicalDisk(int, platform::ReadError*) override { return nullptr; }
    platform::BlockSourcePtr openVolumeSlot(int slot, platform::ReadError*) override
    {
        return slot == 0 ? m_source : nullptr;
    }
    platform::BlockSourcePtr openPath(const QString& path, platform::ReadError*) override
    {
        return path == kImageName ? m_source : nullptr;
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return {}; }
    std::vector<platform::VolumeInfo> volumes() override { return {}; }
    void bindVolumeSlot(int, const QString&) override {}
    QString volumeSlotPath(int slot) const override { return slot == 0 ? kImageName : QString(); }
    void invalidate() override {}

private:
    platform::BlockSourcePtr m_source;
};

// The process-wide source of one kind, installed as the block-device provider
// on first use (a fuzz target uses one kind).
template <typename Source> Source& installed()
{
    static const std::shared_ptr<Source> s = [] {
        auto made = std::make_shared<Source>();
        platform::installBlockDeviceProvider(std::make_unique<MemoryProvider>(made));
        return made;
    }();
    return *s;
}
inline MemorySource& source() { return installed<MemorySource>(); }
inline SparseSource& sparseSource() { return installed<SparseSource>(); }

// Makes volume slot 0 of `sectors` sectors the current drive, with the given
// file-system code and family, read through the sector entry point.
inline void presentVolume(std::uint64_t sectors, std::uint8_t fsCode, std::uint8_t family)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.diskId = 0;
    volume.sectorCount = sectors;
    volume.endSector = sectors ? sectors - 1 : 0;
    volume.fsCode = fsCode;
    volume.fsFamily = family;
    node.volume = volume;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
}

// Drops the current drive at the end of an input.
inline void releaseVolume()
{
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
}

} // namespace fuzzvolume
