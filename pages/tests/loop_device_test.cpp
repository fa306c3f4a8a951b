// As root, a disk image attached the way GNOME Disks and udisksctl attach
// one (losetup -P): an MBR with a FAT32 and an unlabelled NTFS volume made
// by sfdisk, mkfs.fat and mkntfs. Where the kernel lists no partitions of
// loop devices, each volume is attached on a loop device of its own. The machine's drive list (scanprobe --drives) shows
// both volumes with the types and sizes mmls reads from the image; a quick
// scan of the FAT32 volume chosen on the location page finds the files fls
// lists; after the image is detached, the next device event takes it off
// the page. Skipped without root or loop devices (in CI only where losetup
// cannot attach at all).
#include "page_fixture.h"

#include "core/drive_reload.h"
#include "core/recovery_extensions.h"
#include "engines/fat/dos_partition.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/scan_start.h"
#include "platform/block_device_providers.h"
#include "platform/device_watcher.h"
#include "found/file_type_groups.h"
#include "found/found_entry.h"
#include "startup/wait_class.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

struct Partition {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    QString description;
};

// mmls lines: "002:  000:000   0000002048   0000083967   0000081920   Win95 FAT32 (0x0c)".
std::vector<Partition> mmlsPartitions(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("mmls"), {image}, &out), 0) << out.constData();
    std::vector<Partition> parts;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f[1].contains(':') || f[1].startsWith("-"))
            continue;
        parts.push_back({f[2].toULongLong(), f[4].toULongLong(), QString::fromUtf8(f.mid(5).join(' '))});
    }
    return parts;
}

class NamesSink : public FoundEntrySink {
public:
    struct Entry {
        std::uint32_t id, parent;
        bool folder;
        QString name;
    };
    std::vector<Entry> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int) override
    {
        entries.push_back({record.id, record.parentId, record.isFolder(), name});
    }
    void FlushPending() override {}

    QSet<QString> paths(std::uint32_t root) const
    {
        QHash<std::uint32_t, const Entry*> folders;
        for (const Entry& e : entries)
            if (e.folder)
                folders.insert(e.id, &e);
        QSet<QString> out;
        for (const Entry& e : entries) {
            QStringList parts{e.name};
            std::uint32_t parent = e.parent;
            for (int depth = 0; parent != root && depth < 64; ++depth) {
                const Entry* p = folders.value(parent);
                if (!p)
                    break;
                parts.prepend(p->name);
                parent = p->parent;
            }
            out.insert(parts.join(QLatin1Char('/')));
        }
        return out;
    }
};

class FakeSource : public platform::DeviceEventSource {
public:
    void fire(platform::DeviceChange c) { Q_EMIT deviceEvent(c); }
};

class LoopDeviceTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "attaching a disk image to a loop device needs root";
        for (const char* tool : {"losetup", "sfdisk", "mkfs.fat", "mkntfs", "mcopy", "mmd", "mmls", "fls"}) {
            if (!testutil::haveTool(QLatin1String(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
        }
        ASSERT_TRUE(tmp.isValid());
        image = tmp.filePath(QStringLiteral("two volumes.img"));
        makeImage();
        if (HasFatalFailure())
            return;

        QByteArray out;
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"),
                                                      QStringLiteral("-P"), image},
                          &out) != 0) {
            // Where the kernel offers loop devices, attaching must work.
            QByteArray free;
            const bool haveLoop = testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f")}, &free) == 0;
            if (haveLoop && qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "losetup finds a loop device but cannot attach the image: " << out.constData();
            GTEST_SKIP() << "no loop device can be attached here (container without /dev/loop*?): "
                         << out.trimmed().constData();
        }
        loops << QString::fromUtf8(out.trimmed());
        const QString name = QFileInfo(loops[0]).fileName();
        // The kernel lists the partitions a moment after the attach.
        partitioned = testutil::spinUntil(
            [&] {
                return QFileInfo::exists(QStringLiteral("/sys/class/block/%1p2").arg(name)) &&
                       QFileInfo::exists(QStringLiteral("/dev/%1p2").arg(name));
            },
            5000);
        if (partitioned) {
            volumeNames << name + QStringLiteral("p1") << name + QStringLiteral("p2");
            return;
        }
        // Some kernels (containers among them) do not scan loop devices for
        // partitions: each volume is then attached on a loop device of its
        // own, a whole-device volume with the same backing file.
        detach();
        for (const Partition& p : mmlsVolumes()) {
            QByteArray dev;
            if (testutil::run(QStringLiteral("losetup"),
                              {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-o"),
                               QString::number(p.start * 512), QStringLiteral("--sizelimit"),
                               QString::number(p.length * 512), image},
                              &dev) != 0)
                FAIL() << "losetup cannot attach a volume: " << dev.constData();
            loops << QString::fromUtf8(dev.trimmed());
            volumeNames << QFileInfo(loops.back()).fileName();
        }
        std::printf("note: the kernel lists no partitions of loop devices here; each volume is attached "
                    "on its own loop device\n");
    }

    std::vector<Partition> mmlsVolumes() const
    {
        std::vector<Partition> volumes;
        for (const Partition& p : mmlsPartitions(image))
            if (p.description.contains(QLatin1String("(0x0c)")) || p.description.contains(QLatin1String("(0x07)")))
                volumes.push_back(p);
        return volumes;
    }

    void TearDown() override
    {
        detach();
        InstallDriveList(GlobalAppInstance().drives, {});
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        PageTest::TearDown();
    }

    void detach()
    {
        for (const QString& loop : loops)
            testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        loops.clear();
    }

    // Whether a loop device, or a partition of one, is attached to this
    // test's image now.
    bool backedByImage(const QString& name) const
    {
        static const QRegularExpression partition(QStringLiteral("^(loop\\d+)p\\d+$"));
        const QRegularExpressionMatch m = partition.match(name);
        QFile f(QStringLiteral("/sys/block/%1/loop/backing_file").arg(m.hasMatch() ? m.captured(1) : name));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QString backing = QString::fromUtf8(f.readAll().trimmed());
        return backing == QFileInfo(image).absoluteFilePath() || backing == QFileInfo(image).canonicalFilePath();
    }

    void run(const QString& tool, const QStringList& args)
    {
        QByteArray out;
        ASSERT_EQ(testutil::run(tool, args, &out), 0) << qPrintable(tool) << ": " << out.constData();
    }

    void makeImage()
    {
        ASSERT_TRUE(testutil::writeFile(image, {}));
        ASSERT_TRUE(QFile::resize(image, 96ll << 20));
        const QString table = tmp.filePath(QStringLiteral("table"));
        testutil::writeFile(table, "label: dos\nstart=2048, size=81920, type=c\nstart=83968, size=81920, type=7\n");
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sfdisk -q \"$0\" < \"$1\""),
                                                         image, table},
                                &out),
                  0)
            << out.constData();
        // Each file system is made in a file of its own and placed into the
        // disk with dd, as the location-page images are.
        const QString fat = tmp.filePath(QStringLiteral("fat32.img"));
        ASSERT_TRUE(testutil::writeFile(fat, {}));
        ASSERT_TRUE(QFile::resize(fat, 81920ll * 512));
        run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                         QStringLiteral("1"), QStringLiteral("-n"), QStringLiteral("LOOPFAT"), fat});
        const QString a = tmp.filePath(QStringLiteral("notes.txt"));
        const QString b = tmp.filePath(QStringLiteral("photo.jpg"));
        testutil::writeFile(a, QByteArray("loop device notes\n").repeated(40));
        testutil::writeFile(b, QByteArray(9000, 'j'));
        run(QStringLiteral("mmd"), {QStringLiteral("-i"), fat, QStringLiteral("::/Holiday")});
        run(QStringLiteral("mcopy"), {QStringLiteral("-i"), fat, a, QStringLiteral("::/notes.txt")});
        run(QStringLiteral("mcopy"), {QStringLiteral("-i"), fat, b, QStringLiteral("::/Holiday/photo.jpg")});
        run(QStringLiteral("dd"), {QStringLiteral("if=") + fat, QStringLiteral("of=") + image,
                                   QStringLiteral("bs=512"), QStringLiteral("seek=2048"),
                                   QStringLiteral("conv=notrunc,sparse"), QStringLiteral("status=none")});
        const QString ntfs = tmp.filePath(QStringLiteral("ntfs.img"));
        ASSERT_TRUE(testutil::writeFile(ntfs, {}));
        ASSERT_TRUE(QFile::resize(ntfs, 81920ll * 512));
        run(QStringLiteral("mkntfs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-Q"),
                                       QStringLiteral("-p"),
                                       QStringLiteral("83968"), QStringLiteral("-H"), QStringLiteral("255"),
                                       QStringLiteral("-S"), QStringLiteral("63"), ntfs});
        run(QStringLiteral("dd"), {QStringLiteral("if=") + ntfs, QStringLiteral("of=") + image,
                                   QStringLiteral("bs=512"), QStringLiteral("seek=83968"),
                                   QStringLiteral("conv=notrunc,sparse"), QStringLiteral("status=none")});
    }

    QTemporaryDir tmp;
    QString image;
    QStringList loops;         // attached, detached in TearDown whatever happened
    QStringList volumeNames;   // the FAT32 and the NTFS volume's devices
    bool partitioned = false;
};

TEST_F(LoopDeviceTest, AttachedImageIsListedScannedAndGoneAfterDetach)
{
    // ---- the drive list of this machine, as scanprobe prints it ----
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--drives")}, &out), 0) << out.constData();
    QHash<QString, QStringList> byName;
    for (const QByteArray& line : out.split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (f.size() >= 6 && f[1] == QLatin1String("1"))
            byName.insert(f[5], f);
    }
    const std::vector<Partition> volumes = mmlsVolumes();
    ASSERT_EQ(volumes.size(), 2u);
    ASSERT_EQ(volumeNames.size(), 2);
    const char* types[] = {"FAT32", "NTFS"};
    for (int i = 0; i < 2; ++i) {
        const QString part = volumeNames[i];
        SCOPED_TRACE(part.toStdString());
        ASSERT_TRUE(byName.contains(part)) << out.constData();
        const QStringList& f = byName[part];
        // A volume on a loop device of its own starts at its device's start.
        EXPECT_EQ(f[2].toULongLong(), partitioned ? volumes[std::size_t(i)].start : 0u);
        EXPECT_EQ(f[3].toULongLong(), volumes[std::size_t(i)].length);
        EXPECT_EQ(f[4], QLatin1String(types[i]));
    }

    // ---- the location page: its button, Scan, and a quick scan of it ----
    const QWaitClass::Options savedOptions = QWaitClass::options();
    QWaitClass::options().screenScale = [] { return 1.0f; };
    auto splash = std::make_unique<QWaitClass>();
    splash->FadeInTimer->stop();
    auto* source = new FakeSource;
    platform::DeviceWatcher watcher(std::unique_ptr<platform::DeviceEventSource>(source), 30);
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, splash.get(), &QWaitClass::OnDeviceChange);
    std::vector<QObject*> starts;
    pages::ScanStarter previousStarter = pages::setScanStarter([&](QObject* page, bool) { starts.push_back(page); });
    settings = std::make_unique<ScopedSettings>(QByteArray());

    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    {
        DriveListWindow page;
        page.show();
        QCoreApplication::processEvents();
        auto buttonOf = [&](const QString& root) -> CustomDriveButton* {
            for (CustomDriveButton* b : page.driveButtons()) {
                const DriveListNode* n =
                    GlobalAppInstance().drives.list->findById(static_cast<std::uint16_t>(b->ItemText.toUInt()));
                if (!b->IsOptical && n && n->volume && n->volume->rootPath == root)
                    return b;
            }
            return nullptr;
        };
        CustomDriveButton* fatButton = buttonOf(volumeNames[0]);
        CustomDriveButton* ntfsButton = buttonOf(volumeNames[1]);
        ASSERT_NE(fatButton, nullptr);
        ASSERT_NE(ntfsButton, nullptr);
        // Named by the label, or without one by the file system and the
        // disk: the loop device and its image file.
        const QString ntfsDisk = partitioned ? QFileInfo(loops[0]).fileName() : volumeNames[1];
        EXPECT_EQ(fatButton->NameLabel->text(), QStringLiteral("LOOPFAT (%1)").arg(volumeNames[0]));
        EXPECT_EQ(ntfsButton->NameLabel->text(),
                  QStringLiteral("NTFS %1 (two volumes.img) (%2)").arg(ntfsDisk, volumeNames[1]));
        EXPECT_TRUE(fatButton->SizeLabel->text().endsWith(QStringLiteral(" \u00B7 FAT32")));
        // The buttons are rebuilt by the reloads below.
        const QStringList ours{fatButton->NameLabel->text(), ntfsButton->NameLabel->text()};
        fatButton->click();
        page.ScanButton->click();
        ASSERT_EQ(starts.size(), 1u);

        GlobalApp& app = GlobalAppInstance();
        ASSERT_NE(app.drives.CurrentDrive, nullptr);
        app.scan.RecoverAllTypes = 1;
        BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                                   recoveryCategoryLists());
        CDosPartition engine;
        NamesSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        app.scan.QuickScanFlag = 1;
        app.scan.DeepScanFlag = 0;
        engine.Init();
        engine.AttachSource(false);
        engine.QuickScan();

        QByteArray listing;
        ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-o"),
                                                       QStringLiteral("2048"), image},
                                &listing),
                  0);
        QSet<QString> expected;
        for (const QByteArray& line : listing.split('\n')) {
            const int colon = line.indexOf(":\t");
            if (colon < 0 || line.startsWith("v/v") || line.contains("(Volume Label Entry)"))
                continue;
            const QString path = QString::fromUtf8(line.mid(colon + 2));
            if (!path.startsWith(QLatin1Char('$')))
                expected.insert(path);
        }
        EXPECT_EQ(expected, (QSet<QString>{QStringLiteral("notes.txt"), QStringLiteral("Holiday"),
                                           QStringLiteral("Holiday/photo.jpg")}));
        EXPECT_EQ(sink.paths(engine.rootId()), expected);
        app.drives.setCurrentDrive(nullptr, nullptr);

        // ---- detached: gone after the next device event ----
        int loads = 0;
        QObject::connect(&page.DriveReloadWorker, &QThreadLoad::OnLoading, [&] { ++loads; });
        page.show();   // Scan handed over and hid the page; back on it
        QCoreApplication::processEvents();
        detach();
        source->fire(platform::DeviceChange::Arrival);
        ASSERT_TRUE(testutil::spinUntil([&] { return loads == 1 && page.ConnectedDriveList->isEnabled(); }, 20000));
        // A loop device goes when its last holder closes it: the reload has
        // closed what this program held, udev may still be probing it. Its
        // going is a device event of its own.
        ASSERT_TRUE(testutil::spinUntil(
            [&] { return !backedByImage(volumeNames[0]) && !backedByImage(volumeNames[1]); }, 60000));
        source->fire(platform::DeviceChange::Arrival);
        ASSERT_TRUE(testutil::spinUntil([&] { return loads == 2 && page.ConnectedDriveList->isEnabled(); }, 20000));
        // Other tests attach loop devices too, and one may have been given a
        // name this image had: the buttons are told apart by their labels,
        // which name the volume label and the image file.
        for (CustomDriveButton* b : page.driveButtons())
            EXPECT_FALSE(ours.contains(b->NameLabel->text())) << b->NameLabel->text().toStdString();
        // The chosen volume went with it: nothing chosen, no Scan.
        EXPECT_FALSE(page.ScanButton->isEnabled());
    }
    splash.reset();
    QWaitClass::options() = savedOptions;
    pages::setScanStarter(std::move(previousStarter));
    settings.reset();
}

} // namespace
