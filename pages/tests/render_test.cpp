// Renders the home page, its tool strip open, in the five languages the
// preferences offer, on the screen the platform reports (ctest runs this
// program on screens of 96, 120 and 144 logical DPI), into renders/<dpi>/
// in the build tree, and checks each render for text that does not fit,
// widgets outside the window and pictures that are missing.
#include "page_fixture.h"
#include "widgets/custom_buttons.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

class HomeRenderTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
        m_dpi = dpi > 0 ? dpi : 96;
        const float s = ui::applyScreenScale();
        ASSERT_FLOAT_EQ(s, float(m_dpi / 96.0)) << "the screen should report " << m_dpi << " DPI";
        m_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(m_dpi);
        QDir().mkpath(m_dir);
    }

    static void checkTextFits(QLabel* label)
    {
        const QRect room = label->contentsRect();
        if (label->textFormat() == Qt::RichText) {
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setDefaultFont(label->font());
            doc.setHtml(label->text());
            EXPECT_LE(doc.idealWidth(), room.width()) << qPrintable(doc.toPlainText());
            EXPECT_LE(doc.size().height(), room.height()) << qPrintable(doc.toPlainText());
            return;
        }
        const QFontMetrics fm(label->font());
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(room.width()), room.height()) << qPrintable(label->text());
        } else {
            EXPECT_LE(fm.horizontalAdvance(label->text()), room.width()) << qPrintable(label->text());
            EXPECT_LE(fm.height(), room.height()) << qPrintable(label->text());
        }
    }

    static void checkPage(MainWindow& home)
    {
        const QRect window = home.rect();
        static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        for (QWidget* w : home.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&home))
                continue;
            const QRect r(w->mapTo(&home, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(r)) << qPrintable(w->metaObject()->className()) << " lies outside the window";
            // Every picture a style sheet names is in the image set.
            for (const QRegularExpressionMatch& m : url.globalMatch(w->styleSheet()))
                EXPECT_TRUE(QFile::exists(m.captured(1))) << qPrintable(m.captured(1));
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (!label->text().isEmpty())
                    checkTextFits(label);
            }
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                EXPECT_FALSE(button->styleSheet().isEmpty()) << "a button without its pictures";
                const QFontMetrics fm(button->font());
                EXPECT_LE(fm.horizontalAdvance(button->text()) + 8, button->width()) << qPrintable(button->text());
            }
        }
        // The picture labels of the frame show their pictures.
        for (QLabel* label : {home.SmallLogoLabel, home.ToolStrip, home.Separator1, home.Separator2, home.Separator3})
            EXPECT_FALSE(label->pixmap().isNull());
    }

    int m_dpi = 96;
    QString m_dir;
};

TEST_F(HomeRenderTest, HomePageInEveryOfferedLanguage)
{
    GlobalAppInstance().ui.CompanyLogoEnabled = 1;
    const ui::Language languages[] = {ui::Language::English, ui::Language::German, ui::Language::French,
                                      ui::Language::Italian, ui::Language::Spanish};
    for (ui::Language lang : languages) {
        // Only German is translated so far; the others show the English texts.
        ui::setUiLanguage(lang);
        QCoreApplication::processEvents();
        MainWindow home;
        home.SelectAllCategories();
        home.PhotosButton->click();   // one tile unchecked, to show both looks
        home.show();
        home.ResetFlatMenu();
        for (int tick = 0; tick < 20; ++tick)
            home.OnToolBarTimerSlot();
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/home_%2.png").arg(m_dir, ui::languageCode(lang));
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(home.grab().save(file));
        checkPage(home);
        EXPECT_EQ(home.size(), QSize(ui::scaled(880), ui::scaled(620)));
        // Centred on the 1920 x 1080 screen, 25 pixels above the middle:
        // (520, 205) at 96 DPI.
        EXPECT_EQ(home.pos(), QPoint((1920 - home.width()) / 2, (1080 - home.height()) / 2 - 25));
    }
    setLanguage(ui::Language::English);
    GlobalAppInstance().ui.CompanyLogoEnabled = 0;
}

} // namespace
