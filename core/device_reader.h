// Sector reads of the drive-list builders: straight to a disk's or volume
// slot's device, one open handle per drive id for the life of the reader.
// The image and RAID read modes of the sector entry point belong to a
// running scan, not to the drive list, so the builders bypass them.
//
// Few, large requests: a read of up to 64 KiB is served from the aligned
// 256 KiB piece of the device that holds it, read whole once per reader, so
// the boot sectors, tables and superblocks a listing looks at near each other
// cost one request instead of one each (a slow or failing device may take
// seconds over every request). A piece that cannot be read whole (a bad
// sector in it) leaves the read to go to the device as asked.
//
// Every request is a device call of its device (platform/device_calls.h):
// under a bound, a device that does not answer fails this and every later
// read of the reader's scope at once.
#pragma once

#include "core/partition_walk.h"
#include "core/sector_access.h"

#include <QByteArray>
#include <QHash>
#include <QPair>

class DeviceReader {
public:
    [[nodiscard]] bool read(DriveId id, std::uint64_t sector, void* buffer, std::uint32_t bytes);
    // A reader of one drive id; valid while this object lives.
    SectorReader readerFor(DriveId id);
    // False once the drive's device did not answer in this thread's scope.
    bool answering(DriveId id);

    static constexpr std::uint64_t kPieceBytes = 256 * 1024;
    static constexpr std::uint32_t kLargestPieceRead = 64 * 1024;

private:
    struct Drive {
        platform::BlockSourcePtr source;
        QString device;           // its name for device calls
        std::uint64_t size = 0;
    };
    Drive& drive(DriveId id);
    // One request of the device; false (buffer zero-filled) when it failed or did not answer.
    static bool readWhole(const Drive& d, std::uint64_t offset, void* buffer, std::size_t bytes);
    // The piece `index` of the drive, read now unless read before; empty when it could not be.
    const QByteArray& piece(DriveId id, Drive& d, std::uint64_t index);

    QHash<DriveId, Drive> m_open;
    QHash<QPair<DriveId, quint64>, QByteArray> m_pieces;
};
