// The real program in one of its six translations, offscreen: "LanguageType"
// (QDR_WALK_LANGUAGE_TYPE, 1 German .. 6 Chinese; ctest runs each) is
// written to the user's product file in a temporary configuration folder,
// and the program starts as main() starts it: the language read from there,
// the translations loaded from the Translation folder beside the program,
// the splash loading the drive list (a FAT32 image as the only disk) and
// opening the home page. The walk then goes through the home page, the
// location page, the lost-partition page, the disk-image choice and the
// Recovery from Image page, the RAID build dialog, the five pages of the
// preferences dialog, About, and the results window of a quick scan of the
// image with its completion notice. Each window is written to
// renders/<dpi>/walk_<window>_<code>.png and checked:
//  - no label, button, check box, radio button, tab or column header shows
//    an English source text whose translation in the language differs;
//  - its texts fit (tests/support/fit_checks.h), and so do the type, size
//    and date values of the results window's file list;
//  - sizes are shown as the program writes them in every language: digits
//    with a decimal point and the units KB, MB and GB.
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/startup_language.h"
#include "pages/disk_image_choice.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/home_page_hook.h"
#include "pages/lost_partition_page.h"
#include "pages/main_window.h"
#include "pages/optical_drives.h"
#include "pages/preferences_window.h"
#include "pages/raid_build_dialog.h"
#include "pages/recovery_from_image_page.h"
#include "platform/block_device_providers.h"
#include "platform/settings_store.h"
#include "results/scan_results.h"
#include "startup/wait_class.h"
#include "tests/support/catalogue_texts.h"
#include "tests/support/fit_checks.h"
#include "tests/support/test_util.h"
#include "widgets/about_dialog.h"
#include "widgets/custom_buttons.h"
#include "widgets/language.h"
#include "widgets/notices.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/screen_setup.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

const char* const kCatalogueCodes[7] = {"", "de", "fr", "it", "es", "ja", "zh_CN"};

// Texts a user reads in a window: its title, label, button, check-box,
// radio-button and tab texts and the column headers of its lists.
QStringList visibleTexts(QWidget& window)
{
    QStringList texts{window.windowTitle()};
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << header->model()->headerData(i, header->orientation()).toString();
    }
    texts.removeAll(QString());
    return texts;
}

// A size written in another form than "<digits>[.<one or two digits>] KB|MB|GB":
// a decimal comma, three decimals, or a unit of another language.
const QRegularExpression& foreignSize()
{
    static const QRegularExpression re(QStringLiteral(
        "\\d+,\\d+\\s*(KB|MB|GB)\\b|\\d+\\.\\d{3,}\\s*(KB|MB|GB)\\b|\\b\\d+(?:[.,]\\d+)?\\s*(Ko|Mo|Go|kB|Kb|Mb|Gb)\\b"));
    return re;
}

const QRegularExpression& shownSize()
{
    static const QRegularExpression re(QStringLiteral("\\b\\d+(?:\\.\\d{1,2})? (KB|MB|GB)\\b"));
    return re;
}

class LanguageWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bool ok = false;
        m_type = qEnvironmentVariableIntValue("QDR_WALK_LANGUAGE_TYPE", &ok);
        if (!ok || m_type < 1 || m_type > 6)
            GTEST_SKIP() << "QDR_WALK_LANGUAGE_TYPE (1 to 6) chooses the language; ctest sets it";
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mmd");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mdel");
        QDR_REQUIRE_TOOL("mdeltree");
        const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
        m_dpi = dpi > 0 ? dpi : 96;
        m_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(m_dpi);
        QDir().mkpath(m_dir);
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_work.isValid());
        m_catalogue = testutil::readCatalogueTexts(
            QStringLiteral(QDR_CATALOGUE_DIR "/quorvex_%1.ts").arg(QLatin1String(kCatalogueCodes[m_type])));
        ASSERT_GT(m_catalogue.changedSources.size(), 100) << "the catalogue is read";
    }

    void TearDown() override
    {
        if (m_type < 1)
            return;
        GlobalApp& app = GlobalAppInstance();
        if (ScanResults* w = app.pages.ResultWindow.get()) {
            w->StopAndWaitForScan();
            app.pages.ResultWindow.reset();
            delete w;
        }
        if (m_splash) {
            delete m_splash->createdMainWindow();
            delete m_splash.data();
        }
        app.ReleaseOnClose(GlobalApp::KeepMainWindow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        removeStartupTranslations(app.ui);
    }

    // The image the program lists as its only disk: FAT32 with a few files.
    QString makeImage()
    {
        const QString image = m_work.filePath(QStringLiteral("walk.img"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                                                              QStringLiteral("DATA"), QStringLiteral("-C"), image,
                                                              QStringLiteral("40000")},
                                &out),
                  0)
            << out.constData();
        for (const char* folder : {"::/Photos", "::/Old"})
            EXPECT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), image, QLatin1String(folder)}, &out), 0)
                << out.constData();
        const struct {
            const char* name;
            int size;
        } files[] = {{"readme.txt", 700},       {"report.pdf", 250000}, {"Photos/beach.jpg", 70000},
                     {"Old/letter.txt", 1200}, {"draft.txt", 900}};
        for (const auto& f : files) {
            const QString local = m_work.filePath(QStringLiteral("file"));
            testutil::writeFile(local, QByteArray(f.size, 'q'));
            EXPECT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, local,
                                                               QStringLiteral("::/") + QLatin1String(f.name)},
                                    &out),
                      0)
                << out.constData();
        }
        // A deleted folder and a deleted file beside them: the list's type
        // column then shows every kind of row.
        EXPECT_EQ(testutil::run(QStringLiteral("mdeltree"), {QStringLiteral("-i"), image, QStringLiteral("::/Old")}, &out),
                  0)
            << out.constData();
        EXPECT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::/draft.txt")}, &out),
                  0)
            << out.constData();
        return image;
    }

    // The program's start as main() makes it, up to the home page.
    MainWindow* startProgram()
    {
        // The user's product file in a configuration folder of the test's
        // own; no system file.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        qputenv("QDR_PRODUCT_SETTINGS", m_config.filePath(QStringLiteral("no-system.conf")).toLocal8Bit());
        {
            QSettings product(platform::SettingsPaths::defaults().productUserFile, QSettings::IniFormat);
            product.setValue(QStringLiteral("LanguageType"), m_type);
        }
        platform::installSettings(std::make_unique<platform::SettingsStore>(platform::SettingsPaths::defaults()));
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, makeImage());
        platform::installBlockDeviceProvider(std::move(provider));

        GlobalApp& app = GlobalAppInstance();
        const QString appDir = QStringLiteral(QDR_APP_DIR);
        const int languageType = readLanguageType();
        EXPECT_EQ(languageType, m_type) << "LanguageType is read from the user's product file";
        applyStartupConstants(app, appDir, languageType);
        // The program's translation and Qt's of the language.
        EXPECT_EQ(loadStartupTranslations(app.ui, appDir, languageType), 2);
        ui::installFontSubstitutions();
        pages::installHomePageHooks();
        pages::setOpticalDriveLister([] { return std::vector<pages::OpticalDrive>{}; });
        app.product.SignatureFilePath = QStringLiteral(QDR_SIGNATURE_FILE);
        EXPECT_TRUE(SignatureLoadProblem(app.LoadSignatureFile()).isEmpty());
        EXPECT_EQ(ui::tableLanguage(), static_cast<ui::Language>(m_type));

        QWaitClass::Options& opts = QWaitClass::options();
        opts.tickMs = 5;
        opts.loadDelayMs = 0;
        m_splash = new QWaitClass(nullptr);
        m_splash->show();
        EXPECT_TRUE(testutil::spinUntil([&] { return m_splash->createdMainWindow() != nullptr; }, 60000));
        EXPECT_FLOAT_EQ(app.ui.DpiScale, float(m_dpi / 96.0)) << "the screen should report " << m_dpi << " DPI";
        auto* home = qobject_cast<MainWindow*>(m_splash->createdMainWindow());
        EXPECT_TRUE(home && testutil::spinUntil([&] { return home->isVisible(); }, 10000));
        return home;
    }

    // Writes the window and checks what it shows.
    void look(QWidget& window, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        QCoreApplication::processEvents();
        const QString file =
            QStringLiteral("%1/walk_%2_%3.png").arg(m_dir, name, ui::languageCode(static_cast<ui::Language>(m_type)));
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        m_looked << name;
        QStringList english;
        for (const QString& t : visibleTexts(window)) {
            if (m_catalogue.changedSources.contains(t) && !m_catalogue.translations.contains(t))
                english << t;
            if (foreignSize().match(t).hasMatch())
                ADD_FAILURE() << "size in another form: " << t.toStdString();
            if (shownSize().match(t).hasMatch())
                ++m_sizesSeen;
        }
        EXPECT_TRUE(english.isEmpty()) << "English left in " << name.toStdString() << ":\n"
                                       << english.join(QLatin1Char('\n')).toStdString();
        const QStringList misfits = testutil::misfits(window);
        EXPECT_TRUE(misfits.isEmpty()) << "texts that do not fit in " << name.toStdString() << ":\n"
                                       << misfits.join(QLatin1Char('\n')).toStdString();
    }

    // Runs `open`, which shows a modal dialog and returns when it is
    // closed; `answer` sees the dialog (after it is written and checked)
    // and closes it.
    void withModal(const QString& name, const std::function<void()>& open, const std::function<void(QWidget*)>& answer)
    {
        bool seen = false;
        QPointer<QWidget> shownDialog;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (seen || !modal || qobject_cast<QWaitClass*>(modal) || !modal->isVisible())
                return;
            seen = true;
            look(*modal, name);
            QPointer<QWidget> dialog(modal);
            shownDialog = dialog;
            QMetaObject::invokeMethod(
                modal, [dialog, answer] { if (dialog) answer(dialog); }, Qt::QueuedConnection);
        });
        timer.start();
        open();
        // A dialog opened without waiting is answered while this spins.
        testutil::spinUntil([&] { return seen && (!shownDialog || !shownDialog->isVisible()); }, 20000);
        timer.stop();
        EXPECT_TRUE(seen) << name.toStdString() << " was not shown";
    }

    // Hands a page over and waits until it is the one shown.
    static bool shown(QWidget* page) { return page && testutil::spinUntil([page] { return page->isVisible(); }, 10000); }

    int m_type = 0;
    int m_dpi = 96;
    QString m_dir;
    QTemporaryDir m_config;
    QTemporaryDir m_work;
    testutil::CatalogueTexts m_catalogue;
    QPointer<QWaitClass> m_splash;
    QStringList m_looked;
    int m_sizesSeen = 0;
};

TEST_F(LanguageWalkTest, EveryPageAndDialogInTheLanguageOfLanguageType)
{
    GlobalApp& app = GlobalAppInstance();
    MainWindow* home = startProgram();
    ASSERT_NE(home, nullptr);
    look(*home, QStringLiteral("home"));

    // About and the preferences dialog, from the home page's tool bar.
    withModal(QStringLiteral("about"), [&] { home->AboutButton->click(); }, [](QWidget* d) { d->close(); });
    home->SettingsButton->click();
    QPreferencesMainWindow* prefs = app.pages.PreferencesWindow;
    ASSERT_TRUE(shown(prefs));
    const struct {
        QPushButton* QPreferencesMainWindow::*button;
        const char* name;
    } prefPages[] = {{&QPreferencesMainWindow::PreviewOptionButton, "preferences_preview"},
                     {&QPreferencesMainWindow::FileListOptionButton, "preferences_file_list"},
                     {&QPreferencesMainWindow::AddFileTypeOptionButton, "preferences_add_file_type"},
                     {&QPreferencesMainWindow::ResumeRecoveryOptionButton, "preferences_resume_recovery"},
                     {&QPreferencesMainWindow::UpdateOptionButton, "preferences_update"}};
    for (const auto& p : prefPages) {
        (prefs->*(p.button))->click();
        look(*prefs, QLatin1String(p.name));
    }
    prefs->CloseButton->click();
    EXPECT_TRUE(testutil::spinUntil([&] { return !prefs->isVisible(); }, 10000));

    // The location page.
    home->NextButton->click();
    DriveListWindow* location = app.pages.DriveListInstance;
    ASSERT_TRUE(shown(location));
    look(*location, QStringLiteral("location"));
    const auto backToLocation = [&](pages::PageFrame* page) {
        ASSERT_NE(page->BackButton, nullptr);
        page->BackButton->click();
        ASSERT_TRUE(shown(location));
    };

    // The lost-partition page.
    location->CannotFindDriveButton->click();
    location->ScanButton->click();
    SearchLostPartition* lost = app.pages.LostPartitionPage.get();
    ASSERT_TRUE(shown(lost));
    look(*lost, QStringLiteral("lost_partition"));
    backToLocation(lost);

    // The disk-image choice, its Recover from Image answer and that page.
    location->DiskImageButton->click();
    withModal(
        QStringLiteral("disk_image_choice"), [&] { location->ScanButton->click(); },
        [](QWidget* d) {
            auto* choice = qobject_cast<CreateImagePopUpWidget*>(d);
            if (!choice) {
                d->close();
                return;
            }
            choice->RecoverFromImageButton->click();
            choice->NextButton->click();
        });
    RecoveryFromImage* fromImage = app.pages.ImageRecoveryInstance;
    ASSERT_TRUE(shown(fromImage));
    look(*fromImage, QStringLiteral("recovery_from_image"));
    backToLocation(fromImage);

    // The RAID build dialog.
    location->RaidRecoveryButton->click();
    withModal(QStringLiteral("raid_build"), [&] { location->ScanButton->click(); }, [](QWidget* d) { d->close(); });
    ASSERT_TRUE(shown(location));

    // A quick scan of the image's volume: the completion notice and the
    // results window.
    CustomDriveButton* fat = nullptr;
    for (CustomDriveButton* b : location->driveButtons()) {
        const DriveListNode* node = app.drives.list->findById(static_cast<std::uint16_t>(b->ItemText.toUInt()));
        if (node && node->volume && node->volume->fsFamily == kFamilyFat)
            fat = b;
    }
    ASSERT_NE(fat, nullptr) << "no button for the image's volume";
    fat->click();
    bool noticed = false;
    QTimer notices;
    notices.setInterval(20);
    QObject::connect(&notices, &QTimer::timeout, [&] {
        auto* info = qobject_cast<MsgInfoDlg*>(QApplication::activeModalWidget());
        if (noticed || !info || !info->isVisible())
            return;
        noticed = true;
        look(*info, QStringLiteral("scan_complete"));
        QMetaObject::invokeMethod(info->CloseButton, &QAbstractButton::click, Qt::QueuedConnection);
    });
    notices.start();
    location->ScanButton->click();
    ScanResults* results = app.pages.ResultWindow.get();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(testutil::spinUntil([&] { return noticed && !results->scanRunning(); }, 120000));
    notices.stop();
    QCoreApplication::processEvents();
    look(*results, QStringLiteral("results"));
    EXPECT_GT(m_sizesSeen, 0) << "the results window shows sizes";
    // The file list at the window's normal size: the root's rows, of every
    // kind, show their type, size and dates whole.
    QStringList kinds;
    for (int i = 0; i < results->panes().fileList()->topLevelItemCount(); ++i)
        kinds << results->panes().fileList()->topLevelItem(i)->text(1);
    kinds.removeDuplicates();
    EXPECT_EQ(kinds.size(), 4) << "a folder, a file, a deleted folder and a deleted file: "
                               << kinds.join(QStringLiteral(", ")).toStdString();
    const QStringList cut = testutil::cutCellValues(*results->panes().fileList(), {1, 4, 7, 8});
    EXPECT_TRUE(cut.isEmpty()) << "values cut in the file list:\n" << cut.join(QLatin1Char('\n')).toStdString();

    std::printf("looked at %d windows: %s\n", int(m_looked.size()), qPrintable(m_looked.join(QStringLiteral(", "))));
}

} // namespace
