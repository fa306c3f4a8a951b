// The preview during scanning and the preview switch, offscreen, on scans
// of FAT32 images holding ImageMagick photos: the worker shows photos while
// the scan runs, never takes a second request while one is being made,
// works below the GUI thread's priority and leaves no file behind; the
// switch stores its side, stops requests during a scan and rearranges the
// scan and result views.
#include "results/tests/results_window_fixture.h"

#include "platform/process_launcher.h"
#include "platform/settings_store.h"
#include "platform/thread_priority.h"
#include "preview/preview_images.h"
#include "results/preview_thread.h"
#include "widgets/custom_header.h"
#include "widgets/mac_splitter.h"
#include "widgets/slide_switch.h"

#include <QImageReader>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

namespace {

QStringList previewFilesLeft()
{
    return QDir(platform::runTempDir()).entryList({QStringLiteral("*Scanned*"), QStringLiteral("ConvertedFile*")},
                                                  QDir::Files);
}

} // namespace

class RunningPreviewTest : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        platform::settings().setProductValue(QStringLiteral("PreviewCount"), 1);
        platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    }

    // A small JPEG by ImageMagick.
    QByteArray photo(int width, int height)
    {
        const QString file = path(QStringLiteral("photo-%1x%2.jpg").arg(width).arg(height));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
                                 QStringLiteral("gradient:#d03020-#2040c0"), file},
                                &out),
                  0)
            << out.constData();
        return testutil::readFile(file);
    }

    // A window whose store counts a second for every entry it stores, so
    // that every photo after the first entry is due with "PreviewCount" 1;
    // every request is recorded by name on the scan's thread.
    ScanResults* window()
    {
        ScanResults* w = newWindow();
        auto clock = std::make_shared<std::atomic<int>>(0);
        GlobalAppInstance().store.FoundEntries->setClock([clock] { return clock->fetch_add(1000) % 3'000'000; });
        QObject::connect(
            GlobalAppInstance().store.FoundEntries.get(), &FoundEntryStore::previewRequested, w,
            [this](const FoundEntrySnapshot& entry, int mode) {
                std::lock_guard lock(requestMutex);
                requested.push_back(entry.name);
                modes.insert(mode);
            },
            Qt::DirectConnection);
        QObject::connect(
            w->previewPane().runningPreview(), &QPreviewThread::SetPixmap, w,
            [this](const QImage& image) { received.push_back(image.size()); }, Qt::QueuedConnection);
        return w;
    }

    // `count` copies of one photo named by `pattern` (%1: a three-digit number).
    std::map<QString, QByteArray> photos(int count, int width, int height, const QString& pattern)
    {
        const QByteArray data = photo(width, height);
        std::map<QString, QByteArray> files;
        for (int i = 0; i < count; ++i)
            files[pattern.arg(i, 3, 10, QLatin1Char('0'))] = data;
        return files;
    }

    void settle(ScanResults* w)
    {
        ASSERT_TRUE(waitFor([&] { return !w->previewPane().runningPreview()->previewRunning(); }));
        w->previewPane().runningPreview()->wait();
        QCoreApplication::processEvents();
    }

    std::mutex requestMutex;
    std::vector<QString> requested;
    std::set<int> modes;
    std::vector<QSize> received;   // on the GUI thread
};

TEST_F(RunningPreviewTest, PhotosOfAFatScanAreShownWhileItRunsOneAtATime)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    std::map<QString, QByteArray> files = photos(300, 64, 48, QStringLiteral("Photos/p%1.jpg"));
    // One byte over the cap is never asked for; the cap itself may be.
    QByteArray over = photo(80, 60);
    over.append(QByteArray(2'097'153 - over.size(), '\0'));
    files[QStringLiteral("Photos/over.jpg")] = over;
    ASSERT_TRUE(chooseImage(makeFat(QStringLiteral("photos.img"), {QStringLiteral("Photos")}, files)));

    ScanResults* w = window();
    scanToEnd(w);
    settle(w);

    std::lock_guard lock(requestMutex);
    EXPECT_GT(requested.size(), 100u) << "every photo after the first second is asked for";
    EXPECT_EQ(std::count(requested.begin(), requested.end(), QStringLiteral("over.jpg")), 0);
    EXPECT_EQ(modes, std::set<int>{kScannerFat});
    const std::uint32_t sent = w->previewPane().runningPreview()->picturesSent();
    EXPECT_GE(sent, 1u);
    EXPECT_EQ(sent + w->previewPane().runningPreview()->requestsDropped(), requested.size())
        << "each request was either shown or dropped while another ran";
    ASSERT_EQ(received.size(), sent) << "every picture reached the window";
    EXPECT_EQ(received.front(), QSize(64, 48));
    EXPECT_GT(w->previewPane().runningPreview()->workerNiceValue(), platform::CurrentThreadNiceValue()) << "the worker runs below the GUI thread";
    EXPECT_TRUE(previewFilesLeft().isEmpty()) << previewFilesLeft().join(u' ').toStdString();
}

TEST_F(RunningPreviewTest, PhotosOfAnNtfsScanAreShownThroughTheNtfsReader)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("convert");
    std::map<QString, QByteArray> files;
    files[QStringLiteral("/first.txt")] = QByteArray(100, 't');
    for (int i = 0; i < 30; ++i)
        files[QStringLiteral("/shot%1.jpg").arg(i)] = photo(48 + i, 36);
    ASSERT_TRUE(chooseImage(makeNtfs(QStringLiteral("photos-ntfs.img"), files)));

    ScanResults* w = window();
    scanToEnd(w);
    settle(w);
    std::lock_guard lock(requestMutex);
    EXPECT_FALSE(requested.empty());
    EXPECT_EQ(modes, std::set<int>{kScannerNtfs});
    EXPECT_GE(w->previewPane().runningPreview()->picturesSent(), 1u);
    EXPECT_EQ(w->previewPane().runningPreview()->picturesSent() + w->previewPane().runningPreview()->requestsDropped(), requested.size());
    ASSERT_EQ(received.size(), w->previewPane().runningPreview()->picturesSent());
    for (const QSize& size : received)
        EXPECT_EQ(size.height(), 36);
    EXPECT_TRUE(previewFilesLeft().isEmpty()) << previewFilesLeft().join(u' ').toStdString();
}

TEST_F(RunningPreviewTest, WithTheSwitchOffNothingIsRequested)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), false);
    ASSERT_TRUE(chooseImage(makeFat(QStringLiteral("off.img"), {}, photos(20, 32, 32, QStringLiteral("p%1.jpg")))));
    ScanResults* w = window();
    scanToEnd(w);
    settle(w);
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(w->previewPane().runningPreview()->picturesSent(), 0u);
}

TEST_F(RunningPreviewTest, AWindowReplacedDuringAScanEndsItsPreviewCleanly)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    ASSERT_TRUE(chooseImage(makeFat(QStringLiteral("replace.img"), {}, photos(200, 40, 30, QStringLiteral("p%1.jpg")))));
    ScanResults* old = window();
    old->StartSourceScan();
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(requestMutex);
        return !requested.empty();
    }));
    // The old window goes (its scan is stopped and its worker waited for).
    ScanResults* fresh = newWindow();
    ASSERT_NE(fresh, old);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fresh->previewPane().label()->pixmap().isNull()) << "no picture of the old window's worker";
    EXPECT_TRUE(previewFilesLeft().isEmpty());
}

// The switch by its value: 50 and above is on. During a scan "off" hides
// the tree side, the list and the preview and stops the store's requests;
// "on" brings the tree side and the preview back but not the list. After
// the scan only the preview frame follows the switch.
TEST_F(RunningPreviewTest, TheSwitchStoresItsSideAndRearrangesTheViews)
{
    ScanResults* w = window();
    w->show();
    GlobalApp& app = GlobalAppInstance();
    FoundEntryStore& store = *app.store.FoundEntries;
    auto setting = [] {
        return platform::settingAsBool(platform::settings().userValue(QStringLiteral("ShowPreviewDuringScanning")));
    };

    app.scan.ScanInProgress = 1;
    const QString longPath = QStringLiteral("/media/user/DATA/") + QString(200, u'x') + QStringLiteral("/end");
    results::ScanProgressView::setElidedText(w->progressPanel().lookingInValue(), longPath);
    const struct {
        int value;
        bool on;
    } cases[] = {{49, false}, {50, true}, {0, false}, {100, true}, {10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        w->previewPane().previewSwitch()->setValue(c.value);
        Q_EMIT w->previewPane().previewSwitch()->toggled();
        EXPECT_EQ(setting(), c.on);
        EXPECT_EQ(store.scanSettings().showPreviewDuringScanning, c.on) << "the scan's copy follows the switch";
        EXPECT_EQ(w->previewPane().previewSwitch()->value(), c.on ? 100 : 0);
        EXPECT_EQ(app.ui.PreviewSwitchOn, c.on ? 1 : 0);
        EXPECT_EQ(w->panes().leftTree()->isVisible(), c.on);
        EXPECT_EQ(w->panes().treeViewButton()->isVisible(), c.on);
        EXPECT_EQ(w->previewPane().frame()->isVisible(), c.on);
        EXPECT_FALSE(w->panes().fileList()->isVisible()) << "the list stays hidden while the scan runs";
        EXPECT_EQ(w->progressPanel().lookingForHeading()->isVisible(), !c.on);
        EXPECT_EQ(w->previewPane().switchLabel()->text(), c.on ? QStringLiteral("Turn Off Preview") : QStringLiteral("Turn On Preview"));
        EXPECT_EQ(w->progressPanel().scanInfoLabel()->size(), results::ScanProgressPanel::phaseMessageSize(ui::tableLanguage(), c.on));
        const QLabel* lookingIn = w->progressPanel().lookingInValue();
        EXPECT_EQ(lookingIn->toolTip(), longPath);
        EXPECT_TRUE(lookingIn->text().endsWith(QChar(0x2026))) << lookingIn->text().toStdString();
    }

    // A picture of the worker, scaled into the box of the scale.
    app.ui.DpiScale = 1.25f;
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    w->previewPane().label()->setText(QStringLiteral("old"));
    w->previewPane().showRunningPicture(picture, GlobalAppInstance().ui.DpiScale);
    EXPECT_EQ(w->previewPane().label()->pixmap().size(), QSize(410, 205));
    EXPECT_TRUE(w->previewPane().label()->text().isEmpty());
    EXPECT_EQ(w->previewPane().label()->alignment(), Qt::AlignCenter);
    app.ui.DpiScale = 1.0f;

    app.scan.ScanInProgress = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        w->previewPane().previewSwitch()->setValue(c.value);
        Q_EMIT w->previewPane().previewSwitch()->toggled();
        EXPECT_EQ(setting(), c.on);
        EXPECT_EQ(w->previewPane().frame()->isVisible(), c.on);
        EXPECT_TRUE(w->panes().fileList()->isVisible()) << "the list stays after the scan";
    }
}

// The worker fits a photo into the pane's box at the pane's scale before it
// sends it, so that the window only sets the picture; of pictures that
// queued up before the window took them, only the last one sent is the
// newest.
TEST_F(RunningPreviewTest, TheWorkerSendsPicturesScaledForThePaneAndNamesTheNewest)
{
    const auto photoFile = [this](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("photo-%1x%2.png").arg(size.width()).arg(size.height()));
        EXPECT_TRUE(image.save(file));
        return file;
    };
    int copies = 0;
    // Each request gets a copy of the photo its entry names (the worker
    // deletes the files it is given).
    QPreviewThread worker([&](const FoundEntrySnapshot& entry, int) {
        const QString copy = path(QStringLiteral("copy%1.png").arg(++copies));
        return QFile::copy(entry.name, copy) ? copy : QString();
    });
    QObject receiver;
    std::vector<QImage> sent;
    QObject::connect(&worker, &QPreviewThread::PaneReady, &receiver, [&](const QImage& i) { sent.push_back(i); },
                     Qt::QueuedConnection);
    std::vector<QSize> loaded;
    QObject::connect(&worker, &QPreviewThread::SetPixmap, &receiver,
                     [&](const QImage& i) { loaded.push_back(i.size()); }, Qt::QueuedConnection);
    const auto request = [&](const QString& file) {
        FoundEntrySnapshot entry;
        entry.name = file;
        EXPECT_TRUE(worker.RequestPreview(entry, kScannerFat));
        worker.wait();
    };

    const struct {
        QSize photo;
        double scale;
        QSize shown;
    } cases[] = {
        {{1000, 500}, 1.25, {410, 205}},
        {{1000, 500}, 1.0, {328, 164}},
        {{200, 600}, 1.0, {63, 190}},
        {{64, 48}, 1.5, {64, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        worker.setPictureScale(c.scale);
        request(photoFile(c.photo));
        QCoreApplication::processEvents();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().size(), c.shown);
        ASSERT_FALSE(loaded.empty());
        EXPECT_EQ(loaded.back(), c.photo) << "SetPixmap carries the picture as loaded";
        EXPECT_EQ(sent.back().size(), preview::PreviewSizeLimit(QImage(c.photo, QImage::Format_RGB32), c.scale).size());
        EXPECT_TRUE(worker.isNewest(sent.back()));
    }

    // Two pictures sent while the receiving thread is busy: the first is no
    // longer the newest when it arrives; a copy of the newest still is, a
    // picture the worker never sent is not.
    sent.clear();
    worker.setPictureScale(1.0);
    request(photoFile({1000, 500}));
    request(photoFile({64, 48}));
    QCoreApplication::processEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(worker.isNewest(sent[0]));
    EXPECT_TRUE(worker.isNewest(sent[1]));
    const QImage copy = sent[1];
    EXPECT_TRUE(worker.isNewest(copy));
    EXPECT_FALSE(worker.isNewest(sent[1].copy()));
    EXPECT_FALSE(worker.isNewest(QImage()));
    EXPECT_EQ(worker.picturesSent(), std::size(cases) + 2);
    EXPECT_TRUE(previewFilesLeft().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("copy1.png")))) << "the worker deletes what it was given";
}

TEST(PhaseMessageSize, FollowsLanguageAndSide)
{
    const struct {
        ui::Language lang;
        QSize off;
        QSize on;
    } cases[] = {
        {ui::Language::English, {650, 40}, {550, 40}}, {ui::Language::French, {700, 60}, {550, 60}},
        {ui::Language::German, {670, 60}, {535, 60}},  {ui::Language::Italian, {732, 60}, {550, 60}},
        {ui::Language::Spanish, {720, 60}, {550, 60}}, {ui::Language::Japanese, {650, 40}, {550, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(results::ScanProgressPanel::phaseMessageSize(c.lang, false), c.off);
        EXPECT_EQ(results::ScanProgressPanel::phaseMessageSize(c.lang, true), c.on);
    }
}

// The file list's header keeps its select-all box in its corner while the
// columns are resized and the list is scrolled sideways; the splitter
// between the tree and the list has a one-pixel handle.
TEST_F(RunningPreviewTest, TheHeaderBoxStaysInItsCornerAndTheSplitterHandleIsOnePixel)
{
    ScanResults* w = window();
    w->show();
    w->panes().fileList()->show();
    auto* header = qobject_cast<CustomHeader*>(w->panes().fileList()->header());
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(w->panes().headerCheckBox(), header->checkBox) << "the window marks through the header's box";
    EXPECT_EQ(header->checkBox->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(header->checkBox->pos(), QPoint(8, 5));
    for (int width : {40, 400, 1200}) {
        header->resizeSection(0, width);
        header->resizeSection(4, width / 2);
        QCoreApplication::processEvents();
        EXPECT_EQ(header->checkBox->pos(), QPoint(8, 5)) << width;
    }
    // Scrolled sideways, as the list's scroll bar moves its header.
    header->setOffset(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->offset(), 300);
    EXPECT_EQ(header->checkBox->pos(), QPoint(8, 5));

    // A click on the partial state checks the box; the window hears it.
    int clicks = 0;
    QObject::connect(header->checkBox, &QCheckBox::clicked, w, [&](bool) { ++clicks; });
    header->checkBox->setCheckState(Qt::PartiallyChecked);
    header->checkBox->click();
    EXPECT_EQ(header->checkBox->checkState(), Qt::Checked);
    EXPECT_EQ(clicks, 1);

    EXPECT_TRUE(CustomHeader::boxStyleSheet(1.0f).contains(QStringLiteral(":/images/Resources/96-DPI/img_SelectCheckBox.png")));
    EXPECT_TRUE(CustomHeader::boxStyleSheet(1.25f).contains(QStringLiteral("120-DPI/img_PartiallyCheckBox.png")));
    EXPECT_TRUE(CustomHeader::boxStyleSheet(1.1f).isEmpty());

    ASSERT_NE(w->panes().mainSplitter(), nullptr);
    ASSERT_GE(w->panes().mainSplitter()->count(), 2);
    EXPECT_EQ(w->panes().mainSplitter()->orientation(), Qt::Horizontal);
    QSplitterHandle* handle = w->panes().mainSplitter()->handle(1);
    ASSERT_NE(qobject_cast<MacSplitterHandle*>(handle), nullptr);
    EXPECT_EQ(handle->sizeHint().width(), 1);
}
