// The sector-range dialog: loading the imaging range (divided display of
// large sources), validation of typed values with its message and the whole
// source as the fallback, the run handed back in sectors, the coupling of
// spin boxes and slider, the ruler, Escape and close, and re-translation.
#include "widgets/select_region.h"

#include "core/global_app.h"
#include "core/sector_range.h"
#include "widgets/span_slider.h"
#include "notice_watch.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// Runs the sector-range dialog against the range held by the global application object and checks
// what it shows and what it stores there. makeDialog() writes a source into that shared range and
// lets the dialog load it. The tests then change boxes, slider or raw text, validate or close, and
// read the same range back. A stored end is one past the last sector, while the ending box and the
// upper handle hold the last sector itself, so many expected values differ by one. Later tests
// cover dragging, the ruler at several scales and a change of language.
constexpr std::int64_t T = kSectorRangeScaleThreshold;

// Answers every medium message that opens while it lives, recording its text.
class MessageCatcher {
public:
    // Declared before m_watch, whose callback appends here. Members are built in this order and
    // destroyed in reverse, so the list exists for as long as the watch does.
    QStringList texts;

private:
    NoticeWatch m_watch{[this](QDialog* w) {
        // Other dialogs are left out by object name, so an empty list means that no medium message
        // opened, not that no dialog did.
        if (w->objectName() == QLatin1String("ExtendedMediumMsg"))
            texts.append(w->findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText());
    }};
};

// Gives the tests one way to build a loaded dialog and a short name for the shared range. A test
// that loops over cases carries the range of one case into the next until makeDialog() loads
// again.
class SelectRegionTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The range belongs to the global application object and outlives a test, so a source or
        // run left by an earlier test would otherwise be the starting state here.
        range() = SectorRange{};
    }
    // Returns a reference, so a test sees what the dialog writes without fetching the range again.
    // Comparing before and after needs a copy.
    static SectorRange& range() { return GlobalAppInstance().drives.sectorRange; }

    // The slider is created first because loading also sets its limits and handles; then the
    // source is written and loaded. `end` is exclusive: makeDialog(0, 1000) shows sectors 0 to
    // 999.
    static std::unique_ptr<SelectRegionWidget> makeDialog(std::int64_t start, std::int64_t end)
    {
        auto d = std::make_unique<SelectRegionWidget>();
        d->CreateSpanSlider();
        SetSectorRangeSource(range(), start, end);
        // Requests a fresh load. LoadSectorRange() puts the flag back to 0, which the first test
        // checks.
        range().reloadPending = 1;
        d->LoadSectorRange();
        return d;
    }

    // Text typed but not yet taken by the spin box (the boxes and the
    // slider otherwise reorder a start typed above the end at once).
    static void typeText(QSpinBox* box, const QString& text)
    {
        // QAbstractSpinBox::lineEdit() is protected, so the editor is looked up as a child
        // instead.
        QLineEdit* edit = box->findChild<QLineEdit*>();
        // With its signals blocked the editor shows the new text but the spin box is not told,
        // which leaves bad text in place for ValidateSectorRange() to find. The blocker ends with
        // the function.
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
};

TEST_F(SelectRegionTest, LoadShowsTheSourceDividedWhenLarge)
{
    struct Case {
        std::int64_t start, end;
        int shownStart, shownEnd;
        bool divided;
    };
    // The first two rows sit on either side of the threshold: a source ending at T is shown as it
    // is, one ending at T + 1 is divided by 8. In the third row 2048 / 8 = 256 and 3907029168 / 8
    // = 488378646. The last row divides by 32, because 39062500000 / 8 = 4882812500 would not fit
    // the int of a spin box, while 39062500000 / 32 = 1220703125 does.
    const Case cases[] = {
        {0, T, 0, static_cast<int>(T), false},
        {0, T + 1, 0, static_cast<int>((T + 1) / 8), true},
        {2048, 3907029168, 256, 488378646, true},
        {2048, 1000000000, 2048, 1000000000, false},
        {0, 39062500000, 0, static_cast<int>(39062500000 / 32), true},   // 20 TB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        MessageCatcher messages;
        auto d = makeDialog(c.start, c.end);
        // The flag is non-zero for the division by 32 as well, so it tells divided from undivided,
        // not which divisor is in use.
        EXPECT_EQ(range().scaledBy8 != 0, c.divided);
        EXPECT_EQ(range().reloadPending, 0);
        // The ending box and the upper handle hold the last sector.
        EXPECT_EQ(d->StartingSectorSpinBox->minimum(), c.shownStart);
        // shownEnd is exclusive: with a shown end of 488378646 the largest number that can be
        // chosen is 488378645.
        EXPECT_EQ(d->StartingSectorSpinBox->maximum(), c.shownEnd - 1);
        EXPECT_EQ(d->StartingSectorSpinBox->value(), c.shownStart);
        EXPECT_EQ(d->EndingSectorSpinBox->value(), c.shownEnd - 1);
        EXPECT_EQ(d->spanSlider()->lowerValue(), c.shownStart);
        EXPECT_EQ(d->spanSlider()->upperValue(), c.shownEnd - 1);
        EXPECT_EQ(d->spanSlider()->minimum(), c.shownStart);
        EXPECT_EQ(d->spanSlider()->maximum(), c.shownEnd - 1);
        // Closing with the handles at the ends stores the exact source.
        d->OnSetRange();
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(range().selectedStart, c.start);
        EXPECT_EQ(range().selectedEnd, c.end);
        EXPECT_FALSE(d->isVisible());
    }
    // This is still the range of the last case, since nothing resets it after the loop.
    // 39062500000 is 1220703125 * 32, so the remainder is 0.
    EXPECT_EQ(range().endRemainder, 39062500000 % 32);
}

TEST_F(SelectRegionTest, InvalidTypedValuesGiveTheMessageAndTheWholeSource)
{
    struct Case {
        const char* start;
        const char* end;
    };
    // The limits shown are 256 and 488378645, so 100 and 488378646 fall outside them. The long row
    // of nines does not fit an int and must be refused, not wrapped into some number that happens
    // to be in range. Equal numbers are missing here because a run of one sector is valid.
    const Case cases[] = {
        {"500", "499"},      // last sector before the start
        {"900", "500"},      // start after the last sector
        {"300", "488378646"},   // one past the last shown value
        {"", "500"},         // empty start
        {"300", ""},         // empty end
        {"100", "500"},      // below the shown start
        {"3O0", "500"},      // not a number
        {"-5", "500"},       // a sign
        {"99999999999999999999999", "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.end);
        auto d = makeDialog(2048, 3907029168);   // shown 256 .. 488378646
        typeText(d->StartingSectorSpinBox, QLatin1String(c.start));
        typeText(d->EndingSectorSpinBox, QLatin1String(c.end));
        // Created after the typing, so the one message counted below comes from
        // ValidateSectorRange(), not from loading or from setting the text.
        MessageCatcher messages;
        // True although the typed values were refused: the range left behind is usable, because
        // the whole source has been selected.
        EXPECT_TRUE(d->ValidateSectorRange());
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_EQ(messages.texts.at(0),
                  QStringLiteral("\nInvalid range selected.\n\nIn case of invalid range, complete sectors will be "
                                 "selected by default."));
        // These two are real sectors with an exclusive end. The checks after them use shown units
        // and the last sector: 3907029168 / 8 - 1 = 488378645.
        EXPECT_EQ(range().selectedStart, 2048);
        EXPECT_EQ(range().selectedEnd, 3907029168);
        EXPECT_EQ(d->StartingSectorSpinBox->value(), 256);
        EXPECT_EQ(d->EndingSectorSpinBox->value(), 488378645);
        // cleanText() reads the editor, so this shows that the bad text itself was replaced, not
        // just that value() is right.
        EXPECT_EQ(d->StartingSectorSpinBox->cleanText(), QStringLiteral("256"));
        EXPECT_EQ(d->EndingSectorSpinBox->cleanText(), QStringLiteral("488378645"));
        EXPECT_EQ(d->spanSlider()->lowerValue(), 256);
        EXPECT_EQ(d->spanSlider()->upperValue(), 488378645);
        EXPECT_TRUE(SectorRangeIsValid(range()));
    }
}

TEST_F(SelectRegionTest, AnInnerRunMapsBackWithTheRemainders)
{
    struct Case {
        std::int64_t start, end;
        int a, b;   // shown values, b one past the last
        std::int64_t selStart, selEnd;
    };
    // The division cuts a remainder off both ends of the source, and storing adds it again.
    // 3907029171 is 488378646 * 8 + 3, so a shown end of 400000000 is stored as 3200000003. In the
    // second row the start leaves 3 and the end leaves 2, which gives 2400000003 and 3200000002.
    // The last row does the same with 32 and a remainder of 7; the undivided row comes back
    // unchanged.
    const Case cases[] = {
        {2048, 3907029171, 300000000, 400000000, 300000000LL * 8, 400000000LL * 8 + 3},
        {1953525171, 3907029170, 300000000, 400000000, 300000000LL * 8 + 3, 400000000LL * 8 + 2},
        {0, 1000000, 1000, 5000, 1000, 5000},
        {0, 39062500007, 100, 1000000000, 100 * 32, 1000000000LL * 32 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        MessageCatcher messages;
        auto d = makeDialog(c.start, c.end);
        d->StartingSectorSpinBox->setValue(c.a);
        d->EndingSectorSpinBox->setValue(c.b - 1);
        // The slider follows the spin boxes.
        EXPECT_EQ(d->spanSlider()->lowerValue(), c.a);
        EXPECT_EQ(d->spanSlider()->upperValue(), c.b - 1);
        // Closing the window stores the run just as OnSetRange() and the Close button do in the
        // other tests.
        d->close();
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(range().selectedStart, c.selStart);
        EXPECT_EQ(range().selectedEnd, c.selEnd);
        EXPECT_TRUE(SectorRangeIsValid(range()));
    }
}

TEST_F(SelectRegionTest, TypedNumbersAreTakenWhenEditingEndsInEitherOrder)
{
    // Each step types a number into one box as a user does (select, keys,
    // Enter); the run stored is the one typed, the last sector included.
    struct Step {
        bool endBox;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int first, last;
    };
    // The third row passes through a start of 5000 while the end is still 1000. That is tolerated
    // during editing, and the end typed last makes the run valid. `last` is inclusive, so 2048 to
    // 133119 is stored as 2048 to 133120, a count of 131072. The final row shows that both numbers
    // may be equal.
    const Case cases[] = {
        {"start then end", {{false, "2048"}, {true, "133119"}}, 2048, 133119},
        {"end then start", {{true, "133119"}, {false, "2048"}}, 2048, 133119},
        {"a start above the earlier end", {{true, "1000"}, {false, "5000"}, {true, "9000"}}, 5000, 9000},
        {"one sector", {{false, "77"}, {true, "77"}}, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeDialog(0, 262144);
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        for (const Step& step : c.steps) {
            QSpinBox* box = step.endBox ? d->EndingSectorSpinBox : d->StartingSectorSpinBox;
            QSpinBox* other = step.endBox ? d->StartingSectorSpinBox : d->EndingSectorSpinBox;
            // Both values are taken before the first key, so the checks can tell a change made
            // while typing from one made by Return, and the edited box from one moved by the
            // coupling.
            const int otherBefore = other->value();
            const int valueBefore = box->value();
            box->setFocus();
            // Without the selection the digits would be added to the number already in the box
            // instead of replacing it.
            box->selectAll();
            QTest::keyClicks(box, QLatin1String(step.text));
            // Nothing is taken while the number is being typed.
            EXPECT_EQ(box->value(), valueBefore);
            EXPECT_EQ(other->value(), otherBefore);
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(box->value(), QByteArray(step.text).toInt());
            // The other box keeps what it held.
            EXPECT_EQ(other->value(), otherBefore);
        }
        EXPECT_EQ(d->StartingSectorSpinBox->value(), c.first);
        EXPECT_EQ(d->EndingSectorSpinBox->value(), c.last);
        EXPECT_EQ(d->spanSlider()->lowerValue(), c.first);
        EXPECT_EQ(d->spanSlider()->upperValue(), c.last);
        MessageCatcher messages;
        d->CloseButton->click();
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_EQ(range().selectedStart, c.first);
        EXPECT_EQ(range().selectedEnd, c.last + 1);
        EXPECT_EQ(SectorRangeSelectedCount(range()), c.last - c.first + 1);
    }
}

TEST_F(SelectRegionTest, AStartTypedAboveTheEndIsRefusedWhenTheDialogCloses)
{
    auto d = makeDialog(0, 262144);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->EndingSectorSpinBox->setValue(1000);
    d->StartingSectorSpinBox->setValue(5000);
    // The boxes keep what was typed; the handles show the span they cover.
    EXPECT_EQ(d->EndingSectorSpinBox->value(), 1000);
    // The lower handle takes the smaller number, here the one from the ending box, so the slider
    // is in order even while the boxes are crossed.
    EXPECT_EQ(d->spanSlider()->lowerValue(), 1000);
    EXPECT_EQ(d->spanSlider()->upperValue(), 5000);
    MessageCatcher messages;
    d->CloseButton->click();
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(range().selectedStart, 0);
    EXPECT_EQ(range().selectedEnd, 262144);
    // The fallback reaches the box too: the source ends at 262144, exclusive, so the box shows
    // 262143.
    EXPECT_EQ(d->EndingSectorSpinBox->value(), 262143);
}

TEST_F(SelectRegionTest, TheEndingSectorSaysItIsIncluded)
{
    auto d = makeDialog(0, 1000);
    EXPECT_TRUE(d->Label4->toolTip().contains(QStringLiteral("last sector")));
    EXPECT_EQ(d->EndingSectorSpinBox->toolTip(), d->Label4->toolTip());
}

TEST_F(SelectRegionTest, HandlesRewriteTheSpinBoxes)
{
    auto d = makeDialog(0, 1000);
    // The other direction of the coupling: moving a handle writes its value into the matching box,
    // without the dialog having been shown.
    d->spanSlider()->setLowerValue(100);
    d->spanSlider()->setUpperValue(700);
    EXPECT_EQ(d->StartingSectorSpinBox->value(), 100);
    EXPECT_EQ(d->EndingSectorSpinBox->value(), 700);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->spanSlider()->setFocus();
    // Home acts on the lower handle and End on the upper one, so the two keys test one box apiece.
    QTest::keyClick(d->spanSlider(), Qt::Key_Home);
    EXPECT_EQ(d->StartingSectorSpinBox->value(), 0);
    QTest::keyClick(d->spanSlider(), Qt::Key_End);
    EXPECT_EQ(d->EndingSectorSpinBox->value(), 999);
    d->hide();
}

TEST_F(SelectRegionTest, EscapeKeepsTheDialogOpenAndTheRunUntouched)
{
    auto d = makeDialog(0, 1000);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->StartingSectorSpinBox->setValue(10);
    // A copy on purpose: through a reference the check after Escape would compare the range with
    // itself.
    const SectorRange before = range();
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(range(), before);
    MessageCatcher messages;
    d->close();
    EXPECT_FALSE(d->isVisible());
    // The 10 set before Escape is stored now, so Escape neither closed the dialog nor threw away
    // the edit.
    EXPECT_EQ(range().selectedStart, 10);
    EXPECT_EQ(range().selectedEnd, 1000);
}

TEST_F(SelectRegionTest, DragsByItsTitleStripOnly)
{
    auto d = makeDialog(0, 1000);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    const struct {
        QPoint at;
        bool drags;
    } cases[] = {{{20, 10}, true}, {{200, 29}, true}, {{200, 120}, false}};
    for (const auto& c : cases) {
        // The flag is global. Cleared here, it cannot carry a true from elsewhere into the check
        // after the press.
        ui::DialogDragActive = false;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.at), d->mapToGlobal(QPointF(c.at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the dialog, so a child widget lying at that point does not receive the
        // press in its place.
        QCoreApplication::sendEvent(d.get(), &press);
        EXPECT_EQ(ui::DialogDragActive, c.drags) << c.at.y();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.at), d->mapToGlobal(QPointF(c.at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.get(), &release);
        EXPECT_FALSE(ui::DialogDragActive);
    }
    d->hide();
}

TEST_F(SelectRegionTest, RulerAt96Dpi)
{
    SelectRegionWidget d;
    const QList<QLabel*>& ruler = d.rulerLabels();
    // The loops below rely on the order of this list: 0 to 10 are the numbers, 11 to 21 the long
    // marks and 22 to 61 the short ones, 11 + 11 + 40 = 62.
    ASSERT_EQ(ruler.size(), 62);
    const int numbers[] = {0, 31, 64, 99, 134, 169, 204, 239, 274, 309, 333};
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const QLabel* n = ruler.at(k);
        EXPECT_EQ(n->text(), QString::number(k * 10));
        EXPECT_EQ(n->pos(), QPoint(numbers[k], 10));
        // At least the table's size; taller or wider where the font needs it.
        EXPECT_GE(n->width(), k == 10 ? 17 : 12);
        EXPECT_GE(n->height(), 12);
        const QLabel* m = ruler.at(11 + k);
        // Long marks stand 35 pixels apart, except that the last is at 349 rather than 350.
        EXPECT_EQ(m->geometry(), QRect(k == 10 ? 349 : k * 35, 20, 1, 10));
        EXPECT_EQ(m->parentWidget(), d.ScaleFrame);
    }
    QList<int> minors;
    for (int i = 22; i < 62; ++i) {
        EXPECT_EQ(ruler.at(i)->size(), QSize(3, 5));
        EXPECT_EQ(ruler.at(i)->y(), 25);
        minors.append(ruler.at(i)->x());
    }
    // Short marks are 7 pixels apart and leave out the places of the long marks, so 28 is followed
    // by 42. Four of them in ten gaps make the 40.
    EXPECT_EQ(minors.mid(0, 6), (QList<int>{7, 14, 21, 28, 42, 49}));
    EXPECT_EQ(minors.mid(38), (QList<int>{336, 343}));

    d.CreateSpanSlider();
    EXPECT_EQ(d.spanSlider()->geometry(), QRect(41, 200, 369, 20));
    EXPECT_EQ(d.spanSlider()->handleMovementMode(), SpanSlider::NoOverlapping);
    EXPECT_EQ(d.size(), QSize(440, 304));
}

TEST_F(SelectRegionTest, RulerRowsAtTheLargerImageSets)
{
    struct Case {
        float scale;
        int width;
        QList<int> numbers;   // "0", "10", "20", "30", then "90", "100"
        QList<int> majors;    // first three, last three
        QList<int> minors;    // first eight, last two
    };
    // The places are not simply the 96-DPI ones times the scale: at 1.5 the first long mark stands
    // at 1, not 0. Changing a scale therefore means changing its own row.
    const Case cases[] = {
        {1.25f, 437, {0, 39, 80, 124, 388, 420}, {0, 44, 88, 352, 396, 436},
         {8, 18, 28, 36, 52, 62, 72, 80, 422, 430}},
        {1.5f, 525, {0, 46, 95, 147, 459, 499}, {1, 53, 105, 417, 470, 523},
         {10, 21, 32, 43, 63, 74, 85, 96, 502, 513}},
        // Beyond 1.5 the largest set; its minor marks are only spaced evenly.
        {2.0f, 700, {0, 62, 128, 198, 618, 672}, {1, 71, 141, 561, 632, 703}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Must come before the dialog is built, because the constructor already lays out the
        // ruler.
        setScale(c.scale);
        SelectRegionWidget d;
        EXPECT_EQ(d.ScaleFrame->width(), c.width);
        const QList<QLabel*>& ruler = d.rulerLabels();
        ASSERT_EQ(ruler.size(), 62);
        QList<int> numbers, majors, minors;
        for (int i : {0, 1, 2, 3, 9})
            numbers.append(ruler.at(i)->x());
        // "100" at its place, or further left where its font would push it
        // past the ruler's end.
        const QLabel* hundred = ruler.at(10);
        EXPECT_LE(hundred->x(), c.numbers.last());
        EXPECT_LE(hundred->x() + hundred->width(), c.width);
        // Ties the shift to its cause: the label leaves its place exactly when it would not fit.
        // At 1.25 the place is 420 and the ruler 437 wide, so a label of up to 17 pixels stays.
        EXPECT_EQ(hundred->x() == c.numbers.last(), c.numbers.last() + hundred->width() <= c.width);
        // The table's own value goes in, which keeps the list comparison independent of the font.
        // The real label was checked just above.
        numbers.append(c.numbers.last());
        for (int i : {0, 1, 2, 8, 9, 10})
            majors.append(ruler.at(11 + i)->x());
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 38, 39})
            minors.append(ruler.at(22 + i)->x());
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(majors, c.majors);
        if (!c.minors.isEmpty()) {
            EXPECT_EQ(minors, c.minors);
        }
    }
}

TEST_F(SelectRegionTest, NoRulerAtAScaleOfNoImageSet)
{
    // A scale of 1.1 gets no images at all, unlike 2.0, which falls back to the largest set. Ruler
    // and style sheets are then left out, but loading and storing must still work.
    setScale(1.1f);
    MessageCatcher messages;
    auto d = makeDialog(0, 5000);
    EXPECT_TRUE(d->rulerLabels().isEmpty());
    EXPECT_TRUE(d->CloseButton->styleSheet().isEmpty());
    EXPECT_TRUE(d->spanSlider()->styleSheet().isEmpty());
    // The dialog works otherwise.
    d->EndingSectorSpinBox->setValue(3999);
    d->OnSetRange();
    EXPECT_EQ(range().selectedEnd, 4000);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(SelectRegionTest, ReTranslatesAndReLaysOut)
{
    auto d = makeDialog(0, 5000);
    d->StartingSectorSpinBox->setValue(123);
    // Kept to show that re-translation does not build a second set of labels.
    const int rulerCount = d->rulerLabels().size();
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Starting Sector"));
    EXPECT_EQ(d->titleTextLabel()->text(), QStringLiteral("Advanced Settings"));
    EXPECT_EQ(d->CreateImageLabel->font().pointSize(), 11);

    setLanguage(ui::Language::German);
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Startsektor"));
    EXPECT_EQ(d->Label4->text(), QStringLiteral("Endsektor"));
    EXPECT_EQ(d->CloseButton->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(d->titleTextLabel()->text(), QStringLiteral("Erweiterte Einstellungen"));
    EXPECT_EQ(d->CreateImageLabel->font().pointSize(), 10);
    // Geometry changes with the language as well: the line starts at 160 instead of 190 and is 240
    // wide instead of 211.
    EXPECT_EQ(d->line_2->geometry(), QRect(160, 170, 240, 3));
    EXPECT_EQ(d->Label3->geometry(), QRect(50, 130, 101, 18));

    // Going back must give the first layout again, which would fail if a language change were
    // applied on top of the one before it.
    setLanguage(ui::Language::English);
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Starting Sector"));
    EXPECT_EQ(d->CreateImageLabel->font().pointSize(), 11);
    EXPECT_EQ(d->line_2->geometry(), QRect(190, 170, 211, 3));
    // Ruler and values stay.
    EXPECT_EQ(d->rulerLabels().size(), rulerCount);
    EXPECT_EQ(d->StartingSectorSpinBox->value(), 123);
}

} // namespace
