// Fuzzes the three boot-sector recognisers and the deep search's evidence:
// the $MFT record steps, the ext superblock recogniser and the grouping of
// FAT directory clusters. The input is a small source: its first sector is
// offered as a boot sector (as the first half of a file record, and as an
// ext superblock) at a position the input picks, and every read the
// recognisers make is served from the input (a window of chunk-sized reads
// at an offset), zeros beyond it. The window's first bytes also give a few
// directory-cluster candidates.
#include "lostpartition/deep_recognisers.h"
#include "lostpartition/volume_recognisers.h"

#include <array>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 520)
        return 0;
    std::array<std::uint8_t, 512> sector{};
    std::memcpy(sector.data(), data, 512);
    std::uint64_t position = 0;
    std::memcpy(&position, data + 512, 8);
    position %= (1ull << 40);
    const std::uint8_t* rest = data + 520;
    const std::size_t restSize = size - 520;
    const std::uint64_t window = position > 64 ? position - 64 : 0;

    lostpartition::SearchTarget target;
    target.driveId = 0x80;
    target.sourceSectors = 1ull << 41;
    target.diskSectors = 1ull << 41;
    auto read = [&](std::uint64_t at, std::uint8_t* buffer, std::uint32_t count) {
        std::memset(buffer, 0, std::size_t{count} * 512);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t s = at + i;
            if (s < window)
                continue;
            const std::uint64_t byte = (s - window) * 512;
            if (byte >= restSize)
                continue;
            std::memcpy(buffer + std::size_t{i} * 512, rest + byte, std::min<std::uint64_t>(512, restSize - byte));
        }
        return (at & 0xFF) != 0xFF;   // some reads fail
    };
    lostpartition::VolumeRecognisers r(target, read, nullptr);
    std::uint64_t skip = 0;
    r.RecogniseNtfsBootSector(sector.data(), position, kLostVolumeQuick, &skip);
    r.RecogniseExfatBootSector(sector.data(), position, kLostVolumeQuick, &skip);
    r.RecogniseFatBootSector(sector.data(), position, kLostVolumeQuick, &skip);
    r.RecogniseBootSector(sector.data(), position, kImageLostVolumeQuick, nullptr);
    r.IsVolumeListed(sector[0], position);

    // The deep evidence. A file record: the sector and the one after it.
    std::array<std::uint8_t, 1024> record{};
    std::memcpy(record.data(), sector.data(), 512);
    read(position + 1, record.data() + 512, 1);
    namespace mft = lostpartition::mft;
    const lostpartition::MftDataPlace place = mft::LocateMftData(record.data());
    mft::SumMftRuns(record.data(), place.runList);
    mft::GetDataAllocatedSize(record.data());
    std::vector<lostpartition::MftRun> runs;
    mft::AppendMftRuns(record.data(), place.runList, 8, runs);
    std::uint64_t half1 = 0;
    std::uint64_t half2 = 0;
    mft::MapMftRecord(runs, 8, sector[1], half1, half2);
    mft::ParseAttributeListBlock(rest, static_cast<std::uint32_t>(std::min<std::size_t>(restSize, 4096)));

    std::uint32_t counter = 0;
    lostpartition::DeepRecognisers::Callbacks callbacks;
    callbacks.stopped = [] { return false; };
    lostpartition::DeepRecognisers deep(r, counter, QStringLiteral("Adv Vol "), QStringLiteral("Std Vol "),
                                        callbacks);
    deep.ExamineMftEvidence(record.data(), position, kLostVolumeDeep);
    std::uint64_t count = 0;
    if (position >= 2)
        deep.RecogniseExtSuperblock(sector.data(), position - 2, kLostVolumeDeep, &count);
    // Up to 16 candidates from the window's first bytes: a sector offset
    // from the window (u16) and a cluster (u16) each.
    std::vector<lostpartition::DirectoryClusterCandidate> candidates;
    for (std::size_t i = 0; i + 4 <= restSize && candidates.size() < 16; i += 4)
        candidates.push_back({window + (rest[i] | (rest[i + 1] << 8)),
                              static_cast<std::uint32_t>(rest[i + 2] | (rest[i + 3] << 8)), 0});
    deep.GroupAndVerify(candidates, kLostVolumeDeep);
    return 0;
}
