// The lost-volume deep search: over the disk image of the quick-search tests
// (whole, and with its boot sectors and FAT copies zeroed so that only the
// $MFT record, the FAT directory clusters and the ext superblocks are left),
// over small images whose ext volumes have one group, 2 KiB blocks or lie in
// the last 8 MiB of the source, and the grouping rules on sources built in
// memory.
#include "lostpartition/deep_recognisers.h"
#include "lostpartition/search_thread.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "lostpartition/tests/lost_fixture.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <atomic>
#include <map>
#include <set>

namespace {

using lostfixture::Fixture;
using lostfixture::LayoutEntry;
using lostfixture::SearchRun;
using test_support::failingReads;

constexpr std::uint8_t kDeep = 1;

const Fixture& images()
{
    return lostfixture::lostImages("lost-images-deep");
}

struct DeepLayout {
    QString image;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
};

struct DeepImages {
    QString dir;
    std::vector<DeepLayout> layout;
    bool skipped = false;
    QString failure;
};

const DeepImages& deepImages()
{
    static DeepImages d = [] {
        DeepImages out;
        out.dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("deep-images"));
        QByteArray log;
        const int rc = testutil::run(
            QStringLiteral("bash"), {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_deep_images.sh"), out.dir},
            &log);
        if (rc != 0) {
            out.skipped = testutil::fixtureSkipped(rc);
            out.failure = QString::fromUtf8(log);
            return out;
        }
        const QByteArray text = testutil::readFile(QDir(out.dir).filePath(QStringLiteral("deep.layout")));
        for (const QByteArray& line : text.split('\n')) {
            const auto parts = line.split(' ');
            if (parts.size() == 3)
                out.layout.push_back({QDir(out.dir).filePath(QString::fromUtf8(parts[0])), parts[1].toULongLong(),
                                      parts[2].toULongLong()});
        }
        return out;
    }();
    return d;
}

lostpartition::SearchTarget imageTarget(const QString& image)
{
    lostpartition::SearchTarget t;
    t.imageSource = true;
    t.imagePath = image;
    return t;
}

const LayoutEntry& volume(const QString& type)
{
    for (const auto& e : images().layout)
        if (e.type == type)
            return e;
    static LayoutEntry none;
    ADD_FAILURE() << "no volume " << type.toStdString();
    return none;
}

// What blkid finds at a sector of an image (TYPE), independently.
QString blkidType(const QString& image, std::uint64_t sector)
{
    QByteArray out;
    const int rc = testutil::run(QStringLiteral("blkid"),
                                 {QStringLiteral("-p"), QStringLiteral("-O"), QString::number(sector * 512),
                                  QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"),
                                  QStringLiteral("TYPE"), image},
                                 &out);
    return rc == 0 ? QString::fromUtf8(out).trimmed() : QString();
}

const DriveListNode* findNode(const SearchRun& run, std::uint8_t family, std::uint64_t start)
{
    for (const DriveListNode& n : run.found)
        if (n.volume && n.volume->fsFamily == family && n.volume->startSector == start)
            return &n;
    return nullptr;
}

// The folders of the FAT32 volume's group: its five folders at least, each
// once, none the root cluster.
void expectFolderClusters(const VolumeRecord& v)
{
    EXPECT_GE(v.extraCount, 5u);
    EXPECT_EQ(v.extraList.size(), v.extraCount);
    const std::set<std::uint32_t> distinct(v.extraList.begin(), v.extraList.end());
    EXPECT_EQ(distinct.size(), v.extraList.size());
    EXPECT_EQ(distinct.count(2), 0u);
}

class LostDeepSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
        test_support::installFailingSource();
    }

    void SetUp() override
    {
        const Fixture& f = images();
        if (f.skipped)
            GTEST_SKIP() << "fixture tools missing: " << f.failure.toStdString();
        ASSERT_TRUE(f.failure.isEmpty()) << f.failure.toStdString();
        ASSERT_EQ(f.layout.size(), 4u);
        failingReads() = {};
        GlobalAppInstance().scan.StopRequested.store(0);
    }

    void TearDown() override { failingReads() = {}; }

    static SearchRun deepSearch(const QString& image)
    {
        ThreadForSearchVolume thread;
        return deepSearch(image, thread);
    }
    static SearchRun deepSearch(const QString& image, ThreadForSearchVolume& thread)
    {
        return lostfixture::search(thread, imageTarget(image), nullptr, kDeep);
    }

    // The image with the boot sectors (and their copies) of the FAT32, NTFS
    // and exFAT volumes zeroed, and the extra sectors given.
    static QString withoutBootSectors(const QTemporaryDir& dir, const QString& name,
                                      const std::vector<std::uint64_t>& more = {})
    {
        const QString image = lostfixture::copyImage(dir, name);
        const LayoutEntry& fat = volume(QStringLiteral("FAT32"));
        const LayoutEntry& ntfs = volume(QStringLiteral("NTFS"));
        const LayoutEntry& exfat = volume(QStringLiteral("exFAT"));
        for (const std::uint64_t s : {fat.start, fat.start + 6, ntfs.start, ntfs.start + ntfs.count - 1, exfat.start,
                                      exfat.start + 12})
            lostfixture::zeroSector(image, s);
        for (const std::uint64_t s : more)
            lostfixture::zeroSector(image, s);
        return image;
    }
};

// The whole image (an MBR disk with sector 0 zeroed): the boot sectors give
// "Std Vol" volumes and the ext superblock one more. Each volume is listed
// once: the FAT32 folders make a group at the start of the FAT32 volume
// that its boot sector gave, whose row stays the only one and takes the
// group's folders (reported again under its name); the $MFT record adds
// nothing (its volume is listed) and the ext superblock copies are not
// reported again.
TEST_F(LostDeepSearch, FindsEveryVolumeOfTheWholeImageOnce)
{
    const Fixture& f = images();
    ThreadForSearchVolume thread;
    const SearchRun run = deepSearch(f.image, thread);
    EXPECT_EQ(run.init, 1);
    EXPECT_EQ(run.finish, 1);
    EXPECT_TRUE(run.texts.contains(QStringLiteral("Verifying volumes 1")));
    ASSERT_EQ(run.found.size(), 4u) << run.names.join(u',').toStdString();
    EXPECT_EQ(run.reports, 5);
    EXPECT_EQ(run.names, (QStringList{"Std Vol 1", "Std Vol 2", "Std Vol 3", "Std Vol 4"}));
    struct Expected {
        QString type;
        std::uint8_t kind;
        std::uint8_t family;
        QString blkid;
    };
    const Expected expected[] = {
        {"FAT32", kImageLostVolumeQuick, kFamilyFat, "vfat"}, {"NTFS", kImageLostVolumeQuick, kFamilyNtfs, "ntfs"},
        {"ext4", kImageLostVolumeDeep, kFamilyExt, "ext4"},    {"exFAT", kImageLostVolumeQuick, kFamilyExFat, "exfat"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].type.toStdString() + " " + std::to_string(i));
        const DriveListNode& n = run.found[i];
        EXPECT_EQ(n.kind, expected[i].kind);
        EXPECT_EQ(n.volume->fsFamily, expected[i].family);
        EXPECT_EQ(n.volume->startSector, volume(expected[i].type).start);
        EXPECT_EQ(n.volume->diskId, 255);
        EXPECT_EQ(n.imagePath, f.image);
        if (testutil::haveTool(QStringLiteral("blkid"))) {
            EXPECT_EQ(blkidType(f.image, n.volume->startSector), expected[i].blkid);
        }
    }
    const VolumeRecord& ext = *run.found[2].volume;
    EXPECT_EQ(ext.fsName, QStringLiteral("EXTx"));
    EXPECT_EQ(ext.fsCode, 0x83);
    EXPECT_EQ(ext.sectorCount, volume(QStringLiteral("ext4")).count);
    EXPECT_EQ(ext.endSector, ext.startSector + ext.sectorCount);
    EXPECT_EQ(ext.extSuperblockSector, ext.startSector + 2);
    EXPECT_EQ(ext.extSectorsPerBlock, 8u);
    EXPECT_EQ(ext.totalBytes, ext.sectorCount * 512);
    EXPECT_GT(ext.freeSpace, 0u);
    EXPECT_LT(ext.freeSpace, ext.totalBytes);

    // The FAT32 row is the boot sector's: mkfs.fat's size (rounded down to
    // whole tracks), not the one the folders imply, with the folders.
    const VolumeRecord& fat = *run.found[0].volume;
    EXPECT_EQ(fat.fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(fat.rootPath, QStringLiteral("Std Vol 1"));
    EXPECT_LE(fat.sectorCount, volume(QStringLiteral("FAT32")).count);
    EXPECT_GT(fat.sectorCount, volume(QStringLiteral("FAT32")).count - 64);
    expectFolderClusters(fat);

    // Installed report by report, as the page takes them: four rows, the
    // FAT32 one with the folders. Searched again with these rows listed,
    // the folders add no row and nothing new to the listed one.
    DriveListState drives;
    for (const DriveListNode* n : thread.foundNodes())
        lostpartition::AppendFoundVolumes(drives, {n});
    ASSERT_EQ(drives.list->size(), 4u);
    EXPECT_EQ(drives.list->head()->volume->extraList, fat.extraList);
    ThreadForSearchVolume again;
    const SearchRun second = lostfixture::search(again, imageTarget(f.image), drives.list, kDeep);
    EXPECT_EQ(second.finish, 1);
    EXPECT_EQ(second.reports, 0) << second.names.join(u',').toStdString();
}

// A quick search lists the FAT32 volume from its boot sector; a deep search
// afterwards (the quick search's rows listed) adds no row for the FAT32
// folders but gives them to that row, once: the only report is that row's,
// under its name, and a third search reports nothing.
TEST_F(LostDeepSearch, AListedFatRowTakesTheFoldersOfALaterDeepSearch)
{
    const Fixture& f = images();
    DriveListState drives;
    ThreadForSearchVolume quick;
    const SearchRun first = lostfixture::search(quick, imageTarget(f.image), nullptr, 0);
    ASSERT_EQ(first.found.size(), 4u);
    for (const DriveListNode* n : quick.foundNodes())
        lostpartition::AppendFoundVolumes(drives, {n});
    ASSERT_EQ(drives.list->size(), 4u);
    EXPECT_TRUE(drives.list->head()->volume->extraList.empty());

    ThreadForSearchVolume deep;
    const SearchRun second = lostfixture::search(deep, imageTarget(f.image), drives.list, kDeep);
    ASSERT_EQ(second.reports, 1) << second.names.join(u',').toStdString();
    ASSERT_EQ(second.found.size(), 1u);
    EXPECT_EQ(second.names, QStringList{QStringLiteral("Std Vol 1")});
    EXPECT_EQ(second.found[0].volume->startSector, volume(QStringLiteral("FAT32")).start);
    expectFolderClusters(*second.found[0].volume);
    std::size_t merged = 0;
    const auto copies = lostpartition::AppendFoundVolumes(drives, deep.foundNodes(), &merged);
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(merged, 1u);
    ASSERT_EQ(drives.list->size(), 4u);
    const VolumeRecord& row = *drives.list->head()->volume;
    EXPECT_EQ(row.rootPath, QStringLiteral("Std Vol 1"));
    EXPECT_EQ(row.extraList, second.found[0].volume->extraList);

    ThreadForSearchVolume third;
    EXPECT_EQ(lostfixture::search(third, imageTarget(f.image), drives.list, kDeep).reports, 0);
}

// Boot sectors gone: NTFS comes from its $MFT record, ext from its
// superblock and FAT32 from its folders; the FAT copies still agree, so no
// alternative reading is added.
TEST_F(LostDeepSearch, FindsVolumesWhoseBootSectorsAreGone)
{
    QTemporaryDir dir;
    const QString image = withoutBootSectors(dir, QStringLiteral("noboot.img"));
    const SearchRun run = deepSearch(image);
    ASSERT_EQ(run.found.size(), 3u) << run.names.join(u',').toStdString();
    EXPECT_EQ(run.names, (QStringList{"Adv Vol 1", "Std Vol 2", "Adv Vol 2"}));

    const LayoutEntry& ntfs = volume(QStringLiteral("NTFS"));
    const VolumeRecord& n = *run.found[0].volume;
    EXPECT_EQ(n.fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(n.fsCode, kFsNtfs);
    EXPECT_EQ(n.fsFamily, kFamilyNtfs);
    EXPECT_EQ(n.startSector, ntfs.start);
    EXPECT_EQ(n.sectorCount, images().sectors - ntfs.start);
    EXPECT_EQ(n.endSector, images().sectors);
    EXPECT_EQ(n.ntfsSectorsPerCluster, 8);
    EXPECT_GT(n.mftSector, 0u);
    EXPECT_EQ(n.mftMirrorSector, 0u);
    EXPECT_EQ(run.found[0].kind, kImageLostVolumeDeep);

    EXPECT_EQ(run.found[1].volume->startSector, volume(QStringLiteral("ext4")).start);
    const VolumeRecord& fat = *run.found[2].volume;
    EXPECT_EQ(fat.startSector, volume(QStringLiteral("FAT32")).start);
    EXPECT_EQ(fat.fsName, QStringLiteral("FAT32"));
    EXPECT_LE(fat.sectorCount, volume(QStringLiteral("FAT32")).count + 1024);
    // Both FAT copies hold up: one reading, of the volume mkfs.fat made.
    EXPECT_EQ(fat.fsCode, kFsFat32);
    EXPECT_EQ(fat.reservedSectors, 32u);
    EXPECT_EQ(fat.rootDirSectors, 0u);
    EXPECT_EQ(fat.sectorsPerCluster, 1u);
    EXPECT_EQ(fat.endSector, fat.startSector + fat.sectorCount - 1);
    EXPECT_GE(fat.extraCount, 5u);
    EXPECT_EQ(fat.extraList.size(), fat.extraCount);
    EXPECT_EQ(fat.rootPath, QStringLiteral("Adv Vol 2"));
}

// The first FAT zeroed too: the walk back meets the second copy only, so the
// group gives the volume and, named the same, its one-sector-FAT reading.
TEST_F(LostDeepSearch, AMissingFirstFatAddsTheAlternativeReading)
{
    QTemporaryDir dir;
    const LayoutEntry& fat = volume(QStringLiteral("FAT32"));
    const QString image = withoutBootSectors(dir, QStringLiteral("nofat.img"), {fat.start + 32});
    const SearchRun run = deepSearch(image);
    ASSERT_EQ(run.found.size(), 4u) << run.names.join(u',').toStdString();
    EXPECT_EQ(run.names, (QStringList{"Adv Vol 1", "Std Vol 2", "Adv Vol 2", "Adv Vol 2"}));
    const VolumeRecord& first = *run.found[2].volume;
    const VolumeRecord& second = *run.found[3].volume;
    EXPECT_EQ(first.startSector, fat.start);
    EXPECT_EQ(first.fsName, QStringLiteral("FAT32"));
    EXPECT_GT(first.fatSize, 1000u);
    EXPECT_EQ(run.found[3].id, run.found[2].id + 1);
    EXPECT_EQ(second.fatSize, 1u);
    EXPECT_EQ(second.fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(second.reservedSectors, 32u);
    // Cluster 2 lies where the first reading puts it; the alternative
    // assumes one-sector FATs before it.
    const std::uint64_t dataStart = first.startSector + 32 + 2ull * first.fatSize;
    EXPECT_EQ(second.startSector, dataStart - 2 - 32);
    EXPECT_EQ(second.sectorCount, images().sectors - second.startSector);
    EXPECT_EQ(second.extraList, first.extraList);
}

// The ext primary superblock zeroed: the copy at the start of group 1 is
// taken, and the volume still starts where mke2fs put it.
TEST_F(LostDeepSearch, FindsExtThroughASuperblockCopy)
{
    QTemporaryDir dir;
    const LayoutEntry& ext = volume(QStringLiteral("ext4"));
    const QString image = withoutBootSectors(dir, QStringLiteral("nosb.img"), {ext.start + 2});
    const SearchRun run = deepSearch(image);
    const DriveListNode* node = findNode(run, kFamilyExt, ext.start);
    ASSERT_NE(node, nullptr) << run.names.join(u',').toStdString();
    EXPECT_EQ(node->volume->sectorCount, ext.count);
    std::size_t extNodes = 0;
    for (const DriveListNode& n : run.found)
        extNodes += n.volume->fsFamily == kFamilyExt ? 1 : 0;
    EXPECT_EQ(extNodes, 1u);
}

// ext volumes of one group (1 KiB blocks), of 2 KiB blocks, on a source of
// 8 MiB or less, and inside the last 8 MiB of a source: each is found at the
// start it was written to, with its size, and blkid agrees.
TEST_F(LostDeepSearch, FindsSmallExtVolumesAndOnesAtTheEnd)
{
    const DeepImages& d = deepImages();
    if (d.skipped)
        GTEST_SKIP() << d.failure.toStdString();
    ASSERT_TRUE(d.failure.isEmpty()) << d.failure.toStdString();
    ASSERT_EQ(d.layout.size(), 3u);
    std::map<QString, SearchRun> runs;
    for (const DeepLayout& made : d.layout) {
        SCOPED_TRACE(made.image.toStdString() + " " + std::to_string(made.start));
        if (!runs.count(made.image))
            runs[made.image] = deepSearch(made.image);
        const SearchRun& run = runs[made.image];
        const DriveListNode* node = findNode(run, kFamilyExt, made.start);
        ASSERT_NE(node, nullptr) << run.names.join(u',').toStdString();
        EXPECT_EQ(node->volume->sectorCount, made.count);
        if (testutil::haveTool(QStringLiteral("blkid"))) {
            EXPECT_EQ(blkidType(made.image, made.start), QStringLiteral("ext4"));
        }
    }
    for (const auto& [image, run] : runs) {
        std::size_t expected = 0;
        for (const DeepLayout& made : d.layout)
            expected += made.image == image ? 1 : 0;
        EXPECT_EQ(run.found.size(), expected) << image.toStdString();
    }
}

// A stop asked for in the middle of the pass ends it; the finish signal
// still comes and the flags are cleared.
TEST_F(LostDeepSearch, AStopMidPassStillFinishes)
{
    const Fixture& f = images();
    std::atomic<int> reads{0};
    failingReads().path = f.image;
    failingReads().onRead = [&](std::uint64_t) {
        if (++reads == 3)
            GlobalAppInstance().scan.StopRequested.store(1);
    };
    const SearchRun run = deepSearch(f.image);
    EXPECT_EQ(run.init, 1);
    EXPECT_EQ(run.finish, 1);
    EXPECT_LT(run.found.size(), 5u);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);
}

// Stop over a slow source ends the deep search at once, the verification of
// the directory clusters met so far included.
TEST_F(LostDeepSearch, StopEndsTheSearchOverASlowSourceWithoutReadingOn)
{
    const Fixture& f = images();
    failingReads().path = f.image;
    lostfixture::expectStopEndsTheSearch(imageTarget(f.image), kDeep, 3, 4);
}

// The deep search records the chunk it could not read, exactly: the
// look-ahead read with the chunk before it, which fails too, adds nothing.
TEST_F(LostDeepSearch, AnUnreadableChunkIsRecordedExactly)
{
    const Fixture& f = images();
    const std::uint64_t chunk = ThreadForSearchVolume::kChunkSectors;
    const std::uint64_t bad = (volume(QStringLiteral("ext4")).start / chunk + 3) * chunk + 5;
    failingReads().path = f.image;
    failingReads().failSectors(bad);
    ThreadForSearchVolume thread;
    const SearchRun run = deepSearch(f.image, thread);
    EXPECT_EQ(run.finish, 1);
    const std::vector<UnreadableRange> ranges = thread.unreadable()->ranges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], (UnreadableRange{bad / chunk * chunk, chunk, platform::ReadError::Io}));
}

// --- Rules on sources built in memory --------------------------------------

class MemorySource {
public:
    explicit MemorySource(std::uint64_t sectors) : m_sectors(sectors) {}

    std::array<std::uint8_t, 512>& at(std::uint64_t sector) { return m_map[sector]; }

    lostpartition::SectorReadFn reader()
    {
        return [this](std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto it = m_map.find(sector + i);
                if (it == m_map.end())
                    std::memset(buffer + std::size_t{i} * 512, 0, 512);
                else
                    std::memcpy(buffer + std::size_t{i} * 512, it->second.data(), 512);
            }
            return true;
        };
    }

    lostpartition::SearchTarget target() const
    {
        lostpartition::SearchTarget t;
        t.driveId = 0x80;
        t.sourceSectors = m_sectors;
        t.diskSectors = m_sectors;
        return t;
    }

    // A directory cluster of `cluster` at sector.
    void directory(std::uint64_t sector, std::uint32_t cluster)
    {
        auto& s = at(sector);
        std::memcpy(s.data(), ".          ", 11);
        std::memcpy(s.data() + 32, "..         ", 11);
        bytes::putLe16(s.data() + 20, static_cast<std::uint16_t>(cluster >> 16));
        bytes::putLe16(s.data() + 26, static_cast<std::uint16_t>(cluster & 0xFFFF));
    }

    void fatSignature(std::uint64_t sector)
    {
        auto& s = at(sector);
        s[0] = 0xF8;
        s[1] = 0xFF;
        s[2] = 0xFF;
    }

private:
    std::uint64_t m_sectors;
    std::map<std::uint64_t, std::array<std::uint8_t, 512>> m_map;
};

struct GroupResult {
    std::vector<VolumeRecord> volumes;
    QStringList names;
    std::uint32_t counter = 0;
};

GroupResult group(MemorySource& source, const std::vector<std::pair<std::uint64_t, std::uint32_t>>& dirs,
                  std::uint32_t counterBefore = 0)
{
    lostpartition::VolumeRecognisers base(source.target(), source.reader(), nullptr);
    std::vector<lostpartition::DirectoryClusterCandidate> candidates;
    for (const auto& [sector, cluster] : dirs) {
        source.directory(sector, cluster);
        candidates.push_back({sector, cluster, 0});
    }
    GroupResult r;
    r.counter = counterBefore;
    lostpartition::DeepRecognisers::Callbacks cb;
    cb.announce = [&](DriveListNode* n) { r.names << n->volume->rootPath; };
    lostpartition::DeepRecognisers deep(base, r.counter, QStringLiteral("Adv Vol "), QStringLiteral("Std Vol "), cb);
    deep.GroupAndVerify(candidates, kLostVolumeDeep);
    for (const auto& n : base.found())
        r.volumes.push_back(*n->volume);
    return r;
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> dirsAt(std::uint64_t v0, std::uint32_t c,
                                                            std::initializer_list<std::uint32_t> clusters)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    for (const std::uint32_t cl : clusters)
        out.emplace_back(v0 + std::uint64_t{cl - 2} * c, cl);
    return out;
}

// The grouping rules, one row each: how many directory clusters make a
// group, what the FAT signature's place makes of it, and how it is named.
TEST(LostDeepGrouping, RulesOfTheFatGroups)
{
    constexpr std::uint64_t S = 1000000;
    constexpr std::uint64_t v0 = 200000;
    static_assert((S - (v0 - 2048)) / 8 < (1023ull * 512) / 4, "the rounded-up row needs a FAT past the clusters");
    struct Row {
        const char* what;
        std::initializer_list<std::uint32_t> clusters;
        std::vector<std::uint64_t> signatures;   // sectors that begin with F8 FF FF
        std::size_t volumes;
        std::uint64_t start;
        std::uint8_t fsCode;
        std::uint32_t fatSize;
        std::uint64_t count;
        std::uint64_t sourceSectors = S;
    };
    // A source that ends 20,000 sectors after cluster 2.
    constexpr std::uint64_t shortSource = v0 + 20000;
    const Row rows[] = {
        // Three agreeing clusters are no group.
        {"three clusters", {3, 7, 11}, {v0 - 1}, 0, 0, 0, 0, 0},
        // Four are; a FAT one sector before cluster 2: one FAT32 volume with
        // a FAT of one sector reaching to the source's end, no alternative.
        {"signature one sector before", {3, 7, 11, 40}, {v0 - 1}, 1, v0 - 2 - 32, kFsFat32, 1, S - (v0 - 2 - 32)},
        // FAT16: two FATs of 200 sectors and the 32-sector root folder.
        {"FAT16 copies", {3, 7, 11, 40}, {v0 - 32 - 200, v0 - 32 - 400}, 1, v0 - 400 - 33, kFsFat16, 200,
         200ull * 256 * 8},
        // The same with the first copy gone: the alternative reading is added.
        {"FAT16 second copy only", {3, 7, 11, 40}, {v0 - 32 - 200}, 2, v0 - 400 - 33, kFsFat16, 200,
         200ull * 256 * 8},
        // FAT32 whose two FATs of 600 sectors lie right before cluster 2.
        {"small FAT32", {3, 7, 11, 40}, {v0 - 600, v0 - 1200}, 1, v0 - 1200 - 32, kFsFat32, 600, 600ull * 128 * 8},
        // Both copies 1,024 sectors apart: kept whole although the FAT has
        // more entries than the source has clusters after it; the size ends
        // at the source's end.
        {"FAT32 rounded up", {3, 7, 11, 40}, {v0 - 1024, v0 - 2048}, 1, v0 - 2048 - 32, kFsFat32, 1024,
         S - (v0 - 2048 - 32)},
        // Two FATs of 32 sectors (a FAT12's FAT padded to the cluster size)
        // and fewer than 4,085 clusters up to the source's end: FAT12.
        {"FAT12 of a padded FAT", {3, 7, 11, 40}, {v0 - 32 - 32, v0 - 32 - 64}, 1, v0 - 64 - 33, kFsFat12, 32,
         shortSource - (v0 - 64 - 33), shortSource},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MemorySource source(row.sourceSectors);
        for (const std::uint64_t s : row.signatures)
            source.fatSignature(s);
        const GroupResult r = group(source, dirsAt(v0, 8, row.clusters), 3);
        ASSERT_EQ(r.volumes.size(), row.volumes);
        if (row.volumes == 0) {
            EXPECT_EQ(r.counter, 3u);
            continue;
        }
        const VolumeRecord& v = r.volumes[0];
        EXPECT_EQ(v.startSector, row.start);
        EXPECT_EQ(v.fsCode, row.fsCode);
        EXPECT_EQ(v.fatSize, row.fatSize);
        EXPECT_EQ(v.sectorCount, row.count);
        EXPECT_EQ(v.sectorsPerCluster, 8u);
        EXPECT_EQ(v.extraList, (std::vector<std::uint32_t>(row.clusters)));
        // Named with the counter as it was; counted once after the group.
        EXPECT_EQ(r.names, QStringList(static_cast<qsizetype>(row.volumes), QStringLiteral("Adv Vol 3")));
        EXPECT_EQ(r.counter, 4u);
        if (row.volumes == 2) {
            const VolumeRecord& alt = r.volumes[1];
            EXPECT_EQ(alt.fatSize, 1u);
            EXPECT_EQ(alt.fsCode, kFsFat32);   // cluster 2 lies past sector 513
            EXPECT_EQ(alt.startSector, v0 - 2 - 32);
            EXPECT_EQ(alt.sectorCount, S - alt.startSector);
        }
    }
}

// The cluster-size vote: the most voted power of two, each record's own
// vote, and none without agreeing pairs.
TEST(LostDeepGrouping, VotesForTheClusterSize)
{
    using lostpartition::DirectoryClusterCandidate;
    std::vector<DirectoryClusterCandidate> g{{1000, 2, 0}, {1032, 6, 0}, {1064, 10, 0}, {5000, 3, 0}};
    EXPECT_EQ(lostpartition::DeepRecognisers::VoteGroupClusterSize(g), 8u);
    EXPECT_EQ(g[0].vote, 8);
    EXPECT_EQ(g[1].vote, 8);
    std::vector<DirectoryClusterCandidate> none{{1000, 9, 0}, {900, 10, 0}, {1000, 9, 0}};
    EXPECT_EQ(lostpartition::DeepRecognisers::VoteGroupClusterSize(none), 0u);
    EXPECT_EQ(none[0].vote, 0);
}

// The $MFT record of the made NTFS volume: taken at its place it gives the
// volume's start; placed closer to the source start than 63 sectors plus
// its own cluster offset it is ignored.
TEST_F(LostDeepSearch, AnMftRecordTooCloseToTheStartIsIgnored)
{
    const Fixture& f = images();
    const LayoutEntry& ntfs = volume(QStringLiteral("NTFS"));
    QFile file(f.image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(static_cast<qint64>(ntfs.start * 512)));
    const QByteArray boot = file.read(512);
    const std::uint64_t mftOffset = bytes::le64(reinterpret_cast<const std::uint8_t*>(boot.constData()) + 48) * 8;
    ASSERT_TRUE(file.seek(static_cast<qint64>((ntfs.start + mftOffset) * 512)));
    const QByteArray record = file.read(1024);
    ASSERT_EQ(record.left(4), QByteArray("FILE"));
    const auto* r = reinterpret_cast<const std::uint8_t*>(record.constData());

    struct Row {
        std::uint64_t position;
        bool found;
        std::uint64_t start;
    };
    const Row rows[] = {
        {ntfs.start + mftOffset, true, ntfs.start},
        {mftOffset + 63, true, 63},
        {mftOffset + 62, false, 0},
        {mftOffset, false, 0},
        {5, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        MemorySource source(f.sectors);
        lostpartition::VolumeRecognisers base(source.target(), source.reader(), nullptr);
        std::uint32_t counter = 0;
        lostpartition::DeepRecognisers deep(base, counter, QStringLiteral("Adv Vol "), QStringLiteral("Std Vol "),
                                            {});
        EXPECT_EQ(deep.ExamineMftEvidence(r, row.position, kLostVolumeDeep), row.found);
        if (row.found) {
            ASSERT_EQ(base.found().size(), 1u);
            EXPECT_EQ(base.found()[0]->volume->startSector, row.start);
            EXPECT_EQ(base.found()[0]->volume->mftSector, row.position - row.start);
            EXPECT_EQ(counter, 1u);
        }
    }
}

} // namespace

namespace mftbuild {

using Record = std::array<std::uint8_t, 1024>;

// A file record with the given attributes (each a complete attribute), an
// end marker and an update-sequence array that restores zeros.
Record record(const std::vector<std::vector<std::uint8_t>>& attributes)
{
    Record r{};
    std::memcpy(r.data(), "FILE0", 5);
    bytes::putLe16(r.data() + 4, 0x30);
    bytes::putLe16(r.data() + 6, 3);
    bytes::putLe16(r.data() + 0x14, 0x38);
    r[0x16] = 1;
    bytes::putLe16(r.data() + 0x30, 7);
    std::size_t at = 0x38;
    for (const auto& a : attributes) {
        std::memcpy(r.data() + at, a.data(), a.size());
        at += a.size();
    }
    bytes::putLe32(r.data() + at, 0xFFFFFFFFu);
    // The sequence number stands at the end of each half.
    bytes::putLe16(r.data() + 510, 7);
    bytes::putLe16(r.data() + 1022, 7);
    return r;
}

std::vector<std::uint8_t> header(std::uint32_t type, std::size_t length, bool nonResident)
{
    std::vector<std::uint8_t> a(length, 0);
    bytes::putLe32(a.data(), type);
    bytes::putLe32(a.data() + 4, static_cast<std::uint32_t>(length));
    a[8] = nonResident ? 1 : 0;
    return a;
}

std::vector<std::uint8_t> fileName(const QString& name)
{
    auto a = header(0x30, 24 + 66 + 2 * name.size() + 6, false);
    bytes::putLe32(a.data() + 16, static_cast<std::uint32_t>(66 + 2 * name.size()));
    bytes::putLe16(a.data() + 20, 24);
    a[88] = static_cast<std::uint8_t>(name.size());
    a[89] = 3;
    for (qsizetype i = 0; i < name.size(); ++i)
        bytes::putLe16(a.data() + 90 + 2 * i, name[i].unicode());
    return a;
}

// Non-resident $DATA with a run list (bytes) and an allocated size.
std::vector<std::uint8_t> data(const std::vector<std::uint8_t>& runs, std::uint64_t allocated)
{
    auto a = header(0x80, 0x40 + ((runs.size() + 1 + 7) / 8) * 8, true);
    bytes::putLe16(a.data() + 0x20, 0x40);
    bytes::putLe64(a.data() + 0x28, allocated);
    std::memcpy(a.data() + 0x40, runs.data(), runs.size());
    return a;
}

// Resident attribute list of ($DATA, record) entries.
std::vector<std::uint8_t> attributeList(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
{
    auto a = header(0x20, 24 + 32 * entries.size(), false);
    bytes::putLe32(a.data() + 16, static_cast<std::uint32_t>(32 * entries.size()));
    bytes::putLe16(a.data() + 20, 24);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* e = a.data() + 24 + 32 * i;
        bytes::putLe32(e, entries[i].first);
        bytes::putLe16(e + 4, 32);
        bytes::putLe32(e + 16, entries[i].second);
    }
    return a;
}

} // namespace mftbuild

// An $MFT whose runs continue in extension record 5 (named by its attribute
// list): the cluster size and start come from the runs of both records;
// without the extension record the sizes do not add up and nothing is found.
TEST(LostDeepMft, ResolvesAnMftContinuedInAnExtensionRecord)
{
    using namespace mftbuild;
    constexpr std::uint64_t start = 1000;
    constexpr std::uint64_t c = 8;
    constexpr std::uint64_t firstCluster = 0x1000;
    const Record base = record({attributeList({{0x10, 0}, {0x80, 0}, {0x80, 5}}), fileName(QStringLiteral("$MFT")),
                                data({0x21, 16, 0x00, 0x10, 0}, (16 + 8) * c * 512)});
    const Record extension = record({data({0x21, 8, 0x00, 0x20, 0}, 0)});
    const std::uint64_t at = start + firstCluster * c;
    for (const bool withExtension : {true, false}) {
        SCOPED_TRACE(withExtension ? "with the extension record" : "without it");
        MemorySource source(1u << 20);
        if (withExtension) {
            std::memcpy(source.at(at + 10).data(), extension.data(), 512);
            std::memcpy(source.at(at + 11).data(), extension.data() + 512, 512);
        }
        lostpartition::VolumeRecognisers recognisers(source.target(), source.reader(), nullptr);
        std::uint32_t counter = 0;
        lostpartition::DeepRecognisers deep(recognisers, counter, QStringLiteral("Adv Vol "),
                                            QStringLiteral("Std Vol "), {});
        EXPECT_EQ(deep.ExamineMftEvidence(base.data(), at, kLostVolumeDeep), withExtension);
        if (!withExtension)
            continue;
        ASSERT_EQ(recognisers.found().size(), 1u);
        const VolumeRecord& v = *recognisers.found()[0]->volume;
        EXPECT_EQ(v.startSector, start);
        EXPECT_EQ(v.ntfsSectorsPerCluster, c);
        EXPECT_EQ(v.mftSector, firstCluster * c);
    }
}

// Attribute-list entries are read within their block: an entry running
// past it, one shorter than an entry header, or more than nine other entries
// before the wanted ones end the reading.
TEST(LostDeepMft, ReadsAttributeListEntriesWithinTheirBlock)
{
    const auto block = [](const std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>>& entries) {
        std::vector<std::uint8_t> b;
        for (const auto& [type, length, rec] : entries) {
            // 32 bytes written whatever the length says.
            std::vector<std::uint8_t> e(32, 0);
            bytes::putLe32(e.data(), type);
            bytes::putLe16(e.data() + 4, length);
            bytes::putLe32(e.data() + 16, rec);
            b.insert(b.end(), e.begin(), e.end());
        }
        return b;
    };
    using V = std::vector<std::uint32_t>;
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t cut;   // block length (0: all)
        V records;
    };
    std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>> tenOthers(10, {0x10, 32, 0});
    tenOthers.push_back({0x80, 32, 4});
    std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>> nineOthers(9, {0x10, 32, 0});
    nineOthers.push_back({0x80, 32, 4});
    const Row rows[] = {
        {"data entries", block({{0x10, 32, 0}, {0x80, 32, 0}, {0x80, 32, 9}, {0x30, 32, 0}, {0x80, 32, 12}}), 0,
         V{0, 9}},
        {"index allocation after the root", block({{0x90, 32, 0}, {0xA0, 32, 3}, {0xA0, 32, 4}}), 0, V{3, 4}},
        {"entry past the block", block({{0x80, 32, 1}, {0x80, 32, 2}}), 50, V{1}},
        {"entry length past the block", block({{0x80, 32, 1}, {0x80, 4000, 2}}), 0, V{1}},
        {"entry too short", block({{0x80, 32, 1}, {0x80, 8, 2}}), 0, V{1}},
        {"nine others", block(nineOthers), 0, V{4}},
        {"ten others", block(tenOthers), 0, V{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto length = row.cut ? row.cut : static_cast<std::uint32_t>(row.bytes.size());
        EXPECT_EQ(lostpartition::mft::ParseAttributeListBlock(row.bytes.data(), length), row.records);
    }
}

// Records are mapped through the runs: relative offsets add up, a first run
// restarts the sum, and a record split over two runs has its second half at
// the next run's start.
TEST(LostDeepMft, MapsRecordsThroughTheRuns)
{
    using lostpartition::MftRun;
    // 4 sectors at cluster 100, 4 at 100 - 2 = 98 (one-byte offset 0xFE),
    // then a new list: 8 at cluster 500. One sector per cluster.
    const std::vector<MftRun> runs{{4, 100, 1, true}, {4, 0xFE, 1, false}, {8, 500, 2, true}};
    struct Row {
        std::uint64_t n;
        bool ok;
        std::uint64_t first;
        std::uint64_t second;
    };
    const Row rows[] = {{0, true, 100, 101}, {1, true, 102, 103}, {2, true, 98, 99}, {4, true, 500, 501},
                        {8, false, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        ASSERT_EQ(lostpartition::mft::MapMftRecord(runs, 1, row.n, a, b), row.ok);
        if (row.ok) {
            EXPECT_EQ(a, row.first);
            EXPECT_EQ(b, row.second);
        }
    }
    // Runs of odd length split a record: its halves lie in two runs.
    const std::vector<MftRun> odd{{3, 100, 1, true}, {3, 50, 1, false}};
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    ASSERT_TRUE(lostpartition::mft::MapMftRecord(odd, 1, 1, a, b));
    EXPECT_EQ(a, 102u);
    EXPECT_EQ(b, 150u);
}

// --- One volume per start; FAT volumes of few folders -----------------------

namespace {

// A FAT volume of make_fat_copies_images.sh, as mkfs.fat made it.
struct CopiesVolume {
    QString image;
    std::uint64_t start = 0;
    std::uint64_t firstFat = 0;
    std::uint32_t fatSectors = 0;
    std::uint32_t rootSectors = 0;
    std::uint32_t clusterSectors = 0;
    QString type;
};

struct CopiesImages {
    QString dir;
    std::vector<CopiesVolume> layout;
    bool skipped = false;
    QString failure;

    QString image(const char* name) const { return QDir(dir).filePath(QLatin1String(name)); }
    std::vector<CopiesVolume> on(const char* name) const
    {
        std::vector<CopiesVolume> out;
        for (const CopiesVolume& v : layout)
            if (v.image == image(name))
                out.push_back(v);
        return out;
    }
};

const CopiesImages& copiesImages()
{
    static CopiesImages c = [] {
        CopiesImages out;
        out.dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("fat-copies-images"));
        QByteArray log;
        const int rc = testutil::runFixtureScript(
            QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_fat_copies_images.sh"), out.dir, {}, &log);
        if (rc != 0) {
            out.skipped = testutil::fixtureSkipped(rc);
            out.failure = QString::fromUtf8(log);
            return out;
        }
        const QByteArray text = testutil::readFile(QDir(out.dir).filePath(QStringLiteral("copies.layout")));
        for (const QByteArray& line : text.split('\n')) {
            const auto p = line.split(' ');
            if (p.size() == 7)
                out.layout.push_back({QDir(out.dir).filePath(QString::fromUtf8(p[0])), p[1].toULongLong(),
                                      p[2].toULongLong(), p[3].toUInt(), p[4].toUInt(), p[5].toUInt(),
                                      QString::fromUtf8(p[6])});
        }
        return out;
    }();
    return c;
}

// The fixture of the tests below, made once: the test is skipped or fails
// when it could not be made.
void requireCopies()
{
    const CopiesImages& c = copiesImages();
    if (c.skipped)
        GTEST_SKIP() << c.failure.toStdString();
    ASSERT_TRUE(c.failure.isEmpty()) << c.failure.toStdString();
}

// The reports of a deep search of `image` with the volumes that `thread`
// found listed (installed report by report, as the page takes them).
int reportsWithFoundListed(const ThreadForSearchVolume& thread, const QString& image, std::size_t rows)
{
    DriveListState drives;
    for (const DriveListNode* n : thread.foundNodes())
        lostpartition::AppendFoundVolumes(drives, {n});
    EXPECT_EQ(drives.list->size(), rows);
    ThreadForSearchVolume again;
    lostpartition::SearchTarget target;
    target.imageSource = true;
    target.imagePath = image;
    const SearchRun second = lostfixture::search(again, target, drives.list, 1);
    EXPECT_EQ(second.finish, 1);
    return second.reports;
}

QString startsOf(const SearchRun& run)
{
    QStringList out;
    for (const DriveListNode& n : run.found)
        out << n.volume->rootPath + QLatin1Char('@') + QString::number(n.volume->startSector);
    return out.join(u',');
}

} // namespace

// A disk whose MBR still lists two FAT16 volumes that mkfs.fat made with 4
// and 8 reserved sectors: each is offered once, at its start, from its boot
// sector, and takes the folders of its group (whose reading with one
// reserved sector puts cluster 2 where the volume has it, but the start 3
// and 7 sectors later). Searched again with those rows listed, the folders
// add no row and nothing new.
TEST_F(LostDeepSearch, AFatVolumeWithMoreReservedSectorsIsOfferedOnce)
{
    requireCopies();
    if (IsSkipped() || HasFatalFailure())
        return;
    const CopiesImages& c = copiesImages();
    const std::vector<CopiesVolume> made = c.on("pair.img");
    ASSERT_EQ(made.size(), 2u);
    const QString image = c.image("pair.img");
    ThreadForSearchVolume thread;
    const SearchRun run = deepSearch(image, thread);
    EXPECT_EQ(run.finish, 1);
    ASSERT_EQ(run.found.size(), 2u) << startsOf(run).toStdString();
    for (const CopiesVolume& v : made) {
        SCOPED_TRACE(v.start);
        const DriveListNode* node = findNode(run, kFamilyFat, v.start);
        ASSERT_NE(node, nullptr) << startsOf(run).toStdString();
        EXPECT_EQ(node->kind, kImageLostVolumeQuick);
        EXPECT_EQ(node->volume->fsCode, kFsFat16);
        EXPECT_EQ(node->volume->reservedSectors, v.firstFat - v.start);
        EXPECT_GE(node->volume->extraCount, 5u) << "the group's folders went to the volume";
    }
    EXPECT_EQ(reportsWithFoundListed(thread, image, 2), 0);
}

// A disk without a partition table whose FAT16 and FAT12 volumes lost their
// boot sectors and hold fewer folders than a group needs (a live and a
// deleted one; one): each is found from its two FAT copies and the folders
// lying where they put cluster 2, with the FAT size, root folder and cluster
// size mkfs.fat gave it and its first FAT one sector after its start.
// Searched again with those rows listed, nothing is reported.
TEST_F(LostDeepSearch, AFatVolumeOfFewFoldersIsFoundFromItsFatCopies)
{
    requireCopies();
    if (IsSkipped() || HasFatalFailure())
        return;
    const CopiesImages& c = copiesImages();
    const std::vector<CopiesVolume> made = c.on("few.img");
    ASSERT_EQ(made.size(), 2u);
    const QString image = c.image("few.img");
    ThreadForSearchVolume thread;
    const SearchRun run = deepSearch(image, thread);
    EXPECT_EQ(run.finish, 1);
    ASSERT_EQ(run.found.size(), 2u) << startsOf(run).toStdString();
    for (const CopiesVolume& v : made) {
        SCOPED_TRACE(v.start);
        const DriveListNode* node = findNode(run, kFamilyFat, v.firstFat - 1);
        ASSERT_NE(node, nullptr) << startsOf(run).toStdString();
        const VolumeRecord& r = *node->volume;
        EXPECT_EQ(node->kind, kImageLostVolumeDeep);
        EXPECT_EQ(r.fsCode, v.type == QLatin1String("FAT12") ? kFsFat12 : kFsFat16);
        EXPECT_EQ(r.fsName, QStringLiteral("FAT"));
        EXPECT_EQ(r.reservedSectors, 1u);
        EXPECT_EQ(r.fatSize, v.fatSectors);
        EXPECT_EQ(r.rootDirSectors, v.rootSectors);
        EXPECT_EQ(r.sectorsPerCluster, v.clusterSectors);
        EXPECT_EQ(r.endSector, r.startSector + r.sectorCount - 1);
        EXPECT_GE(r.extraCount, 1u);
        EXPECT_EQ(r.extraList.size(), r.extraCount);
        EXPECT_TRUE(r.rootPath.startsWith(QStringLiteral("Adv Vol "))) << r.rootPath.toStdString();
    }
    EXPECT_EQ(reportsWithFoundListed(thread, image, 2), 0);
}
