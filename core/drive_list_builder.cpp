#include "core/drive_list_builder.h"

#include "core/byte_order.h"
#include "core/device_reader.h"
#include "core/disk_identity.h"
#include "core/global_app.h"
#include "core/partition_walk.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "platform/block_device.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <array>
#include <cstring>
#include <optional>

namespace {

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

struct SlotVolume {
    platform::VolumeInfo info;
    QString fsName;
};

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
        for (const platform::PhysicalDiskInfo& d : disks) {
            if (d.media == platform::MediaType::Fixed)
                ++build.fixedDiskCount;
            else if (d.media == platform::MediaType::Removable)
                ++build.removableDiskCount;
            if (d.accessDenied && build.unreadableDiskCount < UINT8_MAX)
                ++build.unreadableDiskCount;
        }
        m_removableCount = build.removableDiskCount;

        collectSlots();
        addDisks(disks, platform::MediaType::Fixed, kFixedDisk);
        addDisks(disks, platform::MediaType::Removable, kRemovableDisk);
        for (int slot = 0; slot < static_cast<int>(m_slots.size()); ++slot)
            addVolume(slot);
        addExtPartitions();
        return build;
    }

private:
    void collectSlots()
    {
        for (platform::VolumeInfo& v : m_devices.volumes()) {
            if (m_slots.size() >= static_cast<std::size_t>(platform::kVolumeSlots))
                break;
            if (std::optional<QString> name = slotFsName(v))
                m_slots.push_back({std::move(v), *name});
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
                // Stays zero-filled when the disk tells nothing about itself.
                r.identity = DiskIdentityRecord{};
                GetDiskIdentity(driveNumber, *r.identity);
            }
            r.volumeLetters = volumesOnDisk(d.number);
            node.disk = std::move(r);
            if (kind == kRemovableDisk && !m_firstRemovable)
                m_firstRemovable = &node;
            m_diskNodes.push_back(driveNumber);
        }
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
        // An unlabelled volume of an attached disk image is named after the
        // image file (the kernel marks a removed one " (deleted)").
        QString label = v.label;
        if (label.isEmpty() && !v.backingFile.isEmpty()) {
            label = v.backingFile;
            label.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
            label = QFileInfo(label).fileName();
        }
        r.label = label.isEmpty() ? QStringLiteral("Local Disk") : label.left(32);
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
        } else {
            r.totalBytes = bytesOf(v.sectorCount);
        }
        if (r.totalBytes == 0 && r.freeSpace == 0 && m_removableCount == 1 && v.removable && m_firstRemovable &&
            m_firstRemovable->disk && m_firstRemovable->disk->totalSectors != 0)
            r.totalBytes = bytesOf(m_firstRemovable->disk->totalSectors) - 1;

        r.fsName = m_slots[static_cast<std::size_t>(slot)].fsName.left(31);
        if (r.fsName.isEmpty())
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
        if (!isKnown) {
            std::array<std::uint8_t, 512> boot{};
            if (readVolume(r, 0, boot.data(), 512) && boot[510] == 0x55 && boot[511] == 0xAA &&
                SectorTextAt(boot.data(), 3, "NTFS")) {
                r.fsName = QStringLiteral("NTFS");
                r.fsCode = kFsNtfs;
                r.fsFamily = kFamilyNtfs;
            }
        }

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
            r.fsCode = bytes::le16(boot.data() + 22) <= 12 ? kFsFat12 : kFsFat16;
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
                read(e.startSector + 2, sb.data(), 512);
                // Free space of an ext partition is kept in sectors.
                const std::uint64_t freeBlocks = (static_cast<std::uint64_t>(bytes::le32(sb.data() + 344)) << 32) |
                                                 bytes::le32(sb.data() + 12);
                const std::uint32_t sectorsPerBlock = ExtSectorsPerBlock(sb.data());
                r.freeSpace = freeBlocks > UINT64_MAX / 8 ? 0 : freeBlocks * sectorsPerBlock;
                const QString mountPath = ExtMountPathFromSuperblock(sb.data());
                r.rootPath = mountPath.isEmpty() ? QStringLiteral("Volume %1").arg(counter) : mountPath;
                r.label = QStringLiteral("Linux Disk");
                r.sizeText = FormatSizeTextOfBytes(r.totalBytes);

                DriveListNode& node = m_list->append(kExtPartition, m_list->takeNextDriveNumber());
                node.volume = std::move(r);
            }
        }
    }

    platform::BlockDeviceProvider& m_devices;
    DeviceReader m_reader;
    DriveList* m_list = nullptr;
    std::vector<SlotVolume> m_slots;
    std::vector<DriveId> m_diskNodes;
    const DriveListNode* m_firstRemovable = nullptr;
    std::uint8_t m_removableCount = 0;
};

} // namespace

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
