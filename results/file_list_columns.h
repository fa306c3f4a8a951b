// Column widths of the results window's file list.
//
// The five shown columns (name, type, size, creation and modification date)
// have table widths for the window's normal size. The type, size and date
// columns are widened to their longest texts in the language, the width
// taken from the name column first (down to a row's box, icon and first
// letter; a cut name or heading shows whole in its hover text), then from
// what the other columns' table widths hold beyond their texts; whatever the
// list has beyond that goes to the name column. Only a list too narrow for
// that cuts the other columns: the dates keep their full width longest.
#pragma once

#include <QObject>

#include <array>

class QTreeView;

class FileListColumns : public QObject {
    Q_OBJECT
public:
    // The shown columns of the list, in order.
    static constexpr std::array<int, 5> kColumns{0, 1, 4, 7, 8};
    using Widths = std::array<int, 5>;

    // Follows the size of `list`'s viewport; `tableWidths` are the starting
    // widths (already scaled) of kColumns. The object lives as a child of
    // the list.
    FileListColumns(QTreeView* list, const Widths& tableWidths);

    // The widths for a viewport `available` pixels wide, given the table
    // widths and the widths the columns need to show their texts in full.
    static Widths widthsFor(int available, const Widths& table, const Widths& needed);

    // The width each shown column needs for its longest value (type texts,
    // size texts and dates in the list's row font) and its header text; for
    // the name column, its least: a row's box, icon and first letter.
    Widths neededWidths() const;

    // The longest values the columns show, in the current language.
    static QString longestDateText(const class QFontMetrics& fm);
    static QString longestTypeText(const class QFontMetrics& fm);
    static QString longestSizeText(const class QFontMetrics& fm);

    // Sets the widths for the list's current viewport.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView* m_list;
    QObject* m_viewport;
    Widths m_table;
    bool m_applying = false;
};
