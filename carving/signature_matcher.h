// The signature matcher: what, if anything, starts at one unit (a sector or
// a cluster) of a deep scan.
//
// Every engine that carves owns one matcher over its RawFileSys and drive
// id, made when its deep scan starts from a snapshot of the active
// signature list (the list a scan sees never changes under it). The engines
// differ only in how a user-added signature grows its file (GrowthSource).
//
// Records that are not matchable (no header, or a header beyond the first
// 512 bytes) are never compared. A built-in record (builtIn non-zero, TypeId
// 0..235) is carved by its TypeId's routine and only when this build has
// that routine; a record the user added (builtIn 0, or a TypeId above 235)
// is sized by the growth path.
#pragma once

#include "carving/carve_result.h"
#include "core/sector_access.h"
#include "core/signature_file.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RawFileSys;

// How a user-added signature's file grows, per engine. The default grows by
// 512-byte sectors (the exFAT engine always does; NTFS and FAT do when their
// cluster walk is not active).
class GrowthSource {
public:
    virtual ~GrowthSource() = default;
    // Whether the engine walks clusters (then growth goes by free clusters).
    virtual bool clusterWalkActive() const { return false; }
    // The first free cluster after `cluster`, up to the engine's last
    // cluster; nothing when there is none.
    virtual std::optional<std::uint64_t> nextFreeCluster(std::uint64_t cluster) const { return std::nullopt; }
    virtual std::uint64_t clusterFirstSector(std::uint64_t cluster) const { return 0; }
    virtual std::uint32_t sectorsPerCluster() const { return 1; }
    // Reads one 512-byte sector (the first of a cluster in cluster growth,
    // where `handle` is the engine's open device). Returns whether the read
    // succeeded; on failure the buffer is zero-filled and growth goes on.
    // An engine that counts unreadable sectors counts them here.
    [[nodiscard]] virtual bool readSector(DriveId drive, std::uint64_t sector, std::uint8_t* buffer, DeviceHandle handle,
                            bool clusterGrowth);
};

// An engine that sizes some matches itself instead of the record's routine
// or the growth path (the ext engine does, by its volume's layout). Asked
// first for every record whose header matched a unit in carve mode.
class CarveSizer {
public:
    virtual ~CarveSizer() = default;
    // Nothing: the record is carved the usual way. Otherwise whether the
    // record is accepted, with the carved size in result.size (an accepted
    // record counts only with a non-zero size; a rejected one lets the next
    // record be tried). `sector` is the unit's absolute first sector.
    virtual std::optional<bool> sizeMatch(std::uint8_t typeId, bool builtInRoutine, std::uint32_t maxSizeKb,
                                          CarveResult& result, std::uint64_t sector) = 0;
};

class SignatureMatcher {
public:
    // Units handed to match() hold at least this many readable bytes.
    static constexpr std::size_t kUnitBytes = 526;

    // The matcher tells `carver` (which must outlive it) where files of its
    // catalogue start, until it is destroyed.
    SignatureMatcher(RawFileSys& carver, DriveId drive,
                     std::shared_ptr<const std::vector<SignatureRecord>> signatures,
                     GrowthSource* growth = nullptr);
    ~SignatureMatcher();
    SignatureMatcher(const SignatureMatcher&) = delete;
    SignatureMatcher& operator=(const SignatureMatcher&) = delete;

    // One call per unit. `unit` holds the unit's first bytes (at least the
    // 512 of its first sector; `unitBytes` says how many). `carve` selects
    // carve mode (routines run, the extension of the accepted file is
    // written to `extensionOut`) over detection mode (true when any header
    // matches). `result` is the engine's CarveResult (may be null in
    // detection mode). `sector` is the unit's absolute first sector,
    // `cluster` its cluster number (cluster growth), `skip` the engine's
    // skip flag. Returns 1 when a file with a non-zero size was accepted
    // (carve mode) or a header matched (detection mode), else 0.
    std::uint8_t MatchSignature(const std::uint8_t* unit, std::size_t unitBytes, QString* extensionOut,
                                DeviceHandle readHandle, bool carve, CarveResult* result, std::uint64_t sector,
                                std::uint64_t cluster, SkipCoveredClusters* skip);

    // False when no record can match the unit (no record's first header
    // byte stands at its offset in the unit): MatchSignature would return 0
    // without running a routine. Deep-scan loops use it to pass over most
    // units without preparing a match.
    bool MayMatch(const std::uint8_t* unit, std::size_t unitBytes) const
    {
        if (unitBytes > m_pairReach) {
            // Every offset's pair lies in the unit: one bit per offset, the
            // tables one after another.
            const std::uint64_t* table = m_pairBits.data();
            std::uint64_t hit = 0;
            for (const std::uint32_t offset : m_offsets) {
                const unsigned pair = static_cast<unsigned>(unit[offset]) << 8 | unit[offset + 1];
                hit |= table[pair >> 6] >> (pair & 63);
                table += kPairWords;
            }
            // Offsets with few pairs compare them instead of loading a table.
            for (const FewPairs& few : m_fewPairs) {
                const unsigned pair = static_cast<unsigned>(unit[few.offset]) << 8 | unit[few.offset + 1];
                hit |= static_cast<unsigned>(pair == few.pairs[0]) | static_cast<unsigned>(pair == few.pairs[1]) |
                       static_cast<unsigned>(pair == few.pairs[2]) | static_cast<unsigned>(pair == few.pairs[3]);
            }
            return hit & 1;
        }
        for (const OffsetIndex& index : m_index)
            if (index.mayStart(unit, unitBytes))
                return true;
        return false;
    }

    // Whether a known signature starts in `unit` (detection mode without
    // touching the scan's carve state).
    bool DetectsSignature(const std::uint8_t* unit, std::size_t unitBytes) const
    {
        return MayMatch(unit, unitBytes) && detect(unit, unitBytes);
    }

    // The engine's own sizing, asked before routines and growth; null for none.
    void setCarveSizer(CarveSizer* sizer) { m_sizer = sizer; }

    // The first absolute sector behind the scanned volume. No accepted file
    // reaches past it: one whose computed end does is cut there and marked
    // CarveResult::cutAtVolumeEnd. Until an engine sets it, the end of the
    // drive is used.
    void setVolumeEnd(std::uint64_t endSector) { m_volumeEnd = endSector; }

    // The text written for an accepted record's extension ("JPEG, JPG"
    // gives "JPEG"; "Office" gives the container's kind).
    static QString ExtensionText(const QByteArray& recordExtension);

private:
    struct Entry {
        std::uint32_t offset;
        std::uint8_t length;
        std::array<std::uint8_t, 15> bytes;
        std::uint8_t typeId;
        bool routine;       // carved by a built-in routine
        std::uint32_t maxSizeKb;
        QByteArray extension;
    };

    // The entries whose header starts, at one offset, with each byte value:
    // a unit is compared only with the entries whose first byte it holds at
    // their offset, in list order, so the result is that of a walk of the
    // whole list.
    //
    // The first test is one bit of a table of the first two bytes (both
    // bytes of every entry at that offset; every second byte for a one-byte
    // header), so that a unit is rarely compared at all.
    struct OffsetIndex {
        std::uint32_t offset = 0;
        std::array<bool, 256> any{};
        // 65,536 bits: the pairs (first byte, second byte) some entry starts with.
        std::vector<std::uint64_t> pairs;
        // 256 bit sets of entry positions, `m_maskWords` words each.
        std::vector<std::uint64_t> masks;

        bool mayStart(const std::uint8_t* unit, std::size_t unitBytes) const
        {
            if (offset + 1 < unitBytes) {
                const unsigned pair = static_cast<unsigned>(unit[offset]) << 8 | unit[offset + 1];
                return (pairs[pair >> 6] >> (pair & 63)) & 1;
            }
            return offset < unitBytes && any[unit[offset]];
        }
    };

    bool headerMatches(const Entry& e, const std::uint8_t* unit, std::size_t unitBytes) const;
    bool detect(const std::uint8_t* unit, std::size_t unitBytes) const;
    // Calls `visit(entry)` for the unit's candidates in list order until it
    // returns true; returns whether one did.
    template <typename Visit> bool forEachCandidate(const std::uint8_t* unit, std::size_t unitBytes, Visit visit) const;
    void grow(const Entry& e, CarveResult* result, DeviceHandle readHandle, std::uint64_t sector,
              std::uint64_t cluster, SkipCoveredClusters* skip);
    // Cuts an accepted file that runs past the end of the volume.
    void cutAtVolumeEnd(CarveResult& result, std::uint64_t sector);

    RawFileSys& m_carver;
    DriveId m_drive;
    std::shared_ptr<const std::vector<SignatureRecord>> m_signatures;
    GrowthSource m_defaultGrowth;
    GrowthSource* m_growth;
    CarveSizer* m_sizer = nullptr;
    std::uint64_t m_volumeEnd = 0;   // 0: not known yet (the drive's end is asked for)
    std::vector<Entry> m_entries;
    std::vector<OffsetIndex> m_index;   // by ascending offset
    // The pair tables of m_index in one block and their offsets, for the
    // offsets with more than four pairs; the others' pairs (a pair repeated
    // to fill four). m_pairReach is the last offset + 1 (the byte a unit
    // must hold for every pair to lie in it).
    static constexpr std::size_t kPairWords = 65536 / 64;
    struct FewPairs {
        std::uint32_t offset;
        std::array<unsigned, 4> pairs;
    };
    std::vector<std::uint64_t> m_pairBits;
    std::vector<std::uint32_t> m_offsets;
    std::vector<FewPairs> m_fewPairs;
    std::size_t m_pairReach = SIZE_MAX;
    std::size_t m_maskWords = 0;
    // Whether a unit of zeros holds some record's header.
    bool m_zerosMatch = false;
};
