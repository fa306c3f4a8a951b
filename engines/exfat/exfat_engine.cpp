/*
 * Reads an exFAT volume from a device or an image and lists its live and deleted files and
 * folders, then hands out their data. A quick scan takes the geometry from the boot sector, copies
 * the FAT to a work file, walks the folder tree from the root and afterwards visits the folders
 * known from deleted entries. Chains are followed in the FAT copy, so the geometry and PrepareFat
 * must come before the walks; ChainMode 2 means that no chains are followed. Sectors are counted
 * in 512-byte units whatever the volume's own sector size, and cluster numbers start at 2. Sectors
 * that fail to read are kept as zeros and remembered, so that the entries depending on them can be
 * flagged.
 */
#include "engines/exfat/exfat_engine.h"

#include "carving/raw_data_report.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/recovery_extensions.h"
#include "core/unreadable_ranges.h"
#include "engines/common/unit_walk.h"
#include "platform/block_device.h"
#include "platform/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFFu;
// Sectors read per request while the FAT is verified and copied.
constexpr std::uint32_t kFatBlockSectors = 2048;
// The eight cluster-map bytes of one bitmap byte (bit 0 first).
constexpr std::array<std::array<std::uint8_t, 8>, 256> kBitBytes = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    // Each byte value is spread into eight bytes, lowest bit first: 5 (binary 101) becomes
    // 1,0,1,0,0,0,0,0. BuildClusterMap copies these rows instead of testing bits one at a time.
    for (std::size_t v = 0; v < 256; ++v)
        for (std::size_t bit = 0; bit < 8; ++bit)
            table[v][bit] = static_cast<std::uint8_t>((v >> bit) & 1);
    return table;
}();
// Bitmap sectors read per request while the cluster map is built.
constexpr std::uint32_t kMapBatchSectors = 256;
// Bytes of the FAT copy cached per chain walk.
constexpr std::size_t kChainCacheBytes = 64 * 1024;

// Repeats the read because pread may return less than was asked for. Reaching the end of the file
// counts as a failure, and a failure zeroes the whole buffer, including the part already read, so
// a caller gets either complete data or zeros.
bool preadAll(int fd, void* buffer, std::size_t bytes, std::uint64_t offset)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
        // A signal that interrupts the call is no error; the same piece is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::memset(p, 0, bytes);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Loops like preadAll until everything is written. After a failure the file may already hold the
// first part of the data, so the caller must treat its content as incomplete.
bool pwriteAll(int fd, const void* buffer, std::size_t bytes, std::uint64_t offset)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The sysfs folder of a block device number ("" when unknown).
QString sysfsOfDevice(dev_t dev)
{
    const QString link = QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev));
    // The link is resolved to the real device folder, in which a partition's folder lies inside
    // its disk's folder; sameOrNestedDevice compares those paths. A link that does not exist gives
    // an empty string.
    return QFileInfo(link).canonicalFilePath();
}

// True when two block devices are the same, or one is a partition of the other.
bool sameOrNestedDevice(dev_t a, dev_t b)
{
    if (a == b)
        return true;
    const QString sa = sysfsOfDevice(a);
    const QString sb = sysfsOfDevice(b);
    if (sa.isEmpty() || sb.isEmpty())
        return false;
    // The added slash keeps similar names apart: a path ending in block/sda must not match one
    // ending in block/sdab, while block/sda/sda1 does lie under block/sda. Two partitions of one
    // disk are neighbours and do not match.
    return sa.startsWith(sb + QLatin1Char('/')) || sb.startsWith(sa + QLatin1Char('/'));
}

// The file behind a loop device ("" when it is not one).
QString loopBackingFile(dev_t dev)
{
    QFile f(sysfsOfDevice(dev) + QStringLiteral("/loop/backing_file"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The mount source of the file system whose files carry device number `dev`.
QString mountSourceOf(dev_t dev)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wanted = QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 10 || fields[2] != wanted)
            continue;
        // A varying number of optional fields stands before the lone dash, so the source can't be
        // taken from a fixed position. Behind the dash come the file system type and then the
        // source: with "- exfat /dev/sdb1 rw" the source is the second field after the dash.
        const int dash = fields.indexOf("-");
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        return QString::fromUtf8(fields[dash + 2]);
    }
    return {};
}

} // namespace

// ---- boot sector ---------------------------------------------------------------

ExFatBootSector ExFatBootSector::parse(const std::uint8_t* s)
{
    // Only decodes little-endian fields at their fixed offsets and judges nothing; the signature
    // result is merely recorded. Offsets and lengths stay in the volume's own sectors, which
    // ParseBootSector converts. The buffer must hold at least 110 bytes.
    ExFatBootSector b;
    b.signature = std::memcmp(s + 3, "EXFAT   ", 8) == 0;
    b.volumeLength = bytes::le64(s + 72);
    b.fatOffset = bytes::le32(s + 80);
    b.fatLength = bytes::le32(s + 84);
    b.clusterHeapOffset = bytes::le32(s + 88);
    b.clusterCount = bytes::le32(s + 92);
    b.rootCluster = bytes::le32(s + 96);
    b.bytesPerSectorShift = s[108];
    b.sectorsPerClusterShift = s[109];
    return b;
}

// ---- entry sets ----------------------------------------------------------------

bool ParseExFatEntrySet(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                        QString& name, ExFatEntrySet& set)
{
    // The outputs are cleared first because callers reuse the same objects for one entry after
    // another; otherwise flags or name parts of the previous entry would leak into this one.
    record = FoundEntryRecord{};
    name.clear();
    set = ExFatEntrySet{};
    if (offset + 32 > size)
        return false;
    const std::uint8_t* e = dir + offset;
    const std::uint8_t type = e[0];
    // 0x85 starts the entry set of a file or folder. Deleting clears the top bit of the type byte,
    // so 0x05 is the same entry after deletion, and its other fields can still be read.
    if (type != 0x85 && type != 0x05)
        return false;
    const bool deleted = type == 0x05;
    std::uint32_t secondary = e[1];
    record.attributes = e[4];
    // The 32-bit on-disk time stamp goes into the upper half of the 64-bit field, with the lower
    // half left zero. Code that uses the time has to take it from there.
    record.createTime = static_cast<std::uint64_t>(bytes::le32(e + 8)) << 32;
    record.modifyTime = static_cast<std::uint64_t>(bytes::le32(e + 12)) << 32;
    record.fsCode = kEntryExFat;
    if (deleted)
        record.flags |= kEntryDeleted;

    std::u16string units;
    int nameLength = 0;
    int remaining = 0;
    int parts = 0;
    set.slots = 1;
    std::size_t at = offset + 32;
    // Two limits end the loop: the number of secondary slots the entry claims and the end of the
    // buffer, so a damaged count can't lead past the data. Live and deleted slot types are
    // accepted alike, and a slot of another type ends the set early with what was gathered so far.
    while (secondary > 0 && at + 32 <= size) {
        const std::uint8_t* s = dir + at;
        const std::uint8_t t = s[0];
        if (t == 0xC0 || t == 0x40) {
            set.streamSeen = true;
            set.secondaryFlags = s[1];
            nameLength = s[3];
            remaining = nameLength;
            record.size = bytes::le64(s + 8);
            record.startLocation = bytes::le32(s + 20);
            set.dataLength = bytes::le64(s + 24);
            // Bit 1 of the flags is NoFatChain: only then is the data contiguous.
            if (!(set.secondaryFlags & 0x02))
                record.flags |= kEntryFragmented;
            // A stream slot without a name makes the set fail, but emptyStreamName and the slot
            // count are filled in first, so the caller can tell this case from plain garbage. With
            // the stream slot directly behind the first slot, slots becomes 2.
            if (nameLength == 0) {
                set.emptyStreamName = true;
                set.slots = static_cast<std::uint32_t>((at - offset) / 32) + 1;
                return false;
            }
        } else if (t == 0xC1 || t == 0x41) {
            // A name slot carries 15 UTF-16 units, and 17 slots cover the longest name of 255. For
            // a length of 20 the first slot gives 15 units and the second gives 5. A name slot
            // ahead of the stream slot adds nothing, because remaining is still 0.
            if (remaining > 0 && parts < 17) {
                const int take = std::min(remaining, 15);
                for (int u = 0; u < take; ++u)
                    units.push_back(static_cast<char16_t>(bytes::le16(s + 2 + 2 * u)));
                remaining -= 15;
                ++parts;
            }
        } else {
            break;
        }
        ++set.slots;
        --secondary;
        at += 32;
    }
    // A name that is empty or begins with zeros is refused. With two or more units both of the
    // first two must be zero; a single unit is refused when it is zero itself.
    if (units.size() < 2 ? (units.empty() || units[0] == 0) : (units[0] == 0 && units[1] == 0))
        return false;
    name = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    return true;
}

// Rotates the 16-bit sum right by one bit and adds the next byte. The bytes 0x85, 0x02 give 0x0085
// and then 0x8000 + 0x42 + 0x02 = 0x8044. The caller passes the complete set, first slot included.
std::uint16_t ExFatEntrySetChecksum(const std::uint8_t* set, std::size_t bytes)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        // Bytes 2 and 3 hold the stored checksum itself and so can't be part of the sum.
        if (i == 2 || i == 3)
            continue;
        sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    return sum;
}

// Counts at most 260 units, so the text needs no terminator within that length. The bound is
// tested before the character; the other way round, text[260] would be read.
std::size_t GetPathNameLength(const char16_t* text)
{
    std::size_t n = 0;
    while (n < 260 && text[n] != 0)
        ++n;
    return n;
}

// ---- object ----------------------------------------------------------------------

CexFAT::CexFAT()
{
    SourceName.clear();
    Init();
}

CexFAT::~CexFAT()
{
    Reset();
}

// Sets the start values of the object and also clears parts of the application-wide scan state, so
// constructing an engine affects the shared scan. It neither closes work files nor empties the
// folder lists; Reset does that.
void CexFAT::Init()
{
    DriveNumber = 0;
    ImageSource = 0;
    AbsoluteSectors = 0;
    VolumeStartSector = VolumeEndSector = VolumeSectorCount = 0;
    FsCode = 0;
    FatOffset = FatLength = 0;
    ClusterHeapOffset = 0;
    ClusterCount = RootCluster = SectorsPerCluster = 0;
    BitmapCluster = 2;
    MappedClusterCount = 0;
    ChainMode = 0;
    NextEntryId = 2;
    DeepMode = 0;
    DeletedFolderPass = 0;
    NtfsRecordCount = 0;
    NtfsSectorsPerCluster = 0;
    FatFolderSectorsPerCluster = 1;
    FatFoldersCreated = false;
    AttachedSectorCount = 0;
    ClustersPastSource = 0;
    FallbackGeometry = false;

    ClearFoundCounters();
    ScanState& scan = GlobalAppInstance().scan;
    scan.ScanFromScanInfo = 0;
    scan.CarvedContainerKind.fill(0);
    scan.NameHint.clear();
}

// Releases what the engine holds: folder lists, readers, the remembered walk state, the work file
// descriptors and the image. Closing the descriptors does not remove the work files from disk.
void CexFAT::Reset()
{
    KnownFolders.clear();
    ClearDeletedFolders();
    PendingFolders.clear();
    ForeignDirectories.clear();
    NtfsFolderRecords.clear();
    m_ntfsReader.reset();
    NtfsRecordTable.clear();
    FatKnownFolders.clear();
    forgetWalkState();
    closeWorkFiles();
    ReleaseImage();
}

void CexFAT::AttachSource(bool imageSourceFlag)
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node || !AttachNode(*node, imageSourceFlag))
        return;
    // The source's real length has to be kept now, because ParseBootSector later overwrites
    // VolumeSectorCount with the length the volume claims. The later clamps to the end of the
    // source compare against this value, and 0 switches them off.
    AttachedSectorCount = VolumeSectorCount;
    FsCode = node->volume->fsCode;
    BitmapCluster = 2;
    // Set only after a successful attach; the early return above leaves the flag as it was.
    GlobalAppInstance().scan.EngineStarted = 1;
}

// ---- sectors -----------------------------------------------------------------------

bool CexFAT::ReadSectors(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle)
{
    // A request above the transfer limit is refused with the buffer left untouched, unlike the
    // overflow case below, which zeroes it. Callers that rely on zeros after a failure have to
    // stay within the limit.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 512;
    if (bytes > limits::kMaxTransferBytes)
        return false;
    // With AbsoluteSectors set, sector numbers already count from the start of the source;
    // otherwise the volume's start is added. A sum smaller than the sector number has wrapped
    // around and would read an unrelated place.
    const std::uint64_t absolute = AbsoluteSectors ? sector : sector + VolumeStartSector;
    if (absolute < sector) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    if (ImageSource)
        return ReadImageSectors(absolute, buffer, count);
    return ::ReadSectors(DriveNumber, absolute, buffer, static_cast<std::uint32_t>(bytes), handle);
}

bool CexFAT::readVolume(std::uint64_t volumeSector, std::uint32_t count, void* buffer, DeviceHandle handle)
{
    return ReadSectors(volumeSector, count, buffer, handle);
}

std::uint32_t CexFAT::readVolumeRetrying(std::uint64_t volumeSector, std::uint32_t count, void* buffer,
                                         DeviceHandle handle)
{
    // Absolute sectors, as the record names every other read of the source.
    const std::uint64_t base = AbsoluteSectors ? 0 : VolumeStartSector;
    return ReadSourceRetrying(volumeSector + base, buffer, count, handle);
}

// Uses the stored heap offset, or else rounds the end of the FAT up to a multiple of FatOffset.
// With FatOffset 128 and FatLength 200, fats is 2 and the heap starts at 3 * 128 = 384, the first
// multiple behind the FAT's end at 328. A FatOffset of 0 gives 0 instead of a division by zero.
std::uint64_t CexFAT::ClusterHeapStart() const
{
    if (ClusterHeapOffset != 0)
        return ClusterHeapOffset;
    if (FatOffset == 0)
        return 0;
    const std::uint64_t fats = (static_cast<std::uint64_t>(FatLength) + FatOffset - 1) / FatOffset;
    return (fats + 1) * FatOffset;
}

// Cluster 2 is the first of the heap: with the heap at 384 and 8 sectors per cluster, cluster 5
// starts at 384 + 3 * 8 = 408. The number must be 2 or more, since 0 and 1 wrap around to huge
// sector numbers. The product is formed in 64 bits so that large volumes don't overflow.
std::uint64_t CexFAT::ClusterToSector(std::uint32_t cluster) const
{
    return ClusterHeapStart() + static_cast<std::uint64_t>(static_cast<std::uint32_t>(cluster - 2)) * SectorsPerCluster;
}

bool CexFAT::ReadClusterSectors(std::uint32_t cluster, std::uint32_t sectorInCluster, void* buffer,
                                std::uint32_t count, DeviceHandle handle)
{
    return readVolume(ClusterToSector(cluster) + sectorInCluster, count, buffer, handle);
}

// ---- geometry ----------------------------------------------------------------------

bool CexFAT::ParseBootSector(const std::uint8_t* sector)
{
    // The geometry fields are filled in before the checks, so a refused sector leaves its values
    // behind. After a false result they must not be used until another sector has been accepted.
    const ExFatBootSector b = ExFatBootSector::parse(sector);
    FsCode = kFsExFat;
    // The volume's own sector size, expressed in 512-byte units.
    const bool shiftsValid = b.bytesPerSectorShift >= 9 && b.bytesPerSectorShift <= 12 &&
                             b.bytesPerSectorShift + b.sectorsPerClusterShift <= 25;
    // Converts from the volume's sectors to 512-byte units: a shift of 12 means 4096-byte sectors
    // and gives 1 << 3 = 8. Invalid shifts fall back to 1 just to keep the arithmetic defined, as
    // the sector is refused further down.
    const std::uint32_t unit = shiftsValid ? 1u << (b.bytesPerSectorShift - 9) : 1u;
    // A length that would overflow in the conversion becomes 0, which the check below refuses.
    VolumeSectorCount = b.volumeLength > UINT64_MAX / unit ? 0 : b.volumeLength * unit;
    ClusterCount = b.clusterCount;
    RootCluster = b.rootCluster;
    FatLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(b.fatLength) * unit, UINT32_MAX));
    FatOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(b.fatOffset) * unit, UINT32_MAX));
    ClusterHeapOffset = static_cast<std::uint64_t>(b.clusterHeapOffset) * unit;
    if (VolumeSectorCount == 0 || ClusterCount == 0)
        return false;
    if (!shiftsValid)
        return false;
    // With shifts of 12 and 3 this is 8 * 8 = 64 units, a cluster of 32 KiB. The limit of 25 on
    // the sum of the shifts keeps a cluster at 32 MiB or less, so the 32-bit result can't
    // overflow.
    SectorsPerCluster = (1u << b.sectorsPerClusterShift) * unit;
    VolumeEndSector = VolumeStartSector + VolumeSectorCount;
    NextEntryId = RootCluster != 0 ? RootCluster + 1 : 5;
    return true;
}

bool CexFAT::AcceptBootSector(const std::uint8_t* sector)
{
    if (!ParseBootSector(sector))
        return false;
    // The FAT must take up less than a tenth of the volume, which also rejects sectors holding
    // random numbers that happened to pass the checks before.
    if (FatLength == 0 || FatLength >= VolumeSectorCount / 10)
        return false;
    if (SectorsPerCluster == 0 || (SectorsPerCluster != 1 && SectorsPerCluster % 2 != 0))
        return false;
    // The regions must lie in order inside the volume.
    if (ClusterCount > 0xFFFFFFF5u - 2 || FatOffset == 0)
        return false;
    // Computed in 64 bits, because cluster count times cluster size can exceed 32 bits. The count
    // was limited just above so that the highest cluster number, ClusterCount + 1, stays below the
    // special values at the top of the FAT's number range.
    const std::uint64_t heapEnd = ClusterHeapOffset + static_cast<std::uint64_t>(ClusterCount) * SectorsPerCluster;
    if (ClusterHeapOffset < static_cast<std::uint64_t>(FatOffset) + FatLength || heapEnd > VolumeSectorCount)
        return false;
    // A boot sector may claim a volume far larger than the source holds (a
    // damaged length, a truncated image). Clusters past the source's end
    // read as nothing, so the walks, chains and cluster maps stop at the
    // last cluster the source holds instead of going over billions.
    if (AttachedSectorCount != 0 && heapEnd > AttachedSectorCount) {
        // Rounds up, so a last cluster that the source holds only in part is kept. With the heap
        // at 384, 8 sectors per cluster and a source of 1001 sectors, (617 + 7) / 8 = 78 clusters
        // stay. The result can't exceed the claimed count, because the heap is known here to end
        // past the source.
        const std::uint64_t inside = AttachedSectorCount > ClusterHeapOffset
                                         ? (AttachedSectorCount - ClusterHeapOffset + SectorsPerCluster - 1) / SectorsPerCluster
                                         : 0;
        const std::uint32_t kept = static_cast<std::uint32_t>(std::max<std::uint64_t>(inside, 1));
        // The cut-off number is remembered so that clusterPastSource can tell clusters missing
        // from a short source from plainly invalid numbers. At least one cluster is kept, so
        // ClusterCount does not become 0.
        ClustersPastSource = ClusterCount - kept;
        ClusterCount = kept;
    }
    return true;
}

// Checks geometry that comes without a stored heap offset. The order of the regions can't be
// tested then, so only sizes are compared: the clusters together must fit in the volume, and the
// FAT must be under a tenth of it.
bool CexFAT::DerivedGeometryAccepted() const
{
    return VolumeSectorCount != 0 && ClusterCount != 0 && FatLength != 0 && FatLength < VolumeSectorCount / 10 &&
           SectorsPerCluster != 0 && (SectorsPerCluster == 1 || SectorsPerCluster % 2 == 0) &&
           SectorsPerCluster <= kMaxSectorsPerCluster &&
           static_cast<std::uint64_t>(ClusterCount) * SectorsPerCluster <= VolumeSectorCount;
}

bool CexFAT::ReadBootSector()
{
    std::array<std::uint8_t, 512> s{};
    if (readVolume(0, 1, s.data()) && AcceptBootSector(s.data()))
        return true;
    // With 512-byte sectors the backup boot sector of exFAT is sector 12. It is tried when the
    // main one can't be read and also when its values are refused; its own values then replace
    // those the first attempt left.
    s.fill(0);
    return readVolume(12, 1, s.data()) && AcceptBootSector(s.data());
}

// Takes the numbers as 512-byte sectors without looking at the shift fields, and works out the
// cluster size and the heap's place from the other values. Like ParseBootSector it overwrites the
// geometry even when it returns false.
bool CexFAT::AcceptDerivedGeometry(const std::uint8_t* sector)
{
    const ExFatBootSector b = ExFatBootSector::parse(sector);
    FsCode = kFsExFat;
    VolumeSectorCount = b.volumeLength;
    ClusterCount = b.clusterCount;
    RootCluster = b.rootCluster;
    FatLength = b.fatLength;
    FatOffset = b.fatOffset;
    ClusterHeapOffset = 0;   // derived from the FAT's place
    if (b.volumeLength == 0 || b.clusterCount == 0)
        return false;
    // The division drops the space in front of the heap: 80400 sectors with 10000 clusters give 8
    // sectors per cluster. The zero check above must come first, as it protects this division.
    SectorsPerCluster = static_cast<std::uint32_t>(b.volumeLength / b.clusterCount);
    VolumeEndSector = VolumeStartSector + VolumeSectorCount;
    NextEntryId = RootCluster != 0 ? RootCluster + 1 : 5;
    // Judged on the claimed cluster count, before the cut below. That cut applies only when the
    // clusters exceed the source, so it can lower the count but not raise it.
    const bool accepted = DerivedGeometryAccepted();
    // As for a read boot sector: no cluster past the source's end.
    if (accepted && AttachedSectorCount != 0 &&
        static_cast<std::uint64_t>(ClusterCount) * SectorsPerCluster > AttachedSectorCount)
        ClusterCount = static_cast<std::uint32_t>(AttachedSectorCount / SectorsPerCluster + 1);
    return accepted;
}

// Geometry for when none could be found: clusters of one sector, with the heap starting at the
// volume's first sector, so cluster 2 is sector 0 and cluster 10 is sector 8. ChainMode 2 goes
// with it, since there is no FAT to follow.
void CexFAT::UseFallbackGeometry()
{
    SectorsPerCluster = 1;
    FatLength = 1;
    FatOffset = 0;
    ClusterHeapOffset = 0;
    ChainMode = 2;
}

// ---- chains -------------------------------------------------------------------------

bool CexFAT::FatCursor::entry(std::uint32_t cluster, std::uint32_t& value)
{
    // Looks up the FAT entry of one cluster in the work file through a single cached block. It
    // returns false for a cluster beyond the FAT, a missing work file or a failed read; a caller
    // ends its chain there.
    const std::uint64_t fatBytes = static_cast<std::uint64_t>(m_engine.FatLength) * 512;
    const std::uint64_t at = static_cast<std::uint64_t>(cluster) * 4;
    if (at + 4 > fatBytes || m_engine.FatWorkFile < 0)
        return false;
    // For cluster 20000 the entry lies at byte 80000, so the block starting at 65536 is loaded and
    // the value sits 14464 bytes into it. The block size is a multiple of 4, so an entry can't
    // straddle two blocks.
    const std::uint64_t block = at - at % kChainCacheBytes;
    if (block != m_start) {
        m_block.resize(kChainCacheBytes);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChainCacheBytes, fatBytes - block));
        // The cache is marked empty before it is refilled. If the read fails, a later call for the
        // old block then reads again instead of taking the overwritten buffer for its content.
        m_start = UINT64_MAX;
        if (!preadAll(m_engine.FatWorkFile, m_block.data(), want, block))
            return false;
        m_start = block;
    }
    value = bytes::le32(m_block.data() + (at - block));
    return true;
}

// Follows the FAT from the first cluster and returns the numbers in file order; entries 5 -> 6 ->
// 9 -> end give 5, 6, 9. An end mark, a free entry (0), a number outside the volume, a repeat or a
// failed lookup ends the chain. Without usable chains the result is just the first cluster. The
// optional flag tells whether the chain leads to clusters a short source does not hold.
std::vector<std::uint32_t> CexFAT::GetClusterChain(std::uint32_t first, bool* pastSource) const
{
    std::vector<std::uint32_t> chain;
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    if (pastSource)
        *pastSource = clusterPastSource(first);
    if (ChainMode == 2) {
        if (first >= 2 && first <= lastCluster)
            chain.push_back(first);
        return chain;
    }
    // One bit per cluster number from 0 to lastCluster, so a highest number of 64 needs two words.
    // This bounds the walk on a damaged FAT without the cost of a full set of numbers.
    std::vector<std::uint64_t> seen((lastCluster + 64) / 64, 0);
    FatCursor fat(*this);
    std::uint32_t c = first;
    while (c >= 2 && c != kEndOfChain && c <= lastCluster) {
        std::uint64_t& word = seen[c / 64];
        const std::uint64_t bit = 1ull << (c % 64);
        if (word & bit)
            break;   // a loop: the chain ends before the repeat
        word |= bit;
        // Added before its FAT entry is looked up, so a cluster whose successor can't be read
        // still belongs to the chain.
        chain.push_back(c);
        std::uint32_t next = 0;
        if (!fat.entry(c, next))
            break;
        c = next;
        // The chain goes on into clusters the source does not hold.
        if (pastSource && clusterPastSource(c))
            *pastSource = true;
    }
    return chain;
}

std::vector<std::uint32_t> CexFAT::GetFileClusters(std::uint32_t first, std::uint64_t size, bool contiguous,
                                                   bool* pastSource) const
{
    // In this case the size plays no part and the whole chain comes back, which may be longer or
    // shorter than the file. A caller has to limit the data to the file's size itself.
    if (!contiguous && ChainMode != 2)
        return GetClusterChain(first, pastSource);
    if (pastSource)
        *pastSource = false;
    std::vector<std::uint32_t> clusters;
    if (SectorsPerCluster == 0 || first < 2)
        return clusters;
    // Rounds up twice, first to sectors and then to clusters: 5000 bytes are 10 sectors, and with
    // 8 sectors per cluster that makes 2 clusters. A size of 0 gives an empty list.
    const std::uint64_t sectors = (size + 511) / 512;
    std::uint64_t count = (sectors + SectorsPerCluster - 1) / SectorsPerCluster;
    // Never past the volume's last cluster; those past the source's end are
    // missing.
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    // Must be worked out before the count is cut down to the last cluster. A run past the end
    // counts as missing data only when the source is known to be short; otherwise the size is
    // simply too large for the volume.
    if (pastSource)
        *pastSource = ClustersPastSource != 0 && count != 0 && first + count - 1 > lastCluster;
    if (first > lastCluster)
        return clusters;
    count = std::min<std::uint64_t>(count, lastCluster - first + 1);
    clusters.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        clusters.push_back(static_cast<std::uint32_t>(first + i));
    return clusters;
}

// ---- work files -------------------------------------------------------------------------

QString CexFAT::FatWorkFilePath() const
{
    const QString folder = WorkFolder.isEmpty() ? platform::runTempDir() : WorkFolder;
    return folder + QStringLiteral("/exFat");
}

QString CexFAT::ClusterMapFilePath() const
{
    const QString folder = WorkFolder.isEmpty() ? platform::runTempDir() : WorkFolder;
    return folder + QStringLiteral("/ClusterMap");
}

bool CexFAT::WorkFolderOnSource(const QString& folder) const
{
    // Keeps work files off the volume being recovered, where writing them could overwrite the
    // deleted data. Doubt is treated differently on the two sides: a folder that can't be examined
    // is refused, while a source whose path can't be determined does not block the folder.
    struct stat work {};
    if (::stat(QFile::encodeName(folder).constData(), &work) != 0)
        return true;   // a folder that cannot be checked is not used
    QString sourcePath = SourceName;
    if (!ImageSource) {
        const platform::BlockSourcePtr handle = OpenDriveHandle(DriveNumber);
        sourcePath = handle ? handle->path() : QString();
    }
    if (sourcePath.isEmpty())
        return false;
    struct stat source {};
    if (::stat(QFile::encodeName(sourcePath).constData(), &source) != 0)
        return false;
    const QString sourceCanonical = QFileInfo(sourcePath).canonicalFilePath();
    // st_dev is the device the folder is stored on, and st_rdev is the device the source node
    // stands for, so the two are what must be compared. A whole disk and one of its partitions
    // count as the same place.
    if (S_ISBLK(source.st_mode) && sameOrNestedDevice(work.st_dev, source.st_rdev))
        return true;
    // A file system mounted from the source (directly, through a loop
    // device, or by a FUSE driver reading the device or the image file).
    const QString mountSource = mountSourceOf(work.st_dev);
    if (mountSource.isEmpty())
        return false;
    struct stat mounted {};
    if (::stat(QFile::encodeName(mountSource).constData(), &mounted) != 0)
        return false;
    if (S_ISBLK(mounted.st_mode)) {
        if (S_ISBLK(source.st_mode) && sameOrNestedDevice(mounted.st_rdev, source.st_rdev))
            return true;
        // Covers an image file mounted through a loop device: the mount source is then a block
        // device of its own, and only its backing file leads back to the image being scanned.
        const QString backing = loopBackingFile(mounted.st_rdev);
        return !backing.isEmpty() && QFileInfo(backing).canonicalFilePath() == sourceCanonical;
    }
    return QFileInfo(mountSource).canonicalFilePath() == sourceCanonical;
}

// The descriptors are set to -1 afterwards, the mark for "not open" that the other methods test,
// so calling this twice does no harm.
void CexFAT::closeWorkFiles()
{
    if (FatWorkFile >= 0)
        ::close(FatWorkFile);
    if (ClusterMapFile >= 0)
        ::close(ClusterMapFile);
    FatWorkFile = ClusterMapFile = -1;
}

int CexFAT::createWorkFile(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (WorkFolderOnSource(folder)) {
        Q_EMIT ProcessInfo(trEngine("The work folder lies on the scanned volume"));
        return -1;
    }
    // The folder check has to come before this point, since removing and creating a file already
    // writes to the file system. The old file is unlinked rather than truncated; O_EXCL and
    // O_NOFOLLOW then make the open fail if something else takes the name in between. The caller
    // owns the returned descriptor, and -1 means failure.
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());   // always new
    return ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool CexFAT::reopenReadOnly(int& fd, const QString& path)
{
    ::close(fd);
    // From here on the finished work file can only be read through this descriptor. If opening
    // fails, fd becomes -1, which the readers recognise as a missing file.
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd >= 0;
}

bool CexFAT::ReadWorkFiles(QByteArray& fat, QByteArray& clusterMap, std::uint64_t mapBytes)
{
    fat.clear();
    clusterMap.clear();
    // In mode 2 no chains are followed, so the FAT is left empty and that is no failure. In the
    // other modes the FAT must be read completely, because a partial copy would silently cut
    // chains short.
    if (ChainMode != 2) {
        if (FatWorkFile < 0)
            return false;
        fat.resize(static_cast<qsizetype>(static_cast<std::uint64_t>(FatLength) * 512));
        if (!preadAll(FatWorkFile, fat.data(), static_cast<std::size_t>(fat.size()), 0)) {
            fat.clear();
            return false;
        }
    }
    if (ClusterMapFile >= 0 && mapBytes != 0) {
        clusterMap = QByteArray(static_cast<qsizetype>(mapBytes), '\0');
        // Reads in its own loop because preadAll would clear everything on a short file. Here the
        // part that was read is kept, and the remaining zeros mean free clusters.
        std::size_t done = 0;
        while (done < mapBytes) {
            const ssize_t n = ::pread(ClusterMapFile, clusterMap.data() + done, mapBytes - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;   // the rest stays zeros
            done += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool CexFAT::RestoreWorkFiles(const QByteArray& fat, const QByteArray& clusterMap)
{
    // The counterpart of ReadWorkFiles: it writes both byte arrays to new work files. Open files
    // are closed first, and the list of unreadable FAT sectors is dropped because it belonged to
    // the previous copy.
    closeWorkFiles();
    m_unreadableFatSectors.clear();
    forgetWalkState();
    const auto make = [this](int& fd, const QString& path, const QByteArray& bytes) {
        // An empty array succeeds without creating a file and leaves the descriptor at -1,
        // matching what ReadWorkFiles returns in mode 2.
        if (bytes.isEmpty())
            return true;
        const int made = createWorkFile(path);
        if (made < 0)
            return false;
        const bool written = pwriteAll(made, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0);
        // Stored before the results are judged, so that closeWorkFiles can still close the file
        // after a failed write.
        fd = made;
        return reopenReadOnly(fd, path) && written;
    };
    return make(FatWorkFile, FatWorkFilePath(), fat) && make(ClusterMapFile, ClusterMapFilePath(), clusterMap);
}

bool CexFAT::PrepareFat()
{
    std::array<std::uint8_t, 512> first{};
    const bool read = readVolume(FatOffset, 1, first.data());
    // A FAT whose first sector cannot be read, though the source holds it,
    // is still used: the chains through that sector end there and say so,
    // where reading without chains would hand back other files' clusters.
    const bool inSource = AttachedSectorCount == 0 || static_cast<std::uint64_t>(FatOffset) + FatLength <= AttachedSectorCount;
    // A FAT that was read must begin with the bytes F8 FF FF of its media entry. Anything else
    // there means that the place holds no FAT, and mode 2 then treats files as consecutive
    // clusters.
    const bool usable = read ? first[0] == 0xF8 && first[1] == 0xFF && first[2] == 0xFF : inSource;
    const int phases = DeepMode ? 6 : 3;
    if (usable) {
        BeginPhase(1, phases, 1);
        CheckFat();
    }
    BeginPhase(2, phases, DeepMode ? 3 : 5);
    // Has to be set before LoadFat, which uses the mode to choose which FAT it copies.
    ChainMode = usable ? 0 : 2;
    return LoadFat();
}

void CexFAT::CheckFat()
{
    Q_EMIT ProcessInfo(trEngine("Verify FAT"));
    Q_EMIT SetMaxProgressValue(FatLength);
    Q_EMIT SetProgressValue(1);
    const std::uint64_t dataSectors =
        VolumeSectorCount > static_cast<std::uint64_t>(FatOffset) + FatLength ? VolumeSectorCount - FatOffset - FatLength : 0;
    const std::uint64_t limit = SectorsPerCluster ? dataSectors / SectorsPerCluster + 2 : 0;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kFatBlockSectors) * 512);
    std::uint64_t outOfRange = 0;
    for (std::uint32_t i = 0; i < FatLength && !StopRequested();) {
        // The last request is shortened to what is left: a FAT of 5000 sectors is read as 2048,
        // 2048 and 904.
        const std::uint32_t n = std::min(kFatBlockSectors, FatLength - i);
        // Sectors that cannot be read go to the scan's record (and stay zeros).
        static_cast<void>(readVolumeRetrying(static_cast<std::uint64_t>(FatOffset) + i, n, block.data()));
        for (std::size_t at = 0; at < static_cast<std::size_t>(n) * 512; at += 4) {
            const std::uint32_t e = bytes::le32(block.data() + at);
            if (e != kEndOfChain && e > limit)
                ++outOfRange;
        }
        i += n;
        Q_EMIT SetProgressValue(i);
    }
}

bool CexFAT::LoadFat()
{
    // Copies the FAT to the work file so that an entry's position there is simply its cluster
    // number times 4. An earlier copy is closed first; its descriptor would otherwise be lost.
    if (FatWorkFile >= 0) {
        ::close(FatWorkFile);
        FatWorkFile = -1;
    }
    const QString path = FatWorkFilePath();
    int fd = createWorkFile(path);
    if (fd < 0)
        return false;
    if (!GlobalAppInstance().scan.ScanFromScanInfo) {
        Q_EMIT ProcessInfo(trEngine("Loading FAT"));
        Q_EMIT SetMaxProgressValue(FatLength);
        Q_EMIT SetProgressValue(1);
    }
    // In mode 1 the second FAT is used, which lies directly behind the first, hence one FAT length
    // further on.
    const std::uint64_t base = static_cast<std::uint64_t>(FatOffset) + (ChainMode == 1 ? FatLength : 0);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kFatBlockSectors) * 512);
    // Only the part of the FAT that lies inside the source is copied; the
    // rest of the work file is a hole that reads as zeros, as unreadable
    // sectors would. A boot sector claiming a huge volume on a small source
    // therefore neither fills the disk nor reads for hours past the end.
    std::uint32_t copied = FatLength;
    // With a FAT of 1000 sectors starting at sector 128 and a source of 628 sectors, 500 sectors
    // are copied. When the length of the source is not known (0), the full FAT is read.
    if (AttachedSectorCount != 0)
        copied = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(FatLength, AttachedSectorCount > base ? AttachedSectorCount - base : 0));
    bool written = true;
    m_unreadableFatSectors.clear();
    m_fatTargets.clear();
    for (std::uint32_t i = 0; i < copied && !StopRequested() && written;) {
        const std::uint32_t n = std::min(kFatBlockSectors, copied - i);
        bool whole = false;
        {
            // Only the sectors that fail on their own go to the scan's record.
            const UnreadableRangeScope quiet(nullptr);
            whole = readVolume(base + i, n, block.data());
        }
        if (!whole) {
            // Sector by sector, so that one bad sector costs only itself
            // (it stays zeros, and the chains through it end there).
            for (std::uint32_t k = 0; k < n; ++k) {
                if (readVolume(base + i + k, 1, block.data() + static_cast<std::size_t>(k) * 512))
                    continue;
                std::memset(block.data() + static_cast<std::size_t>(k) * 512, 0, 512);
                // The list is allocated at the first bad sector, so an empty list means that none
                // was bad. It is sized for the whole FAT because its index is the sector's
                // position within the FAT.
                if (m_unreadableFatSectors.empty())
                    m_unreadableFatSectors.assign(FatLength, false);
                m_unreadableFatSectors[i + k] = true;
            }
        }
        written = pwriteAll(fd, block.data(), static_cast<std::size_t>(n) * 512, static_cast<std::uint64_t>(i) * 512);
        i += n;
        Q_EMIT SetProgressValue(i);
    }
    if (written && copied < FatLength) {
        // Extends the file to the FAT's full length without writing the missing part.
        written = ::ftruncate(fd, static_cast<off_t>(FatLength) * 512) == 0;
        // The FAT sectors past the source's end are missing: chains that
        // run into them go on where they cannot be followed.
        if (m_unreadableFatSectors.empty())
            m_unreadableFatSectors.assign(FatLength, false);
        std::fill(m_unreadableFatSectors.begin() + copied, m_unreadableFatSectors.end(), true);
    }
    // The descriptor is kept even when writing failed, so that it can be closed later; the return
    // value alone says whether the copy can be used.
    FatWorkFile = fd;
    const bool reopened = reopenReadOnly(FatWorkFile, path);
    return written && reopened;
}

bool CexFAT::BuildClusterMap()
{
    // Turns the allocation bitmap, one bit per cluster, into a file with one byte per cluster, so
    // the byte at offset c tells whether cluster c is in use (1) or free (0). The FAT copy must
    // exist before this unless mode 2 applies, since the bitmap itself is found along its chain.
    if (ClusterMapFile >= 0) {
        ::close(ClusterMapFile);
        ClusterMapFile = -1;
    }
    const QString path = ClusterMapFilePath();
    int fd = createWorkFile(path);
    if (fd < 0)
        return false;
    // One bitmap sector of 512 bytes describes 4096 clusters, so each sector read becomes 4096
    // bytes of the map.
    const std::uint64_t bitmapSectors = (static_cast<std::uint64_t>(ClusterCount) + 4095) / 4096;
    const std::uint64_t spc = std::max<std::uint32_t>(SectorsPerCluster, 1);
    Q_EMIT ProcessInfo(trEngine("Searching Critical Information"));
    Q_EMIT SetMaxProgressValue(static_cast<ulong>((bitmapSectors + spc - 1) / spc * spc));
    Q_EMIT SetProgressValue(1);
    MappedClusterCount = 0;
    const std::uint64_t bitmapBytes = (static_cast<std::uint64_t>(ClusterCount) + 7) / 8;
    const std::vector<std::uint32_t> chain = GetFileClusters(BitmapCluster, bitmapBytes, ChainMode == 2);
    // Bitmap sectors are read kMapBatchSectors at a time and their blocks
    // written together; the file holds what one block per sector gives.
    std::vector<std::uint8_t> sectors(static_cast<std::size_t>(kMapBatchSectors) * 512);
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(kMapBatchSectors) * 4096);
    // Bytes 0 and 1 stand for the two cluster numbers that do not exist.
    const std::uint8_t zeros[2] = {0, 0};
    bool ok = pwriteAll(fd, zeros, 2, 0);
    std::uint64_t k = 0;   // bit index: cluster k + 2
    std::uint64_t progress = 1;
    bool done = false;
    for (std::uint32_t cluster : chain) {
        for (std::uint32_t first = 0; first < SectorsPerCluster && !done && ok && !StopRequested();) {
            const std::uint32_t n = std::min(kMapBatchSectors, SectorsPerCluster - first);
            if (!ReadClusterSectors(cluster, first, sectors.data(), n)) {
                // Sector by sector, so that one bad sector costs only itself.
                // An unreadable bitmap sector counts its clusters as free
                // (a failed read leaves it zero-filled).
                for (std::uint32_t i = 0; i < n; ++i)
                    static_cast<void>(
                        ReadClusterSectors(cluster, first + i, sectors.data() + static_cast<std::size_t>(i) * 512, 1));
            }
            const std::uint64_t batchStart = k;
            std::uint32_t converted = 0;
            while (converted < n && !done && !StopRequested()) {
                Q_EMIT SetProgressValue(static_cast<ulong>(++progress));
                const std::uint8_t* sector = sectors.data() + static_cast<std::size_t>(converted) * 512;
                std::uint8_t* block = blocks.data() + static_cast<std::size_t>(converted) * 4096;
                // Sectors that lie wholly within the cluster count take the quick table copy. With
                // 10000 clusters that is the first two (8192 clusters); the third is converted bit
                // by bit, with 1808 clusters taken from the bitmap and the rest of its block set
                // to 0.
                if (k + 4096 <= ClusterCount) {
                    for (std::size_t byte = 0; byte < 512; ++byte)
                        std::memcpy(block + byte * 8, kBitBytes[sector[byte]].data(), 8);
                    k += 4096;
                    MappedClusterCount += 4096;
                } else {
                    for (std::size_t b = 0; b < 4096; ++b, ++k) {
                        if (k >= ClusterCount) {
                            block[b] = 0;
                            done = true;
                            // Goes on instead of leaving the loop, so the rest of the block is
                            // zeroed and nothing from an earlier batch is written out with it.
                            continue;
                        }
                        block[b] = (sector[b / 8] >> (b % 8)) & 1;
                        ++MappedClusterCount;
                    }
                }
                ++converted;
            }
            // Bit 0 stands for cluster 2, so the block of bit batchStart belongs at offset
            // batchStart + 2, behind the two zero bytes written at the start.
            if (converted > 0)
                ok = pwriteAll(fd, blocks.data(), static_cast<std::size_t>(converted) * 4096, batchStart + 2);
            first += converted;
            if (converted < n)
                break;
        }
        if (done || !ok || StopRequested())
            break;
    }
    if (ok)
        EndProgressPass();
    ClusterMapFile = fd;
    return reopenReadOnly(ClusterMapFile, path) && ok;
}

// ---- walks ---------------------------------------------------------------------------------

bool CexFAT::ParseEntrySet(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                           QString& name, ExFatEntrySet& set)
{
    return ParseExFatEntrySet(dir, size, offset, record, name, set);
}

// Keeps one entry per first cluster; a second deleted folder claiming the same cluster is refused.
// The index holds iterators into the list, so the two have to be changed together.
bool CexFAT::QueueDeletedFolder(const DeletedFolderNode& node)
{
    if (DeletedFolderIndex.contains(node.firstCluster))
        return false;
    DeletedFolderIndex.insert(node.firstCluster, DeletedFolders.insert(DeletedFolders.end(), node));
    return true;
}

bool CexFAT::RemoveDeletedFolder(std::uint64_t cluster)
{
    const auto at = DeletedFolderIndex.constFind(cluster);
    if (at == DeletedFolderIndex.constEnd())
        return false;
    // The list node is erased first, because its iterator is taken from the index entry that the
    // next line destroys.
    DeletedFolders.erase(at.value());
    DeletedFolderIndex.erase(at);
    return true;
}

void CexFAT::MarkDeletedFolderRevisit(std::uint64_t cluster)
{
    const auto at = DeletedFolderIndex.constFind(cluster);
    if (at != DeletedFolderIndex.constEnd())
        at.value()->revisit = 1;
}

void CexFAT::ClearDeletedFolders()
{
    DeletedFolders.clear();
    DeletedFolderIndex.clear();
}

void CexFAT::PushPendingFolder(const FoundEntryRecord& record, const QString& name)
{
    PendingFolders.push_back({record, name.left(260)});
}

void CexFAT::PopPendingFolder()
{
    // FlushPendingFolders may already have reported and removed this folder, so a walk that leaves
    // it can find the list empty.
    if (!PendingFolders.empty())
        PendingFolders.pop_back();
}

// In a filtered scan a folder is held back until a wanted file turns up in or below it. The
// folders then go out from the outermost inwards, so a parent is reported before its children. The
// list is emptied by the swap before the first report.
void CexFAT::FlushPendingFolders()
{
    std::vector<PendingFolder> folders;
    folders.swap(PendingFolders);
    for (PendingFolder& f : folders) {
        f.record.fsCode = kEntryExFat;
        reportFolder(f.record, f.name);
    }
}

bool CexFAT::filtered() const
{
    return GlobalAppInstance().scan.RecoverAllTypes != 1;
}

bool CexFAT::fileWanted(const FoundEntryRecord& record, const QString& name, bool rootWalk) const
{
    // With all types wanted, an empty file is taken only in the root walk. With a filter but no
    // category chosen, the root walk takes no files and the other walks take them all. Otherwise
    // the name's extension decides.
    const GlobalApp& app = GlobalAppInstance();
    const ScanState& s = app.scan;
    if (s.RecoverAllTypes == 1)
        return rootWalk || record.size > 0;
    const bool anyCategory = s.RecoverDocuments == 1 || s.RecoverEmails == 1 || s.RecoverPhotos == 1 ||
                             s.RecoverVideos == 1 || s.RecoverAudio == 1;
    if (!anyCategory)
        return !rootWalk;
    return HasRecoveryExtension(name, app.store.RecoveryExtensionList);
}

// True for clusters that the boot sector claims but the source is too short to hold. With 78
// clusters kept and 22 cut off, these are the numbers 80 to 101; higher ones are simply invalid.
bool CexFAT::clusterPastSource(std::uint64_t cluster) const
{
    const std::uint64_t last = static_cast<std::uint64_t>(ClusterCount) + 1;
    return ClustersPastSource != 0 && cluster > last && cluster <= last + ClustersPastSource;
}

void CexFAT::flagPastSource(FoundEntryRecord& record) const
{
    // Entries with an origin of their own don't use this volume's cluster numbers, and carved ones
    // were found by their content, so neither is judged here. Without cut-off clusters there is
    // nothing to test.
    if (ClustersPastSource == 0 || ClusterBytes() == 0 || record.originRef != 0 || (record.flags & kEntryCarved))
        return;
    if (clusterPastSource(record.startLocation) && (record.isFolder() || record.size != 0)) {
        record.flags |= kEntryPartlyUnreadable;
        return;
    }
    // A file that starts inside the source and runs on past its end, read
    // as saving reads it: along its chain, or over consecutive clusters.
    if (record.isFolder() || record.size == 0 || record.startLocation < 2 ||
        record.startLocation > static_cast<std::uint64_t>(ClusterCount) + 1)
        return;
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    const std::uint64_t clusters = (record.size + ClusterBytes() - 1) / ClusterBytes();
    // Consecutive clusters need only arithmetic: if the last cluster is 79, a file starting at 75
    // with 6 clusters ends at 80 and is flagged.
    if (record.isDeleted() || ChainMode == 2 || !(record.flags & kEntryFragmented)) {
        if (record.startLocation + clusters - 1 > lastCluster)
            record.flags |= kEntryPartlyUnreadable;
        return;
    }
    // Along the chain, as far as the size goes (which also ends a loop).
    FatCursor fat(*this);
    auto c = static_cast<std::uint32_t>(record.startLocation);
    // The count starts at 1 because the first cluster is already known to lie inside the source.
    // The lookup takes the cluster by value and puts its successor in the same variable, so each
    // test in the body sees the next cluster of the chain.
    for (std::uint64_t n = 1; n < clusters && fat.entry(c, c) && c >= 2 && c != kEndOfChain; ++n) {
        if (clusterPastSource(c)) {
            record.flags |= kEntryPartlyUnreadable;
            return;
        }
        if (c > lastCluster)
            return;
    }
}

void CexFAT::flagUnreadableChain(FoundEntryRecord& record) const
{
    // A file read along its chain (as GetFileUnits reads it) whose chain
    // ends in a FAT sector that could not be read: its further clusters are
    // not known.
    if (m_unreadableFatSectors.empty() || record.isFolder() || record.size == 0 || record.isDeleted() ||
        ChainMode == 2 || !(record.flags & kEntryFragmented) || record.originRef != 0 ||
        (record.flags & kEntryCarved) || record.startLocation < 2 ||
        record.startLocation > static_cast<std::uint64_t>(ClusterCount) + 1)
        return;
    // A chain that holds the whole size lost only its end mark.
    const std::vector<std::uint32_t> chain = GetClusterChain(static_cast<std::uint32_t>(record.startLocation));
    // A chain of 3 clusters of 4096 bytes holds 12288 bytes, so a file of 12000 bytes is complete
    // and stays unflagged although the chain's end could not be read.
    if (chainEndsUnreadable(chain) && chain.size() * static_cast<std::uint64_t>(ClusterBytes()) < record.size)
        record.flags |= kEntryPartlyUnreadable;
}

void CexFAT::reportFile(FoundEntryRecord& record, const QString& name)
{
    // Pending parent folders must go out before the file that makes them worth listing. The two
    // flag checks come before ReportEntry so that the reported record already carries their
    // result.
    if (filtered())
        FlushPendingFolders();
    flagPastSource(record);
    flagUnreadableChain(record);
    ReportEntry(record, name, ClusterCount);
    countCarvedBytesOnce(record);
}

void CexFAT::countCarvedBytesOnce(const FoundEntryRecord& record)
{
    // A deleted file's clusters are free, so the cluster loop may have
    // carved the same bytes: they count once, under the listed file.
    if (m_carveReporter && !record.isFolder() && record.isDeleted() && record.size != 0 && record.startLocation >= 2 &&
        record.startLocation <= ClusterCount + 1)
        GlobalAppInstance().scan.FoundBytes -= m_carveReporter->holdListedBytes(
            (VolumeStartSector + ClusterToSector(static_cast<std::uint32_t>(record.startLocation))) * 512, record.size);
}

void CexFAT::reportFolder(FoundEntryRecord& record, const QString& name)
{
    flagPastSource(record);
    ReportEntry(record, name, ClusterCount);
}

std::vector<std::uint32_t> CexFAT::folderClusters(std::uint32_t first, bool contiguous, bool deletedContext,
                                                  std::uint64_t dataLength, bool* pastSource) const
{
    // A recorded length of 0 is read as one cluster, so that a folder with a lost length still
    // shows its first entries. The upper limit keeps a damaged length from asking for a huge
    // buffer.
    if (contiguous || ChainMode == 2) {
        // A folder in consecutive clusters is read over its whole length.
        const std::uint64_t length = std::min<std::uint64_t>(dataLength == 0 ? ClusterBytes() : dataLength,
                                                             limits::kMaxExFatDirectoryBytes);
        return GetFileClusters(first, length, true, pastSource);
    }
    if (deletedContext) {
        // A deleted folder's chain is gone: only its first cluster is known.
        return GetFileClusters(first, ClusterBytes(), true, pastSource);
    }
    std::vector<std::uint32_t> chain = GetClusterChain(first, pastSource);
    // A chain takes no length into account, so it is cut to the same directory limit afterwards.
    const std::size_t cap = ClusterBytes() ? limits::kMaxExFatDirectoryBytes / ClusterBytes() : 0;
    if (chain.size() > cap)
        chain.resize(cap);
    return chain;
}

std::vector<std::uint8_t> CexFAT::readFolder(const std::vector<std::uint32_t>& clusters, bool* unreadable,
                                             std::vector<bool>* bad)
{
    // Returns the clusters' bytes in the order given, with unreadable sectors as zeros. The flag
    // is only ever set, not cleared, so the caller must start it at false. The bad list stays
    // empty when everything was read; otherwise it has one bit per sector, so with 8 sectors per
    // cluster sector 3 of the second cluster is bit 11.
    const std::uint32_t clusterBytes = ClusterBytes();
    std::vector<std::uint8_t> data(clusters.size() * static_cast<std::size_t>(clusterBytes));
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        std::uint8_t* at = data.data() + i * clusterBytes;
        bool whole = false;
        {
            // Only the sectors that fail on their own go to the scan's record.
            const UnreadableRangeScope quiet(nullptr);
            whole = readVolume(ClusterToSector(clusters[i]), clusterBytes / 512, at);
        }
        if (!whole) {
            for (std::uint32_t s = 0; s < clusterBytes / 512; ++s) {
                if (readVolume(ClusterToSector(clusters[i]) + s, 1, at + static_cast<std::size_t>(s) * 512))
                    continue;
                std::memset(at + static_cast<std::size_t>(s) * 512, 0, 512);
                if (unreadable)
                    *unreadable = true;
                if (bad) {
                    if (bad->empty())
                        bad->assign(data.size() / 512, false);
                    (*bad)[i * (clusterBytes / 512) + s] = true;
                }
            }
        }
        StepWalkedWork();
    }
    return data;
}

bool CexFAT::chainEndsUnreadable(const std::vector<std::uint32_t>& chain) const
{
    if (chain.empty() || m_unreadableFatSectors.empty())
        return false;
    // Finds the FAT sector that holds the last cluster's entry. For cluster 300 the entry is at
    // byte 1200, which is sector 2. If that sector was unreadable, its zeros ended the chain, and
    // not a real end mark.
    const std::uint64_t sector = static_cast<std::uint64_t>(chain.back()) * 4 / 512;
    return sector < m_unreadableFatSectors.size() && m_unreadableFatSectors[sector];
}

bool CexFAT::setTouchesUnreadable(const std::vector<std::uint8_t>& data, const std::vector<bool>& bad, std::size_t at,
                                  std::size_t parsedSlots)
{
    if (bad.empty() || at + 32 > data.size())
        return false;
    // A zeroed slot makes the parser stop early, so the number of slots the entry claims is
    // considered as well. With 3 claimed secondary slots the set spans 4 slots even if only one
    // could be parsed.
    const std::size_t slots = std::max<std::size_t>(parsedSlots, 1u + data[at + 1]);
    const std::size_t end = std::min(at + slots * 32, data.size());
    // Taking end - 1 finds the last sector really touched: a set of 4 slots at byte 448 ends at
    // 576 and so covers sectors 0 and 1.
    for (std::size_t p = at / 512; p <= (end - 1) / 512 && p < bad.size(); ++p)
        if (bad[p])
            return true;
    return false;
}

void CexFAT::walk(std::uint32_t firstCluster, std::uint32_t parentId, bool rootWalk, bool contiguous,
                  bool deletedContext, std::uint64_t dataLength)
{
    if (SectorsPerCluster == 0 || SectorsPerCluster > kMaxSectorsPerCluster)
        return;
    // A folder's content is read before the folder is reported, so that a
    // folder whose entries could not all be read carries the flag.
    bool startUnreadable = false;
    // The root has no entry describing it, so neither a contiguous flag nor a length is passed on
    // for it.
    WalkFrame first = readFolderFrame(firstCluster, !rootWalk && contiguous, deletedContext, rootWalk ? 0 : dataLength,
                                      parentId, startUnreadable, rootWalk);
    // The root folder's entries are the result root's.
    if (startUnreadable && rootWalk && firstCluster == RootCluster)
        FlagRootPartlyUnreadable();
    walkFrames(std::move(first));
}

void CexFAT::walkFrames(WalkFrame first)
{
    // Walks the tree depth first on a stack of its own instead of by recursion, so deep or damaged
    // trees can't exhaust the call stack. A frame remembers how far its folder has been worked
    // through, and the walk resumes there once a subfolder is finished.
    const std::uint32_t clusterBytes = ClusterBytes();
    std::vector<WalkFrame> stack;
    stack.push_back(std::move(first));
    FoundEntryRecord record;
    QString name;
    ExFatEntrySet set;
    while (!stack.empty() && !StopRequested()) {
        WalkFrame& f = stack.back();
        if (f.offset >= f.data.size()) {
            if (f.pendingPushed)
                PopPendingFolder();
            stack.pop_back();
            continue;
        }
        const std::size_t at = f.offset;
        const std::uint8_t type = f.data[at];
        if (const std::size_t step = nonSetEntryStep(type)) {
            f.offset += step;
            continue;
        }
        if (!ParseEntrySet(f.data.data(), f.data.size(), at, record, name, set)) {
            // A failed parse still moves on, here by half a slot, so the loop can't get stuck on
            // damaged data and may pick up a set that starts off the usual slot borders.
            f.offset += 16;
            continue;
        }
        // Moved past the whole set before any of the checks below, because several of them leave
        // with continue and would otherwise meet the same set again.
        f.offset += static_cast<std::size_t>(set.slots) * 32;
        // A set with a slot in an unreadable piece is not taken.
        if (setTouchesUnreadable(f.data, f.bad, at, set.slots))
            continue;
        record.id = NextEntryId++;
        record.parentId = f.parentId;
        if (f.deletedContext)
            record.flags |= kEntryDeleted;
        const bool deletedSet = type == 0x05;
        const bool inDeletedContext = f.deletedContext;
        const std::uint32_t parent = f.parentId;
        const bool root = f.rootWalk;

        if (!record.isFolder()) {
            if (fileWanted(record, name, root))
                reportFile(record, name);
            continue;
        }
        const std::uint64_t first = record.startLocation;
        // Deleted folders are put aside until the live tree is done, so that a live folder now
        // using the same cluster takes precedence. During the later pass, outside a root walk,
        // this branch is skipped and deleted subfolders are entered directly.
        if (deletedSet && (root || !DeletedFolderPass)) {
            if (!IsKnownFolder(first) && !IsDeletedFolderQueued(first)) {
                DeletedFolderNode node;
                node.firstCluster = first;
                node.parentId = root ? 0 : parent;
                node.id = record.id;
                // Notes where the entry set lies so that it can be read again later. With clusters
                // of 4096 bytes, a set at byte 8288 is in the third cluster at offset 96. The
                // following cluster is noted too, as the set may run across the border; 0 means
                // there is none.
                const std::size_t index = at / clusterBytes;
                node.entryOffset = static_cast<std::uint32_t>(at % clusterBytes);
                node.directoryCluster = f.clusters[index];
                node.nextDirectoryCluster = index + 1 < f.clusters.size() ? f.clusters[index + 1] : 0;
                QueueDeletedFolder(node);
            }
            continue;
        }
        // A folder already walked (a damaged tree leading back to it, or
        // into another folder's clusters) is listed but not walked again.
        if (IsKnownFolder(first) || first > UINT32_MAX || m_walkedFolderClusters.contains(static_cast<std::uint32_t>(first)) ||
            stack.size() >= limits::kMaxExFatFolderDepth) {
            if (!filtered())
                reportFolder(record, name);
            continue;
        }
        // Registered before the content is walked, so an entry further down that points back to
        // this folder is found as known. A deleted folder queued for the same cluster is dropped,
        // since the walk now covers it.
        KnownFolders.insert(first, record.id);
        RemoveDeletedFolder(first);
        bool unreadable = false;
        WalkFrame child = readFolderFrame(static_cast<std::uint32_t>(first), set.contiguous(), inDeletedContext,
                                          set.dataLength, record.id, unreadable);
        if (unreadable)
            record.flags |= kEntryPartlyUnreadable;
        child.pendingPushed = filtered();
        if (filtered())
            PushPendingFolder(record, name);
        else
            reportFolder(record, name);
        stack.push_back(std::move(child));   // `f` is not used past this point
    }
    // A stop leaves the pending folders of the abandoned frames.
    for (const WalkFrame& f : stack)
        if (f.pendingPushed)
            PopPendingFolder();
}

void CexFAT::WalkRootDirectory(std::uint32_t firstCluster, std::uint32_t parentId)
{
    m_brokenFolders.clear();
    walk(firstCluster, parentId, true, false, false, 0);
    // The rest of a folder that broke off, listed under it; a filtered walk
    // has let go of the folders it kept back by then.
    if (!filtered()) {
        for (WalkFrame& rest : takeBrokenFolderRest())
            walkFrames(std::move(rest));
    }
    m_brokenFolders.clear();
}

void CexFAT::WalkDirectory(bool contiguous, std::uint32_t parentId, std::uint32_t firstCluster, bool deletedContext,
                           std::uint64_t dataLength)
{
    walk(firstCluster, parentId, false, contiguous, deletedContext, dataLength);
}

void CexFAT::VisitDeletedFolders(bool)
{
    // From now on walkFrames enters deleted subfolders at once instead of queuing them, so the
    // list being gone through here does not grow from the walks below.
    DeletedFolderPass = 1;
    const std::uint32_t clusterBytes = ClusterBytes();
    if (clusterBytes == 0)
        return;
    // Room for two clusters, because the entry set may begin at the end of one and continue in the
    // next.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(clusterBytes) * 2);
    FoundEntryRecord record;
    QString name;
    ExFatEntrySet set;
    for (auto it = DeletedFolders.begin(); it != DeletedFolders.end() && !StopRequested(); ++it) {
        const DeletedFolderNode node = *it;
        if (node.directoryCluster == 0)
            break;
        std::fill(buffer.begin(), buffer.end(), 0);
        // The entry set was read once; sectors unreadable now stay zeros,
        // which no entry set parses from.
        std::vector<std::uint32_t> holders{node.directoryCluster};
        if (node.nextDirectoryCluster != 0)
            holders.push_back(node.nextDirectoryCluster);
        const std::vector<std::uint8_t> held = readFolder(holders);
        std::copy(held.begin(), held.end(), buffer.begin());
        const std::size_t size = held.size();
        // The node stores only the place of the entry set, so name, size and flags are parsed anew
        // from there. A place that no longer yields a folder is passed over.
        if (!ParseEntrySet(buffer.data(), size, node.entryOffset, record, name, set) || !record.isFolder())
            continue;
        // The cluster may have been walked after the node was queued, for example below another
        // deleted folder; listing it again would duplicate its content.
        if (IsKnownFolder(record.startLocation))
            continue;
        record.flags |= kEntryDeleted;
        record.id = NextEntryId++;
        record.parentId = static_cast<std::uint32_t>(node.parentId);
        KnownFolders.insert(record.startLocation, record.id);
        // Its content is read once before it is reported, for the flag.
        bool unreadable = false;
        static_cast<void>(readFolder(folderClusters(static_cast<std::uint32_t>(record.startLocation), set.contiguous(), true,
                                                    set.dataLength),
                                     &unreadable));
        if (unreadable)
            record.flags |= kEntryPartlyUnreadable;
        const bool pending = filtered();
        if (pending)
            PushPendingFolder(record, name);
        else
            reportFolder(record, name);
        walk(static_cast<std::uint32_t>(record.startLocation), record.id, false, set.contiguous(), true, set.dataLength);
        if (pending)
            PopPendingFolder();
    }
}

void CexFAT::ScanVolumeTree()
{
    // A root folder past the source's end is the volume's, not a damaged
    // field: its entries are missing, and the result root says so.
    if (clusterPastSource(RootCluster)) {
        FlagRootPartlyUnreadable();
    } else {
        // A root number below 4 or beyond the last cluster can't be used, and cluster 4 is tried
        // in its place. Numbers that lie merely past a short source were dealt with above and keep
        // their value.
        if (FsCode == kFsExFat && (RootCluster < 4 || static_cast<std::uint64_t>(RootCluster) > static_cast<std::uint64_t>(ClusterCount) + 1))
            RootCluster = 4;
        WalkRootDirectory(RootCluster, 0);
    }
    // Comes after the live tree so that KnownFolders already contains the live folders, which this
    // pass then leaves out. The queue is emptied afterwards even if the scan was stopped.
    if (!StopRequested())
        VisitDeletedFolders(true);
    ClearDeletedFolders();
}

// ---- scans ----------------------------------------------------------------------------------

void CexFAT::QuickScan()
{
    // Everything a former scan remembered is cleared first. Folders left in KnownFolders would be
    // taken for already walked and listed without their content.
    DeepMode = 0;
    DeletedFolderPass = 0;
    KnownFolders.clear();
    ClearDeletedFolders();
    forgetWalkState();
    if (!ReadBootSector()) {
        if (!StopRequested())
            SwitchToDeepScan();
        return;
    }
    // A source cut short: the volume's missing end is unreadable, and the
    // entries that lie there say so.
    NoteSourceEndsEarly(*this, (AbsoluteSectors ? 0 : VolumeStartSector) + VolumeSectorCount);
    // Must follow the boot sector, which supplies the FAT's place and length, and precede the
    // walks, which follow chains in the copy made here.
    PrepareFat();
    const GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    // Volumes of these two kinds skip the tree walk. Unless a folder was asked for or something
    // has been listed already, the check at the end then turns the scan into a deep one.
    const bool lostVolume = node && (node->kind == kLostVolumeDeep || node->kind == kReaderVolume19);
    if (StopRequested()) {
        // Stopped while the FAT was copied: nothing more.
    } else if (app.scan.LocationMode != 0) {
        LocateFolderClusters(app.scan.LocationMode, app.scan.ChosenFolderPath);
    } else if (!lostVolume) {
        BeginPhase(3, 3, 2);
        // The entries and folder clusters the walk meets, of the volume's
        // clusters.
        BeginListingProgress(ClusterCount);
        ScanVolumeTree();
        EndListingProgress();
    }
    if (sink())
        sink()->FlushPending();
    // Nothing listed goes on as a deep scan, which keeps a root flagged here
    // and shows it if it too lists nothing.
    if (GlobalAppInstance().scan.FoundEntryCount.load() == 0 && !StopRequested())
        SwitchToDeepScan();
}

// ---- file data --------------------------------------------------------------------------------

void CexFAT::SetVolumePlace(std::uint64_t startSector, std::uint64_t endSector, std::uint64_t sectorCount)
{
    VolumeStartSector = startSector;
    VolumeEndSector = endSector;
    VolumeSectorCount = sectorCount;
}

FileUnits CexFAT::GetFileUnits(FoundEntryRecord& entry, bool parentDeleted)
{
    FileUnits out;
    if (!SectorsPerCluster) {
        out.kind = FileUnits::Kind::NotOpen;
        return out;
    }
    out.kind = FileUnits::Kind::Units;
    out.sectorsPerUnit = SectorsPerCluster;
    // The runs hold sectors relative to the volume; this base turns them into sectors of the
    // source, and is 0 when they are absolute already.
    out.sectorBase = AbsoluteSectors ? 0 : VolumeStartSector;
    out.progressUnits = 0;
    const std::uint32_t first = static_cast<std::uint32_t>(entry.startLocation);
    // An entry with its own origin brings its own unit size. With origin 1000, 4 sectors per unit
    // and first unit 10, the data starts at sector 1040, and 5000 bytes take 3 units of 2048
    // bytes.
    if (entry.originRef != 0 && entry.sectorsPerUnit != 0) {
        out.sectorsPerUnit = entry.sectorsPerUnit;
        const std::uint64_t unitBytes = static_cast<std::uint64_t>(out.sectorsPerUnit) * 512;
        const std::uint64_t count = (entry.size + unitBytes - 1) / unitBytes;
        out.runs.push_back({entry.originRef + static_cast<std::uint64_t>(out.sectorsPerUnit) * first, count, false});
        out.progressUnits = count;
    } else if (entry.size > 0) {
        std::vector<std::uint32_t> clusters;
        // The chain is used only for a live, fragmented file in a live folder while chains are
        // available. For carved and deleted files, or below a deleted parent, the FAT entries may
        // be gone or belong to another file, so consecutive clusters are assumed.
        if (entry.flags & kEntryCarved)
            clusters = GetFileClusters(first, entry.size, true);
        else if (!entry.isDeleted() && ChainMode != 2 && !parentDeleted && (entry.flags & kEntryFragmented))
            clusters = GetClusterChain(first);
        else
            clusters = GetFileClusters(first, entry.size, true);
        for (std::uint32_t c : clusters)
            out.append(ClusterToSector(c), 1);
        out.progressUnits = clusters.size();
    }
    return out;
}

bool CexFAT::ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer)
{
    return ReadSectors(sector, count, buffer);
}

FileDataStatus CexFAT::StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write)
{
    FileDataStatus status;
    if (entry.isFolder())
        return status;
    // The two special origins come before the checks on cluster size and range, because their
    // start positions are not cluster numbers of this volume and would be wrongly refused by them.
    if (entry.fsCode == kEntryFat && (entry.flags & 0x04))
        return streamFromOrigin(entry, write);
    if (entry.originRef == kOriginNtfsRecordOnFat)
        return streamNtfsRecord(entry, write);
    if (SectorsPerCluster == 0)
        return status;
    const std::uint64_t size = entry.size;
    // An empty file counts as found without a single write, so it can still be saved as an empty
    // file.
    if (size == 0) {
        status.found = true;
        return status;
    }
    if (entry.startLocation < 2 || entry.startLocation > static_cast<std::uint64_t>(ClusterCount) + 1)
        return status;
    // The list may cover more than the file, as a chain is returned in full; the size passed to
    // Stream below states how many bytes belong to it.
    const bool contiguous = !(entry.flags & kEntryFragmented);
    const std::vector<std::uint32_t> clusters =
        GetFileClusters(static_cast<std::uint32_t>(entry.startLocation), size, contiguous);
    if (clusters.empty())
        return status;
    // Consecutive clusters are read together; a run that fails is read
    // again cluster by cluster and sector by sector.
    FileUnits units;
    for (std::uint32_t c : clusters)
        units.append(ClusterToSector(c), 1);
    return unit_walk::Stream(units.runs, SectorsPerCluster, size,
                             [this](std::uint64_t s, std::uint32_t n, void* b) { return readVolume(s, n, b); }, write);
}

FileDataStatus CexFAT::streamFromOrigin(FoundEntryRecord& entry, const DataWriter& write)
{
    // A file of an earlier FAT volume: its data starts at the origin plus
    // its first cluster times that volume's sectors per cluster, and (its
    // chain being gone) is read as consecutive sectors.
    FileDataStatus status;
    // Checked before the multiplication: a damaged start location could otherwise wrap around to a
    // sector that looks valid. A unit size of 0 means the old volume's layout is not known, and
    // the file is reported as not found.
    const std::uint64_t spc = entry.sectorsPerUnit;
    if (spc == 0 || entry.startLocation > UINT64_MAX / 512 / spc)
        return status;
    const std::uint64_t first = entry.originRef + entry.startLocation * spc;
    const std::uint64_t sectors = (entry.size + 511) / 512;
    // The data must end inside the current volume. With origin 2048, start 5 and 8 sectors per
    // cluster it begins at 2048 + 40 = 2088, and a file of 5000 bytes needs the 10 sectors from
    // there on.
    if (first + sectors > VolumeSectorCount)
        return status;
    return unit_walk::Stream({UnitRun{first, sectors, false}}, 1, entry.size,
                             [this](std::uint64_t s, std::uint32_t n, void* b) { return readVolume(s, n, b); }, write);
}
