// RAID arrays for tests: member image files striped by the mkraid tool from
// a flat image, presented as physical disks through the image-backed
// provider, and the RAID model that describes them installed in GlobalApp
// with the sector entry point's RAID mode on.
#pragma once

#include "core/raid_volume.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace platform {
class BlockDeviceProvider;
class ImageBlockDeviceProvider;
}

namespace raidfixtures {

struct RaidShape {
    int level = 5;
    int members = 3;
    int order = 0;                 // 0..3: left-sync, left-async, right-sync, right-async
    int repeat = 1;
    std::uint32_t blockSectors = 8;
    std::uint64_t start = 0;
};

// RAID mode reads every drive id as the virtual volume; tests name this one.
constexpr std::uint8_t kAnyDrive = 0x80;

// `bytes` bytes of 32-bit words that each hold their own index, mixed, so
// that a block read from the wrong place never matches.
QByteArray counterImage(std::size_t bytes);
// Reads [sector, sector + bytes) of the virtual volume through the sector
// entry point and compares it with the flat image.
::testing::AssertionResult readsAsFlat(const QByteArray& flat, std::uint64_t sector, std::uint32_t bytes);
// The whole volume in runs of 777 sectors (crossing block and row ends), then
// seeded random ranges, some ending in a partial sector.
void checkWholeVolume(const QByteArray& flat, const std::string& what, int randomReads = 120);

const char* orderName(int order);
// "RAID5 n=4 left-async R=2 B=128 start=2048", for failure messages.
std::string describe(const RaidShape& shape);

// Runs mkraid: stripes `flat` into `prefix`0 .. `prefix`<n-1>; true on success
// (with a test failure and the tool's output otherwise).
bool stripe(const QString& flat, const QString& prefix, const RaidShape& shape);

// The disk number member i is presented as: not its position, so that a
// reader that confuses the two reads the wrong disk.
int diskOfMember(int member, int members);

// Fills `raid` for `shape` with member i on disk diskOfMember(i); members in
// `missing` get -1 and -2 (in member order) and missingMembers their count.
void buildModel(VirtualRaidVolume& raid, const RaidShape& shape, const std::set<int>& missing = {});

// While alive: the member files `prefix`<i> are physical disks, GlobalApp's
// RAID model describes the array (with each present member's size) and the
// RAID mode is on. Members in
// `missing` are marked missing in the model (their files stay unused).
class InstalledRaid {
public:
    InstalledRaid(const QString& prefix, const RaidShape& shape, const std::set<int>& missing = {});
    ~InstalledRaid();
    InstalledRaid(const InstalledRaid&) = delete;
    InstalledRaid& operator=(const InstalledRaid&) = delete;

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
};

// Flat volume images made by the real tools, `sectors` sectors long: NTFS by
// mkntfs, FAT16 or FAT32 by mkfs.fat with Windows' own OEM name "MSWIN4.1"
// (which the RAID probe reads). The file's path, or empty on failure.
QString makeNtfs(const QString& file, std::uint64_t sectors);
QString makeFat(const QString& file, std::uint64_t sectors, bool fat32, const QString& label);

// Resets GlobalApp's RAID model to its empty state (RAID mode off).
void resetModel(VirtualRaidVolume& raid);

// Runs mkldm with `args`; true on success (a test failure with the tool's
// output otherwise).
bool mkldm(const QStringList& args);

// A dynamic-disk RAID-5 set written by mkldm over three members <prefix>0..2
// of 8,320 sectors: two NTFS volumes of 4,096 sectors (mkntfs) striped by
// mkraid left-asynchronous, "Volume1" in 128-sector and "Volume2" in 64-sector
// stripes. `volumeFile` names the flat volume images to make (%1: 0, 1). The
// members are shown through `provider` as disks 9, 4 and 6.
bool makeLdmNtfsSet(const QString& prefix, const QString& volumeFile, platform::ImageBlockDeviceProvider& provider);

// Runs a program with `input` on its standard input (sfdisk's scripts);
// its exit code, -1 when it did not start or end normally.
int runWithInput(const QString& program, const QStringList& args, const QByteArray& input, QByteArray* output);

// Writes `file`: a disk whose MBR (written by sfdisk) has one partition of
// `type` at sector `start` holding `volume`, followed by 2048 free sectors.
// The disk's bytes, or empty (with a test failure) when that failed.
QByteArray partitionedDisk(const QString& file, const QByteArray& volume, std::uint64_t start, int type);

// The same with several primary partitions, in the order given; the disk ends
// 2048 free sectors after the last one.
struct DiskPartition {
    QByteArray volume;
    std::uint64_t start = 0;
    int type = 0;
};
QByteArray partitionedDisk(const QString& file, const std::vector<DiskPartition>& partitions);

// A test over image files presented as physical disks (`provider`), with the
// default RAID reader installed and GlobalApp's RAID model, its candidates
// and its dynamic-disk tables cleared before and after.
class RaidDiskTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    platform::ImageBlockDeviceProvider* provider = nullptr;

    RaidDiskTest();
    ~RaidDiskTest() override;

    static VirtualRaidVolume& raid();
    QString path(const QString& name) const { return dir.filePath(name); }
    static void clearModel();

    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previous;
    RaidVolumeReader* m_previousReader = nullptr;
};

} // namespace raidfixtures
