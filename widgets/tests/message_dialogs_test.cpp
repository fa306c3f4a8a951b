// The message dialogs: answer protocol, Escape, layout tables per language
// and scale, language change, drag, and the two notice helpers.
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "tests/support/test_util.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// The dialogs report an answer through two channels: the result of exec() says whether a button
// ended the dialog, and the buttons' checked state says which one. Language flags, scale and drag
// state are shared by all dialogs, so tests that change them outside a helper restore them or set
// them anew.
class MessageDialogTest : public WidgetTest {};

QList<QPushButton*> questionButtons(ExtendedMessageDlg& d)
{
    // The order is fixed, because a test clicks by index and compares the same index afterwards.
    return {d.ProceedButton, d.YesButton, d.NoButton, d.CancelButton};
}

// Runs `during` once the dialog's modal loop is running, then returns exec().
int execWith(QDialog& d, const std::function<void()>& during)
{
    // The call is queued before the loop starts, so it can click a button while exec() is still
    // blocking; a click made after exec() would come too late to end it.
    QTimer::singleShot(0, &d, during);
    return d.exec();
}

TEST_F(MessageDialogTest, EveryButtonAcceptsAndOnlyItIsChecked)
{
    for (int clicked = 0; clicked < 4; ++clicked) {
        // A fresh dialog is built for each button, so a check left by the previous click cannot
        // hide a wrong one.
        ExtendedMessageDlg d;
        const QList<QPushButton*> buttons = questionButtons(d);
        for (QPushButton* b : buttons)
            EXPECT_FALSE(b->isChecked());
        const int r = execWith(d, [&] { buttons[clicked]->click(); });
        // Any of the four buttons gives 1, even No and Cancel. Callers therefore have to look at
        // the checked state and cannot take 1 for consent.
        EXPECT_EQ(r, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == clicked) << clicked << " " << i;
    }
    {
        ExtendedSmallMessageDlg d;
        EXPECT_EQ(execWith(d, [&] { d.OkButton->click(); }), 1);
        EXPECT_TRUE(d.OkButton->isChecked());
    }
    {
        ExtendedMediumMessageDlg d;
        EXPECT_EQ(execWith(d, [&] { d.OkButton->click(); }), 1);
        EXPECT_TRUE(d.OkButton->isChecked());
    }
}

TEST_F(MessageDialogTest, EscapeLeavesTheDialogOpenAndHiddenButtonsStayUnchecked)
{
    ExtendedMessageDlg d;
    d.ProceedButton->hide();
    d.CancelButton->hide();
    bool stillVisible = false;
    const int r = execWith(d, [&] {
        // QDialog normally rejects on Escape. Here the key must leave the dialog open, so that the
        // question ends through one of its buttons.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
        QCoreApplication::processEvents();
        // Visibility is stored before No is clicked, because the dialog is closed by the time
        // exec() returns.
        stillVisible = d.isVisible();
        d.NoButton->click();
    });
    EXPECT_TRUE(stillVisible);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(d.NoButton->isChecked());
    EXPECT_FALSE(d.YesButton->isChecked());
    EXPECT_FALSE(d.ProceedButton->isChecked());
    EXPECT_FALSE(d.CancelButton->isChecked());
}

TEST_F(MessageDialogTest, ClosingWithoutAButtonIsNoAnswer)
{
    ExtendedMessageDlg d;
    const int r = execWith(d, [&] { d.reject(); });
    // A rejected dialog returns 0 and leaves every button unchecked, so neither channel can be
    // mistaken for an answer.
    EXPECT_EQ(r, 0);
    for (QPushButton* b : questionButtons(d))
        EXPECT_FALSE(b->isChecked());
}

// How a Yes/No question is left, and whether that counts as Yes.
struct YesNoCase {
    const char* what;
    std::function<void(ExtendedMessageDlg&)> during;
    bool yes;
};
// Both Yes/No tests walk through this table, one waiting for the answer and the other checking
// when it comes and that the question is deleted.
const YesNoCase kYesNoCases[] = {
    {"Yes", [](ExtendedMessageDlg& d) { d.YesButton->click(); }, true},
    {"No", [](ExtendedMessageDlg& d) { d.NoButton->click(); }, false},
    {"dismissed", [](ExtendedMessageDlg& d) { d.reject(); }, false},
};

// A Yes/No question: only the two buttons, answered by the user or by a
// runner; a No, a dismissal or a runner without an answer is not Yes. The
// test waits for each answer.
TEST_F(MessageDialogTest, AskYesNoIsTrueOnlyForYes)
{
    const auto askAndWait = [](ExtendedMessageDlg* d, const QuestionRunner& runner) {
        std::optional<bool> yes;
        // The callback writes to a local, which holds because this helper waits before it returns.
        // If no answer comes the expectation fails and false is returned.
        askYesNo(d, runner, [&](bool y) { yes = y; });
        EXPECT_TRUE(testutil::spinUntil([&] { return yes.has_value(); }));
        return yes.value_or(false);
    };
    for (const YesNoCase& c : kYesNoCases) {
        SCOPED_TRACE(c.what);
        auto* d = new ExtendedMessageDlg;
        // Without a reset inside askYesNo, this old check would turn the No and dismissed cases
        // into a Yes.
        d->YesButton->setChecked(true);   // left from an earlier use
        // The timer fires during the wait in askAndWait, when the question is on screen. That is
        // when the hidden and visible buttons can be checked.
        QTimer::singleShot(0, d, [&c, d] {
            EXPECT_FALSE(d->ProceedButton->isVisible());
            EXPECT_FALSE(d->CancelButton->isVisible());
            EXPECT_TRUE(d->YesButton->isVisible());
            EXPECT_TRUE(d->NoButton->isVisible());
            c.during(*d);
        });
        // An empty runner makes askYesNo open the dialog itself.
        EXPECT_EQ(askAndWait(d, {}), c.yes);
    }
    int runs = 0;
    auto* d = new ExtendedMessageDlg;
    d->YesButton->setChecked(true);
    // A runner takes the place of the user: it receives the question, sets the buttons and returns
    // whether an answer was given. Yes needs both a true result and a checked Yes button.
    EXPECT_TRUE(askAndWait(d, [&](ExtendedMessageDlg* q) {
        ++runs;
        EXPECT_FALSE(q->YesButton->isChecked());
        q->YesButton->setChecked(true);
        return true;
    }));
    d = new ExtendedMessageDlg;
    d->YesButton->setChecked(true);
    EXPECT_FALSE(askAndWait(d, [&](ExtendedMessageDlg* q) {
        ++runs;
        EXPECT_FALSE(q->YesButton->isChecked()) << "unchecked before each question";
        // Yes is checked although the runner then returns false. The outcome must be false, so the
        // checked button alone does not count.
        q->YesButton->setChecked(true);
        return false;
    }));
    // Each of the two runners was called exactly once.
    EXPECT_EQ(runs, 2);
}

// The same question opened without waiting: the answer comes once it closes,
// and the question is deleted.
TEST_F(MessageDialogTest, OpenedYesNoAnswersOnceClosedAndIsDeleted)
{
    for (const YesNoCase& c : kYesNoCases) {
        SCOPED_TRACE(c.what);
        // The QPointer turns null when the dialog is deleted, which lets the test see the deletion
        // without touching a dead object.
        QPointer<ExtendedMessageDlg> d = new ExtendedMessageDlg;
        d->YesButton->setChecked(true);   // left from an earlier use
        QTimer::singleShot(0, d, [&] {
            EXPECT_FALSE(d->ProceedButton->isVisible());
            EXPECT_FALSE(d->CancelButton->isVisible());
            EXPECT_TRUE(d->YesButton->isVisible());
            EXPECT_TRUE(d->NoButton->isVisible());
            c.during(*d);
        });
        std::optional<bool> yes;
        askYesNo(d, {}, [&](bool y) { yes = y; });
        EXPECT_FALSE(yes.has_value()) << "answered before the question closed";
        // The answer may come before the deletion, so the wait needs both. It also keeps the
        // locals captured by the timer and the callback alive until they are no longer used.
        ASSERT_TRUE(testutil::spinUntil([&] { return yes.has_value() && !d; }));
        EXPECT_EQ(*yes, c.yes);
    }
    int runs = 0;
    const auto ask = [](const QuestionRunner& runner) {
        std::optional<bool> yes;
        QPointer<ExtendedMessageDlg> d = new ExtendedMessageDlg;
        askYesNo(d, runner, [&](bool y) { yes = y; });
        // The wait is for the deletion, not the answer, because a question handled by a runner has
        // to be deleted too.
        EXPECT_TRUE(testutil::spinUntil([&] { return !d; })) << "the question is deleted";
        return yes.value_or(false);
    };
    EXPECT_TRUE(ask([&](ExtendedMessageDlg* q) {
        ++runs;
        EXPECT_FALSE(q->YesButton->isChecked());
        q->YesButton->setChecked(true);
        return true;
    }));
    EXPECT_FALSE(ask([&](ExtendedMessageDlg* q) {
        ++runs;
        EXPECT_FALSE(q->YesButton->isChecked()) << "unchecked before each question";
        q->YesButton->setChecked(true);
        return false;
    }));
    EXPECT_EQ(runs, 2);
}

TEST_F(MessageDialogTest, SizesFollowTheTablesAndTheScale)
{
    struct Case {
        ui::Language lang;
        float scale;
        QSize dialog;
        int proceed, yes, no, cancel;
    };
    // Scaled sizes are cut, not rounded. For German at 1.5, 497 becomes 745.5 and then 745, and
    // the Proceed width of 221 becomes 331.5 and then 331.
    const Case cases[] = {
        {ui::Language::English, 1.0f, {497, 220}, 161, 81, 81, 125},
        {ui::Language::English, 1.25f, {621, 275}, 201, 101, 101, 156},
        {ui::Language::German, 1.0f, {497, 220}, 221, 81, 81, 125},
        {ui::Language::German, 1.25f, {621, 275}, 276, 101, 101, 156},
        {ui::Language::German, 1.5f, {745, 330}, 331, 121, 121, 187},
        {ui::Language::French, 1.0f, {497, 220}, 200, 81, 81, 170},
        {ui::Language::Italian, 1.0f, {497, 220}, 201, 81, 81, 161},
        {ui::Language::Spanish, 1.0f, {497, 220}, 161, 81, 81, 140},
        {ui::Language::Japanese, 1.0f, {497, 220}, 161, 81, 81, 125},
        {ui::Language::Chinese, 1.125f, {559, 247}, 181, 91, 91, 140},
    };
    for (const Case& c : cases) {
        // The tables are chosen by the language flags alone.
        auto& flags = GlobalAppInstance().ui.UiLanguage;
        flags = {};
        // This maps a language to its flag and depends on the enum's order. English finds -1 and
        // leaves all flags clear, German finds 0, and so on up to Chinese with 5.
        const int index[] = {-1, 0, 1, 2, 3, 4, 5};
        if (index[int(c.lang)] >= 0)
            flags[index[int(c.lang)]] = 1;
        // Flags and scale must be in place before the dialog is built, since its sizes are read
        // straight after construction.
        setScale(c.scale);
        ExtendedMessageDlg d;
        EXPECT_EQ(d.size(), c.dialog) << int(c.lang) << " " << c.scale;
        EXPECT_EQ(d.ProceedButton->width(), c.proceed) << int(c.lang) << " " << c.scale;
        EXPECT_EQ(d.YesButton->width(), c.yes);
        EXPECT_EQ(d.NoButton->width(), c.no);
        EXPECT_EQ(d.CancelButton->width(), c.cancel);
        EXPECT_EQ(d.ProceedButton->height(), ui::scaled(26));
        EXPECT_EQ(d.textEdit->size(), QSize(ui::scaled(391), ui::scaled(125)));
    }
    // The last case left the Chinese flag set, so it is cleared before the two smaller dialogs are
    // measured.
    GlobalAppInstance().ui.UiLanguage = {};

    setScale(1.0f);
    ExtendedSmallMessageDlg small;
    ExtendedMediumMessageDlg medium;
    EXPECT_EQ(small.size(), QSize(397, 191));
    EXPECT_EQ(medium.size(), QSize(477, 204));
    EXPECT_EQ(small.OkButton->size(), QSize(81, 26));
    EXPECT_EQ(medium.textEdit->size(), QSize(380, 123));
    setScale(1.25f);
    ExtendedSmallMessageDlg small125;
    // Again the fraction is cut: 397 times 1.25 is 496.25 and 191 times 1.25 is 238.75, giving 496
    // by 238.
    EXPECT_EQ(small125.size(), QSize(496, 238));
    EXPECT_EQ(small125.PixmapLabel->size(), QSize(90, 125));
}

TEST_F(MessageDialogTest, ConstructionFollowsTheFrameConvention)
{
    ExtendedSmallMessageDlg d;
    EXPECT_EQ(int(d.windowFlags()), 0x801);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    // The notice test further down recognises the open dialog by this object name, so renaming it
    // breaks that test too.
    EXPECT_EQ(d.objectName(), QStringLiteral("ExtendedSmallMsg"));
    EXPECT_FALSE(d.PixmapLabel->pixmap().isNull());
    EXPECT_TRUE(d.textEdit->isReadOnly());
    EXPECT_EQ(d.textEdit->textInteractionFlags(), Qt::NoTextInteraction);
    // A button that is not checkable could not keep its checked state after the click, and the
    // answer would be lost.
    EXPECT_TRUE(d.OkButton->isCheckable());
    EXPECT_TRUE(d.OkButton->styleSheet().contains(QLatin1String("96-DPI/img_MediumButtonActive.png")));
    ExtendedMessageDlg q;
    EXPECT_TRUE(q.ProceedButton->styleSheet().contains(QLatin1String("img_BigButton.png")));
    EXPECT_TRUE(q.CancelButton->styleSheet().contains(QLatin1String("img_MediumButton.png")));
    EXPECT_EQ(q.YesButton->text(), QStringLiteral("Yes"));
    EXPECT_TRUE(q.ProceedButton->text().isEmpty());
    // The title strip shows the title text.
    bool titleFound = false;
    // The title label is searched for by its text among all labels, so the check does not depend
    // on where the strip is placed in the dialog.
    for (QLabel* l : q.findChildren<QLabel*>())
        titleFound = titleFound || l->text() == QLatin1String("Information");
    EXPECT_TRUE(titleFound);

    setScale(1.125f);
    ExtendedMessageDlg between;
    // At a scale of 1.125 the picture and the button style are absent, while the size still
    // follows the scale: 559.125 by 247.5 becomes 559 by 247.
    EXPECT_TRUE(between.PixmapLabel->pixmap().isNull());
    EXPECT_TRUE(between.YesButton->styleSheet().isEmpty());
    EXPECT_EQ(between.size(), QSize(559, 247));
}

TEST_F(MessageDialogTest, LanguageChangeKeepsTheMessageAndRetranslatesTheButtons)
{
    ExtendedMessageDlg d;
    // This text comes from the caller and not from the form, so the language change below wipes
    // it. A caller that sets its own Proceed text has to set it again after such a change.
    d.ProceedButton->setText(QStringLiteral("Add New File Type Anyway"));
    writeMessage(d.textEdit, QStringLiteral("Heading"), QStringLiteral("Body text stays."), 1);
    d.show();
    setLanguage(ui::Language::German);
    EXPECT_TRUE(d.textEdit->toPlainText().contains(QLatin1String("Body text stays.")));
    EXPECT_EQ(d.YesButton->text(), QStringLiteral("Ja"));
    EXPECT_EQ(d.NoButton->text(), QStringLiteral("Nein"));
    EXPECT_EQ(d.CancelButton->text(), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(d.ProceedButton->text().isEmpty());   // the form's own text is empty
    EXPECT_EQ(d.ProceedButton->width(), 221);         // the German table
    setLanguage(ui::Language::English);
    EXPECT_EQ(d.YesButton->text(), QStringLiteral("Yes"));
    // Going back to English narrows the button from 221 to 161 again, so the widths are taken anew
    // from the table on each change.
    EXPECT_EQ(d.ProceedButton->width(), 161);
}

TEST_F(MessageDialogTest, ShownButtonGrowsOnlyWhenItsTextDoesNotFit)
{
    ExtendedMessageDlg d;
    // The text is made far too long for the 161 pixels that the English table gives this button.
    d.ProceedButton->setText(QStringLiteral("Add New File Type Anyway and Keep Every Other Choice"));
    d.YesButton->hide();
    d.show();
    QCoreApplication::processEvents();
    // The text is measured in the button's own font, so the check holds whichever font the
    // platform supplies.
    const QFontMetrics fm(d.ProceedButton->font());
    EXPECT_GT(d.ProceedButton->width(), fm.horizontalAdvance(d.ProceedButton->text()));
    EXPECT_EQ(d.NoButton->width(), 81);
    EXPECT_EQ(d.CancelButton->width(), 125);
    // The hidden button keeps its table width, and the shown ones whose text fits are not widened
    // either.
    EXPECT_EQ(d.YesButton->width(), 81);
    // Right-aligned in the bottom frame: the wider button grows to the left.
    const QRect cancel(d.CancelButton->mapTo(&d, QPoint(0, 0)), d.CancelButton->size());
    EXPECT_LE(cancel.right(), d.width() - 10);
}

TEST_F(MessageDialogTest, DragByTheTitleAreaMovesTheWindow)
{
    struct Case {
        float scale;
        Qt::MouseButton button;
        QPoint press;
        bool moves;
    };
    // The draggable strip is 30 pixels high before scaling. At 1.25 that is 37.5, cut to 37, so
    // row 36 starts a drag and row 37 does not. The presses at x 799 and 999 lie beyond the
    // dialog's right edge and still count, so its width is not the limit.
    const Case cases[] = {
        {1.0f, Qt::LeftButton, {0, 0}, true},
        {1.0f, Qt::LeftButton, {799, 29}, true},
        {1.25f, Qt::LeftButton, {999, 36}, true},
        {1.0f, Qt::LeftButton, {10, 30}, false},
        {1.25f, Qt::LeftButton, {10, 37}, false},
        {1.0f, Qt::RightButton, {10, 10}, false},
        {1.0f, Qt::MiddleButton, {10, 10}, false},
    };
    for (const Case& c : cases) {
        setScale(c.scale);
        ExtendedSmallMessageDlg d;
        d.move(100, 100);
        d.show();
        const QPoint start = d.pos();
        const QPoint globalPress = d.mapToGlobal(c.press);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.press), QPointF(globalPress), c.button, c.button,
                          Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
        // The flag is set by the press alone, before any movement, and stays off for a press below
        // the strip or with another button.
        EXPECT_EQ(ui::DialogDragActive, c.moves);
        const QPoint globalMove = globalPress + QPoint(40, 25);
        // A move event names no button of its own; the held button is in the set of pressed
        // buttons, which is what the drag has to look at.
        QMouseEvent move(QEvent::MouseMove, QPointF(d.mapFromGlobal(globalMove)), QPointF(globalMove), Qt::NoButton,
                         c.button, Qt::NoModifier);
        QApplication::sendEvent(&d, &move);
        // The window moves by the same distance as the pointer, 40 to the right and 25 down, so
        // the grabbed point stays under it.
        EXPECT_EQ(d.pos(), c.moves ? start + QPoint(40, 25) : start) << c.scale << " " << c.press.x();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.press), QPointF(globalMove), c.button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&d, &release);
        EXPECT_FALSE(ui::DialogDragActive);
    }
}

TEST_F(MessageDialogTest, MoveWithoutTheLeftButtonDoesNotMove)
{
    ExtendedSmallMessageDlg d;
    d.move(100, 100);
    d.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(d.mapToGlobal(QPoint(5, 5))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &press);
    // The drag must really have started, or the unchanged position below would prove nothing.
    ASSERT_TRUE(ui::DialogDragActive);
    // No button is held during this move, as happens when the release went elsewhere, so the
    // window has to stay although the drag is still marked active.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(d.mapToGlobal(QPoint(50, 50))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &move);
    EXPECT_EQ(d.pos(), QPoint(100, 100));
    // No release event is sent in this test, so the drag is ended by hand. Its state is shared and
    // would otherwise carry over into the next test.
    ui::dragRelease();
}

// The notice helpers open their dialog modally and return; a timer reads and
// clicks OK, and the notice is gone once OK is pressed.
TEST_F(MessageDialogTest, NoticeHelpersWriteTheTextAndReturnOnOk)
{
    struct Case {
        int paragraphs;
        const char* expected;
    };
    // The paragraph count sets the blank lines above the text: 1 gives two line breaks and 2 gives
    // one. A count of 0 is treated like 1.
    for (const Case& c : {Case{1, "\n\nChoose first."}, Case{2, "\nChoose first."}, Case{0, "\n\nChoose first."}}) {
        QString seen;
        QTimer::singleShot(0, [&seen] {
            // The helper returns no pointer to its dialog, so the timer finds it as the active
            // modal widget and reaches its parts by object name.
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->objectName(), QStringLiteral("ExtendedSmallMsg"));
            seen = w->findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText();
            w->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        bool closed = false;
        ShowSmallMessage(QStringLiteral("Choose first."), c.paragraphs, [&closed] { closed = true; });
        // The callback alone is not enough: the old notice must also have stopped being modal, or
        // the next pass could pick it up in place of its own.
        ASSERT_TRUE(testutil::spinUntil([&] { return closed && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(seen, QLatin1String(c.expected)) << c.paragraphs;
    }

    QString seen;
    QFont headingFont;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("ExtendedMediumMsg"));
        auto* view = w->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        seen = view->toPlainText();
        // Block 0 is the empty line at the top, so the heading is block 1.
        QTextCursor c(view->document()->findBlockByNumber(1));
        // QTextCursor reports the format of the character before it, so the cursor steps past the
        // first letter to read the heading's font.
        c.movePosition(QTextCursor::Right);
        headingFont = c.charFormat().font();
        w->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    bool closed = false;
    ShowMediumMessage(QStringLiteral("Heading"), QStringLiteral("Body"), [&closed] { closed = true; });
    ASSERT_TRUE(testutil::spinUntil([&] { return closed && !QApplication::activeModalWidget(); }));
    // The text has four blocks: an empty one, the heading, another empty one and the body.
    EXPECT_EQ(seen, QStringLiteral("\nHeading\n\nBody"));
    EXPECT_EQ(headingFont.pointSize(), 11);
    EXPECT_EQ(headingFont.weight(), QFont::Bold);
}

} // namespace
