// The folder passes over the remains of earlier FAT and NTFS volumes on an
// HFS volume: the cluster-size vote, FAT trees copied in by mtools, NTFS
// records of an mkntfs volume, and volumes that hformat wrote over. The
// directory starts and records are found by walking the image's sectors as
// the deep scan does; files are read back through the engine.
#include "engines/hfs/tests/foreign_remains.h"
#include "engines/hfs/tests/hfs_test_support.h"

#include "core/unreadable_ranges.h"
#include "engines/common/fat_format.h"
#include "tests/support/failing_source.h"

#include <QCryptographicHash>
#include <QDir>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using hfstest::CurrentVolume;
using hfstest::RecordingSink;

namespace {

using DirectoryRecord = MacFileSys::DirectoryRecord;
using hfstest::ForeignFixtures;
using hfstest::foreignFixtures;
using hfstest::walkSectors;

// Every reported entry by id, and the path of each below the result root.
struct Listing {
    // Folders and files share this one map, so their ids must not overlap. An id reported twice
    // keeps the later entry, and a file replaces a folder with the same id.
    std::map<std::uint32_t, std::pair<FoundEntryRecord, QString>> byId;

    explicit Listing(const RecordingSink& sink)
    {
        for (const auto* list : {&sink.folders, &sink.files})
            for (const auto& [r, name] : *list)
                byId[r.id] = {r, name};
    }
    // Climbs from the entry through parentId and puts each name in front, until it meets an id
    // that was never reported. The result root is such an id, so its name is not part of the path.
    // An unknown id gives an empty string.
    QString path(std::uint32_t id) const
    {
        QStringList parts;
        // The limit of 64 levels ends the climb even if entries name each other as parents. A tree
        // deeper than that would lose its topmost names.
        for (int depth = 0; depth < 64; ++depth) {
            const auto it = byId.find(id);
            if (it == byId.end())
                break;
            parts.prepend(it->second.second);
            id = it->second.first.parentId;
        }
        return parts.join(u'/');
    }
    // path -> entry of every file.
    std::map<QString, FoundEntryRecord> files() const
    {
        // Two files with the same path collapse into one here, so the size of this map counts
        // distinct paths, not reports.
        std::map<QString, FoundEntryRecord> out;
        for (const auto& [id, entry] : byId)
            if (!entry.first.isFolder())
                out[path(id)] = entry.first;
        return out;
    }
    // Unlike files(), this keeps duplicates, so a folder listed twice shows up in the count.
    // Sorting makes the result independent of the order of the reports.
    QStringList folderPaths() const
    {
        QStringList out;
        for (const auto& [id, entry] : byId)
            if (entry.first.isFolder())
                out << path(id);
        out.sort();
        return out;
    }
};

QByteArray readBack(MacFileSys& engine, FoundEntryRecord entry)
{
    QByteArray out;
    const FileDataStatus status = engine.StreamFoundFile(entry, [&](const std::uint8_t* data, std::size_t n) {
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
        return true;
    });
    // An incomplete read fails the test without stopping it. The bytes that did arrive are still
    // returned, so the caller's comparison shows the damage as well.
    EXPECT_TRUE(status.complete());
    return out;
}

// An engine over an image as an HFS+ volume of the image's size, its
// sectors walked; reports go to `sink`.
struct Engine {
    MacFileSys engine;
    RecordingSink sink;
    // Declared after the engine it was built on, so it is destroyed before it. The sink also goes
    // before the engine.
    std::unique_ptr<CurrentVolume> current;
    QByteArray image;
    explicit Engine(const QString& path, std::uint8_t family = kFamilyHfsPlus)
    {
        // These two values belong to the process, not to the engine. Without the reset, a stop
        // request or a count left by an earlier test would carry over into this one.
        GlobalAppInstance().scan.StopRequested = 0;
        GlobalAppInstance().scan.FoundEntryCount = 0;
        current = std::make_unique<CurrentVolume>(engine, path, family);
        // The engine keeps a pointer to the sink member, so an Engine has to stay where it was
        // built and must not be moved.
        engine.setSink(&sink);
        image = testutil::readFile(path);
        // The constructor does not open the volume, so its size and block size are set by hand.
        // Integer division drops a partial sector at the end of the image; 8 sectors of 512 bytes
        // make a block of 4,096 bytes.
        engine.VolumeSectorCount = static_cast<std::uint64_t>(image.size()) / 512;
        engine.SectorsPerBlock = 8;
        // Fills DirectoryRecords, and NtfsRecordTable where there are NTFS records. The passes
        // under test work from these lists, so this has to come before any of them is called.
        walkSectors(engine, image);
    }
};

// The index follows the order in which the walk met the directories: in the mtools images 0 is
// DOCS, 1 is SUB and 2 is PICS. It is not range-checked.
std::uint32_t clusterOfFolder(const Engine& e, std::size_t index) { return e.engine.DirectoryRecords[index].ownReference; }

} // namespace

TEST(HfsFatFolders, ClusterVoteTable)
{
    // (own cluster, sector) of the FAT directories met.
    struct Case {
        // Printed when the case fails, as the loop over the table has no other way to tell the
        // rows apart.
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint64_t>> dirs;
        std::uint8_t want;
    };
    // A pair speaks for the sectors between two directories divided by the clusters between them.
    // In the first row clusters 3 and 7 lie at 1012 and 1028: 16 sectors over 4 clusters gives 4.
    // Clusters 2 and 40 at sectors 300 and 301 give 1 over 38, which is no cluster size, so the
    // fallback of 2 remains. The last row breaks the tie before it: 101 and 103 lie 8 sectors
    // apart, one more vote for 4.
    const Case cases[] = {
        {"4 sectors per cluster", {{2, 1008}, {3, 1012}, {7, 1028}, {9, 1036}}, 4},
        {"1 sector per cluster", {{2, 300}, {3, 301}, {10, 308}}, 1},
        {"128 sectors per cluster", {{5, 10000}, {6, 10128}}, 128},
        {"no pair votes", {{2, 300}, {40, 301}}, 2},
        {"a single directory", {{2, 300}}, 2},
        {"1 and 4 tie: the smaller", {{10, 1000}, {12, 1002}, {100, 5000}, {101, 5004}}, 1},
        {"4 outvotes 1", {{10, 1000}, {12, 1002}, {100, 5000}, {101, 5004}, {103, 5012}}, 4},
    };
    for (const Case& c : cases) {
        std::vector<DirectoryRecord> records;
        // The first flag marks a directory as not yet placed, the last one marks it as FAT; both
        // are needed for it to vote.
        for (const auto& [own, sector] : c.dirs)
            records.push_back({0, sector, false, own, true});
        EXPECT_EQ(MacFileSys::VoteFatSectorsPerCluster(records), c.want) << c.what;
    }
    // Directories already placed, and NTFS records, do not vote.
    std::vector<DirectoryRecord> records{{0, 1008, false, 2, true}, {0, 1012, true, 3, true}, {0, 1012, false, 3, false}};
    // Either of the other two records would give 4 together with the first (1012 - 1008 over one
    // cluster). The fallback of 2 shows that both were left out.
    EXPECT_EQ(MacFileSys::VoteFatSectorsPerCluster(records), 2);
}

TEST(HfsFatFolders, MtoolsTreesUnderFatFoldersReadBackWhole)
{
    FOREIGN_FIXTURES_OR_SKIP(f);
    // The same tree at two cluster sizes. A pass that took the size for granted instead of working
    // it out would fail on one of the images.
    for (const int perCluster : {4, 1}) {
        SCOPED_TRACE(perCluster);
        Engine e(f->path(perCluster == 4 ? "fat4.img" : "fat1.img"));
        // DOCS, DOCS/SUB and PICS begin with "." and "..".
        ASSERT_EQ(e.engine.DirectoryRecords.size(), 3u);
        // The test never sets the cluster size. The pass has to settle it from the positions of
        // the directories before it can turn a start cluster into a sector.
        e.engine.AddFatFolders();
        EXPECT_EQ(e.engine.FatSectorsPerCluster, perCluster);
        const Listing listing(e.sink);
        // The root directory of FAT16 is no cluster: its folders hang under
        // a placeholder for cluster 0.
        const QString docs = QStringLiteral("FAT Folders/Folder 0/Folder %1").arg(clusterOfFolder(e, 0));
        const QString pics = QStringLiteral("FAT Folders/Folder 0/Folder %1").arg(clusterOfFolder(e, 2));
        // DOCS and PICS show as numbers because their names stand only in the root directory,
        // while SUB keeps its name from its entry in DOCS. The expected list is in text order, so
        // the number of DOCS has to sort before that of PICS.
        EXPECT_EQ(listing.folderPaths(),
                  (QStringList{QStringLiteral("FAT Folders"), QStringLiteral("FAT Folders/Folder 0"), docs, docs + QStringLiteral("/SUB"), pics}));
        const std::map<QString, FoundEntryRecord> files = listing.files();
        const std::map<QString, QString> want{{docs + QStringLiteral("/Quarterly Report.txt"), QStringLiteral("Quarterly Report.txt")},
                                              {docs + QStringLiteral("/SUB/a long name.bin"), QStringLiteral("a long name.bin")},
                                              {docs + QStringLiteral("/SUB/SMALL.TXT"), QStringLiteral("SMALL.TXT")},
                                              {pics + QStringLiteral("/photo one.jpg"), QStringLiteral("photo one.jpg")}};
        // Equal sizes, together with the lookup of each path below, rule out extra files as well
        // as lost ones.
        ASSERT_EQ(files.size(), want.size());
        for (const auto& [path, source] : want) {
            SCOPED_TRACE(path.toStdString());
            // Has to be an assertion that stops the test, since at() throws on a path that is not
            // there.
            ASSERT_EQ(files.count(path), 1u);
            const FoundEntryRecord& r = files.at(path);
            EXPECT_EQ(r.fsCode, kEntryFat);
            EXPECT_TRUE(r.isDeleted());
            EXPECT_EQ(r.sectorsPerUnit, perCluster);
            EXPECT_EQ(readBack(e.engine, r), f->source(source));
        }
        // Each directory placed once: SUB through its entry in DOCS.
        for (const DirectoryRecord& d : e.engine.DirectoryRecords)
            EXPECT_TRUE(d.done);
        // The engine's next scan makes its own "FAT Folders".
        for (DirectoryRecord& d : e.engine.DirectoryRecords)
            d.done = false;
        // The sink only accumulates, so the first run's reports must go before the second run is
        // counted.
        e.sink.folders.clear();
        e.sink.files.clear();
        e.engine.AddFatFolders();
        // Five folders again means that the top folder was reported anew. Had the engine
        // remembered it from the first run, it would be absent and the count would be four.
        EXPECT_EQ(Listing(e.sink).folderPaths().size(), 5);
    }
}

TEST(HfsFatFolders, DirectoryWhoseEntryWasLostAndALoopBackToAnAncestor)
{
    FOREIGN_FIXTURES_OR_SKIP(f);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fat.img"));
    // The fixture is shared between tests, so the damage is done to a copy.
    ASSERT_TRUE(hfstest::copyFile(f->path("fat4.img"), image));
    QByteArray bytes = testutil::readFile(image);
    // DOCS starts at sector 100, SUB at 104 (4 sectors per cluster). The
    // short entry of SUB in DOCS loses its start cluster; SUB gets a folder
    // entry that leads back to DOCS.
    const std::uint32_t docs = fat::EntryFirstCluster(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 100 * 512);
    // -1 stands for not found; the checks after the loops stop the test if the fixture's layout
    // has changed. The cluster of DOCS above comes from its first entry, ".", which holds the
    // directory's own start cluster.
    int subEntry = -1;
    int freeInSub = -1;
    // One cluster of 4 sectors is 2,048 bytes, or 64 entries of 32 bytes: bytes 51,200 up to
    // 53,248 for DOCS.
    for (int at = 100 * 512; at < 104 * 512; at += 32)
        if (std::memcmp(bytes.constData() + at, "SUB        ", 11) == 0)
            subEntry = at;
    // A first byte of 0 marks the end of a FAT directory. Only the first such slot will do,
    // because an entry placed further on would lie behind the end mark and not be read.
    for (int at = 104 * 512; at < 108 * 512; at += 32)
        if (bytes[at] == 0 && freeInSub < 0)
            freeInSub = at;
    ASSERT_GT(subEntry, 0);
    ASSERT_GT(freeInSub, 0);
    // Bytes 26 and 27 of a short entry are the low half of the start cluster. With both zero, the
    // entry no longer leads to SUB.
    bytes[subEntry + 26] = 0;
    bytes[subEntry + 27] = 0;
    QByteArray loop(32, '\0');
    std::memcpy(loop.data(), "LOOP       ", 11);
    // 0x10 is the directory attribute. Without it LOOP would be listed as a file and the loop
    // would not be tested.
    loop[11] = 0x10;
    // The cluster number is stored low byte first, so cluster 3 becomes 03 00.
    loop[26] = static_cast<char>(docs & 0xFF);
    loop[27] = static_cast<char>(docs >> 8);
    bytes.replace(freeInSub, 32, loop);
    ASSERT_TRUE(testutil::writeFile(image, bytes));

    Engine e(image);
    e.engine.AddFatFolders();
    const Listing listing(e.sink);
    const QString docsPath = QStringLiteral("FAT Folders/Folder 0/Folder %1").arg(docs);
    const QString subPath = docsPath + QStringLiteral("/Folder %1").arg(clusterOfFolder(e, 1));
    // SUB is placed under DOCS by its "..", named after its cluster; LOOP
    // is listed there but not walked again.
    const QStringList folders = listing.folderPaths();
    EXPECT_TRUE(folders.contains(subPath)) << folders.join(u' ').toStdString();
    EXPECT_TRUE(folders.contains(subPath + QStringLiteral("/LOOP"))) << folders.join(u' ').toStdString();
    // The six are "FAT Folders", "Folder 0", DOCS, PICS, SUB under its number, and LOOP. Walking
    // LOOP again would add more, and so would a folder for the entry that lost its cluster.
    EXPECT_EQ(folders.size(), 6);
    const std::map<QString, FoundEntryRecord> files = listing.files();
    ASSERT_EQ(files.count(subPath + QStringLiteral("/a long name.bin")), 1u);
    EXPECT_EQ(readBack(e.engine, files.at(subPath + QStringLiteral("/a long name.bin"))), f->source(QStringLiteral("a long name.bin")));
    // The same four files as in the undamaged image: none is lost with the entry and none is
    // repeated through the loop.
    EXPECT_EQ(files.size(), 4u);
}

// FAT folders the deep scan met are read before they are listed: TOP (a
// folder no other leads to) and TOP/MANY (reached through TOP's entry),
// each with entries over three sectors, made by mkfs.fat and mcopy. With a
// sector among a folder's entries unreadable, that folder alone is flagged
// and counted, keeps the entries of its first sector, and the scan's record
// holds that one sector.
TEST(HfsFatFolders, FoldersAreReadBeforeTheyAreListedAndFlaggedWhenPartlyUnreadable)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fat.img"));
    const QString file = dir.filePath(QStringLiteral("small.txt"));
    ASSERT_TRUE(testutil::writeFile(file, "a small file\n"));
    // -C creates the image, and 16384 is its size in KiB. With 4 sectors per cluster that is about
    // 8,000 clusters, which is within the range of FAT16.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("16"),
                                                        QStringLiteral("-s"), QStringLiteral("4"), image,
                                                        QStringLiteral("16384")}),
              0);
    // Keeps mtools from refusing the image over its geometry. It has to be set before the first
    // mtools command; mmd is one of them.
    qputenv("MTOOLS_SKIP_CHECK", "1");
    ASSERT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), image, QStringLiteral("::/TOP"),
                                                   QStringLiteral("::/TOP/MANY")}),
              0);
    QStringList names;
    // Each name has 30 characters, which takes three long-name entries of 13 characters and one
    // short entry, 128 bytes in all. Twelve files with "." and ".." come to 1,600 bytes: more than
    // three sectors, yet still within one cluster of 2,048.
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("a rather long file name %1.txt").arg(i, 2, 10, QLatin1Char('0'));
    for (const char* folder : {"TOP", "TOP/MANY"})
        for (const QString& name : names)
            ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, file,
                                                             QStringLiteral("::/%1/%2").arg(QLatin1String(folder), name)}),
                      0);

    // Collects files as well as folders, so a flag that spread from a folder to its files would
    // show. A set hides repeats, which is why the count is checked separately.
    const auto flaggedNames = [](const hfstest::RecordingSink& sink) {
        std::set<QString> out;
        for (const auto* list : {&sink.folders, &sink.files})
            for (const auto& [r, name] : *list)
                if (r.flags & kEntryPartlyUnreadable)
                    out.insert(name);
        return out;
    };
    std::uint64_t topSector = 0;
    std::uint64_t manySector = 0;
    std::uint32_t topCluster = 0;
    {
        Engine whole(image);
        ASSERT_EQ(whole.engine.DirectoryRecords.size(), 2u);
        for (const DirectoryRecord& d : whole.engine.DirectoryRecords) {
            // The ".." of a directory directly under the root holds cluster 0, which singles out
            // TOP. The ".." of MANY holds TOP's cluster.
            if (d.parentReference == 0) {
                topSector = d.sector;
                topCluster = d.ownReference;
            } else {
                manySector = d.sector;
            }
        }
        whole.engine.AddFatFolders();
        // The undamaged run is the baseline: without read errors nothing may be flagged, and all
        // twelve names must be found in both folders.
        EXPECT_TRUE(flaggedNames(whole.sink).empty());
        const std::map<QString, FoundEntryRecord> files = Listing(whole.sink).files();
        const QString top = QStringLiteral("FAT Folders/Folder 0/Folder %1/").arg(topCluster);
        for (const QString& name : names) {
            EXPECT_EQ(files.count(top + name), 1u) << name.toStdString();
            EXPECT_EQ(files.count(top + QStringLiteral("MANY/") + name), 1u) << name.toStdString();
        }
    }
    // Zero means that the walk did not meet the folder. The cases below would then make the wrong
    // sector fail.
    ASSERT_NE(topSector, 0u);
    ASSERT_NE(manySector, 0u);

    const struct {
        const char* what;
        std::uint64_t sector;
        QString flagged;
    } cases[] = {{"TOP's second sector", topSector + 1, QStringLiteral("Folder %1").arg(topCluster)},
                 {"MANY's second sector", manySector + 1, QStringLiteral("MANY")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built before any sector is made to fail, so the walk sees the whole image and the error
        // strikes only inside the folder pass.
        Engine e(image);
        test_support::installFailingSource();
        test_support::failingReads() = {};
        test_support::failingReads().failSectors(c.sector);
        // A process-wide counter, set to zero so that the check for exactly 1 does not include the
        // case before.
        GlobalAppInstance().scan.PartlyUnreadableCount = 0;
        UnreadableRanges record;
        {
            // Unreadable ranges go into the record only while this scope lives, so it encloses the
            // folder pass and nothing else.
            const UnreadableRangeScope scope(&record);
            e.engine.AddFatFolders();
        }
        test_support::failingReads() = {};
        EXPECT_EQ(flaggedNames(e.sink), std::set<QString>{c.flagged});
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
        // One range of one sector: a larger read that fails has to be narrowed down to the bad
        // sector, and the sector must not be recorded twice.
        EXPECT_EQ(record.ranges(), (std::vector<UnreadableRange>{{c.sector, 1, platform::ReadError::Io}}));
        // The first sector's entries are listed, the second's are not.
        std::uint64_t folderId = 0;
        for (const auto& [r, name] : e.sink.folders)
            if (name == c.flagged)
                folderId = r.id;
        // Sixteen entries fit in a sector. After "." and "..", and MANY in the case of TOP, there
        // is room for three whole files of four entries each. The checks ask only for some but not
        // all of the twelve.
        int below = 0;
        for (const auto& [r, name] : e.sink.files)
            below += r.parentId == folderId;
        EXPECT_GT(below, 0);
        EXPECT_LT(below, names.size());
    }
}

TEST(HfsNtfsFolders, TreeRecordsUnderNtfsFoldersReadBackWhole)
{
    const QByteArray tree = qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz")));
    // qUncompress returns an empty array for damaged data, so this also catches a fixture that is
    // absent or broken.
    ASSERT_FALSE(tree.isEmpty());
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    ASSERT_TRUE(testutil::writeFile(image, tree));
    // path size sha256 of every file still there.
    std::map<QString, std::pair<std::uint64_t, QByteArray>> manifest;
    for (const QString& line :
         QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.manifest"))).split(u'\n')) {
        // Paths may hold blanks: size and hash are the last two fields.
        const QStringList f = line.split(u' ');
        // Skips lines that are too short, such as the empty one after the last line break. "a
        // b.txt 12 <hash>" splits into four fields: the first two are joined again to "a b.txt",
        // and the size is the last but one.
        if (f.size() >= 3)
            manifest[QStringLiteral("NTFS Folders/") + f.mid(0, f.size() - 2).join(u' ')] = {
                f[f.size() - 2].toULongLong(), f.last().toLatin1()};
    }
    // The loop over the manifest would pass without checking anything if the manifest were empty
    // or cut short.
    ASSERT_GT(manifest.size(), 300u);

    std::uint64_t deep0Sector = 0;
    {
        Engine e(image);
        ASSERT_FALSE(e.engine.NtfsRecordTable.empty());
        e.engine.AddNtfsFolders();
        EXPECT_EQ(e.engine.NtfsSectorsPerCluster, 8);   // mkntfs's 4,096-byte clusters
        const Listing listing(e.sink);
        // The root's folders come first, straight under "NTFS Folders".
        ASSERT_FALSE(e.sink.folders.empty());
        EXPECT_EQ(e.sink.folders.front().second, QStringLiteral("NTFS Folders"));
        EXPECT_EQ(e.sink.folders.front().first.id, ReservedFolderId::kOtherFamilyFolders);
        EXPECT_EQ(e.sink.folders.front().first.parentId, ReservedFolderId::kRootHfs);
        ASSERT_GT(e.sink.folders.size(), 1u);
        EXPECT_EQ(e.sink.folders[1].first.parentId, ReservedFolderId::kOtherFamilyFolders);
        EXPECT_GE(e.sink.folders[1].first.id, 1000000u);
        // A "Folder N" name is the placeholder for a folder that is known only by number. None may
        // appear here, since the record of every parent is in the image.
        for (const auto& [r, name] : e.sink.folders)
            EXPECT_FALSE(name.startsWith(QStringLiteral("Folder "))) << name.toStdString();
        const std::map<QString, FoundEntryRecord> files = listing.files();
        // Only the files of the manifest are looked up; others in the listing do no harm. toHex
        // gives lower-case digits, so the manifest's hashes must be lower-case too.
        for (const auto& [path, want] : manifest) {
            SCOPED_TRACE(path.toStdString());
            ASSERT_EQ(files.count(path), 1u);
            const FoundEntryRecord& r = files.at(path);
            EXPECT_EQ(r.size, want.first);
            EXPECT_EQ(r.originRef, kOriginNtfsRecordOnFat);
            EXPECT_EQ(QCryptographicHash::hash(readBack(e.engine, r), QCryptographicHash::Sha256).toHex(), want.second);
        }
        for (const DirectoryRecord& d : e.engine.DirectoryRecords)
            EXPECT_TRUE(d.done);
        // A folder's startLocation is the sector of its own NTFS record, which is the key by which
        // the second half of the test finds that record.
        for (const auto& [r, name] : e.sink.folders)
            if (listing.path(r.id) == QStringLiteral("NTFS Folders/Docs/sub0/deep0"))
                deep0Sector = r.startLocation;
    }
    ASSERT_NE(deep0Sector, 0u);

    // Without the record of Docs/sub0/deep0 its files are orphans: they go
    // into "NTFS Folders" itself.
    Engine e(image);
    // The record has to go from both lists, as if the walk had never met its sector. The image
    // itself stays as it is.
    std::erase_if(e.engine.DirectoryRecords, [&](const DirectoryRecord& d) { return d.sector == deep0Sector; });
    std::erase_if(e.engine.NtfsRecordTable, [&](const NtfsRecordLocation& r) { return r.sector == deep0Sector; });
    e.engine.AddNtfsFolders();
    const std::map<QString, FoundEntryRecord> files = Listing(e.sink).files();
    int orphans = 0;
    for (const auto& [path, want] : manifest) {
        // The slash at the end keeps out folders whose names merely begin with deep0.
        if (!path.startsWith(QStringLiteral("NTFS Folders/Docs/sub0/deep0/")))
            continue;
        ++orphans;
        // Only the last part of the path survives: "NTFS Folders/Docs/sub0/deep0/x" is expected as
        // "NTFS Folders/x".
        const QString moved = QStringLiteral("NTFS Folders/") + path.section(u'/', -1);
        ASSERT_EQ(files.count(moved), 1u) << moved.toStdString();
        EXPECT_EQ(files.at(moved).parentId, ReservedFolderId::kOtherFamilyFolders);
    }
    // Shows that the loop really met the orphans; with no match it would have checked nothing.
    EXPECT_EQ(orphans, 6);
}

TEST(HfsForeignFolders, RemainsOfVolumesThatHformatWroteOver)
{
    FOREIGN_FIXTURES_OR_SKIP(f);
    // Held for the whole test, so both blocks below run as a deep scan.
    hfstest::ScanKind deep(true);
    {
        // The catalog passes of the classic volume hformat made, with the
        // FAT directories its sectors still hold.
        Engine e(f->path("fat-hformat.img"), kFamilyHfs);
        // Opening comes after the walk in the constructor. The check of the three directories that
        // follows shows that it does not clear what the walk collected.
        ASSERT_TRUE(e.engine.OpenVolume());
        ASSERT_EQ(e.engine.DirectoryRecords.size(), 3u);
        // The folder passes are not called directly here: they have to run as part of the catalog
        // passes.
        e.engine.RunCatalogPasses();
        const std::map<QString, FoundEntryRecord> files = Listing(e.sink).files();
        const QString docs = QStringLiteral("FAT Folders/Folder 0/Folder %1/").arg(clusterOfFolder(e, 0));
        for (const QString& path : {docs + QStringLiteral("Quarterly Report.txt"), docs + QStringLiteral("SUB/a long name.bin"), docs + QStringLiteral("SUB/SMALL.TXT")}) {
            ASSERT_EQ(files.count(path), 1u) << path.toStdString();
            EXPECT_EQ(readBack(e.engine, files.at(path)), f->source(path.section(u'/', -1)));
        }
        EXPECT_EQ(e.engine.FatSectorsPerCluster, 4);
    }
    {
        // No directory count is checked for this image. The two files are expected directly in
        // "NTFS Folders", with no folder between.
        Engine e(f->path("ntfs-hformat.img"), kFamilyHfs);
        ASSERT_TRUE(e.engine.OpenVolume());
        e.engine.RunCatalogPasses();
        const std::map<QString, FoundEntryRecord> files = Listing(e.sink).files();
        for (const QString& name : {QStringLiteral("ntfs-one.bin"), QStringLiteral("ntfs-two.txt")}) {
            ASSERT_EQ(files.count(QStringLiteral("NTFS Folders/") + name), 1u) << name.toStdString();
            EXPECT_EQ(readBack(e.engine, files.at(QStringLiteral("NTFS Folders/") + name)), f->source(name));
        }
    }
}

TEST(HfsForeignFolders, NothingMetAddsNothing)
{
    // No volume is opened and no sectors are walked, so both passes have to manage with empty
    // lists and no image behind the engine.
    MacFileSys engine;
    RecordingSink sink;
    engine.setSink(&sink);
    engine.AddFatFolders();
    engine.AddNtfsFolders();
    EXPECT_TRUE(sink.files.empty());
    EXPECT_TRUE(sink.folders.empty());
    // Not even a result root or an empty "FAT Folders" or "NTFS Folders" may be reported when
    // there is nothing to put in it.
    EXPECT_EQ(sink.roots, 0);
}
