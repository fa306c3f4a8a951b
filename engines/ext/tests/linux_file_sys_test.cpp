// The ext engine's quick scan on images made by mke2fs -d (and e2fsck -D for
// hashed folders): what it lists against sleuthkit's fls, the records it
// gives, files read back through it, and a stop.
#include "engines/ext/linux_file_sys.h"

#include "engines/ext/tests/ext_test_support.h"
#include "engines/registry/engine_table.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <unistd.h>

namespace {

class RecordingSink : public FoundEntrySink {
public:
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    int roots = 0;
    std::function<void()> afterEach;
    void CreateResultRoot(int) override { ++roots; }
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        entries.emplace_back(r, name);
        if (afterEach)
            afterEach();
    }
};

// What scanprobe lists: "D path" / "F path" with the size.
struct Listed {
    std::set<QString> paths;   // "D lost+found", "F big.bin"
    std::map<QString, std::uint64_t> sizes;
    int lines = 0;
};

Listed scanprobe(const QString& image, const QStringList& extra = {})
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), extra + QStringList{image}, &out), 0) << out.constData();
    Listed l;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 5)
            continue;
        ++l.lines;
        const QString key = QString::fromUtf8(f[0]) + u' ' + QString::fromUtf8(f[3]);
        EXPECT_TRUE(l.paths.insert(key).second) << "listed twice: " << qPrintable(key);
        l.sizes[QString::fromUtf8(f[3])] = f[2].toULongLong();
    }
    return l;
}

// fls -r -p -u, less what the engine leaves out: fast symbolic links, empty
// files and the virtual orphan folder. Names are decoded as the engine
// decodes them (UTF-8, else Latin-1).
// `tree`, when given, is the folder the image was made from: fls entries
// whose name is not there (lost+found aside) are left out (fls reads the index blocks of a
// two-level hashed folder as if they held entries, and lists names that are
// not in the folder).
std::set<QString> flsListing(const QString& image, const std::set<QString>& emptyFiles, const QString& tree = {})
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-u"), image},
                            &out),
              0);
    std::set<QString> listed;
    for (const QByteArray& line : out.split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        const QByteArray type = line.left(3);
        if (!tree.isEmpty() && !line.mid(tab + 1).startsWith("lost+found") && ::access((QFile::encodeName(tree) + '/' + line.mid(tab + 1)).constData(), F_OK) != 0)
            continue;
        QStringList parts;
        for (const QByteArray& part : line.mid(tab + 1).split('/'))
            parts << ext::DecodeEntryName(part);
        const QString path = parts.join(u'/');
        if (type == "l/l" || type == "V/V" || path.startsWith(QLatin1String("$Orphan")) || emptyFiles.count(path))
            continue;
        listed.insert(QLatin1String(type == "d/d" ? "D " : "F ") + path);
    }
    return listed;
}

// Our listing and fls's hold the same paths, each once.
void expectSameListing(const Listed& ours, const std::set<QString>& theirs)
{
    QStringList onlyOurs, onlyTheirs;
    for (const QString& p : ours.paths)
        if (!theirs.count(p))
            onlyOurs << p;
    for (const QString& p : theirs)
        if (!ours.paths.count(p))
            onlyTheirs << p;
    EXPECT_TRUE(onlyOurs.isEmpty() && onlyTheirs.isEmpty())
        << "only listed by the scan: " << qPrintable(onlyOurs.join(QStringLiteral(", ")))
        << "\nonly listed by fls: " << qPrintable(onlyTheirs.join(QStringLiteral(", ")));
    EXPECT_EQ(static_cast<std::size_t>(ours.lines), theirs.size());
}

// The images of fixtures/make_kernel_ext_images.sh (filled through a loop
// mount), made once per test program; empty when they could not be made
// (a failure in CI, a skip elsewhere).
QString kernelImages()
{
    return exttest::madeOnce("make_kernel_ext_images.sh", QStringLiteral(QDR_TEST_BINARY_DIR "/ext-kernel-images"));
}

#define EXT_REQUIRE_KERNEL_IMAGES()                                                          \
    do {                                                                                     \
        QDR_REQUIRE_TOOL("mke2fs");                                                          \
        if (kernelImages().isEmpty())                                                        \
            GTEST_SKIP() << "no volume could be filled through the kernel here";             \
    } while (0)

struct Scan {
    RecordingSink sink;
    LinuxFileSys engine;
    QStringList infos;
};

void quickScan(Scan& scan, exttest::ImageSource& source, const QString& image)
{
    ASSERT_TRUE(source.open(scan.engine.volume(), image));
    GlobalAppInstance().scan.StopRequested = 0;
    scan.engine.setSink(&scan.sink);
    QObject::connect(&scan.engine, &ScanEngine::ProcessInfo, [&scan](const QString& t) { scan.infos << t; });
    scan.engine.Init();
    scan.engine.QuickScan();
}

} // namespace

TEST(LinuxFileSys, QuickScansListWhatFlsListsOnEveryKindOfFolder)
{
    EXT_REQUIRE_IMAGES();
    QDR_REQUIRE_TOOL("fls");
    const struct {
        const char* image;
        std::set<QString> empty;
        const char* tree = nullptr;
    } cases[] = {
        {"walk-linear.img", {QStringLiteral("empty.txt")}},    // linear folders, extents
        {"walk-hashed.img", {QStringLiteral("empty.txt")}},    // hashed folders, one index level
        {"walk-ext2.img", {QStringLiteral("empty.txt")}, "walk-tree"},   // block maps, two index levels
        // Inline folders and files; an empty file there is an inline inode
        // of no bytes, which is listed.
        {"inline.img", {}},
        {"ext3-4k.img", {QStringLiteral("empty.txt")}},
        // "prealloc" has no bytes but blocks: it is listed.
        {"ext4-1k.img", {QStringLiteral("empty.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const QString image = exttest::image(c.image);
        expectSameListing(scanprobe(image),
                          flsListing(image, c.empty, c.tree ? exttest::images() + u'/' + QLatin1String(c.tree) : QString()));
    }
}

// A deep scan lists the named tree as the quick scan does, every live file
// under its path; on an intact volume its block scan adds nothing beside.
TEST(LinuxFileSys, DeepScansListWhatFlsListsUnderTheSamePaths)
{
    EXT_REQUIRE_IMAGES();
    QDR_REQUIRE_TOOL("fls");
    for (const char* name : {"walk-linear.img", "walk-hashed.img"}) {
        SCOPED_TRACE(name);
        const QString image = exttest::image(name);
        expectSameListing(scanprobe(image, {QStringLiteral("--deep")}), flsListing(image, {QStringLiteral("empty.txt")}));
    }
    EXT_REQUIRE_KERNEL_IMAGES();
    // Filled by the kernel: "many" (and in the flat one the root) hashed.
    for (const char* name : {"kernel.img", "kernel-flat.img"}) {
        SCOPED_TRACE(name);
        const QString image = kernelImages() + u'/' + QLatin1String(name);
        const Listed deep = scanprobe(image, {QStringLiteral("--deep")});
        expectSameListing(deep, flsListing(image, {}));
        EXPECT_GT(deep.lines, 400);
        const Listed quick = scanprobe(image);
        EXPECT_EQ(deep.paths, quick.paths);
    }
}

// A hashed folder found as a block: its first block's empty third entry is
// the index root, and its entries are read through the index. With the
// root's inode cleared, "many" is found only that way, and named by the
// root's first block.
TEST(LinuxFileSys, HashedFoldersFoundAsBlocksAreReadThroughTheirIndex)
{
    EXT_REQUIRE_KERNEL_IMAGES();
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("no-root.img"));
    ASSERT_TRUE(QFile::copy(kernelImages() + QStringLiteral("/kernel.img"), image));
    const auto stats = exttest::debugfsStat(image, {QStringLiteral("/many")});
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("stat /many"), image}, &out), 0);
    ASSERT_TRUE(out.contains("Flags: 0x81000")) << "the kernel did not index /many: " << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("clri <2>"), image}),
              0);
    exttest::ImageSource source;
    Scan scan;
    ASSERT_TRUE(source.open(scan.engine.volume(), image));
    GlobalAppInstance().scan.StopRequested = 0;
    scan.engine.setSink(&scan.sink);
    scan.engine.Init();
    scan.engine.DeepScan();
    const FoundEntryRecord* many = nullptr;
    for (const auto& [r, name] : scan.sink.entries)
        if (name == QLatin1String("many"))
            many = &r;
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->id, stats.at(QStringLiteral("/many")).inode);
    EXPECT_EQ(many->parentId, 2u);
    std::set<QString> listed;
    for (const auto& [r, name] : scan.sink.entries) {
        if (r.parentId == many->id) {
            EXPECT_TRUE(listed.insert(name).second) << qPrintable(name);
        }
    }
    std::set<QString> made;
    for (const QString& name : QDir(kernelImages() + QStringLiteral("/kernel.img.tree/many")).entryList(QDir::Files))
        made.insert(name);
    EXPECT_EQ(made.size(), 400u);
    EXPECT_EQ(listed, made);
}

TEST(LinuxFileSys, EntriesCarryInodeNumbersTimesAndCounts)
{
    EXT_REQUIRE_IMAGES();
    exttest::ImageSource source;
    Scan scan;
    quickScan(scan, source, exttest::image("walk-hashed.img"));
    const auto& entries = scan.sink.entries;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(scan.sink.roots, 1);

    QSet<std::uint32_t> folders{2};
    QSet<std::uint32_t> ids;
    std::uint64_t bytes = 0;
    std::uint32_t files = 0;
    std::map<QString, FoundEntryRecord> byName;
    for (const auto& [r, name] : entries) {
        EXPECT_FALSE(ids.contains(r.id)) << "reported twice: " << r.id;
        ids.insert(r.id);
        // Parents are folders reported before their children (the root is 2).
        EXPECT_TRUE(folders.contains(r.parentId)) << qPrintable(name);
        EXPECT_EQ(r.fsCode, kEntryExt);
        EXPECT_EQ(r.flags, 0);
        EXPECT_EQ(r.modifyTime >> 32, 0u);
        if (r.isFolder()) {
            folders.insert(r.id);
            EXPECT_EQ(r.size, 0u);
        } else {
            ++files;
            bytes += r.size;
        }
        byName[name] = r;
    }
    ScanState& state = GlobalAppInstance().scan;
    EXPECT_EQ(state.FoundEntryCount.load(), entries.size() + 1);   // the root counts
    EXPECT_EQ(state.FoundFileCount.load(), files);
    EXPECT_EQ(state.FoundFolderCount.load(), static_cast<std::uint32_t>(folders.size()));   // 2 stands for the root
    EXPECT_EQ(state.FoundBytes.load(), bytes);
    ASSERT_FALSE(scan.infos.isEmpty());
    EXPECT_EQ(scan.infos.back(), QStringLiteral("%1 Entries Found").arg(entries.size() + 1));

    // Names: UTF-8 where the bytes are UTF-8, one character per byte else.
    ASSERT_TRUE(byName.count(QStringLiteral("grüße.txt")));
    ASSERT_TRUE(byName.count(QStringLiteral("caf\u00e9.txt")));
    EXPECT_TRUE(byName.count(QStringLiteral("nämen")));
    // Left out: the empty file and the symbolic link.
    EXPECT_FALSE(byName.count(QStringLiteral("empty.txt")));
    EXPECT_FALSE(byName.count(QStringLiteral("link")));

    // Inode numbers, times and first blocks as debugfs gives them.
    const QStringList paths{QStringLiteral("/big.bin"), QStringLiteral("/nämen/grüße.txt"), QStringLiteral("/many")};
    const auto stats = exttest::debugfsStat(exttest::image("walk-hashed.img"), paths);
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"),
                            {QStringLiteral("-R"), QStringLiteral("stat /big.bin"), exttest::image("walk-hashed.img")},
                            &out),
              0);
    const auto m = QRegularExpression(QStringLiteral("mtime: 0x([0-9a-f]{8})")).match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch());
    const FoundEntryRecord& big = byName[QStringLiteral("big.bin")];
    EXPECT_EQ(big.modifyTime, m.captured(1).toULongLong(nullptr, 16));
    EXPECT_EQ(big.id, stats.at(QStringLiteral("/big.bin")).inode);
    EXPECT_EQ(big.size, 300000u);
    EXPECT_EQ(big.parentId, 2u);
    EXPECT_EQ(big.startLocation, stats.at(QStringLiteral("/big.bin")).data.front().physical);
    EXPECT_EQ(byName[QStringLiteral("grüße.txt")].parentId, byName[QStringLiteral("nämen")].id);
    EXPECT_EQ(byName[QStringLiteral("many")].id, stats.at(QStringLiteral("/many")).inode);
    // The time the saving and the lists show is that of the inode.
    const engines::EngineRow* row = engines::rowForFamily(kFamilyExt);
    ASSERT_NE(row, nullptr);
    const std::optional<QDateTime> shown = row->modifyTime(big.modifyTime, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toSecsSinceEpoch(), static_cast<qint64>(m.captured(1).toULongLong(nullptr, 16)));
}

TEST(LinuxFileSys, BlockMappedEntriesStartAtTheirFirstBlock)
{
    EXT_REQUIRE_IMAGES();
    exttest::ImageSource source;
    Scan scan;
    quickScan(scan, source, exttest::image("walk-ext2.img"));
    const auto stats = exttest::debugfsStat(exttest::image("walk-ext2.img"),
                                            {QStringLiteral("/big.bin"), QStringLiteral("/deep")});
    int checked = 0;
    for (const auto& [r, name] : scan.sink.entries) {
        if (name == QLatin1String("big.bin") || name == QLatin1String("deep")) {
            const QString path = QLatin1Char('/') + name;
            EXPECT_EQ(r.startLocation, stats.at(path).data.front().physical) << qPrintable(name);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

TEST(LinuxFileSys, ExtractedFilesEqualTheTreeTheyWereMadeFrom)
{
    EXT_REQUIRE_IMAGES();
    for (const char* name : {"walk-hashed.img", "walk-ext2.img", "inline.img"}) {
        SCOPED_TRACE(name);
        QTemporaryDir out;
        const Listed listed =
            scanprobe(exttest::image(name), {QStringLiteral("--extract"), out.filePath(QStringLiteral("x"))});
        const QString tree = exttest::images() +
                             (QLatin1String(name) == QLatin1String("inline.img") ? QStringLiteral("/inline-tree/")
                                                                                 : QStringLiteral("/walk-tree/"));
        int files = 0;
        for (const QString& key : listed.paths) {
            if (!key.startsWith(QLatin1String("F ")) || key.startsWith(QLatin1String("F lost+found")))
                continue;
            const QString path = key.mid(2);
            const QByteArray got = testutil::readFile(out.filePath(QStringLiteral("x/") + path));
            if (path == QStringLiteral("nämen/caf\u00e9.txt")) {
                // Its name on the tree is not UTF-8.
                EXPECT_EQ(got, QByteArray("latin-1\n"));
            } else {
                EXPECT_EQ(got, testutil::readFile(tree + path)) << qPrintable(path);
            }
            ++files;
        }
        EXPECT_GT(files, 10);
    }
}

TEST(LinuxFileSys, AStopKeepsWhatWasFoundAndEndsTheWalk)
{
    EXT_REQUIRE_IMAGES();
    exttest::ImageSource source;
    Scan whole;
    quickScan(whole, source, exttest::image("walk-linear.img"));
    ASSERT_GT(whole.sink.entries.size(), 3000u);
    Scan scan;
    scan.sink.afterEach = [&] {
        if (scan.sink.entries.size() == 100)
            GlobalAppInstance().scan.StopRequested = 1;
    };
    quickScan(scan, source, exttest::image("walk-linear.img"));
    EXPECT_EQ(scan.sink.entries.size(), 100u);
    EXPECT_EQ(GlobalAppInstance().scan.FoundEntryCount.load(), 101u);
    GlobalAppInstance().scan.StopRequested = 0;

    // The next scan starts afresh: every folder is walked again.
    Scan again;
    quickScan(again, source, exttest::image("walk-linear.img"));
    EXPECT_EQ(again.sink.entries.size(), whole.sink.entries.size());
}

TEST(LinuxFileSys, AVolumeWithoutSuperblockEndsTheScanWithoutEntries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zeros.img"));
    testutil::writeFile(path, QByteArray(1 << 20, '\0'));
    exttest::ImageSource source;
    Scan scan;
    EXPECT_FALSE(source.open(scan.engine.volume(), path));
    scan.engine.setSink(&scan.sink);
    QObject::connect(&scan.engine, &ScanEngine::ProcessInfo, [&scan](const QString& t) { scan.infos << t; });
    scan.engine.Init();
    scan.engine.QuickScan();
    EXPECT_TRUE(scan.sink.entries.empty());
    EXPECT_EQ(scan.sink.roots, 0);
    // The search for a backup superblock says what it does, step by step.
    EXPECT_EQ(scan.infos, (QStringList{QStringLiteral("Searching critical information..."),
                                       QStringLiteral("Reading sector 0 of 2048")}));
}

TEST(LinuxFileSys, AFolderLinkedBelowItselfIsReportedAndWalkedOnce)
{
    EXT_REQUIRE_IMAGES();
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("loop.img"));
    ASSERT_TRUE(QFile::copy(exttest::image("small.img"), image));
    // A second name of the root's "docs" inside "docs" itself, and one of
    // the root: a loop a damaged volume may hold.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"),
                            {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("ln /docs /docs/again"), image}, &out),
              0)
        << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"),
                            {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("ln / /docs/root"), image}, &out),
              0)
        << out.constData();
    exttest::ImageSource source;
    Scan scan;
    quickScan(scan, source, image);
    QSet<std::uint32_t> ids;
    QStringList names;
    for (const auto& [r, name] : scan.sink.entries) {
        EXPECT_FALSE(ids.contains(r.id)) << qPrintable(name);
        ids.insert(r.id);
        names << name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("docs")));
    EXPECT_TRUE(names.contains(QStringLiteral("s1.txt")));
    EXPECT_FALSE(names.contains(QStringLiteral("again")));
    EXPECT_FALSE(names.contains(QStringLiteral("root")));
}
