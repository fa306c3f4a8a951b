// The FAT engine's state in a saved scan (the row's captureState and
// restoreState), and the values its restore takes from a decoded header.
#pragma once

#include "engines/fat/dos_partition.h"

#include <QString>
#include <optional>

namespace scaninfo {
struct ScanInfoFile;
struct ScanInfoHeader;
}

FatSavedState fatSavedState(const scaninfo::ScanInfoHeader& header);

std::optional<bool> CaptureFatState(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error);
bool RestoreFatState(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint);
