// A cache of recently read member blocks for the RAID parameter search.
//
// Candidate layouts differ in member order, block size, start sector and
// parity order, yet their probes read the same few places of the same member
// disks again and again: the first blocks, the boot sectors, the FATs, the
// MFT records. The cache keeps those places in aligned chunks so that each is
// read from the disk once; what a read returns is exactly what the disk gives
// (a chunk that cannot be read whole is never kept, and the read then goes to
// the disk as asked).
//
// One cache serves one thread: the search's worker opens its members through
// it and nothing else reads through it.
#pragma once

#include "core/raid_reader.h"
#include "platform/block_device.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class RaidBlockCache {
public:
    // Chunks of `chunkBytes` (a multiple of 512), at most `capacityBytes` in all.
    explicit RaidBlockCache(std::size_t chunkBytes = 64 * 1024, std::size_t capacityBytes = 96u * 1024 * 1024);

    // Opens member disk n as a source whose reads go through the cache (the
    // physical disk 0x80 + n of the sector entry point underneath); null when
    // the disk cannot be opened. The source holds the cache alive.
    platform::BlockSourcePtr openMember(std::int32_t disk);
    // An opener for RaidReader.
    RaidMemberOpener opener();

    // Reads through the cache from `source`, known as member `disk`.
    bool read(std::int32_t disk, platform::BlockSource& source, std::uint64_t offset, void* buffer, std::size_t bytes);

    std::uint64_t hits() const { return m_hits; }
    std::uint64_t misses() const { return m_misses; }
    std::size_t chunkBytes() const { return m_chunkBytes; }
    void clear();

private:
    using Key = std::pair<std::int32_t, std::uint64_t>;   // disk, chunk index
    struct Chunk {
        std::vector<std::uint8_t> data;
        std::list<Key>::iterator age;
    };
    const std::vector<std::uint8_t>* chunk(std::int32_t disk, platform::BlockSource& source, std::uint64_t index);

    std::size_t m_chunkBytes;
    std::size_t m_capacityChunks;
    std::map<Key, Chunk> m_chunks;
    std::list<Key> m_ages;   // most recently used first
    std::vector<std::pair<std::int32_t, platform::BlockSourcePtr>> m_disks;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
    std::weak_ptr<RaidBlockCache> m_self;
    friend std::shared_ptr<RaidBlockCache> MakeRaidBlockCache(std::size_t, std::size_t);
};

// A cache that its member sources can keep alive.
std::shared_ptr<RaidBlockCache> MakeRaidBlockCache(std::size_t chunkBytes = 64 * 1024,
                                                   std::size_t capacityBytes = 96u * 1024 * 1024);
