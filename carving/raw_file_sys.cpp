#include "carving/raw_file_sys.h"

#include "carving/signature_matcher.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

RawFileSys::RawFileSys()
{
    ResetState();
    sectorUnit = GlobalAppInstance().drives.OpticalImageSource == 1 ? 2048 : 512;
}

RawFileSys::~RawFileSys() = default;

bool RawFileSys::CatalogueRecognises(const std::uint8_t* unit, std::size_t n) const
{
    return drivingMatcher && unit && n != 0 && drivingMatcher->DetectsSignature(unit, n);
}

void RawFileSys::ResetState()
{
    illustratorPdfSize = 0;
    ScanState& scan = GlobalAppInstance().scan;
    scan.NameHint.clear();
    scan.CarvedContainerKind.fill(0);
}

std::uint32_t RawFileSys::ReadU32(const std::uint8_t* p, std::uint8_t bigEndian)
{
    // The hosts are little-endian: big-endian values are swapped.
    return bigEndian ? bytes::be32(p) : bytes::le32(p);
}

std::uint16_t RawFileSys::ReadU16(const std::uint8_t* p, std::uint8_t bigEndian)
{
    return bigEndian ? bytes::be16(p) : bytes::le16(p);
}

bool RawFileSys::CarveFixedSize(CarveResult* result, std::uint32_t maxKb)
{
    result->size = static_cast<std::uint64_t>(maxKb) << 10;
    result->region.offset = 0;
    result->region.length = static_cast<std::uint32_t>(result->size);
    return true;
}

namespace {

// The type ids of the fixed-size rows whose header records the length.
enum RecordedSizeType : std::uint8_t {
    kWebP = 21,
    kSevenZip = 95,
    kCabinet = 175,
    kSqlite = 177,
    kEventLog = 178,
    kOutlookStore = 179,
};

// The length the header `h` (the first 512 bytes of the file) records for
// its type; 0 when it records none that can be trusted.
std::uint64_t recordedLength(std::uint8_t typeId, const std::uint8_t* h)
{
    switch (typeId) {
    case kWebP:   // RIFF: the chunk's length behind its 8-byte head
        if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WEBP", 4) != 0)
            return 0;
        return 8ull + bytes::le32(h + 4);
    case kSevenZip: {   // the start header names where the next header lies and how long it is
        const std::uint64_t offset = bytes::le64(h + 12);
        const std::uint64_t length = bytes::le64(h + 20);
        if (offset > limits::kMaxCarveWalkBytes || length == 0 || length > limits::kMaxCarveWalkBytes)
            return 0;
        return 32 + offset + length;
    }
    case kCabinet:   // cbCabinet
        return bytes::le32(h + 8);
    case kSqlite: {   // page size x page count, valid while the two change counters agree
        const std::uint32_t pageSize = bytes::be16(h + 16) == 1 ? 65536u : bytes::be16(h + 16);
        const std::uint32_t pages = bytes::be32(h + 28);
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || pages == 0 ||
            bytes::be32(h + 24) != bytes::be32(h + 92))
            return 0;
        return static_cast<std::uint64_t>(pageSize) * pages;
    }
    case kEventLog: {   // the file header block, then the chunks it counts
        const std::uint16_t headerBlock = bytes::le16(h + 40);
        const std::uint16_t chunks = bytes::le16(h + 42);
        if (headerBlock != 4096 || chunks == 0)
            return 0;
        return 4096ull + 65536ull * chunks;
    }
    case kOutlookStore: {   // ibFileEof of the header's root structure
        const std::uint16_t version = bytes::le16(h + 10);
        if (version == 14 || version == 15)
            return bytes::le32(h + 168 + 4);
        if (version >= 23)
            return bytes::le64(h + 180 + 4);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

bool RawFileSys::CarveRecordedSize(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                   std::uint32_t sectorHigh, std::uint8_t typeId, std::uint32_t maxKb)
{
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    std::uint64_t length = 0;
    if (win.load(0, limits::kSectorSize) && win.has(0, limits::kSectorSize))
        length = recordedLength(typeId, win.data());
    if (length == 0 || length > limits::kMaxCarveWalkBytes)
        return CarveFixedSize(result, maxKb);
    result->size = length;
    result->region.offset = 0;
    result->region.length = static_cast<std::uint32_t>(length);
    return true;
}

namespace {

struct HeldSectors {
    const std::uint8_t* data = nullptr;
    DriveId drive = 0;
    std::uint64_t first = 0;
    std::uint64_t sectors = 0;
    const std::uint8_t* following = nullptr;   // the sectors from first + sectors on
    std::uint64_t followingSectors = 0;
};

thread_local HeldSectors t_held;

} // namespace

void HoldScannedSectors(DriveId drive, std::uint64_t firstSector, const std::uint8_t* data, std::uint64_t bytes,
                        const std::uint8_t* following, std::uint64_t followingBytes)
{
    const std::uint64_t sectors = data ? bytes / limits::kSectorSize : 0;
    t_held = HeldSectors{data, drive, firstSector, sectors, sectors != 0 ? following : nullptr,
                         sectors != 0 && following ? followingBytes / limits::kSectorSize : 0};
}

void ReleaseScannedSectors()
{
    t_held = HeldSectors{};
}

CarveWindow::CarveWindow(DriveId drive, std::uint64_t startSector) : m_drive(drive), m_startSector(startSector) {}

bool CarveWindow::load(std::uint64_t fileOffset, std::uint32_t bytes)
{
    constexpr std::uint32_t kSector = limits::kSectorSize;
    bytes = std::min(bytes, limits::kMaxCarveWindowBytes);
    bytes = (bytes + kSector - 1) / kSector * kSector;
    m_base = fileOffset / kSector * kSector;
    m_valid = 0;
    m_complete = false;
    const std::uint64_t rel = fileOffset / kSector;
    if (rel > UINT64_MAX - m_startSector)
        return false;
    const std::uint64_t sector = m_startSector + rel;
    if (m_capacity < bytes) {
        m_buffer.reset(new std::uint8_t[bytes]);
        m_capacity = bytes;
    }
    // Nothing past the drive's last sector is asked for: a file carved near
    // the end gets what there is, and no read runs into the end, which would
    // count as an unreadable area of the drive.
    if (m_driveSectors == 0) {
        GetDriveSectorCount(m_drive, m_driveSectors);
        if (m_driveSectors == 0)
            m_driveSectors = UINT64_MAX;
    }
    const std::uint32_t asked = bytes;
    if (sector >= m_driveSectors)
        bytes = 0;
    else if (m_driveSectors - sector < bytes / kSector)
        bytes = static_cast<std::uint32_t>(m_driveSectors - sector) * kSector;
    if (bytes < asked)
        std::fill(m_buffer.get() + bytes, m_buffer.get() + asked, 0);
    if (bytes == 0)
        return false;
    // What the scan loop holds comes from there; the rest from the drive.
    std::uint32_t held = 0;
    const HeldSectors& h = t_held;
    if (h.sectors != 0 && h.drive == m_drive && sector >= h.first) {
        // The held buffers follow each other on the drive: take what lies in
        // the first, then what lies in the one after it.
        const std::uint64_t at = sector - h.first;
        if (at < h.sectors) {
            held = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, (h.sectors - at) * kSector));
            std::memcpy(m_buffer.get(), h.data + at * kSector, held);
        }
        const std::uint64_t next = at + held / kSector;
        if (held < bytes && next >= h.sectors && next - h.sectors < h.followingSectors) {
            const std::uint64_t in = next - h.sectors;
            const std::uint32_t more = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(bytes - held, (h.followingSectors - in) * kSector));
            std::memcpy(m_buffer.get() + held, h.following + in * kSector, more);
            held += more;
        }
    }
    if (held == bytes || ReadSectors(m_drive, sector + held / kSector, m_buffer.get() + held, bytes - held)) {
        m_valid = bytes;
        m_complete = bytes == asked;
        return true;
    }
    // Keep the sectors before the first one that cannot be read.
    m_valid = held;
    for (std::uint32_t done = held; done < bytes; done += kSector) {
        if (sector + done / kSector < sector ||
            !ReadSectors(m_drive, sector + done / kSector, m_buffer.get() + done, kSector))
            break;
        m_valid = done + kSector;
    }
    std::fill(m_buffer.get() + m_valid, m_buffer.get() + bytes, 0);
    return m_valid > 0;
}

bool CarveWindow::matches(std::uint64_t i, const char* text, std::uint32_t n) const
{
    return has(i, n) && std::memcmp(m_buffer.get() + i, text, n) == 0;
}

bool CarveStopRequested()
{
    return GlobalAppInstance().scan.StopRequested.load(std::memory_order_relaxed) != 0;
}

void FinishNameHint(QString& hint, std::uint64_t width, std::uint64_t height, std::uint64_t startSector)
{
    if (width != 0 && height != 0 && width < 10000 && height < 10000) {
        if (!hint.isEmpty())
            hint.append(QLatin1Char('-'));
        hint.append(QStringLiteral("%1x%2").arg(width).arg(height));
    }
    if (!hint.isEmpty())
        hint.append(QLatin1Char('-')).append(QString::number(startSector));
}
