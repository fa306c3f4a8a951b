// The fork runs and the fork walker: data fork then resource fork of classic
// HFS files copied in from MacBinary by hcopy, the overflow lookup as the
// results view asks for it, a 65,536-byte allocation block, and blocks that
// cannot be read.
#include "engines/hfs/tests/hfs_test_support.h"

#include "tests/support/failing_source.h"

#include <cstring>

namespace {


class HfsForks : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.setSink(&sink);
        GlobalAppInstance().ui.ResultViewMode = 1;
    }
    void TearDown() override { GlobalAppInstance().ui.ResultViewMode = 0; }

    const FoundEntryRecord* file(const QString& name) const
    {
        for (const auto& [record, found] : sink.files)
            if (found == name)
                return &record;
        return nullptr;
    }

    static QByteArray stream(MacFileSys& e, FoundEntryRecord record, FileDataStatus* status = nullptr)
    {
        QByteArray out;
        const FileDataStatus s = e.StreamFoundFile(record, [&out](const std::uint8_t* d, std::size_t n) {
            out.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            return true;
        });
        if (status)
            *status = s;
        return out;
    }

    MacFileSys engine;
    hfstest::RecordingSink sink;
};

} // namespace

TEST_F(HfsForks, ClassicFilesGiveTheirDataForkThenTheirResourceFork)
{
    HFS_FIXTURES_OR_SKIP(f);
    hfstest::ScanKind quick(false);
    hfstest::CurrentVolume volume(engine, f->path("forks.img"), kFamilyHfs);
    engine.QuickScan();
    const struct {
        const char* name;
        int data;
        int resource;
    } cases[] = {{"both", 10, 300}, {"resonly", 0, 300}, {"big", 3000, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FoundEntryRecord* r = file(QString::fromLatin1(c.name));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size, std::uint64_t(c.data));
        EXPECT_EQ(MacFileSys::ResourceForkSize(*r), std::uint64_t(c.resource));
        FileDataStatus status;
        EXPECT_EQ(stream(engine, *r, &status), hfstest::dataForkPattern(c.data) + hfstest::resourceForkPattern(c.resource));
        EXPECT_TRUE(status.complete());
        // Only three extents per fork are taken from a classic record.
        EXPECT_LE(engine.BuildHfsDataForkExtents(*r, {}).size(), 3u);
    }
    // A data fork cut short of its size takes no resource fork after it.
    FoundEntryRecord both = *file(QStringLiteral("both"));
    QByteArray cut;
    engine.StreamRecoveredFile(both, 4, [&cut](const std::uint8_t* d, std::size_t n) {
        cut.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
        return true;
    }, {});
    EXPECT_EQ(cut, hfstest::dataForkPattern(4));
}

// Blocks that cannot be read are zeros in their place, each told by its
// first sector; the rest of both forks is read.
TEST_F(HfsForks, UnreadableBlocksAreZerosAndTold)
{
    HFS_FIXTURES_OR_SKIP(f);
    test_support::installFailingSource();
    test_support::FailingReads& failing = test_support::failingReads();
    hfstest::ScanKind quick(false);
    hfstest::CurrentVolume volume(engine, f->path("forks.img"), kFamilyHfs);
    engine.QuickScan();
    const FoundEntryRecord* big = file(QStringLiteral("big"));
    ASSERT_TRUE(big);
    const hfs::ExtentList data = engine.BuildHfsDataForkExtents(*big, {});
    ASSERT_FALSE(data.empty());
    const std::uint32_t blockBytes = engine.SectorsPerBlock * 512;
    const std::uint64_t bad = engine.BlockSector(data.front().startBlock);
    failing.failSectors(bad);
    std::vector<std::uint64_t> told;
    FoundEntryRecord record = *big;
    QByteArray out;
    const FileDataStatus status = engine.StreamRecoveredFile(
        record, record.size,
        [&out](const std::uint8_t* d, std::size_t n) {
            out.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            return true;
        },
        [&told](std::uint64_t sector) {
            told.push_back(sector);
            return true;
        });
    failing.ranges.clear();
    EXPECT_EQ(told, std::vector<std::uint64_t>{bad});
    EXPECT_EQ(status.failedReads, 1u);
    QByteArray expected = hfstest::dataForkPattern(3000) + hfstest::resourceForkPattern(5000);
    const qsizetype zeroed = std::min<qsizetype>(blockBytes, 3000);
    expected.replace(0, zeroed, QByteArray(zeroed, '\0'));
    EXPECT_EQ(out, expected);
}

// The large file of the fragmented volume: its pieces beyond the record's
// three come from the overflow tree, except in the deleted-files view for
// an entry that view does not list.
TEST_F(HfsForks, OverflowLookupFollowsTheView)
{
    HFS_FIXTURES_OR_SKIP(f);
    hfstest::ScanKind quick(false);
    hfstest::CurrentVolume volume(engine, f->path("fragmented.img"), kFamilyHfs);
    engine.QuickScan();
    const FoundEntryRecord* large = file(QStringLiteral("large.bin"));
    ASSERT_TRUE(large);
    const std::uint64_t size = testutil::readFile(f->path("fragmented.size")).trimmed().toULongLong();
    ASSERT_EQ(large->size, size);

    FoundEntryRecord notListed = *large;
    notListed.inDeletedList = 0;
    const MacFileSys::ForkLookup none = MacFileSys::LookupForView(notListed, 3, false);
    EXPECT_FALSE(none.overflow);
    EXPECT_EQ(engine.BuildHfsDataForkExtents(notListed, none).size(), 3u);
    FoundEntryRecord listed = *large;
    listed.inDeletedList = 1;
    EXPECT_TRUE(MacFileSys::LookupForView(listed, 3, false).overflow);
    for (const int view : {1, 2}) {
        const hfs::ExtentList all = engine.BuildHfsDataForkExtents(*large, MacFileSys::LookupForView(*large, view, false));
        EXPECT_GT(all.size(), 66u);
    }
    FileDataStatus status;
    EXPECT_EQ(stream(engine, *large, &status), QByteArray(static_cast<qsizetype>(size), 'L'));
    EXPECT_TRUE(status.complete());
}

// A fork block written by hand over a blank image with 65,536-byte blocks:
// a file of exactly one block is read whole; eight one-block extents that
// do not cover the size end the file short when no lookup is asked for.
TEST(HfsForkBlocks, LargeBlocksAndListedExtentsOnly)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("blank.img"));
    constexpr int kBlock = 65536;
    {
        QFile out(image);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray bytes(16 * kBlock, '\0');
        for (int b = 1; b < 16; ++b)
            bytes.replace(b * kBlock, kBlock, QByteArray(kBlock, static_cast<char>('a' + b)));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    MacFileSys e;
    hfstest::CurrentVolume volume(e, image, kFamilyHfsPlus);
    e.VolumeCode = kFamilyHfsPlus;
    e.BlockSize = kBlock;
    e.SectorsPerBlock = kBlock / 512;
    const auto forkOf = [](std::vector<std::pair<std::uint32_t, std::uint32_t>> extents, std::uint64_t resource) {
        auto block = std::make_shared<HfsForkBlock>();
        std::memcpy(block->bytes.data() + 32, &resource, 8);
        for (std::size_t k = 0; k < extents.size(); ++k) {
            std::memcpy(block->bytes.data() + 40 + 8 * k, &extents[k].first, 4);
            std::memcpy(block->bytes.data() + 44 + 8 * k, &extents[k].second, 4);
        }
        return std::shared_ptr<const HfsForkBlock>(block);
    };
    const auto read = [&e](FoundEntryRecord r, FileDataStatus* status) {
        QByteArray out;
        *status = e.StreamRecoveredFile(r, r.size, [&out](const std::uint8_t* d, std::size_t n) {
            out.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            return true;
        }, {});
        return out;
    };
    FoundEntryRecord one;
    one.attributes = kAttrFile;
    one.id = 30;
    one.size = kBlock;
    one.hfsForkBlock = forkOf({{3, 1}}, 0);
    FileDataStatus status;
    EXPECT_EQ(read(one, &status), QByteArray(kBlock, 'd'));
    EXPECT_TRUE(status.complete());

    FoundEntryRecord eight = one;
    eight.size = 9 * std::uint64_t{kBlock};
    eight.inDeletedList = 0;
    eight.hfsForkBlock = forkOf({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}, 0);
    EXPECT_EQ(e.BuildHfsDataForkExtents(eight, MacFileSys::LookupForView(eight, 3, false)).size(), 8u);
    GlobalAppInstance().ui.ResultViewMode = 3;
    const QByteArray got = read(eight, &status);
    GlobalAppInstance().ui.ResultViewMode = 0;
    EXPECT_EQ(got.size(), 8 * kBlock);
    EXPECT_TRUE(status.missingRuns);
    // An empty first extent lists nothing.
    FoundEntryRecord empty = one;
    empty.hfsForkBlock = forkOf({}, 0);
    EXPECT_TRUE(e.BuildHfsDataForkExtents(empty, {}).empty());
}
