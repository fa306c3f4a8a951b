#include "engines/ext/ext_directory.h"

#include "core/byte_order.h"

#include <QStringDecoder>

namespace ext {

std::size_t ParseDirectoryEntries(const std::uint8_t* data, std::size_t size, std::size_t start,
                                  std::uint32_t inodeCount, std::vector<DirEntry>& out)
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
            DirEntry e;
            e.inode = inode;
            e.fileType = data[at + 7];
            e.name = QByteArray(reinterpret_cast<const char*>(data + at + 8), nameLen);
            out.push_back(std::move(e));
            ++added;
        }
        at += recLen;
    }
    return added;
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

QString DecodeEntryName(const QByteArray& name)
{
    // Most names are plain ASCII (at most 255 bytes): widened directly.
    bool ascii = true;
    for (const char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii && name.size() <= 255)
        return QString::fromLatin1(name);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(name);
    if (utf8.hasError())
        text = QString::fromLatin1(name);
    if (text.size() > 255)
        text.truncate(255);
    return text;
}

} // namespace ext
