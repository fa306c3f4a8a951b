// The store's "id -> newest entry" heads for keys that are mostly dense: the
// ids an engine hands over (inode, MFT record and catalog numbers, counters)
// run from a small number up with few gaps.
//
// Keys below the array's span sit in a plain array indexed by the key, so
// that a run of consecutive ids writes neighbouring slots; the rest (the
// reserved folder ids near 2^24 and 2^31, ids of a sparse inode table) go to
// a FlatIndex. The array only grows to take a key while it stays at least a
// quarter full on average, so once it fills a huge page it takes about 16
// bytes a key at most, no more than the hash would. When it grows, the keys
// the hash held below the new span move into it: a key is always in exactly
// one of the two.
// Value 0 means "no entry", as in FlatIndex. Nothing is ever erased.
#pragma once

#include "found/flat_index.h"
#include "core/large_block.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

class IdIndex {
public:
    std::uint32_t get(std::uint32_t key) const
    {
        if (key < m_span)
            return m_dense[key];
        return m_sparse.get(key);
    }

    // Sets `key` to `value` (not 0) and returns the value it had (0 for none).
    std::uint32_t exchange(std::uint32_t key, std::uint32_t value)
    {
        if (key >= m_span && (size() + 1 < m_widenFromKeys || !widenFor(key)))
            return m_sparse.exchange(key, value);
        std::uint32_t& slot = m_dense[key];
        const std::uint32_t old = slot;
        slot = value;
        m_denseKeys += old == 0;
        return old;
    }

    std::size_t size() const { return m_denseKeys + m_sparse.size(); }
    // Keys the array holds, and its span (for tests and benches).
    std::size_t denseSize() const { return m_denseKeys; }
    std::size_t span() const { return m_span; }

    void clear()
    {
        m_dense.reset();
        m_span = 0;
        m_denseKeys = 0;
        m_widenFromKeys = 0;
        m_sparse.clear();
    }

private:
    // The smallest span, and how many slots a key may cost on average.
    static constexpr std::size_t kMinSpan = 4096;
    static constexpr std::size_t kSlotsPerKey = 4;
    static constexpr std::size_t kHugeFrom = largeblock::kHugePage / 8;

    // Widens the array to take `key` when that keeps it dense enough.
    bool widenFor(std::uint32_t key)
    {
        const std::size_t keys = size() + 1;
        std::size_t span = std::max(kMinSpan, std::bit_ceil(std::size_t{key} + 1));
        if (span > keys * kSlotsPerKey + kMinSpan)
            return false;
        // A large array fills whole huge pages: one fault each, where 4 KiB
        // pages would fault in one by one, every time the array widens.
        if (span * sizeof(std::uint32_t) >= kHugeFrom)
            span = (span * sizeof(std::uint32_t) + largeblock::kHugePage - 1) / largeblock::kHugePage *
                   (largeblock::kHugePage / sizeof(std::uint32_t));
        auto dense = largeblock::allocate<std::uint32_t>(span);
        if (m_span != 0)
            std::memcpy(dense.get(), m_dense.get(), m_span * sizeof(std::uint32_t));
        // The hash's keys below the new span move into the array.
        FlatIndex<std::uint32_t> rest;
        m_sparse.forEach([&](std::uint32_t k, std::uint32_t v) {
            if (k < span) {
                dense[k] = v;
                ++m_denseKeys;
            } else {
                rest.exchange(k, v);
            }
        });
        m_sparse = std::move(rest);
        m_dense = std::move(dense);
        m_span = span;
        // Any key past the new span needs at least twice the span, which
        // takes this many keys (the ids of a sparse chain would otherwise
        // be turned down here one by one).
        const std::size_t nextSpan = std::bit_ceil(m_span + 1);
        m_widenFromKeys = (nextSpan - kMinSpan + kSlotsPerKey - 1) / kSlotsPerKey;
        return true;
    }

    largeblock::Ptr<std::uint32_t> m_dense;
    std::size_t m_span = 0;
    std::size_t m_denseKeys = 0;
    // Keys (with the one being added) below which no key past the span can
    // widen the array.
    std::size_t m_widenFromKeys = 0;
    FlatIndex<std::uint32_t> m_sparse;
};
