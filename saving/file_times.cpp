#include "saving/file_times.h"

#include "engines/registry/engine_table.h"

namespace saving {

std::optional<QDateTime> RecoveredModifyTime(const EntryFields& entry, int family)
{
    // A carved file's date, when its format holds one, is a FILETIME
    // whatever the volume.
    if (entry.flags & kEntryCarved)
        return engines::FiletimeToDateTime(entry.createTime);
    const engines::EngineRow* row = engines::rowForFamily(static_cast<std::uint8_t>(family));
    if (!row || !row->modifyTime)
        return std::nullopt;
    return row->modifyTime(entry.modifyTime, entry.originRef);
}

} // namespace saving
