// Stopping the disc scan in each of its readers (the ISO 9660 walk, the UDF
// walk, the HFS+ catalog of a hybrid disc) and in the search for lost
// directories of a damaged disc on a slow drive: every command
// that reads the disc takes a while, as on a scratched disc. The scan
// reads no more than a few sectors after the stop and ends as stopped; the
// same scan let go on from the point of the stop (the control of each row)
// reads more, so a stop ignored fails the row.
#include "engines/optical/cd_filesys.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "platform/emulated_mmc_device.h"
#include "platform/mmc_device.h"
#include "tests/support/scan_stop.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <atomic>
#include <functional>
#include <set>

namespace {

// Reads a stopped disc scan may still make: the one under way and the few
// that end what it was reading.
constexpr int kDiscReadsAfterStopBound = 8;

// A drive whose every read of the disc takes 40 to 60 ms; it counts the
// reads that come after the point of the stop (testutil::StopPointPassed),
// and once they pass the bound it sets the stop flag, which ends a scan let
// go on from that point (a stopped scan has it set already).
class SlowDrive final : public platform::MmcDevice {
public:
    SlowDrive(std::unique_ptr<platform::MmcDevice> inner, std::atomic<int>& readsAfterStop)
        : m_inner(std::move(inner)), m_readsAfterStop(readsAfterStop)
    {
    }

    platform::MmcOutcome execute(std::span<const std::uint8_t> cdb, platform::MmcDirection direction,
                                 std::uint8_t* buffer, std::size_t length, std::uint32_t timeoutMs) override
    {
        // READ (10), READ (12), READ CD.
        if (!cdb.empty() && (cdb[0] == 0x28 || cdb[0] == 0xA8 || cdb[0] == 0xBE))
            pause();
        return m_inner->execute(cdb, direction, buffer, length, timeoutMs);
    }
    bool readCooked(std::uint64_t offset, std::uint8_t* buffer, std::size_t length, int* ioError) override
    {
        pause();
        return m_inner->readCooked(offset, buffer, length, ioError);
    }
    std::optional<std::uint64_t> mediumBytes() override { return m_inner->mediumBytes(); }
    QString path() const override { return m_inner->path(); }

private:
    void pause()
    {
        if (testutil::StopPointPassed().load() && ++m_readsAfterStop > kDiscReadsAfterStopBound)
            GlobalAppInstance().scan.StopRequested = 1;
        QThread::msleep(40 + (m_reads++ % 3) * 10);
    }

    std::unique_ptr<platform::MmcDevice> m_inner;
    std::atomic<int>& m_readsAfterStop;
    unsigned m_reads = 0;
};

// Counts the files and folders each reader lists (by the kind in their
// kind bits: 1 ISO 9660, 2 Joliet, 3 UDF, 5 HFS), from the scan's thread.
class CountingSink final : public FoundEntrySink {
public:
    std::array<std::atomic<int>, 16> byKind{};
    // The sector-by-sector search of a damaged disc is under way.
    std::atomic<bool> searching{false};
    std::uint32_t nextId = 2;

    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override {}
    void AddOpticalSessions(FoundEntryRecord& r, std::uint8_t, std::uint8_t, const QString&) override { r.id = nextId++; }
    std::uint32_t AddOpticalEntry(FoundEntryRecord& r, const QString&) override
    {
        ++byKind[r.kindBits & 0x0F];
        return 1;
    }
    int count(int kind) const { return byKind[static_cast<std::size_t>(kind)].load(); }
};

class DiscStop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A tree of `folders` folders of `files` small files each.
    QString makeTree(int folders, int files)
    {
        const QString tree = dir.filePath(QStringLiteral("tree"));
        for (int f = 0; f < folders; ++f) {
            const QString folder = tree + QStringLiteral("/folder%1").arg(f, 3, 10, QLatin1Char('0'));
            EXPECT_TRUE(QDir().mkpath(folder));
            for (int i = 0; i < files; ++i)
                EXPECT_TRUE(testutil::writeFile(folder + QStringLiteral("/file%1.txt").arg(i), QByteArray::number(f * files + i)));
        }
        return tree;
    }

    // A disc image `name` of the tree made by `tool` with `args` (its -o and
    // the tree follow them).
    QString makeDisc(const QString& name, const QString& tool, const QStringList& args, const QString& tree)
    {
        const QString image = dir.filePath(name);
        QByteArray log;
        EXPECT_EQ(testutil::run(tool, args + QStringList{QStringLiteral("-o"), image, tree}, &log), 0) << log.constData();
        return image;
    }

    // Scans `image` through a slow drive (or at full speed, without a
    // stop, when `inPhase` is empty) twice: once let go on from the point
    // where `inPhase` holds (the control, which must read more than a
    // stopped scan may), once asked to stop there, which must read little
    // after it and end stopped. The entries listed by kind go to `listed`.
    void stopDuring(const QString& image, const std::function<bool(const CountingSink&)>& inPhase,
                    std::array<int, 16>* listed = nullptr, const std::set<std::uint32_t>& failed = {})
    {
        if (!inPhase) {
            scanOnce(image, {}, testutil::AtStopPoint::Stop, listed, failed);
            return;
        }
        for (const testutil::AtStopPoint at : {testutil::AtStopPoint::GoOn, testutil::AtStopPoint::Stop}) {
            SCOPED_TRACE(at == testutil::AtStopPoint::GoOn ? "going on" : "stopped");
            scanOnce(image, inPhase, at, listed, failed);
        }
    }

    void scanOnce(const QString& image, const std::function<bool(const CountingSink&)>& inPhase,
                  testutil::AtStopPoint at, std::array<int, 16>* listed, const std::set<std::uint32_t>& failed)
    {
        opticalDriveSource() = emulatedOpticalDriveSource({image});
        CCDInfo info;
        info.EnumerateOpticalDrives();
        ASSERT_FALSE(info.drives.empty());
        OpticalDriveNode* node = info.drives.front().get();
        info.CurrentNode = node;
        GlobalApp& app = GlobalAppInstance();
        app.drives.OpticalDriveInfo = &info;
        app.scan.StopRequested = 0;
        CountingSink sink;
        CDFilesys scanner;
        scanner.setSink(&sink);
        QObject::connect(&scanner, &CDFilesys::ProcessInfo, [&sink](const QString& text) {
            if (text.startsWith(QStringLiteral("Reading sector")))
                sink.searching = true;
        });
        if (!inPhase) {
            scanner.setDrive(node, emulatedDiscDrive(image));
            scanner.SearchCriticalInformation();
            app.drives.OpticalDriveInfo = nullptr;
            for (std::size_t k = 0; listed && k < listed->size(); ++k)
                (*listed)[k] = sink.byKind[k].load();
            return;
        }
        std::unique_ptr<platform::MmcDevice> drive = emulatedDiscDrive(image);
        if (auto* emulated = dynamic_cast<platform::EmulatedMmcDevice*>(drive.get()))
            emulated->disc().failedSectors = failed;
        std::atomic<int> readsAfterStop{0};
        scanner.setDrive(node, std::make_unique<SlowDrive>(std::move(drive), readsAfterStop));
        const testutil::StopTiming t = testutil::StopDuringPhase([&] { scanner.SearchCriticalInformation(); },
                                                                 [&] { return inPhase(sink); }, 200, 60000, at);
        app.drives.OpticalDriveInfo = nullptr;
        ASSERT_TRUE(t.reached);
        EXPECT_TRUE(t.stoppedInPhase) << "the reader ended before the point of the stop";
        ASSERT_TRUE(t.returned);
        std::printf("[ %-8s ] %d reads after the point of the stop\n",
                    at == testutil::AtStopPoint::GoOn ? "no stop" : "stop", readsAfterStop.load());
        if (at == testutil::AtStopPoint::GoOn) {
            EXPECT_GT(readsAfterStop.load(), kDiscReadsAfterStopBound)
                << "a scan that went on would read little more: the bound judges nothing";
        } else {
            EXPECT_LE(readsAfterStop.load(), kDiscReadsAfterStopBound) << "the scan read on after the stop";
            EXPECT_EQ(app.scan.StopRequested.load(), 1) << "the scan ends as stopped";
        }
        app.scan.StopRequested = 0;
    }

    QTemporaryDir dir;
};

TEST_F(DiscStop, IsoAndUdfWalksOfABridgeDiscStoppedReadWithinTheBoundThatGoingOnPasses)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString image = makeDisc(QStringLiteral("bridge.iso"), QStringLiteral("genisoimage"),
                                   {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-R"),
                                    QStringLiteral("-J"), QStringLiteral("-V"), QStringLiteral("SLOW")},
                                   makeTree(60, 5));
    if (HasFailure())
        return;
    struct Case {
        const char* what;
        std::function<bool(const CountingSink&)> inPhase;
    } cases[] = {
        {"ISO 9660 walk", [](const CountingSink& s) { return s.count(1) > 0 && s.count(3) == 0; }},
        {"UDF walk", [](const CountingSink& s) { return s.count(3) > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stopDuring(image, c.inPhase);
    }
}

TEST_F(DiscStop, HfsCatalogOfAHybridDiscStoppedReadsWithinTheBoundThatGoingOnPasses)
{
    QDR_REQUIRE_TOOL("xorriso");
    const QString image = makeDisc(QStringLiteral("hybrid.iso"), QStringLiteral("xorriso"),
                                   {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                    QStringLiteral("-hfsplus"), QStringLiteral("-apm-block-size"), QStringLiteral("512"),
                                    QStringLiteral("-V"), QStringLiteral("SLOW")},
                                   makeTree(20, 40));
    if (HasFailure())
        return;
    // The ISO 9660 walks (with Rock Ridge names and without) list all their
    // entries before the HFS+ catalog is read; the catalog's leaves are all
    // read before its entries are listed.
    std::array<int, 16> whole{};
    stopDuring(image, {}, &whole);
    ASSERT_GE(whole[1], 20 * 41);
    ASSERT_EQ(whole[5], 20 * 41);
    const int iso = whole[1];
    stopDuring(image, [iso](const CountingSink& s) { return s.count(1) == iso && s.count(5) == 0; });
}

// A disc whose root and path tables cannot be read: the search for lost
// directories reads the disc sector by sector.
TEST_F(DiscStop, LostDirectorySearchStoppedReadsWithinTheBoundThatGoingOnPasses)
{
    QDR_REQUIRE_TOOL("genisoimage");
    const QString tree = makeTree(20, 2);
    // 4 MiB of file data for the search to read through.
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/big.bin"), QByteArray(4 << 20, 'b')));
    const QString image =
        makeDisc(QStringLiteral("damaged.iso"), QStringLiteral("genisoimage"),
                 {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("SLOW")}, tree);
    if (HasFailure())
        return;
    const QByteArray disc = testutil::readFile(image);
    const auto le32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(disc.constData() + at);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    };
    const auto be32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(disc.constData() + at);
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    const qsizetype pvd = 16 * 2048;
    const std::uint32_t root = le32(pvd + 156 + 2), lTable = le32(pvd + 140), mTable = be32(pvd + 148);
    stopDuring(image, [](const CountingSink& s) { return s.searching.load(); }, nullptr,
               {root, lTable, lTable + 1, mTable, mTable + 1});
}

} // namespace
