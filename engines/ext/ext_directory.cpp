#include "engines/ext/ext_directory.h"

#include "core/byte_order.h"

#include <QStringDecoder>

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
    while (at + 8 <= size) {
        const std::uint32_t inode = bytes::le32(data + at);
        const std::uint16_t recLen = bytes::le16(data + at + 4);
        const std::uint8_t nameLen = data[at + 6];
        if (recLen < 8 || recLen % 4 != 0 || recLen > size - at)
            break;
        if (inode != 0) {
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
                            e.nameAt = static_cast<std::uint32_t>(out.names.size());
                            e.nameLength = nameLength;
                            out.names.insert(out.names.end(), name, name + nameLength);
                            out.entries.push_back(e);
                        });
}

std::optional<std::size_t> LinearEntriesStart(const std::uint8_t* block, std::size_t size)
{
    if (size < 24 || block[8] != '.' || block[20] != '.' || block[21] != '.')
        return std::nullopt;
    const std::size_t first = bytes::le16(block + 4);
    if (first < 12 || first > size - 12)
        return std::nullopt;
    const std::size_t second = bytes::le16(block + first + 4);
    if (second > size - first)
        return std::nullopt;
    return first + second;
}

bool BeginsWithDotEntry(const std::uint8_t* block, std::size_t size)
{
    return size >= 12 && bytes::le16(block + 4) == 12 && block[6] == 1 && block[7] == kDirEntryDirectory &&
           block[8] == '.';
}

std::optional<DxRoot> ParseDxRoot(const std::uint8_t* block, std::size_t size)
{
    if (size < 40)
        return std::nullopt;
    DxRoot root;
    root.indirectLevels = block[30];
    const std::size_t capacity = (size - 32) / 8;
    const std::size_t count = std::min<std::size_t>(bytes::le16(block + 34), capacity);
    if (count == 0)
        return root;
    root.blocks.reserve(count);
    root.blocks.push_back(bytes::le32(block + 36));
    for (std::size_t i = 1; i < count; ++i)
        root.blocks.push_back(bytes::le32(block + 32 + i * 8 + 4));
    return root;
}

bool IsDxRootBlock(const std::uint8_t* block, std::size_t size)
{
    if (size < 40 || !LinearEntriesStart(block, size) || bytes::le16(block + 4) != 12)
        return false;
    // dx_root_info: reserved_zero u32 at 24, hash_version at 28, info_length
    // at 29, indirect_levels at 30; then limit and count.
    const std::uint16_t dotDotLength = bytes::le16(block + 16);
    const std::uint16_t limit = bytes::le16(block + 32);
    const std::uint16_t count = bytes::le16(block + 34);
    return dotDotLength == size - 12 && bytes::le32(block + 24) == 0 && block[29] == 8 && block[30] < 3 &&
           count != 0 && count <= limit && limit <= (size - 32) / 8;
}

std::size_t ParseInlineDirectory(const QByteArray& data, std::uint32_t inodeCount, std::vector<DirEntry>& out)
{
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
        out.resize(static_cast<qsizetype>(size));
        char16_t* units = reinterpret_cast<char16_t*>(out.data());
        unsigned char any = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            any |= c;
            units[i] = c;
        }
        if (any < 0x80)
            return;
    }
    const QByteArrayView bytes(name, static_cast<qsizetype>(size));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = utf8.decode(bytes);
    if (utf8.hasError())
        out = QString::fromLatin1(bytes);
    if (out.size() > 255)
        out.truncate(255);
}

} // namespace ext
