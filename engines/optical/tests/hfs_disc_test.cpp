// HFS volumes on discs: volumes made by hformat and hcopy behind an Apple
// partition map, found by the disc discovery and listed by the optical HFS
// reader through the emulated drive. The listing is compared with hls -R,
// the files' bytes with what was put in (also when allocation blocks do not
// start sectors), and damaged catalogs (an unreadable leaf, a leaf chain
// that loops) give each found leaf once and flag the folders whose entries
// an unreadable leaf held.
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/hfs_disc_fixture.h"
#include "engines/optical/tests/optical_recorder.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/unreadable_ranges.h"
#include "platform/emulated_mmc_device.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using opticaltest::OpticalRecorder;

namespace {

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t be16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// What a preview (StreamFoundFile) or a save (StreamRecoveredFile) of
// `entry` hands over.
QByteArray foundBytes(CDFilesys& scanner, FoundEntryRecord entry, FileDataStatus* status = nullptr)
{
    QByteArray out;
    const FileDataStatus st = scanner.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
        out.append(reinterpret_cast<const char*>(p), qsizetype(n));
        return true;
    });
    if (status)
        *status = st;
    return out;
}
QByteArray recoveredBytes(CDFilesys& scanner, FoundEntryRecord entry, FileDataStatus* status = nullptr)
{
    QByteArray out;
    const FileDataStatus st = scanner.StreamRecoveredFile(
        entry, entry.size,
        [&](const std::uint8_t* p, std::size_t n) {
            out.append(reinterpret_cast<const char*>(p), qsizetype(n));
            return true;
        },
        {});
    if (status)
        *status = st;
    return out;
}

struct DiscScan {
    OpticalRecorder sink;
    std::vector<QString> paths;
    std::unique_ptr<CCDInfo> info;
    std::unique_ptr<CDFilesys> scanner;
    std::vector<QString> messages;
};

// Scans `disc` (2,048-byte sectors, one data track unless `tracks` names
// them) through the collector's discovery, with `failed` sectors unreadable.
std::unique_ptr<DiscScan> scanDisc(const QByteArray& disc, std::set<std::uint32_t> failed = {},
                                   std::vector<platform::EmulatedTrack> tracks = {})
{
    auto scan = std::make_unique<DiscScan>();
    const std::uint32_t sectors = static_cast<std::uint32_t>((disc.size() + 2047) / 2048);
    OpticalDriveSource source;
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-hfs");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    if (tracks.empty())
        tracks = {platform::emulatedTrack(1, 0, sectors, platform::EmulatedFrame::Cooked)};
    source.open = [disc, tracks, failed](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        platform::EmulatedDisc d;
        d.imageData = disc;
        d.profile = 0x10;
        d.tracks = tracks;
        d.failedSectors = failed;
        return std::make_unique<platform::EmulatedMmcDevice>(std::move(d), path);
    };
    opticalDriveSource() = std::move(source);
    scan->info = std::make_unique<CCDInfo>();
    scan->info->EnumerateOpticalDrives();
    if (scan->info->drives.empty())
        return scan;
    scan->info->CurrentNode = scan->info->drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = scan->info.get();
    app.scan.StopRequested = 0;
    scan->scanner = std::make_unique<CDFilesys>();
    scan->scanner->setSink(&scan->sink);
    QObject::connect(scan->scanner.get(), &CDFilesys::ProcessInfo,
                     [s = scan.get()](const QString& m) { s->messages.push_back(m); });
    scan->scanner->SelectCurrentDrive(0);
    scan->scanner->SearchCriticalInformation();
    app.drives.OpticalDriveInfo = nullptr;
    scan->paths = scan->sink.paths();
    return scan;
}

// Where the catalog of an HFS volume at byte `volume` of `disc` lies (its
// nodes through the three extents of the master directory block).
struct CatalogGeometry {
    std::vector<std::pair<qsizetype, qsizetype>> extents;   // byte and length
    std::uint32_t nodeSize = 0, firstLeaf = 0, lastLeaf = 0;
    qsizetype node(std::uint32_t n) const
    {
        qsizetype at = qsizetype(n) * nodeSize;
        for (const auto& [first, bytes] : extents) {
            if (at < bytes)
                return first + at;
            at -= bytes;
        }
        return -1;
    }
};
CatalogGeometry catalogOf(const QByteArray& disc, qsizetype volume)
{
    const qsizetype mdb = volume + 1024;
    const qsizetype blockSize = be32(disc, mdb + 20);
    const qsizetype firstBlock = volume + qsizetype(be16(disc, mdb + 28)) * 512;
    CatalogGeometry g;
    for (int i = 0; i < 3 && be16(disc, mdb + 152 + 4 * i) != 0; ++i)
        g.extents.emplace_back(firstBlock + be16(disc, mdb + 150 + 4 * i) * blockSize,
                               be16(disc, mdb + 152 + 4 * i) * blockSize);
    const qsizetype header = g.extents.front().first;
    g.firstLeaf = be32(disc, header + 24);
    g.lastLeaf = be32(disc, header + 28);
    g.nodeSize = be16(disc, header + 32);
    return g;
}

class OpticalHfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDR_REQUIRE_TOOL("hformat");
        QDR_REQUIRE_TOOL("hmount");
        QDR_REQUIRE_TOOL("hmkdir");
        QDR_REQUIRE_TOOL("hcopy");
        QDR_REQUIRE_TOOL("hls");
        QDR_REQUIRE_TOOL("humount");
    }

    QByteArray makeVolume(const QString& name, int kib, const std::map<QString, QByteArray>& files, QString* listing)
    {
        return hfsfixture::makeHfsVolume(dir.path(), name, kib, files, listing);
    }
    static QByteArray pattern(int n, std::uint32_t seed) { return hfsfixture::pattern(n, seed); }
    static QByteArray withPartitionMap(const QByteArray& volume, std::uint32_t start)
    {
        return hfsfixture::withPartitionMap(volume, start);
    }

    // An ISO 9660 + HFS+ hybrid disc by xorriso (Apple partition map of
    // 512-byte blocks) holding `files` (paths with '/' between folders).
    QByteArray makeHybrid(const QString& label, const std::map<QString, QByteArray>& files)
    {
        const QString tree = dir.filePath(label + QStringLiteral("-tree"));
        for (const auto& [name, data] : files) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(tree + u'/' + name).path()));
            EXPECT_TRUE(testutil::writeFile(tree + u'/' + name, data));
        }
        const QString image = dir.filePath(label + QStringLiteral(".iso"));
        testutil::makeHfsHybrid(tree, label, image);
        return testutil::readFile(image);
    }

    // hls -R -1 output as paths ("Folder/file").
    static std::set<QString> hlsPaths(const QString& listing)
    {
        std::set<QString> out;
        QString prefix;
        for (const QString& line : listing.split(u'\n')) {
            if (line.isEmpty())
                continue;
            if (line.startsWith(u':') && line.endsWith(u':')) {
                prefix = line.mid(1, line.size() - 2);
                prefix.replace(u':', u'/');
                if (!prefix.isEmpty())
                    prefix += u'/';
                continue;
            }
            out.insert(prefix + line);
        }
        return out;
    }

    // The path of the scan's HFS volume item (empty when there is none).
    static QString hfsVolumeOf(const DiscScan& scan)
    {
        for (const QString& p : scan.paths)
            if (p.endsWith(QStringLiteral("[HFS]")))
                return p;
        return {};
    }

    // The paths under the volume item `volume`, relative to it.
    static std::map<QString, std::size_t> listed(const DiscScan& scan, const QString& volume)
    {
        std::map<QString, std::size_t> out;
        for (std::size_t i = 0; i < scan.paths.size(); ++i)
            if (scan.paths[i].startsWith(volume + u'/'))
                out[scan.paths[i].mid(volume.size() + 1)] = i;
        return out;
    }

    QTemporaryDir dir;
};

TEST_F(OpticalHfs, ListingEqualsHlsAndFilesReadBackWhole)
{
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("ReadMe"), QByteArray("hello from a disc\n")},
        {QStringLiteral("Docs/Report 2009.txt"), pattern(70001, 1)},
        {QStringLiteral("Docs/Deep/bottom.bin"), pattern(1500, 2)},
        {QStringLiteral("Docs/Deep/empty"), QByteArray()},
        {QStringLiteral("Pictures/one.dat"), pattern(513, 3)},
        {QStringLiteral("Pictures/two.dat"), pattern(4097, 4)},
    };
    QString listing;
    const QByteArray volume = makeVolume(QStringLiteral("DiscVol"), 1600, files, &listing);
    const std::set<QString> expected = hlsPaths(listing);
    ASSERT_EQ(expected.size(), 9u) << listing.toStdString();

    struct Case {
        const char* what;
        std::uint32_t start;   // the partition's first 512-byte block
    } cases[] = {{"2,048-aligned partition", 64}, {"partition starting inside a sector", 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scan = scanDisc(withPartitionMap(volume, c.start));
        ASSERT_TRUE(scan->scanner);
        EXPECT_TRUE(scan->info->drives.front()->SessionList.front().HasHfs);
        const QString vol = QStringLiteral("Session 1/Track 1/DiscVol [HFS]");
        const auto got = listed(*scan, vol);
        std::set<QString> names;
        for (const auto& [p, i] : got)
            names.insert(p);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(got.size(), std::size_t(std::count_if(scan->paths.begin(), scan->paths.end(),
                                                        [&](const QString& p) { return p.startsWith(vol + u'/'); })));
        // Every file's bytes from its own sector and offset.
        std::set<std::uint16_t> offsets;
        for (const auto& [path, data] : files) {
            ASSERT_TRUE(got.count(path)) << path.toStdString();
            FoundEntryRecord entry = scan->sink.items[got.at(path)].record;
            EXPECT_EQ(entry.size, std::uint64_t(data.size())) << path.toStdString();
            FileDataStatus st;
            const QByteArray read = foundBytes(*scan->scanner, entry, &st);
            EXPECT_TRUE(st.complete()) << path.toStdString();
            EXPECT_EQ(read, data) << path.toStdString();
            if (!data.isEmpty())
                offsets.insert(entry.firstSectorOffset);
        }
        // 512-byte allocation blocks: files start at several offsets.
        EXPECT_GT(offsets.size(), 1u);
        // The session record keeps what the reader found.
        const auto& hfs = scan->info->drives.front()->SessionList.front().Hfs;
        EXPECT_EQ(hfs.Kind, 2);
        EXPECT_EQ(hfs.NodeSize, 512u);
    }
}

// Two sessions, each with an HFS volume: an ISO 9660 + HFS+ hybrid by
// xorriso, then an hformat volume behind its own partition map, written
// after the first session. Each volume is found at its session's start,
// its entries carry their session's number, and its files read back whole.
TEST_F(OpticalHfs, EachSessionsVolumeIsReadFromItsSessionAndCarriesItsNumber)
{
    QDR_REQUIRE_TOOL("xorriso");
    const std::map<QString, QByteArray> first = {
        {QStringLiteral("one.txt"), QByteArray("first session\n")},
        {QStringLiteral("Old/kept.bin"), pattern(9000, 5)},
    };
    const std::map<QString, QByteArray> second = {
        {QStringLiteral("two.txt"), QByteArray("second session\n")},
        {QStringLiteral("New/later.bin"), pattern(20001, 6)},
    };
    QByteArray disc = makeHybrid(QStringLiteral("ONE"), first);
    // The second session starts after the first and its lead-out gap.
    const std::uint32_t start = static_cast<std::uint32_t>(disc.size() / 2048) + 150;
    disc.resize(qsizetype(start) * 2048, 0);
    disc += withPartitionMap(makeVolume(QStringLiteral("Two"), 800, second, nullptr), 64);
    const std::uint32_t end = static_cast<std::uint32_t>(disc.size() / 2048);
    const auto scan = scanDisc(disc, {},
                               {platform::emulatedTrack(1, 0, start, platform::EmulatedFrame::Cooked),
                                platform::emulatedTrack(2, start, end - start, platform::EmulatedFrame::Cooked)});
    ASSERT_TRUE(scan->scanner);

    const struct {
        int session;
        QString volume;
        const std::map<QString, QByteArray>* files;
    } sessions[] = {{1, QStringLiteral("Session 1/Track 1/ONE [HFS]"), &first},
                    {2, QStringLiteral("Session 2/Track 1/Two [HFS]"), &second}};
    for (const auto& c : sessions) {
        SCOPED_TRACE(c.session);
        const auto got = listed(*scan, c.volume);
        ASSERT_FALSE(got.empty());
        for (const auto& [path, data] : *c.files) {
            ASSERT_TRUE(got.count(path)) << path.toStdString();
            FoundEntryRecord entry = scan->sink.items[got.at(path)].record;
            const QByteArray read = foundBytes(*scan->scanner, entry);
            EXPECT_EQ(read, data) << path.toStdString();
        }
        for (const auto& [path, i] : got)
            EXPECT_EQ(scan->sink.items[i].record.opticalSession, c.session) << path.toStdString();
        const auto volume = std::find(scan->paths.begin(), scan->paths.end(), c.volume);
        ASSERT_NE(volume, scan->paths.end());
        EXPECT_EQ(scan->sink.items[std::size_t(volume - scan->paths.begin())].record.opticalSession, c.session);
    }
}

class OpticalHfsDamaged : public OpticalHfs {
protected:
    void SetUp() override
    {
        OpticalHfs::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < 60; ++i)
            files[QStringLiteral("Folder%1/file number %2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0'))] =
                QByteArray::number(i);
        QString listing;
        disc = withPartitionMap(makeVolume(QStringLiteral("Damaged"), 1600, files, &listing), 64);
        geometry = catalogOf(disc, 64 * 512);
    }
    std::map<QString, QByteArray> files;
    QByteArray disc;
    CatalogGeometry geometry;
};

TEST_F(OpticalHfsDamaged, UnreadableLeavesGiveLostDiscWithEachLeafOnce)
{
    ASSERT_EQ(geometry.nodeSize, 512u);
    ASSERT_NE(geometry.firstLeaf, geometry.lastLeaf);
    // A later leaf of the chain in a sector of its own.
    const qsizetype firstSector = geometry.node(geometry.firstLeaf) / 2048;
    std::uint32_t second = be32(disc, geometry.node(geometry.firstLeaf));
    while (second != 0 && geometry.node(second) / 2048 == firstSector)
        second = be32(disc, geometry.node(second));
    ASSERT_NE(second, 0u);
    struct Case {
        const char* what;
        std::uint32_t failedNode;
        bool lost;
    } cases[] = {{"first leaf unreadable", geometry.firstLeaf, true}, {"a later leaf unreadable", second, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t bad = std::uint32_t(geometry.node(c.failedNode) / 2048);
        const auto scan = scanDisc(disc, {bad});
        ASSERT_TRUE(scan->scanner);
        const QString volume = c.lost ? QStringLiteral("Session 1/Track 1/Lost HFS Disc [HFS]")
                                      : QStringLiteral("Session 1/Track 1/Damaged [HFS]");
        EXPECT_NE(std::find(scan->paths.begin(), scan->paths.end(), volume), scan->paths.end());
        // With the header node in the same sector, the node size is found
        // from the leaves themselves.
        const bool headerLost = geometry.node(0) / 2048 == bad;
        const QString message = headerLost ? QStringLiteral("Reading nodes...")
                                           : QStringLiteral("Leaf node Disk Read Error on sector no ") + QString::number(bad);
        EXPECT_NE(std::find(scan->messages.begin(), scan->messages.end(), message), scan->messages.end());
        // Every record found is listed once, and they are some of the files.
        std::set<std::uint32_t> ids;
        int filesListed = 0;
        for (std::size_t i = 4; i < scan->sink.items.size(); ++i) {
            const auto& item = scan->sink.items[i];
            EXPECT_TRUE(ids.insert(item.record.id).second) << item.name.toStdString();
            if (!item.record.isFolder()) {
                ++filesListed;
                EXPECT_TRUE(item.name.startsWith(QStringLiteral("file number "))) << item.name.toStdString();
            }
        }
        EXPECT_GT(filesListed, 20);
        EXPECT_LT(filesListed, 60);
    }
}

TEST_F(OpticalHfsDamaged, LeafChainThatLoopsEndsAtTheNodeMetBefore)
{
    // The last leaf links back to the first.
    hfsfixture::putBe32(disc, geometry.node(geometry.lastLeaf), geometry.firstLeaf);
    const auto scan = scanDisc(disc);
    ASSERT_TRUE(scan->scanner);
    const auto got = listed(*scan, QStringLiteral("Session 1/Track 1/Damaged [HFS]"));
    int filesListed = 0;
    for (const auto& [path, i] : got)
        filesListed += scan->sink.items[i].record.isFolder() ? 0 : 1;
    EXPECT_EQ(filesListed, 60);
    EXPECT_EQ(got.size(), 63u);
}

// A catalog leaf that cannot be read flags the folders whose entries it may
// have held (the volume item when it held the root's own record), each
// counted once; its sector is recorded as unreadable, and the leaves after
// it are still listed.
TEST_F(OpticalHfsDamaged, LostLeavesFlagTheFoldersWhoseEntriesTheyHeld)
{
    ASSERT_EQ(geometry.nodeSize, 512u);
    const auto node = [&](std::uint32_t n) { return geometry.node(n); };
    const auto sectorOf = [&](std::uint32_t n) { return std::uint32_t(node(n) / 2048); };
    // The parent id in the key of record `i` of a leaf.
    const auto parentOf = [&](std::uint32_t n, std::uint32_t i) {
        return be32(disc, node(n) + be16(disc, node(n) + geometry.nodeSize - 2 * (i + 1)) + 2);
    };
    const auto records = [&](std::uint32_t n) { return std::uint32_t(be16(disc, node(n) + 10)); };
    std::vector<std::uint32_t> chain;
    for (std::uint32_t n = geometry.firstLeaf; n != 0 && chain.size() < 1000; n = be32(disc, node(n)))
        chain.push_back(n);
    // A sector whose leaves (one run of the chain) hold entries of one
    // folder only, between leaves of that folder in other sectors.
    std::uint32_t inner = 0, folderId = 0;
    for (std::size_t a = 1; a < chain.size() && inner == 0; ++a) {
        const std::uint32_t s = sectorOf(chain[a]);
        if (sectorOf(chain[a - 1]) == s)
            continue;
        std::size_t b = a;
        while (b + 1 < chain.size() && sectorOf(chain[b + 1]) == s)
            ++b;
        if (b + 1 == chain.size() ||
            std::count_if(chain.begin(), chain.end(), [&](std::uint32_t n) { return sectorOf(n) == s; }) != int(b - a + 1))
            continue;
        const std::uint32_t id = parentOf(chain[a - 1], records(chain[a - 1]) - 1);
        bool one = id > 2 && parentOf(chain[b + 1], 0) == id;
        for (std::size_t k = a; k <= b && one; ++k)
            one = parentOf(chain[k], 0) == id && parentOf(chain[k], records(chain[k]) - 1) == id;
        if (one)
            inner = s, folderId = id;
    }
    ASSERT_NE(inner, 0u);
    // That folder's name, from its folder record.
    QString folder;
    for (const std::uint32_t n : chain) {
        for (std::uint32_t i = 0; i < records(n); ++i) {
            const qsizetype key = node(n) + be16(disc, node(n) + geometry.nodeSize - 2 * (i + 1));
            const int keyLength = std::uint8_t(disc[key]);
            const qsizetype data = key + keyLength + (keyLength % 2 == 0 ? 2 : 1);
            if (disc[data] == 1 && be32(disc, data + 6) == folderId)
                folder = QString::fromLatin1(disc.mid(key + 7, std::uint8_t(disc[key + 6])));
        }
    }
    ASSERT_FALSE(folder.isEmpty());

    struct Case {
        const char* what;
        std::uint32_t failed;
        QString flagged;        // the one item flagged
        QString wholeFolder;    // a folder listed with all 20 of its files
    } cases[] = {
        {"a leaf inside a folder's entries", inner, QStringLiteral("Session 1/Track 1/Damaged [HFS]/") + folder,
         folder == QLatin1String("Folder1") ? QStringLiteral("Folder2") : QStringLiteral("Folder1")},
        {"the first leaf, with the root's record", sectorOf(geometry.firstLeaf),
         QStringLiteral("Session 1/Track 1/Lost HFS Disc [HFS]"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalAppInstance().scan.PartlyUnreadableCount = 0;
        UnreadableRanges record;
        std::unique_ptr<DiscScan> scan;
        {
            UnreadableRangeScope scope(&record);
            scan = scanDisc(disc, {c.failed});
        }
        ASSERT_TRUE(scan->scanner);
        std::vector<QString> flagged;
        for (std::size_t i = 0; i < scan->sink.items.size(); ++i)
            if (scan->sink.items[i].record.flags & kEntryPartlyUnreadable)
                flagged.push_back(scan->paths[i]);
        ASSERT_EQ(flagged.size(), 1u) << QStringList(flagged.begin(), flagged.end()).join(u' ').toStdString();
        EXPECT_EQ(flagged.front(), c.flagged);
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
        EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{std::uint64_t{c.failed} * 4, 4}}));
        if (!c.wholeFolder.isEmpty()) {
            const QString volume = QStringLiteral("Session 1/Track 1/Damaged [HFS]/");
            const auto under = [&](const QString& f) {
                return std::count_if(scan->paths.begin(), scan->paths.end(),
                                     [&](const QString& p) { return p.startsWith(volume + f + u'/'); });
            };
            EXPECT_EQ(under(c.wholeFolder), 20);
            EXPECT_GT(under(folder), 0);
            EXPECT_LT(under(folder), 20);
        }
    }
    GlobalAppInstance().scan.PartlyUnreadableCount = 0;
}

} // namespace

namespace {

// Runs an hfsutils command on the volume mounted in `home` (hfsutils keep
// the mounted volume in $HOME/.hcwd).
bool hfsTool(const QString& home, const QString& tool, const QStringList& args)
{
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toLocal8Bit());
    QByteArray log;
    const int rc = testutil::run(tool, args, &log);
    qputenv("HOME", oldHome);
    return rc == 0;
}

} // namespace

// A file written into the holes that deleting every other file left: its
// data lies in more extents than its catalog record holds, the rest in the
// extents-overflow file. A name with a Mac Roman letter (byte 0x8E).
TEST_F(OpticalHfs, FragmentedFileReadsThroughOverflowExtentsAndMacRomanNames)
{
    QDR_REQUIRE_TOOL("hdel");
    QDR_REQUIRE_TOOL("sh");
    const QString home = dir.path();
    const QString image = dir.filePath(QStringLiteral("frag.hfs"));
    const QString local = dir.filePath(QStringLiteral("put.bin"));
    ASSERT_TRUE(testutil::writeFile(image, QByteArray(800 * 1024, 0)));
    ASSERT_TRUE(hfsTool(home, QStringLiteral("hformat"), {QStringLiteral("-l"), QStringLiteral("Frag"), image}));
    ASSERT_TRUE(hfsTool(home, QStringLiteral("hmount"), {image}));
    // Files of 20,000 bytes until the volume is full, then every other one deleted.
    int written = 0;
    for (; written < 100; ++written) {
        ASSERT_TRUE(testutil::writeFile(local, pattern(20000, 100 + written)));
        if (!hfsTool(home, QStringLiteral("hcopy"), {QStringLiteral("-r"), local, QStringLiteral(":f%1").arg(written)}))
            break;
    }
    ASSERT_GT(written, 20);
    hfsTool(home, QStringLiteral("hdel"), {QStringLiteral(":f%1").arg(written)});
    for (int i = 1; i < written; i += 2)
        ASSERT_TRUE(hfsTool(home, QStringLiteral("hdel"), {QStringLiteral(":f%1").arg(i)}));
    const QByteArray big = pattern(120000, 7);
    ASSERT_TRUE(testutil::writeFile(local, big));
    ASSERT_TRUE(hfsTool(home, QStringLiteral("hcopy"), {QStringLiteral("-r"), local, QStringLiteral(":Big File")}));
    const QByteArray cafe("caf\xc3\xa9 au lait\n");
    ASSERT_TRUE(testutil::writeFile(local, cafe));
    ASSERT_TRUE(hfsTool(home, QStringLiteral("sh"),
                        {QStringLiteral("-c"), QStringLiteral("hcopy -r \"$0\" \":$(printf 'Caf\\216')\""), local}));
    ASSERT_TRUE(hfsTool(home, QStringLiteral("humount"), {}));
    const QByteArray volume = testutil::readFile(image);

    for (const std::uint32_t start : {64u, 65u}) {
        SCOPED_TRACE(start);
        const auto scan = scanDisc(withPartitionMap(volume, start));
        ASSERT_TRUE(scan->scanner);
        const auto got = listed(*scan, QStringLiteral("Session 1/Track 1/Frag [HFS]"));
        ASSERT_TRUE(got.count(QStringLiteral("Big File")));
        ASSERT_TRUE(got.count(QStringLiteral("Café")));
        const auto read = [&](const FoundEntryRecord& entry) {
            FileDataStatus st;
            const QByteArray out = foundBytes(*scan->scanner, entry, &st);
            EXPECT_TRUE(st.complete());
            return out;
        };
        const FoundEntryRecord entry = scan->sink.items[got.at(QStringLiteral("Big File"))].record;
        EXPECT_EQ(entry.size, std::uint64_t(big.size()));
        EXPECT_FALSE(entry.flags & kEntryPartlyUnreadable);
        ASSERT_TRUE(scan->scanner->FileRuns.count(entry.id));
        // More runs than a catalog record holds.
        EXPECT_GT(scan->scanner->FileRuns.at(entry.id).size(), 3u);
        EXPECT_EQ(read(entry), big);
        EXPECT_EQ(read(scan->sink.items[got.at(QStringLiteral("Café"))].record), cafe);
        // The files around the holes are still whole.
        EXPECT_EQ(read(scan->sink.items[got.at(QStringLiteral("f2"))].record), pattern(20000, 102));
    }
}

// An ISO 9660 + HFS+ hybrid by xorriso whose HFS+ catalog record of one file
// claims 2^63 - 1 bytes: the file is listed with what its extents hold on
// the disc, flagged partly unreadable, and reading it hands over no more.
TEST_F(OpticalHfs, HybridRecordClaimingHugeSizeIsBoundedByItsExtents)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QByteArray notes = pattern(5000, 21), other = pattern(70000, 22);
    QByteArray disc =
        makeHybrid(QStringLiteral("HYBRID"), {{QStringLiteral("notes.txt"), notes}, {QStringLiteral("other.bin"), other}});
    ASSERT_FALSE(disc.isEmpty());
    // The file record keyed by "notes.txt" (UTF-16BE after the key's parent
    // id and name length).
    QByteArray name;
    for (const char c : QByteArray("notes.txt"))
        name.append('\0').append(c);
    qsizetype data = -1;
    for (qsizetype at = disc.indexOf(name); at >= 8 && data < 0; at = disc.indexOf(name, at + 1)) {
        const qsizetype key = at - 8;
        const qsizetype record = key + 2 + be16(disc, key);
        if (be16(disc, key + 6) == 9 && be16(disc, record) == 2)
            data = record;
    }
    ASSERT_GT(data, 0);
    for (int i = 0; i < 8; ++i)
        disc[data + 88 + i] = char(i == 0 ? 0x7F : 0xFF);

    const auto scan = scanDisc(disc);
    ASSERT_TRUE(scan->scanner);
    const auto& hfs = scan->info->drives.front()->SessionList.front().Hfs;
    ASSERT_EQ(hfs.Kind, 7);
    const QString volume = hfsVolumeOf(*scan);
    ASSERT_FALSE(volume.isEmpty());
    const auto got = listed(*scan, volume);
    ASSERT_TRUE(got.count(QStringLiteral("notes.txt")));
    FoundEntryRecord entry = scan->sink.items[got.at(QStringLiteral("notes.txt"))].record;
    // The allocation blocks that hold it.
    const std::uint64_t allocated = (std::uint64_t(notes.size()) + hfs.BlockSize - 1) / hfs.BlockSize * hfs.BlockSize;
    EXPECT_EQ(entry.size, allocated);
    EXPECT_TRUE(entry.flags & kEntryPartlyUnreadable);
    FileDataStatus st;
    const QByteArray read = recoveredBytes(*scan->scanner, entry, &st);
    EXPECT_EQ(std::uint64_t(read.size()), allocated);
    EXPECT_EQ(st.bytes, allocated);
    EXPECT_EQ(read.left(notes.size()), notes);
    // Its neighbour is untouched.
    FoundEntryRecord neighbour = scan->sink.items[got.at(QStringLiteral("other.bin"))].record;
    EXPECT_EQ(neighbour.size, std::uint64_t(other.size()));
    EXPECT_FALSE(neighbour.flags & kEntryPartlyUnreadable);
}

// An xorriso hybrid cut inside the HFS+ volume's last file: that file keeps
// its recorded size, is flagged and reads back short of its bytes where the
// disc ends; the file before the cut is whole and unflagged.
TEST_F(OpticalHfs, CutHybridKeepsTheRecordedSizeOfTheFilePastTheEnd)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QByteArray first = pattern(100000, 31), last = pattern(300000, 32);
    const QByteArray disc =
        makeHybrid(QStringLiteral("CUT"), {{QStringLiteral("first.bin"), first}, {QStringLiteral("last.bin"), last}});
    ASSERT_FALSE(disc.isEmpty());
    const qsizetype firstAt = disc.indexOf(first.left(4096)), lastAt = disc.indexOf(last.left(4096));
    ASSERT_GT(firstAt, 0);
    ASSERT_GT(lastAt, firstAt);
    const auto scan = scanDisc(disc.left((lastAt + 150000) / 2048 * 2048));
    ASSERT_TRUE(scan->scanner);
    const QString volume = hfsVolumeOf(*scan);
    ASSERT_FALSE(volume.isEmpty());
    const auto got = listed(*scan, volume);
    ASSERT_TRUE(got.count(QStringLiteral("first.bin")) && got.count(QStringLiteral("last.bin")));
    const struct {
        const char* name;
        const QByteArray& data;
        bool cut;
    } files[] = {{"first.bin", first, false}, {"last.bin", last, true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        FoundEntryRecord entry = scan->sink.items[got.at(QString::fromLatin1(f.name))].record;
        EXPECT_EQ(entry.size, std::uint64_t(f.data.size()));
        EXPECT_EQ((entry.flags & kEntryPartlyUnreadable) != 0, f.cut);
        FileDataStatus st;
        const QByteArray read = recoveredBytes(*scan->scanner, entry, &st);
        EXPECT_EQ(st.complete(), !f.cut);
        EXPECT_EQ(read.size(), f.data.size());
        if (f.cut) {
            EXPECT_EQ(read.left(100000), f.data.left(100000));
        } else {
            EXPECT_EQ(read, f.data);
        }
    }
}

// An HFS wrapper (a master directory block whose embedded extent holds an
// HFS+ volume, as Mac OS formatted HFS+ volumes for a while) around the
// HFS+ volume of an xorriso hybrid: the embedded volume is read as HFS+.
TEST_F(OpticalHfs, WrapperIsReadAsItsEmbeddedHfsPlusVolume)
{
    QDR_REQUIRE_TOOL("xorriso");
    const std::map<QString, QByteArray> files = {{QStringLiteral("first.txt"), pattern(3000, 31)},
                                                 {QStringLiteral("Folder/second.bin"), pattern(70000, 32)}};
    const QByteArray hybrid = makeHybrid(QStringLiteral("INNER"), files);
    // The Apple_HFS partition of the hybrid's map is the HFS+ volume.
    QByteArray plus;
    for (qsizetype at = 512; at + 512 <= hybrid.size() && at < 64 * 512 && plus.isEmpty(); at += 512)
        if (hybrid.mid(at, 2) == "PM" && hybrid.mid(at + 48, 9) == "Apple_HFS")
            plus = hybrid.mid(qsizetype(be32(hybrid, at + 8)) * 512, qsizetype(be32(hybrid, at + 12)) * 512);
    ASSERT_FALSE(plus.isEmpty());
    ASSERT_EQ(plus.mid(1024, 2), QByteArray("H+"));
    const std::uint32_t blockSize = be32(plus, 1024 + 40);
    plus.resize((plus.size() + blockSize - 1) / blockSize * blockSize, 0);

    // The wrapper: allocation blocks of the embedded volume's size from its
    // sector 4 on; the HFS+ volume in its blocks from block 1.
    QByteArray wrapper(4 * 512 + blockSize, 0);
    wrapper += plus;
    const auto put16 = [&](qsizetype at, std::uint32_t v) {
        wrapper[at] = char(v >> 8);
        wrapper[at + 1] = char(v);
    };
    const qsizetype mdb = 1024;
    wrapper[mdb] = 'B';
    wrapper[mdb + 1] = 'D';
    put16(mdb + 18, std::uint32_t((wrapper.size() - 4 * 512) / blockSize));
    hfsfixture::putBe32(wrapper, mdb + 20, blockSize);
    put16(mdb + 28, 4);
    wrapper[mdb + 36] = 7;
    wrapper.replace(mdb + 37, 7, "Wrapper");
    wrapper[mdb + 124] = 'H';
    wrapper[mdb + 125] = '+';
    put16(mdb + 126, 1);
    put16(mdb + 128, std::uint32_t(plus.size() / blockSize));

    const auto scan = scanDisc(withPartitionMap(wrapper, 64));
    ASSERT_TRUE(scan->scanner);
    const auto& hfs = scan->info->drives.front()->SessionList.front().Hfs;
    EXPECT_EQ(hfs.Kind, 7);
    const QString volume = hfsVolumeOf(*scan);
    ASSERT_FALSE(volume.isEmpty());
    const auto got = listed(*scan, volume);
    for (const auto& [name, data] : files) {
        ASSERT_TRUE(got.count(name)) << name.toStdString();
        FoundEntryRecord entry = scan->sink.items[got.at(name)].record;
        FileDataStatus st;
        const QByteArray read = foundBytes(*scan->scanner, entry, &st);
        EXPECT_TRUE(st.complete()) << name.toStdString();
        EXPECT_EQ(read, data) << name.toStdString();
    }
}
