#include "saving/file_times.h"

#include "core/drive_records.h"
#include "engines/registry/engine_table.h"

#include <QTimeZone>

namespace saving {

std::optional<QDateTime> RecoveredModifyTime(const EntryFields& entry, int family)
{
    // A carved file's date, when its format holds one, is a FILETIME
    // whatever the volume. The same flag on an entry of another file system
    // found inside the volume (it has an origin) keeps that system's times.
    if ((entry.flags & kEntryCarved) && entry.originRef == 0)
        return engines::FiletimeToDateTime(entry.createTime);
    // A CD audio track has no date of its own.
    if (family == kFamilyOptical && (entry.attributes & 0x40))
        return std::nullopt;
    // An HFS file of a disc keeps HFS seconds, a moment counted in UTC (the
    // file list shows it in local time).
    if (family == kFamilyOptical && (entry.kindBits & 0x0F) == 5) {
        const auto seconds = static_cast<std::uint32_t>(entry.modifyTime);
        if (seconds == 0)
            return std::nullopt;
        return QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
    }
    const engines::EngineRow* row = engines::rowForFamily(static_cast<std::uint8_t>(family));
    if (!row || !row->modifyTime)
        return std::nullopt;
    return row->modifyTime(entry.modifyTime, entry.originRef);
}

} // namespace saving
