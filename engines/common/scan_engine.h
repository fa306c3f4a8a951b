// The convention every disk file-system engine follows, written once.
//
// An engine is a ScanEngine: one object per file system for the whole process,
// driven on a worker thread (Reset, Init, AttachSource, then QuickScan or
// DeepScan) and borrowed afterwards by preview and saving as a file reader.
//
// How to add an engine:
//  1. Derive from ScanEngine and implement the five operations below and
//     scannerCode(); keep every list a scan builds in the object and free it
//     in Reset().
//  2. Read sectors only through the sector entry point (core/sector_access.h);
//     never open files or devices directly.
//  3. Hand every entry to ReportEntry(): it keeps the found counters, creates
//     the result root once before the first entry and emits the progress
//     signals. Never call the sink directly. Size the progress figure by
//     what the volume tells (BeginListingProgress/EndListingProgress where
//     a listing is counted in entries or folders, BeginProgressPass/
//     EndProgressPass where a pass counts blocks or clusters): it never
//     passes its maximum, never goes back within a pass, takes a new
//     maximum only in a pass of its own and reaches the maximum when the
//     pass ends.
//  4. Poll StopRequested() in every loop over records, clusters, sectors or
//     table blocks, in every phase (the searches for the volume's own
//     structures included), at steps of bounded work, so that a stop takes
//     effect within about a second; a stopped scan returns at once and never
//     switches to the deep scan. The Stop button is never disabled.
//  5. End a quick scan that found nothing, and was not stopped, with
//     SwitchToDeepScan().
//  6. Bound every count, length and depth read from disk (core/limits.h).
//  7. Give found files back through StreamFoundFile; where a file's data
//     lies in units that can be read again sector by sector, also through
//     GetFileUnits and ReadUnitSectors (saving reads them so). Keep the
//     geometry private: other layers read it through accessors.
//  8. Give it its row in the engine table (engines/registry/engine_table.h);
//     nothing above the engines needs another edit.
//
// Signals are emitted on the worker thread. Many of them (one per entry) are
// meant for a ScanSignalRelay that coalesces them before they cross to the
// GUI thread; nothing here touches widgets.
#pragma once

#include "found/found_entry.h"
#include "engines/common/phase_figure.h"
#include "engines/common/source_volume.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What reading a found file's data back gave.
struct FileDataStatus {
    bool found = false;             // the entry's data was located
    std::uint64_t bytes = 0;        // bytes handed to the writer
    std::uint32_t failedReads = 0;  // reads that failed (their bytes were zeros)
    std::uint64_t failedBytes = 0;
    std::uint32_t badUnits = 0;     // compressed units that did not decode
    bool missingRuns = false;       // the data's known extent ends before its size (the rest is not handed over)
    bool aborted = false;           // the writer asked to stop
    bool complete() const
    {
        return found && failedReads == 0 && badUnits == 0 && !missingRuns && !aborted;
    }
};

// A stretch of a found file's data: `units` units from `firstSector` (the
// numbering ScanEngine::ReadUnitSectors takes), or zeros when `sparse`.
struct UnitRun {
    std::uint64_t firstSector = 0;
    std::uint64_t units = 0;
    bool sparse = false;
};

// Where a found file's data lies, as an engine tells a reader that copies it
// unit by unit and reads a unit that failed again sector by sector.
struct FileUnits {
    enum class Kind : std::uint8_t {
        NotOpen,    // the engine has no volume to read from
        Units,      // `runs`, in file order, of units of `sectorsPerUnit` sectors
        Resident,   // the data is `resident` (kept in the file's own record)
        Stream,     // read through StreamFoundFile (compressed or carved data)
        NotFound,   // the file's data could not be located
    };
    Kind kind = Kind::Stream;
    std::uint32_t sectorsPerUnit = 0;
    std::vector<UnitRun> runs;
    // The per-file progress range a reader shows.
    std::uint64_t progressUnits = 100;
    // Added to a sector of `runs` to name it on the source drive (0 when the
    // engine reads absolute sectors).
    std::uint64_t sectorBase = 0;
    QByteArray resident;

    // Appends `units` units from `firstSector`, joined to the last run when
    // they follow it on the volume.
    void append(std::uint64_t firstSector, std::uint64_t units, bool sparse = false);
};

class ScanEngine : public QObject {
    Q_OBJECT
public:
    explicit ScanEngine(QObject* parent = nullptr);
    ~ScanEngine() override;

    // Frees every list, table and buffer a scan built.
    virtual void Reset() = 0;
    // Clears the members and the process-wide found counters; frees nothing.
    virtual void Init() = 0;
    // Takes the chosen source out of the current drive-list node.
    virtual void AttachSource(bool imageSource) = 0;
    virtual void QuickScan() = 0;
    virtual void DeepScan() = 0;
    // The ScannerCode this engine reports with.
    virtual int scannerCode() const = 0;
    // The root id of this engine's results.
    virtual std::uint32_t rootId() const = 0;

    // Reads a found file's data back, in file order, to `write` (which
    // returns false to stop). Engines that cannot read files yet return a
    // status with found false.
    using DataWriter = std::function<bool(const std::uint8_t* data, std::size_t bytes)>;
    virtual FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write);

    // Told of a sector that stayed unreadable (its bytes go on as zeros);
    // false ends the read.
    using UnreadableSector = std::function<bool(std::uint64_t sector)>;
    // Reads a found file back in the form its recovered copy takes, the
    // form's own bytes (a header) included, with at most `byteCount` bytes of
    // the file's data, and tells `unreadable` (when set) of every sector that
    // stays unreadable. The default is StreamFoundFile cut at `byteCount`.
    virtual FileDataStatus StreamRecoveredFile(FoundEntryRecord& entry, std::uint64_t byteCount,
                                               const DataWriter& write, const UnreadableSector& unreadable);
    // The name a recovered copy takes; the found name by default.
    virtual QString RecoveredFileName(const FoundEntryRecord& entry, const QString& name) const;

    // How a preview copies one of this engine's found files
    // (preview/preview_readers.h reads by it).
    enum class PreviewForm : std::uint8_t {
        // The units GetFileUnits names, copied unit by unit (a unit that
        // fails is read again sector by sector); an NTFS record the engine
        // met inside its volume through StreamFoundFile.
        Units,
        // In the form of its recovered copy: StreamRecoveredFile, in a file
        // named after RecoveredFileName.
        Recovered,
        // Through StreamPreview.
        Stream,
    };
    struct PreviewReading {
        PreviewForm form = PreviewForm::Units;
        // Units: the user's stop ends the copy before its next unit.
        bool stopEndsCopy = true;
        // Units: a carved NTFS record met inside the volume is read through
        // StreamFoundFile as a listed one is (else along its units).
        bool streamsCarvedNtfsRecords = true;
    };
    virtual PreviewReading previewReading() const { return {}; }
    // False for a found file that is never previewed, by its name.
    virtual bool PreviewsFile(const QString& /*name*/) const { return true; }
    // The Stream form: at most `byteCount` bytes of the file's data to
    // `write`, in file order; `pace` (when set) is called as the engine
    // paces a long read. The default is StreamFoundFile cut at the count,
    // pacing before every piece.
    virtual FileDataStatus StreamPreview(FoundEntryRecord& entry, std::uint64_t byteCount, const DataWriter& write,
                                         const std::function<void()>& pace)
    {
        return StreamCut(byteCount, write, [&](const DataWriter& cut) {
            return StreamFoundFile(entry, [&](const std::uint8_t* data, std::size_t bytes) {
                if (pace)
                    pace();
                return cut(data, bytes);
            });
        });
    }

protected:
    // Runs `stream` with a writer that hands at most `byteCount` bytes on
    // to `write` and ends the stream there (an end by the cut is not an
    // abort).
    static FileDataStatus StreamCut(std::uint64_t byteCount, const DataWriter& write,
                                    const std::function<FileDataStatus(const DataWriter&)>& stream);

public:

    // Where a found file's data lies, by this engine's rule for the entry
    // (`parentDeleted`: the entry lies in a deleted folder). The default
    // hands every file to StreamFoundFile.
    virtual FileUnits GetFileUnits(FoundEntryRecord& entry, bool parentDeleted);
    // Reads `count` sectors from `sector`, numbered as GetFileUnits numbers
    // them; true only when every byte was read. The default reads nothing.
    virtual bool ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer);
    // The file system's name as messages show it ("FAT", "NTFS").
    virtual QString fileSystemName() const { return {}; }

    // Where found entries go; not owned. Must be set before a scan.
    void setSink(FoundEntrySink* sink) { m_sink = sink; }
    FoundEntrySink* sink() const { return m_sink; }

    // How long the switch-to-deep-scan notice stays up (milliseconds).
    void setSwitchNoticeDelay(int ms) { m_switchNoticeMs = ms; }

    // A scan begins on the scan thread: the display's figure starts anew
    // (the scan's first reset begins its first phase).
    void RestartPhaseFigure();
    // The scan has returned, on its thread: one that ran to its end shows
    // its last phase whole, also where the phase's last parts had nothing
    // to count.
    void EndPhaseFigure();

    // True while the user asks the running operation to stop.
    static bool StopRequested();
    // How long a listing pass runs on after a stop (ReportFoundDespiteStop).
    static constexpr int kReportGraceMs = 500;

Q_SIGNALS:
    void SetStatusMsg(bool);
    void SetMaxProgressValue(ulong);
    void SetProgressValue(ulong);
    void ProcessInfo(QString);
    void StopProcess(int);
    void SwitchingToDeepScan();
    void ResetProgress();
    void PhaseMsgEnd();
    void PhaseMsgStart(uint);
    // The results window shows and closes its switch notice on these.
    void ShowSwitchToDeepScanMode();
    void ShowSwitchToDeepScanModeClose();
    // The figure the display shows (PhaseFigure): one a phase, from 0 to
    // PhaseFigure::kScale, made from the passes above. The results window
    // and the test tools take these, not the passes' own.
    void PhaseFigureReset();
    void PhaseFigureMaximum(ulong);
    void PhaseFigureValue(ulong);

protected:
    // The reporting rule. `estimate` is the progress maximum sent with the
    // first report of a scan. The record's parent 0 is left for the store to
    // map to the root.
    void ReportEntry(FoundEntryRecord& record, const QString& name, ulong estimate);
    // Zeroes the found counters of the current result (every Init does).
    // `keepRootFlag`: a root flagged partly unreadable in this scan stays
    // flagged and counted.
    void ClearFoundCounters(bool keepRootFlag = false);
    // Creates the result root when nothing was reported yet in this scan;
    // `estimate` becomes the progress maximum, in a pass of its own, unless
    // a pass counted in the engine's own units is showing (its maximum is
    // not replaced by a guess).
    void ReportRootIfFirst(ulong estimate);
    // The same for an engine that sizes its progress figure by its own
    // work: the figure and its maximum are left as they stand.
    void ReportRootIfFirstKeepingProgress();
    // The progress figure is shown in passes. A pass is one maximum and the
    // figures shown against it, from the start of a phase (BeginPhase) or
    // of a pass (the calls below) on: within a pass the figure never goes
    // back, and a new maximum starts a new pass (the display is reset
    // first when a figure was shown under the old one), never replaces the
    // maximum of a pass that is showing.
    //
    // A pass counted in the engine's own units of work (blocks, clusters,
    // sectors, records) up to `max`: the engine shows its figure; entries
    // reported meanwhile leave it as it stands. The figure starts at `start`.
    void BeginProgressPass(ulong max, ulong start = 0);
    // A pass that ran to its end shows its maximum (not when it was stopped).
    void EndProgressPass();
    // For an engine that shows a pass's figure its own way: the display is
    // reset before the pass sets its maximum when a figure was shown since
    // the last reset, so that the new maximum starts a pass of its own.
    void ResetProgressIfShown();
    // What a listing pass counts: the entries it reports (each moves the
    // figure one step), or units the engine steps itself (StepProgress: a
    // folder or a record listed with its entries), which entries leave as
    // they stand.
    enum class ListingSteps : std::uint8_t { Entries, Units };
    // A listing counted against `max`, taken from what the volume gave
    // (records, folders or candidates found): from here on the figure stays
    // below the maximum, whatever the estimate, until EndListingProgress
    // shows the maximum because the listing has ended (not when it was
    // stopped or listed nothing).
    void BeginListingProgress(ulong max, ListingSteps steps = ListingSteps::Entries);
    void EndListingProgress();
    // One step of the figure (held below the listing's maximum when one is
    // in force); returns the figure shown.
    std::uint32_t StepProgress();
    // One unit of a listing counted in units (ListingSteps::Units) listed:
    // a step of its figure. Nothing while no such listing is in force, so
    // that a routine shared by several passes may call it in each.
    void StepListedUnit();
    // A step of work that a figure counted in entries counts beside them (a
    // folder's cluster a walk reads): a step of it, except in a pass that
    // counts its own units, which this leaves as it stands.
    void StepWalkedWork();
    // A figure an engine counts itself, as it may be shown: held below the
    // listing's maximum while one is in force.
    ulong HeldProgress(ulong position) const;
    // The volume's root folder could not be read whole: the result root
    // carries the "partly unreadable" flag (now, or when it is made) and is
    // counted once per scan among the partly unreadable entries.
    void FlagRootPartlyUnreadable();
    // At a scan's end: a root flagged partly unreadable is shown even when
    // nothing else could be listed (its folder lies past a cut or in a bad
    // sector), so that the loss is named and not taken for an empty volume.
    void ReportFlaggedRootIfNothingListed();
    // The volume's file system reaches to `volumeEnd` (sectors as `source`
    // numbers them, exclusive); when the source ends before it, the missing
    // part goes to the scan's record of unreadable ranges with the reason a
    // read there gives, and from then on (until the counters are cleared as
    // a new scan clears them) ReportEntry flags partly unreadable every file
    // whose units (GetFileUnits) reach into it. True when the source ends
    // early.
    bool NoteSourceEndsEarly(SourceVolume& source, std::uint64_t volumeEnd);
    // NoteSourceEndsEarly found the source to end before the volume in this
    // scan.
    bool SourceEndsEarly() const { return m_sourceEnd != UINT64_MAX; }
    // The units (as GetFileUnits gives them) that hold the first `bytes`
    // bytes of a file reach past the source's end, or end at it short of
    // those bytes (an engine cuts a run there). False while the source
    // holds the whole volume. Engines whose files are not read through
    // GetFileUnits flag their entries with it before ReportEntry.
    bool UnitsReachPastSourceEnd(const FileUnits& units, std::uint64_t bytes) const;

    // Phase bracket: sets the phase text "Phase <i> of <n>" and the graph mode
    // and resets the progress display. A critical phase (one that searches
    // the volume's own structures) says so in the activity line and starts
    // its progress at 1 of `criticalMax`. Every phase, critical or not,
    // stays stoppable: its loops poll StopRequested() at bounded steps.
    void BeginPhase(int index, int count, int graphMode, bool critical = false, ulong criticalMax = 0);
    void EndCriticalPhase();
    // A phase whose work runs in several passes: the passes from here on
    // are part `part` (from 0) of `parts` of the phase's figure, which they
    // share. Named before the part's pass begins (BeginProgressPass,
    // BeginListingProgress); a part with nothing to count is named as well,
    // so that the figure moves on to it.
    void BeginPhasePart(int part, int parts);
    // The same with a share of the phase's figure in percent, for passes of
    // unlike length. Passes that follow one part and name none share what
    // is left of it.
    void BeginPhaseShare(int fromPercent, int toPercent);

    // Runs `report`, the pass that lists what a search found, also after a
    // stop asked for during the search: that stop is taken back for the
    // pass and restored afterwards, so that the scan still ends as stopped.
    // After such a stop the pass gets kReportGraceMs: from then on
    // StopRequested() holds again on this thread and the pass ends with what
    // it listed by then. A stop asked for during the pass ends it.
    void ReportFoundDespiteStop(const std::function<void()>& report);

    // Shows the notice, waits, closes it and runs the deep scan from a clean
    // state. A stop during the wait ends here without a deep scan.
    void SwitchToDeepScan();

    // The engine class's translation of an engine text. lupdate reads the
    // calls as tr() (scripts/update-translations), so a text stands in the
    // catalogues under the class whose function writes it: the engine's, or
    // ScanEngine's, which this falls back to.
    QString trEngine(const char* text) const;

private:
    FoundEntrySink* m_sink = nullptr;
    int m_switchNoticeMs = 2000;
    bool m_rootUnreadable = false;   // FlagRootPartlyUnreadable ran in this scan
    ulong m_listingMax = 0;          // BeginListingProgress's maximum; 0 when none is in force
    // The pass showing, as the engine's own signals tell it (emitted on the
    // scan thread only): its maximum (0 until one is set after a reset),
    // whether a figure was shown in it, and whether the entries ReportEntry
    // reports move its figure.
    struct ShownPass {
        ulong max = 0;
        bool figureShown = false;
        bool entriesStep = true;
    };
    ShownPass m_pass;
    PhaseFigure m_figure;
    // Where NoteSourceEndsEarly found the source to end (UINT64_MAX: the
    // source holds the whole volume).
    std::uint64_t m_sourceEnd = UINT64_MAX;
    bool reachesPastSourceEnd(const FoundEntryRecord& record);
    // Counts and creates the result root (the first report of a scan).
    void createResultRoot();
    // The deep scan a quick scan turned into keeps that flag through the
    // first clearing of the counters at its own start.
    bool m_carryRootFlag = false;
};

// The folder a location scan lists (mode 1 My Documents, 2 Desktop, 3 the
// chosen path) and its path components below the current drive's mount
// point. Engines find the folder by walking the volume's own directories
// from its root along `components`; nullopt when the folder does not lie on
// the current drive or the drive has no mount point.
struct LocationFolder {
    QString path;              // cleaned absolute path of the folder
    QStringList components;    // empty for the volume's root
};
std::optional<LocationFolder> ResolveLocationFolder(std::uint8_t mode, const QString& chosenPath);
