// The sector-run reader and the resolution of the source it reads.
#include "preview/preview_readers.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/source_drive.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using test_support::failingReads;

// Takes the top byte of a 32-bit linear congruential generator with a fixed seed: the data is the
// same on every run and has no short cycle, so a copy made from a wrong offset fails the
// comparison.
QByteArray pattern(qsizetype bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    std::uint32_t x = 12345;
    for (qsizetype i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

// Each test gets a fresh image of 6 MB, or 12288 sectors, resolved to a source the way a
// drive-list node would be. run() then extracts from it and hands back the bytes of the file
// produced.
class SectorRun : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString image;
    QByteArray data;
    SourceDrive source;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;

    void SetUp() override
    {
        test_support::installFailingSource();
        failingReads() = {};
        image = dir.filePath(QStringLiteral("disk.img"));
        data = pattern(6 << 20);
        ASSERT_TRUE(testutil::writeFile(image, data));
        DriveListNode node;
        node.kind = kImageVolume;
        node.imagePath = image;
        source = ResolveSourceDrive(&node, false);
        hooks.folder = dir.path();
    }
    // The failure settings are shared state, so a bad sector left behind would also hit tests
    // outside this fixture.
    void TearDown() override { failingReads() = {}; }

    QByteArray run(std::uint64_t startSector, std::uint64_t count, preview::Extraction* out = nullptr)
    {
        FoundEntryRecord r;
        r.id = 3;
        r.startLocation = startSector;
        const preview::Extraction x = preview::ExtractSectorRun({r, QStringLiteral("a.bin")}, count, source, counter, hooks);
        // A run cut short must still produce its file, so this holds for the unreadable case too.
        EXPECT_TRUE(x.created);
        if (out)
            *out = x;
        return testutil::readFile(x.path);
    }
};

TEST_F(SectorRun, CopiesTheRunCutAtTheCount)
{
    // Nothing, less than a sector, exactly one megabyte, and two megabytes plus a tail that ends
    // inside a sector.
    for (std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1048576}, std::uint64_t{2500000}}) {
        SCOPED_TRACE(count);
        preview::Extraction x;
        EXPECT_EQ(run(10, count, &x), data.mid(10 * 512, static_cast<qsizetype>(count)));
        EXPECT_TRUE(x.complete);
    }
    // A run that ends just before the end of the source is read whole.
    const std::uint64_t start = static_cast<std::uint64_t>(data.size()) / 512 - 2049;
    // Starts at sector 12288 - 2049 = 10239 and stops 100 bytes before the end of the image. The
    // run is one megabyte plus 412 bytes, so its last piece is smaller than a sector.
    EXPECT_EQ(run(start, 2049 * 512 - 100), data.mid(start * 512, 2049 * 512 - 100));
}

TEST_F(SectorRun, EndsAtTheFirstUnreadableMegabyte)
{
    // One bad sector in the third megabyte of the run.
    failingReads().failSectors(4 + 2048 * 2 + 100);
    preview::Extraction x;
    // The bad sector is 4200 and the third megabyte starts at 4100. The 100 good sectors between
    // them are not expected either: the output stops on the megabyte boundary.
    EXPECT_EQ(run(4, 5000000, &x), data.mid(4 * 512, 2 * 1048576));
    EXPECT_FALSE(x.complete);
}

TEST(SourceDriveResolution, EveryKindOfNode)
{
    struct Case {
        std::uint8_t kind;
        bool image;
        DriveId drive;
    };
    const Case cases[] = {
        {0, false, 0x81}, {4, false, 0x81}, {5, false, 0x81}, {1, false, 0x82}, {2, false, 0x82}, {17, false, 0x82},
        {25, false, 0x82}, {6, true, 0},  {7, true, 0},     {10, true, 0},    {13, true, 0},    {14, true, 0},
        {11, false, 0},
    };
    for (const Case& c : cases) {
        DriveListNode node;
        node.kind = c.kind;
        // Both records are filled with different numbers, so the result tells which one was used:
        // 0x81 from the disk, 0x82 from the volume.
        node.disk = DiskRecord{};
        node.disk->driveNumber = 0x81;
        node.volume = VolumeRecord{};
        node.volume->diskId = 0x82;
        node.imagePath = QStringLiteral("/images/x.img");
        const SourceDrive s = ResolveSourceDrive(&node, false);
        EXPECT_EQ(s.image, c.image) << int(c.kind);
        EXPECT_EQ(s.drive, c.drive) << int(c.kind);
        EXPECT_EQ(s.imagePath, c.image ? node.imagePath : QString()) << int(c.kind);
        // An optical source reads through its own reader: drive 0.
        EXPECT_EQ(ResolveSourceDrive(&node, true).drive, 0);
    }
    EXPECT_EQ(ResolveSourceDrive(nullptr, false).drive, 0);
}

TEST(SourceDriveResolution, ImageSourceSwitchesTheReadMode)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    node.imagePath = QStringLiteral("/images/y.img");
    app.drives.setCurrentDrive(list, &node);
    // Cleared first, so the 1 expected below can only come from SelectSourceDrive.
    app.drives.ImageSourceActive = 0;
    EXPECT_EQ(SelectSourceDrive(app), 0);
    EXPECT_EQ(app.drives.ImageFilePath, node.imagePath);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 1);
    app.drives.ImageSourceActive = 0;
    app.drives.setCurrentDrive(nullptr, nullptr);
}

} // namespace
