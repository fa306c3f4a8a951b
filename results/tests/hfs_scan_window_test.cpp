// The results window scanning the HFS+ volume of an Apple-partition-map disk
// image (an xorriso hybrid with a 512-byte-block map) through the
// image-backed provider, with scanprobe on the cut-out HFS+ partition as the
// reference listing.
#include "results/tests/scan_window_fixture.h"

#include "core/byte_order.h"
#include "core/signature_file.h"
#include "engines/hfs/mac_file_sys.h"

// Runs HFS+ scans through a real results window, with a MacFileSys engine that the fixture makes
// and registers with the application. One test builds a hybrid disk image, scans it and compares
// the window with a probe of the partition alone; the other damages nothing itself but scans a
// prepared blank volume until the deep scan takes over. The scan works on its own thread with the
// registered engine, so the worker has to be stopped before the engine is unregistered and
// deleted.
class HfsScanWindowTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        hfs = new MacFileSys;
        // With no delay for the notice, the change to the deep scan does not hold the test up.
        hfs->setSwitchNoticeDelay(0);
        // The application only gets the pointer; the fixture stays the owner and deletes the
        // engine in TearDown().
        GlobalAppInstance().pages.HfsScanner.set(hfs);
    }
    void TearDown() override
    {
        // The worker may still be using the engine when a test ends early, so it is waited for
        // first. There is no window if the test stopped before making one.
        if (ScanResults* w = GlobalAppInstance().pages.ResultWindow.get())
            w->StopAndWaitForScan();
        // The slot is emptied before the delete, so it does not hold a pointer to a deleted
        // engine.
        GlobalAppInstance().pages.HfsScanner.reset();
        delete hfs;
        ScanWindowTest::TearDown();
    }

    // The hybrid disk image of a small tree; `partition` gets a copy of its
    // HFS+ partition (the map entry of type Apple_HFS).
    QString makeHybrid(QString& partition)
    {
        const QString tree = path(QStringLiteral("tree"));
        QDir().mkpath(tree + QStringLiteral("/docs/deep"));
        QDir().mkpath(tree + QStringLiteral("/Café"));
        testutil::writeFile(tree + QStringLiteral("/readme.txt"), QByteArray(700, 'r'));
        testutil::writeFile(tree + QStringLiteral("/docs/plan.txt"), QByteArray(3000, 'p'));
        testutil::writeFile(tree + QStringLiteral("/docs/deep/data.bin"), QByteArray(70000, 'd'));
        // With the three files above this makes 33, the count the quick scan test expects. The
        // folder's accented name takes a non-ASCII name through the whole path.
        for (int i = 0; i < 30; ++i)
            testutil::writeFile(tree + QStringLiteral("/Café/f%1.txt").arg(i), QByteArray::number(i));
        const QString disk = path(QStringLiteral("hybrid.iso"));
        testutil::makeHfsHybrid(tree, QStringLiteral("HYBRID"), disk);
        const QByteArray image = testutil::readFile(disk);
        const auto* p = reinterpret_cast<const std::uint8_t*>(image.constData());
        partition = path(QStringLiteral("hfsplus.img"));
        // Block 0 of such a disk gives the block size as a big-endian 16-bit number at byte 2. An
        // image too short for it yields 0, and the loop below does not run.
        const std::uint32_t block = image.size() >= 4 ? bytes::be16(p + 2) : 0;
        // Map entries start at block 1, one to a block. The size test asks for the whole entry:
        // with 512-byte blocks, entry 1 needs an image of at least 1024 bytes. The first block
        // without the "PM" mark ends the map.
        for (std::uint32_t i = 1; block >= 512 && i < 64 && (i + 1) * block <= static_cast<std::uint32_t>(image.size());
             ++i) {
            const std::uint8_t* e = p + i * block;
            if (e[0] != 'P' || e[1] != 'M')
                break;
            if (std::memcmp(e + 48, "Apple_HFS", 9) == 0) {
                // Start and length are stored in blocks, so both are multiplied by the block size,
                // in 64 bits so that a large product does not wrap. A start of 64 with 512-byte
                // blocks would be byte 32768.
                const qint64 start = static_cast<qint64>(bytes::be32(e + 8)) * block;
                const qint64 count = static_cast<qint64>(bytes::be32(e + 12)) * block;
                testutil::writeFile(partition, image.mid(start, count));
                break;
            }
        }
        // An ASSERT cannot be used in a function that returns a value, so a missing partition is
        // recorded here and the caller goes on.
        EXPECT_TRUE(QFileInfo::exists(partition)) << "no Apple_HFS partition";
        return disk;
    }

    ScanResults* newHfsWindow()
    {
        ScanResults* w = newWindow();
        // Connected before a scan is started, so its end signal cannot be missed. The window is
        // the context object, which ends the connection when the window goes.
        QObject::connect(&w->workerOf(kFamilyHfsPlus), &ScanWorkerThread::ShowRootChildItems, w,
                         [this](bool) { ++ends; });
        return w;
    }

    MacFileSys* hfs = nullptr;
};

TEST_F(HfsScanWindowTest, AQuickScanOfAnApmHfsPlusVolumeMatchesScanprobe)
{
    QDR_REQUIRE_TOOL("xorriso");
    QString partition;
    const QString disk = makeHybrid(partition);
    DriveListNode* node = chooseDiskNode(disk, kMacVolume);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->volume->fsFamily, kFamilyHfsPlus);

    ScanResults* w = newHfsWindow();
    w->StartSourceScan();
    finish(w);
    // The window scanned the whole disk, while the reference reads the partition cut out of it, so
    // the window's scan must have found the volume through the map.
    expectMatchesProbe(w, partition);
    EXPECT_EQ(GlobalAppInstance().scan.FoundFileCount.load(), 33u);
    EXPECT_TRUE(fileListNames(w->panes().fileList()).contains(QStringLiteral("readme.txt")));
    const QSet<QString> tree = treePaths(w->panes().leftTree());
    EXPECT_TRUE(tree.contains(QStringLiteral("docs/deep")));
    // The file list shows the HFS+ dates (the files were written today).
    const QString year = QString::number(QDate::currentDate().year());
    bool dated = false;
    for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w->panes().fileList()->topLevelItem(i);
        if (item->text(0) != QLatin1String("readme.txt"))
            continue;
        // Column 0 is the name; the year may stand in any later column, so the check does not
        // depend on the date's column or format.
        for (int c = 1; c < item->columnCount(); ++c)
            dated = dated || item->text(c).contains(year);
    }
    EXPECT_TRUE(dated);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    closeCompletionDialog(w);
}

// An HFS+ volume (type 0xAF in an MBR) whose catalog file is all zeros: the
// quick scan finds no file and goes on with the deep scan, which lists the
// pictures written into its free blocks under "Raw Data".
TEST_F(HfsScanWindowTest, AnEmptyQuickScanGoesOnWithTheDeepScanAndListsTheCarvedFiles)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("convert");
    const QString made = path(QStringLiteral("deep"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("bash"), {QStringLiteral(QDR_HFS_DEEP_IMAGES), made}, &out), 0)
        << out.constData();
    const QString disk = makeExtMbrDisk(path(QStringLiteral("mbr.img")), made + QStringLiteral("/blank.img"));
    QFile f(disk);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The MBR partition table starts at byte 446 and the type is byte 4 of an entry, so byte 450
    // makes the first partition an HFS+ one. This has to be done before the disk is chosen, since
    // the family is read from there on.
    ASSERT_TRUE(f.seek(446 + 4));
    ASSERT_EQ(f.write("\xAF", 1), 1);
    f.close();

    GlobalApp& app = GlobalAppInstance();
    // The signature list belongs to the whole application. It is kept here and put back after
    // finish(), when the scan no longer needs the list set for it.
    const SignatureSnapshot::Ptr saved = app.store.ActiveSignatureList.load();
    app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(
        LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE)).active);
    DriveListNode* node = chooseDiskNode(disk, kMacVolume);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->volume->fsFamily, kFamilyHfsPlus);

    ScanResults* w = newHfsWindow();
    int switches = 0;
    QObject::connect(hfs, &ScanEngine::ShowSwitchToDeepScanMode, w, [&] { ++switches; });
    w->StartSourceScan();
    finish(w);
    app.store.ActiveSignatureList = saved;
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 1);
    // The quick scan adds nothing, so both files come from the deep scan.
    EXPECT_EQ(app.scan.FoundFileCount.load(), 2u);
    const QSet<QString> tree = treePaths(w->panes().leftTree());
    EXPECT_TRUE(tree.contains(QStringLiteral("Raw Data/JPEG"))) << QStringList(tree.values()).join(u'|').toStdString();
    closeCompletionDialog(w);
}
