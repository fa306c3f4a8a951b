// Feeding the engines' restores from a decoded scan-information file.
#pragma once

#include "engines/ntfs/ntfs_engine.h"
#include "scaninfo/scan_info_file.h"

#include <QByteArray>

namespace scaninfo {

// The header bytes the FAT, exFAT, ext and HFS+ restores read (through the
// offsets of saved_header and their family's fields): the header re-encoded
// from the decoded values, so that only what the reader accepted reaches them.
QByteArray restoreHeaderBytes(const ScanInfoHeader& header);

// The NTFS restore's values from a decoded NTFS header.
NtfsSavedSource ntfsSavedSource(const ScanInfoHeader& header);

} // namespace scaninfo
