// The results window scanning a disc in the emulated optical drive, chosen
// as the location page chooses it, with scanprobe --optical on the same
// image as the reference listing.
#include "results/tests/scan_window_fixture.h"

#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"
#include "platform/settings_store.h"
#include "preview/preview_images.h"
#include "results/preview_thread.h"

#include <QImageReader>
#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <set>

namespace {

// The folders are a set, so order is lost and equal paths merge. The file names stay a list,
// because one name can be found in more than one volume and each find counts.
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
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A failed run leaves
    // a short or empty listing and the test goes on.
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical"), image}, &out), 0);
    OpticalListing l;
    // The leading space belongs to the match, so "PHOTOS [RockRidge]" becomes "PHOTOS". The ISO
    // and Rock Ridge volumes of one disc then share their root path and merge in the folder set.
    static const QRegularExpression kind(QStringLiteral(" \\[(ISO|Joliet|RockRidge|Boot)\\]"));
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // An entry line has six tab-separated fields. Anything else is passed over, including the
        // empty piece that split leaves after the last newline.
        if (f.size() != 6)
            continue;
        QString path = QString::fromUtf8(f[3]);
        path.remove(kind);
        if (f[0] == "D") {
            l.folders.insert(path);
        } else {
            ++l.files;
            // The last path component: "Session 1/Track 1/PHOTOS/readme.txt" gives "readme.txt".
            l.fileNames << path.section(u'/', -1);
        }
    }
    return l;
}

} // namespace

// A scanning test calls chooseDisc, then newOpticalWindow, then StartSourceScan and finish. The
// drive source, collector and scan choices are global to the process, so TearDown puts them back
// for the next test.
class OpticalScanWindowTest : public ScanWindowTest {
protected:
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        // The scan is stopped before the scanner is deleted, because the worker may still be
        // reading through it.
        if (ScanResults* w = app.pages.ResultWindow.get())
            w->StopAndWaitForScan();
        if (QObject* scanner = app.pages.OpticalScanner.object())
            delete scanner;
        app.pages.OpticalScanner.reset();
        InstallOpticalDriveInfo(app, nullptr);
        opticalDriveSource() = OpticalDriveSource{};
        // Undoes the choice made by OnlyPhotosChosenDropsTheOtherFiles, which would otherwise
        // filter the scans of later tests.
        app.scan.RecoverAllTypes = 1;
        app.scan.RecoverPhotos = 0;
        ScanWindowTest::TearDown();
    }

    // Four files, two of them photos by name alone: their contents are filler, so this disc cannot
    // be used to test decoding. The sizes 5000 and 3000 are repeated in the byte total of the
    // photo test and must change with it.
    QString makeDisc()
    {
        const QString src = path(QStringLiteral("disc"));
        QDir().mkpath(src + QStringLiteral("/Pictures/Holiday 2009"));
        QDir().mkpath(src + QStringLiteral("/Letters"));
        testutil::writeFile(src + QStringLiteral("/Pictures/Holiday 2009/Beach at noon.jpg"), QByteArray(5000, 'j'));
        testutil::writeFile(src + QStringLiteral("/Pictures/portrait.JPG"), QByteArray(3000, 'p'));
        testutil::writeFile(src + QStringLiteral("/Letters/To the bank.txt"), QByteArray(700, 't'));
        testutil::writeFile(src + QStringLiteral("/readme.txt"), "hello\n");
        return makeIso(src, QStringLiteral("disc.iso"));
    }

    // A Rock Ridge disc of the tree `src` named PHOTOS, by xorriso.
    QString makeIso(const QString& src, const QString& name)
    {
        const QString image = path(name);
        QByteArray out;
        // With -R the image carries Rock Ridge names beside the plain ISO 9660 ones, so the same
        // files are listed in two volumes. A failure is recorded here, but the path is returned
        // all the same.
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
        // The emulated source goes in before the enumeration, so that the drive found is the
        // emulated one.
        opticalDriveSource() = emulatedOpticalDriveSource({image});
        auto info = std::make_shared<CCDInfo>();
        info->EnumerateOpticalDrives();
        // A failed ASSERT leaves this function only; the calling test continues with no drive
        // chosen.
        ASSERT_FALSE(info->drives.empty());
        // CurrentNode is a plain pointer to a node that info->drives owns, so it is good only
        // while that list keeps the node.
        info->CurrentNode = info->drives.front().get();
        GlobalApp& app = GlobalAppInstance();
        InstallOpticalDriveInfo(app, info);
        app.drives.OpticalSource = 1;
    }

    ScanResults* newOpticalWindow()
    {
        ScanResults* w = newWindow();
        // With the window as context, the count is made on the window's thread, even when the
        // worker emits from its own, and the connection goes when the window does.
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
    // A disc is scanned in deep mode, without a quick pass.
    EXPECT_EQ(s.DeepScanFlag.load(), 1);
    EXPECT_EQ(s.QuickScanFlag.load(), 0);
    const OpticalListing p = probeOptical(image);
    EXPECT_EQ(s.FoundFileCount.load(), static_cast<std::uint32_t>(p.files));
    // Set equality fails on a missing folder as well as on an extra one.
    EXPECT_EQ(treePaths(w->panes().leftTree()), p.folders);
    // A path written out by hand, so that two listings that are both empty or wrong in the same
    // way do not pass.
    EXPECT_TRUE(treePaths(w->panes().leftTree()).contains(QStringLiteral("Session 1/Track 1/PHOTOS/Pictures/Holiday 2009")));
    EXPECT_TRUE(w->session().sourceCaption.contains(QStringLiteral("Drive")));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    closeCompletionDialog(w);
}

TEST_F(OpticalScanWindowTest, OnlyPhotosChosenDropsTheOtherFiles)
{
    QDR_REQUIRE_TOOL("xorriso");
    GlobalApp& app = GlobalAppInstance();
    // The two choices are set before the extension list is built, since the list is derived from
    // them, and both come before the scan starts.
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
    // The comparison ignores case because makeDisc writes both ".jpg" and ".JPG".
    const auto photos = std::count_if(p.fileNames.begin(), p.fileNames.end(), [](const QString& n) {
        return n.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    });
    // Without this, a probe that listed nothing would let a scan that found nothing pass as 0
    // equal to 0.
    EXPECT_GT(photos, 0);
    EXPECT_EQ(app.scan.FoundFileCount.load(), static_cast<std::uint32_t>(photos));
    // This total does not depend on the probe: 2 * 8000 = 16000 bytes. One text file let through
    // would raise it.
    EXPECT_EQ(app.scan.FoundBytes.load(), 2u * (5000 + 3000));   // in the ISO and the Rock Ridge volume
    closeCompletionDialog(w);
}

TEST_F(OpticalScanWindowTest, NoCurrentOpticalDriveStartsNothing)
{
    // The source is marked optical while no collector is installed, so the start has no drive to
    // scan.
    GlobalAppInstance().drives.OpticalSource = 1;
    InstallOpticalDriveInfo(GlobalAppInstance(), nullptr);
    ScanResults* w = newOpticalWindow();
    w->StartSourceScan();
    EXPECT_FALSE(w->scanRunning());
    // The refusal comes before a scanner is made, so none is left behind. There is no finish()
    // here because no worker runs.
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
    // QThread emits started on the new thread before run() begins. A direct connection therefore
    // hooks the scanner before its first entry; a queued one would wait for the GUI thread and
    // could miss the reports.
    QObject::connect(&w->workerOf(kFamilyOptical), &QThread::started, w, [&] {
        ScanEngine* scanner = GlobalAppInstance().pages.OpticalScanner.get();
        // Also direct, so the stop is requested from within the 20th report itself. The test for
        // equality fires once, so later reports do not raise the flag again after the scan has
        // cleared it.
        QObject::connect(scanner, &ScanEngine::SetStatusMsg, scanner, [&](bool) {
            if (++reported == 20)
                GlobalAppInstance().scan.StopRequested = 1;
        }, Qt::DirectConnection);
    }, Qt::DirectConnection);
    w->StartSourceScan();
    finish(w);
    const ScanState& s = GlobalAppInstance().scan;
    // Shows that the hook was reached, so that a low count comes from a scan that ran.
    EXPECT_GT(reported.load(), 0);
    EXPECT_LT(s.FoundFileCount.load(), 300u);
    EXPECT_GT(GlobalAppInstance().store.FoundEntries->size(), 0u) << "what was found stays";
    EXPECT_GT(w->panes().leftTree()->topLevelItemCount(), 0);
    // The request is cleared when the scan ends; left at 1, it would still be standing when the
    // next scan starts.
    EXPECT_EQ(s.StopRequested.load(), 0);
}

// A JPEG of a disc, by ImageMagick, with the other files of makeDisc.
class OpticalPreviewTest : public OpticalScanWindowTest {
protected:
    void SetUp() override
    {
        OpticalScanWindowTest::SetUp();
        platform::settings().setProductValue(QStringLiteral("PreviewCount"), 1);
        platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    }

    // Six real JPEGs, all 200 high and 300 to 305 wide, so the width tells which photo is shown:
    // photo3 is 303x200.
    QString makePhotoDisc()
    {
        const QString src = path(QStringLiteral("photos"));
        QDir().mkpath(src + QStringLiteral("/Pictures"));
        testutil::writeFile(src + QStringLiteral("/first.txt"), "listed before the photos\n");
        for (int i = 0; i < 6; ++i) {
            const QString file = src + QStringLiteral("/Pictures/photo%1.jpg").arg(i);
            QByteArray out;
            EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("%1x200").arg(300 + i),
                                     QStringLiteral("gradient:#d03020-#2040c0"), file},
                                    &out),
                      0)
                << out.constData();
            originals << file;
        }
        return makeIso(src, QStringLiteral("photos.iso"));
    }

    // Paths of the source JPEGs in index order, so originals[3] is photo3.jpg as it was before it
    // went into the image.
    QStringList originals;
};

TEST_F(OpticalPreviewTest, APictureSelectedInTheListIsShownFromTheDisc)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("convert");
    chooseDisc(makePhotoDisc());
    ScanResults* w = newOpticalWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    // The Rock Ridge volume's folder (the ISO volume names it "PICTURES").
    QTreeWidgetItem* folder = nullptr;
    // The match is case-sensitive, which passes over "PICTURES". If several items match, the last
    // one is kept.
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Pictures"))
            folder = *it;
    ASSERT_NE(folder, nullptr);
    w->FillTreeFileList(folder);
    // The list is filled asynchronously, so its rows can be searched only after this wait.
    ASSERT_TRUE(waitForListFill(w));
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
        if (w->panes().fileList()->topLevelItem(i)->text(0) == QStringLiteral("photo3.jpg"))
            row = w->panes().fileList()->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    w->panes().fileList()->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
    // The copy is made on the preview worker; the picture shows after it.
    ASSERT_TRUE(testutil::spinUntil([w] { return !w->selectedPreview().extraction().documents().busy(); }, 60000));
    // The expected picture takes the same path as the shown one: the size limit, a trip through
    // QPixmap, then ARGB32. Otherwise equal pictures could differ through format conversion alone.
    QImageReader reader(originals[3]);
    const QImage expected = QPixmap::fromImage(preview::PreviewSizeLimit(reader.read(), 1.0))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    const QImage got = w->previewPane().label()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST_F(OpticalPreviewTest, PhotosAreShownWhileTheDiscIsScanned)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("convert");
    chooseDisc(makePhotoDisc());
    ScanResults* w = newOpticalWindow();
    // Every entry counts a second, so that every photo is due.
    auto clock = std::make_shared<std::atomic<int>>(0);
    // fetch_add returns the old value, so the calls read 0, 1000, 2000 and so on, back to 0 after
    // 3000 calls. The lambda shares ownership of the counter, so it stays valid for as long as the
    // store keeps the clock.
    GlobalAppInstance().store.FoundEntries->setClock([clock] { return clock->fetch_add(1000) % 3'000'000; });
    std::mutex mutex;
    std::set<int> modes;
    QObject::connect(
        GlobalAppInstance().store.FoundEntries.get(), &FoundEntryStore::previewRequested, w,
        [&](const FoundEntrySnapshot&, int mode) {
            // The direct connection runs this on the emitting thread, while the test reads the set
            // on its own, hence the lock.
            std::lock_guard lock(mutex);
            modes.insert(mode);
        },
        Qt::DirectConnection);
    std::vector<QSize> received;
    // Queued to the window's thread, so the vector needs no lock, but it grows only when that
    // thread runs its event loop.
    QObject::connect(
        w->previewPane().runningPreview(), &QPreviewThread::SetPixmap, w, [&](const QImage& image) { received.push_back(image.size()); },
        Qt::QueuedConnection);
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    ASSERT_TRUE(waitFor([&] { return !w->previewPane().runningPreview()->previewRunning(); }));
    // The thread is joined first and the events are run after it. In the other order, a picture
    // sent last could still be in the queue when the counts are compared.
    w->previewPane().runningPreview()->wait();
    QCoreApplication::processEvents();
    std::lock_guard lock(mutex);
    // The set holds one value, so each preview request of the scan carried the optical scanner's
    // mode.
    EXPECT_EQ(modes, std::set<int>{kScannerOptical});
    EXPECT_GE(w->previewPane().runningPreview()->picturesSent(), 1u);
    ASSERT_EQ(received.size(), w->previewPane().runningPreview()->picturesSent());
    for (const QSize& size : received)
        EXPECT_EQ(size.height(), 200);
}
