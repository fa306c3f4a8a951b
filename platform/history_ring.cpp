/*
 * Stores remembered paths in the user settings: adding reads the size and counter, picks a slot,
 * writes entry, size and counter, then syncs; listing needs the size alone.
 */
#include "platform/history_ring.h"

#include "platform/settings_store.h"

#include <algorithm>

namespace platform {

void RememberInHistoryRing(const QString& arrayName, const QString& countKey, const QString& path)
{
    SettingsStore& s = settings();
    const int count = s.userValue(countKey, 0).toInt();
    const QString sizeKey = arrayName + QStringLiteral("/size");
    int size = s.userValue(sizeKey, 0).toInt();
    int index = 0;   // 0-based array index
    if (size > kHistoryRingSize - 1) {
        // With size 10 and count 23 the path goes to index 3, key number 4. A negative count can
        // give a negative remainder, which becomes 0.
        index = count % kHistoryRingSize;
        if (index < 0)
            index = 0;
        size = kHistoryRingSize;
    } else {
        index = std::max(size, 0);
        size = index + 1;
    }
    s.setUserValue(QStringLiteral("%1/%2/%1").arg(arrayName).arg(index + 1), path);
    s.setUserValue(sizeKey, size);
    s.setUserValue(countKey, count + 1);
    s.sync();
}

QStringList HistoryRingPaths(const QString& arrayName, int maxEntries)
{
    const SettingsStore& s = settings();
    // Bounds a stored size that is negative or too large; maxEntries must not be negative, as
    // std::clamp needs low <= high.
    const int n = std::clamp(s.userValue(arrayName + QStringLiteral("/size"), 0).toInt(), 0, maxEntries);
    QStringList paths;
    for (int i = 1; i <= n; ++i)
        paths << s.userValue(QStringLiteral("%1/%2/%1").arg(arrayName).arg(i)).toString();
    return paths;
}

} // namespace platform
