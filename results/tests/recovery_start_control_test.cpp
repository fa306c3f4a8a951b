// The recovery start without a results window: a fake window records what the
// flow asks of it. Covers the refusals (busy flags, work running, nothing
// marked, dialog left, empty destination, destination on the source, not
// enough space), the request handed to the saving thread, the all-marked rule
// and the context menu's row, which is marked after the dialog; then the
// saving thread's reports, sent from another thread as a pass sends them:
// their order, the progress window, the end of a pass, a saved entry's report
// that waits for the GUI thread, and a pass ended without answers.

#include "results/recovery_start_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidgetItem>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The window as the recovery start sees it.
struct FakeWindow final : results::RecoveryStartActions {
    bool running = false;
    std::uint64_t bytes = 0;
    std::uint32_t files = 0;
    // What the destination dialog does: nothing (left), or Start Saving
    // pressed with this folder in the line edit.
    std::optional<QString> destination;
    qint64 free = INT64_MAX;
    std::vector<std::uint32_t> ids;
    // Marking the menu's row adds these bytes.
    std::uint64_t rowBytes = 0;

    int dialogs = 0;
    QStringList notices;
    std::vector<QTreeWidgetItem*> markedRows;
    std::vector<SaveRequest> requests;
    QStringList patterns;

    bool workRunning() const override { return running; }
    std::uint64_t markedBytes() const override { return bytes; }
    std::uint32_t markedFiles() const override { return files; }
    QWidget* dialogParent() override { return nullptr; }
    void openDestinationDialog(QSavingMainWindow* dialog, std::function<void(bool)> closed) override
    {
        const std::unique_ptr<QSavingMainWindow> answered(dialog);
        ++dialogs;
        if (!destination) {
            closed(false);
            return;
        }
        dialog->DestinationLineEdit->setText(*destination);
        dialog->StartRecoveryButton->setChecked(true);
        closed(true);
    }
    void notice(const QString& heading, const QString& text, int) override
    {
        notices << (heading.isEmpty() ? text : heading);
    }
    qint64 freeBytes(const QString&) override { return free; }
    void markRow(QTreeWidgetItem* row) override
    {
        markedRows.push_back(row);
        bytes += rowBytes;
        ++files;
    }
    std::vector<std::uint32_t> checkedIds() const override { return ids; }
    std::vector<std::uint32_t> listedIds() const override { return listed; }
    void setRecoveryRunning(bool running) override { recoverOff.push_back(running); }
    void clearMarks() override { ++marksCleared; }
    // What reached the saving thread.
    void submit(const SaveRequest& request, const QStringList& filterPatterns)
    {
        requests.push_back(request);
        patterns = filterPatterns;
    }

    std::vector<std::uint32_t> listed;
    std::vector<bool> recoverOff;
    int marksCleared = 0;
};

class RecoveryStartControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A volume image in a folder of its own; destinations beside it are
        // on the same storage. The node names it only where a test asks for
        // the storage check.
        image = dir.filePath(QStringLiteral("volume.img"));
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(1 << 20));
        destination = dir.filePath(QStringLiteral("recovered"));
        ASSERT_TRUE(QDir().mkpath(destination));
        list = std::make_shared<DriveList>();
        node = &list->append(kImageVolume, 257);
        node->volume.emplace();
        node->volume->fsFamily = 2;
        app.drives.setCurrentDrive(list, node);
        app.drives.OpticalSource = 0;
        app.ui.ResultViewMode = 1;
        app.scan.FoundBytes = 1000;
        app.scan.FoundFileCount = 3;
        app.saving.ZipOutput = 1;
        app.saving.ZipSingleArchive = 1;
        app.saving.DeletedFilesFilter = 2;
        app.saving.RecoverFromContextMenu = 0;
        app.store.SaveSelectionById.clear();
        window.bytes = 400;
        window.files = 3;
        window.destination = destination;
        start.handOver = [this](const SaveRequest& request, const QStringList& patterns) {
            window.submit(request, patterns);
        };
    }
    void TearDown() override
    {
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.OpticalSource = 0;
        app.ui.ResultViewMode = 0;
        app.scan.FoundBytes = 0;
        app.scan.FoundFileCount = 0;
        app.scan.ListFillInProgress = 0;
        app.scan.PreviewInProgress = 0;
        app.scan.ListLoadInProgress = 0;
        app.scan.ScanInProgress = 0;
        app.saving.ZipOutput = 0;
        app.saving.ZipSingleArchive = 0;
        app.saving.DeletedFilesFilter = 1;
        app.saving.RecoverFromContextMenu = 0;
        app.store.SaveSelectionById.clear();
    }

    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
    QString image;
    QString destination;
    std::shared_ptr<DriveList> list;
    DriveListNode* node = nullptr;
    FakeWindow window;
    results::RecoveryStart start{GlobalAppInstance(), window};
};

TEST_F(RecoveryStartControlTest, RefusesWhileBusyOrWithNothingMarked)
{
    const QString running = QStringLiteral("Application Running !!\nPlease halt the current process to Exit.");
    const QString nothing = QStringLiteral("No files selected.");
    struct Case {
        const char* name;
        std::function<void(GlobalApp&, FakeWindow&)> set;
        QString notice;   // empty: refused without a word
    };
    const std::vector<Case> cases = {
        {"list fill", [](GlobalApp& a, FakeWindow&) { a.scan.ListFillInProgress = 1; }, {}},
        {"preview", [](GlobalApp& a, FakeWindow&) { a.scan.PreviewInProgress = 1; }, {}},
        {"list load", [](GlobalApp& a, FakeWindow&) { a.scan.ListLoadInProgress = 1; }, {}},
        {"work running", [](GlobalApp&, FakeWindow& w) { w.running = true; }, running},
        {"scan in progress", [](GlobalApp& a, FakeWindow&) { a.scan.ScanInProgress = 1; }, running},
        {"no view", [](GlobalApp& a, FakeWindow&) { a.ui.ResultViewMode = 0; }, nothing},
        {"unknown view", [](GlobalApp& a, FakeWindow&) { a.ui.ResultViewMode = 4; }, nothing},
        {"nothing marked", [](GlobalApp&, FakeWindow& w) { w.bytes = 0; }, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        window = FakeWindow{};
        window.bytes = 400;
        window.destination = destination;
        c.set(app, window);
        EXPECT_FALSE(start.start(nullptr));
        EXPECT_EQ(window.dialogs, 0);
        EXPECT_TRUE(window.requests.empty());
        EXPECT_EQ(window.notices, c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
    }
}

TEST_F(RecoveryStartControlTest, TheDialogLeftOrWithoutAFolderStartsNothing)
{
    window.destination.reset();
    EXPECT_FALSE(start.start(nullptr));
    EXPECT_EQ(window.dialogs, 1);
    EXPECT_TRUE(window.notices.isEmpty());

    window.destination = QString();
    EXPECT_FALSE(start.start(nullptr));
    EXPECT_EQ(window.notices, QStringList{QStringLiteral("Choose a valid destination to save data.")});
    EXPECT_TRUE(window.requests.empty());
}

TEST_F(RecoveryStartControlTest, RefusesADestinationOnTheScannedStorage)
{
    // Beside the scanned image: new files there cannot change it.
    node->imagePath = image;
    QDir().mkpath(destination);
    EXPECT_TRUE(start.start(nullptr));
    EXPECT_TRUE(window.notices.isEmpty()) << window.notices.join(u'\n').toStdString();
    EXPECT_EQ(window.requests.size(), 1u);
    window.requests.clear();
    // No source: nothing to compare with.
    EXPECT_TRUE(start.checkDestinationVolume(destination, nullptr));

    // A source that is the device holding the destination.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &st), 0);
    const QString device = dir.filePath(QStringLiteral("device"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFBLK | 0600, st.st_dev) != 0)
        GTEST_SKIP() << "making a device node needs root";
    node->imagePath = device;
    EXPECT_FALSE(start.start(nullptr));
    EXPECT_EQ(window.notices,
              QStringList{QStringLiteral("Source and destination volume are same. Please select another location as "
                                         "destination.\nSource: ") + device});
    EXPECT_TRUE(window.requests.empty());

    // The same from a CD or DVD drive says so.
    window.notices.clear();
    app.drives.OpticalSource = 1;
    EXPECT_FALSE(start.start(nullptr));
    EXPECT_EQ(window.notices,
              QStringList{QStringLiteral(
                  "Source and destination CD/DVD are same. Please select another location as destination.")});
}

TEST_F(RecoveryStartControlTest, ARefusedDestinationKeepsTheDialogOpen)
{
    struct stat st {};
    QDir().mkpath(destination);
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &st), 0);
    const QString device = dir.filePath(QStringLiteral("device"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFBLK | 0600, st.st_dev) != 0)
        GTEST_SKIP() << "making a device node needs root";
    node->imagePath = device;
    QSavingMainWindow dialog(nullptr);
    dialog.checkDestination = [this](const QString& d) { return start.checkDestinationVolume(d, node); };
    // A typed folder: Start Saving is enabled for an absolute path only.
    dialog.DestinationLineEdit->setText(QString());
    QTest::keyClicks(dialog.DestinationLineEdit, QStringLiteral("relative/folder"));
    EXPECT_FALSE(dialog.StartRecoveryButton->isEnabled());
    dialog.DestinationLineEdit->clear();
    QTest::keyClicks(dialog.DestinationLineEdit, destination + QStringLiteral("/typed/"));
    ASSERT_TRUE(dialog.StartRecoveryButton->isEnabled());
    dialog.show();
    dialog.StartRecoveryButton->click();
    // Refused: still open, the folder still there, the button ready again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(dialog.StartRecoveryButton->isChecked());
    EXPECT_EQ(dialog.DestinationLineEdit->text(), destination + QStringLiteral("/typed"));
    EXPECT_EQ(window.notices.size(), 1);

    // Another folder typed in its place is taken.
    node->imagePath = image;
    dialog.DestinationLineEdit->clear();
    QTest::keyClicks(dialog.DestinationLineEdit, destination);
    dialog.StartRecoveryButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.StartRecoveryButton->isChecked());
}

TEST_F(RecoveryStartControlTest, NeedsFreeSpaceForTheMarkedBytes)
{
    for (const int optical : {0, 1}) {
        SCOPED_TRACE(optical);
        app.drives.OpticalSource = optical;
        window.notices.clear();
        window.requests.clear();
        window.free = 399;
        EXPECT_FALSE(start.start(nullptr));
        EXPECT_EQ(window.notices, QStringList{QStringLiteral("Not Enough Space Available")});
        EXPECT_TRUE(window.requests.empty());
        window.free = 400;
        EXPECT_TRUE(start.start(nullptr));
        EXPECT_EQ(window.requests.size(), 1u);
    }
}

// A folder that is not there is named as missing, not as full, however much
// room its place has, for a disk and a CD/DVD source alike; made, it is taken.
TEST_F(RecoveryStartControlTest, AFolderThatIsNotThereIsNamedAsMissing)
{
    const QString missing = dir.filePath(QStringLiteral("not/there"));
    for (const int optical : {0, 1}) {
        SCOPED_TRACE(optical);
        app.drives.OpticalSource = optical;
        window.notices.clear();
        window.requests.clear();
        window.destination = missing;
        EXPECT_FALSE(start.start(nullptr));
        EXPECT_EQ(window.notices, QStringList{QStringLiteral("The folder \"%1\" does not exist.").arg(missing)});
        EXPECT_TRUE(window.requests.empty());
    }
    ASSERT_TRUE(QDir().mkpath(missing));
    window.notices.clear();
    EXPECT_TRUE(start.start(nullptr));
    EXPECT_TRUE(window.notices.isEmpty()) << window.notices.join(u'|').toStdString();
    EXPECT_EQ(window.requests.size(), 1u);
}

TEST_F(RecoveryStartControlTest, HandsTheRequestAndTheCheckedIdsToTheSavingThread)
{
    saving::SetSaveFilter(app, {});
    window.ids = {7, 9, 7};
    app.store.SaveSelectionById.insert(99, nullptr);   // left from an earlier pass
    ASSERT_TRUE(start.start(nullptr));
    ASSERT_EQ(window.requests.size(), 1u);
    const SaveRequest& r = window.requests[0];
    EXPECT_EQ(r.Destination, destination);
    EXPECT_EQ(r.ZipOutput, 1);
    EXPECT_EQ(r.ZipSingleArchive, 1);
    EXPECT_EQ(r.DeletedFilesFilter, 2);
    EXPECT_EQ(r.AllMarked, 0);   // 400 of 1000 bytes marked
    EXPECT_EQ(r.ItemCount, 3u);
    EXPECT_EQ(window.patterns, saving::SaveFilterTexts(app));
    EXPECT_EQ(app.store.SaveSelectionById.size(), 2);
    EXPECT_TRUE(app.store.SaveSelectionById.contains(7));
    EXPECT_TRUE(app.store.SaveSelectionById.contains(9));
    EXPECT_TRUE(window.markedRows.empty());
}

TEST_F(RecoveryStartControlTest, AllMarkedOnlyForEveryFileOfAFatExFatNtfsOrUnrecognisedVolume)
{
    // The scan found 3 files of 1000 bytes in all (set up above).
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t fsFamily;
        std::uint8_t fsCode;
        int optical;
        std::uint64_t marked;
        std::uint32_t markedFiles;
        std::uint8_t allMarked;
    };
    const Case cases[] = {
        {"fat", kImageVolume, 2, 0, 0, 1000, 3, 1},
        {"exfat", kImageVolume, 3, 0, 0, 1000, 3, 1},
        {"ntfs", kImageVolume, 4, 0, 0, 1000, 3, 1},
        {"unrecognised", kImageVolume, 0, kFsRaw, 0, 1000, 3, 1},
        {"part marked", kImageVolume, 2, 0, 0, 999, 2, 0},
        // A file carved inside another counts its bytes once in the found
        // total, but whole among the marked bytes.
        {"nested carve, every file marked", kImageVolume, 0, kFsRaw, 0, 1200, 3, 1},
        {"nested carve left unmarked, bytes equal", kImageVolume, 0, kFsRaw, 0, 1000, 2, 0},
        {"other family", kImageVolume, 5, 0, 0, 1000, 3, 0},
        {"optical", kImageVolume, 2, 0, 1, 1000, 3, 0},
        {"not a volume", 0, 2, 0, 0, 1000, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->kind = c.kind;
        node->volume->fsFamily = c.fsFamily;
        node->volume->fsCode = c.fsCode;
        app.drives.OpticalSource = c.optical;
        window.bytes = c.marked;
        window.files = c.markedFiles;
        window.requests.clear();
        window.notices.clear();
        ASSERT_TRUE(start.start(nullptr)) << window.notices.join(u'|').toStdString();
        ASSERT_EQ(window.requests.size(), 1u);
        EXPECT_EQ(window.requests[0].AllMarked, c.allMarked);
        EXPECT_EQ(app.saving.RecoverFromContextMenu, c.allMarked);
    }
}

TEST_F(RecoveryStartControlTest, TheMenuRowIsMarkedAfterTheDialogAndCounts)
{
    QTreeWidgetItem row;
    // Nothing marked yet: the menu's row, the scan's one file, is enough.
    app.scan.FoundFileCount = 1;
    window.bytes = 0;
    window.files = 0;
    window.rowBytes = 1000;

    // The dialog left: the row stays as it was.
    window.destination.reset();
    EXPECT_FALSE(start.start(&row));
    EXPECT_TRUE(window.markedRows.empty());
    EXPECT_TRUE(window.notices.isEmpty());

    window.destination = destination;
    ASSERT_TRUE(start.start(&row));
    ASSERT_EQ(window.markedRows.size(), 1u);
    EXPECT_EQ(window.markedRows[0], &row);
    ASSERT_EQ(window.requests.size(), 1u);
    // The row's mark made every found file marked.
    EXPECT_EQ(window.requests[0].AllMarked, 1);
    EXPECT_EQ(window.requests[0].ItemCount, 1u);
}

// Runs the event loop until `done` or ten seconds passed.
template <class F>
bool waitFor(F done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST_F(RecoveryStartControlTest, APassReportsReachTheProgressWindowInOrderAndItsEndSaysWhatFailed)
{
    QSavingFilesThread* t = start.thread.get();
    window.listed = {7, 9, 7};
    std::thread pass([t] {
        Q_EMIT t->ProcessStart();
        Q_EMIT t->SetProgressRange(4);
        Q_EMIT t->StepPrgValue();
        Q_EMIT t->StepPrgValue();
        Q_EMIT t->SetProgressMsg1(QStringLiteral("Saving files"));
        Q_EMIT t->SetProgressTemp(10);
        Q_EMIT t->StepPrgTempVal(6);
        Q_EMIT t->StepPrgTemp();
        Q_EMIT t->ShowHideProgressTemp(true);
    });
    pass.join();
    // The last report shows the second bar.
    ASSERT_TRUE(waitFor([&] {
        return start.progressDialog && start.progressDialog->prgBarTemp->isVisibleTo(start.progressDialog);
    }));
    std::unique_ptr<QSavingProgress> dialog(start.progressDialog);
    EXPECT_EQ(dialog->prgBarMain->maximum(), 4);
    EXPECT_EQ(dialog->prgBarMain->value(), 1) << "two steps from a reset bar (one below its minimum)";
    EXPECT_EQ(dialog->prgMsg1->toPlainText(), QStringLiteral("Saving files"));
    EXPECT_EQ(dialog->prgBarTemp->maximum(), 10);
    EXPECT_TRUE(dialog->prgBarTemp->isVisibleTo(dialog.get()));
    EXPECT_EQ(start.savedRowById.size(), 2u);
    EXPECT_EQ(start.savedRowById.at(7), 0) << "the first row of an id";
    EXPECT_EQ(start.savedRowById.at(9), 1);

    SavingSummary summary;
    summary.saved = 3;
    for (int i = 0; i < 12; ++i)
        summary.failed << QStringLiteral("file%1.txt: read error").arg(i);
    std::thread end([t, summary] {
        Q_EMIT t->SavingFinished(summary);
        Q_EMIT t->ProcessFinish();
    });
    end.join();
    ASSERT_TRUE(waitFor([&] { return window.marksCleared > 0; }));
    EXPECT_EQ(window.marksCleared, 1);
    EXPECT_EQ(window.recoverOff, std::vector<bool>{false}) << "Recover is on again";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(start.savedRowById.empty());
    EXPECT_EQ(start.lastSummary.saved, 3u);
    EXPECT_EQ(window.notices, QStringList{QStringLiteral("Saving Incomplete")});
}

TEST_F(RecoveryStartControlTest, ASavedEntryReportWaitsUntilTheGuiThreadHasPassedItOn)
{
    QSavingFilesThread* t = start.thread.get();
    std::atomic<bool> returned{false};
    struct Seen {
        ulong id;
        int partial;
        int fsCode;
        bool senderWaiting;
    };
    std::vector<Seen> seen;
    QObject::connect(&start, &results::RecoveryStart::entrySaved, &start, [&](std::uint32_t id, int partial) {
        seen.push_back({id, partial, -1, !returned.load()});
    });
    QObject::connect(&start, &results::RecoveryStart::folderSaved, &start, [&](ulong id, int partial, uchar fsCode) {
        seen.push_back({id, partial, fsCode, !returned.load()});
    });
    std::thread pass([t, &returned] {
        SavedItemRef ref;
        ref.name = QStringLiteral("readme.txt");
        ref.id = 42;
        Q_EMIT t->CheckUncheckListAfterSave(ref, 1);
        Q_EMIT t->CheckUncheckDirAfterSave(5, 0, 3);
        returned = true;
    });
    // Nothing is taken while the GUI thread does not run its loop.
    QThread::msleep(50);
    EXPECT_FALSE(returned.load());
    ASSERT_TRUE(waitFor([&] { return returned.load(); }));
    pass.join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 42u);
    EXPECT_EQ(seen[0].partial, 1);
    EXPECT_EQ(seen[1].id, 5u);
    EXPECT_EQ(seen[1].partial, 0);
    EXPECT_EQ(seen[1].fsCode, 3);
    EXPECT_TRUE(seen[0].senderWaiting);
    EXPECT_TRUE(seen[1].senderWaiting);

    // Sent on the GUI thread itself: passed on at once, without waiting for
    // itself.
    SavedItemRef ref;
    ref.id = 43;
    Q_EMIT t->CheckUncheckListAfterSave(ref, 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].id, 43u);
}

TEST_F(RecoveryStartControlTest, EndingThePassReleasesAWaitingReportAndDropsTheRest)
{
    QSavingFilesThread* t = start.thread.get();
    int seen = 0;
    QObject::connect(&start, &results::RecoveryStart::entrySaved, &start, [&](std::uint32_t, int) { ++seen; });
    std::atomic<bool> returned{false};
    std::thread pass([t, &returned] {
        SavedItemRef ref;
        ref.id = 8;
        Q_EMIT t->CheckUncheckListAfterSave(ref, 0);
        returned = true;
        Q_EMIT t->ProcessStart();
    });
    QThread::msleep(20);
    // The window goes while the report waits: it returns unanswered.
    start.endPass();
    pass.join();
    EXPECT_TRUE(returned.load());
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(start.progressDialog, nullptr) << "nothing is shown after the end";
}

} // namespace
