#include "engines/common/ntfs_volume_reader.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

QByteArray NtfsRecordLocation::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    bytes::putLe64(p, sector);
    const std::uint32_t fields[] = {id, parentRecord, ownRecord, isFile, done};
    for (int f = 0; f < 5; ++f)
        bytes::putLe32(p + 8 + 4 * f, fields[f]);
    return out;
}

NtfsRecordLocation NtfsRecordLocation::decode(const std::uint8_t* p)
{
    return {bytes::le64(p), bytes::le32(p + 8), bytes::le32(p + 12), bytes::le32(p + 16), bytes::le32(p + 20), bytes::le32(p + 24)};
}

void NtfsVolumeReader::SetVolumeGeometry(std::uint64_t startSector, std::uint64_t endSector, std::uint64_t sectorCount,
                                         std::uint16_t sectorsPerCluster)
{
    VolumeStartSector = startSector;
    VolumeEndSector = endSector;
    VolumeSectorCount = sectorCount;
    SectorsPerCluster = sectorsPerCluster;
}

void NtfsVolumeReader::SetForeignRecordTable(std::vector<NtfsRecordLocation> table)
{
    ForeignRecordTable = std::move(table);
    ForeignRecordTableInUse = true;
    indexForeignRecords();
}

void NtfsVolumeReader::indexForeignRecords()
{
    ForeignRecordIndex.clear();
    ForeignRecordIndex.reserve(ForeignRecordTable.size());
    for (std::size_t row = 0; row < ForeignRecordTable.size(); ++row)
        ForeignRecordIndex.emplace_back(ForeignRecordTable[row].ownRecord, static_cast<std::uint32_t>(row));
    std::sort(ForeignRecordIndex.begin(), ForeignRecordIndex.end());
}

std::span<const std::pair<std::uint32_t, std::uint32_t>> NtfsVolumeReader::foreignRowsOf(std::uint32_t record) const
{
    const auto [first, last] = std::equal_range(
        ForeignRecordIndex.begin(), ForeignRecordIndex.end(), std::pair<std::uint32_t, std::uint32_t>{record, 0},
        [](const auto& a, const auto& b) { return a.first < b.first; });
    return {first, last};
}

void NtfsVolumeReader::SetReadSource(std::uint8_t drive, std::uint8_t imageSource, std::uint32_t foreignRecordCount,
                                     const QString& imagePath)
{
    DriveNumber = drive;
    ImageSource = imageSource;
    if (ForeignRecordTable.size() > foreignRecordCount) {
        ForeignRecordTable.resize(foreignRecordCount);
        indexForeignRecords();
    }
    SourceName = imagePath.left(260);
}

bool NtfsVolumeReader::ReadSectors(std::uint64_t volumeSector, void* buffer, std::uint32_t byteCount)
{
    const std::uint64_t sector = volumeSector + VolumeStartSector;
    if (ImageSource) {
        if (byteCount % 512) {
            std::memset(buffer, 0, byteCount);
            return false;
        }
        return ReadImageSectors(sector, buffer, byteCount / 512);
    }
    return ::ReadSectors(DriveNumber, sector, buffer, byteCount);
}

bool NtfsVolumeReader::ReadClusterSectors(std::uint32_t cluster, std::uint16_t sectorInCluster, void* buffer,
                                          std::uint16_t sectorCount, DeviceHandle handle)
{
    const std::uint64_t sector = ClusterToSector(cluster) + sectorInCluster + VolumeStartSector;
    const std::uint32_t bytes = static_cast<std::uint32_t>(sectorCount) * 512;
    if (ImageSource)
        return ReadImageSectors(sector, buffer, sectorCount);
    return ::ReadSectors(DriveNumber, sector, buffer, bytes, handle);
}

bool NtfsVolumeReader::readAbsoluteCounted(std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    return ReadSourceSectors(sector, buffer, bytes / 512);
}

std::uint32_t NtfsVolumeReader::readRetrying(std::uint64_t volumeSector, void* buffer, std::uint32_t bytes)
{
    // Absolute sectors, so that the record names them as every other read
    // of the source does.
    return ReadSourceRetrying(volumeSector + VolumeStartSector, buffer, bytes / 512);
}

bool NtfsVolumeReader::readCounted(std::uint64_t volumeSector, void* buffer, std::uint32_t bytes)
{
    return readAbsoluteCounted(volumeSector + VolumeStartSector, buffer, bytes);
}

std::uint64_t NtfsVolumeReader::RecordToSector(const std::vector<DataRunEntry>& runs, std::uint32_t spc,
                                               std::uint64_t volumeSectorCount, std::uint32_t record,
                                               std::uint64_t& secondHalf)
{
    secondHalf = 0;
    if (record > volumeSectorCount || spc == 0)
        return 0;
    const std::uint64_t target = static_cast<std::uint64_t>(record) * 2;
    const std::vector<ClusterExtent> extents = resolveExtents(runs);
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < extents.size(); ++i) {
        const std::uint64_t start = extents[i].lcn * spc;
        const std::uint64_t length = static_cast<std::uint64_t>(extents[i].length) * spc;
        cumulative += length;
        if (cumulative < target)
            continue;
        auto startOf = [&](std::size_t k) -> std::uint64_t {
            return k < extents.size() && !extents[k].sparse ? extents[k].lcn * spc : 0;
        };
        if (cumulative > target) {
            if (extents[i].sparse)
                return 0;
            const std::uint64_t sector = start + target - (cumulative - length);
            if (cumulative == target + 1) {
                // Only the first half lies in this fragment.
                secondHalf = startOf(i + 1);
                if (secondHalf == 0)
                    return 0;
            }
            return sector;
        }
        // The record starts at the next fragment.
        const std::uint64_t sector = startOf(i + 1);
        if (sector == 0)
            return 0;
        if (i + 1 < extents.size() && static_cast<std::uint64_t>(extents[i + 1].length) * spc == 1) {
            secondHalf = startOf(i + 2);
            if (secondHalf == 0)
                return 0;
        }
        return sector;
    }
    return 0;
}

std::uint64_t NtfsVolumeReader::MftRecordToSector(std::uint32_t record, std::uint64_t& secondHalf) const
{
    return RecordToSector(MftRunList, SectorsPerCluster, VolumeSectorCount, record, secondHalf);
}

bool NtfsVolumeReader::readRecordAt(std::uint64_t sector, std::uint64_t secondHalf, std::uint8_t* buffer)
{
    // A record whose read fails is read again sector by sector, so that
    // only the sector that fails goes to the scan's record.
    if (secondHalf == 0)
        return readRetrying(sector, buffer, ntfs::kRecordSize) == 0;
    const bool first = readCounted(sector, buffer, 512);
    const bool second = readCounted(secondHalf, buffer + 512, 512);
    return first && second;
}

bool NtfsVolumeReader::FindForeignRecord(std::uint64_t& sector, std::uint32_t record) const
{
    // The first row of the record (an index made for another table finds nothing).
    for (const auto& [own, row] : foreignRowsOf(record)) {
        if (row < ForeignRecordTable.size() && ForeignRecordTable[row].ownRecord == own) {
            sector = ForeignRecordTable[row].sector;
            return true;
        }
    }
    return false;
}

bool NtfsVolumeReader::locateForeign(std::uint32_t record, std::uint64_t& sector) const
{
    const std::uint64_t index = static_cast<std::uint64_t>(record) - ForeignRecordBase;
    if (record >= ForeignRecordBase && index < ForeignRecordTable.size() &&
        ForeignRecordTable[static_cast<std::size_t>(index)].ownRecord == record) {
        sector = ForeignRecordTable[static_cast<std::size_t>(index)].sector;
        return true;
    }
    return FindForeignRecord(sector, record);
}

bool NtfsVolumeReader::ReadMftRecord(std::uint32_t record, std::uint8_t* buffer)
{
    std::uint64_t sector = 0;
    std::uint64_t secondHalf = 0;
    if (ForeignRecordTableInUse) {
        if (!locateForeign(record, sector))
            return false;
    } else {
        sector = MftRecordToSector(record, secondHalf);
    }
    if (sector == 0) {
        std::memset(buffer, 0, ntfs::kRecordSize);
        return false;
    }
    return readRecordAt(sector, secondHalf, buffer);
}

std::vector<std::uint32_t> NtfsVolumeReader::GetAttributeListRecords(std::uint8_t* record, bool* unreadable)
{
    ntfs::AttributeListRef ref = ntfs::GetAttributeListRecords(record);
    if (!ref.nonResident)
        return ref.records;
    // The list lies in clusters: read each run and parse what it holds.
    std::vector<std::uint32_t> out;
    std::vector<DataRunEntry> runs;
    std::uint16_t pos = ref.listRunPosition;
    DecodeRunList(record, pos, runs, false, SectorsPerCluster);
    std::uint64_t total = 0;
    for (const ClusterExtent& e : resolveExtents(runs)) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(e.length) * SectorsPerCluster * 512;
        if (e.sparse || bytes == 0)
            continue;
        total += bytes;
        if (total > limits::kMaxNtfsAttributeListBytes)
            break;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
        if (!readCounted(e.lcn * SectorsPerCluster, data.data(), static_cast<std::uint32_t>(bytes))) {
            // The names of this piece are lost; the pieces that were read still count.
            if (unreadable)
                *unreadable = true;
            continue;
        }
        for (std::uint32_t n : ntfs::ParseAttributeListData(data.data(), static_cast<std::uint32_t>(bytes)))
            if (out.empty() || out.back() != n)
                out.push_back(n);
    }
    return out;
}

std::uint64_t NtfsVolumeReader::GetRunListDataSize(std::uint8_t* record, std::uint16_t position)
{
    std::vector<DataRunEntry> runs;
    return DecodeRunList(record, position, runs, false, SectorsPerCluster) * 512;
}

std::uint64_t NtfsVolumeReader::GetAttributeListDataSize(std::uint8_t* record, std::uint64_t current)
{
    std::uint64_t sectors = 0;
    bool located = false;
    const std::vector<std::uint32_t> records = GetAttributeListRecords(record);
    for (std::size_t i = 0; i < records.size() && i < limits::kMaxNtfsAttributeListRecords; ++i) {
        std::array<std::uint8_t, ntfs::kRecordSize> ext{};
        if (!ReadMftRecord(records[i], ext.data()) && !located)
            return current;
        located = true;
        ntfs::MftDataLocation loc;
        bool list = false;
        if (!ntfs::LocateDataAttribute(ext.data(), loc, list) || loc.kind != ntfs::MftDataLocation::kRunData)
            break;
        std::vector<DataRunEntry> runs;
        std::uint16_t pos = loc.offset;
        sectors += DecodeRunList(ext.data(), pos, runs, false, SectorsPerCluster);
    }
    return located ? sectors * 512 : current;
}

std::vector<std::uint32_t> NtfsVolumeReader::BuildCarvedClusterList(std::uint32_t startCluster, std::uint64_t length) const
{
    return ::BuildCarvedClusterList(startCluster, length, SectorsPerCluster, ClusterRanges, VolumeSectorCount);
}

// ---- a found entry's data: its runs, then the data itself, streamed in file
// order with holes, compressed units and failed reads accounted for.

namespace {

constexpr std::uint32_t kUnitClusters = 16;
constexpr std::uint32_t kReadChunk = 1024 * 1024;

void setEntryFlags(FoundEntryRecord& entry, std::uint8_t dataFlags)
{
    if (dataFlags == 0)
        entry.flags &= static_cast<std::uint8_t>(~kEntryFragmented);
    else if (dataFlags == 1)
        entry.flags |= kEntryFragmented;
    else if (dataFlags == 2)
        entry.flags |= 0x08;
}

} // namespace

QByteArray FileRunList::arrayBytes() const
{
    return compressed() ? encodeRuns(compressedRuns) : encodeRuns(runs);
}

std::uint64_t NtfsVolumeReader::recordSectorOfEntry(const FoundEntryRecord& entry, std::uint64_t& secondHalf) const
{
    secondHalf = 0;
    if (ForeignRecordTableInUse)
        return entry.startLocation;
    // The record number (an entry's id is its own: a file's further names
    // take ids of their own).
    if (entry.startLocation > UINT32_MAX)
        return 0;
    return MftRecordToSector(static_cast<std::uint32_t>(entry.startLocation), secondHalf);
}

std::vector<const std::uint8_t*> NtfsFileRecords::view() const
{
    std::vector<const std::uint8_t*> out;
    out.reserve(records.size());
    for (const auto& r : records)
        out.push_back(r.data());
    return out;
}

bool NtfsFileRecords::isMissing(std::uint32_t record) const
{
    return std::binary_search(missing.begin(), missing.end(), record);
}

bool NtfsFileRecords::lost(bool data, bool index) const
{
    if (listUnreadable)
        return true;
    for (const ntfs::AttributeListEntry& e : list) {
        if (!isMissing(e.record))
            continue;
        switch (e.type) {
        case ntfs::kStandardInformation:
        case ntfs::kFileName:
            return true;
        case ntfs::kData:
            if (data && e.name.empty())
                return true;
            break;
        case ntfs::kIndexRoot:
        case ntfs::kIndexAllocation:
            if (index && (e.name.empty() || e.name == u"$I30"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

std::optional<NtfsFileEntry> DescribeFileRecords(const NtfsFileRecords& file, std::uint64_t boundSectors)
{
    if (file.records.empty())
        return std::nullopt;
    const std::vector<const std::uint8_t*> view = file.view();
    const std::uint8_t recordFlags = file.records.front()[22];
    const bool folder = recordFlags == 2 || recordFlags == 3;
    // A record with other flags (a view index, as $ObjId and $Quota keep)
    // is a file whose contents are its index: listed, of size 0.
    const bool indexed = recordFlags > 1;
    NtfsFileEntry out;
    out.lost = file.lost(!folder, folder);
    // A file's contents are its unnamed data stream (named streams are
    // not the file); a folder's its index.
    const std::vector<ntfs::StreamPiece> pieces = ntfs::StreamPiecesOf(view, indexed ? ntfs::kIndexAllocation : ntfs::kData);
    const bool located = !pieces.empty() || (indexed && ntfs::IndexRootOf(view));
    if (!located && !out.lost)
        return std::nullopt;
    out.names = ntfs::FileNamesOf(view);
    if (out.names.longName)
        out.name = *out.names.longName;
    else if (out.names.firstName)
        out.name = *out.names.firstName;
    if (out.name == QLatin1String(".") || (out.name.isEmpty() && !(out.lost && !out.names.found)))
        return std::nullopt;
    out.parent = out.names.found ? out.names.parent : 0;
    FoundEntryRecord& r = out.entry;
    r.fsCode = kEntryNtfs;
    const ntfs::StandardTimes times = ntfs::FileTimesOf(view);
    r.createTime = times.creation;
    r.modifyTime = times.modification;
    // The size and the compressed and encrypted bits are the unnamed data
    // stream's, as its first piece records them.
    const ntfs::StreamSize stream = indexed ? ntfs::StreamSize{} : ntfs::StreamSizeOf(view, pieces);
    if (stream.dataFlags == 1)
        r.flags |= kEntryFragmented;
    else if (stream.dataFlags == 2)
        r.flags |= 0x08;
    if (!(recordFlags & ntfs::kRecordInUse))
        r.flags |= kEntryDeleted;
    if (out.lost)
        r.flags |= kEntryPartlyUnreadable;
    if (folder) {
        r.attributes = kAttrFolder;
        return out;
    }
    r.attributes = kAttrFile;
    if (stream.length >> 63 || stream.length >= boundSectors * 512)
        return std::nullopt;   // a size the volume cannot hold tells a damaged record
    r.size = stream.length;
    out.dataOutside = r.size != 0 && !(stream.found && pieces.front().attribute.resident);
    return out;
}

NtfsFileRecords NtfsVolumeReader::ReadFileRecords(const std::uint8_t* base, std::uint32_t number,
                                                  const RecordReader& read)
{
    NtfsFileRecords out;
    std::array<std::uint8_t, ntfs::kRecordSize> first;
    std::memcpy(first.data(), base, first.size());
    if (!ntfs::ApplyFixup(first.data()))
        return out;
    out.records.push_back(first);
    out.numbers.push_back(number);
    const ntfs::AttributeListPlace place = ntfs::FindAttributeList(first.data());
    if (!place.present)
        return out;
    out.hasList = true;
    if (place.resident) {
        out.list = ntfs::ParseAttributeList(first.data() + place.valueOffset, place.valueLength);
    } else {
        // The list lies in clusters: its pieces are read in order, and the
        // entries are taken up to the first piece that could not be read.
        std::vector<DataRunEntry> runs;
        std::uint16_t pos = place.runPosition;
        if (pos < ntfs::kRecordSize)
            DecodeRunList(first.data(), pos, runs, false, SectorsPerCluster);
        // Up to the list's length; a list that gives none is read to the end
        // of its runs (its entries end where the zeros begin).
        const std::uint64_t wanted = std::min<std::uint64_t>(place.dataLength != 0 ? place.dataLength : UINT64_MAX,
                                                             limits::kMaxNtfsAttributeListBytes);
        std::vector<std::uint8_t> data;
        for (const ClusterExtent& e : resolveExtents(runs)) {
            if (data.size() >= wanted)
                break;
            const std::uint64_t bytes = std::min<std::uint64_t>(static_cast<std::uint64_t>(e.length) * SectorsPerCluster * 512,
                                                                limits::kMaxNtfsAttributeListBytes);
            if (bytes == 0)
                continue;
            std::vector<std::uint8_t> piece(static_cast<std::size_t>(bytes));
            if (e.sparse || !readCounted(e.lcn * SectorsPerCluster, piece.data(), static_cast<std::uint32_t>(bytes))) {
                out.listUnreadable = true;
                break;
            }
            data.insert(data.end(), piece.begin(), piece.end());
        }
        if (!out.listUnreadable && place.dataLength != 0 && data.size() < wanted)
            out.listUnreadable = true;   // the runs end before the list does
        data.resize(std::min<std::size_t>(data.size(), static_cast<std::size_t>(wanted)));
        out.list = ntfs::ParseAttributeList(data.data(), static_cast<std::uint32_t>(data.size()));
    }
    const RecordReader readRecord = read ? read : [this, number](std::uint32_t n, std::uint8_t* buffer) {
        if (!ForeignRecordTableInUse)
            return ReadMftRecord(n, buffer);
        // Records a deep scan met: the copy of record n that belongs to this
        // file (another volume's record may bear the same number).
        for (const auto& [own, row] : foreignRowsOf(n))
            if (row < ForeignRecordTable.size() && ForeignRecordTable[row].ownRecord == own &&
                readRecordAt(ForeignRecordTable[row].sector, 0, buffer) && ntfs::IsExtensionRecordOf(buffer, number))
                return true;
        return false;
    };
    // The base record names itself in the list; without its number, an
    // entry naming a record that turns out to be a base record is taken for it.
    const std::uint32_t self = number != 0 ? number : bytes::le32(first.data() + 0x2C);
    // Each record the list names is read once, at most so many of them.
    std::unordered_set<std::uint32_t> named{self};
    for (const ntfs::AttributeListEntry& e : out.list) {
        if (!named.insert(e.record).second)
            continue;
        if (named.size() > limits::kMaxNtfsAttributeListRecords + 1)
            break;
        std::array<std::uint8_t, ntfs::kRecordSize> ext{};
        const bool ok = readRecord(e.record, ext.data()) && ntfs::ApplyFixup(ext.data());
        const bool extension = ok && ntfs::IsExtensionRecord(ext.data());
        if (ok && !extension && number == 0)
            continue;   // the base record itself
        if (!extension || (number != 0 && ntfs::BaseRecordOf(ext.data()) != number)) {
            out.missing.push_back(e.record);
            continue;
        }
        out.records.push_back(ext);
        out.numbers.push_back(e.record);
    }
    std::sort(out.missing.begin(), out.missing.end());
    return out;
}

namespace {

// Clusters of a gap that a hole may stand for: a larger one is damage, and
// what follows it is not joined.
constexpr std::uint64_t kMaxGapClusters = std::uint64_t{1} << 36;

} // namespace

std::uint64_t NtfsVolumeReader::JoinStreamRuns(const NtfsFileRecords& file, const std::vector<ntfs::StreamPiece>& pieces,
                                               std::uint8_t type, std::vector<DataRunEntry>& runs,
                                               std::vector<std::pair<std::uint64_t, std::uint64_t>>* lost,
                                               std::vector<CompressedRunEntry>* compressed)
{
    const std::uint32_t spc = SectorsPerCluster;
    if (spc == 0)
        return 0;
    // The stream's clusters as its first piece allocates them.
    std::uint64_t endVcn = 0;
    if (!pieces.empty() && !pieces.front().attribute.resident && pieces.front().attribute.lowestVcn == 0 &&
        pieces.front().attribute.length >= 48) {
        const std::uint8_t* rec = file.records[pieces.front().record].data();
        endVcn = bytes::le64(rec + pieces.front().attribute.offset + 40) / (std::uint64_t{spc} * 512);
    }
    std::uint64_t sectors = 0;
    std::uint64_t vcn = 0;
    // Clusters no piece that could be read describes: holes that stand
    // for lost data.
    const auto gap = [&](std::uint64_t from, std::uint64_t to) {
        if (to <= from)
            return;
        if (lost)
            lost->emplace_back(from, to);
        for (std::uint64_t left = to - from; left > 0;) {
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, UINT32_MAX));
            runs.push_back({n, 0, 0, 'M'});
            if (compressed)
                compressed->push_back({n, 0, 0, 'M', 0, 1});
            sectors += std::uint64_t{n} * spc;
            left -= n;
        }
    };
    bool damaged = false;
    for (const ntfs::StreamPiece& piece : pieces) {
        const ntfs::AttributeHeader& a = piece.attribute;
        if (a.resident || a.length < 34 || a.lowestVcn < vcn)
            continue;   // not a piece of runs, or one that overlaps what is joined
        if (a.lowestVcn - vcn > kMaxGapClusters || (endVcn != 0 && a.lowestVcn > endVcn)) {
            damaged = true;
            break;
        }
        gap(vcn, a.lowestVcn);
        vcn = a.lowestVcn;
        const std::uint8_t* rec = file.records[piece.record].data();
        const std::uint32_t at = a.offset + bytes::le16(rec + a.offset + 32);
        if (at >= ntfs::kRecordSize)
            continue;
        std::uint16_t pos = static_cast<std::uint16_t>(at);
        const std::uint64_t added = DecodeRunList(rec, pos, runs, true, spc);
        if (compressed) {
            std::uint16_t packed = static_cast<std::uint16_t>(at);
            DecodeCompressedRunList(rec, packed, *compressed, true, spc);
        }
        sectors += added;
        vcn += added / spc;
    }
    // Pieces the list places after the last one joined, in records that
    // could not be read (or past damage): the rest of the stream is lost.
    bool tailLost = damaged || file.listUnreadable;
    for (const ntfs::AttributeListEntry& e : file.list)
        if (e.type == type && e.startVcn >= vcn && file.isMissing(e.record))
            tailLost = true;
    if (tailLost && lost)
        lost->emplace_back(vcn, endVcn > vcn ? endVcn : UINT64_MAX);
    return sectors;
}

FileRunList NtfsVolumeReader::GetFileRunList(FoundEntryRecord& entry)
{
    FileRunList out;
    std::array<std::uint8_t, ntfs::kRecordSize> rec{};
    std::uint64_t secondHalf = 0;
    const std::uint64_t sector = recordSectorOfEntry(entry, secondHalf);
    if (sector == 0)
        return out;
    if (!readRecordAt(sector, secondHalf, rec.data()) || !ntfs::IsFileRecord(rec.data()))
        return out;
    const bool directory = rec[22] != 0 && rec[22] != 1;
    ntfs::MftDataLocation loc;
    bool hasList = false;
    const bool located = directory ? ntfs::LocateIndexAttribute(rec.data(), loc, hasList)
                                   : ntfs::LocateDataAttribute(rec.data(), loc, hasList);
    if (hasList)
        return GetFileRunList(entry, ReadFileRecords(rec.data(), ForeignRecordTableInUse
                                                                     ? bytes::le32(rec.data() + 0x2C)
                                                                     : static_cast<std::uint32_t>(entry.startLocation)));
    if (!located)
        return out;
    if (loc.inRecord()) {
        out.found = true;
        out.resident = true;
        std::uint32_t from = loc.offset;
        std::uint32_t length = ntfs::kRecordSize - from;
        if (loc.kind == ntfs::MftDataLocation::kResidentData) {
            const ntfs::ResidentValue value = ntfs::ResidentValueOf(rec.data(), loc.offset);
            from = value.offset;
            length = value.length;
        }
        out.residentData = QByteArray(reinterpret_cast<const char*>(rec.data() + from), length);
        return out;
    }
    out.dataFlags = loc.dataFlags;
    setEntryFlags(entry, loc.dataFlags);
    std::uint16_t plainPos = loc.offset;
    const std::uint64_t sectors = DecodeRunList(rec.data(), plainPos, out.runs, false, SectorsPerCluster);
    if (out.compressed()) {
        std::uint16_t packedPos = loc.offset;
        DecodeCompressedRunList(rec.data(), packedPos, out.compressedRuns, false, SectorsPerCluster);
    }
    out.found = true;
    out.clusterCount = SectorsPerCluster ? static_cast<std::uint32_t>(sectors / SectorsPerCluster) : 0;
    return out;
}

FileRunList NtfsVolumeReader::GetFileRunList(FoundEntryRecord& entry, const NtfsFileRecords& file)
{
    FileRunList out;
    if (file.records.empty())
        return out;
    const std::vector<const std::uint8_t*> view = file.view();
    const std::uint8_t recordFlags = file.records.front()[22];
    const bool directory = recordFlags != 0 && recordFlags != 1;
    const std::uint8_t type = directory ? ntfs::kIndexAllocation : ntfs::kData;
    const std::vector<ntfs::StreamPiece> pieces = ntfs::StreamPiecesOf(view, type);
    if (directory && pieces.empty()) {
        // The index lies wholly in its root: its entries, from the first.
        const std::optional<ntfs::StreamPiece> root = ntfs::IndexRootOf(view);
        if (!root || root->attribute.offset + 64 >= ntfs::kRecordSize)
            return out;
        const std::uint8_t* r = file.records[root->record].data();
        out.found = true;
        out.resident = true;
        out.residentData = QByteArray(reinterpret_cast<const char*>(r + root->attribute.offset + 64),
                                      ntfs::kRecordSize - (root->attribute.offset + 64));
        return out;
    }
    if (!pieces.empty() && pieces.front().attribute.resident) {
        const ntfs::ResidentValue value = ntfs::ResidentValueOf(file.records[pieces.front().record].data(),
                                                                pieces.front().attribute.offset);
        out.found = true;
        out.resident = true;
        out.residentData = QByteArray(
            reinterpret_cast<const char*>(file.records[pieces.front().record].data() + value.offset), value.length);
        return out;
    }
    if (pieces.empty() && !file.lost(!directory, directory))
        return out;
    if (!pieces.empty() && pieces.front().attribute.lowestVcn == 0) {
        // Compression and encryption are the stream's, read from its first piece.
        const std::uint16_t flags = bytes::le16(file.records[pieces.front().record].data() + pieces.front().attribute.offset + 12);
        out.dataFlags = (flags & 0x00FF) ? 1 : (flags & 0x4000) ? 2 : 0;
    }
    setEntryFlags(entry, out.dataFlags);
    const std::uint64_t sectors =
        JoinStreamRuns(file, pieces, type, out.runs, &out.lostVcns, out.compressed() ? &out.compressedRuns : nullptr);
    if (pieces.empty() && out.lostVcns.empty())
        out.lostVcns.emplace_back(0, UINT64_MAX);
    out.found = true;
    out.clusterCount = SectorsPerCluster ? static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors / SectorsPerCluster, UINT32_MAX)) : 0;
    return out;
}

namespace {

// Hands out the clusters of a run list in order, a piece at a time.
class ExtentCursor {
public:
    explicit ExtentCursor(std::vector<ClusterExtent> extents) : m_extents(std::move(extents)) {}
    bool atEnd() const { return m_index >= m_extents.size(); }
    // Takes up to `max` clusters from the current extent.
    ClusterExtent take(std::uint64_t max)
    {
        while (!atEnd() && m_extents[m_index].length == m_used) {
            ++m_index;
            m_used = 0;
        }
        if (atEnd())
            return {0, 0, true};
        const ClusterExtent& e = m_extents[m_index];
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(max, e.length - m_used));
        ClusterExtent piece{e.lcn + m_used, n, e.sparse};
        m_used += n;
        return piece;
    }

private:
    std::vector<ClusterExtent> m_extents;
    std::size_t m_index = 0;
    std::uint32_t m_used = 0;
};

} // namespace

FileDataStatus NtfsVolumeReader::StreamFileData(FoundEntryRecord& entry, const ScanEngine::DataWriter& write)
{
    FileDataStatus st;
    // Carved files and files of FAT directories met by a deep scan have no
    // record: their data lies in clusters found from the entry itself.
    const bool carved = !entry.isFolder() && (entry.flags & kEntryCarved) && entry.fsCode == kEntryNtfs;
    const bool fatFile = !entry.isFolder() && (entry.flags & kEntryCarved) && entry.fsCode == kEntryFat;
    const FileRunList runs = carved || fatFile ? FileRunList{} : GetFileRunList(entry);
    if (!runs.found && !carved && !fatFile)
        return st;
    st.found = true;
    auto emit = [&](const std::uint8_t* data, std::size_t bytes) {
        if (st.aborted || bytes == 0)
            return !st.aborted;
        if (!write(data, bytes)) {
            st.aborted = true;
            return false;
        }
        st.bytes += bytes;
        return true;
    };

    if (runs.resident) {
        const std::uint64_t n = entry.isFolder() ? static_cast<std::uint64_t>(runs.residentData.size())
                                                 : std::min<std::uint64_t>(entry.size, runs.residentData.size());
        if (!entry.isFolder() && entry.size > n)
            st.missingRuns = true;   // the value is shorter than the file
        emit(reinterpret_cast<const std::uint8_t*>(runs.residentData.constData()), static_cast<std::size_t>(n));
        return st;
    }

    const std::uint64_t clusterBytes = static_cast<std::uint64_t>(SectorsPerCluster) * 512;
    if (clusterBytes == 0)
        return st;
    std::uint64_t remaining =
        entry.isFolder() ? static_cast<std::uint64_t>(runs.clusterCount) * clusterBytes : entry.size;
    std::vector<std::uint8_t> buffer;

    auto emitZeros = [&](std::uint64_t bytes) {
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kReadChunk)), 0);
        while (bytes > 0 && !st.aborted) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, zeros.size()));
            emit(zeros.data(), n);
            bytes -= n;
        }
    };
    // Reads `bytes` at a volume sector into `into` in large pieces. A piece
    // that fails is read again cluster by cluster and a cluster that fails
    // sector by sector, so that one bad sector costs that sector's zeros,
    // not a whole piece; what still fails is counted (a cluster with bad
    // sectors as one failed read) and recorded, the tries before it not.
    auto quietRead = [&](std::uint64_t sector, std::uint8_t* into, std::uint32_t bytes) {
        const UnreadableRangeScope quiet(nullptr);
        return ReadSectors(sector, into, bytes);
    };
    auto readInto = [&](std::uint64_t sector, std::uint8_t* into, std::uint64_t bytes) {
        while (bytes > 0) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kReadChunk));
            if (!quietRead(sector, into, n)) {
                for (std::uint32_t done = 0; done < n;) {
                    const std::uint32_t part = static_cast<std::uint32_t>(std::min<std::uint64_t>(n - done, clusterBytes));
                    if (!quietRead(sector + done / 512, into + done, part)) {
                        std::uint32_t bad = 0;
                        for (std::uint32_t at = 0; at < part; at += 512) {
                            if (ReadSectors(sector + (done + at) / 512, into + done + at, 512))
                                continue;
                            std::memset(into + done + at, 0, 512);
                            ++bad;
                        }
                        if (bad) {
                            ++st.failedReads;
                            st.failedBytes += std::uint64_t{bad} * 512;
                        }
                    }
                    done += part;
                }
            }
            sector += n / 512;
            into += n;
            bytes -= n;
        }
    };
    auto emitSectors = [&](std::uint64_t sector, std::uint64_t bytes) {
        while (bytes > 0 && !st.aborted) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kReadChunk));
            // Whole sectors are read; the writer gets only the file's bytes.
            const std::uint32_t whole = (n + 511) / 512 * 512;
            buffer.resize(whole);
            readInto(sector, buffer.data(), whole);
            emit(buffer.data(), n);
            sector += whole / 512;
            bytes -= n;
        }
    };

    auto emitRun = [&](std::uint64_t lcn, std::uint64_t bytes) { emitSectors(lcn * SectorsPerCluster, bytes); };

    if (fatFile) {
        // Consecutive FAT clusters from the entry's cluster, counted from
        // the FAT area's cluster 0 at originRef.
        emitSectors(entry.originRef + entry.startLocation * std::max<std::uint8_t>(1, entry.sectorsPerUnit), entry.size);
        return st;
    }
    if (carved) {
        // The free clusters from the first one, joined into runs.
        const std::vector<std::uint32_t> clusters =
            BuildCarvedClusterList(static_cast<std::uint32_t>(entry.startLocation), entry.size);
        std::uint64_t left = entry.size;
        for (std::size_t i = 0; i < clusters.size() && left > 0 && !st.aborted;) {
            std::size_t j = i + 1;
            while (j < clusters.size() && clusters[j] == clusters[j - 1] + 1)
                ++j;
            const std::uint64_t bytes = std::min<std::uint64_t>((j - i) * clusterBytes, left);
            emitRun(clusters[i], bytes);
            left -= bytes;
            i = j;
        }
        if (left > 0 && !st.aborted)
            st.missingRuns = true;
        return st;
    }

    // Holes that stand for runs kept in a record that could not be read:
    // their zeros are lost data, counted as failed.
    const auto noteLost = [&](std::uint64_t vcn, std::uint64_t bytes) {
        const std::uint64_t clusters = (bytes + clusterBytes - 1) / clusterBytes;
        std::uint64_t overlap = 0;
        for (const auto& [from, to] : runs.lostVcns) {
            const std::uint64_t a = std::max(from, vcn);
            const std::uint64_t b = std::min(to, vcn + clusters);
            if (a < b)
                overlap += b - a;
        }
        if (overlap == 0)
            return;
        ++st.failedReads;
        st.failedBytes += std::min(overlap * clusterBytes, bytes);
    };
    ExtentCursor cursor(resolveExtents(runs.runs));
    std::uint64_t vcn = 0;
    if (!runs.compressed()) {
        while (remaining > 0 && !st.aborted && !cursor.atEnd()) {
            const ClusterExtent piece = cursor.take(UINT32_MAX);
            if (piece.length == 0)
                break;
            const std::uint64_t bytes = std::min<std::uint64_t>(piece.length * clusterBytes, remaining);
            if (piece.sparse) {
                emitZeros(bytes);
                noteLost(vcn, bytes);
            } else {
                emitRun(piece.lcn, bytes);
            }
            vcn += piece.length;
            remaining -= bytes;
        }
    } else {
        // Compression units of 16 clusters: a unit with no hole is stored
        // plainly, one that is all hole is zeros, and one that ends in a
        // hole holds LZNT1 data in its leading clusters. The decoded unit
        // always fills its 16 clusters of the file, so a damaged unit never
        // shifts the data after it.
        const std::uint64_t unitBytes = kUnitClusters * clusterBytes;
        std::vector<std::uint8_t> packed;
        std::vector<std::uint8_t> unit(static_cast<std::size_t>(unitBytes));
        while (remaining > 0 && !st.aborted && !cursor.atEnd()) {
            std::vector<ClusterExtent> pieces;
            std::uint32_t clusters = 0;
            std::uint32_t holes = 0;
            while (clusters < kUnitClusters) {
                const ClusterExtent piece = cursor.take(kUnitClusters - clusters);
                if (piece.length == 0)
                    break;
                clusters += piece.length;
                if (piece.sparse)
                    holes += piece.length;
                else
                    pieces.push_back(piece);
            }
            if (clusters == 0)
                break;
            const std::uint64_t unitVcn = vcn;
            vcn += clusters;
            const std::uint64_t bytes = std::min<std::uint64_t>(clusters * clusterBytes, remaining);
            if (holes == 0) {
                for (const ClusterExtent& p : pieces) {
                    const std::uint64_t part = std::min<std::uint64_t>(p.length * clusterBytes, remaining);
                    emitRun(p.lcn, part);
                    remaining -= part;
                }
                continue;
            }
            noteLost(unitVcn, bytes);
            if (pieces.empty()) {
                emitZeros(bytes);
                remaining -= bytes;
                continue;
            }
            packed.resize(static_cast<std::size_t>((clusters - holes) * clusterBytes));
            std::uint8_t* at = packed.data();
            for (const ClusterExtent& p : pieces) {
                readInto(p.lcn * SectorsPerCluster, at, p.length * clusterBytes);
                at += p.length * clusterBytes;
            }
            std::fill(unit.begin(), unit.end(), 0);
            const Lznt1Result r = DecodeLznt1(unit.data(), static_cast<std::uint32_t>(unitBytes), packed.data(),
                                              static_cast<std::uint32_t>(packed.size()));
            if (!r.ok)
                ++st.badUnits;
            emit(unit.data(), static_cast<std::size_t>(bytes));
            remaining -= bytes;
        }
    }
    // Runs that end before the file does mean damage: what exists was
    // handed over, and the gap is reported instead of padded with zeros
    // (a damaged size could ask for terabytes of them).
    if (remaining > 0 && !st.aborted)
        st.missingRuns = true;
    return st;
}

int NtfsVolumeReader::ReadFileData(FoundEntryRecord& entry, QByteArray& data, std::uint32_t& clusterCount,
                                   FileDataStatus* status)
{
    data.clear();
    clusterCount = 0;
    if (!entry.isFolder() && entry.size == 0) {
        if (status)
            *status = {};
        return 0;
    }
    const FileDataStatus st = StreamFileData(entry, [&data](const std::uint8_t* bytes, std::size_t n) {
        data.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n));
        return true;
    });
    const std::uint64_t clusterBytes = static_cast<std::uint64_t>(SectorsPerCluster) * 512;
    if (clusterBytes)
        clusterCount = static_cast<std::uint32_t>((st.bytes + clusterBytes - 1) / clusterBytes);
    if (status)
        *status = st;
    return st.bytes > 0 ? 1 : 0;
}
