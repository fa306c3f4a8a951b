/*
 * Turns the store's queued tree operations into items of the left tree on the GUI thread. A timer
 * has the store flush what is pending; its signal arrives queued at OnTreeBatchesReady, which
 * hands each batch to applyBatch. There makeItem builds an item and files it in m_items under its
 * node number, and later operations find their parent or target by that number, so a parent's
 * operation has to come before its children's. The map holds plain pointers to items the tree
 * owns, so the two must be emptied together.
 */
#include "results/result_tree_filler.h"

#include "results/optical_tree.h"

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
#include <QSize>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// Queued operations are also pulled at this interval, so that the last few
// folders of a quiet stretch of the scan do not wait for the next batch.
constexpr int kPullIntervalMs = 100;

QString resultsText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

// Scale comparisons are made on the factor written with six significant
// digits and read back.
float comparableScale(float scale)
{
    // 1.2500001 is written as 1.25 and read back as exactly 1.25f, which lets folderIconPath
    // compare with ==.
    return QString::number(scale, 'g', 6).toFloat();
}

QFont itemFont()
{
    return QFont(QStringLiteral("Segoe UI"), 10);
}

} // namespace

ResultTreeFiller::ResultTreeFiller(std::shared_ptr<FoundEntryStore> store, ResultTreeWindow& window, float dpiScale,
                                   QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_window(window), m_scale(dpiScale)
{
    // Queued even when the signal comes from the GUI thread, so items are not made inside the
    // store's own call.
    connect(m_store.get(), &FoundEntryStore::treeBatchesReady, this, &ResultTreeFiller::OnTreeBatchesReady,
            Qt::QueuedConnection);
    connect(&m_pullTimer, &QTimer::timeout, this, [this] { m_store->flushPending(); });
    m_pullTimer.start(kPullIntervalMs);
}

ResultTreeFiller::~ResultTreeFiller() = default;

// A scale of 1.25 picks 120-DPI and 1.75 picks 144-DPI, but 1.3 falls between the sets and gives
// an empty path, for which iconAt returns a null icon.
QString ResultTreeFiller::folderIconPath(float dpiScale, bool deleted)
{
    const float scale = comparableScale(dpiScale);
    QString set;
    if (scale == 1.0f)
        set = QStringLiteral("96-DPI");
    else if (scale == 1.25f)
        set = QStringLiteral("120-DPI");
    else if (scale >= 1.5f)
        set = QStringLiteral("144-DPI");
    else
        return QString();
    return QStringLiteral(":/images/Resources/") + set +
           (deleted ? QStringLiteral("/img_FolderDeleted.png") : QStringLiteral("/img_Folder.png"));
}

int ResultTreeFiller::scaled(int pixels, float dpiScale)
{
    // 18 pixels at 1.25 are 22.5 and give 22.
    return static_cast<int>(static_cast<float>(pixels) * dpiScale);
}

// Goes from id to node in the store, then from node to item here. The second step gives null too,
// when the store knows the node but its batch has not been applied yet.
QTreeWidgetItem* ResultTreeFiller::itemForFolderId(std::uint32_t id) const
{
    const std::optional<std::uint32_t> node = m_store->treeNodeById(id);
    return node ? itemForNode(*node) : nullptr;
}

QIcon ResultTreeFiller::folderIcon(bool deleted)
{
    return iconAt(folderIconPath(m_scale, deleted));
}

QIcon ResultTreeFiller::iconAt(const QString& path)
{
    if (path.isEmpty())
        return QIcon();
    auto it = m_icons.find(path);
    if (it == m_icons.end())
        it = m_icons.insert(path, QIcon(path));
    return *it;
}

void ResultTreeFiller::setHeaderWidth(QTreeWidget* tree)
{
    // QHeaderView ignores a resize to the width a section already has. Going through 690 makes the
    // step to 700 a real change even when the column is already there.
    tree->header()->resizeSection(0, scaled(690, m_scale));
    tree->header()->resizeSection(0, scaled(700, m_scale));
}

QTreeWidgetItem* ResultTreeFiller::makeItem(const TreeOp& op)
{
    // Counted before the assertion, because release builds drop Q_ASSERT but keep the counter.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        ++m_offGuiThread;
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    ++m_itemsMade;

    auto* item = new QTreeWidgetItem;
    // Without ItemIsAutoTristate, checking a folder does not spread to its children by itself.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setText(0, op.name);
    item->setText(1, QString::number(op.id));
    item->setText(2, QString::number(op.parentId));
    item->setText(5, QStringLiteral("1"));
    item->setText(8, QString::number(op.fsCode));
    // The item is in no tree yet, so this sends no itemChanged signal.
    item->setCheckState(0, Qt::Checked);
    item->setSizeHint(0, QSize(scaled(18, m_scale), scaled(18, m_scale)));
    const QFont font = itemFont();
    switch (op.kind) {
    case TreeOp::ResultRoot:
    case TreeOp::RootItem:
        item->setFont(0, font);
        item->setFont(1, font);
        if (!op.name.isEmpty())
            item->setToolTip(0, op.name);
        item->setIcon(0, folderIcon(false));
        break;
    case TreeOp::Folder:
    case TreeOp::Placeholder:
        item->setFont(0, font);
        item->setFont(1, font);
        item->setFont(2, font);
        // A placeholder gets the plain folder image even if its operation is marked deleted.
        item->setIcon(0, folderIcon(op.kind == TreeOp::Folder && op.deleted));
        break;
    case TreeOp::FolderEntry:
        item->setFont(0, font);
        item->setIcon(0, folderIcon(false));   // this road has no deleted-folder image
        break;
    case TreeOp::OpticalRoot:
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        item->setFont(0, font);
        item->setFont(1, font);
        if (!op.name.isEmpty())
            item->setToolTip(0, op.name);
        item->setIcon(0, iconAt(opticaltree::rootIconPath(m_scale)));
        break;
    case TreeOp::OpticalItem:
    case TreeOp::OpticalLostFolder:
        for (int c = 0; c <= 2; ++c)
            item->setFont(c, font);
        item->setIcon(0, iconAt(op.kind == TreeOp::OpticalItem
                                    ? opticaltree::itemIconPath(op.id, op.kindBits, op.attributes, op.deleted, m_scale)
                                    : opticaltree::lostFolderIconPath(op.attributes, op.deleted, m_scale)));
        break;
    default:
        break;
    }
    // Later operations reach the item through this entry. The caller still has to add the item to
    // the tree, which then owns it.
    m_items.insert(op.node, item);
    return item;
}

void ResultTreeFiller::OnTreeBatchesReady()
{
    for (const TreeBatchPtr& batch : m_store->takeTreeBatches())
        applyBatch(*batch);
}

void ResultTreeFiller::applyBatch(const TreeBatch& batch)
{
    QTreeWidget* tree = m_window.resultLeftTree();
    if (!tree)
        return;
    // One batch is one repaint, whatever its size.
    const bool updates = tree->updatesEnabled();
    // The former state is put back at the end, so a caller that had already turned updates off
    // keeps them off.
    tree->setUpdatesEnabled(false);
    for (const TreeOp& op : batch.ops) {
        switch (op.kind) {
        case TreeOp::ResultRoot:
        case TreeOp::RootItem: {
            QTreeWidgetItem* root = makeItem(op);
            if (op.kind == TreeOp::ResultRoot)
                root->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
            tree->addTopLevelItem(root);
            // Expanding works only on an item that is already in a tree, so it follows
            // addTopLevelItem.
            root->setExpanded(true);
            tree->setIconSize(QSize(scaled(16, m_scale), scaled(16, m_scale)));
            setHeaderWidth(tree);
            if (op.deepScanTexts) {
                m_window.setScanProgressText(resultsText(QT_TRANSLATE_NOOP("ScanResults", "Creating Tree")));
                m_window.SetScanInfoText(
                    resultsText(QT_TRANSLATE_NOOP("ScanResults",
                                                  "Software is listing all recoverable data for your preview.")),
                    resultsText(QT_TRANSLATE_NOOP("ScanResults", "Please wait.")));
            }
            if (op.kind == TreeOp::RootItem)
                m_window.checkTreeViewButton();
            break;
        }
        case TreeOp::Folder:
        case TreeOp::Placeholder:
        case TreeOp::FolderEntry: {
            QTreeWidgetItem* parent = itemForNode(op.parentNode);
            // Checked before makeItem, so a dropped operation leaves no ownerless item and no map
            // entry; operations that name its node as parent are then dropped as well.
            if (!parent)
                break;   // its parent went with a reset
            parent->addChild(makeItem(op));
            if (op.setHeaderWidth)
                setHeaderWidth(tree);
            break;
        }
        case TreeOp::OpticalRoot: {
            QTreeWidgetItem* root = makeItem(op);
            tree->setIconSize(QSize(scaled(16, m_scale), scaled(16, m_scale)));
            tree->addTopLevelItem(root);
            root->setExpanded(true);
            setHeaderWidth(tree);
            break;
        }
        case TreeOp::OpticalItem:
        case TreeOp::OpticalLostFolder: {
            QTreeWidgetItem* parent = itemForNode(op.parentNode);
            if (!parent)
                break;
            parent->addChild(makeItem(op));
            setHeaderWidth(tree);
            break;
        }
        case TreeOp::Rename:
            if (QTreeWidgetItem* item = itemForNode(op.node))
                item->setText(0, op.name);
            break;
        case TreeOp::Expand:
            // Nothing is expanded here. The batch's earlier operations have been applied by now,
            // so their items exist for the receiver.
            Q_EMIT expandRequested(op.id);
            break;
        case TreeOp::Reset:
            // Cleared before the tree deletes its items, so a slot that runs meanwhile cannot
            // fetch a deleted one through itemForNode.
            m_items.clear();
            tree->clear();
            break;
        }
    }
    tree->setUpdatesEnabled(updates);
}
