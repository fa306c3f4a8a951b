// MacFileSys: the three searches of the extents-overflow B-tree.
//
// Every search keeps its own node buffer and its own result list, and bounds
// what it follows: a descent goes no deeper than the tree's depth and reads
// no node twice, and a walk along forward links stops at a node already
// walked.
#include "engines/hfs/mac_file_sys.h"

#include "core/hfs_headers.h"
#include "core/limits.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSector = 512;
// The first two searches read records as kPlus, with room for eight extents each.
// SearchExtentsFile reads them as kClassic, with room for three. A key or record must be parsed
// with the format of its own tree.
const hfs::ExtentsFormat kPlus{false};
const hfs::ExtentsFormat kClassic{true};

// Both fields must be zero. Such a descriptor marks the end of a fork's extents, and all three
// searches stop at it without storing it.
bool emptyDescriptor(const hfs::BlockExtent& e) { return e.startBlock == 0 && e.blockCount == 0; }

// Records a node can hold (table slots between the descriptor and its end).
std::uint32_t recordCount(const hfs::NodeDescriptor& d, std::size_t nodeSize)
{
    // The count comes from the disk, so it is capped by the two-byte slots that fit: with HFS's
    // 14-byte descriptor a 512-byte node gives at most (512 - 14) / 2 = 249. The node must be
    // larger than its descriptor or the subtraction wraps; callers pass sizes that NodeSizeValid
    // accepted.
    return std::min<std::uint32_t>(d.numRecords, static_cast<std::uint32_t>((nodeSize - hfs::kNodeDescriptorSize) / 2));
}

} // namespace

// State of one SearchExtentsNode call, shared by reference through the whole recursion. startSize
// is the length of the caller's list on entry, so extents already in it are not mistaken for finds
// of this search.
struct MacFileSys::Descent {
    std::unordered_set<std::uint64_t> visited;
    std::uint32_t depthLimit = limits::kMaxHfsBTreeDepth;
    std::size_t startSize = 0;
};

bool MacFileSys::nodeSectorUsable(std::uint64_t sector) const
{
    // The sector counts from the start of the source, not of the volume, hence the added
    // VolumeStartSector.
    return sector != 0 && sector <= VolumeStartSector + VolumeSectorCount;
}

bool MacFileSys::readExtentsNode(std::uint64_t sector, std::vector<std::uint8_t>& node, int attempts)
{
    if (!hfs::NodeSizeValid(ExtentsNodeSize) || !nodeSectorUsable(sector))
        return false;
    node.resize(ExtentsNodeSize);
    // The length is passed in sectors: a 4096-byte node is 8 of them. After a failure the buffer's
    // contents must not be used.
    return ReadSourceAttempts(sector, node.data(), ExtentsNodeSize / kSector, attempts);
}

// Appends the fork's extents to `out`, starting at nodeSector, or at the root when that is 0. True
// means the end of the fork's list was seen; false can still leave extents in `out`, for instance
// when the last record was full.
bool MacFileSys::SearchExtentsNode(std::uint32_t fileId, std::uint8_t forkType, std::uint64_t nodeSector,
                                   hfs::ExtentList& out)
{
    // Root 0 is the header node: the tree is empty.
    if (!hfs::NodeSizeValid(ExtentsNodeSize) || (nodeSector == 0 && ExtentsRootNode == 0))
        return false;
    Descent state;
    // A recorded depth of 0, or one not below the limit, is ignored. The starting node counts as
    // depth 1, so a recorded depth of 2 allows that node and its children and nothing deeper.
    if (ExtentsTreeDepth >= 1 && ExtentsTreeDepth < state.depthLimit)
        state.depthLimit = ExtentsTreeDepth;
    state.startSize = out.size();
    return searchNode(fileId, forkType, nodeSector ? nodeSector : ExtentsRootSector, 1, state, out);
}

// Depth-first search. True ends the loops of all levels above; false sends the parent on to its
// next child, which is how a fork that runs over into another leaf is collected in key order.
bool MacFileSys::searchNode(std::uint32_t fileId, std::uint8_t forkType, std::uint64_t sector, std::uint32_t depth,
                            Descent& state, hfs::ExtentList& out)
{
    // The sector is marked before it is read, so a damaged index that points back to an ancestor
    // cannot recurse endlessly, and an unreadable node is not tried again.
    if (StopRequested() || depth > state.depthLimit || !state.visited.insert(sector).second)
        return false;
    // Each level needs its own buffer: the loop over an index node goes on reading its records
    // after the recursive call returns.
    std::vector<std::uint8_t> node;
    if (!readExtentsNode(sector, node))
        return false;
    const std::size_t size = node.size();
    const std::uint8_t* p = node.data();
    const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(p);
    const std::uint32_t records = recordCount(d, size);

    if (d.isLeaf()) {
        hfs::BlockExtent extents[8];
        for (std::uint32_t i = 0; i < records; ++i) {
            const int offset = hfs::RecordOffset(p, size, i);
            if (offset < 0)
                break;
            const std::uint32_t id = hfs::RecordFileId(p, size, offset, kPlus);
            if (id != fileId) {
                // Past the fork's records once some were taken.
                if (out.size() > state.startSize)
                    return true;
                continue;
            }
            const hfs::ExtentKey key = hfs::ReadExtentKey(p, size, offset, kPlus);
            // The file's other fork shares its id, so its records are skipped here and do not end
            // the search as another file's id may.
            if (!key.sameFork(fileId, forkType) || !hfs::ReadLeafExtents(p, size, offset, kPlus, extents))
                continue;
            for (const hfs::BlockExtent& e : extents) {
                // Extents (100, 5), (300, 2), (0, 0) add two entries and finish the fork. A record
                // with no empty descriptor leaves the fork open, and the next record is examined.
                if (emptyDescriptor(e))
                    return true;
                out.push_back(e);
            }
        }
        // Reached even when extents were taken, because the fork may continue in the next leaf.
        return false;
    }

    // Index node: child i holds the keys from key i up to key i + 1.
    for (std::uint32_t i = 0; i < records; ++i) {
        if (StopRequested())
            return false;
        const int offset = hfs::RecordOffset(p, size, i);
        if (offset < 0)
            break;
        const hfs::ExtentKey key = hfs::ReadExtentKey(p, size, offset, kPlus);
        if (!key.present || key.fileId == 0)
            continue;
        const int order = hfs::CompareFileFork(fileId, forkType, key.fileId, key.forkType);
        // The fork sorts before the first key, so nothing below this node can hold it.
        if (i == 0 && order < 0)
            return false;
        bool follow = order == 0;
        if (order > 0) {
            // For the last record the slot after it holds the free space's
            // offset: whatever lies there reads as the next key.
            const int nextOffset = hfs::RecordOffset(p, size, i + 1);
            const hfs::ExtentKey next = hfs::ReadExtentKey(p, size, nextOffset, kPlus);
            // Equality counts because the comparison leaves out the start block: the fork's
            // records may begin in this child although the next key already names the fork. With
            // keys for files 20, 30 and 40 and file 30 wanted, the children of 20 and 30 are
            // followed and that of 40 is not.
            follow = !next.present || next.fileId == 0 ||
                     hfs::CompareFileFork(fileId, forkType, next.fileId, next.forkType) <= 0;
        }
        std::uint32_t child = 0;
        if (!follow || !hfs::ReadIndexChild(p, size, offset, kPlus, child))
            continue;
        // A node number beyond the known extents of the tree's file has no sector to read.
        if (ExtentIndexOfNode(child) >= ExtentsExtentCount)
            continue;
        if (searchNode(fileId, forkType, ExtentsNodeSector(child), depth + 1, state, out))
            return true;
    }
    return false;
}

// Reads the leaves one after another without any index, in the order ChainExtentsNodes left in
// ExtentsNodeSectors; that order is also the order of the extents in `out`. True is returned only
// at an empty descriptor.
bool MacFileSys::FindOverflowExtents(std::uint32_t fileId, std::uint8_t forkType, hfs::ExtentList& out)
{
    if (!hfs::NodeSizeValid(ExtentsNodeSize))
        return false;
    std::vector<std::uint8_t> node;
    hfs::BlockExtent extents[8];
    for (const std::uint64_t sector : ExtentsNodeSectors) {
        if (StopRequested() || !nodeSectorUsable(sector))
            return false;
        // An unreadable leaf is passed over, while an unusable sector or a node that is not a leaf
        // ends the search.
        if (!readExtentsNode(sector, node))
            continue;
        const std::size_t size = node.size();
        const std::uint8_t* p = node.data();
        const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(p);
        if (!d.isLeaf())
            return false;
        const std::uint32_t records = recordCount(d, size);
        for (std::uint32_t i = 0; i < records; ++i) {
            const int offset = hfs::RecordOffset(p, size, i);
            if (offset < 0)
                break;
            const hfs::ExtentKey key = hfs::ReadExtentKey(p, size, offset, kPlus);
            // Another file's record does not stop the walk here, even after extents were taken.
            if (!key.sameFork(fileId, forkType) || !hfs::ReadLeafExtents(p, size, offset, kPlus, extents))
                continue;
            for (const hfs::BlockExtent& e : extents) {
                if (emptyDescriptor(e))
                    return true;
                out.push_back(e);
            }
        }
    }
    return false;
}

// Goes down to one leaf and then along forward links, never back up, so a single buffer serves
// throughout. Whatever stops it, the extents gathered so far are returned, and an empty list may
// mean either no records or a failed read.
hfs::ExtentList MacFileSys::SearchExtentsFile(std::uint32_t fileId, std::uint8_t forkType)
{
    hfs::ExtentList out;
    if (!hfs::NodeSizeValid(ExtentsNodeSize))
        return out;
    const std::uint32_t count = ExtentsExtentCount;
    std::uint32_t current = ExtentsRootNode;
    if (current == 0 || ExtentIndexOfNode(current) >= count)
        return out;
    // Holds node numbers and serves both the descent and the leaf walk, so a forward link back to
    // an index node already passed also ends the search.
    std::unordered_set<std::uint32_t> visited;
    std::vector<std::uint8_t> node;
    hfs::NodeDescriptor d;

    // Descent to the leaf where the fork's records begin: below the last
    // index record whose key comes before the fork (the records may start
    // in that child and go on in the next), or below the first record when
    // its key is the fork's own.
    for (std::uint32_t depth = 0;; ++depth) {
        if (StopRequested() || depth >= limits::kMaxHfsBTreeDepth || !visited.insert(current).second)
            return out;
        if (!readExtentsNode(ExtentsNodeSector(current), node, limits::kHfsNodeReadAttempts))
            return out;
        d = hfs::NodeDescriptor::read(node.data());
        if (d.isLeaf())
            break;
        if (d.kindHeight >= 9)
            return out;
        const std::size_t size = node.size();
        const std::uint8_t* p = node.data();
        const std::uint32_t records = recordCount(d, size);
        bool chosen = false;
        std::uint32_t child = 0;
        for (std::uint32_t i = 0; i < records; ++i) {
            const int offset = hfs::RecordOffset(p, size, i);
            if (offset < 0)
                break;
            const hfs::ExtentKey key = hfs::ReadExtentKey(p, size, offset, kClassic);
            std::uint32_t recordChild = 0;
            if (!key.present || !hfs::ReadIndexChild(p, size, offset, kClassic, recordChild))
                continue;
            const int order = hfs::CompareFileFork(fileId, forkType, key.fileId, key.forkType);
            // Later keys that still precede the fork replace the choice. With keys for files 10,
            // 20, 30 and 40, a search for 30 settles on the child of 20, one for 10 takes the
            // first child, and one for 5 chooses none and returns empty.
            if (order > 0) {
                chosen = true;
                child = recordChild;
                continue;
            }
            if (order == 0 && !chosen) {
                chosen = true;
                child = recordChild;
            }
            break;
        }
        if (!chosen || ExtentIndexOfNode(child) >= count)
            return out;
        current = child;
    }

    // The leaf and those after it, along the forward links.
    hfs::BlockExtent extents[3];
    // Set once a forward link was followed. In the first leaf smaller file ids are skipped, but in
    // a later leaf a different id means the fork's records are over or do not exist.
    bool throughLink = false;
    for (std::uint32_t walked = 0;; ++walked) {
        const std::size_t size = node.size();
        const std::uint8_t* p = node.data();
        const std::uint32_t records = recordCount(d, size);
        for (std::uint32_t i = 0; i < records; ++i) {
            const int offset = hfs::RecordOffset(p, size, i);
            if (offset < 0)
                break;
            const hfs::ExtentKey key = hfs::ReadExtentKey(p, size, offset, kClassic);
            if (!key.present)
                continue;
            if (key.fileId != fileId) {
                if (!out.empty() || throughLink ||
                    hfs::CompareFileFork(fileId, forkType, key.fileId, key.forkType) < 0)
                    return out;
                continue;
            }
            if (key.forkType != forkType || !hfs::ReadLeafExtents(p, size, offset, kClassic, extents))
                continue;
            for (const hfs::BlockExtent& e : extents) {
                if (emptyDescriptor(e))
                    return out;
                out.push_back(e);
            }
        }
        // Taken from the descriptor of the leaf just scanned; `d` and `node` must be replaced
        // together, since the next round uses both.
        const std::uint32_t next = d.fLink;
        if (next == 0 || walked >= limits::kMaxHfsLeafWalk || StopRequested() || !visited.insert(next).second ||
            ExtentIndexOfNode(next) >= count)
            return out;
        if (!readExtentsNode(ExtentsNodeSector(next), node, limits::kHfsNodeReadAttempts))
            return out;
        d = hfs::NodeDescriptor::read(node.data());
        // Records of any other node kind would be misread as extents.
        if (!d.isLeaf())
            return out;
        throughLink = true;
    }
}
