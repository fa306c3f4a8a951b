#include "engines/common/foreign_ntfs.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "core/sector_access.h"
#include "core/unreadable_ranges.h"
#include "engines/common/ntfs_records.h"
#include "engines/common/ntfs_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace foreign_ntfs {

namespace {

using Record = std::array<std::uint8_t, ntfs::kRecordSize>;

// A size from a record: 0 when negative or larger than the volume.
std::uint64_t PlausibleSize(std::uint64_t size, std::uint64_t volumeSectorCount)
{
    return (size >> 63) || size / 512 > volumeSectorCount ? 0 : size;
}

// Sectors per cluster the vote can give: 1, 2, 4 ... 256.
constexpr int kClusterSizeChoices = 9;

// Copies of record 0 and folders with index blocks looked at when the
// earlier volume is placed.
constexpr std::size_t kMaxRecordZeroCopies = 16;
constexpr std::size_t kMaxIndexChecks = 8;
// Collected records compared with a place's $MFT runs (the first ones).
constexpr std::size_t kMaxPositionChecks = 1u << 16;
// How far before the first records of its $MFT the earlier volume's boot
// sector is looked for (16 MiB), in reads of 1 MiB.
constexpr std::int64_t kBootSearchSectors = 32768;
constexpr std::int64_t kBootSearchStep = 2048;
// Records of this number and below lie in the $MFT's first stretch.
constexpr std::uint32_t kFirstStretchRecords = 16;

// The MFT record numbers of $MFT and $MFTMirr.
constexpr std::uint32_t kMftRecord = 0;
constexpr std::uint32_t kMirrorRecord = 1;

// Reads a file record at a place and applies its fix-up; false when no file
// record could be read there.
bool ReadFixedRecord(const PlaceReader& read, std::int64_t sector, Record& record)
{
    record.fill(0);
    return read(sector, 2, record.data()) && ntfs::IsFileRecord(record.data()) && ntfs::ApplyFixup(record.data());
}

std::uint32_t RecordNumber(const Record& record) { return bytes::le32(record.data() + 44); }

// The clusters of a record's non-resident data (its index allocation when
// `index`); empty when it has none.
std::vector<ClusterExtent> RecordRuns(Record& record, bool index)
{
    ntfs::MftDataLocation where;
    bool list = false;
    const bool located = index ? ntfs::LocateIndexAttribute(record.data(), where, list)
                               : ntfs::LocateDataAttribute(record.data(), where, list);
    const std::uint16_t kind = index ? ntfs::MftDataLocation::kIndexRuns : ntfs::MftDataLocation::kRunData;
    if (!located || where.kind != kind || where.offset == 0)
        return {};
    std::vector<DataRunEntry> runs;
    std::uint16_t position = where.offset;
    ::DecodeRunList(record.data(), position, runs, false, 1);
    return resolveExtents(runs);
}

// The first cluster of the first stretch that is not a hole, 0 when none.
std::uint64_t FirstCluster(const std::vector<ClusterExtent>& runs)
{
    for (const ClusterExtent& e : runs)
        if (!e.sparse && e.length != 0)
            return e.lcn;
    return 0;
}

// What an NTFS boot sector gives.
struct BootFacts {
    std::uint16_t sectorsPerCluster = 0;
    std::uint64_t sectorCount = 0;   // the field: the volume's sectors less one
    std::uint64_t mftCluster = 0;
    std::uint64_t mirrorCluster = 0;
};

std::optional<BootFacts> ReadBoot(const PlaceReader& read, std::int64_t sector)
{
    std::array<std::uint8_t, 512> s{};
    if (!read(sector, 1, s.data()) || s[510] != 0x55 || s[511] != 0xAA || std::memcmp(s.data() + 3, "NTFS    ", 8) != 0 ||
        bytes::le16(s.data() + 11) != 512)
        return std::nullopt;
    BootFacts b;
    // Clusters of more than 128 sectors are written as a negative power of two.
    const std::uint8_t spc = s[13];
    if (spc <= 0x80 && spc != 0 && (spc & (spc - 1)) == 0)
        b.sectorsPerCluster = spc;
    else if (spc >= 0xF7 && spc <= 0xF8)
        b.sectorsPerCluster = static_cast<std::uint16_t>(1u << (256 - spc));
    else
        return std::nullopt;
    b.sectorCount = bytes::le64(s.data() + 40);
    b.mftCluster = bytes::le64(s.data() + 48);
    b.mirrorCluster = bytes::le64(s.data() + 56);
    if (b.sectorCount == 0 || b.mftCluster == 0 || b.sectorCount >> 62 || b.mftCluster >> 48 || b.mirrorCluster >> 48)
        return std::nullopt;
    return b;
}

// A place the earlier volume may have started at, and what tells it.
struct Candidate {
    std::int64_t start = 0;
    std::uint16_t sectorsPerCluster = 0;
    std::vector<ClusterExtent> mftRuns;   // $MFT's clusters as record 0 gives them (or its first cluster alone)
    std::uint64_t mirrorCluster = 0;      // 0: not known
    std::int64_t source = -1;             // where the record 0 it came from lies; -1 from a boot sector
    bool fromBoot = false;
};

// The second piece of evidence for a candidate place.
class Checker {
public:
    Checker(const std::vector<NtfsRecordLocation>& table, const PlaceReader& read) : m_table(table), m_read(read)
    {
        // The first cluster of the index blocks of a few collected folders.
        Record record;
        for (const NtfsRecordLocation& e : table) {
            if (m_indexClusters.size() >= kMaxIndexChecks || ScanEngine::StopRequested())
                break;
            if (e.isFile != 0 || !ReadFixedRecord(read, static_cast<std::int64_t>(e.sector), record))
                continue;
            const std::uint64_t first = FirstCluster(RecordRuns(record, true));
            if (first != 0)
                m_indexClusters.push_back(first);
        }
    }

    bool confirms(const Candidate& c) const
    {
        const std::int64_t spc = c.sectorsPerCluster;
        const std::uint64_t mftCluster = FirstCluster(c.mftRuns);
        auto at = [&](std::uint64_t cluster) { return c.start + static_cast<std::int64_t>(cluster) * spc; };
        // The start lies on the source.
        std::array<std::uint8_t, 512> sector{};
        if (!m_read(c.start, 1, sector.data()))
            return false;
        // The boot sector at the start names the same $MFT and cluster size.
        if (!c.fromBoot) {
            const std::optional<BootFacts> boot = ReadBoot(m_read, c.start);
            if (boot && boot->sectorsPerCluster == c.sectorsPerCluster && boot->mftCluster == mftCluster)
                return true;
        }
        // The other copy of record 0 (the $MFT's own or the mirror's) names
        // the same first cluster.
        Record record;
        for (const std::uint64_t cluster : {mftCluster, c.mirrorCluster}) {
            if (cluster == 0 || at(cluster) == c.source)
                continue;
            if (ReadFixedRecord(m_read, at(cluster), record) && RecordNumber(record) == kMftRecord &&
                FirstCluster(RecordRuns(record, false)) == mftCluster)
                return true;
        }
        // A collected record lies where the $MFT's runs put it, outside the
        // stretch the record 0 the place came from heads.
        for (std::size_t i = 0; i < m_table.size() && i < kMaxPositionChecks; ++i) {
            const NtfsRecordLocation& e = m_table[i];
            const std::int64_t sector = static_cast<std::int64_t>(e.sector);
            if (c.source >= 0 && sector == c.source + 2 * static_cast<std::int64_t>(e.ownRecord))
                continue;
            const std::optional<std::int64_t> expected = recordPlace(c, e.ownRecord);
            if (expected && *expected == sector)
                return true;
        }
        // A folder's index block lies at its first cluster.
        for (const std::uint64_t cluster : m_indexClusters)
            if (m_read(at(cluster), 1, sector.data()) && std::memcmp(sector.data(), "INDX", 4) == 0)
                return true;
        return false;
    }

private:
    // Where record `n` lies by the candidate's $MFT runs.
    static std::optional<std::int64_t> recordPlace(const Candidate& c, std::uint32_t n)
    {
        std::uint64_t skip = static_cast<std::uint64_t>(n) * 2;   // sectors into the $MFT
        for (const ClusterExtent& e : c.mftRuns) {
            const std::uint64_t length = static_cast<std::uint64_t>(e.length) * c.sectorsPerCluster;
            if (skip + 2 <= length) {
                if (e.sparse)
                    return std::nullopt;
                return c.start + static_cast<std::int64_t>(e.lcn * c.sectorsPerCluster + skip);
            }
            if (skip < length)
                return std::nullopt;   // split over two stretches
            skip -= length;
        }
        return std::nullopt;
    }

    const std::vector<NtfsRecordLocation>& m_table;
    const PlaceReader& m_read;
    std::vector<std::uint64_t> m_indexClusters;
};

// What the listing shows of one file or folder: what its records give
// (DescribeFileRecords), a file whose name lay in a record that is lost
// named by its record number.
struct Described {
    FoundEntryRecord r;          // id and parent id left 0
    QString name;
    std::uint32_t parent = 0;    // the parent's record number; 0 when no record names it
    std::vector<ntfs::FileLink> links;   // the file's further names
    bool dataOutside = false;    // a file with data kept outside its records
};

std::optional<Described> DescribeFile(const NtfsFileRecords& file, std::uint64_t sector,
                                      std::uint64_t volumeSectorCount)
{
    std::optional<NtfsFileEntry> described = DescribeFileRecords(file, volumeSectorCount);
    if (!described)
        return std::nullopt;
    Described d;
    d.r = described->entry;
    d.r.startLocation = sector;
    d.r.originRef = kOriginNtfsRecordOnFat;
    d.name = described->name.isEmpty() ? QString::number(file.numbers.front()) : std::move(described->name);
    d.parent = described->parent;
    d.dataOutside = described->dataOutside;
    if (!d.r.isFolder())
        d.links = ntfs::FurtherLinks(described->names.links, d.parent, d.name);
    return d;
}

// Cluster sizes to try: the voted one first, then the others from the
// smallest.
std::vector<std::uint16_t> ClusterSizesFrom(std::uint16_t voted)
{
    std::vector<std::uint16_t> sizes;
    if (voted != 0 && (voted & (voted - 1)) == 0 && voted <= 256)
        sizes.push_back(voted);
    for (int k = 0; k < kClusterSizeChoices; ++k) {
        const auto size = static_cast<std::uint16_t>(1u << k);
        if (size != voted)
            sizes.push_back(size);
    }
    return sizes;
}

} // namespace

PlaceReader SourcePlaceReader(const ReaderSource& source)
{
    return [source](std::int64_t sector, std::uint32_t count, std::uint8_t* into) {
        const std::size_t bytes = static_cast<std::size_t>(count) * 512;
        std::memset(into, 0, bytes);
        const std::int64_t absolute = static_cast<std::int64_t>(source.volumeStartSector) + sector;
        if (sector < -static_cast<std::int64_t>(source.volumeStartSector) || absolute < 0 ||
            static_cast<std::uint64_t>(absolute) > UINT64_MAX / 512 || bytes > limits::kMaxTransferBytes)
            return false;
        const UnreadableRangeScope quiet(nullptr);
        if (source.imageSource) {
            const platform::BlockSourcePtr image = platform::blockDevices().openPath(source.sourceName);
            if (!image || !image->readAt(static_cast<std::uint64_t>(absolute) * 512, into, bytes)) {
                std::memset(into, 0, bytes);
                return false;
            }
            return true;
        }
        return ::ReadSectors(source.drive, static_cast<std::uint64_t>(absolute), into, static_cast<std::uint32_t>(bytes));
    };
}

OldVolume LocateOldVolume(const std::vector<NtfsRecordLocation>& table, std::uint16_t votedSectorsPerCluster,
                          std::uint64_t volumeSectorCount, const PlaceReader& read)
{
    if (table.empty())
        return {};
    const Checker checker(table, read);
    // A boot sector where the scanned volume starts, or a backup at its last
    // sector (an earlier volume that ended where this one ends).
    for (const std::int64_t at : {std::int64_t{0}, static_cast<std::int64_t>(volumeSectorCount) - 1}) {
        if (at < 0 || ScanEngine::StopRequested())
            continue;
        const std::optional<BootFacts> boot = ReadBoot(read, at);
        if (!boot)
            continue;
        Candidate c;
        c.start = at == 0 ? 0 : at - static_cast<std::int64_t>(boot->sectorCount);
        c.sectorsPerCluster = boot->sectorsPerCluster;
        c.mftRuns = {{boot->mftCluster, UINT32_MAX, false}};
        c.mirrorCluster = boot->mirrorCluster;
        c.fromBoot = true;
        if (checker.confirms(c))
            return {true, c.start, c.sectorsPerCluster};
    }
    // The copies of record 0, each as the $MFT's own first record and as the
    // copy in $MFTMirr.
    Record record;
    std::size_t copies = 0;
    for (const NtfsRecordLocation& e : table) {
        if (copies >= kMaxRecordZeroCopies || ScanEngine::StopRequested())
            break;
        if (e.ownRecord != kMftRecord)
            continue;
        const auto source = static_cast<std::int64_t>(e.sector);
        if (!ReadFixedRecord(read, source, record) || RecordNumber(record) != kMftRecord)
            continue;
        ++copies;
        const std::vector<ClusterExtent> mftRuns = RecordRuns(record, false);
        const std::uint64_t mftCluster = FirstCluster(mftRuns);
        if (mftCluster == 0)
            continue;
        // $MFTMirr's record follows record 0 in both copies.
        std::uint64_t mirrorCluster = 0;
        if (ReadFixedRecord(read, source + 2, record) && RecordNumber(record) == kMirrorRecord)
            mirrorCluster = FirstCluster(RecordRuns(record, false));
        for (const std::uint16_t spc : ClusterSizesFrom(votedSectorsPerCluster)) {
            for (const std::uint64_t cluster : {mftCluster, mirrorCluster}) {
                if (cluster == 0 || cluster > static_cast<std::uint64_t>(INT64_MAX) / 512)
                    continue;
                Candidate c;
                c.start = source - static_cast<std::int64_t>(cluster * spc);
                c.sectorsPerCluster = spc;
                c.mftRuns = mftRuns;
                c.mirrorCluster = mirrorCluster;
                c.source = source;
                if (checker.confirms(c))
                    return {true, c.start, c.sectorsPerCluster};
            }
        }
    }
    // The boot sector before the $MFT's first stretch: it names the
    // cluster where a collected record's stretch starts.
    const NtfsRecordLocation* first = nullptr;
    for (const NtfsRecordLocation& e : table)
        if (e.ownRecord < kFirstStretchRecords && e.sector >= 2 * e.ownRecord && (!first || e.sector < first->sector))
            first = &e;
    if (first) {
        const auto head = static_cast<std::int64_t>(first->sector - 2 * first->ownRecord);
        std::vector<std::uint8_t> window(static_cast<std::size_t>(kBootSearchStep) * 512);
        for (std::int64_t to = head; to > head - kBootSearchSectors && !ScanEngine::StopRequested();
             to -= kBootSearchStep) {
            const std::int64_t from = to - kBootSearchStep;
            // Near the start of the source the sectors are read one by one.
            if (!read(from, static_cast<std::uint32_t>(kBootSearchStep), window.data()))
                for (std::int64_t s = 0; s < kBootSearchStep; ++s)
                    static_cast<void>(read(from + s, 1, window.data() + s * 512));
            for (std::int64_t s = kBootSearchStep - 1; s >= 0; --s) {
                const std::uint8_t* p = window.data() + s * 512;
                if (std::memcmp(p + 3, "NTFS    ", 8) != 0 || p[510] != 0x55 || p[511] != 0xAA)
                    continue;
                const std::optional<BootFacts> boot = ReadBoot(read, from + s);
                if (!boot || from + s + static_cast<std::int64_t>(boot->mftCluster * boot->sectorsPerCluster) != head)
                    continue;
                Candidate c;
                c.start = from + s;
                c.sectorsPerCluster = boot->sectorsPerCluster;
                c.mftRuns = {{boot->mftCluster, UINT32_MAX, false}};
                c.mirrorCluster = boot->mirrorCluster;
                c.source = head;   // the stretch it was found by is no second piece
                c.fromBoot = true;
                if (checker.confirms(c))
                    return {true, c.start, c.sectorsPerCluster};
            }
        }
    }
    return {};
}

bool LooksLikeFileRecord(const std::uint8_t* p)
{
    return p[0] == 'F' && p[1] == 'I' && p[2] == 'L' && p[3] == 'E' && (p[4] == '*' || p[4] == '0');
}

bool CollectRecord(std::uint64_t sector, const std::uint8_t* record, std::vector<NtfsRecordLocation>& table,
                   const std::function<bool(std::uint32_t own, std::uint32_t parent)>& addFolder)
{
    Record copy;
    std::memcpy(copy.data(), record, copy.size());
    const std::uint32_t own = bytes::le32(copy.data() + 44);
    const std::uint8_t flags = copy[22];
    if (ntfs::IsExtensionRecordOf(copy.data(), 0)) {
        // A part of its base record's file (names, times or a piece of its
        // data): kept so that the file's readers find it, never an entry.
        if (table.size() < limits::kMaxForeignNtfsRecords)
            table.push_back({sector, 0, ntfs::BaseRecordOf(copy.data()), own, kExtensionRow, 1});
        return true;
    }
    const std::uint32_t parent = ntfs::GetParentRecordNumber(copy.data());
    // A base record whose names lie in its extension records is taken too:
    // its parent is known once those are read (ListRecords).
    if (parent == 0 && !ntfs::FindAttribute(copy.data(), ntfs::kAttributeList))
        return false;
    if (table.size() >= limits::kMaxForeignNtfsRecords)
        return true;
    if (flags == 2 || flags == 3) {
        if (addFolder(own, parent))
            table.push_back({sector, 0, parent, own, 0, 1});
    } else if (own != kRootRecord) {
        table.push_back({sector, 0, parent, own, 1, 0});
    }
    return true;
}

std::uint64_t RecordDataSize(const std::uint8_t* source, std::uint64_t volumeSectorCount, std::uint64_t* initialised)
{
    if (initialised)
        *initialised = 0;
    Record record;
    std::memcpy(record.data(), source, record.size());
    if (!LooksLikeFileRecord(record.data()) || !ntfs::ApplyFixup(record.data()))
        return 0;
    // The unnamed data stream's first piece (named streams are not the
    // file's data). The sizes lie up to byte 63 of a non-resident
    // attribute: both must lie wholly inside the record.
    const std::uint8_t* const view[] = {record.data()};
    const std::vector<ntfs::StreamPiece> pieces = ntfs::StreamPiecesOf(view, ntfs::kData);
    if (pieces.empty() || pieces.front().attribute.lowestVcn != 0 || pieces.front().attribute.resident)
        return 0;
    const std::uint32_t at = pieces.front().attribute.offset;
    if (at + 64 > record.size())
        return 0;
    if (initialised)
        *initialised = PlausibleSize(bytes::le64(record.data() + at + 56), volumeSectorCount);
    return PlausibleSize(bytes::le64(record.data() + at + 40), volumeSectorCount);
}

std::uint16_t VoteSectorsPerCluster(const std::vector<NtfsRecordLocation>& table, std::uint64_t volumeSectorCount,
                                    const RecordReader& read, const std::function<void()>& step)
{
    std::array<std::uint32_t, kClusterSizeChoices> votes{};
    Record raw;
    Record record;
    for (std::size_t i = 0; i < table.size() && !ScanEngine::StopRequested(); ++i) {
        if (step)
            step();
        if ((i >= 10 && i % 10 != 0) || table[i].isFile != 1)
            continue;
        raw.fill(0);
        if (!read(table[i].sector, raw.data()))
            continue;   // an unreadable record gives no vote
        record = raw;
        if (!LooksLikeFileRecord(record.data()) || !ntfs::ApplyFixup(record.data()))
            continue;
        ntfs::MftDataLocation where;
        bool list = false;
        // A record with an attribute list may hold only a piece of its runs.
        if (record[22] > 1 || !ntfs::LocateDataAttribute(record.data(), where, list) || list ||
            where.kind != ntfs::MftDataLocation::kRunData)
            continue;
        const std::uint64_t allocated = RecordDataSize(raw.data(), volumeSectorCount, nullptr);
        std::uint16_t position = where.offset;
        std::uint32_t firstCluster = 0;
        const std::uint64_t clusters = ::SumDataRuns(record.data(), position, firstCluster);
        if (allocated == 0 || clusters == 0)
            continue;
        for (int k = 0; k < kClusterSizeChoices; ++k) {
            if (allocated == clusters * 512 * (1ull << k)) {
                ++votes[static_cast<std::size_t>(k)];
                break;
            }
        }
    }
    int best = 0;
    for (int k = 1; k < kClusterSizeChoices; ++k)
        if (votes[static_cast<std::size_t>(k)] > votes[static_cast<std::size_t>(best)])
            best = k;
    return static_cast<std::uint16_t>(1u << best);
}

namespace {

// Places a reader where the earlier volume lay: its sectors and the
// clusters of its data count from that volume's first sector. Where that
// place is not known it reads the scanned volume, and only data kept in
// the records is read through it.
void PlaceVolume(NtfsVolumeReader& reader, const ReaderSource& source, const OldVolume& place)
{
    if (place.known) {
        const std::uint64_t start = source.volumeStartSector + static_cast<std::uint64_t>(place.startOffset);
        reader.SetVolumeGeometry(start, start + source.volumeSectorCount, source.volumeSectorCount,
                                 place.sectorsPerCluster);
    } else {
        reader.SetVolumeGeometry(source.volumeStartSector, source.volumeEndSector, source.volumeSectorCount,
                                 std::max<std::uint16_t>(1, source.sectorsPerCluster));
    }
}

} // namespace

void ListRecords(std::vector<NtfsRecordLocation>& table, const std::vector<Folder>& folders, std::uint32_t& nextId,
                 const Listing& listing)
{
    if (table.empty() && folders.empty())
        return;
    // Without the earlier volume's place only data kept in the records can
    // be read back.
    const OldVolume place = LocateOldVolume(table, listing.source.sectorsPerCluster, listing.volumeSectorCount,
                                            SourcePlaceReader(listing.source));
    const bool placed = place.known;
    // The extension records met, by record number (rows of one number in
    // table order): a file's records are read from among them.
    std::vector<std::pair<std::uint32_t, std::size_t>> extensions;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].isFile == kExtensionRow)
            extensions.emplace_back(table[i].ownRecord, i);
    std::sort(extensions.begin(), extensions.end());
    // Reads an attribute list kept in clusters of the earlier volume.
    std::optional<NtfsVolumeReader> listReader;
    // A record and, when it keeps an attribute list, the extension records
    // the list names; false when the record could not be read.
    Record raw;
    auto readFile = [&](std::uint64_t sector, NtfsFileRecords& file) -> bool {
        raw.fill(0);
        if (!listing.read(sector, raw.data()))
            return false;   // read whole when it was collected; unreadable now, it gives no entry
        Record fixed = raw;
        if (!ntfs::IsFileRecord(fixed.data()) || !ntfs::ApplyFixup(fixed.data()))
            return false;
        const std::uint32_t own = bytes::le32(fixed.data() + 44);
        const ntfs::AttributeListPlace list = ntfs::FindAttributeList(fixed.data());
        if (list.present && !list.resident && !placed) {
            // The list lies in clusters of a volume whose place is not
            // known: what it names is not known either.
            file = {};
            file.records.push_back(fixed);
            file.numbers.push_back(own);
            file.hasList = true;
            file.listUnreadable = true;
            return true;
        }
        if (!listReader) {
            listReader.emplace();
            PlaceVolume(*listReader, listing.source, place);
            listReader->SetReadSource(listing.source.drive, listing.source.imageSource, 0, listing.source.sourceName);
        }
        file = listReader->ReadFileRecords(raw.data(), own, [&](std::uint32_t n, std::uint8_t* buffer) {
            auto it = std::lower_bound(extensions.begin(), extensions.end(), std::make_pair(n, std::size_t{0}));
            for (; it != extensions.end() && it->first == n; ++it)
                if (listing.read(table[it->second].sector, buffer) && ntfs::IsExtensionRecordOf(buffer, own))
                    return true;
            return false;
        });
        return true;
    };
    NtfsFileRecords file;
    auto describe = [&](std::uint64_t sector) -> std::optional<Described> {
        if (!readFile(sector, file))
            return std::nullopt;
        return DescribeFile(file, sector, listing.volumeSectorCount);
    };
    std::unordered_map<std::uint32_t, std::uint32_t> known;   // NTFS record number -> entry id
    bool rootMade = false;
    auto ensureRoot = [&] {
        if (rootMade)
            return;
        FoundEntryRecord r;
        r.id = ReservedFolderId::kOtherFamilyFolders;
        r.startLocation = kOriginNtfsRecordOnFat;
        r.attributes = kAttrFolder;
        r.originRef = kOriginNtfsRecordOnFat;
        r.fsCode = kEntryNtfs;
        listing.report(r, listing.rootName);
        rootMade = true;
    };
    // Lists what a record gave.
    auto listDescribed = [&](Described& d, std::uint32_t parentId) -> std::uint32_t {
        FoundEntryRecord& r = d.r;
        if (d.dataOutside && !placed)
            r.flags |= kEntryPartlyUnreadable;
        r.id = nextId++;
        r.parentId = parentId;
        ensureRoot();
        listing.report(r, d.name);
        return r.id;
    };
    // A folder standing for a parent record that was never met, listed once
    // under "NTFS Folders" and named after the record number. Its id is a
    // fresh one, never the record number.
    auto placeholder = [&](std::uint32_t parentRecord) -> std::uint32_t {
        auto it = known.find(parentRecord);
        if (it != known.end())
            return it->second;
        ensureRoot();
        FoundEntryRecord holder;
        holder.id = nextId++;
        holder.parentId = ReservedFolderId::kOtherFamilyFolders;
        holder.startLocation = parentRecord;
        holder.attributes = kAttrFolder;
        holder.originRef = kOriginNtfsRecordOnFat;
        holder.fsCode = kEntryNtfs;
        listing.report(holder, listing.folderWord + u' ' + QString::number(parentRecord));
        known.emplace(parentRecord, holder.id);
        return holder.id;
    };
    // Folders whose names lie in their extension records: their parents
    // are known once those are read.
    std::vector<Folder> tree = folders;
    for (Folder& f : tree) {
        if (ScanEngine::StopRequested())
            break;
        if (f.parentRecord == 0)
            if (const std::optional<Described> d = describe(f.sector))
                f.parentRecord = d->parent;
    }
    std::vector<bool> done(tree.size(), false);
    std::unordered_multimap<std::uint32_t, std::size_t> childFolders;   // parent record -> folder index
    for (std::size_t i = 0; i < tree.size(); ++i)
        childFolders.emplace(tree[i].parentRecord, i);
    auto listTree = [&](std::size_t first, std::uint32_t parentId) {
        std::vector<std::pair<std::size_t, std::uint32_t>> stack{{first, parentId}};
        while (!stack.empty() && !ScanEngine::StopRequested()) {
            const auto [index, parent] = stack.back();
            stack.pop_back();
            if (done[index])
                continue;
            done[index] = true;
            std::optional<Described> d = describe(tree[index].sector);
            if (!d)
                continue;
            const std::uint32_t id = listDescribed(*d, parent);
            if (!known.emplace(tree[index].ownRecord, id).second)
                continue;
            const auto children = childFolders.equal_range(tree[index].ownRecord);
            for (auto it = children.first; it != children.second; ++it)
                if (!done[it->second])
                    stack.emplace_back(it->second, id);
        }
    };
    // Top-level tree with what lies below them, then the others (under a
    // placeholder when their parent was not met).
    for (std::size_t i = 0; i < tree.size() && !ScanEngine::StopRequested(); ++i)
        if (!done[i] && tree[i].parentRecord == kRootRecord)
            listTree(i, ReservedFolderId::kOtherFamilyFolders);
    std::unordered_map<std::uint32_t, std::size_t> folderByRecord;   // own record -> folder index
    for (std::size_t i = 0; i < tree.size(); ++i)
        folderByRecord.emplace(tree[i].ownRecord, i);
    for (std::size_t i = 0; i < tree.size() && !ScanEngine::StopRequested(); ++i) {
        if (done[i])
            continue;
        // Start from the highest folder above it that is still to be listed,
        // so that each folder ends under its own parent.
        std::size_t top = i;
        std::unordered_set<std::size_t> climbed{top};
        for (;;) {
            auto up = folderByRecord.find(tree[top].parentRecord);
            if (up == folderByRecord.end() || done[up->second] || !climbed.insert(up->second).second)
                break;
            top = up->second;
        }
        auto it = known.find(tree[top].parentRecord);
        listTree(top, it != known.end() ? it->second : placeholder(tree[top].parentRecord));
    }
    // Files under their folders; those whose folder was never met share a
    // placeholder per parent record, those whose records name no parent go
    // into "NTFS Folders" itself. Extension records are parts of their base
    // record's file, never files of their own.
    for (NtfsRecordLocation& entry : table) {
        if (ScanEngine::StopRequested())
            break;
        if (entry.isFile != 1 || entry.done)
            continue;
        entry.done = 1;
        std::optional<Described> d = describe(entry.sector);
        if (!d)
            continue;
        auto folderOf = [&](std::uint32_t parent) {
            auto it = known.find(parent);
            if (it != known.end())
                return it->second;
            if (parent != kRootRecord && parent != 0 && !listing.orphanFilesInRoot)
                return placeholder(parent);
            return ReservedFolderId::kOtherFamilyFolders;
        };
        const std::vector<ntfs::FileLink> links = std::move(d->links);
        listDescribed(*d, folderOf(d->parent));
        // A file with several names (hard links) is listed under each, every
        // name an entry of its own that reads the same record.
        for (const ntfs::FileLink& link : links) {
            Described named = *d;
            named.name = link.name;
            listDescribed(named, folderOf(link.parent));
        }
    }
}

FileDataStatus Reader::stream(FoundEntryRecord& entry, const ScanEngine::DataWriter& write, const ReaderSource& source,
                              const std::vector<NtfsRecordLocation>& table)
{
    std::shared_ptr<NtfsVolumeReader> reader;
    OldVolume place;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_reader) {
            m_place = LocateOldVolume(table, source.sectorsPerCluster, source.volumeSectorCount,
                                      SourcePlaceReader(source));
            auto made = std::make_shared<NtfsVolumeReader>();
            PlaceVolume(*made, source, m_place);
            std::vector<NtfsRecordLocation> records = table;
            // Placed, the records' sectors count from the earlier volume's
            // first sector; otherwise they are read where they were found.
            if (m_place.known)
                for (NtfsRecordLocation& r : records)
                    r.sector = static_cast<std::int64_t>(r.sector) > m_place.startOffset
                                   ? r.sector - static_cast<std::uint64_t>(m_place.startOffset)
                                   : 0;
            made->SetForeignRecordTable(std::move(records));
            made->SetReadSource(source.drive, source.imageSource, static_cast<std::uint32_t>(table.size()),
                                source.sourceName);
            m_reader = std::move(made);
        }
        reader = m_reader;
        place = m_place;
    }
    FoundEntryRecord placed = entry;
    if (place.known) {
        if (static_cast<std::int64_t>(entry.startLocation) <= place.startOffset)
            return {};
        placed.startLocation = entry.startLocation - static_cast<std::uint64_t>(place.startOffset);
    } else {
        // Listed as not readable: nothing is read from a guessed place,
        // only data kept in the record.
        if (entry.flags & kEntryPartlyUnreadable)
            return {};
        const FileRunList runs = reader->GetFileRunList(placed);
        if (!runs.found || !runs.resident)
            return {};
    }
    const FileDataStatus status = reader->StreamFileData(placed, write);
    entry.flags = placed.flags;
    return status;
}

void Reader::reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reader.reset();
}

} // namespace foreign_ntfs
