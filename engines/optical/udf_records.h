// Parsers of the UDF (ECMA-167 with the OSTA profile) structures the UDF
// disc reader uses: the anchor, the logical volume descriptor with its
// partition maps, file entries with their allocation descriptors, file
// identifier descriptors, the virtual allocation table, the sparing table,
// timestamps and OSTA CS0 names.
//
// Every parser checks each offset and length against the bytes it is given
// and against the 2,048-byte block a descriptor lives in: a descriptor whose
// lengths point past its block is refused (nullopt), never read past.
#pragma once

#include "engines/optical/iso_records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace udf {

inline constexpr std::uint32_t kBlock = 2048;

enum Tag : std::uint16_t {
    kTagPrimaryVolume = 1,
    kTagAnchor = 2,
    kTagPartition = 5,
    kTagLogicalVolume = 6,
    kTagFileSet = 256,
    kTagFileId = 257,
    kTagAllocationExtent = 258,
    kTagFileEntry = 261,
    kTagExtendedFileEntry = 266,
};

enum FileType : std::uint8_t {
    kTypeUnspecified = 0,
    kTypeDirectory = 4,
    kTypeRegular = 5,
    kTypeStreamDirectory = 13,
    kTypeVat = 0xF8,
    kTypeMetadata = 0xFA,
};

// How a partition map addresses its blocks.
enum class MapKind : std::uint8_t { Physical, Virtual, Sparable, Metadata };

std::uint16_t tagId(std::span<const std::uint8_t> d);
std::uint32_t tagLocation(std::span<const std::uint8_t> d);

struct Anchor {
    std::uint32_t mainLength = 0, mainLocation = 0;
    std::uint32_t reserveLength = 0, reserveLocation = 0;
};
Anchor parseAnchor(std::span<const std::uint8_t> sector);

struct PartitionMap {
    MapKind kind = MapKind::Physical;
    std::uint32_t metadataFileLocation = 0;
    // Sparable maps: packet length in blocks and the sparing tables.
    std::uint16_t packetLength = 0;
    std::uint32_t sparingTableBytes = 0;
    std::vector<std::uint32_t> sparingTables;
};

struct LogicalVolume {
    QString identifier;
    std::uint8_t revisionMajor = 0, revisionMinor = 0;
    std::uint32_t fsdBlock = 0;
    std::uint16_t fsdPartition = 0;
    std::vector<PartitionMap> maps;
    bool anyKind(MapKind k) const;
    const PartitionMap* firstOf(MapKind k) const;
};
// The partition maps are bounded by the map table length, the map count and
// the sector.
std::optional<LogicalVolume> parseLogicalVolume(std::span<const std::uint8_t> sector);

// "1.02", "1.50", "2.01", "2.60": major and minor byte in hexadecimal, the
// minor one with a leading 0 below 10.
QString versionText(std::uint8_t major, std::uint8_t minor);

// OSTA CS0: compression id 8 (bytes, Latin-1) or 16 (big-endian UTF-16
// units); any other id gives an empty text. `dest` is replaced.
void DecodeOstaName(QString& dest, const std::uint8_t* bytes, std::size_t n);
// A dstring field: its last byte is the length of the used part.
QString decodeDString(std::span<const std::uint8_t> field);

// An allocation descriptor: the length word as recorded and the position.
struct AllocDesc {
    std::uint32_t lengthWord = 0;
    std::uint32_t position = 0;
    std::uint16_t partition = 0;   // long_ad only; short and extended ads keep 0
    bool hasPartition = false;
    std::uint32_t length() const { return lengthWord & 0x3FFFFFFFu; }
    std::uint8_t type() const { return static_cast<std::uint8_t>(lengthWord >> 30); }
};
// Bytes per descriptor by the ICB flags (8 short, 16 long, 20 extended);
// 0 when the data is embedded in the entry.
std::uint32_t descriptorSize(std::uint16_t icbFlags);
// The descriptors of an allocation area, at most `maxCount`.
std::vector<AllocDesc> parseAllocDescs(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                       std::size_t maxCount);

struct FileEntry {
    std::uint16_t tag = 0;
    std::uint32_t location = 0;
    std::uint8_t fileType = 0;
    std::uint16_t icbFlags = 0;
    std::uint64_t informationLength = 0;
    std::array<std::uint8_t, 12> modified{};
    std::uint32_t header = 0;   // 176 or 216
    std::uint32_t lEa = 0, lAd = 0;
    std::uint32_t areaOffset() const { return header + lEa; }
    bool embedded() const { return (icbFlags & 3) == 3; }
    std::span<const std::uint8_t> area(std::span<const std::uint8_t> sector) const
    {
        return sector.subspan(areaOffset(), lAd);
    }
};
// A File Entry or Extended File Entry whose extended attributes and
// allocation area lie inside the 2,048 bytes of its block.
std::optional<FileEntry> parseFileEntry(std::span<const std::uint8_t> sector);

struct FileId {
    std::uint32_t tagLocation = 0;
    std::uint8_t characteristics = 0;
    std::uint8_t lFi = 0;
    std::uint32_t icbLength = 0;
    std::uint32_t icbBlock = 0;
    std::uint16_t icbPartition = 0;
    std::uint16_t lIu = 0;
    std::uint32_t length = 0;   // bytes the descriptor takes, padding included
    std::span<const std::uint8_t> identifier;
    bool directory() const { return characteristics & 0x02; }
    bool deleted() const { return characteristics & 0x04; }
    bool parent() const { return characteristics & 0x08; }
};
inline constexpr std::uint32_t kFidHeader = 38;
// The descriptor at `offset`: tag 257, its identifier and implementation
// use inside it, and no longer than a block.
std::optional<FileId> parseFileId(std::span<const std::uint8_t> data, std::size_t offset);
// The bytes a descriptor starting at `offset` needs, once its header can
// be read (0 when fewer than 38 bytes are there or the header is refused).
std::uint32_t fileIdLength(std::span<const std::uint8_t> data, std::size_t offset);
// The descriptor at `offset` carries a CRC (its tag's CRC length is not 0)
// and its bytes in `data` match it.
bool descriptorCrcMatches(std::span<const std::uint8_t> data, std::size_t offset);

// The virtual allocation table: `data` holds the table's bytes from its
// start (the header of a 2.x table, the first entry of a 1.50 one) and
// `informationLength` is the table file's length. nullopt when the length
// does not fit the data, the header is not a 2.x header, or the 1.50
// trailer lacks its identifier.
std::optional<std::vector<std::uint32_t>> parseVat(std::span<const std::uint8_t> data,
                                                   std::uint64_t informationLength, bool v150);
// A 2.x table starts with a header length 152 bytes above its
// implementation-use length.
bool looksLikeVat2(std::span<const std::uint8_t> data);

// A sparing table: original packet (block of the partition) to the sector
// that now holds it. Available and defective entries are left out.
std::optional<std::map<std::uint32_t, std::uint32_t>> parseSparingTable(std::span<const std::uint8_t> data);

// A 12-byte timestamp as this machine's local time.
iso::OpticalTime udfTime(const std::uint8_t* stamp12);

} // namespace udf
