// The body of the seed makers of the sector-record fuzzers: `TOOL IMAGE OUT`
// runs `walk` over a disk image and writes every sector it read as one seed.
#pragma once

#include "core/fuzz/sector_records.h"

#include "platform/block_device.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

namespace fuzzing {

// With `needReads`, a walk that read nothing is an error (the image is not
// of the kind the fuzzer is for).
inline int recordSeed(int argc, char** argv, const char* tool, const std::function<void(const SectorReader&)>& walk,
                      bool needReads)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IMAGE OUT\n", tool);
        return 2;
    }
    platform::BlockSourcePtr image = platform::openReadOnlyFile(QString::fromLocal8Bit(argv[1]));
    if (!image) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    SectorMap seen;
    const SectorReader recording = [&](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        if (sector >= kFailingSector || !image->readAt(sector * 512, buffer, bytes))
            return false;
        for (std::uint32_t done = 0; done < bytes; done += 512)
            std::memcpy(seen[sector + done / 512].data(), static_cast<const std::uint8_t*>(buffer) + done, 512);
        return true;
    };
    walk(recording);
    if (needReads && seen.empty()) {
        std::fprintf(stderr, "%s: nothing read from %s\n", tool, argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    const std::string bytes = encodeRecords(seen);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}

} // namespace fuzzing
