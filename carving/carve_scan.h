// Forward scans over the first few MiB of a candidate file, for the formats
// whose end is a closing marker somewhere in one large read (text formats,
// PostScript). The read is taken in windows of CarveWindow's size, so a scan
// that moves forward reads each part of the file once.
#pragma once

#include "carving/raw_file_sys.h"

#include <QByteArray>
#include <cstdint>

class CarveScan {
public:
    // The bytes [from, from + length) of the file that starts at
    // `startSector`. A stretch that cannot be read ends the scan there, as
    // the end of the read would.
    CarveScan(DriveId drive, std::uint64_t startSector, std::uint64_t from, std::uint64_t length);

    // Whether anything at all could be read at `from` (the first read of the
    // routine did not fail).
    bool readable();
    // Whether n bytes from file offset pos lie inside the read and can be read.
    bool has(std::uint64_t pos, std::uint64_t n);
    bool matches(std::uint64_t pos, const char* text, std::uint32_t n);
    std::uint8_t at(std::uint64_t pos);
    // Up to n bytes from pos, fewer where the read ends.
    QByteArray bytes(std::uint64_t pos, std::uint64_t n);
    // The first offset >= pos where the n bytes of `text` stand; UINT64_MAX
    // when the read ends first or a stop is asked for.
    std::uint64_t find(std::uint64_t pos, const char* text, std::uint32_t n);
    // The file offset one past the last byte of the read: from + length, or
    // where the bytes stop being readable once the scan has got there.
    std::uint64_t end() const { return m_end; }

private:
    bool load(std::uint64_t pos);

    CarveWindow m_window;
    std::uint64_t m_from;
    std::uint64_t m_end;
};

// Whether text[0..n) stands at p[0..n); n small.
inline bool bytesAre(const std::uint8_t* p, const char* text, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        if (p[i] != static_cast<std::uint8_t>(text[i]))
            return false;
    return true;
}
