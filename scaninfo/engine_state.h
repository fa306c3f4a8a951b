// What a saved scan keeps of the engine that made it, and how a loaded file
// gives it back. One entry point per direction; each goes to the engine's
// row in the engine table (EngineRow::captureState and restoreState), whose
// family's engine folder holds the state's layout.
#pragma once

#include "engines/common/scan_info_file.h"

#include <QString>

class ScanEngine;

namespace scaninfo {

// Fills, from the engine of a finished scan, the header's family and
// FileSystemKind, the volume fields (DriveNumber, ImageSource, volume start,
// end and sector count, RecordTableCount), the family's parameter bytes, and
// `file.tables`. The identity fields, the source block, the drive list and
// the entry stream are the caller's (FillSavedScanIdentity after this call,
// which reads the family this one sets). False (with `error` set) when no
// row's capture takes the engine or its state does not fit the file (an
// image path of 260 units or more, say, or what the family's capture
// refuses).
bool CaptureEngineState(ScanEngine& engine, ScanInfoFile& file, QString* error);

// Gives a decoded file's state back to `engine` (the process-wide engine of
// the file's family): its RestoreScanSource with the decoded header, then the
// family's tables and work files, so the engine reads files back as after
// the original scan. False when the source is not found or the state is not
// accepted; `hint` then holds the message to show (naming a moved image).
// A file of another family than the engine's is refused.
bool RestoreEngineState(ScanEngine& engine, const ScanInfoFile& file, QString* hint);

// FillScanInfoIdentity with the rule of the header's family's row (a
// volume reached through its letter may keep its own size, see
// EngineRow::savesVolumeSizeAsDisk).
void FillSavedScanIdentity(ScanInfoHeader& header, const DriveList& list, const DriveListNode* current);

} // namespace scaninfo
