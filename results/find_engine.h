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
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct FoundEntryHandle;
class ScanResults;
class QTreeWidgetItem;

class FindFile : public QObject {
    Q_OBJECT
public:
    FindFile();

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
    // The window the engine works on (GlobalApp's results window).
    ScanResults* window() const;
    // The rows of a folder listing, made in slices of about 20 ms from a
    // zero-interval timer (the first slice in the call); `m_afterListing`
    // runs when the last row is in or the item-stop button ended it.
    void startListing(ScanResults& w, std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> entries);
    void listSlice();
    void endListing(bool completed);
    QTimer m_listTimer;
    QPointer<ScanResults> m_listWindow;
    std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> m_toList;
    std::size_t m_listNext = 0;
    std::function<void()> m_afterListing;
};
