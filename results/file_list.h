// The row format of the results window's file list, shared by every code
// that fills it (a folder's contents, a file-type folder, a search hit), and
// the date columns of a found entry.
//
// Marking, preview, sorting and saving read the hidden columns of a row back:
// they are a contract, not decoration.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

class GlobalApp;
class QTreeWidget;
class QTreeWidgetItem;
struct EntryFields;

namespace filelist {

// Columns of a row. The others (5, 6, 9, 10) stay empty.
enum Column : int {
    kNameColumn = 0,          // name (tool tip the same), icon, check box
    kKindColumn = 1,          // "Folder", "Deleted Folder", "File", "Deleted File" (translated),
                              // followed by ", Partly unreadable" for a flagged entry
    kIdColumn = 2,            // the entry's id
    kParentIdColumn = 3,      // its parent id
    kSizeTextColumn = 4,      // "--" for a folder
    kCreatedTextColumn = 7,
    kModifiedTextColumn = 8,
    kMarkColumn = 11,         // "1" marked, "2" partly marked, "0" not marked
    kCreatedValueColumn = 12, // the dates as date-time values (for sorting)
    kModifiedValueColumn = 13,
    kSizeBytesColumn = 14,    // "0" for a folder
    kFsCodeColumn = 15,       // EntryFsCode
    kColumnCount = 16,
};

// What a row stands for. It is kept with the row when the row is made, from
// the entry's folder and file flags; marking, preview and opening folders
// decide on it, never on the kind text, which is translated and may carry
// ", Partly unreadable".
enum class RowKind : int { Other = 0, File = 1, Folder = 2 };
void SetRowKind(QTreeWidgetItem* row, RowKind kind);
RowKind RowKindOf(const QTreeWidgetItem* row);

// The text shown for a date that an entry does not have.
inline const QString& noDateText()
{
    static const QString text = QStringLiteral("--  ");
    return text;
}

// The month names and the AM/PM markers the lists write dates with ("MMM
// dd, yyyy hh:mm AP"): those of the program's language.
struct ListDateNames {
    std::array<QString, 12> months;
    QString am, pm;
};
const ListDateNames& listDateNames();

// One date of a row: the text column and the value column.
struct DateColumn {
    QString text;
    QDateTime value;   // invalid when there is no date
};
struct EntryDateColumns {
    DateColumn created;
    DateColumn modified;
};

// Which rule the optical dates follow: the deleted list shows the optical
// date in only one of its two columns.
enum class DateLayout { Standard, DeletedList };

// The file-system kind whose time forms the entries of the current source
// use: 5 for an optical source, the volume's FileSystemKind for a node that
// carries a volume (2 for a volume without a recognised file system), 0 for
// any other node (then rows show no dates).
int SourceFsKind(const GlobalApp& app);

// The two dates of an entry of a source of kind `sourceKind`. Each time is
// read in the native form its file system stores: FAT time and date words,
// exFAT's packed value, FILETIME, HFS seconds, ext's seconds since 1970
// (kept in the low half), or the decimal numbers of optical media; a carved
// file's date (found in its content) is a FILETIME used for both columns.
EntryDateColumns EntryDates(const EntryFields& entry, int sourceKind, DateLayout layout = DateLayout::Standard);

// Empties `list` at once and deletes its rows later, a slice at a time from
// the event loop: deleting 10^5 rows in one go would stall the GUI for a
// visible time. The rows are out of the list (and of its selection) when
// this returns.
void DiscardRows(QTreeWidget* list);

} // namespace filelist
