#include "tests/tools/scan_mode.h"

#include "tests/tools/recover_mode.h"

#include "carving/carve_result.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/sector_access.h"
#include "core/signature_file.h"
#include "core/unreadable_ranges.h"
#include "core/recovery_extensions.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "found/file_type_groups.h"
#include "found/found_entry_store.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace scanprobe {
namespace {

struct Found {
    FoundEntryRecord record;
    QString name;
};

class CollectingSink : public FoundEntrySink {
public:
    std::vector<Found> entries;
    int roots = 0;
    // With --recover the entries go on to the found-entry store as well.
    FoundEntrySink* next = nullptr;
    void CreateResultRoot(int code) override
    {
        ++roots;
        if (next)
            next->CreateResultRoot(code);
    }
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int code) override
    {
        entries.push_back({record, name});
        if (next)
            next->AddFoundEntry(record, name, code);
    }
    void FlushPending() override
    {
        if (next)
            next->FlushPending();
    }
    std::uint8_t rootFlags = 0;
    void FlagResultRoot(std::uint8_t flags) override
    {
        rootFlags |= flags;
        if (next)
            next->FlagResultRoot(flags);
    }
    // The HFS scanner hands its folders over here.
    bool AddFolderEntry(FoundEntryRecord& record, const QString& name) override
    {
        entries.push_back({record, name});
        return next ? next->AddFolderEntry(record, name) : true;
    }
};

// A name as one path component: "/" and NUL replaced, control characters
// replaced, "." ".." and empty names become the entry's id.
QString component(const Found& f)
{
    QString n = f.name;
    for (QChar& c : n)
        if (c == QLatin1Char('/') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QString::number(f.record.id);
    return n;
}

// The reason of an unreadable range as one word.
const char* reasonWord(platform::ReadError reason)
{
    switch (reason) {
    case platform::ReadError::NotOpen: return "not-open";
    case platform::ReadError::BeyondEnd: return "beyond-end";
    case platform::ReadError::Truncated: return "truncated";
    case platform::ReadError::None:
    case platform::ReadError::Io:
    case platform::ReadError::ReadOnly:
        break;
    }
    return "io";
}

int usage()
{
    std::fputs("usage: scanprobe [--language CODE] [--deep] [--status] [--progress] [--removable] [--camera-codes] [--engine NAME] [--signatures FILE] [--user-signatures FILE] [--category NAME]...\n"
               "                 [--extract DIR] [--fail-sectors FIRST[+COUNT]]... [--unreadable] [--recover DIR [--zip-all | --zip-each]] IMAGE\n",
               stderr);
    return 2;
}

bool setCategory(const QString& name)
{
    ScanState& s = GlobalAppInstance().scan;
    static const struct {
        const char* name;
        std::uint8_t ScanState::*flag;
    } categories[] = {
        {"all", &ScanState::RecoverAllTypes},     {"documents", &ScanState::RecoverDocuments},
        {"folders", &ScanState::RecoverFolders},  {"emails", &ScanState::RecoverEmails},
        {"photos", &ScanState::RecoverPhotos},    {"video", &ScanState::RecoverVideos},
        {"audio", &ScanState::RecoverAudio},
    };
    for (const auto& c : categories) {
        if (name == QLatin1String(c.name)) {
            s.*(c.flag) = 1;
            return true;
        }
    }
    return false;
}

} // namespace

bool parseSectorRange(const QString& text, std::uint64_t* first, std::uint64_t* count)
{
    const QStringList parts = text.split(u'+');
    bool ok = parts.size() <= 2;
    *first = ok ? parts[0].toULongLong(&ok) : 0;
    *count = 1;
    if (ok && parts.size() == 2)
        *count = parts[1].toULongLong(&ok);
    return ok && *count != 0;
}

void printUnreadableRanges(const UnreadableRanges& ranges, std::FILE* out)
{
    for (const UnreadableRange& r : ranges.ranges())
        std::fprintf(out, "unreadable\t%llu\t%llu\t%s\n", static_cast<unsigned long long>(r.start),
                     static_cast<unsigned long long>(r.length), reasonWord(r.reason));
    if (ranges.omittedRanges())
        std::fprintf(out, "unreadable-omitted\t%llu\n", static_cast<unsigned long long>(ranges.omittedRanges()));
}


void printProgress(ScanEngine& engine, std::function<std::size_t()> entries)
{
    // A reset leaves no maximum in force, as the results window's graph
    // shows it (0 of 0) until the next one.
    auto progressMax = std::make_shared<std::atomic<ulong>>(0);
    QObject::connect(&engine, &ScanEngine::ResetProgress, [progressMax] {
        *progressMax = 0;
        std::fputs("progress\treset\n", stderr);
    });
    QObject::connect(&engine, &ScanEngine::SetMaxProgressValue, [progressMax](ulong max) { *progressMax = max; });
    QObject::connect(&engine, &ScanEngine::SetProgressValue, [progressMax, entries](ulong value) {
        std::fprintf(stderr, "progress\t%lu\t%lu\t%zu\n", value, progressMax->load(), entries());
    });
    // The figure the results window shows: one a phase, from a reset that
    // names the phase on.
    QObject::connect(&engine, &ScanEngine::PhaseFigureReset, [] {
        std::fprintf(stderr, "figure\treset\t%s\n", GlobalAppInstance().scan.PhaseText.toUtf8().constData());
    });
    QObject::connect(&engine, &ScanEngine::PhaseFigureMaximum,
                     [](ulong max) { std::fprintf(stderr, "figure\tmax\t%lu\n", max); });
    QObject::connect(&engine, &ScanEngine::PhaseFigureValue,
                     [entries](ulong value) { std::fprintf(stderr, "figure\t%lu\t%zu\n", value, entries()); });
}

int scanMode(const QStringList& args, std::FILE* out, const PreparedVolume* prepared)
{
    bool deep = false;
    bool cameraCodes = false;
    bool removable = false;
    bool status = false;
    bool progress = false;
    bool listUnreadable = false;
    bool totals = false;
    bool anyCategory = false;
    QString extractDir;
    QString signatures;
    QString userSignatures;
    QString engineName;
    QString image;
    RecoverOptions recover;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> failing;   // first sector, count
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--camera-codes")) {
            cameraCodes = true;
        } else if (a == QLatin1String("--deep")) {
            deep = true;
        } else if (a == QLatin1String("--status")) {
            // The status lines and phase texts go to stderr as they come.
            status = true;
        } else if (a == QLatin1String("--progress")) {
            // The progress figures go to stderr as they come.
            progress = true;
        } else if (a == QLatin1String("--totals")) {
            // A last line with the scan's found files and found bytes.
            totals = true;
        } else if (a == QLatin1String("--removable")) {
            // The volume is presented as a removable card.
            removable = true;
        } else if (a == QLatin1String("--unreadable")) {
            // The scan's unreadable ranges follow the entries (as with
            // --fail-sectors).
            listUnreadable = true;
        } else if (a == QLatin1String("--fail-sectors") && i + 1 < args.size()) {
            // Reads of these sectors of the image fail.
            std::uint64_t first = 0, count = 0;
            if (!parseSectorRange(args[++i], &first, &count))
                return usage();
            failing.emplace_back(first, count);
        } else if (a == QLatin1String("--category") && i + 1 < args.size()) {
            if (!setCategory(args[++i]))
                return usage();
            anyCategory = true;
        } else if (a == QLatin1String("--engine") && i + 1 < args.size()) {
            // For volumes whose boot sector is gone (deep scans).
            engineName = args[++i];
        } else if (a == QLatin1String("--extract") && i + 1 < args.size()) {
            extractDir = args[++i];
        } else if (a == QLatin1String("--signatures") && i + 1 < args.size()) {
            signatures = args[++i];
        } else if (a == QLatin1String("--user-signatures") && i + 1 < args.size()) {
            // The user's catalogue: loaded as at start-up (it wins over
            // --signatures when it exists, and its choice of types holds).
            userSignatures = args[++i];
        } else if (a == QLatin1String("--recover") && i + 1 < args.size()) {
            recover.destination = args[++i];
        } else if (a == QLatin1String("--zip-all")) {
            recover.zipAll = true;
        } else if (a == QLatin1String("--zip-each")) {
            recover.zipEach = true;
        } else if (a.startsWith(QLatin1String("--")) || !image.isEmpty() || prepared) {
            return usage();
        } else {
            image = a;
        }
    }
    if ((image.isEmpty() && !prepared) || (recover.zipAll && recover.zipEach) ||
        ((recover.zipAll || recover.zipEach) && recover.destination.isEmpty()))
        return usage();
    if (!userSignatures.isEmpty()) {
        GlobalApp& app = GlobalAppInstance();
        app.product.SignatureFilePath = signatures;
        app.product.UserSignatureFilePath = userSignatures;
        const QString problem = SignatureLoadProblem(app.LoadSignatureFile());
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "scanprobe: %s\n", qPrintable(problem));
            return 1;
        }
    } else if (!signatures.isEmpty()) {
        // The deep scan carves with the records of this signature file.
        const SignatureLists lists = LoadSignatureFile(signatures);
        if (lists.active.empty()) {
            std::fprintf(stderr, "scanprobe: no signatures in %s\n", qPrintable(signatures));
            return 1;
        }
        GlobalAppInstance().store.ActiveSignatureList =
            std::make_shared<const std::vector<SignatureRecord>>(lists.active);
    }
    if (!anyCategory)
        GlobalAppInstance().scan.RecoverAllTypes = 1;
    // The scanners test file names against the list the chosen categories
    // give, as they do after the home page's choice.
    BuildRecoveryExtensionList(GlobalAppInstance().store.RecoveryExtensionList,
                               recoveryCategoriesOf(GlobalAppInstance().scan), recoveryCategoryLists());

    QByteArray boot;
    std::uint64_t sectors = 0;
    if (prepared) {
        boot = QByteArray(static_cast<qsizetype>(engines::kProbeBytes), '\0');
        if (!ReadSectors(0x80, prepared->startSector, boot.data(), static_cast<std::uint32_t>(engines::kProbeBytes)))
            boot.clear();
        sectors = prepared->sectorCount;
    } else {
        QFile file(image);
        if (!QFileInfo(image).isFile() || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "scanprobe: cannot open %s\n", qPrintable(image));
            return 1;
        }
        boot = file.read(static_cast<qint64>(engines::kProbeBytes));
        sectors = static_cast<std::uint64_t>(file.size()) / 512;
        file.close();
    }
    if (boot.size() < 512 || sectors == 0) {
        std::fprintf(stderr, "scanprobe: %s is too small for a volume\n", qPrintable(image));
        return 1;
    }
    // The engine table decides: the volume's start, or the name given. Two
    // matching rows are reported, never guessed. A volume shorter than what
    // the probes see is given with zeros after its end.
    if (boot.size() < static_cast<qsizetype>(engines::kProbeBytes))
        boot.append(QByteArray(static_cast<qsizetype>(engines::kProbeBytes) - boot.size(), '\0'));
    std::vector<const engines::EngineRow*> matches;
    if (!engineName.isEmpty()) {
        if (const engines::EngineRow* named = engines::rowByName(engineName))
            matches.push_back(named);
    } else {
        matches = engines::probeVolumeStart(reinterpret_cast<const std::uint8_t*>(boot.constData()));
    }
    if (matches.size() != 1) {
        QByteArray names;
        for (const engines::EngineRow* r : matches)
            names += QByteArray(names.isEmpty() ? "" : " or ") + r->name;
        std::fprintf(stderr, "scanprobe: %s\n",
                     matches.empty() ? "no engine recognises the volume"
                                     : ("the volume looks like " + names).constData());
        return 1;
    }
    const engines::EngineRow& row = *matches.front();

    // The image becomes a volume slot, read through the sector entry point.
    // Ids 0 and 1 are the floppy drives, whose layout the FAT engine takes
    // as given, so a plain volume takes the first slot after them, as the
    // first volume of a fixed disk would.
    constexpr DriveId kPlainVolumeSlot = 2;
    if (!prepared) {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->bindVolumeSlot(kPlainVolumeSlot, QFileInfo(image).absoluteFilePath());
        platform::installBlockDeviceProvider(std::move(provider));
    }
    if (!failing.empty()) {
        test_support::installFailingSource();
        for (const auto& [first, count] : failing)
            test_support::failingReads().failSectors(first, count);
    }
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(prepared ? prepared->kind : std::uint8_t{kVolume}, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.diskId = prepared ? DriveId{0x80} : kPlainVolumeSlot;
    // The slot the image is bound to: what the recovery guard protects.
    volume.letterIndex = kPlainVolumeSlot;
    volume.startSector = prepared ? prepared->startSector : 0;
    volume.sectorCount = sectors;
    volume.endSector = volume.startSector + sectors - 1;
    // A row without partition types (classic HFS) is known by its family,
    // as the drive list records Mac volumes; only the row that scans
    // unrecognised volumes takes the raw code.
    volume.fsCode = !row.fsCodes.empty() ? row.fsCodes.front()
                    : row.scansUnrecognised ? std::uint8_t{kFsRaw}
                                            : std::uint8_t{0};
    volume.fsFamily = row.family;
    if (removable)
        volume.driveTypeText = QStringLiteral("REMOVABLE");
    if (prepared && prepared->record) {
        // The found volume as the search recorded it, read through disk 0.
        volume = *prepared->record;
        volume.diskId = 0x80;
    }
    node.volume = volume;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(list, &node);

    std::unique_ptr<ScanEngine> engine = row.make();
    CollectingSink sink;
    if (!recover.destination.isEmpty())
        sink.next = FoundEntryStore::of(GlobalAppInstance()).get();
    engine->setSink(&sink);
    engine->setSwitchNoticeDelay(0);
    if (status) {
        const auto print = [](const QString& text) {
            if (!text.isEmpty())
                std::fprintf(stderr, "status\t%s\n", text.toUtf8().constData());
        };
        QObject::connect(engine.get(), &ScanEngine::ProcessInfo, print);
        QObject::connect(engine.get(), &ScanEngine::ResetProgress,
                         [print] { print(GlobalAppInstance().scan.PhaseText); });
    }
    // Emitted on the worker thread and printed there.
    if (progress)
        printProgress(*engine, [&sink] { return sink.entries.size(); });
    // The scan runs on a worker thread, as in the program, while this
    // thread's event loop takes the termination signals.
    app.scan.StopRequested = 0;
    UnreadableRanges unreadable;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The scan's failed reads, as the program's scan worker keeps them.
        const UnreadableRangeScope scope(&unreadable);
        if (deep) {
            app.scan.QuickScanFlag = 0;
            app.scan.DeepScanFlag = 1;
            engine->Reset();
            engine->Init();
            engine->AttachSource(false);
            app.scan.SignatureSearchEnabled = 1;
            engine->DeepScan();
        } else {
            app.scan.QuickScanFlag = 1;
            app.scan.DeepScanFlag = 0;
            engine->Init();
            engine->AttachSource(false);
            engine->QuickScan();
        }
        // As the program's scan worker ends a scan.
        engine->EndPhaseFigure();
    }));
    QObject::connect(worker.get(), &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    worker->start();
    QCoreApplication::exec();
    worker->wait();
    if (app.scan.StopRequested) {
        std::fprintf(stderr, "scanprobe: stopped\n");
        return 1;
    }

    // Paths from the result root; a parent that was never reported stands
    // as a folder named by its id.
    QHash<std::uint32_t, const Found*> byId;
    for (const Found& f : sink.entries)
        if (f.record.isFolder())
            byId.insert(f.record.id, &f);
    const std::uint32_t root = engine->rootId();
    auto pathOf = [&](const Found& f) {
        QStringList parts{component(f)};
        QSet<std::uint32_t> seen{f.record.id};
        std::uint32_t parent = f.record.parentId;
        while (parent != root && parent != 0 && (row.rootChildParent == 0 || parent != row.rootChildParent)) {
            const Found* p = byId.value(parent);
            if (!p || seen.contains(parent)) {
                parts.prepend(QString::number(parent));
                break;
            }
            seen.insert(parent);
            parts.prepend(component(*p));
            parent = p->record.parentId;
        }
        return parts.join(QLatin1Char('/'));
    };

    int rc = 0;
    for (const Found& f : sink.entries) {
        const QString path = pathOf(f);
        QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5")
                           .arg(QLatin1Char(f.record.isFolder() ? 'D' : 'F'))
                           .arg(f.record.isDeleted() ? 1 : 0)
                           .arg(f.record.size)
                           .arg(path)
                           .arg((f.record.flags & kEntryPartlyUnreadable) ? 1 : 0);
        // The camera model code a carved movie was stored with.
        if (cameraCodes && (f.record.kindBits & CarveResult::kCameraCodeSet))
            line += QStringLiteral("\tcamera=%1").arg(f.record.cameraCode);
        line += QLatin1Char('\n');
        std::fputs(line.toUtf8().constData(), out);
        if (extractDir.isEmpty() || f.record.isFolder())
            continue;
        const QString target = QDir(extractDir).filePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (out.exists() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            std::fprintf(stderr, "scanprobe: cannot create %s\n", qPrintable(target));
            rc = 1;
            continue;
        }
        FoundEntryRecord entry = f.record;
        bool writeFailed = false;
        const FileDataStatus st = engine->StreamFoundFile(entry, [&](const std::uint8_t* data, std::size_t n) {
            writeFailed = out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(n)) !=
                          static_cast<qint64>(n);
            return !writeFailed;
        });
        // What is still buffered reaches the file at its flush and close: a
        // full destination shows there, after every write was taken.
        if (!writeFailed && !out.flush())
            writeFailed = true;
        out.close();
        if (out.error() != QFileDevice::NoError)
            writeFailed = true;
        // A file not written whole is not left behind to pass for a copy.
        if (writeFailed)
            QFile::remove(target);
        if (!st.complete() || writeFailed) {
            std::fprintf(stderr, "scanprobe: %s: %s (%u failed reads, %u bad units)\n", qPrintable(path),
                         writeFailed ? qPrintable(QStringLiteral("write failed: ") + out.errorString())
                                     : "data not read completely",
                         st.failedReads, st.badUnits);
            rc = 1;
        }
    }
    if (totals)
        std::fprintf(out, "T\t%u\t%llu\n", app.scan.FoundFileCount.load(),
                     static_cast<unsigned long long>(app.scan.FoundBytes.load()));
    if (listUnreadable || !failing.empty()) {
        printUnreadableRanges(unreadable, out);
        if (sink.rootFlags & kEntryPartlyUnreadable)
            std::fputs("unreadable-root\n", out);
    }
    std::fflush(out);
    if (!recover.destination.isEmpty() && recoverFound(row, *engine, recover, out) != 0)
        rc = 1;
    return rc;
}

} // namespace scanprobe
