// The preview of the selected file in the results window, offscreen, on
// scans of FAT, exFAT, NTFS and ext images holding ImageMagick pictures: the pane shows
// each picture scaled into its box, folders and unknown types take the
// fixed pictures, other types go to their viewers, and camera RAW files are
// previewed from the picture embedded in them.
#include "results/tests/results_window_fixture.h"
#include "results/tests/gui_ticks.h"

#include "engines/common/camera_clip.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/ext/linux_file_sys.h"
#include "platform/process_launcher.h"
#include "platform/settings_store.h"
#include "preview/preview_images.h"
#include "tests/support/failing_source.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QMovie>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// The picture a label shows, in one pixel format.
QImage shown(const QLabel* label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage expectedPane(const QString& file, double scale)
{
    QImageReader reader(file);
    const QImage original = reader.read();
    EXPECT_FALSE(original.isNull()) << file.toStdString();
    return QPixmap::fromImage(preview::PreviewSizeLimit(original, scale)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage panePicture(const char* file, double scale = 1.0)
{
    const QString set = scale == 1.25 ? QStringLiteral("120-DPI") : QStringLiteral("96-DPI");
    return QPixmap(QStringLiteral(":/images/WithText/%1/EN/%2").arg(set, QLatin1String(file)))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

QStringList previewFilesLeft()
{
    return QDir(platform::runTempDir()).entryList({QStringLiteral("*Scanned*"), QStringLiteral("ConvertedFile*")},
                                                  QDir::Files);
}

} // namespace

class SelectedPreviewTest : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    }
    void TearDown() override
    {
        GlobalAppInstance().ui.DpiScale = 1.0f;
        ResultsWindowTest::TearDown();
    }

    // A picture by ImageMagick: a gradient with some shapes, in the format
    // of the name's suffix.
    QByteArray picture(const QString& name, int width, int height)
    {
        const QString file = path(QStringLiteral("magick-") + name);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
                                 QStringLiteral("gradient:#d03020-#2040c0"), QStringLiteral("-fill"),
                                 QStringLiteral("#f0e040"), QStringLiteral("-draw"),
                                 QStringLiteral("circle %1,%2 %3,%2").arg(width / 2).arg(height / 2).arg(width / 2 + height / 4),
                                 file},
                                &out),
                  0)
            << out.constData();
        originals[name] = file;
        return testutil::readFile(file);
    }

    ScanResults* scan(const QString& image)
    {
        EXPECT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        scanToEnd(w);
        EXPECT_TRUE(waitForListFill(w));
        return w;
    }

    QTreeWidgetItem* row(ScanResults* w, const QString& name) { return listedRow(w, name); }

    void select(ScanResults* w, QTreeWidgetItem* item)
    {
        // One change of the selection, as a click makes it; the copy is made
        // on the preview worker, and the pane shows its picture after it.
        w->panes().fileList()->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        EXPECT_TRUE(testutil::spinUntil([w] { return !w->selectedPreview().extraction().documents().busy(); }, 60000));
    }

    // The pictures every file system's test holds, and how the pane shows
    // them at scale 1.
    struct PictureCase {
        const char* name;
        int width;
        int height;
        QSize shown;
    };
    static constexpr PictureCase kPictures[] = {
        {"wide.png", 300, 100, {300, 100}},   {"pane.png", 656, 190, {328, 95}},  {"photo.jpg", 500, 400, {237, 190}},
        {"scan.tif", 400, 300, {253, 190}},   {"anim.gif", 60, 40, {60, 40}},     {"large.bmp", 1000, 500, {328, 164}},
    };

    // The files of kPictures by `prefix` + name.
    std::map<QString, QByteArray> commonPictures(const QString& prefix = {})
    {
        std::map<QString, QByteArray> files;
        for (const PictureCase& c : kPictures)
            files[prefix + QLatin1String(c.name)] = picture(QLatin1String(c.name), c.width, c.height);
        return files;
    }

    // Each picture of kPictures selected in turn shows as Qt scales it.
    void expectCommonPicturesShown(ScanResults* w)
    {
        for (const PictureCase& c : kPictures) {
            SCOPED_TRACE(c.name);
            select(w, row(w, QLatin1String(c.name)));
            const QImage got = shown(w->previewPane().label());
            EXPECT_EQ(got.size(), c.shown);
            EXPECT_TRUE(got == expectedPane(originals[QLatin1String(c.name)], 1.0));
        }
        EXPECT_TRUE(previewFilesLeft().isEmpty());
    }

    std::map<QString, QString> originals;
};

TEST_F(SelectedPreviewTest, PicturesOfAFatScanAreShownScaledIntoThePane)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    std::map<QString, QByteArray> files = commonPictures();
    files[QStringLiteral("photo2.jpeg")] = picture(QStringLiteral("photo2.jpeg"), 200, 120);
    files[QStringLiteral("scan2.tiff")] = picture(QStringLiteral("scan2.tiff"), 120, 90);
    files[QStringLiteral("big.gif")] = picture(QStringLiteral("big.gif"), 340, 200);
    files[QStringLiteral("README")] = QByteArray("no suffix");
    files[QStringLiteral("clip.MOV")] = QByteArray(4096, 'm');
    files[QStringLiteral("broken.png")] = QByteArray(3000, 'b');
    ScanResults* w = scan(makeFat(QStringLiteral("pictures.img"), {QStringLiteral("Photos")}, files));
    GlobalApp& app = GlobalAppInstance();

    const struct {
        const char* name;
        double scale;
        QSize size;
    } cases[] = {
        {"wide.png", 1.0, {300, 100}},    {"pane.png", 1.0, {328, 95}},     {"large.bmp", 1.25, {410, 205}},
        {"photo.jpg", 1.0, {237, 190}},   {"large.bmp", 1.0, {328, 164}},   {"photo2.jpeg", 1.0, {200, 120}},
        {"scan.tif", 1.0, {253, 190}},    {"scan2.tiff", 1.0, {120, 90}},   {"anim.gif", 1.0, {60, 40}},
        {"big.gif", 1.0, {323, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.scale));
        app.ui.DpiScale = static_cast<float>(c.scale);
        const std::uint32_t counter = app.scan.PreviewFileCounter;
        select(w, row(w, QLatin1String(c.name)));
        EXPECT_GT(app.scan.PreviewFileCounter.load(), counter) << "a temporary file was made";
        const QImage got = shown(w->previewPane().label());
        EXPECT_EQ(got.size(), c.size);
        EXPECT_TRUE(got == expectedPane(originals[QLatin1String(c.name)], c.scale)) << "pixels as Qt scales the original";
        EXPECT_EQ(w->previewPane().label()->alignment(), Qt::AlignCenter);
        EXPECT_FALSE(w->previewPane().label()->isHidden());
        EXPECT_TRUE(w->previewPane().pdfFrame()->isHidden());
        EXPECT_TRUE(w->previewPane().documentBrowser()->isHidden());
        EXPECT_TRUE(previewFilesLeft().isEmpty()) << previewFilesLeft().join(u' ').toStdString();
    }
    app.ui.DpiScale = 1.0f;

    // A folder: the click-to-preview picture; a name without "." and a
    // file that is not a picture: the no-preview picture.
    select(w, row(w, QStringLiteral("Photos")));
    EXPECT_TRUE(shown(w->previewPane().label()) == panePicture("img_ClickToPreview.png"));
    select(w, row(w, QStringLiteral("README")));
    EXPECT_TRUE(shown(w->previewPane().label()) == panePicture("NoPreview.png"));
    select(w, row(w, QStringLiteral("broken.png")));
    EXPECT_TRUE(shown(w->previewPane().label()) == panePicture("NoPreview.png"));
    EXPECT_TRUE(previewFilesLeft().isEmpty());

    // A video goes to the media viewer with the row's id and file system.
    std::vector<std::tuple<results::SelectedPreview::HandOff, std::uint32_t, QString, std::uint8_t>> handed;
    w->selectedPreview().handOff = [&](results::SelectedPreview::HandOff kind, std::uint32_t id, const QString& name,
                                    std::uint8_t fs) {
        handed.emplace_back(kind, id, name, fs);
    };
    QTreeWidgetItem* clip = row(w, QStringLiteral("clip.MOV"));
    select(w, clip);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(std::get<0>(handed[0]), results::SelectedPreview::HandOff::Video);
    EXPECT_EQ(std::get<1>(handed[0]), clip->text(2).toUInt());
    EXPECT_EQ(std::get<2>(handed[0]), QStringLiteral("clip.MOV"));
    EXPECT_EQ(std::get<3>(handed[0]), static_cast<std::uint8_t>(kEntryFat));

    // With the preview switch off, nothing changes.
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), false);
    const qint64 before = w->previewPane().label()->pixmap().cacheKey();
    select(w, row(w, QStringLiteral("wide.png")));
    EXPECT_EQ(w->previewPane().label()->pixmap().cacheKey(), before);
}

// A large picture copied from a slow source: the copy runs on the preview
// worker, a 100 ms timer of the GUI thread keeps ticking and the pane shows
// the busy animation; another row cancels the copy and shows at once.
TEST_F(SelectedPreviewTest, ACopyFromASlowSourceLeavesTheWindowAnsweringAndANewerRowCancelsIt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("huge.bmp"), picture(QStringLiteral("huge.bmp"), 1400, 1000)},
        {QStringLiteral("wide.png"), picture(QStringLiteral("wide.png"), 300, 100)},
    };
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("slow.img"), {}, files)), nullptr);
    test_support::installFailingSource();
    test_support::failingReads() = {};
    std::atomic<bool> slow{false};
    std::atomic<int> slowReads{0};
    struct Clear {
        ~Clear() { test_support::failingReads() = {}; }
    } clear;
    test_support::failingReads().onRead = [&](std::uint64_t) {
        if (slow) {
            ++slowReads;
            QThread::msleep(2);
        }
    };
    ScanResults* w = newWindow();
    scanToEnd(w);
    ASSERT_TRUE(waitForListFill(w));
    results::DocumentPreviewWorker& worker = w->selectedPreview().extraction().documents();
    const std::uint32_t cancelledBefore = worker.cancelledJobs();

    GuiTicks gui;
    slow = true;
    gui.start();
    w->panes().fileList()->setCurrentItem(row(w, QStringLiteral("huge.bmp")), 0, QItemSelectionModel::ClearAndSelect);
    EXPECT_LT(gui.clock.elapsed(), 500) << "the selection returned only after the copy";
    testutil::spinFor(1500);
    gui.stop();
    EXPECT_TRUE(worker.busy()) << "the copy still runs";
    EXPECT_GT(slowReads.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.PreviewInProgress.load(), 0);
    EXPECT_TRUE(gui.enough()) << gui.ticks << " ticks in " << gui.clock.elapsed() << " ms";
    EXPECT_LT(gui.longestGap, 500) << "the GUI thread held for " << gui.longestGap << " ms";
    EXPECT_EQ(w->previewPane().label()->movie(), w->windowFrame().busyMovie());
    EXPECT_EQ(w->windowFrame().busyMovie()->state(), QMovie::Running);

    // Another row: the copy is given up, the row's picture shows.
    QElapsedTimer sinceChoice;
    sinceChoice.start();
    select(w, row(w, QStringLiteral("wide.png")));
    EXPECT_LT(sinceChoice.elapsed(), 5000);
    EXPECT_GT(worker.cancelledJobs(), cancelledBefore);
    EXPECT_TRUE(shown(w->previewPane().label()) == expectedPane(originals[QStringLiteral("wide.png")], 1.0));
    slow = false;
    EXPECT_TRUE(previewFilesLeft().isEmpty()) << previewFilesLeft().join(u' ').toStdString();
}

// A large picture is decoded and scaled on the preview worker: a 100 ms
// timer of the GUI thread keeps ticking until the pane shows it as Qt
// scales it; a newer row's picture wins over an older one still decoding.
TEST_F(SelectedPreviewTest, ALargePictureDecodesOffTheGuiThreadAndANewerRowWins)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("huge.jpg"), picture(QStringLiteral("huge.jpg"), 6000, 5000)},
        {QStringLiteral("wide.png"), picture(QStringLiteral("wide.png"), 300, 100)},
    };
    ScanResults* w = scan(makeFat(QStringLiteral("decode.img"), {}, files));
    results::DocumentPreviewWorker& worker = w->selectedPreview().extraction().documents();

    GuiTicks gui;
    gui.start();
    w->panes().fileList()->setCurrentItem(row(w, QStringLiteral("huge.jpg")), 0, QItemSelectionModel::ClearAndSelect);
    EXPECT_LT(gui.clock.elapsed(), 500) << "the selection returned only after the picture";
    ASSERT_TRUE(testutil::spinUntil([&] { return !worker.busy(); }, 60000));
    gui.stop();
    EXPECT_TRUE(gui.enough()) << gui.ticks << " ticks in " << gui.clock.elapsed() << " ms";
    EXPECT_LT(gui.longestGap, 500) << "the GUI thread held for " << gui.longestGap << " ms";
    EXPECT_TRUE(shown(w->previewPane().label()) == expectedPane(originals[QStringLiteral("huge.jpg")], 1.0));

    // The large picture again, and at once another row: only the newer
    // row's picture reaches the pane.
    select(w, row(w, QStringLiteral("wide.png")));
    const std::uint32_t cancelledBefore = worker.cancelledJobs();
    w->panes().fileList()->setCurrentItem(row(w, QStringLiteral("huge.jpg")), 0, QItemSelectionModel::ClearAndSelect);
    w->panes().fileList()->setCurrentItem(row(w, QStringLiteral("wide.png")), 0, QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(testutil::spinUntil([&] { return !worker.busy(); }, 60000));
    // Time for an older result to come, were it still handed over.
    testutil::spinFor(2000);
    EXPECT_GT(worker.cancelledJobs(), cancelledBefore);
    EXPECT_TRUE(shown(w->previewPane().label()) == expectedPane(originals[QStringLiteral("wide.png")], 1.0));
    EXPECT_TRUE(previewFilesLeft().isEmpty()) << previewFilesLeft().join(u' ').toStdString();
}

TEST_F(SelectedPreviewTest, ConvertPreviewReencodesThePicture)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("large.bmp"), picture(QStringLiteral("large.bmp"), 1000, 500)},
        {QStringLiteral("anim.gif"), picture(QStringLiteral("anim.gif"), 200, 100)},
    };
    ScanResults* w = scan(makeFat(QStringLiteral("convert.img"), {}, files));
    platform::settings().setUserValue(QStringLiteral("ConvertPreview"), true);
    GlobalApp& app = GlobalAppInstance();
    for (const char* name : {"large.bmp", "anim.gif"}) {
        SCOPED_TRACE(name);
        const std::uint32_t counter = app.scan.PreviewFileCounter;
        select(w, row(w, QLatin1String(name)));
        EXPECT_EQ(app.scan.PreviewFileCounter.load(), counter + 2) << "the copy and its conversion";
        EXPECT_TRUE(shown(w->previewPane().label()) == expectedPane(originals[QLatin1String(name)], 1.0));
        EXPECT_TRUE(previewFilesLeft().isEmpty()) << previewFilesLeft().join(u' ').toStdString();
    }
}

TEST_F(SelectedPreviewTest, PicturesOfAnNtfsScanAreShown)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("convert");
    ScanResults* w = scan(makeNtfs(QStringLiteral("pictures.img"), commonPictures(QStringLiteral("/"))));
    expectCommonPicturesShown(w);
}

TEST_F(SelectedPreviewTest, PicturesOfAnExFatScanAreShown)
{
    QDR_REQUIRE_TOOL("convert");
    const QString source = path(QStringLiteral("exfat-files"));
    ASSERT_TRUE(QDir().mkpath(source));
    for (const auto& [name, content] : commonPictures())
        ASSERT_TRUE(testutil::writeFile(source + QLatin1Char('/') + name, content));
    const QString image = path(QStringLiteral("pictures-exfat.img"));
    QByteArray out;
    const int rc = testutil::run(QStringLiteral(QDR_PREVIEW_FIXTURES "/make_exfat_with_files.sh"),
                                 {image, QStringLiteral("16M"), source}, &out);
    if (testutil::fixtureSkipped(rc))
        GTEST_SKIP() << out.constData();
    ASSERT_EQ(rc, 0) << out.constData();

    CexFAT exfat;
    exfat.setSwitchNoticeDelay(0);
    GlobalApp& app = GlobalAppInstance();
    app.pages.ExFatScanner.set(&exfat);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    QObject::connect(&w->exFatScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
    scanToEnd(w);
    ASSERT_TRUE(waitForListFill(w));
    expectCommonPicturesShown(w);
    // The engine lives in this test only; the window goes in TearDown.
    w->StopAndWaitForScan();
    app.pages.ExFatScanner.reset();
}

TEST_F(SelectedPreviewTest, PicturesOfAnExtScanAreShown)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("convert");
    const QString source = path(QStringLiteral("ext-files"));
    ASSERT_TRUE(QDir().mkpath(source));
    for (const auto& [name, content] : commonPictures())
        ASSERT_TRUE(testutil::writeFile(source + QLatin1Char('/') + name, content));
    const QString image = path(QStringLiteral("pictures-ext4.img"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                        QStringLiteral("ext4"), QStringLiteral("-d"), source, image,
                                                        QStringLiteral("16M")},
                            &out),
              0)
        << out.constData();

    LinuxFileSys ext;
    ext.setSwitchNoticeDelay(0);
    GlobalApp& app = GlobalAppInstance();
    app.pages.ExtScanner.set(&ext);
    // The drive list shows the file system as an ext partition of a disk.
    ASSERT_NE(chooseDiskNode(makeExtMbrDisk(path(QStringLiteral("pictures-ext4-disk.img")), image), kExtPartition),
              nullptr);
    ScanResults* w = newWindow();
    QObject::connect(&w->workerOf(kFamilyExt), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
    scanToEnd(w);
    ASSERT_TRUE(waitForListFill(w));
    expectCommonPicturesShown(w);
    // The engine lives in this test only; the window goes in TearDown.
    w->StopAndWaitForScan();
    app.pages.ExtScanner.reset();
}

// Camera RAW entries as the signature carving records them: a carved file
// of a FAT volume with the region of its embedded picture.
class CameraRawPreviewTest : public SelectedPreviewTest {
protected:
    QString image;
    ScanResults* w = nullptr;
    std::uint32_t nextId = 900000;

    void SetUp() override
    {
        SelectedPreviewTest::SetUp();
        if (!testutil::haveTool(QStringLiteral("mkfs.fat")) || !testutil::haveTool(QStringLiteral("convert")))
            return;
        image = makeFat(QStringLiteral("raw.img"), {}, {{QStringLiteral("note.txt"), QByteArray(100, 'n')}});
        w = scan(image);
    }

    // Lays out a carved file at `cluster` holding `jpeg` at the region's
    // first offset, adds its entry to the store and a row for it to the
    // list; returns the row.
    QTreeWidgetItem* carvedRaw(const QString& name, std::uint32_t cluster, const PreviewRegion& region,
                               const QByteArray& jpeg)
    {
        auto store = FoundEntryStore::of(GlobalAppInstance());
        FoundEntryRecord parentOf;
        store->forEachListEntry([&](const FoundEntryRecord& r, FoundEntryHandle* h) {
            if (h->name() == QStringLiteral("note.txt"))
                parentOf = r;
        });
        FoundEntryRecord entry;
        entry.id = nextId++;
        entry.parentId = parentOf.parentId;
        entry.flags = kEntryCarved;
        entry.fsCode = kEntryFat;
        entry.startLocation = cluster;
        entry.size = 120000;
        entry.attributes = kAttrFile;
        entry.extraKind = kExtraPreviewRegion;
        entry.previewRegion = std::make_shared<const PreviewRegion>(region);
        const std::optional<std::uint64_t> sector = camera_clip::CarvedStartSector(*fat, entry);
        EXPECT_TRUE(sector.has_value());
        QByteArray file(static_cast<qsizetype>(entry.size), '\x5a');
        if (!jpeg.isEmpty())
            file.replace(static_cast<qsizetype>(region.offset ? region.offset : region.offset2), jpeg.size(), jpeg);
        QFile img(image);
        EXPECT_TRUE(img.open(QIODevice::ReadWrite));
        EXPECT_TRUE(img.seek(static_cast<qint64>(sector.value_or(0) * 512)));
        EXPECT_EQ(img.write(file), file.size());
        img.close();
        store->AddFoundEntry(entry, name, kScannerFat);
        store->flushPending();
        auto* item = new QTreeWidgetItem(w->panes().fileList());
        item->setText(0, name);
        item->setText(1, QStringLiteral("RAW"));
        item->setText(2, QString::number(entry.id));
        item->setText(15, QString::number(kEntryFat));
        return item;
    }

    PreviewRegion storedRegion(std::uint32_t id)
    {
        auto store = FoundEntryStore::of(GlobalAppInstance());
        for (FoundEntryHandle* h : store->entriesById(id)) {
            const FoundEntryRecord r = store->entryRecord(h);
            if (r.previewRegion)
                return *r.previewRegion;
        }
        return {};
    }
};

TEST_F(CameraRawPreviewTest, EmbeddedPictureIsShownWithItsFirstByteRepaired)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("convert");
    ASSERT_NE(w, nullptr);
    const QByteArray jpeg = picture(QStringLiteral("embedded.jpg"), 640, 480);
    QByteArray altered = jpeg;
    altered[0] = char(0xEE);   // as the camera stores it
    QTreeWidgetItem* item = carvedRaw(QStringLiteral("IMG_0001.ERF"), 30000,
                                      {70000, static_cast<std::uint32_t>(jpeg.size()), 0, 0}, altered);
    select(w, item);
    EXPECT_EQ(shown(w->previewPane().label()).size(), QSize(253, 190));
    EXPECT_FALSE(shown(w->previewPane().label()) == panePicture("NoPreview.png"));
    EXPECT_TRUE(shown(w->previewPane().label()) == expectedPane(originals[QStringLiteral("embedded.jpg")], 1.0));
    EXPECT_TRUE(previewFilesLeft().isEmpty());

    // The second pair when the first has no offset.
    QTreeWidgetItem* second = carvedRaw(QStringLiteral("IMG_0003.NEF"), 31000,
                                        {0, 0, 70001, static_cast<std::uint32_t>(jpeg.size())}, jpeg);
    select(w, second);
    EXPECT_TRUE(shown(w->previewPane().label()) == expectedPane(originals[QStringLiteral("embedded.jpg")], 1.0));
}

TEST_F(CameraRawPreviewTest, UnusableRegionLeavesThePaneAndTheDcrRuleLeavesTheStoredRegion)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("convert");
    ASSERT_NE(w, nullptr);
    const QByteArray jpeg = picture(QStringLiteral("embedded.jpg"), 64, 48);
    QTreeWidgetItem* shownRaw =
        carvedRaw(QStringLiteral("IMG_0001.ERF"), 30000, {70000, static_cast<std::uint32_t>(jpeg.size()), 0, 0}, jpeg);
    select(w, shownRaw);
    const qint64 before = w->previewPane().label()->pixmap().cacheKey();

    QTreeWidgetItem* unusable = carvedRaw(QStringLiteral("IMG_0002.ERF"), 31000, {0, 5000, 0, 0}, {});
    select(w, unusable);
    EXPECT_EQ(w->previewPane().label()->pixmap().cacheKey(), before) << "the pane is left as it was";

    // ".DCR": read with a length of 0 (1,024 bytes from the offset); the
    // stored region keeps its length.
    const PreviewRegion dcrRegion{4096, 8192, 0, 0};
    QTreeWidgetItem* dcr = carvedRaw(QStringLiteral("IMG_0004.DCR"), 32000, dcrRegion, jpeg);
    const std::uint32_t dcrId = dcr->text(2).toUInt();
    select(w, dcr);
    select(w, dcr);
    EXPECT_EQ(storedRegion(dcrId), dcrRegion);
    EXPECT_TRUE(previewFilesLeft().isEmpty());
}
