// QSavingFilesThread: one recovery pass on its own thread.
//
// The results window hands a SaveRequest to SetRequest. The pass walks the
// found-entry store from the result root, recreates every folder that holds
// marked files below the destination (or inside zip archives), hands each
// marked file to the saver of the source's file-system family, accounts for
// what was saved, says what failed, and clears every mark at the end.
//
// Output is created below a descriptor of the destination (OutputFolder):
// names from the disk are made safe first, links are never followed and
// nothing is written outside the destination. The process's current
// directory is never changed.
//
// Progress goes out through the signals below (queued to the GUI thread).
// The three questions are posted to a SavingQuestions object on the GUI
// thread; the pass waits on its own condition for each answer while the GUI
// thread keeps running.
#pragma once

#include "saving/save_request.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GlobalApp;
class ScanEngine;
class SavingQuestions;
struct EntryFields;
struct FoundEntryHandle;
class FoundEntryStore;

namespace saving {
class OutputFolder;
class ZipArchive;
struct FileJob;
} // namespace saving

class QSavingFilesThread : public QThread {
    Q_OBJECT
public:
    explicit QSavingFilesThread(GlobalApp& app, QObject* parent = nullptr);
    // Stops a running pass (a pending question is answered "abort") and
    // waits for it.
    ~QSavingFilesThread() override;

    // Where the questions go; not owned. Without one, every question gets
    // its default answer on the saving thread.
    void setQuestions(SavingQuestions* questions) { m_questions = questions; }
    // The save filter's patterns (GlobalApp's FilterMode says how they apply).
    void setSaveFilterPatterns(const QStringList& patterns) { m_filterPatterns = patterns; }

    // Stores the request and starts a pass (GUI thread). While a pass runs
    // the request is refused and the running pass is asked to stop.
    void SetRequest(const SaveRequest& request);

    // The drive number the sector entry point reads the current source with.
    std::uint8_t GetSourceDriveNumber();

    // What the last pass did (read it after finished()).
    SavingSummary summary() const;

Q_SIGNALS:
    void ProcessStart();
    void ProcessFinish();
    void OnUncheckAllSelectedItem(ulong count);
    void StepPrgTempVal(ulong step);
    void SavingProgress(ulong value);
    void StepPrgValue();
    void SetProgressRange(ulong count);
    void SetProgressMsg1(const QString& text);
    void SetProgressMsg2(const QString& text);
    void SetProgressMsg3(const QString& text);
    void StepPrgTemp();
    void SetProgressTemp(ulong range);
    void ShowHideProgressTemp(bool show);
    void SetStatusText(bool busy);
    // A saved file or folder (state 0) or a folder whose files are saved
    // and whose sub-folders follow (state 1). The results window connects
    // them blocking: the pass goes on once the window has updated its marks.
    void CheckUncheckListAfterSave(const SavedItemRef& ref, int state);
    void CheckUncheckDirAfterSave(ulong id, int state, quint8 fsCode);
    // The end of a pass, before the marks are cleared: what was saved and
    // what failed.
    void SavingFinished(const SavingSummary& summary);

protected:
    void run() override;

private:
    friend struct saving::FileJob;

    // The walk.
    void SaveToSingleArchive();
    // Saves the folder tree below `record`: an explicit stack of open
    // folders, each folder id entered once, at most the depth cap deep.
    void SaveFolder(FoundEntryHandle* record, std::uint32_t folderId, const QString& name, bool deletedBit,
                    const saving::OutputFolder* parent);
    std::vector<FoundEntryHandle*> BuildChildList(std::uint32_t folderId, bool allMarked, std::uint8_t parentFsCode) const;
    void SaveItems(const std::vector<FoundEntryHandle*>& list, bool folderDeleted);
    // A file that counts as saved: its marks and counters.
    void accountSaved(FoundEntryHandle* handle);
    // A found name as it is created on the destination.
    QString outputName(const QString& name, std::uint32_t id) const;
    void UnmarkAllEntries();
    std::uint8_t& markOf(EntryFields& entry) const;

    // The saver the family's engine row names; true when the file was
    // accounted for.
    bool SaveFile(FoundEntryHandle* handle, bool parentDeleted);
    // The savers: true when the file was accounted for.
    // How a file that the user skips at a name conflict counts.
    enum class SkippedFile { StaysMarked, Counts };
    // Saves one file through its engine's unit reader (ScanEngine::
    // GetFileUnits, ReadUnitSectors, StreamFoundFile): units are read whole,
    // a unit that fails is read again sector by sector, and what stays
    // unreadable is written as zeros and makes the file incomplete.
    bool SaveEngineFile(FoundEntryHandle* handle, bool parentDeleted, ScanEngine* engine, SkippedFile skipped);
    // A file in the form the engine gives its recovered copy, under the
    // name it gives (a CD audio track as "<name>.wav"), the per-file bar in
    // the source's sectors; every sector that stays unreadable is zeros and
    // brings the read-error question (engines::SaveRoute::RecoveredFile).
    bool SaveRecoveredFile(FoundEntryHandle* handle, ScanEngine* engine);
    // A file with a data and a resource fork (HFS+, HFSX and classic HFS
    // catalog files): the engine's recovered copy holds both, in the same
    // file. Blocks that stay unreadable are zeros and bring the read-error
    // question. Files named like the Finder's ".DS_Store" are left out
    // (engines::SaveRoute::Forks).
    bool SaveForkedFile(FoundEntryHandle* handle, ScanEngine* engine);
    // An NTFS record that a FAT, exFAT or ext deep scan met, read through
    // that scan's engine.
    bool SaveForeignNtfsRecord(FoundEntryHandle* handle, bool parentDeleted, ScanEngine* engine);
    // A carved file stored as one run of consecutive absolute sectors of the
    // source drive (engines::SaveRoute::SectorRun).
    bool SaveSectorRun(FoundEntryHandle* handle);
    // A carved clip of a video camera on a removable source: the header at
    // the entry's first sector and the media atom found a distance before
    // it, or a plain copy of the carved size when the atom is not found.
    // `engine` places the header; `headerAtStart`: the entry's start
    // location is the header's sector.
    bool IsCameraClip(const EntryFields& e) const;
    bool SaveCameraClip(FoundEntryHandle* handle, ScanEngine* engine, SkippedFile skipped,
                        bool headerAtStart = false);
    // The pictures a carved file holds (its preview region), each written
    // beside the file as "T1-"/"T2-" + its name with the suffix "jpg", in
    // the pass's output form. They neither count nor unmark the entry;
    // what fails is named in the summary. `engine` places the file's first
    // sector; without one its start location is that sector.
    void SavePreviewRegion(FoundEntryHandle* handle, ScanEngine* engine);
    void WritePreviewPicture(FoundEntryHandle* handle, std::uint64_t sector, std::uint32_t offset,
                             std::uint32_t length, const QString& pictureName, const QString& suffix);

    // Questions, on the questions' thread.
    void ResolveNameConflict(const QString& name, QString& out, bool& existed);
    int askAbort(const QString& name);
    // True to go on with the file, false to abandon it.
    bool askReadError(const QString& message);
    // Posts `ask` to the questions' thread and waits on this thread until it
    // calls its completion, or the pass is torn down. True when answered.
    bool callQuestion(const std::function<void(SavingQuestions&, const std::function<void()>&)>& ask);

    void recordFailure(const QString& name, const QString& why);
    QString relativePath(const QString& name) const;

    GlobalApp& m_app;
    SavingQuestions* m_questions = nullptr;
    std::shared_ptr<FoundEntryStore> m_store;
    mutable QMutex m_mutex;
    std::atomic<bool> m_tearingDown{false};

    // The request and the pass's state.
    QString m_destination;
    // What the source is read through (taken on the GUI thread); the pass
    // refuses a destination on it before it writes anything.
    QStringList m_sourcePaths;
    bool m_opticalSourceSave = false;
    // The destination's file system takes only names Windows accepts.
    bool m_windowsNames = false;
    bool m_zipOutput = false;
    bool m_singleArchive = false;
    bool m_allMarked = false;
    std::uint8_t m_deletedFilter = 1;
    std::uint8_t m_family = 0;
    bool m_removableSource = false;
    std::uint32_t m_rootFolderId = 0;
    std::uint32_t m_itemCount = 0;
    FoundEntryHandle* m_firstEntry = nullptr;
    std::uint64_t m_bigFileThreshold = 512000;
    std::uint32_t m_progressStep = 20;
    int m_readErrorAnswer = kReadErrorContinue;
    int m_readErrorForAll = 0;
    int m_viewMode = 1;
    QStringList m_filterPatterns;

    // The folder being saved and the folder names from the top of the walk.
    const saving::OutputFolder* m_folder = nullptr;
    QStringList m_archiveFolderPath;
    std::unique_ptr<saving::ZipArchive> m_archive;
    // Files written into the single archive: they count once it is finished.
    std::vector<std::pair<FoundEntryHandle*, QString>> m_archivePending;

    SavingSummary m_summary;
};
