#include "core/image_volume_list.h"

#include "core/byte_order.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "platform/block_device.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool isProbedType(std::uint8_t type)
{
    return type == 0x07 || type == 0x42 || type == 0x86 || type == 0x87;
}

// FAT16 or FAT32 by the reserved-sector count of a FAT boot sector (read as
// a signed 16-bit value: FAT32 volumes reserve 32 sectors or more).
bool reservedSaysFat32(const std::uint8_t* boot)
{
    return static_cast<std::int16_t>(bytes::le16(boot + 14)) >= 32;
}

// Sector 0 of a volume without a partition table that passes the FAT-like
// test (hidden-root and media bytes) with a usual cluster size.
bool fatLikeBootSector(const std::uint8_t* b)
{
    const bool fatLike = (b[17] == 0 || b[510] == 0) && (b[18] == 0 || b[18] == 2) && IsFatMediaByte(b[21]);
    // Clusters of 2 to 64 KiB, of logical sectors of 512 to 4,096 bytes.
    const std::uint8_t spc = b[13];
    const std::uint32_t clusterSectors = spc * FatSectorScale(b);
    return fatLike && spc != 0 && (spc & (spc - 1)) == 0 && clusterSectors >= 4 && clusterSectors <= 128;
}

class ImageVolumeVisitor final : public PartitionTableVisitor {
public:
    explicit ImageVolumeVisitor(const SectorReader& read) : m_read(read) {}

    std::vector<ImageVolume> volumes;
    bool wholeVolume = false;
    int outerRows = 0;   // volumes taken from the table at sector 0 itself

    void onWholeVolume(const WholeVolume& v, PartitionWalkContext& ctx) override
    {
        wholeVolume = true;
        ++ctx.MbrWalkPartitionCount;
        std::array<std::uint8_t, 512> boot{};
        m_read(0, boot.data(), 512);
        QString name = v.fsName;
        std::uint64_t count = v.sectorCount;
        std::uint64_t end = v.sectorCount;
        if (v.fsFamily == kFamilyFat) {
            if (SectorTextAt(boot.data(), 82, "FAT3") && boot[86] == '2')
                name = QStringLiteral("FAT32");
            else if (SectorTextAt(boot.data(), 54, "FAT1") && boot[58] == '6')
                name = QStringLiteral("FAT16");
        } else if (v.fsFamily == kFamilyNtfs) {
            // The boot sector counts all but the backup boot sector at the end.
            if (count < UINT64_MAX)
                ++count;
        }
        add(ctx, 0, count, end, v.fsCode, v.fsFamily, name, {});
    }

    void onMbrEntry(const MbrEntry& e, PartitionWalkContext& ctx) override
    {
        const std::uint64_t end = e.start + e.count;
        if (e.tableSector == 0 && (e.type == 0x01 || e.type == 0x04 || e.type == 0x06 || e.type == 0x0B ||
                                   e.type == 0x0C || e.type == 0x0E || e.type == 0x83 || isProbedType(e.type)))
            ++outerRows;
        switch (e.type) {
        case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E: case 0x83: {
            ++ctx.MbrWalkPartitionCount;
            if (e.type == 0x83) {
                add(ctx, e.start, e.count, end, 0x83, kFamilyExt, QStringLiteral("EXTx"), extMountPath(e.start));
                return;
            }
            const std::uint8_t code = e.type == 0x01 ? kFsFat12 : (e.type == 0x04 || e.type == 0x06) ? kFsFat16 : kFsFat32;
            add(ctx, e.start, e.count, end, code, kFamilyFat,
                e.type == 0x0B ? QStringLiteral("FAT32") : QStringLiteral("FAT"), {});
            return;
        }
        case 0x07: case 0x42: case 0x86: case 0x87: {
            ++ctx.MbrWalkPartitionCount;
            std::array<std::uint8_t, 512> boot{};
            m_read(e.start, boot.data(), 512);   // unreadable: zeros, no text
            // Without a known boot sector the entry's type stays its code and
            // the volume is left to the NTFS engine, as its type suggests.
            std::uint8_t code = e.type;
            std::uint8_t family = kFamilyNtfs;
            std::uint64_t endSector = end;
            QString name;
            if (SectorTextAt(boot.data(), 3, "NTFS")) {
                endSector = e.start + bytes::le64(boot.data() + 40);
                name = QStringLiteral("NTFS");
            } else if (SectorTextAt(boot.data(), 3, "MS")) {
                const bool fat32 = reservedSaysFat32(boot.data());
                code = fat32 ? kFsFat32 : kFsFat16;
                family = kFamilyFat;
                name = fat32 ? QStringLiteral("FAT32") : QStringLiteral("FAT16");
            } else if (SectorTextAt(boot.data(), 3, "EXFAT")) {
                code = kFsExFat;
                family = kFamilyExFat;
                name = QStringLiteral("exFAT");
            }
            add(ctx, e.start, e.count, endSector, code, family, name, {});
            return;
        }
        default:
            return;
        }
    }

    void onGptEntry(const GptEntry& entry, PartitionWalkContext& ctx) override
    {
        // The last sector is inclusive: at most the image's last.
        GptEntry e = entry;
        if (ctx.diskSectors != 0 && e.lastSector >= ctx.diskSectors)
            e.lastSector = std::max(e.firstSector, ctx.diskSectors - 1);
        const std::uint64_t count = e.lastSector - e.firstSector + 1;
        if (e.type == GptPartitionType::LinuxFileSystem) {
            ++outerRows;
            ++ctx.MbrWalkPartitionCount;
            add(ctx, e.firstSector, count, e.lastSector, 0x83, kFamilyExt, QStringLiteral("EXTx"),
                extMountPath(e.firstSector));
            return;
        }
        if (e.type != GptPartitionType::BasicData)
            return;
        ++outerRows;
        ++ctx.MbrWalkPartitionCount;
        std::array<std::uint8_t, 1536> head{};
        m_read(e.firstSector, head.data(), 1536);
        std::uint8_t code = 0;
        std::uint8_t family = kFamilyUndecided;
        QString name;
        QString rootPath;
        if (SectorTextAt(head.data(), 3, "NTFS")) {
            code = kFsNtfs;
            family = kFamilyNtfs;
            name = QStringLiteral("NTFS");
        } else if (SectorTextAt(head.data(), 3, "MS")) {
            // No text is shown for FAT here, but the volume is still read as
            // the FAT its boot sector describes.
            code = reservedSaysFat32(head.data()) ? kFsFat32 : kFsFat16;
            family = kFamilyFat;
        } else if (SectorTextAt(head.data(), 3, "EXFAT")) {
            code = kFsExFat;
            family = kFamilyExFat;
            name = QStringLiteral("exFAT");
        } else if (head[1080] == 0x53 && head[1081] == 0xEF) {
            code = 0x83;
            family = kFamilyExt;
            name = QStringLiteral("EXTx");
            rootPath = ExtMountPathFromSuperblock(head.data() + 1024);
        }
        add(ctx, e.firstSector, count, e.lastSector, code, family, name, rootPath);
    }

    // Sector 0 gave no volume: a FAT-like boot sector whose name was not
    // recognised (FAT12, or a damaged type name) is still one FAT volume
    // without a table. Its FAT type is not known, so the text is "FAT".
    void finish(PartitionWalkContext& ctx)
    {
        if (wholeVolume || outerRows != 0)
            return;
        std::array<std::uint8_t, 512> boot{};
        if (!m_read(0, boot.data(), 512) || !fatLikeBootSector(boot.data()))
            return;
        std::uint64_t count = bytes::le32(boot.data() + 32);
        if (count == 0)
            count = bytes::le16(boot.data() + 19);
        count *= FatSectorScale(boot.data());
        if (count == 0)
            return;   // no size: nothing that could be read as a volume
        ++ctx.MbrWalkPartitionCount;
        add(ctx, 0, count, count, kFsFat12, kFamilyFat, QStringLiteral("FAT"), {});
    }

private:
    QString extMountPath(std::uint64_t start)
    {
        std::array<std::uint8_t, 512> sb{};
        if (!m_read(start + 2, sb.data(), 512))
            return {};
        return ExtMountPathFromSuperblock(sb.data());
    }

    void add(const PartitionWalkContext& ctx, std::uint64_t start, std::uint64_t count, std::uint64_t end,
             std::uint8_t code, std::uint8_t family, const QString& fsName, const QString& mountPath)
    {
        // A volume ends where the image ends, whatever its entry or boot
        // sector claims; one that starts past it is not there at all.
        if (ctx.diskSectors != 0) {
            if (start >= ctx.diskSectors)
                return;
            count = std::min(count, ctx.diskSectors - start);
            end = std::min(end, ctx.diskSectors);
        }
        ImageVolume v;
        v.ordinal = ctx.MbrWalkPartitionCount;
        v.startSector = start;
        v.sectorCount = count;
        v.endSector = end;
        v.fsCode = code;
        v.fsFamily = family;
        v.fsName = fsName;
        v.name = mountPath.isEmpty() ? QStringLiteral("IMG_Volume %1").arg(v.ordinal) : mountPath;
        volumes.push_back(std::move(v));
    }

    const SectorReader& m_read;
};

} // namespace

std::vector<ImageVolume> WalkImageVolumes(const SectorReader& read, PartitionWalkContext& ctx)
{
    ImageVolumeVisitor visitor(read);
    WalkPartitionTables(read, ctx, 0, visitor);
    visitor.finish(ctx);
    return std::move(visitor.volumes);
}

namespace {

// Runs `walk` over the image file's sectors (its first `dataSectors` when
// not 0); false when it cannot be opened.
template <typename Walk> bool walkImageFile(const QString& imagePath, std::uint64_t dataSectors, Walk&& walk)
{
    platform::BlockSourcePtr image = platform::openReadOnlyFile(imagePath);
    if (!image)
        return false;
    std::uint64_t sectors = image->sizeBytes() / 512;
    if (dataSectors != 0)
        sectors = std::min(sectors, dataSectors);
    const SectorReader read = [&image, sectors](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        if (sector >= sectors || (bytes + 511) / 512 > sectors - sector) {
            std::memset(buffer, 0, bytes);
            return false;
        }
        return image->readAt(sector * 512, buffer, bytes);
    };
    PartitionWalkContext ctx;
    ctx.diskSectors = sectors;
    walk(read, ctx);
    return true;
}

} // namespace

std::vector<ImageVolume> ListImageVolumes(const QString& imagePath)
{
    std::vector<ImageVolume> volumes;
    walkImageFile(imagePath, 0, [&](const SectorReader& read, PartitionWalkContext& ctx) {
        volumes = WalkImageVolumes(read, ctx);
    });
    return volumes;
}

bool AppendImageVolumes(DriveList& list, const QString& imagePath, const SectorReader& read, PartitionWalkContext& ctx)
{
    const std::vector<ImageVolume> volumes = WalkImageVolumes(read, ctx);
    for (const ImageVolume& iv : volumes) {
        // Ids continue the list; on an empty list the walker goes on from the
        // id it gave last, so the ids of successive walks stay distinct.
        const std::uint16_t id = list.empty() ? list.ImageWalkLastId
                                              : static_cast<std::uint16_t>(list.last()->id + 1);
        list.ImageWalkLastId = id;
        DriveListNode& node = list.append(kImageInnerVolume, id);
        node.imagePath = imagePath;
        VolumeRecord v;
        v.startSector = iv.startSector;
        v.sectorCount = iv.sectorCount;
        v.endSector = iv.endSector;
        v.fsCode = iv.fsCode;
        v.fsFamily = iv.fsFamily;
        v.fsName = iv.fsName;
        v.rootPath = iv.name;
        v.label = QStringLiteral("Local DiskImage");
        v.driveTypeText = QStringLiteral("FIXED_IMG");
        const std::uint64_t bytes = iv.sectorCount > UINT64_MAX / 512 ? UINT64_MAX : iv.sectorCount * 512;
        v.sizeText = FormatByteSize(bytes);
        node.volume = std::move(v);
    }
    return !volumes.empty();
}

bool CreateImageDriveList(DriveList& list, const QString& imagePath, std::uint64_t dataSectors)
{
    bool appended = false;
    walkImageFile(imagePath, dataSectors, [&](const SectorReader& read, PartitionWalkContext& ctx) {
        appended = AppendImageVolumes(list, imagePath, read, ctx);
    });
    return appended;
}
