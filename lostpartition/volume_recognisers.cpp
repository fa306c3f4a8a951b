/*
 * Tells whether a sector handed in by a caller is the boot sector of a FAT, exFAT or NTFS volume,
 * and keeps a node for each volume accepted. RecogniseBootSector picks a recogniser, which
 * confirms the candidate by reading further sectors of the source, drops it when that volume is
 * already listed, fills a VolumeRecord and passes it to appendNode. Duplicates are looked up in
 * two indexes, one built from the drive list at construction, the other grown by keepFound. The
 * source size in m_target must be set first, because reads and skips are checked against it.
 * AppendFoundVolumes then copies the nodes into a new drive list.
 */
#include "lostpartition/volume_recognisers.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "engines/common/ntfs_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

namespace lostpartition {

namespace {

// Volumes this small are not reported (a FAT12 floppy image, stray sectors
// that happen to classify).
constexpr std::uint64_t kMinimumVolumeSectors = 4096;
// Where the exFAT backup boot region starts after the main one.
constexpr std::uint64_t kExfatBackupOffset = 12;

// Indexes bytes 510 and 511, so the buffer must hold a whole 512-byte sector.
bool endsWithBootSignature(const std::uint8_t* sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

// False when the sum passes 64 bits; `out` then holds the wrapped value and must not be used.
bool addSectors(std::uint64_t a, std::uint64_t b, std::uint64_t& out)
{
    return !__builtin_add_overflow(a, b, &out);
}

bool isMediaFatStart(const std::uint8_t* s)
{
    return StartsWithFatMedia(s);
}

// Node kinds whose record is a VolumeRecord that may describe a volume the
// search could find again. Mounted volumes (1), the RAID volume (17) and the
// reader kinds 20 and 21 are passed over.
bool takesPartInDuplicateTest(std::uint8_t kind)
{
    if (kind == kVolume || kind == kRaidVolume || kind == kReaderDisk20 || kind == kReaderSkip21)
        return false;
    return !kindHasDiskRecord(kind);
}

// The volume a found node describes, as the duplicate test tells volumes
// apart: start, file-system code and disk, and for an image source (every
// one of which has disk id 255) the image file.
struct VolumeIdentity {
    std::uint64_t start = 0;
    std::uint8_t fsCode = 0;
    std::uint8_t disk = 0;
    // Borrowed: the string has to outlive the comparison.
    const QString* imagePath = nullptr;   // null: not an image source
};

// True when `listed` stands for that volume: a node that takes part in the
// duplicate test, unflagged, with the same start, code and source.
bool StandsFor(const DriveListNode& listed, const VolumeIdentity& volume)
{
    // One set bit among the low four flags takes the node out of the test; higher bits are ignored
    // here.
    if (!takesPartInDuplicateTest(listed.kind) || !listed.volume || (listed.flags & 0x0F) != 0)
        return false;
    const VolumeRecord& v = *listed.volume;
    if (v.startSector != volume.start || v.fsCode != volume.fsCode || v.diskId != volume.disk)
        return false;
    return !volume.imagePath || listed.imagePath == *volume.imagePath;
}

// Appends to `into` the clusters of `added` it lacks, in their order, while
// it holds fewer than `cap`; true when any was added.
bool MergeFolderClusters(std::vector<std::uint32_t>& into, const std::vector<std::uint32_t>& added, std::size_t cap)
{
    // Seeding the set with `into` and inserting as it goes also drops repeats inside `added`: {5,
    // 9} with {9, 7, 7} becomes {5, 9, 7}. A list already at the cap is left as it is.
    std::unordered_set<std::uint32_t> held(into.begin(), into.end());
    const std::size_t before = into.size();
    for (const std::uint32_t c : added)
        if (into.size() < cap && held.insert(c).second)
            into.push_back(c);
    return into.size() != before;
}

} // namespace

VolumeRecognisers::VolumeRecognisers(SearchTarget target, SectorReadFn read, std::shared_ptr<const DriveList> listed)
    : m_target(std::move(target)), m_read(std::move(read)), m_listed(std::move(listed))
{
    std::uint32_t top = 0;
    bool any = false;
    if (m_listed)
        m_listed->forEach([&](const DriveListNode& n) {
            any = true;
            top = std::max<std::uint32_t>(top, n.id);
            // The index holds bare pointers into the list's nodes; m_listed keeps that list alive
            // for as long as they are used.
            if (takesPartInDuplicateTest(n.kind) && n.volume)
                m_listedIndex.emplace(VolumeKey{n.volume->startSector, n.volume->fsCode}, &n);
        });
    // Held in 32 bits: a largest id of 0xFFFF gives 0x10000, which appendNode can refuse, where a
    // 16-bit counter would wrap to 0 and hand out ids in use.
    m_nextId = any ? top + 1 : 0;
    m_found.reserve(limits::kMaxFoundVolumes);
}

bool VolumeRecognisers::readSectors(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t count) const
{
    std::uint64_t end = 0;
    // A read may end exactly at the source's end: with 1000 sectors, two from 998 are allowed and
    // two from 999 are not. A source size still at 0 refuses every read of one or more sectors.
    if (!addSectors(sector, count, end) || end > m_target.sourceSectors) {
        std::memset(buffer, 0, std::size_t{count} * 512);
        return false;
    }
    // Calling an empty std::function would throw, so a missing reader counts as a failed read.
    return m_read && m_read(sector, buffer, count);
}

bool VolumeRecognisers::fatBegins(std::uint64_t sector) const
{
    std::array<std::uint8_t, 512> s{};
    return readSectors(sector, s.data(), 1) && isMediaFatStart(s.data());
}

// Confirms an NTFS start by the record that describes the $MFT itself. The $MFT mirror begins with
// a copy of the same record, so the test serves both locations.
bool VolumeRecognisers::mftRecordAt(std::uint64_t start, std::uint64_t offset) const
{
    std::uint64_t at = 0;
    if (!addSectors(start, offset, at))
        return false;
    std::array<std::uint8_t, 1024> record{};
    if (!readSectors(at, record.data(), 2))
        return false;
    // Byte 4 is the low byte of the update sequence offset: '*' is 0x2A and '0' is 0x30, the two
    // values accepted. This cheap test comes before the fixup and the name lookup.
    if (std::memcmp(record.data(), "FILE", 4) != 0 || (record[4] != '*' && record[4] != '0'))
        return false;
    // On disk the last two bytes of each sector in a record are replaced by a check value. They
    // have to be put back before attributes are read, and a mismatch means a torn or foreign
    // record.
    if (!ntfs::ApplyFixup(record.data()))
        return false;
    const auto name = ntfs::GetRecordFileName(record.data());
    return name && *name == QStringLiteral("$MFT");
}

const DriveListNode* VolumeRecognisers::ListedNode(std::uint8_t fsCode, std::uint64_t start) const
{
    const VolumeIdentity volume{start, fsCode, static_cast<std::uint8_t>(m_target.imageSource ? 255 : m_target.driveId),
                                m_target.imageSource ? &m_target.imagePath : nullptr};
    const VolumeKey key{start, fsCode};
    const DriveListNode* last = nullptr;
    // Equal keys keep their insertion order, so the last match is the newest. After appendFolders
    // that is the copy with the merged folder list, and a further call has to build on it to keep
    // the clusters added before.
    for (auto [it, end] = m_foundIndex.equal_range(key); it != end; ++it)
        if (StandsFor(*it->second, volume))
            last = it->second;
    if (last)
        return last;
    // In the drive list the first match wins, as it does in AppendFoundVolumes, so both settle on
    // the same row of the same list.
    for (auto [it, end] = m_listedIndex.equal_range(key); it != end; ++it)
        if (StandsFor(*it->second, volume))
            return it->second;
    return nullptr;
}

std::vector<const DriveListNode*> VolumeRecognisers::VolumesOnSource() const
{
    std::vector<const DriveListNode*> out;
    const auto add = [&](const std::multimap<VolumeKey, const DriveListNode*>& index) {
        for (const auto& [key, node] : index) {
            // Start and code come from the node's own key, so StandsFor in effect filters by kind,
            // flags and source. Repeats stay in: a volume reported again by appendFolders appears
            // once for each of its nodes.
            const VolumeIdentity volume{key.first, key.second,
                                        static_cast<std::uint8_t>(m_target.imageSource ? 255 : m_target.driveId),
                                        m_target.imageSource ? &m_target.imagePath : nullptr};
            if (StandsFor(*node, volume))
                out.push_back(node);
        }
    };
    add(m_listedIndex);
    add(m_foundIndex);
    return out;
}

// `endInclusive` says how the caller counts the end: FAT and exFAT store the last sector, NTFS the
// one after it. A start of 100 cut to 5000 sectors ends at 5099 or 5100. A record that needs no
// cut keeps the end it came with.
void VolumeRecognisers::clip(VolumeRecord& record, bool endInclusive) const
{
    if (m_target.diskSectors != 0 && record.sectorCount > m_target.diskSectors) {
        record.sectorCount = m_target.diskSectors;
        record.endSector = record.startSector + record.sectorCount - (endInclusive ? 1 : 0);
    }
}

bool VolumeRecognisers::fitsSource(std::uint64_t position, std::uint64_t count) const
{
    std::uint64_t end = 0;
    return addSectors(position, count, end) && end <= m_target.sourceSectors;
}

std::uint64_t VolumeRecognisers::boundedSkip(std::uint64_t position, std::uint64_t skip) const
{
    return fitsSource(position, skip) ? skip : 1;
}

DriveListNode* VolumeRecognisers::appendNode(std::uint8_t kind, VolumeRecord record)
{
    // The id is tested before the narrowing cast below, so an exhausted id range ends in a refusal
    // and not in a reused number.
    if (m_found.size() >= limits::kMaxFoundVolumes || m_nextId > 0xFFFF)
        return nullptr;
    auto node = std::make_unique<DriveListNode>();
    node->kind = kind;
    node->id = static_cast<std::uint16_t>(m_nextId++);
    // The source is filled in here, so recognisers leave it out. It has to be set before keepFound
    // indexes the node, since StandsFor compares the disk and, for images, the path.
    record.diskId = m_target.imageSource ? 255 : m_target.driveId;
    if (m_target.imageSource)
        node->imagePath = m_target.imagePath;
    node->volume = std::move(record);
    return keepFound(std::move(node));
}

// Takes ownership and makes the node visible to the duplicate test. `volume` must be set, as its
// start and code form the key. The limit is tested here too because appendFolders does not go
// through appendNode; a refused node is destroyed.
DriveListNode* VolumeRecognisers::keepFound(std::unique_ptr<DriveListNode> node)
{
    // Linked only by the list it is copied into, once complete. The room is
    // reserved: the array never moves under a reader of the published part.
    if (m_found.size() >= limits::kMaxFoundVolumes)
        return nullptr;
    const VolumeRecord& v = *node->volume;
    // The pointer stays valid after the move below, which passes on ownership without moving the
    // node.
    m_foundIndex.emplace(VolumeKey{v.startSector, v.fsCode}, node.get());
    m_found.push_back(std::move(node));
    return m_found.back().get();
}

DriveListNode* VolumeRecognisers::appendFolders(const DriveListNode& listed, const std::vector<std::uint32_t>& clusters)
{
    if (!listed.volume)
        return nullptr;
    // Merged aside first, so that no node is made when all clusters are known already or the list
    // is full.
    std::vector<std::uint32_t> merged = listed.volume->extraList;
    if (!MergeFolderClusters(merged, clusters, limits::kMaxLostGroupClusters))
        return nullptr;
    // The copy keeps the id of the listed node and uses up none of m_nextId.
    auto node = std::make_unique<DriveListNode>(listed);
    // The copied link points into the chain of the original's list, to which this node does not
    // belong.
    node->next = nullptr;
    node->flags = 0;
    node->volume->extraList = std::move(merged);
    node->volume->extraCount = static_cast<std::uint32_t>(node->volume->extraList.size());
    return keepFound(std::move(node));
}

bool VolumeRecognisers::RecogniseFatBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                               std::uint64_t* skip)
{
    // The boot sector's own total (16-bit field, else the 32-bit one) is the
    // volume's size, but only one that fits in the source from here is
    // sound: another is no size, and the FAT type is then told from the
    // FAT's length as for a boot sector without a total.
    std::uint64_t total = bytes::le16(sector + 0x13);
    if (total == 0)
        total = bytes::le32(sector + 0x20);
    // In 512-byte sectors, whatever the volume's logical sector.
    total *= FatSectorScale(sector);
    // Worked on as a copy, because the size fields may be blanked below and the caller's sector
    // must stay as read.
    std::array<std::uint8_t, 512> boot{};
    std::memcpy(boot.data(), sector, boot.size());
    if (!fitsSource(position, total)) {
        total = 0;
        std::memset(boot.data() + 0x13, 0, 2);
        std::memset(boot.data() + 0x20, 0, 4);
    }
    FatBootSummary fat;
    if (!ClassifyFatBootSector(boot.data(), fat))
        return false;
    // Without reserved sectors the FAT would have to start on the boot sector itself.
    if (fat.reservedSectors < 1)
        return false;
    std::uint64_t fatStart = 0;
    if (!addSectors(position, static_cast<std::uint64_t>(fat.reservedSectors), fatStart) || !fatBegins(fatStart))
        return false;
    if (IsVolumeListed(fat.fatType, position))
        return false;

    // FAT entries in a 512-byte sector for types 0, 1 and 2: 12-bit entries give 341, 16-bit 256
    // and 32-bit 128. The type is used as the index, so it has to stay within 0 to 2.
    static constexpr std::array<std::uint64_t, 3> kEntriesPerSector{341, 256, 128};
    const std::uint64_t perSector = kEntriesPerSector[fat.fatType];
    const std::uint64_t fatSectors = static_cast<std::uint32_t>(fat.sectorsPerFat);
    // For example, a 16-bit FAT of 200 sectors holds 51200 entries; at 4 sectors per cluster that
    // makes 204800 sectors.
    const std::uint64_t clusters = fatSectors * perSector;
    const std::uint64_t fromFat = clusters * fat.sectorsPerCluster;
    // The FAT length only bounds a sound total from above.
    const std::uint64_t count = total != 0 ? total : fromFat;
    // The limit itself is refused too: a volume needs at least 4097 sectors.
    if (count <= kMinimumVolumeSectors)
        return false;

    VolumeRecord v;
    v.startSector = position;
    v.sectorCount = count;
    v.endSector = position + count - 1;
    v.fsCode = fat.fatType;
    v.fsFamily = kFamilyFat;
    v.fsName = fat.rootCluster != 0 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
    v.sectorsPerCluster = fat.sectorsPerCluster;
    v.fatSize = static_cast<std::uint32_t>(fat.sectorsPerFat);
    v.reservedSectors = static_cast<std::uint32_t>(fat.reservedSectors);
    v.rootDirSectors = fat.rootDirSectors;
    // Only FAT32 keeps its root directory in a cluster chain; the other types have a fixed root
    // area, counted in rootDirSectors.
    v.rootCluster = fat.fatType == 2 ? fat.rootCluster : 0;
    v.sizeText = FormatSizeText(count);
    clip(v, true);
    if (!appendNode(kind, std::move(v)))
        return false;
    // Written only on success; on each refusal above the caller's value stays untouched.
    if (skip) {
        // The last FAT sector may be only partly in use, so one sector's worth of clusters is left
        // out: 200 sectors of 16-bit entries at 4 sectors per cluster give (51200 - 256) * 4 =
        // 203776. A FAT of a single sector gives 0. Capping at `count` keeps the skip inside the
        // volume.
        const std::uint64_t fatSkip = clusters > perSector ? (clusters - perSector) * fat.sectorsPerCluster : 0;
        *skip = boundedSkip(position, std::min(fatSkip, count));
    }
    return true;
}

bool VolumeRecognisers::RecogniseExfatBootSector(const std::uint8_t* sector, std::uint64_t position,
                                                 std::uint8_t kind, std::uint64_t* skip)
{
    std::array<std::uint8_t, 512> boot{};
    std::memcpy(boot.data(), sector, boot.size());
    const std::uint32_t fatOffset = bytes::le32(boot.data() + 80);
    std::uint64_t fatStart = 0;
    if (!addSectors(position, fatOffset, fatStart) || !fatBegins(fatStart)) {
        // Taken to be the backup boot sector, 12 sectors after the main one.
        if (position < kExfatBackupOffset)
            return false;
        // For example, a sector at 2060 with a FAT offset of 128 finds no FAT at 2188, so the
        // start becomes 2048 and the FAT is looked for at 2176. From here on `position` is the
        // volume's start, not the sector handed in.
        position -= kExfatBackupOffset;
        if (!addSectors(position, fatOffset, fatStart) || !fatBegins(fatStart))
            return false;
    }
    // Tested once the start is settled, so that the main and the backup boot sector of one volume
    // do not make two nodes.
    if (IsVolumeListed(kFsExFat, position))
        return false;
    const std::uint32_t clusterCount = bytes::le32(boot.data() + 92);
    // Also guards the division below.
    if (clusterCount == 0)
        return false;
    const std::uint64_t volumeLength = bytes::le64(boot.data() + 72);
    // The length includes the areas before the clusters, so this quotient is an estimate rounded
    // down: 1000000 sectors over 31000 clusters give 32, hence 992000 cluster sectors. That
    // product serves the minimum test and the size text, while the record keeps the full length.
    const std::uint64_t perCluster = volumeLength / clusterCount;
    const std::uint64_t clusterSectors = std::uint64_t{clusterCount} * perCluster;
    if (clusterSectors <= kMinimumVolumeSectors)
        return false;

    VolumeRecord v;
    v.startSector = position;
    v.sectorCount = volumeLength;
    v.endSector = position + volumeLength - 1;
    v.fsCode = kFsExFat;
    v.fsFamily = kFamilyExFat;
    v.fsName = QStringLiteral("exFAT");
    // The cluster shift when it fits the field; the quotient otherwise.
    const std::uint8_t shift = boot[109];
    // A shift of 7 gives 128, the largest power of two an 8-bit field holds; from 8 on the
    // quotient is stored instead, capped at 255.
    v.sectorsPerCluster = shift <= 7 ? static_cast<std::uint8_t>(1u << shift)
                                     : static_cast<std::uint8_t>(std::min<std::uint64_t>(perCluster, 255));
    v.fatSize = bytes::le32(boot.data() + 84);
    v.reservedSectors = fatOffset;
    v.rootCluster = bytes::le32(boot.data() + 96);
    v.sizeText = FormatSizeText(clusterSectors);
    clip(v, true);
    if (!appendNode(kind, std::move(v)))
        return false;
    if (skip)
        *skip = boundedSkip(position, volumeLength - 1);
    return true;
}

// Confirms the candidate in up to three steps: an identical sector where the backup should be,
// then a $MFT record counted from this sector, then one counted from `total` sectors earlier,
// which makes this sector the backup. The first step alone is enough, so a volume with a damaged
// $MFT can still be found.
bool VolumeRecognisers::RecogniseNtfsBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                                std::uint64_t* skip)
{
    const std::uint64_t total = bytes::le64(sector + 40);
    const std::uint64_t perCluster = sector[13];
    const std::uint64_t mftCluster = bytes::le64(sector + 48);
    const std::uint64_t mirrorCluster = bytes::le64(sector + 56);
    // A volume of no sectors is no volume (and its backup would be itself).
    if (total == 0)
        return false;
    std::uint64_t mftOffset = 0;
    std::uint64_t mirrorOffset = 0;
    // An overflow rules out only its own location; the other one can still confirm the volume.
    const bool mftValid = !__builtin_mul_overflow(perCluster, mftCluster, &mftOffset);
    const bool mirrorValid = !__builtin_mul_overflow(perCluster, mirrorCluster, &mirrorOffset);

    enum class Found { No, Yes, Listed };
    // Listed is kept apart from No because the two lead on differently: a listed volume ends the
    // test, while No lets the backup case be tried.
    const auto viaMft = [&](std::uint64_t start) {
        if ((mftValid && mftRecordAt(start, mftOffset)) || (mirrorValid && mftRecordAt(start, mirrorOffset)))
            return IsVolumeListed(kFsNtfs, start) ? Found::Listed : Found::Yes;
        return Found::No;
    };

    std::uint64_t start = position;
    std::uint64_t skipped = total;
    bool accepted = false;
    std::uint64_t backupAt = 0;
    // The total leaves out the backup sector, which follows right after it: a volume at 2048 with
    // 10000 sectors has its backup at 12048. A failed read or a difference is no refusal, only a
    // reason to look for the $MFT.
    if (addSectors(position, total, backupAt)) {
        std::array<std::uint8_t, 512> backup{};
        if (readSectors(backupAt, backup.data(), 1) && std::memcmp(backup.data(), sector, 512) == 0 &&
            !IsVolumeListed(kFsNtfs, position))
            accepted = true;
    }
    if (!accepted) {
        const Found here = viaMft(position);
        // Going on would test the sector of a known volume as the backup of another one that ends
        // here.
        if (here == Found::Listed)
            return false;
        accepted = here == Found::Yes;
    }
    if (!accepted) {
        // Taken to be the backup boot sector at the end of a volume.
        if (position < total)
            return false;
        // The reverse of the sum above: a backup at 12048 with a total of 10000 puts the start at
        // 2048.
        start = position - total;
        const Found there = viaMft(start);
        if (there != Found::Yes)
            return false;
        // The volume lies before this sector, so nothing after it may be passed over.
        skipped = 1;
    }

    VolumeRecord v;
    v.startSector = start;
    v.sectorCount = total;
    // One past the last counted sector, which is where the backup boot sector lies; clip is
    // therefore told that the end is not inclusive.
    v.endSector = start + total;
    v.fsCode = kFsNtfs;
    v.fsFamily = kFamilyNtfs;
    v.fsName = QStringLiteral("NTFS");
    v.ntfsSectorsPerCluster = static_cast<std::uint16_t>(perCluster);
    // Both record locations are relative to the volume's start, not to the source.
    v.mftSector = mftOffset;
    v.mftMirrorSector = mirrorOffset;
    clip(v, false);
    v.sizeText = FormatSizeText(v.sectorCount);
    if (!appendNode(kind, std::move(v)))
        return false;
    if (skip)
        *skip = boundedSkip(position, skipped);
    return true;
}

bool VolumeRecognisers::RecogniseBootSector(const std::uint8_t* sector, std::uint64_t position, std::uint8_t kind,
                                            std::uint64_t* skip)
{
    if (!endsWithBootSignature(sector))
        return false;
    if (std::memcmp(sector + 3, "NTFS", 4) == 0)
        return RecogniseNtfsBootSector(sector, position, kind, skip);
    if (std::memcmp(sector + 3, "EXFAT", 5) == 0)
        return RecogniseExfatBootSector(sector, position, kind, skip);
    // FAT has no fixed OEM name, so every other signed sector is tried as FAT and left to that
    // recogniser's own checks.
    return RecogniseFatBootSector(sector, position, kind, skip);
}

bool IsQuickProbeSector(std::uint64_t sector, std::uint64_t sourceSectors, const std::set<std::uint64_t>& afterFound)
{
    if (sector >= sourceSectors)
        return false;
    // The sectors around a place P are P - 1 .. P + 12: `sector` is one of
    // them when a place lies in [sector - 12, sector + 1].
    const std::uint64_t highest = sector + kQuickProbeBefore;
    // Held at 0 near the start of the source, where the subtraction would wrap.
    const std::uint64_t lowest = sector >= kQuickProbeAfter - 1 ? sector - (kQuickProbeAfter - 1) : 0;
    // The last place of the series k * step + offset at or below `highest`.
    const auto near = [&](std::uint64_t step, std::uint64_t offset) {
        if (highest < offset)
            return false;
        // Only the last place up to `highest` needs testing, as earlier ones lie further off. For
        // the 2048 step, sector 2060 has the range 2048 to 2061 and matches, while 2061 starts at
        // 2049 and misses.
        return (highest - offset) / step * step + offset >= lowest;
    };
    if (near(kQuickAlignSectors, 0) || near(kQuickCylinderSectors, 0) ||
        near(kQuickCylinderSectors, kQuickTrackSectors))
        return true;
    // As `sector` lies before the end, this holds for the very last sector only.
    if (sourceSectors >= lowest && sourceSectors <= highest)
        return true;
    // The set is ordered, so if the first place from `lowest` on lies beyond `highest`, so do the
    // rest.
    const auto after = afterFound.lower_bound(lowest);
    return after != afterFound.end() && *after <= highest;
}

std::vector<DriveListNode*> AppendFoundVolumes(DriveListState& drives, const std::vector<const DriveListNode*>& found,
                                               std::size_t* merged)
{
    auto next = std::make_shared<DriveList>();
    const std::shared_ptr<DriveList> current = drives.list;
    std::uint32_t top = 0;
    bool any = false;
    const auto copyInto = [&](const DriveListNode& from, std::uint16_t id) -> DriveListNode& {
        DriveListNode& to = next->append(from.kind, id);
        // The assignment also overwrites the id and the chain link that append set up, so both are
        // set again: the node is the last of the new list and may have been given another id.
        to = from;
        to.id = id;
        to.next = nullptr;
        any = true;
        top = std::max<std::uint32_t>(top, id);
        return to;
    };
    if (current) {
        current->forEach([&](const DriveListNode& n) { copyInto(n, n.id); });
        // These counters belong to the list and not to its nodes, so copying the nodes does not
        // carry them over.
        next->NextDriveNumber = current->NextDriveNumber;
        next->ImageWalkLastId = current->ImageWalkLastId;
    }
    // The node of the list that already stands for the volume `n` describes.
    const auto listedAs = [&](const DriveListNode& n) -> DriveListNode* {
        if (!n.volume)
            return nullptr;
        const VolumeRecord& v = *n.volume;
        // The source is taken from the node itself, as no search target is at hand here; disk id
        // 255 brings the image path into the comparison.
        const VolumeIdentity volume{v.startSector, v.fsCode, v.diskId, v.diskId == 255 ? &n.imagePath : nullptr};
        DriveListNode* listed = nullptr;
        next->forEach([&](DriveListNode& candidate) {
            // forEach runs on to the end, so `!listed` is what keeps the first match.
            if (!listed && &candidate != &n && StandsFor(candidate, volume))
                listed = &candidate;
        });
        return listed;
    };
    std::vector<DriveListNode*> copies;
    std::size_t taken = 0;
    for (const DriveListNode* n : found) {
        if (!n)
            continue;
        // The lookup runs over the new list, including copies made earlier in this loop. A volume
        // found and later reported again with more folders in the same call therefore ends up as
        // one row.
        if (DriveListNode* listed = listedAs(*n)) {
            if (MergeFolderClusters(listed->volume->extraList, n->volume->extraList, limits::kMaxLostGroupClusters))
                listed->volume->extraCount = static_cast<std::uint32_t>(listed->volume->extraList.size());
            // Counted even when the listed node already had all the clusters.
            ++taken;
            continue;
        }
        std::uint16_t id = n->id;
        if (next->findById(id) != nullptr) {
            // With no 16-bit id left the node is dropped: it is neither among the copies nor
            // counted as merged.
            if (any && top >= 0xFFFF)
                continue;
            // With ids up to 7 in the list, a found node whose id 5 is taken gets 8.
            id = static_cast<std::uint16_t>(any ? top + 1 : 0);
        }
        copies.push_back(&copyInto(*n, id));
    }
    // Set after the last append, since each one moves the end of the chain.
    next->DriveListTail = next->last();

    DriveListNode* currentDrive = nullptr;
    // An id means something only within its own list, so the current drive is carried over only if
    // it belongs to the list just copied. Those copies kept their ids, so the lookup gives the
    // same drive.
    if (drives.CurrentDrive && drives.currentDriveList == current)
        currentDrive = next->findById(drives.CurrentDrive->id);
    drives.list = next;
    if (currentDrive)
        drives.setCurrentDrive(next, currentDrive);
    if (merged)
        *merged = taken;
    // The pointers refer to nodes of the new list, which owns them.
    return copies;
}

} // namespace lostpartition
