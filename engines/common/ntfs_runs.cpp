/*
 * Parses NTFS mapping pairs into run entries and turns those into absolute extents, flat byte
 * arrays and totals. Both decoders share one loop, which pulls pairs through nextPair and hands
 * each to a callback that shapes the entry. Deltas stay raw in the entries and are signed only
 * when resolveExtents adds them up, so the 'S' marks set while decoding must survive until then,
 * encoding included. BuildCarvedClusterList stands apart: it works from a start cluster and free
 * ranges, not from runs.
 */
#include "engines/common/ntfs_runs.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kRecordBytes = 1024;
constexpr std::uint32_t kUnitClusters = 16;

// Run is the one result that fills the pair and moves the position; End and Malformed leave the
// position on the header that stopped the walk.
enum class Pair { Run, End, Malformed };

struct RunPair {
    std::uint32_t length = 0;
    std::uint32_t delta = 0;
    std::uint8_t width = 0;
};

std::uint32_t readLe(const std::uint8_t* p, unsigned width)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// Reads the pair at `position`; moves it past the pair.
Pair nextPair(const std::uint8_t* record, std::uint32_t& position, RunPair& out)
{
    if (position >= kRecordBytes)
        return Pair::Malformed;
    const std::uint8_t h = record[position];
    if (h == 0)
        return Pair::End;
    const unsigned lengthWidth = h & 0x0F;
    const unsigned deltaWidth = h >> 4;
    // The fields are held in 32 bits, so widths above 4 are refused. 0x21 means one length byte
    // and two delta bytes; 0x50 would need five delta bytes.
    if (lengthWidth == 0 || lengthWidth > 4 || h >= 0x50)
        return Pair::Malformed;
    // A pair may end exactly at the record's end: header 0x21 at 1020 takes bytes 1020 to 1023 and
    // passes, at 1021 it fails.
    if (position + 1 + lengthWidth + deltaWidth > kRecordBytes)
        return Pair::Malformed;
    out.length = readLe(record + position + 1, lengthWidth);
    // A sparse run has delta width 0, for which readLe reads nothing and gives 0.
    out.delta = readLe(record + position + 1 + lengthWidth, deltaWidth);
    out.width = static_cast<std::uint8_t>(deltaWidth);
    position += 1 + lengthWidth + deltaWidth;
    return Pair::Run;
}

// The loop behind both decoders; `add` turns one pair into one or more entries, and `first` tells
// it when to write the 'S' mark.
template <typename Entry, typename AddFn>
std::uint64_t decodeInto(const std::uint8_t* record, std::uint16_t& position, std::vector<Entry>& runs, bool append,
                         std::uint32_t sectorsPerCluster, AddFn add)
{
    // Entries from earlier calls lie below this index; a failing non-append call cuts back to it
    // and leaves them in place.
    const std::size_t before = runs.size();
    std::uint32_t pos = position;
    std::uint64_t sectors = 0;
    bool first = true;
    for (;;) {
        RunPair pair;
        const Pair p = nextPair(record, pos, pair);
        // A terminator counts as a normal end only after at least one run; an empty list takes the
        // failure path below.
        if (p == Pair::End && !first)
            break;
        // The entry limit counts what the vector already held, so it bounds a list joined over
        // several append calls. Reaching it is handled like a malformed pair.
        if (p != Pair::Run || runs.size() >= limits::kMaxNtfsRunEntries) {
            if (!append) {
                runs.resize(before);
                sectors = 0;
            }
            break;
        }
        add(runs, pair, first);
        sectors += static_cast<std::uint64_t>(pair.length) * sectorsPerCluster;
        first = false;
    }
    position = static_cast<std::uint16_t>(std::min<std::uint32_t>(pos, 0xFFFF));
    return sectors;
}

} // namespace

// Example: 0xF0 with width 1 has its top bit set and gives 240 - 256 = -16; with width 2 it stays
// 240.
std::int64_t signedDelta(std::uint32_t delta, std::uint8_t width)
{
    if (width == 0)
        return 0;
    // Width 4 needs its own path, because shifting a 32-bit 1 by 32 bits is undefined.
    if (width >= 4)
        return static_cast<std::int32_t>(delta);
    const unsigned bits = 8u * width;
    const std::uint32_t mask = (1u << bits) - 1u;
    delta &= mask;
    if (delta & (1u << (bits - 1)))
        return static_cast<std::int64_t>(delta) - (static_cast<std::int64_t>(1) << bits);
    return delta;
}

std::uint64_t DecodeRunList(const std::uint8_t* record, std::uint16_t& position, std::vector<DataRunEntry>& runs,
                            bool append, std::uint32_t sectorsPerCluster)
{
    return decodeInto(record, position, runs, append, sectorsPerCluster,
                      [](std::vector<DataRunEntry>& out, const RunPair& p, bool first) {
                          out.push_back({p.length, p.delta, p.width, static_cast<std::uint8_t>(first ? 'S' : 'M')});
                      });
}

std::uint64_t DecodeCompressedRunList(const std::uint8_t* record, std::uint16_t& position,
                                      std::vector<CompressedRunEntry>& runs, bool append,
                                      std::uint32_t sectorsPerCluster)
{
    // Local to the call, so out.back() below is a data run this call added, never an entry from
    // before it.
    bool previousWasData = false;
    return decodeInto(record, position, runs, append, sectorsPerCluster,
                      [&previousWasData](std::vector<CompressedRunEntry>& out, const RunPair& p, bool first) {
                          const std::uint8_t mark = first ? 'S' : 'M';
                          if (p.width != 0) {
                              out.push_back({p.length, p.delta, p.width, mark, 0, 0});
                              previousWasData = true;
                              return;
                          }
                          // A sparse run ends the compression unit of the data
                          // run before it: that run's last partial unit is
                          // compressed data, and the unit's remaining clusters
                          // are filler taken from the sparse run.
                          std::uint32_t filler = 0;
                          if (previousWasData) {
                              CompressedRunEntry& data = out.back();
                              const std::uint32_t l = data.length;
                              if (l < kUnitClusters) {
                                  data.unitData = 1;
                                  filler = kUnitClusters - l;
                              } else if (l > kUnitClusters) {
                                  // Example: 20 data clusters with stored delta D, then 12 sparse
                                  // ones. The data run keeps 16, a new entry holds the other 4
                                  // with delta D + 16, still counted from the same base as D, and
                                  // filler becomes 12.
                                  const std::uint32_t rest = l % kUnitClusters;
                                  const std::uint32_t storedDelta = data.delta;
                                  data.length = l - rest;
                                  data.unitData = 0;
                                  data.sparse = 0;
                                  out.push_back({rest, l + storedDelta - rest, 0, 'M', 1, 0});
                                  filler = rest ? kUnitClusters - rest : 0;
                              }
                          }
                          previousWasData = false;
                          // Example: 5 data clusters need 11 of filler; a sparse run of 27 splits
                          // into 11 filler clusters and 16 of zeros. The extra filler entry
                          // carries mark 0, and the remainder keeps the run's own mark.
                          if (filler > 0 && filler < p.length) {
                              out.push_back({filler, 0, 0, 0, 1, 0});
                              out.push_back({p.length - filler, 0, 0, mark, 0, 1});
                          } else if (filler > 0) {
                              out.push_back({p.length, 0, 0, mark, 1, 0});
                          } else {
                              out.push_back({p.length, 0, 0, mark, 0, 1});
                          }
                      });
}

std::uint32_t SumDataRuns(const std::uint8_t* record, std::uint16_t& position, std::uint32_t& firstCluster)
{
    firstCluster = 0;
    // The caller's position is written back only on success, so a failed sum leaves it unchanged.
    std::uint32_t pos = position;
    if (pos > kRecordBytes)
        return 0;
    std::uint32_t total = 0;
    bool any = false;
    for (;;) {
        if (pos < kRecordBytes && record[pos] == 0)
            break;
        if (pos < kRecordBytes && record[pos] < 0x10)
            return 0;   // a sparse run
        RunPair pair;
        if (nextPair(record, pos, pair) != Pair::Run)
            return 0;
        // Taken raw, without sign extension. It may already be set when a later pair makes the
        // function return 0, so the return value has to be checked first.
        if (firstCluster == 0 && pair.delta != 0)
            firstCluster = pair.delta;
        total += pair.length;
        any = true;
    }
    position = static_cast<std::uint16_t>(pos);
    return any ? total : 0;
}

std::vector<ClusterExtent> resolveExtents(const std::vector<DataRunEntry>& runs)
{
    std::vector<ClusterExtent> out;
    out.reserve(runs.size());
    std::int64_t lcn = 0;
    for (const DataRunEntry& r : runs) {
        // Each decode call marks its first run 'S', so runs joined from several records start
        // counting afresh at each record.
        if (r.mark == 'S')
            lcn = 0;
        // A hole has no place on the volume and leaves the accumulator alone; the next delta still
        // counts from the last data run.
        if (r.sparse()) {
            out.push_back({0, r.length, true});
            continue;
        }
        // Deltas count from the previous run's start, not its end: 100, then +50, then -20 gives
        // 100, 150, 130. An 'S' run's delta is taken unsigned, as an absolute cluster.
        lcn = (r.mark == 'S') ? static_cast<std::int64_t>(r.delta) : lcn + signedDelta(r.delta, r.width);
        // A sum below 0 names no cluster, so the run is passed on as sparse and keeps its length,
        // which holds later runs at their place in the file.
        out.push_back({static_cast<std::uint64_t>(std::max<std::int64_t>(lcn, 0)), r.length, lcn < 0});
    }
    return out;
}

QByteArray encodeRuns(const std::vector<DataRunEntry>& runs)
{
    // Bytes 0 to 3 of each entry are not written below and stay zero; decodeDataRuns skips them.
    QByteArray out(static_cast<qsizetype>(runs.size() * DataRunEntry::kSize), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    for (const DataRunEntry& r : runs) {
        bytes::putLe32(p + 4, r.length);
        bytes::putLe32(p + 8, r.delta);
        p[12] = r.width;
        p[13] = r.mark;
        p += DataRunEntry::kSize;
    }
    return out;
}

QByteArray encodeRuns(const std::vector<CompressedRunEntry>& runs)
{
    QByteArray out(static_cast<qsizetype>(runs.size() * CompressedRunEntry::kSize), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    for (const CompressedRunEntry& r : runs) {
        bytes::putLe32(p, r.length);
        bytes::putLe32(p + 4, r.delta);
        p[8] = r.width;
        p[9] = r.mark;
        p[10] = r.unitData;
        p[11] = r.sparse;
        p += CompressedRunEntry::kSize;
    }
    return out;
}

std::vector<DataRunEntry> decodeDataRuns(const QByteArray& bytes)
{
    std::vector<DataRunEntry> runs;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // A trailing piece shorter than one entry is ignored.
    for (qsizetype i = 0; i + static_cast<qsizetype>(DataRunEntry::kSize) <= bytes.size();
         i += DataRunEntry::kSize) {
        runs.push_back({bytes::le32(p + i + 4), bytes::le32(p + i + 8), p[i + 12], p[i + 13]});
    }
    return runs;
}

std::vector<std::uint32_t> BuildCarvedClusterList(std::uint32_t startCluster, std::uint64_t length,
                                                  std::uint32_t sectorsPerCluster,
                                                  const std::vector<ClusterRange>& ranges,
                                                  std::uint64_t volumeSectorCount)
{
    std::vector<std::uint32_t> out;
    if (sectorsPerCluster == 0 || length == 0)
        return out;
    const std::uint64_t lastCluster = volumeSectorCount / sectorsPerCluster;
    const std::uint64_t sectors = (length + 511) / 512;
    // Rounds up twice: 10000 bytes are 20 sectors, which at 8 sectors per cluster are 3 clusters.
    std::uint64_t count = (sectors + sectorsPerCluster - 1) / sectorsPerCluster;
    // A carved file never spans more clusters than the volume holds.
    count = std::min<std::uint64_t>(count, lastCluster + 1);
    out.reserve(static_cast<std::size_t>(count));
    if (ranges.empty()) {
        // The 64-bit counter lets the loop stop after the last 32-bit cluster number instead of
        // wrapping to 0.
        for (std::uint64_t c = startCluster; out.size() < count && c <= 0xFFFFFFFFull; ++c)
            out.push_back(static_cast<std::uint32_t>(c));
        return out;
    }
    // Free ranges end before start + count.
    for (const ClusterRange& r : ranges) {
        const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(r.start) + r.count,
                                                          lastCluster + 1);
        // Ranges are used in the order given, and one that spans startCluster is entered there.
        // Seven clusters from 100 with ranges 90 to 104 and 200 to 209 give 100 to 104, 200 and
        // 201.
        for (std::uint64_t c = std::max<std::uint64_t>(r.start, startCluster); c < end && out.size() < count; ++c)
            out.push_back(static_cast<std::uint32_t>(c));
        if (out.size() >= count)
            break;
    }
    // The list is shorter than `count` when the ranges run out; StreamFileData then reports
    // missing runs.
    return out;
}
