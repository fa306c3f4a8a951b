/*
 * Checks a settings store on files in a temporary folder: a value in the user file wins over the
 * same key in the system file, and written values are read back through a second store on the same
 * paths. A table of variants then checks which stored values settingAsBool takes as true.
 */
#include "platform/settings_store.h"
#include "tests/support/test_util.h"

#include <QSettings>
#include <QTemporaryDir>

using namespace platform;

TEST(SettingsStore, UserOverridesWinAndWritesNeverTouchTheSystemFile)
{
    QTemporaryDir dir;
    SettingsPaths paths{dir.filePath(QStringLiteral("system.conf")), dir.filePath(QStringLiteral("user.conf")),
                        dir.filePath(QStringLiteral("store.ini"))};
    const QByteArray system = "[General]\nPath=/opt/quorvex\nLanguageType=1\n";
    ASSERT_TRUE(testutil::writeFile(paths.productSystemFile, system));
    ASSERT_TRUE(testutil::writeFile(paths.productUserFile, "[General]\nLanguageType=3\n"));

    {
        // The inner scope ends this store before the files are read again, so what `again` returns
        // cannot come from this object's memory.
        SettingsStore store(paths);
        EXPECT_EQ(store.productValue(QStringLiteral("Path")).toString(), QStringLiteral("/opt/quorvex"));
        EXPECT_EQ(store.productValue(QStringLiteral("LanguageType")).toInt(), 3);
        EXPECT_FALSE(store.hasProductValue(QStringLiteral("Missing")));
        store.setProductValue(QStringLiteral("LanguageType"), 4);
        store.setUserValue(QStringLiteral("PreviewCount"), 12);
        EXPECT_EQ(store.userValue(QStringLiteral("PreviewCount")).toInt(), 12);
    }
    // The whole file is compared byte by byte, so even a rewrite with equal values but another
    // layout would fail.
    EXPECT_EQ(testutil::readFile(paths.productSystemFile), system);
    SettingsStore again(paths);
    EXPECT_EQ(again.productValue(QStringLiteral("LanguageType")).toInt(), 4);
    EXPECT_EQ(again.userValue(QStringLiteral("PreviewCount")).toInt(), 12);
}

TEST(SettingsStore, FlagValues)
{
    struct Case {
        QVariant value;
        bool expected;
    };
    // Text is judged by its content, not by being present: "0" and "FALSE" are false, while "yes"
    // is true.
    const Case cases[] = {
        {QVariant(), false},
        {QVariant(0), false},
        {QVariant(1), true},
        {QVariant(7), true},
        {QVariant(QStringLiteral("")), false},
        {QVariant(QStringLiteral("0")), false},
        {QVariant(QStringLiteral("false")), false},
        {QVariant(QStringLiteral("FALSE")), false},
        {QVariant(QStringLiteral("1")), true},
        {QVariant(QStringLiteral("yes")), true},
        {QVariant(QStringLiteral("true")), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingAsBool(c.value), c.expected) << c.value.toString().toStdString();
}
