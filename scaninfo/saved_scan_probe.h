// What the saved-scan list and a resume ask of a scan-information file
// before anything is loaded: its two leading blocks, and whether the source
// it was made on is there now. Neither touches an engine or GlobalApp.
#pragma once

#include "engines/common/scan_info_file.h"
#include "platform/regular_file.h"

#include <QString>
#include <optional>

class DriveList;

namespace scaninfo {

struct SavedScanHead {
    ScanInfoHeader header;
    ScanInfoSourceBlock source;
    ScanInfoKind kind = kSavedScan;
};

// Empties the date text and the source name of `block` (the rest stays) and
// returns it: the start of a source block that is filled from a file.
ScanInfoSourceBlock& InitScanInfoSourceBlock(ScanInfoSourceBlock& block);

// Reads the whole scan-information file `path` into memory with plain reads,
// never through a map: a file cut, rewritten or gone while it is read gives
// a failed read or other bytes (which the readers take as damage), never a
// fault. Refused as readRegularFile refuses a file that is no plain file.
platform::RegularFileBytes readScanInfoFileWhole(const QString& path);

// Reads the header and source blocks of `path`. The file is opened
// read-only and non-blocking and must be a regular file (checked on the
// opened descriptor, so a FIFO or device put in its place is refused)
// holding both blocks whole, with our banner, copyright and a known kind.
// Nothing when it cannot be opened or read or is not such a file.
std::optional<SavedScanHead> readSavedScanHead(const QString& path);

// Why a scan-information file cannot be resumed.
enum class SavedScanProblem : std::uint8_t {
    None,
    CannotRead,     // it cannot be opened or read (detail: the system's reason)
    NotScanFile,    // no scan-information file of this program (or no plain file)
    Truncated,      // shorter than its header and source blocks
    OtherVersion,   // our banner, but a kind or family this version does not know
    Damaged,        // its marker is not a saved scan's, or its tables or entries run past
                    // its end or do not fit together
};

struct SavedScanFileCheck {
    SavedScanProblem problem = SavedScanProblem::None;
    QString detail;
};

// Reads a saved scan (kind 11) whole, as a load would, and says what keeps
// it from being resumed; nothing is loaded. The saved-scan list checks a
// chosen row with it, and a resume before it loads.
SavedScanFileCheck checkSavedScanFile(const QString& path);

struct SavedSourceProbe {
    bool readable = false;   // the file was read whole and decoded
    SavedScanFileCheck check;
    bool found = false;      // its source is there (image file or disk)
    QString hint;            // when not found: the image path or the disk's model (serial)
    // What the saved scan names its source: the scanned volume's caption
    // (the source name of its source block), and the image file the
    // source lay in (an image opened as such, or one a loop device read).
    QString caption;
    QString imageFile;
    bool imageNode = false;  // the scanned node was inside an image opened as such
};

// Looks for the source of the saved scan `path` in `list` (an image file by
// its path, a disk by the saved model and serial as the engine of its
// family would) without side effects; safe on a worker thread that keeps
// `list` alive. `untitledDisk` names a disk saved without a serial.
SavedSourceProbe probeSavedScanSource(const QString& path, const DriveList* list, const QString& untitledDisk);

} // namespace scaninfo
