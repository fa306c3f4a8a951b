/*
 * Gives each file name a type folder id and turns ids back into captions and file system codes. An
 * extension found in the built-in tables gets a fixed id, computed from its place in those tables
 * and the family chosen by the entry's code and the scan flags; other extensions take the next id
 * of that family's counter. The built-in tables are filled once and then only read, whereas
 * TypeFolderNumbering holds the counters and the two-way tables of numbered extensions. A numbered
 * id can therefore be traced to its extension only by the object that gave it, while its tables
 * are kept.
 */
#include "found/type_folders.h"

#include "core/global_app.h"
#include "found/entry_filing.h"

#include <QCoreApplication>

namespace {

// The results window's translation context: the view shows these captions.
constexpr const char* kTrContext = "ScanResults";

// An entry's position in the table is its type index, and folder ids are computed from it.
// Inserting or removing a row would shift the ids of all later types, which is why unused indexes
// stay as empty rows.
struct TypeIndexEntry {
    const char* caption;   // null: unused index, or index 94 (no extension)
    const char* alias;     // a second extension sharing the folder
};

// The 247 type indexes. Where two extensions share an index the first is the
// folder's caption.
constexpr std::array<TypeIndexEntry, kTypeIndexCount> kTypeIndexes{{
    {"NEF", nullptr},   // 0
    {"CRW", nullptr},   // 1
    {"CR2", nullptr},   // 2
    {"ORF", nullptr},   // 3
    {"SR2", nullptr},   // 4
    {"K25", nullptr},   // 5
    {"KDC", nullptr},   // 6
    {"DCR", nullptr},   // 7
    {"RAF", nullptr},   // 8
    {"MRW", nullptr},   // 9
    {"PEF", nullptr},   // 10
    {"X3F", nullptr},   // 11
    {"JPEG", "JPG"},   // 12
    {"TIFF", "TIF"},   // 13
    {"BMP", nullptr},   // 14
    {"GIF", nullptr},   // 15
    {"PNG", nullptr},   // 16
    {"XCF", nullptr},   // 17
    {"PAT", nullptr},   // 18
    {"PSD", nullptr},   // 19
    {"EPS", nullptr},   // 20
    {"INDD", nullptr},   // 21
    {"ARW", nullptr},   // 22
    {"DNG", nullptr},   // 23
    {"ERF", nullptr},   // 24
    {"FH3", nullptr},   // 25
    {"FH5", nullptr},   // 26
    {"FH7", nullptr},   // 27
    {"FH8", nullptr},   // 28
    {"FH9", nullptr},   // 29
    {"FH11", nullptr},   // 30
    {"MCD", nullptr},   // 31
    {"VWX", nullptr},   // 32
    {"WAV", nullptr},   // 33
    {"MP3", nullptr},   // 34
    {"AIFF", "AIF"},   // 35
    {"RPS", nullptr},   // 36
    {"MIDI", "MID"},   // 37
    {"M4A", nullptr},   // 38
    {"AU", nullptr},   // 39
    {"OGG", nullptr},   // 40
    {"WMA", nullptr},   // 41
    {"RFL", nullptr},   // 42
    {"RNS", nullptr},   // 43
    {nullptr, nullptr},   // 44 unused
    {"3GP", nullptr},   // 45
    {nullptr, nullptr},   // 46 unused
    {"AAC", "ACC"},   // 47: AAC is the audio type; ACC kept for results saved before
    {"AVI", nullptr},   // 48
    {nullptr, nullptr},   // 49 unused
    {"MP4", nullptr},   // 50
    {"MOV", nullptr},   // 51
    {"MXF", nullptr},   // 52
    {"DOC", nullptr},   // 53
    {"PPT", nullptr},   // 54
    {"XLS", nullptr},   // 55
    {"CWK", nullptr},   // 56
    {"PDF", nullptr},   // 57
    {"QBB", nullptr},   // 58
    {"QXD", nullptr},   // 59
    {"QXP", nullptr},   // 60
    {"QBW", nullptr},   // 61
    {"PS", nullptr},   // 62
    {nullptr, nullptr},   // 63 unused
    {"RTF", "TXT"},   // 64
    {"ZIP", nullptr},   // 65
    {"SIT", nullptr},   // 66
    {"SITX", nullptr},   // 67
    {"BZ2", nullptr},   // 68
    {"RAR", nullptr},   // 69
    {"HQX", nullptr},   // 70
    {"FLA", nullptr},   // 71
    {"AI", nullptr},   // 72
    {"SWF", nullptr},   // 73
    {"C", nullptr},   // 74
    {"ICS", nullptr},   // 75
    {"IPHOTO", nullptr},   // 76
    {"SCPT", nullptr},   // 77
    {"MAIL", nullptr},   // 78
    {"HTML", nullptr},   // 79
    {"FP3", nullptr},   // 80
    {"FP5", nullptr},   // 81
    {"FP7", nullptr},   // 82
    {"EMLX", nullptr},   // 83
    {"SHW", nullptr},   // 84
    {"ENC", nullptr},   // 85
    {"PLIST", nullptr},   // 86
    {"MUS", nullptr},   // 87
    {"NSF", nullptr},   // 88
    {"PMD", nullptr},   // 89
    {"PTF", nullptr},   // 90
    {"SIB", nullptr},   // 91
    {"NBP", nullptr},   // 92
    {"TAX", nullptr},   // 93
    {nullptr, nullptr},   // 94 no extension
    {"PSP", nullptr},   // 95
    {"PCT", nullptr},   // 96
    {"RAW", nullptr},   // 97
    {"MOS", nullptr},   // 98
    {"SRF", nullptr},   // 99
    {"RA", nullptr},   // 100
    {"RM", nullptr},   // 101
    {"WMV", nullptr},   // 102
    {"M4V", nullptr},   // 103
    {"MKV", nullptr},   // 104
    {"MTS", nullptr},   // 105
    {"DIVX", nullptr},   // 106
    {"OGM", nullptr},   // 107
    {"MOI", nullptr},   // 108
    {"VOB", nullptr},   // 109
    {nullptr, nullptr},   // 110 unused
    {"MPEG", "MPG"},   // 111
    {"TGA", nullptr},   // 112
    {"MEF", nullptr},   // 113
    {"JP2", nullptr},   // 114
    {"PGM", nullptr},   // 115
    {"DJVU", nullptr},   // 116
    {"NRA", nullptr},   // 117
    {"SND", nullptr},   // 118
    {"ACD", nullptr},   // 119
    {"AT3", nullptr},   // 120
    {"AMR", nullptr},   // 121
    {"CAF", nullptr},   // 122
    {"DSS", nullptr},   // 123
    {"M4B", nullptr},   // 124
    {"SVI", nullptr},   // 125
    {"3G2", nullptr},   // 126
    {"DV", nullptr},   // 127
    {"AJP", nullptr},   // 128
    {"VID", nullptr},   // 129
    {"TOD", nullptr},   // 130
    {"F4V", nullptr},   // 131
    {"MQV", nullptr},   // 132
    {"NRW", nullptr},   // 133
    {"WMF", nullptr},   // 134
    {"MSP", nullptr},   // 135
    {"MNG", nullptr},   // 136
    {"PCX", nullptr},   // 137
    {"PPM", nullptr},   // 138
    {"DWG", nullptr},   // 139
    {"VSD", nullptr},   // 140
    {"CPT", nullptr},   // 141
    {"CDR", nullptr},   // 142
    {"WP", nullptr},   // 143
    {"M3D", nullptr},   // 144
    {"CDA", nullptr},   // 145
    {"ASF", nullptr},   // 146
    {"AVS", nullptr},   // 147
    {"DVM", nullptr},   // 148
    {"QT", nullptr},   // 149
    {"ANM", nullptr},   // 150
    {"SMJPEG", nullptr},   // 151
    {"SCR", nullptr},   // 152
    {"FLC", nullptr},   // 153
    {"CLK", nullptr},   // 154
    {"ANI", nullptr},   // 155
    {"FLV", nullptr},   // 156
    {"M4P", nullptr},   // 157
    {"MDB", nullptr},   // 158
    {"ACCDB", nullptr},   // 159
    {"FM3", nullptr},   // 160
    {"FMT", nullptr},   // 161
    {"WK1", nullptr},   // 162
    {"WK3", nullptr},   // 163
    {"WK4", nullptr},   // 164
    {"SDW", nullptr},   // 165
    {"WPD", nullptr},   // 166
    {"DOT", nullptr},   // 167
    {"WBK", nullptr},   // 168
    {"DOCM", nullptr},   // 169
    {"DOTX", nullptr},   // 170
    {"DOTM", nullptr},   // 171
    {"DOCB", nullptr},   // 172
    {"XLT", nullptr},   // 173
    {"XLM", nullptr},   // 174
    {"XLSM", nullptr},   // 175
    {"XLTX", nullptr},   // 176
    {"XLTM", nullptr},   // 177
    {"XLSB", nullptr},   // 178
    {"XLA", nullptr},   // 179
    {"XLAM", nullptr},   // 180
    {"XLL", nullptr},   // 181
    {"XLW", nullptr},   // 182
    {"POT", nullptr},   // 183
    {"PPS", nullptr},   // 184
    {"PPTM", nullptr},   // 185
    {"POTX", nullptr},   // 186
    {"POTM", nullptr},   // 187
    {"PPAM", nullptr},   // 188
    {"PPSX", nullptr},   // 189
    {"PPSM", nullptr},   // 190
    {"SLDX", nullptr},   // 191
    {"SLDM", nullptr},   // 192
    {"ADE", nullptr},   // 193
    {"ADP", nullptr},   // 194
    {"MDA", nullptr},   // 195
    {"MDN", nullptr},   // 196
    {"MDT", nullptr},   // 197
    {"MDF", nullptr},   // 198
    {"MDE", nullptr},   // 199
    {"LDB", nullptr},   // 200
    {"AND", nullptr},   // 201
    {"ACCDR", nullptr},   // 202
    {"ACCDE", nullptr},   // 203
    {"LLACCDB", nullptr},   // 204
    {"XPS", nullptr},   // 205
    {"ODT", nullptr},   // 206
    {"OTT", nullptr},   // 207
    {"ODM", nullptr},   // 208
    {"ODS", nullptr},   // 209
    {"OTS", nullptr},   // 210
    {"ODP", nullptr},   // 211
    {"OTP", nullptr},   // 212
    {"ODB", nullptr},   // 213
    {"7Z", nullptr},   // 214
    {"ARJ", nullptr},   // 215
    {"LZA", nullptr},   // 216
    {"CAB", nullptr},   // 217
    {"RPM", nullptr},   // 218
    {"TAR", nullptr},   // 219
    {"DCI", nullptr},   // 220
    {"INDT", nullptr},   // 221
    {"EML", nullptr},   // 222
    {"NTF", nullptr},   // 223
    {"PST", nullptr},   // 224
    {"DBX", nullptr},   // 225
    {"MSG", nullptr},   // 226
    {"EDB", nullptr},   // 227
    {"MBOX", nullptr},   // 228
    {"GWI", nullptr},   // 229
    {"VCF", nullptr},   // 230
    {"MHT", nullptr},   // 231
    {"MHTML", nullptr},   // 232
    {"CHM", nullptr},   // 233
    {"DBF", nullptr},   // 234
    {"CAS", nullptr},   // 235
    {"CBK", nullptr},   // 236
    {"JSP", nullptr},   // 237
    {"ASPX", nullptr},   // 238
    {"PHP", nullptr},   // 239
    {"ABD", nullptr},   // 240
    {"QDF", nullptr},   // 241
    {"QSD", nullptr},   // 242
    {"HLP", nullptr},   // 243
    {"DOCX", nullptr},   // 244
    {"PPTX", nullptr},   // 245
    {"XLSX", nullptr},   // 246
}};

// Offsets of a type index in the five families' blocks (order of
// TypeFolderFamily: common, FAT, exFAT, NTFS, ext). The ext block is split:
// indexes from 100 on lie 900 further up.
constexpr std::array<std::uint32_t, kTypeFolderFamilyCount> kBlockStarts{0, 247, 741, 494, 2000};
// Where the ext block goes on, and from which index.
constexpr int kExtSplitIndex = 100;
// Index 100 is added on top, so the second part starts at 2900 + 100 = 3000 and ends at 2900 + 246
// = 3146, right below the first of the further types at 3147.
constexpr std::uint32_t kExtSecondStart = 2900;

// The common, FAT, NTFS and exFAT blocks follow one another without a gap, 247 offsets each, so an
// index above 246 would run into the next block. For ext, index 99 gives 2099 and index 100 gives
// 3000.
std::uint32_t mainBlockOffset(int typeIndex, TypeFolderFamily family)
{
    const auto i = static_cast<std::uint32_t>(typeIndex);
    if (family == TypeFolderFamily::Ext && typeIndex >= kExtSplitIndex)
        return kExtSecondStart + i;
    return kBlockStarts[static_cast<std::size_t>(family)] + i;
}

// Eight further types with ids of their own, offsets per family in the order
// common, FAT, exFAT, NTFS, ext. Their blocks run common, exFAT, NTFS, FAT,
// ext from the first offset. ACCDA's and WPG's blocks overlap, so ACCDA's
// NTFS and ext ids and WPG's exFAT id take free offsets above the blocks
// (3184, 3185, 3186).
struct ExtraType {
    const char* extension;
    std::array<std::uint32_t, kTypeFolderFamilyCount> offsets;
};
// A plain run of five would put ACCDA's NTFS id on 3159 and its ext id on 3161, both held by WPG,
// and WPG's exFAT id on 3160, held by ACCDA. A type's position here is also its code after
// kExtraBase, so M4R is 1004.
constexpr std::array<ExtraType, 8> kExtraTypes{{
    {"IFF", {3147, 3150, 3148, 3149, 3151}},
    {"ACCDT", {3152, 3155, 3153, 3154, 3156}},
    {"ACCDA", {3157, 3160, 3158, 3184, 3185}},
    {"WPG", {3159, 3162, 3186, 3161, 3163}},
    {"M4R", {3164, 3167, 3165, 3166, 3168}},
    {"MDW", {3169, 3172, 3170, 3171, 3173}},
    {"HDMOV", {3174, 3177, 3175, 3176, 3178}},
    {"EMF", {3179, 3182, 3180, 3181, 3183}},
}};

// The order matters twice: it matches the enum values used as array positions, and it runs through
// the unlisted ranges from the lowest ceiling to the highest.
constexpr std::array<TypeFolderFamily, kTypeFolderFamilyCount> kFamilies{
    TypeFolderFamily::Common, TypeFolderFamily::Fat, TypeFolderFamily::ExFat, TypeFolderFamily::Ntfs,
    TypeFolderFamily::Ext};

// What an extension maps to: a type index (0 to 246) or an extra type
// (kExtraBase + its position).
constexpr int kExtraBase = 1000;

// Two lookups built from the same rows: upper-case extension to type code, and finished id to
// caption and family. Entries point at string literals, so they need no owner.
struct BuiltinTables {
    QHash<QString, int> byExtension;
    // The caption source and family of every built-in id; the caption of
    // index 94 is translated when it is asked for.
    struct Entry {
        const char* caption;   // null for index 94
        TypeFolderFamily family;
    };
    QHash<TypeFolderId, Entry> byId;
};

BuiltinTables buildTables()
{
    BuiltinTables t;
    for (int i = 0; i < kTypeIndexCount; ++i) {
        const TypeIndexEntry& e = kTypeIndexes[static_cast<std::size_t>(i)];
        // An alias gets the same index as its caption, so JPG and JPEG both map to 12 and share
        // one folder per family.
        if (e.caption) {
            t.byExtension.insert(QString::fromLatin1(e.caption), i);
            if (e.alias)
                t.byExtension.insert(QString::fromLatin1(e.alias), i);
        } else if (i != kNoExtensionTypeIndex) {
            continue;
        }
        // Inserting into a QHash replaces an entry with an equal key, so two types sharing an
        // offset would silently lose one folder; offsets have to be unique over both loops.
        for (TypeFolderFamily family : kFamilies)
            t.byId.insert(kTypeFolderBase + mainBlockOffset(i, family), {e.caption, family});
    }
    for (std::size_t k = 0; k < kExtraTypes.size(); ++k) {
        t.byExtension.insert(QString::fromLatin1(kExtraTypes[k].extension), kExtraBase + static_cast<int>(k));
        for (TypeFolderFamily family : kFamilies)
            t.byId.insert(kTypeFolderBase + kExtraTypes[k].offsets[static_cast<std::size_t>(family)],
                          {kExtraTypes[k].extension, family});
    }
    return t;
}

const BuiltinTables& tables()
{
    // Built on the first call and shared from then on. Initialisation of a local static is
    // thread-safe, and nothing changes the tables afterwards.
    static const BuiltinTables t = buildTables();
    return t;
}

// Translated on each call rather than stored, so the caption follows the translator installed at
// that moment.
QString noExtensionCaption() { return QCoreApplication::translate(kTrContext, "NO EXTENSION FILES"); }
QString otherFilesCaption() { return QCoreApplication::translate(kTrContext, "OTHER FILES"); }

// The suffix of each block's folders in a deep scan's view.
constexpr std::array<const char*, kTypeFolderFamilyCount> kBlockSuffixes{
    QT_TRANSLATE_NOOP("ScanResults", "(HFS+)"), QT_TRANSLATE_NOOP("ScanResults", "(FAT32)"),
    QT_TRANSLATE_NOOP("ScanResults", "(ExFAT)"), QT_TRANSLATE_NOOP("ScanResults", "(NTFS)"),
    QT_TRANSLATE_NOOP("ScanResults", "(Ext)")};

// The suffix literals are only marked for translation in the array; the lookup happens here, and
// its context must stay equal to the one written in those marks.
QString builtinSuffix(TypeFolderFamily family)
{
    return QCoreApplication::translate(kTrContext, kBlockSuffixes[static_cast<std::size_t>(family)]);
}

// Unlisted extensions of the FAT range read "(FAT32+)"; the others as their
// block.
QString unlistedSuffix(TypeFolderFamily family)
{
    if (family == TypeFolderFamily::Fat)
        return QCoreApplication::translate(kTrContext, "(FAT32+)");
    return builtinSuffix(family);
}

// Every family owns 100'000'000 ids, above the previous ceiling and up to its own: common runs
// from 2'000'000'001 to 2'100'000'000, FAT from there to 2'200'000'000. The ceilings have to rise
// in family order because each one is the lower bound of the next family.
constexpr std::uint32_t kUnlistedFloor = 2'000'000'000;
constexpr std::array<std::uint32_t, kTypeFolderFamilyCount> kUnlistedCeilings{
    2'100'000'000, 2'200'000'000, 2'300'000'000, 2'400'000'000, 2'500'000'000};

} // namespace

// The range check comes before the narrowing cast, as 257 would otherwise wrap to 1 and -1 to 255
// and pick up another code's row.
TypeFolderFamily typeFolderFamilyOfFsCode(int fsCode)
{
    // The block the row of the entry code numbers its types in.
    const std::optional<found::EntryFiling> row =
        fsCode >= 0 && fsCode <= 0xFF ? found::filingForEntryCode(static_cast<std::uint8_t>(fsCode)) : std::nullopt;
    // A missing row or a block number outside the families falls back to the common family, so the
    // result can be used as an array position without a further check.
    if (!row || row->typeFolderBlock < 0 || row->typeFolderBlock >= kTypeFolderFamilyCount)
        return TypeFolderFamily::Common;
    return static_cast<TypeFolderFamily>(row->typeFolderBlock);
}

// Several codes may share a block, so the order of the filing rows decides which code is given
// back. 0 means that no row uses the block.
int fsCodeOfTypeFolderFamily(TypeFolderFamily family)
{
    // The entry code of the first row that numbers its types in the block.
    for (const found::EntryFiling& row : found::allFilings())
        if (row.typeFolderBlock == static_cast<int>(family))
            return row.entryCode;
    return 0;
}

TypeFolderFlags typeFolderFlagsOf(const GlobalApp& app)
{
    // The quick scan flag must be exactly 1, while any non-zero value sets the other two: a quick
    // flag of 2 is not a quick scan, a deep flag of 3 is a deep scan.
    return TypeFolderFlags{app.scan.QuickScanFlag.load() == 1, app.scan.DeepScanFlag.load() != 0,
                           app.drives.OpticalSource != 0};
}

// Returns nothing for ids outside the built-in tables, among them the unused indexes. A null
// caption can only be index 94, whose text is translated here.
std::optional<BuiltinTypeFolder> builtinTypeFolder(TypeFolderId id)
{
    const auto it = tables().byId.constFind(id);
    if (it == tables().byId.cend())
        return std::nullopt;
    return BuiltinTypeFolder{it->caption ? QString::fromLatin1(it->caption) : noExtensionCaption(), it->family};
}

// Expects upper case, as the table's keys are. The result is -1 for unknown extensions and also
// for the eight further types, which have no index: M4R is stored as 1004 and gives -1.
int typeIndexOfExtension(const QString& upperExtension)
{
    const int code = tables().byExtension.value(upperExtension, -1);
    return code >= kExtraBase ? -1 : code;
}

// Turns an upper-case extension into its fixed id for one family. TXT in FAT has index 64 and
// gives offset 247 + 64 = 311; M4R in NTFS is stored as 1004, which is position 4 of the further
// types, and gives offset 3166.
std::optional<TypeFolderId> builtinTypeFolderId(const QString& upperExtension, TypeFolderFamily family)
{
    const auto it = tables().byExtension.constFind(upperExtension);
    if (it == tables().byExtension.cend())
        return std::nullopt;
    if (*it >= kExtraBase)
        return kTypeFolderBase + kExtraTypes[static_cast<std::size_t>(*it - kExtraBase)].offsets[static_cast<std::size_t>(family)];
    return kTypeFolderBase + mainBlockOffset(*it, family);
}

// Index 94 lies below the ext split, so the offsets are 94, 341, 835, 588 and 2094 in family
// order.
TypeFolderId noExtensionTypeFolderId(TypeFolderFamily family)
{
    return kTypeFolderBase + mainBlockOffset(kNoExtensionTypeIndex, family);
}

TypeFolderNumbering::TypeFolderNumbering(std::uint32_t maxUnlistedPerFamily)
    : m_maxUnlisted(maxUnlistedPerFamily)
{
    resetCounters();
}

// Puts each counter back on its ceiling but leaves the numbered extensions in place. To start
// afresh clearTables() is needed too, or new extensions would be given ids that the tables still
// hold for old ones.
void TypeFolderNumbering::resetCounters()
{
    m_floor = kUnlistedFloor;
    m_ceilings = kUnlistedCeilings;
    m_counters = kUnlistedCeilings;
}

// Both directions are cleared together, since each numbered id is held once in either table. The
// counters stay where they are, so numbering goes on below the last id unless they are reset as
// well.
void TypeFolderNumbering::clearTables()
{
    for (auto& table : m_ids)
        table.clear();
    for (auto& table : m_extensions)
        table.clear();
}

TypeFolderId TypeFolderNumbering::GetTypeFolderId(const QString& name, int fsCode, const TypeFolderFlags& flags)
{
    // Blanks at the ends are dropped first, or "pic.png  " would yield an extension with trailing
    // blanks that matches no table.
    const QString trimmed = name.trimmed();
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        // Names without extension go by the entry's code alone, quick scan or not.
        return noExtensionTypeFolderId(typeFolderFamilyOfFsCode(fsCode));
    }
    // Only the part after the last dot counts: "backup.tar.gz" gives GZ and ".profile" gives
    // PROFILE. A trailing dot gives an empty extension, which is numbered like an unlisted one and
    // is not the same as having no dot.
    const QString extension = trimmed.mid(dot + 1).toUpper();
    // A quick scan or an optical source overrides the entry's code, even when the deep scan flag
    // is set too.
    const TypeFolderFamily family =
        (flags.quickScan || flags.opticalSource) ? TypeFolderFamily::Common : typeFolderFamilyOfFsCode(fsCode);
    if (const auto builtin = builtinTypeFolderId(extension, family))
        return *builtin;
    return numberUnlisted(family, extension);
}

// Returns the id already given to the extension in this family or takes the next one down. Ids
// depend on the order of first requests, so they hold only within one numbering.
TypeFolderId TypeFolderNumbering::numberUnlisted(TypeFolderFamily family, const QString& upperExtension)
{
    const std::size_t f = index(family);
    // 0 can mark a missing entry because the counters start far above it.
    if (const TypeFolderId known = m_ids[f].value(upperExtension, 0))
        return known;
    // Once the table is full, new extensions share the id of the empty one. That one is exempt
    // from the cap, so the call goes only one level deep and a family holds at most one entry more
    // than the cap.
    if (!upperExtension.isEmpty() && static_cast<std::uint64_t>(m_ids[f].size()) >= m_maxUnlisted)
        return numberUnlisted(family, QString());
    // Counting down before use makes the first id the ceiling minus 1; the ceiling itself is never
    // handed out.
    const TypeFolderId id = --m_counters[f];
    m_ids[f].insert(upperExtension, id);
    m_extensions[f].insert(id, upperExtension);
    return id;
}

// Tells the family by range alone, whether or not the id was ever given. The lower bound is
// excluded and the ceiling included, so 2'100'000'000 is common and 2'100'000'001 is FAT; ids at
// or below the floor or above the last ceiling have no family.
std::optional<TypeFolderFamily> TypeFolderNumbering::unlistedFamilyOf(TypeFolderId id) const
{
    std::uint32_t lower = m_floor;
    for (TypeFolderFamily family : kFamilies) {
        const std::uint32_t ceiling = m_ceilings[index(family)];
        if (id > lower && id <= ceiling)
            return family;
        lower = ceiling;
    }
    return std::nullopt;
}

// No value means the id was not numbered in this family, while an empty string means the empty
// extension was.
std::optional<QString> TypeFolderNumbering::unlistedExtension(TypeFolderFamily family, TypeFolderId id) const
{
    const auto& table = m_extensions[index(family)];
    const auto it = table.constFind(id);
    if (it == table.cend())
        return std::nullopt;
    return *it;
}

QString TypeFolderNumbering::GetTypeFolderName(TypeFolderId id, const TypeFolderFlags& flags) const
{
    const bool withFamily = flags.deepScan && !flags.opticalSource;
    // Built-in ids must be tried first: they start at 2'147'481'000, inside the unlisted FAT
    // range, and would otherwise be taken for unnamed FAT folders.
    if (const auto builtin = builtinTypeFolder(id))
        return withFamily ? builtin->baseName + builtinSuffix(builtin->family) : builtin->baseName;

    // An unknown id and the empty extension get the same caption.
    const auto captionIn = [&](TypeFolderFamily family) {
        const std::optional<QString> extension = unlistedExtension(family, id);
        return (!extension || extension->isEmpty()) ? otherFilesCaption() : *extension;
    };
    // Without suffixes only the common table is asked, so an id numbered for FAT in a deep scan
    // reads OTHER FILES here.
    if (!withFamily)
        return captionIn(TypeFolderFamily::Common);
    const std::optional<TypeFolderFamily> family = unlistedFamilyOf(id);
    if (!family)
        return QString();
    return captionIn(*family) + unlistedSuffix(*family);
}

int TypeFolderNumbering::GetTypeFolderFsCode(TypeFolderId id, const TypeFolderFlags& flags) const
{
    // As with captions, the built-in lookup goes before the ranges; otherwise the common JPEG
    // folder 2'147'481'012 would be reported as FAT.
    if (const auto builtin = builtinTypeFolder(id))
        return (flags.deepScan && !flags.opticalSource) ? fsCodeOfTypeFolderFamily(builtin->family) : 0;
    const std::optional<TypeFolderFamily> family = unlistedFamilyOf(id);
    if (!family)
        return 0;
    // Only common ids lose their code for an optical source. The deep scan flag plays no part for
    // unlisted ids, so the other families give their code under any flags.
    if (*family == TypeFolderFamily::Common && flags.opticalSource)
        return 0;
    return fsCodeOfTypeFolderFamily(*family);
}
