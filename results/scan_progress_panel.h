// The progress panel of the results window's scan arrangement: the stage
// caption, the large and the small progress graph, the phase row (picture
// and text) and the five caption/value rows of a running scan (looking in,
// scanning status, files found, time elapsed, time left).
//
// The window builds the panel with its other widgets (build, then
// buildGraphs once the window's children are made) and releases it with
// them; before build and after release every widget here is null. The
// panel only arranges and hides its widgets: the scan control's progress
// view writes their values while a scan runs (fill gives it the panel's
// part of its widgets), and the window's styles set their fonts and colours.
// GUI thread only.
#pragma once

#include "results/scan_progress_view.h"

#include <array>

class QFrame;
class QGridLayout;
class QLabel;
class QMovie;
class QScanningGraph;
class QScanningSmallGraph;
class QWidget;

namespace results {

class ScanProgressPanel {
public:
    // Makes the panel's widgets as children of `parent`; the window places
    // frame() in its right pane.
    void build(QWidget* parent);
    // The two graphs, each covering its frame.
    void buildGraphs();
    // Every widget goes (later, as the window's others do) and is forgotten.
    void release();

    // The panel in the scan arrangement beside the preview (`preview`) or
    // alone: which graph shows, the fonts of the stage, phase and rows, the
    // value sizes (`longTexts`: a language with longer texts) and the left
    // margin.
    void arrange(bool preview, bool longTexts);
    // A scan starts: `phaseText` in the phase row, `movie` as its picture
    // (started), both graphs at 0 of 100.
    void showScanning(const QString& phaseText, QMovie* movie);
    // The results arrangement: the panel is hidden, its stage and phase in
    // the fonts of the scan arrangement without preview.
    void hideForResults();
    // The panel's widgets in the progress view's record.
    void fill(ScanProgressView::Widgets& widgets) const;

    QFrame* frame() const { return m_frame; }
    QLabel* scanStageLabel() const { return m_stageLabel; }
    QFrame* scanGraphFrame() const { return m_graphFrame; }
    QFrame* smallGraphFrame() const { return m_smallGraphFrame; }
    QScanningGraph* scanningGraph() const { return m_graph; }
    QScanningSmallGraph* scanningSmallGraph() const { return m_smallGraph; }
    QLabel* scanAnimationLabel() const { return m_phasePicture; }
    QLabel* phaseLabel() const { return m_phaseLabel; }
    QFrame* scanStatusFrame() const { return m_statusFrame; }
    // The rows' captions and values in row order: looking in, scanning
    // status, files found, time elapsed, time left.
    const std::array<QLabel*, 5>& captions() const { return m_captions; }
    const std::array<QLabel*, 5>& values() const { return m_values; }
    QLabel* lookingInLabel() const { return m_captions[0]; }
    QLabel* lookingInValue() const { return m_values[0]; }
    QLabel* scanningStatusLabel() const { return m_captions[1]; }
    QLabel* scanningStatusValue() const { return m_values[1]; }
    QLabel* filesFoundLabel() const { return m_captions[2]; }
    QLabel* filesFoundValue() const { return m_values[2]; }
    QLabel* timeElapsedLabel() const { return m_captions[3]; }
    QLabel* timeElapsedValue() const { return m_values[3]; }
    QLabel* timeLeftLabel() const { return m_captions[4]; }
    QLabel* timeLeftValue() const { return m_values[4]; }

private:
    void buildProgressColumn(QGridLayout* panel);
    void buildStatusRows();

    QFrame* m_frame = nullptr;
    QLabel* m_stageLabel = nullptr;
    QFrame* m_graphFrame = nullptr;
    QFrame* m_smallGraphFrame = nullptr;
    QScanningGraph* m_graph = nullptr;
    QScanningSmallGraph* m_smallGraph = nullptr;
    QLabel* m_phasePicture = nullptr;
    QLabel* m_phaseLabel = nullptr;
    QFrame* m_statusFrame = nullptr;
    std::array<QLabel*, 5> m_captions{};
    std::array<QLabel*, 5> m_values{};
};

} // namespace results
