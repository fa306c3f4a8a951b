// Reading helpers of the Photoshop, Paint Shop Pro, PICT, photo-cache and
// camera RAW routines: random access to a candidate file through windows of
// the sector entry point, and the walk of a TIFF-style Exif block for the
// camera texts, the date and a few tags.
//
// Every offset is a 64-bit file offset; nothing beyond the reader's limit is
// read, and bytes that cannot be read count as 0.
#pragma once

#include "carving/raw_file_sys.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

class CarveReader {
public:
    static constexpr std::uint64_t kNotFound = UINT64_MAX;

    // `limit`: the bytes of the file that may be read (offsets >= limit are
    // never read); `window`: the usual transfer.
    CarveReader(DriveId drive, std::uint64_t startSector, std::uint64_t limit, std::uint32_t window = 64 * 1024);

    // The n bytes at file offset off, or nullptr when they lie beyond the
    // limit or cannot be read (n is at most the largest window). Once a read
    // falls short (the end of the source, a bad sector), what lies beyond
    // that point counts as unreadable.
    const std::uint8_t* at(std::uint64_t off, std::uint32_t n);

    std::uint8_t u8(std::uint64_t off);
    std::uint16_t u16(std::uint64_t off, bool bigEndian);
    std::uint32_t u32(std::uint64_t off, bool bigEndian);
    bool matches(std::uint64_t off, const char* bytes, std::uint32_t n);

    // The first offset in [from, to) where the n bytes stand, or kNotFound.
    // Polls the stop flag between windows.
    std::uint64_t find(std::uint64_t from, std::uint64_t to, const char* bytes, std::uint32_t n);

    // Up to `max` bytes at off, cut at the first zero byte; fewer where the
    // file cannot be read.
    QByteArray text(std::uint64_t off, std::uint32_t max);

    std::uint64_t limit() const { return m_limit; }

private:
    void noteShortRead();

    CarveWindow m_win;
    std::uint64_t m_limit;
    std::uint32_t m_window;
    std::uint32_t m_nextWindow;
    bool m_loaded = false;
    // Where the first read that fell short stopped: nothing at or beyond it
    // is read again by this reader.
    std::uint64_t m_readableEnd = UINT64_MAX;
};

// What a walk of an Exif block found.
struct ExifFindings {
    QByteArray make;        // the Make text with its last byte made a blank
    QByteArray makeText;    // the Make text up to its first zero byte
    QByteArray model;
    QByteArray dateText;
    bool dateFound = false;
    std::uint64_t exifIfd = 0;     // offset of the Exif IFD (from the header), 0: none
    std::uint64_t nextIfd = 0;     // IFD0's link to IFD1, 0: none

    // Make and Model as one text (at most 128 bytes each).
    QByteArray cameraText() const { return make + model; }
};

// One entry of an IFD.
struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;       // the value field as a number
    std::uint64_t entryOffset = 0; // file offset of the entry
};

// Bytes of one item of an Exif type; 0 for an unknown type.
std::uint64_t ExifTypeSize(std::uint16_t type);

// Calls `visit` for each entry of the IFD whose entry count stands at file
// offset `countAt` (the entries follow it), at most kMaxIfdEntries of them;
// stops at a stop request or where the file cannot be read. Returns the
// file offset just after the last entry (where the next-IFD link stands),
// kNotFound when the count could not be read.
std::uint64_t WalkIfd(CarveReader& r, std::uint64_t countAt, bool bigEndian, const std::function<void(const IfdEntry&)>& visit);

// The ASCII value of an entry, cut at 128 bytes (and at nothing else).
QByteArray IfdText(CarveReader& r, const IfdEntry& e, std::uint64_t header, bool bigEndian);

// Walks IFD0 of the Exif header at file offset `header` whose entries start
// at `countAt`: Make, Model, DateTime, the Exif IFD and the link to IFD1.
ExifFindings WalkExifIfd0(CarveReader& r, std::uint64_t header, std::uint64_t countAt, bool bigEndian);

constexpr std::uint32_t kMaxIfdEntries = 1024;
constexpr std::uint32_t kMaxCameraText = 128;
