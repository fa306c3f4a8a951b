// A saving pass over an ext4 volume made by mke2fs -d: the quick scan's
// entries saved by the real saving thread into a folder on the file system
// that holds the image, read from the image file and from a loop device over
// it, and refused inside a mount of that image.
#include "core/global_app.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/fat/image_volume.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device.h"
#include "found/found_entry_store.h"
#include "saving/saving_questions.h"
#include "saving/tests/save_everything.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& c : data)
        c = static_cast<char>(random.bounded(256));
    return data;
}

class ExtSavingPass : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The image and the folders the files are saved into share a file
    // system (a tmpfs): the one that holds a source image is no source.
    QTemporaryDir imageDir{QStringLiteral("/dev/shm/qdr-saving-ext-XXXXXX")};
    QString image;
    // Path below the volume's root -> contents.
    std::map<QString, QByteArray> files;
    std::map<QString, QDateTime> modified;
    std::unique_ptr<LinuxFileSys> engine;
    std::shared_ptr<FoundEntryStore> store;
    DefaultSavingAnswers answers;

    GlobalApp& app() { return GlobalAppInstance(); }

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mke2fs");
        ASSERT_TRUE(imageDir.isValid()) << "no tmpfs at /dev/shm for the image";
        // Small and large files (a large one read in many runs of a
        // megabyte), nested folders, names beyond ASCII, a file with a hole.
        files = {
            {QStringLiteral("top.txt"), randomBytes(700, 1)},
            {QStringLiteral("docs/report.bin"), randomBytes(70000, 2)},
            {QStringLiteral("docs/deep/x.bin"), randomBytes(5000, 3)},
            {QStringLiteral("docs/deep/Grüße_日本.txt"), randomBytes(300, 4)},
            {QStringLiteral("big.bin"), randomBytes(5 * 1048576 + 1234, 5)},
        };
        QByteArray sparse(4 << 20, '\0');
        sparse.replace(3 << 20, 1 << 20, randomBytes(1 << 20, 6));
        files[QStringLiteral("sparse.bin")] = sparse;

        const QString tree = dir.filePath(QStringLiteral("tree"));
        const QDateTime base(QDate(2022, 5, 6), QTime(7, 8, 9));
        int n = 0;
        for (const auto& [path, data] : files) {
            const QString p = tree + QLatin1Char('/') + path;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath()));
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            if (path == QLatin1String("sparse.bin")) {
                // Only the last megabyte is written: the rest is a hole.
                ASSERT_TRUE(f.resize(data.size()) && f.seek(3 << 20));
                ASSERT_EQ(f.write(data.mid(3 << 20)), 1 << 20);
            } else {
                ASSERT_EQ(f.write(data), data.size());
            }
            // Written out first: a flush at close would set the time anew.
            ASSERT_TRUE(f.flush());
            modified[path] = base.addDays(n++);
            ASSERT_TRUE(f.setFileTime(modified[path], QFileDevice::FileModificationTime));
        }
        image = imageDir.filePath(QStringLiteral("ext4.img"));
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"),
                                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                 QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-d"), tree, image,
                                 QStringLiteral("32M")},
                                &out),
                  0)
            << out.constData();
    }

    void TearDown() override
    {
        app().pages.ExtScanner.reset();
        app().scan.StopRequested = 0;
    }

    // Quick-scans the image, read from what `source` names (the image
    // file itself or a loop device over it).
    void scan(const QString& source)
    {
        const engines::EngineRow* row = engines::rowForFamily(kFamilyExt);
        ASSERT_NE(row, nullptr);
        platform::blockDevices().invalidate();
        app().store.FoundEntries.reset();
        store = FoundEntryStore::of(app());
        DriveListNode& node = SelectImageFileVolume(image, static_cast<std::uint64_t>(QFileInfo(image).size()) / 512);
        node.imagePath = source;
        node.volume->fsCode = row->fsCodes.front();
        node.volume->fsFamily = row->family;
        app().scan.RecoverAllTypes = 1;
        app().scan.StopRequested = 0;
        app().scan.QuickScanFlag = 1;
        app().scan.DeepScanFlag = 0;
        app().pages.ExtScanner.reset();
        engine = std::make_unique<LinuxFileSys>();
        engine->setSink(store.get());
        engine->setSwitchNoticeDelay(0);
        engine->Init();
        engine->AttachSource(true);
        engine->QuickScan();
        store->flushPending();
        store->takeTreeBatches();
        row->use(engine.get());
        app().ui.ResultViewMode = 1;
    }
};

TEST_F(ExtSavingPass, EveryFileIsSavedBesideTheImageFromTheFileAndFromALoopDevice)
{
    std::unique_ptr<testutil::LoopDevice> loop;
    const QStringList sources = savetest::imageAndLoopDevice(image, loop);
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        scan(source);
        const QString dest = imageDir.filePath(QStringLiteral("beside-") + QFileInfo(source).fileName());
        const SavingSummary summary = savetest::saveEverything(app(), *store, answers, dest);
        EXPECT_TRUE(summary.failed.isEmpty()) << summary.failed.join(u'\n').toStdString();
        EXPECT_EQ(summary.saved, files.size());
        // Exactly the volume's files, byte for byte, with their times.
        QStringList expected;
        for (const auto& [path, data] : files)
            expected << path;
        expected.sort();
        const QString root = dest + QStringLiteral("/#Root/");
        EXPECT_EQ(savetest::filesBelow(root), expected);
        for (const auto& [path, data] : files) {
            EXPECT_TRUE(testutil::readFile(root + path) == data) << path.toStdString();
            EXPECT_EQ(QFileInfo(root + path).lastModified(), modified[path]) << path.toStdString();
        }
    }
    if (sources.size() < 2)
        GTEST_SKIP() << "skipped: the loop-device half needs loop devices (root): " << testutil::whyNoMounts().toStdString();
}

TEST_F(ExtSavingPass, AFolderInsideAMountOfTheImageIsRefusedWithNothingWritten)
{
    QDR_REQUIRE_MOUNTS();
    testutil::LoopDevice loop(image);
    ASSERT_FALSE(loop.path().isEmpty()) << "no loop device could be attached";
    testutil::Mount mount(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ext4"), loop.path()},
                          dir.filePath(QStringLiteral("mnt")));
    ASSERT_TRUE(mount.ok()) << mount.output().constData();
    const QStringList before = savetest::filesBelow(mount.path());
    const QStringList sources{image, loop.path()};
    const QString destinations[] = {mount.path() + QStringLiteral("/recovered"), mount.path()};
    for (const QString& source : sources) {
        for (const QString& dest : destinations) {
            SCOPED_TRACE((source + QStringLiteral(" into ") + dest).toStdString());
            scan(source);
            const SavingSummary summary = savetest::saveEverything(app(), *store, answers, dest);
            EXPECT_EQ(summary.saved, 0u);
            ASSERT_EQ(summary.failed.size(), 1);
            EXPECT_TRUE(summary.failed[0].contains(QStringLiteral("Source: ") + source)) << summary.failed[0].toStdString();
            EXPECT_EQ(savetest::filesBelow(mount.path()), before);
            EXPECT_FALSE(QFileInfo::exists(mount.path() + QStringLiteral("/recovered")));
        }
    }
}

} // namespace
