// What the tests' made-up file systems share: their little-endian fields,
// a file read back from its whole sectors through the sector entry point,
// and waiting while the GUI thread runs on.
#pragma once

#include "core/sector_access.h"
#include "engines/common/scan_engine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace madeupfs {

template <typename T> void put(QByteArray& b, int at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

template <typename T> T get(const std::uint8_t* b, int at)
{
    T v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
}

// `size` bytes of a file whose data lies in whole sectors from `firstSector`
// of `drive`; a sector that cannot be read is handed on as what the buffer
// holds and counted.
inline FileDataStatus streamSectors(DriveId drive, std::uint64_t firstSector, std::uint64_t size,
                                    const ScanEngine::DataWriter& write)
{
    FileDataStatus status;
    status.found = true;
    std::uint8_t sector[512];
    for (std::uint64_t done = 0, s = firstSector; done < size; ++s) {
        if (!ReadSectors(drive, s, sector, sizeof sector)) {
            ++status.failedReads;
            status.failedBytes += 512;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(512, size - done));
        if (!write(sector, n)) {
            status.aborted = true;
            break;
        }
        done += n;
        status.bytes = done;
    }
    return status;
}

inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace madeupfs
