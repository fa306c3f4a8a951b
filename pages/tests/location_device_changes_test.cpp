// As root, the location page over this machine's real devices while disk
// images are attached to and detached from loop devices (FAT volumes made by
// mkfs.fat, an NTFS volume made by mkntfs and mounted with ntfs-3g). Device
// events come from the kernel through the program's own udev monitor and
// watcher (where no kernel event reaches the process, the test reports each
// change to the watcher itself). The chosen drive stays chosen, by what it
// is, while other devices come and go and the buttons' ids and places
// change; when it goes, nothing is chosen and Scan waits for a new choice; a
// change while the page is hidden shows when it is shown again; Home -> Next
// shows the free space a mounted volume has now, and the free space an
// unmounted one records after mtools wrote to it. Skipped without root or
// loop devices (in CI only where losetup cannot attach at all).
#include "page_fixture.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/main_window.h"
#include "pages/scan_start.h"
#include "platform/device_watcher.h"
#include "startup/wait_class.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

class FakeSource : public platform::DeviceEventSource {
public:
    void fire(platform::DeviceChange c) { Q_EMIT deviceEvent(c); }
};

class LocationDeviceChangesTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "attaching disk images to loop devices needs root";
        QDR_REQUIRE_TOOL("losetup");
        QDR_REQUIRE_TOOL("mkfs.fat");
        ASSERT_TRUE(tmp.isValid());
        settings = std::make_unique<ScopedSettings>(QByteArray());
        m_previousStarter = pages::setScanStarter([this](QObject*, bool) {
            const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
            started << (node && node->volume ? node->volume->rootPath : QString());
        });
        m_savedServices = DriveListWindow::services();
        DriveListWindow::services().notice = [this](const QString& text) { notices << text; };
    }

    void TearDown() override
    {
        for (const QString& loop : loops)
            testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        GlobalApp& app = GlobalAppInstance();
        InstallDriveList(app.drives, {});
        app.drives.setCurrentDrive(nullptr, nullptr);
        pages::setScanStarter(std::move(m_previousStarter));
        DriveListWindow::services() = m_savedServices;
        settings.reset();
        PageTest::TearDown();
    }

    // A FAT volume of `mib` MiB labelled `label`, filling its image file;
    // `fatBits` 12, 16 or 32, or 0 for the size's default.
    QString fatImage(const QString& label, int mib, int fatBits = 0)
    {
        const QString path = tmp.filePath(label + QStringLiteral(".img"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(mib) << 20));
        f.close();
        QByteArray out;
        QStringList args{QStringLiteral("-n"), label, path};
        if (fatBits != 0)
            args = QStringList{QStringLiteral("-F"), QString::number(fatBits)} + args;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), args, &out), 0) << out.constData();
        return path;
    }

    // Attaches `image` on `device` when given and free, else (`orAnyFree`) on
    // any free one; the loop device, or empty when none could be attached.
    QString attach(const QString& image, const QString& device = {}, bool orAnyFree = true)
    {
        QByteArray out;
        if (!device.isEmpty() &&
            testutil::run(QStringLiteral("losetup"), {device, image}, &out) == 0) {
            loops << device;
            return device;
        }
        if (!orAnyFree)
            return {};
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &out) != 0)
            return {};
        loops << QString::fromUtf8(out.trimmed());
        return loops.back();
    }

    void detach(const QString& loop)
    {
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}, &out), 0) << out.constData();
        loops.removeAll(loop);
    }

    // Skips (fails in CI where loop devices exist) when nothing attaches.
    void requireAttached(const QString& loop)
    {
        if (!loop.isEmpty())
            return;
        QByteArray free;
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f")}, &free) == 0 &&
            qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "losetup finds a loop device but cannot attach an image";
        GTEST_SKIP() << "no loop device can be attached here";
    }

    static unsigned minorOf(const QString& loop) { return QFileInfo(loop).fileName().mid(4).toUInt(); }

    // The button of the unmounted volume labelled `label` on `loop`.
    static CustomDriveButton* buttonOf(DriveListWindow& page, const QString& label, const QString& loop)
    {
        const QString name = label + QStringLiteral(" (") + QFileInfo(loop).fileName() + QLatin1Char(')');
        for (CustomDriveButton* b : page.driveButtons())
            if (!b->IsOptical && b->NameLabel->text() == name)
                return b;
        return nullptr;
    }

    // The reload is over: buttons and Scan show the current list.
    static bool idle(DriveListWindow& page) { return page.ConnectedDriveList->isEnabled(); }
    // No reload runs (a device event from elsewhere may start one as the
    // page shows, and its list brings figures of its own) and no figures
    // are on their way.
    static bool figuresSettled(DriveListWindow& page) { return idle(page) && !page.measuringFreeSpace(); }

    static std::vector<CustomDriveButton*> checkedButtons(DriveListWindow& page)
    {
        std::vector<CustomDriveButton*> out;
        for (CustomDriveButton* b : page.driveButtons())
            if (b->isChecked())
                out.push_back(b);
        return out;
    }

    // Every volume button's id names, in the current list, the volume the
    // button shows.
    static void expectIdsNameTheirVolumes(DriveListWindow& page)
    {
        const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list;
        ASSERT_NE(list, nullptr);
        for (CustomDriveButton* b : page.driveButtons()) {
            if (b->IsOptical)
                continue;
            const DriveListNode* node = list->findById(static_cast<std::uint16_t>(b->ItemText.toUInt()));
            ASSERT_NE(node, nullptr) << b->ItemText.toStdString();
            EXPECT_EQ(node->name, b->NameLabel->text());
        }
    }

    QTemporaryDir tmp;
    QStringList loops;     // attached by the test, detached in TearDown whatever happened
    QStringList started;   // the current drive's root path at each hand-over to a scan
    QStringList notices;

private:
    pages::ScanStarter m_previousStarter;
    DriveListWindow::Services m_savedServices;
};

TEST_F(LocationDeviceChangesTest, ChoiceFollowsTheDeviceWhileOthersComeAndGo)
{
    const QString imageA = fatImage(QStringLiteral("LOCA"), 8);
    const QString imageB = fatImage(QStringLiteral("LOCB"), 9);
    const QString imageC = fatImage(QStringLiteral("LOCC"), 10);
    ASSERT_FALSE(HasFailure());
    // The kernel's device events, as the program hears them.
    auto udev = std::make_unique<platform::UdevDeviceEventSource>();
    int kernelEvents = 0;
    QObject::connect(udev.get(), &platform::DeviceEventSource::deviceEvent, [&] { ++kernelEvents; });
    // A takes the lowest free loop device first and leaves it again, so that
    // it comes back there later, before B in the list.
    const QString first = attach(imageA);
    requireAttached(first);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString loopB = attach(imageB);
    const QString loopC = attach(imageC);
    ASSERT_FALSE(loopB.isEmpty() || loopC.isEmpty());
    detach(first);
    // Where none reach this process (a container with a network namespace of
    // its own gets no kernel events), the test reports each change itself.
    FakeSource* fake = nullptr;
    std::unique_ptr<platform::DeviceEventSource> source;
    if (udev->isActive() && testutil::spinUntil([&] { return kernelEvents > 0; }, 5000)) {
        source = std::move(udev);
    } else {
        std::printf("note: no kernel device events reach this process; the test reports the changes\n");
        udev.reset();
        source.reset(fake = new FakeSource);
    }
    const auto changed = [&] {
        if (fake)
            fake->fire(platform::DeviceChange::Arrival);
    };

    const QWaitClass::Options savedOptions = QWaitClass::options();
    QWaitClass::options().screenScale = [] { return 1.0f; };
    auto splash = std::make_unique<QWaitClass>();
    splash->FadeInTimer->stop();   // no start-up load here
    // As the program watches devices, with the default quiet time.
    platform::DeviceWatcher watcher(std::move(source));
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, splash.get(), &QWaitClass::OnDeviceChange);
    int notifications = 0;
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, [&] { ++notifications; });

    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    GlobalApp& app = GlobalAppInstance();
    {
        DriveListWindow page;
        page.show();
        // Other programs' devices may come and go meanwhile: every wait is
        // for the state, over whatever reloads that takes.
        ASSERT_TRUE(testutil::spinUntil([&] {
            return idle(page) && buttonOf(page, QStringLiteral("LOCB"), loopB) && buttonOf(page, QStringLiteral("LOCC"), loopC);
        }, 60000));
        CustomDriveButton* b = buttonOf(page, QStringLiteral("LOCB"), loopB);
        const QString idBefore = b->ItemText;
        const auto placeOf = [&](const CustomDriveButton* x) {
            for (int i = 0; i < page.ConnectedDriveList->count(); ++i)
                if (page.ConnectedDriveList->itemWidget(page.ConnectedDriveList->item(i)) == x)
                    return i;
            return -1;
        };
        // Every button's place, by the name it shows.
        const auto places = [&] {
            std::map<QString, int> named;
            for (int i = 0; i < page.ConnectedDriveList->count(); ++i)
                if (auto* x = qobject_cast<CustomDriveButton*>(
                        page.ConnectedDriveList->itemWidget(page.ConnectedDriveList->item(i))))
                    named[x->NameLabel->text()] = i;
            return named;
        };
        const int placeOfB = placeOf(b);
        const int placeOfC = placeOf(buttonOf(page, QStringLiteral("LOCC"), loopC));
        const QString nameOfC = buttonOf(page, QStringLiteral("LOCC"), loopC)->NameLabel->text();
        b->click();
        const std::map<QString, int> placesBefore = places();
        ASSERT_NE(app.drives.CurrentDrive, nullptr);
        EXPECT_EQ(app.drives.CurrentDrive->volume->rootPath, QFileInfo(loopB).fileName());

        // ---- A arrives before B, C goes: B stays chosen, and Scan scans it ----
        QString loopA = attach(imageA, first, false);
        // Another program may have taken that device meanwhile: any free one
        // numbered below B's will do.
        for (unsigned n = 0; loopA.isEmpty() && n < minorOf(loopB); ++n)
            loopA = attach(imageA, QStringLiteral("/dev/loop%1").arg(n), false);
        if (loopA.isEmpty())
            loopA = attach(imageA);
        ASSERT_FALSE(loopA.isEmpty());
        detach(loopC);
        changed();
        QElapsedTimer seen;
        seen.start();
        ASSERT_TRUE(testutil::spinUntil([&] {
            return idle(page) && buttonOf(page, QStringLiteral("LOCA"), loopA) &&
                   !buttonOf(page, QStringLiteral("LOCC"), loopC);
        }, 60000));
        std::printf("note: the page showed the attached and the detached image after %lld ms\n",
                    static_cast<long long>(seen.elapsed()));
        b = buttonOf(page, QStringLiteral("LOCB"), loopB);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(checkedButtons(page), std::vector<CustomDriveButton*>{b});
        // The page stayed in view: every button that stayed keeps its place,
        // B's among them, and A, listed before it, takes a place a drive that
        // went left: C's, unless other programs' devices came and went too.
        EXPECT_EQ(placeOf(b), placeOfB);
        const QString nameOfA = buttonOf(page, QStringLiteral("LOCA"), loopA)->NameLabel->text();
        const int placeOfA = placeOf(buttonOf(page, QStringLiteral("LOCA"), loopA));
        const std::map<QString, int> placesAfter = places();
        std::set<int> stayed;
        for (const auto& [name, place] : placesAfter) {
            const auto was = placesBefore.find(name);
            if (name != nameOfA && was != placesBefore.end()) {
                EXPECT_EQ(place, was->second) << qPrintable(name);
                stayed.insert(was->second);
            }
        }
        EXPECT_FALSE(stayed.count(placeOfA)) << "A took the place of a button that stayed";
        std::map<QString, int> othersBefore = placesBefore;
        std::map<QString, int> othersAfter = placesAfter;
        othersBefore.erase(nameOfC);
        othersBefore.erase(nameOfA);
        othersAfter.erase(nameOfA);
        if (placesBefore.count(nameOfA)) {
            // The list the page opened with still held A on the device it
            // had left (the kernel's word came after): it stays there.
            EXPECT_EQ(placeOfA, placesBefore.at(nameOfA));
        } else if (othersBefore == othersAfter) {
            EXPECT_EQ(placeOfA, placeOfC);
        } else {
            std::printf("note: other devices came or went; A took place %d, C had %d\n", placeOfA, placeOfC);
        }
        if (minorOf(loopA) < minorOf(loopB))
            std::printf("note: B's button had id %s, now %s\n", qPrintable(idBefore), qPrintable(b->ItemText));
        else
            std::printf("note: another program took %s; A was attached after B\n", qPrintable(first));
        expectIdsNameTheirVolumes(page);
        ASSERT_NE(app.drives.CurrentDrive, nullptr);
        EXPECT_EQ(app.drives.currentDriveList, app.drives.list) << "the node of the current list";
        EXPECT_TRUE(page.ScanButton->isEnabled());
        page.ScanButton->click();
        EXPECT_EQ(started, QStringList{QFileInfo(loopB).fileName()});

        // ---- B goes: nothing chosen, Scan waits for a new choice ----
        page.show();   // Scan handed over and hid the page; back on it
        detach(loopB);
        changed();
        ASSERT_TRUE(testutil::spinUntil([&] { return idle(page) && !buttonOf(page, QStringLiteral("LOCB"), loopB); },
                                        20000));
        EXPECT_TRUE(checkedButtons(page).empty());
        EXPECT_EQ(app.drives.CurrentDrive, nullptr);
        EXPECT_FALSE(page.ScanButton->isEnabled());
        page.ScanButton->click();
        EXPECT_EQ(started.size(), 1);
        EXPECT_TRUE(notices.isEmpty());
        // A new choice: Scan again, on it.
        buttonOf(page, QStringLiteral("LOCA"), loopA)->click();
        EXPECT_TRUE(page.ScanButton->isEnabled());
        page.ScanButton->click();
        EXPECT_EQ(started, (QStringList{QFileInfo(loopB).fileName(), QFileInfo(loopA).fileName()}));

        // ---- C comes back while the page is hidden: shown with it ----
        EXPECT_FALSE(page.isVisible());
        const int before = notifications;
        const QString loopC2 = attach(imageC);
        ASSERT_FALSE(loopC2.isEmpty());
        changed();
        ASSERT_TRUE(testutil::spinUntil([&] { return notifications > before; }, 60000));
        EXPECT_EQ(buttonOf(page, QStringLiteral("LOCC"), loopC2), nullptr) << "not rebuilt while hidden";
        page.show();
        ASSERT_TRUE(testutil::spinUntil([&] { return idle(page) && buttonOf(page, QStringLiteral("LOCC"), loopC2); },
                                        20000));
        CustomDriveButton* a = buttonOf(page, QStringLiteral("LOCA"), loopA);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(checkedButtons(page), std::vector<CustomDriveButton*>{a});
        expectIdsNameTheirVolumes(page);

        // ---- another page replaces the list: a click still chooses its own volume ----
        InstallReloadedDriveList(app, BuildReloadedDriveList());
        CustomDriveButton* c = buttonOf(page, QStringLiteral("LOCC"), loopC2);
        ASSERT_NE(c, nullptr);
        c->click();
        ASSERT_NE(app.drives.CurrentDrive, nullptr);
        EXPECT_EQ(app.drives.currentDriveList, app.drives.list);
        EXPECT_EQ(app.drives.CurrentDrive->volume->rootPath, QFileInfo(loopC2).fileName());
        // The buttons are built from that list once the click is over.
        const QPointer<CustomDriveButton> clicked(c);
        ASSERT_TRUE(testutil::spinUntil([&] {
            CustomDriveButton* now = buttonOf(page, QStringLiteral("LOCC"), loopC2);
            return idle(page) && clicked.isNull() && now && now->isChecked();
        }, 60000));
        expectIdsNameTheirVolumes(page);
    }
    splash.reset();
    QWaitClass::options() = savedOptions;
}

TEST_F(LocationDeviceChangesTest, HomeNextShowsTheFreeSpaceAMountedVolumeHasNow)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfs-3g");
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "no /dev/fuse here";
    const QString image = tmp.filePath(QStringLiteral("free.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32ll << 20));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                      QStringLiteral("-L"), QStringLiteral("FREEVOL"), image},
                            &out),
              0)
        << out.constData();
    const QString loop = attach(image);
    requireAttached(loop);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString mountDir = QDir(tmp.path()).canonicalPath() + QStringLiteral("/mnt");
    testutil::Mount mount(QStringLiteral("ntfs-3g"), {loop}, mountDir);
    if (!mount.ok())
        GTEST_SKIP() << "ntfs-3g cannot mount here: " << mount.output().constData();

    const auto freeNow = [&] {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(QFile::encodeName(mountDir).constData(), &st), 0);
        return std::uint64_t(st.f_bfree) * st.f_frsize;
    };
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    GlobalApp& app = GlobalAppInstance();
    {
        MainWindow home;
        DriveListWindow* location = app.pages.DriveListInstance;
        ASSERT_NE(location, nullptr);
        home.show();
        home.SelectAllCategories();
        const QString name = QStringLiteral("FREEVOL (") + mountDir + QLatin1Char(')');
        const auto sizeLine = [&]() -> QString {
            for (CustomDriveButton* b : location->driveButtons())
                if (b->NameLabel->text() == name)
                    return b->SizeLabel->text();
            return {};
        };
        const auto expected = [&](std::uint64_t freeBytes) {
            const std::shared_ptr<DriveList> list = app.drives.list;
            for (DriveListNode* n = list->head(); n; n = n->next)
                if (n->volume && n->name == name)
                    return drivebutton::sizeLineWithType(freeBytes, n->volume->sectorCount * 512, n->volume->fsName);
            return QString();
        };

        home.NextButton->click();
        ASSERT_TRUE(location->isVisible());
        // The figures are read off the GUI thread and shown when they come.
        ASSERT_TRUE(testutil::spinUntil([&] { return figuresSettled(*location); }, 60000));
        const std::uint64_t freeBefore = freeNow();
        ASSERT_FALSE(sizeLine().isEmpty()) << "no button for " << name.toStdString();
        EXPECT_EQ(sizeLine().toStdString(), expected(freeBefore).toStdString());
        location->BackButton->click();
        ASSERT_TRUE(home.isVisible());

        // Filled meanwhile, as another program (or a recovery) would.
        QFile data(mountDir + QStringLiteral("/filled.bin"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        ASSERT_EQ(data.write(QByteArray(6 << 20, 'x')), 6 << 20);
        ASSERT_EQ(::fsync(data.handle()), 0);
        data.close();
        const std::uint64_t freeAfter = freeNow();
        ASSERT_LT(freeAfter + (4u << 20), freeBefore);
        ASSERT_NE(expected(freeAfter), expected(freeBefore));

        home.NextButton->click();
        ASSERT_TRUE(location->isVisible());
        ASSERT_TRUE(testutil::spinUntil([&] { return figuresSettled(*location); }, 60000));
        EXPECT_EQ(sizeLine().toStdString(), expected(freeAfter).toStdString());
        delete location;   // the page of the run; the next test makes its own
    }
    EXPECT_EQ(app.pages.DriveListInstance, nullptr);
}

// FAT volumes on loop devices that stay unmounted while mtools writes files
// to them: Home -> Next shows the free space the volume records now (FAT32's
// FSInfo count, FAT16's free entries), as mdir counts it, not the figure of
// the last device change.
TEST_F(LocationDeviceChangesTest, HomeNextShowsTheFreeSpaceAnUnmountedVolumeRecordsNow)
{
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdir");
    const struct {
        const char* label;
        int mib, fatBits;
    } cases[] = {{"FREE32", 40, 32}, {"FREE16", 24, 16}};
    QStringList loopOf;
    for (const auto& c : cases) {
        loopOf << attach(fatImage(QLatin1String(c.label), c.mib, c.fatBits));
        requireAttached(loopOf.back());
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    GlobalApp& app = GlobalAppInstance();
    {
        MainWindow home;
        DriveListWindow* location = app.pages.DriveListInstance;
        ASSERT_NE(location, nullptr);
        home.show();
        home.SelectAllCategories();
        const auto sizeLine = [&](int i) {
            const CustomDriveButton* b = buttonOf(*location, QLatin1String(cases[i].label), loopOf[i]);
            return b ? b->SizeLabel->text() : QString();
        };
        const auto expected = [&](int i, std::uint64_t freeBytes) {
            const QString name = QLatin1String(cases[i].label) + QStringLiteral(" (") + QFileInfo(loopOf[i]).fileName() +
                                 QLatin1Char(')');
            for (DriveListNode* n = app.drives.list->head(); n; n = n->next)
                if (n->volume && n->name == name)
                    return drivebutton::sizeLineWithType(freeBytes, n->volume->sectorCount * 512, n->volume->fsName);
            return QString();
        };

        for (int round = 0; round < 3; ++round) {
            home.NextButton->click();
            ASSERT_TRUE(location->isVisible());
            ASSERT_TRUE(testutil::spinUntil([&] { return figuresSettled(*location); }, 60000));
            for (int i = 0; i < std::ssize(cases); ++i) {
                SCOPED_TRACE(cases[i].label);
                ASSERT_FALSE(sizeLine(i).isEmpty()) << "no button for " << cases[i].label;
                EXPECT_EQ(sizeLine(i).toStdString(), expected(i, mdirFreeBytes(loopOf[i])).toStdString()) << round;
            }
            location->BackButton->click();
            ASSERT_TRUE(home.isVisible());
            if (round == 2)
                break;
            // Written meanwhile, as another program would, the volume unmounted.
            for (int i = 0; i < std::ssize(cases); ++i) {
                const std::uint64_t before = mdirFreeBytes(loopOf[i]);
                mcopyNewFile(loopOf[i], QStringLiteral("fill%1.bin").arg(round), 3 << 20);
                ASSERT_LT(mdirFreeBytes(loopOf[i]) + (2u << 20), before);
            }
        }
        delete location;   // the page of the run; the next test makes its own
    }
    EXPECT_EQ(app.pages.DriveListInstance, nullptr);
}

} // namespace
