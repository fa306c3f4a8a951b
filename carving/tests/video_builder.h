// Builders of the video carving tests: boxes and atoms of ISO base media and
// QuickTime files, a Canon-style "CNDA" EXIF block, MOI index files, RIFF
// chunks and ASF objects, for the layouts no tool writes on demand.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace videotest {

QByteArray Be16(std::uint16_t v);
QByteArray Be32(std::uint32_t v);
QByteArray Be64(std::uint64_t v);
QByteArray Le16(std::uint16_t v);
QByteArray Le32(std::uint32_t v);
QByteArray Le64(std::uint64_t v);

// A box: 32-bit size, type, body.
QByteArray Box(const char* type, const QByteArray& body);
// The header of a box with a 64-bit length (size field 1), without its body.
QByteArray LargeBoxHeader(const char* type, std::uint64_t length);
// An "ftyp" box with a major brand and compatible brands (4 characters each).
QByteArray Ftyp(const char* major, std::initializer_list<const char*> compatible);
// A version 0 movie header box with a time scale and a duration.
QByteArray Mvhd(std::uint32_t timeScale, std::uint32_t duration);
// A "CNDA" atom holding an EXIF JPEG whose first IFD has Make, Model and
// DateTime, little-endian ("II") or big-endian ("MM").
QByteArray CndaAtom(const QByteArray& model, const QByteArray& dateTime, bool bigEndian = false);
// A "udta" atom whose first child is a QuickTime title ("©nam") atom.
QByteArray TitleAtom(const QByteArray& title);

// A MOI index file of `length` bytes (the length field holds length - 2)
// recorded at the given time; the checks at 218 and 230 hold unless
// `mismatch`.
QByteArray Moi(std::uint32_t length, int year, int month, int day, int hour, int minute, int milliseconds,
               bool mismatch = false);

// A RIFF chunk (id, little-endian length, data; no pad byte).
QByteArray Chunk(const char* id, const QByteArray& data);
// An AVI file: RIFF header, a "hdrl" list with the main header (width and
// height) and a stream header with `handler`, then the given chunks.
QByteArray Avi(std::uint32_t width, std::uint32_t height, const char* handler, const QByteArray& chunks);

// ASF objects: GUID (text form), little-endian 64-bit size, body.
QByteArray AsfGuid(const char* text);
QByteArray AsfObject(const char* guid, const QByteArray& body);
// An ASF file: header object with file properties (file size), a codec list
// of `codecs` entries and, when title or author is not empty, a content
// description placed before the codec list; then a data object.
QByteArray Asf(int codecs, const QByteArray& title, const QByteArray& author, std::uint32_t dataBytes);

} // namespace videotest
