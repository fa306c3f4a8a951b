/*
 * Turns a drive-list node into the place its sectors come from, a drive id or a disk image file,
 * and reads there. ResolveSourceDrive only decides; SelectSourceDrive also writes an image choice
 * into the shared application state, while SourceReader keeps the resolution and opens its own
 * handle from it.
 */
#include "core/source_drive.h"

#include "core/drive_records.h"
#include "core/global_app.h"

#include <cstring>

SourceDrive ResolveSourceDrive(const DriveListNode* node, bool opticalSource)
{
    SourceDrive out;
    if (opticalSource || !node)
        return out;
    // A node without its disk or volume record gives drive 0, the same as an unlisted kind.
    switch (node->kind) {
    case 0: case 4: case 5:
        out.drive = node->disk ? node->disk->driveNumber : 0;
        break;
    case 6: case 7: case 8: case 9: case 10: case 13: case 14:
        // Lost volumes found inside an image lie in that image too.
        out.image = true;
        out.imagePath = node->imagePath;
        break;
    case 1: case 2: case 3: case 17: case 18: case 19: case 24: case 25:
        out.drive = node->volume ? node->volume->diskId : 0;
        break;
    default:
        break;
    }
    return out;
}

SourceDrive ResolveSourceDrive(const GlobalApp& app)
{
    return ResolveSourceDrive(app.drives.CurrentDrive, app.drives.OpticalSource != 0);
}

DriveId SelectSourceDrive(GlobalApp& app)
{
    const SourceDrive source = ResolveSourceDrive(app);
    if (source.image) {
        app.drives.ImageFilePath = source.imagePath;
        app.drives.ImageSourceActive = 1;
    }
    return source.drive;
}

SourceReader::SourceReader(const SourceDrive& source)
    : m_source(source)
{
    // The virtual RAID disk and its volumes read through the RAID reader
    // whatever the read mode: no physical disk has their drive id.
    if (GlobalAppInstance().raid.RaidSourceActive.load(std::memory_order_acquire) ||
        (!source.image && source.drive == kVirtualRaidDriveId)) {
        // Decided once: read() looks only at this flag, so a later change of the RAID mode does
        // not redirect a reader already built.
        m_raid = true;
        return;
    }
    if (source.image)
        m_handle = platform::blockDevices().openPath(source.imagePath);
    else
        m_handle = OpenDriveHandle(source.drive);
}

bool SourceReader::read(std::uint64_t sector, void* buffer, std::uint32_t bytes) const
{
    if (m_raid)
        return ReadSectors(m_source.drive, sector, buffer, bytes);
    if (!m_handle) {
        std::memset(buffer, 0, bytes);
        return false;
    }
    // The sector goes in as low and high halves: 0x100000005 is passed as 5 and 1.
    return ReadWriteOnHandle(m_handle.get(), static_cast<std::uint32_t>(sector), static_cast<std::uint32_t>(sector >> 32),
                             buffer, bytes, 0);
}
