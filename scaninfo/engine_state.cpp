/*
 * Connects scan engines with saved scan files by finding a row of the engine table and calling its
 * function, so no file system's layout is handled here. Capturing searches by engine, since it is
 * the capture that sets the family; restoring and filling the identity search by the family
 * already in the header.
 */
#include "scaninfo/engine_state.h"

#include "engines/registry/engine_table.h"
#include "engines/common/engine_restore.h"
#include "scaninfo/scan_info_fill.h"

#include <QCoreApplication>

namespace scaninfo {

bool CaptureEngineState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    // The row whose engine this is: its process-wide engine, else the first
    // row whose capture takes an engine of its kind (an engine made apart).
    const std::vector<const engines::EngineRow*> rows = engines::engineRows();
    // An empty result means the row does not take this engine, and the search goes on. True or
    // false is final: a refusal is returned at once and not offered to another row.
    for (const engines::EngineRow* row : rows)
        if (row->captureState && row->engine && row->engine() == &engine)
            if (const std::optional<bool> captured = row->captureState(engine, file, error))
                return *captured;
    for (const engines::EngineRow* row : rows)
        if (row->captureState)
            if (const std::optional<bool> captured = row->captureState(engine, file, error))
                return *captured;
    setStateText(error, QCoreApplication::translate("ScanInfo", "This scan cannot be saved."));
    return false;
}

bool RestoreEngineState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    const engines::EngineRow* row = engines::rowForFamily(file.header.FileSystemKind);
    if (!row || !row->restoreState) {
        setStateText(hint, cannotLoadText());
        return false;
    }
    return row->restoreState(engine, file, hint);
}

void FillSavedScanIdentity(ScanInfoHeader& header, const DriveList& list, const DriveListNode* current)
{
    const engines::EngineRow* row = engines::rowForFamily(header.FileSystemKind);
    // A family without a row gets DiskOnly, the rule that leaves the volume's own size out.
    FillScanInfoIdentity(header, list, current,
                         row && row->savesVolumeSizeAsDisk ? IdentityRule::VolumeSizeThroughLetter
                                                           : IdentityRule::DiskOnly);
}

} // namespace scaninfo
