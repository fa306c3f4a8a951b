// Fuzzes the probing and scoring of a candidate layout and both listings on a
// virtual volume backed by fuzzed sectors (the sparse-disk format of
// core/fuzz/sector_records.h: sectors without a record read as zeros, those
// from kFailingSector on cannot be read).
#include "core/fuzz/sector_records.h"
#include "raid/raid_probe.h"

namespace {

class MapVolumeReader final : public RaidVolumeReader {
public:
    explicit MapVolumeReader(const fuzzing::SectorMap& sectors) : m_read(fuzzing::mapReader(sectors)) {}
    bool ReadRaidVolume(std::uint64_t sector, void* buffer, std::uint64_t bytes) override
    {
        if (bytes > UINT32_MAX || bytes % 512 != 0) {
            std::memset(buffer, 0, static_cast<std::size_t>(bytes));
            return false;
        }
        return m_read(sector, buffer, static_cast<std::uint32_t>(bytes));
    }

private:
    SectorReader m_read;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::SectorMap sectors = fuzzing::parseRecords(data, size);
    MapVolumeReader reader(sectors);
    VirtualRaidVolume raid;
    RaidVolumeProbe probe(raid, reader);
    (void)probe.ProbeRaidCandidate();
    raid.foundVolumes.clear();
    if (!probe.ListGptVolumesGiven())
        probe.ListMbrVolumesGiven();
    (void)probe.ScoreRaidVolumes();
    return 0;
}
