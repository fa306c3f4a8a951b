/*
 * Serves member-disk reads from aligned chunks, dropping the least recently used when full.
 * openMember wraps an opened disk in a CachedMember, whose readAt first tries
 * RaidBlockCache::read; that splits the request at chunk boundaries and gets each piece through
 * chunk(). If one chunk fails, the whole request goes to the disk instead. m_chunks and m_ages
 * hold the same set of keys, so code that changes one must change the other.
 */
#include "raid/raid_block_cache.h"

#include "core/sector_access.h"

#include <algorithm>
#include <cstring>

namespace {

class CachedMember final : public platform::BlockSource {
public:
    CachedMember(std::shared_ptr<RaidBlockCache> cache, std::int32_t disk, platform::BlockSourcePtr inner)
        : m_cache(std::move(cache)), m_disk(disk), m_inner(std::move(inner)) {}

    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        if (m_cache->read(m_disk, *m_inner, offset, buffer, bytes))
            return true;
        // Whatever the chunks could not serve is asked of the disk itself,
        // so that the caller sees the disk's own answer and error.
        return m_inner->readAt(offset, buffer, bytes, error);
    }
    std::uint64_t sizeBytes() const override { return m_inner->sizeBytes(); }
    QString path() const override { return m_inner->path(); }

private:
    std::shared_ptr<RaidBlockCache> m_cache;
    std::int32_t m_disk;
    platform::BlockSourcePtr m_inner;
};

} // namespace

// The chunk size is rounded down to whole sectors with 512 as the floor, so 1000 and 100 both give
// 512. The defaults hold 96 MB / 64 KB = 1536 chunks.
RaidBlockCache::RaidBlockCache(std::size_t chunkBytes, std::size_t capacityBytes)
    : m_chunkBytes(std::max<std::size_t>(512, chunkBytes / 512 * 512)),
      m_capacityChunks(std::max<std::size_t>(1, capacityBytes / std::max<std::size_t>(512, chunkBytes / 512 * 512)))
{
}

std::shared_ptr<RaidBlockCache> MakeRaidBlockCache(std::size_t chunkBytes, std::size_t capacityBytes)
{
    auto cache = std::make_shared<RaidBlockCache>(chunkBytes, capacityBytes);
    // Held weakly: a shared pointer here would make the cache own itself and never be freed.
    cache->m_self = cache;
    return cache;
}

platform::BlockSourcePtr RaidBlockCache::openMember(std::int32_t disk)
{
    if (disk < 0 || disk >= platform::kMaxPhysicalDisks)
        return nullptr;
    platform::BlockSourcePtr inner;
    // A disk is opened once; later calls reuse its handle, which stays in m_disks even after
    // clear().
    for (const auto& [d, s] : m_disks)
        if (d == disk)
            inner = s;
    if (!inner) {
        inner = OpenDriveHandle(static_cast<DriveId>(0x80 + disk));
        if (!inner)
            return nullptr;
        m_disks.emplace_back(disk, inner);
    }
    std::shared_ptr<RaidBlockCache> self = m_self.lock();
    if (!self)
        return inner;   // not made by MakeRaidBlockCache: no caching
    return std::make_shared<CachedMember>(std::move(self), disk, std::move(inner));
}

RaidMemberOpener RaidBlockCache::opener()
{
    // Captures a bare pointer, so the cache must outlive the opener.
    return [this](std::int32_t disk) { return openMember(disk); };
}

void RaidBlockCache::clear()
{
    m_chunks.clear();
    m_ages.clear();
}

// The returned pointer is good only until a later call evicts the chunk or clear() runs, so read()
// copies from it at once.
const std::vector<std::uint8_t>* RaidBlockCache::chunk(std::int32_t disk, platform::BlockSource& source,
                                                        std::uint64_t index)
{
    const Key key{disk, index};
    if (auto it = m_chunks.find(key); it != m_chunks.end()) {
        ++m_hits;
        // Splicing moves the list node without invalidating the iterator kept in the chunk.
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
        return &it->second.data;
    }
    ++m_misses;
    const std::uint64_t size = source.sizeBytes();
    const std::uint64_t start = index * m_chunkBytes;
    if (start >= size)
        return nullptr;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(m_chunkBytes, size - start));
    std::vector<std::uint8_t> data(length);
    // The disk is read before anything is evicted, so a failure leaves the stored chunks as they
    // were.
    if (!source.readAt(start, data.data(), length))
        return nullptr;
    while (m_chunks.size() >= m_capacityChunks && !m_ages.empty()) {
        m_chunks.erase(m_ages.back());
        m_ages.pop_back();
    }
    m_ages.push_front(key);
    Chunk& stored = m_chunks[key];
    stored.data = std::move(data);
    stored.age = m_ages.begin();
    return &stored.data;
}

bool RaidBlockCache::read(std::int32_t disk, platform::BlockSource& source, std::uint64_t offset, void* buffer,
                          std::size_t bytes)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t end = 0;
    if (__builtin_add_overflow(offset, static_cast<std::uint64_t>(bytes), &end) || end > source.sizeBytes())
        return false;
    std::size_t done = 0;
    // With 65536-byte chunks, 1000 bytes at offset 65000 take 536 from chunk 0 and 464 from chunk
    // 1.
    while (done < bytes) {
        const std::uint64_t at = offset + done;
        const std::uint64_t index = at / m_chunkBytes;
        const std::size_t inChunk = static_cast<std::size_t>(at % m_chunkBytes);
        const std::vector<std::uint8_t>* data = chunk(disk, source, index);
        // Keeps the subtraction below from wrapping and each piece above zero, so the loop
        // advances.
        if (!data || data->size() <= inChunk)
            return false;
        const std::size_t piece = std::min(bytes - done, data->size() - inChunk);
        std::memcpy(out + done, data->data() + inChunk, piece);
        done += piece;
    }
    return true;
}
