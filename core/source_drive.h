// Which source the sector entry point reads for the current drive-list node:
// the one resolution behind the results window's and the saving thread's
// drive numbers and the preview readers' read target.
#pragma once

#include "core/sector_access.h"

#include <QString>

class GlobalApp;
struct DriveListNode;

struct SourceDrive {
    DriveId drive = 0;     // the drive id ReadWriteSectors takes
    bool image = false;    // the node lives in a disk image: read `imagePath`
    QString imagePath;
};

// Optical sources and no node give drive 0. Disks (kinds 0, 4, 5) give their
// drive number; volumes (1, 2, 3, 17, 18, 19, 24, 25) the disk id they lie
// on; nodes inside disk images (6 to 10, and lost volumes inside images, 13
// and 14) the image file.
SourceDrive ResolveSourceDrive(const DriveListNode* node, bool opticalSource);
SourceDrive ResolveSourceDrive(const GlobalApp& app);

// The resolution as the sector entry point's read mode: an image source
// switches ReadWriteSectors to the image file. Returns the drive id.
DriveId SelectSourceDrive(GlobalApp& app);

// A read-only descriptor of the source the resolution names, opened for one
// piece of work (a preview, a read-back) so that no read mode left over from
// an earlier source decides where it reads. Reads while the RAID read mode is
// on, and reads of the virtual RAID drive id, go through the RAID reader.
class SourceReader {
public:
    explicit SourceReader(const SourceDrive& source);
    // Reads `bytes` at `sector`; whole or failed (the buffer then zeros).
    [[nodiscard]] bool read(std::uint64_t sector, void* buffer, std::uint32_t bytes) const;
    bool isOpen() const { return m_raid || m_handle != nullptr; }

private:
    SourceDrive m_source;
    bool m_raid = false;
    platform::BlockSourcePtr m_handle;
};
