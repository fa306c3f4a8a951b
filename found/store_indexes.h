// The found-entry store's key -> newest-entry heads, kept out of its public
// header (only the store's own sources include this one).
#pragma once

#include "found/flat_index.h"
#include "found/found_entry_store.h"
#include "found/id_index.h"

struct FoundEntryStore::Indexes {
    IdIndex extrasOf;   // entry number -> 1-based index into m_extras
    IdIndex idHead;
    IdIndex childHead;
    FlatIndex<std::uint32_t> typeFolderHead;
    FlatIndex<std::uint32_t> viewChildHead;   // records of the file-type view, by their parent there
    // ParentIdByStartLocation is read only by the FAT scanner's renames:
    // it is brought up to date when read, not on every add.
    FlatIndex<std::uint64_t> startHead;
    IdIndex treeNodeById;

    void clear()
    {
        extrasOf.clear();
        idHead.clear();
        childHead.clear();
        typeFolderHead.clear();
        viewChildHead.clear();
        startHead.clear();
        treeNodeById.clear();
    }
};
