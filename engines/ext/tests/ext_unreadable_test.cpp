// ext volumes with unreadable sectors, read through scanprobe --fail-sectors
// on images made by mke2fs -d (layouts from dumpe2fs and debugfs): a bad
// sector behind the group-descriptor table, in a bitmap or anywhere but the
// superblock leaves the volume listed; an unreadable table is read from a
// backup copy; a folder whose block is lost, and a file whose inode is lost,
// are listed flagged as partly unreadable; so is a folder the deep scan's
// block scan finds when one of its blocks is lost.
#include "engines/ext/linux_file_sys.h"
#include "engines/ext/tests/ext_test_support.h"

#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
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
