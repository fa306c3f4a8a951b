// Fuzzes the disk-image trailer reader. The input is an 8-byte little-endian
// count of data bytes in front of the tail, then the tail itself (the last
// bytes of the file, at most a volume record and the fixed block). A trailer
// that is accepted is written again and must read back as the same kind.
#include "core/byte_order.h"
#include "core/image_trailer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    const std::uint64_t front = bytes::le64(data) & ((1ull << 50) - 1);
    const QByteArray tail(reinterpret_cast<const char*>(data + 8),
                          static_cast<qsizetype>(std::min<std::size_t>(size - 8, kImageTailMax)));
    const ImageTrailerRead r = DecodeImageTrailer(tail, front + static_cast<std::uint64_t>(tail.size()));
    if (r.status != ImageTrailerStatus::Accepted)
        return 0;
    const QByteArray again = r.trailer.encode();
    const ImageTrailerRead back = DecodeImageTrailer(again, static_cast<std::uint64_t>(again.size()));
    if (back.status != ImageTrailerStatus::Accepted || back.trailer.kind != r.trailer.kind
        || back.trailer.createdText != r.trailer.createdText)
        std::abort();
    return 0;
}
