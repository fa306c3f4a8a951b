#include "scaninfo/scan_info_worker.h"

#include "core/drive_list_builder.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/size_text.h"
#include "core/source_drive.h"
#include "core/startup_language.h"
#include "engines/common/saved_source.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "platform/thread_priority.h"
#include "found/found_entry_store.h"
#include "engines/common/engine_restore.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/saved_scan_probe.h"
#include "scaninfo/scan_info_fill.h"
#include "scaninfo/source_image.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scaninfo;

namespace {

QString trWorker(const char* text)
{
    return QCoreApplication::translate("ThreadForSavingScanInfo", text);
}

// The system's reason, in the program's language where Qt's own catalogue
// has it (a missing file or folder, no permission, a full disk).
QString systemReason(int error)
{
    return qt_error_string(error);
}

// The kinds whose node carries the volume record a save takes its family
// from. A volume without a recognised file system (kind 15) is scanned by
// the FAT engine and saved as a FAT-family volume with its record.
bool volumeKindOfSave(std::uint8_t kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 15: case 17: case 18: case 19: case 24: case 25:
        return true;
    default:
        return false;
    }
}

// The row of a family whose scans are saved and loaded; null for any other.
const engines::EngineRow* savedScanRow(std::uint8_t family)
{
    const engines::EngineRow* row = engines::rowForFamily(family);
    return row && row->captureState && row->restoreState ? row : nullptr;
}

// The process's engine of a family; with `create`, made when missing (a
// new engine clears the found counters, so a save never makes one).
ScanEngine* processEngineOf(std::uint8_t family, bool create)
{
    const engines::EngineRow* row = engines::rowForFamily(family);
    if (!row || !row->engine)
        return nullptr;
    if (!row->engine() && create)
        engines::createProcessEngines();
    return row->engine();
}

// A file written with every failure noticed: writes go through a large
// buffer, and a short write, a failed flush, sync or close is an error.
class ScanFileWriter {
public:
    ~ScanFileWriter() { abandon(); }

    bool create(const QString& path, bool replaceExisting)
    {
        m_target = QFile::encodeName(path);
        if (replaceExisting) {
            struct stat st {};
            if (::lstat(m_target.constData(), &st) == 0 && !S_ISREG(st.st_mode))
                return failWith(trWorker("The chosen name is not a regular file."));
            // Written beside the old file and renamed over it when whole, so
            // that a failure leaves the old file as it was.
            QByteArray temporary = m_target + ".partial-XXXXXX";
            m_fd = ::mkostemp(temporary.data(), O_CLOEXEC);
            if (m_fd >= 0)
                m_written = temporary;
        } else {
            m_fd = ::open(m_target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (m_fd >= 0)
                m_written = m_target;
        }
        // Only a file made here is ever removed again.
        if (m_fd < 0)
            return failWith(trWorker("Invalid Handle") + QStringLiteral(": ") + systemReason(errno));
        m_buffer.reserve(static_cast<qsizetype>(ThreadForSavingScanInfo::kWriteBufferBytes + 4096));
        return true;
    }

    QByteArray& buffer() { return m_buffer; }
    // Writes the buffer out once it is full.
    bool maybeFlush()
    {
        return static_cast<std::size_t>(m_buffer.size()) < ThreadForSavingScanInfo::kWriteBufferBytes || flush();
    }
    bool flush()
    {
        const char* p = m_buffer.constData();
        std::size_t left = static_cast<std::size_t>(m_buffer.size());
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failWith(trWorker("The file could not be written") + QStringLiteral(": ") +
                                systemReason(n < 0 ? errno : ENOSPC));
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        m_buffer.clear();
        return true;
    }
    bool finish()
    {
        if (!flush())
            return false;
        if (::fsync(m_fd) != 0)
            return failWith(trWorker("The file could not be written") + QStringLiteral(": ") + systemReason(errno));
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return failWith(trWorker("The file could not be closed") + QStringLiteral(": ") + systemReason(errno));
        if (m_written != m_target && ::rename(m_written.constData(), m_target.constData()) != 0)
            return failWith(trWorker("The file could not be written") + QStringLiteral(": ") + systemReason(errno));
        m_done = true;
        return true;
    }
    // A failure found outside the writer.
    bool failWith(const QString& reason)
    {
        if (m_error.isEmpty())
            m_error = reason;
        abandon();
        return false;
    }
    QString error() const { return m_error; }

private:
    // A file not written whole does not stay behind.
    void abandon()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_done && !m_written.isEmpty()) {
            ::unlink(m_written.constData());
            m_written.clear();
        }
    }

    QByteArray m_target;
    QByteArray m_written;
    QByteArray m_buffer;
    QString m_error;
    int m_fd = -1;
    bool m_done = false;
};

// Gives every record of the disk numbered `from` the number `to`, and the
// disk that had `to` the number `from` (the two swapped places).
// A source that lay in an image file (the header keeps its identity) is
// that file again, or a disk of this machine that is that file (a loop
// device attached to it), under any number. False, with the image's path as
// `hint`, when it is not there. A disk found is written into the header as
// the drive the engines read, and the header then asks for no search by
// model and serial, which an image has not. A header without the identity
// is left to the engines' own search.
bool locateSourceImage(ScanInfoHeader& header, QString* hint, std::optional<std::uint8_t>* disk)
{
    if (!header.SourceImage)
        return true;
    const SourceImageIdentity& image = *header.SourceImage;
    const bool imageNode = header.NodeKind >= kImageFixedDisk && header.NodeKind <= kImageInnerVolume;
    std::optional<std::uint8_t> found;
    if (imageNode ? SameImageFile(image) : (found = DiskOfImage(image)).has_value()) {
        if (found) {
            header.DriveNumber = *found;
            header.SkipDiskMatch = 1;
        }
        if (disk)
            *disk = found;
        return true;
    }
    if (hint)
        *hint = image.path;
    return false;
}

void renumberDisk(DriveList& list, std::uint8_t from, std::uint8_t to)
{
    auto swap = [from, to](std::uint8_t& n) {
        if (n == from)
            n = to;
        else if (n == to)
            n = from;
    };
    list.forEach([&swap](const DriveListNode& c) {
        auto& node = const_cast<DriveListNode&>(c);
        if (node.disk)
            swap(node.disk->driveNumber);
        if (node.volume)
            swap(node.volume->diskId);
    });
}

// Whether a list entry is written: a folder of the tree (no type folder) or
// a file.
bool takesPartInSave(const FoundEntryRecord& r)
{
    return ((r.attributes & kAttrFolder) && r.typeFolderId == 0) || (r.attributes & kAttrFile);
}

std::mutex& sourceHintMutex()
{
    static std::mutex m;
    return m;
}

ThreadForSavingScanInfo::SourceHintSink& sourceHintSink()
{
    static ThreadForSavingScanInfo::SourceHintSink sink;
    return sink;
}

// Hands `hint` to the installed sink. The lock is held while it runs, so a
// sink being removed is never called afterwards.
void forwardSourceHint(const QString& hint)
{
    std::lock_guard lock(sourceHintMutex());
    if (sourceHintSink())
        sourceHintSink()(hint);
}

} // namespace

ThreadForSavingScanInfo::SourceHintSink ThreadForSavingScanInfo::setSourceHintSink(SourceHintSink sink)
{
    std::lock_guard lock(sourceHintMutex());
    std::swap(sourceHintSink(), sink);
    return sink;
}

ThreadForSavingScanInfo::ThreadForSavingScanInfo(std::shared_ptr<FoundEntryStore> store, QObject* parent)
    : QThread(parent), m_store(std::move(store))
{
    captureState = [](ScanEngine& engine, ScanInfoFile& file, QString* error) {
        return CaptureEngineState(engine, file, error);
    };
    restoreState = [](ScanEngine& engine, const ScanInfoFile& file, QString* hint) {
        return RestoreEngineState(engine, file, hint);
    };
    // The hand-over runs on the thread this object lives on (the GUI's).
    connect(this, &ThreadForSavingScanInfo::DriveListRestored, this, &ThreadForSavingScanInfo::installRestoredList,
            Qt::QueuedConnection);
}

ThreadForSavingScanInfo::~ThreadForSavingScanInfo()
{
    {
        std::lock_guard lock(m_handoffMutex);
        m_quitting = true;
    }
    m_handoffDone.notify_all();
    waitForRun();
}

void ThreadForSavingScanInfo::waitForRun()
{
    wait();
    (void)busy();
}

QString ThreadForSavingScanInfo::lastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

std::uint8_t ThreadForSavingScanInfo::FamilyOfNode(const DriveListNode* node)
{
    if (!node || !volumeKindOfSave(node->kind) || !node->volume)
        return 0;
    // The family of the engine that scans the volume; a volume record that
    // names only its file-system code, or none, is looked up by that.
    if (const engines::EngineRow* row = engines::rowForVolume(node->volume->fsCode, node->volume->fsFamily))
        return row->family;
    return node->volume->fsFamily;
}

bool ThreadForSavingScanInfo::SetRequest(const QString& path, std::uint8_t mode, std::uint32_t followUp,
                                         bool replaceExisting, QString* error)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (busy())
        return refuse(trWorker("Scan information is being saved or loaded. Please wait."));
    if (path.isEmpty() || path.size() >= kPathUnits)
        return refuse(trWorker("The path is too long for a scan information file: %1").arg(path));
    std::uint8_t family = 0;
    if (mode == kSave) {
        family = FamilyOfNode(GlobalAppInstance().drives.CurrentDrive);
        if (!savedScanRow(family))
            return refuse(trWorker("This scan cannot be saved."));
    }
    // A thread whose run has ended may still be finishing for a moment.
    wait();
    Path = path;
    Mode = mode;
    FollowUp = followUp;
    Family = family;
    m_replaceExisting = replaceExisting;
    {
        std::lock_guard lock(m_handoffMutex);
        m_listInstalled = false;
    }
    m_busy.store(true, std::memory_order_release);
    start(QThread::LowPriority);
    return true;
}

void ThreadForSavingScanInfo::run()
{
    (void)busy();
    std::lock_guard runLock(m_runMutex);
    platform::LowerCurrentThreadPriority(5);
    if (Mode == kSave)
        runSave();
    else
        runLoad();
    m_busy.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Saving

void ThreadForSavingScanInfo::runSave()
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanInProgress = 1;
    Q_EMIT SaveScanMaxProgressValue(app.scan.FoundEntryCount.load());
    app.scan.ProgressPosition = 1;
    Q_EMIT SaveScanProgressValue(1);
    QString error;
    const bool written = WriteScanInfo(&error);
    {
        std::lock_guard lock(m_errorMutex);
        m_lastError = error;
    }
    app.scan.ScanFromScanInfo = written ? 1 : 0;
    if (!written) {
        Q_EMIT ScanFileStatus(error);
        Q_EMIT SaveFailed(FollowUp, error);
    } else if (app.scan.StopRequested) {
        Q_EMIT AbortProcess(FollowUp);
    } else {
        Q_EMIT CompleteProcess(FollowUp);
    }
    app.scan.StopRequested = 0;
    app.scan.ScanInProgress = 0;
}

bool ThreadForSavingScanInfo::WriteScanInfo(QString* error)
{
    GlobalApp& app = GlobalAppInstance();
    auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    const std::shared_ptr<DriveList> list = app.drives.list;
    const DriveListNode* current = app.drives.CurrentDrive;
    ScanEngine* engine = processEngineOf(Family, false);
    if (!engine || !list || !current || !m_store)
        return fail(trWorker("This scan cannot be saved."));

    ScanInfoFile file;
    if (!captureState(*engine, file, error))
        return false;
    // The source's identity goes into the header fields that name it (an
    // image file a loop device reads, by its path and size); the header
    // block holds nothing after them.
    // The disk is looked for in the list that holds the scanned node; a
    // disk that is an image file but is in no list is asked of the system.
    const std::shared_ptr<DriveList> currentList = app.drives.currentDriveList;
    FillSavedScanIdentity(file.header, currentList ? *currentList : *list, current);
    file.header.SourceImage.reset();
    ScanInfoHeader& h = file.header;
    const bool imageNode = current->kind >= kImageFixedDisk && current->kind <= kImageInnerVolume;
    if (h.SourcePath.isEmpty() && h.DiskModel.isEmpty() && h.DiskSerial.isEmpty() && !imageNode && current->volume &&
        current->volume->diskId != current->volume->letterIndex) {
        if (const std::optional<ImageDisk> disk = ImageDiskOf(current->volume->diskId);
            disk && static_cast<std::size_t>(disk->file.size()) < kSourcePathUnits) {
            h.SourcePath = disk->file;
            h.DiskSectors = static_cast<std::uint32_t>(disk->sectors);
        }
    }
    file.header.FoundBytes = app.scan.FoundBytes.load();
    file.header.FoundEntryCount = app.scan.FoundEntryCount.load();
    file.source.Kind = kSavedScan;
    file.source.DateText = scanInfoDateText(QDateTime::currentDateTime(), languageLocale());
    ScanLocation location;
    location.mode = app.scan.LocationMode;
    location.documentsPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    location.desktopPath = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    location.chosenFolder = app.scan.ChosenFolderPath;
    file.source.SourceName = ScanInfoSourceName(location, current);
    list->forEach([&file](const DriveListNode& node) { file.drives.push_back({node}); });
    file.selected = *current;
    file.selected->next = nullptr;
    const ScanInfoWriteResult frame = encodeScanInfo(file);
    if (!frame.ok())
        return fail(frame.error);

    ScanFileWriter out;
    if (!out.create(Path, m_replaceExisting))
        return fail(out.error());
    out.buffer() = frame.bytes;
    if (!out.flush())
        return fail(out.error());

    // The entry stream: every list entry once, with its own name.
    app.scan.ProgressPosition = 1;
    std::vector<FoundEntryStore::ListedEntry> batch;
    std::uint32_t next = 1;
    do {
        batch.clear();
        next = m_store->listEntriesFrom(next, 4096, batch);
        for (const auto& e : batch) {
            if (takesPartInSave(e.listCopy)) {
                const QString name = e.name.isEmpty() ? QString::number(e.listCopy.id) : e.name;
                if (!appendSavedEntry(out.buffer(), e.listCopy, name)) {
                    out.failWith(trWorker("A found entry's name does not fit the file: %1").arg(name));
                    return fail(out.error());
                }
                if (!out.maybeFlush())
                    return fail(out.error());
            }
            const std::uint32_t position = ++app.scan.ProgressPosition;
            if (position == 2 || position % 50 == 0)
                Q_EMIT SaveScanProgressValue(position);
        }
    } while (next != 0);
    appendUnreadableBlock(out.buffer(), *app.scan.Unreadable);
    if (!out.finish())
        return fail(out.error());
    return true;
}

// ---------------------------------------------------------------------------
// Checking and loading

void ThreadForSavingScanInfo::ReleaseForLoad()
{
    ScanState& scan = GlobalAppInstance().scan;
    scan.LostVolumeScanLoaded = 0;
    scan.MarkedFolderCount = 0;
    scan.MarkedFileCount = 0;
    scan.MarkedBytes = 0;
    scan.FoundBytes = 0;
    scan.FoundFileCount = 0;
    scan.FoundFolderCount = 0;
    scan.FoundEntryCount = 0;
    scan.PartlyUnreadableCount = 0;
}

void ThreadForSavingScanInfo::runLoad()
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanInProgress = 1;
    // Read whole into memory, never mapped: a file cut or rewritten while it
    // is read fails to read or to decode, and is reported as damaged.
    const platform::RegularFileBytes read = readScanInfoFileWhole(Path);
    if (!read.ok()) {
        m_sourceLost = true;
        Q_EMIT ScanFileStatus(trWorker("Error in Scan File"));
    } else {
        ReleaseForLoad();
        app.scan.ScanFromScanInfo = 1;
        m_sourceLost = false;
        if (!LoadScanInfo(read.bytes))
            m_sourceLost = true;
        if (m_store)
            m_store->flushPending();
    }
    Q_EMIT HideMacFileSysWidget(
        FormatFoundSummary(app.scan.FoundBytes, app.scan.FoundFileCount, app.scan.FoundFolderCount));
    Q_EMIT ShowRootChildItems(app.scan.StopRequested == 0);
    app.scan.StopRequested = 0;
    app.scan.ScanInProgress = 0;
}

std::shared_ptr<DriveList> ThreadForSavingScanInfo::restoredDriveList(const ScanInfoFile& file, const DriveList* live,
                                                                      DriveListNode** current)
{
    auto list = std::make_shared<DriveList>();
    // A volume text the record cut short is taken whole from the live node
    // of the same id and kind whose text it begins.
    auto wholeTexts = [live](DriveListNode& node) {
        if (!live || !node.volume)
            return;
        const DriveListNode* same = live->findById(node.id);
        if (!same || same->kind != node.kind || !same->volume)
            return;
        VolumeRecord& v = *node.volume;
        const VolumeRecord& w = *same->volume;
        if (w.rootPath.startsWith(v.rootPath))
            v.rootPath = w.rootPath;
        if (w.label.startsWith(v.label))
            v.label = w.label;
        if (same->name.startsWith(node.name))
            node.name = same->name;
    };
    for (const SavedDriveRecord& saved : file.drives) {
        DriveListNode& node = list->append(saved.node.kind, saved.node.id);
        DriveListNode* next = node.next;
        node = saved.node;
        node.next = next;
        wholeTexts(node);
    }
    if (list->last())
        list->DriveListTail = list->last();
    *current = nullptr;
    if (file.selected) {
        // The scanned node is the list's node of its id when it has one,
        // else a node of its own kept with the list.
        DriveListNode* inList = list->findById(file.selected->id);
        if (inList && inList->kind == file.selected->kind) {
            if (file.selected->volume)
                inList->volume = file.selected->volume;
            wholeTexts(*inList);
            *current = inList;
        } else {
            // A node the list does not hold (a lost volume found by a search)
            // is kept at the list's end.
            DriveListNode& appended = list->append(file.selected->kind, file.selected->id);
            appended = *file.selected;
            appended.next = nullptr;
            wholeTexts(appended);
            *current = &appended;
        }
    }
    return list;
}

void ThreadForSavingScanInfo::installRestoredList(std::shared_ptr<DriveList> list, DriveListNode* current)
{
    GlobalApp& app = GlobalAppInstance();
    DriveListBuild build;
    build.list = list;
    list->forEach([&build](const DriveListNode& node) {
        if (node.kind == kFixedDisk)
            ++build.fixedDiskCount;
        else if (node.kind == kRemovableDisk)
            ++build.removableDiskCount;
    });
    InstallDriveList(app.drives, std::move(build));
    app.drives.setCurrentDrive(list, current);
    // A node inside a disk image is read through that image again.
    app.drives.ImageSourceActive = 0;
    SelectSourceDrive(app);
    {
        std::lock_guard lock(m_handoffMutex);
        m_listInstalled = true;
    }
    m_handoffDone.notify_all();
}

bool ThreadForSavingScanInfo::LoadScanInfo(const QByteArray& data)
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.ProgressPosition = 0;
    FolderLinks.clear();
    m_pendingFolders.clear();
    m_pendingCount = 0;

    std::size_t entriesAt = 0;
    ScanInfoReadResult frame = readScanInfoFrame(data, &entriesAt);
    if (!frame.file || frame.file->source.Kind != kSavedScan) {
        Q_EMIT ScanFileStatus(trWorker("Error in Scan File"));
        return false;
    }
    ScanInfoFile& file = *frame.file;
    const std::uint32_t progressMax = file.header.FoundEntryCount;
    const std::uint8_t family = file.header.FileSystemKind;
    // Only a family whose row saves and loads its scans is loaded.
    const engines::EngineRow* row = savedScanRow(family);
    if (!row) {
        Q_EMIT ScanFileStatus(trWorker("Error in Scan File"));
        return false;
    }
    const int scannerCode = row->scannerCode;
    // A source that lay in an image file is that file again, or a disk that
    // is that file (a loop device attached to it, under any number); its
    // path names it when it is not there.
    const std::uint8_t savedDrive = file.header.DriveNumber;
    std::optional<std::uint8_t> imageDisk;
    {
        QString missing;
        if (!locateSourceImage(file.header, &missing, &imageDisk)) {
            Q_EMIT ScanFileStatus(missing);
            forwardSourceHint(missing);
            return false;
        }
    }
    {
        ScanEngine* engine = processEngineOf(family, true);
        QString hint;
        if (!engine || !restoreState(*engine, file, &hint)) {
            Q_EMIT ScanFileStatus(hint.isEmpty() ? trWorker("The scanned source was not found.") : hint);
            // Engines with a HintOfDrive signal have told the resume panel
            // themselves; the others' hint is handed on here.
            if (engine && engine->metaObject()->indexOfSignal("HintOfDrive(QString)") < 0)
                forwardSourceHint(hint);
            return false;
        }
    }

    // The saved drive list and node, installed by the GUI thread. A disk
    // found under another number than when the scan was saved is given
    // that number in the list, so that whatever reads through the scanned
    // node reads the disk with the saved model and serial.
    DriveListNode* current = nullptr;
    std::shared_ptr<DriveList> list = restoredDriveList(file, app.drives.list.get(), &current);
    const std::shared_ptr<DriveList> live = app.drives.list;
    if (imageDisk && *imageDisk != savedDrive)
        renumberDisk(*list, savedDrive, *imageDisk);
    if (!file.header.SkipDiskMatch) {
        const SavedSourceLookup found =
            MatchSavedScanSource(savedSourceIdentity(file.header), trWorker("Untitled Disk"), live.get());
        if (found.matchedDrive && *found.matchedDrive != file.header.DriveNumber)
            renumberDisk(*list, file.header.DriveNumber, *found.matchedDrive);
    }
    Q_EMIT DriveListRestored(list, current);
    {
        std::unique_lock lock(m_handoffMutex);
        m_handoffDone.wait(lock, [&] { return m_listInstalled || m_quitting || app.scan.StopRequested.load(); });
    }

    // The entry stream.
    SavedEntry entry;
    std::size_t at = entriesAt;
    while (!app.scan.StopRequested && readSavedEntry(data, at, entry) == EntryRead::Ok) {
        if (row->savedFoldersWaitForParent)
            feedWaitingEntry(entry, *row, progressMax);
        else
            feedEntry(entry, scannerCode, progressMax);
    }
    if (row->savedFoldersWaitForParent)
        placePendingFolders();
    // The scan's own total: a file carved inside another added only the bytes
    // no earlier file covered, where the entries' sizes count it whole. It
    // never exceeds what the loaded entries add up to (a stream cut short).
    if (!app.scan.StopRequested && file.header.FoundBytes != 0 && file.header.FoundBytes < app.scan.FoundBytes)
        app.scan.FoundBytes = file.header.FoundBytes;
    // The unreadable ranges the scan met, from the block after the stream.
    app.scan.Unreadable->clear();
    if (!app.scan.StopRequested)
        if (const std::optional<UnreadableRanges> ranges = readScanInfoBlocks(data, at))
            app.scan.Unreadable->addAll(*ranges);
    FolderLinks.clear();
    Q_EMIT ProcessInfo(QString());
    return true;
}

void ThreadForSavingScanInfo::countStep()
{
    ScanState& scan = GlobalAppInstance().scan;
    const std::uint32_t count = scan.FoundEntryCount.load();
    if (count % 100 != 0)
        return;
    Q_EMIT ProcessInfo(QString::number(count) + QLatin1Char(' ') + trWorker("Entries Found"));
    Q_EMIT SetProgressValue(++scan.ProgressPosition);
    Q_EMIT SetStatusMsg(false);
}

void ThreadForSavingScanInfo::startResult(const FoundEntryRecord& root, int scannerCode, std::uint32_t progressMax)
{
    // The saved root: the result's root is made anew, partly unreadable
    // again when it was.
    ScanState& scan = GlobalAppInstance().scan;
    ++scan.FoundFolderCount;
    scan.FoundEntryCount = 1;
    Q_EMIT SetMaxProgressValue(progressMax);
    scan.ProgressPosition = 1;
    Q_EMIT SetProgressValue(1);
    if (m_store)
        m_store->CreateResultRoot(scannerCode);
    if (countUnreadable(root) && m_store)
        m_store->FlagResultRoot(kEntryPartlyUnreadable);
    Q_EMIT SetStatusMsg(false);
}

bool ThreadForSavingScanInfo::countUnreadable(const FoundEntryRecord& record)
{
    // Counted as the scan counted it: every file and folder it flagged.
    if (!(record.flags & kEntryPartlyUnreadable))
        return false;
    ++GlobalAppInstance().scan.PartlyUnreadableCount;
    return true;
}

void ThreadForSavingScanInfo::feedEntry(const SavedEntry& entry, int scannerCode, std::uint32_t progressMax)
{
    ScanState& scan = GlobalAppInstance().scan;
    if (scan.FoundEntryCount.load() == 0) {
        startResult(entry.record, scannerCode, progressMax);
    } else {
        ++scan.FoundEntryCount;
        FoundEntryRecord record = entry.record;
        if (record.attributes & kAttrFolder) {
            ++scan.FoundFolderCount;
            countUnreadable(record);
            if (m_store)
                m_store->AddFoundEntry(record, entry.name, scannerCode);
        } else if (record.attributes != 0) {
            scan.FoundBytes += record.size;
            ++scan.FoundFileCount;
            countUnreadable(record);
            if (m_store)
                m_store->AddFoundEntry(record, entry.name, scannerCode);
        }
    }
    countStep();
}

void ThreadForSavingScanInfo::feedWaitingEntry(SavedEntry& entry, const engines::EngineRow& row,
                                               std::uint32_t progressMax)
{
    ScanState& scan = GlobalAppInstance().scan;
    FoundEntryRecord& record = entry.record;
    if (scan.FoundEntryCount.load() == 0) {
        startResult(record, row.scannerCode, progressMax);
        FolderLinks.insert(record.id, true);
        FolderLinks.insert(row.rootId, true);
        if (row.rootChildParent)
            FolderLinks.insert(row.rootChildParent, true);
        countStep();
        return;
    }
    if (record.attributes & kAttrFolder) {
        if (FolderLinks.contains(record.parentId)) {
            addPlacedFolder(entry);
            FolderLinks.insert(record.id, true);
        } else {
            // Its parent comes later in the file (or never); it is counted
            // when it is placed.
            m_pendingFolders[record.parentId].push_back(entry);
            ++m_pendingCount;
            return;
        }
    } else {
        ++scan.FoundEntryCount;
        if (record.attributes != 0) {
            scan.FoundBytes += record.size;
            ++scan.FoundFileCount;
            countUnreadable(record);
            if (m_store)
                m_store->AddFoundEntry(record, entry.name, row.scannerCode);
        }
    }
    countStep();
}

void ThreadForSavingScanInfo::addPlacedFolder(SavedEntry& entry)
{
    countUnreadable(entry.record);
    // The store counts a folder it takes in, as in a scan.
    if (m_store) {
        m_store->AddFolderEntry(entry.record, entry.name);
        return;
    }
    ScanState& scan = GlobalAppInstance().scan;
    ++scan.FoundEntryCount;
    ++scan.FoundFolderCount;
}

void ThreadForSavingScanInfo::placePendingFolders()
{
    // Every placed folder leaves the table, so the walk ends after at most
    // as many placements as folders waited, whatever ids the file repeats.
    std::vector<std::uint32_t> queue;
    for (auto it = FolderLinks.cbegin(); it != FolderLinks.cend(); ++it)
        if (m_pendingFolders.contains(it.key()))
            queue.push_back(it.key());
    std::size_t placements = 0;
    for (std::size_t i = 0; i < queue.size() && placements < m_pendingCount; ++i) {
        auto found = m_pendingFolders.find(queue[i]);
        if (found == m_pendingFolders.end())
            continue;
        std::vector<SavedEntry> children = std::move(found.value());
        m_pendingFolders.erase(found);
        for (SavedEntry& child : children) {
            if (placements++ >= m_pendingCount)
                break;
            addPlacedFolder(child);
            if (!FolderLinks.contains(child.record.id)) {
                FolderLinks.insert(child.record.id, true);
                if (m_pendingFolders.contains(child.record.id))
                    queue.push_back(child.record.id);
            }
        }
    }
    m_pendingFolders.clear();
    m_pendingCount = 0;
}
