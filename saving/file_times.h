// The modification time a saved file gets back from its found entry.
//
// Entries keep their times in the native form of their file system (FAT and
// exFAT local wall-clock date and time words, NTFS a FILETIME in UTC); each
// engine row knows its own form.
// Linux cannot set a creation time, so only the modification time is
// restored; the last access time is left as the write left it.
#pragma once

#include "found/found_entry_store.h"

#include <QDateTime>
#include <cstdint>
#include <optional>

namespace saving {

// The entry's modification time as a moment, for the family the pass saves
// (FileSystemKind), by the time rule of the family's engine row; nothing when
// the entry holds no usable time or the family has no row.
std::optional<QDateTime> RecoveredModifyTime(const EntryFields& entry, int family);

} // namespace saving
