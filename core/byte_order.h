// Little- and big-endian field access on byte buffers, and the fixed-size
// text fields of the program's record formats.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytes {

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}
inline std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint64_t be64(const std::uint8_t* p)
{
    return (static_cast<std::uint64_t>(be32(p)) << 32) | static_cast<std::uint64_t>(be32(p + 4));
}

inline void putLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLe64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void putBe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void putBe64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}

// UTF-16LE text in a field of `units` code units, NUL-terminated inside the
// field: at most units - 1 characters are stored, the rest is zero.
inline void putUtf16Field(std::uint8_t* p, std::size_t units, const QString& text)
{
    std::memset(p, 0, units * 2);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), units ? units - 1 : 0);
    for (std::size_t i = 0; i < n; ++i)
        putLe16(p + 2 * i, text.at(static_cast<qsizetype>(i)).unicode());
}
// Reads up to the first NUL or the end of the field.
inline QString utf16Field(const std::uint8_t* p, std::size_t units)
{
    QString out;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint16_t u = le16(p + 2 * i);
        if (u == 0)
            break;
        out.append(QChar(u));
    }
    return out;
}

// 8-bit text in a field of `size` bytes, NUL-terminated inside the field.
inline void putCharField(std::uint8_t* p, std::size_t size, const QByteArray& text)
{
    std::memset(p, 0, size);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), size ? size - 1 : 0);
    std::memcpy(p, text.constData(), n);
}
inline QByteArray charField(const std::uint8_t* p, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
}

} // namespace bytes
