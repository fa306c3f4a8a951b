/*
 * Builds the settings page with one tab for adding a file type and one for editing or removing
 * listed types. The Add tab holds two forms in one frame, and the radio buttons decide which one
 * shows and which one AddNewHeader hands the work to. The Edit tab fills a table from the
 * signature store each time it is opened. A click on a row sets SelectedTypeId and SelectedRow,
 * which the size and remove steps then use. Changes go through SignatureCatalogueEditor, and the
 * table is touched only after it reports success. Texts, places and table rows are set by separate
 * methods so that a language change can repeat the first two alone.
 */
#include "settings/advance_preference.h"

#include "core/global_app.h"
#include "settings/add_form_parts.h"
#include "settings/manual_header_form.h"
#include "settings/sample_header_form.h"
#include "settings/signature_catalogue.h"
#include "settings/signature_derivation.h"
#include "widgets/dialog_parts.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <iterator>

namespace {

// The page size that the rectangles below are drawn against. A rectangle outside it would be cut
// off: the tab widget, for example, ends at 8 + 457 = 465 across and 30 + 352 = 382 down.
constexpr int kPageWidth = 473;
constexpr int kPageHeight = 388;

// One language's places, in 96-DPI pixels (tab contents relative to their tab).
struct PageTable {
    // The tables fill these by position, so a new field must go in at the same place in each
    // table. The frame rectangle holds both Add forms, one over the other.
    ui::Rect96 top, tabs, dontKnow, know, line, frame, text, table, sizeLabel, sizeEdit, sizeUnit, editButton,
        removeButton;
};

// The two choices share one line here: the first spans 10 to 225 and the second starts at 232.
constexpr PageTable kEnglishTable = {
    {10, 4, 300, 22},   {8, 30, 457, 352},   {10, 8, 215, 20},    {232, 8, 210, 20},   {10, 34, 432, 1},
    {10, 42, 432, 212}, {8, 6, 436, 62},     {8, 70, 436, 186},   {8, 264, 150, 22},   {160, 264, 90, 22},
    {255, 264, 55, 22}, {272, 294, 81, 26},  {362, 294, 81, 26},
};
// Longer texts: the two choices stand one above the other, and the size
// row's label takes more room.
constexpr PageTable kGermanTable = {
    {10, 4, 300, 22},   {8, 30, 457, 352},   {10, 4, 432, 20},    {10, 24, 432, 20},   {10, 48, 432, 1},
    {10, 54, 432, 212}, {8, 4, 436, 78},     {8, 84, 436, 172},   {8, 264, 205, 22},   {215, 264, 80, 22},
    {300, 264, 55, 22}, {250, 294, 95, 26},  {350, 294, 95, 26},
};
// The copies take the whole German layout, so a change there moves the French, Italian and Spanish
// windows too. A language that needs its own places gets its own initialiser here.
constexpr PageTable kFrenchTable = kGermanTable;
constexpr PageTable kItalianTable = kGermanTable;
constexpr PageTable kSpanishTable = kGermanTable;
constexpr PageTable kChineseTable = kEnglishTable;
constexpr PageTable kJapaneseTable = kEnglishTable;

// The order must follow the members of LanguageTables. All seven entries have the same type, so
// the compiler would accept two swapped languages without a word.
const addform::LanguageTables<PageTable> kPageTables = {kEnglishTable, kGermanTable,  kFrenchTable,  kItalianTable,
                                                        kSpanishTable, kChineseTable, kJapaneseTable};

// The picture of each shipped TypeId under ":/images/Format/".
struct IconRange {
    // Both ends belong to the range; a single id has first equal to last.
    int first, last;
    const char* file;
};
// The ranges rise without gaps or overlaps from 0 to 235. The search takes the first match, so an
// overlapping entry added later in the list would never be reached for the shared ids.
constexpr IconRange kIconRanges[] = {
    {0, 1, "nikon_logo.png"}, {2, 3, "Canon_logo.png"}, {4, 4, "Olympus_logo.png"}, {5, 6, "sony_logo.png"},
    {7, 9, "Kodak-Logo.png"}, {10, 10, "fuji_logo.png"}, {11, 11, "Minolta_Logo.png"}, {12, 12, "pentax_logo.png"},
    {13, 13, "Sigma.png"}, {14, 14, "Jpg.png"}, {15, 16, "Tif.png"}, {17, 17, "Bmp.png"}, {18, 18, "Gif.png"},
    {19, 19, "Png_Logo.png"}, {20, 20, "XCF.png"}, {21, 21, "PAT.png"}, {22, 22, "Kodak-Logo.png"},
    {23, 23, "ARW.png"}, {24, 24, "DNG.png"}, {25, 25, "PSP.png"}, {26, 26, "PCT.png"}, {27, 27, "RAW.png"},
    {28, 28, "MOS.png"}, {29, 29, "WAV.png"}, {30, 30, "AIFF.png"}, {31, 31, "RPS.png"}, {32, 32, "MIDI.png"},
    {33, 33, "MP4.png"}, {34, 34, "AU.png"}, {35, 35, "OGG.png"}, {36, 36, "WMV.png"}, {37, 38, "AAC.png"},
    {39, 39, "RFL.png"}, {40, 40, "RNS.png"}, {41, 41, "RA.png"}, {42, 42, "RealMedia.png"}, {43, 46, "MP3.png"},
    {47, 47, "AVI.png"}, {48, 48, "WMV.png"}, {49, 49, "MP4.png"}, {50, 58, "MOV.png"}, {59, 60, "MP4.png"},
    {61, 61, "img_MXF.png"}, {62, 62, "MKV.png"}, {63, 63, "MTS.png"}, {64, 64, "DIVX.png"}, {65, 65, "OGM.png"},
    {66, 66, "MOI.png"}, {67, 67, "VOB.png"}, {68, 69, "MPEG.png"}, {70, 70, "img_rtf.png"}, {71, 72, "img_doc.png"},
    {73, 73, "img_cwk.png"}, {74, 74, "img_pdf.png"}, {75, 75, "img_fla.png"}, {76, 76, "img_psd.png"},
    {77, 77, "img_ai.png"}, {78, 79, "img_eps.png"}, {80, 80, "img_ai.png"}, {81, 81, "img_indd.png"},
    {82, 83, "img_swf.png"}, {84, 84, "img_flv.png"}, {85, 85, "img_c.png"}, {86, 86, "img_ics.png"},
    {87, 88, "img_iphoto.png"}, {89, 89, "img_scpt.png"}, {90, 91, "img_mail.png"}, {92, 92, "img_zip.png"},
    {93, 94, "img_sit.png"}, {95, 95, "img_sitx.png"}, {96, 96, "img_bz2.png"}, {97, 97, "img_rar.png"},
    {98, 98, "img_hqx.png"}, {99, 99, "img_qbb.png"}, {100, 100, "img_nbp.png"}, {101, 101, "img_tax.png"},
    {102, 102, "ERF.png"}, {103, 106, "img_html.png"}, {107, 123, "img_qxp.png"}, {124, 125, "img_qbb.png"},
    {126, 126, "MOV.png"}, {127, 129, "img_FileMaker.png"}, {130, 149, "img_AppleMail.png"}, {150, 150, "DNG.png"},
    {151, 156, "img_Freehand.png"}, {157, 158, "img_PostScript.png"}, {159, 159, "img_CoralPresentation.png"},
    {160, 160, "img_Encore.png"}, {161, 161, "img_iTunes.png"}, {162, 162, "MCD.png"},
    {163, 163, "img_VectorWorks.png"}, {164, 164, "img_MUS.png"}, {165, 165, "img_LotusNotes.png"},
    {166, 166, "img_PMD.png"}, {167, 167, "img_Ptf.png"}, {168, 168, "img_qxp.png"}, {169, 169, "MOS.png"},
    {170, 170, "AIFF.png"}, {171, 173, "MP3.png"}, {174, 174, "MOS.png"}, {175, 175, "img_MDB.png"},
    {176, 176, "img_ACCDB.png"}, {177, 177, "img_WPD.png"}, {178, 178, "img_SDW.png"}, {179, 179, "img_WK1.png"},
    {180, 180, "img_WK3.png"}, {181, 181, "img_WK4.png"}, {182, 182, "img_FM3.png"}, {183, 183, "img_FMT.png"},
    {184, 184, "img_INDT.png"}, {185, 185, "img_WP.png"}, {186, 186, "img_CDR.png"}, {187, 187, "img_CPT.png"},
    {188, 188, "img_VD.png"}, {189, 189, "img_DWG.png"}, {190, 190, "img_DS4.png"}, {191, 191, "img_DRW.png"},
    {192, 192, "img_PGM.png"}, {193, 193, "img_PPM.png"}, {194, 194, "img_PCX.png"}, {195, 195, "img_MNG.png"},
    {196, 196, "img_MSP.png"}, {197, 197, "img_WMF.png"}, {198, 198, "img_WPG.png"}, {199, 199, "img_EMF.png"},
    {200, 200, "img_ANI.png"}, {201, 201, "img_AVS.png"}, {202, 202, "img_DVM.png"}, {203, 203, "img_QT.png"},
    {204, 204, "img_ANM.png"}, {205, 205, "img_SMJPEG.png"}, {206, 206, "img_SCR.png"}, {207, 207, "img_FLC.png"},
    {208, 208, "img_CLK.png"}, {209, 209, "img_M3D.png"}, {210, 210, "img_CDA.png"}, {211, 211, "img_PST.png"},
    {212, 212, "img_DBX.png"}, {213, 213, "img_NTF.png"}, {214, 214, "img_EML.png"}, {215, 215, "img_DCI.png"},
    {216, 216, "img_ARJ.png"}, {217, 217, "img_CAB.png"}, {218, 218, "img_7z.png"}, {219, 219, "img_LZA.png"},
    {220, 220, "img_RPM.png"}, {221, 221, "img_TAR.png"}, {222, 222, "img_MHT.png"}, {223, 223, "img_MHTML.png"},
    {224, 224, "img_ASPX.png"}, {225, 225, "img_JSP.png"}, {226, 226, "img_PHP.png"}, {227, 227, "img_DBF.png"},
    {228, 228, "img_QDF.png"}, {229, 229, "img_QSD.png"}, {230, 230, "img_ABD.png"}, {231, 231, "img_CBK.png"},
    {232, 232, "img_CAS.png"}, {233, 233, "img_CHM.png"}, {234, 234, "img_HLP.png"}, {235, 235, "img_ANI.png"},
};

// The id column is hidden from the user but is the only link from a table row back to its
// signature record.
constexpr int kIdColumn = 3;
constexpr int kSizeColumn = 2;

// The context name must match the one in the translation files. With another name, Qt finds no
// translation and returns the English source text.
QString pageText(const char* text)
{
    return QCoreApplication::translate("AdvancePreferenceWdgt", text);
}

// The Edit table's header and indicator pictures of the image set.
QString editTableStyleSheet()
{
    // Without an image set there are no pictures to point to, so only the scroll bar style is
    // used.
    const QString set = ui::imageSetFolder();
    if (set.isEmpty())
        return GlobalAppInstance().ui.ScrollBarStyleSheet;
    // The header height follows the image set: 20 pixels for 96-DPI, 25 for 120-DPI and 30 for any
    // other set.
    const int header = set == QLatin1String("96-DPI") ? 20 : set == QLatin1String("120-DPI") ? 25 : 30;
    // The set name fills both %1 places and the height fills %2. The scroll bar style is joined on
    // after the arg calls, so a percent sign in it is not taken for a place marker.
    return QStringLiteral("QHeaderView::section{background-color: white; border: 0px; height: %2px;}"
                          "QTableView::indicator:checked {image: url(:/images/Resources/%1/img_SelectCheckBox.png);}"
                          "QTableView::indicator:unchecked {image: url(:/images/Resources/%1/img_UnSelectCheckBox.png);}")
               .arg(set)
               .arg(header) +
           GlobalAppInstance().ui.ScrollBarStyleSheet;
}

// Leaving out the editable flag keeps a double click from opening a cell editor; sizes change only
// through the Edit Size button. The caller owns the item until setItem hands it to the table.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Returns the first record with this id, or null if there is none. The pointer leads into the
// store's own list, so use it at once and do not keep it over a reload or an edit of the
// catalogue.
const SignatureRecord* recordOf(int typeId)
{
    for (const SignatureRecord& r : GlobalAppInstance().store.SignatureList)
        if (r.typeId == typeId)
            return &r;
    return nullptr;
}

} // namespace

namespace Ui {

// Creates the widgets and their fonts but gives the children no places; applyLanguageTable must
// run afterwards. Each child has a Qt parent that deletes it, so the page needs no clean-up of its
// own.
void AdvancePreferenceWdgt::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("AdvancePreferenceWdgt"));
    page->resize(kPageWidth, kPageHeight);
    ui::fillBackground(page, QColor(253, 253, 253));

    AddHeaderTopLabel = new QLabel(page);
    AddHeaderTopLabel->setObjectName(QStringLiteral("AddHeaderTopLabel"));
    QFont bold = ui::uiFont(QStringLiteral("Segoe UI"), 10);
    bold.setBold(true);
    AddHeaderTopLabel->setFont(bold);
    ui::setTextColours(AddHeaderTopLabel, QColor(70, 70, 70), QColor(120, 120, 120));

    tabWidget = new QTabWidget(page);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 9));
    AddHeaderTab = new QWidget;
    AddHeaderTab->setObjectName(QStringLiteral("AddHeaderTab"));
    EditHeaderTab = new QWidget;
    EditHeaderTab->setObjectName(QStringLiteral("EditHeaderTab"));
    // The order fixes the indexes: 0 is Add and 1 is Edit. retranslateUi and OnTabWidgetClicked
    // use these numbers. addTab also takes ownership of the two pages, which were made without a
    // parent.
    tabWidget->addTab(AddHeaderTab, QString());
    tabWidget->addTab(EditHeaderTab, QString());

    const QFont plain = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    // Both buttons have the same parent, which makes Qt treat them as one exclusive group:
    // checking one unchecks the other.
    DonotKnowRadioButton = new QRadioButton(AddHeaderTab);
    DonotKnowRadioButton->setObjectName(QStringLiteral("DonotKnowRadioButton"));
    KnowRadioButton = new QRadioButton(AddHeaderTab);
    KnowRadioButton->setObjectName(QStringLiteral("KnowRadioButton"));
    for (QRadioButton* b : {DonotKnowRadioButton, KnowRadioButton})
        b->setFont(plain);
    label_5 = new QLabel(AddHeaderTab);
    label_5->setObjectName(QStringLiteral("label_5"));
    // Stretches the line picture to the label's rectangle, which is 432 by 1 in both layouts.
    label_5->setScaledContents(true);
    label_5->setPixmap(QPixmap(QStringLiteral(":/images/img_MainPageLine.png")));
    frame = new QFrame(AddHeaderTab);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);

    label = addform::makeLabel(EditHeaderTab, "label", 9);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tableWidget = new QTableWidget(EditHeaderTab);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    EditSizeButton = new QPushButton(EditHeaderTab);
    EditSizeButton->setObjectName(QStringLiteral("EditSizeButton"));
    NewSizeLabel = addform::makeLabel(EditHeaderTab, "NewSizeLabel", 9);
    NewSizelineEdit = new QLineEdit(EditHeaderTab);
    NewSizelineEdit->setObjectName(QStringLiteral("NewSizelineEdit"));
    NewSizeComboBox = new QComboBox(EditHeaderTab);
    NewSizeComboBox->setObjectName(QStringLiteral("NewSizeComboBox"));
    RemoveButton = new QPushButton(EditHeaderTab);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    for (QWidget* w : std::initializer_list<QWidget*>{NewSizelineEdit, NewSizeComboBox, EditSizeButton, RemoveButton})
        w->setFont(plain);
    retranslateUi(page);
}

// Covers the fixed texts only. The size units and the table's column titles have their own
// methods, which changeEvent calls after this one.
void AdvancePreferenceWdgt::retranslateUi(QWidget* page)
{
    page->setWindowTitle(pageText("Quorvex Data Recovery"));
    AddHeaderTopLabel->setText(pageText("<html><head/><body><p>Add or Edit File Type:</p></body></html>"));
    tabWidget->setTabText(0, pageText("Add File Type"));
    tabWidget->setTabText(1, pageText("Edit File Type"));
    DonotKnowRadioButton->setText(pageText("I don't know how to add file type"));
    KnowRadioButton->setText(pageText("I know how to add file type"));
    label->setText(pageText("Using 'Edit Size' button, edit the average size of a file type if listed here. Not "
                            "applicable to file types that support exact file size recovery.\nYou can delete user "
                            "defined file types using 'Remove' button."));
    EditSizeButton->setText(pageText("Edit Size"));
    NewSizeLabel->setText(pageText("Put New Average Size"));
    RemoveButton->setText(pageText("Remove"));
}

} // namespace Ui

// The order matters: the widgets must exist before they are placed, and the two forms need the
// frame as their parent. The start state is set last, with the first form shown and the edit
// controls off until a row is clicked.
AdvancePreference::AdvancePreference(QWidget* parent) : QWidget(parent)
{
    form.setupUi(this);
    applyLanguageTable();

    QTableWidget* t = form.tableWidget;
    t->setColumnCount(4);
    // At 96 DPI the three visible columns take 222 + 85 + 99 = 406 of the table's 436 pixels.
    t->setColumnWidth(0, ui::scaled(222));
    t->setColumnWidth(1, ui::scaled(85));
    t->setColumnWidth(2, ui::scaled(99));
    t->setColumnHidden(kIdColumn, true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAlternatingRowColors(false);
    t->verticalHeader()->hide();
    t->setStyleSheet(editTableStyleSheet());
    t->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
    setHeaderLabels();
    const QString button = ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"), true);
    form.EditSizeButton->setStyleSheet(button);
    form.RemoveButton->setStyleSheet(button);

    // Both forms lie at the same spot in the frame, so exactly one may be visible at a time. Code
    // that shows one must hide the other.
    SampleForm = new AddHeaderAdvancedWdgt(form.frame);
    ManualForm = new ManuallyAddHeaderWdgt(form.frame);
    SampleForm->move(0, 0);
    ManualForm->move(0, 0);

    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged and would run the slot on a half-built page.
    connect(form.tabWidget, &QTabWidget::currentChanged, this, &AdvancePreference::OnTabWidgetClicked);
    // The clicked signal comes only from the user, not from setChecked, so the slots can set the
    // buttons themselves without being called again.
    connect(form.DonotKnowRadioButton, &QRadioButton::clicked, this, &AdvancePreference::OnShowDontKnowWidget);
    connect(form.KnowRadioButton, &QRadioButton::clicked, this, &AdvancePreference::OnShowKnowWidget);
    connect(t, &QTableWidget::itemClicked, this, &AdvancePreference::OnItemSelectionChanged);
    connect(form.EditSizeButton, &QPushButton::clicked, this, &AdvancePreference::OnEditSize);
    connect(form.RemoveButton, &QPushButton::clicked, this, &AdvancePreference::OnRemoveHeaderListEntry);
    // The page listens to its own signal. Both ends live in one thread, so the table cell is
    // updated during the emit, before OnEditSize goes on to clear the selection.
    connect(this, &AdvancePreference::EditHeaderListSize, this, &AdvancePreference::AppendSizeInHeader);

    form.DonotKnowRadioButton->setChecked(true);
    SampleForm->show();
    ManualForm->hide();
    form.EditSizeButton->setEnabled(false);
    form.RemoveButton->setEnabled(false);
    fillSizeUnits();
    hideSizeWidgets();
}

AdvancePreference::~AdvancePreference() = default;

// Run at start and again on a language change, since German, for example, stacks the two choices
// and widens the size label from 150 to 205.
void AdvancePreference::applyLanguageTable()
{
    const PageTable& p = kPageTables.current();
    ui::applyGeometryTable(this, kPageWidth, kPageHeight,
                           {{form.AddHeaderTopLabel, p.top},
                            {form.tabWidget, p.tabs},
                            {form.DonotKnowRadioButton, p.dontKnow},
                            {form.KnowRadioButton, p.know},
                            {form.label_5, p.line},
                            {form.frame, p.frame},
                            {form.label, p.text},
                            {form.tableWidget, p.table},
                            {form.NewSizeLabel, p.sizeLabel},
                            {form.NewSizelineEdit, p.sizeEdit},
                            {form.NewSizeComboBox, p.sizeUnit},
                            {form.EditSizeButton, p.editButton},
                            {form.RemoveButton, p.removeButton}});
}

// Clears first because a language change calls it again and would otherwise double the entries.
// The order counts: ApplyEditedSize reads index 1 as MB.
void AdvancePreference::fillSizeUnits()
{
    form.NewSizeComboBox->clear();
    form.NewSizeComboBox->addItem(pageText("KB"));
    form.NewSizeComboBox->addItem(pageText("MB"));
    form.NewSizeComboBox->setCurrentIndex(0);
}

void AdvancePreference::setHeaderLabels()
{
    form.tableWidget->setHorizontalHeaderLabels(
        {pageText("File Type"), pageText("Extension"), pageText("Size(KB)"), pageText("Id")});
}

void AdvancePreference::hideSizeWidgets()
{
    form.NewSizeLabel->hide();
    form.NewSizelineEdit->hide();
    form.NewSizeComboBox->hide();
}

// Passes the callback to the form whose button is checked, and that form then reports the outcome.
// If neither is checked, the callback gets false at once, so it must not be an empty function.
void AdvancePreference::AddNewHeader(std::function<void(bool added)> done)
{
    if (form.KnowRadioButton->isChecked())
        ManualForm->AddManualHeader(std::move(done));
    else if (form.DonotKnowRadioButton->isChecked())
        SampleForm->AddSampleHeader(std::move(done));
    else
        done(false);
}

// Unlike the radio button slots, this resets both forms, so nothing typed in the hidden one
// remains for the next visit.
void AdvancePreference::ResetAddHeaderPage()
{
    // Checking this button already unchecks the other. Qt refuses to uncheck the checked button of
    // an exclusive group directly, so the next line could not do the switch alone.
    form.DonotKnowRadioButton->setChecked(true);
    form.KnowRadioButton->setChecked(false);
    ManualForm->hide();
    ManualForm->ResetForm();
    SampleForm->OnReset();
    SampleForm->show();
}

void AdvancePreference::OnShowDontKnowWidget()
{
    form.DonotKnowRadioButton->setChecked(true);
    form.KnowRadioButton->setChecked(false);
    ManualForm->hide();
    SampleForm->OnReset();
    SampleForm->show();
}

// The form is reset before it is shown, so each click on this choice starts it afresh, even when
// it was already open.
void AdvancePreference::OnShowKnowWidget()
{
    form.DonotKnowRadioButton->setChecked(false);
    form.KnowRadioButton->setChecked(true);
    SampleForm->hide();
    ManualForm->ResetForm();
    ManualForm->show();
}

// The signal tells the owner whether its add button applies to the open tab. Opening the Edit tab
// drops the old selection before the table is refilled, because row numbers from the earlier fill
// may no longer fit. Other indexes, such as -1 for no tab, are ignored.
void AdvancePreference::OnTabWidgetClicked(int index)
{
    if (index == 0) {
        Q_EMIT AddFileTypeButtonVisible(true);
        return;
    }
    if (index != 1)
        return;
    hideSizeWidgets();
    form.EditSizeButton->setEnabled(false);
    form.RemoveButton->setEnabled(false);
    form.tableWidget->clearSelection();
    Q_EMIT AddFileTypeButtonVisible(false);
    FillEditHeaderTable();
}

// User-defined records are listed whatever their main-entry flag. A built-in type appears only
// through its main entry and only if its id is named here: 40 is listed, 41 is not, and 175 to 236
// all are.
bool AdvancePreference::IsListedForEdit(std::uint8_t typeId, bool builtIn, bool mainEntry)
{
    if (!builtIn)
        return true;
    if (!mainEntry)
        return false;
    switch (typeId) {
    case 21: case 40: case 70: case 83: case 85: case 96: case 101:
        return true;
    default:
        return typeId >= 175 && typeId <= 236;
    }
}

void AdvancePreference::FillEditHeaderTable()
{
    // Read again so that the table shows the file; the selection in memory
    // stays (it reaches the file when the dialog closes).
    SignatureCatalogueEditor(GlobalAppInstance()).ReloadSignaturesByPosition();
    QTableWidget* t = form.tableWidget;
    t->setIconSize(QSize(ui::scaled(16), ui::scaled(16)));
    // Rows are appended at rowCount below, so the old ones must go first or each visit would add
    // the list again. This also deletes the old items, so no pointer to them may be kept.
    t->setRowCount(0);
    t->clearContents();
    const QSize hint(ui::scaled(24), ui::scaled(24));
    for (const SignatureRecord& r : GlobalAppInstance().store.SignatureList) {
        if (!IsListedForEdit(r.typeId, r.builtIn != 0, r.isMainEntry != 0))
            continue;
        const int row = t->rowCount();
        t->setRowCount(row + 1);
        auto* name = readOnlyItem(QString::fromLatin1(r.typeName));
        name->setIcon(TypeIcon(r.typeId));
        auto* ext = readOnlyItem(QString::fromLatin1(r.extension));
        auto* size = readOnlyItem(QString::number(r.maxSizeKb));
        for (QTableWidgetItem* i : {name, ext, size})
            i->setSizeHint(hint);
        t->setItem(row, 0, name);
        t->setItem(row, 1, ext);
        t->setItem(row, kSizeColumn, size);
        // OnItemSelectionChanged reads this text back as a number to find the record, so it must
        // stay the plain id.
        t->setItem(row, kIdColumn, readOnlyItem(QString::number(r.typeId)));
    }
    setHeaderLabels();
}

// Turns the clicked row into SelectedRow and SelectedTypeId, on which the edit and remove steps
// rely. Remove is enabled only for a record that is found and not built in.
void AdvancePreference::OnItemSelectionChanged(QTableWidgetItem* item)
{
    if (!item)
        return;
    QTableWidget* t = form.tableWidget;
    SelectedTypeId = 0;
    const QList<QTableWidgetItem*> selected = t->selectedItems();
    SelectedRow = selected.isEmpty() ? item->row() : selected.first()->row();
    if (const QTableWidgetItem* id = t->item(SelectedRow, kIdColumn); id && !id->text().isEmpty())
        SelectedTypeId = id->text().toInt();
    const SignatureRecord* r = recordOf(SelectedTypeId);
    form.RemoveButton->setEnabled(r && r->builtIn == 0);
    form.EditSizeButton->setEnabled(true);
    form.NewSizelineEdit->setText(r ? QString::number(r->maxSizeKb) : QString());
    // The box was just filled with the size in KB, so the unit must match. With MB left over from
    // before, an unchanged 2048 would be taken as megabytes.
    form.NewSizeComboBox->setCurrentIndex(0);
    form.NewSizeLabel->show();
    form.NewSizelineEdit->show();
    form.NewSizeComboBox->show();
}

// If the size is refused, the row, the text and the buttons stay as they are, so the user can
// correct the entry.
void AdvancePreference::OnEditSize()
{
    if (!ApplyEditedSize())
        return;
    form.tableWidget->clearSelection();
    form.EditSizeButton->setEnabled(false);
    form.RemoveButton->setEnabled(false);
    hideSizeWidgets();
}

// Checks for an empty text, then the range, then the id, and only then changes the catalogue. The
// signal that updates the table is sent last, so a failed edit leaves the shown size alone.
bool AdvancePreference::ApplyEditedSize()
{
    const QString text = form.NewSizelineEdit->text().trimmed();
    if (text.isEmpty()) {
        ShowSmallMessage(pageText("Please fill the file size"), 1);
        setVisible(true);
        return false;
    }
    const std::uint64_t sizeKb = sigforms::SizeTextToKb(text, form.NewSizeComboBox->currentIndex() == 1);
    if (sizeKb < kMinSignatureSizeKb || sizeKb > kMaxSignatureSizeKb) {
        ShowSmallMessage(pageText("Please enter file size between 1 KB and 2048 MB"), 1);
        setVisible(true);
        return false;
    }
    // The id must fit a byte before the cast below. Without this check 256 would turn into 0 and
    // the edit would go to another type.
    if (SelectedTypeId < 0 || SelectedTypeId > 255)
        return false;
    const SignatureEditResult result =
        SignatureCatalogueEditor(GlobalAppInstance()).ApplyEditedSize(static_cast<std::uint8_t>(SelectedTypeId), sizeKb);
    if (!result.ok()) {
        // The old catalogue stays; the table keeps showing its size.
        ShowSmallMessage(result.message(), 1);
        setVisible(true);
        return false;
    }
    // The range check keeps this cast from losing digits: the 2048 MB named in the message are
    // 2,097,152 KB, which fits even a 32-bit ulong.
    Q_EMIT EditHeaderListSize(static_cast<ulong>(sizeKb));
    return true;
}

// Replaces the one cell instead of refilling the table, so SelectedRow must still be the clicked
// row. setItem deletes the old item, and the new one takes its size hint from the name cell.
void AdvancePreference::AppendSizeInHeader(ulong sizeKb)
{
    form.tableWidget->setItem(SelectedRow, kSizeColumn, readOnlyItem(QString::number(sizeKb)));
    if (QTableWidgetItem* name = form.tableWidget->item(SelectedRow, 0))
        form.tableWidget->item(SelectedRow, kSizeColumn)->setSizeHint(name->sizeHint());
    form.tableWidget->clearSelection();
    form.EditSizeButton->setEnabled(false);
}

// On failure the row stays and the message is shown. On success both buttons go off, because
// SelectedTypeId still holds the removed id until the next click sets a new one.
void AdvancePreference::OnRemoveHeaderListEntry()
{
    if (SelectedTypeId < 0 || SelectedTypeId > 255)
        return;
    const SignatureEditResult result =
        SignatureCatalogueEditor(GlobalAppInstance()).RemoveSignature(static_cast<std::uint8_t>(SelectedTypeId));
    if (!result.ok()) {
        ShowSmallMessage(result.message(), 1);
        setVisible(true);
        return;
    }
    form.tableWidget->removeRow(SelectedRow);
    form.tableWidget->clearSelection();
    hideSizeWidgets();
    form.EditSizeButton->setEnabled(false);
    form.RemoveButton->setEnabled(false);
    Q_EMIT AddFileTypeButtonVisible(false);
    FillEditHeaderTable();
}

// For example, 45 falls into the range 43 to 46 and gives MP3.png. User-defined ids, negative ids
// and ids without a range, such as 236, get the general file picture.
QString AdvancePreference::TypeIconPath(int typeId)
{
    if (typeId >= 0 && typeId < kFirstUserTypeId)
        for (const IconRange& r : kIconRanges)
            if (typeId >= r.first && typeId <= r.last)
                return QStringLiteral(":/images/Format/") + QLatin1String(r.file);
    return QStringLiteral(":/images/Resources/96-DPI/img_FileInfo.png");
}

QIcon AdvancePreference::TypeIcon(int typeId)
{
    QIcon icon;
    // The cast drops any fraction: a scale of 1.25 gives 60. The table draws the icon smaller, at
    // the icon size set in FillEditHeaderTable.
    const int side = static_cast<int>(48 * GlobalAppInstance().ui.DpiScale);
    icon.addFile(TypeIconPath(typeId), QSize(side, side), QIcon::Normal, QIcon::On);
    return icon;
}

// Repeats the language-dependent steps of the constructor. The layout is applied again too, as the
// new language may use another table. The rows keep their contents, which come from the catalogue
// and are not translated.
void AdvancePreference::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        form.retranslateUi(this);
        fillSizeUnits();
        setHeaderLabels();
        applyLanguageTable();
    }
    QWidget::changeEvent(e);
}
