// The two forms that add a file type, offscreen, over the build's shipped
// catalogue with the user's copy in a scratch folder: the header text rule
// and the manual form's order of checks as tables, sample choice and the
// signature search on samples made by ImageMagick and sox and on crafted
// files, the limits, and renders in English and German on the screen the
// platform reports (ctest runs the render cases at 96, 120 and 144 DPI).
#include "core/global_app.h"
#include "tests/support/render_languages.h"
#include "settings/manual_header_form.h"
#include "settings/sample_header_form.h"
#include "settings/signature_derivation.h"
#include "scratch_catalogue.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"
#include "widget_fixture.h"
#include "widgets/dialog_parts.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tests/notice_watch.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace {

// A dialog that was shown: its form's name and its text.
struct Seen {
    QString form;
    QString text;
};

// Answers every modal message dialog while it lives: OK on the notices, and
// `questionButton` on the four-button question. Records what each said.
class DialogAnswerer {
public:
    explicit DialogAnswerer(const char* questionButton = "CancelButton") : m_question(questionButton)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    std::vector<Seen> seen;
    // Set for the question: whether its Yes and No buttons were hidden and
    // its Cancel button shown.
    bool questionButtonsAsAsked = false;

    QStringList texts() const
    {
        QStringList t;
        for (const Seen& s : seen)
            t.append(s.text);
        return t;
    }

private:
    void record(const QWidget* w)
    {
        const auto* view = w->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        seen.push_back({w->objectName(), view ? view->toPlainText().trimmed() : QString()});
    }

    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || NoticeWatch::taken(w))
            return;
        record(w);
        const bool question = w->objectName() == QLatin1String("ExtendedMsg");
        if (question) {
            const auto button = [w](const char* name) { return w->findChild<QPushButton*>(QLatin1String(name)); };
            questionButtonsAsAsked = button("YesButton")->isHidden() && button("NoButton")->isHidden() &&
                                     !button("CancelButton")->isHidden() &&
                                     button("ProceedButton")->text() == QLatin1String("Add New File Type Anyway");
        }
        auto* b = w->findChild<QPushButton*>(QLatin1String(question ? m_question : "OkButton"));
        if (b)
            b->click();
    }

    const char* m_question;
    QTimer m_timer;
    // Notices are recorded as they open (their callers do not wait).
    NoticeWatch m_notices{[this](QDialog* d) { record(d); }};
};

// Runs an add to its end (a question about a known extension is answered by
// an answerer alive meanwhile); true when a record was written.
template <typename Form>
bool addToEnd(Form& form, void (Form::*add)(std::function<void(bool)>))
{
    auto added = std::make_shared<std::optional<bool>>();
    (form.*add)([added](bool ok) { *added = ok; });
    EXPECT_TRUE(testutil::spinUntil([&] { return added->has_value(); })) << "the add did not end";
    return added->value_or(false);
}

class SignatureForms : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        catalogue = std::make_unique<ScratchCatalogue>();
        ASSERT_TRUE(catalogue->loaded);
        ASSERT_EQ(app.store.SignatureList.size(), 236u);
    }
    void TearDown() override
    {
        catalogue.reset();
        WidgetTest::TearDown();
    }

    QString path(const QString& name) const { return catalogue->path(name); }
    bool userCatalogueWritten() const { return QFileInfo::exists(app.product.UserSignatureFilePath); }
    const SignatureRecord& last() const { return app.store.SignatureList.back(); }

    // Files of `size` bytes whose first bytes are `head`, the rest drawn
    // from `seed` (never a run of zeros that could form a window).
    QStringList crafted(const QString& stem, const std::vector<QByteArray>& heads, int size = 300, unsigned seed = 7)
    {
        std::mt19937 random(seed);
        QStringList paths;
        for (std::size_t i = 0; i < heads.size(); ++i) {
            QByteArray bytes(size, '\0');
            for (char& c : bytes)
                c = static_cast<char>(1 + random() % 255);
            bytes.replace(0, heads[i].size(), heads[i]);
            const QString p = path(QStringLiteral("%1%2.bin").arg(stem).arg(i));
            EXPECT_TRUE(testutil::writeFile(p, bytes));
            paths.append(p);
        }
        return paths;
    }

    static std::vector<QByteArray> randomHeads(int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<QByteArray> heads;
        for (int i = 0; i < count; ++i) {
            QByteArray h(16, '\0');
            for (char& c : h)
                c = static_cast<char>(1 + random() % 255);
            heads.push_back(h);
        }
        return heads;
    }

    static void fillManual(ManuallyAddHeaderWdgt& f, const QString& name, const QString& ext, const QString& size,
                           int unit, const QString& header, const QString& offset)
    {
        f.SoftwareNameLineEdit->setText(name);
        f.FileExtensionLineEdit->setText(ext);
        f.MaxFileSizeLineEdit->setText(size);
        f.SizeComboBox->setCurrentIndex(unit);
        f.HeaderLineEdit->setText(header);
        f.AtOffsetLineEdit->setText(offset);
    }

    // Ten files made by `tool`, named by `pattern` with %1 the file's
    // number, the arguments of each given by `args(number, path)`.
    QStringList madeByTool(const QString& tool, const QString& pattern,
                           const std::function<QStringList(int, const QString&)>& args)
    {
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            const QString p = path(pattern.arg(i));
            QByteArray log;
            EXPECT_EQ(testutil::run(tool, args(i, p), &log), 0) << log.constData();
            paths.append(p);
        }
        return paths;
    }

    GlobalApp& app = GlobalAppInstance();
    std::unique_ptr<ScratchCatalogue> catalogue;
};

QByteArray bytesOf(const sigforms::CommonSignature& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.bytes.data()), s.length);
}

} // namespace

// ---- The header text and the size fields --------------------------------

TEST(HeaderText, RuleAndDecodingAsATable)
{
    struct Case {
        const char* text;
        bool invalid;
        const char* hex;   // the decoded bytes when valid
    };
    const Case cases[] = {
        {"FF D8 FF E0", false, "ffd8ffe0"},
        {"ff d8 ", false, "ffd8"},
        {"FFD8", true, ""},
        {"F F", true, ""},
        {"01 23 45 67 89 AB CD EF", false, "0123456789abcdef"},   // 23 characters, 8 bytes
        {"fF 0a", false, "ff0a"},
        {"FF", false, "ff"},
        {"7E ", false, "7e"},
        // A last group of one digit is refused: the byte it stands for
        // (F0 or 0F) is not what the user wrote.
        {"FF F", true, ""},
        {"F", true, ""},
        {"FF D8  ", true, ""},   // two spaces after the last group
        {" FF", true, ""},
        {"FF  D8", true, ""},
        {"FF:D8", true, ""},
        {"", false, ""},   // the empty-field check reports it
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(sigforms::IsHeaderTextInvalid(text), c.invalid) << c.text;
        if (!c.invalid) {
            EXPECT_EQ(sigforms::DecodeHeaderText(text).toHex(), QByteArray(c.hex)) << c.text;
        }
    }
}

TEST(HeaderText, SizesInKbAreRangeCheckedBeforeTheyAreMultiplied)
{
    struct Case {
        const char* text;
        bool megabytes;
        std::uint64_t kb;
    };
    const Case cases[] = {
        {"2048", true, 2097152}, {"1", false, 1}, {"9999999", false, 9999999}, {"0", false, 0}, {"abc", true, 0},
        {"-5", false, 0},        {"", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sigforms::SizeTextToKb(QString::fromLatin1(c.text), c.megabytes), c.kb) << c.text;
    // 2049 MB is out of range; 4,194,305 MB times 1024 is 1024 in 32 bits,
    // and must not come back as an allowed size.
    EXPECT_GT(sigforms::SizeTextToKb(QStringLiteral("2049"), true), kMaxSignatureSizeKb);
    EXPECT_EQ(static_cast<std::uint32_t>(4194305u * 1024u), 1024u);
    EXPECT_GT(sigforms::SizeTextToKb(QStringLiteral("4194305"), true), kMaxSignatureSizeKb);
}

// ---- The manual form ------------------------------------------------------

TEST_F(SignatureForms, ManualFormValidatorsAndTabOrder)
{
    ManuallyAddHeaderWdgt form;
    int pos = 0;
    QString t = QStringLiteral("FF d8 0c");
    EXPECT_EQ(form.HeaderLineEdit->validator()->validate(t, pos), QValidator::Acceptable);
    t = QStringLiteral("FF X8");
    EXPECT_EQ(form.HeaderLineEdit->validator()->validate(t, pos), QValidator::Invalid);
    t = QStringLiteral("512");
    EXPECT_NE(form.AtOffsetLineEdit->validator()->validate(t, pos), QValidator::Acceptable);
    t = QStringLiteral("511");
    EXPECT_EQ(form.AtOffsetLineEdit->validator()->validate(t, pos), QValidator::Acceptable);
    EXPECT_EQ(form.HeaderLineEdit->maxLength(), 23);
    EXPECT_EQ(form.FileExtensionLineEdit->maxLength(), 10);
    EXPECT_EQ(form.MaxFileSizeLineEdit->maxLength(), 7);
    EXPECT_EQ(form.SoftwareNameLineEdit->maxLength(), 259);
    // The tab order: name, extension, size, header, offset.
    const auto nextByTab = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextByTab(form.SoftwareNameLineEdit), form.FileExtensionLineEdit);
    EXPECT_EQ(nextByTab(form.FileExtensionLineEdit), form.MaxFileSizeLineEdit);
    EXPECT_EQ(nextByTab(form.MaxFileSizeLineEdit), form.HeaderLineEdit);
    EXPECT_EQ(nextByTab(form.HeaderLineEdit), form.AtOffsetLineEdit);
    EXPECT_EQ(form.GroupComboBox->count(), 8);
    EXPECT_EQ(form.GroupComboBox->itemText(6), QStringLiteral("Archive"));
    EXPECT_EQ(form.SizeComboBox->currentText(), QStringLiteral("KB"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
}

// Each refusal shows one message, in the order empty fields, size, header
// format, and leaves code 4; the catalogue is not written.
TEST_F(SignatureForms, ManualFormRefusalsInTheirOrder)
{
    const QString fill = QStringLiteral("Please fill all the entries");
    const QString size = QStringLiteral("Please enter file size between 1 KB and 2048 MB");
    const QString format = QStringLiteral("Invalid format of header.\nFollow instructions in left pane.");
    struct Case {
        const char* name;
        const char* ext;
        const char* size;
        int unit;
        const char* header;
        const char* offset;
        QString message;
    };
    const Case cases[] = {
        {"", "", "", 0, "", "", fill},
        {"", "qx1", "10", 0, "FFD8", "0", fill},   // empty name beats a bad header
        {"Q", "qx1", "10", 0, "51 58", "", fill},   // empty offset
        {"Q", "qx1", "0", 0, "FFD8", "0", size},   // size 0 beats a bad header
        {"Q", "qx1", "2049", 1, "51 58", "0", size},
        {"Q", "qx1", "4194305", 1, "51 58", "0", size},   // wraps to 1024 KB in 32 bits
        {"Q", "qx1", "-3", 0, "51 58", "0", size},
        {"Q", "qx1", "10", 0, "FFD8", "0", format},
        {"Q", "qx1", "10", 0, "F F", "0", format},
        {"Q", "qx1", "10", 0, "FF F", "0", format},
        // The signature must lie within the first 512 bytes.
        {"Q", "qx1", "10", 0, "01 02 03 04", "510",
         QStringLiteral("The file header must lie within the first 512 bytes of a file.")},
        // Texts the catalogue's 8-bit fields cannot hold.
        {"Bild \u2603", "qx1", "10", 0, "51 58", "0",
         QStringLiteral("The name and the extension may only hold Western European (Latin-1) characters.")},
    };
    ManuallyAddHeaderWdgt form;
    for (const Case& c : cases) {
        fillManual(form, QString::fromUtf8(c.name), QString::fromLatin1(c.ext), QString::fromLatin1(c.size), c.unit,
                   QString::fromLatin1(c.header), QString::fromLatin1(c.offset));
        app.store.AddHeaderError = 0;
        DialogAnswerer answers;
        EXPECT_FALSE(addToEnd(form, &ManuallyAddHeaderWdgt::AddManualHeader)) << c.header;
        ASSERT_EQ(answers.seen.size(), 1u) << c.name << " " << c.header;
        EXPECT_EQ(answers.seen[0].form, QStringLiteral("ExtendedSmallMsg"));
        EXPECT_EQ(answers.seen[0].text, c.message) << c.name << " " << c.size << " " << c.header;
        EXPECT_EQ(app.store.AddHeaderError, 4);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(userCatalogueWritten());
        form.hide();
    }
}

TEST_F(SignatureForms, ManualFormAppendsTheRecordAndKeepsItsFields)
{
    ManuallyAddHeaderWdgt form;
    fillManual(form, QStringLiteral("Quorvex Sample"), QStringLiteral("qx1"), QStringLiteral("2048"), 1,
               QStringLiteral("51 58 31 "), QStringLiteral("4"));
    form.GroupComboBox->setCurrentIndex(6);   // "Archive"
    DialogAnswerer answers;
    ASSERT_TRUE(addToEnd(form, &ManuallyAddHeaderWdgt::AddManualHeader));
    EXPECT_TRUE(answers.seen.empty());
    ASSERT_EQ(app.store.SignatureList.size(), 237u);
    const SignatureRecord& r = last();
    EXPECT_EQ(r.typeName, QByteArray("Quorvex Sample"));
    EXPECT_EQ(r.extension, QByteArray("qx1"));
    EXPECT_EQ(r.typeId, 236);
    EXPECT_EQ(r.headerOffset, 4u);
    EXPECT_EQ(r.headerLength, 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.headerBytes.data()), 4), QByteArray("QX1\0", 4));
    EXPECT_EQ(r.maxSizeKb, 2097152u);
    EXPECT_EQ(r.group, static_cast<std::uint8_t>(SignatureGroup::Archive));
    EXPECT_EQ(r.selected, 1);
    EXPECT_EQ(r.isMainEntry, 1u);
    EXPECT_EQ(r.builtIn, 0);
    // The fields stay until the form is reset.
    EXPECT_EQ(form.HeaderLineEdit->text(), QStringLiteral("51 58 31 "));
    form.ResetForm();
    for (QLineEdit* e : {form.SoftwareNameLineEdit, form.FileExtensionLineEdit, form.MaxFileSizeLineEdit,
                         form.HeaderLineEdit, form.AtOffsetLineEdit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(form.GroupComboBox->currentIndex(), 0);
    EXPECT_EQ(form.SizeComboBox->currentIndex(), 0);
}

// An extension the catalogue has in another letter case asks first: Cancel
// leaves code 2 and the catalogue as it was, "Add New File Type Anyway"
// appends.
TEST_F(SignatureForms, ManualFormAsksAboutAKnownExtension)
{
    ManuallyAddHeaderWdgt form;
    fillManual(form, QStringLiteral("My PNG"), QStringLiteral("png"), QStringLiteral("64"), 0,
               QStringLiteral("89 50 4E 47"), QStringLiteral("0"));
    EXPECT_TRUE(form.ExtensionExists());
    {
        DialogAnswerer answers("CancelButton");
        EXPECT_FALSE(addToEnd(form, &ManuallyAddHeaderWdgt::AddManualHeader));
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].form, QStringLiteral("ExtendedMsg"));
        EXPECT_TRUE(answers.seen[0].text.startsWith(QStringLiteral("File extension already exists in the list.")));
        EXPECT_TRUE(answers.questionButtonsAsAsked);
        EXPECT_EQ(app.store.AddHeaderError, 2);
        EXPECT_FALSE(userCatalogueWritten());
        EXPECT_EQ(app.store.SignatureList.size(), 236u);
    }
    {
        DialogAnswerer answers("ProceedButton");
        app.store.AddHeaderError = 0;
        EXPECT_TRUE(addToEnd(form, &ManuallyAddHeaderWdgt::AddManualHeader));
        EXPECT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(app.store.AddHeaderError, 0);
        ASSERT_EQ(app.store.SignatureList.size(), 237u);
        EXPECT_EQ(last().extension, QByteArray("png"));
    }
    // The field is compared without the white space around it.
    form.FileExtensionLineEdit->setText(QStringLiteral(" Png "));
    EXPECT_TRUE(form.ExtensionExists());
    // A record that lists two extensions matches only as a whole.
    form.FileExtensionLineEdit->setText(QStringLiteral("jpg"));
    EXPECT_FALSE(form.ExtensionExists());
    form.FileExtensionLineEdit->setText(QStringLiteral("jpeg, JPG"));
    EXPECT_TRUE(form.ExtensionExists());
}

TEST_F(SignatureForms, ManualFormRetranslatesAndTakesTheLanguagesTable)
{
    ManuallyAddHeaderWdgt form;
    EXPECT_EQ(form.HeaderLineEdit->geometry(), QRect(260, 140, 160, 20));
    EXPECT_EQ(form.SignatureLabel->geometry(), QRect(10, 1, 107, 210));
    EXPECT_EQ(form.SizeComboBox->geometry(), QRect(353, 100, 66, 20));
    fillManual(form, QStringLiteral("Name"), QStringLiteral("qx1"), QStringLiteral("5"), 1, QStringLiteral("51"),
               QStringLiteral("0"));
    form.GroupComboBox->setCurrentIndex(3);
    setLanguage(ui::Language::German);
    EXPECT_EQ(form.label_2->text(), QStringLiteral("Softwarename"));
    EXPECT_EQ(form.GroupComboBox->itemText(0), QStringLiteral("Anwendungen"));
    EXPECT_TRUE(form.SoftwareNameLineEdit->text().isEmpty());
    EXPECT_EQ(form.FileExtensionLineEdit->text(), QStringLiteral("qx1"));
    EXPECT_EQ(form.GroupComboBox->currentIndex(), 0);
    EXPECT_EQ(form.SizeComboBox->currentIndex(), 0);
    EXPECT_EQ(form.HeaderLineEdit->geometry(), QRect(289, 140, 131, 20));
    setScale(1.5f);
    setLanguage(ui::Language::English);
    EXPECT_EQ(form.HeaderLineEdit->geometry(), QRect(390, 210, 240, 30));
    EXPECT_EQ(form.size(), QSize(637, 312));
    EXPECT_EQ(form.label_2->text(), QStringLiteral("Software Name"));
}

// ---- Choosing samples ----------------------------------------------------

TEST_F(SignatureForms, SampleChoiceBySizeExtensionAndList)
{
    AddHeaderAdvancedWdgt form;
    const auto make = [&](const QString& name, int size) {
        const QString p = path(name);
        EXPECT_TRUE(testutil::writeFile(p, QByteArray(size, 'x')));
        return p;
    };
    const QString small = make(QStringLiteral("small.JPG"), 255);
    const QString a = make(QStringLiteral("a.JPG"), 256);
    const QString b = make(QStringLiteral("b.jpg"), 300);
    const QString c = make(QStringLiteral("c.jpg"), 300);
    const QString d = make(QStringLiteral("d.JPG"), 300);
    QDir().mkpath(path(QStringLiteral("folder.JPG")));

    {
        DialogAnswerer answers;
        form.AddChosenFiles({small, a, path(QStringLiteral("folder.JPG")), b});
        EXPECT_EQ(form.SampleFiles, (QStringList{a, b}));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral(
                                       "Some files can't be processed because their size is less than 256 bytes.")});
    }
    EXPECT_EQ(form.listWidget->count(), 2);
    EXPECT_EQ(form.listWidget->item(0)->text(), QStringLiteral("b.jpg"));   // newest on top
    EXPECT_EQ(form.SampleItemCount, 2);
    {
        // The first of a later batch must have the first sample's extension
        // exactly; the same file again is refused.
        DialogAnswerer answers;
        form.AddChosenFiles({c, path(QStringLiteral("./a.JPG")), d, c});
        EXPECT_EQ(form.SampleFiles, (QStringList{a, b, d, c}));
        EXPECT_EQ(
            answers.texts(),
            (QStringList{QStringLiteral("Some files can't be processed because of file extension mismatch."),
                         QStringLiteral("Some files can't be processed because they already exist in the list.")}));
    }
    form.OnReset();
    EXPECT_TRUE(form.SampleFiles.isEmpty());
    EXPECT_EQ(form.listWidget->count(), 0);
    EXPECT_EQ(form.SampleItemCount, 0);
    EXPECT_EQ(form.comboBox->currentText(), QStringLiteral("MB"));
    EXPECT_EQ(form.lineEdit->text(), QStringLiteral("5"));
}

// "Add" opens the library's own file dialog in German (the platform's in
// English), in /home, for several existing files; the chosen file goes
// through the same filter.
TEST_F(SignatureForms, AddOpensTheFileDialog)
{
    setLanguage(ui::Language::German);
    AddHeaderAdvancedWdgt form;
    const QString sample = crafted(QStringLiteral("dialog"), {QByteArray("QXDIALOG")}).front();
    QString title, folder;
    bool ownDialog = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        pick.stop();
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        mode = dialog->fileMode();
        dialog->selectFile(sample);
        static_cast<QDialog*>(dialog)->accept();
    });
    pick.start(5);
    form.OnAdd();
    // The chooser is answered from the event loop; its files come as it closes.
    EXPECT_TRUE(testutil::spinUntil([&] { return !pick.isActive(); }));
    EXPECT_EQ(title, QStringLiteral("Eine oder mehrere Dateien zum Öffnen auswählen"));
    EXPECT_EQ(folder, QStringLiteral("/home"));
    EXPECT_TRUE(ownDialog);
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(form.SampleFiles, QStringList{sample});
    EXPECT_EQ(form.listWidget->count(), 1);
}

TEST_F(SignatureForms, NineSamplesAskForOneMore)
{
    AddHeaderAdvancedWdgt form;
    form.AddChosenFiles(crafted(QStringLiteral("nine"), std::vector<QByteArray>(9, QByteArray("QXF9SAMP"))));
    ASSERT_EQ(form.SampleFiles.size(), 9);
    DialogAnswerer answers;
    EXPECT_FALSE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].form, QStringLiteral("ExtendedMediumMsg"));
    EXPECT_EQ(answers.seen[0].text, QStringLiteral("1 more sample files required.\n\nYou need to provide at least 10 "
                                                   "sample files to add a new file header."));
    EXPECT_EQ(form.SampleFiles.size(), 9);
    EXPECT_FALSE(userCatalogueWritten());
}

// ---- The search ------------------------------------------------------------

// Ten PNG pictures made by ImageMagick share their 8-byte file signature at
// offset 0; the form appends it as "png Files" after the question about the
// shipped "PNG".
TEST_F(SignatureForms, TenPngPicturesGiveThePngSignature)
{
    QDR_REQUIRE_TOOL("convert");
    const QStringList pngs =
        madeByTool(QStringLiteral("convert"), QStringLiteral("a%1.png"), [](int i, const QString& p) {
            return QStringList{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(16 + i).arg(12),
                               QStringLiteral("gradient:red-blue"), p};
        });
    for (const QString& p : pngs)
        ASSERT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    sigforms::CommonSignature found;
    ASSERT_TRUE(sigforms::FindCommonSignature(sigforms::ReadSampleHeads(pngs), found));
    EXPECT_EQ(found.offset, 0);
    EXPECT_EQ(bytesOf(found), QByteArray::fromHex("89504E470D0A1A0A"));

    AddHeaderAdvancedWdgt form;
    form.AddChosenFiles(pngs);
    form.GroupComboBox->setCurrentIndex(5);   // "Photos"
    DialogAnswerer answers("ProceedButton");
    ASSERT_TRUE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].form, QStringLiteral("ExtendedMsg"));
    EXPECT_TRUE(form.SampleHeads.empty());
    const SignatureRecord& r = last();
    EXPECT_EQ(r.typeName, QByteArray("png Files"));
    EXPECT_EQ(r.extension, QByteArray("png"));
    EXPECT_EQ(r.headerOffset, 0u);
    EXPECT_EQ(r.headerLength, 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.headerBytes.data()), 8),
              QByteArray::fromHex("89504E470D0A1A0A"));
    EXPECT_EQ(r.maxSizeKb, 5u * 1024);   // the form's 5 MB
    EXPECT_EQ(r.group, static_cast<std::uint8_t>(SignatureGroup::Photos));
    EXPECT_EQ(r.typeId, 236);
    EXPECT_EQ(form.SampleFiles.size(), 10);   // the samples stay after an add
}

// Ten WAV files of different lengths under 64 KiB, made by sox. Their first
// 16 bytes are "RIFF", the RIFF size (file size - 8, little-endian), "WAVE"
// and "fmt ". The files grow by 1600 bytes each, so the size's second byte
// (byte 5) differs between all ten; below 64 KiB its two high bytes (6 and
// 7) are zero in all of them. Every 8-byte window at offsets 0 to 5 holds
// byte 5, so the first window that all ten share is the one at offset 6:
// 00 00 "WAVEfm". The window "WAVEfmt " at offset 8 is shared too but comes
// later.
TEST_F(SignatureForms, TenWavFilesGiveTheWindowAtTheSmallestOffset)
{
    QDR_REQUIRE_TOOL("sox");
    // 16-bit mono at 8000 Hz: 1600 (i + 1) bytes of sound and a 44-byte head.
    const QStringList wavs = madeByTool(QStringLiteral("sox"), QStringLiteral("s%1.wav"), [](int i, const QString& p) {
        return QStringList{QStringLiteral("-n"),    QStringLiteral("-r"),
                           QStringLiteral("8000"),  QStringLiteral("-c"),
                           QStringLiteral("1"),     QStringLiteral("-b"),
                           QStringLiteral("16"),    p,
                           QStringLiteral("synth"), QString::number(0.1 * (i + 1)),
                           QStringLiteral("sine"),  QString::number(300 + 50 * i)};
    });
    for (const QString& p : wavs) {
        ASSERT_TRUE(QFileInfo::exists(p)) << p.toStdString();
        ASSERT_LT(QFileInfo(p).size(), 65536);
    }
    sigforms::CommonSignature found;
    ASSERT_TRUE(sigforms::FindCommonSignature(sigforms::ReadSampleHeads(wavs), found));
    EXPECT_EQ(found.offset, 6);
    EXPECT_EQ(found.length, 8);
    EXPECT_EQ(bytesOf(found), QByteArray::fromHex("000057415645666D"));
}

TEST_F(SignatureForms, CraftedSamplesShowTheSearchOrder)
{
    using sigforms::CommonSignature;
    const QByteArray shared("QXSHARED");
    // Seven of ten share 8 bytes at offset 0, the first sample among them.
    {
        std::vector<QByteArray> heads = randomHeads(10, 11);
        for (int i : {0, 1, 3, 4, 6, 8, 9})
            heads[i].replace(0, 8, shared);
        CommonSignature found;
        ASSERT_TRUE(
            sigforms::FindCommonSignature(sigforms::ReadSampleHeads(crafted(QStringLiteral("seven"), heads)), found));
        EXPECT_EQ(found.offset, 0);
        EXPECT_EQ(bytesOf(found), shared);
    }
    // Six of ten: not enough (the threshold of ten heads is seven).
    {
        std::vector<QByteArray> heads = randomHeads(10, 12);
        for (int i : {0, 1, 3, 4, 6, 8})
            heads[i].replace(0, 8, shared);
        CommonSignature found;
        EXPECT_FALSE(
            sigforms::FindCommonSignature(sigforms::ReadSampleHeads(crafted(QStringLiteral("six"), heads)), found));
    }
    // Seven that do not include the first sample: found with the second
    // sample as the reference.
    {
        std::vector<QByteArray> heads = randomHeads(10, 13);
        for (int i : {1, 2, 3, 5, 6, 7, 9})
            heads[i].replace(3, 5, QByteArray("ZQXYW"));
        CommonSignature found;
        ASSERT_TRUE(
            sigforms::FindCommonSignature(sigforms::ReadSampleHeads(crafted(QStringLiteral("later"), heads)), found));
        EXPECT_EQ(found.length, 5);
        EXPECT_EQ(found.offset, 3);
        EXPECT_EQ(bytesOf(found), QByteArray("ZQXYW"));
    }
    // Bytes 0 to 7 zero in all and byte 8 shared: the window of zeros is
    // skipped, the one at offset 1 (seven zeros and byte 8) is taken.
    {
        std::vector<QByteArray> heads = randomHeads(10, 14);
        for (QByteArray& h : heads) {
            h.replace(0, 8, QByteArray(8, '\0'));
            h[8] = '\x5A';
        }
        CommonSignature found;
        ASSERT_TRUE(
            sigforms::FindCommonSignature(sigforms::ReadSampleHeads(crafted(QStringLiteral("zero"), heads)), found));
        EXPECT_EQ(found.offset, 1);
        EXPECT_EQ(bytesOf(found), QByteArray::fromHex("000000000000005A"));
    }
    // Fifteen heads need ten.
    {
        std::vector<QByteArray> heads = randomHeads(15, 15);
        for (int i = 0; i < 9; ++i)
            heads[i].replace(0, 8, shared);
        CommonSignature found;
        EXPECT_FALSE(
            sigforms::FindCommonSignature(sigforms::ReadSampleHeads(crafted(QStringLiteral("fifteen"), heads)), found));
        heads[14].replace(0, 8, shared);
        EXPECT_TRUE(
            sigforms::FindCommonSignature(sigforms::ReadSampleHeads(crafted(QStringLiteral("fifteen"), heads)), found));
    }
}

// No shared window: "No Signature Found" and the form starts again.
TEST_F(SignatureForms, NoSharedWindowResetsTheForm)
{
    AddHeaderAdvancedWdgt form;
    form.AddChosenFiles(crafted(QStringLiteral("none"), randomHeads(10, 21)));
    ASSERT_EQ(form.SampleFiles.size(), 10);
    DialogAnswerer answers;
    EXPECT_FALSE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("No Signature Found")});
    EXPECT_TRUE(form.SampleFiles.isEmpty());
    EXPECT_EQ(form.listWidget->count(), 0);
    EXPECT_FALSE(userCatalogueWritten());
}

// The average size: 0 gives code 1 after the search, 4,194,305 MB (1024 KB
// when multiplied in 32 bits) code 3; the samples stay. Samples without an
// extension fail without a message or a code.
TEST_F(SignatureForms, SampleAddRefusesSizesAndMissingExtensions)
{
    AddHeaderAdvancedWdgt form;
    form.AddChosenFiles(crafted(QStringLiteral("size"), std::vector<QByteArray>(10, QByteArray("QXSIZE01"))));
    struct Case {
        const char* size;
        int unit;
        int code;
    };
    for (const Case& c : {Case{"0", 0, 1}, Case{"4194305", 1, 3}, Case{"2049", 1, 3}, Case{"abc", 1, 1}}) {
        form.lineEdit->setText(QString::fromLatin1(c.size));
        form.comboBox->setCurrentIndex(c.unit);
        app.store.AddHeaderError = 0;
        DialogAnswerer answers;
        EXPECT_FALSE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader)) << c.size;
        EXPECT_TRUE(answers.seen.empty()) << c.size;
        EXPECT_EQ(app.store.AddHeaderError, c.code) << c.size;
        EXPECT_EQ(form.SampleFiles.size(), 10);
    }
    EXPECT_FALSE(userCatalogueWritten());

    // An extension longer than the catalogue's 15 characters is refused
    // with the editor's message.
    AddHeaderAdvancedWdgt longer;
    QStringList longNamed;
    for (int i = 0; i < 10; ++i) {
        longNamed.append(path(QStringLiteral("long%1.abcdefghijklmnop").arg(i)));
        ASSERT_TRUE(testutil::writeFile(longNamed.back(), QByteArray("QXLONGEX") + QByteArray(300, char('a' + i))));
    }
    longer.AddChosenFiles(longNamed);
    ASSERT_EQ(longer.SampleFiles.size(), 10);
    {
        DialogAnswerer answers;
        EXPECT_FALSE(addToEnd(longer, &AddHeaderAdvancedWdgt::AddSampleHeader));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("The file extension must have 1 to 15 characters.")});
        EXPECT_FALSE(userCatalogueWritten());
    }

    AddHeaderAdvancedWdgt bare;
    QStringList plain;
    for (int i = 0; i < 10; ++i) {
        plain.append(path(QStringLiteral("plain%1").arg(i)));
        ASSERT_TRUE(testutil::writeFile(plain.back(), QByteArray("QXPLAIN!") + QByteArray(300, char('a' + i))));
    }
    bare.AddChosenFiles(plain);
    ASSERT_EQ(bare.SampleFiles.size(), 10);
    app.store.AddHeaderError = 0;
    DialogAnswerer answers;
    EXPECT_FALSE(addToEnd(bare, &AddHeaderAdvancedWdgt::AddSampleHeader));
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(app.store.AddHeaderError, 0);
    EXPECT_FALSE(userCatalogueWritten());
}

// A sample that cannot be read any more leaves nine: the form says so
// instead of deriving a signature from fewer than ten.
TEST_F(SignatureForms, FewerThanTenReadableSamplesAreReported)
{
    AddHeaderAdvancedWdgt form;
    const QStringList samples = crafted(QStringLiteral("gone"), std::vector<QByteArray>(10, QByteArray("QXGONE01")));
    form.AddChosenFiles(samples);
    ASSERT_TRUE(QFile::remove(samples[4]));
    DialogAnswerer answers;
    EXPECT_FALSE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].form, QStringLiteral("ExtendedMediumMsg"));
    EXPECT_TRUE(answers.seen[0].text.startsWith(QStringLiteral("Some sample files could not be read.")));
    EXPECT_TRUE(answers.seen[0].text.contains(QStringLiteral("Only 9 of the 10")));
    EXPECT_EQ(form.SampleFiles.size(), 10);
    EXPECT_FALSE(userCatalogueWritten());
}

// Samples on a read-only mount are read (never opened for writing) and give
// their signature; their bytes are unchanged.
TEST_F(SignatureForms, ReadOnlySamplesAreUsed)
{
    QDR_REQUIRE_MOUNTS();
    QDR_REQUIRE_TOOL("mke2fs");
    // The samples in a folder of their own, put into an ext2 volume.
    const QString folder = path(QStringLiteral("ro"));
    QDir().mkpath(folder);
    const QStringList samples =
        crafted(QStringLiteral("ro/sample"), std::vector<QByteArray>(10, QByteArray("QXRDONLY")));
    const QString image = path(QStringLiteral("ro.img"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"),
                            {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext2"), QStringLiteral("-d"),
                             folder, image, QStringLiteral("4M")},
                            &log),
              0)
        << log.constData();
    testutil::Mount mount(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("ro,loop"), image},
                          path(QStringLiteral("mnt")));
    ASSERT_TRUE(mount.ok()) << mount.output().constData();
    QStringList mounted;
    for (const QString& s : samples)
        mounted.append(QDir(mount.path()).filePath(QFileInfo(s).fileName()));
    QFile probe(mounted[0]);
    ASSERT_FALSE(probe.open(QIODevice::ReadWrite)) << "the mount must refuse writing";

    AddHeaderAdvancedWdgt form;
    form.AddChosenFiles(mounted);
    ASSERT_EQ(form.SampleFiles.size(), 10);
    DialogAnswerer answers;
    ASSERT_TRUE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader));
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(last().extension, QByteArray("bin"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last().headerBytes.data()), 8), QByteArray("QXRDONLY"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(testutil::readFile(mounted[i]), testutil::readFile(samples[i]));
}

TEST_F(SignatureForms, SampleFormRetranslates)
{
    AddHeaderAdvancedWdgt form;
    EXPECT_EQ(form.label->geometry(), QRect(5, 4, 401, 41));
    EXPECT_EQ(form.comboBox->currentText(), QStringLiteral("MB"));
    form.AddChosenFiles(crafted(QStringLiteral("lang"), std::vector<QByteArray>(3, QByteArray("QXLANG01"))));
    setLanguage(ui::Language::German);
    EXPECT_EQ(form.AddButton->text(), QStringLiteral("Hinzufügen"));
    EXPECT_EQ(form.label_3->text(), QStringLiteral("Gruppe wählen:"));
    EXPECT_EQ(form.comboBox->currentIndex(), 0);   // the unit goes back to KB
    EXPECT_EQ(form.GroupComboBox->currentIndex(), 0);
    EXPECT_EQ(form.SampleFiles.size(), 3);   // the samples stay
    EXPECT_EQ(form.listWidget->count(), 3);
    {
        DialogAnswerer answers;
        const QString tiny = path(QStringLiteral("tiny.bin"));
        ASSERT_TRUE(testutil::writeFile(tiny, QByteArray(10, 'q')));
        form.AddChosenFiles({tiny});
        EXPECT_EQ(answers.texts(),
                  QStringList{QStringLiteral(
                      "Einige Dateien können nicht verarbeitet werden, weil sie kleiner als 256 Byte sind.")});
    }
    {
        DialogAnswerer answers;
        EXPECT_FALSE(addToEnd(form, &AddHeaderAdvancedWdgt::AddSampleHeader));
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_TRUE(answers.seen[0].text.startsWith(QStringLiteral("7 weitere Beispieldateien erforderlich.")));
    }
}

// ---- Renders ---------------------------------------------------------------

TEST_F(SignatureForms, Render)
{
    const RenderScreen screen = renderScreen(QStringLiteral(QDR_TEST_BINARY_DIR));
    ASSERT_FLOAT_EQ(screen.scale, float(screen.dpi / 96.0));
    const int dpi = screen.dpi;
    const QString& out = screen.folder;
    const QStringList samples =
        crafted(QStringLiteral("render_sample_"), std::vector<QByteArray>(4, QByteArray("QXREND01")));
    for (ui::Language lang : testutil::kRenderLanguages) {
        setLanguage(lang);
        const QString code = ui::languageCode(lang);
        {
            ManuallyAddHeaderWdgt form;
            fillManual(form, QStringLiteral("Quorvex Sample"), QStringLiteral("qxs"), QStringLiteral("20"), 1,
                       QStringLiteral("51 58 53 01"), QStringLiteral("0"));
            form.show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(form.grab().save(out + QStringLiteral("/manual_header_form_%1.png").arg(code)));
            EXPECT_EQ(form.size(), QSize(ui::scaled(425), ui::scaled(208)));
            for (QLabel* l : {form.label_2, form.label_4, form.label_3, form.label_5})
                EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width())
                    << l->text().toStdString() << " " << dpi;
            // The instructions end inside the form.
            EXPECT_LE(form.SignatureLabel->y() + ui::textSizeNeeded(form.SignatureLabel).height(), form.height())
                << code.toStdString() << " " << dpi;
        }
        {
            AddHeaderAdvancedWdgt form;
            form.AddChosenFiles(samples);
            form.show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(form.grab().save(out + QStringLiteral("/sample_header_form_%1.png").arg(code)));
            for (QLabel* l : {form.label_3, form.label_2})
                EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width())
                    << l->text().toStdString() << " " << dpi;
            EXPECT_LE(ui::textSizeNeeded(form.label).height(), form.label->height())
                << code.toStdString() << " " << dpi;
        }
    }
}
