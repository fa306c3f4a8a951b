#include "engines/ntfs/ntfs_engine.h"

#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"
#include "platform/block_device.h"

#include <cstring>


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

NTFileSys::NTFileSys()
{
    SourceName.clear();
    Init();
}

NTFileSys::~NTFileSys()
{
    Reset();
}

void NTFileSys::Init()
{
    ForeignRecordBase = 0;
    MftSectorCount = 0;
    SectorsPerCluster = 0;
    ImageSource = 0;
    FatSectorsPerCluster = 0;
    ForeignRecordTableInUse = false;
    DriveNumber = 0;
    RootRecord = 5;
    VolumeFsCode = 0;
    LostFoldersCreated = 0;
    FatFoldersCreated = 0;
    NextRecordId = 0;
    ScanPosition = 0;
    MftStartSector = MirrorStartSector = 0;
    VolumeStartSector = VolumeEndSector = VolumeSectorCount = 0;

    ClearFoundCounters();
    ScanState& scan = GlobalAppInstance().scan;
    scan.NextSyntheticFolderId = 0;
    scan.SignatureSearchEnabled = 0;
    scan.SignatureSearchSuspended = 0;
    scan.CarvedContainerKind.fill(0);
    scan.NameHint.clear();
}

void NTFileSys::Reset()
{
    MftRunList = {};
    ForeignRecordTable = {};
    ForeignRecordTableInUse = false;
    RecordMap = {};
    ClusterRanges = {};
    ClusterRangesPresent = false;
    FoundDirectories = {};
    CarvedFiles = {};
    ListedFreeBytes = {};
    m_directoryRecords = {};
    m_reportedRecords = {};
    m_reportedClusters = {};
    m_carver.reset();
    m_folderNodes = {};
    m_fileNodes = {};
    m_reportedFolders = {};
}

void NTFileSys::AttachSource(bool imageSource)
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node)
        return;
    switch (node->kind) {
    case kFixedDisk:
    case kRemovableDisk:
    case kOpticalDrive:
    case kImageFixedDisk:
    case kImageOptical:
    case kImageRemovableDisk:
    case kRaidDisk:
        return;   // whole disks are not NTFS volumes
    default:
        break;
    }
    if (!node->volume)
        return;
    const VolumeRecord& v = *node->volume;
    VolumeStartSector = node->kind == kImageVolume ? 0 : v.startSector;
    if (!node->imagePath.isEmpty())
        SourceName = node->imagePath.left(255);
    VolumeSectorCount = v.sectorCount;
    VolumeEndSector = v.endSector;
    VolumeFsCode = v.fsCode;
    DriveNumber = v.diskId;
    ImageSource = imageSource ? 1 : 0;
    RootRecord = 5;
    LostFoldersCreated = 0;
}

void NTFileSys::SetVolumeGeometry(std::uint64_t startSector, std::uint64_t endSector, std::uint64_t sectorCount,
                                  std::uint16_t sectorsPerCluster)
{
    VolumeStartSector = startSector;
    VolumeEndSector = endSector;
    VolumeSectorCount = sectorCount;
    SectorsPerCluster = sectorsPerCluster;
}

void NTFileSys::SetForeignRecordTable(std::vector<NtfsRecordLocation> table)
{
    ForeignRecordTable = std::move(table);
    ForeignRecordTableInUse = true;
}

void NTFileSys::RestoreMftRunList(std::vector<DataRunEntry> runs)
{
    std::uint64_t clusters = 0;
    for (const DataRunEntry& r : runs)
        clusters += r.length;
    MftRunList = std::move(runs);
    ForeignRecordTableInUse = false;
    // Bounded as a run list read from the volume is.
    MftSectorCount = std::min({clusters * SectorsPerCluster, VolumeSectorCount, limits::kMaxNtfsMftRecords * 2});
    RecordMap.assign(static_cast<std::size_t>(MftSectorCount / 2), 0);
    for (std::size_t i = 0; i < 2 && i < RecordMap.size(); ++i)
        RecordMap[i] = 1;
}

void NTFileSys::SetReadSource(std::uint8_t drive, std::uint8_t imageSource, std::uint32_t foreignRecordCount,
                              const QString& imagePath)
{
    DriveNumber = drive;
    ImageSource = imageSource;
    if (ForeignRecordTable.size() > foreignRecordCount)
        ForeignRecordTable.resize(foreignRecordCount);
    SourceName = imagePath.left(260);
}

bool NTFileSys::ReadImageSectors(std::uint64_t sector, void* buffer, std::uint32_t count)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 512;
    if (bytes > limits::kMaxTransferBytes || sector > UINT64_MAX / 512) {
        std::memset(buffer, 0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, limits::kMaxTransferBytes)));
        return false;
    }
    platform::BlockSourcePtr source = platform::blockDevices().openPath(SourceName);
    if (!source) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    // A read that ends past the image fails (zero-filled) instead of
    // leaving the previous buffer contents to be taken for data. It goes to
    // the scan's record of unreadable ranges as a read of the sector entry
    // point would.
    platform::ReadError error = platform::ReadError::Io;
    if (source->readAt(sector * 512, buffer, static_cast<std::size_t>(bytes), &error))
        return true;
    RecordUnreadable(sector, count, error);
    return false;
}

bool NTFileSys::ReadSectors(std::uint64_t volumeSector, void* buffer, std::uint32_t byteCount)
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

bool NTFileSys::ReadClusterSectors(std::uint32_t cluster, std::uint16_t sectorInCluster, void* buffer,
                                   std::uint16_t sectorCount, DeviceHandle handle)
{
    const std::uint64_t sector = ClusterToSector(cluster) + sectorInCluster + VolumeStartSector;
    const std::uint32_t bytes = static_cast<std::uint32_t>(sectorCount) * 512;
    if (ImageSource)
        return ReadImageSectors(sector, buffer, sectorCount);
    return ::ReadSectors(DriveNumber, sector, buffer, bytes, handle);
}

bool NTFileSys::readAbsoluteCounted(std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    return ImageSource ? ReadImageSectors(sector, buffer, bytes / 512) : ::ReadSectors(DriveNumber, sector, buffer, bytes);
}

std::uint32_t NTFileSys::readRetrying(std::uint64_t volumeSector, void* buffer, std::uint32_t bytes)
{
    // Absolute sectors, so that the record names them as every other read
    // of the source does.
    return ReadRetrying([this](std::uint64_t sector, void* b, std::uint32_t n) { return readAbsoluteCounted(sector, b, n); },
                        volumeSector + VolumeStartSector, buffer, bytes);
}

bool NTFileSys::readCounted(std::uint64_t volumeSector, void* buffer, std::uint32_t bytes)
{
    return readAbsoluteCounted(volumeSector + VolumeStartSector, buffer, bytes);
}

bool NTFileSys::acceptBootSector(const std::uint8_t* s)
{
    if (s[510] != 0x55 || s[511] != 0xAA || std::memcmp(s + 3, "NTFS", 4) != 0)
        return false;
    SectorsPerCluster = s[13];
    MftStartSector = static_cast<std::uint64_t>(SectorsPerCluster) * bytes::le64(s + 48);
    MirrorStartSector = static_cast<std::uint64_t>(SectorsPerCluster) * bytes::le64(s + 56);
    return true;
}

namespace {

bool powerOfTwoUpTo(std::uint32_t v, std::uint32_t max)
{
    return v != 0 && v <= max && (v & (v - 1)) == 0;
}

} // namespace

bool NTFileSys::ReadBootSector()
{
    std::array<std::uint8_t, 512> sector{};
    if (readAbsoluteCounted(VolumeStartSector, sector.data(), 512) && acceptBootSector(sector.data()) &&
        powerOfTwoUpTo(SectorsPerCluster, 128))
        return true;
    // The backup copy at the volume's last sector, then the one before it.
    for (std::uint64_t back = 0; back < 2; ++back) {
        if (VolumeEndSector < back)
            break;
        sector.fill(0);
        if (!readAbsoluteCounted(VolumeEndSector - back, sector.data(), 512))
            continue;
        acceptBootSector(sector.data());
        if (powerOfTwoUpTo(SectorsPerCluster, 512))
            return true;
    }
    return false;
}

std::uint64_t NTFileSys::RecordToSector(const std::vector<DataRunEntry>& runs, std::uint32_t spc,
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

std::uint64_t NTFileSys::MftRecordToSector(std::uint32_t record, std::uint64_t& secondHalf) const
{
    return RecordToSector(MftRunList, SectorsPerCluster, VolumeSectorCount, record, secondHalf);
}

bool NTFileSys::readRecordAt(std::uint64_t sector, std::uint64_t secondHalf, std::uint8_t* buffer)
{
    if (secondHalf == 0)
        return readCounted(sector, buffer, ntfs::kRecordSize);
    const bool first = readCounted(sector, buffer, 512);
    const bool second = readCounted(secondHalf, buffer + 512, 512);
    return first && second;
}

bool NTFileSys::FindForeignRecord(std::uint64_t& sector, std::uint32_t record) const
{
    for (const NtfsRecordLocation& loc : ForeignRecordTable) {
        if (loc.ownRecord == record) {
            sector = loc.sector;
            return true;
        }
    }
    return false;
}

bool NTFileSys::locateForeign(std::uint32_t record, std::uint64_t& sector) const
{
    const std::uint64_t index = static_cast<std::uint64_t>(record) - ForeignRecordBase;
    if (record >= ForeignRecordBase && index < ForeignRecordTable.size() &&
        ForeignRecordTable[static_cast<std::size_t>(index)].ownRecord == record) {
        sector = ForeignRecordTable[static_cast<std::size_t>(index)].sector;
        return true;
    }
    return FindForeignRecord(sector, record);
}

bool NTFileSys::ReadMftRecord(std::uint32_t record, std::uint8_t* buffer)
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

bool NTFileSys::loadMftPass(std::uint64_t recordSector, bool mirrorPass, std::vector<DataRunEntry>& runs,
                            std::uint64_t& sectors)
{
    runs.clear();
    sectors = 0;
    std::array<std::uint8_t, ntfs::kRecordSize> rec{};
    if (!readCounted(recordSector, rec.data(), ntfs::kRecordSize))
        return false;
    ntfs::MftDataLocation loc;
    bool hasList = false;
    if (!ntfs::LocateDataAttribute(rec.data(), loc, hasList) || loc.kind != ntfs::MftDataLocation::kRunData)
        return false;
    std::vector<std::uint32_t> extensions;
    if (hasList)
        extensions = GetAttributeListRecords(rec.data());
    std::uint16_t pos = loc.offset;
    sectors = DecodeRunList(rec.data(), pos, runs, false, SectorsPerCluster);
    for (std::size_t i = 1; i < extensions.size() && i < limits::kMaxNtfsAttributeListRecords; ++i) {
        std::uint64_t secondHalf = 0;
        const std::uint64_t s = RecordToSector(runs, SectorsPerCluster, VolumeSectorCount, extensions[i], secondHalf);
        std::array<std::uint8_t, ntfs::kRecordSize> ext{};
        const bool read = s != 0 && readRecordAt(s, secondHalf, ext.data());
        ntfs::MftDataLocation extLoc;
        bool extList = false;
        if (!read || !ntfs::LocateDataAttribute(ext.data(), extLoc, extList) ||
            extLoc.kind != ntfs::MftDataLocation::kRunData) {
            if (mirrorPass) {
                runs.clear();
                sectors = 0;
            }
            break;
        }
        std::uint16_t extPos = extLoc.offset;
        sectors += DecodeRunList(ext.data(), extPos, runs, true, SectorsPerCluster);
    }
    return !runs.empty();
}

bool NTFileSys::LoadMftRunList()
{
    MftRunList.clear();
    RecordMap.clear();
    MftSectorCount = 0;
    std::vector<DataRunEntry> runs;
    std::uint64_t sectors = 0;
    if (!loadMftPass(MftStartSector, false, runs, sectors))
        loadMftPass(MirrorStartSector, true, runs, sectors);
    // The run list must start where the boot sector says the MFT is.
    if (!runs.empty() && static_cast<std::uint64_t>(runs.front().delta) * SectorsPerCluster != MftStartSector)
        runs.clear();
    if (runs.empty())
        return false;
    MftRunList = std::move(runs);
    // A $MFT larger than the volume, or than any real one, is damage: the
    // record count (and the map) are bounded.
    MftSectorCount = std::min({sectors, VolumeSectorCount, limits::kMaxNtfsMftRecords * 2});
    RecordMap.assign(static_cast<std::size_t>(MftSectorCount / 2), 0);
    for (std::size_t i = 0; i < 2 && i < RecordMap.size(); ++i)
        RecordMap[i] = 1;
    return true;
}

std::vector<std::uint32_t> NTFileSys::GetAttributeListRecords(std::uint8_t* record, bool* unreadable)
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

std::uint64_t NTFileSys::GetRunListDataSize(std::uint8_t* record, std::uint16_t position)
{
    std::vector<DataRunEntry> runs;
    return DecodeRunList(record, position, runs, false, SectorsPerCluster) * 512;
}

std::uint64_t NTFileSys::GetAttributeListDataSize(std::uint8_t* record, std::uint64_t current)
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

std::vector<std::uint32_t> NTFileSys::BuildCarvedClusterList(std::uint32_t startCluster, std::uint64_t length) const
{
    return ::BuildCarvedClusterList(startCluster, length, SectorsPerCluster, ClusterRanges, VolumeSectorCount);
}

void NTFileSys::ForEachMftRecord(const std::function<bool(std::uint32_t, std::uint8_t*)>& visit)
{
    constexpr std::uint32_t kBlockRecords = 1024;   // 1 MiB per read
    const std::uint32_t count = MftRecordCount();
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlockRecords) * ntfs::kRecordSize);
    std::uint32_t record = 0;
    const std::uint32_t spc = SectorsPerCluster;
    std::uint64_t firstSectorOfExtent = 0;   // MFT-relative sector where the extent starts
    for (const ClusterExtent& e : resolveExtents(MftRunList)) {
        const std::uint64_t extentSectors = static_cast<std::uint64_t>(e.length) * spc;
        const std::uint64_t extentEnd = firstSectorOfExtent + extentSectors;
        while (record < count && static_cast<std::uint64_t>(record) * 2 + 2 <= extentEnd) {
            if (StopRequested())
                return;
            const std::uint64_t offsetInExtent = static_cast<std::uint64_t>(record) * 2 - firstSectorOfExtent;
            // Records wholly inside this extent are read in blocks.
            const std::uint64_t fit = (extentEnd - static_cast<std::uint64_t>(record) * 2) / 2;
            const std::uint32_t n = static_cast<std::uint32_t>(
                std::min<std::uint64_t>({fit, kBlockRecords, static_cast<std::uint64_t>(count - record)}));
            if (e.sparse) {
                std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n) * ntfs::kRecordSize, 0);
            } else {
                // A block with a bad sector costs only that sector (zeros,
                // which no visitor takes for a record).
                static_cast<void>(readRetrying(e.lcn * spc + offsetInExtent, block.data(), n * ntfs::kRecordSize));
            }
            for (std::uint32_t i = 0; i < n; ++i, ++record)
                if (!visit(record, block.data() + static_cast<std::size_t>(i) * ntfs::kRecordSize))
                    return;
        }
        // A record that straddles two fragments is read on its own.
        if (record < count && static_cast<std::uint64_t>(record) * 2 < extentEnd) {
            std::array<std::uint8_t, ntfs::kRecordSize> one{};
            if (!ReadMftRecord(record, one.data()))
                one.fill(0);   // visitors take a zero record for an unused one
            if (!visit(record, one.data()))
                return;
            ++record;
        }
        firstSectorOfExtent = extentEnd;
    }
}
