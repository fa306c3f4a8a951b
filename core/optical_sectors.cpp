/*
 * Reads optical disc sectors through MMC commands, the block layer or an image file, and packs
 * their payloads one after another into the caller's buffer. A disc read of user data or raw
 * sectors starts as a single command; when that fails it may go to the block layer and then sector
 * by sector, so that one bad sector does not cost its neighbours. The readers share the drive
 * method, the image settings and the per-sector status, which a later read overwrites. The free
 * functions at the end work on plain buffers and numbers: they unpack embedded UDF data, list a
 * file's sectors and build a WAV header.
 */
#include "core/optical_sectors.h"

#include "core/optical_drives.h"
#include "platform/mmc_commands.h"
#include "platform/mmc_device.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace optical {

namespace mmc = platform::mmc;

// Formats 2, 60 and 255 all reserve the Form 2 size, because the sector's own header may turn out
// to deliver 2,324 bytes whatever was asked.
std::uint32_t bufferUnit(std::uint8_t format)
{
    switch (format) {
    case 0:
        return kRawSector;
    case 1:
        return kUserSector;
    default:
        return kForm2Sector;
    }
}

SectorPayload payloadOf(const std::uint8_t* raw, std::uint8_t format)
{
    // Byte 15 is the mode byte, after 12 sync bytes and a 3-byte address. In Mode 2 an 8-byte
    // subheader follows at byte 16, which is why the data starts at 24; bit 0x20 of its byte 18
    // marks Form 2.
    switch (raw[15]) {
    case 1:
        return {16, kUserSector};
    case 2:
        return {24, (raw[18] & 0x20) ? kForm2Sector : kUserSector};
    default:
        return {24, format == 60 ? kForm2Sector : kUserSector};
    }
}

OpticalSectorReader::OpticalSectorReader(platform::MmcDevice* device, std::uint8_t driveReadMethod)
    : m_device(device), m_driveMethod(driveReadMethod), m_timeoutMs(platform::mmcTimeouts().readMs)
{
}

// Applying this twice gives the same result as once, so ReadOpticalSectors can hand the caller's
// original method on to the one-by-one reader.
std::uint8_t OpticalSectorReader::methodFor(std::uint8_t callerMethod) const
{
    return m_driveMethod == 1 ? callerMethod : m_driveMethod;
}

bool OpticalSectorReader::readCommand(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                      std::uint8_t format, std::uint8_t m, std::uint32_t& delivered,
                                      bool& mayFallBack)
{
    // Both outputs are set before the argument check, so a rejected call reports no bytes and does
    // not send the caller to the block layer.
    delivered = 0;
    mayFallBack = false;
    if (!m_device || count == 0 || count > kMaxSectorsPerCommand)
        return false;
    // READ CD is used only when raw sectors are needed. Format 1, or a method other than 1, takes
    // READ(10) and delivers 2,048 bytes per sector whatever the format says.
    const bool readCd = m == 1 && format != 1;
    const std::uint32_t unit = readCd ? kRawSector : kUserSector;
    const std::size_t bytes = std::size_t(count) * unit;
    // User data goes straight into the caller's buffer (every path that
    // fails writes that buffer again); whole raw sectors land in a buffer
    // kept from read to read and are cut from there. Neither is cleared
    // first: a command that does not transfer every byte is a failure.
    std::uint8_t* data = buffer;
    platform::MmcOutcome o;
    if (readCd) {
        // The buffer grows but never shrinks, up to 50 × 2,352 = 117,600 bytes. Its address is
        // taken after the resize, which may move the storage.
        if (m_rawSectors.size() < bytes)
            m_rawSectors.resize(bytes);
        data = m_rawSectors.data();
        const auto cdb = mmc::readCd(lba, count);
        o = m_device->execute(cdb, platform::MmcDirection::FromDevice, data, bytes, m_timeoutMs);
    } else {
        const auto cdb = mmc::read10(lba, std::uint16_t(count));
        o = m_device->execute(cdb, platform::MmcDirection::FromDevice, data, bytes, m_timeoutMs);
    }
    if (!o.ok || o.transferred != bytes) {
        // A refused command (no READ CD on this drive or medium) may be
        // served by the block layer; an unreadable sector will not be.
        const auto cls = mmc::classifySense(o.sense);
        mayFallBack = o.ioError != EIO && cls != mmc::SenseClass::MediumError
                      && cls != mmc::SenseClass::HardwareError && cls != mmc::SenseClass::NotReady;
        return false;
    }
    if (!readCd) {
        delivered = std::uint32_t(bytes);
        return true;
    }
    if (format == 0) {
        std::memcpy(buffer, data, bytes);
        delivered = std::uint32_t(bytes);
        return true;
    }
    // Payloads are packed without gaps, so a sector's position depends on the sizes before it. A
    // Form 1 sector followed by a Form 2 sector gives 2,048 + 2,324 = 4,372 bytes, with the second
    // starting at 2,048.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* raw = data + std::size_t(i) * kRawSector;
        const SectorPayload p = payloadOf(raw, format);
        std::memcpy(buffer + delivered, raw + p.offset, p.size);
        delivered += p.size;
    }
    return true;
}

bool OpticalSectorReader::readOne(std::uint32_t lba, std::uint8_t* buffer, std::uint8_t format, std::uint8_t m,
                                  std::uint32_t& delivered)
{
    bool mayFallBack = false;
    if (readCommand(lba, 1, buffer, format, m, delivered, mayFallBack))
        return true;
    // The block layer is asked for 2,048-byte user data, so it can stand in for format 1 only. The
    // byte offset is computed in 64 bits: sector 2,097,152 already lies at 4 GiB.
    if (format == 1 && mayFallBack && m_device
        && m_device->readCooked(std::uint64_t(lba) * kUserSector, buffer, kUserSector)) {
        delivered = kUserSector;
        return true;
    }
    return false;
}

bool OpticalSectorReader::ReadOpticalSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                             std::uint8_t format, std::uint8_t method)
{
    if (count > kMaxSectorsPerCommand)
        return ReadOpticalSectorsOneByOne(lba, count, buffer, format, method);
    // Status and size are reset before the early return, so a zero count leaves an empty status
    // and size 0. It succeeds here, while the other readers return false for it.
    m_status.assign(count, false);
    OpticalSectorSize = 0;
    if (count == 0)
        return true;
    const std::uint8_t m = methodFor(method);
    std::uint32_t delivered = 0;
    bool mayFallBack = false;
    if (readCommand(lba, count, buffer, format, m, delivered, mayFallBack)) {
        m_status.assign(count, true);
        OpticalSectorSize = delivered;
        return true;
    }
    if (format == 1 && mayFallBack && m_device
        && m_device->readCooked(std::uint64_t(lba) * kUserSector, buffer, std::size_t(count) * kUserSector)) {
        m_status.assign(count, true);
        OpticalSectorSize = count * kUserSector;
        return true;
    }
    if (count > 1)   // keep what can be read; mark only the sectors that fail
        return ReadOpticalSectorsOneByOne(lba, count, buffer, format, method);
    // Only a single-sector request gets this far. Its buffer is zeroed for the full format unit,
    // while OpticalSectorSize stays 0.
    std::memset(buffer, 0, bufferUnit(format));
    return false;
}

bool OpticalSectorReader::ReadOpticalSectorsOneByOne(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                                     std::uint8_t format, std::uint8_t method)
{
    m_status.assign(count, false);
    const std::uint8_t m = methodFor(method);
    std::uint32_t offset = 0;
    bool all = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The 32-bit sum wraps to a smaller number past 0xFFFFFFFF. Without this stop the loop
        // would go on reading from sector 0.
        if (lba + i < lba)   // past the last addressable sector
            break;
        std::uint32_t delivered = 0;
        if (readOne(lba + i, buffer + offset, format, m, delivered)) {
            m_status[i] = true;
            offset += delivered;
            continue;
        }
        all = false;
        // A failed sector has no header to consult, so its zeroed gap takes the format's nominal
        // size: 2,324 bytes for format 60, but 2,048 for formats 2 and 255. Later payloads follow
        // that gap.
        const std::uint32_t unit = format == 0 ? kRawSector : format == 60 ? kForm2Sector : kUserSector;
        std::memset(buffer + offset, 0, unit);
        offset += unit;
    }
    OpticalSectorSize = offset;
    // Stopping at the address limit leaves `all` true, so the last status is checked too: from
    // 0xFFFFFFFF with count 2, the second sector is never tried and the result is false. The count
    // test comes first because back() needs a non-empty vector.
    return all && count > 0 && m_status.back();
}

bool OpticalSectorReader::ReadOpticalSectorsFile(std::uint32_t lba, std::uint32_t count, std::uint8_t* out,
                                                 std::uint8_t format, std::uint8_t method, QFile* file)
{
    m_status.assign(count, false);
    OpticalSectorSize = 0;
    const std::uint8_t m = methodFor(method);
    // `unit` is the sector size inside the image, `copy` the bytes delivered and `from` where they
    // start. Format 1 with method 1 at sector 10 seeks to 23,520, reads 2,352 bytes and delivers
    // 2,048 of them.
    std::uint32_t unit = kRawSector, copy = kRawSector, from = 0;
    switch (format) {
    case 0:
        break;
    case 1:
        if (m == 1) {
            copy = kUserSector;
            from = 16;
        } else {
            unit = copy = kUserSector;
        }
        break;
    case 60:
        copy = kForm2Sector;
        from = 24;
        break;
    default:
        copy = kUserSector;
        from = 24;
        break;
    }
    // A copied image holds bare user data, so this must come after the format switch and override
    // whatever it chose.
    if (m_imageCopied) {
        unit = copy = kUserSector;
        from = 0;
    }
    // Declared at function level because `file` may point to it until the return, when its
    // destructor closes it. A file passed in by the caller stays open, with its position moved.
    QFile own;
    if (!file) {
        own.setFileName(m_imagePath);
        if (m_imagePath.isEmpty() || !own.open(QIODevice::ReadOnly))
            return false;
        file = &own;
    }
    std::vector<std::uint8_t> sector(unit);
    std::uint32_t offset = 0;
    bool all = count > 0;
    for (std::uint32_t e = 0; e < count; ++e) {
        const qint64 at = qint64((std::uint64_t(lba) + e) * unit);
        bool read = false;
        // One retry per sector. A short read, as at the end of the image, counts as a failure.
        for (int attempt = 0; attempt < 2 && !read; ++attempt)
            read = file->seek(at) && file->read(reinterpret_cast<char*>(sector.data()), unit) == qint64(unit);
        std::uint32_t size = copy, start = from;
        // The header is consulted only after a good read of a raw sector; a failed one keeps the
        // format's nominal size for its zeros. Format 1 always delivers 2,048 bytes and lets the
        // mode byte move just the start.
        if (read && !m_imageCopied && unit == kRawSector && format != 0) {
            if (format == 1) {
                start = sector[15] == 2 ? 24 : 16;
            } else {
                const SectorPayload p = payloadOf(sector.data(), format);
                start = p.offset;
                size = p.size;
            }
        }
        if (!read) {
            all = false;
            std::memset(out + offset, 0, size);
        } else {
            std::memcpy(out + offset, sector.data() + start, size);
            m_status[e] = true;
        }
        offset += size;
    }
    OpticalSectorSize = offset;
    return all;
}

bool OpticalSectorReader::ReadRawAudioSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)
{
    m_status.assign(count, false);
    if (!m_device)
        return false;
    bool all = true;
    auto one = [&](std::uint32_t first, std::uint32_t n) {
        const auto cdb = mmc::readCdAudio(first, n);
        const std::size_t bytes = std::size_t(n) * kRawSector;
        const auto o = m_device->execute(cdb, platform::MmcDirection::FromDevice,
                                         buffer + std::size_t(first - lba) * kRawSector, bytes, m_timeoutMs);
        return o.ok && o.transferred == bytes;
    };
    // Requests are split into commands of at most 50 sectors: 120 becomes 50, 50 and 20. When a
    // command fails, its sectors are read again singly and only those that fail again are zeroed.
    // Every frame is 2,352 bytes, so sector i stays at i × 2,352 even after a failure.
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, kMaxSectorsPerCommand);
        if (one(lba + done, n)) {
            std::fill(m_status.begin() + done, m_status.begin() + done + n, true);
        } else {
            for (std::uint32_t i = done; i < done + n; ++i) {
                if (one(lba + i, 1)) {
                    m_status[i] = true;
                } else {
                    all = false;
                    std::memset(buffer + std::size_t(i) * kRawSector, 0, kRawSector);
                }
            }
        }
        done += n;
    }
    return all && count > 0;
}

bool OpticalSectorReader::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                      std::uint8_t embedded, std::uint8_t attributes, std::uint8_t format,
                                      bool readThroughFile)
{
    // Raw formats exist only on CD, so any other drive method forces user data.
    const std::uint8_t f = m_driveMethod == 1 ? format : 1;
    bool ok;
    // Method 2 makes a format 1 image read use 2,048-byte sectors, even when the drive's own
    // method is 1.
    if (readThroughFile)
        ok = (attributes & 0x40) ? false : ReadOpticalSectorsFile(lba, count, buffer, f, 2);
    else if (attributes & 0x40)
        ok = ReadRawAudioSectors(lba, count, buffer);
    else
        ok = ReadOpticalSectors(lba, count, buffer, f, m_driveMethod);
    // Only the first sector of the buffer is unpacked. The count test matters because a
    // zero-sector read can succeed without filling the buffer.
    if (embedded && ok && count > 0)
        MoveEmbeddedUdfData(buffer, kUserSector);
    return ok;
}

std::uint32_t MoveEmbeddedUdfData(std::uint8_t* sector, std::uint32_t sectorBytes)
{
    // 216 is the end of the larger fixed part, so the field reads below stay inside the sector and
    // the subtraction for `limit` cannot go negative.
    if (sectorBytes < 216)
        return 0;
    auto le16 = [&](std::uint32_t at) { return std::uint32_t(sector[at] | (sector[at + 1] << 8)); };
    auto le32 = [&](std::uint32_t at) { return le16(at) | (le16(at + 2) << 16); };
    const std::uint32_t tag = le16(0);
    std::uint32_t lengths, area;
    if (tag == 261) {
        lengths = 168;
        area = 176;
    } else if (tag == 266) {
        lengths = 208;
        area = 216;
    } else {
        return 0;
    }
    if (sector[27] != 5)   // not a regular file
        return 0;
    // Oversized extended attributes reject the sector, while an oversized data length is merely
    // clipped. For tag 261 in 2,048 bytes the limit is 1,872; with 100 bytes of attributes and a
    // claimed length of 5,000, 1,772 bytes are moved.
    const std::uint32_t limit = std::min<std::uint32_t>(sectorBytes, kUserSector) - area;
    const std::uint32_t lEa = le32(lengths);
    if (lEa > limit)
        return 0;
    const std::uint32_t lAd = std::min(le32(lengths + 4), limit - lEa);
    // Source and destination can overlap, hence memmove. Bytes after the moved data keep their old
    // content.
    std::memmove(sector, sector + area + lEa, lAd);
    return lAd;
}

std::vector<std::uint32_t> BuildSectorList(std::uint32_t start, std::uint64_t size, bool multiExtent,
                                           std::uint8_t attributes, const std::vector<UdfFileExtents>& extents,
                                           std::uint32_t packetFactor)
{
    const std::uint64_t unit = (attributes & 0x40) ? kRawSector : kUserSector;
    const std::uint64_t p = std::max<std::uint32_t>(packetFactor, 1);
    const std::uint64_t step = p * unit;
    // Every entry names a distinct 32-bit sector: no list is longer than the
    // sector space after `start`.
    const std::uint64_t n = std::min<std::uint64_t>(((size + unit - 1) / unit + p - 1) / p,
                                                    0x100000000ull - start);
    std::vector<std::uint32_t> list;
    if (multiExtent) {
        // Matching records are appended in the order given, and no match yields an empty list.
        for (const auto& record : extents) {
            if (record.FileKey != start)
                continue;
            const std::size_t runs = std::min(record.StartSectors.size(), record.Lengths.size());
            for (std::size_t r = 0; r < runs && list.size() < n; ++r) {
                // Each run is rounded up on its own, so a partly filled last sector still gets an
                // entry; `n` caps the total over all runs.
                const std::uint64_t entries = (std::uint64_t(record.Lengths[r]) + step - 1) / step;
                for (std::uint64_t k = 0; k < entries && list.size() < n; ++k) {
                    if (record.StartSectors[r] + k > 0xFFFFFFFFull)
                        break;
                    list.push_back(std::uint32_t(record.StartSectors[r] + k));
                }
            }
        }
        return list;
    }
    list.reserve(std::size_t(n));
    for (std::uint64_t k = 0; k < n; ++k)
        list.push_back(std::uint32_t(start + k));
    return list;
}

std::array<std::uint8_t, 44> MakeWavHeader(std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                                           std::uint16_t channels, std::uint32_t dataSize)
{
    std::array<std::uint8_t, 44> h{};
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        h[at] = std::uint8_t(v);
        h[at + 1] = std::uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 44 - 8 = 36 bytes of header plus the
    // data.
    put32(4, dataSize + 36);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    put32(16, 16);
    put16(20, 1);
    put16(22, channels);
    put32(24, sampleRate);
    // Bytes per second: 44,100 × 2 × 16 / 8 = 176,400. The product is formed in 64 bits because it
    // can exceed 32 before the division.
    put32(28, std::uint32_t(std::uint64_t(sampleRate) * channels * bitsPerSample / 8));
    put16(32, std::uint32_t(channels) * bitsPerSample / 8);
    put16(34, bitsPerSample);
    std::memcpy(&h[36], "data", 4);
    put32(40, dataSize);
    return h;
}

} // namespace optical
