/*
 * These functions turn typed text and picked files into the parts of a file signature. For typed
 * input, DecodeHeaderText relies on IsHeaderTextInvalid having accepted the text, while
 * SizeTextToKb leaves the final range check to its caller. For samples, FilterSampleFiles grows
 * the caller's list, ReadSampleHeads reduces those files to fixed-size heads, and
 * FindCommonSignature searches the heads for a shared window, counting with CountMatchingHeads.
 * Nothing is kept between calls; the sample list and the results belong to the caller.
 */
#include "settings/signature_derivation.h"

#include "settings/signature_catalogue.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace sigforms {

namespace {

// Compares ASCII ranges, so digits of other scripts that Unicode also calls digits are refused.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Needs a character that isHexDigit accepts; anything that is neither 0-9 nor A-F is computed as
// lower case.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return u - 'a' + 10;
}

// The path by which two choices of one file compare equal.
QString identity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, and two missing files must not
    // compare equal through it.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool IsHeaderTextInvalid(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const bool separator = i % 3 == 2;
        if (separator ? text[i] != u' ' : !isHexDigit(text[i]))
            return true;
    }
    // A text ends after a group's second digit or after the space that
    // follows it; ending on a group's first digit leaves the byte half
    // written.
    return n % 3 == 1;
}

QByteArray DecodeHeaderText(const QString& text)
{
    QByteArray bytes;
    // Each group starts three characters after the last: "FF D8" is read at 0 and 3, and FF
    // becomes 15 * 16 + 15 = 255.
    for (qsizetype at = 0; at < text.size() && bytes.size() < 8; at += 3) {
        int value = 0;
        for (qsizetype i = at; i < at + 2 && i < text.size() && isHexDigit(text[i]); ++i)
            value = value * 16 + hexValue(text[i]);
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

std::uint64_t SizeTextToKb(const QString& text, bool megabytes)
{
    bool ok = false;
    const std::uint64_t value = text.toULongLong(&ok, 10);
    if (!ok)
        return 0;
    // A KB value is not capped here, so it may exceed the maximum.
    if (!megabytes)
        return value;
    if (value > kMaxSignatureSizeKb / 1024)
        return kMaxSignatureSizeKb + 1;   // out of range, whatever the product would be
    return value * 1024;
}

QString FileExtension(const QString& path)
{
    // Taking the file name first keeps a dot in a folder name from counting.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QStringList FilterSampleFiles(QStringList& samples, const QStringList& chosen, RejectFlags& flags)
{
    flags = {};
    QStringList known;
    known.reserve(samples.size());
    for (const QString& s : samples)
        known.append(identity(s));

    QStringList accepted;
    // Fixed before anything is taken, because take() appends to `samples`.
    const bool haveReference = !samples.isEmpty();
    const QString reference = haveReference ? FileExtension(samples.front()) : QString();

    // Tests one path; `extensionOk` is the pass's own extension rule.
    const auto take = [&](const QString& path, bool extensionOk) {
        const QFileInfo info(path);
        const bool bundle = info.isBundle();
        const bool inList = known.contains(identity(path));
        const bool small = info.size() < kMinSampleBytes;
        // The flags are set independently, so one file can report several reasons.
        if (!extensionOk)
            flags.extensionMismatch = true;
        if (inList)
            flags.alreadyInList = true;
        if (small && !bundle)
            flags.tooSmall = true;
        if (bundle)
            flags.bundle = true;
        if (!extensionOk || inList || small || bundle || !info.isFile())
            return false;
        samples.append(path);
        // Recorded at once, so the same file chosen twice in one batch is refused the second time.
        known.append(identity(path));
        accepted.append(path);
        return true;
    };

    qsizetype first = 0;
    for (; first < chosen.size(); ++first) {
        const QString& path = chosen[first];
        if (take(path, !haveReference || FileExtension(path) == reference))
            break;
    }
    if (first == chosen.size())
        return accepted;
    const QString batchExtension = FileExtension(chosen[first]);
    for (qsizetype i = first + 1; i < chosen.size(); ++i)
        take(chosen[i], FileExtension(chosen[i]).compare(batchExtension, Qt::CaseInsensitive) == 0);
    return accepted;
}

bool ReadFileHead(const QString& path, std::uint8_t* buffer, int count)
{
    std::memset(buffer, 0, static_cast<std::size_t>(count));
    // Samples are only read: a sample on a read-only medium or of another
    // user works as well as one the user may change.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qint64 done = 0;
    // A single read may return fewer bytes than asked for.
    while (done < count) {
        const qint64 n = file.read(reinterpret_cast<char*>(buffer) + done, count - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done < count) {
        std::memset(buffer, 0, static_cast<std::size_t>(count));
        return false;
    }
    return true;
}

std::vector<SampleHead> ReadSampleHeads(const QStringList& paths)
{
    std::vector<SampleHead> heads;
    heads.reserve(static_cast<std::size_t>(paths.size()));
    std::array<std::uint8_t, kSampleReadBytes> buffer{};
    for (const QString& path : paths) {
        // Unreadable samples are skipped, so positions in the result need not match those in
        // `paths`.
        if (!ReadFileHead(path, buffer.data(), kSampleReadBytes))
            continue;
        SampleHead head{};
        std::copy_n(buffer.begin(), kSampleHeadBytes, head.begin());
        heads.push_back(head);
    }
    return heads;
}

// The caller keeps offset + length within kSampleHeadBytes.
int CountMatchingHeads(const std::vector<SampleHead>& heads, const std::uint8_t* window, std::size_t first, int offset,
                       int length)
{
    int count = 0;
    for (std::size_t k = first; k < heads.size(); ++k)
        if (std::memcmp(heads[k].data() + offset, window, static_cast<std::size_t>(length)) == 0)
            ++count;
    return count;
}

bool FindCommonSignature(const std::vector<SampleHead>& heads, CommonSignature& found)
{
    found = {};
    if (heads.empty())
        return false;
    // At least one head: a window is always its own reference's.
    const int threshold = std::max(1, static_cast<int>(heads.size() * kSharePercent / 100));
    // Counting from k on loses nothing: a window shared with an earlier head was already tried
    // there with a higher count. With 10 heads the threshold is 7, so k = 3 is the last that can
    // succeed.
    for (std::size_t k = 0; k < heads.size(); ++k) {
        for (int length = 8; length >= 3; --length) {
            for (int offset = 0; offset <= kSampleHeadBytes - length; ++offset) {
                const std::uint8_t* window = heads[k].data() + offset;
                if (std::all_of(window, window + length, [](std::uint8_t b) { return b == 0; }))
                    continue;
                if (CountMatchingHeads(heads, window, k, offset, length) >= threshold) {
                    std::copy_n(window, length, found.bytes.begin());
                    found.offset = offset;
                    found.length = length;
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace sigforms
