// Publishing and design documents: QuarkXPress (block and page chains),
// FreeHand (a closing marker behind a header offset), InDesign (the trailing
// XMP packet), ClarisWorks (a chunk walk), MiniCAD (a record walk) and
// VectorWorks (a length in the header). None of them has a name, a date or
// a preview. Every chain and walk moves strictly forward, is capped and
// polls the stop flag: a link that points back or does not move ends it.
#include "carving/carve_fields.h"
#include "carving/raw_file_sys.h"

#include <algorithm>

using namespace carvefields;

namespace {

// Tests a signature at a candidate's start sector and then measures the file, writing no field of
// the result but its size. A method returns false to reject the candidate; true with the size
// untouched means that the signature held but no length was reached, or that a stop came first.
// Positions given to a scan count from the start of the file, even when the scan's window opens
// further in. The early QuarkXPress methods find a first linked block and leave the rest to a
// chain follower, while the later QuarkXPress and most FreeHand methods pass byte order, magic or
// end rule to one shared routine.
constexpr std::uint64_t kEarlyRead = 20 * kMiB;
constexpr std::uint64_t kPageRead = 10 * kMiB;
// Added to the position where an early chain ends. The links show where the last linked block
// lies, not where the data stops, so these sizes are estimates.
constexpr std::uint64_t kEarlyTail = 102400;
constexpr std::uint64_t kEarly39Tail = 20480;
// In 1 KiB pages this is one page short of 500 GiB; a larger link makes carveQuarkPages reject the
// candidate.
constexpr std::uint64_t kLargestQuarkPage = 524287999;
// Steps of any one chain or walk; the reads bound most walks far sooner.
constexpr std::uint64_t kMaxWalkSteps = 1u << 22;
// Used as a bit mask, so a counter that goes up by one polls once in 65536 steps.
constexpr std::uint64_t kPollEvery = 0xFFFF;

const std::uint8_t kXpr3Mm[8] = {0x00, 0x00, 0x4D, 0x4D, 'X', 'P', 'R', '3'};
const std::uint8_t kXpr3Ii[8] = {0x00, 0x00, 0x49, 0x49, 'X', 'P', 'R', '3'};

bool isWord(CarveScan& scan, std::uint64_t pos, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t w[4] = {a, b, c, d};
    return bytesAt(scan, pos, w, 4);
}

// Follows the 256-byte block chain of an early big-endian file from the link
// field at `link`; the file's size, or 0 when the chain leaves the read.
std::uint64_t followEarlyMmChain(CarveScan& scan, std::uint64_t link)
{
    // Holds the position of the last number field read, so an unknown link is measured from the
    // link before it. If 508 leads to 1276 and the bytes there are unknown, the size is 510 +
    // 102400 = 102910.
    std::uint64_t last = link + 2;
    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if ((step & 0xFFF) == 0 && CarveStopRequested())
            return 0;
        // Six bytes cover both link forms: the four-byte field that closes a block and the two
        // bytes that open the next one. The reads below rely on this and ignore their own results.
        if (!scan.has(link, 6))
            return 0;
        const std::uint8_t a = scan.at(link);
        const std::uint8_t b = scan.at(link + 1);
        std::uint32_t n = 0;
        std::uint64_t next = 0;
        if (a == 0 && b == 0) {
            u16At(scan, link + 2, true, n);
            last = link + 2;
            if (n == 0)
                return link + 2 + kEarlyTail;
            // A direct link holds a block number counted from one, and the chain goes on at the
            // last four bytes of that block: n = 5 gives 5 * 256 - 4 = 1276.
            next = static_cast<std::uint64_t>(n) * 256 - 4;
        } else if (a == 0xFF && b == 0xFF) {
            u16At(scan, link + 4, true, n);
            last = link + 4;
            if (n == 0)
                return link + 4 + kEarlyTail;
            // After FF FF the number stands at the start of the following block and is a distance
            // in blocks. From 508, n = 3 gives 1276. Both forms keep the link at 252 within its
            // block, as the caller passed it.
            next = link + static_cast<std::uint64_t>(n) * 256;
        } else {
            return last + kEarlyTail;
        }
        // A link back (or to itself) ends the chain as an unknown link does.
        if (next <= link)
            return last + kEarlyTail;
        link = next;
    }
    return last + kEarlyTail;
}

// The chain of the 00 39 00 38 version, from position c (a link byte).
std::uint64_t followEarly39Chain(CarveScan& scan, std::uint64_t c)
{
    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if ((step & 0xFFF) == 0 && CarveStopRequested())
            return 0;
        // Covers the two link bytes and the two-byte number that may follow them in the next
        // block.
        if (!scan.has(c, 4))
            return 0;
        const std::uint8_t a = scan.at(c);
        const std::uint8_t b = scan.at(c + 1);
        std::uint64_t next = 0;
        if (a == 0 && b != 0) {
            // The block number is a single byte here, so a direct link reaches no further than 255
            // * 256 - 2 = 65278. Beyond that the forward chain can go on only through the 0xFF
            // form.
            next = static_cast<std::uint64_t>(b) * 256 - 2;
        } else if (a == 0 && b == 0) {
            return c + 2 + kEarly39Tail;
        } else if (a == 0xFF) {
            // Only the first byte selects this form; the second is not looked at. The number is a
            // distance in blocks from c, so c keeps its place at 254 within a block.
            std::uint32_t n = 0;
            u16At(scan, c + 2, true, n);
            if (n == 0)
                return c + 4 + kEarly39Tail;
            next = c + static_cast<std::uint64_t>(n) * 256;
        } else {
            return c + kEarly39Tail;
        }
        if (next <= c)
            return c + kEarly39Tail;
        c = next;
    }
    return c + kEarly39Tail;
}

// The chain of an early little-endian file from position c (the last two
// bytes of a block).
std::uint64_t followEarlyIiChain(CarveScan& scan, std::uint64_t c)
{
    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if ((step & 0xFFF) == 0 && CarveStopRequested())
            return 0;
        // The check on c comes first because c - 2 is unsigned and would wrap. The six bytes span
        // the number before c, the selector at c and the number after it.
        if (c < 2 || !scan.has(c - 2, 6))
            return 0;
        const std::uint8_t a = scan.at(c);
        const std::uint8_t b = scan.at(c + 1);
        std::uint32_t n = 0;
        std::uint64_t next = 0;
        if (a == 0 && b == 0) {
            // In this byte order the number of a direct link stands before the selector, not after
            // it. With n = 6 the chain goes on at 6 * 256 - 2 = 1534, the last two bytes of the
            // sixth block.
            u16At(scan, c - 2, false, n);
            if (n == 0)
                return c + 2 + kEarlyTail;
            next = static_cast<std::uint64_t>(n) * 256 - 2;
        } else if (a == 0xFF && b == 0xFF) {
            u16At(scan, c + 2, false, n);
            if (n == 0)
                return c + 4 + kEarlyTail;
            // This number is a distance in blocks, taken from the two bytes that open the next
            // block, so a zero there ends the file estimate at c + 4, just behind it.
            next = c + static_cast<std::uint64_t>(n) * 256;
        } else {
            return c + kEarlyTail;
        }
        if (next <= c)
            return c + kEarlyTail;
        c = next;
    }
    return c + kEarlyTail;
}

enum class QuarkVersion { None, C, D, E };

// The letter stands twice with the same filler byte, 0x00 or 0x20, and the byte order decides
// which comes first: 00 43 00 43 is version C when big-endian, 43 00 43 00 when little-endian.
// Mixed fillers give None.
QuarkVersion quarkVersion(CarveScan& scan, bool big)
{
    for (const auto& [letter, version] :
         {std::pair<std::uint8_t, QuarkVersion>{0x43, QuarkVersion::C}, {0x44, QuarkVersion::D}, {0x45, QuarkVersion::E}}) {
        for (const std::uint8_t pad : {std::uint8_t{0x00}, std::uint8_t{0x20}}) {
            const bool hit = big ? isWord(scan, 8, pad, letter, pad, letter) : isWord(scan, 8, letter, pad, letter, pad);
            if (hit)
                return version;
        }
    }
    return QuarkVersion::None;
}

// Versions C, D and E: a chain of 1 KiB pages whose last four bytes link to
// the next page.
bool carveQuarkPages(CarveResult* result, DriveId drive, std::uint64_t start, bool big)
{
    CarveScan head(drive, start, 0, kPageRead);
    if (!head.readable() || !bytesAt(head, 0, big ? kXpr3Mm : kXpr3Ii, 8))
        return false;
    const QuarkVersion version = quarkVersion(head, big);
    if (version == QuarkVersion::None || head.at(12) != 'X')
        return false;

    std::uint32_t g = 0;
    std::uint32_t last = 0;
    std::uint64_t h = 0;
    bool measured = false;
    if (!u32At(head, 1052, big, g))
        return true;
    // With g at most 983 the field at g + 1060 ends no later than byte 2046 and so stays within
    // the second KiB of the file. A larger g switches to a link at a fixed position.
    if (g <= 983) {
        if (!u32At(head, g + 1060ull, big, last))
            return true;
        // Version C counts pages from one, D and E from zero. A last page of 200 gives 204800 for
        // C and 205824 for D. The 64-bit one keeps the sum from wrapping at the largest 32-bit
        // value.
        h = (version == QuarkVersion::C ? static_cast<std::uint64_t>(last) : last + 1ull) * 1024;
        measured = true;
    } else {
        // These are the last four bytes of the 25th, 32nd and 35th KiB, for example 25 * 1024 - 4
        // = 25596. The value read there is a page link, so it counts from one in all three
        // versions.
        const std::uint64_t at = version == QuarkVersion::C ? 25596 : version == QuarkVersion::D ? 32764 : 35836;
        if (!u32At(head, at, big, last))
            return true;
        h = static_cast<std::uint64_t>(last) * 1024;
    }
    // A page number of zero gives h = 0, and the subtraction below would wrap. From here on h
    // points at the four link bytes that close a page.
    if (h < 4)
        return true;
    h -= 4;
    // The allowance grows with the page count, but only when `last` really came from the count
    // field; otherwise it is a link and says nothing about size, so the middle value is used.
    const std::uint64_t tail = !measured ? 512000 : last <= 400 ? 102400 : last > 6000 ? 1536000 : 512000;

    // The chain can lead far beyond the 10 MiB of the header read, so it gets a scan of its own
    // with no upper bound.
    CarveScan pages(drive, start, 0, UINT64_MAX);
    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if (CarveStopRequested()) {
            // A stop stores the position reached so far, without the tail.
            result->size = h;
            return true;
        }
        if (!pages.has(h, 6))
            return true;
        std::uint64_t next = 0;
        // Tests the most significant byte of the link, which comes first in big-endian files and
        // last in little-endian ones. 0xFF means that the number is in the first two bytes of the
        // next page and counts pages forward from here. A zero there leaves next equal to h and
        // ends the chain below.
        const bool onward = big ? pages.at(h) == 0xFF : pages.at(h + 3) == 0xFF;
        if (onward) {
            std::uint32_t n = 0;
            u16At(pages, h + 4, big, n);
            next = h + static_cast<std::uint64_t>(n) * 1024;
        } else {
            std::uint32_t t = 0;
            u32At(pages, h, big, t);
            if (t == 0) {
                result->size = h + tail;
                return true;
            }
            // An impossible page number rejects the whole candidate, although its header matched.
            // This is the one way to return false once the chain has begun.
            if (t > kLargestQuarkPage)
                return false;
            next = static_cast<std::uint64_t>(t) * 1024 - 4;
        }
        // A link back or to the same page would cycle: the chain ends here.
        if (next <= h) {
            result->size = h + tail;
            return true;
        }
        h = next;
    }
    result->size = h + tail;
    return true;
}

// FreeHand: the first `marker` at or after the start of the unit that holds
// `from`, within 100 units of a read of `readBytes`; UINT64_MAX when absent.
std::uint64_t findFreeHandMarker(DriveId drive, std::uint64_t start, std::uint32_t unit, std::uint64_t from,
                                 std::uint64_t readBytes, const char* marker)
{
    const std::uint64_t base = from / unit * unit;
    // The three extra bytes let a four-byte marker that begins on the last byte of the hundredth
    // unit still be found whole. With 512-byte units the span is 51203 bytes.
    const std::uint64_t span = std::min<std::uint64_t>(100ull * unit + 3, readBytes);
    CarveScan scan(drive, start, base, span);
    return scan.find(base, marker, 4);
}

// Says where the file ends relative to the marker found. For a marker at 20480 the sizes are
// 20484, 20476 and 20496, in the order of the values.
enum class FreeHandEnd { OffsetPlus4, PrvwMinus4, PrvwPlus16 };

// Reads a big-endian offset at byte 8, moves it on by `add` and looks for the marker from the unit
// that holds the sum. `notFound` is the size stored when the marker is absent; the result is still
// true then, so the signature alone decides acceptance.
bool carveFreeHand(CarveResult* result, DriveId drive, std::uint64_t start, std::uint32_t unit, const char* magic,
                   std::uint32_t magicBytes, std::uint32_t add, std::uint64_t readBytes, FreeHandEnd end,
                   std::uint64_t notFound)
{
    CarveScan head(drive, start, 0, 1024);
    if (!head.readable() || !head.matches(0, magic, magicBytes))
        return false;
    std::uint32_t field = 0;
    if (!u32At(head, 8, true, field))
        return false;
    // Widened before the addition, so a large header value cannot wrap round to a small position.
    const std::uint64_t y = static_cast<std::uint64_t>(field) + add;
    if (CarveStopRequested()) {
        result->size = y;
        return true;
    }
    const char* marker = end == FreeHandEnd::OffsetPlus4 ? "\xFF\xFF\xFF\xFF" : "PRVW";
    const std::uint64_t at = findFreeHandMarker(drive, start, unit, y, readBytes, marker);
    if (at == UINT64_MAX) {
        result->size = notFound;
        return true;
    }
    switch (end) {
    case FreeHandEnd::OffsetPlus4: result->size = at + 4; break;
    case FreeHandEnd::PrvwMinus4: result->size = at >= 4 ? at - 4 : 0; break;
    case FreeHandEnd::PrvwPlus16: result->size = at + 16; break;
    }
    return true;
}

} // namespace

// Handles two layouts told apart by the version word at byte 8. A and B also need DC at byte 12
// and find their first block by a repeated marker; the other layout looks for a 0xFF link byte at
// block ends. A chain that leaves the 20 MiB read stores a size of 0.
bool RawFileSys::CarveQuarkXPressMmEarly(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                         std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, kEarlyRead);
    if (!scan.readable() || !bytesAt(scan, 0, kXpr3Mm, 8))
        return false;
    const bool versionAB = (isWord(scan, 8, 0x00, 0x41, 0x00, 0x41) || isWord(scan, 8, 0x00, 0x42, 0x00, 0x42)) &&
                           scan.matches(12, "DC", 2);
    const bool version39 = isWord(scan, 8, 0x00, 0x39, 0x00, 0x38);
    if (!versionAB && !version39)
        return false;
    if (CarveStopRequested())
        return true;

    if (versionAB) {
        if (!scan.has(128, 2))
            return true;
        // The two bytes at 128 are not compared with a fixed value; they serve as the pattern to
        // find again from byte 384 on.
        const char marker[2] = {static_cast<char>(scan.at(128)), static_cast<char>(scan.at(129))};
        std::uint64_t p = 384;
        for (std::uint64_t round = 0; round < kMaxWalkSteps; ++round) {
            p = scan.find(p, marker, 2);
            if (p == UINT64_MAX)
                return true;
            const std::uint64_t block = p / 256 * 256;
            std::uint64_t q = block;
            // A block qualifies only if it also holds FF FF somewhere. The pair may begin on the
            // block's last byte, in which case its second byte belongs to the next block. A marker
            // at 1000 gives block 768, and the chain then starts at its link field, 1020.
            for (; q < block + 256; ++q)
                if (scan.at(q) == 0xFF && scan.at(q + 1) == 0xFF && scan.has(q, 2))
                    break;
            if (q < block + 256) {
                result->size = followEarlyMmChain(scan, block + 252);
                return true;
            }
            // The search goes on from the position reached, always forward.
            p = std::max(q, p + 1);
        }
        return true;
    }

    // 510 is the second-last byte of the second 256-byte block, and the step keeps that place in
    // the blocks that follow.
    for (std::uint64_t pos = 510; scan.has(pos, 1); pos += 256) {
        // The position moves by 256, so the masked value falls below 256 once in 64 KiB. A test
        // for zero would fail to match, because the low byte stays at 254.
        if ((pos & kPollEvery) < 256 && CarveStopRequested())
            return true;
        if (scan.at(pos) != 0xFF)
            continue;
        std::uint32_t n = 0;
        if (!u16At(scan, pos + 2, true, n))
            return true;
        // The number behind the 0xFF byte is a distance in blocks: pos = 510 and n = 3 start the
        // chain at 1278. With n = 0 the chain starts at pos itself and ends there at once.
        result->size = followEarly39Chain(scan, pos + static_cast<std::uint64_t>(n) * 256);
        return true;
    }
    return true;
}

// Finds the first block that holds the file's own two-byte marker followed by plausible link
// bytes, then follows the chain from the end of that block.
bool RawFileSys::CarveQuarkXPressIiEarly(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                         std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, kEarlyRead);
    if (!scan.readable() || !bytesAt(scan, 0, kXpr3Ii, 8))
        return false;
    if (!(isWord(scan, 8, 'A', 0, 'A', 0) || isWord(scan, 8, 'B', 0, 'B', 0)) || !scan.matches(12, "DC", 2))
        return false;
    if (!scan.has(128, 2))
        return true;
    const char marker[2] = {static_cast<char>(scan.at(128)), static_cast<char>(scan.at(129))};
    std::uint64_t p = 252;
    for (std::uint64_t round = 0; round < kMaxWalkSteps; ++round) {
        p = scan.find(p, marker, 2);
        if (p == UINT64_MAX)
            return true;
        // The four bytes behind the marker must form two halves, each either 00 00 or FF FF. This
        // filters out chance repeats of a pattern only two bytes long.
        const bool linked = isWord(scan, p + 2, 0, 0, 0, 0) || isWord(scan, p + 2, 0, 0, 0xFF, 0xFF) ||
                            isWord(scan, p + 2, 0xFF, 0xFF, 0, 0) || isWord(scan, p + 2, 0xFF, 0xFF, 0xFF, 0xFF);
        const std::uint64_t block = p / 256 * 256;
        if (linked) {
            // The chain starts at the last two bytes of the block: a marker at 700 lies in block
            // 512, so it starts at 766.
            result->size = followEarlyIiChain(scan, block + 254);
            return true;
        }
        // Only the first marker in a block is tested; the search resumes at the next block.
        p = block + 256;
    }
    return true;
}

bool RawFileSys::CarveQuarkXPressMm(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                    std::uint32_t sectorHigh)
{
    return carveQuarkPages(result, drive, CarveStartSector(sectorLow, sectorHigh), true);
}

bool RawFileSys::CarveQuarkXPressIi(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                    std::uint32_t sectorHigh)
{
    return carveQuarkPages(result, drive, CarveStartSector(sectorLow, sectorHigh), false);
}

// Searches from the unit that holds the header offset itself, since nothing is added to it. A
// missing marker stores a size of 0.
bool RawFileSys::CarveFreeHand3(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    return carveFreeHand(result, drive, CarveStartSector(sectorLow, sectorHigh), sectorUnit, "FH31", 4, 0, 5 * kMiB,
                         FreeHandEnd::OffsetPlus4, 0);
}

// Looks for the same FF marker as CarveFreeHand3, but 1000 bytes past the offset, and falls back
// to 102400 bytes when it is absent.
bool RawFileSys::CarveFreeHandAgd1(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh)
{
    return carveFreeHand(result, drive, CarveStartSector(sectorLow, sectorHigh), sectorUnit, "AGD1\xBE\xB8\xBB\xCE", 8,
                         1000, 5 * kMiB, FreeHandEnd::OffsetPlus4, 102400);
}

// Here the file ends four bytes before PRVW, so those four bytes and the marker are left out of
// the size.
bool RawFileSys::CarveFreeHandAgd2(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh)
{
    return carveFreeHand(result, drive, CarveStartSector(sectorLow, sectorHigh), sectorUnit, "AGD2\xBE\xB8\xBB\xCD", 8,
                         14000, 5 * kMiB, FreeHandEnd::PrvwMinus4, 102400);
}

// Unlike AGD2, the size takes in PRVW and the twelve bytes after it, and there is no fallback
// length.
bool RawFileSys::CarveFreeHandAgd3(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh)
{
    return carveFreeHand(result, drive, CarveStartSector(sectorLow, sectorHigh), sectorUnit, "AGD3\xBE\xB8\xBB\xCC", 8,
                         14000, 10 * kMiB, FreeHandEnd::PrvwPlus16, 0);
}

bool RawFileSys::CarveFreeHandAgd4(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh)
{
    return carveFreeHand(result, drive, CarveStartSector(sectorLow, sectorHigh), sectorUnit, "AGD4\xBE\xB8\xBB\xCB", 8,
                         14000, 10 * kMiB, FreeHandEnd::PrvwPlus16, 0);
}

// Accepts the signature at byte 0 or behind a 128-byte prefix, which moves both the offset field
// (88 to 216) and the place of the length (f + 103 to f + 231) by 128.
bool RawFileSys::CarveFreeHandOther(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                    std::uint32_t sectorHigh)
{
    static const std::uint8_t kMagic[8] = {0x1C, 0x01, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C};
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan head(drive, start, 0, 1024);
    if (!head.readable())
        return false;
    std::uint32_t f = 0;
    std::uint64_t lengthAt = 0;
    std::uint64_t extra = 0;
    if (bytesAt(head, 0, kMagic, 8)) {
        if (!u32At(head, 88, true, f))
            return false;
        lengthAt = f + 103ull;
        extra = 116;
    } else if (bytesAt(head, 128, kMagic, 8)) {
        if (!u32At(head, 216, true, f))
            return false;
        lengthAt = f + 231ull;
        extra = 667;
    } else {
        return false;
    }
    const std::uint64_t base = lengthAt / sectorUnit * sectorUnit;
    CarveScan tail(drive, start, base, 10 * kMiB);
    // The header has already matched, so an unreadable tail keeps the candidate and leaves its
    // size untouched.
    if (!tail.readable())
        return true;
    std::uint32_t length = 0;
    // The letters AG right behind the length confirm that the offset led to the right place;
    // without them the candidate is rejected.
    if (!u32At(tail, lengthAt, true, length) || !tail.matches(lengthAt + 4, "AG", 2))
        return false;
    // With the signature at byte 0, f = 10000 and a length of 500 read at 10103 give 10000 + 116 +
    // 500 = 10616. `extra` is 64-bit, so the sum cannot wrap.
    result->size = f + extra + length;
    return true;
}

// Takes the highest page number from the master pages, looks for the XMP packet just behind that
// page, and accepts the file only if the packet's closing instruction is where its length says.
bool RawFileSys::CarveInDesign(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                               SkipCoveredClusters* /*skip: left as it is*/)
{
    if (CarveStopRequested())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t n = static_cast<std::uint64_t>(sectorUnit) * 500;
    CarveScan head(drive, start, 0, n);
    if (!head.matches(16, "DOCUMENT", 8))
        return false;
    // This order applies to the packet length alone; the page numbers in the master pages are read
    // as little-endian in either case.
    const bool big = head.at(24) != 1;

    // The largest page number of the two master pages.
    std::uint64_t h = 0;
    for (const std::uint64_t master : {32768ull, 36864ull}) {
        CarveScan page(drive, start, master, n);
        // The 991 numbers start 128 bytes into the page and end at 128 + 4 * 991 = 4092, four
        // bytes before the end of the 4 KiB page.
        for (std::uint64_t k = 0; k < 991; ++k) {
            std::uint32_t v = 0;
            if (!u32At(page, master + 128 + 4 * k, false, v))
                break;
            h = std::max<std::uint64_t>(h, v);
        }
    }

    // Starts at the page after the highest one: h = 299 gives 300 * 4096 = 1228800, and the first
    // place tested for the packet is 1228836. If no page number could be read, h stays 0 and the
    // search starts at 4096.
    const std::uint64_t packetRead = (h + 1) * 4096;
    CarveScan tail(drive, start, packetRead, n);
    std::uint64_t packetEnd = 0;
    bool found = false;
    for (std::uint64_t k = 0; k < 50; ++k) {
        const std::uint64_t at = packetRead + 36 + 4096 * k;
        if (!tail.has(at, 16))
            break;
        if (!tail.matches(at, "<?xpacket begin=", 16))
            continue;
        std::uint32_t length = 0;
        // The four bytes just before the packet text hold its length, which is counted from the
        // start of the text.
        if (!u32At(tail, at - 4, big, length))
            return false;
        packetEnd = at + length;
        found = true;
        break;
    }
    // The closing instruction, such as <?xpacket end="w"?>, is 19 bytes long, so a smaller
    // packetEnd would wrap in the subtraction below.
    if (!found || packetEnd < 19)
        return false;
    // Two units are read because the 14 bytes compared may cross from one unit into the next.
    CarveScan closing(drive, start, (packetEnd - 19) / sectorUnit * sectorUnit, 2ull * sectorUnit);
    if (!closing.matches(packetEnd - 19, "<?xpacket end=", 14))
        return false;
    // The file is padded to whole 4 KiB pages after its packet.
    result->size = (packetEnd + 4095) / 4096 * 4096;
    return true;
}

// Steps from chunk to chunk, or byte by byte through unknown data, until an ETBL chunk, the size
// limit or a long unknown run ends the file. A stop on entry returns false, while one during the
// walk returns true with the size untouched.
bool RawFileSys::CarveClarisWorks(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                  std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t unit = sectorUnit;
    constexpr std::uint64_t kLongestRun = 1024 * 1024;
    constexpr std::uint64_t kLargest = 50 * kMiB;
    // The chunk walk reads at most a little beyond the largest file size.
    CarveScan scan(drive, start, 0, kLargest + 2 * kMiB);
    if (!scan.has(0, 8))
        return false;
    if (scan.at(3) != 0 || !scan.matches(4, "BOBO", 4))
        return false;

    // p is the file position the walk looks at, f the length counted so
    // far; the two part after a chunk whose length field precedes its tag
    // and meet again whenever a new window is read at f.
    std::uint64_t f = 8;
    std::uint64_t p = 8;
    // Length of the last CHNK or DSET chunk; it decides how far the next window reaches.
    std::uint64_t e = 0;
    // No read depends on this value, since the scan already covers the whole range. It only marks
    // where p is set to f again, and that changes which bytes are tested for tags.
    std::uint64_t windowEnd = f / unit * unit + 2 * unit;
    std::uint64_t run = 0;
    bool seenHdni = false;
    bool seenStyl = false;
    // There is no step cap here: f grows by at least one in each round, so the size limit ends the
    // loop.
    for (std::uint64_t step = 0;; ++step) {
        if ((step & kPollEvery) == 0 && CarveStopRequested())
            return true;
        if (run >= kLongestRun || f > kLargest) {
            result->size = f;
            return true;
        }
        if (!scan.has(p, 8))
            return true;
        std::uint32_t v = 0;
        std::uint64_t move = 1;
        std::uint64_t countMove = 1;
        bool known = true;
        // The length stands before this tag, and values from 100 up carry an extra 100. For v =
        // 600 the chunk counts 500 bytes in f, but p moves only 496, so the two part by four.
        // Values of 100 to 104 leave at most 4 and are refused.
        if (scan.matches(p, "CHNK", 4) && p >= 4 && u32At(scan, p - 4, true, v) &&
            (v >= 100 ? v - 100 : v) > 4) {
            // A chunk whose length would not move the walk forward is taken
            // for data.
            const std::uint64_t l = v >= 100 ? v - 100 : v;
            move = l - 4;
            countMove = l;
            e = l;
        } else if (scan.matches(p, "DSET", 4) && u32At(scan, p + 4, true, v)) {
            // The length excludes the tag and the length field, hence the eight added bytes.
            move = countMove = v + 8ull;
            // HDNI, and STYL below, are taken as chunks once; a later occurrence counts as unknown
            // bytes. Neither changes e.
            e = v + 4ull;
        } else if (!seenHdni && scan.matches(p, "HDNI", 4) && u32At(scan, p + 4, true, v)) {
            seenHdni = true;
            move = countMove = v + 8ull;
        } else if (!seenStyl && scan.matches(p, "STYL", 4) && u32At(scan, p + 4, true, v)) {
            seenStyl = true;
            move = countMove = v + 8ull;
        } else if (scan.matches(p, "ETBL", 4) && u32At(scan, p + 4, true, v)) {
            // The closing chunk is measured from f, the counted length, and not from p, which may
            // lag behind it.
            result->size = f + v + 8;
            return true;
        } else {
            known = false;
        }
        // Counts unknown bytes in a row; one recognised chunk clears it.
        run = known ? 0 : run + 1;
        p += move;
        f += countMove;
        if (p + 8 >= windowEnd) {
            // A chunk longer than a unit widens the next window to hold it: with 512-byte units, e
            // = 5000 gives 9 + 1 = 10 units. Setting p to f cannot move it back, because f
            // advances at least as far as p in each round.
            const std::uint64_t units = e > unit ? e / unit + 1 : 2;
            p = f;
            windowEnd = f / unit * unit + units * unit;
        }
    }
}

// Finds where the first four bytes of the file occur again, which gives both the start of the
// record walk and the byte order, and then adds up record lengths until one does not fit.
bool RawFileSys::CarveMiniCad(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, UINT64_MAX);
    if (!scan.has(0, 16))
        return false;
    const std::uint8_t first[4] = {scan.at(0), scan.at(1), scan.at(2), scan.at(3)};
    if (first[0] != 0 || first[1] != 0 || first[2] != 7)
        return false;
    if (!scan.matches(14, "Ve", 2) && !scan.matches(14, "VW", 2))
        return false;
    // The same four bytes in reverse order mean that the records are little-endian.
    const std::uint8_t reversed[4] = {first[3], first[2], first[1], first[0]};
    std::uint64_t p = 4;
    bool big = true;
    for (; p < 400; ++p) {
        if (bytesAt(scan, p, first, 4))
            break;
        if (bytesAt(scan, p, reversed, 4)) {
            big = false;
            break;
        }
    }
    // No repeat was found at positions 4 to 399, so there is nowhere to start the walk.
    if (p == 400)
        return false;

    static const std::uint8_t kMarkBe[4] = {0x05, 0x79, 0x2C, 0xA4};
    static const std::uint8_t kMarkLe[4] = {0xA4, 0x2C, 0x79, 0x05};
    static const std::uint8_t kZero[4] = {0, 0, 0, 0};
    std::uint64_t size = 0;
    for (std::uint64_t step = 0; step < kMaxWalkSteps; ++step) {
        if ((step & 0xFFF) == 0 && CarveStopRequested())
            break;
        std::uint32_t length = 0;
        // The first length is the repeated header value itself: 00 00 07 D0 makes the first record
        // 2000 bytes long. A zero length would keep p in place, so it ends the walk.
        if (!u32At(scan, p, big, length) || !scan.has(p + 4, 4) || length == 0)
            break;
        const bool zeroMark = bytesAt(scan, p + 4, kZero, 4);
        if (big) {
            // Big-endian records of 78 or 84 bytes are accepted whatever their mark; little-endian
            // ones need a zero or matching mark at any length.
            if (length != 78 && length != 84 && !zeroMark && !bytesAt(scan, p + 4, kMarkBe, 4))
                break;
        } else if (!zeroMark && !bytesAt(scan, p + 4, kMarkLe, 4)) {
            break;
        }
        p += length;
        size = p;
    }
    // Holds the end of the last accepted record, also after a stop, or 0 when the first record
    // already failed.
    result->size = size;
    return true;
}

// Needs no walk: the big-endian number at byte 84 is stored as the size once both signatures
// match.
bool RawFileSys::CarveVectorWorks(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                  std::uint32_t sectorHigh)
{
    static const std::uint8_t kMagic[8] = {0x00, 0x00, 0x08, 0x58, 0x00, 0x00, 0x00, 0x00};
    CarveScan head(drive, CarveStartSector(sectorLow, sectorHigh), 0, 1024);
    if (!bytesAt(head, 0, kMagic, 8) || !head.matches(58, "VectorWo", 8))
        return false;
    std::uint32_t size = 0;
    if (!u32At(head, 84, true, size))
        return false;
    result->size = size;
    return true;
}
