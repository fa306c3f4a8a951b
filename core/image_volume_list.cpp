#include "core/image_volume_list.h"

#include "core/byte_order.h"
#include "core/size_text.h"
#include "platform/block_device.h"

#include <array>
#include <cstring>

namespace {

bool isNtfsType(std::uint8_t code)
{
    return code == 0x07 || code == 0x42 || code == 0x86 || code == 0x87;
}

class ImageVolumeVisitor final : public PartitionTableVisitor {
public:
    ImageVolumeVisitor(DriveList& list, const QString& path, const SectorReader& read)
        : m_list(list), m_path(path), m_read(read)
    {
    }

    bool appended = false;

    void onWholeVolume(const WholeVolume& v, PartitionWalkContext& ctx) override
    {
        ++ctx.MbrWalkPartitionCount;
        add(ctx, 0, v.sectorCount, v.sectorCount, v.fsCode, v.fsFamily, v.fsName, {});
    }

    void onMbrEntry(const MbrEntry& e, PartitionWalkContext& ctx) override
    {
        const std::uint64_t end = e.start + e.count;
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
            std::uint8_t code = e.type;
            std::uint8_t family = 0;
            std::uint64_t endSector = end;
            std::array<std::uint8_t, 512> boot{};
            m_read(e.start, boot.data(), 512);   // unreadable: zeros, the type decides
            if (SectorTextAt(boot.data(), 3, "NTFS")) {
                family = kFamilyNtfs;
                endSector = e.start + bytes::le64(boot.data() + 40);
            } else if (SectorTextAt(boot.data(), 3, "MS")) {
                code = bytes::le16(boot.data() + 14) >= 32 ? kFsFat32 : kFsFat16;
            } else if (SectorTextAt(boot.data(), 3, "EXFAT")) {
                code = kFsExFat;
            }
            QString name;
            if (isNtfsType(code)) {
                family = kFamilyNtfs;
                name = QStringLiteral("NTFS");
            } else if (code == kFsExFat) {
                family = kFamilyExFat;
                name = QStringLiteral("exFAT");
            } else {
                family = kFamilyFat;
                name = code == kFsFat32 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
            }
            add(ctx, e.start, e.count, endSector, code, family, name, {});
            return;
        }
        default:
            return;
        }
    }

    void onGptEntry(const GptEntry& e, PartitionWalkContext& ctx) override
    {
        const std::uint64_t count = e.lastSector - e.firstSector + 1;
        if (e.type == GptPartitionType::LinuxFileSystem) {
            ++ctx.MbrWalkPartitionCount;
            add(ctx, e.firstSector, count, e.lastSector, 0x83, kFamilyExt, QStringLiteral("EXTx"),
                extMountPath(e.firstSector));
            return;
        }
        if (e.type != GptPartitionType::BasicData)
            return;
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
        } else if (SectorTextAt(head.data(), 3, "EXFAT")) {
            code = kFsExFat;
            family = kFamilyExFat;
            name = QStringLiteral("exFAT");
        } else if (SectorTextAt(head.data(), 3, "MS")) {
            // Classified as the MBR walk classifies the same boot sector.
            code = bytes::le16(head.data() + 14) >= 32 ? kFsFat32 : kFsFat16;
            family = kFamilyFat;
            name = code == kFsFat32 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
        } else if (head[1080] == 0x53 && head[1081] == 0xEF) {
            code = 0x83;
            family = kFamilyExt;
            name = QStringLiteral("EXTx");
            rootPath = ExtMountPathFromSuperblock(head.data() + 1024);
        }
        add(ctx, e.firstSector, count, e.lastSector, code, family, name, rootPath);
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
             std::uint8_t code, std::uint8_t family, const QString& fsName, const QString& rootPath)
    {
        // Ids continue the list; on an empty list the walker goes on from the
        // id it gave last, so the ids of successive walks stay distinct.
        const std::uint16_t id = m_list.empty() ? m_list.ImageWalkLastId
                                                : static_cast<std::uint16_t>(m_list.last()->id + 1);
        m_list.ImageWalkLastId = id;
        DriveListNode& node = m_list.append(kImageInnerVolume, id);
        node.imagePath = m_path;
        VolumeRecord v;
        v.startSector = start;
        v.sectorCount = count;
        v.endSector = end;
        v.fsCode = code;
        v.fsFamily = family;
        v.fsName = fsName;
        v.rootPath = rootPath.isEmpty() ? QStringLiteral("IMG_Volume %1").arg(ctx.MbrWalkPartitionCount) : rootPath;
        v.label = QStringLiteral("Local DiskImage");
        v.driveTypeText = QStringLiteral("FIXED_IMG");
        const std::uint64_t bytes = count > UINT64_MAX / 512 ? UINT64_MAX : count * 512;
        v.sizeText = FormatByteSize(bytes);
        node.volume = std::move(v);
        appended = true;
    }

    DriveList& m_list;
    const QString& m_path;
    const SectorReader& m_read;
};

} // namespace

bool AppendImageVolumes(DriveList& list, const QString& imagePath, const SectorReader& read, PartitionWalkContext& ctx)
{
    ImageVolumeVisitor visitor(list, imagePath, read);
    WalkPartitionTables(read, ctx, 0, visitor);
    return visitor.appended;
}

bool CreateImageDriveList(DriveList& list, const QString& imagePath)
{
    platform::BlockSourcePtr image = platform::openReadOnlyFile(imagePath);
    if (!image)
        return false;
    const SectorReader read = [&image](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        if (sector > UINT64_MAX / 512) {
            std::memset(buffer, 0, bytes);
            return false;
        }
        return image->readAt(sector * 512, buffer, bytes);
    };
    PartitionWalkContext ctx;
    ctx.diskSectors = image->sizeBytes() / 512;
    return AppendImageVolumes(list, imagePath, read, ctx);
}
