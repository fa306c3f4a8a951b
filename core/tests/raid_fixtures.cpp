/*
 * Builds RAID test arrays out of image files and points the global application state at them.
 * External tools make file systems, stripe them into member files and write dynamic-disk
 * databases; the image-backed provider then shows those files as physical disks. The RAID model,
 * the block device provider and the RAID reader are process-wide, so InstalledRaid and
 * RaidDiskTest keep the provider they replace and put it back when they end. Reads are checked
 * byte by byte against the flat image the members were striped from.
 */
#include "core/tests/raid_fixtures.h"

#include "core/global_app.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include "core/sector_access.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace raidfixtures {

const char* orderName(int order)
{
    // The order is an index from 0 to 3, not the model's parity code; any other value yields "?"
    // instead of reading past the table.
    static const char* names[] = {"left-sync", "left-async", "right-sync", "right-async"};
    return order >= 0 && order < 4 ? names[order] : "?";
}

std::string describe(const RaidShape& s)
{
    return "RAID" + std::to_string(s.level) + " n=" + std::to_string(s.members) +
           (s.level == 0 ? std::string() : std::string(" ") + orderName(s.order)) + " R=" + std::to_string(s.repeat) +
           " B=" + std::to_string(s.blockSectors) + " start=" + std::to_string(s.start);
}

bool stripe(const QString& flat, const QString& prefix, const RaidShape& s)
{
    QStringList args{QStringLiteral("--level"),         QString::number(s.level),
                     QStringLiteral("--members"),       QString::number(s.members),
                     QStringLiteral("--block-sectors"), QString::number(s.blockSectors),
                     QStringLiteral("--repeat"),        QString::number(s.repeat),
                     QStringLiteral("--start"),         QString::number(s.start)};
    // RAID 0 has no parity to rotate, so no order is passed for it.
    if (s.level != 0)
        args << QStringLiteral("--order") << QLatin1String(orderName(s.order));
    args << flat << prefix;
    QByteArray output;
    const int rc = testutil::run(QStringLiteral(QDR_MKRAID), args, &output);
    // A non-fatal check, so the tool's output is logged and the caller still gets false and can
    // stop by itself.
    EXPECT_EQ(rc, 0) << describe(s) << ": " << output.constData();
    return rc == 0;
}

// 32-bit little-endian word counter: every 4-byte word holds its own index
// mixed with a constant, so that a misplaced block never matches.
QByteArray counterImage(std::size_t bytes)
{
    QByteArray data(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    // Pass a multiple of four bytes: only whole words are written, and the array starts
    // uninitialized.
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        // Multiplying by an odd constant modulo 2^32 is one-to-one, as is the XOR, so two
        // different indexes below 2^32 never give the same word. Index 0 gives 0x5EED and index 1
        // gives 0x9E37275C.
        const std::uint32_t w = static_cast<std::uint32_t>(i / 4) * 2654435761u ^ 0x5EEDu;
        std::memcpy(data.data() + i, &w, 4);
    }
    return data;
}

// Reads [sector, sector + bytes) of the virtual volume through the sector
// entry point and compares it with the flat image.
::testing::AssertionResult readsAsFlat(const QByteArray& flat, std::uint64_t sector, std::uint32_t bytes)
{
    // One buffer for every read of the thread: a fresh multi-megabyte vector
    // per read would spend most of the test in page faults.
    thread_local std::vector<std::uint8_t> buf;
    // The buffer only grows, so it may be longer than this read; everything below uses bytes, not
    // its size.
    if (buf.size() < bytes)
        buf.resize(bytes);
    // Overwrites what the previous read left, so a reader that reports success without filling the
    // whole range cannot pass on old data.
    std::fill_n(buf.data(), bytes, std::uint8_t{0xCC});
    if (!ReadSectors(kAnyDrive, sector, buf.data(), bytes))
        return ::testing::AssertionFailure() << "read failed at sector " << sector << " (" << bytes << " bytes)";
    const std::uint64_t at = sector * 512;
    if (std::memcmp(buf.data(), flat.constData() + at, bytes) != 0) {
        std::size_t first = 0;
        // Needs no bound, because memcmp has already found a difference within the range.
        while (buf[first] == static_cast<std::uint8_t>(flat[static_cast<qsizetype>(at + first)]))
            ++first;
        return ::testing::AssertionFailure()
               << "differs at sector " << sector << " (" << bytes << " bytes), first at byte " << first;
    }
    return ::testing::AssertionSuccess();
}

// The whole volume in runs of 777 sectors (crossing block and row ends),
// then seeded random ranges, some ending in a partial sector.
void checkWholeVolume(const QByteArray& flat, const std::string& what, int randomReads)
{
    SCOPED_TRACE(what);
    const std::uint64_t sectors = static_cast<std::uint64_t>(flat.size()) / 512;
    for (std::uint64_t s = 0; s < sectors; s += 777) {
        // The last run is cut to what remains: 8192 sectors give ten runs of 777 and one of 422.
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(777, sectors - s));
        // ASSERT_TRUE returns from this function at the first bad range, so one misplaced block
        // does not flood the log; the calling test itself goes on.
        ASSERT_TRUE(readsAsFlat(flat, s, n * 512));
    }
    // The fixed seed repeats the same ranges on every run, which makes a failure reproducible.
    std::mt19937_64 rng(0x51DE5EEDu);
    for (int i = 0; i < randomReads; ++i) {
        const std::uint64_t s = rng() % sectors;
        // Caps a read at 3 MiB and at the end of the volume, so the comparison stays inside the
        // flat image. The length is drawn from 1 to this cap; starting at the last sector, that is
        // 1 to 512 bytes.
        const std::uint64_t maxBytes = std::min<std::uint64_t>((sectors - s) * 512, 3u * 1024 * 1024);
        const auto bytes = static_cast<std::uint32_t>(1 + rng() % maxBytes);
        ASSERT_TRUE(readsAsFlat(flat, s, bytes));
    }
}

QString makeNtfs(const QString& file, std::uint64_t sectors)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>(sectors * 512)))
        return {};
    // Closed before the tool runs, since mkntfs opens the file by name and takes the volume size
    // from it.
    f.close();
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), file}, &out), 0)
        << out.constData();
    return file;
}

QString makeFat(const QString& file, std::uint64_t sectors, bool fat32, const QString& label)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>(sectors * 512)))
        return {};
    f.close();
    QStringList args{QStringLiteral("-n"), label};
    // One-sector clusters give the highest cluster count for a given size, which FAT32 needs.
    // Without these options mkfs.fat picks the FAT width itself.
    if (fat32)
        args << QStringLiteral("-F") << QStringLiteral("32") << QStringLiteral("-s") << QStringLiteral("1");
    args << file;
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), args, &out), 0) << out.constData();
    QByteArray data = testutil::readFile(file);
    // The OEM name is the eight bytes after the three-byte jump. The replacement is equally long,
    // so nothing behind it moves.
    data.replace(3, 8, "MSWIN4.1");
    EXPECT_TRUE(testutil::writeFile(file, data));
    return file;
}

int diskOfMember(int member, int members)
{
    // Numbers fall by two as the position rises: four members become disks 9, 7, 5 and 3. They
    // stay distinct, and the even numbers between them belong to no member.
    return 3 + (members - 1 - member) * 2;
}

void resetModel(VirtualRaidVolume& raid)
{
    // Turns RAID mode off before the geometry is taken apart. The candidate list, fallback members
    // and dynamic-disk record tables are not touched here; RaidDiskTest::clearModel empties those
    // as well.
    raid.RaidSourceActive = 0;
    raid.level = 0;
    raid.parityRepetition = 0;
    raid.memberCount = 0;
    raid.blockBytes = 0;
    raid.blockSectors = 0;
    raid.dataBlocksPerCycle = 0;
    raid.cellsPerCycle = 0;
    raid.members.clear();
    raid.missingMembers = 0;
    raid.layout.clear();
    raid.layoutIndex = {};
    raid.fromLdm = 0;
    raid.ldmVolumeIndex = 0;
    raid.ldmVolumeStart = 0;
    raid.ldmRaidVolumes.clear();
    raid.foundVolumes.clear();
    raid.totalSectors = 0;
}

void buildModel(VirtualRaidVolume& raid, const RaidShape& s, const std::set<int>& missing)
{
    // Starts from an empty model, so nothing from an earlier shape survives in fields this
    // function does not set.
    resetModel(raid);
    raid.level = static_cast<std::uint8_t>(s.level);
    raid.parityRepetition = static_cast<std::uint8_t>(s.repeat);
    raid.memberCount = s.members;
    raid.blockSectors = s.blockSectors;
    raid.blockBytes = static_cast<std::uint64_t>(s.blockSectors) * 512;
    int gone = 0;
    for (int i = 0; i < s.members; ++i) {
        RaidMember m;
        // Missing members are numbered in member order: with members 1 and 3 missing, they get -1
        // and -2.
        m.disk = missing.count(i) ? -(++gone) : diskOfMember(i, s.members);
        m.startSector = s.start;
        raid.members.push_back(m);
    }
    // Holds the negated count, so two missing members are stored as -2.
    raid.missingMembers = -gone;
    // RAID 5 gets its data block count before the layout is built: four members with R = 1 give 1
    // * 3 * 4 = 12. For the other levels the layout builder supplies it.
    if (s.level == 5)
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>(s.repeat * (s.members - 1) * s.members);
    BuildParityLayoutRows(raid, ParityOrderCode(s.order));
}

bool mkldm(const QStringList& args)
{
    QByteArray output;
    const int rc = testutil::run(QStringLiteral(QDR_MKLDM), args, &output);
    EXPECT_EQ(rc, 0) << args.join(QLatin1Char(' ')).toStdString() << ": " << output.constData();
    return rc == 0;
}

bool makeLdmNtfsSet(const QString& prefix, const QString& volumeFile, platform::ImageBlockDeviceProvider& provider)
{
    // Each flat volume has 8192 sectors, and three RAID 5 members hold two members' worth of data,
    // so every member carries 4096 sectors per volume. That is why 4096 appears twice in the disk
    // size, 12416 in total, and once in each volume argument.
    QStringList args{QStringLiteral("--members"), QStringLiteral("3"), QStringLiteral("--disk-sectors"),
                     QString::number(2048 + 64 + 4096 + 4096 + 2048 + 64)};
    for (int v = 0; v < 2; ++v) {
        const QString flatPath = makeNtfs(volumeFile.arg(v), 8192);
        if (flatPath.isEmpty())
            return false;
        RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.order = 1;
        // The two volumes differ in stripe size, so mixing up their geometries shows in the data.
        shape.blockSectors = v == 0 ? 128 : 64;
        const QString striped = prefix + QStringLiteral("-v%1-").arg(v);
        if (!stripe(flatPath, striped, shape))
            return false;
        args << QStringLiteral("--volume")
             << QStringLiteral("Volume%1,raid5,%2,4096,%3").arg(v + 1).arg(shape.blockSectors).arg(striped);
    }
    args << prefix;
    if (!mkldm(args))
        return false;
    // The disk numbers follow neither the file digits nor their order, so code that takes a
    // member's position for its disk number fails.
    provider.setPhysicalDisk(9, prefix + QLatin1Char('0'));
    provider.setPhysicalDisk(4, prefix + QLatin1Char('1'));
    provider.setPhysicalDisk(6, prefix + QLatin1Char('2'));
    return true;
}

int runWithInput(const QString& program, const QStringList& args, const QByteArray& input, QByteArray* output)
{
    QProcess process;
    // Error output joins standard output, so a failure message built from the result includes the
    // program's complaints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted())
        return -1;
    process.write(input);
    // Signals end of input; a program that reads its script to the end would otherwise keep
    // waiting.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Defined here rather than in the header, where the provider class is only declared: destroying
// the unique_ptr member needs the complete type.
RaidDiskTest::RaidDiskTest() = default;
RaidDiskTest::~RaidDiskTest() = default;

VirtualRaidVolume& RaidDiskTest::raid()
{
    return GlobalAppInstance().raid;
}

void RaidDiskTest::clearModel()
{
    VirtualRaidVolume& r = raid();
    resetModel(r);
    r.fallbackMembers.clear();
    r.candidates.clear();
    r.foundVolumes.clear();
    r.ldmDisks.clear();
    r.ldmComponentRecords.clear();
    r.ldmPartitionRecords.clear();
    r.ldmDiskRecords.clear();
    r.ldmVolumeRecords.clear();
    r.ldmDatabaseFromStart = 0;
}

void RaidDiskTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    auto p = std::make_unique<platform::ImageBlockDeviceProvider>();
    // Keeps a plain pointer before ownership moves to the platform layer. Tests add disks through
    // it, and it is valid only while this provider stays installed.
    provider = p.get();
    m_previous = platform::installBlockDeviceProvider(std::move(p));
    // The reader is saved and restored too, so tests outside this fixture find the one they had.
    m_previousReader = GlobalAppInstance().raidReader;
    GlobalAppInstance().raidReader = &DefaultRaidReader();
    clearModel();
}

void RaidDiskTest::TearDown()
{
    // Clearing the model first switches RAID mode off before the reader and the image disks go
    // away.
    clearModel();
    GlobalAppInstance().raidReader = m_previousReader;
    platform::installBlockDeviceProvider(std::move(m_previous));
}

InstalledRaid::InstalledRaid(const QString& prefix, const RaidShape& shape, const std::set<int>& missing)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    // Files of missing members are registered as well, but the model gives those members negative
    // disk numbers and so never refers to them.
    for (int i = 0; i < shape.members; ++i)
        provider->setPhysicalDisk(diskOfMember(i, shape.members), prefix + QString::number(i));
    m_previous = platform::installBlockDeviceProvider(std::move(provider));
    GlobalApp& app = GlobalAppInstance();
    buildModel(app.raid, shape, missing);
    // Each present member's size, as the build dialog takes it from the disk
    // list: the virtual disk's size is reckoned from the smallest.
    for (int i = 0; i < shape.members; ++i) {
        RaidMember& m = app.raid.members[static_cast<std::size_t>(i)];
        // Missing members are skipped and keep their default size. The count covers the whole
        // member file, including the sectors before the array's start.
        if (m.disk >= 0)
            m.sectorCount = static_cast<std::uint64_t>(QFileInfo(prefix + QString::number(i)).size()) / 512;
    }
    // Switched on last, so no sector read is routed through a half-filled model.
    app.raid.RaidSourceActive = 1;
}

InstalledRaid::~InstalledRaid()
{
    // Undoes the constructor in reverse: RAID mode goes off first, then the image disks are
    // replaced by the previous provider.
    resetModel(GlobalAppInstance().raid);
    platform::installBlockDeviceProvider(std::move(m_previous));
}

} // namespace raidfixtures

namespace raidfixtures {

QByteArray partitionedDisk(const QString& file, const QByteArray& volume, std::uint64_t start, int type)
{
    return partitionedDisk(file, std::vector<DiskPartition>{{volume, start, type}});
}

QByteArray partitionedDisk(const QString& file, const std::vector<DiskPartition>& partitions)
{
    std::uint64_t end = 0;
    QString script = QStringLiteral("label: dos\n");
    for (const DiskPartition& p : partitions) {
        const std::uint64_t sectors = static_cast<std::uint64_t>(p.volume.size()) / 512;
        if (p.volume.isEmpty())
            return {};
        // Tracks the furthest end, not that of the last entry, so partitions may come in any
        // order. One of 8192 sectors at 2048 ends at 10240, making a disk of 12288 sectors.
        end = std::max(end, p.start + sectors);
        // sfdisk reads the type as hexadecimal, hence base 16.
        script += QStringLiteral("start=%1, size=%2, type=%3\n").arg(p.start).arg(sectors).arg(p.type, 0, 16);
    }
    {
        // The inner scope closes the file before sfdisk opens it.
        QFile f(file);
        if (partitions.empty() || !f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>((end + 2048) * 512)))
            return {};
    }
    QByteArray out;
    EXPECT_EQ(runWithInput(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), file},
                           script.toUtf8(), &out), 0)
        << out.constData();
    // Read back only after sfdisk has written the partition table, so the volumes are laid into an
    // image that already has its MBR. Each replacement is as long as what it overwrites, which
    // keeps later offsets valid.
    QByteArray flat = testutil::readFile(file);
    for (const DiskPartition& p : partitions)
        flat.replace(static_cast<qsizetype>(p.start * 512), p.volume.size(), p.volume);
    if (!testutil::writeFile(file, flat))
        return {};
    return flat;
}

} // namespace raidfixtures
