// The engines' restores are fed from decoded files: the NTFS restore's values
// and the header bytes the other restores read through saved_header.
#include "scaninfo/engine_restore.h"
#include "scaninfo/engine_state.h"

#include "engines/exfat/exfat_engine.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/fat/dos_partition.h"
#include "engines/hfs/mac_file_sys.h"
#include "engines/ntfs/ntfs_engine.h"

#include "engines/common/saved_source.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scaninfo;

namespace {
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
    EXPECT_EQ(s.volumeEndSector, 206847u);
    EXPECT_EQ(s.volumeSectorCount, 204800u);
    EXPECT_EQ(s.imagePath, QStringLiteral("/tmp/disk.img"));
    EXPECT_EQ(s.model, "MODEL");
    EXPECT_EQ(s.serial, "SERIAL");
    EXPECT_EQ(s.firmware, "FW01");
    EXPECT_EQ(s.nodeKind, 1);
    EXPECT_FALSE(s.present);
}

TEST(ScanInfoRestore, HeaderBytesForTheOtherRestores)
{
    QTemporaryDir dir;
    ASSERT_EQ(testutil::run(QStringLiteral("python3"),
                            {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_golden.py"), dir.path()}),
              0);
    for (const char* name : {"fat", "exfat", "ext", "hfs"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = golden(dir.path(), name);
        const auto file = readScanInfo(bytes).file;
        ASSERT_TRUE(file);
        const QByteArray header = restoreHeaderBytes(file->header);
        ASSERT_GE(header.size(), saved_header::kMinBytes);
        EXPECT_EQ(header, bytes.left(1796));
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
        QString other;
        EXPECT_FALSE(RestoreEngineState(engine == &fat ? static_cast<ScanEngine&>(ntfs) : fat, *file, &other));
        EXPECT_FALSE(other.isEmpty());
    }
}
