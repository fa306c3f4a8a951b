// The HFS+ and classic HFS engine's state in a saved scan (the rows'
// captureState and restoreState).
#pragma once

#include <QString>
#include <optional>

class ScanEngine;

namespace scaninfo {
struct ScanInfoFile;
}

std::optional<bool> CaptureHfsState(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error);
bool RestoreHfsState(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint);
