// The NTFS quick scan on a volume with a folder tree and deleted files
// (fixtures/make_tree_image.sh): category filtering, "Lost Folders" for
// files whose folder record is destroyed, and the stop flag; and on volumes
// made at test time: one filled until its $MFT lies in fragments, for a stop
// in each phase, and one whose MFT is large enough to be searched on several
// threads.
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/tests/scan_recording.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/mounts.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/statvfs.h>
#include <thread>

namespace {

using ntfs_test::Found;
using ntfs_test::RecordingSink;

class NtfsQuickScan : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString image;
    QString mountPoint;   // the volume's mount point, for folder-location scans
    std::size_t mftThreads = NTFileSys::kMaxMftPassThreads;   // for the deleted-entry search

    void TearDown() override
    {
        GlobalAppInstance().scan.LocationMode = 0;
        GlobalAppInstance().scan.ChosenFolderPath.clear();
    }

    void SetUp() override
    {
        image = dir.filePath(QStringLiteral("tree.img"));
        testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.img.qz"))));
        ASSERT_GT(QFileInfo(image).size(), 0);
    }

    void attach() { ntfs_test::attachImageVolume(image, mountPoint); }

    // One quick scan with the given category flags ("all" when none).
    std::vector<Found> scan(std::initializer_list<std::uint8_t ScanState::*> categories)
    {
        chooseCategories(categories);
        attach();
        NTFileSys engine;
        RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Init();
        engine.AttachSource(false);
        engine.MftPassThreadLimit = mftThreads;
        engine.QuickScan();
        EXPECT_EQ(sink.roots, 1);
        return sink.entries;
    }

    // The category flags of the next scan ("all" when none) and the
    // extension list they make.
    static void chooseCategories(std::initializer_list<std::uint8_t ScanState::*> categories)
    {
        ScanState& s = GlobalAppInstance().scan;
        s.RecoverAllTypes = s.RecoverDocuments = s.RecoverFolders = s.RecoverEmails = s.RecoverPhotos =
            s.RecoverVideos = s.RecoverAudio = 0;
        for (auto flag : categories)
            s.*flag = 1;
        if (categories.size() == 0)
            s.RecoverAllTypes = 1;
        // The engine sees only the list; the picture extensions stand for
        // the photo group (the fixture's pictures are JPEG and PNG files).
        static constexpr const char* kPhotoExtensions[] = {"JPEG", "JPG", "PNG", "GIF", "BMP", "TIF", "TIFF"};
        RecoveryCategoryLists lists;
        lists.photos = kPhotoExtensions;
        BuildRecoveryExtensionList(GlobalAppInstance().store.RecoveryExtensionList, recoveryCategoriesOf(s), lists);
    }

    // Path of every entry from the root (record 5), by id.
    static std::map<QString, const Found*> paths(const std::vector<Found>& entries)
    {
        QHash<std::uint32_t, const Found*> folders;
        for (const Found& f : entries)
            if (f.record.isFolder())
                folders.insert(f.record.id, &f);
        std::map<QString, const Found*> out;
        for (const Found& f : entries) {
            QString path = f.name;
            std::uint32_t p = f.record.parentId;
            for (int depth = 0; p != 5 && depth < 64; ++depth) {
                const Found* parent = folders.value(p);
                if (!parent) {
                    path.prepend(QStringLiteral("?%1/").arg(p));
                    break;
                }
                path.prepend(parent->name + QLatin1Char('/'));
                p = parent->record.parentId;
            }
            out[path] = &f;
        }
        return out;
    }

    // `fs` on the image, its $MFT run list loaded.
    void openVolume(NTFileSys& fs)
    {
        attach();
        fs.Init();
        fs.AttachSource(false);
        ASSERT_TRUE(fs.ReadBootSector());
        ASSERT_TRUE(fs.LoadMftRunList());
    }

    // Overwrites MFT record `record` of the image with zeros.
    void destroyRecord(std::uint32_t record)
    {
        NTFileSys fs;
        ASSERT_NO_FATAL_FAILURE(openVolume(fs));
        std::uint64_t second = 0;
        const std::uint64_t sector = fs.MftRecordToSector(record, second);
        ASSERT_NE(sector, 0u);
        ASSERT_EQ(second, 0u);
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(sector) * 512));
        ASSERT_EQ(f.write(QByteArray(1024, '\0')), 1024);
    }

    // Points the first name of record `record` at parent `parent`.
    void setParent(std::uint32_t record, std::uint32_t parent)
    {
        NTFileSys fs;
        ASSERT_NO_FATAL_FAILURE(openVolume(fs));
        std::uint64_t second = 0;
        const std::uint64_t sector = fs.MftRecordToSector(record, second);
        std::array<std::uint8_t, 1024> rec{};
        ASSERT_TRUE(fs.ReadMftRecord(record, rec.data()));
        ASSERT_TRUE(ntfs::ApplyFixup(rec.data()));
        const auto attr = ntfs::FindAttribute(rec.data(), ntfs::kFileName);
        ASSERT_TRUE(attr.has_value());
        const std::uint32_t at = *attr + rec[*attr + 20] + 256u * rec[*attr + 21];
        ASSERT_LT(at % 512, 506u);   // clear of the sector's fix-up bytes
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(sector) * 512 + at));
        const char bytes[4] = {char(parent & 0xFF), char((parent >> 8) & 0xFF), char((parent >> 16) & 0xFF),
                               char(parent >> 24)};
        ASSERT_EQ(f.write(bytes, 4), 4);
    }
};

} // namespace

TEST_F(NtfsQuickScan, FoldersWhoseParentsFormALoopEndUnderLostFolders)
{
    const std::vector<Found> beforeEntries = scan({});
    const auto before = paths(beforeEntries);
    const std::uint32_t sub = before.at(QStringLiteral("photos/sub1"))->record.id;
    const std::uint32_t deep = before.at(QStringLiteral("photos/sub1/deep0"))->record.id;
    setParent(sub, deep);   // sub1 and deep0 now name each other as parent

    const std::vector<Found> entries = scan({&ScanState::RecoverPhotos});
    const auto after = paths(entries);
    int inLoop = 0;
    for (const auto& [path, f] : before) {
        if (!path.startsWith(QLatin1String("photos/sub1/")) || f->record.isFolder() ||
            !(path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".png"))))
            continue;
        ++inLoop;
        bool listed = false;
        for (const auto& [p, g] : after)
            listed = listed || (g->record.id == f->record.id && p.startsWith(QLatin1String("Lost Folders/")));
        EXPECT_TRUE(listed) << path.toStdString();
    }
    EXPECT_GT(inLoop, 0);
}

TEST_F(NtfsQuickScan, PhotosListOnlyPicturesWithTheirFolders)
{
    const std::vector<Found> entries = scan({&ScanState::RecoverPhotos});
    const auto found = paths(entries);
    ASSERT_FALSE(found.empty());
    int pictures = 0;
    for (const auto& [path, f] : found) {
        if (f->record.isFolder())
            continue;
        EXPECT_TRUE(path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".png")))
            << path.toStdString();
        EXPECT_FALSE(path.startsWith(QLatin1Char('?'))) << path.toStdString();
        ++pictures;
    }
    // Every live picture of the manifest is there, deleted ones too.
    const QString manifest = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.manifest")));
    int expected = 0;
    for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), 0, -3);
        if (!path.endsWith(QLatin1String(".jpg")) && !path.endsWith(QLatin1String(".png")))
            continue;
        ++expected;
        ASSERT_TRUE(found.count(path)) << path.toStdString();
        EXPECT_FALSE(found.at(path)->record.isDeleted());
        EXPECT_EQ(found.at(path)->record.size, line.section(QLatin1Char(' '), -2, -2).toULongLong());
    }
    const QString deleted = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.deleted")));
    for (const QString& path : deleted.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!path.endsWith(QLatin1String(".jpg")) && !path.endsWith(QLatin1String(".png")))
            continue;
        ++expected;
        ASSERT_TRUE(found.count(path)) << path.toStdString();
        EXPECT_TRUE(found.at(path)->record.isDeleted());
    }
    EXPECT_EQ(pictures, expected);
}

TEST_F(NtfsQuickScan, FilesOfADestroyedFolderGoUnderLostFolders)
{
    const std::vector<Found> beforeEntries = scan({});
    const auto before = paths(beforeEntries);
    const std::uint32_t photosSub1 = before.at(QStringLiteral("photos/sub1"))->record.id;
    const std::uint32_t docsSub0 = before.at(QStringLiteral("Docs/sub0"))->record.id;
    destroyRecord(photosSub1);
    destroyRecord(docsSub0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t ScanState::*> categories;
        std::uint32_t lostId;
    };
    const Case cases[] = {
        {"all data", {}, ReservedFolderId::kNtfsLostFolders},
        {"photos", {&ScanState::RecoverPhotos}, NTFileSys::kCategoryLostFolders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Found> entries;
        if (c.categories.empty())
            entries = scan({});
        else
            entries = scan({&ScanState::RecoverPhotos});
        const auto after = paths(entries);
        int lostRoots = 0;
        for (const Found& f : entries)
            lostRoots += f.record.id == c.lostId;
        EXPECT_EQ(lostRoots, 1);
        const QString lost = QStringLiteral("Lost Folders/Folder %1/").arg(photosSub1);
        int under = 0;
        for (const auto& [path, f] : before) {
            if (!path.startsWith(QLatin1String("photos/sub1/")) || f->record.isFolder())
                continue;
            if (!c.categories.empty() && !path.endsWith(QLatin1String(".jpg")) && !path.endsWith(QLatin1String(".png")))
                continue;
            const QString moved = lost + path.mid(12);
            EXPECT_TRUE(after.count(moved)) << moved.toStdString();
            ++under;
        }
        EXPECT_GT(under, 0);
        EXPECT_EQ(after.count(QStringLiteral("photos/sub1")), 0u);
        // Docs/sub0 has a Win32 name: its parent's index still names it, so
        // the index walk keeps its place while the record listing cannot.
        if (c.categories.empty()) {
            EXPECT_TRUE(after.count(QStringLiteral("Docs/sub0/deep0/file8.jpg")));
        } else {
            EXPECT_TRUE(after.count(QStringLiteral("Lost Folders/Folder %1/deep0/file8.jpg").arg(docsSub0)));
        }
    }
}

TEST_F(NtfsQuickScan, StoppedScanReportsNothingMoreAndDoesNotSwitch)
{
    struct StopAfter : RecordingSink {
        void AddFoundEntry(FoundEntryRecord& record, const QString& name, int code) override
        {
            RecordingSink::AddFoundEntry(record, name, code);
            if (entries.size() == 5)
                GlobalAppInstance().scan.StopRequested = 1;
        }
    };
    ScanState& s = GlobalAppInstance().scan;
    s.RecoverAllTypes = 1;
    attach();
    NTFileSys engine;
    StopAfter sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.Init();
    engine.AttachSource(false);
    engine.QuickScan();
    s.StopRequested = 0;
    // What the walk found by the stop is listed, nothing it would have
    // found after: the files it had named wait for their records and are
    // listed at the stop, each in a folder listed before it.
    ASSERT_GE(sink.entries.size(), 5u);
    std::set<std::uint32_t> folders{5};
    for (std::size_t i = 0; i < 5; ++i)
        if (sink.entries[i].record.isFolder())
            folders.insert(sink.entries[i].record.id);
    for (std::size_t i = 5; i < sink.entries.size(); ++i) {
        SCOPED_TRACE(sink.entries[i].name.toStdString());
        EXPECT_FALSE(sink.entries[i].record.isFolder());
        EXPECT_TRUE(folders.count(sink.entries[i].record.parentId));
    }
    EXPECT_LT(sink.entries.size(), scan({}).size());
}

TEST_F(NtfsQuickScan, RestoringASavedSourceFindsItsDiskByModelAndSerial)
{
    // Two disks present: 0x80 another disk, 0x81 the scanned one (saved as 0x80).
    auto identities = [](std::uint8_t id, DiskIdentityRecord& r) {
        if (id == 0x80) {
            r.model = "Disk A";
            r.serial = "S-1";
            return true;
        }
        if (id == 0x81) {
            r.model = "Disk B";
            r.serial = "S-2";
            r.firmware = "1.0";
            return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::uint8_t kind;
        QByteArray model, serial;
        QString path;
        bool found;
        std::uint8_t drive;
        QString hint;
    };
    const Case cases[] = {
        {"image present", kImageVolume, {}, {}, image, true, 0x80, {}},
        {"image moved", kImageVolume, {}, {}, image + QStringLiteral(".moved"), false, 0x80, image + QStringLiteral(".moved")},
        {"disk renumbered", kFixedDisk, "Disk B", "S-2", {}, true, 0x81, {}},
        {"same model, other serial", kFixedDisk, "Disk B", "S-9", {}, false, 0x80, QStringLiteral("Disk B (S-9)")},
        {"no model, no serial", kFixedDisk, {}, {}, {}, false, 0x80, QStringLiteral("(Untitled Disk)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NtfsSavedSource saved;
        saved.driveNumber = 0x80;
        saved.sectorsPerCluster = 8;
        saved.volumeSectorCount = 32768;
        saved.nodeKind = c.kind;
        saved.model = c.model;
        saved.serial = c.serial;
        saved.imagePath = c.path;
        GlobalAppInstance().scan.EngineStarted = 0;
        NTFileSys engine;
        QString hint;
        EXPECT_EQ(engine.RestoreScanSource(saved, &hint, identities), c.found);
        EXPECT_EQ(engine.DriveNumber, c.drive);
        EXPECT_EQ(engine.sectorsPerCluster(), 8);
        EXPECT_EQ(hint, c.hint);
        // A missing image file leaves the engine unstarted.
        EXPECT_EQ(GlobalAppInstance().scan.EngineStarted.load(), c.path.isEmpty() || c.found ? 1 : 0);
    }
}

// A saved geometry is held to the tests a boot sector's values pass; one
// that fails them is refused before any source is looked for, and the
// engine keeps no cluster size to read with.
TEST(NtfsRestore, SavedGeometryFailingTheBootSectorTestsIsRefused)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("saved.img"));
    testutil::writeFile(image, QByteArray(4096, '\0'));
    struct Case {
        const char* what;
        std::uint16_t sectorsPerCluster;
        std::uint64_t volumeSectors;
        std::uint64_t mft;
        std::uint64_t mirror;
        bool accepted;
    };
    const Case cases[] = {
        {"sound", 8, 32768, 8 * 100, 8 * 2000, true},
        {"$MFT not known", 8, 32768, 0, 0, true},
        {"512 sectors per cluster", 512, 1 << 20, 0, 0, true},
        {"no sectors per cluster", 0, 32768, 0, 0, false},
        {"6 sectors per cluster", 6, 32768, 0, 0, false},
        {"1024 sectors per cluster", 1024, 1 << 20, 0, 0, false},
        {"volume of no sectors", 8, 0, 0, 0, false},
        {"$MFT in the last cluster", 8, 32768, 32768 - 8, 0, true},
        {"$MFT past the volume", 8, 32768, 32768, 0, false},
        {"mirror past the volume", 8, 32768, 800, 1ull << 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NtfsSavedSource saved;
        saved.sectorsPerCluster = c.sectorsPerCluster;
        saved.volumeSectorCount = c.volumeSectors;
        saved.mftStartSector = c.mft;
        saved.mirrorStartSector = c.mirror;
        saved.nodeKind = kImageVolume;
        saved.imagePath = image;
        GlobalAppInstance().scan.EngineStarted = 0;
        NTFileSys engine;
        QString hint;
        EXPECT_EQ(engine.RestoreScanSource(saved, &hint), c.accepted);
        EXPECT_TRUE(hint.isEmpty());
        EXPECT_EQ(GlobalAppInstance().scan.EngineStarted.load(), c.accepted ? 1 : 0);
        EXPECT_EQ(engine.sectorsPerCluster(), c.accepted ? c.sectorsPerCluster : 0);
    }
}

// A chosen folder is found through the volume's own indexes along the path
// below the mount point (in any letter case) and only it, its ancestors and
// what lies below it are listed, deleted entries included.
TEST_F(NtfsQuickScan, ChosenFolderListsOnlyItsSubtree)
{
    const QString manifest = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.manifest")));
    const QString deleted = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/tree.deleted")));
    struct Case {
        const char* chosen;
        const char* prefix;   // the folder's path on the volume
        bool found;
    };
    const Case cases[] = {
        {"/mnt/tree/Docs/sub1", "Docs/sub1/", true},
        {"/mnt/tree/docs/SUB1", "Docs/sub1/", true},
        {"/mnt/tree/Music Library/sub2/", "Music Library/sub2/", true},
        {"/mnt/tree/Docs/nosuch", "", false},
        {"/mnt/other/Docs", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        mountPoint = QStringLiteral("/mnt/tree");
        GlobalAppInstance().scan.LocationMode = 3;
        GlobalAppInstance().scan.ChosenFolderPath = QString::fromUtf8(c.chosen);
        const std::vector<Found> entries = scan({});
        const auto found = paths(entries);
        if (!c.found) {
            // The quick scan lists nothing and hands over to the deep scan,
            // which lists the whole volume.
            EXPECT_EQ(GlobalAppInstance().scan.DeepScanFlag.load(), 1);
            EXPECT_EQ(found.count(QStringLiteral("Docs/sub1")), 1u);
            GlobalAppInstance().scan.DeepScanFlag = 0;
            GlobalAppInstance().scan.QuickScanFlag = 1;
            continue;
        }
        const QString prefix = QString::fromUtf8(c.prefix);
        std::set<std::string> expected;
        for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString path = line.section(QLatin1Char(' '), 0, -3);
            if (path.startsWith(prefix))
                expected.insert(path.toStdString());
        }
        for (const QString& path : deleted.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (path.startsWith(prefix))
                expected.insert(path.toStdString());
        ASSERT_FALSE(expected.empty());
        std::set<std::string> files;
        for (const auto& [path, f] : found) {
            if (f->record.isFolder()) {
                // Folders: the ancestors, the folder and those below it.
                EXPECT_TRUE(prefix.startsWith(path + QLatin1Char('/')) || path.startsWith(prefix))
                    << path.toStdString();
            } else {
                files.insert(path.toStdString());
            }
        }
        EXPECT_EQ(files, expected);
    }
}

// What a quick scan stopped while it builds the result tree (from what the
// record collection kept, without reads) may still list after the stop: the
// file under way with the folders above it.
constexpr int kEntriesAfterStopBound = 16;

// A stop in each phase of the quick scan on a slow source (every read takes
// 20 ms, as on a failing disk), asked for once the phase is under way, ends
// the scan and the scan ends as stopped: the walk of the whole tree, and the
// record collection and the building of the result tree of a photos-only
// scan. The walk and the collection read little after the stop
// (ExpectStopped's bounds); the building of the tree reads nothing and is
// held in its phase by a listing that takes 5 ms per entry (its source need
// not be slow): it lists little after the stop (kEntriesAfterStopBound). The same scan let go on from the
// point of the stop (the control of each row) reads or lists more than the
// bound allows, so a stop ignored fails the row. The volume is made by
// mkntfs and filled through the ntfs-3g driver until the files' clusters
// come between the $MFT's: its records lie in some hundred fragments of 16,
// each a read of its own, as on a volume that was once full.
TEST_F(NtfsQuickScan, EachPhaseStoppedOnASlowSourceReadsOrListsWithinTheBoundThatGoingOnPasses)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfs-3g");
    if (::geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "skipped: mounting through ntfs-3g needs root and /dev/fuse";
    constexpr int kFolders = 24;
    constexpr int kPerFolder = 64;
    image = dir.filePath(QStringLiteral("full.img"));
    QByteArray out;
    ASSERT_TRUE(testutil::makeNtfsImage(image, 64ll << 20, &out)) << out.constData();
    {
        testutil::Mount mount(QStringLiteral("ntfs-3g"), {image}, dir.filePath(QStringLiteral("mnt")));
        if (!mount.ok())
            GTEST_SKIP() << "skipped: ntfs-3g cannot mount here: " << mount.output().constData();
        // A file fills all but the room the files below take (a cluster of
        // data and a record each), which lies where the $MFT grows.
        struct statvfs fs {};
        ASSERT_EQ(::statvfs(QFile::encodeName(mount.path()).constData(), &fs), 0);
        const qint64 room = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
        {
            QFile fill(mount.path() + QStringLiteral("/fill.bin"));
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
            const QByteArray chunk(1 << 20, 'f');
            for (qint64 left = room - (8ll << 20); left > 0; left -= chunk.size())
                ASSERT_EQ(fill.write(chunk.left(static_cast<int>(std::min<qint64>(left, chunk.size())))),
                          std::min<qint64>(left, chunk.size()));
        }
        for (int d = 0; d < kFolders; ++d) {
            const QString folder = QStringLiteral("%1/album %2").arg(mount.path()).arg(d);
            ASSERT_TRUE(QDir().mkpath(folder));
            for (int i = 0; i < kPerFolder; ++i) {
                QFile f(QStringLiteral("%1/photo %2.jpg").arg(folder).arg(i));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write((QByteArray::number(d * kPerFolder + i) + ',').repeated(3000).left(3000)), 3000);
            }
        }
        // Every eighth file is deleted again.
        for (int d = 0; d < kFolders; ++d)
            for (int i = 0; i < kPerFolder; i += 8)
                ASSERT_TRUE(QFile::remove(QStringLiteral("%1/album %2/photo %3.jpg").arg(mount.path()).arg(d).arg(i)));
    }
    {
        NTFileSys fs;
        ASSERT_NO_FATAL_FAILURE(openVolume(fs));
        EXPECT_GT(fs.MftBlocks().size(), 2u * testutil::kReadsAfterStopBound) << "the $MFT is not fragmented";
    }

    struct CountingSink : RecordingSink {
        bool endControl = false;   // the control: stopped once past the bound
        std::atomic<int> afterPoint{0};
        void AddFoundEntry(FoundEntryRecord& record, const QString& name, int code) override
        {
            RecordingSink::AddFoundEntry(record, name, code);
            if (testutil::StopPointPassed().load() && ++afterPoint > kEntriesAfterStopBound && endControl)
                GlobalAppInstance().scan.StopRequested = 1;
        }
    };
    const struct {
        bool allTypes;
        const char* phase;
        bool listing;   // builds the tree without reads: judged by what it lists
    } cases[] = {{true, "Phase 1 of 3", false}, {false, "Phase 1 of 2", false}, {false, "Phase 2 of 2", true}};
    ScanState& s = GlobalAppInstance().scan;
    for (const auto& c : cases)
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE(std::string(c.phase) + (at == testutil::AtStopPoint::GoOn ? ", going on" : ", stopped"));
            if (c.allTypes)
                chooseCategories({});
            else
                chooseCategories({&ScanState::RecoverPhotos});
            attach();
            test_support::installFailingSource();
            test_support::failingReads() = {};
            // The building of the tree reads nothing: the reads before it
            // need not be slow.
            const unsigned long readMs = c.listing ? 0 : testutil::kSlowReadMs;
            test_support::failingReads().onRead = [readMs](std::uint64_t) { QThread::msleep(readMs); };
            NTFileSys engine;
            CountingSink sink;
            sink.entryDelayMs = c.listing ? 5 : 0;
            sink.endControl = c.listing && at == testutil::AtStopPoint::GoOn;
            engine.setSink(&sink);
            engine.setSwitchNoticeDelay(0);
            std::atomic<bool> inPhase{false};
            const QString wanted = QString::fromLatin1(c.phase);
            QObject::connect(&engine, &ScanEngine::ResetProgress, [&] { inPhase = s.PhaseText == wanted; });
            const testutil::StopTiming t = testutil::StopDuringPhase(
                [&] {
                    engine.Init();
                    engine.AttachSource(false);
                    engine.QuickScan();
                },
                [&] { return inPhase.load(); }, 20, 60000, at);
            engine.setSink(nullptr);
            test_support::failingReads() = {};
            ASSERT_TRUE(t.returned);
            if (c.listing) {
                std::printf("[ %-8s ] %d entries listed after the %s\n",
                            at == testutil::AtStopPoint::Stop ? "stop" : "no stop", sink.afterPoint.load(),
                            at == testutil::AtStopPoint::Stop ? "stop" : "point of the stop");
                if (at == testutil::AtStopPoint::GoOn) {
                    EXPECT_TRUE(t.reached && t.stoppedInPhase) << "the phase ended before the point of the stop";
                    EXPECT_GT(sink.afterPoint.load(), kEntriesAfterStopBound)
                        << "a scan that went on would list little more: the bound judges nothing";
                    s.StopRequested = 0;
                    continue;
                }
                EXPECT_LE(sink.afterPoint.load(), kEntriesAfterStopBound) << "the scan listed on after the stop";
            }
            testutil::ExpectStopRow(t, at);
        }
    chooseCategories({});
}

// A large MFT is searched for deleted entries on several threads, and the
// scan lists exactly what it lists when one thread searches it: the same
// entries in the same order with the same ids, parents, names, sizes, times
// and flags. The volume is made by mkntfs and filled through the ntfs-3g
// driver, whose POSIX names the index walk leaves to that search, and by
// ntfscp; then files and a whole folder are deleted.
TEST_F(NtfsQuickScan, ALargeMftSearchedOnSeveralThreadsListsWhatOneThreadLists)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfs-3g");
    QDR_REQUIRE_TOOL("ntfscp");
    if (::geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "skipped: mounting through ntfs-3g needs root and /dev/fuse";
    constexpr int kFiles = 34000;
    constexpr int kPerFolder = 500;
    image = dir.filePath(QStringLiteral("large.img"));
    QByteArray out;
    ASSERT_TRUE(testutil::makeNtfsImage(image, 160ll << 20, &out)) << out.constData();
    {
        testutil::Mount mount(QStringLiteral("ntfs-3g"), {image}, dir.filePath(QStringLiteral("mnt")));
        if (!mount.ok())
            GTEST_SKIP() << "skipped: ntfs-3g cannot mount here: " << mount.output().constData();
        for (int i = 0; i < kFiles; ++i) {
            const QString folder = QStringLiteral("%1/d%2").arg(mount.path()).arg(i / kPerFolder);
            if (i % kPerFolder == 0) {
                ASSERT_TRUE(QDir().mkpath(folder));
            }
            QFile f(QStringLiteral("%1/f%2.txt").arg(folder).arg(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(QByteArray::number(i).repeated(1 + i % 7)), QByteArray::number(i).size() * (1 + i % 7));
        }
        // Every tenth file and the whole third folder are deleted.
        for (int i = 0; i < kFiles; i += 10)
            ASSERT_TRUE(QFile::remove(QStringLiteral("%1/d%2/f%3.txt").arg(mount.path()).arg(i / kPerFolder).arg(i)));
        ASSERT_TRUE(QDir(QStringLiteral("%1/d2").arg(mount.path())).removeRecursively());
    }
    const QString source = dir.filePath(QStringLiteral("copied.txt"));
    ASSERT_TRUE(testutil::writeFile(source, QByteArray(3000, 'c')));
    for (const QString& name : {QStringLiteral("/copied-1.txt"), QStringLiteral("/copied-2.txt")})
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, source, name}, &out), 0) << out.constData();

    // The volume is large enough for the search to take several threads.
    // Each block is visited once, helpers taking some of them while the
    // calling thread is slow, and what a helper throws comes out here.
    {
        NTFileSys fs;
        ASSERT_NO_FATAL_FAILURE(openVolume(fs));
        const std::vector<NTFileSys::MftBlock> blocks = fs.MftBlocks();
        ASSERT_GE(fs.MftPassThreads(blocks.size()), 2u);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> visits(blocks.size());
        std::atomic<bool> helped{false};
        fs.ForEachMftBlockOnThreads(blocks, [&](std::size_t k, const NTFileSys::MftBlock&, std::uint8_t*, bool) {
            ++visits[k];
            if (std::this_thread::get_id() == caller)
                QThread::msleep(5);
            else
                helped = true;
            return true;
        });
        for (std::size_t k = 0; k < visits.size(); ++k)
            EXPECT_EQ(visits[k].load(), 1) << "block " << k;
        EXPECT_TRUE(helped.load());
        EXPECT_THROW(fs.ForEachMftBlockOnThreads(blocks,
                                                 [&](std::size_t, const NTFileSys::MftBlock&, std::uint8_t*, bool) {
                                                     if (std::this_thread::get_id() != caller)
                                                         throw std::runtime_error("on a helper");
                                                     QThread::msleep(5);
                                                     return true;
                                                 }),
                     std::runtime_error);
    }

    mftThreads = 1;
    const std::vector<Found> one = scan({});
    mftThreads = NTFileSys::kMaxMftPassThreads;
    const std::vector<Found> several = scan({});
    std::size_t deleted = 0;
    for (const Found& f : one)
        deleted += (f.record.flags & 0x01) != 0;
    // Every file made is listed, the deleted ones included.
    ASSERT_GT(one.size(), static_cast<std::size_t>(kFiles));
    ASSERT_GT(deleted, static_cast<std::size_t>(kFiles / 10));
    ASSERT_EQ(several.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        const FoundEntryRecord& a = one[i].record;
        const FoundEntryRecord& b = several[i].record;
        ASSERT_TRUE(one[i].name == several[i].name && a.id == b.id && a.parentId == b.parentId &&
                    a.startLocation == b.startLocation && a.attributes == b.attributes && a.size == b.size &&
                    a.flags == b.flags && a.modifyTime == b.modifyTime && a.createTime == b.createTime)
            << "entry " << i << ": " << one[i].name.toStdString() << " (" << a.id << ") against "
            << several[i].name.toStdString() << " (" << b.id << ")";
    }
    // The search lists files in record order: those in the folders, which
    // only it finds, come in ascending record numbers.
    std::uint32_t last = 0;
    for (const Found& f : several) {
        if (f.record.isFolder() || f.record.parentId == 5)
            continue;
        ASSERT_GT(f.record.id, last) << f.name.toStdString();
        last = f.record.id;
    }
}
