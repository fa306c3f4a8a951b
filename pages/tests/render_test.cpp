// Renders the home page, its tool strip open, the location page with its
// drive buttons and deep-scan option, the lost-partition page and the imaging
// frame in English and every language the program is translated into, on
// the screen the platform reports (ctest runs this program on screens of 96,
// 120 and 144 logical DPI), into renders/<dpi>/ in the build tree, and checks
// each render for text that does not fit, widgets outside the window and
// pictures that are missing.
#include "page_fixture.h"
#include "pages/drive_buttons.h"
#include "pages/disk_image_choice.h"
#include "pages/drive_list_window.h"
#include "pages/imaging_frame.h"
#include "pages/lost_partition_page.h"
#include "pages/optical_drives.h"
#include "widgets/custom_buttons.h"
#include "widgets/slide_switch.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QFile>
#include <QLabel>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QTreeWidget>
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
        const QString where = QStringLiteral("%1 in %2 x %3").arg(label->text()).arg(room.width()).arg(room.height());
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(room.width()), room.height()) << qPrintable(where);
        } else {
            EXPECT_LE(fm.horizontalAdvance(label->text()), room.width()) << qPrintable(where);
            EXPECT_LE(fm.height(), room.height()) << qPrintable(where);
        }
    }

    static void checkPage(pages::PageFrame& home)
    {
        // The shared fit checks; drive names and size lines end in "..."
        // where they do not fit.
        QStringList misfits = testutil::misfits(home);
        misfits.removeIf([](const QString& m) { return m.startsWith(QLatin1String("ElidedLabel")); });
        EXPECT_EQ(misfits.join(QLatin1Char('\n')).toStdString(), "");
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
            // Drive names and size lines end in "..." where they do not fit.
            if (auto* label = qobject_cast<QLabel*>(w); label && !qobject_cast<ElidedLabel*>(w)) {
                if (!label->text().isEmpty())
                    checkTextFits(label);
            }
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                EXPECT_FALSE(button->styleSheet().isEmpty()) << "a button without its pictures";
                const QFontMetrics fm(button->font());
                // Flat text buttons draw no bevel around their text.
                EXPECT_LE(fm.horizontalAdvance(button->text()) + (button->isFlat() ? 0 : 8), button->width())
                    << qPrintable(button->text());
            }
        }
        // The picture labels of the frame show their pictures.
        for (QLabel* label : {home.SmallLogoLabel, home.ToolStrip, home.Separator1, home.Separator2, home.Separator3})
            EXPECT_FALSE(label->pixmap().isNull());
    }

    int m_dpi = 96;
    QString m_dir;
};

// A fixed volume, a removable one, an ext partition and a CD/DVD drive.
void installSampleDrives()
{
    auto list = std::make_shared<DriveList>();
    const auto add = [&](std::uint8_t kind, const char* label, const char* root, const char* type,
                         std::uint64_t sectors, std::uint64_t free, const char* fsName) {
        DriveListNode& n = list->append(kind, list->takeNextDriveNumber());
        n.volume.emplace();
        n.volume->label = QLatin1String(label);
        n.volume->rootPath = QLatin1String(root);
        n.volume->driveTypeText = QLatin1String(type);
        n.volume->sectorCount = sectors;
        n.volume->freeSpace = free;
        n.volume->freeSpaceKnown = true;
        n.volume->fsName = QLatin1String(fsName);
    };
    add(kVolume, "Local Disk", "/", "FIXED", 976773168ull, 310ull << 30, "NTFS");
    add(kVolume, "USB STICK", "/media/usb", "REMOVABLE", 61071360ull, 9ull << 30, "exFAT");
    add(kExtPartition, "Linux Disk", "Volume 1", "FIXED", 41943040ull, 12582912ull, "EXTx");
    InstallDriveList(GlobalAppInstance().drives, DriveListBuild{list, 1, 1});
    pages::OpticalDrive dvd;
    dvd.deviceName = QStringLiteral("HL-DT-ST DVDRAM");
    dvd.devicePath = QStringLiteral("/dev/sr0");
    dvd.mediumPresent = true;
    dvd.mediumSize = 4700000000ull;
    dvd.volumeLabel = QStringLiteral("HOLIDAY 2025");
    pages::setOpticalDriveLister([dvd] { return std::vector<pages::OpticalDrive>{dvd}; });
}

TEST_F(HomeRenderTest, LocationPageInEveryLanguage)
{
    settings = std::make_unique<ScopedSettings>(QByteArray("DeepScanSlider=1\n"));
    installSampleDrives();
    for (ui::Language lang : testutil::kRenderLanguages) {
        ui::setUiLanguage(lang);
        QCoreApplication::processEvents();
        DriveListWindow page;
        page.show();
        page.ResetFlatMenu();
        for (int tick = 0; tick < 25; ++tick)
            page.OnToolBarTimerSlot();
        // A volume chosen: the deep-scan switch shows beside Scan, on.
        page.driveButtons().front()->click();
        page.DeepScanToggle->setValue(100);
        page.OnSetSliderImage();
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/location_%2.png").arg(m_dir, ui::languageCode(lang));
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(page.grab().save(file));
        checkPage(page);
        EXPECT_EQ(page.size(), QSize(ui::scaled(880), ui::scaled(620)));
        for (CustomDriveButton* b : page.driveButtons()) {
            EXPECT_FALSE(b->IconLabel->pixmap().isNull());
            EXPECT_FALSE(b->UsageBarLabel->pixmap().isNull());
        }
        EXPECT_FALSE(page.DeepScanPicture->pixmap().isNull());
        // All three drive buttons of a row are in view.
        EXPECT_GE(page.ConnectedDriveList->width(), 3 * ui::scaled(259));
    }
    pages::setOpticalDriveLister({});
    InstallDriveList(GlobalAppInstance().drives, {});
    GlobalAppInstance().ui.DeepScanSwitchOn = 0;
    setLanguage(ui::Language::English);
}

// The drive area without drive buttons: the line about missing rights with
// its restart button, and the line that no drive was found.
TEST_F(HomeRenderTest, LocationPageDriveNoticeInEveryLanguage)
{
    settings = std::make_unique<ScopedSettings>(QByteArray());
    const DriveListWindow::Services saved = DriveListWindow::services();
    DriveListWindow::services().runningAsAdministrator = [] { return false; };
    for (ui::Language lang : testutil::kRenderLanguages) {
        ui::setUiLanguage(lang);
        QCoreApplication::processEvents();
        for (const bool rights : {true, false}) {
            DriveListBuild build{std::make_shared<DriveList>(), 1, 0, static_cast<std::uint8_t>(rights ? 1 : 0)};
            InstallDriveList(GlobalAppInstance().drives, build);
            DriveListWindow page;
            page.show();
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("%1/location_%2_%3.png")
                                     .arg(m_dir, rights ? QStringLiteral("rights") : QStringLiteral("nodrive"),
                                          ui::languageCode(lang));
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(page.grab().save(file));
            checkPage(page);
            EXPECT_TRUE(page.DriveNotice->isVisible());
            EXPECT_EQ(page.RestartAsAdminButton->isVisible(), rights);
            EXPECT_FALSE(page.DriveNoticeLabel->text().isEmpty());
            if (lang == ui::Language::German) {
                EXPECT_TRUE(page.DriveNoticeLabel->text().startsWith(rights ? QStringLiteral("Kein Laufwerk lesbar")
                                                                            : QStringLiteral("Es wurde kein")))
                    << qPrintable(page.DriveNoticeLabel->text());
            }
        }
    }
    DriveListWindow::services() = saved;
    InstallDriveList(GlobalAppInstance().drives, {});
    setLanguage(ui::Language::English);
}

TEST_F(HomeRenderTest, HomePageInEveryLanguage)
{
    GlobalAppInstance().ui.CompanyLogoEnabled = 1;
    for (ui::Language lang : testutil::kRenderLanguages) {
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

// Every shown header text of a tree fits its section and the tree.
void checkHeaderFits(QTreeWidget* tree)
{
    QTreeWidgetItem* header = tree->headerItem();
    for (int column = 0; column < tree->columnCount(); ++column) {
        if (tree->isColumnHidden(column))
            continue;
        // Leading spaces are part of the look; the tabs of column 0 are not drawn.
        QString text = header->text(column);
        text.remove(QLatin1Char('\t'));
        const QFontMetrics fm(header->font(column));
        EXPECT_LE(fm.horizontalAdvance(text) + 8, tree->header()->sectionSize(column)) << qPrintable(text);
        // A heading that starts in view is not cut by the tree's edge.
        const int left = tree->header()->sectionViewportPosition(column);
        if (left < tree->header()->width()) {
            EXPECT_LE(left + fm.horizontalAdvance(text) + 8, tree->header()->width()) << qPrintable(text);
        }
    }
}

// The lost-partition page as it opens (empty), and after a search that found
// three partitions with its progress line still shown.
TEST_F(HomeRenderTest, LostPartitionPageInEveryLanguage)
{
    settings = std::make_unique<ScopedSettings>(QByteArray());
    for (ui::Language lang : testutil::kRenderLanguages) {
        ui::setUiLanguage(lang);
        QCoreApplication::processEvents();
        for (const bool found : {false, true}) {
            SearchLostPartition page;
            page.show();
            page.ResetFlatMenu();
            for (int tick = 0; tick < 25; ++tick)
                page.OnToolBarTimerSlot();
            if (found) {
                const char* disks[][6] = {{"ST1000DM010-2EP102", "", "Seagate", "", "931.51 GB", "0"},
                                          {"SanDisk Ultra", "", "SanDisk", "", "28.64 GB", "1"}};
                for (int i = 0; i < 2; ++i) {
                    auto* row = new QTreeWidgetItem(page.diskTree);
                    for (int c = 0; c < 6; ++c)
                        row->setText(c, QLatin1String(disks[i][c]));
                    row->setText(6, QString::number(i + 1));
                }
                page.diskTree->setCurrentItem(page.diskTree->topLevelItem(0));
                const char* parts[][7] = {{"Partition 1", "", "", "", "500.00 GB", "NTFS", "2048"},
                                          {"Partition 2", "", "", "", "300.00 GB", "EXTx", "1048578048"},
                                          {"Partition 3", "", "", "", "131.51 GB", "FAT32", "1677723648"}};
                for (const auto& p : parts) {
                    auto* row = new QTreeWidgetItem(page.foundVolumeTree);
                    for (int c = 0; c < 7; ++c)
                        row->setText(c, QLatin1String(p[c]));
                }
                page.partitionHeadingKind = 3;
                page.deepScanButton->setEnabled(true);
                page.ShowDeepScanIcon();
                page.searchingLabel->show();
                page.percentLabel->show();
                page.searchProgressBar->show();
                page.stopButton->show();
                page.searchProgressBar->setValue(100);
                // Kind texts of the rows come with the language.
                QEvent change(QEvent::LanguageChange);
                QCoreApplication::sendEvent(&page, &change);
            }
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("%1/lost_partition_%2_%3.png")
                                     .arg(m_dir, found ? QStringLiteral("found") : QStringLiteral("empty"),
                                          ui::languageCode(lang));
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(page.grab().save(file));
            checkPage(page);
            EXPECT_EQ(page.size(), QSize(ui::scaled(880), ui::scaled(620)));
            checkHeaderFits(page.diskTree);
            checkHeaderFits(page.foundVolumeTree);
            for (QLabel* label : {page.lostPartitionPixmapLabel, page.searchIconLabel, page.deepScanIconLabel,
                                  page.verticalLineLabel, page.bottomLineLabel})
                EXPECT_FALSE(label->pixmap().isNull());
            // Both trees keep their 100-pixel minimum while no search runs;
            // with the progress line shown every row found stays in view.
            if (!found) {
                EXPECT_GE(page.diskTree->height(), ui::scaled(100));
                EXPECT_GE(page.foundVolumeTree->height(), ui::scaled(100));
            } else {
                for (QTreeWidget* tree : {page.diskTree, page.foundVolumeTree}) {
                    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
                    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualItemRect(last)));
                }
            }
            // The panes do not overlap: heading, drive pane, partition pane,
            // progress line and Scan from top to bottom.
            const auto bottomOf = [&](QWidget* w) { return w->mapTo(&page, QPoint(0, w->height())).y(); };
            const auto topOf = [&](QWidget* w) { return w->mapTo(&page, QPoint(0, 0)).y(); };
            EXPECT_LE(bottomOf(page.pageHeadingLabel), topOf(page.selectDriveLabel));
            EXPECT_LE(bottomOf(page.searchButton), topOf(page.selectPartitionLabel));
            EXPECT_LE(bottomOf(page.deepScanButton), topOf(page.scanButton));
            EXPECT_LE(bottomOf(page.instructionLabel), topOf(page.scanButton));
            if (found) {
                EXPECT_LE(bottomOf(page.deepScanHintLabel), topOf(page.searchingLabel));
                EXPECT_LE(bottomOf(page.searchProgressBar), topOf(page.scanButton));
            }
        }
    }
    setLanguage(ui::Language::English);
}

// The imaging pages' frame (the Creating Image window, whose strip carries
// every item) with its strip open, and the Select Option popup over the
// dimmed location page, in every language.
class ImagingFramePage : public pages::ImagingPageFrame {
public:
    ImagingFramePage() : ImagingPageFrame(pages::ImagingPage::CreatingImage, nullptr)
    {
        buildImagingFrame();
        // An empty body below the frame's two rows.
        outerLayout()->addWidget(new QWidget, 2, 0);
        outerLayout()->setRowStretch(2, 1);
        finishFrame();
    }
};

TEST_F(HomeRenderTest, ImagingFrameAndSelectOptionPopupInEveryLanguage)
{
    settings = std::make_unique<ScopedSettings>(QByteArray());
    GlobalAppInstance().ui.CompanyLogoEnabled = 1;
    for (ui::Language lang : testutil::kRenderLanguages) {
        ui::setUiLanguage(lang);
        QCoreApplication::processEvents();
        {
            ImagingFramePage page;
            page.show();
            page.ShowFlatMenu();
            for (int tick = 0; tick < 25; ++tick)
                page.OnToolBarTimerSlot();
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("%1/imaging_frame_%2.png").arg(m_dir, ui::languageCode(lang));
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(page.grab().save(file));
            checkPage(page);
            for (const auto& e : page.stripTimetable())
                EXPECT_TRUE(e.item->isVisible());
        }

        DriveListWindow location;
        location.show();
        QCoreApplication::processEvents();
        auto* popup = new CreateImagePopUpWidget(&location);
        auto* splash = new CreateImageSplashWidget(&location);
        popup->OnRecoverFromImageButtonSelect();
        popup->show();
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/select_option_%2.png").arg(m_dir, ui::languageCode(lang));
        SCOPED_TRACE(file.toStdString());
        // The location page under the overlay's black at its opacity, the
        // popup in the middle, as the screen shows them.
        QImage shot = location.grab().toImage();
        EXPECT_NEAR(splash->windowOpacity(), 0.65, 0.01);
        EXPECT_EQ(splash->palette().color(QPalette::Window), QColor(0, 0, 0));
        {
            QPainter painter(&shot);
            painter.setOpacity(splash->windowOpacity());
            painter.fillRect(shot.rect(), splash->palette().color(QPalette::Window));
            painter.setOpacity(1.0);
            const QPixmap dialog = popup->grab();
            painter.drawPixmap((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2, dialog);
        }
        ASSERT_TRUE(shot.save(file));
        ASSERT_TRUE(popup->grab().save(QStringLiteral("%1/select_option_popup_%2.png").arg(m_dir, ui::languageCode(lang))));
        // French, Japanese and Chinese have the wider popup.
        const bool wide = lang == ui::Language::French || lang == ui::Language::Japanese ||
                          lang == ui::Language::Chinese;
        EXPECT_EQ(popup->width(), ui::scaled(wide ? 500 : 450));
        for (QPushButton* b : {popup->NextButton, popup->CloseButton}) {
            EXPECT_FALSE(b->styleSheet().isEmpty());
            EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 8, b->width()) << qPrintable(b->text());
        }
        // The choices' texts fit beside their marks.
        for (QPushButton* b : {popup->CreateImageButton, popup->RecoverFromImageButton}) {
            EXPECT_FALSE(b->icon().isNull());
            EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + b->iconSize().width() + 8, b->width())
                << qPrintable(b->text());
        }
        EXPECT_LE(QFontMetrics(popup->label->font()).horizontalAdvance(popup->label->text()), popup->label->width());
        popup->hide();
    }
    GlobalAppInstance().ui.CompanyLogoEnabled = 0;
    setLanguage(ui::Language::English);
}

} // namespace
