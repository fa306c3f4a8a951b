// ext volumes with unreadable sectors, read through scanprobe --fail-sectors
// on images made by mke2fs -d (layouts from dumpe2fs and debugfs): a bad
// sector behind the group-descriptor table, in a bitmap or anywhere but the
// superblock leaves the volume listed; an unreadable table is read from a
// backup copy; a folder whose block is lost, and a file whose inode is lost,
// are listed flagged as partly unreadable; so is a folder the deep scan's
// block scan finds when one of its blocks is lost. A table of one lost
// sector per kind of metadata and of cuts, through scanprobe --recover,
// checks that each costs only what it holds and says so.
#include "engines/ext/linux_file_sys.h"
#include "engines/ext/tests/ext_test_support.h"

#include "core/byte_order.h"
#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

// What dumpe2fs says of the layout.
struct Layout {
    std::uint32_t blockSize = 0;
    std::uint32_t inodeSize = 0;
    std::uint32_t inodesPerGroup = 0;
    std::uint32_t groups = 0;
    std::uint64_t descriptorFirst = 0;   // group 0's table (blocks)
    std::uint64_t descriptorLast = 0;
    std::uint64_t reservedFirst = 0;     // group 0's reserved GDT blocks (0: none)
    std::uint64_t blockBitmap = 0;       // group 0's
    std::uint64_t inodeBitmap = 0;       // group 0's
    std::vector<std::uint64_t> inodeTables;   // first block of each group's table

    std::uint64_t sectorsPerBlock() const { return blockSize / 512; }
    // The sector that holds inode `inode`.
    std::uint64_t inodeSector(std::uint32_t inode) const
    {
        const std::uint32_t group = (inode - 1) / inodesPerGroup;
        const std::uint64_t offset = std::uint64_t{(inode - 1) % inodesPerGroup} * inodeSize;
        return inodeTables.at(group) * sectorsPerBlock() + offset / 512;
    }
};

Layout dumpe2fs(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("dumpe2fs"), {image}, &out), 0);
    Layout l;
    const QString text = QString::fromUtf8(out);
    auto number = [&](const char* pattern) {
        const QRegularExpressionMatch m = QRegularExpression(QLatin1String(pattern)).match(text);
        return m.hasMatch() ? m.captured(1).toULongLong() : 0ull;
    };
    l.blockSize = static_cast<std::uint32_t>(number("Block size:\\s+(\\d+)"));
    l.inodeSize = static_cast<std::uint32_t>(number("Inode size:\\s+(\\d+)"));
    l.inodesPerGroup = static_cast<std::uint32_t>(number("Inodes per group:\\s+(\\d+)"));
    const QRegularExpressionMatch table =
        QRegularExpression(QStringLiteral("Group descriptors at (\\d+)-(\\d+)")).match(text);
    l.descriptorFirst = table.captured(1).toULongLong();
    l.descriptorLast = table.captured(2).toULongLong();
    l.reservedFirst = number("Reserved GDT blocks at (\\d+)-");
    l.blockBitmap = number("Block bitmap at (\\d+)");
    l.inodeBitmap = number("Inode bitmap at (\\d+)");
    static const QRegularExpression inodeTable(QStringLiteral("Inode table at (\\d+)-"));
    for (auto it = inodeTable.globalMatch(text); it.hasNext();)
        l.inodeTables.push_back(it.next().captured(1).toULongLong());
    l.groups = static_cast<std::uint32_t>(l.inodeTables.size());
    return l;
}

// scanprobe's listing: path -> flagged, by kind ("D docs", "F a.txt").
struct Probe {
    std::map<QString, bool> flagged;
    QByteArray output;
    int exitCode = -1;

    std::set<QString> paths() const
    {
        std::set<QString> p;
        for (const auto& [path, flag] : flagged)
            p.insert(path);
        return p;
    }
    std::set<QString> flaggedPaths() const
    {
        std::set<QString> p;
        for (const auto& [path, flag] : flagged)
            if (flag)
                p.insert(path);
        return p;
    }
};

Probe probe(const QString& image, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& failing, bool deep)
{
    QStringList args;
    if (deep)
        args << QStringLiteral("--deep");
    for (const auto& [first, count] : failing)
        args << QStringLiteral("--fail-sectors") << QStringLiteral("%1+%2").arg(first).arg(count);
    Probe p;
    p.exitCode = testutil::run(QStringLiteral(QDR_SCANPROBE), args << image, &p.output);
    for (const QByteArray& line : p.output.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 5 || (f[0] != "D" && f[0] != "F"))
            continue;
        p.flagged[QString::fromUtf8(f[0] + ' ' + f[3])] = f[4] == "1";
    }
    return p;
}

// The paths of the tree the images were made from, as scanprobe names them
// (empty files and symbolic links are not listed).
std::set<QString> treePaths()
{
    std::set<QString> paths;
    const QString root = exttest::images() + QStringLiteral("/tree/");
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || (info.isFile() && info.size() == 0))
            continue;
        paths.insert(QLatin1String(info.isDir() ? "D " : "F ") + info.filePath().mid(root.size()));
    }
    return paths;
}

void expectTreeListed(const Probe& p)
{
    const std::set<QString> listed = p.paths();
    for (const QString& path : treePaths())
        EXPECT_TRUE(listed.count(path)) << "not listed: " << qPrintable(path);
}

class ExtUnreadable : public ::testing::Test {
protected:
    void SetUp() override
    {
        EXT_REQUIRE_IMAGES();
        QDR_REQUIRE_TOOL("dumpe2fs");
    }
};

} // namespace

// Bad sectors that lie outside the superblock and the descriptor table:
// the quick and the deep scan list the whole tree, nothing flagged. The
// descriptor table itself unreadable: it is read from a backup copy.
TEST_F(ExtUnreadable, VolumesStayListedWithBadSectorsOutsideTheirSuperblock)
{
    for (const char* name : {"few.img", "ext4-4k.img", "ext2-1k.img"}) {
        const QString image = exttest::image(name);
        const Layout l = dumpe2fs(image);
        ASSERT_GT(l.groups, 1u) << name;
        ASSERT_NE(l.descriptorFirst, 0u) << name;
        const std::uint64_t spb = l.sectorsPerBlock();
        struct Case {
            const char* what;
            std::uint64_t first;
            std::uint64_t count;
        };
        std::vector<Case> cases = {
            {"the block bitmap", l.blockBitmap * spb, 1},
            {"the sector after the table", (l.descriptorLast + 1) * spb, 1},
            {"the whole descriptor table", l.descriptorFirst * spb, (l.descriptorLast - l.descriptorFirst + 1) * spb},
        };
        if (l.reservedFirst != 0)
            cases.push_back({"a reserved descriptor block", (l.reservedFirst + 3) * spb + 1, 1});
        for (const Case& c : cases) {
            // The deep scan reads the whole volume: on the small one only.
            for (const bool deep : {false, true}) {
                if (deep && QLatin1String(name) != QLatin1String("few.img"))
                    continue;
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(QLatin1String(name), QLatin1String(c.what),
                                                             deep ? QStringLiteral("deep") : QStringLiteral("quick"))
                                 .toStdString());
                const Probe p = probe(image, {{c.first, c.count}}, deep);
                EXPECT_EQ(p.exitCode, 0) << p.output.constData();
                expectTreeListed(p);
                EXPECT_TRUE(p.flaggedPaths().empty()) << p.output.constData();
            }
        }
    }
}

// Descriptors that no copy of the table gives leave their groups in place,
// empty: the engine opens the volume with the groups it has, and the inodes
// of the others are unreadable.
TEST_F(ExtUnreadable, GroupsWhoseDescriptorsNoCopyGivesStayInPlace)
{
    // 32 groups of 32-byte descriptors: groups 16 to 31 in the table's
    // second sector. Backups in groups 1, 3, 5 and 7 (sparse_super).
    const QString image = exttest::image("ext2-1k.img");
    const Layout l = dumpe2fs(image);
    ASSERT_EQ(l.groups, 32u);
    ASSERT_EQ(l.blockSize, 1024u);
    const std::uint64_t spb = l.sectorsPerBlock();
    exttest::ImageSource source;
    test_support::installFailingSource();
    std::vector<std::uint64_t> tables{l.descriptorFirst};
    for (const std::uint64_t g : {1, 3, 5, 7})
        tables.push_back(l.descriptorFirst + g * 8192);
    for (const std::uint64_t tableBlock : tables)
        test_support::failingReads().failSectors(tableBlock * spb + 1);
    ExtVolume volume;
    const bool opened = source.open(volume, image);
    test_support::failingReads() = {};
    ASSERT_TRUE(opened);
    ASSERT_EQ(volume.groupCount(), 32u);
    EXPECT_EQ(volume.unreadableDescriptors(), 16u);
    for (std::uint32_t g = 0; g < 32; ++g)
        EXPECT_EQ(volume.groups()[g].inodeTableSector, g < 16 ? l.inodeTables[g] * spb : 0u) << "group " << g;
    bool unreadable = false;
    EXPECT_FALSE(volume.LoadInode(20 * l.inodesPerGroup + 1, nullptr, &unreadable).has_value());
    EXPECT_TRUE(unreadable);
    EXPECT_TRUE(volume.LoadInode(2, nullptr, &unreadable).has_value());
    EXPECT_FALSE(unreadable);

    // With group 7's copy readable, every group comes back.
    exttest::ImageSource again;
    test_support::installFailingSource();
    for (std::size_t i = 0; i + 1 < tables.size(); ++i)
        test_support::failingReads().failSectors(tables[i] * spb + 1);
    ExtVolume second;
    const bool secondOpened = again.open(second, image);
    test_support::failingReads() = {};
    ASSERT_TRUE(secondOpened);
    EXPECT_EQ(second.groupCount(), 32u);
    EXPECT_EQ(second.unreadableDescriptors(), 0u);
    for (std::uint32_t g = 0; g < 32; ++g)
        EXPECT_EQ(second.groups()[g].inodeTableSector, l.inodeTables[g] * spb) << "group " << g;
}

// A sub-folder whose block cannot be read is listed flagged, the rest
// unflagged; so is a file whose inode cannot be read (with every entry
// whose inode shares its sector), under its name.
TEST_F(ExtUnreadable, FoldersAndFilesThatLostTheirOwnDataAreFlagged)
{
    const QString image = exttest::image("few.img");
    const Layout l = dumpe2fs(image);
    const std::uint64_t spb = l.sectorsPerBlock();
    const auto stats = exttest::debugfsStat(image, {QStringLiteral("/docs"), QStringLiteral("/a.txt")});
    const exttest::DebugfsFile& docs = stats.at(QStringLiteral("/docs"));
    ASSERT_FALSE(docs.data.empty());
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        const Probe folder = probe(image, {{docs.data.front().physical * spb, 1}}, deep);
        EXPECT_EQ(folder.exitCode, 0);
        EXPECT_EQ(folder.flaggedPaths(), (std::set<QString>{QStringLiteral("D docs")})) << folder.output.constData();
        EXPECT_TRUE(folder.flagged.count(QStringLiteral("F names/ünïcode/file.dat")));

        // Every entry whose inode lies in a.txt's sector.
        const std::uint32_t inode = stats.at(QStringLiteral("/a.txt")).inode;
        const std::uint64_t sector = l.inodeSector(inode);
        const Probe file = probe(image, {{sector, 1}}, deep);
        EXPECT_EQ(file.exitCode, 0);
        ASSERT_TRUE(file.flagged.count(QStringLiteral("F a.txt"))) << file.output.constData();
        EXPECT_TRUE(file.flagged.at(QStringLiteral("F a.txt")));
        const Probe whole = probe(image, {}, deep);
        EXPECT_TRUE(whole.flaggedPaths().empty());
        for (const auto& [path, flag] : file.flagged) {
            if (!flag)
                continue;
            // A flagged entry is one the intact scan lists, or a folder of
            // the same sector listed without its inode.
            EXPECT_TRUE(whole.flagged.count(path)) << qPrintable(path);
        }
        std::set<QString> sharing;
        const auto all = exttest::debugfsStat(image, {QStringLiteral("/a.txt"), QStringLiteral("/lost+found"),
                                                      QStringLiteral("/empty-folder"), QStringLiteral("/docs"),
                                                      QStringLiteral("/names"), QStringLiteral("/twelve-1k-blocks.bin"),
                                                      QStringLiteral("/thirteen-1k-blocks.bin"), QStringLiteral("/sparse.bin")});
        for (const auto& [path, f] : all)
            if (f.inode != 0 && l.inodeSector(f.inode) == sector)
                sharing.insert(path.mid(1));
        for (const QString& name : sharing) {
            const QString key = (file.flagged.count(QLatin1String("D ") + name) ? QLatin1String("D ") : QLatin1String("F ")) + name;
            EXPECT_TRUE(file.flagged.count(key) && file.flagged.at(key)) << qPrintable(key);
        }
    }
}

namespace {

class RootSink : public FoundEntrySink {
public:
    std::uint8_t rootFlags = 0;
    int entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override { ++entries; }
    void FlagResultRoot(std::uint8_t flags) override { rootFlags |= flags; }
};

} // namespace

// The root folder's own block unreadable: the result root is flagged and
// counted once; with the root's inode unreadable the same.
TEST_F(ExtUnreadable, TheRootIsFlaggedWhenItsOwnBlockOrInodeCannotBeRead)
{
    const QString image = exttest::image("few.img");
    const Layout l = dumpe2fs(image);
    const std::uint64_t spb = l.sectorsPerBlock();
    const auto stats = exttest::debugfsStat(image, {QStringLiteral("/")});
    ASSERT_FALSE(stats.at(QStringLiteral("/")).data.empty());
    const struct {
        const char* what;
        std::uint64_t sector;
    } cases[] = {{"its block", stats.at(QStringLiteral("/")).data.front().physical * spb},
                 {"its inode", l.inodeSector(2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exttest::ImageSource source;
        LinuxFileSys engine;
        RootSink sink;
        engine.setSink(&sink);
        ASSERT_TRUE(source.open(engine.volume(), image));
        test_support::installFailingSource();
        test_support::failingReads().failSectors(c.sector);
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        engine.setSwitchNoticeDelay(0);
        engine.Init();
        engine.QuickScan();
        test_support::failingReads() = {};
        EXPECT_EQ(sink.rootFlags, kEntryPartlyUnreadable);
        EXPECT_GE(app.scan.PartlyUnreadableCount.load(), 1u);
    }
}

namespace {

// An ext4 volume of 1 KiB blocks (mke2fs -d) whose folder "wide" takes
// several blocks, with the root's inode cleared (debugfs clri): the walk
// from the root finds nothing, and "wide" is a folder the block scan finds.
struct FoundFolderImage {
    QTemporaryDir dir;
    QString image;
    std::set<QString> wideNames;   // what "wide" holds
    exttest::DebugfsFile wide;     // as debugfs saw it before the root was cleared
    std::uint32_t innerInode = 0;

    bool make()
    {
        const QString tree = dir.filePath(QStringLiteral("tree"));
        if (!QDir().mkpath(tree + QStringLiteral("/wide/inner")))
            return false;
        for (int i = 0; i < 60; ++i) {
            const QString name = QStringLiteral("a-file-with-a-rather-long-name-%1.txt").arg(i, 2, 10, QLatin1Char('0'));
            if (!testutil::writeFile(tree + QStringLiteral("/wide/") + name, QByteArray::number(i) + '\n'))
                return false;
            wideNames.insert(name);
        }
        wideNames.insert(QStringLiteral("inner"));
        if (!testutil::writeFile(tree + QStringLiteral("/wide/inner/deep.txt"), "deep\n"))
            return false;
        image = dir.filePath(QStringLiteral("found.img"));
        if (testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                     QStringLiteral("ext4"), QStringLiteral("-b"), QStringLiteral("1024"),
                                                     QStringLiteral("-d"), tree, image, QStringLiteral("8M")}) != 0)
            return false;
        const auto stats = exttest::debugfsStat(image, {QStringLiteral("/wide"), QStringLiteral("/wide/inner")});
        wide = stats.at(QStringLiteral("/wide"));
        innerInode = stats.at(QStringLiteral("/wide/inner")).inode;
        return wide.data.size() >= 3 &&
               testutil::run(QStringLiteral("debugfs"),
                             {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("clri <2>"), image}) == 0;
    }
};

} // namespace

// A folder the deep scan's block scan finds is read before it is listed:
// with a sector of its second block unreadable it is listed flagged (and
// counted) with the entries of its other blocks, nothing else is flagged,
// and the scan's record holds that one sector. Its sub-folder, which the
// block scan found too, is listed under it whether or not its entry was
// read. scanprobe prints the same.
TEST_F(ExtUnreadable, AFolderTheBlockScanFindsIsReadBeforeItIsListed)
{
    FoundFolderImage f;
    ASSERT_TRUE(f.make());
    const std::uint64_t bad = f.wide.data.at(1).physical * 2;

    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a sector of its second block unreadable" : "whole");
        exttest::ImageSource source;
        LinuxFileSys engine;
        exttest::RecordingSink sink;
        engine.setSink(&sink);
        ASSERT_TRUE(source.open(engine.volume(), f.image));
        test_support::installFailingSource();
        test_support::failingReads() = {};
        if (failing)
            test_support::failingReads().failSectors(bad);
        GlobalApp& app = GlobalAppInstance();
        app.scan.StopRequested = 0;
        app.scan.PartlyUnreadableCount = 0;
        engine.setSwitchNoticeDelay(0);
        UnreadableRanges record;
        {
            const UnreadableRangeScope scope(&record);
            engine.Init();
            engine.DeepScan();
        }
        test_support::failingReads() = {};
        engine.setSink(nullptr);

        const FoundEntryRecord* wide = sink.named(QStringLiteral("wide"));
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->id, f.wide.inode);
        const std::set<QString> listed = sink.childrenOf(wide->id);
        for (const QString& name : listed)
            EXPECT_TRUE(f.wideNames.count(name) || name.startsWith(QLatin1String("Folder "))) << qPrintable(name);
        const auto inner = std::find_if(sink.entries.begin(), sink.entries.end(),
                                        [&](const auto& e) { return e.first.id == f.innerInode; });
        ASSERT_NE(inner, sink.entries.end());
        EXPECT_EQ(inner->first.parentId, wide->id);
        EXPECT_EQ(sink.childrenOf(f.innerInode), std::set<QString>{QStringLiteral("deep.txt")});
        if (!failing) {
            EXPECT_EQ(listed, f.wideNames);
            EXPECT_TRUE(sink.flagged().empty());
            EXPECT_TRUE(record.empty());
            continue;
        }
        EXPECT_EQ(sink.flagged(), std::set<QString>{QStringLiteral("wide")});
        EXPECT_EQ(app.scan.PartlyUnreadableCount.load(), 1u);
        // The first block's entries are there, the second's are not.
        EXPECT_GT(listed.size(), 1u);
        EXPECT_LT(listed.size(), f.wideNames.size());
        EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{bad, 1, platform::ReadError::Io}}));
    }

    // scanprobe: the flag in the listing and a line for the range.
    const Probe p = probe(f.image, {{bad, 1}}, true);
    EXPECT_EQ(p.exitCode, 0) << p.output.constData();
    ASSERT_TRUE(p.flagged.count(QStringLiteral("D wide"))) << p.output.constData();
    EXPECT_EQ(p.flaggedPaths(), std::set<QString>{QStringLiteral("D wide")});
    EXPECT_TRUE(p.output.contains(QStringLiteral("unreadable\t%1\t1\tio\n").arg(bad).toUtf8())) << p.output.constData();
}

namespace {

// Bytes that differ from file to file (and from block to block), so that a
// block saved from the wrong place shows.
QByteArray patterned(int length, std::uint32_t seed)
{
    QByteArray data(length, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

// A tree of root files, nested folders, a hashed folder of 80 files, a
// sparse file of eight pieces (an extent tree of depth 1 on ext4) and a
// 300,000-byte file (indirect and double-indirect blocks on ext2 with
// 1 KiB blocks), as volumes made by mke2fs -d and indexed by e2fsck -D:
//   loss4.img  ext4, 1 KiB blocks, groups of 1,024 blocks with their own
//              inode tables (no flex_bg) and 16 inodes each, so that the
//              inodes spread over several groups
//   loss2.img  ext2, 128-byte inodes, 1 KiB blocks (block maps)
struct LossImages {
    QTemporaryDir dir;
    QString tree;
    std::map<QString, QByteArray> files;   // path -> bytes
    std::set<QString> folders;

    bool add(const QString& path, const QByteArray& data)
    {
        files[path] = data;
        return QDir().mkpath(QFileInfo(tree + QLatin1Char('/') + path).path()) &&
               testutil::writeFile(tree + QLatin1Char('/') + path, data);
    }
    QString image(const char* name) const { return dir.filePath(QLatin1String(name)); }

    bool make()
    {
        tree = dir.filePath(QStringLiteral("tree"));
        folders = {QStringLiteral("d1"), QStringLiteral("d1/sub"), QStringLiteral("d2"), QStringLiteral("wide"),
                   QStringLiteral("lost+found")};
        std::uint32_t seed = 1;
        bool ok = true;
        for (int i = 1; i <= 6; ++i) {
            ok = ok && add(QStringLiteral("r%1.bin").arg(i), patterned(3000 + i * 100, seed++));
            ok = ok && add(QStringLiteral("d1/f%1.bin").arg(i), patterned(5000, seed++));
            ok = ok && add(QStringLiteral("d1/sub/s%1.bin").arg(i), patterned(1500, seed++));
            ok = ok && add(QStringLiteral("d2/g%1.bin").arg(i), patterned(6000, seed++));
        }
        for (int i = 1; i <= 80; ++i)
            ok = ok && add(QStringLiteral("wide/a-rather-long-file-name-number-%1.bin").arg(i), patterned(700, seed++));
        ok = ok && add(QStringLiteral("d2/big.bin"), patterned(300000, seed++));
        // Eight 4 KiB pieces 64 KiB apart: mke2fs -d leaves the zeros between
        // them as holes.
        QByteArray sparse(7 * 65536 + 4096, '\0');
        for (int i = 0; i < 8; ++i)
            sparse.replace(i * 65536, 4096, patterned(4096, seed++));
        ok = ok && add(QStringLiteral("sparse.bin"), sparse);
        if (!ok)
            return false;
        auto make = [&](const char* name, const QStringList& options) {
            const QStringList args = QStringList{QStringLiteral("-q"), QStringLiteral("-F")} + options +
                                     QStringList{QStringLiteral("-b"), QStringLiteral("1024"), QStringLiteral("-d"), tree,
                                                 image(name), QStringLiteral("16M")};
            QByteArray out;
            if (testutil::run(QStringLiteral("mke2fs"), args, &out) != 0) {
                ADD_FAILURE() << out.constData();
                return false;
            }
            // e2fsck exits 1 when it changed the file system (here: built
            // the indexes).
            return testutil::run(QStringLiteral("e2fsck"), {QStringLiteral("-fyD"), image(name)}) <= 1;
        };
        return make("loss4.img", {QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-O"),
                                  QStringLiteral("^flex_bg"), QStringLiteral("-g"), QStringLiteral("1024"),
                                  QStringLiteral("-N"), QStringLiteral("256")}) &&
               make("loss2.img", {QStringLiteral("-t"), QStringLiteral("ext2"), QStringLiteral("-I"),
                                  QStringLiteral("128")});
    }
};

// What scanprobe --recover listed and saved.
struct Recovered {
    struct Listed {
        std::uint64_t size = 0;
        bool flagged = false;
        bool folder = false;
    };
    std::map<QString, Listed> listed;
    std::set<QString> failed;
    std::set<QString> ranges;   // "first count reason"
    QByteArray output;
    QString saved;              // the folder the listing's root was saved to
};

// With no `dest` the listing only, nothing saved.
Recovered recover(const QString& image, const QString& dest, const QStringList& options)
{
    Recovered r;
    QStringList args = options + QStringList{QStringLiteral("--unreadable")};
    if (!dest.isEmpty()) {
        r.saved = dest + QStringLiteral("/#Root/");
        args << QStringLiteral("--recover") << dest;
    }
    testutil::run(QStringLiteral(QDR_SCANPROBE), args << image, &r.output);
    for (const QByteArray& line : r.output.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 5 && (f[0] == "D" || f[0] == "F"))
            r.listed[QString::fromUtf8(f[3])] = {f[2].toULongLong(), f[4] == "1", f[0] == "D"};
        else if (f.size() == 4 && f[0] == "unreadable")
            r.ranges.insert(QString::fromUtf8(f[1] + ' ' + f[2] + ' ' + f[3]));
        else if (line.startsWith("failed: "))
            r.failed.insert(QString::fromUtf8(line.mid(8, line.indexOf(": ", 8) - 8)));
    }
    return r;
}

// Where each path of a volume lies: its inode's sector and every block of
// it (data, extent-tree and indirect blocks).
struct Placed {
    std::uint64_t inodeSector = 0;
    std::vector<std::uint64_t> blocks;   // data and map blocks
    std::vector<std::uint64_t> meta;     // the map's: extent-tree and indirect blocks, in debugfs's order
    std::vector<std::uint64_t> data;     // the data blocks, in the file's order
};

// The places of the root ("") and of `files` and `folders` (paths without
// a leading "/").
template <typename Files>
std::map<QString, Placed> placeAll(const QString& image, const Layout& l, const Files& files,
                                   const std::set<QString>& folders)
{
    QStringList paths{QStringLiteral("/")};
    for (const auto& [path, data] : files)
        paths << QLatin1Char('/') + path;
    for (const QString& folder : folders)
        paths << QLatin1Char('/') + folder;
    std::map<QString, Placed> placed;
    for (const auto& [path, f] : exttest::debugfsStat(image, paths)) {
        Placed& p = placed[path.mid(1)];
        p.inodeSector = l.inodeSector(f.inode);
        for (const exttest::Mapped& m : f.data)
            p.blocks.push_back(m.physical);
        p.data = p.blocks;
        p.blocks.insert(p.blocks.end(), f.meta.begin(), f.meta.end());
        p.meta = f.meta;
    }
    return placed;
}

std::map<QString, Placed> placeAll(const QString& image, const Layout& l, const LossImages& images)
{
    return placeAll(image, l, images.files, images.folders);
}

} // namespace

// One unreadable 512-byte sector of each kind of ext metadata, and the
// source cut at a few places, quick and deep: every path whose own inode
// or blocks hold the loss is listed flagged (a file at its recorded size
// when its inode was read, at 0 when it was not) and reported failed by
// saving; a path inside a flagged folder may be missing; everything else is
// listed unflagged at its size and saved byte-identical; the loss is listed
// as the one range it is.
TEST_F(ExtUnreadable, EachKindOfMetadataAndACutCostOnlyWhatTheyHold)
{
    QDR_REQUIRE_TOOL("e2fsck");
    LossImages images;
    ASSERT_TRUE(images.make());
    QTemporaryDir out(QStringLiteral("/dev/shm/qdr-ext-loss-XXXXXX"));
    ASSERT_TRUE(out.isValid());

    struct Row {
        const char* image;
        const char* what;
        // The failed sector, or (cut) the sector the source ends at, from
        // the layout and the places of the paths.
        std::function<std::uint64_t(const Layout&, const std::map<QString, Placed>&)> sector;
        bool cut = false;
        // The quick scan reads the structure (the bitmaps it does not).
        bool quickReads = true;
        // The deep scan reads it otherwise than its walk, which is the quick
        // scan's, does (a file's map it reads the same way).
        bool deepToo = true;
    };
    auto firstBlock = [](const char* path, std::size_t index = 0) {
        return [path, index](const Layout& l, const std::map<QString, Placed>& p) {
            return p.at(QLatin1String(path)).blocks.at(index) * l.sectorsPerBlock();
        };
    };
    auto inodeOf = [](const char* path) {
        return [path](const Layout&, const std::map<QString, Placed>& p) { return p.at(QLatin1String(path)).inodeSector; };
    };
    auto fixed = [](std::uint64_t sector) { return [sector](const Layout&, const std::map<QString, Placed>&) { return sector; }; };
    // A sector of the path's `index`th map block (block maps: the indirect,
    // the double indirect, then the indirect blocks it lists).
    auto mapBlock = [](const char* path, std::size_t index, std::uint64_t within) {
        return [path, index, within](const Layout& l, const std::map<QString, Placed>& p) {
            return p.at(QLatin1String(path)).meta.at(index) * l.sectorsPerBlock() + within;
        };
    };
    const Row rows[] = {
        {"loss4.img", "the superblock (its backup serves)", fixed(2)},
        {"loss4.img", "the descriptor table (its backup serves)", fixed(4)},
        {"loss4.img", "the block bitmap", [](const Layout& l, const auto&) { return l.blockBitmap * l.sectorsPerBlock(); },
         false, false},
        {"loss4.img", "the inode bitmap", [](const Layout& l, const auto&) { return l.inodeBitmap * l.sectorsPerBlock() + 1; },
         false, false},
        {"loss4.img", "a file's inode", inodeOf("r2.bin")},
        {"loss4.img", "a folder's inode", inodeOf("d1/sub")},
        {"loss4.img", "the root's inode", [](const Layout& l, const auto&) { return l.inodeSector(2); }},
        {"loss4.img", "a folder block", firstBlock("d2")},
        {"loss4.img", "an extent index block", mapBlock("sparse.bin", 0, 1)},
        {"loss4.img", "a hashed folder's index root", firstBlock("wide")},
        {"loss2.img", "a file's inode", inodeOf("d2/big.bin")},
        {"loss2.img", "an indirect block", mapBlock("d2/big.bin", 0, 0), false, true, false},
        {"loss2.img", "a double indirect block", mapBlock("d2/big.bin", 1, 1), false, true, false},
        {"loss2.img", "an indirect block the double indirect one lists", mapBlock("d2/big.bin", 2, 0), false, true, false},
        {"loss2.img", "a hashed folder's index root", firstBlock("wide")},
        {"loss4.img", "cut at group 1's inode table",
         [](const Layout& l, const auto&) { return l.inodeTables.at(1) * l.sectorsPerBlock(); }, true},
        {"loss4.img", "cut inside a file's data", firstBlock("d2/big.bin", 100), true},
        {"loss2.img", "cut inside the root's files",
         [](const Layout& l, const std::map<QString, Placed>& p) {
             return p.at(QStringLiteral("r4.bin")).blocks.front() * l.sectorsPerBlock() + 1;
         }, true},
    };
    std::map<QString, std::pair<Layout, std::map<QString, Placed>>> layouts;
    for (const char* name : {"loss4.img", "loss2.img"}) {
        const Layout l = dumpe2fs(images.image(name));
        layouts[QLatin1String(name)] = {l, placeAll(images.image(name), l, images)};
    }
    for (const Row& row : rows) {
        const QString source = images.image(row.image);
        const Layout& l = layouts.at(QLatin1String(row.image)).first;
        const std::map<QString, Placed>& placed = layouts.at(QLatin1String(row.image)).second;
        const std::uint64_t sector = row.sector(l, placed);
        const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(source).size()) / 512;
        QString image = source;
        QStringList options;
        if (row.cut) {
            image = out.filePath(QStringLiteral("cut.img"));
            QFile::remove(image);
            ASSERT_TRUE(QFile::copy(source, image));
            ASSERT_TRUE(QFile::resize(image, static_cast<qint64>(sector) * 512));
        } else {
            options << QStringLiteral("--fail-sectors") << QString::number(sector);
        }
        // What the sector or the cut holds: the inode or a block of these.
        auto holds = [&](const Placed& p, bool inode) {
            const std::uint64_t spb = l.sectorsPerBlock();
            const auto lost = [&](std::uint64_t s) { return row.cut ? s >= sector : s == sector; };
            if (inode && lost(p.inodeSector))
                return true;
            return !inode && std::any_of(p.blocks.begin(), p.blocks.end(), [&](std::uint64_t b) {
                       return row.cut ? lost(b * spb + spb - 1) : (sector >= b * spb && sector < b * spb + spb);
                   });
        };
        for (const bool deep : {false, true}) {
            if (deep && !row.deepToo)
                continue;
            SCOPED_TRACE(QStringLiteral("%1, %2, %3 (sector %4)")
                             .arg(QLatin1String(row.image), QLatin1String(row.what),
                                  deep ? QStringLiteral("deep") : QStringLiteral("quick"))
                             .arg(sector)
                             .toStdString());
            const QString dest = out.filePath(QStringLiteral("%1-%2").arg(&row - rows).arg(deep));
            const Recovered r = recover(image, dest, deep ? options + QStringList{QStringLiteral("--deep")} : options);
            const std::string text = r.output.toStdString();
            std::set<QString> ranges{row.cut ? QStringLiteral("%1 %2 truncated").arg(sector).arg(sectors - sector)
                                             : QStringLiteral("%1 1 io").arg(sector)};
            if (!deep && !row.quickReads)
                ranges.clear();
            EXPECT_EQ(r.ranges, ranges) << text;

            std::set<QString> expectFlagged;
            for (const auto& [path, p] : placed)
                if (!path.isEmpty() && (holds(p, true) || holds(p, false)))
                    expectFlagged.insert(path);
            // A path inside a flagged folder may be missing when its entry
            // was in the lost block (or past the cut). A folder whose inode
            // or map is lost keeps its entries: its blocks are found on the
            // volume, quick and deep.
            auto insideFlagged = [&](const QString& path) {
                for (QString up = path.section(QLatin1Char('/'), 0, -2); !up.isEmpty();
                     up = up.section(QLatin1Char('/'), 0, -2))
                    if (expectFlagged.count(up) && (row.cut || holds(placed.at(up), false)))
                        return true;
                return false;
            };
            for (const QString& folder : images.folders) {
                SCOPED_TRACE(folder.toStdString());
                const auto it = r.listed.find(folder);
                if (it == r.listed.end()) {
                    EXPECT_TRUE(insideFlagged(folder)) << text;
                    continue;
                }
                EXPECT_TRUE(it->second.folder);
                EXPECT_EQ(it->second.flagged, expectFlagged.count(folder) != 0) << text;
            }
            for (const auto& [path, data] : images.files) {
                SCOPED_TRACE(path.toStdString());
                const auto it = r.listed.find(path);
                if (it == r.listed.end()) {
                    EXPECT_TRUE(insideFlagged(path)) << text;
                    continue;
                }
                const Placed& p = placed.at(path);
                if (expectFlagged.count(path)) {
                    EXPECT_TRUE(it->second.flagged) << text;
                    EXPECT_TRUE(r.failed.count(path)) << text;
                    // The size the inode records, when the inode was read.
                    EXPECT_EQ(it->second.size, holds(p, true) ? 0u : static_cast<std::uint64_t>(data.size()));
                    continue;
                }
                EXPECT_FALSE(it->second.flagged) << text;
                EXPECT_FALSE(r.failed.count(path)) << text;
                EXPECT_EQ(it->second.size, static_cast<std::uint64_t>(data.size()));
                EXPECT_TRUE(testutil::readFile(r.saved + path) == data);
            }
            for (const auto& [path, listed] : r.listed)
                EXPECT_TRUE(images.files.count(path) || images.folders.count(path)) << "listed: " << path.toStdString();
        }
    }
}

namespace {

// The volumes of fixtures/make_used_ext_images.sh, filled through the
// kernel's driver: ctest's copy for the whole run (only read here), else
// made once by this program (a loop mount: a failure in CI, a skip
// elsewhere without one).
QString usedImages()
{
    const QString shared = qEnvironmentVariable("QDR_FIXTURE_EXT_MAKE_USED_EXT_IMAGES");
    if (!shared.isEmpty() && QFileInfo::exists(shared + QStringLiteral("/.complete")))
        return shared;
    return exttest::madeOnce("make_used_ext_images.sh", QStringLiteral(QDR_TEST_BINARY_DIR "/ext-used-images"));
}

// A used volume as the tests see it: the tree it holds, where each path
// lies, and where each path's entry lies in its folder's blocks.
struct UsedVolume {
    QString image;
    Layout layout;
    std::map<QString, QByteArray> files;   // "big/inner/x.txt" -> bytes
    std::set<QString> folders;
    std::map<QString, Placed> placed;      // the root ("") too
    struct Entry {
        std::uint64_t block = 0;
        std::uint64_t lastSector = 0;   // of its header and name
    };
    std::map<QString, Entry> entries;
    bool checksums = false;   // metadata_csum

    bool load(const QString& name)
    {
        image = usedImages() + u'/' + name;
        const QString tree = image + QStringLiteral(".tree");
        for (QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QFileInfo info(it.next());
            const QString path = info.filePath().mid(tree.size() + 1);
            if (info.isDir())
                folders.insert(path);
            else
                files[path] = testutil::readFile(info.filePath());
        }
        layout = dumpe2fs(image);
        placed = placeAll(image, layout, files, folders);
        QByteArray out;
        testutil::run(QStringLiteral("dumpe2fs"), {QStringLiteral("-h"), image}, &out);
        checksums = out.contains("metadata_csum");
        // Each folder's blocks, along their chains of entries.
        QFile f(image);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const std::uint64_t bs = layout.blockSize;
        std::set<QString> all = folders;
        all.insert(QString());
        for (const QString& folder : all) {
            for (const std::uint64_t block : placed.at(folder).data) {
                f.seek(static_cast<qint64>(block * bs));
                const QByteArray data = f.read(static_cast<qint64>(bs));
                const auto* b = reinterpret_cast<const std::uint8_t*>(data.constData());
                for (std::size_t at = 0; at + 8 <= bs;) {
                    const std::uint32_t inode = bytes::le32(b + at);
                    const std::size_t length = bytes::le16(b + at + 4);
                    const std::size_t nameLength = b[at + 6];
                    if (length < 8 || at + length > bs)
                        break;
                    const QByteArray entryName = data.mid(static_cast<qsizetype>(at + 8), static_cast<qsizetype>(nameLength));
                    if (inode != 0 && entryName != "." && entryName != ".." && entryName != "lost+found")
                        entries[folder.isEmpty() ? QString::fromUtf8(entryName) : folder + u'/' + QString::fromUtf8(entryName)] =
                            {block, (block * bs + at + 8 + nameLength - 1) / 512};
                    at += length;
                }
            }
        }
        return files.size() > 2000 && entries.size() == files.size() + folders.size();
    }
};

// What fls -r -p -u lists: "D path" and "F path". Its entries of no kind
// ("-/-") are what it reads of a hashed folder's index blocks as if they
// held entries.
std::set<QString> flsPaths(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-u"), image}, &out), 0);
    std::set<QString> paths;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0 || line.startsWith("V/V") || line.startsWith("-/-") || line.contains("$Orphan"))
            continue;
        paths.insert(QLatin1String(line.startsWith("d/d") ? "D " : "F ") + QString::fromUtf8(line.mid(tab + 1)));
    }
    return paths;
}

// The healthy volume, quick and deep: the listing is fls's, each path once,
// nothing flagged or unreadable, and every file saved as the tree holds it
// and as icat reads it.
void expectHealthyListing(const UsedVolume& v, const QString& out)
{
    const std::set<QString> theirs = flsPaths(v.image);
    EXPECT_GT(theirs.size(), v.files.size());
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        const QString dest = out + (deep ? QStringLiteral("/healthy-deep") : QStringLiteral("/healthy-quick"));
        const Recovered r = recover(v.image, dest, deep ? QStringList{QStringLiteral("--deep")} : QStringList{});
        std::set<QString> ours;
        int lines = 0;
        for (const QByteArray& line : r.output.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() < 5 || (f[0] != "D" && f[0] != "F"))
                continue;
            ++lines;
            EXPECT_TRUE(ours.insert(QString::fromUtf8(f[0] + ' ' + f[3])).second) << "listed twice: " << f[3].constData();
            EXPECT_EQ(f[4], "0") << f[3].constData();
        }
        for (const QString& path : ours)
            EXPECT_TRUE(theirs.count(path)) << "not listed by fls: " << path.toStdString();
        for (const QString& path : theirs)
            EXPECT_TRUE(ours.count(path)) << "listed by fls only: " << path.toStdString();
        EXPECT_EQ(static_cast<std::size_t>(lines), theirs.size());
        EXPECT_TRUE(r.ranges.empty());
        EXPECT_TRUE(r.failed.empty());
        for (const auto& [path, data] : v.files) {
            if (testutil::readFile(r.saved + path) != data)
                ADD_FAILURE() << "saved otherwise: " << path.toStdString();
        }
    }
    // icat reads the same bytes: the fragmented file, the one whose extent
    // tree is two levels deep on ext4, and some of the others of each folder.
    QStringList sample;
    for (const auto& [path, data] : v.files)
        if (path.startsWith(QLatin1String("fill/frag")) || path.startsWith(QLatin1String("fill/pieces")) ||
            path.endsWith(QLatin1String("/f2.bin")) || path.endsWith(QLatin1String("/f60.bin")) ||
            path.endsWith(QLatin1String("/o0040.bin")) || path.endsWith(QLatin1String("/o2000.bin")) ||
            path.endsWith(QLatin1String("-0001.txt")) || path.endsWith(QLatin1String("-2000.txt")) ||
            path.endsWith(QLatin1String("-001.txt")))
            sample << u'/' + path;
    EXPECT_EQ(sample.size(), 9);
    QTemporaryDir tmp;
    const QString icatOut = tmp.filePath(QStringLiteral("icat"));
    for (const auto& [path, f] : exttest::debugfsStat(v.image, sample)) {
        QByteArray said;
        const int rc = testutil::run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("icat \"$0\" \"$1\" > \"$2\""),
                                                              v.image, QString::number(f.inode), icatOut}, &said);
        // icat gives up on the extent tree of ext4's pieces.bin ("No filler
        // entry for 0"): that file is held to the tree only.
        if (rc != 0 && path == QLatin1String("/fill/pieces.bin"))
            continue;
        ASSERT_EQ(rc, 0) << path.toStdString() << ": " << said.constData();
        EXPECT_TRUE(testutil::readFile(icatOut) == v.files.at(path.mid(1))) << path.toStdString();
    }
}

// One damage: a failed sector, or the source cut at a sector.
struct UsedDamage {
    QString what;
    std::uint64_t sector = 0;
    bool cut = false;
    bool save = false;   // saved too (else listed only)
};

// A damage to a used volume, quick and deep: each path of the tree whose
// entry, inode and blocks the damage spares is listed at its path,
// unflagged, at its size (and saved as the tree holds it); a path whose
// inode or blocks it holds is listed flagged (a file at size 0 when its
// inode is lost) and reported by saving; only a path whose entry it holds
// (or one below such a folder) may be missing. The damage is the one range
// listed.
void expectDamageCostsOnlyWhatItHolds(const UsedVolume& v, const UsedDamage& d, const QString& out)
{
    const std::uint64_t spb = v.layout.sectorsPerBlock();
    const auto lost = [&](std::uint64_t first, std::uint64_t last) {
        return d.cut ? last >= d.sector : (d.sector >= first && d.sector <= last);
    };
    const auto blocksLost = [&](const QString& path) {
        const Placed& p = v.placed.at(path);
        return std::any_of(p.blocks.begin(), p.blocks.end(),
                           [&](std::uint64_t b) { return lost(b * spb, b * spb + spb - 1); });
    };
    const auto inodeLost = [&](const QString& path) { return lost(v.placed.at(path).inodeSector, v.placed.at(path).inodeSector); };
    // An entry after an unreadable one in its block cannot be placed; nor,
    // when its folder's map lies past a cut, one in the block the source
    // ends in (the blocks found for such a folder are whole ones).
    const auto entryLost = [&](const QString& path) {
        const UsedVolume::Entry& e = v.entries.at(path);
        if (!d.cut)
            return d.sector >= e.block * spb && d.sector <= e.lastSector;
        const Placed& folder = v.placed.at(path.section(u'/', 0, -2));
        const bool mapLost = std::any_of(folder.meta.begin(), folder.meta.end(),
                                         [&](std::uint64_t b) { return b * spb + spb - 1 >= d.sector; });
        return e.lastSector >= d.sector || (mapLost && e.block * spb + spb > d.sector);
    };
    const std::function<bool(const QString&)> mayBeMissing = [&](const QString& path) {
        const QString up = path.section(u'/', 0, -2);
        return entryLost(path) || (!up.isEmpty() && mayBeMissing(up));
    };
    QString image = v.image;
    if (d.cut) {
        image = out + QStringLiteral("/cut.img");
        QFile::remove(image);
        EXPECT_TRUE(QFile::copy(v.image, image));
        EXPECT_TRUE(QFile::resize(image, static_cast<qint64>(d.sector) * 512));
    }
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(v.image).size()) / 512;
    for (const bool deep : {false, true}) {
        SCOPED_TRACE((d.what + (deep ? QStringLiteral(", deep") : QStringLiteral(", quick"))).toStdString());
        QStringList options;
        if (deep)
            options << QStringLiteral("--deep");
        if (!d.cut)
            options << QStringLiteral("--fail-sectors") << QString::number(d.sector);
        // Saving reads what the quick scan found as the deep scan does.
        const bool save = d.save && !deep;
        const QString dest = save ? out + QStringLiteral("/%1").arg(d.what.left(8)) : QString();
        const Recovered r = recover(image, dest, options);
        const std::string text = r.output.left(3000).toStdString();
        EXPECT_EQ(r.ranges, (std::set<QString>{d.cut ? QStringLiteral("%1 %2 truncated").arg(d.sector).arg(sectors - d.sector)
                                                      : QStringLiteral("%1 1 io").arg(d.sector)}))
            << text;
        int missing = 0;
        for (const QString& folder : v.folders) {
            const auto it = r.listed.find(folder);
            if (it == r.listed.end()) {
                EXPECT_TRUE(mayBeMissing(folder)) << "not listed: " << folder.toStdString();
                continue;
            }
            EXPECT_EQ(it->second.flagged, inodeLost(folder) || blocksLost(folder)) << folder.toStdString();
        }
        for (const auto& [path, data] : v.files) {
            const auto it = r.listed.find(path);
            if (it == r.listed.end()) {
                ++missing;
                if (!mayBeMissing(path))
                    ADD_FAILURE() << "not listed: " << path.toStdString();
                continue;
            }
            const bool flagged = inodeLost(path) || blocksLost(path);
            EXPECT_EQ(it->second.flagged, flagged) << path.toStdString();
            EXPECT_EQ(it->second.size, inodeLost(path) ? 0u : static_cast<std::uint64_t>(data.size())) << path.toStdString();
            if (!save)
                continue;
            if (flagged) {
                EXPECT_TRUE(r.failed.count(path)) << path.toStdString();
            } else if (testutil::readFile(r.saved + path) != data) {
                ADD_FAILURE() << "saved otherwise: " << path.toStdString();
            }
        }
        // Nothing beside the tree but lost+found, and, where folders were
        // cut off from their parents, what the deep scan finds of them.
        for (const auto& [path, listed] : r.listed) {
            if (v.files.count(path) || v.folders.count(path) || path == QLatin1String("lost+found"))
                continue;
            EXPECT_TRUE(deep && missing > 0) << "listed beside the tree: " << path.toStdString();
        }
    }
}

// The rows of one used volume: the inode of big/ (2,000 files, a
// sub-folder), the first node or indirect block of its map, a sector in
// one of its blocks of entries, and the source cut inside one of its
// blocks (a folder straddling a cut). What the scans list is checked in
// every row, what saving makes of it where a row costs files their inode
// or data.
void expectUsedVolumeDamages(const UsedVolume& v, const QString& out)
{
    const Placed& big = v.placed.at(QStringLiteral("big"));
    ASSERT_FALSE(big.meta.empty()) << "big/ should need an extent index or indirect block";
    ASSERT_GT(big.data.size(), 12u);
    const std::uint64_t spb = v.layout.sectorsPerBlock();
    std::vector<std::uint64_t> physical = big.data;
    std::sort(physical.begin(), physical.end());
    const UsedDamage damages[] = {
        {QStringLiteral("big's inode"), big.inodeSector, false, true},
        {QStringLiteral("big's first map block"), big.meta.front() * spb + spb - 1, false, false},
        {QStringLiteral("a sector of a block of big's entries"), big.data.at(5) * spb + spb / 2, false, false},
        {QStringLiteral("the source cut inside big's blocks"), physical.at(physical.size() / 2) * spb + 1, true, true},
    };
    for (const UsedDamage& d : damages)
        expectDamageCostsOnlyWhatItHolds(v, d, out);
}

} // namespace

// The used volumes, one by one: ext4 with 4 KiB blocks and flex_bg, ext3,
// ext2 with 1 KiB blocks.
class ExtUsedVolume : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("debugfs");
        QDR_REQUIRE_TOOL("dumpe2fs");
        QDR_REQUIRE_TOOL("fls");
        QDR_REQUIRE_TOOL("icat");
        EXT_REQUIRE_MADE(usedImages(), "volumes filled through the kernel");
        ASSERT_TRUE(volume.load(QLatin1String(GetParam()) + QStringLiteral(".img")));
        ASSERT_TRUE(out.isValid());
    }
    UsedVolume volume;
    QTemporaryDir out{QStringLiteral("/dev/shm/qdr-ext-used-XXXXXX")};
};

TEST_P(ExtUsedVolume, HealthyListingIsFlsAndSavesWhatIcatReads)
{
    expectHealthyListing(volume, out.path());
}

TEST_P(ExtUsedVolume, FolderOf2000FilesLosesOnlyWhatTheDamageHolds)
{
    expectUsedVolumeDamages(volume, out.path());
}

INSTANTIATE_TEST_SUITE_P(Used, ExtUsedVolume, ::testing::Values("used-ext4", "used-ext3", "used-ext2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(5);
                         });

// Two folders whose inodes share the failed sector, lost+found and a
// folder of 200 files in many blocks, on ext2 (no checksums) with linear
// folders (made by debugfs, which builds no index): the folder's first
// block names it, but nothing tells which of the two its other blocks
// belong to. Their files are listed under a folder of their own in "Lost
// Folders", flagged, those of the first block in the folder, which is
// listed at its place, flagged: each file once and saved whole, quick and
// deep.
TEST_F(ExtUnreadable, BlocksTwoSoughtFoldersMayHoldGoUnderLostFolders)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("two.img"));
    const QString file = dir.filePath(QStringLiteral("content"));
    ASSERT_TRUE(testutil::writeFile(file, "a line of a file\n"));
    ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                     QStringLiteral("ext2"), QStringLiteral("-b"), QStringLiteral("1024"), image,
                                                     QStringLiteral("8M")}),
              0);
    QByteArray commands = "mkdir many\n";
    std::set<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("a-file-in-a-linear-folder-number-%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        names.insert(name);
        commands += "write " + file.toUtf8() + " many/" + name.toUtf8() + '\n';
    }
    const QString script = dir.filePath(QStringLiteral("commands"));
    ASSERT_TRUE(testutil::writeFile(script, commands));
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-w"), QStringLiteral("-f"), script, image}), 0);
    const auto stats = exttest::debugfsStat(image, {QStringLiteral("/many"), QStringLiteral("/lost+found")});
    const Layout l = dumpe2fs(image);
    const std::uint64_t sector = l.inodeSector(stats.at(QStringLiteral("/many")).inode);
    ASSERT_EQ(l.inodeSector(stats.at(QStringLiteral("/lost+found")).inode), sector);
    ASSERT_GT(stats.at(QStringLiteral("/many")).data.size(), 4u);

    QTemporaryDir out(QStringLiteral("/dev/shm/qdr-ext-two-XXXXXX"));
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        QStringList options{QStringLiteral("--fail-sectors"), QString::number(sector)};
        if (deep)
            options << QStringLiteral("--deep");
        const Recovered r = recover(image, out.filePath(QString::number(deep)), options);
        const std::string text = r.output.left(3000).toStdString();
        ASSERT_TRUE(r.listed.count(QStringLiteral("many"))) << text;
        EXPECT_TRUE(r.listed.at(QStringLiteral("many")).flagged);
        std::set<QString> found;
        QString holder;
        int inFolder = 0;
        for (const auto& [path, listed] : r.listed) {
            if (listed.folder)
                continue;
            if (path.startsWith(QLatin1String("Lost Folders/")))
                holder = path.section(u'/', 0, 1);
            else if (path.startsWith(QLatin1String("many/")))
                ++inFolder;
            else
                continue;
            EXPECT_TRUE(found.insert(path.section(u'/', -1)).second) << path.toStdString();
            EXPECT_FALSE(listed.flagged) << path.toStdString();
            EXPECT_TRUE(testutil::readFile(r.saved + path) == "a line of a file\n") << path.toStdString();
        }
        for (const QString& name : names)
            EXPECT_TRUE(found.count(name)) << "not found: " << name.toStdString();
        EXPECT_EQ(found.size(), names.size()) << text;
        EXPECT_GT(inFolder, 0);
        EXPECT_LT(inFolder, 100);
        ASSERT_TRUE(r.listed.count(holder)) << text;
        EXPECT_TRUE(r.listed.at(holder).flagged);
        EXPECT_TRUE(r.failed.empty()) << text;
    }
}
