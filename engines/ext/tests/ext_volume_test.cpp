// The ext reading layer on images made by mke2fs -d (and changed by
// debugfs), checked against dumpe2fs and debugfs and against the tree the
// images were made from.
#include "ext_test_support.h"

#include "core/partition_walk.h"
#include "tests/support/failing_source.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <tuple>

using namespace exttest;

namespace {

struct Dumpe2fs {
    std::map<QString, QString> fields;
    std::vector<std::uint64_t> inodeTables;
    std::uint64_t number(const char* name) const
    {
        const auto it = fields.find(QLatin1String(name));
        return it == fields.end() ? 0 : it->second.toULongLong();
    }
};

Dumpe2fs dumpe2fs(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("dumpe2fs"), {image}, &out), 0);
    Dumpe2fs d;
    static const QRegularExpression tableRe(QStringLiteral("^\\s+Inode table at (\\d+)-"));
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (const auto m = tableRe.match(line); m.hasMatch()) {
            d.inodeTables.push_back(m.captured(1).toULongLong());
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && !line.startsWith(QLatin1Char(' ')))
            d.fields.emplace(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return d;
}

QByteArray readRange(const QString& path, std::uint64_t offset, qsizetype size)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    f.seek(static_cast<qint64>(offset));
    return f.read(size);
}

void patch(const QString& path, std::uint64_t offset, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(offset)));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray le(std::uint64_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>(value >> (8 * i)));
    return out;
}

// A sparse copy of a fixture image in `dir`.
QString copyOf(const QTemporaryDir& dir, const char* name)
{
    const QString to = dir.filePath(QLatin1String(name));
    EXPECT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), image(name), to}), 0);
    return to;
}

// Byte offset of inode `number` in the image of `volume`.
std::uint64_t inodeOffset(const ExtVolume& volume, std::uint32_t number)
{
    const std::uint32_t group = (number - 1) / volume.inodesPerGroup();
    const std::uint32_t index = (number - 1) % volume.inodesPerGroup();
    return volume.groups()[group].inodeTableSector * 512 + std::uint64_t{index} * volume.inodeSize();
}

// Every regular file of `tree` in `volume`: its map equals debugfs's view of
// the image `path` (the volume's image, or an intact copy of it), and its
// bytes read back equal the file.
void expectFilesRead(ExtVolume& volume, const QString& path, const QString& tree)
{
    const std::map<QString, QString> files = treeFiles(tree);
    ASSERT_FALSE(files.empty());
    QStringList paths;
    for (const auto& [p, local] : files)
        paths << p;
    const auto stats = debugfsStat(path, paths);
    ext::Inode reused;
    ExtInodeCache cache;
    for (const auto& [p, local] : files) {
        SCOPED_TRACE(p.toStdString());
        const auto it = stats.find(p);
        ASSERT_NE(it, stats.end());
        const DebugfsFile& theirs = it->second;
        ASSERT_NE(theirs.inode, 0u);
        const ExtFileMap map = volume.GetFileExtents(theirs.inode);
        EXPECT_FALSE(map.incomplete);
        const QByteArray expected = testutil::readFile(local);
        if (map.kind == ExtFileMap::Kind::Inline) {
            EXPECT_TRUE(theirs.data.empty());
        } else {
            EXPECT_EQ(expand(map.runs), theirs.data);
            // debugfs's blocks: the data blocks and the map's own blocks.
            std::vector<std::uint64_t> physical;
            for (const Mapped& m : theirs.data)
                physical.push_back(m.physical);
            physical.insert(physical.end(), theirs.meta.begin(), theirs.meta.end());
            std::vector<std::uint64_t> listed = debugfsBlocks(path, p);
            std::sort(physical.begin(), physical.end());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(physical, listed);
        }
        EXPECT_EQ(readBack(volume, map, theirs.size), expected);
        // Files without data blocks are refused, the others taken (inline
        // files always: their data is in the inode).
        EXPECT_EQ(volume.ReadInode(theirs.inode).has_value(),
                  !expected.isEmpty() || volume.LoadInode(theirs.inode)->hasInlineData());
        // Filled into one inode, through the walk's cache, the same.
        reused.bytes.assign(1024, 0xAA);
        ASSERT_TRUE(volume.LoadInode(theirs.inode, reused, &cache));
        EXPECT_EQ(reused.number, theirs.inode);
        EXPECT_EQ(reused.bytes, volume.LoadInode(theirs.inode)->bytes);
        EXPECT_EQ(volume.ReadInode(theirs.inode, reused, &cache), volume.ReadInode(theirs.inode).has_value());
    }
}

struct ImageCase {
    const char* name;
    const char* tree;
};
const ImageCase kImages[] = {
    {"ext2-1k.img", "tree"},     {"ext3-4k.img", "tree"},          {"ext4-1k.img", "tree"},
    {"ext4-4k.img", "tree"},     {"inline.img", "inline-tree"},    {"inline-1k.img", "inline-1k-tree"},
    {"inode512.img", "tree"},    {"small.img", "small-tree"},      {"few.img", "tree"},
    {"metabg.img", "tree"},      {"metabg-sparse2.img", "sparse2-tree"},
};

class ExtVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { EXT_REQUIRE_IMAGES(); }
    ImageSource source;
};

} // namespace

TEST_F(ExtVolumeTest, GeometryEqualsDumpe2fs)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.name);
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, image(c.name)));
        const Dumpe2fs d = dumpe2fs(image(c.name));
        EXPECT_EQ(volume.foundSuperblockSector(), 0u);
        EXPECT_EQ(volume.blockBytes(), d.number("Block size"));
        EXPECT_EQ(volume.blockCount(), d.number("Block count"));
        EXPECT_EQ(volume.inodeCount(), d.number("Inode count"));
        EXPECT_EQ(volume.inodesPerGroup(), d.number("Inodes per group"));
        EXPECT_EQ(volume.inodeSize(), d.number("Inode size"));
        const std::uint64_t descriptor = d.number("Group descriptor size");
        EXPECT_EQ(volume.descriptorBytes(), descriptor ? descriptor : 32u);
        EXPECT_EQ(volume.descriptorTableSector(), (d.number("First block") + 1) * volume.sectorsPerBlock());
        ASSERT_EQ(volume.groupCount(), d.inodeTables.size());
        for (std::size_t g = 0; g < d.inodeTables.size(); ++g)
            EXPECT_EQ(volume.groups()[g].inodeTableSector, d.inodeTables[g] * volume.sectorsPerBlock()) << g;
    }
}

TEST_F(ExtVolumeTest, EveryFileMapsAsDebugfsSaysAndReadsBack)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.name);
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, image(c.name)));
        expectFilesRead(volume, image(c.name), images() + QLatin1Char('/') + QLatin1String(c.tree));
    }
}

TEST_F(ExtVolumeTest, ImageFileSourceReadsTheSame)
{
    // The drive list's node of a volume image.
    DriveListNode node;
    node.kind = kImageVolume;
    node.imagePath = image("ext4-1k.img");
    VolumeRecord v;
    v.startSector = 4096;   // a volume image holds the volume from its first byte
    v.sectorCount = static_cast<std::uint64_t>(QFileInfo(node.imagePath).size()) / 512;
    node.volume = v;
    ExtVolume volume;
    ASSERT_TRUE(volume.AttachNode(node, true));
    ASSERT_TRUE(volume.ReadExtSuperblock());
    volume.ComputeGeometry();
    ASSERT_NE(volume.ReadGroupDescriptors(), 0u);
    expectFilesRead(volume, image("ext4-1k.img"), images() + QStringLiteral("/tree"));
    EXPECT_FALSE(volume.AttachNode(DriveListNode{}, true));
}

TEST_F(ExtVolumeTest, ExtentTreeOfAFragmentedFileEqualsDebugfs)
{
    ExtVolume volume;
    ASSERT_TRUE(source.open(volume, image("frag.img")));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("ex /big"), image("frag.img")},
                            &out),
              0);
    // Leaf lines of "ex": level 1/1, logical range, physical range, length.
    static const QRegularExpression leafRe(
        QStringLiteral("^\\s*1/\\s*1\\s+\\d+/\\s*\\d+\\s+(\\d+) -\\s+\\d+\\s+(\\d+) -\\s+\\d+\\s+(\\d+)"));
    ExtRunList expected;
    int indexEntries = 0;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (const auto m = leafRe.match(line); m.hasMatch()) {
            const std::uint64_t logical = m.captured(1).toULongLong();
            const std::uint64_t physical = m.captured(2).toULongLong();
            const auto length = m.captured(3).toUInt();
            if (!expected.empty() && expected.back().logicalBlock + expected.back().blockCount == logical &&
                expected.back().startBlock + expected.back().blockCount == physical)
                expected.back().blockCount += length;
            else
                expected.push_back({logical, physical, length, false});
        } else if (line.trimmed().startsWith(QLatin1String("0/ 1"))) {
            ++indexEntries;
        }
    }
    ASSERT_GE(indexEntries, 1) << "the fixture's file has no extent tree of depth 1";
    ASSERT_GT(expected.size(), 4u);
    const auto stat = debugfsStat(image("frag.img"), {QStringLiteral("/big")});
    const ExtFileMap map = volume.GetFileExtents(stat.at(QStringLiteral("/big")).inode);
    EXPECT_FALSE(map.incomplete);
    EXPECT_EQ(map.runs, expected);
    std::uint64_t total = 0;
    for (const ExtBlockRun& r : expected)
        total += r.blockCount;
    EXPECT_EQ(map.blockTotal, total);
    QByteArray big = testutil::readFile(images() + QStringLiteral("/frag-big"));
    EXPECT_EQ(readBack(volume, map, static_cast<std::uint64_t>(big.size())), big);
}

namespace {

// Where dumpe2fs says each group's descriptor block lies (meta_bg: "Group
// descriptor at", for the groups that hold one, primary or backup).
std::map<std::uint32_t, std::uint64_t> descriptorBlocks(const QString& image)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("dumpe2fs"), {image}, &out), 0);
    std::map<std::uint32_t, std::uint64_t> blocks;
    static const QRegularExpression groupRe(QStringLiteral("^Group (\\d+):"));
    static const QRegularExpression descriptorRe(QStringLiteral("[Dd]escriptors? at (\\d+)"));
    std::optional<std::uint32_t> group;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (const auto m = groupRe.match(line); m.hasMatch())
            group = m.captured(1).toUInt();
        else if (const auto d = descriptorRe.match(line); d.hasMatch() && group)
            blocks[*group] = d.captured(1).toULongLong();
    }
    return blocks;
}

} // namespace

// meta_bg with sparse_super2 (metabg-sparse2.img, 16 groups to a meta
// group, superblock copies in groups 1 and 64 only): every descriptor block
// lies where dumpe2fs says, after a superblock copy only in the groups that
// hold one. With a meta group's primary block unreadable, and one of its two
// copies as well, the other copy gives the descriptors dumpe2fs lists.
TEST_F(ExtVolumeTest, MetaGroupDescriptorsWithSparseSuper2LieWhereTheKernelPutsThem)
{
    const QString path = image("metabg-sparse2.img");
    const Dumpe2fs d = dumpe2fs(path);
    ASSERT_EQ(d.inodeTables.size(), 65u);
    ASSERT_TRUE(d.fields.at(QStringLiteral("Filesystem features")).contains(QLatin1String("sparse_super2")));
    const std::map<std::uint32_t, std::uint64_t> at = descriptorBlocks(path);
    // The kernel's rule, as dumpe2fs prints it: group 64 holds a copy of the
    // superblock, groups 17, 33, 48 and 49 do not.
    ASSERT_EQ(at.count(64), 1u);
    EXPECT_EQ(at.at(64), 1 + 64 * 1024 + 1u);
    for (const std::uint32_t g : {17u, 33u, 48u, 49u}) {
        ASSERT_EQ(at.count(g), 1u) << g;
        EXPECT_EQ(at.at(g), 1 + std::uint64_t{g} * 1024) << g;
    }
    const struct {
        const char* what;
        std::vector<std::uint32_t> lost;   // groups whose descriptor block cannot be read
    } cases[] = {{"nothing lost", {}},
                 {"meta group 3's primary block", {48}},
                 {"the primary and the copy in group 63", {48, 63}},
                 {"the primary and the copy in group 49", {48, 49}},
                 {"meta group 1's primary and its last copy", {16, 31}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::installFailingSource();
        test_support::failingReads() = {};
        for (const std::uint32_t g : c.lost) {
            ASSERT_EQ(at.count(g), 1u) << g;
            test_support::failingReads().failSectors(at.at(g) * 2, 2);
        }
        ExtVolume volume;
        const bool opened = source.open(volume, path);
        test_support::failingReads() = {};
        ASSERT_TRUE(opened);
        EXPECT_EQ(volume.unreadableDescriptors(), 0u);
        ASSERT_EQ(volume.groupCount(), 65u);
        for (std::size_t g = 0; g < d.inodeTables.size(); ++g)
            EXPECT_EQ(volume.groups()[g].inodeTableSector, d.inodeTables[g] * 2) << g;
    }
}

// A descriptor whose checksum is wrong (here its inode table moved to
// another block of the volume) gives way to a copy whose checksum is right;
// the checksums themselves are the ones dumpe2fs prints, for metadata_csum
// (CRC32C) and for uninit_bg (CRC16) with 64- and 32-byte descriptors.
TEST_F(ExtVolumeTest, DescriptorChecksumsAreCheckedAndEqualDumpe2fs)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QTemporaryDir dir;
    struct Made {
        QString path;
        ext::DescriptorChecksum::Kind kind;
    };
    std::vector<Made> made{{image("few.img"), ext::DescriptorChecksum::Kind::Crc32c},
                           {image("metabg-sparse2.img"), ext::DescriptorChecksum::Kind::Crc32c}};
    for (const auto& [name, features, kind] :
         {std::tuple{"gdt64.img", "^metadata_csum,uninit_bg,64bit", ext::DescriptorChecksum::Kind::Crc16},
          std::tuple{"gdt32.img", "^metadata_csum,uninit_bg,^64bit", ext::DescriptorChecksum::Kind::Crc16}}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"),
                                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                 QStringLiteral("-b"), QStringLiteral("1024"), QStringLiteral("-O"),
                                 QLatin1String(features), path, QStringLiteral("24M")}),
                  0);
        made.push_back({path, kind});
    }
    for (const Made& m : made) {
        SCOPED_TRACE(m.path.toStdString());
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("dumpe2fs"), {m.path}, &out), 0);
        static const QRegularExpression csumRe(QStringLiteral("^Group (\\d+):.* csum 0x([0-9a-f]+)"));
        std::map<std::uint32_t, std::uint16_t> listed;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
            if (const auto c = csumRe.match(line); c.hasMatch())
                listed[c.captured(1).toUInt()] = static_cast<std::uint16_t>(c.captured(2).toUInt(nullptr, 16));
        ASSERT_GT(listed.size(), 1u);
        const QByteArray superblock = readRange(m.path, 1024, 1024);
        const auto* sb = reinterpret_cast<const std::uint8_t*>(superblock.constData());
        ext::DescriptorChecksum how;
        how.kind = m.kind;
        std::memcpy(how.uuid, sb + 0x68, sizeof how.uuid);
        how.seed = ext::Crc32c(0xFFFFFFFFu, how.uuid, sizeof how.uuid);
        const ext::SuperblockFields f = ext::ParseSuperblock(sb);
        how.wideDescriptors = (f.featureIncompat & ext::kIncompat64Bit) != 0;
        const std::uint32_t size = ext::DescriptorBytes(f);
        const std::map<std::uint32_t, std::uint64_t> at = descriptorBlocks(m.path);
        for (const auto& [g, csum] : listed) {
            // The descriptor in the primary table (or its meta group's block).
            const std::uint32_t perBlock = 1024 / size;
            const std::uint64_t block = at.count(g - g % perBlock) ? at.at(g - g % perBlock) : 2 + g / perBlock;
            const QByteArray raw = readRange(m.path, block * 1024 + std::uint64_t{g % perBlock} * size, size);
            EXPECT_EQ(ext::GroupDescriptorChecksum(how, g, reinterpret_cast<const std::uint8_t*>(raw.constData()), size),
                      csum)
                << "group " << g;
        }
    }

    // Group 20's primary descriptor (meta group 1, first block of group 16)
    // names group 21's inode table: its checksum no longer fits, and the copy
    // in group 17 is taken.
    const QString copy = copyOf(dir, "metabg-sparse2.img");
    const std::map<std::uint32_t, std::uint64_t> at = descriptorBlocks(copy);
    const Dumpe2fs d = dumpe2fs(copy);
    ASSERT_EQ(d.inodeTables.size(), 65u);
    const std::uint64_t entry = at.at(16) * 1024 + 4 * 64;
    patch(copy, entry + 8, le(d.inodeTables[21], 4));
    ExtVolume volume;
    ASSERT_TRUE(source.open(volume, copy));
    ASSERT_EQ(volume.groupCount(), 65u);
    EXPECT_EQ(volume.groups()[20].inodeTableSector, d.inodeTables[20] * 2);
}

TEST_F(ExtVolumeTest, SearchFindsTheBackupWhenThePrimaryIsZeroed)
{
    struct Case {
        const char* name;
        const char* tree;
        std::uint64_t backupSector;
    };
    // few.img has 4 groups of 64-byte descriptors: fewer than a sector holds.
    for (const Case& c : {Case{"ext2-1k.img", "tree", 16386}, Case{"ext4-4k.img", "tree", 262144},
                          Case{"few.img", "tree", 16386}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString copy = copyOf(dir, c.name);
        patch(copy, 1024, QByteArray(1024, '\0'));
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, copy));
        EXPECT_EQ(volume.foundSuperblockSector(), c.backupSector);
        EXPECT_EQ(volume.superblockFields().blockGroupNumber, 1u);
        ExtVolume intact;
        ASSERT_TRUE(source.open(intact, image(c.name), true));
        EXPECT_EQ(volume.groupCount(), intact.groupCount());
        expectFilesRead(volume, image(c.name), images() + QLatin1Char('/') + QLatin1String(c.tree));
    }
}

TEST_F(ExtVolumeTest, AlternativeSuperblockSectorIsReadBeforeAnySearch)
{
    QTemporaryDir dir;
    const QString copy = copyOf(dir, "ext2-1k.img");
    patch(copy, 1024, QByteArray(1024, '\0'));
    ExtVolume volume;
    ExtSource s;
    s.imageSource = true;
    s.sourceName = copy;
    s.sectorCount = static_cast<std::uint64_t>(QFileInfo(copy).size()) / 512;
    s.alternativeSuperblockSector = 16386;
    volume.AttachSource(s);
    bool searched = false;
    ExtSearchHooks hooks;
    hooks.begin = [&](std::uint64_t) { searched = true; };
    ASSERT_TRUE(volume.ReadExtSuperblock(hooks));
    EXPECT_FALSE(searched);
    EXPECT_EQ(volume.superblockSector(), 16386u);
    EXPECT_EQ(volume.foundSuperblockSector(), 0u);
    volume.ComputeGeometry();
    EXPECT_EQ(volume.descriptorTableSector(), 16388u);
    EXPECT_EQ(volume.ReadGroupDescriptors(), 32u);
}

TEST_F(ExtVolumeTest, SearchStopsWhenAsked)
{
    QTemporaryDir dir;
    const QString copy = copyOf(dir, "ext2-1k.img");
    patch(copy, 1024, QByteArray(1024, '\0'));
    ExtVolume volume;
    ExtSource s;
    s.imageSource = true;
    s.sourceName = copy;
    s.sectorCount = static_cast<std::uint64_t>(QFileInfo(copy).size()) / 512;
    volume.AttachSource(s);
    int steps = 0;
    ExtSearchHooks hooks;
    hooks.advance = [&] { ++steps; };
    hooks.stop = [&] { return steps >= 1; };
    EXPECT_EQ(volume.SearchSuperblock(hooks), 0u);   // the backup lies in the second step
    EXPECT_EQ(steps, 1);
}

TEST_F(ExtVolumeTest, DriveListAndEngineAcceptTheSameSuperblocks)
{
    QTemporaryDir dir;
    // A superblock whose inode size is no power of two: neither takes it.
    const QString bad = copyOf(dir, "ext4-1k.img");
    patch(bad, 1024 + 0x58, le(100, 2));
    std::vector<std::pair<QString, bool>> cases;
    for (const ImageCase& c : kImages)
        cases.emplace_back(image(c.name), true);
    cases.emplace_back(bad, false);
    for (const auto& [path, good] : cases) {
        SCOPED_TRACE(path.toStdString());
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--drives"), path}, &out), 0);
        bool listed = false;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
            if (line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("24"))
                listed = true;
        EXPECT_EQ(listed, good) << out.constData();
        ExtVolume volume;
        const bool read = source.open(volume, path);
        // The engine takes sector 2 exactly when the drive list does; a
        // refused primary sends it to the search (which finds a backup).
        EXPECT_EQ(read && volume.superblockSector() == 2, good);
        const QByteArray sb = readRange(path, 1024, 512);
        EXPECT_EQ(CheckExtSuperblock(reinterpret_cast<const std::uint8_t*>(sb.constData())) != 0, good);
    }
}

TEST_F(ExtVolumeTest, HolesAndUnwrittenExtentsKeepTheirPlace)
{
    struct Case {
        const char* image;
        const char* path;
        std::uint64_t logical;
        std::uint32_t count;
        bool unwritten;
    };
    for (const Case& c : {Case{"ext2-1k.img", "/sparse.bin", 10240, 1, false},
                          Case{"ext4-1k.img", "/sparse.bin", 10240, 1, false},
                          Case{"ext4-4k.img", "/sparse.bin", 2560, 1, false},
                          Case{"ext4-1k.img", "/prealloc", 0, 40, true}}) {
        SCOPED_TRACE(std::string(c.image) + c.path);
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, image(c.image)));
        const DebugfsFile f = debugfsStat(image(c.image), {QLatin1String(c.path)}).at(QLatin1String(c.path));
        const ExtFileMap map = volume.GetFileExtents(f.inode);
        ASSERT_EQ(map.runs.size(), 1u);
        EXPECT_EQ(map.runs[0].logicalBlock, c.logical);
        EXPECT_EQ(map.runs[0].blockCount, c.count);
        EXPECT_EQ(map.runs[0].unwritten, c.unwritten);
        ASSERT_FALSE(f.data.empty());
        EXPECT_EQ(map.runs[0].startBlock, f.data[0].physical);
        EXPECT_TRUE(volume.ReadInode(f.inode).has_value());
    }
}

TEST_F(ExtVolumeTest, InlineFilesGiveTheirExactBytes)
{
    struct Case {
        const char* image;
        const char* tree;
        const char* path;
    };
    for (const Case& c : {Case{"inline.img", "inline-tree", "/inline30.bin"},
                          Case{"inline.img", "inline-tree", "/inline100.bin"},
                          Case{"inline-1k.img", "inline-1k-tree", "/inline30.bin"},
                          Case{"inline-1k.img", "inline-1k-tree", "/inline255.bin"},
                          Case{"inline-1k.img", "inline-1k-tree", "/inline256.bin"}}) {
        SCOPED_TRACE(std::string(c.image) + c.path);
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, image(c.image)));
        const DebugfsFile f = debugfsStat(image(c.image), {QLatin1String(c.path)}).at(QLatin1String(c.path));
        const std::optional<ext::Inode> inode = volume.ReadInode(f.inode);
        ASSERT_TRUE(inode.has_value());
        ASSERT_TRUE(inode->hasInlineData());
        const ExtFileMap map = volume.GetFileExtents(f.inode);
        ASSERT_EQ(map.kind, ExtFileMap::Kind::Inline);
        EXPECT_EQ(map.inlineData,
                  testutil::readFile(images() + QLatin1Char('/') + QLatin1String(c.tree) + QLatin1String(c.path)));
    }
}

TEST_F(ExtVolumeTest, EdgeCases)
{
    ExtVolume ext2;
    ASSERT_TRUE(source.open(ext2, image("ext2-1k.img")));
    const auto stats = debugfsStat(image("ext2-1k.img"), {QStringLiteral("/twelve-1k-blocks.bin"),
                                                          QStringLiteral("/thirteen-1k-blocks.bin"),
                                                          QStringLiteral("/docs/nested/double-indirect.bin")});
    // A file of twelve blocks reads its inode and no indirect block; one of
    // thirteen reads its indirect block too.
    test_support::installFailingSource();
    std::vector<std::uint64_t> reads;
    test_support::failingReads().onRead = [&](std::uint64_t offset) { reads.push_back(offset); };
    struct ReadCase {
        const char* path;
        std::size_t reads;
        std::uint64_t blocks;
    };
    for (const ReadCase& c : {ReadCase{"/twelve-1k-blocks.bin", 1, 12}, ReadCase{"/thirteen-1k-blocks.bin", 2, 13}}) {
        SCOPED_TRACE(c.path);
        reads.clear();
        const ExtFileMap map = ext2.GetFileExtents(stats.at(QLatin1String(c.path)).inode);
        EXPECT_EQ(reads.size(), c.reads);
        EXPECT_EQ(map.blockTotal, c.blocks);
    }
    test_support::failingReads() = {};

    // Inode numbers: 1..InodeCount.
    EXPECT_FALSE(ext2.LoadInode(0).has_value());
    EXPECT_TRUE(ext2.LoadInode(ext2.inodeCount()).has_value());
    EXPECT_FALSE(ext2.LoadInode(ext2.inodeCount() + 1).has_value());
    EXPECT_FALSE(ext2.ReadInode(0).has_value());
    EXPECT_FALSE(ext2.ReadInode(ext2.inodeCount() + 1).has_value());
    EXPECT_TRUE(ext2.GetFileExtents(0).runs.empty());

    // The guessed map of a file written in one piece on a 128-byte-inode
    // volume is its real map (indirect blocks among the data); 256-byte
    // inodes give one run of the file's blocks.
    const DebugfsFile& big = stats.at(QStringLiteral("/docs/nested/double-indirect.bin"));
    EXPECT_EQ(expand(ext2.GetBlockMapRuns(big.size, big.data[0].physical)), big.data);
    EXPECT_EQ(ext2.GetBlockMapRuns(0, big.data[0].physical), ExtRunList{});
    ExtVolume ext4;
    ASSERT_TRUE(source.open(ext4, image("ext4-4k.img"), true));
    EXPECT_EQ(ext4.GetBlockMapRuns(4097, 1000), (ExtRunList{{0, 1000, 2, false}}));
    EXPECT_EQ(ext4.GetBlockMapRuns(4097, ext4.blockCount()), ExtRunList{});
    EXPECT_EQ(ext4.GetBlockMapRuns(UINT64_MAX, ext4.blockCount() - 1), (ExtRunList{{0, ext4.blockCount() - 1, 1, false}}));

    // Indirect-block test on real blocks: the file's indirect block passes,
    // a data block of random bytes does not.
    const DebugfsFile& thirteen = stats.at(QStringLiteral("/thirteen-1k-blocks.bin"));
    ASSERT_EQ(thirteen.meta.size(), 1u);
    EXPECT_TRUE(ext2.IsIndirectBlock(thirteen.meta[0]));
    EXPECT_FALSE(ext2.IsIndirectBlock(thirteen.data[0].physical));
    EXPECT_FALSE(ext2.IsIndirectBlock(0));
    EXPECT_FALSE(ext2.IsIndirectBlock(ext2.blockCount()));
}

TEST_F(ExtVolumeTest, DamagedMapsEndWithoutACrashOrAHang)
{
    QTemporaryDir dir;
    // A double indirect block whose first entry points at itself.
    {
        const QString copy = copyOf(dir, "ext2-1k.img");
        const DebugfsFile f =
            debugfsStat(copy, {QStringLiteral("/docs/nested/double-indirect.bin")}).begin()->second;
        ASSERT_GE(f.meta.size(), 3u);   // IND, DIND, its first IND, ...
        const std::uint64_t dind = f.meta[1];
        patch(copy, dind * 1024, le(dind, 4));
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, copy));
        const ExtFileMap map = volume.GetFileExtents(f.inode);
        EXPECT_TRUE(map.incomplete);
        EXPECT_EQ(map.blockTotal, 12u + 256u);   // what came before the loop
        // An indirect block that lists itself.
        patch(copy, f.meta[0] * 1024, le(f.meta[0], 4));
        EXPECT_TRUE(volume.GetFileExtents(f.inode).incomplete);
    }
    // Extent trees: a root of depth 100, and an index pointing at a node
    // whose depth is not one less.
    {
        const QString copy = copyOf(dir, "frag.img");
        const DebugfsFile f = debugfsStat(copy, {QStringLiteral("/big")}).begin()->second;
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, copy));
        const std::uint64_t root = inodeOffset(volume, f.inode) + 40;
        ASSERT_GE(f.meta.size(), 1u);   // the leaf nodes
        patch(copy, f.meta[0] * 1024 + 6, le(3, 2));
        ExtFileMap map = volume.GetFileExtents(f.inode);
        EXPECT_TRUE(map.incomplete);
        EXPECT_TRUE(map.runs.empty());
        // A tree of depth 2 whose middle node names itself as its child.
        patch(copy, root + 6, le(2, 2));
        patch(copy, f.meta[0] * 1024 + 6, le(1, 2));
        patch(copy, f.meta[0] * 1024 + 12 + 4, le(f.meta[0], 4) + le(0, 2));
        map = volume.GetFileExtents(f.inode);
        EXPECT_TRUE(map.incomplete);
        EXPECT_TRUE(map.runs.empty());
        patch(copy, root + 6, le(100, 2));
        EXPECT_FALSE(volume.ReadInode(f.inode).has_value());
        EXPECT_EQ(volume.GetFileExtents(f.inode).kind, ExtFileMap::Kind::None);
    }
}

TEST_F(ExtVolumeTest, InlineFileShorterThanItsSizeIsIncomplete)
{
    QTemporaryDir dir;
    const QString copy = copyOf(dir, "inline-1k.img");
    const DebugfsFile f = debugfsStat(copy, {QStringLiteral("/inline255.bin")}).begin()->second;
    ExtVolume volume;
    ASSERT_TRUE(source.open(volume, copy));
    ASSERT_EQ(volume.GetFileExtents(f.inode).kind, ExtFileMap::Kind::Inline);
    // The system.data attribute (the inode's first) now holds 10 bytes.
    const std::uint64_t inode = inodeOffset(volume, f.inode);
    ASSERT_EQ(readRange(copy, inode + 160, 4), le(0xEA020000u, 4));
    ASSERT_EQ(readRange(copy, inode + 164 + 16, 4), QByteArray("data"));
    patch(copy, inode + 164 + 8, le(10, 4));
    const ExtFileMap map = volume.GetFileExtents(f.inode);
    EXPECT_EQ(map.kind, ExtFileMap::Kind::None);
    EXPECT_TRUE(map.incomplete);
}

TEST_F(ExtVolumeTest, CraftedSuperblocksAreRefused)
{
    // Block-size shift 40, and a 64-bit file system with descriptor size 0:
    // the primary is refused and the backup taken; with every copy of the
    // superblock damaged the volume is refused. Neither crashes nor hangs.
    struct Case {
        const char* image;
        std::uint64_t offset;
        QByteArray value;
    };
    QTemporaryDir dir;
    for (const Case& c : {Case{"ext4-1k.img", 0x18, le(40, 4)}, Case{"ext4-4k.img", 0xFE, le(0, 2)},
                          Case{"ext2-1k.img", 0x28, le(0, 4)}}) {
        SCOPED_TRACE(c.image);
        const QString copy = copyOf(dir, c.image);
        patch(copy, 1024 + c.offset, c.value);
        ExtVolume volume;
        ASSERT_TRUE(source.open(volume, copy));
        EXPECT_NE(volume.foundSuperblockSector(), 0u);
        const QByteArray sb = readRange(copy, 1024, 512);
        EXPECT_EQ(CheckExtSuperblock(reinterpret_cast<const std::uint8_t*>(sb.constData())), 0u);
    }
    // Every superblock copy of the single-group volume damaged: nothing is taken.
    const QString copy = copyOf(dir, "small.img");
    patch(copy, 1024 + 0x18, le(40, 4));
    ExtVolume volume;
    EXPECT_FALSE(source.open(volume, copy));
}
