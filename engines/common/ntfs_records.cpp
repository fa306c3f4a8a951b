/*
 * Reads NTFS file records and attribute lists from raw bytes: names, parents, times, sizes, and
 * where data or index runs start. One group of functions takes a single writable record, restores
 * its sector ends in place through ApplyFixup and walks the attributes loosely with walk. The
 * other takes a file's records together and goes through AttributesOf, which checks lengths more
 * strictly but does no fixup, so the records must be fixed up beforehand. The attribute-list
 * parsers sit between the two: they give the numbers of the further records that belong to a file.
 */
#include "engines/common/ntfs_records.h"

#include "core/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ntfs {

std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    return bytes::be32(p);
}

std::uint16_t ReadBigEndian16(const std::uint8_t* p)
{
    return bytes::be16(p);
}

// Byte 4 is also the low byte of the update-sequence offset, so the two characters double as
// numbers: '0' is 48 and '*' is 42.
bool IsFileRecord(const std::uint8_t* record)
{
    return std::memcmp(record, "FILE", 4) == 0 && (record[4] == '0' || record[4] == '*');
}

// Changes the caller's buffer, which must hold all 1024 bytes. The array itself is left alone, so
// a second call writes the same bytes again; that is why each lookup below can simply call it
// first.
bool ApplyFixup(std::uint8_t* record)
{
    if (!IsFileRecord(record))
        return false;
    // The update-sequence array sits at 48 ("FILE0") or 42 ("FILE*"); its
    // entries 1 and 2 hold the real last two bytes of each 512-byte half.
    const std::uint32_t array = record[4] == '0' ? 48 : 42;
    std::memcpy(record + 510, record + array + 2, 2);
    std::memcpy(record + 1022, record + array + 4, 2);
    return true;
}

namespace {

// Walks the attributes of a fixed-up record; `visit(offset, type, length)`
// returns true to stop. Returns the offset where the visitor stopped, or
// nothing when the walk ended (end marker, bounds, zero length, limit).
template <typename Visit>
std::optional<std::uint32_t> walk(const std::uint8_t* record, std::uint32_t maxAttributes, Visit visit)
{
    // The word at 20 is the offset of the first attribute. It comes from the disk and may point
    // anywhere, hence the bounds test on each round.
    std::uint32_t off = bytes::le16(record + 20);
    for (std::uint32_t i = 0; i < maxAttributes; ++i) {
        // Only the first 8 bytes of an attribute are known to be inside when the visitor runs. A
        // visitor or caller that reads further must check its own range.
        if (off + 8 > kRecordSize)
            return std::nullopt;
        const std::uint8_t type = record[off];
        const std::uint16_t length = bytes::le16(record + off + 4);
        // The visitor comes before the end test, so it also sees the end marker and a zero-length
        // attribute; locate depends on this for its kEndMarker case.
        if (visit(off, type, length))
            return off;
        if (type == kEndMarker || length == 0)
            return std::nullopt;
        off += length;
    }
    return std::nullopt;
}

bool isResident(const std::uint8_t* record, std::uint32_t attr)
{
    return record[attr + 8] == 0;
}

// Shared body of the data and index lookups: the first attribute that settles the question stops
// the walk. `out` is meaningful only when true is returned, since a kind may already be set when
// the offset turns out to lie past the record.
bool locate(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent, bool stopAtData)
{
    out = {};
    attributeListPresent = false;
    if (!ApplyFixup(record))
        return false;
    bool found = false;
    walk(record, kMaxAttributesWalked, [&](std::uint32_t off, std::uint8_t type, std::uint16_t length) {
        switch (type) {
        case kAttributeList:
            // Attributes are stored in ascending type order, so the list is met before DATA and
            // the index attributes, and the cases below can rely on this flag.
            attributeListPresent = true;
            return false;
        case kData: {
            if (!stopAtData)
                return false;
            if (off + 36 > kRecordSize)
                return true;
            if (isResident(record, off)) {
                out.offset = static_cast<std::uint16_t>(off);
                out.kind = MftDataLocation::kResidentData;
                found = true;
                return true;
            }
            // Compression and encryption are read from the DATA attribute's
            // own flags: a file may carry the compressed flag in its standard
            // information while its data is stored plainly, and sparse files
            // have a compression-unit size without being compressed.
            const std::uint16_t flags = bytes::le16(record + off + 12);
            // Compression wins if both are set. A sparse flag alone (0x8000) gives 0, so such data
            // is read as plain runs.
            out.dataFlags = (flags & 0x00FF) ? 1 : (flags & 0x4000) ? 2 : 0;
            // The byte at 32 is the run list's offset from the attribute's start: an attribute at
            // 0x100 with 0x40 there has its runs at 0x140.
            out.offset = static_cast<std::uint16_t>(off + record[off + 32]);
            out.kind = MftDataLocation::kRunData;
            found = out.offset < kRecordSize;
            return true;
        }
        case kIndexRoot: {
            const std::uint32_t next = off + length;
            // The allocation is looked for only directly behind the root, and the zero-length test
            // keeps the root from being taken for its own successor.
            if (length != 0 && next + 34 <= kRecordSize && record[next] == kIndexAllocation) {
                out.offset = static_cast<std::uint16_t>(next + record[next + 32]);
                out.kind = MftDataLocation::kIndexRuns;
                // In a root named $I30 the first entry starts at 64: 24 bytes of header, 8 of
                // name, 16 of root fields and 16 of index header. A non-zero word there is the low
                // part of a file reference, so the root holds entries of its own besides those in
                // the runs.
                if (off + 66 <= kRecordSize && bytes::le16(record + off + 64) != 0)
                    out.indexEntryOffset = static_cast<std::uint16_t>(off + 64);
                found = out.offset < kRecordSize;
            } else if (attributeListPresent) {
                // The root is here but no allocation follows it, and an attribute list exists. The
                // offset stays 0, which tells the caller that the runs are not located in this
                // record.
                out.kind = MftDataLocation::kIndexRuns;
                found = true;
            } else {
                out.offset = static_cast<std::uint16_t>(off + 64);
                out.kind = MftDataLocation::kIndexRootOnly;
                found = off + 64 < kRecordSize;
            }
            return true;
        }
        // Reached when no INDEX_ROOT came before it in this record, as when the root lives in
        // another record of the file.
        case kIndexAllocation:
            if (off + 34 > kRecordSize)
                return true;
            out.offset = static_cast<std::uint16_t>(off + record[off + 32]);
            out.kind = MftDataLocation::kIndexRuns;
            found = out.offset < kRecordSize;
            return true;
        case kEndMarker:
            // Nothing usable in this record, but its list may lead to it. This answer is the same
            // for a data lookup, so the kind alone does not prove a directory.
            if (attributeListPresent) {
                out.kind = MftDataLocation::kIndexRuns;
                found = true;
            }
            return true;
        default:
            return false;
        }
    });
    return found;
}

struct NameAttr {
    std::uint32_t offset;
    std::uint8_t nameSpace;
};

std::optional<QString> nameAt(const std::uint8_t* record, std::uint32_t off, std::uint32_t limit)
{
    // The name length in characters is at 88 and the characters start at 90. `limit` is exclusive:
    // 935 admits an attribute at 934, where no character fits and the result is an empty name
    // rather than none.
    if (off >= limit || off + 90 > kRecordSize)
        return std::nullopt;
    // With an attribute at 920 there is room for (1024 - 920 - 90) / 2 = 7 characters, so a
    // 12-character name comes back as its first 7.
    std::uint32_t length = record[off + 88];
    if (length == 0)
        return std::nullopt;
    // A name whose characters would run past the record is cut at its end.
    length = std::min<std::uint32_t>(length, (kRecordSize - off - 90) / 2);
    QString name(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::uint32_t i = 0; i < length; ++i)
        name[i] = QChar(bytes::le16(record + off + 90 + 2 * i));
    return name;
}

} // namespace

// Gives the first attribute of the type, counted among at most maxAttributes. The offset promises
// just 8 readable bytes, so the callers here test the range of the fields they need.
std::optional<std::uint32_t> FindAttribute(std::uint8_t* record, std::uint8_t type, std::uint32_t maxAttributes)
{
    if (!ApplyFixup(record))
        return std::nullopt;
    return walk(record, maxAttributes, [type](std::uint32_t, std::uint8_t t, std::uint16_t) { return t == type; });
}

// An INDEX_ROOT or INDEX_ALLOCATION met before any DATA also ends this lookup, so a directory
// record yields its index location; check out.kind before using the offset.
bool LocateDataAttribute(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent)
{
    return locate(record, out, attributeListPresent, true);
}

bool LocateIndexAttribute(std::uint8_t* record, MftDataLocation& out, bool& attributeListPresent)
{
    return locate(record, out, attributeListPresent, false);
}

// Valid for resident attributes only, which the caller has to establish; the residency byte is not
// looked at. An empty result has length 0.
ResidentValue ResidentValueOf(const std::uint8_t* record, std::uint32_t attributeOffset)
{
    ResidentValue out;
    // The header fields read here end at byte 22 of the attribute.
    if (attributeOffset + 22 > kRecordSize)
        return out;
    const std::uint8_t* attribute = record + attributeOffset;
    // The sum is made in 64 bits so that a huge length cannot wrap to a small end.
    const std::uint32_t attributeEnd =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{attributeOffset} + bytes::le32(attribute + 4), kRecordSize));
    const std::uint32_t valueOffset = bytes::le16(attribute + 20);
    const std::uint64_t from = std::uint64_t{attributeOffset} + valueOffset;
    if (from >= attributeEnd)
        return out;
    out.offset = static_cast<std::uint32_t>(from);
    // The value is cut at the attribute's end. An attribute at 0x100 of length 0x48 with value
    // offset 0x18 and value length 0x40 ends at 0x148, so 0x30 bytes are given.
    out.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes::le32(attribute + 16), attributeEnd - from));
    return out;
}

std::optional<QString> GetRecordFileName(std::uint8_t* record)
{
    const auto first = FindAttribute(record, kFileName);
    if (!first || *first + 90 > kRecordSize)
        return std::nullopt;
    std::uint32_t chosen = *first;
    if (record[chosen + 89] == 1) {
        // A Win32 name is followed by its DOS name: that one is taken.
        const std::uint32_t next = chosen + bytes::le16(record + chosen + 4);
        // A zero length would lead back to the same attribute, and the range test must come before
        // the type byte is read.
        if (next != chosen && next + 90 <= kRecordSize && record[next] == kFileName)
            chosen = next;
    }
    return nameAt(record, chosen, 934);
}

// Prefers the first name that is not a DOS name (name space 2) and falls back to the last DOS
// name. With LONGNA~1.TXT as DOS name and "long name.txt" as Win32 name, the second is given, in
// whichever order they are stored.
std::optional<QString> GetRecordLongFileName(std::uint8_t* record)
{
    if (!ApplyFixup(record))
        return std::nullopt;
    std::optional<std::uint32_t> lastDos;
    const auto found = walk(record, kMaxAttributesWalked, [&](std::uint32_t off, std::uint8_t type, std::uint16_t) {
        if (type != kFileName || off + 90 > kRecordSize)
            return false;
        if (record[off + 89] != 2)
            return true;
        lastDos = off;
        return false;
    });
    if (found)
        return nameAt(record, *found, 935);
    if (lastDos)
        return nameAt(record, *lastDos, 935);
    return std::nullopt;
}

// Takes the low 32 bits of the parent reference and drops the rest, which includes the sequence
// number. 0 means that no name was found; record 0 is the MFT itself and never a folder.
std::uint32_t GetParentRecordNumber(std::uint8_t* record)
{
    const auto off = FindAttribute(record, kFileName);
    if (!off || *off + 28 > kRecordSize)
        return 0;
    return bytes::le32(record + *off + 24);
}

StandardTimes GetStandardTimes(std::uint8_t* record)
{
    StandardTimes t;
    // The search is limited to nine attributes. Times that are not found stay 0, which
    // GetRecordTimes takes as missing.
    const auto off = FindAttribute(record, kStandardInformation, 9);
    if (!off || *off + 40 > kRecordSize)
        return t;
    t.creation = bytes::le64(record + *off + 24);
    t.modification = bytes::le64(record + *off + 32);
    return t;
}

StandardTimes GetRecordTimes(std::uint8_t* record)
{
    StandardTimes t = GetStandardTimes(record);
    if (t.creation != 0 && t.modification != 0)
        return t;
    // The first name carries its own copy of the times.
    const auto name = FindAttribute(record, kFileName);
    if (!name || *name + 48 > kRecordSize)
        return t;
    // Each time is filled in separately, so a valid one from the standard information is never
    // replaced.
    if (t.creation == 0)
        t.creation = bytes::le64(record + *name + 32);
    if (t.modification == 0)
        t.modification = bytes::le64(record + *name + 40);
    return t;
}

namespace {

// Turns an impossible size into 0, which callers cannot tell from an empty stream. The division
// rounds down: on 1000 sectors 512511 still passes, while 512512 makes 1001 sectors and gives 0.
std::uint64_t boundedSize(std::uint64_t size, std::uint64_t volumeSectorCount)
{
    if ((size >> 63) || size / 512 > volumeSectorCount)
        return 0;
    return size;
}

} // namespace

std::uint64_t GetDataSize(std::uint8_t* record, bool allocated, std::uint64_t volumeSectorCount,
                          DataAttributeNote* note)
{
    // The note is cleared first and filled before the size is judged, so it can hold valid
    // positions even when the function returns 0.
    if (note)
        *note = {};
    const auto off = FindAttribute(record, kData);
    if (!off)
        return 0;
    if (note && *off <= 992 && *off + 33 <= kRecordSize) {
        note->attributeOffset = static_cast<std::uint16_t>(*off);
        note->runListOffset = record[*off + 32];
    }
    if (*off > 967)
        return 0;
    if (isResident(record, *off))
        return boundedSize(bytes::le32(record + *off + 16), volumeSectorCount);
    // For run data, 40 is the allocated size and 56 the initialized size, the part really written.
    // Resident data has one length, so `allocated` makes no difference there.
    return boundedSize(bytes::le64(record + *off + (allocated ? 40 : 56)), volumeSectorCount);
}

std::uint64_t GetDataLength(std::uint8_t* record, std::uint64_t volumeSectorCount)
{
    const auto off = FindAttribute(record, kData);
    if (!off || *off > 967)
        return 0;
    if (isResident(record, *off))
        return boundedSize(bytes::le32(record + *off + 16), volumeSectorCount);
    // The size at 48 is the stream's logical length. It can exceed the initialized size
    // GetDataSize reads at 56 when the tail was never written.
    return boundedSize(bytes::le64(record + *off + 48), volumeSectorCount);
}

AttributeListRef GetAttributeListRecords(std::uint8_t* record)
{
    AttributeListRef ref;
    const auto found = FindAttribute(record, kAttributeList);
    if (!found || *found + 34 > kRecordSize)
        return ref;
    const std::uint32_t off = *found;
    ref.present = true;
    const std::uint16_t valueOffset = bytes::le16(record + off + 20);
    // In a non-resident header these bytes belong to the starting VCN, which is 0 for a list,
    // while a resident value cannot start at 0. So this word also tells the two forms apart.
    if (valueOffset == 0) {
        ref.nonResident = true;
        ref.listRunPosition = static_cast<std::uint16_t>(off + bytes::le16(record + off + 32));
        return ref;
    }
    std::uint32_t e = off + (valueOffset & 0xFF);
    // Entries are read only inside the list's value: what follows it is
    // the next attribute, whose bytes must not pass for list entries.
    const std::uint32_t valueEnd = std::min<std::uint32_t>(e + bytes::le32(record + off + 16), kRecordSize);
    // 20 bytes reach to the end of the low record number at 16, the last field read from an entry.
    auto entryFits = [valueEnd](std::uint32_t at) { return at + 20 <= valueEnd; };
    // Drops only neighbouring repeats: 50, 50, 61, 50 becomes 50, 61, 50.
    auto add = [&ref](std::uint32_t number) {
        if (ref.records.empty() || ref.records.back() != number)
            ref.records.push_back(number);
    };
    std::uint32_t examined = 0;
    // Up to the first DATA or INDEX_ROOT entry.
    for (;; ++examined) {
        if (examined >= kMaxAttributesWalked || !entryFits(e))
            return ref;
        const std::uint8_t type = record[e];
        if (type == kEndMarker)
            return ref;
        if (type == kData || type == kIndexRoot)
            break;
        const std::uint16_t length = bytes::le16(record + e + 4);
        if (length == 0)
            return ref;
        e += length;
    }
    auto nextEntry = [&](std::uint32_t at) -> std::optional<std::uint32_t> {
        const std::uint16_t length = bytes::le16(record + at + 4);
        if (length == 0 || !entryFits(at + length))
            return std::nullopt;
        return at + length;
    };
    // A DATA entry counts itself. For an INDEX_ROOT the record of the allocation behind it is
    // wanted, so the root's own record is not added.
    if (record[e] == kData) {
        add(bytes::le32(record + e + 16));
    } else {
        const auto next = nextEntry(e);
        if (next && record[*next] == kIndexAllocation) {
            add(bytes::le32(record + *next + 16));
            e = *next;
            ++examined;
        }
    }
    // Collects the unbroken run of DATA or INDEX_ALLOCATION entries that follows. `examined` goes
    // on from the first loop, so both share one limit and a damaged list cannot keep the walk
    // going.
    for (;;) {
        const auto next = nextEntry(e);
        if (!next || ++examined >= kMaxAttributesWalked + 1)
            break;
        e = *next;
        if (record[e] != kData && record[e] != kIndexAllocation)
            break;
        add(bytes::le32(record + e + 16));
    }
    return ref;
}

// Works on a list value already read into memory and collects the records of its first run of DATA
// or INDEX_ROOT entries. Records 40, 40, 41 give 40, 41. Unlike GetAttributeListRecords, it counts
// an INDEX_ROOT's own record and ends at an INDEX_ALLOCATION entry.
std::vector<std::uint32_t> ParseAttributeListData(const std::uint8_t* data, std::uint32_t length)
{
    std::vector<std::uint32_t> out;
    std::uint32_t pos = 0;
    bool started = false;
    for (std::uint32_t index = 0;; ++index) {
        if (pos + 20 > length)
            break;
        const std::uint8_t type = data[pos];
        const bool relevant = type == kData || type == kIndexRoot;
        if (!started) {
            // The first relevant entry must be among the first nine, otherwise the result is
            // empty.
            if (!relevant && index + 1 >= 9)
                return {};
            started = relevant;
        } else if (!relevant) {
            break;
        }
        if (relevant) {
            const std::uint32_t number = bytes::le32(data + pos + 16);
            if (out.empty() || out.back() != number)
                out.push_back(number);
        }
        const std::uint16_t entryLength = bytes::le16(data + pos + 4);
        if (entryLength == 0)
            break;
        pos += entryLength;
    }
    return out;
}

// A base record has 0 in this field. All 64 bits are tested because an extension of record 0 has a
// zero record number but a non-zero sequence number above it.
bool IsExtensionRecord(const std::uint8_t* record)
{
    return bytes::le64(record + 0x20) != 0;
}

std::uint32_t BaseRecordOf(const std::uint8_t* record)
{
    return bytes::le32(record + 0x20);
}

bool IsExtensionRecordOf(const std::uint8_t* record, std::uint32_t base)
{
    // The fixup writes into its buffer, so it runs on a copy and the caller's record stays as
    // read. A base of 0 accepts an extension of any record.
    std::array<std::uint8_t, kRecordSize> copy;
    std::memcpy(copy.data(), record, copy.size());
    return ApplyFixup(copy.data()) && IsExtensionRecord(copy.data()) && (base == 0 || BaseRecordOf(copy.data()) == base);
}

// Lists attributes that lie wholly inside the record, so a reader that stays within `length` also
// stays within the record. The first bad length ends the list, and the attributes before it are
// kept.
std::vector<AttributeHeader> AttributesOf(const std::uint8_t* record)
{
    std::vector<AttributeHeader> out;
    std::uint32_t off = bytes::le16(record + 20);
    for (std::uint32_t i = 0; i < kMaxAttributesListed; ++i) {
        // The common header (to the name offset and flags) must lie inside.
        if (off + 16 > kRecordSize)
            break;
        const std::uint8_t* a = record + off;
        if (bytes::le32(a) == 0xFFFFFFFF || a[0] == kEndMarker)
            break;
        const std::uint32_t length = bytes::le32(a + 4);
        // The lower bound also guarantees progress: a zero length would list the same attribute
        // again.
        if (length < 16 || length > kRecordSize - off)
            break;
        AttributeHeader h;
        h.offset = off;
        h.type = a[0];
        h.length = length;
        h.resident = a[8] == 0;
        h.nameLength = a[9];
        h.nameOffset = bytes::le16(a + 10);
        // The starting VCN takes bytes 16 to 23; a shorter header keeps the default.
        if (!h.resident && length >= 24)
            h.lowestVcn = bytes::le64(a + 16);
        out.push_back(h);
        off += length;
    }
    return out;
}

// An empty name matches only an unnamed attribute. The comparison is exact, including case, and a
// name that reaches past its attribute matches nothing but is no error.
bool AttributeNamed(const std::uint8_t* record, const AttributeHeader& attribute, std::u16string_view name)
{
    if (attribute.nameLength != name.size())
        return false;
    if (name.empty())
        return true;
    const std::uint32_t from = attribute.offset + attribute.nameOffset;
    if (attribute.nameOffset == 0 || attribute.nameOffset + 2u * attribute.nameLength > attribute.length ||
        from + 2u * attribute.nameLength > kRecordSize)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (bytes::le16(record + from + 2 * i) != name[i])
            return false;
    return true;
}

std::vector<AttributeListEntry> ParseAttributeList(const std::uint8_t* data, std::uint32_t length)
{
    std::vector<AttributeListEntry> out;
    std::uint32_t pos = 0;
    while (pos + 26 <= length) {
        const std::uint8_t* e = data + pos;
        const std::uint16_t entryLength = bytes::le16(e + 4);
        // 26 bytes is the fixed part of an entry. Checking against the rest of the data keeps
        // `pos` within `length`, and entries parsed before a bad one are still returned.
        if (entryLength < 26 || entryLength > length - pos)
            break;
        AttributeListEntry entry;
        entry.type = e[0];
        entry.startVcn = bytes::le64(e + 8);
        entry.record = bytes::le32(e + 16);
        const std::uint8_t nameLength = e[6];
        const std::uint8_t nameOffset = e[7];
        // A four-character name at offset 26 needs 26 + 8 = 34 bytes, so it fits an entry of 40.
        if (nameLength != 0 && nameOffset + 2u * nameLength <= entryLength) {
            for (std::uint32_t i = 0; i < nameLength; ++i)
                entry.name.push_back(static_cast<char16_t>(bytes::le16(e + nameOffset + 2 * i)));
        } else if (nameLength != 0) {
            // A name that does not fit its entry: named, but unknown.
            entry.name = u"?";
        }
        out.push_back(std::move(entry));
        pos += entryLength;
    }
    return out;
}

AttributeListPlace FindAttributeList(const std::uint8_t* record)
{
    AttributeListPlace place;
    for (const AttributeHeader& a : AttributesOf(record)) {
        if (a.type != kAttributeList)
            continue;
        place.present = true;
        place.resident = a.resident;
        if (a.resident) {
            const ResidentValue value = ResidentValueOf(record, a.offset);
            place.valueOffset = value.offset;
            place.valueLength = value.length;
        } else if (a.length >= 56) {
            place.runPosition = static_cast<std::uint16_t>(a.offset + bytes::le16(record + a.offset + 32));
            place.dataLength = bytes::le64(record + a.offset + 48);
        }
        break;
    }
    return place;
}

namespace {

// Visits the attributes of a file's records in record order until `visit`
// returns false.
template <typename Visit>
void forEachAttribute(FileRecordSpan records, Visit visit)
{
    // The record index goes along with each attribute because attribute offsets count from the
    // start of their own record.
    for (std::size_t r = 0; r < records.size(); ++r)
        for (const AttributeHeader& a : AttributesOf(records[r]))
            if (!visit(r, a))
                return;
}

} // namespace

// A Win32 name with its DOS twin counts as one name and gives an empty list; two hard links give
// two entries.
std::vector<FileLink> FileLinksOf(FileRecordSpan records)
{
    // The names that are not DOS names; a file with one name has no links.
    std::vector<std::pair<std::size_t, std::uint32_t>> named;
    forEachAttribute(records, [&](std::size_t r, const AttributeHeader& a) {
        if (a.type == kFileName && a.resident && a.offset + 90 <= kRecordSize && records[r][a.offset + 89] != 2)
            named.emplace_back(r, a.offset);
        return true;
    });
    std::vector<FileLink> out;
    if (named.size() < 2)
        return out;
    for (const auto& [r, offset] : named) {
        std::optional<QString> name = nameAt(records[r], offset, 935);
        if (!name)
            continue;
        FileLink link{bytes::le32(records[r] + offset + 24), std::move(*name)};
        if (std::find(out.begin(), out.end(), link) == out.end())
            out.push_back(std::move(link));
    }
    // Names that were unreadable or repeated may leave a single link, which is treated like a file
    // with one name.
    if (out.size() < 2)
        out.clear();
    return out;
}

// Gathers in one pass over all records what the single-record name functions give. Parent and
// times come from the first name, whichever name is chosen for display.
FileNames FileNamesOf(FileRecordSpan records)
{
    FileNames out;
    struct At {
        std::size_t record;
        std::uint32_t offset;
    };
    std::optional<At> first;
    std::optional<At> chosenFirst;
    std::optional<At> longName;
    std::optional<At> lastDos;
    bool takeNext = false;   // the first name was Win32: a DOS name right after it is taken instead
    forEachAttribute(records, [&](std::size_t r, const AttributeHeader& a) {
        if (a.type != kFileName || !a.resident || a.offset + 90 > kRecordSize) {
            // Any other attribute in between breaks the pair, so only a name directly behind the
            // Win32 name can replace it as the first name.
            takeNext = false;
            return true;
        }
        const std::uint8_t nameSpace = records[r][a.offset + 89];
        if (!first) {
            first = At{r, a.offset};
            chosenFirst = first;
            takeNext = nameSpace == 1;
        } else if (takeNext) {
            chosenFirst = At{r, a.offset};
            takeNext = false;
        }
        if (nameSpace != 2 && !longName)
            longName = At{r, a.offset};
        else if (nameSpace == 2)
            lastDos = At{r, a.offset};
        return true;
    });
    if (!first)
        return out;
    out.links = FileLinksOf(records);
    out.found = true;
    const std::uint8_t* f = records[first->record] + first->offset;
    out.parent = bytes::le32(f + 24);
    if (first->offset + 48 <= kRecordSize) {
        out.nameTimes.creation = bytes::le64(f + 32);
        out.nameTimes.modification = bytes::le64(f + 40);
    }
    const std::optional<At> chosenLong = longName ? longName : lastDos;
    if (chosenLong)
        out.longName = nameAt(records[chosenLong->record], chosenLong->offset, 935);
    out.firstName = nameAt(records[chosenFirst->record], chosenFirst->offset, 934);
    return out;
}

// Gives the links besides the one already shown. If none matches that parent and name, the first
// is dropped instead, so three links always leave two.
std::vector<FileLink> FurtherLinks(const std::vector<FileLink>& links, std::uint32_t parent, const QString& name)
{
    if (links.size() < 2)
        return {};
    std::vector<FileLink> out = links;
    auto shown = std::find_if(out.begin(), out.end(),
                              [&](const FileLink& l) { return l.parent == parent && l.name == name; });
    out.erase(shown != out.end() ? shown : out.begin());
    return out;
}

StandardTimes FileTimesOf(FileRecordSpan records)
{
    StandardTimes t;
    forEachAttribute(records, [&](std::size_t r, const AttributeHeader& a) {
        // An attribute too short for both times is passed over and the search goes on.
        if (a.type != kStandardInformation || a.offset + 40 > kRecordSize)
            return true;
        t.creation = bytes::le64(records[r] + a.offset + 24);
        t.modification = bytes::le64(records[r] + a.offset + 32);
        return false;
    });
    if (t.creation != 0 && t.modification != 0)
        return t;
    const FileNames names = FileNamesOf(records);
    if (t.creation == 0)
        t.creation = names.nameTimes.creation;
    if (t.modification == 0)
        t.modification = names.nameTimes.modification;
    return t;
}

std::vector<StreamPiece> StreamPiecesOf(FileRecordSpan records, std::uint8_t type)
{
    std::vector<StreamPiece> pieces;
    const auto collect = [&](std::u16string_view name) {
        forEachAttribute(records, [&](std::size_t r, const AttributeHeader& a) {
            if (a.type == type && AttributeNamed(records[r], a, name))
                pieces.push_back({r, a});
            return true;
        });
    };
    // A folder's index stream is normally named $I30; an unnamed one is accepted only when no
    // piece carries that name.
    if (type == kIndexAllocation) {
        collect(u"$I30");
        if (pieces.empty())
            collect(u"");
    } else {
        collect(u"");
    }
    // A resident stream is one piece at VCN 0.
    std::stable_sort(pieces.begin(), pieces.end(), [](const StreamPiece& a, const StreamPiece& b) {
        return a.attribute.lowestVcn < b.attribute.lowestVcn;
    });
    pieces.erase(std::unique(pieces.begin(), pieces.end(),
                             [](const StreamPiece& a, const StreamPiece& b) {
                                 return a.attribute.lowestVcn == b.attribute.lowestVcn;
                             }),
                 pieces.end());
    return pieces;
}

std::optional<StreamPiece> IndexRootOf(FileRecordSpan records)
{
    std::optional<StreamPiece> named;
    std::optional<StreamPiece> any;
    forEachAttribute(records, [&](std::size_t r, const AttributeHeader& a) {
        if (a.type != kIndexRoot || !a.resident)
            return true;
        if (!any)
            any = StreamPiece{r, a};
        if (AttributeNamed(records[r], a, u"$I30")) {
            named = StreamPiece{r, a};
            return false;
        }
        return true;
    });
    // A root named $I30 wins wherever it stands; otherwise the first resident root is used.
    return named ? named : any;
}

StreamSize StreamSizeOf(FileRecordSpan records, const std::vector<StreamPiece>& pieces)
{
    StreamSize out;
    // Only the piece at VCN 0 carries the stream's sizes, so without it nothing is found. The
    // pieces must come from these same records, as their indices are used to reach the bytes.
    if (pieces.empty() || pieces.front().attribute.lowestVcn != 0 || pieces.front().record >= records.size())
        return out;
    out.found = true;
    const std::uint8_t* holder = records[pieces.front().record];
    const AttributeHeader& a = pieces.front().attribute;
    if (a.resident) {
        out.length = ResidentValueOf(holder, a.offset).length;
    } else if (a.length >= 64) {
        out.length = bytes::le64(holder + a.offset + 48);
        const std::uint16_t flags = bytes::le16(holder + a.offset + 12);
        out.dataFlags = (flags & 0x00FF) ? 1 : (flags & 0x4000) ? 2 : 0;
    }
    return out;
}

} // namespace ntfs
