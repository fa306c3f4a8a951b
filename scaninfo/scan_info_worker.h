// The worker that saves the result of a finished scan to a scan-information
// file and loads one back into a results window (one per window).
//
// Saving writes the file of the current drive's family: the header, source
// block and tables the engine's capture fills, the drive list, the scanned
// node, then every list entry of the found-entry store once with its own
// name, sequentially through a large buffer. A file that cannot be created,
// written, flushed or closed is a failure with its reason; a new file is
// created exclusively and never through a symbolic link, and a file the
// user agreed to replace is written beside it and renamed over it only when
// complete.
//
// Loading restores the engine of the file's family, hands the saved drive
// list to the GUI thread (which installs it, the saved node current) and
// feeds the entry stream back through the store as a scan would, with the
// found counters and the progress of a scan.
//
// Threads: SetRequest and the destructor run on the GUI
// thread and never wait for a run: a request made while one runs is
// refused. run() holds the run mutex; the GUI thread never takes it.
#pragma once

#include "engines/common/scan_info_file.h"

#include <QHash>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DriveList;
struct DriveListNode;
class FoundEntryStore;
struct FoundEntrySnapshot;
class ScanEngine;
namespace engines {
struct EngineRow;
}

class ThreadForSavingScanInfo : public QThread {
    Q_OBJECT
public:
    enum Mode : std::uint8_t { kLoad = 0, kSave = 1 };
    // Units of the stored path, its terminator included: a longer path is
    // refused, never cut.
    static constexpr int kPathUnits = 260;
    // Bytes gathered before each write of the entry stream.
    static constexpr std::size_t kWriteBufferBytes = std::size_t{4} << 20;

    explicit ThreadForSavingScanInfo(std::shared_ptr<FoundEntryStore> store, QObject* parent = nullptr);
    // Wakes a load waiting for the GUI thread and waits for the run to end.
    ~ThreadForSavingScanInfo() override;

    // Stores the request and starts the thread at low priority. Refused
    // (false, `error` set) while a run is under way, for a path that does
    // not fit, and for a save whose current drive names no family.
    // `replaceExisting`: the user agreed to replace the file at `path`.
    bool SetRequest(const QString& path, std::uint8_t mode, std::uint32_t followUp, bool replaceExisting = false,
                    QString* error = nullptr);
    bool busy() const { return m_busy.load(std::memory_order_acquire); }
    void waitForRun();

    // The family of a save of `node` (FileSystemKind), 0 for none.
    static std::uint8_t FamilyOfNode(const DriveListNode* node);

    // Where a load tells which medium to connect when its engine did not
    // find the saved source and has no HintOfDrive signal of its own (NTFS
    // hands its hint back instead). The resume panel installs itself while
    // it exists; called on the loading thread, so the sink must only queue.
    // An empty sink removes it; returns the previous one.
    using SourceHintSink = std::function<void(const QString& hint)>;
    static SourceHintSink setSourceHintSink(SourceHintSink sink);
    // The fields of the last request.
    QString Path;
    std::uint8_t Mode = kLoad;
    std::uint32_t FollowUp = 0;
    std::uint8_t Family = 0;
    // The last load did not find its source (or the file was unusable).
    bool sourceLost() const { return m_sourceLost.load(); }
    // The reason of the last failed save (empty after a written file).
    QString lastError() const;

    // Test seams: the engine-state capture and restore (default: the
    // scan-information library's).
    std::function<bool(ScanEngine&, scaninfo::ScanInfoFile&, QString*)> captureState;
    std::function<bool(ScanEngine&, const scaninfo::ScanInfoFile&, QString*)> restoreState;

Q_SIGNALS:
    void SetMaxProgressValue(ulong);
    void SetProgressValue(ulong);
    void ScanFileStatus(QString);
    void AbortProcess(uint);
    void CompleteProcess(uint);
    void ProcessInfo(QString);
    void SetStatusMsg(bool);
    void ProcessStart();
    void SaveScanMaxProgressValue(ulong);
    void SaveScanProgressValue(ulong);
    void ShowRootChildItems(bool);
    void HideMacFileSysWidget(QString);
    void HFS_PLUSRunningPreview(const FoundEntrySnapshot& entry, const QString& name);
    // A save that failed (the file could not be created, written, flushed or
    // closed), with its reason; sent in place of the completion or abort.
    void SaveFailed(uint followUp, QString reason);
    // The saved drive list of a load, for the GUI thread to install (the
    // worker waits until it did, or a stop is asked for).
    void DriveListRestored(std::shared_ptr<DriveList> list, DriveListNode* current);

protected:
    void run() override;

private:
    void runSave();
    void runLoad();
    // The one writer of every family (the family's part is the engine's
    // capture); false with `error` set when the file was not written whole.
    bool WriteScanInfo(QString* error);
    void ReleaseForLoad();
    bool LoadScanInfo(const QByteArray& data);
    void installRestoredList(std::shared_ptr<DriveList> list, DriveListNode* current);
    // Builds the drive list of a load from the file's records; volume texts
    // the record cut are taken whole from the live list where it has them.
    static std::shared_ptr<DriveList> restoredDriveList(const scaninfo::ScanInfoFile& file,
                                                        const DriveList* live, DriveListNode** current);
    // The first record of the stream, the saved root: the result's root.
    void startResult(const FoundEntryRecord& root, int scannerCode, std::uint32_t progressMax);
    // Counts a partly unreadable entry; true when it is one.
    static bool countUnreadable(const FoundEntryRecord& record);
    // Feeds one saved entry to the store in the order of the file.
    void feedEntry(const scaninfo::SavedEntry& entry, int scannerCode, std::uint32_t progressMax);
    // For a row whose saved folders may come before their parents
    // (EngineRow::savedFoldersWaitForParent): such folders wait and are
    // placed afterwards.
    void feedWaitingEntry(scaninfo::SavedEntry& entry, const engines::EngineRow& row, std::uint32_t progressMax);
    void placePendingFolders();
    // Adds a placed folder (counted once, by the store when there is one).
    void addPlacedFolder(scaninfo::SavedEntry& entry);
    void countStep();

    std::shared_ptr<FoundEntryStore> m_store;
    std::mutex m_runMutex;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_sourceLost{false};
    bool m_replaceExisting = false;
    mutable std::mutex m_errorMutex;
    QString m_lastError;

    // The hand-over of a loaded drive list to the GUI thread.
    std::mutex m_handoffMutex;
    std::condition_variable m_handoffDone;
    bool m_listInstalled = false;
    bool m_quitting = false;

    // Loads whose folders wait for their parents: folder id -> placed
    // (FolderLinks), the pending folders by parent id, in file order.
    QHash<std::uint32_t, bool> FolderLinks;
    QHash<std::uint32_t, std::vector<scaninfo::SavedEntry>> m_pendingFolders;
    std::size_t m_pendingCount = 0;
};
