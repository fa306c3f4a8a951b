// The optical sector readers over emulated drives.
#include "core/optical_drives.h"
#include "core/optical_sectors.h"
#include "platform/emulated_mmc_device.h"
#include "platform/mmc_commands.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using namespace optical;

namespace {

// Sector s of the test image starts with "S", then s as four bytes, and is
// filled with the low byte of s.
QByteArray sectorBytes(std::uint32_t s)
{
    // The fill repeats after 256 sectors, so the number bytes are what identify a sector, while
    // the fill shows that its tail arrived too.
    QByteArray b(2048, char(s));
    b[0] = 'S';
    for (int i = 0; i < 4; ++i)
        b[1 + i] = char(s >> (8 * i));
    return b;
}

// Reads back the little-endian number that sectorBytes stores at bytes 1 to 4. It doesn't check
// the leading "S", so a zeroed buffer reads as sector 0. The casts come before the shifts because
// a byte would otherwise be shifted as a signed int.
std::uint32_t sectorNumber(const std::uint8_t* p)
{
    return std::uint32_t(p[1]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]) << 16 | std::uint32_t(p[4]) << 24;
}

// SetUp gives each test its own temporary directory and 200-sector image, so a test may overwrite
// sectors without affecting another. Tests take a description from disc(), add faults or tracks to
// their copy, and build the drive from it.
class OpticalReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        image = dir.filePath(QStringLiteral("data.img"));
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 200 sectors of 2,048 bytes make 409,600 bytes. They are flushed when f closes at the end
        // of SetUp, before a test body builds a drive on the image.
        for (std::uint32_t s = 0; s < 200; ++s)
            f.write(sectorBytes(s));
    }
    EmulatedDisc disc(EmulatedFrame frame, std::uint16_t profile) const
    {
        EmulatedDisc d;
        d.imagePath = image;
        d.profile = profile;
        // The same 2,048-byte image backs whichever frame kind is asked for; just the track's
        // frame and its last argument change, 2 for Mode 2 Form 1 and 1 otherwise.
        d.tracks = {emulatedTrack(1, 0, 200, frame, frame == EmulatedFrame::Mode2Form1 ? 2 : 1)};
        return d;
    }
    QTemporaryDir dir;
    QString image;
};

} // namespace

TEST_F(OpticalReads, Form1ReadDeliversUserData)
{
    EmulatedMmcDevice drive(disc(EmulatedFrame::Mode2Form1, 0x09));
    OpticalSectorReader reader(&drive, 1);
    std::vector<std::uint8_t> buf(20 * kForm2Sector);
    ASSERT_TRUE(reader.ReadOpticalSectors(10, 20, buf.data(), 2, 1));
    EXPECT_EQ(reader.OpticalSectorSize, 40960u);
    for (std::uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(sectorNumber(&buf[i * 2048]), 10 + i);
    // All 20 sectors must come from one command. This is checked before the raw read below,
    // because the drive's log keeps counting until it is cleared.
    EXPECT_EQ(drive.countOf(mmc::kReadCd), 1u);

    // Raw sectors come whole.
    ASSERT_TRUE(reader.ReadOpticalSectors(10, 2, buf.data(), 0, 1));
    EXPECT_EQ(reader.OpticalSectorSize, 2u * 2352);
    // In a raw frame 12 sync bytes and a 3-byte address come before the mode byte, hence index 15.
    EXPECT_EQ(buf[15], 2);
    // Form 1 user data starts after 12 sync, 4 header and 8 subheader bytes, at 24. The second
    // frame of a read from sector 10 therefore has the number of sector 11 behind offset 2,376.
    EXPECT_EQ(sectorNumber(&buf[2352 + 24]), 11u);
}

TEST_F(OpticalReads, LongRequestsGoSectorBySector)
{
    EmulatedMmcDevice drive(disc(EmulatedFrame::Cooked, 0x10));
    OpticalSectorReader reader(&drive, 2);
    std::vector<std::uint8_t> buf(51 * 2048);
    // 50 sectors still go in one command. With 51 the whole request is split into single reads,
    // not into 50 and 1, so 51 commands are expected.
    struct Case {
        std::uint32_t count;
        std::size_t commands;
    } cases[] = {{50, 1}, {51, 51}, {1, 1}};
    for (const auto& c : cases) {
        // The cases share one drive; without clearing, the second would count 52 commands instead
        // of 51.
        drive.clearLog();
        ASSERT_TRUE(reader.ReadOpticalSectors(100, c.count, buf.data(), 1, 2)) << c.count;
        EXPECT_EQ(drive.countOf(mmc::kRead10), c.commands) << c.count;
        EXPECT_EQ(reader.OpticalSectorSize, c.count * 2048) << c.count;
        // Checking the last sector shows that the buffer position advances with each single read:
        // for 51 sectors, sector 150 must lie at offset 102,400.
        EXPECT_EQ(sectorNumber(&buf[(c.count - 1) * 2048]), 100 + c.count - 1) << c.count;
    }
}

TEST_F(OpticalReads, FailedSectorFailsTheCallAndKeepsTheOthers)
{
    EmulatedDisc d = disc(EmulatedFrame::Cooked, 0x10);
    d.failedSectors = {30};
    d.cookedReadFails = true;
    // The two cases take the two paths of LongRequestsGoSectorBySector and must end alike. In the
    // second, sector 30 is index 5 of 25 to 34, and its failure must not cost the other nine
    // sectors of the command.
    struct Case {
        const char* what;
        std::uint32_t first;
        std::uint32_t count;
    } cases[] = {{"60 sectors, one by one", 0, 60}, {"10 sectors, one command", 25, 10}};
    for (const auto& c : cases) {
        EmulatedMmcDevice drive(d);
        OpticalSectorReader reader(&drive, 2);
        // The 0xEE fill makes the zeros expected for sector 30 proof that the reader wrote them.
        std::vector<std::uint8_t> buf(c.count * 2048, 0xEE);
        EXPECT_FALSE(reader.ReadOpticalSectors(c.first, c.count, buf.data(), 1, 2)) << c.what;
        ASSERT_EQ(reader.sectorStatus().size(), c.count);
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const std::uint32_t s = c.first + i;
            const std::uint8_t* p = &buf[i * 2048];
            if (s == 30) {
                EXPECT_FALSE(reader.sectorStatus()[i]) << c.what;
                EXPECT_TRUE(std::all_of(p, p + 2048, [](std::uint8_t b) { return b == 0; })) << c.what;
            } else {
                EXPECT_TRUE(reader.sectorStatus()[i]) << c.what << " sector " << s;
                EXPECT_EQ(sectorNumber(p), s) << c.what;
                // sectorNumber covers just the start of the sector; the last byte shows that all
                // 2,048 bytes were delivered.
                EXPECT_EQ(p[2047], std::uint8_t(s)) << c.what;
            }
        }
    }
    // The last sector good, an earlier one bad: still a failure.
    EmulatedMmcDevice drive(d);
    OpticalSectorReader reader(&drive, 2);
    std::vector<std::uint8_t> buf(60 * 2048);
    EXPECT_FALSE(reader.ReadOpticalSectors(0, 60, buf.data(), 1, 2));
    EXPECT_TRUE(reader.sectorStatus().back());
}

TEST_F(OpticalReads, RefusedCommandFallsBackToTheCookedRead)
{
    // A CD drive that refuses READ(10) for user data: the block layer serves
    // it at lba × 2,048, also past 4 GiB.
    const std::uint32_t far = 2'200'000;   // 4.5 GB into the disc
    EmulatedDisc d = disc(EmulatedFrame::Mode1, 0x09);
    // Mapping the high track to file offset 0 lets the small image stand for sectors far into the
    // disc: sector far + 3 holds image sector 3, the number expected below.
    EmulatedTrack high = emulatedTrack(1, far, 200, EmulatedFrame::Mode1, 1);
    high.fileOffset = 0;
    d.tracks.push_back(high);
    d.refusedOpcodes = {mmc::kRead10};
    EmulatedMmcDevice drive(d);
    OpticalSectorReader reader(&drive, 1);
    std::vector<std::uint8_t> buf(4 * 2352);
    ASSERT_TRUE(reader.ReadOpticalSectors(far + 3, 4, buf.data(), 1, 1));
    EXPECT_EQ(reader.OpticalSectorSize, 4u * 2048);
    ASSERT_EQ(drive.cookedReads().size(), 1u);
    // 2,200,003 × 2,048 is 4,505,606,144. The factor is widened first, since a 32-bit product
    // would wrap to 210,638,848.
    EXPECT_EQ(drive.cookedReads().front().first, std::uint64_t(far + 3) * 2048);
    EXPECT_GT(drive.cookedReads().front().first, 0xFFFFFFFFull);
    EXPECT_EQ(sectorNumber(buf.data()), 3u);

    // Raw formats have no cooked fallback: a refused READ CD fails with the
    // sector's first bytes zeroed.
    d.refusedOpcodes = {mmc::kReadCd};
    EmulatedMmcDevice refusing(d);
    OpticalSectorReader raw(&refusing, 1);
    // Refilling the buffer removes the data of the earlier read, so the zeros checked below must
    // come from the failed call.
    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_FALSE(raw.ReadOpticalSectors(5, 1, buf.data(), 2, 1));
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[3], 0);
    EXPECT_TRUE(refusing.cookedReads().empty());

    // An unreadable sector is not retried through the block layer.
    EmulatedDisc bad = disc(EmulatedFrame::Cooked, 0x10);
    bad.failedSectors = {7};
    EmulatedMmcDevice medium(bad);
    OpticalSectorReader dvd(&medium, 2);
    // The drive accepts this command but can't read the sector. That differs from a refused
    // opcode, which is what leads to the cooked read above.
    EXPECT_FALSE(dvd.ReadOpticalSectors(7, 1, buf.data(), 1, 2));
    EXPECT_TRUE(medium.cookedReads().empty());
}

TEST_F(OpticalReads, DriveMethodOverridesTheCallers)
{
    EmulatedMmcDevice drive(disc(EmulatedFrame::Cooked, 0x10));
    OpticalSectorReader reader(&drive, 2);
    std::vector<std::uint8_t> buf(2 * kForm2Sector);
    // A DVD is read with READ(10) even when the caller asks for Form 1 on CD.
    ASSERT_TRUE(reader.ReadOpticalSectors(4, 2, buf.data(), 2, 1));
    EXPECT_EQ(drive.countOf(mmc::kReadCd), 0u);
    EXPECT_EQ(reader.OpticalSectorSize, 2u * 2048);
    EXPECT_EQ(sectorNumber(&buf[2048]), 5u);
}

TEST_F(OpticalReads, ImageFileUnits)
{
    // A raw image of Mode 1 and Mode 2 sectors, and a cooked one.
    const QString raw = dir.filePath(QStringLiteral("raw.bin"));
    {
        EmulatedMmcDevice drive(disc(EmulatedFrame::Mode2Form1, 0x09));
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        std::vector<std::uint8_t> frame(2352);
        for (std::uint32_t s = 0; s < 8; ++s) {
            // Taking the frames from the emulated drive gives the file the same 2,352-byte layout
            // that a raw read delivers.
            const auto cdb = mmc::readCd(s, 1);
            ASSERT_TRUE(drive.execute(cdb, MmcDirection::FromDevice, frame.data(), frame.size(), 1000).ok);
            if (s == 2) {   // a Mode 1 sector among them
                frame[15] = 1;
                // Mode 1 has no subheader, so its user data starts at 16 instead of 24. The two
                // ranges overlap, which is why this is memmove and not memcpy.
                std::memmove(&frame[16], &frame[24], 2048);
            }
            f.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
        }
    }
    OpticalSectorReader reader(nullptr, 1);
    reader.setImage(raw, false);
    std::vector<std::uint8_t> buf(4 * kForm2Sector);
    // Sectors 1 to 3 are Mode 2, Mode 1 and Mode 2, so the data offset has to be chosen for each
    // sector and not once for the request.
    ASSERT_TRUE(reader.ReadOpticalSectorsFile(1, 3, buf.data(), 2, 1));
    EXPECT_EQ(reader.OpticalSectorSize, 3u * 2048);
    EXPECT_EQ(sectorNumber(&buf[0]), 1u);
    EXPECT_EQ(sectorNumber(&buf[2048]), 2u);
    EXPECT_EQ(sectorNumber(&buf[4096]), 3u);
    ASSERT_TRUE(reader.ReadOpticalSectorsFile(2, 1, buf.data(), 1, 1));
    EXPECT_EQ(sectorNumber(&buf[0]), 2u);
    // Past the end of the image: failure, the sector's bytes zeroed.
    EXPECT_FALSE(reader.ReadOpticalSectorsFile(7, 2, buf.data(), 2, 1));
    EXPECT_TRUE(reader.sectorStatus()[0]);
    EXPECT_FALSE(reader.sectorStatus()[1]);

    OpticalSectorReader cooked(nullptr, 2);
    cooked.setImage(image, false);
    ASSERT_TRUE(cooked.ReadOpticalSectorsFile(150, 2, buf.data(), 1, 2));
    EXPECT_EQ(sectorNumber(&buf[2048]), 151u);
    // A missing file shows up as a failed read; setImage itself is not checked here.
    cooked.setImage(dir.filePath(QStringLiteral("missing")), false);
    EXPECT_FALSE(cooked.ReadOpticalSectorsFile(0, 1, buf.data(), 1, 2));
}

TEST_F(OpticalReads, EmbeddedUdfData)
{
    // An Extended File Entry of a regular file holding 100 bytes of data.
    QByteArray efe(2048, '\0');
    // The tag is little-endian: 266 is 0x010A, stored as 0A 01.
    efe[0] = char(266 & 0xFF);
    efe[1] = char(266 >> 8);
    efe[27] = 5;
    efe[208] = 4;   // 4 bytes of extended attributes
    efe[212] = 100;
    // The data follows the 216-byte fixed part and the 4 attribute bytes, so it begins at byte
    // 220.
    for (int i = 0; i < 100; ++i)
        efe[216 + 4 + i] = char('a' + i % 26);
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(40 * 2048));
    f.write(efe);
    f.close();

    EmulatedMmcDevice drive(disc(EmulatedFrame::Cooked, 0x1A));
    OpticalSectorReader reader(&drive, 2);
    std::vector<std::uint8_t> buf(2048);
    // The caller gets the embedded data and not the descriptor: what lies at byte 220 of sector 40
    // must turn up at the start of the buffer.
    ASSERT_TRUE(reader.ReadSectors(40, 1, buf.data(), 1, 0, 1));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(buf[i], 'a' + i % 26) << i;

    // The fixed part is 176 bytes for tag 261 and 216 for 266. Data too long is cut at the
    // sector's end, 2,048 - 176 = 1,872 bytes. At the limit, 1,822 attribute bytes put the data at
    // 2,038, and its 10 bytes just fit. In the last case the lengths add up to 0x10 in 32 bits, so
    // a check on the wrapped sum would accept them.
    struct Case {
        const char* what;
        std::uint16_t tag;
        std::uint8_t fileType;
        std::uint32_t lEa;
        std::uint32_t lAd;
        std::uint32_t moved;
    } cases[] = {
        {"file entry", 261, 5, 0, 100, 100},
        {"extended file entry", 266, 5, 8, 100, 100},
        {"directory", 261, 4, 0, 100, 0},
        {"other tag", 262, 5, 0, 100, 0},
        {"data longer than the sector", 261, 5, 0, 5000, 2048 - 176},
        {"extended attributes past the sector", 266, 5, 4000, 10, 0},
        {"both at the limit", 266, 5, 2048 - 216 - 10, 10, 10},
        {"lengths that wrap", 266, 5, 0xFFFFFFF0u, 0x20, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> s(2048, 0x77);
        s[0] = std::uint8_t(c.tag);
        s[1] = std::uint8_t(c.tag >> 8);
        s[27] = c.fileType;
        // The two length fields are the last 8 bytes of the fixed part, at 208 of 216 or 168 of
        // 176.
        const std::uint32_t at = c.tag == 266 ? 208 : 168;
        for (int i = 0; i < 4; ++i) {
            s[at + i] = std::uint8_t(c.lEa >> (8 * i));
            s[at + 4 + i] = std::uint8_t(c.lAd >> (8 * i));
        }
        EXPECT_EQ(MoveEmbeddedUdfData(s.data()), c.moved) << c.what;
    }
}

TEST(OpticalSectorList, Entries)
{
    // For multi-extent files the start argument is matched with FileKey. Each extent is rounded up
    // to whole sectors: 4,096 and 3,000 bytes give two each. The size caps the list, so 5,000
    // bytes allow three sectors and 1201 is dropped.
    std::vector<UdfFileExtents> extents(2);
    extents[0].FileKey = 500;
    extents[0].StartSectors = {900, 1200};
    extents[0].Lengths = {4096, 3000};
    extents[1].FileKey = 77;
    extents[1].StartSectors = {5};
    extents[1].Lengths = {2048};
    struct Case {
        const char* what;
        std::uint32_t start;
        std::uint64_t size;
        bool multi;
        std::uint8_t attributes;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"5,000 bytes", 100, 5000, false, 0, {100, 101, 102}},
        {"empty", 100, 0, false, 0, {}},
        {"exactly one sector", 7, 2048, false, 0, {7}},
        {"multi-extent", 500, 7096, true, 0, {900, 901, 1200, 1201}},
        {"multi-extent, list full", 500, 5000, true, 0, {900, 901, 1200}},
        {"multi-extent without records", 501, 5000, true, 0, {}},
        {"at the end of the sector space", 0xFFFFFFFEu, 10 * 2048, false, 0, {0xFFFFFFFEu, 0xFFFFFFFFu}},
    };
    // In the last case 10 sectors are asked for but just two numbers are left in 32 bits; the list
    // ends there instead of wrapping to 0.
    for (const auto& c : cases)
        EXPECT_EQ(BuildSectorList(c.start, c.size, c.multi, c.attributes, extents), c.expected) << c.what;
    // With attribute 0x40 the size is divided by 2,352 and not 2,048: 2,352,000 bytes are exactly
    // 1,000 sectors, 1000 to 1999.
    const auto audio = BuildSectorList(1000, 2'352'000, false, 0x40, extents);
    ASSERT_EQ(audio.size(), 1000u);
    EXPECT_EQ(audio.back(), 1999u);
}

TEST(OpticalWavHeader, GoldenBytes)
{
    // A 10-sector audio track.
    const auto h = MakeWavHeader(44100, 16, 2, 10 * 2352);
    // The data size is 23,520 (0x5BE0) and the RIFF size is 36 more, 0x5C04, for the header bytes
    // that follow that field. The byte rate is 44,100 × 4 = 176,400, or 0x2B110.
    const std::uint8_t expected[44] = {
        'R', 'I', 'F', 'F', 0x04, 0x5C, 0x00, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16,  0,   0,   0,   1,    0,    2,    0,    0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0x00,
        4,   0,   16,  0,   'd',  'a',  't',  'a',  0xE0, 0x5B, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(h.data(), expected, 44), 0);
    const auto big = MakeWavHeader(44100, 16, 2, 2'352'000);
    EXPECT_EQ(big[4] | big[5] << 8 | big[6] << 16 | big[7] << 24, 2'352'036);
    EXPECT_EQ(big[28] | big[29] << 8 | big[30] << 16, 176'400);
    EXPECT_EQ(big[32], 4);
}

TEST_F(OpticalReads, RawAudio)
{
    // Two audio sectors of PCM in their own 2,352-byte image.
    const QString pcm = dir.filePath(QStringLiteral("audio.raw"));
    QByteArray frames(3 * 2352, '\0');
    // Sectors are filled with 1, 2 and 3, so real audio can't be mistaken for the zeros of a
    // failed sector.
    for (int i = 0; i < frames.size(); ++i)
        frames[i] = char(i / 2352 + 1);
    ASSERT_TRUE(testutil::writeFile(pcm, frames));
    EmulatedDisc d;
    d.imagePath = pcm;
    d.profile = 0x08;
    EmulatedTrack track = emulatedTrack(1, 0, 3, EmulatedFrame::Audio, 0);
    d.tracks = {track};
    d.failedSectors = {2};
    EmulatedMmcDevice drive(d);
    OpticalSectorReader reader(&drive, 1);
    std::vector<std::uint8_t> buf(3 * 2352, 0xEE);
    // Sector 2 fails the call, yet the two sectors before it are still delivered and the failed
    // one is zeroed over the 0xEE fill.
    EXPECT_FALSE(reader.ReadSectors(0, 3, buf.data(), 0, 0x40, 15));
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[2352 + 100], 2);
    EXPECT_EQ(buf[2 * 2352], 0);
    // Read through an image file, audio tracks give nothing.
    EXPECT_FALSE(reader.ReadSectors(0, 1, buf.data(), 0, 0x40, 15, true));
}
