// A first recovery in the real program, offscreen, the way a user makes it:
// the windows start as main() starts them (the splash loads the drive list
// and opens the home page; the language, the settings paths and the
// single-instance lock are the test's own),
// Next leads to the location page, a volume's button and Scan run a quick
// scan, everything found is marked in the results window, Recover asks for
// the destination and the options in their dialogs, and the saving pass
// writes the files. The disks are a FAT32 image (mkfs.fat, mmd, mcopy), an
// NTFS image (mkntfs, ntfscp) and an MBR disk with an ext4 partition
// (mke2fs -d) that the image-backed provider presents as physical disks; the recovered files must be byte for byte the ones the
// images were built from, plain and in one zip archive per file (read back
// with unzip).
//
// Every modal dialog is answered from the event loop by DialogAnswers, which
// presses the dialogs' own buttons; a message nobody expected is recorded
// and fails the test.
#include "results/tests/scan_window_fixture.h"

#include "core/drive_reload.h"
#include "core/optical_drives.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/home_page_hook.h"
#include "pages/main_window.h"
#include "pages/optical_drives.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"
#include "startup/main_window_factory.h"
#include "startup/wait_class.h"
#include "widgets/message_dialogs.h"
#include "widgets/notices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTextEdit>
#include <QTimer>

namespace {

using FileMap = std::map<QString, QByteArray>;

// Bytes that differ from file to file and from block to block.
QByteArray content(int size, int seed)
{
    QByteArray data(size, '\0');
    std::uint32_t x = 2463534242u + std::uint32_t(seed) * 7919u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    return data;
}

// The relative paths of the files below `root`.
QSet<QString> filesBelow(const QString& root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

// Presses the buttons of whatever modal dialog is active, as a user would.
// Every press is queued, so that a dialog it opens runs its own loop outside
// the timer's call.
class DialogAnswers : public QObject {
public:
    enum class Output { Plain, ZipPerFile };

    DialogAnswers()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswers::look);
        m_timer.start();
    }

    QString destination;
    Output output = Output::Plain;
    int destinationDialogs = 0;
    int optionDialogs = 0;
    int folderChoosers = 0;
    int completionNotices = 0;
    // Texts of the messages no step expected.
    QStringList unexpected;

private:
    static void press(QAbstractButton* button)
    {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }
    // The step a dialog has reached (kept on the dialog itself).
    static int nextStep(QWidget* dialog)
    {
        const int step = dialog->property("answerStep").toInt();
        dialog->setProperty("answerStep", step + 1);
        return step;
    }

    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // The splash hides itself.
        if (!modal || modal == m_waiting || qobject_cast<QWaitClass*>(modal))
            return;
        if (auto* d = qobject_cast<QSavingMainWindow*>(modal)) {
            // The options first, then the folder, then Start Saving.
            switch (nextStep(d)) {
            case 0:
                ++destinationDialogs;
                press(d->AdvancedSettingsButton);
                break;
            case 1: press(d->BrowseButton); break;
            default:
                if (d->DestinationLineEdit->text() == destination && d->StartRecoveryButton->isEnabled()) {
                    press(d->StartRecoveryButton);
                } else if (d->property("answerStep").toInt() < 250) {
                    // The chooser may still be on its way: look again (for
                    // about five seconds).
                    return;
                } else {
                    unexpected << QStringLiteral("destination not taken: ") + d->DestinationLineEdit->text();
                    press(d->CloseButton);
                }
                break;
            }
            waitFor(d);
        } else if (auto* s = qobject_cast<SavingSettingsWindow*>(modal)) {
            if (nextStep(s) == 0) {
                ++optionDialogs;
                const bool zip = output == Output::ZipPerFile;
                if (s->CreateZipCheckBox->isChecked() != zip)
                    s->CreateZipCheckBox->click();
                if (zip)
                    s->ZipIndividualRadioButton->click();
                s->IncludeDeletedRadioButton->click();
                press(s->OkButton);
                waitFor(s);
            }
        } else if (auto* f = qobject_cast<QFileDialog*>(modal)) {
            if (nextStep(f) == 0) {
                ++folderChoosers;
                // The folder is opened and accepted as it is.
                f->setDirectory(destination);
                QMetaObject::invokeMethod(f, [f] { static_cast<QDialog*>(f)->accept(); }, Qt::QueuedConnection);
                waitFor(f);
            }
        } else if (auto* info = qobject_cast<MsgInfoDlg*>(modal)) {
            if (nextStep(info) == 0) {
                ++completionNotices;
                press(info->CloseButton);
                waitFor(info);
            }
        } else if (auto* small = qobject_cast<ExtendedSmallMessageDlg*>(modal)) {
            answerNotice(small, small->textEdit, small->OkButton);
        } else if (auto* medium = qobject_cast<ExtendedMediumMessageDlg*>(modal)) {
            answerNotice(medium, medium->textEdit, medium->OkButton);
        } else if (nextStep(modal) == 0) {
            unexpected << QString::fromLatin1(modal->metaObject()->className());
            QMetaObject::invokeMethod(modal, &QWidget::close, Qt::QueuedConnection);
        }
    }

    void answerNotice(QWidget* dialog, QTextEdit* text, QAbstractButton* ok)
    {
        if (nextStep(dialog) != 0)
            return;
        unexpected << text->toPlainText().trimmed();
        press(ok);
        waitFor(dialog);
    }

    // A press is on its way to `dialog`: leave it alone until the event
    // loop has delivered it.
    void waitFor(QWidget* dialog)
    {
        m_waiting = dialog;
        QTimer::singleShot(0, this, [this] { m_waiting = nullptr; });
    }

    QTimer m_timer;
    QPointer<QWidget> m_waiting;
};

class RecoveryEndToEndTest : public ScanWindowTest {
protected:
    static void TearDownTestSuite()
    {
        // As main() ends: the home page, then the splash; the pages and
        // engines the home page made are released as at exit.
        if (QWaitClass* splash = s_splash) {
            delete splash->createdMainWindow();
            delete splash;
            s_splash = nullptr;
        }
        GlobalAppInstance().ReleaseOnClose(GlobalApp::KeepMainWindow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void SetUp() override
    {
        ScanWindowTest::SetUp();
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mmd");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mkntfs");
        QDR_REQUIRE_TOOL("ntfscp");
        QDR_REQUIRE_TOOL("mke2fs");
        QDR_REQUIRE_TOOL("unzip");
        ASSERT_TRUE(outputs.isValid());
        // The destination must not lie on the file system that holds the
        // images (the destination guard refuses that).
        if (QStorageInfo(outputs.path()).device() == QStorageInfo(dir.path()).device())
            GTEST_SKIP() << "no second file system for the destination";
        GlobalApp& app = GlobalAppInstance();
        app.saving.ZipOutput = 0;
        app.saving.ZipSingleArchive = 0;
        app.saving.DeletedFilesFilter = 1;
        saving::SetSaveFilter(app, {});
        app.ui.ToolBarAnimIntervalMs = 5;
        app.ui.ToolBarAnimStep = 0.25f;
        app.ui.HomeToolBarAnimStep = 0.25f;

        fatFiles = {{QStringLiteral("readme.txt"), content(700, 1)},
                    {QStringLiteral("Photos/beach.jpg"), content(70000, 2)},
                    {QStringLiteral("Docs/plan.doc"), content(3000, 3)},
                    {QStringLiteral("Docs/Old/Meeting notes 2024.txt"), content(12345, 4)}};
        ntfsFiles = {{QStringLiteral("note.txt"), content(300, 5)},
                     {QStringLiteral("photo.jpg"), content(70000, 6)},
                     {QStringLiteral("table.xls"), content(9000, 7)}};
        const QString fatImage = makeFat(QStringLiteral("fat32.img"),
                                         {QStringLiteral("Photos"), QStringLiteral("Docs"), QStringLiteral("Docs/Old")},
                                         fatFiles);
        ntfsImage = makeNtfs(QStringLiteral("ntfs.img"), ntfsFiles);
        // An ext4 partition of an MBR disk: a sparse file, a file of many
        // blocks and a small one, put in by mke2fs -d.
        QByteArray sparse(3 << 20, '\0');
        sparse += content(100, 11);
        extFiles = {{QStringLiteral("notes.txt"), content(50, 8)},
                    {QStringLiteral("pictures/holiday.jpg"), content(200000, 9)},
                    {QStringLiteral("pictures/sparse.raw"), sparse}};
        const QString extTree = path(QStringLiteral("ext-tree"));
        for (const auto& [name, data] : extFiles) {
            QDir().mkpath(QFileInfo(extTree + u'/' + name).path());
            testutil::writeFile(extTree + u'/' + name, data);
        }
        QByteArray out;
        const QString extImage = path(QStringLiteral("ext4.img"));
        EXPECT_EQ(testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                            QStringLiteral("ext4"), QStringLiteral("-d"), extTree, extImage,
                                                            QStringLiteral("16M")},
                                &out),
                  0)
            << out.constData();

        // An Apple-partition-map disk holding an HFS+ volume: an xorriso
        // hybrid with a 512-byte-block map.
        hfsFiles = {{QStringLiteral("readme.txt"), content(900, 31)},
                    {QStringLiteral("Photos/beach.jpg"), content(80000, 32)},
                    {QStringLiteral("Docs/Old/notes.txt"), content(5000, 33)}};
        const QString hfsTree = path(QStringLiteral("hfs-tree"));
        for (const auto& [name, data] : hfsFiles) {
            QDir().mkpath(QFileInfo(hfsTree + u'/' + name).path());
            testutil::writeFile(hfsTree + u'/' + name, data);
        }
        const QString hfsDisk = path(QStringLiteral("hfs-apm.img"));
        if (testutil::haveTool(QStringLiteral("xorriso")))
            testutil::makeHfsHybrid(hfsTree, QStringLiteral("MACDISK"), hfsDisk);

        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, fatImage);
        provider->setPhysicalDisk(1, ntfsImage);
        provider->setPhysicalDisk(2, makeExtMbrDisk(path(QStringLiteral("ext-disk.img")), extImage));
        if (QFileInfo::exists(hfsDisk))
            provider->setPhysicalDisk(3, hfsDisk);
        previousProvider = platform::installBlockDeviceProvider(std::move(provider));
    }

    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.saving.ZipOutput = 0;
        app.saving.ZipSingleArchive = 0;
        // Back on the home page for the next test, as Home leaves it.
        if (app.pages.DriveListInstance)
            app.pages.DriveListInstance->hide();
        ScanWindowTest::TearDown();
        answers.reset();
    }

    // The program as main() starts it: the splash loads the drive list and
    // opens the home page. The home page is made once per run; a later test
    // finds it again.
    MainWindow* startProgram()
    {
        answers = std::make_unique<DialogAnswers>();
        if (!s_splash) {
            pages::installHomePageHooks();
            QWaitClass::Options& opts = QWaitClass::options();
            opts.tickMs = 5;
            opts.loadDelayMs = 0;
            s_splash = new QWaitClass(nullptr);
            s_splash->show();
            EXPECT_TRUE(waitFor([] { return s_splash->createdMainWindow() != nullptr; }));
        }
        auto* home = qobject_cast<MainWindow*>(s_splash->createdMainWindow());
        if (home && !home->isVisible())
            home->show();
        return home;
    }

    // Next on the home page, the volume of `family` on the location page,
    // Scan: the results window once the quick scan has ended.
    ScanResults* scanFromHomePage(MainWindow* home, std::uint8_t family)
    {
        GlobalApp& app = GlobalAppInstance();
        home->NextButton->click();
        DriveListWindow* location = app.pages.DriveListInstance;
        EXPECT_NE(location, nullptr);
        if (!location || !waitFor([&] { return location->isVisible() && !home->isVisible(); }))
            return nullptr;
        // The home page opens while the devices are still read: the volume's
        // tile comes with the list.
        CustomDriveButton* chosen = nullptr;
        waitFor([&] {
            if (!app.drives.list)
                return false;
            for (CustomDriveButton* b : location->driveButtons()) {
                const DriveListNode* node = app.drives.list->findById(static_cast<std::uint16_t>(b->ItemText.toUInt()));
                if (node && node->volume && node->volume->fsFamily == family)
                    chosen = b;
            }
            return chosen != nullptr;
        });
        EXPECT_NE(chosen, nullptr) << "no button for the volume";
        if (!chosen)
            return nullptr;
        chosen->click();
        EXPECT_NE(app.drives.CurrentDrive, nullptr);
        const int completions = answers->completionNotices;
        location->ScanButton->click();
        ScanResults* w = app.pages.ResultWindow.get();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(location->isVisible());
        EXPECT_TRUE(waitFor([&] { return answers->completionNotices > completions && !w->scanRunning(); }));
        QObject::connect(w->recoveryStart().thread.get(), &QSavingFilesThread::ProcessFinish, w, [this] { ++passes; });
        return w;
    }

    // The program started (or its home page shown again) and the volume of
    // `family` scanned from there.
    ScanResults* startAndScan(std::uint8_t family)
    {
        MainWindow* home = startProgram();
        const bool shown = home && home->isVisible();
        EXPECT_TRUE(shown) << "no home page";
        return shown ? scanFromHomePage(home, family) : nullptr;
    }

    // Recover, the destination and options dialogs answered, and the pass
    // to its end.
    void recover(ScanResults* w, const QString& destination, DialogAnswers::Output output)
    {
        ASSERT_TRUE(QDir().mkpath(destination));
        answers->destination = destination;
        answers->output = output;
        const int before = passes;
        const int dialogs = answers->destinationDialogs;
        w->RecoverButton()->click();
        // The destination dialog is opened without waiting: the answerer
        // takes it up once it finds it open.
        waitFor([&] { return answers->destinationDialogs > dialogs; });
        ASSERT_EQ(answers->destinationDialogs, dialogs + 1) << answers->unexpected.join(u'|').toStdString();
        ASSERT_TRUE(waitFor([&] { return passes > before && !w->recoveryStart().busy(); }))
            << "options " << answers->optionDialogs << ", folders " << answers->folderChoosers << ", messages "
            << answers->unexpected.join(u'|').toStdString() << ", running " << w->recoveryStart().thread.get()->isRunning();
        QCoreApplication::processEvents();
        EXPECT_TRUE(answers->unexpected.isEmpty()) << answers->unexpected.join(u'|').toStdString();
        const GlobalApp& app = GlobalAppInstance();
        EXPECT_EQ(app.saving.ZipOutput, output == DialogAnswers::Output::ZipPerFile ? 1 : 0);
        ASSERT_NE(w->recoveryStart().progressDialog, nullptr);
        EXPECT_FALSE(w->recoveryStart().progressDialog->isVisible());
        EXPECT_TRUE(w->RecoverButton()->isEnabled());
    }

    // After a pass nothing is marked: every box of the window is unchecked
    // and the counters, their published copies and a recount of the store
    // all say 0.
    static void expectNothingMarked(ScanResults* w)
    {
        const GlobalApp& app = GlobalAppInstance();
        for (QTreeWidget* tree : {static_cast<QTreeWidget*>(w->panes().leftTree()), static_cast<QTreeWidget*>(w->panes().fileList())})
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                EXPECT_EQ((*it)->checkState(0), Qt::Unchecked) << (*it)->text(0).toStdString();
        EXPECT_EQ(w->panes().headerCheckBox()->checkState(), Qt::Unchecked);
        w->CountMarkedEntries();
        EXPECT_EQ(w->session().countedMarkedFiles, 0u);
        EXPECT_EQ(w->session().countedMarkedBytes, 0u);
        EXPECT_EQ(w->session().treeMarkedFiles, 0u);
        EXPECT_EQ(w->session().treeMarkedBytes, 0u);
        EXPECT_EQ(w->session().treeMarkedTotals.bytes, 0u);
        EXPECT_EQ(w->session().treeMarkedTotals.files, 0u);
        EXPECT_EQ(app.scan.MarkedBytes.load(), 0u);
        EXPECT_EQ(app.scan.MarkedFileCount.load(), 0u);
    }

    // Everything found is marked, by the counters, their published copies
    // and a recount of the store alike.
    static void expectEverythingMarked(ScanResults* w)
    {
        const GlobalApp& app = GlobalAppInstance();
        w->CountMarkedEntries();
        EXPECT_EQ(w->session().countedMarkedFiles, app.scan.FoundFileCount.load());
        EXPECT_EQ(w->session().countedMarkedBytes, app.scan.FoundBytes.load());
        EXPECT_EQ(w->session().treeMarkedFiles, w->session().countedMarkedFiles);
        EXPECT_EQ(w->session().treeMarkedBytes, w->session().countedMarkedBytes);
        EXPECT_EQ(w->session().treeMarkedTotals.files, w->session().countedMarkedFiles);
        EXPECT_EQ(w->session().treeMarkedTotals.bytes, w->session().countedMarkedBytes);
        EXPECT_EQ(app.scan.MarkedBytes.load(), w->session().countedMarkedBytes);
    }

    // The recovered tree holds the source files, byte for byte, and besides
    // them at most the file system's own metadata files (an NTFS volume's
    // "$..." files at its root, found and marked like every other file).
    static QSet<QString> metadataFiles(const QSet<QString>& recovered, const QString& suffix)
    {
        QSet<QString> metadata;
        for (const QString& f : recovered)
            if (f.startsWith(u'$') && !f.contains(u'/') && f.endsWith(suffix))
                metadata.insert(f);
        return metadata;
    }

    static void expectPlainCopies(const QString& destination, const FileMap& files)
    {
        const QString root = destination + QStringLiteral("/#Root");
        QSet<QString> expected;
        for (const auto& [name, data] : files) {
            expected.insert(name);
            EXPECT_EQ(testutil::readFile(root + u'/' + name), data) << name.toStdString();
        }
        const QSet<QString> recovered = filesBelow(root);
        EXPECT_EQ(recovered - metadataFiles(recovered, QString()), expected)
            << QStringList(recovered.values()).join(u'|').toStdString();
    }

    // One archive per source file, holding the file under its own name.
    static void expectZipPerFile(const QString& destination, const FileMap& files)
    {
        const QString root = destination + QStringLiteral("/#Root");
        QSet<QString> expected;
        for (const auto& [name, data] : files) {
            const QString zip = name + QStringLiteral(".zip");
            expected.insert(zip);
            QByteArray out;
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"),
                                    {QStringLiteral("-p"), root + u'/' + zip, QFileInfo(name).fileName()}, &out),
                      0)
                << zip.toStdString();
            EXPECT_EQ(out, data) << name.toStdString();
        }
        const QSet<QString> recovered = filesBelow(root);
        EXPECT_EQ(recovered - metadataFiles(recovered, QStringLiteral(".zip")), expected)
            << QStringList(recovered.values()).join(u'|').toStdString();
    }

    static QWaitClass* s_splash;
    std::unique_ptr<DialogAnswers> answers;
    QTemporaryDir outputs{QStringLiteral("/dev/shm/qdr-e2e-XXXXXX")};
    FileMap fatFiles, ntfsFiles, extFiles, hfsFiles;
    QString ntfsImage;
    int passes = 0;
};

QWaitClass* RecoveryEndToEndTest::s_splash = nullptr;

} // namespace

TEST_F(RecoveryEndToEndTest, FatVolumeFromTheHomePagePlainThenOneZipPerFile)
{
    ScanResults* w = startAndScan(kFamilyFat);
    ASSERT_NE(w, nullptr);

    // A finished scan has everything marked: Recover goes straight on.
    expectEverythingMarked(w);
    const QString plain = outputs.filePath(QStringLiteral("fat-plain"));
    recover(w, plain, DialogAnswers::Output::Plain);
    expectPlainCopies(plain, fatFiles);
    expectNothingMarked(w);

    // Everything marked again with the volume's box in the folder tree.
    QTreeWidgetItem* volume = w->panes().leftTree()->topLevelItem(0);
    ASSERT_NE(volume, nullptr);
    volume->setCheckState(0, Qt::Checked);
    Q_EMIT w->panes().leftTree()->itemClicked(volume, 0);
    expectEverythingMarked(w);
    const QString zipped = outputs.filePath(QStringLiteral("fat-zip"));
    recover(w, zipped, DialogAnswers::Output::ZipPerFile);
    expectZipPerFile(zipped, fatFiles);
    expectNothingMarked(w);
    EXPECT_EQ(answers->optionDialogs, 2);
    EXPECT_EQ(answers->folderChoosers, 2);
}

TEST_F(RecoveryEndToEndTest, NtfsVolumeFromTheHomePagePlainThenOneZipPerFile)
{
    ScanResults* w = startAndScan(kFamilyNtfs);
    ASSERT_NE(w, nullptr);

    expectEverythingMarked(w);
    const QString plain = outputs.filePath(QStringLiteral("ntfs-plain"));
    recover(w, plain, DialogAnswers::Output::Plain);
    expectPlainCopies(plain, ntfsFiles);
    // The boot file is the volume's first sectors.
    const QByteArray boot = testutil::readFile(plain + QStringLiteral("/#Root/$Boot"));
    ASSERT_FALSE(boot.isEmpty());
    EXPECT_EQ(boot, testutil::readFile(ntfsImage).left(boot.size()));
    expectNothingMarked(w);

    // Everything marked again with the header box over the root's list.
    ASSERT_TRUE(w->panes().headerCheckBox());
    w->panes().headerCheckBox()->click();
    expectEverythingMarked(w);
    const QString zipped = outputs.filePath(QStringLiteral("ntfs-zip"));
    recover(w, zipped, DialogAnswers::Output::ZipPerFile);
    expectZipPerFile(zipped, ntfsFiles);
    expectNothingMarked(w);
}

TEST_F(RecoveryEndToEndTest, ExtPartitionFromTheHomePagePlain)
{
    ScanResults* w = startAndScan(kFamilyExt);
    ASSERT_NE(w, nullptr);

    expectEverythingMarked(w);
    const QString plain = outputs.filePath(QStringLiteral("ext-plain"));
    recover(w, plain, DialogAnswers::Output::Plain);
    expectPlainCopies(plain, extFiles);
    expectNothingMarked(w);
}

// The HFS+ volume of an Apple-partition-map disk: its button on the location
// page, the scan, everything marked and recovered plain, byte-identical.
TEST_F(RecoveryEndToEndTest, HfsPlusVolumeOfAnAppleMapDiskFromTheHomePagePlain)
{
    QDR_REQUIRE_TOOL("xorriso");
    ScanResults* w = startAndScan(kFamilyHfsPlus);
    ASSERT_NE(w, nullptr);

    expectEverythingMarked(w);
    const QString plain = outputs.filePath(QStringLiteral("hfs-plain"));
    recover(w, plain, DialogAnswers::Output::Plain);
    expectPlainCopies(plain, hfsFiles);
    expectNothingMarked(w);
}

// A disc in the emulated optical drive: its button on the location page,
// the scan, everything marked and recovered plain, byte-identical.
TEST_F(RecoveryEndToEndTest, OpticalDiscFromTheHomePagePlain)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const FileMap discFiles = {{QStringLiteral("readme.txt"), content(700, 21)},
                               {QStringLiteral("Photos/beach.jpg"), content(70000, 22)},
                               {QStringLiteral("Photos/Holiday 2009/letter.txt"), content(5000, 23)}};
    const QString tree = path(QStringLiteral("disc-tree"));
    for (const auto& [name, data] : discFiles) {
        QDir().mkpath(QFileInfo(tree + u'/' + name).path());
        ASSERT_TRUE(testutil::writeFile(tree + u'/' + name, data));
    }
    const QString iso = path(QStringLiteral("disc.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-V"),
                                                            QStringLiteral("HOLIDAY"), QStringLiteral("-o"), iso, tree},
                            &log),
              0)
        << log.constData();

    GlobalApp& app = GlobalAppInstance();
    const OpticalDriveSource previousSource = opticalDriveSource();
    opticalDriveSource() = emulatedOpticalDriveSource({iso});
    driveReloadHooks().renewOpticalDrives = [] {
        auto info = std::make_shared<CCDInfo>();
        info->EnumerateOpticalDrives();
        return info;
    };
    const pages::OpticalDriveLister previousLister = pages::setOpticalDriveLister(&pages::collectorOpticalDrives);
    auto restore = qScopeGuard([&] {
        pages::setOpticalDriveLister(previousLister);
        driveReloadHooks().renewOpticalDrives = {};
        opticalDriveSource() = previousSource;
        app.drives.OpticalSource = 0;
    });

    MainWindow* home = startProgram();
    ASSERT_TRUE(home && home->isVisible());
    InstallReloadedDriveList(app, BuildReloadedDriveList());
    home->NextButton->click();
    DriveListWindow* location = app.pages.DriveListInstance;
    ASSERT_NE(location, nullptr);
    ASSERT_TRUE(waitFor([&] { return location->isVisible() && !home->isVisible(); }));
    CustomDriveButton* disc = nullptr;
    for (CustomDriveButton* b : location->driveButtons())
        if (b->IsOptical)
            disc = b;
    ASSERT_NE(disc, nullptr) << "no button for the emulated drive";
    disc->click();
    ASSERT_EQ(app.drives.OpticalSource, 1);
    location->ScanButton->click();
    ScanResults* w = app.pages.ResultWindow.get();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return app.scan.FoundFileCount.load() >= 2 * discFiles.size() && !w->scanRunning(); }));
    QCoreApplication::processEvents();
    QObject::connect(w->recoveryStart().thread.get(), &QSavingFilesThread::ProcessFinish, w, [this] { ++passes; });
    if (!w->RecoverButton()->isEnabled() || app.scan.MarkedFileCount.load() == 0) {
        QTreeWidgetItem* root = w->panes().leftTree()->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        root->setCheckState(0, Qt::Checked);
        Q_EMIT w->panes().leftTree()->itemClicked(root, 0);
    }
    const QString plain = outputs.filePath(QStringLiteral("disc-plain"));
    recover(w, plain, DialogAnswers::Output::Plain);
    // The files of the ISO 9660 and the Rock Ridge volume, the latter under
    // the names put in.
    const QSet<QString> recovered = filesBelow(plain);
    for (const auto& [name, data] : discFiles) {
        int copies = 0;
        for (const QString& p : recovered) {
            if (!p.endsWith(u'/' + name))
                continue;
            ++copies;
            EXPECT_EQ(testutil::readFile(plain + u'/' + p), data) << p.toStdString();
        }
        EXPECT_EQ(copies, 1) << name.toStdString();
    }
    EXPECT_EQ(recovered.size() - metadataFiles(recovered, QString()).size(), 2 * discFiles.size());
    expectNothingMarked(w);
}
