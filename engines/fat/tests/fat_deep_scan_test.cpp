// The FAT deep scan on images made by mkfs.fat and mtools, with metadata
// destroyed the way failing disks and quick formats destroy it.
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"

#include "core/global_app.h"
#include "core/signature_file.h"
#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    // `imageFile`: the volume is read as a disk-image file (its node keeps
    // drive id 0, as image volumes get it) instead of as disk 0.
    explicit DeepScanImage(const QString& image, bool carve, bool imageFile = false)
        : m_disk(image, imageFile), m_imageFile(imageFile)
    {
        GlobalApp& app = GlobalAppInstance();
        m_carve = carve;
        if (carve) {
            const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
            app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);
        }
    }

    // `quick`: the "Scan" of the volume (the quick scan) instead of the
    // deep scan.
    std::vector<Listed> run(CDosPartition& engine, RecordingSink& sink, bool quick = false)
    {
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Reset();
        engine.AttachSource(m_imageFile);
        // The scan thread enables carving before a deep scan.
        GlobalAppInstance().scan.SignatureSearchEnabled = m_carve && !quick ? 1 : 0;
        if (quick)
            engine.QuickScan();
        else
            engine.DeepScan();
        return ListingOf(sink);
    }

private:
    ImageAsDisk m_disk;
    bool m_carve = false;
    bool m_imageFile = false;
};

// A FAT32 volume (1 sector per cluster, FAT above 1024 sectors; `kib` KiB)
// holding ALBUM/Summer/Day one, made in that order (clusters 3, 4 and 5).
void MakeAlbumImage(const QString& image, const QString& kib = QStringLiteral("73728"))
{
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "-C", image, kib}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/ALBUM"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/ALBUM/Summer"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/ALBUM/Summer/Day one"}));
}

// The album image and two pictures beside it in `dir`: a JPEG (sea.jpg) and
// a PNG (sky.png) made by ImageMagick.
void MakeAlbumAndPictures(const QTemporaryDir& dir, QString& image, QString& jpeg, QString& png)
{
    image = dir.filePath("fat32.img");
    MakeAlbumImage(image);
    jpeg = dir.filePath("sea.jpg");
    png = dir.filePath("sky.png");
    ASSERT_TRUE(Tool("convert", {"-size", "300x200", "plasma:fractal", "-seed", "7", jpeg}));
    ASSERT_TRUE(Tool("convert", {"-size", "120x90", "gradient:blue-white", png}));
}

const Listed* Find(const std::vector<Listed>& listing, const QString& suffix)
{
    for (const Listed& l : listing)
        if (l.path.endsWith(suffix))
            return &l;
    return nullptr;
}

// A fresh NTFS volume of `bytes` (4 KiB clusters) in a sparse file.
void MakeNtfsVolume(const QString& image, qint64 bytes)
{
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));
    }
    ASSERT_TRUE(Tool("mkntfs", {"-F", "-Q", "-q", "-s", "512", "-c", "4096", image}));
}

// The first 128 records of the volume's MFT (user files start at record 64).
QByteArray MftHead(const QString& image)
{
    const QByteArray ntfs = testutil::readFile(image);
    const std::uint64_t clusterBytes = U16At(ntfs, 11) * static_cast<std::uint8_t>(ntfs[13]);
    const std::uint64_t mftOffset = (U32At(ntfs, 48) | (static_cast<std::uint64_t>(U32At(ntfs, 52)) << 32)) * clusterBytes;
    return ntfs.mid(static_cast<int>(mftOffset), 128 * 1024);
}

const Listed* FindPath(const std::vector<Listed>& listing, const QString& path)
{
    for (const Listed& l : listing)
        if (l.path == path)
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

    // Read as disk 0 and as an image file of drive id 0 (never a floppy).
    for (const bool imageFile : {false, true}) {
        DeepScanImage source(image, false, imageFile);
        CDosPartition engine;
        RecordingSink sink;
        const std::vector<Listed> listing = source.run(engine, sink);
        SCOPED_TRACE(imageFile ? "image file" : "disk");
        EXPECT_EQ(engine.sectorsPerCluster(), 8);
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
}

// A volume whose boot sector (and, on FAT32, its backup) is zeroed holds no
// file system that blkid knows: a RAW volume. Its scan turns into the deep
// scan, which settles the layout from the folders' "." entries and the two
// FAT copies that end where the data starts, and then lists every folder and
// file under its own name, as sleuthkit lists the intact volume, each read
// back byte for byte. FAT32 volumes of small clusters (a FAT below 1,024
// sectors, a data start far beyond 555) are among them.
TEST(FatDeepScan, ARawVolumeIsListedUnderItsNamesFromItsFatCopies)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("blkid");
    struct Case {
        const char* name;
        QStringList options;               // of mkfs.fat, before the image and its size
        const char* kib;
        std::vector<std::uint64_t> lost;   // sectors zeroed
    };
    const Case cases[] = {
        {"FAT32 of 64 MiB, mkfs.fat's clusters", {"-F", "32"}, "65536", {0, 6}},
        {"FAT32 of 256 MiB, 2 KiB clusters", {"-F", "32", "-s", "4"}, "262144", {0, 6}},
        {"FAT16 of 40 MiB", {"-F", "16"}, "40960", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString intact = dir.filePath(QStringLiteral("intact.img"));
        ASSERT_TRUE(Tool("mkfs.fat", QStringList(c.options) << "-C" << intact << c.kib));
        ASSERT_TRUE(Mtools("mmd", intact, {"::/Letters", "::/Letters/2024", "::/Pictures"}));
        int n = 0;
        for (const char* target : {"::/Letters/to the bank.bin", "::/Letters/2024/rent.bin", "::/Pictures/garden.bin",
                                   "::/read me.bin", "::/Letters/2024/big.bin"}) {
            const QString host = dir.filePath(QStringLiteral("f%1.bin").arg(n));
            ASSERT_TRUE(testutil::writeFile(host, Bytes(n == 4 ? 300000 : 700 + 5000 * n, 40 + n)));
            ASSERT_TRUE(Mtools("mcopy", intact, {host, QString::fromUtf8(target)}));
            ++n;
        }
        const QByteArray boot = testutil::readFile(intact).left(512);
        const bool fat32 = U16At(boot, 22) == 0;
        const std::uint32_t perFat = fat32 ? U32At(boot, 36) : U16At(boot, 22);
        const std::uint32_t reserved = U16At(boot, 14);
        const QString image = dir.filePath(QStringLiteral("raw.img"));
        ASSERT_TRUE(QFile::copy(intact, image));
        for (const std::uint64_t sector : c.lost)
            ZeroSectors(image, sector, 1);
        EXPECT_EQ(testutil::run(QStringLiteral("blkid"), {QStringLiteral("-p"), image}), 2) << "no file system is known";

        const std::vector<Listed> oracle = WithoutEmptyFiles(FlsListing(intact));
        const QHash<QString, QString> inodes = FlsInodes(intact);
        // The scan of the volume (which turns into the deep scan) and the
        // deep scan itself.
        for (const bool quick : {true, false}) {
            SCOPED_TRACE(quick ? "scan" : "deep scan");
            DeepScanImage source(image, false);
            CDosPartition engine;
            RecordingSink sink;
            GlobalAppInstance().scan.DeepScanFlag = 0;
            const std::vector<Listed> listing = source.run(engine, sink, quick);
            if (quick) {
                EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1) << "the scan turned into the deep scan";
            }
            EXPECT_EQ(engine.FatType, fat32 ? fat::kFat32 : fat::kFat16);
            EXPECT_EQ(engine.sectorsPerCluster(), static_cast<std::uint8_t>(boot[13]));
            EXPECT_EQ(engine.ReservedSectors, reserved);
            EXPECT_EQ(engine.SectorsPerFat, perFat);
            std::vector<Listed> compared = listing;
            for (Listed& l : compared)
                l.record = {};
            EXPECT_EQ(Describe(compared), Describe(oracle));
            for (const Listed& l : listing) {
                if (l.folder)
                    continue;
                bool ok = false;
                EXPECT_EQ(ReadBack(engine, l.record, &ok), Icat(intact, inodes.value(l.path))) << l.path.toStdString();
                EXPECT_TRUE(ok) << l.path.toStdString();
            }
        }
    }
}

TEST(FatDeepScan, QuickFormatLeavesFoldersAndPicturesToRecover)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    QString image, jpeg, png;
    MakeAlbumAndPictures(dir, image, jpeg, png);
    if (::testing::Test::HasFatalFailure())
        return;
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
    ASSERT_NO_FATAL_FAILURE(MakeNtfsVolume(ntfsImage, 16 * 1024 * 1024));
    const QByteArray letter = Bytes(20000, 5);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("letter.bin"), letter));
    ASSERT_TRUE(Tool("ntfscp", {"-q", ntfsImage, dir.filePath("letter.bin"), "/letter to anna.bin"}));
    const QByteArray mft = MftHead(ntfsImage);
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

namespace {

// Layout of a FAT image as its boot sector gives it: FAT32 (its root in
// cluster 2), or FAT12/16 with a fixed root of `rootSectors`.
struct FatLayout {
    std::uint32_t reserved = 0;
    std::uint32_t perFat = 0;
    std::uint32_t spc = 0;
    std::uint32_t rootSectors = 0;
    std::uint64_t dataStart() const { return reserved + 2ull * perFat + rootSectors; }
    std::uint64_t clusterOffset(std::uint32_t c) const { return (dataStart() + (c - 2ull) * spc) * 512; }
    std::uint64_t rootOffset() const { return rootSectors ? (reserved + 2ull * perFat) * 512 : clusterOffset(2); }
    std::uint64_t rootBytes() const { return (rootSectors ? rootSectors : spc) * 512ull; }
};

FatLayout LayoutOf(const QString& image)
{
    // The boot sector alone: the image may be gigabytes.
    QFile f(image);
    const QByteArray boot = f.open(QIODevice::ReadOnly) ? f.read(512) : QByteArray(512, '\0');
    if (U16At(boot, 22) != 0)
        return {U16At(boot, 14), U16At(boot, 22), static_cast<std::uint8_t>(boot[13]), U16At(boot, 17) * 32 / 512};
    return {U16At(boot, 14), U32At(boot, 36), static_cast<std::uint8_t>(boot[13]), 0};
}

void WriteAt(const QString& image, std::uint64_t offset, const QByteArray& bytes)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(offset)));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Sets FAT entry `c` in both copies.
void SetFatEntry(const QString& image, const FatLayout& l, std::uint32_t c, std::uint32_t value)
{
    QByteArray v(4, '\0');
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    for (int copy = 0; copy < 2; ++copy)
        WriteAt(image, (l.reserved + static_cast<std::uint64_t>(copy) * l.perFat) * 512 + 4ull * c, v);
}

// Offset (in the root directory's first cluster, or in the fixed root) and
// first cluster of a short-name entry of the root directory, e.g.
// "OLD        ".
std::pair<int, std::uint32_t> RootEntry(const QString& image, const FatLayout& l, const char* shortName)
{
    const QByteArray root = testutil::readFile(image).mid(static_cast<int>(l.rootOffset()), static_cast<int>(l.rootBytes()));
    for (int o = 0; o + 32 <= root.size(); o += 32)
        if (root.mid(o, 11) == QByteArray(shortName))
            return {o, U16At(root, o + 26) | (U16At(root, o + 20) << 16)};
    return {-1, 0};
}

// Makes the FAT32 volume of disk 0 the current drive as the deep
// lost-volume search records it: its geometry and the folder clusters the
// search met.
void SelectFoundVolume(std::uint64_t sectors, const FatLayout& l, std::vector<std::uint32_t> folderClusters,
                       std::uint8_t fsCode = kFsFat32, std::uint8_t kind = kLostVolumeDeep)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kind, list->takeNextDriveNumber());
    VolumeRecord v;
    v.diskId = 0x80;
    v.sectorCount = sectors;
    v.endSector = sectors - 1;
    v.fsCode = fsCode;
    v.sectorsPerCluster = static_cast<std::uint8_t>(l.spc);
    v.fatSize = l.perFat;
    v.reservedSectors = l.reserved;
    v.rootDirSectors = static_cast<std::uint16_t>(l.rootSectors);
    v.extraCount = static_cast<std::uint32_t>(folderClusters.size());
    v.extraList = std::move(folderClusters);
    node.volume = v;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
}

} // namespace

// mkfs.fat pads what lies before the data area to the cluster size: the
// reserved sectors (32 or more on FAT32, as many as a cluster on FAT12/16
// of 4 or more sectors per cluster), the FATs and the fixed root. With the
// boot sector (and FAT32's backup) gone, the deep scan finds the layout
// from the folders' "." entries and the two FAT copies, whatever the FAT
// type and the cluster size, and reads every file back byte for byte.
// mtools writes to a FAT32 volume only when it has 65,525 clusters or more,
// which takes 4 GiB and more at 32 and 64 KiB clusters: of those volumes the
// image keeps the first 32 MiB, which hold the layout and every file (a
// disk image cut short, as one of a failing disk often is).
TEST(FatDeepScan, EveryMkfsLayoutIsFoundFromFolderClustersAndFatCopies)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    struct Case {
        const char* fat;
        int spc;
        int kib;
        std::uint8_t type;
        qint64 keptKib = 0;   // of the image, when it is cut
    };
    const Case cases[] = {
        {"12", 1, 2048, fat::kFat12},
        {"12", 4, 8192, fat::kFat12},
        {"12", 16, 8192, fat::kFat12},
        {"12", 32, 32768, fat::kFat12},
        {"12", 64, 65536, fat::kFat12},
        {"16", 1, 8192, fat::kFat16},
        {"16", 4, 32768, fat::kFat16},
        {"16", 16, 65536, fat::kFat16},
        {"16", 32, 262144, fat::kFat16},
        {"16", 64, 262144, fat::kFat16},
        {"16", 128, 262144, fat::kFat16},
        {"32", 1, 65536, fat::kFat32},
        {"32", 8, 524288, fat::kFat32},
        {"32", 16, 1048576, fat::kFat32},
        {"32", 32, 2097152, fat::kFat32},
        {"32", 64, 4194304, fat::kFat32, 32768},
        {"32", 128, 8388608, fat::kFat32, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FAT" << c.fat << ", " << c.spc << " sectors per cluster, " << c.kib << " KiB");
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("volume.img"));
        ASSERT_TRUE(MakeFatImage(image, c.fat, c.spc, c.kib));
        ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image,
                           {QStringLiteral("::/Letters"), QStringLiteral("::/Letters/2024"), QStringLiteral("::/Pictures")}));
        const int cluster = c.spc * 512;
        const std::map<QString, QByteArray> written = {
            {QStringLiteral("read me.bin"), Bytes(10000, 1)},
            {QStringLiteral("Letters/to the bank.bin"), Bytes(3 * cluster, 2)},
            {QStringLiteral("Letters/2024/rent.bin"), Bytes(2 * cluster + cluster / 2 + 100, 3)},
            {QStringLiteral("Pictures/garden.bin"), Bytes(700, 4)},
        };
        int n = 0;
        for (const auto& [path, bytes] : written) {
            const QString host = dir.filePath(QStringLiteral("host%1").arg(++n));
            ASSERT_TRUE(testutil::writeFile(host, bytes));
            ASSERT_TRUE(Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::/") + path}));
        }
        const FatLayout made = LayoutOf(image);
        const bool fat32 = made.rootSectors == 0;
        ZeroSectors(image, 0, 1);
        if (fat32)
            ZeroSectors(image, 6, 1);
        if (c.keptKib != 0) {
            ASSERT_TRUE(QFile::resize(image, c.keptKib * 1024));
        }

        DeepScanImage source(image, false);
        CDosPartition engine;
        RecordingSink sink;
        const std::vector<Listed> listing = source.run(engine, sink);
        EXPECT_EQ(engine.FatType, c.type);
        EXPECT_EQ(engine.sectorsPerCluster(), c.spc);
        EXPECT_EQ(engine.ReservedSectors, made.reserved);
        EXPECT_EQ(engine.SectorsPerFat, made.perFat);
        EXPECT_EQ(engine.RootDirSectors, made.rootSectors);
        for (const char* folder : {"Letters", "Letters/2024", "Pictures"}) {
            const Listed* found = FindPath(listing, QLatin1String(folder));
            EXPECT_TRUE(found && found->folder) << folder << "\n" << Describe(listing);
        }
        for (const auto& [path, bytes] : written) {
            const Listed* found = FindPath(listing, path);
            ASSERT_NE(found, nullptr) << path.toStdString() << "\n" << Describe(listing);
            bool ok = false;
            EXPECT_EQ(ReadBack(engine, found->record, &ok), bytes) << path.toStdString();
            EXPECT_TRUE(ok) << path.toStdString();
        }
    }
}

TEST(FatDeepScan, OverwrittenRootComesBackAsRootChainFolder)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "-C", image, "73728"}));
    const QByteArray a = Bytes(12000, 21), b = Bytes(40000, 22);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("a.bin"), a));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("b.bin"), b));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("a.bin"), "::/Letter to Anna.bin"}));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("b.bin"), "::/TAXES.BIN"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/Garden plans"}));
    const FatLayout l = LayoutOf(image);
    const auto [subOffset, sub] = RootEntry(image, l, "GARDEN~1   ");
    ASSERT_GT(subOffset, 0);

    // The root's entries survive in another allocated cluster that the boot
    // sector no longer names; cluster 2 is overwritten.
    const std::uint32_t moved = 60000;
    const QByteArray rootBytes = testutil::readFile(image).mid(static_cast<int>(l.clusterOffset(2)), 512);
    WriteAt(image, l.clusterOffset(moved), rootBytes);
    SetFatEntry(image, l, moved, 0x0FFFFFFF);
    ZeroSectors(image, l.clusterOffset(2) / 512, 1);

    DeepScanImage source(image, false);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    const QString holder = QStringLiteral("$Root%1").arg(moved);
    const Listed* fa = Find(listing, holder + "/Letter to Anna.bin");
    const Listed* fb = Find(listing, holder + "/TAXES.BIN");
    ASSERT_NE(fa, nullptr) << Describe(listing);
    ASSERT_NE(fb, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, fa->record), a);
    EXPECT_EQ(ReadBack(engine, fb->record), b);
    // The folder the cluster loop found under a number gets its name back
    // from the recovered root entry.
    EXPECT_NE(FindPath(listing, "Garden plans"), nullptr) << Describe(listing);
    EXPECT_EQ(FindPath(listing, QStringLiteral("00000%1").arg(sub)), nullptr) << Describe(listing);
}

TEST(FatDeepScan, FreeClusterWithEntriesButNoDotsBecomesBrokenFolder)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "-C", image, "73728"}));
    const QByteArray keep = Bytes(3000, 30);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("k.bin"), keep));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("k.bin"), "::/KEEP.BIN"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/OLD"}));
    // 20 short-name entries after "." and "..": the folder's second
    // 512-byte cluster holds the last six.
    QHash<QString, QByteArray> contents;
    QStringList copy;
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("FILE%1.BIN").arg(i, 2, 10, QLatin1Char('0'));
        contents.insert(name, Bytes(1000 + 37 * i, 100 + i));
        ASSERT_TRUE(testutil::writeFile(dir.filePath(name), contents.value(name)));
        copy << dir.filePath(name);
    }
    copy << QStringLiteral("::/OLD/");
    ASSERT_TRUE(Mtools("mcopy", image, copy));
    const FatLayout l = LayoutOf(image);
    const auto [entryOffset, old] = RootEntry(image, l, "OLD        ");
    ASSERT_GT(entryOffset, 0);
    const QByteArray fat = testutil::readFile(image).mid(static_cast<int>(l.reserved * 512), static_cast<int>(l.perFat * 512));
    const std::uint32_t second = U32At(fat, static_cast<int>(4 * old)) & 0x0FFFFFFF;
    ASSERT_GT(second, old);
    ASSERT_LT(second, 0x0FFFFFF0u);
    // The folder's entry and first cluster are overwritten and its chain is
    // freed: its second cluster is a free cluster of entries without dots.
    WriteAt(image, l.clusterOffset(2) + static_cast<std::uint64_t>(entryOffset), QByteArray(32, '\0'));
    WriteAt(image, l.clusterOffset(old), QByteArray(512, '\0'));
    SetFatEntry(image, l, old, 0);
    SetFatEntry(image, l, second, 0);

    DeepScanImage source(image, false);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    const QString folder = QStringLiteral("Broken%1/").arg(second);
    int listed = 0;
    for (const Listed& e : listing) {
        if (!e.path.startsWith(folder))
            continue;
        ++listed;
        const QString name = e.path.mid(folder.size());
        EXPECT_TRUE(e.deleted) << qPrintable(e.path);
        ASSERT_TRUE(contents.contains(name)) << qPrintable(e.path);
        EXPECT_EQ(ReadBack(engine, e.record), contents.value(name)) << qPrintable(e.path);
    }
    EXPECT_EQ(listed, 6) << Describe(listing);
    EXPECT_NE(Find(listing, "/FILE20.BIN"), nullptr) << Describe(listing);
    EXPECT_NE(FindPath(listing, "KEEP.BIN"), nullptr);
}

TEST(FatDeepScan, FoundVolumeListsItsFolderClustersRootAndCarvesFreeClusters)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    const std::uint64_t sectors = 73728;
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "-C", image, QString::number(sectors / 2)}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/PHOTOS"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/PHOTOS/2019"}));
    const QByteArray notes = Bytes(6000, 41), top = Bytes(2500, 42);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("n.bin"), notes));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("t.bin"), top));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("n.bin"), "::/PHOTOS/2019/notes.bin"}));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("t.bin"), "::/readme.bin"}));
    const QString jpeg = dir.filePath("sea.jpg");
    ASSERT_TRUE(Tool("convert", {"-size", "200x150", "plasma:fractal", "-seed", "3", jpeg}));
    const FatLayout l = LayoutOf(image);
    const std::uint32_t photos = RootEntry(image, l, "PHOTOS     ").second;
    ASSERT_GE(photos, 3u);
    // A picture left in free clusters, and no boot sector: the found
    // volume's record is all that tells the geometry.
    WriteAt(image, l.clusterOffset(50000), testutil::readFile(jpeg));
    ZeroSectors(image, 0, 1);
    ZeroSectors(image, 6, 1);

    DeepScanImage source(image, true);
    // The folder clusters the lost-volume search met, one of them twice and
    // one that holds no folder start.
    SelectFoundVolume(sectors, l, {photos, photos + 1, photos, 40000});

    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    const Listed* inFolder = FindPath(listing, "PHOTOS/2019/notes.bin");
    ASSERT_NE(inFolder, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, inFolder->record), notes);
    const Listed* inRoot = FindPath(listing, "readme.bin");
    ASSERT_NE(inRoot, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, inRoot->record), top);
    int folders2019 = 0;
    for (const Listed& e : listing)
        folders2019 += e.folder && e.path.endsWith("/2019");
    EXPECT_EQ(folders2019, 1) << Describe(listing);
    const QByteArray jpegBytes = testutil::readFile(jpeg);
    bool carved = false;
    for (const Listed& e : listing)
        if (e.path.contains("Raw Data") && !e.folder)
            carved |= ReadBack(engine, e.record) == jpegBytes;
    EXPECT_TRUE(carved) << Describe(listing);
}

// A FAT volume the deep lost-volume search found, scanned ("Scan") and, for
// FAT12 and FAT16, deep scanned: the named tree from the root, and beside it
// the folder clusters the search recorded that no walk reaches (here a
// folder whose root entry is gone), listed by their cluster numbers with
// their files. The FAT12 volume's FAT is longer than 12 sectors. Nothing is
// listed twice: the root's files are listed once although the found-volume
// pass looks at a fixed root again, and a recorded folder the root walk
// reached is not listed again by its number. The same holds for a volume the
// quick search found from its boot sector that took over the folders of the
// deep search's row for it.
TEST(FatDeepScan, ScanOfAFoundVolumeAddsTheRecordedFoldersNoWalkReaches)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    struct Case {
        const char* fat;
        const char* spc;
        std::uint64_t sectors;
        std::uint8_t fsCode;
        bool quick;
        std::uint8_t kind = kLostVolumeDeep;
    };
    const Case cases[] = {
        {"32", "1", 73728, kFsFat32, true},  {"12", "16", 16384, kFsFat12, true}, {"12", "16", 16384, kFsFat12, false},
        {"16", "4", 32768, kFsFat16, true}, {"16", "4", 32768, kFsFat16, false},
        {"32", "1", 73728, kFsFat32, true, kLostVolumeQuick}, {"16", "4", 32768, kFsFat16, true, kImageLostVolumeQuick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FAT" << c.fat << (c.quick ? ", scan" : ", deep scan") << ", kind " << int(c.kind));
        QTemporaryDir dir;
        const QString image = dir.filePath("volume.img");
        ASSERT_TRUE(Tool("mkfs.fat", {"-F", c.fat, "-s", c.spc, "-C", image, QString::number(c.sectors / 2)}));
        ASSERT_TRUE(Mtools("mmd", image, {"::/KEPT"}));
        ASSERT_TRUE(Mtools("mmd", image, {"::/CUTOFF"}));
        const QByteArray kept = Bytes(9000, 61), cut = Bytes(20000, 62), top = Bytes(12000, 63);
        ASSERT_TRUE(testutil::writeFile(dir.filePath("k.bin"), kept));
        ASSERT_TRUE(testutil::writeFile(dir.filePath("c.bin"), cut));
        ASSERT_TRUE(testutil::writeFile(dir.filePath("t.bin"), top));
        ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("k.bin"), "::/KEPT/kept.bin"}));
        ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("c.bin"), "::/CUTOFF/inside.bin"}));
        ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath("t.bin"), "::/top.bin"}));
        const FatLayout l = LayoutOf(image);
        const std::uint32_t keptCluster = RootEntry(image, l, "KEPT       ").second;
        const auto [cutOffset, cutCluster] = RootEntry(image, l, "CUTOFF     ");
        ASSERT_GE(cutOffset, 0);
        ASSERT_GE(keptCluster, 2u);
        // The folder's root entry is overwritten by an empty-looking one: no
        // walk from the root reaches it, and it is not a deleted entry either.
        WriteAt(image, l.rootOffset() + static_cast<std::uint64_t>(cutOffset),
                QByteArray(1, '\xE5') + QByteArray(10, ' ') + QByteArray(21, '\0'));

        DeepScanImage source(image, false);
        SelectFoundVolume(c.sectors, l, {keptCluster, cutCluster}, c.fsCode, c.kind);
        CDosPartition engine;
        RecordingSink sink;
        const std::vector<Listed> listing = source.run(engine, sink, c.quick);
        EXPECT_EQ(engine.FatType, c.fsCode);
        const Listed* inKept = FindPath(listing, "KEPT/kept.bin");
        ASSERT_NE(inKept, nullptr) << Describe(listing);
        EXPECT_EQ(ReadBack(engine, inKept->record), kept);
        const Listed* inRoot = FindPath(listing, "top.bin");
        ASSERT_NE(inRoot, nullptr) << Describe(listing);
        EXPECT_EQ(ReadBack(engine, inRoot->record), top);
        const Listed* inCut = FindPath(listing, QString::number(cutCluster) + "/inside.bin");
        ASSERT_NE(inCut, nullptr) << Describe(listing);
        EXPECT_EQ(ReadBack(engine, inCut->record), cut);
        QSet<QString> paths;
        for (const Listed& e : listing) {
            EXPECT_FALSE(paths.contains(e.path)) << e.path.toStdString() << " is listed twice\n" << Describe(listing);
            paths.insert(e.path);
        }
    }
}

namespace {

// The clusters of the data area that begin with a folder's "." and ".."
// entries, as the deep lost-volume search records them.
std::vector<std::uint32_t> FolderStarts(const QString& image, const FatLayout& l)
{
    std::vector<std::uint32_t> starts;
    const QByteArray bytes = testutil::readFile(image);
    for (std::uint32_t c = 2;; ++c) {
        const std::uint64_t at = l.clusterOffset(c);
        if (at + 64 > static_cast<std::uint64_t>(bytes.size()))
            break;
        const QByteArray head = bytes.mid(static_cast<qsizetype>(at), 64);
        if (head.startsWith(".       ") && head.mid(32, 8) == "..      ")
            starts.push_back(c);
    }
    return starts;
}

// Bytes read from the source while `scan` runs.
std::uint64_t BytesReadBy(const std::function<void()>& scan)
{
    test_support::installFailingSource();
    std::mutex readsMutex;
    std::uint64_t total = 0;
    test_support::failingReads().onReadRange = [&](std::uint64_t, std::uint64_t bytes) {
        const std::lock_guard lock(readsMutex);
        total += bytes;
    };
    scan();
    test_support::failingReads() = {};
    return total;
}

} // namespace

// A volume the lost-volume search found from its boot sector takes over the
// folder clusters the deep search met at its start. Its scan ("Scan", the
// quick scan) lists what its tree holds and the folders no walk from its
// root reaches (here one whose root entry is gone, with a folder inside),
// and reads for them only their clusters: not the free space (where
// deleted files left their data) nor the allocated chains, which are the
// deep scan's to search. Its reads stay within those of the plain quick
// scan of the volume and the unreached folders' clusters.
TEST(FatDeepScan, TheScanOfAVolumeFoundFromItsBootSectorReadsItsRecordedFoldersNotItsFreeSpace)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath("volume.img");
    const std::uint64_t sectors = 131072;   // 64 MiB, one sector a cluster
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "-C", image, QString::number(sectors / 2)}));
    for (const char* folder : {"::/KEPT", "::/CUTOFF", "::/CUTOFF/SUB", "::/OLD"})
        ASSERT_TRUE(Mtools("mmd", image, {folder}));
    // Files written in turns into three folders, then those of OLD deleted:
    // their data stays in clusters that are free now.
    std::map<QString, QByteArray> kept;
    for (int i = 0; i < 30; ++i) {
        const char* folder = i % 3 == 0 ? "KEPT" : i % 3 == 1 ? "CUTOFF/SUB" : "OLD";
        const QString path = QStringLiteral("%1/f%2.bin").arg(QLatin1String(folder)).arg(i);
        const QByteArray bytes = Bytes(3000 + 4099 * i, static_cast<std::uint32_t>(80 + i));
        const QString host = dir.filePath(QStringLiteral("h%1").arg(i));
        ASSERT_TRUE(testutil::writeFile(host, bytes));
        ASSERT_TRUE(Mtools("mcopy", image, {host, QStringLiteral("::/") + path}));
        if (i % 3 != 2)
            kept[path] = bytes;
    }
    ASSERT_TRUE(Mtools("mdeltree", image, {"::/OLD"}));
    const FatLayout l = LayoutOf(image);
    const std::vector<std::uint32_t> recorded = FolderStarts(image, l);
    const auto [cutOffset, cutCluster] = RootEntry(image, l, "CUTOFF     ");
    ASSERT_GE(cutOffset, 0);
    ASSERT_NE(std::find(recorded.begin(), recorded.end(), cutCluster), recorded.end());
    // CUTOFF's root entry is overwritten by an empty-looking one.
    WriteAt(image, l.rootOffset() + static_cast<std::uint64_t>(cutOffset),
            QByteArray(1, '\xE5') + QByteArray(10, ' ') + QByteArray(21, '\0'));

    DeepScanImage source(image, false);
    // The same volume without recorded folders: the plain quick scan.
    SelectFoundVolume(sectors, l, {}, kFsFat32, kLostVolumeQuick);
    CDosPartition plainEngine;
    RecordingSink plainSink;
    const std::uint64_t plainBytes = BytesReadBy([&] { source.run(plainEngine, plainSink, true); });
    EXPECT_EQ(FindPath(ListingOf(plainSink), "KEPT/f0.bin") != nullptr, true);

    SelectFoundVolume(sectors, l, recorded, kFsFat32, kLostVolumeQuick);
    CDosPartition engine;
    RecordingSink sink;
    std::vector<Listed> listing;
    const std::uint64_t keptBytes = BytesReadBy([&] { listing = source.run(engine, sink, true); });

    // Every file is listed once and reads back; CUTOFF's by its cluster.
    for (const auto& [path, bytes] : kept) {
        const QString listed = path.startsWith("CUTOFF/") ? QString::number(cutCluster) + path.mid(6) : path;
        const Listed* e = FindPath(listing, listed);
        ASSERT_NE(e, nullptr) << listed.toStdString() << "\n" << Describe(listing);
        EXPECT_EQ(ReadBack(engine, e->record), bytes) << listed.toStdString();
    }
    QSet<QString> paths;
    for (const Listed& e : listing) {
        EXPECT_FALSE(paths.contains(e.path)) << e.path.toStdString() << " is listed twice";
        paths.insert(e.path);
        EXPECT_FALSE(e.path.contains("Broken") || e.path.contains("$Root")) << e.path.toStdString();
    }
    // The clusters of CUTOFF and SUB (one each) are read beside the plain
    // scan's reads, a few times at most; the 60 MiB of free space is not.
    const std::uint64_t clusterBytes = 512ull * l.spc;
    EXPECT_LE(keptBytes, plainBytes + 16 * clusterBytes) << keptBytes << " bytes against " << plainBytes;
}

TEST(FatDeepScan, NtfsRecordsUnderANewFatVolumeReadBackWithTheVotedClusterSize)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const QString image = dir.filePath("disk.img");
    ASSERT_NO_FATAL_FAILURE(MakeNtfsVolume(image, 64 * 1024 * 1024));
    const QByteArray letter = Bytes(300000, 51), small = Bytes(600, 52);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("letter.bin"), letter));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("small.bin"), small));
    ASSERT_TRUE(Tool("ntfscp", {"-q", image, dir.filePath("letter.bin"), "/letter to anna.bin"}));
    ASSERT_TRUE(Tool("ntfscp", {"-q", image, dir.filePath("small.bin"), "/note.bin"}));
    QByteArray mft = MftHead(image);
    ASSERT_EQ(mft.size(), 128 * 1024);
    // The record of $Extend (11) is lost: its children share one folder
    // named after it.
    mft.replace(11 * 1024, 1024, QByteArray(1024, '\0'));
    // A quick format to FAT32 over the NTFS volume. Its tables cover the
    // start of the volume, where this small volume kept its MFT; a copy of
    // the records lies further on, as a larger volume's would.
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", image}));
    WriteAt(image, 40ull * 1024 * 1024, mft);

    DeepScanImage source(image, false);
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    EXPECT_EQ(engine.NtfsSectorsPerCluster, 8);
    const Listed* big = Find(listing, "NTFS Folders/letter to anna.bin");
    const Listed* note = Find(listing, "NTFS Folders/note.bin");
    ASSERT_NE(big, nullptr) << Describe(listing);
    ASSERT_NE(note, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, big->record), letter);
    EXPECT_EQ(ReadBack(engine, note->record), small);
    int holders = 0, children = 0;
    for (const Listed& e : listing) {
        holders += e.path == QStringLiteral("NTFS Folders/Folder 11");
        children += e.path.startsWith(QStringLiteral("NTFS Folders/Folder 11/"));
    }
    EXPECT_EQ(holders, 1) << Describe(listing);
    EXPECT_GE(children, 2) << Describe(listing);
}

TEST(FatDeepScan, NtfsRecordDataSizeAndClusterVoteFromRecords)
{
    // A minimal non-resident file record: DATA at 56 with allocated 32768,
    // initialised 30000 and a run of 8 clusters (4 KiB clusters vote 8).
    std::uint8_t record[1024] = {};
    std::memcpy(record, "FILE0", 5);   // fix-up array at 48: the value, then one entry per sector
    record[6] = 3;
    record[20] = 56;
    record[22] = 1;
    std::uint8_t* a = record + 56;
    a[0] = 0x80;
    a[4] = 80;       // attribute length
    a[8] = 1;        // non-resident
    a[32] = 64;      // run list offset
    auto put64 = [](std::uint8_t* p, std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put64(a + 40, 32768);
    put64(a + 48, 30000);
    put64(a + 56, 30000);
    a[64] = 0x11;
    a[65] = 8;
    a[66] = 0x20;
    record[56 + 80] = 0xFF;
    record[56 + 81] = 0xFF;
    record[56 + 82] = 0xFF;
    record[56 + 83] = 0xFF;
    std::uint64_t initialised = 0;
    EXPECT_EQ(CDosPartition::GetNtfsRecordDataSize(record, 1000, initialised), 32768u);
    EXPECT_EQ(initialised, 30000u);
    // Larger than the volume: no size.
    EXPECT_EQ(CDosPartition::GetNtfsRecordDataSize(record, 10, initialised), 0u);
    EXPECT_EQ(initialised, 0u);
    std::uint8_t notRecord[1024] = {};
    EXPECT_EQ(CDosPartition::GetNtfsRecordDataSize(notRecord, 1000, initialised), 0u);
}

// A deep scan of a 64 GiB FAT32 volume spends long in phase 1, the search of
// the whole volume for folder clusters. A stop during it takes effect at
// once (the scan reads little more) and the scan ends as stopped, with
// nothing listed.
TEST(FatDeepScan, AStopDuringPhaseOneOfA64GiBVolumeTakesEffectAtOnce)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("big.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64ll << 30));
    }
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", image}));
    DeepScanImage scanImage(image, true);
    CDosPartition engine;
    RecordingSink sink;
    std::atomic<bool> inPhase{false};
    QObject::connect(&engine, &ScanEngine::ResetProgress, [&] {
        inPhase = GlobalAppInstance().scan.PhaseText == QStringLiteral("Phase 1 of 7");
    });
    const testutil::StopTiming t =
        testutil::StopDuringPhase([&] { scanImage.run(engine, sink); }, [&] { return inPhase.load(); });
    ASSERT_TRUE(t.reached);
    EXPECT_TRUE(t.stoppedInPhase) << "phase 1 ended before the stop";
    ASSERT_TRUE(t.returned);
    testutil::ExpectStopped(t);
    EXPECT_TRUE(sink.entries.empty());
    GlobalAppInstance().scan.SignatureSearchEnabled = 0;
}

// A folder whose entry is gone is met by the cluster search and listed in
// the passes after it. A stop during the cluster search ends the search,
// but the folder it met before the stop is still listed, with its file, and
// the scan ends as stopped.
TEST(FatDeepScan, AStopDuringTheClusterSearchStillListsTheFoldersItMet)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("lost.img"));
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-C", image, "1048576"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/OUTER"}));
    ASSERT_TRUE(Mtools("mmd", image, {"::/OUTER/INNER"}));
    const QByteArray data = Bytes(3000, 7);
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("kept.bin")), data));
    ASSERT_TRUE(Mtools("mcopy", image, {dir.filePath(QStringLiteral("kept.bin")), "::/OUTER/INNER/KEPT.BIN"}));
    // INNER's entry in OUTER (the last one there) is wiped.
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(16 << 20);
        const qsizetype at = head.indexOf(QByteArray("INNER      \x10", 12));
        ASSERT_GT(at, 0);
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write(QByteArray(32, '\0')), 32);
    }

    DeepScanImage scanImage(image, false);
    CDosPartition engine;
    RecordingSink sink;
    // The search reports its position every 49 blocks of 8 MiB: the second
    // report comes long after the folder's cluster.
    int reports = 0;
    QObject::connect(&engine, &ScanEngine::ProcessInfo, [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Reading Cluster")) && ++reports == 2)
            GlobalAppInstance().scan.StopRequested = 1;
    });
    const std::vector<Listed> listing = scanImage.run(engine, sink);
    EXPECT_EQ(reports, 2) << "the search ended at the stop";
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1) << "the scan ends as stopped";
    GlobalAppInstance().scan.StopRequested = 0;
    const Listed* kept = Find(listing, QStringLiteral("/KEPT.BIN"));
    ASSERT_NE(kept, nullptr) << Describe(listing);
    bool ok = false;
    EXPECT_EQ(ReadBack(engine, kept->record, &ok), data);
    EXPECT_TRUE(ok);
}

// A stop in each phase of the quick scan and of the deep scan on a slow
// source (every read takes 20 ms, as on a failing disk), asked for once the
// phase is under way, ends the scan reading little more (ExpectStopped's
// bounds), and the scan ends as stopped; the same scan let go on from that
// point (the control of each row) reads more than the bounds allow, so a
// stop ignored fails the row. The whole volume goes through phases 1 and
// 5-7 of the deep scan; the same volume made RAW (its boot sectors zeroed)
// with a FAT copy that differs from the other goes through phases 1-6 (the
// copies judged entry by entry, then the FAT loaded). The volume (256 MiB,
// sparse) and its 64 folders more make each of these phases read on past
// the bounds. (Phase 7 reads a few sectors of this volume to its end: a
// stop ignored there could not be told by what is read, and it has no row.)
TEST(FatDeepScan, EachPhaseStoppedOnASlowSourceReadsWithinTheBoundThatGoingOnPasses)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("slow.img"));
    MakeAlbumImage(image, QStringLiteral("262144"));
    if (::testing::Test::HasFatalFailure())
        return;
    const QString host = dir.filePath(QStringLiteral("photo.txt"));
    ASSERT_TRUE(testutil::writeFile(host, QByteArray("a day out\n").repeated(2000)));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Mtools("mcopy", image, {host, QStringLiteral("::/ALBUM/Summer/Day one/NOTE%1.TXT").arg(i)}));
    QStringList folders;
    for (int i = 0; i < 64; ++i)
        folders << QStringLiteral("::/ALBUM/F%1").arg(i);
    ASSERT_TRUE(Mtools("mmd", image, folders));
    const QString raw = dir.filePath(QStringLiteral("raw.img"));
    ASSERT_TRUE(QFile::copy(image, raw));
    {
        const QByteArray boot = testutil::readFile(image).left(512);
        ZeroSectors(raw, 0, 1);
        ZeroSectors(raw, 6, 1);
        // The second copy's second sector is lost.
        ZeroSectors(raw, U16At(boot, 14) + U32At(boot, 36) + 1, 1);
    }
    GlobalApp& app = GlobalAppInstance();
    struct Case {
        bool raw;
        bool quick;
        int phase;
        int phases;
    };
    std::vector<Case> cases{{false, true, 5, 5}};
    for (const int phase : {1, 5, 6})
        cases.push_back({false, false, phase, 7});
    for (int phase = 1; phase <= 6; ++phase)
        cases.push_back({true, false, phase, 7});
    for (const Case& c : cases)
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE((c.raw ? "RAW, " : "") + std::string(c.quick ? "quick, phase " : "deep, phase ") +
                         std::to_string(c.phase) + (at == testutil::AtStopPoint::GoOn ? ", going on" : ", stopped"));
            DeepScanImage scanImage(c.raw ? raw : image, false);
            test_support::installFailingSource();
            test_support::failingReads().onRead = [](std::uint64_t) { QThread::msleep(20); };
            CDosPartition engine;
            RecordingSink sink;
            std::atomic<bool> inPhase{false};
            const QString wanted = QStringLiteral("Phase %1 of %2").arg(c.phase).arg(c.phases);
            QObject::connect(&engine, &ScanEngine::ResetProgress, [&] { inPhase = app.scan.PhaseText == wanted; });
            const testutil::StopTiming t = testutil::StopDuringPhase([&] { scanImage.run(engine, sink, c.quick); },
                                                                     [&] { return inPhase.load(); }, 20, 60000, at);
            engine.setSink(nullptr);
            test_support::failingReads() = {};
            ASSERT_TRUE(t.returned);
            testutil::ExpectStopRow(t, at);
        }
}

namespace {

// Files copied into an earlier NTFS volume: a small one kept in its record,
// files of several sizes, and a fragmented one (a file made larger after
// another was written behind it).
struct OldNtfsFile {
    const char* name;
    QByteArray bytes;
};

struct OldNtfsVolume {
    QByteArray volume;                // the whole volume
    std::vector<OldNtfsFile> files;
    std::uint64_t mftSector = 0;      // of record 0, from the volume's start
    std::uint64_t mirrorSector = 0;
};

void MakeOldNtfsVolume(const QTemporaryDir& dir, OldNtfsVolume& out)
{
    const QString part = dir.filePath("old-ntfs.part");
    ASSERT_NO_FATAL_FAILURE(MakeNtfsVolume(part, 128 * 1024 * 1024));
    out.files = {{"note.txt", Bytes(300, 61)},         {"letter to anna.bin", Bytes(20000, 62)},
                 {"photo 2019.bin", Bytes(300000, 63)}, {"spacer.bin", Bytes(524288, 64)},
                 {"grown.bin", Bytes(524288, 65)}};
    for (const OldNtfsFile& f : out.files) {
        ASSERT_TRUE(testutil::writeFile(dir.filePath("src"), f.bytes));
        ASSERT_TRUE(Tool("ntfscp", {"-q", part, dir.filePath("src"), QStringLiteral("/") + f.name}));
    }
    // Written again larger: its first clusters stay before "spacer.bin", the
    // rest goes behind it.
    out.files.push_back({"grown.bin", Bytes(3000000, 66)});
    out.files.erase(out.files.begin() + 4);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("src"), out.files.back().bytes));
    ASSERT_TRUE(Tool("ntfscp", {"-q", part, dir.filePath("src"), "/grown.bin"}));
    out.volume = testutil::readFile(part);
    ASSERT_EQ(out.volume.size(), 128 * 1024 * 1024);
    const std::uint64_t spc = static_cast<std::uint8_t>(out.volume[13]);
    out.mftSector = (U32At(out.volume, 48) | (static_cast<std::uint64_t>(U32At(out.volume, 52)) << 32)) * spc;
    out.mirrorSector = (U32At(out.volume, 56) | (static_cast<std::uint64_t>(U32At(out.volume, 60)) << 32)) * spc;
    QFile::remove(part);
}

// Presents the image as disk 0 and its volume at `start` as the current
// volume, the way a partition of a disk is scanned.
class PartitionOfImage {
public:
    PartitionOfImage(const QString& image, std::uint64_t start, std::uint64_t count) : m_disk(image)
    {
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
        VolumeRecord volume;
        volume.diskId = 0x80;
        volume.startSector = start;
        volume.sectorCount = count;
        volume.endSector = start + count - 1;
        volume.fsCode = kFsFat32;
        node.volume = volume;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
    }

private:
    ImageAsDisk m_disk;
};

} // namespace

// A FAT32 volume made where an earlier, larger NTFS volume had started 8 MiB
// further on: its records lie in the FAT volume's free clusters, their
// clusters count from the NTFS volume's start. The files read back whole
// when the remains place that volume; when they do not, the files are
// listed but flagged and nothing is read for them.
TEST(FatDeepScan, NtfsRecordsOfAVolumeThatStartedElsewhereReadBackFromItsOwnStart)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    OldNtfsVolume old;
    ASSERT_NO_FATAL_FAILURE(MakeOldNtfsVolume(dir, old));

    constexpr std::uint64_t kFatStart = 2048;                 // 1 MiB into the disk
    constexpr std::uint64_t kFatSectors = 64 * 2048;          // 64 MiB
    constexpr std::uint64_t kNtfsStart = kFatStart + 16384;   // 8 MiB further on
    const std::uint64_t ntfsSectors = static_cast<std::uint64_t>(old.volume.size()) / 512;

    struct Case {
        const char* remains;
        bool bootSectors;   // destroyed ...
        bool recordZero;
        bool mirror;
        bool indexBlocks;
        bool placed;        // the data can be read
    };
    for (const Case& c : {Case{"everything", false, false, false, false, true},
                          Case{"no boot sector", true, false, false, false, true},
                          Case{"no boot sector nor mirror", true, false, true, false, true},
                          Case{"no copy of record 0", false, true, true, false, true},
                          Case{"no copy of record 0 nor boot sector", true, true, true, false, false},
                          Case{"record 0 alone", true, false, true, true, false}}) {
        SCOPED_TRACE(c.remains);
        QByteArray ntfs = old.volume;
        auto zero = [&ntfs](std::uint64_t sector, int count) {
            ntfs.replace(static_cast<qsizetype>(sector * 512), count * 512, QByteArray(count * 512, '\0'));
        };
        if (c.bootSectors) {
            zero(0, 1);
            zero(ntfsSectors - 1, 1);
        }
        if (c.recordZero)
            zero(old.mftSector, 2);
        if (c.mirror)
            zero(old.mirrorSector, 8);
        if (c.indexBlocks)
            for (std::uint64_t s = 0; s < ntfsSectors; ++s)
                if (ntfs.mid(static_cast<qsizetype>(s * 512), 4) == "INDX")
                    zero(s, 1);
        const QString image = dir.filePath("disk.img");
        QFile::remove(image);
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(static_cast<qint64>((kNtfsStart + ntfsSectors) * 512)));
        }
        WriteAt(image, kNtfsStart * 512, ntfs);
        ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-s", "1", "--offset", QString::number(kFatStart), image,
                                      QString::number(kFatSectors / 2)}));

        PartitionOfImage disk(image, kFatStart, kFatSectors);
        CDosPartition engine;
        RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Reset();
        engine.AttachSource(false);
        GlobalAppInstance().scan.SignatureSearchEnabled = 0;
        engine.DeepScan();
        const std::vector<Listed> listing = ListingOf(sink);
        ASSERT_EQ(engine.volumeStartSector(), kFatStart);
        const std::uint32_t counted = GlobalAppInstance().scan.PartlyUnreadableCount.load();

        std::uint32_t flagged = 0;
        for (const OldNtfsFile& f : old.files) {
            SCOPED_TRACE(f.name);
            const Listed* e = FindPath(listing, QStringLiteral("/NTFS Folders/") + f.name);
            if (!e)
                e = FindPath(listing, QStringLiteral("NTFS Folders/") + f.name);
            ASSERT_NE(e, nullptr) << Describe(listing);
            EXPECT_EQ(e->size, static_cast<std::uint64_t>(f.bytes.size()));
            // Only data kept in the record is read without the volume's place.
            const bool readable = c.placed || f.bytes.size() < 700;
            EXPECT_EQ((e->record.flags & kEntryPartlyUnreadable) != 0, !readable);
            flagged += readable ? 0 : 1;
            bool ok = false;
            const QByteArray back = ReadBack(engine, e->record, &ok);
            EXPECT_EQ(ok, readable);
            EXPECT_EQ(back, readable ? f.bytes : QByteArray()) << back.size() << " bytes read";
        }
        // The system files kept outside their records ($MFT, $LogFile ...)
        // are flagged and counted too; reading the files leaves the counts.
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), counted);
        EXPECT_EQ(counted > flagged, !c.placed);
        EXPECT_EQ(counted, static_cast<std::uint32_t>(std::count_if(listing.begin(), listing.end(), [](const Listed& l) {
                      return (l.record.flags & kEntryPartlyUnreadable) != 0;
                  })));
    }
}

// After the search for folder starts that settles the geometry (about the
// first quarter of the volume), the deep scan reads the data area once: the
// broken-entry pass after the cluster loop reads only the free clusters the
// loop could not rule out, and the carve routines take the pictures' bytes
// from the loop's window instead of reading them from the drive again.
TEST(FatDeepScan, TheDataAreaIsReadOnceAndPicturesAreCarvedFromTheLoopsWindow)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    QTemporaryDir dir;
    QString image, jpeg, png;
    MakeAlbumAndPictures(dir, image, jpeg, png);
    if (::testing::Test::HasFatalFailure())
        return;
    const FatLayout l = LayoutOf(image);
    // Pictures in free clusters, away from the starts of the loop's 8 MiB reads.
    struct Picture {
        QByteArray bytes;
        std::uint64_t offset;
    };
    const std::vector<Picture> pictures{{testutil::readFile(jpeg), l.clusterOffset(20011)},
                                        {testutil::readFile(png), l.clusterOffset(40007)}};
    for (const Picture& p : pictures)
        WriteAt(image, p.offset, p.bytes);
    const std::uint64_t dataStart = l.dataStart() * 512;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(QFileInfo(image).size()) - dataStart;

    DeepScanImage source(image, true);
    test_support::installFailingSource();
    struct Read {
        std::uint64_t offset;
        std::uint64_t bytes;
        bool geometrySearch;   // the first phase, which looks for folder starts
    };
    std::vector<Read> reads;
    // The cluster loop reads ahead on a thread of its own.
    std::mutex readsMutex;
    test_support::failingReads().onReadRange = [&](std::uint64_t offset, std::uint64_t bytes) {
        const std::lock_guard lock(readsMutex);
        reads.push_back({offset, bytes, GlobalAppInstance().scan.PhaseText == QStringLiteral("Phase 1 of 7")});
    };
    CDosPartition engine;
    RecordingSink sink;
    const std::vector<Listed> listing = source.run(engine, sink);
    test_support::failingReads() = {};

    std::uint64_t searched = 0;
    std::uint64_t readInData = 0;
    for (const Read& r : reads) {
        if (r.geometrySearch)
            searched += r.bytes;
        else if (r.offset >= dataStart)
            readInData += r.bytes;
    }
    // The geometry search ends in its first 8 MiB block past a quarter of
    // the volume, once it holds two folder starts.
    const std::uint64_t volumeBytes = static_cast<std::uint64_t>(QFileInfo(image).size());
    EXPECT_GT(searched, 0u);
    EXPECT_LE(searched, volumeBytes / 4 + 2 * (8u << 20)) << searched << " bytes searched";
    // After it, the folder walks read their clusters again; nothing else is
    // read twice.
    EXPECT_LE(readInData, dataBytes + 64 * 1024) << readInData << " bytes read of a data area of " << dataBytes;
    for (const Picture& p : pictures) {
        for (const Read& r : reads)
            EXPECT_NE(r.offset, p.offset) << "a read of " << r.bytes << " bytes at a picture's start";
        bool carved = false;
        for (const Listed& e : listing)
            if (e.path.contains("Raw Data") && !e.folder)
                carved |= ReadBack(engine, e.record) == p.bytes;
        EXPECT_TRUE(carved) << Describe(listing);
    }
    EXPECT_NE(Find(listing, "/Day one"), nullptr) << Describe(listing);
}

namespace {

// A quick-formatted FAT32 volume of 2-sector clusters whose data start is
// odd, so that clusters run over the ends of the search's 8 MiB reads: the
// old ALBUM/Summer/Day one (a file and a picture in it) and a deleted
// OLD/Inner, and in free clusters a JPEG across the end of the search's
// first read, a PNG in its third read and the JPEG again past what the
// search reads.
struct ReplayImage {
    QString image;
    FatLayout layout;
    std::vector<QByteArray> pictures;
    std::vector<std::uint32_t> pictureClusters;
};

void MakeReplayImage(const QTemporaryDir& dir, ReplayImage& out)
{
    out.image = dir.filePath("fat32.img");
    const QStringList format = {"-F", "32", "-s", "2", "-R", "33", "-a"};
    ASSERT_TRUE(Tool("mkfs.fat", format + QStringList{"-C", out.image, "73728"}));
    const QString jpeg = dir.filePath("sea.jpg");
    const QString png = dir.filePath("sky.png");
    ASSERT_TRUE(Tool("convert", {"-size", "300x200", "plasma:fractal", "-seed", "7", jpeg}));
    ASSERT_TRUE(Tool("convert", {"-size", "120x90", "gradient:blue-white", png}));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("n.bin"), Bytes(9000, 4)));
    for (const char* folder : {"::/ALBUM", "::/ALBUM/Summer", "::/ALBUM/Summer/Day one", "::/OLD", "::/OLD/Inner"})
        ASSERT_TRUE(Mtools("mmd", out.image, {folder}));
    ASSERT_TRUE(Mtools("mcopy", out.image, {dir.filePath("n.bin"), "::/ALBUM/Summer/Day one/notes.bin"}));
    ASSERT_TRUE(Mtools("mcopy", out.image, {jpeg, "::/ALBUM/Summer/Day one/sea.jpg"}));
    ASSERT_TRUE(Mtools("mcopy", out.image, {dir.filePath("n.bin"), "::/OLD/Inner/kept.bin"}));
    ASSERT_TRUE(Mtools("mdeltree", out.image, {"::/OLD"}));
    ASSERT_TRUE(Tool("mkfs.fat", format + QStringList{out.image}));
    out.layout = LayoutOf(out.image);
    ASSERT_EQ(out.layout.spc, 2u);
    ASSERT_EQ(out.layout.dataStart() % 2, 1u);
    const auto clusterAt = [&](std::uint64_t sector) {
        return static_cast<std::uint32_t>((sector - out.layout.dataStart()) / out.layout.spc + 2);
    };
    out.pictures = {testutil::readFile(jpeg), testutil::readFile(png), testutil::readFile(jpeg)};
    out.pictureClusters = {clusterAt(16384 - 8), clusterAt(40000), clusterAt(100000)};
    for (std::size_t i = 0; i < out.pictures.size(); ++i)
        WriteAt(out.image, out.layout.clusterOffset(out.pictureClusters[i]), out.pictures[i]);
}

struct LoggedRead {
    std::uint64_t offset;
    std::uint64_t bytes;
    QString phase;
};

// A deep scan with carving of the image, every read logged with its phase,
// the unreadable sectors in `record`; `badSectors`: (first, count) runs
// whose reads fail.
std::vector<LoggedRead> ScanLogged(DeepScanImage& source, CDosPartition& engine, RecordingSink& sink,
                                   UnreadableRanges& record,
                                   const std::vector<std::pair<std::uint64_t, std::uint64_t>>& badSectors = {})
{
    test_support::installFailingSource();
    std::vector<LoggedRead> reads;
    for (const auto& [first, count] : badSectors)
        test_support::failingReads().failSectors(first, count);
    // The cluster loop reads ahead on a thread of its own.
    std::mutex readsMutex;
    test_support::failingReads().onReadRange = [&](std::uint64_t offset, std::uint64_t bytes) {
        const std::lock_guard lock(readsMutex);
        reads.push_back({offset, bytes, GlobalAppInstance().scan.PhaseText});
    };
    {
        const UnreadableRangeScope scope(&record);
        source.run(engine, sink);
    }
    test_support::failingReads() = {};
    return reads;
}

// A scan of the image with sector `bad` unreadable, beside the fixture's own.
struct DamagedScan {
    DamagedScan(DeepScanImage& source, std::uint64_t bad) : reads(ScanLogged(source, engine, sink, record, {{bad, 1}})) {}

    CDosPartition engine;
    RecordingSink sink;
    UnreadableRanges record;
    std::vector<LoggedRead> reads;
};

// Whether `listing` holds a carved file that starts at `cluster` (carved
// files are named after their first sector) and reads back as `bytes`.
bool CarvedAt(CDosPartition& engine, const std::vector<Listed>& listing, const FatLayout& layout,
              std::uint32_t cluster, const QByteArray& bytes)
{
    const QString sector = QStringLiteral("-%1.").arg(layout.clusterOffset(cluster) / 512);
    for (const Listed& e : listing)
        if (e.path.contains("Raw Data") && !e.folder && e.path.contains(sector) && ReadBack(engine, e.record) == bytes)
            return true;
    return false;
}

// Whether two scans reported the same entries in the same order.
::testing::AssertionResult SameEntries(const RecordingSink& a, const RecordingSink& b)
{
    for (std::size_t i = 0; i < std::min(a.entries.size(), b.entries.size()); ++i) {
        const RecordingSink::Entry& x = a.entries[i];
        const RecordingSink::Entry& y = b.entries[i];
        // The shared parts are compared by what they hold.
        const auto same = [](const auto& p, const auto& q) { return p == q || (p && q && *p == *q); };
        if (x.record.encode() != y.record.encode() || !same(x.record.previewRegion, y.record.previewRegion) ||
            !same(x.record.hfsForkBlock, y.record.hfsForkBlock) || x.name != y.name)
            return ::testing::AssertionFailure()
                   << "entry " << i << ": " << x.name.toStdString() << " (id " << x.record.id << ", parent "
                   << x.record.parentId << ", at " << x.record.startLocation << ", flags " << int(x.record.flags)
                   << ") against " << y.name.toStdString() << " (id " << y.record.id << ", parent " << y.record.parentId
                   << ", at " << y.record.startLocation << ", flags " << int(y.record.flags) << ")";
    }
    if (a.entries.size() != b.entries.size())
        return ::testing::AssertionFailure() << a.entries.size() << " entries against " << b.entries.size();
    return ::testing::AssertionSuccess();
}

// The replay image, presented as disk 0, and an engine to scan it with.
class FatDeepScanReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("convert");
        MakeReplayImage(dir, r);
        if (!HasFatalFailure())
            source = std::make_unique<DeepScanImage>(r.image, true);
    }

    QTemporaryDir dir;
    ReplayImage r;
    std::unique_ptr<DeepScanImage> source;
    CDosPartition engine;
    RecordingSink sink;
    UnreadableRanges record;
};

} // namespace

// The search for folder starts reads about the first quarter of the volume
// before the cluster loop runs; the loop takes what it needs of those
// clusters from what the search kept and reads only the few it parses or
// carves. It lists what a loop that reads them all lists (a volume whose
// boot sector cannot be read keeps no record): the same entries, in the
// same order, folders and carved pictures alike.
TEST_F(FatDeepScanReplay, TheClusterLoopTakesTheSearchedClustersFromTheSearchAndListsTheSame)
{
    const std::vector<LoggedRead> reads = ScanLogged(*source, engine, sink, record);
    const std::vector<Listed> listing = ListingOf(sink);
    EXPECT_TRUE(record.empty());

    CDosPartition rereading;
    RecordingSink again;
    UnreadableRanges bootOnly;
    const std::vector<LoggedRead> rereads = ScanLogged(*source, rereading, again, bootOnly, {{0, 1}});
    EXPECT_EQ(bootOnly.ranges(), (std::vector<UnreadableRange>{{0, 1, platform::ReadError::Io}}));
    EXPECT_TRUE(SameEntries(sink, again)) << Describe(listing) << "\nreading again:\n" << Describe(ListingOf(again));

    // What the loop read of the first 16 MiB, which the search read whole.
    const auto loopReads = [&](const std::vector<LoggedRead>& log) {
        std::uint64_t bytes = 0;
        for (const LoggedRead& read : log)
            if (read.phase == QStringLiteral("Phase 6 of 7") && read.offset < (16u << 20))
                bytes += std::min<std::uint64_t>(read.bytes, (16u << 20) - read.offset);
        return bytes;
    };
    EXPECT_GE(loopReads(rereads), 15u << 20);
    EXPECT_LE(loopReads(reads), 2u << 20) << "the loop read again " << loopReads(reads) << " bytes";

    EXPECT_NE(Find(listing, "/Day one/notes.bin"), nullptr) << Describe(listing);
    // The deleted folder's file, its name's first letter lost.
    EXPECT_NE(Find(listing, "/Inner/Xept.bin"), nullptr) << Describe(listing);
    for (std::size_t i = 0; i < r.pictures.size(); ++i)
        EXPECT_TRUE(CarvedAt(engine, listing, r.layout, r.pictureClusters[i], r.pictures[i]))
            << "picture " << i << "\n" << Describe(listing);
}

// A sector the search could not read is on the scan's record once: the
// cluster loop, which takes that part of the volume from the search, does
// not ask for it again, and lists what it lists without it.
TEST_F(FatDeepScanReplay, AnUnreadableSectorTheSearchMetIsNotReadAgainByTheClusterLoop)
{
    ScanLogged(*source, engine, sink, record);

    // Free clusters of zeros in the PNG's 8 MiB read of the search.
    for (const std::uint64_t bad : {std::uint64_t{40000 - 100}, std::uint64_t{40000 + 1000}}) {
        DamagedScan damaged(*source, bad);
        EXPECT_EQ(damaged.record.ranges(), (std::vector<UnreadableRange>{{bad, 1, platform::ReadError::Io}}));
        int alone = 0;
        int inLoop = 0;
        for (const LoggedRead& read : damaged.reads) {
            const bool touches = read.offset <= bad * 512 && bad * 512 < read.offset + read.bytes;
            alone += touches && read.bytes == 512 && read.phase == QStringLiteral("Phase 1 of 7");
            inLoop += touches && read.phase == QStringLiteral("Phase 6 of 7");
        }
        EXPECT_EQ(alone, 1) << bad;
        EXPECT_EQ(inLoop, 0) << bad;
        EXPECT_TRUE(SameEntries(sink, damaged.sink)) << bad << "\n" << Describe(ListingOf(damaged.sink));
    }
}

// A run of sectors that cannot be read across the end of what the search
// reads (a disk that fails from there on for a while) is kept as one run:
// the scan ends, with the run on its record and the folders before it listed.
TEST_F(FatDeepScanReplay, ARunOfUnreadableSectorsAcrossTheSearchsEndLeavesTheScanWhole)
{
    ScanLogged(*source, engine, sink, record, {{60000, 10000}});
    EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{60000, 10000, platform::ReadError::Io}}));
    const std::vector<Listed> listing = ListingOf(sink);
    const Listed* notes = Find(listing, "/Day one/notes.bin");
    ASSERT_NE(notes, nullptr) << Describe(listing);
    EXPECT_EQ(ReadBack(engine, notes->record), Bytes(9000, 4));
}

// Past what the search recorded, the cluster loop reads its 8 MiB blocks
// (8192 clusters of this volume, from cluster 2) one ahead of its work.
// Pictures across a block's end, at a block's first cluster and ending at
// a block's last are carved whole and byte-identical, and a sector that
// cannot be read in a block with a picture is asked for alone once by the
// loop and on the scan's record once, the listing otherwise the same as
// without it.
TEST_F(FatDeepScanReplay, PicturesAtTheLoopsBlockEdgesAndABadSectorBesideThemComeBackWhole)
{
    constexpr std::uint32_t kBlockClusters = 8192;
    const auto edge = [](std::uint32_t k) { return 2 + k * kBlockClusters; };
    const auto clustersOf = [&](const QByteArray& bytes) {
        return static_cast<std::uint32_t>((bytes.size() + r.layout.spc * 512 - 1) / (r.layout.spc * 512));
    };
    // The search reads the volume's first four blocks of 8 MiB.
    ASSERT_GT(r.layout.clusterOffset(edge(4)), 4u * (8u << 20));
    const QByteArray& jpeg = r.pictures[0];
    const QByteArray& png = r.pictures[1];
    struct Picture {
        QByteArray bytes;
        std::uint32_t cluster;
    };
    const std::vector<Picture> pictures{
        {jpeg, edge(5) - 3},                     // across the end of block 4
        {png, edge(7)},                          // at the start of block 7
        {jpeg, edge(8) - clustersOf(jpeg)},      // ending with block 7
    };
    for (const Picture& p : pictures)
        WriteAt(r.image, r.layout.clusterOffset(p.cluster), p.bytes);
    // Zeros in block 4, before the first picture.
    const std::uint64_t bad = r.layout.clusterOffset(edge(5) - 2000) / 512;
    source.reset();
    source = std::make_unique<DeepScanImage>(r.image, true);

    ScanLogged(*source, engine, sink, record);
    EXPECT_TRUE(record.empty());
    DamagedScan damaged(*source, bad);
    EXPECT_EQ(damaged.record.ranges(), (std::vector<UnreadableRange>{{bad, 1, platform::ReadError::Io}}));
    // In the loop: read ahead with its block, the block not read whole a
    // second time, the sector asked for alone once.
    int alone = 0;
    int whole = 0;
    for (const LoggedRead& read : damaged.reads) {
        if (read.phase != QStringLiteral("Phase 6 of 7") || read.offset > bad * 512 ||
            bad * 512 >= read.offset + read.bytes)
            continue;
        alone += read.bytes == 512;
        whole += read.bytes == kBlockClusters * r.layout.spc * 512;
    }
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(whole, 1);
    EXPECT_TRUE(SameEntries(sink, damaged.sink)) << Describe(ListingOf(damaged.sink));

    const std::vector<Listed> listing = ListingOf(damaged.sink);
    for (const Picture& p : pictures)
        EXPECT_TRUE(CarvedAt(damaged.engine, listing, r.layout, p.cluster, p.bytes))
            << "picture at cluster " << p.cluster << "\n" << Describe(listing);
}

// An image cut short inside one of the loop's blocks (its boot sector still
// counts the whole volume): the missing end is recorded as one range, the
// blocks past the cut are zeros that no read asks the device for (one read
// of the first missing sector tells why the source ends), and what lies
// before it is listed and carved.
TEST_F(FatDeepScanReplay, AVolumeCutShortInsideABlockIsScannedUpToTheCut)
{
    const std::uint64_t cut = (60u << 20) + 7 * 512;
    ASSERT_LT(r.layout.clusterOffset(r.pictureClusters[2]) + static_cast<std::uint64_t>(r.pictures[2].size()), cut);
    const QByteArray boot = testutil::readFile(r.image).left(512);
    const std::uint64_t total = U16At(boot, 0x13) != 0 ? U16At(boot, 0x13) : U32At(boot, 0x20);
    ASSERT_TRUE(QFile::resize(r.image, static_cast<qint64>(cut)));
    source.reset();
    source = std::make_unique<DeepScanImage>(r.image, true);

    const std::vector<LoggedRead> reads = ScanLogged(*source, engine, sink, record);
    EXPECT_EQ(record.ranges(),
              (std::vector<UnreadableRange>{{cut / 512, total - cut / 512, platform::ReadError::Truncated}}));
    for (const LoggedRead& read : reads) {
        if (read.offset == cut && read.bytes == 512)
            continue;
        EXPECT_LE(read.offset + read.bytes, cut) << read.offset << " " << read.bytes << " " << read.phase.toStdString();
    }
    const std::vector<Listed> listing = ListingOf(sink);
    EXPECT_NE(Find(listing, "/Day one/notes.bin"), nullptr) << Describe(listing);
    EXPECT_TRUE(CarvedAt(engine, listing, r.layout, r.pictureClusters[2], r.pictures[2])) << Describe(listing);
}

// Past what the search recorded, the cluster loop's readers rate each
// cluster of a block they read whole, and the loop looks only at those
// whose bytes it needs; a block with a sector that cannot be read is looked
// at cluster by cluster on the loop's own thread. With such a sector (in
// zeros) in every block past the search's, the scan lists what it lists
// when every block was rated: the same entries in the same order, the same
// pictures carved whole, a copied folder start met by the loop listed, and
// each sector on the record once.
TEST_F(FatDeepScanReplay, TheLoopsRatedBlocksListWhatBlocksLookedAtClusterByClusterList)
{
    constexpr std::uint32_t kBlockClusters = 8192;
    const auto edge = [](std::uint32_t k) { return 2 + k * kBlockClusters; };
    // The search reads the volume's first four blocks of 8 MiB.
    ASSERT_GT(r.layout.clusterOffset(edge(4)), 4u * (8u << 20));
    const QByteArray& jpeg = r.pictures[0];
    const QByteArray& png = r.pictures[1];
    WriteAt(r.image, r.layout.clusterOffset(edge(5) + 17), png);
    WriteAt(r.image, r.layout.clusterOffset(edge(6) - 1), jpeg);   // across blocks 5 and 6
    // A copy of the first folder start whose ".." is the root, its "."
    // entry naming the copy's cluster: the loop lists it under the root.
    QByteArray bytes = testutil::readFile(r.image);
    const std::uint32_t clusterBytes = r.layout.spc * 512;
    QByteArray folder;
    for (qsizetype at = static_cast<qsizetype>(r.layout.clusterOffset(2)); at + clusterBytes <= bytes.size(); at += clusterBytes) {
        const char* s = bytes.constData() + at;
        if (std::memcmp(s, ".          ", 11) == 0 && std::memcmp(s + 32, "..         ", 11) == 0 && U16At(bytes, static_cast<int>(at + 32 + 26)) == 0 &&
            U16At(bytes, static_cast<int>(at + 32 + 20)) == 0) {
            folder = bytes.mid(at, clusterBytes);
            break;
        }
    }
    ASSERT_FALSE(folder.isEmpty());
    const std::uint32_t copy = edge(7) + 100;
    folder[26] = static_cast<char>(copy & 0xFF);
    folder[27] = static_cast<char>((copy >> 8) & 0xFF);
    folder[20] = static_cast<char>((copy >> 16) & 0xFF);
    folder[21] = static_cast<char>((copy >> 24) & 0xFF);
    WriteAt(r.image, r.layout.clusterOffset(copy), folder);
    source.reset();
    source = std::make_unique<DeepScanImage>(r.image, true);

    // A sector of zeros in the middle of each block past the search's.
    bytes = testutil::readFile(r.image);
    const std::uint64_t volumeSectors = static_cast<std::uint64_t>(bytes.size()) / 512;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bad;
    std::vector<UnreadableRange> expected;
    for (std::uint32_t k = 4; r.layout.clusterOffset(edge(k)) / 512 < volumeSectors; ++k) {
        std::uint64_t s = r.layout.clusterOffset(edge(k) + kBlockClusters / 2) / 512;
        while (s < volumeSectors && bytes.mid(static_cast<qsizetype>(s * 512), 512) != QByteArray(512, '\0'))
            s += 7;
        if (s >= volumeSectors)
            break;
        bad.emplace_back(s, 1);
        expected.push_back({s, 1, platform::ReadError::Io});
    }
    ASSERT_GE(bad.size(), 4u);

    ScanLogged(*source, engine, sink, record);
    EXPECT_TRUE(record.empty());
    CDosPartition damaged;
    RecordingSink damagedSink;
    UnreadableRanges damagedRecord;
    ScanLogged(*source, damaged, damagedSink, damagedRecord, bad);
    EXPECT_EQ(damagedRecord.ranges(), expected);
    EXPECT_TRUE(SameEntries(sink, damagedSink)) << Describe(ListingOf(sink)) << "\nwith unreadable sectors:\n"
                                                << Describe(ListingOf(damagedSink));

    const std::vector<Listed> listing = ListingOf(sink);
    bool copied = false;
    for (const Listed& e : listing)
        copied |= e.folder && e.record.startLocation == copy;
    EXPECT_TRUE(copied) << Describe(listing);
    EXPECT_TRUE(CarvedAt(engine, listing, r.layout, edge(5) + 17, png)) << Describe(listing);
    EXPECT_TRUE(CarvedAt(engine, listing, r.layout, edge(6) - 1, jpeg)) << Describe(listing);
    const std::vector<Listed> damagedListing = ListingOf(damagedSink);
    EXPECT_TRUE(CarvedAt(damaged, damagedListing, r.layout, edge(5) + 17, png)) << Describe(damagedListing);
    EXPECT_TRUE(CarvedAt(damaged, damagedListing, r.layout, edge(6) - 1, jpeg)) << Describe(damagedListing);
}

// The block reader of the FAT scan loops on an image file, which several
// threads read ahead at once: each block taken holds the image's bytes,
// also after a jump over blocks read ahead; the look runs on each block
// read whole (the one set later on the blocks read from then on) and its
// notes come with the block; a block with a sector that cannot be read
// comes without notes, read again on the loop's thread, the sector alone
// zeros and named by bad().
TEST(FatBlockReader, BlocksReadAheadOnSeveralThreadsHoldTheImagesBytesAndTheirLooksNotes)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const QString image = dir.filePath("fat32.img");
    ASSERT_TRUE(Tool("mkfs.fat", {"-F", "32", "-C", image, "40960"}));
    // Distinct bytes past the first MiB, some sectors starting with 'M'.
    QByteArray bytes = testutil::readFile(image);
    const QByteArray filler = Bytes(static_cast<int>(bytes.size() - (1 << 20)), 11);
    bytes.replace(1 << 20, filler.size(), filler);
    for (qsizetype s = (1 << 20) + 512 * 5; s < bytes.size(); s += 512 * 4099)
        bytes[s] = 'M';
    WriteAt(image, 0, bytes);
    constexpr std::uint32_t kSectors = 16384;
    const std::uint64_t blocks = static_cast<std::uint64_t>(bytes.size()) / 512 / kSectors;
    ASSERT_EQ(blocks, 5u);

    ImageAsDisk disk(image);
    test_support::installFailingSource();
    const std::uint64_t bad = 4 * kSectors + 777;
    test_support::failingReads().failSectors(bad);
    CDosPartition engine;
    engine.Reset();
    engine.AttachSource(false);
    EXPECT_GT(FatBlockReader::ReadersFor(engine), 1);

    // Marks the sectors that start with `letter`; a flag per 8 sectors.
    const auto look = [](char letter) {
        return [letter](const std::uint8_t* data, const FatBlockReader::Place& at, FatBlockReader::Notes& notes) {
            for (std::uint32_t i = 0; i < at.sectors; ++i)
                if (data[i * 512] == static_cast<std::uint8_t>(letter))
                    notes.mark(i);
            const std::span<std::uint8_t> flags = notes.setFlags(0, at.sectors / 8);
            for (std::size_t u = 0; u < flags.size(); ++u)
                flags[u] = data[u * 8 * 512 + 3];
        };
    };
    const auto expectNotes = [&](const FatBlockReader::Block& block, std::uint64_t k, char letter) {
        ASSERT_NE(block.notes, nullptr) << k;
        const char* at = bytes.constData() + k * kSectors * 512;
        std::vector<std::uint32_t> marks;
        for (std::uint32_t i = 0; i < kSectors; ++i)
            if (at[i * 512] == letter)
                marks.push_back(i);
        const std::span<const std::uint32_t> noted = block.notes->marks();
        EXPECT_EQ(std::vector<std::uint32_t>(noted.begin(), noted.end()), marks) << k;
        EXPECT_EQ(block.notes->firstSector(), 0u) << k;
        ASSERT_EQ(block.notes->flags().size(), kSectors / 8) << k;
        for (std::size_t u = 0; u < block.notes->flags().size(); ++u)
            ASSERT_EQ(block.notes->flags()[u], static_cast<std::uint8_t>(at[u * 8 * 512 + 3])) << k << " " << u;
    };
    const auto sameBytes = [&](const FatBlockReader::Block& block, std::uint64_t k) {
        return std::memcmp(block.data, bytes.constData() + k * kSectors * 512, kSectors * 512) == 0;
    };

    FatBlockReader::Buffers kept;
    FatBlockReader reader(
        engine, std::uint64_t{0},
        [blocks](std::uint64_t k) -> std::optional<std::uint64_t> {
            if (k + 1 < blocks)
                return k + 1;
            return std::nullopt;
        },
        kSectors * 512, [](std::uint64_t k) { return FatBlockReader::Place{k * kSectors, kSectors}; }, true, &kept,
        look('M'));
    const FatBlockReader::Block first = reader.take(0);
    EXPECT_TRUE(first.whole);
    EXPECT_TRUE(reader.bad().empty());
    EXPECT_TRUE(sameBytes(first, 0));
    expectNotes(first, 0, 'M');
    // Blocks 1 and 2 are passed over; block 3 may have been read before
    // the new look was set.
    reader.setLook(look('\0'));
    const FatBlockReader::Block third = reader.take(3);
    EXPECT_TRUE(third.whole);
    EXPECT_TRUE(sameBytes(third, 3));
    ASSERT_NE(third.notes, nullptr);
    if (!third.notes->marks().empty() && bytes[3 * kSectors * 512 + third.notes->marks()[0] * 512] == 'M')
        expectNotes(third, 3, 'M');
    else
        expectNotes(third, 3, '\0');

    const FatBlockReader::Block last = reader.take(4);
    EXPECT_FALSE(last.whole);
    EXPECT_EQ(last.notes, nullptr);
    std::vector<bool> expectedBad(kSectors, false);
    expectedBad[bad - 4 * kSectors] = true;
    EXPECT_EQ(reader.bad(), expectedBad);
    QByteArray lastBytes = bytes.mid(4 * kSectors * 512, kSectors * 512);
    lastBytes.replace(static_cast<qsizetype>((bad - 4 * kSectors) * 512), 512, QByteArray(512, '\0'));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last.data), lastBytes.size()), lastBytes);
    test_support::failingReads() = {};
}
