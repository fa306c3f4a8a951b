// Writes small files of the publishing, design, database, music and
// accounting formats from their published layouts (no Debian tool writes
// them). Each builder returns a whole file; the comments give the length a
// carve of it yields.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace appbuild {

// A zero-filled file of `size` bytes with fields put at offsets.
class File {
public:
    explicit File(std::uint64_t size, char fill = '\0');
    File& put(std::uint64_t at, const QByteArray& bytes);
    File& be16(std::uint64_t at, std::uint16_t v);
    File& le16(std::uint64_t at, std::uint16_t v);
    File& be32(std::uint64_t at, std::uint32_t v);
    File& le32(std::uint64_t at, std::uint32_t v);
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray hex(const char* text);   // "00 4D 4D" -> bytes

// QuarkXPress, early big-endian (version A/B): a block chain through
// `links` (00 00 or FF FF links) ending at `size` = chain end + 102,400.
QByteArray quarkMmEarly(bool ffLinks, std::uint64_t& size);
// Version 00 39 00 38: chain end + 20,480.
QByteArray quarkMmEarly39(bool viaFfLink, std::uint64_t& size);
// QuarkXPress, early little-endian.
QByteArray quarkIiEarly(std::uint64_t& size);
// Versions C, D, E: `g` at 1052, page `last`; `bigEndian` MM else II;
// `version` 'C', 'D' or 'E'; `onward` adds an FF link before the end page.
QByteArray quarkPages(bool bigEndian, char version, std::uint32_t g, std::uint32_t last, bool onward,
                      std::uint64_t& size, std::uint32_t endLink = 0);

// FreeHand: a header of `magic`, the offset field `field` at 8 and `marker`
// (may be empty) at `markerAt`; `length` bytes long.
QByteArray freeHand(const QByteArray& magic, std::uint32_t field, const QByteArray& marker, std::uint64_t markerAt,
                    std::uint64_t length);
// FreeHand 9 and later: the header at 0 or at 128, an "AG" record of
// length L = 500 at its offset; `size` = f + 116 (or 667) + 500.
QByteArray freeHandOther(bool at128, bool withAg, std::uint64_t& size);

// InDesign: the XMP packet ending at `packetEnd`; file padded to 4 KiB.
QByteArray inDesign(bool littleEndian, std::uint64_t packetEnd, bool endMarker, std::uint64_t& size);

// ClarisWorks: DSET, HDNI, a CHNK whose length precedes its tag, then ETBL.
QByteArray clarisWorks(std::uint64_t& size);
// ClarisWorks without ETBL; a CHNK whose length field holds `chunkLength`.
QByteArray clarisWorksNoEnd(std::uint32_t chunkLength);

QByteArray miniCad(bool bigEndian, bool firstMarker, std::uint64_t& size);
QByteArray vectorWorks(std::uint32_t length);

// FileMaker `version` 3, 5 or 7 with a block count (0: none stored).
QByteArray fileMaker(int version, std::uint32_t blocks);
// Finale: records of `lengths`, then the end mark.
QByteArray finale(bool bigEndian, const std::uint32_t* lengths, int count, std::uint64_t& size);
QByteArray encore(bool withOmsd, bool firstTagKnown, std::uint64_t& size);
QByteArray lotusNotes(std::uint32_t length);
// ProTools: block size 256, mark m at 256, v at 256 + 256 m; `w` = v.
QByteArray proTools(std::uint16_t m, std::uint16_t w, std::uint64_t& size);
QByteArray quickBooksBackup(const QByteArray& path, bool marker, std::uint64_t& size);
QByteArray quickBooksCompany(const QByteArray& name, std::uint64_t& size);
QByteArray quickBooksData(std::uint64_t& size);
QByteArray rps(std::uint32_t formLength);

} // namespace appbuild
