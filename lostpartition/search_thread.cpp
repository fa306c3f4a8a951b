#include "lostpartition/search_thread.h"

#include "core/limits.h"
#include "lostpartition/deep_recognisers.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/source_drive.h"
#include "core/unreadable_ranges.h"
#include "platform/block_device.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr std::uint8_t kQuickSearch = 0;
constexpr std::uint8_t kDeepSearch = 1;
// Sectors read past each chunk of the deep pass, for the look-ahead of the
// $MFT test (a record's neighbour 8 sectors on).
constexpr std::uint32_t kLookAheadSectors = 10;

// Boot-sector candidates examined between two looks at the stop flag.
constexpr std::uint32_t kStopPollSectors = 1024;

} // namespace

ThreadForSearchVolume::ThreadForSearchVolume(QObject* parent)
    : QThread(parent)
{
}

ThreadForSearchVolume::~ThreadForSearchVolume()
{
    if (isRunning())
        GlobalAppInstance().scan.StopRequested.store(1);
    wakeCondition.wakeAll();
    wait();
    // Pairs with the count the worker takes last: what it wrote in this object
    // happens before the object goes (QThread::wait alone is not seen as an
    // ordering by ThreadSanitizer, the distribution's Qt not being built
    // with it).
    (void)m_runsEnded.load(std::memory_order_acquire);
}

bool ThreadForSearchVolume::StartSearch(std::uint8_t searchMode, std::uint8_t image)
{
    GlobalApp& app = GlobalAppInstance();
    lostpartition::SearchTarget target;
    target.imageSource = image != 0;
    if (target.imageSource) {
        target.imagePath = app.drives.ImageFilePath;
    } else {
        const DriveListNode* disk = app.drives.CurrentDrive;
        if (!disk || !disk->disk)
            return false;
        target.driveId = disk->disk->driveNumber;
        target.sourceSectors = disk->disk->totalSectors;
        target.diskSectors = disk->disk->totalSectors;
    }
    return StartSearch(searchMode, target, app.drives.list);
}

bool ThreadForSearchVolume::StartSearch(std::uint8_t searchMode, const lostpartition::SearchTarget& target,
                                        std::shared_ptr<const DriveList> listed)
{
    if (isRunning()) {
        GlobalAppInstance().scan.StopRequested.store(1);
        wakeCondition.wakeAll();
        return false;
    }
    if (!prepare(searchMode, target, std::move(listed)))
        return false;
    start(QThread::LowPriority);
    return true;
}

bool ThreadForSearchVolume::SearchHere(std::uint8_t searchMode, const lostpartition::SearchTarget& target,
                                       std::shared_ptr<const DriveList> listed)
{
    if (isRunning() || !prepare(searchMode, target, std::move(listed)))
        return false;
    runSearch();
    return true;
}

bool ThreadForSearchVolume::prepare(std::uint8_t searchMode, const lostpartition::SearchTarget& target,
                                    std::shared_ptr<const DriveList> listed)
{
    if (searchMode != kQuickSearch && searchMode != kDeepSearch)
        return false;
    // Not running, so the worker holds nothing; never wait on it here.
    if (!mutex.tryLock())
        return false;
    (void)m_runsEnded.load(std::memory_order_acquire);
    GlobalApp& app = GlobalAppInstance();
    mode = searchMode;
    imageSource = target.imageSource ? 1 : 0;
    imagePath = target.imageSource ? target.imagePath : QString();
    driveId = target.driveId;
    m_sourceSectors = 0;
    m_target = target;
    m_listed = std::move(listed);
    m_foundCounter = 0;
    // Made here: the GUI thread may still hold the last search's record.
    m_unreadable = std::make_shared<UnreadableRanges>();
    if (m_recognisers)
        m_earlier.push_back(std::move(m_recognisers));
    // Made here, before the worker starts, so that the GUI thread may look
    // at the published nodes while the search runs.
    m_recognisers = std::make_unique<lostpartition::VolumeRecognisers>(
        m_target, [this](std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count) {
            return readSource(sector, buffer, count);
        },
        m_listed);
    m_published.store(0, std::memory_order_relaxed);
    // What a search clears of the application's scan state. The plain
    // members are cleared here, on the GUI thread, before the worker runs.
    app.saving.FileExistsChoice.fill(0);
    app.scan.MarkedFolderCount.store(0);
    app.scan.MarkedFileCount.store(0);
    app.scan.MarkedBytes.store(0);
    app.FreeFileDataBuffer();
    app.scan.StopRequested.store(0);
    mutex.unlock();
    wakeCondition.wakeAll();
    return true;
}

void ThreadForSearchVolume::run()
{
    runSearch();
}

void ThreadForSearchVolume::runSearch()
{
    runLocked();
    // A read-modify-write, so that each run's end also carries the ends of
    // the runs before it.
    m_runsEnded.fetch_add(1, std::memory_order_acq_rel);
}

void ThreadForSearchVolume::runLocked()
{
    QMutexLocker lock(&mutex);
    // Every read of the search that fails (a chunk passed over unexamined,
    // a recogniser's read) lands in the search's record.
    const UnreadableRangeScope unreadable(m_unreadable.get());
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanInProgress.store(1);
    app.scan.LostVolumeScanLoaded.store(0);
    const bool deep = mode == kDeepSearch;
    if (deep)
        Q_EMIT InitDeepSearchLostVolume();
    else
        Q_EMIT InitQuickSearchLostVolume();
    if (!app.scan.StopRequested.load()) {
        m_reader = std::make_unique<SourceReader>(SourceDrive{driveId, imageSource != 0, imagePath});
        ReadSourceSize();
        m_target.sourceSectors = m_sourceSectors;
        if (m_target.diskSectors == 0)
            m_target.diskSectors = m_sourceSectors;
        m_recognisers->setSourceSize(m_target.sourceSectors, m_target.diskSectors);
        if (deep)
            DeepSearch();
        else
            QuickSearch();
        m_reader.reset();
    }
    if (deep)
        Q_EMIT FinishDeepSearchLostVolume();
    else
        Q_EMIT FinishQuickSearchLostVolume();
    app.scan.ScanInProgress.store(0);
    app.scan.StopRequested.store(0);
}

void ThreadForSearchVolume::ReadSourceSize()
{
    if (imageSource) {
        // An image that cannot be opened has no sectors: nothing is read.
        const auto file = platform::blockDevices().openPath(imagePath);
        m_sourceSectors = file ? file->sizeBytes() / 512 : 0;
    } else {
        m_sourceSectors = m_target.sourceSectors;
    }
}

bool ThreadForSearchVolume::ReadImageSectors(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count)
{
    return m_reader && m_reader->read(sector, buffer, count * 512);
}

bool ThreadForSearchVolume::readSource(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count)
{
    // Images and disks both go through the reader the source resolves to
    // (the image file, the disk's read-only descriptor, or the RAID reader).
    if (imageSource)
        return ReadImageSectors(sector, buffer, count);
    return m_reader && m_reader->read(sector, buffer, count * 512);
}

void ThreadForSearchVolume::QuickSearch()
{
    QuickSearchLoop();
}

bool ThreadForSearchVolume::chunkStarts(std::uint64_t position)
{
    Q_EMIT ProcessInfo(tr("Reading Sector") + QLatin1Char(' ') + QString::number(position) + tr(" of ") +
                       QString::number(m_sourceSectors));
    Q_EMIT SetProgressValue(static_cast<ulong>(static_cast<unsigned __int128>(position) * 100 / m_sourceSectors));
    return GlobalAppInstance().scan.StopRequested.load(std::memory_order_relaxed) == 0;
}

void ThreadForSearchVolume::QuickSearchLoop()
{
    GlobalApp& app = GlobalAppInstance();
    const auto stopped = [&] { return app.scan.StopRequested.load(std::memory_order_relaxed) != 0; };
    const std::uint8_t kind = imageSource ? kImageLostVolumeQuick : kLostVolumeQuick;
    Q_EMIT SetMaxProgressValue(100);
    // ext volumes have no boot sector: their superblock, two sectors in, is
    // taken through the deep search's check (its group descriptors and root
    // folder must hold together) at the places where volumes begin.
    lostpartition::DeepRecognisers::Callbacks callbacks;
    callbacks.stopped = stopped;
    lostpartition::DeepRecognisers ext(*m_recognisers, m_foundCounter, QString(), QString(), std::move(callbacks));
    // The places right after the volumes found so far, where the next one
    // may begin.
    std::set<std::uint64_t> afterFound;
    const auto name = [&](DriveListNode* node) {
        ++m_foundCounter;
        const QString text = tr("Std Vol ") + QString::number(m_foundCounter);
        node->volume->rootPath = text;
        node->volume->partitionOrdinal = static_cast<std::uint16_t>(m_foundCounter);
        const VolumeRecord& v = *node->volume;
        for (const std::uint64_t end : {v.endSector, v.startSector + v.sectorCount - 1})
            if (end >= v.startSector && end < UINT64_MAX)
                afterFound.insert(end + 1);
        announce(node);
    };
    const SectorReadFunction readChunk = [this](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        return readSource(sector, static_cast<std::uint8_t*>(buffer), bytes / 512);
    };

    // The source is read in one pass of 8 MiB reads, each sector read and
    // examined at most once, whatever it holds: every sector that ends with
    // 55 AA goes to the boot-sector recognisers, and ext superblocks are
    // looked for around the places of lostpartition::IsQuickProbeSector. An
    // accepted volume is passed over by its skip value, counted from the
    // start of the 8 MiB stretch the search was in (`base`, which moves on by
    // a stretch when one ends without a find); what lies before the sector
    // after the boot sector was examined already and is not looked at again.
    // A skip that ends inside the buffer goes on in it, without reading.
    std::vector<std::uint8_t> chunk(std::size_t{kChunkSectors} * 512);
    std::uint64_t chunkStart = 0;   // the buffer holds [chunkStart, chunkEnd)
    std::uint64_t chunkEnd = 0;
    std::uint64_t base = 0;
    std::uint64_t next = 0;         // the next sector to examine
    bool stop = false;
    while (next < m_sourceSectors && !stop) {
        if (next >= chunkEnd) {
            if (!chunkStarts(next))
                break;
            const auto count =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSectors, m_sourceSectors - next));
            // A chunk that cannot be read whole is read sector by sector:
            // only the sectors that fail go unexamined (zero-filled), and
            // they are recorded.
            (void)ReadRetrying(readChunk, next, chunk.data(), count * 512);
            chunkStart = next;
            chunkEnd = next + count;
        }
        std::uint64_t at = next;
        std::uint64_t skip = 0;
        for (; at < chunkEnd; ++at) {
            if ((at - chunkStart) % kStopPollSectors == kStopPollSectors - 1 && stopped()) {
                stop = true;
                break;
            }
            const std::uint8_t* sector = chunk.data() + std::size_t{at - chunkStart} * 512;
            if (sector[56] == 0x53 && sector[57] == 0xEF && at >= 2 &&
                lostpartition::IsQuickProbeSector(at, m_sourceSectors, afterFound) &&
                ext.RecogniseExtSuperblock(sector, at - 2, kind, nullptr)) {
                // The search goes on inside it, as it did before it knew ext
                // volumes; the superblock's copies there are not taken.
                name(m_recognisers->lastFound());
                continue;
            }
            if (sector[510] == 0x55 && sector[511] == 0xAA &&
                m_recognisers->RecogniseBootSector(sector, at, kind, &skip)) {
                name(m_recognisers->lastFound());
                break;
            }
        }
        if (stop || at == chunkEnd) {
            next = chunkEnd;
            continue;
        }
        // From the start of the stretch `at` lies in: a volume found in its
        // middle has the rest of the stretch examined, where its NTFS backup
        // boot sector is known as the listed volume's.
        base += (at - base) / kChunkSectors * kChunkSectors;
        const std::uint64_t step = std::max<std::uint64_t>(skip, 1);
        base = step > UINT64_MAX - base ? UINT64_MAX : base + step;
        next = std::max(at + 1, base);
    }
}

void ThreadForSearchVolume::announce(DriveListNode* node)
{
    // Complete: published to the GUI thread (foundNodes, publishedNode)
    // before it hears of it.
    m_published.store(m_recognisers->found().size(), std::memory_order_release);
    Q_EMIT AddSearchDrive(node, node->volume->rootPath, 1, static_cast<quint8>(node->volume->diskId + 128));
}

void ThreadForSearchVolume::DeepSearch()
{
    GlobalApp& app = GlobalAppInstance();
    const auto stopped = [&] { return app.scan.StopRequested.load(std::memory_order_relaxed) != 0; };
    const std::uint8_t kind = imageSource ? kImageLostVolumeDeep : kLostVolumeDeep;
    const std::uint8_t bootKind = imageSource ? kImageLostVolumeQuick : kLostVolumeQuick;
    const QString standard = tr("Std Vol ");
    const QString verifying = tr("Verifying volumes");

    lostpartition::DeepRecognisers::Callbacks callbacks;
    callbacks.announce = [this](DriveListNode* node) { announce(node); };
    callbacks.stopped = stopped;
    callbacks.verifying = [&](std::uint32_t counter) {
        Q_EMIT ProcessInfo(verifying + QLatin1Char(' ') + QString::number(counter));
        Q_EMIT SetMaxProgressValue(50000);
        app.scan.ProgressPosition = 1;
        Q_EMIT SetProgressValue(1);
    };
    // One signal per block of sectors read, not per sector.
    callbacks.verifyProgress = [&](std::uint32_t position) {
        app.scan.ProgressPosition = position;
        Q_EMIT SetProgressValue(position);
    };
    lostpartition::DeepRecognisers deep(*m_recognisers, m_foundCounter, tr("Adv Vol "), standard,
                                        std::move(callbacks));
    const auto report = [&](const QString& prefix) {
        DriveListNode* node = m_recognisers->lastFound();
        ++m_foundCounter;
        node->volume->rootPath = prefix + QString::number(m_foundCounter);
        node->volume->partitionOrdinal = static_cast<std::uint16_t>(m_foundCounter);
        announce(node);
    };

    std::vector<lostpartition::DirectoryClusterCandidate> candidates;
    std::vector<std::uint64_t> fatStarts;
    std::vector<std::uint8_t> chunk(std::size_t{kChunkSectors + kLookAheadSectors} * 512, 0);
    Q_EMIT SetMaxProgressValue(100);

    // Every sector once, the last partial chunk included.
    std::uint64_t position = 0;
    while (position < m_sourceSectors) {
        if (!chunkStarts(position))
            break;
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSectors, m_sourceSectors - position));
        const auto withLookAhead = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{count} + kLookAheadSectors, m_sourceSectors - position));
        std::memset(chunk.data() + std::size_t{withLookAhead} * 512, 0, chunk.size() - std::size_t{withLookAhead} * 512);
        // A chunk that cannot be read is passed over, not examined (and
        // recorded). The look-ahead is read again with the next chunk: its
        // failure alone records nothing.
        bool read = false;
        if (withLookAhead > count) {
            const UnreadableRangeScope quiet(nullptr);
            read = readSource(position, chunk.data(), withLookAhead);
        }
        if (!read && !readSource(position, chunk.data(), count)) {
            position += count;
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i % kStopPollSectors == 0 && stopped())
                break;
            const std::uint8_t* x = chunk.data() + std::size_t{i} * 512;
            const std::uint64_t at = position + i;
            if (lostpartition::IsDirectoryClusterStart(x) && candidates.size() < limits::kMaxLostDirectoryCandidates)
                candidates.push_back({at, (std::uint32_t{bytes::le16(x + 20)} << 16) | bytes::le16(x + 26), 0});
            if (lostpartition::IsFatCopyStart(x) && fatStarts.size() < lostpartition::kMaxFatCopyStarts)
                fatStarts.push_back(at);
            if (std::memcmp(x, "FILE", 4) == 0 && std::memcmp(x + 8 * 512, "FILE", 4) == 0) {
                if (x[4] == '*' || x[4] == '0')
                    deep.ExamineMftEvidence(x, at, kind);
            } else if (x[510] == 0x55 && x[511] == 0xAA) {
                if (m_recognisers->RecogniseBootSector(x, at, bootKind, nullptr))
                    report(standard);
            }
            if (x[56] == 0x53 && x[57] == 0xEF && at >= 2) {
                if (deep.RecogniseExtSuperblock(x, at - 2, kind, nullptr))
                    report(standard);
            }
        }
        position += count;
    }
    chunk = {};
    // The directory clusters collected are grouped and verified; then the
    // FAT copies met are read with the folders behind them (volumes of too
    // few folders for a group). A stop ends
    // the search: the verification, which reads up to 50,000 sectors for
    // each group, is not begun after it.
    if (!candidates.empty() && !stopped())
        deep.GroupAndVerify(candidates, kind);
    if (!candidates.empty() && !stopped())
        deep.FindFatVolumesFromTheirCopies(candidates, fatStarts, kind);
}

std::vector<const DriveListNode*> ThreadForSearchVolume::foundNodes() const
{
    std::vector<const DriveListNode*> out;
    const std::size_t published = m_published.load(std::memory_order_acquire);
    if (m_recognisers) {
        // Only the first `published` entries: the worker may be appending
        // behind them (into reserved room, so the entries do not move).
        const auto& found = m_recognisers->found();
        for (std::size_t i = 0; i < published; ++i)
            out.push_back(found[i].get());
    }
    return out;
}

const DriveListNode* ThreadForSearchVolume::publishedNode(const void* node) const
{
    for (const DriveListNode* n : foundNodes())
        if (n == node)
            return n;
    for (const auto& earlier : m_earlier)
        for (const auto& n : earlier->found())
            if (n.get() == node)
                return n.get();
    return nullptr;
}

std::vector<DriveListNode*> InstallFoundVolumes(GlobalApp& app, const std::vector<const DriveListNode*>& found)
{
    std::size_t merged = 0;
    auto copies = lostpartition::AppendFoundVolumes(app.drives, found, &merged);
    if (!copies.empty() || merged != 0)
        app.scan.LostPartitionScanSaved = 0;
    return copies;
}
