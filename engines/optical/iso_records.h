// The on-disc records of ISO 9660 volumes and their Joliet and Rock Ridge
// extensions, as the CD/DVD scanner reads them: directory records, path
// table records, System Use entries (SUSP), names and recording times.
//
// Every function here takes the buffer it reads with its length and never
// reads outside it; a record that does not fit is refused, never trusted.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace iso {

inline constexpr std::uint32_t kSectorBytes = 2048;
// The file flag of a record that is not the last of its file (the file is
// recorded in several extents, one record each).
inline constexpr std::uint8_t kMultiExtent = 0x80;
// Bytes of a directory record before its name.
inline constexpr std::size_t kDirRecordHead = 33;

// One directory record, its fields taken as the scanner uses them: the
// extent is the little-endian half, or the big-endian half when the former
// is below 16; the data length the little-endian half, or the big-endian
// half when the former is 0.
struct DirRecord {
    std::uint8_t length = 0;
    std::uint32_t extent = 0;
    std::uint32_t extentLe = 0, extentBe = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t dataLe = 0, dataBe = 0;
    std::uint8_t date[7]{};
    std::uint8_t flags = 0;
    std::uint8_t nameLength = 0;
    std::span<const std::uint8_t> name;
    std::span<const std::uint8_t> systemUse;   // after the name and its padding byte
    bool isDirectory() const { return flags & 0x02; }
};

// The record at `offset` of `buffer`; nothing when its length byte is 0 or
// the record (head, name) does not lie inside both its own length and the
// buffer.
// Defined below with the field readers, so that the walk reads every record
// in place.
inline std::optional<DirRecord> parseDirRecord(std::span<const std::uint8_t> buffer, std::size_t offset);

// Name kinds of a volume.
enum Kind : std::uint8_t { kIso = 1, kJoliet = 2 };
// The kind the items of a volume's Rock Ridge listing carry (its volume item
// and its lost folder); its entries carry kIso, as their records are ISO 9660
// records.
inline constexpr std::uint8_t kRockRidgeVolume = 4;

// A record's name by the volume's kind: Joliet names are UCS-2 big-endian;
// ISO names one character per byte. The version suffix (";1") and a
// trailing control character are cut.
QString decodeName(std::span<const std::uint8_t> name, std::uint8_t kind);
// The same written over `out` (whose buffer is reused when no one shares it).
void decodeNameInto(std::span<const std::uint8_t> name, std::uint8_t kind, QString& out);
// A Rock Ridge name: UTF-8 when the bytes are valid UTF-8, else one
// character per byte.
QString decodeRockRidgeName(std::span<const std::uint8_t> bytes);
void decodeRockRidgeNameInto(std::span<const std::uint8_t> bytes, QString& out);

// What the System Use entries of one record say.
struct SystemUse {
    bool sp = false;          // "SP" with its check bytes BE EF
    std::uint8_t spSkip = 0;  // bytes to skip at the start of every System Use area
    bool rr = false, px = false, nm = false;
    bool nameCurrent = false, nameParent = false;
    // A directory moved elsewhere: "CL" in its old place names where it now
    // lies; "RE" marks it where it now lies.
    bool cl = false, re = false;
    std::uint32_t childLocation = 0;

    // NM contents, continuations joined. A name of one NM entry in the area
    // walked is read where it lies there (valid while that area is).
    std::span<const std::uint8_t> name() const
    {
        return nameJoined ? std::span<const std::uint8_t>(joinedName) : nameInArea;
    }

    std::span<const std::uint8_t> nameInArea;
    bool nameJoined = false;
    std::vector<std::uint8_t> joinedName;   // its buffer is kept from one walk to the next
};
// Reads a continuation area (sector, byte offset, length); empty when it
// cannot be read.
using ContinuationReader = std::function<std::vector<std::uint8_t>(std::uint32_t sector, std::uint32_t offset,
                                                                     std::uint32_t length)>;
// Walks the entries of a System Use area from byte `skip` on, following
// "CE" continuation areas through `readMore` (at most `maxContinuations` of
// them), and gathers the entries the scanner uses. Entries whose length is
// below 4 or runs past their area end the walk of that area.
SystemUse walkSystemUse(std::span<const std::uint8_t> area, std::size_t skip, const ContinuationReader& readMore,
                        int maxContinuations = 16);
// The same written over `out` (its joined name's buffer is reused).
void walkSystemUse(SystemUse& out, std::span<const std::uint8_t> area, std::size_t skip,
                   const ContinuationReader& readMore, int maxContinuations = 16);

// A root directory's first sector: the "." record names sector `sector`
// (both halves), the ".." record too, and their data lengths agree. `kind`
// receives the kind read from the third record's name (2 when every
// even-position byte of it is 0). 1 when all tests pass.
int IsRootDirectorySector(std::span<const std::uint8_t> b, std::uint32_t sector, std::uint8_t* kind);
// A directory's first sector: "." names `sector` with agreeing halves, ".."
// has agreeing extent halves, and both records' data-length halves agree.
// `length` receives "."'s data length.
int IsDirectorySector(std::span<const std::uint8_t> b, std::uint32_t sector, std::uint32_t* length,
                      std::uint8_t* kind);

// One path table record.
struct PathTableEntry {
    std::uint32_t extent = 0;
    std::uint16_t parent = 0;
    std::uint16_t number = 0;   // 1-based position in the table
    QString name;
};
// The records of an L (little-endian) or M (big-endian) path table, up to
// the first record with a zero name length, the end of `table`, or
// `maxRecords`.
std::vector<PathTableEntry> parsePathTable(std::span<const std::uint8_t> table, bool bigEndian, std::uint8_t kind,
                                           std::size_t maxRecords = 1u << 16);

// The two numbers of a recording time, in the local time of this machine:
// hh × 10,000 + mm × 100 + ss and dd × 1,000,000 + MM × 10,000 + yyyy.
struct OpticalTime {
    std::uint32_t hms = 0;
    std::uint32_t dmy = 0;
};
OpticalTime localRecordingTime(const std::uint8_t date[7]);
// The two numbers of a moment given in seconds since 1970 (UTC), in the
// local time of this machine; zeros when it cannot be converted.
OpticalTime localTimeOf(std::time_t utc);
// As stored in an entry: hms in the low half, dmy in the high half.
inline std::uint64_t packTime(OpticalTime t) { return (std::uint64_t{t.dmy} << 32) | t.hms; }

// Defined here so that every record's fields are read in place: a library
// built as position-independent code calls a function of external linkage
// even from its own file.
inline std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
}
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] | p[0] << 8); }

inline std::optional<DirRecord> parseDirRecord(std::span<const std::uint8_t> buffer, std::size_t offset)
{
    // Every path returns `out`, so that the record is made in the caller's
    // place rather than made here and copied there.
    std::optional<DirRecord> out;
    if (offset >= buffer.size() || buffer.size() - offset < kDirRecordHead)
        return out;
    const std::uint8_t* p = buffer.data() + offset;
    const std::uint8_t length = p[0];
    const std::uint8_t nameLength = p[32];
    if (length < kDirRecordHead || length > buffer.size() - offset || kDirRecordHead + std::size_t{nameLength} > length)
        return out;
    DirRecord& r = out.emplace();
    r.length = length;
    r.nameLength = nameLength;
    r.extentLe = le32(p + 2);
    r.extentBe = be32(p + 6);
    r.extent = r.extentLe < 16 ? r.extentBe : r.extentLe;
    r.dataLe = le32(p + 10);
    r.dataBe = be32(p + 14);
    r.dataLength = r.dataLe == 0 ? r.dataBe : r.dataLe;
    for (int i = 0; i < 7; ++i)
        r.date[i] = p[18 + i];
    r.flags = p[25];
    r.name = std::span<const std::uint8_t>(p + kDirRecordHead, nameLength);
    const std::size_t su = kDirRecordHead + nameLength + ((nameLength % 2 == 0) ? 1 : 0);
    if (su < length)
        r.systemUse = std::span<const std::uint8_t>(p + su, length - su);
    return out;
}

} // namespace iso
