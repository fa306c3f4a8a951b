/*
 * Serves sector reads through one handle per drive, opened on first use and kept in m_open. A
 * small read inside the device goes through piece, which loads aligned blocks into m_pieces, and
 * its bytes are copied out of them. Other reads, and those whose blocks came back incomplete, go
 * to the device as asked through readWhole, which reports failure with a zeroed buffer.
 */
#include "core/device_reader.h"

#include "platform/device_calls.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pieces kept per reader before the oldest go: 16 MiB.
constexpr int kMaxPieces = 64;

} // namespace

DeviceReader::Drive& DeviceReader::drive(DriveId id)
{
    // A failed open leaves an entry with a null source, so the next call for that drive tries
    // again.
    Drive& d = m_open[id];
    if (!d.source) {
        d.source = OpenDriveHandle(id);
        if (d.source) {
            d.device = d.source->path();
            d.size = d.source->sizeBytes();
        }
    }
    return d;
}

bool DeviceReader::readWhole(const Drive& d, std::uint64_t offset, void* buffer, std::size_t bytes)
{
    // The request runs where it may be left to the kernel: into its own buffer.
    struct Request {
        std::vector<char> data;
        bool ok = false;
    };
    auto request = std::make_shared<Request>();
    request->data.resize(bytes);
    // The closure holds its own copies of request and source, so a call still running after this
    // function has returned does not touch the caller's buffer.
    const bool answered = platform::callDeviceInScope(d.device, [request, source = d.source, offset] {
        request->ok = ReadWriteOnHandle(source.get(), static_cast<std::uint32_t>(offset / 512),
                                        static_cast<std::uint32_t>(offset / 512 >> 32), request->data.data(),
                                        static_cast<std::uint32_t>(request->data.size()), 0);
    });
    // ok is looked at only after an answer, since an abandoned call may still be writing it.
    if (answered && request->ok) {
        std::memcpy(buffer, request->data.data(), bytes);
        return true;
    }
    std::memset(buffer, 0, bytes);
    return false;
}

const QByteArray& DeviceReader::piece(DriveId id, Drive& d, std::uint64_t index)
{
    const QPair<DriveId, quint64> key(id, index);
    if (const auto found = m_pieces.constFind(key); found != m_pieces.constEnd())
        return *found;
    // Inserting or clearing ends the life of references returned earlier, which is why read copies
    // pieces into parts.
    if (m_pieces.size() >= kMaxPieces)
        m_pieces.clear();
    QByteArray data;
    const std::uint64_t start = index * kPieceBytes;
    if (start < d.size) {
        // The last piece is shorter: on a 600 KiB device, piece 2 holds 88 KiB.
        data.resize(static_cast<qsizetype>(std::min(kPieceBytes, d.size - start)));
        // A failure is cached as an empty piece, which read takes as incomplete without repeating
        // the large request.
        if (!readWhole(d, start, data.data(), static_cast<std::size_t>(data.size())))
            data.clear();
    }
    return *m_pieces.insert(key, data);
}

bool DeviceReader::read(DriveId id, std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    Drive& d = drive(id);
    if (!d.source)
        return ReadWriteOnHandle(nullptr, static_cast<std::uint32_t>(sector), static_cast<std::uint32_t>(sector >> 32),
                                 buffer, bytes, 0);
    // Zero bytes must leave here, because offset + bytes - 1 below would wrap at offset 0.
    if (bytes == 0 || sector > UINT64_MAX / 512)
        return readWhole(d, sector * 512, buffer, bytes);
    const std::uint64_t offset = sector * 512;
    if (bytes <= kLargestPieceRead && d.size != 0 && offset + bytes <= d.size) {
        const std::uint64_t first = offset / kPieceBytes;
        // 1024 bytes at sector 511 span pieces 0 and 1: the copy loop takes 512 bytes from the end
        // of the first, then 512 from the start of the second.
        const std::uint64_t last = (offset + bytes - 1) / kPieceBytes;
        // At most two pieces: a read is never larger than a piece.
        QByteArray parts[2];
        bool whole = last - first <= 1;
        for (std::uint64_t i = first; i <= last && whole; ++i) {
            parts[i - first] = piece(id, d, i);
            whole = parts[i - first].size() == static_cast<qsizetype>(std::min(kPieceBytes, d.size - i * kPieceBytes));
        }
        if (whole) {
            auto* out = static_cast<char*>(buffer);
            std::uint64_t at = offset;
            while (at < offset + bytes) {
                const std::uint64_t index = at / kPieceBytes;
                const std::uint64_t within = at - index * kPieceBytes;
                const std::uint64_t n = std::min(kPieceBytes - within, offset + bytes - at);
                std::memcpy(out + (at - offset), parts[index - first].constData() + within, n);
                at += n;
            }
            return true;
        }
        // A device that did not answer is not asked again in this scope.
        if (!platform::deviceAnsweringInScope(d.device)) {
            std::memset(buffer, 0, bytes);
            return false;
        }
    }
    return readWhole(d, offset, buffer, bytes);
}

bool DeviceReader::answering(DriveId id)
{
    const Drive& d = drive(id);
    return !d.source || platform::deviceAnsweringInScope(d.device);
}

SectorReader DeviceReader::readerFor(DriveId id)
{
    return [this, id](std::uint64_t sector, void* buffer, std::uint32_t bytes) { return read(id, sector, buffer, bytes); };
}
