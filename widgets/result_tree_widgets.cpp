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
    if (!m_actions)
        return;
    QMenu menu(this);
    menu.addActions(m_actions->fileActions());
    if (!event)
        return;
    QTreeWidget* list = m_actions->fileList();
    QTreeWidgetItem* row = list ? list->itemAt(event->pos()) : nullptr;
    if (row && row->treeWidget() && row->isSelected())
        execMenu(menu, QCursor::pos());
}

void MyRightTreeWidget::execMenu(QMenu& menu, const QPoint& globalPos)
{
    menu.exec(globalPos);
}

MyRightTreeWidgetItem::MyRightTreeWidgetItem(QTreeWidget* list) : QTreeWidgetItem(list, 0) {}

bool MyRightTreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == 4) {
        // A text that is not an unsigned number reads as 0.
        const qulonglong mine = text(14).toULongLong();
        const qulonglong theirs = other.text(14).toULongLong();
        return mine < theirs;
    }
    int keyColumn = column;
    if (column == 7)
        keyColumn = 12;
    else if (column == 8)
        keyColumn = 13;
    return text(keyColumn).toLower() < other.text(keyColumn).toLower();
}
