// Directory-index records: the names an INDX record (an INDEX_ALLOCATION
// node) or an INDEX_ROOT holds, as the directory walk reads them.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace ntfs {

// One name of a directory index.
struct IndexEntry {
    std::uint32_t record = 0;
    std::uint16_t sequence = 0;   // the record's sequence number the reference carries
    std::uint32_t parent = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint64_t size = 0;
    bool folder = false;
    std::uint8_t flags = 0;
    QString name;
};

// One INDX record of `recordBytes` (a multiple of 512): false when it lacks
// its "INDX" signature. Otherwise its sector ends are restored from the
// update sequence (in place) and the Win32 names of its entries (with
// `posixNames` the POSIX names too) are appended to `out`. Every offset and
// length read from the record is checked against `recordBytes`.
bool ParseIndexRecord(std::uint8_t* record, std::uint32_t recordBytes, std::vector<IndexEntry>& out,
                      bool posixNames);

} // namespace ntfs
