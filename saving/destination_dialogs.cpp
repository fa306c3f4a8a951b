/*
 * Keeps the stored file filter and runs the two dialogs that prepare a save, with GlobalApp as the
 * state they share. The destination dialog takes a typed or chosen folder, enables its start
 * button for an absolute path and closes once the path is accepted. It also opens the settings
 * dialog, which has to be filled by its three Load methods before it is shown. There the user
 * works on the dialog's own list of patterns, and OK writes the choices back to GlobalApp. Both
 * constructors make the widgets first and the border frame last.
 */
#include "saving/destination_dialogs.h"

#include "core/global_app.h"
#include "widgets/file_dialogs.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

using ui::Rect96;

namespace saving {

QStringList SaveFilterTexts(const GlobalApp& app)
{
    QStringList out;
    for (const SaveFilterPattern* p : app.store.SaveFilterList)
        out << QString::fromLatin1(p->pattern);
    return out;
}

// The list owns its entries: the old ones are deleted before the new ones are made, so a pointer
// kept from before the call is left dangling. Patterns are stored as Latin-1, the form
// SaveFilterTexts reads back, so other characters do not survive.
void SetSaveFilter(GlobalApp& app, const QStringList& patterns)
{
    qDeleteAll(app.store.SaveFilterList);
    app.store.SaveFilterList.clear();
    for (const QString& p : patterns)
        app.store.SaveFilterList.append(new SaveFilterPattern{p.toLatin1()});
}

// Deletes from the end until count entries are left: 5 entries with count 3 lose the last two. A
// count of 0 empties the list; a negative one, or one above the size, leaves it untouched.
void TruncateSaveFilter(GlobalApp& app, int count)
{
    auto& list = app.store.SaveFilterList;
    while (list.size() > count && count >= 0)
        delete list.takeLast();
}

// Takes a group text or plain typed patterns. "Video Files(*.avi,*.mp4)" is cut after the bracket
// to "*.avi,*.mp4)", loses its last character and splits into "*.avi" and "*.mp4"; without a
// bracket the text is split as it is. Empty text gives an empty list.
QStringList PatternsOfGroupText(const QString& text)
{
    QString rest = text;
    const qsizetype open = rest.indexOf(QLatin1Char('('));
    if (open >= 0) {
        rest = rest.mid(open + 1);
        // The last character is dropped without a look at it, so a text with an opening bracket
        // has to end with the closing one.
        rest.chop(1);
    }
    return rest.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace saving

namespace {

const QString kResources = QStringLiteral("Resources");

QFont segoe(int points)
{
    return ui::uiFont(QStringLiteral("Segoe UI"), points);
}

QString mediumButton()
{
    return ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"));
}

// Marks the main actions, OK, Add and Start Saving; the other picture buttons here take
// mediumButton.
QString activeMediumButton()
{
    return ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png"));
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// The new widget is a child of parent, which deletes it. T needs a constructor that takes just the
// parent. Callers that want another font, such as an underlined one, set it afterwards and replace
// this one.
template <typename T>
T* named(QWidget* parent, const char* name, int points)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setFont(segoe(points));
    return w;
}

// Light panels with black texts.
void lightPalette(QWidget* w)
{
    QPalette pal = w->palette();
    // The Disabled group is left alone, so disabled texts keep the grey they had.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Window, QColor(250, 250, 250));
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    }
    w->setPalette(pal);
    // A child widget does not fill its own background by default; without this the light Window
    // colour would not show on the panels.
    w->setAutoFillBackground(true);
}

// The border frame over the dialog with the title strip in row 0, CenterFrame
// centred in row 2 and BottomFrame in row 3.
QLabel* buildDialogFrame(QDialog* d, QFrame*& frame, QFrame* center, QFrame* bottom)
{
    // This sets the caller's own member through the reference; from then on applyLanguageTable
    // resizes the border along with the dialog.
    frame = ui::buildBorderFrame(d);
    frame->setObjectName(QStringLiteral("frame"));
    frame->lower();
    ui::TitleStrip title = ui::buildTitleStrip(d);
    // The border's grey is for its line only: the texts keep the black.
    lightPalette(center);
    lightPalette(bottom);
    auto* centre = new QGridLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    // The outer rows and columns share the spare space evenly, which holds the widget in cell 1,1
    // in the middle.
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);
    centre->addWidget(center, 1, 1);
    // A layout installed on frame makes the widgets added to it children of frame, so both panels
    // move there from the dialog.
    auto* outer = new QGridLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(title.layout, 0, 0);
    outer->addLayout(centre, 2, 0);
    outer->addWidget(bottom, 3, 0, Qt::AlignHCenter);
    return title.textLabel;
}

} // namespace

// --- SavingSettingsWindow -----------------------------------------------------

QStringList SavingSettingsWindow::GroupTexts()
{
    // PatternsOfGroupText cuts these texts apart, so a translation may change the words before the
    // bracket but has to keep the comma-separated patterns and end with the closing bracket.
    return {
        tr("Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)"),
        tr("Web Documents(*.html,*.htm,*.stm,*.shtml)"),
        tr("Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,"
           "*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)"),
        tr("Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)"),
        tr("Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)"),
        tr("Video Files(*.avi,*.mp4,*.wmv,*.mov)"),
        tr("Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)"),
        tr("Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)"),
    };
}

// The order matters: the texts and the geometry table need the widgets, the final move needs the
// size from the table, and m_caption has to stay null until buildDialogFrame so that
// retranslateForm can tell this first call from a language change.
SavingSettingsWindow::SavingSettingsWindow(QWidget* parent) : FramelessDialog(parent)
{
    setObjectName(QStringLiteral("SavingSettingsDlg"));
    setWindowModality(Qt::ApplicationModal);
    lightPalette(this);
    CenterFrame = panel(this, "CenterFrame");
    MainLabel = named<QLabel>(CenterFrame, "MainLabel", 10);
    MainLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    AdvancedTabWidget = named<QTabWidget>(CenterFrame, "AdvancedTabWidget", 9);
    // Radio buttons with the same parent exclude one another, so a page of its own for each group
    // keeps the three choices independent.
    CompressionTab = new QWidget;
    CompressionTab->setObjectName(QStringLiteral("CompressionTab"));
    ZipSingleRadionButton = named<QRadioButton>(CompressionTab, "ZipSingleRadionButton", 10);
    ZipIndividualRadioButton = named<QRadioButton>(CompressionTab, "ZipIndividualRadioButton", 10);
    ZipIndividualRadioButton->setAutoExclusive(true);
    CreateZipCheckBox = named<QCheckBox>(CompressionTab, "CreateZipCheckBox", 10);
    RecoveryTab = new QWidget;
    RecoveryTab->setObjectName(QStringLiteral("RecoveryTab"));
    DeletedOnlyRadioButton = named<QRadioButton>(RecoveryTab, "DeletedOnlyRadioButton", 10);
    IncludeDeletedRadioButton = named<QRadioButton>(RecoveryTab, "IncludeDeletedRadioButton", 10);
    IncludeDeletedRadioButton->setAutoExclusive(true);
    // This choice stays when LoadDeletedFilter meets a value other than 0, 1 or 2.
    IncludeDeletedRadioButton->setChecked(true);
    ExcludeDeletedRadioButton = named<QRadioButton>(RecoveryTab, "ExcludeDeletedRadioButton", 10);
    AddFilterTab = new QWidget;
    AddFilterTab->setObjectName(QStringLiteral("AddFilterTab"));
    IncludeButton = named<QRadioButton>(AddFilterTab, "IncludeButton", 10);
    IncludeButton->setChecked(true);
    AddFilterComboBox = named<QComboBox>(AddFilterTab, "AddFilterComboBox", 9);
    AddFilterComboBox->setEditable(true);
    // The box is editable for typed patterns; NoInsert keeps the Enter key from adding the typed
    // text to the groups.
    AddFilterComboBox->setInsertPolicy(QComboBox::NoInsert);
    AddButton = named<QPushButton>(AddFilterTab, "AddButton", 9);
    listWidget = named<QListWidget>(AddFilterTab, "listWidget", 9);
    ExcludeButton = named<QRadioButton>(AddFilterTab, "ExcludeButton", 10);
    RemoveButton = named<QPushButton>(AddFilterTab, "RemoveButton", 9);
    FilterBasisLabel = named<QLabel>(AddFilterTab, "FilterBasisLabel", 9);
    FilterBasisLabel->setWordWrap(true);
    RemoveFileFilterButton = named<QPushButton>(AddFilterTab, "RemoveFileFilterButton", 10);
    RemoveFileFilterButton->setFlat(true);
    QFont underlined = segoe(10);
    underlined.setUnderline(true);
    RemoveFileFilterButton->setFont(underlined);
    // retranslateForm sets the titles by index, so the order here has to match the indexes 0 to 2
    // there. The pages were made without a parent and get their owner with addTab.
    AdvancedTabWidget->addTab(CompressionTab, QString());
    AdvancedTabWidget->addTab(RecoveryTab, QString());
    AdvancedTabWidget->addTab(AddFilterTab, QString());
    AdvancedTabWidget->setCurrentIndex(0);
    BottomFrame = panel(this, "BottomFrame");
    CancelButton = named<QPushButton>(BottomFrame, "CancelButton", 10);
    OkButton = named<QPushButton>(BottomFrame, "OkButton", 10);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the editable
    // box could then press one of them.
    for (QPushButton* b : {AddButton, RemoveButton, RemoveFileFilterButton, CancelButton, OkButton})
        b->setAutoDefault(false);
    retranslateForm();
    // Slots run in the order of their connection: accept and reject end the dialog first, and OnOk
    // and OnFilterCancel, connected below, come after. Those two may not rely on the dialog still
    // being visible.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    applyLanguageTable();
    fillGroups();
    AddFilterComboBox->setSizePolicy(QSizePolicy::Expanding, AddFilterComboBox->sizePolicy().verticalPolicy());
    connect(AddButton, &QPushButton::clicked, this, &SavingSettingsWindow::AddFilterFileToList);
    connect(RemoveButton, &QPushButton::clicked, this, &SavingSettingsWindow::RemoveFilterFileFromList);
    connect(AddFilterComboBox, &QComboBox::textActivated, this, &SavingSettingsWindow::SetCmbToolTip);
    connect(RemoveFileFilterButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnRemoveFilterAdded);
    connect(CreateZipCheckBox, &QCheckBox::stateChanged, this, &SavingSettingsWindow::OnCreatedZipCheck);
    connect(OkButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnOk);
    connect(CancelButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnFilterCancel);

    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
    setMouseTracking(true);
    OkButton->setStyleSheet(activeMediumButton());
    AddButton->setStyleSheet(activeMediumButton());
    RemoveButton->setStyleSheet(mediumButton());
    CancelButton->setStyleSheet(mediumButton());
    m_caption = buildDialogFrame(this, frame, CenterFrame, BottomFrame);
    retranslateTitle();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        // Centred, then lifted by 25 pixels: a dialog of 426 x 444 on a screen of 1920 x 1080 gets
        // x = 747 and y = 318 - 25 = 293.
        move((desk.width() - width()) / 2, (desk.height() - height()) / 2 - 25);
    }
}

SavingSettingsWindow::~SavingSettingsWindow() = default;

// Clearing the box also drops what was typed in it; patterns already taken into the list below are
// not touched.
void SavingSettingsWindow::fillGroups()
{
    AddFilterComboBox->clear();
    AddFilterComboBox->addItems(GroupTexts());
    AddFilterComboBox->setCurrentIndex(0);
}

void SavingSettingsWindow::retranslateForm()
{
    const char* c = "SavingSettingsDlg";
    setWindowTitle(QCoreApplication::translate(c, "Quorvex Data Recovery"));
    MainLabel->setText(QCoreApplication::translate(c, "Advanced Options:"));
    ZipSingleRadionButton->setText(QCoreApplication::translate(c, "Zip to a single file"));
    ZipIndividualRadioButton->setText(QCoreApplication::translate(c, "Zip each file individually"));
    CreateZipCheckBox->setText(QCoreApplication::translate(c, "Create Zip File"));
    DeletedOnlyRadioButton->setText(QCoreApplication::translate(c, "Only deleted files and folders"));
    IncludeDeletedRadioButton->setText(QCoreApplication::translate(c, "All files and folders (Include Deleted)"));
    ExcludeDeletedRadioButton->setText(QCoreApplication::translate(c, "All files and  folders (Exclude deleted)"));
    IncludeButton->setText(QCoreApplication::translate(c, "Include these files only"));
    ExcludeButton->setText(QCoreApplication::translate(c, "Exclude these files only"));
    // The label follows the stored filter, as in LoadFilterState, and not the patterns the
    // dialog's list holds at the moment.
    AddButton->setText(GlobalAppInstance().store.SaveFilterList.isEmpty() ? tr("Add") : tr("Modify"));
    RemoveButton->setText(QCoreApplication::translate(c, "Remove"));
    FilterBasisLabel->setText(QCoreApplication::translate(
        c, "<html><head/><body><p>Specify file filter while saving selected data. If not present in the list, put "
           "your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)</p></body></html>"));
    RemoveFileFilterButton->setText(QCoreApplication::translate(c, "Remove Filter"));
    CancelButton->setText(QCoreApplication::translate(c, "Cancel"));
    OkButton->setText(QCoreApplication::translate(c, "OK"));
    AdvancedTabWidget->setTabText(0, QCoreApplication::translate(c, "Compression Option"));
    AdvancedTabWidget->setTabText(1, QCoreApplication::translate(c, "Recovery Option"));
    AdvancedTabWidget->setTabText(2, QCoreApplication::translate(c, "Add Filter"));
    // No caption yet means the constructor is still at work, and it fills the groups itself.
    if (!m_caption)
        return;
    // A language change: the groups are texts of the language too.
    fillGroups();
}

void SavingSettingsWindow::retranslateTitle()
{
    m_caption->setText(tr("Advanced Settings"));
}

// English has its own rectangles; the other languages share a second set with wider fields inside
// the same 426 x 444 dialog. Neighbours are matched by hand: the hint text of the second set
// starts higher and is taller, 6 + 68 = 74, and so still ends above the filter box at 78. Check
// such sums when a number changes.
void SavingSettingsWindow::applyLanguageTable()
{
    const bool english = ui::tableLanguage() == ui::Language::English;
    const Rect96 mainLabel = english ? Rect96{10, 8, 183, 16} : Rect96{10, 8, 300, 16};
    const Rect96 zip = english ? Rect96{32, 52, 143, 17} : Rect96{32, 52, 330, 17};
    const Rect96 zipEach = english ? Rect96{74, 86, 197, 20} : Rect96{74, 86, 310, 20};
    const Rect96 zipOne = english ? Rect96{74, 119, 197, 20} : Rect96{74, 119, 310, 20};
    const Rect96 filterText = english ? Rect96{16, 16, 355, 54} : Rect96{16, 6, 370, 68};
    const Rect96 add = english ? Rect96{296, 78, 85, 23} : Rect96{290, 78, 100, 23};
    const Rect96 remove = english ? Rect96{302, 112, 85, 23} : Rect96{290, 112, 100, 23};
    const Rect96 removeFilter = english ? Rect96{290, 202, 98, 23} : Rect96{284, 202, 112, 23};
    // The longer radio texts of the other languages need more room.
    const Rect96 include = english ? Rect96{16, 234, 201, 17} : Rect96{16, 234, 250, 17};
    const Rect96 exclude = english ? Rect96{16, 260, 201, 17} : Rect96{16, 260, 250, 17};
    ui::applyGeometryTable(this, 426, 444,
                           {{CenterFrame, {0, 0, 420, 354}, true},
                            {BottomFrame, {1, 398, 423, 45}, true},
                            {AdvancedTabWidget, {10, 36, 404, 317}},
                            {CompressionTab, {0, 0, 400, 298}, true},
                            {RecoveryTab, {0, 0, 400, 298}, true},
                            {AddFilterTab, {0, 0, 400, 298}, true},
                            {MainLabel, mainLabel},
                            {CancelButton, {330, 10, 84, 26}},
                            {OkButton, {234, 10, 84, 26}},
                            {CreateZipCheckBox, zip},
                            {ZipIndividualRadioButton, zipEach},
                            {ZipSingleRadionButton, zipOne},
                            {ExcludeDeletedRadioButton, {34, 52, 341, 17}},
                            {IncludeDeletedRadioButton, {34, 83, 341, 17}},
                            {DeletedOnlyRadioButton, {34, 114, 360, 17}},
                            {FilterBasisLabel, filterText},
                            {AddFilterComboBox, {16, 78, 263, 21}},
                            {listWidget, {16, 108, 263, 115}},
                            {AddButton, add},
                            {RemoveButton, remove},
                            {IncludeButton, include},
                            {ExcludeButton, exclude},
                            {RemoveFileFilterButton, removeFilter}});
    // The border is not built yet when the constructor calls this. Later calls find it and give it
    // the dialog's size.
    if (frame)
        frame->setFixedSize(size());
}

void SavingSettingsWindow::LoadZipOptions()
{
    const GlobalApp& app = GlobalAppInstance();
    // The box goes first because a change of its state runs OnCreatedZipCheck, which picks
    // individual archives. The lines below then restore the stored choice: with ZipOutput and
    // ZipSingleArchive both 1, the slot checks individual and single is checked after it.
    CreateZipCheckBox->setChecked(app.saving.ZipOutput == 1);
    const bool zip = app.saving.ZipOutput == 1;
    if (app.saving.ZipSingleArchive == 1 || zip) {
        ZipSingleRadionButton->setAutoExclusive(true);
        ZipIndividualRadioButton->setAutoExclusive(true);
        const bool single = app.saving.ZipSingleArchive == 1;
        // Both calls are needed: in an exclusive pair setChecked(false) does not clear the checked
        // button, so it is checking the other one that clears it.
        ZipSingleRadionButton->setChecked(single);
        ZipIndividualRadioButton->setChecked(!single);
        ZipSingleRadionButton->setEnabled(true);
        ZipIndividualRadioButton->setEnabled(true);
    } else {
        // An exclusive group refuses to have its checked button cleared, so exclusivity goes off
        // before both are unchecked.
        ZipSingleRadionButton->setAutoExclusive(false);
        ZipIndividualRadioButton->setAutoExclusive(false);
        ZipSingleRadionButton->setChecked(false);
        ZipIndividualRadioButton->setChecked(false);
        ZipSingleRadionButton->setEnabled(false);
        ZipIndividualRadioButton->setEnabled(false);
    }
}

// OnOk writes the same numbers back, so a change of their meaning has to be made in both places.
void SavingSettingsWindow::LoadDeletedFilter()
{
    switch (GlobalAppInstance().saving.DeletedFilesFilter) {
    case 0: ExcludeDeletedRadioButton->setChecked(true); break;
    case 1: IncludeDeletedRadioButton->setChecked(true); break;
    case 2: DeletedOnlyRadioButton->setChecked(true); break;
    default: break;
    }
}

// This can run again on a filled dialog, as OnRemoveFilterAdded does, so it empties the list and
// disables the filter controls before it looks at the stored filter.
void SavingSettingsWindow::LoadFilterState()
{
    GlobalApp& app = GlobalAppInstance();
    listWidget->clear();
    m_patterns.clear();
    for (QWidget* w : {static_cast<QWidget*>(IncludeButton), static_cast<QWidget*>(ExcludeButton),
                       static_cast<QWidget*>(RemoveButton), static_cast<QWidget*>(RemoveFileFilterButton)})
        w->setEnabled(false);
    if (!app.store.SaveFilterList.isEmpty()) {
        (app.saving.FilterMode == 1 ? ExcludeButton : IncludeButton)->setChecked(true);
        for (QWidget* w : {static_cast<QWidget*>(IncludeButton), static_cast<QWidget*>(ExcludeButton),
                           static_cast<QWidget*>(RemoveButton), static_cast<QWidget*>(RemoveFileFilterButton)})
            w->setEnabled(true);
        AddButton->setText(tr("Modify"));
    } else {
        IncludeButton->setChecked(true);
        AddButton->setText(tr("Add"));
    }
    // m_patterns is the dialog's own copy and listWidget shows it, so adding and removing have to
    // change both. The copy reaches the stored filter when OK is pressed.
    m_patterns = saving::SaveFilterTexts(app);
    listWidget->addItems(m_patterns);
    // OnFilterCancel needs the size the stored filter had at loading.
    m_loadedCount = int(m_patterns.size());
    AddFilterComboBox->setCurrentIndex(0);
}

// Ticking the box starts with individual archives; clearing it leaves neither radio button checked
// or usable. It also runs when LoadZipOptions changes the box, not just on a click.
void SavingSettingsWindow::OnCreatedZipCheck(int state)
{
    if (state == Qt::Checked) {
        ZipSingleRadionButton->setAutoExclusive(true);
        ZipIndividualRadioButton->setAutoExclusive(true);
        ZipSingleRadionButton->setEnabled(true);
        ZipIndividualRadioButton->setEnabled(true);
        ZipIndividualRadioButton->setChecked(true);
        ZipSingleRadionButton->setChecked(false);
    } else if (state == Qt::Unchecked) {
        GlobalAppInstance().saving.ZipSingleArchive = 0;
        ZipSingleRadionButton->setAutoExclusive(false);
        ZipIndividualRadioButton->setAutoExclusive(false);
        ZipSingleRadionButton->setChecked(false);
        ZipIndividualRadioButton->setChecked(false);
        ZipSingleRadionButton->setEnabled(false);
        ZipIndividualRadioButton->setEnabled(false);
    }
}

// Works on the current text of the box, whether chosen or typed. Patterns already listed are
// skipped by exact comparison: with "*.jpg" listed, "*.jpg,*.png" adds just "*.png", while "*.JPG"
// counts as new.
void SavingSettingsWindow::AddFilterFileToList()
{
    for (const QString& part : saving::PatternsOfGroupText(AddFilterComboBox->currentText())) {
        if (m_patterns.contains(part))
            continue;
        m_patterns << part;
        listWidget->addItem(part);
    }
    // RemoveFileFilterButton is left out, as it acts on the stored filter and not on this list.
    RemoveButton->setEnabled(true);
    IncludeButton->setEnabled(true);
    ExcludeButton->setEnabled(true);
}

void SavingSettingsWindow::RemoveFilterFileFromList()
{
    // With no current row the pointer is null and nothing is removed.
    if (QListWidgetItem* item = listWidget->currentItem()) {
        m_patterns.removeOne(item->text());
        // takeItem hands the item over to the caller, so it has to be deleted here, after its text
        // has been read.
        delete listWidget->takeItem(listWidget->row(item));
    }
    if (m_patterns.isEmpty()) {
        RemoveButton->setEnabled(false);
        IncludeButton->setEnabled(false);
        ExcludeButton->setEnabled(false);
    }
    listWidget->update();
}

// Replaces the whole stored filter with the dialog's patterns. FilterMode 0 means include;
// ExcludeFilterFile does the same with 1.
void SavingSettingsWindow::IncludeFilterFile()
{
    saving::SetSaveFilter(GlobalAppInstance(), m_patterns);
    GlobalAppInstance().saving.FilterMode = 0;
    RemoveFileFilterButton->setEnabled(true);
}

void SavingSettingsWindow::ExcludeFilterFile()
{
    saving::SetSaveFilter(GlobalAppInstance(), m_patterns);
    GlobalAppInstance().saving.FilterMode = 1;
    RemoveFileFilterButton->setEnabled(true);
}

void SavingSettingsWindow::SetCmbToolTip(const QString& text)
{
    AddFilterComboBox->setToolTip(text);
}

// Acts at once, without OK: the stored filter is emptied, the controls are reset from it and the
// dialog closes. OnOk does not run, so the zip and deleted-file choices are not written.
void SavingSettingsWindow::OnRemoveFilterAdded()
{
    saving::SetSaveFilter(GlobalAppInstance(), {});
    LoadFilterState();
    close();
}

void SavingSettingsWindow::OnOk()
{
    GlobalApp& app = GlobalAppInstance();
    // An unticked box writes ZipOutput 0 alone. Otherwise individual archives give ZipOutput 1
    // with ZipSingleArchive 0, and a single archive gives 1 with 1.
    if (!CreateZipCheckBox->isChecked()) {
        app.saving.ZipOutput = 0;
    } else if (ZipIndividualRadioButton->isChecked()) {
        app.saving.ZipOutput = 1;
        app.saving.ZipSingleArchive = 0;
    } else if (ZipSingleRadionButton->isChecked()) {
        app.saving.ZipOutput = 1;
        app.saving.ZipSingleArchive = 1;
    }
    if (ExcludeDeletedRadioButton->isChecked())
        app.saving.DeletedFilesFilter = 0;
    else if (IncludeDeletedRadioButton->isChecked())
        app.saving.DeletedFilesFilter = 1;
    else if (DeletedOnlyRadioButton->isChecked())
        app.saving.DeletedFilesFilter = 2;
    // A disabled radio button means the list holds no patterns. The stored filter is then left as
    // it was; Remove Filter is the way to empty it.
    if (IncludeButton->isChecked() && IncludeButton->isEnabled())
        IncludeFilterFile();
    else if (ExcludeButton->isChecked() && ExcludeButton->isEnabled())
        ExcludeFilterFile();
    close();
}

// Cuts the stored filter back to its size at loading: with 3 loaded and 5 stored now, the last two
// go. With none loaded nothing is cut.
void SavingSettingsWindow::OnFilterCancel()
{
    if (m_loadedCount >= 1)
        saving::TruncateSaveFilter(GlobalAppInstance(), m_loadedCount);
    close();
}

// --- QSavingMainWindow ---------------------------------------------------------

QSavingMainWindow::QSavingMainWindow(QWidget* parent) : FramelessDialog(parent)
{
    setObjectName(QStringLiteral("SavingDlg"));
    setWindowModality(Qt::ApplicationModal);
    lightPalette(this);
    CenterFrame = panel(this, "CenterFrame");
    DestinationLabel = named<QLabel>(CenterFrame, "DestinationLabel", 10);
    DestinationLabel->setWordWrap(true);
    DestinationLineEdit = named<QLineEdit>(CenterFrame, "DestinationLineEdit", 10);
    BrowseButton = named<QPushButton>(CenterFrame, "BrowseButton", 9);
    ImageLabel = named<QLabel>(CenterFrame, "ImageLabel", 10);
    BottomFrame = panel(this, "BottomFrame");
    AdvancedSettingsButton = named<QPushButton>(BottomFrame, "AdvancedSettingsButton", 10);
    AdvancedSettingsButton->setFlat(true);
    QFont underlined = segoe(10);
    underlined.setUnderline(true);
    AdvancedSettingsButton->setFont(underlined);
    AdvancedSettingsButton->setCursor(Qt::PointingHandCursor);
    // This fixed icon stays when there is no image set for the screen scale; otherwise the icon of
    // the set replaces it further down.
    AdvancedSettingsButton->setIcon(QIcon(QStringLiteral(":/images/Resources/96-DPI/img_MainSettings.png")));
    StartRecoveryButton = named<QPushButton>(BottomFrame, "StartRecoveryButton", 10);
    // A checkable button stays checked after a click, so OnStartSaving has to uncheck it when it
    // refuses to start.
    StartRecoveryButton->setCheckable(true);
    CloseButton = named<QPushButton>(BottomFrame, "CloseButton", 10);
    CloseButton->setCheckable(true);
    for (QPushButton* b : {BrowseButton, AdvancedSettingsButton, StartRecoveryButton, CloseButton})
        b->setAutoDefault(false);
    connect(StartRecoveryButton, &QPushButton::clicked, this, &QSavingMainWindow::OnStartSaving);
    // Close ends with accept() just as a successful start does, so the result code does not tell
    // the two apart; the checked states of the buttons do.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    retranslateForm();
    applyLanguageTable();
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
    setMouseTracking(true);

    StartRecoveryButton->setStyleSheet(activeMediumButton());
    BrowseButton->setStyleSheet(mediumButton());
    CloseButton->setStyleSheet(mediumButton());
    AdvancedSettingsButton->setStyleSheet(QStringLiteral("QPushButton:pressed{border:none;}"));
    const QString settingsIcon = ui::imagePath(kResources, QStringLiteral("img_MainSettings.png"));
    if (!settingsIcon.isEmpty())
        AdvancedSettingsButton->setIcon(QIcon(settingsIcon));
    ui::setSetPixmap(ImageLabel, kResources, QStringLiteral("img_SelectRegion.png"));
    connect(BrowseButton, &QPushButton::clicked, this, &QSavingMainWindow::OnBrowsePath);
    connect(AdvancedSettingsButton, &QPushButton::clicked, this, &QSavingMainWindow::OnAdvanceSettings);
    m_caption = buildDialogFrame(this, frame, CenterFrame, BottomFrame);
    retranslateTitle();
    StartRecoveryButton->setEnabled(false);
    // A typed folder counts as a chosen one: an absolute path starts.
    connect(DestinationLineEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from typing and not from setText, so OnBrowsePath has to set the tool
        // tip and the button itself. A relative path such as "mnt/disk" keeps the start disabled.
        DestinationLineEdit->setToolTip(text);
        StartRecoveryButton->setEnabled(QDir::isAbsolutePath(text.trimmed()));
    });

    // The chooser can be replaced: a replacement gets the owner and has to report the folder
    // through done, with an empty text for no choice. This lambda captures nothing, so it holds no
    // pointer to the dialog.
    chooseDirectory = [](QWidget* owner, std::function<void(const QString&)> done) {
        QFileDialog::Options options = QFileDialog::ShowDirsOnly;
        // Qt's own dialog takes its texts from the program's translators, the native one from the
        // system's language.
        if (ui::tableLanguage() != ui::Language::English)
            options |= QFileDialog::DontUseNativeDialog;
        ui::askExistingDirectory(owner, tr("Open Directory"), QDir::homePath(), options, std::move(done));
    };
}

void QSavingMainWindow::retranslateForm()
{
    const char* c = "SavingDlg";
    setWindowTitle(QCoreApplication::translate(c, "Quorvex Data Recovery"));
    DestinationLabel->setText(QCoreApplication::translate(c, "Select Destination and click 'Start Saving' To Save Data."));
    BrowseButton->setText(QCoreApplication::translate(c, "Browse..."));
    AdvancedSettingsButton->setText(QCoreApplication::translate(c, "Advanced Settings"));
    StartRecoveryButton->setText(QCoreApplication::translate(c, "Start Saving"));
    CloseButton->setText(QCoreApplication::translate(c, "Close"));
}

void QSavingMainWindow::retranslateTitle()
{
    m_caption->setText(tr("Recover"));
}

// English and Japanese keep the first set of places. For the rest the start button grows to the
// left: 240 + 153 and 276 + 117 both end at 393, clear of the Close button at 404. The label gets
// 40 in height and ends at 48, above the edit field at 51.
void QSavingMainWindow::applyLanguageTable()
{
    Rect96 advanced{14, 18, 155, 24}, start{276, 17, 117, 30}, label{96, 21, 373, 21};
    Rect96 browse{402, 50, 85, 24};
    switch (ui::tableLanguage()) {
    case ui::Language::English:
    case ui::Language::Japanese:
        break;
    default:
        // Longer texts: a wider settings link and start button, and room for
        // the instruction on two lines.
        advanced = {10, 18, 220, 24};
        start = {240, 17, 153, 30};
        label = {96, 8, 380, 40};
        browse = {394, 50, 97, 24};
        break;
    }
    ui::applyGeometryTable(this, 503, 212,
                           {{CenterFrame, {0, 0, 499, 105}, true},
                            {BottomFrame, {1, 150, 501, 61}, true},
                            {ImageLabel, {16, 16, 69, 67}},
                            {AdvancedSettingsButton, advanced},
                            {CloseButton, {404, 17, 85, 30}},
                            {StartRecoveryButton, start},
                            {BrowseButton, browse},
                            {DestinationLabel, label},
                            {DestinationLineEdit, {96, 51, 293, 22}}});
    if (frame)
        frame->setFixedSize(size());
}

void QSavingMainWindow::OnBrowsePath()
{
    // The chooser's answer may come after this dialog is gone.
    chooseDirectory(this, [dialog = QPointer<QSavingMainWindow>(this)](const QString& chosen) {
        if (!dialog)
            return;
        // The start is off until the answer proves to be a folder. An empty answer, as after a
        // cancelled chooser, also clears a folder entered before.
        dialog->StartRecoveryButton->setEnabled(false);
        if (!chosen.isEmpty()) {
            dialog->DestinationLineEdit->setText(chosen);
            dialog->DestinationLineEdit->setToolTip(chosen);
            dialog->StartRecoveryButton->setEnabled(true);
        } else {
            dialog->DestinationLineEdit->clear();
        }
    });
}

void QSavingMainWindow::OnStartSaving()
{
    const QString typed = DestinationLineEdit->text().trimmed();
    // The text is tested again here, whatever state the button was in, and a refusal takes back
    // the checked state left by the click.
    if (!QDir::isAbsolutePath(typed)) {
        StartRecoveryButton->setChecked(false);
        StartRecoveryButton->setEnabled(false);
        return;
    }
    // Repeated separators and dot parts are resolved: "/mnt/a/../disk//" becomes "/mnt/disk". The
    // field shows the cleaned path before checkDestination runs, so the user sees the folder that
    // is being tested.
    const QString destination = QDir::cleanPath(typed);
    DestinationLineEdit->setText(destination);
    // An unset check lets the folder pass. On refusal the dialog stays open with the start button
    // enabled, so the user can try again or choose another folder.
    if (checkDestination && !checkDestination(destination)) {
        StartRecoveryButton->setChecked(false);
        return;
    }
    accept();
}

// A new dialog is made at each call; the choices last between calls because they live in
// GlobalApp.
void QSavingMainWindow::OnAdvanceSettings()
{
    auto* settings = new SavingSettingsWindow(this);
    settings->LoadZipOptions();
    settings->LoadDeletedFilter();
    settings->LoadFilterState();
    // runSettings takes the place of showing the dialog and has to be finished with it on return,
    // as it is deleted right after. On the other path openModal gets the dialog undeleted, with
    // this window as its parent.
    if (runSettings) {
        runSettings(settings);
        delete settings;
        return;
    }
    openModal(settings);
}
