// The find engine of the results window's search box: the next found entry
// of the current view whose name contains a text (ignoring case), shown in
// the left tree and the file list.
//
// The engine walks the pairs of the store's children index in one stable
// order (FoundEntryStore::forEachChildPair) and remembers in
// GlobalApp's FindPosition how many pairs the walks since the last new
// search consumed, so Find Next goes on after the previous hit. A file has
// two pairs (its folder and its type folder); each view's candidate rule
// accepts only one of them, so no entry is found twice in a view.
//
// The engine reaches the results window only through results::FindActions:
// the window hands it one (CustomSearchWidget::finder.setActions), and a
// finder without one shows nothing. It works on GlobalApp's store.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct FoundEntryHandle;
class QTreeWidget;
class QTreeWidgetItem;

namespace results {

// What the find engine asks of the results window.
class FindActions {
public:
    virtual ~FindActions() = default;
    // The left tree and the file list; null once the window's widgets went
    // (then nothing is shown).
    virtual QTreeWidget* leftTree() = 0;
    virtual QTreeWidget* fileList() = 0;
    // A row of the file list for `entry` showing `mark`, in the row format
    // of the window's own fills.
    virtual QTreeWidgetItem* makeRow(const FoundEntryHandle* entry, std::uint8_t mark) = 0;
    // The item-stop button and the list's progress bar of a listing.
    virtual void showListProgress(std::size_t maximum) = 0;
    virtual void setListProgress(std::size_t done) = 0;
    virtual void hideListProgress() = 0;
};

} // namespace results

class FindFile : public QObject {
    Q_OBJECT
public:
    FindFile();
    ~FindFile() override;

    // The window the engine shows its hits in.
    void setActions(std::unique_ptr<results::FindActions> actions);

    // A new search from the first pair.
    void Find(const QString& text);
    // The next hit after the previous one; an empty text does nothing.
    void FindNext(const QString& text);

    bool matchFound = false;
    bool firstSearch = false;

    // The listings that show a hit (same rows as the window's own fills).
    void ListTreeFolder(std::uint32_t folderId, std::uint8_t treeMark, std::uint8_t fsCode);
    void ListDeletedFolder(std::uint32_t folderId, std::uint8_t deletedListMark, std::uint8_t fsCode);
    void ListTypeFolderFiles(std::uint32_t typeFolderId, std::uint8_t fsCode);
    void ListTypeGroups(std::uint32_t sourceId);
    void ListTypeFolders(std::uint32_t group, std::uint8_t fsCode);
    // True while a listing of a hit's folder goes on in slices.
    bool listing() const { return !m_toList.empty() || m_listTimer.isActive(); }

Q_SIGNALS:
    void InfoSignal(QString text);
    void ClearSearchBox();
    void ShowFindNext();

private:
    void FindNextMatch(const QString& text);
    void ShowMatch(FoundEntryHandle* hit);
    // The window the engine works on (GlobalApp's results window); null
    // without one or without its trees.
    results::FindActions* window() const;
    // The rows of a folder listing, made in slices of about 20 ms from a
    // zero-interval timer (the first slice in the call); `m_afterListing`
    // runs when the last row is in or the item-stop button ended it.
    void startListing(std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> entries);
    void listSlice();
    void endListing(bool completed);
    QTimer m_listTimer;
    std::unique_ptr<results::FindActions> m_actions;
    bool m_listRunning = false;
    std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> m_toList;
    std::size_t m_listNext = 0;
    std::function<void()> m_afterListing;
};
