// The update page offscreen with the product settings in temporary files:
// the silent check when the page is built, one user check at a time, and
// renders in English and German on the screen the platform reports (ctest
// runs the renders on screens of 96, 120 and 144 logical DPI) into
// renders/<dpi>/ in the build tree.
#include "settings/update_preference.h"
#include "tests/support/render_languages.h"

#include "core/global_app.h"
#include "https_test_server.h"
#include "settings_fixture.h"
#include "widget_fixture.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace {

// A folder apart from the download test's, so the two sets of tests do not disturb each other's
// files.
const bool g_tmpSet = updatetest::usePrivateTmp(QStringLiteral(QDR_TEST_BINARY_DIR "/update_page_tmp"));

class UpdatePageTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and is taken down last. When the test is skipped below,
        // TearDown() still runs and finds m_client empty, which reset() accepts.
        WidgetTest::SetUp();
        if (!updatetest::haveOpenssl())
            GTEST_SKIP() << "openssl is missing";
        ASSERT_TRUE(updatetest::TestCertificates::get().ok);
        m_client = std::make_unique<updatetest::ScopedUpdateClient>();
        // Belongs to the scoped client's setup and is only borrowed here; use it no longer once
        // m_client is reset.
        presenter = m_client->presenter;
    }
    void TearDown() override
    {
        m_client.reset();
        WidgetTest::TearDown();
    }

    // Writes the same address for English and German. For another language the check looks under a
    // section that this text does not have.
    static QByteArray ini(const QString& link)
    {
        return "[General]\nVersion=10.0.0.3\n[EN]\nUpdateLink=\"" + link.toUtf8() + "\"\n[DE]\nUpdateLink=\"" +
               link.toUtf8() + "\"\n";
    }

    static QList<update::QCheckUpdate*> checks(QWidget& page)
    {
        // Finished checks stay children of the page, so the size of this list is the number of
        // checks the page has started so far.
        return page.findChildren<update::QCheckUpdate*>(Qt::FindDirectChildrenOnly);
    }

    static void waitFor(update::QCheckUpdate* check) { updatetest::waitFor(check); }

    update::RecordingUpdatePresenter* presenter = nullptr;

private:
    std::unique_ptr<updatetest::ScopedUpdateClient> m_client;
};

} // namespace

TEST_F(UpdatePageTest, SilentCheckOnceAndOneUserCheckAtATime)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt", {200, "10.0.0.3\n", {}});
    ScopedSettings settings(ini(server.base()));

    QWidget host;
    UpdatePreference page(&host);
    host.show();
    ASSERT_EQ(checks(page).size(), 1) << "building the page starts one check";
    EXPECT_EQ(page.UpdateChecker, checks(page)[0]);
    // The check copies the UserUpdateCheck flag when it is built, and nobody has pressed the
    // button yet.
    EXPECT_FALSE(page.UpdateChecker->userRequested());
    waitFor(page.UpdateChecker);
    EXPECT_EQ(page.UpdateChecker->result(), update::QCheckUpdate::Result::NoUpdate);
    EXPECT_TRUE(presenter->messages.isEmpty()) << "the silent check says nothing";
    EXPECT_EQ(server.requests.size(), 1);

    // The user's check; a second press while it runs does nothing.
    page.form.CheckUpdateButton->click();
    // The click has to set the flag before it builds the check, because the constructor reads it
    // just once. It stays at 1 until finish() clears it.
    EXPECT_EQ(GlobalAppInstance().ui.UserUpdateCheck, 1);
    ASSERT_EQ(checks(page).size(), 2);
    // Kept to compare after the second press: the page must still point at this running check and
    // not at a new one.
    update::QCheckUpdate* userCheck = page.UpdateChecker;
    EXPECT_TRUE(userCheck->userRequested());
    page.form.CheckUpdateButton->click();
    EXPECT_EQ(checks(page).size(), 2);
    EXPECT_EQ(page.UpdateChecker, userCheck);
    waitFor(userCheck);
    EXPECT_EQ(GlobalAppInstance().ui.UserUpdateCheck, 0);
    // The full list is compared, so it also shows that the silent check before it added nothing.
    EXPECT_EQ(presenter->messages, QStringList{QStringLiteral("No update available.")});
    EXPECT_EQ(server.requests.size(), 2);

    // A failed check leaves the button working again.
    server.routes.clear();
    // With its routes gone the server has no version file to give, so this check takes the way
    // through fail().
    page.form.CheckUpdateButton->click();
    ASSERT_EQ(checks(page).size(), 3);
    waitFor(page.UpdateChecker);
    EXPECT_EQ(GlobalAppInstance().ui.UserUpdateCheck, 0);
    ASSERT_EQ(presenter->messages.size(), 2);
    // Only the beginning is compared, as fail() appends the reason to this sentence.
    EXPECT_TRUE(presenter->messages[1].startsWith(QStringLiteral("Could not check for updates")));
    // A flag left at 1 by the failure would make this press do nothing, and the count would stay
    // at 3.
    page.form.CheckUpdateButton->click();
    EXPECT_EQ(checks(page).size(), 4);
    // Run to its end so that finish() puts the shared flag back to 0 before the next test reads
    // it.
    waitFor(page.UpdateChecker);
}

TEST_F(UpdatePageTest, GeometryVariantsByLanguage)
{
    struct Case {
        ui::Language lang;
        int width, height, headingWidth, buttonWidth;
    };
    // Sizes are in unscaled pixels. Italian differs in the page itself, Spanish in the button, and
    // the heading's width changes with the language.
    const Case cases[] = {
        {ui::Language::English, 440, 300, 180, 159}, {ui::Language::German, 440, 300, 71, 159},
        {ui::Language::French, 440, 300, 100, 159},  {ui::Language::Italian, 462, 184, 150, 159},
        {ui::Language::Spanish, 440, 300, 180, 186},
    };
    ScopedSettings settings(ini(QStringLiteral("http://127.0.0.1:9/upd/")));   // refused at once
    for (const Case& c : cases) {
        // Only the German translation ships; the flags choose the table.
        ui::setUiLanguage(c.lang);
        // Lets the events of the language change arrive before a page is built.
        QCoreApplication::processEvents();
        for (float scale : {1.0f, 1.25f, 1.5f}) {
            // Set before the page exists, so that its constructor already lays it out at this
            // scale.
            setScale(scale);
            UpdatePreference page(nullptr);
            EXPECT_EQ(page.size(), QSize(ui::scaled(c.width), ui::scaled(c.height)));
            EXPECT_EQ(page.form.UpdatesHeadingLabel->width(), ui::scaled(c.headingWidth));
            EXPECT_EQ(page.form.CheckUpdateButton->geometry(),
                      ui::scaled(QRect(20, 123, c.buttonWidth, 23)));
            // The same box in every language. It ends at 17 + 425 = 442, two pixels past the 440
            // of most pages.
            EXPECT_EQ(page.form.UpdateDescLabel->geometry(), ui::scaled(QRect(17, 50, 425, 64)));
            // Even a refusal arrives through a timer, so the event loop has to run before the
            // check has its result.
            waitFor(page.UpdateChecker);
        }
    }
}

TEST_F(UpdatePageTest, RetranslatesWhenTheLanguageChanges)
{
    ScopedSettings settings(ini(QStringLiteral("http://127.0.0.1:9/upd/")));   // refused at once
    QWidget host;
    UpdatePreference page(&host);
    host.show();
    waitFor(page.UpdateChecker);
    // The blank at the end belongs to the text and to the key under which its translation is
    // looked up.
    EXPECT_EQ(page.form.CheckUpdateButton->text(), QStringLiteral("Check for Updates "));
    setLanguage(ui::Language::German);
    EXPECT_EQ(page.form.CheckUpdateButton->text(), QStringLiteral("Nach Updates suchen "));
    // One word that only the German text has is enough to tell that the explanation changed too.
    EXPECT_TRUE(page.form.UpdateDescLabel->text().contains(QStringLiteral("Internetverbindung")));
    setLanguage(ui::Language::English);
    EXPECT_EQ(page.form.CheckUpdateButton->text(), QStringLiteral("Check for Updates "));
    EXPECT_TRUE(presenter->messages.isEmpty()) << "the silent check says nothing, refused or not";
}

// Unlike the test of the variants, which builds a new page for each language, this one keeps a
// single page, so a size left over from the language before would show.
TEST_F(UpdatePageTest, EveryLanguageChangeAppliesThatLanguagesSizes)
{
    ScopedSettings settings(ini(QStringLiteral("http://127.0.0.1:9/upd/")));   // refused at once
    QWidget host;
    UpdatePreference page(&host);
    host.show();
    waitFor(page.UpdateChecker);
    struct Step {
        ui::Language lang;
        int width, height, headingWidth, buttonWidth;
    };
    // One page through the languages, and back: each change lays it out anew.
    const Step steps[] = {
        {ui::Language::Italian, 462, 184, 150, 159}, {ui::Language::Spanish, 440, 300, 180, 186},
        {ui::Language::German, 440, 300, 71, 159},   {ui::Language::French, 440, 300, 100, 159},
        {ui::Language::Italian, 462, 184, 150, 159}, {ui::Language::English, 440, 300, 180, 159},
    };
    for (const Step& s : steps) {
        // Names the step by the number of its language, since Italian comes up twice with the same
        // sizes.
        SCOPED_TRACE(static_cast<int>(s.lang));
        setLanguage(s.lang);
        EXPECT_EQ(page.size(), QSize(ui::scaled(s.width), ui::scaled(s.height)));
        EXPECT_EQ(page.form.UpdatesHeadingLabel->width(), ui::scaled(s.headingWidth));
        EXPECT_EQ(page.form.CheckUpdateButton->geometry(), ui::scaled(QRect(20, 123, s.buttonWidth, 23)));
    }
}

TEST_F(UpdatePageTest, Render)
{
    // A variable that is missing, not a number, or not above 0 gives 96.
    const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI") > 0 ? qEnvironmentVariableIntValue("QDR_RENDER_DPI")
                                                                        : 96;
    const float s = ui::applyScreenScale();
    // A fatal check, because the sizes and the folder name below rest on it: 120 DPI must give
    // 1.25 and 144 must give 1.5.
    ASSERT_FLOAT_EQ(s, float(dpi / 96.0));
    const QString dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(dpi);
    QDir().mkpath(dir);
    ScopedSettings settings(ini(QStringLiteral("http://127.0.0.1:9/upd/")));
    for (ui::Language lang : testutil::kRenderLanguages) {
        setLanguage(lang);
        QWidget host;
        UpdatePreference page(&host);
        // The host takes the page's size, so the grabbed picture shows the page and no empty
        // border.
        host.resize(page.size());
        host.show();
        QCoreApplication::processEvents();
        waitFor(page.UpdateChecker);
        const QString name = QStringLiteral("update_page_%1.png").arg(ui::languageCode(lang));
        // save() returns false when the folder is missing, so a failed mkpath() above is noticed
        // here.
        ASSERT_TRUE(host.grab().save(dir + QLatin1Char('/') + name)) << name.toStdString();

        // The texts fit their widgets and the page (the explanation's box
        // reaches two pixels past the page's edge; its wrapped text must not).
        for (QWidget* w : {static_cast<QWidget*>(page.form.UpdatesHeadingLabel),
                           static_cast<QWidget*>(page.form.CheckUpdateButton)})
            EXPECT_TRUE(page.rect().contains(w->geometry())) << w->objectName().toStdString();
        const QFontMetrics heading(page.form.UpdatesHeadingLabel->font());
        EXPECT_LE(heading.horizontalAdvance(page.form.UpdatesHeadingLabel->text()),
                  page.form.UpdatesHeadingLabel->width()) << name.toStdString();
        const QFontMetrics button(page.form.CheckUpdateButton->font());
        // The blank at the end is not visible, so it is left out of the width.
        EXPECT_LE(button.horizontalAdvance(page.form.CheckUpdateButton->text().trimmed()),
                  page.form.CheckUpdateButton->width()) << name.toStdString();
        QTextDocument doc;
        doc.setDocumentMargin(0);   // as the label lays out its rich text
        doc.setDefaultFont(page.form.UpdateDescLabel->font());
        doc.setHtml(page.form.UpdateDescLabel->text());
        // Makes the text wrap where the label wraps it; without a width the document would not
        // break its long lines and its height would come out too small.
        doc.setTextWidth(page.form.UpdateDescLabel->width());
        EXPECT_LE(doc.size().height(), page.form.UpdateDescLabel->height() + 2) << name.toStdString();
        // idealWidth() is the width the wrapped lines really take, which can be less than the
        // label's box. That is why the text can fit the page although the box does not.
        EXPECT_LE(page.form.UpdateDescLabel->x() + doc.idealWidth(), page.width()) << name.toStdString();
        // German and English are compared with fixed texts. Through translate() a German
        // translation that failed to load would go unnoticed, as both sides would fall back to the
        // English source.
        EXPECT_EQ(page.form.CheckUpdateButton->text(),
                  lang == ui::Language::German    ? QStringLiteral("Nach Updates suchen ")
                  : lang == ui::Language::English ? QStringLiteral("Check for Updates ")
                                                  : QCoreApplication::translate("UpdateSettingsWdgt", "Check for Updates "));
        EXPECT_FALSE(page.form.CheckUpdateButton->styleSheet().isEmpty());
        // The separator line lies below the button and the explanation.
        const int lineY = page.form.label_5->geometry().center().y();
        EXPECT_GT(lineY, page.form.CheckUpdateButton->geometry().bottom()) << name.toStdString();
        // Uses the height of the laid-out text, not of the label, whose box may be taller than
        // what it shows.
        EXPECT_GT(lineY, page.form.UpdateDescLabel->y() + int(doc.size().height())) << name.toStdString();
        ASSERT_FALSE(page.form.label_5->pixmap().isNull());
        EXPECT_EQ(page.form.label_5->pixmap().width(), ui::scaled(460));
    }
}
