// Names from a scanned disk turned into names that are safe to create below
// the destination: one path component, never "." or "..", no separators, no
// control characters, at most 255 bytes in UTF-8.
#pragma once

#include <QString>
#include <cstdint>

namespace saving {

// Longest file name Linux accepts, in bytes.
constexpr int kMaxNameBytes = 255;

// A found name as one path component. "/", "\\", NUL and control characters
// become "_"; an empty name, "." and ".." become the entry's id in decimal;
// a name too long for the file system is shortened, its suffix kept.
QString SafeComponentName(const QString& name, std::uint32_t id);

// `name` cut to at most `maxBytes` UTF-8 bytes; the suffix (from the last
// ".", when it is short) is kept and surrogate pairs are never split.
QString FitNameBytes(const QString& name, int maxBytes = kMaxNameBytes);

// The rename proposal "Copy<n>_<name>", shortened to fit.
QString CopyName(int n, const QString& name);

} // namespace saving
