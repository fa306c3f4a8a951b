/*
 * Checks how a disk's identity record is filled from raw ATA sectors, from strings the system
 * knows and through a block device provider, and how two records are compared. The helpers in the
 * unnamed namespace build 512-byte IDENTIFY, SMART data and threshold sectors by hand, so the
 * expected texts, codes and states follow from the bytes put in. The first tests hand these
 * sectors straight to the parsing functions, and later ones pass them through IdentityFromAtaData,
 * which also looks at the flags telling what was read. The last two tests replace the process-wide
 * provider and put the previous one back at their end.
 */
#include "core/disk_identity.h"

#include "platform/ata_pass_through.h"
#include "platform/block_device_providers.h"
#include "platform/disk_identity_fallback.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace {

using Sector = std::array<std::uint8_t, 512>;

// Writes an ATA string field the way a drive stores it: padded with blanks,
// the two bytes of every word swapped.
void putAtaString(Sector& s, int offset, int length, const char* text)
{
    // The length must be even, because the loop below writes two bytes at a time. Text longer than
    // the field is cut by the resize; "AB" ends up as 'B' then 'A'.
    std::string padded(text);
    padded.resize(static_cast<std::size_t>(length), ' ');
    for (int i = 0; i < length; i += 2) {
        s[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i + 1)]);
        s[static_cast<std::size_t>(offset + i + 1)] = static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i)]);
    }
}

// Stores a word with its low byte first at byte 2 * word: word 60 with 0x5678 puts 0x78 at byte
// 120 and 0x56 at byte 121.
void putWord(Sector& s, int word, std::uint16_t v)
{
    s[static_cast<std::size_t>(2 * word)] = static_cast<std::uint8_t>(v);
    s[static_cast<std::size_t>(2 * word + 1)] = static_cast<std::uint8_t>(v >> 8);
}

// Words are given by number but texts by byte offset, which is twice the word number: the serial
// at byte 20 is word 10, the firmware at 46 word 23, the model at 54 word 27. Words 60 and 61 are
// the low and high half of the sector count, together 0x12345678.
Sector identifySector()
{
    Sector s{};
    putWord(s, 1, 16383);
    putWord(s, 3, 16);
    putWord(s, 6, 63);
    putWord(s, 60, 0x5678);
    putWord(s, 61, 0x1234);
    putAtaString(s, 20, 20, "     S3Z9NB0K123456A");   // right-justified, as many drives do
    putAtaString(s, 46, 8, "RVT04B6Q");
    putAtaString(s, 54, 40, "ACME Disk 1000");
    return s;
}

// One SMART attribute as the tests need it. raw0 is the lowest byte of the raw value; the higher
// raw bytes stay zero.
struct Slot {
    std::uint8_t id;
    std::uint8_t value;
    std::uint8_t worst;
    std::uint8_t raw0;
};

// Places the entries in 12-byte slots that start at byte 2, so the second entry begins at byte 14.
// Slots not given keep the id 0, which the list builder takes as empty.
Sector smartSector(std::initializer_list<Slot> slots)
{
    Sector s{};
    int k = 0;
    for (const Slot& slot : slots) {
        std::uint8_t* p = s.data() + 2 + 12 * k++;
        p[0] = slot.id;
        p[3] = slot.value;
        p[4] = slot.worst;
        p[5] = slot.raw0;
    }
    return s;
}

// Uses the same 12-byte slots as smartSector, but the threshold follows the id directly. The order
// of the ids is the caller's, which lets a test list them differently from the data sector.
Sector thresholdSector(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> idAndThreshold)
{
    Sector s{};
    int k = 0;
    for (const auto& [id, threshold] : idAndThreshold) {
        std::uint8_t* p = s.data() + 2 + 12 * k++;
        p[0] = id;
        p[1] = threshold;
    }
    return s;
}

} // namespace

TEST(IdentifyText, KeepsWholeTextAndTrimsBlanks)
{
    struct Case {
        const char* stored;
        int length;
        const char* expected;
    } cases[] = {
        {"ACME Disk 1000", 40, "ACME Disk 1000"},
        {"WDC WD10EZEX-08WN4A0", 40, "WDC WD10EZEX-08WN4A0"},
        {"NOSPACESATALLINTHISMODELTEXTFILLING40CHR", 40, "NOSPACESATALLINTHISMODELTEXTFILLING40CHR"},
        {"     S3Z9NB0K123456A", 20, "S3Z9NB0K123456A"},
        {"", 8, ""},
    };
    // The field sits at byte 54 whatever its length. The third text is exactly 40 characters, so
    // it has neither a blank nor a NUL to end it and the length alone must stop the reading.
    for (const Case& c : cases) {
        Sector s{};
        putAtaString(s, 54, c.length, c.stored);
        EXPECT_EQ(IdentifyText(s.data(), 54, c.length), QByteArray(c.expected)) << c.stored;
    }
    // A NUL inside the field ends the text.
    Sector s{};
    putAtaString(s, 54, 8, "AB");
    // After the swap byte 54 holds 'B' and byte 55 holds 'A', so this NUL comes first in the text
    // and the whole result is empty.
    s[55] = 0;   // second character (before the swap it is the first byte)
    EXPECT_EQ(IdentifyText(s.data(), 54, 8), QByteArray());
}

TEST(IdentifyData, FillsTextsAndGeometry)
{
    const Sector s = identifySector();
    DiskIdentityRecord r;
    FillIdentityFromIdentifyData(s.data(), false, r);
    EXPECT_EQ(r.model, QByteArray("ACME Disk 1000"));
    EXPECT_EQ(r.serial, QByteArray("S3Z9NB0K123456A"));
    EXPECT_EQ(r.firmware, QByteArray("RVT04B6Q"));
    EXPECT_EQ(r.cylinders, 16383);
    EXPECT_EQ(r.heads, 16);
    EXPECT_EQ(r.sectorsPerTrack, 63);
    EXPECT_EQ(r.lbaSectors, 0x12345678u);

    // The stored layout carries the whole model (offset 4, 41 bytes).
    const QByteArray encoded = r.encode();
    // The 15 bytes are the 14 characters of the model and the NUL that ends them in the stored
    // field.
    EXPECT_EQ(encoded.mid(4, 15), QByteArray("ACME Disk 1000\0", 15));

    // With the flag set the same sector gives its texts but no geometry, although words 1, 3 and 6
    // are filled.
    DiskIdentityRecord packet;
    FillIdentityFromIdentifyData(s.data(), true, packet);
    EXPECT_EQ(packet.model, QByteArray("ACME Disk 1000"));
    EXPECT_EQ(packet.cylinders, 0);
    EXPECT_EQ(packet.heads, 0);
    EXPECT_EQ(packet.sectorsPerTrack, 0);
}

TEST(SmartAttributes, CodesTemperatureAndStates)
{
    // The values cover the state rules: id 1 equals its threshold of 100 (state 2), id 5 is below
    // 101 (state 3), and a threshold of 0 gives state 1. The worst value of id 1 is 99, below the
    // threshold, yet its state stays 2, so the current value decides. The temperature is the raw
    // 41 of id 194.
    const Sector data = smartSector({{1, 100, 99, 0}, {5, 100, 100, 7}, {194, 36, 30, 41}, {240, 100, 100, 0}});
    const Sector thresholds = thresholdSector({{1, 100}, {5, 101}, {194, 0}, {240, 0}});
    SmartListSummary summary;
    const auto list = BuildSmartAttributeList(data.data(), thresholds.data(), summary);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(summary.count, 4);
    EXPECT_EQ(summary.temperature, 41);

    const std::uint8_t ids[] = {1, 5, 194, 240};
    const char* codes[] = {"156", "160", "171", "187"};
    const std::uint8_t states[] = {2, 3, 1, 1};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, ids[i]);
        EXPECT_EQ(list[i].codeText, QLatin1String(codes[i]));
        EXPECT_EQ(list[i].state, states[i]) << "id " << int(ids[i]);
    }
    EXPECT_EQ(list[0].value, 100u);
    EXPECT_EQ(list[0].worst, 99u);
    EXPECT_EQ(list[1].threshold, 101u);
    // The overall state is the highest one found, here that of id 5.
    EXPECT_EQ(summary.overallState, 3);
}

TEST(SmartAttributes, CodeRanges)
{
    // The pairs are the edges of the ranges: ids 1 to 12 give 155 + id, 191 to 209 give id - 23,
    // and the ids between and above share 187. For example 209 - 23 is 186, while 210 falls back
    // to 187.
    const std::pair<int, int> cases[] = {{1, 156}, {12, 167}, {13, 187}, {190, 187}, {191, 168},
                                         {209, 186}, {210, 187}, {255, 187}};
    for (const auto& [id, code] : cases)
        EXPECT_EQ(SmartAttributeCode(static_cast<std::uint8_t>(id)), code) << id;
}

TEST(SmartAttributes, UnknownThresholdsGiveStateZero)
{
    // Id 9 has the value 0, the lowest possible, and still gets state 0, because without a
    // threshold sector there is nothing to compare with.
    const Sector data = smartSector({{1, 100, 100, 0}, {9, 0, 0, 0}});
    SmartListSummary summary;
    const auto list = BuildSmartAttributeList(data.data(), nullptr, summary);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& e : list)
        EXPECT_EQ(e.state, 0);
    EXPECT_EQ(summary.overallState, 0);

    // A threshold sector that lists the ids in another order is read by id;
    // an id it does not list stays unknown.
    const Sector data2 = smartSector({{1, 50, 50, 0}, {5, 100, 100, 0}, {9, 90, 90, 0}});
    // Id 1 has 50 against 51 and gets state 3, id 5 has 100 against 10 and gets state 1, and id 9
    // is not listed. The unknown state of id 9 does not hide the 3 in the summary.
    const Sector thresholds = thresholdSector({{5, 10}, {1, 51}});
    const auto list2 = BuildSmartAttributeList(data2.data(), thresholds.data(), summary);
    ASSERT_EQ(list2.size(), 3u);
    EXPECT_EQ(list2[0].state, 3);
    EXPECT_EQ(list2[0].threshold, 51u);
    EXPECT_EQ(list2[1].state, 1);
    EXPECT_EQ(list2[2].state, 0);
    EXPECT_EQ(summary.overallState, 3);
}

TEST(SmartAttributes, EmptySlotsAreSkipped)
{
    Sector data{};
    // Slot 29 starts at byte 350 and its raw value at byte 355. The 29 empty slots before it must
    // be stepped over, not taken as the end of the list.
    data[2 + 12 * 29] = 194;   // only the last slot
    data[2 + 12 * 29 + 5] = 55;
    SmartListSummary summary;
    const auto list = BuildSmartAttributeList(data.data(), nullptr, summary);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(summary.temperature, 55);
}

TEST(DiskIdentityFromAta, SmartStatesFollowWhatWasRead)
{
    platform::AtaIdentityData ata;
    ata.identifyOk = true;
    ata.identify = identifySector();

    // Answers IDENTIFY but not SMART ENABLE: model, no SMART.
    DiskIdentityRecord r;
    // The identity counts as read once IDENTIFY was answered, whatever became of SMART.
    ASSERT_TRUE(IdentityFromAtaData(ata, r));
    EXPECT_EQ(r.model, QByteArray("ACME Disk 1000"));
    EXPECT_EQ(r.smartEnabled, 0);
    EXPECT_TRUE(r.attributeList.empty());
    EXPECT_EQ(r.smartState, 0);

    // SMART data without thresholds: attributes listed, states unknown.
    ata.smartEnabled = true;
    ata.smartDataOk = true;
    ata.smartData = smartSector({{194, 40, 35, 38}, {5, 100, 100, 0}});
    // A fresh record is used for each stage, so a value left from the stage before cannot make a
    // check pass.
    DiskIdentityRecord r2;
    ASSERT_TRUE(IdentityFromAtaData(ata, r2));
    EXPECT_EQ(r2.smartEnabled, 1);
    EXPECT_EQ(r2.attributeCount, 2);
    EXPECT_EQ(r2.temperatureRaw, 38u);
    EXPECT_EQ(r2.temperature, 38);
    EXPECT_EQ(r2.smartState, 0);

    // With thresholds the states count.
    ata.thresholdsOk = true;
    // 40 against 0 and 100 against 10 both give state 1, so the record's state rises from unknown
    // to 1.
    ata.thresholds = thresholdSector({{194, 0}, {5, 10}});
    DiskIdentityRecord r3;
    ASSERT_TRUE(IdentityFromAtaData(ata, r3));
    EXPECT_EQ(r3.smartState, 1);

    // With no flag set there is no identity, and the return value has to say so.
    platform::AtaIdentityData nothing;
    DiskIdentityRecord untouched;
    EXPECT_FALSE(IdentityFromAtaData(nothing, untouched));
}

TEST(DiskIdentityFallback, FillsOnlyEmptyTextsCutToWidth)
{
    platform::DiskIdentityStrings strings;
    strings.model = "Virtual Disk Model With A Rather Long Name That Exceeds";
    strings.serial = "SERIAL-0123456789-ABCDEFG";
    strings.revision = "1.0";

    DiskIdentityRecord r;
    // A text already present must survive although the strings offer a revision as well.
    r.firmware = "FW01";
    EXPECT_TRUE(CompleteIdentityFromStrings(strings, r));
    EXPECT_EQ(r.model, strings.model.left(40));
    // The serial is cut to 20 characters, the width of its field, and the model above to 40.
    EXPECT_EQ(r.serial, QByteArray("SERIAL-0123456789-AB"));
    EXPECT_EQ(r.firmware, QByteArray("FW01"));

    DiskIdentityRecord r2;
    EXPECT_FALSE(CompleteIdentityFromStrings(platform::DiskIdentityStrings{}, r2));
}

TEST(DiskIdentity, SavedDiskMatchesOnModelAndSerial)
{
    auto identity = [](const char* model, const char* serial) {
        DiskIdentityRecord r;
        r.model = model;
        r.serial = serial;
        return r;
    };
    const DiskIdentityRecord saved = identity("WDC WD10EZEX-08WN4A0", "WD-WCC6Y1234567");
    EXPECT_TRUE(SameDiskIdentity(saved, identity("WDC WD10EZEX-08WN4A0", "WD-WCC6Y1234567")));
    // Same vendor, same model, another disk.
    EXPECT_FALSE(SameDiskIdentity(saved, identity("WDC WD10EZEX-08WN4A0", "WD-WCC6Y7654321")));
    EXPECT_FALSE(SameDiskIdentity(saved, identity("WDC WD20EZRZ-00Z5HB0", "WD-WCC6Y1234567")));
    // The start of a model name is not enough for a match, even with the same serial.
    EXPECT_FALSE(SameDiskIdentity(saved, identity("WDC", "WD-WCC6Y1234567")));
    // Two records without a serial match on their model alone, but two records that are empty
    // altogether do not match: no identity is not an identity in common.
    EXPECT_TRUE(SameDiskIdentity(identity("QEMU HARDDISK", ""), identity("QEMU HARDDISK", "")));
    EXPECT_FALSE(SameDiskIdentity(identity("", ""), identity("", "")));

    // Identities read back from their stored form still match.
    const auto decoded = DiskIdentityRecord::decode(saved.encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(SameDiskIdentity(*decoded, saved));
}

TEST(DiskIdentity, ImageFileHasNoIdentityAndLeavesRecord)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(image, QByteArray(64 * 1024, '\0')));

    DiskIdentityRecord r;
    // The marker shows that a failed read leaves the caller's record as it was.
    r.model = "kept";
    EXPECT_FALSE(ReadDiskIdentity(image, dir.path(), r));
    EXPECT_EQ(r.model, QByteArray("kept"));

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    // 0x80 is disk 0, the image, 0x81 is a disk number with nothing set behind it, and 3 lies
    // below the range of disk numbers.
    EXPECT_FALSE(GetDiskIdentity(0x80, r));
    EXPECT_FALSE(GetDiskIdentity(0x81, r));
    EXPECT_FALSE(GetDiskIdentity(3, r));
    EXPECT_EQ(r.model, QByteArray("kept"));
    platform::installBlockDeviceProvider(std::move(previous));
}

// The disks of this machine through the Linux provider: where ATA commands
// cannot be sent (virtio, no rights), the identity still gets the serial
// number and model that sysfs knows.
TEST(DiskIdentity, MachineDisksFallBackToSysfs)
{
    auto previous = platform::installBlockDeviceProvider(std::make_unique<platform::LinuxBlockDeviceProvider>());
    int checked = 0;
    for (const platform::PhysicalDiskInfo& disk : platform::blockDevices().physicalDisks()) {
        const platform::DiskIdentityStrings sys = platform::sysfsDiskIdentity(QStringLiteral("/sys"), disk.name);
        // A disk for which sysfs has neither text proves nothing here and is not counted.
        if (sys.serial.isEmpty() && sys.model.isEmpty())
            continue;
        DiskIdentityRecord r;
        ASSERT_TRUE(GetDiskIdentity(static_cast<std::uint8_t>(0x80 + disk.number), r)) << disk.name.toStdString();
        // Reads as: if sysfs has the text, the record must have one too. The texts are not
        // compared, since the record's may come from the drive's own IDENTIFY answer.
        EXPECT_TRUE(sys.serial.isEmpty() || !r.serial.isEmpty());
        EXPECT_TRUE(sys.model.isEmpty() || !r.model.isEmpty());
        ++checked;
    }
    // The provider goes back before the skip below, which returns from the test.
    platform::installBlockDeviceProvider(std::move(previous));
    if (checked == 0)
        GTEST_SKIP() << "no disk whose sysfs attributes tell a model or serial";
}
