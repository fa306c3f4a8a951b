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

} // namespace limits

namespace limits {
// Entries of one result in the found-entry store (entries are numbered with
// 32 bits); adds beyond it store nothing.
constexpr std::uint32_t kMaxFoundEntries = 0xFFFFFF00u;
} // namespace limits
