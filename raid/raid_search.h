// The RAID search and the virtual RAID drive, without widgets: the process
// dialog drives a RaidSearch and shows what it reports.
//
// - StartRaidProcess runs by `mode`: 0 lists the volumes of the one model the
//   build dialog made (or the RAID volumes of a dynamic-disk database on the
//   members), 1 lists the stored results again, 2 probes every candidate
//   layout and keeps a RaidResult for each that passes, ranked best first.
//   Modes 0 and 2 run on a worker thread: the worker owns the RAID model
//   until searchFinished() is emitted, progress arrives through queued
//   progressChanged() signals, and stop() ends a search between candidates
//   with the results found so far. Candidates read their member disks
//   through a block cache (the same bytes as the disks give).
// - ComputeVirtualRaidSize, AddVirtualRaidNodes, ApplyRaidResult,
//   OnShowVolumeList and OnCreateRaidDisk make a result the current array and
//   give it to the rest of the program as the virtual RAID disk (drive id
//   255) and its volumes. The drive list is never edited in place: a new list
//   is built from the current one and installed as a whole; nodes of the old
//   list stay valid for whoever still holds them.
//
// Everything but the worker runs on the GUI thread; the calls that touch the
// model are refused (false) while a search runs.
#pragma once

#include "core/drive_records.h"
#include "core/raid_volume.h"
#include "raid/raid_parameters.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class GlobalApp;
class RaidBlockCache;

// What a search or a listing ended with.
enum class RaidSearchOutcome : int {
    Running = 0,
    Failed,          // the failure message was shown (searchFailed = 1)
    NoVolume,        // mode 0 listed nothing: offer to create the virtual disk
    VolumesListed,   // one row describing the given array (modes 0 and 1)
    ResultsListed,   // the ranked results of a parameter search (modes 1 and 2)
    NothingShown,    // mode 1 without anything stored, or an unknown mode
};

// The size of the virtual disk into raid.totalSectors, and returned: the
// smallest present member's sectors after its start sector (0 when its
// start lies beyond its end), times the data members of the level (n, n - 1,
// n - 2, missing members counted). When no member is present, or every
// present one gives 0, the entered member table is asked the same way. A
// level other than 0, 5 and 6 leaves totalSectors as it was.
std::uint64_t ComputeVirtualRaidSize(VirtualRaidVolume& raid);

// The volume record of found volume `index` of the virtual disk: "Raid-Vol
// <index>", its sectors, and its file system and layout fields from the
// partition type and boot sector.
VolumeRecord RaidVolumeRecord(const RaidFoundVolume& volume, int index);

// A new list: the nodes of `current` except the virtual RAID kinds (16 to
// 19), in order, then the virtual disk node (drive number 255, sized by
// raid.totalSectors) and, unless `diskOnly`, one volume node per found
// volume. Ids follow the last node kept (0 on an empty list).
std::shared_ptr<DriveList> BuildVirtualRaidList(const DriveList& current, const VirtualRaidVolume& raid, bool diskOnly);

// Points the model at one dynamic-disk candidate as the search tries it: the
// members in the candidate's order, each at its disk's data-area start, the
// database's disk records paired with them, the RAID volumes matched and
// their boot sectors read through `reader` into raid.foundVolumes. False,
// with nothing listed, when the disk records do not pair with the members.
bool ApplyLdmCandidate(VirtualRaidVolume& raid, const RaidCandidate& candidate, RaidVolumeReader& reader);

// percent = points x 100 / (6, 12 or 18 for one, two or more volumes), then
// ranked by percent, highest first; equal percents by their consistency,
// highest first, and equal consistencies in search order.
void RankRaidResults(std::vector<RaidResult>& results);

class RaidSearch : public QObject {
    Q_OBJECT
public:
    // Works on app.raid and app.drives; messages go to `showMessage`.
    explicit RaidSearch(GlobalApp& app, RaidMessageSink showMessage = {}, QObject* parent = nullptr);
    ~RaidSearch() override;

    int mode = 0;                            // 0, 1 or 2
    std::uint8_t searchFailed = 0;           // the last search ended in failure
    std::uint32_t scorePoints = 0;           // of the candidate last scored
    std::int32_t volumesFound = 0;           // of the candidate last passed
    // Candidates read their members through a block cache (on by default;
    // the benchmark turns it off to compare).
    bool useBlockCache = true;

    // GUI thread. Modes 0 and 2 start the worker and return; mode 1 lists at
    // once. searchFinished() follows in every known mode. False when a search
    // is already running.
    bool StartRaidProcess();
    // Any thread: asks the running search to end before its next candidate.
    void stop() { m_stop.store(1, std::memory_order_release); }
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire) != 0; }
    bool running() const;
    // GUI thread: waits for the worker and delivers its end at once (the
    // queued delivery then does nothing). False on a timeout.
    bool waitForFinished(int msecs = -1);

    RaidSearchOutcome outcome() const { return m_outcome; }
    std::int64_t progressValue() const { return m_progress.load(std::memory_order_acquire); }
    std::int64_t progressMaximum() const { return m_progressMaximum.load(std::memory_order_acquire); }
    // Cache figures of the last search (0 without the cache).
    std::uint64_t cacheHits() const { return m_cacheHits; }
    std::uint64_t cacheMisses() const { return m_cacheMisses; }

    bool ComputeVirtualRaidSize();
    bool AddVirtualRaidNodes(bool diskOnly);
    // Makes result `index` (ranked position) the current array and lists its
    // volumes. True with nothing to apply; false when the index is out of
    // range or a dynamic-disk database cannot be used.
    bool ApplyRaidResult(int index);
    // The Show Volume List button with the ID of the first selected row
    // (nothing: no row selected). False after telling the user to select a
    // row; true when the virtual drive was added and the RAID page should
    // be shown.
    bool OnShowVolumeList(std::optional<int> selectedId);
    // The Create Virtual RAID Drive button: the disk node alone.
    bool OnCreateRaidDisk();

    // Texts the dialog shows around the search.
    static QString NoParametersMessage();
    static QString NoVolumeText();
    static QString ScanningTitle();
    static QString SearchingText();
    static QString SelectResultText();
    static QString ImportantInformationTitle();
    static QString SelectRowMessage();

Q_SIGNALS:
    // Queued from the worker: `value` of `maximum` steps done.
    void progressChanged(qint64 value, qint64 maximum);
    void searchFinished(int outcome);

private:
    void runWorker(int workerMode);
    void searchRaidVolumes(RaidVolumeReader& reader);
    void searchRaidCandidates(RaidVolumeReader& reader);
    void searchLdmCandidates(RaidVolumeReader& reader);
    void recordResult(const RaidCandidate& candidate, std::uint64_t startSector);
    void step(std::int64_t value);
    void finishWorker();
    void showConstructedRaids();
    void message(const QString& text, int lines);

    GlobalApp& m_app;
    RaidMessageSink m_showMessage;
    std::thread m_worker;
    std::atomic<std::uint8_t> m_stop{0};
    // Set by the worker when it is done with the model.
    std::atomic<bool> m_workerDone{true};
    std::atomic<std::int64_t> m_progress{0};
    std::atomic<std::int64_t> m_progressMaximum{0};
    std::int64_t m_progressStep = 1;
    RaidSearchOutcome m_outcome = RaidSearchOutcome::NothingShown;
    int m_workerMode = 0;
    bool m_workerFailed = false;
    bool m_finishDelivered = true;
    std::uint64_t m_generation = 0;
    std::uint64_t m_cacheHits = 0;
    std::uint64_t m_cacheMisses = 0;
};
