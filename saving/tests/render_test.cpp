// Renders the recovery dialogs in English and German on the screen the
// platform reports (ctest runs this on screens of 96, 120 and 144 logical
// DPI) into renders/<dpi>/ in the build tree, and checks that button and
// label texts fit and nothing lies outside its window.
#include "core/global_app.h"
#include "tests/support/render_languages.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "widgets/screen_setup.h"
#include "widgets/tests/widget_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// Turns each recovery dialog into a PNG and measures its widgets in the same pass. SetUp settles
// the DPI, the scale and the output folder before a dialog exists; the test body then brings each
// dialog into a presentable state and hands it to render(), which shows it, saves the picture and
// checks texts and rectangles. The picture is saved before the checks, so it is there to look at
// when one of them fails.
class SavingRenderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // An unset variable reads as 0, so a run started by hand falls back to 96 DPI and scale
        // 1.0.
        const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
        m_dpi = dpi > 0 ? dpi : 96;
        const float s = ui::applyScreenScale();
        // 120 DPI must give 1.25 and 144 DPI 1.5. A mismatch ends SetUp and the test body is not
        // run, so no pictures of another scale land in the folder named after this DPI.
        ASSERT_FLOAT_EQ(s, float(m_dpi / 96.0));
        m_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(m_dpi);
        QDir().mkpath(m_dir);
    }

    void render(QWidget& d, const QString& name)
    {
        d.show();
        // Pending layout and paint events have to run before the sizes below are read.
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(m_dir, name, ui::languageCode(ui::tableLanguage()));
        ASSERT_TRUE(d.grab().save(file)) << qPrintable(file);
        // Adds the picture's name to each failure below; the same widgets are checked once per
        // language and tab.
        SCOPED_TRACE(file.toStdString());
        const QRect window = d.rect();
        QList<QRect> buttons;
        for (QWidget* w : d.findChildren<QWidget*>()) {
            // Skips widgets that would not show with the dialog, such as those on the tabs behind,
            // and the tab widget's own direct children. The contents of the current page are still
            // checked, since their parent is the page.
            if (!w->isVisibleTo(&d) || qobject_cast<QTabWidget*>(w->parentWidget()))
                continue;
            // A widget's position is relative to its parent, so nested ones are mapped to the
            // window before rectangles are compared.
            const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(r)) << qPrintable(w->objectName()) << " lies outside the window";
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
                const QFontMetrics fm(b->font());
                const int extra = qobject_cast<QPushButton*>(w) ? 4 : 20;   // picture border; box or circle before the text
                // The '&' of a shortcut letter is not drawn and is removed from a copy of the
                // text. The icon width counts only if there is an icon: a push button with 60
                // pixels of text and a 16 pixel icon needs 60 + 4 + 16 = 80.
                EXPECT_LE(fm.horizontalAdvance(b->text().remove(QLatin1Char('&'))) + extra + b->iconSize().width() *
                              !b->icon().isNull(),
                          b->width())
                    << qPrintable(b->text());
                if (qobject_cast<QPushButton*>(w)) {
                    // Compares only with the buttons seen before, so each pair is checked once.
                    for (const QRect& other : buttons)
                        EXPECT_FALSE(other.intersects(r)) << qPrintable(b->text()) << " overlaps another button";
                    buttons << r;
                }
            }
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty() &&
                                                        label->textFormat() == Qt::PlainText && !label->wordWrap()) {
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width())
                    << qPrintable(label->text());
            } else if (label && label->wordWrap() && !label->text().isEmpty()) {
                // A wrapped text grows downwards, so its height at the given width is what must
                // fit.
                EXPECT_LE(label->heightForWidth(label->contentsRect().width()), label->contentsRect().height())
                    << qPrintable(label->text());
            }
        }
        d.hide();
    }

    int m_dpi = 96;
    QString m_dir;
};

} // namespace

TEST_F(SavingRenderTest, RecoveryDialogs)
{
    for (ui::Language lang : testutil::kRenderLanguages) {
        setLanguage(lang);
        QWidget owner;
        {
            QSavingMainWindow d(&owner);
            // Answers at once with a fixed folder, so no chooser opens and the picture shows a
            // filled line.
            d.chooseDirectory = [](QWidget*, const auto& done) { done(QStringLiteral("/home/user/Recovered files")); };
            d.BrowseButton->click();
            render(d, QStringLiteral("destination"));
        }
        {
            SavingSettingsWindow d(&owner);
            d.LoadZipOptions();
            d.LoadDeletedFilter();
            d.LoadFilterState();
            for (int tab = 0; tab < 3; ++tab) {
                d.AdvancedTabWidget->setCurrentIndex(tab);
                render(d, QStringLiteral("options_tab%1").arg(tab + 1));
            }
        }
        int answer = 0, forAll = 0;
        {
            AbortSaving d(QStringLiteral("holiday-video.mp4"), &answer);
            render(d, QStringLiteral("abort"));
        }
        {
            // Zero-filled, so the 16 characters copied in below are followed by a terminating NUL.
            std::array<QChar, kAnswerBufferUnits> buffer{};
            std::array<QChar, kAnswerBufferUnits> name{};
            const QString existing = QStringLiteral("report-2024.docx");
            std::copy(existing.begin(), existing.end(), name.begin());
            // Reports each name as free, so the proposal is the first copy name and does not
            // depend on the disk.
            FileExistDlg d(buffer.data(), name.data(), nullptr, [](const QString&) { return false; });
            render(d, QStringLiteral("file_exists"));
        }
        {
            // The message as the saving pass writes it, in the language shown.
            const auto q = [](const char* text) { return QCoreApplication::translate("QObject", text); };
            QInfoDlg d(&answer, &forAll,
                       q("This file contains bad sectors.") + QLatin1Char('\n') + q("Error reading sector: ") +
                           QStringLiteral("1761607\n") + q("Click 'Continue' to ignore bad sector and save file.") +
                           QLatin1Char(' ') + q("Click 'Ignore' to skip this file.") +
                           QStringLiteral("\nMusic/track01.wav"));
            render(d, QStringLiteral("read_error"));
        }
        {
            QSavingProgress d(&owner);
            d.prgMsg1->setPlainText(QCoreApplication::translate("QSavingFilesThread", "Saving Files..."));
            d.show();
            QSavingProgress::setElidedLine(d.prgMsg2, QStringLiteral("/home/user/Recovered files/#Root/Photos/2023"));
            QSavingProgress::setElidedLine(d.prgMsg3, QStringLiteral("IMG_0042.JPG"));
            d.prgBarMain->setRange(0, 10);
            d.prgBarMain->setValue(4);
            d.prgBarTemp->setRange(0, 100);
            d.prgBarTemp->setValue(60);
            render(d, QStringLiteral("progress"));
        }
    }
}
