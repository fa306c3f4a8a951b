// libFuzzer target: the HFS engine over a whole volume. The volume header
// (or the classic master directory block, or an HFS wrapper), the alternate
// header search, the B-tree header nodes and their checks, the catalog
// node-size guess, and the extents-overflow searches over index and leaf
// nodes (descent, the walk of listed leaves, and the classic descent with
// forward links), in a quick and a deep scan; the deep scan whole (the
// allocation bitmap, the search of every sector for leaves, a journal, FAT
// and NTFS remnants, the FAT and NTFS folder passes over what it found), its
// leaf checks and the ordering of found leaves; FAT directory entries and
// NTFS records of an earlier volume; the catalog's leaf records,
// gathered from the volume and read from the input as nodes of their own
// (those of one node also through the hard links and the folder tree). The input is a sparse volume
// (see SparseSource); seeds are volumes made by xorriso and hfsutils
// (scripts/test).
#include "engines/common/fuzz/memory_volume.h"
#include "engines/common/fat_format.h"
#include "engines/hfs/mac_file_sys.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes whatever the engine reports and keeps nothing.
class DiscardSink : public FoundEntrySink {
public:
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override {}
    bool AddFolderEntry(FoundEntryRecord&, const QString&) override { return true; }
};

// The input's first bytes as one leaf node of each form and a few sizes.
void readLeaves(const std::uint8_t* data, std::size_t size)
{
    std::size_t records = 0;
    const hfs::LeafVisitor count{[&](const hfs::CatalogFolder& f) { records += f.name.size(); },
                                 [&](const hfs::CatalogFile& f) { records += f.name.size(); },
                                 [&](const hfs::CatalogFolder& f) { records += f.name.size(); }};
    for (const std::size_t nodeSize : {std::size_t{512}, std::size_t{4096}, std::size_t{8192}}) {
        if (size < nodeSize)
            break;
        hfs::ReadCatalogLeaf(data, nodeSize, false, count);
        hfs::ReadCatalogLeaf(data, nodeSize, true, count);
    }
}

// The records of the input's first 4096 bytes as one leaf node, gathered by
// an engine without a source: hard links whose numbers name anything,
// folders whose parents lead anywhere, all through to the folder tree.
void gatherLeaf(const std::uint8_t* data, std::size_t size)
{
    if (size < 4096)
        return;
    DiscardSink sink;
    MacFileSys engine;
    engine.setSink(&sink);
    engine.ImageSource = 1;   // no image: reads fail
    engine.VolumeCode = kFamilyHfsPlus;
    engine.VolumeSectorCount = 1u << 30;
    engine.BlockSize = 4096;
    engine.SectorsPerBlock = 8;
    GlobalAppInstance().scan.StopRequested = 0;
    hfs::ReadCatalogLeaf(data, 4096, false,
                         {[&](const hfs::CatalogFolder& f) { engine.GatherFolderRecord(f); },
                          [&](const hfs::CatalogFile& f) { engine.GatherFileRecord(f); }});
    engine.FinishGather();
    engine.BuildFolderTree();
    engine.AddLostFolders();
    engine.ReleasePassData();
}

// The deep scan's leaf checks on the input's first bytes as nodes of a few
// sizes, the bit scan on them as a bitmap, and the ordering of leaves whose
// links come from the input.
void checkNodes(const std::uint8_t* data, std::size_t size)
{
    for (const std::uint32_t nodeSize : {512u, 4096u, 8192u}) {
        if (size < nodeSize)
            break;
        std::uint32_t bLink = 0, fLink = 0;
        std::uint8_t kind = 0;
        hfs::CheckExtentsNode(data, nodeSize, 1u << 20, bLink, fLink);
        hfs::CheckCatalogNode(data, nodeSize, kind);
    }
    std::vector<hfs::FreeExtent> runs;
    hfs::FreeBitScan scan(size >= 2 ? data[0] * 8u : 0u, size * 4, 4, 100, runs);
    scan.feedBytes(data, size / 2, 0);
    scan.gap(8ull * (size / 2));
    scan.feedBytes(data + size / 2, size - size / 2, 8ull * (size / 2));
    std::vector<hfs::ExtentsNodeRecord> nodes;
    for (std::size_t at = 0; at + 12 <= size && nodes.size() < 64; at += 12) {
        const auto u32 = [&](std::size_t o) {
            return static_cast<std::uint32_t>(data[o] | (data[o + 1] << 8) | (data[o + 2] << 16) | (data[o + 3] << 24));
        };
        nodes.push_back({u32(at) % 64, u32(at + 4) % 8, u32(at + 8)});
    }
    hfs::SortExtentsNodes(nodes);
    hfs::ChainExtentsNodes(nodes, [](std::uint32_t node) -> std::uint64_t { return node % 64; });
}

// The foreign-record parsers: the input as FAT directory entries (long names
// before them) and as an NTFS file record, read by an engine without a
// source (a folder's cluster probe reads nothing).
void parseForeign(const std::uint8_t* data, std::size_t size)
{
    MacFileSys engine;
    engine.ImageSource = 1;
    engine.VolumeSectorCount = 1u << 24;
    engine.SectorsPerBlock = 8;
    engine.FatSectorsPerCluster = size ? static_cast<std::uint8_t>(data[0] | 1) : 1;
    for (std::size_t at = 0; at + 32 <= size && at < 64 * 32; at += 32) {
        FoundEntryRecord entry;
        entry.flags = static_cast<std::uint8_t>(data[at] & 1);
        QString name;
        engine.ParseFatDirectoryEntry(data, size, at, entry, name, size > 40 ? data[40] << 16 : 0, 7);
    }
    if (size >= 1024) {
        std::uint64_t initialised = 0;
        engine.GetNtfsRecordDataSize(data, initialised);
    }
}

// Searches every fork the tree could hold for a few file IDs.
void searchAll(MacFileSys& engine, std::uint32_t someId)
{
    for (const std::uint32_t id : {hfs::kExtentsFileId, hfs::kCatalogFileId, hfs::kAllocationFileId, 16u, someId}) {
        for (const std::uint8_t fork : {hfs::kDataFork, hfs::kResourceFork}) {
            hfs::ExtentList found;
            engine.SearchExtentsNode(id, fork, 0, found);
            engine.FindOverflowExtents(id, fork, found);
            found = engine.SearchExtentsFile(id, fork);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readLeaves(data, size);
    gatherLeaf(data, size);
    checkNodes(data, size);
    parseForeign(data, size);
    fuzzvolume::SparseSource& volume = fuzzvolume::sparseSource();
    volume.view(data, size);
    if (volume.sectorCount() < 8)
        return 0;
    std::uint8_t sector[512] = {};
    if (!volume.readAt(1024, sector, 512, nullptr))
        return 0;
    const bool classic = sector[0] == 'B' && sector[1] == 'D' && !(sector[124] == 'H' && sector[125] == '+');
    const std::uint32_t someId = size >= 8 ? (data[4] | (data[5] << 8) | (data[6] << 16)) : 20u;
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    for (const bool deep : {false, true}) {
        fuzzvolume::presentVolume(volume.sectorCount(), 0, classic ? kFamilyHfs : kFamilyHfsPlus);
        app.scan.QuickScanFlag = deep ? 0 : 1;
        app.scan.DeepScanFlag = deep ? 1 : 0;
        MacFileSys engine;
        DiscardSink sink;
        engine.setSink(&sink);
        engine.Init();
        engine.AttachSource(false);
        // The deep scan whole: the bitmap search, the search of every
        // sector and the catalog passes over the leaves it found.
        if (deep)
            engine.DeepScan();
        else if (engine.OpenVolume())
            engine.RunCatalogPasses();
        // The leaves a deep scan would list: the tree's own nodes.
        for (std::uint32_t n = 0; n < 8; ++n)
            engine.ExtentsNodeSectors.push_back(engine.ExtentsNodeSector(n));
        searchAll(engine, someId);
        std::uint8_t buffer[1024];
        (void)engine.ReadSectors(0, 2, buffer);
        fuzzvolume::releaseVolume();
    }
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 0;
    return 0;
}
