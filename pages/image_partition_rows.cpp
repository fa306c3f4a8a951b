/*
 * Fills an image tree with child rows for the partitions of a disk image. ListImagePartitions()
 * locates the image's row through FindImageRow(), reads the partitions and hangs a child under
 * that row for each. The tree holds all the state, and children already there are kept, so a
 * second call for the same path adds its rows again.
 */
#include "pages/image_partition_rows.h"

#include "imaging/image_volumes.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace pages {

namespace {

// Row kinds of column 3: a disk image, and a sector range of a disk image.
constexpr int kDiskImageRowKind = 6;
constexpr int kDiskImageRangeRowKind = 9;

} // namespace

QTreeWidgetItem* FindImageRow(QTreeWidget* tree, const QString& imagePath)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        bool ok = false;
        const int kind = (*it)->text(3).toInt(&ok);
        if (ok && (kind == kDiskImageRowKind || kind == kDiskImageRangeRowKind) && (*it)->text(4) == imagePath)
            return *it;
    }
    return nullptr;
}

int ListImagePartitions(QTreeWidget* tree, const QString& imagePath)
{
    // Set before the row is looked up, so the icon size changes even when no row is added.
    tree->setIconSize(QSize(25, 25));
    QTreeWidgetItem* parent = FindImageRow(tree, imagePath);
    if (!parent)
        return 0;
    // The leading :: names the global function that reads the image, not this one of the same
    // name.
    const std::vector<ImagePartitionRow> rows = ::ListImagePartitions(imagePath);
    const QString iconPath = ui::imagePath(QStringLiteral("CreateImage"), QStringLiteral("img_DriveMedium.png"));
    const QFont font = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    for (const ImagePartitionRow& row : rows) {
        auto* item = new QTreeWidgetItem(parent);
        for (int c = 0; c < 6; ++c) {
            item->setText(c, row.columns[static_cast<std::size_t>(c)]);
            item->setFont(c, font);
        }
        if (!iconPath.isEmpty())
            item->setIcon(0, QIcon(iconPath));
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setSizeHint(0, QSize(30, 30));
        item->setSizeHint(1, QSize(30, 30));
    }
    if (!rows.empty())
        parent->setExpanded(true);
    return static_cast<int>(rows.size());
}

} // namespace pages
