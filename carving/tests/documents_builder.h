// Builders of the document and archive layouts that no Debian tool writes:
// small compound files (with chosen allocation tables and directory names),
// RAR 4 archives, StuffIt headers, BinHex texts and PDF revisions appended
// to a document.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace doctest {

constexpr std::uint32_t kOleFree = 0xFFFFFFFF;
constexpr std::uint32_t kOleEnd = 0xFFFFFFFE;
constexpr std::uint32_t kOleFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kOleDifatSector = 0xFFFFFFFC;

// A compound file of 512-byte sectors: `sectors` sectors after the header.
// By default the allocation table chains every sector to the next one, ends
// the chain at the last sector that is neither a FAT nor a DIFAT sector and
// marks FAT and DIFAT sectors; `tables` replaces the 128 entries of a table
// sector, `raw` the bytes of any sector.
struct CompoundFile {
    std::uint32_t sectors = 8;
    std::vector<std::uint32_t> fatSectors{7};   // listed in the header
    std::uint32_t fatCount = 0xFFFFFFFF;        // header field; the list's length when left so
    std::uint32_t dirSector = 0;
    QStringList names{QStringLiteral("Root Entry"), QStringLiteral("WordDocument")};
    std::uint32_t difatFirst = kOleEnd;
    std::uint32_t difatCount = 0;
    std::map<std::uint32_t, std::vector<std::uint32_t>> tables;
    std::map<std::uint32_t, QByteArray> raw;
};
QByteArray buildCompoundFile(const CompoundFile& layout);

// A RAR 4 archive: marker, archive header, one file block per entry (header
// and packed data) and the end-of-archive block.
struct RarMember {
    QByteArray name;
    QByteArray data;
};
QByteArray buildRar4(const std::vector<RarMember>& members, bool endBlock = true);

// A StuffIt 5 archive header declaring `declared` bytes, followed by
// `payload`; and a classic "SIT!" archive header likewise.
QByteArray buildStuffIt5(std::uint32_t declared, const QByteArray& payload);
QByteArray buildStuffItClassic(std::uint32_t declared, const QByteArray& payload);

// A BinHex 4.0 text of `data` (already 6-bit encoded characters, any
// printable text without ':') in lines of 64 characters with `eol` breaks:
// the banner, the line break, ':' + data + ':' and one more line break.
QByteArray buildBinHex(const QByteArray& encoded, const QByteArray& eol);

// A revision appended to a PDF with a classic cross-reference table: a new
// information dictionary (title) and a table and trailer that point back to
// the previous one. Empty when the document's trailer cannot be read.
QByteArray appendPdfRevision(const QByteArray& pdf, const QByteArray& title);

// A small PDF written object by object with a correct cross-reference table:
// one empty page, the information dictionary `info` (its inner text, such
// as "/Title (Report)"), and, when `metadata` is set, a catalog with an XMP
// /Metadata stream as the first object, whose packet names `creatorTool`
// when it is not empty. The page's content stream holds `contentLines` text
// lines.
QByteArray buildSmallPdf(const QByteArray& info, bool metadata, int contentLines = 1,
                         const QByteArray& creatorTool = QByteArray());

} // namespace doctest
