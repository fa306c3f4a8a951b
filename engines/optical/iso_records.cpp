#include "engines/optical/iso_records.h"

#include <QStringDecoder>
#include <algorithm>
#include <ctime>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iso {

namespace {

// The length of a name of `n` units once ";<version>" (and a control
// character before it), or a last character below 32, is cut.
// `unit(i)` gives the name's i-th unit.
template <typename Unit> std::size_t withoutVersion(std::size_t n, Unit unit)
{
    if (n >= 2 && unit(n - 2) == u';') {
        std::size_t cut = n - 2;
        if (cut >= 1 && unit(cut - 1) < 32)
            --cut;
        return cut;
    }
    if (n >= 1 && unit(n - 1) < 32)
        return n - 1;
    return n;
}

// Widens bytes (Latin-1) to `to`, sixteen a step with SSE2 (every x86-64
// processor has it); true when every byte is below 0x80 (ASCII), which the
// Rock Ridge names need to know and costs nothing more to learn here.
bool putLatin1(char16_t* to, const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    std::uint8_t high = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero;
    const auto sixteen = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        any = _mm_or_si128(any, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 8), _mm_unpackhi_epi8(bytes, zero));
    };
    const auto eight = [&](std::size_t at) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at));
        any = _mm_or_si128(any, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(bytes, zero));
    };
    // The last step overlaps the one before rather than going unit by unit
    // (names are mostly a few dozen bytes): the units it writes again are
    // the same.
    if (n >= 16) {
        for (; i + 16 <= n; i += 16)
            sixteen(i);
        if (i < n)
            sixteen(n - 16);
        i = n;
    } else if (n >= 8) {
        eight(0);
        eight(n - 8);
        i = n;
    }
    if (_mm_movemask_epi8(any) != 0)
        high = 0x80;
#endif
    for (; i < n; ++i) {
        high |= p[i];
        to[i] = static_cast<char16_t>(p[i]);
    }
    return high < 0x80;
}

// Makes `text` n units long and gives them.
char16_t* unitsOf(QString& text, std::size_t n)
{
    text.resize(static_cast<qsizetype>(n));
    return reinterpret_cast<char16_t*>(text.data());
}

} // namespace

QString decodeName(std::span<const std::uint8_t> name, std::uint8_t kind)
{
    QString text;
    decodeNameInto(name, kind, text);
    return text;
}

void decodeNameInto(std::span<const std::uint8_t> name, std::uint8_t kind, QString& out)
{
    // The version is cut from the recorded units, so that the text is sized
    // once.
    if (kind == kJoliet) {
        const auto unit = [&name](std::size_t i) { return static_cast<char16_t>(name[2 * i] << 8 | name[2 * i + 1]); };
        const std::size_t n = withoutVersion(name.size() / 2, unit);
        char16_t* to = unitsOf(out, n);
        for (std::size_t i = 0; i < n; ++i)
            to[i] = unit(i);
    } else {
        const std::size_t n = withoutVersion(name.size(), [&name](std::size_t i) { return name[i]; });
        putLatin1(unitsOf(out, n), name.data(), n);
    }
}

QString decodeRockRidgeName(std::span<const std::uint8_t> bytes)
{
    QString text;
    decodeRockRidgeNameInto(bytes, text);
    return text;
}

void decodeRockRidgeNameInto(std::span<const std::uint8_t> bytes, QString& out)
{
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    // ASCII needs no decoder: widened as Latin-1, it is already the name.
    // UTF-8 never takes more UTF-16 units than bytes.
    char16_t* to = unitsOf(out, n);
    if (putLatin1(to, p, n))
        return;
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* end = decoder.appendToBuffer(
        reinterpret_cast<QChar*>(to), QByteArrayView(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)));
    if (decoder.hasError())
        putLatin1(to, p, n);
    else
        out.truncate(static_cast<qsizetype>(reinterpret_cast<const char16_t*>(end) - to));
}

namespace {

bool isSig(const std::uint8_t* p, char a, char b) { return p[0] == std::uint8_t(a) && p[1] == std::uint8_t(b); }

} // namespace

SystemUse walkSystemUse(std::span<const std::uint8_t> area, std::size_t skip, const ContinuationReader& readMore,
                        int maxContinuations)
{
    SystemUse out;
    walkSystemUse(out, area, skip, readMore, maxContinuations);
    return out;
}

void walkSystemUse(SystemUse& out, std::span<const std::uint8_t> area, std::size_t skip,
                   const ContinuationReader& readMore, int maxContinuations)
{
    // Every field afresh; the joined name keeps its buffer.
    std::vector<std::uint8_t> joined = std::move(out.joinedName);
    joined.clear();
    out = SystemUse{};
    out.joinedName = std::move(joined);
    std::vector<std::uint8_t> more;
    bool nameDone = false;
    bool namePart = false;
    for (int round = 0;; ++round) {
        bool haveCe = false;
        std::uint32_t ceSector = 0, ceOffset = 0, ceLength = 0;
        std::size_t pos = skip;
        bool stop = false;
        while (pos < area.size() && area.size() - pos >= 4) {
            const std::uint8_t* e = area.data() + pos;
            const std::size_t len = e[2];
            if (len < 4 || len > area.size() - pos)
                break;
            if (isSig(e, 'S', 'P') && len >= 7 && e[4] == 0xBE && e[5] == 0xEF) {
                out.sp = true;
                out.spSkip = e[6];
            } else if (isSig(e, 'R', 'R')) {
                out.rr = true;
            } else if (isSig(e, 'P', 'X')) {
                out.px = true;
            } else if (isSig(e, 'N', 'M') && len >= 5) {
                out.nm = true;
                const std::uint8_t flags = e[4];
                if (!nameDone) {
                    out.nameCurrent = flags & 0x02;
                    out.nameParent = flags & 0x04;
                    // The first part in the caller's area is read there; a
                    // second part, or one in a continuation area (read into
                    // a buffer of this call), joins a copy.
                    if (!namePart && round == 0) {
                        out.nameInArea = std::span<const std::uint8_t>(e + 5, len - 5);
                    } else {
                        if (!out.nameJoined) {
                            out.joinedName.assign(out.nameInArea.begin(), out.nameInArea.end());
                            out.nameJoined = true;
                        }
                        out.joinedName.insert(out.joinedName.end(), e + 5, e + len);
                    }
                    namePart = true;
                    if (!(flags & 0x01))
                        nameDone = true;
                }
            } else if (isSig(e, 'C', 'E') && len >= 28) {
                haveCe = true;
                ceSector = le32(e + 4);
                ceOffset = le32(e + 12);
                ceLength = le32(e + 20);
            } else if (isSig(e, 'C', 'L') && len >= 12) {
                out.cl = true;
                out.childLocation = le32(e + 4);
            } else if (isSig(e, 'R', 'E')) {
                out.re = true;
            } else if (isSig(e, 'S', 'T')) {
                stop = true;
                break;
            }
            pos += len;
        }
        if (stop || !haveCe || !readMore || round >= maxContinuations)
            break;
        // A continuation area lies inside one logical block.
        if (ceLength == 0 || ceOffset >= kSectorBytes || ceLength > kSectorBytes - ceOffset)
            break;
        more = readMore(ceSector, ceOffset, ceLength);
        if (more.empty())
            break;
        area = std::span<const std::uint8_t>(more);
        skip = 0;
    }
}

namespace {

std::uint8_t kindOfThirdRecord(std::span<const std::uint8_t> b, std::size_t second)
{
    const auto r2 = parseDirRecord(b, second);
    if (!r2)
        return kIso;
    const auto r3 = parseDirRecord(b, second + r2->length);
    if (!r3 || r3->nameLength == 0)
        return kIso;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < r3->nameLength; i += 2)
        zeros += r3->name[i] == 0;
    return zeros == r3->nameLength / 2u ? kJoliet : kIso;
}

// The "." and ".." records at the start of a directory.
bool dotRecords(std::span<const std::uint8_t> b, DirRecord& first, DirRecord& second)
{
    const auto dot = parseDirRecord(b, 0);
    const auto dotdot = dot ? parseDirRecord(b, dot->length) : std::nullopt;
    if (!dotdot)
        return false;
    first = *dot;
    second = *dotdot;
    return true;
}

} // namespace

int IsRootDirectorySector(std::span<const std::uint8_t> b, std::uint32_t sector, std::uint8_t* kind)
{
    DirRecord dot, dotdot;
    if (!dotRecords(b, dot, dotdot))
        return 0;
    const DirRecord* first = &dot;
    const DirRecord* second = &dotdot;
    if (first->extentLe != sector || first->extentBe != sector || second->extentLe != sector ||
        second->extentBe != sector)
        return 0;
    const bool lengths = (first->dataLe == first->dataBe && second->dataBe == second->dataLe) ||
                         (first->dataLe == second->dataLe && first->dataBe == second->dataBe);
    if (!lengths)
        return 0;
    if (kind)
        *kind = kindOfThirdRecord(b, first->length);
    return 1;
}

int IsDirectorySector(std::span<const std::uint8_t> b, std::uint32_t sector, std::uint32_t* length,
                      std::uint8_t* kind)
{
    DirRecord dot, dotdot;
    if (!dotRecords(b, dot, dotdot))
        return 0;
    const DirRecord* first = &dot;
    const DirRecord* second = &dotdot;
    if (first->extentLe != sector || first->extentBe != sector || second->extentLe != second->extentBe ||
        first->dataLe != first->dataBe || second->dataLe != second->dataBe)
        return 0;
    if (kind)
        *kind = kindOfThirdRecord(b, first->length);
    if (length)
        *length = first->dataLe;
    return 1;
}

std::vector<PathTableEntry> parsePathTable(std::span<const std::uint8_t> table, bool bigEndian, std::uint8_t kind,
                                           std::size_t maxRecords)
{
    std::vector<PathTableEntry> out;
    std::size_t pos = 0;
    while (out.size() < maxRecords && pos < table.size() && table.size() - pos >= 8) {
        const std::uint8_t* p = table.data() + pos;
        const std::size_t nameLength = p[0];
        if (nameLength == 0 || table.size() - pos - 8 < nameLength)
            break;
        PathTableEntry e;
        e.extent = bigEndian ? be32(p + 2) : le32(p + 2);
        e.parent = bigEndian ? be16(p + 6) : le16(p + 6);
        e.number = static_cast<std::uint16_t>(out.size() + 1);
        e.name = decodeName(std::span<const std::uint8_t>(p + 8, nameLength), kind);
        out.push_back(std::move(e));
        pos += 8 + nameLength + (nameLength % 2);
    }
    return out;
}

OpticalTime localRecordingTime(const std::uint8_t date[7])
{
    if (date[1] == 0 || date[2] == 0)
        return {};   // no time recorded
    // The recorded fields are local to the recorder, `date[6]` quarter hours
    // east of GMT: back to GMT, then to this machine's local time.
    std::tm t{};
    t.tm_year = date[0];
    t.tm_mon = date[1] - 1;
    t.tm_mday = date[2];
    t.tm_hour = date[3];
    t.tm_min = date[4];
    t.tm_sec = date[5];
    return localTimeOf(timegm(&t) - std::time_t{15 * 60} * static_cast<std::int8_t>(date[6]));
}

OpticalTime localTimeOf(std::time_t utc)
{
    std::tm local{};
    if (!localtime_r(&utc, &local))
        return {};
    OpticalTime out;
    out.hms = static_cast<std::uint32_t>(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
    out.dmy = static_cast<std::uint32_t>(local.tm_mday) * 1000000u + static_cast<std::uint32_t>(local.tm_mon + 1) * 10000u +
              static_cast<std::uint32_t>(local.tm_year + 1900);
    return out;
}

} // namespace iso
