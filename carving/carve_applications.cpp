// Database, music, audio-workstation, groupware and accounting documents
// and one IFF-based format: FileMaker, Finale, Encore, Lotus Notes,
// ProTools, QuickBooks backups and company files, and RPS. Their lengths
// come from a header field or from a walk over tagged records; the two
// QuickBooks routines name the file after the company file it holds. Every
// walk moves strictly forward, is capped and polls the stop flag.
#include "carving/carve_fields.h"
#include "carving/raw_file_sys.h"
#include "core/global_app.h"

#include <QString>
#include <algorithm>

using namespace carvefields;

namespace {

// Step cap shared by the Finale and ProTools walks. Reaching it is not a rejection in Finale,
// which then takes the offset reached as its size. The ProTools walk meets its position limit
// first, since it moves forward at least one byte a step.
constexpr std::uint64_t kMaxWalkSteps = 1u << 22;
// Highest file offset the ProTools walk may stand at. It bounds the first jump as well as each
// later position, and going past it rejects the file instead of cutting it short.
constexpr std::uint64_t kProToolsLimit = 524287;

} // namespace

// The mode picks both the version text to expect and the block layout: modes 0 and 1 count blocks
// of 1024 bytes, mode 2 blocks of 4096.
bool RawFileSys::CarveFileMaker(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                                CarveMode mode)
{
    static const std::uint8_t kMagic[15] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                                            0x00, 0x05, 0x00, 0x02, 0x00, 0x02, 0xC0};
    CarveScan head(drive, CarveStartSector(sectorLow, sectorHigh), 0, 10240);
    if (!bytesAt(head, 0, kMagic, 15))
        return false;
    static const char* const kVersions[3] = {"Pro 3.0", "Pro 5.0", "Pro 7.0"};
    // The range test has to come first, because mode then indexes the three version strings.
    if (mode > 2 || !head.matches(542, kVersions[mode], 7))
        return false;
    // Size given when the header holds no usable block count: 2 MiB with 512-byte sectors.
    const std::uint64_t fallback = static_cast<std::uint64_t>(sectorUnit) * 4096;
    std::uint32_t blocks = 0;
    if (mode < 2) {
        // The big-endian count at 2054 is used only when one of the two bytes behind it is
        // nonzero. A count of 10 gives (10 + 2) * 1024 = 12288 bytes.
        if ((head.at(2058) != 0 || head.at(2059) != 0) && u32At(head, 2054, true, blocks))
            result->size = (blocks + 2ull) * 1024;
        else
            result->size = fallback;
    } else {
        // Same test for the larger blocks, with one block added instead of two: a count of 10
        // gives 11 * 4096 = 45056 bytes.
        if ((head.at(4108) != 0 || head.at(4109) != 0) && u32At(head, 4104, true, blocks))
            result->size = (blocks + 1ull) * 4096;
        else
            result->size = fallback;
    }
    return true;
}

bool RawFileSys::CarveFinale(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveScan scan(drive, CarveStartSector(sectorLow, sectorHigh), 0, 20 * kMiB);
    if (!scan.matches(0, "ENIGMA B", 8))
        return false;
    if (CarveStopRequested())
        return false;
    // The first byte of the first record's tag decides the byte order for all lengths and for the
    // end tag.
    const bool big = scan.at(512) == 0;
    std::uint64_t e = 512;
    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if ((step & 0xFFF) == 0 && CarveStopRequested())
            return false;
        std::uint32_t length = 0;
        // A record is a 2-byte tag and a 4-byte length that counts from the tag itself: length 100
        // at 512 puts the next record at 612.
        if (!u32At(scan, e + 2, big, length))
            return false;
        // A record of length 0 would hold the walk in place: the records end
        // there.
        if (length == 0)
            break;
        e += length;
        // The next tag and length must lie inside the 20 MiB read, so records that run past it
        // reject the file.
        if (!scan.has(e, 6))
            return false;
        const std::uint8_t a = scan.at(e);
        const std::uint8_t b = scan.at(e + 1);
        if ((a == 0 && b == 0) || (big && a == 0x00 && b == 0x12) || (!big && a == 0x13 && b == 0x00))
            break;
    }
    // Normally e stands at the start of the record that ended the walk, whose own bytes are not
    // counted.
    result->size = e;
    return true;
}

// The first four bytes alone decide acceptance. The walk from 470 only sets the size, so an
// unknown tag, the end of the read or a stop request keeps the offset reached.
bool RawFileSys::CarveEncore(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveScan scan(drive, CarveStartSector(sectorLow, sectorHigh), 0, 10 * kMiB);
    if (!scan.matches(0, "SCO5", 4))
        return false;
    static const char* const kPlain[] = {"PREC", "LINE", "WINI", "TITL", "DRUM", "COLR", "FONT", "TEXT"};
    std::uint64_t e = 470;
    while (!CarveStopRequested() && scan.has(e, 4)) {
        std::uint32_t length = 0;
        u32At(scan, e + 4, true, length);   // 0 when it lies outside the read
        const bool plain = std::any_of(std::begin(kPlain), std::end(kPlain),
                                       [&](const char* tag) { return scan.matches(e, tag, 4); });
        if (plain) {
            // The length leaves out the 8 bytes of tag and length: 100 moves the walk 108 bytes.
            e += length + 8ull;
        } else if (scan.matches(e, "OMSD", 4)) {
            e += length + 8ull;
            std::uint64_t i = 0;
            // Behind the OMSD data the next MEAS may start up to 1024 bytes on; i stays 1025 when
            // there is none, and e then remains right behind that data.
            for (; i < 1025; ++i)
                if (scan.matches(e + i, "MEAS", 4))
                    break;
            if (i < 1025) {
                e += i + 4;
                std::uint32_t measure = 0;
                u32At(scan, e, true, measure);
                // e is already past the 4-byte tag, so 58 here equals the 62 used for a MEAS met
                // directly.
                e += measure + 58ull;
            }
            // A gap of 512 bytes or more ends the walk, though a MEAS found beyond it has been
            // counted.
            if (i > 511)
                break;
        } else if (scan.matches(e, "MEAS", 4)) {
            e += length + 62ull;
        } else {
            break;
        }
    }
    result->size = e;
    return true;
}

bool RawFileSys::CarveLotusNotes(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                 std::uint32_t sectorHigh)
{
    static const std::uint8_t kMagic[8] = {0x1A, 0x00, 0x00, 0x04, 0x00, 0x00, 0x2B, 0x00};
    CarveScan head(drive, CarveStartSector(sectorLow, sectorHigh), 0, 1024);
    if (!bytesAt(head, 0, kMagic, 8))
        return false;
    std::uint32_t size = 0;
    if (!u32At(head, 87, false, size))
        return false;
    // The little-endian field at 87 is the whole length in bytes, taken as it stands.
    result->size = size;
    return true;
}

// Two records near the start supply two marks, m and v. Each mark is also its record's length in
// units of h, so the walk recognises a record by its first two bytes and knows how far to step.
// Several exits accept the file without setting result->size.
bool RawFileSys::CarveProTools(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    static const std::uint8_t kMagic[4] = {0x03, 0x30, 0x30, 0x31};
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t unit = sectorUnit;
    const std::uint64_t tenUnits = 10 * unit;
    CarveScan head(drive, start, 0, tenUnits);
    if (!bytesAt(head, 0, kMagic, 4))
        return false;
    std::uint64_t h = 0;
    if (head.at(17) == 0x00 && head.at(18) == 0x01)
        h = 256;
    else if (head.at(17) == 0x01 && head.at(18) == 0x01)
        h = 512;
    else
        return true;
    std::uint32_t mValue = 0;
    if (!u16At(head, h, true, mValue))
        return true;
    const std::uint8_t m[2] = {head.at(h), head.at(h + 1)};
    // With h = 256 and mValue = 3, o is 768 and the second record starts at 1024; if w is 2 there,
    // the walk begins at 1536.
    const std::uint64_t o = h * mValue;
    if (o > kProToolsLimit)
        return false;

    const std::uint64_t second = h + o;
    // The read starts at the sector boundary at or below the position, while offsets into it still
    // count from the file's start.
    CarveScan block(drive, start, second / unit * unit, tenUnits);
    std::uint32_t w = 0;
    if (!u16At(block, second, true, w))
        return true;
    const std::uint8_t v[2] = {block.at(second), block.at(second + 1)};
    if (w == 0)
        return false;
    std::uint64_t b = second + h * w;

    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if (b > kProToolsLimit)
            return false;
        if (CarveStopRequested())
            return true;
        CarveScan window(drive, start, b / unit * unit, tenUnits);
        if (!window.has(b, 2))
            return true;
        std::uint64_t next = b;
        // If both marks hold the same bytes, both steps are equal too, so the order of these tests
        // does not matter.
        if (bytesAt(window, b, m, 2)) {
            next = b + o;
        } else if (bytesAt(window, b, v, 2)) {
            next = b + h * w;
        } else {
            // Look for either mark at every 16th byte from b to the window's end.
            std::uint64_t q = b + 16;
            for (; window.has(q, 2); q += 16)
                if (bytesAt(window, q, m, 2) || bytesAt(window, q, v, 2))
                    break;
            // No mark in the rest of the window means the last record ended at b, which becomes
            // the size.
            if (!window.has(q, 2)) {
                result->size = b;
                return true;
            }
            next = q;
        }
        // A step of 0 would hold the walk in place: the file ends there.
        if (next <= b) {
            result->size = b;
            return true;
        }
        b = next;
    }
    return true;
}

bool RawFileSys::CarveQuickBooksBackup(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                       std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    static const std::uint8_t kMagic[6] = {0x45, 0x86, 0x00, 0x00, 0x06, 0x00};
    static const char kPathEnd[8] = {0x00, 0x45, static_cast<char>(0x86), 0x04, 0x00, 0x04, 0x00, 0x01};
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan head(drive, start, 0, sectorUnit);
    if (!bytesAt(head, 0, kMagic, 6))
        return false;
    std::uint32_t d = 0;
    if (!u32At(head, 55, false, d))
        return false;
    // The path has no length field in use here: it runs from 71 to this byte pattern, which must
    // lie in the first sector.
    const std::uint64_t marker = head.find(71, kPathEnd, 8);
    if (marker == UINT64_MAX)
        return false;
    const std::uint64_t n = marker - 71;
    // 71 + n is the marker's offset, so the size is d plus 13 bytes from the marker on: d = 10000
    // and n = 30 give 10114.
    result->size = d + 71ull + n + 13;

    // The company file's name: the stored path without its last byte, its
    // extension and its folders.
    QByteArray path = head.bytes(71, n);
    if (!path.isEmpty())
        path.chop(1);
    QString name = QString::fromLatin1(path);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The longer extension must go first, or removing ".QB" would turn "ACME.QBW" into "ACMEW".
    // "C:\BOOKS\ACME.QBW" ends as "ACME".
    name.remove(QStringLiteral(".QBW"), Qt::CaseInsensitive);
    name.remove(QStringLiteral(".QB"), Qt::CaseInsensitive);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // Without a folder a drive prefix can remain, so "C:ACME" is cut to "ACME".
    if (slash >= 0)
        name = name.mid(slash + 1);
    else if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        name = name.mid(2);
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint = name;
    FinishNameHint(hint, 0, 0, start);
    return true;
}

// Two signatures at different offsets lead to different page sizes, 1024 and 4096 bytes; only the
// first layout supplies a name.
bool RawFileSys::CarveQuickBooks(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    static const std::uint8_t kCompany[8] = {0x00, 0x56, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    static const std::uint8_t kData[4] = {0x5E, 0xBA, 0x7A, 0xDA};
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, 10 * kMiB);
    if (!scan.readable())
        return false;
    QString& hint = GlobalAppInstance().scan.NameHint;
    std::uint32_t value = 0;
    if (bytesAt(scan, 3, kCompany, 8)) {
        if (!u32At(scan, 52, false, value))
            return false;
        // One page is added to the stored number: 99 gives 102400 bytes.
        result->size = (value + 1ull) * 1024;
        // The name runs to its first zero byte, at most 64 bytes.
        const QByteArray name = scan.bytes(7313, 64);
        const qsizetype zero = name.indexOf('\0');
        hint = QString::fromLatin1(zero < 0 ? name : name.left(zero));
    } else if (bytesAt(scan, 20, kData, 4)) {
        if (!u32At(scan, 28, false, value))
            return false;
        // Widened before multiplying, since 1048576 pages already exceed 32 bits.
        result->size = static_cast<std::uint64_t>(value) * 4096;
    } else {
        return false;
    }
    FinishNameHint(hint, 0, 0, start);
    return true;
}

bool RawFileSys::CarveRps(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveScan head(drive, CarveStartSector(sectorLow, sectorHigh), 0, sectorUnit);
    if (!head.matches(0, "FORM", 4) || !head.matches(8, "RPS2", 4))
        return false;
    std::uint32_t length = 0;
    if (!u32At(head, 4, true, length))
        return false;
    // The big-endian FORM length leaves out its own 8-byte header: 1000 gives 1008.
    result->size = length + 8ull;
    return true;
}
