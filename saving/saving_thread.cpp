/*
 * Copies the marked entries of a found-entry store to a destination folder or into one zip
 * archive, on a worker thread. SetRequest copies the request and the source's properties into
 * members and then starts run(), which checks the destination, walks the folder tree with
 * SaveFolder and routes each chosen file through SaveFile. The walk keeps m_folder and
 * m_archiveFolderPath in step with the folder in hand, and the name, path and conflict helpers
 * read them. A stop request is looked at between files and between folders. Questions to the user
 * pass through callQuestion, which blocks this thread until there is an answer or the object is
 * being destroyed.
 */
#include "saving/saving_thread.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/size_text.h"
#include "core/source_drive.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"
#include "saving/destination_guard.h"
#include "saving/mount_table.h"
#include "saving/output_folder.h"
#include "saving/safe_names.h"
#include "saving/saving_questions.h"
#include "saving/zip_output.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QWaitCondition>

namespace {

// Node kinds whose volume record names the file-system family.
bool isVolumeKind(std::uint8_t kind)
{
    // SetRequest takes the family from the volume record only for the kinds listed here. A new
    // volume kind left out of the list keeps m_family at 0 unless the source is optical.
    switch (kind) {
    // 15: a volume of no known file system, which the FAT engine scans.
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 15: case 17: case 18: case 19: case 24: case 25:
        return true;
    default:
        return false;
    }
}

} // namespace

QSavingFilesThread::QSavingFilesThread(GlobalApp& app, QObject* parent) : QThread(parent), m_app(app)
{
    // Qt has to know these types by name before it can copy them as signal arguments through
    // queued connections to another thread.
    qRegisterMetaType<SavingSummary>();
    qRegisterMetaType<SavedItemRef>();
    m_app.scan.StopRequested = 0;
}

QSavingFilesThread::~QSavingFilesThread()
{
    if (isRunning()) {
        // Both flags are needed: callQuestion's wait looks at m_tearingDown, while the folder walk
        // and the file loop look at StopRequested.
        m_tearingDown = true;
        m_app.scan.StopRequested = 1;
        // A pass waiting for an answer stops waiting (the question counts as
        // "abort" or "skip"); a question still open is answered into nothing.
        wait();
    }
    // A pass that has just ended may still be leaving run(): join it before
    // its members go.
    wait();
}

void QSavingFilesThread::SetRequest(const SaveRequest& request)
{
    if (isRunning()) {
        // The running pass reads the request's fields: it is asked to stop
        // and the new request is not taken.
        m_app.scan.StopRequested = 1;
        return;
    }
    m_destination = request.Destination;
    m_zipOutput = request.ZipOutput != 0;
    m_singleArchive = request.ZipSingleArchive != 0;
    m_allMarked = request.AllMarked == 1;
    m_deletedFilter = request.DeletedFilesFilter;
    m_firstEntry = request.FirstEntry;
    m_rootFolderId = request.FirstEntry ? request.FirstEntry->record.id : 0;
    m_itemCount = request.ItemCount;
    m_sourcePaths = saving::SourceBackingPaths(m_app.drives.CurrentDrive, m_app);
    m_opticalSourceSave = m_app.drives.OpticalSource != 0;

    // Family and removable flag are reset first, so a source that sets neither does not inherit
    // the values of the previous request.
    m_family = 0;
    m_removableSource = false;
    const DriveListNode* node = m_app.drives.CurrentDrive;
    // An optical source takes precedence: its engine row is used whatever node is the current
    // drive, and the removable test further down is skipped for it.
    if (m_app.drives.OpticalSource) {
        if (const engines::EngineRow* row = engines::rowForOpticalSource())
            m_family = row->family;
    } else if (node && isVolumeKind(node->kind) && node->volume) {
        // The family of the engine that scanned the volume; a volume record
        // that names only its file-system code is looked up by that.
        if (const engines::EngineRow* row = engines::rowForVolume(node->volume->fsCode, node->volume->fsFamily))
            m_family = row->family;
        else
            m_family = node->volume->fsFamily;
    }
    if (!m_app.drives.OpticalSource && node && (node->kind == 1 || node->kind == 7) && node->volume)
        m_removableSource = node->volume->driveTypeText.contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
    const bool image = m_app.drives.ImageSourceActive != 0;
    m_progressStep = image ? 50 : 20;
    m_bigFileThreshold = image ? 1048576 : 512000;
    m_viewMode = m_app.ui.ResultViewMode;
    // Starting comes last because run() reads the members set above, and SetRequest does not touch
    // them again while the thread runs.
    start(QThread::LowPriority);
}

std::uint8_t QSavingFilesThread::GetSourceDriveNumber()
{
    return SelectSourceDrive(m_app);
}

SavingSummary QSavingFilesThread::summary() const
{
    // run() holds this mutex for the whole pass, so a call made during a pass blocks until the
    // pass has ended.
    QMutexLocker lock(&m_mutex);
    return m_summary;
}

void QSavingFilesThread::run()
{
    QMutexLocker lock(&m_mutex);
    Q_EMIT ProcessStart();
    m_app.scan.ScanInProgress = 1;
    m_app.scan.StopRequested = 0;
    // Answers given "for all" live in m_app and in m_readErrorForAll, so they are cleared here to
    // keep them from reaching into the next pass.
    m_app.saving.FileExistsChoice.fill(0);
    m_readErrorAnswer = kReadErrorContinue;
    m_readErrorForAll = 0;
    m_summary = {};
    m_windowsNames = false;
    // The shared pointer keeps the store alive until it is released near the end of run(), even if
    // m_app lets go of it meanwhile.
    m_store = m_app.store.FoundEntries;
    m_archiveFolderPath.clear();

    Q_EMIT SetProgressMsg1(tr("Saving Files..."));
    Q_EMIT SetProgressRange(m_itemCount);

    QString error;
    std::unique_ptr<saving::OutputFolder> destination;
    // Nothing is written, not even the destination folder, before the
    // destination is known to lie off the source.
    const bool refused =
        !m_sourcePaths.isEmpty() && saving::DestinationOnSources(m_destination, saving::ProtectedSources(m_sourcePaths));
    if (refused) {
        recordFailure(m_destination,
                      m_opticalSourceSave
                          ? QCoreApplication::translate("ScanResults", "Source and destination CD/DVD are same. Please "
                                                                       "select another location as destination.")
                          : saving::SameVolumeMessage(m_sourcePaths));
    } else {
        destination = saving::OutputFolder::openDestination(m_destination, &error);
        if (!destination)
            recordFailure(m_destination, tr("the destination cannot be opened: %1").arg(error));
    }
    if (destination && m_store && m_firstEntry) {
        const std::optional<saving::MountEntry> mount =
            saving::MountOf(destination->path(), saving::ReadMountTable());
        // When no mount entry is found for the destination, the flag stays false and names follow
        // the Linux rule.
        m_windowsNames = mount && saving::TakesWindowsNamesOnly(mount->fsType);
        m_folder = destination.get();
        // Zip output without the single archive takes the same branch as plain output: the folders
        // are created on the destination, and m_archive stays null.
        if (m_zipOutput && m_singleArchive)
            SaveToSingleArchive();
        else
            SaveFolder(m_firstEntry, m_rootFolderId, tr("#Root"), false, destination.get());
    }
    // `destination` is a local of run(), so the borrowed pointer must not outlive it.
    m_folder = nullptr;

    Q_EMIT SavingFinished(m_summary);
    // A refused destination leaves the marks as they were, so the same selection can be saved
    // elsewhere. SavingFinished goes out before the marks are cleared.
    if (m_store && !refused)
        UnmarkAllEntries();
    m_store.reset();
    Q_EMIT ProcessFinish();
    m_app.scan.ScanInProgress = 0;
    m_app.scan.StopRequested = 0;
}

// Needs m_folder to be the opened destination. While m_archive is set, SaveFolder creates no
// folders and SaveItems puts off the accounting, so files count only after close() succeeds.
void QSavingFilesThread::SaveToSingleArchive()
{
    const QString name = QStringLiteral("Recovered Data.zip");
    QString error;
    bool existed = false;
    QString out;
    m_folder->removeLeftovers(name);
    ResolveNameConflict(name, out, existed);
    const auto& choice = m_app.saving.FileExistsChoice;
    // `existed` has to be tested too: without a conflict ResolveNameConflict returns early and
    // leaves the choice array holding an earlier answer.
    if (existed && (choice[FileExistsChoice::Skip] || choice[FileExistsChoice::SkipAll])) {
        ++m_summary.skipped;
        return;
    }
    m_archive = saving::ZipArchive::create(*m_folder, out, existed, &error);
    if (!m_archive) {
        recordFailure(out, tr("the archive cannot be created: %1").arg(error));
        return;
    }
    m_archivePending.clear();
    // The root gets an empty name here, and relativePath drops that first element anyway, so paths
    // inside the archive start with the root's own children.
    SaveFolder(m_firstEntry, m_rootFolderId, QString(), false, m_folder);
    if (m_archive->close()) {
        // Saved files are counted and unmarked here in one go. If close() fails with three files
        // pending, the summary gains four failures, one for the archive and one for each file, and
        // `saved` does not change.
        for (const auto& [handle, shown] : m_archivePending) {
            ++m_summary.saved;
            accountSaved(handle);
        }
    } else {
        // An archive without its central directory holds nothing anyone can
        // read: it goes, and none of its files counts as saved.
        const QString why = m_archive->errorText();
        m_archive.reset();
        recordFailure(out, tr("the archive could not be finished and was removed: %1").arg(why));
        for (const auto& [handle, shown] : m_archivePending)
            recordFailure(shown, tr("not saved: the archive %1 could not be finished").arg(out));
    }
    m_archivePending.clear();
    m_archive.reset();
    m_archiveFolderPath.clear();
}

QString QSavingFilesThread::outputName(const QString& name, std::uint32_t id) const
{
    // Entries of the single archive are not created on the destination's file system, so its
    // Windows restriction does not apply to them.
    return saving::SafeComponentName(name, id, m_windowsNames && !m_archive ? saving::NameRule::Windows
                                                                           : saving::NameRule::Linux);
}

std::uint8_t& QSavingFilesThread::markOf(EntryFields& e) const
{
    // Returns a reference into the entry, so accountSaved can clear the mark through it. View
    // modes other than 2 and 3 use the tree mark.
    switch (m_viewMode) {
    case 2: return e.typeMark;
    case 3: return e.deletedListMark;
    default: return e.treeMark;
    }
}

// Lists files and folders alike: SaveItems picks out the files and SaveFolder the folders. With
// allMarked the marks are ignored, but the tests on parent and view still hold. An unknown view
// mode gives an empty list.
std::vector<FoundEntryHandle*> QSavingFilesThread::BuildChildList(std::uint32_t folderId, bool allMarked,
                                                                  std::uint8_t parentFsCode) const
{
    std::vector<FoundEntryHandle*> list;
    // Below the root a folder's children of another entry code (entries of
    // another file system met inside the volume) are not its own, unless the
    // row takes every code.
    const engines::EngineRow* row = engines::rowForFamily(m_family);
    const bool anyCode = row && row->savesChildrenOfAnyCode;
    // Without an engine row this value stands in for the root id, so in practice the code
    // comparison below decides.
    const std::uint32_t rootId = row ? row->rootId : 0xFFFFFFFFu;
    for (FoundEntryHandle* h : m_store->childrenOf(folderId)) {
        if (!h)
            continue;
        EntryFields& e = h->record;
        bool accepted = false;
        switch (m_viewMode) {
        case 1:
            // Partly marked entries are let in so that the walk can reach marked files deeper
            // down; SaveItems later takes only fully marked files. The id test keeps an entry with
            // id 0 and parent 0 from being listed as its own child.
            accepted = e.parentId == folderId && !(e.id == 0 && e.parentId == 0) &&
                       (allMarked || e.treeMark == kMarked || e.treeMark == kPartlyMarked);
            break;
        case 2:
            // This view groups entries by typeFolderId instead of their parent, and folder 0 has
            // no children in it.
            accepted = e.typeFolderId == folderId && folderId != 0 &&
                       (allMarked || e.typeMark == kMarked || e.typeMark == kPartlyMarked);
            break;
        case 3:
            accepted = e.inDeletedList && e.parentId == folderId && !(e.id == 0 && e.parentId == 0) &&
                       (allMarked || e.deletedListMark == kMarked || e.deletedListMark == kPartlyMarked);
            break;
        default:
            break;
        }
        if (!accepted)
            continue;
        // Entries whose parent is the root pass with any code. Further down, a child with code 4
        // below a folder with code 4 stays, while one with code 9 is dropped.
        if (!anyCode && e.parentId != rootId && e.fsCode != parentFsCode)
            continue;
        list.push_back(h);
    }
    // The index gives the newest first; save in the order found.
    std::reverse(list.begin(), list.end());
    return list;
}

QString QSavingFilesThread::relativePath(const QString& name) const
{
    // The first element is the top of the walk and is left out. With the folder names "#Root",
    // "Docs", "Old" and the file "a.txt" the result is "Docs/Old/a.txt"; with an empty name it is
    // "Docs/Old".
    QStringList parts = m_archiveFolderPath.mid(1);
    if (!name.isEmpty())
        parts.append(name);
    return parts.join(QLatin1Char('/'));
}

namespace {

// One folder of the walk that is open: its output folder and the children
// still to be looked at.
struct OpenFolder {
    std::uint32_t folderId = 0;
    std::uint8_t fsCode = 0;
    // Stays null while the single archive is written, because folders then exist only as path
    // prefixes.
    std::unique_ptr<saving::OutputFolder> own;
    // Borrowed: points to `own`, or in archive mode to the folder handed down from the parent. The
    // parent stays on the stack below its sub-folders, so the pointer remains valid.
    const saving::OutputFolder* here = nullptr;
    std::vector<FoundEntryHandle*> children;
    // Index of the next child to look at. It lets the walk resume after a sub-folder has been
    // finished.
    std::size_t next = 0;
    SavedItemRef ref;
    // Remembered on entering, so that the closing list signal matches the opening one even if the
    // selection changes in between.
    bool listed = false;
};

} // namespace

void QSavingFilesThread::SaveFolder(FoundEntryHandle* record, std::uint32_t folderId, const QString& name,
                                    bool deletedBit, const saving::OutputFolder* parent)
{
    // The stack holds the path from the top folder to the current one. A folder's files are saved
    // when it is entered, before it is pushed, and its sub-folders follow one at a time, depth
    // first.
    std::vector<OpenFolder> stack;
    QSet<std::uint32_t> visited;

    // Enters a folder: creates it, saves its files, says it is being saved.
    auto enter = [&](FoundEntryHandle* folder, std::uint32_t id, const QString& folderName, bool deleted,
                     const saving::OutputFolder* above) {
        // Recorded before the folder is created, so a folder that fails is not tried again when
        // another parent names it.
        visited.insert(id);
        const QString safe = folderName.isEmpty() ? folderName : outputName(folderName, id);
        m_archiveFolderPath.append(safe);
        OpenFolder f;
        f.folderId = id;
        f.fsCode = folder ? folder->record.fsCode : 0;
        f.children = BuildChildList(id, m_allMarked, f.fsCode);
        f.here = above;
        if (!m_archive) {
            QString error;
            f.own = above->subFolder(safe, &error);
            if (!f.own) {
                // Recorded while the failed folder's name is still on the path, so the message
                // names that folder. It is not pushed, so nothing below it is visited.
                recordFailure(relativePath(QString()), tr("the folder cannot be created: %1").arg(error));
                m_archiveFolderPath.removeLast();
                return;
            }
            f.here = f.own.get();
        }
        // Must be set before SaveItems, because name conflicts are checked against m_folder.
        m_folder = f.here;
        Q_EMIT SetProgressMsg2(tr("Folder") + QStringLiteral(": ") +
                               QDir::toNativeSeparators(m_archive ? relativePath(QString())
                                                                  : f.here->path() + QLatin1Char('/')));
        SaveItems(f.children, deleted);

        f.ref = SavedItemRef{id == 0 ? tr("#Root") : folderName, id, 0};
        f.listed = m_app.store.SaveSelectionById.contains(id);
        if (f.listed)
            Q_EMIT CheckUncheckListAfterSave(f.ref, 1);
        Q_EMIT CheckUncheckDirAfterSave(id, 1, f.fsCode);
        // Moving the record leaves f.here valid: it points to the OutputFolder object on the heap,
        // not into the record.
        stack.push_back(std::move(f));
    };

    enter(record, folderId, name, deletedBit, parent);
    while (!stack.empty()) {
        OpenFolder& top = stack.back();
        // Set again on each round, since a sub-folder that was entered or failed may have changed
        // it.
        m_folder = top.here;
        FoundEntryHandle* sub = nullptr;
        // `next` advances before the child is judged, so a child passed over, refused for depth or
        // failed is not met again in this folder. A stop request ends the search with `sub` null,
        // and the folders then unwind below.
        while (top.next < top.children.size() && !m_app.scan.StopRequested) {
            FoundEntryHandle* child = top.children[top.next++];
            const EntryFields& e = child->record;
            if (!e.isFolder())
                continue;
            bool shown = false;
            switch (m_viewMode) {
            case 1: shown = e.id != 0 || e.parentId != 0; break;
            case 2: shown = true; break;
            case 3: shown = e.inDeletedList != 0; break;
            default: break;
            }
            // A folder met again (the found tree names a cycle) is not
            // entered a second time.
            if (shown && !visited.contains(e.id)) {
                sub = child;
                break;
            }
        }
        if (sub) {
            // The stack includes the top folder, so the cap counts it as well. The refused folder
            // is reported by name and the walk goes on with its next sibling.
            if (stack.size() >= limits::kMaxFoundFolderDepth) {
                recordFailure(relativePath(m_store->nameOf(sub)), tr("not saved: the folders nest too deep"));
                continue;
            }
            // enter() pushes onto the stack, which may move its elements and leave `top` dangling.
            // Nothing may use `top` after that call, hence the `continue`.
            const saving::OutputFolder* above = top.here;
            enter(sub, sub->record.id, m_store->nameOf(sub), sub->record.isDeleted(), above);
            continue;
        }

        // Every child done: the folder is saved.
        if (!m_app.scan.StopRequested) {
            if (top.listed)
                Q_EMIT CheckUncheckListAfterSave(top.ref, 0);
            Q_EMIT CheckUncheckDirAfterSave(top.folderId, 0, top.fsCode);
            if (m_app.scan.MarkedFolderCount != 0) {
                --m_app.scan.MarkedFolderCount;
                Q_EMIT SetStatusText(true);
            }
        }
        stack.pop_back();
        m_archiveFolderPath.removeLast();
        if (!stack.empty())
            m_folder = stack.back().here;
    }
}

void QSavingFilesThread::SaveItems(const std::vector<FoundEntryHandle*>& list, bool folderDeleted)
{
    for (FoundEntryHandle* h : list) {
        // Checked between files here; the files not reached keep their marks at this point.
        if (m_app.scan.StopRequested)
            break;
        EntryFields& e = h->record;
        if (e.isFolder())
            continue;
        if (!m_allMarked) {
            if (m_viewMode == 3 && !e.inDeletedList)
                continue;
            // Partly marked entries are in the list only for the sake of descending, so a file
            // needs the full mark.
            if (markOf(e) != kMarked)
                continue;
        }
        if (!PassesSaveFilter(m_store->nameOf(h), m_filterPatterns, m_app.saving.FilterMode))
            continue;
        // 0 leaves out deleted files, 2 leaves out files that are not deleted, and other values
        // keep both.
        bool leftOut = false;
        if (m_deletedFilter == 0)
            leftOut = e.isDeleted();
        else if (m_deletedFilter == 2)
            leftOut = !e.isDeleted();
        if (!leftOut) {
            // False means the file was not accounted for, so it skips accountSaved and keeps its
            // mark and its share of the counters.
            if (!SaveFile(h, folderDeleted))
                continue;
        }
        // A file left out by the deleted filter still goes on to accountSaved: it loses its mark
        // and leaves the counters, though nothing is written and `saved` is not raised.
        if (m_archive && !leftOut)
            continue;   // counts when the archive is finished
        accountSaved(h);
    }
}

bool QSavingFilesThread::SaveFile(FoundEntryHandle* h, bool folderDeleted)
{
    const EntryFields& e = h->record;
    // Every family with an engine row is saved as its row says: through its
    // engine unless the row routes the entry to a saver of its own.
    if (const engines::EngineRow* row = engines::rowForFamily(m_family)) {
        // The order of the tests matters. A route that names its own saver wins, then the foreign
        // NTFS record, then the camera clip, and the plain engine copy takes the rest.
        ScanEngine* engine = row->engine ? row->engine() : nullptr;
        const bool clip = IsCameraClip(e);
        const engines::SaveRoute route =
            row->saveRoute ? row->saveRoute(m_store->entryRecord(h), clip) : engines::SaveRoute::Engine;
        switch (route) {
        case engines::SaveRoute::CameraClipAtStart:
            // No engine is passed because the entry's start location already is the header's
            // sector, as the last argument says.
            return SaveCameraClip(h, nullptr, SkippedFile::StaysMarked, true);
        case engines::SaveRoute::SectorRun:
            return SaveSectorRun(h);
        case engines::SaveRoute::Forks:
            return SaveForkedFile(h, engine);
        case engines::SaveRoute::RecoveredFile:
            return SaveRecoveredFile(h, engine);
        case engines::SaveRoute::Engine:
            break;
        }
        if (row->readsForeignNtfsRecords && e.originRef == kOriginNtfsRecordOnFat)
            return SaveForeignNtfsRecord(h, folderDeleted, engine);
        if (clip)
            return SaveCameraClip(h, engine, row->skippedFileCounts ? SkippedFile::Counts : SkippedFile::StaysMarked);
        return SaveEngineFile(h, folderDeleted, engine,
                              row->skippedFileCounts ? SkippedFile::Counts : SkippedFile::StaysMarked);
    }
    // Reached when the family has no engine row. The file is listed as failed and stays marked for
    // now.
    recordFailure(relativePath(m_store->nameOf(h)), tr("no saver for this file system"));
    return false;
}

void QSavingFilesThread::accountSaved(FoundEntryHandle* h)
{
    EntryFields& e = h->record;
    if (e.attributes & 0xC0)
        Q_EMIT CheckUncheckDirAfterSave(e.id, 0, e.fsCode);
    // An entry outside the deleted list has no mark to clear in view 3, so neither its mark nor
    // the counters are touched.
    if (m_viewMode >= 1 && m_viewMode <= 3 && !(m_viewMode == 3 && !e.inDeletedList)) {
        markOf(e) = kNotMarked;
        // Subtracting at most what is left keeps the unsigned total from wrapping: 100 marked
        // bytes less a file of 300 gives 0.
        m_app.scan.MarkedBytes -= std::min<std::uint64_t>(m_app.scan.MarkedBytes, e.size);
        if (m_app.scan.MarkedFileCount)
            --m_app.scan.MarkedFileCount;
    }
    if (m_app.store.SaveSelectionById.contains(e.id)) {
        SavedItemRef ref{m_store->nameOf(h), e.id, 0};
        Q_EMIT CheckUncheckListAfterSave(ref, 0);
    }
    Q_EMIT SetStatusText(true);
}

void QSavingFilesThread::UnmarkAllEntries()
{
    ulong count = static_cast<ulong>(m_store->size());
    Q_EMIT OnUncheckAllSelectedItem(count);
    ulong i = 0;
    m_store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
        // Reports the first eleven entries and then every 2048th, so that a large store does not
        // flood the receiver with signals.
        if (i <= 10 || i % 2048 == 0)
            Q_EMIT SavingProgress(i);
        ++i;
        // The marks of all three views are cleared, not only those of the view that was saved.
        h->record.deletedListMark = kNotMarked;
        h->record.typeMark = kNotMarked;
        h->record.treeMark = kNotMarked;
        h->record.markedInView = 0;
    });
}

void QSavingFilesThread::recordFailure(const QString& name, const QString& why)
{
    m_summary.failed.append(name + QStringLiteral(": ") + why);
}

namespace {

// One question on its way to the answerer and back. The answerer's reply may
// come after the pass stopped waiting (torn down), so the state is shared
// and the reply only writes into it.
struct PendingQuestion {
    QMutex mutex;
    QWaitCondition answered;
    bool done = false;
    // Set by the waiting side when it gives up, so that a question still in the queue is not put
    // to the user any more.
    bool abandoned = false;
};

} // namespace

bool QSavingFilesThread::callQuestion(const std::function<void(SavingQuestions&, const std::function<void()>&)>& ask)
{
    // Without an answerer the defaults reply inside the call, so there is nothing to wait for and
    // the question counts as answered.
    if (!m_questions) {
        DefaultSavingAnswers defaults;
        ask(defaults, [] {});
        return true;
    }
    auto pending = std::make_shared<PendingQuestion>();
    const std::function<void()> replied = [pending] {
        QMutexLocker lock(&pending->mutex);
        pending->done = true;
        pending->answered.wakeAll();
    };
    // Waiting here would block the very thread that has to deliver the reply. False is returned if
    // the reply has not come by the time `ask` returns.
    if (m_questions->thread() == QThread::currentThread()) {
        // A pass run on the answerer's own thread cannot wait for a later
        // reply: an answer that does not come at once leaves the default.
        ask(*m_questions, replied);
        QMutexLocker lock(&pending->mutex);
        return pending->done;
    }
    // The answerer is not owned and may be gone when the queued call runs, so that call goes
    // through a guarded pointer. The other captures are copies because this function may have
    // returned by then.
    QPointer<SavingQuestions> questions(m_questions);
    QMetaObject::invokeMethod(
        m_questions,
        [questions, pending, ask, replied] {
            {
                QMutexLocker lock(&pending->mutex);
                if (pending->abandoned)
                    return;
            }
            if (questions)
                ask(*questions, replied);
        },
        Qt::QueuedConnection);
    // A reply that arrives before this lock is not lost, because `done` is tested before the first
    // wait.
    QMutexLocker lock(&pending->mutex);
    // Tear-down does not wait for an answer: it is noticed within 50 ms.
    while (!pending->done && !m_tearingDown)
        pending->answered.wait(&pending->mutex, 50);
    if (!pending->done)
        pending->abandoned = true;
    return pending->done;
}

// `existed` tells whether `name` itself was taken, even if `out` ends up as another name. Callers
// must read the choice array to see whether to skip.
void QSavingFilesThread::ResolveNameConflict(const QString& name, QString& out, bool& existed)
{
    auto& choice = m_app.saving.FileExistsChoice;
    existed = m_folder->exists(name);
    out = name;
    if (!existed)
        return;
    // An "all" answer from earlier in the pass settles the conflict without asking. A single
    // answer does not, and is replaced at the next conflict.
    if (!choice[FileExistsChoice::RenameAll] && !choice[FileExistsChoice::OverwriteAll] &&
        !choice[FileExistsChoice::SkipAll]) {
        int n = 1;
        QString proposal = saving::CopyName(n, name);
        // Looks for the first free copy name, and the limit on n ends the search even if each one
        // is taken.
        while (m_folder->exists(proposal) && n < 1000000)
            proposal = saving::CopyName(++n, name);
        std::array<std::uint8_t, 6> answer{};
        if (m_tearingDown) {
            answer[FileExistsChoice::Skip] = 1;
        } else {
            // The reply is kept in shared state: it may arrive after tear-down.
            struct Reply {
                QString proposal;
                std::array<std::uint8_t, 6> choice{};
            };
            auto reply = std::make_shared<Reply>(Reply{proposal, {}});
            const bool answered =
                callQuestion([name, proposal, reply](SavingQuestions& q, const std::function<void()>& done) {
                    q.requestFileExists(name, proposal,
                                        [reply, done](const QString& n, const std::array<std::uint8_t, 6>& c) {
                                            reply->proposal = n;
                                            reply->choice = c;
                                            done();
                                        });
                });
            if (answered) {
                proposal = reply->proposal;
                answer = reply->choice;
            } else {
                answer[FileExistsChoice::Skip] = 1;
            }
        }
        choice = answer;
        // The name may have been edited by the user, so it passes through the same rule as found
        // names before it is used.
        if (choice[FileExistsChoice::Rename])
            out = outputName(proposal, 0);
    }
    if (choice[FileExistsChoice::Overwrite] || choice[FileExistsChoice::OverwriteAll])
        out = name;
    if (choice[FileExistsChoice::RenameAll]) {
        // The number is searched afresh for each file, because each conflict has its own name and
        // folder.
        int n = 1;
        out = saving::CopyName(n, name);
        while (m_folder->exists(out) && n < 1000000)
            out = saving::CopyName(++n, name);
    }
}

int QSavingFilesThread::askAbort(const QString& name)
{
    if (m_tearingDown)
        return kAbortImmediately;
    auto answer = std::make_shared<int>(kAbortImmediately);
    const bool answered = callQuestion([name, answer](SavingQuestions& q, const std::function<void()>& done) {
        q.requestAbortSaving(name, [answer, done](int a) {
            *answer = a;
            done();
        });
    });
    // No answer counts as an immediate abort.
    return answered ? *answer : kAbortImmediately;
}

bool QSavingFilesThread::askReadError(const QString& message)
{
    if (m_tearingDown)
        return false;
    // Once an answer was given for all, this block is skipped and the remembered answer decides
    // for the rest of the pass.
    if (!m_readErrorForAll) {
        auto answer = std::make_shared<std::pair<int, int>>(kReadErrorContinue, 0);
        const bool answered = callQuestion([message, answer](SavingQuestions& q, const std::function<void()>& done) {
            q.requestReadError(message, [answer, done](int a, int forAll) {
                *answer = {a, forAll};
                done();
            });
        });
        // Tear-down abandons the file. If the reply is missing for another reason, the preset
        // answer applies and the file goes on.
        if (!answered && m_tearingDown)
            return false;
        m_readErrorAnswer = answer->first;
        m_readErrorForAll = answer->second;
    }
    // Either ignore answer abandons the file; other answers carry on with it.
    return m_readErrorAnswer != kReadErrorIgnore && m_readErrorAnswer != kReadErrorIgnoreAll;
}
