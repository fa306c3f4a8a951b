// The image file an imaging run writes: a descriptor written from its start
// to its end, every write checked.
//
// append() is whole or it fails: a short write is continued, EINTR retried,
// and any other outcome (no space, an I/O error, a file-size limit) fails
// with the system's error kept in error(). size() counts the bytes the file
// really holds from the start, so after a failure the caller knows how much
// of its data landed. flush() is fsync, and its failure is a write failure
// like any other: data the system only cached is not yet written.
//
// Pages already written are handed back to the system as the copy goes
// (writeback is started and finished pages are dropped), so imaging a large
// disk does not fill the page cache with the image.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace imaging {

class ImageOutput {
public:
    // Takes ownership of `fd` (open for writing, positioned anywhere: writes
    // are positioned).
    explicit ImageOutput(int fd);
    virtual ~ImageOutput();
    ImageOutput(const ImageOutput&) = delete;
    ImageOutput& operator=(const ImageOutput&) = delete;

    [[nodiscard]] bool append(const void* data, std::size_t bytes);
    // Cuts the file to `bytes` (at most size()); size() follows.
    [[nodiscard]] bool truncateTo(std::uint64_t bytes);
    // fsync; then the whole file's pages may go.
    [[nodiscard]] bool flush();
    // Closes the descriptor; false when close reports an error.
    bool close();

    std::uint64_t size() const { return m_size; }
    // errno of the last failure (0 when none).
    int error() const { return m_error; }
    QString errorText() const;

protected:
    // One write system call (tests put a failing device in its place).
    virtual ssize_t writeSome(const void* data, std::size_t bytes, off_t offset);

private:
    void releaseWritten();

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_released = 0;   // pages before this offset were handed back
    int m_error = 0;
};

} // namespace imaging
