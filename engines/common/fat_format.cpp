/*
 * Turns bytes the caller has already read into FAT12/16/32 facts: entry values, cluster chains,
 * plausibility verdicts and file names. The FAT type passed in selects the entry width and the
 * marker values. FollowChain steps from cluster to cluster through ReadFatEntry, which locates an
 * entry with FatEntryOffset, while a ClusterSeenSet breaks loops. For file contents,
 * ProbeTypeForExtension turns an extension into a type number and ProbeMatches tests a sector
 * against it. Functions that take a bare sector or entry pointer get no length, so the caller must
 * supply the full 512 or 32 bytes.
 */
#include "engines/common/fat_format.h"

#include "core/limits.h"
#include "core/sector_access.h"

#include <algorithm>
#include <cstring>

namespace fat {

std::uint64_t Geometry::fatEntryCount() const
{
    switch (fatType) {
    // A 512-byte sector holds 341 and a third 12-bit entries; the third is dropped per sector, so
    // 3 sectors count as 1023 although 1024 entries fit.
    case kFat12:
        return static_cast<std::uint64_t>(sectorsPerFat) * 341;
    case kFat32:
        return static_cast<std::uint64_t>(sectorsPerFat) * 128;
    default:
        return static_cast<std::uint64_t>(sectorsPerFat) * 256;
    }
}

bool GeometryPlausible(const Geometry& g)
{
    if (g.fatType > kFat32 || g.rootDirSectors > kMaxRootDirSectors)
        return false;
    // Passing this switch also rules out zero, so a plausible geometry can be divided by its
    // cluster size.
    switch (g.sectorsPerCluster) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
        break;
    default:
        return false;
    }
    if (g.fatType == kFat32 && (g.sectorsPerFat <= 266 || g.rootCluster < 2))
        return false;
    if (g.fatType == kFat32 && g.sectorsPerFat > limits::kMaxFat32SectorsPerFat)
        return false;
    // With the FAT32 rule above, the two types cannot overlap: FAT16 takes up to 265 sectors per
    // FAT, FAT32 starts at 267, and 266 is refused for both.
    if (g.fatType == kFat16 && g.sectorsPerFat >= 266)
        return false;
    // The division rounds down: a volume of 20485 sectors allows at most 2047 sectors per FAT, and
    // a volume of fewer than 10 sectors always fails.
    if (g.sectorsPerFat >= g.volumeSectorCount / 10)
        return false;
    return true;
}

std::uint32_t EndOfChain(std::uint8_t fatType)
{
    switch (fatType) {
    case kFat12:
        return 0xFF8;
    case kFat32:
        return 0x0FFFFFFF;
    default:
        return 0xFFF8;
    }
}

std::uint32_t BadClusterValue(std::uint8_t fatType)
{
    switch (fatType) {
    case kFat12:
        return 0xFF7;
    case kFat32:
        return 0x0FFFFFF7;
    default:
        return 0xFFF7;
    }
}

bool HasMediaSignature(const std::uint8_t* s)
{
    return StartsWithFatMedia(s);
}

std::uint64_t FatEntryOffset(std::uint8_t fatType, std::uint64_t n)
{
    switch (fatType) {
    case kFat12:
        // Multiplying before halving keeps the half byte of odd entries: entry 5 starts in the
        // middle of byte 7, and 5 * 3 / 2 gives 7.
        return n * 3 / 2;
    case kFat32:
        return n * 4;
    default:
        return n * 2;
    }
}

// The bounds tests ask for the entry's last byte, so an entry cut off by the end of the buffer is
// refused as a whole. On false, value is left untouched.
bool ReadFatEntry(const std::uint8_t* fat, std::size_t fatBytes, std::uint8_t fatType, std::uint64_t n,
                  std::uint32_t& value)
{
    const std::uint64_t off = FatEntryOffset(fatType, n);
    switch (fatType) {
    case kFat12: {
        if (off + 1 >= fatBytes)
            return false;
        const std::uint32_t w = static_cast<std::uint32_t>(fat[off] | (fat[off + 1] << 8));
        // Two entries share three bytes. With bytes 21 43 65, entry 0 reads the word 0x4321 and
        // keeps the low 12 bits, 0x321; entry 1 reads 0x6543 from byte 1 and keeps the high 12
        // bits, 0x654.
        value = (n & 1) ? (w >> 4) : (w & 0xFFF);
        return true;
    }
    case kFat32:
        if (off + 3 >= fatBytes)
            return false;
        // The top four bits of a FAT32 entry are reserved and not part of the cluster number, so
        // they are masked off: 0xF0000003 reads as 3. Each byte is widened to unsigned first so
        // that the shift by 24 cannot run into the sign bit of an int.
        value = (static_cast<std::uint32_t>(fat[off]) | (static_cast<std::uint32_t>(fat[off + 1]) << 8) |
                 (static_cast<std::uint32_t>(fat[off + 2]) << 16) | (static_cast<std::uint32_t>(fat[off + 3]) << 24)) &
                0x0FFFFFFF;
        return true;
    default:
        if (off + 1 >= fatBytes)
            return false;
        value = static_cast<std::uint32_t>(fat[off] | (fat[off + 1] << 8));
        return true;
    }
}

bool ClusterSeenSet::insert(std::uint32_t cluster)
{
    // An empty bitset means the set is still in its list phase, where a linear search over at most
    // 64 clusters is enough.
    if (m_bits.empty()) {
        if (std::find(m_list.begin(), m_list.end(), cluster) != m_list.end())
            return false;
        if (m_list.size() < kListMax) {
            m_list.push_back(cluster);
            return true;
        }
        // The 65th distinct cluster triggers the move to the bitset. The extra word gives the
        // limit itself a bit (limit 64 needs word 1) and keeps the bitset non-empty even for limit
        // 0, so the list phase cannot come back.
        m_bits.assign(static_cast<std::size_t>(m_limit) / 64 + 1, 0);
        // The list accepts clusters above the limit, and these must be skipped here or they would
        // write past the bitset. The cluster that caused the move is not in the list; it is added
        // by the code below.
        for (std::uint32_t c : m_list)
            if (c <= m_limit)
                m_bits[c / 64] |= 1ull << (c % 64);
        m_list.clear();
    }
    if (cluster > m_limit)
        return true;   // outside the range the walkers accept; never stored
    // Cluster 130, for example, is bit 2 of word 2.
    std::uint64_t& word = m_bits[cluster / 64];
    const std::uint64_t bit = 1ull << (cluster % 64);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

// The result is whatever could be followed; the caller is not told why the chain ended. Entries 5
// to 6, 6 to 7 and 7 back to 5 give 5, 6, 7.
std::vector<std::uint32_t> FollowChain(const std::uint8_t* fat, std::size_t fatBytes, std::uint8_t fatType,
                                       std::uint32_t clusterCount, std::uint32_t first)
{
    std::vector<std::uint32_t> chain;
    ClusterSeenSet seen(clusterCount);
    const std::uint32_t eoc = EndOfChain(fatType);
    std::uint32_t c = first;
    // clusterCount is used as the highest cluster number accepted, not as a quantity. This bound
    // also stops at the bad-cluster value, which lies below the end-of-chain value, as long as
    // clusterCount is smaller than it.
    while (c >= 2 && c < eoc && c <= clusterCount) {
        if (!seen.insert(c))
            break;
        // The cluster is kept before its entry is read, so a null FAT or an entry past the end
        // still yields a chain that includes this cluster.
        chain.push_back(c);
        std::uint32_t next = 0;
        if (!fat || !ReadFatEntry(fat, fatBytes, fatType, c, next))
            break;
        c = next;
    }
    return chain;
}

std::uint32_t CountBadEntriesInSector(const std::uint8_t* s, std::uint8_t fatType, std::uint64_t highestPlausible)
{
    std::uint32_t bad = 0;
    const std::uint32_t eoc = EndOfChain(fatType);
    // Both bounds are exclusive. A free entry (0) is never counted, but the bad-cluster value is
    // when it exceeds highestPlausible: for FAT16 with 5000 as the highest, 0x2000 and 0xFFF7
    // count, 0xFFF8 does not.
    const auto judge = [&](std::uint32_t v) {
        if (v > highestPlausible && v < eoc)
            ++bad;
    };
    switch (fatType) {
    case kFat32:
        for (std::uint32_t i = 0; i < kSector; i += 4)
            judge((static_cast<std::uint32_t>(s[i]) | (static_cast<std::uint32_t>(s[i + 1]) << 8) |
                   (static_cast<std::uint32_t>(s[i + 2]) << 16) | (static_cast<std::uint32_t>(s[i + 3]) << 24)) &
                  0x0FFFFFFF);
        break;
    case kFat16:
        for (std::uint32_t i = 0; i < kSector; i += 2)
            judge(static_cast<std::uint32_t>(s[i] | (s[i + 1] << 8)));
        break;
    // Unlike in the other switches here, the default is FAT12. It judges 511 overlapping values,
    // against 256 for FAT16 and 128 for FAT32, so counts of different types do not compare
    // directly.
    default:
        // 12-bit entries straddle sectors; every byte offset is judged.
        for (std::uint32_t i = 0; i + 1 < kSector; ++i)
            judge(static_cast<std::uint32_t>(s[i] | (s[i + 1] << 8)) & 0xFFF);
        break;
    }
    return bad;
}

// The raw bytes are compared, so the reserved top bits of FAT32 entries must match too. A sector
// of zeros also passes.
bool SectorFilledWithOneValue(const std::uint8_t* s, std::uint8_t fatType)
{
    const std::uint32_t width = fatType == kFat32 ? 4 : 2;
    for (std::uint32_t i = width; i < kSector; i += width)
        if (std::memcmp(s, s + i, width) != 0)
            return false;
    return true;
}

// --- Directory entries -------------------------------------------------------

QString ShortName(const std::uint8_t* e)
{
    // Byte 12: 0x08 base in lower case, 0x10 extension in lower case.
    const bool lowerBase = e[12] & 0x08;
    const bool lowerExt = e[12] & 0x10;
    const auto ch = [](std::uint8_t b, bool lower) {
        QChar c = (b == '/') ? QChar(u'-') : QChar(static_cast<char16_t>(b));
        return lower ? c.toLower() : c;
    };
    QString name;
    for (int i = 0; i < 8; ++i) {
        std::uint8_t b = e[i];
        if (b == ' ')
            break;
        if (i == 0 && b == kDeletedMark) {
            name.append(u'X');
            continue;
        }
        name.append(ch(b, lowerBase));
    }
    if (name.isEmpty())
        return name;
    QString ext;
    for (int i = 8; i < 11; ++i) {
        if (e[i] == ' ')
            break;
        ext.append(ch(e[i], lowerExt));
    }
    if (!ext.isEmpty())
        name += u'.' + ext;
    return name;
}

void AppendLongNameUnits(const std::uint8_t* e, std::u16string& out)
{
    // The gaps in the offsets are the attribute, type and checksum bytes (11 to 13) and the
    // cluster field (26 and 27). Long-name entries lie on disk last part first, so calling this
    // backwards from the short entry collects the units in reading order.
    static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int off : kOffsets)
        out.push_back(static_cast<char16_t>(e[off] | (e[off + 1] << 8)));
}

QString LongNameFromUnits(const std::u16string& units)
{
    // Cutting at the terminator also drops the 0xFFFF padding after it. A name that exactly fills
    // its entries, such as one of 13 units, has no terminator, and then all units are used.
    const std::size_t end = units.find(u'\0');
    const std::size_t n = end == std::u16string::npos ? units.size() : end;
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(n));
}

bool IsDotEntry(const std::uint8_t* e)
{
    return std::memcmp(e, ".       ", 8) == 0;
}

bool IsDotDotEntry(const std::uint8_t* e)
{
    return std::memcmp(e, "..      ", 8) == 0;
}

// These two look at single bytes and ignore the blank padding, so they are looser than IsDotEntry
// and IsDotDotEntry.
bool HasDotEntries(const std::uint8_t* s) { return s[0] == '.' && s[32] == '.'; }
bool HasDotAndDotDot(const std::uint8_t* s) { return s[0] == '.' && s[32] == '.' && s[33] == '.'; }

// The result is a view into name, which must outlive it. "a.tar.gz" gives "gz", and a name ending
// in a dot gives an empty view.
QStringView NameExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return QStringView(name).mid(dot + 1);
}

namespace {

// The type number ties an extension to its case in ProbeMatches, so the table and that switch must
// change together. Extensions with the same signature test may share a number.
struct ExtensionType {
    const char* ext;
    int type;
};

constexpr ExtensionType kProbeExtensions[] = {
    {"doc", 0},   {"xls", 0},   {"ppt", 0},   {"docx", 1},  {"xlsx", 1},  {"pptx", 1},  {"pdf", 2},
    {"mp4", 3},   {"mpg", 4},   {"mpeg", 4},  {"mov", 5},   {"avi", 6},   {"jpg", 7},   {"jpeg", 7},
    {"zip", 8},   {"mp3", 9},   {"crw", 10},  {"orf", 11},  {"raf", 12},  {"mrw", 13},  {"x3f", 14},
    {"bmp", 15},  {"gif", 16},  {"png", 17},  {"xcf", 18},  {"pat", 19},  {"psp", 20},  {"raw", 21},
    {"wav", 22},  {"aiff", 23}, {"aif", 23},  {"rps", 24},  {"midi", 25}, {"mid", 25},  {"m4a", 26},
    {"au", 27},   {"ogg", 28},  {"wma", 29},  {"aac", 30},  {"rfl", 31},  {"rns", 32},  {"ra", 33},
    {"rm", 34},   {"wmv", 35},  {"m4v", 36},  {"3gp", 37},  {"mxf", 38},  {"mkv", 39},  {"mts", 40},
    {"divx", 41}, {"ogm", 42},  {"moi", 43},  {"vob", 44},  {"rtf", 45},  {"fla", 46},  {"psd", 47},
    {"ai", 48},   {"eps", 49},  {"indd", 50}, {"swf", 51},  {"rar", 52},  {"html", 53}, {"dng", 54},
    {"ps", 55},   {"mus", 56},  {"nsf", 57},  {"pmd", 58},  {"ptf", 59},  {"mos", 60},  {"mef", 61},
    {"nef", 62},  {"cr2", 63},  {"sr2", 64},  {"srf", 65},  {"k25", 66},  {"kdc", 67},  {"dcr", 68},
    {"pef", 69},  {"tiff", 70}, {"tif", 70},  {"arw", 71},
};

// Without len the pattern ends at its first zero byte. Patterns containing zeros must pass their
// length: "MM\0*" would otherwise test only "MM", and "\0MRM" would match anything.
bool at(const std::uint8_t* s, int off, const char* text, int len = -1)
{
    const int n = len < 0 ? static_cast<int>(std::strlen(text)) : len;
    return std::memcmp(s + off, text, static_cast<std::size_t>(n)) == 0;
}

bool tiffHeader(const std::uint8_t* s) { return at(s, 0, "MM\0*", 4) || at(s, 0, "II*\0", 4); }

} // namespace

int ProbeTypeForExtension(QStringView extension)
{
    // The table has no extension longer than four characters; a longer row would need this limit
    // raised to be found.
    if (extension.isEmpty() || extension.size() > 4)
        return -1;
    for (const ExtensionType& row : kProbeExtensions)
        if (extension.compare(QLatin1StringView(row.ext), Qt::CaseInsensitive) == 0)
            return row.type;
    return -1;
}

// The furthest byte read is 218, for type 40. An unknown type, including the -1 of
// ProbeTypeForExtension, gives false, the same answer as a signature that does not match.
bool ProbeMatches(int type, const std::uint8_t* s)
{
    switch (type) {
    case 0:
        return at(s, 0, "\xD0\xCF\x11\xE0");
    case 1:
        return at(s, 0, "PK\x03\x04");
    case 2:
        return at(s, 0, "%PDF");
    case 3:
    case 5: {
        // The first four bytes of such a file are the box size, so the box name is looked for at
        // byte 4. Several boxes may come first, not just "ftyp".
        static const char* kBoxes[] = {"moov", "pdin", "moof", "mfra", "free", "skip", "junk", "wide",
                                       "pnot", "pict", "meta", "meco", "uuid", "mdat", "ftyp"};
        for (const char* box : kBoxes)
            if (at(s, 4, box))
                return true;
        return false;
    }
    case 4:
        return at(s, 12, "\x00\x00\x01\xBB", 4) || at(s, 0, "\x00\x00\x01\xB3", 4);
    case 6:
        return at(s, 0, "RIFF") || at(s, 8, "AVI ");
    case 7:
        return s[0] == 0xFF && s[1] == 0xD8;
    case 8:
        // Broader than type 1: two letters also admit archives that start with another record,
        // such as an empty one.
        return at(s, 0, "PK");
    case 9:
        return (s[0] == 0xFF && (s[1] == 0xFA || s[1] == 0xFB || s[1] == 0xE3)) || at(s, 0, "\xFF\xF2\x00", 3) ||
               at(s, 0, "\x00\x00\x01\xBA", 4);
    case 10:
        return at(s, 6, "HEAPCCDR");
    case 11:
        return at(s, 0, "IIRO");
    case 12:
        return at(s, 0, "FUJIFILM");
    case 13:
        return at(s, 0, "\0MRM", 4);
    case 14:
        return at(s, 0, "FOVb");
    case 15:
        return at(s, 0, "BM");
    case 16:
        return at(s, 0, "GIF8");
    case 17:
        return at(s, 0, "\x89PNG");
    case 18:
        return at(s, 0, "gimp xcf");
    case 19:
        return at(s, 0, "GPAT");
    case 20:
        return at(s, 0, "Pain");
    case 21:
        return at(s, 0, "IIU\0", 4);
    case 22:
        return at(s, 8, "WAVE");
    case 23:
        return at(s, 8, "AIFF") || at(s, 8, "AIFC");
    case 24:
        return at(s, 0, "FORM");
    case 25:
        return at(s, 0, "MThd");
    case 26:
    case 36:
    case 37:
        return at(s, 4, "ftyp");
    case 27:
        return at(s, 0, ".snd");
    case 28:
    case 42:
        return at(s, 0, "OggS");
    case 29:
    case 35:
        return at(s, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11");
    case 30:
        return at(s, 0, "\x49\x44\x33\x03") || at(s, 0, "\xFF\xF9\x5C\x40");
    case 31:
        return at(s, 0, "Propelle");
    case 32:
        return at(s, 0, "Reason S");
    case 33:
        return at(s, 0, ".ra\xFD");
    case 34:
        return at(s, 0, ".RMF");
    case 38:
        return at(s, 0, "\x06\x0E\x2B\x34\x02\x05\x01\x01");
    case 39:
        return at(s, 0, "\x1A\x45\xDF\xA3");
    case 40:
        return at(s, 215, "HDMV");
    case 41:
        return at(s, 0, "RIFF");
    case 43:
        return at(s, 0, "V6\0\0", 4);
    case 44:
        return at(s, 12, "\xC3\xF8\x00\x00", 4);
    case 45:
        return at(s, 0, "{\\rtf1\0\0", 8);
    case 46:
    case 58:
        // The full eight-byte compound-file signature, of which type 0 tests only the first four
        // bytes.
        return at(s, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    case 47:
        return at(s, 0, "8BPS\x00\x01\x00\x00", 8);
    case 48:
        return at(s, 0, "%PDF") || at(s, 0, "%!PS-Ado");
    case 49:
        return at(s, 0, "%!PS-Ado") || at(s, 0, "\xC5\xD0\xD3\xC6");
    case 50:
        return at(s, 0, "\x06\x06\xED\xF5\xD8\x1D\x46\xE5");
    case 51:
        return at(s, 0, "FWS\0", 4) || at(s, 0, "CWS\0", 4) || at(s, 0, "FLV\0", 4);
    case 52:
        return at(s, 0, "Rar!\x1A\x07\x00\x00", 8);
    case 53:
        return at(s, 0, "<!doctyp") || at(s, 0, "<!DOCTYP") || at(s, 0, "<html\0\0\0", 8) ||
               at(s, 0, "nHTML\0\0\0", 8);
    case 54:
    case 62:
    case 66:
    case 70:
    case 60:
        return tiffHeader(s);
    case 55:
        return at(s, 0, "%!PS") || at(s, 0, "%!Po");
    case 56:
        return at(s, 0, "ENIGMA B");
    case 57:
        return at(s, 0, "\x1A\x00\x00\x04\x00\x00\x2B\x00", 8);
    case 59:
        // The literal is split because a hex escape takes in every hex digit that follows;
        // unsplit, the "001" would become part of the escape.
        return at(s, 0, "\x03" "001");
    case 61:
    case 67:
    case 68:
    case 69:
        // Only the big-endian TIFF header counts for these types, and only the little-endian one
        // for the group below; tiffHeader accepts both.
        return at(s, 0, "MM\0*", 4);
    case 63:
    case 64:
    case 65:
    case 71:
        return at(s, 0, "II*\0", 4);
    default:
        return false;
    }
}

} // namespace fat
