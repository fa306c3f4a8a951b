// Writers of TIFF layouts for the carving tests: a builder that lays out a
// file from directories and data blocks at known offsets (for crafted
// structures), and the step that turns a TIFF into a DNG-like file with
// SubIFDs, which exiftool cannot add.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace tiffbuild {

struct Field {
    std::uint16_t tag = 0;
    std::uint16_t type = 4;
    std::uint32_t count = 1;
    QByteArray data;               // values in file order; stored after the directory when longer than 4 bytes
    bool valueIsLiteral = false;   // the value field holds `literal` as it stands (an offset or a value)
    std::uint32_t literal = 0;
};

// A field whose value field holds v (a LONG, or any offset).
Field Literal(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t v);

class Builder {
public:
    explicit Builder(bool bigEndian);

    bool bigEndian() const { return m_big; }
    QByteArray u16(std::uint16_t v) const;
    QByteArray u32(std::uint32_t v) const;
    Field shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) const;
    Field longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) const;
    Field ascii(std::uint16_t tag, const QByteArray& text) const;   // NUL added

    // Appends bytes at the next even offset; answers their offset.
    std::uint32_t append(const QByteArray& bytes);
    // Appends a directory (entries sorted by tag as given) and, after it,
    // the data of entries longer than 4 bytes; answers its offset.
    std::uint32_t appendIfd(const std::vector<Field>& fields, std::uint32_t next = 0);
    void setFirstIfd(std::uint32_t offset);
    void putU32(std::uint32_t at, std::uint32_t v);
    void putU16(std::uint32_t at, std::uint16_t v);
    // Grows the file with zeros to `size` bytes.
    void padTo(std::uint32_t size);

    const QByteArray& bytes() const { return m_out; }

private:
    bool m_big;
    QByteArray m_out;
};

// Adds SubIFDs to a TIFF: the file is kept as it is, then follow the
// preview JPEG, a new first directory (the old entries plus SubIFDs with two
// offsets, the header pointing at it), the SubIFD holding the preview as
// one strip, and last the raw image's SubIFD (a copy of the old first
// directory's entries). Answers the new file; `previewOffset` receives
// where the JPEG lies.
QByteArray AddSubIfds(const QByteArray& tiff, const QByteArray& previewJpeg, std::uint32_t* previewOffset);

} // namespace tiffbuild
