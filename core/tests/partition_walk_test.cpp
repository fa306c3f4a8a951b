// The shared partition walk on crafted tables (loops, links past the end,
// gaps, GPT bounds) and on ext superblocks and boot sectors made by mke2fs
// and mkfs.fat.
#include "core/image_volume_list.h"
#include "core/limits.h"
#include "core/partition_walk.h"
#include "core/tests/disk_fixtures.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <array>
#include <cstring>
#include <map>

namespace {

// A sparse disk in memory: sectors not written read as zeros up to
// `sectorCount`; reads past it fail. Counts the reads of each sector.
struct MemoryDisk {
    std::uint64_t sectorCount = 1 << 20;
    std::map<std::uint64_t, std::array<std::uint8_t, 512>> sectors;
    std::map<std::uint64_t, int> reads;

    std::uint8_t* sector(std::uint64_t s)
    {
        auto it = sectors.find(s);
        if (it == sectors.end())
            it = sectors.emplace(s, std::array<std::uint8_t, 512>{}).first;
        return it->second.data();
    }

    void put32(std::uint8_t* p, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void put64(std::uint8_t* p, std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    void mbrEntry(std::uint64_t table, int slot, std::uint8_t type, std::uint32_t start, std::uint32_t count)
    {
        std::uint8_t* e = sector(table) + 446 + 16 * slot;
        e[4] = type;
        put32(e + 8, start);
        put32(e + 12, count);
        sector(table)[510] = 0x55;
        sector(table)[511] = 0xAA;
    }

    SectorReader reader()
    {
        return [this](std::uint64_t s, void* buffer, std::uint32_t bytes) {
            auto* out = static_cast<std::uint8_t*>(buffer);
            for (std::uint32_t done = 0; done < bytes; done += 512, ++s) {
                ++reads[s];
                if (s >= sectorCount) {
                    std::memset(buffer, 0, bytes);
                    return false;
                }
                auto it = sectors.find(s);
                if (it == sectors.end())
                    std::memset(out + done, 0, 512);
                else
                    std::memcpy(out + done, it->second.data(), 512);
            }
            return true;
        };
    }
};

std::vector<LinuxPartitionEntry> extWalk(MemoryDisk& disk)
{
    PartitionWalkContext ctx;
    return ScanMbrForLinuxPartitions(disk.reader(), 0x80, ctx);
}

std::vector<VolumeRecord> imageWalk(MemoryDisk& disk)
{
    DriveList list;
    PartitionWalkContext ctx;
    AppendImageVolumes(list, QStringLiteral("mem.img"), disk.reader(), ctx);
    std::vector<VolumeRecord> out;
    list.forEach([&](const DriveListNode& n) { out.push_back(*n.volume); });
    return out;
}

TEST(PartitionWalk, ExtendedChainLoopingToItselfEnds)
{
    MemoryDisk disk;
    disk.mbrEntry(0, 0, 0x05, 1000, 5000);
    // The first extended table lists one logical partition and links back to itself.
    disk.mbrEntry(1000, 0, 0x83, 10, 100);
    disk.mbrEntry(1000, 1, 0x05, 0, 5000);
    const auto entries = extWalk(disk);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].startSector, 1010u);
    EXPECT_EQ(disk.reads[1000], 1);
    EXPECT_EQ(imageWalk(disk).size(), 1u);
}

TEST(PartitionWalk, TwoTablesLinkingToEachOtherEnd)
{
    MemoryDisk disk;
    disk.mbrEntry(0, 0, 0x0F, 1000, 5000);
    disk.mbrEntry(1000, 0, 0x83, 10, 100);
    disk.mbrEntry(1000, 1, 0x05, 200, 300);   // -> 1200
    disk.mbrEntry(1200, 0, 0x07, 10, 100);
    disk.mbrEntry(1200, 1, 0x05, 0, 300);     // -> 1000 again
    const auto volumes = imageWalk(disk);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].startSector, 1010u);
    EXPECT_EQ(volumes[1].startSector, 1210u);
    EXPECT_EQ(volumes[1].fsName, QString());   // an NTFS type without a boot sector has no text
}

TEST(PartitionWalk, ExtendedEntryPastTheEndGivesNoEntries)
{
    MemoryDisk disk;
    disk.sectorCount = 4096;
    disk.mbrEntry(0, 0, 0x0C, 64, 1000);
    disk.mbrEntry(0, 1, 0x05, 0xFFFFFF00u, 100);
    // The unreadable table must not be taken for the previous one again.
    const auto volumes = imageWalk(disk);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].startSector, 64u);
    EXPECT_EQ(disk.reads[0xFFFFFF00u], 1);
}

TEST(PartitionWalk, LongChainStopsAtTheDepthCap)
{
    MemoryDisk disk;
    disk.mbrEntry(0, 0, 0x05, 100, 1 << 20);
    for (std::uint32_t i = 0; i < 400; ++i) {
        const std::uint64_t table = 100 + 10ull * i;
        disk.mbrEntry(table, 0, 0x83, 1, 1);
        disk.mbrEntry(table, 1, 0x05, 10 * (i + 1), 10);
    }
    const auto entries = extWalk(disk);
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(limits::kMaxPartitionTableDepth));
}

TEST(PartitionWalk, BranchingTablesStopAtTheTableCap)
{
    // Every table links to four further tables: without a cap on tables
    // read, the walk would grow as 4^depth.
    MemoryDisk disk;
    for (std::uint64_t t = 0; t < 4000; ++t)
        for (int slot = 0; slot < 4; ++slot)
            disk.mbrEntry(t, slot, 0x05, static_cast<std::uint32_t>(4 * t + slot + 1), 1);
    extWalk(disk);
    std::size_t tablesRead = 0;
    for (const auto& [sector, n] : disk.reads) {
        EXPECT_EQ(n, 1) << sector;
        ++tablesRead;
    }
    EXPECT_LE(tablesRead, static_cast<std::size_t>(limits::kMaxPartitionTables));
}

TEST(PartitionWalk, EveryMbrSlotIsExaminedAfterAGap)
{
    MemoryDisk disk;
    disk.mbrEntry(0, 0, 0x83, 2048, 100);
    disk.mbrEntry(0, 1, 0x00, 0, 0);
    disk.mbrEntry(0, 2, 0x83, 4096, 100);
    disk.mbrEntry(0, 3, 0x83, 8192, 100);
    const auto entries = extWalk(disk);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].startSector, 4096u);
    EXPECT_EQ(entries[2].endSector, 8292u);
}

// A GPT with the given entries (type GUID as on disk, first, last) from sector 2 on.
void writeGpt(MemoryDisk& disk, const std::vector<std::tuple<const std::uint8_t*, std::uint64_t, std::uint64_t>>& entries)
{
    disk.mbrEntry(0, 0, 0xEE, 1, 0xFFFFFFFFu);
    std::memcpy(disk.sector(1), "EFI PART", 8);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* e = disk.sector(2 + i / 4) + (i % 4) * 128;
        std::memcpy(e, std::get<0>(entries[i]), 16);
        disk.put64(e + 32, std::get<1>(entries[i]));
        disk.put64(e + 40, std::get<2>(entries[i]));
    }
}

const std::uint8_t kLinuxGuid[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                     0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};

TEST(PartitionWalk, GptLinuxPartitionKeepsItsLastSectorAsEnd)
{
    MemoryDisk disk;
    writeGpt(disk, {{kLinuxGuid, 2048, 4095}, {kLinuxGuid, 9000, 8000}});
    for (const auto& entries : {extWalk(disk)}) {
        ASSERT_EQ(entries.size(), 1u);   // the entry whose last sector precedes its first is left out
        EXPECT_EQ(entries[0].startSector, 2048u);
        EXPECT_EQ(entries[0].sectorCount, 2048u);
        EXPECT_EQ(entries[0].endSector, 4095u);
    }
    const auto volumes = imageWalk(disk);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].endSector, 4095u);
    EXPECT_EQ(volumes[0].fsName, QStringLiteral("EXTx"));
}

// A GPT header describing its array: first sector, entry count and size.
void writeGptHeader(MemoryDisk& disk, std::uint64_t arrayStart, std::uint32_t count, std::uint32_t entryBytes)
{
    disk.mbrEntry(0, 0, 0xEE, 1, 0xFFFFFFFFu);
    std::memcpy(disk.sector(1), "EFI PART", 8);
    disk.put64(disk.sector(1) + 72, arrayStart);
    disk.put32(disk.sector(1) + 80, count);
    disk.put32(disk.sector(1) + 84, entryBytes);
}

// Entry `index` of an array at `arrayStart` with entries of `entryBytes`.
void writeGptEntry(MemoryDisk& disk, std::uint64_t arrayStart, std::uint32_t entryBytes, std::uint32_t index,
                   std::uint64_t first, std::uint64_t last)
{
    const std::uint64_t at = static_cast<std::uint64_t>(index) * entryBytes;
    std::uint8_t entry[128] = {};
    std::memcpy(entry, kLinuxGuid, 16);
    disk.put64(entry + 32, first);
    disk.put64(entry + 40, last);
    // An entry may straddle two sectors.
    for (std::size_t i = 0; i < sizeof entry; ++i)
        disk.sector(arrayStart + (at + i) / 512)[(at + i) % 512] = entry[i];
}

std::vector<std::uint64_t> gptStarts(MemoryDisk& disk, std::uint64_t diskSectors = 0)
{
    std::vector<std::uint64_t> starts;
    EXPECT_TRUE(ReadGptEntries(disk.reader(), diskSectors, [&](const GptArrayEntry& e) { starts.push_back(e.firstSector); }));
    return starts;
}

TEST(PartitionWalk, GptEntryArrayIsWhereTheHeaderSays)
{
    // 300 entries of 256 bytes from sector 40; empty entries between used
    // ones are skipped, and the last entry is read too.
    MemoryDisk disk;
    writeGptHeader(disk, 40, 300, 256);
    writeGptEntry(disk, 40, 256, 0, 5000, 5999);
    writeGptEntry(disk, 40, 256, 5, 6000, 6999);
    writeGptEntry(disk, 40, 256, 299, 7000, 7999);
    EXPECT_EQ(gptStarts(disk), (std::vector<std::uint64_t>{5000, 6000, 7000}));
    const std::uint64_t arrayEnd = 40 + 300 * 256 / 512;
    for (const auto& [sector, n] : disk.reads)
        EXPECT_TRUE(sector <= 1 || (sector >= 40 && sector < arrayEnd)) << sector;
    // The walk and both listings take the same reading.
    EXPECT_EQ(extWalk(disk).size(), 3u);
    EXPECT_EQ(imageWalk(disk).size(), 3u);

    // 136-byte entries (a multiple of 8 above 128) straddle sectors.
    MemoryDisk odd;
    writeGptHeader(odd, 2, 8, 136);
    for (std::uint32_t i = 3; i < 8; ++i)
        writeGptEntry(odd, 2, 136, i, 100 * (i + 1), 100 * (i + 1) + 50);
    EXPECT_EQ(gptStarts(odd), (std::vector<std::uint64_t>{400, 500, 600, 700, 800}));
}

TEST(PartitionWalk, GptEntryArrayIsBoundedByTheCapAndTheDisk)
{
    // A count of 2^32 - 1 reads at most the capped number of entries.
    MemoryDisk disk;
    writeGptHeader(disk, 2, 0xFFFFFFFFu, 128);
    writeGptEntry(disk, 2, 128, limits::kMaxGptEntries - 1, 100, 200);
    writeGptEntry(disk, 2, 128, limits::kMaxGptEntries, 300, 400);
    EXPECT_EQ(gptStarts(disk), std::vector<std::uint64_t>{100});
    const std::uint64_t capEnd = 2 + std::uint64_t{limits::kMaxGptEntries} * 128 / 512;
    EXPECT_EQ(disk.reads.count(capEnd), 0u);

    // On a disk of 10 sectors the array ends with the disk: entries past it
    // are not read, and no read goes past the disk's end.
    MemoryDisk small;
    small.sectorCount = 10;
    writeGptHeader(small, 2, 128, 128);
    writeGptEntry(small, 2, 128, 0, 3, 9);
    EXPECT_EQ(gptStarts(small, 10), std::vector<std::uint64_t>{3});
    for (const auto& [sector, n] : small.reads)
        EXPECT_LT(sector, 10u);
    // An array said to start past the disk's end is not plausible.
    writeGptHeader(small, 50, 128, 128);
    EXPECT_EQ(gptStarts(small, 10), std::vector<std::uint64_t>{3});
}

TEST(PartitionWalk, ImplausibleGptArrayFieldsUseTheStandardLayout)
{
    struct Case {
        std::uint64_t arrayStart;
        std::uint32_t count;
        std::uint32_t entryBytes;
    };
    // Array over the header, no entries, entries too small, not a multiple
    // of 8, too large: 128 entries of 128 bytes from sector 2.
    for (const Case& c : {Case{1, 128, 128}, Case{2, 0, 128}, Case{2, 128, 64}, Case{2, 128, 130},
                          Case{2, 128, limits::kMaxGptEntryBytes * 2}}) {
        MemoryDisk disk;
        writeGptHeader(disk, c.arrayStart, c.count, c.entryBytes);
        writeGptEntry(disk, 2, 128, 1, 2048, 4095);
        writeGptEntry(disk, 2, 128, 127, 8192, 9000);
        writeGptEntry(disk, 2, 128, 128, 9999, 10000);   // past the standard array
        EXPECT_EQ(gptStarts(disk), (std::vector<std::uint64_t>{2048, 8192})) << c.arrayStart << " " << c.entryBytes;
    }
    // Not a GPT header at all.
    MemoryDisk none;
    EXPECT_FALSE(ReadGptEntries(none.reader(), 0, [](const GptArrayEntry&) { ADD_FAILURE(); }));
}

TEST(PartitionWalk, BootCodeOfAVolumeIsNotReadAsATable)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    // A FAT32 volume whose boot code happens to hold partition-like bytes.
    const QString dir = QString::fromLatin1(QDR_TEST_BINARY_DIR);
    const QString path = dir + QStringLiteral("/vbr-fat32.img");
    QFile::remove(path);
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                                           QStringLiteral("8"), QStringLiteral("-C"), path,
                                                           QStringLiteral("307200")}),
              0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(446 + 4);
    f.write(QByteArray("\x83", 1));
    f.seek(446 + 8);
    f.write(QByteArray("\x00\x10\x00\x00\x00\x10\x00\x00", 8));
    f.close();

    DriveList list;
    ASSERT_TRUE(CreateImageDriveList(list, path));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.head()->volume->startSector, 0u);
    EXPECT_EQ(list.head()->volume->sectorCount, 614376u);   // 300 MiB in whole tracks
    EXPECT_EQ(list.head()->volume->fsName, QStringLiteral("FAT32"));
    QFile::remove(path);
}

// A disk formatted whole with logical sectors of 2,048 or 4,096 bytes is one
// FAT volume, as large as its boot sector's total in 512-byte sectors.
TEST(PartitionWalk, AWholeDiskFatVolumeOfLargerSectorsIsListedAtItsSize)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    struct Case {
        const char* fat;
        int sectorBytes;
        const char* kib;
        const char* name;
    };
    const QString dir = QString::fromLatin1(QDR_TEST_BINARY_DIR);
    for (const Case c : {Case{"32", 4096, "280000", "FAT32"}, Case{"16", 2048, "20000", "FAT16"}}) {
        SCOPED_TRACE(c.sectorBytes);
        const QString path = dir + QStringLiteral("/whole-fat%1-%2.img").arg(QLatin1String(c.fat)).arg(c.sectorBytes);
        QFile::remove(path);
        ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                                {QStringLiteral("-F"), QLatin1String(c.fat), QStringLiteral("-S"), QString::number(c.sectorBytes),
                                 QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-C"), path, QLatin1String(c.kib)}),
                  0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray boot = f.read(512);
        f.close();
        const auto u16 = [&](int at) { return static_cast<std::uint8_t>(boot[at]) | (static_cast<std::uint8_t>(boot[at + 1]) << 8); };
        const std::uint64_t total = u16(19) != 0 ? u16(19) : (u16(32) | (static_cast<std::uint64_t>(u16(34)) << 16));
        DriveList list;
        ASSERT_TRUE(CreateImageDriveList(list, path));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.head()->volume->startSector, 0u);
        EXPECT_EQ(list.head()->volume->sectorCount, total * (c.sectorBytes / 512));
        EXPECT_EQ(list.head()->volume->fsName, QLatin1String(c.name));
        QFile::remove(path);
    }
}

TEST(CheckExtSuperblock, RealSuperblocks)
{
    QDR_REQUIRE_FIXTURE_TOOLS();
    const QString dir = fixtures::diskImages();
    ASSERT_FALSE(dir.isEmpty());
    struct Case {
        const char* image;
        std::uint64_t sectors;
    };
    // 64 MiB over several groups; 4 MiB in a single group (1 KiB blocks).
    for (const Case& c : {Case{"ext-whole.img", 131072}, Case{"ext-small.img", 8192}}) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(c.image));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(1024);
        const QByteArray sb = f.read(1024);
        ASSERT_EQ(sb.size(), 1024);
        EXPECT_EQ(CheckExtSuperblock(reinterpret_cast<const std::uint8_t*>(sb.constData())), c.sectors) << c.image;

        // The same disk with the superblock at sector 2 and no table is one ext volume.
        MemoryDisk disk;
        std::memcpy(disk.sector(2), sb.constData(), 512);
        std::memcpy(disk.sector(3), sb.constData() + 512, 512);
        const auto entries = extWalk(disk);
        ASSERT_EQ(entries.size(), 1u) << c.image;
        EXPECT_EQ(entries[0].startSector, 0u);
        EXPECT_EQ(entries[0].sectorCount, c.sectors);
    }
}

TEST(CheckExtSuperblock, RejectsImplausibleFields)
{
    auto make = [](std::int32_t log, std::uint32_t blocks, std::uint32_t inodes, std::uint32_t bpg, std::uint32_t ipg) {
        std::array<std::uint8_t, 512> sb{};
        auto put = [&](std::size_t off, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                sb[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(0, inodes);
        put(4, blocks);
        put(24, static_cast<std::uint32_t>(log));
        put(32, bpg);
        put(40, ipg);
        return CheckExtSuperblock(sb.data());
    };
    EXPECT_EQ(make(2, 1000, 100, 32768, 100), 8000u);
    EXPECT_EQ(make(3, 1000, 100, 32768, 100), 0u);   // 8 KiB blocks
    EXPECT_EQ(make(-1, 1000, 100, 32768, 100), 0u);
    EXPECT_EQ(make(31, 1000, 100, 32768, 100), 0u);
    EXPECT_EQ(make(0, 0, 100, 32768, 100), 0u);
    EXPECT_EQ(make(0, 1000, 1000, 32768, 100), 0u);   // more groups of inodes than of blocks
    EXPECT_EQ(make(0, 1000, 1000, 32768, 1000), 2000u);   // as many inodes as blocks
    EXPECT_EQ(make(0, 100000, 9000, 8192, 8193), 0u);   // an inode bitmap of more than one block
    EXPECT_EQ(make(0, 1000, 100, 0, 100), 0u);
    EXPECT_EQ(make(0, 1000, 100, 8192, 0), 0u);
    EXPECT_EQ(make(0, 1000, 100, 8192, 101), 0u);
}

} // namespace
