// The results window's frame, tool bar, layout, styles and help, and leaving
// it by Back, Home and Close during and after a scan of a real FAT image.
#include "results_window_fixture.h"

#include "platform/settings_store.h"
#include "results/preferences_link.h"
#include "results/window_styles.h"
#include "found/found_entry_store.h"
#include "widgets/message_dialogs.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/slide_switch.h"
#include "widgets/tests/url_capture.h"
#include "tests/support/scan_stop.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMovie>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <atomic>

namespace {

// The scan-information subsystem as the window sees it: records the saves
// asked for and answers as told.
class RecordingScanInfoLink : public ScanInfoLink {
public:
    // Keeps the follow-up code, which tells what is to happen once the save ends: the tests below
    // see 0 from closing and 1 from Back. It never reports an end itself; a test that needs one
    // calls scanInfoSaveEnded(). With startsSave false it answers as if no save had begun.
    bool startSave(ScanResults&, int followUp) override
    {
        saves.push_back(followUp);
        return startsSave;
    }
    bool startLoad(ScanResults&, const QString& path) override
    {
        loads << path;
        return true;
    }
    std::vector<int> saves;
    QStringList loads;
    bool startsSave = true;
};

// Answers every question of the window with the button `pick` chooses
// (null: the question is left without a button) and records what was asked.
struct QuestionAnswerer {
    // Called anew for each question, so a test can change its answer between two steps without
    // installing again.
    std::function<QPushButton*(ExtendedMessageDlg*)> pick;
    QStringList asked;
    // Has one entry per question, at the same index as its text in asked.
    QList<QStringList> buttons;

    // The window's seam keeps a pointer to this object, so the object must live until the last
    // question of the test has been asked.
    void install(ScanResults* w)
    {
        w->seams().runQuestion = [this](ExtendedMessageDlg* d) {
            // simplified() turns line breaks and runs of blanks into single blanks, so the
            // expected texts can be written on one line.
            asked << d->textEdit->toPlainText().simplified();
            QStringList shown;
            // The names are recorded in this fixed order, whatever the dialog's layout. isHidden()
            // is asked because the dialog itself is not shown here, which would make isVisible()
            // false for all of them.
            for (QPushButton* b : {d->ProceedButton, d->YesButton, d->NoButton, d->CancelButton})
                if (!b->isHidden())
                    shown << b->objectName();
            buttons << shown;
            QPushButton* b = pick ? pick(d) : nullptr;
            // No button stands for a question closed without an answer, reported as not accepted.
            if (!b)
                return false;
            b->setChecked(true);
            return true;
        };
    }
};

QPushButton* yes(ExtendedMessageDlg* d) { return d->YesButton; }
QPushButton* no(ExtendedMessageDlg* d) { return d->NoButton; }
QPushButton* cancel(ExtendedMessageDlg* d) { return d->CancelButton; }

const QString kSaveQuestion =
    QStringLiteral("Save Scan Information? Click Yes if you wish to resume recovery at a later stage.");
const QString kLossWarning = QStringLiteral(
    "Scan result will be lost if you move away from this page. Are you sure to close this screen?");
const QString kCloseQuestion = QStringLiteral("Do you want to close Quorvex Data Recovery ?");

// Visible strip items, in strip order.
QList<QWidget*> shownItems(const ScanResults& w)
{
    // Asks isHidden(), not isVisible(): several tests never show the window, and in a hidden
    // window no child counts as visible.
    QList<QWidget*> out;
    for (const auto& s : w.windowFrame().toolStripSchedule())
        if (!s.item->isHidden())
            out << s.item;
    return out;
}

} // namespace

class ResultsFrameTest : public ResultsWindowTest {
protected:
    // The old settings are destroyed before the new ones are built. A plain assignment would build
    // the new ones first, so the two would overlap and the older one would be taken down last.
    // Call this before making the window whose titles depend on it.
    void useProductSettings(const QByteArray& ini)
    {
        settings.reset();
        settings = std::make_unique<ScopedSettings>(ini);
    }
};

// ---------------------------------------------------------------------------
// Tool bar

TEST_F(ResultsFrameTest, TheStripOpensLeftToRightAndClosesRightToLeftOnItsTimetable)
{
    for (bool withLab : {false, true}) {
        SCOPED_TRACE(withLab ? "with laboratory services" : "without");
        GlobalAppInstance().ui.LabServiceEnabled = withLab ? 1 : 0;
        ScanResults w;
        // The flag matters while the window is being built; it is global, so it is cleared at once
        // and does not reach the next window.
        GlobalAppInstance().ui.LabServiceEnabled = 0;
        ASSERT_EQ(w.windowFrame().labServicesButton() != nullptr, withLab);
        const auto& schedule = w.windowFrame().toolStripSchedule();
        // The laboratory button adds one item to the usual ten.
        const std::size_t n = withLab ? 11 : 10;
        ASSERT_EQ(schedule.size(), n);
        EXPECT_EQ(schedule.front().item, w.windowFrame().toolBarSeparators()[0]);
        EXPECT_EQ(schedule[1].item, w.windowFrame().backButton());
        EXPECT_EQ(schedule.back().item, w.windowFrame().toolBarSeparators()[3]);
        EXPECT_TRUE(shownItems(w).isEmpty()) << "the strip starts closed";

        // Opening: one more item every second step, from step 2 on.
        w.windowFrame().toolBarToggleButton()->setChecked(true);
        // setChecked() does not send clicked(), so the slot is called by hand. It takes the
        // direction from the toggle's state, which therefore has to be set first.
        w.OnFlatMenuClicked();
        ASSERT_TRUE(w.windowFrame().toolBarTimer()->isActive());
        for (int step = 1; step <= 25; ++step) {
            w.OnToolBarTimerSlot();
            // Integer halves: steps 2 and 3 give one item, step 20 the tenth and step 22 the
            // eleventh, so 25 steps reach the end with either strip.
            const int expected = std::min<int>(step / 2, static_cast<int>(n));
            ASSERT_EQ(shownItems(w).size(), expected) << "step " << step;
            if (expected > 0) {
                // The newest item must be the one next in the schedule; a right count alone would
                // not show the order.
                EXPECT_FALSE(schedule[static_cast<std::size_t>(expected - 1)].item->isHidden());
            }
        }
        EXPECT_FALSE(w.windowFrame().toolBarTimer()->isActive()) << "the timer stops at the end";

        // Closing: nothing goes before step 6; the last item goes first; at
        // step 24 Back and the first separator are gone.
        w.windowFrame().toolBarToggleButton()->setChecked(false);
        w.OnFlatMenuClicked();
        for (int step = 1; step <= 25; ++step) {
            w.OnToolBarTimerSlot();
            // Step 6 gives 6 / 2 - 2 = 1 item gone, step 22 gives 9 and step 24 gives 10. Ten
            // items are then used up; of eleven, two are left after step 22, and both go at step
            // 24, which is what the extra 1 on the next line stands for.
            const int gone = step < 6 ? 0 : std::min<int>(step / 2 - 2, 10);
            const int shown = static_cast<int>(n) - gone - ((withLab && step >= 24) ? 1 : 0);
            ASSERT_EQ(shownItems(w).size(), std::max(shown, 0)) << "step " << step;
        }
        EXPECT_TRUE(shownItems(w).isEmpty());
    }
}

TEST_F(ResultsFrameTest, ASecondClickRestartsTheScheduleInTheNewDirection)
{
    ScanResults w;
    w.windowFrame().toolBarToggleButton()->setChecked(true);
    w.OnFlatMenuClicked();
    for (int i = 0; i < 6; ++i)
        w.OnToolBarTimerSlot();
    // Six opening steps show 6 / 2 = 3 items.
    ASSERT_EQ(shownItems(w).size(), 3);
    // The click unchecks the toggle and restarts from position 0, closing:
    // the items shown so far go only when their closing step comes.
    w.windowFrame().toolBarToggleButton()->click();
    EXPECT_FALSE(w.windowFrame().toolBarToggleButton()->isChecked());
    EXPECT_FLOAT_EQ(w.windowFrame().toolBarPosition(), 0.0f);
    // Five closing steps hide nothing, as the first item goes at step 6. The twenty that follow
    // reach step 25, past step 24, where the last items go.
    for (int i = 0; i < 5; ++i)
        w.OnToolBarTimerSlot();
    EXPECT_EQ(shownItems(w).size(), 3);
    for (int i = 0; i < 20; ++i)
        w.OnToolBarTimerSlot();
    EXPECT_TRUE(shownItems(w).isEmpty());
}

// Every hand-over of a scan to a fresh window (a scan start from a page, a
// resume) slides its tool bar open: Back, Home, Settings, Resume, About and
// Help are there without the user opening them.
TEST_F(ResultsFrameTest, TheToolBarOpensOnEveryHandOver)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("bar.img"), true)), nullptr);
    // Steps the strip while its timer is active. The timer may be null, so it is checked first,
    // and the limit of 30 lies above the 25 steps a full run needs, so a timer that never stopped
    // could not hang the test.
    auto runStrip = [](ScanResults* w) {
        // The strip slides on its timer; its steps are run here at once.
        for (int step = 0; step < 30 && w->windowFrame().toolBarTimer() && w->windowFrame().toolBarTimer()->isActive();
             ++step)
            w->OnToolBarTimerSlot();
    };
    // The page's scan start.
    ScanResults* w = newWindow();
    // Checked before the window is shown or the scan started, so it is the hand-over itself that
    // opened the strip.
    EXPECT_TRUE(w->windowFrame().toolBarToggleButton()->isChecked());
    ASSERT_TRUE(w->windowFrame().toolBarTimer() && w->windowFrame().toolBarTimer()->isActive());
    w->show();
    scanToEnd(w);
    // The timer may have moved the strip already while the scan was awaited; the helper carries on
    // from wherever it stands.
    runStrip(w);
    EXPECT_EQ(shownItems(*w).size(), static_cast<qsizetype>(w->windowFrame().toolStripSchedule().size()));
    const results::WindowFrame& frame = w->windowFrame();
    for (QWidget* item : {static_cast<QWidget*>(frame.backButton()), static_cast<QWidget*>(frame.homeButton()),
                          static_cast<QWidget*>(frame.preferencesButton()),
                          static_cast<QWidget*>(frame.resumeRecoveryButton()),
                          static_cast<QWidget*>(frame.aboutButton()), static_cast<QWidget*>(frame.helpButton())})
        EXPECT_FALSE(item->isHidden()) << qPrintable(item->objectName());

    // The resume page's window for a saved scan, made without a page to go
    // back to.
    RecreateScanResultsPage(nullptr);
    ScanResults* resumed = GlobalAppInstance().pages.ResultWindow.get();
    // From here on w is compared but no longer used, since the global page now holds another
    // window.
    ASSERT_NE(resumed, w);
    EXPECT_TRUE(resumed->windowFrame().toolBarToggleButton()->isChecked());
    runStrip(resumed);
    EXPECT_EQ(shownItems(*resumed).size(), static_cast<qsizetype>(resumed->windowFrame().toolStripSchedule().size()));
}

// Checks what the frame holds right after construction: tool tips, sizes, the Resume menu and the
// parts that start hidden.
TEST_F(ResultsFrameTest, ToolBarParts)
{
    // The title is looked up under the language's prefix, here EN, and ends up as the laboratory
    // button's tool tip.
    useProductSettings("[General]\nEN/LabTitle=Clean Room Lab\n");
    GlobalAppInstance().ui.LabServiceEnabled = 1;
    ScanResults w;
    GlobalAppInstance().ui.LabServiceEnabled = 0;
    EXPECT_EQ(w.windowFrame().labServicesButton()->toolTip(), QStringLiteral("Clean Room Lab"));
    EXPECT_EQ(w.windowFrame().backButton()->toolTip(), QStringLiteral("Back"));
    EXPECT_EQ(w.windowFrame().preferencesButton()->toolTip(), QStringLiteral("Advanced Settings"));
    EXPECT_EQ(w.windowFrame().backButton()->size(), QSize(24, 24));
    EXPECT_EQ(w.windowFrame().homeButton()->size(), QSize(20, 20));
    ASSERT_NE(w.windowFrame().resumeRecoveryButton()->menu(), nullptr);
    const QList<QAction*> menu = w.windowFrame().resumeRecoveryButton()->menu()->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0], w.windowFrame().saveScanAction());
    EXPECT_TRUE(menu[1]->isSeparator());
    EXPECT_EQ(menu[2], w.windowFrame().resumeScanAction());
    EXPECT_EQ(w.windowFrame().saveScanAction()->text(), QStringLiteral("Save Scan"));
    EXPECT_TRUE(w.windowFrame().listFillProgress()->isHidden());
    EXPECT_TRUE(w.windowFrame().stopListingButton()->isHidden());
    EXPECT_EQ(w.windowFrame().stopListingButton()->toolTip(), QStringLiteral("Stop showing items"));
    EXPECT_TRUE(w.windowFrame().busyMovie()->isValid()) << qPrintable(w.windowFrame().busyMovie()->fileName());
    EXPECT_TRUE(w.progressPanel().scanMovie()->isValid()) << qPrintable(w.progressPanel().scanMovie()->fileName());
    // Cleared first, so that the 1 read afterwards can only come from the click, and cleared again
    // at the end because the flag is global.
    GlobalAppInstance().scan.ListFillStopRequested = 0;
    w.windowFrame().stopListingButton()->click();
    EXPECT_EQ(GlobalAppInstance().scan.ListFillStopRequested.load(), 1);
    GlobalAppInstance().scan.ListFillStopRequested = 0;
}

TEST_F(ResultsFrameTest, WithoutLaboratoryServicesTheDefaultTitleAndNoLabButton)
{
    // A LabTitle key that is there but empty gives the default title, just as if no title had been
    // set. The second window is made with the service off and has neither the laboratory button
    // nor the logo button.
    useProductSettings("[General]\nEN/LabTitle=\n");
    GlobalAppInstance().ui.LabServiceEnabled = 1;
    ScanResults w;
    GlobalAppInstance().ui.LabServiceEnabled = 0;
    EXPECT_EQ(w.windowFrame().labServicesButton()->toolTip(), QStringLiteral("Quorvex Laboratory Services"));
    ScanResults plain;
    EXPECT_EQ(plain.windowFrame().labServicesButton(), nullptr);
    EXPECT_EQ(plain.windowFrame().companyLogoButton(), nullptr);
}

TEST_F(ResultsFrameTest, HelpOpensTheScanningTopicDuringAScanAndTheResultTopicAfter)
{
    UrlCapture urls;
    ScanResults w;
    // The same window gives a different topic for each click, so the flag is read when Help is
    // pressed and not when the window is built.
    GlobalAppInstance().scan.ScanInProgress = 1;
    w.windowFrame().helpButton()->click();
    GlobalAppInstance().scan.ScanInProgress = 0;
    w.windowFrame().helpButton()->click();
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_TRUE(urls.opened[0].toString().endsWith(QStringLiteral("/help/en/topic-2.html")))
        << qPrintable(urls.opened[0].toString());
    EXPECT_TRUE(urls.opened[1].toString().endsWith(QStringLiteral("/help/en/topic-11.html")))
        << qPrintable(urls.opened[1].toString());
}

// Advanced Settings and Resume Scan go to the preferences dialog through the
// installed opener; without one they do nothing.
TEST_F(ResultsFrameTest, AdvancedSettingsAndResumeScanAskForTheDialog)
{
    ScanResults w;
    w.windowFrame().preferencesButton()->click();   // no opener: nothing happens
    std::vector<results::PreferencesEntry> asked;
    // The opener is installed globally and refers to the local list, so it has to be removed again
    // before the test returns.
    results::setPreferencesOpener([&asked](results::PreferencesEntry e) { asked.push_back(e); });
    w.windowFrame().preferencesButton()->click();
    w.windowFrame().resumeScanAction()->trigger();
    results::setPreferencesOpener({});
    EXPECT_EQ(asked, (std::vector<results::PreferencesEntry>{results::PreferencesEntry::SettingsFromResults,
                                                             results::PreferencesEntry::ResumeRecovery}));
}

TEST_F(ResultsFrameTest, MaximiseTwiceReturnsToTheNormalGeometry)
{
    ScanResults w;
    w.show();
    const QRect normal = w.geometry();
    GlobalAppInstance().ui.ResultWindowGeometry = normal;
    w.windowFrame().maximizeButton()->click();
    // The available geometry leaves out what the desktop reserves, such as a task bar, so it can
    // be smaller than the screen.
    const QRect available = w.screen()->availableGeometry();
    EXPECT_EQ(w.size(), available.size());
    w.windowFrame().maximizeButton()->click();
    EXPECT_EQ(w.geometry(), normal);
    EXPECT_EQ(w.windowFrame().titleLabel()->text(), QStringLiteral("Quorvex Data Recovery"));
}

TEST_F(ResultsFrameTest, TheMaximisedStateCarriesOverToTheNextWindow)
{
    QRect normal;
    {
        // This window is destroyed at the end of its block, before the next one is made. The
        // maximised state and the normal place therefore have to be kept outside the window.
        ScanResults first;
        first.show();
        normal = first.geometry();
        first.windowFrame().maximizeButton()->click();
    }
    // The first window is gone and the second not yet made, so the primary screen is asked
    // directly.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        ScanResults second;
        EXPECT_EQ(second.geometry(), available) << "opens maximised";
        second.show();
        second.windowFrame().maximizeButton()->click();
        EXPECT_EQ(second.geometry(), normal) << "restores to its normal place";
    }
    // The second window was restored before it went, so this one must open at the normal place and
    // not fill the screen.
    ScanResults third;
    EXPECT_EQ(third.geometry(), normal) << "a restored window is not passed on as maximised";
}

TEST_F(ResultsFrameTest, ALanguageChangeTranslatesOnlyTheFormText)
{
    ScanResults w;
    EXPECT_EQ(w.DeepScanButton()->text(), QStringLiteral("Click here"));
    setLanguage(ui::Language::German);
    // Delivers the waiting language change to the window at once, without running the whole event
    // loop.
    QCoreApplication::sendPostedEvents(&w, QEvent::LanguageChange);
    EXPECT_NE(w.DeepScanButton()->text(), QStringLiteral("Click here"));
    EXPECT_EQ(w.RecoverButton()->text(), QStringLiteral("Recover")) << "builder texts stay";
}

// ---------------------------------------------------------------------------
// Layout and styles

TEST_F(ResultsFrameTest, SizesFollowTheScale)
{
    // Sizes are cut to whole pixels, not rounded: the Stop button's width is 117 * 1.25 = 146.25,
    // so 146, and 117 * 1.75 = 204.75, so 204. The preview switch grows up to 1.5 and then keeps
    // 43 x 24, where scaling on would give a width of 50.
    struct Case {
        float scale;
        QSize stop;
        int firstColumn;
        QSize previewSwitch;
    };
    for (const Case& c : {Case{1.0f, {117, 32}, 200, {29, 16}}, Case{1.25f, {146, 40}, 250, {36, 20}},
                          Case{1.5f, {175, 48}, 300, {43, 24}}, Case{1.75f, {204, 56}, 350, {43, 24}}}) {
        SCOPED_TRACE(c.scale);
        // Set before the window is made, because the sizes checked here come from its
        // construction.
        setScale(c.scale);
        ScanResults w;
        EXPECT_EQ(w.bottomBar().stopButton()->size(), c.stop);
        EXPECT_EQ(w.panes().fileList()->header()->sectionSize(0), c.firstColumn);
        EXPECT_EQ(w.previewPane().previewSwitch()->size(), c.previewSwitch);
        EXPECT_EQ(w.previewPane().switchImage()->size(), c.previewSwitch);
        EXPECT_EQ(w.progressPanel().scanGraphFrame()->size(), QSize(210, 210)) << "the graphs keep their size";
        EXPECT_EQ(w.progressPanel().smallGraphFrame()->size(), QSize(150, 150));
        EXPECT_EQ(w.bottomBar().statusLineLabel()->height(), 1);
        // For example, at 1.25 the window is 1100 x 775.
        EXPECT_EQ(w.size(), QSize(int(880 * c.scale), int(620 * c.scale)));
    }
}

// Both trees keep their full set of columns and hide the ones not meant for the user: 12 of 17 in
// the file list, 8 of 9 in the left tree. A column index therefore counts the hidden ones too.
TEST_F(ResultsFrameTest, TheFileListShowsFiveSectionsAndTheLeftTreeOne)
{
    ScanResults w;
    QStringList shown;
    // The blanks at the start of the expected titles belong to the header texts and are compared
    // as well.
    for (int c = 0; c < w.panes().fileList()->columnCount(); ++c)
        if (!w.panes().fileList()->isColumnHidden(c))
            shown << w.panes().fileList()->headerItem()->text(c);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("           File Name"), QStringLiteral(" Type"),
                                  QStringLiteral(" Size"), QStringLiteral(" Creation Date"),
                                  QStringLiteral(" Modification Date")}));
    EXPECT_EQ(w.panes().fileList()->columnCount(), 17);
    EXPECT_EQ(w.panes().leftTree()->columnCount(), 9);
    int leftShown = 0;
    for (int c = 0; c < 9; ++c)
        leftShown += w.panes().leftTree()->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(leftShown, 1);
    EXPECT_TRUE(w.panes().leftTree()->isHeaderHidden());
}

TEST_F(ResultsFrameTest, SizesFollowTheLanguage)
{
    struct Case {
        ui::Language lang;
        QSize deepScan;
        QSize scanInfo;
    };
    for (const Case& c : {Case{ui::Language::English, {70, 32}, {550, 40}},
                          Case{ui::Language::German, {80, 32}, {535, 60}}}) {
        // A new window is made for each language; the sizes are fixed while it is built.
        setLanguage(c.lang);
        ScanResults w;
        EXPECT_EQ(w.DeepScanButton()->size(), c.deepScan);
        EXPECT_EQ(w.progressPanel().scanInfoLabel()->size(), c.scanInfo);
    }
}

TEST_F(ResultsFrameTest, AtAScaleWithoutPicturesButtonsKeepThePlainLook)
{
    // There is no picture set for this scale. A style sheet naming pictures that do not exist
    // would leave the buttons blank, so these are expected to have no sheet at all.
    setScale(1.1f);
    ScanResults w;
    for (QPushButton* b : {w.bottomBar().stopButton(), w.RecoverButton(), w.windowFrame().backButton(),
                           w.windowFrame().helpButton(), w.panes().treeViewButton(), w.windowFrame().toolBarToggleButton(),
                           w.windowFrame().closeButton()})
        EXPECT_TRUE(b->styleSheet().isEmpty()) << qPrintable(b->objectName());
    // Styles that need no picture still apply: the Deep Scan button loses its border, and both
    // trees get their scroll bar rules.
    EXPECT_EQ(w.DeepScanButton()->styleSheet(), QStringLiteral("QPushButton{border:none;}"));
    EXPECT_TRUE(w.panes().leftTree()->styleSheet().startsWith(QStringLiteral("QScrollBar:vertical")));
    EXPECT_TRUE(w.panes().fileList()->styleSheet().startsWith(QStringLiteral("QScrollBar:vertical")));
    EXPECT_TRUE(w.previewPane().label()->pixmap().isNull());
}

TEST_F(ResultsFrameTest, StylesUseThePicturesOfTheScale)
{
    // Scale 2.0 takes its pictures from the 144-DPI folder, and the preview switch keeps the 24
    // pixels it also has at 1.5 and 1.75.
    setScale(2.0f);
    ScanResults w;
    // Looks for a part of the sheet, so other rules in it can change without touching this test.
    EXPECT_THAT(w.bottomBar().stopButton()->styleSheet().toStdString(),
                ::testing::HasSubstr(":/images/RecoverPage/144-DPI/img_StopDisable.png"));
    EXPECT_THAT(w.panes().fileList()->styleSheet().toStdString(), ::testing::HasSubstr("height: 30px"));
    EXPECT_THAT(w.previewPane().previewSwitch()->styleSheet().toStdString(), ::testing::HasSubstr("height: 24px"));
    EXPECT_THAT(w.windowFrame().backButton()->styleSheet().toStdString(),
                ::testing::HasSubstr("QPushButton:disabled { border-image: url(:/images/Resources/144-DPI/img_BackDisable.png);}"));

    setScale(1.0f);
    setLanguage(ui::Language::German);
    ScanResults german;
    EXPECT_FALSE(german.previewPane().label()->pixmap().isNull());
    EXPECT_EQ(results::pictureLanguageFolder(), QStringLiteral("DE"));
    // Chinese pictures lie under "CH" (the settings code is "CN").
    auto& flags = GlobalAppInstance().ui.UiLanguage;
    // flags is a reference into the global state, so a copy is taken here and put back below;
    // otherwise later tests would run with the changed language.
    const auto saved = flags;
    flags = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(results::pictureLanguageFolder(), QStringLiteral("CH"));
    flags = saved;
}

TEST_F(ResultsFrameTest, SaveAndResumeIconsFollowTheirEnabledState)
{
    setScale(1.25f);
    ScanResults w;
    // The two actions get opposite states, so one update call covers both the enabled and the
    // disabled picture.
    w.windowFrame().saveScanAction()->setEnabled(true);
    w.windowFrame().resumeScanAction()->setEnabled(false);
    w.UpdateSaveScanButtonIcon();
    // Icons cannot be compared directly. Both sides are drawn at the same size and compared as
    // images, pixel by pixel.
    const QImage save = w.windowFrame().saveScanAction()->icon().pixmap(25, 25).toImage();
    const QImage load = w.windowFrame().resumeScanAction()->icon().pixmap(25, 25).toImage();
    EXPECT_EQ(save, QIcon(QStringLiteral(":/images/Others/120-DPI/img_SaveScanHover.png")).pixmap(25, 25).toImage());
    EXPECT_EQ(load, QIcon(QStringLiteral(":/images/Others/120-DPI/img_LoadScanDisable.png")).pixmap(25, 25).toImage());
}

// ---------------------------------------------------------------------------
// Leaving and closing

const QString kAbortQuestion = QStringLiteral("Scan cannot be resumed from the current stage. Do you wish to abort the scan?");

// Covers three states in turn: a scan flag set by hand, a worker that runs, and a list being
// filled. In none of them may the window go or the program end.
TEST_F(ResultsFrameTest, DuringAScanBackAndHomeDoNothingAndClosingAsksToStop)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("busy.img"), true)), nullptr);
    ScanResults* w = newWindow();
    QuestionAnswerer answers;
    answers.pick = no;
    answers.install(w);
    QSignalSpy back(w, &ScanResults::OnGoBack);
    w->show();
    // The scan in progress as the worker reports it.
    GlobalAppInstance().scan.ScanInProgress = 1;
    w->leaving().back();
    w->leaving().home();
    EXPECT_FALSE(w->close()) << "No to the stop question keeps the scan and the window";
    // One question for three attempts: Back and Home return without asking, and only the close
    // asked.
    EXPECT_EQ(answers.asked, QStringList{kAbortQuestion});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(applicationEnds, 0);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    GlobalAppInstance().scan.ScanInProgress = 0;

    // The same while a worker really runs.
    w->StartSourceScan();
    // The image is small, so the scan may be over before this line. The checks are made only if it
    // still runs, and the wait below copes with both cases.
    if (w->scanRunning()) {
        w->leaving().back();
        EXPECT_FALSE(w->close());
        EXPECT_EQ(back.count(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return ends > 0 && !w->scanRunning(); }));
    // A scan that found files may have opened its completion dialog; it is deleted so that it does
    // not stay up during the steps that follow.
    if (w->completionDialog())
        delete w->completionDialog();
    EXPECT_EQ(applicationEnds, 0);

    // A list being filled refuses every way out, without a question.
    answers.asked.clear();
    GlobalAppInstance().scan.ListFillInProgress = 1;
    w->leaving().back();
    EXPECT_FALSE(w->close());
    GlobalAppInstance().scan.ListFillInProgress = 0;
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_EQ(back.count(), 0);
}

namespace {

// A 64 GiB FAT32 volume made by mkfs.fat in a sparse file; empty string when
// it could not be made.
QString makeBigFat(const QString& image)
{
    {
        // Growing the file without writing to it lets the file system leave it sparse, so 64 GiB
        // take up hardly any disk space. The ll suffix is needed because 64 << 30 does not fit a
        // 32-bit int. The block closes the file before mkfs.fat opens it.
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(64ll << 30))
            return {};
    }
    QByteArray out;
    // -F 32 asks for FAT32 explicitly and does not leave the choice to the tool.
    if (testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), image}, &out) != 0)
        return {};
    return image;
}

} // namespace

// Stop answered Yes during phase 1 of a deep scan of a 64 GiB volume: the
// scan ends at once (it reads little after the stop) with "Scan aborted."
// and, having found nothing, the window goes back to the page.
TEST_F(ResultsFrameTest, StopDuringPhaseOneOfADeepScanEndsTheScanAtOnce)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString image = makeBigFat(path(QStringLiteral("big.img")));
    ASSERT_FALSE(image.isEmpty());
    ASSERT_NE(chooseImage(image), nullptr);
    // What the scan reads of the image before and after the stop: a stop
    // that took effect at once reads little more, where the phase would have
    // read on through 64 GiB.
    const testutil::ReadsAroundStop reads;
    ScanResults* w = newWindow();
    QuestionAnswerer answers;
    answers.pick = yes;
    answers.install(w);
    w->show();
    std::atomic<bool> phaseOne{false};
    // With a direct connection the function runs on the thread that sends the signal, at the
    // moment the phase starts, and not later on the GUI thread. That is why phaseOne is atomic. It
    // is a local variable, so the scan has to be over before the test returns.
    QObject::connect(fat, &ScanEngine::ResetProgress, fat, [&] {
        if (GlobalAppInstance().scan.PhaseText == QStringLiteral("Phase 1 of 7"))
            phaseOne = true;
    }, Qt::DirectConnection);
    w->StartSourceDeepScan();
    ASSERT_TRUE(waitFor([&] { return phaseOne.load(); }, 20000));
    // Runs events for a while, so that what the engine has queued so far reaches the window and
    // the Stop button's state is up to date.
    testutil::spinFor(300);
    // If the scan had already ended, the click below would prove nothing.
    ASSERT_TRUE(w->scanRunning()) << "phase 1 of a 64 GiB volume takes longer than this";
    ASSERT_TRUE(w->bottomBar().stopButton()->isEnabled());
    w->bottomBar().stopButton()->click();
    // The answer is given inside the click, through the installed seam, so the question can be
    // checked straight away.
    EXPECT_EQ(answers.asked, QStringList{kAbortQuestion});
    // The minute is just an upper limit. How quickly the stop took effect is judged by the bytes
    // read, which does not depend on the speed of the machine.
    ASSERT_TRUE(waitFor([&] { return ends > 0 && !w->scanRunning(); }, 60000)) << "the scan did not stop";
    reads.expectStopTookEffect();
    // The notice and the return to the page may still be queued when the run counts as ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Scan aborted.")});
    EXPECT_EQ(page.shown, 1);
    // The request must be gone by now, or the next scan would find it still set.
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
}

// A deep scan of a 64 GiB FAT32 volume spends long in phase 1 (the search
// for folder clusters over the whole volume). During it Stop stays enabled
// and no notice says the phase cannot be aborted; closing the window asks
// the stop question, stops the scan at once (it reads little after the
// stop) and then closes the way a window closes after a scan.
TEST_F(ResultsFrameTest, ClosingDuringPhaseOneOfADeepScanStopsTheScanAndCloses)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString image = makeBigFat(path(QStringLiteral("big.img")));
    ASSERT_FALSE(image.isEmpty());
    ASSERT_NE(chooseImage(image), nullptr);
    // What the scan reads of the image before and after the stop: a stop
    // that took effect at once reads little more, where the phase would have
    // read on through 64 GiB.
    const testutil::ReadsAroundStop reads;
    ScanResults* w = newWindow();
    QuestionAnswerer answers;
    answers.pick = yes;
    answers.install(w);
    w->show();

    std::atomic<bool> phaseOne{false};
    // Direct connection and atomic flag as in the Stop test: the function runs on the scan's own
    // thread when phase 1 begins.
    QObject::connect(fat, &ScanEngine::ResetProgress, fat, [&] {
        if (GlobalAppInstance().scan.PhaseText == QStringLiteral("Phase 1 of 7"))
            phaseOne = true;
    }, Qt::DirectConnection);
    w->StartSourceDeepScan();
    ASSERT_TRUE(waitFor([&] { return phaseOne.load(); }, 20000));
    // Whatever the engine sent so far has reached the window.
    testutil::spinFor(300);
    ASSERT_TRUE(w->scanRunning()) << "phase 1 of a 64 GiB volume takes longer than this";
    EXPECT_TRUE(w->bottomBar().stopButton()->isVisibleTo(w));
    EXPECT_TRUE(w->bottomBar().stopButton()->isEnabled()) << "Stop stays enabled in phase 1";
    EXPECT_THAT(w->progressPanel().scanInfoLabel()->text().toStdString(), ::testing::Not(::testing::HasSubstr("cannot be aborted")));

    // The answer is Yes, yet this close is still refused. The window closes by itself once the
    // worker has ended, without another close() from the test.
    EXPECT_FALSE(w->close()) << "the window waits for the scan to end";
    EXPECT_EQ(answers.asked, QStringList{kAbortQuestion});
    // The scan polls its stop flag at every 8 MiB block.
    ASSERT_TRUE(waitFor([&] { return !w->scanRunning(); }, 60000)) << "the scan did not stop";
    reads.expectStopTookEffect();
    // Nothing was found: the window then asks only whether to close.
    ASSERT_TRUE(waitFor([&] { return applicationEnds > 0; }, 5000));
    // The order matters: first the stop question during the scan, then the closing question after
    // it. The same Yes answers both.
    EXPECT_EQ(answers.asked, (QStringList{kAbortQuestion, kCloseQuestion}));
    // Stopping by closing gives no "Scan aborted." notice, unlike the Stop button.
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);
}

// Goes through the answers to the save question one after another on the same window. That works
// because Cancel, no answer and a started save all leave the window open, and No comes last.
TEST_F(ResultsFrameTest, AfterAScanBackOffersTheSaveAndLeavesOnNo)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("found.img"), true)), nullptr);
    ScanResults* w = newWindow();
    auto link = std::make_shared<RecordingScanInfoLink>();
    // Without a link of its own the window would have no subsystem to start a save, and Yes could
    // not be told from a failure.
    w->setScanInfoLink(link);
    QuestionAnswerer answers;
    answers.install(w);
    w->show();
    scanToEnd(w);
    ASSERT_GT(GlobalAppInstance().scan.FoundFileCount.load(), 0u);
    QSignalSpy back(w, &ScanResults::OnGoBack);

    // Cancel and a question left without a button stay.
    answers.pick = cancel;
    w->windowFrame().backButton()->setEnabled(true);
    w->leaving().back();
    answers.pick = nullptr;
    w->leaving().back();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(back.count(), 0);
    // Two attempts and two questions, so the scan itself asked nothing.
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_EQ(answers.asked[0], kSaveQuestion);
    EXPECT_EQ(answers.buttons[0], (QStringList{QStringLiteral("YesButton"), QStringLiteral("NoButton"),
                                               QStringLiteral("CancelButton")}));

    // Yes starts the save with the follow-up "back" and stays; the save's
    // end leaves.
    answers.pick = yes;
    w->leaving().back();
    // 1 is the follow-up for Back. The recording link never reports the save's end, so the window
    // has to stay here.
    ASSERT_EQ(link->saves, std::vector<int>{1});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(back.count(), 0);
    // The geometry is kept on every attempt.
    QSettings geometry(QFileInfo(settings->paths().userStoreFile).dir().filePath(
                           QStringLiteral("QuorvexZandrelGeometrySettings.ini")),
                       QSettings::IniFormat);
    EXPECT_FALSE(geometry.value(QStringLiteral("geometry")).toByteArray().isEmpty());

    // No leaves: the result is released, the strip closes, the page shows.
    answers.pick = no;
    // The save started above never ended, and still Back asks again and No is obeyed.
    w->leaving().back();
    // The window is hidden, not destroyed, so its frame can still be examined below.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(page.shown, 1);
    EXPECT_FALSE(w->windowFrame().toolBarToggleButton()->isChecked());
    EXPECT_TRUE(w->windowFrame().toolBarTimer() && w->windowFrame().toolBarTimer()->isActive())
        << "the strip slides shut";
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u);
    EXPECT_EQ(driveListReloads, 0) << "a live volume needs no refresh";
}

// The test plays the part of the subsystem: Back with Yes starts a save, and the test then reports
// its end by hand, first aborted and then completed.
TEST_F(ResultsFrameTest, TheSaveEndLeavesTheWayItWasAskedFor)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("save.img"), true)), nullptr);
    ScanResults* w = newWindow();
    auto link = std::make_shared<RecordingScanInfoLink>();
    w->setScanInfoLink(link);
    QuestionAnswerer answers;
    answers.pick = yes;
    answers.install(w);
    w->show();
    scanToEnd(w);
    QSignalSpy back(w, &ScanResults::OnGoBack);
    w->leaving().back();
    // The first argument is the follow-up code startSave() was given, the second whether the save
    // was completed. With false the result is still unsaved, so leaving now would lose it.
    w->leaving().scanInfoSaveEnded(1, false);
    EXPECT_TRUE(w->isVisible()) << "an aborted save stays";
    w->leaving().scanInfoSaveEnded(1, true);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(back.count(), 1);
}

// Goes through the button itself and not through leaving().home(), so the connection between the
// two is covered as well.
TEST_F(ResultsFrameTest, HomeAfterAScanLeavesWithoutGoingBack)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("home.img"), true)), nullptr);
    ScanResults* w = newWindow();
    QuestionAnswerer answers;
    answers.pick = no;
    answers.install(w);
    w->show();
    scanToEnd(w);
    QSignalSpy back(w, &ScanResults::OnGoBack);
    // A disabled button ignores click(), and the test would then pass through nothing.
    w->windowFrame().homeButton()->setEnabled(true);
    w->windowFrame().homeButton()->click();
    EXPECT_EQ(answers.asked, QStringList{kSaveQuestion});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(back.count(), 0) << "Home does not go back to the location page";
    EXPECT_EQ(page.shown, 0);
}

// Closes the same window three times, with Yes, Cancel and No. The program may end only at the
// third.
TEST_F(ResultsFrameTest, ClosingAfterAScanOffersTheSaveThenEndsTheProgram)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("close.img"), true)), nullptr);
    ScanResults* w = newWindow();
    auto link = std::make_shared<RecordingScanInfoLink>();
    link->startsSave = false;   // the user cancels the file dialog
    w->setScanInfoLink(link);
    QuestionAnswerer answers;
    answers.install(w);
    w->show();
    scanToEnd(w);

    answers.pick = yes;
    EXPECT_FALSE(w->close());
    // 0 is the follow-up for closing, where Back gives 1.
    EXPECT_EQ(link->saves, std::vector<int>{0});
    // State 1 means the result is still unsaved; a completed save sets 2, after which closing asks
    // nothing.
    EXPECT_EQ(GlobalAppInstance().scan.SaveScanState, 1) << "a later close asks again";
    answers.pick = cancel;
    EXPECT_FALSE(w->close());
    EXPECT_EQ(applicationEnds, 0);

    // No: clean-up, no consultation offer (not enabled), the program ends.
    answers.pick = no;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(applicationEnds, 1);
    // One question per close, so neither the failed save nor Cancel silenced the next one.
    EXPECT_EQ(answers.asked.size(), 3);
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u);
}

// Without a test's answers the closing question is opened without waiting:
// the close is refused while it is up, Cancel keeps the window, and No
// closes it again and ends the program.
TEST_F(ResultsFrameTest, AnOpenedClosingQuestionClosesTheWindowAgainOnceAnswered)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("asked.img"), true)), nullptr);
    ScanResults* w = newWindow();
    w->show();
    scanToEnd(w);
    // With this seam set, the question would be answered inside close() and never be opened.
    ASSERT_FALSE(w->seams().runQuestion);
    // Finds the dialog that is up. Dialogs of earlier questions may still be children of the
    // window, so being visible is what decides.
    const auto openQuestion = [w]() -> ExtendedMessageDlg* {
        for (ExtendedMessageDlg* d : w->findChildren<ExtendedMessageDlg*>())
            if (d->isVisible())
                return d;
        return nullptr;
    };
    // Cancel has to come first, because No ends the program and leaves no window to ask again.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "No" : "Cancel");
        EXPECT_FALSE(w->close()) << "the close waits for the answer";
        ExtendedMessageDlg* question = openQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->textEdit->toPlainText().simplified(), kSaveQuestion);
        EXPECT_EQ(applicationEnds, 0);
        (leave ? question->NoButton : question->CancelButton)->click();
        // The answer is worked off by the event loop after the click. The wait asks for both the
        // dialog gone and the expected number of program ends: 0 after Cancel, 1 after No.
        ASSERT_TRUE(testutil::spinUntil([&] { return !openQuestion() && applicationEnds == (leave ? 1 : 0); }));
        EXPECT_EQ(w->isVisible(), !leave);
    }
    EXPECT_EQ(GlobalAppInstance().store.FoundEntries->size(), 0u) << "cleaned up before the program ended";
}

TEST_F(ResultsFrameTest, AfterACompletedSaveTheNextCloseEndsWithoutAQuestion)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("saved.img"), true)), nullptr);
    ScanResults* w = newWindow();
    w->setScanInfoLink(std::make_shared<RecordingScanInfoLink>());
    QuestionAnswerer answers;
    answers.pick = yes;
    answers.install(w);
    w->show();
    scanToEnd(w);
    // Yes starts the save, and the close is refused until its end is reported.
    EXPECT_FALSE(w->close());
    // The save ends completed: the window closes again and the program ends.
    w->leaving().scanInfoSaveEnded(0, true);
    EXPECT_EQ(GlobalAppInstance().scan.SaveScanState, 2);
    // The test did not call close() again: reporting the end with follow-up 0 was enough to close
    // the window.
    EXPECT_EQ(applicationEnds, 1);
    // Still the single question from the first close, so the second one asked nothing.
    EXPECT_EQ(answers.asked.size(), 1);
}

TEST_F(ResultsFrameTest, AScanThatFoundNothingLeavesAtOnceAndClosingAsksOnlyToClose)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    // With false the image holds nothing to find, which the count of 0 checked below confirms.
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("empty.img"), false)), nullptr);
    ScanResults* w = newWindow();
    QuestionAnswerer answers;
    answers.pick = no;
    answers.install(w);
    w->show();
    scanToEnd(w);
    ASSERT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 0u);
    EXPECT_FALSE(w->close()) << "No keeps the window";
    EXPECT_EQ(answers.asked, QStringList{kCloseQuestion});
    // There is no Cancel here, unlike in the save question, as there is no result to keep.
    // value(0) gives an empty list if nothing was asked, so the comparison fails cleanly where an
    // index would be out of range.
    EXPECT_EQ(answers.buttons.value(0), (QStringList{QStringLiteral("YesButton"), QStringLiteral("NoButton")}));
    QSignalSpy back(w, &ScanResults::OnGoBack);
    w->leaving().back();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(answers.asked.size(), 1) << "Back asks nothing";
}

TEST_F(ResultsFrameTest, ARaidSourceGetsTheLossWarningOnEveryWayAndHomeRefreshesTheDrives)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("raid.img"), true)), nullptr);
    ScanResults* w = newWindow();
    QuestionAnswerer answers;
    answers.install(w);
    w->show();
    scanToEnd(w);
    GlobalApp& app = GlobalAppInstance();
    // Set after the scan, so an ordinary image can be scanned and only the ways out see a RAID
    // source.
    app.raid.RaidSourceActive = 1;

    answers.pick = no;
    w->leaving().back();
    w->leaving().home();
    EXPECT_FALSE(w->close());
    // The loss warning takes the place of the save question, and with No all three ways leave the
    // window where it was.
    EXPECT_EQ(answers.asked, (QStringList{kLossWarning, kLossWarning, kLossWarning}));
    EXPECT_TRUE(w->isVisible());

    // Back keeps the RAID source for the page it returns to.
    answers.pick = yes;
    QSignalSpy back(w, &ScanResults::OnGoBack);
    w->leaving().back();
    EXPECT_EQ(back.count(), 1);
    // The page Back returns to still needs the source, so neither the flag nor the drive list is
    // touched.
    EXPECT_EQ(app.raid.RaidSourceActive.load(), 1);
    EXPECT_EQ(driveListReloads, 0);

    // Home refreshes the drive list and forgets the source.
    w->show();
    // Back has hidden the window, so it is shown again for this second way out; the answer is
    // still Yes.
    w->leaving().home();
    EXPECT_EQ(driveListReloads, 1);
    EXPECT_EQ(app.raid.RaidSourceActive.load(), 0);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
}

// A loaded scan is already on disk, so Save Scan is disabled and Back sends OnGoResultBack where a
// fresh scan sends OnGoBack.
TEST_F(ResultsFrameTest, ALoadedScanGoesBackToTheResumePage)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    ASSERT_NE(chooseImage(makeFat(QStringLiteral("loaded.img"), true)), nullptr);
    ScanResults* w = newWindow();
    auto link = std::make_shared<RecordingScanInfoLink>();
    w->setScanInfoLink(link);
    QuestionAnswerer answers;
    // Yes is chosen on purpose: if the save were offered after all, it would show up in
    // link->saves.
    answers.pick = yes;
    answers.install(w);
    w->show();
    scanToEnd(w);
    const QString path = QStringLiteral("/a/very/long/path/to/a/saved/scan/information/file/that/does/not/fit/"
                                        "into/the/label/of/the/source/at/all/scan.DAT");
    w->leaving().startLoadScanInfo(path);
    EXPECT_EQ(link->loads, QStringList{path});
    EXPECT_FALSE(w->windowFrame().saveScanAction()->isEnabled());
    // The label holds a shortened path ending in an ellipsis, the character 0x2026, so the tool
    // tip is where the full path can be read.
    EXPECT_EQ(w->progressPanel().lookingInValue()->toolTip(), path);
    EXPECT_TRUE(w->progressPanel().lookingInValue()->text().endsWith(QChar(0x2026)));

    // Even with a RAID flag still set, Back returns to the resume page.
    GlobalAppInstance().raid.RaidSourceActive = 1;
    QSignalSpy back(w, &ScanResults::OnGoBack);
    QSignalSpy resultBack(w, &ScanResults::OnGoResultBack);
    w->leaving().back();
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(resultBack.count(), 1);
    EXPECT_TRUE(link->saves.empty()) << "a loaded scan is never offered the save";
}

TEST_F(ResultsFrameTest, TheHistoryOfSavedScansIsARingOfTen)
{
    ScanResults w;
    // Ten slots, numbered from 1: the eleventh file goes to slot (11 - 1) % 10 + 1 = 1 and
    // replaces the first, while slots 2 to 10 keep files 2 to 10.
    for (int i = 1; i <= 11; ++i)
        w.leaving().rememberScanInfoFile(QStringLiteral("/scans/%1.DAT").arg(i));
    settings->reload();
    const platform::SettingsStore& s = platform::settings();
    // The count goes on past ten and so tells which slot is next; the stored size stays at 10.
    EXPECT_EQ(s.userValue(QStringLiteral("SaveScanInformationCount")).toInt(), 11);
    EXPECT_EQ(s.userValue(QStringLiteral("SaveScanInformation/size")).toInt(), 10);
    EXPECT_EQ(s.userValue(QStringLiteral("SaveScanInformation/1/SaveScanInformation")).toString(),
              QStringLiteral("/scans/11.DAT"));
    EXPECT_EQ(s.userValue(QStringLiteral("SaveScanInformation/2/SaveScanInformation")).toString(),
              QStringLiteral("/scans/2.DAT"));
    EXPECT_EQ(s.userValue(QStringLiteral("SaveScanInformation/10/SaveScanInformation")).toString(),
              QStringLiteral("/scans/10.DAT"));
}

TEST_F(ResultsFrameTest, WithoutAScanInformationSubsystemNoSaveStarts)
{
    ScanResults w;
    EXPECT_FALSE(w.leaving().startSaveScanInfo(3));
    // A window that was given no link holds a NoScanInfoLink and not null, so its callers need no
    // check before using it.
    EXPECT_NE(dynamic_cast<NoScanInfoLink*>(w.scanInfoLink().get()), nullptr);
    w.windowFrame().saveScanAction()->trigger();   // Save Scan asks the same link and nothing happens
    // The window was never shown, and triggering the action must not have brought it up.
    EXPECT_TRUE(w.isHidden());
}
