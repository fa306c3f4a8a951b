// Stopping the ext engine's scans in each of their stretches of work (the
// superblock search, the walk of the named tree, the block scan) on a slow
// source: every read of the image takes a while, as on a failing disk. The
// scan reads little after the stop (ExpectStopped's bounds) and ends as
// stopped; the same scan let go on from the point of the stop (the control
// of each row) reads more than the bounds allow, so a stop ignored fails
// the row.
#include "engines/ext/linux_file_sys.h"

#include "engines/ext/tests/ext_test_support.h"
#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"

#include <QTemporaryDir>
#include <QThread>
#include <atomic>

namespace {

class NullSink : public FoundEntrySink {
public:
    std::atomic<int> entries{0};
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override { ++entries; }
};

struct StopCase {
    const char* what;
    const char* image;        // of the fixture images; empty: a volume of zeros
    bool deep;
    const char* activity;     // the activity text that shows the stretch under way; empty: the first entry
    unsigned readMs;          // how long each read takes
};

} // namespace

TEST(ExtStop, EveryStretchOfEveryScanStoppedReadsWithinTheBoundThatGoingOnPasses)
{
    EXT_REQUIRE_IMAGES();
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.img"));
    {
        QFile f(zeros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(512ll << 20));
    }
    const StopCase cases[] = {
        {"superblock search", "", false, "Reading sector", 40},
        {"walk", "walk-linear.img", false, "", 40},
        {"walk of a deep scan", "walk-linear.img", true, "", 40},
        {"block scan", "ext4-4k.img", true, "Reading Block", 60},
    };
    for (const StopCase& c : cases)
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE(std::string(c.what) + (at == testutil::AtStopPoint::GoOn ? ", going on" : ", stopped"));
            const QString image = *c.image ? exttest::image(c.image) : zeros;
            exttest::ImageSource source;
            LinuxFileSys engine;
            NullSink sink;
            engine.setSink(&sink);
            engine.setSwitchNoticeDelay(0);
            // Attached; the volume of zeros has no superblock to read yet.
            (void)source.open(engine.volume(), image);
            test_support::installFailingSource();
            const unsigned readMs = c.readMs;
            test_support::failingReads().onRead = [readMs](std::uint64_t) { QThread::msleep(readMs); };
            GlobalApp& app = GlobalAppInstance();
            app.scan.StopRequested = 0;
            app.scan.DeepScanFlag = c.deep ? 1 : 0;
            std::atomic<bool> inStretch{false};
            const QString activity = QLatin1String(c.activity);
            QObject::connect(&engine, &ScanEngine::ProcessInfo, [&](const QString& text) {
                if (!activity.isEmpty() && text.startsWith(activity))
                    inStretch = true;
            });
            engine.Init();
            const testutil::StopTiming t = testutil::StopDuringPhase(
                [&] { c.deep ? engine.DeepScan() : engine.QuickScan(); },
                [&] { return activity.isEmpty() ? sink.entries.load() > 0 : inStretch.load(); }, 200, 60000, at);
            test_support::failingReads() = {};
            app.scan.DeepScanFlag = 0;
            ASSERT_TRUE(t.returned);
            testutil::ExpectStopRow(t, at);
        }
}
