// Feeding the engines' restores from a decoded scan-information file.
#pragma once

#include "engines/common/saved_source.h"
#include "engines/exfat/exfat_engine.h"
#include "engines/fat/dos_partition.h"
#include "engines/ntfs/ntfs_engine.h"
#include "scaninfo/scan_info_file.h"

#include <QByteArray>

namespace scaninfo {

// The header bytes the ext and HFS+ restores read (through the offsets of
// saved_header and their family's fields): the header re-encoded from the
// decoded values, so that only what the reader accepted reaches them.
QByteArray restoreHeaderBytes(const ScanInfoHeader& header);

// The source a decoded header names: drive, image path, disk identity.
SavedSourceIdentity savedSourceIdentity(const ScanInfoHeader& header);

// The FAT and exFAT restores' values from a decoded header of their family.
FatSavedState fatSavedState(const ScanInfoHeader& header);
ExFatSavedState exFatSavedState(const ScanInfoHeader& header);

// The NTFS restore's values from a decoded NTFS header.
NtfsSavedSource ntfsSavedSource(const ScanInfoHeader& header);

} // namespace scaninfo
