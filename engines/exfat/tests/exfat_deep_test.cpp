// The exFAT deep scan on volumes made by real tools
// (tests/fixtures/make_exfat_deep_images.sh): an empty volume, deleted
// pictures with both boot sectors zeroed, a FAT tree and an NTFS tree under
// a later exFAT volume. Skips where the fixtures cannot be made.
#include "engines/exfat/tests/exfat_test_support.h"

#include "core/byte_order.h"
#include "core/signature_file.h"
#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <map>

namespace {

using exfattest::RecordingSink;
using exfattest::streamed;

class ExFatDeep : public ::testing::Test {
protected:
    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_ready = false;
    static inline QString s_skip;
    static inline QString s_failure;

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_exfat_deep_images.sh"),
                                     {s_dir->path()}, &out);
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

    std::optional<exfattest::ImageVolumes> volumes;
    std::shared_ptr<const std::vector<SignatureRecord>> savedSignatures;

    void SetUp() override
    {
        if (!s_failure.isEmpty())
            FAIL() << "fixture script failed: " << s_failure.toStdString();
        if (!s_ready)
            GTEST_SKIP() << "exFAT deep fixtures not made here: " << s_skip.toStdString();
        volumes.emplace();
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        app.scan.RecoverAllTypes = 1;
        app.scan.LocationMode = 0;
        savedSignatures = app.store.ActiveSignatureList;
        app.store.ActiveSignatureList =
            std::make_shared<const std::vector<SignatureRecord>>(LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
    }
    void TearDown() override
    {
        if (!volumes)
            return;
        GlobalApp& app = GlobalAppInstance();
        app.store.ActiveSignatureList = savedSignatures;
        app.scan.SignatureSearchEnabled = 0;
        volumes.reset();
    }

    static QString path(const QString& name) { return s_dir->filePath(name); }

    void attach(CexFAT& engine, const QString& image) { volumes->attach(engine, image); }

    // The deep scan as the scan thread starts it.
    void deepScan(CexFAT& engine, RecordingSink& sink)
    {
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        GlobalAppInstance().scan.SignatureSearchEnabled = 1;
        engine.DeepScan();
        engine.setSink(nullptr);
    }

    // A private copy of a fixture image, for tests that damage it.
    static QString copyOf(const QString& name)
    {
        const QString copy = path(name + QStringLiteral(".copy"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path(name), copy));
        return copy;
    }
    static void overwrite(const QString& image, std::uint64_t offset, const QByteArray& bytes)
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(offset)));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Writes the `placed` files (first byte -> bytes) into `image`, whose
    // bytes from `blankFrom` on for `blankBytes` bytes must be zeros before:
    // the deep scan carves each byte for byte, also with the blank sector
    // `badSector` unreadable, which is then the scan's record's one sector.
    void expectCarvedAlsoWithABadSector(const QString& image, std::uint64_t blankFrom, std::uint64_t blankBytes,
                                        const std::map<std::uint64_t, QByteArray>& placed, std::uint64_t badSector)
    {
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(f.seek(static_cast<qint64>(blankFrom)));
            ASSERT_EQ(f.read(static_cast<qint64>(blankBytes)), QByteArray(static_cast<qsizetype>(blankBytes), '\0'));
        }
        for (const auto& [at, bytes] : placed) {
            ASSERT_FALSE(bytes.isEmpty());
            ASSERT_GE(at, blankFrom);
            ASSERT_LE(at + static_cast<std::uint64_t>(bytes.size()), blankFrom + blankBytes);
            overwrite(image, at, bytes);
        }
        for (const bool failing : {false, true}) {
            SCOPED_TRACE(failing ? "a blank sector unreadable" : "all readable");
            test_support::installFailingSource();
            test_support::failingReads() = {};
            if (failing)
                test_support::failingReads().failSectors(badSector);
            CexFAT engine;
            attach(engine, image);
            RecordingSink sink;
            UnreadableRanges record;
            {
                const UnreadableRangeScope scope(&record);
                deepScan(engine, sink);
            }
            test_support::failingReads() = {};
            std::map<std::uint64_t, QByteArray> carved;   // first byte -> data
            for (const auto& [p, r] : sink.paths()) {
                if (!r.isFolder() && p.startsWith(QLatin1String("Raw Data/"))) {
                    const std::uint64_t sector = engine.ClusterToSector(static_cast<std::uint32_t>(r.startLocation));
                    carved[sector * 512] = streamed(engine, r);
                }
            }
            for (const auto& [at, bytes] : placed)
                EXPECT_EQ(carved[at], bytes) << "the picture at byte " << at;
            const std::vector<UnreadableRange> bad{{badSector, 1, platform::ReadError::Io}};
            EXPECT_EQ(record.ranges(), failing ? bad : std::vector<UnreadableRange>{});
        }
    }
};

// Phase texts and graph modes in the order the progress display sees them,
// and where the switch notice comes. A reset that starts another pass of
// the same phase adds nothing.
struct PhaseLog {
    QStringList events;
    void attach(CexFAT& engine)
    {
        QObject::connect(&engine, &ScanEngine::ResetProgress, [this] {
            const GlobalApp& app = GlobalAppInstance();
            const QString phase = app.scan.PhaseText + QLatin1Char('/') + QString::number(app.ui.GraphMode);
            if (events.isEmpty() || events.last() != phase)
                events << phase;
        });
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [this] { events << QStringLiteral("show"); });
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanModeClose,
                         [this] { events << QStringLiteral("close"); });
    }
};

} // namespace

TEST_F(ExFatDeep, EmptyVolumeSwitchesToTheDeepScan)
{
    CexFAT engine;
    attach(engine, path(QStringLiteral("empty.img")));
    PhaseLog log;
    log.attach(engine);
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    GlobalApp& app = GlobalAppInstance();
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
    engine.QuickScan();
    engine.setSink(nullptr);
    const QStringList expected = {
        QStringLiteral("Phase 1 of 3/1"), QStringLiteral("Phase 2 of 3/5"), QStringLiteral("Phase 3 of 3/2"),
        QStringLiteral("show"),           QStringLiteral("close"),          QStringLiteral("Phase 1 of 6/1"),
        QStringLiteral("Phase 2 of 6/3"), QStringLiteral("Phase 3 of 6/4"), QStringLiteral("Phase 4 of 6/6"),
        QStringLiteral("Phase 5 of 6/5"), QStringLiteral("Phase 6 of 6/2"),
    };
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(app.scan.QuickScanFlag.load(), 0);
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 1);
    EXPECT_EQ(engine.DeepMode, 1);
    EXPECT_TRUE(sink.entries.empty());
}

TEST_F(ExFatDeep, ZeroedBootSectorsCarveTheDeletedPicturesUnderRawData)
{
    CexFAT engine;
    attach(engine, path(QStringLiteral("pics.img")));
    PhaseLog log;
    log.attach(engine);
    RecordingSink sink;
    deepScan(engine, sink);
    // The fallback geometry: no FAT phases.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("Phase 3 of 6/4"), QStringLiteral("Phase 4 of 6/6"),
                                       QStringLiteral("Phase 5 of 6/5"), QStringLiteral("Phase 6 of 6/2")}));
    EXPECT_EQ(engine.sectorsPerCluster(), 1u);
    EXPECT_EQ(engine.chainMode(), 2);
    EXPECT_EQ(engine.ClusterToSector(2), 0u);

    std::map<QByteArray, FoundEntryRecord> carved;   // data -> record
    for (const auto& [path, r] : sink.paths()) {
        if (!r.isFolder() && path.startsWith(QLatin1String("Raw Data/JPEG/"))) {
            FileDataStatus status;
            const QByteArray data = streamed(engine, r, &status);
            EXPECT_TRUE(status.complete()) << path.toStdString();
            carved.emplace(data, r);
        }
    }
    // The volume's geometry before its boot sectors were zeroed.
    const QStringList g = QString::fromLatin1(testutil::readFile(path(QStringLiteral("pics.geometry")))).split(u' ');
    ASSERT_EQ(g.size(), 3);
    const std::uint64_t volumeEnd = g[0].toULongLong() + g[1].toULongLong() * g[2].toULongLong();
    for (const char* name : {"one.jpg", "two.jpg", "last.jpg"}) {
        SCOPED_TRACE(name);
        const QByteArray original = testutil::readFile(path(QStringLiteral("pics.files/") + QLatin1String(name)));
        const auto it = carved.find(original);
        ASSERT_NE(it, carved.end());
        if (QLatin1String(name) == QLatin1String("last.jpg")) {
            // It ends in the volume's last cluster.
            const std::uint64_t clusterSectors = g[2].toULongLong();
            const std::uint64_t start = engine.ClusterToSector(static_cast<std::uint32_t>(it->second.startLocation));
            const std::uint64_t end = start + (it->second.size + 511) / 512;
            EXPECT_GT(end, volumeEnd - clusterSectors);
            EXPECT_LE(end, volumeEnd);
        }
    }
}

// Pictures among blank sectors at the edges of the cluster loop's 8 MiB
// windows (with the boot sectors zeroed a cluster is a sector and the
// windows start at the volume's start): a large picture that starts half a
// MiB before a window's end, so that the loop goes on behind it and not at
// the next window; a picture right behind it; one whose header is in a
// window's last sector. Each is carved byte for byte. With a blank sector of a later
// window unreadable, so that the window's whole read fails, the same files
// are carved and the scan's record holds that one sector.
TEST_F(ExFatDeep, PicturesAtWindowEdgesAreCarvedWholeAndABadSectorAloneIsRecorded)
{
    const QString large = path(QStringLiteral("edge-large.jpg"));
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1200x900"),
                                                        QStringLiteral("plasma:fractal"), QStringLiteral("-quality"),
                                                        QStringLiteral("98"), large}),
              0);
    constexpr std::uint64_t kWindow = 8u << 20;
    const QByteArray largeBytes = testutil::readFile(large);
    ASSERT_GT(largeBytes.size(), 600 * 1024) << "the large picture reaches into the next window";
    const std::uint64_t largeAt = 3 * kWindow - 512 * 1024;
    const std::map<std::uint64_t, QByteArray> placed = {
        {largeAt, largeBytes},
        {(largeAt + static_cast<std::uint64_t>(largeBytes.size()) + 511) / 512 * 512,
         testutil::readFile(path(QStringLiteral("pics.files/one.jpg")))},
        {5 * kWindow - 512, testutil::readFile(path(QStringLiteral("pics.files/two.jpg")))},
    };
    // The filler's clusters, zeros: nothing else is there.
    expectCarvedAlsoWithABadSector(copyOf(QStringLiteral("pics.img")), 2 * kWindow, 4 * kWindow, placed,
                                   (5 * kWindow + (4u << 20)) / 512 + 3);
}

// A BMP longer than a window of the cluster loop that starts 1 MiB before a
// window's end, and a PNG right behind it (with the boot sectors zeroed a
// cluster is a sector and the windows start at the volume's start): the
// windows read ahead while the BMP is carved cover the window the loop then
// jumps over, and the loop goes on at the cluster behind the BMP. Both are
// carved byte for byte, also with a blank sector of the PNG's window
// unreadable, which is then the scan's record's one sector.
TEST_F(ExFatDeep, ACarveLongerThanAWindowJumpsOverTheWindowsReadAhead)
{
    const QString bmp = path(QStringLiteral("long.bmp"));
    const QString png = path(QStringLiteral("behind.png"));
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1800x1750"),
                                                        QStringLiteral("gradient:red-blue"), bmp}),
              0);
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("120x90"),
                                                        QStringLiteral("gradient:green-white"), png}),
              0);
    constexpr std::uint64_t kWindow = 8u << 20;
    const QByteArray bmpBytes = testutil::readFile(bmp);
    const QByteArray pngBytes = testutil::readFile(png);
    ASSERT_GT(static_cast<std::uint64_t>(bmpBytes.size()), kWindow + (1u << 20)) << "the BMP covers a whole window";
    const std::uint64_t bmpAt = 3 * kWindow - (1u << 20);
    const std::uint64_t pngAt = (bmpAt + static_cast<std::uint64_t>(bmpBytes.size()) + 511) / 512 * 512;
    // The filler's clusters, zeros: nothing else is there.
    expectCarvedAlsoWithABadSector(copyOf(QStringLiteral("pics.img")), 2 * kWindow, 4 * kWindow,
                                   {{bmpAt, bmpBytes}, {pngAt, pngBytes}}, pngAt / 512 + 4096);
}

TEST_F(ExFatDeep, FatTreeUnderTheExFatVolumeIsListedUnderFatFolders)
{
    CexFAT engine;
    attach(engine, path(QStringLiteral("fatover.img")));
    RecordingSink sink;
    deepScan(engine, sink);
    const auto listed = sink.paths();
    EXPECT_EQ(engine.FatFolderSectorsPerCluster, 4);
    // The tree sits under "FAT Folders/Folder 0/Folder <top's cluster>".
    QString top;
    for (const auto& [p, r] : listed)
        if (r.isFolder() && p.startsWith(QLatin1String("FAT Folders/Folder 0/")) && p.count(u'/') == 2)
            top = p;
    ASSERT_FALSE(top.isEmpty());
    const QString root = path(QStringLiteral("fatover.files/top"));
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = top + QLatin1Char('/') + QDir(root).relativeFilePath(source);
        SCOPED_TRACE(rel.toStdString());
        const auto e = listed.find(rel);
        ASSERT_NE(e, listed.end());
        EXPECT_TRUE(e->second.isDeleted());
        EXPECT_EQ(e->second.fsCode, kEntryFat);
        if (QFileInfo(source).isDir())
            continue;
        // The data lies at originRef + cluster x sectors per cluster.
        QFile img(path(QStringLiteral("fatover.img")));
        ASSERT_TRUE(img.open(QIODevice::ReadOnly));
        img.seek(static_cast<qint64>((e->second.originRef + e->second.startLocation * e->second.sectorsPerUnit) * 512));
        EXPECT_TRUE(img.read(static_cast<qint64>(e->second.size)) == testutil::readFile(source));
        EXPECT_TRUE(streamed(engine, e->second) == testutil::readFile(source));
        ++files;
    }
    EXPECT_EQ(files, 4);
}

TEST_F(ExFatDeep, FatFolderEntryPointingAtItsAncestorEndsTheWalk)
{
    const QString image = copyOf(QStringLiteral("fatover.img"));
    std::map<QString, FoundEntryRecord> before;
    {
        CexFAT engine;
        attach(engine, image);
        RecordingSink sink;
        deepScan(engine, sink);
        before = sink.paths();
    }
    QString top;
    for (const auto& [p, r] : before)
        if (r.isFolder() && p.startsWith(QLatin1String("FAT Folders/Folder 0/")) && p.count(u'/') == 2)
            top = p;
    ASSERT_FALSE(top.isEmpty());
    const FoundEntryRecord topRecord = before.at(top);
    const FoundEntryRecord sub = before.at(top + QStringLiteral("/sub"));
    // Into the first free slot of "sub": a folder entry naming "top".
    const std::uint64_t subOffset = (sub.originRef + sub.startLocation * sub.sectorsPerUnit) * 512;
    QFile img(image);
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    img.seek(static_cast<qint64>(subOffset));
    const QByteArray sector = img.read(512);
    img.close();
    int slot = 0;
    while (slot < 16 && sector[slot * 32] != 0)
        ++slot;
    ASSERT_LT(slot, 16);
    QByteArray entry(32, '\0');
    std::memcpy(entry.data(), "LOOP       ", 11);
    entry[11] = 0x10;
    bytes::putLe16(reinterpret_cast<std::uint8_t*>(entry.data()) + 26, static_cast<std::uint16_t>(topRecord.startLocation));
    overwrite(image, subOffset + static_cast<std::uint64_t>(slot) * 32, entry);

    CexFAT engine;
    attach(engine, image);
    RecordingSink sink;
    deepScan(engine, sink);
    std::map<QString, int> repeats;
    const auto listed = sink.paths(&repeats);
    EXPECT_TRUE(repeats.empty());
    ASSERT_TRUE(listed.contains(top + QStringLiteral("/sub/LOOP")));
    // Listed, but not walked again.
    for (const auto& [p, r] : listed)
        EXPECT_FALSE(p.startsWith(top + QStringLiteral("/sub/LOOP/"))) << p.toStdString();
    EXPECT_TRUE(listed.contains(top + QStringLiteral("/sub/deep.dat")));
}

TEST_F(ExFatDeep, NtfsTreeUnderTheExFatVolumeIsListedUnderNtfsFolders)
{
    const QString image = copyOf(QStringLiteral("ntfsover.img"));
    // The exFAT folder "a" loses its directory cluster: "b" is lost.
    std::uint64_t aCluster = 0;
    {
        CexFAT engine;
        attach(engine, image);
        RecordingSink sink;
        engine.setSink(&sink);
        engine.QuickScan();
        engine.setSink(nullptr);
        const auto quick = sink.paths();
        ASSERT_TRUE(quick.contains(QStringLiteral("a")));
        aCluster = quick.at(QStringLiteral("a")).startLocation;
        overwrite(image, engine.ClusterToSector(static_cast<std::uint32_t>(aCluster)) * 512,
                  QByteArray(static_cast<qsizetype>(engine.ClusterBytes()), '\0'));
    }
    CexFAT engine;
    attach(engine, image);
    RecordingSink sink;
    deepScan(engine, sink);
    const auto listed = sink.paths();

    const QString root = path(QStringLiteral("ntfsover.files"));
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int entries = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = QStringLiteral("NTFS Folders/") + QDir(root).relativeFilePath(source);
        SCOPED_TRACE(rel.toStdString());
        const auto e = listed.find(rel);
        ASSERT_NE(e, listed.end());
        EXPECT_EQ(e->second.fsCode, kEntryNtfs);
        EXPECT_EQ(e->second.originRef, kOriginNtfsRecordOnFat);
        if (!QFileInfo(source).isDir()) {
            EXPECT_EQ(e->second.size, static_cast<std::uint64_t>(QFileInfo(source).size()));
            // The NTFS volume started 8 MiB into this one: its data is read
            // from its own start.
            EXPECT_FALSE(e->second.flags & kEntryPartlyUnreadable);
            QByteArray back;
            FoundEntryRecord entry = e->second;
            const FileDataStatus status = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
                back.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
                return true;
            });
            EXPECT_TRUE(status.complete());
            EXPECT_EQ(back, testutil::readFile(source));
        }
        ++entries;
    }
    EXPECT_EQ(entries, 6);
    EXPECT_GE(engine.NtfsSectorsPerCluster, 1);

    // No id is shared by two entries (placeholders included).
    QSet<std::uint32_t> ids;
    for (const auto& [r, name] : sink.entries)
        EXPECT_TRUE(!ids.contains(r.id) && (ids.insert(r.id), true)) << "id " << r.id << " " << name.toStdString();

    // "b" is found by the cluster loop and listed under "Lost Folders".
    EXPECT_TRUE(listed.contains(QStringLiteral("a")));
    EXPECT_FALSE(listed.contains(QStringLiteral("a/b")));
    bool lost = false;
    for (const auto& [p, r] : listed)
        lost |= p.startsWith(QLatin1String("Lost Folders/Folder ")) && p.endsWith(QLatin1String("/inb.txt"));
    EXPECT_TRUE(lost);
    for (const auto& [r, name] : sink.entries) {
        if (name == QLatin1String("Lost Folders")) {
            EXPECT_EQ(r.id, ReservedFolderId::kExFatLostFolders);
        }
    }
}

TEST_F(ExFatDeep, NoBootSectorLeavesTheStopAndPreviewFlagsAlone)
{
    GlobalApp& app = GlobalAppInstance();
    for (int stop : {0, 1}) {
        SCOPED_TRACE(stop);
        CexFAT engine;
        attach(engine, path(QStringLiteral("pics.img")));
        app.scan.PreviewInProgress = 1;
        app.scan.StopRequested = static_cast<std::uint8_t>(stop);
        EXPECT_FALSE(engine.CheckBootSectorDeep());
        EXPECT_EQ(app.scan.PreviewInProgress.load(), 1);
        EXPECT_EQ(app.scan.StopRequested.load(), stop);
        app.scan.PreviewInProgress = 0;
        app.scan.StopRequested = 0;
    }
}
