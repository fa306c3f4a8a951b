// The results window's panels: where each panel's builder puts its widgets,
// and the whole widget tree written out as text so that a change to the
// builders can be checked against the tree it produced before.
#include "results/scan_results.h"
#include "results/tests/results_window_fixture.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// Checks the results window's widget tree in two ways. One test builds a window and compares the
// widget or nested grid found at a cell with what the owning panel's accessor returns. The other
// builds a window for three pairs of language and scale and renders each tree into one text. The
// cell lookups pass null along, so a missing row or grid shows up as a failed comparison. The two
// dump functions share the work: one walks a layout's cells, the other walks the objects and calls
// it for each widget that has a layout.
class ResultsLayoutTest : public ResultsWindowTest {};

// The widget in a grid cell, or null.
QWidget* cell(QGridLayout* grid, int row, int column)
{
    // A null grid gives null, so lookups can be nested: cell(subGrid(outer, 2, 0), 0, 0) is null
    // when row 2 holds no grid. A cell that holds a nested layout or a spacer gives null too.
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? item->widget() : nullptr;
}

// The nested grid in a grid cell, or null.
QGridLayout* subGrid(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    // A nested layout that is not a grid also gives null, through the cast.
    return item && item->layout() ? qobject_cast<QGridLayout*>(item->layout()) : nullptr;
}

// Writes one layout: its spacing, the row and column settings if it is a grid, then its items in
// index order. A widget in a cell is only named here, since dumpObject writes its details; a
// nested layout is followed by recursion.
void dumpLayout(QTextStream& out, const QLayout* layout, int depth)
{
    const QString pad(depth * 2, QLatin1Char(' '));
    out << pad << "layout " << layout->metaObject()->className() << " spacing " << layout->spacing() << '\n';
    if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
        for (int r = 0; r < grid->rowCount(); ++r)
            out << pad << " row " << r << " min " << grid->rowMinimumHeight(r) << " stretch " << grid->rowStretch(r)
                << '\n';
        for (int c = 0; c < grid->columnCount(); ++c)
            out << pad << " col " << c << " min " << grid->columnMinimumWidth(c) << " stretch "
                << grid->columnStretch(c) << '\n';
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // These values stay in place for a layout that is not a grid, so its items are written "at
        // -1,-1". The spans are fetched because getItemPosition fills all four, but they are not
        // written.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        if (const auto* grid = qobject_cast<const QGridLayout*>(layout))
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        out << pad << " item " << i << " at " << row << ',' << column << " align " << int(item->alignment());
        if (item->widget())
            out << " widget " << item->widget()->metaObject()->className() << ' ' << item->widget()->objectName()
                << '\n';
        else if (item->layout()) {
            // The item's line is ended first so that the nested layout starts on its own line. Two
            // levels deeper means four more spaces: a layout at depth 1 is indented by 2, its
            // nested layout by 6.
            out << '\n';
            dumpLayout(out, item->layout(), depth + 2);
        } else
            out << " spacer\n";
    }
}

// Writes an object before its children, which come in the order of children(). Line order is
// therefore part of the result: creating two siblings in the other order changes the text even if
// they look the same on screen.
void dumpObject(QTextStream& out, const QObject* object, int depth)
{
    const QString pad(depth * 2, QLatin1Char(' '));
    out << pad << object->metaObject()->className() << " '" << object->objectName() << "'";
    if (const auto* w = qobject_cast<const QWidget*>(object)) {
        // isHidden reads the widget's own state, which has a meaning even though the window is
        // never shown here; isVisible would be false for the whole tree.
        out << " hidden " << w->isHidden() << " min " << w->minimumWidth() << 'x' << w->minimumHeight() << " max "
            << w->maximumWidth() << 'x' << w->maximumHeight() << " focus " << int(w->focusPolicy());
        if (const auto* label = qobject_cast<const QLabel*>(w))
            out << " text '" << label->text() << "' align " << int(label->alignment());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            out << " text '" << b->text() << "'";
        out << " tip '" << w->toolTip() << "' style " << w->styleSheet().size();
    }
    out << '\n';
    if (const auto* w = qobject_cast<const QWidget*>(object); w && w->layout())
        dumpLayout(out, w->layout(), depth + 1);
    // Layouts are children of their widget as well, but dumpLayout has already written them with
    // their cells, so they are passed over here.
    for (const QObject* child : object->children())
        if (!qobject_cast<const QLayout*>(child))
            dumpObject(out, child, depth + 1);
}

} // namespace

TEST_F(ResultsLayoutTest, EachPanelSitsInItsPlace)
{
    // The window is built but not shown. The cells are filled while the builders run, so no event
    // loop and no computed geometry are needed to check them.
    ScanResults w;

    // The central frame: title bar, tool bar, heading, splitter, bottom bar.
    auto* outer = qobject_cast<QGridLayout*>(w.centralWidget()->layout());
    // An assertion and not an expectation, because outer is dereferenced for the row stretch
    // below.
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(subGrid(outer, 0, 0), w.windowFrame().titleBarLayout());
    EXPECT_EQ(subGrid(outer, 1, 0), w.windowFrame().toolBarRowLayout());
    // The heading is wrapped in a grid of its own, so it is one level deeper than the splitter,
    // which sits directly in row 3.
    EXPECT_EQ(cell(subGrid(outer, 2, 0), 0, 0), w.progressPanel().lookingForHeading());
    EXPECT_EQ(cell(outer, 3, 0), w.panes().mainSplitter());
    EXPECT_EQ(outer->rowStretch(3), 1);
    EXPECT_EQ(subGrid(outer, 4, 0), w.bottomBar().layout());

    // The splitter's two panes and the left pane's content.
    ASSERT_EQ(w.panes().mainSplitter()->count(), 2);
    EXPECT_EQ(w.panes().mainSplitter()->widget(0), w.panes().leftPane());
    EXPECT_EQ(w.panes().mainSplitter()->widget(1), w.panes().rightPane());
    auto* left = qobject_cast<QGridLayout*>(w.panes().leftPane()->layout());
    EXPECT_EQ(cell(left, 0, 0), w.panes().viewButtonFrame());
    EXPECT_EQ(cell(left, 1, 0), w.panes().leftTree());
    // The frame's layout holds a further grid in its first cell, and the three buttons are in that
    // inner grid.
    auto* viewButtons = subGrid(qobject_cast<QGridLayout*>(w.panes().viewButtonFrame()->layout()), 0, 0);
    EXPECT_EQ(cell(viewButtons, 0, 0), w.panes().fileTypeButton());
    EXPECT_EQ(cell(viewButtons, 0, 1), w.panes().treeViewButton());
    EXPECT_EQ(cell(viewButtons, 0, 2), w.panes().deletedListButton());

    // The right pane's rows.
    EXPECT_EQ(cell(w.panes().rightPaneLayout(), 0, 0), w.previewPane().bar());
    EXPECT_EQ(cell(w.panes().rightPaneLayout(), 2, 0), w.previewPane().frame());
    EXPECT_EQ(cell(subGrid(w.panes().rightPaneLayout(), 3, 0), 0, 0), w.progressPanel().panelLineLabel());
    EXPECT_EQ(cell(subGrid(w.panes().rightPaneLayout(), 5, 0), 1, 1), w.progressPanel().scanInfoLabel());
    EXPECT_EQ(cell(w.panes().rightPaneLayout(), 6, 0), w.progressPanel().frame());
    EXPECT_EQ(cell(w.panes().rightPaneLayout(), 8, 0), w.panes().fileList());
    // Rows 4 and 7 have the same stretch and lie on either side of the scan info text in row 5 and
    // the progress frame in row 6, so spare height is offered above and below them alike.
    EXPECT_EQ(w.panes().rightPaneLayout()->rowStretch(4), 1);
    EXPECT_EQ(w.panes().rightPaneLayout()->rowStretch(7), 1);

    // The preview bar and the preview area.
    EXPECT_EQ(cell(w.previewPane().barLayout(), 0, 1), w.previewPane().switchImage());
    EXPECT_EQ(cell(w.previewPane().barLayout(), 0, 3), w.previewPane().switchLabel());
    EXPECT_EQ(cell(w.previewPane().barLayout(), 0, 5), w.panes().searchBox());
    // The switch is checked through its parent because it sits on the image as a child widget; the
    // cell of the bar belongs to the image.
    EXPECT_EQ(w.previewPane().previewSwitch()->parentWidget(), w.previewPane().switchImage());
    auto* preview = qobject_cast<QGridLayout*>(w.previewPane().frame()->layout());
    EXPECT_EQ(cell(preview, 0, 0), w.previewPane().label());
    EXPECT_EQ(cell(preview, 0, 1), w.previewPane().mediaArea());
    EXPECT_EQ(cell(preview, 0, 2), w.previewPane().documentBrowser());
    EXPECT_EQ(cell(preview, 0, 3), w.previewPane().pdfFrame());
    auto* pdf = qobject_cast<QGridLayout*>(w.previewPane().pdfFrame()->layout());
    EXPECT_EQ(cell(pdf, 0, 0), w.previewPane().pdfScrollArea());
    // The page controls share a nested grid in row 2 of the PDF frame and use its odd columns.
    EXPECT_EQ(cell(subGrid(pdf, 2, 0), 0, 1), w.previewPane().pdfPreviousButton());
    EXPECT_EQ(cell(subGrid(pdf, 2, 0), 0, 3), w.previewPane().pdfPageLabel());
    EXPECT_EQ(cell(subGrid(pdf, 2, 0), 0, 5), w.previewPane().pdfNextButton());

    // The progress panel: the status rows in rows 0, 2, 4, 6 and 8.
    auto* panel = qobject_cast<QGridLayout*>(w.progressPanel().frame()->layout());
    EXPECT_EQ(cell(panel, 0, 3), w.progressPanel().scanStatusFrame());
    auto* status = qobject_cast<QGridLayout*>(w.progressPanel().scanStatusFrame()->layout());
    const results::ScanProgressPanel& p = w.progressPanel();
    const QLabel* captions[] = {p.lookingInLabel(), p.scanningStatusLabel(), p.filesFoundLabel(), p.timeElapsedLabel(),
                                p.timeLeftLabel()};
    const QLabel* values[] = {p.lookingInValue(), p.scanningStatusValue(), p.filesFoundValue(), p.timeElapsedValue(),
                              p.timeLeftValue()};
    // Caption and value of pair i are in row 2 * i, columns 0 and 2. For i = 3 that is row 6 with
    // the elapsed time. The index is added to the message to tell which pair failed.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cell(status, 2 * i, 0), captions[i]) << i;
        EXPECT_EQ(cell(status, 2 * i, 2), values[i]) << i;
    }
    EXPECT_EQ(w.progressPanel().scanningGraph()->parentWidget(), w.progressPanel().scanGraphFrame());
    EXPECT_EQ(w.progressPanel().scanningSmallGraph()->parentWidget(), w.progressPanel().smallGraphFrame());

    // The bottom bar: line over the bar with the hint, Stop and Recover.
    EXPECT_EQ(cell(subGrid(w.bottomBar().layout(), 0, 0), 0, 0), w.bottomBar().statusLineLabel());
    QGridLayout* bar = subGrid(w.bottomBar().layout(), 1, 0);
    EXPECT_EQ(cell(bar, 0, 1), w.panes().statusLabel());
    // The hint's image, its text and the deep scan button lie together in one nested grid in
    // column 3 of the bar, while Stop and Recover have columns of their own.
    EXPECT_EQ(cell(subGrid(bar, 0, 3), 0, 0), w.bottomBar().deepScanHintImage());
    EXPECT_EQ(cell(subGrid(bar, 0, 3), 0, 1), w.bottomBar().deepScanHintLabel());
    EXPECT_EQ(cell(subGrid(bar, 0, 3), 0, 2), w.DeepScanButton());
    EXPECT_EQ(cell(bar, 0, 5), w.bottomBar().stopButton());
    EXPECT_EQ(cell(bar, 0, 6), w.RecoverButton());
}

// With QDR_LAYOUT_DUMP set, writes the whole tree (objects in creation
// order, layouts with their rows, columns and cells) to that file, for a few
// languages and scales.
TEST_F(ResultsLayoutTest, TheTreeCanBeWrittenOut)
{
    struct Case {
        ui::Language lang;
        float scale;
    };
    QString text;
    QTextStream out(&text);
    for (const Case& c : {Case{ui::Language::English, 1.0f}, Case{ui::Language::German, 1.25f},
                          Case{ui::Language::English, 1.75f}}) {
        // Language and scale are set before the window is constructed, so that its builders run
        // under them. The window is local to the loop body, so each case dumps a newly built tree.
        setLanguage(c.lang);
        setScale(c.scale);
        ScanResults w;
        out << "language " << int(c.lang) << " scale " << c.scale << '\n';
        dumpObject(out, &w, 0);
    }
    out.flush();
    // dumpObject puts object names in quotes, so this counts the root line of each of the three
    // cases. It fails if the window's object name changes or another object takes the same one.
    EXPECT_EQ(text.count(QStringLiteral("'ScanResultWin'")), 3);
    if (const QByteArray path = qgetenv("QDR_LAYOUT_DUMP"); !path.isEmpty()) {
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as UTF-8 so that the German texts keep their letters whatever the local encoding
        // is.
        file.write(text.toUtf8());
    }
}
