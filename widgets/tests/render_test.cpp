// Renders every dialog of the window kit in every language on the screen
// the platform reports (ctest runs this program on screens of 96, 120 and 144
// logical DPI) into renders/<dpi>/ in the build tree, and checks each render
// for text that does not fit, widgets outside the window, overlapping
// buttons and missing pictures.
#include "core/sector_range.h"
#include "widgets/about_dialog.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/notices.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/select_region.h"
#include "widgets/wait_dialogs.h"
#include "settings_fixture.h"
#include "tests/support/render_languages.h"
#include "widget_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

// Drives each dialog through one pipeline: forEachLanguage switches the language and passes on
// sample texts from textsFor, the case builds and fills a dialog, and renderAndCheck shows it,
// saves a picture and hands it to checkFits. SetUp has to succeed first, because it fixes the
// scale and the output folder. Dialogs are built inside the language loop, so each one starts in
// the language being rendered. Some cases also feed dialogs through GlobalAppInstance(), which
// outlives them, so values set there for one pass are still there in the next unless they are put
// back.
struct Texts {
    QString notice, heading, body, question, proceed, maskText, progressTitle, progressText;
};

// Call it after the language has been switched, since the catalogue branch looks its texts up at
// once. The braces fill the fields of Texts by position, and as all of them are strings, two
// swapped entries would still compile.
Texts textsFor(ui::Language lang)
{
    // Sample messages as the pages will write them (their translations come
    // with those pages); the dialogs' own texts come from the translation.
    if (lang == ui::Language::German)
        return {QStringLiteral("Wählen Sie den Speicherort aus, bevor Sie auf die Schaltfläche „Scannen“ klicken."),
                QStringLiteral("Laufwerk kann nicht geöffnet werden"),
                QStringLiteral("Sie haben keine Berechtigung, dieses Laufwerk zu lesen. Starten Sie das Programm "
                               "als Administrator oder nehmen Sie Ihren Benutzer in die Gruppe „disk“ auf."),
                QStringLiteral("Möchten Sie den laufenden Scan wirklich abbrechen? Die bisher gefundenen Dateien "
                               "bleiben erhalten."),
                QStringLiteral("Trotzdem hinzufügen"),
                QStringLiteral("Gelöschte Dateien werden gesucht ..."),
                QStringLiteral("Laufwerke werden aktualisiert"),
                QStringLiteral("Bitte warten Sie, während die Laufwerksliste aktualisiert wird.")};
    if (lang != ui::Language::English) {
        // The other languages: messages the pages write, from the catalogue.
        const auto tr = [](const char* context, const char* text) { return QCoreApplication::translate(context, text); };
        // Context and source text together form the lookup key and must match the catalogue
        // exactly. translate() returns the source text when it finds no entry, so a missing
        // translation shows up as English in the picture and not as a failure.
        return {tr("DriveListWindow", "Choose the location before clicking the 'Scan' button."),
                tr("DriveListWindow", "Can't Find Drive"),
                tr("DriveListWindow", "No drive could be read. Reading disks needs administrator rights."),
                tr("RAIDProcessDialog", "Do you want to go back to reconstruct RAID again with new parameters ?"),
                tr("ManuallyAddHeaderWdgt", "Add New File Type Anyway"),
                tr("ScanResults", "No deleted data found..."),
                tr("ScanResults", "Refreshing"),
                tr("ResumeRecovery", "Checking connected drives...")};
    }
    return {QStringLiteral("Choose the location before clicking the 'Scan' button."),
            QStringLiteral("Drive cannot be opened"),
            QStringLiteral("You do not have permission to read this drive. Start the program as an administrator "
                           "or add your user to the group 'disk'."),
            QStringLiteral("Do you really want to stop the running scan? The files found so far are kept."),
            QStringLiteral("Add New File Type Anyway"),
            QStringLiteral("Building the list of deleted files..."),
            QStringLiteral("Refreshing Drives"),
            QStringLiteral("Refreshing the drive list...")};
}

class RenderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Gives 0 when the variable is unset or not a number, which then falls back to 96.
        const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
        m_dpi = dpi > 0 ? dpi : 96;
        const float s = ui::applyScreenScale();
        // 120 DPI must give 1.25 and 144 must give 1.5. A fatal failure in SetUp makes GoogleTest
        // skip the test body, so no pictures land in the folder of a resolution they were not made
        // at.
        ASSERT_FLOAT_EQ(s, float(m_dpi / 96.0)) << "the screen should report " << m_dpi << " DPI";
        m_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(m_dpi);
        // Creates missing parent folders as well and succeeds if the folder is already there.
        QDir().mkpath(m_dir);
    }

    // Shows the dialog, lets it lay out, saves it and checks it.
    void renderAndCheck(QDialog& d, const QString& name, bool scrolls = false)
    {
        d.show();
        // Lets the pending layout and paint work run, so that the picture and the measurements
        // show final positions.
        QCoreApplication::processEvents();
        // The language code keeps the languages apart, but two renders with the same name in one
        // language would overwrite each other. The three-argument arg() replaces all markers in
        // one pass, so a marker inside the path is left alone.
        const QString file = QStringLiteral("%1/%2_%3.png").arg(m_dir, name, ui::languageCode(ui::tableLanguage()));
        // On failure this leaves only this helper: the checks and hide() are skipped and the
        // calling case goes on.
        ASSERT_TRUE(d.grab().save(file)) << qPrintable(file);
        // Adds the picture's path to each failure reported by checkFits, which does not know the
        // dialog's name or language.
        SCOPED_TRACE(file.toStdString());
        checkFits(d, scrolls);
        d.hide();
    }

    // Visits all descendants of the dialog and reports with EXPECT only, so one run lists every
    // misfit instead of stopping at the first.
    static void checkFits(QDialog& d, bool scrolls)
    {
        const QRect window = d.rect();
        QList<QRect> buttons;
        for (QWidget* w : d.findChildren<QWidget*>()) {
            // Leaves out widgets hidden on purpose, such as the unused buttons of a question,
            // whose text and place do not matter.
            if (!w->isVisibleTo(&d))
                continue;
            // A nested widget's own position is relative to its parent, so it is mapped to the
            // dialog before being compared with the window or with other buttons.
            const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(r)) << qPrintable(w->objectName()) << " lies outside the window";
            if (auto* label = qobject_cast<QLabel*>(w)) {
                // Decides as QLabel does: under AutoText the content itself determines whether it
                // is drawn as rich text. Measuring markup as plain text would count the tags too.
                const bool rich = label->textFormat() == Qt::RichText ||
                                  (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
                if (rich && !label->text().isEmpty()) {
                    // Rich text brings its own fonts: measure the laid-out document.
                    QTextDocument doc;
                    // A QTextDocument has a margin of its own by default, which would be added to
                    // the measured size.
                    doc.setDocumentMargin(0);
                    doc.setDefaultFont(label->font());
                    doc.setHtml(label->text());
                    const QRect room = label->contentsRect();
                    if (label->wordWrap()) {
                        // Fixing the width makes the text wrap, so that a text too long for its
                        // label shows up as too much height below. Without wrapping, the ideal
                        // width is compared instead.
                        doc.setTextWidth(room.width());
                    } else {
                        EXPECT_LE(doc.idealWidth(), room.width()) << qPrintable(doc.toPlainText());
                    }
                    EXPECT_LE(doc.size().height(), room.height()) << qPrintable(doc.toPlainText());
                } else if (!label->text().isEmpty()) {
                    const QFontMetrics fm(label->font());
                    if (label->wordWrap()) {
                        // Wrapped plain text is limited by height, so the label itself is asked
                        // how high it would be at its present width.
                        EXPECT_LE(label->heightForWidth(label->contentsRect().width()), label->contentsRect().height())
                            << qPrintable(label->text());
                    } else {
                        EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width())
                            << qPrintable(label->text());
                    }
                    // Applies with and without wrapping: at least one full line must fit in the
                    // height.
                    EXPECT_LE(fm.height(), label->contentsRect().height()) << qPrintable(label->text());
                }
                // The title line is cut to fit; scaled pictures fill their label.
                if (!label->pixmap().isNull() && label->pixmap().height() > 1 && !label->hasScaledContents()) {
                    EXPECT_LE(label->pixmap().width(), label->width()) << qPrintable(label->objectName());
                    EXPECT_LE(label->pixmap().height(), label->height()) << qPrintable(label->objectName());
                }
            }
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                const QFontMetrics fm(button->font());
                // Keeps 8 pixels spare beside the caption: a text 60 pixels wide needs a button of
                // at least 68.
                EXPECT_LE(fm.horizontalAdvance(button->text()) + 8, button->width()) << qPrintable(button->text());
                EXPECT_LE(fm.height(), button->height()) << qPrintable(button->text());
                // Compares only with buttons met earlier, and this one is added after the loop, so
                // each pair is tested once and no button against itself. Buttons that merely touch
                // pass: one at x 0 with width 50 does not intersect one at x 50.
                for (const QRect& other : buttons) {
                    EXPECT_FALSE(other.intersects(r)) << qPrintable(button->text()) << " overlaps another button";
                }
                buttons << r;
            }
            if (auto* view = qobject_cast<QTextEdit*>(w)) {
                if (scrolls) {
                    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
                    EXPECT_EQ(view->verticalScrollBar()->value(), 0) << "a long message shows its start";
                } else {
                    // A maximum of 0 means there is nothing to scroll to, so the whole message is
                    // in view.
                    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "message does not fit: "
                                                                       << qPrintable(view->toPlainText());
                }
            }
        }
        // Dialogs without a label of this name are passed over; where it exists, a null pixmap
        // means its picture was not loaded.
        if (auto* picture = d.findChild<QLabel*>(QStringLiteral("PixmapLabel"))) {
            EXPECT_FALSE(picture->pixmap().isNull()) << "picture missing";
        }
    }

    void forEachLanguage(const std::function<void(const Texts&)>& body)
    {
        for (ui::Language lang : testutil::kRenderLanguages) {
            // Must come before textsFor, which translates in the current language, and before the
            // body builds its dialogs.
            setLanguage(lang);
            body(textsFor(lang));
        }
    }

    int m_dpi = 96;
    QString m_dir;
};

TEST_F(RenderTest, NoticeDialogs)
{
    forEachLanguage([&](const Texts& t) {
        ExtendedSmallMessageDlg small;
        writeMessage(small.textEdit, QString(), t.notice, 1);
        renderAndCheck(small, QStringLiteral("small_message"));

        ExtendedMediumMessageDlg medium;
        writeMessage(medium.textEdit, t.heading, t.body, 1);
        renderAndCheck(medium, QStringLiteral("medium_message"));

        // A message longer than the view scrolls (the scroll bar pictures).
        ExtendedMediumMessageDlg longer;
        // Three copies of the body are enough to overflow the view that has to hold a single copy
        // without scrolling above. Passing true turns the check round: now the scroll bar must be
        // visible.
        writeMessage(longer.textEdit, t.heading, t.body + QLatin1Char(' ') + t.body + QLatin1Char(' ') + t.body, 1);
        renderAndCheck(longer, QStringLiteral("medium_message_scrolling"), true);
    });
}

TEST_F(RenderTest, QuestionDialog)
{
    forEachLanguage([&](const Texts& t) {
        struct Variant {
            const char* name;
            bool proceed, yes, no, cancel;
        };
        // Covers the button sets with two and three buttons, so that the overlap check sees
        // different neighbours side by side.
        for (const Variant& v : {Variant{"question_yes_no", false, true, true, false},
                                 Variant{"question_yes_no_cancel", false, true, true, true},
                                 Variant{"question_proceed_cancel", true, false, false, true},
                                 Variant{"question_proceed_yes_no", true, true, true, false}}) {
            ExtendedMessageDlg d;
            writeMessage(d.textEdit, QString(), t.question, 1);
            d.ProceedButton->setVisible(v.proceed);
            // Set even where the button is hidden; checkFits skips hidden widgets, so the text
            // counts only in the proceed variants.
            d.ProceedButton->setText(t.proceed);
            d.YesButton->setVisible(v.yes);
            d.NoButton->setVisible(v.no);
            d.CancelButton->setVisible(v.cancel);
            renderAndCheck(d, QLatin1String(v.name));
        }
    });
}

TEST_F(RenderTest, WaitDialogs)
{
    forEachLanguage([&](const Texts& t) {
        FileMask mask;
        mask.progressBar->setMaximum(10);
        // 4 of 10 leaves the bar partly filled, so both its filled and its empty part appear in
        // the picture.
        mask.progressBar->setValue(4);
        mask.SearchLabel->setText(t.maskText);
        mask.StartAnimation();
        renderAndCheck(mask, QStringLiteral("wait_deleted_list"));
        // The movie must have delivered a frame by now; otherwise the picture would show an empty
        // place instead of the animation.
        EXPECT_FALSE(mask.movie()->currentPixmap().isNull());

        ProgressDlg progress;
        progress.progressBar->setMaximum(3);
        progress.progressBar->setValue(1);
        progress.TitleTextLabel->setText(t.progressTitle);
        progress.InfoLabel->setText(t.progressText);
        progress.StartAnimation();
        renderAndCheck(progress, QStringLiteral("wait_progress"));
    });
}

// Product settings as an installation writes them, in English and German.
const QByteArray kProductTexts =
    "[General]\nLabConsultation=true\nLabConsultationForData=true\n"
    "[EN]\nLabTitle=Quorvex Laboratory Services\nLabServiceText=Our partner laboratory in your country recovers "
    "data from damaged drives.\nLabConsultationNo=+44 20 7946 0000\nMessengerNo=+44 7700 900000\n"
    "SupportName=Quorvex Support\nSupportLink=https://support.example.com/en\n"
    "[DE]\nLabTitle=Quorvex Laborleistungen\nLabServiceText=Unser Partnerlabor in Ihrem Land rettet Daten von "
    "beschädigten Laufwerken.\nLabConsultationNo=+49 30 1234567\nMessengerNo=+49 151 2345678\n"
    "SupportName=Quorvex Kundendienst\nSupportLink=https://support.example.com/de\n";

TEST_F(RenderTest, ScanNotices)
{
    forEachLanguage([&](const Texts&) {
        SwitchToDeepScanDialog deep;
        deep.StartAnimation();
        renderAndCheck(deep, QStringLiteral("switch_to_deep_scan"));
        EXPECT_FALSE(deep.movie()->currentPixmap().isNull());
        deep.StopAnimation();

        MsgInfoDlg quick;
        quick.SetDeepScanHint(false);
        quick.SetSummary(1234, 56, QStringLiteral("1.52 GB"));
        renderAndCheck(quick, QStringLiteral("scan_completed_quick"));
        // MsgInfoDlg sets the tip only when it cuts the summary, so an empty tip proves that
        // ordinary totals are shown whole in this language.
        EXPECT_TRUE(quick.DataFoundLabel->toolTip().isEmpty())
            << "a usual summary fits: " << qPrintable(quick.DataFoundLabel->toolTip());

        MsgInfoDlg deepDone;
        deepDone.SetDeepScanHint(true);
        // The largest 32-bit counts give a very long summary. It may be cut here, so only the
        // general fit is checked and not the tip.
        deepDone.SetSummary(4294967295u, 4294967295u, QStringLiteral("15.99 TB"));
        renderAndCheck(deepDone, QStringLiteral("scan_completed_deep"));

        QMessageDialog partial;
        renderAndCheck(partial, QStringLiteral("partial_preview"));
        partial.MessageCheck->setChecked(true);
        renderAndCheck(partial, QStringLiteral("partial_preview_checked"));
        // The shared flag for showing this notice follows the box, so unticking it avoids leaving
        // the notice turned off.
        partial.MessageCheck->setChecked(false);
    });
}

TEST_F(RenderTest, LaboratoryAndAboutDialogs)
{
    // Has to stay alive for the whole loop, because the dialogs of every language are built while
    // these settings are in force.
    ScopedSettings settings(kProductTexts);
    QTemporaryDir dir;
    const QString osRelease = dir.filePath(QStringLiteral("os-release"));
    QFile f(osRelease);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
    // Closing writes out the buffered text, so the file is complete before a dialog can read it.
    f.close();
    // A fixed system description keeps the pictures the same whichever machine the test runs on.
    ui::setOsReleaseFile(osRelease);
    forEachLanguage([&](const Texts&) {
        LabServiceDlg service;
        renderAndCheck(service, QStringLiteral("lab_service"));

        LabConsultDlg consult;
        ui::writeLabConsultationText(consult.textEdit, ui::LabConsultCaller::Page);
        renderAndCheck(consult, QStringLiteral("lab_consultation"));

        LabConsultDlgForData consultData;
        ui::writeLabConsultationText(consultData.textEdit, ui::LabConsultCaller::Results);
        renderAndCheck(consultData, QStringLiteral("lab_consultation_results"));

        AboutDlg about;
        renderAndCheck(about, QStringLiteral("about"));
    });
    // Withdraws the path before the temporary folder is destroyed on return, so that nothing later
    // is pointed at a deleted file.
    ui::setOsReleaseFile(QString());
}

TEST_F(RenderTest, SectorRangeDialog)
{
    forEachLanguage([&](const Texts&) {
        SelectRegionWidget d;
        d.CreateSpanSlider();
        // A reference to the shared range and not a copy: the source set through it is what the
        // dialog is meant to load, so it must be filled before LoadSectorRange.
        SectorRange& range = GlobalAppInstance().drives.sectorRange;
        // The upper number exceeds the largest signed 32-bit value, 2147483647, so the dialog is
        // also shown with sector numbers that need more room.
        SetSectorRangeSource(range, 2048, 3907029168);
        d.LoadSectorRange();
        // 60000000 and 400000000 are about 1.5 and 10 per cent of 3907029168, so both ends of the
        // selection lie close together near the start.
        d.StartingSectorSpinBox->setValue(60000000);
        d.EndingSectorSpinBox->setValue(400000000);
        renderAndCheck(d, QStringLiteral("sector_range"));
        // The shared range outlives the dialog, so it goes back to its default before the next
        // language.
        range = SectorRange{};
    });
}

TEST_F(RenderTest, RoundGraphs)
{
    // The owners give the graphs 210 and 150 pixels at 96 DPI.
    forEachLanguage([&](const Texts&) {
        // The graphs are plain widgets, and renderAndCheck takes a dialog, so this one serves as
        // their window.
        QDialog host;
        // Leaves room for all three at 96 DPI: the last graph ends at x 400 + 210 = 610 of 620,
        // and the large ones at y 10 + 210 = 220 of 230.
        host.setFixedSize(ui::scaled(620), ui::scaled(230));
        ui::fillBackground(&host, QColor(255, 255, 255));
        GlobalAppInstance().ui.GraphMode = 2;
        auto setUp = [](ui::RoundGraph* g, int x, int y, int side, double value) {
            g->setGeometry(ui::scaled(x), ui::scaled(y), ui::scaled(side), ui::scaled(side));
            const QColor c = ui::RoundGraph::phaseColour();
            g->SetStartAngle(-135);
            g->SetDecimals(0);
            // Equal colours at all three stops turn the gradient into one flat colour.
            g->SetGradientStops({{0.0, c}, {0.5, c}, {1.0, c}});
            g->setRange(0, 100);
            g->setValue(value);
        };
        // The host owns the graphs as their parent and deletes them at the end of each language
        // pass.
        auto* scan = new QScanningGraph(&host);
        setUp(scan, 10, 10, 210, 37);
        auto* small = new QScanningSmallGraph(&host);
        // 99.5 with no decimals shows a value that is not whole, between the part-filled 37 and
        // the full 100 of the other two.
        setUp(small, 230, 40, 150, 99.5);
        auto* image = new QCreateImageGraph(&host);
        setUp(image, 400, 10, 210, 100);
        renderAndCheck(host, QStringLiteral("round_graphs"));

        // Every caption fits in its graph's centre disc, the longest words
        // (deep scan) included.
        for (bool deep : {false, true}) {
            // Both flags change together, so the captions are measured once for the ordinary state
            // and once for the deep scan.
            GlobalAppInstance().scan.DeepScanFlag = deep ? 1 : 0;
            GlobalAppInstance().scan.ResultRootCreated = deep ? 1 : 0;
            for (ui::RoundGraph* g : std::initializer_list<ui::RoundGraph*>{scan, small, image}) {
                QFont font = ui::uiFont(QStringLiteral("Segoe UI"), g->CaptionPointSize());
                const QFontMetrics fm(font, g);
                // The maximum, 100, has more digits than the smaller values, so the caption is
                // measured at its longest number.
                const QString caption = g->CaptionText(g->maximum());
                // The disc is taken as a share of the graph's width: 150 * 0.86 = 129 pixels for
                // the small graph and 210 * 0.89 = 186.9 for the large ones at 96 DPI.
                const double disc = g->width() * (g == small ? 0.86 : 0.89);
                for (const QString& line : caption.split(QLatin1Char('\n')))
                    EXPECT_LE(fm.horizontalAdvance(line), disc * 0.9) << qPrintable(line);
                // Two lines may fill 80 per cent of the disc's height: of 129 pixels that is
                // 103.2, so a line may be at most 51 pixels high.
                EXPECT_LE(2 * fm.height(), disc * 0.8) << qPrintable(caption);
            }
        }
        // Back to the ordinary state, so the graphs of the next language are not drawn as a deep
        // scan.
        GlobalAppInstance().scan.DeepScanFlag = 0;
        GlobalAppInstance().scan.ResultRootCreated = 0;
    });
}

} // namespace
