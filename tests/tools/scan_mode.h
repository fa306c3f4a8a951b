// scanprobe's scan mode: one image as a volume, one engine scan, one line per
// found entry, optional extraction through the engine.
#pragma once

#include <QStringList>

namespace scanprobe {

// Returns the exit code: 0 done, 1 the image or a found file could not be
// read (or written), 2 bad arguments.
int scanMode(const QStringList& args);

} // namespace scanprobe
