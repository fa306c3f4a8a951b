#include "core/drive_list_builder.h"

#include "core/byte_order.h"
#include "core/device_reader.h"
#include "core/disk_identity.h"
#include "core/global_app.h"
#include "core/mac_volumes.h"
#include "core/partition_walk.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "platform/block_device.h"
#include "platform/block_device_providers.h"
#include "platform/device_calls.h"
#include "platform/disk_identity_fallback.h"
#include "platform/volume_enumeration.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <cstring>
#include <optional>
#include <sys/sysmacros.h>
#include <vector>

namespace {

// The volume name an ext superblock records (16 bytes at 120), unless it is
// the mount path some tools keep there.
QString ExtVolumeLabel(const std::uint8_t* sb)
{
    int n = 0;
    while (n < 16 && sb[120 + n] != 0)
        ++n;
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sb + 120), n).trimmed();
    return name.startsWith(QLatin1Char('/')) ? QString() : name;
}

// "ext2", "ext3" or "ext4" by the features the superblock records.
QString ExtVersionName(const std::uint8_t* sb)
{
    const std::uint32_t compat = bytes::le32(sb + 92);
    const std::uint32_t incompat = bytes::le32(sb + 96);
    // extents, 64-bit, flex_bg, inline data: ext4; a journal alone: ext3.
    if (incompat & (0x40u | 0x80u | 0x200u | 0x8000u))
        return QStringLiteral("ext4");
    if (compat & 0x4u)
        return QStringLiteral("ext3");
    return QStringLiteral("ext2");
}

std::uint64_t bytesOf(std::uint64_t sectors)
{
    return sectors > UINT64_MAX / 512 ? UINT64_MAX : sectors * 512;
}

// The file-system name a volume is listed with, or nothing when it does not
// take a volume slot (ext goes to the ext walk; swap, xfs, LUKS and other
// known types are not ours). An empty name means the volume could not be
// probed, which sends it through the boot-sector probes.
std::optional<QString> slotFsName(const platform::VolumeInfo& v)
{
    if (!v.probed)
        return QString();
    if (v.fsType.isEmpty())
        return QStringLiteral("RAW");
    if (v.fsType == QLatin1String("vfat"))
        return v.fsVersion == QLatin1String("FAT32") ? QStringLiteral("FAT32") : QStringLiteral("FAT");
    if (v.fsType == QLatin1String("ntfs") || v.fsType == QLatin1String("ntfs3"))
        return QStringLiteral("NTFS");
    if (v.fsType == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    return std::nullopt;
}

// An ext superblock: its magic number is there.
bool extSuperblock(const std::uint8_t* sb)
{
    return bytes::le16(sb + 56) == 0xEF53;
}

// The free space an ext superblock records, in 512-byte sectors (the
// unit ext volumes keep it in).
std::uint64_t extFreeSectors(const std::uint8_t* sb)
{
    const std::uint64_t freeBlocks =
        (static_cast<std::uint64_t>(bytes::le32(sb + 344)) << 32) | bytes::le32(sb + 12);
    return freeBlocks > UINT64_MAX / 8 ? 0 : freeBlocks * ExtSectorsPerBlock(sb);
}

struct SlotVolume {
    platform::VolumeInfo info;
    QString fsName;
};

RecordedFree figure(std::uint64_t bytes)
{
    return {RecordedFree::Outcome::Figure, bytes};
}
RecordedFree unrecorded()
{
    return {RecordedFree::Outcome::Unrecorded, 0};
}
RecordedFree unread()
{
    return {RecordedFree::Outcome::Unread, 0};
}

// The clear bits among the first `bits` of an allocation bitmap (bit 0 of
// byte 0 first): its free clusters.
std::uint64_t clearBits(const std::uint8_t* bitmap, std::uint64_t bits)
{
    std::uint64_t used = 0;
    for (std::uint64_t i = 0; i < bits / 8; ++i)
        used += static_cast<unsigned>(std::popcount(bitmap[i]));
    for (std::uint64_t c = bits / 8 * 8; c < bits; ++c)
        used += (bitmap[c / 8] >> (c % 8)) & 1u;
    return bits - used;
}

// NTFS: the clusters its $Bitmap (MFT record 6) marks free. Unrecorded
// where the boot sector, the record or its run list do not hold together;
// unread where a read fails or the bitmap is larger than `bitmapLimit`.
RecordedFree ntfsFreeBytes(const SectorReader& read, const std::uint8_t* boot, std::uint64_t bitmapLimit)
{
    const std::uint32_t bytesPerSector = bytes::le16(boot + 11);
    const std::uint8_t spcByte = boot[13];
    // A sectors-per-cluster byte above 0x80 is a negative power of two.
    const std::uint32_t sectorsPerCluster =
        spcByte <= 0x80 ? spcByte : (spcByte >= 0xF4 ? 1u << (256 - spcByte) : 0u);
    if (bytesPerSector != 512 || sectorsPerCluster == 0)
        return unrecorded();
    const std::uint64_t clusterBytes = std::uint64_t{512} * sectorsPerCluster;
    const std::uint64_t totalSectors = bytes::le64(boot + 40);
    const std::uint64_t clusters = totalSectors / sectorsPerCluster;
    const std::uint64_t mftCluster = bytes::le64(boot + 48);
    const auto perRecord = static_cast<std::int8_t>(boot[64]);
    const std::uint64_t recordBytes = perRecord > 0 ? perRecord * clusterBytes
                                      : perRecord >= -12 && perRecord < 0 ? std::uint64_t{1} << -perRecord
                                                                          : 0;
    if (clusters == 0 || recordBytes < 512 || recordBytes > 4096 || mftCluster >= clusters)
        return unrecorded();
    const std::uint64_t bitmapBytes = (clusters + 7) / 8;
    if (bitmapBytes > bitmapLimit)
        return unread();

    std::vector<std::uint8_t> record(static_cast<std::size_t>(recordBytes));
    const std::uint64_t recordSector = (mftCluster * clusterBytes + 6 * recordBytes) / 512;
    if (!read(recordSector, record.data(), static_cast<std::uint32_t>(recordBytes)))
        return unread();
    if (std::memcmp(record.data(), "FILE", 4) != 0)
        return unrecorded();
    // The update sequence: the last two bytes of each 512-byte stride.
    const std::uint16_t usaOffset = bytes::le16(record.data() + 4);
    const std::uint16_t usaCount = bytes::le16(record.data() + 6);
    if (usaCount != recordBytes / 512 + 1 || usaOffset + 2u * usaCount > recordBytes)
        return unrecorded();
    for (std::uint16_t i = 1; i < usaCount; ++i) {
        std::uint8_t* end = record.data() + i * 512 - 2;
        if (std::memcmp(end, record.data() + usaOffset, 2) != 0)
            return unrecorded();
        std::memcpy(end, record.data() + usaOffset + 2 * i, 2);
    }
    // The unnamed $DATA attribute.
    std::uint32_t at = bytes::le16(record.data() + 20);
    const std::uint8_t* data = nullptr;
    std::uint32_t dataLength = 0;
    for (int n = 0; n < 64 && at + 16 <= recordBytes; ++n) {
        const std::uint32_t type = bytes::le32(record.data() + at);
        const std::uint32_t length = bytes::le32(record.data() + at + 4);
        if (type == 0xFFFFFFFFu || length < 16 || at + length > recordBytes)
            break;
        if (type == 0x80 && record[at + 9] == 0) {
            data = record.data() + at;
            dataLength = length;
            break;
        }
        at += length;
    }
    if (!data)
        return unrecorded();
    std::vector<std::uint8_t> bitmap;
    if (data[8] == 0) {
        // Resident (a very small volume).
        const std::uint32_t size = bytes::le32(data + 16);
        const std::uint16_t offset = bytes::le16(data + 20);
        if (offset + std::uint64_t{size} > dataLength || size < bitmapBytes)
            return unrecorded();
        bitmap.assign(data + offset, data + offset + bitmapBytes);
    } else {
        if (dataLength < 64 || bytes::le64(data + 48) < bitmapBytes)
            return unrecorded();
        bitmap.assign(static_cast<std::size_t>(bitmapBytes), 0);
        std::uint64_t filled = 0;   // bytes of the bitmap placed
        std::int64_t lcn = 0;
        std::uint32_t pos = bytes::le16(data + 32);
        while (filled < bitmapBytes && pos < dataLength && data[pos] != 0) {
            const unsigned lengthWidth = data[pos] & 0x0F;
            const unsigned deltaWidth = data[pos] >> 4;
            if (lengthWidth == 0 || lengthWidth > 8 || deltaWidth > 8 || pos + 1 + lengthWidth + deltaWidth > dataLength)
                return unrecorded();
            std::uint64_t runClusters = 0;
            for (unsigned i = 0; i < lengthWidth; ++i)
                runClusters |= std::uint64_t{data[pos + 1 + i]} << (8 * i);
            std::int64_t delta = 0;
            for (unsigned i = 0; i < deltaWidth; ++i)
                delta |= static_cast<std::int64_t>(std::uint64_t{data[pos + 1 + lengthWidth + i]} << (8 * i));
            if (deltaWidth > 0 && deltaWidth < 8 && (data[pos + lengthWidth + deltaWidth] & 0x80))
                delta -= static_cast<std::int64_t>(std::uint64_t{1} << (8 * deltaWidth));
            pos += 1 + lengthWidth + deltaWidth;
            if (deltaWidth == 0 || runClusters > clusters)
                return unrecorded();   // a sparse bitmap is no bitmap
            lcn += delta;
            if (lcn < 0 || static_cast<std::uint64_t>(lcn) + runClusters > clusters)
                return unrecorded();
            // Read the run a MiB at a time, at most up to the bitmap's end.
            std::uint64_t runBytes = std::min(runClusters * clusterBytes, bitmapBytes - filled);
            std::uint64_t sector = static_cast<std::uint64_t>(lcn) * sectorsPerCluster;
            while (runBytes > 0) {
                const std::uint64_t chunk = std::min<std::uint64_t>(runBytes, 1u << 20);
                const std::uint64_t whole = (chunk + 511) / 512 * 512;
                std::vector<std::uint8_t> buffer(static_cast<std::size_t>(whole));
                if (!read(sector, buffer.data(), static_cast<std::uint32_t>(whole)))
                    return unread();
                std::memcpy(bitmap.data() + filled, buffer.data(), static_cast<std::size_t>(chunk));
                filled += chunk;
                runBytes -= chunk;
                sector += whole / 512;
            }
        }
        if (filled < bitmapBytes)
            return unrecorded();
    }
    return figure(clearBits(bitmap.data(), clusters) * clusterBytes);
}

// exFAT: the clusters its allocation bitmap marks free. The bitmap is found
// by its entry (type 0x81) in the root folder, whose clusters are followed
// through the FAT, and read as one run from its first cluster, as the
// Linux driver reads it. Unrecorded where the boot sector or the root folder
// do not hold together or name no bitmap; unread where a read fails or the
// bitmap is larger than `bitmapLimit`.
RecordedFree exfatFreeBytes(const SectorReader& read, const std::uint8_t* boot, std::uint64_t bitmapLimit)
{
    const unsigned sectorShift = boot[108];
    const unsigned clusterShift = boot[109];
    if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25)
        return unrecorded();
    // Sectors are read in 512-byte units.
    const std::uint64_t unitsPerSector = std::uint64_t{1} << (sectorShift - 9);
    const std::uint64_t unitsPerCluster = unitsPerSector << clusterShift;
    const std::uint64_t fatStart = bytes::le32(boot + 80) * unitsPerSector;
    const std::uint64_t fatUnits = bytes::le32(boot + 84) * unitsPerSector;
    const std::uint64_t heapStart = bytes::le32(boot + 88) * unitsPerSector;
    const std::uint32_t clusters = bytes::le32(boot + 92);
    const std::uint32_t rootCluster = bytes::le32(boot + 96);
    const auto inHeap = [&](std::uint64_t c) { return c >= 2 && c - 2 < clusters; };
    if (clusters == 0 || fatUnits == 0 || !inHeap(rootCluster) ||
        static_cast<std::uint64_t>(clusters) + 2 > fatUnits * 512 / 4)
        return unrecorded();
    const auto clusterStart = [&](std::uint64_t c) { return heapStart + (c - 2) * unitsPerCluster; };

    // The root folder, a 512-byte unit at a time, until its end entry or a
    // bounded number of clusters: the bitmap's entry comes first in every
    // formatter's root folder.
    std::uint64_t bitmapCluster = 0;
    std::uint64_t bitmapLength = 0;
    std::uint64_t cluster = rootCluster;
    std::array<std::uint8_t, 512> unit{};
    bool ended = false;
    for (int walked = 0; walked < 8 && !ended && bitmapCluster == 0 && inHeap(cluster); ++walked) {
        for (std::uint64_t u = 0; u < std::min<std::uint64_t>(unitsPerCluster, 64) && !ended && bitmapCluster == 0;
             ++u) {
            if (!read(clusterStart(cluster) + u, unit.data(), 512))
                return unread();
            for (std::size_t at = 0; at < 512; at += 32) {
                const std::uint8_t type = unit[at];
                if (type == 0x00) {
                    ended = true;
                    break;
                }
                // The first of the bitmaps (a second one only with two FATs).
                if (type == 0x81 && (unit[at + 1] & 1) == 0) {
                    bitmapCluster = bytes::le32(unit.data() + at + 20);
                    bitmapLength = bytes::le64(unit.data() + at + 24);
                    break;
                }
            }
        }
        if (bitmapCluster != 0 || ended || unitsPerCluster > 64)
            break;
        // The root folder's next cluster.
        std::array<std::uint8_t, 512> fat{};
        if (!read(fatStart + cluster * 4 / 512, fat.data(), 512))
            return unread();
        cluster = bytes::le32(fat.data() + cluster * 4 % 512);
    }
    const std::uint64_t bitmapBytes = (std::uint64_t{clusters} + 7) / 8;
    if (bitmapCluster == 0 || !inHeap(bitmapCluster) || bitmapLength < bitmapBytes)
        return unrecorded();
    if (bitmapBytes > bitmapLimit)
        return unread();
    const std::uint64_t bitmapUnits = (bitmapBytes + 511) / 512;
    // The whole run lies in the cluster heap.
    if ((bitmapCluster - 2) * unitsPerCluster + bitmapUnits > std::uint64_t{clusters} * unitsPerCluster)
        return unrecorded();
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(bitmapUnits * 512));
    const std::uint64_t chunkUnits = 2048;   // a MiB at a time
    for (std::uint64_t done = 0; done < bitmapUnits; done += chunkUnits) {
        const std::uint64_t n = std::min(chunkUnits, bitmapUnits - done);
        if (!read(clusterStart(bitmapCluster) + done, bitmap.data() + done * 512, static_cast<std::uint32_t>(n * 512)))
            return unread();
    }
    return figure(clearBits(bitmap.data(), clusters) << (sectorShift + clusterShift));
}

} // namespace

RecordedFree RecordedFreeBytes(const VolumeRecord& r, const SectorReader& read, std::uint64_t bitmapLimit)
{
    std::array<std::uint8_t, 512> boot{};
    if (!read(0, boot.data(), 512))
        return unread();
    if (boot[510] != 0x55 || boot[511] != 0xAA)
        return unrecorded();
    if (r.fsFamily == kFamilyExFat)
        return exfatFreeBytes(read, boot.data(), bitmapLimit);
    if (r.fsFamily == kFamilyNtfs)
        return ntfsFreeBytes(read, boot.data(), bitmapLimit);
    if (r.fsFamily != kFamilyFat)
        return unrecorded();
    const std::uint32_t bytesPerSector = bytes::le16(boot.data() + 11);
    const std::uint32_t clusterBytes = bytesPerSector * boot[13];
    const std::uint32_t reserved = bytes::le16(boot.data() + 14);
    if (bytesPerSector != 512 || clusterBytes == 0 || reserved == 0 || boot[16] == 0)
        return unrecorded();
    std::uint64_t totalSectors = bytes::le16(boot.data() + 19);
    if (totalSectors == 0)
        totalSectors = bytes::le32(boot.data() + 32);
    if (r.fsCode == kFsFat32) {
        std::array<std::uint8_t, 512> info{};
        const std::uint32_t infoSector = bytes::le16(boot.data() + 48);
        if (infoSector == 0 || infoSector >= reserved)
            return unrecorded();
        if (!read(infoSector, info.data(), 512))
            return unread();
        if (bytes::le32(info.data()) != 0x41615252u || bytes::le32(info.data() + 484) != 0x61417272u)
            return unrecorded();
        const std::uint32_t freeClusters = bytes::le32(info.data() + 488);
        const std::uint64_t clusters = totalSectors / boot[13];
        // 0xFFFFFFFF: the count is not kept.
        if (freeClusters == 0xFFFFFFFFu || freeClusters > clusters)
            return unrecorded();
        return figure(static_cast<std::uint64_t>(freeClusters) * clusterBytes);
    }
    // FAT12/16: the first FAT's entries that are 0.
    const std::uint32_t fatSectors = bytes::le16(boot.data() + 22);
    const std::uint32_t rootSectors = (bytes::le16(boot.data() + 17) * 32u + 511u) / 512u;
    const std::uint64_t dataStart = reserved + static_cast<std::uint64_t>(boot[16]) * fatSectors + rootSectors;
    if (fatSectors == 0 || fatSectors > 256 || totalSectors <= dataStart)
        return unrecorded();
    const std::uint64_t clusters = (totalSectors - dataStart) / boot[13];
    std::vector<std::uint8_t> fat(static_cast<std::size_t>(fatSectors) * 512);
    if (!read(reserved, fat.data(), static_cast<std::uint32_t>(fat.size())))
        return unread();
    const bool fat12 = r.fsCode == kFsFat12;
    std::uint64_t free = 0;
    for (std::uint64_t c = 2; c < clusters + 2; ++c) {
        std::uint32_t entry = 0;
        if (fat12) {
            const std::size_t at = static_cast<std::size_t>(c + c / 2);
            if (at + 1 >= fat.size())
                break;
            const std::uint32_t pair = bytes::le16(fat.data() + at);
            entry = (c & 1) ? pair >> 4 : pair & 0xFFF;
        } else {
            const std::size_t at = static_cast<std::size_t>(c * 2);
            if (at + 1 >= fat.size())
                break;
            entry = bytes::le16(fat.data() + at);
        }
        if (entry == 0)
            ++free;
    }
    return figure(free * clusterBytes);
}

QByteArray PartitionTableIdentity(const std::uint8_t* sector0, const std::uint8_t* sector1)
{
    if (std::memcmp(sector1, "EFI PART", 8) == 0) {
        const std::uint8_t* g = sector1 + 56;
        bool zero = true;
        for (int i = 0; i < 16; ++i)
            zero = zero && g[i] == 0;
        if (!zero) {
            QByteArray tail = QByteArray(reinterpret_cast<const char*>(g + 10), 6).toHex();
            return QByteArray("GPT ") +
                   QByteArray::number(bytes::le32(g), 16).rightJustified(8, '0') + '-' +
                   QByteArray::number(bytes::le16(g + 4), 16).rightJustified(4, '0') + '-' +
                   QByteArray::number(bytes::le16(g + 6), 16).rightJustified(4, '0') + '-' +
                   QByteArray(reinterpret_cast<const char*>(g + 8), 2).toHex() + '-' + tail;
        }
    }
    const std::uint32_t signature = bytes::le32(sector0 + 440);
    if (sector0[510] == 0x55 && sector0[511] == 0xAA && signature != 0)
        return QByteArray("MBR ") + QByteArray::number(signature, 16).rightJustified(8, '0');
    return {};
}

namespace {

class Builder {
public:
    Builder() : m_devices(platform::blockDevices()) {}

    DriveListBuild run()
    {
        // Descriptors opened before may name devices that changed since;
        // sources already handed out stay open for their holders.
        m_devices.invalidate();
        DriveListBuild build;
        build.list = std::make_shared<DriveList>();
        m_list = build.list.get();

        const std::vector<platform::PhysicalDiskInfo> disks = m_devices.physicalDisks();
        // Reads by the numbers of this list go to the disks it lists, also
        // after a disk attached before one of them has renumbered the rest.
        if (auto* linuxDevices = dynamic_cast<platform::LinuxBlockDeviceProvider*>(&m_devices))
            linuxDevices->pinDiskNumbers(disks);
        for (const platform::PhysicalDiskInfo& d : disks) {
            if (d.media == platform::MediaType::Fixed)
                ++build.fixedDiskCount;
            else if (d.media == platform::MediaType::Removable)
                ++build.removableDiskCount;
            if (d.accessDenied && build.unreadableDiskCount < UINT8_MAX)
                ++build.unreadableDiskCount;
        }
        m_removableCount = build.removableDiskCount;

        for (const platform::PhysicalDiskInfo& d : disks)
            m_diskInfo.insert(d.number, d);
        collectSlots(disks);
        addDisks(disks, platform::MediaType::Fixed, kFixedDisk);
        addDisks(disks, platform::MediaType::Removable, kRemovableDisk);
        for (int slot = 0; slot < static_cast<int>(m_slots.size()); ++slot)
            addVolume(slot);
        addExtPartitions();
        // The list holds what it read; no device stays open for it.
        m_reader = DeviceReader();
        m_devices.invalidate();
        return build;
    }

private:
    // The volumes the provider lists, with those of every disk that has no
    // partition nodes (a loop device attached without partition scanning,
    // a kernel that made none) taken from the disk's own partition tables,
    // each recognised by its content. Per disk in number order, then the
    // volumes that lie on no single disk.
    std::vector<platform::VolumeInfo> withWalkedVolumes(std::vector<platform::VolumeInfo> volumes,
                                                        const std::vector<platform::PhysicalDiskInfo>& disks)
    {
        for (const platform::PhysicalDiskInfo& d : disks) {
            const bool listed = std::any_of(volumes.begin(), volumes.end(),
                                            [&](const platform::VolumeInfo& v) { return v.diskNumber == d.number; });
            if (listed || d.accessDenied)
                continue;
            std::vector<platform::VolumeInfo> walked = walkDisk(d);
            // Before the volumes of later disks and those of no single disk.
            const auto at = std::find_if(volumes.begin(), volumes.end(), [&](const platform::VolumeInfo& v) {
                return v.diskNumber < 0 || v.diskNumber > d.number;
            });
            volumes.insert(at, std::make_move_iterator(walked.begin()), std::make_move_iterator(walked.end()));
        }
        return volumes;
    }

    // The partitions of one disk's MBR, extended tables and GPT.
    class PartitionCollector final : public PartitionTableVisitor {
    public:
        struct Range {
            std::uint64_t start = 0;
            std::uint64_t count = 0;
            int number = 0;   // as the kernel numbers partitions: 1-4 primary, 5 on logical, GPT by order
            // A partition the ext walk or the Mac walk lists by its type
            // (MBR 0x83 or 0xAF, GPT other than basic data): without a
            // recognised file system it is theirs, not a RAW volume.
            bool typedForOtherWalks = false;
        };
        std::vector<Range> ranges;

        void onMbrEntry(const MbrEntry& e, PartitionWalkContext&) override
        {
            if (e.tableSector != 0)
                ++m_logical;
            if (e.type == 0 || e.count == 0)
                return;
            ranges.push_back({e.start, e.count, e.tableSector == 0 ? e.slot + 1 : 4 + m_logical,
                              e.type == 0x83 || e.type == 0xAF});
        }
        void onGptEntry(const GptEntry& e, PartitionWalkContext&) override
        {
            ranges.push_back({e.firstSector, e.lastSector - e.firstSector + 1, static_cast<int>(ranges.size()) + 1,
                              e.type != GptPartitionType::BasicData});
        }

    private:
        int m_logical = 0;
    };

    std::vector<platform::VolumeInfo> walkDisk(const platform::PhysicalDiskInfo& d)
    {
        std::vector<platform::VolumeInfo> found;
        if (d.number < 0 || d.number >= platform::kMaxPhysicalDisks)
            return found;
        const auto driveNumber = static_cast<DriveId>(0x80 + d.number);
        PartitionWalkContext ctx;
        ctx.diskSectors = d.sizeBytes / 512;
        PartitionCollector collector;
        WalkPartitionTables(m_reader.readerFor(driveNumber), ctx, 0, collector);
        const QString prefix = d.name.isEmpty() || !d.name.back().isDigit() ? d.name : d.name + QLatin1Char('p');
        for (const PartitionCollector::Range& r : collector.ranges) {
            if (ctx.diskSectors != 0 && (r.start >= ctx.diskSectors || r.count > ctx.diskSectors - r.start))
                continue;
            platform::VolumeInfo v;
            v.name = prefix + QString::number(r.number);
            v.diskNumber = d.number;
            v.startSector = r.start;
            v.sectorCount = r.count;
            v.removable = d.media == platform::MediaType::Removable;
            v.backingFile = d.backingFile;
            const platform::FileSystemProbe p =
                platform::probeFileSystem(d.devicePath, bytesOf(r.start), bytesOf(r.count));
            if (r.typedForOtherWalks && p.type.isEmpty())
                continue;
            v.probed = p.probed;
            v.fsType = p.type;
            v.fsVersion = p.version;
            v.label = p.label;
            found.push_back(std::move(v));
        }
        return found;
    }

    // A disk by its model, else by its device (and a loop device's image file).
    QString diskName(int diskNumber) const
    {
        const DriveId id = static_cast<DriveId>(0x80 + diskNumber);
        for (const auto& [number, title] : m_diskTitles)
            if (number == id)
                return title;
        const auto it = m_diskInfo.constFind(diskNumber);
        return it == m_diskInfo.constEnd() ? QString() : deviceName(*it);
    }

    // The image file behind a loop device, as it was attached.
    static QString backingFileOf(const platform::PhysicalDiskInfo& d)
    {
        return platform::loopImageFile(d.backingFile).path;
    }

    static QString deviceName(const platform::PhysicalDiskInfo& d)
    {
        if (d.backingFile.isEmpty())
            return d.name;
        return d.name + QStringLiteral(" (") + QFileInfo(backingFileOf(d)).fileName() + QLatin1Char(')');
    }

    // A loop device goes by its image file (the same image attached again
    // is the same disk, another image on the same loop device is not).
    static QString deviceIdentity(const platform::PhysicalDiskInfo& d)
    {
        if (!d.backingFile.isEmpty())
            return QStringLiteral("file:") + backingFileOf(d);
        if (d.deviceNumber != 0)
            return QStringLiteral("dev:%1:%2").arg(major(d.deviceNumber)).arg(minor(d.deviceNumber));
        return d.devicePath.isEmpty() ? QString() : QStringLiteral("file:") + d.devicePath;
    }

    // A volume by its label, else by its file system and its disk.
    QString volumeName(const QString& label, const QString& fsName, int diskNumber) const
    {
        if (!label.trimmed().isEmpty())
            return label;
        const QString disk = diskNumber >= 0 ? diskName(diskNumber) : QString();
        if (disk.isEmpty())
            return fsName.isEmpty() || fsName == QLatin1String("RAW") ? QStringLiteral("Local Disk") : fsName;
        return fsName.isEmpty() ? disk : fsName + QLatin1Char(' ') + disk;
    }
    void collectSlots(const std::vector<platform::PhysicalDiskInfo>& disks)
    {
        m_volumes = withWalkedVolumes(m_devices.volumes(), disks);
        for (const platform::VolumeInfo& v : m_volumes) {
            if (m_slots.size() >= static_cast<std::size_t>(platform::kVolumeSlots))
                break;
            if (std::optional<QString> name = slotFsName(v))
                m_slots.push_back({v, *name});
        }
        for (int slot = 0; slot < platform::kVolumeSlots; ++slot) {
            const auto i = static_cast<std::size_t>(slot);
            m_devices.bindVolumeSlot(slot, i < m_slots.size() ? m_slots[i].info.devicePath : QString());
        }
    }

    void addDisks(const std::vector<platform::PhysicalDiskInfo>& disks, platform::MediaType media, std::uint8_t kind)
    {
        for (const platform::PhysicalDiskInfo& d : disks) {
            if (d.media != media || d.number < 0 || d.number >= kListedPhysicalDisks)
                continue;
            const auto driveNumber = static_cast<std::uint8_t>(0x80 + d.number);
            DriveListNode& node = m_list->append(kind, driveNumber);
            DiskRecord r;
            r.driveNumber = driveNumber;
            GetDriveSectorCount(driveNumber, r.totalSectors);
            // A disk the user may not open is still listed with the size sysfs gives.
            if (r.totalSectors == 0)
                r.totalSectors = d.sizeBytes / 512;
            r.sizeText = FormatSizeText(r.totalSectors);
            if (kind == kFixedDisk) {
                // Stays zero-filled when the disk tells nothing about itself
                // (or does not answer: the query waits on the disk).
                auto identity = std::make_shared<DiskIdentityRecord>();
                if (platform::callDeviceInScope(d.devicePath, [identity, driveNumber] {
                        GetDiskIdentity(driveNumber, *identity);
                    }))
                    r.identity = *identity;
                else
                    r.identity = DiskIdentityRecord{};
            }
            r.volumeLetters = volumesOnDisk(d.number);
            r.deviceName = deviceName(d);
            r.deviceIdentity = deviceIdentity(d);
            r.imageFile = imageFileOf(d);
            if (kind == kFixedDisk && r.imageFile.isEmpty() && r.identity && r.identity->model.trimmed().isEmpty() &&
                r.identity->serial.trimmed().isEmpty())
                r.stableId = stableIdOf(d, driveNumber);
            const QString model = r.identity ? QString::fromLocal8Bit(r.identity->model).trimmed() : QString();
            m_diskTitles.push_back({driveNumber, model.isEmpty() ? r.deviceName : model});
            node.disk = std::move(r);
            if (kind == kRemovableDisk && !m_firstRemovable)
                m_firstRemovable = &node;
            m_diskNodes.push_back(driveNumber);
        }
    }

    // The image file a disk is: a loop device's backing file (none when
    // the kernel marks it deleted), or the file the image provider reads.
    static QString imageFileOf(const platform::PhysicalDiskInfo& d)
    {
        if (!d.backingFile.isEmpty()) {
            const platform::LoopImageFile image = platform::loopImageFile(d.backingFile);
            return image.deleted ? QString() : image.path;
        }
        return QFileInfo(d.devicePath).isFile() ? d.devicePath : QString();
    }

    // What tells a disk without model and serial apart: its world wide
    // name, else its GPT disk GUID or its MBR disk signature.
    QByteArray stableIdOf(const platform::PhysicalDiskInfo& d, DriveId driveNumber)
    {
        QByteArray id = platform::diskWorldWideName(d.devicePath, QStringLiteral("/sys"), d.name);
        if (id.isEmpty()) {
            std::array<std::uint8_t, 1024> head{};
            if (m_reader.read(driveNumber, 0, head.data(), 1024))
                id = PartitionTableIdentity(head.data(), head.data() + 512);
        }
        return id.left(40);
    }

    // "Drive: " and the device name of every slot volume on the disk.
    QString volumesOnDisk(int diskNumber) const
    {
        QString text = QStringLiteral("Drive: ");
        for (const SlotVolume& s : m_slots)
            if (s.info.diskNumber == diskNumber)
                text += s.info.name + QLatin1Char(' ');
        return text.left(104);
    }

    bool readVolume(const VolumeRecord& r, std::uint64_t sector, void* buffer, std::uint32_t bytes)
    {
        return m_reader.read(r.diskId, r.startSector + sector, buffer, bytes);
    }

    void addVolume(int slot)
    {
        const platform::VolumeInfo& v = m_slots[static_cast<std::size_t>(slot)].info;
        VolumeRecord r;
        r.letterIndex = static_cast<std::uint8_t>(slot);
        // The whole mount path is kept in memory (folders are matched against it);
        // the record codec cuts it to its 32-unit field when the list is written.
        r.rootPath = v.mountPoint.isEmpty() ? v.name : v.mountPoint;
        r.driveTypeText = v.removable ? QStringLiteral("REMOVABLE") : QStringLiteral("FIXED");

        // Where the volume's sectors are read: through its disk when it lies
        // on one, else through its own device (its slot).
        std::uint64_t extentStart = 0;
        std::uint64_t extentEnd = 0;
        if (v.diskNumber >= 0) {
            r.diskId = static_cast<std::uint8_t>(0x80 + v.diskNumber);
            r.startSector = extentStart = v.startSector;
            extentEnd = v.startSector + v.sectorCount;
        } else {
            r.diskId = r.letterIndex;
            r.spansDisks = v.slaveCount > 1 ? 1 : 0;
        }

        // Size and free space of a mounted file system; an unmounted volume
        // has the size of its device and no known free space.
        if (!v.mountPoint.isEmpty() && v.totalBytes != 0) {
            r.totalBytes = v.totalBytes;
            r.freeSpace = v.freeBytes;
            r.freeSpaceKnown = true;
        } else {
            r.totalBytes = bytesOf(v.sectorCount);
        }
        if (r.totalBytes == 0 && r.freeSpace == 0 && m_removableCount == 1 && v.removable && m_firstRemovable &&
            m_firstRemovable->disk && m_firstRemovable->disk->totalSectors != 0)
            r.totalBytes = bytesOf(m_firstRemovable->disk->totalSectors) - 1;

        r.fsName = m_slots[static_cast<std::size_t>(slot)].fsName.left(31);
        // A device that did not answer is not guessed at: its volume shows
        // what the system knows of it until a listing reads it.
        r.notAnswering = v.notAnswering || !m_reader.answering(r.diskId);
        if (r.fsName.isEmpty() && !r.notAnswering)
            guessFsName(r, v.removable);
        r.sizeText = FormatSizeTextOfBytes(r.totalBytes);

        const std::uint8_t kind = r.fsName == QLatin1String("RAW") ? kRawVolume : kVolume;
        r.sectorCount = r.totalBytes / 512;
        r.endSector = r.sectorCount;
        classify(r);

        if (v.diskNumber >= 0) {
            r.startSector = extentStart;
            r.endSector = extentEnd;
            if (r.sectorCount == 0) {
                r.sectorCount = extentEnd - extentStart;
                r.totalBytes = bytesOf(r.sectorCount);
                r.sizeText = FormatSizeTextOfBytes(r.totalBytes);
            }
        }
        static const char* const known[] = {"NTFS", "FAT32", "FAT12", "FAT16", "exFAT"};
        bool isKnown = false;
        for (const char* name : known)
            isKnown = isKnown || r.fsName == QLatin1String(name);
        if (!isKnown && !r.notAnswering) {
            std::array<std::uint8_t, 512> boot{};
            if (readVolume(r, 0, boot.data(), 512) && boot[510] == 0x55 && boot[511] == 0xAA &&
                SectorTextAt(boot.data(), 3, "NTFS")) {
                r.fsName = QStringLiteral("NTFS");
                r.fsCode = kFsNtfs;
                r.fsFamily = kFamilyNtfs;
            }
        }

        r.label = volumeName(v.label, r.fsName, v.diskNumber).left(32);
        // An unmounted volume: the free space its file system records.
        // A $Bitmap beyond 64 MiB (a volume of more than 2 TiB at 4 KiB
        // clusters) is not read: such a volume shows its size only.
        if (v.mountPoint.isEmpty() && !r.freeSpaceKnown && !r.notAnswering) {
            const SectorReader read = [&](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
                return readVolume(r, sector, buffer, bytes);
            };
            const RecordedFree recorded = RecordedFreeBytes(r, read, std::uint64_t{64} << 20);
            r.freeSpace = recorded.bytes;
            r.freeSpaceKnown = recorded.isFigure();
        }
        // It stopped answering on the way: what was read may be partial.
        if (!m_reader.answering(r.diskId))
            r.notAnswering = true;

        DriveListNode& node = m_list->append(kind, m_list->takeNextDriveNumber());
        node.volume = std::move(r);
    }

    // The file system could not be probed: decide from the boot sectors.
    void guessFsName(VolumeRecord& r, bool removable)
    {
        std::array<std::uint8_t, 512> s{};
        readVolume(r, 0, s.data(), 512);
        if (SectorTextAt(s.data(), 3, "EXFAT")) {
            r.fsName = QStringLiteral("exFAT");
            if (r.totalBytes == 0)
                r.totalBytes = bytesOf(bytes::le64(s.data() + 72));
            return;
        }
        if (!removable) {
            r.fsName = QStringLiteral("FAT32");
            return;
        }
        if (readVolume(r, r.totalBytes / 512, s.data(), 512) && SectorTextAt(s.data(), 3, "NTFS"))
            r.fsName = QStringLiteral("NTFS");
        else if (readVolume(r, 6, s.data(), 512) && SectorTextAt(s.data(), 3, "MSDOS"))
            r.fsName = QStringLiteral("FAT32");
        else if (readVolume(r, 12, s.data(), 512) && SectorTextAt(s.data(), 3, "EXFAT"))
            r.fsName = QStringLiteral("EXFAT");
        else
            r.fsName = QStringLiteral("FAT32");
    }

    void classify(VolumeRecord& r)
    {
        if (r.fsName == QLatin1String("RAW")) {
            r.fsCode = kFsRaw;
        } else if (r.fsName == QLatin1String("exFAT")) {
            r.fsCode = kFsExFat;
            r.fsFamily = kFamilyExFat;
        } else if (r.fsName == QLatin1String("NTFS")) {
            r.fsCode = kFsNtfs;
            r.fsFamily = kFamilyNtfs;
        } else if (r.fsName == QLatin1String("FAT32")) {
            r.fsCode = kFsFat32;
            r.fsFamily = kFamilyFat;
        } else if (r.fsName == QLatin1String("FAT")) {
            std::array<std::uint8_t, 512> boot{};
            readVolume(r, 0, boot.data(), 512);
            r.fsCode = FatTypeOfBootSector(boot.data()) == 0 ? kFsFat12 : kFsFat16;
            r.fsFamily = kFamilyFat;
        }
    }

    void addExtPartitions()
    {
        int counter = 0;
        for (const DriveId driveNumber : m_diskNodes) {
            PartitionWalkContext ctx;
            GetDriveSectorCount(driveNumber, ctx.diskSectors);   // stays 0 when the size is unknown
            const SectorReader read = m_reader.readerFor(driveNumber);
            for (const LinuxPartitionEntry& e : ScanMbrForLinuxPartitions(read, driveNumber, ctx)) {
                ++counter;
                VolumeRecord r;
                r.startSector = e.startSector;
                r.sectorCount = e.sectorCount;
                r.endSector = e.endSector;
                r.fsCode = e.partitionType;
                r.diskId = driveNumber;
                r.fsFamily = kFamilyExt;
                r.totalBytes = bytesOf(e.sectorCount);
                r.fsName = QStringLiteral("EXTx");
                r.driveTypeText = QStringLiteral("FIXED");

                std::array<std::uint8_t, 512> sb{};
                if (read(e.startSector + 2, sb.data(), 512) && extSuperblock(sb.data())) {
                    r.freeSpace = extFreeSectors(sb.data());
                    r.freeSpaceKnown = true;
                }
                const platform::VolumeInfo* listed = listedVolume(driveNumber, e.startSector);
                // A mounted volume: its mount point, and the free space the
                // mounted file system counts (the superblock's lags behind).
                const QString mountPath = listed && !listed->mountPoint.isEmpty() ? listed->mountPoint
                                                                                  : ExtMountPathFromSuperblock(sb.data());
                if (listed && !listed->mountPoint.isEmpty() && listed->totalBytes != 0) {
                    r.freeSpace = listed->freeBytes / 512;
                    r.freeSpaceKnown = true;
                }
                r.rootPath = !mountPath.isEmpty() ? mountPath
                             : listed              ? listed->name
                                                   : QStringLiteral("Volume %1").arg(counter);
                r.label = volumeName(ExtVolumeLabel(sb.data()), ExtVersionName(sb.data()), driveNumber - 0x80)
                              .left(32);
                r.sizeText = FormatSizeTextOfBytes(r.totalBytes);

                DriveListNode& node = m_list->append(kExtPartition, m_list->takeNextDriveNumber());
                node.volume = std::move(r);
            }
        }
    }

    // The listed volume (a kernel node or a walked partition) at `start` of a disk.
    const platform::VolumeInfo* listedVolume(DriveId driveNumber, std::uint64_t start) const
    {
        for (const platform::VolumeInfo& v : m_volumes)
            if (v.diskNumber == driveNumber - 0x80 && v.startSector == start)
                return &v;
        return nullptr;
    }

    platform::BlockDeviceProvider& m_devices;
    DeviceReader m_reader;
    std::vector<platform::VolumeInfo> m_volumes;
    QHash<int, platform::PhysicalDiskInfo> m_diskInfo;
    std::vector<std::pair<DriveId, QString>> m_diskTitles;
    DriveList* m_list = nullptr;
    std::vector<SlotVolume> m_slots;
    std::vector<DriveId> m_diskNodes;
    const DriveListNode* m_firstRemovable = nullptr;
    std::uint8_t m_removableCount = 0;
};

} // namespace

RecordedFree RecordedFreeSpace(const DriveListNode& node, DeviceReader& reader)
{
    if (!node.volume)
        return unread();
    const VolumeRecord& r = *node.volume;
    bool failed = false;
    const SectorReader read = [&](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        const bool ok = reader.read(r.diskId, r.startSector + sector, buffer, bytes);
        failed = failed || !ok;
        return ok;
    };
    RecordedFree value = unread();
    if (node.kind == kVolume) {
        // Of other file systems the list knows only what a mount shows.
        if (r.fsFamily != kFamilyFat && r.fsFamily != kFamilyExFat && r.fsFamily != kFamilyNtfs)
            return unread();
        value = RecordedFreeBytes(r, read, kRecordedFreeSpaceBitmapLimit);
    } else if (node.kind == kExtPartition) {
        std::array<std::uint8_t, 512> sb{};
        if (read(2, sb.data(), 512))
            value = extSuperblock(sb.data()) ? figure(extFreeSectors(sb.data())) : unrecorded();
    } else if (node.kind == kMacVolume) {
        const std::optional<std::uint64_t> free = GetVol::RecordedHfsPlusFreeBytes(read, 0);
        value = free ? figure(*free / 512) : unrecorded();
    }
    if (failed)
        return unread();
    return value;
}

DriveListBuild CCreateDiskDriveList::CreateDriveList() const
{
    return Builder().run();
}

void InstallDriveList(DriveListState& drives, DriveListBuild build)
{
    drives.list = std::move(build.list);
    if (!drives.list)
        drives.list = std::make_shared<DriveList>();
    drives.FixedDiskCount = build.fixedDiskCount;
    drives.RemovableDiskCount = build.removableDiskCount;
    drives.UnreadableDiskCount = build.unreadableDiskCount;
}
