#include "lostpartition/search_thread.h"

#include "core/global_app.h"
#include "core/source_drive.h"
#include "platform/block_device.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kQuickSearch = 0;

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
    if (searchMode != kQuickSearch)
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
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanInProgress.store(1);
    app.scan.LostVolumeScanLoaded.store(0);
    Q_EMIT InitQuickSearchLostVolume();
    if (!app.scan.StopRequested.load()) {
        m_reader = std::make_unique<SourceReader>(SourceDrive{driveId, imageSource != 0, imagePath});
        ReadSourceSize();
        m_target.sourceSectors = m_sourceSectors;
        if (m_target.diskSectors == 0)
            m_target.diskSectors = m_sourceSectors;
        m_recognisers->setSourceSize(m_target.sourceSectors, m_target.diskSectors);
        QuickSearch();
        m_reader.reset();
    }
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

void ThreadForSearchVolume::QuickSearchLoop()
{
    GlobalApp& app = GlobalAppInstance();
    const auto stopped = [&] { return app.scan.StopRequested.load(std::memory_order_relaxed) != 0; };
    std::vector<std::uint8_t> chunk(std::size_t{kChunkSectors} * 512, 0);
    const std::uint8_t kind = imageSource ? kImageLostVolumeQuick : kLostVolumeQuick;
    const QString prefix = tr("Reading Sector") + QLatin1Char(' ');
    const QString totalText = QString::number(m_sourceSectors);
    Q_EMIT SetMaxProgressValue(100);

    std::uint64_t position = 0;
    while (position < m_sourceSectors) {
        Q_EMIT ProcessInfo(prefix + QString::number(position) + tr(" of ") + totalText);
        Q_EMIT SetProgressValue(static_cast<ulong>(
            static_cast<unsigned __int128>(position) * 100 / m_sourceSectors));
        if (stopped())
            break;
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSectors, m_sourceSectors - position));
        // A chunk that cannot be read is passed over, not examined.
        if (!readSource(position, chunk.data(), count)) {
            position += count;
            continue;
        }
        bool accepted = false;
        for (std::uint32_t i = 0; i < count && !accepted; ++i) {
            if (i % kStopPollSectors == 0 && stopped())
                break;
            const std::uint8_t* sector = chunk.data() + std::size_t{i} * 512;
            if (sector[510] != 0x55 || sector[511] != 0xAA)
                continue;
            std::uint64_t skip = 0;
            if (!m_recognisers->RecogniseBootSector(sector, position + i, kind, &skip))
                continue;
            DriveListNode* node = m_recognisers->lastFound();
            ++m_foundCounter;
            const QString name = tr("Std Vol ") + QString::number(m_foundCounter);
            node->volume->rootPath = name;
            node->volume->partitionOrdinal = static_cast<std::uint16_t>(m_foundCounter);
            // Complete: published to the GUI thread (foundNodes,
            // publishedNode) before it hears of it.
            m_published.store(m_recognisers->found().size(), std::memory_order_release);
            Q_EMIT AddSearchDrive(node, name, 1, static_cast<quint8>(node->volume->diskId + 128));
            // From the start of this chunk: what lies between it and the
            // boot sector was examined already and holds nothing new.
            position += std::max<std::uint64_t>(skip, 1);
            accepted = true;
        }
        if (!accepted)
            position += count;
    }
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
    auto copies = lostpartition::AppendFoundVolumes(app.drives, found);
    if (!copies.empty())
        app.scan.LostPartitionScanSaved = 0;
    return copies;
}
