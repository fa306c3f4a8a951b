// The add and edit file type page and the File List page, offscreen, over a
// catalogue made here: 236 shipped records whose TypeId is their position
// (180 an extra signature of 179, the others main entries) and the user's
// records 236 to 239. The Edit table's rule, Edit Size and Remove through
// the catalogue editor, the Add tab's two forms, the File List's groups,
// order, check boxes and height, the choice kept over a restart, and renders
// in English and German (ctest runs the render case at 96, 120 and 144 DPI).
#include "core/global_app.h"
#include "settings/advance_preference.h"
#include "settings/file_list_settings.h"
#include "settings/manual_header_form.h"
#include "settings/sample_header_form.h"
#include "settings/signature_catalogue.h"
#include "tests/support/test_util.h"
#include "widget_fixture.h"
#include "widgets/dialog_parts.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tests/notice_watch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace {

// With code 180 % 8 + 1 = 5 this record belongs to the Photo group, so the tests can tell setting
// a whole group from setting only the rows shown.
constexpr std::uint8_t kExtraTypeId = 180;
// Its position would give it code 5; generatedRecord overrides that with 0, the code that belongs
// to no group.
constexpr std::uint8_t kUngroupedTypeId = 100;
// This record gets a selected byte of 2, neither on nor off. Its code is 49 % 8 + 1 = 2, so it
// affects the Document group's box.
constexpr std::uint8_t kOddSelectionTypeId = 49;

// The group of the record at `position`: every code 1..8 in turn.
std::uint8_t groupAt(int position)
{
    // For example, 14 gives 7 (Archive) and 21 gives 6 (Photo). Changing this formula moves
    // records between groups and breaks the tests that name a type together with its group.
    return static_cast<std::uint8_t>(position % 8 + 1);
}

// Builds a record whose fields can be computed from its position, so a test can tell from a name,
// extension or size which record it is looking at, even after records have moved.
SignatureRecord generatedRecord(int position)
{
    SignatureRecord r;
    r.typeName = QByteArray("Type ") + QByteArray::number(position).rightJustified(3, '0');
    // Two names that differ only in case, in one group (codes 3).
    if (position == 2)
        r.typeName = "zebra Files";
    if (position == 10)
        r.typeName = "Zebra Files";
    // The lengths are taken after the two special names are set, so that they describe the final
    // text.
    r.typeNameLength = static_cast<std::uint32_t>(r.typeName.size());
    r.extension = QByteArray("e") + QByteArray::number(position);
    r.extensionLength = static_cast<std::uint32_t>(r.extension.size());
    r.headerOffset = 0;
    r.headerLength = 4;
    // The position is the third byte, which keeps the headers of all 240 records distinct.
    r.headerBytes = {0x51, 0x56, static_cast<std::uint8_t>(position), 0x7A};
    r.selected = 1;
    r.typeId = static_cast<std::uint8_t>(position);
    // Size and position are tied together: record 40 has 1040 KB and record 237 has 1237 KB. Many
    // expectations below rest on this.
    r.maxSizeKb = 1000u + static_cast<std::uint32_t>(position);
    // The shipped and the user's records differ by this flag as well as by their TypeId; the Edit
    // table's rule looks at the flag.
    r.builtIn = position < kFirstUserTypeId ? 1 : 0;
    r.group = position == kUngroupedTypeId ? 0 : groupAt(position);
    r.isMainEntry = position == kExtraTypeId ? 0 : 1;
    if (position == kOddSelectionTypeId)
        r.selected = 2;
    return r;
}

// GlobalApp over the generated catalogue as the shipped one, the user's
// copy in the same scratch folder (not there until the first edit).
class FileTypePages : public WidgetTest {
protected:
    // The catalogue has to be on disk and both paths set before LoadSignatureFile runs, since the
    // pages under test work on the store that it fills.
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        std::vector<SignatureRecord> records;
        for (int i = 0; i < 240; ++i)
            records.push_back(generatedRecord(i));
        ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("FileSignatures.cfg")),
                                        EncodeSignatureCatalogue(records)));
        app.product.SignatureFilePath = dir.filePath(QStringLiteral("FileSignatures.cfg"));
        app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("data/FileSignatures.cfg"));
        // The store outlives a single test, so an error left by an earlier one is cleared.
        app.store.AddHeaderError = 0;
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
        ASSERT_EQ(app.store.SignatureList.size(), 240u);
    }
    // Undoes what SetUp put into the shared GlobalApp. Without it, a later test would see paths
    // into a scratch folder that is removed together with `dir`, and records of this catalogue.
    void TearDown() override
    {
        app.product.SignatureFilePath.clear();
        app.product.UserSignatureFilePath.clear();
        app.store.SignatureList.clear();
        app.store.ActiveSignatureList = nullptr;
        WidgetTest::TearDown();
    }

    // Reads the file from disk instead of the store, so a test can tell what was written from what
    // merely changed in memory. The leading :: selects the free function, not the member of
    // GlobalApp.
    std::vector<SignatureRecord> userFile() const
    {
        return ::LoadSignatureFile(app.product.UserSignatureFilePath).all;
    }

    // Column 3 holds the TypeId as text, in the Edit table as well as in the File List tables, so
    // this and rowOf work on both.
    static std::vector<int> ids(QTableWidget* t)
    {
        std::vector<int> out;
        for (int r = 0; r < t->rowCount(); ++r)
            out.push_back(t->item(r, 3)->text().toInt());
        return out;
    }
    // Returns -1 when the type has no row; callers that go on to use the row must check for that
    // first.
    static int rowOf(QTableWidget* t, int typeId)
    {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 3)->text().toInt() == typeId)
                return r;
        return -1;
    }
    // A click on a row of the Edit table, as the table reports it.
    static void clickEditRow(AdvancePreference& page, int typeId)
    {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on.
        QTableWidget* t = page.form.tableWidget;
        const int row = rowOf(t, typeId);
        ASSERT_GE(row, 0) << typeId;
        // The row is selected before the signal is sent, as it would be after a real click, so the
        // page's handler finds the selection in place.
        t->selectRow(row);
        Q_EMIT t->itemClicked(t->item(row, 1));
    }
    // A click on a File List row's check box: the table turns the state,
    // then reports itemClicked and cellClicked, in this order.
    static void toggleFileListRow(QTableWidget* t, int typeId)
    {
        const int row = rowOf(t, typeId);
        ASSERT_GE(row, 0) << typeId;
        QTableWidgetItem* item = t->item(row, 0);
        // The state must be turned before the signals go out, because the page reads the new state
        // from the item. Emitting a signal alone does not change the item.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        Q_EMIT t->itemClicked(item);
        Q_EMIT t->cellClicked(row, 0);
    }

    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
};

// The values a page's signal carried, in order.
template <typename T> struct Recorded {
    template <typename Sender, typename Signal> Recorded(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this](T v) { values.push_back(v); });
    }
    // Declared before m_context and therefore destroyed after it, so the connection is gone before
    // the vector it writes to.
    std::vector<T> values;

private:
    QObject m_context;   // ends the connection with the recorder
};

// Clicks OK on every modal message while it lives and records the texts.
class MessageAnswerer {
public:
    MessageAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // Skips a dialog that is not yet on screen, and one that NoticeWatch has already
            // taken, which would otherwise be recorded twice.
            if (!w || !w->isVisible() || NoticeWatch::taken(w))
                return;
            // Recorded before the click, which may close the dialog.
            record(w);
            if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("OkButton")))
                ok->click();
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    void record(const QWidget* w)
    {
        const auto* view = w->findChild<QTextEdit*>(QStringLiteral("textEdit"));
        // A dialog without the text field still adds an empty entry, so an unexpected dialog shows
        // up when a test compares the list.
        texts.append(view ? view->toPlainText().trimmed() : QString());
    }

    QTimer m_timer;
    // Notices are recorded as they open (their callers do not wait).
    NoticeWatch m_notices{[this](QDialog* d) { record(d); }};
};

} // namespace

// ---- Edit tab -------------------------------------------------------------

TEST_F(FileTypePages, EditTableListsUserTypesAndShippedTypesOfCatalogueSize)
{
    AdvancePreference page;
    // Connected after the page is built, so only signals caused by the tab changes below are
    // recorded.
    Recorded<bool> button(&page, &AdvancePreference::AddFileTypeButtonVisible);
    page.form.tabWidget->setCurrentIndex(1);
    EXPECT_EQ(button.values, std::vector<bool>{false});

    const std::vector<int> listed = ids(page.form.tableWidget);
    // Below 175 only these seven shipped types have a row; from 175 up every type has one except
    // the extra signature. That makes 7 + 64 = 71 rows, in TypeId order.
    std::vector<int> expected = {21, 40, 70, 83, 85, 96, 101};
    for (int id = 175; id <= 239; ++id)
        if (id != kExtraTypeId)
            expected.push_back(id);
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(page.form.tableWidget->isColumnHidden(3));
    // Row contents: name with its icon, extension, size in KB.
    const int row = rowOf(page.form.tableWidget, 40);
    EXPECT_EQ(page.form.tableWidget->item(row, 0)->text(), QStringLiteral("Type 040"));
    EXPECT_FALSE(page.form.tableWidget->item(row, 0)->icon().isNull());
    EXPECT_EQ(page.form.tableWidget->item(row, 1)->text(), QStringLiteral("e40"));
    EXPECT_EQ(page.form.tableWidget->item(row, 2)->text(), QStringLiteral("1040"));
    EXPECT_FALSE(page.form.tableWidget->item(row, 2)->flags() & Qt::ItemIsEditable);

    // The rule itself, for the cases the catalogue does not hold.
    struct Case {
        int typeId;
        bool builtIn, main, listed;
    } cases[] = {{21, true, true, true},    {40, true, true, true},   {41, true, true, false},
                 {70, true, true, true},    {83, true, true, true},   {85, true, true, true},
                 {96, true, true, true},    {101, true, true, true},  {174, true, true, false},
                 {175, true, true, true},   {236, true, true, true},  {180, true, false, false},
                 {20, true, true, false},   {237, false, false, true}, {41, false, true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(AdvancePreference::IsListedForEdit(static_cast<std::uint8_t>(c.typeId), c.builtIn, c.main), c.listed)
            << c.typeId;

    // Going back to the Add tab must show the button again, which is the second value recorded.
    page.form.tabWidget->setCurrentIndex(0);
    EXPECT_EQ(button.values, (std::vector<bool>{false, true}));
}

TEST_F(FileTypePages, EditSizeOfTwoMegabytesShowsAndWrites2048Kilobytes)
{
    // A choice made on the File List page and not yet kept.
    app.store.SignatureList[14].selected = 0;
    AdvancePreference page;
    page.show();
    page.form.tabWidget->setCurrentIndex(1);
    // The size field stays hidden until a row is chosen.
    EXPECT_FALSE(page.form.NewSizelineEdit->isVisible());
    clickEditRow(page, 40);
    EXPECT_EQ(page.SelectedTypeId, 40);
    EXPECT_TRUE(page.form.EditSizeButton->isEnabled());
    EXPECT_FALSE(page.form.RemoveButton->isEnabled());   // a shipped type
    EXPECT_TRUE(page.form.NewSizelineEdit->isVisible());
    EXPECT_EQ(page.form.NewSizelineEdit->text(), QStringLiteral("1040"));
    EXPECT_EQ(page.form.NewSizeComboBox->currentIndex(), 0);

    page.form.NewSizelineEdit->setText(QStringLiteral("2"));
    // Index 1 is MB and index 0 is KB, so "2" stands for 2 * 1024 = 2048 KB. The signal, the table
    // and the file all carry the value in KB.
    page.form.NewSizeComboBox->setCurrentIndex(1);
    Recorded<ulong> edited(&page, &AdvancePreference::EditHeaderListSize);
    page.form.EditSizeButton->click();
    EXPECT_EQ(edited.values, std::vector<ulong>{2048ul});
    // Looked up after the edit, so the check does not depend on the table having kept its rows.
    const int row = rowOf(page.form.tableWidget, 40);
    EXPECT_EQ(page.form.tableWidget->item(row, 2)->text(), QStringLiteral("2048"));
    EXPECT_FALSE(page.form.EditSizeButton->isEnabled());
    EXPECT_FALSE(page.form.NewSizelineEdit->isVisible());
    EXPECT_TRUE(page.form.tableWidget->selectedItems().isEmpty());

    // In the file: only record 40 changed.
    const std::vector<SignatureRecord> file = userFile();
    // The first edit writes the complete catalogue into the user's file, shipped records included,
    // not just the changed one.
    ASSERT_EQ(file.size(), 240u);
    for (std::size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(file[i].typeId, i);
        EXPECT_EQ(file[i].maxSizeKb, i == 40 ? 2048u : 1000u + i) << i;
        // Record 14 carries the pending choice into the file, and the odd byte 2 is written back
        // as it was, not turned into 1.
        EXPECT_EQ(file[i].selected, i == 14 ? 0 : i == kOddSelectionTypeId ? 2 : 1) << i;
    }
    EXPECT_EQ(app.store.SignatureList[40].maxSizeKb, 2048u);
}

TEST_F(FileTypePages, RefusedSizesLeaveTheCatalogueAndTheSizeWidgets)
{
    AdvancePreference page;
    page.show();
    page.form.tabWidget->setCurrentIndex(1);
    // Clicked once for all refused cases: a refusal has to leave the row chosen and the size
    // widgets open, so the next case can type straight into them.
    clickEditRow(page, 237);
    // Only the empty field has its own message; zero, text that is no number and values too large
    // share the range message. The limit is 2048 * 1024 = 2097152 KB, so 2097153 is over by a
    // single KB and 2049 MB by a single MB.
    struct Case {
        const char* text;
        int unit;
        const char* message;
    } cases[] = {
        {"", 0, "Please fill the file size"},
        {"0", 0, "Please enter file size between 1 KB and 2048 MB"},
        {"2097153", 0, "Please enter file size between 1 KB and 2048 MB"},
        {"2049", 1, "Please enter file size between 1 KB and 2048 MB"},
        // 4194305 MB times 1024 wraps to 1024 in 32 bits.
        {"4194305", 1, "Please enter file size between 1 KB and 2048 MB"},
        {"12x", 0, "Please enter file size between 1 KB and 2048 MB"},
    };
    for (const Case& c : cases) {
        // A new answerer for each case starts with an empty list, so the comparison below also
        // proves that exactly one message appeared.
        MessageAnswerer answerer;
        Recorded<ulong> edited(&page, &AdvancePreference::EditHeaderListSize);
        page.form.NewSizelineEdit->setText(QLatin1String(c.text));
        page.form.NewSizeComboBox->setCurrentIndex(c.unit);
        page.OnEditSize();
        EXPECT_EQ(answerer.texts, QStringList{QLatin1String(c.message)}) << c.text;
        EXPECT_TRUE(edited.values.empty()) << c.text;
        EXPECT_TRUE(page.form.NewSizelineEdit->isVisible()) << c.text;
        EXPECT_TRUE(page.form.EditSizeButton->isEnabled()) << c.text;
    }
    // The user's file first appears with a successful edit, so its absence shows that no refused
    // case wrote anything.
    EXPECT_FALSE(QFile::exists(app.product.UserSignatureFilePath));
    // The limits themselves are taken.
    for (const auto& [text, unit, kb] : {std::tuple{"1", 0, 1u}, std::tuple{"2048", 1, 2097152u}}) {
        // An accepted size closes the size widgets and clears the selection, so here the row is
        // clicked again in each round.
        clickEditRow(page, 237);
        page.form.NewSizelineEdit->setText(QLatin1String(text));
        page.form.NewSizeComboBox->setCurrentIndex(unit);
        page.OnEditSize();
        EXPECT_EQ(userFile().at(237).maxSizeKb, kb) << text;
    }
}

TEST_F(FileTypePages, RemovingTypeId237LeavesUserTypes236To238)
{
    AdvancePreference page;
    page.show();
    page.form.tabWidget->setCurrentIndex(1);
    clickEditRow(page, 237);
    EXPECT_TRUE(page.form.RemoveButton->isEnabled());
    // Connected after the switch to the Edit tab, so the single false recorded below comes from
    // the removal itself.
    Recorded<bool> button(&page, &AdvancePreference::AddFileTypeButtonVisible);
    page.form.RemoveButton->click();
    EXPECT_EQ(button.values, std::vector<bool>{false});

    // TypeIds stay without gaps: after 237 is removed, the old 238 becomes 237 and the old 239
    // becomes 238. The ids alone therefore cannot tell which record went.
    std::vector<int> users;
    for (int id : ids(page.form.tableWidget))
        if (id >= kFirstUserTypeId)
            users.push_back(id);
    EXPECT_EQ(users, (std::vector<int>{236, 237, 238}));
    EXPECT_FALSE(page.form.RemoveButton->isEnabled());
    EXPECT_FALSE(page.form.EditSizeButton->isEnabled());
    EXPECT_FALSE(page.form.NewSizelineEdit->isVisible());

    const std::vector<SignatureRecord> file = userFile();
    ASSERT_EQ(file.size(), 239u);
    // The names still carry the original positions, so they show that "Type 237" was removed and
    // that the two after it moved up.
    EXPECT_EQ(file[236].typeName, QByteArray("Type 236"));
    EXPECT_EQ(file[237].typeName, QByteArray("Type 238"));
    EXPECT_EQ(file[238].typeName, QByteArray("Type 239"));
    // The rest of the fixture indexes the list by TypeId, which works only while each TypeId
    // equals its position.
    for (std::size_t i = 0; i < file.size(); ++i)
        EXPECT_EQ(file[i].typeId, i);
}

TEST_F(FileTypePages, AFailedWriteIsShownAndChangesNothing)
{
    // The user's data folder cannot be made: a file stands in its place.
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("blocked")), "x"));
    // The catalogue is already loaded; only the target of later writes changes, so the page starts
    // with its full table.
    app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("blocked/FileSignatures.cfg"));
    AdvancePreference page;
    page.show();
    page.form.tabWidget->setCurrentIndex(1);
    const int rows = page.form.tableWidget->rowCount();

    clickEditRow(page, 237);
    Recorded<ulong> edited(&page, &AdvancePreference::EditHeaderListSize);
    // A size within the limits, so that only the write can fail.
    page.form.NewSizelineEdit->setText(QStringLiteral("77"));
    {
        // The answerer lives for this one click, so its list holds just the message of this
        // action.
        MessageAnswerer answerer;
        page.form.EditSizeButton->click();
        EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("Could not write the signature file")});
    }
    EXPECT_TRUE(edited.values.empty());
    // The cell still shows 1000 + 237, so the page does not display a size that was never saved.
    EXPECT_EQ(page.form.tableWidget->item(rowOf(page.form.tableWidget, 237), 2)->text(), QStringLiteral("1237"));
    EXPECT_TRUE(page.form.NewSizelineEdit->isVisible());

    // Chosen again so that the removal starts from a selected row, whatever the failed edit left
    // behind.
    clickEditRow(page, 237);
    {
        MessageAnswerer answerer;
        page.form.RemoveButton->click();
        EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("Could not write the signature file")});
    }
    EXPECT_EQ(page.form.tableWidget->rowCount(), rows);
    // A removal that went through in memory would have renumbered the last type to 238, so a row
    // for 239 shows that none did.
    EXPECT_GE(rowOf(page.form.tableWidget, 239), 0);
    EXPECT_EQ(app.store.SignatureList.size(), 240u);
    EXPECT_EQ(app.store.SignatureList[237].maxSizeKb, 1237u);
}

TEST_F(FileTypePages, TypeIconsComeFromTheFormatPicturesAndTheFilePictureForUserTypes)
{
    // Checks the path of every shipped type against the resources built into the program, so a
    // missing or misspelt picture fails here with its TypeId.
    for (int id = 0; id < kFirstUserTypeId; ++id) {
        const QString path = AdvancePreference::TypeIconPath(id);
        EXPECT_TRUE(path.startsWith(QStringLiteral(":/images/Format/"))) << id;
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_EQ(AdvancePreference::TypeIconPath(14), QStringLiteral(":/images/Format/Jpg.png"));
    EXPECT_EQ(AdvancePreference::TypeIconPath(235), QStringLiteral(":/images/Format/img_ANI.png"));
    setScale(1.5f);
    // The first user TypeId, the one after it, and 255, the highest that fits the one-byte field.
    for (int id : {236, 237, 255}) {
        EXPECT_EQ(AdvancePreference::TypeIconPath(id), QStringLiteral(":/images/Resources/96-DPI/img_FileInfo.png"));
        const QIcon icon = AdvancePreference::TypeIcon(id);
        EXPECT_FALSE(icon.isNull());
        // Expects one single size: 72 pixels, which is 48 times the scale of 1.5 set above.
        EXPECT_EQ(icon.availableSizes(QIcon::Normal, QIcon::On), QList<QSize>{QSize(72, 72)});
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/Resources/96-DPI/img_FileInfo.png")));
}

// ---- Add tab --------------------------------------------------------------

TEST_F(FileTypePages, AddTabSwitchesBetweenTheTwoForms)
{
    AdvancePreference page;
    page.show();
    // The page opens with the choice that leads to the sample form.
    EXPECT_TRUE(page.form.DonotKnowRadioButton->isChecked());
    EXPECT_TRUE(page.SampleForm->isVisible());
    EXPECT_FALSE(page.ManualForm->isVisible());
    EXPECT_FALSE(page.form.EditSizeButton->isEnabled());
    EXPECT_FALSE(page.form.RemoveButton->isEnabled());
    // Both forms live in the same frame, so exactly one of them may be visible at a time.
    EXPECT_EQ(page.SampleForm->parentWidget(), page.form.frame);
    EXPECT_EQ(page.ManualForm->parentWidget(), page.form.frame);

    page.form.KnowRadioButton->click();
    EXPECT_TRUE(page.form.KnowRadioButton->isChecked());
    EXPECT_FALSE(page.form.DonotKnowRadioButton->isChecked());
    EXPECT_TRUE(page.ManualForm->isVisible());
    EXPECT_FALSE(page.SampleForm->isVisible());

    // The manual form adds through the page: TypeId 240 after 239.
    page.ManualForm->SoftwareNameLineEdit->setText(QStringLiteral("Quorvex Test"));
    page.ManualForm->FileExtensionLineEdit->setText(QStringLiteral("qxt"));
    page.ManualForm->MaxFileSizeLineEdit->setText(QStringLiteral("64"));
    page.ManualForm->HeaderLineEdit->setText(QStringLiteral("51 58 54 01"));
    page.ManualForm->AtOffsetLineEdit->setText(QStringLiteral("0"));
    std::optional<bool> added;
    // The result arrives through the callback. The optional tells "not called" from "called with
    // false", which a plain bool could not.
    page.AddNewHeader([&added](bool ok) { added = ok; });
    ASSERT_TRUE(added.has_value()) << "no question: the add ends in the call";
    ASSERT_TRUE(*added);
    // Read from the file, so this also proves that the new record was saved and placed last.
    EXPECT_EQ(userFile().back().typeId, 240);
    EXPECT_EQ(userFile().back().typeName, QByteArray("Quorvex Test"));

    // Switching back resets the other form; a reset of the page shows the
    // sample form with empty fields.
    page.ManualForm->SoftwareNameLineEdit->setText(QStringLiteral("left over"));
    page.form.DonotKnowRadioButton->click();
    EXPECT_TRUE(page.SampleForm->isVisible());
    EXPECT_FALSE(page.ManualForm->isVisible());
    // The fields can only be judged as the user would see them after coming back to the manual
    // form.
    page.form.KnowRadioButton->click();
    EXPECT_TRUE(page.ManualForm->SoftwareNameLineEdit->text().isEmpty());
    page.ManualForm->SoftwareNameLineEdit->setText(QStringLiteral("left over"));
    // Filled in just before and with the manual form showing, so the reset has both a text to
    // clear and a form to switch.
    page.ResetAddHeaderPage();
    EXPECT_TRUE(page.form.DonotKnowRadioButton->isChecked());
    EXPECT_TRUE(page.SampleForm->isVisible());
    EXPECT_FALSE(page.ManualForm->isVisible());
    EXPECT_TRUE(page.ManualForm->SoftwareNameLineEdit->text().isEmpty());
    EXPECT_EQ(page.SampleForm->listWidget->count(), 0);
}

// ---- File List ------------------------------------------------------------

TEST_F(FileTypePages, FileListGroupsMainEntriesByGroupCodeSortedByName)
{
    FileListSettings page;
    page.RefreshLists();
    const std::vector<SignatureRecord>& list = app.store.SignatureList;
    // Shared by all five tables: inserting an id a second time fails, whether the duplicate is in
    // the same group or in another one.
    std::set<int> seen;
    for (int g = 0; g < FileListSettings::GroupCount; ++g) {
        QTableWidget* t = page.table(static_cast<FileListSettings::Group>(g));
        // Starts empty for each table, and an empty string is not greater than any name, so the
        // first row passes.
        QString previous;
        for (int r = 0; r < t->rowCount(); ++r) {
            const int id = t->item(r, 3)->text().toInt();
            // Indexing by TypeId is valid here because in this catalogue every TypeId is also the
            // position in the list.
            const SignatureRecord& rec = list[static_cast<std::size_t>(id)];
            EXPECT_EQ(FileListSettings::GroupOfCode(rec.group), g) << id;
            EXPECT_NE(rec.isMainEntry, 0u) << id;
            EXPECT_EQ(t->item(r, 0)->text(), QString::fromLatin1(rec.typeName));
            EXPECT_EQ(t->item(r, 1)->text(), QString::fromLatin1(rec.extension));
            // Ascending by character code: upper case before lower case.
            EXPECT_LE(previous, t->item(r, 0)->text());
            previous = t->item(r, 0)->text();
            EXPECT_TRUE(seen.insert(id).second) << id;
        }
    }
    // Every main entry with a group code 1..8 has one row; the extra
    // signature and the record without a group have none.
    for (const SignatureRecord& r : list)
        EXPECT_EQ(seen.count(r.typeId) == 1, r.isMainEntry != 0 && r.group >= 1 && r.group <= 8) << int(r.typeId);
    EXPECT_EQ(seen.count(kExtraTypeId), 0u);
    EXPECT_EQ(seen.count(kUngroupedTypeId), 0u);

    QTableWidget* photo = page.table(FileListSettings::Photo);
    // Both records have code 3, and 'Z' comes before 'z' in character code. A sort that ignored
    // case would leave their order open.
    EXPECT_LT(rowOf(photo, 10), rowOf(photo, 2));   // "Zebra Files" before "zebra Files"
    // Eight codes map onto five groups: Photo collects 3, 5 and 6, Text collects 4 and 8. Codes
    // outside 1 to 8 give GroupCount, which therefore must not be used as an index.
    EXPECT_EQ(FileListSettings::GroupOfCode(3), FileListSettings::Photo);
    EXPECT_EQ(FileListSettings::GroupOfCode(5), FileListSettings::Photo);
    EXPECT_EQ(FileListSettings::GroupOfCode(6), FileListSettings::Photo);
    EXPECT_EQ(FileListSettings::GroupOfCode(2), FileListSettings::Document);
    EXPECT_EQ(FileListSettings::GroupOfCode(7), FileListSettings::Archive);
    EXPECT_EQ(FileListSettings::GroupOfCode(1), FileListSettings::Application);
    EXPECT_EQ(FileListSettings::GroupOfCode(4), FileListSettings::Text);
    EXPECT_EQ(FileListSettings::GroupOfCode(8), FileListSettings::Text);
    EXPECT_EQ(FileListSettings::GroupOfCode(0), FileListSettings::GroupCount);
    EXPECT_EQ(FileListSettings::GroupOfCode(9), FileListSettings::GroupCount);
}

TEST_F(FileTypePages, ExactSizeCellsFollowTheCarvingRoutines)
{
    const std::set<int> exact = [] {
        std::set<int> s;
        // The ranges include both ends. What they leave out is 20, 21, 38 to 40, 70, 83, 85, 95,
        // 96, 101 and everything from 175 up. This is not the exact opposite of the Edit table's
        // list: 20 has no exact size and still has no row there.
        for (auto [a, b] : {std::pair{0, 19}, {22, 37}, {41, 69}, {71, 82}, {84, 84}, {86, 94}, {97, 100}, {102, 174}})
            for (int i = a; i <= b; ++i)
                s.insert(i);
        return s;
    }();
    // Covers each value a one-byte TypeId can have, so the gaps are checked as well as the ranges.
    for (int id = 0; id < 256; ++id)
        EXPECT_EQ(FileListSettings::HasExactSize(id), exact.count(id) == 1) << id;
    // For a type with an exact size the number passed in is ignored; for the others it is shown as
    // it is.
    EXPECT_EQ(FileListSettings::SizeCellText(14, 99), QStringLiteral("Exact Size"));
    EXPECT_EQ(FileListSettings::SizeCellText(20, 99), QStringLiteral("99"));
    EXPECT_EQ(FileListSettings::SizeCellText(237, 4096), QStringLiteral("4096"));

    FileListSettings page;
    page.RefreshLists();
    // One type with an exact size, one shipped type from a gap, and one of the user's types.
    for (int id : {14, 21, 236}) {
        const FileListSettings::Group g = FileListSettings::GroupOfCode(app.store.SignatureList[id].group);
        QTableWidget* t = page.table(g);
        EXPECT_EQ(t->item(rowOf(t, id), 2)->text(), id == 14 ? QStringLiteral("Exact Size")
                                                             : QString::number(1000 + id))
            << id;
    }
}

TEST_F(FileTypePages, GroupBoxesFollowTheirRowsAndSetTheWholeGroup)
{
    FileListSettings page;
    page.show();
    page.RefreshLists();
    QTableWidget* photo = page.table(FileListSettings::Photo);
    // TypeId 50 (selected byte 2) has no check box and counts as unchecked.
    const int odd = rowOf(page.table(FileListSettings::GroupOfCode(groupAt(kOddSelectionTypeId))), kOddSelectionTypeId);
    ASSERT_GE(odd, 0);
    // Without data for the check state role an item draws no box at all, which differs from an
    // unchecked one.
    EXPECT_FALSE(page.table(FileListSettings::GroupOfCode(groupAt(kOddSelectionTypeId)))
                     ->item(odd, 0)
                     ->data(Qt::CheckStateRole)
                     .isValid());
    // All other rows of this group are selected, so the odd record alone is what makes the box
    // partial.
    EXPECT_EQ(page.checkBox(FileListSettings::GroupOfCode(groupAt(kOddSelectionTypeId)))->checkState(),
              Qt::PartiallyChecked);
    for (auto g : {FileListSettings::Document, FileListSettings::Archive, FileListSettings::Application,
                   FileListSettings::Text})
        if (g != FileListSettings::GroupOfCode(groupAt(kOddSelectionTypeId))) {
            EXPECT_EQ(page.checkBox(g)->checkState(), Qt::Checked) << g;
        }

    // Photo holds 21 (main) and 180 (the extra of 179, group 5).
    EXPECT_EQ(page.checkBox(FileListSettings::Photo)->checkState(), Qt::Checked);
    // Photo was fully checked, so turning off this one row must be enough to make its box partial.
    toggleFileListRow(photo, 21);
    EXPECT_EQ(page.CurrentTypeId[FileListSettings::Photo], 21);
    // The click changes the store at once; the list used for scanning is only rebuilt later by
    // BuildActiveSignatureList.
    EXPECT_EQ(app.store.SignatureList[21].selected, 0);
    EXPECT_EQ(page.checkBox(FileListSettings::Photo)->checkState(), Qt::PartiallyChecked);

    // A click in another column remembers the row and changes nothing.
    const int row29 = rowOf(photo, 29);
    // Sent by hand instead of through toggleFileListRow, which would turn the check state in
    // column 0.
    Q_EMIT photo->itemClicked(photo->item(row29, 1));
    Q_EMIT photo->cellClicked(row29, 1);
    EXPECT_EQ(page.CurrentTypeId[FileListSettings::Photo], 29);
    EXPECT_EQ(app.store.SignatureList[29].selected, 1);

    // A click on the partial box checks the whole group, extras included.
    app.store.SignatureList[kExtraTypeId].selected = 0;
    page.checkBox(FileListSettings::Photo)->click();
    EXPECT_EQ(page.checkBox(FileListSettings::Photo)->checkState(), Qt::Checked);
    for (int r = 0; r < photo->rowCount(); ++r)
        EXPECT_EQ(photo->item(r, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(app.store.SignatureList[21].selected, 1);
    EXPECT_EQ(app.store.SignatureList[kExtraTypeId].selected, 1);

    page.checkBox(FileListSettings::Photo)->click();
    EXPECT_EQ(page.checkBox(FileListSettings::Photo)->checkState(), Qt::Unchecked);
    // Goes through the store by group and not through the table, so records without a row are
    // checked too.
    for (const SignatureRecord& r : app.store.SignatureList)
        if (FileListSettings::GroupOfCode(r.group) == FileListSettings::Photo) {
            EXPECT_EQ(r.selected, 0) << int(r.typeId);
        }
    // One row back on: partial again.
    toggleFileListRow(photo, 21);
    EXPECT_EQ(page.checkBox(FileListSettings::Photo)->checkState(), Qt::PartiallyChecked);
}

TEST_F(FileTypePages, OpeningAndClosingGroupsGrowsAndShrinksThePage)
{
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        setScale(scale);
        FileListSettings page;
        page.show();
        // The height with every group closed: 70 plus five times 31, which is 225 at scale 1. Each
        // part is scaled before they are added, so rounding falls on the parts and not on the sum.
        const int frames = ui::scaled(70) + 5 * ui::scaled(31);
        // The cast cuts off the fraction: at 1.25 the product is 237.5 and the height is 237.
        EXPECT_EQ(page.GroupHeight, static_cast<int>(190 * static_cast<double>(scale)));
        // Before the first RefreshLists no group counts as open, so the page has only its frames.
        EXPECT_EQ(page.PageHeight, frames);
        page.RefreshLists();
        // Lists the open groups by their visible tables. This needs the page to be shown, because
        // a child of a hidden window is never visible.
        const auto open = [&page] {
            std::vector<int> o;
            for (int g = 0; g < FileListSettings::GroupCount; ++g)
                if (page.table(static_cast<FileListSettings::Group>(g))->isVisible())
                    o.push_back(g);
            return o;
        };
        EXPECT_EQ(open(), std::vector<int>{FileListSettings::Photo});
        EXPECT_EQ(page.PageHeight, frames + page.GroupHeight);
        EXPECT_EQ(page.container()->height(), page.PageHeight);
        EXPECT_TRUE(page.expandButton(FileListSettings::Photo)->isChecked());

        page.expandButton(FileListSettings::Photo)->click();
        EXPECT_TRUE(open().empty());
        EXPECT_EQ(page.PageHeight, frames);
        EXPECT_EQ(page.container()->height(), frames);
        EXPECT_FALSE(page.expandButton(FileListSettings::Photo)->isChecked());

        // Opening Archive while Document is open has to close Document, so the page never grows by
        // more than one GroupHeight.
        page.expandButton(FileListSettings::Document)->click();
        page.expandButton(FileListSettings::Archive)->click();
        EXPECT_EQ(open(), std::vector<int>{FileListSettings::Archive});
        EXPECT_FALSE(page.expandButton(FileListSettings::Document)->isChecked());
        EXPECT_EQ(page.PageHeight, frames + page.GroupHeight);
        EXPECT_EQ(page.container()->height(), page.PageHeight);
        EXPECT_EQ(page.container()->width(), page.PageWidth);
        EXPECT_EQ(page.PageWidth, ui::scaled(410));
    }
}

TEST_F(FileTypePages, EmptyCatalogueGivesEmptyUncheckedGroupsWithPhotoOpen)
{
    // The page is built after the list is emptied, so it never sees the records that SetUp loaded.
    app.store.SignatureList.clear();
    FileListSettings page;
    page.RefreshLists();
    for (int g = 0; g < FileListSettings::GroupCount; ++g) {
        EXPECT_EQ(page.table(static_cast<FileListSettings::Group>(g))->rowCount(), 0);
        // A group without rows has nothing selected and nothing left to select; it must show as
        // unchecked, not as fully checked.
        EXPECT_EQ(page.checkBox(static_cast<FileListSettings::Group>(g))->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(page.PageHeight, ui::scaled(70) + 5 * ui::scaled(31) + page.GroupHeight);
}

TEST_F(FileTypePages, ATypeTurnedOffStaysOffAfterClosingAndARestart)
{
    {
        FileListSettings page;
        page.RefreshLists();
        QTableWidget* t = page.table(FileListSettings::GroupOfCode(app.store.SignatureList[14].group));
        toggleFileListRow(t, 14);
        EXPECT_EQ(app.store.SignatureList[14].selected, 0);
        // Going through the Edit tab before the dialog closes keeps the choice.
        AdvancePreference edit;
        // Opening the Edit tab must not bring the stored selection back to what the catalogue file
        // still says.
        edit.form.tabWidget->setCurrentIndex(1);
        EXPECT_EQ(app.store.SignatureList[14].selected, 0);
        // What the preferences dialog does when it closes.
        const SignatureEditResult kept = page.BuildActiveSignatureList();
        ASSERT_TRUE(kept.ok()) << kept.message().toStdString();
    }
    // Takes the snapshot current at each call, so the same helper serves before and after the
    // restart.
    const auto active = [this] {
        std::set<int> s;
        for (const SignatureRecord& r : *app.store.ActiveSignatureList.load())
            s.insert(r.typeId);
        return s;
    };
    EXPECT_EQ(active().count(14), 0u);
    // Another shipped type is still in, so the list was filtered and not simply emptied.
    EXPECT_EQ(active().count(19), 1u);

    // A restart reads the user's catalogue again.
    app.store.SignatureList.clear();
    app.store.ActiveSignatureList = nullptr;
    ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    EXPECT_EQ(app.store.SignatureList[14].selected, 0);
    // The snapshot the next deep scan takes leaves it out.
    EXPECT_EQ(active().count(14), 0u);
    EXPECT_EQ(active().count(13), 1u);
    FileListSettings page;
    page.RefreshLists();
    QTableWidget* t = page.table(FileListSettings::GroupOfCode(app.store.SignatureList[14].group));
    EXPECT_EQ(t->item(rowOf(t, 14), 0)->checkState(), Qt::Unchecked);
}

TEST_F(FileTypePages, LanguageChangeTranslatesTextsAndKeepsTheGeometry)
{
    // Both pages are built and filled before the language changes, so the test covers translating
    // texts in place, table cells included.
    FileListSettings list;
    list.RefreshLists();
    AdvancePreference edit;
    const QRect info = list.InformationLabel->geometry();
    setLanguage(ui::Language::German);
    // The group label starts with 17 spaces that every translation has to keep; the text is
    // trimmed for the comparison below so that they play no part in it.
    EXPECT_TRUE(list.PhotoGroupLabel->text().startsWith(QString(17, QLatin1Char(' '))));
    EXPECT_NE(list.PhotoGroupLabel->text().trimmed(), QStringLiteral("Photo, Audio & Video formats"));
    QTableWidget* t = list.table(FileListSettings::GroupOfCode(app.store.SignatureList[14].group));
    // SizeCellText is called after the switch and so gives the translated text, and the next check
    // makes sure that it is no longer the English one.
    EXPECT_EQ(t->item(rowOf(t, 14), 2)->text(), FileListSettings::SizeCellText(14, 0));
    EXPECT_NE(t->item(rowOf(t, 14), 2)->text(), QStringLiteral("Exact Size"));
    EXPECT_EQ(list.InformationLabel->geometry(), info);
    EXPECT_NE(edit.form.tabWidget->tabText(1), QStringLiteral("Edit File Type"));
    EXPECT_NE(edit.form.RemoveButton->text(), QStringLiteral("Remove"));
}

// ---- Renders ---------------------------------------------------------------

TEST_F(FileTypePages, Render)
{
    const RenderScreen screen = renderScreen(QStringLiteral(QDR_TEST_BINARY_DIR));
    // Ties the scale to the DPI: 96 gives 1.0, 120 gives 1.25 and 144 gives 1.5. If they
    // disagreed, the pictures would be made at the wrong size.
    ASSERT_FLOAT_EQ(screen.scale, float(screen.dpi / 96.0));
    const int dpi = screen.dpi;
    const QString& out = screen.folder;
    for (ui::Language lang : {ui::Language::English, ui::Language::German}) {
        setLanguage(lang);
        // Part of every file name, so the German pictures do not overwrite the English ones.
        const QString code = ui::languageCode(lang);
        {
            AdvancePreference page;
            page.show();
            // Lets pending layout and paint events run, so the picture shows the page in its final
            // state.
            QCoreApplication::processEvents();
            ASSERT_TRUE(page.grab().save(out + QStringLiteral("/file_type_add_sample_%1.png").arg(code)));
            EXPECT_EQ(page.size(), QSize(ui::scaled(473), ui::scaled(388)));
            page.form.KnowRadioButton->click();
            QCoreApplication::processEvents();
            ASSERT_TRUE(page.grab().save(out + QStringLiteral("/file_type_add_manual_%1.png").arg(code)));
            // The forms fit the tab.
            EXPECT_LE(page.form.frame->mapTo(&page, QPoint(0, page.ManualForm->height())).y(),
                      page.form.tabWidget->geometry().bottom());
            page.form.tabWidget->setCurrentIndex(1);
            clickEditRow(page, 237);
            QCoreApplication::processEvents();
            ASSERT_TRUE(page.grab().save(out + QStringLiteral("/file_type_edit_%1.png").arg(code)));
            // A button needing more width than it has would cut off its text, which is most likely
            // with longer translations.
            for (QRadioButton* b : {page.form.DonotKnowRadioButton, page.form.KnowRadioButton})
                EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString() << " " << dpi;
            // Compares heights, because a longer translation shows up as more lines in a label
            // that wraps.
            EXPECT_LE(ui::textSizeNeeded(page.form.label).height(), page.form.label->height())
                << code.toStdString() << " " << dpi;
            EXPECT_LE(page.form.NewSizeLabel->sizeHint().width(), page.form.NewSizeLabel->width())
                << code.toStdString() << " " << dpi;
        }
        {
            FileListSettings page;
            page.show();
            page.RefreshLists();
            for (auto [g, name] : {std::pair{FileListSettings::Photo, "photo"},
                                   {FileListSettings::Document, "document"}, {FileListSettings::Text, "text"}}) {
                // A group that is already open, as Photo is after RefreshLists, would be closed by
                // the click.
                if (!page.table(g)->isVisible())
                    page.expandButton(g)->click();
                QCoreApplication::processEvents();
                ASSERT_TRUE(page.grab().save(
                    out + QStringLiteral("/file_list_%1_%2.png").arg(QLatin1String(name), code)));
            }
            // The size column holds "Exact Size" with the item's margins.
            QTableWidget* t = page.table(FileListSettings::Photo);
            // The 12 pixels added stand for the item's margins, which the width of the text alone
            // leaves out.
            EXPECT_LE(QFontMetrics(t->font()).horizontalAdvance(FileListSettings::SizeCellText(14, 0)) + 12,
                      t->columnWidth(2))
                << code.toStdString() << " " << dpi;
            // Allows the text to need up to two pixels more than the label's height.
            EXPECT_LE(ui::textSizeNeeded(page.InformationLabel).height(), page.InformationLabel->height() + 2)
                << code.toStdString() << " " << dpi;
        }
    }
}
