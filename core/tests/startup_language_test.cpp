// Start-up language: "LanguageType" picks the language, every language's files
// are loaded, only the chosen pair is installed, and missing files or
// folders leave English.
#include "core/global_app.h"
#include "core/image_trailer.h"
#include "core/startup_language.h"
#include "tests/support/qm_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A one-message translation file made by lrelease.
void makeQm(const QString& folder, const QString& name, const char* context, const QString& text)
{
    testutil::makeQm(QStringLiteral(QDR_LRELEASE), folder, name, {{context, "Hello", text}});
}

// Translation/<LL> for all seven languages: the program's file translates
// ("Program", "Hello") to "Hello <LL>", Qt's file ("Qt", "Hello") to "Qt <LL>".
class StartupLanguageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        for (const StartupLanguage& l : startupLanguages()) {
            const QString folder = dir->filePath(QStringLiteral("Translation/") + QLatin1String(l.folder));
            makeQm(folder, QLatin1String(l.programFile), "Program", QStringLiteral("Hello ") + QLatin1String(l.folder));
            if (l.qtFile)
                makeQm(folder, QLatin1String(l.qtFile), "Qt", QStringLiteral("Qt ") + QLatin1String(l.folder));
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void TearDown() override { removeStartupTranslations(*ui); }

    static QString program() { return QCoreApplication::translate("Program", "Hello"); }
    static QString qt() { return QCoreApplication::translate("Qt", "Hello"); }

    static QTemporaryDir* dir;
    std::unique_ptr<UiState> ui = std::make_unique<UiState>();
};
QTemporaryDir* StartupLanguageTest::dir = nullptr;

TEST_F(StartupLanguageTest, SetLanguageInstallsItsTwoTranslatorsAndLoadsTheOthers)
{
    struct Row {
        int type;
        const char* code;
        int flag;
    };
    for (const Row& r : {Row{1, "DE", 0}, Row{2, "FR", 1}, Row{3, "IT", 2}, Row{4, "ES", 3}, Row{5, "JA", 4},
                         Row{6, "CN", 5}}) {
        ui = std::make_unique<UiState>();
        setLanguageFlags(*ui, r.type);
        EXPECT_EQ(loadStartupTranslations(*ui, dir->path(), r.type), 2) << r.code;
        EXPECT_EQ(program(), QStringLiteral("Hello ") + QLatin1String(r.code));
        EXPECT_EQ(qt(), QStringLiteral("Qt ") + QLatin1String(r.code));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(ui->UiLanguage[std::size_t(i)], i == r.flag ? 1 : 0) << r.code << " flag " << i;
        // Element 0 stays empty; the other thirteen hold their files.
        EXPECT_TRUE(ui->Translators[0].isEmpty());
        for (std::size_t i = 1; i < 14; ++i)
            EXPECT_FALSE(ui->Translators[i].isEmpty()) << r.code << " element " << i;
        removeStartupTranslations(*ui);
    }
}

TEST_F(StartupLanguageTest, EnglishAndUnknownValuesInstallOnlyTheEnglishProgramFile)
{
    for (const QVariant& v : {QVariant(0), QVariant(7), QVariant(-1), QVariant(QStringLiteral("abc")), QVariant()}) {
        ui = std::make_unique<UiState>();
        const int type = languageTypeFromValue(v);
        EXPECT_EQ(type, 0) << qPrintable(v.toString());
        setLanguageFlags(*ui, type);
        EXPECT_EQ(loadStartupTranslations(*ui, dir->path(), type), 1);
        EXPECT_EQ(program(), QStringLiteral("Hello EN"));
        EXPECT_EQ(qt(), QStringLiteral("Hello"));   // no Qt translator for English
        EXPECT_EQ(ui->UiLanguage, (std::array<std::uint8_t, 6>{}));
        removeStartupTranslations(*ui);
    }
    EXPECT_EQ(languageTypeFromValue(QVariant(QStringLiteral("3"))), 3);
    EXPECT_EQ(languageTypeFromValue(QVariant(6)), 6);
}

TEST_F(StartupLanguageTest, MissingTranslationFoldersStillStartInEnglish)
{
    QTemporaryDir empty;
    setLanguageFlags(*ui, 1);
    EXPECT_EQ(loadStartupTranslations(*ui, empty.path(), 1), 0);
    EXPECT_EQ(program(), QStringLiteral("Hello"));
    EXPECT_EQ(qt(), QStringLiteral("Hello"));
    EXPECT_EQ(ui->UiLanguage[0], 1);   // the flag follows the setting all the same
}

TEST(StartupConstants, MainSetsTheStartUpMembers)
{
    GlobalApp& app = GlobalAppInstance();
    applyStartupConstants(app, QStringLiteral("/opt/quorvex"), 4);
    EXPECT_EQ(app.product.AppDirPath, QStringLiteral("/opt/quorvex"));
    EXPECT_EQ(app.product.SignatureFilePath, QStringLiteral("/opt/quorvex/FileSignatures.cfg"));
    EXPECT_EQ(app.ui.UiLanguage, (std::array<std::uint8_t, 6>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(app.ui.LanguageMenuOffered, (std::array<std::uint8_t, 7>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(app.ui.SaveLanguageToSettings, 1);
    EXPECT_EQ(app.ui.BuildVariant, 1u);
    EXPECT_EQ(app.ui.BuildOptions, 1);
    EXPECT_EQ(app.ui.UseOnlineHelp, 1);
}

} // namespace

// Dates shown or saved in a language name the weekday and the month in that
// language (the images' creation text here; the scan files' date text and
// the default names of saved scans and images take the same locale).
TEST(LanguageLocale, DatesNameTheDayInTheChosenLanguage)
{
    const QDateTime friday(QDate(2024, 5, 3), QTime(14, 5, 9));
    const struct {
        int type;
        const char* day;
        const char* month;
    } rows[] = {{0, "Fri", "May"}, {1, "Fr.", "Mai"},  {2, "ven.", "mai"}, {3, "ven", "mag"},
                {4, "vie", "may"}, {5, "金", "5月"}, {6, "周五", "5月"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        UiState ui;
        setLanguageFlags(ui, r.type);
        const QLocale locale = languageLocale(ui);
        EXPECT_EQ(FormatImageCreationText(friday, locale), QStringLiteral("2024/5/3 %1 14:05:09").arg(QString::fromUtf8(r.day)));
        EXPECT_EQ(locale.toString(friday.date(), QStringLiteral("MMM")), QString::fromUtf8(r.month));
    }
    // The running program's flags choose it.
    GlobalApp& app = GlobalAppInstance();
    const auto flags = app.ui.UiLanguage;
    setLanguageFlags(app.ui, 1);
    EXPECT_EQ(languageLocale().language(), QLocale::German);
    app.ui.UiLanguage = flags;
}
