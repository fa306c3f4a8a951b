/*
 * Builds and runs the form in which the user types a file signature by hand, and turns the checked
 * fields into one record for the catalogue. The constructor creates the widgets, places them for
 * the current language and sets the input limits; a language change renews texts, combo entries
 * and places. AddManualHeader drives the add: it checks the fields, fills a ManualSignature, and
 * appends it at once or after the answer about a known extension. The outcome goes to the caller's
 * callback, the reason for a refusal to the shared store.AddHeaderError.
 */
#include "settings/manual_header_form.h"

#include "core/global_app.h"
#include "settings/add_form_parts.h"
#include "settings/signature_catalogue.h"
#include "settings/signature_derivation.h"
#include "widgets/dialog_parts.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace {

constexpr int kFormWidth = 425;
constexpr int kFormHeight = 208;

// One language's places, in 96-DPI pixels.
struct ManualTable {
    ui::Rect96 signature, nameLabel, name, extLabel, ext, groupLabel, group, sizeLabel, size, unit, line, headerLabel,
        header, offsetLabel, offset;
};

// English: the instructions on the left, labels from x 125, the input column
// from x 260, 160 wide. The languages with longer labels move the column to
// x 289 and narrow it to 131.
constexpr ManualTable kEnglishTable = {
    {10, 1, 107, 210},   {125, 10, 130, 20},  {260, 10, 160, 20},  {125, 40, 130, 20},  {260, 40, 160, 20},
    {125, 70, 130, 20},  {260, 70, 160, 20},  {125, 100, 130, 20}, {260, 100, 90, 20},  {353, 100, 66, 20},
    {125, 122, 295, 16}, {125, 135, 130, 30}, {260, 140, 160, 20}, {125, 165, 130, 30}, {260, 170, 160, 20},
};
// Labels get 165 pixels instead of 130 and the fields pay for it: the column starts at 289 and 289
// + 131 ends at 420, the same right edge as the English 260 + 160. The size field shrinks to 61 so
// that it ends at 350 and the unit combo can stay at x 353.
constexpr ManualTable kGermanTable = {
    {10, 1, 107, 210},   {122, 10, 165, 20},  {289, 10, 131, 20},  {122, 40, 165, 20},  {289, 40, 131, 20},
    {122, 70, 165, 20},  {289, 70, 131, 20},  {122, 100, 165, 20}, {289, 100, 61, 20},  {353, 100, 66, 20},
    {122, 122, 298, 16}, {122, 135, 165, 30}, {289, 140, 131, 20}, {122, 165, 165, 30}, {289, 170, 131, 20},
};
// The three languages share the German places by copying them, so an edit of kGermanTable moves
// four languages.
constexpr ManualTable kFrenchTable = kGermanTable;
constexpr ManualTable kItalianTable = kFrenchTable;
constexpr ManualTable kSpanishTable = kFrenchTable;
constexpr ManualTable kChineseTable = kEnglishTable;
constexpr ManualTable kJapaneseTable = kEnglishTable;

const addform::LanguageTables<ManualTable> kManualTables = {kEnglishTable, kGermanTable,  kFrenchTable,  kItalianTable,
                                                            kSpanishTable, kChineseTable, kJapaneseTable};

template <typename T> T* makeField(QWidget* form, const char* name)
{
    auto* w = new T(form);
    w->setObjectName(QLatin1String(name));
    w->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
    return w;
}

} // namespace

namespace Ui {

// Creates the widgets without places, so applyLanguageTable must follow. The creation order is
// also the initial tab order, which the constructor then changes with setTabOrder.
void ManuallyAddHeader::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("ManuallyAddHeader"));
    form->resize(kFormWidth, kFormHeight);
    ui::fillBackground(form, QColor(253, 253, 253));

    SignatureLabel = addform::makeLabel(form, "SignatureLabel", 8);
    SignatureLabel->setWordWrap(true);
    SignatureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_2 = addform::makeLabel(form, "label_2", 8);
    SoftwareNameLineEdit = makeField<QLineEdit>(form, "SoftwareNameLineEdit");
    label_4 = addform::makeLabel(form, "label_4", 8);
    FileExtensionLineEdit = makeField<QLineEdit>(form, "FileExtensionLineEdit");
    label_3 = addform::makeLabel(form, "label_3", 8);
    GroupComboBox = makeField<QComboBox>(form, "GroupComboBox");
    label_5 = addform::makeLabel(form, "label_5", 8);
    MaxFileSizeLineEdit = makeField<QLineEdit>(form, "MaxFileSizeLineEdit");
    SizeComboBox = makeField<QComboBox>(form, "SizeComboBox");
    line = new QFrame(form);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    label_7 = addform::makeLabel(form, "label_7", 8);
    HeaderLineEdit = makeField<QLineEdit>(form, "HeaderLineEdit");
    label_9 = addform::makeLabel(form, "label_9", 8);
    AtOffsetLineEdit = makeField<QLineEdit>(form, "AtOffsetLineEdit");
    retranslateUi(form);
}

// Covers the title and the labels only. The combo entries are translated when they are added, so a
// language change needs fillCombos as well.
void ManuallyAddHeader::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("ManuallyAddHeader", "Quorvex Data Recovery"));
    SignatureLabel->setText(QCoreApplication::translate(
        "ManuallyAddHeader",
        "Specify signature by entering header (maximum of 8 bytes - Ex: 01 ff 0c d1 f4 00 03 05) in hexadecimal "
        "format.\n\nAlso specify its corresponding offset (between 0 and 511) in decimal format."));
    label_2->setText(QCoreApplication::translate("ManuallyAddHeader", "Software Name"));
    label_4->setText(QCoreApplication::translate("ManuallyAddHeader", "File Extension"));
    label_3->setText(QCoreApplication::translate("ManuallyAddHeader", "Group"));
    label_5->setText(QCoreApplication::translate("ManuallyAddHeader", "Max File Size"));
    label_7->setText(QCoreApplication::translate("ManuallyAddHeader", "Header \n(in hexadecimal)"));
    label_9->setText(QCoreApplication::translate("ManuallyAddHeader", "At offset \n(in decimal)"));
}

} // namespace Ui

// The list row is what the forms store as the group, so the texts may change with the language but
// the order may not: "Video" is row 2 and therefore group 3.
void FillGroupCombo(QComboBox* combo)
{
    // Index i is catalogue group i + 1 (SignatureGroupForListIndex).
    static const char* const kGroups[] = {
        QT_TRANSLATE_NOOP("SignatureGroups", "Application Files"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Document"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Video"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Text"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Audio"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Photos"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Archive"),
        QT_TRANSLATE_NOOP("SignatureGroups", "Miscellaneous"),
    };
    combo->clear();
    for (const char* g : kGroups)
        combo->addItem(QCoreApplication::translate("SignatureGroups", g));
    combo->setCurrentIndex(0);
}

void DeclineDuplicateExtension(QWidget* parent, std::function<void(bool declined)> answered)
{
    auto* dlg = new ExtendedMessageDlg(parent);
    dlg->YesButton->hide();
    dlg->NoButton->hide();
    dlg->ProceedButton->setText(QCoreApplication::translate("ManuallyAddHeaderWdgt", "Add New File Type Anyway"));
    dlg->ProceedButton->show();
    dlg->CancelButton->show();
    dlg->CancelButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    ui::widenButtonsToText({dlg->ProceedButton, dlg->CancelButton});
    writeMessage(dlg->textEdit,
                 QCoreApplication::translate("ManuallyAddHeaderWdgt", "File extension already exists in the list."),
                 QCoreApplication::translate(
                     "ManuallyAddHeaderWdgt",
                     "If file signature is different from the one that already exists in the list, you can "
                     "append the extension with new signature by clicking 'Add New File Type Anyway'."),
                 1);
    openModal(dlg, [dlg, answered = std::move(answered)](int) {
        // The dialog's result number is ignored and the checked states decide, so dlg must still
        // exist when this runs. If the question closes with neither button checked, false && true
        // gives false, which counts as not declined, and the add goes on.
        answered(dlg->CancelButton->isChecked() && !dlg->ProceedButton->isChecked());
    });
}

ManuallyAddHeaderWdgt::ManuallyAddHeaderWdgt(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    applyLanguageTable();
    // The catalogue's name field holds 259 characters.
    SoftwareNameLineEdit->setMaxLength(259);
    FileExtensionLineEdit->setMaxLength(10);
    // No bounds are set here because the allowed range depends on the unit combo; AddManualHeader
    // checks it in KB. Seven digits are enough for the upper limit in either unit, as 2048 MB is
    // 2097152 KB.
    MaxFileSizeLineEdit->setValidator(new QIntValidator(MaxFileSizeLineEdit));
    MaxFileSizeLineEdit->setMaxLength(7);
    // The pattern only limits the characters to hex digits and spaces. Whether they form a valid
    // header is checked on adding, by IsHeaderFormatInvalid.
    HeaderLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9A-Fa-f ]+$")), HeaderLineEdit));
    // Eight bytes of two digits with seven spaces between them: 16 + 7 = 23.
    HeaderLineEdit->setMaxLength(23);
    AtOffsetLineEdit->setValidator(new QIntValidator(0, 511, AtOffsetLineEdit));
    // The combos are left out of the chain, so Tab goes from the extension straight to the size
    // and from the size to the header.
    setTabOrder(SoftwareNameLineEdit, FileExtensionLineEdit);
    setTabOrder(FileExtensionLineEdit, MaxFileSizeLineEdit);
    setTabOrder(MaxFileSizeLineEdit, HeaderLineEdit);
    setTabOrder(HeaderLineEdit, AtOffsetLineEdit);
    fillCombos();
}

void ManuallyAddHeaderWdgt::fillCombos()
{
    FillGroupCombo(GroupComboBox);
    SizeComboBox->clear();
    // The rows are read by index: AddManualHeader takes row 1 as MB and anything else as KB.
    SizeComboBox->addItem(QCoreApplication::translate("ManuallyAddHeaderWdgt", "KB"));
    SizeComboBox->addItem(QCoreApplication::translate("ManuallyAddHeaderWdgt", "MB"));
    SizeComboBox->setCurrentIndex(0);
}

void ManuallyAddHeaderWdgt::applyLanguageTable()
{
    const ManualTable& t = kManualTables.current();
    ui::applyGeometryTable(this, kFormWidth, kFormHeight,
                           {{SignatureLabel, t.signature},
                            {label_2, t.nameLabel},
                            {SoftwareNameLineEdit, t.name},
                            {label_4, t.extLabel},
                            {FileExtensionLineEdit, t.ext},
                            {label_3, t.groupLabel},
                            {GroupComboBox, t.group},
                            {label_5, t.sizeLabel},
                            {MaxFileSizeLineEdit, t.size},
                            {SizeComboBox, t.unit},
                            {line, t.line},
                            {label_7, t.headerLabel},
                            {HeaderLineEdit, t.header},
                            {label_9, t.offsetLabel},
                            {AtOffsetLineEdit, t.offset}});
}

bool ManuallyAddHeaderWdgt::IsHeaderFormatInvalid() const
{
    return sigforms::IsHeaderTextInvalid(HeaderLineEdit->text());
}

bool ManuallyAddHeaderWdgt::ExtensionExists() const
{
    const QString ext = FileExtensionLineEdit->text().trimmed();
    // The stored 8-bit extension is widened for the comparison, and "JPG" in the field matches
    // "jpg" in a record. An empty catalogue gives false.
    for (const SignatureRecord& r : GlobalAppInstance().store.SignatureList)
        if (QString::fromLatin1(r.extension).compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Shows the reason, records that it has been shown, and keeps the form up for a correction. The
// result is always false, so callers can hand it straight to done or return it.
bool ManuallyAddHeaderWdgt::refuse(const QString& text, int paragraphs)
{
    ShowSmallMessage(text, paragraphs);
    GlobalAppInstance().store.AddHeaderError = AddHeaderFormReported;
    setVisible(true);
    return false;
}

// The order of the checks decides which single message the user sees when several fields are
// wrong: empty fields, then the size, the header's format, its end within the sector, and last the
// catalogue's own checks. Each direct exit calls done once; for a known extension the call is left
// to the answer.
void ManuallyAddHeaderWdgt::AddManualHeader(std::function<void(bool added)> done)
{
    const bool headerInvalid = IsHeaderFormatInvalid();
    const bool megabytes = SizeComboBox->currentIndex() == 1;
    // An empty field becomes 0 here without being reported as a bad size, since the test for empty
    // fields comes first.
    const std::uint64_t sizeKb =
        MaxFileSizeLineEdit->text().isEmpty() ? 0 : sigforms::SizeTextToKb(MaxFileSizeLineEdit->text(), megabytes);

    if (SoftwareNameLineEdit->text().isEmpty() || FileExtensionLineEdit->text().isEmpty() ||
        AtOffsetLineEdit->text().isEmpty() || MaxFileSizeLineEdit->text().isEmpty() || HeaderLineEdit->text().isEmpty())
        return done(refuse(QCoreApplication::translate("ManuallyAddHeaderWdgt", "Please fill all the entries"), 1));
    if (sizeKb < kMinSignatureSizeKb || sizeKb > kMaxSignatureSizeKb)
        return done(refuse(
            QCoreApplication::translate("ManuallyAddHeaderWdgt", "Please enter file size between 1 KB and 2048 MB"), 1));
    if (headerInvalid)
        return done(refuse(QCoreApplication::translate("ManuallyAddHeaderWdgt",
                                                       "Invalid format of header.\nFollow instructions in left pane."),
                           2));

    const QByteArray header = sigforms::DecodeHeaderText(HeaderLineEdit->text());
    bool offsetOk = false;
    // The sum below is taken in 64 bits so that a huge offset cannot wrap round and pass. An
    // offset of 510 with a 2-byte header gives 512 and is accepted; with 3 bytes it gives 513 and
    // is refused.
    const std::uint32_t offset = AtOffsetLineEdit->text().toUInt(&offsetOk);
    // The signature is compared within the first 512 bytes of a file.
    if (static_cast<std::uint64_t>(offsetOk ? offset : 0) + static_cast<std::uint64_t>(header.size()) > 512)
        return done(refuse(SignatureEditResult{SignatureEditError::HeaderOutsideSector}.message(), 1));

    // The fields are gathered into a value of their own, so the record can outlive this call while
    // the question is open.
    ManualSignature m;
    m.softwareName = SoftwareNameLineEdit->text();
    m.extension = FileExtensionLineEdit->text();
    m.offset = offsetOk ? offset : 0;
    m.header = header;
    m.maxSizeKb = sizeKb;
    m.groupIndex = GroupComboBox->currentIndex();
    if (!ExtensionExists()) {
        done(appendManual(m));
        return;
    }
    // The fields cannot change under the application-modal question.
    DeclineDuplicateExtension(this, [form = QPointer<ManuallyAddHeaderWdgt>(this), m, done](bool declined) {
        // The form can be destroyed while the question is open; the QPointer is then null, and
        // nothing is appended or shown.
        if (!form) {
            done(false);
            return;
        }
        if (declined) {
            form->setVisible(true);
            GlobalAppInstance().store.AddHeaderError = AddHeaderDuplicateDeclined;
            done(false);
            return;
        }
        done(form->appendManual(m));
    });
}

bool ManuallyAddHeaderWdgt::appendManual(const ManualSignature& m)
{
    // The editor is a temporary working on the application's catalogue. Its refusals go through
    // refuse, so they count as already reported, like the form's own.
    const SignatureEditResult result = SignatureCatalogueEditor(GlobalAppInstance()).AppendManual(m);
    if (!result.ok())
        return refuse(result.message(), 1);
    return true;
}

void ManuallyAddHeaderWdgt::ResetForm()
{
    GroupComboBox->setCurrentIndex(0);
    SizeComboBox->setCurrentIndex(0);
    SoftwareNameLineEdit->clear();
    FileExtensionLineEdit->clear();
    MaxFileSizeLineEdit->clear();
    HeaderLineEdit->clear();
    AtOffsetLineEdit->clear();
}

void ManuallyAddHeaderWdgt::keyPressEvent(QKeyEvent* e)
{
    // Escape goes on to the page and the dialog; other keys stop here.
    if (e->key() == Qt::Key_Escape)
        e->ignore();
    else
        e->accept();
}

void ManuallyAddHeaderWdgt::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        // Of the text fields just the name is cleared; the others keep what was typed. Both combos
        // go back to their first row.
        SoftwareNameLineEdit->clear();
        fillCombos();
        applyLanguageTable();
        return;
    }
    QWidget::changeEvent(e);
}
