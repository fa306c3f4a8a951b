/*
 * Names, creates and fills temporary preview files, and keeps the list of those to delete. A
 * PreviewFile builds its name from the entry's id, a shared counter and the cleaned suffix, opens
 * it exclusively, and then takes bytes until it is closed or a write fails. Closing does not
 * delete the file: its path has to be handed to PreviewTempFiles, or be removed in another way.
 * The byte caps are worked out from the name alone and are not enforced by write().
 */
#include "preview/preview_files.h"

#include "platform/process_launcher.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace preview {

namespace {

// Names taken in a row before creation gives up (an existing name takes the
// next counter value).
constexpr int kNameAttempts = 64;

bool endsWithAny(const QString& name, std::initializer_list<const char*> ends)
{
    for (const char* e : ends)
        if (name.endsWith(QLatin1String(e), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString PreviewSuffix(const QString& displayName, SuffixRule rule)
{
    QString name = displayName;
    name.replace(QLatin1Char(','), QLatin1Char('-'));
    // "Photo,1.JPEG" ends up as ".jpg", while "README" has no dot and gives "readme".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString suffix = (dot >= 0 ? name.mid(dot) : name).toLower();
    // The name becomes part of a file name: no folder separators or NULs.
    suffix.replace(QLatin1Char('/'), QLatin1Char('_'));
    suffix.replace(QChar(0), QLatin1Char('_'));
    // This comes after the lower-casing, so ".JPEG" and ".Tiff" match too.
    if (rule == SuffixRule::Normalised) {
        if (suffix == QLatin1String(".jpeg"))
            suffix = QStringLiteral(".jpg");
        else if (suffix == QLatin1String(".tiff"))
            suffix = QStringLiteral(".tif");
    }
    // A file name has at most 255 bytes; the id and counter take up to 20.
    while (suffix.toUtf8().size() > 200)
        suffix.chop(1);
    return suffix;
}

QString PreviewTempFileName(std::uint32_t id, std::uint32_t counter, const QString& displayName, SuffixRule rule)
{
    // The digits run together: id 12 with counter 3 and id 1 with counter 23 both begin
    // "123Scanned". The exclusive open in PreviewFile settles such a clash.
    return QString::number(id) + QString::number(counter) + QStringLiteral("Scanned") +
           PreviewSuffix(displayName, rule);
}

std::uint64_t PreviewByteCap(const QString& name)
{
    if (endsWithAny(name, {".wmv", ".avi", ".mpeg", ".mpg", ".asf", ".mov", ".mp4", ".3gp", ".3g2"}))
        return 15728640;
    if (endsWithAny(name, {".wma", ".wav", ".mp3", ".midi", ".mid"}))
        return 10485760;
    return 2097152;
}

std::uint64_t PreviewByteCount(std::uint64_t size, const QString& name)
{
    const std::uint64_t cap = PreviewByteCap(name);
    return size <= cap ? size : cap;
}

PreviewFile::PreviewFile(std::uint32_t id, const QString& displayName, std::atomic<std::uint32_t>& counter,
                         SuffixRule rule, const QString& folder)
{
    const QString dir = folder.isEmpty() ? platform::runTempDir() : folder;
    if (dir.isEmpty())
        return;   // no private folder: no file, and no path
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Relaxed order is enough, since only the number has to be unique and no other data is
        // published with it.
        const std::uint32_t number = counter.fetch_add(1, std::memory_order_relaxed);
        m_path = dir + QLatin1Char('/') + PreviewTempFileName(id, number, displayName, rule);
        const QByteArray native = QFile::encodeName(m_path);
        do {
            // Mode 0600 keeps the file to its owner, and O_CLOEXEC keeps the descriptor out of
            // programs executed later.
            m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (m_fd < 0 && errno == EINTR);
        // Only a name already in use is worth another number; any other error would most likely
        // repeat.
        if (m_fd >= 0 || errno != EEXIST)
            return;
    }
}

PreviewFile::~PreviewFile()
{
    close();
}

bool PreviewFile::write(const void* data, std::size_t bytes)
{
    if (m_fd < 0 || m_failed)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped. A
        // result of 0 counts as a failure, as it would otherwise loop without end.
        const ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
        m_written += static_cast<std::uint64_t>(n);
    }
    return true;
}

void PreviewFile::close()
{
    if (m_fd >= 0) {
        // Some file systems report a lost write only at close, so an error here also marks the
        // file as failed. The descriptor is given up either way and is not closed twice.
        if (::close(m_fd) != 0)
            m_failed = true;
        m_fd = -1;
    }
}

void PreviewTempFiles::add(const QString& path)
{
    if (!path.isEmpty())
        m_paths << path;
}

void PreviewTempFiles::deleteAll()
{
    // The const view keeps the loop from detaching a list that shares its data with a copy.
    for (const QString& path : std::as_const(m_paths))
        QFile::remove(path);
    m_paths.clear();
}

} // namespace preview
