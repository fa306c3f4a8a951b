// The blocks of folders whose own map cannot be read whole: a folder whose
// inode is lost, or a node or indirect block of whose map is, is listed by
// the walk (flagged) with what it still could read; its other blocks are
// looked for among the blocks the block scan (or a quick scan's search of
// the blocks in use) meets.
//
// Its first block is the one whose "." and ".." name it and its parent and
// whose entries match their inodes (ExamineDirectoryBlock). Its other
// blocks hold entries only, nothing that names the folder. A block of
// entries is taken as one of a sought folder's when it is in use, every
// entry of it whose inode can be read names an inode in use of the entry's
// kind, and no walk reached those inodes by another name (a file of several
// names aside); blocks that the map of a live folder no walk listed gives
// are that folder's, and the journal's blocks (copies of blocks as they were
// written) are no folder's (nor is a first block found there). What then
// ties a block to one sought folder:
//  - its checksum (metadata_csum), made under the folder's inode number and
//    generation: the inode's, or the one its first block's checksum was
//    made under, once a block found agrees with it;
//  - a sub-folder among its entries, whose ".." names its parent;
//  - a hashed folder's index (once some block fits it well): every name of
//    a leaf hashes into the range of one index entry, so a block whose
//    names fall into no one range of the folder's is not the folder's, and
//    the one block that fits a range where its names would seldom fall by
//    chance is;
//  - being the only folder sought that it may belong to.
// A block that several sought folders may hold goes, with the others of
// the same folders, into a folder of its own under "Lost Folders", flagged:
// its files keep their names, not their place.
#include "engines/ext/linux_file_sys.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A name's hash falls into a given range of a folder's index by chance
// with the range's share of all hashes; a block whose names together would
// fall into it with a chance below 2^-kChanceBits is that range's.
constexpr double kChanceBits = 20;

// The index range of a hashed folder that a leaf's names fall into: all of
// them in one entry's range (a name whose hash starts the next range may
// lie before it, when that range continues a run of equal hashes). -1 when
// they do not fall into one.
int RangeOf(const std::vector<std::uint32_t>& hashes, std::uint32_t least, std::uint32_t most)
{
    auto index = [&](std::uint32_t h) {
        const auto it = std::upper_bound(hashes.begin(), hashes.end(), h,
                                         [](std::uint32_t value, std::uint32_t entry) { return value < (entry & ~1u); });
        return static_cast<int>(it - hashes.begin()) - 1;
    };
    const int lo = index(least);
    const int hi = index(most);
    if (lo < 0)
        return -1;
    if (lo == hi)
        return lo;
    if (hi == lo + 1 && most == (hashes[static_cast<std::size_t>(hi)] & ~1u) && (hashes[static_cast<std::size_t>(hi)] & 1u))
        return lo;
    return -1;
}

// log2 of the share of all hashes that range `r` holds.
double RangeShareBits(const std::vector<std::uint32_t>& hashes, int r)
{
    const std::uint64_t from = hashes[static_cast<std::size_t>(r)] & ~1u;
    const std::uint64_t to = static_cast<std::size_t>(r) + 1 < hashes.size()
                                 ? (hashes[static_cast<std::size_t>(r) + 1] & ~1u)
                                 : (std::uint64_t{1} << 32);
    if (to <= from)
        return -64;
    return std::log2(static_cast<double>(to - from)) - 32;
}

} // namespace

void LinuxFileSys::NoteSeekingFolder(std::uint32_t inode, std::uint32_t parent, const ext::Inode* image)
{
    if (m_seekers.size() >= limits::kMaxFatLostFolders)
        return;
    const auto [it, added] = m_seekers.try_emplace(inode);
    if (!added)
        return;
    SeekingFolder& folder = it->second;
    folder.parent = parent;
    if (!image)
        return;
    // Called right after the folder's map was read.
    folder.generation = image->generation();
    folder.generationKnown = true;
    folder.firstBlock = m_lastMapFirstBlock;
    folder.firstBlockListed = m_lastMapFirstBlock != 0;
    const std::uint64_t blockBytes = m_volume.blockBytes();
    const std::uint64_t blocks = image->size() / blockBytes + (image->size() % blockBytes != 0 ? 1 : 0);
    folder.blocksMissing = blocks > m_lastMapBlocks ? blocks - m_lastMapBlocks : 0;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> LinuxFileSys::JournalBlocks()
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    const std::uint32_t journal = bytes::le32(m_volume.superblock().data() + 0xE0);
    if (journal == 0 || journal > m_volume.inodeCount())
        return runs;
    const std::optional<ext::Inode> image = m_volume.LoadInode(journal, &m_inodeCache);
    if (!image || image->hasInlineData())
        return runs;
    for (const ExtBlockRun& run : m_volume.BuildRunList(*image).runs)
        runs.emplace_back(run.startBlock, run.startBlock + run.blockCount);
    std::sort(runs.begin(), runs.end());
    return runs;
}

bool LinuxFileSys::HoldsUnreachedEntry(const std::uint8_t* data) const
{
    const std::size_t size = m_volume.blockBytes();
    // The chain of record lengths is whole (IsEntryBlock).
    for (std::size_t at = 0; at + 8 <= size;) {
        const std::uint32_t inode = bytes::le32(data + at);
        if (inode != 0 && !WasReached(inode))
            return true;
        const std::size_t length = bytes::le16(data + at + 4);
        if (length == 0)
            break;
        at += length;
    }
    return false;
}

std::uint32_t LinuxFileSys::ParentNamedBy(std::uint32_t folder)
{
    ext::Inode image;
    if (!m_volume.LoadInode(folder, image, &m_inodeCache) || !image.isDirectory())
        return 0;
    if (image.hasInlineData())
        return bytes::le32(image.blockArea());   // an inline folder begins with its parent's number
    const std::uint64_t first = StartLocation(image);
    if (first == 0 || first >= m_volume.volumeBlocks() || !ReadDirBlock(first))
        return 0;
    if (bytes::le32(m_block.data()) != folder || !ext::LinearEntriesStart(m_block.data(), m_block.size()))
        return 0;
    return bytes::le32(m_block.data() + 12);
}

void LinuxFileSys::AssignFoundEntryBlocks()
{
    std::sort(m_entryBlocks.begin(), m_entryBlocks.end());
    m_entryBlocks.erase(std::unique(m_entryBlocks.begin(), m_entryBlocks.end()), m_entryBlocks.end());
    if (m_seekers.empty() || m_entryBlocks.empty())
        return;
    const std::size_t blockBytes = m_volume.blockBytes();
    const std::uint32_t inodeCount = m_volume.inodeCount();
    const std::optional<std::uint32_t> checksumSeed = m_volume.metadataChecksumSeed();
    // The hashes of the names: the superblock's seed, and whether names are
    // read as unsigned bytes; a volume whose folders may fold case or
    // encrypt names hashes otherwise, and its indexes are not used.
    const std::uint8_t* sb = m_volume.superblock().data();
    const std::uint32_t hashSeed[4] = {bytes::le32(sb + 0xEC), bytes::le32(sb + 0xF0), bytes::le32(sb + 0xF4),
                                       bytes::le32(sb + 0xF8)};
    const bool unsignedNames = (bytes::le32(sb + 0x160) & 0x2) != 0;
    const bool plainNames = (m_volume.superblockFields().featureIncompat & 0x30000) == 0;

    // What each sought folder's first block tells: a hashed folder's index,
    // and the generation its checksum was made under (taken only once a
    // block found agrees with it, below).
    std::vector<std::uint8_t> data(blockBytes);
    std::set<std::uint32_t> generationSolved;
    for (auto& [inode, folder] : m_seekers) {
        if (StopRequested())
            return;
        if (folder.firstBlock == 0 || !ReadDirBlock(folder.firstBlock))
            continue;
        if (ext::IsDxRootBlock(m_block.data(), m_block.size()))
            folder.index = ext::ParseDxRoot(m_block.data(), m_block.size());
        if (folder.generationKnown || !checksumSeed)
            continue;
        if (const std::optional<ext::DirectoryChecksum> sum = ext::DirectoryBlockChecksum(m_block.data(), m_block.size())) {
            folder.generation =
                ext::GenerationForChecksum(*checksumSeed, inode, sum->covered.data(), sum->covered.size(), sum->stored);
            folder.generationKnown = true;
            generationSolved.insert(inode);
        }
    }

    // The blocks the maps of live folders no walk listed give are theirs.
    std::vector<char> claimed(m_entryBlocks.size(), 0);
    std::sort(m_mappedFolders.begin(), m_mappedFolders.end());
    m_mappedFolders.erase(std::unique(m_mappedFolders.begin(), m_mappedFolders.end()), m_mappedFolders.end());
    for (const std::uint32_t folder : m_mappedFolders) {
        if (StopRequested())
            return;
        const std::optional<ext::Inode> image = m_volume.LoadInode(folder, &m_inodeCache);
        if (!image || image->hasInlineData())
            continue;
        for (const ExtBlockRun& run : m_volume.BuildRunList(*image).runs) {
            auto at = std::lower_bound(m_entryBlocks.begin(), m_entryBlocks.end(), run.startBlock);
            for (; at != m_entryBlocks.end() && *at - run.startBlock < run.blockCount; ++at)
                claimed[static_cast<std::size_t>(at - m_entryBlocks.begin())] = 1;
        }
    }

    // Each block left: its entries, and what ties it to a sought folder.
    struct Fit {
        std::uint32_t folder = 0;
        int range = -1;
        double chanceBits = 0;   // log2 of the chance that its names fall into the range
    };
    struct Candidate {
        std::uint64_t block = 0;
        std::optional<ext::DirectoryChecksum> sum;
        std::uint32_t parentNamed = 0;   // the folder its sub-folders' ".." name
        std::vector<Fit> fits;
    };
    std::vector<Candidate> candidates;
    std::vector<ext::DirEntry> entries;
    std::vector<std::uint32_t> names;
    ext::Inode child;
    for (std::size_t i = 0; i < m_entryBlocks.size(); ++i) {
        if (StopRequested())
            return;
        if (claimed[i] || !ReadDirBlock(m_entryBlocks[i]))
            continue;
        data.assign(m_block.begin(), m_block.end());
        if (!ext::IsEntryBlock(data.data(), data.size(), inodeCount))
            continue;
        entries.clear();
        ext::ParseDirectoryEntries(data.data(), data.size(), 0, inodeCount, entries);
        bool live = true;
        bool anyRead = false;
        std::vector<std::uint32_t> folders;
        for (const ext::DirEntry& e : entries) {
            // An inode that cannot be read has no say.
            if (!m_volume.LoadInode(e.inode, child, &m_inodeCache))
                continue;
            anyRead = true;
            const bool folder = child.isDirectory();
            if (child.linksCount() == 0 || child.dtime() != 0 ||
                (e.fileType != 0 && (e.fileType == ext::kDirEntryDirectory) != folder) ||
                (WasReached(e.inode) && (folder || child.linksCount() < 2))) {
                live = false;
                break;
            }
            if (folder)
                folders.push_back(e.inode);
        }
        if (!live || !anyRead)
            continue;
        Candidate c;
        c.block = m_entryBlocks[i];
        if (checksumSeed)
            c.sum = ext::DirectoryBlockChecksum(data.data(), data.size());
        for (const std::uint32_t folder : folders) {
            if ((c.parentNamed = ParentNamedBy(folder)) != 0)
                break;
        }
        for (const auto& [inode, folder] : m_seekers) {
            if (!plainNames || !folder.index || folder.index->hashes.empty())
                continue;
            std::uint8_t version = folder.index->hashVersion;
            if (version <= 2 && unsignedNames)
                version += 3;
            std::uint32_t least = UINT32_MAX, most = 0;
            bool hashed = true;
            for (const ext::DirEntry& e : entries) {
                const std::optional<std::uint32_t> h =
                    ext::NameHash(version, e.name.constData(), static_cast<std::size_t>(e.name.size()), hashSeed);
                if (!h) {
                    hashed = false;
                    break;
                }
                least = std::min(least, *h);
                most = std::max(most, *h);
            }
            if (!hashed)
                continue;
            Fit fit;
            fit.folder = inode;
            fit.range = RangeOf(folder.index->hashes, least, most);
            if (fit.range >= 0)
                fit.chanceBits = RangeShareBits(folder.index->hashes, fit.range) * static_cast<double>(entries.size());
            c.fits.push_back(fit);
        }
        candidates.push_back(std::move(c));
    }

    // A generation taken from a first block's checksum is that folder's
    // once a block found agrees with it; otherwise the first block found
    // tells nothing of the others.
    auto checksumMatches = [&](const Candidate& c, std::uint32_t inode, std::uint32_t generation) {
        return c.sum && ext::Crc32c(ext::InodeChecksumSeed(*checksumSeed, inode, generation), c.sum->covered.data(),
                                    c.sum->covered.size()) == c.sum->stored;
    };
    for (const std::uint32_t inode : generationSolved) {
        SeekingFolder& folder = m_seekers.at(inode);
        folder.generationKnown = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            return checksumMatches(c, inode, folder.generation);
        });
    }
    // A hashed folder's ranges: how many blocks fit each. An index no block
    // fits well tells nothing (it may not be the folder's).
    std::map<std::pair<std::uint32_t, int>, int> fitting;
    std::set<std::uint32_t> indexUsed;
    for (const Candidate& c : candidates)
        for (const Fit& fit : c.fits)
            if (fit.range >= 0)
                ++fitting[{fit.folder, fit.range}];
    for (const Candidate& c : candidates)
        for (const Fit& fit : c.fits)
            if (fit.range >= 0 && fit.chanceBits < -kChanceBits && fitting[{fit.folder, fit.range}] == 1)
                indexUsed.insert(fit.folder);

    std::map<std::uint32_t, std::vector<std::uint64_t>> weak;   // by folder: taken as the only one possible
    std::map<std::vector<std::uint32_t>, std::vector<std::uint64_t>> shared;
    for (const Candidate& c : candidates) {
        std::set<std::uint32_t> possible;
        for (const auto& [inode, folder] : m_seekers)
            possible.insert(inode);
        std::optional<std::uint32_t> owner;
        bool conflict = false;
        auto claim = [&](std::uint32_t inode) {
            if (owner && *owner != inode)
                conflict = true;
            owner = inode;
        };
        if (c.sum) {
            for (const auto& [inode, folder] : m_seekers) {
                if (!folder.generationKnown)
                    continue;
                if (checksumMatches(c, inode, folder.generation))
                    claim(inode);
                else
                    possible.erase(inode);
            }
        }
        if (c.parentNamed != 0) {
            if (!m_seekers.count(c.parentNamed))
                continue;   // a block of a folder that is not sought
            if (!possible.count(c.parentNamed))
                conflict = true;
            claim(c.parentNamed);
        }
        for (const Fit& fit : c.fits) {
            if (!indexUsed.count(fit.folder))
                continue;
            if (fit.range < 0)
                possible.erase(fit.folder);
            else if (fit.chanceBits < -kChanceBits && fitting[{fit.folder, fit.range}] == 1)
                claim(fit.folder);
        }
        if (owner && !conflict) {
            m_seekers.at(*owner).found.push_back(c.block);
        } else if (!owner && possible.size() == 1) {
            weak[*possible.begin()].push_back(c.block);
        } else if (owner || !possible.empty()) {
            if (owner)
                possible.insert(*owner);
            shared[std::vector<std::uint32_t>(possible.begin(), possible.end())].push_back(c.block);
        }
    }
    // A folder whose inode says how many blocks its map lacks takes no more
    // on no other ground than being the only one possible.
    for (auto& [inode, blocks] : weak) {
        SeekingFolder& folder = m_seekers.at(inode);
        if (folder.found.size() + blocks.size() <= folder.blocksMissing) {
            folder.found.insert(folder.found.end(), blocks.begin(), blocks.end());
        } else {
            std::vector<std::uint64_t>& rest = shared[{inode}];
            rest.insert(rest.end(), blocks.begin(), blocks.end());
        }
    }
    m_sharedEntryBlocks = std::move(shared);
}

ext::DirListing LinuxFileSys::ListedOnce(ext::DirListing entries)
{
    // A folder holds a name once: a second block with the same entry is a
    // copy of another (and an entry the walk reached is listed already).
    std::set<std::pair<std::uint32_t, QByteArray>> seen;
    ext::DirListing once;
    for (const ext::DirListing::Entry& e : entries.entries) {
        const QByteArray name(entries.name(e), e.nameLength);
        if (!seen.emplace(e.inode, name).second)
            continue;
        ext::DirListing::Entry kept = e;
        kept.nameAt = static_cast<std::uint32_t>(once.names.size());
        once.names.insert(once.names.end(), name.begin(), name.end());
        once.entries.push_back(kept);
    }
    return once;
}

void LinuxFileSys::WalkSeekingFolders()
{
    m_sharedEntryBlocks.clear();
    AssignFoundEntryBlocks();
    // The folders themselves are listed, flagged, already. The root comes
    // first, so that a folder inside it is listed there.
    for (auto& [inode, folder] : m_seekers) {
        if (StopRequested())
            return;
        ext::DirListing entries;
        if (folder.firstBlock != 0 && !folder.firstBlockListed && ReadDirBlock(folder.firstBlock) &&
            !ext::IsDxRootBlock(m_block.data(), m_block.size())) {
            if (const std::optional<std::size_t> start = ext::LinearEntriesStart(m_block.data(), m_block.size()))
                ext::ParseDirectoryEntries(m_block.data(), m_block.size(), *start, m_volume.inodeCount(), entries);
        }
        std::sort(folder.found.begin(), folder.found.end());
        for (const std::uint64_t block : folder.found)
            ReadDirectoryLeafBlock(block, entries);
        if (!entries.empty())
            WalkEntries(inode, ListedOnce(std::move(entries)));
    }
    // Blocks that more than one sought folder may hold: a folder of their
    // own, named by its first block, flagged, under "Lost Folders".
    for (const auto& [folders, blocks] : m_sharedEntryBlocks) {
        if (StopRequested())
            return;
        ext::DirListing entries;
        for (const std::uint64_t block : blocks)
            ReadDirectoryLeafBlock(block, entries);
        entries = ListedOnce(std::move(entries));
        if (entries.empty())
            continue;
        FoundEntryRecord record;
        record.id = NextEntryId++;
        record.parentId = LostFoldersId();
        record.startLocation = blocks.front();
        record.attributes = kAttrFolder;
        record.fsCode = kEntryExt;
        record.flags |= kEntryPartlyUnreadable;
        ReportListed(record, trEngine("Folder") + QLatin1Char(' ') + QString::number(blocks.front()));
        WalkEntries(static_cast<std::uint32_t>(record.id), std::move(entries));
    }
    m_sharedEntryBlocks.clear();
}
