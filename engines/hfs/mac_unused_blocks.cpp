// The unused-block search of the deep scan: the allocation bitmap's free
// runs become FreeExtents. HFS+ and HFSX keep the bitmap in the allocation
// file, classic HFS in the volume bitmap after the master directory block.
#include "engines/hfs/mac_file_sys.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kSector = 512;
// Bitmap reads are at most this long (an allocation block may be larger).
constexpr std::uint32_t kBitmapChunk = 1u << 20;

template <typename T>
T hostValue(const std::uint8_t* p)
{
    T v{};
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void MacFileSys::SearchUnusedBlocks()
{
    FreeBitCount = 0;
    FreeExtents.clear();
    if (BlockSize < kSector || SectorsPerBlock == 0)
        return;
    // The kept header is in host order: total and free blocks at 44 and 48,
    // the allocation file's fork data at 112 (its block count at 124, the
    // extents from 128).
    const std::uint8_t* h = VolumeHeader.data();
    const std::uint32_t totalBlocks = hostValue<std::uint32_t>(h + 44);
    const std::uint32_t freeBlocks = hostValue<std::uint32_t>(h + 48);
    const std::uint32_t forkBlocks = hostValue<std::uint32_t>(h + 124);
    hfs::ExtentList extents;
    std::uint64_t listed = 0;
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t start = hostValue<std::uint32_t>(h + 128 + 8 * i);
        const std::uint32_t count = hostValue<std::uint32_t>(h + 132 + 8 * i);
        if (start == 0 && count == 0)
            break;
        extents.push_back({start, count});
        listed += count;
    }
    if (forkBlocks > listed)
        SearchExtentsNode(hfs::kAllocationFileId, hfs::kDataFork, 0, extents);

    const std::uint32_t chunk = std::min(BlockSize, kBitmapChunk);
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(chunk);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::uint64_t progressMax = 0;
    for (const hfs::BlockExtent& e : extents)
        progressMax += e.startBlock ? e.blockCount : 0;
    BeginProgressPass(static_cast<ulong>(progressMax));
    Q_EMIT ProcessInfo(trEngine("Searching Unused Blocks..."));

    hfs::FreeBitScan scan(freeBlocks, totalBlocks, SectorsPerBlock, VolumeStartSector, FreeExtents);
    const auto stop = [] { return StopRequested(); };
    std::uint64_t bitsBefore = 0;   // bits of the file before the current block
    std::uint64_t blocksRead = 0;
    const std::uint64_t bitsPerBlock = static_cast<std::uint64_t>(BlockSize) * 8;
    for (const hfs::BlockExtent& e : extents) {
        if (e.startBlock == 0 || e.blockCount == 0) {
            bitsBefore += static_cast<std::uint64_t>(e.blockCount) * bitsPerBlock;
            continue;
        }
        for (std::uint32_t b = 0; b < e.blockCount; ++b, bitsBefore += bitsPerBlock) {
            // Bits past the volume's blocks describe nothing: a damaged
            // extent cannot make the search read on.
            if (scan.ended() || StopRequested() || bitsBefore >= totalBlocks)
                break;
            if (++blocksRead % 1024 == 0)
                Q_EMIT SetProgressValue(static_cast<ulong>(blocksRead));
            const std::uint64_t sector = BlockSector(e.startBlock) + static_cast<std::uint64_t>(b) * SectorsPerBlock;
            for (std::uint32_t at = 0; at < BlockSize && !scan.ended(); at += chunk) {
                const std::uint32_t bytes = std::min(chunk, BlockSize - at);
                if (!ReadAbsoluteSectors(sector + at / kSector, bytes / kSector, buffer.data())) {
                    scan.gap(bitsBefore + 8ull * at);   // skipped; its bits keep their numbers
                    continue;
                }
                scan.feedBytes(buffer.data(), bytes, bitsBefore + 8ull * at, stop);
            }
        }
        if (scan.ended() || StopRequested() || bitsBefore >= totalBlocks)
            break;
    }
    FreeBitCount = scan.freeBits();
}

void MacFileSys::SearchUnusedBlocksHfs()
{
    FreeBitCount = 0;
    FreeExtents.clear();
    if (SectorsPerBlock == 0)
        return;
    // The kept master directory block is in host order: drVBMSt at 14,
    // drNmAlBlks at 18, drFreeBks at 34.
    const std::uint8_t* m = MasterDirectoryBlock.data();
    const std::uint16_t bitmapStart = hostValue<std::uint16_t>(m + 14);
    const std::uint16_t totalBlocks = hostValue<std::uint16_t>(m + 18);
    const std::uint16_t freeBlocks = hostValue<std::uint16_t>(m + 34);
    const std::uint32_t sectors = ((totalBlocks + 7u) / 8u + kSector - 1) / kSector;
    hfs::FreeBitScan scan(freeBlocks, totalBlocks, SectorsPerBlock, BlockSector(0), FreeExtents);
    const auto stop = [] { return StopRequested(); };
    std::uint8_t sector[kSector];
    for (std::uint32_t i = 0; i < sectors && !scan.ended() && !StopRequested(); ++i) {
        if (!ReadAbsoluteSectors(HfsStartSector + bitmapStart + i, 1, sector)) {
            scan.gap(8ull * kSector * i);
            continue;
        }
        scan.feedBytes(sector, kSector, 8ull * kSector * i, stop);
    }
    FreeBitCount = scan.freeBits();
}
