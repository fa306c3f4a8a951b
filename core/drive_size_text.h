// Size texts of the drive list: a sector or byte count as "%.2f GB",
// "%.2f MB" or "%.2f KB" (rounded to two decimals), as every drive-listing
// page shows it, and the cut-not-rounded variant the image volumes use.
#pragma once

#include <QString>
#include <cstdint>

namespace drivetext {

// Bytes from 2^30 as GB, from 2^20 as MB, below as KB, printed with "%.2f".
QString sizeTextOfBytes(std::uint64_t bytes);
// The same for a count of 512-byte sectors.
QString sizeTextOfSectors(std::uint64_t sectors);
// A number with at most two decimals, cut (not rounded), and " GB" from
// 2^30 bytes, " MB" from 2^20, " KB" below; 0 bytes give "0 KB".
QString byteSizeText(std::uint64_t bytes);

} // namespace drivetext
