// The data sizes of NTFS file records met on other volumes: both sizes are
// read only when they lie wholly inside the record. The place of the earlier
// volume, taken from its remains in an image made by mkntfs.
#include "engines/common/foreign_ntfs.h"

#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <unordered_set>

namespace {

void le16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void le64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A "FILE0" record with its non-resident data attribute at `dataAt`
// (a standard-information attribute fills the room before it), protected
// by the update sequence like a record on disk.
std::array<std::uint8_t, 1024> recordWithDataAt(std::uint16_t dataAt, std::uint64_t allocated,
                                                std::uint64_t initialised)
{
    std::array<std::uint8_t, 1024> r{};
    std::memcpy(r.data(), "FILE0", 5);
    le16(r.data() + 4, 48);   // update sequence at 48, 3 entries
    le16(r.data() + 6, 3);
    le16(r.data() + 20, 56);  // first attribute
    le16(r.data() + 22, 1);   // in use, a file
    r[56] = 0x10;
    le16(r.data() + 56 + 4, static_cast<std::uint16_t>(dataAt - 56));
    r[dataAt] = 0x80;
    le16(r.data() + dataAt + 4, static_cast<std::uint16_t>(1024 - dataAt));
    r[dataAt + 8] = 1;        // non-resident
    le64(r.data() + dataAt + 40, allocated);
    if (dataAt + 64u <= 1024u)
        le64(r.data() + dataAt + 56, initialised);
    // The fix-up: the sectors' last words move into the array.
    le16(r.data() + 48, 0x0707);
    for (int s = 0; s < 2; ++s) {
        std::memcpy(r.data() + 50 + 2 * s, r.data() + 510 + 512 * s, 2);
        le16(r.data() + 510 + 512 * s, 0x0707);
    }
    return r;
}

} // namespace

TEST(ForeignNtfs, DataSizesInsideTheRecordAreRead)
{
    const auto r = recordWithDataAt(960, 8192, 5000);
    std::uint64_t initialised = 1;
    EXPECT_EQ(foreign_ntfs::RecordDataSize(r.data(), 1u << 20, &initialised), 8192u);
    EXPECT_EQ(initialised, 5000u);
}

// A named data stream (ntfs-3g keeps extended attributes so) is not the
// file's data: a record holding only such a stream gives no data size.
TEST(ForeignNtfs, ANamedStreamGivesNoDataSize)
{
    auto r = recordWithDataAt(900, 8192, 5000);
    // Name the attribute "s" (at 64 in it) and protect the record again.
    r[900 + 9] = 1;
    le16(r.data() + 900 + 10, 64);
    le16(r.data() + 900 + 64, u's');
    EXPECT_EQ(foreign_ntfs::RecordDataSize(r.data(), 1u << 20, nullptr), 0u);
}

TEST(ForeignNtfs, SizeStraddlingTheRecordEndGivesZero)
{
    // The initialised size would run 2 bytes past the record.
    for (const std::uint16_t at : {962, 966}) {
        const auto r = recordWithDataAt(at, 8192, 0);
        std::uint64_t initialised = 1;
        EXPECT_EQ(foreign_ntfs::RecordDataSize(r.data(), 1u << 20, &initialised), 0u) << at;
        EXPECT_EQ(initialised, 0u) << at;
    }
}

namespace {

std::uint64_t le64At(const QByteArray& b, qsizetype at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// A 64 MiB NTFS volume (4 KiB clusters) with one file copied in.
QByteArray MakeNtfs(const QTemporaryDir& dir)
{
    const QString part = dir.filePath(QStringLiteral("ntfs.part"));
    {
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(64 * 1024 * 1024))
            return {};
    }
    const QString file = dir.filePath(QStringLiteral("file.bin"));
    if (!testutil::writeFile(file, QByteArray(50000, 'q')) ||
        testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                 QStringLiteral("-c"), QStringLiteral("4096"), part}) != 0 ||
        testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), part, file, QStringLiteral("/file.bin")}) != 0)
        return {};
    return testutil::readFile(part);
}

} // namespace

// The earlier volume lay after or before the scanned volume's first sector;
// the records met from that sector on place it (or its boot sector before
// them), and a second piece of its remains must agree. Without a copy of
// record 0 nor its boot sector it is not placed.
TEST(ForeignNtfs, TheEarlierVolumeIsPlacedByItsOwnRemains)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    const QByteArray ntfs = MakeNtfs(dir);
    ASSERT_EQ(ntfs.size(), 64 * 1024 * 1024);
    const std::uint64_t spc = static_cast<std::uint8_t>(ntfs[13]);
    ASSERT_EQ(spc, 8u);
    const std::uint64_t mftSector = le64At(ntfs, 48) * spc;
    const std::uint64_t mirrorSector = le64At(ntfs, 56) * spc;

    struct Case {
        const char* what;
        std::int64_t ntfsAt;      // image sectors
        std::int64_t scannedAt;
        bool noBootSector;
        bool noRecordZero;
        std::uint16_t vote;
        bool known;
    };
    for (const Case& c : {Case{"after the scanned start", 16384, 0, false, false, 8, true},
                          Case{"before the scanned start", 0, 16384, false, false, 8, true},
                          Case{"before, its boot sector gone", 0, 16384, true, false, 8, true},
                          Case{"after, with a wrong vote", 16384, 0, false, false, 1, true},
                          Case{"after, without record 0", 16384, 0, false, true, 8, true},
                          Case{"after, without record 0 nor boot sector", 16384, 0, true, true, 8, false}}) {
        SCOPED_TRACE(c.what);
        QByteArray image(static_cast<qsizetype>(c.ntfsAt * 512), '\0');
        image += ntfs;
        image += QByteArray(8 * 1024 * 1024, '\0');
        auto zero = [&](std::uint64_t sector, int count) {
            image.replace(static_cast<qsizetype>((c.ntfsAt + static_cast<std::int64_t>(sector)) * 512), count * 512,
                          QByteArray(count * 512, '\0'));
        };
        if (c.noBootSector)
            zero(0, 1);
        if (c.noRecordZero) {
            zero(mftSector, 2);
            zero(mirrorSector, 2);
        }
        // What a deep scan of the volume from `scannedAt` collects.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
        const std::int64_t sectors = image.size() / 512;
        std::vector<NtfsRecordLocation> table;
        std::unordered_set<std::uint32_t> folders;
        for (std::int64_t s = c.scannedAt; s + 2 <= sectors; ++s) {
            const std::uint8_t* p = bytes + s * 512;
            if (foreign_ntfs::LooksLikeFileRecord(p) &&
                foreign_ntfs::CollectRecord(static_cast<std::uint64_t>(s - c.scannedAt), p, table,
                                            [&](std::uint32_t own, std::uint32_t) { return folders.insert(own).second; }))
                ++s;
        }
        ASSERT_FALSE(table.empty());
        const foreign_ntfs::PlaceReader read = [&](std::int64_t sector, std::uint32_t count, std::uint8_t* into) {
            const std::int64_t at = c.scannedAt + sector;
            if (at < 0 || at + count > sectors)
                return false;
            std::memcpy(into, bytes + at * 512, static_cast<std::size_t>(count) * 512);
            return true;
        };
        const foreign_ntfs::OldVolume place = foreign_ntfs::LocateOldVolume(
            table, c.vote, static_cast<std::uint64_t>(sectors - c.scannedAt), read);
        EXPECT_EQ(place.known, c.known);
        if (c.known) {
            EXPECT_EQ(place.startOffset, c.ntfsAt - c.scannedAt);
            EXPECT_EQ(place.sectorsPerCluster, spc);
        }
    }
}
