// NTFS records that the FAT deep scan met in the free clusters of a volume
// formatted over an NTFS one: the FAT preview reader gives their data equal
// to ntfscat on the NTFS volume as it was.
#include "preview/preview_readers.h"

#include "core/global_app.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"
#include "engines/fat/tests/fat_fixture.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace fattest;

// Puts two files on an NTFS image, keeps what ntfscat gives of them, formats the same image as
// FAT32 and plants a copy of the old MFT in it for the deep scan to find. The listed records are
// then extracted through the FAT engine and compared with the kept bytes. The order is fixed:
// ntfscat and the reading of the MFT must come before mkfs.fat, which replaces the boot sector
// both depend on. The two helpers here decode little-endian boot sector fields, going through an
// unsigned byte because char may be signed.
std::uint32_t U16At(const QByteArray& b, int o)
{
    return static_cast<std::uint8_t>(b[o]) | (static_cast<std::uint8_t>(b[o + 1]) << 8);
}

std::uint32_t U32At(const QByteArray& b, int o)
{
    // Low half first: the bytes 78 56 34 12 give 0x5678 | 0x1234 << 16 = 0x12345678.
    return U16At(b, o) | (U16At(b, o + 2) << 16);
}

TEST(PreviewNtfsRecordsOnFat, EqualToNtfscatOfTheEarlierVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfscat");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{64} << 20));
    }
    ASSERT_TRUE(Tool(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                QStringLiteral("-s"), QStringLiteral("512"), QStringLiteral("-c"),
                                                QStringLiteral("4096"), image}));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("letter.bin")), Bytes(300000, 51)));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("small.bin")), Bytes(600, 52)));
    ASSERT_TRUE(Tool(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, dir.filePath(QStringLiteral("letter.bin")),
                                                QStringLiteral("/letter to anna.bin")}));
    ASSERT_TRUE(Tool(QStringLiteral("ntfscp"),
                     {QStringLiteral("-q"), image, dir.filePath(QStringLiteral("small.bin")), QStringLiteral("/note.bin")}));
    // What ntfscat gives of the volume as it was.
    QByteArray letter, note;
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscat"), {image, QStringLiteral("/letter to anna.bin")}, &letter), 0);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscat"), {image, QStringLiteral("/note.bin")}, &note), 0);
    // At 4096 bytes a cluster this file takes 74 clusters outside its record, while the 600-byte
    // note is small enough for NTFS to keep inside the record.
    ASSERT_EQ(letter.size(), 300000);

    // A quick format to FAT32 over it; a copy of the records lies further
    // on, as a larger volume's would.
    const QByteArray ntfs = testutil::readFile(image);
    // Bytes per sector times sectors per cluster: 512 * 8 = 4096 with the options given to mkntfs.
    const std::uint64_t clusterBytes = U16At(ntfs, 11) * static_cast<std::uint8_t>(ntfs[13]);
    // The MFT's first cluster is a 64-bit field at offset 48. Its high half is widened before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    const std::uint64_t mftOffset = (U32At(ntfs, 48) | (static_cast<std::uint64_t>(U32At(ntfs, 52)) << 32)) * clusterBytes;
    // Room for 128 records of 1024 bytes; the copy has to reach past the volume's own files, which
    // hold the first records.
    const QByteArray mft = ntfs.mid(static_cast<qsizetype>(mftOffset), 128 * 1024);
    // One sector per cluster gives the 64 MiB image well over the 65525 clusters FAT32 needs; with
    // 4096-byte clusters it would have at most 16384.
    ASSERT_TRUE(Tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                                  QStringLiteral("1"), image}));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(40ll << 20));
        ASSERT_EQ(f.write(mft), mft.size());
    }

    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    SelectImageVolume(image);
    CDosPartition engine;
    RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.Reset();
    engine.AttachSource(true);
    // With signatures off, the files are to be found through their NTFS records, which the
    // originRef check below confirms.
    GlobalAppInstance().scan.SignatureSearchEnabled = 0;
    engine.DeepScan();
    const std::vector<Listed> listing = ListingOf(sink);

    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    hooks.folder = dir.path();
    // Takes the first entry with this path. A missing one is reported along with the whole listing
    // and gives an empty array, so the caller's comparison fails too but the remaining checks
    // still run.
    auto extract = [&](const char* path, std::uint64_t count) {
        for (const Listed& l : listing)
            if (l.path == QString::fromUtf8(path)) {
                EXPECT_EQ(l.record.originRef, kOriginNtfsRecordOnFat);
                const preview::Extraction x =
                    preview::ExtractFoundFile(engine, {l.record, l.path}, count, counter, hooks);
                EXPECT_TRUE(x.created);
                return testutil::readFile(x.path);
            }
        ADD_FAILURE() << "not listed: " << path << "\n" << Describe(listing);
        return QByteArray();
    };
    EXPECT_TRUE(extract("NTFS Folders/letter to anna.bin", 300000) == letter);
    EXPECT_TRUE(extract("NTFS Folders/note.bin", 600) == note);
    // A byte count that ends inside a cluster.
    EXPECT_TRUE(extract("NTFS Folders/letter to anna.bin", 5000) == letter.left(5000));
    platform::installBlockDeviceProvider(std::move(previous));
}

} // namespace
