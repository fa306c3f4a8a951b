// A BlockSource over one file descriptor (regular file or block device).
#pragma once

#include "platform/block_device.h"

namespace platform {

class FileBlockSource final : public BlockSource {
public:
    // Takes ownership of fd. `writable` only for output files.
    FileBlockSource(int fd, QString path, bool isBlockDevice, bool writable);
    ~FileBlockSource() override;

    FileBlockSource(const FileBlockSource&) = delete;
    FileBlockSource& operator=(const FileBlockSource&) = delete;

    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, ReadError* error) override;
    bool writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes, ReadError* error) override;
    // posix_fadvise(POSIX_FADV_DONTNEED) on the range.
    void dropCache(std::uint64_t offset, std::uint64_t bytes) override;
    std::uint64_t sizeBytes() const override;
    QString path() const override { return m_path; }

private:
    int m_fd;
    QString m_path;
    bool m_isBlockDevice;
    bool m_writable;
};

} // namespace platform
