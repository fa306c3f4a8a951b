// The preferences dialog and its Preview page, offscreen, over private
// settings and a catalogue made here: the page slots and their sizes, the
// two title modes, how every page and the results window open it, the close
// paths (settings written, a new active list while a scan keeps its own),
// Add File Type with each of its outcomes, the preview switch from first
// start to the next results window and scan, and renders of every page in
// every language (ctest runs the render case at 96, 120 and 144 DPI).
#include "page_fixture.h"
#include "pages/drive_list_window.h"
#include "pages/preferences_window.h"
#include "pages/resume_recovery.h"
#include "platform/settings_store.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "settings/advance_preference.h"
#include "settings/file_list_settings.h"
#include "settings/general_preference.h"
#include "settings/manual_header_form.h"
#include "settings/sample_header_form.h"
#include "settings/signature_catalogue.h"
#include "settings/update_preference.h"
#include "tests/support/test_util.h"
#include "widgets/help.h"
#include "widgets/scaling.h"
#include "widgets/tests/url_capture.h"
#include "widgets/slide_switch.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"
#include "widgets/tests/notice_watch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds one built-in, selected record whose fields follow from its position. Position 5 gives the
// name "Type 005", the extension "t5", the type id 5 and the group 6. Positions must stay below
// 256: the type id and the third header byte are casts to eight bits and would repeat from there
// on.
SignatureRecord catalogueRecord(int position)
{
    SignatureRecord r;
    // Padding to three digits keeps the names the same length and makes their text order the same
    // as their number order, up to position 999.
    r.typeName = QByteArray("Type ") + QByteArray::number(position).rightJustified(3, '0');
    r.typeNameLength = static_cast<std::uint32_t>(r.typeName.size());
    r.extension = QByteArray("t") + QByteArray::number(position);
    r.extensionLength = static_cast<std::uint32_t>(r.extension.size());
    r.headerLength = 4;
    // The position in the third byte is what makes each header differ, so no two records of the
    // fixture's catalogue share a signature.
    r.headerBytes = {0x51, 0x57, static_cast<std::uint8_t>(position), 0x7B};
    r.selected = 1;
    r.typeId = static_cast<std::uint8_t>(position);
    r.maxSizeKb = 2000;
    r.builtIn = 1;
    // Groups run from 1 to 8 in turn: position 7 falls in group 8 and position 8 in group 1 again.
    // With 236 records each group therefore has 29 or 30 members, so a file list page has rows to
    // show.
    r.group = static_cast<std::uint8_t>(position % 8 + 1);
    r.isMainEntry = 1;
    return r;
}

// A button of the mouse released on a widget (and pressed before it).
void click(QWidget* w, Qt::MouseButton button)
{
    // The centre is worked out from the current size, so the widget must already have its final
    // geometry when it is clicked.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The buttons argument holds what is still down after the event, hence NoButton here, while
    // the press names its own button there. sendEvent delivers both before it returns, so the
    // events can live on the stack.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs the event loop until `done` holds or three seconds pass.
template <typename F> bool waitFor(F done)
{
    QElapsedTimer t;
    t.start();
    // The 5 is an upper limit in milliseconds for one pass, not a pause. With nothing pending the
    // call returns at once and the condition is simply asked again.
    while (!done() && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so a condition that came true in the very last pass still
    // counts although the time has run out.
    return done();
}

// Clicks OK on every message while it lives (and the chosen button of a
// question) and records the texts.
class MessageAnswerer {
public:
    // The name is kept as a pointer and not copied, so it has to outlive the object. A string
    // literal, as the tests pass, does.
    explicit MessageAnswerer(const char* questionButton = "CancelButton") : m_question(questionButton)
    {
        // A modal message runs its own event loop inside the call that opened it, and the timer
        // still fires in there. That is how a click can be answered while the test itself is
        // blocked in it. The timer is a member, so the connection ends with the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // The preferences dialog is application modal too and would otherwise be taken for a
            // message. Windows that NoticeWatch has already taken are passed over, as the watch
            // below records those.
            if (!w || !w->isVisible() || qobject_cast<QPreferencesMainWindow*>(w) || NoticeWatch::taken(w))
                return;
            // Recorded before the click, since the click may close the window and take its text
            // along. A window that is still open at the next tick is recorded again, so the list
            // can hold the same text twice.
            record(w);
            // Only a window with this object name is treated as a question and gets the chosen
            // button. Other windows get their OK button, and one without the wanted button is left
            // open.
            const bool question = w->objectName() == QLatin1String("ExtendedMsg");
            if (auto* b = w->findChild<QPushButton*>(QLatin1String(question ? m_question : "OkButton")))
                b->click();
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    void record(const QWidget* w)
    {
        // A window without this text view still adds an entry, an empty one, so a test waiting for
        // the list to fill does not hang on it.
        const auto* view = w->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        texts.append(view ? view->toPlainText().trimmed() : QString());
    }

    const char* m_question;
    // Declared after the texts, so it is destroyed before them and no late tick can append to a
    // list that is gone.
    QTimer m_timer;
    // Notices are recorded as they open (their callers do not wait).
    NoticeWatch m_notices{[this](QDialog* d) { record(d); }};
};

// Each test gets a fresh object with its own folder and settings, but the application object is
// one for the whole process. SetUp therefore fills the parts of it that the dialog uses, and
// TearDown puts them back for the next test.
class PreferencesWindowTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        ASSERT_TRUE(dir.isValid());
        std::vector<SignatureRecord> records;
        // The count and the positions matter to the tests: 236 is the size they expect after a
        // refused addition, 237 after a successful one, and the type ids 0 to 235 are summed up by
        // the close test.
        for (int i = 0; i < 236; ++i)
            records.push_back(catalogueRecord(i));
        ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("FileSignatures.cfg")),
                                        EncodeSignatureCatalogue(records)));
        app.product.SignatureFilePath = dir.filePath(QStringLiteral("FileSignatures.cfg"));
        // The "data" folder is not made here. Tests make a write fail by putting a plain file of
        // that name in its place, so the folder must not exist beforehand.
        app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("data/FileSignatures.cfg"));
        // The code of the last addition lives in the global store and would otherwise carry over
        // from a test that ran before.
        app.store.AddHeaderError = 0;
        app.ui.LanguageButtonShown = 1;
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    }
    void TearDown() override
    {
        // The opener goes first, so nothing can ask for a dialog through it while the pointer to
        // that dialog is being cleared.
        results::setPreferencesOpener({});
        app.pages.PreferencesWindow = nullptr;
        app.product.SignatureFilePath.clear();
        app.product.UserSignatureFilePath.clear();
        app.store.SignatureList.clear();
        // Drops the store's own reference to the snapshot. The global object outlives the fixture,
        // so a list left here would show up in the next test.
        app.store.ActiveSignatureList = nullptr;
        PageTest::TearDown();
    }

    // A dialog made the way the home page makes it: published and reachable
    // from the results window.
    std::unique_ptr<QPreferencesMainWindow> makeDialog()
    {
        // The caller owns the dialog; the application gets a plain pointer to it. Making a second
        // dialog publishes that one in place of the first, so pages then open the newer one.
        auto dialog = std::make_unique<QPreferencesMainWindow>();
        app.pages.PreferencesWindow = dialog.get();
        results::setPreferencesOpener(&pages::openPreferencesWindow);
        // Stands in for the real message window, which would need an answer. Heading and body are
        // joined with a bar so that one string comparison checks both, and the list lives in the
        // fixture, which outlasts the dialog.
        dialog->showMediumMessage = [this](const QString& heading, const QString& body) {
            mediumMessages.append(heading + QLatin1Char('|') + body);
        };
        return dialog;
    }

    static QVariant userValue(const char* key) { return platform::settings().userValue(QLatin1String(key)); }

    // The frame a page slot shows, by the order of the tool bar.
    static std::vector<QLabel*> frames(QPreferencesMainWindow& d)
    {
        // The indexes used throughout the tests come from this order: 0 Preview, 1 file list, 2
        // Add File Type, 3 Resume Recovery, 4 Update.
        return {d.form.PreviewFrame, d.form.FileListFrame, d.form.AddHeaderFrame, d.form.ResumeRecoveryFrame,
                d.form.UpdateFrame};
    }
    // Returns the index of the one frame shown, -1 when there is none and -2 when there are
    // several. With frames 0 and 3 both shown the value goes from -1 to 0 to -2, so an old page
    // left showing fails the comparison.
    static int shownFrame(QPreferencesMainWindow& d)
    {
        int shown = -1;
        // The loop asks isHidden and not isVisible, because a child of a dialog that is not on
        // screen is never visible, and the tests also look at dialogs they have not opened.
        const std::vector<QLabel*> f = frames(d);
        for (int i = 0; i < 5; ++i)
            if (!f[i]->isHidden())
                shown = shown == -1 ? i : -2;
        return shown;
    }

    // Ten samples of one extension sharing their first eight bytes.
    QStringList samples(const QString& ext)
    {
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            const QString path = dir.filePath(QStringLiteral("sample%1.%2").arg(i).arg(ext));
            QByteArray bytes("QDRSMPL1");
            // The filling starts right after the shared start and has its own letter in each file,
            // "a" in the first and "j" in the last. The common header is thus exactly eight bytes
            // and cannot be found longer.
            bytes += QByteArray(600, static_cast<char>('a' + i));
            // EXPECT and not ASSERT, because an ASSERT returns without a value and this function
            // has to return the paths.
            EXPECT_TRUE(testutil::writeFile(path, bytes));
            paths << path;
        }
        return paths;
    }

    // A reference to the process-wide object, so what a test changes through it stays changed
    // until it is set back.
    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
    QStringList mediumMessages;
};

} // namespace

// ---- the dialog ------------------------------------------------------------

TEST_F(PreferencesWindowTest, PrepareForShowOpensOnPreviewEvenAfterTheResumeLook)
{
    auto d = makeDialog();
    EXPECT_EQ(PreferencesWindowInstance, d.get());
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(shownFrame(*d), 0) << "built on the Preview page";

    // This entry uses the other title mode: the page's own name as the title and no tool bar. It
    // is opened first so that the later checks prove PrepareForShow undoes all of it, and not just
    // that a new dialog looks right.
    d->OpenFrom(results::PreferencesEntry::ResumeRecovery);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->TitleLabel->text(), QStringLiteral("Resume Recovery"));
    EXPECT_EQ(shownFrame(*d), 3);
    // The casts give the list one element type; a braced list of mixed pointer types cannot be
    // deduced in a range for.
    for (QWidget* w : {static_cast<QWidget*>(d->PreviewOptionButton), static_cast<QWidget*>(d->FileListOptionButton),
                       static_cast<QWidget*>(d->AddFileTypeOptionButton),
                       static_cast<QWidget*>(d->ResumeRecoveryOptionButton),
                       static_cast<QWidget*>(d->UpdateOptionButton), static_cast<QWidget*>(d->ToolBarIconStrip),
                       static_cast<QWidget*>(d->ToolBarLeftStrip)})
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(d->ToolBarRightStrip->height(), 1) << "a thin line instead of the tool bar";
    EXPECT_EQ(d->size(), QSize(462, 452));
    d->hide();

    d->PrepareForShow();
    EXPECT_EQ(d->TitleLabel->text(), QStringLiteral("Advanced Settings"));
    EXPECT_EQ(shownFrame(*d), 0);
    EXPECT_TRUE(d->PreviewOptionButton->isChecked());
    EXPECT_FALSE(d->ToolBarIconStrip->isHidden());
    // The strip is 230 wide while the Languages button is there, and 200 without it, as the test
    // of that button's flag checks.
    EXPECT_EQ(d->ToolBarIconStrip->size(), QSize(230, 40));
    EXPECT_EQ(d->ToolBarRightStrip->minimumHeight(), 40);
    EXPECT_EQ(d->size(), QSize(462, 340));
    EXPECT_TRUE(d->LanguagesButton->isEnabled());
    EXPECT_TRUE(d->AddHeaderPage->form.DonotKnowRadioButton->isChecked()) << "the file-type form is reset";
}

// Walks through the slots directly and checks the frame, the checked button, the size and the "Add
// File Type" button after each. Sizes are given at scale 1.0 and passed through ui::scaled, so the
// same table serves both rounds.
TEST_F(PreferencesWindowTest, EachPageSlotShowsItsPageAtItsSize)
{
    auto d = makeDialog();
    // Preview stands last in the table on purpose: a new dialog already shows it, so as the first
    // row it would pass even if its slot did nothing.
    const struct {
        void (QPreferencesMainWindow::*slot)();
        QPushButton* QPreferencesMainWindow::*button;
        int frame;
        QSize size;
        bool addButton;
    } cases[] = {
        {&QPreferencesMainWindow::OnFileListOptions, &QPreferencesMainWindow::FileListOptionButton, 1, {462, 540}, false},
        {&QPreferencesMainWindow::OnAdvancedOptions, &QPreferencesMainWindow::AddFileTypeOptionButton, 2, {473, 496}, true},
        {&QPreferencesMainWindow::OnResumeRecoveryOptions, &QPreferencesMainWindow::ResumeRecoveryOptionButton, 3,
         {462, 452}, false},
        {&QPreferencesMainWindow::OnUpdateOptions, &QPreferencesMainWindow::UpdateOptionButton, 4, {462, 284}, false},
        {&QPreferencesMainWindow::OnGeneralOptions, &QPreferencesMainWindow::PreviewOptionButton, 0, {462, 340}, false},
    };
    for (float scale : {1.0f, 1.1f}) {
        setScale(scale);
        // Made after the scale is set, so that its construction already uses it. The dialog from
        // before the loop stays at the scale it was built with and is used again at the end.
        auto dialog = makeDialog();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.frame);
            (dialog.get()->*c.slot)();
            EXPECT_EQ(shownFrame(*dialog), c.frame);
            EXPECT_TRUE((dialog.get()->*c.button)->isChecked());
            // Counting the checked buttons shows that the previous page's button was released; the
            // check above alone would also pass with two of them down.
            int checked = 0;
            for (QPushButton* b : {dialog->PreviewOptionButton, dialog->FileListOptionButton,
                                   dialog->AddFileTypeOptionButton, dialog->ResumeRecoveryOptionButton,
                                   dialog->UpdateOptionButton})
                checked += b->isChecked() ? 1 : 0;
            EXPECT_EQ(checked, 1);
            const QSize want(ui::scaled(c.size.width()), ui::scaled(c.size.height()));
            EXPECT_EQ(dialog->size(), want);
            EXPECT_EQ(dialog->BorderFrame->size(), want);
            EXPECT_FALSE(dialog->CloseButton->isHidden());
            EXPECT_EQ(!dialog->AddFileTypeButton->isHidden(), c.addButton);
        }
        // At a scale with no image set the buttons carry no pictures.
        EXPECT_EQ(dialog->PreviewOptionButton->styleSheet().isEmpty(), scale != 1.0f);
    }
    setScale(1.0f);
    // The Edit tab hides "Add File Type", the Add tab shows it again.
    d->OnAdvancedOptions();
    // Index 1 is the Edit tab. Calling the slot again has to bring back index 0 as well as the
    // button, so a user who returns to the page starts on the Add tab.
    d->AddHeaderPage->form.tabWidget->setCurrentIndex(1);
    EXPECT_TRUE(d->AddFileTypeButton->isHidden());
    d->OnAdvancedOptions();
    EXPECT_EQ(d->AddHeaderPage->form.tabWidget->currentIndex(), 0);
    EXPECT_FALSE(d->AddFileTypeButton->isHidden());
}

TEST_F(PreferencesWindowTest, EscapeIsIgnoredAndTheLanguagesButtonFollowsItsFlag)
{
    auto d = makeDialog();
    d->OpenFrom(results::PreferencesEntry::Settings);
    // Escape rejects an ordinary QDialog and hides it. Here that would go around the close paths
    // that write the settings, so the key must leave the window open.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d.get(), &escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->LanguagesButton->isHidden());
    d->hide();

    app.ui.LanguageButtonShown = 0;
    // A second dialog is made because the flag's effect is checked on one built while it is off;
    // the first was built with it on.
    auto without = makeDialog();
    EXPECT_TRUE(without->LanguagesButton->isHidden());
    without->PrepareForShow();
    EXPECT_EQ(without->ToolBarIconStrip->size(), QSize(200, 40));
    app.ui.LanguageButtonShown = 1;

    // The language menu of the run-time switch hangs on the button.
    QMenu menu;
    // QPushButton does not take ownership of its menu. The menu is declared after the dialog, so
    // it is destroyed first, and QPushButton drops its pointer to it.
    d->AttachLanguageMenu(&menu);
    EXPECT_EQ(d->LanguagesButton->menu(), &menu);
}

// The geometry is a flat array read by index. Indexes 10 to 13 are the Preview frame and follow
// the language, while the other values checked here must come out the same in each round.
TEST_F(PreferencesWindowTest, GeometryVariantsDifferOnlyInThePreviewFrame)
{
    const struct {
        ui::Language lang;
        std::array<int, 4> preview;
    } cases[] = {{ui::Language::English, {4, 40, 455, 480}}, {ui::Language::German, {4, 40, 455, 480}},
                 {ui::Language::Italian, {4, 31, 455, 340}}, {ui::Language::Chinese, {4, 31, 455, 340}},
                 {ui::Language::French, {4, 31, 455, 314}},  {ui::Language::Spanish, {4, 31, 455, 314}},
                 {ui::Language::Japanese, {4, 40, 455, 480}}};
    for (const auto& c : cases) {
        // All flags clear means English. Another language has its flag at its enum value minus
        // one, so the flags are cleared in each round to leave just one of them set.
        app.ui.UiLanguage = {};
        if (c.lang != ui::Language::English)
            app.ui.UiLanguage[static_cast<int>(c.lang) - 1] = 1;
        const QPreferencesMainWindow::Geometry g = QPreferencesMainWindow::geometryForLanguage();
        // The extra parentheses are needed: without them the preprocessor would split the macro's
        // arguments at the commas inside the template brackets and braces.
        EXPECT_EQ((std::array<int, 4>{g[10], g[11], g[12], g[13]}), c.preview) << static_cast<int>(c.lang);
        EXPECT_EQ(g[0], 427);
        EXPECT_EQ(g[1], 500);
        EXPECT_EQ((std::array<int, 4>{g[2], g[3], g[4], g[5]}), (std::array<int, 4>{4, 31, 471, 388}));
        EXPECT_EQ((std::array<int, 4>{g[18], g[19], g[20], g[21]}), (std::array<int, 4>{4, 31, 455, 184}));
    }
    // The flags belong to the global object, so they are cleared again to leave English for what
    // runs next.
    app.ui.UiLanguage = {};
}

// One dialog serves all the openers in turn, each closed before the next. That order also checks
// that an opener sets the page, title and Languages button itself and does not inherit them from
// the one before.
TEST_F(PreferencesWindowTest, PagesAndTheResultsWindowOpenItAtTheirPage)
{
    auto d = makeDialog();
    ScanResults results;
    results.OnPreferences();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shownFrame(*d), 0);
    EXPECT_FALSE(d->LanguagesButton->isEnabled()) << "no language change while results are shown";
    d->CloseButton->click();
    EXPECT_FALSE(d->isVisible());

    DriveListWindow location;
    location.SettingsButton->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shownFrame(*d), 0);
    EXPECT_EQ(d->TitleLabel->text(), QStringLiteral("Advanced Settings"));
    // The results window has just left this button disabled on the same dialog, so it being
    // enabled shows that opening from here sets it anew.
    EXPECT_TRUE(d->LanguagesButton->isEnabled());
    d->close();

    results.OnResumeScanWindow();
    EXPECT_EQ(shownFrame(*d), 3);
    EXPECT_EQ(d->TitleLabel->text(), QStringLiteral("Resume Recovery"));
    EXPECT_EQ(d->ResumeRecoveryPage, app.pages.ResumeRecoveryInstance);
    d->close();

    location.ResumeScanAction->trigger();
    EXPECT_EQ(shownFrame(*d), 3);
    EXPECT_EQ(d->TitleLabel->text(), QStringLiteral("Resume Recovery"));
    d->close();

    // Built while a dialog is already published. It must take that one over, since a second dialog
    // would leave the test's pointer and the home page's pointing at different windows.
    MainWindow home;
    EXPECT_EQ(app.pages.PreferencesWindow, d.get()) << "the home page keeps the one there is";
    home.SettingsButton->click();
    EXPECT_EQ(shownFrame(*d), 0);
    EXPECT_TRUE(d->LanguagesButton->isEnabled());
    d->close();
    home.ResumeScanAction->trigger();
    EXPECT_EQ(shownFrame(*d), 3);
    d->close();
}

TEST_F(PreferencesWindowTest, TheHomePageMakesTheDialogOnce)
{
    // This test does not call makeDialog, so whatever is published further down was made by the
    // home page.
    ASSERT_EQ(app.pages.PreferencesWindow, nullptr);
    {
        MainWindow home;
        ASSERT_NE(app.pages.PreferencesWindow, nullptr);
        EXPECT_EQ(PreferencesWindowInstance, app.pages.PreferencesWindow);
        QPreferencesMainWindow* first = app.pages.PreferencesWindow;
        MainWindow again;
        EXPECT_EQ(app.pages.PreferencesWindow, first);
        // True needs a registered opener. TearDown clears it after each test and makeDialog is not
        // used here, so the home page must have registered it.
        EXPECT_TRUE(results::openPreferences(results::PreferencesEntry::Settings));
        EXPECT_TRUE(first->isVisible());
        first->close();
    }
    // Deleted only after both home pages are gone. The published pointer has to be null
    // afterwards, or the next page to open the preferences would follow it to a deleted window.
    delete app.pages.PreferencesWindow;
    EXPECT_EQ(app.pages.PreferencesWindow, nullptr);
}

// Close and the window system's close both write the preview settings and
// publish a new active list; a scan that took the list before keeps it.
TEST_F(PreferencesWindowTest, EveryClosePathSavesAndPublishesANewActiveList)
{
    // The same steps run once for the Close button and once for the window's own close, so a path
    // that skips the saving fails under its trace.
    for (const bool windowSystem : {false, true}) {
        SCOPED_TRACE(windowSystem);
        auto d = makeDialog();
        // Holding this pointer keeps the snapshot alive after the store has moved on to another,
        // as a scan in progress does.
        d->OpenFrom(results::PreferencesEntry::Settings);
        // A running deep scan's snapshot, taken when it started.
        const SignatureSnapshot::Ptr scanning = app.store.ActiveSignatureList.load();
        const std::size_t scanningSize = scanning->size();
        d->OnFileListOptions();
        QTableWidget* photos = d->FileListPage->table(FileListSettings::Photo);
        ASSERT_GT(photos->rowCount(), 0);
        d->FileListPage->checkBox(FileListSettings::Photo)->click();   // the whole group off
        // Both preview settings are moved away from their first-start values, which are true for
        // this one and false for the switch. Values left at their defaults would look saved even
        // if the close wrote nothing.
        d->PreviewPage->form.PreviewCheckBox->setChecked(false);
        d->PreviewPage->TurnSwitch->setValue(100);
        // Setting the value only moves the slider. This call then takes over the end position as a
        // finished slide would, without waiting for the animation.
        d->PreviewPage->OnSetSliderImage();

        // The scan's matcher walks its list on its own thread meanwhile.
        std::atomic<bool> closed{false};
        // A plain integer is enough: the thread writes it and the test reads it only after join,
        // which orders the two.
        std::uint64_t walked = 0;
        // Keep ASSERT out of the stretch between here and the join. A failed one returns from the
        // test, and destroying a std::thread that is still joinable ends the whole program.
        std::thread matcher([&] {
            const SignatureSnapshot::Ptr mine = scanning;
            // The flag is looked at only between two walks, and the body runs at least once. So
            // the sum is that of a complete walk even if the dialog closes before the thread gets
            // going.
            do {
                std::uint64_t sum = 0;
                for (const SignatureRecord& r : *mine)
                    sum += r.typeId;
                walked = sum;
            } while (!closed.load());
        });
        if (windowSystem) {
            d->close();   // what Alt+F4 does: the close event, accepted, then hidden
        } else {
            d->CloseButton->click();
        }
        closed = true;
        matcher.join();
        // The type ids are the positions 0 to 235, so a whole walk adds up to 235 * 236 / 2 =
        // 27730. A record lost or changed during the close would give another sum.
        EXPECT_EQ(walked, 235u * 236u / 2) << "the scan walked its whole list to the end";
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(platform::settingAsBool(userValue("ShowPreviewDuringScanning")));
        EXPECT_FALSE(platform::settingAsBool(userValue("ConvertPreview")));
        const SignatureSnapshot::Ptr published = app.store.ActiveSignatureList.load();
        EXPECT_NE(published.get(), scanning.get()) << "a new list, never the scan's changed in place";
        EXPECT_LT(published->size(), scanningSize) << "the photo group is left out";
        EXPECT_EQ(scanning->size(), scanningSize) << "the scan's list is as it started";
        EXPECT_TRUE(QFile::exists(app.product.UserSignatureFilePath)) << "the choice is kept";
        // Back on for the next round.
        platform::settings().setUserValue(QStringLiteral("ConvertPreview"), true);
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
        for (SignatureRecord& r : app.store.SignatureList)
            r.selected = 1;
        // The file written by this round holds the photo group switched off. It has to go before
        // the last load, so that the next round starts from the shipped catalogue with its records
        // all selected.
        QFile::remove(app.product.UserSignatureFilePath);
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    }
}

TEST_F(PreferencesWindowTest, TheCloseEventIsAcceptedAfterSaving)
{
    auto d = makeDialog();
    d->PreviewPage->form.PreviewCheckBox->setChecked(false);
    QCloseEvent e;
    // A QCloseEvent starts out accepted, so it is ignored first. Otherwise the check below would
    // pass even if the dialog never touched the event.
    e.ignore();
    QApplication::sendEvent(d.get(), &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_FALSE(platform::settingAsBool(userValue("ConvertPreview")));
}

// Failing to write the file must not cost the user the choice for this session: the message comes
// once, and the new active list is in place regardless.
TEST_F(PreferencesWindowTest, AFailedCatalogueWriteOnCloseIsSaid)
{
    // The user's data folder cannot be made: a file stands where it would be.
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("data")), QByteArray("x")));
    auto d = makeDialog();
    QStringList said;
    d->showSmallMessage = [&said](const QString& text) { said << text; };
    d->OpenFrom(results::PreferencesEntry::Settings);
    d->OnFileListOptions();
    d->FileListPage->checkBox(FileListSettings::Photo)->click();   // a choice to keep
    const SignatureSnapshot::Ptr before = app.store.ActiveSignatureList.load();
    d->CloseButton->click();
    ASSERT_EQ(said.size(), 1);
    // The expected text comes from the same result type the program uses, so the test checks which
    // error is reported and not its wording.
    EXPECT_EQ(said[0], SignatureEditResult{SignatureEditError::WriteFailed}.message());
    EXPECT_NE(app.store.ActiveSignatureList.load().get(), before.get()) << "the list is published all the same";
}

// ---- Add File Type -----------------------------------------------------------

TEST_F(PreferencesWindowTest, AddFileTypeSucceedsAndHidesTheDialogBeforeItsMessage)
{
    auto d = makeDialog();
    d->OpenFrom(results::PreferencesEntry::Settings);
    d->OnAdvancedOptions();
    // Switches the page from the sample form to the manual one, whose fields are filled in below.
    d->AddHeaderPage->OnShowKnowWidget();
    ManuallyAddHeaderWdgt* f = d->AddHeaderPage->ManualForm;
    f->SoftwareNameLineEdit->setText(QStringLiteral("Lab Notes"));
    f->FileExtensionLineEdit->setText(QStringLiteral("labn"));
    f->MaxFileSizeLineEdit->setText(QStringLiteral("64"));
    f->HeaderLineEdit->setText(QStringLiteral("4C 41 42 4E"));
    f->AtOffsetLineEdit->setText(QStringLiteral("0"));
    // Starts as false and is set only inside the message call, so the check fails both when the
    // dialog is still visible at that moment and when no message comes.
    bool hiddenFirst = false;
    d->showMediumMessage = [&](const QString& heading, const QString& body) {
        hiddenFirst = !d->isVisible();
        mediumMessages.append(heading + QLatin1Char('|') + body);
    };
    const SignatureSnapshot::Ptr before = app.store.ActiveSignatureList.load();
    d->AddFileTypeButton->click();
    EXPECT_TRUE(hiddenFirst);
    EXPECT_EQ(mediumMessages, QStringList{QStringLiteral("New Header Added Successfully.|New header will be listed in "
                                                          "the file format group under Advanced Settings.")});
    // The 236 records of the fixture and the new one, which is appended at the end, where the next
    // line looks for it.
    ASSERT_EQ(app.store.SignatureList.size(), 237u);
    EXPECT_EQ(app.store.SignatureList.back().extension, QByteArray("labn"));
    EXPECT_NE(app.store.ActiveSignatureList.load().get(), before.get());
}

// Both cases go through the sample form with valid files, so the size is the only thing that can
// be refused. The message, the code, the open dialog and the unchanged list are checked together.
TEST_F(PreferencesWindowTest, AddFileTypeFailuresGiveTheirMessages)
{
    const QString failed = QStringLiteral("Failed to add new header.");
    const struct {
        const char* size;
        // The index in the unit box decides the second case: 3000 taken as KB would lie inside the
        // range named in the message, but at index 1 it exceeds the upper limit.
        int unit;
        int code;
        QString message;
    } cases[] = {
        {"0", 0, AddHeaderZeroAverageSize,
         failed + QStringLiteral("|New header can't be processed due to zero average size of file.")},
        {"3000", 1, AddHeaderSizeOutOfRange,
         failed + QStringLiteral("|For adding a new header, put average file size between 1 KB and 2048 MB.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto d = makeDialog();
        d->OpenFrom(results::PreferencesEntry::Settings);
        d->OnAdvancedOptions();
        AddHeaderAdvancedWdgt* s = d->AddHeaderPage->SampleForm;
        s->AddChosenFiles(samples(QStringLiteral("smp")));
        ASSERT_EQ(s->SampleFiles.size(), 10);
        s->lineEdit->setText(QLatin1String(c.size));
        s->comboBox->setCurrentIndex(c.unit);
        // The list belongs to the fixture and keeps growing, so it is emptied to compare just this
        // round's message.
        mediumMessages.clear();
        d->AddFileTypeButton->click();
        EXPECT_EQ(app.store.AddHeaderError, c.code);
        EXPECT_EQ(mediumMessages, QStringList{c.message});
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        EXPECT_EQ(app.store.SignatureList.size(), 236u);
        d->hide();
    }
}

// Code 2 (a known extension, declined) and code 4 (the form said why) show
// nothing from the dialog; a catalogue that cannot be written is said by the
// form, and nothing is reported as added.
TEST_F(PreferencesWindowTest, AddFileTypeRefusalsTheFormReportsShowNothingMore)
{
    // The rows take one refusal each: "t5" is the extension of the record at position 5, the empty
    // name leaves an entry unfilled, and the last row has valid entries but nowhere to write them.
    const struct {
        const char* name;
        const char* ext;
        bool unwritable;
        int code;
        QString formText;
    } cases[] = {
        {"Known", "t5", false, AddHeaderDuplicateDeclined, QStringLiteral("File extension already exists in the list.")},
        {"", "empty", false, AddHeaderFormReported, QStringLiteral("Please fill all the entries")},
        {"Unwritable", "unwr", true, AddHeaderFormReported, SignatureEditResult{SignatureEditError::WriteFailed}.message()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        if (c.unwritable) {
            // The blocking file stays until the test ends, so this row has to remain the last one;
            // rows after it would run with the folder blocked as well.
            ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("data")), QByteArray("x")));
        }
        auto d = makeDialog();
        // Small messages of the dialog itself are dropped, so that what the answerer records below
        // comes from the form.
        d->showSmallMessage = [](const QString&) {};
        d->OpenFrom(results::PreferencesEntry::Settings);
        d->OnAdvancedOptions();
        d->AddHeaderPage->OnShowKnowWidget();
        ManuallyAddHeaderWdgt* f = d->AddHeaderPage->ManualForm;
        f->SoftwareNameLineEdit->setText(QLatin1String(c.name));
        f->FileExtensionLineEdit->setText(QLatin1String(c.ext));
        f->MaxFileSizeLineEdit->setText(QStringLiteral("64"));
        f->HeaderLineEdit->setText(QStringLiteral("4C 41 42 4E"));
        f->AtOffsetLineEdit->setText(QStringLiteral("0"));
        mediumMessages.clear();
        {
            // Created before the click, because a message may open during it and needs someone to
            // answer. It is gone at the end of the block and cannot touch windows of the next
            // round.
            MessageAnswerer answers("CancelButton");
            d->AddFileTypeButton->click();
            // The question about a known extension is answered once the
            // answerer finds it open.
            ASSERT_TRUE(testutil::spinUntil([&] { return !answers.texts.isEmpty(); }));
            // The last text is taken since one window may have been recorded on several ticks, and
            // only its start is compared, so a question may go on after the sentence.
            EXPECT_TRUE(answers.texts.last().startsWith(c.formText)) << answers.texts.last().toStdString();
        }
        EXPECT_EQ(app.store.AddHeaderError, c.code);
        EXPECT_TRUE(mediumMessages.isEmpty());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(app.store.SignatureList.size(), 236u);
        d->hide();
    }
}

TEST_F(PreferencesWindowTest, HelpOpensTheDialogsTopic)
{
    auto d = makeDialog();
    EXPECT_EQ(d->HelpButton->toolTip(), QStringLiteral("Help"));
    // Collects the addresses the program asks to open, so that no browser is started by the test.
    UrlCapture urls;
    const struct {
        QByteArray product;
        QString expected;
    } cases[] = {
        {"[General]\nOnlineHelpLink=https://help.example.org\n",
         QStringLiteral("https://help.example.org/onlinehelp/en/data-recovery/help.html#topic-23")},
        {"", QUrl::fromLocalFile(app.product.AppDirPath + QStringLiteral("/help/en/topic-23.html")).toString()},
    };
    for (const auto& c : cases) {
        // Replaces the settings for this round only, so one round has a help link configured and
        // the other does not. The expected address is worked out under the same settings.
        ScopedSettings product(c.product);
        urls.opened.clear();
        d->HelpButton->click();
        ASSERT_EQ(urls.opened.size(), 1);
        EXPECT_EQ(urls.opened[0], ui::helpUrl(QStringLiteral("topic-23")));
        // The topic shows up in one of two ways: as the page's file name at the end of the
        // address, or as the fragment of one long page.
        EXPECT_TRUE(urls.opened[0].toString().endsWith(QStringLiteral("topic-23.html")) ||
                    urls.opened[0].fragment() == QStringLiteral("topic-23"))
            << urls.opened[0].toString().toStdString();
    }
}

TEST_F(PreferencesWindowTest, LanguageChangeRetranslatesTheDialog)
{
    auto d = makeDialog();
    EXPECT_EQ(d->AddFileTypeButton->width(), 90);
    // The dialog already exists at this point, so its texts have to be set again in place; a
    // dialog built after the change would not show that.
    setLanguage(ui::Language::German);
    EXPECT_EQ(d->CloseButton->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(d->PreviewOptionButton->toolTip(), QStringLiteral("Vorschau"));
    EXPECT_EQ(d->TitleLabel->text(), QStringLiteral("Erweiterte Einstellungen"));
    // The button is wider in German, 130 against 90, to hold the longer text. Going back to
    // English must also bring back the width, not just the words.
    EXPECT_EQ(d->AddFileTypeButton->width(), 130);
    EXPECT_EQ(d->PreviewPage->form.m_pToggleSwitchTextLabel->text(), QStringLiteral("Vorschau an"));
    setLanguage(ui::Language::English);
    EXPECT_EQ(d->CloseButton->text(), QStringLiteral("Close"));
    EXPECT_EQ(d->AddFileTypeButton->width(), 90);
}

// ---- the Preview page ------------------------------------------------------

TEST_F(PreferencesWindowTest, FirstStartWritesTheDefaultsAndShowsThem)
{
    // The settings start out empty, which is the condition for a first start. Building the dialog
    // alone must then write both defaults, without it being opened or closed.
    EXPECT_FALSE(platform::settings().hasUserValue(QStringLiteral("ShowPreviewDuringScanning")));
    auto d = makeDialog();
    EXPECT_EQ(userValue("ShowPreviewDuringScanning").toString(), QStringLiteral("false"));
    EXPECT_EQ(userValue("ConvertPreview").toString(), QStringLiteral("true"));
    GeneralPreference* p = d->PreviewPage;
    EXPECT_EQ(p->TurnSwitch->value(), 0);
    EXPECT_EQ(p->form.m_pToggleSwitchTextLabel->text(), QStringLiteral("Turn On Preview"));
    EXPECT_TRUE(p->form.PreviewCheckBox->isChecked());
    EXPECT_EQ(app.ui.PreviewDuringScanChoice, 0);
}

TEST_F(PreferencesWindowTest, AClickSlidesTheSwitchOnAndTheNextScanShowsPreviews)
{
    auto d = makeDialog();
    d->OpenFrom(results::PreferencesEntry::Settings);
    GeneralPreference* p = d->PreviewPage;
    click(p->TurnSwitch, Qt::LeftButton);
    // The click only starts the slide. No events have been processed since, so the label still has
    // its old text, and it changes once the slider arrives.
    EXPECT_EQ(p->form.m_pToggleSwitchTextLabel->text(), QStringLiteral("Turn On Preview")) << "not before it arrives";
    // Waits for the position and for the state, as the position can reach 100 before the state
    // follows.
    EXPECT_TRUE(waitFor([p] { return p->TurnSwitch->value() == 100 && p->TurnSwitch->stateByte() == 1; }));
    EXPECT_EQ(p->form.m_pToggleSwitchTextLabel->text(), QStringLiteral("Turn Off Preview"));
    EXPECT_EQ(app.ui.PreviewDuringScanChoice, 1);
    EXPECT_EQ(app.ui.GeneralSwitchOn, 1);
    EXPECT_FALSE(platform::settingAsBool(userValue("ShowPreviewDuringScanning"))) << "written when it closes";
    // A right-button click does nothing.
    click(p->TurnSwitch, Qt::RightButton);
    {
        // There is no condition to wait for when nothing should happen, so the loop runs for a
        // fixed 300 ms to give a wrongly started slide time to move the switch.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(p->TurnSwitch->value(), 100);
    d->CloseButton->click();
    EXPECT_TRUE(platform::settingAsBool(userValue("ShowPreviewDuringScanning")));

    // The next results window and the store's copy for the next scan.
    ScanResults next;
    next.PrepareScanView();
    EXPECT_EQ(next.previewPane().previewSwitch()->value(), 100);
    FoundEntryStore store(app);
    // The store works on its own copy of the settings, taken when this is called. It is therefore
    // called again after the switch has been turned off and saved.
    store.reloadSettings();
    EXPECT_TRUE(store.scanSettings().showPreviewDuringScanning);

    // Opened again, the page shows what is stored; off again and closed.
    d->OpenFrom(results::PreferencesEntry::Settings);
    EXPECT_EQ(p->TurnSwitch->value(), 100);
    click(p->TurnSwitch, Qt::LeftButton);
    EXPECT_TRUE(waitFor([p] { return p->TurnSwitch->value() == 0 && p->TurnSwitch->stateByte() == 0; }));
    EXPECT_EQ(p->form.m_pToggleSwitchTextLabel->text(), QStringLiteral("Turn On Preview"));
    d->close();
    EXPECT_FALSE(platform::settingAsBool(userValue("ShowPreviewDuringScanning")));
    store.reloadSettings();
    EXPECT_FALSE(store.scanSettings().showPreviewDuringScanning);
}

// Checks the page alone, without the dialog, in four languages whose description heights differ,
// and then its switch at double scale.
TEST_F(PreferencesWindowTest, PreviewPageGeometryFollowsTheLanguage)
{
    const struct {
        ui::Language lang;
        int descHeight;
        int frameX;
    } cases[] = {{ui::Language::English, 54, 260}, {ui::Language::German, 75, 260},
                 {ui::Language::French, 80, 215},  {ui::Language::Spanish, 61, 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lang));
        app.ui.UiLanguage = {};
        if (c.lang != ui::Language::English)
            app.ui.UiLanguage[static_cast<int>(c.lang) - 1] = 1;
        // Built anew in each round after the flags are set, because the measures are checked as
        // the constructor leaves them.
        GeneralPreference page;
        EXPECT_EQ(page.size(), QSize(460, 240));
        EXPECT_EQ(page.form.PreviewDescLabel->height(), c.descHeight);
        EXPECT_EQ(page.form.m_pTurnSwitchFrame->x(), c.frameX);
        // The switch's text shows whole in both of its forms, and its frame
        // ends inside the page.
        const QLabel* text = page.form.m_pToggleSwitchTextLabel;
        // The label changes between these two texts, and either may be the longer one in a given
        // language, so both have to fit.
        for (const QString& t : {GeneralPreference::tr("Turn On Preview"), GeneralPreference::tr("Turn Off Preview")})
            EXPECT_LE(text->fontMetrics().horizontalAdvance(t), text->contentsRect().width()) << t.toStdString();
        QFrame* frame = page.form.m_pTurnSwitchFrame;
        // The page is never shown, so its layout has not run yet. Without this call the positions
        // read below would be those from before the layout.
        frame->layout()->activate();
        EXPECT_LE(frame->x() + frame->width(), page.width() - 10);
        // QRect::right() is the last pixel inside, one less than the left edge plus the width, so
        // 1 is added to compare it with the label's outer edge.
        EXPECT_LE(text->mapTo(frame, QPoint(text->width(), 0)).x(), frame->contentsRect().right() + 1);
        EXPECT_EQ(page.form.m_pToggleSwitchLabel->size(), QSize(29, 16));
    }
    app.ui.UiLanguage = {};
    setScale(2.0f);
    GeneralPreference big;
    // The switch does not double with the scale: 29 by 16 becomes 43 by 24 at 2.0, about one and a
    // half times. The picture and the slider over it must agree on the size.
    EXPECT_EQ(big.form.m_pToggleSwitchLabel->size(), QSize(43, 24));
    EXPECT_EQ(big.TurnSwitch->size(), QSize(43, 24));
    setScale(1.0f);
}

// ---- renders -----------------------------------------------------------------

TEST_F(PreferencesWindowTest, RenderEveryPageInEveryLanguage)
{
    const RenderScreen screen = renderScreen(QStringLiteral(QDR_TEST_BINARY_DIR));
    const struct {
        const char* name;
        void (QPreferencesMainWindow::*slot)();
    } pagesToShow[] = {{"preview", &QPreferencesMainWindow::OnGeneralOptions},
                       {"file_list", &QPreferencesMainWindow::OnFileListOptions},
                       {"add_file_type", &QPreferencesMainWindow::OnAdvancedOptions},
                       {"resume_recovery", &QPreferencesMainWindow::OnResumeRecoveryOptions},
                       {"update", &QPreferencesMainWindow::OnUpdateOptions}};
    for (const ui::Language lang : testutil::kRenderLanguages) {
        setLanguage(lang);
        // A new dialog for each language, built after the change, so texts and widths set during
        // construction are in the picture too.
        auto d = makeDialog();
        d->OpenFrom(results::PreferencesEntry::Settings);
        for (const auto& pg : pagesToShow) {
            (d.get()->*pg.slot)();
            // Lets pending layout and paint events run, so the picture and the fit check see the
            // page in its final geometry and not halfway from the previous one.
            QApplication::processEvents();
            const QString file = screen.folder + QStringLiteral("/preferences_%1_%2.png")
                                                     .arg(QLatin1String(pg.name), ui::languageCode(lang));
            // Saving returns false when the file cannot be written, so a missing picture fails the
            // test under its own name.
            EXPECT_TRUE(d->grab().save(file)) << file.toStdString();
            // Every shown text fits.
            EXPECT_EQ(testutil::misfits(*d).join(QLatin1Char('\n')).toStdString(), "") << file.toStdString();
        }
        // Hidden before it is opened in the other title mode, which has no tool bar and gets a
        // picture of its own.
        d->hide();
        d->OpenFrom(results::PreferencesEntry::ResumeRecovery);
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(screen.folder + QStringLiteral("/preferences_resume_title_%1.png")
                                                       .arg(ui::languageCode(lang))));
        d->hide();
    }
    // Back to English, since the language set here would otherwise stay on for tests that compare
    // English texts.
    setLanguage(ui::Language::English);
}
