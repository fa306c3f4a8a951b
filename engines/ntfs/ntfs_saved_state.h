// The NTFS engine's state in a saved scan (the row's captureState and
// restoreState), and the values its restore takes from a decoded header.
#pragma once

#include "engines/ntfs/ntfs_engine.h"

#include <QString>
#include <optional>

namespace scaninfo {
struct ScanInfoFile;
struct ScanInfoHeader;
}

NtfsSavedSource ntfsSavedSource(const scaninfo::ScanInfoHeader& header);

std::optional<bool> CaptureNtfsState(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error);
bool RestoreNtfsState(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint);
