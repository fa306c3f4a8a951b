// Probing a candidate layout of the array: the partitions that the first
// sector of the virtual volume describes are listed, and the file systems of
// the first three are scored by structures that only line up when member
// order, block size, start sector and parity order are all right (the FAT and
// root folder of FAT32 and exFAT, the first MFT records and the MFT mirror of
// NTFS). A candidate passes when it scores above zero.
//
// Two listings: the strict one used while probing candidates (a table without
// its 0x55AA signature lists nothing, only DOS types 4, 6, 7, 11, 12, 14 and
// 0x42 are listed, a partition whose boot sector lacks 0x55AA fails the
// listing of sector 0's table) and the lenient one used for a layout the user
// gave (every non-empty, non-extended type is listed, signatures or not).
// Both are visitors of the one bounded partition walk (core/partition_walk.h).
//
// Everything read from the volume is untrusted: the walk bounds the tables,
// the FAT read is capped at limits::kMaxRaidProbeFatBytes, the root folder's
// chain ends at a repeat, past the FAT read and after
// limits::kMaxRaidProbeRootClusters clusters, and every offset into a record
// is checked against its size.
#pragma once

#include "core/raid_volume.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One run of a non-resident attribute: `length` clusters from `cluster`.
struct RaidDataRun {
    std::int64_t cluster = 0;
    std::uint64_t length = 0;
    bool operator==(const RaidDataRun&) const = default;
};

class RaidVolumeProbe {
public:
    // Reads through `reader` and lists into raid.foundVolumes.
    RaidVolumeProbe(VirtualRaidVolume& raid, RaidVolumeReader& reader);

    std::uint8_t stopRequested = 0;   // ends the listing and scoring loops when set
    std::uint32_t scorePoints = 0;    // points of the candidate last scored
    std::int32_t volumesFound = 0;    // partitions listed for the last candidate that passed
    std::int32_t gptFound = 0;        // sector 0 holds a GPT protective entry

    // Lists and scores the volumes of the model as it stands; true when the
    // candidate passes (volumesFound and scorePoints are set then).
    bool ProbeRaidCandidate();

    // The strict listings. The GPT one lists nothing and leaves gptFound 0
    // without a protective entry; the MBR one fails when a partition listed
    // by sector 0's table has no boot-sector signature.
    bool ListGptRaidVolumes();
    bool ListMbrRaidVolumes();
    // The lenient listings. The GPT one returns false without a protective
    // entry (the caller walks the MBR then).
    bool ListGptVolumesGiven();
    void ListMbrVolumesGiven();

    // Scores the first three listed volumes into scorePoints; false when the
    // candidate fails (a FAT16 volume whose FAT does not start 0xFFF8, or no
    // points at all). With raid.fromLdm set, the model is pointed at each
    // dynamic-disk volume (SelectLdmRaidVolume) before it is scored.
    bool ScoreRaidVolumes();

    // How well the structures of the first three listed volumes agree with
    // themselves well past the few blocks the score reads, across many
    // stripe blocks: a FAT32 volume's links to the next cluster and its
    // second FAT against the first, an NTFS volume's MFT records against
    // their own record numbers. Layouts that score alike because they place
    // the first blocks alike differ here; the higher the more consistent.
    std::int64_t ConsistencyPoints();

private:
    enum class Form { Probe, Given };
    enum class Tables { Gpt, Mbr };
    bool list(Form form, Tables tables);
    bool read(std::uint64_t sector, void* buffer, std::uint32_t bytes);
    std::uint32_t scoreNtfs(const RaidFoundVolume& volume);
    std::optional<std::uint32_t> scoreFat(const RaidFoundVolume& volume);
    std::uint32_t scoreExfat(const RaidFoundVolume& volume);
    std::int64_t fatConsistency(const RaidFoundVolume& volume);
    std::int64_t ntfsConsistency(const RaidFoundVolume& volume);

    VirtualRaidVolume& m_raid;
    RaidVolumeReader& m_reader;
};

// The name of a 1024-byte MFT record as read ("FILE0" or "FILE*"; the fix-up
// is applied in place, each sector from its own update-sequence entry): the
// first file-name attribute outside the DOS name space among the first 30
// attributes, else the last DOS-space name met; nothing for other records.
std::optional<QString> ReadMftRecordName(std::uint8_t* record);

// The runs of a 1024-byte record's data attribute, in order, with absolute
// clusters. Attributes are passed over up to the data attribute; an index
// root (0x90) or end marker met first means no data attribute. Offsets are
// signed whatever their width, as the file system stores them; a malformed
// run list gives nothing.
std::vector<RaidDataRun> ReadDataRuns(const std::uint8_t* record);

// The clusters of the FAT32 chain from `rootCluster` through the first
// `fatBytes` bytes of a FAT. Links are masked to 28 bits; a link below 2, at
// or above 0x0FFFFFF7 (bad cluster and end marks), one whose entry lies past
// the bytes given, or one already in the chain ends it, as do
// limits::kMaxRaidProbeRootClusters clusters.
std::vector<std::uint32_t> ReadRootClusterChain(std::uint32_t rootCluster, const std::uint8_t* fat,
                                                std::size_t fatBytes);
