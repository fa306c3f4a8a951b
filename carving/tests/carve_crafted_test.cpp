// Crafted structures that real encoders do not write: hostile Exif counts, a
// Photoshop segment holding a preview, a panorama width, a GIF without a
// global colour table. Each is a whole file on its own small disk.
#include "carve_test_support.h"

#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace carvetest;

namespace {

// Only the low 16 bits of v are kept, so widths, counts and segment lengths must stay below 65536.
// A width of 640 becomes 02 80.
QByteArray be16(int v)
{
    QByteArray b(2, '\0');
    bytes::putBe16(reinterpret_cast<std::uint8_t*>(b.data()), static_cast<std::uint16_t>(v));
    return b;
}
QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return b;
}
// The length field counts its own two bytes and the payload, but not the marker: 65 payload bytes
// give 67. A payload above 65533 bytes would wrap the field.
QByteArray segment(std::uint8_t marker, const QByteArray& payload)
{
    return QByteArray(1, '\xFF') + QByteArray(1, static_cast<char>(marker)) + be16(static_cast<int>(payload.size()) + 2) + payload;
}

struct Entry {
    int tag;
    int type;
    // Written as given and never compared with data, so a case can claim far more values than it
    // stores.
    std::uint32_t count;
    QByteArray data;               // stored after the IFD when longer than 4 bytes
    std::uint32_t forcedValue = 0; // used instead of the data's offset when not 0
};

// A big-endian TIFF header with IFD0 holding the entries.
QByteArray tiff(const std::vector<Entry>& entries)
{
    // The explicit length 8 keeps the zero bytes of the literal. The last four bytes are the
    // offset of IFD0, directly behind this header.
    QByteArray head = QByteArray("MM\0*\0\0\0\x08", 8) + be16(static_cast<int>(entries.size()));
    // Header, entry count, 12 bytes per entry and the next-IFD offset. Four entries give 8 + 2 +
    // 48 + 4 = 62, so in the first JPEG case the make text is at 62, the model at 68 and the
    // rational at 75.
    const std::uint32_t dataStart = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    QByteArray data;
    for (const Entry& e : entries) {
        head += be16(e.tag) + be16(e.type) + be32(e.count);
        // A forced value wins over data and appends nothing, so the entry can point at bytes that
        // belong to something else.
        if (e.forcedValue) {
            head += be32(e.forcedValue);
        } else if (e.data.size() > 4) {
            head += be32(dataStart + static_cast<std::uint32_t>(data.size()));
            data += e.data;
        } else {
            head += e.data.leftJustified(4, '\0');
        }
    }
    // The zero is the offset of the next IFD and ends the chain.
    return head + be32(0) + data;
}

// With no FF byte in the scan, the FF D9 that jpeg() appends is the first marker after it.
QByteArray scanData(int n)
{
    QByteArray d(n, '\0');
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<char>((i * 37 + 11) % 0xFF);   // never FF
    return d;
}

// An empty exif or app13 leaves its segment out. The Photoshop segment comes after the frame
// header, so the picture size is known before the preview is met.
QByteArray jpeg(const QByteArray& exif, const QByteArray& app13, int width, int height)
{
    QByteArray f("\xFF\xD8", 2);
    f += segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    if (!exif.isEmpty())
        f += segment(0xE1, QByteArray("Exif\0\0", 6) + exif);
    f += segment(0xDB, QByteArray(65, '\x01'));
    // The frame header stores the height before the width.
    f += segment(0xC0, QByteArray(1, 8) + be16(height) + be16(width) + QByteArray("\x01\x01\x11\x00", 4));
    if (!app13.isEmpty())
        f += segment(0xED, app13);
    f += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    f += scanData(3000);
    f += QByteArray("\xFF\xD9", 2);
    return f;
}

class CraftedFixture : public ::testing::Test {
protected:
    void SetUp() override { GlobalAppInstance().scan.StopRequested = 0; }

    // Carves `file` placed at sector 8 of a small disk with one catalogue row.
    std::uint8_t carve(const QByteArray& file, std::uint8_t typeId, const QByteArray& header, CarveResult& result,
                       QString& ext)
    {
        QByteArray image = QByteArray(8 * 512, '\0') + file;
        // The filler is neither zero nor FF, so the expected size has to come from the file's own
        // structure.
        image += QByteArray(65536, '\x5A');
        const QString path = dir.filePath(QStringLiteral("c%1.img").arg(++count));
        EXPECT_TRUE(testutil::writeFile(path, image));
        // No later call takes disk as an argument, but it stays alive until the match has
        // returned.
        ImageDisk disk(path);
        SignatureRecord r;
        r.typeId = typeId;
        r.builtIn = 1;
        r.headerLength = static_cast<std::uint8_t>(header.size());
        std::memcpy(r.headerBytes.data(), header.constData(), static_cast<std::size_t>(header.size()));
        r.extension = typeId == 14 ? QByteArray("JPEG, JPG") : QByteArray("GIF");
        RawFileSys carver;
        SignatureMatcher m(carver, kDrive, std::make_shared<const std::vector<SignatureRecord>>(std::vector{r}));
        // The first 526 bytes come from the file itself, and a shorter one leaves zeros behind it.
        // The GIF below has 351 bytes.
        std::array<std::uint8_t, 526> unit{};
        std::memcpy(unit.data(), file.constData(), static_cast<std::size_t>(std::min<qsizetype>(file.size(), 526)));
        SkipCoveredClusters skip = 0;
        return m.MatchSignature(unit.data(), unit.size(), &ext, nullptr, true, &result, 8, 1, &skip);
    }

    QTemporaryDir dir;
    int count = 0;
};

} // namespace

TEST_F(CraftedFixture, JpegExifAndPreviewEdges)
{
    const QByteArray make("Canon\0", 6);
    const QByteArray model("EOS 5D\0", 7);
    const QByteArray rational("\0\0\0\x48\0\0\0\x01", 8);
    const QByteArray date("2012:05:06 10:11:12\0", 20);
    const QByteArray preview = QByteArray("\xFF\xD8\xFF\xDB", 4) + QByteArray(40, '\x02') + QByteArray("\xFF\xD9", 2);

    struct Case {
        const char* name;
        QByteArray exif;
        QByteArray app13;
        int width;
        QString hint;              // without "-8"
        bool dated;
    };
    // In the Photoshop case the preview starts at 1620: 102 bytes up to the frame header's end, 4
    // of segment header, 14 of signature and 1500 of filler. That is far behind the 526 bytes
    // given to the matcher.
    const std::vector<Case> cases = {
        {"camera texts end at the rational after them",
         tiff({{0x10F, 2, 6, make}, {0x110, 2, 7, model}, {0x11A, 5, 1, rational}, {0x132, 2, 20, date}}), {}, 640,
         QStringLiteral("Canon EOS 5D -640x480"), true},
        // count x 8 wraps to 0xFFFFFFF8 in 32 bits: the walk must stop, not copy.
        {"rational count that wraps in 32 bits", tiff({{0x10F, 2, 6, make}, {0x11A, 5, 0x1FFFFFFF, {}, 0x60}}), {}, 640,
         QStringLiteral("Canon -640x480"), false},
        {"ascii count of four giga", tiff({{0x10F, 2, 0xFFFFFFFF, {}, 0x40}}), {}, 640, QStringLiteral("640x480"), false},
        {"panorama width gives no size", {}, {}, 12000, QString(), false},
        {"preview in a Photoshop segment beyond the first units", {},
         QByteArray("Photoshop 3.0\0", 14) + QByteArray(1500, '\x03') + preview, 640, QStringLiteral("640x480"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = jpeg(c.exif, c.app13, c.width, 480);
        CarveResult result;
        QString ext;
        ASSERT_EQ(carve(file, 14, QByteArray("\xFF\xD8\xFF", 3), result, ext), 1);
        EXPECT_EQ(ext, QStringLiteral("JPEG"));
        // The preview has an FF D9 of its own, which must not be taken for the end of the outer
        // picture.
        EXPECT_EQ(result.size, static_cast<std::uint64_t>(file.size()));
        EXPECT_EQ(GlobalAppInstance().scan.NameHint, c.hint.isEmpty() ? QString() : c.hint + QStringLiteral("-8"));
        // Unix seconds of 2012-05-06 10:11:12 UTC, moved to the 1601 epoch in units of 100 ns. The
        // last term adds 10800 seconds, three hours.
        if (c.dated)
            EXPECT_EQ(result.date, (1336299072ull + 11644473600ull) * 10000000ull + 108000000000ull);
        else
            EXPECT_EQ(result.date, 0u);
        if (!c.app13.isEmpty()) {
            const qsizetype at = file.indexOf(preview);
            EXPECT_EQ(result.region.offset2, static_cast<std::uint32_t>(at));
            EXPECT_EQ(result.region.length2, static_cast<std::uint32_t>(preview.size()));
        }
    }
}

TEST_F(CraftedFixture, GifWithoutGlobalColourTableIsWalkedFromOffset13)
{
    QByteArray gif("GIF89a", 6);
    gif += QByteArray("\x10\x00\x08\x00\x33\x00\x00", 7);   // 16 x 8, packed 0x33: no table
    gif += QByteArray("\x2C\0\0\0\0\x10\0\x08\0\0", 10);    // image descriptor, no local table
    gif += QByteArray("\x02", 1);                           // LZW code size
    // Each sub-block is a length byte of 64 and 64 data bytes. The zero after the fifth ends the
    // chain and 3B ends the file. Reading the low bits of 0x33 as a 48-byte table would start the
    // walk at 61 instead of 13.
    for (int i = 0; i < 5; ++i)
        gif += QByteArray(1, '\x40') + QByteArray(64, '\x07');
    gif += QByteArray("\x00\x3B", 2);
    CarveResult result;
    QString ext;
    ASSERT_EQ(carve(gif, 18, "GIF8", result, ext), 1);
    EXPECT_EQ(result.size, static_cast<std::uint64_t>(gif.size()));
    EXPECT_EQ(GlobalAppInstance().scan.NameHint, QStringLiteral("16x8-8"));
}
