// Catalog leaf records of HFS and HFS+ volumes as the optical HFS reader
// lists them: the key (parent folder and name) and the folder or file data
// it needs (id, dates, data fork size and first extent). Node descriptors
// and record offsets come from the shared B-tree node views of
// core/hfs_headers.h; every field read here is checked against the node's
// end, so a damaged record reads as absent.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace hfsdisc {

constexpr std::uint8_t kFolderRecord = 1;
constexpr std::uint8_t kFileRecord = 2;
// Names longer than this (in UTF-16 units) are not names.
constexpr std::uint32_t kMaxNameUnits = 255;

struct CatalogRecord {
    std::uint8_t type = 0;             // kFolderRecord or kFileRecord
    std::uint32_t parentId = 0;
    std::uint32_t id = 0;              // folder ID or file number
    QString name;                      // control characters shown as blanks
    std::uint32_t createDate = 0;      // seconds since 1904, as stored
    std::uint32_t modifyDate = 0;
    std::uint64_t dataSize = 0;        // data fork logical size
    // The first data extent with blocks: start and count in allocation
    // blocks (count 0 when the fork has none).
    std::uint32_t firstStart = 0;
    std::uint32_t firstCount = 0;
    // The data fork's extents the record holds (three on HFS, eight on
    // HFS+) that have blocks, in order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> extents;
};

// One leaf record of an extents-overflow B-tree: the fork (0 data, 0xFF
// resource), the file, the fork's allocation block the record's extents
// continue from, and those extents (empty ones left out).
struct ExtentRecord {
    std::uint8_t forkType = 0;
    std::uint32_t fileId = 0;
    std::uint32_t startBlock = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> extents;
};
// Record `index` of an extents-overflow leaf node; nothing when it does not
// fit in the node or its key has the wrong length.
std::optional<ExtentRecord> ReadExtentRecord(const std::uint8_t* node, std::size_t nodeSize, std::uint32_t index,
                                             bool plus);

// A classic HFS name: Mac Roman text (the script HFS volumes are written
// in unless they say otherwise).
QString MacRomanName(const std::uint8_t* bytes, std::size_t length);

// What reading record `index` of a leaf node gave.
enum class RecordState : std::uint8_t {
    Listed,     // a folder or file record
    Empty,      // offset and key length both zero
    Skipped,    // another record type, an unusable name, or a record that does not fit
};

struct RecordRead {
    RecordState state = RecordState::Skipped;
    std::optional<CatalogRecord> record;
};

// Record `index` of a catalog leaf node of `nodeSize` bytes (`plus`: HFS+ /
// HFSX, else classic HFS).
RecordRead ReadCatalogRecord(const std::uint8_t* node, std::size_t nodeSize, std::uint32_t index, bool plus);

// A leaf node descriptor: kind -1, height 1 and at least one record.
bool IsLeafDescriptor(const std::uint8_t* node);

} // namespace hfsdisc
