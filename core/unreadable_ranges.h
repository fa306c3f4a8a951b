// The record of unreadable ranges of one scan or search: which sectors of its
// source could not be read, and why.
//
// A scan's thread installs its record with an UnreadableRangeScope; from then
// on every read that fails on that thread through the sector entry point
// (ReadWriteSectors and the transfers it dispatches to, ReadWriteOnHandle
// included) adds its sectors to the record with the reason the platform gave.
// Reads on other threads (the preview, the drive list) add nothing, since the
// scope is per thread. Sectors are those of the read as asked: of the disk,
// the volume slot, the image or the RAID volume the scan reads.
//
// Metadata is read with ReadSectorsRetrying(): a failed read of several
// sectors is tried again sector by sector, so that only the sectors that
// really fail are zero-filled and recorded, and the caller learns how many
// there were and flags what they held.
#pragma once

#include "core/sector_access.h"
#include "platform/block_device.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct UnreadableRange {
    std::uint64_t start = 0;     // first sector
    std::uint64_t length = 0;    // sectors
    platform::ReadError reason = platform::ReadError::Io;

    std::uint64_t end() const { return start + length; }
    bool operator==(const UnreadableRange&) const = default;
};

// Thread-safe: reads on several threads may add at once while the GUI thread
// reads the list.
class UnreadableRanges {
public:
    // Beyond this many separate ranges further ones are only counted
    // (omittedRanges), so a dying disk cannot fill the memory.
    static constexpr std::size_t kMaxRanges = 65536;

    UnreadableRanges() = default;
    UnreadableRanges(const UnreadableRanges& other);
    UnreadableRanges& operator=(const UnreadableRanges& other);

    // Adds `length` sectors from `start`. Ranges of one reason that touch or
    // overlap become one; sectors already recorded keep their first reason.
    void add(std::uint64_t start, std::uint64_t length, platform::ReadError reason = platform::ReadError::Io);
    void add(const UnreadableRange& range) { add(range.start, range.length, range.reason); }
    // Everything another record holds (a search's record into a scan's).
    void addAll(const UnreadableRanges& other);
    // Counts ranges that were not kept (a record read back from a file).
    void addOmitted(std::uint64_t ranges, std::uint64_t sectors);

    // The ranges in sector order.
    std::vector<UnreadableRange> ranges() const;
    // Separate ranges, the omitted ones included.
    std::uint64_t rangeCount() const;
    // Unreadable sectors, those of omitted ranges included.
    std::uint64_t sectorCount() const;
    std::uint64_t omittedRanges() const;
    bool empty() const;
    void clear();

    bool operator==(const UnreadableRanges& other) const;

private:
    struct Span {
        std::uint64_t end;
        platform::ReadError reason;
    };
    void insertLocked(std::uint64_t start, std::uint64_t end, platform::ReadError reason);

    mutable std::mutex m_mutex;
    std::map<std::uint64_t, Span> m_spans;   // by first sector; never overlapping
    std::uint64_t m_sectors = 0;
    std::uint64_t m_omittedRanges = 0;
};

using UnreadableRangesPtr = std::shared_ptr<UnreadableRanges>;

// The reason as the user reads it (translated).
QString unreadableReasonText(platform::ReadError reason);

// The record the calling thread's failed reads go to; null when none is
// installed.
UnreadableRanges* activeUnreadableRanges();

// Installs `record` (may be null: failed reads go nowhere) for the calling
// thread for the life of the scope; the one installed before comes back at
// its end. Scopes nest.
class UnreadableRangeScope {
public:
    explicit UnreadableRangeScope(UnreadableRanges* record);
    ~UnreadableRangeScope();
    UnreadableRangeScope(const UnreadableRangeScope&) = delete;
    UnreadableRangeScope& operator=(const UnreadableRangeScope&) = delete;

private:
    UnreadableRanges* m_previous;
};

// Adds to the calling thread's record, if any. For reads that do not go
// through the sector entry point (an engine's own BlockSource::readAt).
void RecordUnreadable(std::uint64_t sector, std::uint64_t count, platform::ReadError reason = platform::ReadError::Io);

// Called by the sector entry point for every failed read (write == 0): keeps
// the reason for ReadSectorsRetrying and adds the range to the thread's
// record. `bytes` is rounded up to whole sectors.
void NoteFailedRead(std::uint64_t sector, std::uint64_t bytes, platform::ReadError reason);

// A read of metadata that costs only the sectors that fail. Reads `bytes` at
// `sector` through `read`; when that fails and more than one sector was
// asked, every sector is read on its own. Sectors that cannot be read are
// zero-filled in `buffer` and added to the thread's record with the reason
// the entry point gave (I/O error when `read` does not go through it); the
// whole first attempt is not recorded. Returns the number of unreadable
// sectors: 0 when everything was read. Once Stop is asked the sectors not yet
// tried are left zero-filled and counted, not read and not recorded.
using SectorReadFunction = std::function<bool(std::uint64_t sector, void* buffer, std::uint32_t bytes)>;
[[nodiscard]] std::uint32_t ReadRetrying(const SectorReadFunction& read, std::uint64_t sector, void* buffer,
                                         std::uint32_t bytes);

// The same through the sector entry point (ReadSectors with these arguments).
[[nodiscard]] std::uint32_t ReadSectorsRetrying(DriveId driveId, std::uint64_t sector, void* buffer, std::uint32_t bytes,
                                                DeviceHandle handle = nullptr);
