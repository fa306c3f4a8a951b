// FAT volumes made by mkfs.fat and mtools whose boot sector no longer says
// where their folders and files lie, scanned quick and deep and saved
// through scanprobe --recover. The layout a scan uses must agree with the
// volume: the folders' "." entries name their own clusters, so they show
// where the data area starts and how large a cluster is.
// - a volume re-formatted with larger or smaller clusters gives back the
//   files of its folders;
// - one geometry field of an otherwise intact boot sector made wrong saves
//   no file wrong without a word, and every file comes back whole;
// - both FAT copies' first sectors unreadable cost the chains they hold:
//   the tree is listed, the files of those chains flagged;
// - a FAT12/16 volume cut inside its fixed root flags the root.
// Then the same rules over folders: one partly past a cut or over a failing
// sector is flagged; and a volume shaped as use leaves it lists as
// sleuthkit does, each file once.
#include "engines/fat/tests/fat_fixture.h"

#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace fattest;

namespace {

struct TreeFile {
    QString path;   // from the root, "/" between names
    QByteArray bytes;
};

// A volume of one FAT type and the cluster sizes it is re-formatted with.
struct VolumeKind {
    const char* bits;
    int sectorsPerCluster;
    int kib;
    int larger;
    int smaller;
};

// One damage of a row: changes the image, may add scanprobe arguments.
struct LayoutRow {
    QString what;
    std::function<void(const QString& image, QStringList& args)> damage;
    // The files that must come back whole: all, those in folders (a new
    // format wipes the root), or none.
    enum Keep { All, InFolders, None } keep = All;
    // Kept files come back unflagged too (nothing about them is assumed).
    bool unflagged = false;
    // Sectors the scan must list as unreadable.
    std::vector<std::uint64_t> listed;
    // The root must be flagged partly unreadable.
    bool rootFlagged = false;
    // Some entry must be flagged (its chain was assumed).
    bool someFlagged = false;
};

class FatLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mmd");
        ASSERT_TRUE(m_dir.isValid());
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Copies `files` onto the image, one mcopy per folder in the order
    // given (a folder's files after those before it).
    void Put(const QString& image, const std::vector<TreeFile>& files)
    {
        std::vector<std::pair<QString, QStringList>> batches;
        for (const TreeFile& f : files) {
            const QString folder = f.path.contains(u'/') ? f.path.section(u'/', 0, -2) : QString();
            const QString host = Path(QStringLiteral("host/") + f.path);
            QDir().mkpath(QFileInfo(host).path());
            ASSERT_TRUE(testutil::writeFile(host, f.bytes));
            if (batches.empty() || batches.back().first != folder)
                batches.push_back({folder, {}});
            batches.back().second << host;
        }
        for (const auto& [folder, hosts] : batches)
            ASSERT_TRUE(Mtools(QStringLiteral("mcopy"), image, hosts + QStringList{QStringLiteral("::/") + folder}));
    }

    // A filler in the root first, so that a newer format's larger FATs do
    // not reach the folders; two files in the root; five folders of six
    // files of one to several clusters.
    std::vector<TreeFile> MakeBase(const VolumeKind& t, const QString& image)
    {
        std::vector<TreeFile> files;
        if (!MakeFatImage(image, t.bits, t.sectorsPerCluster, t.kib))
            return files;
        files.push_back({QStringLiteral("FILLER.BIN"), Bytes(1500000, 1)});
        files.push_back({QStringLiteral("ROOTA.BIN"), Bytes(5000, 2)});
        files.push_back({QStringLiteral("ROOTB.BIN"), Bytes(12000, 3)});
        Put(image, files);
        QStringList folders;
        for (const char* name : {"DIRA", "DIRB", "DIRC", "DIRD", "DIRE"})
            folders << QStringLiteral("::/") + QLatin1String(name);
        EXPECT_TRUE(Mtools(QStringLiteral("mmd"), image, folders));
        for (int d = 0; d < 5; ++d) {
            std::vector<TreeFile> inFolder;
            for (int k = 0; k < 6; ++k)
                inFolder.push_back({QStringLiteral("DIR%1/F%1%2.BIN").arg(QChar(u'A' + d)).arg(k),
                                    Bytes(2500 + 3001 * k + 97 * d, static_cast<std::uint32_t>(10 + 10 * d + k))});
            Put(image, inFolder);
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        }
        return files;
    }

    void CheckRow(const std::vector<TreeFile>& files, const QString& base, const LayoutRow& row, bool deep, int n)
    {
        SCOPED_TRACE((row.what + (deep ? QStringLiteral(", deep") : QStringLiteral(", quick"))).toStdString());
        const QString image = Path(QStringLiteral("row%1.img").arg(n));
        const QString out = Path(QStringLiteral("row%1").arg(n));
        QFile::remove(image);
        ASSERT_TRUE(QFile::copy(base, image));
        QStringList args;
        row.damage(image, args);
        if (deep)
            args << QStringLiteral("--deep") << QStringLiteral("--engine") << QStringLiteral("FAT");
        const Probe p =
            RunScanprobe(QStringLiteral(QDR_SCANPROBE), args << QStringLiteral("--unreadable") << QStringLiteral("--recover") << out << image);
        const std::string output = p.output.left(6000).toStdString();
        EXPECT_TRUE(p.rc == 0 || p.rc == 1) << output;

        bool anyFlagged = false;
        for (const QString& path : p.order)
            anyFlagged = anyFlagged || (!p.entries[path].folder && p.entries[path].unreadable);
        for (const TreeFile& f : files) {
            SCOPED_TRACE(f.path.toStdString());
            const QString name = f.path.section(u'/', -1);
            bool whole = false;
            bool wholeUnflagged = false;
            for (const QString& listed : p.order) {
                if (listed.section(u'/', -1) != name || p.entries[listed].folder)
                    continue;
                QFile saved(Recovered(out, listed));
                if (!saved.exists())
                    continue;
                const bool same = testutil::readFile(saved.fileName()) == f.bytes;
                const bool said = p.entries[listed].unreadable || p.failed.contains(listed);
                EXPECT_TRUE(same || said) << "saved wrong without a word: " << listed.toStdString() << "\n" << output;
                whole = whole || same;
                wholeUnflagged = wholeUnflagged || (same && !said);
            }
            const bool kept = row.keep == LayoutRow::All || (row.keep == LayoutRow::InFolders && f.path.contains(u'/'));
            if (kept) {
                EXPECT_TRUE(whole) << "not given back whole\n" << output;
                if (row.unflagged) {
                    EXPECT_TRUE(wholeUnflagged) << "given back only flagged\n" << output;
                }
            }
        }
        for (const std::uint64_t sector : row.listed) {
            const bool listed = std::any_of(p.ranges.begin(), p.ranges.end(), [&](const Probe::Range& r) {
                return r.start <= sector && sector < r.start + r.sectors;
            });
            EXPECT_TRUE(listed) << "sector " << sector << " is not listed unreadable\n" << output;
        }
        if (row.rootFlagged) {
            EXPECT_TRUE(p.rootUnreadable) << output;
        }
        if (row.someFlagged) {
            EXPECT_TRUE(anyFlagged) << output;
        }
    }

    QTemporaryDir m_dir;
};

void SetByte(const QString& image, qint64 offset, std::uint8_t value)
{
    Overwrite(image, offset, QByteArray(1, static_cast<char>(value)));
}

void SetU16(const QString& image, qint64 offset, std::uint32_t value)
{
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    Overwrite(image, offset, QByteArray(bytes, 2));
}

void SetU32(const QString& image, qint64 offset, std::uint32_t value)
{
    SetU16(image, offset, value & 0xFFFF);
    SetU16(image, offset + 2, value >> 16);
}

void Reformat(const QString& image, const char* bits, int sectorsPerCluster)
{
    // mkfs.fat over the existing file keeps its size.
    Tool(QStringLiteral("mkfs.fat"),
         {QStringLiteral("-F"), QLatin1String(bits), QStringLiteral("-s"), QString::number(sectorsPerCluster), image});
}

} // namespace

// One FAT type per run, so that the three run side by side.
class FatLayoutTable : public FatLayout, public ::testing::WithParamInterface<VolumeKind> {};

TEST_P(FatLayoutTable, TheLayoutTheFoldersShowIsTakenWhateverTheBootSectorSays)
{
    const VolumeKind& t = GetParam();
    const QString base = Path(QStringLiteral("base%1.img").arg(QLatin1String(t.bits)));
    const std::vector<TreeFile> files = MakeBase(t, base);
    ASSERT_FALSE(files.empty());
    const QByteArray boot = BootSector(base);
    const bool fat32 = QLatin1String(t.bits) == QLatin1String("32");
    const FatCopies copies = FatCopiesOf(base);
    const std::uint64_t perFat = copies.second - copies.first;
    const std::uint64_t rootStart = copies.second + perFat;

    std::vector<LayoutRow> rows;
    for (const int spc : {t.larger, t.smaller}) {
        LayoutRow row;
        row.what = QStringLiteral("re-formatted with %1 sectors per cluster").arg(spc);
        row.damage = [&t, spc](const QString& image, QStringList&) { Reformat(image, t.bits, spc); };
        row.keep = LayoutRow::InFolders;
        rows.push_back(row);
    }
    const auto field = [&](const QString& what, std::function<void(const QString&)> change) {
        LayoutRow row;
        row.what = what;
        row.damage = [change](const QString& image, QStringList&) { change(image); };
        row.unflagged = true;
        rows.push_back(row);
    };
    field(QStringLiteral("sectors per cluster doubled"),
          [&](const QString& image) { SetByte(image, 13, static_cast<std::uint8_t>(t.sectorsPerCluster * 2)); });
    field(QStringLiteral("128 sectors per cluster"), [](const QString& image) { SetByte(image, 13, 128); });
    field(QStringLiteral("16 root entries"), [](const QString& image) { SetU16(image, 17, 16); });
    field(QStringLiteral("4096 root entries"), [](const QString& image) { SetU16(image, 17, 4096); });
    field(QStringLiteral("one sector more per FAT"), [&](const QString& image) {
        if (fat32)
            SetU32(image, 0x24, static_cast<std::uint32_t>(perFat + 1));
        else
            SetU16(image, 0x16, static_cast<std::uint32_t>(perFat + 1));
    });
    {
        LayoutRow row;
        row.what = QStringLiteral("both FAT copies' first sectors unreadable");
        row.damage = [copies](const QString&, QStringList& args) {
            args << QStringLiteral("--fail-sectors") << QString::number(copies.first) << QStringLiteral("--fail-sectors")
                 << QString::number(copies.second);
        };
        row.listed = {copies.first, copies.second};
        row.someFlagged = true;
        rows.push_back(row);
    }
    if (!fat32) {
        LayoutRow row;
        row.what = QStringLiteral("cut inside the fixed root");
        row.damage = [rootStart](const QString& image, QStringList&) {
            Cut(image, static_cast<qint64>((rootStart + 1) * 512));
        };
        row.keep = LayoutRow::None;
        row.listed = {rootStart + 1};
        row.rootFlagged = true;
        rows.push_back(row);
    }
    ASSERT_EQ(static_cast<std::uint8_t>(boot[13]), t.sectorsPerCluster);
    int n = 0;
    for (const LayoutRow& row : rows)
        for (const bool deep : {false, true})
            CheckRow(files, base, row, deep, n++);
}

INSTANTIATE_TEST_SUITE_P(Types, FatLayoutTable,
                         ::testing::Values(VolumeKind{"12", 4, 4000, 8, 2}, VolumeKind{"16", 4, 40000, 16, 2},
                                           VolumeKind{"32", 2, 68000, 4, 1}),
                         [](const ::testing::TestParamInfo<VolumeKind>& info) {
                             return std::string("Fat") + info.param.bits;
                         });

// A volume with files in its root only has no folder to show its layout by.
// With one field of its boot sector made wrong, what its root's files, the
// fixed root region and its FAT copies show tells: the second copy found
// elsewhere gives the FAT size, and every file comes back whole; a cluster
// size the files' chains refute is taken from them where they fit one size
// alone (every file whole), else, like a root length the volume refutes,
// has what the scans list of it flagged, the root too, so no file is saved
// wrong without a word. Roots of
// up to 16 entries and of more, files of several clusters and files half a
// cluster holds. Volumes made so by mkfs.fat (a one-sector or a long root,
// the largest clusters) are listed whole and unflagged.
TEST_F(FatLayout, AVolumeWithoutFoldersNeverSavesAFileWrongWithoutAWord)
{
    struct Kind {
        QString what;
        const char* bits;
        int sectorsPerCluster;
        int kib;
        QStringList options;
        int files;
        int smallest;
        int step;
        bool damaged;   // the fields made wrong in turn, else only listed as made
    };
    const std::vector<Kind> kinds = {
        {QStringLiteral("FAT16, 6 files"), "16", 4, 20000, {}, 6, 3500, 3000, true},
        {QStringLiteral("FAT16, 30 files"), "16", 4, 20000, {}, 30, 1500, 1301, true},
        {QStringLiteral("FAT16, 6 files of half a cluster"), "16", 4, 20000, {}, 6, 200, 150, true},
        {QStringLiteral("FAT12, 6 files"), "12", 4, 4000, {}, 6, 2500, 2200, true},
        {QStringLiteral("FAT12, 20 files"), "12", 4, 4000, {}, 20, 1000, 1700, true},
        {QStringLiteral("FAT12, 7 files of one or two clusters"), "12", 4, 4000, {}, 7, 200, 450, true},
        {QStringLiteral("made with a one-sector root"), "16", 4, 20000,
         {QStringLiteral("-r"), QStringLiteral("16"), QStringLiteral("-a")}, 12, 1500, 2100, false},
        {QStringLiteral("made with a 16-entry root, aligned"), "16", 4, 20000,
         {QStringLiteral("-r"), QStringLiteral("16")}, 30, 1500, 1301, false},
        {QStringLiteral("made with a 4096-entry root"), "16", 4, 20000, {QStringLiteral("-r"), QStringLiteral("4096")},
         30, 1500, 1301, false},
        {QStringLiteral("made with 128 sectors per cluster"), "12", 128, 20000, {}, 8, 20000, 30011, false},
        {QStringLiteral("made with 128 sectors per cluster, a one-sector root"), "12", 128, 20000,
         {QStringLiteral("-r"), QStringLiteral("16"), QStringLiteral("-a")}, 16, 1000, 9001, false},
    };
    int n = 100;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what.toStdString());
        const QString base = Path(QStringLiteral("rootonly%1.img").arg(n));
        ASSERT_TRUE(MakeFatImage(base, kind.bits, kind.sectorsPerCluster, kind.kib, kind.options));
        std::vector<TreeFile> files;
        for (int i = 0; i < kind.files; ++i)
            files.push_back({QStringLiteral("R%1.BIN").arg(i),
                             Bytes(kind.smallest + kind.step * i, static_cast<std::uint32_t>(300 + 7 * n + i))});
        Put(base, files);
        const FatCopies copies = FatCopiesOf(base);
        const std::uint64_t perFat = copies.second - copies.first;
        std::vector<LayoutRow> rows;
        {
            LayoutRow row;
            row.what = QStringLiteral("as it was");
            row.damage = [](const QString&, QStringList&) {};
            row.unflagged = true;
            rows.push_back(row);
        }
        using Change = std::function<void(const QString&)>;
        if (kind.damaged) {
            {
                LayoutRow row;
                row.what = QStringLiteral("one sector more per FAT");
                row.damage = [perFat](const QString& image, QStringList&) {
                    SetU16(image, 0x16, static_cast<std::uint32_t>(perFat + 1));
                };
                row.unflagged = true;
                rows.push_back(row);
            }
            const auto spc = static_cast<std::uint8_t>(kind.sectorsPerCluster * 2);
            // A file longer than a cluster has a chain that only the right
            // cluster size fits: that size is taken, and the files come
            // back whole.
            if (kind.smallest + kind.step * (kind.files - 1) > kind.sectorsPerCluster * 512) {
                LayoutRow row;
                row.what = QStringLiteral("sectors per cluster doubled, settled by the chains");
                row.damage = [spc](const QString& image, QStringList&) { SetByte(image, 13, spc); };
                row.unflagged = true;
                rows.push_back(row);
            } else {
                LayoutRow row;
                row.what = QStringLiteral("sectors per cluster doubled");
                row.damage = [spc](const QString& image, QStringList&) { SetByte(image, 13, spc); };
                row.keep = LayoutRow::None;
                row.rootFlagged = true;
                rows.push_back(row);
            }
            for (const std::pair<QString, Change>& refuted : std::vector<std::pair<QString, Change>>{
                     {QStringLiteral("16 root entries"), [](const QString& image) { SetU16(image, 17, 16); }},
                     {QStringLiteral("4096 root entries"), [](const QString& image) { SetU16(image, 17, 4096); }}}) {
                LayoutRow row;
                row.what = refuted.first;
                row.damage = [change = refuted.second](const QString& image, QStringList&) { change(image); };
                row.keep = LayoutRow::None;
                row.rootFlagged = true;
                rows.push_back(row);
            }
        }
        for (const LayoutRow& row : rows)
            for (const bool deep : {false, true})
                CheckRow(files, base, row, deep, n++);
    }
}

// A FAT image kept as a file holds folder starts of its own layout, more of
// them than the volume around it has: the volume's root, whose folders lie
// where its boot sector puts them, keeps its layout, and its files come back
// whole and unflagged.
TEST_F(FatLayout, AFatImageKeptAsAFileDoesNotTakeOverTheLayout)
{
    const QString inner = Path(QStringLiteral("inner.img"));
    ASSERT_TRUE(MakeFatImage(inner, "12", 8, 4000));
    QStringList innerFolders;
    for (int i = 0; i < 30; ++i)
        innerFolders << QStringLiteral("::/D%1").arg(i);
    ASSERT_TRUE(Mtools(QStringLiteral("mmd"), inner, innerFolders));
    const QString base = Path(QStringLiteral("host.img"));
    ASSERT_TRUE(MakeFatImage(base, "16", 4, 40000));
    Put(base, {{QStringLiteral("INNER.IMG"), testutil::readFile(inner)}});
    ASSERT_TRUE(Mtools(QStringLiteral("mmd"), base, {QStringLiteral("::/HA"), QStringLiteral("::/HB")}));
    std::vector<TreeFile> files;
    for (int i = 0; i < 5; ++i)
        files.push_back({QStringLiteral("H%1/F%2.BIN").arg(QChar(i < 2 ? u'A' : u'B')).arg(i), Bytes(4000 * (i + 1), 400 + i)});
    Put(base, {files[0], files[1]});
    Put(base, {files[2], files[3], files[4]});
    LayoutRow row;
    row.what = QStringLiteral("as it is");
    row.damage = [](const QString&, QStringList&) {};
    row.unflagged = true;
    for (const bool deep : {false, true})
        CheckRow(files, base, row, deep, deep ? 201 : 200);
}

// Two layouts on one volume: a volume re-formatted with other clusters or
// as another FAT type, with files written after or none, and a stick whose
// own folders were deleted holding a FAT image as a file (live or deleted,
// its folder starts outnumbering the stick's). The deep scan gives back
// every file the quick scan lists, as the quick scan saves it, and the
// earlier format's files, whole or flagged; a filler at the front of the
// earlier format takes what the newer one writes over.
TEST_F(FatLayout, AnEarlierFormatsFoldersComeInAdditionToTheVolumesOwn)
{
    enum class After { Nothing, RootFiles, Folder, DeleteFolders, DeleteFoldersAndImage };
    struct Case {
        QString what;
        const char* bits;
        int sectorsPerCluster;
        int kib;
        const char* newBits;   // nullptr: not re-formatted
        int newSectorsPerCluster;
        int folders;
        int perFolder;
        After after;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("FAT16 -s 4 re-formatted -s 16, a folder written after"), "16", 4, 40000, "16", 16, 4, 10,
         After::Folder},
        {QStringLiteral("FAT16 -s 4 re-formatted -s 16, nothing written after"), "16", 4, 40000, "16", 16, 4, 10,
         After::Nothing},
        {QStringLiteral("FAT16 -s 2 re-formatted -s 8, files written at the root"), "16", 2, 40000, "16", 8, 4, 10,
         After::RootFiles},
        {QStringLiteral("FAT32 -s 2 re-formatted -s 4, files written at the root"), "32", 2, 140000, "32", 4, 4, 10,
         After::RootFiles},
        {QStringLiteral("FAT16 -s 8 re-formatted -s 2, a folder written after"), "16", 8, 40000, "16", 2, 4, 10,
         After::Folder},
        {QStringLiteral("FAT32 -s 1 re-formatted as FAT16 -s 8, one folder"), "32", 1, 70000, "16", 8, 1, 3,
         After::Nothing},
        {QStringLiteral("FAT32 -s 2 re-formatted as FAT16 -s 4, files written at the root"), "32", 2, 130000, "16", 4, 5,
         5, After::RootFiles},
        {QStringLiteral("a stick whose folders were deleted holding a FAT16 image"), "32", 1, 70000, nullptr, 0, 4, 5,
         After::DeleteFolders},
        {QStringLiteral("a stick whose folders and FAT16 image were deleted"), "32", 2, 90000, nullptr, 0, 4, 5,
         After::DeleteFoldersAndImage},
    };
    QDR_REQUIRE_TOOL("mdeltree");
    // A FAT16 image of 30 folders, one file each.
    const QString inner = Path(QStringLiteral("inner16.img"));
    ASSERT_TRUE(MakeFatImage(inner, "16", 8, 30000));
    {
        QStringList folders;
        for (int i = 0; i < 30; ++i)
            folders << QStringLiteral("::/SUB%1").arg(i);
        ASSERT_TRUE(Mtools(QStringLiteral("mmd"), inner, folders));
        std::vector<TreeFile> innerFiles;
        for (int i = 0; i < 30; ++i)
            innerFiles.push_back({QStringLiteral("SUB%1/in%1.bin").arg(i), Bytes(2000 + 100 * i, 900 + i)});
        for (const TreeFile& f : innerFiles)
            Put(inner, {f});
    }
    int n = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        const QString image = Path(QStringLiteral("two%1.img").arg(n));
        ASSERT_TRUE(MakeFatImage(image, c.bits, c.sectorsPerCluster, c.kib));
        std::vector<TreeFile> earlier;
        if (c.newBits)
            Put(image, {{QStringLiteral("filler.bin"), Bytes(600000, 7)}});
        const TreeFile rootFile{QStringLiteral("root file.dat"), Bytes(7111, 8)};
        Put(image, {rootFile});
        earlier.push_back(rootFile);
        QStringList folders;
        for (int d = 0; d < c.folders; ++d)
            folders << QStringLiteral("::/Folder%1").arg(d);
        ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, folders));
        for (int d = 0; d < c.folders; ++d) {
            std::vector<TreeFile> inFolder;
            for (int k = 0; k < c.perFolder; ++k)
                inFolder.push_back({QStringLiteral("Folder%1/file %1 %2.bin").arg(d).arg(k),
                                    Bytes(1000 + 3001 * d + 777 * k, static_cast<std::uint32_t>(n + 40 * d + k))});
            Put(image, inFolder);
            earlier.insert(earlier.end(), inFolder.begin(), inFolder.end());
        }
        if (c.after == After::DeleteFolders || c.after == After::DeleteFoldersAndImage) {
            Put(image, {{QStringLiteral("DISK.IMG"), testutil::readFile(inner)}});
            QStringList gone;
            for (int d = 0; d < c.folders; ++d)
                gone << QStringLiteral("::/Folder%1").arg(d);
            ASSERT_TRUE(Mtools(QStringLiteral("mdeltree"), image, gone));
            if (c.after == After::DeleteFoldersAndImage)
                ASSERT_TRUE(Mtools(QStringLiteral("mdel"), image, {QStringLiteral("::/DISK.IMG")}));
        }
        if (c.newBits)
            Reformat(image, c.newBits, c.newSectorsPerCluster);
        std::vector<TreeFile> newer;
        if (c.after == After::RootFiles) {
            newer = {{QStringLiteral("new one.bin"), Bytes(5000, 1)}, {QStringLiteral("new two.bin"), Bytes(12000, 2)}};
            Put(image, newer);
        } else if (c.after == After::Folder) {
            ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/New")}));
            for (int k = 0; k < 3; ++k)
                newer.push_back({QStringLiteral("New/new %1.bin").arg(k), Bytes(5000 * (k + 1), 3 + k)});
            Put(image, newer);
        }

        Probe runs[2];
        QString outs[2];
        for (const bool deep : {false, true}) {
            outs[deep] = Path(QStringLiteral("two%1%2").arg(n).arg(deep ? "d" : "q"));
            QStringList args{QStringLiteral("--engine"), QStringLiteral("FAT"), QStringLiteral("--recover"), outs[deep], image};
            if (deep)
                args.prepend(QStringLiteral("--deep"));
            runs[deep] = RunScanprobe(QStringLiteral(QDR_SCANPROBE), args);
            EXPECT_TRUE(runs[deep].rc == 0 || runs[deep].rc == 1) << runs[deep].output.left(4000).toStdString();
        }
        const Probe& quick = runs[0];
        const Probe& deep = runs[1];
        const std::string output = deep.output.left(8000).toStdString();
        // Every file the quick scan lists, saved as the quick scan saves it.
        for (const QString& path : quick.order) {
            if (quick.entries[path].folder)
                continue;
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(deep.entries.contains(path)) << "listed by the quick scan only\n" << output;
            EXPECT_EQ(testutil::readFile(Recovered(outs[1], path)), testutil::readFile(Recovered(outs[0], path)));
        }
        // The newer format's files come back whole and unflagged.
        for (const TreeFile& f : newer) {
            SCOPED_TRACE(f.path.toStdString());
            ASSERT_TRUE(deep.entries.contains(f.path)) << output;
            EXPECT_FALSE(deep.entries[f.path].unreadable);
            EXPECT_EQ(testutil::readFile(Recovered(outs[1], f.path)), f.bytes);
        }
        // The earlier format's files: whole (a deleted short name loses its
        // first character), or flagged; never wrong without a word.
        std::size_t whole = 0;
        for (const TreeFile& f : earlier) {
            const QString name = f.path.section(u'/', -1);
            bool back = false;
            for (const QString& listed : deep.order) {
                const QString shown = listed.section(u'/', -1);
                if (deep.entries[listed].folder || shown.size() != name.size() ||
                    shown.mid(1).compare(name.mid(1), Qt::CaseInsensitive) != 0)
                    continue;
                const bool same = testutil::readFile(Recovered(outs[1], listed)) == f.bytes;
                EXPECT_TRUE(same || deep.entries[listed].unreadable || deep.failed.contains(listed))
                    << "saved wrong without a word: " << listed.toStdString() << "\n" << output;
                back = back || same;
            }
            whole += back ? 1 : 0;
        }
        EXPECT_GE(whole * 10, earlier.size() * 9) << whole << " of " << earlier.size() << "\n" << output;
        ++n;
    }
}

// A folder whose entries take several clusters, all but the first written
// after a large file: its chain runs past that file. Cut between its first
// and its second cluster, or with a sector of its second cluster failing,
// it is flagged and the entries of its first cluster are listed, quick and
// deep.
TEST_F(FatLayout, AFolderPartlyPastACutOrOverAFailingSectorIsFlagged)
{
    QDR_REQUIRE_TOOL("istat");
    QDR_REQUIRE_TOOL("fls");
    const QString image = Path(QStringLiteral("folder.img"));
    ASSERT_TRUE(MakeFatImage(image, "16", 4, 30000));
    ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/MANY")}));
    // Ten files fill most of its first cluster (four entries each).
    std::vector<TreeFile> first;
    for (int i = 0; i < 10; ++i)
        first.push_back({QStringLiteral("MANY/a file with a long name %1.bin").arg(i), Bytes(1000, 100 + i)});
    Put(image, first);
    Put(image, {{QStringLiteral("BIG.BIN"), Bytes(3000000, 2)}});
    std::vector<TreeFile> later;
    for (int i = 10; i < 120; ++i)
        later.push_back({QStringLiteral("MANY/a file with a long name %1.bin").arg(i), Bytes(1000, 100 + i)});
    Put(image, later);
    // The folder's sectors, in chain order: its first cluster before the
    // large file, its second and later ones after it.
    const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, FlsInodes(image).value(QStringLiteral("MANY")));
    ASSERT_GE(sectors.size(), 12u);
    const std::uint64_t second = sectors[4];
    ASSERT_GT(second, sectors.front() + 5000);
    const QByteArray bytes = testutil::readFile(image);

    struct Case {
        const char* what;
        bool cut;
    };
    for (const Case c : {Case{"cut before its second cluster", true}, Case{"a failing sector in its second cluster", false}}) {
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (deep ? ", deep" : ", quick"));
            const QString damaged = Path(QStringLiteral("folder-damaged.img"));
            QStringList args;
            if (c.cut) {
                ASSERT_TRUE(testutil::writeFile(damaged, bytes.left(static_cast<qsizetype>(second * 512))));
            } else {
                ASSERT_TRUE(testutil::writeFile(damaged, bytes));
                args << QStringLiteral("--fail-sectors") << QString::number(second + 1);
            }
            if (deep)
                args << QStringLiteral("--deep") << QStringLiteral("--engine") << QStringLiteral("FAT");
            const Probe p = RunScanprobe(QStringLiteral(QDR_SCANPROBE), args << QStringLiteral("--unreadable") << damaged);
            ASSERT_TRUE(p.entries.contains(QStringLiteral("MANY"))) << p.output.toStdString();
            EXPECT_TRUE(p.entries[QStringLiteral("MANY")].unreadable) << p.output.toStdString();
            // The entries of its first cluster are kept.
            for (int i = 0; i < 10; ++i)
                EXPECT_TRUE(p.entries.contains(first[i].path)) << first[i].path.toStdString();
            EXPECT_FALSE(p.ranges.empty());
        }
    }
}

// A FAT32 volume as use leaves it: files written in two folders in turns,
// a folder of 2,000 files, every other file of the two deleted, the end of
// the volume filled, and larger files written into the holes (each in
// several pieces). The quick and the deep scan list every live file as
// sleuthkit does, each once, and read it back as it was written.
TEST_F(FatLayout, AUsedFat32ListsAsSleuthkitDoesEachFileOnce)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    QDR_REQUIRE_TOOL("mdel");
    QDR_REQUIRE_TOOL("mdir");
    const QString image = Path(QStringLiteral("used.img"));
    ASSERT_TRUE(MakeFatImage(image, "32", 1, 34000));
    ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/A"), QStringLiteral("::/B"), QStringLiteral("::/BIG")}));
    QHash<QString, QByteArray> live;
    const auto write = [&](const std::vector<TreeFile>& files) {
        Put(image, files);
        for (const TreeFile& f : files)
            live.insert(f.path, f.bytes);
    };
    // In turns, five files at a time, so that the folders' clusters and
    // their files' interleave.
    for (int batch = 0; batch < 24; ++batch) {
        std::vector<TreeFile> files;
        for (int k = 0; k < 5; ++k) {
            const int i = batch * 5 + k;
            files.push_back({QStringLiteral("%1/f%2.dat").arg(QChar(batch % 2 ? u'B' : u'A')).arg(i),
                             Bytes(700 + (i * 7919) % 20000, static_cast<std::uint32_t>(1000 + i))});
        }
        write(files);
    }
    std::vector<TreeFile> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({QStringLiteral("BIG/file%1.txt").arg(i), Bytes(100 + i % 900, static_cast<std::uint32_t>(9000 + i))});
    write(many);
    QStringList gone;
    std::uint64_t holes = 0;
    for (int i = 0; i < 120; i += 2) {
        const QString path = QStringLiteral("%1/f%2.dat").arg(QChar(i / 5 % 2 ? u'B' : u'A')).arg(i);
        ASSERT_TRUE(live.contains(path)) << path.toStdString();
        holes += (static_cast<std::uint64_t>(live.value(path).size()) + 511) / 512 * 512;
        gone << QStringLiteral("::/") + path;
        live.remove(path);
    }
    ASSERT_TRUE(Mtools(QStringLiteral("mdel"), image, gone));
    // All the free space but the holes (and a little) goes to one file, so
    // that what is written next goes into the holes.
    QByteArray listing;
    qputenv("MTOOLS_SKIP_CHECK", "1");
    ASSERT_EQ(testutil::run(QStringLiteral("mdir"), {QStringLiteral("-i"), image, QStringLiteral("::/")}, &listing), 0);
    const QRegularExpressionMatch free =
        QRegularExpression(QStringLiteral("([0-9 ]+) bytes free")).match(QString::fromUtf8(listing));
    ASSERT_TRUE(free.hasMatch()) << listing.constData();
    const std::uint64_t freeBytes = free.captured(1).remove(u' ').toULongLong();
    ASSERT_GT(freeBytes, holes + 65536);
    write({{QStringLiteral("PAD.BIN"), Bytes(static_cast<int>(freeBytes - holes - 32768), 7)}});
    std::vector<TreeFile> refill;
    for (int i = 0; i < 20; ++i)
        refill.push_back({QStringLiteral("%1/g%2.dat").arg(QChar(i % 2 ? u'B' : u'A')).arg(i),
                          Bytes(12000 + i * 700, static_cast<std::uint32_t>(5000 + i))});
    write(refill);

    // sleuthkit's live files, by path.
    QStringList oracle;
    for (const Listed& l : FlsListing(image))
        if (!l.folder && !l.deleted)
            oracle << l.path;
    oracle.sort();
    QStringList written = live.keys();
    written.sort();
    ASSERT_EQ(oracle, written);
    // The files written into the holes lie in pieces.
    const QHash<QString, QString> inodes = FlsInodes(image);
    int fragmented = 0;
    for (const TreeFile& f : refill) {
        const std::vector<std::uint64_t> s = testutil::istatSectors(image, inodes.value(f.path));
        fragmented += !s.empty() && s.back() != s.front() + s.size() - 1;
    }
    EXPECT_GE(fragmented, 10);

    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        const QString out = Path(deep ? QStringLiteral("used-deep") : QStringLiteral("used-quick"));
        QStringList args;
        if (deep)
            args << QStringLiteral("--deep") << QStringLiteral("--engine") << QStringLiteral("FAT");
        const Probe p = RunScanprobe(QStringLiteral(QDR_SCANPROBE), args << QStringLiteral("--extract") << out << image);
        EXPECT_EQ(p.rc, 0) << p.output.left(4000).toStdString();
        QStringList listed;
        for (const QString& path : p.order)
            if (!p.entries[path].folder && !p.entries[path].deleted)
                listed << path;
        listed.sort();
        EXPECT_EQ(listed, oracle);
        int same = 0;
        for (const QString& path : oracle) {
            EXPECT_FALSE(p.entries.value(path).unreadable) << path.toStdString();
            same += testutil::readFile(out + u'/' + path) == live.value(path);
        }
        EXPECT_EQ(same, oracle.size());
    }
}

namespace {

// A volume as use leaves it: files written at the root (and, with
// `folders`, in two folders), some deleted, and more written into the holes.
// `unit` scales the file sizes.
void MakeUsed(const QString& image, bool folders, int unit,
              const std::function<void(const QString&, const std::vector<TreeFile>&)>& put)
{
    std::vector<TreeFile> first;
    for (int i = 1; i <= 5; ++i)
        first.push_back({QStringLiteral("r%1.bin").arg(i), Bytes(unit * i + 137 * i, static_cast<std::uint32_t>(600 + i))});
    put(image, first);
    if (folders) {
        ASSERT_TRUE(Mtools(QStringLiteral("mmd"), image, {QStringLiteral("::/A"), QStringLiteral("::/B")}));
        put(image, {{QStringLiteral("A/a1.bin"), Bytes(unit * 2 + 11, 701)}, {QStringLiteral("A/a2.bin"), Bytes(unit * 3 + 5, 702)}});
        put(image, {{QStringLiteral("B/b1.bin"), Bytes(unit * 4 + 3, 703)}, {QStringLiteral("B/b2.bin"), Bytes(unit / 2 + 9, 704)}});
    }
    QStringList gone{QStringLiteral("::/r2.bin"), QStringLiteral("::/r4.bin")};
    if (folders)
        gone << QStringLiteral("::/A/a1.bin");
    ASSERT_TRUE(Mtools(QStringLiteral("mdel"), image, gone));
    put(image, {{QStringLiteral("n1.bin"), Bytes(unit * 5 / 2, 705)}, {QStringLiteral("n2.bin"), Bytes(unit * 7 / 10, 706)}});
    if (folders)
        put(image, {{QStringLiteral("B/n3.bin"), Bytes(unit * 3 / 2, 707)}});
}

// The live files sleuthkit lists on the image, with their bytes as icat reads them.
std::vector<TreeFile> SleuthkitFiles(const QString& image)
{
    std::vector<TreeFile> files;
    const QHash<QString, QString> inodes = FlsInodes(image);
    for (const Listed& l : FlsListing(image))
        if (!l.folder && !l.deleted)
            files.push_back({l.path, Icat(image, inodes.value(l.path))});
    return files;
}

} // namespace

// Volumes made with mkfs.fat's other options: one FAT, logical sectors of
// 1,024 to 4,096 bytes (with and without a folder at the root), the
// standard diskettes with their media bytes. Used, the quick and the deep
// scan list every live file sleuthkit lists, at its path, and save it as
// icat reads it, unflagged.
TEST_F(FatLayout, EveryFormattersLayoutListsAndSavesAsSleuthkitDoes)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("icat");
    QDR_REQUIRE_TOOL("mdel");
    struct Made {
        QString what;
        const char* bits;
        int kib;
        QStringList options;
        bool folders;
    };
    const auto sectors = [](int bytes) { return QStringList{QStringLiteral("-S"), QString::number(bytes)}; };
    const QStringList oneFat{QStringLiteral("-f"), QStringLiteral("1")};
    std::vector<Made> made = {
        {QStringLiteral("FAT12, one FAT"), "12", 4000, oneFat + QStringList{QStringLiteral("-s"), QStringLiteral("4")}, true},
        {QStringLiteral("FAT16, one FAT"), "16", 20000, oneFat + QStringList{QStringLiteral("-s"), QStringLiteral("4")}, false},
        {QStringLiteral("FAT32, one FAT"), "32", 68000, oneFat, true},
        {QStringLiteral("360 KiB diskette"), "12", 360, {}, true},
        {QStringLiteral("720 KiB diskette"), "12", 720, {}, false},
        {QStringLiteral("1.2 MB diskette"), "12", 1200, {}, true},
    };
    for (const int bytes : {1024, 2048, 4096}) {
        for (const bool folders : {true, false}) {
            const QString with = folders ? QStringLiteral(", folders") : QStringLiteral(", root files only");
            made.push_back({QStringLiteral("FAT12, %1-byte sectors").arg(bytes) + with, "12", bytes == 4096 ? 8000 : 4000,
                            sectors(bytes), folders});
            made.push_back({QStringLiteral("FAT16, %1-byte sectors").arg(bytes) + with, "16", 20000,
                            sectors(bytes) + QStringList{QStringLiteral("-s"), QStringLiteral("1")}, folders});
            made.push_back({QStringLiteral("FAT32, %1-byte sectors").arg(bytes) + with, "32", 68000 * bytes / 1024 + 2000,
                            sectors(bytes) + QStringList{QStringLiteral("-s"), QStringLiteral("1")}, folders});
        }
    }
    int n = 300;
    for (const Made& m : made) {
        SCOPED_TRACE(m.what.toStdString());
        const QString image = Path(QStringLiteral("made%1.img").arg(n));
        QStringList args = m.options;
        args << QStringLiteral("-F") << QLatin1String(m.bits) << QStringLiteral("-C") << image << QString::number(m.kib);
        ASSERT_TRUE(Tool(QStringLiteral("mkfs.fat"), args));
        MakeUsed(image, m.folders, m.kib < 2000 ? 9000 : 20000,
                 [this](const QString& i, const std::vector<TreeFile>& f) { Put(i, f); });
        const std::vector<TreeFile> files = SleuthkitFiles(image);
        ASSERT_GE(files.size(), m.folders ? 8u : 5u);
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep" : "quick");
            const QString out = Path(QStringLiteral("made%1-%2").arg(n).arg(deep));
            QStringList probe{QStringLiteral("--unreadable"), QStringLiteral("--recover"), out};
            if (deep)
                probe << QStringLiteral("--deep") << QStringLiteral("--engine") << QStringLiteral("FAT");
            const Probe p = RunScanprobe(QStringLiteral(QDR_SCANPROBE), probe << image);
            const std::string output = p.output.left(4000).toStdString();
            EXPECT_EQ(p.rc, 0) << output;
            QStringList listed;
            for (const QString& path : p.order)
                if (!p.entries[path].folder && !p.entries[path].deleted)
                    listed << path;
            QStringList expected;
            for (const TreeFile& f : files)
                expected << f.path;
            listed.sort();
            expected.sort();
            EXPECT_EQ(listed, expected) << output;
            for (const TreeFile& f : files) {
                EXPECT_FALSE(p.entries.value(f.path).unreadable) << f.path.toStdString() << "\n" << output;
                EXPECT_FALSE(p.failed.contains(f.path)) << f.path.toStdString();
                EXPECT_TRUE(testutil::readFile(Recovered(out, f.path)) == f.bytes) << f.path.toStdString() << "\n" << output;
            }
        }
        QFile::remove(image);
        ++n;
    }
}

// One boot-sector field made wrong, or the boot sector unreadable: what the
// FAT copies (where they start, their media byte), the FAT32 backup boot
// sector and the root's files agree on settles the layout, and every file
// comes back whole (never saved wrong without a word). The reserved sectors
// one more, one fewer, 32 more or twice as many; a FAT32 root cluster
// changed in the primary boot sector only; the cluster size four times as
// large, half as large, 1 or 128 on roots of files only; a diskette whose
// boot sector cannot be read.
TEST_F(FatLayout, OneWrongBootFieldIsSettledFromTheFatsTheBackupAndTheRoot)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("icat");
    QDR_REQUIRE_TOOL("mdel");
    struct Base {
        QString what;
        const char* bits;
        int sectorsPerCluster;
        int kib;
        bool folders;
    };
    const std::vector<Base> bases = {
        {QStringLiteral("1.44 MB diskette, folders"), "12", 1, 1440, true},
        {QStringLiteral("FAT16, root files only"), "16", 8, 20000, false},
        {QStringLiteral("FAT12, root files only"), "12", 4, 4000, false},
        {QStringLiteral("FAT32, folders"), "32", 1, 68000, true},
        {QStringLiteral("FAT32, root files only"), "32", 1, 68000, false},
    };
    int n = 400;
    for (const Base& b : bases) {
        SCOPED_TRACE(b.what.toStdString());
        const QString base = Path(QStringLiteral("boot%1.img").arg(n));
        ASSERT_TRUE(MakeFatImage(base, b.bits, b.sectorsPerCluster, b.kib));
        MakeUsed(base, b.folders, b.kib < 2000 ? 9000 : 20000,
                 [this](const QString& i, const std::vector<TreeFile>& f) { Put(i, f); });
        const std::vector<TreeFile> files = SleuthkitFiles(base);
        ASSERT_FALSE(files.empty());
        const QByteArray boot = BootSector(base);
        const std::uint32_t reserved = U16At(boot, 14);
        const bool fat32 = QLatin1String(b.bits) == QLatin1String("32");
        std::vector<LayoutRow> rows;
        const auto field = [&](const QString& what, std::function<void(const QString&, QStringList&)> change) {
            LayoutRow row;
            row.what = what;
            row.damage = std::move(change);
            rows.push_back(row);
        };
        std::vector<std::uint32_t> wrong;
        for (const std::uint32_t r : {reserved + 1, reserved - 1, reserved + 32, reserved * 2})
            if (std::find(wrong.begin(), wrong.end(), r) == wrong.end())
                wrong.push_back(r);
        for (const std::uint32_t r : wrong)
            field(QStringLiteral("%1 reserved sectors").arg(r), [r](const QString& image, QStringList&) { SetU16(image, 14, r); });
        if (fat32) {
            for (const std::uint32_t root : {0u, 3u, 5u})
                field(QStringLiteral("root cluster %1 in the primary boot sector").arg(root),
                      [root](const QString& image, QStringList&) { SetU32(image, 0x2C, root); });
        } else if (!b.folders) {
            const int s = b.sectorsPerCluster;
            for (const int spc : {s * 4, s / 2, 1, 128})
                field(QStringLiteral("%1 sectors per cluster").arg(spc),
                      [spc](const QString& image, QStringList&) { SetByte(image, 13, static_cast<std::uint8_t>(spc)); });
        } else {
            field(QStringLiteral("boot sector unreadable"),
                  [](const QString&, QStringList& args) { args << QStringLiteral("--fail-sectors") << QStringLiteral("0"); });
        }
        for (const LayoutRow& row : rows)
            for (const bool deep : {false, true})
                CheckRow(files, base, row, deep, n++);
    }
}
