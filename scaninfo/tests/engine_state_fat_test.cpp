// A FAT engine's state saved after real scans of images made by mkfs.fat and
// mtools, read back into a fresh engine: the same values, and every saved
// file reads back with the same bytes (NTFS records found on the volume too).
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace scaninfo;
using namespace statetest;

namespace {

std::vector<Found> FoundOf(const fattest::RecordingSink& sink)
{
    std::vector<Found> out;
    for (const auto& e : sink.entries)
        out.push_back({e.record, e.name});
    return out;
}

// The deep scan of the FAT volume in `image` (no signature search).
std::vector<Found> DeepScanImage(const QString& image, CDosPartition& engine)
{
    fattest::SelectImageVolume(image);
    GlobalAppInstance().scan.SignatureSearchEnabled = 0;
    engine.Reset();
    engine.AttachSource(true);
    return Scan(engine, true);
}

void ExpectSameFatState(CDosPartition& a, CDosPartition& b)
{
    EXPECT_EQ(a.DriveNumber, b.DriveNumber);
    EXPECT_EQ(a.ImageSource, b.ImageSource);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.SectorsPerFat, b.SectorsPerFat);
    EXPECT_EQ(a.RootCluster, b.RootCluster);
    EXPECT_EQ(a.RootDirSectors, b.RootDirSectors);
    EXPECT_EQ(a.ReservedSectors, b.ReservedSectors);
    EXPECT_EQ(a.FatType, b.FatType);
    EXPECT_EQ(a.sectorsPerCluster(), b.sectorsPerCluster());
    EXPECT_EQ(a.chainMode(), b.chainMode());
    EXPECT_EQ(a.volumeStartSector(), b.volumeStartSector());
    EXPECT_EQ(a.volumeEndSector(), b.volumeEndSector());
    EXPECT_EQ(a.volumeSectorCount(), b.volumeSectorCount());
    EXPECT_EQ(a.absoluteSectors(), b.absoluteSectors());
    EXPECT_EQ(a.ClusterMapLength, b.ClusterMapLength);
    EXPECT_EQ(a.FatCount, b.FatCount);
    EXPECT_TRUE(a.FatBuffer == b.FatBuffer);
    EXPECT_TRUE(a.ClusterMap == b.ClusterMap);
    EXPECT_TRUE(a.NtfsRecordTable == b.NtfsRecordTable);
    EXPECT_EQ(a.NtfsSectorsPerCluster, b.NtfsSectorsPerCluster);
}

// A FAT32 volume with files in folders and one deleted file.
struct FatTree {
    QString image;
    QByteArray kept, nested, deleted;
};

// `fats`: the FAT copies mkfs.fat makes.
void MakeFatTree(const QTemporaryDir& dir, FatTree& t, int fats = 2)
{
    using fattest::Mtools;
    t.image = dir.filePath("fat.img");
    ASSERT_TRUE(fattest::Tool("mkfs.fat", {"-F", "32", "-s", "1", "-f", QString::number(fats), "-C", t.image, "73728"}));
    t.kept = fattest::Bytes(70000, 1);
    t.nested = fattest::Bytes(5000, 2);
    t.deleted = fattest::Bytes(9000, 3);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("kept.bin"), t.kept));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("nested.bin"), t.nested));
    ASSERT_TRUE(testutil::writeFile(dir.filePath("gone.bin"), t.deleted));
    ASSERT_TRUE(Mtools("mmd", t.image, {"::/DOCS"}));
    ASSERT_TRUE(Mtools("mmd", t.image, {"::/DOCS/Inner folder"}));
    ASSERT_TRUE(Mtools("mcopy", t.image, {dir.filePath("kept.bin"), "::/DOCS/kept.bin"}));
    ASSERT_TRUE(Mtools("mcopy", t.image, {dir.filePath("nested.bin"), "::/DOCS/Inner folder/nested.bin"}));
    ASSERT_TRUE(Mtools("mcopy", t.image, {dir.filePath("gone.bin"), "::/gone.bin"}));
    ASSERT_TRUE(Mtools("mdel", t.image, {"::/gone.bin"}));
}

// Makes the tree image in `dir` and quick-scans it with `engine`.
std::vector<Found> QuickScanTree(const QTemporaryDir& dir, FatTree& tree, CDosPartition& engine, int fats = 2)
{
    MakeFatTree(dir, tree, fats);
    if (::testing::Test::HasFatalFailure())
        return {};
    fattest::SelectImageVolume(tree.image);
    fattest::RecordingSink sink;
    fattest::QuickScanImage(engine, sink, tree.image);
    return FoundOf(sink);
}

// The tree's live files read back whole through the resumed engine.
void ExpectTreeFilesReadBack(CDosPartition& restored, const ScanInfoFile& file, const FatTree& tree)
{
    for (const auto& [name, bytes] : {std::pair{"kept.bin", tree.kept}, std::pair{"nested.bin", tree.nested}}) {
        const SavedEntry* e = Named(file, QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        bool complete = false;
        EXPECT_EQ(ReadBack(restored, e->record, &complete), bytes) << name;
        EXPECT_TRUE(complete) << name;
    }
}

} // namespace

TEST(FatEngineState, QuickScanRoundTripsIntoAFreshEngine)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    FatTree tree;
    CDosPartition engine;
    const std::vector<Found> found = QuickScanTree(dir, tree, engine);
    ASSERT_FALSE(found.empty());

    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyFat);
    EXPECT_EQ(file->header.SourcePath, tree.image);
    EXPECT_EQ(FatHeaderParams::load(file->header.Family).FatType, 2);

    CDosPartition restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameFatState(engine, restored);
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 2);
    ExpectTreeFilesReadBack(restored, *file, tree);
}

// A volume of one FAT keeps its FAT count: the resumed engine reads the
// files from the data area that one copy leaves.
TEST(FatEngineState, AOneFatVolumeRoundTripsWithItsFatCount)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    FatTree tree;
    CDosPartition engine;
    const std::vector<Found> found = QuickScanTree(dir, tree, engine, 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(engine.FatCount, 1);
    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(FatHeaderParams::load(file->header.Family).FatCount, 1);
    CDosPartition restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameFatState(engine, restored);
    ExpectTreeFilesReadBack(restored, *file, tree);
}

TEST(FatEngineState, DeepScanWithNtfsRecordsOfAnEarlierVolumeRoundTrips)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const QString image = dir.filePath("disk.img");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024));
    }
    ASSERT_TRUE(fattest::Tool("mkntfs", {"-F", "-Q", "-q", "-s", "512", "-c", "4096", image}));
    const QByteArray letter = fattest::Bytes(300000, 51);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("letter.bin"), letter));
    ASSERT_TRUE(fattest::Tool("ntfscp", {"-q", image, dir.filePath("letter.bin"), "/letter to anna.bin"}));
    // The first 128 MFT records, kept beyond the new volume's tables.
    QByteArray ntfs = testutil::readFile(image);
    const auto u16 = [&](int o) { return static_cast<std::uint8_t>(ntfs[o]) | static_cast<std::uint8_t>(ntfs[o + 1]) << 8; };
    const std::uint64_t clusterBytes = std::uint64_t(u16(11)) * static_cast<std::uint8_t>(ntfs[13]);
    const std::uint64_t mftCluster = std::uint64_t(u16(48)) | std::uint64_t(u16(50)) << 16;
    const QByteArray mft = ntfs.mid(static_cast<qsizetype>(mftCluster * clusterBytes), 128 * 1024);
    ntfs.clear();
    ASSERT_TRUE(fattest::Tool("mkfs.fat", {"-F", "32", "-s", "1", image}));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(40ll * 1024 * 1024));
        ASSERT_EQ(f.write(mft), mft.size());
    }

    CDosPartition engine;
    const std::vector<Found> found = DeepScanImage(image, engine);
    ASSERT_FALSE(engine.NtfsRecordTable.empty());

    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.RecordTableCount, engine.NtfsRecordTable.size());

    CDosPartition restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameFatState(engine, restored);
    EXPECT_EQ(restored.NtfsSectorsPerCluster, 8);
    ExpectSameFileData(engine, restored, *file);
    const SavedEntry* e = Named(*file, QStringLiteral("letter to anna.bin"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->record.originRef, kOriginNtfsRecordOnFat);
    EXPECT_EQ(ReadBack(restored, e->record), letter);
}

namespace {

// An NTFS volume as use leaves it, made by mkntfs and the ntfs-3g driver: a
// folder of 4,000 small files, every other one deleted, then two files of a
// few MB written into the holes. The second one's run list overflows its
// record: its attribute list names an extension record holding its name
// and another holding the rest of its runs (ntfsinfo shows where).
struct UsedNtfs {
    QByteArray image;
    QByteArray frag2;              // as icat reads it from the NTFS volume
    QString name;                  // as fls -r -p names it
    std::uint32_t base = 0;        // its base record
    std::uint32_t nameRecord = 0;  // the extension record holding its $FILE_NAME
    std::uint32_t dataRecord = 0;  // the extension record holding its later runs
    std::uint64_t dataVcn = 0;     // the first cluster of the file those runs give
};

QString Output(const QString& program, const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(program, args, &out), 0) << program.toStdString() << ": " << out.constData();
    return QString::fromUtf8(out);
}

std::optional<UsedNtfs> MakeUsedNtfs(const QTemporaryDir& dir)
{
    const QString image = dir.filePath("used.img");
    QByteArray out;
    EXPECT_TRUE(testutil::makeNtfsImage(image, 32ll << 20, &out)) << out.constData();
    {
        const testutil::Mount mount(QStringLiteral("ntfs-3g"), {image}, dir.filePath("mnt"));
        EXPECT_TRUE(mount.ok()) << mount.output().constData();
        if (!mount.ok())
            return std::nullopt;
        const QString m = mount.path();
        bool ok = QDir().mkpath(m + "/fill");
        for (int i = 0; i < 4000 && ok; ++i)
            ok = testutil::writeFile(QStringLiteral("%1/fill/f%2.bin").arg(m).arg(i), RandomBytes(4096, 100u + i));
        for (int i = 0; i < 4000 && ok; i += 2)
            ok = QFile::remove(QStringLiteral("%1/fill/f%2.bin").arg(m).arg(i));
        ok = ok && testutil::writeFile(m + "/frag1.bin", RandomBytes(4500000, 7)) &&
             testutil::writeFile(m + "/frag2.bin", RandomBytes(12000000, 8));
        EXPECT_TRUE(ok);
        if (!ok)
            return std::nullopt;
    }
    UsedNtfs v;
    const QString info = Output("ntfsinfo", {"-v", "-F", "/frag2.bin", image});
    v.base = QRegularExpression("Dumping Inode (\\d+)").match(info).captured(1).toUInt();
    v.nameRecord = QRegularExpression("\\$FILE_NAME \\(0x30\\) from mft record (\\d+)").match(info).captured(1).toUInt();
    for (auto it = QRegularExpression("\\$DATA \\(0x80\\) from mft record (\\d+)[^$]*?Lowest VCN\\s+(\\d+)")
                       .globalMatch(info);
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2).toULongLong() != 0) {
            v.dataRecord = m.captured(1).toUInt();
            v.dataVcn = m.captured(2).toULongLong();
        }
    }
    // The file is kept over three records: the shape this test is about.
    EXPECT_TRUE(info.contains("$ATTRIBUTE_LIST")) << info.toStdString();
    EXPECT_NE(v.nameRecord, v.base);
    EXPECT_NE(v.dataRecord, 0u);
    EXPECT_NE(v.dataRecord, v.base);
    if (!info.contains("$ATTRIBUTE_LIST") || v.nameRecord == v.base || v.dataRecord == 0 || v.dataRecord == v.base)
        return std::nullopt;
    const QRegularExpressionMatch listed =
        QRegularExpression(QStringLiteral("r/r %1-128-\\d+:\\t(\\S+)\\n").arg(v.base)).match(Output("fls", {"-r", "-p", image}));
    v.name = listed.captured(1);
    EXPECT_EQ(testutil::run("icat", {image, QString::number(v.base)}, &v.frag2), 0);
    v.image = testutil::readFile(image);
    return v;
}

// The byte offset of MFT record `n` in an NTFS image: the first whole
// record that bears its number.
qsizetype RecordOffset(const QByteArray& image, std::uint32_t n)
{
    for (qsizetype at = 0; at + 1024 <= image.size(); at += 512) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(image.constData() + at);
        if (std::memcmp(p, "FILE0", 5) == 0 && (p[44] | p[45] << 8 | p[46] << 16 | std::uint32_t(p[47]) << 24) == n)
            return at;
    }
    return -1;
}

} // namespace

// The NTFS volume is re-formatted as FAT32 (a quick format leaves its MFT
// records past the new FATs). The deep scan lists the file kept over three
// records once, as fls names it, at the top of "NTFS Folders", and reads it
// back as icat does; its extension records are kept in the record table (and
// in the saved scan, which reads it back the same) but are no entries. An
// extension record the new volume overwrote costs only what it held, and
// the file says so: its later runs (the data before them still reads back),
// or its name (it is named by its record number).
TEST(FatEngineState, AnNtfsFileKeptOverSeveralRecordsIsListedOnceAndReadWhole)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfsinfo");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("icat");
    QDR_REQUIRE_MOUNTS();
    QTemporaryDir dir;
    const std::optional<UsedNtfs> ntfs = MakeUsedNtfs(dir);
    ASSERT_TRUE(ntfs);
    ASSERT_EQ(ntfs->name, QStringLiteral("frag2.bin"));
    ASSERT_EQ(ntfs->frag2.size(), 12000000);
    const qsizetype nameAt = RecordOffset(ntfs->image, ntfs->nameRecord);
    const qsizetype dataAt = RecordOffset(ntfs->image, ntfs->dataRecord);
    ASSERT_GT(nameAt, 0);
    ASSERT_GT(dataAt, 0);

    struct Case {
        const char* what;
        qsizetype overwritten;   // the record the new volume overwrote, -1 none
    };
    for (const Case& c : {Case{"whole", -1}, Case{"its later runs overwritten", dataAt},
                          Case{"its name overwritten", nameAt}}) {
        SCOPED_TRACE(c.what);
        const QString image = dir.filePath("fat.img");
        ASSERT_TRUE(testutil::writeFile(image, ntfs->image));
        ASSERT_TRUE(fattest::Tool("mkfs.fat", {"-F", "32", "-s", "1", image}));
        if (c.overwritten >= 0) {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(c.overwritten));
            ASSERT_EQ(f.write(QByteArray(1024, 'z')), 1024);
        }
        CDosPartition engine;
        const std::vector<Found> found = DeepScanImage(image, engine);

        // One entry of the file, under its base record, at the top of "NTFS Folders".
        const QString name = c.overwritten == nameAt ? QString::number(ntfs->base) : ntfs->name;
        std::vector<const Found*> entries;
        std::uint64_t baseSector = 0;
        for (const NtfsRecordLocation& r : engine.NtfsRecordTable)
            if (r.ownRecord == ntfs->base && r.isFile == 1)
                baseSector = r.sector;
        for (const Found& f : found) {
            if (f.record.originRef != kOriginNtfsRecordOnFat || f.record.isFolder())
                continue;
            EXPECT_NE(f.name, QString::number(ntfs->nameRecord));
            if (f.name == name || f.record.startLocation == baseSector)
                entries.push_back(&f);
        }
        ASSERT_EQ(entries.size(), 1u);
        const FoundEntryRecord& e = entries.front()->record;
        EXPECT_EQ(e.startLocation, baseSector);
        EXPECT_EQ(e.size, 12000000u);
        EXPECT_EQ(e.parentId, ReservedFolderId::kOtherFamilyFolders);
        EXPECT_EQ((e.flags & kEntryPartlyUnreadable) != 0, c.overwritten >= 0);
        // Its extension records are kept, as parts of it.
        for (const std::uint32_t n : {ntfs->nameRecord, ntfs->dataRecord}) {
            const bool kept = std::any_of(engine.NtfsRecordTable.begin(), engine.NtfsRecordTable.end(),
                                          [&](const NtfsRecordLocation& r) {
                                              return r.ownRecord == n && r.isFile == foreign_ntfs::kExtensionRow &&
                                                     r.parentRecord == ntfs->base;
                                          });
            EXPECT_EQ(kept, (n == ntfs->nameRecord ? nameAt : dataAt) != c.overwritten) << n;
        }

        bool complete = false;
        const QByteArray data = ReadBack(engine, e, &complete);
        if (c.overwritten == dataAt) {
            // What the base record's runs give reads back; the rest is reported lost.
            EXPECT_FALSE(complete);
            const qsizetype before = static_cast<qsizetype>(ntfs->dataVcn * 4096);
            ASSERT_GE(data.size(), before);
            EXPECT_TRUE(data.left(before) == ntfs->frag2.left(before));
            continue;
        }
        EXPECT_TRUE(complete);
        EXPECT_TRUE(data == ntfs->frag2);
        if (c.overwritten >= 0)
            continue;

        // The saved scan keeps the extension rows and reads the file back the same.
        const auto file = SaveAndRead(engine, found);
        ASSERT_TRUE(file);
        CDosPartition restored;
        QString hint;
        ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
        ExpectSameFatState(engine, restored);
        const SavedEntry* saved = Named(*file, ntfs->name);
        ASSERT_NE(saved, nullptr);
        EXPECT_TRUE(ReadBack(restored, saved->record, &complete) == ntfs->frag2);
        EXPECT_TRUE(complete);
    }
}

TEST(FatEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    FatTree tree;
    CDosPartition engine;
    const std::vector<Found> found = QuickScanTree(dir, tree, engine);
    ASSERT_FALSE(found.empty());
    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::rename(tree.image, dir.filePath("elsewhere.img")));

    CDosPartition restored;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(restored, *file, &hint));
    EXPECT_EQ(hint, tree.image);
}

TEST(FatEngineState, AnotherFamilysFileIsRefused)
{
    ScanInfoFile file;
    file.header.FileSystemKind = kFamilyExFat;
    CDosPartition engine;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(engine, file, &hint));
    EXPECT_FALSE(hint.isEmpty());
}

// A volume without a recognised file system (kind 15) is scanned by the FAT
// engine: its scan is saved as one of family 2 with the node's volume record,
// and restores.
TEST(FatEngineState, ARawVolumeIsSavedAsAFatFamilyVolumeWithItsRecord)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    FatTree tree;
    CDosPartition engine;
    const std::vector<Found> found = QuickScanTree(dir, tree, engine);
    ASSERT_FALSE(found.empty());
    DriveListNode* current = GlobalAppInstance().drives.CurrentDrive;
    ASSERT_NE(current, nullptr);
    current->kind = kRawVolume;

    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyFat);
    EXPECT_EQ(file->header.NodeKind, kRawVolume);
    ASSERT_TRUE(file->selected.has_value());
    EXPECT_EQ(file->selected->kind, kRawVolume);
    ASSERT_TRUE(file->selected->volume.has_value());
    EXPECT_EQ(file->selected->volume->sectorCount, current->volume->sectorCount);

    CDosPartition restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    const SavedEntry* e = Named(*file, QStringLiteral("kept.bin"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ReadBack(restored, e->record), tree.kept);
}

namespace {

void AddDisk(DriveList& list, std::uint8_t driveNumber, const QByteArray& model, const QByteArray& serial,
             std::uint64_t sectors)
{
    DriveListNode& node = list.append(kFixedDisk, list.takeNextDriveNumber());
    DiskRecord disk;
    disk.driveNumber = driveNumber;
    disk.totalSectors = sectors;
    DiskIdentityRecord identity;
    identity.model = model;
    identity.serial = serial;
    disk.identity = identity;
    node.disk = disk;
}

} // namespace

// The scanned volume fills a disk; between saving and resuming the two disks
// swap their numbers. The resumed engine reads the disk with the saved model
// and serial, wherever it now is.
TEST(FatEngineState, TheResumedEngineReadsTheDiskWithTheSavedIdentity)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    FatTree tree;
    ASSERT_NO_FATAL_FAILURE(MakeFatTree(dir, tree));
    const QString other = dir.filePath(QStringLiteral("other.img"));
    ASSERT_TRUE(testutil::writeFile(other, QByteArray(1024 * 1024, 'O')));
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(tree.image).size()) / 512;
    GlobalApp& app = GlobalAppInstance();

    // Saved while the volume's disk was 0x81.
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, other);
    provider->setPhysicalDisk(1, tree.image);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    auto list = std::make_shared<DriveList>();
    AddDisk(*list, 0x80, "Other Disk", "OTHER-1", 2048);
    AddDisk(*list, 0x81, "Maker Model", "SER-42", sectors);
    DriveListNode& volume = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.diskId = 0x81;
    v.letterIndex = 3;
    v.sectorCount = sectors;
    v.endSector = sectors - 1;
    v.fsCode = kFsFat32;
    volume.volume = v;
    app.drives.list = list;
    app.drives.setCurrentDrive(list, &volume);
    app.scan.StopRequested = 0;
    app.scan.RecoverAllTypes = 1;
    CDosPartition engine;
    engine.AttachSource(false);
    const auto file = SaveAndRead(engine, Scan(engine, false));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.DriveNumber, 0x81);
    EXPECT_EQ(file->header.DiskModel, "Maker Model");
    EXPECT_EQ(file->header.SkipDiskMatch, 0);

    // Resumed after the disks swapped numbers.
    auto swapped = std::make_unique<platform::ImageBlockDeviceProvider>();
    swapped->setPhysicalDisk(0, tree.image);
    swapped->setPhysicalDisk(1, other);
    platform::installBlockDeviceProvider(std::move(swapped));
    auto now = std::make_shared<DriveList>();
    AddDisk(*now, 0x80, "Maker Model", "SER-42", sectors);
    AddDisk(*now, 0x81, "Other Disk", "OTHER-1", 2048);
    app.drives.list = now;
    CDosPartition restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    EXPECT_EQ(restored.DriveNumber, 0x80);
    const SavedEntry* e = Named(*file, QStringLiteral("kept.bin"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ReadBack(restored, e->record), tree.kept);

    // With the disk gone the hint names its model and serial.
    app.drives.list = std::make_shared<DriveList>();
    CDosPartition missing;
    EXPECT_FALSE(RestoreEngineState(missing, *file, &hint));
    EXPECT_EQ(hint, QStringLiteral("Maker Model (SER-42)"));

    app.drives.setCurrentDrive(nullptr, nullptr);
    platform::installBlockDeviceProvider(std::move(previous));
}
