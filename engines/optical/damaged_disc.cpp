// What the CD/DVD scanner does when the normal road fails, and the audio
// tracks: the search for directory starts that no tree reached, the search
// for root directories and path tables of a session whose descriptors are
// unusable, the advanced path for a disc without a readable table of
// contents (a copy of the disc in the run's private folder, then a search
// of its sectors), and the listing of audio tracks.
#include "engines/optical/cd_filesys.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "platform/mmc_commands.h"
#include "platform/mmc_device.h"
#include "platform/process_launcher.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace iso;

namespace {

// Sector size of every read, search and copy here except the audio paths, which work in
// kAudioFrame units.
constexpr std::uint32_t kS = iso::kSectorBytes;
// Bytes of one raw audio sector. Audio plays 75 of them a second, so one second is 176,400 bytes.
constexpr std::uint32_t kAudioFrame = 2352;
// Both the sector searches and the disc copy read this many sectors at once. A larger batch means
// fewer commands but more single reads after a failure.
constexpr std::uint32_t kSearchBatch = 32;
// The macro just marks the text for translation. listLostDirectory translates it through trEngine
// when it is shown.
const char* const kReadError = QT_TRANSLATE_NOOP("CDFilesys", "Disk Read Error on sector no ");

GlobalApp& app() { return GlobalAppInstance(); }

QString volumeLabel(bool joliet) { return joliet ? QStringLiteral("JOLIET") : QStringLiteral("ISO 9660"); }

// The session's volume block of `kind`, emptied for a volume a search found.
IsoVolumeBlock& resetBlock(ScanSession& ss, std::uint8_t kind, std::uint32_t descriptor)
{
    // Any kind other than kJoliet lands in the ISO block. The reference points into the session,
    // so the caller must still fill in a root record or a path table before a tree is built from
    // it.
    IsoVolumeBlock& block = kind == kJoliet ? ss.joliet : ss.iso;
    block = IsoVolumeBlock{};
    block.Kind = kind;
    block.DescriptorSector = descriptor;
    return block;
}

} // namespace

// --- sector-by-sector searches -------------------------------------------

bool CDFilesys::readSearchSector(std::uint32_t s, std::uint32_t end, std::vector<std::uint8_t>& batch,
                                 std::uint32_t& batchStart, std::uint32_t& batchCount, std::vector<bool>& batchOk,
                                 std::uint8_t* out)
{
    // Sectors are read in batches; a batch that fails is read again sector
    // by sector, so one bad sector costs only itself.
    if (batchCount == 0 || s < batchStart || s - batchStart >= batchCount) {
        // A batch starts at the sector asked for, without alignment, and is cut at `end`: with end
        // 100 and s 90 it holds 10 sectors. Callers keep s below end, otherwise the subtraction
        // would wrap.
        batchStart = s;
        batchCount = std::min(kSearchBatch, end - s);
        batch.assign(std::size_t{batchCount} * kS, 0);
        batchOk.assign(batchCount, false);
        if (ReadDiscSectors(s, batchCount, batch.data())) {
            std::fill(batchOk.begin(), batchOk.end(), true);
        } else {
            // A stop request leaves the remaining sectors marked as failed, so their zeros are not
            // taken for disc data.
            for (std::uint32_t k = 0; k < batchCount && !StopRequested(); ++k)
                batchOk[k] = ReadDiscSectors(s + k, 1, batch.data() + std::size_t{k} * kS);
        }
    }
    const std::uint32_t k = s - batchStart;
    // `out` is left untouched on failure and still holds the sector copied before. Callers must
    // test the result before they look at the buffer.
    if (!batchOk[k])
        return false;
    std::memcpy(out, batch.data() + std::size_t{k} * kS, kS);
    return true;
}

void CDFilesys::searchProgress(std::uint32_t s, std::uint32_t end, std::uint32_t bad)
{
    GlobalApp& a = app();
    // Counted back from the end, so text and bar move once in ten sectors and the last step falls
    // ten sectors before `end`.
    if ((end - s) % 10 == 0) {
        Q_EMIT ProcessInfo(trEngine("Reading sector") + QString::number(s) + trEngine(" of ") + u' ' +
                           QString::number(end));
        Q_EMIT SetProgressValue(static_cast<ulong>(++a.scan.ProgressPosition));
    }
    if (bad % 10 != 0)
        Q_EMIT ProcessInfo(trEngine("Too many bad sectors found! Process may take time..."));
}

// Tests each sector of the session that is not yet visited for the start of a directory, and lists
// every hit as a lost folder through listLostDirectory. Kind 0 accepts both name sets. Returns 1
// when at least one directory was listed, otherwise 0, also when there is no current session.
int CDFilesys::SearchLostDirectories(std::uint8_t kind)
{
    ScanSession* sp = current();
    if (StopRequested() || !sp)
        return 0;
    ScanSession& ss = *sp;
    OpticalSessionRecord& r = ss.record;
    int found = 0;
    std::uint32_t bad = 0;
    BeginListingProgress(r.SectorCount);
    Q_EMIT ProcessInfo(trEngine("Searching broken directories..."));
    // An EndSector of 0 means the record has no end of its own, so sessionEnd() is used. A
    // recorded end beyond sessionEnd() is cut to it.
    const std::uint32_t end = std::min(r.EndSector ? r.EndSector : sessionEnd(), sessionEnd());
    std::vector<std::uint8_t> batch, b(kS);
    std::vector<bool> batchOk;
    std::uint32_t batchStart = 0, batchCount = 0;
    // These keep the volume item to one per name set for a whole search, however many directories
    // turn up.
    bool isoItem = false, jolietItem = false;
    // The counter is 64 bits wide so that neither the addition nor the last increment can wrap
    // when the sector numbers come close to the 32-bit limit. For a track starting at 0 the search
    // begins at sector 19.
    for (std::uint64_t s64 = std::uint64_t{r.FirstTrackStart} + 19; s64 < end && !StopRequested(); ++s64) {
        const auto s = static_cast<std::uint32_t>(s64);
        if (visited(s))
            continue;
        const bool ok = readSearchSector(s, end, batch, batchStart, batchCount, batchOk, b.data());
        if (!ok)
            ++bad;
        searchProgress(s, end, bad);
        std::uint32_t length = 0;
        std::uint8_t l = 0;
        if (!ok || !IsDirectorySector(b, s, &length, &l))
            continue;
        // With a kind given, the first directory of another name set ends the whole search; it is
        // not merely skipped.
        if (kind != 0 && l != kind)
            break;
        const bool joliet = l == kJoliet;
        // The usual descriptor places, counted from the start of the first track: 16 for ISO 9660
        // and 17 for Joliet. They identify the volume item; nothing is read from them here.
        const std::uint32_t descriptor = r.FirstTrackStart + (joliet ? 17 : 16);
        // A volume item when the session has no descriptor of this kind.
        if (joliet ? (r.SvdCount == 0 && !jolietItem) : (r.PvdCount == 0 && !isoItem)) {
            (joliet ? jolietItem : isoItem) = true;
            reportVolumeItem(descriptor, r.SectorMode, l, volumeLabel(joliet));
        }
        // The lost folder is tagged with the name set it belongs to.
        if (FailedDirectoryCount != 0) {
            // Clearing the count means one lost folder item covers the directories found after it,
            // until a further failure is counted.
            FailedDirectoryCount = 0;
            reportVolumeItem(descriptor, r.SectorMode, l,
                             joliet ? trEngine("JOLIET Lost Folder") : trEngine("ISO 9660 Lost Folder"));
        }
        // The directory is walked as the root of a volume block of its own:
        // the session's block of this kind stays that of the volume listed
        // from its descriptor (the Rock Ridge listing that may follow reads
        // its root from it). A session without one takes this block.
        IsoVolumeBlock block;
        block.Kind = l;
        block.DescriptorSector = descriptor;
        // A directory opens with its "." record, which has the layout of the root record in a
        // volume descriptor, so the start of the sector can stand in for one.
        std::memcpy(block.RootRecord.data(), b.data(), block.RootRecord.size());
        IsoVolumeBlock& sessionBlock = joliet ? ss.joliet : ss.iso;
        // Kind 0 marks a session block that no volume has filled yet.
        if (sessionBlock.Kind == 0) {
            sessionBlock = block;
            (joliet ? r.SvdSectors : r.PvdSectors)[0] = descriptor;
        }
        // Kept for ListLostDirectoriesAgain. A directory found after the limit is reached is still
        // listed here, but is missing from that second listing.
        if (!joliet && LostIsoDirectories.size() < limits::kMaxLostIsoDirectories)
            LostIsoDirectories.push_back({s, length});
        listLostDirectory(block, s, length, false);
        found = 1;
    }
    Q_EMIT ProcessInfo(QString());
    return found;
}

// Reports one directory as a folder named after its sector, such as DIR_2300, then walks its
// contents beneath that folder. The bytes come from a kept copy if there is one, otherwise from
// the disc with retries.
void CDFilesys::listLostDirectory(const IsoVolumeBlock& block, std::uint32_t s, std::uint32_t length,
                                  bool rockRidgeNames)
{
    const ScanSession* ss = current();
    FoundEntryRecord folder;
    folder.attributes = kAttrFolder;
    folder.size = length;
    folder.startLocation = s;
    folder.parentId = m_volumeId;
    // The folder takes the number after the counter: with the counter at 10 it gets 11, and the
    // counter moves on to 12. The id must be set before the walk, which uses it as the parent.
    folder.id = EntryIdCounter + 1;
    EntryIdCounter += 2;
    folder.cameraCode = ss ? ss->record.SectorMode : 1;
    folder.kindBits = block.Kind;
    // Its sectors are read before it is listed, so that a folder whose
    // records could not all be read is flagged; the records of the sectors
    // that were read are walked.
    const std::uint32_t n = cutSectors(s, std::min<std::uint64_t>(std::max<std::uint32_t>(length, kS),
                                                                  std::uint64_t{limits::kMaxIsoDirectorySectors} * kS));
    // A length of 0 still gives one sector, and a damaged length field cannot ask for more than
    // kMaxIsoDirectorySectors. When n is 0, nothing is read or walked, but the folder is still
    // reported.
    DirectoryBytes data;
    bool whole = n != 0 && takeKeptDirectory(s, std::size_t{n} * kS, data);
    std::vector<std::uint8_t> bad;
    if (!whole && n != 0) {
        data.resize(std::size_t{n} * kS);
        // `bad` notes which sectors failed. It stays empty when the kept copy was used, and the
        // test before the walk relies on that.
        whole = ReadDiscRetrying(s, n, data.data(), &bad);
    }
    // A read cut short by a stop request is no sign of damage, so it gives neither a message nor a
    // flag.
    if (!whole && !StopRequested()) {
        Q_EMIT ProcessInfo(trEngine("Directory ") + trEngine(kReadError) + QString::number(s));
        if (n != 0)
            folder.flags |= kEntryPartlyUnreadable;
    }
    reportEntry(folder, QStringLiteral("DIR_") + QString::number(s));
    // The walk needs the first sector, where the directory's own records begin. Later bad sectors
    // do not prevent it; `whole` tells the walk that the data has gaps.
    if (n != 0 && (bad.empty() || !bad.front()) && !StopRequested()) {
        // Walked as a volume's root, with this folder as the parent.
        const std::uint32_t saved = m_volumeId;
        // m_volumeId serves as the parent of what the walk reports. It is put back afterwards, or
        // the next lost folder would end up inside this one.
        m_volumeId = folder.id;
        walkDirectories(block, std::move(data), s, rockRidgeNames, whole);
        m_volumeId = saved;
    }
}

void CDFilesys::ListLostDirectoriesAgain(IsoVolumeBlock& block)
{
    // The Rock Ridge names of the directories that the ISO 9660 listing of
    // the same records found by the search: the same folders, under a lost
    // folder tagged with this name set. What a walk of this listing could
    // not read is named there already.
    FailedDirectoryCount = 0;
    // LostIsoDirectories is filled by SearchLostDirectories, so that search has to come first.
    // With an empty list not even the lost folder item is reported.
    const ScanSession* ss = current();
    if (!ss || LostIsoDirectories.empty() || StopRequested())
        return;
    reportVolumeItem(ss->record.FirstTrackStart + 16, ss->record.SectorMode, kRockRidgeVolume,
                     trEngine("ISO 9660 Lost Folder"));
    // Taken after the volume item has been reported and set again before each folder, so that all
    // of them share one parent.
    const std::uint32_t volumeId = m_volumeId;
    for (const LostDirectory& lost : LostIsoDirectories) {
        if (StopRequested())
            break;
        m_volumeId = volumeId;
        listLostDirectory(block, lost.sector, lost.length, true);
    }
    m_volumeId = volumeId;
    FailedDirectoryCount = 0;
}

// Recognises a path table by its first two records, then follows the records to find its length
// and name set. Returns 1 for a table, and fills `find` unless it is null. The walk may read
// further sectors from the disc, but the caller's buffer is not changed.
int CDFilesys::IsPathTableSector(const std::uint8_t* b, std::uint32_t s, PathTableFind* find)
{
    // The first record is the root: a name length of 1, with the name byte at 8 and the padding
    // byte at 9 both 0. That makes it 10 bytes long, so the second record starts at byte 10.
    if (b[0] != 1 || b[8] != 0 || b[9] != 0)
        return 0;
    // Bytes 6 and 7 hold the root's parent number, bytes 16 and 17 that of the second record. Both
    // must be 1, since the root is its own parent and the next directory lies in it. Where the 1
    // stands gives the byte order. A table holding nothing but the root does not match.
    const bool little = b[6] == 1 && b[7] == 0 && b[16] == 1 && b[17] == 0;
    const bool big = b[6] == 0 && b[7] == 1 && b[16] == 0 && b[17] == 1;
    // Bytes 1 and 11 are the extended attribute lengths of the two records, which must agree.
    if ((!little && !big) || b[1] != b[11])
        return 0;
    // The records, reading on as they cross into the next sectors.
    std::vector<std::uint8_t> table(b, b + kS);
    // Makes sure `table` holds at least `bytes` bytes, adding one sector at a time. It returns
    // false at the size limit, at the session's end or at an unreadable sector, and the table is
    // then taken to end at `pos`.
    const auto have = [&](std::size_t bytes) {
        while (table.size() < bytes) {
            const std::uint64_t next = std::uint64_t{s} + table.size() / kS;
            if (table.size() >= limits::kMaxIsoPathTableBytes || next >= sessionEnd())
                return false;
            std::vector<std::uint8_t> more(kS);
            if (!ReadDiscSectors(static_cast<std::uint32_t>(next), 1, more.data()))
                return false;
            table.insert(table.end(), more.begin(), more.end());
        }
        return true;
    };
    const std::uint32_t root = little ? le32(b + 2) : be32(b + 2);
    std::uint8_t nameKind = kIso;
    std::size_t pos = 0;
    while (have(pos + 8)) {
        const std::uint8_t* rec = table.data() + pos;
        const std::uint8_t length = rec[0];
        const std::uint32_t extent = little ? le32(rec + 2) : be32(rec + 2);
        const std::uint16_t parent = little ? le16(rec + 6) : be16(rec + 6);
        // A zero name length is the fill after the last record.
        if (length == 0) {
            (void)extent;
            (void)parent;
            break;
        }
        if (!have(pos + 8 + length))
            break;
        // have() may have enlarged the vector and moved its storage, so the pointer is taken
        // again.
        rec = table.data() + pos;
        // Joliet names are stored as 16-bit characters, high byte first, so plain Latin text has a
        // zero in every even position. "AB" is 00 41 00 42: two zeros for length 4, hence Joliet.
        // The root's one-byte name says nothing, and among the others the last name of two or more
        // bytes decides.
        if (pos != 0 && length >= 2) {
            std::size_t zeros = 0;
            for (std::size_t i = 0; i < length; i += 2)
                zeros += rec[8 + i] == 0;
            nameKind = zeros == length / 2u ? kJoliet : kIso;
        }
        // Eight fixed bytes, the name, and a padding byte after an odd length: a name of 5 bytes
        // takes 8 + 5 + 1 = 14.
        pos += 8 + length + (length & 1);
    }
    // `pos` now equals the number of bytes the records take up, which becomes the size of the
    // find.
    if (find)
        *find = PathTableFind{root, s, static_cast<std::uint32_t>(pos), std::uint8_t(big ? 1 : 0), nameKind, 0};
    return 1;
}

// Looks for root directories and lists the tree of each one at once. Path tables are merely
// collected on the way and serve when no root turns up. Returns 0 for nothing found, 1 when a root
// was listed and 2 when only path tables were recognised.
std::uint8_t CDFilesys::SearchRootDirectory(std::uint8_t kind)
{
    ScanSession* sp = current();
    if (StopRequested() || !sp)
        return 0;
    ScanSession& ss = *sp;
    OpticalSessionRecord& r = ss.record;
    BeginListingProgress(r.SectorCount);
    Q_EMIT ProcessInfo(trEngine("Searching directories..."));
    const std::uint32_t end = std::min(r.EndSector ? r.EndSector : sessionEnd(), sessionEnd());
    std::uint8_t result = 0;
    int roots = 0;
    std::uint32_t bad = 0;
    std::vector<PathTableFind> finds;
    std::vector<std::uint8_t> batch, b(kS);
    std::vector<bool> batchOk;
    std::uint32_t batchStart = 0, batchCount = 0;
    for (std::uint64_t s64 = std::uint64_t{r.FirstTrackStart} + 18; s64 < end && !StopRequested(); ++s64) {
        const auto s = static_cast<std::uint32_t>(s64);
        const bool ok = readSearchSector(s, end, batch, batchStart, batchCount, batchOk, b.data());
        if (!ok)
            ++bad;
        searchProgress(s, end, bad);
        if (!ok)
            continue;
        std::uint8_t w = 0;
        if (IsRootDirectorySector(b, s, &w)) {
            // As in the search for lost directories, a root of the wrong kind ends the search.
            if (kind != 0 && w != kind)
                break;
            result = 1;
            const bool joliet = w == kJoliet;
            const std::uint32_t descriptor = r.FirstTrackStart + (joliet ? 17 : 16);
            reportVolumeItem(descriptor, r.SectorMode, w, volumeLabel(joliet));
            IsoVolumeBlock& block = resetBlock(ss, w, descriptor);
            std::memcpy(block.RootRecord.data(), b.data(), block.RootRecord.size());
            // The block has a root record but no path table, so the tree has to come from the root
            // record.
            BuildTreeFromPathTable(block, false);
            // The walk fills its own batches; ours starts again.
            batchCount = 0;
            // Two roots are enough for a volume listed under both name sets.
            if (++roots >= 2)
                break;
        } else if (roots == 0) {
            PathTableFind find;
            if (IsPathTableSector(b.data(), s, &find)) {
                finds.push_back(find);
                result = 2;
                // Reaching the limit ends the whole search, so later sectors are not tested for
                // roots either.
                if (finds.size() >= limits::kMaxPathTableFinds)
                    break;
            }
        }
    }
    Q_EMIT ProcessInfo(QString());
    // One root is enough to make the collected tables unnecessary.
    if (roots == 0 && !finds.empty()) {
        // Finds naming the same root are one table (an L and an M copy):
        // the larger one is kept.
        std::vector<PathTableFind> merged;
        for (std::size_t i = 0; i < finds.size(); ++i) {
            if (finds[i].Used)
                continue;
            PathTableFind best = finds[i];
            // Finds of 300 and 280 bytes that both name root sector 20 become one of 300 bytes. On
            // equal sizes the earlier find stays. Used keeps the outer loop from taking a merged
            // find again.
            for (std::size_t j = i + 1; j < finds.size(); ++j) {
                if (!finds[j].Used && finds[j].RootExtent == best.RootExtent) {
                    finds[j].Used = 1;
                    if (finds[j].Size > best.Size)
                        best = finds[j];
                }
            }
            merged.push_back(best);
            // At most two tables are listed, in the order in which they were found.
            if (merged.size() >= 2)
                break;
        }
        for (const PathTableFind& f : merged) {
            if (f.Sector <= 18 || StopRequested())
                continue;
            const bool joliet = f.NameKind == kJoliet;
            const std::uint8_t k = joliet ? kJoliet : kIso;
            const std::uint32_t descriptor = r.FirstTrackStart + (joliet ? 17 : 16);
            reportVolumeItem(descriptor, r.SectorMode, k, volumeLabel(joliet));
            IsoVolumeBlock& block = resetBlock(ss, k, descriptor);
            // Unlike the root branch above, this block gets no root record. The table's size, its
            // sector and the root sector it names are what the tree is built from.
            block.PathTableSize = f.Size;
            block.LPathTable = block.MPathTable = f.Sector;
            (joliet ? r.SvdRootSector : r.PvdRootSector) = f.RootExtent;
            BuildTreeFromPathTable(block, false);
        }
    }
    Q_EMIT ProcessInfo(QString());
    return result;
}

// Lists a volume whose own descriptor gave nothing, starting from the first root directory of the
// wanted kind in the session. On false, the session's block is unchanged and no item has been
// reported.
bool CDFilesys::listLostVolume(ScanSession& s, std::uint8_t kind, std::uint32_t descriptor)
{
    const std::uint32_t root = findRoot(s.record.FirstTrackStart + 17, kind);
    std::vector<std::uint8_t> b(kS);
    // findRoot returns 0 for "none". That cannot be mistaken for a hit, because the search starts
    // at sector 17 or later.
    if (root == 0 || StopRequested() || !ReadDiscSectors(root, 1, b.data()))
        return false;
    // The root's "." record stands for the descriptor's root record; the
    // label is the other descriptor's when that one was read.
    const bool joliet = kind == kJoliet;
    const IsoVolumeBlock& other = joliet ? s.iso : s.joliet;
    QString label = other.Described ? volumeName(other, "") : QString();
    if (label.isEmpty())
        label = volumeLabel(joliet);
    IsoVolumeBlock& block = resetBlock(s, kind, descriptor);
    std::memcpy(block.RootRecord.data(), b.data(), block.RootRecord.size());
    if (joliet) {
        reportVolumeItem(descriptor, s.record.SectorMode, kJoliet, label, readRootAhead(block));
        BuildTreeFromPathTable(block, false);
    } else {
        // listPrimaryVolume receives the session and not the block, so s.iso must already hold the
        // root record copied above.
        listPrimaryVolume(s, label);
    }
    return true;
}

std::uint32_t CDFilesys::findRoot(std::uint32_t from, std::uint8_t kind)
{
    const std::uint32_t end = sessionEnd();
    std::vector<std::uint8_t> batch, b(kS);
    std::vector<bool> batchOk;
    std::uint32_t batchStart = 0, batchCount = 0;
    for (std::uint32_t s = from; s < end && !StopRequested(); ++s) {
        std::uint8_t found = 0;
        // The order matters: `b` is valid only after a successful read, and `found` is compared
        // only after the sector was accepted as a root.
        if (readSearchSector(s, end, batch, batchStart, batchCount, batchOk, b.data()) &&
            IsRootDirectorySector(b, s, &found) && found == kind)
            return s;
    }
    return 0;
}

// --- the advanced path ---------------------------------------------------

void CDFilesys::ScanRawDisc()
{
    GlobalApp& a = app();
    PacketFactor = 1;
    ImageCopied = 0;
    if (!m_node)
        return;
    // A disc copied to an image first: the copy is the first half of the
    // figure, the pass over its sectors the second.
    const bool copies = !ReadThroughFile && m_node->DiscSectors != 0;
    // No second copy is made when reading already goes through a file, and a disc of unknown size
    // cannot be copied.
    if (copies) {
        BeginPhasePart(0, 2);
        a.scan.PhaseRunning = 1;
        CopyDiscToImage();
        a.scan.PhaseRunning = 0;
        Q_EMIT ProcessInfo(QString());
        a.scan.ProgressPosition = 0;
        Q_EMIT SetProgressValue(0);
        BeginPhasePart(1, 2);
    }
    // Runs whether or not the copy succeeded. Without one, ReadThroughFile stays 0 and the same
    // pass reads the disc itself.
    RawSectorPass();
}

// Writes the disc to a new file in the run's private folder and switches reading to it, but only
// once all sectors are written. On any earlier return the scan goes on from the disc.
void CDFilesys::CopyDiscToImage()
{
    GlobalApp& a = app();
    if (!m_node || !m_reader)
        return;
    const std::uint64_t sectors = std::min<std::uint64_t>(m_node->DiscSectors, 0xFFFFFFFFu);
    const QString folder = platform::runTempDir();
    if (folder.isEmpty()) {
        Q_EMIT ProcessInfo(trEngine("No private folder for a copy of the disc"));
        return;
    }
    // The copy must fit the folder's free space.
    struct statvfs fs {};
    const std::uint64_t need = sectors * kS;
    // f_bavail counts the free blocks open to an ordinary user, in units of f_frsize, so space
    // reserved for the system is left out.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0 ||
        std::uint64_t{fs.f_bavail} * fs.f_frsize < need) {
        Q_EMIT ProcessInfo(trEngine("Not enough free space for a copy of the disc in ") + folder);
        return;
    }
    // A name of its own, never an existing file or link.
    QString path;
    int fd = -1;
    for (int k = 0; k < 100 && fd < 0; ++k) {
        path = folder + QStringLiteral("/disc-copy-%1.img").arg(k);
        // O_CREAT with O_EXCL fails with EEXIST when the name is taken, even by a link, and the
        // loop then tries the next number. Any other error would recur, so it ends the loop. Mode
        // 0600 keeps the copy readable by its owner alone.
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        Q_EMIT ProcessInfo(trEngine("The copy of the disc could not be created in ") + folder);
        return;
    }
    struct stat st {};
    ::fstat(fd, &st);
    // Path, device and inode are noted before the first write, so that removeDiscCopy can identify
    // and delete even an unfinished file.
    RawImagePath = path;
    m_imageDevice = st.st_dev;
    m_imageInode = st.st_ino;

    BeginListingProgress(static_cast<ulong>(sectors));
    Q_EMIT ProcessInfo(trEngine("Processing image file..."));
    Q_EMIT StopProcess(0);
    CopiedSectors = 0;
    UnreadableCopySectors = 0;
    bool writeFailed = false;
    std::vector<std::uint8_t> buf(std::size_t{kSearchBatch} * kS);
    for (std::uint64_t i = 0; i < sectors && !StopRequested() && !writeFailed;) {
        const auto lba = static_cast<std::uint32_t>(i);
        // The last batch is shorter: 100 sectors are copied as 32, 32, 32 and 4.
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kSearchBatch, sectors - i));
        std::fill(buf.begin(), buf.end(), 0);
        if (!ReadDiscSectors(lba, n, buf.data())) {
            // Sector by sector: what cannot be read is copied as zeros.
            for (std::uint32_t k = 0; k < n; ++k) {
                std::uint8_t* one = buf.data() + std::size_t{k} * kS;
                if (!ReadDiscSectors(lba + k, 1, one)) {
                    std::memset(one, 0, kS);
                    ++UnreadableCopySectors;
                }
            }
        }
        std::size_t done = 0;
        const std::size_t bytes = std::size_t{n} * kS;
        while (done < bytes) {
            // write() may accept part of the buffer, so the loop continues from `done`. An
            // interrupted call is repeated; any other error, or a result of 0, counts as a
            // failure.
            const ssize_t w = ::write(fd, buf.data() + done, bytes - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                writeFailed = true;
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        i += n;
        // This advances even after a failed write, which is why the check after the loop tests
        // writeFailed as well as the count.
        CopiedSectors = i;
        a.scan.ProgressPosition += n;
        Q_EMIT SetProgressValue(static_cast<ulong>(a.scan.ProgressPosition.load()));
    }
    ::close(fd);
    Q_EMIT StopProcess(1);
    Q_EMIT SetProgressValue(static_cast<ulong>(sectors));
    if (writeFailed || CopiedSectors < sectors) {
        // A copy that stopped short is not used in place of the disc.
        Q_EMIT ProcessInfo(writeFailed ? trEngine("The copy of the disc could not be written")
                                       : trEngine("The copy of the disc was stopped"));
        removeDiscCopy();
        return;
    }
    if (UnreadableCopySectors != 0)
        Q_EMIT ProcessInfo(QString::number(UnreadableCopySectors) +
                           trEngine(" unreadable sectors of the disc were copied as zeros"));
    // From here on the copy replaces the disc: the node and the reader learn its path, and
    // ReadThroughFile sends later reads to it.
    ScanImagePath = path;
    m_node->ImagePath = path;
    ImageCopied = 1;
    ReadThroughFile = 1;
    m_reader->setImage(path, true);
}

// Deletes the copy and undoes the switch CopyDiscToImage made. The reader, the node and
// ReadThroughFile are reset only where they still refer to this copy, so another image in use
// stays in place.
void CDFilesys::removeDiscCopy()
{
    if (RawImagePath.isEmpty())
        return;
    // Only the file this scanner created, never what took its name.
    const QByteArray name = QFile::encodeName(RawImagePath);
    struct stat st {};
    // lstat does not follow a link, so a link put in place of the copy is not taken for it. Device
    // and inode must both match those noted at creation.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_dev) == m_imageDevice &&
        std::uint64_t(st.st_ino) == m_imageInode)
        ::unlink(name.constData());
    if (m_reader && m_reader->imagePath() == RawImagePath)
        m_reader->setImage(QString(), false);
    const CCDInfo* info = app().drives.OpticalDriveInfo;
    // m_node is looked into only while it is still the drive's current node.
    if (m_node && info && info->CurrentNode == m_node && m_node->ImagePath == RawImagePath)
        m_node->ImagePath.clear();
    // Must precede the clearing of both paths, since the comparison depends on them.
    if (ReadThroughFile && ScanImagePath == RawImagePath)
        ReadThroughFile = 0;
    ScanImagePath.clear();
    RawImagePath.clear();
    ImageCopied = 0;
    m_imageDevice = m_imageInode = 0;
}

void CDFilesys::RawSectorPass()
{
    GlobalApp& a = app();
    a.scan.FoundBytes = 0;
    a.scan.FoundFileCount = 0;
    a.scan.FoundFolderCount = 0;
    a.scan.FoundEntryCount = 0;
    if (!m_node)
        return;
    const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_node->DiscSectors, 0xFFFFFFFFu));
    BeginListingProgress(end / 2);
    // The whole disc as one session, with the items what is found goes under.
    m_sessions.clear();
    m_visited.clear();
    m_sessions.push_back(std::make_unique<ScanSession>());
    ScanSession& s = *m_sessions.back();
    s.record.SessionNumber = 1;
    s.record.SectorMode = 1;
    s.record.EndSector = end;
    s.record.SectorCount = end;
    FoundEntrySink* out = sink();
    // The root, session and track items are counted as three entries and three folders, whether or
    // not a sink takes them.
    ++a.scan.FoundFolderCount;
    a.scan.FoundEntryCount = 1;
    if (out)
        out->AddOpticalRoot();
    FoundEntryRecord session;
    session.attributes = kAttrFolder;
    session.size = end;
    session.cameraCode = 1;
    session.opticalSession = 1;
    // Copied before the session is handed to the sink, so the track starts from the same fields.
    FoundEntryRecord track = session;
    if (out) {
        out->AddOpticalSessions(session, 1, 1, QString());
        out->AddOpticalSessions(track, 101, 1, QString());
    }
    // Read after AddOpticalSessions has been given the record, because the id is needed as the
    // parent of later items.
    m_sessionItemId = session.id;
    a.scan.FoundEntryCount += 2;
    a.scan.FoundFolderCount += 2;
    Q_EMIT SetStatusMsg(false);
    // Root directories and path tables first, then directory starts.
    DescriptorSearchDone = 1;
    // Kind 0 accepts both name sets. The slower fallback runs only if neither a root nor a path
    // table was recognised.
    if (!StopRequested() && SearchRootDirectory(0) == 0)
        SearchLostDirectories(0);
    if (out)
        out->FlushPending();
}

// --- audio tracks ----------------------------------------------------------

void CDFilesys::addAudioTrack(std::uint32_t number, std::uint32_t start, std::uint32_t sectors, const QString& name)
{
    GlobalApp& a = app();
    FoundEntrySink* out = sink();
    // The mode comes from the first session on record, or is 15 when there is none or its mode is
    // 0.
    const std::uint8_t mode =
        m_node && !m_node->SessionList.empty() && m_node->SessionList.front().SectorMode ? m_node->SessionList.front().SectorMode
                                                                                          : 15;
    // The first track of a listing also creates the root and session items. An entry count of 0 is
    // what marks it as the first, so the count must have been reset beforehand.
    if (a.scan.FoundEntryCount == 0) {
        Q_EMIT SetProgressValue(1);
        ++a.scan.FoundEntryCount;
        ++a.scan.FoundFolderCount;
        if (out)
            out->AddOpticalRoot();
        FoundEntryRecord session;
        session.attributes = kAttrFolder;
        session.startLocation = start;
        session.size = std::uint64_t{sectors} * kAudioFrame;
        session.cameraCode = mode;
        session.opticalSession = 1;
        if (out)
            out->AddOpticalSessions(session, 1, 1, QString());
        m_sessionItemId = session.id;
        Q_EMIT SetStatusMsg(false);
    }
    // Holds one track at a time; each call overwrites the one before.
    AudioTrackTable.StartSector = start;
    AudioTrackTable.SectorCount = sectors;
    // 13,500 sectors make 180 seconds and 31,752,000 bytes. Fractions of a second are dropped.
    AudioTrackTable.Seconds = sectors / 75;
    // This field has 32 bits, so a larger size is held at the maximum instead of wrapping. The
    // entry reported below carries the full 64-bit size.
    AudioTrackTable.Bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{sectors} * kAudioFrame, 0xFFFFFFFFu));
    AudioTrackTable.TrackNumber = static_cast<std::uint8_t>(number);
    AudioTrackTable.Name = name;
    FoundEntryRecord track;
    track.attributes = 0x40;
    track.size = std::uint64_t{sectors} * kAudioFrame;
    track.startLocation = start;
    track.parentId = m_sessionItemId;
    track.id = EntryIdCounter++;
    track.cameraCode = mode;
    // The tracks of an audio disc lie in its one session.
    track.opticalSession = std::max<std::uint8_t>(currentSessionNumber(), 1);
    reportEntry(track, name);
}

void CDFilesys::ReadAudioTracks(std::uint8_t range, std::uint32_t first, std::uint32_t last)
{
    GlobalApp& a = app();
    ImageCopied = 0;
    if (ReadThroughFile) {
        ListAudioTracksFromSession(range, first, last);
        return;
    }
    a.scan.ScanInProgress = 1;
    // The TOC with MSF addresses: up to 100 entries of 8 bytes.
    std::vector<std::uint8_t> toc(804, 0);
    std::size_t entries = 0;
    if (m_device) {
        const auto cdb = platform::mmc::readToc(0, true, static_cast<std::uint16_t>(toc.size()));
        const auto o = m_device->execute(cdb, platform::MmcDirection::FromDevice, toc.data(), toc.size(), 30000);
        if (o.ok && o.transferred >= 4) {
            // The first two bytes give the length of what follows them, hence the + 2. Three
            // tracks and a lead-out give 34, so 36 bytes and (36 - 4) / 8 = 4 entries. The
            // smallest of the three values keeps the count within what really arrived.
            const std::size_t bytes = std::min<std::size_t>({o.transferred, toc.size(), std::size_t{be16(toc.data())} + 2u});
            entries = bytes >= 4 ? (bytes - 4) / 8 : 0;
        } else {
            std::fill(toc.begin(), toc.end(), 0);
        }
    }
    // Bytes 2 and 3 are the first and last track numbers. Without a table the range 1 to 0 makes
    // the loop below do nothing.
    if (range == 0) {
        first = entries ? toc[2] : 1;
        last = entries ? toc[3] : 0;
    }
    Q_EMIT ProcessInfo(trEngine("Reading Audio Tracks..."));
    AudioTrackTable = AudioTrack{};
    const auto startOf = [&](std::size_t i) -> std::int64_t {
        // Minutes, seconds and frames become a sector number: 4500 frames a minute, 75 a second,
        // less the 150 frames that lie before sector 0. 03:10:20 gives 13500 + 750 + 20 - 150 =
        // 14120. The result is signed because an address below 00:02:00 falls under zero.
        const std::uint8_t* e = toc.data() + 4 + 8 * i;
        return std::int64_t{e[5]} * 4500 + std::int64_t{e[6]} * 75 + e[7] - 150;
    };
    for (std::uint32_t b = first; b <= last && b <= 99 && !StopRequested(); ++b) {
        // The track's entry and the one after it (a track or the lead-out).
        std::size_t i = 0;
        while (i < entries && toc[4 + 8 * i + 2] != b)
            ++i;
        // Covers both a track that is not in the table and one with no entry after it, whose
        // length could not be worked out.
        if (i + 1 >= entries)
            continue;
        const std::int64_t start = startOf(i), next = startOf(i + 1);
        // An entry with impossible addresses costs only its own track; the loop goes on with the
        // next.
        if (start < 0 || next <= start || next > 0xFFFFFFFFll)
            continue;
        addAudioTrack(b, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(next - start),
                      trEngine("Track ") + QString::number(b));
    }
    if (FoundEntrySink* out = sink())
        out->FlushPending();
}

void CDFilesys::ListAudioTracksFromSession(std::uint8_t range, std::uint32_t first, std::uint32_t last)
{
    if (!m_node || m_node->SessionList.empty())
        return;
    const OpticalSessionRecord& s = m_node->SessionList.front();
    // Range 0 asks for all tracks, here numbered from 1 up to the session's track count.
    if (range == 0) {
        first = 1;
        last = s.TrackCount;
    }
    Q_EMIT ProcessInfo(trEngine("Reading Audio Tracks..."));
    AudioTrackTable = AudioTrack{};
    for (std::uint32_t b = first; b <= last && b <= 99 && !StopRequested(); ++b) {
        const auto it = std::find_if(s.TrackEntries.begin(), s.TrackEntries.end(),
                                     [b](const OpticalTrackEntry& t) { return t.TrackNumber >= b; });
        // If no entry has number b or higher, none can match a later b either, so the loop ends.
        if (it == s.TrackEntries.end())
            break;
        addAudioTrack(b, it->StartSector, it->SectorCount, trEngine("Track ") + QString::number(it->TrackNumber));
    }
}

// Passes a track's audio to `write` in order, piece by piece. On a failed read or write it returns
// at once with `aborted` set, and `bytes` still tells how much was delivered.
FileDataStatus CDFilesys::streamAudioTrack(FoundEntryRecord& entry, const DataWriter& write,
                                           const UnreadableSector& unreadable)
{
    FileDataStatus st;
    st.found = true;
    std::uint64_t left = entry.size;
    auto lba = static_cast<std::uint32_t>(entry.startLocation);
    std::vector<std::uint8_t> buf(std::size_t{optical::kMaxSectorsPerCommand} * kAudioFrame);
    while (left > 0) {
        // Rounded up to whole frames: with 3000 bytes left, two frames are read, and `n` below
        // limits what is written to 3000.
        const auto count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(optical::kMaxSectorsPerCommand, (left + kAudioFrame - 1) / kAudioFrame));
        // Audio frames come from the drive only, never from a disc copy.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, std::uint64_t{count} * kAudioFrame));
        const SectorRead read = [this](std::uint32_t at, std::uint32_t c, std::uint8_t* b) {
            return !ReadThroughFile && m_reader->ReadRawAudioSectors(at, c, b);
        };
        if (!ReadFileSectorsRetrying(read, lba, count, buf.data(), kAudioFrame, n, st, unreadable)) {
            st.aborted = true;
            return st;
        }
        if (!write(buf.data(), n)) {
            st.aborted = true;
            return st;
        }
        st.bytes += n;
        left -= n;
        lba += count;
    }
    return st;
}
