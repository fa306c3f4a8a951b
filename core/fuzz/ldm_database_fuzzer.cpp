// Fuzzes the dynamic-disk parsers and searches. The input is a PRIVHEAD
// sector (512 bytes) followed by database bytes: the sector goes to the
// PRIVHEAD parser, the rest to the record parser, whose records are then
// matched into volumes at levels 0 and 5. The whole input is also a small
// disk for the PRIVHEAD and first-record searches.
#include "core/ldm_discovery.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace {

class MemoryDisk final : public platform::BlockSource {
public:
    MemoryDisk(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t bytes, platform::ReadError* error) override
    {
        if (offset > m_size || bytes > m_size - offset) {
            std::memset(buffer, 0, bytes);
            if (error)
                *error = platform::ReadError::BeyondEnd;
            return false;
        }
        std::memcpy(buffer, m_data + offset, bytes);
        return true;
    }
    std::uint64_t sizeBytes() const override { return m_size; }
    QString path() const override { return QStringLiteral("fuzz"); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t sector[512] = {};
    std::memcpy(sector, data, std::min<std::size_t>(size, sizeof sector));
    LdmDiskInfo info;
    ParsePrivhead(sector, size, info);

    LdmDatabaseRecords records;
    if (size > sizeof sector)
        ParseLdmDatabase(data + sizeof sector, size - sizeof sector, records);
    for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{5}}) {
        VirtualRaidVolume raid;
        raid.level = level;
        raid.memberCount = static_cast<std::int32_t>(records.disks.size());
        raid.ldmComponentRecords = records.components;
        raid.ldmPartitionRecords = records.partitions;
        raid.ldmDiskRecords = records.disks;
        raid.ldmVolumeRecords = records.volumes;
        for (std::size_t k = 0; k < raid.ldmDiskRecords.size(); ++k)
            raid.ldmDiskRecords[k].diskNumber = static_cast<std::int32_t>(k);
        MatchLdmRaidVolumes(raid);
    }

    MemoryDisk disk(data, size);
    for (const int gpt : {0, 1}) {
        VirtualRaidVolume raid;
        LdmDiskInfo found;
        if (FindPrivhead(disk, gpt, found)) {
            found.gpt = gpt;
            raid.ldmDisks.push_back(found);
            std::uint64_t position = 0;
            FindFirstVblk(raid, 0, disk, position);
        }
    }
    return 0;
}
