// ext directory data as plain parsers over byte buffers: the entries of a
// directory block (ext4_dir_entry_2), the first block of a linear directory,
// the root block of a hashed directory (dx_root), inline directories, and
// the decoding of entry names. Nothing here reads a device; every parser
// checks its offsets against the buffer it is given.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ext {

// ext4_dir_entry_2 file_type values the walk tells apart.
constexpr std::uint8_t kDirEntryDirectory = 2;

// One live entry of a directory as stored.
struct DirEntry {
    std::uint32_t inode = 0;
    std::uint8_t fileType = 0;
    QByteArray name;   // the name's bytes (1..255)
};

// The live entries of one or more directory blocks as a walk keeps them:
// the names side by side in one buffer, so that a folder's entries cost
// two allocations (none when the listing is filled again), not one each.
struct DirListing {
    struct Entry {
        std::uint32_t inode = 0;
        std::uint32_t nameAt = 0;   // offset of the name in `names`
        std::uint8_t nameLength = 0;   // 1..255
        std::uint8_t fileType = 0;
    };
    std::vector<Entry> entries;
    std::vector<char> names;

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const char* name(const Entry& e) const { return names.data() + e.nameAt; }
    // Empties the listing and keeps its buffers.
    void clear()
    {
        entries.clear();
        names.clear();
    }
};

// Appends the entries of `data` (`size` bytes) from offset `start` to
// `out`. Entries of inode 0 are passed over; the block ends at an entry
// whose record length cannot be right (below 8, not a multiple of 4,
// shorter than its name, or reaching past `size`), at an empty name, or
// at an inode number above `inodeCount`. Returns the entries appended.
std::size_t ParseDirectoryEntries(const std::uint8_t* data, std::size_t size, std::size_t start,
                                  std::uint32_t inodeCount, std::vector<DirEntry>& out);
// The same entries into a listing.
std::size_t ParseDirectoryEntries(const std::uint8_t* data, std::size_t size, std::size_t start,
                                  std::uint32_t inodeCount, DirListing& out);

// The entries of a directory block some of whose sectors could not be read
// (`bad`: one flag per 512 bytes, 1 for each of those, which may hold
// anything) into `out`, from offset `start`, as ParseDirectoryEntries takes
// them: an entry whose 8-byte header lies in sectors that were read still
// gives the next entry's place, and is left out when its name reaches into
// an unreadable sector; the block ends at a header that could not be read.
// Returns the entries appended.
std::size_t ParseDirectoryEntriesAround(const std::uint8_t* data, std::size_t size, std::size_t start,
                                        const std::vector<std::uint8_t>& bad, std::uint32_t inodeCount,
                                        DirListing& out);

// Where the entries after "." and ".." begin in the first block of a
// directory; nothing when the block does not begin with those two.
std::optional<std::size_t> LinearEntriesStart(const std::uint8_t* block, std::size_t size);

// Whether a block begins with a "." entry (rec_len 12, name_len 1,
// file_type 2): the first block of a directory, which a hashed directory's
// leaf pass leaves alone.
bool BeginsWithDotEntry(const std::uint8_t* block, std::size_t size);

// The root block of a hashed directory.
struct DxRoot {
    std::uint8_t indirectLevels = 0;
    std::uint8_t hashVersion = 0;   // as stored (0 legacy, 1 half MD4, 2 TEA)
    // The logical block of each index entry, entry 0 first (at most as many
    // as the block can hold), and the least hash each entry's block holds
    // (0 for entry 0; the low bit marks a run of equal hashes continued
    // from the block before).
    std::vector<std::uint32_t> blocks;
    std::vector<std::uint32_t> hashes;
};
// Nothing when the block is too small to hold a root.
std::optional<DxRoot> ParseDxRoot(const std::uint8_t* block, std::size_t size);

// Whether the first block of a directory is the root of a hashed one: its
// ".." entry reaches the end of the block and the index header behind it
// (an empty entry, then hash version, info length 8, levels) is in place.
// Its third entry is empty; the names lie in the leaf blocks.
bool IsDxRootBlock(const std::uint8_t* block, std::size_t size);

// Whether a block holds directory entries and nothing else, as the blocks
// of a directory after its first one (and a hashed directory's leaves) do:
// the record lengths chain from byte 0 exactly to the block's end, each at
// least as long as its entry needs (8 bytes and the name, rounded up to 4);
// every live entry has an inode number of at most `inodeCount`, a file type
// of 0..7 and a name of 1..255 bytes without '/' or NUL. At least one entry
// is live, and the block does not begin with a "." entry.
bool IsEntryBlock(const std::uint8_t* block, std::size_t size, std::uint32_t inodeCount);

// The metadata checksum a directory block keeps, with the bytes it covers
// after the directory inode's seed (see ext::InodeChecksumSeed): an entry
// block's tail (its last 12 bytes: an empty entry of length 12 and file
// type 0xDE, then the checksum) covers the bytes before the tail; a hashed
// directory's root or index block keeps it behind its index entries (the
// entries in use, the tail's first four bytes and four zero bytes).
struct DirectoryChecksum {
    std::vector<std::uint8_t> covered;
    std::uint32_t stored = 0;
};
std::optional<DirectoryChecksum> DirectoryBlockChecksum(const std::uint8_t* block, std::size_t size);

// The hash a hashed directory files a name under (the index's ordering):
// `version` 0 legacy, 1 half MD4, 2 TEA, and 3..5 the same reading the name's
// bytes as unsigned; `seed` the superblock's s_hash_seed (all zero: the
// default). The low bit is clear. Nothing for another version.
std::optional<std::uint32_t> NameHash(std::uint8_t version, const char* name, std::size_t length,
                                      const std::uint32_t seed[4]);

// The entries of an inline directory: `data` is the inode's inline bytes
// (i_block, then the rest from its system.data attribute); the first four
// bytes hold the parent's inode number, the entries follow.
std::size_t ParseInlineDirectory(const QByteArray& data, std::uint32_t inodeCount, std::vector<DirEntry>& out);
std::size_t ParseInlineDirectory(const QByteArray& data, std::uint32_t inodeCount, DirListing& out);

// An entry name as shown: UTF-8 when the bytes are valid UTF-8, else one
// character per byte (Latin-1). At most 255 UTF-16 units.
QString DecodeEntryName(const QByteArray& name);
// The same from `size` bytes at `name` into `out`, whose buffer is reused
// when nothing else shares it (a walk decodes every entry's name so).
void DecodeEntryNameInto(const char* name, std::size_t size, QString& out);

} // namespace ext
