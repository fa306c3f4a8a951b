// scanprobe prints the drive list built from image files given as disks.
#include "core/tests/disk_fixtures.h"
#include "tests/support/test_util.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Runs scanprobe on fixture disk images and compares its tab-separated lines with what mmls and
// blkid read from the same images. The runs go through probe(), which checks the exit code and
// returns the output as lines. Partition starts and sizes come mostly from mmls and labels from
// blkid, while ids, kinds and names are written out in the tests. A change to the program's
// columns or numbering therefore has to be made in the expected rows and in the column indexes
// used here as well.
class Scanprobe : public fixtures::DiskImageTest {
protected:

    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), expectedRc) << out.constData();
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// One line per node with its label last: a disk's title, a volume's label
// as blkid reads it from the file system, else the name the pages make of
// the file-system type and the disk.
TEST_F(Scanprobe, DrivesPrintsOneLinePerNode)
{
    QDR_REQUIRE_TOOL("blkid");
    // --removable stands before the second image, and the expected rows give that disk kind 4
    // where mbr.img has kind 0.
    const QStringList lines = probe({QStringLiteral("--drives"), image("mbr.img"), QStringLiteral("--removable"),
                                     image("exfat-whole.img")});
    const auto mmls = fixtures::mmlsPartitions(image("mbr.img"));
    ASSERT_EQ(mmls.size(), 4u);
    const auto blkidLabel = [](const QString& disk, std::uint64_t start) {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("blkid"),
                                {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"),
                                 QStringLiteral("LABEL"), QStringLiteral("-O"), QString::number(start * 512), disk},
                                &out),
                  0);
        return QString::fromUtf8(out).trimmed();
    };
    const QString fatLabel = blkidLabel(image("mbr.img"), mmls[0].start);
    const QString ntfsLabel = blkidLabel(image("mbr.img"), mmls[3].start);
    // An empty label would make the row show a name built from the file system and the disk
    // instead, so the test would no longer check the label itself.
    ASSERT_FALSE(fatLabel.isEmpty());
    ASSERT_FALSE(ntfsLabel.isEmpty());
    const auto row = [](std::uint64_t id, int kind, std::uint64_t start, std::uint64_t count, const char* fs,
                        const QString& name, const QString& label) {
        return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
            .arg(id)
            .arg(kind)
            .arg(start)
            .arg(count)
            .arg(QLatin1String(fs), name, label);
    };
    // Disks come first, from id 128, then volumes from 257. The ext partitions follow the other
    // volumes of both disks, so mbr.img's four partitions are split over 257, 258, 260 and 261.
    // The volume of exfat-whole.img starts at 0 and has the disk's full 32768 sectors.
    const QStringList expected = {
        row(128, 0, 0, 327680, "", QStringLiteral("mbr.img"), QStringLiteral("mbr.img")),
        row(129, 4, 0, 32768, "", QStringLiteral("exfat-whole.img"), QStringLiteral("exfat-whole.img")),
        row(257, 1, mmls[0].start, mmls[0].length, "FAT32", QStringLiteral("mbr.imgp1"), fatLabel),
        row(258, 1, mmls[3].start, mmls[3].length, "NTFS", QStringLiteral("mbr.imgp6"), ntfsLabel),
        row(259, 1, 0, 32768, "exFAT", QStringLiteral("exfat-whole.img"), QStringLiteral("exFAT exfat-whole.img")),
        row(260, 24, mmls[1].start, mmls[1].length, "EXTx", QStringLiteral("/mnt/data"), QStringLiteral("ext4 mbr.img")),
        row(261, 24, mmls[2].start, mmls[2].length, "EXTx", QStringLiteral("/home2"), QStringLiteral("ext4 mbr.img")),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Scanprobe, GptArraysAreReadAsTheirHeadersSayAndListWhatMmlsLists)
{
    // Entries 1-4 deleted; the array at sector 2048; 256-byte entries. The
    // drive list (lettered volumes, ext partitions, Mac volumes) holds every
    // partition mmls lists; the image-volume list holds those of a Linux or
    // basic-data type (mmls shows the names the fixture gave them).
    using Extent = std::pair<std::uint64_t, std::uint64_t>;
    for (const char* name : {"gpt-gap.img", "gpt-j2048.img", "gpt-256.img"}) {
        SCOPED_TRACE(name);
        std::vector<Extent> all;
        std::vector<Extent> imageKinds;
        for (const fixtures::MmlsPartition& p : fixtures::mmlsPartitions(image(name), QStringLiteral("gpt"))) {
            all.emplace_back(p.start, p.length);
            if (!p.description.startsWith(QLatin1String("hfs")))
                imageKinds.emplace_back(p.start, p.length);
        }
        ASSERT_GE(all.size(), 2u);
        // Only columns 2 and 3 go into the result, so the same code serves both lists; skipDisks
        // drops the disk rows, kinds 0 and 4. Sorting means that order is not compared.
        const auto extents = [](const QStringList& lines, bool skipDisks) {
            std::vector<Extent> out;
            for (const QString& line : lines) {
                const QStringList f = line.split(QLatin1Char('\t'));
                if (skipDisks && (f.value(1) == QLatin1String("0") || f.value(1) == QLatin1String("4")))
                    continue;
                out.emplace_back(f.value(2).toULongLong(), f.value(3).toULongLong());
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        std::sort(all.begin(), all.end());
        std::sort(imageKinds.begin(), imageKinds.end());
        EXPECT_EQ(extents(probe({QStringLiteral("--drives"), image(name)}), true), all);
        EXPECT_EQ(extents(probe({QStringLiteral("--image-volumes"), image(name)}), false), imageKinds);
    }
}

TEST_F(Scanprobe, ImageVolumesAndBadArguments)
{
    const QStringList lines = probe({QStringLiteral("--image-volumes"), image("gpt.img")});
    ASSERT_EQ(lines.size(), 4);
    // The id counts from 0 and the name from 1, so the third line has id 2 and Volume 3.
    EXPECT_EQ(lines[2], QStringLiteral("2\t10\t100352\t32768\texFAT\tIMG_Volume 3"));
    // A missing image exits with 1, an unknown option with 2.
    probe({QStringLiteral("--drives"), image("no-such.img")}, 1);
    probe({QStringLiteral("--bogus")}, 2);
}

} // namespace
