// The data-disc scan on discs made by genisoimage and xorriso, presented
// through the emulated optical drive: the tree, names against isoinfo and
// osirrox, sizes, times and bytes against the files put in, El Torito, two
// sessions (each entry carrying its session's number), Form 2 tracks read
// back whole, and crafted records (a loop, a size past the session).
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/optical_recorder.h"
#include "engines/optical/tests/utc_zone.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "platform/emulated_mmc_device.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <map>
#include <set>

using opticaltest::OpticalRecorder;
using opticaltest::UtcZone;

namespace {

struct Scan {
    OpticalRecorder sink;
    std::vector<QString> paths;
    std::map<QString, FoundEntryRecord> byPath;
    std::unique_ptr<CCDInfo> info;
    std::unique_ptr<CDFilesys> scanner;

    bool has(const QString& p) const { return byPath.count(p) != 0; }
    // The paths under `prefix` (with its "/"), relative to it, sorted.
    QStringList under(const QString& prefix, bool files = true, bool folders = true) const
    {
        QStringList out;
        for (const auto& [p, r] : byPath)
            if (p.startsWith(prefix + u'/') && (r.isFolder() ? folders : files))
                out << p.mid(prefix.size() + 1);
        out.sort();
        return out;
    }
};

// Scans the disc the source lists first; `prepare` sees the scanner before
// the scan.
std::unique_ptr<Scan> scanWith(OpticalDriveSource source, const std::function<void(CDFilesys&)>& prepare = {})
{
    auto scan = std::make_unique<Scan>();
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
    if (prepare)
        prepare(*scan->scanner);
    scan->scanner->SelectCurrentDrive(0);
    scan->scanner->SearchCriticalInformation();
    app.drives.OpticalDriveInfo = nullptr;
    scan->paths = scan->sink.paths();
    for (std::size_t i = 0; i < scan->paths.size(); ++i)
        scan->byPath[scan->paths[i]] = scan->sink.items[i].record;
    return scan;
}

std::unique_ptr<Scan> scanImage(const QString& image)
{
    return scanWith(emulatedOpticalDriveSource({image}));
}

class OpticalScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(src + QStringLiteral("/Documents/A Long Directory Name/Deeper Still"));
        QDir().mkpath(src + QStringLiteral("/empty"));
        files = {
            {QStringLiteral("readme.txt"), "hello\n"},
            {QStringLiteral("Documents/Quarterly Report 2009.txt"), QByteArray(70000, 'q')},
            {QStringLiteral("Documents/A Long Directory Name/Some Long File Name.bin"), randomBytes(100003)},
            {QStringLiteral("Documents/A Long Directory Name/Deeper Still/mixedCase.Txt"), "x"},
        };
        for (const auto& [name, data] : files)
            ASSERT_TRUE(testutil::writeFile(src + u'/' + name, data));
        // 12:30:45 on 5 December 2009 (UTC).
        ASSERT_EQ(testutil::run(QStringLiteral("touch"),
                                {QStringLiteral("-d"), QStringLiteral("2009-12-05 12:30:45 UTC"),
                                 src + QStringLiteral("/readme.txt")}),
                  0);
    }

    static QByteArray randomBytes(int n)
    {
        QByteArray b(n, 0);
        std::uint32_t x = 12345;
        for (char& c : b) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 16);
        }
        return b;
    }

    QString make(const QString& name, const QString& tool, QStringList args)
    {
        const QString out = dir.filePath(name);
        args << QStringLiteral("-o") << out << src;
        QByteArray log;
        EXPECT_EQ(testutil::run(tool, args, &log), 0) << log.constData();
        return out;
    }

    // isoinfo's names of a volume (-R, -J or plain), as "dir/name" paths.
    QStringList isoinfoPaths(const QString& image, const QString& mode)
    {
        QStringList args{QStringLiteral("-l"), QStringLiteral("-i"), image};
        if (!mode.isEmpty())
            args << mode;
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("isoinfo"), args, &out), 0);
        QStringList paths;
        QString current;
        for (const QByteArray& raw : out.split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1String("Directory listing of /"))) {
                current = line.mid(22);
                continue;
            }
            // "<perms> ... [ extent flags]  name" ; the name follows "]  ".
            const int at = line.indexOf(QLatin1String("]  "));
            if (at < 0)
                continue;
            QString name = line.mid(at + 3);
            if (name.endsWith(u' '))
                name.chop(1);   // isoinfo pads the name
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            if (mode.isEmpty() && name.endsWith(QLatin1String(";1")))
                name.chop(2);
            paths << current + name;
        }
        paths.sort();
        return paths;
    }

    QTemporaryDir dir;
    QString src;
    std::map<QString, QByteArray> files;
};

TEST_F(OpticalScan, GenisoimageVolumesMatchIsoinfo)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("isoinfo");
    UtcZone utc;
    const QString image = make(QStringLiteral("g.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-J"),
                                QStringLiteral("-V"), QStringLiteral("NESTED")});
    const auto scan = scanImage(image);
    const QString track = QStringLiteral("Session 1/Track 1");
    ASSERT_TRUE(scan->has(track));
    const QString iso = track + QStringLiteral("/NESTED [ISO]");
    const QString rr = track + QStringLiteral("/NESTED [RockRidge]");
    const QString joliet = track + QStringLiteral("/NESTED [Joliet]");
    ASSERT_TRUE(scan->has(iso));
    ASSERT_TRUE(scan->has(rr));
    ASSERT_TRUE(scan->has(joliet));

    EXPECT_EQ(scan->under(iso), isoinfoPaths(image, QString()));
    EXPECT_EQ(scan->under(rr), isoinfoPaths(image, QStringLiteral("-R")));
    EXPECT_EQ(scan->under(joliet), isoinfoPaths(image, QStringLiteral("-J")));
    EXPECT_TRUE(scan->has(iso + QStringLiteral("/README.TXT")));   // 8.3, version cut

    // Sizes of the files put in; the recording time of readme.txt.
    for (const QString& volume : {rr, joliet})
        for (const auto& [name, data] : files)
            EXPECT_EQ(scan->byPath.at(volume + u'/' + name).size, std::uint64_t(data.size())) << name.toStdString();
    const FoundEntryRecord readme = scan->byPath.at(rr + QStringLiteral("/readme.txt"));
    EXPECT_EQ(readme.modifyTime & 0xFFFFFFFFu, 123045u);
    EXPECT_EQ(readme.modifyTime >> 32, 5122009u);
    EXPECT_EQ(readme.attributes, kAttrFile);
    EXPECT_EQ(readme.kindBits & 0x0F, 1);
    EXPECT_EQ(scan->byPath.at(joliet + QStringLiteral("/readme.txt")).kindBits & 0x0F, 2);
    // Ids: items 1..499 by the tree, entries from 501 on, each once.
    std::set<std::uint32_t> ids;
    for (const auto& item : scan->sink.items)
        EXPECT_TRUE(ids.insert(item.record.id).second);
    EXPECT_EQ(scan->byPath.at(rr + QStringLiteral("/readme.txt")).parentId,
              scan->byPath.at(rr).id);
}

TEST_F(OpticalScan, XorrisoRockRidgeNamesAndBytes)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("osirrox");
    const QString image = make(QStringLiteral("x.iso"), QStringLiteral("xorriso"),
                               {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("XVOL")});
    const auto scan = scanImage(image);
    const QString rr = QStringLiteral("Session 1/Track 1/XVOL [RockRidge]");
    ASSERT_TRUE(scan->has(rr)) << "xorriso's Rock Ridge (SP, PX, TF, CE, NM in any order) is recognised";

    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("osirrox"),
                            {QStringLiteral("-indev"), image, QStringLiteral("-find"), QStringLiteral("/")}, &out),
              0);
    QStringList expected;
    for (const QByteArray& raw : out.split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("'/")) || line == QLatin1String("'/'"))
            continue;
        expected << line.mid(2, line.size() - 3);
    }
    expected.sort();
    EXPECT_EQ(scan->under(rr), expected);

    // Every file read back through the scanner is the file put in.
    for (const auto& [name, data] : files) {
        FoundEntryRecord entry = scan->byPath.at(rr + u'/' + name);
        QByteArray got;
        const FileDataStatus st = scan->scanner->StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
            got.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            return true;
        });
        EXPECT_TRUE(st.complete()) << name.toStdString();
        EXPECT_EQ(got, data) << name.toStdString();
    }
}

TEST_F(OpticalScan, ElToritoBootFiles)
{
    QDR_REQUIRE_TOOL("xorriso");
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/floppy.img"), randomBytes(1474560)));
    const QString image = make(QStringLiteral("b.iso"), QStringLiteral("xorriso"),
                               {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                QStringLiteral("-R"), QStringLiteral("-b"), QStringLiteral("floppy.img"),
                                QStringLiteral("-c"), QStringLiteral("boot.cat")});
    const auto scan = scanImage(image);
    const QString boot = QStringLiteral("Session 1/Track 1/Bootable Disc [Boot]");
    ASSERT_TRUE(scan->has(boot));
    EXPECT_EQ(scan->under(boot), (QStringList{QStringLiteral("BootCatalog.cat"), QStringLiteral("BootImage.img")}));
    EXPECT_EQ(scan->byPath.at(boot + QStringLiteral("/BootCatalog.cat")).size, 2048u);
    FoundEntryRecord img = scan->byPath.at(boot + QStringLiteral("/BootImage.img"));
    EXPECT_EQ(img.size, 1474560u);
    QByteArray got;
    scan->scanner->StreamFoundFile(img, [&](const std::uint8_t* p, std::size_t n) {
        got.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    });
    EXPECT_EQ(got, randomBytes(1474560));

    // Cut inside the boot image: it keeps its size, is flagged and reads
    // back its bytes up to the cut, the rest failed.
    const QByteArray whole = testutil::readFile(image);
    const qsizetype imageAt = whole.indexOf(randomBytes(1474560).left(4096));
    ASSERT_GT(imageAt, 0);
    const QString cut = dir.filePath(QStringLiteral("b-cut.iso"));
    ASSERT_TRUE(testutil::writeFile(cut, whole.left(imageAt + 700 * 1024)));
    const auto cutScan = scanImage(cut);
    ASSERT_TRUE(cutScan->has(boot + QStringLiteral("/BootImage.img")));
    FoundEntryRecord cutImg = cutScan->byPath.at(boot + QStringLiteral("/BootImage.img"));
    EXPECT_EQ(cutImg.size, 1474560u);
    EXPECT_TRUE(cutImg.flags & kEntryPartlyUnreadable);
    EXPECT_FALSE(cutScan->byPath.at(boot + QStringLiteral("/BootCatalog.cat")).flags & kEntryPartlyUnreadable);
    got.clear();
    const FileDataStatus st = cutScan->scanner->StreamFoundFile(cutImg, [&](const std::uint8_t* p, std::size_t n) {
        got.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    });
    EXPECT_FALSE(st.complete());
    EXPECT_EQ(st.failedBytes, 1474560u - 700 * 1024);
    EXPECT_EQ(got.left(700 * 1024), randomBytes(1474560).left(700 * 1024));
}

// Patches an image file in place.
void patch(const QString& image, qint64 at, const QByteArray& bytes)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray both32(std::uint32_t v)
{
    QByteArray b(8, 0);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>(v >> (8 * i));
        b[7 - i] = static_cast<char>(v >> (8 * i));
    }
    return b;
}

// The byte offset of the record named `name` in the directory at `extent`
// (looked up by plain byte offsets), or -1.
qint64 findRecord(const QByteArray& image, std::uint32_t extent, const QByteArray& name)
{
    const qint64 base = qint64(extent) * 2048;
    for (qint64 at = base; at < base + 2048 && at < image.size();) {
        const int length = static_cast<std::uint8_t>(image[at]);
        if (length == 0)
            break;
        if (image.mid(at + 33, static_cast<std::uint8_t>(image[at + 32])) == name)
            return at;
        at += length;
    }
    return -1;
}

std::uint32_t extentAt(const QByteArray& image, qint64 record)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(image.constData() + record + 2);
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

TEST_F(OpticalScan, CraftedLoopAndOversizedRecords)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString image = make(QStringLiteral("c.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("CRAFT")});
    QByteArray bytes = testutil::readFile(image);
    const std::uint32_t root = extentAt(bytes, 16 * 2048 + 156);
    const qint64 docs = findRecord(bytes, root, "DOCUMENT");
    ASSERT_GT(docs, 0);
    const qint64 longDir = findRecord(bytes, extentAt(bytes, docs), "A_LONG_D");
    ASSERT_GT(longDir, 0);
    // A_LONG_D now names the root: an ancestor.
    patch(image, longDir + 2, both32(root));
    // readme.txt claims 4 GiB - 1.
    const qint64 readme = findRecord(bytes, root, "README.TXT;1");
    ASSERT_GT(readme, 0);
    patch(image, readme + 10, both32(0xFFFFFFFFu));

    const auto scan = scanImage(image);
    const QString volume = QStringLiteral("Session 1/Track 1/CRAFT [ISO]");
    ASSERT_TRUE(scan->has(volume));
    // The looping directory is listed, not entered again.
    EXPECT_TRUE(scan->has(volume + QStringLiteral("/DOCUMENT/A_LONG_D")));
    EXPECT_FALSE(scan->has(volume + QStringLiteral("/DOCUMENT/A_LONG_D/DOCUMENT")));
    // The size is cut at the end of the disc.
    const std::uint64_t sectors = std::uint64_t(bytes.size()) / 2048;
    const FoundEntryRecord r = scan->byPath.at(volume + QStringLiteral("/README.TXT"));
    EXPECT_EQ(r.size, (sectors - r.startLocation) * 2048);
}

// A drive serving `disc` from memory, as the inventory finds it.
OpticalDriveSource memoryDisc(std::function<platform::EmulatedDisc()> make)
{
    OpticalDriveSource source;
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-memory");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    source.open = [make](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        return std::make_unique<platform::EmulatedMmcDevice>(make(), path);
    };
    return source;
}

// A two-session disc: the first session's image, blank sectors up to the
// second session's `start`, then the second session's image; `size2` gets
// the second session's sectors.
QByteArray joinSessions(const QString& first, std::uint32_t start, const QString& second, std::uint32_t* size2)
{
    QByteArray disc = testutil::readFile(first);
    disc.resize(qsizetype(start) * 2048, 0);
    const QByteArray tail = testutil::readFile(second);
    disc += tail;
    *size2 = static_cast<std::uint32_t>((tail.size() + 2047) / 2048);
    return disc;
}

TEST_F(OpticalScan, TwoSessionsEachWithItsVolume)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString first = make(QStringLiteral("s1.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("FIRST")});
    const std::uint32_t start = static_cast<std::uint32_t>((QFileInfo(first).size() + 2047) / 2048) + 150;
    const QString second = dir.filePath(QStringLiteral("second"));
    QDir().mkpath(second);
    ASSERT_TRUE(testutil::writeFile(second + QStringLiteral("/later.txt"), "second session\n"));
    const QString s2 = dir.filePath(QStringLiteral("s2.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("SECOND"),
                             QStringLiteral("-C"), QStringLiteral("0,%1").arg(start), QStringLiteral("-o"), s2,
                             second},
                            &log),
              0)
        << log.constData();
    std::uint32_t size2 = 0;
    const QByteArray disc = joinSessions(first, start, s2, &size2);
    const auto scan = scanWith(memoryDisc([disc, start, size2] {
        platform::EmulatedDisc d;
        d.imageData = disc;
        d.profile = 0x10;
        d.tracks = {platform::emulatedTrack(1, 0, start, platform::EmulatedFrame::Cooked),
                    platform::emulatedTrack(2, start, size2, platform::EmulatedFrame::Cooked)};
        return d;
    }));
    ASSERT_TRUE(scan->info && !scan->info->drives.empty());
    EXPECT_TRUE(scan->has(QStringLiteral("Session 1/Track 1/FIRST [ISO]/README.TXT")));
    // Tracks are numbered within their session.
    EXPECT_TRUE(scan->has(QStringLiteral("Session 2/Track 1/SECOND [ISO]/LATER.TXT")));
    EXPECT_FALSE(scan->has(QStringLiteral("Session 2/Track 1/SECOND [ISO]/README.TXT")));
}

QByteArray readBack(CDFilesys& scanner, FoundEntryRecord entry, FileDataStatus* status = nullptr)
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

// Two sessions on a CD, the second (Mode 2 Form 1) written by xorriso onto
// the first (Mode 1) with -M and -C: it keeps the first session's KEEP.BIN,
// whose data lies in the first session, and has its own A.TXT. Every entry
// carries the number and sector mode of the session it was listed in, and
// reads back as that session recorded it.
TEST_F(OpticalScan, EntriesCarryTheirSessionAndReadBackAsItRecordedThem)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QString one = dir.filePath(QStringLiteral("one")), two = dir.filePath(QStringLiteral("two"));
    QDir().mkpath(one);
    QDir().mkpath(two);
    const QByteArray keep = randomBytes(70001);
    ASSERT_TRUE(testutil::writeFile(one + QStringLiteral("/a.txt"), "first session\n"));
    ASSERT_TRUE(testutil::writeFile(one + QStringLiteral("/keep.bin"), keep));
    ASSERT_TRUE(testutil::writeFile(two + QStringLiteral("/a.txt"), "second session, longer\n"));
    const QString s1 = dir.filePath(QStringLiteral("s1.iso")), s2 = dir.filePath(QStringLiteral("s2.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-J"),
                             QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("FIRST"), QStringLiteral("-o"), s1, one},
                            &log),
              0)
        << log.constData();
    // The second session starts after the first and its lead-out gap.
    const std::uint32_t start = static_cast<std::uint32_t>((QFileInfo(s1).size() + 2047) / 2048) + 150;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-J"),
                             QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("SECOND"), QStringLiteral("-C"),
                             QStringLiteral("0,%1").arg(start),
                             QStringLiteral("-M"), s1, QStringLiteral("-o"), s2, two},
                            &log),
              0)
        << log.constData();
    std::uint32_t size2 = 0;
    const QByteArray disc = joinSessions(s1, start, s2, &size2);

    const auto scan = scanWith(memoryDisc([disc, start, size2] {
        platform::EmulatedDisc d;
        d.imageData = disc;
        d.profile = 0x09;   // CD-R
        d.tracks = {platform::emulatedTrack(1, 0, start, platform::EmulatedFrame::Mode1, 1),
                    platform::emulatedTrack(2, start, size2, platform::EmulatedFrame::Mode2Form1, 2)};
        return d;
    }));
    ASSERT_TRUE(scan->scanner);
    const QString first = QStringLiteral("Session 1/Track 1/FIRST [ISO]"),
                  second = QStringLiteral("Session 2/Track 1/SECOND [ISO]");
    ASSERT_TRUE(scan->has(first + QStringLiteral("/A.TXT")));
    ASSERT_TRUE(scan->has(second + QStringLiteral("/A.TXT")));
    ASSERT_TRUE(scan->has(second + QStringLiteral("/KEEP.BIN")));
    // Each session's Joliet and Rock Ridge volumes too.
    for (const QString& volume : {QStringLiteral("Session 1/Track 1/FIRST [Joliet]/a.txt"),
                                  QStringLiteral("Session 1/Track 1/FIRST [RockRidge]/keep.bin"),
                                  QStringLiteral("Session 2/Track 1/SECOND [Joliet]/keep.bin"),
                                  QStringLiteral("Session 2/Track 1/SECOND [RockRidge]/a.txt")})
        EXPECT_TRUE(scan->has(volume)) << volume.toStdString();

    // Every item of a session, its own item included, carries its number
    // and its sector mode.
    int seen[3] = {0, 0, 0};
    for (const auto& [path, r] : scan->byPath) {
        const int session = path.startsWith(QStringLiteral("Session 1")) ? 1 : path.startsWith(QStringLiteral("Session 2")) ? 2 : 0;
        if (session == 0)
            continue;
        ++seen[session];
        EXPECT_EQ(r.opticalSession, session) << path.toStdString();
        EXPECT_EQ(r.cameraCode, session == 1 ? 1 : 2) << path.toStdString();
    }
    EXPECT_GE(seen[1], 11);   // session, track, three volumes of two files each
    EXPECT_GE(seen[2], 11);

    const struct {
        QString path;
        QByteArray data;
    } cases[] = {
        {first + QStringLiteral("/A.TXT"), "first session\n"},
        {first + QStringLiteral("/KEEP.BIN"), keep},
        {second + QStringLiteral("/A.TXT"), "second session, longer\n"},
        {second + QStringLiteral("/KEEP.BIN"), keep},
        {QStringLiteral("Session 1/Track 1/FIRST [Joliet]/a.txt"), "first session\n"},
        {QStringLiteral("Session 2/Track 1/SECOND [RockRidge]/a.txt"), "second session, longer\n"},
        {QStringLiteral("Session 2/Track 1/SECOND [Joliet]/keep.bin"), keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readBack(*scan->scanner, scan->byPath.at(c.path)), c.data) << c.path.toStdString();
    // The second session's KEEP.BIN is the first session's data.
    EXPECT_LT(scan->byPath.at(second + QStringLiteral("/KEEP.BIN")).startLocation, start);
}

// A video-CD-like disc as the inventory finds it: a Mode 2 Form 1 track
// with an ISO 9660 volume, then a Form 2 track of random payloads. The
// track file is listed with all 2,324 bytes of each of its sectors, and the
// preview's and the saved copy's bytes are those put on the disc; a sector
// the drive cannot read is 2,324 zeros in its place, told as unreadable.
TEST_F(OpticalScan, Form2TrackIsListedPreviewedAndSavedWhole)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString iso = make(QStringLiteral("vcd.iso"), QStringLiteral("genisoimage"),
                             {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("VIDEOCD")});
    const std::uint32_t dataSectors = static_cast<std::uint32_t>((QFileInfo(iso).size() + 2047) / 2048);
    constexpr std::uint32_t kForm2Sectors = 137;   // more than two commands' worth
    const QByteArray payload = randomBytes(int(kForm2Sectors * 2324));
    QByteArray image = testutil::readFile(iso);
    image.resize(qsizetype(dataSectors) * 2048, 0);
    image += payload;

    const struct {
        const char* what;
        std::set<std::uint32_t> failed;   // sectors of the Form 2 track
    } cases[] = {{"whole", {}}, {"one sector unreadable", {60}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::uint32_t> failed;
        for (std::uint32_t k : c.failed)
            failed.insert(dataSectors + k);
        const auto scan = scanWith(memoryDisc([&image, dataSectors, failed] {
            platform::EmulatedDisc d;
            d.imageData = image;
            d.profile = 0x08;   // CD-ROM
            platform::EmulatedTrack form2 =
                platform::emulatedTrack(1, dataSectors, kForm2Sectors, platform::EmulatedFrame::Mode2Form2, 2);
            form2.fileOffset = std::uint64_t{dataSectors} * 2048;
            d.tracks = {platform::emulatedTrack(1, 0, dataSectors, platform::EmulatedFrame::Mode2Form1, 2), form2};
            d.failedSectors = failed;
            return d;
        }));
        ASSERT_TRUE(scan->scanner);
        ASSERT_TRUE(scan->has(QStringLiteral("Session 1/Track 1/VIDEOCD [ISO]/README.TXT")));
        ASSERT_TRUE(scan->has(QStringLiteral("Session 1/Track 2")));
        FoundEntryRecord track = scan->byPath.at(QStringLiteral("Session 1/Track 2"));
        EXPECT_EQ(track.attributes, 0x80);
        EXPECT_EQ(track.cameraCode, 60);
        EXPECT_EQ(track.opticalSession, 1);
        EXPECT_EQ(track.startLocation, dataSectors);
        ASSERT_EQ(track.size, std::uint64_t(payload.size()));

        QByteArray expected = payload;
        for (std::uint32_t k : c.failed)
            expected.replace(qsizetype(k) * 2324, 2324, QByteArray(2324, 0));
        FileDataStatus previewed;
        EXPECT_EQ(readBack(*scan->scanner, track, &previewed), expected);
        EXPECT_EQ(previewed.failedBytes, c.failed.size() * 2324u);

        QByteArray saved;
        std::vector<std::uint64_t> told;
        const FileDataStatus st = scan->scanner->StreamRecoveredFile(
            track, track.size,
            [&](const std::uint8_t* p, std::size_t n) {
                saved.append(reinterpret_cast<const char*>(p), qsizetype(n));
                return true;
            },
            [&](std::uint64_t sector) {
                told.push_back(sector);
                return true;
            });
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(st.bytes, std::uint64_t(payload.size()));
        std::vector<std::uint64_t> want;
        for (std::uint32_t k : c.failed)
            want.push_back(dataSectors + k);
        EXPECT_EQ(told, want);
        // The data track beside it still reads as its files.
        EXPECT_EQ(readBack(*scan->scanner, scan->byPath.at(QStringLiteral("Session 1/Track 1/VIDEOCD [ISO]/README.TXT"))),
                  QByteArray("hello\n"));
    }
}

TEST(OpticalScanTracks, Form2TracksBecomeFiles)
{
    // A video-CD-like disc: a Mode 2 data track, then two Form 2 tracks.
    OpticalDriveNode node;
    node.SessionCount = 1;
    node.DiscType = 2;
    node.ReadMethod = 1;
    node.DiscSectors = 3000;
    OpticalSessionRecord s;
    s.SessionNumber = 1;
    s.SectorMode = 2;
    s.EndSector = 3000;
    OpticalTrackEntry t1;
    t1.TrackNumber = 1, t1.Mode = 2, t1.StartSector = 0, t1.SectorCount = 1000, t1.Readable = 1;
    OpticalTrackEntry t2 = t1;
    t2.TrackNumber = 2, t2.Mode = 60, t2.StartSector = 1000, t2.SectorCount = 800;
    OpticalTrackEntry t3 = t2;
    t3.TrackNumber = 3, t3.StartSector = 1800, t3.SectorCount = 1200;
    s.TrackEntries = {t1, t2, t3};
    node.SessionList = {s};

    OpticalRecorder sink;
    CDFilesys scanner;
    scanner.setSink(&sink);
    GlobalAppInstance().scan.StopRequested = 0;
    scanner.setDrive(&node, nullptr);
    scanner.SearchCriticalInformation();
    const auto paths = sink.paths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[1], QStringLiteral("Session 1/Track 1"));
    EXPECT_EQ(paths[2], QStringLiteral("Session 1/Track 2"));
    EXPECT_EQ(paths[3], QStringLiteral("Session 1/Track 3"));
    EXPECT_EQ(sink.items[2].record.attributes, 0x80);
    // Listed with the 2,324 bytes every Form 2 sector holds.
    EXPECT_EQ(sink.items[2].record.size, 800u * 2324);
    EXPECT_EQ(sink.items[3].record.size, 1200u * 2324);
    EXPECT_EQ(sink.items[3].record.startLocation, 1800u);
    EXPECT_EQ(sink.items[3].record.cameraCode, 60);
    EXPECT_EQ(sink.items[3].record.parentId, sink.items[0].record.id);
    EXPECT_EQ(sink.items[2].record.id, 501u);
}

} // namespace

namespace {

TEST_F(OpticalScan, SessionTableCopiesBecomeEarlierVolumes)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString image = make(QStringLiteral("t.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("NOW")});
    QByteArray disc = testutil::readFile(image);
    const std::uint32_t table = static_cast<std::uint32_t>(disc.size() / 2048) + 2;
    disc.resize(qsizetype(table) * 2048, 0);
    QByteArray t(3 * 2048, 0);
    // The table's head record, then a record holding a copy of the primary
    // descriptor (renamed), crossing into the table's second sector.
    t.replace(0, 8, "CSMVPSMV");
    t[8] = 16;
    QByteArray record(2064, 0);
    record.replace(5, 3, "CES");
    record[8] = static_cast<char>(2064 & 0xFF);
    record[9] = static_cast<char>(2064 >> 8);
    record[12] = 20;
    QByteArray pvd = disc.mid(16 * 2048, 2048);
    pvd.replace(40, 32, QByteArray("EARLIER").leftJustified(32, ' '));
    record.replace(16, 2048, pvd);
    t.replace(16, record.size(), record);
    disc += t;

    OpticalDriveNode node;
    node.SessionCount = 1;
    node.DiscType = 2;
    node.ReadMethod = 2;
    node.DiscSectors = static_cast<std::uint64_t>(disc.size() / 2048);
    node.SessionTableFound = 1;
    node.SessionTableSector = table;
    OpticalSessionRecord s;
    s.SessionNumber = 1;
    s.SectorMode = 1;
    s.HasIso = 1;
    s.PvdCount = 1;
    s.PvdSectors[0] = 16;
    s.EndSector = static_cast<std::uint32_t>(node.DiscSectors);
    OpticalTrackEntry track;
    track.TrackNumber = 1, track.Mode = 1, track.Readable = 1, track.SectorCount = s.EndSector;
    s.TrackEntries = {track};
    node.SessionList = {s};
    platform::EmulatedDisc d;
    d.imageData = disc;
    d.tracks = {platform::emulatedTrack(1, 0, s.EndSector, platform::EmulatedFrame::Cooked)};

    OpticalRecorder sink;
    CDFilesys scanner;
    scanner.setSink(&sink);
    GlobalAppInstance().scan.StopRequested = 0;
    scanner.setDrive(&node, std::make_unique<platform::EmulatedMmcDevice>(std::move(d)));
    scanner.SearchCriticalInformation();
    const auto paths = sink.paths();
    const auto has = [&](const QString& p) { return std::find(paths.begin(), paths.end(), p) != paths.end(); };
    EXPECT_TRUE(has(QStringLiteral("Session 1/Track 1/NOW [ISO]/README.TXT")));
    EXPECT_TRUE(has(QStringLiteral("Session 1/Track 1/EARLIER [Old] [ISO]/README.TXT")));
    EXPECT_TRUE(has(QStringLiteral("Session 1/Track 1/EARLIER [Old] [ISO]/DOCUMENT/A_LONG_D/SOME_LON.BIN")));
    EXPECT_EQ(scanner.SessionTableCopies.size(), 2u);
}

} // namespace

namespace {

TEST_F(OpticalScan, DeepDirectoriesShowWhereTheyWerePutIn)
{
    QDR_REQUIRE_TOOL("genisoimage");
    // genisoimage moves directories below the eighth level to rr_moved and
    // links them from their place by Rock Ridge entries.
    const QString deep = QStringLiteral("l1/l2/l3/l4/l5/l6/l7/l8/l9/l10");
    QDir().mkpath(src + u'/' + deep);
    ASSERT_TRUE(testutil::writeFile(src + u'/' + deep + QStringLiteral("/bottom.txt"), "bottom\n"));
    const QString image = make(QStringLiteral("d.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("DEEP")});
    const auto scan = scanImage(image);
    const QString rr = QStringLiteral("Session 1/Track 1/DEEP [RockRidge]/");
    EXPECT_TRUE(scan->has(rr + deep + QStringLiteral("/bottom.txt")));
    EXPECT_TRUE(scan->byPath.at(rr + QStringLiteral("l1/l2/l3/l4/l5/l6/l7/l8")).isFolder());
    EXPECT_TRUE(scan->under(rr + QStringLiteral("rr_moved")).isEmpty());
    // The plain names show the disc's own layout.
    EXPECT_TRUE(scan->has(QStringLiteral("Session 1/Track 1/DEEP [ISO]/RR_MOVED/L8/L9/L10/BOTTOM.TXT")));
    // Every file put in, once, with its size.
    for (const auto& [name, data] : files)
        EXPECT_EQ(scan->byPath.at(rr + name).size, std::uint64_t(data.size())) << name.toStdString();
}

// What a scan of `image` reported besides its entries: the progress values,
// the "<n> Entries Found" texts and the found totals at its end.
struct Reports {
    std::vector<ulong> progress;
    std::vector<ulong> maxima;
    std::vector<QString> found;
    std::uint32_t entries = 0, files = 0, folders = 0, position = 0;
    std::uint64_t bytes = 0;
};

std::unique_ptr<Scan> scanReporting(const QString& image, Reports& reports)
{
    auto scan = scanWith(emulatedOpticalDriveSource({image}), [&reports](CDFilesys& scanner) {
        QObject::connect(&scanner, &CDFilesys::SetProgressValue,
                         [&reports](ulong v) { reports.progress.push_back(v); });
        QObject::connect(&scanner, &CDFilesys::SetMaxProgressValue,
                         [&reports](ulong v) { reports.maxima.push_back(v); });
        QObject::connect(&scanner, &CDFilesys::ProcessInfo, [&reports](const QString& m) {
            if (m.endsWith(QLatin1String(" Entries Found")))
                reports.found.push_back(m);
        });
        scanner.Init();
    });
    const ScanState& state = GlobalAppInstance().scan;
    reports.entries = state.FoundEntryCount.load();
    reports.files = state.FoundFileCount.load();
    reports.folders = state.FoundFolderCount.load();
    reports.position = state.ProgressPosition.load();
    reports.bytes = state.FoundBytes.load();
    return scan;
}

// The totals agree with what the sink was handed, every folder comes before
// what it holds, and the last texts name the totals.
void expectConsistentReports(const Scan& scan, const Reports& reports)
{
    std::set<std::uint32_t> listed;
    // The drive's root counts as a folder; sessions, tracks and volumes too.
    std::uint32_t files = 0, folders = 1;
    std::uint64_t bytes = 0;
    for (const OpticalRecorder::Item& item : scan.sink.items) {
        if (item.record.id >= 500) {
            EXPECT_TRUE(item.record.parentId < 500 || listed.count(item.record.parentId)) << item.name.toStdString();
        }
        (item.record.isFolder() ? folders : files)++;
        if (!item.record.isFolder())
            bytes += item.record.size;
        listed.insert(item.record.id);
    }
    EXPECT_EQ(reports.files, files);
    EXPECT_EQ(reports.folders, folders);
    EXPECT_EQ(reports.entries, files + folders);
    EXPECT_EQ(reports.bytes, bytes);
    ASSERT_FALSE(reports.found.empty());
    EXPECT_EQ(reports.found.back(), QString::number(reports.entries) + QStringLiteral(" Entries Found"));
    ASSERT_FALSE(reports.progress.empty());
    EXPECT_EQ(reports.progress.back(), ulong{reports.position});
    // The figure grows with the entries, never passes its maximum and shows
    // it when the listing has ended.
    ASSERT_FALSE(reports.maxima.empty());
    EXPECT_EQ(reports.progress.back(), reports.maxima.back());
    for (std::size_t i = 0; i < reports.progress.size(); ++i) {
        EXPECT_LE(reports.progress[i], reports.maxima.back()) << i;
        if (i > 0) {
            EXPECT_GE(reports.progress[i], reports.progress[i - 1]) << i;
        }
    }
    // The counts only grow.
    for (std::size_t i = 1; i < reports.found.size(); ++i)
        EXPECT_LT(reports.found[i - 1].split(u' ').front().toUInt(), reports.found[i].split(u' ').front().toUInt());
}

TEST_F(OpticalScan, ManyEntriesAreCountedAndReportedWhole)
{
    QDR_REQUIRE_TOOL("genisoimage");
    // More entries in one directory, and in one walk, than are handed over
    // at once; a folder among them.
    for (int f = 0; f < 3; ++f) {
        const QString folder = src + QStringLiteral("/many %1").arg(f);
        QDir().mkpath(folder + QStringLiteral("/inner"));
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(testutil::writeFile(folder + QStringLiteral("/file number %1.txt").arg(i),
                                            QByteArray(i % 7, 'm')));
    }
    const QString image = make(QStringLiteral("m.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-V"),
                                QStringLiteral("MANY")});
    Reports reports;
    const auto scan = scanReporting(image, reports);
    const QString rr = QStringLiteral("Session 1/Track 1/MANY [RockRidge]/");
    for (int f = 0; f < 3; ++f) {
        const QString folder = rr + QStringLiteral("many %1").arg(f);
        EXPECT_EQ(scan->under(folder, true, false).size(), 400) << f;
        EXPECT_TRUE(scan->byPath.at(folder + QStringLiteral("/inner")).isFolder());
        EXPECT_EQ(scan->byPath.at(folder + QStringLiteral("/file number 6.txt")).size, 6u);
    }
    // Both volumes list everything once: the plain names and the Rock Ridge ones.
    EXPECT_EQ(scan->under(QStringLiteral("Session 1/Track 1/MANY [ISO]")).size(),
              scan->under(QStringLiteral("Session 1/Track 1/MANY [RockRidge]")).size());
    expectConsistentReports(*scan, reports);
}

TEST_F(OpticalScan, DiscCutShortIsListedAsFarAsItGoes)
{
    QDR_REQUIRE_TOOL("genisoimage");
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/Documents/note %1.txt").arg(i), "n"));
    const QString image = make(QStringLiteral("cut.iso"), QStringLiteral("genisoimage"),
                               {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-V"),
                                QStringLiteral("CUT")});
    const QByteArray bytes = testutil::readFile(image);
    const std::uint32_t root = extentAt(bytes, 16 * 2048 + 156);
    const qint64 docs = findRecord(bytes, root, "DOCUMENT");
    ASSERT_GT(docs, 0);
    const std::uint32_t docsExtent = extentAt(bytes, docs);
    // Cut inside the root, after it, in the middle of a directory of many
    // sectors, after the directories, and in the file data.
    const struct {
        qint64 sectors;
        bool rootListed;
    } cuts[] = {
        {root, false},
        {root + 1, true},
        {docsExtent + 2, true},
        {docsExtent + 8, true},
        {bytes.size() / 2048 - 20, true},
    };
    for (const auto& cut : cuts) {
        const QString cutImage = dir.filePath(QStringLiteral("cut-%1.iso").arg(cut.sectors));
        ASSERT_TRUE(testutil::writeFile(cutImage, bytes.left(cut.sectors * 2048)));
        Reports reports;
        const auto scan = scanReporting(cutImage, reports);
        const QString at = QStringLiteral("cut at sector ") + QString::number(cut.sectors);
        if (cut.rootListed) {
            EXPECT_TRUE(scan->has(QStringLiteral("Session 1/Track 1/CUT [ISO]/README.TXT"))) << at.toStdString();
        }
        if (!reports.found.empty())
            expectConsistentReports(*scan, reports);
    }
}

} // namespace

// A file of 4.3 GB (sparse, with random blocks at its start, middle and end)
// next to the small files, on an ISO level 3 disc by xorriso: recorded in two
// extents, listed once with its whole size and read back byte for byte; when
// its second extent is moved away from its first, that extent's run names
// where it now lies. The disc image is
// made sparse as soon as it is written; what is read back is compared with
// the file where the file holds data and with zeros elsewhere, so that no
// second copy of 4 GB is written or read.
TEST_F(OpticalScan, FileOfSeveralExtentsIsOneFileReadInOrder)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("fallocate");
    constexpr qint64 kSize = 4'300'000'000;
    constexpr qint64 kBlock = 65536;
    const std::vector<qint64> dataAt = {0, 2'000'000'000, kSize - kBlock};
    std::vector<QByteArray> blocks;
    {
        QFile big(src + QStringLiteral("/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kSize));
        for (std::size_t i = 0; i < dataAt.size(); ++i) {
            blocks.push_back(randomBytes(int(kBlock)));
            std::reverse(blocks.back().begin() + qsizetype(i), blocks.back().end());
            ASSERT_TRUE(big.seek(dataAt[i]));
            ASSERT_EQ(big.write(blocks.back()), kBlock);
        }
    }
    const QString image = dir.filePath(QStringLiteral("big.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-iso-level"), QStringLiteral("3"), QStringLiteral("-R"),
                             QStringLiteral("-J"), QStringLiteral("-V"), QStringLiteral("BIG"), QStringLiteral("-o"),
                             image, src},
                            &log),
              0)
        << log.constData();
    QFile::remove(src + QStringLiteral("/big.bin"));
    ASSERT_EQ(testutil::run(QStringLiteral("fallocate"), {QStringLiteral("--dig-holes"), image}), 0);

    // What a read of the big file hands over, checked as it comes: against
    // the blocks written where they lie, against zeros elsewhere; `at` is
    // where in the file the read starts.
    struct Check {
        qint64 at = 0;
        bool same = true;
    };
    const QByteArray zeros(1 << 20, 0);
    const auto readBack = [&](CDFilesys& scanner, FoundEntryRecord entry, Check& check) {
        return scanner.StreamRecoveredFile(entry, entry.size, [&](const std::uint8_t* p, std::size_t n) {
            for (std::size_t done = 0; done < n && check.same;) {
                const qint64 at = check.at + qint64(done);
                // The next block boundary bounds this step.
                qint64 step = qint64(n - done);
                bool inData = false;
                for (std::size_t i = 0; i < dataAt.size(); ++i) {
                    if (at >= dataAt[i] && at < dataAt[i] + kBlock) {
                        step = std::min(step, dataAt[i] + kBlock - at);
                        check.same = std::memcmp(p + done, blocks[i].constData() + (at - dataAt[i]), step) == 0;
                        inData = true;
                    } else if (at < dataAt[i]) {
                        step = std::min(step, dataAt[i] - at);
                    }
                }
                if (!inData) {
                    step = std::min<qint64>(step, zeros.size());
                    check.same = std::memcmp(p + done, zeros.constData(), std::size_t(step)) == 0;
                }
                done += std::size_t(step);
            }
            check.at += qint64(n);
            return check.same;
        }, {});
    };

    struct Case {
        const char* what;
        bool moveSecondExtent;
    } cases[] = {{"extents one after the other", false}, {"second extent moved past the end", true}};
    // Where the first scan found the second extent, and the first's length.
    std::uint32_t second = 0, movedTo = 0;
    std::uint64_t firstLength = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.moveSecondExtent) {
            // Every record of the second part (ISO and Joliet) names a copy
            // of its data appended to the image; its old place is zeroed.
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const QByteArray head = f.read(64 * 2048);
            ASSERT_NE(second, 0u);
            const qint64 length = kSize - qint64(firstLength);
            const std::uint32_t moved = std::uint32_t(f.size() / 2048);
            int patched = 0;
            for (qint64 at = head.indexOf(both32(second)); at >= 2; at = head.indexOf(both32(second), at + 1)) {
                ASSERT_TRUE(f.seek(at));
                ASSERT_EQ(f.write(both32(moved)), 8);
                ++patched;
            }
            ASSERT_GE(patched, 2);
            ASSERT_TRUE(f.seek(qint64(second) * 2048));
            const QByteArray data = f.read(length);
            ASSERT_EQ(data.size(), length);
            ASSERT_TRUE(f.seek(qint64(second) * 2048));
            ASSERT_EQ(f.write(QByteArray(length, 0)), length);
            ASSERT_TRUE(f.seek(qint64(moved) * 2048));
            ASSERT_EQ(f.write(data + QByteArray(int(-length & 2047), 0)), (length + 2047) / 2048 * 2048);
            movedTo = moved;
        }
        const auto scan = scanImage(image);
        for (const char* volume : {"BIG [RockRidge]", "BIG [Joliet]", "BIG [ISO]"}) {
            SCOPED_TRACE(volume);
            const QString folder = QStringLiteral("Session 1/Track 1/") + QLatin1String(volume);
            ASSERT_TRUE(scan->has(folder));
            const QString name = QLatin1String(volume).contains(QLatin1String("ISO")) ? QStringLiteral("BIG.BIN")
                                                                                      : QStringLiteral("big.bin");
            const QStringList listed = scan->under(folder, true, false);
            EXPECT_EQ(listed.count(name), 1) << listed.join(u' ').toStdString();
            EXPECT_EQ(listed.size(), qsizetype(files.size() + 1));
            const FoundEntryRecord entry = scan->byPath.at(folder + u'/' + name);
            EXPECT_EQ(entry.size, std::uint64_t(kSize));
            ASSERT_TRUE(scan->scanner->FileRuns.count(entry.id));
            const auto& runs = scan->scanner->FileRuns.at(entry.id);
            ASSERT_EQ(runs.size(), 2u);
            EXPECT_EQ(runs[0].byte, entry.startLocation * 2048);
            if (!c.moveSecondExtent) {
                second = std::uint32_t(runs[1].byte / 2048);
                firstLength = runs[0].length;
            }
        }
        // The small files beside it read back whole.
        const QString rr = QStringLiteral("Session 1/Track 1/BIG [RockRidge]");
        for (const auto& [name, data] : files) {
            FoundEntryRecord entry = scan->byPath.at(rr + u'/' + name);
            QByteArray got;
            scan->scanner->StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
                got.append(reinterpret_cast<const char*>(p), qsizetype(n));
                return true;
            });
            EXPECT_EQ(got, data) << name.toStdString();
        }
        FoundEntryRecord big = scan->byPath.at(rr + QStringLiteral("/big.bin"));
        Check check;
        if (c.moveSecondExtent) {
            // The second run names the data where it now lies: read alone,
            // it is the file's tail.
            auto& runs = scan->scanner->FileRuns.at(big.id);
            ASSERT_EQ(runs.size(), 2u);
            runs.erase(runs.begin());
            EXPECT_EQ(runs.front().byte, std::uint64_t(movedTo) * 2048);
            check.at = kSize - qint64(runs.front().length);
            big.size = runs.front().length;
        }
        const FileDataStatus st = readBack(*scan->scanner, big, check);
        EXPECT_TRUE(check.same) << "first difference near byte " << check.at;
        EXPECT_TRUE(st.complete());
        EXPECT_EQ(check.at, kSize);
        EXPECT_EQ(st.bytes, big.size);
    }
    QFile::remove(image);
}
