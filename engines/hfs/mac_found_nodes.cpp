// The B-tree leaves the deep scan's sector scan finds: the leaf checks with
// this volume's geometry, the order of the extents-overflow leaves that
// FindOverflowExtents reads, and the found catalog node runs that stand in
// for the catalog.
#include "engines/hfs/mac_file_sys.h"

bool MacFileSys::CheckExtentsNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint32_t& backLink,
                                  std::uint32_t& forwardLink) const
{
    const std::uint64_t volumeBlocks = SectorsPerBlock ? VolumeSectorCount / SectorsPerBlock : 0;
    return hfs::CheckExtentsNode(node, nodeSize, volumeBlocks, backLink, forwardLink);
}

bool MacFileSys::CheckCatalogNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint8_t& kind) const
{
    return hfs::CheckCatalogNode(node, nodeSize, kind);
}

void MacFileSys::SortExtentsNodes(bool journal)
{
    hfs::SortExtentsNodes(journal ? JournalNodeList : ExtentsNodeList);
}

void MacFileSys::ChainExtentsNodes()
{
    if (!ExtentsNodeList.empty() && !ExtentsExtents.empty() && ExtentsExtentCount != 0)
        hfs::ChainExtentsNodes(ExtentsNodeList, [this](std::uint32_t node) { return ExtentsNodeSector(node); });
    ExtentsNodeSectors.clear();
    ExtentsNodeSectors.reserve(ExtentsNodeList.size());
    for (const hfs::ExtentsNodeRecord& r : ExtentsNodeList)
        ExtentsNodeSectors.push_back(r.firstSector);
}

void MacFileSys::UseFoundNodeRuns()
{
    for (const NodeRun& run : NodeRunList)
        CatalogSectorRuns.push_back(run);
}
