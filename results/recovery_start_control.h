// The start of a recovery from the results window: the refusals, the choice of
// the destination and its checks, the saving options and the request handed to
// the saving thread. The window gives it what it needs through a small actions
// interface, so the flow can be driven without a window.

#pragma once

#include "saving/save_request.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <vector>

class GlobalApp;
class QSavingMainWindow;
class QTreeWidgetItem;
class QWidget;
struct DriveListNode;

namespace results {

// What the recovery start asks of the window.
class RecoveryStartActions {
public:
    virtual ~RecoveryStartActions() = default;
    // True while a scan or a saving pass runs: a start is refused then.
    virtual bool workRunning() const = 0;
    // Marked bytes and files of the view on show.
    virtual std::uint64_t markedBytes() const = 0;
    virtual std::uint32_t markedFiles() const = 0;
    // The parent of the destination dialog, and running it: true when it
    // ended accepted.
    virtual QWidget* dialogParent() = 0;
    virtual bool runDestinationDialog(QSavingMainWindow* dialog) = 0;
    // Shows a notice; a small one of `lines` lines when `heading` is empty.
    virtual void notice(const QString& heading, const QString& text, int lines) = 0;
    // Free bytes of the file system holding `folder`, 0 when unknown.
    virtual qint64 freeBytes(const QString& folder) = 0;
    // Marks the context menu's row as a click on its box does.
    virtual void markRow(QTreeWidgetItem* row) = 0;
    // Entry ids of the file list's checked and partially checked rows.
    virtual std::vector<std::uint32_t> checkedIds() const = 0;
    // Hands the request and the name filters to the saving thread.
    virtual void submit(const SaveRequest& request, const QStringList& filterPatterns) = 0;
};

class RecoveryStart {
public:
    RecoveryStart(GlobalApp& app, RecoveryStartActions& actions);

    // The common road of the Recover button (`row` null) and of the file
    // list's context menu (`row` the selected row it marks first). True when
    // a request went to the saving thread.
    bool start(QTreeWidgetItem* row);

    // The destination folder from the destination dialog; empty when the
    // dialog was left or no folder was given.
    QString requestDestination();

    // True when `destination` may take `required` bytes recovered from
    // `source`: not on the scanned storage, and enough free space.
    bool destinationUsable(const QString& destination, DriveListNode* source, qint64 required);
    // The same for a CD or DVD source (the current drive).
    bool opticalDestinationUsable(const QString& destination, qint64 required);
    // The same-storage test alone.
    bool checkDestinationVolume(const QString& destination, DriveListNode* source);

    // Sets the application's all-marked flag: 1 when every found byte of a
    // FAT, exFAT, NTFS or unrecognised volume is marked, else 0.
    void updateAllMarked();

private:
    bool enoughSpace(const QString& destination, qint64 required);

    GlobalApp& app_;
    RecoveryStartActions& actions_;
};

} // namespace results
