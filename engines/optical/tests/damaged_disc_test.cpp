// Damaged discs through the emulated drive: discs made by genisoimage whose
// primary descriptor, root directory or path tables cannot be read, a disc
// whose table of contents cannot be read (copied into the run's private
// folder, then searched), and an audio disc of sox tones.
#include "engines/optical/cd_filesys.h"
#include "engines/optical/tests/optical_recorder.h"
#include "engines/optical/tests/sox_audio_disc.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/unreadable_ranges.h"
#include "platform/emulated_mmc_device.h"
#include "platform/process_launcher.h"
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

std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData() + at);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Result {
    OpticalRecorder sink;
    std::vector<QString> paths;
    std::vector<QString> messages;
    // The command blocks the drive received, in order.
    std::vector<std::vector<std::uint8_t>> commands;
    bool has(const QString& p) const { return std::find(paths.begin(), paths.end(), p) != paths.end(); }
    bool said(const QString& m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }
    // The path of the first item named `name`.
    QString pathOf(const QString& name) const
    {
        for (std::size_t i = 0; i < sink.items.size(); ++i)
            if (sink.items[i].name == name)
                return paths[i];
        return QString();
    }
};

void collect(CDFilesys& scanner, Result& r)
{
    QObject::connect(&scanner, &CDFilesys::ProcessInfo, [&r](const QString& m) { r.messages.push_back(m); });
}

class DamagedDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDR_REQUIRE_TOOL("genisoimage");
        const QString src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(src + QStringLiteral("/DOCS/DEEPER"));
        QDir().mkpath(src + QStringLiteral("/PICS"));
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/README.TXT"), "hello\n"));
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/DOCS/REPORT.TXT"), QByteArray(70000, 'r')));
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/DOCS/DEEPER/BOTTOM.TXT"), "bottom\n"));
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/PICS/ONE.DAT"), QByteArray(5000, 'p')));
        const QString out = dir.filePath(QStringLiteral("d.iso"));
        QByteArray log;
        ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                                {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("DAMAGED"),
                                 QStringLiteral("-o"), out, src},
                                &log),
                  0)
            << log.constData();
        take(testutil::readFile(out));
    }

    // The disc to scan, with the places of its root and path tables.
    void take(const QByteArray& image)
    {
        disc = image;
        const qsizetype pvd = 16 * 2048;
        root = le32(disc, pvd + 156 + 2);
        lTable = le32(disc, pvd + 140);
        mTable = be32(disc, pvd + 148);
        sectors = static_cast<std::uint32_t>(disc.size() / 2048);
    }

    // Scans the disc with a drive inventory as discovery makes it for a
    // plain ISO 9660 disc, with `failed` sectors unreadable.
    void scan(Result& r, std::set<std::uint32_t> failed)
    {
        OpticalDriveNode node;
        node.SessionCount = 1;
        node.DiscType = 2;
        node.ReadMethod = 2;
        node.DiscSectors = sectors;
        OpticalSessionRecord s;
        s.SessionNumber = 1;
        s.SectorMode = 1;
        s.HasIso = 1;
        s.PvdCount = 1;
        s.PvdSectors[0] = 16;
        s.EndSector = sectors;
        s.SectorCount = sectors;
        OpticalTrackEntry track;
        track.TrackNumber = 1, track.Mode = 1, track.Readable = 1, track.SectorCount = sectors;
        s.TrackEntries = {track};
        node.SessionList = {s};
        platform::EmulatedDisc d;
        d.imageData = disc;
        d.tracks = {platform::emulatedTrack(1, 0, sectors, platform::EmulatedFrame::Cooked)};
        d.failedSectors = std::move(failed);
        CDFilesys scanner;
        scanner.setSink(&r.sink);
        collect(scanner, r);
        GlobalAppInstance().scan.StopRequested = 0;
        auto device = std::make_unique<platform::EmulatedMmcDevice>(std::move(d));
        const platform::EmulatedMmcDevice* drive = device.get();
        scanner.setDrive(&node, std::move(device));
        scanner.SearchCriticalInformation();
        r.paths = r.sink.paths();
        r.commands = drive->commands();
    }

    QTemporaryDir dir;
    QByteArray disc;
    std::uint32_t root = 0, lTable = 0, mTable = 0, sectors = 0;
};

TEST_F(DamagedDisc, UnreadablePrimaryDescriptorIsFoundByTheRootSearch)
{
    struct Case {
        const char* what;
        bool rootReadable;
    } cases[] = {{"root directory found", true}, {"only the path tables found", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r;
        std::set<std::uint32_t> failed{16};
        if (!c.rootReadable)
            failed.insert(root);
        scan(r, failed);
        EXPECT_TRUE(r.said(QStringLiteral("PVD Disk Read Error on sector no 16")));
        const QString volume = QStringLiteral("Session 1/Track 1/ISO 9660 [ISO]");
        EXPECT_TRUE(r.has(volume + QStringLiteral("/DOCS/DEEPER/BOTTOM.TXT")));
        EXPECT_TRUE(r.has(volume + QStringLiteral("/PICS/ONE.DAT")));
        // Files of the root itself are in the root only.
        EXPECT_EQ(r.has(volume + QStringLiteral("/README.TXT")), c.rootReadable);
    }
}

TEST_F(DamagedDisc, UnreadableRootGivesLostFolderWithDirectoryStarts)
{
    Result r;
    scan(r, {root, lTable, lTable + 1, mTable, mTable + 1});
    const QString lost = r.pathOf(QStringLiteral("ISO 9660 Lost Folder"));
    ASSERT_FALSE(lost.isEmpty());
    // One folder per directory start that no tree reached, each with its
    // subtree; what a subtree listed is not found again.
    QStringList dirs;
    for (std::size_t i = 0; i < r.sink.items.size(); ++i)
        if (r.sink.items[i].name.startsWith(QStringLiteral("DIR_")))
            dirs << r.paths[i];
    ASSERT_EQ(dirs.size(), 2) << dirs.join(u' ').toStdString();
    QString docs, pics;
    for (const QString& d : dirs) {
        EXPECT_TRUE(d.startsWith(lost + u'/')) << d.toStdString();
        (r.has(d + QStringLiteral("/DEEPER/BOTTOM.TXT")) ? docs : pics) = d;
    }
    EXPECT_FALSE(docs.isEmpty());
    EXPECT_TRUE(r.has(docs + QStringLiteral("/REPORT.TXT")));
    // The lost folder carries the tag of its name set.
    for (const auto& item : r.sink.items) {
        if (item.name == QLatin1String("ISO 9660 Lost Folder")) {
            EXPECT_EQ(item.record.kindBits & 0x0F, 1);
        }
    }
    EXPECT_TRUE(r.has(pics + QStringLiteral("/ONE.DAT")));
    // The folder is named by its sector.
    for (const auto& item : r.sink.items) {
        if (item.name.startsWith(QStringLiteral("DIR_"))) {
            EXPECT_EQ(item.name, QStringLiteral("DIR_") + QString::number(item.record.startLocation));
        }
    }
    // The lost folder and all it lists carry the disc's one session.
    for (std::size_t i = 0; i < r.sink.items.size(); ++i)
        if (r.paths[i].startsWith(lost)) {
            EXPECT_EQ(r.sink.items[i].record.opticalSession, 1) << r.paths[i].toStdString();
        }
}

// A directory whose sector cannot be read is listed flagged as partly
// unreadable and counted, the others not; a root that cannot be read flags
// its volume item.
// A Rock Ridge disc is listed twice, with its plain names and then with its
// Rock Ridge names: the second listing takes the directories the first read
// whole from it instead of reading them again, and lists the same entries.
TEST_F(DamagedDisc, RockRidgeListingTakesTheDirectoriesThePlainListingRead)
{
    const QString rr = dir.filePath(QStringLiteral("rr.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("DAMAGED"),
                             QStringLiteral("-o"), rr, dir.filePath(QStringLiteral("src"))},
                            &log),
              0)
        << log.constData();
    take(testutil::readFile(rr));
    Result r;
    scan(r, {});
    const QString iso = QStringLiteral("Session 1/Track 1/DAMAGED [ISO]");
    const QString rock = QStringLiteral("Session 1/Track 1/DAMAGED [RockRidge]");
    std::vector<QString> plain, named;
    for (const QString& p : r.paths) {
        if (p.startsWith(iso + u'/'))
            plain.push_back(p.mid(iso.size()));
        else if (p.startsWith(rock + u'/'))
            named.push_back(p.mid(rock.size()));
    }
    EXPECT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain, named);
    // READ (10) commands that start at `sector`.
    const auto readsAt = [&r](std::uint32_t sector) {
        return std::count_if(r.commands.begin(), r.commands.end(), [sector](const std::vector<std::uint8_t>& cdb) {
            return cdb.size() >= 6 && cdb[0] == 0x28 &&
                   (std::uint32_t{cdb[2]} << 24 | std::uint32_t{cdb[3]} << 16 | std::uint32_t{cdb[4]} << 8 | cdb[5]) ==
                       sector;
        });
    };
    std::set<std::uint32_t> folders;
    for (const auto& item : r.sink.items)
        if (item.record.isFolder() && item.record.startLocation > root)
            folders.insert(static_cast<std::uint32_t>(item.record.startLocation));
    ASSERT_EQ(folders.size(), 3u);   // DOCS, DOCS/DEEPER, PICS
    for (const std::uint32_t folder : folders)
        EXPECT_EQ(readsAt(folder), 1) << folder;
}

// A Rock Ridge disc keeps its Rock Ridge names where a folder's records, or
// the root's, cannot be read: the Rock Ridge listing lists what the plain
// one lists, the folders found by the lost-directory search under a lost
// folder of its own tag, and the root's folders from the path table.
TEST_F(DamagedDisc, RockRidgeNamesOutliveAnUnreadableRootOrFolder)
{
    const QString src = dir.filePath(QStringLiteral("named"));
    QDir().mkpath(src + QStringLiteral("/Docs/deeper"));
    QDir().mkpath(src + QStringLiteral("/pics"));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/read me.txt"), "hello\n"));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/Docs/report.txt"), "report\n"));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/Docs/deeper/bottom file.txt"), "bottom\n"));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/pics/one.dat"), "one\n"));
    const QString out = dir.filePath(QStringLiteral("named.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("NAMED"),
                             QStringLiteral("-o"), out, src}),
              0);
    take(testutil::readFile(out));
    // The folders' sectors, by their path table names.
    std::map<QByteArray, std::uint32_t> folders;
    for (qsizetype at = lTable * 2048; std::uint8_t(disc[at]) != 0;) {
        const std::uint8_t length = std::uint8_t(disc[at]);
        folders[disc.mid(at + 8, length)] = le32(disc, at + 2);
        at += 8 + length + (length & 1);
    }
    ASSERT_TRUE(folders.count("DOCS") && folders.count("DEEPER") && folders.count("PICS"));
    const QString rr = QStringLiteral("Session 1/Track 1/NAMED [RockRidge]");
    const QString lost = QStringLiteral("Session 1/Track 1/ISO 9660 Lost Folder [RockRidge]");
    const QString deeper = QStringLiteral("DIR_%1").arg(folders["DEEPER"]), docs = QStringLiteral("DIR_%1").arg(folders["DOCS"]);
    const struct {
        const char* what;
        std::set<std::uint32_t> failed;
        QStringList listed;
        QString flagged;
    } cases[] = {
        {"a folder", {folders["DOCS"]},
         {rr + QStringLiteral("/read me.txt"), rr + QStringLiteral("/pics/one.dat"),
          lost + u'/' + deeper + QStringLiteral("/bottom file.txt")},
         rr + QStringLiteral("/Docs")},
        {"the root", {root},
         {rr + QStringLiteral("/DOCS/report.txt"), rr + QStringLiteral("/DOCS/deeper/bottom file.txt"),
          rr + QStringLiteral("/PICS/one.dat")},
         rr},
        {"the root and the path tables", {root, lTable, mTable},
         {lost + u'/' + docs + QStringLiteral("/report.txt"), lost + u'/' + docs + QStringLiteral("/deeper/bottom file.txt")},
         rr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result r;
        scan(r, c.failed);
        for (const QString& p : c.listed)
            EXPECT_TRUE(r.has(p)) << p.toStdString();
        const auto flagged = std::find(r.paths.begin(), r.paths.end(), c.flagged);
        ASSERT_NE(flagged, r.paths.end());
        EXPECT_TRUE(r.sink.items[std::size_t(flagged - r.paths.begin())].record.flags & kEntryPartlyUnreadable);
        // Each lost folder carries the kind of its listing's volume item.
        for (std::size_t i = 0; i < r.sink.items.size(); ++i) {
            if (r.sink.items[i].name == QLatin1String("ISO 9660 Lost Folder")) {
                EXPECT_EQ(r.sink.items[i].record.kindBits & 0x0F, r.paths[i].endsWith(QLatin1String("[RockRidge]")) ? 4 : 1);
            }
        }
    }
}

TEST_F(DamagedDisc, DirectoriesAndRootsWhoseRecordsAreLostAreFlagged)
{
    // DOCS is the path table's second record (after the root's).
    const qsizetype second = lTable * 2048 + 8 + 1 + 1;   // the root's name is one byte, padded to even
    ASSERT_EQ(disc.mid(second + 8, 4), QByteArray("DOCS"));
    const std::uint32_t docs = le32(disc, second + 2);
    struct Case {
        const char* what;
        std::uint32_t failed;
        const char* flagged;   // the one item flagged; null: the volume item
    } cases[] = {{"a folder", docs, "DOCS"}, {"the root", root, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalAppInstance().scan.PartlyUnreadableCount = 0;
        Result r;
        scan(r, {c.failed});
        std::vector<QString> flagged;
        for (const auto& item : r.sink.items)
            if (item.record.flags & kEntryPartlyUnreadable)
                flagged.push_back(item.name);
        ASSERT_EQ(flagged.size(), 1u);
        if (c.flagged) {
            EXPECT_EQ(flagged.front(), QLatin1String(c.flagged));
            const QString volume = r.pathOf(QStringLiteral("DOCS")).section(u'/', 0, -2);
            EXPECT_TRUE(r.has(volume + QStringLiteral("/README.TXT")));
            EXPECT_TRUE(r.has(volume + QStringLiteral("/PICS/ONE.DAT")));
            EXPECT_FALSE(r.has(volume + QStringLiteral("/DOCS/REPORT.TXT")));
        } else {
            EXPECT_EQ(r.pathOf(flagged.front()), QStringLiteral("Session 1/Track 1/") + flagged.front() + QStringLiteral(" [ISO]"));
        }
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
    }
    GlobalAppInstance().scan.PartlyUnreadableCount = 0;
}

// A directory start found by the lost-directory search (the root and the
// path tables cannot be read) whose later sector cannot be read is listed
// flagged and counted, with the records of its readable sector; the sector
// is recorded as unreadable.
TEST_F(DamagedDisc, LostDirectoryWithAnUnreadableSectorIsFlagged)
{
    const QString src = dir.filePath(QStringLiteral("many"));
    QDir().mkpath(src + QStringLiteral("/MANY"));
    // Records of 60 files take two sectors.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/MANY/FILE%1.TXT").arg(i, 3, 10, QLatin1Char('0')),
                                        QByteArray::number(i)));
    const QString out = dir.filePath(QStringLiteral("many.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("MANY"), QStringLiteral("-o"),
                             out, src}),
              0);
    take(testutil::readFile(out));
    const qsizetype second = lTable * 2048 + 8 + 1 + 1;
    ASSERT_EQ(disc.mid(second + 8, 4), QByteArray("MANY"));
    const std::uint32_t many = le32(disc, second + 2);
    GlobalAppInstance().scan.PartlyUnreadableCount = 0;
    UnreadableRanges record;
    Result r;
    {
        UnreadableRangeScope scope(&record);
        scan(r, {root, lTable, lTable + 1, mTable, mTable + 1, many + 1});
    }
    const QString lost = r.pathOf(QStringLiteral("DIR_") + QString::number(many));
    ASSERT_FALSE(lost.isEmpty());
    std::vector<QString> flagged;
    for (std::size_t i = 0; i < r.sink.items.size(); ++i)
        if (r.sink.items[i].record.flags & kEntryPartlyUnreadable)
            flagged.push_back(r.paths[i]);
    // The volume item too: its root could not be read.
    EXPECT_EQ(flagged, (std::vector<QString>{QStringLiteral("Session 1/Track 1/MANY [ISO]"), lost}));
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 2u);
    EXPECT_TRUE(r.has(lost + QStringLiteral("/FILE000.TXT")));
    const auto under = std::count_if(r.paths.begin(), r.paths.end(), [&](const QString& p) { return p.startsWith(lost + u'/'); });
    EXPECT_GT(under, 10);
    EXPECT_LT(under, 60);
    // The directory's lost sector is among the ranges recorded.
    const auto ranges = record.ranges();
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), UnreadableRange{std::uint64_t{many + 1} * 4, 4}), ranges.end());
    GlobalAppInstance().scan.PartlyUnreadableCount = 0;
}

// A root that cannot be read: the folders its path table names are read
// whole, a folder of 2,000 files with all its records, and one whose later
// sector cannot be read is flagged with the records of the others.
TEST_F(DamagedDisc, FoldersOfALostRootAreReadWhole)
{
    const QString src = dir.filePath(QStringLiteral("used"));
    QDir().mkpath(src + QStringLiteral("/BIG"));
    QDir().mkpath(src + QStringLiteral("/SMALL"));
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/BIG/F%1.TXT").arg(i, 4, 10, QLatin1Char('0')),
                                        QByteArray::number(i)));
    ASSERT_TRUE(testutil::writeFile(src + QStringLiteral("/SMALL/ONE.TXT"), "one\n"));
    const QString out = dir.filePath(QStringLiteral("used.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("USED"), QStringLiteral("-o"), out, src}),
              0);
    take(testutil::readFile(out));
    const qsizetype second = lTable * 2048 + 8 + 1 + 1;
    ASSERT_EQ(disc.mid(second + 8, 3), QByteArray("BIG"));
    const std::uint32_t big = le32(disc, second + 2);
    const QString volume = QStringLiteral("Session 1/Track 1/USED [ISO]");
    const auto files = [&](const Result& r) {
        return std::count_if(r.paths.begin(), r.paths.end(),
                             [&](const QString& p) { return p.startsWith(volume + QStringLiteral("/BIG/F")); });
    };
    {
        Result r;
        scan(r, {root});
        EXPECT_EQ(files(r), 2000);
        EXPECT_TRUE(r.has(volume + QStringLiteral("/SMALL/ONE.TXT")));
        EXPECT_FALSE(r.sink.items[std::size_t(std::find(r.paths.begin(), r.paths.end(), volume + QStringLiteral("/BIG")) -
                                              r.paths.begin())]
                         .record.flags &
                     kEntryPartlyUnreadable);
    }
    {
        Result r;
        scan(r, {root, big + 3});
        EXPECT_GT(files(r), 1000);
        EXPECT_LT(files(r), 2000);
        const auto at = std::find(r.paths.begin(), r.paths.end(), volume + QStringLiteral("/BIG"));
        ASSERT_NE(at, r.paths.end());
        EXPECT_TRUE(r.sink.items[std::size_t(at - r.paths.begin())].record.flags & kEntryPartlyUnreadable);
    }
}

TEST_F(DamagedDisc, UnreadableTocIsCopiedPastBadSectorsThenSearched)
{
    // The last sector holds file data only.
    const std::uint32_t bad = sectors - 1;
    OpticalDriveSource source;
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-no-toc");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    const QByteArray image = disc;
    const std::uint32_t n = sectors;
    source.open = [image, n, bad](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        platform::EmulatedDisc d;
        d.imageData = image;
        d.tracks = {platform::emulatedTrack(1, 0, n, platform::EmulatedFrame::Cooked)};
        d.tocFails = true;
        d.failedSectors = {bad};
        return std::make_unique<platform::EmulatedMmcDevice>(std::move(d), path);
    };
    opticalDriveSource() = std::move(source);
    CCDInfo info;
    info.EnumerateOpticalDrives();
    ASSERT_FALSE(info.drives.empty());
    OpticalDriveNode* node = info.drives.front().get();
    ASSERT_EQ(node->TocUnreadable, 1u);
    info.CurrentNode = node;
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    app.scan.StopRequested = 0;

    Result r;
    CDFilesys scanner;
    scanner.setSink(&r.sink);
    collect(scanner, r);
    scanner.SelectCurrentDrive(0);
    scanner.ScanDisc();
    r.paths = r.sink.paths();

    // The copy: in the private folder, whole, the bad sector zero-filled
    // and counted.
    const QString copy = scanner.RawImagePath;
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(platform::runTempDir()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(copy).size(), qint64(sectors) * 2048);
    EXPECT_EQ(scanner.UnreadableCopySectors, 1u);
    EXPECT_TRUE(r.said(QStringLiteral("1 unreadable sectors of the disc were copied as zeros")));
    QByteArray expected = disc;
    expected.replace(qsizetype(bad) * 2048, 2048, QByteArray(2048, 0));
    EXPECT_TRUE(testutil::readFile(copy) == expected);
    EXPECT_EQ(node->ImagePath, copy);
    // The sector pass lists what it finds.
    EXPECT_TRUE(r.has(QStringLiteral("Session 1/Track 1/ISO 9660 [ISO]/DOCS/DEEPER/BOTTOM.TXT")));
    EXPECT_TRUE(r.has(QStringLiteral("Session 1/Track 1/ISO 9660 [ISO]/README.TXT")));

    // Only that file goes at the end.
    const QString neighbour = QFileInfo(copy).absolutePath() + QStringLiteral("/neighbour.img");
    ASSERT_TRUE(testutil::writeFile(neighbour, "keep"));
    scanner.Reset();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    EXPECT_TRUE(node->ImagePath.isEmpty());
    QFile::remove(neighbour);
    app.drives.OpticalDriveInfo = nullptr;
}

TEST(AudioDisc, ThreeSoxTonesAreThreeTracks)
{
    QDR_REQUIRE_TOOL("sox");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    soxdisc::AudioDisc disc;
    soxdisc::makeTones(dir.path(), disc);
    if (HasFatalFailure())
        return;
    const std::vector<QByteArray>& pcm = disc.pcm;
    OpticalDriveSource source = soxdisc::audioDriveSource(disc);
    opticalDriveSource() = std::move(source);
    CCDInfo info;
    info.EnumerateOpticalDrives();
    ASSERT_FALSE(info.drives.empty());
    info.CurrentNode = info.drives.front().get();
    ASSERT_EQ(info.CurrentNode->DiscType, 1);
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    app.scan.StopRequested = 0;
    app.scan.FoundEntryCount = 0;

    OpticalRecorder sink;
    CDFilesys scanner;
    scanner.setSink(&sink);
    scanner.Init();
    scanner.SelectCurrentDrive(0);
    scanner.ScanDisc();
    const auto paths = sink.paths();
    ASSERT_EQ(sink.items.size(), 4u);
    EXPECT_EQ(paths[0], QStringLiteral("Session 1"));
    std::uint32_t start = 0;
    for (int t = 1; t <= 3; ++t) {
        const auto& item = sink.items[std::size_t(t)];
        EXPECT_EQ(paths[std::size_t(t)], QStringLiteral("Session 1/Track %1").arg(t));
        EXPECT_EQ(item.record.attributes, 0x40);
        EXPECT_EQ(item.record.size, std::uint64_t(pcm[std::size_t(t - 1)].size()));
        EXPECT_EQ(item.record.startLocation, start);
        EXPECT_EQ(item.record.opticalSession, 1);
        start += std::uint32_t(pcm[std::size_t(t - 1)].size() / 2352);
        // The track's frames are the PCM put in.
        FoundEntryRecord entry = item.record;
        QByteArray read;
        const FileDataStatus st = scanner.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
            read.append(reinterpret_cast<const char*>(p), qsizetype(n));
            return true;
        });
        EXPECT_TRUE(st.complete());
        EXPECT_TRUE(read == pcm[std::size_t(t - 1)]);
    }
    app.drives.OpticalDriveInfo = nullptr;
}

} // namespace

namespace {

TEST(DamagedDiscCopy, CopyThatDoesNotFitIsRefusedBeforeItStarts)
{
    // A disc far larger than any free space, without a readable TOC.
    OpticalDriveSource source;
    source.list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr-huge");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    source.open = [](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        platform::EmulatedDisc d;
        d.imageData = QByteArray(64 * 2048, 0);
        d.tracks = {platform::emulatedTrack(1, 0, 64, platform::EmulatedFrame::Cooked)};
        d.tocFails = true;
        d.mediumBytes = std::uint64_t{1} << 52;
        return std::make_unique<platform::EmulatedMmcDevice>(std::move(d), path);
    };
    opticalDriveSource() = std::move(source);
    CCDInfo info;
    info.EnumerateOpticalDrives();
    ASSERT_FALSE(info.drives.empty());
    info.CurrentNode = info.drives.front().get();
    ASSERT_EQ(info.CurrentNode->TocUnreadable, 1u);
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    app.scan.StopRequested = 0;

    Result r;
    CDFilesys scanner;
    scanner.setSink(&r.sink);
    // The refusal comes first; the search of the disc itself is then stopped.
    QObject::connect(&scanner, &CDFilesys::ProcessInfo, [&](const QString& m) {
        r.messages.push_back(m);
        if (m.startsWith(QStringLiteral("Not enough free space")))
            GlobalAppInstance().scan.StopRequested = 1;
    });
    const QStringList before = QDir(platform::runTempDir()).entryList(QDir::Files);
    scanner.SelectCurrentDrive(0);
    scanner.ScanDisc();
    EXPECT_TRUE(r.said(QStringLiteral("Not enough free space for a copy of the disc in ") + platform::runTempDir()));
    EXPECT_FALSE(r.said(QStringLiteral("Processing image file...")));
    EXPECT_TRUE(scanner.RawImagePath.isEmpty());
    EXPECT_EQ(QDir(platform::runTempDir()).entryList(QDir::Files), before);
    app.scan.StopRequested = 0;
    app.drives.OpticalDriveInfo = nullptr;
}

} // namespace
