// Stopping the exFAT deep scan of a 64 GiB volume made by mkfs.exfat in the
// phase that reads the whole volume.
#include "engines/exfat/tests/exfat_test_support.h"

#include "tests/support/scan_stop.h"

#include <QTemporaryDir>
#include <atomic>

namespace {

using exfattest::ImageVolumes;
using exfattest::RecordingSink;

// The cluster search (phase 4) reads every cluster of the volume. A stop
// during it takes effect within a second and the scan ends as stopped.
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
    EXPECT_LT(t.returnMs, 1000) << "the stop took " << t.returnMs << " ms";
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1) << "the scan ends as stopped";
    GlobalAppInstance().scan.StopRequested = 0;
    engine.Reset();
}

} // namespace
