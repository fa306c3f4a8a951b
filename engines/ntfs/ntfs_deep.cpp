// The NTFS deep scan, phases 1 to 3: the cluster size when none is known,
// the $MFT position and the free-cluster map, and the search of every
// sector for file records, FAT directory clusters and (in free clusters)
// files the signature matcher recognises. Phase 4 is in ntfs_deep_tree.cpp.
//
// The volume is read in 8 MiB windows, each with two spare sectors so that a
// record or a carving unit that starts in the window's last sector is whole;
// the last, shorter window of the volume is read too. The windows are read
// ahead of the search on reader threads (engines/common/source_window_reader.h),
// which mark the sectors the search must look at.
#include "engines/ntfs/ntfs_engine.h"

#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/source_window_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t kWindowSectors = 16384;   // 8 MiB
constexpr std::uint32_t kSpareSectors = 2;

bool validSectorsPerCluster(std::uint32_t spc)
{
    return spc >= 1 && spc <= 512 && (spc & (spc - 1)) == 0;
}

bool looksLikeRecord(const std::uint8_t* p)
{
    return p[0] == 'F' && p[1] == 'I' && p[2] == 'L' && p[3] == 'E' && (p[4] == '*' || p[4] == '0');
}

// A FAT folder's first sector: its "." and ".." entries.
bool looksLikeDotSector(const std::uint8_t* p)
{
    return p[0] == '.' && std::memcmp(p, ".       ", 8) == 0 && std::memcmp(p + 32, "..      ", 8) == 0;
}

bool looksLikeBootSector(const std::uint8_t* s)
{
    return s[510] == 0x55 && s[511] == 0xAA && std::memcmp(s + 3, "NTFS", 4) == 0;
}

const VolumeRecord* currentVolume()
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    return node && node->volume ? &*node->volume : nullptr;
}

// Growth of user-added signatures by the free clusters of the deep scan.
class NtfsGrowth : public GrowthSource {
public:
    explicit NtfsGrowth(const NTFileSys& engine) : m_engine(engine) {}
    bool clusterWalkActive() const override { return m_engine.ClusterRangesPresent; }
    std::optional<std::uint64_t> nextFreeCluster(std::uint64_t cluster) const override
    {
        const std::vector<ClusterRange>& ranges = m_engine.ClusterRanges;
        const std::uint64_t last = m_engine.volumeSectorCount() / std::max<std::uint16_t>(1, m_engine.sectorsPerCluster());
        const std::uint64_t want = cluster + 1;
        auto it = std::lower_bound(ranges.begin(), ranges.end(), want, [](const ClusterRange& r, std::uint64_t c) {
            return static_cast<std::uint64_t>(r.start) + r.count <= c;
        });
        if (it == ranges.end())
            return std::nullopt;
        const std::uint64_t c = std::max<std::uint64_t>(it->start, want);
        if (c > last)
            return std::nullopt;
        return c;
    }
    std::uint64_t clusterFirstSector(std::uint64_t cluster) const override
    {
        return m_engine.volumeStartSector() + cluster * m_engine.sectorsPerCluster();
    }
    std::uint32_t sectorsPerCluster() const override { return std::max<std::uint16_t>(1, m_engine.sectorsPerCluster()); }

private:
    const NTFileSys& m_engine;
};

// Appends the byte ranges on the drive of the unnamed data stream of file
// record `rec` (fix-up applied) to `out`, up to the stream's size, when the
// record holds its whole run list and the stream is neither compressed nor
// encrypted.
void AddDataRanges(const std::uint8_t* rec, std::uint32_t spc, std::uint64_t volumeStart,
                   std::vector<std::pair<std::uint64_t, std::uint64_t>>& out)
{
    std::size_t at = bytes::le16(rec + 0x14);
    while (at + 0x40 <= ntfs::kRecordSize) {
        const std::uint32_t type = bytes::le32(rec + at);
        const std::uint32_t length = bytes::le32(rec + at + 4);
        if (type == 0xFFFFFFFF || length < 0x18 || at + length > ntfs::kRecordSize)
            return;
        if (type != 0x80 || rec[at + 9] != 0) {
            at += length;
            continue;
        }
        if (rec[at + 8] != 1 || bytes::le16(rec + at + 0x0C) != 0 || bytes::le64(rec + at + 0x10) != 0)
            return;
        std::uint64_t remaining = bytes::le64(rec + at + 0x30);
        auto position = static_cast<std::uint16_t>(at + bytes::le16(rec + at + 0x20));
        std::vector<DataRunEntry> runs;
        DecodeRunList(rec, position, runs, false, spc);
        const std::uint64_t clusterBytes = static_cast<std::uint64_t>(spc) * 512;
        for (const ClusterExtent& e : resolveExtents(runs)) {
            if (remaining == 0)
                break;
            const std::uint64_t take = std::min<std::uint64_t>(remaining, e.length * clusterBytes);
            if (!e.sparse)
                out.emplace_back((volumeStart + e.lcn * spc) * 512, take);
            remaining -= take;
        }
        return;
    }
}

} // namespace

bool NTFileSys::IsFreeCluster(std::uint64_t cluster) const
{
    auto it = std::upper_bound(ClusterRanges.begin(), ClusterRanges.end(), cluster,
                               [](std::uint64_t c, const ClusterRange& r) { return c < r.start; });
    if (it == ClusterRanges.begin())
        return false;
    --it;
    return cluster < static_cast<std::uint64_t>(it->start) + it->count;
}

bool NTFileSys::readWindow(std::uint64_t volumeSector, std::uint8_t* buffer, std::uint32_t sectors)
{
    if (sectors == 0)
        return true;
    // A failed window is read again sector by sector, so that one bad
    // sector costs only itself; a stop ends the retries, and what was not
    // read stays zeros, which no search accepts.
    return readRetrying(volumeSector, buffer, sectors * 512) == 0;
}

void NTFileSys::DeepScan()
{
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    m_carver = std::make_unique<RawFileSys>();
    const VolumeRecord* volume = currentVolume();
    SectorsPerCluster = volume ? volume->ntfsSectorsPerCluster : 0;
    scan.NextSyntheticFolderId = -16;
    MftStartSector = volume ? volume->mftSector : 0;
    // No boot sector that gives the size: it is searched for.
    if (!validSectorsPerCluster(SectorsPerCluster) && !ReadBootSector())
        SectorsPerCluster = 0;
    // A value that is no power of two would misplace every cluster: the
    // size is searched for instead.
    if (!validSectorsPerCluster(SectorsPerCluster))
        SectorsPerCluster = 0;
    if (SectorsPerCluster == 0) {
        BeginPhase(1, 4, 1);
        SectorsPerCluster = SearchMftForClusterSize(32);
        if (SectorsPerCluster == 0)
            SectorsPerCluster = 1;
    }

    // A source cut short of the volume its boot sector gives: the missing
    // end is one unreadable range, and the files that lie there say so.
    noteSourceEnd();

    BeginPhase(2, 4, 3);
    LoadClusterMap();
    ClusterRangesPresent = true;

    BeginPhase(3, 4, 5);
    SearchRecordsAndClusters();

    // Everything found so far is reported, also after a stop.
    scan.ScanInProgress = 1;
    ReportFoundDespiteStop([this] {
        BeginPhase(4, 4, 2);
        BuildDeepResults();
    });

    FoundDirectories = {};
    m_carver.reset();
    // A volume that gave nothing still has a result (an empty root).
    ReportRootIfFirst(100000);
    if (sink())
        sink()->FlushPending();
}

std::uint16_t NTFileSys::SearchMftForClusterSize(std::uint32_t startOffset)
{
    ScanState& scan = GlobalAppInstance().scan;
    Q_EMIT ProcessInfo(trEngine("Searching Critical Information"));
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(static_cast<std::uint32_t>(VolumeSectorCount / kWindowSectors)));
    scan.ProgressPosition = 1;
    Q_EMIT SetProgressValue(1);

    // Candidates 1, 2, 4, ..., 512 sectors per cluster.
    std::array<std::uint32_t, 10> votes{};
    std::uint32_t hits = 0;
    std::uint16_t last = 0;
    bool ended = false;
    std::vector<std::uint8_t> buffer((kWindowSectors + kSpareSectors + 1) * 512);
    const std::uint64_t volumeEnd = VolumeStartSector + VolumeSectorCount;   // first sector past the volume
    const std::uint64_t quarter = VolumeStartSector + VolumeSectorCount / 4;
    std::array<std::uint8_t, ntfs::kRecordSize> rec{};
    for (std::uint64_t window = VolumeStartSector + startOffset;
         VolumeEndSector >= startOffset && window < VolumeEndSector - startOffset && window < volumeEnd && !ended &&
         !StopRequested();
         window += kWindowSectors) {
        Q_EMIT ProcessInfo(trEngine("Reading Sector") + QLatin1Char(' ') + QString::number(window) + trEngine(" of ") +
                           QString::number(volumeEnd));
        Q_EMIT SetProgressValue(++scan.ProgressPosition);
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowSectors + 1, volumeEnd - window));
        std::fill(buffer.begin(), buffer.end(), 0);
        // The pieces of a window that could not be read are zeros (and
        // counted as bad sectors); no record is found in them.
        static_cast<void>(readWindow(window - VolumeStartSector, buffer.data(), n));
        for (std::uint32_t slot = 0; slot < kWindowSectors && !ended; ++slot) {
            const std::uint8_t* p = buffer.data() + static_cast<std::size_t>(slot) * 512;
            if (looksLikeRecord(p) && p[0x16] <= 1) {
                std::memcpy(rec.data(), p, rec.size());
                ntfs::MftDataLocation loc;
                bool hasList = false;
                if (ntfs::LocateDataAttribute(rec.data(), loc, hasList) && loc.kind == ntfs::MftDataLocation::kRunData &&
                    !hasList) {
                    std::uint16_t pos = loc.offset;
                    std::uint32_t firstCluster = 0;
                    const std::uint32_t clusters = SumDataRuns(rec.data(), pos, firstCluster);
                    const std::uint64_t allocated = ntfs::GetDataSize(rec.data(), true, UINT64_MAX / 1024);
                    std::uint16_t candidate = 0;
                    if (allocated != 0 && allocated < (1ull << 32)) {
                        for (std::uint32_t k = 9; k <= 18; ++k) {
                            if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(clusters) << k) == allocated) {
                                candidate = static_cast<std::uint16_t>(1u << (k - 9));
                                break;
                            }
                        }
                    }
                    if (candidate != 0)
                        last = candidate;
                    else
                        candidate = last;
                    if (candidate != 0) {
                        ++hits;
                        ++votes[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(candidate)))];
                    }
                }
            }
            if (hits > 128 || (hits >= 1 && window >= quarter))
                ended = true;
        }
    }
    std::uint16_t result = last;
    if (ended) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < votes.size(); ++k)
            if (votes[k] > votes[best])
                best = k;
        result = static_cast<std::uint16_t>(1u << best);
    }
    Q_EMIT ProcessInfo(QString());
    return result;
}

void NTFileSys::LoadClusterMap()
{
    const VolumeRecord* volume = currentVolume();
    const std::uint32_t spc = SectorsPerCluster;
    MftStartSector = volume ? volume->mftSector : 0;
    if (MftStartSector == 0) {
        std::array<std::uint8_t, 512> boot{};
        if (!readCounted(0, boot.data(), 512) || !looksLikeBootSector(boot.data())) {
            boot.fill(0);
            if (!readAbsoluteCounted(VolumeEndSector, boot.data(), 512))
                boot.fill(0);
        }
        if (looksLikeBootSector(boot.data())) {
            const std::uint64_t mft = bytes::le64(boot.data() + 48);
            const std::uint64_t mirror = bytes::le64(boot.data() + 56);
            // Positions outside the volume are damage, not positions.
            if (mft < VolumeSectorCount / spc)
                MftStartSector = mft * spc;
            if (mirror < VolumeSectorCount / spc)
                MirrorStartSector = mirror * spc;
        }
    }

    // The runs of $Bitmap (record 6), through its attribute list when it has one.
    std::vector<DataRunEntry> runs;
    if (MftStartSector != 0 && (!MftRunList.empty() || LoadMftRunList())) {
        std::array<std::uint8_t, ntfs::kRecordSize> rec{};
        const bool read = ReadMftRecord(6, rec.data());
        ntfs::MftDataLocation loc;
        bool hasList = false;
        if (read && ntfs::IsFileRecord(rec.data()) && ntfs::LocateDataAttribute(rec.data(), loc, hasList)) {
            if (hasList) {
                const std::vector<std::uint32_t> records = GetAttributeListRecords(rec.data());
                for (std::size_t i = 0; i < records.size() && i < limits::kMaxNtfsAttributeListRecords; ++i) {
                    std::array<std::uint8_t, ntfs::kRecordSize> ext{};
                    const bool extRead = ReadMftRecord(records[i], ext.data());
                    ntfs::MftDataLocation extLoc;
                    bool extList = false;
                    if (!extRead || !ntfs::LocateDataAttribute(ext.data(), extLoc, extList) ||
                        extLoc.kind != ntfs::MftDataLocation::kRunData)
                        continue;
                    std::uint16_t pos = extLoc.offset;
                    DecodeRunList(ext.data(), pos, runs, true, spc);
                }
            } else if (loc.kind == ntfs::MftDataLocation::kRunData) {
                std::uint16_t pos = loc.offset;
                DecodeRunList(rec.data(), pos, runs, false, spc);
            }
        }
    }

    Q_EMIT ProcessInfo(trEngine("Searching critical information"));
    ClusterRanges.clear();
    // One bit per cluster, set when the cluster is in use. The bitmap is read
    // in 1 MiB blocks; bits past the volume's last cluster are ignored.
    const std::uint64_t clusters = std::min<std::uint64_t>(VolumeSectorCount / spc, UINT32_MAX);
    std::uint64_t bit = 0;
    auto addFree = [this](std::uint64_t first, std::uint64_t count) {
        if (!ClusterRanges.empty()) {
            ClusterRange& back = ClusterRanges.back();
            if (static_cast<std::uint64_t>(back.start) + back.count == first) {
                back.count += static_cast<std::uint32_t>(count);
                return;
            }
        }
        ClusterRanges.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count)});
    };
    auto takeBits = [&](const std::uint8_t* data, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes && bit < clusters; ++i) {
            const std::uint8_t b = data[i];
            if (bit + 8 <= clusters && (b == 0x00 || b == 0xFF)) {
                if (b == 0x00)
                    addFree(bit, 8);
                bit += 8;
                continue;
            }
            for (int k = 0; k < 8 && bit < clusters; ++k, ++bit)
                if (!(b & (1u << k)))
                    addFree(bit, 1);
        }
    };
    constexpr std::uint32_t kBlockBytes = 1024 * 1024;
    std::vector<std::uint8_t> block(kBlockBytes);
    const std::vector<ClusterExtent> extents = resolveExtents(runs);
    // One step a block read, after the first.
    std::uint64_t blocks = 0;
    for (const ClusterExtent& e : extents)
        blocks += (static_cast<std::uint64_t>(e.length) * spc * 512 + kBlockBytes - 1) / kBlockBytes;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(blocks + 1));
    GlobalAppInstance().scan.ProgressPosition = 1;
    for (const ClusterExtent& e : extents) {
        std::uint64_t remaining = static_cast<std::uint64_t>(e.length) * spc * 512;
        std::uint64_t sector = e.lcn * spc;
        while (remaining > 0 && bit < clusters && !StopRequested()) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, kBlockBytes));
            if (e.sparse || sector >= VolumeSectorCount)
                std::fill(block.begin(), block.begin() + n, 0);
            else if (!readWindow(sector, block.data(), n / 512))
                std::fill(block.begin(), block.begin() + n, 0);   // unreadable map: its clusters count as free
            takeBits(block.data(), n);
            sector += n / 512;
            remaining -= n;
            Q_EMIT SetProgressValue(++GlobalAppInstance().scan.ProgressPosition);
        }
    }
}

void NTFileSys::SearchRecordsAndClusters()
{
    ScanPosition = 0;
    RecordMap = {};
    ForeignRecordTable.clear();
    ForeignRecordIndex.clear();
    ForeignRecordTableInUse = false;
    FoundDirectories.clear();
    CarvedFiles.clear();
    ListedFreeBytes.clear();
    m_directoryRecords.clear();
    m_fileRecordNames.clear();
    m_extensionRecords.clear();
    m_listedRecords.clear();
    m_unnamedRecords.clear();
    m_recordLinks.clear();
    m_linksByParent.clear();
    m_mftWindowUnreadable = false;
    m_searchedMftRuns = MftRunList;
    NextRecordId = 10;
    if (!MftRunList.empty())
        searchMftRecords();
    scanClusters();
    // A search that was stopped met only some of the records: the others
    // are not lost, and no index names them as such.
    if (StopRequested())
        m_searchedMftRuns = {};
}

void NTFileSys::storeRecord(const std::uint8_t* firstSector, std::uint64_t sector, bool mayTakeBase)
{
    if (ForeignRecordTable.size() >= limits::kMaxDeepNtfsRecords)
        return;
    std::array<std::uint8_t, ntfs::kRecordSize> rec;
    std::memcpy(rec.data(), firstSector, rec.size());
    const std::uint32_t own = bytes::le32(rec.data() + 0x2C);
    const std::uint32_t parent = ntfs::GetParentRecordNumber(rec.data());
    const std::uint8_t flags = rec[0x16];
    const bool directory = flags == 2 || flags == 3;
    if (mayTakeBase && ForeignRecordBase == 0 && ForeignRecordTable.empty())
        ForeignRecordBase = own;
    if (own == RootRecord)
        return;
    NtfsRecordLocation loc{sector, 0, parent, own, directory ? 0u : 1u, 0};
    if (ntfs::IsExtensionRecord(rec.data())) {
        // An extension record is a part of its base record's file, never an
        // entry of its own; it is kept (done) so that its base record's
        // readers find it.
        loc.id = NextRecordId++;
        loc.isFile = kExtensionRow;
        loc.parentRecord = ntfs::BaseRecordOf(rec.data());
        loc.done = 1;
        m_extensionRecords.emplace(own, ForeignRecordTable.size());
        ForeignRecordTable.push_back(loc);
        return;
    }
    // A record that keeps its names in the records its attribute list
    // names: its parent is known once those are met (resolveListedRecords).
    const bool listed = parent == 0 && ntfs::FindAttribute(rec.data(), ntfs::kAttributeList).has_value();
    if (listed)
        m_listedRecords.push_back(ForeignRecordTable.size());
    if (directory) {
        // The first copy of a directory wins (inside $MFT when its runs are known).
        if ((parent == 0 && !listed) || FoundDirectories.size() >= limits::kMaxDeepDirectories ||
            (!listed && !m_directoryRecords.insert(own).second)) {
            if (listed)
                m_listedRecords.pop_back();
            return;
        }
        loc.id = NextRecordId++;
        loc.done = 1;
        FoundDirectories.push_back({loc.id, parent, sector, listed, own, 0});
    } else {
        // One entry per file record: the first copy wins (the one inside
        // $MFT when its runs are known, which is searched first). A record
        // of the same number under another name or parent is another file
        // (an earlier volume's, or the record's earlier use) and is kept.
        std::array<std::uint8_t, ntfs::kRecordSize> fixed = rec;
        std::optional<QString> name;
        const bool whole = ntfs::ApplyFixup(fixed.data());
        if (whole) {
            name = ntfs::GetRecordLongFileName(fixed.data());
            if (!name)
                name = ntfs::GetRecordFileName(fixed.data());
        }
        if (name) {
            std::vector<QString>& names = m_fileRecordNames[(static_cast<std::uint64_t>(own) << 32) | parent];
            if (std::find(names.begin(), names.end(), *name) != names.end())
                return;
            names.push_back(*name);
        }
        loc.id = NextRecordId++;
        loc.done = parent == 0 ? 1 : 0;
        if (whole && name && parent != 0) {
            const std::uint8_t* const view[] = {fixed.data()};
            keepLinks(ForeignRecordTable.size(), ntfs::FurtherLinks(ntfs::FileLinksOf(view), parent, *name));
        }
        // A deleted file's data lies in free clusters, where carving may find it again.
        if (whole && (parent != 0 || listed) && (flags & 1) == 0 && SectorsPerCluster != 0 &&
            GlobalAppInstance().scan.SignatureSearchEnabled.load() != 0)
            AddDataRanges(fixed.data(), SectorsPerCluster, VolumeStartSector, ListedFreeBytes);
    }
    ForeignRecordTable.push_back(loc);
}

void NTFileSys::keepLinks(std::size_t row, std::vector<ntfs::FileLink> links)
{
    for (ntfs::FileLink& link : links)
        m_recordLinks.push_back({row, link.parent, std::move(link.name), false});
}

NTFileSys::RecordReader NTFileSys::deepRecordReader()
{
    return [this](std::uint32_t number, std::uint8_t* buffer) {
        // The copies of the record the search met, then its place in the
        // $MFT the search used.
        const auto [first, last] = m_extensionRecords.equal_range(number);
        for (auto it = first; it != last; ++it)
            if (it->second < ForeignRecordTable.size() && readRecordAt(ForeignRecordTable[it->second].sector, 0, buffer))
                return true;
        std::uint64_t secondHalf = 0;
        const std::uint64_t sector =
            m_searchedMftRuns.empty()
                ? 0
                : RecordToSector(m_searchedMftRuns, SectorsPerCluster, sizeBoundSectors(), number, secondHalf);
        return sector != 0 && readRecordAt(sector, secondHalf, buffer);
    };
}

void NTFileSys::resolveListedRecords()
{
    // Directories by own record, to find a listed one's node.
    std::unordered_map<std::uint32_t, std::size_t> directoryNodes;
    for (std::size_t i = 0; i < FoundDirectories.size(); ++i)
        if (FoundDirectories[i].kind == 0 && FoundDirectories[i].visited)
            directoryNodes.emplace(FoundDirectories[i].own, i);
    const RecordReader read = deepRecordReader();
    for (std::size_t index : m_listedRecords) {
        if (StopRequested())
            break;
        NtfsRecordLocation& loc = ForeignRecordTable[index];
        std::array<std::uint8_t, ntfs::kRecordSize> rec{};
        static_cast<void>(readRetrying(loc.sector, rec.data(), ntfs::kRecordSize));
        FoundEntryRecord described;
        QString name;
        RecordFacts facts;
        const bool usable = DescribeRecord(rec.data(), described, name, loc.ownRecord, &facts, read);
        std::uint32_t parent = usable ? facts.parent : 0;
        if (parent != 0 && loc.isFile == 1) {
            // The first copy of a file wins, as for the others.
            std::vector<QString>& names = m_fileRecordNames[(static_cast<std::uint64_t>(loc.ownRecord) << 32) | parent];
            if (std::find(names.begin(), names.end(), name) != names.end())
                parent = 0;
            else
                names.push_back(name);
            if (parent != 0)
                keepLinks(index, std::move(facts.links));
        }
        if (parent == 0 && facts.extensionsLost)
            m_unnamedRecords.insert(loc.ownRecord);   // named from the indexes, as a record not met
        loc.parentRecord = parent;
        if (loc.isFile == 1) {
            loc.done = parent == 0 ? 1 : 0;
            continue;
        }
        const auto node = directoryNodes.find(loc.ownRecord);
        if (node == directoryNodes.end())
            continue;
        FoundDirectoryNode& dir = FoundDirectories[node->second];
        directoryNodes.erase(node);
        // The first copy of a directory wins; one without a parent is no node.
        if (parent != 0 && m_directoryRecords.insert(loc.ownRecord).second) {
            dir.parent = parent;
            dir.visited = false;
        }
    }
    m_listedRecords = {};
}

void NTFileSys::searchMftRecords()
{
    ScanState& scan = GlobalAppInstance().scan;
    NextRecordId = 10;
    Q_EMIT ProcessInfo(trEngine("Searching MetaData"));
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(static_cast<std::uint32_t>(VolumeSectorCount)));
    // The figure is the sectors this search and the cluster search after it
    // have read, of the volume's.
    scan.ProgressPosition = static_cast<std::uint32_t>(ScanPosition);
    Q_EMIT SetProgressValue(scan.ProgressPosition);
    const std::uint32_t spc = SectorsPerCluster;
    // The windows of $MFT's extents, read ahead of the search.
    struct Window {
        std::uint64_t start;   // volume sector
        std::uint32_t sectors;
    };
    std::vector<Window> windows;
    for (const ClusterExtent& e : resolveExtents(MftRunList)) {
        if (e.sparse)
            continue;
        const std::uint64_t start = e.lcn * spc;
        if (start >= VolumeSectorCount)
            continue;
        const std::uint64_t length =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(e.length) * spc, VolumeSectorCount - start);
        for (std::uint64_t off = 0; off < length; off += kWindowSectors)
            windows.push_back({start + off,
                               static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowSectors, length - off))});
    }
    std::optional<SourceWindowReader> reader;
    reader.emplace(
        *this, nullptr, windows.empty() ? std::nullopt : std::optional<std::uint64_t>(0),
        [count = windows.size()](std::uint64_t k) -> std::optional<std::uint64_t> {
            if (k + 1 < count)
                return k + 1;
            return std::nullopt;
        },
        (kWindowSectors + kSpareSectors) * 512,
        [&](std::uint64_t k) {
            return SourceWindowReader::Place{VolumeStartSector + windows[k].start, windows[k].sectors};
        },
        SourceWindowReader::ReadersFor(*this));
    for (std::size_t k = 0; k < windows.size() && !StopRequested(); ++k) {
        const auto [start, n] = windows[k];
        Q_EMIT ProcessInfo(trEngine("Reading Sector ") + QString::number(ScanPosition) + trEngine(" of ") +
                           QString::number(VolumeSectorCount));
        ScanPosition += n;
        scan.ProgressPosition = static_cast<std::uint32_t>(ScanPosition);
        Q_EMIT SetProgressValue(scan.ProgressPosition);
        // Unreadable sectors stay zeros (counted as bad sectors): no record is found there.
        const SourceWindowReader::Window window = reader->take(k);
        m_mftWindowUnreadable |= !window.whole;
        const std::uint8_t* data = window.data;
        for (std::uint32_t i = 0; i < n; i += 2) {
            const std::uint8_t* p = data + static_cast<std::size_t>(i) * 512;
            if (looksLikeRecord(p))
                storeRecord(p, start + i, true);
        }
    }
}

void NTFileSys::carveAtCluster(SignatureMatcher& matcher, std::uint64_t cluster, const std::uint8_t* unit,
                               std::size_t unitBytes, SkipCoveredClusters& skip, std::uint64_t& size)
{
    ScanState& scan = GlobalAppInstance().scan;
    CarveResult result;
    QString extension;
    scan.NameHint.clear();
    size = 0;
    const std::uint64_t sector = VolumeStartSector + cluster * SectorsPerCluster;
    if (!matcher.MatchSignature(unit, unitBytes, &extension, nullptr, true, &result, sector, cluster, &skip))
        return;
    size = result.size;
    if (CarvedFiles.size() < limits::kMaxCarvedFiles)
        CarvedFiles.push_back(MakeCarvedFileNode(CarvingEngine::Ntfs, extension, result, scan.NameHint, cluster));
}

void NTFileSys::examineRange(std::uint64_t from, std::uint64_t to,
                             const std::vector<std::pair<std::uint64_t, std::uint64_t>>& skip,
                             SignatureMatcher* matcher)
{
    ScanState& scan = GlobalAppInstance().scan;
    const std::uint32_t spc = SectorsPerCluster;
    const std::uint64_t clusterCount = VolumeSectorCount / spc;
    const bool mayTakeBase = MftRunList.empty();
    // The windows lie on a grid counted from `from`, each with the spare
    // sectors behind it, and are read ahead of the search; a jump over a
    // carved file or $MFT takes the window that holds the next sector.
    // Windows wholly inside $MFT are not read.
    const std::size_t bufferBytes = (kWindowSectors + kSpareSectors) * 512;
    const auto windowStart = [from](std::uint64_t k) { return from + k * kWindowSectors; };
    const auto windowSectors = [&](std::uint64_t k) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowSectors, to - windowStart(k)));
    };
    const auto skipped = [&](std::uint64_t k) {
        const std::uint64_t start = windowStart(k);
        return std::any_of(skip.begin(), skip.end(), [&](const std::pair<std::uint64_t, std::uint64_t>& e) {
            return e.first <= start && start + windowSectors(k) <= e.second;
        });
    };
    const auto after = [&](std::uint64_t k) -> std::optional<std::uint64_t> {
        for (++k; windowStart(k) < to; ++k)
            if (!skipped(k))
                return k;
        return std::nullopt;
    };
    const auto placeOf = [&](std::uint64_t k) {
        const std::uint64_t start = windowStart(k);
        const std::uint32_t n = windowSectors(k);
        const auto spare = static_cast<std::uint32_t>(std::min<std::uint64_t>(kSpareSectors, VolumeSectorCount - (start + n)));
        return SourceWindowReader::Place{VolumeStartSector + start, n + spare};
    };
    std::optional<std::uint64_t> first;
    if (from < to)
        first = skipped(0) ? after(0) : std::optional<std::uint64_t>(0);
    const platform::BlockSourcePtr handle = ImageSource ? nullptr : OpenDriveHandle(DriveNumber);
    std::optional<SourceWindowReader> reader;
    // The readers mark the sectors the search does something with: those
    // that may start a file record or a FAT folder's entries, and cluster
    // starts the matcher may match. The search passes over the rest.
    const auto look = [&](std::uint64_t k, const std::uint8_t* data, std::vector<std::uint32_t>& marks) {
        const std::uint64_t start = windowStart(k);
        const std::uint32_t n = windowSectors(k);
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint8_t* p = data + static_cast<std::size_t>(j) * 512;
            if (looksLikeRecord(p) || looksLikeDotSector(p) ||
                (matcher && (start + j) % spc == 0 && matcher->MayMatch(p, bufferBytes - static_cast<std::size_t>(j) * 512)))
                marks.push_back(j);
        }
    };
    reader.emplace(*this, handle.get(), first, after, bufferBytes, placeOf, SourceWindowReader::ReadersFor(*this), look);

    std::size_t extent = 0;
    std::size_t range = 0;
    const std::vector<ClusterRange>& ranges = ClusterRanges;
    std::uint64_t s = from;
    while (s < to && !StopRequested()) {
        while (extent < skip.size() && skip[extent].second <= s)
            ++extent;
        if (extent < skip.size() && skip[extent].first <= s) {
            // Sectors of $MFT were searched already.
            s = skip[extent].second;
            continue;
        }
        const std::uint64_t k = (s - from) / kWindowSectors;
        const std::uint64_t start = windowStart(k);
        const std::uint32_t n = windowSectors(k);
        Q_EMIT ProcessInfo(trEngine("Reading Cluster ") + QString::number(ScanPosition) + trEngine(" of ") +
                           QString::number(VolumeSectorCount));
        ScanPosition += n;
        // The window before goes back to the reader. Unreadable sectors are
        // zeros (counted as bad sectors), which no test below accepts.
        ReleaseScannedSectors();
        const SourceWindowReader::Window window = reader->take(k);
        if (window.whole)
            HoldScannedSectors(DriveNumber, placeOf(k).sector, window.data,
                               static_cast<std::uint64_t>(placeOf(k).sectors) * 512);
        scan.ProgressPosition = static_cast<std::uint32_t>(ScanPosition);
        Q_EMIT SetProgressValue(scan.ProgressPosition);
        const std::uint64_t windowEnd = start + n;
        std::size_t mark = 0;
        while (s < windowEnd) {
            while (extent < skip.size() && skip[extent].second <= s)
                ++extent;
            if (extent < skip.size() && skip[extent].first <= s) {
                // Sectors of $MFT were searched already.
                s = skip[extent].second;
                continue;
            }
            if (window.marks) {
                // The next sector from s on the readers marked.
                while (mark < window.marks->size() && start + (*window.marks)[mark] < s)
                    ++mark;
                if (mark == window.marks->size()) {
                    s = windowEnd;
                    break;
                }
                if (start + (*window.marks)[mark] > s) {
                    s = start + (*window.marks)[mark];
                    continue;
                }
            }
            const std::size_t index = static_cast<std::size_t>(s - start) * 512;
            const std::uint8_t* p = window.data + index;
            if (looksLikeRecord(p)) {
                storeRecord(p, s, mayTakeBase);
                s += 2;
                continue;
            }
            if (looksLikeDotSector(p)) {
                const std::uint32_t dot = (static_cast<std::uint32_t>(bytes::le16(p + 20)) << 16) | bytes::le16(p + 26);
                const std::uint32_t dotDot =
                    (static_cast<std::uint32_t>(bytes::le16(p + 52)) << 16) | bytes::le16(p + 58);
                if (dot <= clusterCount && dotDot <= clusterCount &&
                    FoundDirectories.size() < limits::kMaxDeepDirectories)
                    FoundDirectories.push_back({0, dotDot, s, false, dot, 1});
                ++s;
                continue;
            }
            if (matcher && s % spc == 0 && range < ranges.size() && scan.SignatureSearchEnabled.load() != 0 &&
                scan.SignatureSearchSuspended.load() == 0) {
                const std::uint64_t c = s / spc;
                while (range < ranges.size() && static_cast<std::uint64_t>(ranges[range].start) + ranges[range].count <= c)
                    ++range;
                if (range < ranges.size() && ranges[range].start <= c &&
                    matcher->MayMatch(p, bufferBytes - index)) {
                    SkipCoveredClusters skipFlag = 0;
                    std::uint64_t size = 0;
                    carveAtCluster(*matcher, c, p, bufferBytes - index, skipFlag, size);
                    if (skipFlag == 1 && size > 512) {
                        // The carved file's last sector is examined next.
                        s += (size + 511) / 512 - 1;
                        continue;
                    }
                }
            }
            ++s;
            if ((s & 1023) == 0 && StopRequested())
                break;
        }
    }
    // The carve routines' hold ends before the reader's buffers go.
    ReleaseScannedSectors();
    reader.reset();
}

void NTFileSys::scanClusters()
{
    GlobalApp& app = GlobalAppInstance();
    const std::uint32_t spc = SectorsPerCluster;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(static_cast<std::uint32_t>(VolumeSectorCount)));
    // On from the sectors of $MFT the record search read.
    app.scan.ProgressPosition = static_cast<std::uint32_t>(ScanPosition);

    // The sectors of $MFT, which the record search read already.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mftExtents;
    const std::vector<ClusterExtent> extents = resolveExtents(MftRunList);
    for (const ClusterExtent& e : extents)
        if (!e.sparse)
            mftExtents.emplace_back(e.lcn * spc, (e.lcn + e.length) * spc);
    std::sort(mftExtents.begin(), mftExtents.end());

    NtfsGrowth growth(*this);
    std::unique_ptr<SignatureMatcher> matcher;
    if (app.scan.SignatureSearchEnabled.load() != 0 && !ClusterRanges.empty() && m_carver) {
        matcher = std::make_unique<SignatureMatcher>(*m_carver, DriveNumber, app.store.ActiveSignatureList, &growth);
        matcher->setVolumeEnd(VolumeStartSector + VolumeSectorCount);
    }

    const bool known = !extents.empty() && !extents.front().sparse;
    const std::uint64_t mftFirst = known ? extents.front().lcn * spc : 0;
    const std::uint64_t firstPass = known ? (extents.front().lcn + extents.front().length) * spc : 32;
    examineRange(firstPass, VolumeSectorCount, mftExtents, matcher.get());
    if (known && mftFirst > 32)
        examineRange(32, std::min(mftFirst, VolumeSectorCount), mftExtents, matcher.get());

    Q_EMIT ProcessInfo(QString());
    // Every sector of the volume was looked at: the phase's figure shows it.
    EndProgressPass();
    MftRunList = {};
    MftSectorCount = 0;
    ForeignRecordTable.shrink_to_fit();
    indexForeignRecords();
    // From here on the deep scan's entries are found through the table.
    ForeignRecordTableInUse = !ForeignRecordTable.empty();
}
