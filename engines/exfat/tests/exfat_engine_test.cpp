// The boot-sector tests, chains through the FAT copy and entry-set parsing on
// small hand-made volumes, where the damaged cases are easy to lay out.
#include "engines/exfat/exfat_engine.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <sys/stat.h>

namespace {

// Geometry in the units of the boot sector. The defaults describe a valid volume with 512-byte
// sectors (1 << 9) and one-sector clusters (1 << 0): the FAT fills sectors 24 to 31 and the heap
// follows at 32. Clusters are numbered from 2, so cluster c lies at sector 30 + c and the last of
// the 100 is 101. Tests fill this struct by position, so a new or moved member would shift the
// values in their rows.
struct BootFields {
    std::uint64_t volumeLength = 2048;
    std::uint32_t fatOffset = 24;
    std::uint32_t fatLength = 8;
    std::uint32_t heapOffset = 32;
    std::uint32_t clusterCount = 100;
    std::uint32_t rootCluster = 4;
    std::uint8_t sectorShift = 9;
    std::uint8_t clusterShift = 0;
};

// Puts each field little-endian at its place in an exFAT boot sector and leaves the other bytes
// zero. Nothing is checked here, so impossible geometry can be written on purpose. The signature
// and the 55 AA ending are right in each result, which leaves the changed field as the cause of a
// rejection.
std::array<std::uint8_t, 512> bootSector(const BootFields& f)
{
    std::array<std::uint8_t, 512> s{};
    std::memcpy(s.data() + 3, "EXFAT   ", 8);
    bytes::putLe64(s.data() + 72, f.volumeLength);
    bytes::putLe32(s.data() + 80, f.fatOffset);
    bytes::putLe32(s.data() + 84, f.fatLength);
    bytes::putLe32(s.data() + 88, f.heapOffset);
    bytes::putLe32(s.data() + 92, f.clusterCount);
    bytes::putLe32(s.data() + 96, f.rootCluster);
    s[108] = f.sectorShift;
    s[109] = f.clusterShift;
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// One entry set: file entry, stream extension, name entries.
QByteArray entrySet(const QString& name, std::uint8_t attributes, std::uint32_t firstCluster, std::uint64_t size,
                    std::uint8_t streamFlags, bool deleted = false, int nameLengthOverride = -1)
{
    // Rounds up to whole name entries of 15 UTF-16 units: 5 characters give (5 + 14) / 15 = 1 part
    // and a set of 96 bytes, 48 characters give 4 parts and 192 bytes.
    const int parts = (static_cast<int>(name.size()) + 14) / 15;
    QByteArray set(32 * (2 + parts), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(set.data());
    // Bit 0x80 of the type byte means in use. Deletion clears it, so 0x85, 0xC0 and 0xC1 become
    // 0x05, 0x40 and 0x41 while names, sizes and clusters stay readable. The set checksum in bytes
    // 2 and 3 stays zero, so tests that expect these sets to parse rely on a parser that doesn't
    // insist on a match.
    p[0] = deleted ? 0x05 : 0x85;
    p[1] = static_cast<std::uint8_t>(1 + parts);
    p[4] = attributes;
    bytes::putLe32(p + 8, 0x5A8C6000);
    bytes::putLe32(p + 12, 0x5A8C6421);
    p[32] = deleted ? 0x40 : 0xC0;
    // 0x01 alone means the clusters are linked through the FAT; 0x03 adds the bit for one
    // consecutive run that has no FAT chain.
    p[33] = streamFlags;
    // An override makes the stated length disagree with the name entries, which are still written
    // in full. Zero is a real override; a negative value selects the true length.
    p[35] = static_cast<std::uint8_t>(nameLengthOverride >= 0 ? nameLengthOverride : name.size());
    bytes::putLe64(p + 40, size);
    bytes::putLe32(p + 52, firstCluster);
    bytes::putLe64(p + 56, size);
    for (int i = 0; i < parts; ++i) {
        std::uint8_t* n = p + 64 + 32 * i;
        n[0] = deleted ? 0x41 : 0xC1;
        for (int u = 0; u < 15 && i * 15 + u < name.size(); ++u)
            bytes::putLe16(n + 2 + 2 * u, name[i * 15 + u].unicode());
    }
    return set;
}

// Holds a 1 MiB volume in memory that starts with a valid boot sector and an empty FAT. A test
// edits it with setFat and putAt, then calls attach, which writes it to disk. Later edits reach
// the engine's image only through another attach.
class ExFatEngine : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<platform::BlockDeviceProvider> previous;
    platform::ImageBlockDeviceProvider* provider = nullptr;
    std::shared_ptr<DriveList> list = std::make_shared<DriveList>();
    QByteArray volume = QByteArray(2048 * 512, '\0');

    void SetUp() override
    {
        auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider = p.get();
        previous = platform::installBlockDeviceProvider(std::move(p));
        // The application object is shared by the tests of the process, so a stop request or type
        // filter left by an earlier one would otherwise carry over.
        GlobalAppInstance().scan.StopRequested = 0;
        GlobalAppInstance().scan.RecoverAllTypes = 1;
        const auto boot = bootSector({});
        std::memcpy(volume.data(), boot.data(), 512);
        // On disk entry 0 reads F8 FF FF FF, the media mark. Without it the engine doesn't follow
        // the FAT, and the chain tests would get single clusters.
        setFat(0, 0xFFFFFFF8);
        setFat(1, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        // The current drive still refers to a node in this fixture's list, so it is cleared before
        // the members are destroyed. Handing back the previous provider keeps later tests from
        // reading through this one.
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        platform::installBlockDeviceProvider(std::move(previous));
    }

    void setFat(std::uint32_t cluster, std::uint32_t value)
    {
        // The FAT starts at sector 24 with 4 bytes per entry, so cluster 10 is at byte 24 * 512 +
        // 40 = 12328. The range isn't checked.
        bytes::putLe32(reinterpret_cast<std::uint8_t*>(volume.data()) + 24 * 512 + cluster * 4, value);
    }
    void putAt(std::uint32_t cluster, std::uint32_t offset, const QByteArray& bytes)
    {
        // Cluster 4 at offset 0 becomes byte (32 + 4 - 2) * 512 = 17408. Replacing as many bytes
        // as are put in keeps the volume's length; the bytes must fit before its end.
        volume.replace(static_cast<qsizetype>((32 + cluster - 2) * 512 + offset), bytes.size(), bytes);
    }

    // Writes the volume and attaches the engine to it as a volume image.
    void attach(CexFAT& engine)
    {
        const QString path = dir.filePath(QStringLiteral("v.img"));
        // A failed ASSERT leaves this function only, so the calling test would still go on with an
        // engine that has no source.
        ASSERT_TRUE(testutil::writeFile(path, volume));
        DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
        VolumeRecord v;
        v.sectorCount = 2048;
        // The end sector is inclusive: 2048 sectors run from 0 to 2047.
        v.endSector = 2047;
        v.fsCode = kFsExFat;
        node.volume = v;
        node.imagePath = path;
        // The engine is handed no path of its own, so the current drive has to name the image
        // before the engine is initialised and attached.
        GlobalAppInstance().drives.setCurrentDrive(list, &node);
        engine.Reset();
        engine.Init();
        engine.setWorkFolder(dir.path());
        engine.AttachSource(true);
    }
};

} // namespace

TEST(ExFatBoot, AcceptanceTable)
{
    struct Row {
        const char* what;
        BootFields fields;
        bool accepted;
    };
    // Each rejected row breaks one rule. The FAT must stay under a tenth of the volume: 204 * 10
    // reaches 2040 and fails, 203 * 10 = 2030 passes. A heap at 30 falls inside a FAT that ends at
    // 24 + 8 = 32, and 3000 clusters from sector 32 end beyond 2048. Shifts 9 + 17 make clusters
    // of 2^26 bytes, although ten of them would fit the volume.
    const Row rows[] = {
        {"plain", {}, true},
        {"no clusters", {2048, 24, 8, 32, 0, 4, 9, 0}, false},
        {"no length", {0, 24, 8, 32, 100, 4, 9, 0}, false},
        {"FAT a tenth of the volume", {2040, 24, 204, 256, 100, 4, 9, 0}, false},
        {"FAT just below a tenth", {2040, 24, 203, 256, 100, 4, 9, 0}, true},
        {"heap past the end", {2048, 24, 8, 32, 3000, 4, 9, 0}, false},
        {"heap inside the FAT", {2048, 24, 8, 30, 100, 4, 9, 0}, false},
        {"sector shift 8", {2048, 24, 8, 32, 100, 4, 8, 0}, false},
        {"clusters of 64 MiB", {1u << 30, 24, 8, 32, 10, 4, 9, 17}, false},
        {"4 KiB sectors", {256, 3, 1, 4, 100, 4, 12, 0}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CexFAT engine;
        const auto s = bootSector(r.fields);
        EXPECT_EQ(engine.AcceptBootSector(s.data()), r.accepted);
    }
    // 4 KiB sectors are described in 512-byte units.
    CexFAT engine;
    // One 4 KiB sector is 8 units of 512 bytes, so the FAT at 3 becomes 24, the heap at 4 becomes
    // 32 and the length of 256 becomes 2048. Code that reads the image can then use one unit
    // throughout.
    const auto s = bootSector({256, 3, 1, 4, 100, 4, 12, 0});
    ASSERT_TRUE(engine.AcceptBootSector(s.data()));
    EXPECT_EQ(engine.FatOffset, 24u);
    EXPECT_EQ(engine.ClusterHeapStart(), 32u);
    EXPECT_EQ(engine.sectorsPerCluster(), 8u);
    EXPECT_EQ(engine.volumeSectorCount(), 2048u);
}

TEST(ExFatBoot, SectorsBeyondTwoTebibytesUse64Bits)
{
    CexFAT engine;
    // 8 TiB volume, 32 KiB clusters: the last cluster lies far past 2^32 sectors.
    const BootFields f{1ull << 34, 2048, 32768, 65536, (1u << 28) - 2048, 4, 9, 6};
    const auto s = bootSector(f);
    ASSERT_TRUE(engine.AcceptBootSector(s.data()));
    // Numbering starts at 2, so the last cluster is the count plus 1.
    const std::uint32_t last = engine.ClusterCount + 1;
    // The cast must come before the multiplication: (2^28 - 2049) * 64 is close to 2^34 and would
    // wrap in 32 bits.
    EXPECT_EQ(engine.ClusterToSector(last), 65536ull + static_cast<std::uint64_t>(last - 2) * 64);
    EXPECT_GT(engine.ClusterToSector(last), 1ull << 32);
}

TEST_F(ExFatEngine, BackupBootSectorIsTriedWhenTheMainFails)
{
    BootFields bad;
    // A count of zero is enough to have the main sector refused, while its signature stays valid.
    bad.clusterCount = 0;
    const auto main = bootSector(bad);
    std::memcpy(volume.data(), main.data(), 512);
    const auto backup = bootSector({});
    // exFAT keeps its backup boot region at sector 12. The 100 clusters expected below can only
    // come from this copy, since the main sector says 0.
    std::memcpy(volume.data() + 12 * 512, backup.data(), 512);
    CexFAT engine;
    attach(engine);
    EXPECT_TRUE(engine.ReadBootSector());
    EXPECT_EQ(engine.ClusterCount, 100u);
}

TEST_F(ExFatEngine, ChainsEndAtRepeatsMarksAndRange)
{
    // 10 -> 11 -> 12 -> 10 (a loop); 20 -> 1; 30 -> 31 -> end; 40 -> 500 (out
    // of range); 101 (the last cluster) -> end.
    setFat(10, 11);
    setFat(11, 12);
    setFat(12, 10);
    setFat(20, 1);
    setFat(30, 31);
    setFat(31, 0xFFFFFFFF);
    setFat(40, 500);
    setFat(101, 0xFFFFFFFF);
    CexFAT engine;
    attach(engine);
    ASSERT_TRUE(engine.ReadBootSector());
    ASSERT_TRUE(engine.PrepareFat());
    // Mode 0 is the state in which links are taken from the FAT copy; the unusable FAT in the next
    // test gives 2.
    EXPECT_EQ(engine.chainMode(), 0);
    using V = std::vector<std::uint32_t>;
    // A chain keeps the clusters gathered before the bad link: the loop stops before 10 would
    // appear twice, and the links to 1 and 500 are dropped because valid clusters run from 2 to
    // 101. A start outside that range, such as 102, gives an empty chain.
    EXPECT_EQ(engine.GetClusterChain(10), (V{10, 11, 12}));
    EXPECT_EQ(engine.GetClusterChain(20), (V{20}));
    EXPECT_EQ(engine.GetClusterChain(30), (V{30, 31}));
    EXPECT_EQ(engine.GetClusterChain(40), (V{40}));
    EXPECT_EQ(engine.GetClusterChain(101), (V{101}));
    EXPECT_EQ(engine.GetClusterChain(102), V{});
    // With true as the last argument the clusters are counted from the size and the FAT isn't
    // consulted; entry 50 is zero here. One byte still takes a whole cluster and zero bytes take
    // none. Five clusters from 100 are cut to two, as the volume ends at 101.
    EXPECT_EQ(engine.GetFileClusters(50, 1, true), (V{50}));
    EXPECT_EQ(engine.GetFileClusters(50, 0, true), V{});
    EXPECT_EQ(engine.GetFileClusters(100, 5 * 512, true), (V{100, 101}));
}

TEST_F(ExFatEngine, FatWithoutMediaMarkReadsConsecutiveClusters)
{
    setFat(0, 0xFFFFFEF8);   // F8 FE FF: not usable
    // This link is valid in itself. The chain below must ignore it, which shows that one bad media
    // mark puts the whole FAT out of use.
    setFat(10, 11);
    CexFAT engine;
    attach(engine);
    ASSERT_TRUE(engine.ReadBootSector());
    engine.PrepareFat();
    EXPECT_EQ(engine.chainMode(), 2);
    EXPECT_EQ(engine.GetClusterChain(10), std::vector<std::uint32_t>{10});
}

TEST(ExFatEntrySets, ParseTable)
{
    struct Row {
        const char* what;
        QByteArray bytes;
        bool parsed;
        QString name;
        std::uint8_t flags;
    };
    const QString longName = QString(40, QLatin1Char('x')) + QStringLiteral("ÄÖ日本.txt");
    // Flag 0x01 must come out as fragmented and 0x03 as no flag. The long name has 48 characters
    // and so crosses three name entry borders. Cutting a 96-byte set to 64 bytes keeps the file
    // and stream entries but loses the name entry that the count in byte 1 promises, so the parser
    // must refuse it rather than read past the buffer.
    const Row rows[] = {
        {"file with a chain", entrySet(QStringLiteral("a.txt"), 0x20, 7, 100, 0x01), true, QStringLiteral("a.txt"), kEntryFragmented},
        {"contiguous file", entrySet(QStringLiteral("b.txt"), 0x20, 7, 100, 0x03), true, QStringLiteral("b.txt"), 0},
        {"deleted file", entrySet(QStringLiteral("c.txt"), 0x20, 7, 100, 0x03, true), true, QStringLiteral("c.txt"), kEntryDeleted},
        {"long name", entrySet(longName, 0x20, 7, 100, 0x03), true, longName, 0},
        {"name length 0", entrySet(QStringLiteral("d.txt"), 0x20, 7, 100, 0x03, false, 0), false, QString(), 0},
        {"name shorter than its parts", entrySet(QStringLiteral("abcdef"), 0x20, 7, 1, 0x03, false, 3), true, QStringLiteral("abc"), 0},
        {"not a file entry", QByteArray(64, '\x20'), false, QString(), 0},
        {"set cut by the buffer end", entrySet(QStringLiteral("e.txt"), 0x20, 7, 100, 0x03).left(64), false, QString(), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FoundEntryRecord rec;
        QString name;
        ExFatEntrySet set;
        const bool ok = ParseExFatEntrySet(reinterpret_cast<const std::uint8_t*>(r.bytes.constData()),
                                           static_cast<std::size_t>(r.bytes.size()), 0, rec, name, set);
        EXPECT_EQ(ok, r.parsed);
        // A refused set promises nothing about the record or the name, so only the verdict is
        // compared.
        if (!ok)
            continue;
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(rec.flags, r.flags);
        EXPECT_EQ(rec.startLocation, 7u);
        // The packed DOS-style stamp sits in the upper 32 bits, which leaves the lower half zero.
        EXPECT_EQ(rec.modifyTime, 0x5A8C6421ull << 32);
        EXPECT_EQ(rec.createTime, 0x5A8C6000ull << 32);
        EXPECT_EQ(rec.fsCode, kEntryExFat);
        // The slot count covers the whole set, so a caller can step over it: 96 bytes are 3 slots,
        // and the long name's 192 bytes are 6.
        EXPECT_EQ(set.slots * 32u, static_cast<std::uint32_t>(r.bytes.size()));
    }
}

TEST_F(ExFatEngine, WalkGuardsAgainstFoldersThatLeadBack)
{
    // Root (cluster 4) holds folder A (cluster 5); A holds folder B (cluster
    // 6); B holds a folder entry pointing back at A, and a deleted folder D
    // (cluster 7) holding one file.
    setFat(4, 0xFFFFFFFF);
    setFat(5, 0xFFFFFFFF);
    setFat(6, 0xFFFFFFFF);
    // The folders are flagged 0x03 with a size of 512, so each is read as one cluster without its
    // FAT entry. The root has no entry of its own and depends on the end mark in FAT entry 4.
    putAt(4, 0, entrySet(QStringLiteral("A"), 0x10, 5, 512, 0x03));
    putAt(5, 0, entrySet(QStringLiteral("B"), 0x10, 6, 512, 0x03));
    putAt(6, 0, entrySet(QStringLiteral("back"), 0x10, 5, 512, 0x03) + entrySet(QStringLiteral("D"), 0x10, 7, 512, 0x03, true));
    putAt(7, 0, entrySet(QStringLiteral("f.txt"), 0x20, 9, 10, 0x03));
    CexFAT engine;
    attach(engine);
    ASSERT_TRUE(engine.ReadBootSector());
    ASSERT_TRUE(engine.PrepareFat());
    struct Sink : FoundEntrySink {
        std::vector<std::pair<FoundEntryRecord, QString>> e;
        void CreateResultRoot(int) override {}
        void AddFoundEntry(FoundEntryRecord& r, const QString& n, int) override { e.emplace_back(r, n); }
    } sink;
    engine.setSink(&sink);
    engine.ScanVolumeTree();
    // The sink is declared after the engine and is destroyed first, so the engine must let go of
    // it here.
    engine.setSink(nullptr);
    QStringList names;
    for (const auto& [r, n] : sink.e)
        names << n + (r.isDeleted() ? QStringLiteral("*") : QString());
    // "back" is listed but not entered, or B would appear a second time. The entry of f.txt is
    // itself marked in use; its star comes from lying inside the deleted folder D.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("back"), QStringLiteral("D*"),
                                  QStringLiteral("f.txt*")}));
    EXPECT_EQ(sink.e[4].first.parentId, sink.e[3].first.id);
    EXPECT_EQ(sink.e[3].first.parentId, sink.e[1].first.id);
}

TEST(ExFatBoot, DerivedGeometryIsOnlyTheDeepScanFallback)
{
    // A 16 MiB mkfs.exfat-like layout: heap at 4096, 3584 clusters of 4 KiB.
    // Dividing the length by the cluster count gives 9 sectors, rejected;
    // the shift fields give 8.
    const auto s = bootSector({32768, 2048, 8, 4096, 3584, 4, 9, 3});
    CexFAT engine;
    EXPECT_FALSE(engine.AcceptDerivedGeometry(s.data()));
    ASSERT_TRUE(engine.AcceptBootSector(s.data()));
    EXPECT_EQ(engine.sectorsPerCluster(), 8u);
    EXPECT_EQ(engine.ClusterHeapStart(), 4096u);
    // Damaged shift fields: only the derivation is left.
    auto damaged = bootSector({2048, 24, 8, 32, 1000, 4, 0, 0});
    EXPECT_FALSE(engine.AcceptBootSector(damaged.data()));
    EXPECT_TRUE(engine.AcceptDerivedGeometry(damaged.data()));
    EXPECT_EQ(engine.sectorsPerCluster(), 2u);
    EXPECT_EQ(engine.ClusterHeapStart(), 48u);
}

TEST(ExFatDeletedFolderQueue, NodesAreFoundByFirstClusterWhateverTheirPlace)
{
    CexFAT engine;
    for (std::uint64_t c = 2; c < 2002; ++c) {
        CexFAT::DeletedFolderNode node;
        node.firstCluster = c;
        node.id = c + 100;
        EXPECT_TRUE(engine.QueueDeletedFolder(node));
    }
    // A folder met twice is queued once.
    CexFAT::DeletedFolderNode again;
    again.firstCluster = 700;
    EXPECT_FALSE(engine.QueueDeletedFolder(again));
    EXPECT_EQ(engine.DeletedFolders.size(), 2000u);

    // The mark is set before cluster 3 is removed near the front, so it must stay with node 1500
    // when the places behind the gap change. The id of 1600 checked in the loop confirms that the
    // right node was found.
    engine.MarkDeletedFolderRevisit(1500);
    engine.MarkDeletedFolderRevisit(5000);   // not queued: nothing happens
    EXPECT_TRUE(engine.RemoveDeletedFolder(3));
    EXPECT_FALSE(engine.RemoveDeletedFolder(3));
    EXPECT_FALSE(engine.IsDeletedFolderQueued(3));
    EXPECT_TRUE(engine.IsDeletedFolderQueued(1500));
    int revisits = 0;
    std::uint64_t previous = 0;
    for (const CexFAT::DeletedFolderNode& n : engine.DeletedFolders) {
        EXPECT_GT(n.firstCluster, previous);   // queue order is kept
        previous = n.firstCluster;
        if (n.revisit) {
            ++revisits;
            EXPECT_EQ(n.firstCluster, 1500u);
            EXPECT_EQ(n.id, 1600u);
        }
    }
    EXPECT_EQ(revisits, 1);
    // Removing the revisited node and queueing its cluster again gives a fresh node.
    EXPECT_TRUE(engine.RemoveDeletedFolder(1500));
    CexFAT::DeletedFolderNode fresh;
    fresh.firstCluster = 1500;
    EXPECT_TRUE(engine.QueueDeletedFolder(fresh));
    // The old mark must not survive the removal, or a newly queued folder would start out as
    // already due for a revisit.
    EXPECT_EQ(engine.DeletedFolders.back().revisit, 0);
    engine.ClearDeletedFolders();
    EXPECT_FALSE(engine.IsDeletedFolderQueued(1500));
    EXPECT_TRUE(engine.DeletedFolders.empty());
}

TEST_F(ExFatEngine, BootSectorClaimingAHugeVolumeCostsOnlyWhatTheSourceHolds)
{
    // 2048 sectors on the source; the boot sector claims 2^35 sectors, a FAT
    // of 2^30 sectors and 0xF0000000 clusters (found by the volume fuzzer:
    // the deep scan copied a 512 GiB FAT and walked every claimed cluster).
    BootFields huge;
    // These claims agree with each other, so the sector is accepted: ten times the FAT stays below
    // 2^35, the heap starts where the FAT ends, and the clusters fit the claimed length. Only the
    // size of the source can limit the work.
    huge.volumeLength = std::uint64_t{1} << 35;
    huge.fatLength = 1u << 30;
    huge.heapOffset = 24 + (1u << 30);
    huge.clusterCount = 0xF0000000u;
    const auto boot = bootSector(huge);
    std::memcpy(volume.data(), boot.data(), 512);
    CexFAT engine;
    engine.setSwitchNoticeDelay(0);
    attach(engine);
    ASSERT_TRUE(engine.ReadBootSector());
    // The heap starts past the source: the volume keeps one cluster.
    EXPECT_EQ(engine.ClusterCount, 1u);
    ASSERT_TRUE(engine.LoadFat());
    // The FAT work file has the claimed length but holds only what the
    // source has: the rest is a hole.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(engine.FatWorkFilePath()).constData(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), (std::uint64_t{1} << 30) * 512);
    // st_blocks counts units of 512 bytes whatever the file system's block size, so this measures
    // the space really used: at most 4 MiB for a file 512 GiB long.
    EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{4} << 20);

    // A heap inside the source with more clusters claimed than it holds:
    // the clusters stop at the source's end.
    huge.heapOffset = 32;
    // The FAT shrinks along with the heap offset, since 24 + 8 = 32 keeps the heap from starting
    // inside it.
    huge.fatLength = 8;
    const auto inside = bootSector(huge);
    std::memcpy(volume.data(), inside.data(), 512);
    CexFAT second;
    second.setSwitchNoticeDelay(0);
    attach(second);
    ASSERT_TRUE(second.ReadBootSector());
    EXPECT_EQ(second.ClusterCount, 2048u - 32u);
    ulong highestProgress = 0;
    QObject::connect(&second, &ScanEngine::SetProgressValue,
                     [&](ulong v) { highestProgress = std::max(highestProgress, v); });
    second.DeepScan();
    // Progress may reach the source's 2048 sectors plus 2, far below the claimed cluster count.
    EXPECT_LE(highestProgress, 2048u + 2u);
}
