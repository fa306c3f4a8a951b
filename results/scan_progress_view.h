// The progress display of a running scan: the two round graphs, the phase
// picture and text, the activity, found, elapsed and remaining lines, the
// scan-information text, the Stop button and the Stop question.
//
// The scan control connects each worker's progress signals to the slots
// below; they arrive queued on the GUI thread, never from the worker's
// thread. The view keeps the shown numbers and texts in the scan control's
// Progress record and holds the widgets through guarded pointers: a widget
// the window has released is left alone, and after setWidgets({}) every slot
// does nothing.
//
// Threads: GUI thread only.
#pragma once

#include "results/scan_control.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class ExtendedMessageDlg;
class QLabel;
class QMovie;
class QPushButton;
namespace ui { class RoundGraph; }

namespace results {

class ScanProgressView : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QPointer<ui::RoundGraph> graph;
        QPointer<ui::RoundGraph> smallGraph;
        // The phase picture (the scan animation before the first phase).
        QPointer<QLabel> phasePicture;
        QPointer<QMovie> scanMovie;
        QPointer<QLabel> phaseText;
        QPointer<QLabel> activity;
        QPointer<QLabel> found;
        QPointer<QLabel> elapsed;
        QPointer<QLabel> remaining;
        QPointer<QLabel> scanInfo;
        QPointer<QPushButton> stop;
        // "Scan cannot be resumed from the current stage."
        QPointer<ExtendedMessageDlg> stopQuestion;
    };

    explicit ScanProgressView(ScanControl::Progress& progress, QObject* parent = nullptr);

    void setWidgets(const Widgets& widgets);
    const Widgets& widgets() const { return m_widgets; }

    // Milliseconds since the scan started (set by the window).
    std::function<qint64()> elapsedMs = [] { return qint64(0); };
    // Answers the Stop question in the call; true when it was accepted (a
    // test's; the window opens the question through openQuestion).
    std::function<bool(ExtendedMessageDlg*)> runQuestion;

    // Opens a question without waiting and reports, once it has closed,
    // whether it was accepted (set by the window). Unset, runQuestion
    // answers in the call.
    std::function<void(ExtendedMessageDlg*, std::function<void(bool accepted)>)> openQuestion;

    // Asks the Stop question: 1 Yes, 0 No, -1 left without an answer (or no
    // question to ask).
    int askStop();
    // The same question opened without waiting (the scan goes on); `answered`
    // gets the answer once the question has closed.
    void askStop(std::function<void(int answer)> answered);
    // Closes the Stop question left open, without an answer: the scan it
    // asked about has ended.
    void closeStopQuestion();
    // Draws the graphs and the status values now, with the figures they
    // hold. The worker's last figures arrive in the same turn of the event
    // loop as the end of its run, which replaces the panel (and is followed
    // by the completion message) before a scheduled paint comes: without
    // this the panel last seen shows a figure from before the end.
    void drawNow();

    // Puts `text` into `label`, elided at the right with the whole text as
    // tool tip when the label is narrower than the text.
    static void setElidedText(QLabel* label, const QString& text);
    // The rich text of the scan-information line: a bold heading over a
    // detail line.
    static QString scanInfoText(const QString& heading, const QString& detail);

public Q_SLOTS:
    // A phase's range: the graphs restyled in the phase's colour (GlobalApp's
    // GraphMode 1..6; another mode leaves them) and restarted at 0.
    void setMaximum(ulong maximum);
    // A phase begins with `phaseText`; the remaining time is recomputed.
    void resetPhase(QString phaseText);
    // Progress within the phase, with the elapsed and remaining times.
    void setValue(ulong value);
    // The file or folder the engine is at.
    void showActivity(QString text);
    // The found counts of GlobalApp's scan state.
    void showFoundCounts();
    void enableStop(int enable);
    // Every phase can be stopped: its start and end show the usual text.
    void phaseStarted(uint kind);
    void phaseEnded();

private:
    // The Stop question with Yes and No shown, neither checked; null when
    // there is none.
    ExtendedMessageDlg* prepareStopQuestion();
    void styleGraphs(int mode, double maximum);
    void showPhasePicture(int mode);

    ScanControl::Progress& m_progress;
    Widgets m_widgets;
};

} // namespace results
