/*
 * Decodes ext directory blocks held in memory, tells the kinds of block apart, and computes the
 * hash that orders a hashed directory's index. Both ParseDirectoryEntries overloads run one record
 * walk and differ in how they store a name; the inline directory parsers call them with a fixed
 * start offset. IsDxRootBlock, IsEntryBlock and LinearEntriesStart judge a block by its layout,
 * while ParseDxRoot reads its fields without such a test, so a caller that is unsure of the block
 * asks IsDxRootBlock first. No state is kept between calls: results are returned or appended to
 * the caller's containers, which are not cleared here.
 */
#include "engines/ext/ext_directory.h"

#include "core/byte_order.h"

#include <QStringDecoder>
#include <algorithm>

namespace ext {

namespace {

// Calls `take(inode, fileType, name, nameLength)` for each entry
// ParseDirectoryEntries appends; returns how many.
template <typename Take>
std::size_t forEachEntry(const std::uint8_t* data, std::size_t size, std::size_t start, std::uint32_t inodeCount,
                         Take&& take)
{
    std::size_t added = 0;
    std::size_t at = start;
    // `at` never passes `size` by advancing, because each accepted record fits in what is left, so
    // `size - at` below cannot wrap. A `start` beyond the buffer fails this test at once and
    // yields 0.
    while (at + 8 <= size) {
        const std::uint32_t inode = bytes::le32(data + at);
        const std::uint16_t recLen = bytes::le16(data + at + 4);
        const std::uint8_t nameLen = data[at + 6];
        // The lower bound also guarantees progress: a record length of 0 would keep the loop on
        // the same entry forever.
        if (recLen < 8 || recLen % 4 != 0 || recLen > size - at)
            break;
        if (inode != 0) {
            // Checked for live entries only, since an unused record may carry any name length. A
            // 5-byte name needs 13 bytes, so with lengths in steps of 4 the shortest record that
            // passes is 16.
            if (nameLen == 0 || inode > inodeCount || 8u + nameLen > recLen)
                break;
            take(inode, data[at + 7], reinterpret_cast<const char*>(data + at + 8), nameLen);
            ++added;
        }
        at += recLen;
    }
    return added;
}

} // namespace

std::size_t ParseDirectoryEntries(const std::uint8_t* data, std::size_t size, std::size_t start,
                                  std::uint32_t inodeCount, std::vector<DirEntry>& out)
{
    return forEachEntry(data, size, start, inodeCount,
                        [&](std::uint32_t inode, std::uint8_t fileType, const char* name, std::uint8_t nameLength) {
                            DirEntry e;
                            e.inode = inode;
                            e.fileType = fileType;
                            // QByteArray copies the bytes here, so the entry stays valid after
                            // `data` is reused or freed.
                            e.name = QByteArray(name, nameLength);
                            out.push_back(std::move(e));
                        });
}

std::size_t ParseDirectoryEntries(const std::uint8_t* data, std::size_t size, std::size_t start,
                                  std::uint32_t inodeCount, DirListing& out)
{
    return forEachEntry(data, size, start, inodeCount,
                        [&](std::uint32_t inode, std::uint8_t fileType, const char* name, std::uint8_t nameLength) {
                            DirListing::Entry e;
                            e.inode = inode;
                            e.fileType = fileType;
                            // Taken before the name is appended, so it is the name's first byte:
                            // after "ab" and "cde" the offsets are 0 and 2. An offset survives the
                            // reallocation of `names`, which a pointer would not.
                            e.nameAt = static_cast<std::uint32_t>(out.names.size());
                            e.nameLength = nameLength;
                            out.names.insert(out.names.end(), name, name + nameLength);
                            out.entries.push_back(e);
                        });
}

namespace {

// Whether the bytes [from, to) lie in sectors that were read.
bool Readable(const std::vector<std::uint8_t>& bad, std::size_t from, std::size_t to)
{
    // `to` is exclusive: bytes 508 to 516 touch sectors 0 and 1, while 504 to 512 touch only
    // sector 0. Sectors past the end of `bad` count as read, so an empty vector means that
    // everything is readable.
    for (std::size_t s = from / 512; s < bad.size() && s * 512 < to; ++s)
        if (bad[s])
            return false;
    return true;
}

// Whether the entry header at `at` can be right, and its record length.
std::optional<std::size_t> EntryLength(const std::uint8_t* data, std::size_t size, std::size_t at,
                                       std::uint32_t inodeCount)
{
    // The caller must keep `at` within `size`, or this unsigned subtraction would wrap.
    if (size - at < 8)
        return std::nullopt;
    const std::uint32_t inode = bytes::le32(data + at);
    const std::size_t recLen = bytes::le16(data + at + 4);
    const std::size_t nameLen = data[at + 6];
    if (recLen < 8 || recLen % 4 != 0 || recLen > size - at)
        return std::nullopt;
    // The mask rounds the needed length up to 4: a 4-byte name gives 12, a 5-byte name 16. As
    // `recLen` is already a multiple of 4, this accepts the same lengths as forEachEntry; the
    // limit of 7 on the file type is the additional demand.
    if (inode != 0 && (inode > inodeCount || nameLen == 0 || data[at + 7] > 7 ||
                       recLen < ((8 + nameLen + 3) & ~std::size_t{3})))
        return std::nullopt;
    return recLen;
}

} // namespace

std::size_t ParseDirectoryEntriesAround(const std::uint8_t* data, std::size_t size, std::size_t start,
                                        const std::vector<std::uint8_t>& bad, std::uint32_t inodeCount,
                                        DirListing& out)
{
    std::size_t added = 0;
    std::size_t at = start;
    // An entry whose header was read gives the place of the next one; past
    // a header that was not, nothing tells where an entry begins (what
    // lies behind a live entry's name may be an older entry's remains).
    while (at + 8 <= size && Readable(bad, at, at + 8)) {
        const std::optional<std::size_t> length = EntryLength(data, size, at, inodeCount);
        if (!length)
            break;
        const std::uint32_t inode = bytes::le32(data + at);
        const std::uint8_t nameLen = data[at + 6];
        // EntryLength has already shown that the name ends inside the record, so here only the
        // sectors matter. An entry with a damaged name is dropped, yet its length still carries
        // the walk to the next header.
        if (inode != 0 && Readable(bad, at + 8, at + 8 + nameLen)) {
            DirListing::Entry e;
            e.inode = inode;
            e.fileType = data[at + 7];
            e.nameAt = static_cast<std::uint32_t>(out.names.size());
            e.nameLength = nameLen;
            out.names.insert(out.names.end(), reinterpret_cast<const char*>(data + at + 8),
                             reinterpret_cast<const char*>(data + at + 8 + nameLen));
            out.entries.push_back(e);
            ++added;
        }
        at += *length;
    }
    return added;
}

std::optional<std::size_t> LinearEntriesStart(const std::uint8_t* block, std::size_t size)
{
    // Offset 8 is the first entry's name; 20 and 21 are the second's when the first record is 12
    // bytes long.
    if (size < 24 || block[8] != '.' || block[20] != '.' || block[21] != '.')
        return std::nullopt;
    const std::size_t first = bytes::le16(block + 4);
    // The upper bound leaves at least 12 bytes after the first record, so reading the second one's
    // length stays inside the block.
    if (first < 12 || first > size - 12)
        return std::nullopt;
    const std::size_t second = bytes::le16(block + first + 4);
    if (second > size - first)
        return std::nullopt;
    // Two records of 12 bytes give 24. In a hashed root the second record runs to the end, so a
    // 1024-byte block gives 12 + 1012 = 1024 and leaves nothing for a linear walk.
    return first + second;
}

bool BeginsWithDotEntry(const std::uint8_t* block, std::size_t size)
{
    return size >= 12 && bytes::le16(block + 4) == 12 && block[6] == 1 && block[7] == kDirEntryDirectory &&
           block[8] == '.';
}

std::optional<DxRoot> ParseDxRoot(const std::uint8_t* block, std::size_t size)
{
    // 40 bytes are the 32 before the index plus its first 8-byte slot, which is read without a
    // further check.
    if (size < 40)
        return std::nullopt;
    DxRoot root;
    root.hashVersion = block[28];
    root.indirectLevels = block[30];
    const std::size_t capacity = (size - 32) / 8;
    // The stored count is cut to what fits, so a damaged value cannot lead reads past the block:
    // 4096 bytes hold at most (4096 - 32) / 8 = 508 slots.
    const std::size_t count = std::min<std::size_t>(bytes::le16(block + 34), capacity);
    // A count of zero still returns a root, with both vectors empty; callers cannot assume that
    // entry 0 exists.
    if (count == 0)
        return root;
    root.blocks.reserve(count);
    root.hashes.reserve(count);
    // Slot 0 has no hash of its own, because limit and count occupy those four bytes. Zero is
    // pushed in its place to keep `hashes` and `blocks` parallel.
    root.blocks.push_back(bytes::le32(block + 36));
    root.hashes.push_back(0);
    for (std::size_t i = 1; i < count; ++i) {
        // Slot i starts at 32 + i * 8, hash first: slot 1 has its hash at 40 and its block at 44.
        root.hashes.push_back(bytes::le32(block + 32 + i * 8));
        root.blocks.push_back(bytes::le32(block + 32 + i * 8 + 4));
    }
    return root;
}

bool IsDxRootBlock(const std::uint8_t* block, std::size_t size)
{
    // The first record must be exactly 12 bytes, since the fixed offsets below rest on the second
    // record starting there.
    if (size < 40 || !LinearEntriesStart(block, size) || bytes::le16(block + 4) != 12)
        return false;
    // dx_root_info: reserved_zero u32 at 24, hash_version at 28, info_length
    // at 29, indirect_levels at 30; then limit and count.
    const std::uint16_t dotDotLength = bytes::le16(block + 16);
    const std::uint16_t limit = bytes::le16(block + 32);
    const std::uint16_t count = bytes::le16(block + 34);
    // The limit may be lower than the capacity, as it is when a checksum tail takes a slot: 507
    // instead of 508 in a 4096-byte block.
    return dotDotLength == size - 12 && bytes::le32(block + 24) == 0 && block[29] == 8 && block[30] < 3 &&
           count != 0 && count <= limit && limit <= (size - 32) / 8;
}

bool IsEntryBlock(const std::uint8_t* block, std::size_t size, std::uint32_t inodeCount)
{
    if (size < 12 || BeginsWithDotEntry(block, size))
        return false;
    bool live = false;
    std::size_t at = 0;
    while (at < size) {
        // Leftover bytes too short for a header reject the block, whereas ParseDirectoryEntries
        // would just stop and keep what it had found.
        if (size - at < 8)
            return false;
        const std::uint32_t inode = bytes::le32(block + at);
        const std::size_t recLen = bytes::le16(block + at + 4);
        const std::size_t nameLen = block[at + 6];
        if (recLen < 8 || recLen % 4 != 0 || recLen > size - at)
            return false;
        if (inode != 0) {
            if (inode > inodeCount || nameLen == 0 || block[at + 7] > 7 || recLen < ((8 + nameLen + 3) & ~std::size_t{3}))
                return false;
            for (std::size_t i = 0; i < nameLen; ++i)
                if (block[at + 8 + i] == 0 || block[at + 8 + i] == '/')
                    return false;
            live = true;
        }
        at += recLen;
    }
    // An index block below the root can chain correctly as one unused record spanning the block;
    // the lack of a live entry is what turns it away here.
    return live;
}

std::optional<DirectoryChecksum> DirectoryBlockChecksum(const std::uint8_t* block, std::size_t size)
{
    // An index block: the countlimit pair at `countAt`, the entries after it
    // and the tail (reserved word, checksum) behind the last entry the
    // limit allows, which leaves room for it.
    auto index = [&](std::size_t countAt) -> std::optional<DirectoryChecksum> {
        // Room for the slot with limit and count and for the 8-byte tail; this also keeps the
        // subtraction below from wrapping.
        if (size < countAt + 16)
            return std::nullopt;
        const std::size_t limit = bytes::le16(block + countAt);
        const std::size_t count = bytes::le16(block + countAt + 2);
        // The limit must leave exactly the tail's place. For 4096 bytes that is 507 in a root
        // (`countAt` 32) and 510 in a lower index block (`countAt` 8); both put the tail at 4088.
        // A root with limit 508 has no tail and gives nothing.
        if (limit != (size - countAt - 8) / 8 || count > limit)
            return std::nullopt;
        const std::uint8_t* tail = block + countAt + limit * 8;
        DirectoryChecksum sum;
        // Slots between count and limit are left out, so stale entries there do not affect the
        // checksum.
        sum.covered.assign(block, block + countAt + count * 8);
        sum.covered.insert(sum.covered.end(), tail, tail + 4);
        // Four zero bytes stand in for the checksum field itself.
        sum.covered.insert(sum.covered.end(), 4, 0);
        sum.stored = bytes::le32(tail + 4);
        return sum;
    };
    if (IsDxRootBlock(block, size))
        return index(32);
    // A lower index block opens with one unused record as long as the block, and its limit and
    // count follow at offset 8.
    if (size >= 16 && bytes::le32(block) == 0 && bytes::le16(block + 4) == size && block[6] == 0 && block[7] == 0)
        return index(8);
    if (size < 24)
        return std::nullopt;
    const std::uint8_t* tail = block + size - 12;
    if (bytes::le32(tail) != 0 || bytes::le16(tail + 4) != 12 || tail[6] != 0 || tail[7] != 0xDE)
        return std::nullopt;
    DirectoryChecksum sum;
    // For 4096 bytes this covers the first 4084, and the stored value is read from 4092. Nothing
    // is compared here; that is left to the caller.
    sum.covered.assign(block, tail);
    sum.stored = bytes::le32(tail + 8);
    return sum;
}

namespace {

// The name as the hash functions read it: words of four bytes, most
// significant byte first, padded with the length; signed or unsigned bytes
// as the version says.
void NameWords(const char* name, std::size_t length, std::uint32_t* words, int count, bool unsignedBytes)
{
    // `length` is what remains of the whole name, not the size of this chunk, so the padding
    // depends on it: 3 gives 0x03030303.
    std::uint32_t pad = static_cast<std::uint32_t>(length) | (static_cast<std::uint32_t>(length) << 8);
    pad |= pad << 16;
    std::uint32_t value = pad;
    const std::size_t take = std::min<std::size_t>(length, static_cast<std::size_t>(count) * 4);
    for (std::size_t i = 0; i < take; ++i) {
        // Bytes below 0x80 give the same value either way. A signed 0xE9 becomes 0xFFFFFFE9 and so
        // alters the higher bytes of the word too, which is why the two kinds of version differ
        // for non-ASCII names.
        const int c = unsignedBytes ? static_cast<int>(static_cast<unsigned char>(name[i]))
                                    : static_cast<int>(static_cast<signed char>(name[i]));
        // Each byte pushes the padding up, and four bytes push it out: "abc" goes from 0x03030303
        // through 0x03030361 and 0x03036162 to 0x03616263.
        value = static_cast<std::uint32_t>(c) + (value << 8);
        if (i % 4 == 3) {
            *words++ = value;
            value = pad;
            --count;
        }
    }
    // Writes the unfinished word, or plain padding when the length is a multiple of 4. After a
    // full chunk `count` is already 0 and nothing is written past the array.
    if (--count >= 0)
        *words++ = value;
    while (--count >= 0)
        *words++ = pad;
}

// Mixes eight words into `buf` in three rounds of eight steps, each round with its own function
// and word order. The steps depend on each other's results, so neither their order nor the shift
// counts can change without changing the hashes.
void HalfMd4(std::uint32_t buf[4], const std::uint32_t in[8])
{
    auto rotl = [](std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); };
    auto f = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); };
    // The majority of the three bits. The two terms never share a set bit, so adding them equals
    // OR.
    auto g = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) + ((x ^ y) & z); };
    auto h = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
    // The leading zero makes these octal: they are 0x5A827999 and 0x6ED9EBA1, the constants of
    // MD4's second and third rounds.
    constexpr std::uint32_t k2 = 013240474631u;
    constexpr std::uint32_t k3 = 015666365641u;
    std::uint32_t a = buf[0], b = buf[1], c = buf[2], d = buf[3];
    a = rotl(a + f(b, c, d) + in[0], 3);
    d = rotl(d + f(a, b, c) + in[1], 7);
    c = rotl(c + f(d, a, b) + in[2], 11);
    b = rotl(b + f(c, d, a) + in[3], 19);
    a = rotl(a + f(b, c, d) + in[4], 3);
    d = rotl(d + f(a, b, c) + in[5], 7);
    c = rotl(c + f(d, a, b) + in[6], 11);
    b = rotl(b + f(c, d, a) + in[7], 19);
    a = rotl(a + g(b, c, d) + in[1] + k2, 3);
    d = rotl(d + g(a, b, c) + in[3] + k2, 5);
    c = rotl(c + g(d, a, b) + in[5] + k2, 9);
    b = rotl(b + g(c, d, a) + in[7] + k2, 13);
    a = rotl(a + g(b, c, d) + in[0] + k2, 3);
    d = rotl(d + g(a, b, c) + in[2] + k2, 5);
    c = rotl(c + g(d, a, b) + in[4] + k2, 9);
    b = rotl(b + g(c, d, a) + in[6] + k2, 13);
    a = rotl(a + h(b, c, d) + in[3] + k3, 3);
    d = rotl(d + h(a, b, c) + in[7] + k3, 9);
    c = rotl(c + h(d, a, b) + in[2] + k3, 11);
    b = rotl(b + h(c, d, a) + in[6] + k3, 15);
    a = rotl(a + h(b, c, d) + in[1] + k3, 3);
    d = rotl(d + h(a, b, c) + in[5] + k3, 9);
    c = rotl(c + h(d, a, b) + in[0] + k3, 11);
    b = rotl(b + h(c, d, a) + in[4] + k3, 15);
    // Added to the old state rather than replacing it, so each chunk of a long name builds on
    // those before it.
    buf[0] += a;
    buf[1] += b;
    buf[2] += c;
    buf[3] += d;
}

// Runs 16 TEA rounds with the name's words as the key and the first two state words as the data.
// `buf[2]` and `buf[3]` are not touched, so the second half of a seed has no effect on these
// versions.
void Tea(std::uint32_t buf[4], const std::uint32_t in[4])
{
    std::uint32_t sum = 0;
    std::uint32_t b0 = buf[0], b1 = buf[1];
    for (int n = 0; n < 16; ++n) {
        sum += 0x9E3779B9u;
        b0 += ((b1 << 4) + in[0]) ^ (b1 + sum) ^ ((b1 >> 5) + in[1]);
        b1 += ((b0 << 4) + in[2]) ^ (b0 + sum) ^ ((b0 >> 5) + in[3]);
    }
    buf[0] += b0;
    buf[1] += b1;
}

} // namespace

std::optional<std::uint32_t> NameHash(std::uint8_t version, const char* name, std::size_t length,
                                      const std::uint32_t seed[4])
{
    std::uint32_t buf[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    // A null seed is accepted and, like one of four zero words, keeps the defaults above.
    if (seed && (seed[0] | seed[1] | seed[2] | seed[3]) != 0)
        std::copy(seed, seed + 4, buf);
    const bool unsignedBytes = version >= 3;
    std::uint32_t hash = 0;
    switch (version) {
    case 0:
    case 3: {
        // The legacy hash starts from its own constants and does not use `buf`, so the seed has no
        // influence on it.
        std::uint32_t hash0 = 0x12a3fe2du, hash1 = 0x37abe8f9u;
        for (std::size_t i = 0; i < length; ++i) {
            const int c = unsignedBytes ? static_cast<int>(static_cast<unsigned char>(name[i]))
                                        : static_cast<int>(static_cast<signed char>(name[i]));
            // The product fits a signed int for any byte: 255 * 7152373 is 1823855115, below 2^31.
            // The sum is unsigned and may wrap.
            std::uint32_t h = hash1 + (hash0 ^ static_cast<std::uint32_t>(c * 7152373));
            // Equivalent to clearing the top bit and adding 1: 0x80000005 becomes 6.
            if (h & 0x80000000u)
                h -= 0x7fffffffu;
            hash1 = hash0;
            hash0 = h;
        }
        hash = hash0 << 1;
        break;
    }
    case 1:
    case 4:
        for (std::size_t at = 0; at < length; at += 32) {
            std::uint32_t in[8];
            // Passes the remaining length, not 32: a 40-byte name is hashed as two chunks, with
            // lengths 40 and 8, and NameWords takes at most 32 bytes of the first.
            NameWords(name + at, length - at, in, 8, unsignedBytes);
            HalfMd4(buf, in);
        }
        hash = buf[1];
        break;
    case 2:
    case 5:
        for (std::size_t at = 0; at < length; at += 16) {
            std::uint32_t in[4];
            NameWords(name + at, length - at, in, 4, unsignedBytes);
            Tea(buf, in);
        }
        hash = buf[0];
        break;
    default:
        return std::nullopt;
    }
    // The low bit is kept free because index hashes use it as the continuation mark; a name's hash
    // must not carry it when compared with them.
    return hash & ~1u;
}

std::size_t ParseInlineDirectory(const QByteArray& data, std::uint32_t inodeCount, std::vector<DirEntry>& out)
{
    // The walk starts at 4, behind the parent's inode number, which is not reported in `out`. Data
    // shorter than 12 bytes has no room for a header after it and yields 0.
    return ParseDirectoryEntries(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                 static_cast<std::size_t>(data.size()), 4, inodeCount, out);
}

std::size_t ParseInlineDirectory(const QByteArray& data, std::uint32_t inodeCount, DirListing& out)
{
    return ParseDirectoryEntries(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                 static_cast<std::size_t>(data.size()), 4, inodeCount, out);
}

QString DecodeEntryName(const QByteArray& name)
{
    QString text;
    DecodeEntryNameInto(name.constData(), static_cast<std::size_t>(name.size()), text);
    return text;
}

void DecodeEntryNameInto(const char* name, std::size_t size, QString& out)
{
    // Most names are plain ASCII (at most 255 bytes): widened directly
    // into the units `out` holds, in the same pass that checks them.
    if (size <= 255) {
        // Sized before the pointer is taken, since resizing may move the buffer.
        out.resize(static_cast<qsizetype>(size));
        char16_t* units = reinterpret_cast<char16_t*>(out.data());
        unsigned char any = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            any |= c;
            units[i] = c;
        }
        // `any` is the OR of the bytes, so its top bit is set if a single one is not ASCII. In
        // that case the units written above are discarded and `out` is assigned anew below.
        if (any < 0x80)
            return;
    }
    const QByteArrayView bytes(name, static_cast<qsizetype>(size));
    // Stateless makes a sequence cut off at the end count as an error, instead of being held back
    // for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = utf8.decode(bytes);
    // Asked only after the assignment, because the conversion runs when the result is turned into
    // a QString. A lone byte 0xE9 is not valid UTF-8 and becomes U+00E9 here.
    if (utf8.hasError())
        out = QString::fromLatin1(bytes);
    // Takes effect only for input above 255 bytes, as neither decoding gives more units than there
    // are bytes.
    if (out.size() > 255)
        out.truncate(255);
}

} // namespace ext
