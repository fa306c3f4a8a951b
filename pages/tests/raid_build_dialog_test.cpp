// The RAID build dialog offscreen over a drive list of image-backed disks
// with and without identity records: the source lists per level, moving and
// reordering members, the start-sector list, the parity map, Build RAID's
// checks and hand-over to the process dialog, a language change between
// adding members and building, the location page's RAID tile, a real search
// over an NTFS disk striped by mkraid, and renders.
#include "pages/raid_build_dialog.h"

#include "core/global_app.h"
#include "core/raid_layout.h"
#include "core/tests/raid_fixtures.h"
#include "pages/drive_list_window.h"
#include "pages/raid_process_dialog.h"
#include "pages/raid_recovery_page.h"
#include "core/drive_reload.h"
#include "pages/scan_start.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"
#include "widgets/custom_buttons.h"
#include "widgets/language.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>
#include <gtest/gtest.h>

namespace {

// Turns a member image's size in bytes into the sector count of its drive list entry; it matches
// the 512 bytes per sector that installDisks writes.
constexpr std::uint64_t kSector = 512;

// One fixed disk for installDisks. With identity false no identity record is attached and model
// and serial are ignored, which is a different case from a record whose two strings are empty.
struct DiskSpec {
    int number;
    std::uint64_t sectors;
    bool identity;
    const char* model;
    const char* serial;
};

// Runs the dialog against the process-wide GlobalApp state. Its messages and process dialogs are
// captured in vectors, so a test can go through Build RAID without a message box waiting for an
// answer or a search starting.
class RaidBuildTest : public raidfixtures::RaidDiskTest {
protected:
    // The scale, the language and an empty drive list are fixed before a test creates its dialog,
    // because the expected texts are English and the expected sizes depend on the scale.
    void SetUp() override
    {
        RaidDiskTest::SetUp();
        ui::installFontSubstitutions();
        setScale(1.0f);
        setLanguage(ui::Language::English);
        GlobalAppInstance().drives.list = std::make_shared<DriveList>();
    }
    // Puts the global state back for the next test: the opener, the RAID source flags, the current
    // drive, the list, the language and the scale. The base class goes last, after the last use of
    // raid().
    void TearDown() override
    {
        pages::setOtherLocationOpener({});
        GlobalApp& app = GlobalAppInstance();
        raid().RaidSourceActive.store(0);
        raid().ConstructedRaidAvailable = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        setLanguage(ui::Language::English);
        setScale(1.0f);
        RaidDiskTest::TearDown();
    }

    static void setScale(float s) { GlobalAppInstance().ui.DpiScale = s; }
    // The language is global, and the event pass lets dialogs that are already open react to the
    // change before the caller looks at them. A failed ASSERT returns from this helper only, not
    // from the test that called it.
    static void setLanguage(ui::Language lang)
    {
        ASSERT_TRUE(ui::setUiLanguage(lang));
        QCoreApplication::processEvents();
    }

    // A drive list with these disks (kind 0), a volume and an optical drive
    // that are never offered.
    static void installDisks(const std::vector<DiskSpec>& disks)
    {
        // The list is filled completely before it replaces the global one, so a dialog must be
        // created after this call to offer these disks.
        auto list = std::make_shared<DriveList>();
        std::uint16_t id = 1;
        for (const DiskSpec& d : disks) {
            DriveListNode& node = list->append(kFixedDisk, id++);
            DiskRecord rec;
            // Disk numbers are stored with 0x80 added, so disk 4 becomes 0x84, while the dialog
            // shows "Disk 4". The sum has to fit in eight bits, which limits a spec to numbers up
            // to 127.
            rec.driveNumber = static_cast<std::uint8_t>(0x80 + d.number);
            rec.totalSectors = d.sectors;
            rec.bytesPerSector = 512;
            // Without this branch the record keeps no identity at all; the standard list uses both
            // forms to show that they give the same placeholder text.
            if (d.identity) {
                DiskIdentityRecord identity;
                identity.model = d.model;
                identity.serial = d.serial;
                rec.identity = identity;
            }
            node.disk = rec;
            // A volume follows every disk, so the disks are not neighbours in the list and the
            // dialog has to pick them out by kind.
            DriveListNode& volume = list->append(1, list->takeNextDriveNumber());
            volume.volume = VolumeRecord{};
        }
        list->append(3, id++);
        GlobalAppInstance().drives.list = list;
    }

    std::unique_ptr<RAIDBuildDialog> dialog()
    {
        auto d = std::make_unique<RAIDBuildDialog>();
        // Both hooks are replaced before the dialog is handed to the test. They capture the
        // fixture, so the dialog must not outlive it; in these tests it is a local that ends with
        // the test body.
        d->showMessage = [this](const QString& text, int) { messages.push_back(text); };
        d->runProcess = [this](RAIDProcessDialog* p) { handedOver.push_back(p); };
        return d;
    }

    // Reads the texts of one column from top to bottom, so one comparison checks both the content
    // and the order of a list.
    static QStringList column(const QTreeWidget* t, int c)
    {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(c);
        return out;
    }
    // Reads the disk numbers kept as item data on column 0 rather than the visible text. Negative
    // values are the missing-disk placeholders: -1 for the first, -2 for the second one of RAID 6.
    static std::vector<int> disks(const QTreeWidget* t)
    {
        std::vector<int> out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out.push_back(t->topLevelItem(i)->data(0, RAIDBuildDialog::kDiskRole).toInt());
        return out;
    }
    // Selects the source entry of `disk` and clicks Add.
    static void add(RAIDBuildDialog& d, int disk)
    {
        QTreeWidget* src = d.SourceDiskTreeWidget;
        for (int i = 0; i < src->topLevelItemCount(); ++i) {
            if (src->topLevelItem(i)->data(0, RAIDBuildDialog::kDiskRole).toInt() == disk) {
                // The selection is cleared first so that Add sees exactly this one entry.
                src->clearSelection();
                src->topLevelItem(i)->setSelected(true);
                d.AddButton->click();
                // Add takes the entry out of the source tree, so the loop must not go on over the
                // changed list.
                return;
            }
        }
        // A missing disk is recorded as a failure but does not stop the test, so later checks may
        // fail as a consequence.
        ADD_FAILURE() << "disk " << disk << " not offered";
    }
    // The row must exist, since topLevelItem returns null outside the list. Clearing first leaves
    // a single selected member for Up, Down or Remove.
    static void selectMember(RAIDBuildDialog& d, int row)
    {
        d.DiskOrderDiskTreeWidget->clearSelection();
        d.DiskOrderDiskTreeWidget->topLevelItem(row)->setSelected(true);
    }
    // Setting the index from code does not emit textActivated, which Qt reserves for a user's
    // choice. It is emitted by hand so that the dialog's handler runs as it would after a click.
    static void chooseCombo(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        Q_EMIT box->textActivated(box->currentText());
    }
    // Ticks the entries whose first column equals the text. A text that matches nothing ticks
    // nothing and reports nothing, so a wrong spelling shows up only in later checks.
    static void tick(QTreeWidget* t, const QString& text)
    {
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0) == text)
                t->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }

    // The four rows cover model with serial, no identity record, a record with empty strings, and
    // a model without serial. The numbers 4, 9, 6, 2 are unsorted on purpose of comparison: a list
    // that sorted them would fail. The sizes differ so that a mixed-up row is noticed.
    const std::vector<DiskSpec> standard = {
        {4, 20000, true, "WDC WD10EZEX", "WD-123"},
        {9, 30000, false, "", ""},
        {6, 25000, true, "", ""},
        {2, 40000, true, "ST1000", ""},
    };
    // Message texts in the order they were shown; the second argument of the hook is dropped.
    std::vector<QString> messages;
    // Process dialogs in hand-over order. The vector merely observes them and deletes none.
    std::vector<RAIDProcessDialog*> handedOver;
};

} // namespace

TEST_F(RaidBuildTest, SourceListsPerLevelWithPlaceholdersAndMakeTexts)
{
    installDisks(standard);
    auto d = dialog();
    // A new dialog starts on RAID 5, which is tab 1; tab 0 is RAID 0 and tab 2 is RAID 6.
    EXPECT_EQ(d->raidLevel, kRaidLevel5);
    EXPECT_EQ(d->RaidTabWidget->currentIndex(), 1);
    EXPECT_EQ(d->SourceDiskTreeWidget->columnCount(), 4);
    EXPECT_EQ(d->DiskOrderDiskTreeWidget->columnCount(), 5);
    EXPECT_TRUE(d->SourceDiskTreeWidget->isColumnHidden(1));
    EXPECT_EQ(d->SourceDiskTreeWidget->headerItem()->text(0), QStringLiteral("  Disk No"));
    EXPECT_EQ(d->DiskOrderDiskTreeWidget->headerItem()->text(4), QStringLiteral("\t\tRAID Start Sector"));
    EXPECT_EQ(d->SelectBlockSizeComboBox->currentText(), QStringLiteral("64 KB"));
    EXPECT_EQ(d->SelectBlockSizeComboBox->count(), 14);
    // These eight start sectors are the built-in ones; the later tests count a user's additions
    // from this number.
    EXPECT_EQ(d->SectorTreeWidget->topLevelItemCount(), 8);
    EXPECT_EQ(d->SelectParityRepComboxBox->count(), 32);

    // What the source list must hold on one tab: three visible columns and the disk number behind
    // each row.
    struct Case {
        int tab;
        QStringList numbers, makes, sectors;
        std::vector<int> disks;
    };
    const QStringList diskNumbers = {"Disk 4", "Disk 9", "Disk 6", "Disk 2"};
    // A model is followed by its serial in brackets. If the serial is empty "(Untitled Disk)"
    // stands in its place, as for ST1000; if both are empty or there is no record, that text
    // stands alone.
    const QStringList makes = {"WDC WD10EZEX (WD-123)", "(Untitled Disk)", "(Untitled Disk)", "ST1000 (Untitled Disk)"};
    const QStringList sectors = {"20000", "30000", "25000", "40000"};
    // The first case is the tab that is already current, so setting it changes nothing and the
    // list built by the constructor is checked. The next two check the lists refilled by a tab
    // change.
    const Case cases[] = {
        {1, QStringList{"Missing or"} + diskNumbers, QStringList{"Corrupt/Bad RAID Disk"} + makes,
         QStringList{"0"} + sectors, {-1, 4, 9, 6, 2}},
        {2, QStringList{"Missing or", "Missing or"} + diskNumbers,
         QStringList{"Corrupt/Bad RAID Disk1", "Corrupt/Bad RAID Disk2"} + makes, QStringList{"0", "0"} + sectors,
         {-1, -2, 4, 9, 6, 2}},
        {0, diskNumbers, makes, sectors, {4, 9, 6, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        d->RaidTabWidget->setCurrentIndex(c.tab);
        EXPECT_EQ(column(d->SourceDiskTreeWidget, 0), c.numbers);
        EXPECT_EQ(column(d->SourceDiskTreeWidget, 2), c.makes);
        EXPECT_EQ(column(d->SourceDiskTreeWidget, 3), c.sectors);
        EXPECT_EQ(disks(d->SourceDiskTreeWidget), c.disks);
        // The dialog is not shown here, so isVisible would be false for everything; isVisibleTo
        // asks whether the box would appear if the dialog did.
        EXPECT_EQ(d->Raid6ComboBox->isVisibleTo(d.get()), c.tab == 2);
        EXPECT_EQ(d->ParityOrderComboBox->isEnabled(), c.tab != 0);
    }

    // No disk at all: the placeholders alone.
    GlobalAppInstance().drives.list = std::make_shared<DriveList>();
    // A second dialog is needed to pick up the emptied drive list from its construction on.
    auto empty = dialog();
    EXPECT_EQ(column(empty->SourceDiskTreeWidget, 2), QStringList{"Corrupt/Bad RAID Disk"});
    empty->RaidTabWidget->setCurrentIndex(2);
    EXPECT_EQ(column(empty->SourceDiskTreeWidget, 2), (QStringList{"Corrupt/Bad RAID Disk1", "Corrupt/Bad RAID Disk2"}));
    empty->RaidTabWidget->setCurrentIndex(0);
    // RAID 0 has no parity to rebuild a lost member from, so it offers no placeholder, and without
    // disks its list is empty.
    EXPECT_EQ(empty->SourceDiskTreeWidget->topLevelItemCount(), 0);
}

TEST_F(RaidBuildTest, AddRemoveUpAndDownMoveOneEntryAndKeepItsDisk)
{
    installDisks(standard);
    auto d = dialog();
    // Nothing selected: nothing moves.
    d->SourceDiskTreeWidget->clearSelection();
    d->AddButton->click();
    d->RemoveButton->click();
    d->UpButton->click();
    d->DownButton->click();
    EXPECT_EQ(d->DiskOrderDiskTreeWidget->topLevelItemCount(), 0);
    // Five entries are the one RAID 5 placeholder and the four standard disks.
    EXPECT_EQ(d->SourceDiskTreeWidget->topLevelItemCount(), 5);

    add(*d, 9);
    add(*d, -1);
    add(*d, 4);
    // Members stand in the order they were added, not in the source list's order 4, 9, 6, 2.
    EXPECT_EQ(disks(d->DiskOrderDiskTreeWidget), (std::vector<int>{9, -1, 4}));
    EXPECT_EQ(column(d->DiskOrderDiskTreeWidget, 0), (QStringList{"Disk 9", "Missing or", "Disk 4"}));
    EXPECT_EQ(column(d->DiskOrderDiskTreeWidget, 4), (QStringList{"0", "0", "0"}));
    // The one placeholder is gone from the source list: no second missing member.
    EXPECT_EQ(disks(d->SourceDiskTreeWidget), (std::vector<int>{6, 2}));
    // With nothing left selected, a second click on Add cannot move a neighbouring entry by
    // accident.
    EXPECT_TRUE(d->SourceDiskTreeWidget->selectedItems().isEmpty());

    // Up on the first and Down on the last change nothing but the focus.
    selectMember(*d, 0);
    d->UpButton->click();
    selectMember(*d, 2);
    d->DownButton->click();
    // One comparison serves both clicks, since either of them would have changed this order.
    EXPECT_EQ(disks(d->DiskOrderDiskTreeWidget), (std::vector<int>{9, -1, 4}));

    // Down swaps texts and disk numbers; the moved entry stays selected.
    d->DiskOrderDiskTreeWidget->topLevelItem(0)->setText(4, QStringLiteral("2048"));
    // Row 0 is disk 9, now with start 2048, so the move shows whether the start sector travels
    // with its disk.
    selectMember(*d, 0);
    d->DownButton->click();
    EXPECT_EQ(disks(d->DiskOrderDiskTreeWidget), (std::vector<int>{-1, 9, 4}));
    EXPECT_EQ(column(d->DiskOrderDiskTreeWidget, 4), (QStringList{"0", "2048", "0"}));
    // The selection follows the entry to row 1, which lets the next Up click act on it without
    // selecting again.
    EXPECT_EQ(d->DiskOrderDiskTreeWidget->selectedItems().first(), d->DiskOrderDiskTreeWidget->topLevelItem(1));
    // The first click takes disk 9 from row 1 back to row 0; the second finds it at the top.
    d->UpButton->click();
    d->UpButton->click();   // now on the first: nothing
    EXPECT_EQ(disks(d->DiskOrderDiskTreeWidget), (std::vector<int>{9, -1, 4}));

    // Remove puts the entry back at the end of the source list, without its
    // start sector.
    selectMember(*d, 1);
    d->RemoveButton->click();
    EXPECT_EQ(disks(d->DiskOrderDiskTreeWidget), (std::vector<int>{9, 4}));
    // The placeholder was first in the source list at the start, but it comes back behind 6 and 2,
    // because Remove appends and does not restore the old position.
    EXPECT_EQ(disks(d->SourceDiskTreeWidget), (std::vector<int>{6, 2, -1}));
    EXPECT_EQ(column(d->SourceDiskTreeWidget, 0).last(), QStringLiteral("Missing or"));

    // A tab change empties the member list; added start sectors stay.
    d->DontKnowCheckBox->setChecked(true);
    d->SectorLineEdit->setText(QStringLiteral("4096"));
    d->AddSectorButton->click();
    d->RaidTabWidget->setCurrentIndex(2);
    EXPECT_EQ(d->DiskOrderDiskTreeWidget->topLevelItemCount(), 0);
    d->RaidTabWidget->setCurrentIndex(1);
    EXPECT_EQ(d->DiskOrderDiskTreeWidget->topLevelItemCount(), 0);
    // Eight built-in sectors and the added 4096 make nine after two tab changes. A language change
    // does not keep the addition, as a later test shows.
    EXPECT_EQ(d->SectorTreeWidget->topLevelItemCount(), 9);
}

TEST_F(RaidBuildTest, StartSectorsAreBoundedUniqueAndNonNegative)
{
    // No disks are installed, since the start-sector list does not depend on the drive list.
    auto d = dialog();
    // isHidden reports an explicit hide even though the dialog itself has not been shown, where
    // isVisible could not tell the two states apart.
    EXPECT_TRUE(d->SectorTreeWidget->isHidden());
    d->DontKnowCheckBox->setChecked(true);
    EXPECT_EQ(d->startSectorUnknown, 1);
    EXPECT_FALSE(d->SectorTreeWidget->isHidden());
    EXPECT_FALSE(d->AddSectorButton->isHidden());

    // Empty and duplicate texts add nothing and say nothing.
    d->SectorLineEdit->clear();
    d->AddSectorButton->click();
    d->SectorLineEdit->setText(QStringLiteral("63"));
    d->AddSectorButton->click();
    // The count stays at eight because 63 is already one of the built-in entries and the empty
    // text is ignored.
    EXPECT_EQ(d->SectorTreeWidget->topLevelItemCount(), 8);
    EXPECT_TRUE(messages.empty());

    // The field takes digits only.
    QString text = QStringLiteral("-5");
    // The validator takes the text and the cursor position by reference, so both have to be
    // variables.
    int pos = 0;
    EXPECT_EQ(d->SectorLineEdit->validator()->validate(text, pos), QValidator::Invalid);
    // Eleven digits are more than 32 bits can hold (4294967295 is the largest), so the field must
    // not be limited to that range while typing.
    text = QStringLiteral("99999999999");
    EXPECT_NE(d->SectorLineEdit->validator()->validate(text, pos), QValidator::Invalid);

    // 24 entries of the user's fill the list to 32; the next is refused.
    for (int i = 0; i < 24; ++i) {
        // The values 10000 to 10023 are all different and not among the built-in ones, so none is
        // dropped as a duplicate and 8 + 24 reaches exactly 32.
        d->SectorLineEdit->setText(QString::number(10000 + i));
        d->AddSectorButton->click();
    }
    EXPECT_EQ(d->SectorTreeWidget->topLevelItemCount(), RAIDBuildDialog::kMaxStartSectors);
    EXPECT_TRUE(messages.empty());
    // 777 is new to the list, so the refusal comes from the limit and not from the duplicate
    // check, which would have been silent.
    d->SectorLineEdit->setText(QStringLiteral("777"));
    d->AddSectorButton->click();
    EXPECT_EQ(d->SectorTreeWidget->topLevelItemCount(), RAIDBuildDialog::kMaxStartSectors);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Unable to add more sectors.\nMax entries of start sector reached."));
    // The refused text stays in the field for the user.
    EXPECT_EQ(d->SectorLineEdit->text(), QStringLiteral("777"));

    d->DontKnowCheckBox->setChecked(false);
    EXPECT_EQ(d->startSectorUnknown, 0);
    EXPECT_TRUE(d->SectorTreeWidget->isHidden());
    // Unticking hides the list but leaves the group box around it in place.
    EXPECT_FALSE(d->SectorGroupBox->isHidden());
}

TEST_F(RaidBuildTest, OnlyTheStartSectorColumnIsEditedAndOnlyWithDigits)
{
    installDisks(standard);
    auto d = dialog();
    // One member is enough to give the model a row 0 to ask editors for.
    add(*d, 4);
    QTreeWidget* members = d->DiskOrderDiskTreeWidget;
    QWidget* parent = members->viewport();
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        const QModelIndex index = members->model()->index(0, c);
        // The delegate is asked directly, without opening an editor in the view. The unique_ptr
        // deletes the editor at the end of each pass, before its parent viewport goes, so Qt does
        // not delete it a second time.
        std::unique_ptr<QWidget> editor(d->editorDelegate->createEditor(parent, QStyleOptionViewItem(), index));
        if (c != RAIDBuildDialog::kStartColumn) {
            EXPECT_EQ(editor, nullptr);
            continue;
        }
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        ASSERT_NE(line, nullptr);
        // The flag says whether the text must be Acceptable; both Intermediate and Invalid count
        // as not valid here.
        for (const auto& [input, valid] : {std::pair{"-5", false}, std::pair{"12a", false}, std::pair{"2048", true}}) {
            QString t = QString::fromLatin1(input);
            int pos = 0;
            EXPECT_EQ(line->validator()->validate(t, pos) == QValidator::Acceptable, valid) << input;
        }
    }
    // A negative start sector that reaches the list anyway is refused by the
    // model build, with the dialog's own message.
    add(*d, 9);
    // With this one there are three members, which RAID 5 needs, so the refusal below is about the
    // start sector and not about the count.
    add(*d, 6);
    // Setting the item's text goes round the delegate and its validator.
    members->topLevelItem(1)->setText(4, QStringLiteral("-5"));
    d->OnBuildRaid();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], RAIDBuildDialog::wrongParametersMessage());
    EXPECT_TRUE(handedOver.empty());
}

TEST_F(RaidBuildTest, TheGenericMapNumbersEveryCellButOnePerRow)
{
    installDisks(standard);
    auto d = dialog();
    add(*d, 4);
    add(*d, 9);
    // Disks 4 and 9 alone are below the three that the map needs.
    EXPECT_EQ(d->MapTableWidget->rowCount(), 0) << "fewer than three members draw nothing";
    add(*d, -1);
    add(*d, 6);
    // The index is one less than the repetition, so index 1 stands for 2.
    chooseCombo(d->SelectParityRepComboxBox, 1);   // repetition 2
    // The four real orders take the indices 0 to 3, and 4 leaves the order open, which makes the
    // dialog draw the generic map.
    chooseCombo(d->ParityOrderComboBox, 4);        // "Don't know..."
    EXPECT_EQ(d->parityOrderUnknown, 1);
    EXPECT_FALSE(d->SelectParityOrderTreeWidget->isHidden());
    QTableWidget* map = d->MapTableWidget;
    ASSERT_EQ(map->columnCount(), 4);
    // Four members times repetition 2 give eight rows.
    ASSERT_EQ(map->rowCount(), 8);
    EXPECT_EQ(d->mapColumnCount, 4);
    EXPECT_EQ(d->mapRowCount, 8);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << map->horizontalHeaderItem(c)->text();
    // A placeholder column is headed "Missing", not with the "Missing or" of the lists.
    EXPECT_EQ(headers, (QStringList{"Disk 4", "Disk 9", "Missing", "Disk 6"}));
    int next = 1;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QTableWidgetItem* cell = map->item(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->flags() & Qt::ItemIsEditable);
            // The question mark moves one column to the right per row and starts again after four:
            // row 0 has it in column 0, row 5 in column 1.
            if (c == r % 4) {
                EXPECT_EQ(cell->text(), QStringLiteral("?"));
                EXPECT_EQ(cell->foreground().color(), QColor(255, 0, 0));
            } else {
                EXPECT_EQ(cell->text(), QString::number(next++));
            }
        }
    }
    // Eight rows with three numbered cells each use up 1 to 24, so the counter ends at 25.
    EXPECT_EQ(next, 25);
}

// Compares the table with the layout in the shared RAID model for all four orders at repetitions 1
// and 2, so the expected cells come from the model and not from a second copy of the rules.
TEST_F(RaidBuildTest, AChosenOrderMapsTheModelsLayoutWithParityInRedOnGreen)
{
    installDisks(standard);
    auto d = dialog();
    for (int disk : {4, -1, 9, 6})
        add(*d, disk);
    for (int order = 0; order < 4; ++order) {
        for (int repeat : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << "order " << order << " R " << repeat);
            chooseCombo(d->SelectParityRepComboxBox, repeat - 1);
            chooseCombo(d->ParityOrderComboBox, order);
            // A reference to the global model, so it shows what the two choices above have just
            // built.
            const VirtualRaidVolume& model = raid();
            const int n = 4;
            QTableWidget* map = d->MapTableWidget;
            ASSERT_EQ(map->columnCount(), n);
            // The layout is one flat list with n entries per row, so its size divided by n gives
            // the rows: 16 entries make 4 rows and 32 make 8.
            ASSERT_EQ(map->rowCount(), static_cast<int>(model.layout.size()) / n);
            ASSERT_EQ(map->rowCount(), n * repeat);
            EXPECT_EQ(map->horizontalHeaderItem(1)->text(), QStringLiteral("Missing"));
            int parity = 0;
            for (int r = 0; r < map->rowCount(); ++r) {
                for (int c = 0; c < n; ++c) {
                    const std::int32_t disk = model.members[static_cast<std::size_t>(c)].disk;
                    QString expected;
                    // An entry's place k in the layout row need not be its table column, so the
                    // entry is found by its disk number. This works because the numbers 4, -1, 9
                    // and 6 are all different.
                    for (int k = 0; k < n; ++k)
                        if (model.layout[static_cast<std::size_t>(r * n + k)].disk == disk)
                            expected = model.layout[static_cast<std::size_t>(r * n + k)].label;
                    const QTableWidgetItem* cell = map->item(r, c);
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->text(), expected);
                    if (cell->text() == QLatin1String("P")) {
                        ++parity;
                        EXPECT_EQ(cell->foreground().color(), QColor(255, 0, 0));
                        EXPECT_EQ(cell->background().color(), QColor(100, 200, 100));
                    }
                }
            }
            EXPECT_EQ(parity, map->rowCount()) << "one parity block per stripe";
        }
    }
    // Left synchronous, R = 1: parity walks from the last member backwards.
    chooseCombo(d->SelectParityRepComboxBox, 0);
    chooseCombo(d->ParityOrderComboBox, 0);
    // Row 0 has its parity in column 3 and row 3 has it in column 0.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(d->MapTableWidget->item(r, 3 - r)->text(), QStringLiteral("P")) << r;
}

TEST_F(RaidBuildTest, BuildRaidChecksTheCountThenHandsOverInModeZeroOrTwo)
{
    installDisks(standard);
    auto d = dialog();
    // Shown first, so that the later checks can tell a dialog that stayed open from one that hid
    // itself.
    d->show();
    const VirtualRaidVolume& model = raid();

    // Each level below its fewest members is refused before any search,
    // with the count it needs: RAID 6 with three, RAID 5 with two, RAID 0
    // with one.
    const struct {
        int tab;
        std::vector<int> disks;
        const char* needs;
    } tooFew[] = {{2, {4, 9, 6}, "4"}, {1, {4, 9}, "3"}, {0, {2}, "2"}};
    // The tabs run 2, 1, 0 from a dialog that starts on 1, so each pass is a real tab change and
    // clears the members of the one before.
    for (const auto& c : tooFew) {
        SCOPED_TRACE(c.tab);
        messages.clear();
        d->RaidTabWidget->setCurrentIndex(c.tab);
        for (int disk : c.disks)
            add(*d, disk);
        d->OnBuildRaid();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], RAIDBuildDialog::tooFewDrivesMessage(d->raidLevel));
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.needs))) << messages[0].toStdString();
        EXPECT_TRUE(handedOver.empty());
        EXPECT_TRUE(d->isVisible());
        // A refusal must come before the process dialog is even created.
        EXPECT_EQ(d->processDialog(), nullptr);
    }
    EXPECT_EQ(RAIDBuildDialog::minimumMembers(kRaidLevel0), 2);
    EXPECT_EQ(RAIDBuildDialog::minimumMembers(kRaidLevel5), 3);
    EXPECT_EQ(RAIDBuildDialog::minimumMembers(kRaidLevel6), 4);
    messages.clear();

    // RAID 0 with two members passes the count.
    d->RaidTabWidget->setCurrentIndex(0);
    // The tab was already 0 after the last refused case, so disk 2 is still a member and this one
    // makes two.
    add(*d, 4);
    d->BuildRaidButton->click();
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0]->mode, 0);
    EXPECT_TRUE(handedOver[0]->isModal());
    // On a successful hand-over the build dialog hides itself; it is shown again below for the
    // next round.
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(model.level, kRaidLevel0);
    EXPECT_EQ(model.memberCount, 2);

    // RAID 5, every parameter given: mode 0 with the dialog's values.
    d->show();
    d->RaidTabWidget->setCurrentIndex(1);
    for (int disk : {6, -1, 4})
        add(*d, disk);
    d->DiskOrderDiskTreeWidget->topLevelItem(2)->setText(4, QStringLiteral("2048"));
    chooseCombo(d->SelectBlockSizeComboBox, 7);   // 128 KB
    chooseCombo(d->ParityOrderComboBox, 3);
    // Index 2 stands for repetition 3, which the builder's input is checked for below.
    chooseCombo(d->SelectParityRepComboxBox, 2);
    d->OnBuildRaid();
    ASSERT_EQ(handedOver.size(), 2u);
    EXPECT_EQ(handedOver[1]->mode, 0);
    EXPECT_EQ(d->processMode(), 0);
    // The input holds the dialog's raw values, such as the texts "2048" and "128 KB"; the model
    // checks further down hold the numbers made from them.
    const RaidBuildInput& in = d->builder().input;
    EXPECT_EQ(in.level, kRaidLevel5);
    EXPECT_EQ(in.parityRepetition, 3);
    // The missing member is kept in its place with disk -1 and size 0, since its position in the
    // array matters for the layout.
    EXPECT_EQ(in.members, (std::vector<RaidMemberRow>{{6, 25000, QStringLiteral("0")},
                                                       {-1, 0, QStringLiteral("0")},
                                                       {4, 20000, QStringLiteral("2048")}}));
    EXPECT_EQ(in.blockSize, QStringLiteral("128 KB"));
    EXPECT_EQ(in.parityOrderIndex, 3);
    // 128 KB are 131072 bytes, which divided by 512 gives 256 sectors.
    EXPECT_EQ(model.blockSectors, 256u);
    EXPECT_EQ(model.members[2].startSector, 2048u);
    EXPECT_EQ(model.members[1].disk, -1);

    // Block size left open with nothing ticked: the model build's own
    // message only.
    d->show();
    messages.clear();
    // 13 is the last of the fourteen entries and leaves the block size open.
    chooseCombo(d->SelectBlockSizeComboBox, 13);
    EXPECT_EQ(d->blockSizeUnknown, 1);
    d->OnBuildRaid();
    // Comparing the whole vector also proves that no second message was added by the dialog.
    EXPECT_EQ(messages, (std::vector<QString>{RaidNoBlockSizeMessage()}));
    EXPECT_EQ(handedOver.size(), 2u);

    // Ticked: mode 2 over the candidates.
    tick(d->SelectBlockSizeTreeWidget, QStringLiteral("64 KB"));
    tick(d->SelectBlockSizeTreeWidget, QStringLiteral("16 KB"));
    d->OnBuildRaid();
    ASSERT_EQ(handedOver.size(), 3u);
    EXPECT_EQ(handedOver[2]->mode, 2);
    EXPECT_EQ(d->processMode(), 2);
    // Three members can be ordered in six ways, and two block sizes are ticked, so there are
    // twelve candidates; parity order and start sectors are given and add no factor.
    EXPECT_EQ(model.candidates.size(), 6u * 2u);
}

TEST_F(RaidBuildTest, ALanguageChangeBetweenAddingAndBuildingKeepsTheDisks)
{
    installDisks(standard);
    auto d = dialog();
    d->RaidTabWidget->setCurrentIndex(2);
    // RAID 6 with the second placeholder but not the first, so the check below can tell the two
    // apart after the change.
    for (int disk : {9, -2, 4, 2})
        add(*d, disk);
    d->DontKnowCheckBox->setChecked(true);
    d->SectorLineEdit->setText(QStringLiteral("4096"));
    d->AddSectorButton->click();
    setLanguage(ui::Language::German);
    // The test only asks that the English text is gone, so a translation can be reworded without
    // breaking it.
    EXPECT_NE(d->titleLabel->text(), QStringLiteral("RAID Reconstruction"));
    EXPECT_NE(d->BuildRaidButton->text(), QStringLiteral("Build RAID"));
    // The tab and the members stay; the source list offers the rest of this
    // level; the choices return to their start.
    EXPECT_EQ(d->RaidTabWidget->currentIndex(), 2);
    EXPECT_EQ(disks(d->DiskOrderDiskTreeWidget), (std::vector<int>{9, -2, 4, 2}));
    // The refilled source list must leave out the current members, or a disk could be added twice.
    EXPECT_EQ(disks(d->SourceDiskTreeWidget), (std::vector<int>{-1, 6}));
    // The added 4096 is dropped, leaving the eight built-in entries.
    EXPECT_EQ(d->SectorTreeWidget->topLevelItemCount(), 8);
    EXPECT_EQ(d->SelectBlockSizeComboBox->currentIndex(), 0);
    EXPECT_TRUE(d->DontKnowCheckBox->isChecked());
    EXPECT_EQ(d->startSectorUnknown, 1) << "the ticked box still opens the start sectors";
    // With the start sector open at least one candidate is ticked before building; the new list
    // has to be searched for it because the old items are gone.
    tick(d->SectorTreeWidget, QStringLiteral("0"));
    d->OnBuildRaid();
    ASSERT_EQ(handedOver.size(), 1u) << (messages.empty() ? std::string() : messages[0].toStdString());
    // Mode 2 comes from the open start sector alone, as the block size is back on its first entry.
    EXPECT_EQ(handedOver[0]->mode, 2);
    std::vector<int> built;
    for (const RaidMemberRow& row : d->builder().input.members)
        built.push_back(row.disk);
    EXPECT_EQ(built, (std::vector<int>{9, -2, 4, 2}));
    EXPECT_EQ(raid().fallbackMembers[0].disk, 9);
}

// The location page's RAID tile runs the dialog modally through the opener
// (installed as the main window installs it); closing it leaves the page
// as it was.
TEST_F(RaidBuildTest, TheLocationPagesRaidTileRunsTheDialogModally)
{
    installDisks(standard);
    // Installed here and taken out again by TearDown, since the opener is global.
    pages::setOtherLocationOpener([](QObject* page, pages::OtherLocation where) {
        if (where == pages::OtherLocation::Raid)
            pages::openRaidBuildDialog(qobject_cast<QWidget*>(page));
    });
    DriveListWindow page;
    page.show();
    page.RaidRecoveryButton->click();
    ASSERT_TRUE(page.RaidRecoveryButton->isChecked());
    bool seen = false;
    // The timer is queued before the click that opens the dialog, and it runs once the event loop
    // spins, when the dialog is already up. A missing dialog leaves seen false and does not crash
    // the callback.
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<RAIDBuildDialog*>(QApplication::activeModalWidget());
        seen = modal && modal->isVisible() && modal->isModal();
        if (modal) {
            EXPECT_EQ(modal->SourceDiskTreeWidget->topLevelItemCount(), 5);
            modal->closeButton->click();
        }
    });
    page.ScanButton->click();
    // The dialog is opened without waiting: it is answered while this spins.
    testutil::spinUntil([&] { return seen && !QApplication::activeModalWidget(); });
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(page.RaidRecoveryButton->isChecked());
    // Objects given to deleteLater are not freed by a plain event pass outside a loop, so their
    // deletion is forced here while the test's objects still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------------------
// Over member disks

namespace {

// Adds a real RAID 5 array made of image files, so the search runs over true NTFS data instead of
// bare drive list entries.
class RaidBuildArrays : public RaidBuildTest {
protected:
    // Position i here belongs to image m0, m1 or m2, so 4, 9, 6 is the true member order that the
    // search must find.
    const std::vector<int> memberDisks = {4, 9, 6};

    // One NTFS partition (mkntfs) on a disk partitioned by sfdisk, striped
    // by mkraid as RAID 5 of three members, 64 KB blocks, right
    // asynchronous, shown as disks 4, 9 and 6 of the drive list.
    bool makeArray()
    {
        const QString file = path(QStringLiteral("flat.img"));
        const QByteArray ntfs = testutil::readFile(raidfixtures::makeNtfs(path(QStringLiteral("n.vol")), 16384));
        if (raidfixtures::partitionedDisk(file, ntfs, 2048, 0x07).isEmpty())
            return false;
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        // The same number as the parity order index that the tests choose in the dialog, right
        // asynchronous.
        shape.order = 3;
        // 128 sectors of 512 bytes are the 64 KB that the search has to report.
        shape.blockSectors = 128;
        const QString prefix = path(QStringLiteral("m"));
        if (!raidfixtures::stripe(file, prefix, shape))
            return false;
        std::vector<DiskSpec> specs;
        for (std::size_t i = 0; i < 3; ++i) {
            const QString member = prefix + QString::number(i);
            // From here on the provider serves this disk number from the member image, so the
            // number in the list and the data read belong together.
            provider->setPhysicalDisk(memberDisks[i], member);
            // The size is read from the finished image, so this has to follow the striping. The
            // middle member, disk 9, gets no identity record, which shows that the search does
            // without one.
            specs.push_back({memberDisks[i], static_cast<std::uint64_t>(QFile(member).size()) / kSector, i != 1,
                             "QEMU HARDDISK", "M"});
        }
        installDisks(specs);
        return true;
    }

    // Members 4, 9, 6 in array order, block size and parity order left open
    // with 16, 64 and 256 KB and every order ticked.
    void chooseOpen(RAIDBuildDialog& d)
    {
        for (int disk : memberDisks)
            add(d, disk);
        chooseCombo(d.SelectBlockSizeComboBox, 13);
        for (const char* size : {"16 KB", "64 KB", "256 KB"})
            tick(d.SelectBlockSizeTreeWidget, QString::fromLatin1(size));
        chooseCombo(d.ParityOrderComboBox, 4);
        // The four entries are ticked by row, which avoids depending on their texts.
        for (int i = 0; i < 4; ++i)
            d.SelectParityOrderTreeWidget->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
};

} // namespace

TEST_F(RaidBuildArrays, DontKnowBlockSizeAndOrderAreFoundWithFullPoints)
{
    // Checked before makeArray, which cannot build its disk without these tools.
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("sfdisk");
    ASSERT_TRUE(makeArray());
    // Built without the fixture's dialog() because the hand-over has to show the process dialog
    // and start the search, not just record it.
    auto d = std::make_unique<RAIDBuildDialog>();
    d->showMessage = [this](const QString& text, int) { messages.push_back(text); };
    chooseOpen(*d);
    RAIDProcessDialog* process = nullptr;
    // The hook runs inside the click on Build RAID, so process is set as soon as the click
    // returns.
    d->runProcess = [&](RAIDProcessDialog* p) {
        process = p;
        p->showMessage = [this](const QString& text, int) { messages.push_back(text); };
        p->show();
        p->StartRaidProcess();
    };
    d->BuildRaidButton->click();
    ASSERT_NE(process, nullptr) << (messages.empty() ? std::string() : messages[0].toStdString());
    EXPECT_EQ(process->mode, 2);
    // Six member orders, three block sizes and four parity orders make 72 candidates.
    EXPECT_EQ(raid().candidates.size(), 6u * 3u * 4u);
    ASSERT_TRUE(process->search().waitForFinished(300000));
    // Lets results that the search has queued for the dialog reach its tree before it is counted.
    QCoreApplication::processEvents();
    ASSERT_FALSE(raid().results.empty());
    const RaidResult& best = raid().results.front();
    EXPECT_EQ(best.percent, 100u);
    // The true combination is looked up and not expected in first place, since another candidate
    // may reach 100 percent too.
    const auto truth = std::find_if(raid().results.begin(), raid().results.end(), [](const RaidResult& r) {
        return r.memberOrder[0] == 4 && r.memberOrder[1] == 9 && r.memberOrder[2] == 6 && r.blockSizeKb == 64 &&
               r.parityOrder == kRightAsynchronous;
    });
    ASSERT_NE(truth, raid().results.end());
    EXPECT_EQ(truth->percent, 100u);
    EXPECT_GE(process->RAIDTreeWidget->topLevelItemCount(), 1);
    EXPECT_FALSE(d->isVisible());
}

// The whole road: the location page's RAID tile, the build dialog driven by
// its buttons with every parameter given, the process dialog's search and
// Show Volume List, the RAID page listing the array's volume, and Back to
// the location page with the virtual nodes gone.
TEST_F(RaidBuildArrays, FromTheRaidTileToTheRaidPageAndBack)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("sfdisk");
    ASSERT_TRUE(makeArray());
    // A copy of the global hooks, put back at the end so that other tests reload drives as before.
    const DriveReloadHooks savedHooks = driveReloadHooks();
    driveReloadHooks().renewOpticalDrives = {};
    // A reload gives a list with one plain disk instead of the machine's own drives, so the
    // outcome after Back does not depend on the computer.
    driveReloadHooks().build = [] {
        DriveListBuild b;
        b.list = std::make_shared<DriveList>();
        b.list->append(kFixedDisk, 1).disk = DiskRecord{};
        return b;
    };
    pages::setOtherLocationOpener([](QObject* page, pages::OtherLocation where) {
        if (where == pages::OtherLocation::Raid)
            pages::openRaidBuildDialog(qobject_cast<QWidget*>(page));
    });
    pages::installRaidPageOpener();
    DriveListWindow location;
    location.show();
    location.RaidRecoveryButton->click();
    bool built = false;
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<RAIDBuildDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this callback; built then stays false and the check after
        // the wait ends the test.
        ASSERT_NE(modal, nullptr);
        modal->RaidTabWidget->setCurrentIndex(1);
        for (int disk : memberDisks)
            add(*modal, disk);
        chooseCombo(modal->SelectBlockSizeComboBox, 6);   // 64 KB
        chooseCombo(modal->ParityOrderComboBox, 3);
        modal->BuildRaidButton->click();
        // The dialog hides when it has handed over, so being hidden means that Build RAID was
        // accepted.
        built = !modal->isVisible();
    });
    location.ScanButton->click();
    testutil::spinUntil([&] { return built; });
    ASSERT_TRUE(built);
    RAIDProcessDialog* process = nullptr;
    // The dialog's own hand-over is in use here and gives the test no pointer, so the process
    // dialog is searched for among all widgets.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<RAIDProcessDialog*>(w))
            process = p;
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->isVisible());
    EXPECT_EQ(process->mode, 0);
    ASSERT_TRUE(process->search().waitForFinished(300000));
    QCoreApplication::processEvents();
    // Show Volume List works on the selected result; the guard avoids a null item if the search
    // listed none.
    if (process->RAIDTreeWidget->topLevelItemCount() > 0)
        process->RAIDTreeWidget->topLevelItem(0)->setSelected(true);
    process->ShowVolumeListButton->click();
    RAIDRecovery* page = GlobalAppInstance().pages.RaidRecoveryInstance;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(location.isVisible());
    EXPECT_FALSE(process->isVisible());
    // Two top-level groups: the first holds the array, shown as "RAID 5", and the second holds the
    // one volume found on it.
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 2);
    EXPECT_EQ(page->diskTree->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(page->diskTree->topLevelItem(0)->child(0)->text(0), QStringLiteral("RAID 5"));

    page->BackButton->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(location.isVisible());
    EXPECT_EQ(raid().RaidSourceActive.load(), 0);
    int virtualNodes = 0;
    // Kinds 16 to 19 are the virtual nodes; the condition adds 1 for each one still in the list.
    GlobalAppInstance().drives.list->forEach([&](const DriveListNode& n) { virtualNodes += n.kind >= 16 && n.kind <= 19; });
    EXPECT_EQ(virtualNodes, 0);
    // The page is deleted by hand before the hooks are restored, since no smart pointer in the
    // test holds it.
    delete page;
    pages::setRaidPageOpener({});
    driveReloadHooks() = savedHooks;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Renders of the dialog with members, the open choices and the map, at the
// three scales in every language, into renders/ beside the test
// (looked at by hand).
TEST_F(RaidBuildTest, Renders)
{
    installDisks(standard);
    const QString out = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(out);
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : testutil::kRenderLanguages) {
            // Scale and language are set before the dialog is created, so it is laid out for them
            // from the start.
            setScale(scale);
            setLanguage(lang);
            auto d = dialog();
            for (int disk : {4, -1, 9, 6})
                add(*d, disk);
            chooseCombo(d->ParityOrderComboBox, 1);
            chooseCombo(d->SelectBlockSizeComboBox, 13);
            d->DontKnowCheckBox->setChecked(true);
            d->show();
            QCoreApplication::processEvents();
            // The scale is written as dots per inch: 1.0, 1.25 and 1.5 give 96, 120 and 144 in the
            // file names.
            const QString tag = QStringLiteral("%1-%2").arg(int(scale * 96)).arg(ui::languageCode(lang));
            SCOPED_TRACE(tag.toStdString());
            EXPECT_TRUE(d->grab().save(QDir(out).filePath(QStringLiteral("raid-build-%1.png").arg(tag))));
            // The misfits are joined to one text and compared with an empty one, so a failure
            // prints which widgets do not fit.
            EXPECT_EQ(testutil::misfits(*d).join(QLatin1Char('\n')).toStdString(), "");
            EXPECT_EQ(d->size(), QSize(ui::scaled(775), ui::scaled(588)));
            // Clear of the rounded ends of the button's picture, its right
            // edge where the table puts it.
            const QPushButton* build = d->BuildRaidButton;
            // The text needs eight scaled pixels free on both sides.
            EXPECT_LE(build->fontMetrics().horizontalAdvance(build->text()) + 2 * ui::scaled(8), build->width());
            // QRect::right is one less than left plus width, hence the 1. Position and width are
            // scaled separately because rounding their sum 760 could differ by a pixel.
            EXPECT_EQ(build->geometry().right() + 1, ui::scaled(649) + ui::scaled(111));
            for (QLabel* l : {d->Label1, d->Label2, d->Label3, d->SelectParityRepLabel, d->SelectBlockSizeLabel,
                              d->SelectParityOrderLabel})
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
            EXPECT_LE(d->AddSectorButton->fontMetrics().horizontalAdvance(d->AddSectorButton->text()),
                      d->AddSectorButton->width());
            EXPECT_LE(d->DontKnowCheckBox->sizeHint().width(), d->DontKnowCheckBox->width());
            // RAID 6 with its type and the map from a given order.
            d->RaidTabWidget->setCurrentIndex(2);
            // The tab change has emptied the members, so they are added anew, now with both
            // placeholders among five.
            for (int disk : {-1, 4, 9, -2, 6})
                add(*d, disk);
            chooseCombo(d->ParityOrderComboBox, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(d->grab().save(QDir(out).filePath(QStringLiteral("raid-build6-%1.png").arg(tag))));
            EXPECT_LE(d->Raid6ComboBox->sizeHint().width(), d->Raid6ComboBox->width());
        }
    }
}
