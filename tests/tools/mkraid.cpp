// mkraid: a test-support program that stripes a flat image into the member
// image files of a RAID 0, 5 or 6 array, so that the RAID reader can be
// checked against an array whose layout it did not make.
//
//   mkraid --level 0|5|6 --members N --block-sectors B | --block-kib K
//          [--order left-sync|left-async|right-sync|right-async] [--repeat R]
//          [--start SECTOR] [--missing I[,J]] FLAT PREFIX
//
// Writes PREFIX0 .. PREFIX<N-1>: SECTOR sectors of filler (0xA5, so that a
// reader that ignores the start reads wrong bytes), then one block per row.
// The flat image is padded with zeros to whole rows. Members named by
// --missing are not written.
//
// Placement is computed from closed-form rules per row, independently of the
// program's layout tables: with k data blocks per row (n, n - 1, n - 2), row
// i of the array is group g = (i mod (R * n)) div R of its cycle.
//   RAID 5: parity on member n - 1 - g (left orders) or g (right orders).
//   RAID 6: Q on member n - 1 - g (left) or g (right), P on the member
//           before Q (cyclically).
//   Data block j of the row (0 .. k - 1): synchronous orders put it on the
//   j-th member after the last parity member, cyclically; asynchronous
//   orders on the j-th member that holds no parity, in member order; RAID 0
//   on member j.
//   P is the XOR of the row's data blocks, Q the sum of 2^j * D_j in GF(2^8)
//   with the polynomial 0x11D (products by shift and reduce, not by tables
//   of logarithms).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: mkraid --level 0|5|6 --members N (--block-sectors B | --block-kib K)\n"
               "              [--order left-sync|left-async|right-sync|right-async] [--repeat R]\n"
               "              [--start SECTOR] [--missing I[,J]] FLAT PREFIX\n",
               stderr);
    return 2;
}

bool number(const char* text, unsigned long long& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && *end == 0;
}

std::uint8_t shiftMultiply(std::uint8_t a, std::uint8_t b)
{
    unsigned product = 0;
    unsigned x = a;
    for (unsigned y = b; y; y >>= 1) {
        if (y & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    return static_cast<std::uint8_t>(product);
}

} // namespace

int main(int argc, char** argv)
{
    int level = -1;
    long long members = 0;
    unsigned long long blockSectors = 0;
    unsigned long long repeat = 1;
    unsigned long long start = 0;
    int order = -1;
    std::set<long long> missing;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long v = 0;
        if (a == "--level" && number(value, v) && (v == 0 || v == 5 || v == 6)) {
            level = static_cast<int>(v);
        } else if (a == "--members" && number(value, v) && v >= 2 && v <= 128) {
            members = static_cast<long long>(v);
        } else if (a == "--block-sectors" && number(value, v) && v > 0 && v <= 262144) {
            blockSectors = v;
        } else if (a == "--block-kib" && number(value, v) && v > 0 && v <= 131072) {
            blockSectors = v * 2;
        } else if (a == "--repeat" && number(value, v) && v >= 1 && v <= 32) {
            repeat = v;
        } else if (a == "--start" && number(value, v) && v < (1ull << 40)) {
            start = v;
        } else if (a == "--order" && value) {
            static const char* names[] = {"left-sync", "left-async", "right-sync", "right-async"};
            for (int o = 0; o < 4; ++o)
                if (std::string(value) == names[o])
                    order = o;
            if (order < 0)
                return usage();
        } else if (a == "--missing" && value) {
            std::string list = value;
            std::size_t at = 0;
            while (at <= list.size()) {
                const std::size_t comma = list.find(',', at);
                const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (!number(item.c_str(), v))
                    return usage();
                missing.insert(static_cast<long long>(v));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
        } else if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        } else {
            return usage();
        }
        ++i;
    }
    const long long parityCount = level == 0 ? 0 : level == 5 ? 1 : 2;
    if (level < 0 || members == 0 || blockSectors == 0 || positional.size() != 2 ||
        (level != 0 && order < 0) || members - parityCount < 1)
        return usage();
    for (long long m : missing)
        if (m < 0 || m >= members)
            return usage();

    std::FILE* flat = std::fopen(positional[0].c_str(), "rb");
    if (!flat) {
        std::fprintf(stderr, "mkraid: cannot open %s\n", positional[0].c_str());
        return 1;
    }
    const long long n = members;
    const long long k = n - parityCount;
    const bool left = order == 0 || order == 1;
    const bool synchronous = order == 0 || order == 2;
    const std::size_t blockBytes = static_cast<std::size_t>(blockSectors) * 512;

    std::vector<std::FILE*> out(static_cast<std::size_t>(n), nullptr);
    std::vector<std::uint8_t> filler(512, 0xA5);
    for (long long m = 0; m < n; ++m) {
        if (missing.count(m))
            continue;
        const std::string path = positional[1] + std::to_string(m);
        out[static_cast<std::size_t>(m)] = std::fopen(path.c_str(), "wb");
        if (!out[static_cast<std::size_t>(m)]) {
            std::fprintf(stderr, "mkraid: cannot create %s\n", path.c_str());
            return 1;
        }
        for (unsigned long long s = 0; s < start; ++s)
            std::fwrite(filler.data(), 1, filler.size(), out[static_cast<std::size_t>(m)]);
    }

    // Q coefficients 2^j as multiplication rows.
    std::vector<std::vector<std::uint8_t>> qRows;
    std::uint8_t coefficient = 1;
    for (long long j = 0; j < k; ++j) {
        std::vector<std::uint8_t> row(256);
        for (unsigned x = 0; x < 256; ++x)
            row[x] = shiftMultiply(coefficient, static_cast<std::uint8_t>(x));
        qRows.push_back(std::move(row));
        coefficient = shiftMultiply(coefficient, 2);
    }

    std::vector<std::uint8_t> data(static_cast<std::size_t>(k) * blockBytes);
    std::vector<std::uint8_t> p(blockBytes);
    std::vector<std::uint8_t> q(blockBytes);
    std::vector<long long> dataMember(static_cast<std::size_t>(k));
    bool failed = false;
    for (unsigned long long rowIndex = 0;; ++rowIndex) {
        const std::size_t got = std::fread(data.data(), 1, data.size(), flat);
        if (got == 0)
            break;
        std::memset(data.data() + got, 0, data.size() - got);

        const long long g = static_cast<long long>((rowIndex % (repeat * static_cast<unsigned long long>(n))) / repeat);
        long long pMember = -1;
        long long qMember = -1;
        if (level == 5) {
            pMember = left ? n - 1 - g : g;
        } else if (level == 6) {
            qMember = left ? n - 1 - g : g;
            pMember = (qMember + n - 1) % n;
        }
        const long long lastParity = level == 6 ? qMember : pMember;
        long long next = 0;
        for (long long j = 0; j < k; ++j) {
            if (level == 0) {
                dataMember[static_cast<std::size_t>(j)] = j;
            } else if (synchronous) {
                dataMember[static_cast<std::size_t>(j)] = (lastParity + 1 + j) % n;
            } else {
                while (next == pMember || next == qMember)
                    ++next;
                dataMember[static_cast<std::size_t>(j)] = next++;
            }
        }

        std::vector<const std::uint8_t*> onMember(static_cast<std::size_t>(n), nullptr);
        for (long long j = 0; j < k; ++j)
            onMember[static_cast<std::size_t>(dataMember[static_cast<std::size_t>(j)])] =
                data.data() + static_cast<std::size_t>(j) * blockBytes;
        if (level != 0) {
            std::memset(p.data(), 0, blockBytes);
            std::memset(q.data(), 0, blockBytes);
            // Plain pointers: the test build compiles this tool unoptimised.
            std::uint8_t* pOut = p.data();
            std::uint8_t* qOut = q.data();
            for (long long j = 0; j < k; ++j) {
                const std::uint8_t* d = data.data() + static_cast<std::size_t>(j) * blockBytes;
                const std::uint8_t* row = qRows[static_cast<std::size_t>(j)].data();
                for (std::size_t b = 0; b < blockBytes; ++b)
                    pOut[b] ^= d[b];
                if (level == 6) {
                    for (std::size_t b = 0; b < blockBytes; ++b)
                        qOut[b] ^= row[d[b]];
                }
            }
            onMember[static_cast<std::size_t>(pMember)] = p.data();
            if (level == 6)
                onMember[static_cast<std::size_t>(qMember)] = q.data();
        }
        for (long long m = 0; m < n; ++m) {
            std::FILE* f = out[static_cast<std::size_t>(m)];
            if (f && std::fwrite(onMember[static_cast<std::size_t>(m)], 1, blockBytes, f) != blockBytes)
                failed = true;
        }
        if (got < data.size())
            break;
    }
    std::fclose(flat);
    for (std::FILE* f : out)
        if (f && std::fclose(f) != 0)
            failed = true;
    if (failed) {
        std::fputs("mkraid: write failed\n", stderr);
        return 1;
    }
    return 0;
}
