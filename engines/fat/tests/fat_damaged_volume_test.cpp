// FAT volumes made by mkfs.fat and mtools, then damaged, run through
// scanprobe with --recover as the program scans and saves them:
// - the deep scan takes its layout from a valid boot sector, so a volume
//   cut short keeps the FAT type its boot sector gives, and an unreadable
//   first sector of one FAT copy costs nothing;
// - an entry of one FAT copy that no cluster can hold is the other copy's;
// - with the boot sector gone, the layout derived from the folder starts
//   still finds FAT copies whose first sectors differ or cannot be read;
// - a volume whose source ends before it lists the missing end as one
//   unreadable range and flags what lay there, the rest saved whole.
#include "engines/fat/tests/fat_fixture.h"

#include "tests/support/test_util.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace fattest;

namespace {

// The first cluster of a FAT12/16 file, from sleuthkit's sectors of it.
std::uint64_t FirstCluster(const QString& image, const QString& path)
{
    const QByteArray boot = BootSector(image);
    const std::uint64_t dataStart = U16At(boot, 0x0E) + 2ull * U16At(boot, 0x16) + U16At(boot, 0x11) * 32ull / 512;
    const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, FlsInodes(image).value(path));
    return sectors.empty() ? 0 : (sectors.front() - dataStart) / static_cast<std::uint8_t>(boot[0x0D]) + 2;
}

// The deep scan's rows: an image, how it is damaged, and the files that
// must come back whole at their paths.
struct DeepCase {
    const char* name;
    const char* fatBits;
    int sectorsPerCluster;
    int kib;
    bool sixtyFiles;   // 60 files in four folders; else two in the root and four in two folders
    // Damages the image; may add scanprobe arguments (failing sectors).
    std::function<void(const QString& image, QStringList& args)> damage;
};

// A FAT type's cut volume: a small file, a large one, a folder with a file
// and a file after them.
struct CutVolume {
    QString image;
    std::uint64_t totalSectors = 0;
    std::vector<std::uint64_t> bigSectors;   // big.bin's, in one piece
    QByteArray bytes;
};

class FatDamagedVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mmd");
        QDR_REQUIRE_TOOL("istat");
        QDR_REQUIRE_TOOL("fls");
        ASSERT_TRUE(m_dir.isValid());
    }

    // Puts `files` (path -> bytes) on the image, folders first, in the
    // order given.
    void Fill(const QString& image, const QStringList& folders, const std::vector<std::pair<QString, QByteArray>>& files)
    {
        for (const QString& folder : folders)
            ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/") + folder}));
        for (const auto& [path, bytes] : files) {
            const QString host = m_dir.filePath(QStringLiteral("host.bin"));
            ASSERT_TRUE(testutil::writeFile(host, bytes));
            ASSERT_TRUE(Mtools(QStringLiteral("mcopy"), image, {host, QStringLiteral("::/") + path}));
        }
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    const QByteArray m_first = Bytes(5000, 1);
    const QByteArray m_big = Bytes(3000000, 2);
    const QByteArray m_later = Bytes(700, 3);
    const QByteArray m_after = Bytes(5000, 4);

    void CheckDeepRow(const DeepCase& c, int row)
    {
        SCOPED_TRACE(c.name);
        const QString image = Path(QStringLiteral("deep%1.img").arg(row));
        const QString out = Path(QStringLiteral("deep%1").arg(row));
        ASSERT_TRUE(MakeFatImage(image, c.fatBits, c.sectorsPerCluster, c.kib));
        std::vector<std::pair<QString, QByteArray>> files;
        QStringList folders;
        if (c.sixtyFiles) {
            folders = {QStringLiteral("d0"), QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")};
            for (int i = 0; i < 60; ++i)
                files.emplace_back(QStringLiteral("d%1/f%2.bin").arg(i % 4).arg(i, 2, 10, QLatin1Char('0')), Bytes(5000, i));
        } else {
            folders = {QStringLiteral("sa"), QStringLiteral("sb")};
            const QStringList paths = {QStringLiteral("r0.bin"), QStringLiteral("r1.bin"), QStringLiteral("sa/a0.bin"),
                                       QStringLiteral("sa/a1.bin"), QStringLiteral("sb/b0.bin"), QStringLiteral("sb/b1.bin")};
            for (int i = 0; i < paths.size(); ++i)
                files.emplace_back(paths[i], Bytes(5000, 100 + i));
        }
        Fill(image, folders, files);
        QStringList args = {QStringLiteral("--deep"), QStringLiteral("--engine"), QStringLiteral("FAT"),
                            QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE)};
        c.damage(image, args);
        const Probe p = RunScanprobe(QStringLiteral(QDR_SCANPROBE), args << QStringLiteral("--recover") << out << image);
        EXPECT_EQ(p.rc, 0) << p.output.toStdString();
        EXPECT_TRUE(p.failed.isEmpty()) << p.output.toStdString();
        int whole = 0;
        for (const auto& [path, bytes] : files) {
            const Probe::Entry e = p.entries.value(path);
            whole += p.entries.contains(path) && !e.deleted && !e.unreadable &&
                     testutil::readFile(Recovered(out, path)) == bytes;
        }
        EXPECT_EQ(whole, static_cast<int>(files.size())) << p.output.toStdString();
    }

    CutVolume MakeCutVolume(const char* bits, int sectorsPerCluster, int kib)
    {
        CutVolume v;
        v.image = Path(QStringLiteral("fat%1.img").arg(QLatin1String(bits)));
        v.totalSectors = static_cast<std::uint64_t>(kib) * 2;
        if (!MakeFatImage(v.image, bits, sectorsPerCluster, kib))
            return v;
        Fill(v.image, {}, {{QStringLiteral("first.bin"), m_first}, {QStringLiteral("big.bin"), m_big}});
        Fill(v.image, {QStringLiteral("late")},
             {{QStringLiteral("late/later.bin"), m_later}, {QStringLiteral("after.bin"), m_after}});
        v.bigSectors = testutil::istatSectors(v.image, FlsInodes(v.image).value(QStringLiteral("big.bin")));
        v.bytes = testutil::readFile(v.image);
        return v;
    }

    void CheckCutRow(const CutVolume& v, std::uint64_t cut, bool deep, int row)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << (deep ? " deep" : " quick"));
        const QString image = Path(QStringLiteral("cut%1.img").arg(row));
        const QString out = Path(QStringLiteral("cut%1").arg(row));
        ASSERT_TRUE(testutil::writeFile(image, v.bytes.left(static_cast<qsizetype>(cut * 512))));
        QStringList args = {QStringLiteral("--unreadable")};
        if (deep)
            args << QStringLiteral("--deep") << QStringLiteral("--engine") << QStringLiteral("FAT");
        const Probe p = RunScanprobe(QStringLiteral(QDR_SCANPROBE), args << QStringLiteral("--recover") << out << image);
        const std::string output = p.output.toStdString();
        // 1: files could not be saved whole.
        EXPECT_EQ(p.rc, 1) << output;
        // The missing end: one range, from the cut to the volume's end.
        ASSERT_EQ(p.ranges.size(), 1u) << output;
        EXPECT_EQ(p.ranges[0].start, cut);
        EXPECT_EQ(p.ranges[0].start + p.ranges[0].sectors, v.totalSectors);
        EXPECT_EQ(p.ranges[0].reason, QStringLiteral("truncated"));
        // Before the cut: whole and unflagged.
        ASSERT_TRUE(p.entries.contains(QStringLiteral("first.bin"))) << output;
        EXPECT_FALSE(p.entries[QStringLiteral("first.bin")].unreadable);
        EXPECT_TRUE(testutil::readFile(Recovered(out, QStringLiteral("first.bin"))) == m_first);
        // Past it: listed at their recorded sizes, flagged, and reported
        // incomplete when saved; the folder is flagged, its entry lost.
        for (const auto& [path, size] : {std::pair{QStringLiteral("big.bin"), m_big.size()},
                                         std::pair{QStringLiteral("after.bin"), m_after.size()}}) {
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(p.entries.contains(path)) << output;
            EXPECT_EQ(p.entries[path].size, static_cast<std::uint64_t>(size));
            EXPECT_TRUE(p.entries[path].unreadable);
            EXPECT_TRUE(p.failed.contains(path)) << output;
        }
        ASSERT_TRUE(p.entries.contains(QStringLiteral("late"))) << output;
        EXPECT_TRUE(p.entries[QStringLiteral("late")].folder);
        EXPECT_TRUE(p.entries[QStringLiteral("late")].unreadable);
        EXPECT_FALSE(p.entries.contains(QStringLiteral("late/later.bin")));
        EXPECT_EQ(p.saved, 1) << output;
        // The large file's part before the cut is kept, the rest zeros.
        const QByteArray saved = testutil::readFile(Recovered(out, QStringLiteral("big.bin")));
        const qsizetype readable = static_cast<qsizetype>((cut - v.bigSectors.front()) * 512);
        ASSERT_EQ(saved.size(), m_big.size());
        EXPECT_TRUE(saved.left(readable) == m_big.left(readable));
        EXPECT_TRUE(saved.mid(readable) == QByteArray(m_big.size() - readable, '\0'));
    }

    QTemporaryDir m_dir;
};


TEST_F(FatDamagedVolume, DeepScanGivesBackEveryFileWhateverItsLayoutLost)
{
    const auto failSector = [](QStringList& args, std::uint64_t sector) {
        args << QStringLiteral("--fail-sectors") << QString::number(sector);
    };
    const auto zeroBoot = [](const QString& image) { Overwrite(image, 0, QByteArray(512, '\0')); };
    const std::vector<DeepCase> cases = {
        // 4 MiB of a 32 MiB FAT16 volume: the clusters that fit in them are
        // fewer than FAT16 has, its boot sector says FAT16.
        {"cut FAT16", "16", 4, 32768, true, [](const QString& image, QStringList&) { Cut(image, 4 << 20); }},
        {"FAT32, first sector of FAT 1 unreadable", "32", 8, 280000, true,
         [&](const QString& image, QStringList& args) { failSector(args, FatCopiesOf(image).first); }},
        {"FAT32, first sector of FAT 2 unreadable", "32", 8, 280000, true,
         [&](const QString& image, QStringList& args) { failSector(args, FatCopiesOf(image).second); }},
        // Each copy with one entry that no cluster can have, in different
        // chains: each is mended from the other copy.
        {"FAT16, one chain entry broken in each copy", "16", 4, 32768, true,
         [&](const QString& image, QStringList&) {
             const FatCopies copies = FatCopiesOf(image);
             const QByteArray broken("\xF0\xFF", 2);
             Overwrite(image, static_cast<qint64>(copies.first * 512 + FirstCluster(image, QStringLiteral("d0/f00.bin")) * 2),
                       broken);
             Overwrite(image, static_cast<qint64>(copies.second * 512 + FirstCluster(image, QStringLiteral("d1/f01.bin")) * 2),
                       broken);
         }},
        // Boot sector gone: the layout is derived.
        {"no boot sector", "16", 64, 150000, false, [&](const QString& image, QStringList&) { zeroBoot(image); }},
        {"no boot sector, one byte of FAT 2 changed", "16", 64, 150000, false,
         [&](const QString& image, QStringList&) {
             const FatCopies copies = FatCopiesOf(image);
             zeroBoot(image);
             // Entry 4 of the second copy: a file's end of chain.
             Overwrite(image, static_cast<qint64>(copies.second * 512 + 8), QByteArray(1, '\x55'));
         }},
        {"no boot sector, first sector of FAT 2 unreadable", "16", 64, 150000, false,
         [&](const QString& image, QStringList& args) {
             failSector(args, FatCopiesOf(image).second);
             zeroBoot(image);
         }},
        {"no boot sector, first sector of FAT 1 unreadable", "16", 64, 150000, false,
         [&](const QString& image, QStringList& args) {
             failSector(args, FatCopiesOf(image).first);
             zeroBoot(image);
         }},
    };
    for (std::size_t row = 0; row < cases.size(); ++row)
        CheckDeepRow(cases[row], static_cast<int>(row));
}

// Each FAT type, quick and deep scan, cut inside the large file and where
// it starts.
TEST_F(FatDamagedVolume, ACutVolumeListsItsMissingEndAndFlagsWhatLayThere)
{
    struct Type {
        const char* bits;
        int sectorsPerCluster;
        int kib;
    };
    int row = 0;
    for (const Type& t : {Type{"12", 4, 8000}, Type{"16", 4, 32768}, Type{"32", 1, 70000}}) {
        SCOPED_TRACE(t.bits);
        const CutVolume v = MakeCutVolume(t.bits, t.sectorsPerCluster, t.kib);
        ASSERT_EQ(v.bigSectors.size(), (m_big.size() + 511) / 512);
        // A new volume holds the file in one piece.
        ASSERT_EQ(v.bigSectors.back(), v.bigSectors.front() + v.bigSectors.size() - 1);
        for (const std::uint64_t cut : {std::uint64_t{4096}, v.bigSectors.front()})
            for (const bool deep : {false, true})
                CheckCutRow(v, cut, deep, row++);
    }
}

} // namespace
