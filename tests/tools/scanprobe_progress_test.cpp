// The progress figure of the scans whose maximum comes from the volume, on
// volumes made by mkfs tools and filled by mtools, ntfscp, exfat-fuse and
// hfsutils:
// within a pass it never passes its maximum and never goes back, and it
// reaches the maximum only with its last value, once every entry is listed;
// the FAT walk's figure grows with the listing.
#include "engines/optical/tests/hfs_disc_fixture.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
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
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), QStringList(args) << QStringLiteral("--progress"), &out), 0)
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

// A FAT volume of `kib` KiB made by mkfs.fat with `fatBits` and
// `sectorsPerCluster`, filled by fillFat.
bool makeFat(const QTemporaryDir& dir, const QString& image, const char* fatBits, const char* sectorsPerCluster,
             const char* kib, int folders, int perFolder)
{
    return testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QLatin1String(fatBits), QStringLiteral("-s"),
                                                      QLatin1String(sectorsPerCluster), QStringLiteral("-C"), image,
                                                      QLatin1String(kib)}) == 0 &&
           fillFat(image, dir.filePath(QStringLiteral("tree")), folders, perFolder);
}

// A 64 MiB NTFS volume made by mkntfs holding `files` files copied by ntfscp.
bool makeNtfs(const QTemporaryDir& dir, const QString& image, int files)
{
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(64ll << 20))
        return false;
    f.close();
    if (testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}) != 0)
        return false;
    for (int i = 0; i < files; ++i) {
        const QString local = dir.filePath(QStringLiteral("n%1.bin").arg(i));
        if (!testutil::writeFile(local, QByteArray(3000 + 100 * i, static_cast<char>('a' + i % 26))) ||
            testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, local, QStringLiteral("n%1.bin").arg(i)}) != 0)
            return false;
    }
    return true;
}

// A FAT32 volume filled by fillFat at sector 2048 of a disk with no
// partition table, its boot sector and backup zeroed: the deep lost-volume
// search finds it from its folders. The scan of the found volume's node.
QStringList foundFatVolume(const QTemporaryDir& dir)
{
    const QString volume = dir.filePath(QStringLiteral("volume.fat"));
    if (!makeFat(dir, volume, "32", "1", "40960", 6, 20))
        return {};
    QByteArray bytes = testutil::readFile(volume);
    for (const int sector : {0, 6})
        bytes.replace(sector * 512, 512, QByteArray(512, '\0'));
    const QString disk = dir.filePath(QStringLiteral("disk.img"));
    QFile f(disk);
    if (!f.open(QIODevice::WriteOnly) || !f.resize((2048 + 512) * 512ll + bytes.size()) || !f.seek(2048 * 512) ||
        f.write(bytes) != bytes.size())
        return {};
    f.close();
    const QStringList search{QStringLiteral("--search"), QStringLiteral("--deep"), disk};
    QByteArray out;
    if (testutil::run(QStringLiteral(QDR_SCANPROBE), search, &out) != 0)
        return {};
    for (const QString& l : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList n = l.split(u'\t');
        if (n.size() == 6 && n[4] == QLatin1String("FAT32") && n[2] == QLatin1String("2048"))
            return QStringList(search) << QStringLiteral("--node") << n[0];
    }
    ADD_FAILURE() << "no FAT32 volume found at 2048:\n" << out.constData();
    return {};
}

} // namespace

TEST(ScanprobeProgress, TheFigureFollowsTheListingAndEndsAtItsMaximum)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("hformat");
    QDR_REQUIRE_TOOL("hcopy");
    QTemporaryDir exfatDir;
    QByteArray exfatLog;
    const int exfatRc = testutil::runFixtureScript(QStringLiteral(QDR_EXFAT_FIXTURES "/make_exfat_images.sh"),
                                                   exfatDir.path(), {QStringLiteral("v"), QStringLiteral("8M"), QStringLiteral("-")},
                                                   &exfatLog);
    const QString exfat = exfatDir.filePath(QStringLiteral("v.img"));
    struct Case {
        const char* name;
        // Makes the volume (scratch files in `dir`) and gives scanprobe's
        // arguments for its scan; empty when a tool failed.
        std::function<QStringList(const QTemporaryDir& dir)> scan;
        qulonglong listed;      // the entries the scan lists; 0: any
        bool halfWay = false;   // the figure is about half way when half the entries are listed
    };
    const auto image = [](const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("volume.img")); };
    const auto fat = [&](const char* bits, const char* spc, const char* kib, int folders, int perFolder) {
        return [=](const QTemporaryDir& dir) {
            return makeFat(dir, image(dir), bits, spc, kib, folders, perFolder) ? QStringList{image(dir)} : QStringList{};
        };
    };
    const auto ntfs = [&](bool deep) {
        return [=](const QTemporaryDir& dir) {
            if (!makeNtfs(dir, image(dir), 40))
                return QStringList{};
            return deep ? QStringList{QStringLiteral("--deep"), image(dir)} : QStringList{image(dir)};
        };
    };
    const auto exfatScan = [&](bool deep) {
        return [=, &exfat](const QTemporaryDir&) {
            return deep ? QStringList{QStringLiteral("--deep"), exfat} : QStringList{exfat};
        };
    };
    const auto hfs = [&](bool deep) {
        return [=](const QTemporaryDir& dir) {
            std::map<QString, QByteArray> files;
            for (int i = 0; i < 40; ++i)
                files[QStringLiteral("Folder %1/file %2.bin").arg(i % 4).arg(i)] = hfsfixture::pattern(2000 + 37 * i, i);
            const QByteArray volume = hfsfixture::makeHfsVolume(dir.path(), QStringLiteral("Progress"), 4096, files, nullptr);
            if (volume.isEmpty() || !testutil::writeFile(image(dir), volume))
                return QStringList{};
            return deep ? QStringList{QStringLiteral("--deep"), image(dir)} : QStringList{image(dir)};
        };
    };
    const Case cases[] = {
        {"FAT32 quick scan", fat("32", "1", "40960", 20, 60), 20 * 61, true},
        {"FAT16 quick scan", fat("16", "4", "32768", 10, 40), 10 * 41, true},
        {"FAT12 quick scan", fat("12", "2", "4096", 4, 30), 4 * 31, true},
        {"scan of a FAT32 volume the deep search found", foundFatVolume, 6 * 21},
        {"NTFS quick scan", ntfs(false), 0},
        {"NTFS deep scan", ntfs(true), 0},
        {"exFAT quick scan", exfatScan(false), 0},
        {"exFAT deep scan", exfatScan(true), 0},
        {"HFS quick scan", hfs(false), 0},
        {"HFS deep scan", hfs(true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name).startsWith("exFAT") && exfatRc != 0) {
            ASSERT_TRUE(testutil::fixtureSkipped(exfatRc)) << exfatLog.constData();
            continue;
        }
        QTemporaryDir dir;
        const QStringList args = c.scan(dir);
        ASSERT_FALSE(args.isEmpty());
        const Probed p = probe(args);
        ASSERT_GT(p.listed, 0u);
        if (c.listed != 0) {
            ASSERT_EQ(p.listed, c.listed);
        }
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
            if (c.halfWay && !halfSeen && s.entries >= p.listed / 2) {
                halfSeen = true;
                const double share = static_cast<double>(s.value) / static_cast<double>(s.max);
                EXPECT_GT(share, 0.25) << s.value << " of " << s.max;
                EXPECT_LT(share, 0.75) << s.value << " of " << s.max;
            }
        }
        EXPECT_TRUE(halfSeen || !c.halfWay);
    }
}
