// The rules behind the two add forms of the file-type page, without widgets:
// the manual form's header text and size fields, and the sample-based form's
// choice of sample files and its search for the signature they share.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace sigforms {

// ---- Manual form --------------------------------------------------------

// The header field holds hexadecimal digits and spaces, at most 23
// characters: two-digit groups separated by single spaces ("FF D8 FF E0").
// Characters at positions 2, 5, 8, ... must be spaces, all others digits; the
// text may end with one space after its last group. An empty text is not
// judged here (the empty-field check reports it).
//
// A last group of a single digit ("FF F") is refused: it would stand for a
// byte whose value the user did not write (F0 or 0F), and a signature that
// is wrong in one byte carves nothing or the wrong files.
bool IsHeaderTextInvalid(const QString& text);

// The bytes of a header text that IsHeaderTextInvalid accepts: one byte per
// group, at most 8.
QByteArray DecodeHeaderText(const QString& text);

// A size field's text in KB: an unsigned decimal number (0 when the text is
// not one), times 1024 when `megabytes`. The range is checked before the
// multiplication, in 64 bits: a number of MB above what 2048 MB allows gives
// a value above kMaxSignatureSizeKb rather than a product that wraps into
// the allowed range.
std::uint64_t SizeTextToKb(const QString& text, bool megabytes);

// ---- Sample-based form --------------------------------------------------

// The bytes of a sample that the search looks at, and how many bytes of a
// sample are read.
constexpr int kSampleHeadBytes = 16;
constexpr int kSampleReadBytes = 100;
// Fewer samples than this are not enough to derive a signature.
constexpr int kMinSamples = 10;
// Samples smaller than this are refused.
constexpr qint64 kMinSampleBytes = 256;
// The percentage of samples that must share a window.
constexpr int kSharePercent = 70;

using SampleHead = std::array<std::uint8_t, kSampleHeadBytes>;

// The text after the last dot of the path's file name ("" without a dot).
QString FileExtension(const QString& path);

// Why chosen files were not taken, set by FilterSampleFiles.
struct RejectFlags {
    bool extensionMismatch = false;
    bool alreadyInList = false;
    bool tooSmall = false;
    bool bundle = false;
};

// Takes the acceptable files of `chosen` (in their order) into `samples`
// and returns them. The extension rule: while `samples` is empty the first
// acceptable file sets the extension; otherwise a file must have exactly the
// extension of the first sample (letter case counts) to be the first one
// taken from this batch; the rest of the batch is compared with that file's
// extension ignoring case. A file is taken when it is a regular file of at
// least 256 bytes that is not in `samples` yet (compared by canonical path).
QStringList FilterSampleFiles(QStringList& samples, const QStringList& chosen, RejectFlags& flags);

// Reads the first `count` bytes of a file opened read-only; false when the
// file cannot be opened or holds fewer than `count` bytes (the buffer is then
// zero-filled).
bool ReadFileHead(const QString& path, std::uint8_t* buffer, int count);

// The first 16 bytes of every readable sample, in order.
std::vector<SampleHead> ReadSampleHeads(const QStringList& paths);

// How many heads from `first` on hold `window` (`length` bytes) at `offset`.
int CountMatchingHeads(const std::vector<SampleHead>& heads, const std::uint8_t* window, std::size_t first, int offset,
                       int length);

struct CommonSignature {
    std::array<std::uint8_t, 8> bytes{};   // zero after `length`
    int offset = 0;   // 0 .. 13
    int length = 0;   // 3 .. 8
};

// The first window, taken from the heads in order, that floor(n x 70 / 100)
// of the heads share: for each head as the reference, window lengths 8 down
// to 3, offsets from 0 up; a window of zero bytes only is never taken; only
// the reference head and the heads after it are counted. False when no
// window is shared often enough.
bool FindCommonSignature(const std::vector<SampleHead>& heads, CommonSignature& found);

} // namespace sigforms
