// The HFS deep scan: the unused extents of the volume, the search of every
// sector for catalog and extents-overflow leaves (also the copies inside the
// journal), for the directories and file records of an earlier FAT or NTFS
// volume and, in unused space, for files the signature matcher recognises;
// then the catalog passes over the leaves found.
//
// The volume is read once, in 1 MiB windows on a grid from its first sector,
// ahead of the search on reader threads of their own (as many as the source
// gains from). A window is searched with the 16 sectors before it copied in
// front of its own: a node of 8,192 bytes that ends in the window's first
// sectors starts there, and the last sector of the window before is searched
// then, with the sector after it behind (the second half of an NTFS record).
// So no sector is read twice and node candidates need no reads of their own.
// The readers also mark the sectors one of the tests may accept, so that the
// search looks at those only.
// The last, shorter window is read too; nothing past the volume's end is read.
#include "engines/hfs/mac_file_sys.h"

#include "carving/raw_data_report.h"
#include "carving/raw_file_sys.h"
#include "carving/step_reader.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/foreign_ntfs.h"
#include "engines/common/source_window_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSector = 512;
// 1 MiB: the windows the readers fill and the search has not taken yet stay
// in the processor's last-level cache (a window of 8 MiB went to memory and
// came back for the search's looks and the carve routines' reads).
constexpr std::uint32_t kWindowSectors = 2048;
// Sectors of the window before kept in front of a window: a node of 8,192
// bytes starts 15 sectors before its last one, and the window's last sector
// is searched with the next window, behind which its NTFS record goes on.
constexpr std::uint32_t kKeptSectors = 16;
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

// The smaller HFS+ catalog node size the search tries.
constexpr std::uint32_t kSmallCatalogNode = 4096;

// The first volume sector of a node of `sectors` sectors that ends at
// sector s, when it is not before `lowest`.
std::optional<std::uint64_t> nodeStartBefore(std::uint64_t s, std::uint32_t sectors, std::uint64_t lowest)
{
    if (s + 1 < sectors || s + 1 - sectors < lowest)
        return std::nullopt;
    return s + 1 - sectors;
}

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

// The first test of each of the search's tests, on volume sector `s`: false
// when none of them can accept the sector (its first byte starts no journal
// header, NTFS record or FAT directory, its last two bytes end no node, and it
// is no unused sector the matcher may carve from). `freeAt` is the first
// unused extent that ends after the sector before s.
bool MayBeAccepted(const MacFileSys& fs, const std::uint8_t* p, std::uint64_t s, bool carving, std::size_t& freeAt)
{
    if (p[0] == kJournalMagic[0] || foreign_ntfs::LooksLikeFileRecord(p) || p[0] == '.' ||
        bytes::be16(p + kSector - 2) == kLastOffsetOfNode)
        return true;
    if (!carving)
        return false;
    const std::uint64_t disk = fs.volumeStartSector() + s;
    while (freeAt < fs.FreeExtents.size() && fs.FreeExtents[freeAt].end <= disk)
        ++freeAt;
    return freeAt < fs.FreeExtents.size() && fs.FreeExtents[freeAt].first <= disk && fs.MayMatchSignature(p, kSector);
}

// The volume's sectors window by window, each sector read once: window k
// holds the sectors from k x kWindowSectors on, and is read ahead of the
// search by a StepReader. Its buffer keeps room in front of the window for
// the last kKeptSectors sectors of the window before, which the search
// copies there when it moves on (a node that ends in the window's first
// sectors starts in them, and the last sector of the window before, whose
// NTFS record may go on in this window's first sector, is searched here).
//
// The reader reads a window piece by piece and marks, while a piece's bytes
// are still in its core's cache, the sectors a test may accept
// (MayBeAccepted); the search looks at those only, instead of at every
// sector's first and last bytes, which would come from memory again. The
// marks lie behind the window in its buffer. A window not read whole is read
// again by the search, and all its sectors are looked at.
class SectorWindows {
public:
    SectorWindows(MacFileSys& fs, int readers, bool carving)
        : m_fs(fs),
          m_carving(carving),
          m_reader(
              fs.volumeSectorCount() != 0 ? std::optional<std::uint64_t>(0) : std::nullopt,
              [to = fs.volumeSectorCount()](std::uint64_t k) -> std::optional<std::uint64_t> {
                  if ((k + 1) * kWindowSectors < to)
                      return k + 1;
                  return std::nullopt;
              },
              kKeptBytes + kWindowBytes + kMarkWords * sizeof(std::uint64_t),
              [this](std::uint64_t k, std::uint8_t* into) { return readAndMark(k, into); }, true, nullptr, readers)
    {
    }
    ~SectorWindows() { ReleaseScannedSectors(); }
    SectorWindows(const SectorWindows&) = delete;
    SectorWindows& operator=(const SectorWindows&) = delete;

    // Moves on to the next window; false after the last one or on a stop.
    bool next()
    {
        std::uint32_t kept = 0;
        if (m_buffer) {
            // The last sectors of this window go in front of the next one.
            kept = std::min(kKeptSectors, m_count);
            std::memcpy(m_kept.data(), at(end() - kept), static_cast<std::size_t>(kept) * kSector);
            m_lastMarked = marked(m_count - 1);
        }
        // The held sectors move: the carve routines no longer read from them.
        ReleaseScannedSectors();
        if ((m_buffer && end() >= m_fs.volumeSectorCount()) || MacFileSys::StopRequested())
            return false;
        const StepReader::Step step = m_reader.next();
        if (!step.buffer)
            return false;
        m_buffer = step.buffer;
        m_base = step.step * kWindowSectors;
        m_count = countOf(step.step);
        m_first = m_base - kept;
        m_marked = step.whole;
        std::memcpy(m_buffer + kKeptBytes - static_cast<std::size_t>(kept) * kSector, m_kept.data(),
                    static_cast<std::size_t>(kept) * kSector);
        if (!step.whole) {
            readAgain();
            m_wholeFrom = end();
        }
        // The carve routines read the sectors held from here, as far as
        // they were read whole.
        const std::uint64_t whole = std::max(m_first, m_wholeFrom);
        if (whole < end())
            HoldScannedSectors(m_fs.DriveNumber, m_fs.volumeStartSector() + whole, at(whole), (end() - whole) * kSector);
        return true;
    }

    std::uint64_t base() const { return m_base; }
    std::uint64_t end() const { return m_base + m_count; }
    // Whether this is the volume's last window.
    bool last() const { return end() >= m_fs.volumeSectorCount(); }
    // The first volume sector whose bytes are held.
    std::uint64_t firstHeld() const { return m_first; }
    // Volume sector `s` of the window (or of the sectors held in front of it).
    const std::uint8_t* at(std::uint64_t s) const
    {
        return m_buffer + kKeptBytes - static_cast<std::size_t>(m_base - m_first) * kSector +
               static_cast<std::size_t>(s - m_first) * kSector;
    }
    // Bytes held from the start of volume sector `s`.
    std::size_t bytesFrom(std::uint64_t s) const { return static_cast<std::size_t>(end() - s) * kSector; }
    // Whether a test may accept the window's sector `i` (every sector of a
    // window read again), and the last sector of the window before.
    bool marked(std::uint32_t i) const
    {
        return !m_marked || ((marks()[i / 64] >> (i % 64)) & 1) != 0;
    }
    bool lastBeforeMarked() const { return m_lastMarked; }
    // The marks of the window's sectors, 64 a word (all set for a window
    // read again).
    std::uint64_t markWord(std::uint32_t w) const { return m_marked ? marks()[w] : ~std::uint64_t{0}; }

private:
    static constexpr std::size_t kKeptBytes = static_cast<std::size_t>(kKeptSectors) * kSector;
    static constexpr std::size_t kWindowBytes = static_cast<std::size_t>(kWindowSectors) * kSector;
    static constexpr std::size_t kMarkWords = kWindowSectors / 64;
    // The reader's pieces: a piece's bytes stay in the cache of its core
    // until they are marked.
    static constexpr std::uint32_t kPieceSectors = 512;

    const std::uint64_t* marks() const
    {
        return reinterpret_cast<const std::uint64_t*>(m_buffer + kKeptBytes + kWindowBytes);
    }

    std::uint32_t countOf(std::uint64_t k) const
    {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kWindowSectors, m_fs.volumeSectorCount() - k * kWindowSectors));
    }

    // On a reader thread: window k into `into` behind the room for the
    // kept sectors, its marks behind it. The whole window is not recorded
    // as unreadable when a piece fails: the search reads it again and
    // records the sectors that fail.
    bool readAndMark(std::uint64_t k, std::uint8_t* into)
    {
        std::uint8_t* window = into + kKeptBytes;
        auto* marks = reinterpret_cast<std::uint64_t*>(window + kWindowBytes);
        std::fill_n(marks, kMarkWords, 0);
        const std::uint64_t first = k * kWindowSectors;
        const std::uint32_t count = countOf(k);
        std::size_t freeAt = 0;
        if (m_carving) {
            const std::uint64_t disk = m_fs.volumeStartSector() + first;
            freeAt = static_cast<std::size_t>(
                std::partition_point(m_fs.FreeExtents.begin(), m_fs.FreeExtents.end(),
                                     [disk](const hfs::FreeExtent& e) { return e.end <= disk; }) -
                m_fs.FreeExtents.begin());
        }
        for (std::uint32_t done = 0; done < count; done += kPieceSectors) {
            const std::uint32_t n = std::min(kPieceSectors, count - done);
            std::uint8_t* piece = window + static_cast<std::size_t>(done) * kSector;
            if (!m_fs.TryReadSourceSectors(m_fs.volumeStartSector() + first + done, piece, n))
                return false;
            for (std::uint32_t i = done; i < done + n; ++i)
                if (MayBeAccepted(m_fs, window + static_cast<std::size_t>(i) * kSector, first + i, m_carving, freeAt))
                    marks[i / 64] |= std::uint64_t{1} << (i % 64);
        }
        return true;
    }

    // The window failed whole: piece by piece, and a piece that fails
    // sector by sector, so that a bad sector costs only itself (a node
    // around it may still be found) and is recorded.
    void readAgain()
    {
        std::uint8_t* out = m_buffer + kKeptBytes;
        for (std::uint32_t done = 0; done < m_count; done += kRetrySectors) {
            const std::uint32_t n = std::min(kRetrySectors, m_count - done);
            std::uint8_t* piece = out + static_cast<std::size_t>(done) * kSector;
            if (MacFileSys::StopRequested()) {
                std::fill(piece, out + static_cast<std::size_t>(m_count) * kSector, 0);
                return;
            }
            SourceVolume::RetryMap map;
            (void)m_fs.ReadSourceRetrying(m_fs.volumeStartSector() + m_base + done, piece, n, map);
            // Sectors a stop left untried were not found unreadable.
            if (MacFileSys::StopRequested())
                continue;
            for (std::uint32_t k = 0; k < map.bad.size(); ++k)
                if (map.bad[k] != 0)
                    m_fs.NoteSearchUnreadable(m_base + done + k);
        }
    }

    MacFileSys& m_fs;
    const bool m_carving;
    std::uint8_t* m_buffer = nullptr;   // the window's step buffer
    std::uint64_t m_first = 0;          // first volume sector held
    std::uint64_t m_wholeFrom = 0;      // the held sectors from here on were read whole
    std::uint64_t m_base = 0;
    std::uint32_t m_count = 0;
    bool m_marked = false;       // the window was read whole and marked
    bool m_lastMarked = false;   // the last sector of the window before
    std::array<std::uint8_t, static_cast<std::size_t>(kKeptSectors) * kSector> m_kept{};
    StepReader m_reader;   // last: its threads use the members above
};

} // namespace

void MacFileSys::DeepScan()
{
    GlobalApp& app = GlobalAppInstance();
    CatalogSectorRuns.clear();
    HeaderCatalogExtents.clear();
    HeaderCatalogNodeSize = 0;
    CatalogNodesUnread.clear();
    if (!OpenVolume() || StopRequested())
        return;
    // A source cut short: its missing end is listed also when the sector
    // search finds no catalog leaf.
    noteSourceEnd();
    BeginPhase(1, 4, 6);
    if (IsClassic())
        SearchUnusedBlocksHfs();
    else
        SearchUnusedBlocks();

    BeginPhase(2, 4, 1);
    // The catalog is what the sector scan finds; the volume header's
    // extents of it number the leaves found and tell the nodes lost.
    HeaderCatalogExtents = CatalogExtents;
    HeaderCatalogNodeSize = CatalogNodeSize;
    CatalogExtents.clear();
    CatalogSectorRuns.clear();
    PrepareSignatureMatch();
    ScanSectors();
    m_signatureMatch.reset();
    NoteCatalogNodesUnread();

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
    SearchUnreadable.clear();
    DirectoryRecords.clear();
    CarvedFiles.clear();
    JournalStartSector = JournalEndSector = 0;
    BeginProgressPass(static_cast<ulong>(VolumeSectorCount));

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
    // The tests of volume sector `s` of the window; `next` moves past a
    // carved file's sectors.
    std::uint64_t next = 0;
    const auto examine = [&](const SectorWindows& windows, std::uint64_t s) {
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
        if (!SearchUnreadable.empty() && SearchSectorUnread(s)) {
            // Zeros, which no other test accepts; it may have held the
            // offsets table of a leaf whose other sectors were read.
            if (inJournal)
                TakeLeafEndingInLostSector(p + kSector, s, std::max(windows.firstHeld(), JournalStartSector), true,
                                           journalSearch);
            else
                TakeLeafEndingInLostSector(p + kSector, s, windows.firstHeld(), false, search);
            return;
        }
        if (bytes::be16(p + kSector - 2) == kLastOffsetOfNode) {
            if (inJournal)
                TakeNodeCandidate(p + kSector, s, std::max(windows.firstHeld(), JournalStartSector), true,
                                  journalSearch);
            else if (TakeNodeCandidate(p + kSector, s, windows.firstHeld(), false, search))
                return;
        }
        if (foreign_ntfs::LooksLikeFileRecord(p)) {
            record.fill(0);
            std::memcpy(record.data(), p, std::min(record.size(), windows.bytesFrom(s)));
            if (foreign_ntfs::CollectRecord(s, record.data(), NtfsRecordTable,
                                            [&](std::uint32_t own, std::uint32_t parent) {
                                                return addNtfsFolder(own, parent, s);
                                            }))
                return;
        }
        if (isFatDirectoryStart(p)) {
            const std::uint32_t own = (static_cast<std::uint32_t>(bytes::le16(p + 20)) << 16) | bytes::le16(p + 26);
            const std::uint32_t parent = (static_cast<std::uint32_t>(bytes::le16(p + 52)) << 16) | bytes::le16(p + 58);
            if (own <= VolumeSectorCount && parent <= VolumeSectorCount &&
                DirectoryRecords.size() < limits::kMaxDeepDirectories)
                DirectoryRecords.push_back({parent, s, false, own, true});
            return;
        }
        if (!carving || scan.SignatureSearchSuspended.load() != 0)
            return;
        // Only sectors of unused extents are offered to the matcher.
        const std::uint64_t disk = VolumeStartSector + s;
        while (freeIndex < FreeExtents.size() && FreeExtents[freeIndex].end <= disk)
            ++freeIndex;
        if (freeIndex == FreeExtents.size() || FreeExtents[freeIndex].first > disk || !MayMatchSignature(p, kSector))
            return;
        bool skipCovered = false;
        const std::uint64_t size = CarveAt(p, disk, skipCovered);
        if (size != 0 && skipCovered) {
            // The scan goes on after the file's last sector.
            const std::uint64_t covered = (size + kSector - 1) / kSector;
            next = covered > VolumeSectorCount - s ? VolumeSectorCount : s + covered;
        }
    };

    bool stopped = false;
    SectorWindows windows(*this, SectorSearchReaders(), carving);
    while (!stopped && windows.next()) {
        const std::uint64_t base = windows.base();
        Q_EMIT ProcessInfo(trEngine("Reading Sector ") + QString::number(base) + trEngine(" of ") +
                           QString::number(VolumeSectorCount));
        Q_EMIT SetProgressValue(static_cast<ulong>(base));
        // The last sector of the window before, then this window's but its
        // last (searched with the next window) unless it is the volume's;
        // of them the sectors a test may accept.
        if (base != 0 && base - 1 >= next && windows.lastBeforeMarked())
            examine(windows, base - 1);
        const std::uint64_t end = windows.last() ? windows.end() : windows.end() - 1;
        for (std::uint64_t at = base; at < end && !stopped; at += 64) {
            if (at % kPollEvery == 0 && StopRequested()) {
                stopped = true;
                break;
            }
            for (std::uint64_t word = windows.markWord(static_cast<std::uint32_t>((at - base) / 64)); word != 0;
                 word &= word - 1) {
                const std::uint64_t s = at + static_cast<std::uint64_t>(std::countr_zero(word));
                if (s >= end)
                    break;
                if (s >= next)
                    examine(windows, s);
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
    // Every sector was looked at: the search's figure shows it.
    if (!stopped)
        EndProgressPass();
}

int MacFileSys::SectorSearchReaders()
{
    return SourceWindowReader::ReadersFor(*this);
}

bool MacFileSys::TakeNodeCandidate(const std::uint8_t* sectorEnd, std::uint64_t s, std::uint64_t firstHeld,
                                   bool journal, NodeSearch& search)
{
    const auto startOf = [&](std::uint32_t sectors, std::uint64_t end) {
        return nodeStartBefore(s, sectors, std::max(firstHeld, end));
    };
    const bool classic = VolumeCode == kFamilyHfs;
    for (const std::uint32_t size : classic ? std::span<const std::uint32_t>(kClassicCatalogNodeSizes)
                                            : std::span<const std::uint32_t>(kCatalogNodeSizes)) {
        const std::uint32_t sectors = size / kSector;
        const std::optional<std::uint64_t> start = startOf(sectors, search.catalogEnd);
        if (!start)
            continue;
        std::uint8_t kind = hfs::kCatalogKindUndecided;
        if (!CheckCatalogNode(sectorEnd - size, size, kind) &&
            !LeafWithLostDescriptor(sectorEnd - size, size, VolumeStartSector + *start, kind))
            continue;
        // A leaf of 4 KiB whose leaf before it was not found (its sectors
        // were lost) ends like a leaf of 8 KiB made of the two: the back
        // half is a leaf on its own then, which a real 8 KiB leaf's middle
        // never reads as.
        std::uint8_t halfKind = hfs::kCatalogKindUndecided;
        if (size == 2 * kSmallCatalogNode && CheckCatalogNode(sectorEnd - kSmallCatalogNode, kSmallCatalogNode, halfKind))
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

bool MacFileSys::TakeLeafEndingInLostSector(const std::uint8_t* sectorEnd, std::uint64_t s, std::uint64_t firstHeld,
                                            bool journal, NodeSearch& search)
{
    // Classic HFS leaves are one sector long: a lost one holds nothing else.
    if (IsClassic())
        return false;
    for (const std::uint32_t size : kCatalogNodeSizes) {
        const std::uint32_t sectors = size / kSector;
        const std::optional<std::uint64_t> start = nodeStartBefore(s, sectors, std::max(firstHeld, search.catalogEnd));
        if (!start)
            continue;
        std::vector<std::uint8_t> bad(sectors, 0);
        for (std::uint32_t k = 0; k < sectors; ++k)
            bad[k] = SearchSectorUnread(*start + k) ? 1 : 0;
        const std::optional<hfs::WalkedLeaf> walked = hfs::LeafWithRebuiltOffsets(sectorEnd - size, size, bad);
        if (!walked || !walked->endedAtUnread || walked->placed == 0)
            continue;
        std::uint8_t kind = hfs::kCatalogKindUndecided;
        if (!CheckCatalogNode(walked->node.data(), size, kind))
            continue;
        // A leaf of 4 KiB read whole, before the one that ends here, is no
        // front half of one leaf of 8 KiB.
        std::uint8_t halfKind = hfs::kCatalogKindUndecided;
        if (size == 2 * kSmallCatalogNode &&
            CheckCatalogNode(sectorEnd - size, kSmallCatalogNode, halfKind))
            continue;
        search.catalogEnd = s + 1;
        appendNodeRun(journal ? JournalRunList : NodeRunList, {VolumeStartSector + *start, sectors, size, kind});
        return true;
    }
    return false;
}

void MacFileSys::NoteSearchUnreadable(std::uint64_t sector)
{
    if (!SearchUnreadable.empty() && SearchUnreadable.back().second == sector) {
        ++SearchUnreadable.back().second;
        return;
    }
    // The windows are read again in volume order: a sector before the last
    // run's end was noted already.
    if (!SearchUnreadable.empty() && sector < SearchUnreadable.back().second)
        return;
    if (SearchUnreadable.size() < limits::kMaxHfsSearchUnreadableRuns)
        SearchUnreadable.emplace_back(sector, sector + 1);
}

bool MacFileSys::SearchSectorUnread(std::uint64_t sector) const
{
    return SearchRangeUnread(sector, sector + 1);
}

bool MacFileSys::SearchRangeUnread(std::uint64_t from, std::uint64_t to) const
{
    // The first run that starts after `from`, and the one before it.
    const auto after = std::upper_bound(SearchUnreadable.begin(), SearchUnreadable.end(), from,
                                        [](std::uint64_t s, const auto& run) { return s < run.first; });
    if (after != SearchUnreadable.begin() && from < std::prev(after)->second)
        return true;
    return after != SearchUnreadable.end() && after->first < to;
}

std::vector<MacFileSys::NodeRun> MacFileSys::HeaderCatalogRuns() const
{
    std::vector<NodeRun> runs;
    const std::uint32_t nodeSize = HeaderCatalogNodeSize;
    if (!hfs::NodeSizeValid(nodeSize) || BlockSize == 0)
        return runs;
    for (const hfs::BlockExtent& e : HeaderCatalogExtents) {
        if (e.startBlock == 0 && !IsClassic())
            break;
        const std::uint64_t nodes = std::uint64_t{e.blockCount} * BlockSize / nodeSize;
        runs.push_back({BlockSector(e.startBlock), nodes * (nodeSize / kSector), nodeSize});
    }
    return runs;
}

std::optional<std::uint32_t> MacFileSys::HeaderCatalogNodeAt(std::uint64_t sector, std::uint32_t nodeSize) const
{
    if (nodeSize != HeaderCatalogNodeSize)
        return std::nullopt;
    std::uint64_t before = 0;
    for (const NodeRun& run : HeaderCatalogRuns()) {
        const std::uint64_t perNode = run.nodeSize / kSector;
        if (sector >= run.firstSector && sector < run.firstSector + run.sectorCount) {
            const std::uint64_t number = before + (sector - run.firstSector) / perNode;
            if ((sector - run.firstSector) % perNode != 0 || number >= limits::kMaxHfsCatalogNodes)
                return std::nullopt;
            return static_cast<std::uint32_t>(number);
        }
        before += run.sectorCount / perNode;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MacFileSys::HeaderCatalogNodeSector(std::uint32_t number) const
{
    std::uint64_t rest = number;
    for (const NodeRun& run : HeaderCatalogRuns()) {
        const std::uint64_t perNode = run.nodeSize / kSector;
        if (rest < run.sectorCount / perNode)
            return run.firstSector + rest * perNode;
        rest -= run.sectorCount / perNode;
    }
    return std::nullopt;
}

void MacFileSys::NoteCatalogNodesUnread()
{
    CatalogNodesUnread.clear();
    std::uint64_t number = 0;
    for (const NodeRun& run : HeaderCatalogRuns()) {
        const std::uint64_t perNode = run.nodeSize / kSector;
        for (std::uint64_t at = run.firstSector; at < run.firstSector + run.sectorCount &&
                                                 number < limits::kMaxHfsCatalogNodes;
             at += perNode, ++number) {
            if (number % kPollEvery == 0 && StopRequested())
                return;
            // Node 0 is the tree's header node: it holds no entries.
            if (number == 0 || at < VolumeStartSector)
                continue;
            // Past the source's end (a node past the volume's own end is
            // none of its nodes), or among the runs the search could not
            // read.
            const std::uint64_t from = at - VolumeStartSector;
            if (from + perNode > sizeBoundSectors())
                continue;
            if (from + perNode > VolumeSectorCount || SearchRangeUnread(from, from + perNode))
                CatalogNodesUnread.push_back(static_cast<std::uint32_t>(number));
        }
    }
}

bool MacFileSys::LeafWithLostDescriptor(const std::uint8_t* node, std::uint32_t nodeSize, std::uint64_t firstSector,
                                        std::uint8_t& kind)
{
    // An unreadable sector is held as zeros; a read of it again tells a
    // lost one from a blank one.
    if (std::any_of(node, node + kSector, [](std::uint8_t b) { return b != 0; }))
        return false;
    const std::optional<std::vector<std::uint8_t>> rebuilt = hfs::LeafWithRebuiltDescriptor(node, nodeSize, nullptr);
    if (!rebuilt || !CheckCatalogNode(rebuilt->data(), nodeSize, kind))
        return false;
    std::array<std::uint8_t, kSector> again{};
    return !TryReadSourceSectors(firstSector, again.data(), 1);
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
