// MacFileSys: taking a saved scan's source and geometry back.
#include "engines/hfs/mac_file_sys.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/hfs_headers.h"
#include "core/limits.h"
#include "engines/common/saved_source.h"

#include <cstring>

namespace {

// Offsets in a saved scan's header (the HFS form); numbers are stored
// little-endian.
constexpr int kHdrVolumeCode = 0;
constexpr int kHdrNtfsRecordCount = 52;
constexpr int kHdrNtfsSpc = 60;          // u16
constexpr int kHdrImageSource = 63;
constexpr int kHdrVolumeStart = 64;
constexpr int kHdrVolumeSectors = 80;
constexpr int kHdrFatSpc = 17;
constexpr int kHdrExtentsRootSector = 1015;
constexpr int kHdrScanKind = 1039;
constexpr int kHdrExtentsExtentCount = 1040;
constexpr int kHdrSectorsPerBlock = 1044;   // u16
// Five u32 fill 1046 to 1065, so the header sector follows directly at 1066. The catalog tree at
// 1070 has the same layout.
constexpr int kHdrExtentsTree = 1046;       // root, first, last, bLink, total (u32 each)
constexpr int kHdrExtentsHeaderSector = 1066;
constexpr int kHdrCatalogTree = 1070;
constexpr int kHdrCatalogHeaderSector = 1090;
// Node size, maximum key length and header record count of the extents tree, then the same three
// for the catalog tree from +6.
constexpr int kHdrNodeValues = 1094;        // six u16
constexpr int kHdrSavedExtentCounts = 1106;
constexpr int kHdrVolumeHeader = 1122;
constexpr int kHdrMasterDirectoryBlock = 1634;
// The master directory block is copied last, from 1634. This minimum guarantees 1796 - 1634 = 162
// bytes for it, so the array that receives it must not be longer.
constexpr int kHeaderMinBytes = 1796;
// Bytes kept for the loader: +4 (8 bytes), +12 (4), +18, +19, +20 (4), +1031 (8), +1035 is inside.
constexpr int kSavedValueRanges[][2] = {{4, 8}, {12, 4}, {18, 1}, {19, 1}, {20, 4}, {1031, 8}};

} // namespace

// Fills the engine's fields straight from the header and checks them afterwards. A header that is
// too short changes nothing. Unusable geometry returns false with the block and node sizes zeroed,
// while a source that is not found returns false with the geometry kept and a hint emitted.
bool MacFileSys::RestoreScanSource(QByteArray& header)
{
    if (header.size() < kHeaderMinBytes)
        return false;
    GlobalApp& app = GlobalAppInstance();
    const auto* h = reinterpret_cast<const std::uint8_t*>(header.constData());
    VolumeCode = h[kHdrVolumeCode];
    DriveNumber = h[saved_header::kDrive];
    NtfsRecordCount = bytes::le32(h + kHdrNtfsRecordCount);
    NtfsSectorsPerCluster = bytes::le16(h + kHdrNtfsSpc);
    ImageSource = h[kHdrImageSource] ? 1 : 0;
    VolumeStartSector = bytes::le64(h + kHdrVolumeStart);
    VolumeSectorCount = bytes::le64(h + kHdrVolumeSectors);
    FatSectorsPerCluster = h[kHdrFatSpc];
    SourceName = bytes::utf16Field(h + saved_header::kSourcePath, 255);
    ExtentsRootSector = bytes::le64(h + kHdrExtentsRootSector);
    // Both flags are cleared first, so a kind other than 1 or 2 leaves neither set.
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 0;
    if (h[kHdrScanKind] == 1)
        app.scan.QuickScanFlag = 1;
    else if (h[kHdrScanKind] == 2)
        app.scan.DeepScanFlag = 1;
    ExtentsExtentCount = bytes::le32(h + kHdrExtentsExtentCount);
    SectorsPerBlock = bytes::le16(h + kHdrSectorsPerBlock);
    ExtentsRootNode = bytes::le32(h + kHdrExtentsTree);
    ExtentsFirstLeaf = bytes::le32(h + kHdrExtentsTree + 4);
    ExtentsLastLeaf = bytes::le32(h + kHdrExtentsTree + 8);
    ExtentsHeaderBackLink = bytes::le32(h + kHdrExtentsTree + 12);
    ExtentsTotalNodes = bytes::le32(h + kHdrExtentsTree + 16);
    ExtentsHeaderSector = bytes::le32(h + kHdrExtentsHeaderSector);
    CatalogRootNode = bytes::le32(h + kHdrCatalogTree);
    CatalogFirstLeaf = bytes::le32(h + kHdrCatalogTree + 4);
    CatalogLastLeaf = bytes::le32(h + kHdrCatalogTree + 8);
    CatalogHeaderBackLink = bytes::le32(h + kHdrCatalogTree + 12);
    CatalogTotalNodes = bytes::le32(h + kHdrCatalogTree + 16);
    CatalogHeaderSector = bytes::le32(h + kHdrCatalogHeaderSector);
    ExtentsNodeSize = bytes::le16(h + kHdrNodeValues);
    ExtentsMaxKeyLength = bytes::le16(h + kHdrNodeValues + 2);
    ExtentsHeaderRecords = bytes::le16(h + kHdrNodeValues + 4);
    CatalogNodeSize = bytes::le16(h + kHdrNodeValues + 6);
    CatalogMaxKeyLength = bytes::le16(h + kHdrNodeValues + 8);
    CatalogHeaderRecords = bytes::le16(h + kHdrNodeValues + 10);
    SavedExtentsExtentCount = bytes::le32(h + kHdrSavedExtentCounts);
    SavedCatalogExtentCount = bytes::le32(h + kHdrSavedExtentCounts + 4);
    std::memcpy(VolumeHeader.data(), h + kHdrVolumeHeader, VolumeHeader.size());
    std::memcpy(MasterDirectoryBlock.data(), h + kHdrMasterDirectoryBlock, MasterDirectoryBlock.size());
    // The ranges are packed end to end, 8 + 4 + 1 + 1 + 4 + 8 = 26 bytes. The byte from header
    // offset 19, for example, lands at index 13.
    std::size_t at = 0;
    for (const auto& [offset, width] : kSavedValueRanges) {
        std::memcpy(SavedScanValues.data() + at, h + offset, static_cast<std::size_t>(width));
        at += static_cast<std::size_t>(width);
    }
    ClearFoundCounters();

    // The saved geometry is held to the rules a volume's own is: a header
    // may be damaged or made up, and every later read trusts it.
    if (!hfs::NodeSizeValid(ExtentsNodeSize))
        ExtentsNodeSize = 0;
    // A rejected node size becomes 0 but does not fail the restore by itself; only the volume code
    // and the block geometry decide `usable`.
    if (!hfs::NodeSizeValid(CatalogNodeSize))
        CatalogNodeSize = 0;
    bool usable = VolumeCode == kFamilyHfsPlus || VolumeCode == kFamilyHfs;
    if (VolumeCode == kFamilyHfs) {
        // The kept master directory block is in host order.
        std::uint32_t blockSize = 0;
        std::uint16_t firstBlock = 0;
        std::memcpy(&blockSize, MasterDirectoryBlock.data() + 20, sizeof blockSize);
        std::memcpy(&firstBlock, MasterDirectoryBlock.data() + 28, sizeof firstBlock);
        BlockSize = blockSize;
        FirstBlockSector = firstBlock;
        // Classic HFS needs only a multiple of 512 that agrees with the saved sector count: a
        // block of 1536 bytes with 3 sectors passes.
        usable = usable && blockSize != 0 && blockSize % 512 == 0 && blockSize <= limits::kMaxHfsBlockSize &&
                 SectorsPerBlock == blockSize / 512;
        const DriveListNode* node = app.drives.CurrentDrive;
        HfsStartSector = node && node->volume ? ClassicStartOf(*node) : VolumeStartSector;
    } else {
        BlockSize = SectorsPerBlock * 512;
        FirstBlockSector = 0;
        HfsStartSector = 0;
        // Here the count must be a power of two: 8 & 7 is 0 and passes, 3 & 2 is 2 and fails. Zero
        // needs its own test because 0 & (0 - 1) is also 0.
        usable = usable && SectorsPerBlock != 0 && (SectorsPerBlock & (SectorsPerBlock - 1)) == 0;
    }
    // Zeroed sizes keep later steps from computing with bad geometry; both unused-block searches,
    // for instance, return at once when SectorsPerBlock is 0.
    if (!usable) {
        SectorsPerBlock = 0;
        BlockSize = 0;
        ExtentsNodeSize = 0;
        CatalogNodeSize = 0;
        return false;
    }

    // Preview and saving read through this engine: on a matched disk it
    // reads that disk, whatever number the disk had when the scan was saved.
    const SavedSourceLookup source = FindSavedScanSource(header, SourceName, trEngine("Untitled Disk"));
    // A source found without a matched drive keeps the DriveNumber read from the header.
    if (!source.found)
        Q_EMIT HintOfDrive(source.hint);
    else if (source.matchedDrive)
        DriveNumber = *source.matchedDrive;
    return source.found;
}
