// scanprobe prints the drive list built from image files given as disks.
#include "core/tests/disk_fixtures.h"
#include "tests/support/test_util.h"

#include <QStringList>

namespace {

class Scanprobe : public fixtures::DiskImageTest {
protected:

    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), expectedRc) << out.constData();
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(Scanprobe, DrivesPrintsOneLinePerNode)
{
    const QStringList lines = probe({QStringLiteral("--drives"), image("mbr.img"), QStringLiteral("--removable"),
                                     image("exfat-whole.img")});
    const auto mmls = fixtures::mmlsPartitions(image("mbr.img"));
    ASSERT_EQ(mmls.size(), 4u);
    const auto row = [](std::uint64_t id, int kind, std::uint64_t start, std::uint64_t count, const char* fs,
                        const QString& name) {
        return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6").arg(id).arg(kind).arg(start).arg(count).arg(QLatin1String(fs), name);
    };
    const QStringList expected = {
        row(128, 0, 0, 327680, "", QStringLiteral("mbr.img")),
        row(129, 4, 0, 32768, "", QStringLiteral("exfat-whole.img")),
        row(257, 1, mmls[0].start, mmls[0].length, "FAT32", QStringLiteral("mbr.imgp1")),
        row(258, 1, mmls[3].start, mmls[3].length, "NTFS", QStringLiteral("mbr.imgp6")),
        row(259, 1, 0, 32768, "exFAT", QStringLiteral("exfat-whole.img")),
        row(260, 24, mmls[1].start, mmls[1].length, "EXTx", QStringLiteral("/mnt/data")),
        row(261, 24, mmls[2].start, mmls[2].length, "EXTx", QStringLiteral("/home2")),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Scanprobe, ImageVolumesAndBadArguments)
{
    const QStringList lines = probe({QStringLiteral("--image-volumes"), image("gpt.img")});
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], QStringLiteral("2\t10\t100352\t32768\texFAT\tIMG_Volume 3"));
    probe({QStringLiteral("--drives"), image("no-such.img")}, 1);
    probe({QStringLiteral("--bogus")}, 2);
}

} // namespace
