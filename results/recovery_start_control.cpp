#include "results/recovery_start_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/store/found_entry_store.h"
#include "saving/destination_dialogs.h"
#include "saving/destination_guard.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <algorithm>
#include <climits>
#include <memory>

namespace results {

namespace {

// The texts belong to the results window.
constexpr const char* kChooseDestination =
    QT_TRANSLATE_NOOP("ScanResults", "Choose a valid destination to save data.");
constexpr const char* kApplicationRunning = QT_TRANSLATE_NOOP("ScanResults",
    "Application Running !!\nPlease halt the current process to Exit.");
constexpr const char* kNothingSelected = QT_TRANSLATE_NOOP("ScanResults", "No files selected.");
constexpr const char* kSelectToRecover = QT_TRANSLATE_NOOP("ScanResults",
    "Select files/folders in the scan result, that you wish to recover.");
constexpr const char* kSameVolume = QT_TRANSLATE_NOOP("ScanResults",
    "Source and destination volume are same. Please select another location as destination.");
constexpr const char* kNotEnoughSpace = QT_TRANSLATE_NOOP("ScanResults", "Not Enough Space Available");
constexpr const char* kSameOptical = QT_TRANSLATE_NOOP("ScanResults",
    "Source and destination CD/DVD are same. Please select another location as destination.");

QString resultsText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

bool isVolumeNode(const DriveListNode& node)
{
    switch (node.kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19: case 24: case 25:
        return true;
    default:
        return false;
    }
}

} // namespace

RecoveryStart::RecoveryStart(GlobalApp& app, RecoveryStartActions& actions) : app_(app), actions_(actions) {}

void RecoveryStart::updateAllMarked()
{
    // Every file of a FAT, exFAT or NTFS volume marked: the walk saves
    // without looking at the marks. Anything else looks at them.
    app_.saving.RecoverFromContextMenu = 0;
    if (!app_.drives.OpticalSource && app_.drives.CurrentDrive && isVolumeNode(*app_.drives.CurrentDrive) &&
        app_.drives.CurrentDrive->volume) {
        const VolumeRecord& v = *app_.drives.CurrentDrive->volume;
        if (v.fsCode == kFsRaw || v.fsFamily == 2 || v.fsFamily == 3 || v.fsFamily == 4)
            app_.saving.RecoverFromContextMenu = actions_.markedBytes() == app_.scan.FoundBytes ? 1 : 0;
    }
}

QString RecoveryStart::requestDestination()
{
    QSavingMainWindow dialog(actions_.dialogParent());
    dialog.AdvancedSettingsButton->setEnabled(true);
    dialog.AdvancedSettingsButton->setVisible(true);
    if (!actions_.runDestinationDialog(&dialog) || !dialog.StartRecoveryButton->isChecked())
        return {};
    const QString destination = dialog.DestinationLineEdit->text();
    if (destination.isEmpty())
        actions_.notice({}, resultsText(kChooseDestination), 1);
    return destination;
}

bool RecoveryStart::start(QTreeWidgetItem* row)
{
    if (app_.scan.ListFillInProgress || app_.scan.PreviewInProgress || app_.scan.ListLoadInProgress)
        return false;
    // A pass that runs reads the marks and the selection: a second start
    // would change them under it, so it is refused, never queued.
    if (actions_.workRunning() || app_.scan.ScanInProgress) {
        actions_.notice({}, resultsText(kApplicationRunning), 2);
        return false;
    }
    if (!row) {
        const int mode = app_.ui.ResultViewMode;
        if ((mode < 1 || mode > 3) || actions_.markedBytes() == 0) {
            actions_.notice(resultsText(kNothingSelected), resultsText(kSelectToRecover), 0);
            return false;
        }
        updateAllMarked();
    }

    const QString destination = requestDestination();
    if (destination.isEmpty())
        return false;

    if (row) {
        // The menu's row takes the mark as a click on its box gives it: the
        // entry, its folder and the view's counters.
        actions_.markRow(row);
        updateAllMarked();
    }

    const std::uint64_t markedBytes = actions_.markedBytes();
    const qint64 required = static_cast<qint64>(std::min<std::uint64_t>(markedBytes, INT64_MAX));
    const bool usable = app_.drives.OpticalSource ? opticalDestinationUsable(destination, required)
                                                  : destinationUsable(destination, app_.drives.CurrentDrive, required);
    if (!usable)
        return false;

    // A set of ids: the pass only asks whether an id is in it.
    app_.store.SaveSelectionById.clear();
    for (const std::uint32_t id : actions_.checkedIds())
        app_.store.SaveSelectionById.insert(id, nullptr);

    std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app_);
    SaveRequest request;
    request.Destination = destination;
    request.ZipOutput = app_.saving.ZipOutput;
    request.ZipSingleArchive = app_.saving.ZipSingleArchive;
    request.AllMarked = app_.saving.RecoverFromContextMenu;
    request.DeletedFilesFilter = app_.saving.DeletedFilesFilter;
    request.FirstEntry = store ? store->handle(store->resultRootNode()) : nullptr;
    request.ItemCount = actions_.markedFiles();
    actions_.submit(request, saving::SaveFilterTexts(app_));
    return true;
}

bool RecoveryStart::checkDestinationVolume(const QString& destination, DriveListNode* source)
{
    if (!source)
        return true;
    if (saving::DestinationOnSource(destination, source, app_)) {
        actions_.notice({}, resultsText(kSameVolume), 2);
        return false;
    }
    return true;
}

bool RecoveryStart::enoughSpace(const QString& destination, qint64 required)
{
    if (actions_.freeBytes(destination) < required) {
        actions_.notice({}, resultsText(kNotEnoughSpace), 1);
        return false;
    }
    return true;
}

bool RecoveryStart::destinationUsable(const QString& destination, DriveListNode* source, qint64 required)
{
    return checkDestinationVolume(destination, source) && enoughSpace(destination, required);
}

bool RecoveryStart::opticalDestinationUsable(const QString& destination, qint64 required)
{
    if (app_.drives.CurrentDrive && saving::DestinationOnSource(destination, app_.drives.CurrentDrive, app_)) {
        actions_.notice({}, resultsText(kSameOptical), 2);
        return false;
    }
    return enoughSpace(destination, required);
}

} // namespace results
