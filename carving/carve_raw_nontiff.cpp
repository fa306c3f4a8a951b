// Camera RAW files whose container is not a TIFF file: Sigma X3F, Minolta
// MRW, Canon CRW (CIFF heaps) and Fuji RAF. Each length comes from the
// format's own structure; the embedded JPEG becomes the preview region, and
// the camera texts, picture size and Exif date name and date the file.
#include "carving/carve_date.h"
#include "carving/carve_photo_reader.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {

// X3F and CRW structures are looked for within the first 20 MiB.
constexpr std::uint64_t kRawSearchBytes = 20'971'520;
// An X3F section directory is walked for at most this many entries.
constexpr std::uint64_t kX3fMaxEntries = 4096;
// MRW headers are scanned within their first 16 MiB.
constexpr std::uint64_t kMrwMaxHeader = 16ull * 1024 * 1024;
// Stop checks in the MRW walk are counted in steps, not in file offsets, because the walk jumps
// over blocks and could miss the multiples of an offset.
constexpr std::uint64_t kPollEvery = 65536;

// With no preview at a nonzero offset, the region becomes the whole file: offset 0 and the carved
// size, cut to 32 bits. It therefore has to run after size is set, and it replaces a length that
// was found without an offset.
void finishRegion(CarveResult* result)
{
    if (result->region.offset == 0)
        result->region.length = static_cast<std::uint32_t>(result->size);
}

// The file offset `base` - `back`, or nothing when it would lie before the
// file's start.
bool before(std::uint64_t base, std::uint64_t back, std::uint64_t& out)
{
    // Equal values pass and give offset 0. The test comes first because the unsigned subtraction
    // would otherwise wrap to a huge offset.
    if (base < back)
        return false;
    out = base - back;
    return true;
}

// Reads the big-endian 32-bit field that starts `back` bytes ahead of `base`. A field that would
// start before the file counts as 0, so callers can add or store the result without a test.
std::uint32_t be32Before(CarveReader& r, std::uint64_t base, std::uint64_t back)
{
    std::uint64_t at = 0;
    return before(base, back, at) ? r.u32(at, true) : 0;
}

} // namespace

// Finds the section directory by its marker, takes the file size from the entry count, then walks
// the entries to the first image section holding an Exif JPEG. That section supplies the preview
// and the picture size, and the TIFF header inside its JPEG leads to camera, date and a second
// preview.
bool RawFileSys::CarveSigmaX3f(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveReader r(drive, start, kRawSearchBytes);
    if (!r.matches(0, "FOVb", 4))
        return false;
    QString& hint = GlobalAppInstance().scan.NameHint;
    // The hint is global, so it is emptied once the signature fits. Otherwise the early return
    // below would leave an earlier name in place.
    hint.clear();

    const std::uint64_t i = r.find(0, kRawSearchBytes, "SECd\x00\x00\x02\x00", 8);
    if (i == CarveReader::kNotFound)
        return true;   // accepted without a size
    // The count is a 32-bit value held in 64 bits, so 12 * n cannot overflow. With the directory
    // at 1,000,000 and n = 3, the size is 1,000,000 + 12 (header) + 36 (entries) + 4 (last field)
    // = 1,000,052.
    const std::uint64_t n = r.u32(i + 8, false);
    // The directory: its header, n entries of 12 bytes, and the file's last
    // field (the directory's own offset) behind them.
    if (i + 12 * n + 80 <= kRawSearchBytes)
        result->size = i + 16 + 12 * n;

    std::uint64_t width = 0, height = 0;
    ExifFindings exif;
    // The cap keeps a garbage count from driving a walk of billions of entries.
    const std::uint64_t entries = std::min(n + 1, kX3fMaxEntries);
    for (std::uint64_t k = 0; k < entries && !CarveStopRequested(); ++k) {
        const std::uint8_t* e = r.at(i + 12 + 12 * k, 12);
        if (!e)
            break;
        const std::uint64_t section = bytes::le32(e);
        const std::uint64_t length = bytes::le32(e + 4);
        if (!r.matches(section, "SECi\x00\x00\x02\x00", 8) || !r.matches(section + 28, "\xFF\xD8\xFF\xE1", 4))
            continue;
        result->region.offset = static_cast<std::uint32_t>(section + 28);
        // A section shorter than 30 bytes gets length 0. Without the test, 29 - 30 would wrap and
        // become 0xFFFFFFFF in the 32-bit field.
        result->region.length = length >= 30 ? static_cast<std::uint32_t>(length - 30) : 0;
        width = r.u32(section + 16, false);
        height = r.u32(section + 20, false);
        // The TIFF header lies 40 bytes into the section: 28 bytes of section header, then 12
        // bytes of JPEG start marker, APP1 marker, segment length and Exif identifier. Exif
        // offsets count from here, and the first directory follows 8 bytes later.
        const std::uint64_t t = section + 40;
        if (r.matches(t, "MM\x00*", 4)) {
            exif = WalkExifIfd0(r, t, section + 48, true);
            std::uint64_t makerNote = 0;
            if (exif.exifIfd != 0)
                WalkIfd(r, t + exif.exifIfd, true, [&](const IfdEntry& x) {
                    // 0x927C is the Exif MakerNote tag. Its value is an offset from the TIFF
                    // header, so t turns it into a file offset.
                    if (x.tag == 0x927C)
                        makerNote = t + x.value;
                });
            if (makerNote != 0)
                WalkIfd(r, makerNote + 10, true, [&](const IfdEntry& x) {
                    // The maker note's directory begins 10 bytes into the note, but its values
                    // still count from the TIFF header and not from the note.
                    if (x.tag == 0x001A)
                        result->region.offset2 = static_cast<std::uint32_t>(t + x.value);
                    else if (x.tag == 0x001B)
                        result->region.length2 = x.value;
                });
        }
        // The first section that passes both tests ends the walk; later ones are not looked at.
        break;
    }
    if (exif.dateFound)
        result->date = CarvedDateFromText(exif.dateText);
    hint = QString::fromLatin1(exif.cameraText());
    FinishNameHint(hint, width, height, start);
    // Comes last because it needs the size, and because it must see whether the walk found a
    // preview.
    finishRegion(result);
    return true;
}

// Reads the header length from the first sector, then steps through the header looking for block
// tags. The PRD block yields the picture dimensions and with them the file size; the TTW block
// holds a TIFF structure with camera, date and preview. A header without a PRD block is rejected.
bool RawFileSys::CarveMinoltaMrw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow first(drive, start);
    // The has() test makes sure the length field was really read before data() + 4 is used.
    if (!first.load(0, sectorUnit) || !first.matches(0, "\x00MRM", 4) || !first.has(4, 4))
        return false;
    // Held in 64 bits so that H + 8 cannot wrap even for the largest 32-bit length.
    const std::uint64_t H = bytes::be32(first.data() + 4);
    // The header (its length counts from offset 8), read in windows.
    const std::uint64_t headerEnd = std::min(H + 8, kMrwMaxHeader);
    CarveReader r(drive, start, headerEnd, 256 * 1024);

    bool prd = false;
    std::uint64_t size = 0, width = 0, height = 0;
    QByteArray camera;
    ExifFindings exif;
    for (std::uint64_t pos = 0, steps = 0; pos + 4 <= headerEnd; ++steps) {
        if (steps % kPollEvery == 0 && CarveStopRequested())
            break;
        const std::uint8_t* p = r.at(pos, 4);
        if (!p)
            break;
        // The tags looked for below start with a zero byte, so other bytes are passed after one
        // comparison.
        if (p[0] != 0) {
            pos += 1;
            continue;
        }
        if (std::memcmp(p, "\x00WBG", 4) == 0 || std::memcmp(p, "\x00RIF", 4) == 0 || std::memcmp(p, "\x00PAD", 4) == 0) {
            // Jumps by the block's length plus 1, so even length 0 makes progress. The 8-byte
            // block header is not counted: a block at 1000 with length 100 ends at 1108, the jump
            // lands on 1101, and single steps cover the rest.
            pos += static_cast<std::uint64_t>(r.u32(pos + 4, true)) + 1;
            continue;
        }
        if (std::memcmp(p, "\x00PRD", 4) == 0) {
            height = r.u16(pos + 16, true);
            width = r.u16(pos + 18, true);
            std::uint64_t bits = r.u8(pos + 24);
            if (bits == 0)
                bits = 12;
            // The raw pixels follow the header. For 2000 by 3000 pixels at 12 bits and H = 50,000,
            // that is 9,000,000 + 50,008 = 9,050,008 bytes. Multiplying before dividing by 8 keeps
            // 12-bit samples exact.
            size = bits * height * width / 8 + H + 8;
            prd = size != 0;
        } else if (std::memcmp(p, "\x00TTW", 4) == 0 && r.matches(pos + 8, "MM\x00*", 4)) {
            // The TIFF header; its offsets count from it.
            const std::uint64_t T = pos + 8;
            exif = WalkExifIfd0(r, T, pos + 16, true);
            camera = exif.makeText;
            std::uint64_t makerNote = 0;
            if (exif.exifIfd != 0)
                WalkIfd(r, T + exif.exifIfd, true, [&](const IfdEntry& x) {
                    if (x.tag == 0x927C)
                        makerNote = T + x.value;
                });
            if (makerNote != 0)
                WalkIfd(r, makerNote, true, [&](const IfdEntry& x) {
                    // Here the maker note's directory starts at the note's first byte, unlike the
                    // X3F case. The two tags give the preview's offset, counted from the TIFF
                    // header, and its length.
                    if (x.tag == 0x0088)
                        result->region.offset = static_cast<std::uint32_t>(T + x.value);
                    else if (x.tag == 0x0089)
                        result->region.length = x.value;
                });
        }
        pos += 1;
    }
    if (!prd) {
        // A TTW block may already have filled the region, so a rejection clears it again.
        result->region = PreviewRegion{};
        return false;
    }
    result->size = size;
    if (exif.dateFound)
        result->date = CarvedDateFromText(exif.dateText);
    QString& hint = GlobalAppInstance().scan.NameHint;
    // The hint is first touched here, after acceptance, so a rejected candidate leaves it as it
    // was.
    hint = QString::fromLatin1(camera);
    FinishNameHint(hint, width, height, start);
    finishRegion(result);
    return true;
}

// Searches for a known directory record and reads on from there in 10-byte records: tag, length,
// offset. The walk passes from the image-properties directory into the main one and ends at record
// 0x300A, which yields the file size and the start of the properties heap.
bool RawFileSys::CarveCanonCrw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveReader r(drive, start, kRawSearchBytes);
    if (!r.matches(0, "II", 2) || !r.matches(6, "HEAPCCDR", 8))
        return false;
    const std::uint64_t L = r.u32(2, false);
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint.clear();

    const std::uint64_t found = r.find(L, kRawSearchBytes, "\x31\x10\x22\x00\x00\x00", 6);
    if (found == CarveReader::kNotFound)
        return true;   // accepted without a size

    // The records of the image-properties heap's directory, then those of
    // the main heap's directory, which ends with the image-properties record.
    std::uint64_t nameOffset = 0, infoOffset = 0, cameraOffset = 0, sub = 0;
    // Separate flags are needed because 0 is a valid offset within a heap.
    bool haveName = false, haveInfo = false, haveCamera = false;
    for (std::uint64_t rec = found; rec < kRawSearchBytes && !CarveStopRequested();) {
        const std::uint8_t* p = r.at(rec, 10);
        if (!p)
            break;
        const std::uint16_t tag = bytes::le16(p);
        const std::uint32_t length = bytes::le32(p + 2);
        const std::uint32_t offset = bytes::le32(p + 6);
        if (tag == 0x0816) {
            // Offsets of this record, 0x1810 and 0x2807 count from the properties heap, whose
            // position is not known until 0x300A is reached. They are kept and resolved after the
            // loop.
            nameOffset = offset;
            haveName = true;
        } else if (tag == 0x1810) {
            infoOffset = offset;
            haveInfo = true;
        } else if (tag == 0x2807) {
            cameraOffset = offset;
            haveCamera = true;
        } else if (tag == 0x2007) {
            // Preview offsets count from the main heap, which starts at L, so they can be resolved
            // at once.
            result->region.offset = static_cast<std::uint32_t>(L + offset);
            result->region.length = length;
        } else if (tag == 0x2008) {
            result->region.offset2 = static_cast<std::uint32_t>(L + offset);
            result->region.length2 = length;
        } else if (tag == 0x300B) {
            // After this record come the heap's 4-byte directory offset and the 2-byte record
            // count of the main directory, so the next record stands 10 + 4 + 2 = 16 bytes on.
            rec += 16;
            continue;
        } else if (tag == 0x300A) {
            sub = offset;
            // The heap's last field: the offset of its directory, which ends
            // the file.
            const std::uint64_t D = L + r.u32(rec + 10, false);
            // A directory is a 2-byte count, 10 bytes per record and a 4-byte last field. With D =
            // 5,000,000 and 8 records the file ends at 5,000,086.
            result->size = D + 6 + 10ull * r.u16(D, false);
            break;
        }
        rec += 10;
    }

    const std::uint64_t props = L + sub;
    QByteArray name;
    if (haveName) {
        const std::uint64_t len = std::min<std::uint64_t>(infoOffset, kMaxCameraText);
        if (len > 4)
            name = r.text(props + nameOffset, static_cast<std::uint32_t>(len - 4));
    }
    // Appended rather than assigned, so either record alone can still name the file.
    if (haveCamera)
        name += r.text(props + cameraOffset + 32, kMaxCameraText);
    std::uint64_t width = 0, height = 0;
    if (haveInfo) {
        width = r.u32(props + infoOffset, false);
        height = r.u32(props + infoOffset + 4, false);
    }
    hint = QString::fromLatin1(name);
    FinishNameHint(hint, width, height, start);
    finishRegion(result);
    return true;
}

// Locates the embedded JPEG near the file's start and reads the size and preview fields at fixed
// distances ahead of it. A second set of distances serves files where no JPEG with a big-endian
// TIFF header turns up. The Exif data then gives camera, date and a second preview.
bool RawFileSys::CarveFujiRaf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t three = 3ull * sectorUnit;
    CarveReader r(drive, start, limits::kMaxCarveWalkBytes, static_cast<std::uint32_t>(three));
    if (!r.matches(0, "FUJIFILM", 8))
        return false;
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint.clear();

    const std::uint64_t d = r.find(0, three, "\xFF\xD8\xFF\xE1", 4);
    const bool jpeg = d != CarveReader::kNotFound;
    if (jpeg && r.matches(d + 12, "MM\x00*", 4)) {
        // The size is the sum of two header fields, widened first so that sums above 4 GiB do not
        // wrap. For a JPEG at 160 they stand at 156 and 152, and the preview's offset and length
        // at 136 and 140.
        result->size = static_cast<std::uint64_t>(be32Before(r, d, 4)) + be32Before(r, d, 8);
        result->region.offset = be32Before(r, d, 24);
        result->region.length = be32Before(r, d, 20);
    } else {
        const std::uint64_t e = jpeg ? d : three;
        result->size = static_cast<std::uint64_t>(be32Before(r, e, 44)) + be32Before(r, e, 48);
        result->region.length = be32Before(r, e, 60);
        result->region.offset = be32Before(r, e, 64);
    }

    const std::uint64_t t = (jpeg ? d : 0) + 12;
    // Anything but the big-endian TIFF mark is read as little-endian.
    const bool bigEndian = r.matches(t, "MM\x00*", 4);
    const std::uint64_t ifd0 = r.u32(t + 4, bigEndian);
    ExifFindings exif;
    if (ifd0 != 0) {
        exif = WalkExifIfd0(r, t, t + ifd0, bigEndian);
        if (exif.nextIfd != 0)
            WalkIfd(r, t + exif.nextIfd, bigEndian, [&](const IfdEntry& x) {
                // The directory after the first describes the Exif thumbnail: 0x0201 is its offset
                // from the TIFF header, 0x0202 its length.
                if (x.tag == 0x0201)
                    result->region.offset2 = static_cast<std::uint32_t>(x.value + t);
                else if (x.tag == 0x0202)
                    result->region.length2 = x.value;
            });
    }
    if (exif.dateFound)
        result->date = CarvedDateFromText(exif.dateText);
    hint = QString::fromLatin1(exif.cameraText());
    // No picture size is read for this format, hence the zeros.
    FinishNameHint(hint, 0, 0, start);
    finishRegion(result);
    return true;
}
