// What a saved scan keeps of the engine that made it, and how a loaded file
// gives it back. One entry point per direction; each dispatches on the
// engine's family (FAT, exFAT, NTFS, ext, HFS+).
#pragma once

#include "scaninfo/scan_info_file.h"

#include <QString>

class ScanEngine;

namespace scaninfo {

// Fills, from the engine of a finished scan, the header's family and
// FileSystemKind, the volume fields (DriveNumber, ImageSource, volume start,
// end and sector count, RecordTableCount), the family's parameter bytes, and
// `file.tables`. The identity fields, the source block, the drive list and
// the entry stream are the caller's (FillScanInfoIdentity after this call,
// so that an exFAT header gets its volume's size). False (with `error` set)
// when the engine's family keeps no scan state or its state does not fit
// the file (an image path of 260 units or more, exFAT clusters of 32 MiB,
// exFAT work files that cannot be read).
bool CaptureEngineState(ScanEngine& engine, ScanInfoFile& file, QString* error);

// Gives a decoded file's state back to `engine` (the process-wide engine of
// the file's family): its RestoreScanSource with the decoded header, then the
// family's tables and work files, so the engine reads files back as after
// the original scan. False when the source is not found or the state is not
// accepted; `hint` then holds the message to show (naming a moved image).
// A file of another family than the engine's is refused.
bool RestoreEngineState(ScanEngine& engine, const ScanInfoFile& file, QString* hint);

} // namespace scaninfo
