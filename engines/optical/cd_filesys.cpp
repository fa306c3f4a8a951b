/*
 * Scans an optical disc, lists what its volumes hold and later streams the data of the entries
 * found. The session scan pushes one session at a time, lists its ISO volumes here and hands UDF
 * and HFS tracks to readers of their own. A volume item is reported first, since its id becomes
 * the parent of what the directory walk lists; the walk gathers entries in runs, counts them and
 * passes them to the sink. Reads and entries take their sector mode and number from the last
 * session pushed. Streaming depends on the extent lists the scan leaves behind, keyed by entry id.
 */
#include "engines/optical/cd_filesys.h"
#include "engines/optical/hfs_filesys.h"
#include "engines/optical/udf_filesys.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"
#include "platform/mmc_device.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

using namespace iso;

namespace {

constexpr std::uint32_t kS = iso::kSectorBytes;
// A CD-DA frame.
constexpr std::uint32_t kAudioFrame = 2352;

// Marked for translation here and translated where it is sent, through trEngine. The sector number
// is appended straight after it, so the trailing space has to stay.
const char* const kReadError = QT_TRANSLATE_NOOP("CDFilesys", "Disk Read Error on sector no ");

QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// Bytes as one character each, zero bytes skipped, trailing spaces removed.
QString byteText(const std::uint8_t* p, std::size_t n, bool skipZeros)
{
    // With `skipZeros` the zero high bytes of a two-byte Joliet name drop out: 00 41 00 42 gives
    // "AB". Without it the first zero byte ends the text, so what follows a terminator is not
    // shown.
    QString s;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == 0) {
            if (skipZeros)
                continue;
            break;
        }
        s.append(QChar(p[i]));
    }
    return trimmedRight(s);
}

// Looks at the first six bytes: the type and the standard identifier. The version byte after them
// is not checked, and a sector that fails is treated by the callers as no descriptor at all.
bool isDescriptor(const std::uint8_t* b, std::uint8_t type)
{
    return b[0] == type && std::memcmp(b + 1, "CD001", 5) == 0;
}

GlobalApp& app() { return GlobalAppInstance(); }

} // namespace

// --- IsoVolumeBlock -------------------------------------------------------

void IsoVolumeBlock::fill(const std::uint8_t* d, std::uint8_t kind, std::uint32_t sector)
{
    *this = IsoVolumeBlock{};
    // The reset above also drops the path table and the System Use skip left by a volume described
    // earlier, so a caller that still needs one of them must save it first. The descriptor has to
    // hold at least 190 bytes, the root record at 156 being the last field read.
    Kind = kind;
    DescriptorSector = sector;
    Described = true;
    Version = d[6];
    Flags = d[7];
    std::memcpy(SystemId.data(), d + 8, 32);
    std::memcpy(VolumeId.data(), d + 40, 32);
    // ISO 9660 records these numbers in both byte orders, little-endian first, and the first copy
    // is taken. The position of the M path table is the exception: it is stored big-endian only.
    VolumeSpaceSize = le32(d + 80);
    VolumeSetSize = le16(d + 120);
    VolumeSequence = le16(d + 124);
    LogicalBlockSize = le16(d + 128);
    PathTableSize = le32(d + 132);
    LPathTable = le32(d + 140);
    OptionalLPathTable = le32(d + 144);
    MPathTable = be32(d + 148);
    std::memcpy(RootRecord.data(), d + 156, 34);
}

// Sectors 0-15 are the system area, where no root directory can lie, so a little-endian value
// below 16 counts as damaged and the big-endian copy after it is used. That copy is not checked:
// the result may still be 0, which callers test for before they read.
std::uint32_t IsoVolumeBlock::rootExtent() const
{
    const std::uint32_t le = le32(RootRecord.data() + 2);
    return le < 16 ? be32(RootRecord.data() + 6) : le;
}

// A length of 0 in the little-endian copy makes the big-endian one count. Both may be 0, and a
// root of no length then gives no sectors to read, so the listing goes on to its fallbacks.
std::uint32_t IsoVolumeBlock::rootLength() const
{
    const std::uint32_t le = le32(RootRecord.data() + 10);
    return le == 0 ? be32(RootRecord.data() + 14) : le;
}

// The first sector past the volume, rounded up: 1,001 blocks of 512 bytes are 512,512 bytes, or
// 250.25 sectors, and give 251. The product is taken in 64 bits because block count times block
// size can exceed 32.
std::uint64_t IsoVolumeBlock::endSector() const
{
    // Logical blocks of 512, 1,024 or 2,048 bytes; any other size is taken
    // as the sector's.
    const std::uint32_t block = LogicalBlockSize == 512 || LogicalBlockSize == 1024 ? LogicalBlockSize : kS;
    return (std::uint64_t{VolumeSpaceSize} * block + kS - 1) / kS;
}

// --- the scanner ------------------------------------------------------------

CDFilesys::CDFilesys(QObject* parent) : ScanEngine(parent) {}

// Prepares the counters for a scan but leaves the sessions and extent lists of the last one alone;
// Reset clears those. Entry ids handed out by this scanner start at 501 and rise by one.
void CDFilesys::Init()
{
    GlobalApp& a = app();
    ClearFoundCounters();
    a.scan.FoundFileCount = 0;
    a.scan.FoundFolderCount = 0;
    a.scan.FoundEntryCount = 0;
    a.scan.FoundBytes = 0;
    a.scan.ProgressPosition = 0;
    a.scan.DeepScanStarted = 0;
    a.scan.ScanFromScanInfo = 0;
    EntryIdCounter = 501;
    PacketFactor = 1;
    // Emptied so that reportFound translates the text again at its next call, instead of keeping
    // the wording of an earlier scan.
    m_entriesFoundSuffix.clear();
}

void CDFilesys::AttachSource(bool)
{
    const CCDInfo* info = app().drives.OpticalDriveInfo;
    const OpticalDriveNode* node = info ? info->CurrentNode : nullptr;
    // An image path counts when it is longer than one character; the flag then tells
    // SelectCurrentDrive to read through the file. Without a current node nothing is selected, and
    // ScanDisc returns at once if no node was set.
    OpticalReadThroughVolume = node && node->ImagePath.left(255).size() > 1 ? 1 : 0;
    if (node)
        SelectCurrentDrive(static_cast<std::uint8_t>(OpticalReadThroughVolume));
}

void CDFilesys::ScanDisc()
{
    if (!m_node || StopRequested())
        return;
    // The walks of the disc's volumes hand their entries to one thread.
    std::optional<EntryRunStorer> storer;
    if (FoundEntrySink* out = sink())
        storer.emplace(*out);
    m_scanStorer = storer ? &*storer : nullptr;
    // Declared after the storer, so it is destroyed first: m_scanStorer is null again before the
    // object it points to goes away, on whichever path the function is left.
    const auto endScan = qScopeGuard([this] { m_scanStorer = nullptr; });
    // An unreadable table of contents is tested first, because the disc type and session list used
    // by the other two branches come from the same inventory of the disc.
    if (m_node->TocUnreadable)
        ScanRawDisc();
    else if (m_node->DiscType == 1)
        ReadAudioTracks(0, 0, 0);
    else
        SearchCriticalInformation();
    if (FoundEntrySink* out = sink())
        out->FlushPending();
}


CDFilesys::~CDFilesys()
{
    removeDiscCopy();
}

void CDFilesys::Reset()
{
    // FileRuns and UdfExtents are what streaming looks up for a file in several pieces. Entries of
    // the finished scan therefore have to be read before this call; afterwards their further
    // extents are no longer known.
    removeDiscCopy();
    m_sessions.clear();
    SessionTableCopies.clear();
    m_visited.clear();
    UdfExtents.clear();
    FileRuns.clear();
    m_sparedPackets.clear();
    m_keptDirectories.clear();
    m_keepDirectories = false;
    DetachDrive();
}

bool CDFilesys::ReadDiscSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)
{
    return readSectorsIn(nullptr, lba, count, buffer);
}

// A null session means the last one pushed. Returns false when there is no reader or when part of
// the request could not be read, in which case the buffer may still hold the sectors that were.
bool CDFilesys::readSectorsIn(const ScanSession* session, std::uint32_t lba, std::uint32_t count,
                              std::uint8_t* buffer)
{
    if (!m_reader)
        return false;
    // Sectors of moved packets are read one by one from where they went.
    if (!m_sparedPackets.empty()) {
        // One moved sector is enough to split the whole request, since neighbours in `lba` may
        // then lie far apart on the disc. A request that touches no moved packet keeps its single
        // command.
        bool moved = false;
        for (std::uint32_t k = 0; k < count && !moved; ++k)
            moved = remapSector(lba + k) != lba + k;
        if (moved) {
            bool ok = true;
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint32_t from = remapSector(lba + k);
                // The read stands before `&& ok` on purpose: after a failure the remaining sectors
                // are still read into their places. With the operands swapped, the first bad
                // sector would leave the rest of the buffer unfilled.
                ok = readUnmapped(session, from, 1, buffer + std::size_t{k} * kS) && ok;
            }
            return ok;
        }
    }
    return readUnmapped(session, lba, count, buffer);
}

bool CDFilesys::readUnmapped(const ScanSession* session, std::uint32_t lba, std::uint32_t count,
                             std::uint8_t* buffer)
{
    // The session matters for its sector mode. Without a given session the last one is used, and
    // mode 1 when no session has been pushed yet.
    const ScanSession* s = session ? session : m_sessions.empty() ? nullptr : m_sessions.back().get();
    return ReadDiscUnmapped(lba, count, buffer, s ? s->record.SectorMode : 1);
}

// A session record without a number is known by its position, counting from 1 and capped at 255 to
// fit the entry's byte. sessionOf applies the same rule in reverse, so the two must change
// together. 0 means that there is no session.
std::uint8_t CDFilesys::currentSessionNumber() const
{
    if (m_sessions.empty())
        return 0;
    const std::uint8_t n = m_sessions.back()->record.SessionNumber;
    return n ? n : static_cast<std::uint8_t>(std::min<std::size_t>(m_sessions.size(), 0xFF));
}

// Finds the session an entry was listed under: with two sessions that both carry number 0, an
// entry marked 2 gets the second. Null when none matches, which includes an entry marked 0;
// readUnmapped then falls back on the last session.
const ScanSession* CDFilesys::sessionOf(const FoundEntryRecord& entry) const
{
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        const std::uint8_t n = m_sessions[i]->record.SessionNumber;
        if ((n ? n : std::min<std::size_t>(i + 1, 0xFF)) == entry.opticalSession)
            return m_sessions[i].get();
    }
    return nullptr;
}

// The largest end known from the last session, the disc size and the track list, so one figure
// recorded too small does not cut off data. The result is 0 when nothing is known, and every
// extent then counts as lying past the end.
std::uint32_t CDFilesys::sessionEnd() const
{
    std::uint64_t end = 0;
    if (!m_sessions.empty())
        end = m_sessions.back()->record.EndSector;
    if (m_node)
        end = std::max<std::uint64_t>(end, m_node->DiscSectors);
    if (m_node)
        for (const auto& t : m_node->TrackList)
            end = std::max<std::uint64_t>(end, std::uint64_t{t.StartSector} + t.SectorCount);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu));
}

namespace {

// The sectors of `bytes` from `extent` that lie before `end`.
std::uint32_t sectorsBefore(std::uint32_t end, std::uint32_t extent, std::uint64_t bytes)
{
    // With the end at 1,000, 10,000 bytes from sector 998 would need 5 sectors but get 2. An
    // extent at or past the end gives 0; testing that first also keeps `end - extent` from
    // wrapping.
    if (extent >= end)
        return 0;
    const std::uint64_t want = (bytes + kS - 1) / kS;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(want, end - extent));
}

} // namespace

std::uint32_t CDFilesys::cutSectors(std::uint32_t extent, std::uint64_t bytes) const
{
    return sectorsBefore(sessionEnd(), extent, bytes);
}

// Records the part of a volume that a disc or image cut short no longer has, so that entries
// reaching into it can be flagged. It must run before the volume is listed, because
// DataPastDiscEnd reads the range set here.
void CDFilesys::NoteVolumeEnd(std::uint64_t volumeEnd)
{
    const std::uint32_t end = sessionEnd();
    const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(volumeEnd, 0xFFFFFFFFu));
    // Nothing to note when the disc's end is unknown, when the volume fits, or when an earlier
    // volume already covered this stretch.
    if (end == 0 || to <= end || to <= m_missingTo)
        return;
    if (m_missingTo == 0) {
        // Only a disc whose next sector cannot be read ends there (a drive
        // may report a track a little shorter than the volume on it).
        std::vector<std::uint8_t> probe(kS);
        if (ReadDiscSectors(end, 1, probe.data()))
            return;
        m_missingFrom = end;
    }
    // A later volume adds just what is new. With the disc ending at 1,000, a volume up to 1,200
    // records 200 sectors; a second one up to 1,500 starts from 1,200 and records 300. In 512-byte
    // units those are 800 and 1,200.
    const std::uint32_t from = std::max(m_missingFrom, m_missingTo);
    // In 512-byte sectors, as the scan's record counts them.
    RecordUnreadable(std::uint64_t{from} * (kS / 512), std::uint64_t{to - from} * (kS / 512),
                     ReadThroughFile ? platform::ReadError::Truncated : platform::ReadError::BeyondEnd);
    m_missingTo = to;
}

// True for data that ends inside the missing range. With 1,000 to 1,200 missing, 20 sectors from
// 990 end at 1,010 and count; 300 sectors from 990 end at 1,290, beyond what any volume claimed,
// so the size is treated as wrong and not as data lost with the disc.
bool CDFilesys::DataPastDiscEnd(std::uint32_t extent, std::uint64_t bytes) const
{
    if (m_missingTo == 0 || bytes == 0)
        return false;
    const std::uint64_t last = std::uint64_t{extent} + (bytes + kS - 1) / kS;
    return last > m_missingFrom && last <= m_missingTo;
}

void CDFilesys::reportVolumeItem(std::uint32_t location, std::uint8_t sectorMode, std::uint8_t kindBits,
                                 const QString& name, bool rootUnreadable)
{
    FoundEntryRecord record;
    record.attributes = kAttrFolder;
    record.size = kS;
    record.startLocation = location;
    record.cameraCode = sectorMode;
    record.opticalSession = currentSessionNumber();
    record.kindBits = kindBits;
    GlobalApp& a = app();
    ++a.scan.FoundEntryCount;
    ++a.scan.FoundFolderCount;
    if (rootUnreadable) {
        record.flags |= kEntryPartlyUnreadable;
        ++a.scan.PartlyUnreadableCount;
    }
    if (FoundEntrySink* out = sink())
        out->AddOpticalSessions(record, 201, 0, name);
    // Nothing in this method sets the id; it is read back after the sink has had the record. The
    // walk that follows files its entries under it, so the volume item has to be reported before
    // its directories are listed.
    m_volumeId = record.id;
    Q_EMIT SetStatusMsg(false);
}

void CDFilesys::reportEntry(FoundEntryRecord& record, const QString& name)
{
    if (record.opticalSession == 0)
        record.opticalSession = currentSessionNumber();
    // Counted before the sink gets the record, as in flushEntries. This route bypasses the run
    // queue; order is kept because a walk flushes its queue before it returns.
    countFound(std::span<const FoundEntryRecord>(&record, 1));
    if (FoundEntrySink* out = sink())
        out->AddOpticalEntry(record, name);
    ++app().scan.ProgressPosition;
    reportFound();
}

// Sums a whole run first and then updates the shared counters once, which is why additions of zero
// are skipped. The size of a folder is left out of FoundBytes. The template serves both the sink's
// records and the queued entries.
template <typename Record> void CDFilesys::countFound(std::span<const Record> records)
{
    std::uint32_t folders = 0, unreadable = 0;
    std::uint64_t bytes = 0;
    for (const Record& record : records) {
        if (record.attributes & kAttrFolder)
            ++folders;
        else
            bytes += record.size;
        if (record.flags & kEntryPartlyUnreadable)
            ++unreadable;
    }
    GlobalApp& a = app();
    const auto entries = static_cast<std::uint32_t>(records.size());
    if (folders != 0)
        a.scan.FoundFolderCount += folders;
    if (entries != folders)
        a.scan.FoundFileCount += entries - folders;
    a.scan.FoundEntryCount += entries;
    if (bytes != 0)
        a.scan.FoundBytes += bytes;
    if (unreadable != 0)
        a.scan.PartlyUnreadableCount += unreadable;
}

void CDFilesys::reportFound()
{
    GlobalApp& a = app();
    Q_EMIT SetProgressValue(HeldProgress(static_cast<ulong>(a.scan.ProgressPosition.load())));
    Q_EMIT SetStatusMsg(false);
    if (m_entriesFoundSuffix.isEmpty())
        m_entriesFoundSuffix = trEngine(" Entries Found");
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, a.scan.FoundEntryCount.load()).ptr;
    // resize(0) lets the string keep its buffer for the next call as long as nobody else shares
    // it, which clear() would not.
    m_entriesFoundText.resize(0);
    m_entriesFoundText.append(QLatin1String(digits, static_cast<qsizetype>(end - digits)));
    m_entriesFoundText.append(m_entriesFoundSuffix);
    Q_EMIT ProcessInfo(m_entriesFoundText);
}

namespace {

// Entries of a walk handed over together.
constexpr std::size_t kEntryRun = 256;

} // namespace

void CDFilesys::queueEntry(const EntryRunStorer::Entry& entry, std::span<const std::uint8_t> name,
                           EntryRunStorer::NameForm form)
{
    EntryRunStorer::Run& run = m_entryRun;
    run.add(entry, name, form);
    // The session number is filled in on the queued copy, not on the caller's entry, because the
    // walk reuses one entry for all its records.
    EntryRunStorer::Entry& queued = run.entries[run.count - 1];
    if (queued.opticalSession == 0)
        queued.opticalSession = currentSessionNumber();
    // The found counts are shown, and a stop may be asked for, at every
    // entry, as when entries were reported one by one.
    Q_EMIT SetStatusMsg(false);
    // The run is passed on as soon as it holds 256 entries, so an add never meets a full run.
    // Fewer entries wait here until the next flush, and code that reports in another way or starts
    // a slow read flushes first.
    if (run.count == kEntryRun)
        flushEntries();
}

// Does nothing on an empty run, so it can be called freely. With a storer the run is handed to it;
// without one it is turned into records and given to the sink on this thread, then cleared.
void CDFilesys::flushEntries()
{
    EntryRunStorer::Run& run = m_entryRun;
    const std::size_t count = run.count;
    if (count == 0)
        return;
    // Counted before the sink sees them: it takes out what it drops.
    countFound(std::span<const EntryRunStorer::Entry>(run.entries.data(), count));
    if (m_runStorer) {
        m_runStorer->handOver(run);
    } else {
        if (FoundEntrySink* out = sink()) {
            // Fresh records: the sink may change the ones it is given.
            std::vector<FoundEntryRecord> records(count);
            run.recordsInto(records);
            run.namesInto(m_runNames);
            out->AddOpticalEntries(records, std::span<const QString>(m_runNames.data(), count));
        }
        run.clear();
    }
    // `count` was taken at the start because the run no longer has to hold its entries by this
    // point.
    app().scan.ProgressPosition += static_cast<std::uint32_t>(count);
    reportFound();
}

// Clears the state of the last scan, then takes the sessions in order. The sessions themselves are
// not cleared: they are appended to m_sessions, which Reset empties, and a scan repeated without
// it would count its first session after the old ones.
void CDFilesys::SearchCriticalInformation()
{
    GlobalApp& a = app();
    m_visited.clear();
    m_keptDirectories.clear();
    m_keepDirectories = false;
    SessionTableCopies.clear();
    UdfExtents.clear();
    FileRuns.clear();
    m_sparedPackets.clear();
    DescriptorSearchDone = 0;
    ImageCopied = 0;
    m_missingFrom = m_missingTo = 0;
    LostIsoDirectories.clear();
    if (!m_node)
        return;
    ReadMethod = m_node->ReadMethod;
    a.scan.ScanInProgress = 1;
    const std::uint64_t sessions = m_node->SessionCount;
    // A rough estimate of entries per session: 350,000 sectors in 2 sessions give 3,500. When
    // either figure is 0 the maximum is 0, which also avoids the division by zero.
    const ulong maximum = sessions && m_node->DiscSectors ? static_cast<ulong>(m_node->DiscSectors / (sessions * 50)) : 0;
    Q_EMIT ProcessInfo(trEngine("Searching critical information..."));
    // The entries listed move the figure on, held below the disc's estimate
    // until the listing ends.
    BeginListingProgress(maximum);

    // The recorded count may disagree with the list, so the smaller of the two bounds the loop and
    // the index stays inside SessionList.
    const std::size_t count = std::min<std::size_t>(m_node->SessionCount, m_node->SessionList.size());
    for (std::size_t i = 0; i < count && !StopRequested(); ++i) {
        IsoDirectoryCount = JolietDirectoryCount = 0;
        // Pushed before anything of the session is read or reported, since reads, sessionEnd and
        // currentSessionNumber go by the last element. Held by pointer, a session keeps its
        // address when the vector grows.
        m_sessions.push_back(std::make_unique<ScanSession>());
        ScanSession& s = *m_sessions.back();
        s.record = m_node->SessionList[i];
        // The root above the sessions is added once, while nothing has been counted yet. It counts
        // as an entry and a folder itself, so the next session does not add it again.
        if (a.scan.FoundEntryCount == 0) {
            ++a.scan.FoundFolderCount;
            a.scan.FoundEntryCount = 1;
            if (FoundEntrySink* out = sink())
                out->AddOpticalRoot();
            Q_EMIT SetStatusMsg(false);
        }
        ++a.scan.FoundEntryCount;
        ++a.scan.FoundFolderCount;
        FoundEntryRecord session;
        session.attributes = kAttrFolder;
        session.size = s.record.SectorCount;
        session.startLocation = s.record.FirstTrackStart;
        session.cameraCode = s.record.SectorMode;
        session.opticalSession = currentSessionNumber();
        if (FoundEntrySink* out = sink())
            out->AddOpticalSessions(session, 1, s.record.SessionNumber ? s.record.SessionNumber
                                                                        : static_cast<std::uint8_t>(i + 1),
                                    QString());
        // Taken after the sink has had the record, because nothing here gives it an id. Tracks
        // listed as files use it as their parent.
        const std::uint32_t sessionId = session.id;
        m_sessionItemId = sessionId;

        std::uint32_t t = 1;
        const auto& tracks = s.record.TrackEntries;
        for (std::size_t k = 0; k < tracks.size() && !StopRequested(); ++k) {
            const OpticalTrackEntry& track = tracks[k];
            if (m_node->DiscType == 3 && track.Mode == 15) {
                ReadAudioTracks(1, s.record.FirstAudioTrack, s.record.LastAudioTrack);
                t = s.record.LastAudioTrack + 1u;
                // The audio tracks were all listed by the call above, so the index moves up to the
                // last of them. With audio tracks 1 to 3 followed by track 4, `k` stops at track
                // 3, the loop's own step goes to track 4, and `t` is 4.
                while (k + 1 < tracks.size() && tracks[k].TrackNumber < s.record.LastAudioTrack)
                    ++k;
                continue;
            }
            // The new type is stored in the drive's record and so holds for the tracks and
            // sessions after this one: with type 2, a track that is not mode 60 has to be mode 1
            // or 2 to be looked at.
            if (m_node->DiscType == 3 && track.Mode == 60)
                m_node->DiscType = 2;
            if (track.Mode == 60) {
                // Listed with what it holds: every sector's 2,324 bytes,
                // all of which a preview and a saved copy get.
                FoundEntryRecord file;
                file.attributes = 0x80;
                file.size = std::uint64_t{track.SectorCount} * optical::kForm2Sector;
                file.startLocation = track.StartSector;
                file.parentId = sessionId;
                file.id = EntryIdCounter++;
                file.cameraCode = 60;
                reportEntry(file, trEngine("Track ") + QString::number(t));
                ++t;
                continue;
            }
            if (track.Mode != 1 && track.Mode != 2 && m_node->DiscType != 3)
                continue;
            // The data-track step.
            ++a.scan.FoundEntryCount;
            ++a.scan.FoundFolderCount;
            FoundEntryRecord item;
            item.attributes = kAttrFolder;
            item.size = track.SectorCount;
            item.startLocation = track.StartSector;
            item.cameraCode = track.Mode;
            item.opticalSession = currentSessionNumber();
            if (FoundEntrySink* out = sink())
                out->AddOpticalSessions(item, 101, static_cast<std::uint8_t>(t), QString());
            Q_EMIT SetStatusMsg(false);
            ++t;
            // A session may hold several file systems over the same sectors, and each is listed as
            // a volume of its own, ISO before UDF. HFS is tested separately below, so it is listed
            // in addition to the others and not instead of them.
            if (s.record.HasIso && s.record.HasUdf) {
                if (track.Readable) {
                    ReadVolumeDescriptors();
                    RunUdfReader();
                }
            } else if (s.record.HasIso) {
                ReadVolumeDescriptors();
            } else if (s.record.HasUdf && track.Readable) {
                RunUdfReader();
            } else if (!s.record.HasUdf && !s.record.HasHfs && !s.record.UnreadableDescriptorSectors.empty()) {
                // No file system was recognised, but sectors of the
                // descriptor area could not be read: the volumes their
                // descriptors named are looked for.
                ReadVolumeDescriptors();
            }
            if (s.record.HasHfs)
                RunHfsReader();
        }
        // The roots and path tables found, back into the drive's record.
        OpticalSessionRecord& back = m_node->SessionList[i];
        back.IsoRootSector = s.iso.rootExtent();
        back.JolietRootSector = s.joliet.rootExtent();
        back.IsoPathTableSector = s.iso.LPathTable;
        back.JolietPathTableSector = s.joliet.LPathTable;
        back.Udf = s.record.Udf;
        back.Hfs = s.record.Hfs;
    }
    if (FoundEntrySink* out = sink())
        out->FlushPending();
    EndListingProgress();
}

// A Joliet identifier has a zero byte in each Latin character, so zeros are skipped for that kind,
// while in a plain ISO one a zero ends the name. A blank identifier gives the translated fallback.
QString CDFilesys::volumeName(const IsoVolumeBlock& block, const char* fallback) const
{
    const QString name = byteText(block.VolumeId.data(), block.VolumeId.size(), block.Kind == kJoliet);
    return name.isEmpty() ? trEngine(fallback) : name;
}

void CDFilesys::ReadVolumeDescriptors()
{
    ScanSession* sp = current();
    if (!sp || StopRequested())
        return;
    ScanSession& s = *sp;
    const OpticalSessionRecord& r = s.record;
    std::vector<std::uint8_t> d(kS);
    // The primary descriptor stands first in the descriptor area. It is read
    // with retry, so that a sector that cannot be read is recorded, and a
    // volume whose descriptor is lost is listed from its root directory.
    const std::uint32_t pvdAt = r.PvdCount != 0 ? r.PvdSectors[0] : r.FirstTrackStart + 16;
    // Without a descriptor from the inventory the usual place is tried, 16 sectors into the
    // session: a first track at 12,000 gives 12,016. Whether this read worked is used again at the
    // end to decide if a primary volume may have been lost.
    const bool pvdReadable = ReadDiscRetrying(pvdAt, 1, d.data(), nullptr);
    // The other sectors of the descriptor area that the inventory could not
    // read (up to its terminator) are read again with retry, so that what
    // still fails is recorded; a supplementary descriptor that reads now is
    // taken. `lostAt`: the first that still fails, which may have held the
    // supplementary descriptor.
    const auto& unread = r.UnreadableDescriptorSectors;
    // Tells a sector the inventory failed on from one it read and did not recognise. In the first
    // case a descriptor that reads now is accepted although PvdCount is 0.
    const bool pvdWasUnread = std::find(unread.begin(), unread.end(), pvdAt) != unread.end();
    std::uint32_t svdAt = r.SvdCount != 0 ? r.SvdSectors[0] : 0;
    std::uint32_t lostAt = 0;
    std::vector<std::uint8_t> again(kS);
    for (const std::uint32_t at : unread) {
        if (StopRequested() || (r.HasTerminator && at > r.TerminatorSector))
            break;
        // Already retried above; a second attempt would cost time on a bad sector and tell nothing
        // new.
        if (at == pvdAt)
            continue;
        if (!ReadDiscRetrying(at, 1, again.data(), nullptr)) {
            if (lostAt == 0)
                lostAt = at;
        } else if (svdAt == 0 && isDescriptor(again.data(), 2)) {
            svdAt = at;
        }
    }
    const bool pvdRead = (r.PvdCount != 0 || pvdWasUnread) && pvdReadable && isDescriptor(d.data(), 1);
    // No trace of a descriptor and no UDF either: the disc is searched instead.
    // DescriptorSearchDone holds that to once per scan, since this method runs for every data
    // track and the search is not tied to one.
    if (!pvdRead && r.PvdCount == 0 && svdAt == 0 && r.HasUdf == 0) {
        if (DescriptorSearchDone == 0) {
            DescriptorSearchDone = 1;
            // The cheaper ways come first. A volume is looked for near the unreadable descriptor,
            // then a root directory, and the search for single directories runs when neither was
            // found.
            if (!pvdReadable && listLostVolume(s, kIso, pvdAt)) {
                // The supplementary descriptor may be lost with it.
                if (lostAt != 0 && !StopRequested())
                    listLostVolume(s, kJoliet, lostAt);
            } else if (!SearchRootDirectory(0)) {
                SearchLostDirectories(0);
            }
        }
    } else {
        if (pvdRead) {
            // The order matters: the block has to be filled before its end can be compared with
            // the disc's, and the missing range has to be noted before the listing, which flags
            // entries by it.
            s.iso.fill(d.data(), kIso, pvdAt);
            NoteVolumeEnd(s.iso.endSector());
            listPrimaryVolume(s, QString());
        } else if (r.PvdCount != 0) {
            Q_EMIT ProcessInfo(QStringLiteral("PVD ") + trEngine(kReadError) + QString::number(pvdAt));
        }
        if (svdAt != 0 && !StopRequested()) {
            // The buffer of the primary descriptor is reused here. That is fine because fill
            // copied the fields into `s.iso`.
            if (!ReadDiscRetrying(svdAt, 1, d.data(), nullptr) || !isDescriptor(d.data(), 2)) {
                Q_EMIT ProcessInfo(QStringLiteral("SVD ") + trEngine(kReadError) + QString::number(svdAt));
                // Its volume is listed from the session's Joliet root.
                if (!listLostVolume(s, kJoliet, svdAt))
                    SearchLostDirectories(kJoliet);
            } else {
                s.joliet.fill(d.data(), kJoliet, svdAt);
                NoteVolumeEnd(s.joliet.endSector());
                // One root for both descriptors: the Joliet tree is not
                // listed on its own.
                const std::uint32_t svdRoot = r.SvdCount != 0 ? r.SvdRootSector : s.joliet.rootExtent();
                // Listing both would show the same tree twice. The inventory's root is compared
                // when it found the descriptor; for one that was read only now, the root comes
                // from the block just filled.
                if (r.PvdRootSector != svdRoot) {
                    reportVolumeItem(svdAt, r.SectorMode, 2, volumeName(s.joliet, QT_TRANSLATE_NOOP("CDFilesys", "JOLIET Volume")),
                                     s.joliet.listable() && readRootAhead(s.joliet));
                    if (s.joliet.listable())
                        BuildTreeFromPathTable(s.joliet, false);
                }
            }
        } else if (lostAt != 0 && !StopRequested()) {
            // A descriptor that could not be read may have been the
            // supplementary one: a Joliet volume of the session is listed
            // from its root.
            listLostVolume(s, kJoliet, lostAt);
        }
        // A primary descriptor that was found but not read, or a descriptor
        // area whose first sector cannot be read: the primary volume is
        // listed from its root, else found by the damaged-disc search.
        const bool pvdLost = !pvdRead && (r.PvdCount != 0 || !pvdReadable);
        // The conditions run left to right as a chain of attempts. The lost volume is listed from
        // its root if it can be; a descriptor that the inventory had found leads on to the root
        // search and, if that fails too, to the directory search. With no such descriptor the
        // chain ends after the first attempt.
        if (pvdLost && !StopRequested() && !listLostVolume(s, kIso, pvdAt) && r.PvdCount != 0 &&
            !SearchRootDirectory(1))
            SearchLostDirectories(1);
    }
    if (r.HasBootRecord && !StopRequested())
        readBootRecord(s);
    // Comes after the current volumes because AddEarlierVolume fills the same `iso` and `joliet`
    // blocks of the session with older descriptors, which would replace the ones the listings
    // above work from.
    if (m_node && m_node->SessionTableFound && !StopRequested())
        ReadSessionTable(m_node->SessionTableSector);
}

// Lists the volume under its plain ISO names and then, if the disc has Rock Ridge entries, a
// second time under those names as a separate volume item. A non-empty `label` replaces the
// recorded volume name on both.
void CDFilesys::listPrimaryVolume(ScanSession& s, const QString& label)
{
    const OpticalSessionRecord& r = s.record;
    const std::uint32_t at = s.iso.DescriptorSector;
    const auto name = [&](const char* fallback) { return label.isEmpty() ? volumeName(s.iso, fallback) : label; };
    reportVolumeItem(at, r.SectorMode, 1, name(QT_TRANSLATE_NOOP("CDFilesys", "ISO Volume")), readRootAhead(s.iso));
    // The Rock Ridge listing that may follow reads the same directories:
    // what this one read whole is kept for it.
    const IsoVolumeBlock described = s.iso;
    // Emptied so that HasRockRidge, which may fall back on this list, sees only directories found
    // for this volume.
    LostIsoDirectories.clear();
    m_keepDirectories = true;
    if (s.iso.listable() && !StopRequested())
        BuildTreeFromPathTable(s.iso, false);
    m_keepDirectories = false;
    if (!StopRequested() && HasRockRidge(s.iso)) {
        const std::uint8_t skip = s.iso.SuspSkip;
        // The listing filled in the path table, so the block is put back to its state from before
        // it. HasRockRidge needed that table and had to run first; the skip it found is the one
        // value carried over.
        s.iso = described;
        s.iso.SuspSkip = skip;
        reportVolumeItem(at, r.SectorMode, kRockRidgeVolume, name(QT_TRANSLATE_NOOP("CDFilesys", "RockRidge Volume")),
                         readRootAhead(s.iso));
        BuildTreeFromPathTable(s.iso, true);
    }
    m_keptDirectories.clear();
}

// Reads variable-length records from `sector` on, fetching further sectors when a record needs
// them. A record either holds a copy of an older descriptor, listed as an earlier volume, or names
// another table, which is read by recursion. The loop ends at a zero length, an unknown copy, a
// Stop or the limits.
void CDFilesys::ReadSessionTable(std::uint32_t sector)
{
    // Tables name further tables; each is read once, and only so deep.
    if (m_sessionTableDepth >= limits::kMaxSessionTableDepth || sector >= sessionEnd())
        return;
    ++m_sessionTableDepth;
    std::vector<std::uint8_t> buf;
    std::uint32_t next = sector;   // the next sector to append
    // Makes sure that many bytes are in `buf`. It returns false at the session's end, at the
    // sector limit or on a failed read, keeping what was read. Growing the vector may move it, so
    // pointers into it are invalid after a call.
    const auto have = [&](std::size_t bytes) {
        while (buf.size() < bytes) {
            if (next >= sessionEnd() || next - sector >= limits::kMaxSessionTableSectors)
                return false;
            std::vector<std::uint8_t> one(kS);
            if (!ReadDiscSectors(next, 1, one.data()))
                return false;
            buf.insert(buf.end(), one.begin(), one.end());
            ++next;
        }
        return true;
    };
    std::size_t pos = 0;
    while (!StopRequested() && have(pos + 16)) {
        const std::uint8_t* rec = buf.data() + pos;
        const std::uint16_t length = le16(rec + 8);
        if (length == 0)
            break;
        // At least 88 bytes are needed even for a shorter record, because that much is copied for
        // SessionTableCopies.
        if (!have(pos + std::max<std::size_t>(length, 88)))
            break;
        // Taken again because the call above may have moved the buffer.
        rec = buf.data() + pos;
        // The sector in which the record starts: a record at byte 4,100 lies in the third sector,
        // so the location is `sector` + 2.
        const std::uint32_t location = sector + static_cast<std::uint32_t>(pos / kS);
        std::array<std::uint8_t, 88> copy{};
        std::memcpy(copy.data(), rec, 88);
        const std::uint32_t named = le32(rec + 12);
        // Worked out before this record is added to the copies; afterwards it would find itself
        // and no further table would be followed.
        const bool namedBefore = std::any_of(SessionTableCopies.begin(), SessionTableCopies.end(),
                                             [&](const auto& c) { return le32(c.data() + 12) == named; });
        SessionTableCopies.push_back(copy);
        if (std::memcmp(rec + 5, "CES", 3) == 0) {
            if (named != 15) {
                const std::uint8_t pvd[4] = {0x01, 0x43, 0x44, 0x30};
                const std::uint8_t svd[4] = {0x02, 0x43, 0x44, 0x30};
                const std::uint8_t kind = std::memcmp(rec + 16, pvd, 4) == 0   ? 1
                                          : std::memcmp(rec + 16, svd, 4) == 0 ? 2
                                                                               : 0;
                if (kind == 0)
                    break;
                // The copy from byte 16 on, as a whole descriptor.
                std::vector<std::uint8_t> descriptor(kS);
                // The copy in the table may be shorter than a descriptor: a record of 176 bytes
                // gives 160, and the rest of the sector stays zero. fill can then read its full
                // range without leaving the buffer.
                const std::size_t have16 = std::min<std::size_t>(kS, length > 16 ? length - 16u : 0u);
                std::memcpy(descriptor.data(), rec + 16, have16);
                AddEarlierVolume(location, descriptor.data(), kind);
            }
        } else if (named >= 16 && !namedBefore && named != sector) {
            ReadSessionTable(named);
        }
        pos += length;
    }
    --m_sessionTableDepth;
}

void CDFilesys::AddEarlierVolume(std::uint32_t location, const std::uint8_t* descriptor, std::uint8_t kind)
{
    ScanSession* sp = current();
    // A Joliet descriptor sharing its root with the primary one is left out, as in the listing of
    // the current volumes.
    if (!sp || (kind == 2 && sp->record.PvdRootSector == sp->record.SvdRootSector))
        return;
    IsoVolumeBlock& block = kind == 1 ? sp->iso : sp->joliet;
    // The block must be filled before the root can be read ahead, and the root is read before the
    // item is reported, so that a damaged one is flagged there. The tree is then built from the
    // sectors already read.
    block.fill(descriptor, kind, location);
    reportVolumeItem(location, sp->record.SectorMode, kind, byteText(block.VolumeId.data(), block.VolumeId.size(), kind == kJoliet) +
                               QStringLiteral(" [Old]"), readRootAhead(block));
    BuildTreeFromPathTable(block, false);
}

void CDFilesys::readBootRecord(ScanSession& s)
{
    // El Torito fixes the boot record at sector 17; a boot descriptor found elsewhere is not
    // followed.
    if (s.record.BootRecordSector != 17)
        return;
    std::vector<std::uint8_t> d(kS);
    if (!ReadDiscSectors(17, 1, d.data())) {
        Q_EMIT ProcessInfo(QStringLiteral("BVD ") + trEngine(kReadError) + QStringLiteral("17"));
        return;
    }
    BootRecordBlock& b = s.boot;
    b = BootRecordBlock{};
    b.DescriptorType = d[0];
    b.Version = d[6];
    std::memcpy(b.BootSystemId.data(), d.data() + 7, 32);
    b.CatalogSector = le32(d.data() + 71);
    reportVolumeItem(17, s.record.SectorMode, b.DescriptorType, trEngine("Bootable Disc"));
    const std::uint32_t volumeId = m_volumeId;
    // The bootable volume has been listed by now and stays listed if its catalog cannot be read;
    // it then has no files under it.
    if (b.CatalogSector >= sessionEnd() || !ReadDiscSectors(b.CatalogSector, 1, d.data())) {
        Q_EMIT ProcessInfo(QStringLiteral("BVD ") + trEngine(kReadError) + QString::number(b.CatalogSector));
        return;
    }
    // The first 32 bytes of the catalog are the validation entry and the next 32 the default boot
    // entry, so the media type stands at 33 and the start of the image at 40.
    b.HeaderId = d[0];
    b.PlatformId = d[1];
    std::memcpy(b.IdString.data(), d.data() + 4, 24);
    b.KeyBytes = le16(d.data() + 30);
    b.BootIndicator = d[32];
    b.MediaType = d[33];
    b.LoadRba = le32(d.data() + 40);

    FoundEntryRecord catalog;
    catalog.attributes = kAttrFile;
    catalog.size = kS;
    catalog.startLocation = b.CatalogSector;
    catalog.parentId = volumeId;
    catalog.id = EntryIdCounter++;
    catalog.cameraCode = s.record.SectorMode;
    reportEntry(catalog, QStringLiteral("BootCatalog.cat"));

    std::uint64_t size = 0;
    // The size follows from the media type, as the catalog's own sector count is not used. Type 2
    // is a 1.44 MB floppy, 2,880 × 512 = 1,474,560 bytes. A type not listed gives an empty file.
    switch (b.MediaType) {
    case 0: size = 2048; break;
    case 1: size = 1228800; break;
    case 2: size = 1474560; break;
    case 3: size = 2949120; break;
    case 4: size = 2048000; break;
    default: size = 0; break;
    }
    // The image lies inside the session (or inside the volume of a disc cut
    // short of it, flagged).
    const bool pastEnd = DataPastDiscEnd(b.LoadRba, size);
    // A 1,474,560-byte image needs 720 sectors; with 100 left before the session's end it is
    // listed with 204,800 bytes. One that was lost with a cut disc keeps its full size and carries
    // the flag instead.
    if (!pastEnd)
        size = std::min<std::uint64_t>(size, std::uint64_t{cutSectors(b.LoadRba, size)} * kS);
    FoundEntryRecord image;
    if (pastEnd)
        image.flags |= kEntryPartlyUnreadable;
    image.attributes = kAttrFile;
    image.size = size;
    image.startLocation = b.LoadRba;
    image.parentId = volumeId;
    image.id = EntryIdCounter++;
    image.cameraCode = s.record.SectorMode;
    const QString id = byteText(b.IdString.data(), b.IdString.size(), true);
    reportEntry(image, id.isEmpty() ? QStringLiteral("BootImage.img") : id + QStringLiteral(".img"));
}

void CDFilesys::RunUdfReader()
{
    GlobalApp& a = app();
    if (!current() || StopRequested())
        return;
    // One reader per UDF track.
    auto reader = std::make_unique<UDFileSys>();
    // Points to the reader while it scans and is cleared before the reader is destroyed, so
    // nothing follows it afterwards.
    m_trackReader = reader.get();
    connect(reader.get(), &UDFileSys::SetMaxProgressValue, this, &CDFilesys::SetMaxProgressValue);
    // The reader counts its own progress; the value goes through HeldProgress so that it fits into
    // the progress of the whole scan. The other signals are passed on unchanged.
    connect(reader.get(), &UDFileSys::SetProgressValue, this, [this](ulong v) { Q_EMIT SetProgressValue(HeldProgress(v)); });
    connect(reader.get(), &UDFileSys::ProcessInfo, this, &CDFilesys::ProcessInfo);
    connect(reader.get(), &UDFileSys::SetStatusMsg, this, &CDFilesys::SetStatusMsg);
    connect(reader.get(), &UDFileSys::StopProcess, this, &CDFilesys::StopProcess);
    reader->SetReadSource(ReadThroughFile);
    reader->ScanUdf(this);
    reader->Reset();
    m_trackReader = nullptr;
    reader.reset();
    // The extents are copied to the drive's information only if the same disc is still current;
    // otherwise they would describe the files of another one.
    if (CCDInfo* info = a.drives.OpticalDriveInfo; info && info->CurrentNode == m_node)
        info->UdfExtentList = UdfExtents;
}

void CDFilesys::SetSparingTable(std::uint32_t partitionStart, std::uint32_t packetLength,
                                std::map<std::uint32_t, std::uint32_t> packets)
{
    // The keys of `packets` are block numbers relative to the partition's start, each the first
    // block of a packet. The values are sectors counted from the start of the disc, as remapSector
    // adds no partition start to them.
    m_spareStart = partitionStart;
    m_spareBlocks = packetLength;
    m_sparedPackets = std::move(packets);
}

// With the partition at 300, packets of 32 blocks and packet 64 moved to 5000, sector 370 is block
// 70, the seventh of that packet, and becomes 5006. Sectors before the partition, in packets not
// moved, or whose new place would not fit 32 bits keep their number.
std::uint32_t CDFilesys::remapSector(std::uint32_t lba) const
{
    if (m_sparedPackets.empty() || m_spareBlocks == 0 || lba < m_spareStart)
        return lba;
    const std::uint32_t block = lba - m_spareStart;
    const std::uint32_t packet = block - block % m_spareBlocks;
    const auto it = m_sparedPackets.find(packet);
    if (it == m_sparedPackets.end())
        return lba;
    const std::uint64_t moved = std::uint64_t{it->second} + (block - packet);
    return moved > 0xFFFFFFFFu ? lba : static_cast<std::uint32_t>(moved);
}
// Works as RunUdfReader does, with the same lifetime of m_trackReader, but has no extents to hand
// back: where an HFS file starts is held in its entry.
void CDFilesys::RunHfsReader()
{
    if (!current() || StopRequested())
        return;
    auto reader = std::make_unique<HFSFileSys>();
    m_trackReader = reader.get();
    connect(reader.get(), &HFSFileSys::SetMaxProgressValue, this, &CDFilesys::SetMaxProgressValue);
    connect(reader.get(), &HFSFileSys::SetProgressValue, this, [this](ulong v) { Q_EMIT SetProgressValue(HeldProgress(v)); });
    connect(reader.get(), &HFSFileSys::ProcessInfo, this, &CDFilesys::ProcessInfo);
    connect(reader.get(), &HFSFileSys::SetStatusMsg, this, &CDFilesys::SetStatusMsg);
    connect(reader.get(), &HFSFileSys::StopProcess, this, &CDFilesys::StopProcess);
    reader->SetReadSource(ReadThroughFile);
    reader->ScanHfs(this);
    reader->Reset();
    m_trackReader = nullptr;
}

// Besides the answer, sets `SuspSkip` in the block, which the Rock Ridge walk needs to find the
// entries in a record. A readable root decides alone; the folders are consulted only when it
// cannot be read or is no root directory.
bool CDFilesys::HasRockRidge(IsoVolumeBlock& block)
{
    const std::uint32_t end = sessionEnd();
    // A continuation area that cannot be read comes back empty and its entries are simply missing.
    // The range asked for has to lie within one sector, since one sector is read and cut from.
    const ContinuationReader readMore = [this, end](std::uint32_t sector, std::uint32_t offset, std::uint32_t length) {
        std::vector<std::uint8_t> area(kS);
        if (sector >= end || !ReadDiscSectors(sector, 1, area.data()))
            return std::vector<std::uint8_t>{};
        return std::vector<std::uint8_t>(area.begin() + offset, area.begin() + offset + length);
    };
    const std::uint32_t root = block.rootExtent();
    std::vector<std::uint8_t> b(kS);
    std::uint8_t kind = 0;
    if (root != 0 && root < end && ReadDiscSectors(root, 1, b.data()) && IsRootDirectorySector(b, root, &kind)) {
        const auto dot = parseDirRecord(b, 0);
        if (!dot || dot->nameLength != 1)
            return false;
        // SP first, then any Rock Ridge entry, wherever it stands (also in
        // a continuation area).
        const SystemUse su = walkSystemUse(dot->systemUse, 0, readMore);
        if (!su.sp || !(su.rr || su.px || su.nm))
            return false;
        block.SuspSkip = su.spSkip;
        return true;
    }
    // A root that cannot be read: the "." records of the folders the path
    // table names, or of those the lost-directory search found, carry the
    // same entries (without the root's SP, whose skip is then taken as none).
    std::vector<std::uint32_t> folders;
    // Starts at 1 because the first path table record is the root itself. At most four folders
    // come from the table, and the lost directories fill the list up to eight.
    for (std::size_t i = 1; i < block.PathTable.size() && folders.size() < 4; ++i)
        folders.push_back(block.PathTable[i].extent);
    for (std::size_t i = 0; i < LostIsoDirectories.size() && folders.size() < 8; ++i)
        folders.push_back(LostIsoDirectories[i].sector);
    int tried = 0;
    for (std::size_t i = 0; i < folders.size() && tried < 4 && !StopRequested(); ++i) {
        const std::uint32_t at = folders[i];
        std::uint32_t length = 0;
        if (at == 0 || at >= end || !ReadDiscSectors(at, 1, b.data()) || !IsDirectorySector(b, at, &length, nullptr))
            continue;
        // Counted once the sector has proved to be a directory, so stale positions do not use up
        // the four attempts.
        ++tried;
        const auto dot = parseDirRecord(b, 0);
        if (!dot)
            continue;
        const SystemUse su = walkSystemUse(dot->systemUse, 0, readMore);
        if (su.rr || su.px || su.nm) {
            block.SuspSkip = 0;
            return true;
        }
    }
    return false;
}

// Tries the sources in order of how much they give: the walk from the root, then the top folders
// named by the path table, then a search for directories. If the walk met directories it could not
// read, the search follows as well, to find what lay below them.
void CDFilesys::BuildTreeFromPathTable(IsoVolumeBlock& block, bool rockRidgeNames)
{
    FailedDirectoryCount = 0;
    if (StopRequested())
        return;
    block.PathTable.clear();
    // The path table: read first by the plain listing; the Rock Ridge
    // listing reads it only when its root cannot be walked.
    const auto readPathTable = [&] {
        if (block.PathTableSize == 0 || StopRequested())
            return false;
        const std::uint32_t bytes = std::min(block.PathTableSize, limits::kMaxIsoPathTableBytes);
        const std::uint32_t n = (bytes + kS - 1) / kS;
        std::vector<std::uint8_t> table(std::size_t{n} * kS);
        // Read in commands that a Stop ends; its bad sectors are recorded.
        const auto readTable = [&](std::uint32_t at) {
            // The whole table has to lie before the session's end; a table that would be cut is
            // rejected before a read is attempted. A Stop also counts as failure, because the rest
            // of the buffer may then still be zeros.
            return at < sessionEnd() && cutSectors(at, bytes) == n && ReadDiscRetrying(at, n, table.data(), nullptr) &&
                   !StopRequested();
        };
        // Covers the table's own bytes, not the padding up to the end of the last sector, which
        // would otherwise be parsed as records.
        const std::span<const std::uint8_t> view(table.data(), bytes);
        if (readTable(block.LPathTable)) {
            if (table[0] || le32(table.data() + 2) || le16(table.data() + 6))
                block.PathTable = parsePathTable(view, false, block.Kind, limits::kMaxIsoPathTableRecords);
        } else if (readTable(block.MPathTable)) {
            block.PathTable = parsePathTable(view, true, block.Kind, limits::kMaxIsoPathTableRecords);
        } else {
            Q_EMIT ProcessInfo(trEngine("Path table ") + trEngine(kReadError) +
                               QString::number(block.MPathTable));
        }
        return !block.PathTable.empty();
    };
    const bool havePathTable = !rockRidgeNames && readPathTable();
    const std::uint32_t root = block.rootExtent();
    const std::uint32_t n = root ? cutSectors(root, std::min<std::uint64_t>(block.rootLength(),
                                                                            std::uint64_t{limits::kMaxIsoDirectorySectors} * kS))
                                 : 0;
    if (n != 0) {
        DirectoryBytes data;
        std::vector<std::uint8_t> bad;
        // Position and size both have to match what readRootAhead fetched. An empty `bad` then
        // means that no sector failed, as it does for a directory taken from the kept ones.
        if (m_rootAhead.extent == root && m_rootAhead.data.size() == std::size_t{n} * kS) {
            // Read when its volume item was listed.
            data = std::move(m_rootAhead.data);
            bad = std::move(m_rootAhead.bad);
        } else {
            data.resize(std::size_t{n} * kS);
            ReadDiscRetrying(root, n, data.data(), &bad);
        }
        // Dropped in either case, so that data read for one volume is not taken for the root of a
        // later one.
        m_rootAhead = {};
        std::uint8_t kind = 0;
        const bool whole = std::none_of(bad.begin(), bad.end(), [](std::uint8_t b) { return b != 0; });
        if (!whole) {
            Q_EMIT ProcessInfo(trEngine("Root directory ") + trEngine(kReadError) + QString::number(root));
            ++FailedDirectoryCount;
        }
        // A root whose first sector was read is walked for the records of
        // the sectors that were.
        const bool firstRead = bad.empty() || !bad.front();
        if (firstRead && IsRootDirectorySector(std::span<const std::uint8_t>(data.data(), kS), root, &kind)) {
            walkDirectories(block, std::move(data), root, rockRidgeNames, whole);
            // The walk raises the count for directories it could not read. Its results stand, and
            // the search adds what may lie below those.
            if (FailedDirectoryCount != 0)
                listLostDirectories(block, rockRidgeNames);
            return;
        }
    }
    // The plain listing has its table from above; the Rock Ridge listing reads it at this point,
    // having found that the root cannot be walked.
    if (rockRidgeNames ? readPathTable() : havePathTable)
        ListPathTableFolders(block, rockRidgeNames);
    else
        listLostDirectories(block, rockRidgeNames);
}

void CDFilesys::listLostDirectories(IsoVolumeBlock& block, bool rockRidgeNames)
{
    if (rockRidgeNames)
        ListLostDirectoriesAgain(block);
    else
        SearchLostDirectories(block.Kind);
}

void CDFilesys::ListPathTableFolders(IsoVolumeBlock& block, bool rockRidgeNames)
{
    const std::uint32_t volumeId = m_volumeId;
    for (std::size_t i = 1; i < block.PathTable.size() && !StopRequested(); ++i) {
        const PathTableEntry& e = block.PathTable[i];
        // The root is directory 1 in a path table, so this keeps its direct children. Deeper
        // folders are left out here because the walk of each child reaches them.
        if (e.parent != 1)
            continue;
        FoundEntryRecord folder;
        folder.attributes = kAttrFolder;
        folder.size = kS;
        folder.startLocation = e.extent;
        folder.parentId = volumeId;
        folder.id = EntryIdCounter++;
        folder.cameraCode = current() ? current()->record.SectorMode : 1;
        folder.kindBits = block.Kind;
        // The folder's first sector tells its length ("." record); the
        // whole of it is read before it is listed, so that one whose records
        // could not all be read is flagged.
        DirectoryBytes first(kS);
        std::uint32_t length = 0;
        std::uint8_t kind = 0;
        const bool firstRead = e.extent < sessionEnd() && ReadDiscRetrying(e.extent, 1, first.data(), nullptr);
        const bool isDirectory = firstRead && IsDirectorySector(first, e.extent, &length, &kind);
        DirectoryBytes data;
        bool whole = false;
        if (isDirectory) {
            folder.size = length;
            const std::uint64_t bytes =
                std::min<std::uint64_t>(std::max<std::uint32_t>(length, kS), std::uint64_t{limits::kMaxIsoDirectorySectors} * kS);
            const std::uint32_t n = cutSectors(e.extent, bytes);
            // A copy from the plain listing saves the read. Otherwise the first sector is already
            // in hand and just the others are fetched: a length of 6,144 bytes is 3 sectors, of
            // which 2 are read from extent + 1.
            whole = takeKeptDirectory(e.extent, std::size_t{n} * kS, data);
            if (!whole) {
                data.resize(std::size_t{n} * kS);
                std::memcpy(data.data(), first.data(), kS);
                whole = n <= 1 || ReadDiscRetrying(e.extent + 1, n - 1, data.data() + kS, nullptr);
            }
            // Sectors past the end of a cut disc were left out of `n`, so the read may have
            // succeeded and records still be missing.
            if (DataPastDiscEnd(e.extent, bytes))
                whole = false;
        }
        if (!isDirectory || !whole)
            folder.flags |= kEntryPartlyUnreadable;
        reportEntry(folder, e.name);
        if (!firstRead) {
            Q_EMIT ProcessInfo(trEngine("Directory ") + trEngine(kReadError) + QString::number(e.extent));
            ++FailedDirectoryCount;
            continue;
        }
        if (!isDirectory) {
            ++FailedDirectoryCount;
            continue;
        }
        if (!whole) {
            Q_EMIT ProcessInfo(trEngine("Directory ") + trEngine(kReadError) + QString::number(e.extent));
            ++FailedDirectoryCount;
        }
        // Walked from its own records, as a directory met in a walk.
        const std::uint32_t saved = m_volumeId;
        // walkDirectories files entries under m_volumeId, so the folder's id stands in for the
        // volume's during the walk and is put back for the next folder.
        m_volumeId = folder.id;
        walkDirectories(block, std::move(data), e.extent, rockRidgeNames, whole);
        m_volumeId = saved;
    }
    if (FailedDirectoryCount != 0)
        listLostDirectories(block, rockRidgeNames);
}

// One directory being walked: its sectors, where the walk stands in them,
// and the id its entries are filed under.
struct CDFilesys::Walk {
    DirectoryBytes data;
    std::uint32_t extent = 0;
    std::uint32_t id = 0;
    std::size_t pos = 0;
    // True until the first record has been taken; a nameless record met then may be passed over,
    // while a later one ends the directory.
    bool atStart = true;
    // A file recorded in several extents: its records follow one another,
    // each with the same name, all but the last with the multi-extent flag.
    // The file is listed once, when its last record has been read (or the
    // directory ends first).
    struct Parts {
        EntryRunStorer::Entry entry;
        std::vector<std::uint8_t> name;   // as the run keeps it, in `nameForm`
        EntryRunStorer::NameForm nameForm = EntryRunStorer::NameForm::Iso;
        // The name as the directory records it. Parts are matched by it and not by the shown name,
        // which may come from Rock Ridge entries.
        QByteArray storedName;
        std::vector<DiscRun> runs;
    };
    std::optional<Parts> parts;
    // `data` is the whole directory, read without a fault.
    bool whole = false;
};

void CDFilesys::keepDirectory(std::uint32_t extent, DirectoryBytes& data)
{
    KeptDirectories& kept = m_keptDirectories;
    // The limit is written as a subtraction so that the sum cannot overflow; `bytes` never exceeds
    // it, so the difference is not negative. A directory that does not fit or is already kept is
    // left untouched in `data`.
    if (data.size() > limits::kMaxIsoKeptDirectoryBytes - kept.bytes || kept.byExtent.count(extent) != 0)
        return;
    kept.bytes += data.size();
    kept.byExtent.emplace(extent, std::move(data));
}

bool CDFilesys::takeKeptDirectory(std::uint32_t extent, std::size_t bytes, DirectoryBytes& data)
{
    KeptDirectories& kept = m_keptDirectories;
    const auto it = kept.byExtent.find(extent);
    // The size must match exactly: a copy of another length would belong to a different reading of
    // the same extent. A copy is handed out once, and its bytes are free for others again.
    if (it == kept.byExtent.end() || it->second.size() != bytes)
        return false;
    data = std::move(it->second);
    kept.bytes -= bytes;
    kept.byExtent.erase(it);
    return true;
}

// Walks depth first with its own stack instead of recursion. A child directory is pushed and
// walked to its end before the parent goes on from its saved position. A directory is listed
// before its contents, so a parent's id is known to the sink before its children arrive.
void CDFilesys::walkDirectories(const IsoVolumeBlock& block, DirectoryBytes rootData, std::uint32_t rootExtent,
                                bool rockRidgeNames, bool rootWhole)
{
    const std::uint8_t sectorMode = current() ? current()->record.SectorMode : 1;
    const std::uint32_t end = sessionEnd();
    // cutSectors against the end taken once.
    const auto cut = [end](std::uint32_t extent, std::uint64_t bytes) { return sectorsBefore(end, extent, bytes); };
    // Directories of this volume already walked: a record that names one
    // again (an ancestor, itself, a shared extent) is listed but not entered.
    std::unordered_set<std::uint32_t> walked{rootExtent};
    const auto markVisited = [this](std::uint32_t first, std::size_t bytes) {
        for (std::uint32_t k = 0; k < bytes / kS; ++k)
            m_visited.insert(first + k);
    };
    const ContinuationReader readMore = [this, end](std::uint32_t sector, std::uint32_t offset, std::uint32_t length) {
        std::vector<std::uint8_t> area(kS);
        if (sector >= end || !ReadDiscSectors(sector, 1, area.data()))
            return std::vector<std::uint8_t>{};
        return std::vector<std::uint8_t>(area.begin() + offset, area.begin() + offset + length);
    };
    // The walk starts at the third record (after "." and "..").
    const auto startOf = [](const DirectoryBytes& data) -> std::size_t {
        // Two plain records of 34 bytes give 68; System Use entries make them longer. If either
        // cannot be parsed the result is the directory's size, and the walk finds nothing more to
        // read in it.
        const std::span<const std::uint8_t> first(data.data(), std::min<std::size_t>(data.size(), kS));
        const auto dot = parseDirRecord(first, 0);
        if (!dot)
            return data.size();
        const auto dotdot = parseDirRecord(first, dot->length);
        return dotdot ? std::size_t{dot->length} + dotdot->length : data.size();
    };

    // The file of several extents gathered so far is listed with all its
    // runs; one run needs no run record.
    const auto listParts = [this](Walk& w) {
        if (!w.parts)
            return;
        Walk::Parts p = std::move(*w.parts);
        // Cleared at once so that the same file cannot be listed again when its directory ends.
        // The size becomes the sum of the runs kept, in place of the first record's.
        w.parts.reset();
        p.entry.size = 0;
        for (const DiscRun& run : p.runs)
            p.entry.size += run.length;
        if (p.runs.size() > 1)
            FileRuns[p.entry.id] = std::move(p.runs);
        queueEntry(p.entry, p.name, p.nameForm);
    };

    markVisited(rootExtent, rootData.size());
    // The directories the walk reads go into whole pages (they are kept for
    // the Rock Ridge listing, which reads none).
    std::optional<dirpages::DirectoryPages> pages;
    std::optional<dirpages::DirectoryPages::Scope> pagesScope;
    if (!rockRidgeNames) {
        pages.emplace();
        pagesScope.emplace(*pages);
    }
    // The store files the runs on a thread of its own while the walk goes
    // on: the disc scan's, or one of this walk's.
    std::optional<EntryRunStorer> ownStorer;
    if (!m_scanStorer)
        if (FoundEntrySink* out = sink())
            ownStorer.emplace(*out);
    m_runStorer = ownStorer ? &*ownStorer : m_scanStorer;
    // Runs on every way out, a Stop included: the last partial run is passed on and the storer
    // finished. It was declared after the storer and the pages, so both still exist when it runs.
    const auto endStoring = qScopeGuard([this] {
        flushEntries();
        if (m_runStorer)
            m_runStorer->finish();
        m_runStorer = nullptr;
    });
    std::vector<Walk> stack;
    const auto popWalk = [this, &stack, &listParts] {
        // A file whose last record is missing is listed here, while its directory's data still
        // exists; after that a directory read whole may be kept for the Rock Ridge listing.
        Walk& w = stack.back();
        listParts(w);
        // A read that a Stop cut short may have left zeros.
        if (m_keepDirectories && w.whole && !StopRequested())
            keepDirectory(w.extent, w.data);
        stack.pop_back();
    };
    stack.push_back(Walk{std::move(rootData), rootExtent, m_volumeId, 0, true, std::nullopt, rootWhole});
    stack.back().pos = startOf(stack.back().data);
    // One System Use for every record: its buffers are reused. A record's
    // name is handed to the run as recorded (the run copies it), to be
    // decoded where it is stored.
    using NameForm = EntryRunStorer::NameForm;
    const NameForm recordNameForm = block.Kind == kJoliet ? NameForm::Joliet : NameForm::Iso;
    std::span<const std::uint8_t> name;
    NameForm nameForm = recordNameForm;
    SystemUse su;
    // The records of a disc mostly share their recording time: the last one
    // converted to local time is kept.
    std::array<std::uint8_t, 7> lastDate{};
    OpticalTime lastTime;
    bool haveLastTime = false;
    // One entry for all records, the fields that differ set for each (its
    // attributes and size on both paths).
    EntryRunStorer::Entry entry;
    entry.cameraCode = sectorMode;
    entry.kindBits = block.Kind;
    // The sessions are all known before a volume is walked.
    entry.opticalSession = currentSessionNumber();

    while (!stack.empty() && !StopRequested()) {
        // This reference holds until a child is pushed, which can move the stack; nothing below
        // uses it after that.
        Walk& w = stack.back();
        const std::size_t sectorStart = w.pos / kS * kS;
        // Tested before the sector is cut out, since that always takes a whole one. It relies on
        // directory data being a multiple of the sector size.
        if (w.pos >= w.data.size()) {
            popWalk();
            continue;
        }
        // Records never cross a sector; a zero length byte ends the sector.
        const std::span<const std::uint8_t> sector(w.data.data() + sectorStart, kS);
        const std::size_t inSector = w.pos - sectorStart;
        auto rec = parseDirRecord(sector, inSector);
        if (!rec) {
            // A record that cannot be parsed costs the rest of its sector, not the directory: a
            // failure at byte 2,010 goes on at 2,048.
            w.pos = sectorStart + kS;
            continue;
        }
        if (rec->extentLe == 0 && rec->dataLe == 0 && rec->nameLength == 0) {
            popWalk();
            continue;
        }
        const bool wasStart = w.atStart;
        w.atStart = false;
        // Moved on before any of the cases below can leave the turn, so a skipped record cannot be
        // met again.
        w.pos += rec->length;
        if (rec->nameLength == 0) {
            if (wasStart && rec->extent != 0 && rec->extent <= w.extent)
                continue;
            popWalk();
            continue;
        }
        name = {};
        bool relocated = false;
        std::uint32_t childLink = 0;
        if (rockRidgeNames) {
            walkSystemUse(su, rec->systemUse, block.SuspSkip, readMore);
            // Non-empty NM bytes never decode to an empty name.
            if (su.nm && !su.nameCurrent && !su.nameParent) {
                name = su.name();
                nameForm = NameForm::RockRidge;
            }
            relocated = su.re;
            if (su.cl)
                childLink = su.childLocation;
        }
        if (name.empty()) {
            name = rec->name;
            nameForm = recordNameForm;
        }
        // Taken before the records that are skipped, so ids may have gaps but are not used twice.
        const std::uint32_t id = EntryIdCounter++;
        if (rec->extent == w.extent)
            continue;
        // Rock Ridge names show a deep directory where it was put in: its
        // moved copy is listed through the link in its old place.
        if (relocated)
            continue;
        std::optional<DirRecord> linked;
        // The link replaces the record only if its target reads as a directory. A copy of the
        // record then gets the target's position and length and the directory flag, keeping the
        // name and date of the old place; otherwise the record is listed as it stands.
        if (childLink != 0 && childLink < end) {
            flushEntries();
            std::vector<std::uint8_t> first(kS);
            std::uint32_t length = 0;
            if (ReadDiscSectors(childLink, 1, first.data()) && IsDirectorySector(first, childLink, &length, nullptr)) {
                linked = *rec;
                linked->extent = childLink;
                linked->dataLength = length;
                linked->flags |= 0x02;
            }
        }
        if (linked)
            rec = linked;
        entry.startLocation = rec->extent;
        entry.parentId = w.id;
        entry.id = id;
        entry.flags = 0;
        // Compares the seven recorded bytes, so the conversion to local time runs only when they
        // differ from the last record's.
        if (!haveLastTime || !std::equal(lastDate.begin(), lastDate.end(), rec->date)) {
            std::copy_n(rec->date, lastDate.size(), lastDate.begin());
            lastTime = localRecordingTime(rec->date);
            haveLastTime = true;
        }
        entry.modifyTime = packTime(lastTime);
        if (rec->isDirectory()) {
            entry.attributes = kAttrFolder;
            entry.size = rec->dataLength;
            const std::uint64_t bytes =
                std::min<std::uint64_t>(rec->dataLength, std::uint64_t{limits::kMaxIsoDirectorySectors} * kS);
            // A directory that reaches past the end of a cut disc has lost
            // the records that lay there.
            if (DataPastDiscEnd(rec->extent, bytes))
                entry.flags |= kEntryPartlyUnreadable;
            // Its sectors are read before it is listed, so that a directory
            // whose records could not all be read is flagged; it is listed
            // before the walk of its records goes on.
            const std::uint32_t n =
                walked.count(rec->extent) || stack.size() >= limits::kMaxIsoWalkDepth ? 0 : cut(rec->extent, bytes);
            // No sectors to read: the directory was walked before, lies too deep, is empty or
            // starts past the session's end. It is listed but not entered, which also breaks loops
            // between directories.
            if (n == 0 || StopRequested()) {
                queueEntry(entry, name, nameForm);
                continue;
            }
            // What was found so far is reported before a read that may take
            // a while.
            flushEntries();
            DirectoryBytes data;
            std::vector<std::uint8_t> bad;
            bool whole = takeKeptDirectory(rec->extent, std::size_t{n} * kS, data);
            if (!whole) {
                data.resize(std::size_t{n} * kS);
                whole = ReadDiscRetrying(rec->extent, n, data.data(), &bad);
            }
            if (!whole) {
                Q_EMIT ProcessInfo(trEngine("Directory ") + trEngine(kReadError) +
                                   QString::number(rec->extent));
                ++FailedDirectoryCount;
                entry.flags |= kEntryPartlyUnreadable;
            }
            queueEntry(entry, name, nameForm);
            std::size_t start = 0;
            // A directory taken from the kept ones leaves `bad` empty and so counts as readable.
            // The check of the first sector is made only if it was read, as otherwise there is
            // nothing to check.
            if (bad.empty() || !bad.front()) {
                std::uint32_t length = 0;
                std::uint8_t kind = 0;
                if (!IsDirectorySector(std::span<const std::uint8_t>(data.data(), kS), rec->extent, &length, &kind)) {
                    // The entry is already listed and stays. Raising the count makes the caller
                    // search for lost directories once this walk is over.
                    ++FailedDirectoryCount;
                    continue;
                }
                (kind == kJoliet ? JolietDirectoryCount : IsoDirectoryCount)++;
                start = startOf(data);
            } else {
                // "." and ".." are lost with the first sector: the records of
                // the others are walked.
                start = kS;
            }
            // Noted only now, so a directory that failed the check above is not taken for walked
            // and another record naming the extent gets its own attempt.
            walked.insert(rec->extent);
            markVisited(rec->extent, data.size());
            Walk child{std::move(data), rec->extent, id, 0, true, std::nullopt, whole};
            child.pos = start;
            child.atStart = start == 0;
            stack.push_back(std::move(child));
        } else {
            entry.attributes = kAttrFile;
            // A file that reaches past the end of a cut disc keeps its size
            // and is flagged; any other size past the end of the session is
            // cut there.
            if (DataPastDiscEnd(rec->extent, rec->dataLength)) {
                entry.size = rec->dataLength;
                entry.flags |= kEntryPartlyUnreadable;
            } else {
                // A file of 10,000 bytes that starts 3 sectors before the end is listed with 6,144
                // bytes.
                entry.size =
                    std::min<std::uint64_t>(rec->dataLength, std::uint64_t{cut(rec->extent, rec->dataLength)} * kS);
            }
            Walk& at = stack.back();
            const auto* stored = reinterpret_cast<const char*>(rec->name.data());
            // A record continues the file being gathered if its recorded name is the same byte for
            // byte. Three records of one name, the first two with the multi-extent flag, open the
            // file, extend it and close it, and one entry results.
            const bool continues = at.parts && at.parts->storedName.size() == qsizetype(rec->name.size()) &&
                                   std::equal(stored, stored + rec->name.size(), at.parts->storedName.constData());
            if (at.parts && !continues)
                listParts(at);   // its last part is missing
            if (!continues && !(rec->flags & kMultiExtent)) {
                queueEntry(entry, name, nameForm);
                continue;
            }
            if (!continues)
                at.parts = Walk::Parts{entry, std::vector<std::uint8_t>(name.begin(), name.end()), nameForm,
                                       QByteArray(stored, qsizetype(rec->name.size())), {}};
            // The file is flagged if any of its parts is, since the entry kept is the first
            // part's. Empty parts add no run, and parts beyond the limit are dropped from the size
            // too, as it is summed from the runs.
            at.parts->entry.flags |= entry.flags & kEntryPartlyUnreadable;
            if (entry.size != 0 && at.parts->runs.size() < limits::kMaxIsoFileExtents)
                at.parts->runs.push_back({std::uint64_t{rec->extent} * kS, entry.size});
            if (!(rec->flags & kMultiExtent))
                listParts(at);
        }
    }
}

FileDataStatus CDFilesys::StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write)
{
    return streamFile(entry, write, {});
}

// Reads the root before its volume item is listed, so that the item can say whether records are
// missing, and keeps the sectors for BuildTreeFromPathTable. Returns true if a sector failed or
// the root reaches past a cut disc; a root without sectors to read gives just the latter.
bool CDFilesys::readRootAhead(const IsoVolumeBlock& block)
{
    m_rootAhead = {};
    const std::uint32_t root = block.rootExtent();
    const std::uint64_t bytes =
        std::min<std::uint64_t>(block.rootLength(), std::uint64_t{limits::kMaxIsoDirectorySectors} * kS);
    const std::uint32_t n = root ? cutSectors(root, bytes) : 0;
    // A root that reaches past the end of a cut disc has lost records.
    const bool cutShort = root && DataPastDiscEnd(root, bytes);
    if (n == 0 || StopRequested())
        return cutShort;
    m_rootAhead.extent = root;
    if (takeKeptDirectory(root, std::size_t{n} * kS, m_rootAhead.data))
        return cutShort;
    m_rootAhead.data.resize(std::size_t{n} * kS);
    // The read stands first so that it is made even when the cut already decides the result; the
    // tree is built from what it fetched.
    return !ReadDiscRetrying(root, n, m_rootAhead.data.data(), &m_rootAhead.bad) || cutShort;
}

FileDataStatus CDFilesys::streamFile(FoundEntryRecord& entry, const DataWriter& write,
                                     const UnreadableSector& unreadable)
{
    FileDataStatus st;
    if (!m_reader || entry.isFolder())
        return st;
    // Set as soon as the entry is known to be a file. Later failures show in the other fields, so
    // `found` alone does not mean that data was delivered.
    st.found = true;
    // The order of these tests decides who reads the file: UDF first, then audio, then files of
    // several extents, and last one plain stretch of sectors. A mode 60 track is taken out of the
    // UDF case because its sectors need their own format.
    if ((entry.kindBits & 0x0F) == 3 && entry.cameraCode != 60)
        return streamUdfFile(entry, write, unreadable);
    if (entry.attributes & 0x40)
        return streamAudioTrack(entry, write, unreadable);
    const std::uint8_t format = entry.cameraCode == 60 ? 60 : 1;
    if (format == 1)
        if (const auto runs = FileRuns.find(entry.id); runs != FileRuns.end())
            return streamRuns(runs->second, entry.size, write, unreadable);
    const std::uint32_t unit = optical::bufferUnit(format);
    // An HFS file may start inside its first sector.
    std::size_t skip = format == 1 && (entry.kindBits & 0x0F) == 5 ? std::min<std::size_t>(entry.firstSectorOffset, kS - 1) : 0;
    // Includes the bytes before the file's start, so sectors can be counted from a sector
    // boundary. A file of 5,000 bytes starting 512 into its sector gives 5,512: three sectors are
    // read and 5,000 bytes written from buf + 512.
    std::uint64_t left = entry.size + skip;
    std::uint32_t lba = static_cast<std::uint32_t>(entry.startLocation);
    std::vector<std::uint8_t> buf(std::size_t{optical::kMaxSectorsPerCommand} * unit);
    const SectorRead read = [this, format](std::uint32_t at, std::uint32_t n, std::uint8_t* b) {
        return ReadFileFormatSectors(at, n, b, format);
    };
    while (left > 0) {
        const std::uint32_t count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(optical::kMaxSectorsPerCommand, (left + unit - 1) / unit));
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, std::uint64_t{count} * unit));
        if (!ReadFileSectorsRetrying(read, lba, count, buf.data(), unit, n, st, unreadable)) {
            st.aborted = true;
            return st;
        }
        if (!write(buf.data() + skip, n - skip)) {
            st.aborted = true;
            return st;
        }
        st.bytes += n - skip;
        left -= n;
        // Applies to the first command; later ones start on a sector boundary.
        skip = 0;
        lba += count;
    }
    return st;
}

FileDataStatus CDFilesys::streamRuns(const std::vector<DiscRun>& runs, std::uint64_t size, const DataWriter& write,
                                     const UnreadableSector& unreadable)
{
    FileDataStatus st;
    st.found = true;
    std::vector<std::uint8_t> buf(std::size_t{optical::kMaxSectorsPerCommand} * kS);
    const SectorRead read = [this](std::uint32_t at, std::uint32_t n, std::uint8_t* b) {
        return ReadFileFormatSectors(at, n, b, 1);
    };
    std::uint64_t left = size;
    for (const DiscRun& run : runs) {
        std::uint64_t byte = run.byte;
        // A run may not deliver more than the file still needs, so runs longer in sum than the
        // size are cut.
        std::uint64_t runLeft = std::min(run.length, left);
        while (runLeft > 0) {
            // Runs are kept in bytes and may start inside a sector. 3,000 bytes from byte 5,000
            // give sector 2 with 904 to skip; two sectors hold 3,192 bytes after that, so one
            // command covers them.
            const std::uint64_t lba = byte / kS;
            const std::size_t skip = static_cast<std::size_t>(byte % kS);
            if (lba >= 0xFFFFFFFFu)
                break;
            const std::uint32_t count = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(optical::kMaxSectorsPerCommand, (skip + runLeft + kS - 1) / kS));
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(runLeft, std::uint64_t{count} * kS - skip));
            if (!ReadFileSectorsRetrying(read, static_cast<std::uint32_t>(lba), count, buf.data(), kS, skip + n, st, unreadable) ||
                !write(buf.data() + skip, n)) {
                st.aborted = true;
                return st;
            }
            st.bytes += n;
            byte += n;
            runLeft -= n;
            left -= n;
        }
    }
    // Bytes that no run covered are reported here and not filled with zeros.
    st.missingRuns = left > 0;
    return st;
}

FileDataStatus CDFilesys::StreamRecoveredFile(FoundEntryRecord& entry, std::uint64_t byteCount,
                                              const DataWriter& write, const UnreadableSector& unreadable)
{
    // The header goes straight to `write`, outside the cut below, so its bytes do not count
    // towards `byteCount`. It is written before any sector is read.
    if ((entry.attributes & 0x40) && !entry.isFolder() && m_reader) {
        // The header names the whole track, also when less data is asked for.
        const std::uint64_t frames = (entry.size + kAudioFrame - 1) / kAudioFrame;
        const auto header = optical::MakeWavHeader(
            44100, 16, 2, static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * kAudioFrame, 0xFFFFFFFFu - 36)));
        if (!write(header.data(), header.size())) {
            FileDataStatus st;
            st.found = true;
            st.aborted = true;
            return st;
        }
    }
    return StreamCut(byteCount, write,
                     [&](const DataWriter& cutWrite) { return streamFile(entry, cutWrite, unreadable); });
}

QString CDFilesys::RecoveredFileName(const FoundEntryRecord& entry, const QString& name) const
{
    // The same condition as for writing the WAV header; if the two differed, a file's extension
    // would not match its contents.
    return (entry.attributes & 0x40) && !entry.isFolder() ? name + QStringLiteral(".wav") : name;
}

FileDataStatus CDFilesys::streamUdfFile(FoundEntryRecord& entry, const DataWriter& write,
                                        const UnreadableSector& unreadable)
{
    FileDataStatus st;
    st.found = true;
    std::vector<std::uint8_t> buf(std::size_t{optical::kMaxSectorsPerCommand} * kS);
    const std::uint32_t start = static_cast<std::uint32_t>(entry.startLocation);
    // The sectors are read with the mode of the session the file was listed in, which need not be
    // the last one.
    const ScanSession* session = sessionOf(entry);
    if (entry.kindBits & 0x10) {
        // The data is kept inside the file's entry.
        const bool ok = readSectorsIn(session, start, 1, buf.data());
        // Moves the data to the front of the buffer, over the entry's own fields, and tells how
        // many bytes there were. A failed read counts as none.
        const std::uint32_t n = ok ? optical::MoveEmbeddedUdfData(buf.data(), kS) : 0;
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, n));
        if (!ok || bytes < entry.size) {
            ++st.failedReads;
            st.failedBytes += entry.size - bytes;
            // Without a callback the gap is accepted and filled; with one, its answer decides
            // whether the file goes on.
            if (unreadable && !unreadable(start)) {
                st.aborted = true;
                return st;
            }
        }
        // What the entry could not give is zeros (it holds one sector at most).
        const std::size_t whole = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, kS));
        // If an entry of 1,500 bytes gave 1,000, the 500 after them are cleared and 1,500 are
        // written. The bytes left over from the sector would otherwise end up in the file.
        std::memset(buf.data() + bytes, 0, whole - std::min(bytes, whole));
        if (!write(buf.data(), std::max(bytes, whole))) {
            st.aborted = true;
            return st;
        }
        st.bytes += std::max(bytes, whole);
        return st;
    }
    const std::vector<std::uint32_t> sectors =
        optical::BuildSectorList(start, entry.size, (entry.kindBits & 0x40) != 0, entry.attributes, UdfExtents);
    std::uint64_t left = entry.size;
    for (std::size_t i = 0; i < sectors.size() && left > 0;) {
        // Runs of consecutive sectors, one request each.
        std::uint32_t n = 1;
        // Sectors 100, 101, 102 and 200 become one request for three and one for a single sector.
        // The limit keeps a request within the buffer.
        while (i + n < sectors.size() && n < optical::kMaxSectorsPerCommand && sectors[i + n] == sectors[i] + n)
            ++n;
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(left, std::uint64_t{n} * kS));
        if (!ReadFileSectorsRetrying([this, session](std::uint32_t at, std::uint32_t c,
                                             std::uint8_t* b) { return readSectorsIn(session, at, c, b); },
                             sectors[i], n, buf.data(), kS, bytes, st, unreadable)) {
            st.aborted = true;
            return st;
        }
        if (!write(buf.data(), bytes)) {
            st.aborted = true;
            return st;
        }
        st.bytes += bytes;
        left -= bytes;
        i += n;
    }
    // The sector list was shorter than the size. The missing end is counted as one failed read and
    // its bytes, and nothing is written for it.
    if (left > 0) {
        ++st.failedReads;
        st.failedBytes += left;
    }
    return st;
}
