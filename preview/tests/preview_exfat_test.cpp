// The exFAT preview reader on volumes made by mkfs.exfat and filled through
// exfat-fuse (engines/exfat/tests/fixtures/make_exfat_images.sh): every live
// and deleted file equal to the file copied in, byte counts that end inside
// a cluster, an entry with a base sector, and an empty file. Skips where
// the fixtures cannot be made (no root, no /dev/fuse or no loop device).
#include "preview/preview_readers.h"

#include "engines/exfat/tests/exfat_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>

namespace {

// The image is made once for the whole suite because the script is costly to run; each test
// attaches its own engine to it, scans it again and writes to its own folder.
class ExFatPreview : public ::testing::Test {
protected:
    // Held by pointer so that the folder is deleted in TearDownTestSuite, not at program exit.
    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_ready = false;
    static inline QString s_skip;
    // Set only when the script broke. A machine that can't make the fixtures fills s_skip instead,
    // and after a good run both are empty.
    static inline QString s_failure;

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_EXFAT_FIXTURES "/make_exfat_images.sh"),
                                     {s_dir->path(), QStringLiteral("e16"), QStringLiteral("16M"), QStringLiteral("-")},
                                     &out);
        if (testutil::fixtureSkipped(rc))
            s_skip = QString::fromUtf8(out);
        else
            s_failure = rc == 0 ? QString() : QStringLiteral("exit %1: %2").arg(rc).arg(QString::fromUtf8(out));
        s_ready = rc == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Filled in SetUp only once the image is known to exist. It is declared before the engine
    // attached to it, so the engine is destroyed first.
    std::optional<exfattest::ImageVolumes> volumes;
    CexFAT engine;
    std::map<QString, exfattest::Listed> listing;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    QTemporaryDir out;

    void SetUp() override
    {
        // The failure is tested first because s_ready is false in both cases; the other way round,
        // a broken script would pass as a skip.
        if (!s_failure.isEmpty())
            FAIL() << "fixture script failed: " << s_failure.toStdString();
        if (!s_ready)
            GTEST_SKIP() << "exFAT fixtures not made here: " << s_skip.toStdString();
        volumes.emplace();
        // The scan settings are global to the process, so a stop left by another test would reach
        // this scan too.
        GlobalAppInstance().scan.StopRequested = 0;
        GlobalAppInstance().scan.RecoverAllTypes = 1;
        volumes->attach(engine, image());
        listing = exfattest::quickScan(engine);
        hooks.folder = out.path();
    }

    static QString image() { return s_dir->filePath(QStringLiteral("e16.img")); }

    // Uses the hooks as they stand at the call, so a test can change them between two copies. The
    // file must exist even for a count of 0 or a stopped copy.
    QByteArray extract(const FoundEntryRecord& record, std::uint64_t count, preview::Extraction* result = nullptr)
    {
        const preview::Extraction x =
            preview::ExtractFoundFile(engine, {record, QStringLiteral("x.bin")}, count, counter, hooks);
        EXPECT_TRUE(x.created);
        if (result)
            *result = x;
        return testutil::readFile(x.path);
    }
};

TEST_F(ExFatPreview, LiveAndDeletedFilesEqualTheFilesCopiedIn)
{
    for (const char* kind : {".live", ".deleted"}) {
        const QString root = s_dir->filePath(QStringLiteral("e16") + QString::fromLatin1(kind));
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        // The walk goes over the original files and looks each one up by its relative path, so a
        // file the scan missed fails the test. Extra entries in the listing go unnoticed.
        while (it.hasNext()) {
            const QString source = it.next();
            const QString rel = QDir(root).relativeFilePath(source);
            SCOPED_TRACE(rel.toStdString());
            const auto e = listing.find(rel);
            ASSERT_NE(e, listing.end());
            preview::Extraction x;
            EXPECT_TRUE(extract(e->second.record, e->second.record.size, &x) == testutil::readFile(source));
            EXPECT_TRUE(x.complete);
            ++files;
        }
        // Without this, an empty or absent folder would pass with nothing compared.
        EXPECT_GT(files, 2);
    }
}

TEST_F(ExFatPreview, FragmentedFileCutInsideACluster)
{
    const FoundEntryRecord frag = listing.at(QStringLiteral("fragmented.bin")).record;
    // Makes sure the scan really saw the file as fragmented; otherwise the cuts below would only
    // test one contiguous run.
    ASSERT_TRUE(frag.flags & kEntryFragmented);
    const QByteArray whole = testutil::readFile(s_dir->filePath(QStringLiteral("e16.live/fragmented.bin")));
    // 4097 is 8 sectors of 512 bytes and one byte more, so the copy must end inside a sector and
    // not be rounded up to its end.
    for (std::uint64_t count : {std::uint64_t{1}, std::uint64_t{4097}, static_cast<std::uint64_t>(whole.size() - 1)}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(extract(frag, count) == whole.left(static_cast<qsizetype>(count)));
    }
    // An empty count gives an empty file.
    preview::Extraction x;
    EXPECT_TRUE(extract(frag, 0, &x).isEmpty());
    // Nothing was asked for, so nothing is missing and the copy counts as complete.
    EXPECT_TRUE(x.complete);
}

TEST_F(ExFatPreview, EntryWithABaseSectorIsReadInItsOwnUnits)
{
    // Two-sector units from base sector 40: unit 7 starts at sector 54.
    FoundEntryRecord r;
    r.id = 5;
    r.fsCode = kEntryFat;
    r.flags = kEntryDeleted | kEntryCarved;
    r.originRef = 40;
    r.sectorsPerUnit = 2;
    r.startLocation = 7;
    // Three sectors are one and a half units: unit 7 gives sectors 54 and 55, and unit 8 only its
    // first sector, 56.
    r.size = 3 * 512;
    const QByteArray volume = testutil::readFile(image());
    EXPECT_TRUE(extract(r, r.size) == volume.mid(54 * 512, 3 * 512));
    // A stop request ends the walk before its next unit.
    hooks.stopRequested = [] { return true; };
    preview::Extraction x;
    // The hook is true from the start, so the copy ends before its first unit: the file is there,
    // but empty and not complete.
    EXPECT_TRUE(extract(r, r.size, &x).isEmpty());
    EXPECT_FALSE(x.complete);
}

// NTFS records that the exFAT deep scan met in a volume formatted over an
// NTFS one: read through the engine's NTFS reader, equal to ntfscat on the
// NTFS volume as it was.
TEST(ExFatPreviewNtfsRecords, EqualToNtfscatOfTheEarlierVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfscat");
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{64} << 20));
    }
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                       QStringLiteral("-s"), QStringLiteral("512"), QStringLiteral("-c"),
                                                       QStringLiteral("4096"), image}),
              0);
    QByteArray data;
    // The product is unsigned because it reaches 2,375,692,081 at the last byte, more than a
    // signed int holds. Byte 1 is 7919 >> 3 = 989, cut to 221. The 300,000 bytes need 74 clusters,
    // while the 600 of the small file fit in one.
    for (int i = 0; i < 300000; ++i)
        data.append(static_cast<char>((static_cast<std::uint32_t>(i) * 7919u) >> 3));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("letter.bin")), data));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("small.bin")), data.left(600)));
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, dir.filePath(QStringLiteral("letter.bin")),
                                                       QStringLiteral("/letter.bin")}),
              0);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, dir.filePath(QStringLiteral("small.bin")),
                                                       QStringLiteral("/note.bin")}),
              0);
    QByteArray letter, note;
    // The expected bytes must be read now, while the NTFS volume is still whole; the format below
    // overwrites its start.
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscat"), {image, QStringLiteral("/letter.bin")}, &letter), 0);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscat"), {image, QStringLiteral("/note.bin")}, &note), 0);
    // The exFAT tables cover the start of the volume, where this small
    // volume kept its MFT; a copy of the records lies further on, as a
    // larger volume's would.
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray boot = f.read(512);
        // An NTFS boot sector holds the cluster number of the MFT at byte 48, little-endian. The
        // factor 4096 below is the cluster size given to mkntfs.
        const std::uint64_t mftLcn = qFromLittleEndian<quint64>(boot.constData() + 48);
        ASSERT_TRUE(f.seek(static_cast<qint64>(mftLcn * 4096)));
        const QByteArray mft = f.read(128 * 1024);
        ASSERT_TRUE(f.seek(40ll << 20));
        ASSERT_EQ(f.write(mft), mft.size());
    }
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}), 0);

    exfattest::ImageVolumes volumes;
    CexFAT engine;
    volumes.attach(engine, image);
    exfattest::RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    GlobalAppInstance().scan.StopRequested = 0;
    GlobalAppInstance().scan.SignatureSearchEnabled = 0;
    engine.DeepScan();
    // The sink is declared after the engine and so destroyed before it; detaching it leaves the
    // engine no pointer to a dead object.
    engine.setSink(nullptr);
    const auto listed = sink.paths();

    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    hooks.folder = dir.path();
    for (const auto& [path, expected] : {std::pair{QStringLiteral("NTFS Folders/letter.bin"), letter},
                                         std::pair{QStringLiteral("NTFS Folders/note.bin"), note}}) {
        SCOPED_TRACE(path.toStdString());
        const auto e = listed.find(path);
        ASSERT_NE(e, listed.end());
        // Proves that the entry came from an NTFS record, so the copy below tests that way of
        // reading and not the exFAT one.
        ASSERT_EQ(e->second.originRef, kOriginNtfsRecordOnFat);
        const preview::Extraction x =
            preview::ExtractFoundFile(engine, {e->second, path}, e->second.size, counter, hooks);
        EXPECT_TRUE(testutil::readFile(x.path) == expected);
        EXPECT_TRUE(x.complete);
    }
}

} // namespace
