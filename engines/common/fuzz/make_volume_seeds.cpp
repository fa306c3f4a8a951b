// Seeds for the volume fuzz targets, made from volume images.
//
//   make_volume_seeds --sparse IMAGE SEED
//       The sparse-volume seed of the whole-volume targets (see SparseSource
//       in memory_volume.h): the sector count, then each sector that is
//       neither all zeros nor all 0xFF (mkntfs fills $LogFile with 0xFF; the
//       targets read every left-out sector as zeros).
//   make_volume_seeds --indx IMAGE DIR
//       One seed of the INDX-record target per 4096-byte INDX record of an
//       NTFS image (at any 512-byte boundary): the size byte 3, then the record.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void putLe32(std::FILE* f, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

bool allOf(const unsigned char* p, std::size_t n, unsigned char value)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != value)
            return false;
    return true;
}

} // namespace

int indxSeeds(const char* image, const std::string& dir)
{
    std::FILE* in = std::fopen(image, "rb");
    if (!in) {
        std::perror(image);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    std::fclose(in);
    int written = 0;
    for (std::size_t at = 0; at + 4096 <= data.size(); at += 512) {
        if (std::memcmp(data.data() + at, "INDX", 4) != 0)
            continue;
        const std::string name = dir + "/indx-" + std::to_string(at / 512) + ".seed";
        std::FILE* out = std::fopen(name.c_str(), "wb");
        if (!out) {
            std::perror(name.c_str());
            return 1;
        }
        std::fputc(3, out);
        std::fwrite(data.data() + at, 1, 4096, out);
        if (std::fclose(out) != 0)
            return 1;
        ++written;
    }
    if (written == 0) {
        std::fprintf(stderr, "make_volume_seeds: no INDX record in %s\n", image);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "--sparse") != 0 && std::strcmp(argv[1], "--indx") != 0)) {
        std::fputs("usage: make_volume_seeds --sparse IMAGE SEED\n"
                   "       make_volume_seeds --indx IMAGE DIR\n", stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--indx") == 0)
        return indxSeeds(argv[2], argv[3]);
    std::FILE* in = std::fopen(argv[2], "rb");
    if (!in) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<unsigned char> sector(512);
    std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> kept;
    std::uint32_t count = 0;
    while (std::fread(sector.data(), 1, sector.size(), in) == sector.size()) {
        if (!allOf(sector.data(), sector.size(), 0) && !allOf(sector.data(), sector.size(), 0xFF))
            kept.emplace_back(count, sector);
        ++count;
    }
    std::fclose(in);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    putLe32(out, count);
    for (const auto& [number, bytes] : kept) {
        putLe32(out, number);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
