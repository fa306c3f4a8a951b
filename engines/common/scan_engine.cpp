#include "engines/common/scan_engine.h"

#include "core/global_app.h"
#include "core/unreadable_ranges.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <utility>

ScanEngine::ScanEngine(QObject* parent)
    : QObject(parent),
      m_figure({[this] { Q_EMIT PhaseFigureReset(); }, [this](ulong max) { Q_EMIT PhaseFigureMaximum(max); },
                [this](ulong value) { Q_EMIT PhaseFigureValue(value); }})
{
    // The pass showing is followed through the engine's own signals, also
    // those a helper (the carved-file reporter) emits in its name.
    const auto direct = Qt::DirectConnection;
    connect(this, &ScanEngine::ResetProgress, this, [this] {
        m_pass = ShownPass{};
        m_figure.engineReset(GlobalAppInstance().scan.PhaseText, !StopRequested());
    }, direct);
    connect(this, &ScanEngine::SetMaxProgressValue, this, [this](ulong max) {
        m_pass.max = max;
        m_figure.engineMaximum(max, GlobalAppInstance().scan.PhaseText);
    }, direct);
    connect(this, &ScanEngine::SetProgressValue, this, [this](ulong value) {
        m_pass.figureShown = true;
        m_figure.engineValue(value);
    }, direct);
}

ScanEngine::~ScanEngine() = default;

FileDataStatus ScanEngine::StreamFoundFile(FoundEntryRecord&, const DataWriter&)
{
    return {};
}

FileDataStatus ScanEngine::StreamCut(std::uint64_t byteCount, const DataWriter& write,
                                     const std::function<FileDataStatus(const DataWriter&)>& stream)
{
    std::uint64_t left = byteCount;
    bool cut = false;
    FileDataStatus st = stream([&](const std::uint8_t* data, std::size_t bytes) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, bytes));
        if (n > 0 && !write(data, n))
            return false;
        left -= n;
        cut = left == 0;
        return !cut;
    });
    // Ended by the cut, not by the writer.
    if (cut) {
        st.aborted = false;
        st.bytes = byteCount;
    }
    return st;
}

FileDataStatus ScanEngine::StreamRecoveredFile(FoundEntryRecord& entry, std::uint64_t byteCount,
                                               const DataWriter& write, const UnreadableSector&)
{
    return StreamCut(byteCount, write, [&](const DataWriter& cutWrite) { return StreamFoundFile(entry, cutWrite); });
}

QString ScanEngine::RecoveredFileName(const FoundEntryRecord&, const QString& name) const
{
    return name;
}

FileUnits ScanEngine::GetFileUnits(FoundEntryRecord&, bool)
{
    return {};
}

bool ScanEngine::ReadUnitSectors(std::uint64_t, std::uint32_t, void*)
{
    return false;
}

void FileUnits::append(std::uint64_t firstSector, std::uint64_t count, bool sparse)
{
    if (!runs.empty()) {
        UnitRun& last = runs.back();
        if (last.sparse == sparse &&
            (sparse || last.firstSector + last.units * sectorsPerUnit == firstSector)) {
            last.units += count;
            return;
        }
    }
    runs.push_back({firstSector, count, sparse});
}

namespace {

// While a listing pass runs after a stop (ReportFoundDespiteStop), the time
// at which that stop takes effect again on this thread; 0 otherwise.
thread_local qint64 t_stopGraceEnd = 0;

// The "<count> Entries Found" text of the engine reporting on this thread,
// kept in one buffer: the translation is looked up once per scan, not per
// entry, and the text reuses its buffer while no receiver holds a copy.
struct EntriesFoundText {
    const void* engine = nullptr;
    QString suffix;
    QString text;
};
thread_local EntriesFoundText t_entriesFound;

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

bool ScanEngine::StopRequested()
{
    if (GlobalAppInstance().scan.StopRequested.load(std::memory_order_relaxed) != 0)
        return true;
    return t_stopGraceEnd != 0 && monotonicMs() >= t_stopGraceEnd;
}

QString ScanEngine::trEngine(const char* text) const
{
    // Under the engine class's own name first, then under each base class's
    // (the texts written in ScanEngine's own functions stand under
    // "ScanEngine" in the catalogues).
    const QString source = QString::fromUtf8(text);
    for (const QMetaObject* meta = metaObject(); meta; meta = meta->superClass()) {
        const QString translated = QCoreApplication::translate(meta->className(), text);
        if (translated != source || meta == &ScanEngine::staticMetaObject)
            return translated;
    }
    return source;
}

void ScanEngine::ClearFoundCounters(bool keepRootFlag)
{
    ScanState& scan = GlobalAppInstance().scan;
    m_listingMax = 0;
    // What a pass of an earlier scan set is no maximum of this one's; the
    // figure it showed stays on the display until the next reset.
    m_pass.max = 0;
    m_pass.entriesStep = true;
    scan.FoundEntryCount = 0;
    scan.FoundFolderCount = 0;
    scan.FoundFileCount = 0;
    scan.FoundBytes = 0;
    // A root already known to be partly unreadable stays so, counted once.
    const bool sameScan = keepRootFlag || m_carryRootFlag;
    const bool root = sameScan && m_rootUnreadable;
    m_carryRootFlag = false;
    scan.PartlyUnreadableCount = root ? 1 : 0;
    m_rootUnreadable = root;
    // So does a source found to end early.
    if (!sameScan)
        m_sourceEnd = UINT64_MAX;
}

bool ScanEngine::NoteSourceEndsEarly(SourceVolume& source, std::uint64_t volumeEnd)
{
    const std::optional<SourceVolume::MissingEnd> missing = source.MissingVolumeEnd(volumeEnd);
    if (!missing)
        return false;
    RecordUnreadable(missing->start, volumeEnd - missing->start, missing->reason);
    m_sourceEnd = std::min(m_sourceEnd, missing->start);
    return true;
}

bool ScanEngine::reachesPastSourceEnd(const FoundEntryRecord& record)
{
    if (!SourceEndsEarly() || record.isFolder() || record.size == 0)
        return false;
    FoundEntryRecord copy = record;
    return UnitsReachPastSourceEnd(GetFileUnits(copy, false), record.size);
}

bool ScanEngine::UnitsReachPastSourceEnd(const FileUnits& units, std::uint64_t bytes) const
{
    if (!SourceEndsEarly() || bytes == 0 || units.kind != FileUnits::Kind::Units || units.sectorsPerUnit == 0)
        return false;
    // Only the units that hold the file's bytes count. Units that end
    // before the file's do at the source's end when the engine cut them
    // there.
    const std::uint64_t unitBytes = std::uint64_t{units.sectorsPerUnit} * 512;
    std::uint64_t left = (bytes + unitBytes - 1) / unitBytes;
    std::uint64_t lastEnd = 0;
    for (const UnitRun& run : units.runs) {
        if (left == 0)
            break;
        const std::uint64_t n = std::min(run.units, left);
        left -= n;
        if (run.sparse)
            continue;
        lastEnd = units.sectorBase + run.firstSector + n * units.sectorsPerUnit;
        if (lastEnd > m_sourceEnd)
            return true;
    }
    return left > 0 && lastEnd == m_sourceEnd;
}

void ScanEngine::FlagRootPartlyUnreadable()
{
    if (m_rootUnreadable)
        return;
    m_rootUnreadable = true;
    ScanState& scan = GlobalAppInstance().scan;
    ++scan.PartlyUnreadableCount;
    // Made already: flagged now; otherwise ReportRootIfFirst flags it.
    if (scan.FoundEntryCount.load() != 0 && m_sink)
        m_sink->FlagResultRoot(kEntryPartlyUnreadable);
}

void ScanEngine::ReportFlaggedRootIfNothingListed()
{
    if (m_rootUnreadable && GlobalAppInstance().scan.FoundEntryCount.load() == 0)
        ReportRootIfFirstKeepingProgress();
}

void ScanEngine::ResetProgressIfShown()
{
    if (m_pass.figureShown)
        Q_EMIT ResetProgress();
}

void ScanEngine::BeginProgressPass(ulong max, ulong start)
{
    ResetProgressIfShown();
    m_listingMax = 0;
    Q_EMIT SetMaxProgressValue(max);
    m_pass.entriesStep = false;
    GlobalAppInstance().scan.ProgressPosition = static_cast<std::uint32_t>(std::min<ulong>(start, UINT32_MAX));
}

void ScanEngine::EndProgressPass()
{
    if (m_pass.max == 0 || StopRequested())
        return;
    GlobalAppInstance().scan.ProgressPosition = static_cast<std::uint32_t>(std::min<ulong>(m_pass.max, UINT32_MAX));
    Q_EMIT SetProgressValue(m_pass.max);
}

void ScanEngine::BeginListingProgress(ulong max, ListingSteps steps)
{
    ResetProgressIfShown();
    m_listingMax = std::max<ulong>(max, 2);
    Q_EMIT SetMaxProgressValue(m_listingMax);
    m_pass.entriesStep = steps == ListingSteps::Entries;
    GlobalAppInstance().scan.ProgressPosition = 1;
    Q_EMIT SetProgressValue(1);
}

void ScanEngine::EndListingProgress()
{
    const ulong max = std::exchange(m_listingMax, 0);
    // The pass is over: entries reported after it do not take its figure
    // past the maximum.
    m_pass.entriesStep = false;
    ScanState& scan = GlobalAppInstance().scan;
    if (max == 0 || scan.FoundEntryCount.load() == 0 || StopRequested())
        return;
    Q_EMIT SetMaxProgressValue(max);
    scan.ProgressPosition = static_cast<std::uint32_t>(std::min<ulong>(max, UINT32_MAX));
    Q_EMIT SetProgressValue(max);
}

ulong ScanEngine::HeldProgress(ulong position) const
{
    return m_listingMax != 0 && position >= m_listingMax ? m_listingMax - 1 : position;
}

std::uint32_t ScanEngine::StepProgress()
{
    ScanState& scan = GlobalAppInstance().scan;
    std::uint32_t position = ++scan.ProgressPosition;
    if (m_listingMax != 0 && position >= m_listingMax) {
        position = static_cast<std::uint32_t>(std::min<ulong>(m_listingMax - 1, UINT32_MAX));
        scan.ProgressPosition = position;
    }
    Q_EMIT SetProgressValue(position);
    return position;
}

void ScanEngine::StepListedUnit()
{
    if (m_listingMax != 0 && !m_pass.entriesStep)
        StepProgress();
}

void ScanEngine::StepWalkedWork()
{
    if (m_pass.entriesStep)
        StepProgress();
}

void ScanEngine::ReportRootIfFirst(ulong estimate)
{
    ScanState& scan = GlobalAppInstance().scan;
    if (scan.FoundEntryCount.load() != 0)
        return;
    if (m_listingMax != 0) {
        Q_EMIT SetMaxProgressValue(m_listingMax);
        createResultRoot();
        return;
    }
    // A pass counted in the engine's own units keeps its maximum and its
    // figure; otherwise the estimate starts a pass counted in entries.
    if (m_pass.max != 0 && !m_pass.entriesStep) {
        createResultRoot();
        return;
    }
    ResetProgressIfShown();
    Q_EMIT SetMaxProgressValue(estimate);
    scan.ProgressPosition = 1;
    Q_EMIT SetProgressValue(1);
    createResultRoot();
}

void ScanEngine::ReportRootIfFirstKeepingProgress()
{
    if (GlobalAppInstance().scan.FoundEntryCount.load() == 0)
        createResultRoot();
}

void ScanEngine::createResultRoot()
{
    ScanState& scan = GlobalAppInstance().scan;
    // The root counts as one folder of the result.
    ++scan.FoundEntryCount;
    ++scan.FoundFolderCount;
    if (m_sink) {
        m_sink->CreateResultRoot(scannerCode());
        if (m_rootUnreadable)
            m_sink->FlagResultRoot(kEntryPartlyUnreadable);
    }
    Q_EMIT SetStatusMsg(false);
}

void ScanEngine::ReportEntry(FoundEntryRecord& record, const QString& name, ulong estimate)
{
    ScanState& scan = GlobalAppInstance().scan;
    ReportRootIfFirst(estimate);
    // Only the root stands before this entry (made now, or before it).
    const bool first = scan.FoundEntryCount.load() == 1;
    const std::uint32_t count = ++scan.FoundEntryCount;
    if (record.isFolder()) {
        ++scan.FoundFolderCount;
    } else {
        ++scan.FoundFileCount;
        scan.FoundBytes += record.size;
    }
    if (!(record.flags & kEntryPartlyUnreadable) && reachesPastSourceEnd(record))
        record.flags |= kEntryPartlyUnreadable;
    if (record.flags & kEntryPartlyUnreadable)
        ++scan.PartlyUnreadableCount;
    if (m_sink)
        m_sink->AddFoundEntry(record, name, scannerCode());
    // In a pass counted in other units the engine moves the figure itself.
    if (m_pass.entriesStep)
        StepProgress();
    Q_EMIT SetStatusMsg(false);
    EntriesFoundText& info = t_entriesFound;
    if (first || info.engine != this) {
        info.engine = this;
        info.suffix = QLatin1Char(' ') + trEngine("Entries Found");
        info.text = QString();
    }
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    const qsizetype digitCount = end - digits;
    const qsizetype length = digitCount + info.suffix.size();
    // The suffix stays in place behind digits of the same count: only the
    // digits are written, unless the length changes or a receiver still
    // holds the last text (which is then left as it was).
    if (info.text.size() != length || !info.text.isDetached()) {
        info.text.resize(length);
        std::copy_n(info.suffix.constData(), info.suffix.size(), info.text.data() + digitCount);
    }
    QChar* units = info.text.data();
    for (qsizetype i = 0; i < digitCount; ++i)
        units[i] = QLatin1Char(digits[i]);
    Q_EMIT ProcessInfo(info.text);
}

void ScanEngine::BeginPhase(int index, int count, int graphMode, bool critical, ulong criticalMax)
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.PhaseText = trEngine("Phase %1 of %2").arg(index).arg(count);
    app.ui.GraphMode = graphMode;
    m_figure.beginPhase();
    Q_EMIT ResetProgress();
    if (!critical)
        return;
    Q_EMIT ProcessInfo(trEngine("Searching Critical Information"));
    Q_EMIT SetMaxProgressValue(criticalMax);
    Q_EMIT SetProgressValue(1);
}

void ScanEngine::RestartPhaseFigure()
{
    m_figure.restart();
}

void ScanEngine::EndPhaseFigure()
{
    m_figure.finish(!StopRequested());
}

void ScanEngine::BeginPhasePart(int part, int parts)
{
    m_figure.beginPart(part, parts);
}

void ScanEngine::BeginPhaseShare(int fromPercent, int toPercent)
{
    m_figure.beginShare(fromPercent, toPercent);
}

void ScanEngine::EndCriticalPhase()
{
    Q_EMIT ProcessInfo(QString());
}

void ScanEngine::ReportFoundDespiteStop(const std::function<void()>& report)
{
    ScanState& scan = GlobalAppInstance().scan;
    const bool stopped = scan.StopRequested.exchange(0) != 0;
    // The stop was asked for already: the pass lists for a short while and
    // then ends as stopped, so that the scan still returns within about a
    // second of Stop.
    const qint64 previousGrace = t_stopGraceEnd;
    if (stopped)
        t_stopGraceEnd = monotonicMs() + kReportGraceMs;
    report();
    t_stopGraceEnd = previousGrace;
    if (stopped)
        scan.StopRequested = 1;
}

void ScanEngine::SwitchToDeepScan()
{
    ScanState& scan = GlobalAppInstance().scan;
    scan.QuickScanFlag = 0;
    scan.DeepScanFlag = 1;
    Q_EMIT ShowSwitchToDeepScanMode();
    // A fixed pause that keeps the notice readable; it sleeps instead of
    // spinning the event loop, and a stop during it cancels the switch.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < m_switchNoticeMs && !StopRequested())
        QThread::msleep(std::min<qint64>(50, m_switchNoticeMs - waited.elapsed()));
    Q_EMIT ShowSwitchToDeepScanModeClose();
    if (StopRequested())
        return;
    // The deep scan goes on with this scan: a root the quick scan could not
    // read whole stays flagged, also when the deep scan never reads it.
    const bool rootUnreadable = m_rootUnreadable;
    Reset();
    Init();
    if (rootUnreadable)
        FlagRootPartlyUnreadable();
    // Engines whose deep scan clears its counters at its start (exFAT, ext,
    // HFS+) keep the flag through that clearing.
    m_carryRootFlag = rootUnreadable;
    // Init cleared the image-source member: from here on an image source is
    // read through the sector entry point, which serves the image itself.
    AttachSource(false);
    scan.SignatureSearchEnabled = 1;
    DeepScan();
    m_carryRootFlag = false;
}

std::optional<LocationFolder> ResolveLocationFolder(std::uint8_t mode, const QString& chosenPath)
{
    QString path = chosenPath;
    if (mode == 2)
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    else if (mode == 1)
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node || !node->volume || node->volume->rootPath.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QString root = QDir::cleanPath(node->volume->rootPath);
    LocationFolder out;
    out.path = QDir::cleanPath(path);
    QString relative;
    if (out.path == root)
        relative.clear();
    else if (root == QLatin1String("/") && out.path.startsWith(u'/'))
        relative = out.path.mid(1);
    else if (out.path.startsWith(root + u'/'))
        relative = out.path.mid(root.size() + 1);
    else
        return std::nullopt;
    out.components = relative.split(u'/', Qt::SkipEmptyParts);
    return out;
}
