#include "carving/raw_file_sys.h"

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
    if (ReadSectors(m_drive, sector, m_buffer.get(), bytes)) {
        m_valid = bytes;
        m_complete = true;
        return true;
    }
    // Keep the sectors before the first one that cannot be read.
    for (std::uint32_t done = 0; done < bytes; done += kSector) {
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
