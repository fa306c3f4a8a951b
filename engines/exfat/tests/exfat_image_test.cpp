// The engine on volumes made by mkfs.exfat and filled through exfat-fuse
// (tests/fixtures/make_exfat_images.sh); dump.exfat and sleuthkit's fls are
// the independent readers. Skips where the fixtures cannot be made (no root,
// no /dev/fuse or no loop device).
#include "engines/exfat/tests/exfat_test_support.h"

#include "platform/process_launcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

// GoogleTest finds PrintTo through the namespace of the argument's type. QString is a global type,
// so this has to stay outside the unnamed namespace, or failed comparisons would not print
// readable text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using exfattest::flsListing;
using exfattest::Listed;
using exfattest::quickScan;
using exfattest::RecordingSink;
using exfattest::streamed;

// These names must match the ones passed to the fixture script below, because image() turns each
// into a file name in the shared folder.
const char* const kImages[] = {"e64", "e8", "e16", "e4g4k", "e4g128k"};

// The images are made once for the whole suite and shared by its tests, so a test that mounts one
// works on a copy. What belongs to a single test, the attached volumes, lives in the fixture
// object.
class ExFatImages : public ::testing::Test {
protected:
    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_ready = false;
    static inline QString s_skip;
    static inline QString s_failure;

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QByteArray out;
        // Each image takes three arguments: name, size and cluster size, with "-" where none is
        // named.
        const int rc = testutil::run(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_exfat_images.sh"),
                                     {s_dir->path(), QStringLiteral("e64"), QStringLiteral("64M"), QStringLiteral("-"),
                                      QStringLiteral("e8"), QStringLiteral("8M"), QStringLiteral("-"),
                                      QStringLiteral("e16"), QStringLiteral("16M"), QStringLiteral("-"),
                                      QStringLiteral("e4g4k"), QStringLiteral("4G"), QStringLiteral("4K"),
                                      QStringLiteral("e4g128k"), QStringLiteral("4G"), QStringLiteral("128K")},
                                     &out);
        // Three outcomes are kept apart: ready, skipped because the machine can't make the images,
        // and failed. The result is only recorded here; SetUp reports it for each test.
        if (testutil::fixtureSkipped(rc))
            s_skip = QString::fromUtf8(out);
        else
            s_failure = rc == 0 ? QString() : QStringLiteral("exit %1: %2").arg(rc).arg(QString::fromUtf8(out));
        s_ready = rc == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        // Deleting the object also removes the folder with the images. The cleared pointer keeps a
        // repeated suite run from seeing the old one.
        s_dir = nullptr;
    }

    std::optional<exfattest::ImageVolumes> volumes;

    void SetUp() override
    {
        // FAIL and GTEST_SKIP both return from SetUp, and GoogleTest then doesn't run the test
        // body, so no test touches missing images or an empty optional.
        if (!s_failure.isEmpty())
            FAIL() << "fixture script failed: " << s_failure.toStdString();
        if (!s_ready)
            GTEST_SKIP() << "exFAT fixtures not made here: " << s_skip.toStdString();
        volumes.emplace();
        ScanState& scan = GlobalAppInstance().scan;
        scan.StopRequested = 0;
        scan.RecoverAllTypes = 1;
    }

    static QString image(const char* name) { return s_dir->filePath(QString::fromLatin1(name) + QStringLiteral(".img")); }

    void attach(CexFAT& engine, const QString& path) { volumes->attach(engine, path); }
};

// Turns the tool's "name: value" lines into a map, split at the first colon so that a value may
// contain more of them. Lines without a name are passed over. The run is checked with EXPECT
// because ASSERT can't be used in a function that returns a value. A name missing from the output
// later makes at() throw, which fails the test.
std::map<QString, QString> dumpExfat(const QString& path)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("dump.exfat"), {path}, &out), 0);
    std::map<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

} // namespace

TEST_F(ExFatImages, GeometryEqualsDumpExfat)
{
    QDR_REQUIRE_TOOL("dump.exfat");
    for (const char* name : kImages) {
        SCOPED_TRACE(name);
        const auto d = dumpExfat(image(name));
        CexFAT engine;
        attach(engine, image(name));
        ASSERT_TRUE(engine.ReadBootSector());
        EXPECT_EQ(engine.volumeSectorCount(), d.at(QStringLiteral("Volume Length(sectors)")).toULongLong());
        EXPECT_EQ(engine.FatOffset, d.at(QStringLiteral("FAT Offset(sector offset)")).toUInt());
        EXPECT_EQ(engine.FatLength, d.at(QStringLiteral("FAT Length(sectors)")).toUInt());
        EXPECT_EQ(engine.ClusterHeapStart(), d.at(QStringLiteral("Cluster Heap Offset (sector offset)")).toULongLong());
        EXPECT_EQ(engine.ClusterCount, d.at(QStringLiteral("Cluster Count")).toUInt());
        EXPECT_EQ(engine.RootCluster, d.at(QStringLiteral("Root Cluster (cluster offset)")).toUInt());
        // The tool counts in the volume's sectors and the engine in 512-byte units. The
        // comparisons above hold without conversion only while this is 9; at 12 they would differ
        // by a factor of 8.
        EXPECT_EQ(d.at(QStringLiteral("Sector Size Bits")), QStringLiteral("9"));
        EXPECT_EQ(engine.sectorsPerCluster(), 1u << d.at(QStringLiteral("Sector per Cluster bits")).toUInt());
    }
}

TEST_F(ExFatImages, TreeWalkListsWhatFlsLists)
{
    QDR_REQUIRE_TOOL("fls");
    for (const char* name : kImages) {
        SCOPED_TRACE(name);
        CexFAT engine;
        attach(engine, image(name));
        const auto ours = quickScan(engine);
        const auto theirs = flsListing(image(name));
        // A fatal failure inside the helper returns from the helper only; this wrapper makes it
        // end the test as well.
        ASSERT_NO_FATAL_FAILURE(expectSameListing(ours, theirs));
        // The folder with more than one cluster of entries lists all of them.
        const auto many = std::count_if(ours.begin(), ours.end(),
                                        [](const auto& e) { return e.first.startsWith(QLatin1String("many/")); });
        EXPECT_EQ(static_cast<std::size_t>(many),
                  QDir(s_dir->filePath(QString::fromLatin1(name) + QStringLiteral(".live/many"))).entryList(QDir::Files).size());
        // Counts 15 entries of 32 bytes, 480 bytes, for each file. A cluster of 128 KiB needs at
        // least 274 files to pass, which proves that the listing had to go beyond the folder's
        // first cluster.
        EXPECT_GT(static_cast<std::uint64_t>(many) * 15 * 32, engine.ClusterBytes());
    }
}

TEST_F(ExFatImages, FileDataReadsBackByteIdentical)
{
    for (const char* name : kImages) {
        SCOPED_TRACE(name);
        CexFAT engine;
        attach(engine, image(name));
        const auto ours = quickScan(engine);
        // The script leaves the source files beside each image, under .live and .deleted. A path
        // relative to that folder is also the key in the scan's listing, and the folder it came
        // from tells which deletion state to expect.
        for (const char* kind : {".live", ".deleted"}) {
            const QString root = s_dir->filePath(QString::fromLatin1(name) + QString::fromLatin1(kind));
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            int files = 0;
            while (it.hasNext()) {
                const QString source = it.next();
                const QString rel = QDir(root).relativeFilePath(source);
                SCOPED_TRACE(rel.toStdString());
                const auto e = ours.find(rel);
                ASSERT_NE(e, ours.end());
                EXPECT_EQ(e->second.deleted, QLatin1String(kind) == QLatin1String(".deleted"));
                FileDataStatus status;
                const QByteArray data = streamed(engine, e->second.record, &status);
                EXPECT_TRUE(status.complete());
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
                EXPECT_TRUE(data == testutil::readFile(source));
                ++files;
            }
            // Without a minimum, an empty or missing source folder would pass with nothing
            // compared.
            EXPECT_GT(files, 2);
        }
        // The file written into the gaps really is fragmented.
        const FoundEntryRecord frag = ours.at(QStringLiteral("fragmented.bin")).record;
        // The flag only says that the file uses a FAT chain, and such a chain may still be
        // consecutive. The loop below therefore looks for a real gap: 5, 6, 9 jumps because 9 is
        // not 6 + 1.
        ASSERT_TRUE(frag.flags & kEntryFragmented);
        const auto clusters = engine.GetFileClusters(static_cast<std::uint32_t>(frag.startLocation), frag.size, false);
        bool jumps = false;
        for (std::size_t i = 1; i < clusters.size(); ++i)
            jumps |= clusters[i] != clusters[i - 1] + 1;
        EXPECT_TRUE(jumps);
    }
}

TEST_F(ExFatImages, WorkFilesHoldTheFatAndTheBitmap)
{
    for (const char* name : {"e8", "e4g4k"}) {
        SCOPED_TRACE(name);
        CexFAT engine;
        attach(engine, image(name));
        engine.setSwitchNoticeDelay(0);
        engine.DeepScan();
        const QString folder = platform::runTempDir();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_EQ(QFileInfo(engine.FatWorkFilePath()).absolutePath(), folder);
        EXPECT_EQ(QFileInfo(engine.ClusterMapFilePath()).absolutePath(), folder);
        // The work files describe the contents of the user's volume, so group and others must not
        // be able to read the folder.
        EXPECT_EQ(QFile(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

        QFile img(image(name));
        ASSERT_TRUE(img.open(QIODevice::ReadOnly));
        img.seek(static_cast<qint64>(engine.FatOffset) * 512);
        const QByteArray fat = img.read(static_cast<qint64>(engine.FatLength) * 512);
        EXPECT_TRUE(testutil::readFile(engine.FatWorkFilePath()) == fat);

        // The bitmap lies at cluster 2 in consecutive clusters (mkfs.exfat).
        img.seek(static_cast<qint64>(engine.ClusterToSector(2)) * 512);
        // One bit per cluster, rounded up so that a last partial byte is read too.
        const QByteArray bitmap = img.read((engine.ClusterCount + 7) / 8);
        const QByteArray map = testutil::readFile(engine.ClusterMapFilePath());
        // Guards the indexing below. The map has one byte per cluster at the index of its number,
        // so clusters 0 and 1, which don't exist, take two zero bytes in front.
        ASSERT_GE(static_cast<std::uint64_t>(map.size()), engine.ClusterCount + 2ull);
        EXPECT_EQ(map.size() % 4096, 2);
        EXPECT_EQ(map[0], 0);
        EXPECT_EQ(map[1], 0);
        for (std::uint64_t k = 0; k < static_cast<std::uint64_t>(map.size()) - 2; ++k) {
            // Bit k stands for cluster k + 2, lowest bit first: k = 10 is bit 2 of byte 1 and is
            // compared with map[12]. The mask also removes the sign bits that a negative char
            // brings into the shift. Map bytes past the last cluster are padding and must be zero.
            const int expected = k < engine.ClusterCount ? (bitmap[static_cast<qsizetype>(k / 8)] >> (k % 8)) & 1 : 0;
            ASSERT_EQ(map[static_cast<qsizetype>(k + 2)], expected) << "cluster " << k + 2;
        }
        EXPECT_EQ(engine.MappedClusterCount, engine.ClusterCount);
    }
}

TEST_F(ExFatImages, WorkFolderOnTheScannedVolumeIsRefused)
{
    QDR_REQUIRE_TOOL("losetup");
    // A copy, so that mounting it leaves the shared fixture alone.
    const QString copy = s_dir->filePath(QStringLiteral("mounted.img"));
    const exfattest::MountedCopy mount(image("e8"), copy);
    ASSERT_TRUE(mount.mounted()) << mount.error().constData();
    const QString inside = mount.filePath(QStringLiteral("work"));
    QDir().mkpath(inside);
    CexFAT engine;
    attach(engine, copy);
    ASSERT_TRUE(engine.ReadBootSector());
    // The engine is attached to the image file while this folder lies in its mounted file system,
    // so the match can't be made by comparing paths. Writing here would change the volume under
    // scan and could overwrite deleted data.
    engine.setWorkFolder(inside);
    EXPECT_TRUE(engine.WorkFolderOnSource(inside));
    EXPECT_FALSE(engine.LoadFat());
    // The refusal has to come before anything is created, since even a new folder takes space on
    // the volume.
    EXPECT_FALSE(QFile::exists(inside + QStringLiteral("/exFat")));
    // The run's private folder is accepted.
    EXPECT_FALSE(engine.WorkFolderOnSource(platform::runTempDir()));
}

TEST_F(ExFatImages, ChosenFolderIsFoundByTheVolumesOwnPathWalk)
{
    QDR_REQUIRE_TOOL("losetup");
    const QString copy = s_dir->filePath(QStringLiteral("location.img"));
    const exfattest::MountedCopy mount(image("e64"), copy);
    ASSERT_TRUE(mount.mounted()) << mount.error().constData();
    CexFAT engine;
    attach(engine, copy);
    GlobalApp& app = GlobalAppInstance();
    // The chosen folder is given as a path of the running system. The mount point is needed to
    // reduce it to top/nested, which the engine can then look up in the volume's own folders.
    app.drives.CurrentDrive->volume->rootPath = mount.path();
    app.scan.LocationMode = 3;
    app.scan.ChosenFolderPath = mount.filePath(QStringLiteral("top/nested"));
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.QuickScan();
    engine.setSink(nullptr);
    // These settings belong to the shared application object and would restrict the scans of later
    // tests.
    app.scan.LocationMode = 0;
    app.scan.ChosenFolderPath.clear();
    // Stops before the first two entries are indexed if the folder wasn't found.
    ASSERT_GE(sink.entries.size(), 2u);
    // The folders from the root down, ids from 2, then the folder's contents.
    EXPECT_EQ(sink.entries[0].second, QStringLiteral("top"));
    EXPECT_EQ(sink.entries[0].first.id, 2u);
    EXPECT_EQ(sink.entries[0].first.parentId, 0u);
    EXPECT_EQ(sink.entries[1].second, QStringLiteral("nested"));
    EXPECT_EQ(sink.entries[1].first.id, 3u);
    EXPECT_EQ(sink.entries[1].first.parentId, 2u);
    QStringList below;
    for (std::size_t i = 2; i < sink.entries.size(); ++i)
        below << sink.entries[i].second;
    // The order inside the folder depends on how its entries were written, so the names are
    // sorted. The two path folders above are checked in place because a parent must come before
    // its child.
    below.sort();
    EXPECT_EQ(below, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.bin"), QStringLiteral("deeper")}));
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 0);
}
