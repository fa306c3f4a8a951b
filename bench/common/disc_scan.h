// The data-disc scan of the disc in the current optical drive into a
// found-entry store, as the quick-scan benchmarks time it (programs that
// link engines_optical and found_store).
#pragma once

#include "engines/optical/cd_filesys.h"
#include "found/found_entry_store.h"

namespace bench {

inline bool discScanInto(FoundEntryStore& store)
{
    CDFilesys scanner;
    scanner.setSink(&store);
    scanner.Init();
    scanner.AttachSource(false);
    scanner.QuickScan();
    return true;
}

} // namespace bench
