/*
 * Converts a saved scan or a lost-volume list between ScanInfoFile and file bytes. Both start with
 * a header block and a source block, whose Kind picks the body. A saved scan goes on with engine
 * tables, drive-list records, the selected node, a stream of found entries and tagged blocks; a
 * lost-volume list holds volumes, then tagged blocks. The table sizes follow from the header, so
 * writer and reader must keep the same order and sizes. Reading goes through Cursor, which checks
 * lengths, and readFrame stops before the entries so they can be read together or singly.
 */
#include "engines/common/scan_info_file.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "engines/common/saved_source.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace scaninfo {
namespace {
using namespace bytes;
namespace ho = header_offset;

// The ext and HFS restores read the header through saved_header; both
// tables name the same bytes.
static_assert(saved_header::kDrive == ho::kDriveNumber);
static_assert(saved_header::kSourcePath == ho::kSourcePath);
static_assert(saved_header::kModel == ho::kDiskModel);
static_assert(saved_header::kSerial == ho::kDiskSerial);
static_assert(saved_header::kFirmwareEnd == ho::kDiskFirmware);
static_assert(saved_header::kIdentityValue == ho::kDiskSectors);
static_assert(saved_header::kSourceKind == ho::kNodeKind);
static_assert(saved_header::kNoSearch == ho::kSkipDiskMatch);

// data() detaches a shared QByteArray, so writing through this pointer changes this copy alone.
std::uint8_t* raw(QByteArray& b) { return reinterpret_cast<std::uint8_t*>(b.data()); }
const std::uint8_t* raw(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }

// The entry code whose files carry their fork block (168 bytes) after their
// name in the entry stream: a value of the format, the HFS engine's code.
constexpr std::uint8_t kForkBlockEntryCode = 5;

// Byte ranges of the header that belong to the common fields; the rest is
// the family's (Family keeps it).
constexpr std::array<std::pair<int, int>, 6> kCommonRanges = {{
    {0, 3}, {52, 56}, {63, ho::kBanner + ho::kBannerSize}, {ho::kCopyright, ho::kCopyright + ho::kCopyrightSize},
    {ho::kAbsoluteSectors, ho::kNodeKind + 1}, {ho::kSkipDiskMatch, ho::kSkipDiskMatch + 1},
}};

// Kinds whose node stores a DiskRecord in the drive list; kinds 0 and 6 also
// their identity and SMART items. Kind 16 keeps its DiskRecord in a 442-byte
// slot (the record, then zeros).
bool storesDiskRecord(std::uint8_t kind)
{
    return kind == kFixedDisk || kind == kRemovableDisk || kind == kOpticalDrive || kind == kImageFixedDisk ||
           kind == kImageOptical || kind == kImageRemovableDisk;
}
// A subset of storesDiskRecord: readDriveRecord and appendDriveRecord ask this only after the disk
// record, so a kind added here must be added there too.
bool storesIdentity(std::uint8_t kind) { return kind == kFixedDisk || kind == kImageFixedDisk; }

// Kinds of a selected node stored with its VolumeRecord. A raw volume
// (kind 15) is scanned as a FAT-family volume and keeps its record too.
bool selectedHasVolume(std::uint8_t kind)
{
    // encodeScanInfo and readFrame both ask this to decide whether a volume record follows the
    // selected node. A kind listed for just one of them would shift everything after it.
    switch (kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 15: case 17: case 18: case 19: case 24: case 25:
        return true;
    default:
        return false;
    }
}
// Writer and reader both refuse other kinds in a lost-volume file, so the body needs no other
// record type.
bool lostVolumeKind(std::uint8_t kind) { return kind == 2 || kind == 3 || kind == 13 || kind == 14; }
// Volumes of a lost-volume file whose body carries their folder clusters.
bool bodyHoldsFolders(std::uint8_t kind) { return kind == 3 || kind == 14; }

// ---------------------------------------------------------------- shape

// How long every table of a file is, by its family's body layout.
TableShape shapeOf(const ScanInfoHeader& h)
{
    // readTables takes these lengths and checkTables compares against them, so both sides of the
    // format rest on this one calculation.
    TableShape s = bodyLayoutOf(h.FileSystemKind).shape(h.Family, h.RecordTableCount);
    // Widened before the multiplication; a 32-bit count times the record size could wrap in 32
    // bits.
    s.recordTableBytes = std::uint64_t{h.RecordTableCount} * kRecordLocationSize;
    return s;
}

// ---------------------------------------------------------------- reading

// Bytes of the file not yet read. Every take is checked against what is left.
class Cursor {
public:
    // `from` must not be past the end of the data, or left() would wrap to a huge number. The
    // array is held by reference and has to outlive the cursor.
    explicit Cursor(const QByteArray& data, std::size_t from)
        : data_(data), pos_(from)
    {
    }
    std::size_t left() const { return static_cast<std::size_t>(data_.size()) - pos_; }
    bool atEnd() const { return left() == 0; }
    // `count` items of `size` bytes, or nothing when the file is shorter.
    std::optional<QByteArray> take(std::uint64_t count, std::uint64_t size)
    {
        const std::uint8_t* p = view(count, size);
        if (!p)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(count * size));
    }
    // As take(), without a copy: the bytes stay where the file's data is,
    // nullptr when the file is shorter.
    const std::uint8_t* view(std::uint64_t count, std::uint64_t size)
    {
        // Dividing instead of multiplying keeps count * size from overflowing. With 100 bytes left
        // and items of 16, 100 / 16 is 6, so 6 items pass and 7 are refused. A refusal leaves the
        // position alone, and a size of 0 passes with any count.
        if (size != 0 && count > left() / size)
            return nullptr;
        const auto* p = reinterpret_cast<const std::uint8_t*>(data_.constData()) + pos_;
        pos_ += static_cast<std::size_t>(count * size);
        return p;
    }
    // Tests without moving. The readers call it before a loop whose count comes from the file, so
    // an impossible count fails before any record is read.
    bool fits(std::uint64_t count, std::uint64_t size) const { return size == 0 || count <= left() / size; }
    std::size_t position() const { return pos_; }
    const QByteArray& data() const { return data_; }

private:
    const QByteArray& data_;
    std::size_t pos_;
};

// The caller makes sure that at + n lies within the array.
void zeroRange(QByteArray& b, std::size_t at, std::size_t n) { std::memset(raw(b) + at, 0, n); }

std::optional<SmartAttributeEntry> decodeSmartItem(const QByteArray& item)
{
    // The item must be kSmartItemSize bytes long. The text's 40 two-byte units fill bytes 5 to 84,
    // which is why the next value sits at 85. A value is returned in every case, so
    // readDriveRecord dereferences the result untested.
    const std::uint8_t* p = raw(item);
    SmartAttributeEntry e;
    e.id = p[4];
    e.codeText = utf16Field(p + 5, 40);
    e.value = le32(p + 85);
    e.threshold = le32(p + 89);
    e.worst = le32(p + 93);
    e.state = p[97];
    return e;
}

QByteArray encodeSmartItem(const SmartAttributeEntry& e)
{
    // Bytes that no field below covers, such as the first four, stay zero in the file.
    QByteArray out(static_cast<qsizetype>(kSmartItemSize), '\0');
    std::uint8_t* p = raw(out);
    p[4] = e.id;
    putUtf16Field(p + 5, 40, e.codeText);
    putLe32(p + 85, e.value);
    putLe32(p + 89, e.threshold);
    putLe32(p + 93, e.worst);
    p[97] = e.state;
    return out;
}

bool readExtraValues(Cursor& in, VolumeRecord& v)
{
    if (v.extraCount == 0)
        return true;
    // Taking the bytes before resizing the list means a damaged count fails here instead of
    // causing a large allocation.
    const auto values = in.take(v.extraCount, 4);
    if (!values)
        return false;
    v.extraList.resize(v.extraCount);
    for (std::uint32_t i = 0; i < v.extraCount; ++i)
        v.extraList[i] = le32(raw(*values) + 4 * i);
    return true;
}

std::optional<VolumeRecord> readVolume(Cursor& in, bool withExtra)
{
    const auto bytes = in.take(1, VolumeRecord::kSize);
    if (!bytes)
        return std::nullopt;
    auto v = VolumeRecord::decode(*bytes);
    if (!v || (withExtra && !readExtraValues(in, *v)))
        return std::nullopt;
    // The values do not follow the record in this place, so the count is cleared to agree with the
    // list.
    if (!withExtra)
        v->extraCount = 0;
    return v;
}

std::optional<DriveListNode> readNode(Cursor& in)
{
    const auto bytes = in.take(1, DriveListNode::kSize);
    if (!bytes)
        return std::nullopt;
    return DriveListNode::decode(*bytes);
}

bool readDriveRecord(Cursor& in, DriveListNode& node)
{
    // The kind alone decides what follows the node, exactly as in appendDriveRecord; nothing in
    // the file marks the record type.
    if (storesDiskRecord(node.kind) || node.kind == kRaidDisk) {
        // A kRaidDisk slot is as long as a volume record. The whole slot has to be taken, or the
        // next node would be read from its padding.
        const auto bytes = in.take(1, node.kind == kRaidDisk ? VolumeRecord::kSize : DiskRecord::kSize);
        if (!bytes)
            return false;
        auto disk = DiskRecord::decode(*bytes);
        if (!disk)
            return false;
        // The identity is set again below only for kinds that store one after the disk record.
        disk->identity.reset();
        if (storesIdentity(node.kind)) {
            const auto idBytes = in.take(1, DiskIdentityRecord::kSize);
            if (!idBytes)
                return false;
            auto identity = DiskIdentityRecord::decode(*idBytes);
            if (!identity)
                return false;
            // The attribute count comes from the identity record just decoded, so the items can be
            // taken, and checked, in one piece.
            const auto items = in.take(identity->attributeCount, kSmartItemSize);
            if (!items)
                return false;
            identity->attributeList.clear();
            for (std::uint8_t i = 0; i < identity->attributeCount; ++i)
                identity->attributeList.push_back(
                    *decodeSmartItem(items->mid(static_cast<qsizetype>(i * kSmartItemSize),
                                                static_cast<qsizetype>(kSmartItemSize))));
            disk->identity = std::move(*identity);
        }
        // An image entry of a disc may have no record: its slot holds zeros.
        if (node.kind != kImageOptical || *bytes != QByteArray(bytes->size(), '\0'))
            node.disk = std::move(*disk);
        return true;
    }
    // Kinds without a disk record carry a volume record, followed by its extra values.
    auto volume = readVolume(in, true);
    if (!volume)
        return false;
    node.volume = std::move(*volume);
    return true;
}

bool readTables(Cursor& in, const ScanInfoHeader& h, EngineTables& t)
{
    // The tables have no lengths of their own here, so the steps below must follow the order of
    // appendTables. On failure `t` is left partly filled, and readFrame drops the whole file.
    const TableShape shape = shapeOf(h);
    // A length of 0 succeeds and gives an empty array, so a table the family lacks needs no
    // separate case.
    auto takeInto = [&in](QByteArray& out, std::uint64_t n) {
        auto b = in.take(1, n);
        if (!b)
            return false;
        out = std::move(*b);
        return true;
    };
    // The record table comes either right after the cluster map or after all other tables,
    // depending on the file system kind. It is read at one of the two places.
    const bool recordTableFirst = bodyLayoutOf(h.FileSystemKind).recordTableFirst;
    if (!takeInto(t.fatCopy, shape.fatBytes) || !takeInto(t.clusterMap, shape.mapBytes))
        return false;
    if (recordTableFirst && !takeInto(t.recordTable, shape.recordTableBytes))
        return false;
    if (!takeInto(t.mftRunList, shape.runListBytes))
        return false;
    // Every record node takes at least its 47 bytes.
    if (!in.fits(shape.recordNodes, kNtfsRecordNodeSize))
        return false;
    for (std::uint64_t i = 0; i < shape.recordNodes; ++i) {
        const auto node = in.take(1, kNtfsRecordNodeSize);
        if (!node)
            return false;
        NtfsRecordNode r;
        std::memcpy(r.node.data(), node->constData(), kNtfsRecordNodeSize);
        // Bytes 0 to 3 and 30 to 33 are cleared here and again in appendTables, so their values in
        // a file are neither used nor passed on.
        std::memset(r.node.data(), 0, 4);
        std::memset(r.node.data() + 30, 0, 4);
        // The buffer follows its node, with its length in the node at offset 20. The test before
        // the loop covers the nodes only, so each buffer is checked here by itself.
        if (!takeInto(r.buffer, le32(r.node.data() + 20)))
            return false;
        t.recordNodes.push_back(std::move(r));
    }
    if (!in.fits(shape.groups, kGroupDescriptorNodeSize))
        return false;
    for (std::uint64_t i = 0; i < shape.groups; ++i) {
        // This take cannot fail, because the fits() test above covered all the nodes; hence the
        // result is not tested.
        const auto node = in.take(1, kGroupDescriptorNodeSize);
        std::array<std::uint8_t, kGroupDescriptorNodeSize> g {};
        std::memcpy(g.data(), node->constData(), g.size());
        std::memset(g.data(), 0, 4);
        t.groupDescriptors.push_back(g);
    }
    if (shape.superblock) {
        const auto block = in.take(1, kExtSuperblockBlock);
        if (!block)
            return false;
        // The file holds a block of kExtSuperblockBlock bytes, but only its first
        // kExtSuperblockCopy bytes are kept. appendTables fills the remainder with zeros.
        t.superblock = block->left(static_cast<qsizetype>(kExtSuperblockCopy));
    }
    for (std::size_t list = 0; list < 4; ++list) {
        const std::size_t size = kHfsListEntrySize[list];
        // The whole list is taken at once, so its count is checked against the file before any
        // entry is split off.
        const auto all = in.take(shape.hfsCounts[list], size);
        if (!all)
            return false;
        for (std::uint64_t i = 0; i < shape.hfsCounts[list]; ++i) {
            QByteArray entry = all->mid(static_cast<qsizetype>(i * size), static_cast<qsizetype>(size));
            // The last four bytes of an entry are not kept; appendTables writes zeros there as
            // well.
            zeroRange(entry, size - 4, 4);
            t.hfsLists[list].push_back(std::move(entry));
        }
    }
    // When the record table was read earlier there is nothing left to do, and the short circuit
    // keeps it from being read twice.
    return recordTableFirst || takeInto(t.recordTable, shape.recordTableBytes);
}

constexpr std::size_t kBlockHeadBytes = 9;           // zero byte, tag, length
// 4 + 4 + 8 + 8 bytes: the version, the count of ranges, then the omitted ranges and the omitted
// sectors.
constexpr std::size_t kUnreadableHeadBytes = 24;      // version, count, omitted
// 8 + 8 + 1 bytes: first sector, length and reason.
constexpr std::size_t kUnreadableRangeBytes = 17;

bool knownReadReason(std::uint8_t reason)
{
    using platform::ReadError;
    // A byte that matches no enumerator falls out of the switch to the final return and is
    // refused, like None and ReadOnly, which do not describe a failed read.
    switch (static_cast<ReadError>(reason)) {
    case ReadError::NotOpen:
    case ReadError::Io:
    case ReadError::BeyondEnd:
    case ReadError::Truncated:
        return true;
    case ReadError::None:
    case ReadError::ReadOnly:
        break;
    }
    return false;
}

// The unreadable ranges of a block's payload, or nothing when damaged.
std::optional<UnreadableRanges> decodeUnreadableBlock(const std::uint8_t* p, std::size_t bytes)
{
    // The version is four bytes with the value 1 in little-endian order. The length is tested
    // first, so the bytes after it are known to be there.
    if (bytes < kUnreadableHeadBytes || p[0] != 1 || p[1] != 0 || p[2] != 0 || p[3] != 0)
        return std::nullopt;
    const std::uint32_t count = le32(p + 4);
    const std::uint64_t omittedRanges = le64(p + 8);
    const std::uint64_t omittedSectors = le64(p + 16);
    // The length has to match exactly: 3 ranges need 24 + 3 * 17 = 75 bytes. Omitted ranges and
    // sectors are both zero or both non-zero, with at least one sector a range, so 2 ranges in 1
    // sector are refused.
    if (count > UnreadableRanges::kMaxRanges ||
        bytes != kUnreadableHeadBytes + std::size_t{count} * kUnreadableRangeBytes ||
        (omittedRanges == 0) != (omittedSectors == 0) || omittedSectors < omittedRanges)
        return std::nullopt;
    UnreadableRanges ranges;
    std::uint64_t lastEnd = 0;
    const std::uint8_t* r = p + kUnreadableHeadBytes;
    for (std::uint32_t i = 0; i < count; ++i, r += kUnreadableRangeBytes) {
        const std::uint64_t start = le64(r);
        const std::uint64_t length = le64(r + 8);
        // In order, apart, and not past the last sector number.
        if (length == 0 || length > UINT64_MAX - start || (i > 0 && start < lastEnd) || !knownReadReason(r[16]))
            return std::nullopt;
        // The end is exclusive. After a range with start 100 and length 8 the next may start at
        // 108 but not at 107. The sum cannot wrap, since the test above has compared the length
        // with UINT64_MAX - start.
        lastEnd = start + length;
        ranges.add(start, length, static_cast<platform::ReadError>(r[16]));
    }
    if (omittedRanges)
        ranges.addOmitted(omittedRanges, omittedSectors);
    return ranges;
}

// One entry record at the cursor: Ok, End (nothing left, or the blocks after
// the stream) or Damaged.
EntryRead readOneEntry(Cursor& in, SavedEntry& e)
{
    if (in.atEnd())
        return EntryRead::End;
    // The blocks after the stream are checked whole; the cursor stays at
    // their start.
    if (in.data().at(static_cast<qsizetype>(in.position())) == '\0')
        return readScanInfoBlocks(in.data(), in.position()) ? EntryRead::End : EntryRead::Damaged;
    // Entries are read in place: a saved scan holds millions of them.
    const std::uint8_t n = *in.view(1, 1);
    const std::uint8_t* record = in.view(1, FoundEntryRecord::kSize);
    // n counts UTF-16 units of two bytes, so a name of 5 units takes 10 bytes. Both views are made
    // before the test; if one of them fails, the entry is given up anyway.
    const std::uint8_t* name = in.view(n, 2);
    if (!record || !name)
        return EntryRead::Damaged;
    // fromRawData wraps the bytes without copying them, and the wrapper is a temporary made for
    // this call.
    auto decoded = FoundEntryRecord::decode(
        QByteArray::fromRawData(reinterpret_cast<const char*>(record), FoundEntryRecord::kSize));
    if (!decoded)
        return EntryRead::Damaged;
    e.record = std::move(*decoded);
    // Both blocks lie outside the fixed record, after the name. They stay empty unless the steps
    // below read one that differs from the default.
    e.record.hfsForkBlock.reset();
    e.record.previewRegion.reset();
    e.name.resize(n);
    QChar* units = e.name.data();
    for (int i = 0; i < n; ++i)
        units[i] = QChar(le16(name + 2 * i));
    // Folders have nothing after their name. A file may have the fork block, the preview region or
    // both, with the fork block first; appendSavedEntry keeps the same order.
    if (!e.record.isFolder()) {
        if (e.record.fsCode == kForkBlockEntryCode) {
            const std::uint8_t* block = in.view(1, sizeof(HfsForkBlock::bytes));
            if (!block)
                return EntryRead::Damaged;
            auto fork = std::make_shared<HfsForkBlock>();
            std::memcpy(fork->bytes.data(), block, fork->bytes.size());
            // A block equal to the default is dropped. appendSavedEntry writes the default block
            // for a missing one, so the entry still gives the same bytes when saved again.
            if (*fork != HfsForkBlock {})
                e.record.hfsForkBlock = std::move(fork);
        }
        if (e.record.extraKind == kExtraPreviewRegion) {
            const std::uint8_t* p = in.view(1, 16);
            if (!p)
                return EntryRead::Damaged;
            PreviewRegion r {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
            if (r != PreviewRegion {})
                e.record.previewRegion = std::make_shared<PreviewRegion>(r);
        }
    }
    return EntryRead::Ok;
}

// The stream has no count to follow: it runs until the data ends or a block begins, and the
// header's FoundEntryCount is not consulted. On End the cursor stays at the first block, if there
// is one.
bool readEntries(Cursor& in, std::vector<SavedEntry>& entries)
{
    for (;;) {
        SavedEntry e;
        switch (readOneEntry(in, e)) {
        case EntryRead::End:
            return true;
        case EntryRead::Damaged:
            return false;
        case EntryRead::Ok:
            entries.push_back(std::move(e));
            break;
        }
    }
}

// ---------------------------------------------------------------- writing

void appendBlockHead(QByteArray& out, const char* tag, std::uint32_t length)
{
    // The zero byte tells a block from an entry, which begins with the length of its name, 1 to
    // 255. The tag must have four characters, and the length leaves out these nine bytes of head.
    out.append('\0');
    out.append(tag, 4);
    std::uint8_t b[4];
    putLe32(b, length);
    out.append(reinterpret_cast<const char*>(b), 4);
}

void appendLe32(QByteArray& out, std::uint32_t value)
{
    std::uint8_t b[4];
    putLe32(b, value);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// The folder-list block of a lost-volume file (kFolderListBlockTag). The
// search keeps at most limits::kMaxLostGroupClusters folder clusters a
// volume (MergeFolderClusters), which is what a list may hold.
void appendFolderListBlock(QByteArray& out, const std::vector<SavedDriveRecord>& drives)
{
    // How many clusters of a volume go into the block: none if its body already holds them or it
    // has no volume record, otherwise at most the limit that readFolderListBlock accepts.
    const auto listed = [](const DriveListNode& n) {
        return bodyHoldsFolders(n.kind) || !n.volume ? std::size_t{0}
                                                      : std::min(n.volume->extraList.size(), limits::kMaxLostGroupClusters);
    };
    std::uint32_t lists = 0;
    // Starts at 8 for the version and the number of lists. A list adds 8 bytes for index and count
    // and 4 for each cluster, so lists of 3 and 5 clusters give 8 + 20 + 28 = 56.
    std::uint64_t length = 8;
    for (const SavedDriveRecord& d : drives) {
        if (const std::size_t n = listed(d.node)) {
            ++lists;
            length += 8 + 4 * static_cast<std::uint64_t>(n);
        }
    }
    // Without any list the block is left out entirely, which the reader accepts.
    if (lists == 0)
        return;
    appendBlockHead(out, kFolderListBlockTag, static_cast<std::uint32_t>(length));
    out.append('\1');
    out.append(3, '\0');
    appendLe32(out, lists);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const std::size_t n = listed(drives[i].node);
        if (n == 0)
            continue;
        // The index is the volume's position in the drive list. Going through the drives in order
        // keeps the indexes rising, as readFolderListBlock demands.
        appendLe32(out, static_cast<std::uint32_t>(i));
        appendLe32(out, static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k)
            appendLe32(out, drives[i].node.volume->extraList[k]);
    }
}

void appendDriveRecord(QByteArray& out, const DriveListNode& node)
{
    // The counterpart of readNode and readDriveRecord: the node comes first, because its kind
    // tells the reader what follows.
    out += node.encode();
    if (storesDiskRecord(node.kind) || node.kind == kRaidDisk) {
        // The slot is written even without a disk record, since the reader expects it for these
        // kinds. For kImageOptical, readDriveRecord turns an all-zero slot back into no record.
        QByteArray disk = node.disk ? node.disk->encode() : QByteArray(DiskRecord::kSize, '\0');
        if (node.kind == kRaidDisk)
            disk.append(QByteArray(VolumeRecord::kSize - DiskRecord::kSize, '\0'));
        out += disk;
        if (storesIdentity(node.kind)) {
            // A default identity stands in for a missing one, because the reader takes an identity
            // record for these kinds in any case.
            DiskIdentityRecord identity;
            if (node.disk && node.disk->identity)
                identity = *node.disk->identity;
            // The count is stored in one byte. Uncut, 300 items would be counted as 300 - 256 =
            // 44, and the reader would take the remaining items for the next records.
            if (identity.attributeList.size() > 255)
                identity.attributeList.resize(255);
            identity.attributeCount = static_cast<std::uint8_t>(identity.attributeList.size());
            out += identity.encode();
            for (const auto& item : identity.attributeList)
                out += encodeSmartItem(item);
        }
        return;
    }
    VolumeRecord v = node.volume.value_or(VolumeRecord {});
    // The count is taken from the list itself, so it agrees with the number of values written
    // after the record.
    v.extraCount = static_cast<std::uint32_t>(v.extraList.size());
    out += v.encode();
    for (std::uint32_t value : v.extraList) {
        std::uint8_t b[4];
        putLe32(b, value);
        out.append(reinterpret_cast<const char*>(b), 4);
    }
}

QString checkTables(const ScanInfoHeader& h, const EngineTables& t)
{
    // appendTables writes the tables as they are, while the reader works out their lengths from
    // the header. A table one byte too long would shift everything behind it, so a mismatch is
    // refused here. An empty string means that all tables match.
    const TableShape shape = shapeOf(h);
    auto sized = [](const QByteArray& b, std::uint64_t n) { return static_cast<std::uint64_t>(b.size()) == n; };
    bool ok = sized(t.fatCopy, shape.fatBytes) && sized(t.clusterMap, shape.mapBytes) &&
              sized(t.recordTable, shape.recordTableBytes) && sized(t.mftRunList, shape.runListBytes) &&
              t.recordNodes.size() == shape.recordNodes && t.groupDescriptors.size() == shape.groups &&
              (shape.superblock ? sized(t.superblock, kExtSuperblockCopy) : t.superblock.isEmpty());
    for (std::size_t list = 0; ok && list < 4; ++list) {
        ok = t.hfsLists[list].size() == shape.hfsCounts[list];
        for (const auto& entry : t.hfsLists[list])
            ok = ok && sized(entry, kHfsListEntrySize[list]);
    }
    return ok ? QString() : QCoreApplication::translate("ScanInfo", "the engine tables do not match the header");
}

void appendTables(QByteArray& out, const ScanInfoHeader& h, const EngineTables& t)
{
    // Relies on checkTables having accepted the same header and tables.
    const bool recordTableFirst = bodyLayoutOf(h.FileSystemKind).recordTableFirst;
    out += t.fatCopy;
    out += t.clusterMap;
    if (recordTableFirst)
        out += t.recordTable;
    out += t.mftRunList;
    for (const auto& r : t.recordNodes) {
        QByteArray node(reinterpret_cast<const char*>(r.node.data()), kNtfsRecordNodeSize);
        zeroRange(node, 0, 4);
        zeroRange(node, 30, 4);
        // The length comes from the buffer itself, not from what the node holds at offset 20, so
        // the reader takes exactly the bytes appended below.
        putLe32(raw(node) + 20, static_cast<std::uint32_t>(r.buffer.size()));
        out += node;
        out += r.buffer;
    }
    for (const auto& g : t.groupDescriptors) {
        QByteArray node(reinterpret_cast<const char*>(g.data()), kGroupDescriptorNodeSize);
        zeroRange(node, 0, 4);
        out += node;
    }
    // checkTables has made sure that a superblock is present exactly when the header's shape calls
    // for one.
    if (!t.superblock.isEmpty()) {
        out += t.superblock;
        out += QByteArray(kExtSuperblockBlock - kExtSuperblockCopy, '\0');
    }
    for (std::size_t list = 0; list < 4; ++list)
        for (QByteArray entry : t.hfsLists[list]) {
            // `entry` is a copy made by the loop, so the caller's tables keep their last four
            // bytes.
            zeroRange(entry, kHfsListEntrySize[list] - 4, 4);
            out += entry;
        }
    if (!recordTableFirst)
        out += t.recordTable;
}

} // namespace

// ---------------------------------------------------------------- header

QByteArray ScanInfoHeader::encode() const
{
    QByteArray out(static_cast<qsizetype>(kHeaderBlockSize), '\0');
    std::uint8_t* p = raw(out);
    // The family's bytes go in first and the common fields are written over them, so bytes this
    // code does not interpret survive reading and saving.
    std::memcpy(p, Family.data(), kHeaderSize);
    // The ranges are half open: {52, 56} clears bytes 52 to 55. Clearing keeps old bytes in Family
    // from showing through where a field does not fill its range.
    for (const auto& [from, to] : kCommonRanges)
        std::memset(p + from, 0, static_cast<std::size_t>(to - from));
    p[ho::kFileSystemKind] = FileSystemKind;
    p[ho::kMarker] = Marker;
    p[ho::kDriveNumber] = DriveNumber;
    putLe32(p + ho::kRecordTableCount, RecordTableCount);
    p[ho::kImageSource] = ImageSource;
    putLe64(p + ho::kVolumeStartSector, VolumeStartSector);
    putLe64(p + ho::kVolumeEndSector, VolumeEndSector);
    putLe64(p + ho::kVolumeSectorCount, VolumeSectorCount);
    putLe64(p + ho::kFoundBytes, FoundBytes);
    putLe32(p + ho::kFoundEntryCount, FoundEntryCount);
    putLe16(p + ho::kRecordCount, RecordCount);
    putCharField(p + ho::kBanner, ho::kBannerSize, Banner);
    putCharField(p + ho::kCopyright, ho::kCopyrightSize, Copyright);
    p[ho::kAbsoluteSectors] = AbsoluteSectors;
    putUtf16Field(p + ho::kSourcePath, kSourcePathUnits, SourcePath);
    putCharField(p + ho::kDiskModel, 41, DiskModel);
    putCharField(p + ho::kDiskSerial, 21, DiskSerial);
    putCharField(p + ho::kDiskFirmware, 9, DiskFirmware);
    putLe32(p + ho::kDiskSectors, DiskSectors);
    p[ho::kNodeKind] = NodeKind;
    p[ho::kSkipDiskMatch] = SkipDiskMatch;
    // Without a source image no marker is written here. SourceImageIdentity::decode checks for the
    // marker and gives nothing when it is absent.
    if (SourceImage) {
        const QByteArray image = SourceImage->encode();
        std::memcpy(p + ho::kSourceImage, image.constData(), static_cast<std::size_t>(image.size()));
    }
    return out;
}

std::optional<ScanInfoHeader> ScanInfoHeader::decode(const QByteArray& data)
{
    if (static_cast<std::size_t>(data.size()) < kHeaderSize)
        return std::nullopt;
    const std::uint8_t* p = raw(data);
    ScanInfoHeader h;
    std::memcpy(h.Family.data(), p, kHeaderSize);
    // After this a common value lives in its own member only. Changing the member is enough, as
    // encode does not take these ranges from Family.
    for (const auto& [from, to] : kCommonRanges)
        std::memset(h.Family.data() + from, 0, static_cast<std::size_t>(to - from));
    h.FileSystemKind = p[ho::kFileSystemKind];
    h.Marker = p[ho::kMarker];
    h.DriveNumber = p[ho::kDriveNumber];
    h.RecordTableCount = le32(p + ho::kRecordTableCount);
    h.ImageSource = p[ho::kImageSource];
    h.VolumeStartSector = le64(p + ho::kVolumeStartSector);
    h.VolumeEndSector = le64(p + ho::kVolumeEndSector);
    h.VolumeSectorCount = le64(p + ho::kVolumeSectorCount);
    h.FoundBytes = le64(p + ho::kFoundBytes);
    h.FoundEntryCount = le32(p + ho::kFoundEntryCount);
    h.RecordCount = le16(p + ho::kRecordCount);
    // Texts are read one place short of the field size that encode uses, such as 40 of 41
    // characters for the model, so the last place never becomes part of the text.
    h.Banner = charField(p + ho::kBanner, ho::kBannerSize - 1);
    h.Copyright = charField(p + ho::kCopyright, ho::kCopyrightSize - 1);
    h.AbsoluteSectors = p[ho::kAbsoluteSectors];
    h.SourcePath = utf16Field(p + ho::kSourcePath, kSourcePathUnits - 1);
    h.DiskModel = charField(p + ho::kDiskModel, 40);
    h.DiskSerial = charField(p + ho::kDiskSerial, 20);
    h.DiskFirmware = charField(p + ho::kDiskFirmware, 8);
    h.DiskSectors = le32(p + ho::kDiskSectors);
    h.NodeKind = p[ho::kNodeKind];
    h.SkipDiskMatch = p[ho::kSkipDiskMatch];
    // Data that holds the header but ends before the source image is still accepted; SourceImage
    // then stays unset.
    if (static_cast<std::size_t>(data.size()) >= ho::kSourceImage + SourceImageIdentity::kSize)
        h.SourceImage = SourceImageIdentity::decode(p + ho::kSourceImage);
    return h;
}

// ---------------------------------------------------------------- source image

namespace {
constexpr char kSourceImageMarker[4] = {'Q', 'D', 'R', 'I'};
constexpr int kSourceImageDigestBytes = 32;
// The digest begins at 20 and takes 32 bytes, so the path starts at 52. A change to the digest
// length has to move this offset too.
constexpr int kSourceImagePath = 52;
} // namespace

QByteArray SourceImageIdentity::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    std::uint8_t* p = raw(out);
    std::memcpy(p, kSourceImageMarker, 4);
    p[4] = 1;
    putLe64(p + 8, size);
    putLe32(p + 16, checkedBytes);
    // A longer digest is cut so that it cannot run into the path. A shorter one is followed by
    // zeros, and decode returns all 32 bytes: a digest of 20 bytes comes back with 12 zeros behind
    // it.
    std::memcpy(p + 20, digest.constData(), static_cast<std::size_t>(std::min<qsizetype>(digest.size(), kSourceImageDigestBytes)));
    putUtf16Field(p + kSourceImagePath, kSourcePathUnits, path);
    return out;
}

std::optional<SourceImageIdentity> SourceImageIdentity::decode(const std::uint8_t* p)
{
    // The caller guarantees kSize readable bytes at p; ScanInfoHeader::decode checks that before
    // calling.
    if (std::memcmp(p, kSourceImageMarker, 4) != 0 || p[4] != 1)
        return std::nullopt;
    SourceImageIdentity id;
    id.size = le64(p + 8);
    id.checkedBytes = le32(p + 16);
    id.digest = QByteArray(reinterpret_cast<const char*>(p + 20), kSourceImageDigestBytes);
    id.path = utf16Field(p + kSourceImagePath, kSourcePathUnits - 1);
    // The checked part cannot be larger than the image: checkedBytes of 4096 with a size of 1000
    // is refused. An identity without a path is refused as well.
    if (id.checkedBytes > kMaxCheckedBytes || id.checkedBytes > id.size || id.path.isEmpty())
        return std::nullopt;
    return id;
}

// ---------------------------------------------------------------- source block

QByteArray ScanInfoSourceBlock::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSourceBlockSize), '\0');
    std::uint8_t* p = raw(out);
    // 32 units of two bytes fill the first 64 bytes, so the source name starts at 64. In the same
    // way the 32-byte label at 589 ends where the node type begins, at 621.
    putUtf16Field(p, 32, DateText);
    putUtf16Field(p + 64, kSourcePathUnits, SourceName);
    p[584] = Kind;
    putCharField(p + 589, 32, Label);
    p[621] = NodeType;
    return out;
}

std::optional<ScanInfoSourceBlock> ScanInfoSourceBlock::decode(const QByteArray& data)
{
    if (static_cast<std::size_t>(data.size()) < kSourceSize)
        return std::nullopt;
    const std::uint8_t* p = raw(data);
    ScanInfoSourceBlock s;
    s.DateText = utf16Field(p, 31);
    s.SourceName = utf16Field(p + 64, kSourcePathUnits - 1);
    s.Kind = p[584];
    s.Label = charField(p + 589, 31);
    s.NodeType = p[621];
    return s;
}

bool SavedEntry::operator==(const SavedEntry& other) const
{
    // The optional blocks are held by pointer. They are removed from copies of the records and
    // then compared by content, so two entries with equal blocks in different objects are equal. A
    // missing block equals only another missing one.
    auto bare = [](FoundEntryRecord r) {
        r.hfsForkBlock.reset();
        r.previewRegion.reset();
        return r;
    };
    auto sameBlock = [](const auto& a, const auto& b) { return (!a && !b) || (a && b && *a == *b); };
    return name == other.name && bare(record) == bare(other.record) &&
           sameBlock(record.hfsForkBlock, other.record.hfsForkBlock) &&
           sameBlock(record.previewRegion, other.record.previewRegion);
}

// ---------------------------------------------------------------- file

std::optional<ScanInfoKind> recogniseScanInfo(const QByteArray& firstBytes)
{
    if (static_cast<std::size_t>(firstBytes.size()) < kBodyOffset)
        return std::nullopt;
    const std::uint8_t* p = raw(firstBytes);
    if (std::memcmp(p + ho::kBanner, kBanner, sizeof kBanner) != 0 ||
        std::memcmp(p + ho::kCopyright, kCopyright, sizeof kCopyright) != 0)
        return std::nullopt;
    const std::uint8_t kind = p[kKindFileOffset];
    // Other kinds are refused before the cast, so the result is one of the two known kinds.
    if (kind != kSavedScan && kind != kLostVolumes)
        return std::nullopt;
    return static_cast<ScanInfoKind>(kind);
}

bool acceptSavedImagePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // stat() follows links, so a link to a regular file is accepted, while a folder, device or
    // pipe is not. The file itself is not opened.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString scanInfoDateText(const QDateTime& when, const QLocale& locale)
{
    // Day and month are not padded, the year has at least four digits: day 5 of month 3 begins
    // with "5-3-", then come the year, the locale's short day name and a time such as 09:07:03.
    const QDate d = when.date();
    return QStringLiteral("%1-%2-%3 %4 %5")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(locale.dayName(d.dayOfWeek(), QLocale::ShortFormat))
        .arg(when.time().toString(QStringLiteral("hh:mm:ss")));
}

ScanInfoWriteResult encodeScanInfo(const ScanInfoFile& file)
{
    // Every failure returns an error text and no bytes, so a caller never gets half a file.
    ScanInfoWriteResult result;
    const bool saved = file.source.Kind == kSavedScan;
    if (!saved && file.source.Kind != kLostVolumes)
        return {{}, QCoreApplication::translate("ScanInfo", "unknown scan file kind")};
    // The test is >= because decode reads at most kSourcePathUnits - 1 units; a path of exactly
    // kSourcePathUnits would come back without its last unit.
    if (static_cast<std::size_t>(file.header.SourcePath.size()) >= kSourcePathUnits)
        return {{}, QCoreApplication::translate("ScanInfo", "The source path is too long to be saved: %1").arg(file.header.SourcePath)};
    if (static_cast<std::size_t>(file.source.SourceName.size()) >= kSourcePathUnits)
        return {{}, QCoreApplication::translate("ScanInfo", "The source name is too long to be saved: %1").arg(file.source.SourceName)};
    // RecordCount has 16 bits. 65535 records fit, while 65536 would be stored as 0.
    if (file.drives.size() > std::numeric_limits<std::uint16_t>::max())
        return {{}, QCoreApplication::translate("ScanInfo", "too many drive-list records")};
    // A copy, so that RecordCount can be set from the drives actually written, whatever the
    // caller's header says. FoundEntryCount is written as given.
    ScanInfoHeader header = file.header;
    header.RecordCount = static_cast<std::uint16_t>(file.drives.size());
    QByteArray out = header.encode();
    out += file.source.encode();
    if (saved) {
        if (const QString e = checkTables(header, file.tables); !e.isEmpty())
            return {{}, e};
        appendTables(out, header, file.tables);
        for (const auto& d : file.drives)
            appendDriveRecord(out, d.node);
        // A node is written even when nothing is selected, because readFrame takes one here
        // without any condition.
        const DriveListNode selected = file.selected.value_or(DriveListNode {});
        out += selected.encode();
        if (selectedHasVolume(selected.kind)) {
            VolumeRecord v = selected.volume.value_or(VolumeRecord {});
            // No extra values follow the selected volume, which the reader takes with withExtra
            // false; a count left here would promise values that are not in the file.
            v.extraCount = 0;
            out += v.encode();
        }
        for (const auto& e : file.entries)
            if (!appendSavedEntry(out, e.record, e.name))
                return {{}, QCoreApplication::translate("ScanInfo", "a found entry's name does not fit its record")};
        appendUnreadableBlock(out, file.unreadable);
    } else {
        for (const auto& d : file.drives) {
            if (!lostVolumeKind(d.node.kind))
                return {{}, QCoreApplication::translate("ScanInfo", "a lost-volume file holds volumes only")};
            out += d.node.encode();
            VolumeRecord v = d.node.volume.value_or(VolumeRecord {});
            const bool extra = bodyHoldsFolders(d.node.kind);
            // Kinds without folder clusters in the body get a count of 0, and
            // appendFolderListBlock stores their list. A volume of kind 2 with 5 clusters thus has
            // count 0 here and 5 values in the block.
            v.extraCount = extra ? static_cast<std::uint32_t>(v.extraList.size()) : 0;
            out += v.encode();
            if (extra)
                for (std::uint32_t value : v.extraList) {
                    std::uint8_t b[4];
                    putLe32(b, value);
                    out.append(reinterpret_cast<const char*>(b), 4);
                }
        }
        // Blocks are told apart by tag, and each reader passes over tags it does not look for, so
        // the order of these two does not matter to them.
        appendFolderListBlock(out, file.drives);
        appendUnreadableBlock(out, file.unreadable);
    }
    result.bytes = std::move(out);
    return result;
}

namespace {

// The folder lists of a lost-volume file's block (kFolderListBlockTag), put
// into the volumes they belong to. The blocks from `offset` on are framed
// soundly (readScanInfoBlocks has read them). False for a damaged list: a
// second block, a list of a volume that is not one found from its boot
// sector, a volume listed twice or out of order, a count of 0 or past the
// limit, or lengths that do not add up to the block's.
bool readFolderListBlock(const QByteArray& data, std::size_t offset, std::vector<SavedDriveRecord>& drives)
{
    Cursor in(data, offset);
    bool found = false;
    while (!in.atEnd()) {
        const std::uint8_t* head = in.view(1, kBlockHeadBytes);
        if (!head)
            return false;
        const std::uint32_t length = le32(head + 5);
        const std::uint8_t* p = in.view(1, length);
        if (!p)
            return false;
        if (std::memcmp(head + 1, kFolderListBlockTag, 4) != 0)
            continue;
        if (found || length < 8 || p[0] != 1 || p[1] != 0 || p[2] != 0 || p[3] != 0)
            return false;
        found = true;
        const std::uint32_t lists = le32(p + 4);
        std::size_t at = 8;
        // Starts at -1, in a signed 64-bit type, so that index 0 passes the test for rising order.
        std::int64_t previous = -1;
        for (std::uint32_t k = 0; k < lists; ++k) {
            // `at` never passes `length`, so this subtraction and the one below cannot wrap.
            if (length - at < 8)
                return false;
            const std::uint32_t index = le32(p + at);
            const std::uint32_t count = le32(p + at + 4);
            at += 8;
            if (static_cast<std::int64_t>(index) <= previous || index >= drives.size() || count == 0 ||
                count > limits::kMaxLostGroupClusters || (length - at) / 4 < count)
                return false;
            previous = index;
            DriveListNode& node = drives[index].node;
            // Only volumes whose body has no clusters may have a list here, the same condition as
            // in appendFolderListBlock.
            if (bodyHoldsFolders(node.kind) || !node.volume)
                return false;
            VolumeRecord& v = *node.volume;
            v.extraList.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                v.extraList[i] = le32(p + at + 4 * std::size_t{i});
            v.extraCount = count;
            at += 4 * std::size_t{count};
        }
        // The lists must use up the payload: one list of 3 clusters needs 8 + 8 + 12 = 28 bytes,
        // and a block of 32 would be refused.
        if (at != length)
            return false;
    }
    return true;
}

// Everything but the entry stream; `entriesAt` gets where the stream starts.
ScanInfoReadResult readFrame(const QByteArray& data, std::size_t& entriesAt)
{
    const ScanInfoReadResult damaged {std::nullopt, QCoreApplication::translate("ScanInfo", kDamagedScanFile)};
    // This test is what allows the two decoded blocks below to be dereferenced without a check.
    if (static_cast<std::size_t>(data.size()) < kBodyOffset)
        return damaged;
    ScanInfoFile file;
    file.header = *ScanInfoHeader::decode(data.left(static_cast<qsizetype>(kHeaderBlockSize)));
    file.source = *ScanInfoSourceBlock::decode(
        data.mid(static_cast<qsizetype>(kHeaderBlockSize), static_cast<qsizetype>(kSourceBlockSize)));
    Cursor in(data, kBodyOffset);
    if (file.source.Kind == kSavedScan) {
        if (!readTables(in, file.header, file.tables))
            return damaged;
        // Every drive-list record takes at least its node.
        if (!in.fits(file.header.RecordCount, DriveListNode::kSize))
            return damaged;
        for (std::uint16_t i = 0; i < file.header.RecordCount; ++i) {
            auto node = readNode(in);
            if (!node || !readDriveRecord(in, *node))
                return damaged;
            file.drives.push_back({std::move(*node)});
        }
        auto selected = readNode(in);
        if (!selected)
            return damaged;
        if (selectedHasVolume(selected->kind)) {
            auto volume = readVolume(in, false);
            if (!volume)
                return damaged;
            selected->volume = std::move(*volume);
        }
        file.selected = std::move(*selected);
    } else if (file.source.Kind == kLostVolumes) {
        // Tests the smallest size of all the volumes together. Clusters stored behind a record are
        // checked when they are read.
        if (!in.fits(file.header.RecordCount, DriveListNode::kSize + VolumeRecord::kSize))
            return damaged;
        for (std::uint16_t i = 0; i < file.header.RecordCount; ++i) {
            auto node = readNode(in);
            if (!node || !lostVolumeKind(node->kind))
                return damaged;
            auto volume = readVolume(in, node->kind == 3 || node->kind == 14);
            if (!volume)
                return damaged;
            node->volume = std::move(*volume);
            file.drives.push_back({std::move(*node)});
        }
        // The search's unreadable ranges follow the volumes, as they follow
        // a saved scan's entries, and so do the folder clusters of volumes
        // found from their boot sectors.
        if (!in.atEnd()) {
            // The position is still at the first block. This call checks the framing of all
            // blocks, on which readFolderListBlock then relies.
            std::optional<UnreadableRanges> ranges = readScanInfoBlocks(data, in.position());
            if (!ranges || !readFolderListBlock(data, in.position(), file.drives))
                return damaged;
            file.unreadable = std::move(*ranges);
            // Moves over the blocks already read, so that the position returned for a lost-volume
            // file is its end and no entries seem to follow.
            in.view(1, in.left());
        }
    } else {
        return damaged;
    }
    entriesAt = in.position();
    return {std::move(file), {}};
}

} // namespace

ScanInfoReadResult readScanInfo(const QByteArray& data)
{
    std::size_t entriesAt = 0;
    ScanInfoReadResult result = readFrame(data, entriesAt);
    // A lost-volume file is already complete, since readFrame reads its blocks itself.
    if (!result.file || result.file->source.Kind != kSavedScan)
        return result;
    Cursor in(data, entriesAt);
    if (!readEntries(in, result.file->entries))
        return {std::nullopt, QCoreApplication::translate("ScanInfo", kDamagedScanFile)};
    // The stream ended at its end or at its first block, which readEntries
    // has checked whole.
    if (!in.atEnd()) {
        // readEntries has checked the blocks but dropped the ranges it found, so they are read
        // again here to be kept.
        const std::optional<UnreadableRanges> ranges = readScanInfoBlocks(data, in.position());
        if (!ranges)
            return {std::nullopt, QCoreApplication::translate("ScanInfo", kDamagedScanFile)};
        result.file->unreadable = *ranges;
    }
    return result;
}

void appendUnreadableBlock(QByteArray& out, const UnreadableRanges& ranges)
{
    const std::vector<UnreadableRange> list = ranges.ranges();
    // With nothing to report no block is written; readScanInfoBlocks then gives empty ranges.
    if (list.empty() && ranges.omittedRanges() == 0)
        return;
    std::uint64_t listed = 0;
    for (const UnreadableRange& r : list)
        listed += r.length;
    appendBlockHead(out, kUnreadableBlockTag,
                    static_cast<std::uint32_t>(kUnreadableHeadBytes + list.size() * kUnreadableRangeBytes));
    std::uint8_t head[kUnreadableHeadBytes] {};
    head[0] = 1;
    putLe32(head + 4, static_cast<std::uint32_t>(list.size()));
    putLe64(head + 8, ranges.omittedRanges());
    // Omitted sectors are what remains of the total: with 100 sectors in all and listed ranges of
    // 30 and 50, 20 are stored. Without omitted ranges the field is 0, because
    // decodeUnreadableBlock refuses one without the other.
    putLe64(head + 16, ranges.omittedRanges() ? ranges.sectorCount() - listed : 0);
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    for (const UnreadableRange& r : list) {
        std::uint8_t b[kUnreadableRangeBytes] {};
        putLe64(b, r.start);
        putLe64(b + 8, r.length);
        b[16] = static_cast<std::uint8_t>(r.reason);
        out.append(reinterpret_cast<const char*>(b), sizeof b);
    }
}

std::optional<UnreadableRanges> readScanInfoBlocks(const QByteArray& data, std::size_t offset)
{
    // An offset equal to the size is fine and means no blocks. A larger one has to stop here,
    // because Cursor cannot start past the end.
    if (offset > static_cast<std::size_t>(data.size()))
        return std::nullopt;
    Cursor in(data, offset);
    std::optional<UnreadableRanges> found;
    while (!in.atEnd()) {
        const std::uint8_t* head = in.view(1, kBlockHeadBytes);
        if (!head || head[0] != 0)
            return std::nullopt;
        const std::uint32_t length = le32(head + 5);
        const std::uint8_t* payload = in.view(1, length);
        if (!payload)
            return std::nullopt;
        // Blocks with another tag, such as the folder lists, are stepped over by their length.
        if (std::memcmp(head + 1, kUnreadableBlockTag, 4) != 0)
            continue;
        // One such block; a second is a damaged file.
        if (found)
            return std::nullopt;
        found = decodeUnreadableBlock(payload, length);
        if (!found)
            return std::nullopt;
    }
    // No such block means no unreadable ranges, which differs from the empty optional returned for
    // damaged blocks.
    if (!found)
        found.emplace();
    return found;
}

ScanInfoReadResult readScanInfoFrame(const QByteArray& data, std::size_t* entriesAt)
{
    // Stays 0 if the frame is damaged. After success on a saved scan it is the offset to give
    // readSavedEntry for the first entry.
    std::size_t at = 0;
    ScanInfoReadResult result = readFrame(data, at);
    if (entriesAt)
        *entriesAt = at;
    return result;
}

EntryRead readSavedEntry(const QByteArray& data, std::size_t& offset, SavedEntry& entry)
{
    if (offset > static_cast<std::size_t>(data.size()))
        return EntryRead::Damaged;
    Cursor in(data, offset);
    const EntryRead r = readOneEntry(in, entry);
    // The offset moves past an entry only when it was read whole. On End it still points at the
    // blocks, if any, where readScanInfoBlocks can start. After Damaged, `entry` may be partly
    // overwritten.
    if (r == EntryRead::Ok)
        offset = in.position();
    return r;
}

bool appendSavedEntry(QByteArray& out, const FoundEntryRecord& record, const QString& name)
{
    // The length is stored in one byte, and a 0 there would be read as the start of a block; 256
    // would become 0 as well. The refusal comes before anything is added to `out`.
    if (name.isEmpty() || name.size() > 255)
        return false;
    out.append(static_cast<char>(name.size()));
    out += record.encode();
    const qsizetype at = out.size();
    out.resize(at + 2 * name.size());
    // The pointer is taken after the resize, which may move the data. A name of 4 units adds 8
    // bytes, filled below in little-endian order.
    auto* p = reinterpret_cast<std::uint8_t*>(out.data()) + at;
    for (QChar c : name) {
        putLe16(p, c.unicode());
        p += 2;
    }
    if (record.isFolder())
        return true;
    // The entry code alone makes the reader expect this block, so a default one is written when
    // the record has none. The preview region below is handled alike through extraKind.
    if (record.fsCode == kForkBlockEntryCode) {
        const HfsForkBlock fork = record.hfsForkBlock ? *record.hfsForkBlock : HfsForkBlock {};
        out.append(reinterpret_cast<const char*>(fork.bytes.data()), static_cast<qsizetype>(fork.bytes.size()));
    }
    if (record.extraKind == kExtraPreviewRegion) {
        const PreviewRegion r = record.previewRegion ? *record.previewRegion : PreviewRegion {};
        std::uint8_t b[16];
        putLe32(b, r.offset);
        putLe32(b + 4, r.length);
        putLe32(b + 8, r.offset2);
        putLe32(b + 12, r.length2);
        out.append(reinterpret_cast<const char*>(b), 16);
    }
    return true;
}

} // namespace scaninfo
