// Measures the free space of the drive list's volumes off the GUI thread,
// for the location page's drive buttons: a mounted volume by its file system
// (statvfs of its mount point), another from what its file system records on
// the volume (RecordedFreeSpace: boot sectors, FSInfo, the FAT, an
// allocation bitmap, ext and HFS+ headers). Both may wait on the device: a
// failing disk holds a read for as long as the kernel retries, a hung mount
// holds statvfs.
//
// Owner protocol (GUI thread): set `measured` once, then call measure() with
// the list to measure whenever its figures may have changed. A request made
// while a measurement runs is kept and runs once that one has ended, with
// the list current then. `measured` runs on the GUI thread with the list
// that was measured and its figures; the owner applies them only while that
// list is still the one it shows. Nothing of the list is read on the worker:
// it measures copies of the volume nodes taken when measure() was called.
#pragma once

#include "core/drive_list_builder.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class FreeSpaceReader : public QThread {
    Q_OBJECT
public:
    // One volume's figure, in its node's unit (bytes for a volume, 512-byte
    // sectors for ext and Mac volumes). `node` names the node of the measured
    // list; it may have left the list since (another page removed it).
    struct Figure {
        const DriveListNode* node = nullptr;
        RecordedFree value;
    };
    using Measured = std::function<void(const std::shared_ptr<DriveList>& list, const std::vector<Figure>& figures)>;

    explicit FreeSpaceReader(QObject* parent = nullptr);
    // Stops between two volumes and waits for the one being read.
    ~FreeSpaceReader() override;

    Measured measured;

    // GUI thread: measures the volumes of `list` that show a drive button
    // (volumes, ext and Mac volumes), or once more when a measurement runs.
    void measure(std::shared_ptr<DriveList> list);
    // A measurement runs, waits to run, or has figures on their way to
    // `measured`.
    bool measuring() const { return m_busy || m_pending; }

    // The free space of the volume `node` is mounted as at its listed root
    // path, in its node's unit; not a figure when no mount point answers
    // there. Any thread.
    static RecordedFree mountedFreeSpace(const DriveListNode& node);
    // What a measurement finds for `node`: its mount's figure, else what its
    // file system records. Any thread; reads the device.
    static RecordedFree measureNode(const DriveListNode& node, DeviceReader& reader);

protected:
    void run() override;

private:
    void startWith(std::shared_ptr<DriveList> list);
    void onFinished();

    // Copies of the nodes being measured and the originals they stand for.
    struct Volume {
        const DriveListNode* original = nullptr;
        DriveListNode copy;
    };
    std::shared_ptr<DriveList> m_list;
    std::vector<Volume> m_volumes;
    std::shared_ptr<DriveList> m_pendingList;
    bool m_pending = false;   // GUI thread only
    bool m_busy = false;      // GUI thread only: from start() to the queued finished()
    std::atomic<bool> m_stop{false};
};
