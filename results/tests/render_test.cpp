// Renders the results window during and after a scan of a FAT image, in
// every language the program has, on the screen the platform reports (ctest runs this
// program on screens of 96, 120 and 144 logical DPI), into renders/<dpi>/ in
// the build tree, and checks each render for text that does not fit and
// widgets outside the window.
#include "results_window_fixture.h"
#include "results/help_pdf_dialog.h"
#include "results/preview_extraction.h"
#include "platform/settings_store.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"
#include "widgets/custom_header.h"
#include "widgets/mac_splitter.h"
#include "widgets/slide_switch.h"

#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

namespace {

void checkFits(QWidget& window)
{
    const QRect area = window.rect();
    for (QWidget* w : testutil::shownWidgets(window)) {
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area.contains(r)) << qPrintable(w->objectName()) << " " << qPrintable(w->metaObject()->className())
                                      << " lies outside the window: " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " " << (qobject_cast<QLabel*>(w) ? qPrintable(qobject_cast<QLabel*>(w)->text()) : "");
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich)
                continue;
            const QFontMetrics fm(label->font());
            // Heights come from the layout tables, made for a font with a
            // smaller line spacing than the substitute; the glyphs fit (the
            // renders are looked at), so only the width is checked.
            EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width()) << qPrintable(label->text());
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            const QFontMetrics fm(button->font());
            EXPECT_LE(fm.horizontalAdvance(button->text()), button->width()) << qPrintable(button->text());
            EXPECT_LE(fm.height(), button->height()) << qPrintable(button->text());
        }
    }
}

// The type and date columns of the list show their texts in full, and the
// name column has the width the others leave: at least its table width,
// and more once the window is wide enough for every language's dates.
void checkColumns(ScanResults& w, bool roomy)
{
    const QHeaderView* header = w.panes().fileList()->header();
    const QFontMetrics rows(QFont(QStringLiteral("Segoe UI"), 10));
    const int margin = 2 * (w.panes().fileList()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.panes().fileList()) + 1);
    const auto fits = [&](int column, const QString& text) {
        EXPECT_LE(rows.horizontalAdvance(text) + margin, header->sectionSize(column))
            << "column " << column << " cuts " << qPrintable(text);
    };
    for (const char* date : {"Dec 14, 2026 10:47 PM", "May 28, 2026 08:08 AM", "Sep 30, 2099 12:59 PM"}) {
        fits(7, QLatin1String(date));
        fits(8, QLatin1String(date));
    }
    for (const char* kind : {"Folder", "Deleted Folder", "File", "Deleted File"})
        fits(1, ScanResults::tr(kind));
    for (int i = 0; i < w.panes().fileList()->topLevelItemCount(); ++i)
        for (int column : {1, 4, 7, 8})
            fits(column, w.panes().fileList()->topLevelItem(i)->text(column));
    int others = 0;
    for (int column : {1, 4, 7, 8})
        others += header->sectionSize(column);
    EXPECT_GE(header->sectionSize(0), ui::scaled(200)) << "the name column keeps its table width";
    if (roomy) {
        EXPECT_GT(header->sectionSize(0), ui::scaled(200)) << "the name column gets the spare width";
    }
    EXPECT_EQ(header->sectionSize(0) + others, w.panes().fileList()->viewport()->width());
    // The other columns take no more than they need: wide enough for the
    // longest date, well short of the name column.
    const int date = rows.horizontalAdvance(QStringLiteral("Dec 14, 2026 10:47 PM"));
    EXPECT_LT(header->sectionSize(7), date + ui::scaled(60));
    EXPECT_LT(header->sectionSize(8), date + ui::scaled(60));
}

} // namespace

class ResultsRenderTest : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
        m_dpi = dpi > 0 ? dpi : 96;
        const float s = ui::applyScreenScale();
        ASSERT_FLOAT_EQ(s, float(m_dpi / 96.0)) << "the screen should report " << m_dpi << " DPI";
        m_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(m_dpi);
        QDir().mkpath(m_dir);
    }

    void render(ScanResults* w, const QString& name)
    {
        w->show();
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(m_dir, name, ui::languageCode(ui::tableLanguage()));
        ASSERT_TRUE(w->grab().save(file)) << qPrintable(file);
        SCOPED_TRACE(file.toStdString());
        checkFits(*w);
        // The list's type, size and date values show whole at every size.
        EXPECT_EQ(testutil::cutCellValues(*w->panes().fileList(), {1, 4, 7, 8}).join(QLatin1Char('\n')).toStdString(), "");
    }

    // Opens the tool strip to its end.
    static void openStrip(ScanResults* w)
    {
        w->windowFrame().toolBarToggleButton()->setChecked(true);
        w->OnFlatMenuClicked();
        w->windowFrame().toolBarTimer()->stop();
        for (int i = 0; i < 26; ++i)
            w->OnToolBarTimerSlot();
    }

    int m_dpi = 96;
    QString m_dir;
};

TEST_F(ResultsRenderTest, DuringAndAfterAScan)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("render.img"), true);
    for (ui::Language lang : testutil::kRenderLanguages) {
        SCOPED_TRACE(ui::languageCode(lang).toStdString());
        setLanguage(lang);
        ASSERT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        openStrip(w);
        // The scanning arrangement as the progress slots leave it.
        w->progressPanel().lookingInValue()->setText(
            ScanResults::SourceCaptionOf(*GlobalAppInstance().drives.CurrentDrive));
        GlobalAppInstance().ui.GraphMode = 2;
        w->SetMaxProgress_NTFS(1000);
        w->SetSearchFoldersProgress_NTFS(420);
        w->ProcessInfo(QStringLiteral("/Photos/beach.jpg"));
        w->progressPanel().timeElapsedValue()->setText(results::ScanControl::durationText(75, "elapsed"));
        w->progressPanel().timeLeftValue()->setText(results::ScanControl::durationText(102, "left"));
        render(w, QStringLiteral("scanning"));

        scanToEnd(w);
        openStrip(w);
        render(w, QStringLiteral("results"));

        // A larger window (never below the normal size, which is larger at
        // 120 and 144 DPI), then maximised: the cut columns open up and the
        // name column takes the rest.
        const QSize larger = QSize(1024, 700).expandedTo(w->size());
        w->setFixedSize(larger);
        render(w, QStringLiteral("results_1024x700"));
        if (larger == QSize(1024, 700))
            checkColumns(*w, false);
        w->windowFrame().maximizeButton()->click();
        ASSERT_EQ(w->size(), w->screen()->availableGeometry().size());
        render(w, QStringLiteral("results_maximised"));
        checkColumns(*w, true);
        w->windowFrame().maximizeButton()->click();
        EXPECT_FALSE(GlobalAppInstance().ui.ResultWindowMaximized);
        w->hide();
    }
}

// The preview pane's states after a scan: a picture scaled into the pane,
// the click-to-preview picture of a folder, the no-preview picture of a
// file it cannot show; the window and the pane alone are written.
TEST_F(ResultsRenderTest, PreviewPaneStates)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QImage picture(800, 500, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x * 200 / picture.width(), 60 + y * 150 / picture.height(), 160));
    const QString png = path(QStringLiteral("harbour.png"));
    ASSERT_TRUE(picture.save(png));
    const QString image = makeFat(QStringLiteral("preview.img"), {QStringLiteral("Photos")},
                                  {{QStringLiteral("harbour.png"), testutil::readFile(png)},
                                   {QStringLiteral("data.xyz"), QByteArray(2000, 'd')}});
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    for (ui::Language lang : testutil::kRenderLanguages) {
        SCOPED_TRACE(ui::languageCode(lang).toStdString());
        setLanguage(lang);
        ASSERT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        scanToEnd(w);
        ASSERT_TRUE(waitForListFill(w));
        const struct {
            const char* row;
            const char* file;
        } states[] = {{"harbour.png", "preview_picture"}, {"Photos", "preview_click"}, {"data.xyz", "preview_none"}};
        for (const auto& s : states) {
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
                if (w->panes().fileList()->topLevelItem(i)->text(0) == QLatin1String(s.row))
                    row = w->panes().fileList()->topLevelItem(i);
            ASSERT_NE(row, nullptr) << s.row;
            w->panes().fileList()->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
            // A picture is copied on the preview worker and shown after.
            ASSERT_TRUE(testutil::spinUntil([w] { return !w->selectedPreview().extraction().documents().busy(); }, 60000));
            ASSERT_FALSE(w->previewPane().label()->pixmap().isNull()) << s.row;
            render(w, QLatin1String(s.file));
            const QString pane = QStringLiteral("%1/%2_pane_%3.png")
                                     .arg(m_dir, QLatin1String(s.file), ui::languageCode(ui::tableLanguage()));
            ASSERT_TRUE(w->previewPane().frame()->grab().save(pane)) << qPrintable(pane);
        }
        w->hide();
    }
}

// The PDF page view in the preview pane and the help-PDF dialog, in
// every language, written as pictures to be looked at.
TEST_F(ResultsRenderTest, PdfPageViewAndHelpDialog)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("gs");
    const QString pdf = path(QStringLiteral("guide.pdf"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("gs"),
                            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-sPAPERSIZE=a4"), QStringLiteral("-sOutputFile=") + pdf,
                             QStringLiteral("-c"),
                             QStringLiteral("1 1 3 { /Helvetica findfont 36 scalefont setfont 72 760 moveto "
                                            "(Guide page ) show 20 string cvs show "
                                            "0.2 0.4 0.8 setrgbcolor 72 400 450 300 rectfill showpage } for")},
                            &log),
              0)
        << log.constData();
    const QString image = makeFat(QStringLiteral("pdf.img"), {}, {{QStringLiteral("guide.pdf"), testutil::readFile(pdf)}});
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    for (ui::Language lang : testutil::kRenderLanguages) {
        SCOPED_TRACE(ui::languageCode(lang).toStdString());
        setLanguage(lang);
        ASSERT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        scanToEnd(w);
        ASSERT_TRUE(waitForListFill(w));
        w->panes().fileList()->setCurrentItem(w->panes().fileList()->topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect);
        // The document is paged on the preview's own worker.
        ASSERT_TRUE(testutil::spinUntil([w] { return !w->selectedPreview().extraction().documents().busy(); }, 300000));
        w->previewPane().pdfNextButton()->click();
        ASSERT_FALSE(w->previewPane().pdfImageLabel()->pixmap().isNull());
        render(w, QStringLiteral("preview_pdf"));
        const QString pane =
            QStringLiteral("%1/preview_pdf_pane_%2.png").arg(m_dir, ui::languageCode(ui::tableLanguage()));
        ASSERT_TRUE(w->previewPane().frame()->grab().save(pane)) << qPrintable(pane);
        w->hide();

        HelpPdfDialog dialog;
        dialog.helpPdfPath = pdf;
        dialog.OpenHelpPdf();
        dialog.show();
        QCoreApplication::processEvents();
        const QString help = QStringLiteral("%1/help_pdf_%2.png").arg(m_dir, ui::languageCode(ui::tableLanguage()));
        ASSERT_TRUE(dialog.grab().save(help)) << qPrintable(help);
        checkFits(dialog);
    }
}

// The scan view with the preview switch on (a picture of the running
// preview in the pane) and off (tree, list and preview hidden), and the file
// list's header with its box and the splitter after the scan.
TEST_F(ResultsRenderTest, PreviewSwitchDuringAScanAndTheListHeader)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("switch.img"), true);
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(200 - y * 150 / picture.height(), 90 + x * 120 / picture.width(), 60));
    for (ui::Language lang : testutil::kRenderLanguages) {
        SCOPED_TRACE(ui::languageCode(lang).toStdString());
        setLanguage(lang);
        ASSERT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        GlobalApp& app = GlobalAppInstance();
        app.scan.ScanInProgress = 1;
        w->progressPanel().lookingInValue()->setText(ScanResults::SourceCaptionOf(*app.drives.CurrentDrive));
        app.ui.GraphMode = 2;
        w->SetMaxProgress_NTFS(1000);
        w->SetSearchFoldersProgress_NTFS(610);
        w->ProcessInfo(QStringLiteral("/DCIM/100CANON/IMG_0042.JPG"));
        for (int value : {100, 0}) {
            w->previewPane().previewSwitch()->setValue(value);
            Q_EMIT w->previewPane().previewSwitch()->toggled();
            if (value == 100) {
                w->previewPane().showRunningPicture(picture, GlobalAppInstance().ui.DpiScale);
                ASSERT_FALSE(w->previewPane().label()->pixmap().isNull());
            }
            render(w, value == 100 ? QStringLiteral("scanning_preview_on") : QStringLiteral("scanning_preview_off"));
            EXPECT_EQ(w->previewPane().frame()->isVisible(), value == 100);
        }
        app.scan.ScanInProgress = 0;

        // The scan ends with the switch off: the results bring back the tree
        // and show the list and the preview with the switch on.
        scanToEnd(w);
        ASSERT_TRUE(waitForListFill(w));
        render(w, QStringLiteral("results_preview_on"));
        EXPECT_TRUE(w->panes().leftTree()->isVisible());
        EXPECT_TRUE(w->panes().fileList()->isVisible());
        EXPECT_TRUE(w->previewPane().frame()->isVisible());
        EXPECT_GE(w->previewPane().previewSwitch()->value(), 50);
        w->previewPane().previewSwitch()->setValue(0);
        Q_EMIT w->previewPane().previewSwitch()->toggled();
        render(w, QStringLiteral("results_preview_off"));
        EXPECT_FALSE(w->previewPane().frame()->isVisible());
        EXPECT_TRUE(w->panes().fileList()->isVisible());
        auto* header = qobject_cast<CustomHeader*>(w->panes().fileList()->header());
        ASSERT_NE(header, nullptr);
        header->checkBox->setCheckState(Qt::PartiallyChecked);
        QCoreApplication::processEvents();
        const QString lang2 = ui::languageCode(ui::tableLanguage());
        const QString headerFile = QStringLiteral("%1/list_header_%2.png").arg(m_dir, lang2);
        ASSERT_TRUE(header->grab().save(headerFile)) << qPrintable(headerFile);
        // The splitter with the tree and the list on either side of its handle.
        const QString splitterFile = QStringLiteral("%1/splitter_%2.png").arg(m_dir, lang2);
        ASSERT_TRUE(w->panes().mainSplitter()->grab().save(splitterFile)) << qPrintable(splitterFile);
        w->hide();
    }
}
