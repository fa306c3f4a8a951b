// scanprobe's optical mode: a disc image presented through the emulated
// optical drive, the data-disc scan run to its end, one line per found item.
#pragma once

#include <QStringList>
#include <cstdio>

namespace scanprobe {

// args: [--extract DIR] [--fail-sectors FIRST[+COUNT]]... [--unreadable]
// [--progress] IMAGE. --progress prints the scan's progress figures to
// stderr as the scan mode does. Prints, as the scan mode does, per item: F or D, 0, size in bytes,
// the path from the drive with "/" between names ("Session 1/Track
// 1/<volume>/..."), partly unreadable 0 or 1; then the modification time as
// "hhmmss ddmmyyyy" (the scanner's two numbers) in a sixth field. With
// --fail-sectors reads of the disc sectors that hold those 512-byte sectors
// fail, and (as with --unreadable) the items are followed by a line per
// unreadable range the scan met, as the scan mode prints them. With
// --extract every file is read back through the scanner and written under
// DIR at its path. Returns 0 done, 1 a read or write failed, 2 bad args.
int opticalMode(const QStringList& args, std::FILE* out = stdout);

} // namespace scanprobe
