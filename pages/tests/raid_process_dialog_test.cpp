// The RAID process dialog offscreen: the visible state of each mode, the
// ranked result list, the geometry tables, and the real search over member
// disks striped by mkraid from a disk made by sfdisk and mkfs.fat (Stop,
// Show Volume List, Create Virtual RAID Drive, Close and the drive-list
// rebuild through the image-backed provider), with renders.
#include "pages/raid_process_dialog.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/tests/raid_fixtures.h"
#include "platform/block_device_providers.h"
#include "raid/raid_parameters.h"
#include "tests/support/test_util.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/screen_setup.h"
#include "widgets/wait_dialogs.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Bytes per sector, used to turn an image size into a sector count and a sector number into a byte
// offset, as in 2048 * 512 = 1048576.
constexpr std::uint64_t kSector = 512;

// Kinds 16 to 19, both ends included, count as virtual RAID nodes. The disk and its volumes both
// fall in this range, so a listed array with one volume counts 2.
bool isVirtualRaidNode(const DriveListNode& n)
{
    return n.kind >= 16 && n.kind <= 19;
}

// Holds its own shared pointer during the walk, so the list stays alive even if the global one is
// replaced. Without a list the count is 0.
int virtualRaidNodes()
{
    int count = 0;
    if (const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list)
        list->forEach([&](const DriveListNode& n) { count += isVirtualRaidNode(n) ? 1 : 0; });
    return count;
}

// Asks for the widget's own hidden flag and not isVisible(), which would also be false for a
// widget whose window is not on screen.
bool shown(const QWidget* w)
{
    return !w->isHidden();
}

// Fixture for the dialog without member disks. It replaces global state (scale, language, drive
// list, reload hooks, page opener) that outlives a single test, so whatever a test changes there
// has to be put back in TearDown.
class RaidDialogTest : public raidfixtures::RaidDiskTest {
protected:
    // The base part comes first because it provides raid() and the disk provider. Scale and
    // language are fixed here because a dialog takes its geometry from them when it is made.
    void SetUp() override
    {
        RaidDiskTest::SetUp();
        ui::installFontSubstitutions();
        setScale(1.0f);
        setLanguage(ui::Language::English);
        savedHooks = driveReloadHooks();
        // Only the drive list is rebuilt; no optical drive is asked.
        driveReloadHooks().renewOpticalDrives = {};
        // An empty list and not a null one, so nodes can be added and the counts start from 0.
        GlobalAppInstance().drives.list = std::make_shared<DriveList>();
    }
    void TearDown() override
    {
        // A test's opener may capture that test's local variables by reference, so it must not
        // stay installed after the test body has ended.
        pages::setRaidPageOpener({});
        driveReloadHooks() = savedHooks;
        GlobalApp& app = GlobalAppInstance();
        raid().RaidNodesAdded = 0;
        raid().ConstructedRaidAvailable = 0;
        raid().RaidSourceActive.store(0);
        // The current drive points at a node inside the drive list. It is cleared before the list
        // is replaced, so it never points into a list that has gone.
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        setLanguage(ui::Language::English);
        setScale(1.0f);
        RaidDiskTest::TearDown();
    }

    static void setScale(float s) { GlobalAppInstance().ui.DpiScale = s; }
    // Processing events lets a language change that is still queued reach the open dialogs before
    // the caller checks texts or geometry. A failed ASSERT leaves only this helper, not the
    // calling test.
    static void setLanguage(ui::Language lang)
    {
        ASSERT_TRUE(ui::setUiLanguage(lang));
        QCoreApplication::processEvents();
    }

    // A dialog whose questions are answered `answer` (true Yes, false No)
    // and whose notices are recorded.
    std::unique_ptr<RAIDProcessDialog> dialog(int mode)
    {
        // Both callbacks below capture the fixture and read its members when they are called. A
        // test can therefore change `answer` between two clicks on the same dialog.
        auto d = std::make_unique<RAIDProcessDialog>(mode);
        d->showMessage = [this](const QString& text, int) { messages.push_back(text); };
        // Stands in for showing the question box, which would block the test. The choice is made
        // by checking one of the box's two buttons.
        d->runQuestion = [this](ExtendedMessageDlg* q) {
            ++questions;
            (answer ? q->YesButton : q->NoButton)->setChecked(true);
            // True means the question was run to its end, for No as well as for Yes; which of the
            // two it was is read from the checked button.
            return true;
        };
        return d;
    }

    // Copy of the hooks as they were before the test; TearDown writes it back.
    DriveReloadHooks savedHooks;
    std::vector<QString> messages;
    // Number of questions asked so far, so a test can tell a refused Close (no question) from one
    // that was answered No.
    int questions = 0;
    bool answer = true;
};

// ---------------------------------------------------------------------------
// Without disks

TEST_F(RaidDialogTest, EachModeShowsItsStateThenItsOutcome)
{
    // An empty model: mode 0 finds no volume, mode 2 has no candidate and
    // fails, mode 1 lists nothing.
    const QString formDescribe = QStringLiteral(
        "Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only "
        "one list at a time.");
    // The plain fields hold what is expected right after StartRaidProcess, those ending in After
    // what is expected once the search has ended. A row where both agree belongs to a mode that
    // runs no search.
    struct Case {
        int mode;
        bool searching;              // progress bar, Stop and the status line
        bool describeShown;
        bool showListShown;
        QString groupTitle;          // while the search runs (or listed)
        QString describeText;
        bool describeShownAfter;
        QString describeTextAfter;
        bool createShownAfter;
        QString groupTitleAfter;
        bool failed;                 // the failure message, and Close asks nothing
        bool closeAsks;
    };
    // Mode 0 ends without a volume but still offers to create the disk, so Close asks. Mode 2 ends
    // in failure and Close asks nothing. Mode 1 only lists stored results, so its state is the
    // same before and after.
    const Case cases[] = {
        {0, true, false, false, QStringLiteral("Scanning RAID Drives"), RaidSearch::ScanningTitle(), true,
         RaidSearch::NoVolumeText(), true, RaidSearch::ImportantInformationTitle(), false, true},
        {2, true, false, false, RaidSearch::ScanningTitle(), formDescribe, false, formDescribe, false,
         RaidSearch::ScanningTitle(), true, false},
        {1, false, true, true, RaidSearch::ImportantInformationTitle(), RaidSearch::SelectResultText(), true,
         RaidSearch::SelectResultText(), false, RaidSearch::ImportantInformationTitle(), false, false},
    };
    // The message list and the question counter belong to the fixture and not to the dialog, so
    // each row clears them before it makes its own dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        messages.clear();
        questions = 0;
        auto d = dialog(c.mode);
        d->show();
        // No events may be processed between this call and waitForFinished. The end of the search
        // reaches the dialog through the event loop, and an early delivery would replace the
        // searching state that is checked next.
        d->StartRaidProcess();
        if (c.mode != 1) {
            // Before the worker's end is delivered.
            EXPECT_FALSE(d->closeButton->isEnabled());
            EXPECT_EQ(d->SearchingLabel->text(), RaidSearch::SearchingText());
        }
        EXPECT_EQ(shown(d->progressBar), c.searching);
        EXPECT_EQ(shown(d->StopButton), c.searching);
        EXPECT_EQ(shown(d->SearchingLabel), c.searching);
        EXPECT_FALSE(shown(d->CreateRAIDButton));
        EXPECT_EQ(shown(d->SelectDescLabel), c.describeShown);
        EXPECT_EQ(shown(d->ShowVolumeListButton), c.showListShown);
        EXPECT_EQ(d->ScanningGroupBox->title(), c.groupTitle);
        EXPECT_EQ(d->SelectDescLabel->text(), c.describeText);

        // The wait also delivers the end to the dialog, which is why the widgets can be checked
        // directly afterwards. Mode 1 passes it too, though no search was started.
        ASSERT_TRUE(d->search().waitForFinished(60000));
        EXPECT_TRUE(d->closeButton->isEnabled());
        EXPECT_FALSE(shown(d->progressBar));
        EXPECT_FALSE(shown(d->StopButton));
        EXPECT_FALSE(shown(d->SearchingLabel));
        EXPECT_EQ(shown(d->SelectDescLabel), c.describeShownAfter);
        EXPECT_EQ(d->SelectDescLabel->text(), c.describeTextAfter);
        EXPECT_EQ(shown(d->CreateRAIDButton), c.createShownAfter);
        EXPECT_EQ(d->ScanningGroupBox->title(), c.groupTitleAfter);
        EXPECT_EQ(d->RAIDTreeWidget->topLevelItemCount(), 0);
        EXPECT_EQ(d->searchFailed(), c.failed ? 1 : 0);
        // ASSERT, because messages[0] is read below and must exist. The modes that do not fail
        // must stay silent.
        ASSERT_EQ(messages.size(), c.failed ? 1u : 0u);
        if (c.failed) {
            EXPECT_EQ(messages[0], RaidSearch::NoParametersMessage());
        }
        if (c.createShownAfter) {
            // Create Virtual RAID Drive: the disk node alone; the dialog stays.
            d->CreateRAIDButton->click();
            EXPECT_EQ(virtualRaidNodes(), 1);
            EXPECT_EQ(raid().RaidNodesAdded, 1);
            EXPECT_TRUE(d->isVisible());
        }
        // Close asks only after a search that did not fail; No keeps the
        // dialog.
        answer = false;
        d->OnClose();
        EXPECT_EQ(questions, c.closeAsks ? 1 : 0);
        // With No as the answer, visibility follows the question: mode 0 asks and stays open,
        // modes 2 and 1 do not ask and close at once.
        EXPECT_EQ(d->isVisible(), c.closeAsks);
    }
}

// Fills the model by hand and lets mode 1 list it, so ranking, texts and colours are checked
// without a search. The expected scores fit 6 points per volume: 6 of 6 and 12 of 12 give 100%,
// while 12 of 18 and 4 of 6 give 66% after rounding down.
TEST_F(RaidDialogTest, ResultsAreRankedByPercentThenInSearchOrder)
{
    VirtualRaidVolume& r = raid();
    r.level = kRaidLevel5;
    r.memberCount = 3;
    // points, volumes, members, parity
    r.results = {RaidResult{1, {0, -1, 2}, 64, 0, kLeftAsynchronous, 6, 0},
                 RaidResult{2, {2, 0, 1}, 16, 2048, kRightSynchronous, 12, 0},
                 RaidResult{3, {1, 2, 0}, 256, 0, kLeftSynchronous, 12, 0},
                 RaidResult{1, {2, 1, 0}, 32, 0, kRightAsynchronous, 4, 0}};
    auto d = dialog(1);
    // Mode 1 lists the stored results within this call, so nothing has to be waited for.
    d->StartRaidProcess();
    ASSERT_EQ(d->RAIDTreeWidget->topLevelItemCount(), 4);
    EXPECT_EQ(r.ConstructedRaidAvailable, 1);
    // Column 2 holds the score and is shown here; column 1 holds the row's ID, which is kept
    // hidden from the user.
    EXPECT_FALSE(d->RAIDTreeWidget->isColumnHidden(2));
    EXPECT_TRUE(d->RAIDTreeWidget->isColumnHidden(1));
    struct Row {
        const char* details;
        const char* score;
        const char* start;
        const char* parity;
        const char* block;
    };
    // The order shows that percent ranks and not points: the first row has 6 points and stands
    // above two results with 12. Equal percentages keep the order in which they were found. A
    // member of -1 appears as M, so {0, -1, 2} reads 0-M-2.
    const Row rows[] = {
        {"1 Volume(s) found\nHDD Order: 0-M-2", "100%", "0", "Left Asynchronous", "64"},
        {"2 Volume(s) found\nHDD Order: 2-0-1", "100%", "2048", "Right Synchronous", "16"},
        {"3 Volume(s) found\nHDD Order: 1-2-0", "66%", "0", "Left Synchronous", "256"},
        {"1 Volume(s) found\nHDD Order: 2-1-0", "66%", "0", "Right Asynchronous", "32"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QTreeWidgetItem* item = d->RAIDTreeWidget->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::fromUtf8(rows[i].details));
        EXPECT_EQ(item->text(1), QString::number(i));
        EXPECT_EQ(item->text(2), QString::fromUtf8(rows[i].score));
        EXPECT_EQ(item->text(3), QString::fromUtf8(rows[i].start));
        EXPECT_EQ(item->text(4), QString::fromUtf8(rows[i].parity));
        EXPECT_EQ(item->text(5), QString::fromUtf8(rows[i].block));
        // Full score is dark green, anything lower black; the first two rows are the ones at 100%.
        EXPECT_EQ(item->foreground(2).color(), i < 2 ? QColor(Qt::darkGreen) : QColor(Qt::black));
        EXPECT_EQ(item->textAlignment(3), int(Qt::AlignCenter));
    }
    // The ranking is the model's order: Show Volume List takes it by ID.
    EXPECT_EQ(r.results[2].volumeCount, 3u);
    // The results were entered with percent 0, so a 66 here means the listing wrote the score back
    // into the model.
    EXPECT_EQ(r.results[2].percent, 66u);

    // Member texts and the RAID 0 parity text.
    RaidResult six{};
    // Negative entries are markers and not disk numbers. RAID 6 tells its two apart as M1 and M2.
    // RAID 5 writes -1 as a plain M, yet -2 still reads M2.
    six.memberOrder[0] = -1;
    six.memberOrder[1] = 3;
    six.memberOrder[2] = -2;
    six.memberOrder[3] = 1;
    EXPECT_EQ(RAIDProcessDialog::memberText(six, 4, kRaidLevel6), QStringLiteral("M1-3-M2-1"));
    EXPECT_EQ(RAIDProcessDialog::memberText(six, 4, kRaidLevel5), QStringLiteral("M-3-M2-1"));
    // A member count of 0 gives an empty text, without a stray dash.
    EXPECT_EQ(RAIDProcessDialog::memberText(six, 0, kRaidLevel5), QString());
    // The results keep their parity orders, but with level 0 in the model the parity column says
    // No Parity. The text therefore depends on the model's level and not on the stored result
    // alone.
    r.level = kRaidLevel0;
    auto again = dialog(1);
    again->StartRaidProcess();
    ASSERT_EQ(again->RAIDTreeWidget->topLevelItemCount(), 4);
    EXPECT_EQ(again->RAIDTreeWidget->topLevelItem(0)->text(4), QStringLiteral("No Parity"));
    EXPECT_EQ(again->RAIDTreeWidget->topLevelItem(0)->text(1), QStringLiteral("0")) << "each dialog counts from 0";

    // Show Volume List without a row tells the user and adds nothing.
    again->OnShowVolumeList();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], RaidSearch::SelectRowMessage());
    EXPECT_EQ(virtualRaidNodes(), 0);
}

// Checks fixed positions per language, since longer button texts need wider buttons. The dialog is
// made but no search is started, so the geometry comes from the constructor alone.
TEST_F(RaidDialogTest, TheLanguageTablesPlaceTheButtons)
{
    struct Case {
        ui::Language lang;
        float scale;
        QRect create;
        int describeWidth;
        QRect show;
    };
    // Scaled values are the 1.0 values multiplied and cut to whole pixels. German at 1.5: a left
    // edge of 412 becomes 618, a width of 187 becomes 280 (from 280.5), and the description width
    // 387 becomes 580 (from 580.5).
    const Case cases[] = {
        {ui::Language::English, 1.0f, {429, 46, 161, 28}, 411, {462, 47, 131, 28}},
        {ui::Language::German, 1.0f, {412, 46, 187, 28}, 387, {462, 47, 131, 28}},
        {ui::Language::French, 1.0f, {417, 46, 172, 28}, 411, {435, 47, 155, 28}},
        {ui::Language::Spanish, 1.0f, {429, 46, 161, 28}, 411, {438, 47, 154, 28}},
        {ui::Language::Italian, 1.0f, {429, 46, 161, 28}, 411, {462, 47, 131, 28}},
        {ui::Language::German, 1.5f, {618, 69, 280, 42}, 580, {693, 70, 196, 42}},
        {ui::Language::Spanish, 1.25f, {536, 57, 201, 35}, 513, {547, 58, 192, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.lang) << " x" << c.scale);
        setScale(c.scale);
        setLanguage(c.lang);
        RAIDProcessDialog d(2);
        EXPECT_EQ(d.CreateRAIDButton->geometry(), c.create);
        EXPECT_EQ(d.SelectDescLabel->width(), c.describeWidth);
        EXPECT_EQ(d.ShowVolumeListButton->geometry(), c.show);
        // The dialog size and the Stop button have one base geometry for all languages. At 1.25
        // the width 622 becomes 777 (from 777.5).
        EXPECT_EQ(d.size(), QSize(int(622 * c.scale), int(417 * c.scale)));
        EXPECT_EQ(d.StopButton->geometry(), QRect(int(492 * c.scale), int(47 * c.scale), int(101 * c.scale),
                                                  int(28 * c.scale)));
    }
    // A language change while the dialog is open re-translates it and takes
    // the new table.
    setScale(1.0f);
    setLanguage(ui::Language::English);
    RAIDProcessDialog d(0);
    d.show();
    EXPECT_EQ(d.titleLabel->text(), QStringLiteral("Select Constructed RAID"));
    // The dialog is already open here, so this change must reach it as an event; the expected
    // rectangle is the one from the German row of the table above.
    setLanguage(ui::Language::German);
    EXPECT_EQ(d.CreateRAIDButton->geometry(), QRect(412, 46, 187, 28));
    // Only checks that the text has changed, so the test does not depend on the wording of the
    // translation.
    EXPECT_NE(d.CreateRAIDButton->text(), QStringLiteral("Create Virtual RAID Drive"));
    EXPECT_NE(d.titleLabel->text(), QStringLiteral("Select Constructed RAID"));
    // The tabs at the front of the heading must survive translation, while the ID heading reads
    // the same in both languages.
    EXPECT_TRUE(d.RAIDTreeWidget->headerItem()->text(0).startsWith(QStringLiteral("\t\t")));
    EXPECT_EQ(d.RAIDTreeWidget->headerItem()->text(1), QStringLiteral("ID"));
    // Escape and Return close nothing.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
        EXPECT_TRUE(d.isVisible());
    }
}

// ---------------------------------------------------------------------------
// Over member disks

class RaidDialogArrays : public RaidDialogTest {
protected:
    // The disk image as it was before striping, kept to compare what is read back through the
    // array with the original bytes.
    QByteArray flat;
    // Disk numbers by member position. They are neither ascending nor equal to the positions, so
    // mixing up a position with a disk number makes a check fail.
    const std::vector<std::int32_t> disks = {4, 9, 6};
    // Sectors of one member disk. It is set by makeArray() and read by input(), so makeArray() has
    // to run first.
    std::uint64_t memberSectors = 0;
    std::unique_ptr<RaidParameterBuilder> builder;

    void SetUp() override
    {
        RaidDialogTest::SetUp();
        // The builder's notices go into the same list as the dialog's, so an empty list later
        // proves both were silent.
        builder = std::make_unique<RaidParameterBuilder>(raid(), [this](const QString& t, int) { messages.push_back(t); });
    }

    // One FAT32 partition made by mkfs.fat (with a folder from mmd) on a
    // disk partitioned by sfdisk, striped as RAID 5 of three members (64 KiB
    // blocks, right asynchronous) shown as disks 4, 9 and 6.
    bool makeArray()
    {
        const QString fatFile = raidfixtures::makeFat(path(QStringLiteral("f.vol")), 70000, true, QStringLiteral("DIALOG"));
        QByteArray out;
        // EXPECT and not ASSERT: a fatal gtest check needs a function returning void, and this one
        // returns bool.
        EXPECT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), fatFile, QStringLiteral("::/PHOTOS")}, &out), 0)
            << out.constData();
        const QString file = path(QStringLiteral("flat.img"));
        // The partition starts at sector 2048, which the search must find again, and has type
        // 0x0c, FAT32 with LBA addressing.
        flat = raidfixtures::partitionedDisk(file, testutil::readFile(fatFile), 2048, 0x0c);
        if (flat.isEmpty())
            return false;
        // 128 sectors of 512 bytes are the 64 KiB block, and order 3 is right asynchronous.
        // input() and isTrueLayout() describe the same shape and must be changed together with it.
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.order = 3;
        shape.blockSectors = 128;
        const QString prefix = path(QStringLiteral("m"));
        if (!raidfixtures::stripe(file, prefix, shape))
            return false;
        // Images m0, m1 and m2 become disks 4, 9 and 6 in that order, so the true member order in
        // the results is 4-9-6.
        for (int i = 0; i < 3; ++i)
            provider->setPhysicalDisk(disks[static_cast<std::size_t>(i)], prefix + QString::number(i));
        memberSectors = static_cast<std::uint64_t>(QFile(prefix + QLatin1Char('0')).size()) / kSector;
        return true;
    }

    // The build dialog's choice: the given layout, or block sizes 64, 16
    // and 256 KB with every parity order to search.
    void input(bool given)
    {
        // Starts from an empty input, because the members are appended below. Without the reset, a
        // test that calls this once per render would pile up members.
        builder->input = {};
        builder->input.level = kRaidLevel5;
        for (std::int32_t d : disks)
            builder->input.members.push_back({d, memberSectors, QStringLiteral("0")});
        if (given) {
            builder->input.blockSize = QStringLiteral("64 KB");
            builder->input.parityOrderIndex = 3;
        } else {
            // Marks block size and parity order as unknown, so the builder has to make a candidate
            // for each combination of the ticked values.
            builder->input.blockSizeUnknown = true;
            builder->input.blockSize = QStringLiteral("Don't know...");
            builder->input.blockSizeTicks = {{QStringLiteral("64 KB"), true}, {QStringLiteral("16 KB"), true},
                                             {QStringLiteral("256 KB"), true}};
            builder->input.parityOrderUnknown = true;
            builder->input.parityOrderIndex = 4;
            builder->input.parityOrderTicks = {true, true, true, true};
        }
        // Passes the input on to the model, from which the dialog then works, so input() has to be
        // called before the search starts.
        ASSERT_TRUE(builder->SetSearchMode(false));
    }

    // Compares members, block size and parity order but not the score, because several layouts can
    // reach full points. Members are disk numbers here and not positions.
    static bool isTrueLayout(const RaidResult& r)
    {
        return r.memberOrder[0] == 4 && r.memberOrder[1] == 9 && r.memberOrder[2] == 6 && r.blockSizeKb == 64 &&
               r.parityOrder == kRightAsynchronous;
    }

    // Holds the worker at candidate `at` until released; the GUI thread
    // is never held.
    struct WorkerGate {
        // Atomic because the test thread sets it while the worker thread reads it.
        std::atomic<bool> open{false};
        // Progress value from which the worker is held. It is read at each report, so a test sets
        // it before starting the search.
        std::int64_t at = 5;
        void attach(RaidSearch& search)
        {
            // The direct connection makes the lambda run in the thread that emits, and that is
            // what lets it hold the worker. It keeps the gate's address, so the gate must exist
            // for as long as the worker can report progress.
            QObject::connect(&search, &RaidSearch::progressChanged, &search,
                             [this](qint64 value, qint64) {
                                 if (QThread::currentThread() == qApp->thread() || value < at)
                                     return;
                                 // The wait is bounded at 60000 sleeps of at least 1 ms, about a
                                 // minute, so a test that never opens the gate cannot block the
                                 // worker forever.
                                 for (int i = 0; i < 60000 && !open.load(); ++i)
                                     QThread::msleep(1);
                             },
                             Qt::DirectConnection);
        }
    };
};

// A macro and not a function, so that a return made inside QDR_REQUIRE_TOOL leaves the test body
// itself.
#define REQUIRE_ARRAY_TOOLS()      \
    QDR_REQUIRE_TOOL("mkfs.fat"); \
    QDR_REQUIRE_TOOL("mmd");      \
    QDR_REQUIRE_TOOL("sfdisk")

} // namespace

// Holds the worker partway through, so the running state can be checked without racing against a
// fast search, then stops it and follows the true layout from its row to the virtual drive.
TEST_F(RaidDialogArrays, StopDuringTheSearchListsTheResultsFoundAndShowVolumeListHandsOver)
{
    REQUIRE_ARRAY_TOOLS();
    ASSERT_TRUE(makeArray());
    input(false);
    // 3 block sizes, 4 parity orders and 6 orders of three members give 3 * 4 * 6 = 72 candidates.
    ASSERT_EQ(raid().candidates.size(), 72u);
    std::vector<RAIDProcessDialog*> handedOver;
    pages::setRaidPageOpener([&](RAIDProcessDialog* d) { handedOver.push_back(d); });
    auto d = dialog(2);
    WorkerGate gate;
    // Attached before the search starts, since reports made earlier would pass the gate unseen.
    gate.attach(d->search());
    d->show();
    d->StartRaidProcess();
    ASSERT_TRUE(testutil::spinUntil([&] { return d->search().progressValue() >= 5; }, 120000));
    QCoreApplication::processEvents();
    // The bar follows the worker; the list is untouched while it runs.
    EXPECT_EQ(d->progressBar->maximum(), 72);
    // Only a lower bound: the bar is updated on the GUI side and may lag behind the worker's own
    // progress value.
    EXPECT_GE(d->progressBar->value(), 1);
    EXPECT_EQ(d->RAIDTreeWidget->topLevelItemCount(), 0);
    EXPECT_FALSE(d->closeButton->isEnabled());
    d->OnClose();
    EXPECT_EQ(questions, 0) << "no Close while the search runs";

    // Stop answered No changes nothing; Yes ends the search.
    answer = false;
    d->StopButton->click();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(d->stopRequested(), 0);
    answer = true;
    // Stop is requested while the worker is still held, and the gate opens afterwards. The worker
    // then meets the request as soon as it goes on, which makes the bound of 6 below hold: held at
    // 5, plus at most one more candidate.
    d->StopButton->click();
    EXPECT_EQ(d->stopRequested(), 1);
    gate.open = true;
    // Spinning the event loop, and not just sleeping, lets the end of the search reach the dialog,
    // which then fills the list.
    ASSERT_TRUE(testutil::spinUntil([&] { return !d->search().running(); }, 120000));
    EXPECT_LE(d->search().progressValue(), 6);
    EXPECT_EQ(d->search().outcome(), RaidSearchOutcome::ResultsListed);
    ASSERT_GE(d->RAIDTreeWidget->topLevelItemCount(), 1);
    ASSERT_EQ(raid().results.size(), static_cast<std::size_t>(d->RAIDTreeWidget->topLevelItemCount()));
    // With one volume several rotations place its structures alike and tie
    // at full points; the true layout is among them.
    const auto found = std::find_if(raid().results.begin(), raid().results.end(), isTrueLayout);
    ASSERT_NE(found, raid().results.end());
    // Listing sorts the model's own results, so a position in `results` is also the row number and
    // the row's ID.
    const int trueRow = static_cast<int>(found - raid().results.begin());
    const QTreeWidgetItem* top = d->RAIDTreeWidget->topLevelItem(trueRow);
    EXPECT_EQ(top->text(0), QStringLiteral("1 Volume(s) found\nHDD Order: 4-9-6"));
    EXPECT_EQ(top->text(1), QString::number(trueRow));
    EXPECT_EQ(top->text(2), QStringLiteral("100%"));
    EXPECT_EQ(top->text(4), QStringLiteral("Right Asynchronous"));
    EXPECT_EQ(top->text(5), QStringLiteral("64"));
    EXPECT_EQ(d->RAIDTreeWidget->topLevelItem(0)->text(2), QStringLiteral("100%"));
    EXPECT_TRUE(shown(d->SelectDescLabel));
    EXPECT_TRUE(shown(d->ShowVolumeListButton));
    EXPECT_FALSE(shown(d->StopButton));
    EXPECT_TRUE(d->closeButton->isEnabled());
    EXPECT_EQ(d->ScanningGroupBox->title(), QStringLiteral("Important Information"));
    EXPECT_EQ(raid().ConstructedRaidAvailable, 1);
    EXPECT_TRUE(messages.empty());

    // Show Volume List: the chosen result becomes the virtual drive, the
    // dialog hides and hands over to the RAID page.
    d->RAIDTreeWidget->topLevelItem(trueRow)->setSelected(true);
    d->ShowVolumeListButton->click();
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], d.get());
    // The dialog is only hidden. The test still owns it, and the opener received a plain pointer
    // to it.
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(raid().RaidNodesAdded, 1);
    EXPECT_EQ(raid().RaidSourceActive.load(), 1);
    EXPECT_EQ(virtualRaidNodes(), 2) << "the disk and its one volume";
    ASSERT_EQ(raid().foundVolumes.size(), 1u);
    EXPECT_EQ(raid().foundVolumes[0].startSector, 2048u);
    // The volume's first sector, read through the striped members, must equal sector 2048 of the
    // flat disk, which holds only if the blocks are put together in the right order.
    EXPECT_EQ(std::memcmp(raid().foundVolumes[0].bootSector.data(), flat.constData() + 2048 * kSector, kSector), 0);
    // The model reads with the chosen result.
    ASSERT_EQ(raid().members.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(raid().members[i].disk, disks[i]);
    // The chosen 64 KB block in sectors: 64 * 1024 / 512 = 128.
    EXPECT_EQ(raid().blockSectors, 128u);
}

TEST_F(RaidDialogArrays, TheGivenLayoutIsOneRowAndCloseAsksBeforeRebuildingTheDriveList)
{
    REQUIRE_ARRAY_TOOLS();
    ASSERT_TRUE(makeArray());
    input(true);
    auto d = dialog(0);
    d->show();
    d->StartRaidProcess();
    ASSERT_TRUE(d->search().waitForFinished(120000));
    EXPECT_EQ(d->search().outcome(), RaidSearchOutcome::VolumesListed);
    ASSERT_EQ(d->RAIDTreeWidget->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = d->RAIDTreeWidget->topLevelItem(0);
    // The member order itself is left open here; only the count of volumes and the form of the
    // text are fixed.
    EXPECT_TRUE(row->text(0).startsWith(QStringLiteral("1 Volume(s) found\nHDD Order: ")));
    EXPECT_EQ(row->text(1), QStringLiteral("0"));
    EXPECT_EQ(row->text(3), QStringLiteral("0"));
    // The given layout shows the size with its unit, like the text that was entered; rows from a
    // search show the bare number.
    EXPECT_EQ(row->text(5), QStringLiteral("64 KB"));
    EXPECT_TRUE(d->RAIDTreeWidget->isColumnHidden(2)) << "no score for the given layout";
    EXPECT_TRUE(shown(d->ShowVolumeListButton));
    EXPECT_FALSE(shown(d->CreateRAIDButton));
    EXPECT_EQ(raid().ConstructedRaidAvailable, 1);

    // Create Virtual RAID Drive adds the disk alone and the dialog stays.
    d->OnCreateRaidDisk();
    EXPECT_EQ(virtualRaidNodes(), 1);
    EXPECT_TRUE(d->isVisible());
    // Show Volume List without an opener: the nodes are added, the dialog hides.
    d->RAIDTreeWidget->topLevelItem(0)->setSelected(true);
    d->OnShowVolumeList();
    // Two and not three: the disk that Create added before is not listed a second time beside the
    // volume.
    EXPECT_EQ(virtualRaidNodes(), 2);
    d->show();

    // Close answered No: the list, the nodes and the RAID flag stay.
    answer = false;
    d->OnClose();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->RAIDTreeWidget->topLevelItemCount(), 1);
    EXPECT_EQ(virtualRaidNodes(), 2);
    EXPECT_EQ(raid().RaidSourceActive.load(), 1);
    EXPECT_EQ(raid().RaidNodesAdded, 1);

    // Yes: the list is rebuilt from the member disks the provider shows, and
    // the dialog closes when it is in.
    answer = true;
    int builds = 0;
    // The copy is taken before the hook is replaced. The counting hook calls the copy; calling the
    // live hook would call itself.
    const DriveReloadHooks hooks = driveReloadHooks();
    driveReloadHooks().build = [&] {
        ++builds;
        return hooks.build();
    };
    // Returns before the drive list is rebuilt. RAID reading is already off at that point, and the
    // other results are checked only after refreshing() has turned false.
    d->OnClose();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(raid().RaidSourceActive.load(), 0) << "RAID reading ends at once";
    ASSERT_TRUE(testutil::spinUntil([&] { return !d->refreshing(); }, 60000));
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->progressDialog->isVisible());
    EXPECT_EQ(virtualRaidNodes(), 0);
    EXPECT_EQ(raid().RaidNodesAdded, 0);
    EXPECT_EQ(raid().RaidSourceActive.load(), 0);
    // The old list and its nodes have been replaced, so no current drive may be left pointing into
    // it.
    EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive, nullptr);
    int memberDisks = 0;
    GlobalAppInstance().drives.list->forEach([&](const DriveListNode& n) {
        if (n.disk)
            ++memberDisks;
    });
    EXPECT_EQ(memberDisks, 3) << "the three member images as disks";
    // The counting hook holds references to local variables of this test, so the previous hooks go
    // back in before those end.
    driveReloadHooks() = hooks;
}

TEST_F(RaidDialogArrays, ADialogClosedByItsOwnerDuringASearchEndsIt)
{
    REQUIRE_ARRAY_TOOLS();
    ASSERT_TRUE(makeArray());
    input(false);
    auto d = dialog(2);
    WorkerGate gate;
    gate.at = 3;
    gate.attach(d->search());
    d->show();
    d->StartRaidProcess();
    ASSERT_TRUE(testutil::spinUntil([&] { return d->search().progressValue() >= 3; }, 120000));
    // Neither Close nor the window system closes it while the search runs.
    d->close();
    EXPECT_TRUE(d->isVisible());
    // The gate must open before the dialog is destroyed: its destructor waits for the worker,
    // which would otherwise sit in the gate until the bounded wait runs out.
    gate.open = true;
    d.reset();   // stops the search and waits for its worker
    // Delivers what the worker may still have queued; nothing of it may reach the destroyed
    // dialog.
    QCoreApplication::processEvents();
    // The bound is the held position, 3, plus one candidate that may be finished while the stop
    // takes effect.
    EXPECT_LE(raid().results.size(), 4u);
}

// Renders during and after a search at the three scales in every
// language into renders/ beside the test (looked at by hand).
TEST_F(RaidDialogArrays, RendersDuringAndAfterASearch)
{
    REQUIRE_ARRAY_TOOLS();
    ASSERT_TRUE(makeArray());
    const QString out = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(out);
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : testutil::kRenderLanguages) {
            setScale(scale);
            setLanguage(lang);
            // Called for each picture, because every search starts from a newly built set of
            // candidates.
            input(false);
            // The scale is written as dots per inch, 96 per unit: 1.0, 1.25 and 1.5 give 96, 120
            // and 144.
            const QString tag = QStringLiteral("%1-%2").arg(int(scale * 96)).arg(ui::languageCode(lang));
            SCOPED_TRACE(tag.toStdString());
            auto d = dialog(2);
            WorkerGate gate;
            gate.at = 12;
            gate.attach(d->search());
            d->show();
            d->StartRaidProcess();
            ASSERT_TRUE(testutil::spinUntil([&] { return d->search().progressValue() >= 12; }, 120000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(d->grab().save(QDir(out).filePath(QStringLiteral("raid-searching-%1.png").arg(tag))));
            // Stops the search object directly and so passes by the dialog's question. As above,
            // the stop comes before the gate opens.
            d->search().stop();
            gate.open = true;
            ASSERT_TRUE(testutil::spinUntil([&] { return !d->search().running(); }, 120000));
            d->RAIDTreeWidget->topLevelItem(0)->setSelected(true);
            QCoreApplication::processEvents();
            EXPECT_TRUE(d->grab().save(QDir(out).filePath(QStringLiteral("raid-results-%1.png").arg(tag))));
            EXPECT_EQ(testutil::misfits(*d).join(QLatin1Char('\n')).toStdString(), "");
            // Also measures buttons that are hidden at this moment, since their text has to fit in
            // the state where they are shown.
            for (QPushButton* b : {d->ShowVolumeListButton, d->CreateRAIDButton, d->StopButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
            EXPECT_LE(d->SearchingLabel->fontMetrics().horizontalAdvance(RaidSearch::SearchingText()),
                      d->SearchingLabel->width());
            // The score, start-sector, parity-order and block-size headings
            // fit their sections; the last one stretches into what the
            // others leave, the details column having given up the width.
            QTreeWidgetItem* header = d->RAIDTreeWidget->headerItem();
            for (int i = 0; i < d->RAIDTreeWidget->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = d->RAIDTreeWidget->topLevelItem(i);
                EXPECT_EQ(row->toolTip(0), row->text(0)) << "a cut detail shows whole on hover";
            }
            // The details column 0 and the ID column 1 are left out. The 8 pixels allow for the
            // space around a heading's text.
            for (int column : {2, 3, 4, 5}) {
                const QFontMetrics fm(header->font(column));
                EXPECT_LE(fm.horizontalAdvance(header->text(column)) + 8,
                          d->RAIDTreeWidget->header()->sectionSize(column))
                    << header->text(column).toStdString();
            }
        }
    }
}
