// Lost-volume files: golden files written by scaninfo's make_golden.py from
// the offset tables load to the expected volumes and are reproduced byte for
// byte by the writer; crafted and truncated files are refused; the file
// reader takes regular files only; a failed write leaves nothing behind;
// the reader's reasons are given in the program's language.
#include "lostpartition/lost_volume_file.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "resources/resources.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace lostvolume;

namespace {

constexpr int kBody = 3584;

void put32(QByteArray& b, int offset, std::uint32_t v) { bytes::putLe32(reinterpret_cast<std::uint8_t*>(b.data()) + offset, v); }
void put16(QByteArray& b, int offset, std::uint16_t v) { bytes::putLe16(reinterpret_cast<std::uint8_t*>(b.data()) + offset, v); }

void putUtf16(QByteArray& b, int offset, const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        put16(b, offset + 2 * i, text.at(i).unicode());
}

const QDateTime kSaved(QDate(2024, 5, 3), QTime(14, 5, 9));

class LostVolumeFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_EQ(testutil::run(QStringLiteral("python3"), {QStringLiteral(QDR_GOLDEN_SCRIPT), dir_->path()}), 0);
    }
    static void TearDownTestSuite() { delete dir_; }
    static QString goldenPath(const char* name) { return dir_->path() + "/" + name + ".dat"; }
    static QByteArray golden(const char* name) { return testutil::readFile(goldenPath(name)); }
    QString path(const QString& name) const { return tmp.filePath(name); }
    // A FIFO, and a file one byte larger than any lost-volume file.
    void makeUnreadable(QString& fifo, QString& large) const
    {
        fifo = path(QStringLiteral("fifo"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        large = path(QStringLiteral("large"));
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(limits::kMaxLostVolumeFileBytes + 1));   // sparse
    }

    static QTemporaryDir* dir_;
    QTemporaryDir tmp;
};
QTemporaryDir* LostVolumeFileTest::dir_ = nullptr;

DriveListNode& addDisk(DriveList& list, std::uint8_t kind, std::uint16_t id, std::uint8_t number, const char* name,
                       const char* size)
{
    DriveListNode& n = list.append(kind, id);
    DiskRecord r;
    r.driveNumber = number;
    r.totalSectors = 1u << 24;
    r.bytesPerSector = 512;
    r.sizeText = QString::fromLatin1(size);
    n.disk = r;
    n.name = QString::fromLatin1(name);
    n.sizeText = QByteArray(size);
    return n;
}

VolumeRecord foundVolume(const char* root, const char* fs, const char* size, std::uint8_t disk, std::uint64_t start,
                         std::uint64_t count, std::uint8_t fsCode, std::uint8_t family)
{
    VolumeRecord v;
    v.rootPath = QString::fromLatin1(root);
    v.totalBytes = count * 512;
    v.fsName = QString::fromLatin1(fs);
    v.diskId = disk;
    v.startSector = start;
    v.sectorCount = count;
    v.endSector = start + count - 1;
    v.fsCode = fsCode;
    v.fsFamily = family;
    v.sizeText = QString::fromLatin1(size);
    return v;
}

// The drive lists the golden files were saved from.
std::unique_ptr<DriveList> emptySearchList()
{
    auto list = std::make_unique<DriveList>();
    addDisk(*list, kFixedDisk, 0, 0x80, "WDC WD10EZEX (WX1)", "931.51 GB");
    return list;
}

std::unique_ptr<DriveList> ntfsList()
{
    auto list = emptySearchList();
    DriveListNode& n = list->append(kLostVolumeQuick, 257);
    n.flags = 0x10;
    n.volume = foundVolume("Std Vol 1", "NTFS", "100.00 MB", 0x80, 2048, 204800, kFsNtfs, kFamilyNtfs);
    n.volume->mftSector = 4;
    n.volume->mftMirrorSector = 102399;
    n.volume->ntfsSectorsPerCluster = 8;
    return list;
}

std::unique_ptr<DriveList> fatGroupList()
{
    auto list = emptySearchList();
    addDisk(*list, kRemovableDisk, 4, 0x81, "Drive 0", "7.45 GB");
    // A volume of another kind is not stored.
    DriveListNode& other = list->append(kVolume, 258);
    other.volume = VolumeRecord {};
    DriveListNode& n = list->append(kLostVolumeDeep, 260);
    n.flags = 0x10;
    n.volume = foundVolume("Adv Vol 1", "FAT32", "1.00 GB", 0x81, 63, 2097152, kFsFat32, kFamilyFat);
    n.volume->fatSize = 2044;
    n.volume->reservedSectors = 32;
    n.volume->sectorsPerCluster = 8;
    n.volume->rootCluster = 2;
    n.volume->extraList = {2, 17, 4711};
    n.volume->extraCount = 3;
    return list;
}

TEST_F(LostVolumeFileTest, TheWriterReproducesTheGoldenFilesByteForByte)
{
    struct Case {
        const char* name;
        std::unique_ptr<DriveList> list;
    };
    Case cases[] = {{"lost-empty", emptySearchList()}, {"lost-ntfs", ntfsList()}, {"lost-fat-group", fatGroupList()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const scaninfo::ScanInfoWriteResult written = encodeLostVolumeFile(*c.list, kSaved, QLocale::c());
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        const QByteArray want = golden(c.name);
        ASSERT_EQ(written.bytes.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i)
            ASSERT_EQ(written.bytes.at(i), want.at(i)) << "first difference at byte " << i;
    }
    EXPECT_EQ(golden("lost-empty").size(), 3584);
}

TEST_F(LostVolumeFileTest, TheGoldenFilesLoadToTheExpectedVolumes)
{
    const LostVolumeReadResult empty = readLostVolumeFile(goldenPath("lost-empty"));
    ASSERT_TRUE(empty.file) << empty.error.toStdString();
    EXPECT_TRUE(empty.file->volumes.empty());
    EXPECT_TRUE(empty.file->source.SourceName.isEmpty());
    EXPECT_EQ(empty.file->source.DateText, QStringLiteral("3-5-2024 Fri 14:05:09"));

    const LostVolumeReadResult ntfs = readLostVolumeFile(goldenPath("lost-ntfs"));
    ASSERT_TRUE(ntfs.file) << ntfs.error.toStdString();
    EXPECT_EQ(ntfs.file->source.SourceName, QStringLiteral("WDC WD10EZEX (WX1)"));
    EXPECT_EQ(ntfs.file->source.Label, QByteArray("931.51 GB"));
    EXPECT_EQ(ntfs.file->source.NodeType, kFixedDisk);
    ASSERT_EQ(ntfs.file->volumes.size(), 1u);
    const DriveListNode& n = ntfs.file->volumes[0];
    EXPECT_EQ(n.kind, kLostVolumeQuick);
    EXPECT_EQ(n.id, 257);
    EXPECT_EQ(n.flags, 1) << "marked as loaded from a file";
    EXPECT_TRUE(n.name.isEmpty());
    EXPECT_TRUE(n.imagePath.isEmpty());
    ASSERT_TRUE(n.volume);
    EXPECT_EQ(*n.volume, *ntfsList()->findById(257)->volume);

    const LostVolumeReadResult fat = readLostVolumeFile(goldenPath("lost-fat-group"));
    ASSERT_TRUE(fat.file) << fat.error.toStdString();
    EXPECT_EQ(fat.file->source.SourceName, QStringLiteral("Drive 0"));
    EXPECT_EQ(fat.file->source.NodeType, kRemovableDisk);
    ASSERT_EQ(fat.file->volumes.size(), 1u);
    const DriveListNode& g = fat.file->volumes[0];
    EXPECT_EQ(g.kind, kLostVolumeDeep);
    EXPECT_EQ(g.id, 260);
    ASSERT_TRUE(g.volume);
    EXPECT_EQ(g.volume->extraList, (std::vector<std::uint32_t> {2, 17, 4711}));
    EXPECT_EQ(g.volume->extraCount, 3u);
    EXPECT_EQ(*g.volume, *fatGroupList()->findById(260)->volume);
}

TEST_F(LostVolumeFileTest, AnImageVolumeKeepsItsImageWhenItIsARegularFile)
{
    const QString image = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(image, QByteArray(4096, '\0')));
    auto list = std::make_unique<DriveList>();
    DriveListNode& disk = list->append(kImageFixedDisk, 1);
    disk.imagePath = image;
    disk.sizeText = "4.00 KB";
    DriveListNode& n = list->append(kImageLostVolumeQuick, 257);
    n.imagePath = image;
    n.name = QStringLiteral("not kept");
    n.volume = foundVolume("Std Vol 1", "FAT16", "2.00 KB", 0xFF, 1, 4, kFsFat16, kFamilyFat);
    const auto written = encodeLostVolumeFile(*list, kSaved, QLocale::c());
    ASSERT_TRUE(written.ok());
    const LostVolumeReadResult read = decodeLostVolumeFile(written.bytes);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->source.SourceName, image);
    EXPECT_EQ(read.file->source.NodeType, kImageFixedDisk);
    ASSERT_EQ(read.file->volumes.size(), 1u);
    EXPECT_EQ(read.file->volumes[0].imagePath, image);
    EXPECT_TRUE(read.file->volumes[0].name.isEmpty());
}

// The search's unreadable ranges go with the volumes and come back; a
// file written without them reads an empty record.
TEST_F(LostVolumeFileTest, TheSearchsUnreadableRangesComeBack)
{
    auto list = std::make_unique<DriveList>();
    addDisk(*list, kFixedDisk, 0, 0x80, "WDC WD10EZEX (WX1)", "931.51 GB");
    list->append(kLostVolumeQuick, 257).volume =
        foundVolume("Std Vol 1", "NTFS", "100.00 MB", 0x80, 2048, 204800, kFsNtfs, kFamilyNtfs);
    UnreadableRanges unreadable;
    unreadable.add(4096, 2048, platform::ReadError::Io);
    unreadable.add(131000, 72, platform::ReadError::BeyondEnd);
    const auto with = encodeLostVolumeFile(*list, kSaved, QLocale::c(), &unreadable);
    ASSERT_TRUE(with.ok()) << with.error.toStdString();
    const LostVolumeReadResult read = decodeLostVolumeFile(with.bytes);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->volumes.size(), 1u);
    EXPECT_EQ(read.file->unreadable, unreadable);

    const auto without = encodeLostVolumeFile(*list, kSaved, QLocale::c());
    ASSERT_TRUE(without.ok());
    EXPECT_EQ(with.bytes.left(without.bytes.size()), without.bytes);
    const LostVolumeReadResult plain = decodeLostVolumeFile(without.bytes);
    ASSERT_TRUE(plain.file) << plain.error.toStdString();
    EXPECT_TRUE(plain.file->unreadable.empty());
}

// A volume found from its boot sector that took over the folder clusters
// the deep search met at its start (kinds 2 and 13) keeps them through a
// save and a load. The body stays as the format lays it out (no extra array
// after such a volume's record, its count stored as 0): the lists follow the
// volumes in a block of their own, before the unreadable ranges, so that a
// reader of the body alone finds every entry where it expects it. A damaged
// block is refused like any damaged part of the file.
TEST_F(LostVolumeFileTest, TheFoldersAVolumeFoundFromItsBootSectorTookComeBack)
{
    const QString image = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(image, QByteArray(4096, '\0')));
    const auto makeList = [&](bool withFolders) {
        auto list = std::make_unique<DriveList>();
        addDisk(*list, kFixedDisk, 0, 0x80, "WDC WD10EZEX (WX1)", "931.51 GB");
        DriveListNode& kept = list->append(kLostVolumeQuick, 257);
        kept.volume = foundVolume("Std Vol 1", "FAT32", "1.00 GB", 0x80, 2048, 2097152, kFsFat32, kFamilyFat);
        DriveListNode& plain = list->append(kLostVolumeQuick, 258);
        plain.volume = foundVolume("Std Vol 2", "NTFS", "100.00 MB", 0x80, 4196352, 204800, kFsNtfs, kFamilyNtfs);
        DriveListNode& deep = list->append(kLostVolumeDeep, 259);
        deep.volume = foundVolume("Adv Vol 3", "FAT32", "1.00 GB", 0x80, 6293504, 2097152, kFsFat32, kFamilyFat);
        deep.volume->fatSize = 2044;
        deep.volume->reservedSectors = 32;
        deep.volume->sectorsPerCluster = 8;
        deep.volume->rootCluster = 2;
        deep.volume->extraList = {3, 4, 5, 6};
        DriveListNode& imaged = list->append(kImageLostVolumeQuick, 260);
        imaged.imagePath = image;
        imaged.volume = foundVolume("Std Vol 4", "FAT", "2.00 KB", 0xFF, 1, 4, kFsFat16, kFamilyFat);
        if (withFolders) {
            kept.volume->extraList = {5, 9, 77, 4711};
            imaged.volume->extraList = {3};
        }
        return list;
    };
    UnreadableRanges unreadable;
    unreadable.add(4096, 2048, platform::ReadError::Io);
    const auto with = encodeLostVolumeFile(*makeList(true), kSaved, QLocale::c(), &unreadable);
    ASSERT_TRUE(with.ok()) << with.error.toStdString();
    const auto bodyOnly = encodeLostVolumeFile(*makeList(false), kSaved, QLocale::c());
    ASSERT_TRUE(bodyOnly.ok());
    // The volumes' part of the file is the one written without the lists:
    // the lists come after it.
    ASSERT_GT(with.bytes.size(), bodyOnly.bytes.size());
    EXPECT_EQ(with.bytes.left(bodyOnly.bytes.size()), bodyOnly.bytes);
    EXPECT_EQ(with.bytes.mid(bodyOnly.bytes.size() + 1, 4), QByteArray(scaninfo::kFolderListBlockTag));

    const LostVolumeReadResult read = decodeLostVolumeFile(with.bytes);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->unreadable, unreadable);
    ASSERT_EQ(read.file->volumes.size(), 4u);
    const std::vector<std::vector<std::uint32_t>> folders{{5, 9, 77, 4711}, {}, {3, 4, 5, 6}, {3}};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(read.file->volumes[i].volume);
        EXPECT_EQ(read.file->volumes[i].volume->extraList, folders[i]);
        EXPECT_EQ(read.file->volumes[i].volume->extraCount, folders[i].size());
    }
    // Saved again as it was loaded, the file is the same (but for the mark
    // of a node loaded from a file).
    DriveList reloaded;
    addDisk(reloaded, kFixedDisk, 0, 0x80, "WDC WD10EZEX (WX1)", "931.51 GB");
    for (const DriveListNode& n : read.file->volumes) {
        DriveListNode& copy = reloaded.append(n.kind, n.id);
        copy = n;
        copy.next = nullptr;
        copy.flags = 0;
    }
    const auto again = encodeLostVolumeFile(reloaded, kSaved, QLocale::c(), &unreadable);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.bytes.mid(kBody), with.bytes.mid(kBody));

    // Damaged lists. The block starts at `at`: zero byte, tag, length, then
    // version, three zeros and the list count; the first list (of the
    // volume at index 0) follows.
    const int at = static_cast<int>(bodyOnly.bytes.size());
    const int payload = at + 9;
    const int first = payload + 8;
    const int second = first + 8 + 4 * 4;   // the image volume's list, index 3
    const QByteArray good = with.bytes;
    const auto changed = [&](auto change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"unknown version", changed([&](QByteArray& b) { b[payload] = 2; })},
        {"more lists than the block holds", changed([&](QByteArray& b) { put32(b, payload + 4, 3); })},
        {"fewer lists than the block holds", changed([&](QByteArray& b) { put32(b, payload + 4, 1); })},
        {"a list of a volume whose body holds its folders", changed([&](QByteArray& b) { put32(b, second, 2); })},
        {"a volume listed twice", changed([&](QByteArray& b) { put32(b, second, 0); })},
        {"a volume past the last", changed([&](QByteArray& b) { put32(b, second, 4); })},
        {"an empty list", changed([&](QByteArray& b) { put32(b, second + 4, 0); })},
        {"a list longer than the block", changed([&](QByteArray& b) { put32(b, first + 4, 0xFFFFFFFFu); })},
        {"a list past the limit", changed([&](QByteArray& b) {
             put32(b, first + 4, static_cast<std::uint32_t>(limits::kMaxLostGroupClusters + 1));
         })},
        {"a second block", [&] {
             const int blockBytes = 9 + static_cast<int>(bytes::le32(reinterpret_cast<const std::uint8_t*>(good.constData()) + at + 5));
             QByteArray b = good;
             b.insert(at, good.mid(at, blockBytes));
             return b;
         }()},
        {"cut inside the block", good.left(second + 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LostVolumeReadResult bad = decodeLostVolumeFile(c.bytes);
        EXPECT_FALSE(bad.file);
        EXPECT_FALSE(bad.error.isEmpty());
    }
}

// Crafted and damaged files: each is refused, quickly and without taking
// more memory than the file's own bytes.
TEST_F(LostVolumeFileTest, CraftedFilesAreRefused)
{
    const QString fifo = path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray fat = golden("lost-fat-group");
    const int node = kBody;
    const int volume = kBody + 960;
    const int extra = volume + 442;

    auto imageVolume = [&](const QString& image) {
        QByteArray b = fat;
        b[node + 7] = static_cast<char>(kImageLostVolumeDeep);
        putUtf16(b, node + 12, image);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    auto with = [&](const char* what, auto change) {
        QByteArray b = fat;
        change(b);
        cases.push_back({what, b});
    };
    with("huge extraCount", [&](QByteArray& b) { put32(b, volume + 326, 0xFFFFFFFFu); });
    with("extraCount one past the end", [&](QByteArray& b) { put32(b, volume + 326, 4); });
    with("record count past the end", [&](QByteArray& b) { put16(b, 100, 2); });
    with("largest record count", [&](QByteArray& b) { put16(b, 100, 0xFFFF); });
    with("node of a volume", [&](QByteArray& b) { b[node + 7] = static_cast<char>(kVolume); });
    with("node of a disk", [&](QByteArray& b) { b[node + 7] = static_cast<char>(kFixedDisk); });
    with("node of a disk image", [&](QByteArray& b) { b[node + 7] = static_cast<char>(kImageFixedDisk); });
    with("unknown node kind", [&](QByteArray& b) { b[node + 7] = static_cast<char>(200); });
    with("saved-scan kind", [&](QByteArray& b) { b[3144] = 11; });
    with("damaged banner", [&](QByteArray& b) { b[110] = 'x'; });
    with("damaged fixed text", [&](QByteArray& b) { b[235] = '#'; });
    with("bytes after the last volume", [&](QByteArray& b) { b += QByteArray(4, '\0'); });
    // FAT geometries a scan of the volume could not trust.
    with("FAT size of 2^32 - 1", [&](QByteArray& b) { put32(b, volume + 307, 0xFFFFFFFFu); });
    with("FAT size past the volume", [&](QByteArray& b) { put32(b, volume + 307, 2000000); });
    with("FAT size 0", [&](QByteArray& b) { put32(b, volume + 307, 0); });
    with("3 sectors per cluster", [&](QByteArray& b) { b[volume + 317] = 3; });
    with("no FAT type", [&](QByteArray& b) { b[volume + 301] = 9; });
    with("reserved sectors past the volume", [&](QByteArray& b) { put32(b, volume + 311, 0xFFFFFF00u); });
    cases.push_back({"image volume naming a FIFO", imageVolume(fifo)});
    cases.push_back({"image volume naming a device", imageVolume(QStringLiteral("/dev/zero"))});
    cases.push_back({"image volume naming a folder", imageVolume(folder)});
    cases.push_back({"image volume naming nothing", imageVolume(path(QStringLiteral("gone.img")))});
    cases.push_back({"image volume without an image", imageVolume(QString())});
    // Truncated in each section.
    for (int size : {0, 100, 2559, 2560, 3000, kBody - 1, kBody + 500, volume, volume + 100, extra, extra + 5,
                     static_cast<int>(fat.size()) - 1})
        cases.push_back({"truncated", fat.left(size)});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        const auto started = std::chrono::steady_clock::now();
        const LostVolumeReadResult read = decodeLostVolumeFile(c.bytes);
        EXPECT_FALSE(read.file);
        EXPECT_FALSE(read.error.isEmpty());
        // Written to disk, the reader refuses it the same way.
        const QString file = path(QStringLiteral("crafted"));
        ASSERT_TRUE(testutil::writeFile(file, c.bytes));
        EXPECT_FALSE(readLostVolumeFile(file).file);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    // The unchanged file is taken, and so are the deep search's one-sector
    // and small FAT32 readings.
    EXPECT_TRUE(decodeLostVolumeFile(fat).file);
    for (const std::uint32_t fatSize : {1u, 200u}) {
        QByteArray b = fat;
        put32(b, volume + 307, fatSize);
        EXPECT_TRUE(decodeLostVolumeFile(b).file) << fatSize;
    }
}

TEST_F(LostVolumeFileTest, OnlyARegularFileOfABoundedSizeIsRead)
{
    QString fifo;
    QString large;
    ASSERT_NO_FATAL_FAILURE(makeUnreadable(fifo, large));
    for (const QString& p : {fifo, QStringLiteral("/dev/zero"), tmp.path(), large, path(QStringLiteral("none"))}) {
        SCOPED_TRACE(p.toStdString());
        const LostVolumeReadResult read = readLostVolumeFile(p);
        EXPECT_FALSE(read.file);
        EXPECT_FALSE(read.error.isEmpty());
    }
}

TEST_F(LostVolumeFileTest, AWriteThatFailsLeavesNothingAndKeepsAnEarlierFile)
{
    const QString blocker = path(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(testutil::writeFile(blocker, "x"));
    const QByteArray bytes = golden("lost-ntfs");
    EXPECT_FALSE(writeLostVolumeFile(blocker + QStringLiteral("/scan"), bytes).isEmpty());
    EXPECT_FALSE(writeLostVolumeFile(path(QStringLiteral("missing/scan")), bytes).isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));

    const QString target = path(QStringLiteral("scan"));
    EXPECT_TRUE(writeLostVolumeFile(target, bytes).isEmpty());
    EXPECT_EQ(testutil::readFile(target), bytes);
    // Replacing goes through a temporary file beside the target.
    EXPECT_TRUE(writeLostVolumeFile(target, golden("lost-empty")).isEmpty());
    EXPECT_EQ(testutil::readFile(target), golden("lost-empty"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";
}

// Why a file is refused reads in the program's language: every reason the
// reader gives differs from its English text under each compiled-in
// catalogue.
TEST_F(LostVolumeFileTest, TheReasonsOfARefusalAreInTheProgramsLanguage)
{
    QString fifo;
    QString large;
    ASSERT_NO_FATAL_FAILURE(makeUnreadable(fifo, large));
    const QByteArray fat = golden("lost-fat-group");
    const int node = kBody;
    const int volume = kBody + 960;
    const auto file = [&](const char* name, const QByteArray& bytes) {
        const QString p = path(QLatin1String(name));
        EXPECT_TRUE(testutil::writeFile(p, bytes));
        return p;
    };
    QByteArray savedScan = fat;
    savedScan[3144] = 11;
    QByteArray noFat = fat;
    put32(noFat, volume + 307, 0);
    QByteArray imageOfFifo = fat;
    imageOfFifo[node + 7] = static_cast<char>(kImageLostVolumeDeep);
    putUtf16(imageOfFifo, node + 12, fifo);
    const struct {
        const char* what;
        QString path;
    } cases[] = {{"not a lost-volume file", file("saved-scan", savedScan)},
                 {"damaged", file("truncated", fat.left(kBody + 500))},
                 {"impossible geometry", file("no-fat", noFat)},
                 {"image that is not a regular file", file("fifo-image", imageOfFifo)},
                 {"too large", large},
                 {"not a regular file", fifo}};
    QStringList english;
    for (const auto& c : cases) {
        const LostVolumeReadResult read = readLostVolumeFile(c.path);
        ASSERT_FALSE(read.file) << c.what;
        english << read.error;
    }
    english.removeDuplicates();
    ASSERT_EQ(english.size(), std::size(cases)) << "each case has its own reason";
    for (const char* code : {"de", "fr", "it", "es", "ja", "zh"}) {
        QTranslator catalogue;
        ASSERT_TRUE(catalogue.load(resources::translationFile(QLatin1String(code)))) << code;
        QCoreApplication::installTranslator(&catalogue);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(code) + ": " + cases[i].what);
            const QString why = readLostVolumeFile(cases[i].path).error;
            EXPECT_FALSE(why.isEmpty());
            // The image's path is the one part that stays.
            EXPECT_NE(QString(why).remove(fifo), QString(english[qsizetype(i)]).remove(fifo));
        }
        QCoreApplication::removeTranslator(&catalogue);
    }
}

} // namespace
