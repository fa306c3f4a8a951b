// The exFAT engine's state in a saved scan (the row's captureState and
// restoreState), and the values its restore takes from a decoded header.
#pragma once

#include "engines/exfat/exfat_engine.h"

#include <QString>
#include <optional>

namespace scaninfo {
struct ScanInfoFile;
struct ScanInfoHeader;
}

ExFatSavedState exFatSavedState(const scaninfo::ScanInfoHeader& header);

std::optional<bool> CaptureExFatState(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error);
bool RestoreExFatState(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint);
