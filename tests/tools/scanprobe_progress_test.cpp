// The progress figure of the scans, on volumes made by mkfs tools and filled
// by mtools, ntfscp, exfat-fuse, mke2fs -d, hfsutils and genisoimage. A scan shows its
// figure in passes, each from a reset (a phase, or a pass within one) on,
// with one maximum: within a pass the figure never comes before its
// maximum, never passes it and never goes back; a new maximum comes only
// after a reset; the figure reads as the whole (its maximum) only once the
// pass lists nothing more; it is never held just below its maximum while
// most of a pass's entries are listed. The last pass reaches its maximum
// with its last value, once every entry is listed; the FAT walk's figure
// grows with the listing.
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

// One phase of the figure the results window shows: its text and the
// values shown in it, each with the entries listed by then.
struct Phase {
    QString text;
    std::vector<std::pair<qulonglong, qulonglong>> values;
    std::vector<qulonglong> maxima;
};

struct Probed {
    std::vector<Shown> shown;
    std::vector<Phase> phases;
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
        else if (f.value(0) == QLatin1String("figure") && f.size() == 3 && f[1] == QLatin1String("reset"))
            p.phases.push_back({f[2], {}, {}});
        else if (f.value(0) == QLatin1String("figure") && f.size() == 3) {
            // A figure before any reset goes on under the text the window
            // showed as the scan began.
            if (p.phases.empty())
                p.phases.push_back({});
            if (f[1] == QLatin1String("max"))
                p.phases.back().maxima.push_back(f[2].toULongLong());
            else
                p.phases.back().values.emplace_back(f[1].toULongLong(), f[2].toULongLong());
        }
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

// How a FAT32 volume at sector 2048 of a disk with no partition table is
// damaged before the deep lost-volume search looks for it.
enum class FatDamage {
    None,            // found from its boot sector: a row that takes the search's folders
    BootSector,      // boot sector and backup zeroed: found from its folders
    BootAndRootCut,  // also its root folder cut at its third cluster: the recorded folders reach the rest
};

// A FAT32 volume filled by fillFat with `folders` folders of `perFolder`
// files, damaged so, at sector 2048 of a disk; the deep search's arguments
// for the scan of its node, `deep` for its deep scan.
QStringList foundFatVolume(const QTemporaryDir& dir, int folders, int perFolder, FatDamage damage, bool deep)
{
    const QString volume = dir.filePath(QStringLiteral("volume.fat"));
    if (!makeFat(dir, volume, "32", "1", "40960", folders, perFolder))
        return {};
    QByteArray bytes = testutil::readFile(volume);
    std::vector<int> zeroed;
    if (damage != FatDamage::None)
        zeroed = {0, 6};
    if (damage == FatDamage::BootAndRootCut) {
        // The root's chain from cluster 2, in the first FAT; cluster c lies
        // past the reserved sectors and both FATs (one sector a cluster).
        const auto u16 = [&](qsizetype o) {
            return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[o]) | (static_cast<std::uint8_t>(bytes[o + 1]) << 8));
        };
        const qsizetype reserved = u16(14);
        const qsizetype perFat = u16(36) | (u16(38) << 16);
        std::uint32_t cluster = 2;
        for (int k = 0; k < 2; ++k) {
            const qsizetype at = reserved * 512 + 4 * qsizetype{cluster};
            cluster = (u16(at) | (u16(at + 2) << 16)) & 0x0FFFFFFF;
        }
        if (cluster < 3 || cluster >= 0x0FFFFFF8)
            return {};
        zeroed.push_back(static_cast<int>(reserved + 2 * perFat + (cluster - 2)));
    }
    for (const int sector : zeroed)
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
        if (n.size() == 6 && n[4] == QLatin1String("FAT32") && n[2] == QLatin1String("2048")) {
            QStringList args = QStringList(search) << QStringLiteral("--node") << n[0];
            if (deep)
                args << QStringLiteral("--deep");
            return args;
        }
    }
    ADD_FAILURE() << "no FAT32 volume found at 2048:\n" << out.constData();
    return {};
}

// An ext4 volume made by mke2fs -d from a tree of `folders` folders of
// `perFolder` files.
bool makeExt(const QTemporaryDir& dir, const QString& image, int folders, int perFolder)
{
    const QString root = dir.filePath(QStringLiteral("ext-tree"));
    for (int d = 0; d < folders; ++d) {
        const QString folder = QDir(root).filePath(QStringLiteral("dir%1").arg(d));
        if (!QDir().mkpath(folder))
            return false;
        for (int f = 0; f < perFolder; ++f)
            if (!testutil::writeFile(QDir(folder).filePath(QStringLiteral("f%1.bin").arg(f)),
                                     QByteArray(700 * (1 + (d + f) % 5), static_cast<char>('a' + f % 26))))
                return false;
    }
    return testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                                    QStringLiteral("-d"), root, image, QStringLiteral("16M")}) == 0;
}

// The passes a scan showed, each from a reset on.
std::vector<std::vector<Shown>> passesOf(const std::vector<Shown>& shown)
{
    std::vector<std::vector<Shown>> passes(1);
    for (const Shown& s : shown) {
        if (s.reset) {
            if (!passes.back().empty())
                passes.emplace_back();
            continue;
        }
        passes.back().push_back(s);
    }
    if (passes.back().empty())
        passes.pop_back();
    return passes;
}

// The figure of the results window: one a phase, from a reset that names
// the phase, against one maximum; inside a phase it never goes back, and
// reads as the whole only once the phase lists nothing more; a phase is
// never followed by one of the same text (the figure would start again
// inside what reads as one phase); every phase shows a figure and, the scan
// run to its end, ends at its whole. `phases`, when given, are the phase
// texts in order.
void checkPhaseFigures(const Probed& p, const QStringList& phases = {})
{
    ASSERT_FALSE(p.phases.empty());
    constexpr qulonglong kScale = 1000000;
    QStringList texts;
    for (std::size_t k = 0; k < p.phases.size(); ++k) {
        const Phase& phase = p.phases[k];
        texts << phase.text;
        SCOPED_TRACE(testing::Message() << "phase " << k << ": " << phase.text.toStdString());
        if (k > 0) {
            EXPECT_NE(phase.text, p.phases[k - 1].text) << "the figure starts again inside a phase";
        }
        EXPECT_FALSE(phase.values.empty()) << "a phase that shows no figure";
        for (const qulonglong m : phase.maxima)
            EXPECT_EQ(m, kScale);
        qulonglong back = 0;
        qulonglong listedAtWhole = 0;
        for (std::size_t i = 0; i < phase.values.size(); ++i) {
            EXPECT_LE(phase.values[i].first, kScale);
            if (i == 0)
                continue;
            const auto& before = phase.values[i - 1];
            back += phase.values[i].first < before.first;
            if (before.first == kScale)
                listedAtWhole += phase.values[i].second - before.second;
        }
        EXPECT_EQ(back, 0u) << "the figure went back";
        EXPECT_EQ(listedAtWhole, 0u) << "entries listed with the whole shown";
        if (!phase.values.empty()) {
            EXPECT_EQ(phase.values.back().first, kScale) << "the phase ended short of its whole";
        }
    }
    if (!phases.isEmpty()) {
        EXPECT_EQ(texts, phases);
    }
}

} // namespace

TEST(ScanprobeProgress, TheFigureFollowsTheListingAndEndsAtItsMaximum)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdeltree");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("hformat");
    QDR_REQUIRE_TOOL("hcopy");
    QDR_REQUIRE_TOOL("genisoimage");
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
        bool passesEnd = false; // every pass ends at its maximum (the scan runs to its end)
        QStringList phases = {}; // the phases the results window shows, in order (empty: not compared)
        // The passes' own figures are checked to hold below their maximum
        // only while few entries are listed (off where a pass of the engine
        // is known to hold there: the FAT walk over deleted folders).
        bool passCapChecked = true;
    };
    const auto image = [](const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("volume.img")); };
    const auto fat = [&](const char* bits, const char* spc, const char* kib, int folders, int perFolder, bool deep = false) {
        return [=](const QTemporaryDir& dir) {
            if (!makeFat(dir, image(dir), bits, spc, kib, folders, perFolder))
                return QStringList{};
            return deep ? QStringList{QStringLiteral("--deep"), image(dir)} : QStringList{image(dir)};
        };
    };
    // A FAT32 volume of `folders` folders whose odd folders were deleted
    // (mdeltree), deep-scanned: the walk, the cluster search and the
    // listing of what it met share their phase, as the late passes share
    // the last.
    const auto fatThinned = [&](int folders, int perFolder) {
        return [=](const QTemporaryDir& dir) {
            if (!makeFat(dir, image(dir), "32", "1", "40960", folders, perFolder))
                return QStringList{};
            QStringList gone{QStringLiteral("-i"), image(dir)};
            for (int d = 1; d < folders; d += 2)
                gone << QStringLiteral("::/DIR%1").arg(d);
            if (testutil::run(QStringLiteral("mdeltree"), gone) != 0)
                return QStringList{};
            return QStringList{QStringLiteral("--deep"), image(dir)};
        };
    };
    const auto found = [&](int folders, int perFolder, FatDamage damage, bool deep = false) {
        return [=](const QTemporaryDir& dir) { return foundFatVolume(dir, folders, perFolder, damage, deep); };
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
    const auto ext = [&](bool deep) {
        return [=](const QTemporaryDir& dir) {
            if (!makeExt(dir, image(dir), 12, 30))
                return QStringList{};
            return deep ? QStringList{QStringLiteral("--deep"), image(dir)} : QStringList{image(dir)};
        };
    };
    // A disc of ISO 9660, Joliet and Rock Ridge names and a UDF bridge made
    // by genisoimage, of 20 files of 1 MiB (so that the disc's own estimate
    // of what it lists holds).
    const auto disc = [&](const QTemporaryDir& dir) {
        const QString root = dir.filePath(QStringLiteral("disc-tree"));
        for (int i = 0; i < 20; ++i) {
            const QString folder = QDir(root).filePath(QStringLiteral("dir%1").arg(i % 4));
            if (!QDir().mkpath(folder) ||
                !testutil::writeFile(QDir(folder).filePath(QStringLiteral("file%1.bin").arg(i)),
                                     QByteArray(1 << 20, static_cast<char>('a' + i))))
                return QStringList{};
        }
        const QString iso = dir.filePath(QStringLiteral("disc.iso"));
        if (testutil::run(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-R"),
                                                          QStringLiteral("-J"), QStringLiteral("-o"), iso, root}) != 0)
            return QStringList{};
        return QStringList{QStringLiteral("--optical"), iso};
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
        // 640 sectors a FAT: ten pieces compared, no piece left over.
        {"FAT32 quick scan", fat("32", "1", "41600", 20, 60), 20 * 61, true, true},
        {"FAT16 quick scan", fat("16", "4", "32768", 10, 40), 10 * 41, true, true},
        {"FAT12 quick scan", fat("12", "2", "4096", 4, 30), 4 * 31, true, true},
        {"FAT32 deep scan", fat("32", "1", "40960", 20, 20, true), 20 * 21},
        {"FAT32 deep scan of a volume whose odd folders were deleted", fatThinned(12, 15), 0, false, false,
         {"Phase 1 of 7", "Phase 5 of 7", "Phase 6 of 7", "Phase 7 of 7"}, false},
        {"scan of a FAT32 volume the deep search found", found(6, 20, FatDamage::BootSector), 6 * 21},
        // The root ends after its second cluster: the folders the search
        // recorded lead to the rest, and the found volume's pass lists them.
        {"scan of a found FAT32 volume of 300 recorded folders", found(300, 5, FatDamage::BootAndRootCut), 300 * 6},
        {"deep scan of a found FAT32 volume of 300 recorded folders", found(300, 5, FatDamage::BootAndRootCut, true),
         300 * 6},
        {"scan of a FAT32 row that took the search's folders", found(300, 5, FatDamage::None), 300 * 6, false, true},
        {"NTFS quick scan", ntfs(false), 0},
        {"NTFS deep scan", ntfs(true), 0},
        {"exFAT quick scan", exfatScan(false), 0},
        {"exFAT deep scan", exfatScan(true), 0, false, false,
         {"Phase 1 of 6", "Phase 2 of 6", "Phase 3 of 6", "Phase 4 of 6", "Phase 5 of 6", "Phase 6 of 6"}},
        {"ext quick scan", ext(false), 12 * 31 + 1},
        {"ext deep scan", ext(true), 12 * 31 + 1},
        {"HFS quick scan", hfs(false), 0},
        {"HFS deep scan", hfs(true), 0},
        // The UDF reader's entries go on with the figure of the ISO names'.
        {"data-disc scan", disc, 0},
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
        checkPhaseFigures(p, c.phases);
        if (c.listed != 0) {
            ASSERT_EQ(p.listed, c.listed);
        }
        ASSERT_FALSE(p.shown.empty());
        ASSERT_FALSE(p.shown.back().reset);
        const std::vector<std::vector<Shown>> passes = passesOf(p.shown);
        for (std::size_t k = 0; k < passes.size(); ++k) {
            const std::vector<Shown>& pass = passes[k];
            SCOPED_TRACE(testing::Message() << "pass " << k << " of " << passes.size() << ", maximum " << pass.front().max);
            qulonglong atCap = 0;
            for (std::size_t i = 0; i < pass.size(); ++i) {
                const Shown& s = pass[i];
                EXPECT_GT(s.max, 0u) << "a figure before its pass's maximum, at " << i;
                EXPECT_LE(s.value, s.max) << "past its maximum at " << i;
                if (i == 0)
                    continue;
                const Shown& before = pass[i - 1];
                EXPECT_EQ(s.max, before.max) << "a new maximum without a reset, at " << i;
                EXPECT_GE(s.value, before.value) << "back at " << i;
                // The whole shown while the pass still lists.
                if (before.value == before.max) {
                    EXPECT_EQ(s.entries, before.entries) << "at its maximum early, at " << i - 1;
                }
                if (before.max > 2 && before.value + 1 == before.max)
                    atCap += s.entries - before.entries;
            }
            // Never held just below the maximum while most of what the pass
            // lists is listed. (A pass of a few steps, each a folder or a
            // record listed with its entries, may reach its last step with
            // most of them to come.)
            const qulonglong listedInPass = pass.back().entries - pass.front().entries;
            if (c.passCapChecked && listedInPass >= 20 && pass.back().max >= 20) {
                EXPECT_LE(atCap * 4, listedInPass) << atCap << " of " << listedInPass << " entries listed at the cap";
            }
            if (c.passesEnd) {
                EXPECT_EQ(pass.back().value, pass.back().max) << "the pass ended short of its maximum";
            }
        }
        // The last pass: below the maximum until its last value, which comes
        // once every entry is listed; about half way when half the entries are.
        const std::vector<Shown>& lastPass = passes.back();
        const Shown& last = lastPass.back();
        EXPECT_EQ(last.value, last.max);
        EXPECT_EQ(last.entries, p.listed);
        bool halfSeen = false;
        for (std::size_t i = 0; i + 1 < lastPass.size(); ++i) {
            const Shown& s = lastPass[i];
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
