// Names from a scanned disk turned into names that are safe to create below
// the destination: one path component, never "." or "..", no separators, no
// control characters, at most 255 bytes in UTF-8.
#pragma once

#include <QString>
#include <cstdint>

namespace saving {

// Longest file name Linux accepts, in bytes.
constexpr int kMaxNameBytes = 255;

// Which names the destination's file system takes.
enum class NameRule {
    Linux,     // any byte but "/" and NUL
    Windows,   // FAT, exFAT and NTFS: no : * ? " < > | and no trailing dot or space
};

// A found name as one path component. "/", "\\", NUL and control characters
// become "_"; an empty name, "." and ".." become the entry's id in decimal;
// a name too long for the file system is shortened, its suffix kept. With
// the Windows rule, then, each of : * ? " < > | and each trailing dot and
// space becomes "_".
QString SafeComponentName(const QString& name, std::uint32_t id, NameRule rule = NameRule::Linux);

// Whether a file system of this type (as the mount table names it) takes
// only names of the Windows rule: vfat, msdos, exfat, ntfs, ntfs3, fuseblk.
bool TakesWindowsNamesOnly(const QString& fsType);

// `name` cut to at most `maxBytes` UTF-8 bytes; the suffix (from the last
// ".", when it is short) is kept and surrogate pairs are never split.
QString FitNameBytes(const QString& name, int maxBytes = kMaxNameBytes);

// The rename proposal "Copy<n>_<name>", shortened to fit.
QString CopyName(int n, const QString& name);

} // namespace saving
