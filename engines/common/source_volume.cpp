/*
 * Reads sectors of a volume's source, either a drive or a disk-image file, as ImageSource says at
 * each read. The reads go by DriveNumber, ImageSource and SourceName, which AttachNode fills in,
 * so these must be set first. ReadSourceSectors is the one read beneath the quiet, retrying and
 * repeated reads and the probe in MissingVolumeEnd. Its sector numbers are absolute on the source:
 * nothing here adds VolumeStartSector to them.
 */
#include "engines/common/source_volume.h"

#include "core/limits.h"
#include "core/unreadable_ranges.h"
#include "engines/common/scan_engine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kSectorBytes = 512;
constexpr qsizetype kImagePathUnits = 260;

} // namespace

bool SourceVolume::IsWholeDiskKind(std::uint8_t kind)
{
    // A kind not listed here counts as holding a volume, so a new whole-disk kind has to be added;
    // until then only the null check on the node's volume makes AttachNode refuse it.
    switch (kind) {
    case kFixedDisk: case kRemovableDisk: case kOpticalDrive: case kImageFixedDisk: case kImageOptical:
    case kImageRemovableDisk: case kRaidDisk: case kReaderDisk20:
        return true;
    default:
        return false;
    }
}

bool SourceVolume::ReadsNodeKind(std::uint8_t) const
{
    return true;
}

bool SourceVolume::AttachNode(const DriveListNode& node, bool imageSource)
{
    if (IsWholeDiskKind(node.kind) || !node.volume || !ReadsNodeKind(node.kind))
        return false;
    const VolumeRecord& v = *node.volume;
    VolumeStartSector = node.kind == kImageVolume ? 0 : v.startSector;
    VolumeSectorCount = v.sectorCount;
    VolumeEndSector = v.endSector;
    if (node.kind != kImageInnerVolume)
        DriveNumber = v.diskId;
    ImageSource = imageSource ? 1 : 0;
    SourceName = node.imagePath.left(kImagePathUnits);
    return true;
}

platform::BlockSourcePtr SourceVolume::imageSource()
{
    std::lock_guard lock(m_imageMutex);
    // After a failed open m_image stays null, so the next call tries again. A changed SourceName
    // replaces the image, while a caller that holds the old pointer goes on reading the old one.
    if (!m_image || m_imagePath != SourceName) {
        m_image = platform::blockDevices().openPath(SourceName);
        m_imagePath = SourceName;
    }
    return m_image;
}

void SourceVolume::ReleaseImage()
{
    std::lock_guard lock(m_imageMutex);
    m_image.reset();
    m_imagePath.clear();
}

bool SourceVolume::ReadImageSectors(std::uint64_t sector, void* buffer, std::uint32_t count)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kSectorBytes;
    // The count is widened before it is multiplied, so `bytes` cannot wrap. The second test keeps
    // the byte offset from wrapping: the last sector allowed is 2^55 - 1.
    if (bytes > limits::kMaxTransferBytes || sector > UINT64_MAX / kSectorBytes) {
        std::memset(buffer, 0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, limits::kMaxTransferBytes)));
        return false;
    }
    const platform::BlockSourcePtr source = imageSource();
    if (!source) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    // A read that ends past the image fails (zero-filled) instead of
    // leaving the previous buffer contents to be taken for data. The
    // failure is noted as the sector entry point notes its own, so that a
    // read with retry records the reason the image gave.
    platform::ReadError error = platform::ReadError::Io;
    // `error` starts as Io, so a source that fails without giving a reason is still noted with
    // one.
    if (source->readAt(sector * kSectorBytes, buffer, static_cast<std::size_t>(bytes), &error))
        return true;
    NoteFailedRead(sector, bytes, error);
    return false;
}

bool SourceVolume::ReadSourceSectors(std::uint64_t sector, void* buffer, std::uint32_t count, DeviceHandle handle)
{
    if (ImageSource)
        return ReadImageSectors(sector, buffer, count);
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kSectorBytes;
    // The size is checked as a 64-bit product because the call below takes 32 bits: 8388608
    // sectors make 4 GiB, which the cast would turn into 0.
    if (bytes > limits::kMaxTransferBytes) {
        std::memset(buffer, 0, static_cast<std::size_t>(limits::kMaxTransferBytes));
        return false;
    }
    return ::ReadSectors(DriveNumber, sector, buffer, static_cast<std::uint32_t>(bytes), handle);
}

bool SourceVolume::TryReadSourceSectors(std::uint64_t sector, void* buffer, std::uint32_t count, DeviceHandle handle)
{
    // This has to be a named local that lives until the return; an unnamed temporary would end
    // before the read began.
    const UnreadableRangeScope quiet(nullptr);
    return ReadSourceSectors(sector, buffer, count, handle);
}

std::uint32_t SourceVolume::ReadSourceRetrying(std::uint64_t sector, void* buffer, std::uint32_t count,
                                               DeviceHandle handle)
{
    // ReadRetrying counts in bytes and the source read in sectors, so the lambda converts back: 8
    // sectors go in as 4096 bytes, and a single-sector retry arrives as 512 and becomes 1. The
    // product is 32 bits wide, so `count` must stay below 8388608.
    return ReadRetrying(
        [this, handle](std::uint64_t at, void* into, std::uint32_t bytes) {
            return ReadSourceSectors(at, into, bytes / static_cast<std::uint32_t>(kSectorBytes), handle);
        },
        sector, buffer, count * static_cast<std::uint32_t>(kSectorBytes));
}

std::uint32_t SourceVolume::ReadSourceRetrying(std::uint64_t sector, void* buffer, std::uint32_t count, RetryMap& map,
                                               DeviceHandle handle)
{
    // Every sector counts as unreadable until a read gave it.
    map.bad.assign(count, 1);
    // A read of no sectors is whole; any other starts as not whole until the first try succeeds.
    map.whole = count == 0;
    bool first = true;
    return ReadRetrying(
        [&](std::uint64_t at, void* into, std::uint32_t bytes) {
            const std::uint32_t n = bytes / static_cast<std::uint32_t>(kSectorBytes);
            const bool ok = ReadSourceSectors(at, into, n, handle);
            if (ok) {
                // For 8 sectors from 100 whose first try fails, a later read of sector 103 clears
                // bad[3]. By then `first` is false, so `whole` stays false even if every single
                // sector succeeds.
                std::fill_n(map.bad.begin() + static_cast<std::ptrdiff_t>(at - sector), n, std::uint8_t{0});
                map.whole = first;
            }
            first = false;
            return ok;
        },
        sector, buffer, count * static_cast<std::uint32_t>(kSectorBytes));
}

bool SourceVolume::ReadSourceAttempts(std::uint64_t sector, void* buffer, std::uint32_t count, int attempts)
{
    // With `attempts` at 0 or less nothing is read, the buffer keeps its contents and the result
    // is false.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0 && ScanEngine::StopRequested())
            return false;
        if (ReadSourceSectors(sector, buffer, count))
            return true;
    }
    return false;
}

std::uint64_t SourceVolume::SourceSectorCount()
{
    std::uint64_t sectors = 0;
    if (ImageSource) {
        // A partial last sector is dropped: 1300 bytes count as 2 sectors. An image that cannot be
        // opened leaves 0, which MissingVolumeEnd takes as an unknown size.
        if (const platform::BlockSourcePtr image = imageSource())
            sectors = image->sizeBytes() / kSectorBytes;
    } else {
        GetDriveSectorCount(DriveNumber, sectors);
    }
    return sectors;
}

std::optional<SourceVolume::MissingEnd> SourceVolume::MissingVolumeEnd(std::uint64_t volumeEnd)
{
    const std::uint64_t sourceEnd = SourceSectorCount();
    if (sourceEnd == 0 || sourceEnd >= volumeEnd)
        return std::nullopt;
    // The reason is the one the source gives for its first missing sector.
    UnreadableRanges probe;
    std::uint8_t sector[kSectorBytes];
    {
        // The probe's failure goes to this local record, so the question alone adds nothing to the
        // scan's own.
        const UnreadableRangeScope scope(&probe);
        // With a size of 1500 and a volume end of 2000, sector 1500 is tried. If it reads, the
        // reported size was too small and no end is claimed.
        if (ReadSourceSectors(sourceEnd, sector, 1))
            return std::nullopt;
    }
    MissingEnd missing;
    missing.start = sourceEnd;
    if (!probe.empty())
        missing.reason = probe.ranges().front().reason;
    return missing;
}
