// ISO base media files (MP4, M4A, M4V, 3GP) sized by their top-level boxes,
// QuickTime movies (with the camera model of Canon movies) sized by their
// atoms, and the MOI index files camcorders write beside their clips.
//
// Box and atom sizes are 64-bit: a size field of 1 means the box's length is
// the 64-bit number that follows its type, so clips of 4 GiB and more keep
// their whole length.
#include "carving/carve_media.h"
#include "carving/carve_movies.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <cstring>

namespace {

// Boxes one walk passes at most.
constexpr int kMaxBoxes = 1 << 20;
// Window of the ISO box walk, in bytes whatever the unit.
constexpr std::uint32_t kIsoWindowBytes = 1024;
// Longest title text taken from a movie header.
constexpr std::uint64_t kMaxTitleBytes = 128;

const char* const kCameraModels[media::kCameraModelCount] = {
    "Canon EOS 60D",         "Canon EOS REBEL T3i", "Canon EOS 1100D", "Canon PowerShot A2200",
    "Canon PowerShot A810",  "Canon EOS 650D",      "Canon EOS 70D",   "Canon EOS 600D",
};

bool typeIs(const CarveWindow& w, std::uint64_t i, const char* type) { return w.matches(i, type, 4); }

// Brand at index i equal to `brand`, or (with three characters) beginning
// with them.
bool brandIs(const CarveWindow& w, std::uint64_t i, const char* brand)
{
    return w.matches(i, brand, static_cast<std::uint32_t>(std::strlen(brand)));
}

// The brand family of an "ftyp" box at the start of the window: the carve
// mode that accepts it, or -1 for the families no TypeId takes (3G2, M4B
// audio books and all others).
int isoBrandFamily(const CarveWindow& w)
{
    constexpr std::uint64_t M = 8, C1 = 16, C2 = 20, C3 = 24;
    const bool mMp4 = brandIs(w, M, "mp4");
    if ((mMp4 && brandIs(w, C1, "mp4")) || (mMp4 && brandIs(w, C1, "isom")) ||
        (brandIs(w, M, "isom") && brandIs(w, C1, "isom")) || brandIs(w, C1, "MSNV") || brandIs(w, C1, "avc1") ||
        (mMp4 && brandIs(w, C3, "isom")))
        return 0;
    if (brandIs(w, M, "M4A ") && (brandIs(w, C1, "M4A ") || brandIs(w, C1, "isom")))
        return 1;
    if ((brandIs(w, M, "M4V") && brandIs(w, C1, "M4V")) || (brandIs(w, M, "isom") && brandIs(w, C1, "mp4")))
        return 2;
    if (brandIs(w, C1, "3gp5") || brandIs(w, C1, "3gp4") || brandIs(w, C1, "3gp") || brandIs(w, C2, "3gp") ||
        brandIs(w, M, "3gp"))
        return 3;
    return -1;
}

// The length of the box whose header stands at index off: its 32-bit size,
// or the 64-bit length after the type when that size is 1. False when the
// 64-bit length lies outside the window.
bool boxLength(const CarveWindow& w, std::uint64_t off, std::uint64_t& length)
{
    length = bytes::be32(w.data() + off);
    if (length != 1)
        return true;
    if (!w.has(off + 8, 8))
        return false;
    length = bytes::be64(w.data() + off + 8);
    return true;
}

std::uint64_t roundUp(std::uint64_t n, std::uint64_t unit) { return n / unit * unit + (n % unit ? unit : 0); }

// What the byte scan of a movie header finds.
struct MovieHeaderFacts {
    std::uint64_t seconds = 0;
    QByteArray dateText;
    int cameraCode = 0;
};

// The first IFD of the EXIF block of a "CNDA" atom at index p: Model
// (matched against the camera table) and DateTime. Only little-endian
// blocks are read: entries are recognised by their tag bytes as a
// little-endian file stores them. Values are taken only from inside the
// first `end` bytes of the window.
void readCameraExif(media::LazyWindow& w, std::uint64_t p, std::uint64_t end, MovieHeaderFacts& facts)
{
    const std::uint64_t tiff = p + 16;
    const std::uint8_t* order = w.span(tiff, 2);
    if (!order || tiff >= end)
        return;
    const std::uint8_t bigEndian = order[0] == 'M' && order[1] == 'M' ? 1 : 0;
    const std::uint8_t* countBytes = w.span(p + 24, 2);
    if (!countBytes || p + 26 > end)
        return;
    const std::uint32_t count = RawFileSys::ReadU16(countBytes, bigEndian);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint64_t e = p + 26 + 12ull * n;
        if (e > end || 12 > end - e)
            return;
        const std::uint8_t* entry = w.span(e, 12);
        if (!entry)
            return;
        const bool make = entry[0] == 0x0F && entry[1] == 0x01;
        const bool model = entry[0] == 0x10 && entry[1] == 0x01;
        const bool dateTime = entry[0] == 0x32 && entry[1] == 0x01;
        if (!make && !model && !dateTime)
            continue;
        const std::uint16_t type = RawFileSys::ReadU16(entry + 2, bigEndian);
        const std::uint64_t valueCount = RawFileSys::ReadU32(entry + 4, bigEndian);
        const std::uint64_t valueOffset = RawFileSys::ReadU32(entry + 8, bigEndian);
        std::uint64_t typeSize = 0;
        switch (type) {
        case 1: case 2: case 6: case 7: typeSize = 1; break;
        case 3: case 8: typeSize = 2; break;
        case 4: case 9: case 11: typeSize = 4; break;
        case 5: case 10: case 12: typeSize = 8; break;
        default: break;
        }
        const std::uint64_t length = valueCount * typeSize;   // at most 2^35
        // The value must lie inside the data read: tiff + offset + length <= end.
        if (tiff > end || valueOffset > end - tiff || length > end - tiff - valueOffset)
            continue;
        const std::uint64_t at = tiff + valueOffset;
        if (model && facts.cameraCode == 0) {
            const std::uint8_t* text = w.span(at, std::min<std::uint64_t>(length, 64));
            if (text)
                facts.cameraCode = media::CameraCodeOfModel(text, std::min<std::uint64_t>(length, 64));
        } else if (dateTime) {
            const std::uint8_t* text = w.span(at, std::min<std::uint64_t>(length, 64));
            if (text) {
                facts.dateText = media::TextUntilZero(text, std::min<std::uint64_t>(length, 64), 64);
                facts.dateText.replace(':', '-');
            }
        }
    }
}

// Scans the first `end` bytes of the window byte by byte for the movie
// header ("mvhd": duration) and Canon's "CNDA" EXIF block.
void scanMovieHeader(media::LazyWindow& w, std::uint64_t end, MovieHeaderFacts& facts)
{
    for (std::uint64_t p = 0; p + 4 <= end; ++p) {
        if ((p & 0xFFFF) == 0 && CarveStopRequested())
            return;
        const std::uint8_t* q = w.span(p, 4);
        if (!q)
            return;
        if (q[0] == 'm' && std::memcmp(q, "mvhd", 4) == 0) {
            if (p + 24 <= end) {
                const std::uint32_t scale = w.be32(p + 16);
                const std::uint32_t duration = w.be32(p + 20);
                if (scale != 0)
                    facts.seconds = duration / scale;
            }
        } else if (q[0] == 'C' && std::memcmp(q, "CNDA", 4) == 0 && w.matches(p + 4, "\xFF\xD8\xFF\xE1", 4)) {
            readCameraExif(w, p, end, facts);
        }
    }
}

// The title of a movie header whose atom stands at index off: the first
// child of its "udta" child when that is a title ("©nam" or "©snk") atom.
// The walk stays inside the first `end` bytes of the window.
QString movieTitle(media::LazyWindow& w, std::uint64_t off, std::uint64_t end)
{
    std::uint64_t c = off + 8;
    for (int n = 0; n < kMaxBoxes && c <= end && 8 <= end - c; ++n) {
        const std::uint8_t* head = w.span(c, 8);
        if (!head)
            break;
        const std::uint64_t size = bytes::be32(head);
        const std::uint8_t* type = head + 4;
        if (std::memcmp(type, "udta", 4) == 0) {
            if (size < 13 || c + 16 > end)
                break;
            const std::uint8_t* child = w.span(c + 8, 8);
            if (!child || !(std::memcmp(child + 4, "\xA9nam", 4) == 0 || std::memcmp(child + 4, "\xA9snk", 4) == 0))
                break;
            const std::uint64_t childSize = bytes::be32(child);
            if (childSize <= 12)
                break;
            const std::uint64_t from = c + 8 + 12;
            if (from >= end)
                break;
            const std::uint64_t length = std::min({childSize - 12, kMaxTitleBytes, end - from});
            const std::uint8_t* text = w.span(from, length);
            return text ? QString::fromLatin1(media::TextUntilZero(text, length, length)) : QString();
        }
        static const char* const kPassed[] = {"prfl", "clip", "trak", "ctab", "cmov", "rmra", "mvhd"};
        const bool passed = std::any_of(std::begin(kPassed), std::end(kPassed),
                                        [&](const char* t) { return std::memcmp(type, t, 4) == 0; });
        if (!passed || size == 0)
            break;
        c += size;
    }
    return QString();
}

} // namespace

namespace media {

const char* CameraModelText(int code)
{
    return code >= 1 && code <= kCameraModelCount ? kCameraModels[code - 1] : nullptr;
}

int CameraCodeOfModel(const std::uint8_t* text, std::uint64_t length)
{
    for (int code = 1; code <= kCameraModelCount; ++code) {
        const char* model = kCameraModels[code - 1];
        const std::uint64_t n = std::strlen(model) + 1;   // with its terminating zero
        if (length >= n && std::memcmp(text, model, n) == 0)
            return code;
    }
    return 0;
}

} // namespace media

bool RawFileSys::CarveIsoMedia(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                               CarveMode mode)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow win(drive, start);
    if (!win.load(0, kIsoWindowBytes) || !typeIs(win, 4, "ftyp") || brandIs(win, 8, "qt"))
        return false;
    if (isoBrandFamily(win) != mode)
        return false;
    std::uint64_t pos = bytes::be32(win.data());
    static const char* const kStepped[] = {"moov", "uuid", "free", "moof", "mfra", "lgee",
                                           "junk", "skip", "wide", "lgtn", "mdat"};
    for (int n = 0; n < kMaxBoxes && !CarveStopRequested(); ++n) {
        if (!win.load(pos, kIsoWindowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (!win.has(off, 8))
            break;
        const bool stepped = std::any_of(std::begin(kStepped), std::end(kStepped),
                                         [&](const char* t) { return typeIs(win, off + 4, t); });
        std::uint64_t length = 0;
        if (!stepped || !boxLength(win, off, length) || length > UINT64_MAX - pos)
            break;
        pos += length;
        if (length == 0)
            break;
    }
    if (pos == 0)
        return false;
    result->size = pos;
    return true;
}

bool RawFileSys::CarveCameraMov(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                std::uint32_t sectorHigh, SkipCoveredClusters* skip)
{
    struct ClearSkip {
        SkipCoveredClusters* flag;
        ~ClearSkip()
        {
            if (flag)
                *flag = 0;
        }
    } clearSkip{skip};

    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t unit = sectorUnit;
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, windowBytes))
        return false;
    std::uint64_t pos = 0;
    if (typeIs(win, 4, "ftyp")) {
        if (!typeIs(win, 8, "qt  ") && !typeIs(win, 16, "qt  "))
            return false;
        pos = bytes::be32(win.data());
    }

    bool moovSeen = false;
    bool mdatSeen = false;
    MovieHeaderFacts facts;
    QString title;
    static const char* const kStepped[] = {"ftyp", "wide", "skip", "pict", "junk", "pnot", "uuid", "PICT"};
    for (int n = 0; n < kMaxBoxes && !CarveStopRequested(); ++n) {
        if (!win.load(pos, windowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        std::uint64_t length = 0;
        if (!win.has(off, 8) || !boxLength(win, off, length) || length > UINT64_MAX - pos)
            break;
        if (typeIs(win, off + 4, "moov")) {
            // The movie header is read in pieces as the scans need it, never
            // allocated whole; one beyond the cap is not a movie header.
            if (length > limits::kMaxCarveMovieHeaderBytes)
                return false;
            moovSeen = true;
            if (length == 0)
                break;
            media::LazyWindow header(drive, start);
            const std::uint64_t scanEnd = roundUp(length, unit);
            const std::uint64_t childEnd = roundUp(length + off + 4, unit);
            if (!header.load(pos, std::max(scanEnd, childEnd)))
                break;
            scanMovieHeader(header, scanEnd, facts);
            title = movieTitle(header, off, childEnd);
            pos += length;
        } else if (typeIs(win, off + 4, "mdat")) {
            mdatSeen = true;
            pos += length;
        } else if (typeIs(win, off + 4, "free")) {
            moovSeen = true;
            pos += length;
        } else if (std::any_of(std::begin(kStepped), std::end(kStepped),
                               [&](const char* t) { return typeIs(win, off + 4, t); })) {
            pos += length;
        } else {
            break;
        }
        if (length == 0)
            break;
    }

    if (!(moovSeen && mdatSeen) && facts.cameraCode == 0)
        return false;
    result->size = pos;
    if (facts.cameraCode != 0) {
        result->cameraCode = static_cast<std::uint8_t>(facts.cameraCode);
        result->kindBits = static_cast<std::uint8_t>(result->kindBits | CarveResult::kCameraCodeSet);
    }
    if (!facts.dateText.isEmpty())
        result->date = media::DateFromText(facts.dateText);
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint = title;
    if (facts.seconds != 0) {
        if (!hint.isEmpty())
            hint.append(QLatin1Char('-'));
        hint.append(QString::number(facts.seconds)).append(QLatin1String(" sec"));
    }
    media::AppendStartSector(hint, start);
    return true;
}

bool RawFileSys::CarveMoi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow win(drive, start);
    if (!win.load(0, 2 * sectorUnit) || !win.matches(0, "V6", 2) || !win.has(0, 232))
        return false;
    const std::uint8_t* p = win.data();
    if (bytes::be16(p + 218) != bytes::be16(p + 230))
        return false;
    result->size = static_cast<std::uint64_t>(bytes::be32(p + 2)) + 2;
    const auto two = [](unsigned v) { return QByteArray::number(v).rightJustified(2, '0'); };
    const QByteArray dateText = QByteArray::number(bytes::be16(p + 6)) + '-' + two(p[8]) + '-' + two(p[9]) +
                                two(p[10]) + ':' + two(p[11]) + ':' + two(bytes::be16(p + 12) / 1000u);
    media::FinishHintWithDate(GlobalAppInstance().scan.NameHint, dateText, *result, start);
    return true;
}
