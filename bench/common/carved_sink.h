// The sink the deep-scan benchmarks give an engine: it counts every entry
// and keeps the carved files, to be read back after the timed scan.
#pragma once

#include "engines/common/found_entry.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace bench {

class CarvedSink : public FoundEntrySink {
public:
    std::vector<FoundEntryRecord> carved;
    std::size_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& record, const QString&, int) override
    {
        ++entries;
        if ((record.flags & kEntryCarved) && !record.isFolder())
            carved.push_back(record);
    }
};

} // namespace bench
