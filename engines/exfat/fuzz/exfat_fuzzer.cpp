// Fuzzes the exFAT boot-sector parser and the entry-set parser. The input is
// one 512-byte boot sector followed by directory bytes: the sector goes
// through the geometry and acceptance tests, the rest through the entry-set
// parser at every 16-byte step, as a folder walk meets it.
#include "engines/exfat/exfat_engine.h"

#include <array>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CexFAT* engine = new CexFAT;
    std::array<std::uint8_t, 512> boot{};
    std::memcpy(boot.data(), data, std::min<std::size_t>(size, boot.size()));
    engine->SetVolumePlace(0, engine->volumeEndSector(), engine->volumeSectorCount());
    if (engine->AcceptBootSector(boot.data())) {
        // The geometry of an accepted sector addresses every cluster in 64 bits.
        const std::uint64_t last = engine->ClusterToSector(engine->ClusterCount + 1);
        if (last < engine->ClusterHeapStart())
            __builtin_trap();
        (void)engine->GetFileClusters(2, std::uint64_t{1} << 20, true);
    }

    const std::vector<std::uint8_t> dir(data + std::min<std::size_t>(size, 512), data + size);
    FoundEntryRecord record;
    QString name;
    ExFatEntrySet set;
    for (std::size_t at = 0; at + 32 <= dir.size(); at += 16) {
        if (ParseExFatEntrySet(dir.data(), dir.size(), at, record, name, set)) {
            if (name.isEmpty() || name.size() > 255 || set.slots < 2 || at + set.slots * 32 > dir.size())
                __builtin_trap();
        }
    }
    return 0;
}
