// The UDF reader through the emulated optical drive: a genisoimage bridge
// disc (names, sizes, times and bytes against the files put in), mkudffs
// images of each partition kind (metadata, VAT, sparable, plain) against
// udfinfo and the files put in, and hand-built discs for what the tools do
// not write: files of two extents, data embedded in the entry, a descriptor
// split over an extent end, a moved packet of a sparing table, a directory
// that names itself, deleted descriptors and crafted lengths.
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/optical_recorder.h"
#include "engines/optical/tests/utc_zone.h"
#include "engines/optical/udf_filesys.h"
#include "engines/optical/udf_records.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/optical_sectors.h"
#include "core/unreadable_ranges.h"
#include "platform/emulated_mmc_device.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

using opticaltest::OpticalRecorder;
using opticaltest::UtcZone;

namespace {

struct Scan {
    OpticalRecorder sink;
    std::map<QString, FoundEntryRecord> byPath;
    std::unique_ptr<CCDInfo> info;
    std::unique_ptr<CDFilesys> scanner;

    bool has(const QString& p) const { return byPath.count(p) != 0; }
    const FoundEntryRecord& at(const QString& p) const { return byPath.at(p); }
    QStringList under(const QString& prefix) const
    {
        QStringList out;
        for (const auto& [p, r] : byPath)
            if (p.startsWith(prefix + u'/'))
                out << p.mid(prefix.size() + 1) + (r.isFolder() ? QStringLiteral("/") : QString());
        out.sort();
        return out;
    }
    // The single volume folder of kind UDF.
    QString udfVolume() const
    {
        for (const auto& [p, r] : byPath)
            if (p.endsWith(QLatin1String(" [UDF]")) && r.isFolder())
                return p;
        return {};
    }
    const OpticalSessionRecord::UdfLayout& layout() const { return info->drives.front()->SessionList.front().Udf; }
    QByteArray bytes(const QString& path)
    {
        FoundEntryRecord e = at(path);
        QByteArray out;
        scanner->StreamFoundFile(e, [&](const std::uint8_t* p, std::size_t n) {
            out.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            return true;
        });
        return out;
    }
};

// `adjust` changes the drive's record before the scan (what discovery
// records only for other media); the drive fails reads of the `failed`
// sectors; `tracks`, when given, are the disc's tracks and sessions.
std::unique_ptr<Scan> scanImage(const QString& image, const std::function<void(OpticalDriveNode&)>& adjust = {},
                                const std::set<std::uint32_t>& failed = {},
                                const std::vector<platform::EmulatedTrack>& tracks = {})
{
    auto scan = std::make_unique<Scan>();
    opticalDriveSource() = emulatedOpticalDriveSource({image});
    opticalDriveSource().open = [failed, tracks](const QString& path) {
        std::unique_ptr<platform::MmcDevice> drive = emulatedDiscDrive(path);
        if (auto* emulated = dynamic_cast<platform::EmulatedMmcDevice*>(drive.get())) {
            emulated->disc().failedSectors = failed;
            if (!tracks.empty())
                emulated->disc().tracks = tracks;
        }
        return drive;
    };
    scan->info = std::make_unique<CCDInfo>();
    scan->info->EnumerateOpticalDrives();
    if (scan->info->drives.empty())
        return scan;
    scan->info->CurrentNode = scan->info->drives.front().get();
    if (adjust)
        adjust(*scan->info->CurrentNode);
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = scan->info.get();
    app.scan.StopRequested = 0;
    scan->scanner = std::make_unique<CDFilesys>();
    scan->scanner->setSink(&scan->sink);
    scan->scanner->SelectCurrentDrive(0);
    scan->scanner->SearchCriticalInformation();
    EXPECT_EQ(scan->scanner->runningTrackReader(), nullptr);
    app.drives.OpticalDriveInfo = nullptr;
    const auto paths = scan->sink.paths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(scan->byPath.count(paths[i]), 0u) << "listed twice: " << qPrintable(paths[i]);
        scan->byPath[paths[i]] = scan->sink.items[i].record;
    }
    return scan;
}

QByteArray pattern(int n, std::uint32_t seed)
{
    QByteArray b(n, 0);
    std::uint32_t x = seed;
    for (char& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return b;
}

QString udfinfoValue(const QString& image, const char* key)
{
    QByteArray out;
    if (testutil::run(QStringLiteral("udfinfo"), {image}, &out) != 0)
        return {};
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith(QByteArray(key) + '='))
            return QString::fromUtf8(line.mid(static_cast<qsizetype>(std::strlen(key)) + 1));
    return {};
}

// --- genisoimage bridge disc -------------------------------------------------

TEST(UdfScan, GenisoimageBridgeDiscListsTheTreeWithBytesAndTimes)
{
    QDR_REQUIRE_TOOL("genisoimage");
    UtcZone utc;
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/Documents/Deeper Still"));
    QDir().mkpath(src + QStringLiteral("/empty"));
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("readme.txt"), "hello\n"},
        {QStringLiteral("Documents/Quarterly Report.txt"), pattern(70000, 1)},
        {QStringLiteral("Documents/Deeper Still/Some Long File Name.bin"), pattern(100003, 2)},
        {QStringLiteral("Documents/Grüße.txt"), "unicode\n"},
    };
    for (const auto& [name, data] : files)
        ASSERT_TRUE(testutil::writeFile(src + u'/' + name, data));
    ASSERT_EQ(testutil::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2009-12-05 12:30:45 UTC"),
                                                     src + QStringLiteral("/readme.txt")}),
              0);
    const QString image = dir.filePath(QStringLiteral("u.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-R"),
                             QStringLiteral("-input-charset"), QStringLiteral("utf-8"), QStringLiteral("-V"),
                             QStringLiteral("BRIDGE"), QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();

    const auto scan = scanImage(image);
    const QString volume = scan->udfVolume();
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_EQ(volume, QStringLiteral("Session 1/Track 1/BRIDGE [UDF]"));
    EXPECT_EQ(scan->layout().Version, QStringLiteral("1.02"));
    EXPECT_EQ(scan->under(volume),
              QStringList({QStringLiteral("Documents/"), QStringLiteral("Documents/Deeper Still/"),
                           QStringLiteral("Documents/Deeper Still/Some Long File Name.bin"),
                           QStringLiteral("Documents/Grüße.txt"), QStringLiteral("Documents/Quarterly Report.txt"),
                           QStringLiteral("empty/"), QStringLiteral("readme.txt")}));
    for (const auto& [name, data] : files) {
        const QString path = volume + u'/' + name;
        ASSERT_TRUE(scan->has(path)) << qPrintable(path);
        EXPECT_EQ(scan->at(path).size, static_cast<std::uint64_t>(data.size())) << qPrintable(path);
        EXPECT_EQ(scan->at(path).kindBits & 0x0F, 3);
        EXPECT_EQ(scan->bytes(path), data) << qPrintable(path);
    }
    const FoundEntryRecord& readme = scan->at(volume + QStringLiteral("/readme.txt"));
    EXPECT_EQ(readme.modifyTime & 0xFFFFFFFFu, 123045u);
    EXPECT_EQ(readme.modifyTime >> 32, 5122009u);
}

// A second session written by genisoimage -udf -C -M onto a first (plain
// ISO 9660) session: its UDF volume is found at the second session's start,
// every entry of it carries session number 2, and its files read back.
TEST(UdfScan, SecondSessionsUdfVolumeCarriesItsNumberAndReadsBack)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one")), two = dir.filePath(QStringLiteral("two"));
    QDir().mkpath(one);
    QDir().mkpath(two + QStringLiteral("/Later"));
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("readme.txt"), "second session\n"},
        {QStringLiteral("Later/data.bin"), pattern(70001, 7)},
    };
    ASSERT_TRUE(testutil::writeFile(one + QStringLiteral("/first.txt"), "first session\n"));
    for (const auto& [name, data] : files)
        ASSERT_TRUE(testutil::writeFile(two + u'/' + name, data));
    const QString s1 = dir.filePath(QStringLiteral("s1.iso")), s2 = dir.filePath(QStringLiteral("s2.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("FIRST"), QStringLiteral("-o"), s1, one},
                            &log),
              0)
        << log.constData();
    const std::uint32_t start = static_cast<std::uint32_t>((QFileInfo(s1).size() + 2047) / 2048) + 150;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-V"), QStringLiteral("SECOND"),
                             QStringLiteral("-C"), QStringLiteral("0,%1").arg(start), QStringLiteral("-M"), s1,
                             QStringLiteral("-o"), s2, two},
                            &log),
              0)
        << log.constData();
    QByteArray disc = testutil::readFile(s1);
    disc.resize(qsizetype(start) * 2048, 0);
    disc += testutil::readFile(s2);
    const QString image = dir.filePath(QStringLiteral("two sessions.iso"));
    ASSERT_TRUE(testutil::writeFile(image, disc));
    const std::uint32_t end = static_cast<std::uint32_t>((disc.size() + 2047) / 2048);

    const auto scan = scanImage(image, {}, {},
                                {platform::emulatedTrack(1, 0, start, platform::EmulatedFrame::Cooked),
                                 platform::emulatedTrack(2, start, end - start, platform::EmulatedFrame::Cooked)});
    const QString volume = scan->udfVolume();
    ASSERT_EQ(volume, QStringLiteral("Session 2/Track 1/SECOND [UDF]"));
    EXPECT_EQ(scan->at(volume).opticalSession, 2);
    for (const auto& [name, data] : files) {
        const QString path = volume + u'/' + name;
        ASSERT_TRUE(scan->has(path)) << qPrintable(path);
        EXPECT_EQ(scan->bytes(path), data) << qPrintable(path);
    }
    for (const auto& [path, r] : scan->byPath)
        if (path.startsWith(QStringLiteral("Session "))) {
            EXPECT_EQ(r.opticalSession, path.startsWith(QStringLiteral("Session 2")) ? 2 : 1) << qPrintable(path);
        }
    EXPECT_TRUE(scan->has(QStringLiteral("Session 1/Track 1/FIRST [ISO]/FIRST.TXT")));
}

// --- mkudffs images ----------------------------------------------------------

struct MkudffsCase {
    const char* name;
    QStringList args;
    const char* revision;
    bool metadata, virtualPartition, sparable;
};

int runWithInput(const QString& program, const QStringList& args, const QByteArray& input, QByteArray* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *output = p.readAll();
    return p.exitCode();
}

// Files copied into an image through a loop mount of the kernel's udf
// driver (as root, where the driver is there).
bool fillThroughLoopMount(const QString& image, const QString& src, const QString& mountPoint)
{
    if (::geteuid() != 0 || !QDir().mkpath(mountPoint))
        return false;
    if (testutil::run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), QStringLiteral("-t"),
                                                QStringLiteral("udf"), image, mountPoint}) != 0)
        return false;
    const int copied = testutil::run(QStringLiteral("cp"), {QStringLiteral("-a"), src + QStringLiteral("/."), mountPoint});
    const int unmounted = testutil::run(QStringLiteral("umount"), {mountPoint});
    return copied == 0 && unmounted == 0;
}

// Files put into a mkudffs image with udfclient (which writes image files
// of rewritable and hard-disk media); false when it cannot.
bool fillWithUdfclient(const QString& image, const QString& src)
{
    if (!testutil::haveTool(QStringLiteral("udfclient")))
        return false;
    const QStringList base{QStringLiteral("-b"), QStringLiteral("2048")};
    QByteArray listing;
    runWithInput(QStringLiteral("udfclient"), base + QStringList{image}, "ls\nquit\n", &listing);
    QString volume;
    for (const QByteArray& line : listing.split('\n'))
        if (line.startsWith('d'))
            volume = QString::fromUtf8(line.split(' ').last());
    if (volume.isEmpty())
        return false;
    const QByteArray commands = "cd " + volume.toUtf8() + "\nlcd " + src.toUtf8() +
                                "\nput a.txt\nput \"Big File.bin\"\nmkdir sub\ncd sub\nlcd sub\nput b.bin\nquit\n";
    QByteArray log;
    runWithInput(QStringLiteral("udfclient"), base + QStringList{QStringLiteral("-W"), image}, commands, &log);
    return udfinfoValue(image, "numfiles") == QLatin1String("3");
}

TEST(UdfScan, MkudffsImagesOfEachPartitionKind)
{
    QDR_REQUIRE_TOOL("mkudffs");
    QDR_REQUIRE_TOOL("udfinfo");
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/sub"));
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("a.txt"), "hello\n"},
        {QStringLiteral("Big File.bin"), pattern(10000, 3)},
        {QStringLiteral("sub/b.bin"), pattern(70001, 4)},
    };
    for (const auto& [name, data] : files)
        ASSERT_TRUE(testutil::writeFile(src + u'/' + name, data));

    const std::vector<MkudffsCase> cases = {
        // mkudffs writes revision 2.50 only for BD-R, with a VAT (it makes no
        // metadata partition; the hand-built disc below has one).
        {"bdr", {QStringLiteral("--media-type=bdr"), QStringLiteral("--udfrev=2.50")}, "2.50", false, true, false},
        {"vat", {QStringLiteral("--media-type=cdr"), QStringLiteral("--vat"), QStringLiteral("--udfrev=1.50")}, "1.50",
         false, true, false},
        {"sparable", {QStringLiteral("--media-type=cdrw")}, "2.01", false, false, true},
        {"plain", {QStringLiteral("--media-type=hd"), QStringLiteral("--blocksize=2048")}, "2.01", false, false, false},
    };
    for (const MkudffsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".img"));
        QByteArray log;
        ASSERT_EQ(testutil::run(QStringLiteral("mkudffs"),
                                c.args + QStringList{QStringLiteral("--label=Vol_") + QString::fromLatin1(c.name), image,
                                                     QStringLiteral("20000")},
                                &log),
                  0)
            << log.constData();
        ASSERT_EQ(udfinfoValue(image, "udfrev"), QLatin1String(c.revision));
        // The kernel's udf driver would fill every kind through a loop mount;
        // udfclient fills the media kinds it can write as image files.
        // udfclient writes no write-once (VAT) media.
        const bool filled = fillThroughLoopMount(image, src, dir.filePath(QStringLiteral("mnt"))) ||
                            (!c.virtualPartition && fillWithUdfclient(image, src));
        if (!filled)
            std::printf("[ note     ] %s: no tool here writes files into this image (udfclient writes only "
                        "rewritable and hard-disk media, and the kernel's udf driver is not available); its empty "
                        "root is checked\n",
                        c.name);
        const auto scan = scanImage(image);
        const QString volume = scan->udfVolume();
        ASSERT_FALSE(volume.isEmpty());
        EXPECT_EQ(volume, QStringLiteral("Session 1/Track 1/") + udfinfoValue(image, "lvid") + QStringLiteral(" [UDF]"));
        EXPECT_EQ(scan->layout().Version, QLatin1String(c.revision));
        EXPECT_EQ(scan->layout().Metadata != 0, c.metadata);
        EXPECT_EQ(scan->layout().Virtual != 0, c.virtualPartition);
        EXPECT_NE(scan->layout().RootDir, 0u);
        if (!filled) {
            EXPECT_EQ(scan->under(volume), QStringList());
            continue;
        }
        EXPECT_EQ(scan->under(volume), QStringList({QStringLiteral("Big File.bin"), QStringLiteral("a.txt"),
                                                    QStringLiteral("sub/"), QStringLiteral("sub/b.bin")}));
        for (const auto& [name, data] : files) {
            const QString path = volume + u'/' + name;
            ASSERT_TRUE(scan->has(path)) << qPrintable(path);
            EXPECT_EQ(scan->at(path).size, static_cast<std::uint64_t>(data.size()));
            EXPECT_EQ(scan->bytes(path), data) << qPrintable(path);
        }
    }
}

// --- hand-built discs --------------------------------------------------------

// A small UDF disc written sector by sector: volume recognition at 16..18,
// the anchor at 256, the descriptor sequence at 32, the partition from
// sector 300, file set descriptor at block 0 and the root entry at block 1.
class DiscBuilder {
public:
    static constexpr std::uint32_t X = 300;
    explicit DiscBuilder(std::uint32_t sectors = 800) : m_disc(static_cast<qsizetype>(sectors) * 2048, '\0') {}

    // Sectors count from `base`, where the volume being built starts.
    std::uint32_t base = 0;
    std::uint8_t* sector(std::uint32_t s)
    {
        return reinterpret_cast<std::uint8_t*>(m_disc.data()) + std::size_t{base + s} * 2048;
    }
    std::uint8_t* block(std::uint32_t b) { return sector(X + b); }
    // With a metadata partition, its blocks 0..15 lie at blocks 100..115 and
    // the rest from block 120 on (the metadata file's two extents).
    bool meta = false;
    std::uint16_t ref() const { return meta ? 1 : 0; }
    std::uint8_t* mblock(std::uint32_t b) { return meta ? block(b < 16 ? 100 + b : 104 + b) : block(b); }
    static void put16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8); }
    static void put32(std::uint8_t* p, std::uint32_t v) { put16(p, v & 0xFFFF), put16(p + 2, v >> 16); }
    static void tag(std::uint8_t* d, std::uint16_t id, std::uint32_t location)
    {
        put16(d, id);
        put16(d + 2, 2);
        put32(d + 12, location);
        std::uint8_t sum = 0;
        for (int i = 0; i < 16; ++i)
            if (i != 4)
                sum = static_cast<std::uint8_t>(sum + d[i]);
        d[4] = sum;
    }

    void volume(std::uint16_t revision, bool sparable = false, std::uint32_t sparingTable = 0, bool metadata = false)
    {
        meta = metadata;
        std::memcpy(sector(16) + 1, "BEA01", 5);
        std::memcpy(sector(17) + 1, "NSR02", 5);
        std::memcpy(sector(18) + 1, "TEA01", 5);
        std::uint8_t* a = sector(256);
        put32(a + 16, 16 * 2048);
        put32(a + 20, base + 32);
        put32(a + 24, 16 * 2048);
        put32(a + 28, base + 64);
        tag(a, 2, base + 256);
        tag(sector(32), 1, base + 32);
        std::uint8_t* pd = sector(33);
        put32(pd + 188, base + X);
        put32(pd + 192, 400);
        tag(pd, 5, base + 33);
        std::uint8_t* lvd = sector(34);
        const char id[] = "\x08Hand";
        std::memcpy(lvd + 84, id, 5);
        lvd[84 + 127] = 5;
        put16(lvd + 240, revision);
        put32(lvd + 248, 2048);
        put32(lvd + 252, 0);
        std::uint8_t* maps = lvd + 440;
        maps[0] = 1;
        maps[1] = 6;
        std::uint32_t tableLength = 6, count = 1;
        if (sparable) {
            std::uint8_t* m = maps + 6;
            m[0] = 2;
            m[1] = 64;
            std::memcpy(m + 5, "*UDF Sparable Partition", 23);
            put16(m + 40, 32);
            m[42] = 1;
            put32(m + 44, 2048);
            put32(m + 48, sparingTable);
            tableLength += 64;
            count = 2;
        }
        if (metadata) {
            std::uint8_t* m = maps + 6;
            m[0] = 2;
            m[1] = 64;
            std::memcpy(m + 5, "*UDF Metadata Partition", 23);
            put32(m + 40, 90);   // the metadata file's entry at block 90
            tableLength += 64;
            count = 2;
            entryAt(block(90), 90, 0xFA, 0, 64 * 2048, shortAd(16 * 2048, 100) + shortAd(48 * 2048, 120));
            put16(lvd + 256, 1);
        }
        put32(lvd + 264, tableLength);
        put32(lvd + 268, count);
        tag(lvd, 6, base + 34);
        tag(sector(35), 8, base + 35);
        // File set descriptor: the root at block 1.
        std::uint8_t* fsd = mblock(0);
        put32(fsd + 400, 2048);
        put32(fsd + 404, 1);
        put16(fsd + 408, ref());
        tag(fsd, 256, 0);
    }

    // A File Entry at `b` with `area` as allocation area.
    void entry(std::uint32_t b, std::uint8_t type, std::uint16_t icbFlags, std::uint64_t length, const QByteArray& area)
    {
        entryAt(mblock(b), b, type, icbFlags, length, area);
    }
    static void entryAt(std::uint8_t* fe, std::uint32_t b, std::uint8_t type, std::uint16_t icbFlags,
                        std::uint64_t length, const QByteArray& area)
    {
        fe[27] = type;
        put16(fe + 34, icbFlags);
        put32(fe + 56, static_cast<std::uint32_t>(length));
        // 2009-12-05 12:30:45 UTC.
        put16(fe + 84, 0x1000);
        put16(fe + 86, 2009);
        fe[88] = 12, fe[89] = 5, fe[90] = 12, fe[91] = 30, fe[92] = 45;
        put32(fe + 172, static_cast<std::uint32_t>(area.size()));
        std::memcpy(fe + 176, area.constData(), static_cast<std::size_t>(area.size()));
        tag(fe, 261, b);
    }
    static QByteArray shortAd(std::uint32_t length, std::uint32_t block)
    {
        QByteArray a(8, '\0');
        put32(reinterpret_cast<std::uint8_t*>(a.data()), length);
        put32(reinterpret_cast<std::uint8_t*>(a.data()) + 4, block);
        return a;
    }
    // A File Identifier Descriptor naming the entry at `icb`.
    QByteArray fid(std::uint8_t characteristics, const QByteArray& name, std::uint32_t icb, std::uint32_t location) const
    {
        const int raw = 38 + (name.isEmpty() ? 0 : int(name.size()) + 1);
        QByteArray f((raw + 3) & ~3, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(f.data());
        p[18] = characteristics;
        p[19] = static_cast<std::uint8_t>(name.isEmpty() ? 0 : name.size() + 1);
        put32(p + 20, 2048);
        put32(p + 24, icb);
        put16(p + 28, ref());
        if (!name.isEmpty()) {
            p[38] = 8;
            std::memcpy(p + 39, name.constData(), static_cast<std::size_t>(name.size()));
        }
        tag(p, 257, location);
        return f;
    }
    void fill(std::uint32_t b, const QByteArray& data)
    {
        std::memcpy(block(b), data.constData(), static_cast<std::size_t>(data.size()));
    }
    void fillMeta(std::uint32_t b, const QByteArray& data)
    {
        std::memcpy(mblock(b), data.constData(), static_cast<std::size_t>(data.size()));
    }
    QString save(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(m_disc);
        return path;
    }

private:
    QByteArray m_disc;
};

struct HandDisc {
    QByteArray twoExtents = pattern(6144, 7);
    QByteArray embedded = pattern(100, 8);
    QByteArray split = pattern(2048, 9);
    QByteArray spared = pattern(2048, 10);
};

// The root's descriptors lie in two extents (blocks 2 and 10) with one
// descriptor cut by the end of the first.
void buildHandDisc(DiscBuilder& d, const HandDisc& data, std::uint16_t revision, bool sparable, bool metadata = false)
{
    d.volume(revision, sparable, 250, metadata);
    QByteArray stream = d.fid(0x0A, {}, 1, 2);
    stream += d.fid(0, "two.bin", 20, 2);
    stream += d.fid(0, "embedded.txt", 21, 2);
    stream += d.fid(0x04, "gone.txt", 21, 2);          // deleted
    stream += d.fid(0x02, "loop", 1, 2);               // the root itself
    // Padding descriptors up to the one that crosses the end of block 2.
    while (stream.size() < 2048 - 60)
        stream += d.fid(0x04, "pad", 21, 2);
    const QByteArray cut = d.fid(0, "a name that crosses the extent end.txt", 22, 2);
    stream += cut;
    stream += d.fid(0, "after.txt", 21, 10);
    const QByteArray first = stream.left(2048), second = stream.mid(2048);
    d.fillMeta(2, first);
    d.fillMeta(10, second);
    d.entry(1, 4, 0, static_cast<std::uint64_t>(stream.size()),
            DiscBuilder::shortAd(2048, 2) + DiscBuilder::shortAd(static_cast<std::uint32_t>(second.size()), 10));
    d.entry(20, 5, 0, 6144, DiscBuilder::shortAd(2048, 30) + DiscBuilder::shortAd(4096, 40));
    d.fill(30, data.twoExtents.left(2048));
    d.fill(40, data.twoExtents.mid(2048));
    d.entry(21, 5, 3, 100, data.embedded);
    d.entry(22, 5, 0, 2048, DiscBuilder::shortAd(2048, 50));
    d.fill(50, data.split);
    if (sparable) {
        // Packet 32..63 (block 50 inside it) moved to sector 600.
        std::uint8_t* t = d.sector(250);
        std::memcpy(t + 17, "*UDF Sparing Table", 18);
        DiscBuilder::put16(t + 48, 2);
        DiscBuilder::put32(t + 56, 0xFFFFFFF0u);
        DiscBuilder::put32(t + 60, 700);
        DiscBuilder::put32(t + 64, 32);
        DiscBuilder::put32(t + 68, 600);
        // The whole packet goes with it: the descriptors it holds too.
        for (std::uint32_t b = 32; b < 64; ++b)
            std::memcpy(d.sector(600 + b - 32), d.block(b), 2048);
        std::memcpy(d.sector(600 + 50 - 32), data.spared.constData(), 2048);
    }
}

TEST(UdfScan, HandBuiltEntriesExtentsEmbeddedAndSplitDescriptors)
{
    UtcZone utc;
    QTemporaryDir dir;
    HandDisc data;
    DiscBuilder d;
    buildHandDisc(d, data, 0x0102, false);
    GlobalApp& app = GlobalAppInstance();
    app.scan.FoundFileCount = 0;
    const auto scan = scanImage(d.save(dir.filePath(QStringLiteral("hand.img"))));
    const QString volume = scan->udfVolume();
    ASSERT_EQ(volume, QStringLiteral("Session 1/Track 1/Hand [UDF]"));
    EXPECT_EQ(scan->layout().Version, QStringLiteral("1.02"));
    // The deleted and padding descriptors are neither listed nor counted;
    // the directory naming itself is listed but not walked again.
    EXPECT_EQ(scan->under(volume), QStringList({QStringLiteral("a name that crosses the extent end.txt"),
                                                QStringLiteral("after.txt"), QStringLiteral("embedded.txt"),
                                                QStringLiteral("loop/"), QStringLiteral("two.bin")}));
    EXPECT_EQ(app.scan.FoundFileCount.load(), 4u);

    const FoundEntryRecord& two = scan->at(volume + QStringLiteral("/two.bin"));
    EXPECT_EQ(two.size, 6144u);
    EXPECT_EQ(two.kindBits, 0x43);
    EXPECT_EQ(two.startLocation, DiscBuilder::X + 30);
    EXPECT_EQ(two.modifyTime, (std::uint64_t{5122009} << 32) | 123045u);
    ASSERT_EQ(scan->scanner->UdfExtents.size(), 1u);
    const UdfFileExtents& rec = scan->scanner->UdfExtents.front();
    EXPECT_EQ(rec.FileKey, DiscBuilder::X + 30);
    EXPECT_EQ(rec.StartSectors, (std::vector<std::uint32_t>{DiscBuilder::X + 30, DiscBuilder::X + 40}));
    EXPECT_EQ(rec.Lengths, (std::vector<std::uint32_t>{2048, 4096}));
    EXPECT_EQ(optical::BuildSectorList(DiscBuilder::X + 30, 6144, true, 0x20, scan->scanner->UdfExtents),
              (std::vector<std::uint32_t>{DiscBuilder::X + 30, DiscBuilder::X + 40, DiscBuilder::X + 41}));
    EXPECT_EQ(scan->bytes(volume + QStringLiteral("/two.bin")), data.twoExtents);

    const FoundEntryRecord& embedded = scan->at(volume + QStringLiteral("/embedded.txt"));
    EXPECT_EQ(embedded.size, 100u);
    EXPECT_EQ(embedded.kindBits, 0x13);
    EXPECT_EQ(embedded.startLocation, DiscBuilder::X + 21);
    EXPECT_EQ(scan->bytes(volume + QStringLiteral("/embedded.txt")), data.embedded);

    const QString split = volume + QStringLiteral("/a name that crosses the extent end.txt");
    EXPECT_EQ(scan->at(split).size, 2048u);
    EXPECT_EQ(scan->bytes(split), data.split);
    EXPECT_EQ(scan->at(volume + QStringLiteral("/loop")).attributes, kAttrFolder);
}

TEST(UdfScan, MovedPacketOfASparingTableIsReadFromItsSpare)
{
    QTemporaryDir dir;
    HandDisc data;
    DiscBuilder d;
    buildHandDisc(d, data, 0x0260, true);
    const auto scan = scanImage(d.save(dir.filePath(QStringLiteral("spared.img"))));
    const QString volume = scan->udfVolume();
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_EQ(scan->layout().Version, QStringLiteral("2.60"));
    const QString split = volume + QStringLiteral("/a name that crosses the extent end.txt");
    ASSERT_TRUE(scan->has(split));
    EXPECT_EQ(scan->bytes(split), data.spared);
    EXPECT_EQ(scan->bytes(volume + QStringLiteral("/two.bin")), data.twoExtents);
}

TEST(UdfScan, AnchorOnlyAtTheLastSectorIsFound)
{
    QTemporaryDir dir;
    HandDisc data;
    DiscBuilder d;
    buildHandDisc(d, data, 0x0201, false);
    std::memcpy(d.sector(799), d.sector(256), 2048);
    std::memset(d.sector(256), 0, 2048);
    DiscBuilder::tag(d.sector(799), 2, 799);
    const auto scan = scanImage(d.save(dir.filePath(QStringLiteral("end.img"))));
    const QString volume = scan->udfVolume();
    ASSERT_EQ(volume, QStringLiteral("Session 1/Track 1/Hand [UDF]"));
    EXPECT_TRUE(scan->has(volume + QStringLiteral("/two.bin")));
}

TEST(UdfScan, EarlierVolumeOfARewritableDiscIsListedAsMissing)
{
    QTemporaryDir dir;
    HandDisc data;
    DiscBuilder d(1700);
    buildHandDisc(d, data, 0x0201, false);
    // An earlier volume at sector 800 whose sector 15 carries the mark of a
    // rewritable disc's volume; discovery (which reads that sector only on
    // rewritable media) recorded it on the drive.
    d.base = 800;
    buildHandDisc(d, data, 0x0150, false);
    d.sector(15)[3] = 'M', d.sector(15)[4] = 'S';
    d.base = 0;
    const auto scan = scanImage(d.save(dir.filePath(QStringLiteral("two volumes.img"))), [](OpticalDriveNode& n) {
        n.PreviousVolumeFlag = 1;
        n.PreviousVolumeBase = 800;
    });
    const QString track = QStringLiteral("Session 1/Track 1/");
    ASSERT_TRUE(scan->has(track + QStringLiteral("Hand [UDF]")));
    const QString older = track + QStringLiteral("Hand [Missing] [UDF]");
    ASSERT_TRUE(scan->has(older));
    EXPECT_EQ(scan->at(older).startLocation, 832u);
    EXPECT_EQ(scan->layout().ExtraVersion[0], QStringLiteral("1.50"));
    EXPECT_EQ(scan->layout().Version, QStringLiteral("2.01"));
    EXPECT_EQ(scan->bytes(older + QStringLiteral("/two.bin")), data.twoExtents);
    EXPECT_EQ(scan->under(older), scan->under(track + QStringLiteral("Hand [UDF]")));
}

TEST(UdfScan, MetadataPartitionOfTwoExtents)
{
    QTemporaryDir dir;
    HandDisc data;
    DiscBuilder d;
    buildHandDisc(d, data, 0x0250, false, true);
    const auto scan = scanImage(d.save(dir.filePath(QStringLiteral("meta.img"))));
    const QString volume = scan->udfVolume();
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_EQ(scan->layout().Version, QStringLiteral("2.50"));
    EXPECT_EQ(scan->layout().Metadata, 1u);
    EXPECT_EQ(scan->layout().FSD, DiscBuilder::X + 100);
    EXPECT_EQ(scan->layout().RootDir, DiscBuilder::X + 102);
    EXPECT_EQ(scan->under(volume), QStringList({QStringLiteral("a name that crosses the extent end.txt"),
                                                QStringLiteral("after.txt"), QStringLiteral("embedded.txt"),
                                                QStringLiteral("loop/"), QStringLiteral("two.bin")}));
    // Entries past the first extent of the metadata file (block 20 and on).
    EXPECT_EQ(scan->at(volume + QStringLiteral("/embedded.txt")).startLocation, DiscBuilder::X + 104 + 21);
    EXPECT_EQ(scan->bytes(volume + QStringLiteral("/two.bin")), data.twoExtents);
    EXPECT_EQ(scan->bytes(volume + QStringLiteral("/embedded.txt")), data.embedded);

    // Without the root's entry its first extent of descriptors is found by
    // its first descriptor, which names the root (the entry "loop" names the
    // root too, from inside it); the volume is flagged, as the second extent
    // ("after.txt") is named only by the entry. The descriptor that crosses
    // into it carries no CRC that would tell the next sector holds its rest.
    const auto lost = scanImage(dir.filePath(QStringLiteral("meta.img")), {}, {DiscBuilder::X + 101});
    EXPECT_EQ(lost->under(volume),
              QStringList({QStringLiteral("embedded.txt"), QStringLiteral("loop/"), QStringLiteral("two.bin")}));
    EXPECT_TRUE(lost->at(volume).flags & kEntryPartlyUnreadable);
    EXPECT_EQ(lost->bytes(volume + QStringLiteral("/two.bin")), data.twoExtents);
}

TEST(UdfScan, CraftedLengthsAreRefusedWithoutACrash)
{
    QTemporaryDir dir;
    HandDisc data;
    DiscBuilder d;
    buildHandDisc(d, data, 0x0201, false);
    // An allocation area longer than its block, and a descriptor whose
    // implementation use runs past 2,048 bytes.
    DiscBuilder::put32(d.block(20) + 172, 5000);
    DiscBuilder::tag(d.block(20), 261, 20);
    std::uint8_t* f = d.block(2) + 40;   // the descriptor after the parent's
    DiscBuilder::put16(f + 36, 4000);
    DiscBuilder::tag(f, 257, 2);
    const auto scan = scanImage(d.save(dir.filePath(QStringLiteral("crafted.img"))));
    const QString volume = scan->udfVolume();
    ASSERT_FALSE(volume.isEmpty());
    // The walk of the root ends at the refused descriptor.
    EXPECT_EQ(scan->under(volume), QStringList());
}

TEST(UdfScan, VatLongerThanTheDiscFallsBackToPhysicalAddressing)
{
    QDR_REQUIRE_TOOL("mkudffs");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("vat.img"));
    ASSERT_EQ(testutil::run(QStringLiteral("mkudffs"), {QStringLiteral("--media-type=cdr"), QStringLiteral("--vat"),
                                                        QStringLiteral("--udfrev=1.50"), QStringLiteral("--label=Crafted"),
                                                        image, QStringLiteral("20000")}),
              0);
    const std::uint32_t vat = udfinfoValue(image, "vatblock").toUInt();
    ASSERT_NE(vat, 0u);
    // The VAT's entry claims far more entries than the disc holds.
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64{vat} * 2048 + 56));
    const char huge[8] = {'\xF0', '\xFF', '\xFF', '\x7F', 0, 0, 0, 0};
    ASSERT_EQ(f.write(huge, 8), 8);
    f.close();
    const auto scan = scanImage(image);
    EXPECT_EQ(scan->udfVolume(), QStringLiteral("Session 1/Track 1/Crafted [UDF]"));
    EXPECT_EQ(scan->layout().Virtual, 0u);
}

// --- unreadable sectors --------------------------------------------------------

// A genisoimage bridge disc whose UDF folder descriptors, file entries and
// root cannot all be read: what could not be read is listed flagged as
// partly unreadable and counted, its bad sectors are recorded, the rest
// (the readable sectors of a folder included, and the subfolders whose names
// were lost) is listed.
TEST(UdfScan, FoldersEntriesAndRootsThatCannotBeReadAreFlagged)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/sub/deeper"));
    QDir().mkpath(src + QStringLiteral("/many"));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/readme.txt"), "hello\n"));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/sub/b.bin"), pattern(5000, 5)));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/sub/deeper/c.txt"), "c\n"));
    // Descriptors of 100 files take three sectors.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/many/f%1").arg(i, 3, 10, QLatin1Char('0')),
                                        QByteArray::number(i)));
    const QString image = dir.filePath(QStringLiteral("damaged.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-R"), QStringLiteral("-V"),
                             QStringLiteral("UDFDAMAGED"), QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();

    const auto clean = scanImage(image);
    const QString volume = clean->udfVolume();
    ASSERT_EQ(volume, QStringLiteral("Session 1/Track 1/UDFDAMAGED [UDF]"));
    ASSERT_EQ(clean->under(volume + QStringLiteral("/many")).size(), 100);
    const FoundEntryRecord many = clean->at(volume + QStringLiteral("/many"));
    ASSERT_GT(many.size, 2u * 2048);
    const std::uint32_t root = clean->layout().RootDir;
    const std::uint32_t rootEntry = clean->layout().RootFE;
    // The entry of readme.txt, as the root's descriptor names it.
    std::uint32_t readmeEntry = 0, subEntry = 0;
    const QByteArray disc = testutil::readFile(image);
    const auto rootData = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(disc.constData()) +
                                                            std::size_t{root} * 2048,
                                                        2048);
    std::size_t at = 0;
    while (const auto fid = udf::parseFileId(rootData, at)) {
        QString name;
        udf::DecodeOstaName(name, fid->identifier.data(), fid->identifier.size());
        if (name == QLatin1String("readme.txt"))
            readmeEntry = clean->layout().PartitionStart + fid->icbBlock;
        if (name == QLatin1String("sub"))
            subEntry = clean->layout().PartitionStart + fid->icbBlock;
        at += fid->length;
    }
    ASSERT_NE(readmeEntry, 0u);
    ASSERT_NE(subEntry, 0u);

    // A folder whose name was lost is named by its first sector.
    const auto lostName = [&](const char* path) {
        return QStringLiteral("DIR_%1").arg(clean->at(volume + u'/' + QLatin1String(path)).startLocation);
    };
    const QString sub = lostName("sub"), deeper = lostName("sub/deeper"), lostMany = lostName("many");
    struct Case {
        const char* what;
        std::uint32_t failed;
        QStringList flagged;   // the UDF items flagged ("" the volume item)
        QStringList listed, lost;
    } cases[] = {
        // The subfolder whose name the folder's descriptors held is found by
        // its own first descriptor, which names the folder.
        {"a folder's descriptors", static_cast<std::uint32_t>(clean->at(volume + QStringLiteral("/sub")).startLocation),
         {QStringLiteral("sub"), QStringLiteral("sub/") + deeper},
         {QStringLiteral("readme.txt"), QStringLiteral("many/f050"), QStringLiteral("sub/") + deeper + QStringLiteral("/c.txt")},
         {QStringLiteral("sub/b.bin"), QStringLiteral("sub/deeper")}},
        {"the middle sector of a folder's descriptors", static_cast<std::uint32_t>(many.startLocation + 1), {QStringLiteral("many")},
         {QStringLiteral("many/f000"), QStringLiteral("many/f099"), QStringLiteral("sub/deeper/c.txt")},
         {QStringLiteral("many/f050")}},
        {"a file's entry", readmeEntry, {QStringLiteral("readme.txt")},
         {QStringLiteral("readme.txt"), QStringLiteral("sub/deeper/c.txt")}, {}},
        // The one folder whose entry is lost takes the descriptors that name
        // it as their parent.
        {"a folder's entry", subEntry, {QStringLiteral("sub")},
         {QStringLiteral("sub/b.bin"), QStringLiteral("sub/deeper/c.txt"), QStringLiteral("readme.txt")}, {}},
        {"the root's descriptors", root, {QString(), sub, lostMany},
         {sub + QStringLiteral("/deeper/c.txt"), sub + QStringLiteral("/b.bin"), lostMany + QStringLiteral("/f050")},
         {QStringLiteral("readme.txt"), QStringLiteral("sub")}},
        // The root's descriptors are found without it; the volume stays
        // flagged, as what the entry said of the root is lost.
        {"the root's entry", rootEntry, {QString()},
         {QStringLiteral("readme.txt"), QStringLiteral("sub/deeper/c.txt"), QStringLiteral("many/f000"), QStringLiteral("many/f099")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalAppInstance().scan.PartlyUnreadableCount = 0;
        UnreadableRanges record;
        std::unique_ptr<Scan> scan;
        {
            UnreadableRangeScope scope(&record);
            scan = scanImage(image, {}, {c.failed});
        }
        QStringList flagged, want;
        for (const auto& [path, r] : scan->byPath)
            if ((r.flags & kEntryPartlyUnreadable) && (r.kindBits & 0x0F) == 3)
                flagged << path;
        for (const QString& p : c.flagged)
            want << (p.isEmpty() ? volume : volume + u'/' + p);
        flagged.sort();
        want.sort();
        EXPECT_EQ(flagged, want);
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), static_cast<std::uint32_t>(want.size()));
        for (const QString& p : c.listed)
            EXPECT_TRUE(scan->has(volume + u'/' + p)) << qPrintable(p);
        for (const QString& p : c.lost)
            EXPECT_FALSE(scan->has(volume + u'/' + p)) << qPrintable(p);
        // The bad sector, in 512-byte sectors.
        EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{std::uint64_t{c.failed} * 4, 4}}));
    }
    GlobalAppInstance().scan.PartlyUnreadableCount = 0;
    // The readable sectors of a folder whose middle sector is lost are walked.
    const auto scan = scanImage(image, {}, {static_cast<std::uint32_t>(many.startLocation + 1)});
    const qsizetype left = scan->under(volume + QStringLiteral("/many")).size();
    EXPECT_GT(left, 40);
    EXPECT_LT(left, 100);
    // A file whose entry was lost is listed without data.
    EXPECT_EQ(scanImage(image, {}, {readmeEntry})->at(volume + QStringLiteral("/readme.txt")).size, 0u);
    // A root whose entry was lost lists what the clean scan lists, found by
    // its descriptors.
    EXPECT_EQ(scanImage(image, {}, {rootEntry})->under(volume), clean->under(volume));
    GlobalAppInstance().scan.PartlyUnreadableCount = 0;
}

// --- the parsers ---------------------------------------------------------------

TEST(UdfRecords, RevisionTexts)
{
    const struct {
        std::uint16_t revision;
        const char* text;
    } cases[] = {{0x0102, "1.02"}, {0x0150, "1.50"}, {0x0201, "2.01"}, {0x0250, "2.50"}, {0x0260, "2.60"}};
    for (const auto& c : cases)
        EXPECT_EQ(udf::versionText(std::uint8_t(c.revision >> 8), std::uint8_t(c.revision)), QLatin1String(c.text));
}

TEST(UdfRecords, EightAndSixteenBitNamesDecodeAlike)
{
    const std::uint8_t narrow[] = {8, 'N', 'a', 'm', 'e'};
    const std::uint8_t wide[] = {16, 0, 'N', 0, 'a', 0, 'm', 0, 'e'};
    const std::uint8_t other[] = {254, 'N'};
    QString a, b, c = QStringLiteral("x");
    udf::DecodeOstaName(a, narrow, sizeof narrow);
    udf::DecodeOstaName(b, wide, sizeof wide);
    udf::DecodeOstaName(c, other, sizeof other);
    EXPECT_EQ(a, QStringLiteral("Name"));
    EXPECT_EQ(b, a);
    EXPECT_TRUE(c.isEmpty());
}

TEST(UdfRecords, CraftedVatEntryAndDescriptorLengthsAreRefused)
{
    // A 2.x VAT whose information length claims more entries than were read.
    std::vector<std::uint8_t> vat(2048, 0);
    DiscBuilder::put16(vat.data(), 152);
    EXPECT_FALSE(udf::parseVat(vat, 1u << 30, false));
    EXPECT_TRUE(udf::parseVat(vat, 152 + 8, false));
    EXPECT_EQ(udf::parseVat(vat, 152 + 8, false)->size(), 2u);
    // A header longer than the table.
    DiscBuilder::put16(vat.data(), 1000);
    DiscBuilder::put16(vat.data() + 2, 848);
    EXPECT_FALSE(udf::parseVat(vat, 500, false));
    // A 1.50 table without its trailer identifier.
    EXPECT_FALSE(udf::parseVat(vat, 100, true));

    // An entry whose extended attributes and allocation area pass its block.
    std::vector<std::uint8_t> fe(2048, 0);
    DiscBuilder::put16(fe.data(), 261);
    DiscBuilder::put32(fe.data() + 172, 2048 - 176);
    EXPECT_TRUE(udf::parseFileEntry(fe));
    DiscBuilder::put32(fe.data() + 172, 2048 - 175);
    EXPECT_FALSE(udf::parseFileEntry(fe));
    DiscBuilder::put32(fe.data() + 168, 0xFFFFFFF0u);
    DiscBuilder::put32(fe.data() + 172, 0x20);
    EXPECT_FALSE(udf::parseFileEntry(fe));

    // A descriptor longer than 2,048 bytes, and one cut by its buffer.
    std::vector<std::uint8_t> fid(4096, 0);
    DiscBuilder::put16(fid.data(), 257);
    DiscBuilder::put16(fid.data() + 36, 2048 - 38 + 1);
    EXPECT_FALSE(udf::parseFileId(fid, 0));
    DiscBuilder::put16(fid.data() + 36, 100);
    EXPECT_TRUE(udf::parseFileId(fid, 0));
    EXPECT_FALSE(udf::parseFileId(std::span<const std::uint8_t>(fid.data(), 100), 0));
}

} // namespace
