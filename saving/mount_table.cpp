#include "saving/mount_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace saving {

namespace {

constexpr int kMaxMountLines = 65536;

// mountinfo writes space, tab, newline and backslash as "\ooo".
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

bool isAbove(const QString& mountPoint, const QString& path)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

} // namespace

std::vector<MountEntry> ParseMountInfo(const QByteArray& text)
{
    std::vector<MountEntry> table;
    const QList<QByteArray> lines = text.split('\n');
    int count = 0;
    for (const QByteArray& line : lines) {
        if (++count > kMaxMountLines)
            break;
        const QList<QByteArray> f = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = f.indexOf(QByteArray("-"), 6);
        if (f.size() < 7 || dash < 6 || dash + 2 >= f.size())
            continue;
        const QList<QByteArray> mm = f[2].split(':');
        bool okMajor = false, okMinor = false;
        const unsigned maj = mm.value(0).toUInt(&okMajor);
        const unsigned min = mm.value(1).toUInt(&okMinor);
        if (mm.size() != 2 || !okMajor || !okMinor)
            continue;
        MountEntry e;
        e.device = makedev(maj, min);
        e.mountPoint = unescape(f[4]);
        e.fsType = unescape(f[dash + 1]);
        e.source = unescape(f[dash + 2]);
        table.push_back(std::move(e));
    }
    return table;
}

std::vector<MountEntry> ReadMountTable(const QString& procRoot)
{
    QFile f(procRoot + QStringLiteral("/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A procfs file reports no size: read it to its end, bounded.
    return ParseMountInfo(f.read(64 * 1024 * 1024));
}

QString NearestExisting(const QString& path)
{
    QString probe = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int guard = 0; guard < 4096; ++guard) {
        struct stat st {};
        if (::stat(QFile::encodeName(probe).constData(), &st) == 0)
            return probe;
        const QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe)
            break;
        probe = parent;
    }
    return {};
}

std::optional<MountEntry> MountOf(const QString& path, const std::vector<MountEntry>& table)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString where = real.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : real;
    const MountEntry* byDevice = nullptr;
    const MountEntry* byPath = nullptr;
    for (const MountEntry& e : table) {
        if (!isAbove(e.mountPoint, where))
            continue;
        // Later lines are mounted over earlier ones at the same place.
        if (!byPath || e.mountPoint.size() >= byPath->mountPoint.size())
            byPath = &e;
        if (e.device == st.st_dev && (!byDevice || e.mountPoint.size() >= byDevice->mountPoint.size()))
            byDevice = &e;
    }
    if (!byDevice) {
        // A device the table names at another place (a bind mount, a
        // namespace that hides the path): its entry still says what backs it.
        for (const MountEntry& e : table)
            if (e.device == st.st_dev)
                byDevice = &e;
    }
    if (byDevice)
        return *byDevice;
    if (byPath)
        return *byPath;
    return std::nullopt;
}

} // namespace saving
