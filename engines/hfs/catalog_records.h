// The folder and file records of a catalog leaf node (HFS+, HFSX and classic
// HFS), read field by field from their big-endian form. Every record is
// checked against the node before any byte of it is read: a record whose
// key, name or data would reach past the node ends the walk of that node.
#pragma once

#include "found/found_entry.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace hfs {

// Bytes of the catalog file record (HFS+: with both forks; classic HFS).
constexpr std::size_t kPlusFileRecordBytes = 248;
constexpr std::size_t kClassicFileRecordBytes = 102;
constexpr std::size_t kPlusFolderRecordBytes = 88;
constexpr std::size_t kClassicFolderRecordBytes = 70;
// Names longer than this (in units, or bytes for classic HFS) end the node.
constexpr std::uint32_t kMaxCatalogNameLength = 260;

struct CatalogFolder {
    std::uint32_t id = 0;
    std::uint32_t parentId = 0;
    std::uint32_t createDate = 0;
    QString name;             // as stored; the id in decimal when it starts with NUL
    std::uint32_t linkNumber = 0;   // a directory hard link: its link number (not 1)
};

struct CatalogFile {
    std::uint32_t id = 0;
    std::uint32_t parentId = 0;
    std::uint64_t size = 0;        // data fork logical size
    std::uint64_t resourceSize = 0;
    std::uint32_t createDate = 0;
    std::uint32_t modifyDate = 0;
    // HFS+: the access date; classic HFS: the modification date again.
    std::uint32_t secondDate = 0;
    // Offsets 0..31 the Finder information, 32 the resource fork size, 40
    // the data fork's and 104 the resource fork's extents.
    HfsForkBlock fork;
    QString name;                  // as stored (HFS+ names may hold '/')
    // HFS+ "hlnk"/"hfs+" file hard link with empty forks: its iNode number.
    bool fileLink = false;
    std::uint32_t linkTarget = 0;
};

// The extent pair k (0..7) of a fork block's data (fork 0) or resource
// (fork 1) extents.
std::uint32_t ForkStartBlock(const HfsForkBlock& block, int fork, int k);
std::uint32_t ForkBlockCount(const HfsForkBlock& block, int fork, int k);
// The resource fork's logical size a fork block holds.
std::uint64_t ForkResourceSize(const HfsForkBlock& block);

struct LeafVisitor {
    std::function<void(const CatalogFolder&)> folder;
    std::function<void(const CatalogFile&)> file;
    // A folder's thread record: the folder's id, its parent's id and its
    // name (no date); optional.
    std::function<void(const CatalogFolder&)> folderThread;
};

// The sectors of a node that could not be read, and what a walk of its
// records lost to them.
struct NodeDamage {
    // One entry per 512 bytes of the node, non-zero where it could not be read.
    const std::vector<std::uint8_t>* bad = nullptr;
    // A run of consecutive records with a byte in such a sector (its table
    // slot, key or record): the parent ids of the readable records around
    // it, the keys being in order (nullopt at the node's ends).
    struct LostRun {
        std::optional<std::uint32_t> before;
        std::optional<std::uint32_t> after;
    };
    std::vector<LostRun> lost;
};

// Walks the records of one node (`nodeSize` bytes). Nodes that are not
// leaves of height 1, or whose first record is not at 14, give nothing.
// With `damage`, a record that has a byte in an unreadable sector is not
// handed over but noted among the lost runs; the others are read as in a
// whole node. Returns the number of folder and file records handed over.
std::size_t ReadCatalogLeaf(const std::uint8_t* node, std::size_t nodeSize, bool classic, const LeafVisitor& visit,
                            NodeDamage* damage = nullptr);

// A leaf whose descriptor could not be read: a copy of `node` whose
// descriptor says leaf of height 1 holding as many records as its offsets
// table lists (offsets rising from the first record's, at 14, to the free
// space's), links unknown (0). Nothing when the table does not read so or a
// slot of it lies in an unreadable sector (`bad`: one entry per 512 bytes).
std::optional<std::vector<std::uint8_t>> LeafWithRebuiltDescriptor(const std::uint8_t* node, std::size_t nodeSize,
                                                                   const std::vector<std::uint8_t>* bad);

// An HFS+ leaf whose offsets table could not be read (the table lies in the
// node's last sector) but whose descriptor was: its records lie one behind
// the other from the first at 14, each as long as its key and its type say,
// so a walk of the keys finds where each begins. `node` holds the copy of
// the leaf with a table rebuilt for the records the walk placed (and the
// descriptor's count made theirs); `lost` records of the count were not
// placed, the walk having met one with a byte in an unreadable sector (or
// one that does not read as a record); `lastParent` is the parent id of the
// last record placed.
struct WalkedLeaf {
    std::vector<std::uint8_t> node;
    std::size_t placed = 0;
    std::size_t lost = 0;
    std::optional<std::uint32_t> lastParent;
    // The walk ended at the count or at a record that reaches into an
    // unreadable sector, never at bytes that do not read as a record.
    bool endedAtUnread = false;
};
// Nothing when the descriptor lies in an unreadable sector or is not that
// of a leaf holding records. `bad`: one entry per 512 bytes of the node,
// non-zero where it could not be read.
std::optional<WalkedLeaf> LeafWithRebuiltOffsets(const std::uint8_t* node, std::size_t nodeSize,
                                                 const std::vector<std::uint8_t>& bad);

// A name of more than 250 units becomes its first 10 units, "--" and its
// last 10 units.
QString ShortenCatalogName(const QString& name);

} // namespace hfs
