// Fuzzes the MFT record library, the run-list decoders and LZNT1. The input
// is one 1024-byte record followed by free bytes: the record goes through
// every record operation, its bytes at fuzzer-chosen positions through the
// run-list decoders, and the rest through the LZNT1 decoder.
#include "engines/ntfs/ntfs_engine.h"

#include <array>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint8_t, 1024> record{};
    std::memcpy(record.data(), data, std::min<std::size_t>(size, record.size()));
    const std::uint8_t* rest = size > 1024 ? data + 1024 : nullptr;
    const std::size_t restSize = size > 1024 ? size - 1024 : 0;

    auto copy = record;
    ntfs::MftDataLocation loc;
    bool list = false;
    ntfs::LocateDataAttribute(copy.data(), loc, list);
    ntfs::LocateIndexAttribute(copy.data(), loc, list);
    ntfs::GetRecordFileName(copy.data());
    ntfs::GetRecordLongFileName(copy.data());
    ntfs::GetParentRecordNumber(copy.data());
    ntfs::GetStandardTimes(copy.data());
    ntfs::DataAttributeNote note;
    ntfs::GetDataSize(copy.data(), true, ~0ull, &note);
    ntfs::GetDataLength(copy.data(), ~0ull);
    ntfs::GetAttributeListRecords(copy.data());
    // The resident value as the readers copy it: every byte it names lies
    // in the record (the sanitizer sees a read past it).
    for (std::uint32_t at : {static_cast<std::uint32_t>(loc.offset), static_cast<std::uint32_t>(copy[1020] | (copy[1021] << 8))}) {
        const ntfs::ResidentValue value = ntfs::ResidentValueOf(copy.data(), at);
        std::vector<std::uint8_t> taken(copy.data() + value.offset, copy.data() + value.offset + value.length);
        if (value.offset + value.length > copy.size())
            __builtin_trap();
    }

    // Run lists from the located position and from one the input picks.
    std::vector<std::uint16_t> positions{loc.offset, static_cast<std::uint16_t>(copy[1022] | (copy[1023] << 8))};
    for (std::uint16_t at : positions) {
        std::vector<DataRunEntry> runs;
        std::uint16_t pos = at;
        DecodeRunList(copy.data(), pos, runs, false, 8);
        std::vector<CompressedRunEntry> packed;
        pos = at;
        DecodeCompressedRunList(copy.data(), pos, packed, false, 8);
        std::uint32_t first = 0;
        pos = at;
        SumDataRuns(copy.data(), pos, first);
        std::uint64_t second = 0;
        for (std::uint32_t r : {0u, 1u, 7u, 100u, 0xFFFFFFFFu})
            NTFileSys::RecordToSector(runs, 1, ~0ull, r, second);
        std::vector<ClusterRange> ranges;
        for (const ClusterExtent& e : resolveExtents(runs))
            ranges.push_back({static_cast<std::uint32_t>(e.lcn), e.length});
        BuildCarvedClusterList(first, 1 << 20, 8, ranges, 1 << 24);
    }

    // The record as the base record of a file whose attribute list is the
    // free bytes, with the record that follows in the input as its
    // extension record: the functions over a file's records, and its data
    // runs joined by VCN.
    ntfs::AttributesOf(copy.data());
    ntfs::IsExtensionRecord(copy.data());
    ntfs::FindAttributeList(copy.data());
    {
        NtfsFileRecords file;
        file.records.push_back(copy);
        file.numbers.push_back(ntfs::BaseRecordOf(copy.data()));
        if (restSize >= 1024) {
            std::array<std::uint8_t, 1024> extension{};
            std::memcpy(extension.data(), rest, extension.size());
            ntfs::ApplyFixup(extension.data());
            file.records.push_back(extension);
            file.numbers.push_back(1);
        }
        if (rest) {
            file.hasList = true;
            file.list = ntfs::ParseAttributeList(rest, static_cast<std::uint32_t>(restSize));
            if (!file.list.empty())
                file.missing.push_back(file.list.back().record);
        }
        const std::vector<const std::uint8_t*> view = file.view();
        ntfs::FileNamesOf(view);
        ntfs::FileTimesOf(view);
        ntfs::IndexRootOf(view);
        file.lost(true, true);
        static NTFileSys reader;
        reader.SetVolumeGeometry(0, (1u << 20) - 1, 1u << 20, 8);
        for (const std::uint8_t type : {ntfs::kData, ntfs::kIndexAllocation}) {
            const std::vector<ntfs::StreamPiece> pieces = ntfs::StreamPiecesOf(view, type);
            for (const ntfs::StreamPiece& piece : pieces)
                ntfs::AttributeNamed(view[piece.record], piece.attribute, u"$I30");
            std::vector<DataRunEntry> runs;
            std::vector<CompressedRunEntry> packed;
            std::vector<std::pair<std::uint64_t, std::uint64_t>> lost;
            reader.JoinStreamRuns(file, pieces, type, runs, &lost, &packed);
        }
    }

    if (rest) {
        ntfs::ParseAttributeListData(rest, static_cast<std::uint32_t>(restSize));
        static std::vector<std::uint8_t> out(64 * 1024);
        DecodeLznt1(out.data(), static_cast<std::uint32_t>(out.size()), rest, static_cast<std::uint32_t>(restSize));
    }
    return 0;
}
