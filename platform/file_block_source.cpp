/*
 * Serves byte-range reads and writes on a regular file or block device through one descriptor. The
 * two public open functions go through openFd, which rejects other kinds of file and hands the
 * descriptor to a FileBlockSource; that object closes it when destroyed. Reads and writes loop
 * over pread and pwrite with explicit offsets, so a short transfer is continued and the
 * descriptor's file position plays no part. Failures come back as a false or null result plus an
 * optional ReadError.
 */
#include "platform/file_block_source.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

const char* readErrorText(ReadError error)
{
    switch (error) {
    case ReadError::None: return "no error";
    case ReadError::NotOpen: return "the source could not be opened";
    case ReadError::Io: return "I/O error";
    case ReadError::BeyondEnd: return "beyond the end of the device";
    case ReadError::Truncated: return "beyond the end of a truncated image";
    case ReadError::ReadOnly: return "the source is read-only";
    }
    return "unknown error";
}

static void setError(ReadError* out, ReadError value)
{
    if (out)
        *out = value;
}

bool BlockSource::writeAt(std::uint64_t, const void*, std::size_t, ReadError* error)
{
    setError(error, ReadError::ReadOnly);
    return false;
}

void BlockSource::dropCache(std::uint64_t, std::uint64_t) {}

FileBlockSource::FileBlockSource(int fd, QString path, bool isBlockDevice, bool writable)
    : m_fd(fd), m_path(std::move(path)), m_isBlockDevice(isBlockDevice), m_writable(writable)
{
}

FileBlockSource::~FileBlockSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::uint64_t FileBlockSource::sizeBytes() const
{
    // st_size does not give the capacity of a block device, so the kernel is asked through an
    // ioctl.
    if (m_isBlockDevice) {
        std::uint64_t size = 0;
        if (::ioctl(m_fd, BLKGETSIZE64, &size) == 0)
            return size;
        return 0;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void FileBlockSource::dropCache(std::uint64_t offset, std::uint64_t bytes)
{
    // posix_fadvise takes a length of 0 as "to the end of the file", so an empty range must stop
    // here. Subtracting from INT64_MAX avoids the wrap that offset + bytes could have.
    if (m_fd < 0 || bytes == 0 || offset > static_cast<std::uint64_t>(INT64_MAX) ||
        bytes > static_cast<std::uint64_t>(INT64_MAX) - offset)
        return;
    ::posix_fadvise(m_fd, static_cast<off_t>(offset), static_cast<off_t>(bytes), POSIX_FADV_DONTNEED);
}

bool FileBlockSource::readAt(std::uint64_t offset, void* buffer, std::size_t bytes, ReadError* error)
{
    auto* out = static_cast<unsigned char*>(buffer);
    setError(error, ReadError::None);
    if (bytes == 0)
        return true;
    // off_t is signed 64-bit: refuse ranges it cannot express.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || bytes > static_cast<std::uint64_t>(INT64_MAX) - offset) {
        std::memset(out, 0, bytes);
        setError(error, m_isBlockDevice ? ReadError::BeyondEnd : ReadError::Truncated);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(m_fd, out + done, bytes - done, static_cast<off_t>(offset + done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Clears the whole buffer, including parts already read: if 4,096 bytes are asked for and
        // the file ends after 1,024, the caller gets 4,096 zeros and false.
        std::memset(out, 0, bytes);
        if (n == 0)
            setError(error, m_isBlockDevice ? ReadError::BeyondEnd : ReadError::Truncated);
        else
            setError(error, ReadError::Io);
        return false;
    }
    return true;
}

bool FileBlockSource::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes, ReadError* error)
{
    if (!m_writable) {
        setError(error, ReadError::ReadOnly);
        return false;
    }
    setError(error, ReadError::None);
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || bytes > static_cast<std::uint64_t>(INT64_MAX) - offset) {
        setError(error, ReadError::Io);
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(m_fd, in + done, bytes - done, static_cast<off_t>(offset + done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 ends here too, so the loop cannot spin without progress. Bytes written by
        // earlier rounds stay in the file.
        setError(error, ReadError::Io);
        return false;
    }
    return true;
}

static BlockSourcePtr openFd(const QString& path, int flags, bool writable, ReadError* error)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(error, ReadError::NotOpen);
        return nullptr;
    }
    struct stat st {};
    // Checks the open descriptor rather than the path, so the answer belongs to the very file that
    // was opened. Directories, pipes and character devices are refused.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        ::close(fd);
        setError(error, ReadError::NotOpen);
        return nullptr;
    }
    setError(error, ReadError::None);
    return std::make_shared<FileBlockSource>(fd, path, S_ISBLK(st.st_mode), writable);
}

BlockSourcePtr openReadOnlyFile(const QString& path, ReadError* error)
{
    return openFd(path, O_RDONLY | O_CLOEXEC, false, error);
}

BlockSourcePtr openOutputFile(const QString& path, ReadError* error)
{
    // Without O_TRUNC an existing file keeps its contents; O_NOFOLLOW makes the open fail when the
    // last path component is a symbolic link. O_RDWR lets readAt work on the same source.
    return openFd(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, true, error);
}

} // namespace platform
