// The Recovery from Image page over images this program made (a whole-disk
// image and a volume image) of an sfdisk-made disk with an NTFS and a FAT32
// volume: the history load and its file checks, Add, Remove, Reset, the
// details of a row, Scan to a quick scan compared with scanprobe or to the
// lost-partition page, CD/DVD images opened as discs, Back, and renders in
// every language.
#include "results/tests/scan_window_fixture.h"

#include "core/drive_list_builder.h"
#include "core/image_trailer.h"
#include "core/optical_drives.h"
#include "imaging/create_image_thread.h"
#include "pages/creating_image_window.h"
#include "pages/disk_image_choice.h"
#include "pages/drive_list_window.h"
#include "pages/main_window.h"
#include "pages/optical_drives.h"
#include "pages/lost_partition_page.h"
#include "widgets/message_dialogs.h"
#include "pages/recovery_from_image_page.h"
#include "pages/scan_start.h"
#include "platform/settings_store.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kNtfsStart = 2048;
constexpr std::uint64_t kFatStart = 43008;
constexpr std::uint64_t kFatSectors = 88064;
constexpr std::uint64_t kDiskSectors = 131072;

// The source disk and the two images made of it, once per test program.
struct Made {
    QString dir;
    QString log;
    bool skipped = false;
};

const Made& sourceDisk()
{
    static const Made made = [] {
        Made m;
        const QString dir =
            QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("recovery-from-image-disk"));
        QByteArray out;
        const int rc = testutil::run(QStringLiteral("bash"), {QStringLiteral(QDR_CREATE_IMAGE_DISK_SCRIPT), dir}, &out);
        if (rc != 0) {
            m.skipped = testutil::fixtureSkipped(rc);
            m.log = QString::fromUtf8(out);
            return m;
        }
        m.dir = dir;
        return m;
    }();
    return made;
}

class RecoveryFromImageTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        for (const char* tool : {"sfdisk", "mkntfs", "ntfscp", "ntfs-3g", "mkfs.fat", "mcopy", "mkfifo"}) {
            if (!testutil::haveTool(QString::fromLatin1(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
        }
        const Made& m = sourceDisk();
        if (m.dir.isEmpty()) {
            if (m.skipped && !testutil::toolMissingIsFailure())
                GTEST_SKIP() << m.log.toStdString();
            FAIL() << m.log.toStdString();
        }
        src = m.dir;
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, src + QStringLiteral("/disk.img"));
        previousProvider = platform::installBlockDeviceProvider(std::move(provider));
        GlobalApp& app = GlobalAppInstance();
        InstallDriveList(app.drives, BuildReloadedDriveList());
        app.scan.StopRequested = 0;
        ASSERT_TRUE(makeImages());
        platform::settings().removeUserValue(QStringLiteral("Imaging/size"));
        previousStarter = pages::setScanStarter([this](QObject* from, bool deep) {
            ++scanStarts;
            startScanFrom(from, deep);
        });
    }

    void TearDown() override
    {
        pages::setScanStarter(std::move(previousStarter));
        page.reset();
        lost.reset();
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.ImageSourceActive = 0;
        app.drives.list = std::make_shared<DriveList>();
        ScanWindowTest::TearDown();
    }

    QString diskImage() const { return src + QStringLiteral("/made-disk.img"); }
    QString volumeImage() const { return src + QStringLiteral("/made-volume.img"); }
    QString file(const QString& name) const { return src + QLatin1Char('/') + name; }

    // The whole disk and the FAT volume imaged by the imaging worker (once).
    bool makeImages()
    {
        static bool made = false;
        if (made)
            return true;
        QFile::remove(diskImage());
        QFile::remove(volumeImage());
        GlobalApp& app = GlobalAppInstance();
        for (DriveListNode* n = app.drives.list->head(); n; n = n->next) {
            const bool disk = n->kind == kFixedDisk;
            const bool fat = n->kind == kVolume && n->volume && n->volume->startSector == kFatStart;
            if (!disk && !fat)
                continue;
            app.drives.setCurrentDrive(app.drives.list, n);
            QCreateImageThread worker;
            bool ok = false;
            QObject::connect(&worker, &QCreateImageThread::OnCreateImageSuccess, [&] { ok = true; });
            // The range counts in the source's sectors (a volume's from the disk's start).
            const std::uint64_t start = disk ? 0 : kFatStart;
            const std::uint64_t end = disk ? kDiskSectors : kFatStart + kFatSectors;
            if (!worker.SetRange(QString::number(start), QString::number(end)) ||
                !worker.StartImaging(disk ? diskImage() : volumeImage()))
                return false;
            worker.wait();
            QCoreApplication::processEvents();
            if (!ok)
                return false;
        }
        app.drives.setCurrentDrive(nullptr, nullptr);
        made = QFileInfo::exists(diskImage()) && QFileInfo::exists(volumeImage());
        return made;
    }

    static void remember(const QStringList& paths)
    {
        for (const QString& p : paths)
            CreatingImageWindow::SaveImagingHistory(p);
    }

    // The volume image with its image kind byte set to `kind`, as `name`.
    QString withKind(const QString& name, char kind)
    {
        const QString path = file(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(volumeImage(), path));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 512 + 4);
        f.write(&kind, 1);
        return path;
    }

    QString foreign(const QString& name, int bytes)
    {
        const QString path = file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(bytes, 'x'));
        return path;
    }

    RecoveryFromImage& makePage()
    {
        page = std::make_unique<RecoveryFromImage>();
        page->askImagePath = [this](QWidget*, const auto& chosen) { chosen(nextAdd); };
        page->showMessage = [this](const QString& heading, const QString& text) {
            messages << heading + QStringLiteral(" | ") + text;
        };
        page->show();
        page->ResetImageList();
        return *page;
    }

    QStringList topPaths() const
    {
        QStringList paths;
        for (int i = 0; i < page->imageTree->topLevelItemCount(); ++i)
            paths << page->imageTree->topLevelItem(i)->text(4);
        return paths;
    }

    QString src;
    std::unique_ptr<RecoveryFromImage> page;
    std::unique_ptr<SearchLostPartition> lost;
    QString nextAdd;
    QStringList messages;   // "heading | text" of each refusal shown
    pages::ScanStarter previousStarter;
    int scanStarts = 0;
};

TEST_F(RecoveryFromImageTest, TheFileCheckTakesOnlyOurDiskAndVolumeImages)
{
    const QString fifo = file(QStringLiteral("f.img"));
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString upper = file(QStringLiteral("X.IMG"));
    QFile::remove(upper);
    ASSERT_TRUE(QFile::copy(volumeImage(), upper));
    struct Case {
        QString path;
        int code;
    };
    const Case cases[] = {
        {diskImage(), DiskImage},
        {volumeImage(), VolumeImage},
        {withKind(QStringLiteral("removable.img"), 9), DiskImage},
        {withKind(QStringLiteral("optical.img"), 8), 0},
        {withKind(QStringLiteral("kind0.img"), 0), 0},
        {upper, 0},
        {foreign(QStringLiteral("foreign.img"), 4096), 0},
        {foreign(QStringLiteral("short.img"), 100), 0},   // shorter than the fixed block
        {fifo, 0},                                         // never waits for a writer
        {file(QStringLiteral("missing.img")), 0},
        {src, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pages::imageListCodeOfFile(c.path), c.code) << c.path.toStdString();
}

TEST_F(RecoveryFromImageTest, TheHistoryGivesOneRowPerOwnImageInSlotOrder)
{
    const QString fifo = file(QStringLiteral("f.img"));
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString upper = file(QStringLiteral("X.IMG"));
    QFile::remove(upper);
    ASSERT_TRUE(QFile::copy(volumeImage(), upper));
    remember({diskImage(), file(QStringLiteral("gone.img")), foreign(QStringLiteral("foreign.img"), 4096), upper,
              withKind(QStringLiteral("optical.img"), 8), volumeImage(), diskImage(), fifo});
    RecoveryFromImage& p = makePage();
    EXPECT_EQ(topPaths(), (QStringList{diskImage(), volumeImage()}));
    EXPECT_EQ(p.loadedPaths(), (QStringList{diskImage(), volumeImage()}));
    QTreeWidgetItem* disk = p.imageTree->topLevelItem(0);
    EXPECT_EQ(disk->text(0), QStringLiteral("made-disk.img"));
    EXPECT_EQ(disk->text(3), QStringLiteral("6"));
    EXPECT_EQ(p.imageTree->topLevelItem(1)->text(3), QStringLiteral("5"));
    EXPECT_EQ(p.imageTree->topLevelItem(1)->childCount(), 0);
    // The disk image's volumes are its child rows.
    ASSERT_EQ(disk->childCount(), 2);
    EXPECT_EQ(disk->child(0)->text(1), QString::number(kNtfsStart));
    EXPECT_EQ(disk->child(1)->text(1), QString::number(kFatStart));
    EXPECT_EQ(disk->child(1)->text(3), QStringLiteral("7"));
    // The first row is selected, read and shown.
    EXPECT_TRUE(disk->isSelected());
    EXPECT_EQ(p.selectedImagePath(), diskImage());
    EXPECT_EQ(p.selectedRowKind(), DiskImage);
    EXPECT_EQ(p.captionLabels[0]->text(), QStringLiteral("Image Location:"));
    // The whole location, as the label shows it or, when it is too long for
    // the label, as its hover text.
    const QString location = QStringLiteral(" : ") + diskImage();
    EXPECT_EQ(p.valueLabels[0]->toolTip().isEmpty() ? p.valueLabels[0]->text() : p.valueLabels[0]->toolTip(),
              location);
    // The type text of the image's kind.
    EXPECT_EQ(p.valueLabels[2]->text(), QStringLiteral(" : Physical Disk Image "));
    EXPECT_TRUE(p.scanButton->isEnabled());
    GlobalApp& app = GlobalAppInstance();
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->kind, kImageFixedDisk);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 1);
    EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(kDiskSectors));

    // A volume row: that volume of the image is current, with its range.
    p.imageTree->setCurrentItem(disk->child(1));
    p.OnImageClicked(disk->child(1), 0);
    EXPECT_EQ(p.captionLabels[1]->text(), QStringLiteral("File System:"));
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->kind, kImageInnerVolume);
    EXPECT_EQ(app.drives.sectorRange.selectedStart, static_cast<std::int64_t>(kFatStart));
    EXPECT_TRUE(p.scanButton->isEnabled());
    // The stored history is left as it was.
    EXPECT_EQ(platform::settings().userValue(QStringLiteral("Imaging/size")).toInt(), 8);
}

TEST_F(RecoveryFromImageTest, AnEmptyHistoryGivesAnEmptyTree)
{
    RecoveryFromImage& p = makePage();
    EXPECT_EQ(p.imageTree->topLevelItemCount(), 0);
    EXPECT_FALSE(p.scanButton->isEnabled());
    EXPECT_EQ(p.captionLabels[0]->text(), QStringLiteral("Image Location:"));
}

TEST_F(RecoveryFromImageTest, AddRemoveAndResetNeverTouchTheHistory)
{
    remember({diskImage()});
    RecoveryFromImage& p = makePage();
    ASSERT_EQ(p.imageTree->topLevelItemCount(), 1);
    // A listed path (also a volume row's) changes nothing, not even the selection.
    p.imageTree->setCurrentItem(p.imageTree->topLevelItem(0)->child(0));
    p.OnImageClicked(p.imageTree->topLevelItem(0)->child(0), 0);
    nextAdd = diskImage();
    p.addButton->click();
    EXPECT_EQ(p.imageTree->topLevelItemCount(), 1);
    EXPECT_TRUE(p.imageTree->topLevelItem(0)->child(0)->isSelected());
    // A file that fails the check leaves no row selected, and says why.
    nextAdd = foreign(QStringLiteral("foreign.img"), 4096);
    p.addButton->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(p.imageTree->topLevelItemCount(), 1);
    EXPECT_EQ(p.imageTree->selectedItems().size(), 0);
    // A cancelled dialog changes nothing.
    nextAdd.clear();
    p.addButton->click();
    EXPECT_EQ(p.imageTree->topLevelItemCount(), 1);
    // A new image is added, selected and read; not written to the history.
    nextAdd = volumeImage();
    p.addButton->click();
    EXPECT_EQ(topPaths(), (QStringList{diskImage(), volumeImage()}));
    EXPECT_TRUE(p.imageTree->topLevelItem(1)->isSelected());
    EXPECT_EQ(p.selectedRowKind(), VolumeImage);
    EXPECT_TRUE(p.scanButton->isEnabled());
    EXPECT_EQ(platform::settings().userValue(QStringLiteral("Imaging/size")).toInt(), 1);
    // Removing the disk row removes its volume rows.
    p.imageTree->clearSelection();
    p.imageTree->topLevelItem(0)->setSelected(true);
    p.removeButton->click();
    EXPECT_EQ(topPaths(), (QStringList{volumeImage()}));
    EXPECT_EQ(p.imageTree->topLevelItemCount(), 1);
    EXPECT_FALSE(p.scanButton->isEnabled());
    EXPECT_TRUE(p.valueLabels[0]->text().isEmpty());
    // Reset brings the history back and drops the added row.
    p.resetButton->click();
    EXPECT_EQ(topPaths(), (QStringList{diskImage()}));
    EXPECT_EQ(p.imageTree->topLevelItem(0)->childCount(), 2);
    EXPECT_TRUE(p.scanButton->isEnabled());
    // Removing the last row empties the values and keeps the captions.
    p.removeButton->click();
    EXPECT_EQ(p.imageTree->topLevelItemCount(), 0);
    EXPECT_FALSE(p.scanButton->isEnabled());
    for (QLabel* l : p.valueLabels)
        EXPECT_TRUE(l->text().isEmpty());
    EXPECT_EQ(p.captionLabels[0]->text(), QStringLiteral("Image Location:"));
}

// The details of an image: the type text of its kind, and a location too
// long for its label elided at the right with the whole text as hover hint.
TEST_F(RecoveryFromImageTest, ValuesNameTheKindAndALongPathIsElidedWithItsHoverText)
{
    const QString deep = file(QStringLiteral("a-folder-with-a-rather-long-name/and-another-folder-with-a-long-name/"
                                             "and-a-third-one-to-pass-the-label"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = deep + QStringLiteral("/volume-image-with-a-long-name.img");
    QFile::remove(longPath);
    ASSERT_TRUE(QFile::copy(volumeImage(), longPath));
    RecoveryFromImage& p = makePage();
    nextAdd = longPath;
    p.addButton->click();
    ASSERT_EQ(p.imageTree->topLevelItemCount(), 1);
    QLabel* location = p.valueLabels[0];
    const QString whole = QStringLiteral(" : ") + longPath;
    ASSERT_GT(location->fontMetrics().horizontalAdvance(whole), location->width());
    EXPECT_EQ(location->toolTip(), whole);
    EXPECT_NE(location->text(), whole);
    EXPECT_TRUE(location->text().endsWith(QChar(0x2026))) << location->text().toStdString();
    EXPECT_TRUE(whole.startsWith(location->text().chopped(1)));
    EXPECT_LE(location->fontMetrics().horizontalAdvance(location->text()), location->width());
    EXPECT_EQ(p.valueLabels[2]->text(), QStringLiteral(" : Local Disk Image "));
    EXPECT_TRUE(p.valueLabels[2]->toolTip().isEmpty());

    // A path that fits is shown whole, and the earlier hover text goes.
    const QString shortPath = QDir::temp().filePath(QStringLiteral("qdr-v.img"));
    QFile::remove(shortPath);
    ASSERT_TRUE(QFile::copy(volumeImage(), shortPath));
    nextAdd = shortPath;
    p.addButton->click();
    EXPECT_EQ(location->text(), QStringLiteral(" : ") + shortPath);
    EXPECT_TRUE(location->toolTip().isEmpty());
    QFile::remove(shortPath);

    // Each kind's own text.
    const struct {
        std::uint8_t kind;
        const char* text;
    } kinds[] = {{6, "Physical Disk Image "}, {7, "Local Disk Image "}, {8, "CD Image "}, {9, "Removable Disk Image "},
                 {0, ""}};
    for (const auto& k : kinds)
        EXPECT_EQ(pages::imageTypeTextOf(k.kind), QLatin1String(k.text)) << int(k.kind);
}

// Add of a file this program did not make: no row, and a message that names
// the file and says why, for a CD image made by xorriso, a raw dd copy of
// the disk under an ".img" name, an image of a CD, an upper-case suffix, a
// file shorter than the trailer and a file that cannot be read.
TEST_F(RecoveryFromImageTest, AddOfAFileNotMadeHereSaysWhy)
{
    for (const char* tool : {"xorriso", "dd"}) {
        if (!testutil::haveTool(QString::fromLatin1(tool))) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "required tool not installed: " << tool;
            GTEST_SKIP() << "tool not installed: " << tool;
        }
    }
    QByteArray log;
    const QString isoDir = file(QStringLiteral("iso-tree"));
    ASSERT_TRUE(QDir().mkpath(isoDir));
    QFile readme(isoDir + QStringLiteral("/README.TXT"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("a file on a disc\n");
    readme.close();
    const QString iso = file(QStringLiteral("disc.iso"));
    QFile::remove(iso);
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-o"), iso, isoDir},
                            &log),
              0)
        << log.constData();
    const QString raw = file(QStringLiteral("raw-copy.img"));
    ASSERT_EQ(testutil::run(QStringLiteral("dd"),
                            {QStringLiteral("if=") + src + QStringLiteral("/disk.img"), QStringLiteral("of=") + raw,
                             QStringLiteral("bs=512"), QStringLiteral("count=4096"), QStringLiteral("status=none")},
                            &log),
              0)
        << log.constData();
    const QString upper = file(QStringLiteral("upper.IMG"));
    QFile::remove(upper);
    ASSERT_TRUE(QFile::copy(volumeImage(), upper));
    const QString unreadable = file(QStringLiteral("locked.img"));
    QFile::remove(unreadable);
    ASSERT_TRUE(QFile::copy(volumeImage(), unreadable));
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0), 0);

    struct Case {
        QString path;
        const char* heading;
        const char* why;
    };
    const QString fifo = file(QStringLiteral("pipe.img"));
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A file named .iso that holds no disc.
    const QString notDisc = file(QStringLiteral("notes.iso"));
    ASSERT_TRUE(testutil::writeFile(notDisc, QByteArray(64 * 1024, 'n')));
    std::vector<Case> cases = {
        {notDisc, "Undefined Image Format", "its name does not end in \".img\""},
        {raw, "Image is not created by Quorvex Data Recovery", "raw copy"},
        {withKind(QStringLiteral("disc-kind.img"), 8), "The file cannot be added.", "image of a CD or DVD"},
        {upper, "Undefined Image Format", "its name does not end in \".img\""},
        {foreign(QStringLiteral("tiny.img"), 100), "Undefined Image Format", "too short"},
        {fifo, "Undefined Image Format", "not a regular file"},
    };
    // Root reads every file whatever its mode.
    if (::geteuid() != 0)
        cases.push_back({unreadable, "Undefined Image Format", "cannot be read"});
    RecoveryFromImage& p = makePage();
    const int listed = p.imageTree->topLevelItemCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        nextAdd = c.path;
        p.addButton->click();
        EXPECT_EQ(p.imageTree->topLevelItemCount(), listed);
        ASSERT_EQ(messages.size(), 1);
        const QString shown = messages.at(0);
        EXPECT_TRUE(shown.startsWith(QLatin1String(c.heading) + QStringLiteral(" | "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1Char('"') + QFileInfo(c.path).fileName() + QLatin1Char('"')))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(c.why))) << shown.toStdString();
    }
    ::chmod(QFile::encodeName(unreadable).constData(), 0644);
    // An image of this program's is added without a message, and so is a
    // CD/DVD image, as a disc.
    const QString own = file(QStringLiteral("own-copy.img"));
    QFile::remove(own);
    ASSERT_TRUE(QFile::copy(volumeImage(), own));
    for (const QString& added : {own, iso}) {
        messages.clear();
        nextAdd = added;
        p.addButton->click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    }
    EXPECT_EQ(p.imageTree->topLevelItemCount(), listed + 2);
}

// A CD/DVD image added on the page opens as a disc: a raw ISO made by
// xorriso and the image this program's imaging worker made of that disc
// (2,048-byte sectors and the trailer) are each listed as "CD Image ", and
// Scan runs the disc scan on a drive of their own, finding the files
// scanprobe --optical finds on the ISO.
TEST_F(RecoveryFromImageTest, ACdImageOpensAsADiscAndScans)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QString tree = file(QStringLiteral("disc-tree"));
    QDir(tree).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/Letters")));
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/Letters/To the bank.txt"), QByteArray(700, 't')));
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/readme.txt"), "hello\n"));
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/photo.jpg"), QByteArray(5000, 'j')));
    const QString iso = file(QStringLiteral("letters.iso"));
    QFile::remove(iso);
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("LETTERS"),
                             QStringLiteral("-o"), iso, tree},
                            &log),
              0)
        << log.constData();
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical"), iso}, &listing), 0);
    int probeFiles = 0;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        probeFiles += f.size() == 6 && f[0] != "D" ? 1 : 0;
    }
    ASSERT_GT(probeFiles, 0);

    // The disc imaged by the worker, as the Create Image page images it.
    GlobalApp& app = GlobalAppInstance();
    const QString copy = file(QStringLiteral("letters-copy.img"));
    QFile::remove(copy);
    const std::uint64_t discSectors = static_cast<std::uint64_t>(QFileInfo(iso).size()) / 2048;
    {
        auto discs = std::make_shared<DriveList>();
        DriveListNode& disc = discs->append(kOpticalDrive, 0xF000);
        disc.imagePath = iso;
        disc.name = QStringLiteral("LETTERS");
        DiskRecord r;
        r.totalSectors = discSectors;
        r.bytesPerSector = 2048;
        disc.disk = r;
        app.drives.setCurrentDrive(discs, &disc);
        QCreateImageThread worker;
        bool ok = false;
        QObject::connect(&worker, &QCreateImageThread::OnCreateImageSuccess, [&] { ok = true; });
        ASSERT_TRUE(worker.SetRange(QStringLiteral("0"), QString::number(discSectors)));
        ASSERT_TRUE(worker.StartImaging(copy));
        ASSERT_TRUE(waitFor([&] { return !worker.busy(); }));
        worker.wait();
        QCoreApplication::processEvents();
        ASSERT_TRUE(ok);
        app.drives.setCurrentDrive(nullptr, nullptr);
        EXPECT_EQ(ReadImageTrailerFile(copy).trailer.kind, kImageKindOptical);
    }

    struct Restore {
        ~Restore()
        {
            GlobalApp& a = GlobalAppInstance();
            if (ScanResults* w = a.pages.ResultWindow.get())
                w->StopAndWaitForScan();
            if (QObject* scanner = a.pages.OpticalScanner.object())
                delete scanner;
            a.pages.OpticalScanner.reset();
            pages::dropOpticalSource();
            a.drives.OpticalSource = 0;
            InstallOpticalDriveInfo(a, nullptr);
        }
    } restore;
    for (const QString& image : {iso, copy}) {
        SCOPED_TRACE(image.toStdString());
        RecoveryFromImage& p = makePage();
        const int listed = p.imageTree->topLevelItemCount();
        messages.clear();
        nextAdd = image;
        p.addButton->click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        ASSERT_EQ(p.imageTree->topLevelItemCount(), listed + 1);
        QTreeWidgetItem* row = p.imageTree->currentItem();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(3), QString::number(DiscImage));
        EXPECT_EQ(row->text(4), image);
        EXPECT_EQ(p.captionLabels[2]->text(), QStringLiteral("Image Type:"));
        EXPECT_EQ(p.valueLabels[2]->text(), QStringLiteral(" : CD Image "));
        ASSERT_TRUE(p.scanButton->isEnabled());

        const int before = scanStarts;
        p.scanButton->click();
        ASSERT_EQ(scanStarts, before + 1);
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(app.drives.OpticalSource, 1);
        EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
        ASSERT_NE(app.drives.OpticalDriveInfo, nullptr);
        ASSERT_NE(app.drives.OpticalDriveInfo->CurrentNode, nullptr);
        EXPECT_EQ(app.drives.OpticalDriveInfo->CurrentNode->DevicePath, image);
        // The disc is offered in the CD/DVD area too, named by its label.
        const std::vector<pages::OpticalDrive> offered = pages::collectorOpticalDrives();
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const pages::OpticalDrive& d) {
            return d.devicePath == image && d.volumeLabel == QLatin1String("LETTERS");
        }));
        ScanResults* w = app.pages.ResultWindow.get();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(waitFor([&] { return !w->scanRunning(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(app.scan.FoundFileCount.load(), static_cast<std::uint32_t>(probeFiles));
        EXPECT_TRUE(treePaths(w->panes().leftTree()).contains(QStringLiteral("Session 1/Track 1/LETTERS/Letters")))
            << QStringList(treePaths(w->panes().leftTree()).values()).join(u'|').toStdString();
        closeCompletionDialog(w);
    }
}

// Scan on a volume image and on the FAT volume inside the disk image: a
// quick scan of that volume read from the image, listing what scanprobe
// lists of the original volume.
TEST_F(RecoveryFromImageTest, ScanOnAVolumeRowListsWhatScanprobeLists)
{
    remember({diskImage(), volumeImage()});
    for (int which : {0, 1}) {
        SCOPED_TRACE(which == 0 ? "volume image" : "volume inside the disk image");
        RecoveryFromImage& p = makePage();
        QTreeWidgetItem* row = which == 0 ? p.imageTree->topLevelItem(1) : p.imageTree->topLevelItem(0)->child(1);
        ASSERT_NE(row, nullptr);
        p.imageTree->clearSelection();
        p.imageTree->setCurrentItem(row);
        row->setSelected(true);
        p.OnImageClicked(row, 0);
        ASSERT_TRUE(p.scanButton->isEnabled());
        const int before = scanStarts;
        p.scanButton->click();
        EXPECT_EQ(scanStarts, before + 1);
        EXPECT_FALSE(p.isVisible());
        GlobalApp& app = GlobalAppInstance();
        EXPECT_EQ(app.drives.ImageSourceActive.load(), 1);
        ScanResults* results = app.pages.ResultWindow.get();
        ASSERT_NE(results, nullptr);
        finish(results);
        expectMatchesProbe(results, src + QStringLiteral("/vol2.img"));
        closeCompletionDialog(results);
    }
}

TEST_F(RecoveryFromImageTest, ScanOnADiskRowOpensTheLostPartitionPageAndBackLeavesTheImage)
{
    lost = std::make_unique<SearchLostPartition>();
    remember({diskImage()});
    RecoveryFromImage& p = makePage();
    p.scanButton->click();
    EXPECT_EQ(scanStarts, 0);
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(lost->isVisible());
    EXPECT_EQ(lost->imageSource, 1);
    ASSERT_EQ(lost->diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(lost->diskTree->topLevelItem(0)->text(0), diskImage());
    // Its quick search finds the image's two volumes.
    lost->diskTree->setCurrentItem(lost->diskTree->topLevelItem(0));
    lost->GetDiskForSearch(lost->diskTree->topLevelItem(0), 0);
    ASSERT_TRUE(lost->searchButton->isEnabled());
    lost->searchButton->click();
    ASSERT_TRUE(waitFor([&] { return !lost->searchRunning() && lost->partitionHeadingKind == 3; }, 120000));
    QStringList found;
    for (int i = 0; i < lost->foundVolumeTree->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int c = 0; c < lost->foundVolumeTree->columnCount(); ++c)
            texts << lost->foundVolumeTree->topLevelItem(i)->text(c);
        found << texts.join(u'|');
    }
    EXPECT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.join(u'\n').contains(QStringLiteral("NTFS"))) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.join(u'\n').contains(QStringLiteral("FAT32"))) << found.join(u'\n').toStdString();
    // Back there (No to saving the found volumes) returns here with list
    // and selection as they were.
    lost->runQuestion = [](ExtendedMessageDlg* dlg) {
        dlg->NoButton->setChecked(true);
        return true;
    };
    lost->OnBack();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(topPaths(), (QStringList{diskImage()}));
    EXPECT_TRUE(p.imageTree->topLevelItem(0)->isSelected());
    // Back here leaves image reading and rebuilds the live list.
    int backs = 0;
    QObject::connect(&p, &pages::PageFrame::OnGoBack, &p, [&] { ++backs; });
    bool loaded = false;
    QObject::connect(&p.driveListLoader, &QThreadLoad::OnLoading, &p, [&] { loaded = true; });
    p.BackButton->click();
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(p.isVisible());
    GlobalApp& app = GlobalAppInstance();
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    // The image's node is not in the live list: no drive is current.
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
}

TEST_F(RecoveryFromImageTest, DoubleClickIsNotConnected)
{
    remember({diskImage(), volumeImage()});
    RecoveryFromImage& p = makePage();
    Q_EMIT p.imageTree->itemDoubleClicked(p.imageTree->topLevelItem(1), 0);
    EXPECT_EQ(scanStarts, 0);
    EXPECT_TRUE(p.isVisible());
}

// The disk-image choice's second answer shows this page (made with the
// other pages) over the location page, filled from the history; Back
// returns to the location page.
TEST_F(RecoveryFromImageTest, TheDiskImageChoiceOpensThePage)
{
    remember({volumeImage()});
    GlobalApp& app = GlobalAppInstance();
    MainWindow home;
    RecoveryFromImage* recovery = app.pages.ImageRecoveryInstance;
    DriveListWindow* location = app.pages.DriveListInstance;
    ASSERT_NE(recovery, nullptr);
    ASSERT_NE(location, nullptr);
    location->show();
    pages::DiskImageHandOver handOver = pages::setDiskImageHandOver({});
    pages::setDiskImageHandOver(handOver);
    ASSERT_TRUE(handOver);
    handOver(location, pages::DiskImageChoice::RecoverFromImage);
    EXPECT_FALSE(location->isVisible());
    EXPECT_TRUE(recovery->isVisible());
    ASSERT_EQ(recovery->imageTree->topLevelItemCount(), 1);
    EXPECT_EQ(recovery->imageTree->topLevelItem(0)->text(4), volumeImage());
    EXPECT_TRUE(recovery->scanButton->isEnabled());
    recovery->BackButton->click();
    EXPECT_FALSE(recovery->isVisible());
    EXPECT_TRUE(location->isVisible());
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
    recovery->driveListLoader.wait();
    QCoreApplication::processEvents();
}

// A language change re-translates the captions of the selected row's kind
// and the per-language sizes; the values stay.
TEST_F(RecoveryFromImageTest, ALanguageChangeRetranslatesTheCaptionsOfTheSelectedRow)
{
    remember({diskImage()});
    RecoveryFromImage& p = makePage();
    QTreeWidgetItem* row = p.imageTree->topLevelItem(0)->child(1);
    p.imageTree->setCurrentItem(row);
    p.OnImageClicked(row, 0);
    const QString value = p.valueLabels[1]->text();
    EXPECT_EQ(p.descriptionLabel->width(), 190);
    setLanguage(ui::Language::German);
    EXPECT_EQ(p.captionLabels[0]->text(), QStringLiteral("Größe:"));
    EXPECT_EQ(p.captionLabels[1]->text(), QStringLiteral("Dateisystem:"));
    EXPECT_EQ(p.resetButton->text(), QStringLiteral("Neu laden"));
    EXPECT_EQ(p.valueLabels[1]->text(), value);
    EXPECT_EQ(p.descriptionLabel->width(), 210);
    // Languages without a translation file: the flags are set and the page
    // hears the change.
    const auto flagsOnly = [&](ui::Language lang) {
        ui::setUiLanguage(lang);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&p, &change);
    };
    flagsOnly(ui::Language::Chinese);
    EXPECT_EQ(p.resetButton->width(), 90);
    flagsOnly(ui::Language::Italian);
    EXPECT_EQ(p.resetButton->width(), 70);
    EXPECT_EQ(p.descriptionLabel->height(), 200);
    GlobalAppInstance().ui.UiLanguage = {};
    setLanguage(ui::Language::English);
    EXPECT_EQ(p.captionLabels[1]->text(), QStringLiteral("File System:"));
    EXPECT_EQ(p.descriptionLabel->width(), 190);
}

// Renders at the three scales in every language into renders/ (looked
// at by hand); a volume row selected, so that its captions show. Every
// button text fits its button.
TEST_F(RecoveryFromImageTest, Renders)
{
    const QString dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(dir);
    remember({diskImage(), volumeImage()});
    GlobalApp& app = GlobalAppInstance();
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : testutil::kRenderLanguages) {
            setScale(scale);
            setLanguage(lang);
            const QString tag = QStringLiteral("%1-%2").arg(int(scale * 96)).arg(ui::languageCode(lang));
            SCOPED_TRACE(tag.toStdString());
            RecoveryFromImage& p = makePage();
            QTreeWidgetItem* row = p.imageTree->topLevelItem(0)->child(1);
            p.imageTree->setCurrentItem(row);
            p.OnImageClicked(row, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(p.grab().save(QDir(dir).filePath(QStringLiteral("recovery-from-image-%1.png").arg(tag))));
            EXPECT_EQ(testutil::misfits(p).join(QLatin1Char('\n')).toStdString(), "");
            for (QPushButton* b : {p.scanButton, p.addButton, p.removeButton, p.resetButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
            if (lang == ui::Language::German) {
                EXPECT_NE(p.captionLabels[1]->text(), QStringLiteral("File System:"));
            }
        }
    }
    setScale(1.0f);
    app.ui.UiLanguage = {};
    setLanguage(ui::Language::English);
}

} // namespace
