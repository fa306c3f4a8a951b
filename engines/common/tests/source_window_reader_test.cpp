// The windows of a deep loop read ahead from an image file: each window the
// loop takes holds the source's bytes and zeros behind them, a jump forward
// takes the window asked for, a window with an unreadable sector is read
// again so that only that sector is zeros and on the scan's record (once),
// and the look's marks come with the windows read whole, whether the windows
// are read on the loop's thread, by one reader or by several.
#include "engines/common/source_window_reader.h"

#include "core/unreadable_ranges.h"
#include "engines/common/source_volume.h"
#include "tests/support/failing_source.h"
#include "tests/support/temporary_dir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr std::uint32_t kSectors = 64;
constexpr std::uint32_t kWindowSectors = 8;
constexpr std::size_t kBufferBytes = 10 * 512;   // a window, a spare sector and room behind them

// Window k: its 8 sectors and the sector behind them, where there is one.
SourceWindowReader::Place placeOf(std::uint64_t k)
{
    const auto first = static_cast<std::uint32_t>(k * kWindowSectors);
    return {first, std::min(kWindowSectors + 1, kSectors - first)};
}

// The look marks the sectors whose first byte is odd.
void look(std::uint64_t k, const std::uint8_t* data, std::vector<std::uint32_t>& marks)
{
    for (std::uint32_t j = 0; j < placeOf(k).sectors; ++j)
        if (data[j * 512] & 1)
            marks.push_back(j);
}

class SourceWindows : public ::testing::Test {
protected:
    testutil::TemporaryDir dir;
    QByteArray bytes;
    SourceVolume volume;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (std::uint32_t i = 0; i < kSectors * 512; ++i)
            bytes.append(static_cast<char>(i / 512 * 5 + i % 239));
        const QString path = dir.filePath(QStringLiteral("volume.img"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        DriveListNode node;
        node.kind = kImageVolume;
        VolumeRecord v;
        v.sectorCount = kSectors;
        v.endSector = kSectors - 1;
        node.volume = v;
        node.imagePath = path;
        ASSERT_TRUE(volume.AttachNode(node, true));
        test_support::installFailingSource();
    }
    void TearDown() override { test_support::failingReads() = {}; }
};

} // namespace

TEST_F(SourceWindows, TakenWindowsHoldTheSourceAndOnlyUnreadableSectorsAreZerosAndRecorded)
{
    struct Case {
        const char* what;
        std::vector<std::uint64_t> taken;   // ascending; a gap is a jump over windows read ahead
        std::vector<std::uint64_t> failing;   // sectors
    };
    const Case cases[] = {
        {"every window", {0, 1, 2, 3, 4, 5, 6, 7}, {}},
        {"jumps", {0, 3, 4, 7}, {}},
        {"a bad sector in a taken window and one in a window jumped over", {0, 1, 2, 5, 6, 7}, {13, 30}},
        {"a bad spare sector, the first of the next window", {0, 1, 2}, {16}},
        {"the last window alone has a bad sector", {7}, {63}},
    };
    for (const int readers : {0, 1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << readers << " readers");
            test_support::failingReads() = {};
            for (const std::uint64_t sector : c.failing)
                test_support::failingReads().failSectors(sector);
            UnreadableRanges record;
            std::set<std::uint64_t> expectedBad;
            {
                const UnreadableRangeScope scope(&record);
                SourceWindowReader reader(
                    volume, nullptr, std::optional<std::uint64_t>(0),
                    [](std::uint64_t k) -> std::optional<std::uint64_t> {
                        if (k + 1 < kSectors / kWindowSectors)
                            return k + 1;
                        return std::nullopt;
                    },
                    kBufferBytes, placeOf, readers, look);
                for (const std::uint64_t k : c.taken) {
                    const SourceWindowReader::Place at = placeOf(k);
                    const SourceWindowReader::Window window = reader.take(k);
                    ASSERT_NE(window.data, nullptr);
                    QByteArray expected = bytes.mid(static_cast<qsizetype>(at.sector * 512), at.sectors * 512);
                    bool whole = true;
                    for (const std::uint64_t bad : c.failing) {
                        if (bad < at.sector || bad >= at.sector + at.sectors)
                            continue;
                        expected.replace(static_cast<qsizetype>((bad - at.sector) * 512), 512, QByteArray(512, '\0'));
                        expectedBad.insert(bad);
                        whole = false;
                    }
                    expected.append(QByteArray(static_cast<qsizetype>(kBufferBytes) - expected.size(), '\0'));
                    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(window.data), expected.size()), expected)
                        << "window " << k;
                    EXPECT_EQ(window.whole, whole) << "window " << k;
                    // The look's marks come with a window read whole, and only then.
                    if (whole) {
                        ASSERT_NE(window.marks, nullptr) << "window " << k;
                        std::vector<std::uint32_t> marks;
                        look(k, window.data, marks);
                        EXPECT_EQ(*window.marks, marks) << "window " << k;
                        EXPECT_FALSE(marks.empty());
                    } else {
                        EXPECT_EQ(window.marks, nullptr) << "window " << k;
                    }
                }
            }
            test_support::failingReads() = {};
            // Each unreadable sector of a taken window once; nothing of the
            // windows only read ahead.
            std::set<std::uint64_t> recorded;
            for (const UnreadableRange& r : record.ranges())
                for (std::uint64_t s = r.start; s < r.end(); ++s)
                    EXPECT_TRUE(recorded.insert(s).second) << "sector " << s << " recorded twice";
            EXPECT_EQ(recorded, expectedBad);
            EXPECT_EQ(record.sectorCount(), expectedBad.size());
        }
    }
}
