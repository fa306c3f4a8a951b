// Discovery of RAID-5 and striped volumes kept in the logical-disk-manager
// database of Windows dynamic disks: which members are dynamic disks (MBR
// entry 0x42 or a GPT "LDM metadata" entry), where their PRIVHEAD sector and
// database lie, the volume, component, partition and disk records of the
// database, the volumes matched from them with their member order, stripe
// size and extents, and the boot sector of every such volume.
//
// Member disks are opened read-only through OpenDriveHandle (physical disk
// 0x80 + n) and read directly: these reads never go through the sector entry
// point, whose RAID mode would redirect them to the virtual volume.
//
// Nothing read from a disk is trusted: every item of a database record stays
// inside its 128-byte slot (a record with an item that does not fit is
// skipped), object ids are at most 8 bytes, the database is read up to
// limits::kMaxLdmDatabaseBytes and never past the device end, the fallback
// searches read at most kLdmSearchSectors sectors, and volumes that could not
// be read (stripe size 0, fewer members than the level needs) are dropped.
#pragma once

#include "core/raid_volume.h"
#include "platform/block_device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sectors read at most by each fallback search for the PRIVHEAD sector and
// for the first database record (128 MiB).
constexpr std::uint64_t kLdmSearchSectors = 0x40001;

// Record comparisons one matching makes at most (volumes x components x
// partitions x disks in the worst case); volumes not matched by then are
// left out.
constexpr std::uint64_t kLdmMatchComparisons = 1ull << 24;

// Record types of the database (byte 0x13 of a record slot).
constexpr std::uint8_t kLdmComponentType = 0x32;
constexpr std::uint8_t kLdmPartitionType = 0x33;
constexpr std::uint8_t kLdmDiskType = 0x34;
constexpr std::uint8_t kLdmVolumeType = 0x51;
constexpr std::size_t kLdmSlotBytes = 128;

// The four record lists of one database.
struct LdmDatabaseRecords {
    std::vector<LdmComponentRecord> components;
    std::vector<LdmPartitionRecord> partitions;
    std::vector<LdmDiskRecord> disks;
    std::vector<LdmVolumeRecord> volumes;
    bool complete() const
    {
        return !components.empty() && !partitions.empty() && !disks.empty() && !volumes.empty();
    }
};

// ---- parsers of single sectors and slots (no device access) ---------------

// Takes the data-area start, database start and database size from a
// 512-byte PRIVHEAD sector. The size is capped at limits::kMaxLdmDatabaseBytes
// and at `deviceBytes` (0: unknown, no device cap). False, with `info`
// unchanged, when the sector does not begin with "PRIVHEAD".
bool ParsePrivhead(const std::uint8_t* sector, std::uint64_t deviceBytes, LdmDiskInfo& info);

// Parses one 128-byte slot into the list of its type. Returns the type of the
// record added, or 0 when the slot holds no record this reader keeps (no
// "VBLK", a continuation slot, another type, or an item that does not fit).
std::uint8_t ParseVblkSlot(const std::uint8_t* slot, LdmDatabaseRecords& records);

// Walks `bytes` bytes of a database in 128-byte slots (a partial last slot
// is ignored), appending the records in the order met.
void ParseLdmDatabase(const std::uint8_t* data, std::size_t bytes, LdmDatabaseRecords& records);

// The number written from the fifth character of `name` onward; 0 when the
// name is shorter or those characters are not all decimal digits (or the
// number does not fit in 31 bits).
std::int32_t LdmNameNumber(const QByteArray& name);

// Whether a GPT partition-array entry (128 bytes) is named "LDM ..." (UTF-16).
bool IsLdmGptEntryName(const std::uint8_t* entry);

// ---- searches on one member disk ---------------------------------------------

// 0 when the GPT of the disk holds an entry named "LDM ...", 1 when it does
// not or cannot be read. `entryOffset` is the byte offset in sector 0 of the
// protective entry (0x1BE ... 0x1EE).
int FindGptLdmEntry(platform::BlockSource& disk, int entryOffset);

// Finds the PRIVHEAD sector: at sector 1890 on a GPT disk or sector 6 on an
// MBR disk, else the first one from sector 1 onward (kLdmSearchSectors at
// most). Fills `pending` (data-area start, database start and capped size).
bool FindPrivhead(platform::BlockSource& disk, int gpt, LdmDiskInfo& pending);

// Finds the first record sector ("VBLK") of the database of
// `raid.ldmDisks[diskIndex]` on `disk`. `position` is always an absolute byte
// offset on the disk; `raid.ldmDatabaseFromStart` says how it was found (1
// from the database start or a search from the disk start, 0 by the search
// backwards from the disk end, which MBR dynamic disks need because their
// database lies in the disk's last MiB).
bool FindFirstVblk(VirtualRaidVolume& raid, std::size_t diskIndex, platform::BlockSource& disk,
                   std::uint64_t& position);

// ---- the discovery steps, in the order the RAID reconstruction calls them --

// Empties raid.ldmDisks, then looks at every member (raid.members, memberCount
// entries) for a dynamic-disk partition: MBR entry 0x42, or a protective
// entry 0xEE whose GPT holds an "LDM" entry (a GPT member without one is
// skipped). Appends one LdmDiskInfo per member whose PRIVHEAD is found and
// sets that member's start sector to its data-area start. True when any
// member showed an entry of type 0x42, or 0xEE with an "LDM" GPT entry.
bool FindDynamicDisks(VirtualRaidVolume& raid);

// Fills the four record lists from the first disk of raid.ldmDisks whose
// database holds records of all four types (the lists hold the last disk
// tried when none does).
void ReadLdmDatabases(VirtualRaidVolume& raid);

// Rebuilds raid.ldmRaidVolumes from the record lists: "raid5" volumes at
// level 5 and volumes named "stripe..." at level 0, with the member slots in
// partition-index order and the volumes in order of their names' numbers.
// The disk records' physical disk numbers and data-area starts must be set.
// Volumes with stripe size 0, with fewer member slots than the level needs
// or more than an array has (limits::kMaxRaidMembers) are left out, and so
// are the volumes not matched within kLdmMatchComparisons comparisons.
void MatchLdmRaidVolumes(VirtualRaidVolume& raid);

// Makes volume `index` of raid.ldmRaidVolumes the one the model reads: block
// size, members (from its slots), layout for `parityOrder` (level 5),
// ldmVolumeIndex and ldmVolumeStart = `start`. False when the index is out
// of range.
bool SelectLdmRaidVolume(VirtualRaidVolume& raid, std::size_t index, int parityOrder, std::uint64_t start);

// Rebuilds raid.foundVolumes: one entry per volume of raid.ldmRaidVolumes,
// placed one after the other in the virtual disk, typed from the boot sector
// read through `reader` (7 for "NTFS"/"EXFAT", 11 for "MS...", 0 otherwise or
// when the first sector cannot be read). The model is left selecting the
// last volume; raid.fromLdm is as before.
void ProbeRaidVolumeBootSectors(VirtualRaidVolume& raid, int parityOrder, RaidVolumeReader& reader);
