// An NTFS engine's state saved after real scans of volumes made by mkntfs
// (files added with ntfscp), read back into a fresh engine: the same values
// and tables, and every saved file reads back with the original bytes.
#include "engines/ntfs/ntfs_engine.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace scaninfo;
using namespace statetest;

namespace {

class Sink : public FoundEntrySink {
public:
    std::vector<Found> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.push_back({r, name}); }
};

QByteArray RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(static_cast<qsizetype>(n), '\0');
    for (auto& c : b)
        c = static_cast<char>(rng());
    return b;
}

const std::map<QString, QByteArray>& Files()
{
    static const std::map<QString, QByteArray> files = {
        {QStringLiteral("tiny.txt"), QByteArrayLiteral("a few bytes kept in the record\n")},
        {QStringLiteral("medium.bin"), RandomBytes(5000, 1)},
        {QStringLiteral("big.bin"), RandomBytes(700000, 2)},
    };
    return files;
}

QString MakeVolume(const QTemporaryDir& dir)
{
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    {
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(16 * 1024 * 1024);
    }
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {"-F", "-Q", "-q", "-c", "4096", image}, &out), 0) << out.constData();
    int n = 0;
    for (const auto& [name, content] : Files()) {
        const QString src = dir.filePath(QStringLiteral("src%1").arg(n++));
        testutil::writeFile(src, content);
        EXPECT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, name}, &out), 0) << out.constData();
    }
    return image;
}

// The image as the current drive (an image of a volume), attached.
void Attach(NTFileSys& engine, const QString& image, std::shared_ptr<DriveList>& list)
{
    list = std::make_shared<DriveList>();
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.sectorCount = sectors;
    v.endSector = sectors - 1;
    v.fsCode = kFsNtfs;
    node.volume = v;
    node.imagePath = image;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);
    app.scan.StopRequested = 0;
    app.scan.RecoverAllTypes = 1;
    engine.Init();
    engine.AttachSource(true);
}

void ExpectSameNtfsState(NTFileSys& a, NTFileSys& b)
{
    EXPECT_EQ(a.DriveNumber, b.DriveNumber);
    EXPECT_EQ(a.ImageSource, b.ImageSource);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.sectorsPerCluster(), b.sectorsPerCluster());
    EXPECT_EQ(a.FatSectorsPerCluster, b.FatSectorsPerCluster);
    EXPECT_EQ(a.MftStartSector, b.MftStartSector);
    EXPECT_EQ(a.MirrorStartSector, b.MirrorStartSector);
    EXPECT_EQ(a.ForeignRecordBase, b.ForeignRecordBase);
    EXPECT_EQ(a.volumeStartSector(), b.volumeStartSector());
    EXPECT_EQ(a.volumeEndSector(), b.volumeEndSector());
    EXPECT_EQ(a.volumeSectorCount(), b.volumeSectorCount());
    EXPECT_TRUE(a.MftRunList == b.MftRunList);
    EXPECT_TRUE(a.foreignRecordTable() == b.foreignRecordTable());
}

void ExpectOriginalsReadBack(NTFileSys& restored, const ScanInfoFile& file)
{
    for (const auto& [name, content] : Files()) {
        const SavedEntry* e = Named(file, name);
        ASSERT_NE(e, nullptr) << name.toStdString();
        EXPECT_EQ(ReadBack(restored, e->record), content) << name.toStdString();
    }
}

} // namespace

TEST(NtfsEngineState, QuickScanRoundTripsIntoAFreshEngine)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    const QString image = MakeVolume(dir);
    std::shared_ptr<DriveList> list;
    NTFileSys engine;
    Attach(engine, image, list);
    Sink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.QuickScan();
    engine.setSink(nullptr);
    ASSERT_FALSE(engine.MftRunList.empty());

    const auto file = SaveAndRead(engine, sink.entries);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyNtfs);
    EXPECT_EQ(file->header.RecordTableCount, 0u);
    EXPECT_EQ(NtfsHeaderParams::load(file->header.Family).HasRunList, 1);

    NTFileSys restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameNtfsState(engine, restored);
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 3);
    ExpectOriginalsReadBack(restored, *file);
}

TEST(NtfsEngineState, DeepScanKeepsItsRecordTableInsteadOfTheRunList)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    const QString image = MakeVolume(dir);
    std::shared_ptr<DriveList> list;
    NTFileSys engine;
    Attach(engine, image, list);
    Sink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    GlobalAppInstance().scan.SignatureSearchEnabled = 0;
    engine.DeepScan();
    engine.setSink(nullptr);
    ASSERT_FALSE(engine.foreignRecordTable().empty());

    const auto file = SaveAndRead(engine, sink.entries);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.RecordTableCount, engine.foreignRecordTable().size());
    EXPECT_TRUE(file->tables.mftRunList.isEmpty());

    NTFileSys restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameNtfsState(engine, restored);
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 3);
    ExpectOriginalsReadBack(restored, *file);
}

TEST(NtfsEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    const QString image = MakeVolume(dir);
    std::shared_ptr<DriveList> list;
    NTFileSys engine;
    Attach(engine, image, list);
    Sink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.QuickScan();
    engine.setSink(nullptr);
    const auto file = SaveAndRead(engine, sink.entries);
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::rename(image, dir.filePath(QStringLiteral("moved.img"))));
    NTFileSys restored;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(restored, *file, &hint));
    EXPECT_EQ(hint, image);
}
