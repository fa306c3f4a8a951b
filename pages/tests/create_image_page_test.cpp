// The Create Image page and the Creating Image window over a 64 MiB MBR
// disk image made by sfdisk (NTFS, then FAT32 with files) that the
// image-backed provider presents as a physical disk with two volumes:
// the source tree, the target checks, real imaging runs whose output is
// compared byte for byte with the source, the image list, Scan to a quick
// scan compared with scanprobe or to the lost-partition page, the history
// ring, a failing writer, closing during a run and the device-change
// refresh.
#include "results/tests/scan_window_fixture.h"

#include "core/drive_list_builder.h"
#include "core/optical_drives.h"
#include "core/size_text.h"
#include "core/sector_range.h"
#include "widgets/select_region.h"
#include "core/image_trailer.h"
#include "imaging/image_output.h"
#include "pages/create_image_page.h"
#include "pages/creating_image_window.h"
#include "pages/imaging_frame.h"
#include "pages/lost_partition_page.h"
#include "pages/optical_drives.h"
#include "pages/scan_start.h"
#include "platform/settings_store.h"
#include "startup/wait_class.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QSpinBox>
#include <QTreeWidget>
#include <atomic>
#include <cerrno>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kNtfsStart = 2048;
constexpr std::uint64_t kFatStart = 43008;
constexpr std::uint64_t kFatSectors = 88064;
constexpr std::uint64_t kDiskSectors = 131072;

// The source disk, made once per test program.
const QString& sourceDir(QString* failure, bool* skipped)
{
    static QString log;
    static bool skip = false;
    static const QString made = [] {
        const QString dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("create-image-disk"));
        QByteArray out;
        const int rc = testutil::run(QStringLiteral("bash"), {QStringLiteral(QDR_CREATE_IMAGE_DISK_SCRIPT), dir}, &out);
        if (rc != 0) {
            skip = testutil::fixtureSkipped(rc);
            log = QString::fromUtf8(out);
            return QString();
        }
        return dir;
    }();
    *failure = log;
    *skipped = skip;
    return made;
}

// An image file device that takes no byte after `failAt`.
class FullOutput final : public imaging::ImageOutput {
public:
    FullOutput(int fd, std::uint64_t failAt) : ImageOutput(fd), m_failAt(failAt) {}

protected:
    ssize_t writeSome(const void* data, std::size_t bytes, off_t offset) override
    {
        const auto at = static_cast<std::uint64_t>(offset);
        if (at + bytes > m_failAt) {
            if (at < m_failAt)
                return ImageOutput::writeSome(data, static_cast<std::size_t>(m_failAt - at), offset);
            errno = ENOSPC;
            return -1;
        }
        return ImageOutput::writeSome(data, bytes, offset);
    }

private:
    std::uint64_t m_failAt;
};

// An image file device that takes its time (a run lasts a second or two)
// and writes nothing while `held` is set.
class SlowOutput final : public imaging::ImageOutput {
public:
    using ImageOutput::ImageOutput;
    static inline std::atomic<bool> held{false};

protected:
    ssize_t writeSome(const void* data, std::size_t bytes, off_t offset) override
    {
        do {
            QThread::msleep(2);
        } while (held.load());
        return ImageOutput::writeSome(data, bytes, offset);
    }
};

struct Message {
    QString heading;
    QString text;
};

class CreateImagePageTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        for (const char* tool : {"sfdisk", "mkntfs", "ntfscp", "ntfs-3g", "mkfs.fat", "mcopy", "cmp", "losetup"}) {
            if (!testutil::haveTool(QString::fromLatin1(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
        }
        QString failure;
        bool skipped = false;
        src = sourceDir(&failure, &skipped);
        if (src.isEmpty()) {
            if (skipped && !testutil::toolMissingIsFailure())
                GTEST_SKIP() << failure.toStdString();
            FAIL() << failure.toStdString();
        }
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, disk());
        previousProvider = platform::installBlockDeviceProvider(std::move(provider));
        GlobalApp& app = GlobalAppInstance();
        InstallDriveList(app.drives, BuildReloadedDriveList());
        app.scan.StopRequested = 0;
        // The targets lie on another file system than the source image
        // (the source's own file system is refused, as tested below).
        out = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/qdr-create-image-XXXXXX"));
        ASSERT_TRUE(out->isValid());
        previousStarter = pages::setScanStarter([this](QObject* from, bool deep) {
            ++scanStarts;
            startScanFrom(from, deep);
        });
    }

    void TearDown() override
    {
        pages::setScanStarter(std::move(previousStarter));
        for (CreatingImageWindow* w : windows) {
            w->worker.wait();
            delete w;
        }
        windows.clear();
        page.reset();
        lost.reset();
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.ImageSourceActive = 0;
        app.drives.list = std::make_shared<DriveList>();
        out.reset();
        ScanWindowTest::TearDown();
    }

    QString disk() const { return src + QStringLiteral("/disk.img"); }
    QString target(const QString& name) const { return out->filePath(name); }

    CreateImage& makePage()
    {
        page = std::make_unique<CreateImage>();
        page->showMessage = [this](const QString& heading, const QString& text, int) { messages.push_back({heading, text}); };
        page->askTargetPath = [this](QWidget*, const QString& proposed, const auto& chosen) {
            proposals << proposed;
            chosen(nextTarget);
        };
        page->askReplace = [this](const QString& path) {
            replaceQuestions << path;
            return replaceAnswer;
        };
        page->show();
        page->FillDriveTree();
        return *page;
    }

    // The tree row of the node of `kind` (the volume starting at `start`
    // for volume kinds).
    QTreeWidgetItem* rowOf(std::uint8_t kind, std::uint64_t start = 0)
    {
        for (QTreeWidgetItemIterator it(page->diskTree); *it; ++it) {
            if ((*it)->text(1).isEmpty())
                continue;
            const DriveListNode* n =
                GlobalAppInstance().drives.list->findById(static_cast<std::uint16_t>((*it)->text(1).toUInt()));
            if (!n || n->kind != kind)
                continue;
            if (n->volume && n->volume->startSector != start)
                continue;
            return *it;
        }
        return nullptr;
    }

    void choose(QTreeWidgetItem* row)
    {
        ASSERT_NE(row, nullptr);
        page->diskTree->setCurrentItem(row);
        page->GetDiskForCreateImage(row, 0);
    }

    // Presses Start Imaging and waits for the run's result; the new window
    // (null when the page refused).
    CreatingImageWindow* startAndWait(const QString& path)
    {
        nextTarget = path;
        CreatingImageWindow* before = page->lastImagingWindow();
        page->startImagingButton->click();
        CreatingImageWindow* w = page->lastImagingWindow();
        if (w == before)
            return nullptr;
        windows.push_back(w);
        EXPECT_TRUE(waitFor([&] { return w->resultState() != CreatingImageWindow::Imaging; }, 120000));
        QCoreApplication::processEvents();
        return w;
    }

    // cmp of the image's first `sectors` sectors with the source disk from `start`.
    static bool sameBytes(const QString& image, const QString& source, std::uint64_t start, std::uint64_t sectors)
    {
        QByteArray log;
        const int rc = testutil::run(QStringLiteral("cmp"),
                                     {QStringLiteral("-n"), QString::number(sectors * 512), QStringLiteral("-i"),
                                      QStringLiteral("0:%1").arg(start * 512), image, source},
                                     &log);
        if (rc != 0)
            std::fprintf(stderr, "cmp: %s\n", log.constData());
        return rc == 0;
    }

    // Opens Advanced Settings, types each (ending box, text) key by key
    // with Enter, in order, and closes the dialog.
    void typeRun(const std::vector<std::pair<bool, QString>>& typed)
    {
        page->advancedSettingsButton->click();
        SelectRegionWidget* d = page->regionDialog;
        ASSERT_TRUE(d->isVisible());
        for (const auto& [endBox, text] : typed) {
            QSpinBox* box = endBox ? d->EndingSectorSpinBox : d->StartingSectorSpinBox;
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
        }
        d->CloseButton->click();
        EXPECT_FALSE(d->isVisible());
    }

    // The image's data equals `dd bs=SECTOR skip=FIRST count=COUNT` of the
    // source (compared by cmp); the copy is removed again.
    static void expectDdCopy(const QString& image, const QString& source, std::uint64_t sectorBytes,
                             std::uint64_t first, std::uint64_t count)
    {
        const QString copy = image + QStringLiteral(".dd");
        QByteArray log;
        ASSERT_EQ(testutil::run(QStringLiteral("dd"),
                                {QStringLiteral("if=") + source, QStringLiteral("of=") + copy,
                                 QStringLiteral("bs=%1").arg(sectorBytes), QStringLiteral("skip=%1").arg(first),
                                 QStringLiteral("count=%1").arg(count), QStringLiteral("status=none")},
                                &log),
                  0)
            << log.constData();
        ASSERT_EQ(QFileInfo(copy).size(), static_cast<qint64>(count * sectorBytes));
        EXPECT_EQ(testutil::run(QStringLiteral("cmp"),
                                {QStringLiteral("-n"), QString::number(count * sectorBytes), image, copy}, &log),
                  0)
            << log.constData();
        QFile::remove(copy);
    }

    QString src;
    std::unique_ptr<QTemporaryDir> out;
    std::unique_ptr<CreateImage> page;
    std::unique_ptr<SearchLostPartition> lost;
    std::vector<CreatingImageWindow*> windows;
    std::vector<Message> messages;
    QStringList proposals;
    QStringList replaceQuestions;
    QString nextTarget;
    bool replaceAnswer = false;
    pages::ScanStarter previousStarter;
    int scanStarts = 0;
};

TEST_F(CreateImagePageTest, TheTreeListsTheDiskAndItsVolumesAndAGroupRowChoosesNothing)
{
    CreateImage& p = makePage();
    QStringList groups;
    for (int i = 0; i < p.diskTree->topLevelItemCount(); ++i)
        groups << p.diskTree->topLevelItem(i)->text(0);
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Local Disk"), QStringLiteral("Physical Disk")}));
    QTreeWidgetItem* diskRow = rowOf(kFixedDisk);
    ASSERT_NE(diskRow, nullptr);
    EXPECT_EQ(diskRow->text(3), QStringLiteral("--"));
    EXPECT_EQ(diskRow->text(2), QStringLiteral("Local Disk"));
    // A disk without a model is named by its device, here its image file.
    EXPECT_TRUE(diskRow->text(0).contains(QStringLiteral("disk.img"))) << diskRow->text(0).toStdString();
    QTreeWidgetItem* ntfsRow = rowOf(kVolume, kNtfsStart);
    QTreeWidgetItem* fatRow = rowOf(kVolume, kFatStart);
    ASSERT_NE(ntfsRow, nullptr);
    ASSERT_NE(fatRow, nullptr);
    EXPECT_EQ(ntfsRow->text(3), QStringLiteral("NTFS"));
    EXPECT_EQ(fatRow->parent()->text(0), QStringLiteral("Local Disk"));
    EXPECT_FALSE(p.startImagingButton->isEnabled());

    GlobalApp& app = GlobalAppInstance();
    choose(fatRow);
    EXPECT_TRUE(p.startImagingButton->isEnabled());
    EXPECT_TRUE(p.advancedSettingsButton->isEnabled());
    EXPECT_EQ(app.drives.sectorRange.selectedStart, static_cast<std::int64_t>(kFatStart));
    EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(kFatStart + kFatSectors));
    // The same row again keeps the choice; a group row drops it.
    choose(fatRow);
    EXPECT_EQ(app.drives.sectorRange.sameSourceClicked, 1);
    EXPECT_NE(app.drives.CurrentDrive, nullptr);
    choose(fatRow->parent());
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.sectorRange.sourceId, -1);
    EXPECT_FALSE(p.startImagingButton->isEnabled());
    EXPECT_FALSE(p.advancedSettingsButton->isEnabled());
    choose(diskRow);
    EXPECT_EQ(app.drives.sectorRange.selectedStart, 0);
    EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(kDiskSectors));
}

TEST_F(CreateImagePageTest, NamesPathsAndTheirLimits)
{
    const struct {
        const char* in;
        const char* out;
    } suffixes[] = {{"/t/image", "/t/image.img"},
                    {"/t/image.IMG", "/t/image.IMG.img"},
                    {"/t/image.img", "/t/image.img"},
                    {"/t/old.img/x", "/t/old.img/x.img"}};
    for (const auto& c : suffixes)
        EXPECT_EQ(CreateImage::WithImageSuffix(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    // Default names hold no folder separator, whatever the mount point.
    DriveListNode vol;
    vol.kind = kVolume;
    VolumeRecord v;
    v.label = QStringLiteral("DATA");
    v.rootPath = QStringLiteral("/media/u/DATA");
    v.fsName = QStringLiteral("NTFS");
    vol.volume = v;
    vol.name = CreateImage::SourceDisplayName(vol);
    vol.sizeText = QByteArrayLiteral("20 MB");
    const QString name = CreateImage::DefaultImageName(vol, QDateTime(QDate(2020, 12, 12), QTime(14, 5, 33)));
    EXPECT_EQ(name, QStringLiteral("DATA (-media-u-DATA) NTFS, 20 MB ,14-05-33 Sat Dec 12 2020"));

    // Disks have the names the lost-partition page gives them: model and
    // serial, else the device; a removable disk without a device name goes
    // by its disk number (drive number less 0x80), as on the RAID pages.
    const struct {
        std::uint8_t kind;
        std::uint8_t driveNumber;
        const char* model;
        const char* serial;
        const char* device;
        const char* name;
    } disks[] = {
        {kFixedDisk, 0x80, "WDC WD10EZEX", "WX1", "sda", "WDC WD10EZEX (WX1)"},
        {kFixedDisk, 0x81, "ST2000DM008", "", "sdb", "ST2000DM008 (Untitled Disk)"},
        {kFixedDisk, 0x82, "", "", "loop3 (stick.img)", "loop3 (stick.img)"},
        {kFixedDisk, 0x83, "", "", "", "(Untitled Disk)"},
        {kRemovableDisk, 0x84, "", "", "sdc", "sdc"},
        {kRemovableDisk, 0x85, "", "", "", "Drive 5"},
    };
    for (const auto& d : disks) {
        DriveListNode disk;
        disk.kind = d.kind;
        DiskRecord r;
        r.driveNumber = d.driveNumber;
        r.deviceName = QString::fromLatin1(d.device);
        DiskIdentityRecord identity;
        identity.model = d.model;
        identity.serial = d.serial;
        r.identity = identity;
        disk.disk = r;
        EXPECT_EQ(CreateImage::SourceDisplayName(disk), QLatin1String(d.name)) << d.name;
        EXPECT_EQ(SearchLostPartition::DiskSourceTitle(disk, QStringLiteral("Untitled Disk")), QLatin1String(d.name));
    }

    // 129 characters give the length message; 128 pass on to the checks.
    CreateImage& p = makePage();
    choose(rowOf(kVolume, kFatStart));
    p.freeBytesOf = [](const QString&) -> qint64 { return 0; };
    const QString dir = out->path() + QLatin1Char('/');
    const QString long129 = dir + QString(129 - dir.size() - 4, QLatin1Char('a'));
    nextTarget = long129;
    p.startImagingButton->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].heading, QStringLiteral("Exceeded limit of file name or file location."));
    EXPECT_EQ(messages[0].text, QStringLiteral("Please use short file name or file location to create image."));
    nextTarget = dir + QString(128 - dir.size() - 4, QLatin1Char('a'));
    p.startImagingButton->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Not Enough Space Available"));
    // A folder that is not there is named as missing, not as full.
    const QString missing = dir + QStringLiteral("no such folder");
    nextTarget = missing + QStringLiteral("/volume.img");
    p.startImagingButton->click();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].text, QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(missing)));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(p.lastImagingWindow(), nullptr);
    EXPECT_TRUE(p.isVisible());
    // A cancelled dialog does nothing; the proposal is on no subfolder.
    nextTarget.clear();
    p.startImagingButton->click();
    EXPECT_EQ(messages.size(), 3u);
    ASSERT_FALSE(proposals.isEmpty());
    EXPECT_FALSE(QFileInfo(proposals.last()).fileName().contains(QLatin1Char('/')));
}

TEST_F(CreateImagePageTest, AVolumeIsImagedListedAndScanned)
{
    CreateImage& p = makePage();
    choose(rowOf(kVolume, kFatStart));
    CreatingImageWindow* w = startAndWait(target(QStringLiteral("volume")));
    ASSERT_NE(w, nullptr);
    const QString image = target(QStringLiteral("volume.img"));
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(w->resultState(), CreatingImageWindow::Created);
    EXPECT_EQ(w->resultLabel->text(), QStringLiteral("Image Created Successfully"));
    EXPECT_TRUE(sameBytes(image, disk(), kFatStart, kFatSectors));
    // The copy and its trailer.
    EXPECT_GT(QFileInfo(image).size(), static_cast<qint64>(kFatSectors * 512));
    ASSERT_EQ(w->imageList->topLevelItemCount(), 1);
    QTreeWidgetItem* row = w->imageList->topLevelItem(0);
    EXPECT_EQ(row->text(3), QStringLiteral("5"));
    EXPECT_EQ(row->text(4), image);
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(w->scanButton->isVisible());
    EXPECT_TRUE(w->scanButton->isEnabled());
    EXPECT_FALSE(w->stopButton->isVisible());
    EXPECT_TRUE(w->BackButton->isEnabled());
    GlobalApp& app = GlobalAppInstance();
    EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(kFatSectors));

    // Scan: a quick scan of the image that lists what scanprobe lists of
    // the original volume.
    w->scanButton->click();
    EXPECT_EQ(scanStarts, 1);
    EXPECT_FALSE(w->isVisible());
    ScanResults* results = app.pages.ResultWindow.get();
    ASSERT_NE(results, nullptr);
    finish(results);
    expectMatchesProbe(results, src + QStringLiteral("/vol2.img"));
    closeCompletionDialog(results);
}

TEST_F(CreateImagePageTest, AWholeDiskListsItsVolumesAndScanOpensTheLostPartitionPage)
{
    lost = std::make_unique<SearchLostPartition>();
    CreateImage& p = makePage();
    choose(rowOf(kFixedDisk));
    CreatingImageWindow* w = startAndWait(target(QStringLiteral("whole")));
    ASSERT_NE(w, nullptr);
    const QString image = target(QStringLiteral("whole.img"));
    ASSERT_EQ(w->resultState(), CreatingImageWindow::Created);
    EXPECT_TRUE(sameBytes(image, disk(), 0, kDiskSectors));
    ASSERT_EQ(w->imageList->topLevelItemCount(), 1);
    QTreeWidgetItem* parent = w->imageList->topLevelItem(0);
    EXPECT_EQ(parent->text(3), QStringLiteral("6"));
    ASSERT_EQ(parent->childCount(), 2);
    EXPECT_TRUE(parent->isExpanded());
    QStringList starts;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parent->child(i)->text(3), QStringLiteral("7"));
        EXPECT_EQ(parent->child(i)->text(4), image);
        starts << parent->child(i)->text(5);
    }
    EXPECT_EQ(starts, (QStringList{QString::number(kNtfsStart), QString::number(kFatStart)}));

    // A volume row makes that volume of the image current.
    GlobalApp& app = GlobalAppInstance();
    w->imageList->setCurrentItem(parent->child(1));
    w->OnImageClicked(parent->child(1), 0);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->kind, kImageInnerVolume);
    EXPECT_EQ(app.drives.sectorRange.selectedStart, static_cast<std::int64_t>(kFatStart));
    EXPECT_TRUE(w->scanButton->isEnabled());

    // The parent row and Scan: the lost-partition page with the image.
    w->imageList->setCurrentItem(parent);
    w->OnImageClicked(parent, 0);
    w->scanButton->click();
    EXPECT_EQ(scanStarts, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(lost->isVisible());
    EXPECT_EQ(lost->imageSource, 1);
    ASSERT_EQ(lost->diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(lost->diskTree->topLevelItem(0)->text(0), image);
    // Back on the lost-partition page returns to the window as it was.
    lost->OnBack();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->imageList->topLevelItemCount(), 1);
    // Back on the window returns to the page, which rebuilds its tree.
    w->BackButton->click();
    EXPECT_TRUE(p.isVisible());
    ASSERT_TRUE(waitFor([&] { return !p.refreshing(); }));
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
    EXPECT_NE(rowOf(kFixedDisk), nullptr);
}

TEST_F(CreateImagePageTest, AnImageHoldsWhatDdCopiesOfTheTypedRun)
{
    // The runs as a user types them into Advanced Settings (fdisk's numbers
    // of the NTFS partition: its first and its last sector), and whole
    // sources; each image's data equals `dd skip=FIRST count=LAST-FIRST+1`
    // of the disk and its trailer records the run.
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint64_t volumeStart;
        std::vector<std::pair<bool, QString>> typed;   // (ending box, text) in typing order
        std::uint64_t first, last;                     // sectors of the disk
    };
    const QString ntfsLast = QString::number(kFatStart - 1);
    const Case cases[] = {
        {"start then end", kFixedDisk, 0, {{false, QStringLiteral("2048")}, {true, ntfsLast}}, kNtfsStart,
         kFatStart - 1},
        {"end then start", kFixedDisk, 0, {{true, ntfsLast}, {false, QStringLiteral("2048")}}, kNtfsStart,
         kFatStart - 1},
        {"one sector", kFixedDisk, 0, {{false, QStringLiteral("5")}, {true, QStringLiteral("5")}}, 5, 5},
        {"the whole disk", kFixedDisk, 0, {}, 0, kDiskSectors - 1},
        {"a whole volume", kVolume, kFatStart, {}, kFatStart, kFatStart + kFatSectors - 1},
    };
    GlobalApp& app = GlobalAppInstance();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateImage& p = makePage();
        choose(rowOf(c.kind, c.volumeStart));
        typeRun(c.typed);
        EXPECT_EQ(app.drives.sectorRange.selectedStart, static_cast<std::int64_t>(c.first));
        EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(c.last + 1));

        const QString name = QStringLiteral("run%1").arg(++n);
        CreatingImageWindow* w = startAndWait(target(name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->resultState(), CreatingImageWindow::Created) << w->resultLabel->text().toStdString();
        const QString image = target(name + QStringLiteral(".img"));
        const std::uint64_t count = c.last - c.first + 1;
        expectDdCopy(image, disk(), 512, c.first, count);
        const ImageTrailerRead read = ReadImageTrailerFile(image);
        ASSERT_EQ(read.status, ImageTrailerStatus::Accepted);
        EXPECT_EQ(read.trailer.sectorCount, count);
        EXPECT_EQ(read.trailer.rangeStart, c.first);
        EXPECT_EQ(read.trailer.rangeEnd, c.last + 1);
        if (c.kind == kVolume) {
            // A copy one sector short of its trailer is no success.
            QByteArray bytes = testutil::readFile(image);
            bytes.remove(0, 512);
            ASSERT_TRUE(testutil::writeFile(image, bytes));
            w->OnCreateImageSuccessResult();
            EXPECT_EQ(w->resultState(), CreatingImageWindow::Failed);
            EXPECT_EQ(w->resultLabel->text(),
                      QStringLiteral("Image could not be created: the image holds %1 sectors where %2 were to be "
                                     "copied.")
                          .arg(count - 1)
                          .arg(count));
        }
        QFile::remove(image);
        w->BackButton->click();
        ASSERT_TRUE(waitFor([&] { return !p.refreshing(); }));
    }
}

// A CD/DVD disc (an ISO made by xorriso, in the emulated drive through
// which disc images are offered as discs) is listed under "CD/DVD" and
// copied in its 2,048-byte sectors: the whole disc and a typed run equal
// `dd bs=2048` of the ISO, and the trailer counts each sector four times.
TEST_F(CreateImagePageTest, ADiscIsImagedInItsOwnSectors)
{
    QDR_REQUIRE_TOOL("xorriso");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString content = dir.filePath(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(content + QStringLiteral("/photos")));
    QByteArray bytes(300 * 1024 + 77, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    ASSERT_TRUE(testutil::writeFile(content + QStringLiteral("/photos/a.bin"), bytes));
    ASSERT_TRUE(testutil::writeFile(content + QStringLiteral("/notes.txt"), "disc copy\n"));
    const QString iso = dir.filePath(QStringLiteral("disc.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-R"), QStringLiteral("-J"), QStringLiteral("-V"),
                             QStringLiteral("DISCCOPY"), QStringLiteral("-o"), iso, content},
                            &log),
              0)
        << log.constData();
    const std::uint64_t discSectors = static_cast<std::uint64_t>(QFileInfo(iso).size()) / 2048;
    ASSERT_GT(discSectors, 32u);

    GlobalApp& app = GlobalAppInstance();
    const OpticalDriveSource savedSource = opticalDriveSource();
    opticalDriveSource() = emulatedOpticalDriveSource({iso});
    auto info = std::make_shared<CCDInfo>();
    info->EnumerateOpticalDrives();
    InstallOpticalDriveInfo(app, info);
    pages::OpticalDriveLister savedLister = pages::setOpticalDriveLister(&pages::collectorOpticalDrives);
    struct Restore {
        OpticalDriveSource source;
        pages::OpticalDriveLister lister;
        ~Restore()
        {
            opticalDriveSource() = source;
            pages::setOpticalDriveLister(std::move(lister));
            InstallOpticalDriveInfo(GlobalAppInstance(), nullptr);
            GlobalAppInstance().drives.OpticalImageSource = 0;
        }
    } restore{savedSource, std::move(savedLister)};

    struct Case {
        const char* name;
        std::vector<std::pair<bool, QString>> typed;   // (ending box, text) in typing order
        std::uint64_t first, last;                     // 2,048-byte sectors of the disc
    };
    const Case cases[] = {
        {"the whole disc", {}, 0, discSectors - 1},
        {"the volume descriptors", {{false, QStringLiteral("16")}, {true, QStringLiteral("31")}}, 16, 31},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateImage& p = makePage();
        QTreeWidgetItem* group = nullptr;
        for (int i = 0; i < p.diskTree->topLevelItemCount(); ++i)
            if (p.diskTree->topLevelItem(i)->text(0) == QLatin1String("CD/DVD"))
                group = p.diskTree->topLevelItem(i);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->childCount(), 1);
        QTreeWidgetItem* row = group->child(0);
        EXPECT_EQ(row->text(0), QStringLiteral("QDREMU EMULATED DRIVE Drive (disc.iso) DISCCOPY"));
        EXPECT_EQ(row->text(4), FormatByteSize(discSectors * 2048));
        choose(row);
        ASSERT_NE(app.drives.CurrentDrive, nullptr);
        EXPECT_EQ(app.drives.CurrentDrive->kind, kOpticalDrive);
        EXPECT_EQ(app.drives.OpticalImageSource, 1);
        EXPECT_TRUE(p.startImagingButton->isEnabled());
        EXPECT_EQ(app.drives.sectorRange.selectedStart, 0);
        EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(discSectors));
        // The proposed name carries the disc's size like a volume's.
        EXPECT_TRUE(CreateImage::DefaultImageName(*app.drives.CurrentDrive, QDateTime::currentDateTime())
                        .startsWith(row->text(0) + QStringLiteral(" , ") + row->text(4)));

        typeRun(c.typed);
        EXPECT_EQ(app.drives.sectorRange.selectedStart, static_cast<std::int64_t>(c.first));
        EXPECT_EQ(app.drives.sectorRange.selectedEnd, static_cast<std::int64_t>(c.last + 1));

        const QString name = QStringLiteral("disc%1").arg(++n);
        CreatingImageWindow* w = startAndWait(target(name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->resultState(), CreatingImageWindow::Created) << w->resultLabel->text().toStdString();
        const QString image = target(name + QStringLiteral(".img"));
        const std::uint64_t count = c.last - c.first + 1;
        expectDdCopy(image, iso, 2048, c.first, count);
        const ImageTrailerRead read = ReadImageTrailerFile(image);
        ASSERT_EQ(read.status, ImageTrailerStatus::Accepted);
        EXPECT_EQ(read.trailer.kind, kImageKindOptical);
        EXPECT_EQ(read.trailer.sectorCount, count * 4);
        EXPECT_EQ(read.trailer.rangeStart, c.first);
        EXPECT_EQ(read.trailer.rangeEnd, c.last + 1);
        // Data, the 291-byte descriptor and the 512-byte block.
        EXPECT_EQ(QFileInfo(image).size(), static_cast<qint64>(count * 2048 + DiskRecord::kSize + 512));
        QFile::remove(image);
        w->BackButton->click();
        ASSERT_TRUE(waitFor([&] { return !p.refreshing(); }));
    }
    // A disc that can no longer be read ends the run with its reason and
    // leaves no image.
    CreateImage& p = makePage();
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(p.diskTree); *it; ++it)
        if ((*it)->text(1).toUInt() >= CreateImage::kDiscIdBase)
            row = *it;
    ASSERT_NE(row, nullptr);
    choose(row);
    ASSERT_TRUE(QFile::rename(iso, iso + QStringLiteral(".gone")));
    CreatingImageWindow* w = startAndWait(target(QStringLiteral("gone")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->resultState(), CreatingImageWindow::Failed);
    EXPECT_TRUE(w->resultLabel->text().contains(QStringLiteral("The source could not be opened")))
        << w->resultLabel->text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("gone.img"))));
}

TEST_F(CreateImagePageTest, ElevenJobsKeepTenPathsInTheRing)
{
    for (int i = 0; i < 11; ++i)
        CreatingImageWindow::SaveImagingHistory(QStringLiteral("/images/job%1.img").arg(i));
    platform::SettingsStore& s = platform::settings();
    EXPECT_EQ(s.userValue(QStringLiteral("Imaging/size")).toInt(), 10);
    EXPECT_EQ(s.userValue(QStringLiteral("ImagingCount")).toInt(), 11);
    EXPECT_EQ(s.userValue(QStringLiteral("Imaging/1/Imaging")).toString(), QStringLiteral("/images/job10.img"));
    EXPECT_EQ(s.userValue(QStringLiteral("Imaging/2/Imaging")).toString(), QStringLiteral("/images/job1.img"));
    EXPECT_EQ(s.userValue(QStringLiteral("Imaging/10/Imaging")).toString(), QStringLiteral("/images/job9.img"));
    CreatingImageWindow::SaveImagingHistory(QStringLiteral("/images/job11.img"));
    EXPECT_EQ(s.userValue(QStringLiteral("Imaging/2/Imaging")).toString(), QStringLiteral("/images/job11.img"));
    EXPECT_EQ(s.userValue(QStringLiteral("Imaging/size")).toInt(), 10);
}

TEST_F(CreateImagePageTest, AnExistingTargetIsAskedAboutAndALinkIsNeverFollowed)
{
    makePage();
    choose(rowOf(kVolume, kNtfsStart));
    const QString existing = target(QStringLiteral("old.img"));
    ASSERT_TRUE(testutil::writeFile(existing, QByteArrayLiteral("the only copy")));
    replaceAnswer = false;
    EXPECT_EQ(startAndWait(target(QStringLiteral("old"))), nullptr);
    EXPECT_EQ(replaceQuestions, QStringList{existing});
    EXPECT_EQ(QFileInfo(existing).size(), 13);

    // A link planted at the name: replacing it writes a new file in its
    // place; the file it points to is left alone.
    const QString victim = target(QStringLiteral("victim.bin"));
    ASSERT_TRUE(testutil::writeFile(victim, QByteArrayLiteral("must stay")));
    const QString link = target(QStringLiteral("planted.img"));
    ASSERT_TRUE(QFile::link(victim, link));
    replaceAnswer = true;
    CreatingImageWindow* w = startAndWait(link);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(replaceQuestions.size(), 2);
    EXPECT_EQ(w->resultState(), CreatingImageWindow::Created);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(sameBytes(link, disk(), kNtfsStart, 40960));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArrayLiteral("must stay"));
}

TEST_F(CreateImagePageTest, ATargetOnTheSourceOrWithoutRoomIsRefused)
{
    CreateImage& p = makePage();
    choose(rowOf(kFixedDisk));
    // The file system that holds the source image is no source: a new file
    // there cannot change the image.
    EXPECT_TRUE(p.CheckImagingTarget(src + QStringLiteral("/beside.img"), GlobalAppInstance().drives.CurrentDrive, 1));
    EXPECT_TRUE(messages.empty());

    if (::geteuid() != 0) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "the mount checks need root";
        GTEST_SKIP() << "the mount checks need root";
    }
    // A folder on a loop-mounted partition of the source image (the NTFS
    // one, mounted read-only by ntfs-3g).
    QByteArray log;
    QByteArray loopName;
    ASSERT_EQ(testutil::run(QStringLiteral("losetup"),
                            {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), QStringLiteral("-o"),
                             QString::number(kNtfsStart * 512), QStringLiteral("--sizelimit"),
                             QString::number(40960 * 512), disk()},
                            &loopName),
              0)
        << loopName.constData();
    const QString loop = QString::fromLocal8Bit(loopName).trimmed();
    // Whatever fails below, the mounts and the loop device go again when
    // the test ends (in reverse order: the mount before its loop device).
    struct Undo {
        std::vector<std::function<void()>> steps;
        ~Undo()
        {
            for (auto it = steps.rbegin(); it != steps.rend(); ++it)
                (*it)();
        }
    } undo;
    undo.steps.push_back([loop] {
        QByteArray ignored;
        testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}, &ignored);
    });
    const auto unmountLater = [&undo](const QString& mountPoint) {
        undo.steps.push_back([mountPoint] {
            const QByteArray path = QFile::encodeName(mountPoint);
            // A busy FUSE mount is detached lazily rather than left behind.
            if (::umount(path.constData()) != 0)
                ::umount2(path.constData(), MNT_DETACH);
        });
    };
    const QString mountPoint = target(QStringLiteral("mnt"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const int rc = testutil::run(QStringLiteral("ntfs-3g"), {QStringLiteral("-o"), QStringLiteral("ro"), loop, mountPoint}, &log);
    ASSERT_EQ(rc, 0) << log.constData();
    unmountLater(mountPoint);
    EXPECT_EQ(startAndWait(mountPoint + QStringLiteral("/onsource")), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The refusal names the source: the disk image the disk is read from.
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Source and destination volume are same. Please select another location as destination.\n"
                             "Source: ") + disk());

    // A 16 MiB tmpfs for the 64 MiB disk.
    const QString small = target(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=16m"), 0) << errno;
    unmountLater(small);
    EXPECT_EQ(startAndWait(small + QStringLiteral("/disk")), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Not Enough Space Available"));
    EXPECT_TRUE(p.isVisible());
    // A folder missing on that file system is not taken for a full one.
    EXPECT_EQ(startAndWait(small + QStringLiteral("/gone/disk")), nullptr);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].text, QStringLiteral("The folder \"%1\" does not exist.").arg(small + QStringLiteral("/gone")));
    EXPECT_TRUE(p.isVisible());
}

TEST_F(CreateImagePageTest, AFailingWriterShowsItsReasonAndListsNothing)
{
    GlobalApp& app = GlobalAppInstance();
    makePage();
    choose(rowOf(kVolume, kFatStart));
    auto* w = new CreatingImageWindow;
    windows.push_back(w);
    w->worker.setOutputFactory([](int fd) { return std::make_unique<FullOutput>(fd, 8u << 20); });
    w->show();
    const QString image = target(QStringLiteral("full.img"));
    w->StartImaging(image, SectorRangeText(app.drives.sectorRange.selectedStart),
                    SectorRangeText(app.drives.sectorRange.selectedEnd));
    ASSERT_TRUE(waitFor([&] { return w->resultState() != CreatingImageWindow::Imaging; }, 120000));
    EXPECT_EQ(w->resultState(), CreatingImageWindow::Failed);
    EXPECT_TRUE(w->resultLabel->text().startsWith(QStringLiteral("Image could not be created: ")))
        << w->resultLabel->text().toStdString();
    EXPECT_GT(w->resultLabel->text().size(), QStringLiteral("Image could not be created: ").size());
    EXPECT_EQ(w->imageList->topLevelItemCount(), 0);
    EXPECT_FALSE(w->scanButton->isVisible());
    EXPECT_TRUE(w->BackButton->isEnabled());
    // The job is in the history all the same.
    EXPECT_EQ(platform::settings().userValue(QStringLiteral("Imaging/1/Imaging")).toString(), image);
}

TEST_F(CreateImagePageTest, CloseDuringARunIsIgnoredAndStopEndsItAsAborted)
{
    GlobalApp& app = GlobalAppInstance();
    makePage();
    choose(rowOf(kFixedDisk));
    auto* w = new CreatingImageWindow;
    windows.push_back(w);
    w->worker.setOutputFactory([](int fd) { return std::make_unique<SlowOutput>(fd); });
    w->show();
    const QString image = target(QStringLiteral("slow.img"));
    w->StartImaging(image, QStringLiteral("0"), QString::number(kDiskSectors));
    EXPECT_FALSE(w->BackButton->isEnabled());
    EXPECT_TRUE(w->stopButton->isEnabled());
    w->OnClose();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    // Stop, then No: nothing changes; then Yes: the job ends as aborted.
    w->runQuestion = [](ExtendedMessageDlg* dlg) {
        dlg->NoButton->setChecked(true);
        return true;
    };
    w->stopButton->click();
    EXPECT_EQ(app.scan.StopRequested.load(), 0);
    w->runQuestion = [](ExtendedMessageDlg* dlg) {
        dlg->YesButton->setChecked(true);
        return true;
    };
    w->stopButton->click();
    ASSERT_TRUE(waitFor([&] { return w->resultState() != CreatingImageWindow::Imaging; }, 120000));
    EXPECT_EQ(w->resultState(), CreatingImageWindow::Aborted);
    EXPECT_EQ(w->resultLabel->text(), QStringLiteral("Image Aborted"));
    // What was written so far is listed.
    EXPECT_EQ(w->imageList->topLevelItemCount(), 1);
    app.scan.StopRequested = 0;
}

TEST_F(CreateImagePageTest, ADeviceEventRefreshesThePageAndKeepsTheChosenSource)
{
    // The splash routes device changes to the visible pages; its start-up
    // chain is held.
    const float scale = GlobalAppInstance().ui.DpiScale;
    QWaitClass splash;
    splash.FadeInTimer->stop();
    GlobalAppInstance().ui.DpiScale = scale;
    CreateImage& p = makePage();
    choose(rowOf(kVolume, kFatStart));
    GlobalApp& app = GlobalAppInstance();
    const std::uint16_t id = app.drives.CurrentDrive->id;
    const std::shared_ptr<DriveList> before = app.drives.list;
    int fills = 0;
    QObject::connect(&p.driveListLoader, &QThreadLoad::OnLoading, &p, [&] { ++fills; });
    splash.OnDeviceChange(platform::DeviceChange::Arrival);
    EXPECT_TRUE(p.refreshing());
    // A click while the list is rebuilt is ignored.
    p.GetDiskForCreateImage(rowOf(kFixedDisk), 0);
    ASSERT_TRUE(waitFor([&] { return !p.refreshing(); }));
    EXPECT_EQ(fills, 1);
    EXPECT_NE(app.drives.list, before);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->id, id);
    EXPECT_EQ(app.drives.CurrentDrive->kind, kVolume);
    EXPECT_TRUE(p.startImagingButton->isEnabled());
    EXPECT_EQ(app.drives.sectorRange.selectedStart, static_cast<std::int64_t>(kFatStart));

    // A hidden page is not refreshed.
    p.hide();
    splash.OnDeviceChange(platform::DeviceChange::Removal);
    EXPECT_FALSE(p.refreshing());
    QCoreApplication::processEvents();
    EXPECT_EQ(fills, 1);
}

// Renders of the page and of the window during and after a run at the
// three scales, in every language (the window switched among them during
// and after its run), into renders/ beside the test (looked at by hand);
// every button and heading text fits its room.
TEST_F(CreateImagePageTest, RendersBeforeDuringAndAfterARun)
{
    const QString dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(dir);
    GlobalApp& app = GlobalAppInstance();
    const auto save = [&](QWidget* w, const char* name, const QString& tag) {
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(name), tag))));
    };
    const auto tagOf = [](float scale, ui::Language lang) {
        return QStringLiteral("%1-%2").arg(int(scale * 96)).arg(ui::languageCode(lang));
    };
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        setScale(scale);
        for (ui::Language lang : testutil::kRenderLanguages) {
            setLanguage(lang);
            const QString tag = tagOf(scale, lang);
            SCOPED_TRACE(tag.toStdString());
            CreateImage& p = makePage();
            choose(rowOf(kVolume, kFatStart));
            QCoreApplication::processEvents();
            save(&p, "create-image", tag);
            EXPECT_EQ(testutil::misfits(p).join(QLatin1Char('\n')).toStdString(), "");
            for (QPushButton* b : {p.startImagingButton, p.advancedSettingsButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
            QTreeWidgetItem* header = p.diskTree->headerItem();
            for (int column : {2, 3, 4}) {
                const QFontMetrics fm(header->font(column));
                EXPECT_LE(fm.horizontalAdvance(header->text(column)) + 8, p.diskTree->header()->sectionSize(column))
                    << header->text(column).toStdString();
            }
        }

        // One run per scale: held while the window is shown in every
        // language, then shown again in every language when it has ended.
        auto* w = new CreatingImageWindow;
        windows.push_back(w);
        w->worker.setOutputFactory([](int fd) { return std::make_unique<SlowOutput>(fd); });
        w->show();
        w->StartImaging(target(QStringLiteral("render-%1.img").arg(int(scale * 96))),
                        SectorRangeText(app.drives.sectorRange.selectedStart),
                        SectorRangeText(app.drives.sectorRange.selectedEnd));
        ASSERT_TRUE(waitFor([&] { return w->graph->value() > 100 || w->resultState() != 0; }));
        SlowOutput::held = true;
        // A report sent before the hold has arrived.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (ui::Language lang : testutil::kRenderLanguages) {
            setLanguage(lang);
            SCOPED_TRACE(tagOf(scale, lang).toStdString());
            EXPECT_EQ(w->resultState(), CreatingImageWindow::Imaging);
            // No sector line of the earlier language is left.
            EXPECT_TRUE(w->sectorLabel->text().isEmpty()) << w->sectorLabel->text().toStdString();
            save(w, "creating-image-during", tagOf(scale, lang));
            EXPECT_LE(w->stopButton->fontMetrics().horizontalAdvance(w->stopButton->text()), w->stopButton->width());
        }
        SlowOutput::held = false;
        ASSERT_TRUE(waitFor([&] { return w->resultState() != CreatingImageWindow::Imaging; }));
        for (ui::Language lang : testutil::kRenderLanguages) {
            setLanguage(lang);
            SCOPED_TRACE(tagOf(scale, lang).toStdString());
            save(w, "creating-image-after", tagOf(scale, lang));
            // The new image's details are shown in the language switched to.
            const QString type = w->valueLabels[2]->text();
            EXPECT_TRUE(type == QStringLiteral(" : ") + pages::imageTypeTextOf(kImageKindVolume) ||
                        type == QStringLiteral(" : ") + pages::imageTypeTextOf(kImageKindFixedDisk))
                << type.toStdString();
            for (QPushButton* b : {w->stopButton, w->scanButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
        }
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.ImageSourceActive = 0;
        InstallDriveList(app.drives, BuildReloadedDriveList());
    }
    setScale(1.0f);
    app.ui.UiLanguage = {};
    setLanguage(ui::Language::English);
}

} // namespace
