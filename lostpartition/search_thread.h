// The lost-volume search worker: reads a disk, a disk image or the
// reconstructed RAID disk for the boot sectors of volumes that no partition
// table describes any more, and reports each volume it accepts.
//
// Threading: the thread object lives on the GUI thread; StartSearch is called
// there and never waits: a start while a search runs is refused (it only asks
// the running search to stop). The worker reads the drive list only through
// the snapshot taken at the start and never changes it: each found volume is
// a complete node owned by this object, announced by AddSearchDrive once it
// is complete and never written again (the receiver reads it through
// publishedNode or foundNodes). The receiver copies such nodes into a
// new drive list on the GUI thread (InstallFoundVolumes). Nodes stay valid
// for the lifetime of this object, also across later searches, so a queued
// AddSearchDrive never carries a dangling pointer.
#pragma once

#include "lostpartition/volume_recognisers.h"

#include "core/unreadable_ranges.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class GlobalApp;
class SourceReader;

class ThreadForSearchVolume : public QThread {
    Q_OBJECT
public:
    // Sectors read at a time (8 MiB), by both searches.
    static constexpr std::uint32_t kChunkSectors = 16384;

    explicit ThreadForSearchVolume(QObject* parent = nullptr);
    ~ThreadForSearchVolume() override;

    // Starts a search of the current source: with `imageSource` the image
    // file GlobalApp::drives.ImageFilePath, otherwise the disk of
    // GlobalApp::drives.CurrentDrive. Mode 0 is the quick search (every
    // sector that ends with 55 AA tried as a boot sector, found volumes
    // passed over; ext superblocks at the places where volumes begin, see
    // lostpartition::IsQuickProbeSector), mode 1 the deep search (every sector
    // examined once: boot sectors, $MFT records, FAT directory clusters and
    // ext superblocks). Returns false, and sets
    // the stop flag, when a search is still running.
    bool StartSearch(std::uint8_t mode, std::uint8_t imageSource);
    // The same with the source and the drive list given (tools and tests).
    bool StartSearch(std::uint8_t mode, const lostpartition::SearchTarget& target,
                     std::shared_ptr<const DriveList> listed);

    // Runs a prepared search on the calling thread (after StartSearch's
    // preparation, without starting the thread): scanprobe and benchmarks.
    bool SearchHere(std::uint8_t mode, const lostpartition::SearchTarget& target,
                    std::shared_ptr<const DriveList> listed);

    // The volumes the last search found and announced so far, in order (a
    // volume reported again follows as a later node); may be called on the
    // GUI thread while the search runs.
    std::vector<const DriveListNode*> foundNodes() const;
    // The node an AddSearchDrive carries, read through the publication that
    // makes its contents visible to the calling thread; null for a pointer
    // that is no node of this object.
    const DriveListNode* publishedNode(const void* node) const;

    std::uint64_t sourceSectors() const { return m_sourceSectors; }
    // The sectors of the source the last search could not read (and so did
    // not examine), with the reasons; a new search starts a new record.
    UnreadableRangesPtr unreadable() const { return m_unreadable; }

Q_SIGNALS:
    void InitQuickSearchLostVolume();
    void FinishQuickSearchLostVolume();
    void InitDeepSearchLostVolume();
    void FinishDeepSearchLostVolume();
    void ProcessInfo(QString text);
    void SetMaxProgressValue(ulong value);
    void SetProgressValue(ulong value);
    // node: the found DriveListNode (const; see the class comment), name its
    // volume name, count always 1, disk: (disk id + 128) mod 256. A volume
    // listed already (found before, or in the drive list) whose record gained
    // folder clusters is reported again: a new node of the same volume, under
    // its name, which InstallFoundVolumes takes into the listed one.
    void AddSearchDrive(void* node, QString name, quint16 count, quint8 disk);

protected:
    void run() override;

private:
    bool prepare(std::uint8_t mode, const lostpartition::SearchTarget& target,
                 std::shared_ptr<const DriveList> listed);
    void runSearch();
    void runLocked();
    void ReadSourceSize();
    bool ReadImageSectors(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count);
    bool readSource(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count);
    void QuickSearch();
    void QuickSearchLoop();
    void DeepSearch();
    // Reports the progress of a pass at the start of the chunk at
    // `position`; false when a stop was asked for.
    bool chunkStarts(std::uint64_t position);
    // Publishes the last found node and emits AddSearchDrive for it.
    void announce(DriveListNode* node);

    std::uint8_t driveId = 0;
    std::uint8_t mode = 0;
    std::uint64_t m_sourceSectors = 0;
    std::uint8_t imageSource = 0;
    QString imagePath;
    // Held by the worker for the whole search; StartSearch only tries it.
    QMutex mutex;
    // Woken by StartSearch and the destructor; nothing waits on it.
    QWaitCondition wakeCondition;

    lostpartition::SearchTarget m_target;
    std::shared_ptr<const DriveList> m_listed;
    std::unique_ptr<SourceReader> m_reader;
    std::unique_ptr<lostpartition::VolumeRecognisers> m_recognisers;
    // Recognisers of earlier searches: their nodes may still be referred to
    // by queued signals.
    std::vector<std::unique_ptr<lostpartition::VolumeRecognisers>> m_earlier;
    std::uint32_t m_foundCounter = 0;
    UnreadableRangesPtr m_unreadable = std::make_shared<UnreadableRanges>();
    // How many found nodes are complete and announced (release by the
    // worker, acquire by readers on other threads).
    std::atomic<std::size_t> m_published{0};
    // Counted up by the worker after its last access to this object; read by
    // the thread that reuses or destroys the object afterwards.
    std::atomic<unsigned> m_runsEnded{0};
};

// Installs the given found nodes into a new drive list of `app` (GUI thread)
// and marks the lost-volume results unsaved. Returns the installed copies.
std::vector<DriveListNode*> InstallFoundVolumes(GlobalApp& app, const std::vector<const DriveListNode*>& found);
