/*
 * Gives the two result trees their key and menu behaviour and orders the file rows. A key first
 * meets the busy check, then the base class, and only then does Space reach the results window
 * through ResultViewActions. Rows keep their sort keys between comparisons, and setData() keeps
 * these in step with the texts.
 */
#include "widgets/result_tree_widgets.h"

#include "core/global_app.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>

bool resultViewsBusy(const GlobalApp& app)
{
    return app.scan.ScanInProgress.load() || app.scan.ListFillInProgress.load() ||
           app.scan.PreviewInProgress.load() || app.scan.ListLoadInProgress.load();
}

namespace {

// While the program is busy no key does anything in either tree.
bool keysRest(QKeyEvent* event)
{
    if (!resultViewsBusy(GlobalAppInstance()))
        return false;
    // An ignored key event goes on to the parent widget, so a busy tree does not swallow it.
    event->ignore();
    return true;
}

} // namespace

MyLeftTreeWidget::MyLeftTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void MyLeftTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if (keysRest(event))
        return;
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Space && m_actions)
        m_actions->ShowSelectedFolderContents();
}

void MyLeftTreeWidget::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
}

MyRightTreeWidget::MyRightTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void MyRightTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if (keysRest(event))
        return;
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Space && m_actions)
        m_actions->ToggleSelectedFileMark();
}

void MyRightTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_actions || !event)
        return;
    QTreeWidget* list = m_actions->fileList();
    QTreeWidgetItem* row = list ? list->itemAt(event->pos()) : nullptr;
    if (!row || !row->treeWidget() || !row->isSelected())
        return;
    // The results window's actions carry out a choice through their
    // triggered signals; the menu goes once it has closed.
    auto* menu = new QMenu(this);
    menu->addActions(m_actions->fileActions());
    // popup() returns at once, so the menu lives on the heap and ends itself. deleteLater() waits
    // for the event loop, as the menu is still running its own code when aboutToHide comes. The
    // menu does not own its actions, so they outlast it.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    popupMenu(*menu, QCursor::pos());
}

void MyRightTreeWidget::popupMenu(QMenu& menu, const QPoint& globalPos)
{
    menu.popup(globalPos);
}

MyRightTreeWidgetItem::MyRightTreeWidgetItem(QTreeWidget* list) : QTreeWidgetItem(list, 0) {}

namespace {

// Sorting by a date column compares the hidden ISO text beside it.
int sortKeyColumn(int column)
{
    if (column == 7)
        return 12;
    if (column == 8)
        return 13;
    return column;
}

} // namespace

qulonglong MyRightTreeWidgetItem::sizeKey() const
{
    if (!m_sizeKeyValid) {
        // A text that is not an unsigned number reads as 0.
        m_sizeKey = text(14).toULongLong();
        m_sizeKeyValid = true;
    }
    return m_sizeKey;
}

// One column's key is kept at a time. The returned reference holds until a call for another column
// or a text change.
const QString& MyRightTreeWidgetItem::textKey(int column) const
{
    if (m_textKeyColumn != column) {
        m_textKey = text(column).toLower();
        m_textKeyColumn = column;
    }
    return m_textKey;
}

void MyRightTreeWidgetItem::setData(int column, int role, const QVariant& value)
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The keys go before the base class stores the text, since a tree with sorting on may
        // compare rows inside that call.
        if (column == 14)
            m_sizeKeyValid = false;
        if (column == m_textKeyColumn)
            m_textKeyColumn = -1;
    }
    QTreeWidgetItem::setData(column, role, value);
}

bool MyRightTreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const auto* row = dynamic_cast<const MyRightTreeWidgetItem*>(&other);
    // As numbers 9 sorts before 10; as texts "10" would come first. A row of another class has no
    // kept key, so its text is parsed on the spot.
    if (column == 4)
        return sizeKey() < (row ? row->sizeKey() : other.text(14).toULongLong());
    const int keyColumn = sortKeyColumn(column);
    if (row)
        return textKey(keyColumn) < row->textKey(keyColumn);
    return textKey(keyColumn) < other.text(keyColumn).toLower();
}
