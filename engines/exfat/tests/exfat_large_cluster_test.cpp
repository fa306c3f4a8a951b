// The engine on volumes with the format's largest clusters, 32 MiB (65536
// sectors), made by mkfs.exfat -c 32M and filled through exfat-fuse
// (tests/fixtures/make_exfat_large_cluster_images.sh): a sparse 64 GiB
// volume for the quick scan and a 1 GiB one for the deep scan. sleuthkit's
// fls is the independent reader (folder by folder: its search for orphan
// files would read the whole 64 GiB). Skips, outside CI, where the fixtures
// cannot be made (no root, no /dev/fuse or no loop device).
#include "engines/exfat/tests/exfat_test_support.h"

#include "core/signature_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using exfattest::flsTree;
using exfattest::Listed;
using exfattest::quickScan;
using exfattest::RecordingSink;
using exfattest::streamed;

constexpr std::uint32_t kSectors32MiB = 65536;

class ExFatLargeClusters : public ::testing::Test {
protected:
    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_ready = false;
    static inline QString s_skip;

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_exfat_large_cluster_images.sh"),
                                     {s_dir->path()}, &out);
        if (rc == 77)
            s_skip = QString::fromUtf8(out);
        else
            ASSERT_EQ(rc, 0) << out.constData();
        s_ready = rc == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    std::optional<exfattest::ImageVolumes> volumes;

    void SetUp() override
    {
        if (!s_ready) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "exFAT fixtures cannot be made: " << s_skip.toStdString();
            GTEST_SKIP() << "exFAT fixtures not made here: " << s_skip.toStdString();
        }
        volumes.emplace();
        ScanState& scan = GlobalAppInstance().scan;
        scan.StopRequested = 0;
        scan.RecoverAllTypes = 1;
        scan.LocationMode = 0;
    }

    static QString path(const QString& name) { return s_dir->filePath(name); }
    static QString image(const char* name) { return path(QString::fromLatin1(name) + QStringLiteral(".img")); }

    void attach(CexFAT& engine, const QString& image) { volumes->attach(engine, image); }

    // Every file under NAME.live/ (and NAME.deleted/ when `deleted`) is
    // listed at its path and reads back byte-identical.
    static void expectFilesReadBack(CexFAT& engine, const std::map<QString, Listed>& listed, const char* name,
                                    bool deleted)
    {
        for (const char* kind : {".live", ".deleted"}) {
            const bool deletedKind = QLatin1String(kind) == QLatin1String(".deleted");
            if (deletedKind && !deleted)
                continue;
            const QString root = path(QString::fromLatin1(name) + QString::fromLatin1(kind));
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            int files = 0;
            while (it.hasNext()) {
                const QString source = it.next();
                const QString rel = QDir(root).relativeFilePath(source);
                SCOPED_TRACE(rel.toStdString());
                const auto e = listed.find(rel);
                ASSERT_NE(e, listed.end());
                EXPECT_EQ(e->second.deleted, deletedKind);
                FileDataStatus status;
                const QByteArray data = streamed(engine, e->second.record, &status);
                EXPECT_TRUE(status.complete());
                EXPECT_TRUE(data == testutil::readFile(source));
                ++files;
            }
            EXPECT_GT(files, 1);
        }
    }
};

} // namespace

TEST_F(ExFatLargeClusters, GeometryHasClustersOf65536Sectors)
{
    for (const char* name : {"big", "small"}) {
        SCOPED_TRACE(name);
        CexFAT engine;
        attach(engine, image(name));
        ASSERT_TRUE(engine.ReadBootSector());
        EXPECT_EQ(engine.sectorsPerCluster(), kSectors32MiB);
        EXPECT_EQ(engine.ClusterBytes(), 32u * 1024 * 1024);
    }
    CexFAT engine;
    attach(engine, image("big"));
    ASSERT_TRUE(engine.ReadBootSector());
    EXPECT_EQ(engine.volumeSectorCount(), 64ull * 1024 * 1024 * 2);
}

// The quick scan's tree of the 64 GiB volume is the tree fls lists, deleted
// entries included, and every file reads back.
TEST_F(ExFatLargeClusters, QuickScanTreeEqualsFls)
{
    QDR_REQUIRE_TOOL("fls");
    CexFAT engine;
    attach(engine, image("big"));
    const auto ours = quickScan(engine);
    const auto theirs = flsTree(image("big"));
    ASSERT_GE(theirs.size(), 10u);
    ASSERT_NO_FATAL_FAILURE(expectSameListing(ours, theirs));
    expectFilesReadBack(engine, ours, "big", true);
}

// A folder is found along its path, and the cluster map holds the bitmap's
// bits, with clusters of 65536 sectors.
TEST_F(ExFatLargeClusters, FolderPathAndClusterMap)
{
    CexFAT engine;
    attach(engine, image("big"));
    ASSERT_TRUE(engine.ReadBootSector());
    ASSERT_TRUE(engine.PrepareFat());
    EXPECT_GE(engine.FindFolderByPath({QStringLiteral("top"), QStringLiteral("nested"), QStringLiteral("deeper")}), 2u);
    EXPECT_EQ(engine.FindFolderByPath({QStringLiteral("top"), QStringLiteral("absent")}), 0u);

    ASSERT_TRUE(engine.BuildClusterMap());
    EXPECT_EQ(engine.MappedClusterCount, engine.ClusterCount);
    QFile img(image("big"));
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    // The bitmap lies at cluster 2 (mkfs.exfat).
    img.seek(static_cast<qint64>(engine.ClusterToSector(2)) * 512);
    const QByteArray bitmap = img.read((engine.ClusterCount + 7) / 8);
    const QByteArray map = testutil::readFile(engine.ClusterMapFilePath());
    ASSERT_GE(static_cast<std::uint64_t>(map.size()), engine.ClusterCount + 2ull);
    int allocated = 0;
    for (std::uint64_t k = 0; k < engine.ClusterCount; ++k) {
        const int expected = (bitmap[static_cast<qsizetype>(k / 8)] >> (k % 8)) & 1;
        ASSERT_EQ(map[static_cast<qsizetype>(k + 2)], expected) << "cluster " << k + 2;
        allocated += expected;
    }
    // Bitmap, up-case table, root, the live folders and files.
    EXPECT_GE(allocated, 10);
}

// The deep scan reads 32 MiB clusters whole: the folder clusters it meets
// give the live tree, and the files read back.
TEST_F(ExFatLargeClusters, DeepScanListsTheLiveTree)
{
    QDR_REQUIRE_TOOL("fls");
    GlobalApp& app = GlobalAppInstance();
    const auto saved = app.store.ActiveSignatureList;
    app.store.ActiveSignatureList =
        std::make_shared<const std::vector<SignatureRecord>>(LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
    CexFAT engine;
    attach(engine, image("small"));
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    app.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    engine.setSink(nullptr);
    app.scan.SignatureSearchEnabled = 0;
    app.store.ActiveSignatureList = saved;
    EXPECT_EQ(engine.sectorsPerCluster(), kSectors32MiB);

    std::map<QString, Listed> ours;
    for (const auto& [p, r] : sink.paths())
        ours[p] = {r.isFolder(), r.isDeleted(), r.size, r};
    for (const auto& [p, l] : flsTree(image("small"))) {
        if (l.deleted)
            continue;
        SCOPED_TRACE(p.toStdString());
        const auto it = ours.find(p);
        ASSERT_NE(it, ours.end());
        EXPECT_EQ(it->second.folder, l.folder);
        if (!l.folder) {
            EXPECT_EQ(it->second.size, l.size);
        }
    }
    expectFilesReadBack(engine, ours, "small", false);
}
