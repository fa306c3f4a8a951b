// MacFileSys: the carved files of a deep scan under "Raw Data", and reading
// a found file's data fork back.
#include "engines/hfs/catalog_records.h"
#include "engines/hfs/mac_file_sys.h"

#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kFilesPerTypeFolder = 2500;
// Bytes handed to the writer at a time.
constexpr std::uint64_t kStreamChunk = 1024 * 1024;

} // namespace

void MacFileSys::AddRawDataEntry()
{
    if (CarvedFiles.empty())
        return;
    ScanState& scan = GlobalAppInstance().scan;
    const auto raw = static_cast<std::uint32_t>(scan.NextSyntheticFolderId);
    std::int64_t next = static_cast<std::int64_t>(scan.NextSyntheticFolderId) - 1;
    const auto folderEntry = [this](std::uint32_t id, std::uint32_t parent, const QString& name) {
        FoundEntryRecord r;
        r.flags = kEntryCarved;
        r.parentId = parent;
        r.id = id;
        r.startLocation = id;
        r.attributes = kAttrFolder;
        r.fsCode = kEntryHfs;
        ReportEntry(r, name, 0);
    };
    folderEntry(raw, ReservedFolderId::kRootHfs, trEngine("Raw Data"));
    for (const CarvedFile& c : CarvedFiles) {
        if (StopRequested())
            break;
        // The first folder of this type with room takes the file; full
        // ones move the name on to "<type>1", "<type>2" ...
        QString candidate = c.shortName;
        std::uint32_t index = 0;
        RawTypeFolder* folder = nullptr;
        for (RawTypeFolder& f : RawTypeFolders) {
            if (f.name != candidate)
                continue;
            if (f.fileCount < kFilesPerTypeFolder) {
                folder = &f;
                break;
            }
            candidate = c.shortName + QString::number(++index);
        }
        if (folder) {
            ++folder->fileCount;
        } else {
            RawTypeFolders.push_back({candidate, raw, static_cast<std::uint32_t>(next), 1});
            folder = &RawTypeFolders.back();
            --next;
            folderEntry(folder->id, raw, candidate);
        }
        FoundEntryRecord r;
        r.flags = kEntryCarved;
        r.attributes = kAttrFile;
        r.parentId = folder->id;
        r.startLocation = c.startSector;
        r.size = c.size;
        r.createTime = (static_cast<std::uint64_t>(c.timeHigh) << 32) | c.timeLow;
        r.cameraCode = c.cameraCode;
        if (c.cameraFlag)
            r.kindBits |= 0x40;
        r.fsCode = kEntryHfs;
        if (c.region.offset || c.region.length || c.region.offset2 || c.region.length2) {
            r.extraKind = kExtraPreviewRegion;
            r.previewRegion = std::make_shared<const PreviewRegion>(c.region);
        }
        r.id = static_cast<std::uint32_t>(next--);
        const QString name = c.fullName ? c.fullName->left(255)
                                        : QString::number(c.startSector) + u'.' + c.shortName;
        ReportEntry(r, name, 0);
    }
    CarvedFiles.clear();
    CarvedFiles.shrink_to_fit();
    scan.NextSyntheticFolderId = static_cast<std::int32_t>(next);
}

FileDataStatus MacFileSys::StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write)
{
    FileDataStatus status;
    if (entry.isFolder())
        return status;
    // Runs of absolute sectors, in file order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    if (entry.flags & kEntryCarved) {
        runs.emplace_back(entry.startLocation, (entry.size + kSector - 1) / kSector);
    } else {
        if (!entry.hfsForkBlock || SectorsPerBlock == 0)
            return status;
        const HfsForkBlock& fork = *entry.hfsForkBlock;
        const int listed = IsClassic() ? 3 : 8;
        hfs::ExtentList extents;
        std::uint64_t blocks = 0;
        for (int k = 0; k < listed; ++k) {
            const std::uint32_t start = hfs::ForkStartBlock(fork, 0, k);
            const std::uint32_t count = hfs::ForkBlockCount(fork, 0, k);
            if (count == 0 || (!IsClassic() && start == 0))
                break;
            extents.push_back({start, count});
            blocks += count;
        }
        // Extents beyond the record's own are in the extents-overflow tree.
        if (blocks * BlockSize < entry.size && extents.size() == static_cast<std::size_t>(listed)) {
            hfs::ExtentList more;
            if (IsClassic())
                more = SearchExtentsFile(entry.id, hfs::kDataFork);
            else
                SearchExtentsNode(entry.id, hfs::kDataFork, 0, more);
            extents.insert(extents.end(), more.begin(), more.end());
        }
        for (const hfs::BlockExtent& e : extents)
            runs.emplace_back(BlockSector(e.startBlock), static_cast<std::uint64_t>(e.blockCount) * SectorsPerBlock);
    }
    status.found = true;
    std::uint64_t left = entry.size;
    std::vector<std::uint8_t> buffer(kStreamChunk);
    for (const auto& [first, sectors] : runs) {
        for (std::uint64_t at = 0; at < sectors && left > 0;) {
            if (StopRequested()) {
                status.aborted = true;
                return status;
            }
            const std::uint64_t n = std::min<std::uint64_t>({kStreamChunk / kSector, sectors - at,
                                                             (left + kSector - 1) / kSector});
            const std::uint64_t bytes = std::min<std::uint64_t>(n * kSector, left);
            if (!ReadAbsoluteSectors(first + at, static_cast<std::uint32_t>(n), buffer.data())) {
                ++status.failedReads;
                status.failedBytes += bytes;
            }
            if (!write(buffer.data(), static_cast<std::size_t>(bytes))) {
                status.aborted = true;
                return status;
            }
            status.bytes += bytes;
            left -= bytes;
            at += n;
        }
    }
    status.missingRuns = left > 0;
    return status;
}
