// The fork blocks of the files a catalog pass gathers, handed out from
// shared chunks: an entry's block shares its chunk's one allocation (and
// keeps the chunk alive), so gathering allocates per chunk, not per file.
#pragma once

#include "found/found_entry.h"

#include <algorithm>
#include <cstddef>
#include <memory>

class ForkBlockArena {
public:
    // A block holding a copy of `block`, alive as long as any copy of the
    // returned pointer is.
    std::shared_ptr<const HfsForkBlock> add(const HfsForkBlock& block)
    {
        if (!m_chunk || m_used == m_chunkSize) {
            // Chunks grow with the volume: a small one wastes little.
            m_chunkSize = m_chunk ? std::min(m_chunkSize * 2, kLargestChunk) : kFirstChunk;
            m_chunk = std::make_shared<HfsForkBlock[]>(m_chunkSize);
            m_used = 0;
        }
        HfsForkBlock* slot = &m_chunk[m_used++];
        *slot = block;
        return std::shared_ptr<const HfsForkBlock>(m_chunk, slot);
    }
    // Lets go of the current chunk (blocks handed out stay valid).
    void clear()
    {
        m_chunk.reset();
        m_chunkSize = 0;
        m_used = 0;
    }

private:
    static constexpr std::size_t kFirstChunk = 64;
    static constexpr std::size_t kLargestChunk = 4096;
    std::shared_ptr<HfsForkBlock[]> m_chunk;
    std::size_t m_chunkSize = 0;
    std::size_t m_used = 0;
};
