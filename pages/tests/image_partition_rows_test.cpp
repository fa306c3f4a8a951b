// The volume rows of a disk image under its row of an image tree.
#include "pages/image_partition_rows.h"

#include "imaging/image_volumes.h"
#include "widgets/tests/widget_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// A sparse image with an MBR of two entries (0x0C, then 0x83).
QString makeImage(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("disk.img"));
    QFile f(path);
    // resize() gives the file its 64 MB without writing them. On failure the path comes back
    // empty, which a caller can test for.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(64ll << 20))
        return {};
    QByteArray mbr(512, '\0');
    // Writes one 16-byte entry of the partition table, which starts at byte 446, so slot 1 is at
    // 462. The type is at offset 4, the first sector at 8 and the sector count at 12, both with
    // the low byte first.
    const auto entry = [&](int slot, char type, quint32 start, quint32 count) {
        char* e = mbr.data() + 446 + 16 * slot;
        e[4] = type;
        for (int i = 0; i < 4; ++i) {
            e[8 + i] = static_cast<char>(start >> (8 * i));
            e[12 + i] = static_cast<char>(count >> (8 * i));
        }
    };
    entry(0, 0x0C, 2048, 65536);
    // The second volume begins where the first ends, 2048 + 65536 = 67584, and both fit in the
    // image.
    entry(1, static_cast<char>(0x83), 67584, 32768);
    // The last two bytes of the sector carry the signature that marks it as an MBR.
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    f.write(mbr);
    return path;
}

// Adds a row with the two columns the lookup depends on, the kind in column 3 and the path in
// column 4. The tree owns the row.
QTreeWidgetItem* imageRow(QTreeWidget& tree, const QString& kind, const QString& path)
{
    auto* item = new QTreeWidgetItem(&tree);
    item->setText(0, QStringLiteral("disk"));
    item->setText(3, kind);
    item->setText(4, path);
    return item;
}

class ImagePartitionRows : public WidgetTest {};

TEST_F(ImagePartitionRows, RowsGoUnderTheImagesRow)
{
    QTemporaryDir dir;
    const QString path = makeImage(dir);
    ASSERT_FALSE(path.isEmpty());
    QTreeWidget tree;
    tree.setColumnCount(6);
    imageRow(tree, QStringLiteral("5"), path);                  // not an image row
    // The right kind with a different path, so the kind alone must not be enough for a match.
    imageRow(tree, QStringLiteral("6"), path + QLatin1Char('x'));
    QTreeWidgetItem* parent = imageRow(tree, QStringLiteral("6"), path);

    EXPECT_EQ(pages::ListImagePartitions(&tree, path), 2);
    EXPECT_EQ(tree.iconSize(), QSize(25, 25));
    ASSERT_EQ(parent->childCount(), 2);
    EXPECT_TRUE(parent->isExpanded());
    // The overload without a tree returns the rows as data, and the tree's cells are compared with
    // it.
    const std::vector<ImagePartitionRow> rows = ListImagePartitions(path);
    ASSERT_EQ(rows.size(), 2u);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        QTreeWidgetItem* item = parent->child(r);
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(item->text(c), rows[static_cast<std::size_t>(r)].columns[static_cast<std::size_t>(c)]);
            EXPECT_EQ(item->font(c).pointSize(), 9);
        }
        EXPECT_FALSE(item->icon(0).isNull());
        EXPECT_EQ(item->sizeHint(0), QSize(30, 30));
        EXPECT_EQ(item->sizeHint(1), QSize(30, 30));
        EXPECT_EQ(item->textAlignment(2), Qt::AlignCenter);
    }
    // The loop compares two results of the same listing, so fixed values are checked as well. For
    // the second volume, 32768 sectors of 512 bytes make 16 MB.
    EXPECT_EQ(parent->child(0)->text(0), QStringLiteral("IMG_Volume 1"));
    EXPECT_EQ(parent->child(0)->text(5), QStringLiteral("FAT"));
    EXPECT_EQ(parent->child(1)->text(1), QStringLiteral("67584"));
    EXPECT_EQ(parent->child(1)->text(2), QStringLiteral("16 MB"));
    EXPECT_EQ(parent->child(1)->text(5), QStringLiteral("EXTx"));
}

TEST_F(ImagePartitionRows, NothingWithoutAnImageRowOrAReadableImage)
{
    QTemporaryDir dir;
    const QString path = makeImage(dir);
    QTreeWidget tree;
    tree.setColumnCount(6);
    // The image is readable here and the kind is wrong. The second half turns this round, with a
    // matching row whose file does not exist.
    QTreeWidgetItem* other = imageRow(tree, QStringLiteral("7"), path);
    EXPECT_EQ(pages::ListImagePartitions(&tree, path), 0);
    EXPECT_EQ(other->childCount(), 0);

    const QString missing = dir.filePath(QStringLiteral("missing.img"));
    QTreeWidgetItem* row = imageRow(tree, QStringLiteral("6"), missing);
    EXPECT_EQ(pages::ListImagePartitions(&tree, missing), 0);
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_FALSE(row->isExpanded());
}

TEST_F(ImagePartitionRows, NoIconAtAScaleWithoutAnImageSet)
{
    QTemporaryDir dir;
    const QString path = makeImage(dir);
    QTreeWidget tree;
    tree.setColumnCount(6);
    QTreeWidgetItem* parent = imageRow(tree, QStringLiteral("9"), path);   // a range of an image
    // There is no picture set for 1.1, so the icon stays empty, but both rows must still be added.
    setScale(1.1f);
    EXPECT_EQ(pages::ListImagePartitions(&tree, path), 2);
    EXPECT_TRUE(parent->child(0)->icon(0).isNull());
}

} // namespace
