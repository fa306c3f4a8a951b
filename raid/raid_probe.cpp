/*
 * Lists the partitions that the assembled array describes from sector 0 and gives points for
 * file-system structures found where their boot sectors place them. One listing routine serves
 * both table kinds and both strictness levels, feeding a partition walk into a visitor that
 * appends to the model's foundVolumes. ProbeRaidCandidate empties that list, tries GPT before MBR
 * and then scores it. ConsistencyPoints works on the list as it stands, so a listing has to come
 * first. The free functions at the end decode MFT records and FAT chains from buffers in memory
 * and read nothing from the volume themselves.
 */
#include "raid/raid_probe.h"

#include "core/byte_order.h"
#include "core/ldm_discovery.h"
#include "core/limits.h"
#include "core/partition_walk.h"
#include "core/zero_bytes.h"
#include "engines/common/fat_format.h"
#include "engines/common/ntfs_records.h"
#include "engines/common/ntfs_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

using fat::FollowChain;
using fat::kFat32;
using ntfs::ApplyFixup;

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kMftRecordBytes = 1024;
// Bounds both attribute loops below, so a record made of very short attributes ends after a fixed
// number of steps.
constexpr std::uint32_t kMftNameAttributes = 30;
// How much of a FAT or an MFT the consistency check reads.
constexpr std::uint64_t kConsistencyBytes = 4u << 20;

bool hasBootSignature(const std::uint8_t* sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

// base + count x size, or nothing when it does not fit 64 bits.
std::optional<std::uint64_t> sectorAt(std::uint64_t base, std::uint64_t count, std::uint64_t size)
{
    std::uint64_t product = 0;
    std::uint64_t sum = 0;
    // The builtins report overflow instead of wrapping, so a wild cluster number gives nothing
    // rather than a plausible low sector. With base 2048, cluster 786432 and 8 sectors per cluster
    // the result is 2048 + 6291456 = 6293504.
    if (__builtin_mul_overflow(count, size, &product) || __builtin_add_overflow(base, product, &sum))
        return std::nullopt;
    return sum;
}

bool listedByProbe(std::uint8_t type)
{
    switch (type) {
    case 0x04: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x42:
        return true;
    default:
        return false;
    }
}

bool isFat16Type(std::uint8_t type)
{
    return type == 0x04 || type == 0x06 || type == 0x0E;
}

// The partition type a GPT volume is given from its boot sector.
std::uint8_t typeFromBootSector(const std::uint8_t* boot)
{
    if (SectorTextAt(boot, 3, "NTFS") || SectorTextAt(boot, 3, "EXFAT"))
        return 0x07;
    // The reserved sector count at offset 14 separates the FAT kinds: 1 reserved sector gives 0x0E
    // and 32 gives 0x0B. The choice matters later, because isFat16Type sends 0x0E to the short
    // check in scoreFat and 0x0B to the full FAT32 one.
    if (SectorTextAt(boot, 3, "MS"))
        return bytes::le16(boot + 14) < 32 ? 0x0E : 0x0B;
    return 0;
}

bool hasProtectiveEntry(const std::uint8_t* sector)
{
    // The four entries of 16 bytes start at offset 446 and hold their type at byte 4. Any slot
    // counts, so a hybrid table with 0xEE in a later slot is also taken as GPT.
    for (int slot = 0; slot < 4; ++slot)
        if (sector[446 + 16 * slot + 4] == 0xEE)
            return true;
    return false;
}

// Lists the volumes of one walk in the strict or the lenient form; entries
// of the tables the form does not take (MBR or GPT) are passed over.
class ListingVisitor final : public PartitionTableVisitor {
public:
    // The reader, the output list and the stop flag are kept by reference, so all three must
    // outlive the walk. The flag has to be a reference for a stop set during the walk to be seen
    // at the next entry.
    ListingVisitor(bool strict, bool gpt, const SectorReader& read, std::vector<RaidFoundVolume>& out,
                   const std::uint8_t& stop)
        : m_strict(strict), m_gpt(gpt), m_read(read), m_out(out), m_stop(stop) {}

    bool failed = false;   // a partition of sector 0's table has no boot signature (strict form)

    void onTable(const std::uint8_t* sector, std::uint64_t tableSector, PartitionWalkContext&) override
    {
        // The strict form takes nothing from a table without its signature.
        m_ended[tableSector] = m_strict && !hasBootSignature(sector);
    }

    void onMbrEntry(const MbrEntry& entry, PartitionWalkContext&) override
    {
        if (m_gpt || m_stop || entry.type == 0)
            return;
        // A reference into the map, so that setting it below closes the table for its later
        // entries. A table without a mark yet starts as false, that is, open.
        bool& ended = m_ended[entry.tableSector];
        if (ended)
            return;
        if (m_strict && !listedByProbe(entry.type)) {
            // A type the probe does not know ends the listing of its table.
            ended = true;
            return;
        }
        RaidFoundVolume volume;
        volume.partitionType = entry.type;
        volume.startSector = entry.start;
        volume.sectorCount = entry.count;
        const bool read = m_read(entry.start, volume.bootSector.data(), kSectorBytes);
        // In the strict form a bad boot sector closes whichever table named it, but only sector
        // 0's table fails the whole listing. A bad entry in a further table just cuts that table
        // short. Volumes appended earlier stay in the list either way. The lenient form lists the
        // entry even when the read failed.
        if (m_strict && (!read || !hasBootSignature(volume.bootSector.data()))) {
            ended = true;
            if (entry.tableSector == 0)
                failed = true;
            return;
        }
        m_out.push_back(volume);
    }

    void onGptEntry(const GptEntry& entry, PartitionWalkContext&) override
    {
        // The strict flag plays no part for GPT entries: neither the boot signature nor the type
        // is tested, and a volume whose type comes out as 0 is still listed.
        if (!m_gpt || m_stop)
            return;
        RaidFoundVolume volume;
        volume.startSector = entry.firstSector;
        // The last sector is inclusive (the walk skips entries that end
        // before they start).
        volume.sectorCount = entry.lastSector - entry.firstSector + 1;
        (void)m_read(entry.firstSector, volume.bootSector.data(), kSectorBytes);
        // Must follow the read, since the type is derived from the boot sector's contents and not
        // from the GPT entry.
        volume.partitionType = typeFromBootSector(volume.bootSector.data());
        m_out.push_back(volume);
    }

private:
    bool m_strict;
    bool m_gpt;
    const SectorReader& m_read;
    std::vector<RaidFoundVolume>& m_out;
    // Watched, not owned: this is the probe's own stopRequested.
    const std::uint8_t& m_stop;
    std::map<std::uint64_t, bool> m_ended;   // per table: no further entry is listed
};

} // namespace

// Both references are kept for the life of the probe, so the model and the reader must outlive it.
RaidVolumeProbe::RaidVolumeProbe(VirtualRaidVolume& raid, RaidVolumeReader& reader)
    : m_raid(raid), m_reader(reader)
{
}

bool RaidVolumeProbe::read(std::uint64_t sector, void* buffer, std::uint32_t bytes)
{
    return m_reader.ReadRaidVolume(sector, buffer, bytes);
}

bool RaidVolumeProbe::list(Form form, Tables tables)
{
    const SectorReader reader = [this](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        return read(sector, buffer, bytes);
    };
    // Sector 0 is read first on its own: without it there is no table.
    std::array<std::uint8_t, kSectorBytes> first{};
    if (!read(0, first.data(), kSectorBytes))
        return false;
    const bool protective = hasProtectiveEntry(first.data());
    if (tables == Tables::Gpt) {
        // A missing protective entry is no error while probing: the strict form returns true with
        // nothing listed and gptFound untouched, which sends ProbeRaidCandidate on to the MBR. The
        // lenient form returns false to tell its caller the same thing.
        if (!protective)
            return form == Form::Probe;
        gptFound = 1;
    }
    // The visitor appends to foundVolumes and nothing here empties it. ProbeRaidCandidate clears
    // it beforehand; the lenient entry points add to whatever the list already holds.
    ListingVisitor visitor(form == Form::Probe, tables == Tables::Gpt, reader, m_raid.foundVolumes, stopRequested);
    PartitionWalkContext ctx;
    ctx.diskSectors = m_raid.totalSectors;
    WalkPartitionTables(reader, ctx, 0, visitor);
    return !visitor.failed;
}

bool RaidVolumeProbe::ListGptRaidVolumes()
{
    return list(Form::Probe, Tables::Gpt);
}

bool RaidVolumeProbe::ListMbrRaidVolumes()
{
    return list(Form::Probe, Tables::Mbr);
}

bool RaidVolumeProbe::ListGptVolumesGiven()
{
    // list() only ever raises gptFound, so a value left by an earlier layout has to be cleared
    // here.
    gptFound = 0;
    return list(Form::Given, Tables::Gpt) && gptFound != 0;
}

void RaidVolumeProbe::ListMbrVolumesGiven()
{
    (void)list(Form::Given, Tables::Mbr);
}

bool RaidVolumeProbe::ProbeRaidCandidate()
{
    // The list and both results belong to the previous candidate until they are reset. Without the
    // clear, its volumes would be scored again under the new layout.
    m_raid.foundVolumes.clear();
    gptFound = 0;
    scorePoints = 0;
    // An unreadable sector 0 fails the listing, and with it the candidate.
    if (!ListGptRaidVolumes())
        return false;
    // The protective entry alone decides the table kind. Once it is seen the MBR is not walked,
    // even if the GPT listed nothing, and the candidate then fails on the empty list.
    if (gptFound == 0 && !ListMbrRaidVolumes())
        return false;
    if (m_raid.foundVolumes.empty() || !ScoreRaidVolumes())
        return false;
    // Written only on success, so after a failed candidate it still holds the count of the last
    // one that passed.
    volumesFound = static_cast<std::int32_t>(m_raid.foundVolumes.size());
    return true;
}

bool RaidVolumeProbe::ScoreRaidVolumes()
{
    scorePoints = 0;
    const std::size_t k = std::min<std::size_t>(3, m_raid.foundVolumes.size());
    for (std::size_t i = 0; i < k && !stopRequested; ++i) {
        // A copy, not a reference into the list, because the selection below is handed the whole
        // model to change.
        const RaidFoundVolume volume = m_raid.foundVolumes[i];
        // Dynamic-disk volumes each have their own stripe size and member
        // extents: the model reads volume i while it is scored.
        if (m_raid.fromLdm &&
            !SelectLdmRaidVolume(m_raid, volume.ldmVolumeIndex, m_raid.parityOrder, volume.startSector))
            continue;
        const std::uint8_t* boot = volume.bootSector.data();
        if (SectorTextAt(boot, 3, "NTFS")) {
            scorePoints += scoreNtfs(volume);
        } else if (SectorTextAt(boot, 3, "MS")) {
            // No value and 0 points mean different things. 0 leaves the total alone, while no
            // value rejects the layout and discards points already earned: an NTFS volume worth 6
            // followed by a rejecting FAT16 volume ends at 0 and false.
            const std::optional<std::uint32_t> points = scoreFat(volume);
            if (!points) {
                scorePoints = 0;
                return false;
            }
            scorePoints += *points;
        } else if (SectorTextAt(boot, 3, "EXFAT")) {
            scorePoints += scoreExfat(volume);
        }
    }
    return scorePoints > 0;
}

// Gives 0 to 6 points in steps of 2: for the first MFT record, for the second record being
// $MFTMirr, and for the copy of the first record that $MFTMirr's data points to. The last step
// follows a pointer read from the volume, so it ties two distant places of the layout together.
std::uint32_t RaidVolumeProbe::scoreNtfs(const RaidFoundVolume& volume)
{
    const std::uint8_t* boot = volume.bootSector.data();
    const std::uint64_t spc = boot[13];
    const std::optional<std::uint64_t> mft = sectorAt(volume.startSector, bytes::le64(boot + 48), spc);
    if (!mft)
        return 0;
    std::uint32_t points = 0;
    std::array<std::uint8_t, kMftRecordBytes> record{};
    if (read(*mft, record.data(), kMftRecordBytes)) {
        const bool file = SectorTextAt(record.data(), 0, "FILE");
        // Either sign earns the same 2 points; the name is decoded only when the signature is
        // absent.
        if (file || ReadMftRecordName(record.data()) == QStringLiteral("$MFT"))
            points += 2;
    }
    record.fill(0);
    // Records are 1024 bytes, so the second one starts two sectors after the first: 6293506 for an
    // MFT at 6293504. A record without a readable name yields no value, which compares unequal to
    // the text and ends the scoring here.
    if (!read(*mft + 2, record.data(), kMftRecordBytes) ||
        ReadMftRecordName(record.data()) != QStringLiteral("$MFTMirr"))
        return points;
    points += 2;
    // Relies on the name check above having applied the fix-up to this same buffer; ReadDataRuns
    // does not apply it.
    const std::vector<RaidDataRun> runs = ReadDataRuns(record.data());
    // A sparse run is reported as cluster -1 and must be turned away before the cast to unsigned
    // below, which would make it a huge cluster number.
    if (runs.empty() || runs.front().cluster < 0)
        return points;
    const std::optional<std::uint64_t> mirror =
        sectorAt(volume.startSector, static_cast<std::uint64_t>(runs.front().cluster), spc);
    record.fill(0);
    if (mirror && read(*mirror, record.data(), kMftRecordBytes) && SectorTextAt(record.data(), 0, "FILE") &&
        ReadMftRecordName(record.data()) == QStringLiteral("$MFT"))
        points += 2;
    return points;
}

std::optional<std::uint32_t> RaidVolumeProbe::scoreFat(const RaidFoundVolume& volume)
{
    const std::uint8_t* boot = volume.bootSector.data();
    const std::uint64_t spc = boot[13];
    const std::uint64_t reserved = bytes::le16(boot + 14);
    const std::uint64_t sectorsPerFat = bytes::le32(boot + 36);
    const std::uint32_t rootCluster = bytes::le32(boot + 44);
    const std::uint64_t fatStart = volume.startSector + reserved;
    std::array<std::uint8_t, kSectorBytes> first{};
    const bool fatRead = read(fatStart, first.data(), kSectorBytes);
    if (isFat16Type(volume.partitionType)) {
        // A FAT16 volume adds nothing, but one whose FAT does not start
        // with its media mark shows the layout is wrong.
        if (!fatRead || bytes::le16(first.data()) != 0xFFF8)
            return std::nullopt;
        return 0;
    }
    if (!fatRead)
        return 0;
    std::uint32_t points = 0;
    if (bytes::le32(first.data()) == 0x0FFFFFF8 || rootCluster >= 2)
        points += 3;
    if (spc == 0 || sectorsPerFat == 0)
        return points;
    // The cap limits both the allocation and the read. A chain that leads past the part read
    // simply ends there.
    const std::uint64_t fatBytes =
        std::min<std::uint64_t>(sectorsPerFat * kSectorBytes, limits::kMaxRaidProbeFatBytes);
    std::vector<std::uint8_t> fat(static_cast<std::size_t>(fatBytes));
    if (!read(fatStart, fat.data(), static_cast<std::uint32_t>(fatBytes)))
        return points;
    // With the volume at 2048, 32 reserved sectors and 1000 sectors per FAT, the FAT starts at
    // 2080 and the data at 4080. Cluster 2 is the first data cluster, so with 8 sectors per
    // cluster, cluster 5 lies at 4080 + 3 x 8 = 4104.
    const std::uint64_t dataStart = fatStart + 2 * sectorsPerFat;   // two FATs
    const auto clusterSector = [&](std::uint64_t cluster) -> std::optional<std::uint64_t> {
        // Numbers 0 and 1 name no data cluster, and subtracting 2 from them would wrap around.
        if (cluster < 2)
            return std::nullopt;
        return sectorAt(dataStart, cluster - 2, spc);
    };
    // Holds one cluster and is reused for each. The sector count comes from a single byte, so it
    // is at most 255 x 512 bytes.
    std::vector<std::uint8_t> folder(static_cast<std::size_t>(spc * kSectorBytes));
    for (const std::uint32_t cluster : ReadRootClusterChain(rootCluster, fat.data(), fat.size())) {
        if (stopRequested)
            break;
        const std::optional<std::uint64_t> at = clusterSector(cluster);
        std::fill(folder.begin(), folder.end(), 0);
        if (!at || !read(*at, folder.data(), static_cast<std::uint32_t>(folder.size())))
            continue;
        for (std::size_t e = 0; e + 32 <= folder.size(); e += 32) {
            const std::uint8_t* entry = folder.data() + e;
            const std::uint8_t attribute = entry[11];
            // Only an attribute of exactly 0x10 gets through. A folder that also carries the
            // hidden or system bit, such as 0x12, is passed over, as are long-name entries and
            // volume labels.
            if (attribute == 0x0F || attribute == 0x08 || attribute != 0x10)
                continue;
            // The cluster number is stored in two halves, the high one at offset 20 and the low
            // one at 26: 0x0001 and 0x0002 give 0x00010002, or 65538.
            const std::uint64_t sub = (std::uint64_t{bytes::le16(entry + 20)} << 16) | bytes::le16(entry + 26);
            const std::optional<std::uint64_t> subAt = clusterSector(sub);
            std::array<std::uint8_t, kSectorBytes> block{};
            if (!subAt || !read(*subAt, block.data(), kSectorBytes))
                continue;
            // A subfolder begins with the entries "." and "..", so finding them where the root
            // folder points confirms the FAT, the root and the data area together. One such folder
            // is enough, and the search ends with its 3 points.
            if (block[0] == '.' && block[32] == '.' && block[33] == '.')
                return points + 3;
        }
    }
    return points;
}

// The sum is signed because mismatches subtract, so a wrong layout can end below zero. FAT16 and
// exFAT volumes contribute nothing. Results are comparable between layouts only if the run was not
// cut short by stopRequested.
std::int64_t RaidVolumeProbe::ConsistencyPoints()
{
    std::int64_t points = 0;
    const std::size_t k = std::min<std::size_t>(3, m_raid.foundVolumes.size());
    for (std::size_t i = 0; i < k && !stopRequested; ++i) {
        const RaidFoundVolume volume = m_raid.foundVolumes[i];
        const std::uint8_t* boot = volume.bootSector.data();
        if (SectorTextAt(boot, 3, "NTFS"))
            points += ntfsConsistency(volume);
        else if (SectorTextAt(boot, 3, "MS") && !isFat16Type(volume.partitionType))
            points += fatConsistency(volume);
    }
    return points;
}

std::int64_t RaidVolumeProbe::fatConsistency(const RaidFoundVolume& volume)
{
    const std::uint8_t* boot = volume.bootSector.data();
    const std::uint64_t reserved = bytes::le16(boot + 14);
    const std::uint64_t sectorsPerFat = bytes::le32(boot + 36);
    if (reserved == 0 || sectorsPerFat == 0)
        return 0;
    // The smaller of the FAT and 4 MiB, which is at most 1048576 entries of 4 bytes.
    const std::uint64_t span = std::min<std::uint64_t>(sectorsPerFat * kSectorBytes, kConsistencyBytes);
    const std::uint64_t fatStart = volume.startSector + reserved;
    std::vector<std::uint8_t> first(static_cast<std::size_t>(span));
    if (!read(fatStart, first.data(), static_cast<std::uint32_t>(span)))
        return 0;
    // A file written in one piece links each cluster to the next: a block of
    // the FAT read from the wrong place links them to other numbers.
    std::int64_t points = 0;
    // Entries 0 and 1 are reserved, so counting starts at 2. The top four bits of a FAT32 entry
    // are not part of the link and are masked off. Entry 5 holding 6 earns a point; an end mark or
    // a jump to 900 earns none and costs none.
    for (std::uint64_t cluster = 2; (cluster + 1) * 4 <= span; ++cluster)
        if ((bytes::le32(first.data() + cluster * 4) & 0x0FFFFFFF) == cluster + 1)
            ++points;
    // The second FAT holds the same entries: a sector that holds anything
    // agrees with its copy or not.
    if (boot[16] < 2 || stopRequested)
        return points;
    std::vector<std::uint8_t> second(first.size());
    // The offset is the full size of the first FAT, not the capped span, since the copy starts
    // only after all of it.
    if (!read(fatStart + sectorsPerFat, second.data(), static_cast<std::uint32_t>(span)))
        return points;
    for (std::size_t at = 0; at + kSectorBytes <= first.size(); at += kSectorBytes) {
        // Two empty sectors match under nearly any layout and would only dilute the result. If
        // just one of them is empty, the pair is compared and counts as a mismatch.
        if (AllZeroBytes(first.data() + at, kSectorBytes) && AllZeroBytes(second.data() + at, kSectorBytes))
            continue;
        points += std::memcmp(first.data() + at, second.data() + at, kSectorBytes) == 0 ? 1 : -1;
    }
    return points;
}

std::int64_t RaidVolumeProbe::ntfsConsistency(const RaidFoundVolume& volume)
{
    const std::uint8_t* boot = volume.bootSector.data();
    const std::uint64_t spc = boot[13];
    const std::optional<std::uint64_t> mft = sectorAt(volume.startSector, bytes::le64(boot + 48), spc);
    if (!mft || spc == 0)
        return 0;
    // The MFT's own first run bounds what is read: past it lie other data.
    std::array<std::uint8_t, kMftRecordBytes> record{};
    // The fix-up has to come before the run list is decoded: it restores the last two bytes of
    // each sector, which may belong to that list.
    if (!read(*mft, record.data(), kMftRecordBytes) || !SectorTextAt(record.data(), 0, "FILE") ||
        !ApplyFixup(record.data()))
        return 0;
    const std::vector<RaidDataRun> runs = ReadDataRuns(record.data());
    if (runs.empty())
        return 0;
    std::uint64_t runBytes = 0;
    // A run length from a damaged record can overflow the product; the cap is used instead, as it
    // would be for any very long run.
    if (__builtin_mul_overflow(runs.front().length, spc * kSectorBytes, &runBytes))
        runBytes = kConsistencyBytes;
    // Rounds down to whole records: a run of 2560 bytes leaves 2048, or two records. A run shorter
    // than one record leaves nothing to compare.
    const std::uint64_t span = std::min(runBytes, kConsistencyBytes) / kMftRecordBytes * kMftRecordBytes;
    if (span == 0)
        return 0;
    std::vector<std::uint8_t> records(static_cast<std::size_t>(span));
    if (!read(*mft, records.data(), static_cast<std::uint32_t>(span)))
        return 0;
    // Records of NTFS 3.1 (update sequence at 0x30) carry their own number
    // at 0x2C: a record read from the wrong place carries another one.
    std::int64_t points = 0;
    for (std::uint64_t number = 0; (number + 1) * kMftRecordBytes <= span; ++number) {
        const std::uint8_t* r = records.data() + number * kMftRecordBytes;
        // These records are used without the fix-up, which is sound because the fields read all
        // lie well before the last two bytes of the first sector. Records with another signature
        // or update-sequence offset say nothing either way and are skipped.
        if (!SectorTextAt(r, 0, "FILE") || bytes::le16(r + 4) != 0x30)
            continue;
        // The read starts at record 0, so the position gives the expected number: the record at
        // byte 5120 must carry 5.
        points += bytes::le32(r + 0x2C) == number ? 1 : -1;
    }
    return points;
}

std::uint32_t RaidVolumeProbe::scoreExfat(const RaidFoundVolume& volume)
{
    const std::uint8_t* boot = volume.bootSector.data();
    std::uint32_t points = 0;
    std::array<std::uint8_t, kSectorBytes> sector{};
    // The first exFAT FAT entry is 0xFFFFFFF8, stored low byte first as F8 FF FF FF.
    if (read(volume.startSector + bytes::le32(boot + 80), sector.data(), kSectorBytes) && sector[0] == 0xF8 &&
        sector[1] == 0xFF && sector[2] == 0xFF && sector[3] == 0xFF)
        points += 3;
    const std::uint32_t root = bytes::le32(boot + 96);
    const std::uint8_t shift = boot[109];
    // Keeps the subtraction of 2 and the shift below in range; shifting a 64-bit value by 64 or
    // more is undefined.
    if (root < 2 || shift > 25)
        return points;
    // The root folder is found from the cluster heap offset at 88: with an offset of 4096, root
    // cluster 5 and shift 3 it lies 4096 + 3 x 8 = 4120 sectors into the volume.
    const std::optional<std::uint64_t> rootSector =
        sectorAt(volume.startSector + bytes::le32(boot + 88), root - 2, std::uint64_t{1} << shift);
    sector.fill(0);
    // The first three 32-byte entries must be the volume label, the allocation bitmap and the
    // up-case table, in that order.
    if (rootSector && read(*rootSector, sector.data(), kSectorBytes) && sector[0] == 0x83 && sector[32] == 0x81 &&
        sector[64] == 0x82)
        points += 3;
    return points;
}

std::optional<QString> ReadMftRecordName(std::uint8_t* record)
{
    if (!ApplyFixup(record))
        return std::nullopt;
    std::optional<QString> dosName;
    // Offset 20 of the record holds the position of its first attribute. The loop condition leaves
    // room for the type and length fields of each header before they are read.
    std::uint32_t offset = bytes::le16(record + 20);
    for (std::uint32_t i = 0; i < kMftNameAttributes && offset + 8 <= kMftRecordBytes; ++i) {
        const std::uint8_t type = record[offset];
        const std::uint16_t length = bytes::le16(record + offset + 4);
        if (type == 0xFF)
            break;
        if (type == 0x30 && offset + 90 <= kMftRecordBytes) {
            const std::uint32_t units = record[offset + 88];
            // The length byte is read from disk, so the end of the name is checked before any
            // character is read. Four characters in an attribute at 152 end at 152 + 90 + 8 = 250.
            if (offset + 90 + 2 * units <= kMftRecordBytes) {
                QString name;
                name.reserve(static_cast<qsizetype>(units));
                for (std::uint32_t u = 0; u < units; ++u)
                    name.append(QChar(bytes::le16(record + offset + 90 + 2 * u)));
                // Name space 2 is the short DOS name. It is only remembered, so that a long name
                // in a later attribute can still win.
                if (record[offset + 89] != 2)
                    return name;
                dosName = name;
            }
        }
        // A zero length would keep the loop on the same attribute.
        if (length == 0)
            break;
        offset += length;
    }
    return dosName;
}

std::vector<RaidDataRun> ReadDataRuns(const std::uint8_t* record)
{
    // The record must already have had its fix-up applied; the pointer is const and nothing here
    // repairs it.
    std::uint32_t offset = bytes::le16(record + 20);
    for (std::uint32_t i = 0; i < kMftNameAttributes && offset + 34 <= kMftRecordBytes; ++i) {
        const std::uint8_t type = record[offset];
        // Attributes are stored in ascending type order, so once 0x90 appears, a data attribute
        // (0x80) can no longer follow.
        if (type == 0x90 || type == 0xFF)
            return {};
        const std::uint16_t length = bytes::le16(record + offset + 4);
        if (type == 0x80) {
            std::uint32_t start = offset + bytes::le16(record + offset + 32);
            if (record[offset + 8] == 0 || start >= kMftRecordBytes)
                return {};   // resident: no runs
            // The check above keeps the start below 1024, so narrowing to 16 bits loses nothing.
            std::uint16_t position = static_cast<std::uint16_t>(start);
            std::vector<DataRunEntry> decoded;
            DecodeRunList(record, position, decoded, false, 1);
            std::vector<RaidDataRun> runs;
            std::int64_t cluster = 0;
            for (const DataRunEntry& run : decoded) {
                // Each offset is relative to the previous run that has clusters, so a sparse run
                // must leave the running position alone. Offsets +100, sparse, -20 give clusters
                // 100, -1 and 80.
                if (!run.sparse())
                    cluster += signedDelta(run.delta, run.width);
                runs.push_back({run.sparse() ? -1 : cluster, run.length});
            }
            return runs;
        }
        if (length == 0)
            return {};
        offset += length;
    }
    return {};
}

std::vector<std::uint32_t> ReadRootClusterChain(std::uint32_t rootCluster, const std::uint8_t* fat,
                                                std::size_t fatBytes)
{
    // Entries past the bytes given are unknown, and no cluster number at or
    // above the bad-cluster mark is a cluster.
    const std::uint64_t entries = fatBytes / 4;
    // Entries 0 and 1 are reserved, so fewer than three entries describe no cluster at all.
    if (entries < 3)
        return {};
    // The last entry fully present limits the chain: 4096 bytes hold 1024 entries, so the highest
    // cluster is 1023.
    const auto highest = static_cast<std::uint32_t>(std::min<std::uint64_t>(entries - 1, 0x0FFFFFF6));
    std::vector<std::uint32_t> chain = FollowChain(fat, fatBytes, kFat32, highest, rootCluster);
    // The cut is made after the chain has been followed, so the work done before it is limited by
    // fatBytes and not by this constant.
    if (chain.size() > limits::kMaxRaidProbeRootClusters)
        chain.resize(limits::kMaxRaidProbeRootClusters);
    return chain;
}
