// The dialogs of a recovery, offscreen: the answers each question writes,
// the name proposal and rename buffer of the file-exists question, the stop
// confirmation of the progress window, the options dialog's filter, zip and
// deleted-entry choices, and the destination dialog's states.
#include "core/global_app.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "tests/support/test_util.h"
#include "widgets/message_dialogs.h"
#include "widgets/tests/widget_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// Runs `act` on the next modal dialog of type D once it is on screen.
template <typename D>
void onNextModal(std::function<void(D*)> act)
{
    // Lives on the heap because this function returns before the dialog opens; the timer then
    // fires from the event loop that runs while the dialog is up. It polls until a D appears, so
    // call this just before the step that opens the dialog, or a later dialog of the same type
    // takes the action.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Only the topmost modal window is looked at. While a dialog of another type is there, the
        // cast gives null and the timer simply tries again.
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            // Stopped before `act`, which may run an event loop of its own; another tick would
            // then run the action twice. The timer is deleted later because this lambda belongs to
            // its connection and is still running.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// Builds the kind of fixed, zero-filled buffer the dialogs read names from and write them to. A
// text shorter than `units` is followed by a NUL; one as long or longer is cut and has none.
std::vector<QChar> wide(const QString& s, std::size_t units = kAnswerBufferUnits)
{
    std::vector<QChar> v(units, QChar(0));
    std::copy(s.begin(), s.begin() + std::min<qsizetype>(s.size(), qsizetype(units)), v.begin());
    return v;
}

QStringList rows(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The options live in the one GlobalApp of the process, so each test starts from the same values
// whatever the one before it stored.
class SavingDialogsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        GlobalApp& app = GlobalAppInstance();
        app.saving.ZipOutput = 0;
        app.saving.ZipSingleArchive = 0;
        app.saving.DeletedFilesFilter = 1;
        app.saving.FilterMode = 0;
        saving::SetSaveFilter(app, {});
        app.scan.StopRequested = 0;
    }
    void TearDown() override
    {
        // The options test can leave a filter and the progress test a stop request behind; both
        // are cleared before the base class cleans up.
        saving::SetSaveFilter(GlobalAppInstance(), {});
        GlobalAppInstance().scan.StopRequested = 0;
        WidgetTest::TearDown();
    }
};

} // namespace

TEST(WideNameLength, StopsAtNulAndAt255Units)
{
    EXPECT_EQ(GetWideNameLength(nullptr), 0u);
    EXPECT_EQ(GetWideNameLength(wide(QString()).data()), 0u);
    EXPECT_EQ(GetWideNameLength(wide(QStringLiteral("0123456789")).data()), 10u);
    // Exactly 255 units are readable: nothing after them is looked at.
    std::vector<QChar> full(255, QLatin1Char('x'));
    EXPECT_EQ(GetWideNameLength(full.data()), 255u);
}

TEST_F(SavingDialogsTest, FileExistsProposesFirstFreeCopyNameInTheFolder)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The dialogs below get an empty callback and look for taken names themselves, relative to the
    // current folder. That folder must therefore be the temporary one, with a.txt, Copy1 and Copy2
    // taken.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const char* name : {"a.txt", "Copy1_a.txt", "Copy2_a.txt"}) {
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto answer = wide(QString());
    auto existing = wide(QStringLiteral("a.txt"));
    std::array<std::uint8_t, 6> choice{};
    {
        // The constructor already writes the proposal into the answer buffer; the dialog need not
        // be shown for it.
        FileExistDlg dlg(answer.data(), existing.data(), nullptr, {}, &choice);
        EXPECT_EQ(QString(answer.data()), QStringLiteral("Copy3_a.txt"));
        EXPECT_EQ(dlg.RenameToValueLabel->text(), QStringLiteral("Copy3_a.txt"));
        EXPECT_EQ(dlg.FileNameValueLabel->text(), QStringLiteral("a.txt"));
    }
    // With Copy1 free again it is proposed although Copy2 still exists: the search starts at 1 and
    // does not continue after the highest number.
    QFile::remove(QStringLiteral("Copy1_a.txt"));
    {
        FileExistDlg dlg(answer.data(), existing.data(), nullptr, {}, &choice);
        EXPECT_EQ(QString(answer.data()), QStringLiteral("Copy1_a.txt"));
    }
    // The current folder belongs to the whole process, so it is put back before the temporary one
    // is deleted.
    QDir::setCurrent(previous);
}

TEST_F(SavingDialogsTest, FileExistsEachButtonSetsExactlyItsFlag)
{
    // A pointer to member lets the table name a button before a dialog exists; each case then
    // builds its own.
    struct Case {
        QPushButton* FileExistDlg::*button;
        int flag;
    };
    const Case cases[] = {
        {&FileExistDlg::SkipBtn, FileExistsChoice::Skip},         {&FileExistDlg::SkipAllBtn, FileExistsChoice::SkipAll},
        {&FileExistDlg::RenameBtn, FileExistsChoice::Rename},     {&FileExistDlg::RenAllBtn, FileExistsChoice::RenameAll},
        {&FileExistDlg::OverBtn, FileExistsChoice::Overwrite},    {&FileExistDlg::OverAllBtn, FileExistsChoice::OverwriteAll},
    };
    for (const Case& c : cases) {
        auto answer = wide(QString());
        auto existing = wide(QStringLiteral("b.doc"));
        std::array<std::uint8_t, 6> choice;
        // Starting with all six bytes set shows that a click also clears the other five, not just
        // sets its own.
        choice.fill(1);   // whatever was set before
        FileExistDlg dlg(answer.data(), existing.data(), nullptr, [](const QString&) { return false; }, &choice);
        // Armed before exec(), which does not return until the dialog has closed. For the same
        // reason the lambda may hold references to this round's locals.
        onNextModal<FileExistDlg>([&](FileExistDlg* d) { (d->*c.button)->click(); });
        dlg.exec();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(choice[std::size_t(i)], i == c.flag ? 1 : 0) << "flag " << c.flag << " byte " << i;
    }
}

TEST_F(SavingDialogsTest, FileExistsRenameWritesTheEditedNameOnly)
{
    // Ten units longer than the size the dialog may use, so that a write past the end shows up as
    // a changed '#'.
    auto answer = wide(QString(), kAnswerBufferUnits + 10);
    for (std::size_t i = kAnswerBufferUnits; i < answer.size(); ++i)
        answer[i] = QLatin1Char('#');   // beyond the buffer: must stay as it is
    auto existing = wide(QStringLiteral("a-rather-long-name.txt"));
    std::array<std::uint8_t, 6> choice{};
    // A name shorter than the proposal, an empty one, and one beyond the 255 units that can be
    // stored.
    const QString typed[] = {QStringLiteral("z.txt"), QString(), QString(300, QLatin1Char('n'))};
    for (const QString& name : typed) {
        // The buffer is shared by all rounds. Each constructor must replace what the last round
        // left there with a fresh proposal, which the next check confirms.
        FileExistDlg dlg(answer.data(), existing.data(), nullptr, [](const QString&) { return false; }, &choice);
        EXPECT_EQ(QString(answer.data()), QStringLiteral("Copy1_a-rather-long-name.txt"));
        onNextModal<FileExistDlg>([&](FileExistDlg* d) {
            d->RenameToValueLabel->setText(name);
            d->RenameBtn->click();
        });
        dlg.exec();
        // 300 letters come back as 255. The NUL is then expected at index 5 for "z.txt", though
        // the proposal had 28 units, at index 0 for the empty name and at 255 for the cut one.
        EXPECT_EQ(QString(answer.data(), int(GetWideNameLength(answer.data()))), name.left(255));
        // Nothing of the longer proposal is left behind the new name.
        EXPECT_EQ(answer[std::size_t(std::min<qsizetype>(name.size(), 255))], QChar(0));
        for (std::size_t i = kAnswerBufferUnits; i < answer.size(); ++i)
            EXPECT_EQ(answer[i], QLatin1Char('#'));
        // Rename is also the answer when the name was emptied, so whoever reads the buffer has to
        // expect an empty one.
        EXPECT_EQ(choice[FileExistsChoice::Rename], 1);
    }
}

TEST_F(SavingDialogsTest, AbortAndReadErrorAnswers)
{
    const std::pair<QPushButton* AbortSaving::*, int> abortCases[] = {
        {&AbortSaving::continueSaveBtn, kContinueSaving},
        {&AbortSaving::saveAbortBtn, kSaveFileThenAbort},
        {&AbortSaving::AbortNowBtn, kAbortImmediately},
    };
    for (const auto& abortCase : abortCases) {
        const auto button = abortCase.first;
        const int expected = abortCase.second;
        int answer = -1;
        AbortSaving dlg(QStringLiteral("x.doc"), &answer);
        // The text is compared exactly, including the two spaces after the file name.
        EXPECT_EQ(dlg.labelAbortMsg->text(),
                  QStringLiteral("x.doc  is not saved completely. Click appropriate button to proceed."));
        onNextModal<AbortSaving>([&](AbortSaving* d) { (d->*button)->click(); });
        dlg.exec();
        EXPECT_EQ(answer, expected);
    }

    // The check box and the button are independent, which gives four answers. The second result
    // repeats the state of the box.
    struct ReadCase {
        bool forAll;
        bool ignore;
        int answer;
    };
    for (const ReadCase& c : {ReadCase{false, false, kReadErrorContinue}, ReadCase{true, false, kReadErrorContinueAll},
                              ReadCase{false, true, kReadErrorIgnore}, ReadCase{true, true, kReadErrorIgnoreAll}}) {
        int answer = 0;
        // Neither 0 nor 1, so the cases with the box clear prove that 0 is written and not merely
        // left there.
        int forAll = 7;
        QInfoDlg dlg(&answer, &forAll, QStringLiteral("Sectors of f.iso could not be read."));
        onNextModal<QInfoDlg>([&](QInfoDlg* d) {
            // Must come before the click, which ends the dialog.
            d->CheckForAll->setChecked(c.forAll);
            (c.ignore ? d->IgnoreBtn : d->ContinueBtn)->click();
        });
        dlg.exec();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(forAll, c.forAll ? 1 : 0);
    }
}

TEST_F(SavingDialogsTest, EscapeLeavesEveryQuestionOpenAndAnswersUnchanged)
{
    // Start values that would show any write: 42 for both numbers, zeros for the six flags.
    int answer = 42;
    int forAll = 42;
    auto buffer = wide(QString());
    auto existing = wide(QStringLiteral("e.txt"));
    std::array<std::uint8_t, 6> choice{};
    AbortSaving abort(QStringLiteral("e.txt"), &answer);
    FileExistDlg exists(buffer.data(), existing.data(), nullptr, [](const QString&) { return false; }, &choice);
    QInfoDlg info(&answer, &forAll, QStringLiteral("m"));
    for (QDialog* d : {static_cast<QDialog*>(&abort), static_cast<QDialog*>(&exists), static_cast<QDialog*>(&info)}) {
        d->show();
        // A plain QDialog closes on Escape. show() returns at once, unlike exec(), so the key can
        // be sent from here and the dialog looked at afterwards.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
        // Lets anything the key may have posted take effect before the dialog is expected to be
        // still visible.
        QApplication::processEvents();
        EXPECT_TRUE(d->isVisible()) << d->objectName().toStdString();
        d->hide();
    }
    // The name buffer is not compared, because the file-exists question writes its proposal there
    // on construction.
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(forAll, 42);
    EXPECT_EQ(choice, (std::array<std::uint8_t, 6>{}));
}

// The answerer opens each question and returns at once; the GUI thread runs
// on (a 100 ms timer keeps ticking) until the answer is clicked, which then
// reaches the reply.
TEST_F(SavingDialogsTest, AnswererShowsTheQuestionsAndReturnsTheirAnswers)
{
    DialogSavingAnswers answers;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);

    // Empty until the reply runs, which tells "not answered yet" from any answer. The replies
    // write to locals by reference, so these must live until the answer has come.
    std::optional<std::pair<QString, std::array<std::uint8_t, 6>>> exists;
    answers.requestFileExists(QStringLiteral("r.txt"), QStringLiteral("Copy2_r.txt"),
                              [&](const QString& name, const std::array<std::uint8_t, 6>& choice) {
                                  exists.emplace(name, choice);
                              });
    // The dialog is expected to be up already, so it is fetched directly instead of through
    // onNextModal.
    auto* dialog = qobject_cast<FileExistDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "the question is open when the request returns";
    EXPECT_FALSE(exists.has_value());
    // Three ticks mean about 300 ms of running event loop with the question open; a request that
    // blocked would never get here.
    EXPECT_TRUE(testutil::spinUntil([&] { return ticks >= 3; })) << "the GUI thread keeps running";
    EXPECT_FALSE(exists.has_value());
    EXPECT_EQ(dialog->RenameToValueLabel->text(), QStringLiteral("Copy2_r.txt"));
    dialog->RenameToValueLabel->setText(QStringLiteral("mine.txt"));
    // Turns null when the dialog is destroyed, which the last check of this test waits for.
    const QPointer<FileExistDlg> closed(dialog);
    // The reply is expected within the click itself: no events are processed before the next line
    // looks for it.
    dialog->RenameBtn->click();
    ASSERT_TRUE(exists.has_value());
    EXPECT_EQ(exists->first, QStringLiteral("mine.txt"));
    EXPECT_EQ(exists->second[FileExistsChoice::Rename], 1);

    std::optional<int> abort;
    // Armed before the request, as the timer presses the button from the event loop that spinUntil
    // keeps running.
    onNextModal<AbortSaving>([](AbortSaving* d) { d->saveAbortBtn->click(); });
    answers.requestAbortSaving(QStringLiteral("big.bin"), [&](int a) { abort = a; });
    ASSERT_TRUE(testutil::spinUntil([&] { return abort.has_value(); }));
    EXPECT_EQ(*abort, kSaveFileThenAbort);

    std::optional<std::pair<int, int>> read;
    onNextModal<QInfoDlg>([](QInfoDlg* d) { d->IgnoreBtn->click(); });
    answers.requestReadError(QStringLiteral("m"), [&](int a, int forAll) { read.emplace(a, forAll); });
    ASSERT_TRUE(testutil::spinUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read->first, kReadErrorIgnore);
    EXPECT_EQ(read->second, 0);
    // A question is deleted once answered.
    EXPECT_TRUE(testutil::spinUntil([&] { return !closed; }));
}

TEST_F(SavingDialogsTest, ProgressStopAsksAndOnlyYesStops)
{
    QWidget owner;
    QSavingProgress progress(&owner);
    // One shortcut of three steps: Ctrl+S has to be pressed three times in a row, so a single
    // press does not ask to stop.
    EXPECT_EQ(progress.stopBtn->shortcut(), QKeySequence(QStringLiteral("Ctrl+S, Ctrl+S, Ctrl+S")));
    // The message dialog has four buttons; this question must leave only Yes and No in view.
    onNextModal<ExtendedMessageDlg>([](ExtendedMessageDlg* d) {
        EXPECT_TRUE(d->ProceedButton->isHidden());
        EXPECT_TRUE(d->CancelButton->isHidden());
        d->NoButton->click();
    });
    progress.stopBtn->click();
    // The flag is read only after the confirmation has gone, because the answer is clicked from
    // the event loop.
    ASSERT_TRUE(testutil::spinUntil([] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested, 0);
    // After No the same window must be able to ask again, and only this second answer raises the
    // flag.
    onNextModal<ExtendedMessageDlg>([](ExtendedMessageDlg* d) { d->YesButton->click(); });
    progress.stopBtn->click();
    ASSERT_TRUE(testutil::spinUntil([] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested, 1);

    // A long name shows its start and its end.
    progress.show();
    // 6 + 400 + 8 = 414 characters. The text shown must be shorter and still have both ends, so
    // the cut is in the middle.
    const QString longName = QStringLiteral("start-") + QString(400, QLatin1Char('m')) + QStringLiteral("-end.jpg");
    QSavingProgress::setElidedLine(progress.prgMsg3, longName);
    const QString shown = progress.prgMsg3->toPlainText();
    EXPECT_LT(shown.size(), longName.size());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("start-")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-end.jpg")));
}

TEST_F(SavingDialogsTest, FilterGroupsAreParsedWithoutTrimming)
{
    // With a bracket, the patterns are what follows it less the last character, so "Mine(*.abc"
    // gives "*.ab". Without one the whole text is split at the commas. A blank after a comma stays
    // part of the pattern, and empty parts are dropped, so ",," gives none.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("Video Files(*.avi,*.mp4,*.wmv,*.mov)"),
         {QStringLiteral("*.avi"), QStringLiteral("*.mp4"), QStringLiteral("*.wmv"), QStringLiteral("*.mov")}},
        {QStringLiteral("*.jpg, *.bmp"), {QStringLiteral("*.jpg"), QStringLiteral(" *.bmp")}},
        {QStringLiteral("Mine(*.abc"), {QStringLiteral("*.ab")}},
        {QStringLiteral(",,"), {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(saving::PatternsOfGroupText(text), expected) << text.toStdString();
}

TEST_F(SavingDialogsTest, OptionsDialogAddsStoresAndCancels)
{
    // The blocks below build on one another: each opens a new dialog on the options the previous
    // one left in `app`, so their order matters.
    GlobalApp& app = GlobalAppInstance();
    QWidget owner;
    {
        SavingSettingsWindow dlg(&owner);
        dlg.LoadZipOptions();
        dlg.LoadDeletedFilter();
        dlg.LoadFilterState();
        EXPECT_EQ(dlg.AddFilterComboBox->count(), 8);
        // With no pattern in the list there is nothing to include or exclude, and the choice is
        // disabled.
        EXPECT_FALSE(dlg.IncludeButton->isEnabled());
        dlg.AddFilterComboBox->setCurrentIndex(5);   // the video group
        dlg.AddButton->click();
        dlg.AddButton->click();                       // again: nothing new
        // The second click finds all four patterns present and adds no row, so there are 4 and not
        // 8.
        EXPECT_EQ(rows(dlg.listWidget).size(), 4);
        dlg.ExcludeButton->setChecked(true);
        dlg.CreateZipCheckBox->setChecked(true);
        // Ticking zip output selects one archive per file; the single archive has to be chosen on
        // top of that.
        EXPECT_TRUE(dlg.ZipIndividualRadioButton->isChecked());
        dlg.ZipSingleRadionButton->setChecked(true);
        dlg.DeletedOnlyRadioButton->setChecked(true);
        dlg.OkButton->click();
    }
    EXPECT_EQ(saving::SaveFilterTexts(app), (QStringList{QStringLiteral("*.avi"), QStringLiteral("*.mp4"),
                                                         QStringLiteral("*.wmv"), QStringLiteral("*.mov")}));
    // Exclude is stored as mode 1; SetUp had put 0 there.
    EXPECT_EQ(app.saving.FilterMode, 1);
    EXPECT_EQ(app.saving.ZipOutput, 1);
    EXPECT_EQ(app.saving.ZipSingleArchive, 1);
    EXPECT_EQ(app.saving.DeletedFilesFilter, 2);

    {
        // Reopened: the stored choices show; unchecking zip clears the single
        // archive at once, even though Cancel is pressed.
        SavingSettingsWindow dlg(&owner);
        dlg.LoadZipOptions();
        dlg.LoadDeletedFilter();
        dlg.LoadFilterState();
        EXPECT_TRUE(dlg.ExcludeButton->isChecked());
        EXPECT_TRUE(dlg.DeletedOnlyRadioButton->isChecked());
        EXPECT_TRUE(dlg.ZipSingleRadionButton->isChecked());
        // With a stored filter loaded, the add button changes its text.
        EXPECT_EQ(dlg.AddButton->text(), QStringLiteral("Modify"));
        dlg.CreateZipCheckBox->setChecked(false);
        dlg.AddFilterComboBox->setEditText(QStringLiteral("*.jpg, *.bmp"));
        dlg.AddButton->click();
        // The four stored patterns plus two typed ones, the second with its leading blank. These
        // rows exist only in the dialog: after Cancel the store still holds four.
        EXPECT_EQ(rows(dlg.listWidget).size(), 6);
        dlg.CancelButton->click();
    }
    EXPECT_EQ(app.saving.ZipOutput, 1);
    EXPECT_EQ(app.saving.ZipSingleArchive, 0);
    EXPECT_EQ(saving::SaveFilterTexts(app).size(), 4);

    {
        // Removing every row and OK keeps the stored filter; Remove Filter
        // empties it.
        SavingSettingsWindow dlg(&owner);
        dlg.LoadZipOptions();
        dlg.LoadDeletedFilter();
        dlg.LoadFilterState();
        while (dlg.listWidget->count()) {
            // A row has to be current to be removed, so the first one is selected again for each
            // click.
            dlg.listWidget->setCurrentRow(0);
            dlg.RemoveButton->click();
        }
        EXPECT_FALSE(dlg.RemoveButton->isEnabled());
        dlg.OkButton->click();
    }
    EXPECT_EQ(saving::SaveFilterTexts(app).size(), 4);
    {
        SavingSettingsWindow dlg(&owner);
        dlg.LoadFilterState();
        // Takes effect by itself; OK is not pressed in this block.
        dlg.RemoveFileFilterButton->click();
    }
    EXPECT_TRUE(saving::SaveFilterTexts(app).isEmpty());
    // Emptying the filter leaves the include or exclude mode as it was, so the mode alone does not
    // tell whether a filter is set.
    EXPECT_EQ(app.saving.FilterMode, 1);
}

TEST_F(SavingDialogsTest, DestinationDialogChoosesAndEnds)
{
    QWidget owner;
    QSavingMainWindow dlg(&owner);
    EXPECT_FALSE(dlg.DestinationLineEdit->isReadOnly()) << "a folder may be typed";
    EXPECT_TRUE(dlg.DestinationLineEdit->text().isEmpty());
    EXPECT_FALSE(dlg.StartRecoveryButton->isEnabled());

    QString next = QStringLiteral("/tmp/some where/");
    // Holds `next` by reference, so the same function hands over a folder at the first click and
    // an empty text at the second.
    dlg.chooseDirectory = [&](QWidget*, const auto& done) { done(next); };
    dlg.BrowseButton->click();
    EXPECT_EQ(dlg.DestinationLineEdit->text(), QStringLiteral("/tmp/some where/"));   // unchanged
    EXPECT_EQ(dlg.DestinationLineEdit->toolTip(), QStringLiteral("/tmp/some where/"));
    EXPECT_TRUE(dlg.StartRecoveryButton->isEnabled());
    next.clear();
    dlg.BrowseButton->click();
    // An empty answer does not keep the earlier folder: it clears the line, and saving can no
    // longer be started.
    EXPECT_TRUE(dlg.DestinationLineEdit->text().isEmpty());
    EXPECT_FALSE(dlg.StartRecoveryButton->isEnabled());

    // Options changed through Advanced Settings are in force at once.
    dlg.runSettings = [](SavingSettingsWindow* s) {
        s->CreateZipCheckBox->setChecked(true);
        s->OkButton->click();
    };
    dlg.AdvancedSettingsButton->click();
    EXPECT_EQ(GlobalAppInstance().saving.ZipOutput, 1);

    // Close accepts without Start Saving checked; Escape does nothing.
    onNextModal<QSavingMainWindow>([](QSavingMainWindow* d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
        EXPECT_TRUE(d->isVisible());
        d->CloseButton->click();
    });
    // The result is Accepted although nothing is to be saved. Whoever opens this dialog must ask
    // whether the start button is checked, not look at the result alone.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.StartRecoveryButton->isChecked());
}

TEST_F(SavingDialogsTest, TablesFollowTheScale)
{
    // The scale has to be set before the dialog is built. 1.25 is the scale of 120 DPI, and its
    // positions are pinned to the pixel.
    setScale(1.25f);
    QWidget owner;
    QSavingMainWindow dlg(&owner);
    EXPECT_EQ(dlg.StartRecoveryButton->geometry(), QRect(345, 21, 146, 37));
    EXPECT_EQ(dlg.size(), QSize(628, 265));
    setScale(1.1f);
    int answer = 0;
    AbortSaving plain(QStringLiteral("f"), &answer);
    // At 1.1 the dialog does without pictures: no style sheet on the button and an empty pixmap.
    EXPECT_TRUE(plain.continueSaveBtn->styleSheet().isEmpty());
    EXPECT_TRUE(plain.PixmapLabel->pixmap().isNull());
    // 2.0 lies above the 1.5 that belongs to 144 DPI, and the pictures of the 144 DPI set are
    // still the ones used.
    setScale(2.0f);
    AbortSaving dense(QStringLiteral("f"), &answer);
    EXPECT_TRUE(dense.continueSaveBtn->styleSheet().contains(QStringLiteral("144-DPI/img_MediumButtonActive.png")));
}
