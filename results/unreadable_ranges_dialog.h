// What the results window says about the sectors a scan could not read: a
// line under its summary ("3 unreadable areas", a link, hidden while there
// are none) and the list it opens, one row per range with its first sector,
// its length and the reason.
//
// The line follows the record it is given (the current result's,
// GlobalApp::scan.Unreadable, by default): it looks at the record's count on
// a short timer, so it changes while a scan runs, after its end and after a
// saved scan was loaded, without being told.
#pragma once

#include "core/global_app.h"
#include "core/unreadable_ranges.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

class QTimer;
class QTreeWidget;

namespace results {

// "N unreadable areas" in the language of the user (its numerus form).
QString unreadableAreasText(std::uint64_t areas);

class UnreadableRangesDialog : public QDialog {
    Q_OBJECT
public:
    // The columns of the list.
    enum Column { StartColumn = 0, LengthColumn, SizeColumn, ReasonColumn, ColumnCount };

    explicit UnreadableRangesDialog(UnreadableRangesPtr record, QWidget* parent = nullptr);
    // Fills the list again from the record.
    void reload();
    QTreeWidget* list() const { return m_list; }
    QLabel* summary() const { return m_summary; }

private:
    UnreadableRangesPtr m_record;
    QLabel* m_summary = nullptr;
    QTreeWidget* m_list = nullptr;
};

class UnreadableAreasLink : public QLabel {
    Q_OBJECT
public:
    // How often the count is looked at (milliseconds).
    static constexpr int kRefreshMs = 300;

    explicit UnreadableAreasLink(QWidget* parent = nullptr,
                                 UnreadableRangesPtr record = GlobalAppInstance().scan.Unreadable);
    // Shows the record's count now (hidden while it is empty).
    void refresh();
    // Opens the list (once; a second call raises it).
    void openList();
    UnreadableRangesDialog* dialog() const { return m_dialog; }

private:
    UnreadableRangesPtr m_record;
    QTimer* m_timer = nullptr;
    std::uint64_t m_shownAreas = UINT64_MAX;
    std::uint64_t m_shownSectors = UINT64_MAX;
    QPointer<UnreadableRangesDialog> m_dialog;
};

} // namespace results
