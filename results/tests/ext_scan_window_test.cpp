// The results window scanning an ext4 partition of an MBR disk image through
// the image-backed provider, with scanprobe on the same file system as the
// reference listing.
#include "results/tests/scan_window_fixture.h"

#include "engines/ext/linux_file_sys.h"

// Runs the ext engine inside the results window on a small ext4 partition and checks both a full
// scan and a stopped one. The fixture registers its own engine in the application's ExtScanner
// slot before a test makes a window. A test then builds the file system, wraps it in an MBR disk,
// chooses the partition and starts the scan, in that order, because the scan reads the current
// drive. The worker thread uses the engine, so teardown ends the scan before the engine goes.
class ExtScanWindowTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        ext = new LinuxFileSys;
        ext->setSwitchNoticeDelay(0);
        GlobalAppInstance().pages.ExtScanner.set(ext);
    }
    void TearDown() override
    {
        // The scan has to stop before the slot is cleared and the engine deleted, or the worker
        // could still be running in the object being freed.
        if (ScanResults* w = GlobalAppInstance().pages.ResultWindow.get())
            w->StopAndWaitForScan();
        GlobalAppInstance().pages.ExtScanner.reset();
        delete ext;
        ScanWindowTest::TearDown();
    }

    // An ext4 file system made by mke2fs -d from a small tree, with
    // `manyFiles` files in one folder.
    QString makeExt(int manyFiles)
    {
        const QString tree = path(QStringLiteral("tree"));
        QDir().mkpath(tree + QStringLiteral("/docs/deep"));
        QDir().mkpath(tree + QStringLiteral("/many"));
        testutil::writeFile(tree + QStringLiteral("/readme.txt"), QByteArray(700, 'r'));
        testutil::writeFile(tree + QStringLiteral("/docs/plan.txt"), QByteArray(3000, 'p'));
        testutil::writeFile(tree + QStringLiteral("/docs/deep/data.bin"), QByteArray(70000, 'd'));
        for (int i = 0; i < manyFiles; ++i)
            testutil::writeFile(tree + QStringLiteral("/many/f%1.txt").arg(i), QByteArray::number(i));
        const QString fs = path(QStringLiteral("fs.img"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mke2fs"),
                                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                 QStringLiteral("-d"), tree, fs, QStringLiteral("16M")},
                                &out),
                  0)
            << out.constData();
        return fs;
    }

    // The disk as physical disk 0; the current drive is its ext partition.
    DriveListNode* chooseExtPartition(const QString& disk) { return chooseDiskNode(disk, kExtPartition); }

    ScanResults* newExtWindow()
    {
        ScanResults* w = newWindow();
        // Connected before the caller starts the scan, so that an early end signal is still
        // counted in `ends`. The signal's bool plays no part in the count.
        QObject::connect(&w->workerOf(kFamilyExt), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
        return w;
    }

    // Owned by the fixture: created in SetUp, lent to the ExtScanner slot, deleted in TearDown.
    LinuxFileSys* ext = nullptr;
};

TEST_F(ExtScanWindowTest, AQuickScanOfAnExtPartitionMatchesScanprobe)
{
    QDR_REQUIRE_TOOL("mke2fs");
    const QString fs = makeExt(50);
    const QString disk = makeExtMbrDisk(path(QStringLiteral("disk.img")), fs);
    DriveListNode* node = chooseExtPartition(disk);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->volume->startSector, 2048u);

    ScanResults* w = newExtWindow();
    w->StartSourceScan();
    finish(w);
    expectMatchesProbe(w, fs);
    EXPECT_TRUE(fileListNames(w->panes().fileList()).contains(QStringLiteral("readme.txt")));
    EXPECT_TRUE(treePaths(w->panes().leftTree()).contains(QStringLiteral("docs/deep")));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    EXPECT_NE(w->completionDialog(), nullptr);
    closeCompletionDialog(w);
}

TEST_F(ExtScanWindowTest, AStopKeepsWhatWasFound)
{
    QDR_REQUIRE_TOOL("mke2fs");
    const QString disk = makeExtMbrDisk(path(QStringLiteral("disk.img")), makeExt(400));
    ASSERT_NE(chooseExtPartition(disk), nullptr);
    int reported = 0;
    // The direct connection runs the lambda in the thread that emits the status, so the stop flag
    // is set at the twentieth message itself. A queued call would wait for the receiver's event
    // loop, and the scan could be over by then.
    auto stopConnection = QObject::connect(ext, &ScanEngine::SetStatusMsg, ext, [&](bool) {
        if (++reported == 20)
            GlobalAppInstance().scan.StopRequested = 1;
    }, Qt::DirectConnection);
    ScanResults* w = newExtWindow();
    w->StartSourceScan();
    finish(w);
    QObject::disconnect(stopConnection);

    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(notices, QStringList{QStringLiteral("Scan aborted.")});
    EXPECT_GT(w->panes().leftTree()->topLevelItemCount(), 0) << "what was found stays";
    // The tree holds 400 numbered files and three more, so a count below 400 shows that the scan
    // really was cut short.
    EXPECT_LT(s.FoundFileCount.load(), 400u);
    EXPECT_GT(GlobalAppInstance().store.FoundEntries->size(), 0u);
    EXPECT_EQ(s.StopRequested.load(), 0);
    EXPECT_EQ(page.shown, 0);
}
