// The per-file protocol shared by the savers, and the saver that reads a
// file through its engine's unit reader.
#include "saving/saving_thread.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "core/sector_access.h"
#include "engines/common/camera_clip.h"
#include "engines/common/scan_engine.h"
#include "engines/common/unit_walk.h"
#include "found/found_entry_store.h"
#include "saving/file_times.h"
#include "saving/output_folder.h"
#include "saving/safe_names.h"
#include "saving/zip_output.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace saving {

namespace {
// Bytes a saver reads in one request where the file's units allow, and
// bytes the writer gathers before it hands them to the file system.
constexpr std::size_t kSaveRunBytes = 1u << 20;
} // namespace

// One file being saved: where its bytes go, the stop and read-error
// questions on the way, and what the outcome counts as.
struct FileJob {
    QSavingFilesThread& t;
    FoundEntryHandle* handle;
    EntryFields e;
    QString name;          // as found
    QString savedName;     // the name the copy takes, when not the found one
    QString outName;       // file name in the folder, or entry path in the single archive
    QString shownName;     // for the questions and the summary
    int fd = -1;
    // A plain file is written under this name and renamed to outName when
    // it is kept (OutputFolder::createTemporary).
    QString temporary;
    bool replaceExisting = false;
    // Small pieces for the plain file, gathered up to kSaveRunBytes.
    std::vector<std::uint8_t> pending;
    // Bytes of one unit of the per-file bar (0: each piece is one step).
    std::size_t progressUnitBytes = 0;
    std::unique_ptr<ZipArchive> ownZip;
    ZipArchive* zip = nullptr;
    bool writeFailed = false;
    QString writeError;
    bool stopAfterFile = false;
    bool stoppedNow = false;
    bool readFailed = false;
    bool readQuestionAsked = false;
    bool abandoned = false;
    bool incomplete = false;
    // Why the output is short when no read question covered it.
    QString shortWhy;
    // An output written beside the entry (a picture it holds): its failures
    // are named, but it neither counts nor unmarks the entry.
    bool besideEntry = false;

    enum class Start { Ok, Skipped, Failed };

    FileJob(QSavingFilesThread& thread, FoundEntryHandle* h)
        : t(thread), handle(h), e(h->record), name(thread.m_store->nameOf(h))
    {
    }
    ~FileJob()
    {
        if (fd >= 0) {
            ::close(fd);
            t.m_folder->removeFile(temporary);
        }
    }

    // Protocol steps 2 to 6: progress, name conflict, output opened.
    Start begin(ulong units)
    {
        // The overall bar counts marked entries; a picture written beside
        // its entry is part of that entry's step.
        if (!besideEntry)
            Q_EMIT t.StepPrgValue();
        Q_EMIT t.ShowHideProgressTemp(true);
        Q_EMIT t.SetProgressTemp(units);
        Q_EMIT t.SetProgressMsg3(QSavingFilesThread::tr("File") + QStringLiteral(": ") + name);
        auto& choice = t.m_app.saving.FileExistsChoice;
        choice[FileExistsChoice::Skip] = 0;
        const QString safe = t.outputName(savedName.isEmpty() ? name : savedName, e.id);
        const std::optional<QDateTime> modified = RecoveredModifyTime(e, t.m_family);
        QString error;

        if (t.m_archive) {
            // The single archive: a folder entry per folder level, then the file.
            const QStringList folders = t.m_archiveFolderPath.mid(1);
            for (int i = 1; i <= folders.size(); ++i)
                t.m_archive->addFolder(folders.mid(0, i).join(QLatin1Char('/')) + QLatin1Char('/'));
            // Two files of one name in one folder: the later one is renamed
            // as a name conflict on disk would be.
            outName = t.m_archive->uniqueEntryPath(t.relativePath(safe));
            shownName = outName;
            if (!t.m_archive->openEntry(outName, modified)) {
                t.recordFailure(shownName, t.m_archive->errorText());
                return Start::Failed;
            }
            zip = t.m_archive.get();
            return Start::Ok;
        }

        const QString candidate = t.m_zipOutput ? FitNameBytes(safe, kMaxNameBytes - 4) + QStringLiteral(".zip") : safe;
        // What a killed pass left of this name goes, whatever the answer
        // below: a temporary file is never anyone's file.
        t.m_folder->removeLeftovers(candidate);
        bool existed = false;
        t.ResolveNameConflict(candidate, outName, existed);
        shownName = t.relativePath(outName);
        if (choice[FileExistsChoice::Skip] || (choice[FileExistsChoice::SkipAll] && existed)) {
            ++t.m_summary.skipped;
            return Start::Skipped;
        }
        replaceExisting = existed && outName == candidate;
        if (t.m_zipOutput) {
            ownZip = ZipArchive::create(*t.m_folder, outName, replaceExisting, &error);
            if (!ownZip || !ownZip->openEntry(safe, modified)) {
                t.recordFailure(shownName, ownZip ? ownZip->errorText()
                                                  : QSavingFilesThread::tr("cannot be created: %1").arg(error));
                ownZip.reset();
                return Start::Failed;
            }
            zip = ownZip.get();
            return Start::Ok;
        }
        fd = t.m_folder->createTemporary(outName, &temporary, &error);
        if (fd < 0) {
            t.recordFailure(shownName, QSavingFilesThread::tr("cannot be created: %1").arg(error));
            return Start::Failed;
        }
        return Start::Ok;
    }

    // begin() for the NTFS savers, where a file skipped on the user's answer
    // counts as handled: nullopt when the copy goes on, else what the saver
    // returns.
    std::optional<bool> beginCounted(ulong units)
    {
        switch (begin(units)) {
        case Start::Skipped:
            return true;
        case Start::Failed:
            return false;
        case Start::Ok:
            break;
        }
        return std::nullopt;
    }

    // The stop check before a unit; false when the copy is to end now.
    bool stopCheck()
    {
        if (!t.m_app.scan.StopRequested)
            return true;
        const int answer = t.askAbort(outName);
        if (answer == kContinueSaving || answer == kSaveFileThenAbort) {
            t.m_app.scan.ScanInProgress = 1;
            t.m_app.scan.StopRequested = 0;
            stopAfterFile = stopAfterFile || answer == kSaveFileThenAbort;
            return true;
        }
        t.m_app.scan.StopRequested = 1;
        t.m_app.scan.ScanInProgress = 0;
        stoppedNow = true;
        return false;
    }

    // Writes to the plain file; false (and the failure noted) when the
    // file system takes less.
    bool writeOut(const std::uint8_t* data, std::size_t bytes)
    {
        while (bytes > 0) {
            const ssize_t n = ::write(fd, data, bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeFailed = true;
                writeError = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                return false;
            }
            data += n;
            bytes -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool flushPending()
    {
        const bool ok = pending.empty() || writeOut(pending.data(), pending.size());
        pending.clear();
        return ok;
    }

    // A piece of data (one unit or a run of them): stop check, then
    // written; false ends the copy.
    bool put(const std::uint8_t* data, std::size_t bytes)
    {
        if (!stopCheck())
            return false;
        if (zip) {
            if (!zip->write(data, bytes)) {
                writeFailed = true;
                writeError = zip->errorText();
                return false;
            }
        } else if (bytes >= kSaveRunBytes) {
            if (!flushPending() || !writeOut(data, bytes))
                return false;
        } else {
            if (pending.size() + bytes > kSaveRunBytes && !flushPending())
                return false;
            if (pending.capacity() < kSaveRunBytes)
                pending.reserve(kSaveRunBytes);
            pending.insert(pending.end(), data, data + bytes);
        }
        if (e.size > t.m_bigFileThreshold) {
            const std::size_t steps = progressUnitBytes ? (bytes + progressUnitBytes - 1) / progressUnitBytes : 1;
            if (steps <= 1)
                Q_EMIT t.StepPrgTemp();
            else
                Q_EMIT t.StepPrgTempVal(static_cast<ulong>(steps));
        }
        return true;
    }

    // Data that could not be read: asked once per file. False abandons it.
    bool readError(std::optional<std::uint64_t> sector)
    {
        readFailed = true;
        if (readQuestionAsked)
            return true;
        readQuestionAsked = true;
        QString message = QCoreApplication::translate("QObject", "This file contains bad sectors.") + QLatin1Char('\n');
        if (sector)
            message += QCoreApplication::translate("QObject", "Error reading sector: ") + QString::number(*sector) +
                       QLatin1Char('\n');
        message += QCoreApplication::translate("QObject", "Click 'Continue' to ignore bad sector and save file.") +
                   QLatin1Char(' ') + QCoreApplication::translate("QObject", "Click 'Ignore' to skip this file.");
        message += QLatin1Char('\n') + shownName;
        if (!t.askReadError(message)) {
            abandoned = true;
            return false;
        }
        return true;
    }

    // Protocol steps 8 to 10: close, times, outcome. True when the file
    // counts as saved.
    bool finish()
    {
        if (zip) {
            if (!zip->closeEntry() && !writeFailed) {
                writeFailed = true;
                writeError = zip->errorText();
            }
            // A per-file archive that could not be written whole is
            // dropped, which removes it.
            if (ownZip && !writeFailed && !abandoned && !ownZip->close()) {
                writeFailed = true;
                writeError = ownZip->errorText();
            }
            ownZip.reset();
        } else if (fd >= 0) {
            if (!writeFailed && !abandoned)
                flushPending();
            if (::close(fd) != 0 && !writeFailed) {
                writeFailed = true;
                writeError = QString::fromLocal8Bit(std::strerror(errno));
            }
            fd = -1;
            QString error;
            if (abandoned || writeFailed) {
                t.m_folder->removeFile(temporary);
            } else {
                if (const std::optional<QDateTime> m = RecoveredModifyTime(e, t.m_family)) {
                    timespec ts{};
                    ts.tv_sec = static_cast<time_t>(m->toSecsSinceEpoch());
                    t.m_folder->setModifyTime(temporary, ts);
                }
                if (!t.m_folder->commitFile(temporary, outName, replaceExisting, &error)) {
                    t.m_folder->removeFile(temporary);
                    writeFailed = true;
                    writeError = error;
                }
            }
        }
        if (stopAfterFile) {
            t.m_app.scan.StopRequested = 1;
            t.m_app.scan.ScanInProgress = 0;
        }
        if (abandoned) {
            t.recordFailure(shownName, QSavingFilesThread::tr("not saved: its data could not be read"));
            return false;
        }
        if (writeFailed) {
            t.recordFailure(shownName, QSavingFilesThread::tr("write failed: %1").arg(writeError));
            return false;
        }
        if (stoppedNow) {
            t.recordFailure(shownName, QSavingFilesThread::tr("incomplete: saving was stopped"));
            return false;
        }
        if (readFailed) {
            t.recordFailure(shownName, QSavingFilesThread::tr("incomplete: unreadable sectors were written as zeros"));
            return false;
        }
        if (!shortWhy.isEmpty()) {
            t.recordFailure(shownName, shortWhy);
            return false;
        }
        if (incomplete) {
            t.recordFailure(shownName, QSavingFilesThread::tr("incomplete: the data ends before the file's size"));
            return false;
        }
        if (besideEntry)
            return true;
        if (t.m_archive) {
            t.m_archivePending.emplace_back(handle, shownName);
            return true;
        }
        ++t.m_summary.saved;
        return true;
    }
};

using SectorRead = std::function<bool(std::uint64_t sector, std::uint32_t count, void* buffer)>;

// Copies the runs unit by unit through the shared unit walk. Sectors that
// stay unreadable are zeros, and the read-error question decides whether
// the file is kept.
void CopyUnits(FileJob& job, const std::vector<UnitRun>& runs, std::uint32_t sectorsPerUnit, const SectorRead& read,
               std::uint64_t absoluteBase)
{
    unit_walk::Hooks hooks;
    hooks.read = read;
    hooks.write = [&job](const std::uint8_t* data, std::size_t bytes) { return job.put(data, bytes); };
    hooks.unreadable = [&job, absoluteBase](std::uint64_t sector) { return job.readError(absoluteBase + sector); };
    hooks.runBytes = kSaveRunBytes;
    job.progressUnitBytes = static_cast<std::size_t>(sectorsPerUnit) * 512;
    const unit_walk::Result walked = unit_walk::Walk(runs, sectorsPerUnit, job.e.size, hooks);
    job.incomplete = walked.shortOfCount;
}

// Hands the file's data from an engine's reader to the job, and takes what
// the reader reports: unreadable data asks the read-error question, data
// that ends early or cannot be found leaves the file incomplete.
void StreamThroughReader(FileJob& job, const std::function<FileDataStatus(const ScanEngine::DataWriter&)>& stream)
{
    const FileDataStatus status =
        stream([&job](const std::uint8_t* data, std::size_t bytes) { return job.put(data, bytes); });
    if (job.stoppedNow || job.writeFailed || job.abandoned)
        return;
    if (!status.found) {
        job.incomplete = true;
        return;
    }
    if (status.failedReads || status.badUnits)
        job.readError(std::nullopt);
    job.incomplete = status.missingRuns;
}

} // namespace saving

using saving::FileJob;

bool QSavingFilesThread::SaveEngineFile(FoundEntryHandle* handle, bool parentDeleted, ScanEngine* engine,
                                        SkippedFile skipped)
{
    if (m_app.scan.StopRequested)
        return false;
    FoundEntryRecord record = m_store->entryRecord(handle);
    FileUnits units;
    if (engine)
        units = engine->GetFileUnits(record, parentDeleted);
    if (!engine || units.kind == FileUnits::Kind::NotOpen) {
        const QString fs = engine ? engine->fileSystemName() : QString();
        recordFailure(relativePath(m_store->nameOf(handle)),
                      fs.isEmpty() ? tr("the volume is not open") : tr("the %1 volume is not open").arg(fs));
        return false;
    }
    FileJob job(*this, handle);
    switch (job.begin(static_cast<ulong>(units.progressUnits))) {
    case FileJob::Start::Skipped:
        return skipped == SkippedFile::Counts;
    case FileJob::Start::Failed:
        return false;
    case FileJob::Start::Ok:
        break;
    }
    switch (units.kind) {
    case FileUnits::Kind::Units: {
        saving::CopyUnits(
            job, units.runs, units.sectorsPerUnit,
            [engine](std::uint64_t s, std::uint32_t n, void* b) { return engine->ReadUnitSectors(s, n, b); },
            units.sectorBase);
        break;
    }
    case FileUnits::Kind::Resident: {
        const QByteArray& value = units.resident;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(job.e.size, value.size()));
        job.put(reinterpret_cast<const std::uint8_t*>(value.constData()), n);
        job.incomplete = n < job.e.size;
        break;
    }
    case FileUnits::Kind::NotFound:
        job.readError(std::nullopt);
        job.incomplete = true;
        break;
    case FileUnits::Kind::Stream:
        // Compressed, carved and base-sector entries: the engine's reader
        // decodes them in file order.
        if (job.e.size > 0)
            saving::StreamThroughReader(job, [&](const ScanEngine::DataWriter& write) {
                return engine->StreamFoundFile(record, write);
            });
        break;
    case FileUnits::Kind::NotOpen:
        break;
    }
    const bool saved = job.finish();
    if ((job.e.flags & kEntryCarved) && job.e.extraKind == kExtraPreviewRegion)
        SavePreviewRegion(handle, engine);
    return saved;
}

bool QSavingFilesThread::SaveRecoveredFile(FoundEntryHandle* handle, ScanEngine* engine)
{
    if (m_app.scan.StopRequested)
        return false;
    if (!engine) {
        recordFailure(relativePath(m_store->nameOf(handle)), tr("the CD/DVD drive is not open"));
        return false;
    }
    FoundEntryRecord record = m_store->entryRecord(handle);
    FileJob job(*this, handle);
    job.savedName = engine->RecoveredFileName(record, job.name);
    // The per-file bar counts sectors (2,352 bytes for an audio track).
    const std::uint64_t sectorBytes = (record.attributes & 0x40) ? 2352 : 2048;
    const std::uint64_t sectors = (record.size + sectorBytes - 1) / sectorBytes;
    // A file skipped at a name conflict stays marked.
    if (job.begin(static_cast<ulong>(std::min<std::uint64_t>(sectors, 0xFFFFFFFFu))) != FileJob::Start::Ok)
        return false;
    const FileDataStatus status = engine->StreamRecoveredFile(
        record, record.size, [&job](const std::uint8_t* data, std::size_t bytes) { return job.put(data, bytes); },
        [&job](std::uint64_t sector) { return job.readError(sector); });
    if (!job.stoppedNow && !job.writeFailed && !job.abandoned) {
        if (!status.found)
            job.incomplete = true;
        else if (status.failedReads && !job.readFailed)
            job.readError(std::nullopt);
        job.incomplete = job.incomplete || status.missingRuns;
    }
    return job.finish();
}

bool QSavingFilesThread::SaveForkedFile(FoundEntryHandle* handle, ScanEngine* engine)
{
    if (m_app.scan.StopRequested)
        return false;
    if (!engine) {
        recordFailure(relativePath(m_store->nameOf(handle)), tr("the HFS volume is not open"));
        return false;
    }
    // The Finder's folder settings are no file of the user's: left out
    // (unmarked, never counted as saved).
    if (m_store->nameOf(handle).contains(QLatin1StringView(".DS_Store")))
        return true;
    FoundEntryRecord record = m_store->entryRecord(handle);
    // Both forks, for the per-file percentage.
    std::uint64_t resource = 0;
    if (record.hfsForkBlock)
        std::memcpy(&resource, record.hfsForkBlock->bytes.data() + 32, sizeof resource);
    const std::uint64_t total = record.size + std::min<std::uint64_t>(resource, ~std::uint64_t{0} - record.size);
    FileJob job(*this, handle);
    // A file skipped at a name conflict stays marked.
    if (job.begin(100) != FileJob::Start::Ok)
        return false;
    std::uint64_t done = 0;
    ulong shown = 0;
    const FileDataStatus status = engine->StreamRecoveredFile(
        record, record.size,
        [&](const std::uint8_t* data, std::size_t bytes) {
            if (!job.put(data, bytes))
                return false;
            done += bytes;
            const auto percent = static_cast<ulong>(total == 0 ? 100 : done / total * 100 + done % total * 100 / total);
            if (percent != shown)
                Q_EMIT SavingProgress(shown = percent);
            return true;
        },
        [&job](std::uint64_t sector) { return job.readError(sector); });
    if (!job.stoppedNow && !job.writeFailed && !job.abandoned) {
        // No data-fork runs for a file with data, or runs that end before
        // the forks' sizes: the copy is short.
        job.incomplete = !status.found || status.missingRuns;
        if (status.failedReads && !job.readFailed)
            job.readError(std::nullopt);
    }
    return job.finish();
}

bool QSavingFilesThread::SaveForeignNtfsRecord(FoundEntryHandle* handle, bool, ScanEngine* engine)
{
    if (m_app.scan.StopRequested)
        return false;
    // The engine that met the records reads them through its NTFS reader,
    // with the cluster size it voted for the earlier volume.
    if (!engine) {
        recordFailure(relativePath(m_store->nameOf(handle)), tr("NTFS records of this volume cannot be read"));
        return false;
    }
    FoundEntryRecord record = m_store->entryRecord(handle);
    FileJob job(*this, handle);
    if (const std::optional<bool> early = job.beginCounted(100))
        return *early;
    if (job.e.size > 0)
        saving::StreamThroughReader(job, [&](const ScanEngine::DataWriter& write) {
            return engine->StreamFoundFile(record, write);
        });
    return job.finish();
}

bool QSavingFilesThread::SaveSectorRun(FoundEntryHandle* handle)
{
    if (m_app.scan.StopRequested)
        return false;
    FileJob job(*this, handle);
    const EntryFields& e = job.e;
    // One-megabyte reads (2,048 sectors) from the run's first sector.
    constexpr std::uint32_t kRunSectors = 2048;
    constexpr std::uint64_t kRunBytes = std::uint64_t{kRunSectors} * 512;
    const std::uint64_t units = (e.size + kRunBytes - 1) / kRunBytes;
    if (job.begin(100) != FileJob::Start::Ok)
        return false;
    const std::uint8_t drive = GetSourceDriveNumber();
    saving::CopyUnits(
        job, {UnitRun{e.startLocation, units, false}}, kRunSectors,
        [drive](std::uint64_t s, std::uint32_t n, void* b) { return ReadSectors(drive, s, b, n * 512); }, 0);
    const bool saved = job.finish();
    if (e.flags & kEntryCarved)
        SavePreviewRegion(handle, nullptr);
    return saved;
}

namespace {
// The kind bit a carved clip carries when carving set its camera code.
constexpr std::uint8_t kCameraCodeBit = 0x40;
} // namespace

bool QSavingFilesThread::IsCameraClip(const EntryFields& e) const
{
    return m_removableSource && (e.flags & kEntryCarved) && (e.kindBits & kCameraCodeBit) && e.cameraCode >= 1 &&
           e.cameraCode <= 8;
}

bool QSavingFilesThread::SaveCameraClip(FoundEntryHandle* handle, ScanEngine* engine, SkippedFile skipped,
                                        bool headerAtStart)
{
    if (m_app.scan.StopRequested)
        return false;
    const FoundEntryRecord record = m_store->entryRecord(handle);
    // The header's sector: the entry's own start when it carries it (HFS
    // entries do), else the engine places the entry's first unit (a base
    // sector the entry carries included).
    std::optional<std::uint64_t> header;
    if (headerAtStart)
        header = record.startLocation;
    else if (engine)
        header = camera_clip::CarvedStartSector(*engine, record);
    if (!header) {
        recordFailure(relativePath(m_store->nameOf(handle)), tr("not saved: its first sector cannot be placed"));
        return false;
    }
    FileJob job(*this, handle);
    const std::uint8_t drive = GetSourceDriveNumber();
    FileJob::Start start = FileJob::Start::Failed;
    camera_clip::Hooks hooks;
    hooks.read = [drive](std::uint64_t sector, std::uint8_t* buffer, std::uint32_t bytes) {
        return ReadSectors(drive, sector, buffer, bytes);
    };
    hooks.open = [&job, &start] {
        start = job.begin(100);
        return start == FileJob::Start::Ok;
    };
    hooks.write = [&job](const std::uint8_t* data, std::size_t bytes) { return job.put(data, bytes); };
    hooks.progress = [this](std::uint64_t done, std::uint64_t planned) {
        // Percent of the bytes planned for this clip, within 0..100.
        const std::uint64_t percent = planned == 0 ? 100 : std::min<std::uint64_t>(100, done / planned * 100 +
                                                                                            done % planned * 100 / planned);
        Q_EMIT SavingProgress(static_cast<ulong>(percent));
    };
    const camera_clip::Result result = camera_clip::Rebuild(*header, record.cameraCode, record.size, hooks);
    switch (result.outcome) {
    case camera_clip::Outcome::HeaderUnreadable:
        recordFailure(relativePath(m_store->nameOf(handle)), tr("not saved: its header could not be read"));
        return false;
    case camera_clip::Outcome::NotOpened:
        return start == FileJob::Start::Skipped && skipped == SkippedFile::Counts;
    case camera_clip::Outcome::ProbeFailed:
        job.shortWhy = tr("incomplete: the clip's media could not be searched for");
        break;
    case camera_clip::Outcome::AtomLost:
        job.shortWhy = tr("incomplete: the clip's media was not found again");
        break;
    case camera_clip::Outcome::ReadFailed:
        job.shortWhy = tr("incomplete: a read of the clip failed");
        break;
    case camera_clip::Outcome::WriteEnded:
    case camera_clip::Outcome::Rebuilt:
    case camera_clip::Outcome::PlainCopy:
        break;
    }
    return job.finish();
}

namespace saving {

// The name of embedded picture `prefix` of a file: the file's name with its
// suffix made "jpg".
QString PictureName(const QString& prefix, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return prefix + (dot < 0 ? name + QLatin1Char('.') : name.left(dot + 1)) + QStringLiteral("jpg");
}

} // namespace saving

void QSavingFilesThread::SavePreviewRegion(FoundEntryHandle* handle, ScanEngine* engine)
{
    const FoundEntryRecord record = m_store->entryRecord(handle);
    if (!record.previewRegion)
        return;
    const PreviewRegion region = *record.previewRegion;
    const QString name = m_store->nameOf(handle);
    // The carved file's first sector (a base sector the entry carries
    // included); HFS entries carry it themselves.
    std::optional<std::uint64_t> base;
    if (engine)
        base = camera_clip::CarvedStartSector(*engine, record);
    else
        base = record.startLocation;
    const struct {
        const char* prefix;
        std::uint32_t offset;
        std::uint32_t length;
    } pictures[] = {{"T1-", region.offset, region.length}, {"T2-", region.offset2, region.length2}};
    for (const auto& picture : pictures) {
        if (picture.offset == 0 || picture.length == 0)
            continue;
        const QString prefix = QString::fromLatin1(picture.prefix);
        QString pictureName = saving::PictureName(prefix, name);
        if (!base) {
            recordFailure(relativePath(pictureName), tr("not saved: the file's first sector cannot be placed"));
            continue;
        }
        if (picture.length > limits::kMaxEmbeddedPictureBytes) {
            recordFailure(relativePath(pictureName),
                          tr("not saved: the embedded picture claims %1 bytes").arg(picture.length));
            continue;
        }
        // A name already taken in the folder: the start location tells the
        // pictures of files of one name apart.
        if (!m_archive) {
            const QString onDisk = outputName(pictureName, record.id);
            const QString taken = m_zipOutput ? onDisk + QStringLiteral(".zip") : onDisk;
            if (m_folder->exists(taken))
                pictureName = saving::PictureName(prefix + QString::number(record.startLocation) + QLatin1Char('-'), name);
        }
        WritePreviewPicture(handle, *base + picture.offset / 512, picture.offset % 512, picture.length, pictureName,
                            name.right(4));
    }
}

void QSavingFilesThread::WritePreviewPicture(FoundEntryHandle* handle, std::uint64_t sector, std::uint32_t offset,
                                             std::uint32_t length, const QString& pictureName, const QString& suffix)
{
    constexpr std::uint32_t kChunk = 4096;
    // Whole sectors of the picture and two more, read in 4,096-byte pieces.
    const std::uint64_t total = std::uint64_t{length} / 512 * 512 + 1024;
    QByteArray buffer(static_cast<qsizetype>(total), '\0');
    std::vector<std::uint8_t> chunk(kChunk);
    const std::uint8_t drive = GetSourceDriveNumber();
    bool readFailed = false;
    for (std::uint64_t at = 0; at < total; at += kChunk) {
        std::fill(chunk.begin(), chunk.end(), 0);
        if (!ReadSectors(drive, sector + at / 512, chunk.data(), kChunk))
            readFailed = true;
        const std::uint64_t take = std::min<std::uint64_t>(kChunk, total - at);
        std::memcpy(buffer.data() + at, chunk.data(), static_cast<std::size_t>(take));
    }
    QByteArray picture = buffer.mid(static_cast<qsizetype>(offset));
    camera_clip::RepairPictureStart(reinterpret_cast<std::uint8_t*>(picture.data()),
                                    static_cast<std::size_t>(picture.size()), suffix);

    FileJob job(*this, handle);
    job.name = pictureName;
    job.besideEntry = true;
    if (job.begin(100) != FileJob::Start::Ok)
        return;
    job.put(reinterpret_cast<const std::uint8_t*>(picture.constData()), static_cast<std::size_t>(picture.size()));
    if (readFailed)
        job.shortWhy = tr("incomplete: unreadable sectors were written as zeros");
    job.finish();
}
