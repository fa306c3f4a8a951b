// Block-device arrivals and removals.
//
// A DeviceEventSource reports single events; the udev one listens to the
// kernel's block subsystem through libudev, tests inject their own. The
// DeviceWatcher coalesces a burst of events (one stick brings its disk and
// every partition, a card reader a media change) into one notification,
// delivered on the thread the watcher lives in (the GUI thread).
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace platform {

enum class DeviceChange { Arrival, Removal };

class DeviceEventSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void deviceEvent(platform::DeviceChange change);
};

// How a udev event of subsystem "block" counts: "add" is an arrival,
// "remove" a removal, "change" with DISK_MEDIA_CHANGE=1 (a medium put into
// or taken out of a reader) an arrival, and so is "change" of a loop device
// (`sysName` "loopN": an image attached or detached; its partitions come
// and go with "add" and "remove"); anything else is ignored (false).
bool classifyUdevEvent(const QByteArray& action, bool mediaChange, DeviceChange* change,
                       const QByteArray& sysName = {});

// Whether a udev daemon runs (its control socket under `runRoot`).
bool udevRunning(const QString& runRoot = QStringLiteral("/run"));

// The libudev monitor on subsystem "block" (the kernel's events where no
// udev daemon runs), read through a QSocketNotifier on
// the thread the source lives in. When the monitor cannot be set up (no
// netlink socket in a container, for example) the source reports nothing.
class UdevDeviceEventSource final : public DeviceEventSource {
    Q_OBJECT
public:
    explicit UdevDeviceEventSource(QObject* parent = nullptr);
    ~UdevDeviceEventSource() override;

    bool isActive() const { return m_monitor != nullptr; }

private:
    void readEvents();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

// How many notifications the process's watchers have sent so far. A page
// that hears of device changes only while it is shown compares it on showing
// with the count of its last reload, and reloads when devices changed while
// it was hidden.
quint64 deviceChangeCount();

class DeviceWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultCoalesceMs = 300;

    // Takes the source over; `coalesceMs` is the quiet time after the last
    // event of a burst before the notification goes out.
    explicit DeviceWatcher(std::unique_ptr<DeviceEventSource> source, int coalesceMs = kDefaultCoalesceMs,
                           QObject* parent = nullptr);
    ~DeviceWatcher() override;

    DeviceEventSource* source() const { return m_source.get(); }

    // GUI thread: a device that a listing showed as not answering has
    // answered at last (platform/device_calls.h). It counts as an arrival:
    // the pages that show drives list it again, now with what it answered.
    void deviceAnswered() { onEvent(DeviceChange::Arrival); }

Q_SIGNALS:
    // One per burst; a burst counts as the kind of its last event (the state
    // the devices were left in).
    void devicesChanged(platform::DeviceChange change);

private:
    void onEvent(DeviceChange change);
    void flush();

    std::unique_ptr<DeviceEventSource> m_source;
    QTimer m_timer;
    QElapsedTimer m_burst;
    bool m_inBurst = false;
    DeviceChange m_last = DeviceChange::Arrival;
};

} // namespace platform
