/*
 * Derives a file signature from sample files the user picks and adds it to the catalogue. Chosen
 * files pass a filter into SampleFiles, and a signal puts each accepted one into the visible list;
 * SampleItemCount counts those rows, so the two must be filled and cleared together.
 * AddSampleHeader then reads the start of each sample, looks for bytes they share and fills
 * DerivedSignature, from which WriteSampleHeader makes the record after checking the size and
 * asking about a known extension. The result goes to the caller's callback, at once or after the
 * answer.
 */
#include "settings/sample_header_form.h"

#include "core/global_app.h"
#include "settings/add_form_parts.h"
#include "settings/manual_header_form.h"
#include "widgets/dialog_parts.h"
#include "widgets/file_dialogs.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

constexpr int kFormWidth = 425;
constexpr int kFormHeight = 208;

struct SampleTable {
    ui::Rect96 label, list, add, reset, groupLabel, group, sizeLabel, size, unit;
};

// English: the instruction across the top, the sample list with its two
// buttons, then the group and the average size. The languages with longer
// labels give the labels more room and the fields less.
constexpr SampleTable kEnglishTable = {
    {5, 4, 401, 41},     {5, 48, 320, 112}, {335, 48, 81, 26},  {335, 80, 81, 26},  {5, 166, 130, 20},
    {140, 166, 150, 20}, {5, 188, 130, 20}, {140, 188, 80, 20}, {224, 188, 66, 20},
};
// The labels grow from 130 to 175 pixels and push the fields from x 140 to 185. The fields keep
// their widths, so the right edge moves too: 185 + 150 and 269 + 66 both end at 335, where English
// ends at 290.
constexpr SampleTable kGermanTable = {
    {5, 4, 411, 41},     {5, 48, 320, 112}, {335, 48, 81, 26},  {335, 80, 81, 26},  {5, 166, 175, 20},
    {185, 166, 150, 20}, {5, 188, 175, 20}, {185, 188, 80, 20}, {269, 188, 66, 20},
};
constexpr SampleTable kFrenchTable = kGermanTable;
constexpr SampleTable kItalianTable = kFrenchTable;
constexpr SampleTable kSpanishTable = kFrenchTable;
constexpr SampleTable kChineseTable = kEnglishTable;
constexpr SampleTable kJapaneseTable = kEnglishTable;

const addform::LanguageTables<SampleTable> kSampleTables = {kEnglishTable, kGermanTable,  kFrenchTable,  kItalianTable,
                                                            kSpanishTable, kChineseTable, kJapaneseTable};

QPushButton* makeButton(QWidget* form, const char* name)
{
    auto* b = new QPushButton(form);
    b->setObjectName(QLatin1String(name));
    b->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
    // Clicking a button leaves the keyboard focus in the field that had it, and Tab passes the
    // buttons by.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

namespace Ui {

void AdvancedAddHeader::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("AdvancedAddHeader"));
    form->resize(kFormWidth, kFormHeight);
    ui::fillBackground(form, QColor(253, 253, 253));

    label = addform::makeLabel(form, "label", 9);
    label->setWordWrap(true);
    listWidget = new QListWidget(form);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    AddButton = makeButton(form, "AddButton");
    ResetButton = makeButton(form, "ResetButton");
    label_3 = addform::makeLabel(form, "label_3", 9);
    GroupComboBox = new QComboBox(form);
    GroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
    label_2 = addform::makeLabel(form, "label_2", 9);
    lineEdit = new QLineEdit(form);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    comboBox = new QComboBox(form);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    retranslateUi(form);
}

void AdvancedAddHeader::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("AdvancedAddHeader", "Quorvex Data Recovery"));
    label->setText(QCoreApplication::translate(
        "AdvancedAddHeader", "<html><head/><body><p>To add a new file type add 10 or more sample files using 'Add' "
                             "button. The software will identify the file signature for you.</p></body></html>"));
    AddButton->setText(QCoreApplication::translate("AdvancedAddHeader", "Add"));
    ResetButton->setText(QCoreApplication::translate("AdvancedAddHeader", "Reset"));
    label_3->setText(QCoreApplication::translate("AdvancedAddHeader", "Select Group:"));
    label_2->setText(QCoreApplication::translate("AdvancedAddHeader", "Put  Average File Size:"));
}

} // namespace Ui

AddHeaderAdvancedWdgt::AddHeaderAdvancedWdgt(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    applyLanguageTable();
    // Has to run before the next line: filling the combos selects KB, and the form starts at 5 MB.
    fillCombos();
    comboBox->setCurrentIndex(1);
    const QFont small = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    GroupComboBox->setFont(small);
    comboBox->setFont(small);
    lineEdit->setFont(small);
    lineEdit->setText(QStringLiteral("5"));
    lineEdit->setValidator(new QIntValidator(lineEdit));
    lineEdit->setMaxLength(7);
    listWidget->clear();
    listWidget->setStyleSheet(GlobalAppInstance().ui.ScrollBarStyleSheet);
    SampleFiles.clear();
    const QString button = ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"));
    AddButton->setStyleSheet(button);
    ResetButton->setStyleSheet(button);
    connect(ResetButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgt::OnReset);
    connect(AddButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgt::OnAdd);
    // Sender and receiver are the same object in the same thread, so the slot runs inside the emit
    // and a row exists before AddChosenFiles shows its messages.
    connect(this, &AddHeaderAdvancedWdgt::AddItemInListWidget, this, &AddHeaderAdvancedWdgt::EnterItemInListWidget);
}

AddHeaderAdvancedWdgt::~AddHeaderAdvancedWdgt() = default;

void AddHeaderAdvancedWdgt::fillCombos()
{
    FillGroupCombo(GroupComboBox);
    comboBox->clear();
    comboBox->addItem(QCoreApplication::translate("AddHeaderAdvancedWdgt", "KB"));
    comboBox->addItem(QCoreApplication::translate("AddHeaderAdvancedWdgt", "MB"));
    comboBox->setCurrentIndex(0);
}

void AddHeaderAdvancedWdgt::applyLanguageTable()
{
    const SampleTable& t = kSampleTables.current();
    ui::applyGeometryTable(this, kFormWidth, kFormHeight,
                           {{label, t.label},
                            {listWidget, t.list},
                            {AddButton, t.add},
                            {ResetButton, t.reset},
                            {label_3, t.groupLabel},
                            {GroupComboBox, t.group},
                            {label_2, t.sizeLabel},
                            {lineEdit, t.size},
                            {comboBox, t.unit}});
}

// Returns to the constructor's starting values. The path list, the visible rows and the count go
// together; if one were left, the number of missing samples reported by AddSampleHeader would no
// longer fit.
void AddHeaderAdvancedWdgt::OnReset()
{
    GroupComboBox->setCurrentIndex(0);
    comboBox->setCurrentIndex(1);
    lineEdit->setText(QStringLiteral("5"));
    SampleFiles.clear();
    listWidget->clear();
    SampleItemCount = 0;
}

void AddHeaderAdvancedWdgt::OnAdd()
{
    // The platform's own dialog in English, Qt's (translated) one otherwise.
    const QFileDialog::Options options =
        ui::tableLanguage() == ui::Language::English ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog;
    // The chooser answers once closed; the form may be gone by then.
    ui::askOpenFileNames(this,
                         QCoreApplication::translate("AddHeaderAdvancedWdgt", "Select one or more files to open"),
                         QStringLiteral("/home"), QString(), options,
                         [form = QPointer<AddHeaderAdvancedWdgt>(this)](const QStringList& chosen) {
                             // A cancelled chooser gives an empty list, and then neither the
                             // samples nor the messages are touched.
                             if (form && !chosen.isEmpty())
                                 form->AddChosenFiles(chosen);
                         });
}

void AddHeaderAdvancedWdgt::AddChosenFiles(const QStringList& chosen)
{
    // The filter runs once, before the first pass of the loop, and fills RejectFlags on the way,
    // so the flags must be read after it. Each reason gives one message however many files it hit:
    // three wrong extensions and one duplicate bring two messages.
    for (const QString& path : FilterSampleFiles(chosen))
        Q_EMIT AddItemInListWidget(path);
    if (RejectFlags.extensionMismatch)
        ShowSmallMessage(
            QCoreApplication::translate("AddHeaderAdvancedWdgt",
                                        "Some files can't be processed because of file extension mismatch."),
            2);
    if (RejectFlags.alreadyInList)
        ShowSmallMessage(
            QCoreApplication::translate("AddHeaderAdvancedWdgt",
                                        "Some files can't be processed because they already exist in the list."),
            2);
    if (RejectFlags.tooSmall)
        ShowSmallMessage(
            QCoreApplication::translate("AddHeaderAdvancedWdgt",
                                        "Some files can't be processed because their size is less than 256 bytes."),
            2);
    if (RejectFlags.bundle)
        ShowSmallMessage(QCoreApplication::translate(
                             "AddHeaderAdvancedWdgt",
                             "The item you are trying to add is a bundle (folder that seems like a file) and "
                             "can't be added"),
                         2);
}

void AddHeaderAdvancedWdgt::EnterItemInListWidget(QString path)
{
    auto* item = new QListWidgetItem(QFileInfo(path).fileName());
    item->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
    // New rows go on top. insertItem also makes the list the owner of the item, which is deleted
    // when the list is cleared.
    listWidget->insertItem(0, item);
    ++SampleItemCount;
}

QStringList AddHeaderAdvancedWdgt::FilterSampleFiles(const QStringList& chosen)
{
    // Passing SampleFiles lets the filter compare against the samples already taken. No other code
    // here adds to that list, so accepted paths have to enter it through this call.
    return sigforms::FilterSampleFiles(SampleFiles, chosen, RejectFlags);
}

void AddHeaderAdvancedWdgt::ReadSampleHeads(const QStringList& paths)
{
    SampleHeads = sigforms::ReadSampleHeads(paths);
}

bool AddHeaderAdvancedWdgt::ReadFileHead(const QString& path, std::uint8_t* buffer, int count)
{
    return sigforms::ReadFileHead(path, buffer, count);
}

int AddHeaderAdvancedWdgt::CountMatchingHeads(const std::uint8_t* window, std::size_t firstHead, int offset,
                                              int length) const
{
    return sigforms::CountMatchingHeads(SampleHeads, window, firstHead, offset, length);
}

// Uses up SampleHeads: they are released on success and failure alike, so each search needs a
// fresh ReadSampleHeads. CommonBytes is replaced only on success, while offset and length are
// written in both cases and must not be used after false.
bool AddHeaderAdvancedWdgt::FindCommonSignature(std::uint32_t& offset, std::uint32_t& length)
{
    sigforms::CommonSignature found;
    const bool ok = sigforms::FindCommonSignature(SampleHeads, found);
    offset = static_cast<std::uint32_t>(found.offset);
    length = static_cast<std::uint32_t>(found.length);
    if (ok)
        CommonBytes = found.bytes;
    else
        ShowSmallMessage(QCoreApplication::translate("AddHeaderAdvancedWdgt", "No Signature Found"), 1);
    SampleHeads.clear();
    SampleHeads.shrink_to_fit();
    return ok;
}

// The leading :: names the type, which the member of the same name hides inside the class.
bool AddHeaderAdvancedWdgt::SampleExtensionExists(const ::DerivedSignature& derived) const
{
    // extensionLength can be larger than the field, so it is cut to the field's size, and a zero
    // byte found before that ends the text earlier. For "jpg" with length 3, no zero lies in the
    // first 3 bytes and all three are taken.
    const std::size_t n = std::min<std::size_t>(derived.extensionLength, derived.extension.size());
    const QString ext = QString::fromLatin1(derived.extension.data(),
                                            std::find(derived.extension.begin(), derived.extension.begin() + n, '\0') -
                                                derived.extension.begin());
    for (const SignatureRecord& r : GlobalAppInstance().store.SignatureList)
        if (QString::fromLatin1(r.extension).compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AddHeaderAdvancedWdgt::AddSampleHeader(std::function<void(bool added)> done)
{
    // With 7 files listed the message asks for 10 - 7 = 3 more. The samples stay, so the user can
    // go on adding.
    if (SampleFiles.size() < sigforms::kMinSamples) {
        ShowMediumMessage(
            QString::number(sigforms::kMinSamples - SampleItemCount) + QLatin1Char(' ') +
                QCoreApplication::translate("AddHeaderAdvancedWdgt", "more sample files required."),
            QCoreApplication::translate("AddHeaderAdvancedWdgt",
                                        "You need to provide at least 10 sample files to add a new file header."));
        return done(false);
    }
    // A file may have become unreadable since it was added, so the heads can be fewer than the
    // paths and are counted again below.
    ReadSampleHeads(SampleFiles);
    // A signature shared by 7 of fewer than 10 readable samples is not
    // trusted: say so instead of deriving one from what could be read.
    const int readable = static_cast<int>(SampleHeads.size());
    if (readable < sigforms::kMinSamples) {
        SampleHeads.clear();
        ShowMediumMessage(
            QCoreApplication::translate("AddHeaderAdvancedWdgt", "Some sample files could not be read."),
            QCoreApplication::translate("AddHeaderAdvancedWdgt",
                                        "Only %1 of the %2 sample files could be read. You need to provide at least 10 "
                                        "readable sample files to add a new file header.")
                .arg(readable)
                .arg(SampleFiles.size()));
        return done(false);
    }
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    if (!FindCommonSignature(offset, length)) {
        // Without a common signature the whole sample set is given up, unlike the exits above,
        // which keep it.
        OnReset();
        return done(false);
    }
    // Clears what an earlier run left: "gz" copied over "jpeg" would otherwise give "gzeg".
    DerivedSignature = {};
    // The first sample can speak for all, because the filter turns away files whose extension
    // differs.
    const QString ext = sigforms::FileExtension(SampleFiles.front());
    const QByteArray ext8 = ext.toLatin1();
    // Copies at most one byte less than the field holds, so a zero always ends the text, whatever
    // the extension's length.
    std::copy_n(ext8.constData(), std::min<qsizetype>(ext8.size(), DerivedSignature.extension.size() - 1),
                DerivedSignature.extension.begin());
    std::copy_n(CommonBytes.begin(), length, DerivedSignature.signature.begin());
    DerivedSignature.offset = offset;
    DerivedSignature.signatureLength = length;
    DerivedSignature.extensionLength = static_cast<std::uint32_t>(ext.size());
    // An extension the catalogue's 8-bit text cannot hold would be stored
    // as another one.
    if (std::any_of(ext.begin(), ext.end(), [](QChar c) { return c.unicode() > 0xFF; })) {
        ShowSmallMessage(SignatureEditResult{SignatureEditError::NotLatin1}.message(), 1);
        return done(false);
    }
    WriteSampleHeader(DerivedSignature, std::move(done));
}

void AddHeaderAdvancedWdgt::WriteSampleHeader(const ::DerivedSignature& derived, std::function<void(bool added)> done)
{
    GlobalApp& app = GlobalAppInstance();
    const std::uint64_t sizeKb = sigforms::SizeTextToKb(lineEdit->text(), comboBox->currentIndex() == 1);
    // Tested before the range so that zero gets its own code. Both size refusals only set the code
    // and show no message here.
    if (sizeKb == 0) {
        app.store.AddHeaderError = AddHeaderZeroAverageSize;
        return done(false);
    }
    if (sizeKb < kMinSignatureSizeKb || sizeKb > kMaxSignatureSizeKb) {
        app.store.AddHeaderError = AddHeaderSizeOutOfRange;
        return done(false);
    }
    if (derived.extensionLength == 0)
        return done(false);
    const int group = GroupComboBox->currentIndex();
    if (!SampleExtensionExists(derived)) {
        done(appendSample(derived, sizeKb, group));
        return;
    }
    // The form cannot change under the application-modal question.
    DeclineDuplicateExtension(this, [derived, sizeKb, group, done](bool declined) {
        // The lambda holds a copy of the signature, since derived refers to an object that may
        // change or go before the answer comes. It does not capture the form, so appendSample has
        // to remain static.
        if (declined) {
            GlobalAppInstance().store.AddHeaderError = AddHeaderDuplicateDeclined;
            done(false);
            return;
        }
        done(appendSample(derived, sizeKb, group));
    });
}

// Shared by the direct add and the answered question, so a refusal by the catalogue is reported in
// one place.
bool AddHeaderAdvancedWdgt::appendSample(const ::DerivedSignature& derived, std::uint64_t sizeKb, int group)
{
    const SignatureEditResult result = SignatureCatalogueEditor(GlobalAppInstance()).AppendSample(derived, sizeKb, group);
    if (!result.ok()) {
        ShowSmallMessage(result.message(), 1);
        return false;
    }
    return true;
}

void AddHeaderAdvancedWdgt::changeEvent(QEvent* e)
{
    // Only texts, combos and places are renewed; the samples gathered so far and the typed size
    // stay.
    if (e->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        fillCombos();
        applyLanguageTable();
        return;
    }
    QWidget::changeEvent(e);
}
