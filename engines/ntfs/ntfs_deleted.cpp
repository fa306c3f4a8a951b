// The deleted-entry search of the "All Data" quick scan: every MFT record
// that no directory index reached is a candidate (a deleted entry, or an
// orphan whose name no index holds). Phase 2 collects the candidates in one
// pass over the MFT, its blocks shared among a few threads on a large MFT
// and the candidates taken back in record order; phase 3 reports the
// folders first, each once its parent is known, and then the files. An
// entry whose parent folder is gone goes under "Lost Folders", in a folder
// named after the parent's record number.
#include "engines/ntfs/ntfs_engine.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace {

// A record no index named, described in phase 2 from the bytes read there
// (kept small: there is one per record on a volume whose names the walk
// cannot see).
struct Candidate {
    std::uint32_t record = 0;
    std::uint32_t parent = 0;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;
    std::uint64_t created = 0;
    std::uint8_t flags = 0;
    std::uint8_t attributes = 0;
    bool reported = false;
    bool usable = false;       // the record gives an entry
    bool link = false;         // a further name of a file listed under another
    QString name;
};

// The candidates for a file's further names (hard links), beside `c`.
void addLinkCandidates(const Candidate& c, const std::vector<ntfs::FileLink>& links, std::vector<Candidate>& out)
{
    for (const ntfs::FileLink& link : links) {
        Candidate named = c;
        named.parent = link.parent;
        named.name = link.name;
        named.link = true;
        out.push_back(std::move(named));
    }
}

} // namespace

void NTFileSys::SearchDeletedEntries()
{
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    Q_EMIT ResetProgress();
    scan.PhaseText = trEngine("Phase %1 of %2").arg(2).arg(3);
    app.ui.GraphMode = 5;
    Q_EMIT ResetProgress();
    Q_EMIT ProcessInfo(trEngine("Searching deleted entries"));
    const std::uint32_t count = MftRecordCount();
    const ulong estimate = count;
    Q_EMIT SetMaxProgressValue(estimate);
    if (RecordMap.empty())
        return;
    LostFoldersCreated = 0;

    // The $MFT's blocks are searched on several threads when it is large;
    // each block keeps its own candidates, and taking them in block order
    // gives what one pass in record order would.
    struct BlockCandidates {
        std::vector<Candidate> folders;
        std::vector<Candidate> files;
        std::vector<std::uint32_t> unreadable;   // records that could not be read
    };
    const std::vector<MftBlock> blocks = MftBlocks();
    std::vector<BlockCandidates> found(blocks.size());
    // The records of the files the walk named, to read alongside.
    std::vector<std::pair<std::uint32_t, std::size_t>> heldByRecord;
    heldByRecord.reserve(m_heldFiles.size());
    for (std::size_t h = 0; h < m_heldFiles.size(); ++h)
        heldByRecord.emplace_back(m_heldFiles[h].record, h);
    std::sort(heldByRecord.begin(), heldByRecord.end());
    const auto searchBlock = [&](std::size_t k, const MftBlock& block, std::uint8_t* records, bool whole) {
        BlockCandidates& out = found[k];
        if (!heldByRecord.empty()) {
            // The held files whose records lie in this block: each record
            // belongs to one block, so the threads change different files.
            auto held = std::lower_bound(heldByRecord.begin(), heldByRecord.end(),
                                         std::pair<std::uint32_t, std::size_t>{block.first, 0});
            while (held != heldByRecord.end() && held->first < block.first + block.count) {
                const std::uint32_t i = held->first;
                auto last = held;
                while (last != heldByRecord.end() && last->first == i)
                    ++last;
                std::uint8_t* rec = records + static_cast<std::size_t>(i - block.first) * ntfs::kRecordSize;
                UnheldLinks unheld =
                    checkHeldRecord(i, rec, whole ? RecordHalves::Whole : recheckRecord(i, rec),
                                    std::span<const std::pair<std::uint32_t, std::size_t>>(&*held, static_cast<std::size_t>(last - held)));
                if (!unheld.links.empty()) {
                    Candidate c;
                    c.record = i;
                    c.size = unheld.entry.size;
                    c.modified = unheld.entry.modifyTime;
                    c.created = unheld.entry.createTime;
                    c.flags = unheld.entry.flags;
                    c.attributes = kAttrFile;
                    c.usable = true;
                    addLinkCandidates(c, unheld.links, out.files);
                }
                held = last;
            }
        }
        // Room for every record of the block the walk left: growing the
        // list by copying would cost more than describing the records.
        std::size_t unmarked = 0;
        for (std::uint32_t i = block.first; i < block.first + block.count && i < RecordMap.size(); ++i)
            unmarked += RecordMap[i] == 0;
        out.files.reserve(unmarked);
        for (std::uint32_t n = 0; n < block.count; ++n) {
            const std::uint32_t i = block.first + n;
            // Records of other blocks are other bytes of the map, so the
            // threads never write the same one.
            if (i < 16 || i >= RecordMap.size() || RecordMap[i])
                continue;
            RecordMap[i] = 1;
            std::uint8_t* rec = records + static_cast<std::size_t>(n) * ntfs::kRecordSize;
            // Only a block with sectors that failed can hold records that
            // could not be read.
            const RecordHalves halves = whole ? RecordHalves::Whole : recheckRecord(i, rec);
            if (halves == RecordHalves::None) {
                out.unreadable.push_back(i);
                continue;
            }
            // An extension record is a part of its base record's file.
            if (!ntfs::ApplyFixup(rec) || ntfs::IsExtensionRecord(rec))
                continue;
            const std::uint8_t recordFlags = rec[22];
            if (recordFlags > 3)
                continue;
            Candidate c;
            c.record = i;
            FoundEntryRecord described;
            RecordFacts facts;
            c.usable = DescribeRecord(rec, described, c.name, i, &facts);
            // A record whose names could not all be read is named from the
            // indexes, as one that could not be read at all.
            if (!c.usable && (halves == RecordHalves::FirstOnly || facts.extensionsLost)) {
                out.unreadable.push_back(i);
                continue;
            }
            c.parent = facts.parent;
            if (c.parent == 0)
                continue;
            c.size = described.size;
            c.modified = described.modifyTime;
            c.created = described.createTime;
            c.flags = described.flags | (halves == RecordHalves::FirstOnly ? kEntryPartlyUnreadable : 0);
            c.attributes = described.attributes;
            if (recordFlags < 2 && c.usable && !facts.links.empty())
                addLinkCandidates(c, facts.links, out.files);
            (recordFlags >= 2 ? out.folders : out.files).push_back(std::move(c));
        }
        return !StopRequested();
    };
    ForEachMftBlockOnThreads(blocks, searchBlock, [this](std::uint32_t done) { Q_EMIT SetProgressValue(done); });
    // Held files are read: their lookup goes before the listing fills the store.
    heldByRecord = {};
    if (StopRequested()) {
        RecordMap = {};
        return;
    }
    const std::size_t heldCount = m_heldFiles.size();
    // The folders are joined into one list, which the passes below go
    // through more than once; the files are reported block by block.
    std::vector<Candidate> folders;
    std::vector<std::uint32_t> unreadable;   // in record order
    std::size_t fileCount = 0;
    {
        std::size_t folderCount = 0;
        for (const BlockCandidates& b : found) {
            folderCount += b.folders.size();
            fileCount += b.files.size();
        }
        folders.reserve(folderCount);
        for (BlockCandidates& b : found) {
            std::move(b.folders.begin(), b.folders.end(), std::back_inserter(folders));
            b.folders = {};
            unreadable.insert(unreadable.end(), b.unreadable.begin(), b.unreadable.end());
        }
    }
    // Records that could not be read are listed from the entries that the
    // indexes of the folders found hold for them: a folder keeps its name
    // and place, so that its files come under it, and a file its name and
    // size, both flagged.
    std::vector<Candidate> namedFiles;
    // Folders whose indexes, read for those names, could not be read whole:
    // names may be lost there, so the folders say so.
    std::unordered_set<std::uint32_t> unreadableIndexes;
    if (!unreadable.empty()) {
        std::vector<std::uint32_t> known{RootRecord};
        for (std::uint32_t f : m_reportedFolders)
            if (f < count)
                known.push_back(f);
        for (const Candidate& c : folders)
            if (c.usable)
                known.push_back(c.record);
        const auto lost = [&](std::uint32_t r) { return std::binary_search(unreadable.begin(), unreadable.end(), r); };
        for (ntfs::IndexEntry& entry : IndexEntriesOf(known, lost, {}, &unreadableIndexes)) {
            Candidate c;
            c.record = entry.record;
            c.parent = entry.parent;
            c.size = entry.folder ? 0 : entry.size;
            c.modified = entry.modified;
            c.created = entry.created;
            c.flags = entry.flags | kEntryPartlyUnreadable;
            c.attributes = entry.folder ? kAttrFolder : kAttrFile;
            c.usable = true;
            c.name = std::move(entry.name);
            (entry.folder ? folders : namedFiles).push_back(std::move(c));
        }
    }

    Q_EMIT ResetProgress();
    scan.PhaseText = trEngine("Phase %1 of %2").arg(3).arg(3);
    app.ui.GraphMode = 2;
    Q_EMIT ResetProgress();
    // One step a candidate record and a file the walk named, and one for
    // the lost-folder entries.
    BeginListingProgress(static_cast<ulong>(heldCount + folders.size() + fileCount + 1));
    ReportHeldFiles();

    auto lostParent = [&](std::uint32_t p) {
        ReportLostParent(ReservedFolderId::kNtfsLostFolders, p, estimate);
    };
    // A candidate whose record gives no entry leaves no folder: its children
    // go to "Lost Folders" like those of a vanished folder. Its name is
    // released as soon as it is done with, while the name is still in the
    // cache: on a large volume names left for the end of the lists would be
    // read back from memory one by one to be freed.
    auto report = [&](Candidate& c, std::uint32_t parent) {
        c.reported = true;
        const QString name = std::move(c.name);
        if (!c.usable)
            return;
        // A folder-location scan keeps only what lies below the chosen folder.
        if (m_locationOnly && (!InLocation(parent) ||
                               (!(c.attributes & kAttrFolder) && !PassesCategoryFilter(name))))
            return;
        if (parent != RootRecord && !IsReportedFolder(parent))
            lostParent(parent);
        if (c.attributes & kAttrFolder)
            m_reportedFolders.insert(c.record);
        FoundEntryRecord e;
        e.size = c.size;
        e.modifyTime = c.modified;
        e.createTime = c.created;
        e.flags = c.flags;
        e.attributes = c.attributes;
        e.fsCode = kEntryNtfs;
        e.id = c.link ? linkEntryId() : c.record;
        e.startLocation = c.record;
        e.parentId = parent;
        ReportEntry(e, name, estimate);
    };
    for (Candidate& c : folders)
        if (unreadableIndexes.count(c.record))
            c.flags |= kEntryPartlyUnreadable;
    // Folders: the candidates indexed by record number, so that the passes
    // that wait for a parent do not search the list.
    std::unordered_map<std::uint32_t, std::size_t> folderIndex;
    folderIndex.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        folderIndex.emplace(folders[i].record, i);
    std::size_t visited = 0;
    for (Candidate& c : folders) {
        if (StopRequested())
            break;
        ++visited;
        if (c.parent != RootRecord && !IsReportedFolder(c.parent) && folderIndex.count(c.parent))
            continue;   // its parent is a candidate too: a later pass
        report(c, c.parent);
    }
    // Each later pass reports the folders whose parent was reported in an
    // earlier one; folders whose parents form a loop are never reported,
    // and the passes end when one changes nothing.
    for (std::size_t pass = 1; pass < visited && !StopRequested(); ++pass) {
        bool left = false;
        bool added = false;
        for (Candidate& c : folders) {
            if (StopRequested())
                break;
            if (c.reported)
                continue;
            const auto it = folderIndex.find(c.parent);
            if (it != folderIndex.end() && !folders[it->second].reported) {
                left = true;
                continue;
            }
            report(c, c.parent);
            added = true;
        }
        if (!left || !added)
            break;
    }

    // Each block's files are released once reported, while they are still
    // in the cache.
    for (BlockCandidates& b : found) {
        for (Candidate& c : b.files) {
            if (StopRequested())
                break;
            report(c, c.parent);
        }
        b.files = {};
    }
    for (Candidate& c : namedFiles) {
        if (StopRequested())
            break;
        report(c, c.parent);
    }
    EndListingProgress();
    RecordMap = {};
}

NTFileSys::RecordHalves NTFileSys::recheckRecord(std::uint32_t number, const std::uint8_t* record)
{
    const std::uint16_t usaOffset = bytes::le16(record + 4);
    if (ntfs::IsFileRecord(record) && usaOffset + 2u <= 510u) {
        const std::uint16_t usn = bytes::le16(record + usaOffset);
        if (bytes::le16(record + 510) == usn && bytes::le16(record + 1022) == usn)
            return RecordHalves::Whole;
    }
    std::uint64_t secondHalf = 0;
    const std::uint64_t sector = MftRecordToSector(number, secondHalf);
    if (sector == 0)
        return RecordHalves::Whole;   // a hole of the $MFT: nothing was read
    if (secondHalf == 0)
        secondHalf = sector + 1;
    // The block's read recorded the failed sectors already.
    const UnreadableRangeScope quiet(nullptr);
    std::array<std::uint8_t, 512> half{};
    if (!readCounted(sector, half.data(), 512))
        return RecordHalves::None;
    return readCounted(secondHalf, half.data(), 512) ? RecordHalves::Whole : RecordHalves::FirstOnly;
}

NTFileSys::UnheldLinks NTFileSys::checkHeldRecord(std::uint32_t number, std::uint8_t* record, RecordHalves halves,
                                                  std::span<const std::pair<std::uint32_t, std::size_t>> held)
{
    constexpr std::uint8_t kDataBits = kEntryFragmented | 0x08;   // compressed, encrypted
    UnheldLinks unheld;
    if (halves != RecordHalves::Whole) {
        // The file's record could not be read (whole): its data may not be
        // found, whatever the index says of it.
        for (const auto& [unused, index] : held)
            m_heldFiles[index].flags |= kEntryPartlyUnreadable;
        return unheld;
    }
    if (!ntfs::IsFileRecord(record) || !(record[22] & ntfs::kRecordInUse) || (record[22] & ntfs::kRecordDirectory))
        return unheld;
    const std::uint16_t sequence = bytes::le16(record + 0x10);
    // What the index cannot tell: the data's size and whether it is
    // compressed or encrypted (with an attribute list, from every record
    // it names, and whether one could not be read).
    FoundEntryRecord& described = unheld.entry;
    ntfs::MftDataLocation loc;
    bool hasList = false;
    if (!ntfs::LocateDataAttribute(record, loc, hasList) || ntfs::IsExtensionRecord(record))
        return unheld;
    std::vector<ntfs::FileLink> links;
    if (hasList) {
        QString name;
        RecordFacts facts;
        if (!DescribeRecord(record, described, name, number, &facts))
            return unheld;
        if (!facts.links.empty()) {
            links = std::move(facts.links);
            links.push_back({facts.parent, name});
        }
    } else {
        const std::optional<std::uint64_t> size = recordDataSize(record, loc);
        if (!size)
            return unheld;
        described.size = *size;
        described.flags = loc.dataFlags == 1 ? kEntryFragmented : loc.dataFlags == 2 ? 0x08 : 0;
        const std::uint8_t* const view[] = {record};
        links = ntfs::FileLinksOf(view);
        if (!links.empty()) {
            const ntfs::StandardTimes times = ntfs::GetRecordTimes(record);
            described.modifyTime = times.modification;
            described.createTime = times.creation;
        }
    }
    bool ours = false;
    for (const auto& [unused, index] : held) {
        HeldFile& file = m_heldFiles[index];
        // An entry whose sequence number is not the record's names a file
        // that has gone since: the record is another's.
        if (file.sequence != 0 && file.sequence != sequence)
            continue;
        ours = true;
        file.size = described.size;
        file.flags = static_cast<std::uint8_t>((file.flags & ~kDataBits) | (described.flags & (kDataBits | kEntryPartlyUnreadable)));
        // A name an index held is listed from there.
        std::erase_if(links, [&](const ntfs::FileLink& l) { return l.parent == file.parent && l.name == file.name; });
    }
    // The file's other names (hard links the walk did not meet: a name in a
    // namespace it passes over, or in a folder it did not list) are listed
    // as further names of the same file.
    if (ours)
        unheld.links = std::move(links);
    described.attributes = kAttrFile;
    described.flags &= kDataBits | kEntryPartlyUnreadable;
    return unheld;
}

void NTFileSys::ReportHeldFiles()
{
    const ulong estimate = MftRecordCount();
    const std::uint64_t volumeBytes = sizeBoundSectors() * 512;
    // A file the walk met under several names (hard links in several
    // folders) is listed under each; the first keeps its record number as
    // its id, the others take ids of their own.
    std::vector<bool> furtherName(m_heldFiles.size(), false);
    {
        std::vector<std::uint64_t> byRecord(m_heldFiles.size());
        for (std::size_t h = 0; h < m_heldFiles.size(); ++h)
            byRecord[h] = (static_cast<std::uint64_t>(m_heldFiles[h].record) << 32) | h;
        std::sort(byRecord.begin(), byRecord.end());
        for (std::size_t k = 1; k < byRecord.size(); ++k)
            if ((byRecord[k] >> 32) == (byRecord[k - 1] >> 32))
                furtherName[static_cast<std::uint32_t>(byRecord[k])] = true;
    }
    for (std::size_t h = 0; h < m_heldFiles.size(); ++h) {
        HeldFile& file = m_heldFiles[h];
        if (file.size < volumeBytes) {
            FoundEntryRecord e;
            e.attributes = kAttrFile;
            e.size = file.size;
            e.id = furtherName[h] ? linkEntryId() : file.record;
            e.startLocation = file.record;
            e.parentId = file.parent;
            e.modifyTime = file.modified;
            e.createTime = file.created;
            e.flags = file.flags;
            e.fsCode = kEntryNtfs;
            ReportEntry(e, file.name, estimate);
        }
        file.name = QString();
    }
    m_heldFiles = {};
}

void NTFileSys::startLinkIds()
{
    // Past every record number a volume can have (and the "Lost Folders"
    // just below them), so that no folder the scan names by a record
    // number takes one.
    m_nextLinkId = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(MftRecordCount(), limits::kMaxNtfsMftRecords));
}

std::uint32_t NTFileSys::linkEntryId()
{
    return m_nextLinkId++;
}
