// The boot-sector recognisers and the duplicate test on sectors built in
// memory: the rules that images made by the tools do not reach (volumes past
// 2 TiB, crafted sizes, nodes of other disks).
#include "lostpartition/volume_recognisers.h"
#include "lostpartition/deep_recognisers.h"

#include "core/global_app.h"
#include "core/limits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace {

using lostpartition::SearchTarget;
using lostpartition::VolumeRecognisers;
using Sector = std::array<std::uint8_t, 512>;

void put16(Sector& s, int at, std::uint16_t v) { s[at] = v & 0xFF; s[at + 1] = v >> 8; }
void put32(Sector& s, int at, std::uint32_t v) { for (int i = 0; i < 4; ++i) s[at + i] = (v >> (8 * i)) & 0xFF; }
void put64(Sector& s, int at, std::uint64_t v) { for (int i = 0; i < 8; ++i) s[at + i] = (v >> (8 * i)) & 0xFF; }

Sector signed55AA()
{
    Sector s{};
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

Sector fatStart()
{
    Sector s{};
    s[0] = 0xF8;
    s[1] = 0xFF;
    s[2] = 0xFF;
    return s;
}

Sector fat16Boot(std::uint16_t total16, std::uint32_t total32, std::uint16_t sectorsPerFat = 200)
{
    Sector s = signed55AA();
    std::memcpy(s.data() + 3, "MSDOS5.0", 8);
    put16(s, 0x0B, 512);
    s[0x0D] = 4;
    put16(s, 0x0E, 1);
    s[0x10] = 2;
    put16(s, 0x11, 512);
    put16(s, 0x13, total16);
    s[0x15] = 0xF8;
    put16(s, 0x16, sectorsPerFat);
    put32(s, 0x20, total32);
    return s;
}

Sector exfatBoot(std::uint64_t length, std::uint32_t clusters)
{
    Sector s = signed55AA();
    std::memcpy(s.data() + 3, "EXFAT   ", 8);
    put64(s, 72, length);
    put32(s, 80, 128);        // FatOffset
    put32(s, 84, 64);         // FatLength
    put32(s, 92, clusters);
    put32(s, 96, 4);          // root cluster
    s[108] = 9;
    s[109] = 3;
    return s;
}

Sector ntfsBoot(std::uint64_t total, std::uint64_t mftCluster)
{
    Sector s = signed55AA();
    std::memcpy(s.data() + 3, "NTFS    ", 8);
    put16(s, 0x0B, 512);
    s[13] = 8;
    put64(s, 40, total);
    put64(s, 48, mftCluster);
    put64(s, 56, 2);
    return s;
}

// A sparse source: sectors not set read as zeros; `bad` ones fail.
struct MemorySource {
    std::map<std::uint64_t, Sector> sectors;
    std::set<std::uint64_t> bad;
    std::uint64_t size = 0;

    lostpartition::SectorReadFn reader()
    {
        return [this](std::uint64_t at, std::uint8_t* buffer, std::uint32_t count) {
            for (std::uint32_t i = 0; i < count; ++i) {
                if (bad.count(at + i)) {
                    std::memset(buffer, 0, std::size_t{count} * 512);
                    return false;
                }
                const auto it = sectors.find(at + i);
                if (it == sectors.end())
                    std::memset(buffer + i * 512, 0, 512);
                else
                    std::memcpy(buffer + i * 512, it->second.data(), 512);
            }
            return true;
        };
    }
};

SearchTarget diskTarget(std::uint64_t sectors, std::uint8_t drive = 0x80)
{
    SearchTarget t;
    t.driveId = drive;
    t.sourceSectors = sectors;
    t.diskSectors = sectors;
    return t;
}

std::unique_ptr<DriveListNode> volumeNode(std::uint8_t kind, std::uint8_t fsCode, std::uint64_t start,
                                          std::uint8_t disk, std::uint8_t flags = 0)
{
    auto n = std::make_unique<DriveListNode>();
    n->kind = kind;
    n->flags = flags;
    n->volume = VolumeRecord{};
    n->volume->fsCode = fsCode;
    n->volume->startSector = start;
    n->volume->diskId = disk;
    return n;
}

// FAT sizes come from the boot sector's totals (16-bit, else 32-bit), else
// from the FAT length; 4,096 sectors or fewer are not reported; a failed FAT
// read or a FAT without its media bytes rejects. The FAT type follows the
// cluster count, not the FAT's length: fewer than 4,085 clusters are FAT12
// (a FAT padded past 12 sectors, 32 reserved sectors as mkfs.fat gives 16
// KiB clusters), 4,085 are FAT16 whatever the FAT's length.
TEST(FatRecogniser, SizesAndRejections)
{
    const auto withClusters = [](Sector boot, std::uint8_t spc, std::uint16_t reserved) {
        boot[0x0D] = spc;
        put16(boot, 0x0E, reserved);
        return boot;
    };
    // Logical sectors of `bytes` bytes: the record counts 512-byte sectors.
    const auto withSectorBytes = [](Sector boot, std::uint16_t bytes) {
        put16(boot, 0x0B, bytes);
        return boot;
    };
    struct Case {
        const char* what;
        Sector boot;
        bool fatReadable;
        bool fatSigned;
        bool accepted;
        std::uint64_t count;
        std::uint8_t fsCode = kFsFat16;
        std::uint32_t fatSize = 200;
        std::uint16_t reserved = 1;
        std::uint64_t sourceSize = 1ull << 20;
    };
    const Case cases[] = {
        {"16-bit total", fat16Boot(60000, 0), true, true, true, 60000},
        {"32-bit total", fat16Boot(0, 200000), true, true, true, 200000},
        {"FAT length", fat16Boot(0, 0), true, true, true, 200 * 256 * 4},
        {"32-bit total past the source: FAT16 by the FAT length", fat16Boot(0, 0xFFFFFFF0), true, true, true,
         200 * 256 * 4},
        {"16-bit total past the source", fat16Boot(60000, 0), true, true, true, 200 * 256 * 4, kFsFat16, 200, 1,
         40000},
        {"too small", fat16Boot(4096, 0), true, true, false, 0},
        {"FAT unreadable", fat16Boot(60000, 0), false, true, false, 0},
        {"FAT unsigned", fat16Boot(60000, 0), true, false, false, 0},
        {"4,084 clusters, 16 sectors per FAT", fat16Boot(1 + 32 + 32 + 4084 * 4, 0, 16), true, true, true,
         1 + 32 + 32 + 4084 * 4, kFsFat12, 16},
        {"4,085 clusters, 12 sectors per FAT", fat16Boot(1 + 24 + 32 + 4085 * 4, 0, 12), true, true, true,
         1 + 24 + 32 + 4085 * 4, kFsFat16, 12},
        {"FAT12 of 32 reserved sectors", withClusters(fat16Boot(0, 65536, 32), 32, 32), true, true, true, 65536,
         kFsFat12, 32, 32},
        {"2,048-byte sectors", withSectorBytes(withClusters(fat16Boot(15000, 0, 50), 1, 1), 2048), true, true, true,
         60000, kFsFat16, 200, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource src;
        src.size = c.sourceSize;
        const std::uint64_t at = 5000;
        src.sectors[at] = c.boot;
        if (c.fatSigned)
            src.sectors[at + 1] = fatStart();
        if (!c.fatReadable)
            src.bad.insert(at + 1);
        VolumeRecognisers r(diskTarget(src.size), src.reader(), nullptr);
        std::uint64_t skip = 0;
        if (c.reserved != 1) {
            src.sectors.erase(at + 1);
            if (c.fatSigned)
                src.sectors[at + c.reserved] = fatStart();
        }
        EXPECT_EQ(r.RecogniseBootSector(c.boot.data(), at, kLostVolumeQuick, &skip), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(r.found().empty());
            continue;
        }
        ASSERT_EQ(r.found().size(), 1u);
        const VolumeRecord& v = *r.found()[0]->volume;
        EXPECT_EQ(v.sectorCount, std::min(c.count, c.sourceSize));
        EXPECT_EQ(v.endSector, at + std::min(c.count, c.sourceSize) - 1);
        EXPECT_EQ(v.fsCode, c.fsCode);
        EXPECT_EQ(v.fsName, QStringLiteral("FAT"));
        EXPECT_EQ(v.rootDirSectors, 32);
        EXPECT_EQ(v.fatSize, c.fatSize);
        EXPECT_GE(skip, 1u);
        EXPECT_LE(skip, c.count);
        EXPECT_LE(at + skip, src.size);
    }
}

// The search over sectors takes a FAT copy's start by its media byte and
// FF FF, but not FF FF FF: FAT16 and FAT32 sectors that start with an
// end-of-chain entry read so, and taking them put a volume in the middle of
// its own FAT.
TEST(FatCopyStart, MediaBytesButNotAnEndOfChainEntry)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> head;
        bool start;
    } cases[] = {
        {"FAT32, media F8", {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, true},
        {"FAT16, media F0", {0xF0, 0xFF, 0xFF, 0xFF}, true},
        {"FAT12 diskette, media F9", {0xF9, 0xFF, 0xFF}, true},
        {"FAT12 diskette, media FD", {0xFD, 0xFF, 0xFF}, true},
        {"FAT32 sector starting with end-of-chain entries", {0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, false},
        {"FAT16 sector starting with end-of-chain entries", {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00}, false},
        {"no media byte", {0xE5, 0xFF, 0xFF}, false},
        {"media byte without FF FF", {0xF8, 0xFF, 0x00}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> sector(512, 0);
        std::copy(c.head.begin(), c.head.end(), sector.begin());
        EXPECT_EQ(lostpartition::IsFatCopyStart(sector.data()), c.start);
    }
}

// exFAT: found from its backup boot sector 12 sectors on; ClusterCount 0
// and a volume of 4,096 sectors or fewer are rejected.
TEST(ExfatRecogniser, BackupAndRejections)
{
    for (const bool fromBackup : {false, true}) {
        MemorySource src;
        src.size = 1ull << 22;
        const std::uint64_t start = 100000;
        const Sector boot = exfatBoot(500000, 62000);
        src.sectors[start + 128] = fatStart();
        VolumeRecognisers r(diskTarget(src.size), src.reader(), nullptr);
        std::uint64_t skip = 0;
        ASSERT_TRUE(r.RecogniseBootSector(boot.data(), fromBackup ? start + 12 : start, kLostVolumeQuick, &skip));
        const VolumeRecord& v = *r.found()[0]->volume;
        EXPECT_EQ(v.startSector, start);
        EXPECT_EQ(v.sectorCount, 500000u);
        EXPECT_EQ(v.sectorsPerCluster, 8);
        EXPECT_EQ(v.reservedSectors, 128u);
        EXPECT_EQ(v.rootCluster, 4u);
        EXPECT_EQ(skip, 499999u);
    }
    // A VolumeLength past the source's end is kept (cut to the disk) but
    // passes nothing over.
    {
        MemorySource src;
        src.size = 1ull << 22;
        src.sectors[100000 + 128] = fatStart();
        const Sector boot = exfatBoot(1ull << 40, 62000);
        VolumeRecognisers r(diskTarget(src.size), src.reader(), nullptr);
        std::uint64_t skip = 0;
        ASSERT_TRUE(r.RecogniseBootSector(boot.data(), 100000, kLostVolumeQuick, &skip));
        EXPECT_EQ(skip, 1u);
        EXPECT_EQ(r.found()[0]->volume->sectorCount, src.size);
    }
    for (const auto& [length, clusters] : {std::pair<std::uint64_t, std::uint32_t>{500000, 0}, {4096, 512}}) {
        MemorySource src;
        src.size = 1ull << 22;
        src.sectors[128] = fatStart();
        const Sector boot = exfatBoot(length, clusters);
        VolumeRecognisers r(diskTarget(src.size), src.reader(), nullptr);
        EXPECT_FALSE(r.RecogniseBootSector(boot.data(), 0, kLostVolumeQuick, nullptr));
    }
}

// NTFS past 2 TiB: the backup boot sector at start + total confirms the
// volume; the backup alone finds it at backup - total with a skip of 1, but
// only when $MFT is where the boot sector says (here: no $MFT, rejected).
TEST(NtfsRecogniser, SixtyFourBitPositionsAndBackup)
{
    const std::uint64_t start = (5ull << 32) + 7;   // beyond 2 TiB
    const std::uint64_t total = 3ull << 32;
    const Sector boot = ntfsBoot(total, 4);
    MemorySource src;
    src.size = start + total + 100;
    src.sectors[start] = boot;
    src.sectors[start + total] = boot;
    VolumeRecognisers r(diskTarget(src.size), src.reader(), nullptr);
    std::uint64_t skip = 0;
    ASSERT_TRUE(r.RecogniseBootSector(boot.data(), start, kLostVolumeQuick, &skip));
    const VolumeRecord& v = *r.found()[0]->volume;
    EXPECT_EQ(v.startSector, start);
    EXPECT_EQ(v.sectorCount, total);
    EXPECT_EQ(v.endSector, start + total);
    EXPECT_EQ(v.mftSector, 32u);
    EXPECT_EQ(skip, total);
    // The same volume's backup is then recognised as listed.
    EXPECT_FALSE(r.RecogniseBootSector(boot.data(), start + total, kLostVolumeQuick, &skip));
    EXPECT_EQ(r.found().size(), 1u);

    // A lone sector whose "backup" position and $MFT say nothing.
    MemorySource lone;
    lone.size = src.size;
    VolumeRecognisers r2(diskTarget(lone.size), lone.reader(), nullptr);
    EXPECT_FALSE(r2.RecogniseBootSector(boot.data(), start + total, kLostVolumeQuick, &skip));
    // Crafted values that overflow 64 bits are rejected, not wrapped.
    Sector crafted = ntfsBoot(~0ull, ~0ull);
    EXPECT_FALSE(r2.RecogniseBootSector(crafted.data(), 12345, kLostVolumeQuick, &skip));
}

// The duplicate test looks at every matching node: a node of another disk
// with the same start does not hide a listed one behind it; mounted volumes
// (kind 1) and flagged nodes do not count; image sources compare the image.
TEST(DuplicateTest, EveryMatchingNodeCounts)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> nodes;   // kind, disk, flags
        bool listed;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"same disk", {{kLostVolumeQuick, 0x80, 0}}, true},
        {"other disk first", {{kLostVolumeQuick, 0x81, 0}, {kLostVolumeDeep, 0x80, 0}}, true},
        {"other disk only", {{kLostVolumeQuick, 0x81, 0}}, false},
        {"mounted volume", {{kVolume, 0x80, 0}}, false},
        {"flagged", {{kLostVolumeQuick, 0x80, 0x01}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<DriveList>();
        std::uint16_t id = 0;
        for (const auto& [kind, disk, flags] : c.nodes) {
            DriveListNode& n = list->append(kind, id++);
            n = *volumeNode(kind, kFsNtfs, 2048, disk, flags);
            n.id = id;
        }
        MemorySource src;
        VolumeRecognisers r(diskTarget(1 << 20), src.reader(), list);
        EXPECT_EQ(r.IsVolumeListed(kFsNtfs, 2048), c.listed);
        EXPECT_FALSE(r.IsVolumeListed(kFsExFat, 2048));
        EXPECT_FALSE(r.IsVolumeListed(kFsNtfs, 2049));
    }

    auto list = std::make_shared<DriveList>();
    DriveListNode& n = list->append(kImageLostVolumeQuick, 0);
    n = *volumeNode(kImageLostVolumeQuick, kFsNtfs, 2048, 255);
    n.imagePath = QStringLiteral("/images/a.img");
    SearchTarget t;
    t.imageSource = true;
    t.sourceSectors = 1 << 20;
    for (const auto& [path, listed] : {std::pair<QString, bool>{"/images/a.img", true}, {"/images/b.img", false}}) {
        t.imagePath = path;
        MemorySource src;
        VolumeRecognisers r(t, src.reader(), list);
        EXPECT_EQ(r.IsVolumeListed(kFsNtfs, 2048), listed);
    }
}

// Found nodes are numbered on from the listed ones and carry the image path
// and disk id 255 of an image source.
TEST(FoundNodes, IdsKindAndImagePath)
{
    auto list = std::make_shared<DriveList>();
    list->append(kImageFixedDisk, 0);
    list->append(kImageVolume, 300);
    MemorySource src;
    src.size = 1 << 20;
    src.sectors[5001] = fatStart();
    SearchTarget t;
    t.imageSource = true;
    t.imagePath = QStringLiteral("/images/disk.img");
    t.sourceSectors = src.size;
    VolumeRecognisers r(t, src.reader(), list);
    const Sector boot = fat16Boot(60000, 0);
    ASSERT_TRUE(r.RecogniseBootSector(boot.data(), 5000, kImageLostVolumeQuick, nullptr));
    const DriveListNode& n = *r.found()[0];
    EXPECT_EQ(n.id, 301);
    EXPECT_EQ(n.kind, kImageLostVolumeQuick);
    EXPECT_EQ(n.imagePath, t.imagePath);
    EXPECT_EQ(n.volume->diskId, 255);
    // A sector without 55 AA goes to no recogniser.
    Sector plain = boot;
    plain[511] = 0;
    EXPECT_FALSE(r.RecogniseBootSector(plain.data(), 9000, kImageLostVolumeQuick, nullptr));
}

// A source full of boot sectors gives at most the cap of found volumes.
TEST(FoundNodes, CountIsCapped)
{
    MemorySource src;
    src.size = 1ull << 30;
    VolumeRecognisers r(diskTarget(src.size), src.reader(), nullptr);
    const Sector boot = fat16Boot(60000, 0);
    std::size_t accepted = 0;
    for (std::uint64_t i = 0; i < limits::kMaxFoundVolumes + 10; ++i) {
        const std::uint64_t at = 1000 + i * 2;
        src.sectors[at + 1] = fatStart();
        accepted += r.RecogniseBootSector(boot.data(), at, kLostVolumeQuick, nullptr) ? 1 : 0;
    }
    EXPECT_EQ(accepted, limits::kMaxFoundVolumes);
    EXPECT_EQ(r.found().size(), limits::kMaxFoundVolumes);
}

// Installing found nodes: a node that describes a listed volume (same disk,
// start and file-system code, the listed node unflagged) is no second row;
// the listed node takes the clusters of its folder list it lacks, each once,
// in their order, and keeps everything else. Other nodes become rows.
TEST(FoundNodes, AListedVolumeTakesTheFoldersOfItsReportAgain)
{
    struct Case {
        const char* what;
        std::uint8_t disk;
        std::uint64_t start;
        std::uint8_t listedFlags;
        bool merged;
    };
    const Case cases[] = {
        {"the listed volume again", 0x80, 2048, 0x10, true},
        {"another start", 0x80, 4096, 0x10, false},
        {"another disk", 0x81, 2048, 0x10, false},
        {"the listed node flagged", 0x80, 2048, 0x11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveListState drives;
        DriveListNode& disk = drives.list->append(kFixedDisk, 0);
        disk.disk = DiskRecord{};
        DriveListNode& row = drives.list->append(kLostVolumeQuick, 1);
        row = *volumeNode(kLostVolumeQuick, kFsFat16, 2048, 0x80, c.listedFlags);
        row.id = 1;
        row.volume->rootPath = QStringLiteral("Std Vol 1");
        row.volume->extraList = {5, 7};
        row.volume->extraCount = 2;
        drives.setCurrentDrive(drives.list, drives.list->head());

        auto again = volumeNode(kLostVolumeQuick, kFsFat16, c.start, c.disk);
        again->id = 1;
        again->volume->rootPath = QStringLiteral("Std Vol 1");
        again->volume->sectorCount = 12345;
        again->volume->extraList = {7, 9, 5, 11, 9};
        std::size_t merged = 0;
        const auto copies = lostpartition::AppendFoundVolumes(drives, {again.get()}, &merged);
        EXPECT_EQ(merged, c.merged ? 1u : 0u);
        EXPECT_EQ(copies.size(), c.merged ? 0u : 1u);
        ASSERT_EQ(drives.list->size(), c.merged ? 2u : 3u);
        EXPECT_EQ(drives.CurrentDrive, drives.list->head());
        const VolumeRecord& listed = *drives.list->findById(1)->volume;
        EXPECT_EQ(listed.sectorCount, 0u);
        const std::vector<std::uint32_t> expected =
            c.merged ? std::vector<std::uint32_t>{5, 7, 9, 11} : std::vector<std::uint32_t>{5, 7};
        EXPECT_EQ(listed.extraList, expected);
        EXPECT_EQ(listed.extraCount, expected.size());
    }
}

// The sectors of a stretch of the source where the quick search looks for
// an ext superblock: around every 1 MiB boundary, cylinder and track after
// it, the source's end and the places after found volumes; every sector of
// the stretch is asked, and exactly those of the expected ranges say yes.
TEST(QuickProbeSectors, PlacesWhereVolumesBegin)
{
    using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const std::uint64_t big = 1ull << 40;
    Ranges firstChunk = {{0, 13}, {62, 76}};
    for (std::uint64_t p = 2048; p < 16384; p += 2048)
        firstChunk.emplace_back(p - 1, p + 13);
    firstChunk.insert(firstChunk.end(), {{16064, 16078}, {16127, 16141}, {16383, 16384}});
    struct Case {
        const char* what;
        std::uint64_t first, end, source;
        std::set<std::uint64_t> after;
        Ranges expected;
    };
    const Case cases[] = {
        {"the first chunk of a large source", 0, 16384, big, {}, firstChunk},
        {"a place just before the stretch reaches into it", 16384, 16400, big, {}, {{16384, 16397}}},
        {"the second cylinder and the track after it", 32100, 32300, big, {}, {{32129, 32143}, {32192, 32206}}},
        {"a place after a found volume meets a boundary's range", 0, 100, big, {10}, {{0, 23}, {62, 76}}},
        {"a place after a found volume far from any boundary", 5000, 6000, big, {5555}, {{5554, 5568}}},
        {"the stretch is cut at the source's end, which is probed", 0, 100, 50, {}, {{0, 13}, {49, 50}}},
        {"an odd-sized source: its last sector", 40000, 50000, 45001, {}, {{40959, 40973}, {43007, 43021},
                                                                        {45000, 45001}}},
        {"an empty stretch", 700, 700, big, {700}, {}},
        {"a stretch past the source", 900, 1000, 800, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ranges probed;
        for (std::uint64_t sector = c.first; sector < c.end; ++sector) {
            if (!lostpartition::IsQuickProbeSector(sector, c.source, c.after))
                continue;
            if (!probed.empty() && probed.back().second == sector)
                probed.back().second = sector + 1;
            else
                probed.emplace_back(sector, sector + 1);
        }
        EXPECT_EQ(probed, c.expected);
    }
}

} // namespace
