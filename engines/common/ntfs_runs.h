// NTFS run lists (the mapping pairs of a non-resident attribute) decoded
// into the engine's two entry forms, and the sums and cluster lists built
// from them.
//
// Mapping pairs: header byte h, length width h & 0x0F (1..4), delta width
// h >> 4 (0..4, 0 = sparse run); little-endian fields; the delta is relative
// to the previous run's start and signed. Decoding stops at a 0 header, and
// never reads at or past byte 1024 of the record.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

// One run in the plain form (14 bytes in scan files and reader hand-over).
struct DataRunEntry {
    static constexpr std::size_t kSize = 14;
    std::uint32_t length = 0;   // clusters
    std::uint32_t delta = 0;    // as stored: the low `width` bytes, not sign-extended
    std::uint8_t width = 0;     // 1..4; 0 = sparse
    std::uint8_t mark = 'M';    // 'S' first run of one decode call, 'M' after

    bool sparse() const { return width == 0; }
    bool operator==(const DataRunEntry&) const = default;
};

// One run in the form used for compressed files (12 bytes).
struct CompressedRunEntry {
    static constexpr std::size_t kSize = 12;
    std::uint32_t length = 0;
    std::uint32_t delta = 0;
    std::uint8_t width = 0;
    std::uint8_t mark = 'M';
    std::uint8_t unitData = 0;   // 1: clusters of a compressed unit, or filler of a unit when delta is 0
    std::uint8_t sparse = 0;     // 1: a run of zeros

    bool operator==(const CompressedRunEntry&) const = default;
};

QByteArray encodeRuns(const std::vector<DataRunEntry>& runs);
QByteArray encodeRuns(const std::vector<CompressedRunEntry>& runs);
std::vector<DataRunEntry> decodeDataRuns(const QByteArray& bytes);

// The delta sign-extended from its width.
std::int64_t signedDelta(std::uint32_t delta, std::uint8_t width);

// Decodes the run list at `position` of a 1024-byte record, appending to
// `runs`; `position` moves past the runs decoded. Returns the sector total
// (clusters x sectorsPerCluster) of the runs this call added. On a malformed
// header or a run list that runs past the record, a non-append call drops
// everything it decoded (and returns 0); an append call keeps it.
std::uint64_t DecodeRunList(const std::uint8_t* record, std::uint16_t& position, std::vector<DataRunEntry>& runs,
                            bool append, std::uint32_t sectorsPerCluster);

// The same into the compressed form, with the compression-unit split rules
// (units of 16 clusters).
std::uint64_t DecodeCompressedRunList(const std::uint8_t* record, std::uint16_t& position,
                                      std::vector<CompressedRunEntry>& runs, bool append,
                                      std::uint32_t sectorsPerCluster);

// Total clusters of the run list at `position`, or 0 when the list is empty,
// malformed, sparse, starts at 1025 or beyond, or runs past the record.
// firstCluster is the stored delta of the first run whose delta is not 0.
std::uint32_t SumDataRuns(const std::uint8_t* record, std::uint16_t& position, std::uint32_t& firstCluster);

// A run with its absolute first cluster, for readers.
struct ClusterExtent {
    std::uint64_t lcn = 0;       // first cluster (unused for sparse runs)
    std::uint32_t length = 0;    // clusters
    bool sparse = false;
};
// Absolute extents of plain runs: 'S' restarts the cluster accumulator.
std::vector<ClusterExtent> resolveExtents(const std::vector<DataRunEntry>& runs);

// Free-cluster range: clusters start .. start + count - 1.
struct ClusterRange {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};
// The clusters that hold a carved file of `length` bytes starting at
// startCluster: consecutive clusters without ranges; with ranges, the free
// clusters from startCluster on up to the volume's last cluster.
std::vector<std::uint32_t> BuildCarvedClusterList(std::uint32_t startCluster, std::uint64_t length,
                                                  std::uint32_t sectorsPerCluster,
                                                  const std::vector<ClusterRange>& ranges,
                                                  std::uint64_t volumeSectorCount);
