// Saving passes over HFS volumes: the HFS+ volume of an xorriso hybrid saved
// plain, one zip per file and into one archive (compared with what
// tsk_recover extracts, times with what fls -m gives), and a classic volume
// whose files hcopy copied in from MacBinary: data fork then resource fork in
// one file, the Finder's ".DS_Store" left out, and a block that cannot be
// read.
#include "core/global_app.h"
#include "core/sector_access.h"
#include "core/source_drive.h"
#include "engines/hfs/tests/foreign_remains.h"
#include "engines/hfs/tests/hfs_test_support.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "saving/tests/save_everything.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ScriptedAnswers : public DefaultSavingAnswers {
public:
    QStringList readMessages;
    void askFileExists(const QString&, QString&, std::array<std::uint8_t, 6>& choice) override
    {
        choice.fill(0);
        choice[FileExistsChoice::Rename] = 1;
    }
    int askAbortSaving(const QString&) override { return kAbortImmediately; }
    void askReadError(const QString& message, int& answer, int& forAll) override
    {
        readMessages << message;
        answer = kReadErrorContinue;
        forAll = 0;
    }
};


// The fixture volumes, made once for the program. They lie on another file
// system than the destinations.
struct ShmFixtures {
    QTemporaryDir dir{QStringLiteral("/dev/shm/qdr-hfs-saving-XXXXXX")};
};

class HfsSavingPass : public ::testing::Test {
protected:
    const ShmFixtures* images = nullptr;
    QTemporaryDir dir;
    std::shared_ptr<FoundEntryStore> store;
    std::unique_ptr<MacFileSys> engine;
    std::unique_ptr<hfstest::CurrentVolume> volume;
    ScriptedAnswers answers;

    GlobalApp& app() { return GlobalAppInstance(); }

    void SetUp() override
    {
        images = hfstest::scriptFixtures<ShmFixtures>("make_hfs_images.sh");
        if (!images) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "the HFS fixtures could not be made on /dev/shm";
            GTEST_SKIP() << "the HFS fixtures need xorriso, hfsutils, python3 and a tmpfs at /dev/shm";
        }
    }

    void TearDown() override
    {
        test_support::failingReads() = {};
        app().pages.HfsScanner.reset();
        volume.reset();
        engine.reset();
        app().store.FoundEntries.reset();
        app().scan.StopRequested = 0;
        app().ui.ResultViewMode = 0;
    }

    QString image(const char* name) const { return images->dir.filePath(QString::fromLatin1(name)); }

    // `before` sees the engine once the volume is attached, before the scan.
    void scan(const QString& path, std::uint8_t family, const std::function<void(MacFileSys&)>& before = {})
    {
        // The last scan's volume is given up first (its end clears the drive).
        app().pages.HfsScanner.reset();
        volume.reset();
        app().store.FoundEntries.reset();
        store = FoundEntryStore::of(app());
        engine = std::make_unique<MacFileSys>();
        engine->setSink(store.get());
        hfstest::ScanKind quick(false);
        volume = std::make_unique<hfstest::CurrentVolume>(*engine, path, family);
        // The image alone backs the source (no disk of this machine).
        app().drives.CurrentDrive->volume->diskId = 0xFF;
        SelectSourceDrive(app());
        if (before)
            before(*engine);
        engine->QuickScan();
        store->flushPending();
        store->takeTreeBatches();
        app().pages.HfsScanner.set(engine.get());
        app().ui.ResultViewMode = 1;
    }

    SavingSummary save(const QString& destination, bool zip = false, bool single = false)
    {
        return savetest::saveEverything(app(), *store, answers, destination, zip, single);
    }

    static QStringList filesBelow(const QString& root) { return savetest::filesBelow(root); }

    // The one saved file whose path ends with "/" + `relative` (or is it).
    static QString copyOf(const QString& root, const QString& relative)
    {
        QStringList found;
        for (const QString& p : filesBelow(root))
            if (p == relative || p.endsWith(u'/' + relative))
                found << root + u'/' + p;
        EXPECT_EQ(found.size(), 1) << relative.toStdString() << ": " << found.join(u' ').toStdString();
        return found.value(0);
    }
};

} // namespace

TEST_F(HfsSavingPass, HfsPlusFilesEqualWhatTskRecoverExtracts)
{
    const QString img = image("hfsplus.img");
    const QString reference = dir.filePath(QStringLiteral("tsk"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("tsk_recover"), {QStringLiteral("-a"), img, reference}, &log), 0)
        << log.constData();
    // fls -m: "md5|path|inode|mode|uid|gid|size|atime|mtime|ctime|crtime".
    std::map<QString, qint64> mtimes;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("/"), img},
                            &log),
              0);
    for (const QByteArray& line : log.split('\n')) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() >= 11)
            mtimes[QString::fromUtf8(f[1]).mid(1)] = f[8].toLongLong();
    }
    const QStringList names = {QStringLiteral("readme.txt"), QStringLiteral("docs/part1.bin"),
                               QStringLiteral("docs/part2.bin"), QStringLiteral("docs/part3.bin"),
                               QStringLiteral("docs/part4.bin")};
    scan(img, kFamilyHfsPlus);

    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    const SavingSummary s = save(plain);
    EXPECT_TRUE(s.failed.isEmpty()) << s.failed.join(u'\n').toStdString();
    EXPECT_EQ(s.saved, static_cast<std::uint32_t>(names.size()));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString copy = copyOf(plain, name);
        EXPECT_EQ(testutil::readFile(copy), testutil::readFile(reference + u'/' + name));
        ASSERT_TRUE(mtimes.count(name));
        EXPECT_EQ(QFileInfo(copy).lastModified().toSecsSinceEpoch(), mtimes[name]);
    }

    // One zip per file, then one archive: the same bytes, archives that
    // unzip tests clean.
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "one archive" : "zip per file");
        scan(img, kFamilyHfsPlus);
        const QString zipped = dir.filePath(single ? QStringLiteral("single") : QStringLiteral("zips"));
        ASSERT_TRUE(QDir().mkpath(zipped));
        const SavingSummary z = save(zipped, true, single);
        EXPECT_TRUE(z.failed.isEmpty()) << z.failed.join(u'\n').toStdString();
        const QStringList archives = filesBelow(zipped);
        ASSERT_FALSE(archives.isEmpty());
        const QString out = dir.filePath(single ? QStringLiteral("single-out") : QStringLiteral("zips-out"));
        for (const QString& a : archives) {
            ASSERT_TRUE(QDir().mkpath(out + u'/' + QFileInfo(a).path()));
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), zipped + u'/' + a}), 0) << a.toStdString();
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-oq"), zipped + u'/' + a,
                                                             QStringLiteral("-d"), out + u'/' + QFileInfo(a).path()}),
                      0);
        }
        for (const QString& name : names)
            EXPECT_EQ(testutil::readFile(copyOf(out, name)), testutil::readFile(reference + u'/' + name))
                << name.toStdString();
    }
}

TEST_F(HfsSavingPass, ClassicFilesHoldBothForksAndFinderSettingsAreLeftOut)
{
    scan(image("forks.img"), kFamilyHfs);
    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    const SavingSummary s = save(plain);
    EXPECT_TRUE(s.failed.isEmpty()) << s.failed.join(u'\n').toStdString();
    EXPECT_EQ(testutil::readFile(copyOf(plain, QStringLiteral("both"))), hfstest::dataForkPattern(10) + hfstest::resourceForkPattern(300));
    EXPECT_EQ(testutil::readFile(copyOf(plain, QStringLiteral("resonly"))), hfstest::resourceForkPattern(300));
    EXPECT_EQ(testutil::readFile(copyOf(plain, QStringLiteral("big"))), hfstest::dataForkPattern(3000) + hfstest::resourceForkPattern(5000));
    EXPECT_EQ(testutil::readFile(copyOf(plain, QStringLiteral("lower/.ds_store"))), QByteArray("finder settings"));
    for (const QString& p : filesBelow(plain))
        EXPECT_FALSE(p.contains(QLatin1StringView(".DS_Store"))) << p.toStdString();
    // Four files written; the Finder's settings are not counted.
    EXPECT_EQ(s.saved, 4u);
}

// A data-fork block that cannot be read: zeros in its place, the file named
// in the summary, not counted as saved and still marked.
TEST_F(HfsSavingPass, UnreadableBlockIsZerosAndTheFileStaysMarked)
{
    test_support::installFailingSource();
    scan(image("forks.img"), kFamilyHfs);
    std::vector<FoundEntryHandle*> files;
    store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
        if (!r.isFolder())
            files.push_back(h);
    });
    FoundEntryRecord big;
    for (FoundEntryHandle* h : files)
        if (store->nameOf(h) == QStringLiteral("big"))
            big = store->entryRecord(h);
    const hfs::ExtentList runs = engine->BuildHfsDataForkExtents(big, {});
    ASSERT_FALSE(runs.empty());
    // The image is the whole source: absolute sectors are byte offsets / 512.
    test_support::failingReads().failSectors(engine->BlockSector(runs.front().startBlock));
    const std::uint32_t blockBytes = engine->SectorsPerBlock * 512;

    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    const SavingSummary s = save(plain);
    test_support::failingReads() = {};
    ASSERT_EQ(s.failed.size(), 1) << s.failed.join(u'\n').toStdString();
    EXPECT_TRUE(s.failed.front().contains(QStringLiteral("big")));
    EXPECT_EQ(answers.readMessages.size(), 1);
    EXPECT_EQ(s.saved, 3u);
    QByteArray expected = hfstest::dataForkPattern(3000) + hfstest::resourceForkPattern(5000);
    const qsizetype zeroed = std::min<qsizetype>(blockBytes, 3000);
    expected.replace(0, zeroed, QByteArray(zeroed, '\0'));
    EXPECT_EQ(testutil::readFile(copyOf(plain, QStringLiteral("big"))), expected);
    // Every other file (the Finder's settings too) was accounted for and
    // unmarked during the pass: only "big" is still counted as marked.
    EXPECT_EQ(app().scan.MarkedFileCount.load(), 1u);
}

TEST_F(HfsSavingPass, FilesOfEarlierFatAndNtfsVolumesAreSavedWhole)
{
    // The images on the image file system, apart from the destinations.
    const QString made = image("foreign");
    QByteArray log;
    const int rc = testutil::run(QStringLiteral("bash"),
                                 {hfstest::fixtureDir() + QStringLiteral("/make_foreign_images.sh"), made}, &log);
    if (testutil::fixtureSkipped(rc)) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "the foreign-volume fixtures need dosfstools, mtools, ntfs-3g and hfsutils";
        GTEST_SKIP() << "the foreign-volume fixtures need dosfstools, mtools, ntfs-3g and hfsutils";
    }
    ASSERT_EQ(rc, 0) << log.constData();
    const auto path = [&](const char* name) { return made + u'/' + QString::fromLatin1(name); };
    const auto source = [&](const QString& name) { return made + QStringLiteral("/src/") + name; };
    // The remains the deep scan would have met in the volumes hformat made.
    const auto remains = [](const QString& image) {
        return [image](MacFileSys& e) { hfstest::walkSectors(e, testutil::readFile(image)); };
    };
    struct Case {
        const char* image;
        QStringList names;
    };
    const Case cases[] = {
        {"fat-hformat.img",
         {QStringLiteral("Quarterly Report.txt"), QStringLiteral("a long name.bin"), QStringLiteral("SMALL.TXT"),
          QStringLiteral("photo one.jpg")}},
        {"ntfs-hformat.img", {QStringLiteral("ntfs-one.bin"), QStringLiteral("ntfs-two.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        scan(path(c.image), kFamilyHfs, remains(path(c.image)));
        const QString plain = dir.filePath(QString::fromLatin1(c.image));
        ASSERT_TRUE(QDir().mkpath(plain));
        const SavingSummary s = save(plain);
        // (The earlier NTFS volume's own files may be cut short; ours are whole.)
        for (const QString& name : c.names)
            EXPECT_TRUE(s.failed.filter(name).isEmpty()) << s.failed.join(u'\n').toStdString();
        for (const QString& name : c.names) {
            SCOPED_TRACE(name.toStdString());
            const QString copy = copyOf(plain, name);
            EXPECT_EQ(testutil::readFile(copy), testutil::readFile(source(name)));
            // FAT entries keep the DOS time mtools gave them (2-second steps).
            if (c.names.size() == 4) {
                const QDateTime copied = QFileInfo(source(name)).lastModified();
                EXPECT_LE(std::abs(QFileInfo(copy).lastModified().secsTo(copied)), 2);
            }
        }
    }
}
