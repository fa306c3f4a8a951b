// scanprobe's scan mode: one image as a volume, one engine scan, one line per
// found entry, optional extraction through the engine.
#pragma once

#include <QStringList>
#include <cstdio>

namespace scanprobe {

// The engine is the engine table's row whose probe accepts the image's first
// sector (or the row named by --engine). Prints the listing to `out`.
// Returns the exit code: 0 done, 1 the image or a found file could not be
// read (or written), 2 bad arguments.
int scanMode(const QStringList& args, std::FILE* out = stdout);

} // namespace scanprobe
