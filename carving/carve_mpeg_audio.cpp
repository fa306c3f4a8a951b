// MPEG audio (Layer III streams with their tags, frames of any layer ending
// in a tag) and AAC in ADTS framing: streams without a container, sized by
// walking their frames.
#include "carving/carve_media.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <cstring>
#include <optional>

namespace {

// Sample rates in Hz by version id (MPEG-2.5, reserved, MPEG-2, MPEG-1) and
// sample-rate index.
constexpr int kSampleRate[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// Bit rates in kbit/s by bit-rate index: MPEG-1 Layers I, II, III, then
// MPEG-2 and MPEG-2.5 Layer I and Layers II/III.
constexpr int kBitRate[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// The MP3 walk looks for its first frame within this many bytes.
constexpr std::uint64_t kMp3FirstWindow = 8 * 1024 * 1024;
// Shortest MP3 carved: anything of 512 KiB or less is rejected.
constexpr std::uint64_t kMp3MinimumEnd = 0x80000;
// Length an APE tag is taken to have when it carries no header of its own.
constexpr std::uint64_t kApeTagAssumedBytes = 486;
constexpr std::uint64_t kApeTagMaxBytes = 16 * 1024 * 1024;
constexpr std::uint64_t kId3v1Bytes = 128;
// Tags one tag scan passes (an APE tag, an ID3v1 tag, and some slack).
constexpr int kMaxTrailingTags = 8;

// Bytes of an MPEG audio frame: Layer I counts 4-byte slots; the Layer III
// frames of MPEG-2 and MPEG-2.5 hold half the samples of MPEG-1's.
std::uint64_t mpegFrameBytes(int version, int layer, int kbps, int rate, int padding)
{
    if (rate == 0)
        return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(kbps) * 1000;
    if (layer == 3)
        return (12 * bits / static_cast<std::uint64_t>(rate) + static_cast<std::uint64_t>(padding)) * 4;
    const std::uint64_t coefficient = layer == 1 && version != 3 ? 72 : 144;
    return coefficient * bits / static_cast<std::uint64_t>(rate) + static_cast<std::uint64_t>(padding);
}

// Length of the APE tag at index i: 32 + its size field when it starts with
// an APEv2 header, else the assumed length.
std::uint64_t apeTagBytes(media::LazyWindow& win, std::uint64_t i)
{
    const std::uint8_t* h = win.span(i, 32);
    if (h && std::memcmp(h, "APETAGEX", 8) == 0 && (bytes::le32(h + 20) & (1u << 29))) {
        const std::uint64_t size = bytes::le32(h + 12);
        if (size >= 32 && size <= kApeTagMaxBytes)
            return 32 + size;
    }
    return kApeTagAssumedBytes;
}

// The title of the APE tag at index i, empty when it has none: the value of
// the first item whose key is "title", "TITLE" or "Title".
QByteArray apeTitle(media::LazyWindow& win, std::uint64_t i, std::uint64_t tagBytes)
{
    const std::uint64_t searched = std::min(tagBytes, kApeTagAssumedBytes);
    for (std::uint64_t k = 6; k + 5 <= searched; ++k) {
        const std::uint8_t* key = win.span(i + k, 5);
        if (!key)
            break;
        if (std::memcmp(key, "title", 5) != 0 && std::memcmp(key, "TITLE", 5) != 0 &&
            std::memcmp(key, "Title", 5) != 0)
            continue;
        // The value follows the key and its zero; an APEv2 item gives its
        // value's length 8 bytes before the key.
        std::uint64_t max = 128;
        if (k >= 8 + 32)
            max = std::min<std::uint64_t>(max, win.le32(i + k - 8));
        std::uint64_t n = 0;
        while (n < max && win.has(i + k + 6 + n, 1))
            ++n;
        return media::TextUntilZero(win.span(i + k + 6, n), n, max);
    }
    return QByteArray();
}

// The tags after a stream at file offset `end`: APE and ID3v1 tags, each
// adding its length; a title or text replaces the hint. Returns whether a
// tag was found.
bool scanTrailingTags(media::LazyWindow& win, std::uint64_t& end, QString& hint)
{
    bool found = false;
    for (int n = 0; n < kMaxTrailingTags && !CarveStopRequested(); ++n) {
        if (win.matches(end, "APETAG", 6)) {
            const std::uint64_t length = apeTagBytes(win, end);
            const QByteArray title = apeTitle(win, end, length);
            if (!title.isEmpty())
                hint = QString::fromLatin1(title);
            end += length;
        } else if (win.matches(end, "TAG", 3)) {
            std::uint64_t n3 = 0;
            while (n3 < 125 && win.has(end + 3 + n3, 1))
                ++n3;
            hint = QString::fromLatin1(media::TextUntilZero(win.span(end + 3, n3), n3, 125));
            end += kId3v1Bytes;
        } else {
            break;
        }
        found = true;
    }
    return found;
}

// Whether the Layer III frame at pos carries the Xing or Info tag that an
// encoder writes in a stream's first frame (after the frame's side
// information).
bool carriesStreamTag(media::LazyWindow& win, std::uint64_t pos, int version, bool mono)
{
    const std::uint64_t at = pos + 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    return win.matches(at, "Xing", 4) || win.matches(at, "Info", 4);
}

bool isLayer3Sync(std::uint8_t b0, std::uint8_t b1, bool lsf)
{
    return b0 == 0xFF && (b1 == 0xFB || b1 == 0xFA || (lsf && (b1 == 0xF2 || b1 == 0xF3)));
}

} // namespace

bool RawFileSys::IsMpegAudioSync() const
{
    const std::uint32_t w = mpegHeaderWord;
    return (w & 0xFFE00000u) == 0xFFE00000u && ((w >> 19) & 3) != 1 && ((w >> 17) & 3) != 0 &&
           ((w >> 12) & 15) != 0 && ((w >> 12) & 15) != 15 && ((w >> 10) & 3) != 3 && (w & 3) != 2;
}

int RawFileSys::MpegAudioBitRate() const
{
    const std::uint32_t w = mpegHeaderWord;
    const int layer = static_cast<int>((w >> 17) & 3);   // 3 Layer I, 2 Layer II, 1 Layer III
    const int index = static_cast<int>((w >> 12) & 15);
    if (layer == 0)
        return 0;
    if (w & (1u << 19))
        return kBitRate[3 - layer][index];
    return kBitRate[layer == 3 ? 3 : 4][index];
}

bool RawFileSys::IsValidMp3Frame() const
{
    return std::memcmp(currentFrameFormat, previousFrameFormat, sizeof currentFrameFormat) == 0;
}

bool RawFileSys::CarveMp3(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    // The window is indexed by file offset; it is read as the walk goes.
    media::LazyWindow win(drive, start);
    if (!win.load(0, limits::kMaxCarveWalkBytes))
        return false;
    QString& hint = GlobalAppInstance().scan.NameHint;

    std::uint64_t pos = 0;        // file offset of the walk
    std::uint64_t end = 0;        // file offset reached by frames and tags
    std::uint64_t expected = 0;   // where the next frame should start (0: no frame yet)
    std::uint64_t frames = 0;
    std::uint64_t bitsPerSecond = 0;
    std::uint64_t lastLength = 0;
    int rateIndex = 0;
    bool rateKnown = false;
    bool skipCovered = false;
    std::memset(previousFrameFormat, 0, sizeof previousFrameFormat);

    if (win.matches(0, "ID3", 3)) {
        std::uint64_t tag = 0;
        for (int k = 6; k < 10; ++k)
            tag = (tag << 7) | (win.at(static_cast<std::uint64_t>(k)) & 0x7F);
        pos = end = tag + 10;
    }
    if (pos < kMp3FirstWindow && isLayer3Sync(win.at(pos), win.at(pos + 1), false)) {
        rateIndex = win.at(pos + 2) >> 4;
        rateKnown = true;
    }

    while (!CarveStopRequested()) {
        // Before the first frame the search covers the first window.
        if (expected == 0 && pos >= kMp3FirstWindow)
            break;
        // The header bytes at pos, and the byte after them when there is one.
        const std::uint8_t* h = win.span(pos, 5);
        const bool fifth = h != nullptr;
        if (!h && !(h = win.span(pos, 4)))
            break;
        if (!rateKnown && isLayer3Sync(h[0], h[1], true)) {
            rateIndex = h[2] >> 4;
            rateKnown = true;
        }
        // A frame of the walk's bit rate at pos, or one byte further.
        const bool here = isLayer3Sync(h[0], h[1], true) && (h[2] >> 4) == rateIndex;
        const bool next = !here && fifth && isLayer3Sync(h[1], h[2], false) && (h[3] >> 4) == rateIndex;
        // Past the last frame's end, where the next frame does not follow
        // it, the walk passes over a gap; another file starting there (the
        // next song after the slack of this one's last cluster) ends it,
        // even where frames of the same bit rate follow.
        if (expected != 0 && !(here && pos == expected) &&
            (media::StartsAnotherFile(*this, win, pos) || (next && media::StartsAnotherFile(*this, win, pos + 1))))
            break;
        if (next)
            ++pos;
        if (!here && !next) {
            if (expected != 0 && pos > expected && pos - expected > 512 + expected % 512)
                break;
            ++pos;
            continue;
        }

        const std::uint8_t b1 = win.at(pos + 1), b2 = win.at(pos + 2), b3 = win.at(pos + 3);
        const int version = (b1 >> 3) & 3;
        const int layer = (b1 >> 1) & 3;
        const int bitIndex = b2 >> 4;
        const int rateIdx = (b2 >> 2) & 3;
        const int padding = (b2 >> 1) & 1;
        const bool mono = (b3 >> 6) == 3;
        currentFrameFormat[0] = static_cast<std::uint8_t>(version);
        currentFrameFormat[1] = static_cast<std::uint8_t>(layer);
        currentFrameFormat[2] = static_cast<std::uint8_t>(rateIdx);
        currentFrameFormat[3] = mono ? 1 : 0;
        rateIndex = bitIndex;
        if (version == 1 || bitIndex == 0 || bitIndex == 15 || rateIdx == 3 || layer != 1)
            break;
        // A Xing or Info frame stands first in a stream: one met after this
        // stream's frames starts the next song.
        if (frames != 0 && carriesStreamTag(win, pos, version, mono))
            break;
        if (frames == 0)
            frames = 1;
        else if (IsValidMp3Frame())
            ++frames;

        // A Xing frame gives the length of the whole stream.
        const std::uint64_t xing = pos + (mono ? 21 : 36);
        if (version == 3 && win.matches(xing, "Xing", 4)) {
            end = pos + win.be32(xing + 12);
            ++frames;
            scanTrailingTags(win, end, hint);
            skipCovered = false;
            bitsPerSecond = 0;
            break;
        }

        const int kbps = kBitRate[version == 3 ? 2 : 4][bitIndex];
        const int rate = kSampleRate[version][rateIdx];
        const std::uint64_t length = rate != 0 ? mpegFrameBytes(version, 1, kbps, rate, padding) : lastLength;
        if (length == 0)
            break;
        lastLength = length;
        bitsPerSecond = static_cast<std::uint64_t>(kbps) * 1000;
        pos += length;
        end = pos;
        expected = pos;
        skipCovered = true;
        if (scanTrailingTags(win, end, hint))
            break;
        std::memcpy(previousFrameFormat, currentFrameFormat, sizeof previousFrameFormat);
    }

    if (frames == 0 || end <= kMp3MinimumEnd)
        return false;
    result->size = end;
    if (skip)
        *skip = skipCovered ? 1 : 0;
    if (bitsPerSecond != 0) {
        media::AppendDuration(hint, static_cast<std::int64_t>(end * 8 / bitsPerSecond), u"-");
        if (hint.isEmpty())
            hint = QString::number(start);
        else
            media::AppendStartSector(hint, start);
    }
    return true;
}

bool RawFileSys::CarveMpegAudioApe(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh, SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    media::LazyWindow win(drive, start);
    if (!win.load(0, limits::kMaxCarveWalkBytes))
        return false;
    QString& hint = GlobalAppInstance().scan.NameHint;

    std::uint64_t total = 0;
    std::uint64_t headers = 0;
    std::uint64_t lastLength = 0;
    while (!CarveStopRequested()) {
        const std::uint8_t* h = win.span(total, 4);
        if (!h)
            break;
        mpegHeaderWord = bytes::be32(h);
        if (!IsMpegAudioSync())
            break;
        ++headers;
        const int version = static_cast<int>((mpegHeaderWord >> 19) & 3);
        const int layer = static_cast<int>((mpegHeaderWord >> 17) & 3);
        const int rate = kSampleRate[version][(mpegHeaderWord >> 10) & 3];
        const int padding = static_cast<int>((mpegHeaderWord >> 9) & 1);
        std::uint64_t length = lastLength;
        if (rate != 0) {
            length = mpegFrameBytes(version, layer, MpegAudioBitRate(), rate, padding);
            lastLength = length;
        }
        if (length == 0)
            break;
        total += length;
    }
    const bool accepted = headers > 2;
    scanTrailingTags(win, total, hint);
    media::AppendStartSector(hint, start);
    if (!accepted)
        return false;
    result->size = total;
    if (skip)
        *skip = 1;
    return true;
}

bool RawFileSys::CarveAac(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = 4 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, windowBytes) || CarveStopRequested())
        return false;

    // Header words of mono AAC LC at 22,050 or 8,000 Hz without CRC; the
    // one at offset 0 was matched by the signature.
    std::uint64_t e = 4;
    std::uint64_t lastHeader = 0;
    bool found = false;
    std::uint64_t size = 0;
    // The frame length of the header word at index i of the window, 0 when
    // it cannot be read.
    const auto frameLengthAt = [&win](std::uint64_t i) -> std::uint64_t {
        if (!win.has(i, 6))
            return 0;
        return ((win.at(i + 3) & 3u) << 11) | (static_cast<std::uint64_t>(win.at(i + 4)) << 3) | (win.at(i + 5) >> 5);
    };
    // Where the last header's frame ends, 0 when its length is not plausible.
    std::uint64_t lastFrameEnd = frameLengthAt(0) >= 7 ? frameLengthAt(0) : 0;
    // The bytes of a gap between the last frame's end and a header found
    // further on, read only when there is one.
    std::optional<media::LazyWindow> gap;
    for (;;) {
        if (e > limits::kMaxCarveWalkBytes || !win.load(e, windowBytes)) {
            size = e;
            break;
        }
        const std::uint8_t* b = win.data();
        const std::uint64_t n = win.size();
        std::uint64_t p = e - win.base();
        bool hit = false;
        for (; p + 4 < n; ++p) {
            if (b[p] == 0xFF && b[p + 1] == 0xF9 && (b[p + 2] == 0x5C || b[p + 2] == 0x6C) && b[p + 3] == 0x40) {
                hit = true;
                break;
            }
        }
        if (!hit) {
            size = e;
            break;
        }
        const std::uint64_t header = win.base() + p;
        // Frames follow one another; a header found past the end of the
        // last frame lies beyond a gap, and another file starting in that
        // gap (the next stream after the slack of this one's last cluster)
        // ends the walk.
        if (lastFrameEnd != 0 && header > lastFrameEnd) {
            if (!gap) {
                gap.emplace(drive, start);
                gap->load(0, limits::kMaxCarveWalkBytes);
            }
            bool another = false;
            for (std::uint64_t at = lastFrameEnd; at <= header && !another; ++at)
                another = media::StartsAnotherFile(*this, *gap, at);
            if (another) {
                size = lastFrameEnd;
                break;
            }
        }
        const std::uint64_t length = frameLengthAt(p);
        lastFrameEnd = length >= 7 ? header + length : 0;
        lastHeader = header;
        e = lastHeader + 4;
        found = true;
        if (CarveStopRequested())
            return false;
    }
    // The last frame ends where its header's frame length says.
    std::uint64_t frameBytes = 0;
    if (found && win.load(lastHeader, windowBytes)) {
        const std::uint64_t i = lastHeader - win.base();
        if (win.has(i, 6))
            frameBytes = ((win.at(i + 3) & 3u) << 11) | (static_cast<std::uint64_t>(win.at(i + 4)) << 3) |
                         (win.at(i + 5) >> 5);
    }
    if (!found)
        return false;
    result->size = frameBytes >= 7 ? lastHeader + frameBytes : size + 1024;
    if (skip)
        *skip = 1;
    return true;
}
