// MacFileSys: the end of the gathering pass. HFS+ hard links become ordinary
// entries (a file link shows its iNode's data, a directory link its
// directory's children, further links copies of them), the files are filed
// under their folders and handed to the store.
#include "engines/hfs/mac_file_sys.h"

#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// The HFS+ private metadata folder that holds the file iNodes.
constexpr std::uint32_t kPrivateDataFolder = 18;
constexpr std::uint32_t kLostFoldersId = 0x7FFFFFFF;
constexpr std::uint64_t kFirstCopyId = 2000000000;
// Bytes of a fork block from the resource fork size on: the size, the data
// extents and the resource extents.
constexpr std::size_t kForkSizesAndExtents = 32;

} // namespace

void MacFileSys::FinishGather()
{
    GlobalApp& app = GlobalAppInstance();
    m_treeFilter = app.scan.DeepScanFlag == 0 && CategoryFilterActive();
    LinkCopies.clear();
    LinkCopyCount = 0;
    m_firstFileCopy = GatheredFiles.size();
    HfsFolderLinkOwner.clear();
    GatheredFolderCount = FolderNodes.size();
    // Copies take ids above every gathered one and below "Lost Folders";
    // the ids of folders and files that were never gathered (parents of
    // lost entries) are skipped too.
    NextCopyId = kFirstCopyId;
    if (HfsAnyIdTaken)
        NextCopyId = std::max<std::uint64_t>(kFirstCopyId, HfsHighestIdBelowLost + 1);
    m_usedIds.clear();
    for (const GatheredFile& g : GatheredFiles)
        m_usedIds.insert(g.record.parentId);
    for (const FolderNode& f : FolderNodes)
        m_usedIds.insert(f.parentId);

    // The link passes share a tenth of the phase's figure; the listing of
    // the files (ReportGatheredFiles) takes the rest.
    BeginPhaseShare(50, 60);
    if (!HfsFolderLinkList.empty())
        ResolveFolderLinks();
    IndexFolders();
    if (!LinkCopies.empty())
        CopyLinkedFolders();
    IndexFileEntries();
    if (!HfsFileLinks.isEmpty())
        ApplyFileLinks();
    if (!LinkCopies.empty())
        CopyLinkedFiles();
    if (FolderNodes.size() > GatheredFolderCount)
        IndexLinkedFolders();
    if (m_treeFilter)
        MarkWantedFolders();
    LinkCopies.clear();
    m_usedIds.clear();
    ReportGatheredFiles();
}

bool MacFileSys::takeCopyId(std::uint32_t& id)
{
    while (NextCopyId < kLostFoldersId) {
        const auto candidate = static_cast<std::uint32_t>(NextCopyId++);
        if (!IsGatheredId(candidate) && !m_usedIds.contains(candidate)) {
            id = candidate;
            return true;
        }
    }
    return false;
}

void MacFileSys::ResolveFolderLinks()
{
    Q_EMIT ProcessInfo(trEngine("Updating & filtering directory entries"));
    BeginProgressPass(static_cast<ulong>(HfsFolderLinkList.size()));
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byParent;
    for (std::size_t i = 0; i < FolderNodes.size(); ++i)
        byParent[FolderNodes[i].parentId].push_back(i);
    for (const auto& [link, node] : HfsFolderLinkList) {
        if (StopRequested())
            return;
        if (link == node)
            continue;
        const auto owner = HfsFolderLinkOwner.find(node);
        if (owner == HfsFolderLinkOwner.end()) {
            // The first link met shows the directory's own children.
            HfsFolderLinkOwner.emplace(node, link);
            const auto children = byParent.find(node);
            if (children != byParent.end())
                for (std::size_t i : children->second)
                    FolderNodes[i].parentId = link;
        } else if (owner->second != link) {
            LinkCopies.push_back({owner->second, link, kNoRequest});
            ++LinkCopyCount;
        }
    }
}

void MacFileSys::IndexFolders()
{
    HfsChildFolders.clear();
    for (std::size_t i = 0; i < FolderNodes.size() && !StopRequested(); ++i) {
        HfsChildFolders[FolderNodes[i].parentId].push_back(i);
        if (m_treeFilter && !HfsFolderById.contains(FolderNodes[i].id))
            HfsFolderById.insert(FolderNodes[i].id, i);
    }
}

void MacFileSys::CopyLinkedFolders()
{
    const auto progressText = [this](std::uint64_t n) {
        return trEngine("Updating directory entries") + QStringLiteral("(") + QString::number(n) +
               QStringLiteral("), ") + trEngine("Please wait...");
    };
    Q_EMIT ProcessInfo(progressText(1));
    BeginProgressPass(10240);
    const std::uint64_t cap =
        std::min<std::uint64_t>(limits::kMaxHfsLinkFolderCopies,
                                std::max<std::size_t>(GatheredFolderCount, 1) * limits::kHfsLinkCopiesPerFolder);
    // True when the chain of requests that led to request `r` already
    // copied the children of `source`: copying them again would walk a
    // folder cycle for ever.
    const auto chainHas = [this](std::size_t r, std::uint32_t source) {
        for (std::size_t k = r; k != kNoRequest; k = LinkCopies[k].madeBy)
            if (LinkCopies[k].source == source)
                return true;
        return false;
    };
    std::uint64_t made = 0;
    for (std::size_t r = 0; r < LinkCopies.size() && !StopRequested(); ++r) {
        const LinkCopyRequest request = LinkCopies[r];
        const auto children = HfsChildFolders.find(request.source);
        if (children == HfsChildFolders.end())
            continue;
        // The index is not changed here: the copies go in afterwards.
        for (std::size_t i : children->second) {
            const std::uint32_t childId = FolderNodes[i].id;
            if (chainHas(r, childId))
                continue;
            std::uint32_t id = 0;
            if (made >= cap || !takeCopyId(id))
                return;
            FolderNode copy = FolderNodes[i];
            copy.id = id;
            copy.parentId = request.target;
            copy.needed = false;
            FolderNodes.push_back(std::move(copy));
            ++FolderCount;
            LinkCopies.push_back({childId, id, r});
            ++LinkCopyCount;
            ++made;
            if (made % 1024 == 0) {
                Q_EMIT ProcessInfo(progressText(made));
                Q_EMIT SetProgressValue(static_cast<ulong>(std::min<std::uint64_t>(made, 10239)));
            }
        }
    }
}

void MacFileSys::IndexFileEntries()
{
    Q_EMIT ProcessInfo(trEngine("Updating file entries information..."));
    BeginProgressPass(static_cast<ulong>(GatheredFiles.size()));
    FilesByParent.clear();
    FilesById.clear();
    // The indexes serve the file links and the copies only.
    const bool byParent = !HfsFileLinks.isEmpty() || !LinkCopies.empty();
    const bool byId = !HfsFileLinks.isEmpty();
    if (byId)
        FilesById.reserve(GatheredFiles.size());
    for (std::size_t k = 0; k < GatheredFiles.size(); ++k) {
        FoundEntryRecord& r = GatheredFiles[k].record;
        // A file of a directory iNode is listed under the link that shows
        // the directory.
        if (!HfsFolderLinkOwner.empty()) {
            const auto owner = HfsFolderLinkOwner.find(r.parentId);
            if (owner != HfsFolderLinkOwner.end())
                r.parentId = owner->second;
        }
        if (byParent)
            FilesByParent[r.parentId].push_back(k);
        if (byId)
            FilesById.emplace(r.id, k);
    }
}

void MacFileSys::ApplyFileLinks()
{
    const auto candidates = FilesByParent.find(kPrivateDataFolder);
    if (candidates == FilesByParent.end())
        return;
    Q_EMIT ProcessInfo(trEngine("Updating file entries size..."));
    BeginProgressPass(static_cast<ulong>(candidates->second.size()));
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> linksByNode;
    for (auto it = HfsFileLinks.cbegin(); it != HfsFileLinks.cend(); ++it)
        linksByNode[it.value()].push_back(it.key());
    for (std::size_t k : candidates->second) {
        if (StopRequested())
            return;
        const FoundEntryRecord node = GatheredFiles[k].record;
        if (!(node.attributes & kAttrFile))
            continue;
        const auto links = linksByNode.find(node.id);
        if (links == linksByNode.end())
            continue;
        // Every link file of the iNode shows its data.
        for (std::uint32_t linkId : links->second) {
            const auto found = FilesById.find(linkId);
            if (found == FilesById.end() || found->second == k)
                continue;
            FoundEntryRecord& link = GatheredFiles[found->second].record;
            HfsForkBlock fork = link.hfsForkBlock ? *link.hfsForkBlock : HfsForkBlock{};
            if (node.hfsForkBlock)
                std::memcpy(fork.bytes.data() + kForkSizesAndExtents, node.hfsForkBlock->bytes.data() + kForkSizesAndExtents,
                            fork.bytes.size() - kForkSizesAndExtents);
            link.size = node.size;
            link.hfsForkBlock = std::make_shared<const HfsForkBlock>(fork);
        }
    }
}

void MacFileSys::CopyLinkedFiles()
{
    Q_EMIT ProcessInfo(trEngine("Updating & creating file entries information..."));
    BeginProgressPass(LinkCopyCount);
    m_firstFileCopy = GatheredFiles.size();
    std::uint64_t made = 0;
    for (std::size_t r = 0; r < LinkCopies.size() && !StopRequested(); ++r) {
        const LinkCopyRequest request = LinkCopies[r];
        const auto files = FilesByParent.find(request.source);
        if (files == FilesByParent.end())
            continue;
        // The copies are not put in the index: sources are gathered folders.
        for (std::size_t k : files->second) {
            std::uint32_t id = 0;
            if (made >= limits::kMaxHfsLinkFileCopies || !takeCopyId(id))
                return;
            GatheredFile copy = GatheredFiles[k];   // shares the fork block
            copy.record.id = id;
            copy.record.parentId = request.target;
            GatheredFiles.push_back(std::move(copy));
            ++made;
        }
    }
}

void MacFileSys::IndexLinkedFolders()
{
    Q_EMIT ProcessInfo(trEngine("Updating directory information..."));
    BeginProgressPass(FolderCount);
    for (std::size_t i = GatheredFolderCount; i < FolderNodes.size(); ++i) {
        HfsChildFolders[FolderNodes[i].parentId].push_back(i);
        if (m_treeFilter && !HfsFolderById.contains(FolderNodes[i].id))
            HfsFolderById.insert(FolderNodes[i].id, i);
    }
}

void MacFileSys::MarkWantedFolders()
{
    // The parents the files have now (a link may have moved or copied them).
    for (const GatheredFile& g : GatheredFiles)
        if (g.listed)
            WantedParentIds.insert(g.record.parentId, g.record.parentId);
    for (auto it = WantedParentIds.cbegin(); it != WantedParentIds.cend(); ++it)
        if (it.key() != ReservedFolderId::kRootHfs)
            MarkAncestors(it.key());
}

void MacFileSys::ReportGatheredFiles()
{
    FileParentIds.clear();
    FileParentIds.reserve(static_cast<qsizetype>(GatheredFiles.size()));
    // A step a gathered file, and one for the result root.
    const auto estimate = static_cast<ulong>(GatheredFiles.size() + 1);
    BeginPhaseShare(60, 100);
    BeginListingProgress(estimate);
    // One name buffer for every file: the store copies the name it is given.
    QString name;
    const bool sourceCut = SourceEndsEarly();
    // The gathered files are in FileIdSet already; the copies join it here.
    for (std::size_t k = 0; k < GatheredFiles.size(); ++k) {
        GatheredFile& g = GatheredFiles[k];
        if (!g.listed)
            continue;
        // Links carry their iNode's forks by now.
        if (sourceCut && !(g.record.flags & kEntryPartlyUnreadable) && forksReachPastSourceEnd(g.record))
            g.record.flags |= kEntryPartlyUnreadable;
        FileParentIds.append(g.record.parentId);
        if (k >= m_firstFileCopy)
            FileIdSet.insert(g.record.id);
        name.resize(static_cast<qsizetype>(g.nameLength));
        std::copy_n(GatheredNames.data() + g.nameAt, g.nameLength, reinterpret_cast<char16_t*>(name.data()));
        ReportEntry(g.record, name, estimate);
    }
    EndListingProgress();
    GatheredFiles.clear();
    GatheredFiles.shrink_to_fit();
    GatheredNames.clear();
    GatheredNames.shrink_to_fit();
    GatheredForks.clear();
    FilesByParent.clear();
    FilesById.clear();
}
