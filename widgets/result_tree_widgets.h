// The widgets the results window builds its folder tree and file list from:
// key handling that rests while the program is busy, the file list's context
// menu, and the sort order of a file-list row.
#pragma once

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class QAction;
class QMenu;
class GlobalApp;

// What the two trees ask of the results window.
class ResultViewActions {
public:
    virtual ~ResultViewActions() = default;
    // Shows the contents of the first selected folder in the file list.
    virtual void ShowSelectedFolderContents() = 0;
    // Toggles the mark of the first selected file.
    virtual void ToggleSelectedFileMark() = 0;
    // The actions of the file list's popup menu.
    virtual QList<QAction*> fileActions() const = 0;
    // The results window's file list.
    virtual QTreeWidget* fileList() const = 0;
};

// Whether a scan, a list fill, a preview or a list load runs: then no key
// moves the selection in either tree.
bool resultViewsBusy(const GlobalApp& app);

// The folder tree.
class MyLeftTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit MyLeftTreeWidget(QWidget* parent = nullptr);
    // The results window that the Space key acts on.
    void setResultActions(ResultViewActions* actions) { m_actions = actions; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ResultViewActions* m_actions = nullptr;
};

// The file list.
class MyRightTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit MyRightTreeWidget(QWidget* parent = nullptr);
    void setResultActions(ResultViewActions* actions) { m_actions = actions; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Shows the popup menu at `globalPos` without waiting for it to close.
    virtual void popupMenu(QMenu& menu, const QPoint& globalPos);

private:
    ResultViewActions* m_actions = nullptr;
};

// A file-list row. Sorting by size (column 4) compares the hidden column 14
// as an unsigned number, by the dates (columns 7 and 8) the hidden ISO texts
// of columns 12 and 13; every other column by its lower-case text.
// The keys are kept once made, so that sorting a large list by a click does
// not parse or lower-case two texts for every comparison; a text change
// through setData() drops them.
class MyRightTreeWidgetItem : public QTreeWidgetItem {
public:
    explicit MyRightTreeWidgetItem(QTreeWidget* list);
    bool operator<(const QTreeWidgetItem& other) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    qulonglong sizeKey() const;
    const QString& textKey(int column) const;

    mutable qulonglong m_sizeKey = 0;
    mutable bool m_sizeKeyValid = false;
    mutable QString m_textKey;
    mutable int m_textKeyColumn = -1;
};
