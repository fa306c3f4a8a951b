// The shared volume base: which drive-list nodes it takes a volume from and
// how (start sector, drive number, image path), an engine's own refusal,
// and reads from an image file: whole or failed, zero-filled and recorded,
// retried sector by sector.
#include "engines/common/source_volume.h"

#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"
#include "tests/support/temporary_dir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Refuses one kind of its own.
class RefusingVolume : public SourceVolume {
public:
    explicit RefusingVolume(std::uint8_t refused) : m_refused(refused) {}

protected:
    // AttachNode asks this hook, so a single override is enough to turn down one kind while the
    // others still go through the shared rules.
    bool ReadsNodeKind(std::uint8_t kind) const override { return kind != m_refused; }

private:
    std::uint8_t m_refused;
};

// Every node gets a complete volume record whatever its kind, so when a whole-disk kind is turned
// down in the table below, the kind alone is the cause and not an absent record.
DriveListNode volumeNode(std::uint8_t kind)
{
    DriveListNode node;
    node.kind = kind;
    VolumeRecord v;
    v.diskId = 0x81;
    v.startSector = 2048;
    v.sectorCount = 4096;
    // The end sector is inclusive: 2048 + 4096 - 1 = 6143.
    v.endSector = 6143;
    node.volume = v;
    return node;
}

TEST(SourceVolume, TakesTheVolumeOfEveryVolumeKindAndNoWholeDisk)
{
    struct Case {
        std::uint8_t kind;
        bool taken;
    };
    const std::vector<Case> cases{
        {kFixedDisk, false},         {kRemovableDisk, false},      {kOpticalDrive, false},
        {kImageFixedDisk, false},    {kImageOptical, false},       {kImageRemovableDisk, false},
        {kRaidDisk, false},          {kReaderDisk20, false},       {kVolume, true},
        {kLostVolumeQuick, true},    {kLostVolumeDeep, true},      {kImageVolume, true},
        {kImageInnerVolume, true},   {kImageLostVolumeQuick, true}, {kImageLostVolumeDeep, true},
        {kRawVolume, true},          {kRaidVolume, true},          {kReaderVolume18, true},
        {kReaderVolume19, true},     {kExtPartition, true},        {kMacVolume, true},
    };
    for (const Case& c : cases) {
        SourceVolume volume;
        // A value unlike the record's 0x81, so that a kept drive number can be told from one taken
        // from the node.
        volume.DriveNumber = 7;
        EXPECT_EQ(volume.AttachNode(volumeNode(c.kind), true), c.taken) << int(c.kind);
        // The static test must give the opposite answer to AttachNode for each kind in the table;
        // a kind added to one and not the other fails here.
        EXPECT_EQ(SourceVolume::IsWholeDiskKind(c.kind), !c.taken) << int(c.kind);
        if (!c.taken) {
            // Nothing changed.
            EXPECT_EQ(volume.DriveNumber, 7) << int(c.kind);
            EXPECT_EQ(volume.ImageSource, 0) << int(c.kind);
            EXPECT_EQ(volume.volumeSectorCount(), 0u) << int(c.kind);
            continue;
        }
        // A volume image holds the volume from its first byte; a volume
        // inside an image keeps the drive number it had.
        EXPECT_EQ(volume.volumeStartSector(), c.kind == kImageVolume ? 0u : 2048u) << int(c.kind);
        EXPECT_EQ(volume.volumeSectorCount(), 4096u) << int(c.kind);
        EXPECT_EQ(volume.volumeEndSector(), 6143u) << int(c.kind);
        EXPECT_EQ(volume.DriveNumber, c.kind == kImageInnerVolume ? 7 : 0x81) << int(c.kind);
        // The flag follows the second argument of AttachNode, not the kind: it is set even for
        // kVolume, because every case passes true.
        EXPECT_EQ(volume.ImageSource, 1) << int(c.kind);
    }
}

TEST(SourceVolume, RefusesANodeWithoutAVolumeAndWhatTheEngineRefuses)
{
    SourceVolume volume;
    // The kind is one that is otherwise accepted, so only the missing record can make the attach
    // fail.
    DriveListNode bare = volumeNode(kVolume);
    bare.volume.reset();
    EXPECT_FALSE(volume.AttachNode(bare, false));

    RefusingVolume refusing(kRaidVolume);
    EXPECT_FALSE(refusing.AttachNode(volumeNode(kRaidVolume), false));
    EXPECT_EQ(refusing.volumeSectorCount(), 0u);
    // The same object is used again after its refusal, which shows that a refused node does not
    // block a later attach.
    EXPECT_TRUE(refusing.AttachNode(volumeNode(kVolume), false));
}

TEST(SourceVolume, TakesTheWholeImagePathAndForgetsAnEarlierOne)
{
    SourceVolume volume;
    DriveListNode image = volumeNode(kImageVolume);
    image.imagePath = QStringLiteral("/images/") + QString(252, QLatin1Char('a'));   // 260 units
    ASSERT_TRUE(volume.AttachNode(image, true));
    EXPECT_EQ(volume.SourceName, image.imagePath);
    // A drive after an image reads no image path of the earlier source.
    ASSERT_TRUE(volume.AttachNode(volumeNode(kVolume), false));
    EXPECT_TRUE(volume.SourceName.isEmpty());
    // Passing false must clear the flag that the image attach before it had set.
    EXPECT_EQ(volume.ImageSource, 0);
}

// Reads go to a real 16-sector file attached as kImageVolume. That kind starts at sector 0, so
// sector n of the volume is byte n * 512 of the file. The record still claims 4096 sectors, so a
// read beyond sector 15 runs off the file, not off the volume.
class SourceVolumeReads : public ::testing::Test {
protected:
    static constexpr int kSectors = 16;
    testutil::TemporaryDir dir;
    QByteArray bytes;
    SourceVolume volume;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sectors must differ, or a read from the wrong place could pass. 512 % 251 is 10, so
        // sector s begins with byte 7s + 10s = 17s: 0, 17, 34, up to 255 for sector 15.
        for (int i = 0; i < kSectors * 512; ++i)
            bytes.append(static_cast<char>(i / 512 * 7 + i % 251));
        const QString path = dir.filePath(QStringLiteral("volume.img"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        DriveListNode node = volumeNode(kImageVolume);
        node.imagePath = path;
        ASSERT_TRUE(volume.AttachNode(node, true));
        test_support::installFailingSource();
    }
    // The failing sectors are shared by all tests, so they are cleared here; otherwise one test's
    // bad sectors would fail the next one's reads.
    void TearDown() override { test_support::failingReads() = {}; }

    // Only valid inside the image: mid() cuts at the end, so sectors(14, 4) would give two
    // sectors, not four.
    QByteArray sectors(int first, int count) const { return bytes.mid(first * 512, count * 512); }
};

TEST_F(SourceVolumeReads, ReadsWholeOrFailsWithZerosAndARecord)
{
    UnreadableRanges record;
    // Failures are recorded while this object lives. The record is declared first so that it
    // outlives the scope pointing to it.
    const UnreadableRangeScope scope(&record);
    std::vector<char> buffer(4 * 512, 'x');
    ASSERT_TRUE(volume.ReadSourceSectors(3, buffer.data(), 4));
    EXPECT_EQ(QByteArray(buffer.data(), 4 * 512), sectors(3, 4));
    EXPECT_EQ(volume.SourceSectorCount(), static_cast<std::uint64_t>(kSectors));

    // Past the end of the image: zeros, and the range goes to the record.
    std::fill(buffer.begin(), buffer.end(), 'x');
    // Sectors 14 and 15 exist, yet all four come back as zeros and are recorded, because this call
    // does not retry by sector.
    EXPECT_FALSE(volume.ReadSourceSectors(kSectors - 2, buffer.data(), 4));
    EXPECT_EQ(QByteArray(buffer.data(), 4 * 512), QByteArray(4 * 512, '\0'));
    ASSERT_EQ(record.ranges().size(), 1u);
    EXPECT_EQ(record.ranges().front().start, static_cast<std::uint64_t>(kSectors - 2));
    EXPECT_EQ(record.ranges().front().length, 4u);
}

TEST_F(SourceVolumeReads, RetriesSectorBySectorAndRecordsOnlyWhatStaysUnreadable)
{
    test_support::failingReads().failSectors(5);
    test_support::failingReads().failSectors(9, 2);
    UnreadableRanges record;
    const UnreadableRangeScope scope(&record);
    std::vector<char> buffer(8 * 512, 'x');
    // The result counts the sectors that stayed unreadable: 5, 9 and 10 of the range 4 to 11.
    EXPECT_EQ(volume.ReadSourceRetrying(4, buffer.data(), 8), 3u);
    QByteArray expected = sectors(4, 8);
    for (int bad : {5, 9, 10})
        expected.replace((bad - 4) * 512, 512, QByteArray(512, '\0'));
    EXPECT_EQ(QByteArray(buffer.data(), 8 * 512), expected);
    EXPECT_EQ(record.sectorCount(), 3u);
    // Sectors 9 and 10 are adjacent and share one range; sector 5 has its own.
    EXPECT_EQ(record.rangeCount(), 2u);
}

// The one retry rule every engine reads metadata with: a read that fails
// whole is read again sector by sector; each sector that fails on its own is
// zeros, recorded once with the source's reason and marked in the map; the
// others keep their bytes.
TEST_F(SourceVolumeReads, RetriedReadMapsRecordsAndZeroFillsOnlyTheFailedSectors)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> failing;   // first sector, count
        std::uint64_t first;
        std::uint32_t count;
        // The map, the buffer and the returned count are all checked against these ranges.
        std::vector<UnreadableRange> recorded;
    };
    using platform::ReadError;
    // In "every sector" all 16 fail but only the 3 asked for are recorded. In the last case 14 and
    // 15 are still read, and 16 and 17 carry Truncated instead of Io.
    const std::vector<Case> cases = {
        {"readable", {}, 2, 6, {}},
        {"one bad sector", {{5, 1}}, 2, 6, {{5, 1, ReadError::Io}}},
        {"a run and a sector", {{3, 2}, {7, 1}}, 2, 6, {{3, 2, ReadError::Io}, {7, 1, ReadError::Io}}},
        {"every sector", {{0, 16}}, 4, 3, {{4, 3, ReadError::Io}}},
        {"one sector asked", {{9, 1}}, 9, 1, {{9, 1, ReadError::Io}}},
        {"past the image's end", {}, kSectors - 2, 4, {{kSectors, 2, ReadError::Truncated}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failing sectors add up across calls, so each case starts from none.
        test_support::failingReads() = {};
        for (const auto& [sector, count] : c.failing)
            test_support::failingReads().failSectors(sector, count);
        UnreadableRanges record;
        std::vector<char> buffer(std::size_t{c.count} * 512, 'x');
        SourceVolume::RetryMap map;
        std::uint32_t unreadable = 0;
        {
            const UnreadableRangeScope scope(&record);
            unreadable = volume.ReadSourceRetrying(c.first, buffer.data(), c.count, map);
        }
        EXPECT_EQ(record.ranges(), c.recorded);
        // The map has one element per requested sector even when nothing failed; the loop below
        // indexes it, hence the assert.
        ASSERT_EQ(map.bad.size(), c.count);
        EXPECT_EQ(map.whole, c.recorded.empty());
        std::uint32_t bad = 0;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const std::uint64_t sector = c.first + i;
            bool failed = false;
            // Ranges are half-open: start 3 with length 2 covers sectors 3 and 4, not 5.
            for (const UnreadableRange& r : c.recorded)
                failed = failed || (sector >= r.start && sector < r.end());
            bad += failed ? 1 : 0;
            EXPECT_EQ(map.bad[i], failed ? 1 : 0) << "sector " << sector;
            const QByteArray got(buffer.data() + std::size_t{i} * 512, 512);
            // The expected bytes are taken from the image only for readable sectors, so sectors()
            // is not asked for 16 or 17.
            EXPECT_EQ(got, failed ? QByteArray(512, '\0') : sectors(static_cast<int>(sector), 1)) << "sector " << sector;
        }
        EXPECT_EQ(unreadable, bad);
    }
}

} // namespace
