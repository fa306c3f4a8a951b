// An ext engine's state saved after real scans of volumes made by mke2fs -d,
// read back into a fresh engine: the same values and tables, and every saved
// file reads back with the original bytes, NTFS records of an earlier volume
// under the ext one included.
#include "engines/ext/linux_file_sys.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace scaninfo;
using namespace statetest;

namespace {

// A failing tool is recorded here with its output, but only the caller can end the test, so calls
// are wrapped in ASSERT_TRUE.
bool Tool(const QString& program, const QStringList& args)
{
    QByteArray out;
    const int rc = testutil::run(program, args, &out);
    EXPECT_EQ(rc, 0) << program.toStdString() << ": " << out.toStdString();
    return rc == 0;
}

// The image as the current drive (an image of a volume), attached.
void Attach(LinuxFileSys& engine, const QString& image)
{
    // The image has to be the current drive before the engine attaches, since AttachSource is
    // given no path.
    PresentImageVolume(image, kFsRaw, kFamilyExt);
    engine.Init();
    engine.AttachSource(true);
}

// Compares value by value with EXPECT, so one run shows every field that differs and not just the
// first.
void ExpectSameExtState(LinuxFileSys& a, LinuxFileSys& b)
{
    EXPECT_EQ(a.driveNumber(), b.driveNumber());
    EXPECT_EQ(a.sourceName(), b.sourceName());
    EXPECT_EQ(a.fatSectorsPerCluster(), b.fatSectorsPerCluster());
    EXPECT_EQ(a.ntfsRecordCount(), b.ntfsRecordCount());
    EXPECT_EQ(a.ntfsSectorsPerCluster(), b.ntfsSectorsPerCluster());
    EXPECT_TRUE(a.ntfsRecordTable() == b.ntfsRecordTable());
    const ExtVolume& va = a.volume();
    const ExtVolume& vb = b.volume();
    EXPECT_EQ(va.source().startSector, vb.source().startSector);
    EXPECT_EQ(va.source().sectorCount, vb.source().sectorCount);
    EXPECT_EQ(va.source().imageSource, vb.source().imageSource);
    EXPECT_EQ(va.sectorsPerBlock(), vb.sectorsPerBlock());
    EXPECT_EQ(va.inodeSize(), vb.inodeSize());
    EXPECT_EQ(va.inodesPerGroup(), vb.inodesPerGroup());
    EXPECT_EQ(va.inodeCount(), vb.inodeCount());
    EXPECT_EQ(va.blockCount(), vb.blockCount());
    EXPECT_EQ(va.groupCount(), vb.groupCount());
    EXPECT_EQ(va.superblock(), vb.superblock());
    // The loop indexes both group lists by the size of the first, so unequal sizes must stop here.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(va.groups().size(), vb.groups().size());
    for (std::size_t i = 0; i < va.groups().size(); ++i) {
        EXPECT_EQ(va.groups()[i].blockBitmapSector, vb.groups()[i].blockBitmapSector);
        EXPECT_EQ(va.groups()[i].inodeBitmapSector, vb.groups()[i].inodeBitmapSector);
        EXPECT_EQ(va.groups()[i].inodeTableSector, vb.groups()[i].inodeTableSector);
    }
}

} // namespace

TEST(ExtEngineState, QuickScanRoundTripsIntoAFreshEngine)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/docs/inner")));
    // These contents are both what goes into the volume and what must come back. 70,000 bytes take
    // 18 blocks of 4096 and 300,000 take 74, so reading them back depends on the restored block
    // mapping and not on a single block.
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("readme.txt"), QByteArrayLiteral("ext text\n")},
        {QStringLiteral("docs/report.bin"), RandomBytes(70000, 1)},
        {QStringLiteral("docs/inner/deep.bin"), RandomBytes(300000, 2)},
    };
    for (const auto& [name, content] : files)
        ASSERT_TRUE(testutil::writeFile(tree + u'/' + name, content));
    const QString image = dir.filePath(QStringLiteral("ext.img"));
    // With -d mke2fs fills the new file system from the folder itself, so no mount is needed; -F
    // lets it work on a regular file.
    ASSERT_TRUE(Tool(QStringLiteral("mke2fs"), {"-F", "-q", "-t", "ext4", "-d", tree, image, "16M"}));

    LinuxFileSys engine;
    Attach(engine, image);
    const std::vector<Found> found = Scan(engine, false);
    ASSERT_FALSE(found.empty());

    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyExt);
    // The saved table holds one descriptor for each block group, so its length must equal the
    // engine's group count.
    EXPECT_EQ(file->tables.groupDescriptors.size(), engine.volume().groups().size());
    EXPECT_EQ(ExtHeaderParams::load(file->header.Family).InodeSize, engine.volume().inodeSize());

    // A second engine object, so that values left in the scanned one cannot hide something the
    // restore did not set.
    LinuxFileSys restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameExtState(engine, restored);
    // Three is the number of files in the tree; a lower count would mean that some were not
    // compared at all.
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 3);
    // Entries are looked up by their last path part alone, so file names must stay unique across
    // the tree's folders: docs/inner/deep.bin is sought as deep.bin.
    for (const auto& [name, content] : files) {
        const SavedEntry* e = Named(*file, QFileInfo(name).fileName());
        ASSERT_NE(e, nullptr) << name.toStdString();
        EXPECT_EQ(ReadBack(restored, e->record), content) << name.toStdString();
    }
}

TEST(ExtEngineState, NtfsRecordsUnderTheVolumeReadBackAfterARestore)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    {
        // The inner scope closes the file before mkntfs opens it. Resizing gives 32 MiB that read
        // as zeros, which is 8192 clusters of 4096 bytes.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32 * 1024 * 1024));
    }
    ASSERT_TRUE(Tool(QStringLiteral("mkntfs"), {"-F", "-Q", "-q", "-c", "4096", image}));
    const QByteArray data = RandomBytes(50000, 3);
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("data.bin")), data));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("filler")), QByteArrayLiteral("x")));
    // The first records of the MFT lie where the ext metadata goes: fillers
    // push the file's record past it.
    for (int i = 1; i <= 80; ++i)
        ASSERT_TRUE(Tool(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("filler")),
                                                    QStringLiteral("/filler%1.txt").arg(i)}));
    // Copied last, so that its MFT record comes after those of the fillers. At 1024 bytes a
    // record, eighty fillers move it on by 80 KiB, or 20 blocks of 4096.
    ASSERT_TRUE(Tool(QStringLiteral("ntfscp"), {image, dir.filePath(QStringLiteral("data.bin")), "/data.bin"}));
    // Without nodiscard mke2fs may discard the image's blocks first, and the old NTFS records and
    // data would then read as zeros. No -d here: the new volume gets no files of its own, so
    // data.bin can only come from the NTFS remains.
    ASSERT_TRUE(Tool(QStringLiteral("mke2fs"), {"-F", "-q", "-t", "ext4", "-b", "4096", "-E", "nodiscard", image}));

    LinuxFileSys engine;
    Attach(engine, image);
    const std::vector<Found> found = Scan(engine, true);
    // Without records in the table the comparisons below would hold for two empty tables and prove
    // nothing.
    ASSERT_FALSE(engine.ntfsRecordTable().empty());

    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.RecordTableCount, engine.ntfsRecordTable().size());

    LinuxFileSys restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameExtState(engine, restored);
    // The count is not checked here; data.bin, the file that matters, is looked up and read on its
    // own below.
    ExpectSameFileData(engine, restored, *file);
    const SavedEntry* e = Named(*file, QStringLiteral("data.bin"));
    ASSERT_NE(e, nullptr);
    // The origin shows that the entry was built from an NTFS record and not from an ext inode, so
    // the read below takes the NTFS path.
    EXPECT_EQ(e->record.originRef, kOriginNtfsRecordOnFat);
    // At 50,000 bytes the file is too large to lie inside its record and fills 13 clusters of
    // 4096. The restored engine must therefore turn cluster numbers into sectors with the saved
    // NTFS cluster size, 8 sectors, as well as find the record.
    EXPECT_EQ(ReadBack(restored, e->record), data);
}

TEST(ExtEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree));
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/a.txt"), QByteArrayLiteral("a\n")));
    const QString image = dir.filePath(QStringLiteral("ext.img"));
    ASSERT_TRUE(Tool(QStringLiteral("mke2fs"), {"-F", "-q", "-t", "ext4", "-d", tree, image, "8M"}));
    LinuxFileSys engine;
    Attach(engine, image);
    // Scanned, saved and read back while the image is still at its first path, the path the saved
    // file then carries.
    const auto file = SaveAndRead(engine, Scan(engine, false));
    ASSERT_TRUE(file);
    // Renaming leaves the bytes as they were, so the refusal below comes from the path alone and
    // not from changed content.
    ASSERT_TRUE(QFile::rename(image, dir.filePath(QStringLiteral("moved.img"))));
    LinuxFileSys restored;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(restored, *file, &hint));
    // The hint is the full old path, so the user can be told which file to put back.
    EXPECT_EQ(hint, image);
}
