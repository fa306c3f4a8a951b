/*
 * Copies a sector range of the current source into an image file on a worker thread. SetRange and
 * StartImaging store the request while no run is under way; run() then takes the sectors through
 * CopySectorsToImage, ReadChunk and the output's append, and closes the file with
 * WriteImageTrailer. The outcome travels in shared state rather than in return values: m_failure,
 * m_output and the stop flag decide whether a trailer is written and which end signal goes out.
 * The flags in GlobalApp's scan state are shared with the rest of the program, so each run resets
 * those it uses.
 */
#include "imaging/create_image_thread.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/image_trailer.h"
#include "core/sector_access.h"
#include "core/sector_range.h"
#include "core/startup_language.h"
#include "imaging/image_output.h"
#include "saving/output_folder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace imaging {

std::uint64_t ImagingStepSize(std::uint64_t range)
{
    // Rounds up without adding to the range first, which could overflow near 2^64. A range of
    // 1,000 gives 1 + 1 = 2, 695 gives 1 and 0 gives 0.
    return range / kImagingSteps + (range % kImagingSteps ? 1 : 0);
}

} // namespace imaging

namespace {

using imaging::ImageOutput;

// The alignment of the source ranges whose cached pages are dropped.
constexpr std::uint64_t kDropAlign = 4ull << 20;

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The drive id the sector entry point reads the source through; false for
// entries that are not a disk or a volume on one.
bool sourceDriveId(const DriveListNode& node, std::uint8_t& id)
{
    switch (node.kind) {
    case kFixedDisk: case kRemovableDisk:
        if (!node.disk)
            return false;
        id = node.disk->driveNumber;
        return true;
    case kOpticalDrive:
        // Read on the handle of the disc's device; the id names no disk.
        if (!node.disk || node.imagePath.isEmpty() || node.disk->driveNumber > 0x7F)
            return false;
        id = node.disk->driveNumber;
        return true;
    case kVolume: case kExtPartition: case kMacVolume:
        if (!node.volume)
            return false;
        id = node.volume->diskId;
        return true;
    default:
        return false;
    }
}

// The entry's name up to its first zero unit, at most 128 units.
QString sourceName(const DriveListNode& node)
{
    QString name = node.name.left(128);
    const qsizetype zero = name.indexOf(QChar(u'\0'));
    return zero < 0 ? name : name.left(zero);
}

} // namespace

// Clears a stop request left over from earlier work, which would otherwise end the first run
// before it copies anything.
QCreateImageThread::QCreateImageThread(QObject* parent) : QThread(parent)
{
    GlobalAppInstance().scan.StopRequested = 0;
}

QCreateImageThread::~QCreateImageThread()
{
    // Raised only during a run, so that destroying an idle worker leaves no stop request behind.
    // The wait below is needed in any case: a QThread must not be destroyed while its thread still
    // runs.
    if (busy())
        GlobalAppInstance().scan.StopRequested = 1;
    wait();
}

// The texts are kept as given; CopySectorsToImage parses them on the worker thread.
bool QCreateImageThread::SetRange(const QString& startText, const QString& endText)
{
    if (busy())
        return false;
    m_startText = startText;
    m_endText = endText;
    return true;
}

bool QCreateImageThread::StartImaging(const QString& imagePath, bool replaceExisting)
{
    // A request during a run is refused rather than waited for: the run holds
    // its mutex for its whole length.
    if (busy())
        return false;
    // A run that has just ended may still be leaving run().
    wait();
    m_imagePath = imagePath;
    m_replaceExisting = replaceExisting;
    const GlobalApp& app = GlobalAppInstance();
    // The list is held together with the node because the node pointer alone would dangle once
    // another list replaced this one.
    m_sourceList = app.drives.currentDriveList;
    m_sourceNode = app.drives.CurrentDrive;
    // Set before start(), not inside run(): otherwise a second call could pass the busy check
    // before the new thread gets going, and change the request under it.
    m_busy.store(true, std::memory_order_release);
    start(QThread::LowPriority);
    return true;
}

QString QCreateImageThread::WriteFailureText(const QString& systemError)
{
    return tr("The image file could not be written to the end: %1. Check that the destination has enough free "
              "space.")
        .arg(systemError);
}

// The first reason wins. When a write fails and the trailer then fails too, the user is told of
// the write that started it.
void QCreateImageThread::Fail(const QString& reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
}

void QCreateImageThread::run()
{
    // Pairs with the release store in StartImaging.
    (void)busy();
    QMutexLocker lock(&m_runMutex);
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanInProgress = 1;
    app.scan.ImagingWriteFailed = 0;
    m_failure.clear();
    m_recordedCount = 0;
    m_output.reset();
    m_source.reset();

    DriveListNode* source = m_sourceNode;
    m_sectorSize = source && source->kind == kOpticalDrive ? 2048 : 512;

    // A stop that arrives before this point creates no file: m_output stays null, the trailer is
    // skipped and the run ends as aborted.
    if (!app.scan.StopRequested) {
        if (m_imagePath.isEmpty())
            Fail(tr("The image file could not be created: %1").arg(systemErrorText(ENOENT)));
        else
            CopySectorsToImage(source, m_startText, m_endText, m_imagePath);
    }
    // An open output means there is data to describe, so the trailer is also written after a stop
    // or a failed write. It must come before flush and close, whose errors still turn the run into
    // a failure.
    if (m_output) {
        WriteImageTrailer(source);
        if (!m_output->flush() || !m_output->close()) {
            app.scan.ImagingWriteFailed = 1;
            Fail(WriteFailureText(m_output->errorText()));
        }
        m_output.reset();
    }
    m_source.reset();

    // Failure is tested before the stop flag, so a run that was stopped and also failed reports
    // the failure.
    if (!m_failure.isEmpty())
        Q_EMIT OnCreateImageFailed(m_failure);
    else if (app.scan.StopRequested)
        Q_EMIT OnCreateImageAbort();
    else
        Q_EMIT OnCreateImageSuccess();
    // Set by failed writes, flushes and closes, not by a source or file that could not be opened;
    // those runs end without the disk-space warning.
    if (app.scan.ImagingWriteFailed)
        Q_EMIT DiskSpaceFullWarning();

    app.scan.ScanInProgress = 0;
    app.scan.StopRequested = 0;
    m_startText.clear();
    m_endText.clear();
    // Last, because from here on StartImaging and SetRange may write the members the run has been
    // using. The release makes the changes above visible to a thread that sees busy() turn false.
    m_busy.store(false, std::memory_order_release);
}

// `lastRead` is the first sector of the latest chunk, and both numbers count from the start of the
// source. With 512-byte sectors a megabyte is 2,048 sectors, so sector 4,096 shows as 2 MB; with
// 2,048-byte sectors it is 512.
void QCreateImageThread::EmitSectorRead(std::uint64_t lastRead, std::uint64_t end)
{
    // Megabytes: sectors x sector size / 2^20, which the sector size divides.
    const std::uint64_t perMb = (1u << 20) / m_sectorSize;
    Q_EMIT CreateImageSectorRead(tr("Reading Sector  ") + QString::number(lastRead) + tr(" of  ") +
                                     QString::number(end),
                                 tr("Processed ") + QString::number(lastRead / perMb) + tr(" MB of ") +
                                     QString::number(end / perMb) + tr("MB"));
}

// `count` sectors must fit the 4 MiB buffer, a limit both callers keep through `capacity`. The
// caller writes just the returned number of sectors.
std::uint32_t QCreateImageThread::ReadChunk(std::uint64_t first, std::uint32_t count)
{
    GlobalApp& app = GlobalAppInstance();
    // 1 for disks and 4 for discs: sector 10 of a disc is unit 40.
    const std::uint32_t units = m_sectorSize / 512;   // the entry point counts 512-byte units
    const std::uint32_t bytes = count * m_sectorSize;
    unsigned char* buffer = m_buffer.get();
    std::memset(buffer, 0, bytes);
    std::uint32_t done = count;
    if (!ReadSectors(m_driveId, first * units, buffer, bytes, m_source.get())) {
        // The failed bulk read may have left part of its data behind; clearing again lets the
        // sectors that fail below stay zero.
        std::memset(buffer, 0, bytes);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (app.scan.StopRequested) {
                done = i;
                break;
            }
            if (!ReadSectors(m_driveId, (first + i) * units, buffer + std::size_t{i} * m_sectorSize, m_sectorSize,
                             m_source.get())) {
                ++app.scan.BadSectorCount;
                Q_EMIT BadSectorValue();
                Q_EMIT CreateBadImageProgressValue();
            }
        }
        // Counts once per re-read chunk, while the flag tells the copy loop to send no progress
        // value for the step.
        ++m_stepCounter;
        app.scan.ImagingChunkReread = 1;
    }
    // Everything read since the last drop goes, from a folio boundary on:
    // the system drops whole folios (up to 2 MiB) only, so a folio that
    // straddles the end of this chunk goes with the next one.
    const std::uint64_t endByte = (first + count) * units * 512;
    if (endByte > m_dropFrom)
        DropCachedSectors(m_driveId, m_dropFrom / 512, endByte - m_dropFrom, m_source.get());
    // A chunk ending at 10 MiB sets this to 8 MiB, so the next drop covers the last 2 MiB again.
    m_dropFrom = endByte & ~(kDropAlign - 1);
    return done;
}

// Returns true for a stopped copy as well; run() tells the two apart by the stop flag.
bool QCreateImageThread::CopySectorsToImage(DriveListNode* source, const QString& startText, const QString& endText,
                                            const QString& path)
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.BadSectorCount = 0;
    const std::uint64_t start = ParseSectorRangeText(startText);
    const std::uint64_t end = ParseSectorRangeText(endText);
    // An end at or below the start gives an empty range instead of wrapping to a huge one. The
    // step size is then 0, but the loop that divides by it is not entered.
    const std::uint64_t range = end > start ? end - start : 0;
    m_rangeStart = start;
    m_pathInUse = path;
    m_dropFrom = (start * (m_sectorSize / 512) * 512) & ~(kDropAlign - 1);

    Q_EMIT CreateImageProgressReset();
    Q_EMIT MaximumCreateImageProgress();
    // Still holds the value of the previous run's last step here; the copy loop clears it at the
    // start of each step.
    if (!app.scan.ImagingChunkReread) {
        Q_EMIT CreateImageProgressValue(0);
        m_stepCounter = 1;
    } else {
        m_stepCounter = 0;
    }

    // The source first, so that a source that cannot be read leaves no file.
    QString sourceError;
    m_driveId = 0;
    if (!source || !sourceDriveId(*source, m_driveId)) {
        sourceError = tr("This source cannot be imaged.");
    } else {
        platform::ReadError error = platform::ReadError::None;
        // A disc is read from its drive's device (or the disc image offered
        // as one), whose 2,048-byte sectors lie one after another.
        m_source = source->kind == kOpticalDrive ? platform::openReadOnlyFile(source->imagePath, &error)
                                                 : OpenDriveHandle(m_driveId, &error);
        if (!m_source)
            sourceError = tr("The source could not be opened: %1").arg(QString::fromLatin1(platform::readErrorText(error)));
    }

    QString createError;
    if (sourceError.isEmpty()) {
        const QFileInfo target(path);
        std::unique_ptr<saving::OutputFolder> folder = saving::OutputFolder::openDestination(target.absolutePath(), &createError);
        if (folder) {
            const int fd = folder->createFile(target.fileName(), m_replaceExisting, &createError);
            if (fd >= 0)
                m_output = m_outputFactory ? m_outputFactory(fd) : std::make_unique<ImageOutput>(fd);
        }
    }

    const std::uint64_t stepSize = imaging::ImagingStepSize(range);
    // Sent before either failure is reported, so the window receives the name and range even for a
    // run that cannot start.
    Q_EMIT CreateImageDisplayLable(source ? sourceName(*source) : QString(), static_cast<std::uint32_t>(start),
                                   static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(stepSize / 2048));
    if (!sourceError.isEmpty()) {
        Fail(sourceError);
        return false;
    }
    if (!m_output) {
        Fail(tr("The image file could not be created: %1").arg(createError));
        return false;
    }

    m_buffer = std::make_unique<unsigned char[]>(imaging::kImagingBufferBytes);
    // 8,192 sectors of a disk or 2,048 of a disc.
    const std::uint32_t capacity = imaging::kImagingBufferBytes / m_sectorSize;
    const auto writeChunk = [&](std::uint32_t sectors) {
        const bool ok = m_output->append(m_buffer.get(), std::size_t{sectors} * m_sectorSize);
        // Taken from the file's size rather than from the request, so a partly written chunk
        // counts its whole sectors only.
        m_recordedCount = m_output->size() / m_sectorSize;
        return ok;
    };

    std::uint64_t position = 0;
    bool writeFailed = false;
    while (position < range) {
        if (app.scan.StopRequested)
            break;
        app.scan.ImagingChunkReread = 0;
        const std::uint64_t remaining = range - position;
        // Once the rest is smaller than one buffer it is read in one go, whatever the step size. A
        // disk range of 20,000 sectors has steps of 29; after 408 of them 8,168 sectors remain,
        // and the counter jumps to 695.
        if (remaining < capacity) {
            // The last short chunk: read, re-read and counted like any other.
            const auto count = static_cast<std::uint32_t>(remaining);
            const std::uint32_t done = ReadChunk(start + position, count);
            if (!writeChunk(done)) {
                writeFailed = true;
                break;
            }
            if (done < count)
                break;   // stopped inside the re-read
            const std::uint64_t lastRead = start + position;
            position = range;
            EmitSectorRead(lastRead, end);
            m_stepCounter = imaging::kImagingSteps;
            Q_EMIT CreateImageProgressValue(static_cast<ulong>(m_stepCounter));
            // For example 6,950 sectors: the step is 10 and divides the range, so the last
            // position is reported twice.
            if (range % stepSize == 0) {
                EmitSectorRead(lastRead, end);
                if (!app.scan.ImagingChunkReread) {
                    Q_EMIT CreateImageProgressValue(static_cast<std::uint32_t>(m_stepCounter));
                    ++m_stepCounter;
                }
            }
            break;
        }

        const std::uint64_t stepSectors = std::min(stepSize, remaining);
        std::uint64_t done = 0;
        std::uint64_t lastRead = start + position;
        bool cut = false;
        // A step larger than the buffer takes several chunks: 10,000 disk sectors are read as
        // 8,192 and 1,808. A stop between chunks leaves `done` short, and the outer loop ends at
        // its next check.
        while (done < stepSectors && !app.scan.StopRequested) {
            const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, stepSectors - done));
            lastRead = start + position + done;
            const std::uint32_t got = ReadChunk(lastRead, count);
            if (!writeChunk(got)) {
                writeFailed = true;
                break;
            }
            done += got;
            if (got < count) {
                cut = true;
                break;
            }
        }
        if (writeFailed)
            break;
        EmitSectorRead(lastRead, end);
        if (!app.scan.ImagingChunkReread) {
            Q_EMIT CreateImageProgressValue(static_cast<std::uint32_t>(m_stepCounter));
            ++m_stepCounter;
        }
        position += done;
        if (cut)
            break;
    }
    m_buffer.reset();

    if (writeFailed) {
        app.scan.ImagingWriteFailed = 1;
        Fail(WriteFailureText(m_output->errorText()));
        // Keep whole sectors only, so the trailer that follows them is true;
        // when even that fails the file gets no trailer.
        m_recordedCount = m_output->size() / m_sectorSize;
        // A file of 1,000,100 bytes with 512-byte sectors is cut to 1,953 sectors, 999,936 bytes.
        if (!m_output->truncateTo(m_recordedCount * m_sectorSize)) {
            m_output->close();
            m_output.reset();
        }
        return false;
    }
    // Follows the 695 of a short last chunk, so 694 is the final value of a completed run.
    if (!app.scan.StopRequested)
        Q_EMIT CreateImageProgressValue(static_cast<ulong>(imaging::kImagingSteps - 1));
    return true;
}

bool QCreateImageThread::WriteImageTrailer(DriveListNode* source)
{
    if (!m_output || !source)
        return false;
    // The end passed is one past the last recorded sector: a copy from 1,000 stopped after 3,000
    // sectors is described as 1,000 to 4,000.
    const ImageTrailer trailer = BuildImageTrailer(*source, m_rangeStart, m_rangeStart + m_recordedCount,
                                                   FormatImageCreationText(QDateTime::currentDateTime(), languageLocale()));
    const QByteArray bytes = trailer.encode();
    // Taken before the append, which may grow the file even when it fails.
    const std::uint64_t dataEnd = m_output->size();
    if (m_output->append(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return true;
    GlobalAppInstance().scan.ImagingWriteFailed = 1;
    Fail(WriteFailureText(m_output->errorText()));
    // No half trailer: the file ends with its data.
    (void)m_output->truncateTo(dataEnd);
    return false;
}
