// What the audio and video carve routines share: the name a carved media
// file gets (duration, date and start sector), the date of a date text, and
// a large read window that reads only the parts a walk touches.
//
// Name hints of media files:
//  - a duration is written as RawFileSys::FormatDuration gives it with every
//    ':' turned into '-' ("00-03-07");
//  - a date text found in the file is appended to the hint as it stands,
//    then every ':' of the hint becomes '-';
//  - the start sector ends every hint that is not empty ("-<sector>").
#pragma once

#include "carving/carve_result.h"
#include "carving/raw_file_sys.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace media {

// FormatDuration of `seconds` with '-' in place of ':' ("" for 0).
QString DurationText(std::int64_t seconds);

// Appends the duration text of `seconds` when it is not empty, with
// `separator` between it and a hint that is not empty.
void AppendDuration(QString& hint, std::int64_t seconds, QStringView separator);

// Appends "-<start sector>" when the hint is not empty.
void AppendStartSector(QString& hint, std::uint64_t startSector);

// The stored date of a date text ("2012:05:06 10:11:12", "20121224" ...):
// the first 32 characters without blanks, '-' and ':', read as year, month,
// day, hour, minute and second, plus the carved-date offset.
std::uint64_t DateFromText(const QByteArray& text);

// The end of a hint built from a date text: the text is appended, every
// ':' of the hint becomes '-', the date is stored in `result` and the start
// sector is appended.
void FinishHintWithDate(QString& hint, const QByteArray& dateText, CarveResult& result, std::uint64_t startSector);

// Up to `max` bytes from p (of which `available` can be read), ending at the
// first zero byte.
QByteArray TextUntilZero(const std::uint8_t* p, std::uint64_t available, std::uint64_t max);

// A read window of a candidate file whose nominal length may be large (the
// 8 MiB window of an MP3 walk): load() only fixes where the window lies,
// and the bytes are read through a CarveWindow in chunks as the walk asks
// for them. Positions are indexes into the window, as with CarveWindow:
// load(p, n) puts file offset p at index p mod 512. Bytes past what the
// source holds read as absent (has() is false, at() gives 0).
class LazyWindow {
public:
    static constexpr std::uint32_t kChunkBytes = 64 * 1024;

    LazyWindow(DriveId drive, std::uint64_t startSector);

    // Places the window at the 512-byte sector that holds fileOffset, with
    // `length` bytes. False when its first sector cannot be read.
    bool load(std::uint64_t fileOffset, std::uint64_t length);

    std::uint64_t base() const { return m_base; }
    std::uint64_t size() const { return m_length; }

    // Whether n bytes from index i lie inside the window and can be read.
    bool has(std::uint64_t i, std::uint64_t n)
    {
        if (i > m_length || n > m_length - i)
            return false;
        return covered(i, n) || fetch(i, n);
    }
    std::uint8_t at(std::uint64_t i) { return has(i, 1) ? *ptr(i) : 0; }
    bool matches(std::uint64_t i, const char* text, std::uint32_t n);
    // A pointer to n bytes at index i, or null when has(i, n) is false; it
    // stays valid until the next call of this window. Spans longer than
    // about 1 MiB are never available.
    const std::uint8_t* span(std::uint64_t i, std::uint64_t n) { return has(i, n) ? ptr(i) : nullptr; }
    std::uint32_t be32(std::uint64_t i);
    std::uint32_t le32(std::uint64_t i);

    // Bytes read from the source so far.
    std::uint64_t bytesRead() const { return m_bytesRead; }

private:
    bool covered(std::uint64_t i, std::uint64_t n) const
    {
        const std::uint64_t a = m_base + i;
        return a >= m_chunk.base() && a - m_chunk.base() <= m_chunk.size() && n <= m_chunk.size() - (a - m_chunk.base());
    }
    const std::uint8_t* ptr(std::uint64_t i) const
    {
        return m_chunk.data() + static_cast<std::size_t>(m_base + i - m_chunk.base());
    }
    bool fetch(std::uint64_t i, std::uint64_t n);

    CarveWindow m_chunk;
    std::uint64_t m_base = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_bytesRead = 0;
    // File offset where reading stopped short once; nothing beyond it is read.
    std::uint64_t m_readableEnd = UINT64_MAX;
};

// Whether an ID3v2 tag header starts at p (10 bytes): "ID3", a major
// version of 2, 3 or 4, a revision other than FF, a flags byte with its low
// four bits clear and a synchsafe size (four bytes below 80).
bool IsId3v2Header(const std::uint8_t* p);

// Whether another file begins at file offset `at` of a candidate whose
// window `win` was loaded at offset 0: an ID3v2 tag header there, or, when
// `at` is a sector start, a header the catalogue of the scan that drives
// `carver` recognises. Walks that pass over a gap where no frame starts end
// at such a place instead of running on into the next file.
bool StartsAnotherFile(const RawFileSys& carver, LazyWindow& win, std::uint64_t at);

} // namespace media
