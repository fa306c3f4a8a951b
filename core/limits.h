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
// Partition tables (MBR and extended boot records) one walk reads in all;
// bounds a crafted chain whose tables branch into many distinct sectors.
constexpr std::uint32_t kMaxPartitionTables = 256;
// Partition-entry sectors of a GPT examined (sectors 2..62).
constexpr std::uint64_t kGptLastEntrySector = 62;
// Apple partition map entries examined.
constexpr std::uint32_t kMaxApplePartitionEntries = 256;

// Signature carving: the furthest a structure walk of one carved file may go
// from the file's first byte (marker, chunk and block chains read from disk).
constexpr std::uint64_t kMaxCarveWalkBytes = 1024ull * 1024 * 1024;
// Largest read window a carve routine asks for in one transfer.
constexpr std::uint32_t kMaxCarveWindowBytes = 1024 * 1024;

} // namespace limits
