// A small open-addressing hash map from an integer key to a 32-bit value, used
// by the found-entry store for its "key -> newest entry" heads.
//
// Keys and values sit side by side in one flat array (no node per entry), linear probing,
// at most 7/8 full. Value 0 means "no entry", so values are entry numbers
// counted from 1. Nothing is ever erased; clear() drops everything.
#pragma once

#include "core/large_block.h"

#include <cstdint>
#include <type_traits>

template <typename Key> class FlatIndex {
    static_assert(std::is_unsigned_v<Key>);

public:
    FlatIndex() = default;

    // The value under `key`, 0 when there is none.
    std::uint32_t get(Key key) const
    {
        if (m_capacity == 0)
            return 0;
        std::size_t slot = slotOf(key);
        while (m_slots[slot].value != 0) {
            if (m_slots[slot].key == key)
                return m_slots[slot].value;
            slot = (slot + 1) & (m_capacity - 1);
        }
        return 0;
    }

    // Sets `key` to `value` (not 0) and returns the value it had (0 for none).
    std::uint32_t exchange(Key key, std::uint32_t value)
    {
        if ((m_size + 1) * 8 > m_capacity * 7)
            grow();
        std::size_t slot = slotOf(key);
        while (m_slots[slot].value != 0) {
            if (m_slots[slot].key == key) {
                const std::uint32_t old = m_slots[slot].value;
                m_slots[slot].value = value;
                return old;
            }
            slot = (slot + 1) & (m_capacity - 1);
        }
        m_slots[slot].key = key;
        m_slots[slot].value = value;
        ++m_size;
        return 0;
    }

    std::size_t size() const { return m_size; }
    std::size_t bytes() const { return m_capacity * sizeof(Slot); }

    void clear()
    {
        m_slots.reset();
        m_capacity = 0;
        m_size = 0;
        m_shift = 64;
    }

    // Calls fn(key, value) for every key, in slot order.
    template <typename Fn> void forEach(Fn&& fn) const
    {
        for (std::size_t i = 0; i < m_capacity; ++i)
            if (const std::uint32_t value = m_slots[i].value; value != 0) {
                const Key key = m_slots[i].key;
                fn(key, value);
            }
    }

private:
    // Fibonacci hashing: the key times 2^64 / golden ratio, its top bits
    // the slot. Runs of consecutive ids and strides of sector or cluster
    // sizes both spread evenly over the table, so probes stay short even at
    // 7/8 full. (Keeping sixteen consecutive ids in neighbouring slots made
    // whole runs collide with one another: a long scan's id index probed
    // dozens of slots per add.)
    std::size_t slotOf(Key key) const { return slotOf(key, m_shift); }
    static std::size_t slotOf(Key key, unsigned shift)
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    // Out of line: kept in the look-ups, it makes each of them save and
    // restore the registers it needs, on every call.
    [[gnu::noinline]] void grow()
    {
        const std::size_t newCapacity = m_capacity ? m_capacity * 2 : 64;
        const unsigned newShift = m_capacity ? m_shift - 1 : 64 - 6;
        auto slots = largeblock::allocate<Slot>(newCapacity);
        for (std::size_t i = 0; i < m_capacity; ++i) {
            if (m_slots[i].value == 0)
                continue;
            std::size_t slot = slotOf(m_slots[i].key, newShift);
            while (slots[slot].value != 0)
                slot = (slot + 1) & (newCapacity - 1);
            slots[slot] = m_slots[i];
        }
        m_slots = std::move(slots);
        m_capacity = newCapacity;
        m_shift = newShift;
    }

    // A key and its value side by side: a look-up touches one cache line.
    // Packed, so that 64-bit keys take 12 bytes a slot, not 16.
    struct [[gnu::packed]] Slot {
        Key key;
        std::uint32_t value;
    };
    largeblock::Ptr<Slot> m_slots;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    unsigned m_shift = 64;   // 64 - log2(capacity)
};
