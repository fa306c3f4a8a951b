// The NTFS preview reader on volumes made by mkntfs and ntfscp and on the
// committed volume with compressed and sparse files written by ntfs-3g:
// every extraction equals what ntfscat and sleuthkit's icat give; carved
// entries are read in 8 MiB chunks from their first cluster.
#include "preview/tests/preview_ntfs_fixture.h"

#include "core/byte_order.h"
#include "engines/common/ntfs_records.h"

#include <array>
#include <cstring>

namespace {

TEST_F(PreviewNtfs, FilesOfAnMkntfsVolumeEqualNtfscatAndIcat)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfscat");
    ASSERT_NO_FATAL_FAILURE(makeVolume(QStringLiteral("n.img"), qint64{64} * MiB));
    ASSERT_TRUE(ntfscp(QStringLiteral("a"), randomBytes(100, 1), QStringLiteral("/small.bin")));
    ASSERT_TRUE(ntfscp(QStringLiteral("b"), randomBytes(700, 2), QStringLiteral("/near.bin")));
    ASSERT_TRUE(ntfscp(QStringLiteral("c"), randomBytes(3 * MiB, 3), QStringLiteral("/large.bin")));
    // A file that grows after another was written behind it continues in
    // a second run.
    ASSERT_TRUE(ntfscp(QStringLiteral("d"), randomBytes(20000, 4), QStringLiteral("/frag.bin")));
    ASSERT_TRUE(ntfscp(QStringLiteral("e"), randomBytes(200000, 5), QStringLiteral("/spacer.bin")));
    ASSERT_TRUE(ntfscp(QStringLiteral("f"), randomBytes(500000, 6), QStringLiteral("/frag.bin")));
    attach();
    const auto files = listFiles();
    for (const char* name : {"small.bin", "near.bin", "large.bin", "frag.bin", "spacer.bin"}) {
        ASSERT_TRUE(files.count(QLatin1String(name))) << name;
        expectLikeTheTools(QLatin1String(name), files.at(QLatin1String(name)));
    }
    FoundEntryRecord frag = files.at(QStringLiteral("frag.bin"));
    const FileRunList runs = engine.GetFileRunList(frag);
    EXPECT_GT(resolveExtents(runs.runs).size(), 1u) << "the grown file lies in more than one run";

    // A byte count below the size: exactly that many bytes, of the file's
    // start; a resident file is cut the same way.
    const QByteArray whole = extract(frag, frag.size);
    EXPECT_TRUE(extract(frag, 1000) == whole.left(1000));
    EXPECT_TRUE(extract(frag, 30000) == whole.left(30000));
    EXPECT_EQ(extract(files.at(QStringLiteral("small.bin")), 40).size(), 40);
    EXPECT_TRUE(extract(frag, 0).isEmpty());

    // The stored entry's flags are the caller's own: the reader works on a copy.
    const FoundEntryRecord before = files.at(QStringLiteral("large.bin"));
    FoundEntryRecord probe = before;
    probe.flags = 0x02;   // a stale compressed mark
    extract(probe, probe.size);
    EXPECT_EQ(probe.flags, 0x02);
}

TEST_F(PreviewNtfs, ResidentValueLengthBeyondTheRecordReadsOnlyTheAttribute)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    ASSERT_NO_FATAL_FAILURE(makeVolume(QStringLiteral("r.img"), qint64{16} * MiB));
    const QByteArray value = randomBytes(100, 7);
    ASSERT_TRUE(ntfscp(QStringLiteral("a"), value, QStringLiteral("/small.bin")));
    attach();
    FoundEntryRecord record = listFiles().at(QStringLiteral("small.bin"));
    ASSERT_TRUE(extract(record, record.size) == value);

    // The record on the volume: its DATA attribute claims 65,535 bytes.
    std::uint64_t secondHalf = 0;
    const std::uint64_t sector = engine.MftRecordToSector(record.id, secondHalf);
    ASSERT_NE(sector, 0u);
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(sector * 512)));
    QByteArray rec = f.read(1024);
    std::array<std::uint8_t, 1024> fixed{};
    std::memcpy(fixed.data(), rec.constData(), 1024);
    ntfs::ApplyFixup(fixed.data());
    ntfs::MftDataLocation loc;
    bool list = false;
    ASSERT_TRUE(ntfs::LocateDataAttribute(fixed.data(), loc, list));
    ASSERT_EQ(loc.kind, ntfs::MftDataLocation::kResidentData);
    const std::uint32_t attributeLength = bytes::le32(fixed.data() + loc.offset + 4);
    const std::uint32_t valueOffset = bytes::le16(fixed.data() + loc.offset + 20);
    ASSERT_LT(loc.offset + 17u, 510u);
    rec[loc.offset + 16] = '\xFF';
    rec[loc.offset + 17] = '\xFF';
    ASSERT_TRUE(f.seek(static_cast<qint64>(sector * 512)));
    ASSERT_EQ(f.write(rec), 1024);
    f.close();

    record.size = 65535;
    const QByteArray got = extract(record, 65535);
    EXPECT_EQ(got.size(), static_cast<qsizetype>(attributeLength - valueOffset)) << "the value ends with its attribute";
    EXPECT_TRUE(got.startsWith(value));
}

TEST_F(PreviewNtfs, CompressedAndSparseFilesEqualIcat)
{
    const QByteArray packed = testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.img.qz"));
    ASSERT_FALSE(packed.isEmpty());
    image = path(QStringLiteral("packed.img"));
    ASSERT_TRUE(testutil::writeFile(image, qUncompress(packed)));
    attach();
    const auto files = listFiles();
    int checked = 0;
    for (const char* name : {"packed/text.bin", "packed/mixed.bin", "packed/rand.bin", "sparse.bin",
                             "packed/dir/nested.txt"}) {
        ASSERT_TRUE(files.count(QLatin1String(name))) << name;
        if (testutil::haveTool(QStringLiteral("ntfscat"))) {
            expectLikeTheTools(QLatin1String(name), files.at(QLatin1String(name)));
        } else {
            QDR_REQUIRE_TOOL("icat");
            QByteArray icat;
            const FoundEntryRecord& r = files.at(QLatin1String(name));
            ASSERT_EQ(testutil::run(QStringLiteral("icat"), {image, QString::number(r.id)}, &icat), 0);
            EXPECT_TRUE(extract(r, r.size) == icat) << name;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

TEST_F(PreviewNtfs, CarvedEntriesAreReadInChunksFromTheirFirstCluster)
{
    QDR_REQUIRE_TOOL("mkntfs");
    ASSERT_NO_FATAL_FAILURE(makeVolume(QStringLiteral("carved.img"), qint64{64} * MiB));
    // Data that lies in the free clusters from cluster 5000 on.
    constexpr std::uint64_t kFirstCluster = 5000;
    const QByteArray data = randomBytes(8 * MiB + 4096, 9);
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(kFirstCluster * 4096)));
        ASSERT_EQ(f.write(data), data.size());
    }
    attach();
    FoundEntryRecord carved;
    carved.id = 77;
    carved.flags = kEntryCarved;
    carved.fsCode = kEntryNtfs;
    carved.startLocation = kFirstCluster;
    const struct {
        std::uint64_t bytes;
        int paces;   // chunked reads pace before their first chunk
    } cases[] = {{8 * MiB - 1, 0}, {8 * MiB, 1}, {8 * MiB + 1, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        carved.size = c.bytes;
        int paces = 0;
        preview::ReaderHooks hooks;
        hooks.pace = [&paces] { ++paces; };
        preview::Extraction x;
        const QByteArray got = extract(carved, c.bytes, &x, hooks);
        EXPECT_EQ(static_cast<std::uint64_t>(got.size()), c.bytes);
        EXPECT_TRUE(got == data.left(static_cast<qsizetype>(c.bytes)));
        EXPECT_TRUE(x.complete);
        EXPECT_EQ(paces, c.paces);
    }
    // A FAT file met inside the volume: clusters of its own unit size
    // counted from its base sector.
    carved.fsCode = kEntryFat;
    carved.originRef = 8;
    carved.sectorsPerUnit = 8;
    carved.startLocation = kFirstCluster - 1;   // 8 + (5000 - 1) * 8 = sector 40000
    carved.size = 5000;
    EXPECT_TRUE(extract(carved, 5000) == data.left(5000));
}

} // namespace
