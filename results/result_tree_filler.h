// Builds the results window's folder tree on the GUI thread from the batches
// of tree operations the found-entry store queues on the scan's worker.
//
// Items are named by the number of the entry they show; the filler keeps the
// item of every node it made, so the store's TreeItemById (kept as nodes)
// leads to the item on this side, and a rename reaches the item of the very
// entry that was renamed.
#pragma once

#include "found/found_entry_store.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

// What the filler needs of the results window.
class ResultTreeWindow {
public:
    virtual ~ResultTreeWindow() = default;
    // The left tree (the window's MyLeftTreeWidget).
    virtual QTreeWidget* resultLeftTree() = 0;
    // The text of the scan-progress label.
    virtual void setScanProgressText(const QString& text) = 0;
    // The two lines of the scan-information text.
    virtual void SetScanInfoText(const QString& first, const QString& second) = 0;
    // Checks the folder-tree view button.
    virtual void checkTreeViewButton() = 0;
};

class ResultTreeFiller : public QObject {
    Q_OBJECT
public:
    // `dpiScale` is the process's scale factor (GlobalApp::DpiScale).
    ResultTreeFiller(std::shared_ptr<FoundEntryStore> store, ResultTreeWindow& window, float dpiScale,
                     QObject* parent = nullptr);
    ~ResultTreeFiller() override;

    // The folder image of the scale's image set; empty (no icon) for a scale
    // other than 1, 1.25 or 1.5 and above.
    static QString folderIconPath(float dpiScale, bool deleted);
    // A size in 96-DPI pixels at the scale, truncated.
    static int scaled(int pixels, float dpiScale);

    QTreeWidgetItem* itemForNode(std::uint32_t node) const { return m_items.value(node); }
    // TreeItemById: the item of a folder id, null when it has none (yet).
    QTreeWidgetItem* itemForFolderId(std::uint32_t id) const;
    QTreeWidgetItem* resultRootItem() const { return itemForNode(m_store->resultRootNode()); }
    QTreeWidgetItem* newTreeItem() const { return itemForNode(m_store->newTreeNode()); }
    QTreeWidgetItem* lastFolderItem() const { return itemForNode(m_store->lastFolderNode()); }
    // Items made by this filler; and how many were made off the GUI thread
    // (always 0: a check for the tests).
    std::size_t itemsMade() const { return m_itemsMade; }
    std::size_t itemsMadeOffGuiThread() const { return m_offGuiThread; }

    // Forgets the items made so far (the tree they were in was emptied by
    // someone else; later operations on their nodes are dropped).
    void forgetItems() { m_items.clear(); }

    // Makes the items of one batch.
    void applyBatch(const TreeBatch& batch);

public Q_SLOTS:
    // Takes the store's waiting batches and applies them in order.
    void OnTreeBatchesReady();

Q_SIGNALS:
    // The folder `id` is to be expanded (for the tree-expansion thread).
    void expandRequested(ulong id);

private:
    QTreeWidgetItem* makeItem(const TreeOp& op);
    void setHeaderWidth(QTreeWidget* tree);
    QIcon folderIcon(bool deleted);
    // The image at `path`, loaded once; null for an empty path.
    QIcon iconAt(const QString& path);

    std::shared_ptr<FoundEntryStore> m_store;
    ResultTreeWindow& m_window;
    float m_scale;
    QHash<std::uint32_t, QTreeWidgetItem*> m_items;
    QHash<QString, QIcon> m_icons;
    QTimer m_pullTimer;
    std::size_t m_itemsMade = 0;
    std::size_t m_offGuiThread = 0;
};
