// The ext engine's state in a saved scan (the row's captureState and
// restoreState).
#pragma once

#include <QString>
#include <optional>

class ScanEngine;

namespace scaninfo {
struct ScanInfoFile;
}

std::optional<bool> CaptureExtState(ScanEngine& engine, scaninfo::ScanInfoFile& file, QString* error);
bool RestoreExtState(ScanEngine& engine, const scaninfo::ScanInfoFile& file, QString* hint);
