#include "tests/tools/optical_mode.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "engines/optical/cd_filesys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace scanprobe {

namespace {

// Files what the scanner reports with the ids the result tree gives its
// sessions, tracks and volumes.
struct OpticalSink final : FoundEntrySink {
    struct Item {
        FoundEntryRecord record;
        QString name;
    };
    std::vector<Item> items;
    std::int32_t session = 1, track = 100, volume = 200;

    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override {}
    void AddOpticalRoot() override
    {
        items.clear();
        session = 1;
        track = 100;
        volume = 200;
    }
    void AddOpticalSessions(FoundEntryRecord& r, std::uint8_t kind, std::uint8_t number, const QString& name) override
    {
        QString n = name;
        if (kind == 1) {
            r.id = static_cast<std::uint32_t>(++session);
            r.parentId = ReservedFolderId::kRootFat;
            n = QStringLiteral("Session %1").arg(number);
        } else if (kind == 101) {
            r.id = static_cast<std::uint32_t>(++track);
            r.parentId = static_cast<std::uint32_t>(session);
            n = QStringLiteral("Track %1").arg(number);
        } else {
            r.id = static_cast<std::uint32_t>(++volume);
            r.parentId = static_cast<std::uint32_t>(track);
        }
        items.push_back({r, n});
    }
    std::uint32_t AddOpticalEntry(FoundEntryRecord& r, const QString& name) override
    {
        items.push_back({r, name});
        return static_cast<std::uint32_t>(items.size());
    }
};

QString safeComponent(const OpticalSink::Item& item)
{
    QString n = item.name;
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    n.replace(QChar(0), QLatin1Char('_'));
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QString::number(item.record.id);
    // Volume items of one session may share a name: their kind tells them
    // apart.
    if (item.record.id >= 201 && item.record.id <= 499) {
        static const char* const kinds[] = {"Boot", "ISO", "Joliet", "?", "RockRidge"};
        const unsigned k = item.record.kindBits & 0x0F;
        n += QStringLiteral(" [%1]").arg(QLatin1String(k < 5 ? kinds[k] : "?"));
    }
    return n;
}
} // namespace

int opticalMode(const QStringList& args, std::FILE* out)
{
    QString extractDir, image;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--extract") && i + 1 < args.size())
            extractDir = args[++i];
        else if (image.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            image = args[i];
        else
            return 2;
    }
    if (image.isEmpty())
        return 2;
    if (!QFileInfo(image).isFile()) {
        std::fprintf(stderr, "scanprobe: cannot open %s\n", qPrintable(image));
        return 1;
    }
    opticalDriveSource() = emulatedOpticalDriveSource({QFileInfo(image).absoluteFilePath()});
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (info.drives.empty()) {
        std::fprintf(stderr, "scanprobe: no emulated drive for %s\n", qPrintable(image));
        return 1;
    }
    info.CurrentNode = info.drives.front().get();
    GlobalApp& app = GlobalAppInstance();
    app.drives.OpticalDriveInfo = &info;
    app.drives.OpticalSource = 1;
    app.scan.StopRequested = 0;

    OpticalSink sink;
    CDFilesys scanner;
    scanner.setSink(&sink);
    scanner.SelectCurrentDrive(0);
    scanner.SearchCriticalInformation();

    QHash<std::uint32_t, const OpticalSink::Item*> byId;
    for (const auto& item : sink.items)
        if (item.record.isFolder())
            byId.insert(item.record.id, &item);
    const auto pathOf = [&](const OpticalSink::Item& item) {
        QStringList parts{safeComponent(item)};
        QSet<std::uint32_t> seen{item.record.id};
        std::uint32_t parent = item.record.parentId;
        while (parent != ReservedFolderId::kRootFat && parent != 0) {
            const OpticalSink::Item* p = byId.value(parent);
            if (!p || seen.contains(parent)) {
                parts.prepend(QString::number(parent));
                break;
            }
            seen.insert(parent);
            parts.prepend(safeComponent(*p));
            parent = p->record.parentId;
        }
        return parts.join(QLatin1Char('/'));
    };

    int rc = 0;
    for (const auto& item : sink.items) {
        const QString path = pathOf(item);
        const QString line = QStringLiteral("%1\t0\t%2\t%3\t0\t%4 %5\n")
                                 .arg(QLatin1Char(item.record.isFolder() ? 'D' : 'F'))
                                 .arg(item.record.size)
                                 .arg(path)
                                 .arg(std::uint32_t(item.record.modifyTime & 0xFFFFFFFFu), 6, 10, QLatin1Char('0'))
                                 .arg(std::uint32_t(item.record.modifyTime >> 32));
        std::fputs(line.toUtf8().constData(), out);
        if (extractDir.isEmpty() || item.record.isFolder())
            continue;
        const QString target = QDir(extractDir).filePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            std::fprintf(stderr, "scanprobe: cannot create %s\n", qPrintable(target));
            rc = 1;
            continue;
        }
        FoundEntryRecord entry = item.record;
        bool writeFailed = false;
        const FileDataStatus st = scanner.StreamFoundFile(entry, [&](const std::uint8_t* data, std::size_t n) {
            writeFailed = file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(n)) != qint64(n);
            return !writeFailed;
        });
        if (!st.complete() || writeFailed) {
            std::fprintf(stderr, "scanprobe: %s: data not read completely\n", qPrintable(path));
            rc = 1;
        }
    }
    std::fflush(out);
    app.drives.OpticalDriveInfo = nullptr;
    app.drives.OpticalSource = 0;
    return rc;
}

} // namespace scanprobe
