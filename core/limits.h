// Every cap on counts, depths and sizes taken from disks, images, scan files
// and signature files lives here, so that all engines bound the same things
// the same way and each cap has one crafted-input test.
#pragma once

#include <cstdint>

namespace limits {

constexpr std::uint32_t kSectorSize = 512;
// Largest single transfer through the sector entry point.
constexpr std::uint64_t kMaxTransferBytes = 64ull * 1024 * 1024;
// Nested extended partitions followed before a walk gives up.
constexpr int kMaxPartitionTableDepth = 128;
// Apple partition map entries examined.
constexpr std::uint32_t kMaxApplePartitionEntries = 256;

// FAT: sectors of one FAT32 allocation table (2^28 entries of 4 bytes); a
// boot sector claiming more is not plausible.
constexpr std::uint32_t kMaxFat32SectorsPerFat = 2u * 1024 * 1024;
// FAT: nesting of folders walked below the root; deeper folders are listed
// but not entered.
constexpr int kMaxFatFolderDepth = 1024;
// FAT: ".." steps climbed from a chosen folder towards the root.
constexpr int kMaxFatClimbSteps = 254;

} // namespace limits
