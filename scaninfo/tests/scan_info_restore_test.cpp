// The engines' restores are fed from decoded files: the FAT, exFAT and NTFS
// restores' values and the header bytes the ext and HFS restores read.
#include "engines/common/engine_restore.h"
#include "scaninfo/engine_state.h"

#include "engines/exfat/exfat_saved_state.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/fat/fat_saved_state.h"
#include "engines/hfs/mac_file_sys.h"
#include "engines/ntfs/ntfs_saved_state.h"

#include "engines/common/saved_source.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scaninfo;

namespace {
// The name is given without its suffix; dir is the folder the make_golden.py script was told to
// write to, so the script has to run first.
QByteArray golden(const QString& dir, const char* name)
{
    return testutil::readFile(dir + "/" + name + ".dat");
}
} // namespace

TEST(ScanInfoRestore, NtfsValuesFromAGoldenFile)
{
    QTemporaryDir dir;
    ASSERT_EQ(testutil::run(QStringLiteral("python3"),
                            {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_golden.py"), dir.path()}),
              0);
    // The header is decoded from the file's bytes first and the engine's values are taken from
    // that, so the numbers below check both steps together.
    const auto file = readScanInfo(golden(dir.path(), "ntfs")).file;
    ASSERT_TRUE(file);
    const NtfsSavedSource s = ntfsSavedSource(file->header);
    EXPECT_EQ(s.driveNumber, 0x80);
    EXPECT_EQ(s.fatSectorsPerCluster, 8);
    EXPECT_EQ(s.sectorsPerCluster, 8);
    EXPECT_EQ(s.mftStartSector, 786432u);
    EXPECT_EQ(s.mirrorStartSector, 2u);
    EXPECT_EQ(s.foreignRecordCount, 0u);
    EXPECT_EQ(s.volumeStartSector, 2048u);
    // The end sector is the last one inside the volume, not the one after it: 2048 + 204800 - 1 =
    // 206847.
    EXPECT_EQ(s.volumeEndSector, 206847u);
    EXPECT_EQ(s.volumeSectorCount, 204800u);
    EXPECT_EQ(s.imagePath, QStringLiteral("/tmp/disk.img"));
    EXPECT_EQ(s.model, "MODEL");
    EXPECT_EQ(s.serial, "SERIAL");
    EXPECT_EQ(s.firmware, "FW01");
    EXPECT_EQ(s.nodeKind, 1);
    // The values come from the header alone, and no disk has been looked for at this point, so the
    // source does not count as present.
    EXPECT_FALSE(s.present);
}

TEST(ScanInfoRestore, FatAndExFatValuesFromGoldenFiles)
{
    QTemporaryDir dir;
    ASSERT_EQ(testutil::run(QStringLiteral("python3"),
                            {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_golden.py"), dir.path()}),
              0);
    const auto fat = readScanInfo(golden(dir.path(), "fat")).file;
    ASSERT_TRUE(fat);
    // The FAT values and the description of the source come out of one call; the source part must
    // hold the same image path, model and serial as in the NTFS test.
    const FatSavedState f = fatSavedState(fat->header);
    EXPECT_EQ(f.sectorsPerFat, 2u);
    EXPECT_EQ(f.rootCluster, 0u);
    EXPECT_EQ(f.clusterMapLength, 1000u);
    EXPECT_EQ(f.sectorsPerCluster, 4);
    EXPECT_EQ(f.fatType, 1);
    EXPECT_EQ(f.chainMode, 0);
    EXPECT_EQ(f.reservedSectors, 4u);
    EXPECT_EQ(f.rootDirSectors, 32u);
    EXPECT_EQ(f.volumeStartSector, 2048u);
    EXPECT_EQ(f.volumeEndSector, 206847u);
    EXPECT_EQ(f.volumeSectorCount, 204800u);
    EXPECT_TRUE(f.absoluteSectors);
    EXPECT_EQ(f.source.imagePath, QStringLiteral("/tmp/disk.img"));
    EXPECT_EQ(f.source.model, "MODEL");
    EXPECT_EQ(f.source.serial, "SERIAL");
    EXPECT_EQ(f.source.identityValue, 409600u);
    EXPECT_EQ(f.source.nodeKind, 1);
    EXPECT_FALSE(f.source.skipDiskMatch);

    const auto exfat = readScanInfo(golden(dir.path(), "exfat")).file;
    ASSERT_TRUE(exfat);
    const ExFatSavedState e = exFatSavedState(exfat->header);
    EXPECT_EQ(e.fatLength, 3u);
    EXPECT_EQ(e.rootCluster, 5u);
    EXPECT_EQ(e.mappedClusterCount, 700u);
    // The state keeps three cluster sizes apart. This one and ntfsSectorsPerCluster are 8 in the
    // golden file while sectorsPerCluster is 64, so a mix-up with the exFAT size shows.
    EXPECT_EQ(e.fatFolderSectorsPerCluster, 8);
    EXPECT_EQ(e.fsCode, 3);
    EXPECT_EQ(e.fatOffset, 2048u);
    EXPECT_EQ(e.sectorsPerCluster, 64);
    EXPECT_EQ(e.clusterCount, 5555u);
    EXPECT_EQ(e.ntfsSectorsPerCluster, 8);
    // Compared with the decoded header and not with a number, so this checks only that the drive
    // is carried over unchanged.
    EXPECT_EQ(e.source.drive, exfat->header.DriveNumber);
}

TEST(ScanInfoRestore, HeaderBytesForTheOtherRestores)
{
    QTemporaryDir dir;
    ASSERT_EQ(testutil::run(QStringLiteral("python3"),
                            {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_golden.py"), dir.path()}),
              0);
    for (const char* name : {"ext", "hfs"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = golden(dir.path(), name);
        const auto file = readScanInfo(bytes).file;
        ASSERT_TRUE(file);
        // The decoded header is turned back into bytes for these two restores. The result must
        // equal the first 1796 bytes of the file, so a field lost or moved in decoding shows up
        // here.
        const QByteArray header = restoreHeaderBytes(file->header);
        // The size is asserted before the drive byte is read by its offset below; a shorter array
        // would be read past its end.
        ASSERT_GE(header.size(), saved_header::kMinBytes);
        EXPECT_EQ(header, bytes.left(1796));
        // QByteArray holds plain char, which can be signed. Without the cast a drive number such
        // as 0x80 would compare as -128.
        EXPECT_EQ(static_cast<std::uint8_t>(header[saved_header::kDrive]), file->header.DriveNumber);
    }
}

// Golden files name a disk and an image that are not here: every family's
// restore refuses them with a message, whatever their tables hold, and an
// engine of another family refuses the file.
TEST(ScanInfoRestore, GoldenFilesWithoutTheirSourceAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    ASSERT_EQ(testutil::run(QStringLiteral("python3"),
                            {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_golden.py"), dir.path()}),
              0);
    // One engine of each family serves the whole loop. The FAT and NTFS engines are also handed
    // files of other families, so an engine must still refuse properly after an earlier refusal.
    CDosPartition fat;
    CexFAT exfat;
    NTFileSys ntfs;
    LinuxFileSys ext;
    MacFileSys hfs;
    const std::pair<const char*, ScanEngine*> rows[] = {
        {"fat", &fat}, {"exfat", &exfat}, {"ntfs", &ntfs}, {"ext", &ext}, {"hfs", &hfs}};
    for (const auto& [name, engine] : rows) {
        SCOPED_TRACE(name);
        const auto file = readScanInfo(golden(dir.path(), name)).file;
        ASSERT_TRUE(file);
        QString hint;
        EXPECT_FALSE(RestoreEngineState(*engine, *file, &hint));
        EXPECT_FALSE(hint.isEmpty());
        // A second string, so that the message of the first refusal cannot pass for one of the
        // second.
        QString other;
        // The FAT file goes to the NTFS engine and the other four files to the FAT engine, so the
        // engine never matches the file. The cast gives both branches the common type ScanEngine.
        EXPECT_FALSE(RestoreEngineState(engine == &fat ? static_cast<ScanEngine&>(ntfs) : fat, *file, &other));
        EXPECT_FALSE(other.isEmpty());
    }
}
