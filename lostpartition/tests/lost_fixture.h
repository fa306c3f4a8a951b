// The disk image the lost-volume search tests share (made by
// fixtures/make_lost_images.sh at test time), and a helper that runs one
// search on the worker thread and collects its signals.
#pragma once

#include "lostpartition/search_thread.h"

#include "core/global_app.h"
#include "tests/support/failing_source.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace lostfixture {

struct LayoutEntry {
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    QString type;
};

struct Fixture {
    QString dir;
    QString image;
    std::vector<LayoutEntry> layout;
    std::uint64_t sectors = 0;
    bool skipped = false;
    QString failure;
};

// Each test program makes its own copy (its name in `folder`), so that test
// programs running at the same time do not write one image together.
inline const Fixture& lostImages(const char* folder = "lost-images")
{
    static Fixture f = [folder] {
        Fixture out;
        out.dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QLatin1String(folder));
        QByteArray log;
        const int rc = testutil::runFixtureScript(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_lost_images.sh"),
                                                  out.dir, {}, &log);
        if (rc != 0) {
            out.skipped = testutil::fixtureSkipped(rc);
            out.failure = QString::fromUtf8(log);
            return out;
        }
        out.image = QDir(out.dir).filePath(QStringLiteral("lost.img"));
        out.sectors = static_cast<std::uint64_t>(QFileInfo(out.image).size()) / 512;
        const QByteArray text = testutil::readFile(QDir(out.dir).filePath(QStringLiteral("lost.layout")));
        for (const QByteArray& line : text.split('\n')) {
            const auto parts = line.split(' ');
            if (parts.size() == 3)
                out.layout.push_back({parts[0].toULongLong(), parts[1].toULongLong(), QString::fromUtf8(parts[2])});
        }
        return out;
    }();
    return f;
}

struct SearchRun {
    // Copies of the reported nodes, one per volume as the page lists them: a
    // report of a volume reported before (the same start, file-system code
    // and source) takes that one's place.
    std::vector<DriveListNode> found;
    int reports = 0;                    // AddSearchDrive signals
    QStringList names;
    QStringList texts;                  // ProcessInfo texts
    std::vector<quint8> disks;
    std::vector<ulong> otherMaxProgress;
    ulong currentMax = 100;
    int init = 0;
    int finish = 0;
    int maxProgress = 0;
    int progress = 0;
    int info = 0;
};

inline bool sameVolume(const DriveListNode& a, const DriveListNode& b)
{
    return a.volume && b.volume && a.volume->startSector == b.volume->startSector &&
           a.volume->fsCode == b.volume->fsCode && a.volume->diskId == b.volume->diskId && a.imagePath == b.imagePath;
}

// Runs one search on the worker thread and collects its signals on this
// (the GUI) thread.
inline SearchRun search(ThreadForSearchVolume& thread, const lostpartition::SearchTarget& target,
                        std::shared_ptr<const DriveList> listed, std::uint8_t mode)
{
    SearchRun run;
    QObject context;
    if (mode == 0) {
        QObject::connect(&thread, &ThreadForSearchVolume::InitQuickSearchLostVolume, &context,
                         [&] { ++run.init; });
        QObject::connect(&thread, &ThreadForSearchVolume::FinishQuickSearchLostVolume, &context,
                         [&] { ++run.finish; });
    } else {
        QObject::connect(&thread, &ThreadForSearchVolume::InitDeepSearchLostVolume, &context, [&] { ++run.init; });
        QObject::connect(&thread, &ThreadForSearchVolume::FinishDeepSearchLostVolume, &context,
                         [&] { ++run.finish; });
    }
    QObject::connect(&thread, &ThreadForSearchVolume::SetMaxProgressValue, &context, [&](ulong v) {
        if (v == 100u)
            ++run.maxProgress;
        else
            run.otherMaxProgress.push_back(v);
        run.currentMax = v;
    });
    QObject::connect(&thread, &ThreadForSearchVolume::SetProgressValue, &context, [&](ulong v) {
        EXPECT_LE(v, run.currentMax);
        ++run.progress;
    });
    QObject::connect(&thread, &ThreadForSearchVolume::ProcessInfo, &context, [&](const QString& text) {
        ++run.info;
        run.texts << text;
    });
    QObject::connect(&thread, &ThreadForSearchVolume::AddSearchDrive, &context,
                     [&](void* node, const QString& name, quint16 count, quint8 disk) {
                         EXPECT_EQ(count, 1);
                         const DriveListNode* published = thread.publishedNode(node);
                         ASSERT_NE(published, nullptr);
                         ++run.reports;
                         for (DriveListNode& before : run.found)
                             if (sameVolume(before, *published)) {
                                 EXPECT_EQ(name, before.volume->rootPath);
                                 before = *published;
                                 return;
                             }
                         run.found.push_back(*published);
                         run.names << name;
                         run.disks.push_back(disk);
                     });
    EXPECT_TRUE(thread.StartSearch(mode, target, std::move(listed)));
    EXPECT_TRUE(testutil::spinUntil([&] { return run.finish > 0; }, 120000));
    thread.wait();
    QCoreApplication::processEvents();
    return run;
}

// A search of `target` over a slow source (every read takes `readMs`) in
// which the user's Yes to Stop comes with the `stopAtRead`th read; with `ask`
// false that read only marks the point and the search goes on. Returns what
// the search read before and after that read; its signals go to `run`.
inline testutil::StopTiming searchStoppedAtRead(ThreadForSearchVolume& thread,
                                                const lostpartition::SearchTarget& target, std::uint8_t mode,
                                                int stopAtRead, int readMs, bool ask, SearchRun& run)
{
    testutil::StopAtRead stop([stopAtRead](std::uint64_t, int read) { return read == stopAtRead; }, readMs, ask);
    run = search(thread, target, nullptr, mode);
    return stop.timing();
}

// A stop that comes with the `stopAtRead`th read of a search of `target`
// over a slow source (20 ms a read, as on a failing disk) takes effect at
// once: the search reads no more than the read under way and the one read
// ahead of it, where the same search left to go on reads on through the
// disk and finds its `wholeFound` volumes; the stopped search reports its
// end, fewer volumes, and leaves no stop asked and no scan in progress.
inline void expectStopEndsTheSearch(const lostpartition::SearchTarget& target, std::uint8_t mode, int stopAtRead,
                                    std::size_t wholeFound)
{
    constexpr int kReadsAfterStopBound = 2;
    {
        SearchRun whole;
        ThreadForSearchVolume thread;
        const testutil::StopTiming wentOn = searchStoppedAtRead(thread, target, mode, stopAtRead, 0, false, whole);
        testutil::ExpectBoundCatchesARunGoingOn(wentOn, kReadsAfterStopBound);
        EXPECT_EQ(whole.found.size(), wholeFound);
    }
    SearchRun run;
    ThreadForSearchVolume thread;
    const testutil::StopTiming t =
        searchStoppedAtRead(thread, target, mode, stopAtRead, testutil::kSlowReadMs, true, run);
    ASSERT_TRUE(t.reached) << "the stop's read never came";
    testutil::ExpectStopTookEffect(t, testutil::kReadAfterStopBound, kReadsAfterStopBound);
    EXPECT_EQ(run.init, 1);
    EXPECT_EQ(run.finish, 1);
    EXPECT_LT(run.found.size(), wholeFound);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);
}

inline QString copyImage(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    EXPECT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), lostImages().image, path}),
              0);
    return path;
}

inline void zeroSector(const QString& image, std::uint64_t sector)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(sector * 512)));
    ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
}

} // namespace lostfixture
