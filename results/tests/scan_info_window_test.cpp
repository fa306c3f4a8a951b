// Saving and loading scan information from the real results window: the
// file name and the question about an existing file, a failed save that
// keeps the window and its result, Back, Home and Close leaving only once
// the save is complete, and scans of every family (FAT32, exFAT, NTFS,
// ext4, HFS+ and NTFS records found under a FAT volume) saved here and
// resumed in a fresh process with the same entries, totals and recovered
// bytes, as image files and as loop devices; a resume
// whose disks were swapped reads the saved medium, and one whose image file
// was moved names its path. Stop during a load goes back to the resume page.
#include "results/tests/scan_window_fixture.h"

#include "core/disk_identity.h"
#include "core/size_text.h"
#include "core/startup_language.h"
#include "engines/registry/engine_table.h"
#include "imaging/image_volumes.h"
#include "results/scan_info_window.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "scaninfo/scan_info_worker.h"

#include <QDirIterator>
#include <QProcessEnvironment>
#include <QTextEdit>
#include <QAction>
#include <unistd.h>

namespace {

class ScanInfoWindowTest : public ScanWindowTest {
protected:
    void TearDown() override
    {
        if (ScanResults* w = GlobalAppInstance().pages.ResultWindow.get())
            if (auto* l = linkOf(w))
                l->worker().waitForRun();
        GlobalAppInstance().scan.ScanFromScanInfo = 0;
        ScanWindowTest::TearDown();
        for (const QString& loop : loops)
            testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
    }

    static results::ScanInfoWindowLink* linkOf(ScanResults* w)
    {
        return dynamic_cast<results::ScanInfoWindowLink*>(w->scanInfoLink().get());
    }

    // A FAT32 volume with `folders` folders holding `files` files made by
    // mcopy from a tree, then `deleted` of them removed by mdel.
    // `salt` changes every file's bytes, not its name or size.
    QString makeFatTree(const QString& name, int folders, int files, int deleted, int salt = 0)
    {
        qputenv("TZ", "UTC");
        const QString tree = path(name + QStringLiteral("-tree"));
        for (int f = 0; f < folders; ++f)
            EXPECT_TRUE(QDir().mkpath(tree + QStringLiteral("/dir%1/sub").arg(f)));
        for (int i = 0; i < files; ++i) {
            const QString rel = relPath(i, folders);
            QByteArray content;
            for (int k = 0; k < 200 + (i * 97) % 9000; ++k)
                content.append(static_cast<char>('a' + (i + k + salt) % 26));
            EXPECT_TRUE(testutil::writeFile(tree + u'/' + rel, content));
            originals[rel] = content;
        }
        const QString image = path(name);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"),
                                                            QStringLiteral("-n"), QStringLiteral("DATA"),
                                                            QStringLiteral("-C"), image, QStringLiteral("65536")},
                                &out),
                  0)
            << out.constData();
        QStringList args {QStringLiteral("-s"), QStringLiteral("-i"), image};
        for (const QString& top : QDir(tree).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot))
            args << tree + u'/' + top;
        args << QStringLiteral("::/");
        EXPECT_EQ(testutil::run(QStringLiteral("mcopy"), args, &out), 0) << out.constData();
        if (deleted > 0) {
            QStringList del {QStringLiteral("-i"), image};
            for (int i = 0; i < deleted; ++i) {
                const QString rel = relPath(i * 7 + 3, folders);
                del << QStringLiteral("::/") + rel;
                originals.erase(rel);
            }
            EXPECT_EQ(testutil::run(QStringLiteral("mdel"), del, &out), 0) << out.constData();
        }
        return image;
    }
    // A tree of `files` files in `folders` folders (relPath names) below
    // path(name), each of its own length and bytes (`step` varies both),
    // kept as the originals.
    QString writeTree(const QString& name, int files, int folders, int step)
    {
        const QString tree = path(name);
        for (int i = 0; i < files; ++i) {
            const QString rel = relPath(i, folders);
            QByteArray content;
            for (int k = 0; k < 300 + (i * step) % 20000; ++k)
                content.append(static_cast<char>('A' + (i * 7 + k + step) % 26));
            EXPECT_TRUE(QDir().mkpath(QFileInfo(tree + u'/' + rel).path()));
            EXPECT_TRUE(testutil::writeFile(tree + u'/' + rel, content));
            originals[rel] = content;
        }
        return tree;
    }
    static QString relPath(int i, int folders)
    {
        if (folders == 0)
            return QStringLiteral("file%1.txt").arg(i);
        return QStringLiteral("dir%1/%2file%3.txt")
            .arg(i % folders)
            .arg(i % 3 == 0 ? QStringLiteral("sub/") : QString())
            .arg(i);
    }

    // `asImageFile`: the image is opened as a disk-image file (the recovery
    // from an image); otherwise it stands for physical disk 0.
    ScanResults* scanImage(const QString& image, bool asImageFile = false)
    {
        if (asImageFile)
            EXPECT_NE(SelectImageVolume(GlobalAppInstance().drives, image, 2048), nullptr);
        else
            EXPECT_NE(chooseImage(image), nullptr);
        return scanCurrent();
    }
    // Quick-scans the current drive in a new window.
    ScanResults* scanCurrent()
    {
        ScanResults* w = newWindow();
        // A refused destination is recorded, never shown modally.
        w->seams().recoveryNotice = [this](const QString& heading, const QString& text, int) {
            notices << (heading.isEmpty() ? text : heading);
        };
        // The end of a scan by any family's worker.
        for (std::uint8_t family : {kFamilyExFat, kFamilyExt, kFamilyHfsPlus})
            QObject::connect(&w->workerOf(family), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
        w->show();
        w->StartSourceScan();
        finish(w);
        closeCompletionDialog(w);
        return w;
    }

    // Every entry of the result but its root as "kind<TAB>path<TAB>size<TAB>deleted".
    static QStringList listing()
    {
        const FoundEntryStore& s = *GlobalAppInstance().store.FoundEntries;
        std::vector<FoundEntryStore::ListedEntry> all;
        for (std::uint32_t next = 1; (next = s.listEntriesFrom(next, 1000, all)) != 0;) {
        }
        std::map<std::uint32_t, std::pair<QString, std::uint32_t>> folders;
        for (const auto& e : all)
            if (e.listCopy.isFolder())
                folders[e.listCopy.id] = {e.name, e.listCopy.parentId};
        auto folderPath = [&](std::uint32_t id) {
            QStringList parts;
            for (int depth = 0; depth < 64 && id > ReservedFolderId::kRootFat; ++depth) {
                const auto it = folders.find(id);
                if (it == folders.end())
                    break;
                parts.prepend(it->second.first);
                id = it->second.second;
            }
            return parts.join(u'/');
        };
        QStringList out;
        for (const auto& e : all) {
            if (e.listCopy.id == ReservedFolderId::kRootFat && e.listCopy.isFolder())
                continue;
            const QString parent = folderPath(e.listCopy.parentId);
            out << QStringLiteral("%1\t%2\t%3\t%4")
                       .arg(e.listCopy.isFolder() ? u'D' : u'F')
                       .arg(parent.isEmpty() ? e.name : parent + u'/' + e.name)
                       .arg(e.listCopy.size)
                       .arg(e.listCopy.isDeleted() ? 1 : 0);
        }
        out.sort();
        return out;
    }
    static QString totals()
    {
        const ScanState& s = GlobalAppInstance().scan;
        return FormatFoundSummary(s.FoundBytes, s.FoundFileCount, s.FoundFolderCount);
    }

    // Runs a save through the window's link with `chosen` as the dialog's
    // answer; true when one started.
    bool saveAs(ScanResults* w, const QString& chosen, int followUp)
    {
        auto* link = linkOf(w);
        link->askPath = [chosen](const QString& defaultPath, const auto& answer) {
            EXPECT_FALSE(QFileInfo(defaultPath).fileName().contains(u':'));
            answer(chosen);
        };
        link->notice = [this](const QString& text) { notices << text; };
        return w->leaving().startSaveScanInfo(followUp);
    }
    static bool waitForWorker(ScanResults* w)
    {
        auto* link = linkOf(w);
        const bool ended = waitFor([&] { return !link->worker().busy(); });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return ended;
    }

    // Scan files go off the storage that holds the scanned image.
    QString dat(const QString& name) const { return shm.filePath(name); }

    void resumeRoundTrip(const QString& image, bool withDeleted)
    {
        resumeAfterScan(scanImage(image, true), withDeleted);
    }
    // Saves the scan of `w`, resumes it in a fresh process (whose disks are
    // `disksAtResume`, see presentDisks) and compares.
    // `recoveryNotices`: what the recovery of the whole resumed volume
    // reports (nothing unless a case says otherwise).
    void resumeAfterScan(ScanResults* w, bool withDeleted, const QStringList& disksAtResume = {},
                         const QString& recoveryNotices = {});

    // Where the RAW volume's disk is scanned from: the disk image, the image
    // opened as an image file, a loop device attached to it.
    enum class RawSource { Disk, ImageFile, Loop };
    // Scans a FAT32 volume whose boot sector and its copy are gone from each
    // of `sources`, saves the scan and resumes it in a fresh process.
    void resumeRawVolume(std::initializer_list<RawSource> sources);

    // The images as physical disks 0, 1, ... in this order, each known by
    // the model and serial of its own medium (the serial is the image's
    // file name), as the drive list of a machine shows real disks.
    // With kMachineDisks alone: the disks of this machine (loop devices
    // among them), as the program lists them.
    std::shared_ptr<DriveList> presentDisks(const QStringList& images)
    {
        if (images == QStringList {kMachineDisks}) {
            auto previous = platform::installBlockDeviceProvider(std::make_unique<platform::LinuxBlockDeviceProvider>());
            if (!previousProvider)
                previousProvider = std::move(previous);
            const DriveListBuild build = BuildReloadedDriveList();
            GlobalAppInstance().drives.list = build.list;
            return build.list;
        }
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        for (int i = 0; i < images.size(); ++i)
            provider->setPhysicalDisk(i, images[i]);
        auto previous = platform::installBlockDeviceProvider(std::move(provider));
        if (!previousProvider)
            previousProvider = std::move(previous);
        const DriveListBuild build = BuildReloadedDriveList();
        build.list->forEach([&images](const DriveListNode& n) {
            const int i = n.disk ? n.disk->driveNumber - 0x80 : -1;
            if (n.kind != kFixedDisk || i < 0 || i >= images.size())
                return;
            DiskIdentityRecord id;
            id.model = "Image Disk";
            id.serial = QFileInfo(images[i]).fileName().toUtf8();
            const_cast<DriveListNode&>(n).disk->identity = id;
        });
        GlobalAppInstance().drives.list = build.list;
        return build.list;
    }
    // The first volume node on disk `driveNumber`.
    static DriveListNode* volumeOnDisk(const DriveList& list, std::uint8_t driveNumber)
    {
        DriveListNode* found = nullptr;
        list.forEach([&](const DriveListNode& n) {
            if (!found && n.kind == kVolume && n.volume && n.volume->diskId == driveNumber)
                found = const_cast<DriveListNode*>(&n);
        });
        return found;
    }
    // As after start-up (no source chosen, no image open; the machine's
    // disks are `disks`, see presentDisks), a new window loads `file`;
    // `status` gets the load's status texts. Null when the load hangs.
    ScanResults* loadInNewWindow(const QString& file, const QStringList& disks, QStringList& status)
    {
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        app.drives.ImageSourceActive = 0;
        app.drives.ImageFilePath.clear();
        if (!disks.isEmpty())
            presentDisks(disks);
        ScanResults* w = newWindow();
        w->show();
        QObject::connect(&linkOf(w)->worker(), &ThreadForSavingScanInfo::ScanFileStatus, w,
                         [&status](const QString& t) { status << t; });
        w->leaving().startLoadScanInfo(file);
        if (!waitFor([&] { return !linkOf(w)->worker().busy() && !w->scanRunning(); }))
            return nullptr;
        QCoreApplication::processEvents();
        waitForListFill(w);
        return w;
    }

    // Files of a folder below `root`, by their path relative to it.
    static std::map<QString, QByteArray> filesBelow(const QString& root)
    {
        std::map<QString, QByteArray> files;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString p = it.next();
            files[QDir(root).relativeFilePath(p)] = testutil::readFile(p);
        }
        return files;
    }
    // An MBR disk image whose one partition (from sector 2048, of `type`)
    // holds the file system image `volume`.
    QString mbrDisk(const QString& name, const QString& volume, char type)
    {
        return makeMbrDisk(path(name), volume, static_cast<std::uint8_t>(type));
    }

    // `image` attached read-only to a free loop device, which this machine's
    // disks then list; the device path, empty when none could be attached.
    QString attachLoop(const QString& image)
    {
        QByteArray out;
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), image},
                          &out) != 0)
            return {};
        loops << QString::fromUtf8(out.trimmed());
        return loops.last();
    }
    // Scans the first volume node of `kind` on the loop device attached to
    // `image`, the disks being this machine's.
    ScanResults* scanOnLoop(const QString& image, std::uint8_t kind)
    {
        const QString loop = attachLoop(image);
        if (loop.isEmpty()) {
            ADD_FAILURE() << "no loop device for " << image.toStdString();
            return nullptr;
        }
        const auto list = presentDisks({kMachineDisks});
        int number = -1;
        for (const platform::PhysicalDiskInfo& d : platform::blockDevices().physicalDisks())
            if (d.devicePath == loop)
                number = d.number;
        DriveListNode* node = nullptr;
        list->forEach([&](const DriveListNode& n) {
            if (!node && n.kind == kind && n.volume && n.volume->diskId == 0x80 + number)
                node = const_cast<DriveListNode*>(&n);
        });
        if (number < 0 || !node) {
            ADD_FAILURE() << "no volume of kind " << int(kind) << " on " << loop.toStdString();
            return nullptr;
        }
        GlobalAppInstance().drives.setCurrentDrive(list, node);
        return scanCurrent();
    }
    static constexpr const char* kMachineDisks = "machine-disks";
    QStringList loops;

    // The disk images of the families, each an MBR disk whose one partition
    // (from sector 2048) holds the volume; `originals` gets their files.
    // FAT32 by mkfs.fat and mcopy, 20 files deleted by mdel.
    QString makeFatDisk()
    {
        const QString volume = makeFatTree(QStringLiteral("resume.img"), 40, 300, 20);
        return mbrDisk(QStringLiteral("resume-disk.img"), volume, '\x0c');
    }
    // ext4 made from a tree by mke2fs -d.
    QString makeExtDisk()
    {
        const QString tree = writeTree(QStringLiteral("ext-tree"), 120, 12, 131);
        const QString volume = path(QStringLiteral("ext.img"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                           QStringLiteral("ext4"), QStringLiteral("-d"), tree, volume,
                                                           QStringLiteral("32M")},
                                &out),
                  0)
            << out.constData();
        // Every family's engine exists, as after start-up.
        engines::createProcessEngines();
        return makeExtMbrDisk(path(QStringLiteral("ext-disk.img")), volume);
    }
    // NTFS by mkntfs, its files by ntfscp.
    QString makeNtfsDisk()
    {
        std::map<QString, QByteArray> files;
        for (int i = 0; i < 25; ++i) {
            QByteArray content;
            for (int k = 0; k < 700 + (i * 4099) % 30000; ++k)
                content.append(static_cast<char>('a' + (i * 3 + k) % 26));
            files[QStringLiteral("ntfs%1.bin").arg(i)] = content;
        }
        originals = files;
        const QString volume = makeNtfs(QStringLiteral("ntfs.img"), files);
        return mbrDisk(QStringLiteral("ntfs-disk.img"), volume, '\x07');
    }
    // exFAT by mkfs.exfat, filled through exfat-fuse, with files and a
    // folder deleted last; empty when the fixture cannot be made here.
    QString makeExFatDisk()
    {
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_EXFAT_FIXTURES "/make_exfat_images.sh"),
                                     {dir.path(), QStringLiteral("x"), QStringLiteral("16M"), QStringLiteral("-")}, &out);
        if (testutil::fixtureSkipped(rc))
            return {};
        EXPECT_EQ(rc, 0) << out.constData();
        originals = filesBelow(path(QStringLiteral("x.live")));
        engines::createProcessEngines();
        return mbrDisk(QStringLiteral("exfat-disk.img"), path(QStringLiteral("x.img")), '\x07');
    }

    std::map<QString, QByteArray> originals;
    // The disk the resumed window's scanned volume lies on (its drive
    // number), -1 before a resume.
    int resumedDisk = -1;
    QTemporaryDir shm {QStringLiteral("/dev/shm/qdr-scaninfo-XXXXXX")};
};

const QString kSaved = QStringLiteral("\n\nScan information is saved successfully.");

} // namespace

TEST_F(ScanInfoWindowTest, TheDefaultNameHoldsNoColonOrSlash)
{
    const QDateTime at(QDate(2024, 5, 3), QTime(14, 5, 9));
    EXPECT_EQ(results::ScanInfoWindowLink::DefaultScanInfoName(at), QStringLiteral("Saved Scan ,Fri May 3 2024 14-05-09"));
    // In German the day and the month are German (the title comes from the
    // catalogue, which this test does not install).
    GlobalApp& app = GlobalAppInstance();
    const auto flags = app.ui.UiLanguage;
    setLanguageFlags(app.ui, 1);
    EXPECT_EQ(results::ScanInfoWindowLink::DefaultScanInfoName(at), QStringLiteral("Saved Scan ,Fr. Mai 3 2024 14-05-09"));
    app.ui.UiLanguage = flags;
}

TEST_F(ScanInfoWindowTest, ASaveIntoAFolderThatCannotTakeItIsReportedAndTheResultStays)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ScanResults* w = scanImage(makeFatTree(QStringLiteral("ro.img"), 2, 12, 0));
    const std::size_t entries = GlobalAppInstance().store.FoundEntries->size();
    ASSERT_GT(entries, 10u);
    const QString readOnly = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // With the rights to write anyway (root), a folder of /proc stands in.
    const QString folder = QFileInfo(readOnly).isWritable() ? QStringLiteral("/proc/self") : readOnly;

    // The Save Scan button, then closing with Yes to the save offer.
    for (int followUp : {3, 0}) {
        SCOPED_TRACE(followUp);
        notices.clear();
        if (followUp == 0)
            GlobalAppInstance().scan.SaveScanState = 1;
        ASSERT_TRUE(saveAs(w, folder + QStringLiteral("/scan"), followUp));
        ASSERT_TRUE(waitForWorker(w));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Scan information could not be saved."))) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(QStringLiteral("Invalid Handle")));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), entries);
        EXPECT_EQ(GlobalAppInstance().scan.ScanFromScanInfo.load(), 0);
        EXPECT_EQ(GlobalAppInstance().scan.SaveScanState, 0) << "the next close asks again";
        EXPECT_TRUE(w->windowFrame().saveScanAction()->isEnabled());
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/scan.DAT")));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ScanInfoWindowTest, TheSuffixIsAddedAndAnExistingFileIsAskedAbout)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ScanResults* w = scanImage(makeFatTree(QStringLiteral("ask.img"), 1, 5, 0));
    auto* link = linkOf(w);
    QStringList asked;
    bool agree = false;
    link->askReplace = [&](const QString& p, std::function<void(bool)> answered) {
        asked << p;
        answered(agree);
    };
    const QString existing = dat(QStringLiteral("scan.DAT"));
    ASSERT_TRUE(testutil::writeFile(existing, "earlier"));

    // "scan" becomes scan.DAT, which exists: No keeps it and starts nothing.
    EXPECT_FALSE(saveAs(w, dat(QStringLiteral("scan")), 3));
    EXPECT_EQ(asked, QStringList {existing});
    EXPECT_FALSE(link->worker().busy());
    EXPECT_EQ(testutil::readFile(existing), QByteArray("earlier"));

    // "scan.dat" is another name: scan.dat.DAT, nothing asked.
    EXPECT_TRUE(saveAs(w, dat(QStringLiteral("scan.dat")), 3));
    ASSERT_TRUE(waitForWorker(w));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dat(QStringLiteral("scan.dat.DAT"))));
    EXPECT_EQ(notices, QStringList {kSaved});
    EXPECT_FALSE(w->windowFrame().saveScanAction()->isEnabled()) << "a saved result is not saved again from the button";
    EXPECT_EQ(platform::settings().productValue(QStringLiteral("ScanPath")).toString(),
              dat(QStringLiteral("scan.dat.DAT")));

    // Yes replaces scan.DAT with a whole file.
    agree = true;
    GlobalAppInstance().scan.ScanFromScanInfo = 0;
    EXPECT_TRUE(saveAs(w, dat(QStringLiteral("scan.DAT")), 3));
    ASSERT_TRUE(waitForWorker(w));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(scaninfo::readScanInfo(testutil::readFile(existing)).file.has_value());
}

TEST_F(ScanInfoWindowTest, BackHomeAndCloseWithYesLeaveOnlyOnceTheSaveIsComplete)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFatTree(QStringLiteral("leave.img"), 3, 40, 0);
    struct Case { const char* what; int followUp; };
    for (const Case& c : {Case {"back", 1}, Case {"home", 2}, Case {"close", 0}}) {
        SCOPED_TRACE(c.what);
        ScanResults* w = scanImage(image);
        int ended = 0;
        w->seams().endApplication = [&ended] { ++ended; };
        const QString file = dat(QStringLiteral("%1.DAT").arg(QLatin1String(c.what)));
        // What the file holds at the moment the window leaves.
        std::optional<std::size_t> entriesWhenLeft;
        auto onLeave = [&] {
            if (!entriesWhenLeft) {
                const auto read = scaninfo::readScanInfo(testutil::readFile(file));
                entriesWhenLeft = read.file ? read.file->entries.size() : 0;
            }
        };
        QObject::connect(w, &ScanResults::OnGoBack, w, onLeave);
        const std::size_t entries = GlobalAppInstance().store.FoundEntries->listSize();
        if (c.followUp == 0)
            GlobalAppInstance().scan.SaveScanState = 1;
        ASSERT_TRUE(saveAs(w, file, c.followUp));
        EXPECT_TRUE(w->isVisible()) << "the window waits for the save";
        ASSERT_TRUE(waitForWorker(w));
        EXPECT_EQ(notices.value(notices.size() - 1), kSaved);
        if (c.followUp != 0) {
            EXPECT_FALSE(w->isVisible());
        }
        if (c.followUp == 1) {
            ASSERT_TRUE(entriesWhenLeft.has_value());
            EXPECT_EQ(*entriesWhenLeft, entries) << "the file was whole when the window went back";
        }
        if (c.followUp == 0) {
            EXPECT_EQ(ended, 1) << "the program ends after the completed save";
            EXPECT_EQ(GlobalAppInstance().scan.SaveScanState, 2);
        }
        const auto read = scaninfo::readScanInfo(testutil::readFile(file));
        ASSERT_TRUE(read.file);
        EXPECT_EQ(read.file->entries.size(), entries);
        GlobalAppInstance().scan.SaveScanState = 0;
        GlobalAppInstance().scan.ScanFromScanInfo = 0;
        notices.clear();
    }
}

// The resuming half of the tests below, run in a process of its own: a
// fresh window loads the file, the listing and totals
// are written out and every file is recovered through the window.
TEST_F(ScanInfoWindowTest, DISABLED_ResumeInThisProcess)
{
    const QString file = qEnvironmentVariable("QDR_RESUME_FILE");
    const QString out = qEnvironmentVariable("QDR_RESUME_OUT");
    ASSERT_FALSE(file.isEmpty() || out.isEmpty());
    // The engines new, the disks of this machine when the test names them.
    GlobalApp& app = GlobalAppInstance();
    QStringList status;
    ScanResults* w = loadInNewWindow(file, qEnvironmentVariable("QDR_RESUME_DISKS").split(u'\n', Qt::SkipEmptyParts),
                                     status);
    ASSERT_NE(w, nullptr);
    closeCompletionDialog(w);
    ASSERT_FALSE(linkOf(w)->worker().sourceLost()) << status.join(u'|').toStdString();
    ASSERT_TRUE(testutil::writeFile(out + QStringLiteral("/listing.txt"),
                                    (listing().join(u'\n') + u'\n' + totals()).toUtf8()));
    const DriveListNode* current = app.drives.CurrentDrive;
    ASSERT_TRUE(current && current->volume);
    ASSERT_TRUE(testutil::writeFile(out + QStringLiteral("/disk.txt"), QByteArray::number(current->volume->diskId)));

    const QStringList recoveryNotices = recoverEverythingWithNotices(w, out + QStringLiteral("/recovered"));
    ASSERT_TRUE(testutil::writeFile(out + QStringLiteral("/notices.txt"), recoveryNotices.join(u'|').toUtf8()));
}

TEST_F(ScanInfoWindowTest, AFatScanSavedHereIsResumedInAFreshProcess)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    resumeRoundTrip(makeFatDisk(), true);
}

TEST_F(ScanInfoWindowTest, AnExtScanSavedHereIsResumedInAFreshProcess)
{
    QDR_REQUIRE_TOOL("mke2fs");
    resumeRoundTrip(makeExtDisk(), false);
}

TEST_F(ScanInfoWindowTest, AnNtfsScanSavedHereIsResumedInAFreshProcess)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    resumeRoundTrip(makeNtfsDisk(), false);
}

TEST_F(ScanInfoWindowTest, AnExFatScanSavedHereIsResumedInAFreshProcess)
{
    const QString disk = makeExFatDisk();
    if (disk.isEmpty())
        GTEST_SKIP() << "no exFAT fixture here";
    resumeRoundTrip(disk, true);
}

// The same scans of the volumes on a loop device attached to each disk
// image: the resumed process finds the device by its image file's path,
// size and first bytes, whichever loop device it is.
TEST_F(ScanInfoWindowTest, ScansOfLoopDevicesAreResumedInAFreshProcess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "loop devices need root";
    QDR_REQUIRE_TOOL("losetup");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    struct Case {
        const char* what;
        std::function<QString()> make;
        std::uint8_t kind;
        bool withDeleted;
    };
    const Case cases[] = {
        {"FAT32", [this] { return makeFatDisk(); }, kVolume, true},
        {"NTFS", [this] { return makeNtfsDisk(); }, kVolume, false},
        {"exFAT", [this] { return makeExFatDisk(); }, kVolume, true},
        {"ext4", [this] { return makeExtDisk(); }, kExtPartition, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        originals.clear();
        notices.clear();
        GlobalAppInstance().scan.ScanFromScanInfo = 0;
        const QString disk = c.make();
        ASSERT_FALSE(disk.isEmpty());
        ScanResults* w = scanOnLoop(disk, c.kind);
        ASSERT_NE(w, nullptr);
        QFile::remove(dat(QStringLiteral("resume.DAT")));
        resumeAfterScan(w, c.withDeleted, {kMachineDisks});
        EXPECT_EQ(resumedDisk, GlobalAppInstance().drives.CurrentDrive->volume->diskId);
    }
}

TEST_F(ScanInfoWindowTest, AnHfsPlusScanSavedHereIsResumedInAFreshProcess)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("python3");
    // The HFS+ partition of an xorriso hybrid of a tree, inside an MBR disk
    // image (type 0xAF).
    const QString tree = writeTree(QStringLiteral("hfs-tree"), 60, 8, 577);
    const QString iso = path(QStringLiteral("hybrid.iso"));
    const QString volume = path(QStringLiteral("hfsplus.img"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-hfsplus"), QStringLiteral("-V"), QStringLiteral("RESUME"),
                             QStringLiteral("-o"), iso, tree},
                            &out),
              0)
        << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("python3"), {QStringLiteral(QDR_HFS_CUT), iso, volume}, &out), 0)
        << out.constData();
    engines::createProcessEngines();
    // An HFS+ partition of an MBR disk is reached through the disk.
    const QString disk = mbrDisk(QStringLiteral("hfs-disk.img"), volume, '\xAF');
    const auto list = presentDisks({disk});
    DriveListNode* node = nullptr;
    list->forEach([&node](const DriveListNode& n) {
        if (!node && n.kind == kMacVolume && n.volume)
            node = const_cast<DriveListNode*>(&n);
    });
    ASSERT_NE(node, nullptr);
    GlobalAppInstance().drives.setCurrentDrive(list, node);
    resumeAfterScan(scanCurrent(), false, {disk});
}

TEST_F(ScanInfoWindowTest, NtfsRecordsFoundUnderAFatVolumeAreResumedInAFreshProcess)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    qputenv("TZ", "UTC");
    // An NTFS volume with one file, then a FAT32 volume made over it: the
    // first MFT records are put back beyond the FAT volume's tables, where
    // the deep scan finds them; four files of the FAT volume beside them.
    const QString volume = path(QStringLiteral("over.img"));
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                       QStringLiteral("-s"), QStringLiteral("512"), QStringLiteral("-c"),
                                                       QStringLiteral("4096"), volume},
                            &out),
              0)
        << out.constData();
    const QString letterName = QStringLiteral("letter to anna.bin");
    QByteArray letter;
    for (int k = 0; k < 300000; ++k)
        letter.append(static_cast<char>('A' + (k * 7 + k / 4096) % 26));
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("letter.bin")), letter));
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"),
                            {QStringLiteral("-q"), volume, path(QStringLiteral("letter.bin")), u'/' + letterName},
                            &out),
              0)
        << out.constData();
    QByteArray ntfs = testutil::readFile(volume);
    const auto u16 = [&ntfs](int o) {
        return static_cast<std::uint64_t>(static_cast<std::uint8_t>(ntfs[o]) |
                                          static_cast<std::uint8_t>(ntfs[o + 1]) << 8);
    };
    const std::uint64_t clusterBytes = u16(11) * static_cast<std::uint8_t>(ntfs[13]);
    const std::uint64_t mftCluster = u16(48) | u16(50) << 16;
    const QByteArray mft = ntfs.mid(static_cast<qsizetype>(mftCluster * clusterBytes), 128 * 1024);
    ntfs.clear();
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1"), volume},
                            &out),
              0)
        << out.constData();
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(40ll * 1024 * 1024));
        ASSERT_EQ(f.write(mft), mft.size());
    }
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("fat%1.txt").arg(i);
        QByteArray content;
        for (int k = 0; k < 900 + i * 3000; ++k)
            content.append(static_cast<char>('a' + (i + k) % 26));
        ASSERT_TRUE(testutil::writeFile(path(name), content));
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"),
                                {QStringLiteral("-i"), volume, path(name), QStringLiteral("::/") + name}, &out),
                  0)
            << out.constData();
        originals[name] = content;
    }
    originals[letterName] = letter;

    GlobalApp& app = GlobalAppInstance();
    const auto searched = app.scan.SignatureSearchEnabled.load();
    app.scan.SignatureSearchEnabled = 0;
    ScanResults* w = scanImage(mbrDisk(QStringLiteral("over-disk.img"), volume, '\x0c'), true);
    ends = 0;
    w->DeepScanButton()->click();
    finish(w);
    closeCompletionDialog(w);
    app.scan.SignatureSearchEnabled = searched;
    const QStringList found = listing();
    ASSERT_TRUE(std::any_of(found.begin(), found.end(),
                            [&letterName](const QString& l) { return l.contains(u'/' + letterName + u'\t'); }))
        << found.join(u'\n').toStdString();
    // Every file saves whole, as from the scanning process: $BadClus and
    // $Secure save as their unnamed data (empty), not as their named streams
    // ($Bad, $SDS), which are not the files' contents.
    resumeAfterScan(w, false, {});
}

TEST_F(ScanInfoWindowTest, AResumeAfterTheDisksWereSwappedReadsTheSavedMedium)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    // Two disks of one layout whose files differ only in their bytes.
    const QString other =
        mbrDisk(QStringLiteral("b-disk.img"), makeFatTree(QStringLiteral("b.img"), 4, 30, 0, 5), '\x0c');
    originals.clear();
    const QString scanned =
        mbrDisk(QStringLiteral("a-disk.img"), makeFatTree(QStringLiteral("a.img"), 4, 30, 0), '\x0c');
    const auto list = presentDisks({scanned, other});
    DriveListNode* volume = volumeOnDisk(*list, 0x80);
    ASSERT_NE(volume, nullptr);
    GlobalAppInstance().drives.setCurrentDrive(list, volume);
    ScanResults* w = scanCurrent();
    // At the resume the scanned medium enumerates as the second disk.
    resumeAfterScan(w, false, {other, scanned});
    EXPECT_EQ(resumedDisk, 0x81) << "the scanned volume lies on the disk with the saved model and serial";
}

TEST_F(ScanInfoWindowTest, AResumeWhoseImageFileWasMovedNamesItsPathAndShowsNoResult)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image =
        mbrDisk(QStringLiteral("moved-disk.img"), makeFatTree(QStringLiteral("moved.img"), 2, 10, 0), '\x0c');
    ScanResults* w = scanImage(image, true);
    const QString file = dat(QStringLiteral("moved.DAT"));
    ASSERT_TRUE(saveAs(w, file, 3));
    ASSERT_TRUE(waitForWorker(w));
    ASSERT_EQ(notices, QStringList {kSaved});
    ASSERT_TRUE(QFile::rename(image, path(QStringLiteral("elsewhere.img"))));

    // A new window, as after start-up.
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanFromScanInfo = 0;
    notices.clear();
    QStringList status;
    ScanResults* r = loadInNewWindow(file, {}, status);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(linkOf(r)->worker().sourceLost());
    EXPECT_EQ(status, QStringList {image});
    const QLabel* statusValue = r->progressPanel().scanningStatusValue();
    const QString shown = statusValue->text() + u'|' + statusValue->toolTip();
    EXPECT_TRUE(shown.contains(QFileInfo(image).fileName())) << shown.toStdString();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(app.store.FoundEntries->listSize(), 0u);
    EXPECT_EQ(app.scan.FoundFileCount.load(), 0u);
    EXPECT_EQ(r->panes().fileList()->topLevelItemCount(), 0);
    closeCompletionDialog(r);
}

// Stop, answered Yes, while a saved scan loads and before its tree has
// items: "Scan aborted.", and the window goes back to the resume page it
// came from, not to a page that started a scan.
TEST_F(ScanInfoWindowTest, StopWhileASavedScanLoadsGoesBackToTheResumePage)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ScanResults* w = scanImage(
        mbrDisk(QStringLiteral("stop-disk.img"), makeFatTree(QStringLiteral("stop.img"), 40, 600, 0), '\x0c'), true);
    const QString file = dat(QStringLiteral("stop.DAT"));
    ASSERT_TRUE(saveAs(w, file, 3));
    ASSERT_TRUE(waitForWorker(w));
    ASSERT_EQ(notices, QStringList {kSaved});

    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanFromScanInfo = 0;
    notices.clear();
    app.drives.setCurrentDrive(nullptr, nullptr);
    ScanResults* r = newWindow();
    BackPage resumePage;
    QObject::connect(r, &ScanResults::OnGoResultBack, &resumePage, &BackPage::OnThisPage);
    QStringList asked;
    r->seams().runQuestion = [&asked](ExtendedMessageDlg* d) {
        asked << d->textEdit->toPlainText().simplified();
        d->YesButton->setChecked(true);
        return true;
    };
    r->show();
    r->leaving().startLoadScanInfo(file);
    ASSERT_FALSE(r->bottomBar().stopButton()->isHidden());
    r->bottomBar().stopButton()->click();
    ASSERT_TRUE(waitFor([&] { return !linkOf(r)->worker().busy() && !r->scanRunning(); }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(notices, QStringList {QStringLiteral("Scan aborted.")});
    EXPECT_EQ(resumePage.shown, 1);
    EXPECT_EQ(page.shown, 0);
    EXPECT_FALSE(r->isVisible());
}

// Saves the scan of the window, resumes it in a fresh process and compares
// listing, totals and five recovered files.
// A FAT32 volume whose boot sector and its copy are gone is a volume of no
// file system (RAW); its scan turns into the deep scan, which finds the
// volume's layout from its folders and FAT copies and lists the files under
// their names. The scan is saved and resumed in a fresh process on the disk
// image and on the image opened as an image file.
TEST_F(ScanInfoWindowTest, ARawVolumeScanIsResumedInAFreshProcess)
{
    resumeRawVolume({RawSource::Disk, RawSource::ImageFile});
}

// The same on a loop device attached to the disk image (a case of its own:
// it runs alone, see the CMake file).
TEST_F(ScanInfoWindowTest, ARawVolumeScanOfALoopDeviceIsResumedInAFreshProcess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "loop devices need root";
    resumeRawVolume({RawSource::Loop});
}

void ScanInfoWindowTest::resumeRawVolume(std::initializer_list<RawSource> sources)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    QDR_REQUIRE_TOOL("losetup");
    const QString volume = makeFatTree(QStringLiteral("raw.img"), 6, 60, 4);
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (const qint64 sector : {0, 6}) {
            ASSERT_TRUE(f.seek(sector * 512));
            ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
        }
    }
    const QString disk = mbrDisk(QStringLiteral("raw-disk.img"), volume, '\x0c');
    const auto files = originals;
    for (const RawSource source : sources) {
        SCOPED_TRACE(static_cast<int>(source));
        originals = files;
        notices.clear();
        GlobalAppInstance().scan.ScanFromScanInfo = 0;
        GlobalAppInstance().scan.DeepScanFlag = 0;
        QFile::remove(dat(QStringLiteral("resume.DAT")));
        ScanResults* w = nullptr;
        QStringList disks;
        if (source == RawSource::Disk) {
            ASSERT_NE(chooseDiskNode(disk, kRawVolume), nullptr);
            w = scanCurrent();
            disks = QStringList {disk};
        } else if (source == RawSource::ImageFile) {
            // The image file's volume is known by its partition type.
            ASSERT_NE(SelectImageVolume(GlobalAppInstance().drives, disk, 2048), nullptr);
            w = scanCurrent();
        } else {
            w = scanOnLoop(disk, kRawVolume);
            disks = QStringList {kMachineDisks};
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1) << "the scan turned into the deep scan";
        resumeAfterScan(w, true, disks);
    }
}

void ScanInfoWindowTest::resumeAfterScan(ScanResults* w, bool withDeleted, const QStringList& disksAtResume,
                                         const QString& recoveryNotices)
{
    const QStringList scanned = listing();
    const QString scannedTotals = totals();
    ASSERT_GE(static_cast<std::size_t>(scanned.size()), originals.size());
    if (withDeleted) {
        ASSERT_TRUE(std::any_of(scanned.begin(), scanned.end(), [](const QString& l) { return l.endsWith(u'1'); }))
            << "deleted files are part of the result";
    }

    const QString file = dat(QStringLiteral("resume.DAT"));
    ASSERT_TRUE(saveAs(w, file, 3));
    ASSERT_TRUE(waitForWorker(w));
    ASSERT_EQ(notices, QStringList {kSaved});

    // Recovery needs a destination off the scanned storage.
    QTemporaryDir out(QStringLiteral("/dev/shm/qdr-resume-XXXXXX"));
    ASSERT_TRUE(out.isValid());
    qputenv("QDR_RESUME_FILE", file.toUtf8());
    qputenv("QDR_RESUME_OUT", out.path().toUtf8());
    qputenv("QDR_RESUME_DISKS", disksAtResume.join(u'\n').toUtf8());
    QByteArray output;
    const int code = testutil::run(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                                    QStringLiteral("--gtest_filter=ScanInfoWindowTest.DISABLED_ResumeInThisProcess")},
                                   &output, 600000);
    ASSERT_EQ(code, 0) << output.constData();
    const QStringList resumed =
        QString::fromUtf8(testutil::readFile(out.filePath(QStringLiteral("listing.txt")))).split(u'\n');
    ASSERT_FALSE(resumed.isEmpty());
    resumedDisk = testutil::readFile(out.filePath(QStringLiteral("disk.txt"))).toInt();
    EXPECT_EQ(QString::fromUtf8(testutil::readFile(out.filePath(QStringLiteral("notices.txt")))).toStdString(),
              recoveryNotices.toStdString());
    EXPECT_EQ(resumed.last().toStdString(), scannedTotals.toStdString());
    EXPECT_EQ(resumed.mid(0, resumed.size() - 1).join(u'\n').toStdString(), scanned.join(u'\n').toStdString());

    // Five files (one from each fifth of the names) recovered byte for byte.
    std::vector<QString> chosen;
    const std::size_t step = std::max<std::size_t>(originals.size() / 5, 1);
    std::size_t i = 0;
    for (const auto& [rel, content] : originals)
        if (i++ % step == 0 && chosen.size() < 5)
            chosen.push_back(rel);
    ASSERT_EQ(chosen.size(), 5u);
    std::map<QString, QString> recovered;
    for (QDirIterator it(out.filePath(QStringLiteral("recovered")), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString p = it.next();
        for (const QString& rel : chosen)
            if (p.endsWith(u'/' + rel))
                recovered[rel] = p;
    }
    for (const QString& rel : chosen) {
        ASSERT_TRUE(recovered.count(rel)) << rel.toStdString();
        EXPECT_EQ(testutil::readFile(recovered[rel]), originals[rel]) << rel.toStdString();
    }
}
