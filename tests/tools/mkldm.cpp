// mkldm: a test-support program that makes the member image files of a set
// of Windows dynamic disks holding striped or RAID-5 volumes: the partition
// table (MBR entry 0x42, or a protective MBR and a GPT with "LDM metadata
// partition" and "LDM data partition" entries), the PRIVHEAD sector and its
// copies, the TOCBLOCK and VMDB sectors and the VBLK records (disk group,
// disks, volumes, components, partitions) of the database, the same on every
// member as Windows keeps it.
//
//   mkldm --members N --disk-sectors S [--gpt] [--privhead-sector K]
//         --volume NAME,TYPE,STRIPE,SECTORS[,SOURCE] [--volume ...] PREFIX
//
// Writes PREFIX0 .. PREFIX<N-1>, each S sectors long (existing files keep
// their other bytes). TYPE is the volume type text ("raid5" makes a RAID
// component and a RAID-5 volume, anything else a striped component and a
// "gen" volume). Member m holds partition "Disk<m+1>-0<v>" of volume v with
// column index m, SECTORS sectors long; the partitions of the volumes follow
// each other in the data area after a gap of 64 sectors. SOURCE names the
// prefix of member files striped by mkraid (with start 0): their first
// SECTORS sectors are copied into the partition of the member.
//
// Layout (sectors): MBR disks have the data area from 2048 and the database
// in the last 2048 sectors, PRIVHEAD at sector 6 (or K). GPT disks have the
// metadata partition (the database) at 34 .. 2081 and the data partition
// from 4096 to the last usable sector. The database has TOCBLOCKs at 1, 2,
// 2045 and 2046, the VMDB at 17, the records from 18 (four 128-byte slots
// per sector) and PRIVHEAD copies at 1856 and 2047. Numbers are big-endian.
//
// Written from the published descriptions of the format, apart from the
// program's reader, so that a shared misreading cannot pass unnoticed.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Parses the command line, works out one disk geometry for the set, and builds the VBLK slots and
// their counts once with records(). For each member, main() then gathers (sector, bytes) pairs in
// a list: partition table, database image and optional volume contents. It flushes that list to
// the file through writeAt(). The geometry and slots are shared by all members, while the member
// number varies the disk GUID and the identifiers in the partition table. records() has to run
// before database(), because the VMDB needs the final counts and the number of slots.
constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kDatabaseSectors = 2048;
constexpr std::uint64_t kGap = 64;

// One --volume argument. `sectors` is the length of the partition on one member, not the size of
// the volume; records() multiplies it by the data columns. An empty `source` means no contents are
// copied.
struct Volume {
    std::string name;
    std::string type;
    std::uint64_t stripe = 0;
    std::uint64_t sectors = 0;
    std::string source;
};

int usage()
{
    std::fputs("usage: mkldm --members N --disk-sectors S [--gpt] [--privhead-sector K]\n"
               "             --volume NAME,TYPE,STRIPE,SECTORS[,SOURCE] [--volume ...] PREFIX\n",
               stderr);
    return 2;
}

// Succeeds only if the whole text was consumed without a range error, so "12k" fails. `out` is
// written even on failure, so callers must not use it then.
bool number(const std::string& text, std::uint64_t& out)
{
    // An empty string needs its own test: strtoull would stop at once with *end == 0, and the text
    // would pass as zero.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would make
    // a good number look bad.
    errno = 0;
    out = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

// Stores the low `bytes` bytes of the value, most significant first, and drops any higher ones:
// 0x2C59 in 4 bytes becomes 00 00 2C 59. The LDM structures use this, the MBR and GPT use putLe().
void putBe(std::uint8_t* p, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

void putLe(std::uint8_t* p, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

// Bitwise reflected CRC-32, starting from all ones and inverted at the end, which is the variant
// GPT headers require.
std::uint32_t crc32(const std::uint8_t* data, std::size_t bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < bytes; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds the data part of one record (what follows the 24-byte slot head).
class Record {
public:
    void bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void zeros(std::size_t n) { data.insert(data.end(), n, 0); }
    void byte(std::uint8_t b) { data.push_back(b); }
    // A number with a length byte, in as few bytes as it needs (at least one).
    void num(std::uint64_t value)
    {
        int n = 1;
        // Stops at the first length that holds the value: 2048 (0x0800) still has bits above 8 but
        // none above 16, giving 02 08 00. Zero gives 01 00. The n < 8 test also prevents a shift
        // by 64, which is undefined.
        while (n < 8 && (value >> (8 * n)) != 0)
            ++n;
        byte(static_cast<std::uint8_t>(n));
        std::uint8_t b[8];
        putBe(b, value, n);
        bytes(b, static_cast<std::size_t>(n));
    }
    // Length byte, then the characters without a terminator; an empty string is a single zero
    // byte. The length has one byte, but a text too long for it also exceeds the slot limit that
    // database() enforces.
    void text(const std::string& s)
    {
        byte(static_cast<std::uint8_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // Big-endian number of a set width without a length byte; n must not exceed the 8 bytes of the
    // buffer.
    void fixed(std::uint64_t value, int n)
    {
        std::uint8_t b[8];
        putBe(b, value, n);
        bytes(b, static_cast<std::size_t>(n));
    }
    std::vector<std::uint8_t> data;
};

// One record before it is placed: type and flags go into the slot head that database() writes, the
// record's bytes follow that head.
struct Slot {
    std::uint8_t type;
    std::uint8_t flags;
    Record record;
};

// Gives 36 characters, with 100 + member as the last group: member 0 ends in 000000000100.
// privhead() and the disk record both call this, so a disk can be matched to its record by
// comparing the texts.
std::string diskGuid(int member)
{
    char text[40];
    std::snprintf(text, sizeof text, "5a1d0c3e-7b42-4e5f-9a61-%012d", 100 + member);
    return text;
}
// The group GUID and name appear in the PRIVHEAD, the VMDB and the disk group record and must
// agree in all three, hence the shared constants.
const char* kGroupGuid = "c0ffee00-1d2e-4f3a-8b9c-0123456789ab";
const char* kGroupName = "TestDg0";

// Positions are absolute sectors of the disk. The partition records instead hold starts relative
// to dataStart.
struct Geometry {
    bool gpt = false;
    std::uint64_t diskSectors = 0;
    std::uint64_t dataStart = 0;
    std::uint64_t dataSectors = 0;
    std::uint64_t databaseStart = 0;
};

// Builds the sector that ties a disk to the group and tells where its data area and database lie.
// The buffer starts zeroed, so the GUID and name texts, copied without a terminator, end in zeros.
std::vector<std::uint8_t> privhead(const Geometry& g, int member)
{
    std::vector<std::uint8_t> s(kSector, 0);
    std::memcpy(s.data(), "PRIVHEAD", 8);
    putBe(&s[0x08], 0x2C59, 4);
    putBe(&s[0x0C], 2, 2);
    putBe(&s[0x0E], 11, 2);
    putBe(&s[0x10], 0x01D0000000000000ull, 8);
    putBe(&s[0x18], 0x0B, 8);
    putBe(&s[0x20], 0x0800, 8);
    putBe(&s[0x28], 0x0800, 8);
    const std::string disk = diskGuid(member);
    std::memcpy(&s[0x30], disk.data(), disk.size());
    std::memcpy(&s[0x70], "0d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6", 36);
    std::memcpy(&s[0xB0], kGroupGuid, std::strlen(kGroupGuid));
    std::memcpy(&s[0xF0], kGroupName, std::strlen(kGroupName));
    putBe(&s[0x11B], g.dataStart, 8);
    putBe(&s[0x123], g.dataSectors, 8);
    putBe(&s[0x12B], g.databaseStart, 8);
    putBe(&s[0x133], kDatabaseSectors, 8);
    putBe(&s[0x13B], 2, 8);        // TOCBLOCKs
    putBe(&s[0x143], 1, 8);        // sectors per TOCBLOCK
    putBe(&s[0x14B], 1, 4);        // configs
    putBe(&s[0x14F], 1, 4);        // logs
    // The config and log sizes are repeated in tocblock(); change them in both places.
    putBe(&s[0x153], 1462, 8);     // config size
    putBe(&s[0x15B], 224, 8);      // log size
    putBe(&s[0x163], 0x12345600u + static_cast<unsigned>(member), 4);
    return s;
}

std::vector<std::uint8_t> tocblock()
{
    std::vector<std::uint8_t> s(kSector, 0);
    std::memcpy(s.data(), "TOCBLOCK", 8);
    putBe(&s[0x08], 1, 4);
    putBe(&s[0x10], 1, 4);
    std::memcpy(&s[0x24], "config", 6);
    putBe(&s[0x2C], 0, 2);
    // Start of the config area relative to the database, not the disk. It has to match the sector
    // where database() puts the VMDB.
    putBe(&s[0x2E], 17, 8);
    putBe(&s[0x36], 1462, 8);
    std::memcpy(&s[0x46], "log", 3);
    putBe(&s[0x4E], 0, 2);
    putBe(&s[0x50], 1735, 8);
    putBe(&s[0x58], 224, 8);
    return s;
}

struct Counts {
    std::uint32_t volumes = 0, components = 0, partitions = 0, disks = 0;
};

// `lastSequence` must be the sequence number of the last VBLK slot, and the counts must already be
// complete.
std::vector<std::uint8_t> vmdb(std::uint32_t lastSequence, const Counts& c)
{
    std::vector<std::uint8_t> s(kSector, 0);
    std::memcpy(s.data(), "VMDB", 4);
    putBe(&s[4], lastSequence, 4);
    // These two must match how database() lays out the records: 128-byte slots, the first one 512
    // bytes after the start of the VMDB sector.
    putBe(&s[8], 128, 4);
    putBe(&s[12], 512, 4);
    putBe(&s[16], 1, 2);
    putBe(&s[18], 4, 2);
    putBe(&s[20], 10, 2);
    std::memcpy(&s[22], kGroupName, std::strlen(kGroupName));
    std::memcpy(&s[53], kGroupGuid, std::strlen(kGroupGuid));
    // Committed and pending numbers are equal, and the counts below are written twice with the
    // same values, so the database shows no change still under way.
    putBe(&s[117], 7, 8);   // committed sequence
    putBe(&s[125], 7, 8);   // pending sequence
    putBe(&s[133], c.volumes, 4);
    putBe(&s[137], c.components, 4);
    putBe(&s[141], c.partitions, 4);
    putBe(&s[145], c.disks, 4);
    putBe(&s[161], c.volumes, 4);
    putBe(&s[165], c.components, 4);
    putBe(&s[169], c.partitions, 4);
    putBe(&s[173], c.disks, 4);
    return s;
}

// The records of the whole set, identical on every member.
std::vector<Slot> records(int members, const std::vector<Volume>& volumes, Counts& counts)
{
    std::vector<Slot> slots;
    std::uint64_t nextId = 1;
    {
        Slot group{0x35, 0, {}};
        group.record.num(nextId++);
        group.record.text(kGroupName);
        group.record.text(kGroupGuid);
        slots.push_back(group);
    }
    // Kept because the partition records, made later, refer to their disk by its id.
    std::vector<std::uint64_t> diskIds;
    for (int m = 0; m < members; ++m) {
        Slot disk{0x34, 0, {}};
        diskIds.push_back(nextId);
        disk.record.num(nextId++);
        disk.record.text("Disk" + std::to_string(m + 1));
        disk.record.text(diskGuid(m));
        disk.record.text("");     // alternate name
        disk.record.zeros(4);
        disk.record.fixed(0, 8);  // commit id
        slots.push_back(disk);
        ++counts.disks;
    }
    // Start of the next partition relative to the data area, the same on every member. main()
    // walks the volumes in the same way to place their contents, so both must change together.
    std::uint64_t offset = kGap;
    for (std::size_t v = 0; v < volumes.size(); ++v) {
        const Volume& vol = volumes[v];
        std::string lower = vol.type;
        // Lower-cases ASCII letters for the comparison alone; the volume record keeps the type
        // text as it was typed.
        for (char& ch : lower)
            ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        const bool raid5 = lower == "raid5";
        // RAID-5 gives up one column's worth of space to parity: 4 members with 1000 sectors each
        // make a volume of 3000 sectors, the striped volume 4000.
        const std::uint64_t dataColumns = raid5 ? members - 1 : members;
        // Both ids are taken before any record is built, because the component names its volume
        // and the partitions name their component.
        const std::uint64_t volumeId = nextId++;
        const std::uint64_t componentId = nextId++;

        Slot volume{0x51, 0, {}};
        volume.record.num(volumeId);
        volume.record.text(vol.name);
        volume.record.text(vol.type);
        volume.record.text("");          // unknown, empty
        volume.record.zeros(14);         // state
        // The volume and component records number their kinds separately: RAID-5 is 4 here but 3
        // in the component, the striped case 3 here and 1 there.
        volume.record.byte(raid5 ? 4 : 3);
        volume.record.byte(0);
        volume.record.byte(static_cast<std::uint8_t>(v + 1));
        volume.record.zeros(3);
        volume.record.byte(0);           // flags
        volume.record.num(1);            // components
        volume.record.fixed(7, 8);       // commit id
        volume.record.fixed(volumeId, 8);
        volume.record.num(vol.sectors * dataColumns);
        volume.record.zeros(4);
        volume.record.byte(0x07);        // partition type
        // Sixteen bytes that differ between volumes: the first gets 0x40 to 0x4F, the second 0x50
        // to 0x5F.
        for (int i = 0; i < 16; ++i)
            volume.record.byte(static_cast<std::uint8_t>(0x40 + 16 * v + i));
        slots.push_back(volume);
        ++counts.volumes;

        Slot component{0x32, 0x10, {}};
        component.record.num(componentId);
        component.record.text(vol.name + "-01");
        component.record.text("ACTIVE");
        component.record.byte(raid5 ? 3 : 1);
        component.record.zeros(4);
        component.record.num(static_cast<std::uint64_t>(members));
        component.record.fixed(7, 8);    // commit id
        component.record.zeros(8);
        // Link to the parent volume. Partitions link to the component in the same way, and so to
        // the volume through it.
        component.record.num(volumeId);
        component.record.zeros(1);
        component.record.num(vol.stripe);
        component.record.num(static_cast<std::uint64_t>(members));
        slots.push_back(component);
        ++counts.components;

        for (int m = 0; m < members; ++m) {
            Slot partition{0x33, 0x08, {}};
            partition.record.num(nextId++);
            partition.record.text("Disk" + std::to_string(m + 1) + "-0" + std::to_string(v + 1));
            partition.record.zeros(4);
            partition.record.fixed(7, 8);        // commit id
            partition.record.fixed(offset, 8);   // start in the data area
            // Zero for all members, since the columns run side by side; the column index at the
            // end of the record tells them apart.
            partition.record.fixed(0, 8);        // offset in the volume
            partition.record.num(vol.sectors);
            partition.record.num(componentId);
            partition.record.num(diskIds[static_cast<std::size_t>(m)]);
            partition.record.num(static_cast<std::uint64_t>(m));
            slots.push_back(partition);
            ++counts.partitions;
        }
        offset += vol.sectors;
    }
    return slots;
}

// Makes the whole database image in memory. Apart from the two PRIVHEAD copies it is the same for
// all members, and slots without a record stay zero.
std::vector<std::uint8_t> database(const std::vector<Slot>& slots, const Counts& counts, const Geometry& g,
                                   int member)
{
    std::vector<std::uint8_t> db(kDatabaseSectors * kSector, 0);
    const std::vector<std::uint8_t> toc = tocblock();
    for (std::uint64_t at : {1, 2, 2045, 2046})
        std::memcpy(&db[at * kSector], toc.data(), kSector);
    // Slot sequences start at 4, so n slots end at n + 3: the 7 slots of 2 members and one volume
    // run from 4 to 10.
    const std::vector<std::uint8_t> head = vmdb(static_cast<std::uint32_t>(slots.size() + 3), counts);
    std::memcpy(&db[17 * kSector], head.data(), kSector);
    std::size_t at = 18 * kSector;
    std::uint32_t sequence = 4;
    for (const Slot& slot : slots) {
        std::uint8_t* s = &db[at];
        std::memcpy(s, "VBLK", 4);
        putBe(s + 4, sequence++, 4);
        // The increment above has already happened, so the record id is one more than the sequence
        // number: the first slot has 4 and 5.
        putBe(s + 8, sequence, 4);        // record id
        // Part 0 of 1: a record is never split over several slots here, which is why an oversized
        // one ends the program below.
        putBe(s + 12, 0, 2);
        putBe(s + 14, 1, 2);
        putBe(s + 16, 0, 2);               // status
        s[18] = slot.flags;
        s[19] = slot.type;
        putBe(s + 20, slot.record.data.size(), 4);
        // At most 104 bytes fit behind the 24-byte head. The test must come before the copy, which
        // would otherwise run into the next slot. Since the records are shared, this stops at the
        // first member, after its file was opened and resized but before a sector was written.
        if (slot.record.data.size() > 128 - 24) {
            std::fprintf(stderr, "mkldm: record of type 0x%02X does not fit one slot\n", slot.type);
            std::exit(1);
        }
        std::memcpy(s + 24, slot.record.data.data(), slot.record.data.size());
        at += 128;
    }
    const std::vector<std::uint8_t> ph = privhead(g, member);
    std::memcpy(&db[1856 * kSector], ph.data(), kSector);
    // Last sector of the database, which on an MBR disk is also the last sector of the disk.
    std::memcpy(&db[2047 * kSector], ph.data(), kSector);
    return db;
}

// Widens plain ASCII to UTF-16LE. No terminator is written; the caller's zeroed buffer supplies
// it.
void putUtf16(std::uint8_t* p, const char* text)
{
    for (std::size_t i = 0; text[i]; ++i)
        putLe(p + 2 * i, static_cast<unsigned char>(text[i]), 2);
}

// Protective MBR and both GPT copies with the metadata and data entries.
void writeGpt(std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& writes, const Geometry& g,
              int member)
{
    const std::uint64_t last = g.diskSectors - 1;
    // 128 entries of 128 bytes are 16384 bytes or 32 sectors: 2 to 33 for the first copy, hence 34
    // as the first usable sector, and the 32 sectors before the last one for the backup.
    std::vector<std::uint8_t> entries(128 * 128, 0);
    static const std::uint8_t metadataType[16] = {0xAA, 0xC8, 0x08, 0x58, 0x8F, 0x7E, 0xE0, 0x42,
                                                  0x85, 0xD2, 0xE1, 0xE9, 0x04, 0x34, 0xCF, 0xB3};
    static const std::uint8_t dataType[16] = {0xA0, 0x60, 0x9B, 0xAF, 0x31, 0x14, 0x62, 0x4F,
                                              0xBC, 0x68, 0x33, 0x11, 0x71, 0x4A, 0x69, 0xAD};
    std::memcpy(&entries[0], metadataType, 16);
    for (int i = 0; i < 16; ++i)
        entries[16 + i] = static_cast<std::uint8_t>(0x10 + member + i);
    putLe(&entries[32], g.databaseStart, 8);
    // GPT ranges include their last sector, hence the - 1: the 2048 database sectors from 34 end
    // at 2081.
    putLe(&entries[40], g.databaseStart + kDatabaseSectors - 1, 8);
    putUtf16(&entries[56], "LDM metadata partition");
    std::memcpy(&entries[128], dataType, 16);
    for (int i = 0; i < 16; ++i)
        entries[128 + 16 + i] = static_cast<std::uint8_t>(0x20 + member + i);
    putLe(&entries[128 + 32], g.dataStart, 8);
    putLe(&entries[128 + 40], g.dataStart + g.dataSectors - 1, 8);
    putUtf16(&entries[128 + 56], "LDM data partition");
    // Taken after both entries are complete; any later change to them would make the checksum in
    // both headers wrong.
    const std::uint32_t entriesCrc = crc32(entries.data(), entries.size());

    // Builds either header. The backup swaps `self` and `other` and points to its own copy of the
    // entry array, so its checksum differs from that of the first.
    auto header = [&](std::uint64_t self, std::uint64_t other, std::uint64_t array) {
        std::vector<std::uint8_t> h(kSector, 0);
        std::memcpy(h.data(), "EFI PART", 8);
        putLe(&h[8], 0x00010000, 4);
        putLe(&h[12], 92, 4);
        putLe(&h[24], self, 8);
        putLe(&h[32], other, 8);
        putLe(&h[40], 34, 8);
        putLe(&h[48], g.diskSectors - 34, 8);
        for (int i = 0; i < 16; ++i)
            h[56 + i] = static_cast<std::uint8_t>(0x30 + member + i);
        putLe(&h[72], array, 8);
        putLe(&h[80], 128, 4);
        putLe(&h[84], 128, 4);
        putLe(&h[88], entriesCrc, 4);
        // Must stay the last step: the checksum covers the 92 header bytes with its own field
        // still zero, which holds because the argument is computed before putLe() stores it.
        putLe(&h[16], crc32(h.data(), 92), 4);
        return h;
    };
    std::vector<std::uint8_t> mbr(kSector, 0);
    mbr[0x1BE + 4] = 0xEE;
    putLe(&mbr[0x1BE + 8], 1, 4);
    // The MBR length field has 32 bits, so larger disks get its maximum instead of a wrapped
    // value.
    putLe(&mbr[0x1BE + 12], std::min<std::uint64_t>(last, 0xFFFFFFFFu), 4);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    writes.emplace_back(0, mbr);
    writes.emplace_back(1, header(1, last, 2));
    writes.emplace_back(2, entries);
    writes.emplace_back(last - 32, entries);
    writes.emplace_back(last, header(last, 1, last - 32));
}

// A short write counts as failure just like a failed seek.
bool writeAt(std::FILE* f, std::uint64_t offset, const void* data, std::size_t bytes)
{
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fwrite(data, 1, bytes, f) == bytes;
}

} // namespace

// Returns 2 for a bad command line, 1 when the volumes do not fit or a file fails, and 0 on
// success.
int main(int argc, char** argv)
{
    std::uint64_t members = 0, diskSectors = 0, privheadSector = 0;
    bool gpt = false;
    std::vector<Volume> volumes;
    std::string prefix;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null for the last argument. An option that lacks its value then matches none of the
        // value branches and ends in usage(), as the prefix branch refuses words starting with
        // "--".
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--gpt") {
            gpt = true;
        } else if (a == "--members" && value) {
            if (!number(value, members))
                return usage();
            ++i;
        } else if (a == "--disk-sectors" && value) {
            if (!number(value, diskSectors))
                return usage();
            ++i;
        } else if (a == "--privhead-sector" && value) {
            if (!number(value, privheadSector))
                return usage();
            ++i;
        } else if (a == "--volume" && value) {
            std::vector<std::string> parts;
            std::string part;
            // Splits at commas and handles the terminating zero like one more comma, so the last
            // part is pushed too. Empty parts are kept, which preserves the field positions.
            for (const char* p = value;; ++p) {
                if (*p == ',' || *p == 0) {
                    parts.push_back(part);
                    part.clear();
                    if (*p == 0)
                        break;
                } else {
                    part += *p;
                }
            }
            Volume v;
            // The count is tested first; || stops there, so parts[2] and parts[3] are not touched
            // when they do not exist.
            if (parts.size() < 4 || parts.size() > 5 || !number(parts[2], v.stripe) || !number(parts[3], v.sectors))
                return usage();
            v.name = parts[0];
            v.type = parts[1];
            if (parts.size() == 5)
                v.source = parts[4];
            volumes.push_back(v);
            ++i;
        } else if (prefix.empty() && a.rfind("--", 0) != 0) {
            prefix = a;
        } else {
            return usage();
        }
    }
    // At least two members also keeps the data columns of a RAID-5 volume at one or more.
    if (members < 2 || members > 64 || volumes.empty() || prefix.empty())
        return usage();

    Geometry g;
    g.gpt = gpt;
    g.diskSectors = diskSectors;
    if (gpt) {
        g.databaseStart = 34;
        g.dataStart = 4096;
        // Tested before the unsigned subtraction below, which would wrap to a huge size on a small
        // disk. The smallest accepted disk, 4131 sectors, leaves a data area of one sector.
        if (diskSectors < g.dataStart + 34 + 1)
            return usage();
        g.dataSectors = diskSectors - 34 - g.dataStart;
    } else {
        g.dataStart = 2048;
        if (diskSectors < g.dataStart + kDatabaseSectors + 1)
            return usage();
        // With 100000 sectors the database starts at 97952 and the data area has 95904. The size
        // test above keeps both subtractions from wrapping.
        g.databaseStart = diskSectors - kDatabaseSectors;
        g.dataSectors = g.databaseStart - g.dataStart;
    }
    std::uint64_t used = kGap;
    for (const Volume& v : volumes)
        used += v.sectors;
    // Comes before any file is opened, so volumes that do not fit leave existing files untouched.
    if (used > g.dataSectors) {
        std::fprintf(stderr, "mkldm: the volumes need %llu sectors, the data area has %llu\n",
                     static_cast<unsigned long long>(used), static_cast<unsigned long long>(g.dataSectors));
        return 1;
    }

    Counts counts;
    const std::vector<Slot> slots = records(static_cast<int>(members), volumes, counts);
    for (std::uint64_t m = 0; m < members; ++m) {
        const int member = static_cast<int>(m);
        const std::string path = prefix + std::to_string(m);
        // "r+b" keeps the contents of an existing file. "w+b" empties what it opens and is
        // therefore just the fallback. ftruncate then sets the exact size, and any part it adds
        // reads as zeros.
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        if (!f)
            f = std::fopen(path.c_str(), "w+b");
        if (!f || ftruncate(fileno(f), static_cast<off_t>(diskSectors * kSector)) != 0) {
            std::fprintf(stderr, "mkldm: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> writes;
        if (gpt) {
            writeGpt(writes, g, member);
        } else {
            std::vector<std::uint8_t> mbr(kSector, 0);
            // Gives each member its own disk signature, so the images do not look like the same
            // disk.
            putLe(&mbr[0x1B8], 0x4C444D00u + m, 4);
            mbr[0x1BE + 4] = 0x42;
            putLe(&mbr[0x1BE + 8], g.dataStart, 4);
            // The entry runs from the data area to the end of the disk, so it takes in the
            // database as well.
            putLe(&mbr[0x1BE + 12], std::min<std::uint64_t>(diskSectors - g.dataStart, 0xFFFFFFFFu), 4);
            mbr[510] = 0x55;
            mbr[511] = 0xAA;
            writes.emplace_back(0, mbr);
            // Zero stands for "not given", as sector 0 holds the MBR. With a GPT this branch is
            // skipped and the PRIVHEADs are the two inside the database.
            writes.emplace_back(privheadSector ? privheadSector : 6, privhead(g, member));
        }
        writes.emplace_back(g.databaseStart, database(slots, counts, g, member));
        // Volume contents from the striped member files.
        std::uint64_t offset = kGap;
        // Repeats the offsets of the partition records, so the contents land where the database
        // says. The first volume starts at sector 2112 on an MBR disk and 4160 on a GPT disk. The
        // offset advances for volumes without a source too.
        for (const Volume& v : volumes) {
            if (!v.source.empty()) {
                const std::string source = v.source + std::to_string(m);
                std::FILE* in = std::fopen(source.c_str(), "rb");
                if (!in) {
                    std::fprintf(stderr, "mkldm: cannot read %s\n", source.c_str());
                    return 1;
                }
                std::vector<std::uint8_t> data(v.sectors * kSector, 0);
                const std::size_t got = std::fread(data.data(), 1, data.size(), in);
                std::fclose(in);
                // A source shorter than the partition supplies just what it has; the rest of the
                // partition keeps the bytes already in the file.
                data.resize(got);
                writes.emplace_back(g.dataStart + offset, data);
            }
            offset += v.sectors;
        }
        // List positions are sectors and writeAt() takes bytes, hence the factor. Sectors not in
        // the list are left as they were.
        for (const auto& [sector, data] : writes) {
            if (!writeAt(f, sector * kSector, data.data(), data.size())) {
                std::fprintf(stderr, "mkldm: write failed on %s\n", path.c_str());
                return 1;
            }
        }
        std::fclose(f);
    }
    return 0;
}
