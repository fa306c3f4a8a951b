// The FAT deep scan on images made by mkfs.fat and mtools, with metadata
// destroyed the way failing disks and quick formats destroy it.
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "engines/fat/tests/fat_fixture.h"

#include "core/global_app.h"
#include "core/signature_file.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fattest;

namespace {

// Zeroes `count` sectors of the image from `first`.
void ZeroSectors(const QString& image, std::uint64_t first, std::uint64_t count)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(first * 512)));
    const QByteArray zeros(static_cast<int>(count * 512), '\0');
    ASSERT_EQ(f.write(zeros), zeros.size());
}

std::uint32_t U16At(const QByteArray& b, int o)
{
    return static_cast<std::uint8_t>(b[o]) | (static_cast<std::uint8_t>(b[o + 1]) << 8);
}

std::uint32_t U32At(const QByteArray& b, int o)
{
    return U16At(b, o) | (U16At(b, o + 2) << 16);
}

// Presents the image as disk 0 (drive 0x80) and as the current volume on it,
// so that the carve routines read the same bytes as the engine.
class DeepScanImage {
public:
    explicit DeepScanImage(const QString& image, bool carve)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        m_previous = platform::installBlockDeviceProvider(std::move(provider));
        SelectImageVolume(image);
        DriveListNode& node = SelectImageFileVolume(image, static_cast<std::uint64_t>(QFileInfo(image).size()) / 512);
        node.volume->diskId = 0x80;
        GlobalApp& app = GlobalAppInstance();
        m_carve = carve;
        if (carve) {
            const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
            app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);
        }
    }
    ~DeepScanImage() { platform::installBlockDeviceProvider(std::move(m_previous)); }

    std::vector<Listed> run(CDosPartition& engine, RecordingSink& sink)
    {
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Reset();
        engine.AttachSource(false);
        // The scan thread enables carving before a deep scan.
        GlobalAppInstance().scan.SignatureSearchEnabled = m_carve ? 1 : 0;
        engine.DeepScan();
        return ListingOf(sink);
    }

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
    bool m_carve = false;
};

// A FAT32 volume (1 sector per cluster, FAT above 1024 sectors) holding
// ALBUM/Summer/Day one, made in that order (clusters 3, 4 and 5).
void MakeAlbumImage(const QString& image)
{
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "-C", image, "73728"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/ALBUM"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/ALBUM/Summer"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/ALBUM/Summer/Day one"}));
}

const Listed* Find(const std::vector<Listed>& listing, const QString& suffix)
{
    for (const Listed& l : listing)
        if (l.path.endsWith(suffix))
            return &l;
    return nullptr;
}

} // namespace

TEST(FatDeepScan, FoldersAndFilesSurviveLostBootSectorAndTables)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "8", "-C", image, "540672"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/PHOTOS"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/PHOTOS/Holiday 2024"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/DOCS"}));
    const QByteArray a = Bytes(70000, 1), b = Bytes(3000, 2), c = Bytes(150000, 3);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("a.bin"), a));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("b.bin"), b));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("c.bin"), c));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("a.bin"), "::/PHOTOS/Holiday 2024/Beach picture.bin"}));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("b.bin"), "::/PHOTOS/notes.bin"}));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("c.bin"), "::/DOCS/report.bin"}));

    // Boot sector, its backup and both FAT copies are lost.
    const QByteArray boot = testutil::readFile(image).left(512);
    const std::uint32_t reserved = U16At(boot, 14);
    const std::uint32_t perFat = U32At(boot, 36);
    ZeroSectors(image, 0, 1);
    ZeroSectors(image, 6, 1);
    ZeroSectors(image, reserved, 2ull * perFat);

    DeepScanImage source(image, false);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    EXPECT_EQ(engine.SectorsPerCluster, 8);
    EXPECT_EQ(engine.ReservedSectors, reserved);
    EXPECT_EQ(engine.SectorsPerFat, perFat);

    struct Want {
        const char* suffix;
        QByteArray data;
    } wants[] = {{"/Holiday 2024/Beach picture.bin", a}, {"/notes.bin", b}, {"/report.bin", c}};
    for (const Want& w : wants) {
        const Listed* found = Find(listing, QString::fromLatin1(w.suffix));
        ASSERT_NE(found, nullptr) << w.suffix << "\n" << Describe(listing);
        bool ok = false;
        EXPECT_EQ(ReadBack(engine, found->record, &ok), w.data) << w.suffix;
        EXPECT_TRUE(ok);
    }
    EXPECT_NE(Find(listing, "/Holiday 2024"), nullptr) << Describe(listing);
}

TEST(FatDeepScan, QuickFormatLeavesFoldersAndPicturesToRecover)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    MakeAlbumImage(image);
    const QString jpeg = dir.filePath("sea.jpg");
    const QString png = dir.filePath("sky.png");
    ASSERT_TRUE(Tool("convert", {"-size", "300x200", "plasma:fractal", "-seed", "7", jpeg}));
    ASSERT_TRUE(Tool("convert", {"-size", "120x90", "gradient:blue-white", png}));
    // Pictures in the old root lose their entries to the new root: they
    // can only be carved. The one in a folder comes back through it.
    ASSERT_TRUE(Mtools("mcopy", image, {jpeg, "::/sea.jpg"}));
    ASSERT_TRUE(Mtools("mcopy", image, {png, "::/sky.png"}));
    ASSERT_TRUE(Mtools("mcopy", image, {jpeg, "::/ALBUM/Summer/Day one/sea.jpg"}));
    const QByteArray notes = Bytes(9000, 4);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("n.bin"), notes));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("n.bin"), "::/ALBUM/Summer/Day one/notes.bin"}));
    // A quick format: new boot sector, FATs and root over the old data.
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", image}));

    DeepScanImage source(image, true);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);

    // The old folders come back with their contents.
    const Listed* old = Find(listing, "/Day one/notes.bin");
    ASSERT_NE(old, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, old->record), notes);
    const Listed* inFolder = Find(listing, "/Day one/sea.jpg");
    ASSERT_NE(inFolder, nullptr);
    EXPECT_EQ(ReadBack(engine, inFolder->record), testutil::readFile(jpeg));
    // The pictures are carved from the free clusters, byte-identical.
    const QByteArray jpegBytes = testutil::readFile(jpeg);
    const QByteArray pngBytes = testutil::readFile(png);
    bool jpegFound = false, pngFound = false;
    for (const Listed& l : listing) {
        if (!l.path.contains("Raw Data") || l.folder)
            continue;
        const QByteArray data = ReadBack(engine, l.record);
        jpegFound |= data == jpegBytes;
        pngFound |= data == pngBytes;
    }
    EXPECT_TRUE(jpegFound) << Describe(listing);
    EXPECT_TRUE(pngFound) << Describe(listing);
}

TEST(FatDeepScan, FolderWhoseParentIsGoneIsListedUnderLostFolders)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    MakeAlbumImage(image);
    const QByteArray notes = Bytes(5000, 9);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("n.bin"), notes));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("n.bin"), "::/ALBUM/Summer/Day one/notes.bin"}));
    const QByteArray boot = testutil::readFile(image).left(512);
    const std::uint64_t dataStart = U16At(boot, 14) + 2ull * U32At(boot, 36);
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", image}));
    // ALBUM (cluster 3, right after the root) is overwritten as well.
    ZeroSectors(image, dataStart + 1, 1);

    DeepScanImage source(image, false);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    const Listed* lost = Find(listing, "Lost Folders/Folder3/Folder4/Day one/notes.bin");
    ASSERT_NE(lost, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, lost->record), notes);
}

TEST(FatDeepScan, ClusterSizeVoteAndDataStartCandidates)
{
    CDosPartition engine;
    // Sub-folders at clusters 3 and 5 whose "." entries lie at sectors 500
    // and 516: 8 sectors per cluster.
    engine.DirClusterSamples = {{500, 3, 0}, {516, 5, 0}};
    EXPECT_EQ(engine.VoteClusterSize(), 8u);
    EXPECT_EQ(engine.DirClusterSamples[0].vote, 8u);
    // A data start of 600 with 4 sectors per cluster is no candidate.
    engine.DirClusterSamples = {{608, 4, 0}, {616, 6, 0}};
    EXPECT_FALSE(engine.DeriveGeometryFromSamples());
    EXPECT_EQ(engine.SectorsPerFat, 0u);
    // Steps that are no power of two, or clusters that go down, vote nothing.
    engine.DirClusterSamples = {{500, 3, 0}, {503, 4, 0}, {400, 9, 0}};
    EXPECT_EQ(engine.VoteClusterSize(), 0u);
}

TEST(FatDeepScan, RecordsOfAnEarlierNtfsVolumeAreListedUnderNtfsFolders)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const QString ntfsImage = dir.filePath("ntfs.img");
    {
        QFile f(ntfsImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(16 * 1024 * 1024));
    }
    ASSERT_TRUE(Tool("mkntfs", {"-F", "-Q", "-q", "-s", "512", "-c", "4096", ntfsImage}));
    const QByteArray letter = Bytes(20000, 5);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("letter.bin"), letter));
    ASSERT_TRUE(Tool("ntfscp", {"-q", ntfsImage, dir.filePath("letter.bin"), "/letter to anna.bin"}));
    const QByteArray ntfs = testutil::readFile(ntfsImage);
    const std::uint64_t clusterBytes = U16At(ntfs, 11) * static_cast<std::uint8_t>(ntfs[13]);
    const std::uint64_t mftOffset = (U32At(ntfs, 48) | (static_cast<std::uint64_t>(U32At(ntfs, 52)) << 32)) * clusterBytes;
    const QByteArray mft = ntfs.mid(static_cast<int>(mftOffset), 128 * 1024);
    ASSERT_EQ(mft.size(), 128 * 1024);   // user files start at record 64

    // The records end up in free clusters of a FAT volume made later.
    const QString image = dir.filePath("fat32.img");
    MakeAlbumImage(image);
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(40ll * 1024 * 1024));
        ASSERT_EQ(f.write(mft), mft.size());
    }

    DeepScanImage source(image, false);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    const Listed* file = Find(listing, "NTFS Folders/letter to anna.bin");
    ASSERT_NE(file, nullptr) << Describe(listing);
    EXPECT_EQ(file->size, static_cast<std::uint64_t>(letter.size()));
    EXPECT_NE(Find(listing, "NTFS Folders/$Extend"), nullptr) << Describe(listing);
    EXPECT_FALSE(engine.NtfsRecordTable.empty());
    // The album's folders are still found next to them.
    EXPECT_NE(Find(listing, "/Summer/Day one"), nullptr) << Describe(listing);
}
