/*
 * Copies the scan state of a MacFileSys engine into a ScanInfoFile and later puts it back into an
 * engine. Capturing writes the volume's identity first, then a parameter block, four lists of
 * fixed-layout entries and the record table. Restoring reopens the source from the header bytes,
 * then refills the engine's lists from the tables. The entry builders and the loops of
 * RestoreHfsState are two halves of one little-endian byte layout, so a change to one needs the
 * same change in the other.
 */
#include "engines/hfs/hfs_saved_state.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "engines/hfs/mac_file_sys.h"
#include "engines/common/engine_restore.h"

#include <cstring>

using namespace scaninfo;

namespace {

// The values a loaded scan kept for the loader (MacFileSys::SavedScanValues):
// their header places in the order the engine keeps them.
struct KeptRange {
    // Byte position in the header's Family block, not in SavedScanValues.
    int offset;
    int width;
};
// SavedScanValues holds these ranges packed without gaps, 26 bytes in all, so their order matters
// as much as their offsets. The third range, for example, takes packed byte 12 (after 8 + 4) and
// writes it to Family byte 18.
constexpr KeptRange kHfsKeptRanges[] = {{4, 8}, {12, 4}, {18, 1}, {19, 1}, {20, 4}, {1031, 8}};

// What each entry of the two lists of sectors keeps in its kind byte.
enum : std::uint8_t {
    // A number has meaning only within its own list: 1 is a journal leaf in hfsLists[2] but a
    // catalog run in hfsLists[3]. The values are stored, so renumbering them would send the
    // entries of existing saves to the wrong engine lists.
    kExtentsLeaf = 0,        // ExtentsNodeList
    kJournalLeaf = 1,        // JournalNodeList
    kOverflowOrder = 2,      // ExtentsNodeSectors
    kFoundNodeRun = 0,       // NodeRunList
    kCatalogRun = 1,         // CatalogSectorRuns
};

QByteArray extentEntry(const hfs::BlockExtent& e)
{
    QByteArray b(static_cast<qsizetype>(kHfsListEntrySize[0]), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    bytes::putLe32(p, e.startBlock);
    bytes::putLe32(p + 4, e.blockCount);
    return b;
}

QByteArray leafEntry(std::uint64_t sector, std::uint32_t backLink, std::uint32_t forwardLink, std::uint8_t kind)
{
    // 17 bytes are written below (8 + 4 + 4 + 1); the zero fill gives any byte past them a fixed
    // value.
    QByteArray b(static_cast<qsizetype>(kHfsListEntrySize[2]), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    bytes::putLe64(p, sector);
    bytes::putLe32(p + 8, backLink);
    bytes::putLe32(p + 12, forwardLink);
    p[16] = kind;
    return b;
}

QByteArray runEntry(const MacFileSys::NodeRun& r, std::uint8_t kind)
{
    QByteArray b(static_cast<qsizetype>(kHfsListEntrySize[3]), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    bytes::putLe64(p, r.firstSector);
    bytes::putLe64(p + 8, r.sectorCount);
    p[16] = kind;
    return b;
}

const std::uint8_t* at(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }

} // namespace

// Gives nullopt when the engine is not a MacFileSys, false when the volume's identity cannot be
// stored, and true once everything is written.
std::optional<bool> CaptureHfsState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    auto* e = dynamic_cast<MacFileSys*>(&engine);
    if (!e)
        return std::nullopt;
    ScanInfoHeader& h = file.header;
    // Any volume code other than classic HFS is saved as HFS+.
    const std::uint8_t family = e->VolumeCode == kFamilyHfs ? kFamilyHfs : kFamilyHfsPlus;
    if (!putSavedVolume(h, family,
                        {e->DriveNumber, e->ImageSource, e->VolumeStartSector, 0, e->VolumeSectorCount, false,
                         e->SourceName},
                        error))
        return false;
    const ScanState& scan = GlobalAppInstance().scan;
    HfsHeaderParams p;
    p.Bytes17[0] = e->FatSectorsPerCluster;
    p.NtfsSectorsPerCluster = e->NtfsSectorsPerCluster;
    p.ExtentsRootSector = e->ExtentsRootSector;
    // The quick scan flag wins when both are set: 1 is quick, 2 is deep, 0 is neither.
    p.ScanKind = scan.QuickScanFlag ? 1 : scan.DeepScanFlag ? 2 : 0;
    p.ExtentsExtentCount = e->ExtentsExtentCount;
    p.SectorsPerBlock = static_cast<std::uint16_t>(e->SectorsPerBlock);
    p.ExtentsRootNode = e->ExtentsRootNode;
    p.TreeLocations = {e->ExtentsFirstLeaf,
                       e->ExtentsLastLeaf,
                       e->ExtentsHeaderBackLink,
                       e->ExtentsTotalNodes,
                       static_cast<std::uint32_t>(e->ExtentsHeaderSector),
                       e->CatalogRootNode,
                       e->CatalogFirstLeaf,
                       e->CatalogLastLeaf,
                       e->CatalogHeaderBackLink,
                       e->CatalogTotalNodes,
                       static_cast<std::uint32_t>(e->CatalogHeaderSector)};
    p.Sizes = {static_cast<std::uint16_t>(e->ExtentsNodeSize), e->ExtentsMaxKeyLength, e->ExtentsHeaderRecords,
               static_cast<std::uint16_t>(e->CatalogNodeSize), e->CatalogMaxKeyLength, e->CatalogHeaderRecords};
    p.VolumeHeader = e->VolumeHeader;
    p.MasterBlock = e->MasterDirectoryBlock;

    EngineTables& t = file.tables;
    // The loops below append, so entries left from an earlier capture must go first.
    t = {};
    for (const hfs::BlockExtent& x : e->ExtentsExtents)
        t.hfsLists[0].push_back(extentEntry(x));
    // The order must survive the save: GatherCatalog numbers the catalog's nodes by walking these
    // extents from first to last.
    for (const hfs::BlockExtent& x : e->CatalogExtents)
        t.hfsLists[1].push_back(extentEntry(x));
    for (const hfs::ExtentsNodeRecord& r : e->ExtentsNodeList)
        t.hfsLists[2].push_back(leafEntry(r.firstSector, r.backLink, r.forwardLink, kExtentsLeaf));
    for (const hfs::ExtentsNodeRecord& r : e->JournalNodeList)
        t.hfsLists[2].push_back(leafEntry(r.firstSector, r.backLink, r.forwardLink, kJournalLeaf));
    // Only the sector matters for this kind; the links are written as zero and dropped again on
    // restore.
    for (std::uint64_t sector : e->ExtentsNodeSectors)
        t.hfsLists[2].push_back(leafEntry(sector, 0, 0, kOverflowOrder));
    for (const MacFileSys::NodeRun& r : e->NodeRunList)
        t.hfsLists[3].push_back(runEntry(r, kFoundNodeRun));
    for (const MacFileSys::NodeRun& r : e->CatalogSectorRuns)
        t.hfsLists[3].push_back(runEntry(r, kCatalogRun));
    // Counts are per stored list, not per engine list: 3 extents leaves, 2 journal leaves and 4
    // overflow sectors give ListCounts[2] = 9. They must be set before store writes the block.
    for (std::size_t i = 0; i < 4; ++i)
        p.ListCounts[i] = static_cast<std::uint32_t>(t.hfsLists[i].size());
    p.store(h.Family);
    // Put back what a loaded scan kept, where it came from.
    std::size_t kept = 0;
    // Runs after store, so that the kept bytes have the last word in the Family block.
    for (const KeptRange& r : kHfsKeptRanges) {
        std::memcpy(h.Family.data() + r.offset, e->SavedScanValues.data() + kept, static_cast<std::size_t>(r.width));
        kept += static_cast<std::size_t>(r.width);
    }
    // The number of records, not the byte length of the encoded table.
    h.RecordTableCount = static_cast<std::uint32_t>(e->NtfsRecordTable.size());
    t.recordTable = encodeRecords(e->NtfsRecordTable);
    return true;
}

bool RestoreHfsState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    auto* e = dynamic_cast<MacFileSys*>(&engine);
    const std::uint8_t family = file.header.FileSystemKind;
    if (!e || (family != kFamilyHfsPlus && family != kFamilyHfs)) {
        setStateText(hint, cannotLoadText());
        return false;
    }
    QByteArray header = restoreHeaderBytes(file.header);
    // On failure none of the lists below are touched. On success they are replaced, whatever the
    // reopening left in them.
    if (!restoreWithHint(*e, hint, [&] { return e->RestoreScanSource(header); }))
        return false;
    const EngineTables& t = file.tables;
    const auto extents = [](const std::vector<QByteArray>& list) {
        hfs::ExtentList out;
        out.reserve(list.size());
        for (const QByteArray& b : list)
            out.push_back({bytes::le32(at(b)), bytes::le32(at(b) + 4)});
        return out;
    };
    e->ExtentsExtents = extents(t.hfsLists[0]);
    e->CatalogExtents = extents(t.hfsLists[1]);
    e->ExtentsNodeList.clear();
    e->JournalNodeList.clear();
    e->ExtentsNodeSectors.clear();
    for (const QByteArray& b : t.hfsLists[2]) {
        const std::uint8_t* p = at(b);
        hfs::ExtentsNodeRecord r;
        r.firstSector = bytes::le64(p);
        r.backLink = bytes::le32(p + 8);
        r.forwardLink = bytes::le32(p + 12);
        // Each engine list gets its entries back in their saved order. A kind that is neither
        // overflow nor journal lands in ExtentsNodeList.
        if (p[16] == kOverflowOrder)
            e->ExtentsNodeSectors.push_back(r.firstSector);
        else
            (p[16] == kJournalLeaf ? e->JournalNodeList : e->ExtentsNodeList).push_back(r);
    }
    e->NodeRunList.clear();
    e->CatalogSectorRuns.clear();
    for (const QByteArray& b : t.hfsLists[3]) {
        const MacFileSys::NodeRun r {bytes::le64(at(b)), bytes::le64(at(b) + 8)};
        (at(b)[16] == kCatalogRun ? e->CatalogSectorRuns : e->NodeRunList).push_back(r);
    }
    e->NtfsRecordTable = decodeRecords<NtfsRecordLocation>(t.recordTable);
    return true;
}
