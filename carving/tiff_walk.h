// What the carve routines of TIFF-based files share: reading directory
// entries in the file's byte order, fetching data at far offsets, capturing
// texts, the camera text, name composition, the preview fallback and the
// guard of directory chains.
//
// There is deliberately no walker here. Each routine (plain TIFF, DNG, the
// camera raw formats) walks its directories itself, with its own window
// size, bounds, tag set and size rule; those differences decide which files
// each routine accepts and how long they are. What lives here is only what
// every such walk does the same way.
//
// Conventions of every helper below:
//  - Positions are indexes into a CarveWindow's buffer; a field is read only
//    when all of its bytes are valid in the window, otherwise the helper
//    answers 0 (or nothing), so a routine's field keeps its earlier value.
//  - Bounds are tested in subtraction form and lengths computed in 64 bits,
//    so no count x size read from a file can wrap a test.
//  - Offsets inside a file count from its first byte (the first byte of the
//    start sector).
#pragma once

#include "carving/carve_result.h"
#include "carving/raw_file_sys.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tiff {

// Tags the TIFF-based routines use.
enum Tag : std::uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kDocumentName = 269,
    kImageDescription = 270,
    kMake = 271,
    kModel = 272,
    kStripOffsets = 273,
    kStripByteCounts = 279,
    kDateTime = 306,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kJpegInterchangeFormat = 513,
    kJpegInterchangeFormatLength = 514,
    kXmp = 700,
    kIptcNaa = 33723,
    kExifIfd = 34665,
    kMakerNote = 37500,
    kDngVersion = 50706,
    kLinearizationTable = 50712,
    kBlackLevel = 50714,
    kDefaultCropSize = 50720,
    kBaselineExposure = 50730,
    kDngPrivateData = 50740,
};

// Bytes of one value of a field type (0 for unknown types, whose data then
// counts as empty).
std::uint64_t TypeSize(std::uint16_t type);

// Whether n bytes at position pos lie inside a buffer of len bytes.
constexpr bool Fits(std::uint64_t pos, std::uint64_t n, std::uint64_t len)
{
    return pos <= len && n <= len - pos;
}

// The byte-order flag (1 big-endian) of a file whose first four bytes are
// "II*\0" or "MM\0*"; nothing for any other header.
std::optional<std::uint8_t> HeaderByteOrder(const std::uint8_t* first4);
// The byte-order flag of a two-byte mark "II" or "MM"; nothing otherwise.
std::optional<std::uint8_t> ByteOrderMark(const std::uint8_t* two);

// Fields of a window in the file's byte order; 0 when they do not lie
// inside the window's valid bytes.
std::uint16_t U16At(const CarveWindow& win, std::uint64_t pos, std::uint8_t bigEndian);
std::uint32_t U32At(const CarveWindow& win, std::uint64_t pos, std::uint8_t bigEndian);

// Whether the two bytes at pos are `tag` in the file's order (for "MM" files
// the high byte first).
bool TagAt(const CarveWindow& win, std::uint64_t pos, std::uint16_t tag, std::uint8_t bigEndian);

// One 12-byte directory entry. Fields that lie outside the window are 0.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
    std::array<std::uint8_t, 4> valueBytes{};   // the value field as stored
    std::uint8_t bigEndian = 0;

    // count x size(type), in 64 bits.
    std::uint64_t byteLength() const { return static_cast<std::uint64_t>(count) * TypeSize(type); }
};
Entry EntryAt(const CarveWindow& win, std::uint64_t pos, std::uint8_t bigEndian);

// Reads a candidate file's data at far offsets, one window per read, with
// no cache: every read clears what the previous one left.
class FarReader {
public:
    FarReader(DriveId drive, std::uint64_t startSector, std::uint32_t unit)
        : m_win(drive, startSector), m_unit(unit)
    {
    }

    // Reads `units` sector units at the unit that holds file offset x and
    // answers x's position in the window; nothing when the read fails.
    std::optional<std::uint64_t> load(std::uint64_t x, std::uint32_t units);
    const CarveWindow& window() const { return m_win; }

    // The u32 at file offset x, read with one sector unit, when its four
    // bytes lie inside that unit's window.
    std::optional<std::uint32_t> u32At(std::uint64_t x, std::uint8_t bigEndian);

    // The last element of an array entry (SHORT or LONG values), read by
    // the entry's own type: from the value field itself when the whole
    // array fits there, else from the data the value field points at.
    // Nothing for empty arrays, other types, or data that cannot be read.
    std::optional<std::uint32_t> lastElement(const Entry& e);

private:
    CarveWindow m_win;
    std::uint32_t m_unit;
};

// The start every TIFF-based raw shares: the header is loaded `headerUnits`
// units wide and gives the byte order (through the four-byte header or the
// two-byte mark; when `required` is set the order must be that one), then
// IFD0 is loaded `units` units wide from the offset at byte 4. Nothing when a
// read fails or the header is not one.
enum class OrderMark { Header, TwoBytes };
struct TiffStart {
    std::uint8_t be = 0;     // 1 big-endian
    std::uint64_t ifd0 = 0;  // IFD0's position in the reader's window
    std::uint64_t ifd0Offset = 0;  // and its offset in the file
};
std::optional<TiffStart> LoadIfd0(FarReader& reader, std::uint32_t headerUnits, std::uint32_t units,
                                  OrderMark mark = OrderMark::Header,
                                  std::optional<std::uint8_t> required = std::nullopt);

// Text capture: the `length` bytes at window position pos, copied when the
// length is below `windowBytes` and the bytes lie inside the window's valid
// part; nothing otherwise.
std::optional<QByteArray> CaptureText(const CarveWindow& win, std::uint64_t pos, std::uint64_t length,
                                      std::uint64_t windowBytes);

// A captured text up to its first NUL (never beyond its length).
QByteArray TextUpToNul(const QByteArray& text);

// The camera text: Make (or a routine's first text tag) and Model in a
// 128-byte buffer. The Make of byte length L is copied without its last
// byte when L - 1 < 128 and followed by a space at L - 1; the Model follows
// at L, copied only while L plus its length stays below 128. Lengths count
// even for texts that were not captured (their bytes then stay zero).
class CameraText {
public:
    static constexpr std::size_t kBytes = 128;

    void setMake(std::uint64_t length, const std::optional<QByteArray>& bytes);
    void setModel(std::uint64_t length, const std::optional<QByteArray>& bytes);
    // The text up to the buffer's first NUL.
    QByteArray text() const;

private:
    std::uint64_t m_makeLength = 0;
    std::optional<QByteArray> m_make;
    std::uint64_t m_modelLength = 0;
    std::optional<QByteArray> m_model;
};

// Appends a captured 8-bit text to the name hint.
void AppendToHint(QString& hint, const QByteArray& text);

// The preview fallback: when no embedded image was found (offset 0), the
// whole file is the previewable part (its low 32 bits).
void ApplyPreviewFallback(CarveResult* result);

// Guards a chain of directories: every directory offset is entered once,
// and no more than limits::kMaxTiffDirectories in all. A chain that links
// back to a directory already walked ends there.
class DirectoryChain {
public:
    // Whether the directory at `offset` may be walked (and records it).
    bool enter(std::uint64_t offset);

private:
    std::vector<std::uint64_t> m_seen;
};

} // namespace tiff
