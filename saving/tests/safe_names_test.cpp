// Names from the disk as names below the destination.
#include "saving/safe_names.h"

#include <gtest/gtest.h>

using saving::CopyName;
using saving::FitNameBytes;
using saving::SafeComponentName;

// Checks the names that recovered files get below the destination: SafeComponentName makes one
// path component out of any text, FitNameBytes cuts a name to a number of UTF-8 bytes, and
// CopyName puts a numbered prefix in front within the same limit. In this test each separator or
// control character becomes one underscore. Empty, "." and ".." have no usable form and become the
// number passed in, here 77, while "..." is an ordinary name and stays.
TEST(SafeNames, HostileNamesBecomeOneHarmlessComponent)
{
    // The literal with control characters is split because b and c are hex digits and would be
    // read as part of the escape. The name with a NUL inside needs its length, 3 + 1 + 4 = 8, or
    // it would end at the NUL.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral(".."), QStringLiteral("77")},
        {QStringLiteral("."), QStringLiteral("77")},
        {QString(), QStringLiteral("77")},
        {QStringLiteral("a/../../x"), QStringLiteral("a_.._.._x")},
        {QStringLiteral("/etc/x"), QStringLiteral("_etc_x")},
        {QStringLiteral("..\\..\\boot.ini"), QStringLiteral(".._.._boot.ini")},
        {QStringLiteral("a\x01" "b\x1f" "c\x7f"), QStringLiteral("a_b_c_")},
        {QString::fromUtf16(u"nul\u0000byte", 8), QStringLiteral("nul_byte")},
        {QStringLiteral("Grüße.txt"), QStringLiteral("Grüße.txt")},
        {QStringLiteral("..."), QStringLiteral("...")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeComponentName(c.in, 77), c.out) << c.in.toStdString();
}

TEST(SafeNames, LongNamesAreCutToTheByteLimitKeepingTheSuffix)
{
    // 200 three-byte characters: 600 bytes in UTF-8.
    const QString longName = QString(200, QChar(0x5199)) + QStringLiteral(".jpg");
    // The suffix takes 4 of the 255 bytes, leaving 251: 83 characters fill 249, and an 84th would
    // need 252.
    const QString fitted = SafeComponentName(longName, 1);
    EXPECT_LE(fitted.toUtf8().size(), 255);
    EXPECT_TRUE(fitted.endsWith(QLatin1String(".jpg")));
    EXPECT_EQ(fitted.size(), 83 + 4);

    // A surrogate pair is never split.
    QString pairs;
    for (int i = 0; i < 100; ++i)
        pairs += QString::fromUtf16(u"\U0001F600");
    // Each character is two UTF-16 units and four UTF-8 bytes. Ten bytes hold two of them (8
    // bytes, 4 units); a third would need 12.
    const QString cut = FitNameBytes(pairs, 10);
    EXPECT_EQ(cut.size(), 4);
    EXPECT_FALSE(cut.back().isHighSurrogate());

    // "Copy12_" takes 7 bytes and ".txt" 4, so 244 of the 255 letters remain and the limit is met
    // exactly.
    const QString copy = CopyName(12, QString(255, QLatin1Char('a')) + QStringLiteral(".txt"));
    EXPECT_TRUE(copy.startsWith(QLatin1String("Copy12_")));
    EXPECT_TRUE(copy.endsWith(QLatin1String(".txt")));
    EXPECT_EQ(copy.toUtf8().size(), 255);
    EXPECT_EQ(CopyName(1, QStringLiteral("a.txt")), QStringLiteral("Copy1_a.txt"));
}

TEST(SafeNames, WindowsFileSystemsGetUnderscoresForTheCharactersTheyRefuse)
{
    // Trailing dots and blanks are replaced one by one, so "name. . " ends in four underscores and
    // "..." becomes three. The test for ".." comes first and still gives the number; a leading dot
    // is kept.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a:b.txt"), QStringLiteral("a_b.txt")},
        {QStringLiteral("q?.doc"), QStringLiteral("q_.doc")},
        {QStringLiteral("x|y"), QStringLiteral("x_y")},
        {QStringLiteral("*\"<>"), QStringLiteral("____")},
        {QStringLiteral("name. . "), QStringLiteral("name____")},
        {QStringLiteral("..."), QStringLiteral("___")},
        {QStringLiteral(".."), QStringLiteral("77")},
        {QStringLiteral("a/b:c\x01"), QStringLiteral("a_b_c_")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("Grüße.txt"), QStringLiteral("Grüße.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeComponentName(c.in, 77, saving::NameRule::Windows), c.out) << c.in.toStdString();
        // Other file systems keep those characters.
        if (!c.in.isEmpty() && c.in != QLatin1String("..")) {
            // Leaving out the rule must mean the Linux rule.
            EXPECT_EQ(SafeComponentName(c.in, 77), SafeComponentName(c.in, 77, saving::NameRule::Linux));
        }
    }
    EXPECT_EQ(SafeComponentName(QStringLiteral("a:b"), 1), QStringLiteral("a:b"));

    for (const char* type : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk"})
        EXPECT_TRUE(saving::TakesWindowsNamesOnly(QLatin1String(type))) << type;
    // "fuse" must be refused although "fuseblk" is accepted, so a match on the beginning of the
    // type is not enough.
    for (const char* type : {"ext4", "btrfs", "tmpfs", "xfs", "fuse", "nfs"})
        EXPECT_FALSE(saving::TakesWindowsNamesOnly(QLatin1String(type))) << type;
}
