// The scan notices and the partial-preview notice: texts, button protocol,
// tables per language and scale, pictures by image set, language change.
#include "widgets/notices.h"
#include "widgets/scaling.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <functional>

namespace {

// Checks the notices from outside, through their public labels, buttons and slots, at scales 1,
// 1.125 and 1.25. Language, scale and the partial-preview flag are shared state: a dialog built
// after a change must start from it, and one already open must follow a language change. A case
// therefore sets the state first and builds its dialog next, and TearDown puts the flag back to 1
// so that a case that leaves it at 0 cannot affect the next. Modal behaviour goes through
// execWith, which needs its callback to close the dialog, while escapeKeepsOpen tests Escape on a
// dialog shown without a modal loop.
class NoticeTest : public WidgetTest {
protected:
    void TearDown() override
    {
        GlobalAppInstance().ui.ShowPartialPreviewNotice = 1;
        WidgetTest::TearDown();
    }
};

// Lets QTextDocument parse the markup, so the expected strings hold only the words. Line and
// paragraph breaks in the markup come back as '\n', which is why a two-line text is compared with
// a newline in it.
QString plain(const QString& richText)
{
    QTextDocument doc;
    doc.setHtml(richText);
    return doc.toPlainText();
}

// Shows the dialog and leaves it shown, which later steps rely on. The key goes straight to the
// dialog, whatever has the focus. A QKeyEvent starts out accepted, so a true result needs both an
// open window and a handler that called ignore().
bool escapeKeepsOpen(QDialog& d)
{
    d.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    QCoreApplication::processEvents();
    return d.isVisible() && !esc.isAccepted();
}

TEST_F(NoticeTest, SwitchToDeepScanTextsTableAndAnimation)
{
    SwitchToDeepScanDialog d;
    // Compares the whole flag word, so a window flag gained fails here as much as one lost.
    EXPECT_EQ(int(d.windowFlags()), 0x801);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Switching To Deep Scan"));
    EXPECT_EQ(plain(d.DetailsLabel->text()),
              QStringLiteral("No data found in quick scan!\nSwitching to deep scan to find data in selected drive."));
    EXPECT_EQ(d.size(), QSize(425, 215));
    EXPECT_EQ(d.DetailsLabel->geometry(), QRect(100, 25, 280, 81));
    EXPECT_EQ(d.ProgressLabel->geometry(), QRect(100, 112, 181, 24));
    EXPECT_FALSE(d.PixmapLabel->pixmap().isNull());
    EXPECT_FALSE(d.isVisible());

    // Stopping before any start only clears the label.
    d.StopAnimation();
    // No movie exists until the first StartAnimation, so StopAnimation has to cope with a null
    // movie.
    EXPECT_EQ(d.movie(), nullptr);

    d.show();
    d.StartAnimation();
    ASSERT_NE(d.movie(), nullptr);
    EXPECT_TRUE(d.movie()->isValid());
    EXPECT_EQ(d.movie()->state(), QMovie::Running);
    EXPECT_EQ(d.ProgressLabel->movie(), d.movie());
    // A picture with a single frame would also load as valid, yet nothing would move.
    EXPECT_GT(d.movie()->frameCount(), 1);
    QPointer<QMovie> first = d.movie();
    d.StartAnimation();
    // A QPointer turns null when its object is destroyed. No events are processed in between, so
    // StartAnimation itself must delete the old movie; a deferred delete would fail here.
    EXPECT_TRUE(first.isNull()) << "a new start replaces the movie";

    // A language change re-translates and keeps the animation running.
    setLanguage(ui::Language::German);
    EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Wechsel zum Tiefenscan"));
    EXPECT_TRUE(plain(d.DetailsLabel->text()).startsWith(QStringLiteral("Beim Schnellscan")));
    EXPECT_EQ(d.movie()->state(), QMovie::Running);
    EXPECT_EQ(d.size(), QSize(425, 215)) << "one table for every language";

    d.StopAnimation();
    // The stopped movie still exists and can be asked for its state; only the label has let go of
    // it.
    EXPECT_EQ(d.movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(d.ProgressLabel->movie(), nullptr);
    d.close();
    // The dialog was just closed; the helper shows it again before it sends the key.
    EXPECT_TRUE(escapeKeepsOpen(d));
}

TEST_F(NoticeTest, SwitchToDeepScanAtAScaleWithoutImageSet)
{
    setScale(1.125f);
    SwitchToDeepScanDialog d;
    // Scaled values are cut, not rounded: 425 * 1.125 = 478.125 gives 478, and 215 * 1.125 =
    // 241.875 gives 241.
    EXPECT_EQ(d.size(), QSize(478, 241));
    EXPECT_EQ(d.DetailsLabel->geometry(), QRect(112, 28, 315, 91));
    EXPECT_TRUE(d.PixmapLabel->pixmap().isNull());
    d.StartAnimation();
    // Without pictures for this scale StartAnimation still creates a movie object, only an invalid
    // one, so movie() can be dereferenced here.
    EXPECT_FALSE(d.movie()->isValid());
    EXPECT_FALSE(d.DetailsLabel->text().isEmpty());
    d.StopAnimation();
}

TEST_F(NoticeTest, ScanCompletedSizesPerLanguageAndScale)
{
    struct Case {
        int flag;   // DE FR IT ES JA CN = 0..5, -1 English
        QSize summary, hint;
    };
    // Two languages leave the common sizes: German (0) has a wider and higher summary, French (1)
    // a higher hint.
    const Case cases[] = {{-1, {460, 21}, {480, 41}}, {0, {493, 24}, {480, 41}}, {1, {460, 21}, {480, 52}},
                          {2, {460, 21}, {480, 41}},  {3, {460, 21}, {480, 41}}, {4, {460, 21}, {480, 41}},
                          {5, {460, 21}, {480, 41}}};
    for (const Case& c : cases) {
        auto& flags = GlobalAppInstance().ui.UiLanguage;
        // Clears the previous language first, so at most one flag is set; for -1 none is, which
        // stands for English.
        flags = {};
        if (c.flag >= 0)
            flags[c.flag] = 1;
        // The flags are written directly and not through setLanguage, so the dialog has to pick
        // its table while it is being built.
        MsgInfoDlg d;
        EXPECT_EQ(d.size(), QSize(558, 241));
        EXPECT_EQ(d.DataFoundLabel->size(), c.summary) << c.flag;
        EXPECT_EQ(d.DeepScanInfoLabel->size(), c.hint) << c.flag;
        EXPECT_EQ(d.ScanCompleteLabel->size(), QSize(351, 32));
    }
    GlobalAppInstance().ui.UiLanguage = {};

    setScale(1.25f);
    MsgInfoDlg d;
    // Cut downwards again: 558 * 1.25 = 697.5 gives 697, and 241 * 1.25 = 301.25 gives 301.
    EXPECT_EQ(d.size(), QSize(697, 301));
    EXPECT_EQ(d.CloseButton->size(), QSize(148, 42));
    EXPECT_EQ(d.ImageLabel->size(), QSize(51, 51));
    EXPECT_EQ(d.LineLabel->size(), QSize(575, 1));
    d.show();
    // The positions below come from the layout, which has to run before they can be read.
    QCoreApplication::processEvents();
    // The body's gaps are plain pixels: picture and headline 5 apart, the
    // Close button 30 from the right border (plus the 1-pixel border).
    EXPECT_EQ(d.ScanCompleteLabel->x() - d.ImageLabel->geometry().right() - 1, 5);
    // QRect::right() is x + width - 1, hence the extra - 1: in a frame 60 wide, a button at x 10
    // with width 20 has right() 29 and leaves 60 - 29 - 1 = 30 pixels free.
    EXPECT_EQ(d.frame->width() - d.CloseButton->geometry().right() - 1, 30 + 1);
    EXPECT_EQ(d.LineLabel->y() - d.DataFoundLabel->geometry().bottom() - 1, 10);
    EXPECT_EQ(d.CloseButton->y() - d.DeepScanInfoLabel->geometry().bottom() - 1, 20);
    EXPECT_TRUE(d.CloseButton->styleSheet().contains(QLatin1String(":/images/RecoverPage/120-DPI/img_Close.png")));
    EXPECT_FALSE(d.ImageLabel->pixmap().isNull());
}

TEST_F(NoticeTest, ScanCompletedTextsSummaryAndClose)
{
    MsgInfoDlg d;
    EXPECT_EQ(plain(d.ScanCompleteLabel->text()), QStringLiteral("Scanning Completed Successfully!"));
    EXPECT_EQ(d.CloseButton->text(), QStringLiteral("Close"));
    EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Quorvex Data Recovery"));
    EXPECT_EQ(d.CloseButton->styleSheet(),
              QStringLiteral("QPushButton{border-image: url(:/images/RecoverPage/96-DPI/img_Close.png);color:#747474}"
                             "QPushButton:hover { border-image: url(:/images/RecoverPage/96-DPI/img_CloseHover.png);"
                             "color:#000000}QPushButton:pressed { border-image: url(:/images/RecoverPage/96-DPI/"
                             "img_Close.png);color:#747474}"));

    d.SetSummary(1234, 56, QStringLiteral("1.5 GB"));
    EXPECT_EQ(d.DataFoundLabel->text(), QStringLiteral("1234 files found in 56 folders. 1.5 GB of Data Recoverable."));
    EXPECT_TRUE(d.DataFoundLabel->toolTip().isEmpty());

    // Too wide for the label: cut at the right, the whole text as hover tip.
    d.SetSummary(4294967295u, 4294967295u, QStringLiteral("123456789012345678901234567890 bytes"));
    // The tip is filled only when the text was cut, so it doubles as the sign of a cut and as the
    // source of the full text.
    const QString whole = d.DataFoundLabel->toolTip();
    EXPECT_TRUE(whole.endsWith(QStringLiteral("bytes of Data Recoverable.")));
    EXPECT_NE(d.DataFoundLabel->text(), whole);
    EXPECT_TRUE(d.DataFoundLabel->text().endsWith(QChar(0x2026)));
    // Measured with the label's own font: the shortened text, ellipsis included, must fit.
    EXPECT_LE(QFontMetrics(d.DataFoundLabel->font()).horizontalAdvance(d.DataFoundLabel->text()),
              d.DataFoundLabel->width());
    d.SetSummary(1, 1, QStringLiteral("1 KB"));
    // A summary that fits must also remove the tip left by the long one before it.
    EXPECT_TRUE(d.DataFoundLabel->toolTip().isEmpty());
    // A note (entries that could not be read completely) follows the totals.
    d.SetSummary(3, 2, QStringLiteral("1 KB"), QStringLiteral("1 folders or files could not be read completely."));
    // Whether the noted text fits depends on the font, so the full text is taken from the tip if
    // there is one and from the label otherwise.
    const QString noted = d.DataFoundLabel->toolTip().isEmpty() ? d.DataFoundLabel->text() : d.DataFoundLabel->toolTip();
    EXPECT_EQ(noted, QStringLiteral("3 files found in 2 folders. 1 KB of Data Recoverable. 1 folders or files could not "
                                    "be read completely."));

    d.SetDeepScanHint(true);
    EXPECT_EQ(d.DeepScanInfoLabel->text(), QStringLiteral("Deep Scan results will report all data found."));
    EXPECT_EQ(d.DeepScanInfoLabel->alignment(), Qt::AlignCenter);
    // Going back from true to false shows that the alignment is set both ways and does not stay
    // centred.
    d.SetDeepScanHint(false);
    EXPECT_TRUE(d.DeepScanInfoLabel->text().startsWith(QStringLiteral("In case you do not find")));
    EXPECT_EQ(d.DeepScanInfoLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);

    // This leaves the dialog visible, so the click that follows really has something to close.
    EXPECT_TRUE(escapeKeepsOpen(d));
    d.CloseButton->click();
    EXPECT_FALSE(d.isVisible());

    // A language change re-translates and resets the caller's texts.
    d.show();
    setLanguage(ui::Language::German);
    EXPECT_EQ(d.CloseButton->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(plain(d.ScanCompleteLabel->text()), QStringLiteral("Scan erfolgreich abgeschlossen!"));
    EXPECT_TRUE(d.DeepScanInfoLabel->text().isEmpty());
    // The emptied label may still hold markup, so its plain text is checked instead of the raw
    // string.
    EXPECT_TRUE(plain(d.DataFoundLabel->text()).trimmed().isEmpty());
    EXPECT_EQ(d.DataFoundLabel->size(), QSize(493, 24));
    EXPECT_EQ(d.ScanCompleteLabel->size(), QSize(351, 32));
    EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Quorvex Data Recovery"));
    // After a language change the caller has to set its summary again; the new text then uses the
    // new language.
    d.SetSummary(3, 2, QStringLiteral("10 KB"));
    EXPECT_TRUE(d.DataFoundLabel->toolTip().isEmpty());
    EXPECT_EQ(d.DataFoundLabel->text(), QStringLiteral("3 Dateien in 2 Ordnern. 10 KB wiederherstellbar."));
}

// Runs `during` once the dialog's modal loop is running, then returns exec().
int execWith(QDialog& d, const std::function<void()>& during)
{
    // The timer can fire only once exec() spins the event loop. With the dialog as context, the
    // call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &d, during);
    return d.exec();
}

TEST_F(NoticeTest, PartialPreviewCheckBoxDecidesTheNextNotice)
{
    auto& flag = GlobalAppInstance().ui.ShowPartialPreviewNotice;
    struct Case {
        const char* name;
        std::vector<bool> clicks;   // each entry toggles the box
        int expected;
    };
    const Case cases[] = {{"unchecked", {}, 1}, {"ticked", {true}, 0}, {"ticked and unticked", {true, true}, 1}};
    for (const Case& c : cases) {
        // Without this reset the 0 left by the "ticked" case would carry over into the next one.
        flag = 1;
        QMessageDialog d;
        EXPECT_FALSE(d.MessageCheck->isChecked()) << "a new notice starts unchecked";
        // Starts false, so the case also fails if the callback never runs.
        bool escapeIgnored = false;
        const int r = execWith(d, [&] {
            for (bool click : c.clicks)
                if (click)
                    d.MessageCheck->click();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
            QCoreApplication::processEvents();
            escapeIgnored = d.isVisible();
            // Ends the modal loop; without it exec() would not return.
            d.OKButton->click();
        });
        EXPECT_EQ(r, QDialog::Accepted) << c.name;
        EXPECT_TRUE(escapeIgnored) << c.name;
        EXPECT_EQ(flag, c.expected) << c.name;
    }
    // The slot itself: any state but unchecked turns the notice off.
    QMessageDialog d;
    // Clicks only switch this box between checked and unchecked, so the partial state is passed to
    // the slot directly.
    d.SetMessageStatus(Qt::PartiallyChecked);
    EXPECT_EQ(flag, 0);
    d.SetMessageStatus(Qt::Unchecked);
    EXPECT_EQ(flag, 1);
}

TEST_F(NoticeTest, PartialPreviewTextsTablesAndImageSets)
{
    {
        QMessageDialog d;
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Partial Preview"));
        EXPECT_EQ(plain(d.MainLabel->text()), QStringLiteral("Partial preview of Audio and Video Files is available."));
        EXPECT_EQ(d.MessageCheck->text(), QStringLiteral("Don't show this message again"));
        EXPECT_EQ(d.OKButton->text(), QStringLiteral("OK"));
        EXPECT_EQ(d.MessageCheck->styleSheet(),
                  QStringLiteral("QCheckBox::indicator:unchecked {image: url(:/images/Resources/96-DPI/"
                                 "img_UnSelectCheckBox.png);}QCheckBox::indicator:checked {image: url(:/images/"
                                 "Resources/96-DPI/img_SelectCheckBox.png);}QCheckBox::indicator:indeterminate "
                                 "{image: url(:/images/Resources/96-DPI/img_PartiallyCheckBox.png);}"));
        // Without a focus policy neither Tab nor a mouse click moves the keyboard focus to the
        // button or the box.
        EXPECT_EQ(d.OKButton->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(d.MessageCheck->focusPolicy(), Qt::NoFocus);
    }
    setScale(1.25f);
    {
        QMessageDialog d;
        EXPECT_EQ(d.size(), QSize(465, 193));
        EXPECT_EQ(d.MainLabel->geometry(), QRect(100, 8, 350, 48));
        EXPECT_FALSE(d.ImageLabel->pixmap().isNull());
        EXPECT_TRUE(d.OKButton->styleSheet().contains(QLatin1String("120-DPI/img_MediumButtonActive.png")));
        d.show();
        setLanguage(ui::Language::German);
        // The dialog is already open, so its geometry, too, must follow the language change.
        EXPECT_EQ(d.MessageCheck->geometry(), QRect(87, 58, 375, 26));
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Teilvorschau"));
        EXPECT_EQ(d.MessageCheck->text(), QStringLiteral("Diese Meldung nicht mehr anzeigen"));
    }
    setScale(1.125f);
    {
        QMessageDialog d;
        EXPECT_TRUE(d.ImageLabel->pixmap().isNull());
        // With no pictures for the scale the style sheets stay empty instead of naming files that
        // do not exist.
        EXPECT_TRUE(d.MessageCheck->styleSheet().isEmpty());
        EXPECT_TRUE(d.OKButton->styleSheet().isEmpty());
        // Matches 372 by 155 at scale 1: times 1.125 that is 418.5 and 174.375, cut to 418 and
        // 174; times 1.25 it is 465 and 193.75, cut to the 465 by 193 above.
        EXPECT_EQ(d.size(), QSize(418, 174));
    }
}

} // namespace
