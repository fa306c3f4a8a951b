/*
 * Builds the widgets that show a running scan and switches them between a full arrangement, a
 * smaller one beside the preview, and hidden. The build functions must come first: build() makes
 * the frames that buildGraphs() fills, and buildMovie() makes the animation that showScanning()
 * starts. Functions returning a grid leave it to the caller to insert it into the window. After
 * that, fill() lends the widgets to the progress view, which shares them with this panel, and
 * release() gives them up at the end.
 */
#include "results/scan_progress_panel.h"
#include "results/window_parts.h"

#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/release_later.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/wait_dialogs.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

namespace results {

// Returns unscaled sizes. The four named languages get 60 in height instead of 40, and the width
// shrinks beside the preview: German has 670 by 60, or 535 by 60 with it.
QSize ScanProgressPanel::phaseMessageSize(ui::Language lang, bool preview)
{
    switch (lang) {
    case ui::Language::French:
        return preview ? QSize(550, 60) : QSize(700, 60);
    case ui::Language::German:
        return preview ? QSize(535, 60) : QSize(670, 60);
    case ui::Language::Italian:
        return preview ? QSize(550, 60) : QSize(732, 60);
    case ui::Language::Spanish:
        return preview ? QSize(550, 60) : QSize(720, 60);
    default:
        return preview ? QSize(550, 40) : QSize(650, 40);
    }
}

namespace {

// The scan information text's size by language (96-DPI).
QSize scanInfoLabelSize(ui::Language lang)
{
    // These equal the preview sizes of phaseMessageSize(), for example 535 by 60 for German;
    // changing one function alone makes the two texts differ in size.
    switch (lang) {
    case ui::Language::German: return {535, 60};
    case ui::Language::French:
    case ui::Language::Spanish:
    case ui::Language::Italian: return {550, 60};
    default: return {550, 40};
    }
}

} // namespace

// The progress column beside the status rows.
void ScanProgressPanel::build(QWidget* parent)
{
    // Made first, because the progress column and the status frame both take it as their parent.
    m_frame = plainFrame(parent);
    auto* panel = ui::zeroGrid(m_frame);
    buildProgressColumn(panel);
    buildStatusRows();
    panel->setColumnMinimumWidth(0, ui::scaled(20));
    panel->setColumnStretch(0, 1);
    // The columns are margin, progress column, gap, status rows, margin. Columns 0 and 4 stretch
    // equally, which keeps the content in the middle. The status frame can be added only after
    // buildStatusRows() has made it.
    panel->setColumnMinimumWidth(2, ui::scaled(20));
    panel->addWidget(m_statusFrame, 0, 3, Qt::AlignVCenter);
    panel->setColumnStretch(4, 1);
}

// The stage caption, the two graph frames and the phase row, in column 1
// of the panel.
void ScanProgressPanel::buildProgressColumn(QGridLayout* panel)
{
    // The layout has no parent until it joins the panel at the end of this function, so the
    // widgets are given m_frame as parent directly.
    auto* progressColumn = new QVBoxLayout;
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(0);
    m_stageLabel = new QLabel(windowText(QT_TRANSLATE_NOOP("ScanResults", "Scan Progress")), m_frame);
    m_stageLabel->setAlignment(Qt::AlignCenter);
    m_stageLabel->setFixedHeight(ui::scaled(35));
    // Both graph frames sit in the same column, and arrange() shows one of them at a time. The
    // small one starts hidden, so the full arrangement is the initial one.
    m_graphFrame = plainFrame(m_frame);
    m_graphFrame->setFixedSize(210, 210);
    m_smallGraphFrame = plainFrame(m_frame);
    m_smallGraphFrame->setFixedSize(150, 150);
    m_smallGraphFrame->hide();
    m_phasePicture = new QLabel(m_frame);
    m_phasePicture->setFixedSize(ui::scaled(17), ui::scaled(17));
    m_phasePicture->setAlignment(Qt::AlignCenter);
    m_phaseLabel = new QLabel(m_frame);
    m_phaseLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_phaseLabel->setFixedHeight(ui::scaled(17));
    // The stretching columns 0 and 4 centre the picture and the text as a pair, with a fixed gap
    // of 5 between them.
    auto* phaseRow = ui::zeroGrid();
    phaseRow->setColumnStretch(0, 1);
    phaseRow->addWidget(m_phasePicture, 0, 1);
    phaseRow->setColumnMinimumWidth(2, ui::scaled(5));
    phaseRow->addWidget(m_phaseLabel, 0, 3);
    phaseRow->setColumnStretch(4, 1);
    progressColumn->addWidget(m_stageLabel);
    progressColumn->addWidget(m_graphFrame, 0, Qt::AlignHCenter);
    progressColumn->addWidget(m_smallGraphFrame, 0, Qt::AlignHCenter);
    progressColumn->addLayout(phaseRow);
    panel->addLayout(progressColumn, 0, 1, Qt::AlignVCenter);
}

// The five caption/value rows of the running scan.
void ScanProgressPanel::buildStatusRows()
{
    m_statusFrame = plainFrame(m_frame);
    auto* status = ui::zeroGrid(m_statusFrame);
    // The macro only marks the texts for translation and leaves the literals as they are;
    // windowText() is applied when each label is made.
    static constexpr std::array<const char*, 5> kCaptions{
        QT_TRANSLATE_NOOP("ScanResults", "Looking In:"), QT_TRANSLATE_NOOP("ScanResults", "Scanning Status:"),
        QT_TRANSLATE_NOOP("ScanResults", "Files Found:"), QT_TRANSLATE_NOOP("ScanResults", "Time Elapsed:"),
        QT_TRANSLATE_NOOP("ScanResults", "Time Left:")};
    int row = 0;
    // `row` is the grid row and advances by 2, so the five pairs stand in rows 0, 2, 4, 6 and 8,
    // with rows 1, 3, 5 and 7 as gaps.
    for (std::size_t i = 0; i < kCaptions.size(); ++i) {
        QLabel* caption = new QLabel(windowText(kCaptions[i]), m_statusFrame);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Captions and names from scanned media are shown as they are,
        // never read as markup.
        auto* value = new QLabel(m_statusFrame);
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setFixedSize(ui::scaled(350), ui::scaled(30));
        status->addWidget(caption, row, 0);
        status->addWidget(value, row, 2);
        // The last pair, in row 8, gets no gap below it.
        if (row < 8) {
            status->setRowMinimumHeight(row + 1, ui::scaled(5));
            status->setRowStretch(row + 1, 0);
        }
        m_captions[i] = caption;
        m_values[i] = value;
        row += 2;
    }
    lookingInLabel()->setFixedHeight(ui::scaled(30));
    // Column 1 separates captions from values and column 3 is a margin to their right; neither
    // stretches.
    for (int c : {1, 3}) {
        status->setColumnMinimumWidth(c, ui::scaled(10));
        status->setColumnStretch(c, 0);
    }
}

// Needs the frames from build(). The graphs are in no layout: they take their frame's rectangle
// once, which works because the frames have a fixed size.
void ScanProgressPanel::buildGraphs()
{
    m_graph = new QScanningGraph(m_graphFrame);
    m_graph->setGeometry(m_graphFrame->rect());
    m_smallGraph = new QScanningSmallGraph(m_smallGraphFrame);
    m_smallGraph->setGeometry(m_smallGraphFrame->rect());
    const QColor green(1, 169, 26);
    // The casts give both graphs one common type, which the braced list needs for the loop.
    for (ui::RoundGraph* g : {static_cast<ui::RoundGraph*>(m_graph), static_cast<ui::RoundGraph*>(m_smallGraph)}) {
        g->SetStartAngle(-135);
        g->SetDecimals(0);
        // Three equal stops make the gradient a single flat colour.
        g->SetGradientStops({{0.0, green}, {0.5, green}, {1.0, green}});
        g->setMaximum(100);
        g->setValue(0);
    }
}

// The window owns the movie as its QObject parent. Only the file name is set here; it plays once
// showScanning() starts it.
void ScanProgressPanel::buildMovie(QObject* window)
{
    m_movie = new QMovie(window);
    m_movie->setFileName(ui::imagePath(QStringLiteral("RecoverPage"), QStringLiteral("img_PreScan.gif")));
}

// The grid comes back without a parent, so the caller has to add it to a layout.
QGridLayout* ScanProgressPanel::buildHeading(QWidget* window)
{
    m_heading = new QLabel(window);
    m_heading->setFixedHeight(ui::scaled(40));
    m_heading->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_heading->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 18));
    m_heading->setText(windowText(QT_TRANSLATE_NOOP("ScanResults", "Looking for Files & Folders")));
    auto* headingGrid = ui::zeroGrid();
    headingGrid->addWidget(m_heading, 0, 0);
    return headingGrid;
}

// The line under the preview area, in a row of its own.
QGridLayout* ScanProgressPanel::buildPanelLine()
{
    // Made without a parent: Qt gives it one when the returned row is added to a layout installed
    // on a widget. It starts hidden.
    m_lineLabel = new QLabel;
    m_lineLabel->setFixedHeight(1);
    m_lineLabel->setScaledContents(true);
    m_lineLabel->hide();
    auto* lineRow = ui::zeroGrid();
    lineRow->addWidget(m_lineLabel, 0, 0);
    lineRow->setColumnStretch(0, 1);
    return lineRow;
}

// The scan information text, centred between two stretching margins.
QGridLayout* ScanProgressPanel::buildScanInfo()
{
    m_scanInfoLabel = new QLabel;
    // Unlike the status values, this text is read as markup, so a literal "<" or "&" has to be
    // escaped by whoever sets it.
    m_scanInfoLabel->setTextFormat(Qt::RichText);
    m_scanInfoLabel->setWordWrap(true);
    m_scanInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The size is chosen once, from the table language at the time of building.
    m_scanInfoLabel->setFixedSize(ui::scaled(scanInfoLabelSize(ui::tableLanguage())));
    auto* scanInfoLayout = ui::zeroGrid();
    scanInfoLayout->setRowMinimumHeight(0, 5);
    scanInfoLayout->addWidget(m_scanInfoLabel, 1, 1);
    for (int c : {0, 2}) {
        scanInfoLayout->setColumnMinimumWidth(c, ui::scaled(20));
        scanInfoLayout->setColumnStretch(c, 1);
    }
    return scanInfoLayout;
}

// Not part of fill(). ScanInfoWindowLink reaches it through progressDialog() to stop and hide it
// when a save ends.
void ScanProgressPanel::buildProgressDialog(QWidget* window)
{
    m_progressDialog = new ProgressDlg(window);
    m_progressDialog->hide();
}

// The question is made in advance with its text and stays hidden; fill() passes it to the progress
// view, through which ScanControl asks it.
void ScanProgressPanel::buildStopQuestion(QWidget* window)
{
    m_stopQuestion = new ExtendedMessageDlg(window);
    writeMessage(m_stopQuestion->textEdit,
                 windowText(QT_TRANSLATE_NOOP("ScanResults", "Scan cannot be resumed from the current stage.")),
                 windowText(QT_TRANSLATE_NOOP("ScanResults", "Do you wish to abort the scan?")), 1);
    m_stopQuestion->hide();
}

// Qt deletes a widget's children with it, so the graphs, captions and values are handed over
// before the frames that hold them. arrange(), showScanning() and hideForResults() use these
// members without a null check and must not run afterwards.
void ScanProgressPanel::release()
{
    ui::releaseAllLater(m_heading, m_stopQuestion, m_movie, m_lineLabel);
    ui::releaseAllLater(m_graph, m_smallGraph);
    for (std::size_t i = 0; i < m_captions.size(); ++i)
        ui::releaseAllLater(m_captions[i], m_values[i]);
    ui::releaseAllLater(m_frame, m_graphFrame, m_stageLabel, m_phasePicture, m_phaseLabel, m_smallGraphFrame,
                        m_statusFrame);
}

// With `preview` the small graph replaces the large one and the fonts shrink. The parts are shown
// explicitly because hideForResults() hides them one by one, and showing the frame alone would not
// bring them back.
void ScanProgressPanel::arrange(bool preview, bool longTexts)
{
    m_smallGraphFrame->setVisible(preview);
    for (QWidget* w : {static_cast<QWidget*>(m_frame), static_cast<QWidget*>(m_stageLabel),
                       static_cast<QWidget*>(m_statusFrame)})
        w->show();
    m_graphFrame->setVisible(!preview);
    // The full arrangement leaves the visibility of the phase picture and text as it is.
    if (preview) {
        m_phasePicture->show();
        m_phaseLabel->show();
    }
    m_stageLabel->setFont(QFont(QStringLiteral("Segoe UI"), preview ? 10 : 13));
    m_phaseLabel->setFont(QFont(QStringLiteral("Segoe UI"), preview ? 9 : 12));
    QFont caption(QStringLiteral("Segoe UI"), preview ? 9 : 11);
    caption.setBold(true);
    const QFont value(QStringLiteral("Segoe UI"), preview ? 9 : 11);
    // `longTexts` matters only beside the preview, where it narrows the values from 300 to 260.
    // The full arrangement uses 350 by 30 either way. These sizes are scaled in the loop below.
    const QSize valueMax = preview ? QSize(longTexts ? 260 : 300, 20) : QSize(350, 30);
    for (QLabel* l : m_captions)
        l->setFont(caption);
    for (QLabel* l : m_values) {
        l->setFont(value);
        l->setFixedSize(ui::scaled(valueMax));
    }
    lookingInLabel()->setFixedHeight(ui::scaled(preview ? 20 : 30));
    // Beside the tree the panel has no room for a left margin: the status
    // values keep their full width inside the window.
    if (auto* panel = qobject_cast<QGridLayout*>(m_frame->layout()))
        panel->setColumnMinimumWidth(0, preview ? 0 : ui::scaled(20));
}

// Needs buildMovie() and buildGraphs() to have run, since the movie and both graphs are used
// unchecked.
void ScanProgressPanel::showScanning(const QString& phaseText)
{
    m_phaseLabel->setText(phaseText);
    m_phasePicture->setAlignment(Qt::AlignCenter);
    m_phasePicture->setMovie(m_movie);
    m_movie->start();
    // Both graphs go back to 0 of 100, whichever is visible, so neither shows the value of an
    // earlier run when arrange() switches between them.
    for (ui::RoundGraph* g : {static_cast<ui::RoundGraph*>(m_graph), static_cast<ui::RoundGraph*>(m_smallGraph)}) {
        g->setMaximum(100);
        g->setValue(0);
    }
}

void ScanProgressPanel::hideForResults()
{
    // Restores the font sizes of the full arrangement, 13 and 12, in case the preview's 10 and 9
    // were in use.
    m_stageLabel->setFont(QFont(QStringLiteral("Segoe UI"), 13));
    m_phaseLabel->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    // The phase picture and text are not hidden themselves; they disappear with m_frame, their
    // parent.
    for (QWidget* w : {static_cast<QWidget*>(m_smallGraphFrame), static_cast<QWidget*>(m_graphFrame),
                       static_cast<QWidget*>(m_stageLabel), static_cast<QWidget*>(m_frame),
                       static_cast<QWidget*>(m_statusFrame)})
        w->hide();
}

// Copies the pointers as they are now, so every build function that makes one of these widgets
// must have run before. The panel keeps its own pointers and still releases the graphs, labels and
// movie, so the view must not use them after release().
void ScanProgressPanel::fill(ScanProgressView::Widgets& widgets) const
{
    widgets.graph = m_graph;
    widgets.smallGraph = m_smallGraph;
    widgets.phasePicture = m_phasePicture;
    widgets.phaseText = m_phaseLabel;
    widgets.activity = scanningStatusValue();
    widgets.found = filesFoundValue();
    widgets.elapsed = timeElapsedValue();
    widgets.remaining = timeLeftValue();
    widgets.scanMovie = m_movie;
    widgets.scanInfo = m_scanInfoLabel;
    widgets.stopQuestion = m_stopQuestion;
}

} // namespace results
