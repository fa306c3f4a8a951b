// Reads fuzzed bytes as a scan-information file: the header, the source
// block, every family's tables, the drive-list records and the entry stream.
// A file that reads back is written again and must read back the same,
// unreadable ranges included.
#include "engines/common/scan_info_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)scaninfo::recogniseScanInfo(bytes);
    const auto read = scaninfo::readScanInfo(bytes);
    if (!read.file)
        return 0;
    const auto written = scaninfo::encodeScanInfo(*read.file);
    if (!written.ok())
        return 0;
    const auto again = scaninfo::readScanInfo(written.bytes);
    if (!again.file || again.file->entries != read.file->entries || again.file->tables != read.file->tables ||
        !(again.file->unreadable == read.file->unreadable))
        std::abort();
    return 0;
}
