// The records of the file-type view's groups and type folders. They are not
// entries of the result: they let the marking code and the lists handle
// groups and type folders like folders, through the same indexes.
#include "found/found_entry_store.h"
#include "found/store_indexes.h"

#include "found/entry_names.h"

FoundEntryHandle* FoundEntryStore::AddTypeViewRecord(const FoundEntryRecord& record, const QString& name)
{
    std::lock_guard lock(m_mutex);
    FoundEntryHandle* h = newEntry(record, entrynames::settleName(name, record.id));
    if (!h)
        return nullptr;
    index(*h, FoundEntryHandle::kInIds | FoundEntryHandle::kInViewChildren);
    return h;
}

bool FoundEntryStore::RetagRootForTypeView(std::uint32_t rootId)
{
    std::lock_guard lock(m_mutex);
    // The newest tree child of parent 0 is the result's root.
    for (std::uint32_t n = m_ix->childHead.get(0); n; n = at(n).m_nextSibling) {
        FoundEntryHandle& h = at(n);
        if (h.record.parentId != 0)
            continue;
        // Only the handle copy changes; the root stays indexed as it was
        // entered.
        h.record.id = rootId;
        h.record.typeFolderId = 0;
        h.record.typeMark = kMarked;
        return true;
    }
    return false;
}
