/*
 * Tests the optical drive layer: building MMC command blocks, decoding sense data, an emulated
 * drive that answers such commands, the Linux device behind the same calls, and the timeout
 * settings. The emulated-drive tests share a fixture whose image marks each sector with its own
 * number, so a read shows which image sector it came from. A test sets the profile and tracks
 * first, then builds the drive, sends it command blocks through execute() and looks at the bytes,
 * the transferred count and the sense. Later changes to the medium go through drive.disc().
 */
#include "platform/emulated_mmc_device.h"
#include "platform/mmc_commands.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;
using namespace platform::mmc;

namespace {

// Takes ints so the tables can use plain literals; each is narrowed to a byte. The braces choose
// the iterator-range constructor, because pointers do not convert to bytes.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v)
{
    return {v.begin(), v.end()};
}

// Brings command blocks of 6, 10 and 12 bytes to one type, so a single table holds them all and a
// wrong length fails the comparison too.
template <std::size_t N> std::vector<std::uint8_t> vec(const std::array<std::uint8_t, N>& a)
{
    return {a.begin(), a.end()};
}

} // namespace

TEST(MmcCommands, CommandBlocks)
{
    // Numbers wider than a byte are stored high byte first: a length of 804 = 0x0324 becomes 0x03,
    // 0x24 in bytes 7 and 8, and track 0x1234 becomes 0x12, 0x34 in bytes 4 and 5. The two READ CD
    // forms differ in byte 9, 0xF8 for the whole frame and 0x10 for user data only, and in the
    // sector type in byte 1.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> got;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"INQUIRY", vec(inquiry()), bytes({0x12, 0, 0, 0, 0xC0, 0})},
        {"MODE SENSE 2Ah", vec(modeSenseCapabilities()), bytes({0x1A, 0x08, 0x2A, 0, 0xC0, 0})},
        {"GET CONFIGURATION", vec(getConfiguration()), bytes({0x46, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0})},
        {"READ CAPACITY", vec(readCapacity()), bytes({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"READ TOC sessions, MSF", vec(readToc(1, true, 12)), bytes({0x43, 0x02, 0x01, 0, 0, 0, 0, 0, 12, 0})},
        {"READ TOC format 0", vec(readToc(0, false, 804)), bytes({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0})},
        {"READ DISC INFORMATION", vec(readDiscInformation()), bytes({0x51, 0, 0, 0, 0, 0, 0, 0, 35, 0})},
        {"READ TRACK INFORMATION by session", vec(readTrackInformation(TrackAddress::Session, 2)),
         bytes({0x52, 0x02, 0, 0, 0, 2, 0, 0, 68, 0})},
        {"READ TRACK INFORMATION by track", vec(readTrackInformation(TrackAddress::Track, 0x1234)),
         bytes({0x52, 0x01, 0, 0, 0x12, 0x34, 0, 0, 68, 0})},
        {"READ CD", vec(readCd(0x01020304, 20)), bytes({0xBE, 0, 1, 2, 3, 4, 0, 0, 20, 0xF8, 0, 0})},
        {"READ CD audio", vec(readCdAudio(150, 1)), bytes({0xBE, 0x04, 0, 0, 0, 150, 0, 0, 1, 0x10, 0, 0})},
        {"READ(10) is ten bytes, control 0", vec(read10(0xA0B0C0D0, 0x0102)),
         bytes({0x28, 0, 0xA0, 0xB0, 0xC0, 0xD0, 0, 0x01, 0x02, 0})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(MmcCommands, SenseDecoding)
{
    // Fixed format has the key in byte 2 and the additional codes in bytes 12 and 13, which count
    // only if the additional length in byte 7 reaches them. A length of 10 covers bytes 8 to 17; a
    // length of 2 ends at byte 9, so the 0x24 in that row must be ignored. Response code 0xF1 is
    // 0x71 with the top bit set, and that bit has to be masked off.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sense;
        MmcSense expected;
        SenseClass cls;
    } cases[] = {
        {"fixed, medium error", bytes({0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0x00}), {3, 0x11, 0},
         SenseClass::MediumError},
        {"fixed, deferred, no medium", bytes({0xF1, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01}),
         {2, 0x3A, 1}, SenseClass::NotReady},
        {"fixed, additional length too short for ASC", bytes({0x70, 0, 0x05, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x24, 0}),
         {5, 0, 0}, SenseClass::IllegalRequest},
        {"fixed, cut after the key", bytes({0x70, 0, 0x06}), {6, 0, 0}, SenseClass::UnitAttention},
        {"descriptor format", bytes({0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0}), {5, 0x24, 0}, SenseClass::IllegalRequest},
        {"recovered error", bytes({0x72, 0x01, 0x17, 0x01}), {1, 0x17, 1}, SenseClass::None},
        {"unknown response code", bytes({0x05, 0x03, 0x11, 0x00}), {0, 0, 0}, SenseClass::None},
        {"empty", bytes({}), {0, 0, 0}, SenseClass::None},
        {"aborted", bytes({0x72, 0x0B, 0, 0}), {0x0B, 0, 0}, SenseClass::Aborted},
    };
    // A recovered error keeps its decoded codes but is classed as None, since the command did
    // succeed. Sense that is empty or has an unknown response code decodes to all zeros.
    for (const auto& c : cases) {
        const MmcSense s = decodeSense(c.sense);
        EXPECT_EQ(s, c.expected) << c.what;
        EXPECT_EQ(classifySense(s), c.cls) << c.what;
    }
    EXPECT_STREQ(senseKeyText(3), "MEDIUM ERROR");
    EXPECT_STREQ(additionalSenseText(0x3A, 0x02), "medium not present");
    EXPECT_STREQ(additionalSenseText(0x11, 0x05), "L-EC uncorrectable error");
    // An unknown code gives a null pointer, so callers must test the result before printing it.
    // profileMediaText() differs: it gives an empty string.
    EXPECT_EQ(additionalSenseText(0x99, 0), nullptr);
}

TEST(MmcCommands, ProfileNames)
{
    struct Case {
        std::uint16_t profile;
        const char* text;
    } cases[] = {{0x08, "CD-ROM"}, {0x0A, "CD-RW"},  {0x10, "DVD-ROM"},    {0x14, "DVD RW"},
                 {0x1A, "DVD+RW"}, {0x40, "BD-R"},   {0x43, "BD-RE"},      {0x50, "HD DVD-ROM"},
                 {0x5A, "HD DVD-RW DL"}, {0x02, ""}, {0xFFFF, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(profileMediaText(c.profile), c.text) << c.profile;
}

// Supplies the image and a disc description that points to it, but no profile or tracks; each test
// adds those before it builds its drive.
class EmulatedDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-written image.
        ASSERT_TRUE(dir.isValid());
        // 40 sectors of user data, each starting with its own number.
        QFile f(dir.filePath(QStringLiteral("disc.img")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int s = 0; s < 40; ++s) {
            // Sector 30 holds 'S' and then the value 30 in all its other bytes. The second byte
            // names the sector, and the last byte shows whether the whole block was copied.
            QByteArray sector(2048, char(s));
            sector[0] = 'S';
            sector[1] = char(s);
            f.write(sector);
        }
        f.close();
        disc.imagePath = f.fileName();
    }
    QTemporaryDir dir;
    EmulatedDisc disc;
};

TEST_F(EmulatedDrive, InquiryConfigurationAndCapabilities)
{
    disc.profile = 0x09;
    disc.vendor = "ACME";
    disc.product = "WRITER 24X";
    disc.tracks = {emulatedTrack(1, 0, 40, EmulatedFrame::Mode1)};
    EmulatedMmcDevice drive(disc);
    // 192 is the allocation length 0xC0 that inquiry() asks for. The 0xEE fill makes bytes the
    // drive did not write stand out.
    std::vector<std::uint8_t> buf(192, 0xEE);
    auto cdb = inquiry();
    ASSERT_TRUE(drive.execute(cdb, MmcDirection::FromDevice, buf.data(), buf.size(), 1000).ok);
    // The fields have fixed widths of 8 and 16 and are padded with blanks: "ACME" gains four,
    // "WRITER 24X" six. There is no terminating zero, hence the explicit lengths.
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(&buf[8]), 8), "ACME    ");
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(&buf[16]), 16), "WRITER 24X      ");
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(&buf[32]), 4), "1.00");

    auto config = getConfiguration();
    std::vector<std::uint8_t> c(2048);
    ASSERT_TRUE(drive.execute(config, MmcDirection::FromDevice, c.data(), c.size(), 1000).ok);
    EXPECT_EQ(be16(&c[6]), 0x09);

    auto mode = modeSenseCapabilities();
    ASSERT_TRUE(drive.execute(mode, MmcDirection::FromDevice, buf.data(), buf.size(), 1000).ok);
    // The command asks for no block descriptors, so the page starts right after the 4-byte mode
    // header.
    EXPECT_EQ(buf[4], 0x2A);

    // With profile 0 the drive refuses GET CONFIGURATION. The refusal arrives as SCSI status 2
    // (check condition) plus sense, not as an I/O error.
    drive.disc().profile = 0;
    const MmcOutcome refused = drive.execute(config, MmcDirection::FromDevice, c.data(), c.size(), 1000);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.scsiStatus, 2);
    EXPECT_EQ(classifySense(refused.sense), SenseClass::IllegalRequest);
}

TEST_F(EmulatedDrive, TocDiscAndTrackInformation)
{
    disc.profile = 0x09;
    // The arguments are session, first sector, sector count, frame layout and data mode. Track
    // numbers are not given; they follow from the order in the list.
    disc.tracks = {emulatedTrack(1, 0, 20, EmulatedFrame::Mode2Form1, 2), emulatedTrack(2, 20, 20, EmulatedFrame::Mode2Form1, 2)};
    EmulatedMmcDevice drive(disc);
    std::vector<std::uint8_t> a(804);

    auto toc = readToc(0, false, 804);
    ASSERT_TRUE(drive.execute(toc, MmcDirection::FromDevice, a.data(), a.size(), 1000).ok);
    EXPECT_EQ(a[2], 1);
    EXPECT_EQ(a[3], 2);
    // The length field leaves out its own two bytes: 2 for the first and last track numbers plus
    // three 8-byte descriptors, two tracks and the lead-out, makes 26.
    EXPECT_EQ(be16(&a[0]), 2 + 3 * 8);
    EXPECT_EQ(a[4 + 2], 1);
    EXPECT_EQ(be32(&a[4 + 8 + 4]), 20u);
    // The lead-out is listed as track 0xAA and starts where the last track ends: 20 + 20 = 40.
    EXPECT_EQ(a[4 + 16 + 2], 0xAA);
    EXPECT_EQ(be32(&a[4 + 16 + 4]), 40u);

    // 12 bytes are the 4-byte header and a single descriptor. Its MSF address is plain binary, so
    // 20 frames read as 20, whereas the sector headers returned by READ CD are in BCD.
    auto sessions = readToc(1, true, 12);
    ASSERT_TRUE(drive.execute(sessions, MmcDirection::FromDevice, a.data(), 12, 1000).ok);
    EXPECT_EQ(a[3], 2);   // last complete session
    EXPECT_EQ(a[6], 2);   // its first track
    EXPECT_EQ(a[9], 0);   // 20 + 150 frames = 00:02:20
    EXPECT_EQ(a[10], 2);
    EXPECT_EQ(a[11], 20);

    auto info = readDiscInformation();
    ASSERT_TRUE(drive.execute(info, MmcDirection::FromDevice, a.data(), 35, 1000).ok);
    EXPECT_EQ(a[2], 0x0E);   // complete session, complete disc
    EXPECT_EQ(a[4], 2);
    EXPECT_EQ(a[6], 2);

    auto track = readTrackInformation(TrackAddress::Session, 2);
    ASSERT_TRUE(drive.execute(track, MmcDirection::FromDevice, a.data(), 68, 1000).ok);
    // Bytes 2 and 3 are the track and session numbers and the low half of byte 6 is the data mode.
    // The track's start is at byte 8 and its size at byte 24; both are 20 here.
    EXPECT_EQ(a[2], 2);
    EXPECT_EQ(a[3], 2);
    EXPECT_EQ(a[6] & 0x0F, 2);
    EXPECT_EQ(be32(&a[8]), 20u);
    EXPECT_EQ(be32(&a[24]), 20u);

    auto missing = readTrackInformation(TrackAddress::Track, 3);
    EXPECT_FALSE(drive.execute(missing, MmcDirection::FromDevice, a.data(), 68, 1000).ok);
}

TEST_F(EmulatedDrive, FramesAndFailedSectors)
{
    disc.profile = 0x09;
    disc.tracks = {emulatedTrack(1, 0, 20, EmulatedFrame::Mode1, 1), emulatedTrack(1, 20, 20, EmulatedFrame::Mode2Form1, 2)};
    disc.failedSectors = {25};
    EmulatedMmcDevice drive(disc);
    // Room for three frames while at most two are asked for, so the transferred count must come
    // from the command and not from the buffer size.
    std::vector<std::uint8_t> raw(3 * 2352);

    auto mode1 = readCd(3, 1);
    ASSERT_TRUE(drive.execute(mode1, MmcDirection::FromDevice, raw.data(), 2352, 1000).ok);
    const std::uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(raw.data(), sync, 12), 0);
    EXPECT_EQ(raw[12], 0x00);   // MSF of 3 + 150 = 00:02:03, BCD
    EXPECT_EQ(raw[13], 0x02);
    EXPECT_EQ(raw[14], 0x03);
    EXPECT_EQ(raw[15], 1);
    // In Mode 1 user data follows the 12 sync and 4 header bytes. Mode 2 puts an 8-byte subheader
    // in between, so its data starts at byte 24, as checked further down.
    EXPECT_EQ(raw[16], 'S');
    EXPECT_EQ(raw[17], 3);

    auto form1 = readCd(21, 2);
    const MmcOutcome two = drive.execute(form1, MmcDirection::FromDevice, raw.data(), raw.size(), 1000);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.transferred, 2u * 2352);
    EXPECT_EQ(raw[15], 2);
    EXPECT_EQ(raw[18], 0x08);
    EXPECT_EQ(raw[24], 'S');
    EXPECT_EQ(raw[25], 21);
    EXPECT_EQ(raw[2352 + 25], 22);

    // Sector 24 is good and 25 is set to fail, so exactly one frame is delivered together with the
    // error.
    auto bad = readCd(24, 2);
    const MmcOutcome failed = drive.execute(bad, MmcDirection::FromDevice, raw.data(), raw.size(), 1000);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.transferred, 2352u);
    EXPECT_EQ(classifySense(failed.sense), SenseClass::MediumError);

    std::vector<std::uint8_t> user(2048);
    auto cooked = read10(30, 1);
    ASSERT_TRUE(drive.execute(cooked, MmcDirection::FromDevice, user.data(), user.size(), 1000).ok);
    EXPECT_EQ(user[1], 30);
    // The disc has sectors 0 to 39, so 40 is the first address out of range.
    auto past = read10(40, 1);
    EXPECT_EQ(drive.execute(past, MmcDirection::FromDevice, user.data(), user.size(), 1000).sense,
              (MmcSense{5, 0x21, 0}));
    // Refused and failed commands are counted as well: READ CD at 3, 21 and 24, READ(10) at 30 and
    // 40.
    EXPECT_EQ(drive.countOf(kReadCd), 3u);
    EXPECT_EQ(drive.countOf(kRead10), 2u);

    // readCooked() takes a byte offset that need not lie on a sector boundary. One byte into
    // sector 30 skips the 'S' and lands on the number.
    ASSERT_TRUE(drive.readCooked(2048 * 30 + 1, user.data(), 100));
    EXPECT_EQ(user[0], 30);
    int err = 0;
    EXPECT_FALSE(drive.readCooked(2048 * 25, user.data(), 2048, &err));
    EXPECT_EQ(err, EIO);
}

TEST_F(EmulatedDrive, FormTwoSectorsCarryTheirFormBitAndWholePayload)
{
    // A Mode 1 track of 20 sectors, then a Form 2 track of 10 whose
    // 2,324-byte payloads lie in the image from byte 20 x 2,048 on.
    disc.profile = 0x08;
    // This test describes its image in memory, so the path set by the fixture is emptied.
    disc.imagePath.clear();
    QByteArray image(20 * 2048, 'm');
    for (int s = 0; s < 10; ++s)
        image += QByteArray(2324, char(0x40 + s));
    disc.imageData = image;
    EmulatedTrack form2 = emulatedTrack(1, 20, 10, EmulatedFrame::Mode2Form2, 2);
    // Form 2 payloads are 2,324 bytes long, so inside this track the image is stepped in that
    // size. Sector 24 is the track's fifth, filled with 0x40 + 4 = 0x44.
    form2.fileOffset = 20 * 2048;
    disc.tracks = {emulatedTrack(1, 0, 20, EmulatedFrame::Mode1, 1), form2};
    EmulatedMmcDevice drive(disc);

    std::vector<std::uint8_t> raw(2 * 2352);
    auto both = readCd(24, 2);
    const MmcOutcome o = drive.execute(both, MmcDirection::FromDevice, raw.data(), raw.size(), 1000);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.transferred, raw.size());
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t* r = raw.data() + k * 2352;
        EXPECT_EQ(r[15], 2);
        EXPECT_TRUE(r[18] & 0x20) << "submode of the subheader";
        EXPECT_TRUE(r[22] & 0x20) << "and of its copy";
        // User data begins at byte 24 and its last byte is 24 + 2323 = 2347, which leaves four
        // bytes of the 2,352-byte frame for the EDC.
        EXPECT_EQ(r[24], 0x44 + k);
        EXPECT_EQ(r[24 + 2323], 0x44 + k) << "the payload fills the sector up to its EDC";
    }
    // Not a 2,048-byte block: READ(10) and the block layer refuse it.
    std::vector<std::uint8_t> user(2048);
    auto cooked = read10(24, 1);
    const MmcOutcome refused = drive.execute(cooked, MmcDirection::FromDevice, user.data(), user.size(), 1000);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.sense, (MmcSense{5, 0x64, 0}));
    EXPECT_FALSE(drive.readCooked(2048 * 24, user.data(), 2048));
}

TEST_F(EmulatedDrive, ReadTenOfManySectorsFollowsTracksAndStopsAtAFailedSector)
{
    // The second track's user data starts at the image's sector 30, so
    // sector 20 reads like sector 30; the image ends inside the second track
    // (after sector 29 of the disc).
    disc.profile = 0x10;
    disc.tracks = {emulatedTrack(1, 0, 20, EmulatedFrame::Cooked), emulatedTrack(1, 20, 30, EmulatedFrame::Cooked)};
    disc.tracks[1].fileOffset = 30 * 2048;
    disc.failedSectors = {25};
    EmulatedMmcDevice drive(disc);
    std::vector<std::uint8_t> user(6 * 2048, 0xEE);
    // Gives the sector number stored in each of the first n blocks, or -1 where a block lacks its
    // 'S'. It reads user as it is at the time of the call; n must not exceed the buffer's 6
    // blocks.
    const auto firstBytes = [&](std::size_t n) {
        std::vector<int> out;
        for (std::size_t k = 0; k < n; ++k)
            out.push_back(user[k * 2048] == 'S' ? user[k * 2048 + 1] : -1);
        return out;
    };

    // One command crosses the track border: 18 and 19 come from the first track, while 20 and 21
    // map to image sectors 30 and 31.
    auto across = read10(18, 4);
    const MmcOutcome four = drive.execute(across, MmcDirection::FromDevice, user.data(), user.size(), 1000);
    ASSERT_TRUE(four.ok);
    EXPECT_EQ(four.transferred, 4u * 2048);
    EXPECT_EQ(firstBytes(4), (std::vector<int>{18, 19, 30, 31}));
    EXPECT_EQ(user[3 * 2048 + 2047], 31);

    // The sectors before the failed one arrive with the medium error.
    std::fill(user.begin(), user.end(), 0xEE);
    // Of sectors 22 to 26 the fourth, 25, fails. Sectors 22 to 24 arrive and, shifted by 10, carry
    // the numbers 32 to 34.
    auto bad = read10(22, 5);
    const MmcOutcome failed = drive.execute(bad, MmcDirection::FromDevice, user.data(), user.size(), 1000);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(classifySense(failed.sense), SenseClass::MediumError);
    EXPECT_EQ(failed.transferred, 3u * 2048);
    EXPECT_EQ(firstBytes(3), (std::vector<int>{32, 33, 34}));

    // Sectors past the image's end read as blank; past the disc, the
    // command ends with what came before.
    std::fill(user.begin(), user.end(), 0xEE);
    // Sectors 28 and 29 are the image's last two, 38 and 39. Sector 30 would be image sector 40,
    // which the file does not have. The refill with 0xEE shows that its zeros were really written.
    auto tail = read10(28, 3);
    ASSERT_TRUE(drive.execute(tail, MmcDirection::FromDevice, user.data(), user.size(), 1000).ok);
    EXPECT_EQ(firstBytes(2), (std::vector<int>{38, 39}));
    EXPECT_TRUE(std::all_of(user.begin() + 2 * 2048, user.begin() + 3 * 2048, [](std::uint8_t b) { return b == 0; }));
    std::fill(user.begin(), user.end(), 0xEE);
    // The second track ends at sector 49, so 48 and 49 are delivered as blanks and 50 stops the
    // command with an out-of-range address.
    auto beyond = read10(48, 3);
    const MmcOutcome end = drive.execute(beyond, MmcDirection::FromDevice, user.data(), user.size(), 1000);
    EXPECT_EQ(end.sense, (MmcSense{5, 0x21, 0}));
    EXPECT_EQ(end.transferred, 2u * 2048);
    EXPECT_TRUE(std::all_of(user.begin(), user.begin() + 2 * 2048, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(EmulatedDrive, DvdRefusesReadCdAndReportsItsSize)
{
    disc.profile = 0x10;
    disc.tracks = {emulatedTrack(1, 0, 40, EmulatedFrame::Cooked)};
    EmulatedMmcDevice drive(disc);
    std::vector<std::uint8_t> raw(2352);
    auto cd = readCd(0, 1);
    const MmcOutcome o = drive.execute(cd, MmcDirection::FromDevice, raw.data(), raw.size(), 1000);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(classifySense(o.sense), SenseClass::IllegalRequest);
    EXPECT_EQ(drive.mediumBytes(), 40u * 2048);
    std::vector<std::uint8_t> cap(8);
    auto capacity = readCapacity();
    ASSERT_TRUE(drive.execute(capacity, MmcDirection::FromDevice, cap.data(), cap.size(), 1000).ok);
    // READ CAPACITY reports the last sector's address, not the number of sectors: 39 for a disc of
    // 40, whereas mediumBytes() counts all 40.
    EXPECT_EQ(be32(&cap[0]), 39u);
    EXPECT_EQ(be32(&cap[4]), 2048u);

    // The medium disappears from a drive already in use. The size becomes an empty optional, and
    // the same command block that worked before is answered with not ready.
    drive.disc().noMedium = true;
    EXPECT_FALSE(drive.mediumBytes());
    EXPECT_EQ(classifySense(drive.execute(capacity, MmcDirection::FromDevice, cap.data(), 8, 1000).sense),
              SenseClass::NotReady);
}

TEST(LinuxMmcDevice, OpensReadOnlyAndFailsCleanlyOnAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // Without write permission, an open that asks for write access fails for an ordinary user, so
    // success below points to a read-only open.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    auto device = openLinuxMmcDevice(path);
    ASSERT_TRUE(device);   // read-only open of a read-only file
    std::vector<std::uint8_t> buf(96);
    auto cdb = inquiry();
    const MmcOutcome o = device->execute(cdb, MmcDirection::FromDevice, buf.data(), buf.size(), 1000);
    EXPECT_FALSE(o.ok);
    // A plain file takes no SCSI commands, so the failure is reported as a system error and not
    // through sense data.
    EXPECT_NE(o.ioError, 0);
    ASSERT_TRUE(device->readCooked(100, buf.data(), 50));
    EXPECT_EQ(buf[0], 'x');
    int err = 0;
    // 4090 + 50 = 4140 runs past the file's 4,096 bytes. A read that cannot be filled completely
    // counts as a failure with EIO, not as a short success.
    EXPECT_FALSE(device->readCooked(4090, buf.data(), 50, &err));
    EXPECT_EQ(err, EIO);
    int openError = 0;
    EXPECT_FALSE(openLinuxMmcDevice(dir.filePath(QStringLiteral("missing")), &openError));
    EXPECT_EQ(openError, ENOENT);
}

TEST(MmcTimeouts, DefaultsAreTheLongWaitsAndASettingShortensThem)
{
    const MmcTimeouts t;
    EXPECT_EQ(t.informationMs, 6'000'000u);
    EXPECT_EQ(t.readMs, 18'000'000u);

    QTemporaryDir dir;
    // The settings are in seconds, the results in milliseconds. The table shows 1 and 18000
    // accepted, while 0, 18001, a word and an empty value fall back to the defaults.
    struct Case {
        const char* info;
        const char* read;
        std::uint32_t infoMs;
        std::uint32_t readMs;
    } cases[] = {
        {"120", "600", 120'000, 600'000},
        {"0", "18001", 6'000'000, 18'000'000},     // out of range: the defaults
        {"soon", "", 6'000'000, 18'000'000},
        {"18000", "1", 18'000'000, 1'000},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row writes its own system file. The user and store files are never created here, so
        // the values can come only from the system file.
        const QString system = dir.filePath(QStringLiteral("system%1.conf").arg(n++));
        QFile f(system);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[General]\nOpticalInfoTimeoutSeconds=") + c.info + "\nOpticalReadTimeoutSeconds=" + c.read
                + "\n");
        f.close();
        SettingsPaths paths{system, dir.filePath(QStringLiteral("user.conf")), dir.filePath(QStringLiteral("store.ini"))};
        // The store is global, so the previous one is kept and put back at the end of each row.
        // The checks in between use EXPECT, which does not leave the function, so a mismatch
        // cannot skip the restore.
        auto previous = installSettings(std::make_unique<SettingsStore>(paths));
        const MmcTimeouts got = mmcTimeouts();
        EXPECT_EQ(got.informationMs, c.infoMs) << c.info;
        EXPECT_EQ(got.readMs, c.readMs) << c.read;
        installSettings(std::move(previous));
    }
}
