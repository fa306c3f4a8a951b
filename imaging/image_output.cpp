#include "imaging/image_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace imaging {

namespace {

// Writeback is started for what was just written and finished for what lies
// this far behind, whose pages are then dropped: enough to keep the disk busy
// without holding more than a few chunks in the cache.
constexpr std::uint64_t kWritebackLag = 16ull << 20;
// Cached pages are dropped in whole folios only, which are as large as 2 MiB
// and aligned to their size: ranges handed back start and end on this.
constexpr std::uint64_t kDropAlign = 4ull << 20;

} // namespace

ImageOutput::ImageOutput(int fd) : m_fd(fd) {}

ImageOutput::~ImageOutput()
{
    close();
}

ssize_t ImageOutput::writeSome(const void* data, std::size_t bytes, off_t offset)
{
    return ::pwrite(m_fd, data, bytes, offset);
}

bool ImageOutput::append(const void* data, std::size_t bytes)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        if (m_size > static_cast<std::uint64_t>(INT64_MAX) - (bytes - done)) {
            m_error = EFBIG;
            return false;
        }
        const ssize_t n = writeSome(in + done, bytes - done, static_cast<off_t>(m_size));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            m_size += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves nothing and reports nothing would loop for ever.
        m_error = n < 0 ? errno : ENOSPC;
        return false;
    }
    releaseWritten();
    return true;
}

void ImageOutput::releaseWritten()
{
    if (m_size < m_released + 2 * kWritebackLag)
        return;
    const std::uint64_t upTo = (m_size - kWritebackLag) & ~(kDropAlign - 1);
    // Start writing the newest part; wait for the older part and drop it.
    ::sync_file_range(m_fd, static_cast<off_t>(upTo), static_cast<off_t>(m_size - upTo), SYNC_FILE_RANGE_WRITE);
    ::sync_file_range(m_fd, static_cast<off_t>(m_released), static_cast<off_t>(upTo - m_released),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(m_fd, static_cast<off_t>(m_released), static_cast<off_t>(upTo - m_released),
                    POSIX_FADV_DONTNEED);
    m_released = upTo;
}

bool ImageOutput::truncateTo(std::uint64_t bytes)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    if (bytes > m_size)
        bytes = m_size;
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(bytes));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno;
        return false;
    }
    m_size = bytes;
    if (m_released > m_size)
        m_released = m_size;
    return true;
}

bool ImageOutput::flush()
{
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    if (::fsync(m_fd) != 0) {
        m_error = errno;
        return false;
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
    m_released = m_size;
    return true;
}

bool ImageOutput::close()
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    // close() may report a delayed write error; EINTR leaves the descriptor closed on Linux.
    if (rc != 0 && errno != EINTR) {
        m_error = errno;
        return false;
    }
    return true;
}

QString ImageOutput::errorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_error));
}

} // namespace imaging
