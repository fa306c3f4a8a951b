// The units the FAT engine gives a reader for a found file: the chain of a
// live file, consecutive clusters for carved and deleted files and for files
// in deleted folders, read back through the engine's unit reader.
#include "engines/fat/tests/fat_fixture.h"

#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fattest;

namespace {

// Reads every unit of `units` through the engine, cut to `size` bytes.
QByteArray ReadUnits(CDosPartition& engine, const FileUnits& units, std::uint64_t size)
{
    QByteArray out;
    // One unit wide and reused for each read: 4 sectors per unit give 2048 bytes.
    QByteArray unit(static_cast<qsizetype>(units.sectorsPerUnit) * 512, '\0');
    for (const UnitRun& run : units.runs) {
        for (std::uint64_t u = 0; u < run.units; ++u) {
            EXPECT_TRUE(engine.ReadUnitSectors(run.firstSector + u * units.sectorsPerUnit, units.sectorsPerUnit,
                                               unit.data()));
            out += unit;
        }
    }
    // Units are read whole, so the tail past the file's end is dropped here: 6 units of 2048 bytes
    // make 12288, cut to 10340 for split.dat.
    return out.left(static_cast<qsizetype>(size));
}

// Sums over the runs, so the total does not depend on how the clusters are split up: runs of 2 and
// 4 units give 6.
std::uint64_t UnitCount(const FileUnits& units)
{
    std::uint64_t n = 0;
    for (const UnitRun& run : units.runs)
        n += run.units;
    return n;
}

// Scans the image once, then asks for the units of one and the same file four times with only the
// flags and the parent's state changed, so a difference in the runs comes from those two inputs.
TEST(FatFileUnits, ChainOfALiveFileConsecutiveClustersOtherwise)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("fat16.img"));
    ASSERT_TRUE(Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                  QStringLiteral("4"), QStringLiteral("-C"), image,
                                                  QStringLiteral("20480")}));
    // Has to agree with "-s 4" above: 4 sectors of 512 bytes.
    constexpr int kCluster = 2048;
    const auto put = [&](const QString& name, const QByteArray& data) {
        const QString host = dir.filePath(QStringLiteral("host-") + name);
        ASSERT_TRUE(testutil::writeFile(host, data));
        ASSERT_TRUE(Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::/") + name}));
    };
    // The file fills the hole a deleted file left, then goes on after the
    // next file: two stretches of clusters.
    put(QStringLiteral("first.bin"), Bytes(3 * kCluster, 1));
    put(QStringLiteral("hole.bin"), Bytes(2 * kCluster, 2));
    // Takes the clusters right behind hole.bin, so that split.dat cannot simply run on past the
    // hole.
    put(QStringLiteral("second.bin"), Bytes(3 * kCluster, 3));
    ASSERT_TRUE(Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/hole.bin")}));
    // 10340 bytes need 6 clusters, the last one holding just 100 bytes: 2 go into the hole and 4
    // behind second.bin.
    const QByteArray content = Bytes(5 * kCluster + 100, 4);
    put(QStringLiteral("split.dat"), content);

    CDosPartition closed;
    FoundEntryRecord none;
    EXPECT_EQ(closed.GetFileUnits(none, false).kind, FileUnits::Kind::NotOpen);

    SelectImageVolume(image);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = QuickScanImage(engine, sink, image);
    // Points into `listing`, which has to stay unchanged as long as `split` is used.
    const Listed* split = nullptr;
    for (const Listed& l : listing)
        if (l.path.endsWith(QLatin1String("split.dat"), Qt::CaseInsensitive))
            split = &l;
    ASSERT_NE(split, nullptr) << Describe(listing);
    ASSERT_EQ(engine.sectorsPerCluster() * 512, kCluster);
    const std::uint64_t firstSector = engine.ClusterToSector(split->record.startLocation);

    struct Row {
        const char* what;
        std::uint8_t flags;
        bool parentDeleted;
        bool chain;
    };
    const Row rows[] = {
        {"live file", 0, false, true},
        {"file in a deleted folder", 0, true, false},
        {"deleted file", kEntryDeleted, false, false},
        {"carved file", kEntryCarved, false, false},
    };
    for (const Row& row : rows) {
        FoundEntryRecord record = split->record;
        record.flags = row.flags;
        const FileUnits units = engine.GetFileUnits(record, row.parentDeleted);
        ASSERT_EQ(units.kind, FileUnits::Kind::Units) << row.what;
        EXPECT_EQ(units.sectorsPerUnit, 4u) << row.what;
        EXPECT_EQ(units.sectorBase, 0u) << row.what;
        EXPECT_EQ(units.progressUnits, 6u) << row.what;
        EXPECT_EQ(UnitCount(units), 6u) << row.what;
        ASSERT_FALSE(units.runs.empty()) << row.what;
        EXPECT_EQ(units.runs.front().firstSector, firstSector) << row.what;
        if (row.chain) {
            EXPECT_EQ(units.runs.size(), 2u) << row.what;
            EXPECT_EQ(ReadUnits(engine, units, record.size), content) << row.what;
        } else {
            // Six consecutive clusters from the start of the hole cover the first 2 of split.dat,
            // the 3 of second.bin and then split.dat's third, so the bytes are not compared with
            // `content` here.
            EXPECT_EQ(units.runs.size(), 1u) << row.what;
        }
    }
}

} // namespace
