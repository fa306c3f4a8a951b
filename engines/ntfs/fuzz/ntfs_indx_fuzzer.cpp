// libFuzzer target: the INDX-record parser of the directory walk (update
// sequence, first-entry offset, entry lengths, names). The first input byte
// picks the record size (512 bytes to 64 KiB) and whether POSIX names are
// kept; the rest is the record, zero-padded to its size. Seeds are the INDX
// records of mkntfs volumes with many files (scripts/test).
#include "engines/ntfs/ntfs_index.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint32_t recordBytes = 512u << (data[0] & 7);
    const bool posixNames = (data[0] & 8) != 0;
    static std::vector<std::uint8_t> record(65536);
    const std::size_t body = std::min<std::size_t>(size - 1, recordBytes);
    std::memcpy(record.data(), data + 1, body);
    std::memset(record.data() + body, 0, recordBytes - body);

    std::vector<ntfs::IndexEntry> entries;
    ntfs::ParseIndexRecord(record.data(), recordBytes, entries, posixNames);
    // Each entry takes at least 0x52 bytes and a name of 8-bit length.
    if (entries.size() > recordBytes / 0x52)
        __builtin_trap();
    for (const ntfs::IndexEntry& e : entries)
        if (e.name.size() > 255)
            __builtin_trap();
    return 0;
}
