// Reading a file named by outside input (a saved list, a chosen path) that
// must be a plain file: opened read-only without blocking, so that a FIFO
// never waits for a writer, and checked on the opened descriptor, so that a
// name swapped meanwhile for a FIFO or a device is refused.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

enum class FilePart {
    Whole,   // the whole file; refused when larger than the limit
    Head,    // the first `limit` bytes; refused when the file is shorter
    Tail,    // the last `limit` bytes; refused when the file is shorter
};

struct RegularFileBytes {
    enum class Failure { None, Open, NotRegular, Size, Read };
    QByteArray bytes;
    Failure failure = Failure::None;
    QString error;   // why, when failure is not None
    bool ok() const { return failure == Failure::None; }
};

// The bytes are read into memory with plain reads, never through a map: a
// file cut or rewritten meanwhile gives a short read (Failure::Read) or
// other bytes, never a fault. A file too large for the memory there is
// fails with Failure::Size.
RegularFileBytes readRegularFile(const QString& path, FilePart part, qint64 limit);

// Tests: called with the opened descriptor after its size was taken and
// before its bytes are read, so that a test can change the file under the
// read. Returns the hook it replaces.
using RegularFileOpenedHook = void (*)(int fd);
RegularFileOpenedHook setRegularFileOpenedHook(RegularFileOpenedHook hook);

} // namespace platform
