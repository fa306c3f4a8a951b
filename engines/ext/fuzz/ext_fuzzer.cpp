// libFuzzer target: the ext reading layer over a whole volume. The superblock
// check and the search for a backup, the group-descriptor reader, inode
// location and acceptance, extent nodes (depth, counts, loops), block maps
// with their indirect blocks, inline data with its extended attribute, and
// the guessed maps of deleted files; then the engine's walk of the folder
// tree (linear, hashed and inline folders) and, when it finds nothing, the
// block scan; the directory-block parsers (entries, blocks of entries only,
// their checksums, name hashes), the FAT entry decoder and the
// NTFS data-size reader on the raw input. The input is a sparse volume (see
// engines/common/fuzz/memory_volume.h); seeds are small volumes made by
// mke2fs -d (scripts/test).
#include "core/drive_records.h"
#include "engines/common/fuzz/memory_volume.h"
#include "engines/ext/ext_directory.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/ext/ext_volume.h"
#include "engines/common/foreign_fat.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzvolume::SparseSource& source = fuzzvolume::sparseSource();
    source.view(data, size);
    fuzzvolume::presentVolume(source.sectorCount(), kFsRaw, kFamilyExt);

    // The directory-block parsers on the raw bytes.
    {
        std::vector<ext::DirEntry> entries;
        ext::ParseDirectoryEntries(data, size, size > 0 ? data[0] % 16 : 0, 0xFFFFFFFFu, entries);
        (void)ext::LinearEntriesStart(data, size);
        (void)ext::BeginsWithDotEntry(data, size);
        (void)ext::ParseDxRoot(data, size);
        (void)ext::IsEntryBlock(data, size, 0xFFFFFFFFu);
        (void)ext::DirectoryBlockChecksum(data, size);
        const std::uint32_t seed[4] = {size > 4 ? data[1] * 0x01010101u : 0, 0, 0, 0};
        for (std::uint8_t version = 0; version < 7; ++version)
            (void)ext::NameHash(version, reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 255), seed);
        const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<std::size_t>(size, 4096)));
        ext::ParseInlineDirectory(bytes, 0xFFFFFFFFu, entries);
        for (const ext::DirEntry& e : entries)
            (void)ext::DecodeEntryName(e.name);
        // The walk's form: one listing with its names in one buffer, each
        // name decoded into one reused text.
        ext::DirListing listing;
        ext::ParseDirectoryEntries(data, size, size > 0 ? data[0] % 16 : 0, 0xFFFFFFFFu, listing);
        ext::ParseInlineDirectory(bytes, 0xFFFFFFFFu, listing);
        QString name;
        for (const ext::DirListing::Entry& e : listing.entries)
            ext::DecodeEntryNameInto(listing.name(e), e.nameLength, name);
    }

    // FAT entries and NTFS records of an earlier volume, as the block scan
    // meets them.
    {
        foreign_fat::Context context;
        context.read = [](std::uint64_t, std::uint32_t, std::uint8_t*) { return false; };
        context.report = [](FoundEntryRecord&, const QString&) {};
        context.volumeSectorCount = 1u << 20;
        std::uint32_t nextId = 1;
        foreign_fat::Lister lister(context, nextId);
        lister.sectorsPerCluster = 4;
        const std::size_t dirBytes = std::min<std::size_t>(size, 4096);
        for (std::size_t at = 0; at + 32 <= dirBytes; at += 32) {
            FoundEntryRecord record;
            QString name;
            (void)lister.DecodeEntry(data, dirBytes, at, record, name, 0, 100);
        }
        if (size >= 1024) {
            std::uint64_t initialised = 0;
            (void)foreign_ntfs::RecordDataSize(data, 1u << 20, &initialised);
        }
    }

    ExtVolume volume;
    ExtSource s;
    s.driveNumber = 0;
    s.sectorCount = source.sectorCount();
    // A second superblock place, as the lost-volume search records one.
    s.alternativeSuperblockSector = size > 8 ? data[4] * 2u : 0;
    volume.AttachSource(s);
    ExtSearchHooks hooks;
    hooks.stop = [] { return false; };
    if (volume.ReadExtSuperblock(hooks)) {
        volume.ComputeGeometry();
        if (volume.ReadGroupDescriptors() != 0) {
            const std::uint32_t last = std::min<std::uint32_t>(volume.inodeCount(), 192);
            for (std::uint32_t n = 1; n <= last; ++n) {
                const std::optional<ext::Inode> inode = volume.ReadInode(n);
                const ExtFileMap map = volume.GetFileExtents(n);
                if (inode && !inode->hasInlineData() && n % 16 == 0) {
                    // The guessed map of a deleted file at the inode's first block.
                    const std::uint64_t start = map.runs.empty() ? inode->block(0) : map.runs.front().startBlock;
                    (void)volume.GetBlockMapRuns(inode->size(), start);
                }
            }
        }
    }
    {
        // The walk, without a sink: every entry goes through the reporting
        // rule and the readers of all three folder forms.
        LinuxFileSys engine;
        engine.volume().AttachSource(s);
        engine.QuickScan();
    }
    fuzzvolume::releaseVolume();
    return 0;
}
