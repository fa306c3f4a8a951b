/*
 * Turns accepted carve results into file entries, sorts them into folders by extension and hands
 * them to the engine's sink while keeping the global scan counters. A result becomes a node first;
 * NTFS and FAT nodes wait in a queue for one pass, while exFAT and ext nodes are reported at once.
 * Both paths meet in chooseFolder, reportFile and reportEntry, but the queued pass numbers entries
 * downwards and the immediate one upwards. A map of byte ranges already counted keeps overlapping
 * files from adding the same bytes to the found total twice, so it has to be reset together with
 * the folders for a new scan.
 */
#include "carving/raw_data_report.h"

#include "core/global_app.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

namespace {

// Longest name the store keeps whole.
constexpr qsizetype kMaxNameUnits = 255;

// The texts written here stand in the catalogues under the class name of
// each engine that hands its name over as the translation context.
[[maybe_unused]] const char* const kEngineTexts[] = {
    QT_TRANSLATE_NOOP("CDosPartition", "Raw Data"), QT_TRANSLATE_NOOP("CDosPartition", "Entries Found"),
    QT_TRANSLATE_NOOP("NTFileSys", "Raw Data"),     QT_TRANSLATE_NOOP("NTFileSys", "Entries Found"),
    QT_TRANSLATE_NOOP("CexFAT", "Raw Data"),        QT_TRANSLATE_NOOP("CexFAT", "Entries Found"),
    QT_TRANSLATE_NOOP("LinuxFileSys", "Raw Data"),  QT_TRANSLATE_NOOP("LinuxFileSys", "Entries Found"),
};

} // namespace

// An empty hint leaves the name unset, and reportFile then builds one from the start cluster.
CarvedFileNode MakeCarvedFileNode(CarvingEngine engine, const QString& extension, const CarveResult& result,
                                  const QString& nameHint, std::uint64_t startCluster)
{
    CarvedFileNode node;
    // The cut comes before the folder is chosen, so on NTFS two extensions that agree in their
    // first 8 units share a folder.
    node.extension = extension.left(engine == CarvingEngine::Ntfs ? 8 : 14);
    node.startCluster = startCluster;
    node.size = result.size;
    node.date = result.date;
    node.region = result.region;
    node.cameraCodeSet = (result.kindBits & CarveResult::kCameraCodeSet) != 0;
    node.cameraCode = result.cameraCode;
    node.partlyRecovered = result.cutAtVolumeEnd;
    node.startSector = result.startSector;
    if (!nameHint.isEmpty()) {
        QString hint = nameHint;
        hint.replace(QLatin1Char('\\'), QLatin1Char('-'));
        hint.replace(QLatin1Char('/'), QLatin1Char('-'));
        hint.replace(QLatin1Char(':'), QLatin1Char('-'));
        // The store keeps a name up to its first NUL: one inside the hint
        // would cut the extension off (saving writes NUL as '_' too).
        hint.replace(QChar(0), QLatin1Char('_'));
        // Built from the extension as already cut, so it has at most 15 units. With "JPEG" it has
        // 5, and a hint of 300 units keeps its last 250, which makes 255 in all.
        const QString suffix = QLatin1Char('.') + node.extension;
        // A long hint keeps its end (the picture size and start sector).
        if (hint.size() + suffix.size() > kMaxNameUnits)
            hint = hint.right(kMaxNameUnits - suffix.size());
        node.name = hint + suffix;
    }
    return node;
}

// The sink is held by reference, and the context and id counter as bare pointers, so all three
// must outlive the reporter.
RawDataReporter::RawDataReporter(CarvingEngine engine, FoundEntrySink& sink, const char* translationContext,
                                 std::uint32_t* nextEntryId, QObject* parent)
    : QObject(parent), m_engine(engine), m_sink(sink), m_context(translationContext), m_nextEntryId(nextEntryId)
{
}

int RawDataReporter::scannerCode() const
{
    switch (m_engine) {
    case CarvingEngine::Ntfs: return kScannerNtfs;
    case CarvingEngine::Fat: return kScannerFat;
    case CarvingEngine::ExFat: return kScannerExFat;
    case CarvingEngine::Ext: return kScannerExt;
    }
    return kScannerFat;
}

std::uint8_t RawDataReporter::fsCode() const
{
    switch (m_engine) {
    case CarvingEngine::Ntfs: return kEntryNtfs;
    case CarvingEngine::Fat: return kEntryFat;
    case CarvingEngine::ExFat: return kEntryExFat;
    case CarvingEngine::Ext: return kEntryExt;
    }
    return kEntryFat;
}

// The count includes folders and the result root, not just files.
QString RawDataReporter::progressText() const
{
    return QString::number(GlobalAppInstance().scan.FoundEntryCount.load()) + QLatin1Char(' ') +
           QCoreApplication::translate(m_context, "Entries Found");
}

// The allocation map and the engine's id counter stay as they are, as do the global scan counters;
// a caller that starts a scan on another volume has to set a new map.
void RawDataReporter::reset()
{
    m_queue.clear();
    m_folders.clear();
    m_exFatRootMade = false;
    m_exFatRootId = 0;
    m_counted.clear();
}

// Asks the map once for each unit the range touches, so the cost grows with the length of the
// range. With firstUnit 2 at byte 1000, units of 100 bytes and endUnit 5, the range 1050 to 1250
// takes 50 bytes of unit 2, 100 of unit 3 and 50 of unit 4; if only unit 3 is allocated the result
// is 100.
std::uint64_t AllocatedUnits::allocatedBytes(std::uint64_t first, std::uint64_t end) const
{
    if (!allocated || unitBytes == 0 || endUnit <= firstUnit || end <= first || end <= firstByte)
        return 0;
    const std::uint64_t units = endUnit - firstUnit;
    // The division tests for overflow before multiplying; a map that would reach past the 64-bit
    // range ends at its top instead.
    const std::uint64_t mapEnd = units > (UINT64_MAX - firstByte) / unitBytes ? UINT64_MAX : firstByte + units * unitBytes;
    first = std::max(first, firstByte);
    end = std::min(end, mapEnd);
    std::uint64_t bytes = 0;
    for (std::uint64_t at = first; at < end;) {
        const std::uint64_t index = (at - firstByte) / unitBytes;
        const std::uint64_t unitEnd = firstByte + (index + 1) * unitBytes;
        const std::uint64_t stop = std::min(end, unitEnd);
        if (allocated(firstUnit + index))
            bytes += stop - at;
        at = stop;
    }
    return bytes;
}

std::uint64_t RawDataReporter::claimUncountedBytes(std::uint64_t startSector, std::uint64_t size)
{
    // Without a usable byte position the size counts whole and no range is marked, so a later file
    // over the same bytes counts them again.
    if (startSector == CarveResult::kUnknownStart || size == 0 || startSector > UINT64_MAX / 512)
        return size;
    const std::uint64_t first = startSector * 512;
    return cover(first, size > UINT64_MAX - first ? UINT64_MAX : first + size, true);
}

std::uint64_t RawDataReporter::holdListedBytes(std::uint64_t firstByte, std::uint64_t size)
{
    if (size == 0)
        return 0;
    const std::uint64_t end = size > UINT64_MAX - firstByte ? UINT64_MAX : firstByte + size;
    // The bytes counted before are the free ones less those that cover() finds new. For 1000 bytes
    // with 200 allocated, free is 800; if earlier files cover 300 of these, cover() gives 500 and
    // the result is 300. The min() keeps the unsigned subtraction from wrapping.
    const std::uint64_t free = (end - firstByte) - m_allocated.allocatedBytes(firstByte, end);
    return free - std::min(free, cover(firstByte, end, true));
}

// With 100-200 and 300-400 counted, covering 150-350 finds one gap, 200-300, so it returns up to
// 100 and leaves the single range 100-400.
std::uint64_t RawDataReporter::cover(std::uint64_t first, std::uint64_t end, bool leaveOutAllocated)
{
    // The new bytes are the gaps the earlier ranges leave in [first, end),
    // less what of them lies in allocated units; the ranges that meet
    // [first, end) merge into one.
    std::uint64_t uncounted = 0;
    std::uint64_t at = first;
    // Merging moves end outwards, so the original end is kept to stop gaps from being counted
    // beyond the range asked for.
    const std::uint64_t claimEnd = end;
    const auto takeGap = [&](std::uint64_t gapEnd) {
        if (gapEnd > at)
            uncounted += (gapEnd - at) - (leaveOutAllocated ? m_allocated.allocatedBytes(at, gapEnd) : 0);
    };
    // The ranges are disjoint, so only the one just before can reach into the new range from the
    // left. Ranges that merely touch are joined too, which keeps the map small.
    auto it = m_counted.upper_bound(first);
    if (it != m_counted.begin() && std::prev(it)->second >= first)
        --it;
    while (it != m_counted.end() && it->first <= end) {
        takeGap(std::min(claimEnd, it->first));
        // at only moves forward and never past claimEnd; it marks how far the new range has been
        // dealt with.
        at = std::max(at, std::min(claimEnd, it->second));
        first = std::min(first, it->first);
        end = std::max(end, it->second);
        it = m_counted.erase(it);
    }
    takeGap(claimEnd);
    // Any range that began at this key was erased in the loop, so the insertion cannot collide
    // with an old entry.
    m_counted.emplace(first, end);
    return uncounted;
}

// Does nothing once any entry has been counted, so a scan that already listed something gets no
// second result root.
void RawDataReporter::makeResultRootIfNeeded()
{
    ScanState& scan = GlobalAppInstance().scan;
    if (scan.FoundEntryCount.load() != 0)
        return;
    // Engines that report at once leave the progress bar alone; the others set its maximum and
    // start it at 1 below, and reportEntry then moves it one step per entry.
    if (immediate()) {
        scan.FoundFolderCount += 1;
        scan.FoundEntryCount = 1;
        m_sink.CreateResultRoot(scannerCode());
        Q_EMIT SetStatusMsg(false);
        Q_EMIT ProcessInfo(progressText());
        return;
    }
    Q_EMIT SetMaxProgressValue(100000);
    scan.ProgressPosition = 1;
    Q_EMIT SetProgressValue(1);
    scan.FoundEntryCount += 1;
    scan.FoundFolderCount += 1;
    m_sink.CreateResultRoot(scannerCode());
    Q_EMIT SetStatusMsg(false);
}

// The counters go up before the signals are sent, so the progress text already includes this
// entry. Folders add nothing to the found bytes.
void RawDataReporter::reportEntry(FoundEntryRecord& record, const QString& name, bool advanceProgress,
                                  std::uint64_t countedBytes)
{
    ScanState& scan = GlobalAppInstance().scan;
    scan.FoundEntryCount += 1;
    if (record.isFolder()) {
        scan.FoundFolderCount += 1;
    } else {
        scan.FoundFileCount += 1;
        scan.FoundBytes += countedBytes;
    }
    m_sink.AddFoundEntry(record, name, scannerCode());
    Q_EMIT SetStatusMsg(false);
    Q_EMIT ProcessInfo(progressText());
    if (advanceProgress) {
        const std::uint32_t position = ++scan.ProgressPosition;
        Q_EMIT SetProgressValue(position);
    }
}

// Goes through the folders in the order they were made. When "JPEG" is full, the name sought
// becomes "JPEG1" and the same pass goes on, which works because a follow-up folder is appended
// after the full one. Keep m_folders in that order.
template <typename NewId, typename BeforeCreate>
std::uint32_t RawDataReporter::chooseFolder(const QString& extension, std::uint32_t rootId, NewId newId,
                                            BeforeCreate beforeCreate, bool advanceProgress)
{
    // On exFAT "jpg" and "JPG" get separate folders; the other engines put them together.
    const Qt::CaseSensitivity cs = m_engine == CarvingEngine::ExFat ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString text = extension;
    int k = 0;
    for (Folder& folder : m_folders) {
        if (folder.name.compare(text, cs) != 0)
            continue;
        // As the file that opens a folder is counted only on ext, a folder ends up with 10001
        // files on NTFS, 2501 on FAT and exFAT, and 2500 on ext.
        if (folder.fileCount < folderCapacity()) {
            folder.fileCount += 1;
            return folder.id;
        }
        ++k;
        text = extension + QString::number(k);
    }
    // Must run before newId(): in reportOne it may create the "Raw Data" folder, which takes the
    // next id for itself.
    beforeCreate();
    Folder folder;
    folder.name = text;
    folder.id = newId();
    // The file that opens a folder is not counted in it, except on ext.
    folder.fileCount = m_engine == CarvingEngine::Ext ? 1 : 0;
    // The caller passed rootId before beforeCreate() could make the root, so for the first folder
    // the argument is out of date and the member has to be read again.
    rootId = immediate() ? m_exFatRootId : rootId;
    m_folders.push_back(folder);
    FoundEntryRecord record;
    record.flags = kEntryCarved;
    record.attributes = kAttrFolder;
    record.parentId = rootId;
    record.id = folder.id;
    record.startLocation = folder.id;
    record.fsCode = fsCode();
    reportEntry(record, text, advanceProgress);
    return folder.id;
}

void RawDataReporter::reportFile(const CarvedFileNode& node, std::uint32_t folderId, std::uint32_t id,
                                 bool advanceProgress)
{
    FoundEntryRecord record;
    record.flags = kEntryCarved;
    // A file cut at the end of its volume holds only its first part.
    if (node.partlyRecovered)
        record.flags |= kEntryPartlyUnreadable;
    record.attributes = kAttrFile;
    record.parentId = folderId;
    record.id = id;
    record.startLocation = node.startCluster;
    record.size = node.size;
    record.createTime = node.date;
    record.cameraCode = node.cameraCode;
    if (node.cameraCodeSet)
        record.kindBits = static_cast<std::uint8_t>(record.kindBits | CarveResult::kCameraCodeSet);
    record.fsCode = fsCode();
    // A region equal to the default one means there is none, and the record then gets no extra
    // data.
    if (node.region != PreviewRegion{}) {
        record.extraKind = kExtraPreviewRegion;
        record.previewRegion = std::make_shared<const PreviewRegion>(node.region);
    }
    // Without a hint, a JPEG at cluster 1234 is named "1234.JPEG".
    const QString name = node.name ? *node.name : QString::number(node.startCluster) + QLatin1Char('.') + node.extension;
    // The record keeps the full size; only the bytes no earlier file covers go to the found total.
    // Claiming them also marks them, so call this once per file.
    reportEntry(record, name, advanceProgress, claimUncountedBytes(node.startSector, node.size));
}

// Ids count down from NextSyntheticFolderId. Starting at 1000, the root takes 1000, the first
// folder 999 and its file 998; a second file of that extension takes 997, and 996 is stored for
// the next user.
void RawDataReporter::reportQueued()
{
    ScanState& scan = GlobalAppInstance().scan;
    const auto rootId = static_cast<std::uint32_t>(scan.NextSyntheticFolderId);
    std::uint32_t counter = rootId - 1;
    bool first = true;
    while (!m_queue.empty()) {
        // Tested before each node, so entries already reported stay in the store after a stop.
        if (scan.StopRequested.load() != 0) {
            m_queue.clear();
            break;
        }
        const CarvedFileNode node = std::move(m_queue.front());
        m_queue.pop_front();
        // The "Raw Data" folder is made with the first node, so an empty queue adds no entries.
        if (first) {
            first = false;
            makeResultRootIfNeeded();
            FoundEntryRecord root;
            root.flags = kEntryCarved;
            root.attributes = kAttrFolder;
            root.parentId = m_engine == CarvingEngine::Ntfs ? ReservedFolderId::kRootNtfs : 0;
            root.id = rootId;
            root.startLocation = rootId;
            root.fsCode = fsCode();
            reportEntry(root, QCoreApplication::translate(m_context, "Raw Data"), true);
        }
        const std::uint32_t folderId = chooseFolder(
            node.extension, rootId, [&] { return counter--; }, [] {}, true);
        reportFile(node, folderId, counter--, true);
    }
    scan.NextSyntheticFolderId = static_cast<std::int32_t>(counter);
}

// Ids count up from the engine's counter. If it stands at 50 for the first file, the root takes
// 50, the folder 51 and the file 52.
void RawDataReporter::reportOne(const CarvedFileNode& node)
{
    ScanState& scan = GlobalAppInstance().scan;
    std::uint32_t localId = 0;
    std::uint32_t& nextId = m_nextEntryId ? *m_nextEntryId : localId;
    const auto beforeCreate = [&] {
        makeResultRootIfNeeded();
        // This flag and m_exFatRootId serve ext as well. They keep the root to one per scan,
        // although this lambda runs for every new folder.
        if (m_exFatRootMade)
            return;
        FoundEntryRecord root;
        root.flags = kEntryCarved;
        root.attributes = kAttrFolder;
        root.parentId = ReservedFolderId::kRootFat;
        root.id = nextId;
        root.startLocation = nextId;
        root.fsCode = fsCode();
        // The root is counted and stored directly rather than through reportEntry, so it sends no
        // signals of its own; the folder that follows does.
        scan.FoundEntryCount += 1;
        scan.FoundFolderCount += 1;
        m_sink.AddFoundEntry(root, QCoreApplication::translate(m_context, "Raw Data"), scannerCode());
        m_exFatRootId = nextId;
        m_exFatRootMade = true;
        ++nextId;
    };
    const std::uint32_t folderId = chooseFolder(node.extension, m_exFatRootId, [&] { return nextId++; },
                                                beforeCreate, false);
    reportFile(node, folderId, nextId++, false);
}
