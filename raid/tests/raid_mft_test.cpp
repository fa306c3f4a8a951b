// The MFT readers of the probe: record names (fix-up per sector, the DOS name
// space only as a fallback, a bounded attribute walk) and data runs (field
// widths 1 to 4, signed offsets), as tables and against sleuthkit's istat on
// a volume made by mkntfs.
#include "core/byte_order.h"
#include "raid/raid_probe.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Record = std::array<std::uint8_t, 1024>;

// Stores the low byte first, the byte order of NTFS on disk: 0x4242 hides the order, but 1000 goes
// out as E8 03.
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A record as written to disk: "FILE0" (update sequence at 48) or "FILE*"
// (at 42), its attributes from offset 56, and the update sequence number
// 0x4242 stored over the last two bytes of each sector, whose real values go
// to the array's entries 1 and 2.
class RecordBuilder {
public:
    // Both signatures put the first attribute at 56, written to the header field at offset 20.
    // Both update sequence arrays end below that, at 54 and at 48, so attributes can't overwrite
    // them.
    explicit RecordBuilder(bool star = false) : m_star(star)
    {
        std::memcpy(r.data(), star ? "FILE*" : "FILE0", 5);
        put16(r.data() + 20, 56);
        m_at = 56;
    }
    // Writes only the type and the length, so the body stays zero until the caller fills it.
    // Nothing checks the room left: the caller has to keep the header inside the 1024 bytes.
    RecordBuilder& attribute(std::uint8_t type, std::uint16_t length)
    {
        r[m_at] = type;
        put16(r.data() + m_at + 4, length);
        m_last = m_at;
        m_at += length;
        return *this;
    }
    // The 90 bytes before the text are a 24-byte resident attribute header and 66 bytes of file
    // name fields; the character count and the name space are the last two of them, at 88 and 89.
    // The total is rounded up to a multiple of 8: "$MFT" needs 90 + 8 = 98 bytes and takes 104.
    RecordBuilder& name(const QString& text, std::uint8_t space)
    {
        const auto length = static_cast<std::uint16_t>((90 + 2 * text.size() + 7) & ~7);
        attribute(0x30, length);
        r[m_last + 88] = static_cast<std::uint8_t>(text.size());
        r[m_last + 89] = space;
        for (qsizetype i = 0; i < text.size(); ++i)
            put16(r.data() + m_last + 90 + 2 * i, text.at(i).unicode());
        return *this;
    }
    // The offset has to lie ahead of the attributes added so far, since the subtraction is
    // unsigned.
    RecordBuilder& skipTo(std::uint32_t offset)
    {
        // One filler attribute reaching `offset`.
        return attribute(0x40, static_cast<std::uint16_t>(offset - m_at));
    }
    // Call it once, after the last attribute: it changes r in place, and a second call would save
    // 0x4242 as the sectors' real bytes.
    Record finish()
    {
        // Attributes may fill the record to its last byte, as a name of three letters at 928 does
        // (928 + 96 = 1024); there is no room for an end marker then.
        if (m_at < r.size())
            r[m_at] = 0xFF;
        const std::uint32_t array = m_star ? 42 : 48;
        // The real bytes have to be saved before the sequence number is written over them.
        std::memcpy(r.data() + array + 2, r.data() + 510, 2);
        std::memcpy(r.data() + array + 4, r.data() + 1022, 2);
        put16(r.data() + 510, 0x4242);
        put16(r.data() + 1022, 0x4242);
        return r;
    }
    // Public so that a test can fill attribute bodies that have no method here, such as a run
    // list.
    Record r{};

private:
    bool m_star;
    // Where the next attribute goes; m_last is where the latest one began, which lets name() fill
    // in its body.
    std::uint32_t m_at = 0;
    std::uint32_t m_last = 0;
};

TEST(RaidMftRecordName, TakesTheFirstLongNameAndTheDosNameOnlyWithoutOne)
{
    struct Case {
        const char* what;
        Record record;
        std::optional<QString> name;
    };
    // The name added later is the 30th attribute here, at 56 + 29 * 24 = 752, and the 31st at 776
    // in the other builder. Both fit in the record, so only the number of attributes walked
    // separates the two results.
    RecordBuilder manyFillers;
    for (int i = 0; i < 29; ++i)
        manyFillers.attribute(0x40, 24);
    RecordBuilder tooManyFillers;
    for (int i = 0; i < 30; ++i)
        tooManyFillers.attribute(0x40, 24);
    // The name stays intact, so only the signature can make the reader refuse this record.
    Record notAFile = RecordBuilder().name("$MFT", 3).finish();
    std::memcpy(notAFile.data(), "BAAD", 4);
    Record zeroLength = RecordBuilder().attribute(0x10, 0).finish();
    // The end marker at 1000 becomes a name attribute of 24 bytes that ends exactly at 1024. Its
    // header is inside the record, but its character count would be at 1088.
    Record nameOutside = RecordBuilder().skipTo(1000).finish();
    nameOutside[1000] = 0x30;
    put16(nameOutside.data() + 1004, 24);
    // The DOS name comes first in the first case, so the order alone can't make the long name win.
    // In the two sector cases the text starts at 420 + 90 = 510, putting "A" on the first sector's
    // last two bytes, and at 928 + 90 = 1018, putting "O" at 1022.
    const std::vector<Case> cases = {
        {"Win32 and DOS", RecordBuilder().attribute(0x10, 96).name("PROGRA~1", 2).name("Program Files", 1).finish(),
         QStringLiteral("Program Files")},
        {"POSIX", RecordBuilder().name("$MFTMirr", 3).name("OTHER", 1).finish(), QStringLiteral("$MFTMirr")},
        {"DOS only", RecordBuilder().name("LONGNA~1", 2).finish(), QStringLiteral("LONGNA~1")},
        {"last DOS name", RecordBuilder().name("A~1", 2).name("B~1", 2).finish(), QStringLiteral("B~1")},
        {"FILE*", RecordBuilder(true).name("$MFT", 3).finish(), QStringLiteral("$MFT")},
        {"29 attributes before", manyFillers.name("late", 1).finish(), QStringLiteral("late")},
        {"30 attributes before", tooManyFillers.name("late", 1).finish(), std::nullopt},
        {"no name", RecordBuilder().attribute(0x10, 96).finish(), std::nullopt},
        {"not a FILE record", notAFile, std::nullopt},
        {"zero-length attribute", zeroLength, std::nullopt},
        {"name past the record", nameOutside, std::nullopt},
        // Names over the end of the first and of the second sector: each is
        // put back from its own update-sequence entry.
        {"across the first sector's end", RecordBuilder().skipTo(420).name("ABCDEFGHIJKL", 1).finish(),
         QStringLiteral("ABCDEFGHIJKL")},
        {"across the second sector's end", RecordBuilder().skipTo(928).name("MNO", 1).finish(),
         QStringLiteral("MNO")},
    };
    // Copied because the reader gets a writable buffer; the table stays as built.
    for (Case c : cases)
        EXPECT_EQ(ReadMftRecordName(c.record.data()), c.name) << c.what;
}

TEST(RaidDataRuns, ReadsFieldWidthsOneToFourWithSignedOffsets)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> runs;
        std::vector<RaidDataRun> expected;
    };
    // The low half of a run's first byte is the width of its length, the high half the width of
    // its offset, and each offset counts from the previous run's start. 0x11 0x03 0xF0 after a run
    // at 0x40 is 3 clusters at 0x40 - 0x10 = 0x30. A sparse run has no offset, is reported as
    // cluster -1 and leaves the base alone, so the step of 2 after it gives 0x42.
    const std::vector<Case> cases = {
        {"1-byte fields", {0x11, 0x05, 0x20, 0x00}, {{0x20, 5}}},
        {"2-byte offset", {0x21, 0x10, 0x34, 0x12, 0x00}, {{0x1234, 0x10}}},
        {"3-byte offset", {0x31, 0x01, 0x56, 0x34, 0x12, 0x00}, {{0x123456, 1}}},
        {"4-byte offset and length", {0x44, 0x00, 0x00, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00}, {{0x12345678, 0x10000}}},
        {"negative 1-byte step", {0x11, 0x02, 0x40, 0x11, 0x03, 0xF0, 0x00}, {{0x40, 2}, {0x30, 3}}},
        {"negative 2-byte step", {0x21, 0x01, 0x00, 0x10, 0x21, 0x01, 0x00, 0xFF, 0x00}, {{0x1000, 1}, {0x0F00, 1}}},
        {"negative 3-byte step", {0x31, 0x01, 0x00, 0x00, 0x10, 0x31, 0x01, 0x00, 0x00, 0xFF, 0x00}, {{0x100000, 1}, {0x0F0000, 1}}},
        {"negative 4-byte step", {0x41, 0x01, 0x00, 0x00, 0x00, 0x10, 0x41, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00},
         {{0x10000000, 1}, {0x0F000000, 1}}},
        {"sparse run", {0x11, 0x02, 0x40, 0x01, 0x04, 0x11, 0x01, 0x02, 0x00}, {{0x40, 2}, {-1, 4}, {0x42, 1}}},
        {"no runs", {0x00}, {}},
    };
    for (const Case& c : cases) {
        RecordBuilder b;
        b.attribute(0x10, 96).attribute(0x80, 72);
        // The data attribute follows the 96-byte one, at 152. Its run list starts 64 bytes in,
        // which leaves 8 bytes of the 72 for runs.
        std::uint8_t* data = b.r.data() + 56 + 96;
        data[8] = 1;   // non-resident
        put16(data + 32, 64);
        std::memcpy(data + 64, c.runs.data(), std::min<std::size_t>(c.runs.size(), 8));
        if (c.runs.size() > 8) {
            // Longer lists need a longer attribute.
            b = RecordBuilder();
            // The new builder starts from zeros, so the flag and the list offset are set again. 96
            // bytes leave 32 for runs; the longest list here takes 13.
            b.attribute(0x10, 96).attribute(0x80, 96);
            data = b.r.data() + 56 + 96;
            data[8] = 1;
            put16(data + 32, 64);
            std::memcpy(data + 64, c.runs.data(), c.runs.size());
        }
        EXPECT_EQ(ReadDataRuns(b.r.data()), c.expected) << c.what;
    }
    // An index root or the end met first: no data attribute.
    RecordBuilder index;
    index.attribute(0x90, 96).attribute(0x80, 72);
    EXPECT_TRUE(ReadDataRuns(index.finish().data()).empty());
    RecordBuilder resident;
    // The non-resident flag at byte 8 stays 0: the content would be in the record itself, so there
    // are no runs to read.
    resident.attribute(0x80, 72);
    EXPECT_TRUE(ReadDataRuns(resident.finish().data()).empty());
}

// The clusters istat lists for the unnamed $DATA attribute of an inode.
std::vector<std::uint64_t> istatDataClusters(const QString& image, int inode)
{
    QByteArray out;
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value; on
    // failure the output is still parsed.
    EXPECT_EQ(testutil::run(QStringLiteral("istat"), {image, QString::number(inode)}, &out), 0) << out.constData();
    std::vector<std::uint64_t> clusters;
    bool inData = false;
    for (const QString& line : QString::fromUtf8(out).split('\n')) {
        if (line.startsWith(QLatin1String("Type:"))) {
            // The next attribute's heading ends the cluster list.
            if (inData)
                break;
            inData = line.startsWith(QLatin1String("Type: $DATA (128-")) && line.contains(QLatin1String("Name: N/A"));
            continue;
        }
        if (!inData)
            continue;
        // A word that is no number would be added as 0, so this relies on nothing but cluster
        // numbers following the heading.
        for (const QString& word : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            clusters.push_back(word.toULongLong());
    }
    return clusters;
}

TEST(RaidMftReaders, AgreeWithIstatOnAVolumeMadeByMkntfs)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("istat");
    QTemporaryDir dir;
    const QString image = dir.filePath("ntfs.img");
    {
        // The block closes the file before mkntfs opens it by name.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32 * 1024 * 1024));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                      QStringLiteral("-c"), QStringLiteral("2048"), image}, &out), 0)
        << out.constData();
    const QByteArray volume = testutil::readFile(image);
    const auto* boot = reinterpret_cast<const std::uint8_t*>(volume.constData());
    // Bytes per sector times sectors per cluster, from the boot sector; 512 * 4 gives the 2048
    // asked of mkntfs. The field at 48 holds the MFT's first cluster.
    const std::uint64_t clusterBytes = std::uint64_t{bytes::le16(boot + 11)} * boot[13];
    const std::uint64_t mft = bytes::le64(boot + 48) * clusterBytes;
    const std::vector<std::pair<int, const char*>> files = {
        {0, "$MFT"}, {1, "$MFTMirr"}, {2, "$LogFile"}, {3, "$Volume"}, {4, "$AttrDef"}, {5, "."},
        {6, "$Bitmap"}, {7, "$Boot"}, {8, "$BadClus"}, {10, "$UpCase"}, {11, "$Extend"},
    };
    for (const auto& [inode, name] : files) {
        Record record{};
        // Takes records of 1024 bytes lying one after another from the MFT's start, which holds
        // for these first few inodes.
        std::memcpy(record.data(), volume.constData() + mft + 1024 * inode, 1024);
        // Copied before the name reader gets the writable original, so the run reader starts from
        // the bytes on disk.
        Record forRuns = record;
        EXPECT_EQ(ReadMftRecordName(record.data()), QString::fromLatin1(name)) << inode;
        if (inode == 3 || inode == 5 || inode == 8 || inode == 11)
            continue;   // no non-resident unnamed data
        // istat lists single clusters, so each run is spread out before the two lists are
        // compared, order included.
        std::vector<std::uint64_t> clusters;
        for (const RaidDataRun& run : ReadDataRuns(forRuns.data()))
            for (std::uint64_t i = 0; i < run.length; ++i)
                clusters.push_back(static_cast<std::uint64_t>(run.cluster) + i);
        EXPECT_EQ(clusters, istatDataClusters(image, inode)) << name;
    }
}

} // namespace
