// What every writer of a scan-information file takes from the drive list:
// the identity fields of the header, the source name of a saved scan, and
// the source block of a lost-volume file.
#pragma once

#include "core/drive_records.h"
#include "engines/common/scan_info_file.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace scaninfo {

// Whether a volume reached through its letter, whose disk gave no sector
// count, keeps its own sector count (low 32 bits) as the disk's.
enum class IdentityRule : std::uint8_t { DiskOnly, VolumeSizeThroughLetter };

// Sets the model, serial, firmware and sector count of the disk the engine
// read (header.DriveNumber), found by walking the whole list (a later match
// overwrites an earlier one), and NodeKind and SkipDiskMatch from `current`.
// The family's rule (FillSavedScanIdentity in engine_state.h takes it from
// the family's row) says whether a volume reached through its letter keeps
// its own size.
void FillScanInfoIdentity(ScanInfoHeader& header, const DriveList& list, const DriveListNode* current,
                          IdentityRule rule = IdentityRule::DiskOnly);

// Where a scan ran, for the source name of a saved scan.
struct ScanLocation {
    int mode = 0;            // 0 drive, 1 My Documents, 2 Desktop, 3 chosen folder
    QString documentsPath;
    QString desktopPath;
    QString chosenFolder;
};

// The source name of a kind-11 file: the folder of a folder scan; for a
// drive scan of a volume "label (root)", the root without backslashes;
// empty for other nodes.
QString ScanInfoSourceName(const ScanLocation& location, const DriveListNode* current);

// The source block of a lost-volume file: the date, and the name, size text
// and kind of the searched source (the disk holding the first lost volume,
// or the first disk image of kind 6 or 9, whichever comes first).
ScanInfoSourceBlock InitScanInfoSourceBlock(const DriveList& list, const QDateTime& now, const QLocale& locale);

} // namespace scaninfo
