// FAT directory entries left on an HFS volume: names, long names, and the
// start cluster of a deleted FAT32 folder whose high word was cleared.
#include "engines/hfs/tests/hfs_test_support.h"

#include "engines/common/foreign_ntfs.h"
#include "tests/support/fat_entries.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

using hfstest::CurrentVolume;

namespace {

// A short entry: 11 name bytes, attributes, start cluster, size.
void shortEntry(std::uint8_t* e, const char* name11, std::uint8_t attributes, std::uint32_t cluster,
                std::uint32_t size)
{
    testutil::writeFatShortEntry(e, name11, attributes, cluster, size);
}

// A long-name entry holding 13 copies of `unit`.
void longEntry(std::uint8_t* e, char16_t unit)
{
    // The attribute byte 0x0F marks a long-name entry. The sequence byte e[0] and the checksum
    // e[13] stay as the caller's buffer has them, zero in this test, so the names below are
    // accepted without either.
    e[11] = 0x0F;
    // The 13 units lie in three groups, five from byte 1, six from 14 and two from 28, stepping
    // round the attribute, type and checksum bytes (11 to 13) and the cluster word (26 and 27).
    // Units are stored low byte first.
    for (const int at : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) {
        e[at] = static_cast<std::uint8_t>(unit);
        e[at + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
}

// Members are destroyed in reverse order: `current` goes first, while the engine it was built on
// and the directory holding its image still exist.
struct Engine {
    QTemporaryDir dir;
    MacFileSys engine;
    std::unique_ptr<CurrentVolume> current;
    explicit Engine(const QByteArray& image = QByteArray(512 * 64, '\0'))
    {
        const QString path = dir.filePath(QStringLiteral("v.img"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(image);
        // Closing flushes QFile's buffer, so the image is complete on disk before CurrentVolume is
        // given its path.
        f.close();
        current = std::make_unique<CurrentVolume>(engine, path, kFamilyHfsPlus);
        // The volume claims 1,048,576 sectors although the default image holds 64. Start cluster
        // 100 therefore passes the range checks without a large file.
        engine.VolumeSectorCount = 1u << 20;
        engine.SectorsPerBlock = 8;
        engine.FatSectorsPerCluster = 1;
    }
};

} // namespace

TEST(HfsForeignFat, ShortNamesTable)
{
    Engine e;
    struct Case {
        const char* name11;
        std::uint8_t first;
        std::uint8_t attributes;
        const char* want;   // null: rejected
    };
    // Padding spaces are dropped, and the dot goes too when the extension is blank. A deleted
    // entry has lost its first letter to 0xE5 and gets 'X' in its place. A volume label (0x08), a
    // dot entry and a name starting with a space are rejected.
    const Case cases[] = {
        {"REPORT  TXT", 'R', 0x20, "REPORT.TXT"},
        {"README     ", 'R', 0x20, "README"},
        {"README     ", 0xE5, 0x20, "XEADME"},
        {"LABEL      ", 'L', 0x08, nullptr},
        {".          ", '.', 0x10, nullptr},
        {"           ", ' ', 0x20, nullptr},
    };
    for (const Case& c : cases) {
        std::uint8_t dir[32] = {};
        shortEntry(dir, c.name11, c.attributes, 100, 1234);
        // Set after the name is written, so the deleted mark can replace the first letter while
        // name11 stays readable in failure messages.
        dir[0] = c.first;
        FoundEntryRecord r;
        QString name;
        const bool ok = e.engine.ParseFatDirectoryEntry(dir, sizeof dir, 0, r, name, 0, 50);
        EXPECT_EQ(ok, c.want != nullptr) << c.name11;
        if (ok && c.want) {
            EXPECT_EQ(name, QString::fromLatin1(c.want));
            EXPECT_EQ(r.startLocation, 100u);
            EXPECT_EQ(r.size, 1234u);
            // The cases pass no time, so both halves come from what writeFatShortEntry stamps:
            // 0x21 in the high 32 bits, 0x20 in the low.
            EXPECT_EQ(r.modifyTime, (std::uint64_t{0x21} << 32) | 0x20);
            EXPECT_EQ(r.originRef, 50u);
            EXPECT_EQ(r.isDeleted(), c.first == 0xE5);
        }
    }
    // A start cluster below 2 or a size beyond the volume.
    std::uint8_t dir[32] = {};
    FoundEntryRecord r;
    QString name;
    shortEntry(dir, "A       TXT", 0x20, 1, 10);
    EXPECT_FALSE(e.engine.ParseFatDirectoryEntry(dir, sizeof dir, 0, r, name, 0, 0));
    // Cluster 10 is valid here, so the size alone must cause the rejection: 4,294,967,295 bytes
    // against 1000 sectors, or 512,000 bytes.
    shortEntry(dir, "A       TXT", 0x20, 10, 0xFFFFFFFF);
    e.engine.VolumeSectorCount = 1000;
    EXPECT_FALSE(e.engine.ParseFatDirectoryEntry(dir, sizeof dir, 0, r, name, 0, 0));
}

TEST(HfsForeignFat, LongNamesOfTwentyEntriesAreKeptTwentyOneRejected)
{
    Engine e;
    for (const int entries : {1, 20, 21}) {
        // One slot more than the long entries, for the short entry that follows them. The parser
        // is given that last slot's offset and has to look backwards for the name.
        std::vector<std::uint8_t> dir(32 * (entries + 1), 0);
        for (int i = 0; i < entries; ++i)
            longEntry(dir.data() + 32 * i, u'a' + static_cast<char16_t>(i % 26));
        shortEntry(dir.data() + 32 * entries, "LONG    TXT", 0x20, 100, 10);
        FoundEntryRecord r;
        QString name;
        const bool ok = e.engine.ParseFatDirectoryEntry(dir.data(), dir.size(), 32u * entries, r, name, 0, 0);
        EXPECT_EQ(ok, entries <= 20) << entries;
        if (ok) {
            // 20 entries give 260 units, none dropped. With 21 the entry is refused outright
            // rather than given a shortened name.
            EXPECT_EQ(name.size(), 13 * entries);
            // The nearest entry's units come first.
            EXPECT_EQ(name.at(0), QChar(u'a' + static_cast<char16_t>((entries - 1) % 26)));
        }
    }
}

TEST(HfsForeignFat, DeletedFat32FolderFindsItsHighWordAgain)
{
    // Clusters of one sector from volume sector 0: the folder's real first
    // cluster is 0x00020010 (sector 131088), which begins with "." and "..".
    const std::uint32_t real = 0x00020010;
    QByteArray image(512 * (real + 1), '\0');
    image[real * 512] = '.';
    image[real * 512 + 32] = '.';
    image[real * 512 + 33] = '.';
    Engine e(image);
    // The folder's sector is the last of the volume, so high word 3 (0x00030010) would already lie
    // outside it. High words 0 and 1 lead to sectors 16 and 65552, which hold zeros and no dot
    // entries.
    e.engine.VolumeSectorCount = real + 1;
    e.engine.SectorsPerBlock = 1;
    std::uint8_t dir[32] = {};
    // Deleted: the high word is gone.
    shortEntry(dir, "\xE5OLDER     ", 0x10, real & 0xFFFF, 0);
    // Parent 0 offers no high word, while 0x00020003 shares the folder's own, 2. Both must lead to
    // the same cluster.
    for (const std::uint32_t parent : {0u, 0x00020003u}) {
        FoundEntryRecord r;
        QString name;
        ASSERT_TRUE(e.engine.ParseFatDirectoryEntry(dir, sizeof dir, 0, r, name, parent, 0)) << parent;
        EXPECT_EQ(r.startLocation, real) << parent;
        EXPECT_EQ(r.size, 0u);
        EXPECT_EQ(name, QStringLiteral("XOLDER"));
    }
}

namespace {

// "size: N" and "init_size: N" of the non-resident $DATA line istat prints.
std::pair<std::uint64_t, std::uint64_t> istatDataSizes(const QString& image, const QString& inode)
{
    QByteArray out;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_EQ(testutil::run(QStringLiteral("istat"), {QStringLiteral("-f"), QStringLiteral("ntfs"), image, inode}, &out), 0);
    for (const QByteArray& line : out.split('\n')) {
        if (!line.contains("$DATA") || !line.contains("Non-Resident"))
            continue;
        // Requiring init_size right after the first number keeps the match from starting at the
        // "size: " inside "init_size: ".
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("size: (\\d+)\\s+init_size: (\\d+)")).match(QString::fromLatin1(line));
        if (m.hasMatch())
            return {m.captured(1).toULongLong(), m.captured(2).toULongLong()};
    }
    ADD_FAILURE() << out.constData();
    return {};
}

} // namespace

TEST(HfsForeignNtfs, RecordSizesAsIstatAndTheClusterVote)
{
    // The tools are looked up before any work. A missing one skips the test, unless
    // toolMissingIsFailure() turns that into a failure.
    for (const char* tool : {"mkntfs", "ntfscp", "istat", "ifind"}) {
        QByteArray where;
        if (testutil::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v %1").arg(QLatin1String(tool))}, &where) != 0) {
            if (testutil::toolMissingIsFailure())
                FAIL() << tool << " is missing";
            GTEST_SKIP() << tool << " is missing";
        }
    }
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(16 << 20);
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-q"), QStringLiteral("-Q"),
                                                     QStringLiteral("-c"), QStringLiteral("4096"), image}, &out), 0)
        << out.constData();
    // Both files are too large to sit inside their records, so their $DATA is non-resident, as
    // istatDataSizes needs. Neither size is a multiple of 4096, which keeps allocated and real
    // size apart.
    const std::vector<std::pair<QString, int>> files{{QStringLiteral("a.bin"), 50000}, {QStringLiteral("b.bin"), 123457}};
    for (const auto& [name, bytes] : files) {
        const QString src = dir.filePath(name);
        ASSERT_TRUE(testutil::writeFile(src, QByteArray(bytes, 'x')));
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-f"), image, src, name}, &out), 0)
            << out.constData();
    }
    // The records as the deep scan meets them: every sector that starts one.
    const QByteArray data = testutil::readFile(image);
    MacFileSys engine;
    CurrentVolume current(engine, image, kFamilyHfsPlus);
    engine.VolumeSectorCount = static_cast<std::uint64_t>(data.size()) / 512;
    engine.SectorsPerBlock = 8;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    // Steps by single sectors, since a record may start at any of them. The bound keeps two
    // sectors, 1024 bytes, readable from s.
    for (std::uint64_t s = 0; s + 2 <= engine.VolumeSectorCount; ++s) {
        if (foreign_ntfs::LooksLikeFileRecord(bytes + s * 512))
            foreign_ntfs::CollectRecord(s, bytes + s * 512, engine.NtfsRecordTable,
                                        [](std::uint32_t, std::uint32_t) { return true; });
    }
    for (const auto& [name, size] : files) {
        ASSERT_EQ(testutil::run(QStringLiteral("ifind"), {QStringLiteral("-f"), QStringLiteral("ntfs"),
                                                        QStringLiteral("-n"), name, image}, &out), 0);
        // ifind may print the inode with attribute numbers after it, such as 64-128-1; the part
        // before the first hyphen is the record number.
        const std::uint32_t inode = QString::fromLatin1(out).trimmed().section(QLatin1Char('-'), 0, 0).toUInt();
        const auto it = std::find_if(engine.NtfsRecordTable.begin(), engine.NtfsRecordTable.end(),
                                     [&](const NtfsRecordLocation& r) { return r.ownRecord == inode; });
        // Fatal, because the iterator is dereferenced below.
        ASSERT_NE(it, engine.NtfsRecordTable.end()) << name.toStdString();
        const auto [istatSize, istatInit] = istatDataSizes(image, QString::number(inode));
        std::uint64_t initialised = 0;
        const std::uint64_t allocated = engine.GetNtfsRecordDataSize(bytes + it->sector * 512, initialised);
        EXPECT_EQ(initialised, istatInit) << name.toStdString();
        EXPECT_EQ(static_cast<int>(istatSize), size);
        // The allocated size is the real size rounded up to whole 4096-byte clusters: 50000
        // becomes 53248 (13 clusters) and 123457 becomes 126976 (31).
        EXPECT_EQ(allocated, (istatSize + 4095) / 4096 * 4096) << name.toStdString();
    }
    // Cleared first, so that the 8 sectors (4096 / 512) must come from the vote over the collected
    // records and not from an earlier value.
    engine.NtfsSectorsPerCluster = 0;
    engine.GuessNtfsClusterSize();
    EXPECT_EQ(engine.NtfsSectorsPerCluster, 8);
    // A scan that met no record votes 1, whatever an earlier scan elected.
    engine.NtfsRecordTable.clear();
    engine.GuessNtfsClusterSize();
    EXPECT_EQ(engine.NtfsSectorsPerCluster, 1);
}
