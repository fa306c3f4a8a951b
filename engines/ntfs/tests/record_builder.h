// Builds NTFS file records attribute by attribute for tests.
#pragma once

#include "core/byte_order.h"
#include "engines/common/ntfs_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ntfs {

// Builds a FILE record attribute by attribute, then writes its fix-ups.
class RecordBuilder {
public:
    RecordBuilder(std::uint8_t flags = kRecordInUse)
    {
        std::memcpy(rec.data(), "FILE0", 5);
        rec[4] = 0x30;   // fix-up array at 48
        rec[6] = 3;      // array entries
        rec[20] = 56;    // first attribute
        rec[22] = flags;
        at = 56;
    }
    RecordBuilder& standardInformation(std::uint64_t created, std::uint64_t modified, std::uint32_t fileAttributes = 0)
    {
        const std::uint32_t a = begin(0x10, 0x60);
        put16(a + 20, 24);
        put64(a + 24, created);
        put64(a + 32, modified);
        put32(a + 56, fileAttributes);
        return *this;
    }
    RecordBuilder& fileName(const std::u16string& name, std::uint8_t nameSpace, std::uint32_t parent = 5)
    {
        const std::uint32_t length = (90 + 2 * static_cast<std::uint32_t>(name.size()) + 7) & ~7u;
        const std::uint32_t a = begin(0x30, length);
        put16(a + 20, 24);
        put32(a + 24, parent);
        rec[a + 88] = static_cast<std::uint8_t>(name.size());
        rec[a + 89] = nameSpace;
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(a + 90 + 2 * static_cast<std::uint32_t>(i), name[i]);
        return *this;
    }
    RecordBuilder& other(std::uint8_t type, std::uint32_t length = 24)
    {
        begin(type, length);
        return *this;
    }
    RecordBuilder& residentData(std::uint32_t valueLength)
    {
        const std::uint32_t a = begin(0x80, (24 + valueLength + 7) & ~7u);
        put32(a + 16, valueLength);
        put16(a + 20, 24);
        return *this;
    }
    // A non-resident DATA attribute; `runs` are its mapping pairs (one run
    // of 1 cluster at 0x20 when not given).
    RecordBuilder& runData(std::uint16_t flags, std::uint16_t unit, std::uint64_t allocated, std::uint64_t real,
                           std::uint64_t initialized, std::vector<std::uint8_t> runs = {0x11, 0x01, 0x20},
                           std::uint64_t lowestVcn = 0)
    {
        const std::uint32_t a = begin(0x80, (64 + static_cast<std::uint32_t>(runs.size()) + 1 + 7) & ~7u);
        rec[a + 8] = 1;
        put64(a + 16, lowestVcn);
        put16(a + 12, flags);
        put16(a + 32, 64);
        put16(a + 34, unit);
        put64(a + 40, allocated);
        put64(a + 48, real);
        put64(a + 56, initialized);
        std::copy(runs.begin(), runs.end(), rec.begin() + a + 64);
        return *this;
    }
    RecordBuilder& emptyIndexRoot()
    {
        begin(0x90, 88);   // first entry (at +64) has reference 0: only the end entry
        return *this;
    }
    RecordBuilder& attributeList(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries)
    {
        std::vector<ListEntry> withVcns;
        for (const auto& [type, record] : entries)
            withVcns.push_back({type, record, 0});
        return attributeListPieces(withVcns);
    }
    // One attribute-list entry: the attribute's type, the record that holds
    // it and the first VCN of the piece it holds there.
    struct ListEntry {
        std::uint8_t type;
        std::uint32_t record;
        std::uint64_t startVcn;
    };
    RecordBuilder& attributeListPieces(const std::vector<ListEntry>& entries)
    {
        const std::uint32_t length = 24 + 32 * static_cast<std::uint32_t>(entries.size());
        const std::uint32_t a = begin(0x20, length);
        put32(a + 16, 32 * static_cast<std::uint32_t>(entries.size()));
        put16(a + 20, 24);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t e = a + 24 + 32 * static_cast<std::uint32_t>(i);
            rec[e] = entries[i].type;
            put16(e + 4, 32);
            rec[e + 7] = 26;
            put64(e + 8, entries[i].startVcn);
            put32(e + 16, entries[i].record);
        }
        return *this;
    }
    // Makes the record an extension record of base record `base`.
    RecordBuilder& baseRecord(std::uint32_t base)
    {
        put64(0x20, base | (std::uint64_t{1} << 48));
        return *this;
    }
    // An attribute list kept in clusters; `runs` are its mapping pairs.
    RecordBuilder& nonResidentAttributeList(const std::vector<std::uint8_t>& runs)
    {
        const std::uint32_t a = begin(0x20, (64 + static_cast<std::uint32_t>(runs.size()) + 1 + 7) & ~7u);
        rec[a + 8] = 1;
        put16(a + 32, 64);
        std::copy(runs.begin(), runs.end(), rec.begin() + a + 64);
        return *this;
    }
    std::vector<std::uint8_t> finish()
    {
        put32(at, 0xFFFFFFFF);
        // Real last bytes of each sector go to the array; the sequence
        // number takes their place.
        put16(48, 0x0007);
        std::memcpy(rec.data() + 50, rec.data() + 510, 2);
        std::memcpy(rec.data() + 52, rec.data() + 1022, 2);
        put16(510, 0x0007);
        put16(1022, 0x0007);
        return std::vector<std::uint8_t>(rec.begin(), rec.end());
    }
    void poke(std::uint32_t offset, std::uint8_t value) { rec[offset] = value; }

private:
    std::uint32_t begin(std::uint8_t type, std::uint32_t length)
    {
        const std::uint32_t a = at;
        put32(a, type);
        put32(a + 4, length);
        at += length;
        return a;
    }
    void put16(std::uint32_t o, std::uint16_t v) { bytes::putLe16(rec.data() + o, v); }
    void put32(std::uint32_t o, std::uint32_t v) { bytes::putLe32(rec.data() + o, v); }
    void put64(std::uint32_t o, std::uint64_t v) { bytes::putLe64(rec.data() + o, v); }

    std::array<std::uint8_t, 1024> rec{};
    std::uint32_t at = 56;
};

} // namespace ntfs
