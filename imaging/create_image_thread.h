// The imaging worker: copies a run of sectors of the current source
// (GlobalApp's CurrentDrive) into a new image file and ends the file with the
// disk-image trailer (core/image_trailer.h).
//
// The copy reads through the sector entry point in chunks of up to 4 MiB on
// the source's cached read-only descriptor. A CD/DVD source (an entry of
// kind kOpticalDrive whose imagePath names the disc's device or the disc
// image offered as one) is copied in 2,048-byte sectors read on a descriptor
// of that device opened for the run. A chunk whose read fails is read
// again one sector at a time; a sector that still fails stays zero in the
// image and is counted in GlobalApp's BadSectorCount and reported by
// BadSectorValue() and CreateBadImageProgressValue(). This holds for every
// chunk, the last short one of a range included.
//
// What the image claims is what was read: the trailer's count and range
// cover exactly the sectors in the file. A stop (GlobalApp's StopRequested,
// polled before every step, every chunk and every sector of a re-read) keeps
// the sectors done so far, never the unread rest of a chunk, and still writes
// the trailer. Every write and the final flush are checked: a failed or short
// write stops the copy, the file is cut back to its last whole sector, the
// trailer is tried once more, and the run ends with OnCreateImageFailed() and
// then DiskSpaceFullWarning(). An image file that cannot be created (or a
// source that cannot be opened) ends the run with OnCreateImageFailed() and
// its reason; nothing ends as success that did not copy the whole range.
//
// Progress: 695 steps of ceil(range / 695) sectors. CreateImageProgressValue
// gives the step counter: 0 first (unless the previous step re-read a chunk),
// then 1, 2, ... after each step that re-read nothing (a re-read chunk
// advances the counter without a value), 695 after the last short chunk
// (twice when the range is a multiple of the step), 694 at the end of a run
// that was neither stopped nor failed.
//
// Threads: SetRange and StartImaging run on the GUI thread and never wait for
// a run: while one is under way they refuse. Signals reach the window queued,
// in the order they were emitted. ulong and uint carry 32-bit values: the
// sector numbers of CreateImageDisplayLable are the low 32 bits of the range.
#pragma once

#include "platform/block_device.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class DriveList;
struct DriveListNode;

namespace imaging {

class ImageOutput;

// The number of progress steps of a run and the size of one transfer.
inline constexpr std::uint64_t kImagingSteps = 695;
inline constexpr std::uint32_t kImagingBufferBytes = 4u << 20;

// ceil(range / 695), in 64 bits.
std::uint64_t ImagingStepSize(std::uint64_t range);

} // namespace imaging

class QCreateImageThread : public QThread {
    Q_OBJECT
public:
    explicit QCreateImageThread(QObject* parent = nullptr);
    // Stops a run under way (through the stop flag) and waits for it.
    ~QCreateImageThread() override;

    // Stores the run's first sector and its end (one past the last) as
    // decimal texts. Refused (false) while a run is under way.
    bool SetRange(const QString& startText, const QString& endText);
    // Stores the target path and starts a run at low priority. The file is
    // created new; an existing file of that name is replaced only when
    // `replaceExisting` says the user agreed. Refused (false) while a run is
    // under way.
    bool StartImaging(const QString& imagePath, bool replaceExisting = false);
    // True from StartImaging until the run's last step.
    bool busy() const { return m_busy.load(std::memory_order_acquire); }

    // The number of source sectors the image file holds after the last run.
    std::uint64_t recordedSectorCount() const { return m_recordedCount; }

    // Tests: wraps the image file's descriptor in another output (a device
    // that fails at a chosen byte); null restores the plain file.
    using OutputFactory = std::function<std::unique_ptr<imaging::ImageOutput>(int fd)>;
    void setOutputFactory(OutputFactory factory) { m_outputFactory = std::move(factory); }

Q_SIGNALS:
    void DiskSpaceFullWarning();
    void SetMaximumRangeVal(long long);
    void CurrentProgressVal(ulong);
    void CurrentProgressText(QString);
    void SetLogItemData(QString, QString, QString);
    void MaximumCreateImageProgress();
    void CreateImageDisplayLable(QString, ulong, ulong, uint);
    void BadSectorValue();
    void CreateImageProgressValue(ulong);
    void CreateImageSectorRead(QString, QString);
    void CreateImageProgressReset();
    void OnCreateImageAbort();
    void OnCreateImageSuccess();
    void CreateBadImageProgressValue();
    void CreateImageBadSectorFound(QString, QString, QString);
    void BadSectorFound();
    // The run could not make the image it was asked for: the file could not
    // be created or written to the end, or the source cannot be read at all.
    // Emitted instead of OnCreateImageSuccess() and OnCreateImageAbort().
    void OnCreateImageFailed(QString reason);

protected:
    void run() override;

private:
    // The copy; false when it failed (m_failure says why).
    bool CopySectorsToImage(DriveListNode* source, const QString& startText, const QString& endText,
                            const QString& path);
    // Reads `count` sectors at `first` into the buffer, re-reading a failed
    // read sector by sector. Returns the sectors done: `count`, or fewer
    // when a stop cut the re-read.
    std::uint32_t ReadChunk(std::uint64_t first, std::uint32_t count);
    bool WriteImageTrailer(DriveListNode* source);
    void EmitSectorRead(std::uint64_t lastRead, std::uint64_t end);
    void Fail(const QString& reason);
    // The failure reason of a write that did not land: the disk-space message.
    static QString WriteFailureText(const QString& systemError);

    QMutex m_runMutex;   // held by run(); the GUI thread never takes it
    std::atomic<bool> m_busy{false};

    // Set by the GUI thread while no run is under way, read by the run.
    QString m_startText;
    QString m_endText;
    QString m_imagePath;
    bool m_replaceExisting = false;
    OutputFactory m_outputFactory;
    // The source drive and the list that owns it, taken when the run is
    // started: the pages may install a new drive list during the run (a
    // language switch rebuilds the Create Image page's list).
    std::shared_ptr<DriveList> m_sourceList;
    DriveListNode* m_sourceNode = nullptr;

    // The run's own state.
    QString m_pathInUse;
    std::unique_ptr<imaging::ImageOutput> m_output;
    std::uint32_t m_sectorSize = 512;
    std::uint8_t m_driveId = 0;
    platform::BlockSourcePtr m_source;   // the source's cached read-only descriptor
    std::uint64_t m_rangeStart = 0;
    std::atomic<std::uint64_t> m_recordedCount{0};
    std::uint64_t m_stepCounter = 0;
    std::uint64_t m_dropFrom = 0;   // source byte from which cached pages were not yet dropped
    std::unique_ptr<unsigned char[]> m_buffer;
    QString m_failure;
};
