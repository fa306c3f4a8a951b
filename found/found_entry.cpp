/*
 * Converts an entry record to and from its fixed 88-byte little-endian form; both directions spell
 * out the same offsets, so a field moved in one must move in the other.
 */
#include "found/found_entry.h"

#include "core/byte_order.h"

using namespace bytes;

QByteArray FoundEntryRecord::encode() const
{
    // The zero fill matters: the link fields and reserved byte 76 are not written below.
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    // 0 next, 4 prev, 32 name, 80 hfsForkBlock, 84 previewRegion: links, written as 0.
    putLe64(p + 8, size);
    putLe64(p + 16, startLocation);
    putLe32(p + 24, parentId);
    putLe32(p + 28, id);
    p[36] = attributes;
    // Fields are packed without padding, so this eight-byte value starts at odd offset 37 and the
    // next at 45.
    putLe64(p + 37, modifyTime);
    putLe64(p + 45, createTime);
    putLe64(p + 53, originRef);
    p[61] = sectorsPerUnit;
    p[62] = flags;
    p[63] = treeMark;
    putLe32(p + 64, typeFolderId);
    p[68] = typeMark;
    p[69] = markedInView;
    p[70] = viewKind;
    p[71] = deletedListMark;
    p[72] = inDeletedList;
    putLe16(p + 73, firstSectorOffset);
    p[75] = cameraCode;
    p[77] = kindBits;
    p[78] = fsCode;
    p[79] = extraKind;
    return out;
}

std::optional<FoundEntryRecord> FoundEntryRecord::decode(const QByteArray& data)
{
    // Longer input is accepted and its surplus ignored; shorter input is refused before any byte
    // is read.
    if (static_cast<std::size_t>(data.size()) < kSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
    FoundEntryRecord r;
    r.size = le64(p + 8);
    r.startLocation = le64(p + 16);
    r.parentId = le32(p + 24);
    r.id = le32(p + 28);
    r.attributes = p[36];
    r.modifyTime = le64(p + 37);
    r.createTime = le64(p + 45);
    r.originRef = le64(p + 53);
    r.sectorsPerUnit = p[61];
    r.flags = p[62];
    r.treeMark = p[63];
    r.typeFolderId = le32(p + 64);
    r.typeMark = p[68];
    r.markedInView = p[69];
    r.viewKind = p[70];
    r.deletedListMark = p[71];
    r.inDeletedList = p[72];
    r.firstSectorOffset = le16(p + 73);
    r.cameraCode = p[75];
    r.kindBits = p[77];
    r.fsCode = p[78];
    // May announce a preview region while previewRegion is still null; the block has to be
    // attached separately.
    r.extraKind = p[79];
    return r;
}
