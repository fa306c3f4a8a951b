// The Resume Recovery page in a plain host window: the list built from the
// two history rings (slot order, duplicates, letter case, files that cannot
// be read), the size texts, Add, Remove and Reset, the information box, the
// hint dialog, the continue with a moved image and with a present one (the
// drive list rebuilt by a fake builder, the source looked for on the
// reloading thread), the hand-over of a lost-volume file, the hiding and
// restoring of pages, the language switch and renders.
#include "page_fixture.h"

#include "core/drive_reload.h"
#include "engines/fat/dos_partition.h"
#include "pages/lost_partition_page.h"
#include "pages/resume_recovery.h"
#include "pages/tests/resume_panel_host.h"
#include "platform/history_ring.h"
#include "platform/regular_file.h"
#include "results/scan_results.h"
#include "engines/common/scan_info_file.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "tests/support/fit_checks.h"
#include "tests/support/test_util.h"
#include "tests/support/render_languages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace scaninfo;

QByteArray encoded(const ScanInfoFile& f)
{
    const ScanInfoWriteResult w = encodeScanInfo(f);
    EXPECT_TRUE(w.ok()) << w.error.toStdString();
    return w.bytes;
}

class ResumeRecoveryTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        m_savedHooks = driveReloadHooks();
        driveReloadHooks().build = [this] {
            ++builds;
            DriveListBuild build;
            build.list = std::make_shared<DriveList>();
            return build;
        };
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
        m_savedLoader = pages::setLostVolumeScanLoader({});
    }
    void TearDown() override
    {
        m_host.reset();
        pages::setLostVolumeScanLoader(m_savedLoader);
        driveReloadHooks() = m_savedHooks;
        GlobalApp& app = GlobalAppInstance();
        app.ui.UiLanguage = {};
        app.ui.HiddenPageFlags = {};
        app.pages.FatScanner.reset();
        PageTest::TearDown();
    }

    // A saved scan (kind 11) of an image volume at `image`.
    QString scanFile(const QString& name, const QString& sourceName, const QString& image = QString(),
                     std::uint8_t family = kFamilyFat)
    {
        ScanInfoFile f;
        f.header.FileSystemKind = family;
        if (family == kFamilyExt)
            f.tables.superblock = QByteArray(static_cast<qsizetype>(kExtSuperblockCopy), '\0');
        f.header.SourcePath = image.isEmpty() ? dir.filePath(QStringLiteral("volume.img")) : image;
        f.header.NodeKind = kImageVolume;
        f.source.DateText = QStringLiteral("3-5-2024 Fri 14:05:09");
        f.source.SourceName = sourceName;
        return write(name, encoded(f));
    }
    // A lost-volume scan file (kind 12).
    QString lostFile(const QString& name, const QString& sourceName)
    {
        ScanInfoFile f;
        f.header.Marker = 0;
        f.source.Kind = kLostVolumes;
        f.source.DateText = QStringLiteral("1-2-2025 Sat 09:00:00");
        f.source.SourceName = sourceName;
        return write(name, encoded(f));
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }
    // As the savers remember their files.
    static void rememberScans(const QStringList& paths)
    {
        for (const QString& p : paths)
            platform::RememberInHistoryRing(QStringLiteral("SaveScanInformation"),
                                            QStringLiteral("SaveScanInformationCount"), p);
    }
    static void rememberLost(const QStringList& paths)
    {
        for (const QString& p : paths)
            platform::RememberInHistoryRing(QStringLiteral("LostVolumeSaveScan"),
                                            QStringLiteral("LostVolumeSaveScanCount"), p);
    }

    // The panel in a plain host window (the preferences dialog's place),
    // its list loaded as the dialog does when it shows the page.
    ResumeRecovery& makePanel()
    {
        ResumeRecovery* panel = &hostResumePanel(m_host);
        panel->showMessage = [this](const QString& text) { messages << text; };
        panel->runHintDialog = [this](ExtendedMediumMessageDlg& d) { hints << d.textEdit->toPlainText(); };
        panel->askScanFilePath = [this](const auto& chosen) { chosen(answer); };
        panel->RefreshSavedScanList();
        m_host->show();
        return *panel;
    }
    static QStringList rowNames(const ResumeRecovery& p)
    {
        QStringList names;
        for (int i = 0; i < p.form.m_pSavedScanTreeWidget->topLevelItemCount(); ++i)
            names << p.form.m_pSavedScanTreeWidget->topLevelItem(i)->text(0);
        return names;
    }
    static QStringList rowKinds(const ResumeRecovery& p)
    {
        QStringList kinds;
        for (int i = 0; i < p.form.m_pSavedScanTreeWidget->topLevelItemCount(); ++i)
            kinds << p.form.m_pSavedScanTreeWidget->topLevelItem(i)->text(3);
        return kinds;
    }
    // Runs the event loop until the chosen row's file has been read whole.
    static void waitForRowCheck(ResumeRecovery& p)
    {
        ASSERT_TRUE(testutil::spinUntil([&] { return !p.checkingChosenRow(); }, 20000))
            << "the chosen row's check did not end";
        QCoreApplication::processEvents();
    }
    // Runs the event loop until the panel has read the chosen file and left
    // the refresh that followed.
    static void waitForRefresh(ResumeRecovery& p)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!p.checkingChosenRow() && !p.ResumePending && !p.ListRefreshThread.isRunning() &&
                p.form.AddButton->isEnabled())
                return;
            QThread::msleep(2);
        }
        ADD_FAILURE() << "the refresh did not end";
    }

    QTemporaryDir dir;
    QStringList messages;
    QStringList hints;
    QString answer;
    int builds = 0;
    std::unique_ptr<QWidget> m_host;

private:
    DriveReloadHooks m_savedHooks;
    pages::LostVolumeScanLoader m_savedLoader;
};

TEST_F(ResumeRecoveryTest, RingsOfTenListInSlotOrder)
{
    QStringList paths;
    for (int i = 0; i < 11; ++i)
        paths << scanFile(QStringLiteral("scan%1.qsi").arg(i), QStringLiteral("Source %1").arg(i));
    rememberScans(paths);   // the eleventh overwrites slot 0
    ResumeRecovery& p = makePanel();
    const QStringList expected = {"scan10.qsi", "scan1.qsi", "scan2.qsi", "scan3.qsi", "scan4.qsi", "scan5.qsi",
                                  "scan6.qsi",  "scan7.qsi", "scan8.qsi", "scan9.qsi"};
    EXPECT_EQ(rowNames(p), expected);
    EXPECT_EQ(p.ListedScanPaths.size(), 10);
    QTreeWidgetItem* first = p.form.m_pSavedScanTreeWidget->topLevelItem(0);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(p.ChosenScanPath, paths[10]);
    EXPECT_EQ(p.ChosenScanKind, 5);
    waitForRowCheck(p);
    EXPECT_TRUE(p.form.ResumeRecoveryButton->isEnabled());
    EXPECT_EQ(p.form.InformationTextEdit->toPlainText(),
              QStringLiteral("Scan Information of: Source 10\nScan Date: 3-5-2024 Fri 14:05:09"));
    // Hidden columns: size, kind and full path; the hover text.
    EXPECT_EQ(first->text(3), QStringLiteral("5"));
    EXPECT_EQ(first->text(4), paths[10]);
    EXPECT_EQ(first->text(2), ResumeRecovery::SizeText(QFileInfo(paths[10]).size()));
    EXPECT_EQ(first->toolTip(0), QStringLiteral("File Name: scan10.qsi\nFile Size: %1\nFile Location: %2")
                                     .arg(first->text(2), QFileInfo(paths[10]).absolutePath()));
    for (int c = 1; c <= 4; ++c)
        EXPECT_TRUE(p.form.m_pSavedScanTreeWidget->isColumnHidden(c));
}

// Lost-volume files come first; a path in both rings is listed once, as a
// lost-volume file when it is one, else from the scan ring.
TEST_F(ResumeRecoveryTest, SamePathInBothRingsIsOneRow)
{
    const QString lost = lostFile(QStringLiteral("lost.qsi"), QStringLiteral("Disk 2"));
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"));
    rememberScans({scan, lost});
    rememberLost({lost, scan});
    ResumeRecovery& p = makePanel();
    EXPECT_EQ(rowNames(p), QStringList({"lost.qsi", "scan.qsi"}));
    EXPECT_EQ(rowKinds(p), QStringList({"4", "5"}));
    QTreeWidgetItem* lostRow = p.form.m_pSavedScanTreeWidget->topLevelItem(0);
    EXPECT_TRUE(lostRow->toolTip(0).endsWith(QStringLiteral("\nSaved Scan Type: Lost Volumes Saved Scan")));
    waitForRowCheck(p);
    EXPECT_EQ(p.form.InformationTextEdit->toPlainText(),
              QStringLiteral("Scan Information of: Disk 2\nScan Date: 1-2-2025 Sat 09:00:00\n"));
}

TEST_F(ResumeRecoveryTest, PathsInAnotherLetterCaseAreTwoRows)
{
    const QString lower = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("a"));
    const QString upper = scanFile(QStringLiteral("SCAN.qsi"), QStringLiteral("b"));
    rememberScans({lower, upper, lower});
    ResumeRecovery& p = makePanel();
    EXPECT_EQ(rowNames(p), QStringList({"scan.qsi", "SCAN.qsi"}));
}

// A file that cannot be opened or read whole is not listed: a row never
// shows the texts of the file checked before it.
TEST_F(ResumeRecoveryTest, FilesThatCannotBeReadAreNotListed)
{
    const QString good = scanFile(QStringLiteral("good.qsi"), QStringLiteral("Good"));
    const QByteArray bytes = [&] {
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString truncated = write(QStringLiteral("truncated.qsi"), bytes.left(3000));
    QByteArray other = bytes;
    other[230] = 'X';
    const QString foreign = write(QStringLiteral("foreign.qsi"), other);
    const QString fifo = dir.filePath(QStringLiteral("fifo.qsi"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList remembered = {good, truncated, foreign, fifo, dir.filePath(QStringLiteral("gone.qsi")), dir.path()};
    QString unreadable;
    if (::geteuid() != 0) {
        unreadable = write(QStringLiteral("unreadable.qsi"), bytes);
        ::chmod(QFile::encodeName(unreadable).constData(), 0);
        remembered.prepend(unreadable);
    }
    rememberScans(remembered);
    rememberLost({truncated});
    ResumeRecovery& p = makePanel();
    EXPECT_EQ(rowNames(p), QStringList({"good.qsi"}));
    EXPECT_FALSE(p.CheckScanInfoFile(truncated));
    if (!unreadable.isEmpty()) {
        EXPECT_FALSE(p.CheckScanInfoFile(unreadable));
    }
    EXPECT_FALSE(p.CheckLostVolumeScanFile(good)) << "a saved scan is not a lost-volume file";
}

TEST_F(ResumeRecoveryTest, BothRingsEmpty)
{
    ResumeRecovery& p = makePanel();
    EXPECT_EQ(p.form.m_pSavedScanTreeWidget->topLevelItemCount(), 0);
    EXPECT_TRUE(p.form.m_pSavedScanTreeWidget->selectedItems().isEmpty());
    EXPECT_EQ(p.ChosenScanKind, 0);
    p.form.ResumeRecoveryButton->setEnabled(true);
    p.OnContinue();
    EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
    EXPECT_EQ(builds, 0);
}

TEST_F(ResumeRecoveryTest, SizeOfDriveTable)
{
    const struct {
        long long bytes;
        const char* text;
    } cases[] = {
        {1073741824LL, "1 GB"},     {1500000000LL, "1.39 GB"}, {1073741823LL, "1024 MB"},
        {1610612736LL, "1.5 GB"},   {999, "0.97 KB"},          {512, "0.5 KB"},
        {0, "0 KB"},                {1048576, "1 MB"},         {1572864, "1.5 MB"},
        {5368709120LL, "5 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumeRecovery::SizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(ResumeRecoveryTest, AddRemoveAndReset)
{
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"));
    const QString lost = lostFile(QStringLiteral("lost.qsi"), QStringLiteral("Disk 2"));
    rememberScans({scan});
    ResumeRecovery& p = makePanel();
    QTreeWidget* list = p.form.m_pSavedScanTreeWidget;

    answer = lost;
    p.OnAdd();
    waitForRowCheck(p);
    EXPECT_EQ(rowNames(p), QStringList({"scan.qsi", "lost.qsi"}));
    EXPECT_EQ(rowKinds(p), QStringList({"5", "4"}));
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "the new row is not selected";
    EXPECT_EQ(p.ChosenScanPath, lost);
    EXPECT_EQ(p.ChosenScanKind, 4);
    EXPECT_TRUE(p.form.ResumeRecoveryButton->isEnabled());
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().contains(QStringLiteral("Disk 2")));

    // Already listed, empty answer, an image: nothing, no message.
    for (const QString& a : {lost, QString(), write(QStringLiteral("disk.IMG"), QByteArray(4096, '\0'))}) {
        answer = a;
        p.OnAdd();
    }
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(messages.isEmpty());

    answer = write(QStringLiteral("notes.txt"), QByteArray("not a scan"));
    p.OnAdd();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("It is not a valid scan file.\nPlease select a valid scan file or Image that "
                                          "is created by Quorvex Data Recovery."));

    // Remove takes the selected row; the settings keep it.
    list->setCurrentItem(list->topLevelItem(0));
    p.OnRemove();
    EXPECT_EQ(rowNames(p), QStringList({"lost.qsi"}));
    list->setCurrentItem(list->topLevelItem(0));
    p.OnRemove();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().isEmpty());

    // Reset reloads the rings: the removed row returns, the added one goes.
    p.form.DefaultButton->click();
    EXPECT_EQ(rowNames(p), QStringList({"scan.qsi"}));
    EXPECT_EQ(platform::settings().userValue(QStringLiteral("SaveScanInformation/size")).toInt(), 1);
    EXPECT_FALSE(platform::settings().hasUserValue(QStringLiteral("LostVolumeSaveScan/size")));
}

// A listed file that went away meanwhile is not offered for a resume.
TEST_F(ResumeRecoveryTest, ARowWhoseFileWentIsNotOffered)
{
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"));
    rememberScans({scan});
    ResumeRecovery& p = makePanel();
    QFile::remove(scan);
    QTreeWidgetItem* row = p.form.m_pSavedScanTreeWidget->topLevelItem(0);
    p.OnSaveScanClicked(row, 0);
    EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
    waitForRowCheck(p);
    EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().contains(QStringLiteral("cannot be read")));
    p.OnContinue();
    waitForRowCheck(p);
    EXPECT_EQ(builds, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The scan information file %1 cannot be resumed: it cannot be read")
                                           .arg(scan)))
        << messages[0].toStdString();
}

// A listed file damaged or gone since it was listed: a single click shows
// that row's own file name and why it cannot be resumed, never the volume
// and date of the row chosen before, and Resume Recovery stays greyed. The
// row is checked as a resume checks it: a file whose first bytes were
// overwritten, or that was cut after its header, is damaged, though its
// leading blocks still read.
TEST_F(ResumeRecoveryTest, ARowDamagedSinceListedShowsItsOwnState)
{
    const QString good = scanFile(QStringLiteral("good.qsi"), QStringLiteral("GOODVOL (loop2)"));
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QString cut = scanFile(QStringLiteral("cut.qsi"), QStringLiteral("Volume"));
    const QString text = scanFile(QStringLiteral("text.qsi"), QStringLiteral("Volume"));
    const QString gone = scanFile(QStringLiteral("gone.qsi"), QStringLiteral("Volume"));
    const QString head = scanFile(QStringLiteral("head.qsi"), QStringLiteral("HEADVOL (loop4)"));
    const QString body = scanFile(QStringLiteral("body.qsi"), QStringLiteral("BODYVOL (loop5)"));
    const QString lost = lostFile(QStringLiteral("lost.qsi"), QStringLiteral("Disk 2"));
    rememberScans({good, cut, text, gone, head, body});
    rememberLost({lost});
    ResumeRecovery& p = makePanel();
    QTreeWidget* list = p.form.m_pSavedScanTreeWidget;
    ASSERT_EQ(rowNames(p),
              QStringList({"lost.qsi", "good.qsi", "cut.qsi", "text.qsi", "gone.qsi", "head.qsi", "body.qsi"}));

    write(QStringLiteral("cut.qsi"), bytesOf(cut).left(3000));
    write(QStringLiteral("text.qsi"), QByteArray("no longer a scan").repeated(400));
    ASSERT_TRUE(QFile::remove(gone));
    write(QStringLiteral("lost.qsi"), bytesOf(lost).left(3000));
    QByteArray overwritten = bytesOf(head);
    for (int i = 0; i < 16; ++i)
        overwritten[i] = static_cast<char>(0xA7 + 29 * i);
    write(QStringLiteral("head.qsi"), overwritten);
    write(QStringLiteral("body.qsi"), bytesOf(body).left(static_cast<int>(kBodyOffset) + 16));
    const struct {
        int row;
        const char* reason;
    } cases[] = {
        {2, "it is cut short: the file ends inside its header."},
        {3, "it is not a scan information file of Quorvex Data Recovery."},
        {4, "it cannot be read ("},
        {0, "it is cut short: the file ends inside its header."},
        {5, "its contents are damaged or cut short."},
        {6, "its contents are damaged or cut short."},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* row = list->topLevelItem(c.row);
        SCOPED_TRACE(row->text(0).toStdString());
        // The good row first: its details fill the box.
        list->setCurrentItem(list->topLevelItem(1));
        Q_EMIT list->itemClicked(list->topLevelItem(1), 0);
        waitForRowCheck(p);
        ASSERT_TRUE(p.form.ResumeRecoveryButton->isEnabled());
        ASSERT_TRUE(p.form.InformationTextEdit->toPlainText().contains(QStringLiteral("GOODVOL (loop2)")));

        list->setCurrentItem(row);
        Q_EMIT list->itemClicked(row, 0);
        EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled()) << "not before the file has been read";
        waitForRowCheck(p);
        const QString box = p.form.InformationTextEdit->toPlainText();
        EXPECT_TRUE(box.startsWith(QStringLiteral("File Name: ") + row->text(0) +
                                   QStringLiteral("\nCannot be resumed: ") + QLatin1String(c.reason)))
            << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("GOODVOL"))) << box.toStdString();
        EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
        EXPECT_TRUE(p.form.RemoveButton->isEnabled());
    }
    EXPECT_TRUE(messages.isEmpty()) << "a single click opens no message";
    EXPECT_EQ(builds, 0);
}

// Reads of plain files held until let go, as a stick or a network share
// that answers late holds them; a read on the GUI thread is counted, never
// held (it would hold the test).
class HeldFileReads {
public:
    HeldFileReads() { m_previous = platform::setRegularFileOpenedHook(&HeldFileReads::opened); }
    ~HeldFileReads()
    {
        release();
        platform::setRegularFileOpenedHook(m_previous);
    }
    void hold() { state().held = true; }
    void release()
    {
        std::lock_guard lock(state().mutex);
        state().held = false;
        state().wake.notify_all();
    }
    static int guiThreadReads() { return state().guiReads.load(); }
    static int heldReads() { return state().heldReads.load(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::atomic<bool> held{false};
        std::atomic<int> guiReads{0};
        std::atomic<int> heldReads{0};
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static void opened(int)
    {
        State& s = state();
        if (QThread::currentThread() == qApp->thread()) {
            ++s.guiReads;
            return;
        }
        std::unique_lock lock(s.mutex);
        if (s.held)
            ++s.heldReads;
        s.wake.wait_for(lock, std::chrono::seconds(30), [&] { return !s.held.load(); });
    }
    platform::RegularFileOpenedHook m_previous = nullptr;
};

// A chosen row's file is read off the GUI thread: with its reads held, a
// click on a row, on a row whose file is damaged, and Resume Recovery
// return at once and the page goes on answering; the row's texts, its
// refusal and the resume come once the reads are let go. The GUI thread
// reads none of it.
TEST_F(ResumeRecoveryTest, AChosenRowsFileIsReadOffTheGuiThread)
{
    const QString good = scanFile(QStringLiteral("good.qsi"), QStringLiteral("GOODVOL (loop2)"));
    const QString body = scanFile(QStringLiteral("body.qsi"), QStringLiteral("BODYVOL (loop5)"));
    rememberScans({good, body});
    ResumeRecovery& p = makePanel();
    waitForRowCheck(p);
    QTreeWidget* list = p.form.m_pSavedScanTreeWidget;
    ASSERT_EQ(rowNames(p), QStringList({"good.qsi", "body.qsi"}));
    QFile cut(body);
    ASSERT_TRUE(cut.resize(static_cast<qint64>(kBodyOffset) + 16));

    HeldFileReads reads;
    const int guiReadsBefore = HeldFileReads::guiThreadReads();
    const auto chooseHeld = [&](int index) {
        reads.hold();
        const int heldBefore = HeldFileReads::heldReads();
        list->setCurrentItem(list->topLevelItem(index));
        Q_EMIT list->itemClicked(list->topLevelItem(index), 0);
        EXPECT_TRUE(p.checkingChosenRow());
        ASSERT_TRUE(testutil::spinUntil([&] { return HeldFileReads::heldReads() > heldBefore; }, 20000));
        EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
        EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().isEmpty()) << "no texts of the row chosen before";
        EXPECT_TRUE(p.form.RemoveButton->isEnabled()) << "the page answers";
        reads.release();
        waitForRowCheck(p);
    };

    chooseHeld(1);
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().contains(
        QStringLiteral("Cannot be resumed: its contents are damaged or cut short.")));
    EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());

    chooseHeld(0);
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().contains(QStringLiteral("GOODVOL (loop2)")));
    EXPECT_TRUE(p.form.ResumeRecoveryButton->isEnabled());

    // Resume Recovery: the drive list is rebuilt once the file read well.
    reads.hold();
    p.OnContinue();
    EXPECT_TRUE(p.checkingChosenRow());
    EXPECT_EQ(builds, 0);
    reads.release();
    waitForRefresh(p);
    EXPECT_EQ(builds, 1);
    ASSERT_EQ(hints.size(), 1) << "the image the scan was made on is not there";
    EXPECT_EQ(HeldFileReads::guiThreadReads(), guiReadsBefore);
}

// A listed file that cannot be resumed names itself and why; the list, the
// chosen row and the open results window stay as they were, and no drive
// list is built for a file whose leading blocks already tell.
TEST_F(ResumeRecoveryTest, ABadScanFileIsNamedWithTheReason)
{
    const QByteArray good = [this] {
        QFile f(scanFile(QStringLiteral("good.qsi"), QStringLiteral("Volume")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    // A saved scan whose stream holds one entry, then cut inside it.
    ScanInfoFile withEntry;
    withEntry.header.FileSystemKind = kFamilyFat;
    withEntry.header.NodeKind = kImageVolume;
    withEntry.header.SourcePath = dir.filePath(QStringLiteral("volume.img"));
    QByteArray cut = encoded(withEntry);
    FoundEntryRecord root;
    root.attributes = kAttrFolder;
    ASSERT_TRUE(appendSavedEntry(cut, root, QStringLiteral("root")));
    cut.chop(3);
    QByteArray otherMarker = good;
    otherMarker[1] = 2;
    QByteArray otherFamily = good;
    otherFamily[0] = 9;
    struct Case {
        const char* what;
        QString path;
        const char* reason;
        int builds;
    } cases[] = {
        {"cut short in its entries", write(QStringLiteral("cut.qsi"), cut), "its contents are damaged or cut short.", 1},
        {"another marker", write(QStringLiteral("marker.qsi"), otherMarker), "its contents are damaged or cut short.",
         1},
        {"an unknown file system", write(QStringLiteral("family.qsi"), otherFamily),
         "it was written by another version of Quorvex Data Recovery.", 1},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << c.path;
    rememberScans(paths);
    ResumeRecovery& p = makePanel();
    QTreeWidget* list = p.form.m_pSavedScanTreeWidget;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    int expectedBuilds = 0;
    for (int i = 2; i >= 0; --i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        messages.clear();
        list->setCurrentItem(list->topLevelItem(i));
        Q_EMIT list->itemClicked(list->topLevelItem(i), 0);
        p.OnContinue();
        waitForRefresh(p);
        expectedBuilds += c.builds;
        EXPECT_EQ(builds, expectedBuilds);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("The scan information file %1 cannot be resumed: %2")
                                   .arg(c.path, QLatin1String(c.reason)));
        EXPECT_TRUE(hints.isEmpty());
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().first()->text(4), c.path) << "the chosen row stays chosen";
        EXPECT_EQ(list->topLevelItemCount(), 3);
    }

    // Cut inside its header after it was listed: told before any refresh.
    messages.clear();
    write(QStringLiteral("cut.qsi"), good.left(3000));
    list->setCurrentItem(list->topLevelItem(0));
    p.OnContinue();
    waitForRowCheck(p);
    EXPECT_EQ(builds, expectedBuilds);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("The scan information file %1 cannot be resumed: it is cut short: the file "
                                          "ends inside its header.")
                               .arg(cases[0].path));
}

// A scan of a volume on a loop device whose image is not attached: the hint
// names the volume as it was shown and the image file to attach again; the
// row chosen stays chosen and the list stays as the user left it, a row
// removed before included. Every later load of the list (the page shown
// again, Reset, a language switch) lists the removed file again: the
// settings keep it.
TEST_F(ResumeRecoveryTest, ARefusedLoopDeviceScanNamesTheImageAndKeepsTheList)
{
    const auto loopScan = [this](const QString& name, const QString& caption, const QString& image) {
        ScanInfoFile f;
        f.header.FileSystemKind = kFamilyFat;
        f.header.DriveNumber = 0x81;
        f.header.NodeKind = kVolume;
        f.header.SourcePath = image;
        f.header.DiskSectors = 81920;
        f.source.DateText = QStringLiteral("3-5-2024 Fri 14:05:09");
        f.source.SourceName = caption;
        return write(name, encoded(f));
    };
    const QString first = loopScan(QStringLiteral("first.DAT"), QStringLiteral("DATA (loop3)"),
                                   QStringLiteral("/srv/images/first.img"));
    const QString second = loopScan(QStringLiteral("second.DAT"), QStringLiteral("LOOPFAT (loop7)"),
                                    QStringLiteral("/srv/images/stick.img"));
    const QString third = loopScan(QStringLiteral("third.DAT"), QStringLiteral("NTFS (loop9)"),
                                   QStringLiteral("/srv/images/third.img"));
    rememberScans({first, second, third});
    ResumeRecovery& p = makePanel();
    QTreeWidget* list = p.form.m_pSavedScanTreeWidget;
    ASSERT_EQ(rowNames(p), QStringList({"first.DAT", "second.DAT", "third.DAT"}));

    list->setCurrentItem(list->topLevelItem(1));
    Q_EMIT list->itemClicked(list->topLevelItem(1), 0);
    waitForRowCheck(p);
    p.form.ResumeRecoveryButton->click();
    waitForRefresh(p);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints[0].endsWith(QStringLiteral("Drive/Media or Image Name : LOOPFAT (loop7), image file "
                                                 "/srv/images/stick.img (attach it again as a loop device)")))
        << hints[0].toStdString();
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(4), second);
    EXPECT_EQ(p.ChosenScanPath, second);
    waitForRowCheck(p);
    EXPECT_TRUE(p.form.ResumeRecoveryButton->isEnabled());
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().contains(QStringLiteral("LOOPFAT (loop7)")));

    // Remove, then a refused resume of another row and the page shown again.
    p.OnRemove();
    EXPECT_EQ(rowNames(p), QStringList({"first.DAT", "third.DAT"}));
    list->setCurrentItem(list->topLevelItem(1));
    p.OnContinue();
    waitForRefresh(p);
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(rowNames(p), QStringList({"first.DAT", "third.DAT"}));
    EXPECT_EQ(list->selectedItems().first()->text(4), third);

    const std::function<void()> loads[] = {
        [&] { p.RefreshSavedScanList(); },   // the preferences dialog shows the page again
        [&] { p.form.DefaultButton->click(); },
        [&] {
            setLanguage(ui::Language::German);
            setLanguage(ui::Language::English);
        },
    };
    for (const auto& load : loads) {
        load();
        EXPECT_EQ(rowNames(p), QStringList({"first.DAT", "second.DAT", "third.DAT"}));
        list->setCurrentItem(list->topLevelItem(1));
        p.OnRemove();
        ASSERT_EQ(rowNames(p), QStringList({"first.DAT", "third.DAT"}));
    }
}

TEST_F(ResumeRecoveryTest, HintDialogNamesTheMediumOrSaysItWasNotFound)
{
    ResumeRecovery& p = makePanel();
    p.EmitHintOfDrive(QStringLiteral("/srv/images/volume.img"));
    p.EmitHintOfDrive(QString());
    ASSERT_EQ(hints.size(), 2);
    const QString start = QStringLiteral(
        "Please make sure to connect the media whose scan information is being used for recovery.\n"
        "If scan information is of an image file please verify that it is present at the same location.\n");
    EXPECT_EQ(hints[0], start + QStringLiteral("Drive/Media or Image Name : /srv/images/volume.img"));
    EXPECT_EQ(hints[1], start + QStringLiteral("The scanned medium was not found."));

    // An engine's own signal reaches the dialog, also from a worker thread.
    CDosPartition fat;
    GlobalAppInstance().pages.FatScanner.set(&fat);
    p.ConnectEngineHints();
    p.ConnectEngineHints();   // connected once
    QMetaObject::invokeMethod(&fat, "HintOfDrive", Q_ARG(QString, QStringLiteral("Model X (S123)")));
    ASSERT_EQ(hints.size(), 3);
    EXPECT_TRUE(hints[2].endsWith(QStringLiteral("Image Name : Model X (S123)")));
    std::thread worker([&p] { p.EmitHintOfDrive(QStringLiteral("from the loader")); });
    worker.join();
    EXPECT_EQ(hints.size(), 3) << "queued to the GUI thread";
    QCoreApplication::processEvents();
    ASSERT_EQ(hints.size(), 4);
    EXPECT_TRUE(hints[3].endsWith(QStringLiteral("from the loader")));
    GlobalAppInstance().pages.FatScanner.reset();
}

// The image was moved away: the drive list is rebuilt, the hint dialog names
// the image, the panel goes back to idle with its list, and the results
// window that was open stays the process's window and keeps the source it
// read before the rebuild (its node alive with the list it is in).
TEST_F(ResumeRecoveryTest, ContinueWithAMovedImageShowsTheHint)
{
    const QString image = dir.filePath(QStringLiteral("moved.img"));
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"), image);
    rememberScans({scan});
    GlobalApp& app = GlobalAppInstance();
    RecreateScanResultsPage(nullptr);
    ScanResults* before = app.pages.ResultWindow.get();
    auto oldList = std::make_shared<DriveList>();
    DriveListNode& old = oldList->append(kVolume, 300);
    app.drives.list = oldList;
    app.drives.setCurrentDrive(oldList, &old);
    app.drives.ImageSourceActive = 1;
    app.scan.EngineStarted = 0;

    ResumeRecovery& p = makePanel();
    p.OnContinue();
    EXPECT_FALSE(p.form.ResumeRecoveryButton->isEnabled());
    waitForRefresh(p);
    EXPECT_EQ(builds, 1);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints[0].endsWith(QStringLiteral("Drive/Media or Image Name : ") + image));
    EXPECT_FALSE(p.ResumePending);
    for (QPushButton* b : {p.form.ResumeRecoveryButton, p.form.AddButton, p.form.RemoveButton, p.form.DefaultButton})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(p.form.LoadingLabel->isHidden());
    EXPECT_TRUE(p.form.ProgressLabel->isHidden());
    EXPECT_EQ(rowNames(p), QStringList({"scan.qsi"}));
    EXPECT_TRUE(m_host->isVisible());
    EXPECT_EQ(app.pages.ResultWindow.get(), before);
    EXPECT_FALSE(before->session().resultSessionFlag);
    EXPECT_EQ(app.scan.EngineStarted.load(), 0);
    EXPECT_NE(app.drives.list, oldList) << "the rebuilt list is installed";
    EXPECT_EQ(app.drives.CurrentDrive, &old);
    EXPECT_EQ(app.drives.currentDriveList, oldList);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 1);
    app.drives.setCurrentDrive(nullptr, nullptr);
    app.drives.ImageSourceActive = 0;
}

// Whatever family the saved scan is of, a moved image is named by its path.
TEST_F(ResumeRecoveryTest, MovedImageIsNamedForEveryFamily)
{
    const struct {
        std::uint8_t family;
        const char* name;
    } cases[] = {{kFamilyFat, "fat"}, {kFamilyExFat, "exfat"}, {kFamilyNtfs, "ntfs"}, {kFamilyExt, "ext"},
                 {kFamilyHfsPlus, "hfsplus"}};
    for (const auto& c : cases) {
        const QString image = dir.filePath(QStringLiteral("%1-moved.img").arg(QLatin1String(c.name)));
        rememberScans({scanFile(QStringLiteral("%1.qsi").arg(QLatin1String(c.name)), QStringLiteral("Volume"), image,
                                c.family)});
    }
    ResumeRecovery& p = makePanel();
    QTreeWidget* list = p.form.m_pSavedScanTreeWidget;
    ASSERT_EQ(list->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        hints.clear();
        list->setCurrentItem(list->topLevelItem(i));
        p.OnContinue();
        waitForRefresh(p);
        ASSERT_EQ(hints.size(), 1) << cases[i].name;
        EXPECT_TRUE(hints[0].endsWith(dir.filePath(QStringLiteral("%1-moved.img").arg(QLatin1String(cases[i].name)))))
            << hints[0].toStdString();
        EXPECT_TRUE(m_host->isVisible());
    }
    EXPECT_EQ(builds, 5);
}

// With the image there, the results window is replaced by a fresh one that
// loads the file, the host closes, and the window's way back leads to the
// page hidden before (the home page when none was).
TEST_F(ResumeRecoveryTest, ContinueWithThePresentImageLoadsIntoAFreshWindow)
{
    const QString image = write(QStringLiteral("volume.img"), QByteArray(65536, '\0'));
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"), image);
    rememberScans({scan});
    GlobalApp& app = GlobalAppInstance();
    RecreateScanResultsPage(nullptr);
    ScanResults* before = app.pages.ResultWindow.get();

    ResumeRecovery& p = makePanel();
    QTreeWidgetItem* row = p.form.m_pSavedScanTreeWidget->topLevelItem(0);
    // The load runs for real on the new window and ends with its notice (the
    // file's volume holds nothing to restore): the notice is closed here.
    // It may end after this test's body, so the closer lives on.
    auto* closeNotices = new QTimer(qApp);
    QObject::connect(closeNotices, &QTimer::timeout, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
    });
    closeNotices->start(20);
    p.OnItemDoubleClicked(row, 0);
    waitForRefresh(p);
    EXPECT_TRUE(hints.isEmpty());
    ScanResults* window = app.pages.ResultWindow.get();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window, before);
    EXPECT_TRUE(window->session().resultSessionFlag) << "the load was started";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(m_host->isVisible()) << "the preferences window closes";
    QSettings geometry(QFileInfo(platform::settings().paths().userStoreFile)
                           .dir()
                           .filePath(QStringLiteral("QuorvexZandrelGeometrySettings.ini")),
                       QSettings::IniFormat);
    EXPECT_FALSE(geometry.value(QStringLiteral("geometry")).toByteArray().isEmpty());

    Q_EMIT window->OnGoResultBack();
    EXPECT_EQ(app.ui.HiddenPageFlags[3], 1) << "no page was hidden: the home page's flag";
    window->hide();
}

TEST_F(ResumeRecoveryTest, HidingAndRestoringPages)
{
    GlobalApp& app = GlobalAppInstance();
    RecreateScanResultsPage(nullptr);
    ScanResults* window = app.pages.ResultWindow.get();
    window->show();
    ResumeRecovery::HideVisiblePages();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(app.ui.HiddenPageFlags, (std::array<std::uint8_t, 7>{1, 0, 0, 0, 0, 0, 0}));
    ResumeRecovery::ShowHiddenPage();
    EXPECT_TRUE(window->isVisible());
    window->hide();
}

TEST_F(ResumeRecoveryTest, ClicksDuringARefreshAreIgnored)
{
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"));
    const QString lost = lostFile(QStringLiteral("lost.qsi"), QStringLiteral("Disk 2"));
    rememberScans({scan});
    rememberLost({lost});
    ResumeRecovery& p = makePanel();
    p.OnRefreshingList();
    EXPECT_FALSE(p.form.AddButton->isEnabled());
    EXPECT_FALSE(p.form.LoadingLabel->isHidden());
    EXPECT_EQ(p.form.ProgressLabel->text(), QStringLiteral("   Refreshing list..."));
    p.OnItemDoubleClicked(p.form.m_pSavedScanTreeWidget->topLevelItem(1), 0);
    p.OnSaveScanClicked(p.form.m_pSavedScanTreeWidget->topLevelItem(1), 0);
    EXPECT_EQ(p.ChosenScanPath, lost);
    EXPECT_EQ(builds, 0);
    p.OnRefreshedShow();
    EXPECT_TRUE(p.form.AddButton->isEnabled());
    EXPECT_TRUE(p.form.LoadingLabel->isHidden());
}

// A lost-volume file goes to the lost-partition page through the installed
// loader; without one nothing is hidden or closed.
TEST_F(ResumeRecoveryTest, LostVolumeFileGoesToTheLostPartitionPage)
{
    const QString lost = lostFile(QStringLiteral("lost.qsi"), QStringLiteral("Disk 2"));
    rememberLost({lost});
    GlobalApp& app = GlobalAppInstance();
    SearchLostPartition page;
    ResumeRecovery& p = makePanel();
    p.OnContinue();
    waitForRowCheck(p);
    EXPECT_TRUE(m_host->isVisible());
    EXPECT_FALSE(page.isVisible());

    QStringList loaded;
    pages::setLostVolumeScanLoader([&](const QString& path) { loaded << path; });
    p.OnContinue();
    waitForRowCheck(p);
    EXPECT_EQ(loaded, QStringList({lost}));
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(m_host->isVisible());
    EXPECT_EQ(builds, 0) << "no drive-list refresh for a lost-volume file";
    app.ui.HiddenPageFlags = {};
    app.ui.HiddenPageFlags[1] = 1;
    page.hide();
    Q_EMIT page.OnGoResumeBack();
    EXPECT_TRUE(page.isVisible());
    page.hide();
}

TEST_F(ResumeRecoveryTest, LanguageSwitchRebuildsTextsGeometryAndList)
{
    const QString scan = scanFile(QStringLiteral("scan.qsi"), QStringLiteral("Volume"));
    rememberScans({scan});
    ResumeRecovery& p = makePanel();
    EXPECT_EQ(p.form.ResumeRecoveryButton->width(), 131);
    answer = lostFile(QStringLiteral("lost.qsi"), QStringLiteral("Disk 2"));
    p.OnAdd();
    EXPECT_EQ(p.form.m_pSavedScanTreeWidget->topLevelItemCount(), 2);
    setLanguage(ui::Language::German);
    EXPECT_NE(p.form.ResumeRecoveryButton->text(), QStringLiteral("Resume Recovery"));
    EXPECT_EQ(p.form.ResumeRecoveryButton->width(), 187);
    EXPECT_EQ(p.form.ResumeRecoveryDetailsLabel->height(), 69);
    EXPECT_EQ(p.form.m_pSavedScanTreeWidget->geometry().top(), 100);
    EXPECT_EQ(rowNames(p), QStringList({"scan.qsi"})) << "the added row goes";
    waitForRowCheck(p);
    // The scan date saved in English shows its weekday in the language shown.
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().endsWith(QStringLiteral("3-5-2024 Fr. 14:05:09")))
        << p.form.InformationTextEdit->toPlainText().toStdString();
    setLanguage(ui::Language::English);
    EXPECT_EQ(p.form.ResumeRecoveryButton->text(), QStringLiteral("Resume Recovery"));
    waitForRowCheck(p);
    EXPECT_TRUE(p.form.InformationTextEdit->toPlainText().endsWith(QStringLiteral("3-5-2024 Fri 14:05:09")));
}

TEST_F(ResumeRecoveryTest, GeometryTables)
{
    const struct {
        ui::Language lang;
        int resumeWidth, detailsHeight, listTop;
    } cases[] = {
        {ui::Language::English, 131, 51, 90}, {ui::Language::German, 187, 69, 100},
        {ui::Language::French, 170, 74, 109}, {ui::Language::Spanish, 150, 51, 90},
        {ui::Language::Italian, 131, 51, 90}, {ui::Language::Chinese, 131, 51, 90},
    };
    GlobalApp& app = GlobalAppInstance();
    for (const auto& c : cases) {
        app.ui.UiLanguage = {};
        switch (c.lang) {
        case ui::Language::German: app.ui.UiLanguage[0] = 1; break;
        case ui::Language::French: app.ui.UiLanguage[1] = 1; break;
        case ui::Language::Italian: app.ui.UiLanguage[2] = 1; break;
        case ui::Language::Spanish: app.ui.UiLanguage[3] = 1; break;
        case ui::Language::Chinese: app.ui.UiLanguage[5] = 1; break;
        default: break;
        }
        const ResumeRecovery::Geometry g = ResumeRecovery::geometryForLanguage();
        EXPECT_EQ(g[0], 460);
        EXPECT_EQ(g[1], 352);
        EXPECT_EQ(g[26 + 2], c.resumeWidth);
        EXPECT_EQ(g[6 + 3], c.detailsHeight);
        EXPECT_EQ(g[10 + 1], c.listTop);
        EXPECT_EQ((std::array<int, 4>{g[30], g[31], g[32], g[33]}), (std::array<int, 4>{20, 297, 421, 50}));
        for (int w = 0; w < 10; ++w) {
            EXPECT_LE(g[2 + 4 * w] + g[4 + 4 * w], 460) << w;
            EXPECT_LE(g[3 + 4 * w] + g[5 + 4 * w], 352) << w;
        }
    }
    app.ui.UiLanguage = {};
}

// Renders at the three scales in every language with rows of both kinds
// (looked at by hand); every button text fits its button.
TEST_F(ResumeRecoveryTest, Renders)
{
    const QString out = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(out);
    rememberLost({lostFile(QStringLiteral("Lost volumes of disk 2.qsi"), QStringLiteral("WDC WD10EZEX (WD-123)"))});
    rememberScans({scanFile(QStringLiteral("Scan of volume sdb1.qsi"), QStringLiteral("Volume (sdb1)")),
                   scanFile(QStringLiteral("Scan of the camera card.qsi"), QStringLiteral("Camera card"))});
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : testutil::kRenderLanguages) {
            setScale(scale);
            setLanguage(lang);
            const QString tag = QStringLiteral("%1-%2").arg(int(scale * 96)).arg(ui::languageCode(lang));
            SCOPED_TRACE(tag.toStdString());
            ResumeRecovery& p = makePanel();
            EXPECT_EQ(p.width(), ui::scaled(460));
            EXPECT_EQ(p.form.m_pSavedScanTreeWidget->topLevelItemCount(), 3);
            EXPECT_FALSE(p.form.m_pSavedScanTreeWidget->topLevelItem(0)->icon(0).isNull());
            QCoreApplication::processEvents();
            EXPECT_TRUE(p.grab().save(QDir(out).filePath(QStringLiteral("resume-recovery-%1.png").arg(tag))));
            EXPECT_EQ(testutil::misfits(p).join(QLatin1Char('\n')).toStdString(), "");
            for (QPushButton* b : {p.form.ResumeRecoveryButton, p.form.AddButton, p.form.RemoveButton,
                                   p.form.DefaultButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
            QLabel* top = p.form.ResumeRecoveryTopLabel;
            EXPECT_LE(top->fontMetrics().horizontalAdvance(top->text()), top->width()) << tag.toStdString();
            // The help text, in rich text, fits above the list.
            QLabel* details = p.form.ResumeRecoveryDetailsLabel;
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setDefaultFont(details->font());
            doc.setHtml(details->text());
            doc.setTextWidth(details->contentsRect().width());
            EXPECT_LE(doc.size().height(), details->contentsRect().height()) << doc.toPlainText().toStdString();
            // The refresh state with its animation and message.
            p.ResumePending = true;
            p.OnRefreshingList();
            QCoreApplication::processEvents();
            EXPECT_TRUE(p.grab().save(QDir(out).filePath(QStringLiteral("resume-recovery-busy-%1.png").arg(tag))));
            QLabel* progress = p.form.ProgressLabel;
            EXPECT_LE(progress->fontMetrics().boundingRect(progress->rect(), Qt::TextWordWrap, progress->text()).height(),
                      progress->height())
                << tag.toStdString();
            p.ResumePending = false;
            p.OnRefreshedShow();
            // The hint dialog with a long image path.
            p.runHintDialog = [&](ExtendedMediumMessageDlg& d) {
                d.show();
                QCoreApplication::processEvents();
                EXPECT_TRUE(d.grab().save(QDir(out).filePath(QStringLiteral("resume-recovery-hint-%1.png").arg(tag))));
                d.hide();
            };
            p.EmitHintOfDrive(QStringLiteral("/media/backup/images/camera-card-2024.img"));
        }
    }
    setScale(1.0f);
    setLanguage(ui::Language::English);
}

} // namespace
