// Stopping the exFAT deep scan of a 64 GiB volume made by mkfs.exfat in the
// phase that reads the whole volume.
#include "engines/exfat/tests/exfat_test_support.h"

#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"

#include <QTemporaryDir>
#include <QThread>
#include <atomic>

namespace {

using exfattest::ImageVolumes;
using exfattest::RecordingSink;

// The cluster search (phase 4) reads every cluster of the volume. A stop
// during it takes effect at once (the scan reads little more) and the scan
// ends as stopped.
TEST(ExFatStop, AStopDuringTheClusterSearchOfA64GiBVolumeTakesEffectAtOnce)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("big.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64ll << 30));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out), 0) << out.constData();
    ImageVolumes volumes;
    CexFAT engine;
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    volumes.attach(engine, image);
    std::atomic<bool> inPhase{false};
    QObject::connect(&engine, &ScanEngine::ResetProgress, [&] {
        inPhase = GlobalAppInstance().scan.PhaseText == QStringLiteral("Phase 4 of 6");
    });
    const testutil::StopTiming t = testutil::StopDuringPhase([&] { engine.DeepScan(); }, [&] { return inPhase.load(); });
    ASSERT_TRUE(t.reached);
    EXPECT_TRUE(t.stoppedInPhase) << "the cluster search ended before the stop";
    ASSERT_TRUE(t.returned);
    testutil::ExpectStopped(t);
    engine.Reset();
}

// A stop in each phase of the quick scan and in each phase of the deep scan
// that reads the volume (phases 1-4: the boot region, the FAT and bitmap,
// the folders, the cluster search) on a slow source (every read takes
// 20 ms, as on a failing disk), asked for once the phase is under way, ends
// the scan reading little more (ExpectStopped's bounds), and the scan ends
// as stopped; the same scan let go on from that point (the control of each
// row) reads more than the bounds allow, so a stop ignored fails the row.
// The volume is a sparse 1 GiB one of 4 KiB clusters made by
// tests/fixtures/make_exfat_images.sh with 80 folders more, so that the
// walk reads on past the bounds too. (Phases 5 and 6 of the deep scan read
// nothing: a stop ignored there could not be told by what is read, and
// they have no row.)
TEST(ExFatStop, EachPhaseStoppedOnASlowSourceReadsWithinTheBoundThatGoingOnPasses)
{
    QTemporaryDir dir;
    QString image;
    exfattest::makeImage(dir, QStringLiteral("e1g"), QStringLiteral("1G"), QStringLiteral("4K"), image, 80);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
        return;
    GlobalApp& app = GlobalAppInstance();
    struct Case {
        bool deep;
        int phase;
        int phases;
    };
    std::vector<Case> cases;
    for (int phase = 1; phase <= 3; ++phase)
        cases.push_back({false, phase, 3});
    for (int phase = 1; phase <= 4; ++phase)
        cases.push_back({true, phase, 6});
    for (const Case& c : cases)
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE((c.deep ? "deep, phase " : "quick, phase ") + std::to_string(c.phase) +
                         (at == testutil::AtStopPoint::GoOn ? ", going on" : ", stopped"));
            ImageVolumes volumes;
            test_support::installFailingSource();
            test_support::failingReads() = {};
            test_support::failingReads().onRead = [](std::uint64_t) { QThread::msleep(20); };
            app.scan.StopRequested = 0;
            app.scan.RecoverAllTypes = 1;
            CexFAT engine;
            RecordingSink sink;
            engine.setSink(&sink);
            engine.setSwitchNoticeDelay(0);
            volumes.attach(engine, image);
            std::atomic<bool> inPhase{false};
            const QString wanted = QStringLiteral("Phase %1 of %2").arg(c.phase).arg(c.phases);
            QObject::connect(&engine, &ScanEngine::ResetProgress, [&] { inPhase = app.scan.PhaseText == wanted; });
            const testutil::StopTiming t = testutil::StopDuringPhase(
                [&] {
                    if (c.deep)
                        engine.DeepScan();
                    else
                        engine.QuickScan();
                },
                [&] { return inPhase.load(); }, 20, 60000, at);
            engine.setSink(nullptr);
            test_support::failingReads() = {};
            ASSERT_TRUE(t.returned);
            testutil::ExpectStopRow(t, at);
            engine.Reset();
        }
}

} // namespace
