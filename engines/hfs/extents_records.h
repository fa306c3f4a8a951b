// Records of the extents-overflow B-tree, HFS+ / HFSX and classic HFS.
//
// A key names a file (its catalog node ID), a fork (0x00 data, 0xFF
// resource) and the fork's first allocation block that the record covers;
// leaf records carry the fork's next extents (8 in HFS+, 3 in classic HFS),
// index records the number of a child node. Every reader checks each field
// against the node's end: a record that does not fit reads as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hfs {

// One run of a fork: `blockCount` allocation blocks from `startBlock`.
struct BlockExtent {
    std::uint32_t startBlock = 0;
    std::uint32_t blockCount = 0;
    bool operator==(const BlockExtent&) const = default;
};
using ExtentList = std::vector<BlockExtent>;

constexpr std::uint8_t kDataFork = 0x00;
constexpr std::uint8_t kResourceFork = 0xFF;
constexpr std::uint32_t kExtentsFileId = 3;
constexpr std::uint32_t kCatalogFileId = 4;
constexpr std::uint32_t kAllocationFileId = 6;

// The key of one extents record.
struct ExtentKey {
    bool present = false;      // the key lies inside the node
    std::uint8_t forkType = 0;
    std::uint32_t fileId = 0;
    std::uint32_t startBlock = 0;
    // Order of the tree: file, then fork, then start block.
    bool sameFork(std::uint32_t id, std::uint8_t fork) const { return present && fileId == id && forkType == fork; }
};

// The layout of one of the two formats.
struct ExtentsFormat {
    bool classic = false;
    std::size_t keyBytes() const { return classic ? 8 : 12; }
    int extentsPerRecord() const { return classic ? 3 : 8; }
    std::size_t descriptorBytes() const { return classic ? 4 : 8; }
    std::size_t leafRecordBytes() const { return keyBytes() + descriptorBytes() * static_cast<std::size_t>(extentsPerRecord()); }
};

// The file ID of the record at `offset`: 0 when it does not lie inside the
// node (no real file has ID 0).
std::uint32_t RecordFileId(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format);
// The whole key at `offset`.
ExtentKey ReadExtentKey(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format);
// The extent descriptors of the leaf record at `offset`, in order (empty
// ones included); false when the record does not fit in the node.
bool ReadLeafExtents(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format,
                     BlockExtent* out /* extentsPerRecord() entries */);
// The child node number of the index record at `offset`; false when it does
// not fit in the node.
bool ReadIndexChild(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format,
                    std::uint32_t& child);

// Key order of the extents tree on (file, fork): -1, 0 or 1.
inline int CompareFileFork(std::uint32_t fileA, std::uint8_t forkA, std::uint32_t fileB, std::uint8_t forkB)
{
    if (fileA != fileB)
        return fileA < fileB ? -1 : 1;
    if (forkA != forkB)
        return forkA < forkB ? -1 : 1;
    return 0;
}

} // namespace hfs
