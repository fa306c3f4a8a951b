// make_mac_volumes_seed IMAGE OUT: lists the Mac volumes of a disk image and
// writes every sector the listing read as a seed of the Mac-volume fuzzer.
#include "core/fuzz/sector_records.h"

#include "platform/block_device.h"

#include <QString>
#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_mac_volumes_seed IMAGE OUT\n");
        return 2;
    }
    platform::BlockSourcePtr image = platform::openReadOnlyFile(QString::fromLocal8Bit(argv[1]));
    if (!image) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    fuzzing::SectorMap seen;
    const SectorReader recording = [&](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        if (sector >= fuzzing::kFailingSector || !image->readAt(sector * 512, buffer, bytes))
            return false;
        for (std::uint32_t done = 0; done < bytes; done += 512)
            std::memcpy(seen[sector + done / 512].data(), static_cast<const std::uint8_t*>(buffer) + done, 512);
        return true;
    };
    fuzzing::listMacVolumes(recording);
    if (seen.empty()) {
        std::fprintf(stderr, "make_mac_volumes_seed: nothing read from %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    const std::string bytes = fuzzing::encodeRecords(seen);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
