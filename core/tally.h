// Counting (value, tag) pairs and ordering them by how often they occur: the
// votes that derive a FAT layout from directory clusters (the FAT engine's
// geometry search and the lost-volume deep search).
//
// Entries keep the order in which their pair first occurred; a hash index
// finds an entry in constant time, so tallying n pairs costs O(n).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

struct TallyEntry {
    std::uint64_t value = 0;
    std::uint32_t count = 0;
    std::uint32_t tag = 0;
};

struct Tally {
    std::vector<TallyEntry> entries;
    struct Key {
        std::uint64_t value;
        std::uint32_t tag;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept
        {
            return std::hash<std::uint64_t>{}(k.value * 0x9E3779B97F4A7C15ull ^ k.tag);
        }
    };
    std::unordered_map<Key, std::size_t, KeyHash> index;

    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }
    const TallyEntry& front() const { return entries.front(); }
};

// Counts one more (value, tag) pair; a new pair is appended with count 1.
inline void TallyPair(Tally& tally, std::uint64_t value, std::uint32_t tag)
{
    const auto [it, added] = tally.index.try_emplace(Tally::Key{value, tag}, tally.entries.size());
    if (added)
        tally.entries.push_back({value, 1, tag});
    else
        ++tally.entries[it->second].count;
}

// Larger counts first; equal counts the larger tag first; otherwise the
// order of first occurrence. The index is dropped (the tally is read only
// after sorting).
inline void SortTallyByCount(Tally& tally)
{
    tally.index.clear();
    std::stable_sort(tally.entries.begin(), tally.entries.end(), [](const TallyEntry& a, const TallyEntry& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.tag > b.tag;
    });
}
