#include "engines/hfs/catalog_records.h"

#include "core/byte_order.h"
#include "core/hfs_headers.h"

#include <algorithm>
#include <cstring>

namespace hfs {

namespace {

constexpr std::uint16_t kFolderRecord = 1;
constexpr std::uint16_t kFileRecord = 2;
constexpr std::uint16_t kFolderThread = 3;
constexpr std::uint16_t kFileThread = 4;

void put32(HfsForkBlock& b, std::size_t at, std::uint32_t v) { std::memcpy(b.bytes.data() + at, &v, sizeof v); }
void put64(HfsForkBlock& b, std::size_t at, std::uint64_t v) { std::memcpy(b.bytes.data() + at, &v, sizeof v); }

std::uint32_t get32(const HfsForkBlock& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.bytes.data() + at, sizeof v);
    return v;
}

// HFS+ UTF-16 name of `units` units at `p` (big-endian on disk), written
// over `name`: a name the caller did not keep reuses its buffer.
void putPlusName(QString& name, const std::uint8_t* p, std::uint32_t units)
{
    name.resize(static_cast<qsizetype>(units));
    QChar* out = name.data();
    for (std::uint32_t i = 0; i < units; ++i)
        out[i] = QChar(bytes::be16(p + 2 * i));
}

// A classic name: its bytes widened one by one.
void putClassicName(QString& name, const std::uint8_t* p, std::uint32_t length)
{
    name.resize(static_cast<qsizetype>(length));
    QChar* out = name.data();
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = QChar(static_cast<char16_t>(p[i]));
}

// The parent id and name of the folder thread record whose data starts at
// `data` of the node (HFS+: type, reserved, parent id, name length and
// units; classic: type, reserved byte, 8 reserved bytes, parent id, name
// length and bytes). False when the name does not fit in the node.
bool readFolderThread(const std::uint8_t* node, std::size_t nodeSize, std::size_t data, bool classic,
                      CatalogFolder& folder)
{
    const std::size_t nameAt = data + (classic ? 15 : 10);
    if (nameAt > nodeSize)
        return false;
    const std::uint32_t length = classic ? node[data + 14] : bytes::be16(node + data + 8);
    const std::size_t nameBytes = classic ? length : 2 * std::size_t{length};
    if (length == 0 || length > kMaxCatalogNameLength || nameAt + nameBytes > nodeSize)
        return false;
    folder.parentId = bytes::be32(node + data + (classic ? 10 : 4));
    folder.createDate = 0;
    folder.linkNumber = 0;
    if (classic)
        putClassicName(folder.name, node + nameAt, length);
    else
        putPlusName(folder.name, node + nameAt, length);
    return true;
}

} // namespace

std::uint32_t ForkStartBlock(const HfsForkBlock& block, int fork, int k)
{
    return get32(block, static_cast<std::size_t>((fork ? 104 : 40) + 8 * k));
}

std::uint32_t ForkBlockCount(const HfsForkBlock& block, int fork, int k)
{
    return get32(block, static_cast<std::size_t>((fork ? 104 : 40) + 8 * k + 4));
}

std::uint64_t ForkResourceSize(const HfsForkBlock& block)
{
    std::uint64_t v = 0;
    std::memcpy(&v, block.bytes.data() + 32, sizeof v);
    return v;
}

std::optional<std::vector<std::uint8_t>> LeafWithRebuiltDescriptor(const std::uint8_t* node, std::size_t nodeSize,
                                                                   const std::vector<std::uint8_t>* bad)
{
    if (!node || nodeSize < kNodeDescriptorSize + 4 || nodeSize > kMaxNodeSize)
        return std::nullopt;
    const auto slotRead = [&](std::size_t slot) { return !bad || (slot / 512 < bad->size() && (*bad)[slot / 512] == 0); };
    if (!slotRead(nodeSize - 2) || bytes::be16(node + nodeSize - 2) != kFirstRecordOffset)
        return std::nullopt;
    // Slot j holds record j's offset; the slot after the last record's
    // holds where the free space starts, and no slot after it rises above
    // that (the free space is not part of the table).
    std::size_t previous = kFirstRecordOffset;
    std::size_t records = 0;
    for (std::size_t j = 1;; ++j) {
        const std::size_t slot = nodeSize - 2 - 2 * j;
        if (slot < kNodeDescriptorSize || !slotRead(slot))
            return std::nullopt;
        const std::size_t offset = bytes::be16(node + slot);
        if (offset <= previous || offset > slot) {
            records = j - 1;
            break;
        }
        previous = offset;
    }
    if (records == 0)
        return std::nullopt;
    std::vector<std::uint8_t> copy(node, node + nodeSize);
    std::fill_n(copy.begin(), kNodeDescriptorSize, std::uint8_t{0});
    copy[8] = static_cast<std::uint8_t>(kLeafKindHeight >> 8);
    copy[9] = static_cast<std::uint8_t>(kLeafKindHeight & 0xFF);
    copy[10] = static_cast<std::uint8_t>(records >> 8);
    copy[11] = static_cast<std::uint8_t>(records & 0xFF);
    return copy;
}

std::optional<WalkedLeaf> LeafWithRebuiltOffsets(const std::uint8_t* node, std::size_t nodeSize,
                                                 const std::vector<std::uint8_t>& bad)
{
    if (!node || nodeSize < kNodeDescriptorSize + 4 || nodeSize > kMaxNodeSize || bad.size() != nodeSize / 512 ||
        bad.front() != 0)
        return std::nullopt;
    const NodeDescriptor d = NodeDescriptor::read(node);
    const std::size_t count = d.numRecords;
    if (!d.isLeaf() || count == 0 || 2 * (count + 1) > nodeSize - kNodeDescriptorSize)
        return std::nullopt;
    const auto readable = [&](std::size_t from, std::size_t bytes) {
        for (std::size_t piece = from / 512; piece <= (from + bytes - 1) / 512; ++piece)
            if (piece >= bad.size() || bad[piece] != 0)
                return false;
        return true;
    };
    // The records end where the table of count + 1 offsets begins.
    const std::size_t recordsEnd = nodeSize - 2 * (count + 1);
    WalkedLeaf w;
    std::vector<std::size_t> offsets;
    std::size_t at = kFirstRecordOffset;
    std::uint32_t previousParent = 0;
    // Whether the walk ended at a record with a byte in an unreadable
    // sector; a record that does not fit before the table, or does not
    // read as a record, ends it otherwise.
    const auto stop = [&](bool unread) { w.endedAtUnread = unread; };
    while (offsets.size() < count) {
        // The record's length: its key's (a length, the parent id and a
        // name of as many units as the key says), then its data's by type
        // (folder, file, or thread with a name of its own). A length read
        // from an unreadable sector is not known: the walk ends there.
        if (at + 8 + 10 > recordsEnd) {
            stop(false);
            break;
        }
        if (!readable(at, 8)) {
            stop(true);
            break;
        }
        const std::size_t keyLength = bytes::be16(node + at);
        const std::uint32_t parent = bytes::be32(node + at + 2);
        const std::size_t data = at + 2 + keyLength;
        if (keyLength != 6 + 2 * std::size_t{bytes::be16(node + at + 6)} || keyLength > 6 + 2 * 255 ||
            parent < previousParent || data + 10 > recordsEnd) {
            stop(false);
            break;
        }
        if (!readable(data, 10)) {
            stop(true);
            break;
        }
        std::size_t dataBytes = 0;
        switch (bytes::be16(node + data)) {
        case kFolderRecord: dataBytes = kPlusFolderRecordBytes; break;
        case kFileRecord: dataBytes = kPlusFileRecordBytes; break;
        case kFolderThread:
        case kFileThread: {
            const std::size_t units = bytes::be16(node + data + 8);
            dataBytes = units <= 255 ? 10 + 2 * units : 0;
            break;
        }
        default: break;
        }
        const std::size_t end = data + dataBytes;
        if (dataBytes == 0 || end > recordsEnd) {
            stop(false);
            break;
        }
        if (!readable(at, end - at)) {
            stop(true);
            break;
        }
        offsets.push_back(at);
        previousParent = parent;
        w.lastParent = parent;
        at = end;
    }
    if (offsets.size() == count)
        w.endedAtUnread = true;
    w.placed = offsets.size();
    w.lost = count - w.placed;
    if (w.placed == 0)
        return w;
    w.node.assign(node, node + nodeSize);
    w.node[10] = static_cast<std::uint8_t>(w.placed >> 8);
    w.node[11] = static_cast<std::uint8_t>(w.placed & 0xFF);
    offsets.push_back(at);   // where the placed records end
    for (std::size_t j = 0; j < offsets.size(); ++j) {
        const std::size_t slot = nodeSize - 2 - 2 * j;
        w.node[slot] = static_cast<std::uint8_t>(offsets[j] >> 8);
        w.node[slot + 1] = static_cast<std::uint8_t>(offsets[j] & 0xFF);
    }
    return w;
}

QString ShortenCatalogName(const QString& name)
{
    if (name.size() <= 250)
        return name;
    return name.left(10) + QStringLiteral("--") + name.right(10);
}

std::size_t ReadCatalogLeaf(const std::uint8_t* node, std::size_t nodeSize, bool classic, const LeafVisitor& visit,
                            NodeDamage* damage)
{
    if (!node || nodeSize < kNodeDescriptorSize + 2 || nodeSize > kMaxNodeSize)
        return 0;
    if (bytes::be16(node + 8) != kLeafKindHeight)
        return 0;
    if (bytes::be16(node + nodeSize - 2) != kFirstRecordOffset)
        return 0;
    const std::uint32_t records = bytes::be16(node + 10);
    std::size_t handed = 0;
    // One record of each kind for the whole node, refilled field by field:
    // the names keep their buffers from record to record.
    CatalogFolder folder;
    CatalogFile file;
    // Every byte in [from, from + bytes) lies in a sector that was read.
    const auto readable = [damage](std::size_t from, std::size_t bytes) {
        if (!damage || !damage->bad)
            return true;
        for (std::size_t piece = from / 512; piece <= (from + bytes - 1) / 512; ++piece)
            if (piece >= damage->bad->size() || (*damage->bad)[piece] != 0)
                return false;
        return true;
    };
    // The lost runs: one opens at a record that cannot be read and closes at
    // the next readable key.
    std::optional<std::uint32_t> lastParent;
    bool runOpen = false;
    const auto lose = [&] {
        if (!runOpen)
            damage->lost.push_back({lastParent, std::nullopt});
        runOpen = true;
    };
    const auto keyRead = [&](std::uint32_t parentId) {
        if (runOpen)
            damage->lost.back().after = parentId;
        runOpen = false;
        lastParent = parentId;
    };
    for (std::uint32_t j = 0; j < records; ++j) {
        // The offsets table grows down from the node's end; it must stay
        // above the descriptor.
        const std::size_t slot = nodeSize - 2 - 2 * static_cast<std::size_t>(j);
        if (2 * static_cast<std::size_t>(j) + 2 > nodeSize - kNodeDescriptorSize)
            break;
        if (!readable(slot, 2)) {
            lose();
            continue;
        }
        const std::size_t offset = bytes::be16(node + slot);
        if (offset == 0 || offset >= nodeSize || offset + 8 > nodeSize)
            break;
        if (!readable(offset, 8)) {
            lose();
            continue;
        }
        const std::uint8_t* key = node + offset;
        std::size_t data = classic ? offset + key[0] + 1 : offset + bytes::be16(key) + 2;
        data += data & 1;
        if (data + 2 > nodeSize)
            break;
        const std::uint32_t parentId = bytes::be32(key + 2);
        if (!readable(offset, data + 2 - offset)) {
            lose();
            keyRead(parentId);
            continue;
        }
        const std::uint16_t type = classic ? node[data] : bytes::be16(node + data);
        if (type == kFolderThread || type == kFileThread) {
            keyRead(parentId);
            if (type == kFolderThread && visit.folderThread && readFolderThread(node, nodeSize, data, classic, folder) &&
                readable(data, (classic ? 15 : 10) + static_cast<std::size_t>(folder.name.size()) * (classic ? 1 : 2))) {
                folder.id = parentId;
                visit.folderThread(folder);
            }
            continue;
        }
        if (type != kFolderRecord && type != kFileRecord)
            break;
        // The name: a length, then units (HFS+) or bytes (classic), all
        // inside the node.
        const std::uint32_t nameLength = classic ? key[6] : bytes::be16(key + 6);
        if (nameLength > kMaxCatalogNameLength || nameLength > nodeSize)
            break;
        const std::size_t nameEnd = classic ? offset + 7 + nameLength : offset + 8 + 2 * std::size_t{nameLength};
        if (nameEnd > nodeSize)
            break;
        const std::uint8_t* d = node + data;
        const std::size_t room = nodeSize - data;

        bool asFolder = type == kFolderRecord;
        std::uint32_t linkNumber = 0;
        if (type == kFileRecord) {
            if (room < (classic ? kClassicFileRecordBytes : kPlusFileRecordBytes))
                break;
            // A directory hard link: "fdrp"/"MACS" Finder information.
            if (!classic && std::memcmp(d + 48, "fdrpMACS", 8) == 0) {
                linkNumber = bytes::be32(d + 44);
                asFolder = linkNumber != 1;
            }
        } else if (room < (classic ? kClassicFolderRecordBytes : kPlusFolderRecordBytes)) {
            break;
        }
        const std::size_t recordBytes = type == kFileRecord ? (classic ? kClassicFileRecordBytes : kPlusFileRecordBytes)
                                                            : (classic ? kClassicFolderRecordBytes : kPlusFolderRecordBytes);
        if (!readable(offset, data + recordBytes - offset)) {
            lose();
            keyRead(parentId);
            continue;
        }
        keyRead(parentId);
        if (nameLength == 0)
            continue;

        if (asFolder) {
            CatalogFolder& f = folder;
            f.parentId = parentId;
            f.id = bytes::be32(d + (classic ? 6 : 8));
            f.createDate = bytes::be32(d + (classic ? 10 : 12));
            f.linkNumber = linkNumber;
            if (classic) {
                putClassicName(f.name, key + 7, nameLength);
            } else {
                putPlusName(f.name, key + 8, nameLength);
                if (f.name.at(0) == QChar(0))
                    f.name = QString::number(f.id);
            }
            if (visit.folder)
                visit.folder(f);
            ++handed;
            continue;
        }

        CatalogFile& f = file;
        f.parentId = parentId;
        f.fork = HfsForkBlock{};
        f.fileLink = false;
        f.linkTarget = 0;
        if (classic) {
            f.id = bytes::be32(d + 20);
            f.size = bytes::be32(d + 26);
            f.resourceSize = bytes::be32(d + 36);
            f.createDate = bytes::be32(d + 44);
            f.modifyDate = bytes::be32(d + 48);
            f.secondDate = f.modifyDate;
            putClassicName(f.name, key + 7, nameLength);
            std::memcpy(f.fork.bytes.data(), d + 4, 16);
            std::memcpy(f.fork.bytes.data() + 16, d + 56, 16);
            for (int k = 0; k < 3; ++k) {
                put32(f.fork, 40 + 8 * k, bytes::be16(d + 74 + 4 * k));
                put32(f.fork, 44 + 8 * k, bytes::be16(d + 76 + 4 * k));
                put32(f.fork, 104 + 8 * k, bytes::be16(d + 86 + 4 * k));
                put32(f.fork, 108 + 8 * k, bytes::be16(d + 88 + 4 * k));
            }
        } else {
            f.id = bytes::be32(d + 8);
            f.createDate = bytes::be32(d + 12);
            f.modifyDate = bytes::be32(d + 16);
            f.secondDate = bytes::be32(d + 24);
            f.size = bytes::be64(d + 88);
            f.resourceSize = bytes::be64(d + 168);
            putPlusName(f.name, key + 8, nameLength);
            std::memcpy(f.fork.bytes.data(), d + 48, 32);
            for (int k = 0; k < 8; ++k) {
                put32(f.fork, 40 + 8 * k, bytes::be32(d + 104 + 8 * k));
                put32(f.fork, 44 + 8 * k, bytes::be32(d + 108 + 8 * k));
                put32(f.fork, 104 + 8 * k, bytes::be32(d + 184 + 8 * k));
                put32(f.fork, 108 + 8 * k, bytes::be32(d + 188 + 8 * k));
            }
            if (std::memcmp(d + 48, "hlnkhfs+", 8) == 0) {
                f.fileLink = true;
                f.linkTarget = bytes::be32(d + 44);
            }
        }
        put64(f.fork, 32, f.resourceSize);
        if (visit.file)
            visit.file(f);
        ++handed;
    }
    return handed;
}

} // namespace hfs
