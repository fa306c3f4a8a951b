/*
 * Finds the RAID volumes of dynamic disks and prepares them for reading. FindDynamicDisks notes
 * where each member disk keeps its database, ReadLdmDatabases turns one disk's database into
 * component, partition, disk and volume records, and MatchLdmRaidVolumes joins those records into
 * arrays. SelectLdmRaidVolume then loads one array into the block size, member list and layout,
 * and ProbeRaidVolumeBootSectors does this for each array in turn to look at its boot sector. The
 * steps hand their results on through the VirtualRaidVolume, so they have to run in that order.
 */
#include "core/ldm_discovery.h"

#include "core/limits.h"
#include "core/partition_walk.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kSector = 512;
// The fallback searches read this much at a time (whole sectors).
constexpr std::uint64_t kSearchChunkBytes = 1024 * 1024;
// The two fixed places are only the first try: FindPrivhead falls back to a search from sector 1
// when the header is not there.
constexpr std::uint64_t kGptPrivheadSector = 1890;
constexpr std::uint64_t kMbrPrivheadSector = 6;
// The database search from its start reads the database size and this many
// sectors more (the TOCBLOCK and VMDB sectors before the first record).
constexpr std::uint64_t kVblkSearchExtraSectors = 17;

// The text's closing zero is not compared. The caller must have at least strlen(text) readable
// bytes at `data`.
bool startsWith(const std::uint8_t* data, const char* text)
{
    return std::memcmp(data, text, std::strlen(text)) == 0;
}

// Big-endian, whatever the host's byte order: the bytes 00 00 08 00 give 2048.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The items of one record slot, read front to back; every read stays inside
// the slot and a read that would leave it marks the cursor failed.
class SlotCursor {
public:
    // `slot` must point at kLdmSlotBytes readable bytes, since the bounds checks know only that
    // size.
    SlotCursor(const std::uint8_t* slot, std::size_t position) : m_slot(slot), m_pos(position) {}

    // A failure is never cleared, so a parser can make all its reads in a row and test once before
    // it stores the record.
    bool ok() const { return m_ok; }
    std::size_t position() const { return m_pos; }

    void skip(std::size_t bytes)
    {
        if (!fits(bytes))
            return;
        m_pos += bytes;
    }
    // A length-prefixed item: returns its bytes and length.
    const std::uint8_t* item(std::size_t& length)
    {
        // The length is set before the first check, so it is 0 whenever null is returned. An item
        // of length 0 is valid and gives a non-null pointer.
        length = 0;
        if (!fits(1))
            return nullptr;
        const std::size_t n = m_slot[m_pos];
        // The length byte is counted with its data. With 03 at position 0x18 the data is 0x19 to
        // 0x1B and the cursor moves on to 0x1C.
        if (!fits(1 + n))
            return nullptr;
        const std::uint8_t* data = m_slot + m_pos + 1;
        m_pos += 1 + n;
        length = n;
        return data;
    }
    void skipItem()
    {
        std::size_t n = 0;
        item(n);
    }
    // A length-prefixed big-endian number of at most 8 bytes.
    std::uint64_t number()
    {
        std::size_t n = 0;
        const std::uint8_t* data = item(n);
        // A longer item would shift its leading bytes out of the value, so it fails the cursor
        // instead. An empty item is accepted as 0, and 02 08 00 gives 2048.
        if (!data || n > 8) {
            m_ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < n; ++i)
            value = (value << 8) | data[i];
        return value;
    }
    // An object id: its bytes left-aligned and zero-padded.
    LdmObjectId id()
    {
        LdmObjectId out{};
        std::size_t n = 0;
        const std::uint8_t* data = item(n);
        if (!data || n > out.size()) {
            m_ok = false;
            return out;
        }
        // The zeros behind a short id let two ids be compared as whole arrays when the records are
        // matched.
        std::copy(data, data + n, out.begin());
        return out;
    }
    // The id bytes and their value as a number.
    LdmObjectId idWithValue(std::uint64_t& value)
    {
        // id() moves the cursor past the item, so the place of the length byte is kept to read the
        // length again.
        const std::size_t start = m_pos;
        const LdmObjectId out = id();
        value = 0;
        if (m_ok) {
            // Only the item's own bytes count, because the padding zeros behind them would
            // multiply the value. The item 01 02 gives 2.
            const std::size_t n = m_slot[start];
            for (std::size_t i = 0; i < n; ++i)
                value = (value << 8) | out[i];
        }
        return out;
    }
    QByteArray text()
    {
        std::size_t n = 0;
        const std::uint8_t* data = item(n);
        if (!data)
            return {};
        // The bytes are copied, so the text outlives the slot buffer. After a failed read the
        // result is empty, which only ok() tells from an empty item.
        return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
    }
    // A fixed-size field at `offset` bytes from `base`, inside the slot.
    const std::uint8_t* at(std::size_t base, std::size_t offset, std::size_t bytes)
    {
        // Checks the bounds without moving the cursor. A null return also fails the cursor, so the
        // caller's final ok() test catches it.
        if (base + offset + bytes > kLdmSlotBytes) {
            m_ok = false;
            return nullptr;
        }
        return m_slot + base + offset;
    }
    void moveTo(std::size_t base, std::size_t offset)
    {
        // The target may be the very end of the slot, where the next read fails. Moving does not
        // clear an earlier failure.
        if (base + offset > kLdmSlotBytes) {
            m_ok = false;
            return;
        }
        m_pos = base + offset;
    }

private:
    bool fits(std::size_t bytes)
    {
        // A read may end exactly at the slot's end. The failure is recorded here, so skip() and
        // item() need no error handling of their own.
        if (!m_ok || m_pos + bytes > kLdmSlotBytes) {
            m_ok = false;
            return false;
        }
        return true;
    }

    const std::uint8_t* m_slot;
    std::size_t m_pos;
    bool m_ok = true;
};

// Turns a size read from the disk into a byte count that is fit for a buffer. A `deviceBytes` of 0
// means that no device limit applies.
std::uint64_t clampedDatabaseBytes(std::uint64_t sectors, std::uint64_t deviceBytes)
{
    // The limit is applied in sectors, before the multiplication, so that a huge count cannot
    // overflow.
    std::uint64_t bytes = std::min<std::uint64_t>(sectors, limits::kMaxLdmDatabaseBytes / kSector) * kSector;
    if (deviceBytes != 0)
        bytes = std::min(bytes, deviceBytes);
    return bytes;
}

// Calls `match` for each whole sector of [first, first + count) sectors in
// ascending order, read in chunks of kSearchChunkBytes; stops when it returns
// true. A chunk that cannot be read is skipped. Returns the byte offset of
// the matching sector, or false.
template <typename Match>
bool searchForward(platform::BlockSource& disk, std::uint64_t first, std::uint64_t count, Match match,
                   std::uint64_t& found)
{
    const std::uint64_t deviceSectors = disk.sizeBytes() / kSector;
    if (first >= deviceSectors)
        return false;
    // The count is cut to what is left of the device before it is added, so the sum cannot wrap.
    // `first` is below deviceSectors here, so the subtraction cannot either.
    const std::uint64_t end = first + std::min(count, deviceSectors - first);
    std::vector<std::uint8_t> chunk(kSearchChunkBytes);
    for (std::uint64_t s = first; s < end;) {
        const std::uint64_t n = std::min<std::uint64_t>(kSearchChunkBytes / kSector, end - s);
        if (disk.readAt(s * kSector, chunk.data(), n * kSector)) {
            for (std::uint64_t i = 0; i < n; ++i) {
                if (match(chunk.data() + i * kSector)) {
                    found = (s + i) * kSector;
                    return true;
                }
            }
        }
        s += n;
    }
    return false;
}

bool isVblk(const std::uint8_t* sector)
{
    return startsWith(sector, "VBLK");
}

// The search backwards from the disk end: the last "VBLK" sector within
// kLdmSearchSectors of the end, then back over the run of "VBLK" sectors
// before it to the first one of the run.
bool searchVblkFromEnd(platform::BlockSource& disk, std::uint64_t& found)
{
    const std::uint64_t size = disk.sizeBytes();
    const std::uint64_t sectors = std::min<std::uint64_t>(kLdmSearchSectors, size / kSector);
    std::vector<std::uint8_t> chunk(kSearchChunkBytes);
    // Kept across chunks, so a run that crosses a chunk border is followed as one.
    bool inRun = false;
    std::uint64_t k = 0;   // sectors from the end already looked at
    while (k < sectors) {
        const std::uint64_t n = std::min<std::uint64_t>(kSearchChunkBytes / kSector, sectors - k);
        // This chunk covers positions size - 512 (k + n) .. size - 512 (k + 1).
        const std::uint64_t base = size - kSector * (k + n);
        const bool read = disk.readAt(base, chunk.data(), n * kSector);
        for (std::uint64_t i = n; i-- > 0;) {
            const bool hit = read && isVblk(chunk.data() + i * kSector);
            if (hit) {
                inRun = true;
                // Overwritten at every hit on the way down, so it ends at the lowest sector of the
                // run. With VBLK in sectors 100 to 110 it goes from 110 to 100, and sector 99 ends
                // the search.
                found = base + i * kSector;
            } else if (inRun) {
                // An unreadable chunk counts as having no hits: it ends a run that has begun and
                // is passed over otherwise.
                return true;
            }
        }
        k += n;
    }
    // A run that reaches the limit of the search still counts, with the lowest sector looked at as
    // its start.
    return inRun;
}

// Gives the partition type that fits the name at byte 3 of a boot sector: 7 for NTFS and exFAT, 11
// for a FAT name that begins with "MS", and 0 when none is recognised.
std::uint8_t bootSectorType(const std::uint8_t* boot)
{
    const std::uint8_t* name = boot + 3;
    if (startsWith(name, "NTFS") || startsWith(name, "EXFAT"))
        return 7;
    if (startsWith(name, "MS"))
        return 11;
    return 0;
}

} // namespace

// ---- parsers ------------------------------------------------------------------

bool ParsePrivhead(const std::uint8_t* sector, std::uint64_t deviceBytes, LdmDiskInfo& info)
{
    // Without the signature `info` stays untouched, so the caller can try another sector with the
    // same object.
    if (!startsWith(sector, "PRIVHEAD"))
        return false;
    info.dataStart = be32(sector + 0x11F);
    info.databaseStart = be32(sector + 0x12F);
    // The header gives the size in sectors and it is kept in bytes, while the two starts above
    // stay in sectors.
    info.databaseBytes = clampedDatabaseBytes(be32(sector + 0x137), deviceBytes);
    return true;
}

// The number behind a four-letter prefix: "Disk12" gives 12. A name with nothing after the prefix,
// with a character there that is not a digit, or with a number above 0x7FFFFFFF gives 0, so 0 can
// also mean that there is no number.
std::int32_t LdmNameNumber(const QByteArray& name)
{
    if (name.size() <= 4)
        return 0;
    std::int64_t value = 0;
    for (qsizetype i = 4; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Tested after every digit, so the 64-bit value cannot overflow however long the name is.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<std::int32_t>(value);
}

// Adds at most one record and returns its type, or 0 when nothing was added. `slot` must hold
// kLdmSlotBytes bytes.
std::uint8_t ParseVblkSlot(const std::uint8_t* slot, LdmDatabaseRecords& records)
{
    if (!startsWith(slot, "VBLK"))
        return 0;
    // A record longer than one slot goes on in slots numbered from 1; only a
    // record's first slot carries its type.
    if (slot[0x0C] != 0 || slot[0x0D] != 0)
        return 0;
    const std::uint8_t type = slot[0x13];
    // The items start at 0x18 and have variable lengths, so a field can be reached only by reading
    // or skipping all those before it, in this order.
    SlotCursor c(slot, 0x18);
    switch (type) {
    case kLdmComponentType: {
        LdmComponentRecord r;
        r.type = type;
        r.objectId = c.id();
        c.skipItem();   // name
        c.skipItem();   // state
        c.skip(5);
        c.number();     // child count
        c.skip(16);
        // The id of the volume this component belongs to; MatchLdmRaidVolumes compares it with the
        // volume's object id.
        r.parentId = c.id();
        c.skip(1);
        r.stripeSectors = static_cast<std::uint32_t>(c.number());
        // One test covers every read above, so a record that runs out of its slot is dropped whole
        // and never stored half filled.
        if (!c.ok())
            return 0;
        records.components.push_back(r);
        return type;
    }
    case kLdmPartitionType: {
        LdmPartitionRecord r;
        r.type = type;
        r.objectId = c.id();
        c.skipItem();   // name
        // The fixed fields lie at set distances from the end of the name, so their place depends
        // on the id and name lengths. With a 1-byte id and an 8-byte name this is 24 + 2 + 9 = 35,
        // which puts the start field at 47 and the size item at 63.
        const std::size_t afterName = c.position();
        const std::uint8_t* start = c.at(afterName, 12, 8);
        // The low half of the eight-byte big-endian field. When the field does not fit, the cursor
        // has failed and the record is dropped below.
        if (start)
            r.start = be32(start + 4);
        c.moveTo(afterName, 28);
        r.size = static_cast<std::uint32_t>(c.number());
        // The parent is a component and the disk id names a disk record: these are the two links
        // that MatchLdmRaidVolumes follows from a partition.
        r.parentId = c.id();
        r.diskId = c.id();
        r.index = c.idWithValue(r.indexValue);
        if (!c.ok())
            return 0;
        records.partitions.push_back(r);
        return type;
    }
    case kLdmDiskType: {
        LdmDiskRecord r;
        r.type = type;
        r.objectId = c.id();
        const QByteArray name = c.text();
        if (!c.ok())
            return 0;
        // Only the number in the name is kept. The disk number and data start that
        // MatchLdmRaidVolumes copies from this record are not set here, so they have to be filled
        // in before the matching.
        r.nameNumber = LdmNameNumber(name);
        records.disks.push_back(r);
        return type;
    }
    case kLdmVolumeType: {
        LdmVolumeRecord r;
        r.type = type;
        r.objectId = c.id();
        r.name = c.text();
        r.volumeType = c.text();
        if (!c.ok())
            return 0;
        records.volumes.push_back(r);
        return type;
    }
    default:
        return 0;
    }
}

// Appends to `records` in slot order and does not clear them. Slots that give no record are passed
// over, and a partial slot at the end is ignored.
void ParseLdmDatabase(const std::uint8_t* data, std::size_t bytes, LdmDatabaseRecords& records)
{
    for (std::size_t at = 0; at + kLdmSlotBytes <= bytes; at += kLdmSlotBytes)
        ParseVblkSlot(data + at, records);
}

// Compares the first four UTF-16 characters of the name, which starts at byte 56 of a GPT entry,
// so any name that begins with "LDM " matches. The entry must have at least 64 readable bytes.
bool IsLdmGptEntryName(const std::uint8_t* entry)
{
    static const char expected[4] = {'L', 'D', 'M', ' '};
    for (int i = 0; i < 4; ++i)
        if (entry[56 + 2 * i] != static_cast<std::uint8_t>(expected[i]) || entry[56 + 2 * i + 1] != 0)
            return false;
    return true;
}

// ---- searches on one disk -----------------------------------------------------------

int FindGptLdmEntry(platform::BlockSource& disk, int entryOffset)
{
    // Returns 0 when an entry is found and 1 otherwise, the reverse of a bool. The offsets allowed
    // run from the first to the last of the four MBR entries, 0x1BE + 3 * 16 = 0x1EE.
    if (entryOffset < 0x1BE || entryOffset > 0x1EE)
        return 1;
    std::uint8_t mbr[512];
    if (!disk.readAt(0, mbr, sizeof mbr) || mbr[entryOffset + 4] != 0xEE)
        return 1;
    // The entry array is read by the shared bounded GPT reader (header at
    // sector 1, where every protective entry points).
    const SectorReader read = [&disk](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        // A sector number taken from the disk could wrap in the multiplication and read some other
        // place, so it is refused with a zeroed buffer.
        if (sector > UINT64_MAX / kSector) {
            std::memset(buffer, 0, bytes);
            return false;
        }
        return disk.readAt(sector * kSector, buffer, bytes);
    };
    bool found = false;
    ReadGptEntries(read, disk.sizeBytes() / kSector, [&found](const GptArrayEntry& e) {
        if (e.raw && IsLdmGptEntryName(e.raw))
            found = true;
    });
    return found ? 0 : 1;
}

bool FindPrivhead(platform::BlockSource& disk, int gpt, LdmDiskInfo& pending)
{
    const std::uint64_t size = disk.sizeBytes();
    std::uint8_t sector[512];
    const std::uint64_t fixed = gpt ? kGptPrivheadSector : kMbrPrivheadSector;
    // The read comes first in the condition, so the sector is parsed only when the buffer was
    // filled.
    if (disk.readAt(fixed * kSector, sector, sizeof sector) && ParsePrivhead(sector, size, pending))
        return true;
    std::uint64_t found = 0;
    if (!searchForward(disk, 1, kLdmSearchSectors, [](const std::uint8_t* s) { return startsWith(s, "PRIVHEAD"); },
                       found))
        return false;
    // The search gives only the offset and its chunk is gone by now, so the sector is read again
    // to be parsed.
    return disk.readAt(found, sector, sizeof sector) && ParsePrivhead(sector, size, pending);
}

bool FindFirstVblk(VirtualRaidVolume& raid, std::size_t diskIndex, platform::BlockSource& disk,
                   std::uint64_t& position)
{
    if (diskIndex >= raid.ldmDisks.size())
        return false;
    const LdmDiskInfo& info = raid.ldmDisks[diskIndex];
    // A database of 1 MiB gives 2048 + 17 = 2065 sectors to search.
    const std::uint64_t sectors = info.databaseBytes / kSector + kVblkSearchExtraSectors;
    if (searchForward(disk, info.databaseStart, sectors, isVblk, position)) {
        // Tells whether the position came from a forward search (1) or from the search back from
        // the disk end (0). It keeps its old value when nothing is found.
        raid.ldmDatabaseFromStart = 1;
        return true;
    }
    // Where the database is not at its stated place, a GPT disk is searched from sector 1 and an
    // MBR disk from its end.
    if (info.gpt) {
        if (!searchForward(disk, 1, kLdmSearchSectors, isVblk, position))
            return false;
        raid.ldmDatabaseFromStart = 1;
        return true;
    }
    if (!searchVblkFromEnd(disk, position))
        return false;
    raid.ldmDatabaseFromStart = 0;
    return true;
}

// ---- discovery steps ----------------------------------------------------------------

bool FindDynamicDisks(VirtualRaidVolume& raid)
{
    raid.ldmDisks.clear();
    bool seen = false;
    // Bounded by the list as well as by the clamped count, so a negative or too large memberCount
    // cannot lead past the members.
    const std::size_t count =
        std::min(raid.members.size(), static_cast<std::size_t>(std::clamp(raid.memberCount, 0, limits::kMaxRaidMembers)));
    for (std::size_t m = 0; m < count; ++m) {
        RaidMember& member = raid.members[m];
        if (member.disk < 0 || member.disk >= platform::kMaxPhysicalDisks)
            continue;
        // Opened read-only and read directly, never through the RAID mode.
        const platform::BlockSourcePtr disk = OpenDriveHandle(static_cast<DriveId>(0x80 + member.disk));
        if (!disk)
            continue;
        std::uint8_t mbr[512];
        if (!disk->readAt(0, mbr, sizeof mbr))
            continue;
        for (int e = 0; e < 4; ++e) {
            const int offset = 0x1BE + 16 * e;
            const std::uint8_t type = mbr[offset + 4];
            if (type != 0x42 && type != 0xEE)
                continue;
            const int gpt = type == 0xEE ? 1 : 0;
            if (gpt && FindGptLdmEntry(*disk, offset) != 0)
                break;   // a GPT disk without a dynamic-disk entry: not a member of the set
            seen = true;
            LdmDiskInfo pending;
            if (FindPrivhead(*disk, gpt, pending)) {
                pending.diskNumber = member.disk;
                pending.gpt = gpt;
                raid.ldmDisks.push_back(pending);
                // The member now starts at the disk's data area as its header gives it. The loop
                // ends here, so a disk with several matching entries is listed once.
                member.startSector = pending.dataStart;
                break;
            }
        }
        // The device closes when `disk` goes out of scope.
    }
    return seen;
}

// Takes the disks in order until one database yields records of all four kinds. If none does, the
// records of the last database read stay, even when a kind is missing.
void ReadLdmDatabases(VirtualRaidVolume& raid)
{
    for (std::size_t i = 0; i < raid.ldmDisks.size(); ++i) {
        const LdmDiskInfo info = raid.ldmDisks[i];
        if (info.diskNumber < 0 || info.diskNumber >= platform::kMaxPhysicalDisks)
            continue;
        const platform::BlockSourcePtr disk = OpenDriveHandle(static_cast<DriveId>(0x80 + info.diskNumber));
        if (!disk)
            continue;
        std::uint64_t position = 0;
        if (!FindFirstVblk(raid, i, *disk, position))
            continue;
        // Cleared for each database that is read, so records of two disks are never mixed.
        raid.ldmComponentRecords.clear();
        raid.ldmPartitionRecords.clear();
        raid.ldmDiskRecords.clear();
        raid.ldmVolumeRecords.clear();
        const std::uint64_t size = disk->sizeBytes();
        // Also keeps `size - position` below from wrapping.
        if (position >= size)
            continue;
        const std::uint64_t bytes = std::min(clampedDatabaseBytes(info.databaseBytes / kSector, 0), size - position);
        // Read in chunks into a zero-filled buffer: a chunk that cannot be
        // read stays zero and only its records are lost.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes), 0);
        for (std::uint64_t at = 0; at < bytes; at += kSearchChunkBytes) {
            const std::uint64_t n = std::min(kSearchChunkBytes, bytes - at);
            // Wipes whatever a failed read left in this part of the buffer, so that no half-read
            // slot is parsed.
            if (!disk->readAt(position + at, data.data() + at, static_cast<std::size_t>(n)))
                std::memset(data.data() + at, 0, static_cast<std::size_t>(n));
        }
        LdmDatabaseRecords records;
        ParseLdmDatabase(data.data(), data.size(), records);
        raid.ldmComponentRecords = std::move(records.components);
        raid.ldmPartitionRecords = std::move(records.partitions);
        raid.ldmDiskRecords = std::move(records.disks);
        raid.ldmVolumeRecords = std::move(records.volumes);
        if (!raid.ldmComponentRecords.empty() && !raid.ldmPartitionRecords.empty() && !raid.ldmDiskRecords.empty() &&
            !raid.ldmVolumeRecords.empty())
            return;
    }
}

// Follows the ids from volume to component to partition to disk, and adds one member slot for each
// disk record reached. Levels other than 0 and 5 leave the list empty.
void MatchLdmRaidVolumes(VirtualRaidVolume& raid)
{
    raid.ldmRaidVolumes.clear();
    if (raid.level != 0 && raid.level != 5)
        return;
    const std::int32_t n = raid.memberCount;
    // One member's worth of space holds parity in RAID 5, so 4 members count as 3. The count comes
    // from memberCount and not from the slots found.
    const std::uint64_t dataMembers = raid.level == 5 ? static_cast<std::uint64_t>(std::max(n - 1, 0))
                                                      : static_cast<std::uint64_t>(std::max(n, 0));
    // Records compared in all: a database of real disks needs a few
    // thousand comparisons, one built to make the nested matching quadratic
    // or worse stops here instead of hanging the search.
    std::uint64_t budget = kLdmMatchComparisons;
    // Called once per record looked at, in all four loops, so the budget bounds the total work and
    // not just one loop.
    const auto spend = [&budget]() {
        if (budget == 0)
            return false;
        --budget;
        return true;
    };
    for (const LdmVolumeRecord& volume : raid.ldmVolumeRecords) {
        if (!spend())
            break;
        const QByteArray name = volume.name.toLower();
        // RAID 5 volumes are known by their type text and stripe sets by the first six letters of
        // their name, both without regard to case.
        const bool qualifies = (raid.level == 5 && volume.volumeType.toLower() == "raid5") ||
                               (raid.level == 0 && name.left(6) == "stripe");
        if (!qualifies)
            continue;
        LdmRaidVolume found;
        bool tooMany = false;
        for (const LdmComponentRecord& component : raid.ldmComponentRecords) {
            if (!spend() || tooMany)
                break;
            if (component.parentId != volume.objectId)
                continue;
            for (const LdmPartitionRecord& partition : raid.ldmPartitionRecords) {
                if (!spend() || tooMany)
                    break;
                if (partition.parentId != component.objectId)
                    continue;
                for (const LdmDiskRecord& disk : raid.ldmDiskRecords) {
                    if (!spend())
                        break;
                    if (disk.objectId != partition.diskId)
                        continue;
                    if (found.slots.size() >= static_cast<std::size_t>(limits::kMaxRaidMembers)) {
                        tooMany = true;
                        break;
                    }
                    LdmMemberSlot slot;
                    slot.diskNumber = disk.diskNumber;
                    // Capped before the cast, so a large index cannot turn negative and sort to
                    // the front.
                    slot.partitionIndex =
                        static_cast<std::int32_t>(std::min<std::uint64_t>(partition.indexValue, 0x7FFFFFFF));
                    slot.dataStart = disk.dataStart;
                    found.slots.push_back(slot);
                    // Extents stay in the order they were matched while the slots are sorted
                    // below, so the two lists need not agree by index; the disk number links them.
                    found.extents.push_back({disk.diskNumber, partition.start, partition.size});
                    // Every match sets the size anew, so the last partition decides it. With 4
                    // members in RAID 5 and 2,097,152 sectors per partition it is 3 GiB.
                    found.sizeBytes = std::uint64_t{partition.size} * kSector * dataMembers;
                }
            }
            found.stripeSectors = component.stripeSectors;
        }
        if (budget == 0)
            break;   // matched only in part: not a volume to read
        // The partition index gives the order of the members in the array, so slots found with
        // indexes 2, 0, 1 become 0, 1, 2.
        std::stable_sort(found.slots.begin(), found.slots.end(),
                         [](const LdmMemberSlot& a, const LdmMemberSlot& b) { return a.partitionIndex < b.partitionIndex; });
        found.sortKey = LdmNameNumber(name);
        // A volume that cannot be read as an array is left out: no block
        // size, more members than an array has, or fewer than the level
        // stripes over.
        if (tooMany || found.stripeSectors == 0 || found.stripeSectors > limits::kMaxRaidBlockSectors ||
            found.slots.size() < static_cast<std::size_t>(RaidMinimumMembers(raid.level)))
            continue;
        raid.ldmRaidVolumes.push_back(std::move(found));
    }
    // Stable, so volumes whose names give the same number, 0 included, keep the order of the
    // database.
    std::stable_sort(raid.ldmRaidVolumes.begin(), raid.ldmRaidVolumes.end(),
                     [](const LdmRaidVolume& a, const LdmRaidVolume& b) { return a.sortKey < b.sortKey; });
}

// Replaces the block size, members and layout of `raid` with those of one matched volume. An index
// out of range returns false and changes nothing. The level and memberCount are used as they
// stand, so they must be the ones the volumes were matched with.
bool SelectLdmRaidVolume(VirtualRaidVolume& raid, std::size_t index, int parityOrder, std::uint64_t start)
{
    if (index >= raid.ldmRaidVolumes.size())
        return false;
    const LdmRaidVolume& volume = raid.ldmRaidVolumes[index];
    raid.blockSectors = volume.stripeSectors;
    raid.blockBytes = std::uint64_t{volume.stripeSectors} * kSector;
    raid.members.clear();
    for (const LdmMemberSlot& slot : volume.slots) {
        RaidMember m;
        m.disk = slot.diskNumber;
        m.startSector = slot.dataStart;
        raid.members.push_back(m);
    }
    raid.layout.clear();
    if (raid.level == 5) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::max(raid.memberCount, 0));
        // With 4 members and a parity repetition of 1 this is 1 * 3 * 4 = 12 blocks. A repetition
        // of 0 counts as 1, and fewer than two members give 0.
        raid.dataBlocksPerCycle = std::max<std::uint32_t>(1, raid.parityRepetition) * (n > 0 ? n - 1 : 0) * n;
    }
    BuildRaid5LayoutTable(raid, parityOrder);
    raid.ldmVolumeIndex = static_cast<std::int32_t>(index);
    raid.ldmVolumeStart = start;
    return true;
}

void ProbeRaidVolumeBootSectors(VirtualRaidVolume& raid, int parityOrder, RaidVolumeReader& reader)
{
    // The volume selected last stays loaded in `raid` afterwards, so a caller that wants another
    // one has to select it again.
    raid.foundVolumes.clear();
    const std::int32_t fromLdm = raid.fromLdm;
    raid.fromLdm = 1;   // the reads below go through the volumes' extents
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < raid.ldmRaidVolumes.size(); ++i) {
        RaidFoundVolume found;
        // Has to come before the read, which depends on the members, layout and start that it
        // sets.
        SelectLdmRaidVolume(raid, i, parityOrder, start);
        // Only the first sector of the volume's first block is looked at.
        if (reader.ReadRaidVolume(start, found.bootSector.data(), found.bootSector.size()))
            found.partitionType = bootSectorType(found.bootSector.data());
        else
            found.bootSector.fill(0);
        found.startSector = start;
        found.sectorCount = raid.ldmRaidVolumes[i].sizeBytes / kSector;
        found.ldmVolumeIndex = static_cast<std::uint32_t>(i);
        raid.foundVolumes.push_back(found);
        // The volumes are laid end to end in one sector range: after a first volume of 1000
        // sectors at 0, the second starts at 1000.
        start += found.sectorCount;
    }
    // Puts back the caller's setting, which was forced to 1 only for these reads.
    raid.fromLdm = fromLdm;
}
