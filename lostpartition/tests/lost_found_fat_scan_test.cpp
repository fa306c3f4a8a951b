// A FAT volume the deep search found on a disk whose partition table is
// zeroed, its boot sector zeroed (FAT32: its primary one, the backup kept),
// made by mkfs.fat at test time with several folders, one deleted and a new
// one written after: the volume's scan reads it as an intact one of its kind.
// - its quick scan reads its structures (boot sectors, FATs, root) and the
//   folders the search recorded, not its free space: every read through the
//   source is counted;
// - its quick scan lists every file of the tree mtools wrote, at its path;
// - its deep scan lists every file the quick scan lists, at the same path:
//   the root's folders listed by their names, not by their clusters.
#include "core/drive_list_builder.h"
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "lostpartition/search_thread.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

using namespace fattest;

namespace {

struct Row {
    const char* what;
    const char* bits;
    int sectorsPerCluster;
    int sectorSize;
    int kib;
    bool backupKept;   // FAT32: only the primary boot sector is zeroed (no sector more is)
};

constexpr std::uint64_t kVolumeStart = 2048;
constexpr std::uint64_t kDiskSectors = 2048 + 2 * 65536 + 4096;

// The files of one folder: three of a few clusters each.
QStringList PutFolder(const QTemporaryDir& dir, const QString& volume, const QString& folder, int seed)
{
    QStringList paths;
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("%1_%2.bin").arg(folder.section(u'/', -1)).arg(i);
        const QString host = dir.filePath(QStringLiteral("host-%1").arg(name));
        EXPECT_TRUE(testutil::writeFile(host, Bytes(3000 + 2500 * i, static_cast<std::uint32_t>(seed + i))));
        EXPECT_TRUE(Mtools(QStringLiteral("mcopy"), volume, {host, QStringLiteral("::/%1/%2").arg(folder, name)}));
        paths << folder + u'/' + name;
    }
    return paths;
}

// The names entries are listed with: a later rename of a folder is not
// taken, so that a folder listed by its cluster first shows so.
class ListedNamesSink : public RecordingSink {
public:
    void ReplaceFoundDirName(const FoundEntryRecord&, const QString&) override {}
};

std::vector<Listed> Scan(CDosPartition& engine, bool deep, std::uint64_t* bytesRead)
{
    ListedNamesSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    app.scan.FoundEntryCount = 0;
    app.scan.RecoverAllTypes = 1;
    std::atomic<std::uint64_t> bytes{0};
    test_support::failingReads().onReadRange = [&bytes](std::uint64_t, std::uint64_t n) { bytes += n; };
    if (deep) {
        app.scan.QuickScanFlag = 0;
        app.scan.DeepScanFlag = 1;
        engine.Reset();
        engine.Init();
        engine.AttachSource(false);
        app.scan.SignatureSearchEnabled = 1;
        engine.DeepScan();
    } else {
        app.scan.QuickScanFlag = 1;
        app.scan.DeepScanFlag = 0;
        engine.Init();
        engine.AttachSource(false);
        engine.QuickScan();
    }
    test_support::failingReads().onReadRange = {};
    if (bytesRead)
        *bytesRead = bytes;
    engine.setSink(nullptr);
    return ListingOf(sink);
}

} // namespace

TEST(LostFoundFatScan, ADerivedFatVolumeIsScannedAsAnIntactOne)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdeltree");
    const std::vector<Row> rows = {
        {"FAT16, boot sector zeroed", "16", 4, 512, 32768, false},
        {"FAT16 of 1,024-byte sectors, boot sector zeroed", "16", 2, 1024, 32768, false},
        {"FAT12, boot sector zeroed", "12", 4, 512, 8192, false},
        {"FAT32, primary boot sector zeroed", "32", 1, 512, 65536, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString disk = dir.filePath(QStringLiteral("disk.img"));
        {
            QFile f(disk);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(static_cast<qint64>(kDiskSectors * 512)));
        }
        const int perSector = row.sectorSize / 512;
        ASSERT_TRUE(Tool(QStringLiteral("mkfs.fat"),
                         {QStringLiteral("-F"), QLatin1String(row.bits), QStringLiteral("-s"),
                          QString::number(row.sectorsPerCluster), QStringLiteral("-S"), QString::number(row.sectorSize),
                          QStringLiteral("--offset"), QString::number(kVolumeStart / perSector), disk,
                          QString::number(row.kib)}));
        const QString volume = disk + QStringLiteral("@@") + QString::number(kVolumeStart * 512);
        // Folders enough for the search to group, one of them deleted and
        // a new one written after.
        QStringList files;
        const QStringList folders{QStringLiteral("Keep"), QStringLiteral("Gone"), QStringLiteral("Docs"),
                                  QStringLiteral("Pics"), QStringLiteral("Music"), QStringLiteral("Mail")};
        int seed = 10;
        for (const QString& folder : folders) {
            ASSERT_TRUE(Mtools(QStringLiteral("mmd"), volume, {QStringLiteral("::/") + folder}));
            const QStringList put = PutFolder(dir, volume, folder, seed += 10);
            if (folder != QLatin1String("Gone"))
                files << put;
        }
        ASSERT_TRUE(Mtools(QStringLiteral("mmd"), volume, {QStringLiteral("::/Keep/sub")}));
        files << PutFolder(dir, volume, QStringLiteral("Keep/sub"), seed += 10);
        ASSERT_TRUE(Mtools(QStringLiteral("mdeltree"), volume, {QStringLiteral("::/Gone")}));
        ASSERT_TRUE(Mtools(QStringLiteral("mmd"), volume, {QStringLiteral("::/NewAfterDelete")}));
        files << PutFolder(dir, volume, QStringLiteral("NewAfterDelete"), seed += 10);

        // What the volume's structures take: its boot sector, FATs and fixed root.
        QFile f(disk);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(kVolumeStart * 512)));
        const QByteArray boot = f.read(512);
        const std::uint64_t sectorBytes = U16At(boot, 11);
        const std::uint64_t perFat = U16At(boot, 22) != 0 ? U16At(boot, 22) : U32At(boot, 36);
        const std::uint64_t structures =
            (U16At(boot, 14) + static_cast<std::uint64_t>(static_cast<std::uint8_t>(boot[16])) * perFat) * sectorBytes +
            static_cast<std::uint64_t>(U16At(boot, 17)) * 32;
        ASSERT_EQ(sectorBytes, static_cast<std::uint64_t>(row.sectorSize));
        ASSERT_TRUE(f.seek(static_cast<qint64>(kVolumeStart * 512)));
        ASSERT_EQ(f.write(QByteArray(static_cast<int>(sectorBytes), '\0')), static_cast<qint64>(sectorBytes));
        f.close();

        // The deep search of the disk, as the lost-volume page runs it.
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, disk);
        std::unique_ptr<platform::BlockDeviceProvider> previous = platform::installBlockDeviceProvider(std::move(provider));
        test_support::installFailingSource();
        GlobalApp& app = GlobalAppInstance();
        InstallDriveList(app.drives, BuildReloadedDriveList());
        const DriveListNode* diskNode = nullptr;
        app.drives.list->forEach([&](const DriveListNode& n) {
            if (!diskNode && n.disk && n.disk->driveNumber == 0x80)
                diskNode = &n;
        });
        ASSERT_NE(diskNode, nullptr);
        app.drives.setCurrentDrive(app.drives.list, const_cast<DriveListNode*>(diskNode));
        lostpartition::SearchTarget target;
        target.driveId = 0x80;
        target.sourceSectors = diskNode->disk->totalSectors;
        target.diskSectors = diskNode->disk->totalSectors;
        ThreadForSearchVolume search;
        ASSERT_TRUE(search.SearchHere(1, target, app.drives.list));
        std::optional<VolumeRecord> found;
        bool derived = false;
        for (const DriveListNode* n : search.foundNodes())
            if (!found && n->volume && n->volume->fsFamily == kFamilyFat && n->volume->startSector >= kVolumeStart &&
                n->volume->startSector < kVolumeStart + 64) {
                found = *n->volume;
                derived = n->kind == kLostVolumeDeep || n->kind == kImageLostVolumeDeep;
            }
        ASSERT_TRUE(found.has_value());
        // Each is derived by the search (the FAT32 one with its backup boot
        // sector's help).
        EXPECT_TRUE(derived);

        // The found volume scanned through the disk, as a derived one.
        auto list = std::make_shared<DriveList>();
        DriveListNode& node =
            list->append(derived ? std::uint8_t{kLostVolumeDeep} : std::uint8_t{kLostVolumeQuick}, list->takeNextDriveNumber());
        node.volume = *found;
        node.volume->diskId = 0x80;
        app.drives.setCurrentDrive(list, &node);
        CDosPartition engine;
        std::uint64_t quickBytes = 0;
        const std::vector<Listed> quick = Scan(engine, false, &quickBytes);
        const std::vector<Listed> deep = Scan(engine, true, nullptr);
        platform::installBlockDeviceProvider(std::move(previous));

        // Its structures and the folders read, with room for the search's
        // folder clusters: far less than the volume.
        EXPECT_LE(quickBytes, structures + (1u << 20)) << "of " << row.kib * 1024ull << " bytes\n" << Describe(quick);
        QSet<QString> quickFiles;
        for (const Listed& l : quick)
            if (!l.folder)
                quickFiles.insert(l.path);
        for (const QString& path : files)
            EXPECT_TRUE(quickFiles.contains(path)) << path.toStdString() << " not listed\n" << Describe(quick);
        QSet<QString> deepFiles;
        for (const Listed& l : deep)
            if (!l.folder)
                deepFiles.insert(l.path);
        for (const QString& path : quickFiles)
            EXPECT_TRUE(deepFiles.contains(path)) << path.toStdString() << " not listed deep\n" << Describe(deep);
    }
}
