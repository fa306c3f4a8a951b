#include "saving/output_folder.h"

#include "saving/safe_names.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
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

namespace {

// ".<name>.part", then ".part1" ... for n = 1, 2, ...: the name cut to leave
// room for the dot, ".part" and up to four digits.
constexpr int kTemporaryNames = 10000;

QByteArray temporaryName(const QString& name, int n)
{
    constexpr int kDecoration = 1 + 5 + 4;
    QString candidate = QLatin1Char('.') + FitNameBytes(name, kMaxNameBytes - kDecoration) + QStringLiteral(".part");
    if (n > 0)
        candidate += QString::number(n);
    return QFile::encodeName(candidate);
}

// Whether `fd` is still what `name` in `dirFd` names.
bool stillNamed(int dirFd, const char* name, int fd)
{
    struct stat byName {};
    struct stat byFd {};
    return ::fstatat(dirFd, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

} // namespace

int OutputFolder::createTemporary(const QString& name, QString* temporary, QString* error) const
{
    removeLeftovers(name);
    int lastError = EEXIST;
    for (int n = 0; n < kTemporaryNames; ++n) {
        const QByteArray candidate = temporaryName(name, n);
        const int fd = ::openat(m_fd, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            lastError = errno;
            if (lastError != EEXIST)
                break;
            continue;
        }
        // Locked as the file's writer. Another pass that took it for a
        // leftover in the moment between its creation and the lock holds
        // the lock (and removes it) or has removed it already: the next
        // name is taken then. Without flock here the file is written
        // unlocked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 ? !stillNamed(m_fd, candidate.constData(), fd)
                                                : errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        *temporary = QFile::decodeName(candidate);
        return fd;
    }
    if (error)
        *error = errnoText(lastError);
    errno = lastError;
    return -1;
}

void OutputFolder::removeLeftovers(const QString& name) const
{
    for (int n = 0; n < kTemporaryNames; ++n) {
        const QByteArray candidate = temporaryName(name, n);
        // O_NONBLOCK: a FIFO of that name does not hold the pass up.
        const int fd = ::openat(m_fd, candidate.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return;
            continue;   // a link (ELOOP) or something unreadable: not ours to remove
        }
        struct stat st {};
        // The lock is free only when no writer holds the file open: what a
        // killed process wrote, never a file another pass is writing.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(m_fd, candidate.constData(), fd))
            ::unlinkat(m_fd, candidate.constData(), 0);
        ::close(fd);
    }
}

bool OutputFolder::commitFile(const QString& temporary, const QString& name, bool replace, QString* error) const
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(name);
    if (to.isEmpty() || to.contains('/') || to == "." || to == "..") {
        if (error)
            *error = errnoText(EINVAL);
        return false;
    }
    int result = -1;
    if (replace) {
        result = ::renameat(m_fd, from.constData(), m_fd, to.constData());
    } else {
        result = ::renameat2(m_fd, from.constData(), m_fd, to.constData(), RENAME_NOREPLACE);
        // File systems without the flag (some FUSE ones): the name is
        // checked first; nothing else writes below a destination in a pass.
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st {};
            if (::fstatat(m_fd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                result = -1;
            } else {
                result = ::renameat(m_fd, from.constData(), m_fd, to.constData());
            }
        }
    }
    if (result != 0 && error)
        *error = errnoText(errno);
    return result == 0;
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
