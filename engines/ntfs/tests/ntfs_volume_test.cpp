// The engine on small volumes built record by record: $MFT spread over
// extension records through an attribute list, the mirror pass, and a file
// whose data runs lie in two extension records.
#include "engines/ntfs/ntfs_engine.h"
#include "engines/ntfs/tests/record_builder.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

using ntfs::RecordBuilder;

namespace {

constexpr std::uint64_t kMftSector = 16;
constexpr std::uint64_t kMirrorSector = 64;

class NtfsVolume : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray image = QByteArray(1024 * 1024, '\0');
    std::unique_ptr<platform::BlockDeviceProvider> previous;
    platform::ImageBlockDeviceProvider* provider = nullptr;
    std::shared_ptr<DriveList> list = std::make_shared<DriveList>();

    void SetUp() override
    {
        auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider = p.get();
        previous = platform::installBlockDeviceProvider(std::move(p));
        // One sector per cluster; $MFT at cluster 16, its mirror at 64.
        auto* boot = reinterpret_cast<std::uint8_t*>(image.data());
        std::memcpy(boot + 3, "NTFS    ", 8);
        boot[13] = 1;
        bytes::putLe64(boot + 48, kMftSector);
        bytes::putLe64(boot + 56, kMirrorSector);
        boot[510] = 0x55;
        boot[511] = 0xAA;
    }
    void TearDown() override
    {
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        platform::installBlockDeviceProvider(std::move(previous));
    }

    void put(std::uint64_t sector, const std::vector<std::uint8_t>& bytes)
    {
        std::memcpy(image.data() + sector * 512, bytes.data(), bytes.size());
    }
    // Record 0: its DATA holds records 0-3 at sectors 16-23; the attribute
    // list names extension records 1 and 2 for the rest.
    static std::vector<std::uint8_t> mftRecord()
    {
        return RecordBuilder()
            .standardInformation(1, 1)
            .attributeList({{0x10, 0}, {0x80, 0}, {0x80, 1}, {0x80, 2}})
            .runData(0, 0, 4096, 4096, 4096, {0x11, 0x04, 0x10, 0x00})
            .finish();
    }
    // An extension record holding more $MFT runs (absolute, as every run
    // list starts).
    static std::vector<std::uint8_t> extension(std::vector<std::uint8_t> runs)
    {
        return RecordBuilder().runData(0, 0, 0, 0, 0, std::move(runs)).finish();
    }

    // The data of the split file: 2 clusters of 'X' at 50, 1 of 'Y' at 60,
    // described by two extension records of base record `base` at the given
    // sectors: the first piece (VCN 0) gives the sizes, the second starts
    // at VCN 2.
    void putSplitFile(std::uint64_t firstExtension, std::uint64_t secondExtension, std::uint32_t base)
    {
        put(firstExtension, RecordBuilder().baseRecord(base).runData(0, 0, 1536, 1536, 1536, {0x11, 0x02, 0x32, 0x00}).finish());
        put(secondExtension, RecordBuilder().baseRecord(base).runData(0, 0, 0, 0, 0, {0x11, 0x01, 0x3C, 0x00}, 2).finish());
        std::memset(image.data() + 50 * 512, 'X', 1024);
        std::memset(image.data() + 60 * 512, 'Y', 512);
    }
    // An entry as the scans list it: found through $MFT, its start is its
    // record number (`id`, as the quick scan numbers entries); found
    // through a record table, the record's sector.
    static FoundEntryRecord fileEntry(std::uint32_t id, std::uint64_t size, std::uint64_t start = 0)
    {
        FoundEntryRecord entry;
        entry.id = id;
        entry.startLocation = start != 0 ? start : id;
        entry.attributes = kAttrFile;
        entry.size = size;
        return entry;
    }
    static void expectSplitData(NTFileSys& engine, FoundEntryRecord entry)
    {
        QByteArray data;
        std::uint32_t clusters = 0;
        FileDataStatus status;
        ASSERT_EQ(engine.ReadFileData(entry, data, clusters, &status), 1);
        EXPECT_TRUE(status.complete());
        EXPECT_EQ(data, QByteArray(1024, 'X') + QByteArray(512, 'Y'));
        EXPECT_EQ(clusters, 3u);
    }

    void attach(NTFileSys& engine)
    {
        const QString path = dir.filePath(QStringLiteral("v%1.img").arg(list->size()));
        testutil::writeFile(path, image);
        provider->bindVolumeSlot(4, path);
        DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
        VolumeRecord v;
        v.diskId = 4;
        v.sectorCount = static_cast<std::uint64_t>(image.size()) / 512;
        v.endSector = v.sectorCount - 1;
        v.fsCode = kFsNtfs;
        node.volume = v;
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
        engine.Init();
        engine.AttachSource(false);
        ASSERT_TRUE(engine.ReadBootSector());
    }
};

DataRunEntry run(std::uint32_t length, std::uint32_t delta)
{
    return {length, delta, 1, 'S'};
}

} // namespace

TEST_F(NtfsVolume, MftRunsFromExtensionRecords)
{
    put(kMftSector, mftRecord());
    put(kMftSector + 2, extension({0x11, 0x04, 0x64, 0x00}));   // records 4-7... at sector 100
    put(100, extension({0x11, 0x02, 0xC8, 0x00}));              // record 2, first of the second fragment
    NTFileSys engine;
    attach(engine);
    ASSERT_TRUE(engine.LoadMftRunList());
    const std::vector<DataRunEntry> expected{run(4, 16), run(4, 100), run(2, 200)};
    EXPECT_EQ(engine.MftRunList, expected);
    EXPECT_EQ(engine.MftRecordCount(), 5u);
    std::uint64_t second = 0;
    EXPECT_EQ(engine.MftRecordToSector(4, second), 200u);
}

TEST_F(NtfsVolume, BrokenExtensionKeepsEarlierRunsButFailsTheMirrorPass)
{
    put(kMftSector, mftRecord());
    put(kMftSector + 2, extension({0x11, 0x04, 0x64, 0x00}));
    // Record 2 (sector 100) is not a FILE record.
    NTFileSys engine;
    attach(engine);
    ASSERT_TRUE(engine.LoadMftRunList());
    EXPECT_EQ(engine.MftRunList, (std::vector<DataRunEntry>{run(4, 16), run(4, 100)}));

    // The same through the mirror: the primary record 0 is gone, and the
    // broken extension record discards everything.
    put(kMftSector, std::vector<std::uint8_t>(1024, 0));
    put(kMirrorSector, mftRecord());
    NTFileSys fromMirror;
    attach(fromMirror);
    EXPECT_FALSE(fromMirror.LoadMftRunList());
    EXPECT_TRUE(fromMirror.MftRunList.empty());

    // With a sound extension record the mirror pass succeeds.
    put(100, extension({0x11, 0x02, 0xC8, 0x00}));
    NTFileSys repaired;
    attach(repaired);
    ASSERT_TRUE(repaired.LoadMftRunList());
    EXPECT_EQ(repaired.MftRunList.size(), 3u);
}

TEST_F(NtfsVolume, RunListThatDoesNotStartAtTheMftIsRejected)
{
    put(kMftSector, RecordBuilder().standardInformation(1, 1).runData(0, 0, 4096, 4096, 4096, {0x11, 0x04, 0x20, 0}).finish());
    NTFileSys engine;
    attach(engine);
    EXPECT_FALSE(engine.LoadMftRunList());
}

TEST_F(NtfsVolume, FileDataFromTwoExtensionRecords)
{
    put(kMftSector, RecordBuilder().standardInformation(1, 1).runData(0, 0, 16384, 16384, 16384, {0x11, 0x20, 0x10, 0}).finish());
    // Record 3: the file; records 4 and 5 hold its two data runs.
    put(kMftSector + 6, RecordBuilder()
                            .standardInformation(1, 1)
                            .fileName(u"split.bin", 1)
                            .attributeListPieces(std::vector<RecordBuilder::ListEntry>{{0x10, 3, 0}, {0x30, 3, 0}, {0x80, 4, 0}, {0x80, 5, 2}})
                            .finish());
    putSplitFile(kMftSector + 8, kMftSector + 10, 3);
    NTFileSys engine;
    attach(engine);
    ASSERT_TRUE(engine.LoadMftRunList());
    FoundEntryRecord entry = fileEntry(3, 1536);
    const FileRunList runs = engine.GetFileRunList(entry);
    ASSERT_TRUE(runs.found);
    EXPECT_EQ(runs.runs, (std::vector<DataRunEntry>{run(2, 50), run(1, 60)}));
    EXPECT_EQ(runs.clusterCount, 3u);
    expectSplitData(engine, entry);

    std::array<std::uint8_t, 1024> rec{};
    ASSERT_TRUE(engine.ReadMftRecord(3, rec.data()));
    EXPECT_EQ(engine.GetAttributeListDataSize(rec.data(), 77), 1536u);
    ASSERT_TRUE(engine.ReadMftRecord(0, rec.data()));
    ntfs::MftDataLocation loc;
    bool list = false;
    ASSERT_TRUE(ntfs::LocateDataAttribute(rec.data(), loc, list));
    EXPECT_EQ(engine.GetRunListDataSize(rec.data(), loc.offset), 32u * 512);

    // The same file with its attribute list kept in a cluster of its own
    // (record 6, its data runs in records 7 and 8).
    std::vector<std::uint8_t> entries(4 * 32, 0);
    const RecordBuilder::ListEntry items[] = {{0x10, 6, 0}, {0x30, 6, 0}, {0x80, 7, 0}, {0x80, 8, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        entries[32 * i] = items[i].type;
        entries[32 * i + 4] = 32;
        entries[32 * i + 7] = 26;
        entries[32 * i + 8] = static_cast<std::uint8_t>(items[i].startVcn);
        entries[32 * i + 16] = static_cast<std::uint8_t>(items[i].record);
    }
    put(70, entries);
    putSplitFile(kMftSector + 14, kMftSector + 16, 6);
    put(kMftSector + 12, RecordBuilder()
                             .standardInformation(1, 1)
                             .fileName(u"listed.bin", 1)
                             .nonResidentAttributeList({0x11, 0x01, 0x46, 0x00})
                             .finish());
    NTFileSys again;
    attach(again);
    ASSERT_TRUE(again.LoadMftRunList());
    expectSplitData(again, fileEntry(6, 1536));
}

TEST_F(NtfsVolume, RunsShorterThanTheFileAreReportedNotPadded)
{
    put(kMftSector, RecordBuilder().standardInformation(1, 1).runData(0, 0, 8192, 8192, 8192, {0x11, 0x10, 0x10, 0}).finish());
    put(kMftSector + 6, RecordBuilder().standardInformation(1, 1).fileName(u"short.bin", 1)
                            .runData(0, 0, 512, 512, 512, {0x11, 0x01, 0x32, 0}).finish());
    std::memset(image.data() + 50 * 512, 'Z', 512);
    NTFileSys engine;
    attach(engine);
    ASSERT_TRUE(engine.LoadMftRunList());
    FoundEntryRecord entry = fileEntry(3, 1ull << 40);   // a damaged size
    QByteArray data;
    std::uint32_t clusters = 0;
    FileDataStatus status;
    EXPECT_EQ(engine.ReadFileData(entry, data, clusters, &status), 1);
    EXPECT_TRUE(status.missingRuns);
    EXPECT_FALSE(status.complete());
    EXPECT_EQ(data, QByteArray(512, 'Z'));
}

TEST_F(NtfsVolume, RecordsFoundOnAnotherVolumeAreReadThroughTheTable)
{
    // No usable $MFT: the records are known only by where another engine's
    // deep scan met them.
    put(22, RecordBuilder()
                .standardInformation(1, 1)
                .fileName(u"split.bin", 1)
                .attributeListPieces(std::vector<RecordBuilder::ListEntry>{{0x10, 3, 0}, {0x80, 4, 0}, {0x80, 5, 2}})
                .finish());
    putSplitFile(40, 44, 3);
    NTFileSys engine;
    attach(engine);
    engine.SetForeignRecordTable({{22, 10, 5, 3, 1, 0}, {44, 12, 3, 5, 1, 0}, {40, 11, 3, 4, 1, 0}});
    engine.ForeignRecordBase = 3;
    expectSplitData(engine, fileEntry(10, 1536, 22));
    // The table form is 28 bytes per record and reads back the same.
    const QByteArray bytes = engine.foreignRecordTable()[1].encode();
    ASSERT_EQ(bytes.size(), 28);
    EXPECT_EQ(NtfsRecordLocation::decode(reinterpret_cast<const std::uint8_t*>(bytes.constData())),
              engine.foreignRecordTable()[1]);
}
