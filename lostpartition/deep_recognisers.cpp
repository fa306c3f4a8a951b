/*
 * Rebuilds lost NTFS, ext and FAT volumes from traces found on a source: an $MFT record, an ext
 * superblock, folder clusters or pairs of FAT copies. Each recogniser works backwards from where a
 * trace lies to the sector where its volume must start, tests that reading against further
 * sectors, and hands a filled VolumeRecord to m_base, which owns the list. The base is asked first
 * whether the volume is listed already, so one volume found by several traces keeps one row. NTFS
 * and FAT rows take their number from the shared m_counter, while m_extBackups lets later copies
 * of the last ext superblock be passed over.
 */
#include "lostpartition/deep_recognisers.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "core/partition_walk.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "core/tally.h"
#include "engines/common/ntfs_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace lostpartition {

namespace {

// A file record is two 512-byte sectors. The attribute bounds below are measured against this
// size, and MapMftRecord relies on it when it doubles a record number to get a sector.
constexpr std::uint32_t kRecordBytes = 1024;
// Attributes the $MFT walk looks at, and those searched for the list.
constexpr std::uint32_t kMftAttributeWalk = 20;
// Higher than the $MFT walk's limit, and passed to FindAttribute only where GetExtensionRecords
// looks for the attribute list.
constexpr std::uint32_t kListAttributeWalk = 30;
// Extension records taken from one attribute list; other entries skipped
// before the first wanted one in a block.
constexpr std::size_t kMaxExtensionRecords = 30;
// The tenth unwanted entry ends the parse, as the counter is raised before it is compared with
// this.
constexpr std::uint32_t kMaxSkippedListEntries = 9;
// Bytes of run entries one resolution collects (at 16 bytes per run).
constexpr std::size_t kMaxMftRuns = 2000000 / 16;
// Bytes of a non-resident attribute list read.
constexpr std::uint64_t kMaxAttributeListBytes = 256 * 1024;
// The $MFT record must lie at least this far past the volume start.
constexpr std::uint64_t kMinMftDistance = 63;

// FAT verification: sectors walked back per tally entry, read in blocks.
constexpr std::uint64_t kMaxBackwardSectors = 50000;
// 128 sectors are 64 KiB a read, which is also how often the walk reports its progress.
constexpr std::uint32_t kBackwardBlock = 128;
// Records of a group that take part in the cluster-size vote.
constexpr std::size_t kMaxVotedRecords = 5000;
// Fewer folders agreeing on one implied start are taken for chance and never reach the vote.
constexpr std::uint32_t kMinGroupRecords = 4;
// FAT16 alternative readings are at most this large.
constexpr std::uint64_t kMaxFat16Sectors = 4194304;
// GroupAndVerify tries the sizes in this order, so a volume that two sizes could explain is listed
// under the earlier one. Each must be a power of two up to 128: FindFatVolumesFromTheirCopies uses
// the value itself as a bit in the mask of allowed sizes.
constexpr std::array<std::uint32_t, 8> kTriedClusterSizes{8, 64, 16, 32, 128, 4, 1, 2};

// ext: inode-table sectors examined, and at most this many first.
constexpr std::uint64_t kMaxInodeSectors = 100;
// Used in place of the whole table when the table is longer than kMaxInodeSectors. The root folder
// is inode 2, so it lies within the table's first sector at the usual inode sizes.
constexpr std::uint64_t kShortInodeScan = 10;
constexpr std::uint16_t kExtentMagic = 0xF30A;
constexpr std::uint32_t kExtentsFlag = 0x80000;
constexpr std::uint32_t kHashedIndexFlag = 0x1000;

// Works on a copy because the fixup rewrites the last two bytes of each sector, and the caller's
// buffer has to stay as it was. False means the fixup failed, and the callers then treat the
// record as unusable.
bool fixedCopy(const std::uint8_t* record, std::array<std::uint8_t, kRecordBytes>& copy)
{
    std::memcpy(copy.data(), record, kRecordBytes);
    return ntfs::ApplyFixup(copy.data());
}

// Builds the value from its lowest byte up, so the bytes 34 12 at width 2 give 0x1234. Width 0
// gives 0, which AppendMftRuns needs for runs without an offset. Widths over 8 would shift past
// the value's 64 bits.
std::uint64_t readLe(const std::uint8_t* p, std::uint32_t width)
{
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < width; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

std::int64_t signExtend(std::uint64_t v, std::uint32_t width)
{
    // Both ends are taken out first: width 0 would make the shift below negative, and a value of
    // eight bytes already has its sign in place.
    if (width == 0 || width >= 8)
        return static_cast<std::int64_t>(v);
    // Flipping the sign bit and subtracting it again spreads it upwards. For 0xF0 at width 1, the
    // flip gives 0x70, and 0x70 - 0x80 is -16. A positive value such as 0x10 becomes 0x90 and
    // returns to 0x10.
    const std::uint64_t sign = 1ull << (8 * width - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

// A FAT copy's first sector as the search over sectors of no known volume
// takes it. The media byte FF is left out: a FAT16 or FAT32 sector that
// starts with end-of-chain entries reads FF FF FF too, and every file's last
// entry puts one at some sector's start, so the search would take the middle
// of a FAT for its start. Only diskettes of long ago carry FF.
bool isFatStart(const std::uint8_t* s)
{
    return s[0] != 0xFF && StartsWithFatMedia(s);
}

// One run-list header: length and offset widths, both 1..4 as the search
// reads them.
bool runHeader(std::uint8_t h, std::uint32_t& lengthWidth, std::uint32_t& offsetWidth)
{
    // The low half of the header is the width of the length and the high half that of the offset,
    // so 0x31 means one byte of length and three of offset. Both outputs are set even when the
    // answer is false. A run with no offset (a sparse one) is refused here, though AppendMftRuns
    // takes it.
    lengthWidth = h & 0x0F;
    offsetWidth = h >> 4;
    return lengthWidth >= 1 && lengthWidth <= 4 && offsetWidth >= 1 && offsetWidth <= 4;
}

} // namespace

// Makes the test used by the backward walk and startsFat available outside the unnamed namespace,
// so that there is one rule for what begins a FAT.
bool IsFatCopyStart(const std::uint8_t* s)
{
    return isFatStart(s);
}

bool IsDirectoryClusterStart(const std::uint8_t* s)
{
    // The first two 32-byte entries of a subfolder are "." and "..", their names padded with
    // spaces to eight characters. A root folder has neither and so does not match. The buffer must
    // hold at least 40 bytes; the extensions and attributes are not compared.
    return std::memcmp(s, ".       ", 8) == 0 && std::memcmp(s + 32, "..      ", 8) == 0;
}

// --- $MFT records ---------------------------------------------------------

namespace mft {

// Walks the attributes until one settles the matter. A non-resident $DATA or index allocation
// qualifies the record and gives the place of its run list, counted from the record's start. A
// record with only an attribute list seen can qualify with no run list, which is why callers test
// runList separately.
MftDataPlace LocateMftData(const std::uint8_t* record)
{
    MftDataPlace place;
    std::array<std::uint8_t, kRecordBytes> r{};
    if (!fixedCopy(record, r))
        return place;
    // Offset 0x14 of the record header holds where the first attribute begins.
    std::uint32_t offset = bytes::le16(r.data() + 0x14);
    bool afterIndexRoot = false;
    for (std::uint32_t n = 0; n < kMftAttributeWalk; ++n) {
        if (offset + 8 > kRecordBytes)
            return place;
        const std::uint8_t* a = r.data() + offset;
        // Only the lowest byte of the four-byte type is compared, for the end marker as well.
        const std::uint8_t type = a[0];
        if (type == ntfs::kEndMarker) {
            // No runs were found in this record. If it had an attribute list, they may lie in
            // other records, so it still qualifies.
            place.qualifies = place.attributeListSeen;
            return place;
        }
        const std::uint32_t length = bytes::le16(a + 4);
        if (type == ntfs::kAttributeList)
            place.attributeListSeen = true;
        if (type == ntfs::kData || type == ntfs::kIndexAllocation) {
            if (type == ntfs::kData && a[8] == 0)
                return place;   // resident data: no run list
            // The two bytes at 0x20 of a non-resident attribute tell where its run list begins, so
            // they must lie inside the record before they are read.
            if (offset + 0x22 > kRecordBytes)
                return place;
            // The stored offset counts from the attribute, the result from the record. An offset
            // of 0 would point at the attribute's own header and is refused below.
            const std::uint32_t runs = offset + bytes::le16(a + 0x20);
            if (runs >= kRecordBytes || bytes::le16(a + 0x20) == 0)
                return place;
            place.runList = runs;
            place.qualifies = true;
            return place;
        }
        if (type == ntfs::kIndexRoot) {
            // From here the very next attribute decides: an index allocation is handled above on
            // the next turn, and anything else ends the walk.
            afterIndexRoot = true;
        } else if (afterIndexRoot) {
            // An index root followed by something other than its allocation.
            place.qualifies = place.attributeListSeen;
            return place;
        }
        // A length of zero would keep the walk on the same attribute until its turns ran out.
        if (length == 0)
            return place;
        offset += length;
    }
    // Reached when the walk used up its turns with an index root as the last attribute examined.
    if (afterIndexRoot)
        place.qualifies = place.attributeListSeen;
    return place;
}

// Adds up the lengths of all runs and keeps the first non-zero offset. Offsets are relative to the
// run before, and the first one counts from cluster 0, so it needs no sum to be the cluster where
// the data begins. A damaged list returns an empty sum, which ExamineMftEvidence sees as zero
// clusters.
RunSum SumMftRuns(const std::uint8_t* record, std::uint32_t runList)
{
    RunSum sum;
    std::array<std::uint8_t, kRecordBytes> r{};
    if (!fixedCopy(record, r))
        return sum;
    std::uint32_t at = runList;
    bool firstTaken = false;
    while (true) {
        if (at >= kRecordBytes)
            return {};
        const std::uint8_t h = r[at];
        if (h == 0)
            break;
        std::uint32_t lw = 0;
        std::uint32_t ow = 0;
        if (!runHeader(h, lw, ow) || at + 1 + lw + ow > kRecordBytes)
            return {};
        // For the bytes 31 40 00 00 0C 00, the header 31 gives widths 1 and 3, the length is 0x40
        // = 64 clusters and the offset 0x0C0000 = 786432. The walk then moves on five bytes and
        // meets the 00 that ends the list.
        const std::uint64_t length = readLe(r.data() + at + 1, lw);
        const std::uint64_t offset = readLe(r.data() + at + 1 + lw, ow);
        sum.clusters += length;
        if (!firstTaken && offset != 0) {
            sum.firstOffset = offset;
            firstTaken = true;
        }
        at += 1 + lw + ow;
    }
    return sum;
}

// Reads the allocated size, bytes 40 to 47 of a non-resident attribute's header. The size is a
// whole number of clusters, which lets callers find the cluster size by comparing it with the run
// total. A missing or resident $DATA, or a failed fixup, gives 0.
std::uint64_t GetDataAllocatedSize(const std::uint8_t* record)
{
    std::array<std::uint8_t, kRecordBytes> r{};
    if (!fixedCopy(record, r))
        return 0;
    const auto at = ntfs::FindAttribute(r.data(), ntfs::kData);
    if (!at || *at + 48 > kRecordBytes || r[*at + 8] == 0)
        return 0;
    return bytes::le64(r.data() + *at + 40);
}

// Adds one record's runs to those gathered so far and returns how many clusters they cover. Any
// damage clears the whole vector, including runs of earlier records, so an empty vector is the
// sign of failure that callers test. A return of 0 alone does not tell failure from an empty list.
std::uint64_t AppendMftRuns(const std::uint8_t* record, std::uint32_t runList, std::uint32_t c,
                            std::vector<MftRun>& runs)
{
    std::array<std::uint8_t, kRecordBytes> r{};
    if (!fixedCopy(record, r)) {
        runs.clear();
        return 0;
    }
    std::uint32_t at = runList;
    std::uint64_t clusters = 0;
    bool first = true;
    while (true) {
        if (at >= kRecordBytes) {
            runs.clear();
            return 0;
        }
        const std::uint8_t h = r[at];
        if (h == 0)
            return clusters;
        std::uint32_t lw = h & 0x0F;
        std::uint32_t ow = h >> 4;
        // Unlike runHeader, an offset width of 0 is allowed here: such a run has a length but no
        // place of its own.
        if (lw < 1 || lw > 4 || ow > 4 || at + 1 + lw + ow > kRecordBytes) {
            runs.clear();
            return 0;
        }
        // At the limit the runs already taken are kept, and the count returned covers just these.
        if (runs.size() >= kMaxMftRuns)
            return clusters;
        const std::uint64_t length = readLe(r.data() + at + 1, lw);
        // The length is stored in sectors, the offset still raw and in clusters. Its width is kept
        // beside it because the sign can only be restored once the number of stored bytes is
        // known. The mark on a record's first run tells later walks to count offsets from 0 again.
        runs.push_back({length * c, readLe(r.data() + at + 1 + lw, ow), static_cast<std::uint8_t>(ow), first});
        clusters += length;
        first = false;
        at += 1 + lw + ow;
    }
}

// Returns the record numbers that hold the pieces of one attribute. Entries are passed over until
// $DATA or an index root appears; after that, just the unbroken series of $DATA or index
// allocation entries is taken. Entries of types 0x10, 0x30, 0x80 (record 0), 0x80 (record 15) and
// 0xB0 give 0 and 15.
std::vector<std::uint32_t> ParseAttributeListBlock(const std::uint8_t* block, std::uint32_t length)
{
    std::vector<std::uint32_t> out;
    std::uint32_t at = 0;
    std::uint32_t skipped = 0;
    std::uint8_t wanted = 0;
    while (at + 24 <= length && out.size() < kMaxExtensionRecords) {
        const std::uint8_t* e = block + at;
        const std::uint32_t type = bytes::le32(e);
        const std::uint32_t entryLength = bytes::le16(e + 4);
        // An entry's fixed part is 24 bytes. Refusing anything shorter also keeps a length of 0
        // from holding the loop in place.
        if (entryLength < 24 || at + entryLength > length)
            break;
        // Takes the low 32 bits of the file reference; its upper part, with the sequence number,
        // is not used.
        const auto record = bytes::le32(e + 16);
        if (wanted == 0) {
            if (type == ntfs::kData || type == ntfs::kIndexRoot) {
                wanted = static_cast<std::uint8_t>(type == ntfs::kIndexRoot ? ntfs::kIndexAllocation : ntfs::kData);
                // A $DATA entry is itself the first piece, so its record is taken at once. An
                // index root holds no runs, so there the list begins with the first index
                // allocation entry.
                if (type == ntfs::kData)
                    out.push_back(record);
            } else if (++skipped > kMaxSkippedListEntries) {
                break;
            }
        } else if (type == wanted) {
            out.push_back(record);
        } else {
            break;
        }
        at += entryLength;
    }
    return out;
}

// Finds the two sectors of record n, counted from the volume's start, by following the runs. With
// c = 8, a run of 16 sectors at cluster 100 and one of 16 at +50, record 9 wants sector 18. The
// second run covers 16 to 31 and starts at cluster 150, sector 1200, so the halves are 1202 and
// 1203. When the answer is false, `first` may already have been written.
bool MapMftRecord(const std::vector<MftRun>& runs, std::uint32_t c, std::uint64_t n, std::uint64_t& first,
                  std::uint64_t& second)
{
    // Keeps 2 * n, and the sector after it, within 64 bits.
    if (n > (UINT64_MAX / 2) - 1)
        return false;
    const std::uint64_t want = 2 * n;
    std::uint64_t vcnSector = 0;
    std::int64_t lcn = 0;
    bool firstFound = false;
    for (const MftRun& run : runs) {
        // Each record's run list counts its offsets from cluster 0 again, so a sum carried over
        // from the record before would point elsewhere.
        if (run.first)
            lcn = 0;
        // Offsets may be negative, as a file's next piece can lie before the last one. Only a sum
        // that overflows or falls below cluster 0 is impossible.
        if (__builtin_add_overflow(lcn, signExtend(run.offset, run.width), &lcn) || lcn < 0)
            return false;
        std::uint64_t runSector = 0;
        if (__builtin_mul_overflow(static_cast<std::uint64_t>(lcn), c, &runSector))
            return false;
        const std::uint64_t end = vcnSector + run.sectors;
        if (end < vcnSector)
            return false;
        if (!firstFound && want >= vcnSector && want < end) {
            first = runSector + (want - vcnSector);
            firstFound = true;
            // The usual case: both halves lie in one run. Otherwise the loop goes on for the
            // second half, and if there is no further run the record cannot be mapped.
            if (want + 1 < end) {
                second = first + 1;
                return true;
            }
        } else if (firstFound) {
            // The second half lies at the start of the next run.
            second = runSector;
            return true;
        }
        vcnSector = end;
    }
    return false;
}

} // namespace mft

// --- The deep recognisers --------------------------------------------------

DeepRecognisers::DeepRecognisers(VolumeRecognisers& base, std::uint32_t& counter, QString advancedPrefix,
                                 QString standardPrefix, Callbacks callbacks)
    : m_base(base), m_counter(counter), m_advanced(std::move(advancedPrefix)),
      m_standard(std::move(standardPrefix)), m_cb(std::move(callbacks))
{
}

bool DeepRecognisers::read(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count) const
{
    return m_base.readSectors(sector, buffer, count);
}

// Looks under all three FAT types, because the type worked out from traces can differ from the one
// a volume was listed with.
const DriveListNode* DeepRecognisers::listedFatVolume(std::uint64_t start) const
{
    for (const std::uint8_t type : {kFsFat12, kFsFat16, kFsFat32})
        if (const DriveListNode* listed = m_base.ListedNode(type, start))
            return listed;
    return nullptr;
}

// Gives the sector of cluster 2 in 512-byte sectors of the source. The boot sector is preferred,
// as it tells the true number of FATs and reserved sectors; without a usable one, the values kept
// in the record are used with two FATs assumed. With 1 reserved sector, 2 FATs of 250 and 512 root
// entries, cluster 2 lies 1 + 500 + 32 = 533 sectors past the start.
std::optional<std::uint64_t> DeepRecognisers::fatDataStart(const DriveListNode& node) const
{
    if (!node.volume || node.volume->fsFamily != kFamilyFat)
        return std::nullopt;
    const VolumeRecord& v = *node.volume;
    std::array<std::uint8_t, 512> boot{};
    if (read(v.startSector, boot.data(), 1) && boot[510] == 0x55 && boot[511] == 0xAA) {
        // The fields count sectors of the boot sector's size.
        const std::uint32_t bytesPerSector = bytes::le16(boot.data() + 11);
        const std::uint64_t reserved = bytes::le16(boot.data() + 14);
        const std::uint64_t fats = boot[16];
        const std::uint64_t rootEntries = bytes::le16(boot.data() + 17);
        // FAT32 leaves this 16-bit field at 0 and keeps the FAT's length in the 32-bit field at
        // 36.
        std::uint64_t perFat = bytes::le16(boot.data() + 22);
        if (perFat == 0)
            perFat = bytes::le32(boot.data() + 36);
        if (bytesPerSector >= 512 && bytesPerSector % 512 == 0 && reserved != 0 && fats != 0 && perFat != 0) {
            const std::uint64_t scale = bytesPerSector / 512;
            // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes.
            // FAT32 has 0 root entries here, so nothing is added.
            const std::uint64_t rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
            // The boot sector's layout counts just when a FAT really begins where it says. One
            // left behind by an earlier formatting thus gives way to the record's own values.
            if (startsFat(v.startSector + reserved * scale))
                return v.startSector + (reserved + fats * perFat + rootSectors) * scale;
        }
    }
    if (v.fatSize == 0)
        return std::nullopt;
    return v.startSector + v.reservedSectors + 2 * std::uint64_t{v.fatSize} + v.rootDirSectors;
}

// Compares volumes by where cluster 2 lies instead of by their start. A start worked out from
// traces depends on an assumed number of reserved sectors, while cluster 2 comes from the folders'
// own positions. A FAT32 volume with 38 reserved sectors is therefore recognised even where 32
// were assumed.
const DriveListNode* DeepRecognisers::fatVolumeWithDataAt(std::uint64_t clusterTwo) const
{
    // The cheap comparison comes first, since fatDataStart reads sectors for each volume it is
    // asked about.
    for (const DriveListNode* node : m_base.VolumesOnSource())
        if (node->volume->startSector < clusterTwo && fatDataStart(*node) == clusterTwo)
            return node;
    return nullptr;
}

// True means the volume has its row, and the caller must not add another. That holds even when no
// folder was new; the row is announced again only if appendFolders returns a node.
bool DeepRecognisers::keptAsListed(const DriveListNode* listed, const std::vector<std::uint32_t>& clusters)
{
    if (!listed)
        return false;
    if (DriveListNode* merged = m_base.appendFolders(*listed, clusters); merged && m_cb.announce)
        m_cb.announce(merged);
    return true;
}

// Uses the counter as it stands at the call, so two rows named without raising it in between share
// a number. VerifyFatGroup does this for the two readings of one volume.
void DeepRecognisers::name(DriveListNode* node, const QString& prefix)
{
    node->volume->rootPath = prefix + QString::number(m_counter);
    node->volume->partitionOrdinal = static_cast<std::uint16_t>(m_counter);
    if (m_cb.announce)
        m_cb.announce(node);
}

// Turns one $MFT record at `position` into an NTFS row. The file's allocated size divided by its
// run total gives the cluster size, and the first run's cluster then tells how far before the
// record the volume starts. An $MFT with an attribute list goes through ResolveFragmentedMft
// instead, since this record alone may not hold all its runs.
bool DeepRecognisers::ExamineMftEvidence(const std::uint8_t* record, std::uint64_t position, std::uint8_t kind)
{
    std::array<std::uint8_t, kRecordBytes> r{};
    if (!fixedCopy(record, r))
        return false;
    const auto fileName = ntfs::GetRecordFileName(r.data());
    if (!fileName || *fileName != QStringLiteral("$MFT"))
        return false;
    const MftDataPlace place = mft::LocateMftData(r.data());
    if (!place.qualifies)
        return false;
    const std::uint64_t allocated = mft::GetDataAllocatedSize(r.data());
    if (allocated == 0)
        return false;

    std::uint32_t c = 0;
    std::uint64_t start = 0;
    if (!place.attributeListSeen) {
        if (place.runList == 0)
            return false;
        const mft::RunSum sum = mft::SumMftRuns(r.data(), place.runList);
        if (sum.clusters == 0)
            return false;
        // At most one size can match, as each step doubles the product. A total of 64 clusters and
        // 262144 allocated bytes give 8 sectors per cluster: 64 * 512 * 8 = 262144. A product that
        // overflows counts as no match.
        for (std::uint32_t size = 1; size <= 512; size *= 2) {
            std::uint64_t bytes = 0;
            if (!__builtin_mul_overflow(sum.clusters, std::uint64_t{512} * size, &bytes) && bytes == allocated) {
                c = size;
                break;
            }
        }
        if (c == 0)
            return false;
        // With the first run at cluster 786432 and c = 8, the record lies 6291456 sectors into the
        // volume, so one found at sector 6293504 puts the start at 2048. The test below accepts
        // starts at sector 63 or later, and checks the sum for overflow before using it.
        std::uint64_t distance = 0;
        if (__builtin_mul_overflow(sum.firstOffset, std::uint64_t{c}, &distance) ||
            distance > UINT64_MAX - kMinMftDistance || position < distance + kMinMftDistance)
            return false;
        start = position - distance;
    } else if (!ResolveFragmentedMft(r.data(), position, allocated, c, start)) {
        return false;
    }
    if (start == 0 || m_base.IsVolumeListed(kFsNtfs, start) || start >= sourceSectors())
        return false;

    VolumeRecord v;
    v.startSector = start;
    // The record does not tell the volume's size, so the row reaches to the end of the source.
    v.sectorCount = sourceSectors() - start;
    v.endSector = sourceSectors();
    v.fsCode = kFsNtfs;
    v.fsFamily = kFamilyNtfs;
    v.fsName = QStringLiteral("NTFS");
    v.ntfsSectorsPerCluster = static_cast<std::uint16_t>(c);
    // Kept relative to the volume's start, unlike `position`, which counts from the start of the
    // source.
    v.mftSector = position - start;
    v.mftMirrorSector = 0;
    v.sizeText = FormatSizeText(v.sectorCount);
    DriveListNode* node = m_base.appendNode(kind, std::move(v));
    if (!node)
        return false;
    // Raised only once the row exists, so a refused row uses up no number.
    ++m_counter;
    name(node, m_advanced);
    return true;
}

// Lists the records that hold the further pieces of the $MFT. The volume's start and cluster size
// are needed just when the attribute list itself is non-resident, because its clusters must then
// be found on the source. With a wrong cluster size this reads unrelated sectors, and
// ResolveFragmentedMft checks what comes back.
std::vector<std::uint32_t> DeepRecognisers::GetExtensionRecords(const std::uint8_t* record, std::uint64_t volumeStart,
                                                                std::uint32_t c)
{
    std::array<std::uint8_t, kRecordBytes> r{};
    if (!fixedCopy(record, r))
        return {};
    const auto at = ntfs::FindAttribute(r.data(), ntfs::kAttributeList, kListAttributeWalk);
    if (!at || *at + 0x22 > kRecordBytes)
        return {};
    const std::uint8_t* a = r.data() + *at;
    const std::uint32_t attributeLength = bytes::le32(a + 4);
    // Added in 64 bits so that a damaged length near 4 GiB cannot wrap to a small end, then cut at
    // the record's end.
    const std::uint32_t attributeEnd = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kRecordBytes, std::uint64_t{*at} + attributeLength));
    if (a[8] == 0) {
        // Resident: read in place, within the attribute and the record.
        const ntfs::ResidentValue value = ntfs::ResidentValueOf(r.data(), *at);
        if (value.length == 0 || value.offset >= attributeEnd)
            return {};
        const std::uint32_t length = std::min(value.length, attributeEnd - value.offset);
        return mft::ParseAttributeListBlock(r.data() + value.offset, length);
    }
    // Non-resident: its clusters, located by its runs from the volume start.
    std::vector<MftRun> runs;
    const std::uint32_t runOffset = bytes::le16(a + 0x20);
    if (runOffset == 0 || *at + runOffset >= kRecordBytes)
        return {};
    // The result is not looked at: a damaged run list leaves `runs` empty, the loop below does not
    // run, and an empty list is returned.
    mft::AppendMftRuns(r.data(), *at + runOffset, c, runs);
    // The field at 0x30 is the list's real size in bytes, which can end before its last cluster
    // does.
    const std::uint64_t listBytes = std::min<std::uint64_t>(bytes::le64(a + 0x30), kMaxAttributeListBytes);
    const std::uint32_t blockSectors = c;
    std::vector<std::uint8_t> block(std::size_t{blockSectors} * 512);
    std::vector<std::uint32_t> out;
    std::uint64_t done = 0;
    std::int64_t lcn = 0;
    for (const MftRun& run : runs) {
        if (run.first)
            lcn = 0;
        if (__builtin_add_overflow(lcn, signExtend(run.offset, run.width), &lcn) || lcn < 0)
            break;
        for (std::uint64_t s = 0; s < run.sectors && done < listBytes; s += blockSectors) {
            std::uint64_t sector = 0;
            if (__builtin_mul_overflow(static_cast<std::uint64_t>(lcn), c, &sector) ||
                __builtin_add_overflow(sector, volumeStart + s, &sector))
                return out;
            // A cluster that cannot be read ends the search, but the numbers found up to then are
            // still returned.
            if (!read(sector, block.data(), blockSectors))
                return out;
            // Cuts the last block at the list's real end, so leftover bytes in its cluster are not
            // parsed as entries.
            const auto length =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(block.size(), listBytes - done));
            for (const std::uint32_t n : mft::ParseAttributeListBlock(block.data(), length))
                if (out.size() < kMaxExtensionRecords)
                    out.push_back(n);
            done += block.size();
        }
        if (done >= listBytes)
            break;
    }
    return out;
}

// Finds the cluster size and start of a volume whose $MFT is described by several records. Each
// size gives a start, the start leads to the extension records, and their runs are added up. The
// size whose total matches the allocated bytes is accepted. With 100 clusters in the base record
// and 28 in an extension, 524288 bytes fit c = 8: 128 * 512 * 8.
bool DeepRecognisers::ResolveFragmentedMft(const std::uint8_t* record, std::uint64_t position,
                                           std::uint64_t allocated, std::uint32_t& clusterSize,
                                           std::uint64_t& volumeStart)
{
    const MftDataPlace place = mft::LocateMftData(record);
    if (place.runList == 0)
        return false;
    std::array<std::uint8_t, kRecordBytes> extension{};
    // Each cluster size is tried afresh from the base record.
    for (std::uint32_t c = 128; c >= 1; c /= 2) {
        std::vector<MftRun> runs;
        std::uint64_t sum = mft::AppendMftRuns(record, place.runList, c, runs);
        // The cluster size only scales lengths, so a run list that fails for one size fails for
        // all of them.
        if (runs.empty())
            return false;
        const std::uint64_t first = runs.front().offset;
        std::uint64_t distance = 0;
        // A smaller cluster size gives a shorter distance, so later turns may still fit.
        if (__builtin_mul_overflow(first, std::uint64_t{c}, &distance) || position < distance)
            continue;
        const std::uint64_t start = position - distance;
        const std::vector<std::uint32_t> numbers = GetExtensionRecords(record, start, c);
        // Begins at 1 because the first number is normally the base record, whose runs are in the
        // vector already. The order matters: each record is located through the runs gathered so
        // far, so a later one may be reachable only after the earlier ones were added.
        for (std::size_t i = 1; i < numbers.size(); ++i) {
            std::uint64_t half1 = 0;
            std::uint64_t half2 = 0;
            if (!mft::MapMftRecord(runs, c, numbers[i], half1, half2))
                break;
            // The halves are read one by one, as they need not be neighbours when the record
            // crosses from one run to the next.
            if (half1 > UINT64_MAX - start || half2 > UINT64_MAX - start ||
                !read(start + half1, extension.data(), 1) || !read(start + half2, extension.data() + 512, 1))
                break;
            // With a wrong cluster size the mapped sectors usually hold something else, and this
            // ends the attempt. The incomplete total then has to pass the comparison below like
            // any other.
            if (std::memcmp(extension.data(), "FILE", 4) != 0)
                break;
            const MftDataPlace more = mft::LocateMftData(extension.data());
            if (!more.qualifies || more.runList == 0)
                break;
            const std::uint64_t added = mft::AppendMftRuns(extension.data(), more.runList, c, runs);
            if (runs.empty())
                break;
            sum += added;
        }
        std::uint64_t bytes = 0;
        // The only test that accepts a size. It compares the clusters of all the records followed
        // with the size noted in the base record.
        if (!__builtin_mul_overflow(sum, std::uint64_t{512} * c, &bytes) && bytes == allocated && start != 0) {
            clusterSize = c;
            volumeStart = start;
            return true;
        }
    }
    return false;
}

// --- ext superblocks ------------------------------------------------------

std::uint32_t DeepRecognisers::validExtDescriptors(const std::uint8_t* sector, std::uint32_t perSector, bool wide,
                                                   std::uint64_t volumeSectors, std::uint32_t b,
                                                   std::uint32_t upTo) const
{
    // perSector is derived from the descriptor size, so this gives that size back: 16 to a sector
    // means 32 bytes, 8 means 64. The result is the number of usable descriptors before the first
    // bad one, so callers can compare it with the number they expect.
    const std::uint32_t stride = 512 / perSector;
    std::uint32_t valid = 0;
    for (std::uint32_t i = 0; i < std::min(perSector, upTo); ++i) {
        const std::uint8_t* d = sector + std::size_t{i} * stride;
        const std::uint32_t word = bytes::le32(d);
        // An unused or wiped descriptor: a bitmap at block 0 or at the highest number does not
        // occur.
        if (word == 0 || word == 0xFFFFFFFFu)
            return valid;
        for (const std::uint32_t at : {0u, 4u, 8u}) {
            std::uint64_t block = bytes::le32(d + at);
            // The upper halves of the three block numbers lie 0x20 bytes after the lower ones,
            // present just in the larger descriptors.
            if (wide && stride >= 0x2C)
                block |= static_cast<std::uint64_t>(bytes::le32(d + 0x20 + at)) << 32;
            // Block bitmap, inode bitmap and inode table inside the volume.
            if (block == 0 || block > volumeSectors / b)
                return valid;
        }
        ++valid;
    }
    return valid;
}

// Confirms a possible start by reading the inode table for a folder whose first block holds "."
// and "..". Block numbers count from the volume's start, so with a wrong start the table and the
// folder would be read from other sectors, where both are unlikely to fit. The superblock alone
// cannot tell this, since its copies have the same contents.
bool DeepRecognisers::extDirectoryAt(std::uint64_t start, const std::uint8_t* sb, std::uint32_t b,
                                     std::uint64_t blocks, std::uint64_t inodeTable)
{
    const std::uint16_t inodeSize = bytes::le16(sb + 88);
    // Inode sizes outside this range are read as 128-byte inodes, four to a sector.
    const bool usual = inodeSize >= 128 && inodeSize <= 256;
    const std::uint32_t perSector = usual ? 512u / inodeSize : 4u;
    const std::uint32_t size = usual ? inodeSize : 128u;
    // Sectors in one group's part of the inode table. With 8192 inodes per group of 256 bytes,
    // 8192 / 2 = 4096 exceeds the limit, so 10 sectors with 20 inodes are examined.
    std::uint64_t m = bytes::le32(sb + 40) / perSector;
    if (m > kMaxInodeSectors)
        m = kShortInodeScan;
    if (inodeTable == 0 || inodeTable >= blocks)
        return false;
    std::array<std::uint8_t, 512> sector{};
    std::array<std::uint8_t, 512> other{};
    // Changes a block number into a sector of the source. Block 0, blocks past the volume's end
    // and sums that overflow are refused, so no number read from the source reaches read()
    // unchecked.
    const auto blockSector = [&](std::uint64_t block, std::uint64_t& out) {
        return block != 0 && block < blocks && !__builtin_mul_overflow(block, std::uint64_t{b}, &out) &&
               !__builtin_add_overflow(out, start, &out);
    };
    std::uint64_t tableSector = 0;
    if (!blockSector(inodeTable, tableSector))
        return false;
    for (std::uint64_t s = 0; s < m; ++s) {
        if (m_cb.stopped && m_cb.stopped())
            return false;
        // One unreadable sector does not end the test, as another folder further on will do as
        // well.
        if (!read(tableSector + s, sector.data(), 1))
            continue;
        for (std::uint32_t i = 0; i < perSector; ++i) {
            const std::uint8_t* inode = sector.data() + std::size_t{i} * size;
            // The top four bits of the mode are the file type, and 4 is a folder.
            if ((bytes::le16(inode) & 0xF000) != 0x4000)
                continue;
            const std::uint32_t flags = bytes::le32(inode + 0x20);
            const std::uint8_t* iblock = inode + 0x28;
            std::uint64_t dataBlock = 0;
            if ((flags & kExtentsFlag) && bytes::le16(iblock) == kExtentMagic) {
                if (flags & kHashedIndexFlag)
                    continue;
                if (bytes::le16(iblock + 2) == 0)
                    continue;
                // Depth 0 means the extents are in the inode itself. The first one follows a
                // 12-byte header, with the upper 16 bits of its block number at 18 and the lower
                // 32 at 20.
                if (bytes::le16(iblock + 6) == 0) {
                    dataBlock = (static_cast<std::uint64_t>(bytes::le16(iblock + 18)) << 32) | bytes::le32(iblock + 20);
                } else {
                    // An index entry keeps these the other way round from an extent: the lower 32
                    // bits at 16 and the upper 16 at 20.
                    const std::uint64_t leaf =
                        (static_cast<std::uint64_t>(bytes::le16(iblock + 20)) << 32) | bytes::le32(iblock + 16);
                    std::uint64_t leafSector = 0;
                    if (!blockSector(leaf, leafSector) || !read(leafSector, other.data(), 1))
                        continue;
                    // Follows one index level and no more: the block reached must hold extents
                    // itself, and at least one.
                    if (bytes::le16(other.data()) != kExtentMagic || bytes::le16(other.data() + 6) != 0 ||
                        bytes::le16(other.data() + 2) == 0)
                        continue;
                    dataBlock = (static_cast<std::uint64_t>(bytes::le16(other.data() + 18)) << 32) |
                                bytes::le32(other.data() + 20);
                }
            } else {
                // Without extents, the area starts with the number of the first data block.
                dataBlock = bytes::le32(iblock);
            }
            std::uint64_t dataSector = 0;
            if (!blockSector(dataBlock, dataSector) || !read(dataSector, other.data(), 1))
                continue;
            // The entry "." takes 12 bytes with its name at 8, so the name of ".." begins at 12 +
            // 8 = 20.
            if (other[8] == '.' && other[20] == '.' && other[21] == '.')
                return true;
        }
    }
    return false;
}

// Takes a superblock lying two sectors after `position`, so `position` is where the volume starts
// if this is its main superblock. The descriptors after it tell which layout fits, the possible
// starts follow from that, and extDirectoryAt picks the true one. Ext rows are added without a
// name or number from the counter.
bool DeepRecognisers::RecogniseExtSuperblock(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                             std::uint64_t* count)
{
    std::array<std::uint8_t, 512> sb{};
    std::memcpy(sb.data(), sector, sb.size());
    // The check the drive list and the ext engine take superblocks through.
    if (CheckExtSuperblock(sb.data()) == 0)
        return false;
    const std::uint64_t blocks = (static_cast<std::uint64_t>(bytes::le32(sb.data() + 336)) << 32) |
                                 bytes::le32(sb.data() + 4);
    // A copy belonging to the volume recognised last would only lead to the same volume again.
    if (position > UINT64_MAX - 2 || IsExtBackupPosition(position + 2))
        return false;
    const std::uint32_t logBlock = bytes::le32(sb.data() + 24);
    if (logBlock > 2)
        return false;
    // Sectors per block: values 0, 1 and 2 stand for blocks of 1, 2 and 4 KiB, giving 2, 4 and 8.
    const std::uint32_t b = 2u << logBlock;
    std::uint64_t sectors = 0;
    if (__builtin_mul_overflow(blocks, std::uint64_t{b}, &sectors) || sectors > sourceSectors())
        return false;
    const std::uint32_t inodes = bytes::le32(sb.data());
    const std::uint32_t inodesPerGroup = bytes::le32(sb.data() + 40);
    // Only the descriptors of groups that exist need be usable (a volume of
    // one group has one).
    const std::uint64_t groups = (std::uint64_t{inodes} + inodesPerGroup - 1) / inodesPerGroup;

    // Sectors from the volume's start to its descriptors, which fill the block after the
    // superblock. With 4 KiB blocks that is block 1, sector 8; with 2 KiB, block 1, sector 4. With
    // 1 KiB blocks the superblock is block 1 itself, so the descriptors are in block 2, again
    // sector 4.
    const std::uint32_t g = b == 8 ? 8 : 4;
    const bool wideLayout = (bytes::le32(sb.data() + 96) & 0x80) != 0 && bytes::le16(sb.data() + 254) > 32;
    const std::uint32_t descSize = wideLayout ? bytes::le16(sb.data() + 254) : 32;
    // A descriptor size over 512 would divide to 0, and the stride in validExtDescriptors divides
    // by this.
    const std::uint32_t perSector = std::max<std::uint32_t>(1, 512 / descSize);
    const auto first = static_cast<std::uint32_t>(std::min<std::uint64_t>(perSector, groups));

    std::array<std::uint8_t, 512> descriptors{};
    std::uint32_t r = 0;
    const auto descriptorsAt = [&](std::uint64_t at) {
        return read(at, descriptors.data(), 1) &&
               validExtDescriptors(descriptors.data(), perSector, wideLayout, sectors, b, first) == first;
    };
    if (!descriptorsAt(position + g)) {
        // A copy sits at the very start of its block, not two sectors before its descriptors'
        // block as the main one of a larger-block volume may. With 4 KiB blocks its descriptors
        // are 8 sectors after it, that is at position + 2 + 8, two further than g alone.
        r = 2;
        if (!descriptorsAt(position + g + r))
            return false;
    }
    const auto tableOf = [&](const std::uint8_t* d) {
        std::uint64_t t = bytes::le32(d + 8);
        if (wideLayout && descSize >= 0x2C)
            t |= static_cast<std::uint64_t>(bytes::le32(d + 0x28)) << 32;
        return t;
    };
    // The descriptor table starts with group 0 in each copy too, so this is the first group's
    // inode table whichever superblock was found.
    const std::uint64_t inodeTable = tableOf(descriptors.data());
    const std::uint64_t blocksPerGroup = bytes::le32(sb.data() + 32);

    // Where the volume may start: at Q, or, for a copy at the start of a
    // block group, k groups before it (k = 1 and 3, the first groups with
    // copies when superblocks are sparse). With 1 KiB blocks a copy's
    // descriptors pass the test at Q itself, so both are tried there.
    std::vector<std::uint64_t> starts;
    const std::uint64_t superblockSector = position + 2;
    if (r == 0)
        starts.push_back(position);
    if (r == 2 || b == 2) {
        // With 1 KiB blocks, groups start at block 1, and going back whole groups from the
        // superblock would end two sectors past the volume's start; `position` allows for that.
        // With 4 KiB blocks and 32768 blocks per group, one group is 262144 sectors, so a copy at
        // 264192 gives a start of 2048.
        const std::uint64_t groupStart = b == 2 ? position : superblockSector;
        for (const std::uint64_t k : {1ull, 3ull}) {
            std::uint64_t back = 0;
            if (!__builtin_mul_overflow(k * blocksPerGroup, std::uint64_t{b}, &back) && back <= groupStart)
                starts.push_back(groupStart - back);
        }
    }
    std::optional<std::uint64_t> found;
    for (const std::uint64_t start : starts) {
        // The volume must fit in the source from this start, not just by its size as tested above.
        if (start > sourceSectors() || sectors > sourceSectors() - start)
            continue;
        if (extDirectoryAt(start, sb.data(), b, blocks, inodeTable)) {
            found = start;
            break;
        }
        if (m_cb.stopped && m_cb.stopped())
            return false;
    }
    if (!found || m_base.IsVolumeListed(0x83, *found))
        return false;

    VolumeRecord v;
    v.startSector = *found;
    v.sectorCount = sectors;
    v.endSector = *found + sectors;
    v.fsCode = 0x83;
    v.fsFamily = kFamilyExt;
    v.fsName = QStringLiteral("EXTx");
    v.extSuperblockSector = *found + 2;
    v.extSectorsPerBlock = b;
    v.totalBytes = sectors * 512;
    const std::uint64_t freeBlocks = (static_cast<std::uint64_t>(bytes::le32(sb.data() + 344)) << 32) |
                                     bytes::le32(sb.data() + 12);
    // A damaged free count larger than the volume is cut to the volume's size.
    v.freeSpace = std::min(freeBlocks, blocks) * b * 512;
    v.spansDisks = 0;
    v.sizeText = FormatSizeText(sectors);
    if (!m_base.appendNode(kind, std::move(v)))
        return false;
    // Done once the row is in the list, so that the copies met later are skipped at the top of
    // this method.
    RecordExtBackupPositions(*found, sb.data(), b, g);
    if (count)
        *count = sectors;
    return true;
}

// Notes where each group begins, to recognise the copies of this superblock. The earlier set is
// dropped, so the positions of just one volume are held. Groups are noted whether or not they have
// a copy, and the listing ends at the first descriptor that is unusable or cannot be read.
void DeepRecognisers::RecordExtBackupPositions(std::uint64_t start, const std::uint8_t* sb, std::uint32_t b,
                                               std::uint32_t g)
{
    m_extBackups.clear();
    const std::uint64_t blocks = (static_cast<std::uint64_t>(bytes::le32(sb + 336)) << 32) | bytes::le32(sb + 4);
    const std::uint64_t sectors = blocks * b;
    const std::uint64_t perGroup = bytes::le32(sb + 32);
    const std::uint64_t firstData = bytes::le32(sb + 20);
    const bool wideLayout = (bytes::le32(sb + 96) & 0x80) != 0 && bytes::le16(sb + 254) > 32;
    const std::uint32_t perSector = std::max<std::uint32_t>(1, 512 / (wideLayout ? bytes::le16(sb + 254) : 32u));
    // Rounded up, as the last group may be shorter, and capped so that a very large volume cannot
    // fill memory.
    const std::uint64_t groups = std::min<std::uint64_t>((blocks - firstData + perGroup - 1) / perGroup,
                                                         limits::kMaxExtBackupPositions);
    std::array<std::uint8_t, 512> sector{};
    std::uint64_t k = 0;
    for (std::uint64_t s = 0; k < groups; ++s) {
        if (!read(start + g + s, sector.data(), 1))
            return;
        const auto inSector = static_cast<std::uint32_t>(std::min<std::uint64_t>(perSector, groups - k));
        const std::uint32_t valid = validExtDescriptors(sector.data(), perSector, wideLayout, sectors, b, inSector);
        // Group 0 needs its own case, because its superblock lies 1024 bytes in whatever the block
        // size. For 1 KiB blocks with 8192 to a group and first data block 1, group 1 begins at
        // start + (8192 + 1) * 2 = start + 16386.
        for (std::uint32_t i = 0; i < valid && k < groups; ++i, ++k) {
            // Where the superblock (or its copy) of group k begins.
            m_extBackups.insert(k == 0 ? start + 2 : start + (k * perGroup + firstData) * b);
        }
        if (valid < inSector)
            return;
    }
}

// --- FAT directory-cluster groups -----------------------------------------

std::uint32_t DeepRecognisers::VoteGroupClusterSize(std::vector<DirectoryClusterCandidate>& group)
{
    // Compares each pair of folders: sectors between them divided by clusters between them is the
    // cluster size. Clusters 10 and 14 at sectors 1064 and 1096 give 32 / 4 = 8. The cap bounds
    // the work, which grows with the square of n; folders past it get vote 0, and VerifyFatGroup
    // then leaves them out of its tally.
    const std::size_t n = std::min(group.size(), kMaxVotedRecords);
    std::array<std::uint64_t, 8> all{};
    std::vector<std::array<std::uint32_t, 8>> per(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const DirectoryClusterCandidate& a = group[i];
            const DirectoryClusterCandidate& bRec = group[j];
            // Counts each pair once, in its rising order, and leaves out pairs whose sectors fall
            // while their clusters rise, as no single volume places them so.
            if (bRec.cluster <= a.cluster || bRec.sector <= a.sector)
                continue;
            const std::uint64_t q = (bRec.sector - a.sector) / (bRec.cluster - a.cluster);
            // Keeps the powers of two from 1 to 128, the sizes a FAT volume can have, which also
            // keeps k within the eight counters.
            if (q == 0 || q > 128 || (q & (q - 1)) != 0)
                continue;
            const auto k = static_cast<std::uint32_t>(__builtin_ctzll(q));
            ++all[k];
            ++per[i][k];
            ++per[j][k];
        }
    }
    const auto best = [](const auto& votes) -> std::uint32_t {
        std::uint32_t answer = 0;
        std::uint64_t most = 0;
        // Just a higher count replaces the answer, so equal counts go to the smaller size. Without
        // any vote the result is 0, which GroupAndVerify takes as no cluster size.
        for (std::uint32_t k = 0; k < 8; ++k)
            if (votes[k] > most) {
                most = votes[k];
                answer = 1u << k;
            }
        return answer;
    };
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i].vote = static_cast<std::uint8_t>(i < n ? best(per[i]) : 0);
    return best(all);
}

bool DeepRecognisers::startsFat(std::uint64_t sector) const
{
    std::array<std::uint8_t, 512> s{};
    return read(sector, s.data(), 1) && isFatStart(s.data());
}

// Walks back from `from` for a sector that begins a FAT: its number, or 0
// when the walk reached sector 0 or read its most (`read` tells which).
std::uint64_t DeepRecognisers::fatSignatureBackwards(std::uint64_t from, std::uint64_t& readCount)
{
    std::vector<std::uint8_t> block(std::size_t{kBackwardBlock} * 512);
    std::uint64_t j = from;
    readCount = 0;
    // From sector 300 the blocks are 173 to 300, 45 to 172 and 1 to 44. Within a block the sectors
    // are tested from the highest down, so the FAT start nearest to `from` is the one returned.
    while (j != 0 && readCount < kMaxBackwardSectors) {
        // The block of sectors [low, j], never sector 0.
        const std::uint64_t span = std::min<std::uint64_t>({kBackwardBlock, j, kMaxBackwardSectors - readCount});
        const std::uint64_t low = j - span + 1;
        const bool ok = read(low, block.data(), static_cast<std::uint32_t>(span));
        for (std::uint64_t s = j + 1; s-- > low;) {
            // Sectors of an unreadable block count as well, so a damaged area cannot stretch the
            // walk past its limit.
            ++readCount;
            if (ok && isFatStart(block.data() + (s - low) * 512))
                return s;
        }
        j = low - 1;
        if (m_cb.verifyProgress)
            m_cb.verifyProgress(static_cast<std::uint32_t>(readCount + 1));
    }
    return 0;
}

// Tests where the group's cluster 2 would lie, the place most folders agree on first. From there
// it walks back to a FAT, takes the FAT's length h from the distance, and h in turn decides type,
// start and size. The first reading that passes is merged into a listed row or added, and ends the
// search; true means this happened.
bool DeepRecognisers::VerifyFatGroup(const std::vector<DirectoryClusterCandidate>& group, std::uint32_t clusterVote,
                                     std::uint32_t& verifyCounter, std::uint8_t kind)
{
    const std::uint64_t S = sourceSectors();
    Tally tally;
    for (const DirectoryClusterCandidate& rec : group) {
        if (rec.vote == 0 || rec.cluster < 2)
            continue;
        // Cluster 2 is the first one, so a folder in cluster 10 at sector 1064 with 8 sectors each
        // lies 64 past it, and votes for sector 1000. A result before the source's start is
        // dropped.
        const std::uint64_t back = std::uint64_t{rec.cluster - 2} * rec.vote;
        if (back > rec.sector)
            continue;
        TallyPair(tally, rec.sector - back, rec.vote);
    }
    SortTallyByCount(tally);

    enum Type : std::uint8_t { kFat12 = 0, kFat16 = 1, kFat32 = 2 };
    for (const TallyEntry& entry : tally) {
        if (m_cb.stopped && m_cb.stopped())
            return false;
        ++verifyCounter;
        if (m_cb.verifying)
            m_cb.verifying(verifyCounter);
        const std::uint64_t v0 = entry.value;
        const std::uint32_t c = entry.tag;
        bool found = false;
        bool secondCopy = false;
        bool smallFat32 = false;
        std::uint64_t readCount = 0;
        const std::uint64_t j = fatSignatureBackwards(v0, readCount);
        found = j != 0;
        std::uint64_t h = 0;
        if (!found && readCount < kMaxBackwardSectors) {
            // The walk reached the source's start.
            if (v0 < 96)
                continue;
            // With no FAT seen, h is half the room before cluster 2, less a fixed part. For v0 =
            // 596 it is 250, and the start worked out below is 596 - 500 - 33 = 63. The longer
            // form gives 63 as well: v0 = 10095 leads to h = 5000 and 10095 - 10000 - 32.
            h = v0 <= 2111 ? (v0 - 96) / 2 : (v0 - 95) / 2;
        } else if (!found) {
            // The walk gave up before it met a FAT. A length of one stands for not known, and the
            // volume is then taken to reach the source's end.
            h = 1;
        } else {
            const std::uint64_t d = v0 - j;
            bool checkOther = false;
            if (d == 0) {
                // Cluster 2 itself begins like a FAT, which leaves no room for one before it.
                continue;
            } else if (d == 1) {
                h = 1;
            } else if (d < 1024 && j >= d && startsFat(j - d)) {
                // Two FAT copies d sectors apart and none of a root folder
                // between the second and cluster 2: a FAT32 volume whose
                // FATs are shorter than 1,024 sectors.
                h = d;
                secondCopy = true;
                smallFat32 = true;
            } else if (d < 1024) {
                // The FAT found is taken for the second copy, followed by a root folder of 32
                // sectors, so d = 282 gives h = 250. The limit 298 is 266 + 32, with 266 the
                // longest FAT accepted as FAT16 below.
                if (d <= 298) {
                    if (d <= 32)
                        continue;
                    h = d - 32;
                    checkOther = true;
                } else {
                    // Too far for one FAT16 copy and a root folder, so the FAT found is taken for
                    // the first of two: d = 532 gives (532 - 32) / 2 = 250. Clearing `found` marks
                    // the reading as less certain, which later adds the alternative.
                    h = (d - 32) / 2;
                    found = false;
                    secondCopy = true;
                }
            } else if (j >= d && d < kMaxBackwardSectors) {
                // A FAT32 volume has no root folder between its FATs and cluster 2, so the whole
                // distance is one copy.
                h = d;
                checkOther = true;
            } else {
                h = d / 2;
                found = false;
                secondCopy = true;
            }
            // Looks for the first copy one FAT length before the second. Finding it makes the
            // reading certain enough to need no alternative.
            if (checkOther && j >= h && startsFat(j - h))
                secondCopy = true;
        }
        // Two FATs must fit before cluster 2, or the subtraction below would wrap.
        if (h == 0 || v0 / 2 < h)
            continue;

        std::uint64_t v = v0 - 2 * h;
        Type type = kFat32;
        std::uint32_t reserved = 32;
        std::uint16_t rootSectors = 0;
        // Taken to be two FATs' distance when the FAT would have more entries
        // than the volume clusters; not when both copies were seen h apart
        // (a FAT is often rounded up past the clusters it needs).
        const bool bothCopiesSeen = found && secondCopy;
        // For h = 2000 the FAT has 1999 * 128 = 255872 entries. With 1,200,000 sectors left at 8
        // per cluster there is room for just 150,000 clusters, so the distance must have covered
        // both copies and h becomes 1000. The start moves along with it.
        const auto halveWhenTooLarge = [&](std::uint64_t entriesOfH) {
            if (!bothCopiesSeen && (S - std::min(S, v)) / clusterVote < entriesOfH) {
                h /= 2;
                v = v0 - 2 * h;
                secondCopy = true;
                found = false;
            }
        };
        if (h == 1 || smallFat32) {
            type = kFat32;
        } else if (h >= 1024) {
            type = kFat32;
            halveWhenTooLarge(((h - 1) * 512) / 4);
        } else if (h <= 19) {
            type = kFat12;
            reserved = 1;
            rootSectors = 32;
            halveWhenTooLarge(h * 1024 / 3);
        } else if (h <= 266) {
            type = kFat16;
            reserved = 1;
            rootSectors = 32;
            halveWhenTooLarge(((h - 1) * 512) / 2);
        } else {
            type = kFat16;
            reserved = 1;
            rootSectors = 32;
            h /= 2;
        }
        // What lies before the FATs in this reading, as 32 reserved sectors for FAT32, or one
        // reserved sector together with the 32 of the root folder, which v has not yet allowed
        // for.
        const std::uint64_t below = type == kFat32 ? 32 : 33;
        if (v < below)
            continue;
        v -= below;

        // Entries in one sector: 256 of two bytes, 128 of four, and 1024 / 3 of twelve bits, as
        // 4096 bits / 12. A FAT16 copy of 250 sectors thus covers 64000 clusters.
        const std::uint64_t entries = type == kFat12 ? h * 1024 / 3 : (type == kFat16 ? h * 256 : h * 128);
        std::uint64_t count = entries * c;
        bool accepted = false;
        if (type == kFat32) {
            accepted = h == 1 || h > 266 || smallFat32;
            if (h == 1)
                count = S - v;
        } else if (type == kFat16) {
            accepted = h <= 266;
        } else {
            accepted = h <= 19;
        }
        if (!accepted || count == 0)
            continue;
        // No volume reaches past the source's end.
        count = std::min(count, S - v);
        // A FAT longer than a FAT12's is often only padded: fewer clusters
        // than a FAT16 has make the volume FAT12 all the same. (A short FAT
        // stays FAT12: the volume may end before the source does, so its
        // size here tells no cluster count that would make it FAT16.)
        if (type == kFat16 && FatTypeForClusterCount(count / c) == kFat12)
            type = kFat12;

        std::vector<std::uint32_t> clusters;
        clusters.reserve(std::min(group.size(), limits::kMaxLostGroupClusters));
        for (const DirectoryClusterCandidate& rec : group)
            if (clusters.size() < limits::kMaxLostGroupClusters)
                clusters.push_back(rec.cluster);
        // A FAT volume already listed at this start, or whose cluster 2
        // lies where this reading puts it (found before in this search,
        // from its boot sector or its folders, or listed before), stays
        // the only row: it takes the folders of this group that it lacks,
        // reported again under its own name.
        const DriveListNode* listed = listedFatVolume(v);
        if (keptAsListed(listed ? listed : fatVolumeWithDataAt(v0), clusters))
            return true;

        VolumeRecord rec;
        rec.startSector = v;
        rec.sectorCount = count;
        rec.endSector = v + count - 1;
        rec.fsCode = type;
        rec.fsFamily = kFamilyFat;
        rec.fsName = type == kFat32 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
        rec.sectorsPerCluster = static_cast<std::uint8_t>(clusterVote);
        rec.fatSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(h, UINT32_MAX));
        rec.reservedSectors = reserved;
        rec.rootDirSectors = rootSectors;
        rec.extraList = clusters;
        rec.extraCount = static_cast<std::uint32_t>(clusters.size());
        rec.sizeText = FormatSizeText(count);
        // The alternative reading differs from this one only where it says so.
        VolumeRecord alt = rec;
        m_base.clip(rec, true);
        DriveListNode* node = m_base.appendNode(kind, std::move(rec));
        if (!node)
            return true;
        // The alternative further down is named from the same counter value, so both readings
        // carry one number.
        name(node, m_advanced);

        // No alternative is needed when this reading already has a one-sector FAT, or when both
        // copies were seen where it expects them.
        if (h == 1 || (secondCopy && found))
            return true;
        // The alternative reading: a FAT of one sector.
        const bool fat32 = v0 > 513;
        const std::uint64_t altReserved = fat32 ? 32 : 1;
        const std::uint64_t altRoot = fat32 ? 0 : 32;
        // Keeps the start from wrapping below sector 0. The 2 is the two FATs of one sector each,
        // so v0 = 1000 gives 1000 - 2 - 32 = 966.
        if (v0 < 2 + altRoot + altReserved)
            return true;
        alt.startSector = v0 - 2 - altRoot - altReserved;
        alt.sectorCount = S - alt.startSector;
        if (!fat32)
            alt.sectorCount = std::min(alt.sectorCount, kMaxFat16Sectors);
        alt.endSector = alt.startSector + alt.sectorCount - 1;
        alt.fsCode = fat32 ? kFat32 : kFat16;
        alt.fsName = fat32 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
        alt.fatSize = 1;
        alt.reservedSectors = static_cast<std::uint32_t>(altReserved);
        alt.rootDirSectors = static_cast<std::uint16_t>(altRoot);
        alt.sizeText = FormatSizeText(alt.sectorCount);
        if (DriveListNode* second = m_base.appendNode(kind, std::move(alt)))
            name(second, m_advanced);
        return true;
    }
    return false;
}

namespace {

// A FAT read from its two copies: its root folder has at most this many
// sectors; a FAT12 or FAT16 one at most this many (65,524 clusters of two
// bytes), a FAT32 one at most this many; the FAT starts after each one that
// may be its second copy; the folders that take part in one vote.
constexpr std::uint64_t kMaxCopyRootSectors = 128;
// 256 sectors of 256 entries make 65536, as many as 16 bits can number.
constexpr std::uint64_t kMaxCopiedFat16Sectors = 256;
// 2^21 sectors of 128 entries make 2^28, the reach of FAT32's 28-bit cluster numbers.
constexpr std::uint64_t kMaxCopiedFat32Sectors = 1u << 21;
// In sectors. It bounds how far past the FATs a folder of the same volume may lie.
constexpr std::uint64_t kLargestCluster = 128;
constexpr std::size_t kSecondCopyTries = 4;
constexpr std::size_t kMaxCopyVoters = 5000;

// Its cluster size from files' sizes: chains longer than this tell nothing
// (a chain is counted at most this far), FAT sectors kept while counting,
// folders whose first sector's files are counted, every size allowed.
constexpr std::uint64_t kMaxCountedChain = 8192;
constexpr std::size_t kMaxKeptFatSectors = 4096;
constexpr std::size_t kMaxSizedFolders = 16;
// One bit for each of the eight sizes from 1 to 128 sectors, all set.
constexpr std::uint32_t kAnyClusterSize = 0xFF;

// A FAT (at `first`, of `type`, with entries for `entries` clusters) read
// sector by sector, to count the clusters of files' chains.
class FatChains {
public:
    FatChains(std::function<bool(std::uint64_t, std::uint8_t*)> read, std::uint64_t first, std::uint8_t type,
              std::uint64_t entries)
        : m_read(std::move(read)), m_first(first), m_type(type), m_entries(entries)
    {
    }

    // The cluster sizes (bit k: 2^k sectors) that the files listed in the
    // directory sector at `sector`, from entry `from`, allow: a file of n
    // bytes in L clusters has clusters of fewer than n / (L - 1) bytes and
    // at least n / L. All sizes when no file tells.
    std::uint32_t clusterSizes(std::uint64_t sector, std::uint32_t from)
    {
        // A file of 10000 bytes in three clusters fits just 4096-byte ones: two would hold 8192,
        // too few, and three hold 12288. Clusters of 2048 would need five, and 8192 would need
        // only two. Each further file can narrow the mask, and it never becomes empty.
        std::uint32_t allowed = kAnyClusterSize;
        std::array<std::uint8_t, 512> dir{};
        if (!m_read(sector, dir.data()))
            return allowed;
        for (std::uint32_t e = from; e < 16; ++e) {
            const std::uint8_t* p = dir.data() + e * 32;
            // A first byte of 0 ends the folder, and whatever follows is left over from earlier
            // use.
            if (p[0] == 0)
                break;
            // Deleted entries, long-name parts, folders and the label.
            if (p[0] == 0xE5 || p[11] == 0x0F || (p[11] & 0x18) != 0)
                continue;
            const std::uint64_t size = bytes::le32(p + 28);
            // The upper half of the cluster number is read for FAT32 alone, as the older types
            // number their clusters in 16 bits or fewer.
            const std::uint32_t cluster =
                bytes::le16(p + 26) | (m_type == kFsFat32 ? std::uint32_t{bytes::le16(p + 20)} << 16 : 0u);
            const std::uint64_t clusters = size == 0 ? 0 : length(cluster);
            if (clusters == 0)
                continue;
            std::uint32_t fits = 0;
            for (std::uint32_t k = 0; k < 8; ++k) {
                const std::uint64_t bytesPerCluster = 512ull << k;
                if ((clusters - 1) * bytesPerCluster < size && size <= clusters * bytesPerCluster)
                    fits |= 1u << k;
            }
            // A file that fits no size (its chain cut or joined to another)
            // tells nothing.
            if ((allowed & fits) != 0)
                allowed &= fits;
        }
        return allowed;
    }

private:
    // Clusters in the chain from `cluster`; 0 when it leaves the FAT,
    // loops or cannot be read.
    std::uint64_t length(std::uint32_t cluster)
    {
        // Values from here up end a chain. A free entry holds 0 and so fails the range test on the
        // next turn, which means the chain of a deleted or cut file tells nothing.
        const std::uint32_t endMark = m_type == kFsFat12 ? 0xFF8 : m_type == kFsFat16 ? 0xFFF8 : 0x0FFFFFF8;
        std::uint64_t count = 0;
        // The limit also ends a chain that loops: it would never reach an end mark, so it runs out
        // of turns and gives 0.
        for (std::uint64_t at = cluster; count < std::min(m_entries, kMaxCountedChain);) {
            if (at < 2 || at >= m_entries)
                return 0;
            ++count;
            const std::optional<std::uint32_t> next = entry(at);
            if (!next)
                return 0;
            if (*next >= endMark)
                return count;
            at = *next;
        }
        return 0;
    }

    std::optional<std::uint32_t> entry(std::uint64_t cluster)
    {
        // A FAT12 entry takes one and a half bytes. Cluster 341 begins at byte 341 * 3 / 2 = 511,
        // the last of its sector, so its upper part is in the next one. Being odd, it uses the
        // upper 12 of the 16 bits read.
        const std::uint64_t byte = m_type == kFsFat12 ? cluster * 3 / 2 : cluster * (m_type == kFsFat16 ? 2 : 4);
        const std::uint8_t* p = bytesAt(m_first + byte / 512);
        if (!p)
            return std::nullopt;
        const std::uint32_t offset = byte % 512;
        if (m_type == kFsFat12) {
            // An entry of 12 bits may reach into the next sector.
            std::uint32_t pair = p[offset];
            if (offset == 511) {
                // This call may empty the cache and leave `p` pointing at nothing, so the byte at
                // `p` has to be taken before it.
                const std::uint8_t* q = bytesAt(m_first + byte / 512 + 1);
                if (!q)
                    return std::nullopt;
                pair |= std::uint32_t{q[0]} << 8;
            } else {
                pair |= std::uint32_t{p[offset + 1]} << 8;
            }
            return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
        }
        // The top four bits of a FAT32 entry are reserved and not part of the number.
        return m_type == kFsFat16 ? bytes::le16(p + offset) : bytes::le32(p + offset) & 0x0FFFFFFF;
    }

    // Returns a sector of the FAT from memory, reading it first if needed. The pointer holds until
    // a later call empties the map, so it must not be kept. Failed reads are not remembered and
    // are tried again.
    const std::uint8_t* bytesAt(std::uint64_t sector)
    {
        if (const auto it = m_sectors.find(sector); it != m_sectors.end())
            return it->second.data();
        if (m_sectors.size() >= kMaxKeptFatSectors)
            m_sectors.clear();
        std::array<std::uint8_t, 512> s{};
        if (!m_read(sector, s.data()))
            return nullptr;
        return m_sectors.emplace(sector, s).first->second.data();
    }

    std::function<bool(std::uint64_t, std::uint8_t*)> m_read;
    std::uint64_t m_first;
    std::uint8_t m_type;
    std::uint64_t m_entries;
    std::unordered_map<std::uint64_t, std::array<std::uint8_t, 512>> m_sectors;
};

// The first sector of a FAT32 FAT: entries of four bytes, the first two
// 0x0FFFFFF8 (media byte) and 0x?FFFFFFF (the two top bits are flags).
bool looksFat32(const std::uint8_t* s)
{
    // A FAT16 start reads F8 FF FF FF, so its fourth byte of FF rules it out here. The first three
    // bytes are not tested.
    return s[3] == 0x0F && s[4] == 0xFF && s[5] == 0xFF && s[6] == 0xFF && (s[7] & 0xF0) == 0;
}

} // namespace

// Finds volumes from two equal FATs a fixed distance apart, with the folders behind them voting on
// cluster size and root folder length. Both lists must be in ascending order of sector: the
// distance to the next FAT start is an unsigned difference, and the folders are found by binary
// search.
void DeepRecognisers::FindFatVolumesFromTheirCopies(const std::vector<DirectoryClusterCandidate>& candidates,
                                                    const std::vector<std::uint64_t>& fatStarts, std::uint8_t kind)
{
    const std::uint64_t S = sourceSectors();
    // The sectors of the volumes known already that hold FATs of theirs:
    // a FAT volume's from its start to its cluster 2, an exFAT one whole.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> known;
    for (const DriveListNode* n : m_base.VolumesOnSource()) {
        const VolumeRecord& v = *n->volume;
        if (v.fsFamily == kFamilyFat) {
            if (const auto data = fatDataStart(*n); data && *data > v.startSector)
                known.emplace_back(v.startSector, *data);
        } else if (v.fsFamily == kFamilyExFat && v.sectorCount != 0 && v.startSector <= UINT64_MAX - v.sectorCount) {
            known.emplace_back(v.startSector, v.startSector + v.sectorCount);
        }
    }
    const auto isKnown = [&](std::uint64_t sector) {
        return std::any_of(known.begin(), known.end(),
                           [&](const auto& r) { return sector >= r.first && sector < r.second; });
    };
    // Two unreadable sectors do not count as equal.
    const auto sameSector = [&](std::uint64_t x, std::uint64_t y) {
        std::array<std::uint8_t, 512> a{};
        std::array<std::uint8_t, 512> b{};
        return read(x, a.data(), 1) && read(y, b.data(), 1) && a == b;
    };

    for (std::size_t i = 0; i < fatStarts.size(); ++i) {
        if (m_cb.stopped && m_cb.stopped())
            return;
        const std::uint64_t first = fatStarts[i];
        if (isKnown(first))
            continue;
        std::array<std::uint8_t, 512> head{};
        if (!read(first, head.data(), 1))
            continue;
        const bool fat32 = looksFat32(head.data());
        const std::uint64_t longest = fat32 ? kMaxCopiedFat32Sectors : kMaxCopiedFat16Sectors;
        // The second copy: one of the next FAT starts (a FAT sector may
        // begin like a FAT), the same as this one in its first and last
        // sectors.
        std::uint64_t h = 0;
        for (std::size_t k = i + 1; k < fatStarts.size() && k <= i + kSecondCopyTries; ++k) {
            const std::uint64_t d = fatStarts[k] - first;
            // As the starts ascend, any later one would be further away still.
            if (d == 0 || d > longest)
                break;
            // For starts 33 and 283 the distance is 250, so 33 is compared with 283 and the last
            // sectors 282 with 532. The last ones guard against a sector inside a FAT that happens
            // to match its first.
            if (sameSector(first, fatStarts[k]) && sameSector(fatStarts[k] - 1, fatStarts[k] + d - 1)) {
                h = d;
                break;
            }
        }
        const std::uint64_t reserved = fat32 ? 32 : 1;
        if (h == 0 || first < reserved)
            continue;
        // Where the root folder (of FAT32, cluster 2) begins, and how many
        // clusters a FAT of h sectors has entries for.
        const std::uint64_t root = first + 2 * h;
        // Up to 12 sectors count as FAT12: 12 * 1024 / 3 = 4096, all that 12 bits can number.
        const std::uint64_t entries = fat32 ? h * 128 : h <= 12 ? h * 1024 / 3 : h * 256;
        // FAT32 keeps its root folder in ordinary clusters, so cluster 2 must follow the FATs
        // directly. The others need a root folder of at least one sector in between.
        const std::uint64_t fewestRoot = fat32 ? 0 : 1;
        const std::uint64_t mostRoot = fat32 ? 0 : kMaxCopyRootSectors;
        const std::uint64_t reach = mostRoot + entries * kLargestCluster;
        const std::uint8_t chainType = fat32 ? kFsFat32 : h <= 12 ? kFsFat12 : kFsFat16;
        // The first folder at or after the end of the FATs. Folders before it cannot belong to
        // this volume.
        const auto folders =
            std::lower_bound(candidates.begin(), candidates.end(), root,
                             [](const DirectoryClusterCandidate& c, std::uint64_t s) { return c.sector < s; });
        // The cluster sizes the files of the root folder's first sector
        // and of the first folders' allow, by their sizes and chains.
        FatChains chains([this](std::uint64_t sector, std::uint8_t* buffer) { return read(sector, buffer, 1); }, first,
                         chainType, entries);
        std::uint32_t sizes = chains.clusterSizes(root, 0);
        for (auto f = folders; f != candidates.end() && f - folders < static_cast<std::ptrdiff_t>(kMaxSizedFolders) &&
                               f->sector - root <= reach;
             ++f) {
            // Starts at entry 2, past "." and "..". A folder that shares no size with those before
            // it is ignored, so one from another volume cannot empty the mask.
            const std::uint32_t fits = chains.clusterSizes(f->sector, 2);
            if ((sizes & fits) != 0)
                sizes &= fits;
        }
        std::map<std::pair<std::uint64_t, std::uint32_t>, std::vector<std::uint32_t>> votes;
        auto rec = folders;
        for (std::size_t voters = 0; rec != candidates.end() && voters < kMaxCopyVoters; ++rec, ++voters) {
            const std::uint64_t past = rec->sector - root;
            if (past > reach)
                break;
            // Cluster numbers without an entry in this FAT belong to some other volume.
            if (rec->cluster < 2 || rec->cluster >= entries)
                continue;
            for (const std::uint32_t c : kTriedClusterSizes) {
                if ((sizes & c) == 0)
                    continue;
                // One folder usually fits several readings. With the root at sector 501, cluster
                // 10 at 597 is 96 sectors past it, which allows 32 root sectors with c = 8, 64
                // with c = 4, 80 with c = 2 and 88 with c = 1. Other clusters agree with it only
                // under the true reading, so the count decides.
                const std::uint64_t back = std::uint64_t{rec->cluster - 2} * c;
                if (back <= past && past - back >= fewestRoot && past - back <= mostRoot)
                    votes[{past - back, c}].push_back(rec->cluster);
            }
        }
        // The reading most folders agree on; of equals, a root folder of
        // 32 sectors (512 entries, what formatters make), then the smaller.
        const std::pair<const std::pair<std::uint64_t, std::uint32_t>, std::vector<std::uint32_t>>* best = nullptr;
        // The map runs in ascending order of root length and then cluster size, and equal counts
        // do not replace the best, which is what makes the smaller win.
        for (const auto& vote : votes) {
            if (!best || vote.second.size() > best->second.size() ||
                (vote.second.size() == best->second.size() && vote.first.first == 32 && best->first.first != 32))
                best = &vote;
        }
        if (!best)
            continue;
        const std::uint64_t rootSectors = best->first.first;
        const std::uint32_t c = best->first.second;
        const std::uint64_t clusterTwo = root + rootSectors;
        const std::uint64_t start = first - reserved;
        std::vector<std::uint32_t> clusters;
        // One folder cluster can be found more than once, and the row should name it once.
        for (const std::uint32_t cluster : best->second)
            if (clusters.size() < limits::kMaxLostGroupClusters &&
                std::find(clusters.begin(), clusters.end(), cluster) == clusters.end())
                clusters.push_back(cluster);
        const DriveListNode* listed = listedFatVolume(start);
        if (keptAsListed(listed ? listed : fatVolumeWithDataAt(clusterTwo), clusters))
            continue;

        // The FATs and root folder are included here, then the clusters the FAT has entries for.
        // The FAT may be padded, so the source's end is the upper limit.
        std::uint64_t count = std::min(clusterTwo - start + entries * c, S - start);
        std::uint8_t type = fat32 ? kFsFat32 : h <= 12 ? kFsFat12 : kFsFat16;
        // Counts just the sectors from cluster 2 on, because the type depends on the number of
        // clusters and not on the volume's whole size.
        if (type == kFsFat16 && FatTypeForClusterCount((count - (clusterTwo - start)) / c) == kFsFat12)
            type = kFsFat12;
        VolumeRecord v;
        v.startSector = start;
        v.sectorCount = count;
        v.endSector = start + count - 1;
        v.fsCode = type;
        v.fsFamily = kFamilyFat;
        v.fsName = fat32 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
        v.sectorsPerCluster = static_cast<std::uint8_t>(c);
        v.fatSize = static_cast<std::uint32_t>(h);
        v.reservedSectors = static_cast<std::uint32_t>(reserved);
        v.rootDirSectors = static_cast<std::uint16_t>(rootSectors);
        v.rootCluster = fat32 ? 2 : 0;
        v.extraList = clusters;
        v.extraCount = static_cast<std::uint32_t>(clusters.size());
        v.sizeText = FormatSizeText(count);
        m_base.clip(v, true);
        DriveListNode* node = m_base.appendNode(kind, std::move(v));
        if (!node)
            return;
        name(node, m_advanced);
        ++m_counter;
        // Without this, the second copy would come up later as a FAT start of its own and might be
        // paired with something after it.
        known.emplace_back(start, clusterTwo);
    }
}

// Sorts folder clusters into volumes by trying each cluster size in turn: folders of one volume
// then imply the same cluster 2. Each large enough group goes through VoteGroupClusterSize, which
// fills the votes, and then VerifyFatGroup, which needs them. Groups that lead to a volume listed
// by an earlier size are merged into its row.
void DeepRecognisers::GroupAndVerify(std::vector<DirectoryClusterCandidate>& candidates, std::uint8_t kind)
{
    m_verifyCounter = 0;
    std::vector<std::uint64_t> implied(candidates.size());
    std::vector<std::size_t> order(candidates.size());
    for (const std::uint32_t c : kTriedClusterSizes) {
        // Records that imply no start inside the source take part in no group.
        constexpr std::uint64_t kNone = UINT64_MAX;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const DirectoryClusterCandidate& rec = candidates[i];
            // Clusters 0 and 1 do not exist on a FAT volume, so such a record gets the largest
            // distance and implies no start.
            const std::uint64_t back = rec.cluster >= 2 ? std::uint64_t{rec.cluster - 2} * c : kNone;
            implied[i] = back <= rec.sector ? rec.sector - back : kNone;
        }
        // Groups by implied start, each in the order of its first record,
        // its records in their order.
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable, so the records of a group stay in the order of `candidates`, and the first one's
        // index tells when the group first appeared.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return implied[a] < implied[b]; });
        struct Span {
            std::size_t first;
            std::size_t begin;
            std::size_t end;
        };
        std::vector<Span> groups;
        for (std::size_t i = 0; i < order.size();) {
            std::size_t e = i;
            while (e < order.size() && implied[order[e]] == implied[order[i]])
                ++e;
            // Records with no start are sorted to the end and form one run of equal values, which
            // must not become a group.
            if (implied[order[i]] != kNone && e - i >= kMinGroupRecords)
                groups.push_back({order[i], i, e});
            i = e;
        }
        // Back to the order in which the groups first appeared, because the sort above arranged
        // them by sector.
        std::sort(groups.begin(), groups.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
        for (const Span& span : groups) {
            if (m_cb.stopped && m_cb.stopped())
                return;
            std::vector<DirectoryClusterCandidate> group;
            group.reserve(span.end - span.begin);
            for (std::size_t k = span.begin; k < span.end && group.size() < limits::kMaxLostGroupRecords; ++k)
                group.push_back(candidates[order[k]]);
            // Inside such a group, sectors rise by exactly c for each cluster, so the vote comes
            // out as c. It is 0 when all the records name the same cluster, as no pair can then be
            // compared.
            const std::uint32_t vote = VoteGroupClusterSize(group);
            if (vote != 0 && VerifyFatGroup(group, vote, m_verifyCounter, kind))
                ++m_counter;
        }
    }
}

} // namespace lostpartition
