// scanprobe's optical mode: a disc image presented through the emulated
// optical drive, the data-disc scan run to its end, one line per found item.
#pragma once

#include <QStringList>
#include <cstdio>

namespace scanprobe {

// args: [--extract DIR] IMAGE. Prints, as the scan mode does, per item: F or
// D, 0, size in bytes, the path from the drive with "/" between names
// ("Session 1/Track 1/<volume>/..."), 0; then the modification time as
// "hhmmss ddmmyyyy" (the scanner's two numbers) in a sixth field. With
// --extract every file is read back through the scanner and written under
// DIR at its path. Returns 0 done, 1 a read or write failed, 2 bad args.
int opticalMode(const QStringList& args, std::FILE* out = stdout);

} // namespace scanprobe
