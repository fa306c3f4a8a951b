// Probing and scoring candidate layouts on real disks: MBR and GPT images
// partitioned by sfdisk and sgdisk, holding volumes made by mkntfs, mkfs.fat
// (with Windows' OEM name, which the probe reads), mkfs.exfat and mtools,
// probed as flat images and after striping by mkraid into RAID 0, 5 and 6.
// The true layout scores its full points; swapped members, another parity
// order or another block size score less. Damaged tables and FATs (loops,
// absurd sizes) end at their bounds.
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/ldm_discovery.h"
#include "core/limits.h"
#include "raid/ldm_members.h"
#include "raid/raid_parameters.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "platform/block_device_providers.h"
#include "core/tests/raid_fixtures.h"
#include "raid/raid_probe.h"
#include "raid/raid_search.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kFirst = 2048;

// Reads a flat disk image held in memory; reads past its end fail.
class FlatReader final : public RaidVolumeReader {
public:
    explicit FlatReader(QByteArray image) : data(std::move(image)) {}
    bool ReadRaidVolume(std::uint64_t sector, void* buffer, std::uint64_t bytes) override
    {
        ++reads;
        const auto size = static_cast<std::uint64_t>(data.size());
        if (sector > size / kSector || bytes > size - sector * kSector) {
            std::memset(buffer, 0, static_cast<std::size_t>(bytes));
            return false;
        }
        std::memcpy(buffer, data.constData() + sector * kSector, static_cast<std::size_t>(bytes));
        return true;
    }
    QByteArray data;
    std::uint64_t reads = 0;
};

struct Probed {
    bool passes = false;
    std::uint32_t points = 0;
    std::vector<RaidFoundVolume> volumes;
};

Probed probe(VirtualRaidVolume& raid, RaidVolumeReader& reader)
{
    RaidVolumeProbe p(raid, reader);
    Probed out;
    out.passes = p.ProbeRaidCandidate();
    out.points = p.scorePoints;
    out.volumes = raid.foundVolumes;
    return out;
}

Probed probeFlat(const QByteArray& image)
{
    VirtualRaidVolume raid;
    raid.totalSectors = static_cast<std::uint64_t>(image.size()) / kSector;
    FlatReader reader(image);
    return probe(raid, reader);
}

using raidfixtures::runWithInput;

void put32(QByteArray& data, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

class RaidProbe : public raidfixtures::RaidDiskTest {
public:
    void SetUp() override
    {
        RaidDiskTest::SetUp();
        qputenv("MTOOLS_SKIP_CHECK", "1");
    }

    // A volume file of `sectors` sectors.
    QString ntfs(const QString& name, std::uint64_t sectors = 32768)
    {
        return raidfixtures::makeNtfs(path(name), sectors);
    }
    QString fat32(const QString& name, bool subFolder, bool msOem = true)
    {
        const QString file = raidfixtures::makeFat(path(name), 70000, true, QStringLiteral("PROBE"));
        if (subFolder) {
            QByteArray out;
            EXPECT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), file, QStringLiteral("::/PHOTOS")}, &out), 0)
                << out.constData();
        }
        if (!msOem) {
            QByteArray data = testutil::readFile(file);
            data.replace(3, 8, "mkfs.fat");
            EXPECT_TRUE(testutil::writeFile(file, data));
        }
        return file;
    }
    QString fat16(const QString& name, bool goodFat = true)
    {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32768 * kSector));
        f.close();
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"),
                                                            QStringLiteral("OLD"), file}, &out), 0)
            << out.constData();
        QByteArray data = testutil::readFile(file);
        data.replace(3, 8, "MSWIN4.1");
        if (!goodFat) {
            const qsizetype fat = static_cast<qsizetype>(bytes::le16(reinterpret_cast<const std::uint8_t*>(data.constData()) + 14)) * 512;
            data[fat] = 0;
            data[fat + 1] = 0;
        }
        EXPECT_TRUE(testutil::writeFile(file, data));
        return file;
    }
    QString exfat(const QString& name)
    {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(16384 * kSector));
        f.close();
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), QStringLiteral("PROBE"), file}, &out), 0)
            << out.constData();
        return file;
    }

    // A disk holding `volume` at sector 2048 in one partition: an MBR entry
    // of `type` made by sfdisk, or (type 0) a GPT basic-data entry made by
    // sgdisk.
    QString disk(const QString& name, const QString& volumeFile, int type)
    {
        const QByteArray volume = testutil::readFile(volumeFile);
        const auto volumeSectors = static_cast<std::uint64_t>(volume.size()) / kSector;
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(static_cast<qint64>((kFirst + volumeSectors + 2048) * kSector)));
        f.close();
        QByteArray out;
        if (type == 0) {
            EXPECT_EQ(testutil::run(QStringLiteral("sgdisk"),
                                    {QStringLiteral("-n"), QStringLiteral("1:%1:%2").arg(kFirst).arg(kFirst + volumeSectors - 1),
                                     QStringLiteral("-t"), QStringLiteral("1:0700"), file}, &out), 0)
                << out.constData();
        } else {
            const QByteArray script = QStringLiteral("label: dos\nstart=%1, size=%2, type=%3\n")
                                          .arg(kFirst).arg(volumeSectors).arg(type, 0, 16).toUtf8();
            EXPECT_EQ(runWithInput(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), file},
                                   script, &out), 0)
                << out.constData();
        }
        QByteArray image = testutil::readFile(file);
        image.replace(static_cast<qsizetype>(kFirst * kSector), volume.size(), volume);
        EXPECT_TRUE(testutil::writeFile(file, image));
        return file;
    }

    // Probes the array striped from `flatFile` with `striped` as its
    // layout, read through the model `model` (the same layout, or a wrong one).
    Probed probeArray(const QString& flatFile, const raidfixtures::RaidShape& striped,
                      const raidfixtures::RaidShape& model, bool swapFirstTwo = false)
    {
        const QString prefix = path(QStringLiteral("m%1_").arg(++m_arrays));
        if (!raidfixtures::stripe(flatFile, prefix, striped))
            return {};
        if (swapFirstTwo) {
            EXPECT_TRUE(QFile::rename(prefix + "0", prefix + "t"));
            EXPECT_TRUE(QFile::rename(prefix + "1", prefix + "0"));
            EXPECT_TRUE(QFile::rename(prefix + "t", prefix + "1"));
        }
        raidfixtures::InstalledRaid installed(prefix, model);
        RaidReader reader(&raid());
        Probed out = probe(raid(), reader);
        for (int i = 0; i < striped.members; ++i)
            QFile::remove(prefix + QString::number(i));
        return out;
    }

private:
    int m_arrays = 0;
};

#define REQUIRE_FIXTURE_TOOLS()            \
    QDR_REQUIRE_TOOL("mkntfs");            \
    QDR_REQUIRE_TOOL("mkfs.fat");          \
    QDR_REQUIRE_TOOL("mkfs.exfat");        \
    QDR_REQUIRE_TOOL("mmd");               \
    QDR_REQUIRE_TOOL("sfdisk");            \
    QDR_REQUIRE_TOOL("sgdisk")

TEST_F(RaidProbe, ScoresEachFileSystemFlatAndStripedIntoRaid5)
{
    REQUIRE_FIXTURE_TOOLS();
    struct Case {
        const char* what;
        QString disk;
        std::uint32_t points;
        bool passes;
        std::uint8_t listedType;
    };
    const QString brokenBoot = disk("brokenboot.img", ntfs("nb.vol"), 0x07);
    {
        QByteArray image = testutil::readFile(brokenBoot);
        image[static_cast<qsizetype>(kFirst * kSector + 510)] = 0;
        ASSERT_TRUE(testutil::writeFile(brokenBoot, image));
    }
    const std::vector<Case> cases = {
        {"MBR with NTFS", disk("mbr_ntfs.img", ntfs("n1.vol"), 0x07), 6, true, 0x07},
        {"GPT with NTFS", disk("gpt_ntfs.img", ntfs("n2.vol"), 0), 6, true, 0x07},
        {"MBR with FAT32 and a sub-folder", disk("mbr_fat32_sub.img", fat32("f1.vol", true), 0x0C), 6, true, 0x0C},
        {"MBR with FAT32 without a sub-folder", disk("mbr_fat32.img", fat32("f2.vol", false), 0x0C), 3, true, 0x0C},
        {"MBR with FAT32 named by mkfs.fat", disk("mbr_fat32_oem.img", fat32("f3.vol", true, false), 0x0C), 0, false, 0x0C},
        {"MBR with exFAT", disk("mbr_exfat.img", exfat("e1.vol"), 0x07), 6, true, 0x07},
        {"FAT16 with a good FAT", disk("mbr_fat16.img", fat16("g1.vol"), 0x06), 0, false, 0x06},
        {"FAT16 with its FAT word patched", disk("mbr_fat16_bad.img", fat16("g2.vol", false), 0x06), 0, false, 0x06},
        {"NTFS without its boot signature", brokenBoot, 0, false, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Probed flat = probeFlat(testutil::readFile(c.disk));
        EXPECT_EQ(flat.passes, c.passes);
        EXPECT_EQ(flat.points, c.points);
        if (c.listedType != 0) {
            ASSERT_EQ(flat.volumes.size(), 1u);
            EXPECT_EQ(flat.volumes[0].partitionType, c.listedType);
            EXPECT_EQ(flat.volumes[0].startSector, kFirst);
        } else {
            EXPECT_TRUE(flat.volumes.empty());
        }
        // Striped: the same points through the true layout, with the parity
        // order and block size changing from row to row.
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.order = row % 4;
        shape.blockSectors = (row % 2) ? 128 : 8;
        ++row;
        const Probed striped = probeArray(c.disk, shape, shape);
        EXPECT_EQ(striped.passes, c.passes) << raidfixtures::describe(shape);
        EXPECT_EQ(striped.points, c.points) << raidfixtures::describe(shape);
    }

    // The given form lists the volume whose boot sector lacks its signature.
    VirtualRaidVolume raid;
    FlatReader reader(testutil::readFile(brokenBoot));
    RaidVolumeProbe given(raid, reader);
    EXPECT_FALSE(given.ListGptVolumesGiven());
    given.ListMbrVolumesGiven();
    ASSERT_EQ(raid.foundVolumes.size(), 1u);
    EXPECT_EQ(raid.foundVolumes[0].partitionType, 0x07);
    EXPECT_EQ(raid.foundVolumes[0].startSector, kFirst);
}

TEST_F(RaidProbe, TheTrueLayoutScoresBestAndWrongLayoutsLess)
{
    REQUIRE_FIXTURE_TOOLS();
    const QString ntfsDisk = disk("ntfs.img", ntfs("n.vol"), 0x07);
    const QString fatDisk = disk("fat.img", fat32("f.vol", true), 0x0C);
    struct Shape {
        int level, members, order;
        std::uint32_t blockSectors;
    };
    const std::vector<Shape> shapes = {
        {0, 3, 0, 16}, {5, 3, 0, 8}, {5, 3, 1, 32}, {5, 4, 2, 128}, {5, 3, 3, 16}, {6, 4, 0, 16}, {6, 5, 2, 64},
    };
    int row = 0;
    for (const Shape& s : shapes) {
        raidfixtures::RaidShape truth;
        truth.level = s.level;
        truth.members = s.members;
        truth.order = s.order;
        truth.blockSectors = s.blockSectors;
        const QString& flat = (row++ % 2) ? fatDisk : ntfsDisk;
        SCOPED_TRACE(raidfixtures::describe(truth) + (flat == fatDisk ? " FAT32" : " NTFS"));
        const Probed right = probeArray(flat, truth, truth);
        EXPECT_TRUE(right.passes);
        EXPECT_EQ(right.points, 6u);

        // A wrong layout reads the right bytes only where it agrees with the
        // true one, so it never scores more; and the structures read lie far
        // enough apart that no wrong layout tried here reaches full points
        // everywhere.
        std::vector<std::uint32_t> wrong;
        wrong.push_back(probeArray(flat, truth, truth, true).points);
        raidfixtures::RaidShape halfBlock = truth;
        halfBlock.blockSectors = truth.blockSectors / 2;
        wrong.push_back(probeArray(flat, truth, halfBlock).points);
        if (truth.level != 0) {
            raidfixtures::RaidShape otherOrder = truth;
            otherOrder.order = (truth.order + 1) % 4;
            wrong.push_back(probeArray(flat, truth, otherOrder).points);
        }
        for (const std::uint32_t points : wrong)
            EXPECT_LE(points, right.points);
        EXPECT_LT(*std::min_element(wrong.begin(), wrong.end()), right.points);
        // Three members: any two swapped move the partition table itself.
        if (truth.members == 3) {
            EXPECT_EQ(wrong.front(), 0u);
        }
    }
}

// The partitions of an sfdisk layout, as sfdisk reports them.
std::vector<std::pair<std::uint64_t, std::uint64_t>> partitionsOf(const QString& file)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("sfdisk"), {QStringLiteral("-J"), file}, &out), 0) << out.constData();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> parts;
    const QJsonArray list = QJsonDocument::fromJson(out).object().value("partitiontable").toObject().value("partitions").toArray();
    for (const QJsonValue& v : list)
        parts.emplace_back(v.toObject().value("start").toInteger(), v.toObject().value("size").toInteger());
    return parts;
}

TEST_F(RaidProbe, AnExtendedChainListsItsLogicalPartitionsAndALoopEnds)
{
    QDR_REQUIRE_TOOL("sfdisk");
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString file = path("ebr.img");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(40960 * kSector));
    f.close();
    QByteArray out;
    ASSERT_EQ(runWithInput(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), file},
                           QStringLiteral("label: dos\nstart=2048, size=36864, type=5\n"
                                          "%1 : start=4096, size=12288, type=c\n"
                                          "%2 : start=18432, size=12288, type=c\n")
                               .arg(file + "5", file + "6")
                               .toUtf8(),
                           &out), 0)
        << out.constData();
    const auto parts = partitionsOf(file);
    ASSERT_EQ(parts.size(), 3u);
    // FAT volumes in both logical partitions, so that the strict form lists them.
    QByteArray image = testutil::readFile(file);
    for (int i = 1; i < 3; ++i) {
        const QString vol = raidfixtures::makeFat(path(QStringLiteral("l%1.vol").arg(i)), parts[i].second, false, "L");
        const QByteArray v = testutil::readFile(vol);
        image.replace(static_cast<qsizetype>(parts[i].first * kSector), v.size(), v);
    }
    ASSERT_TRUE(testutil::writeFile(file, image));

    const auto listed = [](const QByteArray& data, bool strict) {
        VirtualRaidVolume raid;
        FlatReader reader(data);
        RaidVolumeProbe p(raid, reader);
        if (strict)
            EXPECT_TRUE(p.ListMbrRaidVolumes());
        else
            p.ListMbrVolumesGiven();
        std::vector<std::uint64_t> starts;
        for (const RaidFoundVolume& v : raid.foundVolumes)
            starts.push_back(v.startSector);
        return starts;
    };
    const std::vector<std::uint64_t> expected{parts[1].first, parts[2].first};
    EXPECT_EQ(listed(image, true), expected);
    EXPECT_EQ(listed(image, false), expected);

    // The second extended record links back to the first: the walk ends,
    // each logical partition listed once.
    const std::uint64_t firstEbr = 2048;
    const auto link = [&](std::uint64_t ebr) { return static_cast<qsizetype>(ebr * kSector + 446 + 16); };
    const std::uint64_t second = 2048 + bytes::le32(reinterpret_cast<const std::uint8_t*>(image.constData()) + link(firstEbr) + 8);
    QByteArray looped = image;
    looped[link(second) + 4] = 0x05;
    put32(looped, link(second) + 8, 0);   // back to the first record
    put32(looped, link(second) + 12, 36864);
    EXPECT_EQ(listed(looped, true), expected);
    EXPECT_EQ(listed(looped, false), expected);
}

TEST_F(RaidProbe, HostileTablesAndFatsEndAtTheirBounds)
{
    REQUIRE_FIXTURE_TOOLS();
    // GPT headers with an entry size of 0 and a count of 2^31.
    const QByteArray gpt = testutil::readFile(disk("gpt.img", ntfs("n.vol"), 0));
    for (const auto& [field, value] : std::vector<std::pair<int, std::uint32_t>>{{84, 0}, {80, 0x80000000u}, {84, 0xFFFFFFFFu}}) {
        QByteArray bad = gpt;
        put32(bad, 512 + field, value);
        // Read the way every tool writes it, or bounded by the entry cap:
        // the NTFS partition comes first either way.
        const Probed p = probeFlat(bad);
        ASSERT_FALSE(p.volumes.empty()) << field;
        EXPECT_EQ(p.volumes[0].startSector, kFirst) << field;
        EXPECT_LE(p.volumes.size(), std::size_t{limits::kMaxGptEntries}) << field;
    }

    // A FAT32 volume whose boot sector claims a FAT of a terabyte, and one
    // whose root chain loops: the scoring ends.
    const QString fatDisk = disk("fat.img", fat32("f.vol", false), 0x0C);
    const QByteArray fat = testutil::readFile(fatDisk);
    const qsizetype boot = static_cast<qsizetype>(kFirst * kSector);
    {
        QByteArray huge = fat;
        put32(huge, boot + 36, 0x80000000u);   // 2^31 sectors per FAT
        FlatReader reader(huge);
        VirtualRaidVolume raid;
        RaidVolumeProbe p(raid, reader);
        EXPECT_TRUE(p.ProbeRaidCandidate());
        EXPECT_EQ(p.scorePoints, 3u);
    }
    {
        QByteArray loop = fat;
        const qsizetype fatAt = boot + bytes::le16(reinterpret_cast<const std::uint8_t*>(fat.constData()) + boot + 14) * 512;
        put32(loop, fatAt + 2 * 4, 3);
        put32(loop, fatAt + 3 * 4, 2);
        const Probed p = probeFlat(loop);
        EXPECT_TRUE(p.passes);
        EXPECT_EQ(p.points, 3u);
    }
}

// A dynamic-disk RAID-5 set written by mkldm with two NTFS volumes striped
// by mkraid, one in 128-sector and one in 64-sector stripes: the scoring
// points the model at each volume's own stripe size and member extents, so
// the true member order and rotation score full points on both, and no other
// candidate of the database scores more.
TEST_F(RaidProbe, ScoresDynamicDiskVolumesThroughTheirOwnStripes)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString prefix = path(QStringLiteral("d"));
    ASSERT_TRUE(raidfixtures::makeLdmNtfsSet(prefix, path(QStringLiteral("ntfs%1.img")), *provider));

    RaidParameterBuilder builder(raid(), [](const QString&, int) {});
    builder.input.level = kRaidLevel5;
    builder.input.members = {{6, 8320, QStringLiteral("0")}, {9, 8320, QStringLiteral("0")}, {4, 8320, QStringLiteral("0")}};
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.parityOrderUnknown = true;
    builder.input.parityOrderIndex = 4;
    builder.input.parityOrderTicks = {false, true, true, false};
    ASSERT_TRUE(builder.SetSearchMode(false));
    ASSERT_EQ(raid().fromLdm, 1);

    const std::vector<RaidCandidate> candidates = raid().candidates;
    ASSERT_FALSE(candidates.empty());
    raid().RaidSourceActive = 1;
    std::vector<std::uint32_t> points;
    std::size_t truth = candidates.size();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const RaidCandidate& c = candidates[i];
        ASSERT_TRUE(ApplyLdmCandidate(raid(), c, DefaultRaidReader()));
        RaidVolumeProbe probe(raid(), DefaultRaidReader());
        probe.ScoreRaidVolumes();
        points.push_back(probe.scorePoints);
        if (c.memberOrder == std::vector<std::int32_t>{9, 4, 6} && c.parityOrder == kLeftAsynchronous)
            truth = i;
    }
    raid().RaidSourceActive = 0;
    ASSERT_LT(truth, candidates.size());
    EXPECT_EQ(points[truth], 12u);
    EXPECT_EQ(*std::max_element(points.begin(), points.end()), 12u);
    EXPECT_LT(*std::min_element(points.begin(), points.end()), 12u);
}

// The root chain's end rule: masked to 28 bits, below 2 and from the bad mark
// up it ends, as do repeats and entries past the bytes given.
TEST(RaidRootChain, EndsAtMarksRepeatsAndTheEndOfTheFat)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> fat;
        std::uint32_t root;
        std::vector<std::uint32_t> chain;
    };
    const std::vector<Case> cases = {
        {"end mark", {0x0FFFFFF8, 0x0FFFFFFF, 3, 0x0FFFFFFF}, 2, {2, 3}},
        {"end mark with high bits", {0, 0, 3, 0xFFFFFFF8}, 2, {2, 3}},
        {"bad-cluster mark", {0, 0, 3, 0x0FFFFFF7}, 2, {2, 3}},
        {"free", {0, 0, 3, 0}, 2, {2, 3}},
        {"one", {0, 0, 1, 0}, 2, {2}},
        {"high bits masked", {0, 0, 0xF0000003, 0x0FFFFFFF}, 2, {2, 3}},
        {"loop", {0, 0, 3, 2}, 2, {2, 3}},
        {"self", {0, 0, 2}, 2, {2}},
        {"past the FAT", {0, 0, 9}, 2, {2}},
        {"root past the FAT", {0, 0, 0}, 7, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(c.fat.size() * 4);
        for (std::size_t i = 0; i < c.fat.size(); ++i)
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<std::uint8_t>(c.fat[i] >> (8 * b));
        EXPECT_EQ(ReadRootClusterChain(c.root, bytes.data(), bytes.size()), c.chain) << c.what;
    }
    std::vector<std::uint8_t> longChain(4 * 100000);
    for (std::uint32_t i = 2; i < 99999; ++i)
        for (int b = 0; b < 4; ++b)
            longChain[i * 4 + b] = static_cast<std::uint8_t>((i + 1) >> (8 * b));
    EXPECT_LE(ReadRootClusterChain(2, longChain.data(), longChain.size()).size(), 4096u);
}

} // namespace
