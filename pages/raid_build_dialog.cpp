/*
 * Lets the user describe a broken RAID 0, 5 or 6 and starts its reconstruction. The tab sets
 * raidLevel, disks move from the list of attached disks into an ordered member list, and boxes and
 * tick lists hold the block size, parity order, repetition and start sectors. Changes to the
 * members or the parity choices end in RefreshParityMap(), which passes currentInput() to the
 * parameter builder and draws the map from the application-wide raid model. Build RAID takes the
 * same path with the preview off, then hides the dialog and hands over to a process dialog that it
 * owns. The widgets must exist before they are laid out, styled or connected, and the list of
 * attached disks is filled after the member list is settled, because it leaves members out.
 */
#include "pages/raid_build_dialog.h"

#include "core/global_app.h"
#include "core/source_identity.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_process_dialog.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/thread_load.h"
#include "widgets/tool_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace {

// Translation context of the form's fixed texts. It is not the "RAIDBuildDialog" context that
// makeText() names, so a text moved from one lookup to the other is no longer found in the
// translations.
const char* const kFormContext = "RAIDBuildDlg";

QString formText(const char* text)
{
    return QCoreApplication::translate(kFormContext, text);
}

QFont formFont(int points, QFont::Weight weight = QFont::Normal)
{
    return ui::uiFont(QStringLiteral("Segoe UI"), points, weight);
}

// Start sectors are whole numbers from 0 up (at most 19 digits; the model
// build refuses what does not fit 63 bits).
QValidator* startSectorValidator(QObject* parent)
{
    // Zero digits match as well, so an empty field passes the validator; OnAddSector() tests for
    // empty text itself.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,19}")), parent);
}

// Plain decimal without leading zeros, because OnAddSector() finds duplicates by comparing texts.
// These eight entries count towards kMaxStartSectors.
const char* const kBuiltInSectors[] = {"0", "63", "127", "255", "511", "1023", "1088", "2047"};

// Appends an unticked row to the tree, which owns it. The flags leave out editing, so the user can
// tick a row but not change its text.
QTreeWidgetItem* tickItem(QTreeWidget* tree, const QString& text)
{
    auto* item = new QTreeWidgetItem(tree);
    item->setText(0, text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Reads the rows in list order, ticked or not. An entry carries the text shown in the row, so a
// change to how the rows are worded also changes what the parameter builder receives.
std::vector<RaidTickEntry> ticks(const QTreeWidget* tree)
{
    std::vector<RaidTickEntry> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        out.push_back({item->text(0), item->checkState(0) == Qt::Checked});
    }
    return out;
}

// Decides which drive kinds may be members. diskNode() and the identity search in
// followDriveList() share it, so a disk found by number and one found by identity pass the same
// test.
bool isListedDisk(std::uint8_t kind)
{
    return kind == kFixedDisk || kind == kRemovableDisk;
}

// The disk with drive number 0x80 + n of the list, null when none.
const DriveListNode* diskNode(const DriveList& list, int n)
{
    // The pointer leads into the list, so a caller has to hold the list for as long as it uses the
    // node.
    const DriveListNode* found = nullptr;
    list.forEach([&](const DriveListNode& node) {
        // The test on found keeps the first match, since the walk goes on after it. node.disk is
        // tested before its drive number is read. Drive number 0x82, for example, is disk 2.
        if (!found && node.disk && isListedDisk(node.kind) && static_cast<int>(node.disk->driveNumber) - 0x80 == n)
            found = &node;
    });
    return found;
}

// A disk goes by the name the location and lost-partition pages give it:
// its model (and serial), else its device and a loop device's image file.
QString makeText(const DriveListNode& node)
{
    // A free function has no tr() of its own, so the context is spelled out here.
    return SearchLostPartition::DiskSourceTitle(node,
                                                QCoreApplication::translate("RAIDBuildDialog", "Untitled Disk"));
}

} // namespace

// ---------------------------------------------------------------------------
// EditorDelegate

EditorDelegate::~EditorDelegate() = default;

// Opens an editor in the start sector column alone. The member rows are flagged editable as a
// whole, and the null returned for another column is what keeps the disk name and sector count
// from being typed over. The base class copies the finished text back into the row, and
// currentInput() reads it there.
QWidget* EditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.column() != RAIDBuildDialog::kStartColumn)
        return nullptr;
    auto* edit = new QLineEdit(parent);
    edit->setValidator(startSectorValidator(edit));
    return edit;
}

// ---------------------------------------------------------------------------
// Construction

RAIDBuildDialog::RAIDBuildDialog(QWidget* parent)
    : FramelessDialog(parent),
      m_builder(std::make_unique<RaidParameterBuilder>(GlobalAppInstance().raid,
                                                       [this](const QString& t, int lines) { notify(t, lines); }))
{
    // The steps up to connectSignals() depend on this order: the geometry and the styles need the
    // widgets made here, and the title bar has to supply closeButton before connectSignals()
    // connects it.
    buildForm();
    RaidTabWidget->setCurrentIndex(2);
    applyLanguageTable();
    applyStyles();
    createTitleBar();
    setFramelessFlags();
    setWindowTitle(formText("Quorvex Data Recovery "));
    connectSignals();
    editorDelegate = new EditorDelegate(DiskOrderDiskTreeWidget);
    DiskOrderDiskTreeWidget->setItemDelegate(editorDelegate);

    // The RAID 5 start state; the tab's own signal is connected after it.
    RaidTabWidget->setCurrentIndex(1);
    // These lines do by hand what OnTabWidgetClicked() does for index 1, as that slot is not
    // connected yet. A change to what the RAID 5 tab shows or enables belongs in both places.
    Raid6TypeLabel->hide();
    Raid6ComboBox->hide();
    ParityOrderComboBox->setEnabled(true);
    SelectParityRepComboxBox->setEnabled(true);
    raidLevel = kRaidLevel5;
    DiskOrderDiskTreeWidget->clear();
    // With no members this only empties the map and does not reach the builder, which matters here
    // because the choice boxes are still unfilled.
    RefreshParityMap();
    connect(RaidTabWidget, &QTabWidget::currentChanged, this, &RAIDBuildDialog::OnTabWidgetClicked);
    GlobalAppInstance().raid.fromLdm = 0;

    setListHeaders();
    // Comes after the member list was cleared, since the disks in that list are left out of this
    // one.
    FillSourceDiskList(kRaidLevel5);
    FillRaidChoices();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        // Centred, then 25 pixels higher: a dialog of 775 by 588 on a screen of 1920 by 1080 goes
        // to 572, 221.
        move((desk.width() - width()) / 2, (desk.height() - height()) / 2 - 25);
    }
    // Row 6 is 1 << 6, so the dialog opens with 64 KB. The box must be filled first, and setting
    // the row from code does not run OnComboBlocksize().
    SelectBlockSizeComboBox->setCurrentIndex(6);
}

// Defaulted here, where RAIDProcessDialog is a complete type, as the unique_ptr in m_process needs
// that to delete one.
RAIDBuildDialog::~RAIDBuildDialog() = default;

// Makes the widgets and their parent links without placing them; applyLanguageTable() gives them
// their positions. The parents chosen here decide what the coordinates of that table are relative
// to.
void RAIDBuildDialog::buildForm()
{
    setObjectName(QStringLiteral("RAIDBuildDlg"));
    ui::fillBackground(this, QColor(245, 245, 245));
    frame = ui::buildBorderFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    CentralFrame = new QFrame(frame);
    CentralFrame->setObjectName(QStringLiteral("CentralFrame"));
    CentralFrame->setFrameShape(QFrame::StyledPanel);
    CentralFrame->setFrameShadow(QFrame::Raised);

    RaidTabWidget = new QTabWidget(CentralFrame);
    RaidTabWidget->setObjectName(QStringLiteral("RaidTabWidget"));
    RaidTabWidget->setFont(formFont(9));
    // The three pages stay empty. The controls sit in BoundryFrame, which is shared by the tabs,
    // so changing a tab swaps no page contents; OnTabWidgetClicked() shows, hides and enables
    // controls instead.
    RaidZeroTab = new QWidget;
    RaidFiveTab = new QWidget;
    RaidSixTab = new QWidget;
    // The order of these calls fixes the indexes 0, 1 and 2 that retranslateForm() and
    // OnTabWidgetClicked() use for RAID 0, 5 and 6.
    RaidTabWidget->addTab(RaidZeroTab, QString());
    RaidTabWidget->addTab(RaidFiveTab, QString());
    RaidTabWidget->addTab(RaidSixTab, QString());

    BoundryFrame = new QFrame(CentralFrame);
    BoundryFrame->setObjectName(QStringLiteral("BoundryFrame"));
    BoundryFrame->setFrameShape(QFrame::StyledPanel);
    BoundryFrame->setFrameShadow(QFrame::Sunken);

    auto arrow = [this](const char* name) {
        auto* b = new QPushButton(BoundryFrame);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto label = [](QWidget* on, const char* name) {
        auto* l = new QLabel(on);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(formFont(9));
        ui::setTextColours(l, Qt::black);
        return l;
    };
    auto group = [](QWidget* on, const char* name) {
        auto* g = new QGroupBox(on);
        g->setObjectName(QString::fromLatin1(name));
        g->setFont(formFont(9));
        ui::setTextColours(g, Qt::black);
        return g;
    };
    auto tickTree = [](QWidget* on, const char* name) {
        auto* t = new QTreeWidget(on);
        t->setObjectName(QString::fromLatin1(name));
        t->setHeaderHidden(true);
        t->setRootIsDecorated(false);
        t->setColumnCount(1);
        t->setFont(formFont(9));
        return t;
    };
    auto combo = [](QWidget* on, const char* name) {
        auto* c = new QComboBox(on);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(formFont(9));
        return c;
    };

    // Qt takes the order of creation as the keyboard tab order, so moving one of these lines also
    // moves its widget in that order.
    RemoveButton = arrow("RemoveButton");
    DontKnowCheckBox = new QCheckBox(BoundryFrame);
    DontKnowCheckBox->setObjectName(QStringLiteral("DontKnowCheckBox"));
    DontKnowCheckBox->setFont(formFont(9));
    MapTableWidget = new QTableWidget(BoundryFrame);
    MapTableWidget->setObjectName(QStringLiteral("MapTableWidget"));
    // The map is output: FillParityMap() draws it from the model and nothing reads it back, so its
    // cells cannot be edited.
    MapTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Label3 = label(BoundryFrame, "Label3");
    AddButton = arrow("AddButton");
    UpButton = arrow("UpButton");

    ParametersGroupBox = group(BoundryFrame, "ParametersGroupBox");
    SelectParityRepLabel = label(ParametersGroupBox, "SelectParityRepLabel");
    StripGroupBox = group(ParametersGroupBox, "StripGroupBox");
    SelectBlockSizeComboBox = combo(StripGroupBox, "SelectBlockSizeComboBox");
    SelectBlockSizeLabel = label(StripGroupBox, "SelectBlockSizeLabel");
    SelectBlockSizeTreeWidget = tickTree(StripGroupBox, "SelectBlockSizeTreeWidget");
    RotationGroupBox = group(ParametersGroupBox, "RotationGroupBox");
    ParityOrderComboBox = combo(RotationGroupBox, "ParityOrderComboBox");
    SelectParityOrderLabel = label(RotationGroupBox, "SelectParityOrderLabel");
    SelectParityOrderTreeWidget = tickTree(RotationGroupBox, "SelectParityOrderTreeWidget");
    SelectParityRepComboxBox = combo(ParametersGroupBox, "SelectParityRepComboxBox");
    SectorGroupBox = group(ParametersGroupBox, "SectorGroupBox");
    SectorTreeWidget = tickTree(SectorGroupBox, "SectorTreeWidget");
    SectorLineEdit = new QLineEdit(SectorGroupBox);
    SectorLineEdit->setObjectName(QStringLiteral("SectorLineEdit"));
    SectorLineEdit->setValidator(startSectorValidator(SectorLineEdit));
    NotListedLabel = label(SectorGroupBox, "NotListedLabel");
    NotListedLabel->setFont(formFont(8));
    NotListedLabel->setWordWrap(true);
    AddSectorButton = new QPushButton(SectorGroupBox);
    AddSectorButton->setObjectName(QStringLiteral("AddSectorButton"));
    AddSectorButton->setFont(formFont(9));
    Raid6TypeLabel = label(ParametersGroupBox, "Raid6TypeLabel");
    Raid6ComboBox = combo(ParametersGroupBox, "Raid6ComboBox");
    DownButton = arrow("DownButton");
    Label1 = label(BoundryFrame, "Label1");

    auto diskList = [this](const char* name) {
        auto* t = new QTreeWidget(BoundryFrame);
        t->setObjectName(QString::fromLatin1(name));
        t->setRootIsDecorated(false);
        t->setAlternatingRowColors(true);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setFocusPolicy(Qt::StrongFocus);
        return t;
    };
    DiskOrderDiskTreeWidget = diskList("DiskOrderDiskTreeWidget");
    SourceDiskTreeWidget = diskList("SourceDiskTreeWidget");
    Label2 = label(BoundryFrame, "Label2");

    BuildRaidButton = new QPushButton(CentralFrame);
    BuildRaidButton->setObjectName(QStringLiteral("BuildRaidButton"));
    BuildRaidButton->setCheckable(true);
    // The button is not yet placed at this point; applyLanguageTable() fits it again after giving
    // it its position.
    retranslateForm();
}

// Sets the fixed texts of the form. Column headers, list rows and box entries are translated
// elsewhere, in setListHeaders(), FillSourceDiskList() and FillRaidChoices().
void RAIDBuildDialog::retranslateForm()
{
    setWindowTitle(formText("Quorvex Data Recovery "));
    RaidTabWidget->setTabText(0, formText("RAID 0"));
    RaidTabWidget->setTabText(1, formText("RAID 5"));
    RaidTabWidget->setTabText(2, formText("RAID 6"));
    DontKnowCheckBox->setText(formText("Don't know start sector of drives. Show list of probable start sectors"));
    Label3->setText(formText("RAID Parity Order Map"));
    ParametersGroupBox->setTitle(formText("Select RAID Parameters"));
    SelectParityRepLabel->setText(formText("Select Parity Repetition/Delay"));
    StripGroupBox->setTitle(formText("Select Stripe/Block Size"));
    SelectBlockSizeLabel->setText(formText("Select one or more block size:"));
    RotationGroupBox->setTitle(formText("Select Parity Order/Rotation"));
    SelectParityOrderLabel->setText(formText("Select one or more parity order:"));
    SectorGroupBox->setTitle(formText("Select one or more probable start sectors"));
    NotListedLabel->setText(
        formText("If desired start sector is not listed, you can add here. (Max 32 entries allowed)."));
    AddSectorButton->setText(formText("Add Sector"));
    Raid6TypeLabel->setText(formText("RAID 6 Type"));
    Label1->setText(formText("Select Hard Drives to Reconstruct RAID"));
    Label2->setText(formText("Move hard drives up/down for disk order"));
    for (QPushButton* b : {RemoveButton, AddButton, UpButton, DownButton, BuildRaidButton})
        b->setText(QString());
    BuildRaidButton->setText(tr("Build RAID"));
    // Text and font have to be in place before fitBuildRaidButton() measures them. Italian gets
    // one point less.
    BuildRaidButton->setFont(formFont(ui::tableLanguage() == ui::Language::Italian ? 11 : 12));
    fitBuildRaidButton();
}

void RAIDBuildDialog::fitBuildRaidButton()
{
    // The button's picture has rounded ends that the text keeps clear of: a
    // text longer than the table's width (a wider font, another language)
    // widens the button to the left, its right edge staying in place.
    if (!BuildRaidButton)
        return;
    // 111 and 649 repeat the button's width and x from the table in applyLanguageTable(); a change
    // there has to be made here too, or the right edge jumps.
    const int tableWidth = ui::scaled(111);
    const int right = ui::scaled(649) + tableWidth;
    // Eight units are kept free at each end. Unscaled, the right edge is at 760: a text 120 pixels
    // wide needs 136, so the button starts at 624, while a text of 80 needs 96 and the button
    // keeps its 111 at 649.
    const int needed = BuildRaidButton->fontMetrics().horizontalAdvance(BuildRaidButton->text()) + 2 * ui::scaled(8);
    const int width = std::max(tableWidth, needed);
    BuildRaidButton->setFixedWidth(width);
    BuildRaidButton->move(right - width, BuildRaidButton->y());
}

void RAIDBuildDialog::retranslateTitle()
{
    // The label comes from createTitleBar(), so there is none before that has run.
    if (titleLabel)
        titleLabel->setText(tr("RAID Reconstruction"));
}

void RAIDBuildDialog::changeEvent(QEvent* e)
{
    FramelessDialog::changeEvent(e);
    // The event can arrive while the widgets are still being made, and without the lists there is
    // nothing to fill.
    if (e->type() != QEvent::LanguageChange || !SourceDiskTreeWidget)
        return;
    // Headers, rows and box entries hold translated text, so they are made anew in the new
    // language. The member order stays, and FillSourceDiskList() keeps its disks out of the
    // refilled list.
    setListHeaders();
    FillSourceDiskList(raidLevel);
    FillRaidChoices();
}

void RAIDBuildDialog::applyLanguageTable()
{
    // One table serves every language; the German texts are the longest and
    // fit it.
    const bool italian = ui::tableLanguage() == ui::Language::Italian;
    // Italian takes a smaller font in the titles of these two boxes, which share the width of the
    // parameters box and have little room.
    StripGroupBox->setFont(formFont(italian ? 8 : 9));
    RotationGroupBox->setFont(formFont(italian ? 8 : 9));
    // Each position is relative to the widget's parent in buildForm(): SelectBlockSizeComboBox at
    // 8, 20 lies in StripGroupBox, which is itself at 8, 20 in ParametersGroupBox, and that one is
    // at 308, 188 in BoundryFrame. Giving a widget another parent therefore means new numbers
    // here.
    ui::applyGeometryTable(this, 775, 588,
                           {{frame, {0, 0, 775, 588}, true},
                            {CentralFrame, {0, 36, 773, 551}, true},
                            {RaidTabWidget, {10, 10, 200, 23}},
                            {BoundryFrame, {10, 32, 755, 470}},
                            {BuildRaidButton, {649, 511, 111, 31}},
                            {Label1, {15, 6, 320, 18}},
                            {SourceDiskTreeWidget, {15, 26, 320, 132}},
                            {AddButton, {345, 58, 24, 24}},
                            {RemoveButton, {345, 98, 24, 24}},
                            {Label2, {379, 6, 330, 18}},
                            {DiskOrderDiskTreeWidget, {379, 26, 330, 132}},
                            {UpButton, {719, 58, 24, 24}},
                            {DownButton, {719, 98, 24, 24}},
                            {DontKnowCheckBox, {15, 164, 728, 18}},
                            {Label3, {15, 188, 281, 18}},
                            {MapTableWidget, {15, 208, 281, 251}},
                            {ParametersGroupBox, {308, 188, 437, 272}},
                            {StripGroupBox, {8, 20, 208, 116}},
                            {SelectBlockSizeComboBox, {8, 20, 192, 22}},
                            {SelectBlockSizeLabel, {8, 44, 192, 18}},
                            {SelectBlockSizeTreeWidget, {8, 62, 192, 48}},
                            {RotationGroupBox, {221, 20, 208, 116}},
                            {ParityOrderComboBox, {8, 20, 192, 22}},
                            {SelectParityOrderLabel, {8, 44, 192, 18}},
                            {SelectParityOrderTreeWidget, {8, 62, 192, 48}},
                            {SelectParityRepLabel, {10, 142, 210, 20}},
                            {SelectParityRepComboxBox, {222, 141, 50, 22}},
                            {Raid6TypeLabel, {290, 142, 139, 20}},
                            {Raid6ComboBox, {262, 164, 167, 22}},
                            {SectorGroupBox, {8, 188, 421, 78}},
                            {SectorTreeWidget, {8, 18, 110, 54}},
                            {NotListedLabel, {126, 16, 287, 28}},
                            {SectorLineEdit, {126, 46, 180, 24}},
                            {AddSectorButton, {314, 45, 81, 26}}});
    // The table has just put the button back to its plain width, so it is fitted to its text
    // again.
    fitBuildRaidButton();
}

void RAIDBuildDialog::applyStyles()
{
    DontKnowCheckBox->setStyleSheet(ui::checkBoxStyleSheet());
    // The tick lists draw the same check-box pictures.
    const QString set = ui::imageSetFolder();
    // Without an image set the addresses would name no picture, so the tick lists then keep the
    // check boxes of the style.
    if (!set.isEmpty()) {
        const QString indicators =
            QStringLiteral("QTreeView::indicator:unchecked {image: url(:/images/Resources/%1/img_UnSelectCheckBox.png);}"
                           "QTreeView::indicator:checked {image: url(:/images/Resources/%1/img_SelectCheckBox.png);}"
                           "QTreeView::indicator:indeterminate {image: url(:/images/Resources/%1/"
                           "img_PartiallyCheckBox.png);}")
                .arg(set);
        for (QTreeWidget* t : {SelectBlockSizeTreeWidget, SelectParityOrderTreeWidget, SectorTreeWidget})
            t->setStyleSheet(indicators);
    }
    const auto raidButton = [](QPushButton* b, const char* normal, const char* hover) {
        b->setStyleSheet(ui::tileStyleSheet(QStringLiteral("Raid"), QString::fromLatin1(normal),
                                            QString::fromLatin1(hover), QString::fromLatin1(hover)));
        // An arrow takes no keyboard focus when clicked, so the focus stays where it was, for
        // example in the list whose row is being moved.
        b->setFocusPolicy(Qt::NoFocus);
    };
    raidButton(UpButton, "img_Up.png", "img_UpHover.png");
    raidButton(DownButton, "img_Down.png", "img_DownHover.png");
    raidButton(AddButton, "img_Add.png", "img_AddHover.png");
    raidButton(RemoveButton, "img_Remove.png", "img_RemoveHover.png");
    BuildRaidButton->setStyleSheet(
        ui::tileStyleSheet(QStringLiteral("Raid"), QStringLiteral("img_BuildRAID.png"), QStringLiteral("img_BuildRAID.png"),
                           QStringLiteral("img_BuildRAID.png")) +
        QStringLiteral("QPushButton{color: #ffffff;}"));
    AddSectorButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    MapTableWidget->setBackgroundRole(QPalette::Dark);
    const QString trees = SearchLostPartition::treeStyleSheet();
    for (QTreeWidget* t : {SourceDiskTreeWidget, DiskOrderDiskTreeWidget})
        t->setStyleSheet(trees);
    const QString scrollBars = GlobalAppInstance().ui.ScrollBarStyleSheet;
    for (QComboBox* c : {SelectBlockSizeComboBox, ParityOrderComboBox, SelectParityRepComboxBox, Raid6ComboBox})
        c->setStyleSheet(scrollBars);
}

// Needs frame and CentralFrame from buildForm(), and has to run before connectSignals(), which
// connects the close button stored here.
void RAIDBuildDialog::createTitleBar()
{
    const pages::RaidDialogTitle title = pages::buildRaidDialogFrame(this, frame, CentralFrame);
    titleLabel = title.text;
    closeButton = title.close;
    retranslateTitle();
}

void RAIDBuildDialog::connectSignals()
{
    connect(BuildRaidButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnBuildRaid);
    // textActivated comes from a choice by the user and not from clear(), addItem() or
    // setCurrentIndex(). Code that changes these boxes must set the dependent widgets and flags
    // itself, as FillRaidChoices() does.
    connect(ParityOrderComboBox, &QComboBox::textActivated, this, &RAIDBuildDialog::OnComboParityorder);
    connect(SelectBlockSizeComboBox, &QComboBox::textActivated, this, &RAIDBuildDialog::OnComboBlocksize);
    connect(SelectParityRepComboxBox, &QComboBox::textActivated, this, &RAIDBuildDialog::OneCmbParityRpt);
    // Unlike textActivated, stateChanged also follows a change made from code, but not a call that
    // leaves the state as it is.
    connect(DontKnowCheckBox, &QCheckBox::stateChanged, this, &RAIDBuildDialog::OnRaidSectorCheckBox);
    connect(AddButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnAddDrive);
    connect(RemoveButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnRemoveDrive);
    connect(UpButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnUpDisk);
    connect(DownButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnDownDisk);
    connect(AddSectorButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnAddSector);
    connect(closeButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnClose);
    // The page below rebuilds the drive list when devices come or go.
    connect(&DriveListInstalled::instance(), &DriveListInstalled::installed, this, &RAIDBuildDialog::followDriveList);
}

void RAIDBuildDialog::setListHeaders()
{
    const QStringList labels = {QStringLiteral("  ") + tr("Disk No"), QStringLiteral("ID"),
                                QStringLiteral("   ") + tr("Disk Make"), QStringLiteral("\t\t") + tr("Total Sector"),
                                QStringLiteral("\t\t") + tr("RAID Start Sector")};
    SourceDiskTreeWidget->setColumnCount(4);
    // The list of attached disks has no start sector, so it takes the first four labels and drops
    // the fifth.
    SourceDiskTreeWidget->setHeaderLabels(labels.mid(0, 4));
    DiskOrderDiskTreeWidget->setColumnCount(5);
    DiskOrderDiskTreeWidget->setHeaderLabels(labels);
    for (QTreeWidget* t : {SourceDiskTreeWidget, DiskOrderDiskTreeWidget}) {
        // Column 1 is hidden but still counts: make, sector count and start sector are addressed
        // by their numbers after it, so removing it would shift all of them.
        t->setColumnHidden(1, true);
        QTreeWidgetItem* header = t->headerItem();
        for (int c = 0; c < t->columnCount(); ++c) {
            header->setFont(c, formFont(9));
            if (c >= 2)
                header->setTextAlignment(c, Qt::AlignCenter);
        }
        t->setColumnWidth(2, ui::scaled(100));
        t->setColumnWidth(3, ui::scaled(100));
    }
    // The first column differs between the two lists. These widths are starting values, and
    // widenColumnsToHeaders() has to come after them, or they would undo the widening.
    SourceDiskTreeWidget->setColumnWidth(0, ui::scaled(100));
    DiskOrderDiskTreeWidget->setColumnWidth(0, ui::scaled(75));
    // A column is at least as wide as its header text in the language.
    ui::widenColumnsToHeaders(SourceDiskTreeWidget);
    ui::widenColumnsToHeaders(DiskOrderDiskTreeWidget);
}

// ---------------------------------------------------------------------------
// The lists

QString RAIDBuildDialog::missingText()
{
    // Stands in the first column of a placeholder row, and the text of the make column completes
    // it: "Missing or", then "Corrupt/Bad RAID Disk".
    return tr("Missing or");
}

// Makes a row for either list, without a parent, so the caller must add it to a tree, which then
// owns it. The disk number is kept in kDiskRole: 0 and up is an attached disk, -1 and -2 are
// placeholders for missing members. The identity is not set here; callers with an attached disk
// store it in kIdentityRole themselves.
QTreeWidgetItem* RAIDBuildDialog::makeDiskItem(const QString& number, const QString& make, const QString& sectors,
                                               std::int32_t disk, int columns) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, number);
    item->setData(0, kDiskRole, disk);
    item->setText(2, make);
    item->setText(3, sectors);
    // Rows for the member list, made with five columns, get a start sector, which begins at 0
    // until the user edits it.
    if (columns > kStartColumn)
        item->setText(kStartColumn, QStringLiteral("0"));
    const QString icon = ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_DriveLayout_Drive.png"));
    if (!icon.isEmpty())
        item->setIcon(0, QIcon(icon));
    for (int c = 0; c < columns; ++c) {
        item->setFont(c, formFont(9));
        if (c >= 2)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
    // There are no drag or drop flags, so a row does not change its place by mouse; the arrow
    // buttons do that.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    return item;
}

void RAIDBuildDialog::FillSourceDiskList(int level)
{
    // This deletes the rows, so pointers to them held from before, such as those of a selection,
    // must not be used afterwards.
    SourceDiskTreeWidget->clear();
    const int icon = ui::scaled(16);
    SourceDiskTreeWidget->setIconSize(QSize(icon, icon));
    DiskOrderDiskTreeWidget->setIconSize(QSize(icon, icon));
    // Disks and placeholders already in the member list are not offered a
    // second time.
    std::vector<std::int32_t> members;
    for (int i = 0; i < DiskOrderDiskTreeWidget->topLevelItemCount(); ++i)
        members.push_back(DiskOrderDiskTreeWidget->topLevelItem(i)->data(0, kDiskRole).toInt());
    // With members -1 and 2 at RAID 6, the first placeholder and disk 2 are held back, while -2
    // and the other disks are offered.
    const auto offered = [&](std::int32_t disk) { return std::find(members.begin(), members.end(), disk) == members.end(); };
    const auto placeholder = [&](std::int32_t disk, const QString& make) {
        if (offered(disk))
            SourceDiskTreeWidget->addTopLevelItem(makeDiskItem(missingText(), make, QStringLiteral("0"), disk, 4));
    };
    // The placeholders follow the redundancy of the level: one for RAID 5, two for RAID 6, none
    // for RAID 0. They need different numbers, or adding one would make the other vanish from the
    // list.
    if (level == kRaidLevel5) {
        placeholder(-1, tr("Corrupt/Bad RAID Disk"));
    } else if (level == kRaidLevel6) {
        placeholder(-1, tr("Corrupt/Bad RAID Disk1"));
        placeholder(-2, tr("Corrupt/Bad RAID Disk2"));
    }
    // The copied shared pointer keeps the list alive while its nodes are used below. With no list
    // the placeholders added above still stand.
    const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list;
    if (!list)
        return;
    for (const RaidMemberRow& row : RaidMemberDisks(*list)) {
        if (!offered(row.disk))
            continue;
        const DriveListNode* node = diskNode(*list, row.disk);
        QTreeWidgetItem* item = makeDiskItem(diskNumberText(row.disk), node ? makeText(*node) : QStringLiteral("--"),
                                             QString::number(row.sectorCount), row.disk, 4);
        // followDriveList() recognises a disk by this identity when the numbers have changed;
        // OnAddDrive() and OnRemoveDrive() carry it along with the row.
        item->setData(0, kIdentityRole, node ? SourceIdentity(*list, *node) : QString());
        SourceDiskTreeWidget->addTopLevelItem(item);
    }
}

QString RAIDBuildDialog::diskNumberText(int disk)
{
    return tr("Disk") + QLatin1Char(' ') + QString::number(disk);
}

// Brings both lists in step with a newly installed drive list. Members are corrected first and the
// list of attached disks is refilled after that, because the refill compares against the member
// numbers.
void RAIDBuildDialog::followDriveList()
{
    const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list;
    if (!list)
        return;
    // The members go by what device they are: renumbered as the new list
    // numbers them; a member that has gone leaves the order, and Build RAID
    // waits until the user has made the order again.
    bool memberGone = false;
    // Goes from the last row to the first, since deleting a row moves up those after it and a
    // forward loop would pass one over.
    for (int i = DiskOrderDiskTreeWidget->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = DiskOrderDiskTreeWidget->topLevelItem(i);
        const QString identity = item->data(0, kIdentityRole).toString();
        // A placeholder stands for no device, so it stays in the order whatever is attached or
        // removed.
        if (item->data(0, kDiskRole).toInt() < 0)
            continue;
        const DriveListNode* node = FindSourceByIdentity(*list, identity, isListedDisk);
        if (!node || !node->disk) {
            // Deleting a tree item also takes it out of its tree.
            delete item;
            memberGone = true;
            continue;
        }
        const int disk = static_cast<int>(node->disk->driveNumber) - 0x80;
        // The number, make and sector count are written anew, while the start sector is left
        // alone, so a value the user typed survives the renumbering.
        item->setData(0, kDiskRole, disk);
        item->setText(0, diskNumberText(disk));
        item->setText(2, makeText(*node));
        item->setText(3, QString::number(node->disk->totalSectors));
    }
    // The disk chosen in the list of disks stays chosen while it is attached.
    const QList<QTreeWidgetItem*> chosen = SourceDiskTreeWidget->selectedItems();
    // Read before the refill below, which deletes the chosen row.
    const QString chosenIdentity = chosen.isEmpty() ? QString() : chosen.first()->data(0, kIdentityRole).toString();
    // 0 stands for no selection as well as for an attached disk; a placeholder keeps its negative
    // number. Disk 3 gives min(3, 0) = 0, the second placeholder min(-2, 0) = -2.
    const int chosenPlaceholder = chosen.isEmpty() ? 0 : std::min(chosen.first()->data(0, kDiskRole).toInt(), 0);
    FillSourceDiskList(raidLevel);
    for (int i = 0; i < SourceDiskTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = SourceDiskTreeWidget->topLevelItem(i);
        // A placeholder is found by its number, a disk by its identity. The test for an empty
        // identity is needed because a row without a node has an empty one too, and two such rows
        // would pass for the same disk.
        const bool same = chosenPlaceholder < 0 ? item->data(0, kDiskRole).toInt() == chosenPlaceholder
                                                : !chosenIdentity.isEmpty() &&
                                                      item->data(0, kIdentityRole).toString() == chosenIdentity;
        if (same) {
            SourceDiskTreeWidget->setCurrentItem(item);
            item->setSelected(true);
            break;
        }
    }
    // OnAddDrive() and OnRemoveDrive() enable the button again. Moving a row does not.
    if (memberGone)
        BuildRaidButton->setEnabled(false);
    RefreshParityMap();
}

// Fills the boxes and tick lists in the current language and sets them to their start state. Ticks
// and sectors that the user added go with the old rows. It runs at construction and after a change
// of language.
void RAIDBuildDialog::FillRaidChoices()
{
    const QString kb = tr("KB");
    // OnComboBlocksize() and OnComboParityorder() recognise this entry by comparing its translated
    // text, so the source text must be the same in all three places.
    const QString dontKnow = tr("Don't know...");
    SelectBlockSizeComboBox->clear();
    SelectBlockSizeTreeWidget->clear();
    // Gives 13 sizes, from 1 << 0 = 1 KB to 1 << 12 = 4096 KB. "Don't know..." follows as row 13
    // of the box and has no row in the tick list.
    for (int n = 0; n <= 12; ++n) {
        const QString size = QString::number(1 << n) + QLatin1Char(' ') + kb;
        SelectBlockSizeComboBox->addItem(size);
        tickItem(SelectBlockSizeTreeWidget, size);
    }
    SelectBlockSizeComboBox->addItem(dontKnow);
    SectorTreeWidget->clear();
    for (const char* s : kBuiltInSectors)
        tickItem(SectorTreeWidget, QString::fromLatin1(s));
    // The order counts: currentInput() passes on the row number of the box and the ticks by
    // position, not the texts. "Don't know..." becomes row 4.
    const QString orders[] = {tr("Left Synchronous (backward dynamic)"), tr("Left Asynchronous (backward)"),
                              tr("Right Synchronous (forward dynamic)"), tr("Right Asynchronous (forward)")};
    ParityOrderComboBox->clear();
    SelectParityOrderTreeWidget->clear();
    for (const QString& o : orders) {
        ParityOrderComboBox->addItem(o);
        tickItem(SelectParityOrderTreeWidget, o);
    }
    ParityOrderComboBox->addItem(dontKnow);
    Raid6ComboBox->clear();
    Raid6ComboBox->addItem(tr("Raid 6 - Reed Solomon"));
    SelectParityRepComboxBox->clear();
    // Row 0 is a repetition of 1, so currentInput() adds one to the row number.
    for (int r = 1; r <= 32; ++r)
        SelectParityRepComboxBox->addItem(QString::number(r));

    // The start state: both boxes show a given value, so neither is open.
    SelectBlockSizeTreeWidget->hide();
    SelectBlockSizeLabel->hide();
    SelectParityOrderTreeWidget->hide();
    SelectParityOrderLabel->hide();
    // The slots of the boxes do not run on a refill, so the flags are cleared here together with
    // the lists they belong to. A flag left at 1 would tell the builder that the value is unknown
    // while the box shows one.
    blockSizeUnknown = 0;
    parityOrderUnknown = 0;
    SectorGroupBox->show();
    NotListedLabel->hide();
    SectorTreeWidget->hide();
    SectorLineEdit->hide();
    AddSectorButton->hide();
    AddSectorButton->setEnabled(true);
    startSectorUnknown = 0;
    // The check box keeps its state; the start-sector widgets follow it.
    if (DontKnowCheckBox->checkState() == Qt::Checked)
        OnRaidSectorCheckBox(Qt::Checked);
}

// Moves the chosen disk or placeholder to the end of the member order. The row is made anew
// because a member row has the extra start sector column.
void RAIDBuildDialog::OnAddDrive()
{
    const QList<QTreeWidgetItem*> chosen = SourceDiskTreeWidget->selectedItems();
    if (chosen.isEmpty())
        return;
    QTreeWidgetItem* from = chosen.first();
    QTreeWidgetItem* to = makeDiskItem(from->text(0), from->text(2), from->text(3), from->data(0, kDiskRole).toInt(), 5);
    // makeDiskItem() sets no identity. Without this copy followDriveList() would have no device to
    // look for and could not keep the member.
    to->setData(0, kIdentityRole, from->data(0, kIdentityRole));
    DiskOrderDiskTreeWidget->addTopLevelItem(to);
    // Takes the row out of the first list, so a disk is not offered while it is a member. It must
    // follow the last use of from.
    delete from;
    SourceDiskTreeWidget->clearSelection();
    BuildRaidButton->setEnabled(true);
    RefreshParityMap();
}

// The reverse of OnAddDrive(). The start sector is not carried back, so a disk that is added again
// begins at 0.
void RAIDBuildDialog::OnRemoveDrive()
{
    const QList<QTreeWidgetItem*> chosen = DiskOrderDiskTreeWidget->selectedItems();
    if (chosen.isEmpty())
        return;
    QTreeWidgetItem* from = chosen.first();
    QTreeWidgetItem* to = makeDiskItem(from->text(0), from->text(2), from->text(3), from->data(0, kDiskRole).toInt(), 4);
    to->setData(0, kIdentityRole, from->data(0, kIdentityRole));
    // The row goes to the end of the list, not to its former place; the next FillSourceDiskList()
    // restores the usual order.
    SourceDiskTreeWidget->addTopLevelItem(to);
    delete from;
    DiskOrderDiskTreeWidget->clearSelection();
    BuildRaidButton->setEnabled(true);
    RefreshParityMap();
}

void RAIDBuildDialog::OnUpDisk()
{
    moveMember(-1);
}

void RAIDBuildDialog::OnDownDisk()
{
    moveMember(1);
}

// Exchanges the contents of the chosen row and its neighbour, while the two items stay where they
// are. A step of -1 is up, 1 is down.
void RAIDBuildDialog::moveMember(int step)
{
    QTreeWidget* list = DiskOrderDiskTreeWidget;
    const QList<QTreeWidgetItem*> chosen = list->selectedItems();
    list->setFocus();
    if (chosen.isEmpty()) {
        RefreshParityMap();
        return;
    }
    const int i = list->indexOfTopLevelItem(chosen.first());
    const int j = i + step;
    // The first entry does not move up, nor the last down.
    if (i < 0 || j < 0 || j >= list->topLevelItemCount())
        return;
    QTreeWidgetItem* a = list->topLevelItem(i);
    QTreeWidgetItem* b = list->topLevelItem(j);
    // All five columns are exchanged, so a start sector travels with its disk.
    for (int c = 0; c < 5; ++c) {
        const QString t = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, t);
    }
    // The number and identity must move together with the texts: currentInput() takes the disk
    // from kDiskRole, so without this the rows would show one order and the build would use
    // another.
    for (int role : {kDiskRole, kIdentityRole}) {
        const QVariant value = a->data(0, role);
        a->setData(0, role, b->data(0, role));
        b->setData(0, role, value);
    }
    list->clearSelection();
    // The selection follows the disk, so repeated clicks carry the same one further. With disks 1,
    // 2, 3 and disk 1 chosen, one step down gives 2, 1, 3 with the second row selected.
    b->setSelected(true);
    list->setCurrentItem(b);
    RefreshParityMap();
}

void RAIDBuildDialog::movedOrderDiskSelected(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    if (column == kStartColumn)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    else
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// ---------------------------------------------------------------------------
// Choices

void RAIDBuildDialog::OnComboBlocksize(const QString& text)
{
    const bool open = text == tr("Don't know...");
    SelectBlockSizeTreeWidget->setVisible(open);
    SelectBlockSizeLabel->setVisible(open);
    blockSizeUnknown = open ? 1 : 0;
}

void RAIDBuildDialog::OnComboParityorder(const QString& text)
{
    const bool open = text == tr("Don't know...");
    SelectParityOrderTreeWidget->setVisible(open);
    SelectParityOrderLabel->setVisible(open);
    // Set before the refresh, because RefreshParityMap() reads this flag to choose between the
    // real layout and the general pattern.
    parityOrderUnknown = open ? 1 : 0;
    RefreshParityMap();
}

void RAIDBuildDialog::OneCmbParityRpt(const QString&)
{
    RefreshParityMap();
}

void RAIDBuildDialog::OnRaidSectorCheckBox(int state)
{
    SectorGroupBox->show();
    // Hiding the widgets keeps their entries and ticks, so they are back when the box is ticked
    // again. Whether the sectors are unknown is told to the builder by startSectorUnknown, not by
    // the ticks.
    const bool open = state == Qt::Checked;
    for (QWidget* w : std::initializer_list<QWidget*>{NotListedLabel, SectorTreeWidget, AddSectorButton, SectorLineEdit})
        w->setVisible(open);
    if (open)
        AddSectorButton->setEnabled(true);
    startSectorUnknown = open ? 1 : 0;
}

QString RAIDBuildDialog::sectorLimitMessage()
{
    return tr("Unable to add more sectors.\nMax entries of start sector reached.");
}

void RAIDBuildDialog::OnAddSector()
{
    // The candidate search takes at most kMaxStartSectors start sectors.
    if (SectorTreeWidget->topLevelItemCount() >= kMaxStartSectors) {
        notify(sectorLimitMessage(), 2);
        return;
    }
    const QString text = SectorLineEdit->text().trimmed();
    // Text that ParseRaidStartSector() refuses is dropped without a message, and so is an empty
    // field. Nineteen digits can exceed 63 bits, so passing the validator is not enough.
    if (text.isEmpty() || !ParseRaidStartSector(text))
        return;
    // One entry per sector: "063" is the listed 63.
    const QString canonical = QString::number(*ParseRaidStartSector(text));
    for (int i = 0; i < SectorTreeWidget->topLevelItemCount(); ++i) {
        // A sector already listed adds nothing, and the existing row keeps its tick as it is.
        if (SectorTreeWidget->topLevelItem(i)->text(0) == canonical)
            return;
    }
    // The new row starts unticked; the user still has to choose it.
    tickItem(SectorTreeWidget, canonical);
}

// Switches the level: shows the controls that belong to it, sets raidLevel and starts the member
// order afresh.
void RAIDBuildDialog::OnTabWidgetClicked(int index)
{
    switch (index) {
    case 0:
        Raid6TypeLabel->hide();
        Raid6ComboBox->hide();
        // RAID 0 has no parity, so its order and repetition cannot be chosen. The boxes keep their
        // values for a return to another tab.
        ParityOrderComboBox->setEnabled(false);
        SelectParityRepComboxBox->setEnabled(false);
        raidLevel = kRaidLevel0;
        break;
    case 1:
        Raid6TypeLabel->hide();
        Raid6ComboBox->hide();
        ParityOrderComboBox->setEnabled(true);
        SelectParityRepComboxBox->setEnabled(true);
        raidLevel = kRaidLevel5;
        break;
    case 2:
        Raid6TypeLabel->show();
        Raid6ComboBox->show();
        Raid6ComboBox->setCurrentIndex(0);
        ParityOrderComboBox->setEnabled(true);
        SelectParityRepComboxBox->setEnabled(true);
        raidLevel = kRaidLevel6;
        break;
    default: break;
    }
    // The placeholders differ from level to level, so the old order cannot be kept. Clearing must
    // come before FillSourceDiskList(), or the former members would be missing from both lists.
    DiskOrderDiskTreeWidget->clear();
    // Qt reports -1 when there is no current tab.
    if (index >= 0 && index <= 2)
        FillSourceDiskList(raidLevel);
    // The member list is empty now, so this just clears the map.
    RefreshParityMap();
}

// ---------------------------------------------------------------------------
// The model

RaidBuildInput RAIDBuildDialog::currentInput() const
{
    // Gathers the state of the form into one value and changes nothing. Both the preview and the
    // build get their input here, so they cannot differ in how they read the form.
    RaidBuildInput in;
    in.level = raidLevel;
    in.parityRepetition = SelectParityRepComboxBox->currentIndex() + 1;
    for (int i = 0; i < DiskOrderDiskTreeWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = DiskOrderDiskTreeWidget->topLevelItem(i);
        // The sector count is read back from the text of the row, so that column must stay plain
        // digits: with a thousands separator toULongLong() would give 0. A placeholder has 0
        // there. The start sector is passed on as text for the builder to interpret.
        in.members.push_back({item->data(0, kDiskRole).toInt(), item->text(3).toULongLong(), item->text(kStartColumn)});
    }
    in.blockSize = SelectBlockSizeComboBox->currentText();
    in.blockSizeTicks = ticks(SelectBlockSizeTreeWidget);
    in.parityOrderIndex = ParityOrderComboBox->currentIndex();
    // Both limits are needed: the loop stays within the four orders and within the rows the tree
    // has.
    for (int i = 0; i < 4 && i < SelectParityOrderTreeWidget->topLevelItemCount(); ++i)
        in.parityOrderTicks[static_cast<std::size_t>(i)] =
            SelectParityOrderTreeWidget->topLevelItem(i)->checkState(0) == Qt::Checked;
    in.startSectorTicks = ticks(SectorTreeWidget);
    // The ticks are passed in any case, and these three flags tell the builder which values the
    // user marked as unknown.
    in.startSectorUnknown = startSectorUnknown != 0;
    in.blockSizeUnknown = blockSizeUnknown != 0;
    in.parityOrderUnknown = parityOrderUnknown != 0;
    return in;
}

// Gives the builder a fresh copy of the form and returns whether it accepted the values.
// RefreshParityMap() calls it with preview set and then reads the raid model the builder was made
// with; OnBuildRaid() calls it without.
bool RAIDBuildDialog::SetSearchMode(bool preview)
{
    m_builder->input = currentInput();
    return m_builder->SetSearchMode(preview);
}

int RAIDBuildDialog::minimumMembers(int level)
{
    // Placeholders count as members, so a RAID 5 with two disks and one missing entry reaches its
    // three.
    return level == kRaidLevel0 ? 2 : level == kRaidLevel5 ? 3 : 4;
}

// Empties the map, then draws it again if there are enough members. It has to be called after any
// change to the members, their order or the parity choices.
void RAIDBuildDialog::RefreshParityMap()
{
    const int minimum = minimumMembers(raidLevel);
    QTableWidget* map = MapTableWidget;
    map->horizontalHeader()->hide();
    map->verticalHeader()->hide();
    map->clearSelection();
    map->clear();
    map->setRowCount(0);
    map->setColumnCount(0);
    mapColumnCount = 0;
    mapRowCount = 0;
    // Below the minimum the builder is not asked and the map stays empty with its headers hidden.
    // FillParityMap() shows them again.
    if (DiskOrderDiskTreeWidget->topLevelItemCount() < minimum)
        return;
    const bool ok = SetSearchMode(true);
    // The general pattern is drawn if the builder refused the values or the parity order is
    // unknown, since there is then no definite layout to show.
    FillParityMap(!ok || parityOrderUnknown == 1);
}

// Draws one column for each member and one row for each stripe, either from the layout in the raid
// model or, if generic is set, as a pattern with the parity marked "?".
void RAIDBuildDialog::FillParityMap(bool generic)
{
    const VirtualRaidVolume& raid = GlobalAppInstance().raid;
    // The count is kept within the members that exist, as they are indexed by column below.
    const int n = std::clamp(raid.memberCount, 0, static_cast<int>(raid.members.size()));
    // Also keeps the divisions by n below from dividing by zero.
    if (n == 0)
        return;
    // The layout is a flat list with n cells to a row: 16 cells with 4 members make 4 rows. The
    // division rounds down, so r * n + k stays inside the list. The general pattern has n rows for
    // each repetition.
    const int rows = generic ? raid.parityRepetition * n : static_cast<int>(raid.layout.size()) / n;
    mapColumnCount = n;
    mapRowCount = rows;
    QTableWidget* map = MapTableWidget;
    map->horizontalHeader()->show();
    map->verticalHeader()->show();
    map->setColumnCount(n);
    map->setRowCount(rows);
    // The columns share the width left after 39 pixels, but none is narrower than 50. At a width
    // of 281, four members get ceil(242 / 4) = 61 each, while six would get 41 and are raised to
    // 50, so the map scrolls.
    const int columnWidth = std::max(50, static_cast<int>(std::ceil((map->width() - 39) / double(n))));
    // At a height of 251, four rows get ceil(213 / 4) = 54 each, and twelve would get 18 and are
    // raised to 25. An empty layout gives no rows and must not be divided by.
    const int rowHeight = rows > 0 ? std::max(25, static_cast<int>(std::ceil((map->height() - 38) / double(rows)))) : 25;
    map->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    map->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    map->horizontalHeader()->setDefaultSectionSize(columnWidth);
    map->verticalHeader()->setDefaultSectionSize(rowHeight);
    QStringList headers;
    for (int c = 0; c < n; ++c) {
        const std::int32_t disk = raid.members[static_cast<std::size_t>(c)].disk;
        // A negative number is a placeholder and has no disk number to show.
        headers << (disk < 0 ? tr("Missing") : tr("Disk") + QLatin1Char(' ') + QString::number(disk));
    }
    map->setHorizontalHeaderLabels(headers);

    int count = 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < n; ++c) {
            QString text;
            if (generic) {
                // The "?" moves one column to the right with each row and the data blocks are
                // numbered past it. Three members give "? 1 2", "3 ? 4" and "5 6 ?".
                text = c == r % n ? QStringLiteral("?") : QString::number(count++);
            } else {
                const std::int32_t disk = raid.members[static_cast<std::size_t>(c)].disk;
                // The columns are in member order, but the cells of a row are looked up by disk
                // number and not by position. A column without a matching cell stays blank.
                for (int k = 0; k < n; ++k) {
                    const RaidLayoutCell& cell = raid.layout[static_cast<std::size_t>(r * n + k)];
                    if (cell.disk == disk) {
                        text = cell.label;
                        break;
                    }
                }
            }
            auto* item = new QTableWidgetItem(text);
            item->setFont(formFont(9));
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (text == QLatin1String("P")) {
                item->setForeground(QColor(255, 0, 0));
                item->setBackground(QColor(100, 200, 100));
            } else if (text == QLatin1String("?")) {
                item->setForeground(QColor(255, 0, 0));
            }
            // The table owns the item from here on.
            map->setItem(r, c, item);
        }
    }
}

// ---------------------------------------------------------------------------
// Build RAID

QString RAIDBuildDialog::tooFewDrivesMessage(int level)
{
    // The RAID 0 text does not suggest the missing-disk entry, which is not offered at that level;
    // RAID 5 takes the default branch.
    switch (level) {
    case kRaidLevel0:
        // A RAID 0 has no redundancy: no member of it can be missing.
        return tr("Select at least 2 Hard Drives to Build RAID 0.");
    case kRaidLevel6:
        return tr("Select at least 4 Hard Drives to Build RAID 6.\n\nReplace failed drive with 'Missing or "
                  "Corrupt/Bad RAID Disk' entry to complete order.");
    default:
        return tr("Select atleast 3 Hard Drives to Build RAID!!!\n\nReplace failed drive with 'Missing or "
                  "Corrupt/Bad RAID Disk' entry to complete order.");
    }
}

QString RAIDBuildDialog::wrongParametersMessage()
{
    return tr("Insufficient or wrong RAID parameters.\n\nPlease retry.");
}

void RAIDBuildDialog::OnBuildRaid()
{
    // A level with fewer members than it stripes over (RAID 0: two, RAID 5:
    // three, RAID 6: four, missing entries counted) is refused before any
    // search: no layout of it could be searched for.
    const int count = DiskOrderDiskTreeWidget->topLevelItemCount();
    if (count < minimumMembers(raidLevel)) {
        notify(tooFewDrivesMessage(raidLevel), 2);
        return;
    }
    // Volumes found by an earlier build are dropped before the new search, so old results do not
    // mix with new ones.
    GlobalAppInstance().raid.foundVolumes.clear();
    if (!SetSearchMode(false)) {
        // The builder may already have told the user what is wrong through notify(); this keeps a
        // second, more general message from following. The dialog stays open with its values.
        if (m_builder->parameterMessageShown == 0)
            notify(wrongParametersMessage(), 1);
        return;
    }
    // Hidden, not closed: this dialog owns the builder and the process dialog, so it has to live
    // on while the process runs.
    hide();
    // A process dialog from an earlier Build RAID of this dialog ends here.
    m_process = std::make_unique<RAIDProcessDialog>(m_builder->processMode);
    m_process->setWindowModality(Qt::ApplicationModal);
    // A caller that sets runProcess receives the finished dialog and decides itself whether to
    // show and start it.
    if (runProcess) {
        runProcess(m_process.get());
        return;
    }
    m_process->show();
    m_process->StartRaidProcess();
}

void RAIDBuildDialog::OnClose()
{
    close();
}

void RAIDBuildDialog::notify(const QString& text, int lines)
{
    // If showMessage is set it takes the place of the message box, and the builder's messages come
    // this way too.
    if (showMessage)
        showMessage(text, lines);
    else
        ShowSmallMessage(text, lines);
}

// ---------------------------------------------------------------------------

namespace pages {

// The argument is not used: the dialog has no parent that would delete it, so the handler below
// decides how long it lives.
void openRaidBuildDialog(QWidget*)
{
    // Opened without waiting. Closed, the dialog is deleted; handed over, it
    // lives on hidden with the process dialog it owns. (A delete-on-close
    // dialog would also go on a hand-over's hide: the dialog decides here.)
    auto* dialog = new RAIDBuildDialog;
    openModal(
        dialog,
        [dialog](int) {
            // A process dialog exists once OnBuildRaid() has handed over, and deleting this one
            // would take it along. Otherwise deleteLater() waits for the event loop, because the
            // handler runs while the dialog is still finishing its own close.
            if (!dialog->processDialog())
                dialog->deleteLater();
        },
        AfterClose::Keep);
}

} // namespace pages
