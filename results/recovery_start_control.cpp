#include "results/recovery_start_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"
#include "saving/destination_dialogs.h"
#include "saving/destination_guard.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidgetItem>
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace results {

namespace {

// The texts belong to the results window.
constexpr const char* kChooseDestination =
    QT_TRANSLATE_NOOP("ScanResults", "Choose a valid destination to save data.");
constexpr const char* kApplicationRunning = QT_TRANSLATE_NOOP("ScanResults",
    "Application Running !!\nPlease halt the current process to Exit.");
constexpr const char* kNothingSelected = QT_TRANSLATE_NOOP("ScanResults", "No files selected.");
constexpr const char* kSelectToRecover = QT_TRANSLATE_NOOP("ScanResults",
    "Select files/folders in the scan result, that you wish to recover.");
constexpr const char* kNotEnoughSpace = QT_TRANSLATE_NOOP("ScanResults", "Not Enough Space Available");
constexpr const char* kSameOptical = QT_TRANSLATE_NOOP("ScanResults",
    "Source and destination CD/DVD are same. Please select another location as destination.");
constexpr const char* kNotSavedCompletely =
    QT_TRANSLATE_NOOP("ScanResults", "These files and folders could not be saved completely:");
constexpr const char* kAndMore = QT_TRANSLATE_NOOP("ScanResults", "and %1 more.");
constexpr const char* kSavingIncomplete = QT_TRANSLATE_NOOP("ScanResults", "Saving Incomplete");
constexpr const char* kUpdatingList = QT_TRANSLATE_NOOP("ScanResults", "Updating list...");

QString resultsText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

bool isVolumeNode(const DriveListNode& node)
{
    switch (node.kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19: case 24: case 25:
        return true;
    default:
        return false;
    }
}

int clampedInt(ulong value)
{
    return int(std::min<ulong>(value, INT_MAX));
}

} // namespace

RecoveryStart::RecoveryStart(GlobalApp& app, RecoveryStartActions& actions, QObject* parent)
    : QObject(parent), app_(app), actions_(actions), thread(std::make_unique<QSavingFilesThread>(app))
{
    handOver = [this](const SaveRequest& request, const QStringList& patterns) { submit(request, patterns); };
    connectThread();
}

RecoveryStart::~RecoveryStart()
{
    endPass();
    thread.reset();
}

void RecoveryStart::updateAllMarked()
{
    // Every file marked of a volume whose row saves all of it then (a
    // volume without a recognised file system by the row that scans those):
    // the walk saves without looking at the marks. Anything else looks at
    // them. Files are
    // counted, not only bytes: a file carved inside another adds nothing to
    // the found bytes, so with that one file left unmarked the marked bytes
    // can still equal them.
    app_.saving.RecoverFromContextMenu = 0;
    if (!app_.drives.OpticalSource && app_.drives.CurrentDrive && isVolumeNode(*app_.drives.CurrentDrive) &&
        app_.drives.CurrentDrive->volume) {
        const VolumeRecord& v = *app_.drives.CurrentDrive->volume;
        const engines::EngineRow* row =
            engines::unrecognisedFs(v.fsCode) ? engines::rowForUnrecognised() : engines::rowForFamily(v.fsFamily);
        if (row && row->savesAllWhenAllMarked)
            app_.saving.RecoverFromContextMenu =
                actions_.markedFiles() == app_.scan.FoundFileCount && actions_.markedBytes() >= app_.scan.FoundBytes
                    ? 1
                    : 0;
    }
}

void RecoveryStart::requestDestination(std::function<void(const QString& destination)> chosen)
{
    auto* dialog = new QSavingMainWindow(actions_.dialogParent());
    dialog->AdvancedSettingsButton->setEnabled(true);
    dialog->AdvancedSettingsButton->setVisible(true);
    // A destination on the source is refused while the dialog stays open
    // with its settings, for a chosen and a typed folder alike.
    dialog->checkDestination = [this](const QString& destination) {
        if (app_.drives.OpticalSource)
            return opticalDestinationFree(destination);
        return checkDestinationVolume(destination, app_.drives.CurrentDrive);
    };
    actions_.openDestinationDialog(dialog, [this, dialog, chosen = std::move(chosen)](bool accepted) {
        if (!accepted || !dialog->StartRecoveryButton->isChecked()) {
            chosen({});
            return;
        }
        const QString destination = dialog->DestinationLineEdit->text();
        if (destination.isEmpty())
            actions_.notice({}, resultsText(kChooseDestination), 1);
        chosen(destination);
    });
}

bool RecoveryStart::start(QTreeWidgetItem* row)
{
    if (app_.scan.ListFillInProgress || app_.scan.PreviewInProgress || app_.scan.ListLoadInProgress)
        return false;
    // A pass that runs reads the marks and the selection: a second start
    // would change them under it, so it is refused, never queued.
    if (actions_.workRunning() || app_.scan.ScanInProgress) {
        actions_.notice({}, resultsText(kApplicationRunning), 2);
        return false;
    }
    if (!row) {
        const int mode = app_.ui.ResultViewMode;
        if ((mode < 1 || mode > 3) || actions_.markedBytes() == 0) {
            actions_.notice(resultsText(kNothingSelected), resultsText(kSelectToRecover), 0);
            return false;
        }
        updateAllMarked();
    }

    // The list cannot change under the application-modal dialog: fills,
    // previews and loads refuse a start above, and no scan runs.
    auto handed = std::make_shared<bool>(false);
    requestDestination([this, row, handed](const QString& destination) {
        if (!destination.isEmpty())
            *handed = startTo(destination, row);
    });
    return *handed;
}

bool RecoveryStart::startTo(const QString& destination, QTreeWidgetItem* row)
{
    if (row) {
        // The menu's row takes the mark as a click on its box gives it: the
        // entry, its folder and the view's counters.
        actions_.markRow(row);
        updateAllMarked();
    }

    const std::uint64_t markedBytes = actions_.markedBytes();
    const qint64 required = static_cast<qint64>(std::min<std::uint64_t>(markedBytes, INT64_MAX));
    const bool usable = app_.drives.OpticalSource ? opticalDestinationUsable(destination, required)
                                                  : destinationUsable(destination, app_.drives.CurrentDrive, required);
    if (!usable)
        return false;

    // A set of ids: the pass only asks whether an id is in it.
    app_.store.SaveSelectionById.clear();
    for (const std::uint32_t id : actions_.checkedIds())
        app_.store.SaveSelectionById.insert(id, nullptr);

    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app_);
    SaveRequest request;
    request.Destination = destination;
    request.ZipOutput = app_.saving.ZipOutput;
    request.ZipSingleArchive = app_.saving.ZipSingleArchive;
    request.AllMarked = app_.saving.RecoverFromContextMenu;
    request.DeletedFilesFilter = app_.saving.DeletedFilesFilter;
    request.FirstEntry = store ? store->handle(store->resultRootNode()) : nullptr;
    request.ItemCount = actions_.markedFiles();
    handOver(request, saving::SaveFilterTexts(app_));
    return true;
}

bool RecoveryStart::checkDestinationVolume(const QString& destination, DriveListNode* source)
{
    if (!source)
        return true;
    if (saving::DestinationOnSource(destination, source, app_)) {
        actions_.notice({}, saving::SameVolumeMessage(saving::SourceBackingPaths(source, app_)), 3);
        return false;
    }
    return true;
}

bool RecoveryStart::opticalDestinationFree(const QString& destination)
{
    if (app_.drives.CurrentDrive && saving::DestinationOnSource(destination, app_.drives.CurrentDrive, app_)) {
        actions_.notice({}, resultsText(kSameOptical), 2);
        return false;
    }
    return true;
}

bool RecoveryStart::enoughSpace(const QString& destination, qint64 required)
{
    // A folder that is not there has no free space to measure: the user is
    // told that it is missing, not that it is full.
    if (!QFileInfo(destination).isDir()) {
        actions_.notice({}, saving::MissingFolderMessage(destination), 1);
        return false;
    }
    if (actions_.freeBytes(destination) < required) {
        actions_.notice({}, resultsText(kNotEnoughSpace), 1);
        return false;
    }
    return true;
}

bool RecoveryStart::destinationUsable(const QString& destination, DriveListNode* source, qint64 required)
{
    return checkDestinationVolume(destination, source) && enoughSpace(destination, required);
}

bool RecoveryStart::opticalDestinationUsable(const QString& destination, qint64 required)
{
    return opticalDestinationFree(destination) && enoughSpace(destination, required);
}

} // namespace results

namespace results {

// --- the saving thread and its reports ---------------------------------------

void RecoveryStart::connectThread()
{
    QSavingFilesThread* t = thread.get();
    // Every report is taken on the saving thread, queued in the hand-over
    // and shown on the GUI thread: the thread never touches a widget, and
    // what it wrote before a report is visible when the report is shown.
    const auto onThread = Qt::DirectConnection;
    const auto simple = [this](Report::Kind kind) { return [this, kind] { post({kind}); }; };
    const auto number = [this](Report::Kind kind) { return [this, kind](ulong n) { post({kind, n}); }; };
    const auto message = [this](Report::Kind kind) {
        return [this, kind](const QString& text) {
            Report r{kind};
            r.text = text;
            post(std::move(r));
        };
    };
    connect(t, &QSavingFilesThread::ProcessStart, this, simple(Report::Start), onThread);
    connect(t, &QSavingFilesThread::ProcessFinish, this, simple(Report::Finish), onThread);
    connect(t, &QSavingFilesThread::SavingFinished, this, [this](const SavingSummary& summary) {
        Report r{Report::Summary};
        r.summary = summary;
        post(std::move(r));
    }, onThread);
    connect(t, &QSavingFilesThread::SetProgressRange, this, number(Report::Range), onThread);
    connect(t, &QSavingFilesThread::StepPrgValue, this, simple(Report::Step), onThread);
    connect(t, &QSavingFilesThread::SetProgressMsg1, this, message(Report::Message1), onThread);
    connect(t, &QSavingFilesThread::SetProgressMsg2, this, message(Report::Message2), onThread);
    connect(t, &QSavingFilesThread::SetProgressMsg3, this, message(Report::Message3), onThread);
    connect(t, &QSavingFilesThread::StepPrgTemp, this, simple(Report::StepTemp), onThread);
    connect(t, &QSavingFilesThread::StepPrgTempVal, this, number(Report::StepTempBy), onThread);
    connect(t, &QSavingFilesThread::SetProgressTemp, this, number(Report::TempRange), onThread);
    connect(t, &QSavingFilesThread::ShowHideProgressTemp, this,
            [this](bool show) { post({Report::ShowTemp, show ? 1ul : 0ul}); }, onThread);
    connect(t, &QSavingFilesThread::OnUncheckAllSelectedItem, this, number(Report::UncheckAll), onThread);
    connect(t, &QSavingFilesThread::SavingProgress, this, number(Report::Progress), onThread);
    // The pass waits in these two until the window has taken the saved entry
    // off its marks and boxes: the store's marks are not read and written by
    // both at once.
    connect(t, &QSavingFilesThread::CheckUncheckListAfterSave, this,
            [this](const SavedItemRef& ref, int state) { postAndWait({Report::SavedEntry, ref.id, state}); },
            onThread);
    connect(t, &QSavingFilesThread::CheckUncheckDirAfterSave, this,
            [this](ulong id, int state, quint8 fsCode) { postAndWait({Report::SavedFolder, id, state, fsCode}); },
            onThread);
    // The end of the thread's run: what it wrote last (also in a pass ended
    // without answers) is visible to the GUI thread's next fence.
    connect(t, &QThread::finished, &threadEndContext_, [this] { fence(); }, onThread);
    connect(this, &RecoveryStart::reportsWaiting, this, &RecoveryStart::takeReports, Qt::QueuedConnection);
}

void RecoveryStart::fence()
{
    const std::lock_guard<std::mutex> lock(handover_.mutex);
}

void RecoveryStart::post(Report report)
{
    if (QThread::currentThread() == QObject::thread()) {
        // Sent on the GUI thread itself: shown at once, after what waits.
        takeReports();
        apply(report);
        return;
    }
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(handover_.mutex);
        if (handover_.closed)
            return;
        wake = handover_.pending.empty();
        handover_.pending.push_back(std::move(report));
    }
    // One wake-up for a run of reports: the GUI thread takes them all.
    if (wake)
        Q_EMIT reportsWaiting();
}

void RecoveryStart::postAndWait(Report report)
{
    if (QThread::currentThread() == QObject::thread()) {
        // Waiting here would wait for this thread itself.
        post(std::move(report));
        return;
    }
    std::unique_lock<std::mutex> lock(handover_.mutex);
    if (handover_.closed)
        return;
    const std::uint64_t ticket = ++handover_.issued;
    report.ticket = ticket;
    const bool wake = handover_.pending.empty();
    handover_.pending.push_back(std::move(report));
    lock.unlock();
    if (wake)
        Q_EMIT reportsWaiting();
    lock.lock();
    handover_.answered.wait(lock, [&] { return handover_.closed || handover_.served >= ticket; });
}

void RecoveryStart::takeReports()
{
    // One report at a time from the shared queue: a report whose showing
    // runs an event loop (a notice) lets a later call go on in order.
    for (;;) {
        std::optional<Report> r;
        {
            const std::lock_guard<std::mutex> lock(handover_.mutex);
            if (handover_.closed || handover_.pending.empty())
                return;
            r.emplace(std::move(handover_.pending.front()));
            handover_.pending.pop_front();
        }
        apply(*r);
        if (r->ticket == 0)
            continue;
        {
            const std::lock_guard<std::mutex> lock(handover_.mutex);
            handover_.served = std::max(handover_.served, r->ticket);
        }
        handover_.answered.notify_all();
    }
}

void RecoveryStart::apply(const Report& r)
{
    switch (r.kind) {
    case Report::Start: passStarted(); return;
    case Report::Finish: passFinished(); return;
    case Report::Summary: lastSummary = r.summary; return;
    case Report::SavedEntry: Q_EMIT entrySaved(static_cast<std::uint32_t>(r.number), r.state); return;
    case Report::SavedFolder: Q_EMIT folderSaved(r.number, r.state, r.fsCode); return;
    default: break;
    }
    QSavingProgress* d = progressDialog;
    if (!d)
        return;
    switch (r.kind) {
    case Report::Range:
        d->prgBarMain->reset();
        d->prgBarMain->setRange(0, clampedInt(r.number));
        break;
    case Report::Step: d->prgBarMain->setValue(d->prgBarMain->value() + 1); break;
    case Report::Message1: d->prgMsg1->setPlainText(r.text); break;
    case Report::Message2: QSavingProgress::setElidedLine(d->prgMsg2, r.text); break;
    case Report::Message3: QSavingProgress::setElidedLine(d->prgMsg3, r.text); break;
    case Report::StepTemp: d->prgBarTemp->setValue(d->prgBarTemp->value() + 1); break;
    case Report::StepTempBy: d->prgBarTemp->setValue(clampedInt(ulong(d->prgBarTemp->value()) + r.number)); break;
    case Report::TempRange:
        d->prgBarTemp->reset();
        d->prgBarTemp->setRange(0, clampedInt(r.number));
        break;
    case Report::ShowTemp: d->prgBarTemp->setVisible(r.number != 0); break;
    case Report::UncheckAll:
        d->prgMsg3->setPlainText(resultsText(kUpdatingList));
        d->prgBarTemp->reset();
        d->prgBarTemp->setMaximum(clampedInt(r.number));
        break;
    case Report::Progress: d->prgBarTemp->setValue(clampedInt(r.number)); break;
    default: break;
    }
}

void RecoveryStart::passStarted()
{
    lastSummary = {};
    savedRowById.clear();
    const std::vector<std::uint32_t> ids = actions_.listedIds();
    // The first row of an id wins.
    for (std::size_t i = ids.size(); i-- > 0;)
        savedRowById[ids[i]] = static_cast<int>(i);
    progressDialog = new QSavingProgress(actions_.dialogParent());
    progressDialog->prgMsg1->clear();
    progressDialog->prgMsg2->clear();
    progressDialog->prgMsg3->clear();
    progressDialog->prgBarMain->reset();
    progressDialog->prgBarTemp->reset();
    progressDialog->stopBtn->setEnabled(true);
    progressDialog->prgBarTemp->hide();
    progressDialog->show();
}

void RecoveryStart::passFinished()
{
    actions_.setRecoveryRunning(false);
    if (progressDialog)
        progressDialog->close();
    savedRowById.clear();
    actions_.clearMarks();
    // Everything is unmarked now, saved or not: what failed is said here.
    const QStringList& failed = lastSummary.failed;
    if (!failed.isEmpty()) {
        constexpr int kShown = 10;
        QString text = resultsText(kNotSavedCompletely) + u'\n';
        text += failed.mid(0, kShown).join(u'\n');
        if (failed.size() > kShown)
            text += u'\n' + resultsText(kAndMore).arg(failed.size() - kShown);
        actions_.notice(resultsText(kSavingIncomplete), text, 0);
    }
}

void RecoveryStart::submit(const SaveRequest& request, const QStringList& filterPatterns)
{
    // The last pass's writes (its run has ended: start() refuses a start
    // while one runs) come before this one's set-up.
    fence();
    {
        const std::lock_guard<std::mutex> lock(handover_.mutex);
        handover_.closed = false;
    }
    thread->setSaveFilterPatterns(filterPatterns);
    actions_.setRecoveryRunning(true);
    thread->SetRequest(request);
}

void RecoveryStart::setQuestions(SavingQuestions* questions)
{
    questions_ = questions;
    thread->setQuestions(questions);
}

bool RecoveryStart::busy() const
{
    return thread && (thread->isRunning() || app_.scan.ScanInProgress);
}

bool RecoveryStart::passRunning() const
{
    return thread && thread->isRunning();
}

void RecoveryStart::endPass()
{
    {
        const std::lock_guard<std::mutex> lock(handover_.mutex);
        handover_.closed = true;
        handover_.pending.clear();
    }
    handover_.answered.notify_all();
    if (!passRunning())
        return;
    app_.scan.StopRequested = 1;
    // The pass may wait in a report or a question to the window: nothing is
    // answered any more. A report goes unanswered at once; a question dropped
    // unanswered lets the pass go on with its default (abort).
    disconnect(thread.get(), nullptr, this, nullptr);
    QWidget* window = actions_.dialogParent();
    if (window)
        disconnect(thread.get(), nullptr, window, nullptr);
    while (!thread->wait(20)) {
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        if (window)
            QCoreApplication::removePostedEvents(window, QEvent::MetaCall);
        if (questions_)
            QCoreApplication::removePostedEvents(questions_, QEvent::MetaCall);
    }
    fence();
}

} // namespace results
