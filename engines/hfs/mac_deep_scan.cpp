// The HFS deep scan: the unused extents of the volume, the search of every
// sector for catalog and extents-overflow leaves (also the copies inside the
// journal), for the directories and file records of an earlier FAT or NTFS
// volume and, in unused space, for files the signature matcher recognises;
// then the catalog passes over the leaves found.
//
// The volume is read once, in 8 MiB windows. A window keeps the 15 sectors
// before it in front of its own (a node of 8,192 bytes that ends in the
// window's first sectors starts there) and the sector after it (the second
// half of an NTFS record), so no sector is read twice and node candidates
// need no reads of their own. The last, shorter window is read too; nothing
// past the volume's end is read.
#include "engines/hfs/mac_file_sys.h"

#include "carving/raw_data_report.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/foreign_ntfs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kWindowSectors = 16384;   // 8 MiB
// Sectors kept in front of a window: a node of 8,192 bytes starts 15
// sectors before its last one.
constexpr std::uint32_t kLookBack = 15;
// Sectors read after a window: an NTFS record is two sectors long.
constexpr std::uint32_t kLookAhead = 1;
// A window that cannot be read whole is read again in pieces of this many
// sectors; the pieces that still fail are zeros, which no test accepts.
constexpr std::uint32_t kRetrySectors = 64;
// The sectors between two stop polls.
constexpr std::uint64_t kPollEvery = 1024;
// Node sizes tried, in order, for a sector that may end a node.
constexpr std::array<std::uint32_t, 2> kCatalogNodeSizes{8192, 4096};
// Classic HFS B-tree nodes are always 512 bytes: the only catalog candidates
// of a classic volume.
constexpr std::array<std::uint32_t, 1> kClassicCatalogNodeSizes{512};
constexpr std::array<std::uint32_t, 2> kExtentsNodeSizes{4096, 8192};
// The magic and endian fields of an HFS+ journal header, as they are stored.
constexpr std::array<std::uint8_t, 8> kJournalMagic{0x78, 0x4C, 0x4E, 0x4A, 0x78, 0x56, 0x34, 0x12};
constexpr std::uint32_t kLastOffsetOfNode = 14;

bool isFatDirectoryStart(const std::uint8_t* p)
{
    return std::memcmp(p, ".       ", 8) == 0 && std::memcmp(p + 32, "..      ", 8) == 0;
}

// Appends `node` to `runs`: it extends the last run when that run has the
// same node size, ends where the node starts and has the same key form (or
// either is undecided; the run then takes the node's).
void appendNodeRun(std::vector<MacFileSys::NodeRun>& runs, const MacFileSys::NodeRun& node)
{
    if (!runs.empty()) {
        MacFileSys::NodeRun& last = runs.back();
        if (last.nodeSize == node.nodeSize && last.firstSector + last.sectorCount == node.firstSector &&
            (last.kind == node.kind || last.kind == hfs::kCatalogKindUndecided ||
             node.kind == hfs::kCatalogKindUndecided)) {
            last.sectorCount += node.sectorCount;
            if (last.kind == hfs::kCatalogKindUndecided)
                last.kind = node.kind;
            return;
        }
    }
    if (runs.size() < limits::kMaxHfsCatalogNodes)
        runs.push_back(node);
}

// Volume sectors [from, to) window by window, each sector read once, with
// the look-back and look-ahead sectors that lie inside [from, to).
class SectorWindows {
public:
    SectorWindows(MacFileSys& fs, std::uint64_t from, std::uint64_t to)
        : m_fs(fs), m_from(from), m_to(to), m_first(from), m_heldEnd(from),
          m_buffer(static_cast<std::size_t>(kLookBack + kWindowSectors + kLookAhead) * kSector)
    {
    }
    ~SectorWindows() { ReleaseScannedSectors(); }
    SectorWindows(const SectorWindows&) = delete;
    SectorWindows& operator=(const SectorWindows&) = delete;

    // Moves on to the next window; false after the last one or on a stop.
    bool next()
    {
        const std::uint64_t base = m_started ? m_base + m_count : m_from;
        m_started = true;
        // The held sectors move: the carve routines no longer read from them.
        ReleaseScannedSectors();
        if (base >= m_to || MacFileSys::StopRequested())
            return false;
        m_base = base;
        m_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowSectors, m_to - base));
        const std::uint64_t keep = base >= m_from + kLookBack ? base - kLookBack : m_from;
        const std::uint64_t wanted = std::min<std::uint64_t>(m_to, base + m_count + kLookAhead);
        if (keep >= m_first && keep <= m_heldEnd) {
            const std::size_t offset = static_cast<std::size_t>(keep - m_first) * kSector;
            const std::size_t bytes = static_cast<std::size_t>(m_heldEnd - keep) * kSector;
            std::memmove(m_buffer.data(), m_buffer.data() + offset, bytes);
        } else {
            m_heldEnd = keep;
        }
        m_first = keep;
        if (wanted > m_heldEnd)
            read(m_heldEnd, static_cast<std::uint32_t>(wanted - m_heldEnd));
        m_heldEnd = std::max(m_heldEnd, wanted);
        // The carve routines read the sectors held from here, as far as
        // they were read whole.
        const std::uint64_t whole = std::max(m_first, m_wholeFrom);
        if (whole < m_heldEnd)
            HoldScannedSectors(m_fs.DriveNumber, m_fs.VolumeStartSector + whole, at(whole),
                               (m_heldEnd - whole) * kSector);
        return true;
    }

    std::uint64_t base() const { return m_base; }
    std::uint64_t end() const { return m_base + m_count; }
    // The first volume sector whose bytes are held.
    std::uint64_t firstHeld() const { return m_first; }
    // Volume sector `s` of the window (or of the sectors held around it).
    const std::uint8_t* at(std::uint64_t s) const { return m_buffer.data() + static_cast<std::size_t>(s - m_first) * kSector; }
    // Bytes held from the start of volume sector `s`.
    std::size_t bytesFrom(std::uint64_t s) const { return static_cast<std::size_t>(m_heldEnd - s) * kSector; }

private:
    void read(std::uint64_t sector, std::uint32_t count)
    {
        std::uint8_t* out = m_buffer.data() + static_cast<std::size_t>(sector - m_first) * kSector;
        // The whole window is not recorded as unreadable: the sectors that
        // fail on their own are.
        if (m_fs.TryReadSourceSectors(m_fs.VolumeStartSector + sector, out, count))
            return;
        m_wholeFrom = sector + count;
        // Piece by piece, and a piece that fails sector by sector: a bad
        // sector costs only itself (a node around it may still be found).
        for (std::uint32_t done = 0; done < count; done += kRetrySectors) {
            const std::uint32_t n = std::min(kRetrySectors, count - done);
            std::uint8_t* piece = out + static_cast<std::size_t>(done) * kSector;
            if (MacFileSys::StopRequested()) {
                std::fill(piece, out + static_cast<std::size_t>(count) * kSector, 0);
                return;
            }
            (void)m_fs.ReadSourceRetrying(m_fs.VolumeStartSector + sector + done, piece, n);
        }
    }

    MacFileSys& m_fs;
    std::uint64_t m_from;
    std::uint64_t m_to;
    std::uint64_t m_first;     // volume sector at the buffer's start
    std::uint64_t m_heldEnd;   // first volume sector not held
    std::uint64_t m_wholeFrom = 0;   // the held sectors from here on were read whole
    std::uint64_t m_base = 0;
    std::uint32_t m_count = 0;
    bool m_started = false;
    std::vector<std::uint8_t> m_buffer;
};

} // namespace

void MacFileSys::DeepScan()
{
    GlobalApp& app = GlobalAppInstance();
    CatalogSectorRuns.clear();
    if (!OpenVolume() || StopRequested())
        return;
    BeginPhase(1, 4, 6);
    if (IsClassic())
        SearchUnusedBlocksHfs();
    else
        SearchUnusedBlocks();

    BeginPhase(2, 4, 1);
    // The catalog is what the sector scan finds.
    CatalogExtents.clear();
    CatalogSectorRuns.clear();
    PrepareSignatureMatch();
    ScanSectors();
    m_signatureMatch.reset();

    // What the search found is listed also after a stop. The FAT folders,
    // NTFS folders and carved files are listed also when no catalog leaf
    // was found: a wiped catalog is what the deep scan is for.
    ReportFoundDespiteStop([this, &app] {
        if (!NodeRunList.empty())
            UseFoundNodeRuns();
        if (!CatalogSectorRuns.empty()) {
            RunCatalogPasses();
            return;
        }
        app.scan.ProgressPosition = 0;
        BeginPhase(3, 4, 5);
        RunForeignAndCarvedPasses();
        if (FoundEntrySink* out = sink())
            out->FlushPending();
    });
}

void MacFileSys::ScanSectors()
{
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    scan.NextSyntheticFolderId = -16;
    NodeRunList.clear();
    JournalRunList.clear();
    ExtentsNodeList.clear();
    JournalNodeList.clear();
    ExtentsNodeSectors.clear();
    NtfsRecordTable.clear();
    NtfsRecordCount = 0;
    DirectoryRecords.clear();
    CarvedFiles.clear();
    JournalStartSector = JournalEndSector = 0;
    Q_EMIT ResetProgress();
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(VolumeSectorCount));
    scan.ProgressPosition = 0;

    // NTFS directory records already met, by record number.
    std::unordered_set<std::uint32_t> ntfsFolders;
    const auto addNtfsFolder = [&](std::uint32_t own, std::uint32_t parent, std::uint64_t sector) {
        if (DirectoryRecords.size() >= limits::kMaxDeepDirectories || !ntfsFolders.insert(own).second)
            return false;
        DirectoryRecords.push_back({parent, sector, false, own, false});
        return true;
    };
    const bool carving = scan.SignatureSearchEnabled.load() == 1 && !FreeExtents.empty();
    std::size_t freeIndex = 0;
    std::array<std::uint8_t, 2 * kSector> record{};

    NodeSearch search;
    NodeSearch journalSearch;
    bool stopped = false;
    // The next sector to examine: a carved file's sectors are passed over.
    std::uint64_t next = 0;
    SectorWindows windows(*this, 0, VolumeSectorCount);
    while (!stopped && windows.next()) {
        const std::uint64_t base = windows.base();
        Q_EMIT ProcessInfo(trEngine("Reading Sector ") + QString::number(base) + trEngine(" of ") +
                           QString::number(VolumeSectorCount));
        Q_EMIT SetProgressValue(static_cast<ulong>(base));
        for (std::uint64_t s = std::max(base, next); s < windows.end(); ++s) {
            if (s % kPollEvery == 0 && StopRequested()) {
                stopped = true;
                break;
            }
            const std::uint8_t* p = windows.at(s);
            if (std::memcmp(p, kJournalMagic.data(), kJournalMagic.size()) == 0) {
                // The journal's size in bytes; the area ends 8 sectors
                // before the header's sector plus that size.
                const std::uint64_t sectors = bytes::le64(p + 24) / kSector;
                if (sectors > 8 && s < VolumeSectorCount) {
                    JournalStartSector = s;
                    JournalEndSector = std::min(VolumeSectorCount, s + std::min(sectors - 7, VolumeSectorCount));
                    journalSearch = {};
                }
            }
            // Leaves inside the journal area are copies: they are kept apart
            // (a search of their own that starts at the area) and joined
            // after the others; their sectors are searched on for the rest.
            const bool inJournal = s >= JournalStartSector && s < JournalEndSector;
            if (bytes::be16(p + kSector - 2) == kLastOffsetOfNode) {
                if (inJournal)
                    TakeNodeCandidate(p + kSector, s, std::max(windows.firstHeld(), JournalStartSector), true,
                                      journalSearch);
                else if (TakeNodeCandidate(p + kSector, s, windows.firstHeld(), false, search))
                    continue;
            }
            if (foreign_ntfs::LooksLikeFileRecord(p)) {
                record.fill(0);
                std::memcpy(record.data(), p, std::min(record.size(), windows.bytesFrom(s)));
                if (foreign_ntfs::CollectRecord(s, record.data(), NtfsRecordTable,
                                                [&](std::uint32_t own, std::uint32_t parent) {
                                                    return addNtfsFolder(own, parent, s);
                                                }))
                    continue;
            }
            if (isFatDirectoryStart(p)) {
                const std::uint32_t own = (static_cast<std::uint32_t>(bytes::le16(p + 20)) << 16) | bytes::le16(p + 26);
                const std::uint32_t parent =
                    (static_cast<std::uint32_t>(bytes::le16(p + 52)) << 16) | bytes::le16(p + 58);
                if (own <= VolumeSectorCount && parent <= VolumeSectorCount &&
                    DirectoryRecords.size() < limits::kMaxDeepDirectories)
                    DirectoryRecords.push_back({parent, s, false, own, true});
                continue;
            }
            if (!carving || scan.SignatureSearchSuspended.load() != 0)
                continue;
            // Only sectors of unused extents are offered to the matcher.
            const std::uint64_t disk = VolumeStartSector + s;
            while (freeIndex < FreeExtents.size() && FreeExtents[freeIndex].end <= disk)
                ++freeIndex;
            if (freeIndex == FreeExtents.size() || FreeExtents[freeIndex].first > disk ||
                !MayMatchSignature(p, kSector))
                continue;
            bool skipCovered = false;
            const std::uint64_t size = CarveAt(p, disk, skipCovered);
            if (size != 0 && skipCovered) {
                // The scan goes on after the file's last sector.
                const std::uint64_t covered = (size + kSector - 1) / kSector;
                next = covered > VolumeSectorCount - s ? VolumeSectorCount : s + covered;
                s = next - 1;
            }
        }
    }
    NtfsRecordCount = static_cast<std::uint32_t>(NtfsRecordTable.size());

    // The extents leaves in the order FindOverflowExtents reads them (also
    // after a stop: the order costs no reads).
    SortExtentsNodes(false);
    ChainExtentsNodes();

    // The leaves of the journal area met last join the others: catalog
    // leaves the node runs, extents leaves (by back link) the end of the
    // extents list.
    const std::uint64_t journalFirst = VolumeStartSector + JournalStartSector;
    const std::uint64_t journalEnd = VolumeStartSector + JournalEndSector;
    const auto outsideJournal = [&](std::uint64_t first) { return first < journalFirst || first >= journalEnd; };
    std::erase_if(JournalNodeList, [&](const hfs::ExtentsNodeRecord& r) { return outsideJournal(r.firstSector); });
    SortExtentsNodes(true);
    for (const hfs::ExtentsNodeRecord& r : JournalNodeList) {
        ExtentsNodeList.push_back(r);
        ExtentsNodeSectors.push_back(r.firstSector);
    }
    JournalNodeList.clear();
    for (const NodeRun& run : JournalRunList)
        if (!outsideJournal(run.firstSector))
            appendNodeRun(NodeRunList, run);
    JournalRunList.clear();
    Q_EMIT ProcessInfo(QString());
}

bool MacFileSys::TakeNodeCandidate(const std::uint8_t* sectorEnd, std::uint64_t s, std::uint64_t firstHeld,
                                   bool journal, NodeSearch& search)
{
    // The first sector of a node of `sectors` sectors that ends at s, when
    // it lies in the bytes held and after `end`.
    const auto startOf = [&](std::uint32_t sectors, std::uint64_t end) -> std::optional<std::uint64_t> {
        if (s + 1 < sectors || s + 1 - sectors < std::max(firstHeld, end))
            return std::nullopt;
        return s + 1 - sectors;
    };
    const bool classic = VolumeCode == kFamilyHfs;
    for (const std::uint32_t size : classic ? std::span<const std::uint32_t>(kClassicCatalogNodeSizes)
                                            : std::span<const std::uint32_t>(kCatalogNodeSizes)) {
        const std::uint32_t sectors = size / kSector;
        const std::optional<std::uint64_t> start = startOf(sectors, search.catalogEnd);
        if (!start)
            continue;
        std::uint8_t kind = hfs::kCatalogKindUndecided;
        if (!CheckCatalogNode(sectorEnd - size, size, kind))
            continue;
        search.catalogEnd = s + 1;
        appendNodeRun(journal ? JournalRunList : NodeRunList, {VolumeStartSector + *start, sectors, size, kind});
        return true;
    }
    for (const std::uint32_t size : kExtentsNodeSizes) {
        const std::uint32_t sectors = size / kSector;
        const std::optional<std::uint64_t> start = startOf(sectors, search.extentsEnd);
        if (!start)
            continue;
        std::uint32_t backLink = 0;
        std::uint32_t forwardLink = 0;
        if (!CheckExtentsNode(sectorEnd - size, size, backLink, forwardLink))
            continue;
        search.extentsEnd = s + 1;
        std::vector<hfs::ExtentsNodeRecord>& list = journal ? JournalNodeList : ExtentsNodeList;
        if (list.size() < limits::kMaxHfsCatalogNodes)
            list.push_back({VolumeStartSector + *start, backLink, forwardLink});
        return true;
    }
    return false;
}

std::uint64_t MacFileSys::CarveAt(const std::uint8_t* unit, std::uint64_t diskSector, bool& skipCovered)
{
    ScanState& scan = GlobalAppInstance().scan;
    skipCovered = false;
    CarveResult result;
    QString extension;
    SkipCoveredClusters skip = 0;
    scan.NameHint.clear();
    if (!MatchSignature(unit, &extension, true, &result, diskSector, &skip) || result.size == 0)
        return 0;
    skipCovered = skip == 1;
    if (CarvedFiles.size() < limits::kMaxCarvedFiles) {
        // The name hint and the extension make the name, as for the other
        // engines' carved files.
        const CarvedFileNode node = MakeCarvedFileNode(CarvingEngine::Fat, extension, result, scan.NameHint, 0);
        CarvedFile c;
        c.shortName = extension.left(15);
        c.fullName = node.name;
        c.startSector = diskSector;
        c.size = result.size;
        c.timeHigh = static_cast<std::uint32_t>(result.date >> 32);
        c.timeLow = static_cast<std::uint32_t>(result.date);
        c.region = result.region;
        c.cameraFlag = node.cameraCodeSet;
        c.cameraCode = node.cameraCode;
        CarvedFiles.push_back(std::move(c));
    }
    return result.size;
}
