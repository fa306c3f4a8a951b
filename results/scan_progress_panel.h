// The progress panel of the results window's scan arrangement: the stage
// caption, the large and the small progress graph, the phase row (picture
// and text) and the five caption/value rows of a running scan (looking in,
// scanning status, files found, time elapsed, time left); and the rest of
// that arrangement: the heading over the splitter, the phase row's
// animation before the first phase, the line under the preview area, the
// scan information text, the Stop question, and the progress dialog of the
// window's own steps (the clean-up of the list, saving the scan
// information, refreshing the drive list).
//
// The window builds the panel with its other widgets (build and the other
// build steps in the order of its panels, then buildGraphs once the
// window's children are made) and releases it with them; before build and
// after release every widget here is null (the scan information text and
// the progress dialog stay until the window goes). The panel only arranges
// and hides its widgets: the scan control's progress view writes their
// values while a scan runs (fill gives it the panel's part of its widgets),
// and the window's styles set their fonts and colours. The texts are the
// window's own ("ScanResults" context). GUI thread only.
#pragma once

#include "results/scan_progress_view.h"
#include "widgets/language.h"

#include <QSize>

#include <array>

class ExtendedMessageDlg;
class ProgressDlg;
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
    // The phase message's size (96-DPI pixels) during a scan, by language
    // and the preview switch's side.
    static QSize phaseMessageSize(ui::Language lang, bool preview);

    // Makes the panel's widgets as children of `parent`; the window places
    // frame() in its right pane.
    void build(QWidget* parent);
    // The two graphs, each covering its frame.
    void buildGraphs();
    // The phase row's animation before the first phase (a child of
    // `window`, not yet started).
    void buildMovie(QObject* window);
    // The heading over the splitter ("Looking for Files & Folders"), the
    // line under the preview area and the scan information text, each in a
    // grid of its own that the window places.
    QGridLayout* buildHeading(QWidget* window);
    QGridLayout* buildPanelLine();
    QGridLayout* buildScanInfo();
    // The progress dialog of the window's steps, hidden.
    void buildProgressDialog(QWidget* window);
    // "Scan cannot be resumed from the current stage.", hidden.
    void buildStopQuestion(QWidget* window);
    // Every widget goes (later, as the window's others do) and is forgotten.
    void release();

    // The panel in the scan arrangement beside the preview (`preview`) or
    // alone: which graph shows, the fonts of the stage, phase and rows, the
    // value sizes (`longTexts`: a language with longer texts) and the left
    // margin.
    void arrange(bool preview, bool longTexts);
    // A scan starts: `phaseText` in the phase row, the animation as its
    // picture (started), both graphs at 0 of 100.
    void showScanning(const QString& phaseText);
    // The results arrangement: the panel is hidden, its stage and phase in
    // the fonts of the scan arrangement without preview.
    void hideForResults();
    // The panel's widgets in the progress view's record (all but Stop).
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

    QLabel* lookingForHeading() const { return m_heading; }
    QMovie* scanMovie() const { return m_movie; }
    QLabel* panelLineLabel() const { return m_lineLabel; }
    QLabel* scanInfoLabel() const { return m_scanInfoLabel; }
    ExtendedMessageDlg* resumeNotPossibleDialog() const { return m_stopQuestion; }
    ProgressDlg* progressDialog() const { return m_progressDialog; }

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
    QLabel* m_heading = nullptr;
    QMovie* m_movie = nullptr;
    QLabel* m_lineLabel = nullptr;
    QLabel* m_scanInfoLabel = nullptr;
    ExtendedMessageDlg* m_stopQuestion = nullptr;
    ProgressDlg* m_progressDialog = nullptr;
};

} // namespace results
