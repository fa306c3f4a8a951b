#include "engines/common/foreign_fat.h"

#include "core/byte_order.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"
#include "engines/common/fat_format.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cstring>

namespace foreign_fat {

namespace {

// The power of two with the most votes (votes[b] for 2^b); ties and no
// votes at all go to the smallest.
std::uint32_t MostVotedPowerOfTwo(const std::array<std::uint64_t, 8>& votes)
{
    std::size_t best = 0;
    for (std::size_t b = 1; b < votes.size(); ++b)
        if (votes[b] > votes[best])
            best = b;
    return 1u << best;
}

// Reads `count` sectors of a folder into `buffer`; when the read fails, every
// sector again on its own, so that an unreadable one stays zeros. True when
// an unreadable sector lies among the folder's entries, before its
// end-of-directory entry (the walk ends at a zeroed sector): the folder then
// lists less than it holds. Sectors read along with the folder past its end
// do not count.
bool readFolderSectors(const Context& context, std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer)
{
    {
        // A failed read of the whole is not recorded: the sectors are read
        // again one by one, and only those that fail then count.
        const UnreadableRangeScope quiet(nullptr);
        if (context.read(sector, count, buffer))
            return false;
    }
    std::vector<bool> bad(count, false);
    for (std::uint32_t s = 0; s < count; ++s)
        bad[s] = !context.read(sector + s, 1, buffer + static_cast<std::size_t>(s) * 512);
    for (std::size_t off = 0; off + 32 <= static_cast<std::size_t>(count) * 512; off += 32) {
        if (bad[off / 512])
            return true;
        if (buffer[off] == 0)
            return false;
    }
    return false;
}

} // namespace

bool IsDotSector(const std::uint8_t* p)
{
    return p[0] == '.' && std::memcmp(p, ".       ", 8) == 0 && std::memcmp(p + 32, "..      ", 8) == 0;
}

int Lister::DecodeEntry(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                             QString& name, std::uint32_t parentClusterHint, std::uint64_t origin)
{
    if (offset + 32 > size)
        return 0;
    const std::uint8_t* e = dir + offset;
    if (e[0] == '.' || e[0] == 0)
        return 0;
    const std::uint8_t attributes = e[11];
    if (attributes == fat::kAttrLongName || (attributes & fat::kAttrVolumeLabel))
        return 0;
    std::uint32_t c = fat::EntryFirstCluster(e);
    if (c < 2 || c >= m_context.volumeSectorCount)
        return 0;
    record.attributes = attributes;
    const std::uint64_t modify = static_cast<std::uint64_t>(bytes::le16(e + 22)) |
                                 (static_cast<std::uint64_t>(bytes::le16(e + 24)) << 32);
    record.modifyTime = modify;
    record.createTime = m_context.creationTimes ? (static_cast<std::uint64_t>(bytes::le16(e + 14)) |
                                       (static_cast<std::uint64_t>(bytes::le16(e + 16)) << 32))
                                    : modify;
    const bool folder = attributes & fat::kAttrDirectory;
    std::uint64_t entrySize = fat::EntrySize(e);
    if (entrySize > m_context.volumeSectorCount * 512)
        return 0;
    if (folder)
        entrySize = 0;
    record.size = entrySize;

    // Long-name entries right before the short entry, nearest first.
    std::u16string units;
    int parts = 0;
    for (std::size_t at = offset; at >= 32 && parts < 21;) {
        at -= 32;
        const std::uint8_t* l = dir + at;
        if (l[11] != fat::kAttrLongName || l[0] == 0)
            break;
        fat::AppendLongNameUnits(l, units);
        ++parts;
        if (units.size() > 260)
            return 0;
    }
    if (parts > 0) {
        name = fat::LongNameFromUnits(units);
        if (units.size() > 260)
            return 0;
    } else {
        name = fat::ShortName(e);
    }
    if (name.isEmpty())
        return 0;
    name.replace(u'/', u'-');

    if (folder) {
        const std::uint32_t spc = sectorsPerCluster;
        std::array<std::uint8_t, 512> probe{};
        const auto accepted = [&](std::uint32_t candidate) {
            if (candidate >= m_context.volumeSectorCount)
                return false;
            const std::uint64_t sector = origin + static_cast<std::uint64_t>(spc) * candidate;
            probe.fill(0);
            return m_context.read(sector, 1, probe.data()) && fat::HasDotAndDotDot(probe.data());
        };
        const std::uint32_t low = bytes::le16(e + 26);
        bool found = accepted(c);
        if (!found && parentClusterHint != 0) {
            const std::uint32_t candidate = (parentClusterHint & 0xFFFF0000u) | low;
            found = accepted(candidate);
            if (found)
                c = candidate;
        }
        for (std::uint32_t t = 1; !found && t <= 13; ++t) {
            const std::uint32_t candidate = ((static_cast<std::uint32_t>(e[21]) * 256 + t) << 16) | low;
            if (candidate >= m_context.volumeSectorCount)
                break;
            found = accepted(candidate);
            if (found)
                c = candidate;
        }
        if (c == 0)
            return 0;
    }
    record.startLocation = c;
    record.id = m_nextId++;
    record.flags |= kEntryDeleted | 0x04;
    record.originRef = origin;
    record.sectorsPerUnit = sectorsPerCluster;
    record.fsCode = kEntryFat;
    return 1;
}

int Lister::Walk(const std::uint8_t* dir, std::size_t size, const FoundEntryRecord& templ,
                          std::uint32_t folderCluster, std::uint64_t origin)
{
    struct Frame {
        std::vector<std::uint8_t> data;
        std::size_t offset = 0;
        std::uint32_t parentId = 0;
        std::uint32_t cluster = 0;
    };
    const std::uint32_t spc = sectorsPerCluster;
    std::vector<Frame> stack;
    stack.push_back({std::vector<std::uint8_t>(dir, dir + std::min<std::size_t>(size, 32768)), 0, templ.parentId,
                     folderCluster});
    // Clusters already walked: an entry that leads back to an ancestor (or
    // to any folder walked before) is listed but not walked again.
    QSet<std::uint32_t> walked{folderCluster};
    int result = 1;
    FoundEntryRecord record;
    QString name;
    while (!stack.empty() && !stopped()) {
        Frame& f = stack.back();
        if (f.offset + 32 > f.data.size()) {
            stack.pop_back();
            continue;
        }
        const std::size_t at = f.offset;
        f.offset += 32;
        if (f.data[at] == 0) {
            if (stack.size() == 1)
                result = 0;
            stack.pop_back();
            continue;
        }
        record = FoundEntryRecord{};
        record.parentId = f.parentId;
        if (!DecodeEntry(f.data.data(), f.data.size(), at, record, name, f.cluster, origin) ||
            record.attributes == 0)
            continue;
        if (!record.isFolder()) {
            m_context.report(record, name);
            continue;
        }
        const std::uint32_t c = static_cast<std::uint32_t>(record.startLocation);
        if (folderListed)
            folderListed(c, record.id);
        known.insert(c, record.id);
        if (m_folders) {
            for (auto it = m_byOwn.constFind(c); it != m_byOwn.constEnd() && it.key() == c; ++it)
                (*m_folders)[it.value()].done = true;
        }
        // The folder's entries are read before it is reported, so that a
        // folder whose entries cannot be read carries the flag.
        Frame child;
        const bool walk = !walked.contains(c) && stack.size() < limits::kMaxExFatFolderDepth;
        if (walk) {
            walked.insert(c);
            child.data.assign(static_cast<std::size_t>(spc) * 2 * 512, 0);
            if (readFolderSectors(m_context, origin + static_cast<std::uint64_t>(spc) * c, spc * 2, child.data.data()))
                record.flags |= kEntryPartlyUnreadable;
        }
        m_context.report(record, name);
        if (!walk || !fat::HasDotAndDotDot(child.data.data()))
            continue;
        child.parentId = record.id;
        child.cluster = c;
        stack.push_back(std::move(child));
    }
    return result;
}

void Lister::List(std::vector<Folder>& folders)
{
    std::vector<Folder*> nodes;
    m_byOwn.clear();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        nodes.push_back(&folders[i]);
        m_byOwn.insert(folders[i].own, i);
    }
    if (nodes.empty())
        return;
    m_folders = &folders;
    // Sectors per cluster: every pair of folders votes for the k that puts
    // the later one k sectors per cluster after the earlier one.
    // The first nodes vote (the pairs grow with the square of their number),
    // and the vote ends at a stop.
    std::array<std::uint64_t, 8> votes{};
    const std::size_t voters = std::min<std::size_t>(nodes.size(), limits::kMaxFatVoteNodes);
    for (std::size_t x = 0; x < voters && !stopped(); ++x) {
        for (std::size_t y = x + 1; y < voters; ++y) {
            const std::uint32_t d = nodes[y]->own - nodes[x]->own;
            for (int b = 0; b < 8; ++b) {
                if (nodes[y]->sector == nodes[x]->sector + static_cast<std::uint64_t>(d) * (1u << b)) {
                    ++votes[static_cast<std::size_t>(b)];
                    break;
                }
            }
        }
    }
    sectorsPerCluster = static_cast<std::uint8_t>(MostVotedPowerOfTwo(votes));
    const std::uint32_t spc = sectorsPerCluster;

    QSet<std::uint32_t> owns;
    for (const Folder* d : nodes)
        owns.insert(d->own);
    QHash<std::uint32_t, std::uint32_t>& fatKnown = known;
    fatKnown.clear();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(spc) * 4 * 512);
    for (Folder* node : nodes) {
        if (stopped())
            break;
        if (node->done || owns.contains(node->parent))
            continue;
        if (node->sector < static_cast<std::uint64_t>(spc) * node->own)
            continue;
        const std::uint64_t origin = node->sector - static_cast<std::uint64_t>(spc) * node->own;
        std::uint32_t parentId = 0;
        const auto parent = fatKnown.constFind(node->parent);
        if (parent != fatKnown.constEnd() && parent.value() != 0) {
            parentId = parent.value();
        } else {
            if (!rootMade) {
                rootMade = true;
                FoundEntryRecord top;
                top.id = ReservedFolderId::kFatFolders;
                top.startLocation = ReservedFolderId::kFatFolders;
                top.attributes = kAttrFolder;
                top.fsCode = kEntryFat;
                m_context.report(top, m_context.rootName);
            }
            FoundEntryRecord holder;
            holder.id = m_nextId++;
            holder.startLocation = holder.id;
            holder.parentId = ReservedFolderId::kFatFolders;
            holder.attributes = kAttrFolder;
            holder.flags = kEntryDeleted;
            holder.fsCode = kEntryFat;
            m_context.report(holder, m_context.folderWord + u' ' + QString::number(node->parent));
            fatKnown.insert(node->parent, holder.id);
            parentId = holder.id;
        }
        node->done = true;
        FoundEntryRecord folder;
        folder.id = m_nextId++;
        folder.parentId = parentId;
        folder.startLocation = node->own;
        folder.originRef = node->sector;
        folder.attributes = kAttrFolder;
        folder.flags = kEntryDeleted;
        folder.fsCode = kEntryFat;
        std::fill(buffer.begin(), buffer.end(), 0);
        // Read before the folder is reported: unreadable pieces stay zeros
        // (the walk ends at the first zero entry) and flag the folder.
        if (readFolderSectors(m_context, node->sector, spc * 4, buffer.data()))
            folder.flags |= kEntryPartlyUnreadable;
        m_context.report(folder, m_context.folderWord + u' ' + QString::number(node->own));
        fatKnown.insert(node->own, folder.id);
        FoundEntryRecord templ;
        templ.parentId = folder.id;
        templ.flags = kEntryDeleted | 0x04;
        templ.originRef = origin;
        Walk(buffer.data(), buffer.size(), templ, node->own, origin);
    }
    m_folders = nullptr;
}

} // namespace foreign_fat
