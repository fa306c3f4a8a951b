#include "platform/device_watcher.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <atomic>
#include <libudev.h>

namespace platform {

namespace {

std::atomic<quint64> g_deviceChanges{0};

} // namespace

quint64 deviceChangeCount()
{
    return g_deviceChanges.load(std::memory_order_acquire);
}

bool classifyUdevEvent(const QByteArray& action, bool mediaChange, DeviceChange* change, const QByteArray& sysName)
{
    // "loopN", not one of its partitions "loopNpM".
    const bool loopDevice = sysName.startsWith("loop") && !sysName.mid(4).contains('p');
    if (action == "add" || (action == "change" && (mediaChange || loopDevice))) {
        *change = DeviceChange::Arrival;
        return true;
    }
    if (action == "remove") {
        *change = DeviceChange::Removal;
        return true;
    }
    return false;
}

bool udevRunning(const QString& runRoot)
{
    // What libudev itself asks (udev_queue_get_udev_is_active): the control
    // socket the daemon makes while it runs.
    return QFileInfo::exists(runRoot + QStringLiteral("/udev/control"));
}

UdevDeviceEventSource::UdevDeviceEventSource(QObject* parent)
    : DeviceEventSource(parent)
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    // "udev": events after udev has processed them, so that the device
    // nodes and their properties exist when the list is rebuilt. Where no
    // udev daemon runs (containers, minimal systems) nothing would ever come
    // from it: the kernel's own events are read instead, whose device nodes
    // devtmpfs has made by the time they are sent.
    udev_monitor* monitor = udev_monitor_new_from_netlink(m_udev, udevRunning() ? "udev" : "kernel");
    if (!monitor)
        return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return;
    }
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0) {
        udev_monitor_unref(monitor);
        return;
    }
    m_monitor = monitor;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevDeviceEventSource::readEvents);
}

UdevDeviceEventSource::~UdevDeviceEventSource()
{
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void UdevDeviceEventSource::readEvents()
{
    // The socket is non-blocking: drain every queued event.
    while (udev_device* dev = udev_monitor_receive_device(m_monitor)) {
        const QByteArray action(udev_device_get_action(dev));
        const char* media = udev_device_get_property_value(dev, "DISK_MEDIA_CHANGE");
        const bool mediaChange = media && QByteArray(media) == "1";
        const QByteArray sysName(udev_device_get_sysname(dev));
        udev_device_unref(dev);
        DeviceChange change;
        if (classifyUdevEvent(action, mediaChange, &change, sysName))
            Q_EMIT deviceEvent(change);
    }
}

DeviceWatcher::DeviceWatcher(std::unique_ptr<DeviceEventSource> source, int coalesceMs, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(coalesceMs);
    connect(&m_timer, &QTimer::timeout, this, &DeviceWatcher::flush);
    if (m_source)
        connect(m_source.get(), &DeviceEventSource::deviceEvent, this, &DeviceWatcher::onEvent);
}

DeviceWatcher::~DeviceWatcher() = default;

void DeviceWatcher::onEvent(DeviceChange change)
{
    m_last = change;
    if (!m_inBurst) {
        m_inBurst = true;
        m_burst.start();
    }
    // Each event restarts the quiet interval, but a stream that never goes
    // quiet is still reported every few intervals.
    if (!m_timer.isActive() || m_burst.elapsed() < 4 * m_timer.interval())
        m_timer.start();
}

void DeviceWatcher::flush()
{
    m_inBurst = false;
    g_deviceChanges.fetch_add(1, std::memory_order_acq_rel);
    Q_EMIT devicesChanged(m_last);
}

} // namespace platform
