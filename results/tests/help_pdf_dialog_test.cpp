// The help-PDF dialog offscreen: pages of a ghostscript PDF with the
// Previous/Next rules, nothing for a help PDF that does not load, the text
// for a page that renders to nothing, the same geometry and the title
// "Help" after a language change, and deletion when closed.
#include "results/help_pdf_dialog.h"

#include "preview/tests/pdf_fixture.h"
#include "tests/support/test_util.h"
#include "widgets/tests/widget_fixture.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// Writes the PDF into the test's temporary directory and returns its path. The file lives only as
// long as `dir`, so the directory has to outlast each dialog that reads it. Ghostscript makes the
// pages, so a test checks for `gs` before it calls this.
QString makePdf(const QTemporaryDir& dir, const QString& name, int pages, int width, int height)
{
    const QString out = dir.filePath(name);
    makeGhostscriptPdf(out, pages, width, height);
    return out;
}

} // namespace

class HelpPdfDialogTest : public WidgetTest {};

TEST_F(HelpPdfDialogTest, PagesTurnByTheRules)
{
    QDR_REQUIRE_TOOL("gs");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HelpPdfDialog dialog;
    dialog.helpPdfPath = makePdf(dir, QStringLiteral("help.pdf"), 3, 500, 300);
    dialog.OpenHelpPdf();
    // The dialog has to be on screen here: isVisible() on the scroll area below is true only when
    // its parents are shown too.
    dialog.show();
    // Each row gives the state after its step, and the steps add up: page 1, 2, 3, then back to 2
    // and 1. The row order is therefore part of the test. Each end is reached once by turning,
    // where one button must go off while the other stays on.
    const struct {
        const char* step;
        const char* label;
        bool previous;
        bool next;
    } walk[] = {{"open", "1 of 3", false, true},   {"next", "2 of 3", true, true}, {"next", "3 of 3", true, false},
                {"previous", "2 of 3", true, true}, {"previous", "1 of 3", false, true}};
    for (const auto& s : walk) {
        SCOPED_TRACE(s.step);
        // QByteArray compares the characters, where two plain char pointers would compare
        // addresses. "open" matches neither branch, so the first row checks what OpenHelpPdf()
        // left.
        if (QByteArray(s.step) == "next")
            dialog.m_pNextButton->click();
        else if (QByteArray(s.step) == "previous")
            dialog.m_pPreviousButton->click();
        EXPECT_EQ(dialog.m_pPdfPagecountLabel->text(), QLatin1String(s.label));
        EXPECT_EQ(dialog.m_pPreviousButton->isEnabled(), s.previous);
        EXPECT_EQ(dialog.m_pNextButton->isEnabled(), s.next);
        // The 500 x 300 page comes out 10/9 as large: 555.6 rounds to 556 and 333.3 to 333.
        EXPECT_EQ(dialog.pageImage->pixmap().size(), QSize(556, 333));
        EXPECT_TRUE(dialog.pageScroll->isVisible());
    }
    // The one file is help.pdf itself; a page image written beside it would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no page image file";
}

TEST_F(HelpPdfDialogTest, NothingLoadsOrNothingRenders)
{
    QDR_REQUIRE_TOOL("gs");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The empty path of normal use, and a file that is no PDF.
        for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.pdf"))}) {
            // A new dialog for each path, so that nothing from the first failure can pass for the
            // result of the second.
            HelpPdfDialog dialog;
            dialog.helpPdfPath = path;
            dialog.OpenHelpPdf();
            EXPECT_TRUE(dialog.m_pPdfPagecountLabel->text().isEmpty());
            EXPECT_TRUE(dialog.pageImage->pixmap().isNull());
            EXPECT_TRUE(dialog.pageImage->text().isEmpty());
            EXPECT_TRUE(dialog.pageScroll->isHidden());
        }
    }
    // A page too large to render.
    HelpPdfDialog dialog;
    // This PDF does load, so the page count is known and the label reads "1 of 1"; only the
    // rendering fails, which puts the text where the image would be.
    dialog.helpPdfPath = makePdf(dir, QStringLiteral("huge.pdf"), 1, 14400, 14400);
    dialog.OpenHelpPdf();
    EXPECT_EQ(dialog.pageImage->text(), QStringLiteral("Help page not found."));
    EXPECT_EQ(dialog.m_pPdfPagecountLabel->text(), QStringLiteral("1 of 1"));
}

TEST_F(HelpPdfDialogTest, GeometryTitleLanguageAndClose)
{
    // The dialog is on the heap because closing deletes it, and the QPointer turns null when that
    // happens.
    QPointer<HelpPdfDialog> dialog = new HelpPdfDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    EXPECT_EQ(dialog->size(), QSize(750, 500));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    // The rows hold widget pointers taken once and used again after the language change, so the
    // change must keep these widgets as well as their places.
    const struct {
        QWidget* widget;
        QRect rect;
    } table[] = {{dialog->CloseButton, {620, 423, 88, 24}},      {dialog->m_pPDfViewFrame, {1, 0, 748, 412}},
                 {dialog->m_pPreviousButton, {305, 423, 24, 24}}, {dialog->m_pPdfPagecountLabel, {330, 423, 99, 20}},
                 {dialog->m_pNextButton, {430, 423, 24, 24}}};
    for (const auto& row : table)
        EXPECT_EQ(row.widget->geometry(), row.rect) << row.widget->objectName().toStdString();
    EXPECT_EQ(dialog->CloseButton->text(), QStringLiteral("Close"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Quorvex Data Recovery"));

    setLanguage(ui::Language::German);
    EXPECT_EQ(dialog->CloseButton->text(), QStringLiteral("Schließen"));
    for (const auto& row : table)
        EXPECT_EQ(row.widget->geometry(), row.rect) << row.widget->objectName().toStdString();
    // The heading is a label of its own, apart from the window title, so it is looked for by its
    // text among all labels.
    bool titled = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        titled = titled || label->text() == QStringLiteral("Hilfe");
    EXPECT_TRUE(titled);
    setLanguage(ui::Language::English);

    dialog->show();
    dialog->CloseButton->click();
    // WA_DeleteOnClose only posts the deletion. No event loop runs here, so the posted event is
    // delivered by hand; without this the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}
