// Volumes of Mac-formatted disks, listed from images made by parted, hformat,
// xorriso, sgdisk and sfdisk (checked against mmls) and from synthetic maps
// for the layouts those tools do not make.
#include "core/mac_volumes.h"

#include "core/byte_order.h"
#include "core/drive_list_builder.h"
#include "core/hfs_headers.h"
#include "core/limits.h"
#include "core/tests/disk_fixtures.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <map>

using namespace platform;

namespace {

// Keeps an opened image together with the disk description that reads it. The read callback holds
// its own copy of the source pointer, so `disk` can be copied out and used after the Image is
// gone.
struct Image {
    BlockSourcePtr source;
    MacDisk disk;
};

// The node id and drive number are separate arguments so a test can check which of the two ends up
// in a record. If the image can't be opened, the failure is recorded, `read` is left unset and the
// Image is still returned.
Image openDisk(const QString& path, std::uint16_t nodeId = 0x80, std::uint8_t driveNumber = 0x80)
{
    Image image;
    image.source = openReadOnlyFile(path);
    EXPECT_TRUE(image.source) << path.toStdString();
    image.disk.nodeId = nodeId;
    image.disk.driveNumber = driveNumber;
    if (image.source) {
        // Integer division drops a trailing partial sector, so the disk covers whole 512-byte
        // sectors.
        image.disk.totalSectors = image.source->sizeBytes() / 512;
        // The lambda captures this local copy by value. Capturing `image` by reference would leave
        // the callback pointing at a local that ends with this function.
        BlockSourcePtr source = image.source;
        image.disk.read = [source](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
            return source->readAt(sector * 512, buffer, bytes);
        };
    }
    return image;
}

// The returned pointers refer to records inside getVol's nodes, so getVol has to outlive the
// vector. Nodes of another kind are reported as test failures but still dereferenced.
std::vector<const VolumeRecord*> volumes(const GetVol& getVol)
{
    std::vector<const VolumeRecord*> out;
    for (const auto& n : getVol.foundNodes()) {
        EXPECT_EQ(n->kind, kMacVolume);
        out.push_back(&*n->volume);
    }
    return out;
}

// Returns the first partition starting at exactly that sector, or null when there is none, so
// callers check for null before comparing lengths. The pointer leads into `parts` and is valid no
// longer than that vector.
const fixtures::MmlsPartition* mmlsAt(const std::vector<fixtures::MmlsPartition>& parts, std::uint64_t start)
{
    for (const auto& p : parts)
        if (p.start == start)
            return &p;
    return nullptr;
}

// Fixture for the tests that read real images. The images come from one script, and the tests
// compare what the lister finds in them with what mmls prints for the same file.
class MacImages : public ::testing::Test {
protected:
    QString dir;

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("parted");
        QDR_REQUIRE_TOOL("hformat");
        QDR_REQUIRE_TOOL("xorriso");
        QDR_REQUIRE_TOOL("sgdisk");
        QDR_REQUIRE_TOOL("sfdisk");
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mkfs.exfat");
        QDR_REQUIRE_TOOL("mmls");
        dir = fixtures::diskImages(QStringLiteral(QDR_MAC_FIXTURE_SCRIPT));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to open
        // files under an empty directory name.
        ASSERT_FALSE(dir.isEmpty());
    }

    QString image(const char* name) const { return dir + QLatin1Char('/') + QLatin1String(name); }

    // The Mac volumes of one image listed as disk `nodeId`, read as `driveNumber`.
    std::vector<VolumeRecord> listed(const char* name, std::uint16_t nodeId = 0x80, std::uint8_t driveNumber = 0x80,
                                     DriveList* list = nullptr)
    {
        Image img = openDisk(image(name), nodeId, driveNumber);
        DriveList own;
        GetVol getVol;
        // Without a caller's list, an empty one is used and numbering starts afresh. A caller
        // passes its own list to seed it with volumes that are already slotted.
        const int found = getVol.ListApplePartitions(img.disk, list ? *list : own);
        std::vector<VolumeRecord> out;
        for (const auto& n : getVol.foundNodes()) {
            EXPECT_EQ(n->kind, kMacVolume);
            // The record is copied, not pointed to, because getVol and its nodes end with this
            // function.
            out.push_back(*n->volume);
            ids.push_back(n->id);
        }
        // The return value of ListApplePartitions must equal the number of nodes it left in
        // foundNodes().
        EXPECT_EQ(found, static_cast<int>(out.size()));
        return out;
    }
    // Node ids in the order found. Each listed() call appends to this, so a test that calls it
    // twice must clear it before indexing from zero again.
    std::vector<std::uint16_t> ids;
};

} // namespace

// The named partitions are expected before the free runs, even though FreeSpace0 lies lowest on
// the disk. Two of the nine map entries yield no volume, and sectors 143360 to 163839, between
// Delta and FreeSpace2, belong to none of the expected rows.
TEST_F(MacImages, ApplePartitionMapFromParted)
{
    // Node id 300 differs from drive number 0x80 and doesn't fit in one byte, so a mix-up of the
    // two or a narrowing of the id would show in parentDiskNodeId.
    const auto v = listed("apm.img", 300);
    ASSERT_EQ(v.size(), 7u);

    // The first allocation block of the HFS volume hformat made, read here
    // straight from its master directory block (big-endian u16 at byte 28).
    std::array<std::uint8_t, 512> mdb{};
    // The partition starts at sector 2048 and the master directory block lies two sectors into an
    // HFS volume.
    ASSERT_TRUE(openDisk(image("apm.img")).disk.read(2048 + 2, mdb.data(), 512));
    ASSERT_EQ(mdb[0], 'B');
    const std::uint16_t firstAllocationBlock = static_cast<std::uint16_t>((mdb[28] << 8) | mdb[29]);

    struct Expected {
        const char* rootPath;
        std::uint64_t mapStart;   // start and length as the map (and mmls) give them
        std::uint64_t count;
        // Differs from mapStart for Alpha alone: a plain HFS volume is listed from its first
        // allocation block, while its sector count stays the full length given by the map.
        std::uint64_t startSector;
        // The partition's start for the HFS, HFS+ and free rows here, but 0 for the FAT32 and
        // exFAT ones.
        std::uint32_t mapStartSector;
        std::uint8_t family;
        const char* fsName;
        std::uint8_t isFree;
    } expected[] = {
        {"Alpha", 2048, 16384, 2048u + firstAllocationBlock, 2048, kFamilyHfs, "HFS", 0},
        {"Beta", 24576, 36864, 24576, 24576, kFamilyHfsPlus, "HFS+", 0},   // no header yet
        {"Gamma", 61440, 40960, 61440, 0, kFamilyFat, "FAT32", 0},
        {"Delta", 102400, 40960, 102400, 0, kFamilyExFat, "ExFAT", 0},
        {"FreeSpace0", 64, 1984, 64, 64, kFamilyUndecided, "", 1},
        {"FreeSpace1", 18432, 6144, 18432, 18432, kFamilyUndecided, "", 1},
        {"FreeSpace2", 163840, 40960, 163840, 163840, kFamilyUndecided, "", 1},
    };
    const auto mmls = fixtures::mmlsPartitions(image("apm.img"), QStringLiteral("mac"));
    // Indexing `expected` by i relies on the size assertion above, since the array has exactly
    // seven rows.
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Expected& e = expected[i];
        const VolumeRecord& r = v[i];
        SCOPED_TRACE(e.rootPath);
        EXPECT_EQ(r.rootPath, QLatin1String(e.rootPath));
        EXPECT_EQ(r.startSector, e.startSector);
        EXPECT_EQ(r.sectorCount, e.count);
        EXPECT_EQ(r.mapStartSector, e.mapStartSector);
        EXPECT_EQ(r.fsFamily, e.family);
        EXPECT_EQ(r.fsName, QLatin1String(e.fsName));
        EXPECT_EQ(r.isFreeSpace, e.isFree);
        EXPECT_EQ(r.fsCode, 0);
        EXPECT_EQ(r.partitionScheme, 1);
        EXPECT_EQ(r.mapEntryCount, 9u);
        EXPECT_EQ(r.parentDiskNodeId, 300u);
        EXPECT_EQ(r.diskId, 0x80);
        EXPECT_EQ(r.freeSpace, 0u);
        EXPECT_TRUE(r.label.isEmpty());
        EXPECT_TRUE(r.driveTypeText.isEmpty());
        EXPECT_FALSE(r.sizeText.isEmpty());
        // Free runs are checked against the table alone; the partitions are also looked up in the
        // mmls output by their map start, which for Alpha is not the listed start.
        if (!e.isFree) {
            const fixtures::MmlsPartition* p = mmlsAt(mmls, e.mapStart);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->length, e.count);
        }
    }
    // The ids continue the list's numbering in the order found.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(ids[i]), 257 + i);
}

TEST_F(MacImages, HybridIsoFromXorriso)
{
    const auto v = listed("hybrid.iso");
    ASSERT_EQ(v.size(), 1u);
    const auto mmls = fixtures::mmlsPartitions(image("hybrid.iso"), QStringLiteral("mac"));
    // The loop has no break, so with several Apple_HFS entries the last would be used. The pointer
    // leads into `mmls`, which stays in scope to the end of the test.
    const fixtures::MmlsPartition* hfs = nullptr;
    for (const auto& p : mmls)
        if (p.description == QLatin1String("Apple_HFS"))
            hfs = &p;
    ASSERT_NE(hfs, nullptr);
    // The expected name, HFSPLUS_Hybrid, is checked along with the start and length mmls reports,
    // so the volume is listed at its map position without any shift.
    EXPECT_EQ(v[0].rootPath, QStringLiteral("HFSPLUS_Hybrid"));
    EXPECT_EQ(v[0].startSector, hfs->start);
    EXPECT_EQ(v[0].sectorCount, hfs->length);
    EXPECT_EQ(v[0].fsName, QStringLiteral("HFS+"));
    EXPECT_EQ(v[0].fsFamily, kFamilyHfsPlus);
    EXPECT_EQ(v[0].mapStartSector, 0u);
    EXPECT_EQ(v[0].freeSpace, 0u);
    EXPECT_EQ(v[0].partitionScheme, 1);
}

// Two volumes are expected, and the first begins at sector 18432, behind the EFI system partition,
// which is itself not listed.
TEST_F(MacImages, GptWithEfiSystemPartitionFirst)
{
    const auto v = listed("gpt-mac.img", 0x81, 0x81);
    ASSERT_EQ(v.size(), 2u);
    const auto mmls = fixtures::mmlsPartitions(image("gpt-mac.img"), QStringLiteral("gpt"));
    const char* names[] = {"MacHD", "Untitled"};
    const char* fsNames[] = {"HFS+", "HFSX"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        // Looking up the listed start in the mmls output checks the start as well: a wrong one
        // finds no partition and ends the test.
        const fixtures::MmlsPartition* p = mmlsAt(mmls, v[i].startSector);
        ASSERT_NE(p, nullptr);
        // GPT records keep an inclusive end, as the partition table does, so the length is end -
        // start + 1. MBR records use an exclusive end instead; code that reads endSector has to
        // consider partitionScheme.
        EXPECT_EQ(v[i].endSector, p->end);                    // the last sector itself
        EXPECT_EQ(v[i].sectorCount, p->end - p->start + 1);
        EXPECT_EQ(v[i].rootPath, QLatin1String(names[i]));
        EXPECT_EQ(v[i].fsName, QLatin1String(fsNames[i]));
        EXPECT_EQ(v[i].label, QStringLiteral("MAC Disk"));
        EXPECT_EQ(v[i].fsFamily, kFamilyHfsPlus);
        EXPECT_EQ(v[i].partitionScheme, 2);
        // For GPT volumes this repeats the partition start, unlike the HFS+ volume of the Apple
        // map in hybrid.iso, where it is 0.
        EXPECT_EQ(v[i].mapStartSector, static_cast<std::uint32_t>(p->start));
        EXPECT_EQ(v[i].parentDiskNodeId, 0x81u);
        EXPECT_EQ(v[i].diskId, 0x81);
        // 131072 free blocks of 64 KiB: 8 GiB, in 512-byte sectors.
        EXPECT_EQ(v[i].freeSpace, 16777216u);
    }
    EXPECT_EQ(v[0].startSector, 18432u);
}

TEST_F(MacImages, GptWithHfsPlusFirstAndAlreadySlottedPartition)
{
    {
        const auto v = listed("gpt-first.img");
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].rootPath, QStringLiteral("First"));
        EXPECT_EQ(v[1].rootPath, QStringLiteral("Second"));
        EXPECT_EQ(v[0].startSector, 2048u);
        EXPECT_EQ(v[0].fsName, QStringLiteral("HFS+"));
        EXPECT_EQ(v[0].freeSpace, 0u);
    }
    // A partition that already has a volume slot on this disk is not listed
    // again; the same start on another disk does not count.
    DriveList list;
    // The two slots take ids 257 and 258 from the list's counter, which is why the volume found
    // later gets 259.
    DriveListNode& slot = list.append(kVolume, list.takeNextDriveNumber());
    // The volume part must be given a value before its fields can be set.
    slot.volume.emplace();
    slot.volume->diskId = 0x80;
    slot.volume->startSector = 2048;
    DriveListNode& other = list.append(kVolume, list.takeNextDriveNumber());
    other.volume.emplace();
    other.volume->diskId = 0x81;
    other.volume->startSector = 34816;
    // A match needs both the start sector and the disk number: sector 2048 is taken on 0x80 but
    // not on 0x81.
    EXPECT_TRUE(GetVol::StartsLetteredVolume(list, 2048, 0x80));
    EXPECT_FALSE(GetVol::StartsLetteredVolume(list, 2048, 0x81));
    // The first listed() call in this test already stored two ids, and ids.at(0) below would
    // otherwise still be 257.
    ids.clear();
    const auto v = listed("gpt-first.img", 0x80, 0x80, &list);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].rootPath, QStringLiteral("Second"));
    EXPECT_EQ(ids.at(0), 259);
}

// These partitions get numbered names, "Drive 1" and "Drive 2", and scheme 3. The mmls description
// confirms that each listed start really is a type 0xaf partition.
TEST_F(MacImages, MbrTypeAfPartitions)
{
    const auto v = listed("mbr-af.img");
    ASSERT_EQ(v.size(), 2u);
    const auto mmls = fixtures::mmlsPartitions(image("mbr-af.img"), QStringLiteral("dos"));
    const char* names[] = {"Drive 1", "Drive 2"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const fixtures::MmlsPartition* p = mmlsAt(mmls, v[i].startSector);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->description.contains(QStringLiteral("0xaf")));
        EXPECT_EQ(v[i].sectorCount, p->length);
        // For example, a partition at sector 2048 with 100 sectors ends at 2147 in mmls and has
        // endSector 2148 here.
        EXPECT_EQ(v[i].endSector, p->end + 1);   // one past the last sector
        EXPECT_EQ(v[i].rootPath, QLatin1String(names[i]));
        EXPECT_EQ(v[i].partitionScheme, 3);
        EXPECT_EQ(v[i].fsName, QStringLiteral("HFS+"));
    }
    EXPECT_EQ(v[0].freeSpace, 16777216u);
    EXPECT_EQ(v[1].freeSpace, 0u);
}

// The whole refresh: the drive list built from the image disks, then the Mac
// volumes appended after its last node, disk by disk.
TEST_F(MacImages, AppendedAfterTheBuiltList)
{
    // The provider must be installed before the list is built, because the builder finds its disks
    // through it. The previous one is kept to be put back later.
    auto p = std::make_unique<ImageBlockDeviceProvider>();
    p->setPhysicalDisk(0, image("gpt-mac.img"));
    p->setPhysicalDisk(1, image("mbr-af.img"), MediaType::Removable);
    p->setPhysicalDisk(2, image("hybrid.iso"));
    auto previous = installBlockDeviceProvider(std::move(p));

    DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    DriveList& list = *build.list;
    // Size, last node, tail and next id are noted before the Mac volumes are added, as the checks
    // below compare against the list as the builder left it.
    const std::size_t before = list.size();
    const DriveListNode* lastBefore = list.last();
    DriveListNode* tail = list.DriveListTail;
    const std::uint16_t nextId = list.NextDriveNumber;

    GetVol().AppendMacVolumes(list);
    // Put back before the first ASSERT, which could leave the function early and let the image
    // disks leak into later tests.
    installBlockDeviceProvider(std::move(previous));

    // DriveListTail must not move although five nodes are linked on. They hang behind the old last
    // node and are reached by following `next`, as forEach does.
    EXPECT_EQ(list.DriveListTail, tail);
    // Five is two volumes from the GPT image, one from the hybrid image and two from the MBR
    // image.
    ASSERT_EQ(list.size(), before + 5);
    EXPECT_NE(lastBefore->next, nullptr);
    std::vector<const DriveListNode*> mac;
    list.forEach([&](const DriveListNode& n) {
        if (n.kind == kMacVolume)
            mac.push_back(&n);
    });
    ASSERT_EQ(mac.size(), 5u);
    EXPECT_EQ(mac.front(), lastBefore->next);
    // Fixed disks come before removable ones in the list, so the hybrid
    // image's volume precedes those of the removable MBR disk.
    const char* names[] = {"MacHD", "Untitled", "HFSPLUS_Hybrid", "Drive 1", "Drive 2"};
    // Physical disk n has number 0x80 + n, so the order 0x80, 0x82, 0x81 shows disk 2 listed ahead
    // of the removable disk 1.
    const std::uint8_t disks[] = {0x80, 0x80, 0x82, 0x81, 0x81};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        EXPECT_EQ(mac[i]->volume->rootPath, QLatin1String(names[i]));
        EXPECT_EQ(mac[i]->volume->diskId, disks[i]);
        EXPECT_EQ(mac[i]->volume->parentDiskNodeId, static_cast<std::uint32_t>(disks[i]));
        // Ids go on from the counter value noted before the append, without gaps.
        EXPECT_EQ(static_cast<std::size_t>(mac[i]->id), nextId + i);
        EXPECT_FALSE(mac[i]->disk.has_value());
    }
}

// ---- synthetic maps ----------------------------------------------------------

namespace {

// A zero-filled disk in memory on which a test writes just the fields it needs. The MacDisk from
// disk() reads through `this`, so the MemoryDisk must outlive it, and later writes are visible to
// later reads.
class MemoryDisk {
public:
    explicit MemoryDisk(std::uint64_t sectors) : m_data(sectors * 512, 0) {}

    // Unchecked: the caller keeps the sector, and what it writes there, inside the disk.
    std::uint8_t* at(std::uint64_t sector) { return m_data.data() + sector * 512; }
    std::uint64_t sectors() const { return m_data.size() / 512; }
    // Counts read calls, including those that fail, so tests can bound how far a walk goes.
    int reads = 0;

    MacDisk disk()
    {
        MacDisk d;
        d.nodeId = 0x80;
        d.driveNumber = 0x80;
        d.totalSectors = sectors();
        d.read = [this](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
            ++reads;
            // Testing the sector first keeps the subtraction from wrapping below zero. On a
            // 200-sector disk, reading 1024 bytes at sector 199 fails because only 512 remain.
            if (sector > sectors() || bytes > (sectors() - sector) * 512) {
                // A failed read leaves zeros, so data from an earlier read can't be taken for a
                // valid signature.
                std::memset(buffer, 0, bytes);
                return false;
            }
            std::memcpy(buffer, at(sector), bytes);
            return true;
        };
        return d;
    }

    // An Apple partition map entry in the block at byte offset `offset`.
    void mapEntry(std::uint64_t offset, std::uint32_t count, std::uint32_t start, std::uint32_t length,
                  const char* name, const char* type)
    {
        // The offset is in bytes, not sectors, so entries can be spaced 512 or 1024 bytes apart.
        std::uint8_t* e = m_data.data() + offset;
        e[0] = 'P';
        e[1] = 'M';
        bytes::putBe32(e + 4, count);
        bytes::putBe32(e + 8, start);
        bytes::putBe32(e + 12, length);
        // Copied without a terminator; the zeroed disk supplies it. A name longer than 32 bytes
        // would run into the type at byte 48.
        std::memcpy(e + 16, name, std::strlen(name));
        std::memcpy(e + 48, type, std::strlen(type));
    }

    // `sector` is that of the header itself, two past the start of the volume. The free block
    // count at byte 48 stays zero unless a test writes it.
    void hfsPlusHeader(std::uint64_t sector, std::uint32_t blockSize, std::uint32_t totalBlocks)
    {
        std::uint8_t* h = at(sector);
        h[0] = 'H';
        h[1] = '+';
        bytes::putBe32(h + 40, blockSize);
        bytes::putBe32(h + 44, totalBlocks);
    }

private:
    std::vector<std::uint8_t> m_data;
};

} // namespace

TEST(MacVolumesSynthetic, MapOf1024ByteBlocksDoublesStartsAndLengths)
{
    MemoryDisk d(1024);
    // Nothing but the signature is set in block 0, so the 1024-byte block size shows in where the
    // entries lie and not in a field.
    d.at(0)[0] = 'E';
    d.at(0)[1] = 'R';
    d.mapEntry(1024, 3, 1, 63, "Apple", "Apple_partition_map");
    d.mapEntry(2048, 3, 100, 200, "Macintosh HD", "Apple_HFS");
    d.mapEntry(3072, 3, 300, 50, "Extra", "Apple_Free");
    // Map block 100 is sector 200, and the header sits two sectors into the volume.
    d.hfsPlusHeader(200 + 2, 4096, 100);

    DriveList list;
    GetVol getVol;
    // Three entries give two volumes, because the entry describing the map itself is not listed.
    EXPECT_EQ(getVol.ListApplePartitionMap(d.disk(), list), 2);
    const auto v = volumes(getVol);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->rootPath, QStringLiteral("Macintosh HD"));
    EXPECT_EQ(v[0]->startSector, 200u);
    // The size is the map's 200 blocks doubled. The header's own 100 blocks of 4096 bytes would
    // make 800 sectors, so it is not the source here.
    EXPECT_EQ(v[0]->sectorCount, 400u);
    EXPECT_EQ(v[0]->fsName, QStringLiteral("HFS+"));
    // The volume with an HFS+ header has 0 here, while the free run below keeps its doubled start,
    // 300 x 2 = 600.
    EXPECT_EQ(v[0]->mapStartSector, 0u);
    EXPECT_EQ(v[0]->mapEntryCount, 3u);
    EXPECT_EQ(v[1]->rootPath, QStringLiteral("FreeSpace0"));
    EXPECT_EQ(v[1]->startSector, 600u);
    EXPECT_EQ(v[1]->sectorCount, 100u);
    EXPECT_EQ(v[1]->mapStartSector, 600u);
}

TEST(MacVolumesSynthetic, HfsWrapperListsTheEmbeddedVolume)
{
    MemoryDisk d(4096);
    d.mapEntry(512, 2, 1, 63, "Apple", "Apple_partition_map");
    d.mapEntry(1024, 2, 64, 3000, "MacOS", "Apple_HFS");
    // The wrapper's master directory block: 4096-byte allocation blocks from
    // sector 16 of the volume, the embedded HFS+ volume from block 3.
    std::uint8_t* mdb = d.at(64 + 2);
    mdb[0] = 'B';
    mdb[1] = 'D';
    bytes::putBe32(mdb + 20, 4096);
    bytes::putBe16(mdb + 28, 16);
    const char name[] = "Wrapped Volume";
    // The name is stored as a length byte followed by its characters, here 14, so the array's
    // terminating zero is left out.
    mdb[36] = sizeof name - 1;
    std::memcpy(mdb + 37, name, sizeof name - 1);
    // These two bytes mark an embedded HFS+ volume; its first block and its block count follow at
    // bytes 126 and 128.
    mdb[124] = 'H';
    mdb[125] = '+';
    bytes::putBe16(mdb + 126, 3);
    bytes::putBe16(mdb + 128, 300);
    // Embedded header: sector 64 + 3 x 8 + 16 + 2 = 106.
    d.hfsPlusHeader(106, 4096, 300);

    DriveList list;
    GetVol getVol;
    EXPECT_EQ(getVol.ListApplePartitionMap(d.disk(), list), 1);
    const auto v = volumes(getVol);
    ASSERT_EQ(v.size(), 1u);
    // The wrapper's own volume name is used instead of the map entry's "MacOS".
    EXPECT_EQ(v[0]->rootPath, QStringLiteral("Wrapped Volume"));
    EXPECT_EQ(v[0]->startSector, 104u);
    // 300 embedded blocks of 8 sectors each, not the 3000 sectors of the enclosing partition.
    EXPECT_EQ(v[0]->sectorCount, 2400u);
    EXPECT_EQ(v[0]->fsFamily, kFamilyHfsPlus);
    EXPECT_EQ(v[0]->fsName, QStringLiteral("HFS+"));

    const hfs::MasterDirectoryBlock view(mdb);
    EXPECT_TRUE(view.isHfs());
    EXPECT_TRUE(view.wrapsHfsPlus());
    // Counted from the start of the wrapper volume: 16 + 3 x 8 = 40. Adding the partition start 64
    // gives the 104 listed above.
    EXPECT_EQ(view.embeddedVolumeStartSector(), 40u);
    EXPECT_EQ(view.embeddedBlockCount(), 300);
}

TEST(MacVolumesSynthetic, HugeEntryCountStaysBounded)
{
    // Every sector of the disk looks like a map entry and the count says
    // 2^32 - 1: the walk stops at the cap.
    MemoryDisk d(2048);
    for (std::uint64_t s = 1; s < d.sectors(); ++s)
        d.mapEntry(s * 512, 0xFFFFFFFFu, static_cast<std::uint32_t>(s), 1, "X",
                   s == 1 ? "Apple_partition_map" : "Apple_Free");
    DriveList list;
    GetVol getVol;
    const int found = getVol.ListApplePartitionMap(d.disk(), list);
    // One less than the cap because the first entry, the map's own, uses up a step without being
    // listed. The disk must hold at least as many entries as the cap, or its end would stop the
    // walk first.
    EXPECT_EQ(found, static_cast<int>(limits::kMaxApplePartitionEntries) - 1);
    EXPECT_LE(d.reads, static_cast<int>(limits::kMaxApplePartitionEntries) + 1);

    // With a 1024-byte map the doubled block numbers stay in 64 bits, and a
    // map that ends before its count ends the walk.
    MemoryDisk small(64);
    small.mapEntry(1024, 0xFFFFFFFFu, 1, 3, "Apple", "Apple_partition_map");
    // Doubling 0x80000000 gives 2^32, which would wrap to 0 in 32 bits. The block after this one
    // is zero and carries no entry signature, so the walk ends there despite the count.
    small.mapEntry(2048, 0xFFFFFFFFu, 0x80000000u, 0x80000000u, "Big", "Apple_Free");
    DriveList list2;
    GetVol getVol2;
    EXPECT_EQ(getVol2.ListApplePartitionMap(small.disk(), list2), 1);
    EXPECT_EQ(volumes(getVol2).at(0)->startSector, 0x100000000ull);
    EXPECT_EQ(volumes(getVol2).at(0)->sectorCount, 0x100000000ull);
    EXPECT_LE(small.reads, 4);
}

TEST(MacVolumesSynthetic, DamagedGptEntriesAndShortDisks)
{
    // A GPT whose HFS+ entry ends before it starts is skipped, not listed
    // with a wrapped-around size.
    MemoryDisk d(200);
    d.at(0)[510] = 0x55;
    d.at(0)[511] = 0xAA;
    // The remaining header fields stay zero, and the entries are still found in sector 2.
    std::memcpy(d.at(1), "EFI PART", 8);
    const std::uint8_t hfsPlus[16] = {0x00, 0x53, 0x46, 0x48, 0x00, 0x00, 0xAA, 0x11,
                                      0xAA, 0x11, 0x00, 0x30, 0x65, 0x43, 0xEC, 0xAC};
    std::memcpy(d.at(2), hfsPlus, 16);
    // Bytes 32 and 40 of an entry hold its first and last sector. Here 50 - 100 + 1 would wrap to
    // a huge unsigned length.
    bytes::putLe64(d.at(2) + 32, 100);
    bytes::putLe64(d.at(2) + 40, 50);
    // Entries are 128 bytes apart. This second one is valid and ends at 199, the last sector of
    // the disk, so it also shows that a rejected entry doesn't stop the walk.
    std::memcpy(d.at(2) + 128, hfsPlus, 16);
    bytes::putLe64(d.at(2) + 128 + 32, 120);
    bytes::putLe64(d.at(2) + 128 + 40, 199);
    DriveList list;
    GetVol getVol;
    bool used = false;
    const auto entries = getVol.ListGptHfsPartitions(d.disk(), list, used);
    // The flag is set even though one of the entries was rejected.
    EXPECT_TRUE(used);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].startSector, 120u);
    EXPECT_EQ(entries[0].endSector, 199u);

    // A disk of two sectors has no map and no GPT, and nothing is read past its end.
    MemoryDisk tiny(2);
    GetVol getVol2;
    EXPECT_EQ(getVol2.ListApplePartitions(tiny.disk(), list), 0);
}

TEST(HfsHeaders, ReadHfsPlusFreeBytesIs64Bit)
{
    MemoryDisk d(16);
    d.hfsPlusHeader(2, 65536, 10);
    // 2^20 x 2^16 = 2^36, which would come out as 0 if the product were formed in 32 bits.
    bytes::putBe32(d.at(2) + 48, 0x00100000);   // 2^20 free blocks of 64 KiB = 64 GiB
    EXPECT_EQ(GetVol::ReadHfsPlusFreeBytes(d.disk().read, 0), 1ull << 36);
    // The signature is now "HX", which is accepted like "H+". Changing the first byte to 'B' below
    // makes it unknown, and the result is then 0, the same as for a failed read.
    d.at(2)[1] = 'X';
    EXPECT_EQ(GetVol::ReadHfsPlusFreeBytes(d.disk().read, 0), 1ull << 36);
    d.at(2)[0] = 'B';
    EXPECT_EQ(GetVol::ReadHfsPlusFreeBytes(d.disk().read, 0), 0u);
    EXPECT_EQ(GetVol::ReadHfsPlusFreeBytes(d.disk().read, 100), 0u);   // beyond the disk
}

TEST(HfsHeaders, SwapsAndByteHelpers)
{
    std::uint8_t header[512] = {};
    header[0] = 'H';
    header[1] = '+';
    bytes::putBe16(header + 2, 4);
    bytes::putBe32(header + 40, 4096);
    bytes::putBe32(header + 64, 0x11223344);    // next catalog id
    bytes::putBe32(header + 68, 0x55667788);    // write count
    bytes::putBe64(header + 72, 0x0102030405060708ull);
    // Set to 2^32 so that swapping the two 32-bit halves separately would show: the field would
    // then read back as 1.
    bytes::putBe64(header + 112, 0x0000000100000000ull);   // allocation file logical size
    // The last fork record starts at byte 432, with 16 bytes of sizes before its extents. This is
    // byte 508, the final four bytes of the header, so a swap that stops one extent early is
    // caught.
    bytes::putBe32(header + 432 + 16 + 60, 0xCAFEBABE);    // last extent of the last fork
    SwapHfsPlusVolumeHeader(header);
    EXPECT_EQ(header[0], 'H');
    // The signature and version keep their on-disk byte order after the swap, so they must still
    // be read as big-endian.
    EXPECT_EQ(bytes::be16(header + 2), 4);   // version left as it was
    EXPECT_EQ(bytes::le32(header + 40), 4096u);
    EXPECT_EQ(bytes::le32(header + 64), 0x11223344u);
    EXPECT_EQ(bytes::le32(header + 68), 0x55667788u);
    EXPECT_EQ(bytes::le64(header + 72), 0x0102030405060708ull);
    EXPECT_EQ(bytes::le64(header + 112), 0x0000000100000000ull);
    EXPECT_EQ(bytes::le32(header + 432 + 16 + 60), 0xCAFEBABEu);

    // 162 bytes end exactly with the 16-bit field at byte 160, the last one checked.
    std::uint8_t mdb[162] = {};
    mdb[0] = 'B';
    mdb[1] = 'D';
    bytes::putBe32(mdb + 20, 0x00000200);
    bytes::putBe16(mdb + 28, 0x0010);
    mdb[36] = 3;
    std::memcpy(mdb + 37, "Vol", 3);
    bytes::putBe16(mdb + 124, 0x482B);
    bytes::putBe16(mdb + 126, 0x0102);
    bytes::putBe32(mdb + 146, 0xA1B2C3D4);
    bytes::putBe16(mdb + 160, 0xBEEF);
    SwapHfsMasterDirectoryBlock(mdb);
    EXPECT_EQ(mdb[0], 'B');
    EXPECT_EQ(bytes::le32(mdb + 20), 0x200u);
    EXPECT_EQ(bytes::le16(mdb + 28), 0x10);
    EXPECT_EQ(std::memcmp(mdb + 37, "Vol", 3), 0);
    // The embedded signature is swapped as a 16-bit number, whereas the block's own signature at
    // byte 0 and the characters of the name stay as they were.
    EXPECT_EQ(bytes::le16(mdb + 124), 0x482B);
    EXPECT_EQ(bytes::le16(mdb + 126), 0x0102);
    EXPECT_EQ(bytes::le32(mdb + 146), 0xA1B2C3D4u);
    EXPECT_EQ(bytes::le16(mdb + 160), 0xBEEF);

    const std::uint8_t be[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ReadBigEndianU64(be), 0x0102030405060708ull);

    std::uint8_t pairs[5] = {1, 2, 3, 4, 5};
    SwapBytePairs(pairs, 5);   // the odd last byte stays, nothing past the count is touched
    const std::uint8_t expectedPairs[5] = {2, 1, 4, 3, 5};
    EXPECT_EQ(std::memcmp(pairs, expectedPairs, 5), 0);
    // A zero or negative count must leave the buffer alone; a negative one taken as unsigned would
    // run far past the array.
    SwapBytePairs(pairs, 0);
    SwapBytePairs(pairs, -3);
    EXPECT_EQ(std::memcmp(pairs, expectedPairs, 5), 0);
}

TEST(HfsHeaders, VolumeNameIsBounded)
{
    std::uint8_t mdb[162] = {};
    mdb[36] = 200;   // longer than the field
    // Fills 13 bytes beyond the 27-character name field, so a reader that trusted the length byte
    // would return a longer string.
    std::memset(mdb + 37, 'A', 40);
    EXPECT_EQ(hfs::MasterDirectoryBlock(mdb).volumeName(), QString(27, QLatin1Char('A')));
    // Byte 40 is the fourth character of the name, so a zero there ends it after three even though
    // the length byte still says 200.
    mdb[40] = 0;
    EXPECT_EQ(hfs::MasterDirectoryBlock(mdb).volumeName(), QStringLiteral("AAA"));
}
