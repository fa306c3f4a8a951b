// libFuzzer target: the ext reading layer over a whole volume. The superblock
// check and the search for a backup, the group-descriptor reader, inode
// location and acceptance, extent nodes (depth, counts, loops), block maps
// with their indirect blocks, inline data with its extended attribute, and
// the guessed maps of deleted files. The input is a sparse volume (see
// engines/common/fuzz/memory_volume.h); seeds are small volumes made by
// mke2fs -d (scripts/test).
#include "core/drive_records.h"
#include "engines/common/fuzz/memory_volume.h"
#include "engines/ext/ext_volume.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzvolume::SparseSource& source = fuzzvolume::sparseSource();
    source.view(data, size);
    fuzzvolume::presentVolume(source.sectorCount(), kFsRaw, kFamilyExt);

    ExtVolume volume;
    ExtSource s;
    s.driveNumber = 0;
    s.sectorCount = source.sectorCount();
    // A second superblock place, as the lost-volume search records one.
    s.alternativeSuperblockSector = size > 8 ? data[4] * 2u : 0;
    volume.AttachSource(s);
    ExtSearchHooks hooks;
    hooks.stop = [] { return false; };
    if (volume.ReadExtSuperblock(hooks)) {
        volume.ComputeGeometry();
        if (volume.ReadGroupDescriptors() != 0) {
            const std::uint32_t last = std::min<std::uint32_t>(volume.inodeCount(), 192);
            for (std::uint32_t n = 1; n <= last; ++n) {
                const std::optional<ext::Inode> inode = volume.ReadInode(n);
                const ExtFileMap map = volume.GetFileExtents(n);
                if (inode && !inode->hasInlineData() && n % 16 == 0) {
                    // The guessed map of a deleted file at the inode's first block.
                    const std::uint64_t start = map.runs.empty() ? inode->block(0) : map.runs.front().startBlock;
                    (void)volume.GetBlockMapRuns(inode->size(), start);
                }
            }
        }
    }
    fuzzvolume::releaseVolume();
    return 0;
}
