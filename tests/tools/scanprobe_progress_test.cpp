// The progress figure of the scans whose maximum comes from the volume, on
// volumes made by mkfs tools and filled by mtools: within a pass it never
// passes its maximum and never goes back, it grows with the listing, and it
// reaches the maximum only with its last value, once every entry is listed.
#include "tests/support/test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <vector>

namespace {

// One value the scan showed: the figure, the maximum in force and the
// entries listed by then; a reset starts a new pass.
struct Shown {
    bool reset = false;
    qulonglong value = 0;
    qulonglong max = 0;
    qulonglong entries = 0;
};

struct Probed {
    std::vector<Shown> shown;
    qulonglong listed = 0;
};

Probed probe(const QStringList& args)
{
    Probed p;
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), QStringList{QStringLiteral("--progress")} << args, &out), 0)
        << out.right(2000).constData();
    for (const QString& l : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = l.split(u'\t');
        if (f.value(0) == QLatin1String("progress") && f.size() == 2)
            p.shown.push_back({true});
        else if (f.value(0) == QLatin1String("progress") && f.size() == 4)
            p.shown.push_back({false, f[1].toULongLong(), f[2].toULongLong(), f[3].toULongLong()});
        else if (f.size() >= 5 && (f[0] == QLatin1String("F") || f[0] == QLatin1String("D")))
            ++p.listed;
    }
    return p;
}

// A tree of `folders` folders of `perFolder` files each (1-4 KiB) under
// `root`, copied into the FAT image by mcopy.
bool fillFat(const QString& image, const QString& root, int folders, int perFolder)
{
    for (int d = 0; d < folders; ++d) {
        const QString folder = QDir(root).filePath(QStringLiteral("DIR%1").arg(d));
        if (!QDir().mkpath(folder))
            return false;
        for (int f = 0; f < perFolder; ++f) {
            const QByteArray bytes(1024 * (1 + (d + f) % 4), static_cast<char>('a' + f % 26));
            if (!testutil::writeFile(QDir(folder).filePath(QStringLiteral("F%1.BIN").arg(f)), bytes))
                return false;
        }
    }
    QStringList args{QStringLiteral("-i"), image, QStringLiteral("-s"), QStringLiteral("-Q")};
    for (int d = 0; d < folders; ++d)
        args << QDir(root).filePath(QStringLiteral("DIR%1").arg(d));
    args << QStringLiteral("::/");
    return testutil::run(QStringLiteral("mcopy"), args) == 0;
}

} // namespace

TEST(ScanprobeProgress, TheFigureFollowsTheListingAndEndsAtItsMaximum)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    struct Case {
        const char* name;
        QStringList mkfs;   // the tool and its arguments; the image is appended
        QString kib;        // the image's size
        int folders;
        int perFolder;
        QStringList scan;   // scanprobe's options before the image
    };
    const Case cases[] = {
        {"FAT32 quick scan", {QStringLiteral("mkfs.fat"), QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                              QStringLiteral("1"), QStringLiteral("-C")},
         QStringLiteral("40960"), 20, 60, {}},
        {"FAT16 quick scan", {QStringLiteral("mkfs.fat"), QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                              QStringLiteral("4"), QStringLiteral("-C")},
         QStringLiteral("32768"), 10, 40, {}},
        {"FAT12 quick scan", {QStringLiteral("mkfs.fat"), QStringLiteral("-F"), QStringLiteral("12"), QStringLiteral("-s"),
                              QStringLiteral("2"), QStringLiteral("-C")},
         QStringLiteral("4096"), 4, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("volume.img"));
        ASSERT_EQ(testutil::run(c.mkfs[0], c.mkfs.mid(1) << image << c.kib), 0);
        ASSERT_TRUE(fillFat(image, dir.filePath(QStringLiteral("tree")), c.folders, c.perFolder));
        const Probed p = probe(QStringList(c.scan) << image);
        ASSERT_EQ(p.listed, static_cast<qulonglong>(c.folders) * (c.perFolder + 1));
        ASSERT_FALSE(p.shown.empty());
        ASSERT_FALSE(p.shown.back().reset);

        // The passes, each from a reset or a new maximum.
        std::size_t lastPass = 0;
        for (std::size_t i = 0; i < p.shown.size(); ++i) {
            const Shown& s = p.shown[i];
            if (s.reset)
                continue;
            const bool newPass = i == 0 || p.shown[i - 1].reset || p.shown[i - 1].max != s.max;
            if (newPass)
                lastPass = i;
            EXPECT_LE(s.value, s.max) << "past its maximum at " << i;
            if (!newPass) {
                EXPECT_GE(s.value, p.shown[i - 1].value) << "back at " << i;
            }
        }
        // The last pass: below the maximum until its last value, which comes
        // once every entry is listed; about half way when half the entries are.
        const Shown& last = p.shown.back();
        EXPECT_EQ(last.value, last.max);
        EXPECT_EQ(last.entries, p.listed);
        bool halfSeen = false;
        for (std::size_t i = lastPass; i + 1 < p.shown.size(); ++i) {
            const Shown& s = p.shown[i];
            EXPECT_LT(s.value, s.max) << "at its maximum early, at " << i << " with " << s.entries << " entries";
            if (!halfSeen && s.entries >= p.listed / 2) {
                halfSeen = true;
                const double share = static_cast<double>(s.value) / static_cast<double>(s.max);
                EXPECT_GT(share, 0.25) << s.value << " of " << s.max;
                EXPECT_LT(share, 0.75) << s.value << " of " << s.max;
            }
        }
        EXPECT_TRUE(halfSeen);
    }
}
