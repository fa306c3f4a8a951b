#include "pages/free_space_reader.h"

#include "core/device_reader.h"
#include "core/drive_records.h"
#include "core/drive_reload.h"
#include "platform/block_device.h"
#include "platform/device_calls.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <sys/statvfs.h>

namespace {

bool measuredKind(std::uint8_t kind)
{
    return kind == kVolume || kind == kExtPartition || kind == kMacVolume;
}

} // namespace

FreeSpaceReader::FreeSpaceReader(QObject* parent) : QThread(parent)
{
    connect(this, &QThread::finished, this, &FreeSpaceReader::onFinished, Qt::QueuedConnection);
}

FreeSpaceReader::~FreeSpaceReader()
{
    m_stop = true;
    wait();
}

void FreeSpaceReader::measure(std::shared_ptr<DriveList> list)
{
    if (isRunning()) {
        m_pending = true;
        m_pendingList = std::move(list);
        return;
    }
    startWith(std::move(list));
}

void FreeSpaceReader::startWith(std::shared_ptr<DriveList> list)
{
    // The copies are taken here, on the GUI thread, where the list changes.
    m_volumes.clear();
    for (const DriveListNode* node = list ? list->head() : nullptr; node; node = node->next)
        if (measuredKind(node->kind) && node->volume)
            m_volumes.push_back({node, *node});
    m_list = std::move(list);
    if (m_volumes.empty())
        return;
    m_busy = true;
    start(QThread::LowPriority);
}

void FreeSpaceReader::onFinished()
{
    // The figures were sent before the thread ended: they have arrived.
    m_busy = false;
    if (!m_pending)
        return;
    m_pending = false;
    wait();   // finished() comes just before the thread ends
    startWith(std::exchange(m_pendingList, nullptr));
}

RecordedFree FreeSpaceReader::mountedFreeSpace(const DriveListNode& node)
{
    const QString& root = node.volume->rootPath;
    if (!root.startsWith(QLatin1Char('/')))
        return {RecordedFree::Outcome::Unread, 0};
    // A hung mount holds statvfs as a failing disk holds a read.
    struct Answer {
        struct statvfs st {};
        bool ok = false;
    };
    auto answer = std::make_shared<Answer>();
    if (!platform::callDeviceInScope(QStringLiteral("mount:") + root, [answer, path = QFile::encodeName(root)] {
            answer->ok = ::statvfs(path.constData(), &answer->st) == 0;
        }) ||
        !answer->ok)
        return {RecordedFree::Outcome::Unread, 0};
    const struct statvfs& st = answer->st;
    // Only where the folder is the volume's own mount point.
    const std::optional<platform::PathVolume> mounted = platform::blockDevices().volumeOfPath(root);
    if (!mounted || QDir::cleanPath(mounted->mountPoint) != QDir::cleanPath(root))
        return {RecordedFree::Outcome::Unread, 0};
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
    // Volumes keep bytes; ext and Mac volumes 512-byte sectors.
    return {RecordedFree::Outcome::Figure, node.kind == kVolume ? freeBytes : freeBytes / 512};
}

RecordedFree FreeSpaceReader::measureNode(const DriveListNode& node, DeviceReader& reader)
{
    const RecordedFree mounted = mountedFreeSpace(node);
    if (mounted.isFigure())
        return mounted;
    // Not mounted (or no longer where the list saw it): what its own file
    // system records, as the list build reads it.
    return RecordedFreeSpace(node, reader);
}

void FreeSpaceReader::run()
{
    // Each device's requests are bounded as a listing's are: one that does
    // not answer leaves its figure as it was, and quitting waits on none.
    const platform::DeviceCallScope bounded(driveListDeviceBound());
    std::vector<Figure> figures;
    DeviceReader reader;
    for (const Volume& v : m_volumes) {
        if (m_stop.load())
            return;
        figures.push_back({v.original, measureNode(v.copy, reader)});
    }
    // The figures travel to the GUI thread (this object lives there) with
    // the list they were measured on.
    QMetaObject::invokeMethod(
        this,
        [this, list = m_list, figures = std::move(figures)] {
            if (measured)
                measured(list, figures);
        },
        Qt::QueuedConnection);
}
