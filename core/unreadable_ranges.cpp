#include "core/unreadable_ranges.h"

#include "core/global_app.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace {

thread_local UnreadableRanges* t_record = nullptr;
// The reason of the calling thread's last failed read through the entry point.
thread_local platform::ReadError t_lastFailure = platform::ReadError::None;

std::uint64_t saturatedEnd(std::uint64_t start, std::uint64_t length)
{
    return length > UINT64_MAX - start ? UINT64_MAX : start + length;
}

} // namespace

UnreadableRanges::UnreadableRanges(const UnreadableRanges& other)
{
    std::lock_guard lock(other.m_mutex);
    m_spans = other.m_spans;
    m_sectors = other.m_sectors;
    m_omittedRanges = other.m_omittedRanges;
}

UnreadableRanges& UnreadableRanges::operator=(const UnreadableRanges& other)
{
    if (this == &other)
        return *this;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_spans = other.m_spans;
    m_sectors = other.m_sectors;
    m_omittedRanges = other.m_omittedRanges;
    return *this;
}

void UnreadableRanges::insertLocked(std::uint64_t start, std::uint64_t end, platform::ReadError reason)
{
    // [start, end) touches no recorded sector; it joins neighbours of its
    // reason that end where it starts or start where it ends.
    auto next = m_spans.lower_bound(start);
    bool joined = false;
    if (next != m_spans.begin()) {
        auto prev = std::prev(next);
        if (prev->second.end == start && prev->second.reason == reason) {
            prev->second.end = end;
            joined = true;
            if (next != m_spans.end() && next->first == end && next->second.reason == reason) {
                prev->second.end = next->second.end;
                m_spans.erase(next);
            }
        }
    }
    if (!joined && next != m_spans.end() && next->first == end && next->second.reason == reason) {
        const Span span{next->second.end, reason};
        m_spans.erase(next);
        m_spans.emplace(start, span);
        joined = true;
    }
    if (!joined) {
        if (m_spans.size() >= kMaxRanges) {
            ++m_omittedRanges;
            m_sectors += end - start;
            return;
        }
        m_spans.emplace(start, Span{end, reason});
    }
    m_sectors += end - start;
}

void UnreadableRanges::add(std::uint64_t start, std::uint64_t length, platform::ReadError reason)
{
    if (length == 0)
        return;
    const std::uint64_t end = saturatedEnd(start, length);
    std::lock_guard lock(m_mutex);
    // The parts of [start, end) that no recorded range covers yet.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    std::uint64_t cursor = start;
    auto it = m_spans.upper_bound(cursor);
    if (it != m_spans.begin()) {
        auto prev = std::prev(it);
        cursor = std::max(cursor, prev->second.end);
    }
    for (; cursor < end; ++it) {
        const std::uint64_t gapEnd = it == m_spans.end() ? end : std::min(end, it->first);
        if (gapEnd > cursor)
            gaps.emplace_back(cursor, gapEnd);
        if (it == m_spans.end())
            break;
        cursor = std::max(cursor, it->second.end);
    }
    for (const auto& [from, to] : gaps)
        insertLocked(from, to, reason);
}

void UnreadableRanges::addAll(const UnreadableRanges& other)
{
    if (&other == this)
        return;
    std::uint64_t omitted = 0;
    std::uint64_t omittedSectors = 0;
    {
        std::lock_guard lock(other.m_mutex);
        omitted = other.m_omittedRanges;
        std::uint64_t listed = 0;
        for (const auto& [start, span] : other.m_spans)
            listed += span.end - start;
        omittedSectors = other.m_sectors - listed;
    }
    for (const UnreadableRange& r : other.ranges())
        add(r);
    std::lock_guard lock(m_mutex);
    m_omittedRanges += omitted;
    m_sectors += omittedSectors;
}

void UnreadableRanges::addOmitted(std::uint64_t ranges, std::uint64_t sectors)
{
    std::lock_guard lock(m_mutex);
    m_omittedRanges += ranges;
    m_sectors += sectors;
}

std::vector<UnreadableRange> UnreadableRanges::ranges() const
{
    std::lock_guard lock(m_mutex);
    std::vector<UnreadableRange> out;
    out.reserve(m_spans.size());
    for (const auto& [start, span] : m_spans)
        out.push_back({start, span.end - start, span.reason});
    return out;
}

std::uint64_t UnreadableRanges::rangeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_spans.size() + m_omittedRanges;
}

std::uint64_t UnreadableRanges::sectorCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sectors;
}

std::uint64_t UnreadableRanges::omittedRanges() const
{
    std::lock_guard lock(m_mutex);
    return m_omittedRanges;
}

bool UnreadableRanges::empty() const
{
    std::lock_guard lock(m_mutex);
    return m_spans.empty() && m_omittedRanges == 0;
}

void UnreadableRanges::clear()
{
    std::lock_guard lock(m_mutex);
    m_spans.clear();
    m_sectors = 0;
    m_omittedRanges = 0;
}

bool UnreadableRanges::operator==(const UnreadableRanges& other) const
{
    if (this == &other)
        return true;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    if (m_sectors != other.m_sectors || m_omittedRanges != other.m_omittedRanges ||
        m_spans.size() != other.m_spans.size())
        return false;
    return std::equal(m_spans.begin(), m_spans.end(), other.m_spans.begin(), [](const auto& a, const auto& b) {
        return a.first == b.first && a.second.end == b.second.end && a.second.reason == b.second.reason;
    });
}

QString unreadableReasonText(platform::ReadError reason)
{
    switch (reason) {
    case platform::ReadError::NotOpen:
        return QCoreApplication::translate("UnreadableRanges", "The source could not be opened");
    case platform::ReadError::BeyondEnd:
        return QCoreApplication::translate("UnreadableRanges", "Beyond the end of the device");
    case platform::ReadError::Truncated:
        return QCoreApplication::translate("UnreadableRanges", "Beyond the end of the image file");
    case platform::ReadError::None:
    case platform::ReadError::Io:
    case platform::ReadError::ReadOnly:
        break;
    }
    return QCoreApplication::translate("UnreadableRanges", "Read error");
}

UnreadableRanges* activeUnreadableRanges()
{
    return t_record;
}

UnreadableRangeScope::UnreadableRangeScope(UnreadableRanges* record) : m_previous(t_record)
{
    t_record = record;
}

UnreadableRangeScope::~UnreadableRangeScope()
{
    t_record = m_previous;
}

void RecordUnreadable(std::uint64_t sector, std::uint64_t count, platform::ReadError reason)
{
    if (t_record)
        t_record->add(sector, count, reason);
}

void NoteFailedRead(std::uint64_t sector, std::uint64_t bytes, platform::ReadError reason)
{
    if (reason == platform::ReadError::None)
        reason = platform::ReadError::Io;
    t_lastFailure = reason;
    if (t_record && bytes)
        t_record->add(sector, (bytes + 511) / 512, reason);
}

std::uint32_t ReadRetrying(const SectorReadFunction& read, std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    if (bytes == 0)
        return 0;
    UnreadableRanges* const record = t_record;
    const std::uint32_t sectors = (bytes + 511) / 512;
    auto* out = static_cast<std::uint8_t*>(buffer);
    bool ok = false;
    {
        // The whole attempt is not recorded: only what fails on its own is.
        UnreadableRangeScope quiet(nullptr);
        t_lastFailure = platform::ReadError::None;
        ok = read(sector, buffer, bytes);
    }
    if (ok)
        return 0;
    if (sectors == 1) {
        const platform::ReadError reason =
            t_lastFailure == platform::ReadError::None ? platform::ReadError::Io : t_lastFailure;
        std::memset(out, 0, bytes);
        if (record)
            record->add(sector, 1, reason);
        return 1;
    }
    const GlobalApp& app = GlobalAppInstance();
    std::uint32_t unreadable = 0;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        const std::uint32_t offset = i * 512;
        const std::uint32_t length = std::min<std::uint32_t>(512, bytes - offset);
        if (app.scan.StopRequested) {
            std::memset(out + offset, 0, bytes - offset);
            return unreadable + (sectors - i);
        }
        bool sectorOk = false;
        {
            UnreadableRangeScope quiet(nullptr);
            t_lastFailure = platform::ReadError::None;
            sectorOk = read(sector + i, out + offset, length);
        }
        if (sectorOk)
            continue;
        std::memset(out + offset, 0, length);
        ++unreadable;
        if (record)
            record->add(sector + i, 1,
                        t_lastFailure == platform::ReadError::None ? platform::ReadError::Io : t_lastFailure);
    }
    return unreadable;
}

std::uint32_t ReadSectorsRetrying(DriveId driveId, std::uint64_t sector, void* buffer, std::uint32_t bytes,
                                  DeviceHandle handle)
{
    return ReadRetrying(
        [driveId, handle](std::uint64_t s, void* b, std::uint32_t n) { return ReadSectors(driveId, s, b, n, handle); },
        sector, buffer, bytes);
}
