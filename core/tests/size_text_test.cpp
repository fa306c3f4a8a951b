#include "core/size_text.h"

#include <gtest/gtest.h>

// The two size texts side by side: the drive list rounds to two decimals,
// the results cut after two decimals and drop trailing zeros.
TEST(SizeText, ByteCountsSideBySide)
{
    const struct {
        std::uint64_t bytes;
        const char* byteSize;    // FormatByteSize
        const char* driveSize;   // FormatSizeTextOfBytes
    } rows[] = {
        {0, "0 KB", "0.00 KB"},
        {1, "0.00 KB", "0.00 KB"},
        {512, "0.5 KB", "0.50 KB"},
        {1'048'575, "1023.99 KB", "1024.00 KB"},
        {1'048'576, "1 MB", "1.00 MB"},
        {123'456'789, "117.73 MB", "117.74 MB"},
        {1'610'612'736, "1.5 GB", "1.50 GB"},
        {500'107'862'016, "465.76 GB", "465.76 GB"},
        {1'073'741'823, "1024 MB", "1024.00 MB"},   // eight significant digits round first
        {1'099'511'627'776, "1024 GB", "1024.00 GB"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FormatByteSize(row.bytes), QString::fromLatin1(row.byteSize)) << row.bytes;
        EXPECT_EQ(FormatSizeTextOfBytes(row.bytes), QString::fromLatin1(row.driveSize)) << row.bytes;
    }
}

TEST(SizeText, SectorCountsAndHugeValues)
{
    EXPECT_EQ(FormatSizeText(0), QStringLiteral("0.00 KB"));
    EXPECT_EQ(FormatSizeText(2047), QStringLiteral("1023.50 KB"));
    EXPECT_EQ(FormatSizeText(2048), QStringLiteral("1.00 MB"));
    EXPECT_EQ(FormatSizeText(976'773'168), QStringLiteral("465.76 GB"));   // a 500 GB disk
    // A sector count from damaged media: no 64-bit wrap of sectors x 512, and
    // the text still fits the 32-unit record field.
    const QString huge = FormatSizeText(UINT64_MAX);
    EXPECT_EQ(huge, QStringLiteral("8796093022208.00 GB"));
    EXPECT_LE(huge.size(), 31);

    // Byte sizes above 10^8 GB have no exponent and keep their magnitude.
    EXPECT_EQ(FormatByteSize(UINT64_MAX), QStringLiteral("17179869183 GB"));
    EXPECT_EQ(FormatByteSize(107'374'182'400'000'000ull), QStringLiteral("100000000 GB"));
    EXPECT_EQ(FormatByteSize(107'374'182'300'000'000ull), QStringLiteral("99999999 GB"));
}

TEST(SizeText, FoundSummary)
{
    EXPECT_EQ(FormatFoundSummary(1'610'612'736, 120, 7), QStringLiteral("Total 1.5 GB in 120 Files in 7 Folders"));
    EXPECT_EQ(FormatFoundSummary(0, 4'000'000'000u, 0), QStringLiteral("Total 0 KB in 4000000000 Files in 0 Folders"));
}

TEST(SizeText, FileFilterMatchesExtensions)
{
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"photo.JPG", "*.jpg", true},  {"photo.JPG", "jpg", true},        {"archive.tar.gz", "gz", true},
        {"archive.tar.gz", "tar", false}, {"README", "readme", true},    {"README", "*.readme", true},
        {"notes.", "*.", true},        {"notes.", "txt", false},          {"a.txt", "*.doc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFileFilter(QString::fromLatin1(c.name), QString::fromLatin1(c.pattern)), c.match)
            << c.name << " " << c.pattern;
}

TEST(SizeText, SaveFilterModes)
{
    const QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("doc")};
    for (std::uint8_t mode : {0, 1, 2}) {
        EXPECT_TRUE(PassesSaveFilter(QStringLiteral("a.txt"), {}, mode));   // no list: everything passes
        EXPECT_EQ(PassesSaveFilter(QStringLiteral("a.JPG"), patterns, mode), mode == 0);
        EXPECT_EQ(PassesSaveFilter(QStringLiteral("b.doc"), patterns, mode), mode == 0);
        EXPECT_EQ(PassesSaveFilter(QStringLiteral("c.txt"), patterns, mode), mode != 0);
    }
}
