// Leaving the results window by Back and Home, closing it, and what serves
// those ways out: the offer to save the scan information, the warning that
// a result that cannot be saved is lost, the consultation offer before the
// program ends, the drive-list refresh after an image or RAID source, the
// history of saved scan-information files and the start of loading one.
//
// Every way out is refused while a list is filled, a preview is extracted or
// a list is loaded; Back and Home also while a scan runs, and closing during
// a scan shows the running notice and is refused. One per window, made with
// it; GUI thread only. The questions' texts are the window's own, in the
// "ScanResults" context.
#pragma once

#include "widgets/deferred_close.h"

#include <QString>

#include <functional>

class QCloseEvent;
class ScanResults;

namespace results {

class WindowLeaving {
public:
    explicit WindowLeaving(ScanResults& window);
    WindowLeaving(const WindowLeaving&) = delete;
    WindowLeaving& operator=(const WindowLeaving&) = delete;

    // The Back and Home buttons.
    void back() { leaveBy(false); }
    void home() { leaveBy(true); }
    // The window's close event: a close waits for the leaving question and
    // the consultation offer.
    void closeEvent(QCloseEvent* event);

    // Starts saving the scan information; `followUp` says what happens when
    // the save ends (0 close, 1 back, 2 home, 3 stay). False when no save
    // started.
    bool startSaveScanInfo(int followUp);
    // The scan-information save reports its end here.
    void scanInfoSaveEnded(int followUp, bool completed);
    void rememberScanInfoFile(const QString& path);
    void startLoadScanInfo(const QString& path);
    void refreshDriveList();
    // The consultation offer of a confirmed close: `quit` runs when the
    // program is to end (no offer, or the offer ended with Close).
    void offerLabConsultationAndQuit(std::function<void()> quit);
    // The defaults of the window's seams endApplication (the program's
    // teardown, then the event loop's exit with code 0) and reloadDriveList
    // (the program's reload sequence).
    static void endApplicationNow();
    static void reloadDriveListNow();

private:
    // Asks one of the leaving questions without waiting; `answered` gets
    // the checked button (None when the question was left without one)
    // once the question has gone, in the call when runQuestion answers.
    enum class Question { SaveScan, LossWarning, CloseApplication };
    enum class Answer { None, Yes, No, Cancel };
    void ask(Question question, std::function<void(Answer)> answered);
    void leaveBy(bool home);
    void leave(bool home, int leavingCase);
    void closeCleanUp();

    ScanResults& m_window;
    ui::DeferredClose m_deferredClose;
};

} // namespace results
