// Laboratory-service and consultation dialogs: settings per language, the
// checked links, the closing protocol with the user's answer, tables.
#include "widgets/lab_dialogs.h"
#include "widgets/product_texts.h"
#include "settings_fixture.h"
#include "url_capture.h"
#include "widget_fixture.h"
#include "tests/support/test_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Sets one language flag (DE FR IT ES JA CN = 0..5) without a translation.
void setLanguageFlag(int index)
{
    // The flags belong to the application-wide instance, so a value set here stays in force until
    // something overwrites it. Clearing all of them first leaves exactly one language set.
    auto& flags = GlobalAppInstance().ui.UiLanguage;
    flags = {};
    flags[index] = 1;
}

// The gaps in this data are used by the tests: DE has no messenger number and a file: address as
// its consultation link, JA has nothing but a title, and there is no FR group at all. Filling one
// of them would change what the fallback checks prove.
const QByteArray kProduct = "[General]\n"
                            "LabConsultation=true\n"
                            "LabConsultationForData=true\n"
                            "[EN]\n"
                            "LabTitle=Lab Services EN\n"
                            "LabServiceText=<b>Ask</b> our lab in London.\n"
                            "LabServiceLink=https://lab.example.com/en\n"
                            "LabConsultationNo=+44 20 7946 0000\n"
                            "MessengerNo=+44 7700 900000\n"
                            "LabConsultationLink=https://lab.example.com/consult-en\n"
                            "[DE]\n"
                            "LabTitle=Laborservice DE\n"
                            "LabServiceText=Unser Labor in Berlin.\n"
                            "LabServiceLink=https://lab.example.com/de\n"
                            "LabConsultationNo=+49 30 123456\n"
                            "LabConsultationLink=file:///etc/passwd\n"
                            "[JA]\n"
                            "LabTitle=Lab JA\n";

// The dialogs take their texts, links and consents from the settings and their sizes from the
// language flags and the scale. Each test therefore puts these in place before it builds a dialog.
class LabDialogTest : public WidgetTest {};

// The closing protocol run to its decision (false when none came).
bool consultationGoesOn(QWidget& page, ui::LabConsultCaller caller)
{
    // The result is shared with the callback, so a decision that arrives after the wait has given
    // up still writes to live memory. The optional keeps "no decision yet" apart from a decision
    // of false.
    auto goOn = std::make_shared<std::optional<bool>>();
    ui::openLabConsultation(&page, caller, [goOn](bool on) { *goOn = on; });
    EXPECT_TRUE(testutil::spinUntil([&] { return goOn->has_value(); })) << "no decision";
    return goOn->value_or(false);
}

int execWith(QDialog& d, const std::function<void()>& during)
{
    // The timer is queued before exec() and fires once the modal loop handles events. With the
    // dialog as its context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &d, during);
    return d.exec();
}

TEST_F(LabDialogTest, CheckedLinks)
{
    struct Case {
        const char* text;
        const char* url;   // empty: refused
    };
    const Case cases[] = {
        {"https://lab.example.com/de", "https://lab.example.com/de"},
        {"HTTP://Lab.Example.com/x?a=1", "http://lab.example.com/x?a=1"},
        {"  www.example.com/lab ", "http://www.example.com/lab"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com/", ""},
        {"mailto:lab@example.com", ""},
        {"/usr/bin/xterm", ""},
        {"", ""},
        {"http://", ""},
    };
    // The capture must exist before the loop, since openWebLink is called for each case and its
    // accepted addresses are counted afterwards.
    UrlCapture capture;
    for (const Case& c : cases) {
        const QUrl url = ui::checkedWebLink(QLatin1String(c.text));
        // A refused link is an empty QUrl, whose text is the empty string, so one comparison
        // serves both outcomes.
        EXPECT_EQ(url.toString(), QLatin1String(c.url)) << c.text;
        EXPECT_EQ(ui::openWebLink(QLatin1String(c.text)), *c.url != 0) << c.text;
    }
    ASSERT_EQ(capture.opened.size(), 3);
    EXPECT_EQ(capture.opened[0], QUrl(QStringLiteral("https://lab.example.com/de")));

    // The label and the address are both escaped: the tags in the label show as text, and the &
    // between the query parameters becomes &amp; inside the attribute.
    EXPECT_EQ(ui::linkLabelText(QStringLiteral("<b>Help</b> & more"), QStringLiteral("https://h.example.com/?a=1&b=2")),
              QStringLiteral("<a href=\"https://h.example.com/?a=1&amp;b=2\">&lt;b&gt;Help&lt;/b&gt; &amp; more</a>"));
    // A refused address yields the label without an anchor, and an empty label yields an empty
    // string even when the address is good.
    EXPECT_EQ(ui::linkLabelText(QStringLiteral("Help"), QStringLiteral("javascript:alert(1)")), QStringLiteral("Help"));
    EXPECT_EQ(ui::linkLabelText(QString(), QStringLiteral("https://h.example.com")), QString());
}

TEST_F(LabDialogTest, ServiceDialogReadsTheLanguagesValues)
{
    ScopedSettings settings(kProduct);
    UrlCapture capture;
    {
        LabServiceDlg d;
        EXPECT_EQ(int(d.windowFlags()), 0x801);
        EXPECT_EQ(d.size(), QSize(500, 254));
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Lab Services EN"));
        // A text from the settings is never markup.
        EXPECT_EQ(d.ServiceCountryLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(d.ServiceCountryLabel->text(), QStringLiteral("<b>Ask</b> our lab in London."));
        EXPECT_EQ(d.GoToLabButton->geometry(), QRect(94, 170, 181, 26));
        EXPECT_FALSE(d.PixmapLabel->pixmap().isNull());
        EXPECT_TRUE(d.hasMouseTracking());

        // Each press opens the page again; only Cancel ends the dialog.
        bool stillOpen = false;
        // The presses, the Escape and the Cancel all happen inside the modal loop. Visibility is
        // noted before Cancel, because after exec() returns the dialog is closed in either case.
        const int r = execWith(d, [&] {
            d.GoToLabButton->click();
            d.GoToLabButton->click();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
            // Pending events are handled before the check, so a close that Escape had merely
            // queued would show up as well.
            QCoreApplication::processEvents();
            stillOpen = d.isVisible();
            d.CancelButton->click();
        });
        EXPECT_EQ(r, QDialog::Rejected);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(capture.opened,
                  QList<QUrl>({QUrl(QStringLiteral("https://lab.example.com/en")),
                               QUrl(QStringLiteral("https://lab.example.com/en"))}));

        // The language change reads the new language's values.
        d.show();
        // The dialog is already built and shown here, so texts, link and height must all follow
        // the change in place: the height goes from 254 to 290 and the next click opens the German
        // address.
        setLanguage(ui::Language::German);
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Laborservice DE"));
        EXPECT_EQ(d.ServiceCountryLabel->text(), QStringLiteral("Unser Labor in Berlin."));
        EXPECT_EQ(d.size(), QSize(500, 290));
        EXPECT_EQ(d.CancelButton->text(), QStringLiteral("Abbrechen"));
        capture.opened.clear();
        d.GoToLabButton->click();
        EXPECT_EQ(capture.opened, QList<QUrl>({QUrl(QStringLiteral("https://lab.example.com/de"))}));
    }
    // English is set first so that the German texts are gone. The Japanese flag is then set alone,
    // which selects the JA settings group while the form's own sentences stay English.
    setLanguage(ui::Language::English);
    setLanguageFlag(4);   // Japanese (no translation yet)
    {
        LabServiceDlg d;
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Lab JA"));
        EXPECT_EQ(d.size(), QSize(500, 254)) << "Japanese takes the English table";
        // No JA service text: the form's sentence stays; no JA link: nothing opens.
        EXPECT_TRUE(d.ServiceCountryLabel->text().contains(QLatin1String("offers such laboratory services")));
        // The EN group does have a service link, so the empty capture shows that a language
        // without a link does not borrow the English one.
        capture.opened.clear();
        d.GoToLabButton->click();
        EXPECT_TRUE(capture.opened.isEmpty());
    }
    setLanguageFlag(1);   // French
    {
        LabServiceDlg d;
        // The product data has no FR group, so the title is the form's own text, while the height
        // and the button's place come from the French table.
        EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Quorvex Laboratory Services"));
        EXPECT_EQ(d.size(), QSize(500, 340));
        EXPECT_EQ(d.GoToLabButton->geometry(), QRect(94, 258, 248, 26));
    }
}

TEST_F(LabDialogTest, ServiceDialogTablesAndScale)
{
    ScopedSettings settings("");
    struct Case {
        int flag;
        int height;
        QRect message, goTo;
    };
    // Flag -1 means that no flag is set, which stands for English. French and Japanese are left
    // out here because the test before this one checks their sizes.
    const Case cases[] = {{-1, 254, {94, 0, 390, 118}, {94, 170, 181, 26}},
                          {0, 290, {94, 0, 390, 125}, {94, 207, 181, 26}},
                          {2, 295, {94, 0, 390, 146}, {94, 216, 263, 26}},
                          {3, 290, {94, 0, 390, 144}, {94, 212, 247, 26}},
                          {5, 254, {94, 0, 390, 118}, {94, 170, 181, 26}}};
    for (const Case& c : cases) {
        auto& flags = GlobalAppInstance().ui.UiLanguage;
        flags = {};
        if (c.flag >= 0)
            flags[c.flag] = 1;
        LabServiceDlg d;
        EXPECT_EQ(d.size(), QSize(500, c.height)) << c.flag;
        EXPECT_EQ(d.frame->size(), QSize(500, c.height));
        // The centre frame is 5 pixels narrower and 42 pixels lower than the dialog, so the
        // English height of 254 leaves 212.
        EXPECT_EQ(d.CenterFrame->size(), QSize(495, c.height - 42));
        EXPECT_EQ(d.label_Msg->geometry(), c.message);
        EXPECT_EQ(d.GoToLabButton->geometry(), c.goTo);
    }
    GlobalAppInstance().ui.UiLanguage = {};
    setScale(1.25f);
    {
        LabServiceDlg d;
        // Fractions are cut: 500 times 1.25 is exactly 625, and 254 times 1.25 is 317.5, which
        // becomes 317.
        EXPECT_EQ(d.size(), QSize(625, 317));
    }
    setScale(1.125f);
    LabServiceDlg d;
    // At a scale of 1.125 the dialog has neither a picture nor button style sheets, yet its size
    // still scales: 562.5 by 285.75 becomes 562 by 285.
    EXPECT_TRUE(d.PixmapLabel->pixmap().isNull());
    EXPECT_TRUE(d.GoToLabButton->styleSheet().isEmpty());
    EXPECT_TRUE(d.CancelButton->styleSheet().isEmpty());
    EXPECT_EQ(d.size(), QSize(562, 285));
}

TEST_F(LabDialogTest, ConsultationTablesPerCallerAndLanguage)
{
    ScopedSettings settings("");
    struct Case {
        int flag;
        int pageHeight, pageText, resultsHeight, resultsText;
    };
    // The two dialogs share their outer height for each language but not the height of the text.
    // With the German flag it is 154 for the page and 152 for the results, and with the Spanish
    // flag 158 and 160, so the tables cannot be merged.
    const Case cases[] = {{-1, 240, 120, 240, 120}, {0, 270, 154, 270, 152}, {1, 270, 154, 270, 154},
                          {2, 270, 155, 270, 154},  {3, 270, 158, 270, 160}, {4, 240, 120, 240, 120},
                          {5, 240, 120, 240, 120}};
    for (const Case& c : cases) {
        auto& flags = GlobalAppInstance().ui.UiLanguage;
        flags = {};
        if (c.flag >= 0)
            flags[c.flag] = 1;
        LabConsultDlg page;
        LabConsultDlgForData results;
        EXPECT_EQ(page.size(), QSize(497, c.pageHeight)) << c.flag;
        EXPECT_EQ(page.textEdit->height(), c.pageText) << c.flag;
        EXPECT_EQ(results.size(), QSize(497, c.resultsHeight)) << c.flag;
        EXPECT_EQ(results.textEdit->height(), c.resultsText) << c.flag;
        EXPECT_EQ(page.BottomFrame->size(), QSize(495, 40));
    }
    GlobalAppInstance().ui.UiLanguage = {};

    // The gap under the title stays 10 pixels; the row above the picture scales.
    setScale(1.5f);
    LabConsultDlg d;
    d.show();
    // Positions are read next, so the events that follow show() are handled first to let the
    // layout settle.
    QCoreApplication::processEvents();
    // Title text, the 1-pixel line under it, then the 10-pixel gap.
    EXPECT_EQ(d.titleTextLabel()->geometry().bottom() + 1 + 1 + 10, d.textEdit->y());
    // The row above the picture does scale: 10 times 1.5 is 15.
    EXPECT_EQ(d.PixmapLabel->y() - d.textEdit->y(), 15);
    EXPECT_TRUE(d.checkBox->styleSheet().contains(QLatin1String("144-DPI/img_UnSelectCheckBox.png")));
}

TEST_F(LabDialogTest, ClosingProtocolKeepsTheAnswerInTheUserStore)
{
    ScopedSettings settings(kProduct);
    // The file's bytes are taken before any dialog runs, so the later comparison would notice even
    // a rewrite that keeps the values but changes their order or layout.
    const QByteArray productBefore = [&] {
        QFile f(settings.paths().productSystemFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    UrlCapture capture;
    QWidget page;

    // Unchecked and Close: the notice stays on, the program goes on closing.
    ASSERT_TRUE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
    bool learnMoreKeptOpen = false;
    // The timer is armed before the protocol starts and fires while consultationGoesOn spins the
    // event loop. An ASSERT in the lambda leaves just the lambda, so the test itself then fails on
    // the missing decision.
    QTimer::singleShot(0, [&] {
        auto* d = page.findChild<LabConsultDlg*>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->titleTextLabel()->text(), QStringLiteral("Information"));
        const QString text = d->textEdit->toPlainText();
        EXPECT_TRUE(text.contains(QLatin1String("We also offer in-lab data recovery services")));
        EXPECT_TRUE(text.contains(QLatin1String("For Free Consultation")));
        EXPECT_TRUE(text.contains(QLatin1String("Call Us: +44 20 7946 0000        Messenger: +44 7700 900000")));
        d->LearnMoreButton->click();
        QCoreApplication::processEvents();
        // Learn More must open the link and leave the dialog up. This is noted before Close ends
        // the dialog.
        learnMoreKeptOpen = d->isVisible();
        d->CloseButton->click();
    });
    EXPECT_TRUE(consultationGoesOn(page, ui::LabConsultCaller::Page));
    EXPECT_TRUE(learnMoreKeptOpen);
    EXPECT_EQ(capture.opened, QList<QUrl>({QUrl(QStringLiteral("https://lab.example.com/consult-en"))}));
    EXPECT_TRUE(ui::labConsultationWanted(ui::LabConsultCaller::Page));

    // Checked and Close: no more notice, in this run or the next.
    QTimer::singleShot(0, [&] {
        auto* d = page.findChild<LabConsultDlg*>();
        ASSERT_NE(d, nullptr);
        d->checkBox->click();
        d->CloseButton->click();
    });
    EXPECT_TRUE(consultationGoesOn(page, ui::LabConsultCaller::Page));
    EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
    // The first check covers the answer held in this run. After the reload the same question is
    // answered from the stored settings, as in a next run.
    settings.reload();
    EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
    EXPECT_TRUE(ui::labConsultationWanted(ui::LabConsultCaller::Results)) << "each caller has its own answer";
    // A separate QSettings object reads the user store directly, which shows that the answer was
    // written there, as the text "false".
    EXPECT_EQ(QSettings(settings.paths().userStoreFile, QSettings::IniFormat).value(QStringLiteral("LabConsultation")),
              QVariant(QStringLiteral("false")));
    {
        QFile f(settings.paths().productSystemFile);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), productBefore) << "the installation's file is never written";
    }
    EXPECT_FALSE(QFile::exists(settings.paths().productUserFile));
    // Without the notice, closing goes on at once.
    EXPECT_TRUE(consultationGoesOn(page, ui::LabConsultCaller::Page));

    // The results window's text; a dialog that ends without Close writes
    // nothing and keeps the window open.
    setLanguage(ui::Language::German);
    QTimer::singleShot(0, [&] {
        auto* d = page.findChild<LabConsultDlgForData*>();
        ASSERT_NE(d, nullptr);
        const QString text = d->textEdit->toPlainText();
        EXPECT_TRUE(text.contains(QLatin1String("Nicht gefunden, wonach Sie suchen?")));
        EXPECT_TRUE(text.contains(QLatin1String("Rufen Sie uns an: +49 30 123456")));
        // The EN group does have a messenger number, so its absence here shows that a missing
        // number drops the entry instead of falling back to English.
        EXPECT_FALSE(text.contains(QLatin1String("Messenger"))) << "no DE messenger number";
        EXPECT_EQ(d->LearnMoreButton->text(), QStringLiteral("Mehr erfahren"));
        // The box is ticked on purpose before the dialog is rejected: the tick counts when Close
        // is pressed and is lost otherwise, which the last check of this test confirms.
        d->checkBox->click();
        capture.opened.clear();
        d->LearnMoreButton->click();   // a file: address from the settings is refused
        d->reject();
    });
    EXPECT_FALSE(consultationGoesOn(page, ui::LabConsultCaller::Results));
    EXPECT_TRUE(capture.opened.isEmpty());
    EXPECT_TRUE(ui::labConsultationWanted(ui::LabConsultCaller::Results));
}

// The protocol opened without waiting: it returns with the dialog open
// (application-modal, a child of the closing window), and the decision comes
// once the dialog has closed; Close keeps the answer, a dialog ended another
// way writes nothing; without the consultation the caller goes on at once.
TEST_F(LabDialogTest, OpenedConsultationDecidesOnceClosed)
{
    ScopedSettings settings(kProduct);
    QWidget page;
    const struct {
        const char* what;
        ui::LabConsultCaller caller;
        bool tick;
        bool close;   // ended with Close; otherwise rejected
        bool goOn;
        bool wantedAfter;
    } cases[] = {
        {"page, Close", ui::LabConsultCaller::Page, false, true, true, true},
        {"results, dismissed", ui::LabConsultCaller::Results, true, false, false, true},
        {"results, ticked and Close", ui::LabConsultCaller::Results, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<bool> goOn;
        ui::openLabConsultation(&page, c.caller, [&](bool on) { goOn = on; });
        // The event loop has not run since the call, so a value here would mean that the protocol
        // had decided without the user.
        EXPECT_FALSE(goOn.has_value()) << "decided before the dialog closed";
        auto* d = page.findChild<ui::LabConsultBase*>();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
        // The caller picks the class: the results window gets LabConsultDlgForData and the page
        // does not.
        EXPECT_EQ(qobject_cast<LabConsultDlgForData*>(d) != nullptr, c.caller == ui::LabConsultCaller::Results);
        if (c.tick)
            d->checkBox->click();
        if (c.close)
            d->CloseButton->click();
        else
            d->reject();
        // Waiting for the decision alone is not enough. The closed dialog must also be gone from
        // the page, or findChild could return it in the next case.
        ASSERT_TRUE(testutil::spinUntil([&] { return goOn.has_value() && !page.findChild<QDialog*>(); }));
        EXPECT_EQ(*goOn, c.goOn);
        EXPECT_EQ(ui::labConsultationWanted(c.caller), c.wantedAfter);
    }
    // Without the consultation: on at once, no dialog.
    std::optional<bool> goOn;
    // This relies on the third case above, which stored the answer that switches the results
    // notice off. The decision then comes before the call returns, so there is no wait.
    ui::openLabConsultation(&page, ui::LabConsultCaller::Results, [&](bool on) { goOn = on; });
    ASSERT_TRUE(goOn.has_value());
    EXPECT_TRUE(*goOn);
    EXPECT_EQ(page.findChild<QDialog*>(), nullptr);
}

TEST_F(LabDialogTest, ConsultationNeedsTheInstallationsConsent)
{
    {
        // The page's key is missing and the results' key is 0. Both count as no consent, so a
        // missing value does not default to on.
        ScopedSettings settings("[General]\nLabConsultationForData=0\n");
        EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Page)) << "missing value";
        EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Results));
        // A user answer of true does not switch on what the installation left off.
        ui::rememberLabConsultationAnswer(ui::LabConsultCaller::Page, false);
        EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
        QWidget page;
        // With no consent the protocol decides to go on without opening a dialog, so a
        // switched-off notice cannot keep the window from closing.
        EXPECT_TRUE(consultationGoesOn(page, ui::LabConsultCaller::Page));
        EXPECT_EQ(page.findChild<QDialog*>(), nullptr);
    }
}

TEST_F(LabDialogTest, LanguageChangeKeepsTheCallersText)
{
    ScopedSettings settings(kProduct);
    LabConsultDlg d;
    // The text is written from outside the dialog, as a caller does it. The language change must
    // replace the form's own texts but leave this one and the tick alone.
    ui::writeLabConsultationText(d.textEdit, ui::LabConsultCaller::Page);
    const QString text = d.textEdit->toPlainText();
    d.checkBox->setChecked(true);
    d.show();
    setLanguage(ui::Language::German);
    EXPECT_EQ(d.textEdit->toPlainText(), text);
    EXPECT_TRUE(d.checkBox->isChecked());
    EXPECT_EQ(d.checkBox->text(), QStringLiteral("Diese Meldung nicht mehr anzeigen"));
    EXPECT_EQ(d.CloseButton->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(d.titleTextLabel()->text(), QStringLiteral("Information"));
    // The height shows that the German table was applied to the open dialog, since the English one
    // is 240.
    EXPECT_EQ(d.size(), QSize(497, 270));
}

} // namespace
