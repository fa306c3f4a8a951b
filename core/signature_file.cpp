/*
 * Converts signature records between their 328-byte file form and SignatureRecord, reads and
 * encodes whole catalogues, and picks the records that scans compare. LoadSignatureFile reads a
 * bounded part of the file and passes it to ReadSignatureCatalogue, which decodes record by record
 * and sets a status. Selection is a separate step: after a load the active list is a plain copy,
 * and SelectedSignatures builds the narrowed one. Record order matters there, because an extra
 * signature depends on the main entry before it.
 */
#include "core/signature_file.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <QFile>
#include <algorithm>
#include <cstring>

using namespace bytes;

namespace {

// Field offsets of the file form.
constexpr int kTypeName = 8;
constexpr int kTypeNameLength = 268;
constexpr int kExtension = 272;
constexpr int kExtensionLength = 288;
constexpr int kHeaderOffset = 292;
constexpr int kHeaderLength = 296;
constexpr int kHeaderBytes = 297;
constexpr int kSelected = 312;
constexpr int kReserved313 = 313;
constexpr int kTypeId = 314;
constexpr int kMaxSizeKb = 315;
constexpr int kBuiltIn = 319;
constexpr int kGroup = 320;
// Bytes 325 to 327 after this field, like bytes 0 to 7, are not decoded and are encoded as zero,
// so their contents do not survive a decode followed by an encode.
constexpr int kIsMainEntry = 321;

} // namespace

QByteArray SignatureRecord::encode() const
{
    QByteArray out(static_cast<qsizetype>(kSize), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    putCharField(p + kTypeName, 260, typeName);
    // Only the low 16 bits are written; the other two bytes of the four-byte field stay zero from
    // the fill above.
    putBe16(p + kTypeNameLength, static_cast<std::uint16_t>(typeNameLength));
    putCharField(p + kExtension, 16, extension);
    putBe16(p + kExtensionLength, static_cast<std::uint16_t>(extensionLength));
    putBe32(p + kHeaderOffset, headerOffset);
    p[kHeaderLength] = headerLength;
    // All 15 bytes are copied whatever headerLength says, so bytes past the signature are kept.
    std::memcpy(p + kHeaderBytes, headerBytes.data(), headerBytes.size());
    p[kSelected] = selected;
    p[kReserved313] = reserved313;
    p[kTypeId] = typeId;
    putBe32(p + kMaxSizeKb, maxSizeKb);
    p[kBuiltIn] = builtIn;
    p[kGroup] = group;
    putLe32(p + kIsMainEntry, isMainEntry);
    return out;
}

bool SignatureRecord::decode(const std::uint8_t* data, std::size_t size, SignatureRecord& out)
{
    if (size < kSize)
        return false;
    std::array<std::uint8_t, kSize> raw;
    // The swap works in place, so it runs on a copy and the caller's bytes stay unchanged.
    std::memcpy(raw.data(), data, kSize);
    SwapSignatureRecord(raw.data());
    const std::uint8_t* p = raw.data();
    out = SignatureRecord{};
    // A text that fills its whole field has no terminating zero: it is read
    // up to the last byte before where the zero belongs, as it is written.
    out.typeName = charField(p + kTypeName, 259);
    out.typeNameLength = le32(p + kTypeNameLength);
    out.extension = charField(p + kExtension, 15);
    out.extensionLength = le32(p + kExtensionLength);
    out.headerOffset = le32(p + kHeaderOffset);
    out.headerLength = p[kHeaderLength];
    std::memcpy(out.headerBytes.data(), p + kHeaderBytes, out.headerBytes.size());
    out.selected = p[kSelected];
    out.reserved313 = p[kReserved313];
    out.typeId = p[kTypeId];
    out.maxSizeKb = le32(p + kMaxSizeKb);
    out.builtIn = p[kBuiltIn];
    out.group = p[kGroup];
    out.isMainEntry = le32(p + kIsMainEntry);
    return true;
}

void SwapSignatureRecord(std::uint8_t* record)
{
    // Host order here is little-endian: a 16-bit big-endian length n becomes
    // the 32-bit little-endian n, and back.
    const auto swapLength = [&](int off) {
        std::uint8_t* p = record + off;
        // A length of 300 is 01 2C 00 00 in the file; be16 reads 300 and putLe32 writes 2C 01 00
        // 00. Run again, be16 reads 0x2C01 and putLe32 writes 01 2C 00 00. This round trip holds
        // for lengths up to 65535.
        putLe32(p, be16(p));
    };
    swapLength(kTypeNameLength);
    swapLength(kExtensionLength);
    std::reverse(record + kHeaderOffset, record + kHeaderOffset + 4);
    std::reverse(record + kMaxSizeKb, record + kMaxSizeKb + 4);
}

SignatureLists ReadSignatureCatalogue(const std::uint8_t* data, std::size_t size)
{
    SignatureLists lists;
    const std::size_t whole = size / SignatureRecord::kSize;
    const std::size_t count = std::min<std::size_t>(whole, limits::kMaxSignatureRecords);
    lists.all.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        SignatureRecord record;
        SignatureRecord::decode(data + i * SignatureRecord::kSize, SignatureRecord::kSize, record);
        lists.all.push_back(std::move(record));
    }
    // The order of the tests decides what is reported: 100 bytes are Empty rather than
    // PartialRecord, and too many records outrank a ragged tail. 700 bytes hold two records and 44
    // spare bytes, so they give PartialRecord.
    if (whole == 0)
        lists.status = SignatureFileStatus::Empty;
    else if (whole > limits::kMaxSignatureRecords)
        lists.status = SignatureFileStatus::TooManyRecords;
    else if (size % SignatureRecord::kSize != 0)
        lists.status = SignatureFileStatus::PartialRecord;
    else
        lists.status = SignatureFileStatus::Ok;
    return lists;
}

QByteArray EncodeSignatureCatalogue(const std::vector<SignatureRecord>& records)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(records.size() * SignatureRecord::kSize));
    for (const SignatureRecord& r : records)
        out += r.encode();
    return out;
}

SignatureLists LoadSignatureFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        SignatureLists lists;
        lists.status = SignatureFileStatus::Missing;
        return lists;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        SignatureLists lists;
        lists.status = SignatureFileStatus::Unreadable;
        return lists;
    }
    // One record more than the limit is enough to tell that there are too
    // many; a file of any size is never read whole.
    constexpr qint64 kReadCap = static_cast<qint64>((limits::kMaxSignatureRecords + 1) * SignatureRecord::kSize);
    const QByteArray bytes = file.read(kReadCap);
    SignatureLists lists =
        ReadSignatureCatalogue(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    // Tested after decoding, so a read error replaces whatever status the bytes gave while the
    // records already decoded stay.
    if (file.error() != QFileDevice::NoError)
        lists.status = SignatureFileStatus::Unreadable;
    else if (lists.status == SignatureFileStatus::Ok && !file.atEnd())
        lists.status = SignatureFileStatus::TooManyRecords;
    lists.active = lists.all;
    return lists;
}

void HandDownSelection(std::vector<SignatureRecord>& all)
{
    bool mainSelected = false;
    for (SignatureRecord& r : all) {
        // The main entry's own byte is left as it is: with a value of 2 it keeps the 2, but its
        // extras get 0.
        if (r.isMainEntry != 0)
            mainSelected = r.selected == 1;
        else
            r.selected = mainSelected ? 1 : 0;
    }
}

std::vector<SignatureRecord> SelectedSignatures(const std::vector<SignatureRecord>& all)
{
    std::vector<SignatureRecord> active;
    bool mainSelected = false;
    for (const SignatureRecord& r : all) {
        bool take;
        if (r.isMainEntry != 0) {
            mainSelected = r.selected == 1;
            // Any non-zero byte takes the main entry itself, while its extras need exactly 1, so a
            // main entry with 2 is listed alone.
            take = r.selected != 0;
        } else {
            take = mainSelected;
        }
        if (take) {
            active.push_back(r);
            // Marks the copy as HandDownSelection would have, since the extra's own byte in the
            // full list may still hold another value.
            if (r.isMainEntry == 0)
                active.back().selected = 1;
        }
    }
    return active;
}
