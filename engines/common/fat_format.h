// The FAT12/16/32 on-disk layout as the FAT engine reads it: volume geometry
// derived from the boot-sector values, allocation-table entries and chains,
// and the pieces of a 32-byte directory entry.
//
// Everything here works on bytes already read; nothing reads a disk. The
// engine (dos_partition.h) does the reading and the scanning, and the fuzz
// target drives these parsers directly.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>


namespace fat {

enum FatKind : std::uint8_t { kFat12 = 0, kFat16 = 1, kFat32 = 2 };

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kEntryBytes = 32;

constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrVolumeLabel = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;
constexpr std::uint8_t kAttrLongName = 0x0F;
constexpr std::uint8_t kDeletedMark = 0xE5;

// The geometry members of the engine that every derived value needs.
// Sector numbers are volume-relative 512-byte sectors.
struct Geometry {
    std::uint8_t fatType = kFat16;
    std::uint8_t sectorsPerCluster = 0;
    std::uint32_t sectorsPerFat = 0;
    std::uint32_t rootCluster = 0;
    std::uint32_t reservedSectors = 0;
    std::uint32_t rootDirSectors = 0;
    std::uint64_t volumeSectorCount = 0;
    // The FAT copies that precede the fixed root region and the data area.
    std::uint8_t fatCount = 2;

    std::uint64_t dataStart() const { return fixedRootStart() + rootDirSectors; }
    std::uint64_t fixedRootStart() const
    {
        return static_cast<std::uint64_t>(reservedSectors) + static_cast<std::uint64_t>(fatCount) * sectorsPerFat;
    }
    // First sector of a cluster; clusters below 2 map to the data start.
    std::uint64_t clusterToSector(std::uint64_t cluster) const
    {
        return dataStart() + (cluster < 2 ? 0 : (cluster - 2) * sectorsPerCluster);
    }
    std::uint64_t dataSectors() const
    {
        const std::uint64_t start = dataStart();
        return volumeSectorCount > start ? volumeSectorCount - start : 0;
    }
    std::uint64_t dataClusters() const { return sectorsPerCluster ? dataSectors() / sectorsPerCluster : 0; }
    // Entries one FAT copy holds.
    std::uint64_t fatEntryCount() const;
    std::uint32_t clusterBytes() const { return static_cast<std::uint32_t>(sectorsPerCluster) * kSector; }
};

// The most root-directory sectors a boot sector can give (its field is 16 bits).
constexpr std::uint32_t kMaxRootDirSectors = 0xFFFF;

// The plausibility rules for a boot sector's geometry on a volume of this
// size. A boot sector's values always have a known FAT type and at most
// kMaxRootDirSectors root-directory sectors; values from elsewhere (a saved
// scan) are held to that too.
bool GeometryPlausible(const Geometry& g);

// A value at or above this ends a chain.
std::uint32_t EndOfChain(std::uint8_t fatType);
// The bad-cluster value of the type.
std::uint32_t BadClusterValue(std::uint8_t fatType);
// A FAT copy's first sector starts with a media byte (F0, F8 to FF) and
// FF FF, and is not FF throughout.
bool HasMediaSignature(const std::uint8_t* sector);

// Entry n of a FAT held in `fatBytes` bytes; false when the entry lies past the end.
bool ReadFatEntry(const std::uint8_t* fat, std::size_t fatBytes, std::uint8_t fatType, std::uint64_t n,
                  std::uint32_t& value);
// Byte offset of entry n.
std::uint64_t FatEntryOffset(std::uint8_t fatType, std::uint64_t n);

// Follows a chain from `first`. Stops at a cluster below 2, at or above the
// end-of-chain value, above `clusterCount`, at a cluster already in the chain
// (a bitset remembers them, so a long chain costs one step per cluster), and
// where an entry would lie past the end of the FAT.
std::vector<std::uint32_t> FollowChain(const std::uint8_t* fat, std::size_t fatBytes, std::uint8_t fatType,
                                       std::uint32_t clusterCount, std::uint32_t first);

// Remembers clusters for repeat detection: a short list first, a bitset over
// 0..limit once a chain grows long.
class ClusterSeenSet {
public:
    explicit ClusterSeenSet(std::uint32_t limit) : m_limit(limit) {}
    // True when the cluster was not yet in the set (it is then added).
    bool insert(std::uint32_t cluster);

private:
    static constexpr std::size_t kListMax = 64;
    std::uint32_t m_limit;
    std::vector<std::uint32_t> m_list;
    std::vector<std::uint64_t> m_bits;
};

// Number of entries in one FAT sector whose value is above `highestPlausible`
// and below the end-of-chain value (FAT16 and FAT32; FAT12 entries are taken
// at every byte offset, low 12 bits).
std::uint32_t CountBadEntriesInSector(const std::uint8_t* sector, std::uint8_t fatType,
                                      std::uint64_t highestPlausible);
// Every FAT16/FAT32 entry of the sector equals its first entry.
bool SectorFilledWithOneValue(const std::uint8_t* sector, std::uint8_t fatType);

// --- Directory entries -------------------------------------------------------

inline std::uint32_t EntryFirstCluster(const std::uint8_t* e)
{
    return (static_cast<std::uint32_t>(e[20] | (e[21] << 8)) << 16) | static_cast<std::uint32_t>(e[26] | (e[27] << 8));
}
inline std::uint32_t EntrySize(const std::uint8_t* e)
{
    return static_cast<std::uint32_t>(e[28]) | (static_cast<std::uint32_t>(e[29]) << 8) |
           (static_cast<std::uint32_t>(e[30]) << 16) | (static_cast<std::uint32_t>(e[31]) << 24);
}
inline std::uint16_t EntryWord(const std::uint8_t* e, int off) { return static_cast<std::uint16_t>(e[off] | (e[off + 1] << 8)); }

// The 8.3 name: the base up to its first blank, then "." and the extension
// when it is not empty. A deleted marker is shown as "X", "/" as "-", bytes
// are Latin-1; the lower-case flags of byte 12 are applied. Empty when the
// base is empty.
QString ShortName(const std::uint8_t* e);
// Appends the 13 UTF-16 units of a long-name entry.
void AppendLongNameUnits(const std::uint8_t* e, std::u16string& out);
// The long name from its collected units: up to the first 0x0000.
QString LongNameFromUnits(const std::u16string& units);

// A folder's "." entry and its ".." entry (the name field, blank-padded).
bool IsDotEntry(const std::uint8_t* entry);
bool IsDotDotEntry(const std::uint8_t* entry);
// "." at byte 0 and at byte 32: the first sector of a directory.
bool HasDotEntries(const std::uint8_t* sector);
// "." at 0, "." at 32 and 33: a directory's "." and ".." entries.
bool HasDotAndDotDot(const std::uint8_t* sector);

// The deleted-file probe: the type of an extension (case-insensitive), -1
// when the extension has no type, and the signature test of a type on the
// first sector of a candidate cluster.
int ProbeTypeForExtension(QStringView extension);
bool ProbeMatches(int type, const std::uint8_t* sector);
// The text after the last "." of a name, empty when there is none.
QStringView NameExtension(const QString& name);

} // namespace fat
