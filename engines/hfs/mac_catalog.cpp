// MacFileSys: the quick scan and the catalog passes (gathering the catalog's
// leaf nodes, the folders after the files) and the small helpers they share.
#include "engines/hfs/catalog_records.h"
#include "engines/hfs/mac_file_sys.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/recovery_extensions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kNodesPerBatch = 8;
constexpr std::uint32_t kGroupPhotos = 0x800F3B09;
constexpr std::uint32_t kGroupMiscellaneous = 0x800F3B10;
// The HFS+ private metadata folder and the engine's "Lost Folders" id.
constexpr std::uint32_t kPrivateDataFolder = 18;
constexpr std::uint32_t kLostFoldersId = 0x7FFFFFFF;
constexpr std::uint32_t kRootParentId = 1;
constexpr std::uint32_t kStatusEvery = 8192;

QString upperExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

// The HFS dates of a file record in the entry's two time fields: the
// modification date in both halves of modifyTime, the creation date in the
// low half of createTime and the second date (HFS+ access, classic
// modification) in its high half.
void putDates(FoundEntryRecord& r, const hfs::CatalogFile& f)
{
    r.modifyTime = (static_cast<std::uint64_t>(f.modifyDate) << 32) | f.modifyDate;
    r.createTime = (static_cast<std::uint64_t>(f.secondDate) << 32) | f.createDate;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

std::uint32_t MacFileSys::GetTypeGroupCode(const QString& fileName)
{
    static const QStringList photos = {
        QStringLiteral("NEF"),  QStringLiteral("CRW"), QStringLiteral("CR2"), QStringLiteral("ORF"),
        QStringLiteral("SR2"),  QStringLiteral("SRF"), QStringLiteral("K25"), QStringLiteral("KDC"),
        QStringLiteral("DCR"),  QStringLiteral("RAF"), QStringLiteral("MRW"), QStringLiteral("PEF"),
        QStringLiteral("PNG"),  QStringLiteral("BMP"), QStringLiteral("JPEG"), QStringLiteral("JPG"),
        QStringLiteral("TIFF"), QStringLiteral("TIF"), QStringLiteral("GIF"), QStringLiteral("ARW"),
        QStringLiteral("DNG"),  QStringLiteral("ERF"), QStringLiteral("NRW"), QStringLiteral("MOS"),
        QStringLiteral("RAW"),  QStringLiteral("X3F")};
    if (!fileName.contains(u'.'))
        return kGroupMiscellaneous;
    return photos.contains(upperExtension(fileName)) ? kGroupPhotos : kGroupMiscellaneous;
}

bool MacFileSys::IsWantedExtension(const QString& fileName)
{
    return HasRecoveryExtension(fileName, GlobalAppInstance().store.RecoveryExtensionList);
}

std::uint32_t MacFileSys::NameLength(const char16_t* text)
{
    std::uint32_t n = 0;
    while (text && n < 255 && text[n] != 0)
        ++n;
    return n;
}

bool MacFileSys::CategoryFilterActive()
{
    const ScanState& s = GlobalAppInstance().scan;
    return s.RecoverAllTypes == 0 && (s.RecoverDocuments == 1 || s.RecoverEmails == 1 || s.RecoverPhotos == 1 ||
                                      s.RecoverVideos == 1 || s.RecoverAudio == 1);
}

void MacFileSys::MarkAncestors(std::uint32_t folderId)
{
    // Each step marks a folder that was not marked: the walk ends after at
    // most as many steps as there are folders, whatever the parent links.
    while (folderId != ReservedFolderId::kRootHfs) {
        const auto it = HfsFolderById.constFind(folderId);
        if (it == HfsFolderById.constEnd())
            return;
        FolderNode& f = FolderNodes[*it];
        if (f.needed)
            return;
        f.needed = true;
        folderId = f.parentId;
    }
}

std::uint64_t MacFileSys::NextFreeId() const
{
    return HfsAnyIdTaken ? HfsHighestId + 1 : 2000000000ull;
}

void MacFileSys::NoteGatheredId(std::uint32_t id)
{
    HfsAnyIdTaken = true;
    HfsHighestId = std::max<std::uint64_t>(HfsHighestId, id);
    if (id < kLostFoldersId)
        HfsHighestIdBelowLost = std::max<std::uint64_t>(HfsHighestIdBelowLost, id);
}

void MacFileSys::ReleasePassData()
{
    FileParentIds.clear();
    FileIdSet.clear();
    FolderIdSet.clear();
    HfsFolderById.clear();
    HfsChildFolders.clear();
    HfsFolderLinkOwner.clear();
    HfsFolderLinkList.clear();
    GatheredFiles.clear();
    GatheredFiles.shrink_to_fit();
    GatheredNames.clear();
    GatheredNames.shrink_to_fit();
    GatheredForks.clear();
    TreeFolderIds.clear();
    FolderNodes.clear();
    FolderNodes.shrink_to_fit();
    m_folderThreads.clear();
}

// ---- the scans ------------------------------------------------------------------------------

void MacFileSys::QuickScan()
{
    GlobalApp& app = GlobalAppInstance();
    const bool opened = OpenVolume();
    if (StopRequested())
        return;
    if (opened)
        RunCatalogPasses();
    else
        noteSourceEnd();   // a catalog past the source's end: its missing end still shows
    if (app.scan.FoundFileCount.load() != 0 || StopRequested())
        return;
    SwitchToDeepScan();
}

void MacFileSys::RunCatalogPasses()
{
    GlobalApp& app = GlobalAppInstance();
    ClearFoundCounters();
    // A source cut short: the volume's missing end is unreadable, and the
    // files whose forks lie there say so.
    noteSourceEnd();
    const bool deep = app.scan.DeepScanFlag != 0;
    // The phase's figure: the gathering of the catalog, the link passes, the
    // listing of the gathered files.
    BeginPhase(deep ? 3 : 1, deep ? 4 : 2, deep ? 5 : 1);
    BeginPhaseShare(0, 50);
    GatherCatalog();
    EndProgressPass();
    // What was gathered is listed also when the gathering was stopped.
    ReportFoundDespiteStop([this] { FinishGather(); });
    app.scan.ProgressPosition = 0;
    BeginPhase(deep ? 4 : 2, deep ? 4 : 2, 2);
    // The folders of what was gathered are listed also when the gathering
    // was stopped; a stop during this pass ends the walks.
    // Its parts: the folder tree, then the passes over an earlier FAT or
    // NTFS volume's remains and the carved files.
    ReportFoundDespiteStop([this] {
        BeginPhasePart(0, 4);
        BuildFolderTree();
        AddLostFolders();
        EndListingProgress();
        if (FoundEntrySink* out = sink())
            out->FlushPending();
    });
    RunForeignAndCarvedPasses();
    ReleasePassData();
}

void MacFileSys::RunForeignAndCarvedPasses()
{
    BeginPhasePart(1, 4);
    if (!StopRequested())
        AddFatFolders();
    BeginPhasePart(2, 4);
    if (!StopRequested())
        AddNtfsFolders();
    BeginPhasePart(3, 4);
    if (!StopRequested())
        AddRawDataEntry();
}

void MacFileSys::GatherCatalog()
{
    GlobalApp& app = GlobalAppInstance();
    Q_EMIT ProcessInfo(trEngine("Gathering files and folders information..."));
    app.scan.ProgressPosition = 0;
    // Every table of the pass starts empty: records of an earlier scan must
    // not make this one's look like duplicates.
    FolderNodes.clear();
    FolderCount = 0;
    FileIdSet.clear();
    FolderIdSet.clear();
    FileParentIds.clear();
    WantedParentIds.clear();
    HfsSeenFiles.clear();
    HfsLastSeenFile.clear();
    HfsSeenFilesIndexed = false;
    HfsFileLinks.clear();
    HfsFolderLinks.clear();
    HfsFolderLinkList.clear();
    HfsHighestId = 0;
    HfsHighestIdBelowLost = 0;
    HfsAnyIdTaken = false;
    HfsFolderById.clear();
    GatheredFiles.clear();
    GatheredNames.clear();
    GatheredForks.clear();
    TreeFolderIds.clear();
    HfsLostFoldersCreated = false;
    m_lostCatalogNodes.clear();
    m_leafBounds.clear();
    m_lostFolderRanges.clear();
    m_catalogNodeLost = false;
    m_unplacedLostRuns.clear();
    m_unplacedLeaves.clear();
    m_folderThreads.clear();
    m_gatherFilter = app.scan.DeepScanFlag == 0 && CategoryFilterActive();

    // The runs of catalog nodes: the catalog file's extents with the
    // header's node size, or after a deep scan the node runs it found, each
    // with its own node size. A run of no valid node size is not read.
    struct CatalogRun {
        std::uint64_t first = 0;   // absolute sector
        std::uint64_t nodes = 0;
        std::uint32_t nodeSize = 0;
    };
    std::vector<CatalogRun> runs;
    std::uint64_t total = 0;
    const bool classic = IsClassic();
    if (app.scan.DeepScanFlag != 0 && !CatalogSectorRuns.empty()) {
        for (const NodeRun& r : CatalogSectorRuns) {
            if (!hfs::NodeSizeValid(r.nodeSize))
                continue;
            const std::uint64_t nodes = r.sectorCount * kSector / r.nodeSize;
            runs.push_back({r.firstSector, nodes, r.nodeSize});
            total += nodes;
        }
    } else {
        const std::uint32_t nodeSize = CatalogNodeSize;
        if (!hfs::NodeSizeValid(nodeSize) || BlockSize == 0)
            return;
        for (const hfs::BlockExtent& e : CatalogExtents) {
            if (e.startBlock == 0 && !classic)
                break;
            const std::uint64_t nodes = static_cast<std::uint64_t>(e.blockCount) * BlockSize / nodeSize;
            runs.push_back({BlockSector(e.startBlock), nodes, nodeSize});
            total += nodes;
        }
        // A catalog cannot hold more nodes than the volume has room for.
        total = std::min<std::uint64_t>(total, sizeBoundSectors() / (nodeSize / kSector));
    }
    if (runs.empty())
        return;
    total = std::min<std::uint64_t>(total, limits::kMaxHfsCatalogNodes);
    // The bar counts the files gathered; its range is the header's count
    // of leaf records: on HFS+ about two per file or folder (its thread
    // record), on HFS one per file (whose thread records are rare) and two
    // per folder.
    std::uint64_t estimate = total;
    std::array<std::uint8_t, kSector> header{};
    if (CatalogHeaderSector != 0 && ReadAbsoluteSectors(CatalogHeaderSector, 1, header.data()) &&
        bytes::be32(header.data() + 20) != 0) {
        const std::uint64_t leafRecords = bytes::be32(header.data() + 20);
        estimate = classic ? leafRecords : leafRecords / 2 + 1;
    }
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(estimate));

    std::uint32_t largest = 0;
    for (const CatalogRun& r : runs)
        largest = std::max(largest, r.nodeSize);
    std::vector<std::uint8_t> batch(static_cast<std::size_t>(largest) * kNodesPerBatch);
    RetryMap retried;   // the sectors of a node read again that stayed unreadable
    std::uint64_t done = 0;

    m_gatherTotal = estimate;
    // Room for the files the header's record count promises (bounded: the
    // count is read from disk).
    const auto expected = static_cast<qsizetype>(std::min<std::uint64_t>(estimate, 1u << 20));
    GatheredFiles.reserve(static_cast<std::size_t>(expected));
    HfsSeenFiles.reserve(static_cast<std::size_t>(expected));
    m_statusCount = 0;
    const hfs::LeafVisitor visit{[this](const hfs::CatalogFolder& f) { GatherFolderRecord(f); },
                                 [this](const hfs::CatalogFile& f) { GatherFileRecord(f); },
                                 [this](const hfs::CatalogFolder& f) { m_folderThreads.try_emplace(f.id, f); }};

    // One node of the catalog (`whole`: its batch was read whole, else it is
    // read again here): a node with a sector that cannot be read is not
    // taken as it is, its records cannot all be trusted. What it holds in
    // sectors read is taken, and the folders whose entries it held are
    // flagged: by its own keys when those were read, else by the leaves
    // around it.
    const auto takeNode = [&](std::uint8_t* node, std::uint32_t nodeSize, std::uint64_t nodeSector, bool whole,
                              std::optional<std::uint32_t> number) {
        if (!whole && ReadSourceRetrying(nodeSector, node, nodeSize / kSector, retried) != 0) {
            if (ReadLeafInPart(node, nodeSize, classic, retried.bad, number, visit))
                return;
            bool holdsEntries = true;
            if (const auto parents = LeafParentsReadInPart(node, nodeSize, retried.bad, &holdsEntries))
                m_lostFolderRanges.push_back(*parents);
            else if (!holdsEntries)
                return;
            else if (number)
                m_lostCatalogNodes.push_back({*number, std::nullopt, std::nullopt});
            else
                m_catalogNodeLost = true;
            return;
        }
        NoteLeafBounds(number, node, nodeSize, classic);
        hfs::ReadCatalogLeaf(node, nodeSize, classic, visit);
    };

    // Node numbers are known when the runs are the catalog file's own; the
    // leaves a deep scan found take theirs from where the volume header
    // places the catalog, when they lie there.
    const bool foundRuns = app.scan.DeepScanFlag != 0 && !CatalogSectorRuns.empty();
    std::unordered_set<std::uint32_t> numbersRead;
    std::uint64_t nodeNumber = 0;
    for (const CatalogRun& run : runs) {
        const std::uint32_t nodeSize = run.nodeSize;
        for (std::uint64_t i = 0; i < run.nodes && done < total; i += kNodesPerBatch) {
            if (StopRequested())
                return;
            const auto n =
                static_cast<std::uint32_t>(std::min<std::uint64_t>({kNodesPerBatch, run.nodes - i, total - done}));
            const std::uint64_t sector = run.first + i * (nodeSize / kSector);
            done += n;
            const std::uint64_t batchFirstNode = nodeNumber;
            nodeNumber += n;
            // A batch that cannot be read is read again node by node: a bad
            // sector costs only the node that holds it.
            // The whole batch is not recorded as unreadable: the sectors
            // that fail on their own are.
            const bool whole = TryReadSourceSectors(sector, batch.data(), n * (nodeSize / kSector));
            for (std::uint32_t k = 0; k < n; ++k) {
                std::uint8_t* node = batch.data() + static_cast<std::size_t>(k) * nodeSize;
                const std::uint64_t nodeSector = sector + std::uint64_t{k} * (nodeSize / kSector);
                const std::optional<std::uint32_t> number =
                    foundRuns ? HeaderCatalogNodeAt(nodeSector, nodeSize)
                              : std::optional<std::uint32_t>(static_cast<std::uint32_t>(batchFirstNode + k));
                if (foundRuns && number)
                    numbersRead.insert(*number);
                takeNode(node, nodeSize, nodeSector, whole, number);
            }
        }
    }
    // The catalog's nodes that the sector search could not read whole and
    // found no leaf in (its last sector lost, or past a cut): each is read
    // as the quick scan reads it, what it holds in sectors read is taken,
    // and it is placed by the leaves that link to it.
    if (foundRuns && hfs::NodeSizeValid(HeaderCatalogNodeSize)) {
        const std::uint32_t nodeSize = HeaderCatalogNodeSize;
        std::vector<std::uint8_t> node(nodeSize);
        for (const std::uint32_t number : CatalogNodesUnread) {
            if (StopRequested())
                return;
            if (numbersRead.count(number) != 0)
                continue;
            // A node wholly past the source's end has nothing to read.
            const std::optional<std::uint64_t> nodeSector = HeaderCatalogNodeSector(number);
            if (!nodeSector || *nodeSector >= VolumeStartSector + VolumeSectorCount) {
                m_lostCatalogNodes.push_back({number, std::nullopt, std::nullopt});
                continue;
            }
            takeNode(node.data(), nodeSize, *nodeSector, false, number);
        }
    }
    FlagFoldersOfLostNodes();
    GatherFoldersOfThreads();
}

void MacFileSys::GatherFoldersOfThreads()
{
    // The parents that entries name but that were not gathered, in id order
    // (as a scan of the same catalog always lists them).
    std::vector<std::uint32_t> missing;
    const auto note = [&](std::uint32_t parent) {
        if (parent > kRootParentId && !FolderIdSet.contains(parent) && m_folderThreads.count(parent) != 0)
            missing.push_back(parent);
    };
    for (const FolderNode& f : FolderNodes)
        note(f.parentId);
    for (const GatheredFile& f : GatheredFiles)
        note(f.record.parentId);
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    // Each folder taken from its thread may name a missing parent in turn.
    for (std::size_t i = 0; i < missing.size() && !StopRequested(); ++i) {
        const auto thread = m_folderThreads.find(missing[i]);
        if (FolderIdSet.contains(missing[i]) || thread == m_folderThreads.end())
            continue;
        hfs::CatalogFolder f = thread->second;
        if (!IsClassic() && !f.name.isEmpty() && f.name.at(0) == QChar(0))
            f.name = QString::number(f.id);
        GatherFolderRecord(f);
        FolderNodes.back().recordLost = true;
        note(f.parentId);
    }
    m_folderThreads.clear();
}

void MacFileSys::NoteLeafBounds(std::optional<std::uint32_t> number, const std::uint8_t* node, std::uint32_t nodeSize, bool classic)
{
    const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node);
    if (!d.isLeaf() || d.numRecords == 0)
        return;
    // The parent id of a record's key: after the key length (two bytes,
    // or one and a reserved byte in classic HFS).
    const auto parentOf = [&](std::uint32_t index, bool* emptyName) -> std::optional<std::uint32_t> {
        const int offset = hfs::RecordOffset(node, nodeSize, index);
        if (offset < 0 || static_cast<std::size_t>(offset) + 8 > nodeSize)
            return std::nullopt;
        const std::uint8_t* key = node + offset;
        if (emptyName)
            *emptyName = classic ? key[6] == 0 : bytes::be16(key + 6) == 0;
        return bytes::be32(key + 2);
    };
    LeafBounds b;
    b.forward = d.fLink;
    b.backward = d.bLink;
    const std::optional<std::uint32_t> first = parentOf(0, &b.firstIsThread);
    const std::optional<std::uint32_t> last = parentOf(d.numRecords - 1u, nullptr);
    if (!first || !last)
        return;
    b.firstParent = *first;
    b.lastParent = *last;
    if (number)
        m_leafBounds.emplace(*number, b);
    // Every leaf read bounds the lost runs whose leaves are not placed (a
    // deep scan's copies outside the catalog among them).
    m_unplacedLeaves.emplace_back(*first, *last);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> MacFileSys::LeafParentsReadInPart(
    const std::uint8_t* node, std::uint32_t nodeSize, const std::vector<std::uint8_t>& bad, bool* holdsEntries)
{
    *holdsEntries = true;
    const auto readable = [&](std::size_t from, std::size_t bytes) {
        for (std::size_t at = from / kSector; at <= (from + bytes - 1) / kSector; ++at)
            if (at >= bad.size() || bad[at])
                return false;
        return true;
    };
    if (!readable(0, hfs::kNodeDescriptorSize))
        return std::nullopt;
    const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node);
    if (!d.isLeaf() || d.numRecords == 0) {
        // An index, header or map node (or a free one): the records the
        // scan lists are all in the leaves, which are read on their own.
        *holdsEntries = false;
        return std::nullopt;
    }
    // A key's parent id follows its length (two bytes, or one and a
    // reserved byte in classic HFS): at 2 in both.
    const auto parentOf = [&](std::uint32_t index) -> std::optional<std::uint32_t> {
        if (index >= (nodeSize - hfs::kNodeDescriptorSize) / 2 || !readable(nodeSize - 2 * (std::size_t{index} + 1), 2))
            return std::nullopt;
        const int offset = hfs::RecordOffset(node, nodeSize, index);
        if (offset < 0 || static_cast<std::size_t>(offset) + 6 > nodeSize || !readable(static_cast<std::size_t>(offset), 6))
            return std::nullopt;
        return bytes::be32(node + offset + 2);
    };
    const std::optional<std::uint32_t> first = parentOf(0);
    const std::optional<std::uint32_t> last = parentOf(d.numRecords - 1u);
    // Keys are in order: every record of the leaf lies between the two.
    if (!first || !last || *first > *last)
        return std::nullopt;
    return std::pair{*first, *last};
}

void MacFileSys::BoundUnplacedLostRuns()
{
    // Keys are in order across the leaves. A leaf whose first key lies
    // below the readable key after a lost run comes before the run, so its
    // last key bounds the run from below; a leaf whose last key lies above
    // the readable key before a run comes after it, so its first key
    // bounds the run from above. Leaves that break that order (stale
    // copies) give no bound.
    for (const hfs::NodeDamage::LostRun& run : m_unplacedLostRuns) {
        std::uint32_t from = kRootParentId;
        std::uint32_t to = UINT32_MAX;
        for (const auto& [first, last] : m_unplacedLeaves) {
            if (run.after && first < *run.after && last <= *run.after)
                from = std::max(from, last);
            if (run.before && last > *run.before && first >= *run.before)
                to = std::min(to, first);
        }
        m_lostFolderRanges.emplace_back(run.before.value_or(from), run.after.value_or(to));
    }
    m_unplacedLostRuns.clear();
    m_unplacedLeaves.clear();
}

void MacFileSys::FlagFoldersOfLostNodes()
{
    BoundUnplacedLostRuns();
    if (m_lostCatalogNodes.empty()) {
        if (FolderEntriesLost(ReservedFolderId::kRootHfs))
            FlagRootPartlyUnreadable();
        return;
    }
    // A lost leaf lies between the leaves that link to it; the keys it held
    // (parent id first) lie between the last key of the one before it and
    // the first key of the one after. Every folder whose id lies strictly
    // between had its own thread record there, and may have had entries;
    // the two at the ends may have had entries there too (the one after
    // only when its own thread record is not its first key).
    std::unordered_map<std::uint32_t, const LeafBounds*> before, after;
    for (const auto& [number, b] : m_leafBounds) {
        before.emplace(b.forward, &b);
        after.emplace(b.backward, &b);
    }
    for (const LostLeaf& lost : m_lostCatalogNodes) {
        const auto prev = before.find(lost.number);
        const auto next = after.find(lost.number);
        if (!lost.from && !lost.to && prev == before.end() && next == after.end()) {
            // No leaf links to it: not a leaf that can be placed (an index
            // or a free node, or a leaf whose neighbours are lost too).
            m_catalogNodeLost = true;
            continue;
        }
        std::uint32_t from = kRootParentId;
        if (lost.from)
            from = *lost.from;
        else if (prev != before.end())
            from = prev->second->lastParent;
        std::uint32_t to = UINT32_MAX;
        if (lost.to) {
            to = *lost.to;
        } else if (next != after.end()) {
            to = next->second->firstParent;
            if (next->second->firstIsThread && to > from)
                --to;
        }
        m_lostFolderRanges.emplace_back(from, to);
    }
    if (FolderEntriesLost(ReservedFolderId::kRootHfs))
        FlagRootPartlyUnreadable();
}

bool MacFileSys::ReadLeafInPart(const std::uint8_t* node, std::uint32_t nodeSize, bool classic,
                                const std::vector<std::uint8_t>& bad, std::optional<std::uint32_t> number,
                                const hfs::LeafVisitor& visit)
{
    if (bad.size() != nodeSize / kSector)
        return false;
    // A lost first sector takes the descriptor with it: the offsets table
    // at the node's end still tells where its records lie. A lost last
    // sector takes the table: the records' keys, one behind the other from
    // the first, tell it again.
    std::optional<std::vector<std::uint8_t>> rebuilt;
    bool descriptorRebuilt = false;
    const std::vector<std::uint8_t>* badLeft = &bad;
    std::vector<std::uint8_t> badBeforeTable;
    std::vector<hfs::NodeDamage::LostRun> tail;
    if (bad.back() != 0) {
        if (classic || bad.front() != 0)
            return false;
        std::optional<hfs::WalkedLeaf> walked = hfs::LeafWithRebuiltOffsets(node, nodeSize, bad);
        if (!walked)
            return false;
        if (walked->lost != 0)
            tail.push_back({walked->lastParent, std::nullopt});
        if (walked->placed == 0) {
            // Not one record lay whole in the sectors read.
            NoteLostRuns(tail, number);
            return true;
        }
        rebuilt = std::move(walked->node);
        node = rebuilt->data();
        // The rebuilt table stands in the lost sector; the records it
        // places all lie in sectors read.
        badBeforeTable = bad;
        badBeforeTable.back() = 0;
        badLeft = &badBeforeTable;
    } else if (bad.front() != 0) {
        rebuilt = hfs::LeafWithRebuiltDescriptor(node, nodeSize, &bad);
        if (!rebuilt)
            return false;
        descriptorRebuilt = true;
        node = rebuilt->data();
    } else if (!hfs::NodeDescriptor::read(node).isLeaf()) {
        return false;
    }
    hfs::NodeDamage damage;
    damage.bad = badLeft;
    const std::size_t handed = hfs::ReadCatalogLeaf(node, nodeSize, classic, visit, &damage);
    // An index node read as a leaf hands nothing over: it is lost as any
    // node that cannot be read.
    if (descriptorRebuilt && handed == 0)
        return false;
    damage.lost.insert(damage.lost.end(), tail.begin(), tail.end());
    NoteLostRuns(damage.lost, number);
    return true;
}

void MacFileSys::NoteLostRuns(const std::vector<hfs::NodeDamage::LostRun>& runs, std::optional<std::uint32_t> number)
{
    for (const hfs::NodeDamage::LostRun& run : runs) {
        if (run.before && run.after) {
            m_lostFolderRanges.emplace_back(*run.before, *run.after);
        } else if (number) {
            // The leaves beside it bound the records at its ends.
            m_lostCatalogNodes.push_back({*number, run.before, run.after});
        } else {
            // Records at an end of a leaf whose neighbours are not known:
            // the leaves read bound them once all are read, and
            // placeholders carry the flag.
            if (run.before || run.after)
                m_unplacedLostRuns.push_back(run);
            m_catalogNodeLost = true;
        }
    }
}

bool MacFileSys::FolderEntriesLost(std::uint32_t id) const
{
    for (const auto& [from, to] : m_lostFolderRanges)
        if (id >= from && id <= to)
            return true;
    return false;
}

void MacFileSys::GatherFolderRecord(const hfs::CatalogFolder& f)
{
    if (FolderIdSet.contains(f.id))
        return;
    if (f.linkNumber != 0) {
        HfsFolderLinks.insert(f.id, f.linkNumber);
        HfsFolderLinkList.emplace_back(f.id, f.linkNumber);
    }
    FolderNodes.push_back({f.id, f.parentId, f.createDate, false, f.name, false});
    ++FolderCount;
    FolderIdSet.insert(f.id);
    NoteGatheredId(f.id);
}

void MacFileSys::GatherFileRecord(const hfs::CatalogFile& f)
{
    GlobalApp& app = GlobalAppInstance();
    const bool classic = IsClassic();
    std::uint32_t id = f.id;
    std::uint64_t size = f.size;
    // The same record twice (a copy of a node) is listed once; another
    // record under a known id gets a fresh id.
    bool duplicate = false;
    const bool known = IsKnownFileId(f.id);
    if (known && !HfsSeenFilesIndexed) {
        HfsSeenFilesIndexed = true;
        for (std::size_t k = 0; k < HfsSeenFiles.size(); ++k) {
            std::uint32_t& head = HfsLastSeenFile[HfsSeenFiles[k].id];
            HfsSeenFiles[k].previous = head;
            head = static_cast<std::uint32_t>(k + 1);
        }
    }
    std::uint32_t* last = HfsSeenFilesIndexed ? &HfsLastSeenFile[f.id] : nullptr;
    if (known) {
        // A duplicate when some earlier record of the id had this size and
        // some had this date.
        bool sameSize = false;
        bool sameDate = false;
        for (std::uint32_t k = *last; k != 0 && !(sameSize && sameDate); k = HfsSeenFiles[k - 1].previous) {
            sameSize = sameSize || HfsSeenFiles[k - 1].size == size;
            sameDate = sameDate || HfsSeenFiles[k - 1].modifyDate == f.modifyDate;
        }
        duplicate = sameSize && sameDate;
        if (!duplicate)
            id = static_cast<std::uint32_t>(--app.scan.NextSyntheticFolderId);
    }
    HfsSeenFiles.push_back({size, f.id, f.modifyDate, last ? *last : 0});
    if (last)
        *last = static_cast<std::uint32_t>(HfsSeenFiles.size());
    if (duplicate)
        return;

    HfsForkBlock fork = f.fork;
    const std::uint32_t firstData = hfs::ForkStartBlock(fork, 0, 0);
    const std::uint32_t firstResource = hfs::ForkStartBlock(fork, 1, 0);
    if (!classic) {
        if (size == 0 && firstData != 0) {
            for (int k = 0; k < 8 && hfs::ForkStartBlock(fork, 0, k) != 0; ++k)
                size += static_cast<std::uint64_t>(hfs::ForkBlockCount(fork, 0, k)) * SectorsPerBlock * kSector;
        }
        if (size == 0 && f.fileLink && firstData == 0 && hfs::ForkBlockCount(fork, 0, 0) == 0 &&
            firstResource == 0 && hfs::ForkBlockCount(fork, 1, 0) == 0)
            HfsFileLinks.insert(id, f.linkTarget);
    }
    // The resource fork's own header gives its used length.
    std::uint64_t resourceSize = f.resourceSize;
    if (resourceSize != 0 && firstResource != 0) {
        std::array<std::uint8_t, kSector> header{};
        if (ReadAbsoluteSectors(BlockSector(firstResource), 1, header.data())) {
            const std::uint64_t dataOffset = bytes::be32(header.data());
            const std::uint64_t mapOffset = bytes::be32(header.data() + 4);
            const std::uint64_t dataLength = bytes::be32(header.data() + 8);
            const std::uint64_t mapLength = bytes::be32(header.data() + 12);
            if (mapOffset == dataOffset + dataLength)
                resourceSize = mapOffset + mapLength;
        }
    }
    std::memcpy(fork.bytes.data() + 32, &resourceSize, sizeof resourceSize);

    if (size / kSector >= sizeBoundSectors())
        return;
    if ((f.parentId == kPrivateDataFolder && size == 0) || f.parentId == kLostFoldersId)
        return;
    if (++m_statusCount == kStatusEvery) {
        m_statusCount = 0;
        Q_EMIT SetStatusMsg(true);
    }
    const QString name = classic ? f.name : hfs::ShortenCatalogName(f.name);
    // A file the category filter drops is still kept, unlisted, when it
    // may be the iNode of a kept link file.
    bool listed = true;
    if (m_gatherFilter) {
        const qsizetype nul = name.indexOf(QChar(0));
        const QString testName = nul < 0 ? name.left(255) : name.left(std::min<qsizetype>(nul, 255));
        if (!IsWantedExtension(testName)) {
            if (f.parentId != kPrivateDataFolder || classic)
                return;
            listed = false;
        }
    }

    FoundEntryRecord r;
    r.size = size;
    r.parentId = f.parentId;
    r.id = id;
    r.attributes = kAttrFile;
    putDates(r, f);
    r.fsCode = kEntryHfs;
    r.hfsForkBlock = GatheredForks.add(fork);
    if (ExtentsTreeUnreadable && BlockSize != 0) {
        // A fork larger than its record's own extents has further extents in
        // the overflow tree, which could not be read.
        for (const auto& [k, bytes] : {std::pair<int, std::uint64_t>{0, size}, {1, resourceSize}}) {
            std::uint64_t held = 0;
            for (int e = 0; e < 8; ++e)
                held += std::uint64_t{hfs::ForkBlockCount(fork, k, e)} * BlockSize;
            if (held < bytes)
                r.flags |= kEntryPartlyUnreadable;
        }
    }
    FileIdSet.insert(id);
    NoteGatheredId(id);
    // Held until the hard links are resolved (FinishGather).
    // The name goes with the others into one buffer: the record reader
    // reuses the name's own.
    const std::size_t nameAt = GatheredNames.size();
    const auto* units = reinterpret_cast<const char16_t*>(name.constData());
    GatheredNames.insert(GatheredNames.end(), units, units + name.size());
    GatheredFiles.push_back({std::move(r), nameAt, static_cast<std::uint32_t>(name.size()), listed});
    // Below the maximum while the gathering goes on: the header's count is
    // an estimate, which the files may pass.
    Q_EMIT SetProgressValue(static_cast<ulong>(std::min<std::uint64_t>(GatheredFiles.size(), m_gatherTotal > 1 ? m_gatherTotal - 1 : 0)));
}

void MacFileSys::AddTreeFolder(const FolderNode& f, std::uint32_t parentId)
{
    FoundEntryRecord r;
    r.id = f.id;
    r.parentId = parentId;
    r.attributes = kAttrFolder;
    const std::uint64_t date = (static_cast<std::uint64_t>(f.createDate) << 32) | f.createDate;
    r.createTime = date;
    r.modifyTime = date;
    r.fsCode = kEntryHfs;
    if (f.recordLost || FolderEntriesLost(f.id)) {
        r.flags |= kEntryPartlyUnreadable;
        ++GlobalAppInstance().scan.PartlyUnreadableCount;
    }
    if (FoundEntrySink* out = sink())
        out->AddFolderEntry(r, f.name);
    TreeFolderIds.insert(f.id, f.id);
    StepProgress();
}

void MacFileSys::AddLostFolderEntries(std::uint32_t parentId)
{
    FoundEntrySink* out = sink();
    if (!out)
        return;
    ReportRootIfFirst(static_cast<ulong>(FolderNodes.size()));
    if (!HfsLostFoldersCreated) {
        HfsLostFoldersCreated = true;
        FoundEntryRecord r;
        r.id = kLostFoldersId;
        r.parentId = ReservedFolderId::kRootHfs;
        r.attributes = kAttrFolder;
        r.fsCode = kEntryHfs;
        out->AddFolderEntry(r, trEngine("Lost Folders"));
    }
    if (parentId == 0 || parentId == kLostFoldersId || TreeFolderIds.contains(parentId))
        return;
    FoundEntryRecord r;
    r.id = parentId;
    r.parentId = kLostFoldersId;
    r.attributes = kAttrFolder;
    r.fsCode = kEntryHfs;
    // Its own record was in a node that could not be read.
    if (FolderEntriesLost(parentId) || m_catalogNodeLost) {
        r.flags |= kEntryPartlyUnreadable;
        ++GlobalAppInstance().scan.PartlyUnreadableCount;
    }
    out->AddFolderEntry(r, trEngine("Folder") + u' ' + QString::number(parentId));
    TreeFolderIds.insert(parentId, parentId);
}

void MacFileSys::BuildFolderTree()
{
    TreeFolderIds.clear();
    TreeFolderIds.insert(ReservedFolderId::kRootHfs, ReservedFolderId::kRootHfs);
    if (!sink() || FolderNodes.empty())
        return;
    if (HfsChildFolders.empty())
        IndexFolders();
    Q_EMIT ResetProgress();
    // A step a folder placed, and one for the result root.
    BeginListingProgress(static_cast<ulong>(FolderNodes.size() + 1));
    Q_EMIT ProcessInfo(trEngine("Creating Directory Tree..."));
    ReportRootIfFirst(static_cast<ulong>(FolderNodes.size()));

    const std::size_t count = FolderNodes.size();
    // Folders that never become entries of their own: the root's record,
    // a record below the root's parent, one that takes the id of "Lost
    // Folders", and a filtered one.
    const auto listed = [this](const FolderNode& f) {
        return f.id != ReservedFolderId::kRootHfs && f.parentId != kRootParentId && f.id != kLostFoldersId &&
               (!m_treeFilter || f.needed);
    };
    std::vector<bool> placed(count, false);
    // Adds folder `first` under `parentId` and everything below it, breadth
    // first.
    std::deque<std::size_t> queue;
    const auto placeBelow = [&](std::size_t first, std::uint32_t parentId) {
        placed[first] = true;
        AddTreeFolder(FolderNodes[first], parentId);
        queue.push_back(first);
        while (!queue.empty() && !StopRequested()) {
            const std::uint32_t id = FolderNodes[queue.front()].id;
            queue.pop_front();
            const auto children = HfsChildFolders.find(id);
            if (children == HfsChildFolders.end())
                continue;
            for (std::size_t c : children->second) {
                const FolderNode& f = FolderNodes[c];
                if (placed[c] || !listed(f) || TreeFolderIds.contains(f.id))
                    continue;
                placed[c] = true;
                AddTreeFolder(f, f.parentId);
                queue.push_back(c);
            }
        }
        queue.clear();
    };

    // Breadth first from the root.
    if (const auto top = HfsChildFolders.find(ReservedFolderId::kRootHfs); top != HfsChildFolders.end()) {
        const std::vector<std::size_t> children = top->second;
        for (std::size_t c : children)
            if (!placed[c] && listed(FolderNodes[c]) && !TreeFolderIds.contains(FolderNodes[c].id) &&
                !StopRequested())
                placeBelow(c, ReservedFolderId::kRootHfs);
    }

    // The rest: each unplaced folder climbs its unplaced ancestors to the
    // first one whose parent is placed, missing, or closes a cycle, and that
    // one is placed with everything below it. Every folder climbed over is
    // placed with it, so the whole placing is linear.
    std::unordered_map<std::uint32_t, std::size_t> indexById;
    for (std::size_t i = 0; i < count; ++i)
        indexById.emplace(FolderNodes[i].id, i);
    std::vector<std::uint32_t> climb(count, 0);
    std::uint32_t climbNumber = 0;
    for (std::size_t i = 0; i < count && !StopRequested(); ++i) {
        if (placed[i] || !listed(FolderNodes[i]) || TreeFolderIds.contains(FolderNodes[i].id))
            continue;
        ++climbNumber;
        std::size_t current = i;
        for (;;) {
            climb[current] = climbNumber;
            const std::uint32_t parent = FolderNodes[current].parentId;
            if (TreeFolderIds.contains(parent)) {
                placeBelow(current, parent);
                break;
            }
            const auto up = indexById.find(parent);
            if (up == indexById.end()) {
                // A parent that was never gathered: a placeholder of it.
                AddLostFolderEntries(parent);
                placeBelow(current, parent);
                break;
            }
            if (climb[up->second] == climbNumber) {
                // The parents lead round in a cycle: it is cut here.
                AddLostFolderEntries(0);
                placeBelow(current, kLostFoldersId);
                break;
            }
            // A gathered parent that is not listed keeps its folders out.
            if (placed[up->second] || !listed(FolderNodes[up->second]))
                break;
            current = up->second;
        }
    }
}

void MacFileSys::AddLostFolders()
{
    std::uint32_t previous = kLostFoldersId;
    for (std::uint32_t parent : std::as_const(FileParentIds)) {
        if (StopRequested())
            return;
        if (parent == previous)
            continue;
        previous = parent;
        if (!TreeFolderIds.contains(parent))
            AddLostFolderEntries(parent);
    }
}
