/*
 * Shows how a RAID search is going, lists the arrays it finds, and leads from there to the RAID
 * page. The mode given to the constructor picks the path: 0 and 2 search behind a progress bar, 1
 * lists what the process-wide model already holds. StartRaidProcess sets the widgets for the mode,
 * the search answers through onProgress and onSearchFinished, and the latter fills the list from
 * GlobalAppInstance().raid. Show Volume List, Create and closing are refused while the search runs
 * or the drive list reloads. Closing after a search normally goes through such a reload first.
 */
#include "pages/raid_process_dialog.h"

#include "core/global_app.h"
#include "pages/drive_list_window.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_recovery_page.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tool_strip.h"
#include "widgets/wait_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <climits>

// Source of the hidden ID text of each row. It is process-wide, so the dialog's constructor sets
// it back to 0; appendRow counts it up and OnShowVolumeList reads the ID back from the selected
// row.
int ResultRowCounter = 0;

namespace pages {

namespace {
// Holds the opener in a function-local static, which is built on first use, so it can be set or
// read at any point of start-up without depending on the initialisation order of other files.
RaidPageOpener& opener()
{
    static RaidPageOpener o;
    return o;
}
} // namespace

// Installs a new opener and returns the one it replaces, so that a caller can put the old one back
// afterwards. An empty opener is allowed: the buttons test it before they call it.
RaidPageOpener setRaidPageOpener(RaidPageOpener o)
{
    RaidPageOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

// Returns a reference to the live opener, not a copy; a later setRaidPageOpener changes what the
// reference calls.
const RaidPageOpener& raidPageOpener()
{
    return opener();
}

// Builds the title strip with its close button and stacks it over `central` in `frame`: the strip
// in row 0, the content in row 1. The returned label and button still have no text and no
// connection; the caller adds both.
RaidDialogTitle buildRaidDialogFrame(QWidget* window, QFrame* frame, QFrame* central)
{
    const ui::TitleStrip strip = ui::buildTitleStrip(window);
    RaidDialogTitle title;
    title.text = strip.textLabel;
    title.text->setObjectName(QStringLiteral("titleLabel"));
    auto* closeBack = new QLabel(window);
    closeBack->setFixedSize(ui::scaled(45), ui::scaled(30));
    ui::setSetPixmap(closeBack, QStringLiteral("Resources"), QStringLiteral("img_BlankTitle.png"));
    title.close = new QPushButton(closeBack);
    title.close->setObjectName(QStringLiteral("closeButton"));
    title.close->setFixedSize(ui::scaled(45), ui::scaled(29));
    title.close->setStyleSheet(ui::titleButtonStyleSheet(QStringLiteral("img_TitleClose")));
    title.close->setFocusPolicy(Qt::NoFocus);
    // The strip's cell (0, 0) must hold a nested layout. The button's background goes into column
    // 3 of it when that layout is a grid, and the button moves along as the background's child.
    if (auto* row = qobject_cast<QGridLayout*>(strip.layout->itemAtPosition(0, 0)->layout()))
        row->addWidget(closeBack, 0, 3);
    auto* bar = new QWidget(window);
    bar->setLayout(strip.layout);
    QGridLayout* inner = ui::zeroGrid();
    inner->addWidget(central, 0, 0);
    QGridLayout* outer = ui::zeroGrid(frame);
    outer->addWidget(bar, 0, 0);
    outer->addLayout(inner, 1, 0);
    return title;
}

} // namespace pages

namespace {

// Translation context of the form's fixed texts. It differs from the C++ class name, so a text
// moved between formText and tr() is looked up elsewhere and needs its translation there as well.
const char* const kContext = "RAIDProcessDlg";

QString formText(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

QFont formFont(const char* family, int points, QFont::Weight weight = QFont::Normal)
{
    return ui::uiFont(QString::fromLatin1(family), points, weight);
}

// Column numbers of the result list. The labels in setHeaderLabels are given by position, so their
// order has to follow these values.
enum Column { kDetails = 0, kId = 1, kScore = 2, kStart = 3, kParity = 4, kBlock = 5 };

} // namespace

// The order of the steps matters: buildForm creates the widgets that the geometry, the styles and
// the title bar work on, and connectSignals needs the close button that createTitleBar makes. The
// search gets a callback into notify, so its messages take the same way as the dialog's own.
RAIDProcessDialog::RAIDProcessDialog(int processMode, QWidget* parent)
    : FramelessDialog(parent),
      m_search(GlobalAppInstance(), [this](const QString& text, int lines) { notify(text, lines); })
{
    buildForm();
    setFramelessFlags();
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Quorvex Data Recovery"));
    mode = static_cast<std::uint8_t>(processMode);
    m_search.mode = processMode;
    ResultRowCounter = 0;
    applyLanguageTable();
    applyStyles();
    createTitleBar();
    connectSignals();
    // Centres the dialog on the primary screen and lifts it by 25 pixels: at 622 by 417 on a 1920
    // by 1080 screen it goes to (649, 306).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move((desk.width() - width()) / 2, (desk.height() - height()) / 2 - 25);
    }
}

RAIDProcessDialog::~RAIDProcessDialog()
{
    // A search still running ends before its next candidate; the worker is
    // joined by the search's own destructor.
    m_search.stop();
}

// Creates the widgets without positions, which applyLanguageTable gives them. retranslateForm
// comes last because it sets texts on nearly all of them without testing for null.
void RAIDProcessDialog::buildForm()
{
    setObjectName(QStringLiteral("RAIDProcessDlg"));
    ui::fillBackground(this, QColor(245, 245, 245, 254));
    frame = ui::buildBorderFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    CentralFrame = new QFrame(frame);
    CentralFrame->setObjectName(QStringLiteral("CentralFrame"));
    CentralFrame->setFrameShape(QFrame::StyledPanel);
    CentralFrame->setFrameShadow(QFrame::Raised);

    groupBox = new QGroupBox(CentralFrame);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setFont(formFont("Segoe UI", 9));
    RAIDTreeWidget = new QTreeWidget(groupBox);
    RAIDTreeWidget->setObjectName(QStringLiteral("RAIDTreeWidget"));
    RAIDTreeWidget->setFrameShape(QFrame::StyledPanel);
    RAIDTreeWidget->setFrameShadow(QFrame::Plain);
    RAIDTreeWidget->setRootIsDecorated(false);

    ScanningGroupBox = new QGroupBox(CentralFrame);
    ScanningGroupBox->setObjectName(QStringLiteral("ScanningGroupBox"));
    ScanningGroupBox->setFont(formFont("Segoe UI", 9));
    auto button = [this](const char* name) {
        auto* b = new QPushButton(ScanningGroupBox);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    ShowVolumeListButton = button("ShowVolumeListButton");
    CreateRAIDButton = button("CreateRAIDButton");
    StopButton = button("StopButton");
    SearchingLabel = new QLabel(ScanningGroupBox);
    SearchingLabel->setObjectName(QStringLiteral("SearchingLabel"));
    ui::setTextColours(SearchingLabel, Qt::black);
    SelectDescLabel = new QLabel(ScanningGroupBox);
    SelectDescLabel->setObjectName(QStringLiteral("SelectDescLabel"));
    SelectDescLabel->setWordWrap(true);
    for (QWidget* w : std::initializer_list<QWidget*>{groupBox, ScanningGroupBox, SelectDescLabel})
        ui::setTextColours(w, Qt::black);
    progressBar = new QProgressBar(ScanningGroupBox);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    progressBar->setValue(0);
    retranslateForm();
}

// Sets the form's resting texts. StartRaidProcess and onSearchFinished later replace the group
// title, the searching text and the description to suit the state of the search.
void RAIDProcessDialog::retranslateForm()
{
    setWindowTitle(formText("Quorvex Data Recovery "));
    groupBox->setTitle(formText("Select Constructed RAID"));
    ScanningGroupBox->setTitle(formText("Scanning RAID Drives"));
    ShowVolumeListButton->setText(formText("Show Volume List"));
    CreateRAIDButton->setText(formText("Create Virtual RAID Drive"));
    StopButton->setText(formText("Stop"));
    SearchingLabel->setText(formText("Searching"));
    SelectDescLabel->setText(formText("Select probable RAID reconstruction from above list and click 'Show Volume "
                                      "List' button.You can select only one list at a time."));
    setHeaderLabels();
}

void RAIDProcessDialog::setHeaderLabels()
{
    // The leading tabs and spaces belong to the headings and count in the width that fitColumns
    // measures. "ID" is not translated, as applyStyles hides that column.
    RAIDTreeWidget->setColumnCount(6);
    RAIDTreeWidget->setHeaderLabels({QStringLiteral("\t\t") + tr("Details"), QStringLiteral("ID"),
                                     QStringLiteral("   ") + tr("Score"), QStringLiteral("   ") + tr("Start Sector"),
                                     QStringLiteral("  ") + tr("Parity Order"), QStringLiteral("  ") + tr("Block Size")});
    QTreeWidgetItem* header = RAIDTreeWidget->headerItem();
    for (int c : {kDetails, kScore, kStart, kParity, kBlock}) {
        header->setFont(c, formFont("Segoe UI", 9));
        header->setTextAlignment(c, Qt::AlignCenter);
    }
}

void RAIDProcessDialog::retranslateTitle()
{
    // The label is null until createTitleBar has stored it, so an earlier call does nothing;
    // createTitleBar calls this again once the label exists.
    if (titleLabel)
        titleLabel->setText(tr("Select Constructed RAID"));
}

void RAIDProcessDialog::applyLanguageTable()
{
    // The defaults serve each language without a case below. Rectangles are x, y, width and
    // height, relative to the parent widget.
    ui::Rect96 create{429, 46, 161, 28};
    int describeWidth = 411;
    ui::Rect96 show{462, 47, 131, 28};
    // Longer button texts need wider buttons, which grow to the left to stay inside the group. In
    // German the Create button starts at 412, so the description is cut to 387 wide and ends at 20
    // + 387 = 407, just before it.
    switch (ui::tableLanguage()) {
    case ui::Language::German:
        create = {412, 46, 187, 28};
        describeWidth = 387;
        break;
    case ui::Language::French:
        create = {417, 46, 172, 28};
        show = {435, 47, 155, 28};
        break;
    case ui::Language::Spanish: show = {438, 47, 154, 28}; break;
    default: break;
    }
    // Several entries overlap on purpose, because they belong to different states: Stop, the
    // searching text and the progress bar show during a search, the description and the other two
    // buttons after it.
    ui::applyGeometryTable(this, 622, 417,
                           {{frame, {0, 0, 622, 417}, true},
                            {CentralFrame, {0, 36, 621, 381}, true},
                            {groupBox, {10, 10, 601, 251}},
                            {RAIDTreeWidget, {10, 20, 581, 220}},
                            {ScanningGroupBox, {10, 268, 601, 101}},
                            {CreateRAIDButton, create},
                            {SearchingLabel, {20, 30, 447, 16}},
                            {SelectDescLabel, {20, 34, describeWidth, 51}},
                            {ShowVolumeListButton, show},
                            {StopButton, {492, 47, 101, 28}},
                            {progressBar, {20, 52, 460, 18}}});
}

void RAIDProcessDialog::applyStyles()
{
    const QString big = ui::buttonStyleSheet(QStringLiteral("img_BigButtonActive.png"));
    ShowVolumeListButton->setStyleSheet(big);
    CreateRAIDButton->setStyleSheet(big);
    StopButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    // Chunks one pixel wide without a margin make the bar fill evenly instead of in separate
    // blocks.
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;}"
        "QProgressBar::chunk:horizontal{background-color: rgb(1,169,26);margin-right: 0px;width: 1px}"));
    RAIDTreeWidget->setStyleSheet(SearchLostPartition::treeStyleSheet());
    RAIDTreeWidget->setAlternatingRowColors(true);
    RAIDTreeWidget->setColumnWidth(kDetails, ui::scaled(200));
    RAIDTreeWidget->setColumnWidth(kScore, ui::scaled(50));
    RAIDTreeWidget->setColumnWidth(kParity, ui::scaled(150));
    RAIDTreeWidget->setColumnWidth(kBlock, ui::scaled(50));
    // Hiding a column only takes it out of view; its text stays in the item, where
    // OnShowVolumeList reads it.
    RAIDTreeWidget->setColumnHidden(kId, true);
    RAIDTreeWidget->viewport()->installEventFilter(this);
    // Has to follow the style sheet and the fixed widths above, since it measures with the styled
    // header and then corrects those widths.
    fitColumns();
}

// Every heading shows whole in the language. The block size comes last and
// stretches into what the others leave, which is too little for its
// heading in most languages: the details column gives up that width (a
// detail it cuts shows whole in its hover text). Done again whenever the
// list's viewport changes, as a scroll bar comes or goes.
void RAIDProcessDialog::fitColumns()
{
    ui::widenColumnsToHeaders(RAIDTreeWidget);
    const QHeaderView* header = RAIDTreeWidget->header();
    const QTreeWidgetItem* heads = RAIDTreeWidget->headerItem();
    // The heading as drawn, its leading spaces too, inside the section's
    // margins and border and with room for a sort arrow, as the styled
    // header lays its text out.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                       header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 4;
    const int block = QFontMetrics(heads->font(kBlock)).horizontalAdvance(heads->text(kBlock)) + margin;
    // Adds up what the other visible columns need; the details column gets the rest within its
    // limits. Unscaled, with a viewport of 580 and others of 400 it becomes 180 wide; others of
    // 540 would leave 40, which is raised to 56, and others of 300 would leave 280, which is cut
    // to 200.
    int others = block;
    for (int c : {kScore, kStart, kParity})
        others += RAIDTreeWidget->columnWidth(c);
    // Never wider than its table width, nor narrower than the rows' picture.
    const int details =
        std::clamp(RAIDTreeWidget->viewport()->width() - others, ui::scaled(56), ui::scaled(200));
    // A new width can lay the list out again and resize the viewport, which leads back here
    // through eventFilter. Skipping an unchanged width lets that settle.
    if (details != RAIDTreeWidget->columnWidth(kDetails))
        RAIDTreeWidget->setColumnWidth(kDetails, details);
}

bool RAIDProcessDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the resize is passed on to the base class like every other event, so the list
    // still handles it itself.
    if (RAIDTreeWidget && watched == RAIDTreeWidget->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return FramelessDialog::eventFilter(watched, event);
}

void RAIDProcessDialog::createTitleBar()
{
    // Needs frame and CentralFrame from buildForm, as the call lays both out.
    const pages::RaidDialogTitle title = pages::buildRaidDialogFrame(this, frame, CentralFrame);
    titleLabel = title.text;
    closeButton = title.close;
    retranslateTitle();
}

void RAIDProcessDialog::connectSignals()
{
    // Made once as a child of the dialog and kept hidden; RefreshDriveList shows it and
    // onDriveListLoaded hides it again.
    progressDialog = new ProgressDlg(this);
    progressDialog->hide();
    connect(StopButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnStopRaid);
    connect(RAIDTreeWidget, &QTreeWidget::itemClicked, this, &RAIDProcessDialog::OnRaidVolListClicked);
    connect(CreateRAIDButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnCreateRaidDisk);
    connect(ShowVolumeListButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnShowVolumeList);
    connect(closeButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnClose);
    // These are automatic connections: a signal emitted on another thread is queued to the
    // dialog's thread, so the slots may touch widgets.
    connect(&m_search, &RaidSearch::progressChanged, this, &RAIDProcessDialog::onProgress);
    connect(&m_search, &RaidSearch::searchFinished, this, &RAIDProcessDialog::onSearchFinished);
    connect(&m_loader, &QThreadLoad::OnLoading, this, &RAIDProcessDialog::onDriveListLoaded);
}

// ---------------------------------------------------------------------------
// The search

void RAIDProcessDialog::StartRaidProcess()
{
    // Sets the widgets for the mode before the search starts, so that its first signals find them
    // ready. A second call during a search changes nothing.
    if (m_search.running())
        return;
    m_search.mode = mode;
    switch (mode) {
    case 0:
    case 2:
        CreateRAIDButton->hide();
        SelectDescLabel->hide();
        ShowVolumeListButton->hide();
        progressBar->show();
        StopButton->show();
        SearchingLabel->show();
        SearchingLabel->setText(RaidSearch::SearchingText());
        // In mode 0 the title text goes to the description, which is hidden at this point, and the
        // group box keeps the title it has; in mode 2 the group box shows it.
        if (mode == 0)
            SelectDescLabel->setText(RaidSearch::ScanningTitle());
        else
            ScanningGroupBox->setTitle(RaidSearch::ScanningTitle());
        // A range of 0 to 1 with value 0 draws an empty bar until the first progress arrives; a
        // range of 0 to 0 would make Qt show a busy indicator.
        progressBar->setRange(0, 1);
        progressBar->setValue(0);
        closeButton->setEnabled(false);
        break;
    // Mode 1 has no progress to show, so the result buttons and text appear at once and the close
    // button stays as it is. The rows come when searchFinished arrives.
    case 1:
        progressBar->hide();
        StopButton->hide();
        SearchingLabel->hide();
        CreateRAIDButton->hide();
        SelectDescLabel->show();
        ShowVolumeListButton->show();
        ScanningGroupBox->setTitle(RaidSearch::ImportantInformationTitle());
        SelectDescLabel->setText(RaidSearch::SelectResultText());
        break;
    default: break;
    }
    // If the search does not start, the close button disabled above has to be enabled here, or the
    // user could not leave by it.
    if (!m_search.StartRaidProcess())
        closeButton->setEnabled(true);
}

void RAIDProcessDialog::onProgress(qint64 value, qint64 maximum)
{
    // QProgressBar takes int, so the 64-bit figures are clamped, not scaled: 600 of 500 shows as
    // 500, and a maximum beyond INT_MAX becomes INT_MAX. A negative maximum becomes 0.
    const int top = static_cast<int>(std::clamp<qint64>(maximum, 0, INT_MAX));
    progressBar->setRange(0, top);
    progressBar->setValue(static_cast<int>(std::clamp<qint64>(value, 0, top)));
}

void RAIDProcessDialog::onSearchFinished(int value)
{
    const auto outcome = static_cast<RaidSearchOutcome>(value);
    // Mode 1 ignores the outcome: ShowConstructedRaids looks at the model itself to see whether
    // there is anything to list.
    if (mode == 1) {
        ShowConstructedRaids();
        return;
    }
    if (mode != 0 && mode != 2)
        return;
    // Undoes the search state of StartRaidProcess before the outcome is looked at, so that every
    // outcome ends without a progress bar and with a usable close button.
    SearchingLabel->hide();
    progressBar->hide();
    StopButton->hide();
    closeButton->setEnabled(true);
    switch (outcome) {
    case RaidSearchOutcome::Failed:
        // The search has shown its message.
        if (mode == 0) {
            SelectDescLabel->setText(RaidSearch::ScanningTitle());
            SelectDescLabel->show();
        }
        break;
    case RaidSearchOutcome::ResultsListed:
        SelectDescLabel->show();
        ShowRaidResults();
        break;
    case RaidSearchOutcome::VolumesListed:
        // One array with known parameters was built, so there is a single row and no score to
        // compare.
        listGivenArray(true);
        ShowVolumeListButton->show();
        GlobalAppInstance().raid.ConstructedRaidAvailable = 1;
        break;
    case RaidSearchOutcome::NoVolume:
        // Nothing to list: instead of Show Volume List the user is offered a virtual disk, which
        // OnCreateRaidDisk adds and has searched.
        CreateRAIDButton->show();
        SelectDescLabel->setText(RaidSearch::NoVolumeText());
        SelectDescLabel->show();
        break;
    default: break;
    }
    // After a failure in mode 2 the group box keeps the scanning title that StartRaidProcess gave
    // it; in all other cases the title changes to that of the result text.
    if (!(outcome == RaidSearchOutcome::Failed && mode == 2))
        ScanningGroupBox->setTitle(RaidSearch::ImportantInformationTitle());
}

// Writes the member order as disk numbers joined by dashes, with M marks for the placeholders -1
// and -2. The order 0, -1, 2 gives "0-M-2" at RAID 5; at RAID 6 the order -1, 1, 2, -2 gives
// "M1-1-2-M2".
QString RAIDProcessDialog::memberText(const RaidResult& result, int memberCount, std::uint32_t level)
{
    QString text;
    // Keeps the loop inside memberOrder whatever count the caller passes; a negative count lists
    // nothing.
    const int n = std::clamp(memberCount, 0, static_cast<int>(result.memberOrder.size()));
    for (int i = 0; i < n; ++i) {
        const std::int32_t disk = result.memberOrder[static_cast<std::size_t>(i)];
        if (disk == -1)
            text += level == kRaidLevel6 ? QStringLiteral("M1-") : QStringLiteral("M-");
        else if (disk == -2)
            text += QStringLiteral("M2-");
        else
            text += QString::number(disk) + QLatin1Char('-');
    }
    // Drops the dash after the last member. With no members the text is empty, and chop leaves it
    // so.
    text.chop(1);
    return text;
}

// Adds a row with its details, picture and ID; the caller fills the other cells. The list takes
// ownership of the row, and the returned pointer is valid only as long as the row stays in it.
QTreeWidgetItem* RAIDProcessDialog::appendRow(const QString& details)
{
    const int icon = ui::scaled(46);
    RAIDTreeWidget->setIconSize(QSize(icon, icon));
    auto* row = new QTreeWidgetItem;
    row->setText(kDetails, details);
    row->setToolTip(kDetails, details);
    const QString picture = ui::imagePath(QStringLiteral("Raid"), QStringLiteral("img_CreatedRAID.png"));
    if (!picture.isEmpty())
        row->setIcon(kDetails, QIcon(picture));
    // Fixes the row height at a scaled 56, so that the two lines of details and the picture of 46
    // fit, also when no picture is found.
    row->setSizeHint(kDetails, QSize(ui::scaled(56), ui::scaled(56)));
    // The first listing of a dialog numbers its rows 0, 1, 2 and so on, which matches the
    // positions in raid.results. Adding other rows before it would break that match.
    row->setText(kId, QString::number(ResultRowCounter++));
    RAIDTreeWidget->addTopLevelItem(row);
    return row;
}

void RAIDProcessDialog::ShowRaidResults()
{
    if (m_search.running())
        return;
    VirtualRaidVolume& raid = GlobalAppInstance().raid;
    // Ranking must come before the rows are made, because both the row order and the IDs follow
    // the order of raid.results.
    RankRaidResults(raid.results);
    const QFont font = formFont("Segoe UI", 10);
    for (const RaidResult& r : raid.results) {
        QTreeWidgetItem* row = appendRow(QString::number(r.volumeCount) + QLatin1Char(' ') + tr("Volume(s) found") +
                                         QLatin1Char('\n') + tr("HDD Order") + QStringLiteral(": ") +
                                         memberText(r, raid.memberCount, raid.level));
        row->setText(kScore, QString::number(r.percent) + QLatin1Char('%'));
        row->setForeground(kScore, r.percent == 100 ? QColor(Qt::darkGreen) : QColor(Qt::black));
        row->setText(kStart, QString::number(r.startSector));
        QString parity;
        // A parity order that is none of these four leaves the cell empty. At RAID 0 the text is
        // not used at all.
        switch (r.parityOrder) {
        case kLeftSynchronous: parity = tr("Left Synchronous"); break;
        case kLeftAsynchronous: parity = tr("Left Asynchronous"); break;
        case kRightSynchronous: parity = tr("Right Synchronous"); break;
        case kRightAsynchronous: parity = tr("Right Asynchronous"); break;
        default: break;
        }
        row->setText(kParity, raid.level == kRaidLevel0 ? tr("No Parity") : parity);
        row->setText(kBlock, QString::number(r.blockSizeKb));
        for (int c : {kScore, kStart, kParity, kBlock})
            row->setTextAlignment(c, Qt::AlignCenter);
        for (int c : {kDetails, kScore, kStart, kParity, kBlock})
            row->setFont(c, font);
    }
    // listGivenArray may have hidden the score column; here each row has a score to compare.
    RAIDTreeWidget->setColumnHidden(kScore, false);
    SelectDescLabel->setText(RaidSearch::SelectResultText());
    // Marks the model as holding a listed array. ShowConstructedRaids clears the mark before it
    // looks, so it stays 0 when nothing gets listed.
    raid.ConstructedRaidAvailable = 1;
    ShowVolumeListButton->show();
    ScanningGroupBox->setTitle(RaidSearch::ImportantInformationTitle());
}

// Lists the one array the model itself describes, rather than an entry of raid.results. The score
// cell stays empty, which is why the callers here hide that column.
void RAIDProcessDialog::listGivenArray(bool scoreHidden)
{
    VirtualRaidVolume& raid = GlobalAppInstance().raid;
    QTreeWidgetItem* row = appendRow(QString::number(raid.foundVolumes.size()) + QLatin1Char(' ') +
                                     tr("Volume(s) found") + QLatin1Char('\n') + tr("HDD Order") +
                                     QStringLiteral(": ") + raid.memberOrderText);
    // The start sector shown is that of the first member; without members it is 0.
    row->setText(kStart, QString::number(raid.members.empty() ? 0 : raid.members[0].startSector));
    row->setText(kParity, raid.level == kRaidLevel0 ? tr("No Parity") : raid.parityOrderName);
    // The model counts the block in sectors, and two sectors make one KB: 128 sectors show as "64
    // KB".
    row->setText(kBlock, QString::number(raid.blockSectors / 2) + QLatin1Char(' ') + tr("KB"));
    const QFont font = formFont("Segoe UI", 10);
    for (int c : {kStart, kParity, kBlock})
        row->setTextAlignment(c, Qt::AlignCenter);
    for (int c : {kDetails, kStart, kParity, kBlock})
        row->setFont(c, font);
    RAIDTreeWidget->setColumnHidden(kScore, scoreHidden);
}

void RAIDProcessDialog::ShowConstructedRaids()
{
    if (m_search.running())
        return;
    VirtualRaidVolume& raid = GlobalAppInstance().raid;
    // Cleared first and set again only once something is listed, by ShowRaidResults or at the end
    // here. With neither results nor volumes it stays 0 and the list stays empty.
    raid.ConstructedRaidAvailable = 0;
    // Search results win over a given array: foundVolumes is looked at only when there are none.
    if (!raid.results.empty()) {
        ShowRaidResults();
        return;
    }
    if (raid.foundVolumes.empty())
        return;
    listGivenArray(true);
    raid.ConstructedRaidAvailable = 1;
}

// ---------------------------------------------------------------------------
// Buttons

void RAIDProcessDialog::notify(const QString& text, int lines)
{
    // An installed showMessage takes the notice in place of the message window.
    if (showMessage)
        showMessage(text, lines);
    else
        ShowSmallMessage(text, lines);
}

void RAIDProcessDialog::OnStopRaid()
{
    // Only asks and, on Yes, tells the search to stop; the widgets are left to onSearchFinished.
    // The callback holds a QPointer because the dialog may be gone when the answer comes.
    auto* dlg = new ExtendedMessageDlg(this);
    dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    writeMessage(dlg->textEdit, tr("Scanning process cannot be resumed from the current stage."),
                 tr("Do you wish to abort the scanning process?"), 1);
    dlg->NoButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    dlg->YesButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    askYesNo(dlg, runQuestion, [self = QPointer<RAIDProcessDialog>(this)](bool yes) {
        // The search goes on while the question is open; a Yes given after it
        // ended changes nothing.
        if (self && yes && self->m_search.running())
            self->m_search.stop();
    });
}

void RAIDProcessDialog::OnRaidprocHelp() {}

void RAIDProcessDialog::OnRaidVolListClicked(QTreeWidgetItem*, int) {}

void RAIDProcessDialog::OnShowVolumeList()
{
    if (m_search.running() || m_refreshing)
        return;
    // Stays empty when no row is selected, so the search can tell "nothing chosen" from row 0. The
    // first selected row counts.
    std::optional<int> id;
    for (int i = 0; i < RAIDTreeWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = RAIDTreeWidget->topLevelItem(i);
        if (row->isSelected()) {
            bool ok = false;
            const int value = row->text(kId).toInt(&ok);
            id = ok ? value : 0;
            break;
        }
    }
    // On false the dialog stays open with its list, so the user can choose again.
    if (!m_search.OnShowVolumeList(id))
        return;
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.DriveListInstance && app.pages.DriveListInstance->isVisible())
        app.pages.DriveListInstance->hide();
    // Hidden, not closed: closing by the button would reload the drive list, and the RAID page is
    // handed this dialog.
    hide();
    if (const pages::RaidPageOpener& open = pages::raidPageOpener())
        open(this);
}

void RAIDProcessDialog::OnCreateRaidDisk()
{
    if (m_search.running() || m_refreshing)
        return;
    if (!m_search.OnCreateRaidDisk())
        return;
    // The button is offered when the array shows no partition table: the
    // virtual disk is there to be searched for lost volumes. The user is
    // taken to that search the way Show Volume List leads to the RAID page:
    // the dialog hides (its Close would rebuild the drive list and drop the
    // new disk), the RAID page opens on the virtual disk and hands it to the
    // lost-partition page, its Search ready. Without pages (no opener) the
    // disk node is added and the dialog stays.
    const pages::RaidPageOpener& open = pages::raidPageOpener();
    // The virtual disk has been created at this point; without an opener there is simply no page
    // to go to, so nothing is hidden.
    if (!open)
        return;
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.DriveListInstance && app.pages.DriveListInstance->isVisible())
        app.pages.DriveListInstance->hide();
    hide();
    open(this);
    // The page pointer is read after open(this), so that a page created by the opener is found
    // too; if there is none, the search step is left out.
    if (RAIDRecovery* page = app.pages.RaidRecoveryInstance)
        (void)page->SearchVirtualDisk();
}

void RAIDProcessDialog::OnClose()
{
    if (m_search.running() || m_refreshing)
        return;
    // Listing known arrays or a failed search leaves nothing to ask about, so the dialog closes
    // directly. Otherwise a Yes reloads the drive list and closes when that is done, and a No
    // leaves the dialog open.
    if (mode == 1 || m_search.searchFailed == 1) {
        close();
        return;
    }
    auto* dlg = new ExtendedMessageDlg(this);
    dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    writeMessage(dlg->textEdit, QString(),
                 tr("Do you want to go back to reconstruct RAID again with new parameters ?"), 1);
    const QString medium = ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"));
    dlg->NoButton->setStyleSheet(medium);
    dlg->YesButton->setStyleSheet(medium);
    askYesNo(dlg, runQuestion, [self = QPointer<RAIDProcessDialog>(this)](bool yes) {
        if (self && yes)
            self->RefreshDriveList(true);
    });
}

void RAIDProcessDialog::RefreshDriveList(bool closeWhenDone)
{
    if (m_search.running())
        return;
    // Once asked for, closing is not taken back by a later call with false; onDriveListLoaded
    // clears the wish when it acts on it.
    m_closeAfterRefresh = m_closeAfterRefresh || closeWhenDone;
    progressDialog->ShowSteps(tr("Refreshing drive list, Please wait..."), tr("Refreshing"), 3);
    // Set before the reload begins, so that the buttons and closeEvent refuse from then on.
    m_refreshing = true;
    // Image and RAID reading end here; the list is built on the loader's
    // thread and installed before OnLoading arrives.
    ReloadDriveList(m_loader);
    // Step 2 of 3: the reload is under way. onDriveListLoaded sets the last step.
    progressDialog->progressBar->setValue(2);
}

void RAIDProcessDialog::onDriveListLoaded()
{
    // Another reload is still waiting, so this list is not the final one; the dialog stays in its
    // refreshing state until the last one arrives.
    if (m_loader.refreshPending())
        return;
    GlobalApp& app = GlobalAppInstance();
    // The new list has no virtual RAID node.
    app.raid.RaidNodesAdded = 0;
    // The release store makes the writes before it, such as the cleared node count, visible to a
    // thread that reads this 0 with an acquire load.
    app.raid.RaidSourceActive.store(0, std::memory_order_release);
    progressDialog->progressBar->setValue(3);
    progressDialog->StopAnimation();
    progressDialog->hide();
    // Must be cleared before close() below, because closeEvent ignores the request while it is
    // set.
    m_refreshing = false;
    if (m_closeAfterRefresh) {
        m_closeAfterRefresh = false;
        close();
    }
}

void RAIDProcessDialog::closeEvent(QCloseEvent* e)
{
    // Not while the search owns the model or the list is being rebuilt.
    if (m_search.running() || m_refreshing) {
        // An ignored close event keeps the window open. The check in OnClose covers only the title
        // button; this one also covers a close from the system, such as Alt+F4.
        e->ignore();
        return;
    }
    FramelessDialog::closeEvent(e);
}
