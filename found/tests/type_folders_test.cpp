/*
 * Checks how file names are turned into type folder ids and how those ids are turned back into
 * captions and file system codes. Each test but the last drives a fresh TypeFolderNumbering and
 * compares its answers with numbers and captions written out by hand, so a change to the numbering
 * scheme fails here. Built-in ids come from fixed tables, while unlisted extensions are numbered
 * on first request, which makes the order of calls inside a test part of its expected values. The
 * last test covers how the scan flags are read from the application state.
 */
#include "core/global_app.h"
#include "found/file_type_groups.h"
#include "found/type_folders.h"

#include <QSet>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The fields are quick scan, deep scan and optical source, in that order.
const TypeFolderFlags kQuick{true, false, false};
const TypeFolderFlags kDeep{false, true, false};
const TypeFolderFlags kDeepOptical{false, true, true};
// With all flags clear the code still picks the family when an id is made, but captions carry no
// file system suffix and built-in ids read back as code 0.
const TypeFolderFlags kAfterQuick{false, false, false};

// Lets offsets be written the way the blocks are built, block start plus type index: id(247 + 64)
// is index 64 in the FAT block.
constexpr TypeFolderId id(std::uint32_t offset) { return kTypeFolderBase + offset; }

} // namespace

// The literal ids are 2'147'481'000 plus block start plus type index. JPG has index 12, so the
// common, FAT, NTFS, exFAT and ext ids lie 12, 259, 506, 753 and 2012 above that base.
TEST(TypeFolderIds, BlocksByScanKindAndFileSystem)
{
    TypeFolderNumbering n;
    const QString jpg = QStringLiteral("IMG_0001.jpg");
    for (int fsCode = 0; fsCode <= 5; ++fsCode)
        EXPECT_EQ(n.GetTypeFolderId(jpg, fsCode, kQuick), 2'147'481'012u) << fsCode;
    // Codes 5 and 0 and the out-of-range -1 all land in the common block, so an entry with an
    // unknown code still gets a folder.
    const std::pair<int, TypeFolderId> deep[] = {
        {1, 2'147'481'259u}, {2, 2'147'481'506u}, {3, 2'147'481'753u}, {4, 2'147'483'012u}, {5, 2'147'481'012u},
        {0, 2'147'481'012u}, {-1, 2'147'481'012u},
    };
    for (const auto& [fsCode, expected] : deep)
        EXPECT_EQ(n.GetTypeFolderId(jpg, fsCode, kDeep), expected) << fsCode;

    // Optical sources use the common block whatever the code.
    EXPECT_EQ(n.GetTypeFolderId(jpg, 1, kDeepOptical), 2'147'481'012u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("track.cda"), 0, kDeep), id(145));

    // Ext indexes from 100 on count from 2900, so 3GP (45) is 2045 while WMV (102) is 3002. Names
    // without a dot use index 94 of their code's block even in a quick scan: Makefile with code 1
    // is 247 + 94 = 341 above the base in both rows.
    const struct {
        const char* name;
        int fsCode;
        TypeFolderFlags flags;
        TypeFolderId expected;
    } cases[] = {
        {"a.rtf", 1, kDeep, id(247 + 64)},   {"a.TXT", 1, kDeep, id(247 + 64)},
        {"a.mpg", 3, kDeep, id(741 + 111)},  {"a.MPEG", 3, kDeep, id(741 + 111)},
        {"a.wmv", 4, kDeep, 2'147'484'002u},   // above INT_MAX {"a.vcf", 4, kDeep, id(3130)},          // ext block above index 100
        {"a.3gp", 4, kDeep, id(2045)},       {"a.m4r", 2, kDeep, 2'147'484'166u},
        {"Makefile", 1, kDeep, 2'147'481'341u}, {"Makefile", 1, kQuick, 2'147'481'341u},
        {"Makefile", 2, kQuick, id(588)},    {"Makefile", 3, kDeep, id(835)},
        {"Makefile", 4, kDeep, id(2094)},    {"Makefile", 0, kDeep, 2'147'481'094u},
        {"Makefile", 5, kQuick, 2'147'481'094u}, {"  pic.png  ", 1, kDeep, id(247 + 16)},
        {"backup.TAR", 5, kDeep, id(219)},   {"x.aac", 5, kDeep, id(47)},
        {"x.acc", 2, kDeep, id(494 + 47)},   {"x.docx", 0, kDeep, id(244)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(n.GetTypeFolderId(QString::fromLatin1(c.name), c.fsCode, c.flags), c.expected) << c.name;
    // The upper part of the ext block passes INT_MAX (2'147'483'647), so ids have to stay
    // unsigned; in a signed 32-bit int this one would turn negative.
    EXPECT_GT(n.GetTypeFolderId(QStringLiteral("a.wmv"), 4, kDeep), static_cast<TypeFolderId>(INT_MAX));
    // Built-in types must leave no trace in the numbering tables.
    EXPECT_EQ(n.tableSize(TypeFolderFamily::Common) + n.tableSize(TypeFolderFamily::Fat), 0);
}

// No formula gives all of these offsets. ACCDA starts at 3157 and WPG at 3159, too close for five
// ids each, so three of their ids sit at 3184 to 3186 instead.
TEST(TypeFolderIds, EightFurtherTypesHaveBlocksOfTheirOwn)
{
    TypeFolderNumbering n;
    // fsCode order here: common (5), exFAT (3), NTFS (2), FAT (1), ext (4).
    const struct {
        const char* name;
        std::array<std::uint32_t, 5> offsets;
    } types[] = {
        {"a.iff", {3147, 3148, 3149, 3150, 3151}},   {"a.accdt", {3152, 3153, 3154, 3155, 3156}},
        {"a.accda", {3157, 3158, 3184, 3160, 3185}}, {"a.wpg", {3159, 3186, 3161, 3162, 3163}},
        {"a.m4r", {3164, 3165, 3166, 3167, 3168}},   {"a.mdw", {3169, 3170, 3171, 3172, 3173}},
        {"a.hdmov", {3174, 3175, 3176, 3177, 3178}}, {"a.emf", {3179, 3180, 3181, 3182, 3183}},
    };
    // Gives the code behind each column of the offsets above; the two orders must be changed
    // together.
    const int fsCodes[] = {5, 3, 2, 1, 4};
    for (const auto& t : types)
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(n.GetTypeFolderId(QString::fromLatin1(t.name), fsCodes[k], kDeep), id(t.offsets[k]))
                << t.name << " fsCode " << fsCodes[k];
}

TEST(TypeFolderIds, BuiltinIdsAreDistinctAndCoverEveryGroupExtension)
{
    TypeFolderNumbering n;
    QSet<TypeFolderId> ids;
    int listed = 0;
    for (TypeGroupCode group : kListedTypeGroups) {
        for (const char* extension : typeGroupExtensions(group)) {
            for (int fsCode = 1; fsCode <= 5; ++fsCode) {
                // The extension goes through the same upper-casing as a real file name, so the
                // letter case used in the group lists does not matter.
                const TypeFolderId folder = n.GetTypeFolderId(QStringLiteral("f.") + QLatin1String(extension), fsCode, kDeep);
                EXPECT_TRUE(builtinTypeFolder(folder).has_value()) << extension;
                EXPECT_GE(folder, kTypeFolderBase);
                EXPECT_LE(folder, kTypeFolderBase + 3186);
                ids.insert(folder);
                // The family read back is the one the id was given for.
                EXPECT_EQ(n.GetTypeFolderFsCode(folder, kDeep), fsCode) << extension;
            }
            ++listed;
        }
    }
    // Without a fixed total the loops above would also pass on empty or shortened group lists.
    EXPECT_EQ(listed, 240);
    // No unlisted id was numbered for a group extension.
    for (int f = 0; f < kTypeFolderFamilyCount; ++f)
        EXPECT_EQ(n.tableSize(static_cast<TypeFolderFamily>(f)), 0);

    // All built-in ids over all 242 used indexes and 8 further types, 5 families each.
    QSet<TypeFolderId> all;
    for (std::uint32_t offset = 0; offset <= 3200; ++offset)
        if (builtinTypeFolder(id(offset)))
            all.insert(id(offset));
    // Five of the 247 indexes are unused, which leaves 242 with index 94 included; adding the 8
    // further types gives 250 * 5 = 1250 ids. If two types were given the same offset, one would
    // replace the other in the id table and the count would fall short.
    EXPECT_EQ(all.size(), (242 + 8) * 5);
    // The first five are the gaps in the common block. 988 is one past the exFAT block (741 + 246
    // = 987), 1999 is one below the ext block, 2100 and 2999 bound the hole left by its split, and
    // 3187 is one past the highest offset in use.
    for (std::uint32_t unused : {44u, 46u, 49u, 63u, 110u, 988u, 1999u, 2100u, 2999u, 3187u})
        EXPECT_FALSE(builtinTypeFolder(id(unused)).has_value()) << unused;
}

// Each family counts down from its own ceiling and the first id is one below it, so FAT starts at
// 2'199'999'999. The same extension gets a separate id in each family.
TEST(TypeFolderIds, UnlistedExtensionsAreNumberedPerFamily)
{
    TypeFolderNumbering n;
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("a.xyz"), 1, kDeep), 2'199'999'999u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("b.XYZ"), 1, kDeep), 2'199'999'999u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("c.qqq"), 1, kDeep), 2'199'999'998u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("a.xyz"), 2, kDeep), 2'399'999'999u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("a.xyz"), 3, kDeep), 2'299'999'999u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("a.xyz"), 4, kDeep), 2'499'999'999u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("a.xyz"), 5, kDeep), 2'099'999'999u);
    // The quick scan overrides code 1, so the XYZ numbered in the common family one line earlier
    // is found again.
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("a.xyz"), 1, kQuick), 2'099'999'999u);

    // The extension after the last dot; a leading dot; a trailing dot.
    const TypeFolderId gz = n.GetTypeFolderId(QStringLiteral("backup.tar.gz"), 5, kDeep);
    // XYZ took the first common id, so GZ is the second, PROFILE the third and the empty extension
    // the fourth, ending in 996. The counter rests on the last id handed out, which is why it
    // equals the fourth id below.
    EXPECT_EQ(gz, 2'099'999'998u);
    EXPECT_EQ(n.unlistedExtension(TypeFolderFamily::Common, gz), QStringLiteral("GZ"));
    const TypeFolderId profile = n.GetTypeFolderId(QStringLiteral(".profile"), 5, kDeep);
    EXPECT_EQ(n.unlistedExtension(TypeFolderFamily::Common, profile), QStringLiteral("PROFILE"));
    const TypeFolderId empty = n.GetTypeFolderId(QStringLiteral("notes."), 5, kDeep);
    EXPECT_EQ(empty, 2'099'999'996u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("other. "), 5, kDeep), empty);
    EXPECT_EQ(n.counter(TypeFolderFamily::Common), 2'099'999'996u);

    // A new result starts each family again from its first id.
    n.resetCounters();
    // Both calls are needed: with the old tables kept, QQQ would still be found under its earlier
    // id 2'199'999'998.
    n.clearTables();
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("c.qqq"), 1, kDeep), 2'199'999'999u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("c.qqq"), 5, kDeep), 2'099'999'999u);
}

TEST(TypeFolderIds, UnlistedNumberingIsCappedPerFamily)
{
    // The FAT counter runs down towards this group code, so the default cap may not be larger than
    // the gap between them.
    EXPECT_LE(kMaxUnlistedExtensionsPerFamily, 2'200'000'000u - kTypeGroupMiscellaneous);
    constexpr std::uint32_t kCap = 40;
    TypeFolderNumbering n(kCap);
    // X0 gets the ceiling minus 1, so X7 is the eighth id, 2'199'999'992, which is checked again
    // after the overflow.
    for (std::uint32_t i = 0; i < kCap; ++i)
        n.GetTypeFolderId(QStringLiteral("f.X") + QString::number(i), 1, kDeep);
    EXPECT_EQ(n.counter(TypeFolderFamily::Fat), 2'200'000'000u - kCap);
    // Further extensions share the family's "OTHER FILES" folder and never
    // walk the counter towards the built-in ids and group codes.
    const TypeFolderId overflow = n.GetTypeFolderId(QStringLiteral("f.NEWONE"), 1, kDeep);
    EXPECT_EQ(overflow, n.GetTypeFolderId(QStringLiteral("g.ANOTHER"), 1, kDeep));
    EXPECT_EQ(overflow, n.GetTypeFolderId(QStringLiteral("h."), 1, kDeep));
    EXPECT_EQ(n.GetTypeFolderName(overflow, kDeep), QStringLiteral("OTHER FILES(FAT32+)"));
    // The three overflow requests share one id, so the counter has moved a single step past the
    // cap, to 2'199'999'959.
    EXPECT_EQ(n.counter(TypeFolderFamily::Fat), 2'200'000'000u - kCap - 1);
    // Known extensions keep their ids; other families are not affected.
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("f.X7"), 1, kDeep), 2'199'999'992u);
    EXPECT_EQ(n.GetTypeFolderId(QStringLiteral("f.NEWONE"), 2, kDeep), 2'399'999'999u);
}

TEST(TypeFolderNames, CaptionsAndFamilies)
{
    TypeFolderNumbering n;
    // 2'600'000'000 lies above the last ceiling and 2'000'000'000 is the floor, which belongs to
    // no range, so a deep scan gives both an empty caption and code 0. Without a deep scan the
    // caption does not depend on the ranges, and the same high id reads OTHER FILES.
    const struct {
        TypeFolderId id;
        TypeFolderFlags flags;
        const char* caption;
        int fsCode;
    } cases[] = {
        {2'147'481'259u, kDeep, "JPEG(FAT32)", 1},
        {2'147'481'012u, kDeep, "JPEG(HFS+)", 5},
        {2'147'484'002u, kDeep, "WMV(Ext)", 4},
        {2'147'481'012u, kAfterQuick, "JPEG", 0},
        {2'147'481'012u, kDeepOptical, "JPEG", 0},
        {2'147'481'588u, kDeep, "NO EXTENSION FILES(NTFS)", 2},
        {2'147'481'094u, kAfterQuick, "NO EXTENSION FILES", 0},
        {2'147'481'064u, kAfterQuick, "RTF", 0},
        {id(13), kAfterQuick, "TIFF", 0},
        {id(247 + 35), kDeep, "AIFF(FAT32)", 1},
        {id(741 + 37), kDeep, "MIDI(ExFAT)", 3},
        {id(2900 + 111), kDeep, "MPEG(Ext)", 4},
        {id(47), kAfterQuick, "AAC", 0},
        {2'147'484'166u, kDeep, "M4R(NTFS)", 2},
        {id(3159), kDeep, "WPG(HFS+)", 5},
        {id(3160), kDeep, "ACCDA(FAT32)", 1},
        {id(3161), kDeep, "WPG(NTFS)", 2},
        {id(3184), kDeep, "ACCDA(NTFS)", 2},
        {id(3185), kDeep, "ACCDA(Ext)", 4},
        {id(3186), kDeep, "WPG(ExFAT)", 3},
        {id(3147), kDeep, "IFF(HFS+)", 5},
        {id(3151), kDeep, "IFF(Ext)", 4},
        {2'600'000'000u, kDeep, "", 0},
        {2'600'000'000u, kAfterQuick, "OTHER FILES", 0},
        {2'000'000'000u, kDeep, "", 0},
        {kTypeGroupPhotos, kDeep, "OTHER FILES(FAT32+)", 1},   // inside the FAT range, never numbered
    };
    for (const auto& c : cases) {
        EXPECT_EQ(n.GetTypeFolderName(c.id, c.flags), QString::fromLatin1(c.caption)) << c.id;
        EXPECT_EQ(n.GetTypeFolderFsCode(c.id, c.flags), c.fsCode) << c.id;
    }
}

TEST(TypeFolderNames, UnlistedCaptionsFollowTheirRange)
{
    TypeFolderNumbering n;
    const TypeFolderId fatXyz = n.GetTypeFolderId(QStringLiteral("a.xyz"), 1, kDeep);
    const TypeFolderId ntfsXyz = n.GetTypeFolderId(QStringLiteral("a.xyz"), 2, kDeep);
    const TypeFolderId exfatXyz = n.GetTypeFolderId(QStringLiteral("a.xyz"), 3, kDeep);
    const TypeFolderId extXyz = n.GetTypeFolderId(QStringLiteral("a.xyz"), 4, kDeep);
    const TypeFolderId fatEmpty = n.GetTypeFolderId(QStringLiteral("a."), 1, kDeep);
    EXPECT_EQ(n.GetTypeFolderName(fatXyz, kDeep), QStringLiteral("XYZ(FAT32+)"));
    EXPECT_EQ(n.GetTypeFolderFsCode(fatXyz, kDeep), 1);
    EXPECT_EQ(n.GetTypeFolderName(ntfsXyz, kDeep), QStringLiteral("XYZ(NTFS)"));
    EXPECT_EQ(n.GetTypeFolderFsCode(ntfsXyz, kDeep), 2);
    EXPECT_EQ(n.GetTypeFolderName(exfatXyz, kDeep), QStringLiteral("XYZ(ExFAT)"));
    EXPECT_EQ(n.GetTypeFolderFsCode(exfatXyz, kDeep), 3);
    EXPECT_EQ(n.GetTypeFolderName(extXyz, kDeep), QStringLiteral("XYZ(Ext)"));
    EXPECT_EQ(n.GetTypeFolderFsCode(extXyz, kDeep), 4);
    EXPECT_EQ(n.GetTypeFolderName(fatEmpty, kDeep), QStringLiteral("OTHER FILES(FAT32+)"));
    // Outside a deep scan only the common table names ids.
    EXPECT_EQ(n.GetTypeFolderName(fatXyz, kAfterQuick), QStringLiteral("OTHER FILES"));

    const TypeFolderId commonXyz = n.GetTypeFolderId(QStringLiteral("a.xyz"), 2, kQuick);
    EXPECT_EQ(commonXyz, 2'099'999'999u);
    EXPECT_EQ(n.GetTypeFolderName(commonXyz, kAfterQuick), QStringLiteral("XYZ"));
    // An unlisted common id reads back as code 5 even with the deep scan flag clear; only an
    // optical source turns it into 0. Built-in ids differ, giving 0 outside a deep scan.
    EXPECT_EQ(n.GetTypeFolderFsCode(commonXyz, kAfterQuick), 5);
    EXPECT_EQ(n.GetTypeFolderName(commonXyz, kDeep), QStringLiteral("XYZ(HFS+)"));
    EXPECT_EQ(n.GetTypeFolderName(commonXyz, kDeepOptical), QStringLiteral("XYZ"));
    EXPECT_EQ(n.GetTypeFolderFsCode(commonXyz, kDeepOptical), 0);
}

TEST(TypeFolderIds, FlagsFromTheApplication)
{
    GlobalApp app;
    EXPECT_FALSE(typeFolderFlagsOf(app).quickScan);
    app.scan.QuickScanFlag = 2;   // only exactly 1 is a quick scan
    EXPECT_FALSE(typeFolderFlagsOf(app).quickScan);
    app.scan.QuickScanFlag = 1;
    // Any value other than 0 counts as a deep scan, unlike the quick scan flag.
    app.scan.DeepScanFlag = 3;
    app.drives.OpticalSource = 1;
    const TypeFolderFlags flags = typeFolderFlagsOf(app);
    EXPECT_TRUE(flags.quickScan);
    EXPECT_TRUE(flags.deepScan);
    EXPECT_TRUE(flags.opticalSource);
}
