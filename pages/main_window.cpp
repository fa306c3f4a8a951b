#include "pages/main_window.h"
#include "pages/resume_recovery.h"

#include "core/global_app.h"
#include "engines/registry/engine_table.h"
#include "pages/create_image_page.h"
#include "pages/recovery_from_image_page.h"
#include "pages/disk_image_choice.h"
#include "pages/drive_list_window.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_build_dialog.h"
#include "pages/raid_recovery_page.h"
#include "pages/scan_start.h"
#include "pages/preferences_window.h"
#include "results/scan_results.h"
#include "widgets/custom_buttons.h"
#include "widgets/frameless.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {

const pages::PageSpec kHomeSpec{
    "MainDialog",
    false,   // no Back and Home
    true,    // Resume Recovery
    false,   // Save Scan disabled: no results here
    true,    // the home page's animation step
    210,
    240,
    GlobalApp::KeepMainWindow,
    "topic-5",
};

QString nextStyleSheet()
{
    const QString n = ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_NextButton.png"));
    if (n.isEmpty())
        return {};
    const QString d = ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_NextDisable.png"));
    return QStringLiteral("QPushButton{border-image: url(%1);color:#ffffff}QPushButton:hover { border-image: url(%1);"
                          "color:#ffffff}QPushButton:pressed { border-image: url(%1);color:#ffffff}"
                          "QPushButton:disabled { border-image: url(%2);color:#ffffff}")
        .arg(n, d);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : PageFrame(kHomeSpec, parent)
{
    GlobalApp& app = GlobalAppInstance();
    app.pages.MainWindowInstance = this;
    app.pages.MainWindowPage.set(this);
    CreatePageSingletons();
    buildFrame();
    TitleTextLabel->setText(tr("Quorvex Marlune for Data Recovery"));
    buildBody();
    finishFrame();
}

MainWindow::~MainWindow()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.MainWindowInstance == this)
        app.pages.MainWindowInstance = nullptr;
    if (app.pages.MainWindowPage.get() == this)
        app.pages.MainWindowPage.reset();
}

QString MainWindow::pageWindowTitle() const
{
    return tr("Quorvex Data Recovery");
}

void MainWindow::CreatePageSingletons()
{
    GlobalApp& app = GlobalAppInstance();
    if (!app.pages.DriveListPage)
        new DriveListWindow;   // publishes itself; lives for the run
    if (!app.pages.LostPartitionPage)
        new SearchLostPartition;   // publishes itself; lives for the run
    // A lost-volume file resumed from the saved-scan list re-creates its
    // volumes on the lost-partition page.
    if (!pages::lostVolumeScanLoader()) {
        pages::setLostVolumeScanLoader([](const QString& path) {
            if (SearchLostPartition* lost = GlobalAppInstance().pages.LostPartitionPage.get())
                lost->LoadLostVolumeScan(path);
        });
    }
    // The location page's other locations: the lost-partition tile hands
    // over to the lost-partition page, whose Back returns to the location page;
    // the disk-image tile asks whether to create an image or to recover from one;
    // the RAID tile runs the RAID build dialog modally.
    if (!pages::otherLocationOpener()) {
        pages::setOtherLocationOpener([](QObject* page, pages::OtherLocation where) {
            auto* from = qobject_cast<pages::PageFrame*>(page);
            SearchLostPartition* lost = GlobalAppInstance().pages.LostPartitionPage.get();
            if (where == pages::OtherLocation::LostPartition && from && lost) {
                from->handOverTo(lost);
                lost->ResetSearchPage();
                lost->SetImageSource(false);
            } else if (where == pages::OtherLocation::DiskImage && from) {
                pages::openDiskImageChoice(from);
            } else if (where == pages::OtherLocation::Raid && from) {
                pages::openRaidBuildDialog(from);
            }
        });
    }
    // The Recovery from Image page, reached through the disk-image choice's
    // second answer (installed first, so that the Create Image side below
    // passes that answer on to it).
    if (!app.pages.ImageRecoveryInstance) {
        new RecoveryFromImage;   // publishes itself; lives for the run
        static bool recoveryHandOverInstalled = false;
        if (!recoveryHandOverInstalled) {
            recoveryHandOverInstalled = true;
            pages::DiskImageHandOver other = pages::setDiskImageHandOver({});
            pages::setDiskImageHandOver([other](pages::PageFrame* location, pages::DiskImageChoice choice) {
                RecoveryFromImage* page = GlobalAppInstance().pages.ImageRecoveryInstance;
                if (choice == pages::DiskImageChoice::RecoverFromImage && page && location) {
                    location->handOverTo(page);
                    page->ResetImageList();
                } else if (other) {
                    other(location, choice);
                }
            });
        }
    }
    // Show Volume List of the RAID process dialog opens a new RAID page.
    pages::installRaidPageOpener();
    // The Create Image page, reached through the disk-image choice; the
    // other choice goes to whatever hand-over was installed before.
    if (!app.pages.CreateImagePage) {
        new CreateImage;   // publishes itself; lives for the run
        static bool handOverInstalled = false;
        if (!handOverInstalled) {
            handOverInstalled = true;
            pages::DiskImageHandOver other = pages::setDiskImageHandOver({});
            pages::setDiskImageHandOver([other](pages::PageFrame* location, pages::DiskImageChoice choice) {
                CreateImage* create = GlobalAppInstance().pages.CreateImagePage.get();
                if (choice == pages::DiskImageChoice::CreateImage && create && location) {
                    location->handOverTo(create);
                    create->RefreshDriveTree();
                } else if (other) {
                    other(location, choice);
                }
            });
        }
    }
    // One engine per row of the engine table.
    engines::createProcessEngines();
    // The first results window: every scan start replaces the current one.
    if (!app.pages.ResultWindow)
        app.pages.ResultWindow.set(new ScanResults);
    // The location page's Scan: a fresh results window whose way back leads
    // to the calling page, shown, and the quick or deep scan started on it.
    if (!pages::scanStarter()) {
        pages::setScanStarter([](QObject* page, bool deep) {
            RecreateScanResultsPage(page);
            ScanResults* window = GlobalAppInstance().pages.ResultWindow.get();
            if (!window)
                return;
            // Shown first: a start that is refused hides the window again and
            // goes back to the page.
            window->show();
            if (deep)
                window->StartSourceDeepScan();
            else
                window->StartSourceScan();
        });
    }
    app.LoadSignatureFile();
    // The preferences dialog, after the catalogue it shows; the results
    // window reaches it through the opener.
    if (!app.pages.PreferencesWindow) {
        app.pages.PreferencesWindow = new QPreferencesMainWindow;   // lives for the run
        results::setPreferencesOpener(&pages::openPreferencesWindow);
    }
    AnimationTimer = nullptr;
}

CustomButton* MainWindow::makeTile(const QString& normal, const QString& hover, const QString& checked)
{
    auto* tile = new CustomButton;
    tile->setCheckable(true);
    tile->setChecked(false);
    tile->setFixedSize(ui::scaled(259), ui::scaled(58));
    tile->setStyleSheet(ui::tileStyleSheet(QStringLiteral("Home"), normal, hover, checked));
    tile->setFocusPolicy(Qt::NoFocus);
    return tile;
}

QLabel* MainWindow::makeGroupTitle()
{
    auto* label = new QLabel;
    label->setFixedHeight(ui::scaled(30));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 13));
    pages::setStandardLabelPalette(label);
    return label;
}

void MainWindow::buildBody()
{
    auto group = [](QLabel* title, QGridLayout* tiles) {
        auto* titleGrid = pages::zeroGrid();
        titleGrid->addWidget(title, 0, 0, Qt::AlignLeft);
        auto* g = pages::zeroGrid();
        g->addLayout(titleGrid, 0, 0);
        g->addLayout(tiles, 1, 0);
        return g;
    };
    auto threeTiles = [](CustomButton* a, CustomButton* b, CustomButton* c) {
        auto* grid = pages::zeroGrid();
        grid->addWidget(a, 0, 0);
        grid->setColumnMinimumWidth(1, 5);
        grid->setColumnStretch(1, 0);
        grid->addWidget(b, 0, 2);
        grid->setColumnMinimumWidth(3, 5);
        grid->setColumnStretch(3, 0);
        grid->addWidget(c, 0, 4);
        return grid;
    };

    // Everything.
    EverythingLabel = makeGroupTitle();
    AllDataButton = makeTile(QStringLiteral("img_AllDataScan.png"), QStringLiteral("img_AllDataScanHover.png"),
                             QStringLiteral("img_AllDataScanChecked.png"));
    auto* everythingTiles = pages::zeroGrid();
    everythingTiles->addWidget(AllDataButton, 0, 0);
    // As wide as the three-tile rows.
    const double s = ui::dpiScale();
    everythingTiles->setColumnMinimumWidth(1, static_cast<int>(259 * s + 5 + 5 + 259 * s));
    QGridLayout* everything = group(EverythingLabel, everythingTiles);

    // Multimedia.
    MultimediaLabel = makeGroupTitle();
    PhotosButton = makeTile(QStringLiteral("img_PhotosSCan.png"), QStringLiteral("img_PhotosScanHover.png"),
                            QStringLiteral("img_PhotosScanChecked.png"));
    AudiosButton = makeTile(QStringLiteral("img_AudioScan.png"), QStringLiteral("img_AudioScanHover.png"),
                            QStringLiteral("img_AudioScanChecked.png"));
    VideosButton = makeTile(QStringLiteral("img_VideosScan.png"), QStringLiteral("img_VideosScanHover.png"),
                            QStringLiteral("img_VideosScanChecked.png"));
    QGridLayout* multimedia = group(MultimediaLabel, threeTiles(PhotosButton, AudiosButton, VideosButton));

    // Documents, folders and e-mails.
    DocumentsLabel = makeGroupTitle();
    OfficeDocumentsButton = makeTile(QStringLiteral("img_OfficeDocuments.png"),
                                     QStringLiteral("img_OfficeDocumentsHover.png"),
                                     QStringLiteral("img_OfficeDocumentsChecked.png"));
    FoldersButton = makeTile(QStringLiteral("img_FoldersScan.png"), QStringLiteral("img_FoldersScanHover.png"),
                             QStringLiteral("img_FoldersScanChecked.png"));
    EmailsButton = makeTile(QStringLiteral("img_Emails.png"), QStringLiteral("img_EmailsHover.png"),
                            QStringLiteral("img_EmailsChecked.png"));
    QGridLayout* documents = group(DocumentsLabel, threeTiles(OfficeDocumentsButton, FoldersButton, EmailsButton));

    // Bottom row: a line and Next, 20 pixels from the right edge.
    QGridLayout* lineGrid = pages::makeLineRow();
    NextButton = new QPushButton;
    NextButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    NextButton->setStyleSheet(nextStyleSheet());
    NextButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 12));
    NextButton->setFocusPolicy(Qt::NoFocus);
    auto* nextGrid = pages::zeroGrid();
    nextGrid->setColumnStretch(0, 1);
    nextGrid->addWidget(NextButton, 0, 1, Qt::AlignCenter);
    nextGrid->setColumnMinimumWidth(2, 20);
    nextGrid->setColumnStretch(2, 0);
    auto* bottom = pages::zeroGrid();
    bottom->addLayout(lineGrid, 0, 0);
    bottom->setRowMinimumHeight(0, 1);
    bottom->addLayout(nextGrid, 1, 0);
    bottom->setRowMinimumHeight(1, 60);

    // Heading.
    PageHeading = pages::makePageHeading();
    auto* headingGrid = pages::zeroGrid();
    headingGrid->addWidget(PageHeading, 0, 0);

    QGridLayout* outer = outerLayout();
    outer->addLayout(headingGrid, 2, 0);
    outer->setRowMinimumHeight(3, 10);
    outer->addLayout(everything, 4, 0);
    outer->setRowStretch(5, 1);
    outer->addLayout(documents, 6, 0);
    outer->setRowStretch(7, 1);
    outer->addLayout(multimedia, 8, 0);
    outer->setRowStretch(9, 1);
    outer->addLayout(bottom, 10, 0);
    // The tile rows keep their width in the middle of the page.
    for (QGridLayout* g : {everything, documents, multimedia})
        g->setAlignment(Qt::AlignHCenter);

    retranslatePage();
}

void MainWindow::setHeadingText()
{
    pages::setPageHeadingText(PageHeading, tr("Select What To Recover"));
}

void MainWindow::retranslatePage()
{
    EverythingLabel->setText(tr("Everything"));
    DocumentsLabel->setText(tr("Documents, Folders & Emails"));
    MultimediaLabel->setText(tr("Multimedia Files"));
    const struct {
        CustomButton* tile;
        QString title, description;
    } tiles[] = {
        {AllDataButton, tr("All Data"), tr("All Files and Folders")},
        {OfficeDocumentsButton, tr("Office Documents"), tr("Word, Excel, PPT etc")},
        {FoldersButton, tr("Folders"), tr("All Content within Folders")},
        {EmailsButton, tr("Emails"), tr("MS Outlook Emails etc")},
        {PhotosButton, tr("Photos"), tr("JPG, PNG, BMP etc")},
        {AudiosButton, tr("Audio"), tr("MP3, WMA, WAV etc")},
        {VideosButton, tr("Videos"), tr("MPEG, MOV, FLV etc")},
    };
    for (const auto& t : tiles) {
        t.tile->TitleLabel->setText(t.title);
        t.tile->DescriptionLabel->setText(t.description);
    }
    NextButton->setText(tr("Next"));
    setHeadingText();
    fitToTexts();
}

void MainWindow::fitToTexts()
{
    // The tables were made for a font with a lower line than the fonts the
    // program draws with: the tile titles grow where a line needs more room
    // than the table gives it.
    // Room for the texts beside the tile's picture column (its margins are not scaled).
    const int textWidth = ui::scaled(259) - ui::scaled(76) - 4;
    for (CustomButton* t : {AllDataButton, OfficeDocumentsButton, FoldersButton, EmailsButton, PhotosButton,
                            AudiosButton, VideosButton})
        t->TitleLabel->setFixedHeight(std::max(ui::scaled(15), t->TitleLabel->heightForWidth(textWidth)));
}

void MainWindow::connectPageSignals()
{
    connect(AllDataButton, &QPushButton::clicked, this, &MainWindow::OnAllDataButtonClicked);
    connect(OfficeDocumentsButton, &QPushButton::clicked, this, &MainWindow::OnOfficeDocumentsButtonClicked);
    connect(FoldersButton, &QPushButton::clicked, this, &MainWindow::OnFoldersButtonClicked);
    connect(EmailsButton, &QPushButton::clicked, this, &MainWindow::OnEmailsButtonClicked);
    connect(PhotosButton, &QPushButton::clicked, this, &MainWindow::OnPhotosButtonClicked);
    connect(AudiosButton, &QPushButton::clicked, this, &MainWindow::OnAudiosButtonClicked);
    connect(VideosButton, &QPushButton::clicked, this, &MainWindow::OnVideosButtonClicked);
    connect(NextButton, &QPushButton::clicked, this, &MainWindow::OnNextButonClicked);
    // The location page's Back and Home come back here once it exists.
}

void MainWindow::SelectAllCategories()
{
    for (CustomButton* t : {AllDataButton, OfficeDocumentsButton, FoldersButton, EmailsButton, PhotosButton,
                            AudiosButton, VideosButton})
        t->setChecked(true);
    NextButton->setEnabled(true);
}

void MainWindow::UpdateNextButton()
{
    bool any = false;
    for (CustomButton* t : {AllDataButton, OfficeDocumentsButton, FoldersButton, EmailsButton, PhotosButton,
                            AudiosButton, VideosButton})
        any = any || t->isChecked();
    NextButton->setEnabled(any);
}

void MainWindow::OnAllDataButtonClicked()
{
    const bool on = AllDataButton->isChecked();
    for (CustomButton* t : {OfficeDocumentsButton, FoldersButton, EmailsButton, PhotosButton, AudiosButton, VideosButton})
        t->setChecked(on);
    NextButton->setEnabled(on);
}

void MainWindow::onSingleCategoryClicked(CustomButton* tile)
{
    if (tile->isChecked()) {
        bool all = true;
        for (CustomButton* t : {OfficeDocumentsButton, FoldersButton, EmailsButton, PhotosButton, AudiosButton,
                                VideosButton})
            all = all && t->isChecked();
        AllDataButton->setChecked(all);
    } else {
        AllDataButton->setChecked(false);
    }
    UpdateNextButton();
}

void MainWindow::OnOfficeDocumentsButtonClicked()
{
    onSingleCategoryClicked(OfficeDocumentsButton);
}

void MainWindow::OnFoldersButtonClicked()
{
    onSingleCategoryClicked(FoldersButton);
}

void MainWindow::OnEmailsButtonClicked()
{
    onSingleCategoryClicked(EmailsButton);
}

void MainWindow::OnPhotosButtonClicked()
{
    onSingleCategoryClicked(PhotosButton);
}

void MainWindow::OnAudiosButtonClicked()
{
    onSingleCategoryClicked(AudiosButton);
}

void MainWindow::OnVideosButtonClicked()
{
    onSingleCategoryClicked(VideosButton);
}

bool MainWindow::StoreRecoveryCategories()
{
    ScanState& s = GlobalAppInstance().scan;
    s.RecoverAllTypes = s.RecoverDocuments = s.RecoverFolders = s.RecoverEmails = 0;
    s.RecoverPhotos = s.RecoverVideos = s.RecoverAudio = 0;
    if (AllDataButton->isChecked()) {
        s.RecoverAllTypes = s.RecoverDocuments = s.RecoverFolders = s.RecoverEmails = 1;
        s.RecoverPhotos = s.RecoverVideos = s.RecoverAudio = 1;
        return true;
    }
    bool any = false;
    const struct {
        CustomButton* tile;
        std::uint8_t* flag;
    } singles[] = {{OfficeDocumentsButton, &s.RecoverDocuments}, {FoldersButton, &s.RecoverFolders},
                   {EmailsButton, &s.RecoverEmails},           {PhotosButton, &s.RecoverPhotos},
                   {VideosButton, &s.RecoverVideos},           {AudiosButton, &s.RecoverAudio}};
    for (const auto& c : singles) {
        if (c.tile->isChecked()) {
            *c.flag = 1;
            any = true;
        }
    }
    return any;
}

void MainWindow::OnNextButonClicked()
{
    if (!StoreRecoveryCategories())
        return;
    DriveListWindow* location = GlobalAppInstance().pages.DriveListInstance;
    if (!location)
        return;
    // The location page opens with its deep-scan switch off and hidden and
    // with freshly built drive buttons, which then show the free space the
    // volumes have now; the last visit's choice stays (a drive while it is
    // still there).
    if (location->DeepScanArea) {
        location->OnSetSliderInit();
        location->OnSetSliderImage();
        location->HideDeepScanFrame();
    }
    location->OnDriveRefreshingEnd();
    // The figures are read on the free-space reader's thread and shown when
    // they come: a failing disk must not hold up the window.
    location->measureFreeSpace();
    handOverTo(location);
}

void MainWindow::OnThisPage()
{
    PageFrame::OnThisPage();
}

void MainWindow::ForHomePage()
{
    FlatMenuButton->setChecked(true);
    OnFlatMenuClicked();
}
