// The results window scanning a disc in the emulated optical drive, chosen
// as the location page chooses it, with scanprobe --optical on the same
// image as the reference listing.
#include "results/tests/scan_window_fixture.h"

#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"

#include <QRegularExpression>

namespace {

struct OpticalListing {
    QSet<QString> folders;
    int files = 0;
    QStringList fileNames;
};

// scanprobe's listing with the volume kinds taken off the names (the tree
// shows the volume's own name).
OpticalListing probeOptical(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical"), image}, &out), 0);
    OpticalListing l;
    static const QRegularExpression kind(QStringLiteral(" \\[(ISO|Joliet|RockRidge|Boot)\\]"));
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 6)
            continue;
        QString path = QString::fromUtf8(f[3]);
        path.remove(kind);
        if (f[0] == "D") {
            l.folders.insert(path);
        } else {
            ++l.files;
            l.fileNames << path.section(u'/', -1);
        }
    }
    return l;
}

} // namespace

class OpticalScanWindowTest : public ScanWindowTest {
protected:
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        if (ScanResults* w = app.pages.ResultWindow.get())
            w->StopAndWaitForScan();
        if (QObject* scanner = app.pages.OpticalScanner.object())
            delete scanner;
        app.pages.OpticalScanner.reset();
        InstallOpticalDriveInfo(app, nullptr);
        opticalDriveSource() = OpticalDriveSource{};
        app.scan.RecoverAllTypes = 1;
        app.scan.RecoverPhotos = 0;
        ScanWindowTest::TearDown();
    }

    QString makeDisc()
    {
        const QString src = path(QStringLiteral("disc"));
        QDir().mkpath(src + QStringLiteral("/Pictures/Holiday 2009"));
        QDir().mkpath(src + QStringLiteral("/Letters"));
        testutil::writeFile(src + QStringLiteral("/Pictures/Holiday 2009/Beach at noon.jpg"), QByteArray(5000, 'j'));
        testutil::writeFile(src + QStringLiteral("/Pictures/portrait.JPG"), QByteArray(3000, 'p'));
        testutil::writeFile(src + QStringLiteral("/Letters/To the bank.txt"), QByteArray(700, 't'));
        testutil::writeFile(src + QStringLiteral("/readme.txt"), "hello\n");
        const QString image = path(QStringLiteral("disc.iso"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("xorriso"),
                                {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                 QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("PHOTOS"),
                                 QStringLiteral("-o"), image, src},
                                &out),
                  0)
            << out.constData();
        return image;
    }

    // What the location page does when the drive is clicked: the collector
    // of the emulated drive installed, its node current, the disc the source.
    void chooseDisc(const QString& image)
    {
        opticalDriveSource() = emulatedOpticalDriveSource({image});
        auto info = std::make_shared<CCDInfo>();
        info->EnumerateOpticalDrives();
        ASSERT_FALSE(info->drives.empty());
        info->CurrentNode = info->drives.front().get();
        GlobalApp& app = GlobalAppInstance();
        InstallOpticalDriveInfo(app, info);
        app.drives.OpticalSource = 1;
    }

    ScanResults* newOpticalWindow()
    {
        ScanResults* w = newWindow();
        QObject::connect(&w->workerOf(kFamilyOptical), &ScanWorkerThread::ShowRootChildItems, w,
                         [this](bool) { ++ends; });
        return w;
    }
};

TEST_F(OpticalScanWindowTest, TheWindowListsTheDiscAsScanprobeDoes)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QString image = makeDisc();
    chooseDisc(image);
    ScanResults* w = newOpticalWindow();
    w->StartSourceScan();
    finish(w);
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(s.DeepScanFlag.load(), 1);
    EXPECT_EQ(s.QuickScanFlag.load(), 0);
    const OpticalListing p = probeOptical(image);
    EXPECT_EQ(s.FoundFileCount.load(), static_cast<std::uint32_t>(p.files));
    EXPECT_EQ(treePaths(w->leftTree), p.folders);
    EXPECT_TRUE(treePaths(w->leftTree).contains(QStringLiteral("Session 1/Track 1/PHOTOS/Pictures/Holiday 2009")));
    EXPECT_TRUE(w->sourceCaption.contains(QStringLiteral("Drive")));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    closeCompletionDialog(w);
}

TEST_F(OpticalScanWindowTest, OnlyPhotosChosenDropsTheOtherFiles)
{
    QDR_REQUIRE_TOOL("xorriso");
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 0;
    app.scan.RecoverPhotos = 1;
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                               recoveryCategoryLists());
    const QString image = makeDisc();
    chooseDisc(image);
    ScanResults* w = newOpticalWindow();
    w->StartSourceScan();
    finish(w);
    const OpticalListing p = probeOptical(image);
    const auto photos = std::count_if(p.fileNames.begin(), p.fileNames.end(), [](const QString& n) {
        return n.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    });
    EXPECT_GT(photos, 0);
    EXPECT_EQ(app.scan.FoundFileCount.load(), static_cast<std::uint32_t>(photos));
    EXPECT_EQ(app.scan.FoundBytes.load(), 2u * (5000 + 3000));   // in the ISO and the Rock Ridge volume
    closeCompletionDialog(w);
}

TEST_F(OpticalScanWindowTest, NoCurrentOpticalDriveStartsNothing)
{
    GlobalAppInstance().drives.OpticalSource = 1;
    InstallOpticalDriveInfo(GlobalAppInstance(), nullptr);
    ScanResults* w = newOpticalWindow();
    w->StartSourceScan();
    EXPECT_FALSE(w->scanRunning());
    EXPECT_EQ(GlobalAppInstance().pages.OpticalScanner.get(), nullptr);
}

TEST_F(OpticalScanWindowTest, AStopKeepsWhatWasFound)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QString src = path(QStringLiteral("many"));
    QDir().mkpath(src);
    for (int i = 0; i < 300; ++i)
        testutil::writeFile(src + QStringLiteral("/file %1.txt").arg(i), QByteArray::number(i));
    const QString image = path(QStringLiteral("many.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"), {QStringLiteral("-as"), QStringLiteral("mkisofs"),
                                                        QStringLiteral("-quiet"), QStringLiteral("-R"),
                                                        QStringLiteral("-o"), image, src}),
              0);
    chooseDisc(image);
    ScanResults* w = newOpticalWindow();
    // Once the worker runs, the scanner made for this scan asks to stop
    // after its 20th entry.
    std::atomic<int> reported{0};
    QObject::connect(&w->workerOf(kFamilyOptical), &QThread::started, w, [&] {
        ScanEngine* scanner = GlobalAppInstance().pages.OpticalScanner.get();
        QObject::connect(scanner, &ScanEngine::SetStatusMsg, scanner, [&](bool) {
            if (++reported == 20)
                GlobalAppInstance().scan.StopRequested = 1;
        }, Qt::DirectConnection);
    }, Qt::DirectConnection);
    w->StartSourceScan();
    finish(w);
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_GT(reported.load(), 0);
    EXPECT_LT(s.FoundFileCount.load(), 300u);
    EXPECT_GT(GlobalAppInstance().store.FoundEntries->size(), 0u) << "what was found stays";
    EXPECT_GT(w->leftTree->topLevelItemCount(), 0);
    EXPECT_EQ(s.StopRequested.load(), 0);
}
