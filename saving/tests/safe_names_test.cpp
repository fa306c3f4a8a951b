// Names from the disk as names below the destination.
#include "saving/safe_names.h"

#include <gtest/gtest.h>

using saving::CopyName;
using saving::FitNameBytes;
using saving::SafeComponentName;

TEST(SafeNames, HostileNamesBecomeOneHarmlessComponent)
{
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
    const QString fitted = SafeComponentName(longName, 1);
    EXPECT_LE(fitted.toUtf8().size(), 255);
    EXPECT_TRUE(fitted.endsWith(QLatin1String(".jpg")));
    EXPECT_EQ(fitted.size(), 83 + 4);

    // A surrogate pair is never split.
    QString pairs;
    for (int i = 0; i < 100; ++i)
        pairs += QString::fromUtf16(u"\U0001F600");
    const QString cut = FitNameBytes(pairs, 10);
    EXPECT_EQ(cut.size(), 4);
    EXPECT_FALSE(cut.back().isHighSurrogate());

    const QString copy = CopyName(12, QString(255, QLatin1Char('a')) + QStringLiteral(".txt"));
    EXPECT_TRUE(copy.startsWith(QLatin1String("Copy12_")));
    EXPECT_TRUE(copy.endsWith(QLatin1String(".txt")));
    EXPECT_EQ(copy.toUtf8().size(), 255);
    EXPECT_EQ(CopyName(1, QStringLiteral("a.txt")), QStringLiteral("Copy1_a.txt"));
}
