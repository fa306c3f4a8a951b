/*
 * Writes one zip archive through QuaZip into a temporary file and gives it its real name once it
 * is complete. create() stacks a descriptor, a QFile and a QuaZip, each working through the one
 * before, so they are shut in reverse order. File contents then pass through openEntry(), write()
 * and closeEntry(), with m_entry holding the entry in progress. Until close() has committed the
 * result, the destructor removes the temporary file.
 */
#include "saving/zip_output.h"

#include "saving/output_folder.h"
#include "saving/safe_names.h"

#include <QFile>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <unistd.h>

namespace saving {

// Also runs after a create() that fails halfway, so each layer is tested before use. An entry has
// to end while the zip is open, and the zip writes its directory through the file.
ZipArchive::~ZipArchive()
{
    if (m_entry && m_entry->isOpen())
        m_entry->close();
    if (m_zip && m_zip->isOpen())
        m_zip->close();
    if (m_file)
        m_file->close();
    if (m_folder && !m_committed)
        m_folder->removeFile(m_temporary);
}

std::unique_ptr<ZipArchive> ZipArchive::create(const OutputFolder& folder, const QString& name, bool replace,
                                               QString* error)
{
    QString temporary;
    const int fd = folder.createTemporary(name, &temporary, error);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<ZipArchive> archive(new ZipArchive);
    archive->m_folder = &folder;
    archive->m_name = name;
    archive->m_temporary = temporary;
    archive->m_replace = replace;
    archive->m_file = std::make_unique<QFile>();
    // QFile owns the descriptor only once open() succeeds, so a failure closes it by hand. The
    // temporary file is left to the destructor, which already has m_folder and m_temporary.
    if (!archive->m_file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = archive->m_file->errorString();
        return nullptr;
    }
    archive->m_zip = std::make_unique<QuaZip>(archive->m_file.get());
    archive->m_zip->setZip64Enabled(true);
    // Every entry carries the UTF-8 name flag (general purpose bit 11). The
    // flag is taken from the archive when it is opened: set later, minizip
    // writes the names' UTF-8 bytes unflagged and readers take them as code
    // page 437.
    archive->m_zip->setUtf8Enabled(true);
    if (!archive->m_zip->open(QuaZip::mdCreate)) {
        if (error)
            *error = QStringLiteral("cannot start the archive (%1)").arg(archive->m_zip->getZipError());
        return nullptr;
    }
    return archive;
}

bool ZipArchive::addFolder(const QString& path)
{
    // An empty path is the archive's top level, which needs no entry.
    if (path.isEmpty() || m_folders.contains(path))
        return true;
    m_folders.insert(path);
    QuaZipFile entry(m_zip.get());
    QuaZipNewInfo info(path);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0)) {
        m_error = QStringLiteral("cannot add the folder entry (%1)").arg(entry.getZipError());
        return false;
    }
    entry.close();
    return entry.getZipError() == 0;
}

QString ZipArchive::uniqueEntryPath(const QString& path)
{
    QString candidate = path;
    // For "a/b/x.txt" the slash is at 3, giving the folder "a/b/" and the name "x.txt". Without a
    // slash the index is -1, so the folder is empty and the name is the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    for (int n = 1; m_entries.contains(candidate) && n < 1000000; ++n)
        candidate = folder + CopyName(n, name);
    m_entries.insert(candidate);
    return candidate;
}

bool ZipArchive::openEntry(const QString& path, const std::optional<QDateTime>& modified)
{
    m_entry = std::make_unique<QuaZipFile>(m_zip.get());
    QuaZipNewInfo info(path);
    // Zip's basic time stamp has no time zone and is read as local time. Without a recovered time
    // the info keeps the current time it was made with.
    if (modified)
        info.dateTime = modified->toLocalTime();
    // Negative window bits give a raw deflate stream without the zlib header, as a zip entry
    // requires.
    if (!m_entry->open(QIODevice::WriteOnly, info, nullptr, 0, 8, -1, false, -15, 8, 0)) {
        m_error = QStringLiteral("cannot add the entry (%1)").arg(m_entry->getZipError());
        m_entry.reset();
        return false;
    }
    return true;
}

bool ZipArchive::write(const void* data, std::size_t bytes)
{
    const char* p = static_cast<const char*>(data);
    // A call may take fewer bytes than offered, so the loop advances by what was taken. With the 1
    // GiB cap, 2.5 GiB goes as 1, 1 and 0.5 GiB if each offer is taken whole.
    while (bytes > 0) {
        const qint64 n = m_entry->write(p, static_cast<qint64>(std::min<std::size_t>(bytes, 1u << 30)));
        if (n <= 0) {
            m_error = QStringLiteral("write to the archive failed (%1)").arg(m_entry->getZipError());
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ZipArchive::closeEntry()
{
    if (!m_entry)
        return false;
    // Closing writes the last compressed bytes, so an error can first show here; it is read before
    // reset() destroys the entry.
    m_entry->close();
    const bool ok = m_entry->getZipError() == 0;
    if (!ok)
        m_error = QStringLiteral("cannot finish the entry (%1)").arg(m_entry->getZipError());
    m_entry.reset();
    return ok;
}

bool ZipArchive::close()
{
    if (m_entry)
        closeEntry();
    m_zip->close();
    const bool zipOk = m_zip->getZipError() == 0;
    const bool fileOk = m_file->error() == QFileDevice::NoError && m_file->flush();
    m_file->close();
    if (!zipOk || !fileOk) {
        m_error = QStringLiteral("cannot finish the archive");
        return false;
    }
    QString error;
    if (!m_folder->commitFile(m_temporary, m_name, m_replace, &error)) {
        m_error = QStringLiteral("cannot give the archive its name: %1").arg(error);
        return false;
    }
    // From here on the destructor must not remove anything under the temporary name.
    m_committed = true;
    return true;
}

} // namespace saving
