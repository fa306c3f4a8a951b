// The start of a recovery from the results window: the refusals, the choice of
// the destination and its checks, the saving options and the request handed to
// the saving thread; then the pass itself as the window sees it: the saving
// thread, its progress window, the saved entries it reports and what it says
// at its end. The window gives it what it needs through a small actions
// interface, so the flow can be driven without a window.
//
// Threads: every member function runs on the GUI thread. The saving thread
// never calls into the window: what it reports is queued in a hand-over
// guarded by a std::mutex and taken on the GUI thread, in the order it was
// reported. A saved entry's report waits on the saving thread until the GUI
// thread has unmarked the entry (the pass reads the marks the window writes),
// or until the pass is ended without answers (endPass).

#pragma once

#include "saving/save_request.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class GlobalApp;
class QSavingFilesThread;
class QSavingMainWindow;
class QSavingProgress;
class QTreeWidgetItem;
class QWidget;
class SavingQuestions;
struct DriveListNode;

namespace results {

// What the recovery start asks of the window.
class RecoveryStartActions {
public:
    virtual ~RecoveryStartActions() = default;
    // True while a scan or a saving pass runs: a start is refused then.
    virtual bool workRunning() const = 0;
    // Marked bytes and files of the view on show.
    virtual std::uint64_t markedBytes() const = 0;
    virtual std::uint32_t markedFiles() const = 0;
    // The parent of the destination dialog, and opening it without waiting:
    // `closed` gets whether it ended accepted, with the dialog still there
    // to read (a test may answer in the call). The dialog is handed over
    // and deleted once `closed` has run.
    virtual QWidget* dialogParent() = 0;
    virtual void openDestinationDialog(QSavingMainWindow* dialog, std::function<void(bool accepted)> closed) = 0;
    // Shows a notice; a small one of `lines` lines when `heading` is empty.
    virtual void notice(const QString& heading, const QString& text, int lines) = 0;
    // Free bytes of the file system holding `folder`, 0 when unknown.
    virtual qint64 freeBytes(const QString& folder) = 0;
    // Marks the context menu's row as a click on its box does.
    virtual void markRow(QTreeWidgetItem* row) = 0;
    // Entry ids of the file list's checked and partially checked rows.
    virtual std::vector<std::uint32_t> checkedIds() const = 0;
    // Entry ids of the file list's rows, top to bottom.
    virtual std::vector<std::uint32_t> listedIds() const = 0;
    // A pass was handed over (true) or has ended: Recover off and on again.
    virtual void setRecoveryRunning(bool running) = 0;
    // The pass has cleared the marks in the store: the boxes and counters
    // follow.
    virtual void clearMarks() = 0;
};

class RecoveryStart : public QObject {
    Q_OBJECT
public:
    RecoveryStart(GlobalApp& app, RecoveryStartActions& actions, QObject* parent = nullptr);
    // Ends a running pass without answering it (endPass).
    ~RecoveryStart() override;

    // The common road of the Recover button (`row` null) and of the file
    // list's context menu (`row` the selected row it marks first). The
    // destination dialog is opened without waiting; the request goes to the
    // saving thread once it has closed with a usable folder. True when a
    // request went there before this returned (the dialog answered in the
    // call).
    bool start(QTreeWidgetItem* row);

    // Opens the destination dialog; `chosen` gets the destination folder
    // once it has closed, empty when the dialog was left or no folder was
    // given.
    void requestDestination(std::function<void(const QString& destination)> chosen);

    // True when `destination` may take `required` bytes recovered from
    // `source`: not on the scanned storage, an existing folder, and enough
    // free space.
    bool destinationUsable(const QString& destination, DriveListNode* source, qint64 required);
    // The same for a CD or DVD source (the current drive).
    bool opticalDestinationUsable(const QString& destination, qint64 required);
    // The source guard for a CD or DVD source (its own message).
    bool opticalDestinationFree(const QString& destination);
    // The same-storage test alone.
    bool checkDestinationVolume(const QString& destination, DriveListNode* source);

    // Sets the application's all-marked flag: 1 when every found byte of a
    // FAT, exFAT, NTFS or unrecognised volume is marked, else 0.
    void updateAllMarked();

    // Hands the request and the name filters to the saving thread (the
    // default); a test may catch them instead.
    std::function<void(const SaveRequest& request, const QStringList& filterPatterns)> handOver;
    void submit(const SaveRequest& request, const QStringList& filterPatterns);

    // Where the pass's questions go (not owned; on the GUI thread).
    void setQuestions(SavingQuestions* questions);
    // True while a pass has been asked for and not yet finished.
    bool busy() const;
    // True while the saving thread runs a pass.
    bool passRunning() const;
    // Stops a running pass and waits for its end without answering what it
    // still reports or asks (the window is going).
    void endPass();

    // One report of the saving thread, in the order it was made.
    struct Report {
        enum Kind {
            Start, Finish, Summary, Range, Step, Message1, Message2, Message3, StepTemp, StepTempBy, TempRange,
            ShowTemp, UncheckAll, Progress, SavedEntry, SavedFolder
        };
        Report(Kind k, ulong n = 0, int s = 0, uchar fs = 0) : kind(k), number(n), state(s), fsCode(fs) {}
        Kind kind;
        ulong number = 0;
        int state = 0;
        uchar fsCode = 0;
        QString text;
        SavingSummary summary;
        // SavedEntry and SavedFolder: the saving thread waits for it.
        std::uint64_t ticket = 0;
    };
    // Shows a report on the GUI thread (the window's relay slots call it
    // for reports that reach them otherwise).
    void apply(const Report& report);

private:
    // The hand-over between the saving thread and the GUI thread.
    struct Handover {
        std::mutex mutex;
        std::condition_variable answered;
        std::deque<Report> pending;
        std::uint64_t issued = 0;
        std::uint64_t served = 0;
        // No report is taken or waited for any more.
        bool closed = false;
    };

    bool enoughSpace(const QString& destination, qint64 required);
    // The rest of a start once the destination was chosen: true when the
    // request went to the saving thread.
    bool startTo(const QString& destination, QTreeWidgetItem* row);
    void connectThread();
    // Saving thread: queues a report and wakes the GUI thread.
    void post(Report report);
    // Saving thread: queues a saved entry's report and waits for its answer.
    void postAndWait(Report report);
    // Saving thread: everything the thread wrote so far becomes visible to
    // the GUI thread's next fence().
    void fence();
    void takeReports();
    void passStarted();
    void passFinished();

    GlobalApp& app_;
    RecoveryStartActions& actions_;
    Handover handover_;
    SavingQuestions* questions_ = nullptr;
    // The context of the saving thread's end, kept when endPass disconnects
    // the thread's reports.
    QObject threadEndContext_;

public:
    // The saving thread (passes run on it one at a time).
    std::unique_ptr<QSavingFilesThread> thread;
    // The progress window of the newest pass (earlier ones stay hidden
    // children of the dialog parent).
    QSavingProgress* progressDialog = nullptr;
    // What the newest pass saved and what failed (shown at its end when
    // something failed).
    SavingSummary lastSummary;
    // While a pass runs: the first file-list row of each entry id, so that
    // the report of a saved file finds its row without a walk of the list.
    std::unordered_map<std::uint32_t, int> savedRowById;

Q_SIGNALS:
    // A saved file (`partial` 0) or a folder whose files are saved (1), and
    // a saved folder; the saving thread waits until they have returned.
    void entrySaved(std::uint32_t id, int partial);
    void folderSaved(ulong id, int partial, uchar fsCode);
    // Emitted on the saving thread: reports are waiting.
    void reportsWaiting();
};

} // namespace results
