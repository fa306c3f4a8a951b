// The Help actions in the help-PDF mode, offscreen: the home page's, the
// results window's and the preferences window's Help each open a further
// help-PDF dialog at the first page of a ghostscript PDF (no parent, modal,
// deleted once closed) and return with it open; while a scan runs they open
// nothing; with the mode off they open the HTML help as before.
#include "page_fixture.h"

#include "pages/preferences_window.h"
#include "preview/tests/pdf_fixture.h"
#include "results/help_pdf_dialog.h"
#include "results/scan_results.h"
#include "tests/support/test_util.h"
#include "widgets/tests/url_capture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Returns the help dialogs on screen in whatever order Qt lists its top-level widgets. A dialog
// that was closed but not yet destroyed is hidden, so it does not count.
std::vector<HelpPdfDialog*> shownHelpDialogs()
{
    std::vector<HelpPdfDialog*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<HelpPdfDialog*>(w); d && d->isVisible())
            shown.push_back(d);
    return shown;
}

void closeHelpDialogs()
{
    // The loop runs over a separate vector of pointers. With delete-on-close set, close() posts
    // the deletion instead of doing it at once, so the pointers stay valid until the loop is done.
    for (HelpPdfDialog* d : shownHelpDialogs())
        d->close();
    // No event loop runs in these tests, so posted deletions would wait. Asking for DeferredDelete
    // by type carries them out here, for every receiver.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class HelpPdfModeTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The settings store and the application folder are in place before the three windows are
        // built, so a constructor that reads either one sees the test's values.
        settings = std::make_unique<ScopedSettings>(QByteArray());
        ASSERT_TRUE(m_dir.isValid());
        GlobalAppInstance().product.AppDirPath = m_dir.path();
        m_home = std::make_unique<MainWindow>();
        m_results = std::make_unique<ScanResults>();
        m_preferences = std::make_unique<QPreferencesMainWindow>();
    }
    void TearDown() override
    {
        // The dialogs have no parent, so destroying the three windows would not remove them. This
        // also covers a test that an ASSERT ended early.
        closeHelpDialogs();
        m_preferences.reset();
        m_results.reset();
        m_home.reset();
        // The application object outlives the fixture, so each field the tests change is put back
        // by hand.
        GlobalApp& app = GlobalAppInstance();
        app.ui.UseHelpPdfDialog = 0;
        app.ui.HelpPdfPath.clear();
        app.scan.ScanInProgress = 0;
        app.product.AppDirPath.clear();
        PageTest::TearDown();
    }

    // The Help button of each window that has one.
    struct HelpAction {
        const char* window;
        QPushButton* help;
    };
    std::vector<HelpAction> helpActions()
    {
        return {{"home page", m_home->HelpButton},
                {"results window", m_results->windowFrame().helpButton()},
                {"preferences window", m_preferences->HelpButton}};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_home;
    std::unique_ptr<ScanResults> m_results;
    std::unique_ptr<QPreferencesMainWindow> m_preferences;
};

TEST_F(HelpPdfModeTest, EveryHelpOpensAFurtherDialogAtTheFirstPageUnlessAScanRuns)
{
    QDR_REQUIRE_TOOL("gs");
    GlobalApp& app = GlobalAppInstance();
    app.ui.HelpPdfPath = m_dir.filePath(QStringLiteral("help.pdf"));
    // The PDF has two pages, which is where the "1 of 2" label and the enabled Next button below
    // come from.
    makeGhostscriptPdf(app.ui.HelpPdfPath, 2, 500, 300);
    app.ui.UseHelpPdfDialog = 1;
    UrlCapture urls;
    for (const HelpAction& action : helpActions()) {
        SCOPED_TRACE(action.window);
        app.scan.ScanInProgress = 1;
        action.help->click();
        EXPECT_TRUE(shownHelpDialogs().empty());
        app.scan.ScanInProgress = 0;
        // The first press must leave one dialog and the second two, so Help adds a dialog and does
        // not reuse the open one. click() acts in code, so the open modal dialog does not block
        // it.
        for (std::size_t press = 1; press <= 2; ++press) {
            // Help returns with its dialog open.
            action.help->click();
            const std::vector<HelpPdfDialog*> shown = shownHelpDialogs();
            ASSERT_EQ(shown.size(), press);
            for (HelpPdfDialog* d : shown) {
                EXPECT_EQ(d->parent(), nullptr);
                EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
                EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
                EXPECT_EQ(d->m_pPdfPagecountLabel->text(), QStringLiteral("1 of 2"));
                EXPECT_FALSE(d->pageImage->pixmap().isNull());
                EXPECT_FALSE(d->m_pPreviousButton->isEnabled());
                EXPECT_TRUE(d->m_pNextButton->isEnabled());
            }
        }
        // A QPointer turns null when its object is destroyed, which tells a deleted dialog from
        // one that is merely hidden.
        QPointer<HelpPdfDialog> first = shownHelpDialogs().front();
        first->CloseButton->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(shownHelpDialogs().size(), 1u);
        // Clears the second dialog, since the next window's presses count from zero.
        closeHelpDialogs();
    }
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(HelpPdfModeTest, WithTheModeOffHelpOpensTheHtmlHelp)
{
    GlobalApp& app = GlobalAppInstance();
    app.ui.UseHelpPdfDialog = 0;
    // The path is set but no PDF is written: the mode flag alone must decide which help opens.
    app.ui.HelpPdfPath = m_dir.filePath(QStringLiteral("help.pdf"));
    UrlCapture urls;
    for (const HelpAction& action : helpActions()) {
        SCOPED_TRACE(action.window);
        urls.opened.clear();
        action.help->click();
        ASSERT_EQ(urls.opened.size(), 1);
        EXPECT_TRUE(urls.opened[0].isLocalFile());
        EXPECT_TRUE(urls.opened[0].toLocalFile().startsWith(m_dir.path() + QStringLiteral("/help/")))
            << qPrintable(urls.opened[0].toString());
        EXPECT_TRUE(shownHelpDialogs().empty());
    }
}
