// The child rows of a disk image in an imaging page's image tree: one row per
// volume inside the image (imaging/image_volumes.h), under the image's own
// row.
#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace pages {

// The image's row: the first item of the tree, in tree order, whose column 3
// reads as the row kind of a disk image (6, or 9 for a range of one) and
// whose column 4 is the image's path (case-sensitive); null when none.
QTreeWidgetItem* FindImageRow(QTreeWidget* tree, const QString& imagePath);

// Adds the rows of the volumes inside the image under the image's row and
// expands it when a row was added. Every row has the volume icon for the
// screen scale in column 0 (none at a scale without an image set), "Segoe
// UI" 9 point on all six columns, a size hint of 30 x 30 on columns 0 and 1
// and its size centred; the tree's icon size becomes 25 x 25. Without an
// image row, or when the image cannot be read, nothing is added. Returns the
// number of rows added.
int ListImagePartitions(QTreeWidget* tree, const QString& imagePath);

} // namespace pages
