#include "carving/carve_scan.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {
// Scans read 64 KiB at a time: a scan that finds its marker early, or a
// candidate near the end of its source, reads little more than it needs.
constexpr std::uint64_t kScanWindowBytes = 64 * 1024;
static_assert(kScanWindowBytes <= limits::kMaxCarveWindowBytes);
} // namespace

CarveScan::CarveScan(DriveId drive, std::uint64_t startSector, std::uint64_t from, std::uint64_t length)
    : m_window(drive, startSector), m_from(from), m_end(length > UINT64_MAX - from ? UINT64_MAX : from + length)
{
}

bool CarveScan::load(std::uint64_t pos)
{
    const std::uint64_t base = pos / limits::kSectorSize * limits::kSectorSize;
    const std::uint64_t want = std::min<std::uint64_t>(m_end - base, kScanWindowBytes);
    const bool any = m_window.load(pos, static_cast<std::uint32_t>(want));
    if (!m_window.complete()) {
        // Nothing past the first unreadable sector belongs to the read.
        const std::uint64_t readEnd = m_window.base() + m_window.size();
        m_end = std::min(m_end, std::max(readEnd, m_from));
    }
    return any;
}

bool CarveScan::readable()
{
    return has(m_from, 1);
}

bool CarveScan::has(std::uint64_t pos, std::uint64_t n)
{
    if (pos < m_from || pos > m_end || n > m_end - pos)
        return false;
    const std::uint64_t base = m_window.base();
    if (m_window.size() != 0 && pos >= base && m_window.has(pos - base, n))
        return true;
    if (n > kScanWindowBytes / 2 || !load(pos))
        return false;
    // The load may have moved the end before pos + n.
    return pos <= m_end && n <= m_end - pos && m_window.has(pos - m_window.base(), n);
}

bool CarveScan::matches(std::uint64_t pos, const char* text, std::uint32_t n)
{
    return has(pos, n) && bytesAre(m_window.data() + (pos - m_window.base()), text, n);
}

std::uint8_t CarveScan::at(std::uint64_t pos)
{
    return has(pos, 1) ? m_window.data()[pos - m_window.base()] : 0;
}

QByteArray CarveScan::bytes(std::uint64_t pos, std::uint64_t n)
{
    QByteArray out;
    while (n > 0 && has(pos, 1)) {
        const std::uint64_t i = pos - m_window.base();
        const std::uint64_t take = std::min<std::uint64_t>({n, m_window.size() - i, m_end - pos});
        out.append(reinterpret_cast<const char*>(m_window.data() + i), static_cast<qsizetype>(take));
        pos += take;
        n -= take;
    }
    return out;
}

std::uint64_t CarveScan::find(std::uint64_t pos, const char* text, std::uint32_t n)
{
    if (n == 0)
        return UINT64_MAX;
    const auto first = static_cast<unsigned char>(text[0]);
    while (has(pos, n)) {
        if (CarveStopRequested())
            return UINT64_MAX;
        // Search the rest of this window with memchr on the first byte.
        const std::uint64_t i = pos - m_window.base();
        const std::uint64_t inWindow = std::min<std::uint64_t>(m_window.size(), m_end - m_window.base());
        const std::uint8_t* data = m_window.data();
        const std::uint64_t last = inWindow - n;   // last index where the text fits in the window
        std::uint64_t k = i;
        while (k <= last) {
            const void* hit = std::memchr(data + k, first, static_cast<std::size_t>(last - k + 1));
            if (!hit)
                break;
            k = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - data);
            if (bytesAre(data + k, text, n))
                return m_window.base() + k;
            ++k;
        }
        // Go on from the first position the window could not test.
        pos = m_window.base() + last + 1;
    }
    return UINT64_MAX;
}
