// Pieces of the HFS deep scan that work on bytes already read: the scan of
// an allocation bitmap for free runs, the checks that tell an extents-
// overflow leaf or a catalog leaf among arbitrary sectors, and the ordering
// of the extents leaves found.
//
// Nothing here reads a disk; the engine (mac_unused_blocks.cpp,
// mac_found_nodes.cpp) does the reading, and the fuzz target drives the
// checkers directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hfs {

// A run of free allocation blocks as absolute sectors: `first` is the
// run's first sector, `end` the first sector of the block after the run
// (not part of it). A sector s is free when first <= s < end.
struct FreeExtent {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    bool operator==(const FreeExtent&) const = default;
};

// The bit scan of an allocation bitmap (1 = in use, block 0 in the most
// significant bit of the first byte). It ends when the free bits counted
// reach the volume's free-block count or when the bits seen reach its block
// count; the run open then ends before the block of that last bit. A run
// still open when the bitmap ends without either is dropped by the caller
// (it simply stops feeding). Runs of no block are never appended.
class FreeBitScan {
public:
    FreeBitScan(std::uint64_t freeBlocks, std::uint64_t totalBlocks, std::uint32_t sectorsPerBlock,
                std::uint64_t baseSector, std::vector<FreeExtent>& out)
        : m_freeBlocks(freeBlocks), m_totalBlocks(totalBlocks), m_sectorsPerBlock(sectorsPerBlock),
          m_base(baseSector), m_out(out)
    {
    }
    // Feeds one bit with its number in the whole bitmap; true when the scan ended.
    bool feedBit(bool inUse, std::uint64_t bitNumber);
    // Feeds the bits of `bytes` bytes whose first bit has number
    // `firstBit`; true when the scan ended. `stop` is polled per byte.
    bool feedBytes(const std::uint8_t* bytes, std::size_t count, std::uint64_t firstBit,
                   const std::function<bool()>& stop = {});
    // Bits from `bitNumber` could not be read: an open run ends before them
    // (an unread block is never taken as free).
    void gap(std::uint64_t bitNumber);
    bool ended() const { return m_ended; }
    std::uint64_t freeBits() const { return m_freeBits; }

private:
    void append(std::uint64_t endBit);

    std::uint64_t m_freeBlocks;
    std::uint64_t m_totalBlocks;
    std::uint32_t m_sectorsPerBlock;
    std::uint64_t m_base;
    std::vector<FreeExtent>& m_out;
    bool m_runOpen = false;
    std::uint64_t m_runStart = 0;
    std::uint64_t m_freeBits = 0;
    std::uint64_t m_bitsSeen = 0;
    bool m_ended = false;
};

// The longest HFS+ catalog leaf record: a file record with a name of 255
// units (key length 2 + 6 + 2 x 255, then the 248-byte file record).
constexpr std::uint32_t kMaxCatalogLeafRecord = 8 + 2 * 255 + 248;

// True when `node` (`nodeSize` bytes) is an HFS+ extents-overflow leaf:
// records of exactly 76 bytes with 10-byte keys, an even and ascending
// offset table, and descriptors that fit a volume of `volumeBlocks` blocks.
// The links are reported whenever the node holds a descriptor.
bool CheckExtentsNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint64_t volumeBlocks,
                      std::uint32_t& backLink, std::uint32_t& forwardLink);

// Kinds of catalog leaf CheckCatalogNode reports.
constexpr std::uint8_t kCatalogKindPlus = 7;
constexpr std::uint8_t kCatalogKindClassic = 8;
constexpr std::uint8_t kCatalogKindUndecided = 2;

// True when `node` is a catalog leaf of HFS+ or classic HFS; `kind` tells
// which key form most of its records have (kCatalogKindUndecided on a tie).
bool CheckCatalogNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint8_t& kind);

// An extents-overflow leaf the sector scan found.
struct ExtentsNodeRecord {
    static constexpr std::uint32_t kUnordered = 10000000;
    std::uint64_t firstSector = 0;   // absolute
    std::uint32_t backLink = 0;
    std::uint32_t forwardLink = 0;
    std::uint32_t order = kUnordered;
};

// By back link, ascending; records of equal back links keep their order.
void SortExtentsNodes(std::vector<ExtentsNodeRecord>& nodes);
// After the sort: when the first record has back link 0, the records are
// put in the order of the chain of forward links from it (`nodeSector`
// gives the absolute sector of a node number, 0 when there is none), the
// records off the chain after them in list order. Otherwise nothing changes.
void ChainExtentsNodes(std::vector<ExtentsNodeRecord>& nodes,
                       const std::function<std::uint64_t(std::uint32_t node)>& nodeSector);

} // namespace hfs
