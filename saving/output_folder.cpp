#include "saving/output_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saving {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

OutputFolder::~OutputFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<OutputFolder> OutputFolder::openDestination(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST) {
        if (error)
            *error = errnoText(errno);
        return nullptr;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errnoText(errno);
        return nullptr;
    }
    return std::unique_ptr<OutputFolder>(new OutputFolder(fd, QFile::decodeName(native)));
}

std::unique_ptr<OutputFolder> OutputFolder::subFolder(const QString& name, QString* error) const
{
    const QByteArray n = QFile::encodeName(name);
    if (n.isEmpty() || n.contains('/') || n == "." || n == "..") {
        if (error)
            *error = errnoText(EINVAL);
        return nullptr;
    }
    if (::mkdirat(m_fd, n.constData(), 0755) != 0 && errno != EEXIST) {
        if (error)
            *error = errnoText(errno);
        return nullptr;
    }
    const int fd = ::openat(m_fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errnoText(errno == ELOOP ? EEXIST : errno);
        return nullptr;
    }
    return std::unique_ptr<OutputFolder>(new OutputFolder(fd, m_path + QLatin1Char('/') + name));
}

bool OutputFolder::exists(const QString& name) const
{
    struct stat st {};
    return ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int OutputFolder::createFile(const QString& name, bool replace, QString* error) const
{
    const QByteArray n = QFile::encodeName(name);
    if (n.isEmpty() || n.contains('/') || n == "." || n == "..") {
        if (error)
            *error = errnoText(EINVAL);
        errno = EINVAL;
        return -1;
    }
    if (replace)
        ::unlinkat(m_fd, n.constData(), 0);   // a folder of that name stays and the create fails
    const int fd = ::openat(m_fd, n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && error)
        *error = errnoText(errno);
    return fd;
}

bool OutputFolder::removeFile(const QString& name) const
{
    return ::unlinkat(m_fd, QFile::encodeName(name).constData(), 0) == 0;
}

bool OutputFolder::setModifyTime(const QString& name, const timespec& mtime) const
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = mtime;
    return ::utimensat(m_fd, QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace saving
