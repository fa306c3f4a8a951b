// The lost-partition page offscreen: geometry by scale and language, the
// image sets and style sheets, the tool strip tick by tick, re-translation,
// help, and the way in from the location page and back.
#include "page_fixture.h"
#include "pages/drive_list_window.h"
#include "pages/lost_partition_page.h"
#include "widgets/custom_buttons.h"
#include "widgets/scaling.h"
#include "tests/support/fit_checks.h"
#include "widgets/tests/url_capture.h"

#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <array>

namespace {

// Every test here starts from an empty settings text and ends with the language flags cleared.
// Both live outside the page object, in state that outlasts a single test, so a test that writes
// other global fields has to put those back itself.
class LostPartitionPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Assigned after the base SetUp has run, so the empty settings are the ones in force when
        // the test body builds its page.
        settings = std::make_unique<ScopedSettings>(QByteArray());
    }
    void TearDown() override
    {
        // Clears all six flags, because tests write them directly into the global instance and the
        // next page would otherwise be laid out for the last language tried.
        GlobalAppInstance().ui.UiLanguage = {};
        PageTest::TearDown();
    }
};

// The column is the header's logical index, so it keeps meaning the same column if sections are
// moved. A hidden section has size 0.
int section(QTreeWidget* tree, int column)
{
    return tree->header()->sectionSize(column);
}

// Builds a new page for each scale, since the scale has to be set before the constructor lays the
// page out, and compares the result with literal pixel values instead of repeating the page's own
// arithmetic.
TEST_F(LostPartitionPageTest, GeometryAtTheThreeScales)
{
    struct Case {
        float scale;
        QSize window;
        int instruction;
        QSize search, deepScan, hint, scan;
        // The file-system column is widened to its heading where the
        // heading needs more than the column's own width; in the disk list
        // the disk name column gives up what the others need.
        int heading, diskColumn0, foundColumn5;
        const char* set;   // the image set in the style sheets, or none
    };
    // Fractions are cut, not rounded: 190 x 1.25 = 237.5 gives 237, and 117 x 1.5 = 175.5 gives
    // 175. Two columns depart from plain scaling. The last one is 80 x scale at 1.25 and 1.5 (100
    // and 120), but 82 at scale 1, where the heading needs more. The disk name column would be 275
    // at 1.25 and gives up 3 pixels, leaving 272.
    const Case cases[] = {
        {1.0f, {880, 620}, 190, {55, 32}, {82, 32}, {400, 36}, {117, 32}, 50, 220, 82, "96-DPI"},
        {1.25f, {1100, 775}, 237, {68, 40}, {102, 40}, {500, 45}, {146, 40}, 62, 272, 100, "120-DPI"},
        {1.5f, {1320, 930}, 285, {82, 48}, {123, 48}, {600, 54}, {175, 48}, 75, 330, 120, "144-DPI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        setScale(c.scale);
        SearchLostPartition page;
        EXPECT_EQ(page.objectName(), QStringLiteral("SearchLostPartitionWindow"));
        EXPECT_EQ(page.size(), c.window);
        // Minimum and maximum both equal the size, which is what keeps the user from resizing the
        // window.
        EXPECT_EQ(page.minimumSize(), c.window);
        EXPECT_EQ(page.maximumSize(), c.window);
        EXPECT_EQ(page.instructionLabel->width(), c.instruction);
        EXPECT_EQ(page.searchButton->minimumSize(), c.search);
        EXPECT_EQ(page.deepScanButton->minimumSize(), c.deepScan);
        EXPECT_EQ(page.deepScanHintLabel->minimumSize(), c.hint);
        EXPECT_EQ(page.scanButton->minimumSize(), c.scan);
        EXPECT_EQ(page.pageHeadingLabel->minimumHeight(), c.heading);
        EXPECT_EQ(section(page.diskTree, 0), c.diskColumn0);
        EXPECT_EQ(section(page.foundVolumeTree, 5), c.foundColumn5);
        EXPECT_EQ(page.verticalLineLabel->minimumWidth(), 1);   // not scaled
        EXPECT_EQ(page.searchProgressBar->minimumHeight(), ui::scaled(17));
        // The drive label keeps 10 pixels below it, the partition label 10 x scale.
        EXPECT_EQ(page.driveLabelLayout->contentsMargins().bottom(), 10);
        EXPECT_EQ(page.partitionLabelLayout->contentsMargins().bottom(), ui::scaled(10));
        const QString tree = page.diskTree->styleSheet();
        EXPECT_TRUE(tree.contains(QStringLiteral(":/images/Resources/%1/img_down_arrow.png").arg(QLatin1String(c.set))));
        EXPECT_TRUE(tree.contains(QStringLiteral(":/images/Resources/%1/img_SelectCheckBox.png").arg(QLatin1String(c.set))));
        // The second character tells the three set names apart: '6' in 96-DPI, '2' in 120-DPI, '4'
        // in 144-DPI. The height is 20 x scale, so 20, 25 and 30.
        EXPECT_TRUE(tree.contains(QStringLiteral("height: %1px").arg(c.set[1] == '6' ? 20 : c.set[1] == '2' ? 25 : 30)));
        EXPECT_FALSE(page.lostPartitionPixmapLabel->pixmap().isNull());
        EXPECT_FALSE(page.searchIconLabel->pixmap().isNull());
        EXPECT_TRUE(page.scanButton->styleSheet().contains(QLatin1String(c.set)));
        EXPECT_TRUE(page.stopButton->styleSheet().contains(QLatin1String(c.set)));
    }
}

// Geometry and images part ways above 1.5: the window still grows with the scale (880 x 1.75 =
// 1540, 620 x 1.75 = 1085), while the pictures stay at the largest set.
TEST_F(LostPartitionPageTest, ScalesFromOneAndAHalfUseTheLargestSet)
{
    setScale(1.75f);
    SearchLostPartition page;
    EXPECT_EQ(page.size(), QSize(1540, 1085));
    EXPECT_TRUE(page.scanButton->styleSheet().contains(QStringLiteral(":/images/SearchLostVolume/144-DPI/")));
    // The row height goes with the image set, not with the scale: it stays at the 30 of the 1.5
    // case, where 20 x 1.75 would give 35.
    EXPECT_TRUE(page.diskTree->styleSheet().contains(QStringLiteral("height: 30px")));
}

// At 1.1 the window is still scaled (880 x 1.1 = 968), but whatever names a picture of a set is
// left out: pixmaps stay null and the two button style sheets stay empty.
TEST_F(LostPartitionPageTest, AScaleWithoutAnImageSetKeepsThePlainStyles)
{
    setScale(1.1f);
    SearchLostPartition page;
    EXPECT_EQ(page.size(), QSize(968, 682));
    EXPECT_TRUE(page.lostPartitionPixmapLabel->pixmap().isNull());
    EXPECT_TRUE(page.searchIconLabel->pixmap().isNull());
    EXPECT_TRUE(page.deepScanIconLabel->pixmap().isNull());
    EXPECT_TRUE(page.verticalLineLabel->pixmap().isNull());
    EXPECT_TRUE(page.scanButton->styleSheet().isEmpty());
    EXPECT_TRUE(page.stopButton->styleSheet().isEmpty());
    // Both trees lose the header and check box rules, which need set images, and keep the scroll
    // bar rules, which do not. The selection colour has to be the last rule in the sheet, so text
    // added after it fails here.
    for (QTreeWidget* tree : {page.diskTree, page.foundVolumeTree}) {
        const QString style = tree->styleSheet();
        EXPECT_FALSE(style.contains(QStringLiteral("QHeaderView")));
        EXPECT_FALSE(style.contains(QStringLiteral("indicator")));
        EXPECT_TRUE(style.contains(QStringLiteral("scrollbar_body.png")));
        EXPECT_TRUE(style.contains(QStringLiteral("scrollbar_h_body.png")));
        EXPECT_TRUE(style.endsWith(
            QStringLiteral("QTreeWidget::item:pressed,QTreeWidget::item:selected{background-color:#3399FF;}")));
    }
    // These two styles are made of colours, so they must be present without an image set too.
    EXPECT_TRUE(page.searchProgressBar->styleSheet().contains(QStringLiteral("rgb(1,169,26)")));
    EXPECT_TRUE(page.searchButton->styleSheet().contains(QStringLiteral("#5e5e5e")));
}

// Sizes follow the language flags alone: no setLanguage call is made. The expected heights of 32
// and 36 are those of scale 1, so the test depends on that scale being in force.
TEST_F(LostPartitionPageTest, SizesByLanguage)
{
    struct Case {
        std::array<std::uint8_t, 6> flags;   // DE FR IT ES JA CN
        // These are widths in pixels, except heading, which is a minimum height. The digits in the
        // last four names are column numbers in the disk list and the found list.
        int search, deepScan, heading, hint, disk0, disk2, found2, found5;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 55, 82, 50, 400, 220, 100, 70, 82},
        {{1, 0, 0, 0, 0, 0}, 55, 90, 60, 400, 180, 115, 100, 90},
        {{0, 1, 0, 0, 0, 0}, 94, 154, 60, 400, 210, 115, 70, 110},
        {{0, 0, 1, 0, 0, 0}, 60, 110, 60, 400, 220, 100, 70, 82},
        {{0, 0, 0, 1, 0, 0}, 55, 150, 60, 400, 200, 115, 70, 115},
        {{0, 0, 0, 0, 1, 0}, 56, 110, 50, 420, 220, 100, 70, 82},
        {{0, 0, 0, 0, 0, 1}, 55, 82, 50, 400, 220, 100, 70, 82},
    };
    // One page serves all rows on purpose: each call must also undo the sizes of the language
    // before it. After French the search button has to shrink from 94 to 60 for Italian.
    SearchLostPartition page;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.flags));
        GlobalAppInstance().ui.UiLanguage = c.flags;
        page.ApplyLanguageGeometry();
        EXPECT_EQ(page.searchButton->minimumSize(), QSize(c.search, 32));
        EXPECT_EQ(page.deepScanButton->minimumSize(), QSize(c.deepScan, 32));
        EXPECT_EQ(page.pageHeadingLabel->minimumHeight(), c.heading);
        EXPECT_EQ(page.deepScanHintLabel->minimumSize(), QSize(c.hint, 36));
        EXPECT_EQ(section(page.diskTree, 0), c.disk0);
        EXPECT_EQ(section(page.diskTree, 2), c.disk2);
        EXPECT_EQ(section(page.foundVolumeTree, 2), c.found2);
        EXPECT_EQ(section(page.foundVolumeTree, 5), c.found5);
    }
}

// The column widths suit the fonts the page was laid out with. A wider font
// (another machine's) widens a heading's column to its text, and the disk
// name column gives up that room: no heading is cut, the list keeps its width.
TEST_F(LostPartitionPageTest, AWiderHeadingFontTakesItsRoomFromTheDiskNames)
{
    // The flags choose the sizes and setLanguage chooses the texts, so a German layout with German
    // headings needs both, and both before the page is built.
    GlobalAppInstance().ui.UiLanguage = {1, 0, 0, 0, 0, 0};
    setLanguage(ui::Language::German);
    SearchLostPartition page;
    page.show();
    QTreeWidget* tree = page.diskTree;
    // Adds up the visible columns, the sum that must stay the same when room moves from one column
    // to another.
    const auto shownWidth = [tree] {
        int sum = 0;
        for (int c = 0; c < tree->columnCount(); ++c)
            if (!tree->isColumnHidden(c))
                sum += section(tree, c);
        return sum;
    };
    // Both widths are taken before the fonts change, as the reference for the comparison at the
    // end.
    const int total = shownWidth();
    const int names = section(tree, 0);
    for (int c = 0; c < tree->columnCount(); ++c) {
        QFont font = tree->headerItem()->font(c);
        // A font sized in pixels reports a point size of -1, so it has to be enlarged through its
        // pixel size. That is integer arithmetic: 12 becomes 132 / 10 = 13.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 1.1);
        else
            font.setPixelSize(font.pixelSize() * 11 / 10);
        tree->headerItem()->setFont(c, font);
    }
    // Proves that the larger font really cuts a heading under the old widths. Without this the
    // checks below could pass with nothing to correct.
    ASSERT_FALSE(testutil::misfits(page).filter(QStringLiteral("QHeaderView")).isEmpty());

    page.ApplyLanguageGeometry();
    // Lets posted layout and resize events run, so the widths measured next are the settled ones.
    QCoreApplication::processEvents();
    // Comparing the joined text with an empty string, instead of testing for an empty list, makes
    // a failure print which headings do not fit.
    EXPECT_EQ(testutil::misfits(page).filter(QStringLiteral("QHeaderView")).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(shownWidth(), total);
    EXPECT_LT(section(tree, 0), names);
    // TearDown in this class clears the flags but not the language, so it is put back here.
    setLanguage(ui::Language::English);
}

TEST_F(LostPartitionPageTest, StateAfterConstruction)
{
    SearchLostPartition page;
    GlobalApp& app = GlobalAppInstance();
    // Nothing in the test sets these two globals: the page enters itself in both while it is being
    // constructed.
    EXPECT_EQ(app.pages.LostPartitionInstance, &page);
    EXPECT_EQ(app.pages.LostPartitionPage.get(), &page);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    EXPECT_EQ(page.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    // Text colours: (70, 70, 70) on the left pane, black heading, (10, 10, 10) for the pane labels.
    const auto colour = [](QWidget* w, QPalette::ColorGroup g) { return w->palette().color(g, QPalette::WindowText); };
    EXPECT_EQ(colour(page.instructionLabel, QPalette::Active), QColor(70, 70, 70));
    EXPECT_EQ(colour(page.lostPartitionTitleLabel, QPalette::Disabled), QColor(120, 120, 120));
    EXPECT_EQ(colour(page.pageHeadingLabel, QPalette::Inactive), QColor(0, 0, 0));
    for (QWidget* w : std::initializer_list<QWidget*>{page.selectDriveLabel, page.selectPartitionLabel,
                                                      page.deepScanHintLabel, page.searchingLabel, page.percentLabel}) {
        EXPECT_EQ(colour(w, QPalette::Active), QColor(10, 10, 10));
        EXPECT_EQ(colour(w, QPalette::Disabled), QColor(118, 116, 108));
    }
    EXPECT_EQ(page.pageHeadingLabel->font().pointSize(), 18);
    EXPECT_EQ(page.searchButton->font().pointSize(), 12);
    EXPECT_EQ(page.deepScanHintLabel->font().pointSize(), 9);
    EXPECT_TRUE(page.searchButton->isFlat());
    EXPECT_EQ(page.searchButton->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(page.diskTree->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(page.foundVolumeTree->alternatingRowColors());
    EXPECT_EQ(page.diskTree->headerItem()->textAlignment(3), int(Qt::AlignCenter));
    EXPECT_FALSE(page.isVisible());
    EXPECT_FALSE(page.deepScanButton->isEnabled());
    EXPECT_TRUE(page.searchButton->isEnabled());
    EXPECT_TRUE(page.scanButton->isEnabled());
    EXPECT_FALSE(page.SaveScanAction->isEnabled());
    EXPECT_TRUE(page.ResumeScanAction->isEnabled());
    // The page is not shown, so isVisible would be false for every child and prove nothing.
    // isVisibleTo asks whether the widget would appear if the page did. The list's type is spelled
    // out because the widgets are of different classes.
    for (QWidget* w : std::initializer_list<QWidget*>{page.searchingLabel, page.percentLabel, page.searchProgressBar,
                                                      page.stopButton})
        EXPECT_FALSE(w->isVisibleTo(&page));
    EXPECT_EQ(page.percentLabel->text(), QStringLiteral("0% Completed"));
    EXPECT_EQ(page.searchProgressBar->value(), 60);
    EXPECT_EQ(page.pageHeadingLabel->text(), QStringLiteral("Select Hard Drive to Search Lost Partition"));
    EXPECT_EQ(page.selectPartitionLabel->text(), QStringLiteral("Select Partition"));
    EXPECT_EQ(page.diskTree->columnCount(), 8);
    EXPECT_EQ(page.foundVolumeTree->columnCount(), 7);
    EXPECT_EQ(page.diskTree->headerItem()->text(0), QStringLiteral("\t\tPhysical Drive"));
    EXPECT_EQ(page.diskTree->headerItem()->text(2), QStringLiteral("   Disk Make"));
    EXPECT_EQ(page.foundVolumeTree->headerItem()->text(6), QStringLiteral("  Start Sector"));
    // Columns 6 and 7 are hidden because they carry codes, not text for the user; re-translation
    // reads them to choose the words of a row.
    for (int hidden : {1, 6, 7})
        EXPECT_TRUE(page.diskTree->isColumnHidden(hidden)) << hidden;
    EXPECT_TRUE(page.foundVolumeTree->isColumnHidden(1));
    EXPECT_EQ(page.instructionLabel->text(),
              QStringLiteral("If the entire partition is missing, select the drive and click on 'Search'. A list of "
                             "partitions found will be listed under the 'Partitions' section. If the desired drive "
                             "does not appear, click on 'Deep Scan'. After the desired partition is located, select "
                             "it and click on 'Scan'. "));

    // Unknown kinds keep the text shown.
    page.pageHeadingKind = 3;
    // Kind 3 first puts up the RAID heading, which differs from the one after construction. Kinds
    // 0 and 5 must then leave it alone, so a fall-back to the default heading would be noticed.
    page.ShowPageHeading();
    for (int kind : {0, 5}) {
        page.pageHeadingKind = kind;
        page.ShowPageHeading();
        EXPECT_EQ(page.pageHeadingLabel->text(), QStringLiteral("Select RAID Disk to Search Lost Partition"));
    }
}

// The strip's visibility after each tick pair, in strip order
// (Sep1 Back Home Sep2 Settings Resume Sep3 [Lab] About Help Sep4).
TEST_F(LostPartitionPageTest, ToolStripTickByTick)
{
    for (int lab : {1, 0}) {
        SCOPED_TRACE(lab);
        // Set before the page is built, because the constructor decides whether the lab button
        // exists: without it the pointer is null and the strip is 30 pixels narrower.
        GlobalAppInstance().ui.LabServiceEnabled = static_cast<std::uint8_t>(lab);
        SearchLostPartition page;
        EXPECT_EQ(page.ToolStrip->width(), lab ? 306 : 276);
        EXPECT_EQ(page.LabServicesButton != nullptr, lab == 1);
        std::vector<QWidget*> items{page.Separator1, page.BackButton, page.HomeButton, page.Separator2,
                                    page.SettingsButton, page.ResumeRecoveryButton, page.Separator3};
        if (lab)
            items.push_back(page.LabServicesButton);
        for (QWidget* w : {static_cast<QWidget*>(page.AboutButton), static_cast<QWidget*>(page.HelpButton),
                           static_cast<QWidget*>(page.Separator4)})
            items.push_back(w);
        const int n = static_cast<int>(items.size());
        // The page must be on screen for this test: isVisible is false for a child of a hidden
        // window, which would make the opening checks fail whatever the strip did.
        page.show();
        for (QWidget* w : items)
            EXPECT_FALSE(w->isVisible());

        // Opening: item k shows at step k + 1 (progress 0.08 x (k + 1)).
        page.ResetFlatMenu();
        for (int tick = 1; tick <= 25; ++tick) {
            // The slot is called by hand and the loop does not return to the event loop, so the
            // number of steps does not depend on real time.
            page.OnToolBarTimerSlot();
            // Integer division, because progress moves on every second tick: tick 1 is step 0,
            // ticks 2 and 3 are step 1, ticks 24 and 25 are step 12. The first item therefore
            // appears at tick 2 and the eleventh at tick 22.
            const int step = tick / 2;
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(items[k]->isVisible(), k < step) << "opening tick " << tick << " item " << k;
        }
        // The timer has to stop by itself at the end of the slide, within the 25 ticks given.
        EXPECT_FALSE(page.AnimationTimer->isActive());

        // Closing: nothing at 0.08 and 0.16, then right to left; the first
        // separator goes with Back at 0.96.
        page.FlatMenuButton->setChecked(false);
        // setChecked does not emit clicked, so the handler is called directly to start the closing
        // run.
        page.OnFlatMenuClicked();
        for (int tick = 1; tick <= 25; ++tick) {
            page.OnToolBarTimerSlot();
            const int step = tick / 2;
            for (int k = 0; k < n; ++k) {
                // With the lab button n is 11: the last item hides at step 3, item 1 at step 12,
                // and item 0 would come at 13, past the final step, so it is capped to 12. Without
                // the button n is 10, item 0 comes to 12 by itself and the cap changes nothing.
                const int hidesAt = std::min(3 + (n - 1 - k), 12);
                EXPECT_EQ(items[k]->isVisible(), step < hidesAt) << "closing tick " << tick << " item " << k;
            }
        }
    }
}

// Fills the lists by hand, changes the language and back, and checks that the page redraws rows
// from their hidden codes, not from the words shown.
TEST_F(LostPartitionPageTest, LanguageChangeRetranslatesHeadersAndRows)
{
    SearchLostPartition page;
    // The tree owns a row built with it as parent, so nothing is deleted here. Column 6 is the
    // code behind the type text: 1 gives the physical drive, 2 the removable drive, 3 the disk
    // image.
    auto* disk = new QTreeWidgetItem(page.diskTree);
    disk->setText(6, QStringLiteral("1"));
    auto* image = new QTreeWidgetItem(page.diskTree);
    image->setText(6, QStringLiteral("3"));
    // A child of the first row, so the test also catches a re-translation that visits top-level
    // rows alone.
    auto* raid = new QTreeWidgetItem(disk);
    raid->setText(6, QStringLiteral("2"));
    raid->setText(7, QStringLiteral("1"));
    // Column 7 is "1" on this row, so the text here must be replaced by the virtual drive name.
    // The disk row has no such mark, and its column 2 must stay empty.
    raid->setText(2, QStringLiteral("made by"));
    auto* found = new QTreeWidgetItem(page.foundVolumeTree);
    // Found rows carry no code: columns 2 and 3 are overwritten with the same two words whatever
    // they held.
    found->setText(2, QStringLiteral("x"));
    found->setText(3, QStringLiteral("y"));
    // The kinds are only stored, without a call to show them, so the new heading and label texts
    // can come from the language change alone.
    page.partitionHeadingKind = 3;
    page.pageHeadingKind = 2;

    // The flags come first because the language change also applies the sizes. The test does not
    // call ApplyLanguageGeometry, yet expects the German heading height of 60 afterwards.
    GlobalAppInstance().ui.UiLanguage = {1, 0, 0, 0, 0, 0};
    setLanguage(ui::Language::German);
    EXPECT_TRUE(page.windowTitle().isEmpty());
    EXPECT_EQ(page.diskTree->headerItem()->text(0), QStringLiteral("\t\tPhysisches Laufwerk"));
    EXPECT_EQ(page.diskTree->headerItem()->text(1), QStringLiteral("ID"));
    EXPECT_EQ(page.foundVolumeTree->headerItem()->text(5), QStringLiteral("  Dateisystem"));
    EXPECT_EQ(disk->text(3), QStringLiteral("Physisches Laufwerk"));
    EXPECT_EQ(image->text(3), QStringLiteral("Datenträgerabbild"));
    EXPECT_EQ(raid->text(3), QStringLiteral("Wechseldatenträger"));
    EXPECT_EQ(raid->text(2), QStringLiteral("Virtuelles Laufwerk"));
    EXPECT_EQ(disk->text(2), QString());
    EXPECT_EQ(found->text(2), QStringLiteral("Lokaler Datenträger"));
    EXPECT_EQ(found->text(3), QStringLiteral("FEST"));
    EXPECT_EQ(page.scanButton->text(), QStringLiteral("Scannen"));
    EXPECT_EQ(page.deepScanButton->text(), QStringLiteral("Tiefenscan"));
    EXPECT_EQ(page.selectPartitionLabel->text(), QStringLiteral("Gefundene Partitionen"));
    EXPECT_EQ(page.pageHeadingLabel->text(), QStringLiteral("Abbild für die Partitionssuche wählen"));
    EXPECT_EQ(page.BackButton->toolTip(), QStringLiteral("Zurück"));
    // German sizes follow the language.
    EXPECT_EQ(page.pageHeadingLabel->minimumHeight(), 60);
    EXPECT_EQ(page.deepScanButton->minimumWidth(), 90);
    EXPECT_EQ(section(page.diskTree, 0), 180);

    // Same order on the way back, so that the heading returns from 60 to 50 together with the
    // English texts.
    GlobalAppInstance().ui.UiLanguage = {};
    setLanguage(ui::Language::English);
    EXPECT_TRUE(page.windowTitle().isEmpty());
    EXPECT_EQ(disk->text(3), QStringLiteral("Physical Drive"));
    EXPECT_EQ(found->text(2), QStringLiteral("Local Disk"));
    EXPECT_EQ(found->text(3), QStringLiteral("FIXED"));
    EXPECT_EQ(page.pageHeadingLabel->minimumHeight(), 50);
}

TEST_F(LostPartitionPageTest, HelpOpensTheLostPartitionTopic)
{
    struct Case {
        int online;
        ui::Language lang;
        // Looked for anywhere in the address, not just at its end.
        const char* ends;
    };
    const Case cases[] = {
        {1, ui::Language::English, "topic-3"},
        {0, ui::Language::English, "help/en/topic-3.html"},
        {0, ui::Language::German, "help/de/topic-3.html"},
    };
    // Destroys the old settings object before the new one is made. A plain assignment would build
    // the new one first, and the lifetimes of the two would overlap.
    settings.reset();
    settings = std::make_unique<ScopedSettings>(QByteArray("[General]\nOnlineHelpLink=https://help.example.com/\n"));
    // The help pages as the build installs them beside the program.
    const QString appDir = GlobalAppInstance().product.AppDirPath;
    GlobalAppInstance().product.AppDirPath = QStringLiteral(QDR_TEST_BINARY_DIR "/../../app");
    UrlCapture urls;
    SearchLostPartition page;
    for (const Case& c : cases) {
        GlobalAppInstance().ui.UseOnlineHelp = static_cast<std::uint8_t>(c.online);
        setLanguage(c.lang);
        // Emptied before each click, so the count of 1 below belongs to this click and front() is
        // this case's address.
        urls.opened.clear();
        page.HelpButton->click();
        ASSERT_EQ(urls.opened.size(), 1);
        const QUrl url = urls.opened.front();
        EXPECT_TRUE(url.toString().contains(QLatin1String(c.ends))) << qPrintable(url.toString());
        EXPECT_EQ(url.scheme(), QLatin1String(c.online ? "https" : "file"));
        // An offline address is followed to the file itself: it must open and contain the topic's
        // anchor, so a well-formed path to a missing page still fails.
        if (!c.online) {
            QFile f(url.toLocalFile());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(url.toLocalFile());
            EXPECT_TRUE(f.readAll().contains("id=\"topic-3\"")) << qPrintable(url.toLocalFile());
        }
    }
    // The program folder belongs to the global instance, not to the page, so the saved value goes
    // back for the tests that follow.
    GlobalAppInstance().product.AppDirPath = appDir;
    GlobalAppInstance().ui.UseOnlineHelp = 1;
}

// Walks the real route with clicks: home page, location page, lost-partition page, and back to the
// location page, checking which window is visible along the way.
TEST_F(LostPartitionPageTest, TheLocationPageTileOpensThePageAndBackReturns)
{
    GlobalApp& app = GlobalAppInstance();
    {
        // Constructing the home window also brings the other two pages into being, which is why
        // their pointers are read right after it and checked before use.
        MainWindow home;
        DriveListWindow* location = app.pages.DriveListInstance;
        SearchLostPartition* lost = app.pages.LostPartitionPage.get();
        ASSERT_NE(location, nullptr);
        ASSERT_NE(lost, nullptr);
        home.show();
        home.SelectAllCategories();
        home.NextButton->click();
        ASSERT_TRUE(location->isVisible());

        location->CannotFindDriveButton->click();
        location->ScanButton->click();
        EXPECT_FALSE(location->isVisible());
        EXPECT_TRUE(lost->isVisible());
        EXPECT_TRUE(lost->FlatMenuButton->isChecked());   // the strip slides open

        lost->BackButton->click();
        EXPECT_FALSE(lost->isVisible());
        EXPECT_TRUE(location->isVisible());
        // Both pages are deleted by hand while home still exists; home itself goes at the end of
        // the block.
        delete lost;
        delete location;
    }
    // Destroying the page must clear the global pointer that its constructor set, or later code
    // would follow a dangling one.
    EXPECT_EQ(app.pages.LostPartitionInstance, nullptr);
}

} // namespace
