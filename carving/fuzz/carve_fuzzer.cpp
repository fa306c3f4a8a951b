// libFuzzer target over the signature matcher with every carve routine of
// this build: the input is a disk (physical disk 0) read through the sector
// entry point; each of its first sectors is matched in carve and detection
// mode, and each routine of the dispatch table is also run on sector 0 directly.
#include "carving/carve_dispatch.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"
#include "platform/block_device.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Presents the fuzzer's input as a disk without copying it. The bytes belong to the caller of
// LLVMFuzzerTestOneInput, which repoints data and size for each input, so a read is valid only
// while that call is running.
class MemorySource final : public platform::BlockSource {
public:
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Gives all the requested bytes or none: a read that crosses the end fails as a whole, even if
    // its first part exists. With a size of 700, 512 bytes at offset 0 succeed, but 512 bytes at
    // offset 512 fail because only 188 are left.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        // The order of the two tests matters: size - offset is unsigned and would wrap to a huge
        // value if offset were larger than size. Comparing bytes with the remainder also avoids
        // the sum offset + bytes, which could overflow.
        if (offset > size || bytes > size - offset) {
            // The buffer is cleared on failure too, so a caller that goes on in spite of the error
            // sees zeros and not leftovers of an earlier read, and a given input behaves the same
            // on every run.
            std::memset(buffer, 0, bytes);
            if (error)
                *error = platform::ReadError::BeyondEnd;
            return false;
        }
        std::memcpy(buffer, data + offset, bytes);
        return true;
    }
    // The exact byte count, not rounded to whole sectors, so a size such as 700 is reported as it
    // is.
    std::uint64_t sizeBytes() const override { return size; }
    QString path() const override { return QStringLiteral("memory"); }
};

// Offers one disk and nothing else. The same MemorySource is handed out on every open, so a holder
// of an earlier pointer sees the new input as soon as data and size change, with no need to
// reopen.
class MemoryProvider final : public platform::BlockDeviceProvider {
public:
    std::shared_ptr<MemorySource> disk = std::make_shared<MemorySource>();
    platform::BlockSourcePtr openPhysicalDisk(int number, platform::ReadError*) override
    {
        // Any other disk number gives a null source, and the error argument is left untouched.
        return number == 0 ? disk : nullptr;
    }
    // Volume slots and paths open nothing, the lists are empty and binding a slot is ignored,
    // which leaves physical disk 0 as the one way to the input.
    platform::BlockSourcePtr openVolumeSlot(int, platform::ReadError*) override { return nullptr; }
    platform::BlockSourcePtr openPath(const QString&, platform::ReadError*) override { return nullptr; }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override { return {}; }
    std::vector<platform::VolumeInfo> volumes() override { return {}; }
    void bindVolumeSlot(int, const QString&) override {}
    QString volumeSlotPath(int) const override { return {}; }
    void invalidate() override {}
};

// Builds one catalogue row. Fields not set here, such as headerOffset, keep the defaults of
// SignatureRecord; the MTS row changes its offset afterwards in a small lambda.
SignatureRecord record(std::uint8_t typeId, std::initializer_list<std::uint8_t> header, const char* ext,
                       std::uint32_t maxKb, std::uint8_t builtIn)
{
    SignatureRecord r;
    r.typeId = typeId;
    r.headerLength = static_cast<std::uint8_t>(header.size());
    // The copy has no bounds check, so a header must fit into headerBytes. The longest ones in the
    // table below have four bytes.
    std::copy(header.begin(), header.end(), r.headerBytes.begin());
    r.extension = ext;
    r.maxSizeKb = maxKb;
    r.builtIn = builtIn;
    return r;
}

// Set-up shared by all inputs: installing the provider and building the table once keeps that cost
// out of each run.
struct Harness {
    // Not owned: the provider belongs to the platform layer after installation, and this pointer
    // is good only as long as that provider stays installed.
    MemoryProvider* provider = nullptr;
    // Shared and const, so the matcher made for each input can use the same table and no run can
    // change it for the next.
    std::shared_ptr<const std::vector<SignatureRecord>> signatures;

    Harness()
    {
        auto p = std::make_unique<MemoryProvider>();
        // The raw pointer has to be taken before the move below, which leaves p empty.
        provider = p.get();
        platform::installBlockDeviceProvider(std::move(p));
        // The rows of the shipped catalogue, a fixed-size type and a user
        // signature (growth path), all with short headers so that the fuzzer
        // reaches every routine.
        signatures = std::make_shared<const std::vector<SignatureRecord>>(std::vector<SignatureRecord>{
            record(14, {0xFF, 0xD8, 0xFF}, "JPEG, JPG", 30720, 1),
            record(14, {0xFF, 0xE1}, "JPEG, JPG", 30720, 1),
            record(17, {'B', 'M'}, "BMP", 51200, 1),
            record(18, {'G', 'I', 'F', '8'}, "GIF", 20480, 1),
            record(19, {0x89, 'P', 'N', 'G'}, "PNG", 51200, 1),
            record(15, {0x49, 0x49, 0x2A, 0x00}, "TIFF, TIF", 51200, 1),
            record(16, {0x4D, 0x4D, 0x00, 0x2A}, "TIFF, TIF", 51200, 1),
            record(24, {0x49, 0x49, 0x2A, 0x00}, "DNG", 102400, 1),
            record(150, {0x4D, 0x4D, 0x00, 0x2A}, "DNG", 102400, 1),
            record(2, {'I', 'I'}, "CRW", 51200, 1),
            record(10, {'F', 'U', 'J', 'I'}, "RAF", 102400, 1),
            record(11, {0x00, 'M', 'R', 'M'}, "MRW", 51200, 1),
            record(13, {'F', 'O', 'V', 'b'}, "X3F", 102400, 1),
            record(25, {'P', 'a', 'i', 'n'}, "PSP", 20480, 1),
            record(26, {'P', 'C'}, "PCT", 20480, 1),
            record(76, {'8', 'B', 'P', 'S'}, "PSD", 2097152, 1),
            record(87, {'i', 'P', 'h', 'o'}, "CACHE", 1048576, 1),
            record(88, {0x00, 0x00, 0x20, 0x00}, "CACHE", 1048576, 1),
            record(29, {'R', 'I', 'F', 'F'}, "WAV", 2097152, 1),
            record(30, {'F', 'O', 'R', 'M'}, "AIFF, AIF", 2097152, 1),
            record(32, {'M', 'T', 'h', 'd'}, "MIDI, MID", 10240, 1),
            record(34, {'.', 's', 'n', 'd'}, "AU", 2097152, 1),
            record(35, {'O', 'g', 'g', 'S'}, "OGG", 1048576, 1),
            record(37, {0xFF, 0xF9}, "AAC", 102400, 1),
            record(41, {'.', 'r', 'a', 0xFD}, "RA", 102400, 1),
            record(43, {'I', 'D', '3'}, "MP3", 102400, 1),
            record(44, {0xFF}, "MP3", 102400, 1),
            record(45, {0xFF}, "MP3", 102400, 1),
            record(65, {'O', 'g', 'g', 'S'}, "OGM", 2097152, 1),
            record(33, {'f', 't', 'y', 'p'}, "M4A", 2097152, 1),
            record(49, {'f', 't', 'y', 'p'}, "MP4", 2097152, 1),
            record(59, {'f', 't', 'y', 'p'}, "M4V", 2097152, 1),
            record(60, {'f', 't', 'y', 'p'}, "3GP", 2097152, 1),
            record(50, {0x00}, "MOV", 2097152, 1),
            record(66, {'V', '6'}, "MOI", 1024, 1),
            record(47, {'R', 'I', 'F', 'F'}, "AVI", 2097152, 1),
            record(64, {'R', 'I', 'F', 'F'}, "DIVX", 2097152, 1),
            record(36, {0x30, 0x26, 0xB2, 0x75}, "WMA", 2097152, 1),
            record(48, {0x30, 0x26, 0xB2, 0x75}, "WMV", 2097152, 1),
            record(71, {0xD0, 0xCF, 0x11, 0xE0}, "Office", 102400, 1),
            record(72, {'P', 'K', 3, 4}, "Office", 102400, 1),
            record(74, {'%', 'P', 'D', 'F'}, "PDF", 204800, 1),
            record(75, {0xD0, 0xCF, 0x11, 0xE0}, "FLA", 102400, 1),
            record(77, {'%', 'P', 'D', 'F'}, "AI", 204800, 1),
            record(92, {'P', 'K', 3, 4}, "ZIP", 102400, 1),
            record(93, {'S', 't', 'u', 'f'}, "SIT", 1048576, 1),
            record(94, {'S', 'I', 'T', '!'}, "SIT", 1048576, 1),
            record(97, {'R', 'a', 'r', '!'}, "RAR", 1048576, 1),
            record(98, {'(', 'T', 'h', 'i'}, "HQX", 102400, 1),
            record(159, {0xD0, 0xCF, 0x11, 0xE0}, "SHW", 102400, 1),
            record(166, {0xD0, 0xCF, 0x11, 0xE0}, "PMD", 102400, 1),
            record(78, {'%', '!', 'P', 'S'}, "EPS", 20480, 1),
            record(79, {0xC5, 0xD0, 0xD3, 0xC6}, "EPS", 20480, 1),
            record(80, {'%', '!', 'P', 'S'}, "AI", 20480, 1),
            record(86, {'B', 'E', 'G', 'I'}, "ICS", 10240, 1),
            record(89, {'F', 'a', 's', 'd'}, "SCPT", 5120, 1),
            record(90, {0x00, 0x00, 0x00, 0x03}, "MAILDB", 2097152, 1),
            record(100, {'(', '*', ' ', 'C'}, "NB", 10240, 1),
            record(103, {'<', 'h'}, "HTML", 2048, 1),
            record(105, {'<', '!'}, "HTML", 2048, 1),
            record(130, {'1'}, "EMLX", 5632, 1),
            record(157, {'%', '!', 'P', 'o'}, "PS", 5120, 1),
            record(158, {'%', '!', 'P', 'S'}, "PS", 10240, 1),
            record(161, {'<', '?', 'x', 'm'}, "XML", 2048, 1),
            record(168, {0xC5, 0xD0, 0xD3, 0xC6}, "EPS", 2097152, 1),
            record(0, {0x49, 0x49, 0x2A, 0x00}, "NEF", 102400, 1),
            record(1, {0x4D, 0x4D, 0x00, 0x2A}, "NEF", 102400, 1),
            record(3, {0x49, 0x49, 0x2A, 0x00}, "CR2", 102400, 1),
            record(4, {0x49, 0x49}, "ORF", 102400, 1),
            record(5, {0x49, 0x49, 0x2A, 0x00}, "SR2", 102400, 1),
            record(6, {0x49, 0x49, 0x2A, 0x00}, "SRF", 102400, 1),
            record(7, {0x4D, 0x4D, 0x00, 0x2A}, "K25", 102400, 1),
            record(8, {0x4D, 0x4D, 0x00, 0x2A}, "KDC", 102400, 1),
            record(9, {0x4D, 0x4D, 0x00, 0x2A}, "DCR", 102400, 1),
            record(12, {0x4D, 0x4D, 0x00, 0x2A}, "PEF", 102400, 1),
            record(22, {0x49, 0x49, 0x2A, 0x00}, "TIF", 51200, 1),
            record(23, {0x49, 0x49, 0x2A, 0x00}, "ARW", 102400, 1),
            record(27, {0x49, 0x49, 0x55, 0x00}, "RW2", 102400, 1),
            record(28, {0x4D, 0x4D, 0x00, 0x2A}, "MOS", 204800, 1),
            record(102, {0x49, 0x49}, "ERF", 102400, 1),
            record(169, {0x49, 0x49, 0x2A, 0x00}, "MOS", 204800, 1),
            record(174, {0x4D, 0x4D, 0x00, 0x2A}, "MEF", 102400, 1),
            record(42, {'.', 'R', 'M', 'F'}, "RM", 2097152, 1),
            record(61, {0x06, 0x0E, 0x2B, 0x34}, "MXF", 2097152, 1),
            record(62, {0x1A, 0x45, 0xDF, 0xA3}, "MKV", 2097152, 1),
            [] { SignatureRecord r = record(63, {0x47, 0x40}, "MTS", 2097152, 1); r.headerOffset = 4; return r; }(),
            record(67, {0x00, 0x00, 0x01, 0xBA}, "VOB", 1048576, 1),
            record(68, {0x00, 0x00, 0x01, 0xBA}, "MPEG, MPG", 2097152, 1),
            record(69, {0x00, 0x00, 0x01, 0xB3}, "MPEG, MPG", 2097152, 1),
            record(82, {'F', 'W', 'S'}, "SWF", 102400, 1),
            record(84, {'F', 'L', 'V'}, "FLV", 2097152, 1),
            record(31, {'F', 'O', 'R', 'M'}, "RPS", 102400, 1),
            record(73, {0x06, 0x07}, "CWK", 51200, 1),
            record(81, {0x06, 0x06}, "INDD", 1048576, 1),
            record(99, {0x45, 0x86}, "QBB", 1048576, 1),
            record(107, {0x00, 0x00, 0x4D, 0x4D}, "QXD", 102400, 1),
            record(110, {0x00, 0x00, 0x49, 0x49}, "QXD", 102400, 1),
            record(112, {0x00, 0x00, 0x4D, 0x4D}, "QXD", 1048576, 1),
            record(117, {0x00, 0x00, 0x49, 0x49}, "QXD", 1048576, 1),
            record(124, {0x00}, "QBW", 1048576, 1),
            record(127, {0x00, 0x01}, "FP3", 1048576, 1),
            record(128, {0x00, 0x01}, "FP5", 1048576, 1),
            record(129, {0x00, 0x01}, "FP7", 1048576, 1),
            record(151, {'F', 'H'}, "FH3", 102400, 1),
            record(152, {'A', 'G'}, "FH4", 102400, 1),
            record(153, {'A', 'G'}, "FH5", 102400, 1),
            record(154, {'A', 'G'}, "FH7", 102400, 1),
            record(155, {'A', 'G'}, "FH8", 102400, 1),
            record(156, {0x1C, 0x01}, "FH", 102400, 1),
            record(160, {'S', 'C'}, "ENC", 102400, 1),
            record(162, {0x00, 0x00, 0x07}, "MCD", 102400, 1),
            record(163, {0x00, 0x00, 0x08}, "VWX", 1048576, 1),
            record(164, {'E', 'N'}, "MUS", 102400, 1),
            record(165, {0x1A, 0x00}, "NSF", 2097152, 1),
            record(167, {0x03, 0x30}, "PTF", 102400, 1),
            record(20, {'F', 'X'}, "FIX", 64, 1),
            record(240, {'U', 'S'}, "usr", 16, 0),
        });
    }
};

} // namespace

// Runs one input in two passes: first through the matcher, sector by sector, then straight through
// the dispatch table. Return values are not looked at, since refusing malformed data is a normal
// outcome; what counts is a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A function-local static is built on the first input and kept for the rest of the process.
    static Harness harness;
    // Both members must be set before anything reads the disk. A new pointer with the old size
    // would allow reads past the end of a shorter input.
    harness.provider->disk->data = data;
    harness.provider->disk->size = size;
    // This global outlives a single input, so it is cleared here to keep a stop request from
    // carrying over into the next one.
    GlobalAppInstance().scan.StopRequested = 0;

    RawFileSys carver;
    SignatureMatcher matcher(carver, 0x80, harness.signatures);
    // The extra one gives even an empty input one sector, and 16 caps the work per input. A size
    // of 700 gives 2 sectors, 1024 gives 3 with the last one all zeros, and 8192 would give 17 but
    // is cut to 16.
    const std::size_t sectors = std::min<std::size_t>(size / 512 + 1, 16);
    for (std::size_t s = 0; s < sectors; ++s) {
        // Zero-filled for each sector, so a short tail is padded: with 700 bytes, sector 1 holds
        // 188 input bytes followed by zeros. The matcher sees that tail here, while a 512-byte
        // read of the same sector from MemorySource fails.
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        // False only when the size is a multiple of 512 and s is the sector just past the end,
        // including the empty input, where data must not be touched.
        if (s * 512 < size)
            std::memcpy(unit.data(), data + s * 512, std::min<std::size_t>(512, size - s * 512));
        // A new result per sector is needed because routines read it back: CarveTiff, for one,
        // starts counting the preview's length as soon as region.offset is not zero, so an old
        // offset would change its outcome.
        CarveResult result;
        QString ext;
        SkipCoveredClusters skip = 0;
        matcher.MatchSignature(unit.data(), unit.size(), &ext, nullptr, true, &result, s, s, &skip);
        // Detection mode gets null for every output, so the same sector also exercises the paths
        // that have nowhere to store a result.
        matcher.MatchSignature(unit.data(), unit.size(), nullptr, nullptr, false, nullptr, s, s, nullptr);
    }
    // The bound is inclusive and the counter wider than the 8-bit type id, so the loop would end
    // even with a last id of 255.
    for (unsigned id = 0; id <= kLastBuiltInTypeId; ++id) {
        const auto typeId = static_cast<std::uint8_t>(id);
        // HasCarveRoutine comes first so that the table entry is looked up only for types that
        // have a routine. Routines taking CarveArg::MaxKb are left out of this pass.
        if (!HasCarveRoutine(typeId) || CarveRoutineFor(typeId).arg == CarveArg::MaxKb)
            continue;
        CarveResult result;
        SkipCoveredClusters skip = 0;
        // No signature is compared before this call, so a routine may get a sector 0 of quite
        // another format and has to rely on its own checks, such as the "FWS" test in CarveSwf.
        CallCarveRoutine(carver, typeId, &result, 0x80, 0, &skip, 1024);
    }
    // Zero tells libFuzzer that the input was processed normally and may be kept in the corpus.
    return 0;
}
