/*
 * Assembles small audio files and tags in memory, and edits existing ADTS and Ogg data in place.
 * Builders append fields in file order, with lengths taken from the finished parts, so a part is
 * complete before its header is written. The Ogg page builder and the vendor patch share one
 * checksum routine, which must run after the other bytes of the page are final.
 */
#include "audio_builder.h"

#include "core/byte_order.h"

namespace audiotest {

namespace {

QByteArray be32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(out.data()), v);
    return out;
}

QByteArray le32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(out.data()), v);
    return out;
}

std::uint8_t u8(const QByteArray& b, qsizetype i) { return static_cast<std::uint8_t>(b.at(i)); }

} // namespace

// Note numbers run on across tracks, four to a track, so no two tracks hold the same notes.
// Starting from 60, 17 tracks reach 127, the highest MIDI note. A name must stay below 128 bytes,
// because its length is written as a single byte.
QByteArray BuildMidi(const QList<QByteArray>& trackNames, bool emptyLastTrack)
{
    const auto tracks = static_cast<std::uint16_t>(trackNames.size() + (emptyLastTrack ? 1 : 0));
    QByteArray out = "MThd" + be32(6);
    out += QByteArray("\x00\x01", 2);
    out += static_cast<char>(tracks >> 8);
    out += static_cast<char>(tracks & 0xFF);
    out += QByteArray("\x00\x60", 2);
    int note = 60;
    for (const QByteArray& name : trackNames) {
        QByteArray events;
        if (!name.isEmpty())
            events += QByteArray("\x00\xFF\x03", 3) + static_cast<char>(name.size()) + name;
        for (int i = 0; i < 4; ++i, ++note) {
            events += QByteArray("\x00\x90", 2) + static_cast<char>(note) + '\x40';
            // The note ends 0x60 ticks later, one quarter note at the division set in the header.
            events += QByteArray("\x60\x80", 2) + static_cast<char>(note) + '\x40';
        }
        events += QByteArray("\x00\xFF\x2F\x00", 4);
        out += "MTrk" + be32(static_cast<std::uint32_t>(events.size())) + events;
    }
    // This track has no events, not even an end-of-track, but the header's track count includes
    // it.
    if (emptyLastTrack)
        out += "MTrk" + be32(0);
    return out;
}

// `headerBytes` is used only for .ra4 and must be at least 16, the bytes already written when the
// filler starts. Filler at offset n holds n & 0x7F, which makes a shifted copy show.
QByteArray BuildRealAudio(bool ra4, std::uint32_t headerBytes, const QByteArray& payload)
{
    QByteArray out("\x2E\x72\x61\xFD", 4);
    if (ra4) {
        out += QByteArray("\x00\x04\x00\x00", 4) + ".ra4" + be32(headerBytes - 16);
        while (static_cast<std::uint32_t>(out.size()) < headerBytes)
            out += static_cast<char>(out.size() & 0x7F);
    } else {
        out += QByteArray("\x00\x03\x00\x00", 4);
    }
    return out + "RaTC" + be32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// The size field covers the items and the footer but not the header: a five-byte title makes a
// 19-byte item, a size of 51 and a tag of 83 bytes. Bit 31 of the flags says that a header exists,
// and bit 29 marks the header itself.
QByteArray BuildApeTag(const QByteArray& title)
{
    const QByteArray item = le32(static_cast<std::uint32_t>(title.size())) + le32(0) + "Title" + '\0' + title;
    const auto size = static_cast<std::uint32_t>(item.size() + 32);   // items and footer
    const auto block = [&](std::uint32_t flags) {
        return "APETAGEX" + le32(2000) + le32(size) + le32(1) + le32(flags) + QByteArray(8, '\0');
    };
    return block(0xA0000000u) + item + block(0x80000000u);
}

QByteArray BuildId3v1(const QByteArray& title)
{
    QByteArray out = "TAG" + title.left(30);
    out += QByteArray(128 - out.size(), '\0');
    out[127] = '\xFF';   // genre: none
    return out;
}

// `frameBytes` is not derived from `header`; the caller must pass the length that the header
// implies, and at least 4.
QByteArray BuildMpegFrames(std::uint32_t header, std::uint32_t frameBytes, int count)
{
    QByteArray frame = be32(header) + QByteArray(static_cast<qsizetype>(frameBytes) - 4, '\0');
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

// Sets the ID bit in every frame header, stepping by frame length. It succeeds only when the last
// frame ends exactly at the end of the data; frames passed before a failure stay changed.
bool SetAdtsMpeg2Id(QByteArray& adts)
{
    qsizetype p = 0;
    while (p + 7 <= adts.size()) {
        // The mask leaves out the ID and protection bits, so frames of either MPEG version pass.
        if (u8(adts, p) != 0xFF || (u8(adts, p + 1) & 0xF6) != 0xF0)
            return false;
        adts[p + 1] = static_cast<char>(u8(adts, p + 1) | 0x08);
        // The 13-bit length is spread over three bytes and includes the header. For 371 the parts
        // are 0, 46 and 3: 46 x 8 + 3. A value below 7 cannot be a frame.
        const int length = ((u8(adts, p + 3) & 3) << 11) | (u8(adts, p + 4) << 3) | (u8(adts, p + 5) >> 5);
        if (length < 7)
            return false;
        p += length;
    }
    return p == adts.size();
}

std::uint32_t OggPageCrc(const QByteArray& page)
{
    std::uint32_t crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        // The checksum field counts as zero, so the result is the same whether or not it is
        // already filled in.
        const std::uint8_t byte = i >= 22 && i < 26 ? 0 : u8(page, i);
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int k = 0; k < 8; ++k)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

QByteArray BuildOggPage(std::uint32_t serial, std::uint32_t sequence, std::uint8_t flags, const QByteArray& packet)
{
    QByteArray table;
    qsizetype left = packet.size();
    // A packet ends with an entry below 255, so 600 bytes give 255, 255, 90, and 510 give 255,
    // 255, 0. The table length is one byte, which limits a packet to 65024 bytes.
    while (left >= 255) {
        table += '\xFF';
        left -= 255;
    }
    table += static_cast<char>(left);
    QByteArray page = QByteArray("OggS\0", 5) + static_cast<char>(flags) + QByteArray(8, '\0') + le32(serial) +
                      le32(sequence) + le32(0) + static_cast<char>(table.size()) + table + packet;
    const QByteArray crc = le32(OggPageCrc(page));
    page.replace(22, 4, crc);
    return page;
}

// Expects a page at offset 0 and changes the first page whose data begins with the comment header.
bool PatchVorbisVendor(QByteArray& ogg, const QByteArray& vendor)
{
    qsizetype page = 0;
    while (page >= 0 && page + 27 <= ogg.size()) {
        const int segments = u8(ogg, page + 26);
        qsizetype length = 27 + segments;
        for (int k = 0; k < segments; ++k)
            length += u8(ogg, page + 27 + k);
        const qsizetype packet = page + 27 + segments;
        if (ogg.mid(packet, 7) == QByteArray("\x03vorbis", 7)) {
            const std::uint32_t vendorLength = bytes::le32(reinterpret_cast<const std::uint8_t*>(ogg.constData()) + packet + 7);
            // Only a vendor of equal length fits: segment table, page length and later pages then
            // stay valid, and just this page's checksum has to be redone.
            if (vendorLength != static_cast<std::uint32_t>(vendor.size()))
                return false;
            ogg.replace(packet + 11, vendor.size(), vendor);
            ogg.replace(page + 22, 4, le32(OggPageCrc(ogg.mid(page, length))));
            return true;
        }
        page = ogg.indexOf("OggS", page + length);
    }
    return false;
}

} // namespace audiotest
