// Builders of the audio layouts no Debian tool writes (a MIDI file with
// track names, RealAudio, APE tags, hand-made MPEG frames and Ogg pages),
// and the patches the carving tests apply to files made by real encoders.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace audiotest {

// A standard MIDI file (format 1, 96 ticks per quarter note) with one track
// per entry: a track-name event first when the name is not empty, then a
// few notes. `emptyLastTrack` adds a last "MTrk" chunk of length 0.
QByteArray BuildMidi(const QList<QByteArray>& trackNames, bool emptyLastTrack = false);

// A RealAudio file: the ".ra" signature, version 4 with a header of
// `headerBytes` (".ra4" at 8), then the "RaTC" chunk holding `payload`;
// without ra4 the "RaTC" chunk stands at 8.
QByteArray BuildRealAudio(bool ra4, std::uint32_t headerBytes, const QByteArray& payload);

// An APEv2 tag (header, one Title item, footer) to append to a stream.
QByteArray BuildApeTag(const QByteArray& title);

// An ID3v1 tag: "TAG" and a 30-byte title field, 128 bytes in all.
QByteArray BuildId3v1(const QByteArray& title);

// `count` MPEG audio frames of the four header bytes given, each of
// `frameBytes` bytes, zero-filled after the header.
QByteArray BuildMpegFrames(std::uint32_t header, std::uint32_t frameBytes, int count);

// Sets the MPEG-2 identifier bit in every ADTS header of a stream written
// with MPEG-4 identifiers (frames walked by their frame-length fields).
// False when a frame header is not where the previous length points.
bool SetAdtsMpeg2Id(QByteArray& adts);

// The Ogg CRC of a page (its CRC field taken as zero).
std::uint32_t OggPageCrc(const QByteArray& page);
// One Ogg page holding `packet` whole (one segment run), with its CRC.
QByteArray BuildOggPage(std::uint32_t serial, std::uint32_t sequence, std::uint8_t flags, const QByteArray& packet);

// Replaces the vendor string of the Vorbis comment header of an Ogg file by
// a text of the same length and rewrites that page's CRC. False when the
// header or a vendor of that length is not found.
bool PatchVorbisVendor(QByteArray& ogg, const QByteArray& vendor);

} // namespace audiotest
