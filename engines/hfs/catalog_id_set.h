// A set of catalog node ids. Catalog ids are handed out counting up from 16,
// so the ids of a volume are dense and small: those below kDenseIds are kept
// as bits (the bitmap grows to the highest such id met, 2 MiB at most), any
// other in a hash. Membership costs a bit test instead of a hash probe, which
// keeps a catalog of a million files in cache.
#pragma once

#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hfs {

class CatalogIdSet {
public:
    static constexpr std::uint32_t kDenseIds = 1u << 24;

    void insert(std::uint32_t id)
    {
        if (id < kDenseIds) {
            const std::size_t word = id / 64;
            if (word >= m_bits.size())
                m_bits.resize(std::max<std::size_t>(word + 1, m_bits.size() * 2), 0);
            m_bits[word] |= std::uint64_t{1} << (id % 64);
        } else {
            m_sparse.insert(id);
        }
    }
    bool contains(std::uint32_t id) const
    {
        if (id < kDenseIds) {
            const std::size_t word = id / 64;
            return word < m_bits.size() && (m_bits[word] >> (id % 64) & 1) != 0;
        }
        return m_sparse.contains(id);
    }
    void clear()
    {
        m_bits.clear();
        m_bits.shrink_to_fit();
        m_sparse.clear();
    }

private:
    std::vector<std::uint64_t> m_bits;
    QSet<std::uint32_t> m_sparse;
};

} // namespace hfs
