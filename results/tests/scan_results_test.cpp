// The results window driving real engines on images made by mkfs.fat/mtools
// and mkntfs/ntfscp, with scanprobe as the reference listing.
#include "results/tests/scan_window_fixture.h"

#include "engines/exfat/exfat_engine.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QWindow>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

// Runs the results window through quick and deep scans, stops, window replacement and release, for
// the most part on freshly made disk images, and calls some of its slots directly without an
// engine. A scan test chooses an image, gets a window from the fixture, starts the scan and calls
// finish before it checks the outcome. The engine reports by signals from a worker thread: a
// direct connection runs the test's code on that thread and can hold or stop the engine, while one
// with the window as receiver runs on the GUI thread. Flags, counters and the store are global, so
// many checks concern what a run leaves behind.
const std::map<QString, QByteArray> kFatFiles = {
    {QStringLiteral("readme.txt"), QByteArray(700, 'r')},
    {QStringLiteral("Photos/beach.jpg"), QByteArray(5000, 'j')},
    {QStringLiteral("Photos/2024/snow.jpg"), QByteArray(9000, 's')},
    {QStringLiteral("Docs/plan.doc"), QByteArray(3000, 'd')},
};
namespace {

// `count` folders named <prefix><n>, each holding one small file.
struct FolderPerFile {
    QStringList folders;
    std::map<QString, QByteArray> files;
};
// Folders and files are returned apart because makeFat takes them as two arguments. The count
// given here is also the number of files a scan that runs to its end has to report.
FolderPerFile foldersWithOneFileEach(const QString& prefix, int count)
{
    FolderPerFile out;
    for (int i = 0; i < count; ++i) {
        out.folders << prefix + QString::number(i);
        // One arg call fills both places of %1. With prefix "F" and i = 3 the file is F3/file3.txt
        // with 103 bytes, so no two files of a set have the same size.
        out.files[prefix + QStringLiteral("%1/file%1.txt").arg(i)] = QByteArray(100 + i, 'x');
    }
    return out;
}

} // namespace

// A parent stands before its subfolder. The folder Empty appears in no path of kFatFiles, so the
// image also has a folder without files.
const QStringList kFatFolders = {QStringLiteral("Photos"), QStringLiteral("Photos/2024"), QStringLiteral("Docs"),
                                 QStringLiteral("Empty")};

TEST_F(ScanWindowTest, FatQuickScanRunsToTheEndAndMatchesScanprobe)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("fat32.img"), kFatFolders, kFatFiles);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    // The window has not been shown, so isVisible would be false for the button. isVisibleTo asks
    // whether it would be seen if the window were, and the tests use it for this throughout.
    EXPECT_TRUE(w->bottomBar().stopButton()->isVisibleTo(w));
    EXPECT_FALSE(w->windowFrame().backButton()->isEnabled());
    w->StartSourceScan();
    // Checked before finish, so the flag has to be set by the time StartSourceScan returns.
    EXPECT_EQ(GlobalAppInstance().scan.QuickScanFlag.load(), 1);
    finish(w);

    expectMatchesProbe(w, image);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    ASSERT_NE(w->completionDialog(), nullptr) << "the completion dialog is up";
    EXPECT_FALSE(w->bottomBar().stopButton()->isVisibleTo(w));
    EXPECT_TRUE(w->DeepScanButton()->isVisibleTo(w)) << "a quick scan offers the deep scan";
    EXPECT_TRUE(w->DeepScanButton()->isEnabled());
    EXPECT_TRUE(w->panes().treeViewButton()->isChecked());
    // Both flags are global and are read by the next scan as well, so a completed run has to leave
    // them at 0.
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_FALSE(w->progressPanel().lookingInValue()->text().isEmpty());
    EXPECT_EQ(page.shown, 0);
    closeCompletionDialog(w);
}

// The last figures of a run arrive in the same turn of the event loop as
// its end, which hides the progress panel and reports the end: the panel
// draws them before it gives way, so the figure last seen is the end figure,
// not one from before it. The GUI thread is kept away from the event loop
// until the worker has ended, as a busy machine does with a large volume.
TEST_F(ScanWindowTest, TheEndFigureIsDrawnBeforeTheCompletionMessage)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const FolderPerFile made = foldersWithOneFileEach(QStringLiteral("E"), 60);
    const QString image = makeFat(QStringLiteral("end.img"), made.folders, made.files);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->show();
    // Paint events come only once the window system has exposed the window. Starting the scan
    // earlier could leave no painted graph to compare.
    ASSERT_TRUE(waitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));

    // What the screen is shown, in order: each paint of a graph with the
    // figure it drew, and the completion message.
    struct Seen {
        const QWidget* graph;   // null: the completion message
        double value;
    };
    std::vector<Seen> seen;
    struct Watch : QObject {
        std::function<bool(QObject*, QEvent*)> filter;
        bool eventFilter(QObject* o, QEvent* e) override { return filter(o, e); }
    } watch;
    ui::RoundGraph* graphs[] = {w->progressPanel().scanningGraph(), w->progressPanel().scanningSmallGraph()};
    // As a filter on the application this sees an event before its receiver does, so the value
    // read at a paint event is the one about to be drawn. Returning false lets the event go on to
    // the widget.
    watch.filter = [&](QObject* o, QEvent* e) {
        if (e->type() == QEvent::Paint) {
            for (ui::RoundGraph* g : graphs)
                if (o == g)
                    seen.push_back({g, g->value()});
        } else if (e->type() == QEvent::Show && qobject_cast<MsgInfoDlg*>(o)) {
            seen.push_back({nullptr, 0});
        }
        return false;
    };
    qApp->installEventFilter(&watch);

    w->StartSourceScan();
    QDeadlineTimer deadline(120000);
    // Sleeping without processing events lets the worker's queued signals pile up. They are then
    // delivered in one go inside finish, with the last progress figure right next to the end
    // signal.
    while (w->fatScanThread().busy() && !deadline.hasExpired())
        QThread::msleep(2);
    ASSERT_FALSE(w->fatScanThread().busy()) << "the worker did not end";
    finish(w);
    qApp->removeEventFilter(&watch);

    const auto completion = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return !s.graph; });
    ASSERT_NE(completion, seen.end()) << "no completion message";
    // std::prev below needs an element before the completion message, so a message with no paint
    // before it has to end the test here.
    ASSERT_NE(completion, seen.begin()) << "no graph drawn before it";
    const Seen& last = *std::prev(completion);
    // The figure recorded at the last paint is compared with what the same graph holds after the
    // run. If the panel were hidden before drawing its last update, the graph would hold a newer
    // value than the one recorded.
    EXPECT_EQ(last.value, static_cast<const ui::RoundGraph*>(last.graph)->value())
        << "the graph last drawn before the message shows a figure from before the end";
    // Rules out a graph that stayed at 0 throughout, for which the comparison above would hold as
    // well.
    EXPECT_GT(last.value, 0.0);
    closeCompletionDialog(w);
}

TEST_F(ScanWindowTest, NtfsQuickScanRunsToTheEndAndMatchesScanprobe)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    // The sizes differ on purpose for the scan: NTFS keeps content as small as two bytes inside
    // the file's MFT record, while 20000 bytes need clusters of their own, so both kinds of
    // storage are read.
    const QString image = makeNtfs(QStringLiteral("ntfs.img"), {{QStringLiteral("/notes.txt"), QByteArray(1500, 'n')},
                                                               {QStringLiteral("/photo.jpg"), QByteArray(20000, 'p')},
                                                               {QStringLiteral("/tiny.txt"), QByteArray("hi")}});
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    expectMatchesProbe(w, image);
    EXPECT_TRUE(fileListNames(w->panes().fileList()).contains(QStringLiteral("photo.jpg")));
    EXPECT_NE(w->completionDialog(), nullptr);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    closeCompletionDialog(w);
}

TEST_F(ScanWindowTest, StopKeepsWhatWasFoundAndTheNextScanStartsClean)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const FolderPerFile made = foldersWithOneFileEach(QStringLiteral("F"), 40);
    const QString image = makeFat(QStringLiteral("many.img"), made.folders, made.files);
    ASSERT_NE(chooseImage(image), nullptr);

    // The user's Yes arrives while the engine works: after its fifth entry.
    int reported = 0;
    // The direct connection runs the lambda inside the emission on the worker's thread, so the
    // request is set before the engine goes on from its fifth report. A queued one would wait for
    // the GUI thread, and the scan could be over by then.
    auto stopConnection = QObject::connect(fat, &ScanEngine::SetStatusMsg, fat, [&](bool) {
        if (++reported == 5)
            GlobalAppInstance().scan.StopRequested = 1;
    }, Qt::DirectConnection);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    QObject::disconnect(stopConnection);

    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(notices, QStringList{QStringLiteral("Scan aborted.")});
    EXPECT_GT(w->panes().leftTree()->topLevelItemCount(), 0) << "what was found stays";
    // Together with the results still in the tree this shows a stop midway: something was found,
    // but fewer than the 40 files on the image.
    EXPECT_LT(s.FoundFileCount.load(), 40u);
    EXPECT_EQ(page.shown, 0) << "a stopped scan with results stays in the window";
    EXPECT_FALSE(w->bottomBar().stopButton()->isVisibleTo(w));
    // A request left at 1 would be taken by the next scan as its own stop, so the end of the run
    // has to clear it.
    EXPECT_EQ(s.StopRequested.load(), 0);
    EXPECT_EQ(s.ScanInProgress.load(), 0);
    const std::size_t partial = GlobalAppInstance().store.FoundEntries->size();
    EXPECT_GT(partial, 0u);

    // The next scan in a new window starts from an empty store.
    notices.clear();
    ScanResults* again = newWindow();
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u);
    EXPECT_EQ(again->panes().leftTree()->topLevelItemCount(), 0);
    again->StartSourceScan();
    finish(again);
    // s refers to the global state, so it now reads the second run's count. Exactly 40 means that
    // the entries of the stopped run were not added to it.
    EXPECT_EQ(s.FoundFileCount.load(), 40u);
    expectMatchesProbe(again, image);
    closeCompletionDialog(again);
}

TEST_F(ScanWindowTest, ReplacingTheWindowDuringAScanAbortsAndDiscardsIt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const FolderPerFile made = foldersWithOneFileEach(QStringLiteral("D"), 30);
    const QString image = makeFat(QStringLiteral("abort.img"), made.folders, made.files);
    ASSERT_NE(chooseImage(image), nullptr);

    // The engine waits inside its scan until the window is replaced.
    std::atomic<bool> entered{false};
    auto hold = QObject::connect(fat, &ScanEngine::SetStatusMsg, fat, [&](bool) {
        entered = true;
        // The engine is held on its own thread. Creating the second window asks for the stop, and
        // that is what ends this loop; the test itself does not set the flag.
        while (!GlobalAppInstance().scan.StopRequested)
            QThread::msleep(1);
    }, Qt::DirectConnection);
    ScanResults* first = newWindow();
    // Turns null when the window is deleted, which shows later that the replaced window is really
    // gone and not merely hidden.
    QPointer<ScanResults> old(first);
    first->StartSourceScan();
    // Waits until the engine is inside its scan, so that the replacement meets a running scan and
    // not one about to start.
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    ScanResults* second = newWindow();
    QObject::disconnect(hold);
    // The old window may still be used here because its deletion is deferred. This check has to
    // stay ahead of the line that delivers the deferred deletions.
    EXPECT_FALSE(first->scanRunning()) << "the old scan was stopped before the new window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u) << "the abandoned result is discarded";
    // The stop was meant for the first scan. If it were still set, the second one would end as
    // aborted.
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_TRUE(notices.isEmpty());

    second->StartSourceScan();
    finish(second);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 30u);
    expectMatchesProbe(second, image);
    closeCompletionDialog(second);
}

TEST_F(ScanWindowTest, AStopBeforeAnythingWasFoundReturnsToThePage)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString image = makeFat(QStringLiteral("stop.img"), {}, {{QStringLiteral("a.txt"), QByteArray("a")}});
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->show();
    GlobalAppInstance().scan.StopRequested = 1;   // Yes before the worker ran
    // The request is set before the start, and starting must not wipe it: the test relies on the
    // worker finding it and ending with nothing listed.
    w->StartSourceScan();
    finish(w);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Scan aborted.")});
    // With no results there is nothing to show, so the window hides and the page is shown once. A
    // stop with results, as tested above, leaves page.shown at 0.
    EXPECT_EQ(page.shown, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u);
}

TEST_F(ScanWindowTest, TheStopQuestionSetsTheFlagOnlyForYesWhileTheScanRuns)
{
    ScanResults w;
    w.seams().showNotice = [this](const QString& t) { notices << t; };
    // A dialog answered with No is accepted as well; what sets it apart from Yes is the button
    // that is checked. The last case is a dialog closed with neither button checked.
    struct Case {
        const char* answer;
        bool accepted;
    } cases[] = {{"yes", true}, {"no", true}, {"none", false}};
    for (const Case& c : cases) {
        GlobalAppInstance().scan.StopRequested = 0;
        // The seam stands in for running the dialog. It sets the button a user would have chosen
        // and returns at once, so OnStop gets its answer without an event loop.
        w.seams().runQuestion = [&](ExtendedMessageDlg* dlg) {
            EXPECT_TRUE(dlg->YesButton->isVisibleTo(dlg));
            EXPECT_FALSE(dlg->CancelButton->isVisibleTo(dlg));
            if (QByteArray(c.answer) == "yes")
                dlg->YesButton->setChecked(true);
            if (QByteArray(c.answer) == "no")
                dlg->NoButton->setChecked(true);
            return c.accepted;
        };
        w.OnStop();
        // No scan runs: even Yes leaves no stop request behind for the next
        // reader of the flag.
        EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0) << c.answer;
    }
}

TEST_F(ScanWindowTest, ASourceWithoutAnEngineIsReportedAndTheWindowGoesBack)
{
    auto list = std::make_shared<DriveList>();
    struct Case {
        std::uint8_t kind;
        std::uint8_t fsCode;
        std::uint8_t family;
    // 0x42: a family no engine scans.
    } cases[] = {{kVolume, kFsFat32, 0x42}, {kVolume, kFsFat32, kFamilyUndecided}, {kVolume, kFsExFat, kFamilyExFat}};
    // The exFAT case is a known family whose engine is not registered here: the exFAT test further
    // down registers its own and takes it away again.
    for (const Case& c : cases) {
        DriveListNode& node = list->append(c.kind, list->takeNextDriveNumber());
        VolumeRecord v;
        v.fsCode = c.fsCode;
        v.fsFamily = c.family;
        v.label = QStringLiteral("Data");
        v.rootPath = QStringLiteral("E:\\");
        node.volume = v;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
        // The quick and the deep start have to refuse a source in the same way.
        for (bool deep : {false, true}) {
            notices.clear();
            // page.shown keeps counting over the six passes, so each pass compares with the count
            // it started from.
            const int before = page.shown;
            ScanResults* w = newWindow();
            deep ? w->StartSourceDeepScan() : w->StartSourceScan();
            // There is no finish before these checks: the notice and the return to the page happen
            // inside the start call, as no worker is started.
            EXPECT_EQ(notices, QStringList{QStringLiteral("This source cannot be scanned.")});
            EXPECT_EQ(page.shown, before + 1);
            EXPECT_FALSE(w->scanRunning());
            // The caption is built even for a refused source, from the label and the root path
            // without its backslash: "Data" and "E:\" give "Data (E:)".
            EXPECT_EQ(w->session().sourceCaption, QStringLiteral("Data (E:)"));
        }
    }
    // With no current drive at all, the start ends in the same notice instead of using a null
    // node.
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    notices.clear();
    ScanResults* w = newWindow();
    w->StartSourceScan();
    EXPECT_EQ(notices, QStringList{QStringLiteral("This source cannot be scanned.")});
}

TEST_F(ScanWindowTest, TimeTexts)
{
    // Units that are zero are left out, and 1 takes the singular. 3725 is 3600 + 2 * 60 + 5, hence
    // 1 hour, 2 minutes and 5 seconds. Zero seconds give an empty text without the suffix.
    struct Case {
        std::int64_t seconds;
        const char* elapsed;
    } cases[] = {{3725, "1 hour 2 minutes 5 seconds elapsed"}, {60, "1 minute elapsed"}, {0, ""},
                 {7200, "2 hours elapsed"}, {59, "59 seconds elapsed"}};
    for (const Case& c : cases)
        EXPECT_EQ(results::ScanControl::durationText(c.seconds, "elapsed"), QString::fromLatin1(c.elapsed)) << c.seconds;
    // The arguments are the total, the amount done and the seconds elapsed. 250 of 1000 in 60
    // seconds leaves 750 at the same rate: 60 * 750 / 250 = 180.
    EXPECT_EQ(results::ScanControl::secondsLeft(1000, 250, 60), 180);
    // 10 * 1 / 999 is below one second and comes out as 0. The next two have no usable rate or
    // remainder, nothing done yet and more done than the total, and give 0 as well.
    EXPECT_EQ(results::ScanControl::secondsLeft(1000, 999, 10), 0);
    EXPECT_EQ(results::ScanControl::secondsLeft(1000, 0, 10), 0);
    EXPECT_EQ(results::ScanControl::secondsLeft(1000, 1200, 10), 0);
    // Counts beyond 32 bits (sectors of disks over 2 TiB) do not wrap.
    EXPECT_EQ(results::ScanControl::secondsLeft(std::uint64_t{1} << 33, std::uint64_t{1} << 32, 100), 100);
}

TEST_F(ScanWindowTest, ProgressSlotsUpdateGraphsTimesAndPhases)
{
    ScanResults w;
    qint64 now = 0;
    // The clock is replaced by a variable in milliseconds, so the times below are exact and can
    // even go backwards.
    w.seams().elapsedMs = [&] { return now; };
    w.PrepareScanView();
    // Texts that do not fit a label are cut, as the end of this test shows. The width makes room
    // for the whole time texts so that they can be compared.
    for (QLabel* l : {w.progressPanel().timeElapsedValue(), w.progressPanel().timeLeftValue()})
        l->setFixedWidth(400);
    GlobalApp& app = GlobalAppInstance();
    app.ui.GraphMode = 1;
    // The phase text comes with the phase reset; the global one is the
    // worker's and is not read here.
    w.ResetProgress(QStringLiteral("Phase 2 of 4"));
    app.scan.PhaseText = QStringLiteral("Phase 9 of 9");
    w.SetMaxProgress_NTFS(1000);
    EXPECT_EQ(w.progressMaximum(), 1000u);
    EXPECT_EQ(w.progressPanel().phaseLabel()->text(), QStringLiteral("Phase 2 of 4"));
    EXPECT_EQ(w.progressPanel().scanningGraph()->maximum(), 1000.0);

    // 60000 ms are 60 seconds. With 250 of 1000 done, the estimate is 60 * 750 / 250 = 180
    // seconds, shown as 3 minutes.
    now = 60000;
    w.SetSearchFoldersProgress_NTFS(250);
    EXPECT_EQ(w.progressPanel().timeElapsedValue()->text(), QStringLiteral("1 minute elapsed"));
    EXPECT_EQ(w.progressPanel().timeLeftValue()->text(), QStringLiteral("3 minutes left"));
    EXPECT_EQ(w.progressPanel().scanningGraph()->value(), 250.0);

    // After 10 seconds with 999 of 1000 done, the estimate comes out as 0. That counts as no
    // estimate, so the label keeps its former text.
    now = 10000;
    w.SetSearchFoldersProgress_NTFS(999);
    EXPECT_EQ(w.progressPanel().timeLeftValue()->text(), QStringLiteral("3 minutes left"))
        << "no new estimate, the old one stays";
    // Progress may fall back to 0. The graph follows, and the elapsed time is still refreshed
    // although no estimate can be made.
    w.SetSearchFoldersProgress_NTFS(0);
    EXPECT_EQ(w.progressPanel().scanningGraph()->value(), 0.0);
    EXPECT_EQ(w.progressPanel().timeElapsedValue()->text(), QStringLiteral("10 seconds elapsed"));

    // A phase reset puts the remaining time back to its waiting text but leaves the elapsed time,
    // which runs on over the phases.
    w.ResetProgress(QStringLiteral("Phase 2 of 4"));
    EXPECT_EQ(w.progressPanel().timeLeftValue()->text(), QStringLiteral("Calculating..."));
    EXPECT_EQ(w.progressPanel().timeElapsedValue()->text(), QStringLiteral("10 seconds elapsed"));

    // Sets the graphs to a known maximum of 1000 in a mode they follow, so that the change to 500
    // under mode 7 can be seen to pass them by. The window's own maximum still changes, while the
    // phase label keeps its text as well.
    app.ui.GraphMode = 1;
    w.SetMaxProgress_NTFS(1000);
    app.ui.GraphMode = 7;
    w.ResetProgress(QStringLiteral("Phase 3 of 4"));
    w.SetMaxProgress_NTFS(500);
    EXPECT_EQ(w.progressMaximum(), 500u);
    EXPECT_EQ(w.progressPanel().scanningGraph()->maximum(), 1000.0) << "an unknown mode leaves the graphs";
    EXPECT_EQ(w.progressPanel().phaseLabel()->text(), QStringLiteral("Phase 2 of 4"));

    // No phase is announced as one that cannot be aborted.
    for (uint kind : {1u, 2u, 3u}) {
        w.OnPhaseMsgStart(kind);
        EXPECT_THAT(w.progressPanel().scanInfoLabel()->text().toStdString(), ::testing::Not(::testing::HasSubstr("cannot be aborted")));
        EXPECT_THAT(w.progressPanel().scanInfoLabel()->text().toStdString(), ::testing::HasSubstr("looking for your recoverable files"));
    }

    // The argument says whether stopping is possible: 0 disables the Stop button and 1 enables it
    // again.
    w.StopProcessNTFS(0);
    EXPECT_FALSE(w.bottomBar().stopButton()->isEnabled());
    w.StopProcessNTFS(1);
    EXPECT_TRUE(w.bottomBar().stopButton()->isEnabled());

    // A long activity text is cut with its whole text as tip; a short one
    // replaces the text and keeps that tip.
    w.progressPanel().scanningStatusValue()->setFixedWidth(80);
    const QString longPath = QStringLiteral("/a/very/long/folder/path/that/does/not/fit/in/the/label/at/all");
    w.ProcessInfo(longPath);
    EXPECT_NE(w.progressPanel().scanningStatusValue()->text(), longPath);
    EXPECT_EQ(w.progressPanel().scanningStatusValue()->toolTip(), longPath);
    w.ProcessInfo(QStringLiteral("x"));
    EXPECT_EQ(w.progressPanel().scanningStatusValue()->text(), QStringLiteral("x"));
    EXPECT_EQ(w.progressPanel().scanningStatusValue()->toolTip(), longPath);
    // Names from disk are shown as text, never as markup.
    EXPECT_EQ(w.progressPanel().scanningStatusValue()->textFormat(), Qt::PlainText);
}

TEST_F(ScanWindowTest, ThePreviewSettingChoosesTheScanLayout)
{
    for (bool preview : {false, true}) {
        // The setting is stored before the window is built and its scan view prepared, so both
        // take the new value.
        platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), preview);
        ScanResults w;
        w.PrepareScanView();
        // The two layouts exclude each other: with the preview the left pane and the small graph
        // are there, without it the heading and the large graph.
        EXPECT_EQ(w.panes().leftPane()->isVisibleTo(&w), preview);
        EXPECT_EQ(w.progressPanel().scanGraphFrame()->isVisibleTo(&w), !preview);
        EXPECT_EQ(w.progressPanel().smallGraphFrame()->isVisibleTo(&w), preview);
        EXPECT_EQ(w.progressPanel().lookingForHeading()->isVisibleTo(&w), !preview);
        // The switch follows the setting with its end positions, 100 for on and 0 for off, and the
        // global flag has to agree with it.
        EXPECT_EQ(w.previewPane().previewSwitch()->value(), preview ? 100 : 0);
        EXPECT_EQ(GlobalAppInstance().ui.PreviewSwitchOn, preview ? 1 : 0);
        EXPECT_EQ(w.progressPanel().phaseLabel()->text(), QStringLiteral("Phase 1 of 1"));
        EXPECT_EQ(w.progressPanel().timeLeftValue()->text(), QStringLiteral("Calculating..."));
        EXPECT_FALSE(w.RecoverButton()->isVisibleTo(&w));
    }
}

TEST_F(ScanWindowTest, RecreatingTheWindowTiesItBackToTheNewPageOnly)
{
    BackPage second;
    RecreateScanResultsPage(&page);
    // A plain pointer is enough: the second call defers the deletion of this window, so it can
    // still emit its signal below.
    ScanResults* first = GlobalAppInstance().pages.ResultWindow.get();
    RecreateScanResultsPage(&second);
    ScanResults* now = GlobalAppInstance().pages.ResultWindow.get();
    EXPECT_NE(now, first);
    // The window is reachable through the owning pointer and through a separate plain one. Both
    // have to move to the new window together, or users of the second would keep the old one.
    EXPECT_EQ(GlobalAppInstance().pages.ResultWindowInstance, now);
    Q_EMIT first->OnGoBack();   // the old window, before its deferred deletion
    EXPECT_EQ(page.shown, 0);
    Q_EMIT now->OnGoBack();
    EXPECT_EQ(second.shown, 1);
    EXPECT_EQ(page.shown, 0);
    // Delivers the pending deletion inside the test, after the last use of the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ScanWindowTest, ReleasingTheEnginesEmptiesStoreAndTree)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("release.img"), kFatFolders, kFatFiles);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    const std::size_t n = GlobalAppInstance().store.FoundEntries->size();
    // An empty store at the end proves something only if there were entries to release.
    ASSERT_GT(n, 0u);
    std::vector<ulong> progress;
    int finished = 0;
    QObject::connect(w, &ScanResults::CleanListProgress, w, [&](ulong v) { progress.push_back(v); });
    QObject::connect(w, &ScanResults::CleanListFinished, w, [&] { ++finished; });
    // Both signals are received on the emitting thread, so the lambdas have run by the time the
    // call returns and the counts can be checked without waiting.
    ASSERT_TRUE(w->ReleaseScanEngines());
    EXPECT_EQ(finished, 1);
    ASSERT_GE(progress.size(), 6u);
    EXPECT_EQ(progress.front(), 0u);
    // The figures run from 0 to the number of store entries plus 5. With 9 entries the last one
    // would be 14, and since there is at least one entry, no fewer than six reports are expected.
    EXPECT_EQ(progress.back(), n + 5);
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u);
    EXPECT_EQ(w->panes().leftTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w->panes().fileList()->topLevelItemCount(), 0);
}

TEST_F(ScanWindowTest, DeepScanAfterAQuickScanReusesTheWindow)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("deep.img"), kFatFolders, kFatFiles);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    const std::uint32_t quickFiles = GlobalAppInstance().scan.FoundFileCount;

    std::vector<ulong> cleanUp;
    QObject::connect(w, &ScanResults::CleanListProgress, w, [&](ulong v) { cleanUp.push_back(v); });
    // Counts the end signals, so it starts from zero again for the second run in the same window.
    ends = 0;
    // The click goes through the button's own connection. The quick result is released and the
    // deep flag set before it returns, since the checks that follow come ahead of finish.
    w->DeepScanButton()->click();
    EXPECT_FALSE(w->DeepScanButton()->isEnabled());
    EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1);
    EXPECT_EQ(w->panes().leftTree()->topLevelItemCount(), 0) << "the quick result was released";
    // The next line takes the three last figures by stepping back from the end, which needs at
    // least three of them.
    ASSERT_GE(cleanUp.size(), 3u);
    EXPECT_EQ(std::vector<ulong>(cleanUp.end() - 3, cleanUp.end()), (std::vector<ulong>{4, 5, 6}));
    finish(w);
    // A deep scan may find more than the quick one, so only a smaller count is an error.
    EXPECT_GE(GlobalAppInstance().scan.FoundFileCount.load(), quickFiles);
    EXPECT_FALSE(w->DeepScanButton()->isVisibleTo(w)) << "no deep-scan offer after a deep scan";
    EXPECT_NE(w->completionDialog(), nullptr);
    closeCompletionDialog(w);
}

TEST_F(ScanWindowTest, AQuickScanThatFindsNothingShowsTheSwitchNoticeWhileItTurnsDeep)
{
    // No boot sector at all: the quick scan has nothing to go on.
    const QString image = path(QStringLiteral("blank.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file grows from empty to 4 MiB, which is 8192 sectors of 512 bytes. The volume record
    // below uses the same size, with 8191 as its last sector.
    f.resize(4 * 1024 * 1024);
    f.close();
    auto list = std::make_shared<DriveList>();
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    // The image is presented as physical disk 0, and the volume's diskId of 0 ties the record to
    // it.
    provider->setPhysicalDisk(0, image);
    previousProvider = platform::installBlockDeviceProvider(std::move(provider));
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.diskId = 0;
    v.sectorCount = 8192;
    v.endSector = 8191;
    // The record claims FAT32 although the image holds no file system, so the scan goes to the FAT
    // engine and the quick scan really starts before it comes up empty.
    v.fsCode = kFsFat32;
    v.fsFamily = kFamilyFat;
    node.volume = v;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);

    ScanResults* w = newWindow();
    int shown = 0;
    int closed = 0;
    QObject::connect(&w->fatScanThread(), &ScanWorkerThread::ShowSwitchToDeepScanMode, w, [&] {
        ++shown;
        // Qt calls slots in the order of their connection, and this one is made after the window
        // was built. The notice has to be up already when it runs.
        EXPECT_TRUE(w->switchToDeepScanDialog()->isVisible());
    });
    QObject::connect(&w->fatScanThread(), &ScanWorkerThread::ShowSwitchToDeepScanModeClose, w, [&] { ++closed; });
    w->StartSourceScan();
    finish(w);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w->switchToDeepScanDialog()->isVisible());
    // Started as a quick scan, the run ends as a deep one, so the two flags have changed places
    // and the end is treated as that of a deep scan.
    EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1);
    EXPECT_EQ(GlobalAppInstance().scan.QuickScanFlag.load(), 0);
    closeCompletionDialog(w);
}

TEST_F(ScanWindowTest, ExFatQuickScanRunsToTheEndAndMatchesScanprobe)
{
    // An exFAT volume made by mkfs.exfat and filled through exfat-fuse.
    QByteArray out;
    const int rc = testutil::run(QStringLiteral(QDR_EXFAT_FIXTURES "/make_exfat_images.sh"),
                                 {dir.path(), QStringLiteral("v"), QStringLiteral("16M"), QStringLiteral("-")}, &out);
    // A return code that stands for a skipped fixture skips the test with the script's output as
    // the reason; any other code but 0 fails it.
    if (testutil::fixtureSkipped(rc))
        GTEST_SKIP() << out.constData();
    ASSERT_EQ(rc, 0) << out.constData();
    const QString image = path(QStringLiteral("v.img"));

    CexFAT exfat;
    // Takes away the waiting time around the engine's notice of switching to a deep scan.
    exfat.setSwitchNoticeDelay(0);
    GlobalApp& app = GlobalAppInstance();
    // The global registry gets a pointer to a local object, so it has to be reset before this
    // function returns.
    app.pages.ExFatScanner.set(&exfat);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    QObject::connect(&w->exFatScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
    w->StartSourceScan();
    finish(w);

    expectMatchesProbe(w, image);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    EXPECT_NE(w->completionDialog(), nullptr);
    closeCompletionDialog(w);
    // The engine lives in this test only; the window goes in TearDown.
    w->StopAndWaitForScan();
    app.pages.ExFatScanner.reset();
}

TEST_F(ScanWindowTest, ADeepScanStoppedBeforeItListsAnythingLeavesTheQuickResultListedAndRecoverable)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("quick.img"), kFatFolders, kFatFiles);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    const QSet<QString> quickTree = treePaths(w->panes().leftTree());
    // What the quick scan could not read stays with its result.
    GlobalAppInstance().scan.Unreadable->add(70000, 8, platform::ReadError::Io);
    // Copied by value, so that it is not touched when the deep scan changes the shared ranges.
    const UnreadableRanges quickUnreadable = *GlobalAppInstance().scan.Unreadable;
    const std::uint32_t quickFiles = GlobalAppInstance().scan.FoundFileCount;
    ASSERT_EQ(quickFiles, kFatFiles.size());

    // The user takes the mark off Docs before trying the deep scan.
    QTreeWidgetItem* docs = nullptr;
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
        if ((*it)->text(0) == QLatin1String("Docs"))
            docs = *it;
    ASSERT_NE(docs, nullptr);
    docs->setCheckState(0, Qt::Unchecked);
    // Setting a check state in code does not emit itemClicked, so the signal is sent by hand to
    // let the window treat the change as the user's click.
    Q_EMIT w->panes().leftTree()->itemClicked(docs, 0);

    // Yes arrives as the deep scan's first phase begins.
    int phaseOne = 0;
    auto stopConnection = QObject::connect(fat, &ScanEngine::ResetProgress, fat, [&phaseOne] {
        // The prefix matches the first phase whatever the total is. The lambda runs on the
        // worker's thread, so the request is in place before that phase lists anything.
        if (GlobalAppInstance().scan.PhaseText.startsWith(QLatin1String("Phase 1 of"))) {
            ++phaseOne;
            GlobalAppInstance().scan.StopRequested = 1;
        }
    }, Qt::DirectConnection);
    w->DeepScanButton()->click();
    EXPECT_EQ(w->panes().leftTree()->topLevelItemCount(), 0) << "the deep scan shows its own progress";
    finish(w);
    QObject::disconnect(stopConnection);
    EXPECT_GE(phaseOne, 1);

    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(notices, QStringList{QStringLiteral("Scan aborted.")});
    EXPECT_EQ(page.shown, 0) << "the window stays with the quick result";
    // The tree was empty right after the click, so its paths can match again only if the quick
    // result was put back. The file count and the unreadable ranges have to return with it.
    EXPECT_EQ(treePaths(w->panes().leftTree()), quickTree);
    EXPECT_EQ(s.FoundFileCount.load(), quickFiles);
    EXPECT_EQ(*s.Unreadable, quickUnreadable);
    EXPECT_EQ(s.StopRequested.load(), 0);
    EXPECT_TRUE(w->DeepScanButton()->isVisibleTo(w)) << "the deep scan is offered again";
    EXPECT_TRUE(w->DeepScanButton()->isEnabled());
    EXPECT_TRUE(w->RecoverButton()->isVisibleTo(w));
    expectMatchesProbe(w, image);

    // The marks are the quick result's: everything but Docs is recovered,
    // read through the engine, byte for byte.
    QTreeWidgetItem* docsAgain = nullptr;
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
        if ((*it)->text(0) == QLatin1String("Docs"))
            docsAgain = *it;
    ASSERT_NE(docsAgain, nullptr);
    EXPECT_EQ(docsAgain->checkState(0), Qt::Unchecked);
    const QString out = path(QStringLiteral("out"));
    const QStringList recoveryNotices = recoverMarkedWithNotices(w, out);
    std::map<QString, QByteArray> saved;
    QDirIterator files(out, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Keyed by the bare file name, because the folders below the target directory are not part
        // of this check. The names in kFatFiles are distinct, so none overwrites another.
        saved[QFileInfo(f.fileName()).fileName()] = f.readAll();
    }
    EXPECT_EQ(saved.count(QStringLiteral("plan.doc")), 0u) << recoveryNotices.join(u'|').toStdString();
    for (const auto& [name, content] : kFatFiles) {
        // Docs was unmarked, and that its file is missing is checked just above. The remaining
        // files have to be there with the same bytes that went into the image.
        if (name.startsWith(QLatin1String("Docs/")))
            continue;
        const QString base = QFileInfo(name).fileName();
        ASSERT_EQ(saved.count(base), 1u) << base.toStdString() << " " << recoveryNotices.join(u'|').toStdString();
        EXPECT_EQ(saved[base], content) << base.toStdString();
    }
}

// Stop opens its question without waiting: OnStop returns with the question
// up, and while it stays open the GUI thread serves a 100 ms timer and the
// engine's signals queued from the worker's thread; No lets the scan run to
// its end.
TEST_F(ScanWindowTest, WhileTheStopQuestionIsOpenTheEventLoopAndTheScanGoOn)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const FolderPerFile made = foldersWithOneFileEach(QStringLiteral("R"), 40);
    const QString image = makeFat(QStringLiteral("running.img"), made.folders, made.files);
    ASSERT_NE(chooseImage(image), nullptr);

    // The engine reports an entry every 20 ms and waits at its twelfth
    // report until the test has seen enough, so that it still runs while the
    // question is up.
    std::atomic<int> reports{0};
    std::atomic<bool> release{false};
    auto pace = QObject::connect(fat, &ScanEngine::SetStatusMsg, fat, [&](bool) {
        QThread::msleep(20);
        // Just the twelfth report waits; those before and after it pass after their 20 ms. The
        // time limit lets the worker go on by itself if the test never gets as far as releasing
        // it.
        if (++reports != 12)
            return;
        QDeadlineTimer deadline(30000);
        while (!release && !deadline.hasExpired())
            QThread::msleep(1);
    }, Qt::DirectConnection);
    ScanResults* w = newWindow();
    w->show();
    // Queued: emitted on the worker's thread, received on the GUI thread.
    int arrived = 0;
    QObject::connect(fat, &ScanEngine::SetStatusMsg, w, [&](bool) { ++arrived; });
    w->StartSourceScan();
    // One report received on the GUI thread shows that the scan is under way before Stop is
    // pressed.
    ASSERT_TRUE(waitFor([&] { return arrived >= 1; }));

    w->OnStop();
    ExtendedMessageDlg* question = w->progressPanel().resumeNotPossibleDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible()) << "OnStop returned with the question up";
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    const int arrivedBefore = arrived;
    // Three ticks and one more report can arrive only if the event loop runs while the question is
    // open. Had OnStop waited for the answer, this line would not have been reached in time.
    const bool served = waitFor([&] { return ticks >= 3 && arrived > arrivedBefore; }, 30000);
    // Both states are read before the engine is released, because the scan may run to its end soon
    // after that.
    const bool stillAsking = question->isVisible();
    const bool stillScanning = w->scanRunning();
    release = true;
    tick.stop();
    EXPECT_TRUE(served) << ticks << " ticks, " << arrived - arrivedBefore << " reports while the question was open";
    EXPECT_TRUE(stillAsking);
    EXPECT_TRUE(stillScanning);

    question->NoButton->click();
    finish(w);
    QObject::disconnect(pace);
    EXPECT_FALSE(question->isVisible());
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 40u) << "No lets the scan run to its end";
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    EXPECT_NE(w->completionDialog(), nullptr);
    closeCompletionDialog(w);
}

TEST_F(ScanWindowTest, AStopQuestionStillOpenWhenTheScanEndsClosesAndTheEndIsReportedOnce)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const FolderPerFile made = foldersWithOneFileEach(QStringLiteral("Q"), 12);
    const QString image = makeFat(QStringLiteral("question.img"), made.folders, made.files);
    ASSERT_NE(chooseImage(image), nullptr);
    ScanResults* w = newWindow();

    // The user presses Stop at the fifth entry; the engine goes on once the
    // question is up and runs to its end while it stays open.
    std::atomic<bool> questionUp{false};
    int asked = 0;
    bool answered = false;
    bool guardClosed = false;
    // Here the question runs its own event loop through exec, so the worker's signals are still
    // served and the end of the scan can close the dialog from outside.
    w->seams().runQuestion = [&](ExtendedMessageDlg* dlg) {
        ++asked;
        // A guard against a question nothing closes.
        QTimer::singleShot(15000, dlg, [dlg, &guardClosed, &answered] {
            // The timer is still pending when the dialog closes in the normal way. It must then
            // neither report a failure nor end the dialog a second time.
            if (answered)
                return;
            guardClosed = true;
            dlg->done(QDialog::Accepted);
        });
        // Fires once exec has started its loop, so the engine is let go with the question already
        // up and not merely about to open.
        QTimer::singleShot(0, dlg, [&questionUp] { questionUp = true; });
        const bool accepted = dlg->exec() == QDialog::Accepted;
        answered = true;
        return accepted;
    };
    int reported = 0;
    auto hold = QObject::connect(fat, &ScanEngine::SetStatusMsg, fat, [&](bool) {
        if (++reported != 5)
            return;
        // This lambda runs on the worker's thread. OnStop opens a dialog, so it is posted to the
        // window's thread; a direct call would run GUI code on the worker.
        QMetaObject::invokeMethod(w, [w] { w->OnStop(); }, Qt::QueuedConnection);
        QDeadlineTimer deadline(20000);
        while (!questionUp && !deadline.hasExpired())
            QThread::msleep(1);
    }, Qt::DirectConnection);
    int completions = 0;
    // The signal also reports ends that are not completions, so only those with a true argument
    // are counted.
    QObject::connect(&w->fatScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [&](bool completed) {
        completions += completed ? 1 : 0;
    });
    w->StartSourceScan();
    // answered is set after exec has returned, so this waits for the question to be closed. The
    // limit is longer than the guard's 15 seconds, so a dialog nothing else closes is reported
    // through guardClosed.
    ASSERT_TRUE(waitFor([&] { return answered; }, 30000));
    finish(w);
    QObject::disconnect(hold);

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(questionUp.load());
    EXPECT_FALSE(guardClosed) << "the question stayed open after the scan's end";
    EXPECT_FALSE(w->progressPanel().resumeNotPossibleDialog()->isVisible()) << "the question closed with the scan's end";
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    // A question closed by the end of the scan must not count as a Yes: the run is reported as
    // completed, without an abort notice and with all 12 files found.
    ASSERT_NE(w->completionDialog(), nullptr) << "the end is reported as completed";
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0) << "no stop request outlives the scan";
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 12u);
    closeCompletionDialog(w);
}
