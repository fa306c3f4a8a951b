#include "saving/file_times.h"

#include "found/found_entry.h"
#include "engines/registry/engine_table.h"

namespace saving {

std::optional<QDateTime> RecoveredModifyTime(const EntryFields& entry, int family)
{
    // A carved file's date, when its format holds one, is a FILETIME
    // whatever the volume. The same flag on an entry of another file system
    // found inside the volume (it has an origin) keeps that system's times.
    if ((entry.flags & kEntryCarved) && entry.originRef == 0)
        return engines::FiletimeToDateTime(entry.createTime);
    const engines::EngineRow* row = engines::rowForFamily(static_cast<std::uint8_t>(family));
    if (row && row->entryModifyTime)
        return row->entryModifyTime(entry.modifyTime, entry.attributes, entry.kindBits);
    if (!row || !row->modifyTime)
        return std::nullopt;
    return row->modifyTime(entry.modifyTime, entry.originRef);
}

} // namespace saving
