// The remembered-path lists of the user settings: the saved scans, the
// saved lost-volume searches and the images made. Each is a settings array
// ("<name>/<n>/<name>", n from 1, with "<name>/size") of at most ten paths
// and a counter of every path ever added ("<name>Count"): the first ten
// fill indexes 0 to 9 in order, after that the path added as number c
// (counted from 0) replaces index c mod 10 and the size stays 10.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

inline constexpr int kHistoryRingSize = 10;

// Adds `path` to the list `arrayName` whose counter is `countKey`.
void RememberInHistoryRing(const QString& arrayName, const QString& countKey, const QString& path);

// The paths of the list `arrayName` in index order (which, once the list has
// wrapped, is not the order of adding); at most `maxEntries`.
QStringList HistoryRingPaths(const QString& arrayName, int maxEntries = kHistoryRingSize);

} // namespace platform
