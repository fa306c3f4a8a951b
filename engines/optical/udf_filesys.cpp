/*
 * Lists the UDF volumes of a scanned disc: it finds a volume's anchor, reads its volume
 * descriptors, works out how partition blocks map to disc sectors, and walks the directory tree
 * from the root, handing entries to the scanner's sink. ScanUdf() does this for the session's main
 * volume and then, through ScanExtraVolume(), for older ones. The volumes share the same members
 * (PartitionStart, Maps, VatEntries, FSD), which each new volume overwrites, so a volume has to be
 * listed before the next is located. Block addresses go through mapBlock(), where 0 stands for "no
 * sector". When an address leads nowhere or a sector cannot be read, a map of the partition's
 * descriptor tags, built on first need, helps to find entries and directories again.
 */
#include "engines/optical/udf_filesys.h"

#include "engines/optical/cd_filesys.h"

#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

using namespace udf;
using iso::le16;
using iso::le32;

namespace {

constexpr std::uint32_t kS = kBlock;
// Goes into the low four bits of a record's kindBits. report() keeps the high four, where the two
// flags below lie, so an embedded entry ends up as 0x13 and one with an extent record as 0x43.
constexpr std::uint8_t kUdfKind = 3;
constexpr std::uint8_t kEmbeddedBit = 0x10;
// Set when BuildFileExtents() stored a list of extents with the scanner, which it does for two
// extents or more. A file in one piece is described by its start and size alone.
constexpr std::uint8_t kExtentsBit = 0x40;

bool stopRequested() { return ScanEngine::StopRequested(); }

// Views the first block of the buffer, whatever its size, so the vector has to hold at least kS
// bytes.
std::span<const std::uint8_t> sectorOf(const std::vector<std::uint8_t>& b) { return {b.data(), kS}; }

bool isEntryTag(std::uint16_t tag) { return tag == kTagFileEntry || tag == kTagExtendedFileEntry; }

// The descriptor tag's checksum (byte 4: the sum of the other 15 bytes).
bool tagChecksumOk(const std::uint8_t* d)
{
    // The sum is kept modulo 256 by the cast. Sixteen zero bytes pass this test too, so the
    // callers also check that there is a descriptor of the wanted kind.
    std::uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = static_cast<std::uint8_t>(sum + d[i]);
    return sum == d[4];
}

} // namespace

// The reader's entries go on with the disc scan's listing: its figure (the
// scan's position) is not started again, which would take it back.
UDFileSys::UDFileSys(QObject* parent) : QObject(parent) {}

UDFileSys::~UDFileSys() = default;

// Drops the lists and maps gathered so far. The tag maps and m_tagMapBuilt have to go together:
// buildTagMap() returns at once while the flag is set, so clearing the maps alone would leave them
// empty for good.
void UDFileSys::Reset()
{
    VatEntries.clear();
    MetadataExtentList.clear();
    DirectoryExtentList.clear();
    SessionRecordList.clear();
    m_entryTags.clear();
    m_fidTags.clear();
    m_directoryStarts.clear();
    m_tagMapBuilt = false;
    m_walked.clear();
    m_walkedData.clear();
}

// Null without a scanner, and whenever the scanner has no current session, so callers test the
// result before using it.
OpticalSessionRecord* UDFileSys::session() const
{
    return Scanner ? Scanner->currentSessionRecord() : nullptr;
}

std::uint8_t UDFileSys::sectorMode() const
{
    const OpticalSessionRecord* s = session();
    return s ? s->SectorMode : 1;
}

// The first sector number past the disc. Without a scanner it is 0, which makes the range checks
// refuse any sector.
std::uint32_t UDFileSys::discEnd() const
{
    return Scanner ? Scanner->discEnd() : 0;
}

// Reads whole blocks in one go, without the retries of readMetadata(). The buffer is zeroed before
// the checks, so a refused range leaves zeros and not the tag of the sector read before it;
// callers that reuse one buffer depend on this. A range that runs past the end is refused whole,
// not cut: with an end of 1000, sector 990 and a count of 16, 16 is more than the 10 left.
// Comparing with the difference avoids the overflow that lba + count could have.
bool UDFileSys::read(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)
{
    std::memset(buffer, 0, std::size_t{count} * kS);
    if (!Scanner || count == 0 || lba >= discEnd() || count > discEnd() - lba)
        return false;
    return Scanner->ReadDiscSectors(lba, count, buffer);
}

// --- the volume structure ----------------------------------------------------

void UDFileSys::ScanUdf(CDFilesys* scanner)
{
    // Has to be set first: session(), discEnd() and read() all go through it.
    Scanner = scanner;
    OpticalSessionRecord* s = session();
    if (!s)
        return;
    // A negative index marks the main volume. While it is negative the descriptors' place and
    // version go to the session's own fields; LocateAnchor(true) raises it to 0 and up, which
    // selects a slot in the lists for extra volumes.
    ExtraVolumeIndex = -1;
    if (!LocateAnchor(false))
        return;
    // The root is read before the volume is listed, so that a volume whose
    // root could not be read whole is listed flagged.
    RootDirectory root = ReadRootDirectory();
    reportVolume(s->Udf.PVD, VolIdentifier.isEmpty() ? tr("UDF Volume") : VolIdentifier, root.data.unreadable);
    // Comes after reportVolume(), which sets the id that the root's entries take as their parent.
    ListRootDirectory(std::move(root));
    // Has its place between two steps: ReadRootDirectory() may move FSD and sets RootFE and
    // RootDir, and the extra volumes below overwrite all of these.
    writeLayout();

    // Older volumes of rewritable media.
    const OpticalDriveNode* node = Scanner->driveNode();
    if (!node || stopRequested())
        return;
    if (node->SessionTableFound || node->PreviousVolumeFlag) {
        // MissingVolume chooses the suffix of the volume's name in ScanExtraVolume(). It is 0 for
        // volumes from the session table, which are shown as old, and set to 1 just before the
        // previous volume is scanned.
        VatFallback = 0;
        MissingVolume = 0;
        if (node->SessionTableFound)
            ReadUdfSessionTable(node->SessionTableSector);
        std::vector<std::uint8_t> b(kS);
        // Added in 64 bits, so that a base near the top of the 32-bit range is dropped by the
        // check below and does not wrap round to a low sector.
        const std::uint64_t at = std::uint64_t{node->PreviousVolumeBase} + 15;
        if (at <= 0xFFFFFFFFu && read(static_cast<std::uint32_t>(at), 1, b.data()) && b[3] == 'M' && b[4] == 'S') {
            MissingVolume = 1;
            ExtraVolumeBase = node->PreviousVolumeBase;
            ScanExtraVolume();
        }
    }
}

void UDFileSys::noteVolumeEnd()
{
    // A virtual partition (a disc written track by track) is recorded as
    // long as the space it may grow into: its length does not say where
    // the volume ends.
    if (Virtual || !Scanner)
        return;
    // The volume reaches to the later of two ends, since the reserve descriptors may lie behind
    // the partition. A partition at 272 with 1000 blocks ends at 1272; a reserve sequence of 16
    // blocks at 1280 ends at 1296, so 1296 is noted. A reserve location of 0 means there is none
    // and counts as 0.
    const std::uint64_t partitionEnd = std::uint64_t{PartitionStart} + PartitionLength;
    const std::uint64_t reserveEnd =
        AnchorCopy.reserveLocation ? std::uint64_t{AnchorCopy.reserveLocation} + AnchorCopy.reserveLength / kS : 0;
    Scanner->NoteVolumeEnd(std::max(partitionEnd, reserveEnd));
}

// Copies the volume's layout into the session record. It is called for the main volume alone, so
// the session keeps that layout while older volumes reuse the members.
void UDFileSys::writeLayout()
{
    OpticalSessionRecord* s = session();
    if (!s)
        return;
    s->Udf.Virtual = Virtual;
    s->Udf.Metadata = Metadata;
    s->Udf.PartitionStart = PartitionStart;
    s->Udf.FSD = FSD;
    s->Udf.RootFE = RootFE;
    s->Udf.RootDir = RootDir;
    s->Udf.VatTable = VatTable;
    s->Udf.MetadataExtentLocation = MetadataExtentLocation;
    s->Udf.Version = Version;
}

// Finds the anchor of the main or of an extra volume and goes on to read its descriptors and set
// up its partition. After true, the block mapping is ready and ReadRootDirectory() can run. For an
// extra volume the index is raised even if nothing is found, so the limit on extra volumes counts
// attempts.
bool UDFileSys::LocateAnchor(bool extra)
{
    OpticalSessionRecord* s = session();
    if (!s)
        return false;
    std::uint32_t base;
    if (extra) {
        ++ExtraVolumeIndex;
        base = ExtraVolumeBase;
    } else {
        base = s->FirstTrackStart;
    }
    // The usual place, 256 sectors after the volume's base. A sum beyond 32 bits is clamped below
    // to the highest number, which no disc end exceeds, so reading it fails.
    const std::uint64_t plain = std::uint64_t{base} + 256;
    std::uint32_t candidate = !extra && s->AnchorSector ? s->AnchorSector
                                                        : static_cast<std::uint32_t>(std::min<std::uint64_t>(plain, 0xFFFFFFFFu));
    std::vector<std::uint8_t> b(kS);
    // The probes look at guessed places, so they also demand that the tag names the very sector it
    // was read from. The first candidate is taken on its tag id alone.
    const auto isAnchorAt = [&](std::uint32_t at) {
        return read(at, 1, b.data()) && tagId(sectorOf(b)) == kTagAnchor && tagLocation(sectorOf(b)) == at;
    };
    bool found = false;
    // The anchor's own place is read with retry, so that a sector there
    // that cannot be read is recorded also when another anchor serves.
    if (readMetadata(candidate, b.data()) && tagId(sectorOf(b)) == kTagAnchor) {
        found = true;
    } else {
        // Backwards from the end of the session (or the candidate): probes
        // 1, 3, 6, 10, ... sectors before it.
        std::uint64_t position = !extra && !s->AnchorSector ? std::min<std::uint64_t>(s->EndSector, discEnd()) : candidate;
        // The step grows by one each time and adds up: from 1000 the probes are 999, 997, 994 and
        // so on. All 259 steps together reach 33670 sectors back.
        for (std::uint32_t k = 1; k <= 259 && !stopRequested(); ++k) {
            // The position is unsigned; going below 0 would wrap to a huge sector.
            if (position < k)
                break;
            position -= k;
            if (isAnchorAt(static_cast<std::uint32_t>(position))) {
                candidate = static_cast<std::uint32_t>(position);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    // The buffer still holds the anchor, since both ways of finding it stop at the read that
    // succeeded.
    AnchorCopy = parseAnchor(sectorOf(b));
    // Keeps the volume's base, not the sector in which the anchor was found.
    Anchor = base;
    if (!ReadUdfVolumeDescriptors(false) && !ReadUdfVolumeDescriptors(true))
        return false;
    SetupPartition();
    // Follows SetupPartition() because that may clear Virtual, on which noteVolumeEnd() decides
    // whether the partition's length counts.
    noteVolumeEnd();
    return true;
}

// Reads the main or the reserve sequence into the members. It succeeds as soon as it has seen a
// partition and a logical volume descriptor whose tags name the sector they lie in. One whose tag
// names another sector still fills the members, but does not count towards success.
bool UDFileSys::ReadUdfVolumeDescriptors(bool reserve)
{
    OpticalSessionRecord* s = session();
    if (!s)
        return false;
    std::uint32_t location = reserve ? AnchorCopy.reserveLocation : AnchorCopy.mainLocation;
    std::uint32_t length = reserve ? AnchorCopy.reserveLength : AnchorCopy.mainLength;
    // An anchor without a main location is served by the reserve sequence, also on the first call.
    if (location == 0) {
        location = AnchorCopy.reserveLocation;
        length = AnchorCopy.reserveLength;
    }
    // A sequence is at most a few sectors; it never reaches past the disc.
    const std::uint32_t end = discEnd();
    if (location >= end)
        return false;
    // The check above keeps end - location from wrapping. A sequence of 16 blocks that starts 10
    // sectors before the end of the disc is read as 10.
    const std::uint32_t sectors = std::min<std::uint32_t>(std::min<std::uint32_t>(length / kS, 256), end - location);
    PVD = location;
    if (ExtraVolumeIndex < 0)
        s->Udf.PVD = location;
    else if (ExtraVolumeIndex < static_cast<int>(s->Udf.ExtraPVD.size()))
        s->Udf.ExtraPVD[static_cast<std::size_t>(ExtraVolumeIndex)] = location;

    std::vector<std::uint8_t> b(kS);
    bool partitionFound = false, volumeFound = false;
    for (std::uint32_t at = location; at < location + sectors; ++at) {
        if (stopRequested())
            return false;
        // One sector that cannot be read does not end the sequence: the two descriptors wanted may
        // still follow, and if not, the caller turns to the reserve.
        if (!read(at, 1, b.data()))
            continue;
        const std::uint16_t tag = tagId(sectorOf(b));
        if (tag == kTagPartition) {
            PartitionStart = le32(b.data() + 188);
            PartitionLength = le32(b.data() + 192);
            partitionFound = partitionFound || tagLocation(sectorOf(b)) == at;
        } else if (tag == kTagLogicalVolume) {
            const auto lvd = parseLogicalVolume(sectorOf(b));
            if (!lvd)
                continue;
            LVDExtentLocation = lvd->fsdBlock;
            LVDExtentPartition = lvd->fsdPartition;
            UdfRevisionMajor = lvd->revisionMajor;
            UdfRevisionMinor = lvd->revisionMinor;
            const QString version = versionText(UdfRevisionMajor, UdfRevisionMinor);
            if (ExtraVolumeIndex < 0)
                Version = version;
            else if (ExtraVolumeIndex < static_cast<int>(s->Udf.ExtraVersion.size()))
                s->Udf.ExtraVersion[static_cast<std::size_t>(ExtraVolumeIndex)] = version;
            VolIdentifier = lvd->identifier;
            // The partition numbers in later addresses are indexes into this list, so it has to
            // stay in the order of the descriptor.
            Maps = lvd->maps;
            Virtual = lvd->anyKind(MapKind::Virtual);
            Sparable = lvd->anyKind(MapKind::Sparable);
            Metadata = lvd->anyKind(MapKind::Metadata);
            if (const PartitionMap* m = lvd->firstOf(MapKind::Metadata))
                MetadataExtentLocation = m->metadataFileLocation;
            volumeFound = volumeFound || tagLocation(sectorOf(b)) == at;
        }
        if (partitionFound && volumeFound)
            return true;
    }
    return false;
}

// Turns a block of a partition into a disc sector, or 0 if there is none. The partition is an
// index into Maps; one outside the list is treated as physical. With PartitionStart 272, block 5
// of a physical partition is sector 277. In a virtual one whose VatEntries[5] is 40, it is sector
// 312.
std::uint32_t UDFileSys::mapBlock(std::uint32_t block, std::uint16_t partition) const
{
    MapKind kind = MapKind::Physical;
    if (partition < Maps.size())
        kind = Maps[partition].kind;
    std::uint64_t sector = 0;
    switch (kind) {
    case MapKind::Virtual:
        if (Virtual && block < VatEntries.size()) {
            // This entry value marks a block that is not in use, so it has no sector.
            if (VatEntries[block] == 0xFFFFFFFFu)
                return 0;
            sector = std::uint64_t{PartitionStart} + VatEntries[block];
        } else {
            // A block beyond the table, or any block once SetupPartition() has given the table up,
            // is taken as physical.
            sector = std::uint64_t{PartitionStart} + block;
        }
        break;
    case MapKind::Metadata:
        // Without the metadata file's extents, blocks are counted from the file set's sector. The
        // sum is clamped, not wrapped.
        return MetadataExtentList.empty() ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                std::uint64_t{FSD} + block, 0xFFFFFFFFu))
                                          : MapMetadataBlock(block);
    // Sparable partitions come here as well: their replaced packets are handed to the scanner by
    // applySparingTable(), so the address needs no change here.
    default:
        sector = std::uint64_t{PartitionStart} + block;
        break;
    }
    return sector > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(sector);
}

// Settles where the blocks of the volume lie and where its file set is. The order matters: the VAT
// is tried first, the metadata file only when no VAT is in force, and FSD is chosen from what
// these two produced. Wherever the VAT fails, Virtual is cleared and VatFallback set; blocks are
// then mapped as physical, and resolveEntry() may search for entries by their tags.
void UDFileSys::SetupPartition()
{
    const std::uint32_t X = PartitionStart, Y = LVDExtentLocation, Z = MetadataExtentLocation;
    // Nothing of the volume before may remain here: mapBlock() decides by these lists and by FSD.
    VatEntries.clear();
    MetadataExtentList.clear();
    MetadataMultiExtent = 0;
    VatFallback = 0;
    FSD = 0;
    RootFE = RootDir = VatICB = VatTable = 0;
    std::vector<std::uint8_t> b(kS);
    // A sum beyond 32 bits becomes 0xFFFFFFFF, which is never below discEnd(), so read() refuses
    // it.
    const auto physical = [&](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
    if (Virtual) {
        const std::uint32_t vat = FindVat();
        if (vat == 0) {
            Virtual = 0;
            VatFallback = 1;
        } else if (read(vat, 1, b.data())) {
            const auto fe = parseFileEntry(sectorOf(b));
            if (fe && (fe->fileType == kTypeVat || fe->fileType == kTypeUnspecified)) {
                // Both name the entry at first. VatTable moves on to the data below if the table
                // lies outside the entry.
                VatICB = VatTable = vat;
                bool ok = false;
                const auto area = fe->area(sectorOf(b));
                // The unspecified file type points to the 1.50 layout, but the contents have the
                // last word: a table that looks like the newer layout is parsed as that.
                const bool v150 = fe->fileType == kTypeUnspecified;
                if (fe->embedded()) {
                    ok = ParseVat(fe->informationLength, area, v150 && !looksLikeVat2(area));
                } else if (fe->lAd != 0) {
                    const auto ads = parseAllocDescs(area, fe->icbFlags, 1);
                    if (!ads.empty()) {
                        // Only the first extent is followed, and the table is read from it as one
                        // run.
                        const std::uint32_t at = physical(std::uint64_t{X} + ads[0].position);
                        const std::uint64_t bytes = std::min<std::uint64_t>(fe->informationLength, limits::kMaxUdfVatBytes);
                        // Rounded up to whole blocks, at least one: with blocks of 2048 bytes, a
                        // table of 5000 bytes takes 3.
                        const std::uint32_t n = static_cast<std::uint32_t>(std::max<std::uint64_t>((bytes + kS - 1) / kS, 1));
                        // A table that would run past the disc is not read.
                        std::vector<std::uint8_t> table;
                        if (at < discEnd() && n <= discEnd() - at)
                            table.resize(std::size_t{n} * kS);
                        if (!table.empty() && read(at, n, table.data())) {
                            VatTable = at;
                            const bool two = looksLikeVat2(table);
                            // A table of the VAT file type has to look like the newer layout. One
                            // of the unspecified type is tried either way.
                            if (two || v150)
                                ok = ParseVat(fe->informationLength, table, !two);
                        }
                    }
                }
                if (!ok) {
                    Virtual = 0;
                    VatFallback = 1;
                }
            } else {
                Virtual = 0;
                VatFallback = 1;
            }
        } else {
            Virtual = 0;
            VatFallback = 1;
        }
    }
    // Metadata partitions belong to UDF 2.50 and later, whose minor revision is stored as 0x50 and
    // up.
    if (Metadata && !Virtual && UdfRevisionMinor >= 0x50) {
        // The metadata file's entry lies in the physical partition.
        for (const std::uint64_t at : {std::uint64_t{X} + Z, std::uint64_t{X} + Z + Y}) {
            if (at > 0xFFFFFFFFu || !read(static_cast<std::uint32_t>(at), 1, b.data()))
                continue;
            const auto fe = parseFileEntry(sectorOf(b));
            if (fe && fe->lAd != 0 && fe->fileType == kTypeMetadata) {
                BuildMetadataExtents(fe->area(sectorOf(b)), fe->icbFlags);
                break;
            }
            // A file set found where the metadata file was expected is used directly. FSD is then
            // not 0, which keeps the last branch below from overwriting it.
            if (tagId(sectorOf(b)) == kTagFileSet) {
                FSD = static_cast<std::uint32_t>(at);
                break;
            }
        }
    }
    // The metadata extents come first, then the VAT, then the plain physical address.
    // MapMetadataBlock() and mapBlock() may give 0 here, which ReadRootDirectory() takes as a
    // volume without a root.
    if (!MetadataExtentList.empty())
        FSD = MapMetadataBlock(Y);
    else if (Virtual && !VatEntries.empty())
        FSD = mapBlock(Y, LVDExtentPartition);
    else if (!(Metadata && FSD != 0 && !Virtual && UdfRevisionMinor >= 0x50))
        FSD = physical(std::uint64_t{X} + Y);
    // After a lost VAT the plain address holds, whatever was chosen above.
    if (VatFallback)
        FSD = physical(std::uint64_t{X} + Y);
    if (Sparable)
        applySparingTable();
}

// Hands the scanner the list of replaced packets of a sparable partition. If the map has no packet
// length, or no copy of the table can be read and parsed, nothing is set and sectors are read
// where they are addressed. If there are several sparable maps, the last one counts.
void UDFileSys::applySparingTable()
{
    const PartitionMap* m = nullptr;
    for (const auto& map : Maps)
        if (map.kind == MapKind::Sparable)
            m = &map;
    if (!m || m->packetLength == 0 || !Scanner)
        return;
    // The first readable copy of the table; its size is bounded by the map's
    // table size and by what an entry count can hold.
    const std::uint32_t bytes = std::min<std::uint32_t>(m->sparingTableBytes, 56 + 8 * 65535);
    // A table size of 0 still reads one block.
    const std::uint32_t n = std::max<std::uint32_t>((bytes + kS - 1) / kS, 1);
    std::vector<std::uint8_t> table(std::size_t{n} * kS);
    for (const std::uint32_t at : m->sparingTables) {
        if (!read(at, n, table.data()))
            continue;
        if (auto packets = parseSparingTable(table)) {
            Scanner->SetSparingTable(PartitionStart, m->packetLength, std::move(*packets));
            return;
        }
    }
}

// Appends the metadata file's extents as pairs of block count and position, in file order, which
// MapMetadataBlock() counts through. An extent of length 0 ends the list, and a part of a block at
// the end of an extent is not counted.
void UDFileSys::BuildMetadataExtents(std::span<const std::uint8_t> area, std::uint16_t icbFlags)
{
    for (const AllocDesc& d : parseAllocDescs(area, icbFlags, limits::kMaxUdfExtents)) {
        if (stopRequested())
            return;
        if (d.length() == 0)
            break;
        if (!MetadataExtentList.empty())
            MetadataMultiExtent = 1;
        MetadataExtentList.push_back({d.length() / kS, d.position});
    }
}

// Finds the extent that holds the block by adding up the extents' sizes. With PartitionStart 272
// and extents of 100 blocks at 32 and 50 blocks at 500, block 10 is sector 314 and block 120 is
// 272 + 500 + 20 = 792. Block 150 lies behind both and gives 0.
std::uint32_t UDFileSys::MapMetadataBlock(std::uint32_t block) const
{
    std::uint64_t before = 0;
    for (const auto& [blocks, position] : MetadataExtentList) {
        if (block < before + blocks) {
            const std::uint64_t s = std::uint64_t{PartitionStart} + position + (block - before);
            return s > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(s);
        }
        before += blocks;
    }
    return 0;
}

// Looks backwards from the end of the session for the entry of the VAT, which is written last on
// such a disc. It returns the entry's sector, or 0. A hit is judged by its file type alone;
// SetupPartition() then checks the table itself.
std::uint32_t UDFileSys::FindVat()
{
    OpticalSessionRecord* s = session();
    if (!s)
        return 0;
    const std::uint32_t end = std::min<std::uint32_t>(s->EndSector ? s->EndSector : discEnd(), discEnd());
    std::uint32_t position = s->LastTrackState == 1 ? end : (end ? end - 1 : 0);
    std::vector<std::uint8_t> b(kS);
    for (int probe = 1; probe <= 56 && !stopRequested(); ++probe) {
        // After 51 probes next to the end, the place the session record gives is tried:
        // LastRecorded or, if that is 0, NextWritable.
        if (probe > 51 && (s->LastRecorded || s->NextWritable))
            position = s->LastRecorded ? s->LastRecorded : s->NextWritable;
        // Nothing at or before the start of the first track is probed; this also keeps the
        // position from going below 0.
        if (position <= s->FirstTrackStart)
            return 0;
        if (read(position, 1, b.data())) {
            const auto fe = parseFileEntry(sectorOf(b));
            if (fe && (fe->fileType == kTypeVat || fe->fileType == kTypeUnspecified))
                return position;
        }
        --position;
    }
    return 0;
}

// VatEntries is replaced only by a table that parses and has entries. An empty one counts as a
// failure, so that the caller falls back to physical addresses.
bool UDFileSys::ParseVat(std::uint64_t informationLength, std::span<const std::uint8_t> data, bool v150)
{
    auto entries = parseVat(data, informationLength, v150);
    if (!entries || entries->empty())
        return false;
    VatEntries = std::move(*entries);
    return true;
}

// Goes through a table of older sessions and scans the volume each record points to. Records give
// the distance to the next one themselves and may cross sectors, so the bytes are gathered in one
// buffer that grows sector by sector as needed.
void UDFileSys::ReadUdfSessionTable(std::uint32_t sector)
{
    std::vector<std::uint8_t> buf;
    std::uint32_t next = sector;
    // Makes sure the buffer holds that many bytes from the start of the table. False at the end of
    // the disc, at the limit of sectors, or when a sector cannot be read; the walk then ends with
    // the records it has.
    const auto have = [&](std::size_t bytes) {
        while (buf.size() < bytes) {
            if (next >= discEnd() || next - sector >= limits::kMaxUdfSessionTableSectors)
                return false;
            std::vector<std::uint8_t> one(kS);
            if (!read(next, 1, one.data()))
                return false;
            buf.insert(buf.end(), one.begin(), one.end());
            ++next;
        }
        return true;
    };
    std::size_t at = 0;
    for (int records = 0; records < limits::kMaxUdfSessionRecords && !stopRequested(); ++records) {
        if (!have(at + 88))
            return;
        std::array<std::uint8_t, 88> copy{};
        std::memcpy(copy.data(), buf.data() + at, 88);
        SessionRecordList.push_back(copy);
        const std::uint32_t base = le32(copy.data() + 16);
        // The record with this mark closes the table. It is kept in SessionRecordList, but no
        // volume is scanned for it.
        if (std::memcmp(copy.data() + 5, "CES", 3) == 0)
            return;
        if (base > 257 && ExtraVolumeIndex + 1 < limits::kMaxUdfExtraVolumes) {
            // LocateAnchor() adds 256 to the base, so the anchor is first looked for one sector
            // before the recorded address: 5000 gives a base of 4743 and a candidate of 4999. The
            // test above keeps the subtraction from wrapping.
            ExtraVolumeBase = base - 257;
            ScanExtraVolume();
        }
        const std::uint16_t step = le16(copy.data() + 8);
        // A distance of 0 would read the same record again and again.
        if (step == 0)
            return;
        at += step;
    }
}

// Follows the same order as ScanUdf() for the volume at ExtraVolumeBase, which the caller sets
// first: locate, read the root, report, list. It does not call writeLayout(), so the session's
// layout remains that of the main volume.
void UDFileSys::ScanExtraVolume()
{
    if (ExtraVolumeIndex + 1 >= limits::kMaxUdfExtraVolumes || stopRequested())
        return;
    if (!LocateAnchor(true))
        return;
    RootDirectory root = ReadRootDirectory();
    reportVolume(PVD, VolIdentifier + (MissingVolume ? QStringLiteral(" [Missing]") : QStringLiteral(" [Old]")),
                 root.data.unreadable);
    ListRootDirectory(std::move(root));
}

// Lists the volume itself as a folder and starts a new walk below it.
void UDFileSys::reportVolume(std::uint32_t location, const QString& name, bool rootUnreadable)
{
    FoundEntryRecord record;
    record.attributes = kAttrFolder;
    record.kindBits = kUdfKind;
    record.startLocation = location;
    record.size = kS;
    record.cameraCode = sectorMode();
    record.opticalSession = Scanner ? Scanner->currentSessionNumber() : 0;
    GlobalApp& a = GlobalAppInstance();
    ++a.scan.FoundEntryCount;
    ++a.scan.FoundFolderCount;
    if (rootUnreadable) {
        record.flags |= kEntryPartlyUnreadable;
        ++a.scan.PartlyUnreadableCount;
    }
    if (FoundEntrySink* out = Scanner ? Scanner->sink() : nullptr)
        out->AddOpticalSessions(record, 201, 0, name);
    // The id is not set here but read from the record after the sink has had it.
    // ListRootDirectory() passes it on as the parent of the root's entries.
    m_volumeId = record.id;
    // The marks hold for one volume. An older volume may share directories with a newer one, and
    // these have to be walked again to be listed under it.
    m_walked.clear();
    m_walkedData.clear();
    Q_EMIT SetStatusMsg(false);
}

// Counts an entry and passes it to the sink. The caller fills in attributes, place, size and flags
// first; the session, the kind and the id are added here. The id goes back in the record, and
// callers need it as the parent id of what lies inside a folder.
void UDFileSys::report(FoundEntryRecord& record, const QString& name)
{
    GlobalApp& a = GlobalAppInstance();
    if (record.attributes & kAttrFolder)
        ++a.scan.FoundFolderCount;
    else
        ++a.scan.FoundFileCount;
    ++a.scan.FoundEntryCount;
    record.kindBits = static_cast<std::uint8_t>((record.kindBits & 0xF0) | kUdfKind);
    record.cameraCode = sectorMode();
    record.opticalSession = Scanner->currentSessionNumber();
    record.id = Scanner->EntryIdCounter++;
    // A folder's size is that of its descriptors, so it does not count as found data.
    if (!(record.attributes & kAttrFolder))
        a.scan.FoundBytes += record.size;
    if (record.flags & kEntryPartlyUnreadable)
        ++a.scan.PartlyUnreadableCount;
    if (FoundEntrySink* out = Scanner->sink())
        out->AddOpticalEntry(record, name);
    ++ReportedEntries;
    Q_EMIT SetStatusMsg(false);
    Q_EMIT SetProgressValue(static_cast<ulong>(++a.scan.ProgressPosition));
    Q_EMIT ProcessInfo(QString::number(a.scan.FoundEntryCount.load()) + tr(" Entries Found"));
}

// --- the directory walk ------------------------------------------------------

void UDFileSys::buildTagMap()
{
    if (m_tagMapBuilt)
        return;
    // Set before the pass, so that a pass that was stopped or reached the limit is not run again
    // for each entry that is missing.
    m_tagMapBuilt = true;
    // One pass over the partition, in whole commands: every descriptor tag
    // that names an entry or starts a directory, by its tag location.
    const std::uint32_t from = VatFallback ? std::min(FSD, PartitionStart) : PartitionStart;
    const std::uint32_t end = discEnd();
    constexpr std::uint32_t kRun = 32;
    std::vector<std::uint8_t> b(std::size_t{kRun} * kS);
    for (std::uint32_t at = from; at < end && !stopRequested(); at += kRun) {
        const std::uint32_t n = std::min(kRun, end - at);
        read(at, n, b.data());   // an unreadable run simply holds no tags
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* d = b.data() + std::size_t{k} * kS;
            const std::uint16_t tag = le16(d);
            if ((tag != kTagFileId && !isEntryTag(tag)) || !tagChecksumOk(d))
                continue;
            auto& map = tag == kTagFileId ? m_fidTags : m_entryTags;
            if (m_entryTags.size() + m_fidTags.size() >= limits::kMaxUdfTagMapEntries)
                return;
            // emplace() keeps what is there: if several descriptors carry the same tag location,
            // the lowest sector is kept, as the pass goes upwards.
            map.emplace(le32(d + 12), at + k);
            if (tag == kTagFileId)
                if (const auto fid = parseFileId(std::span<const std::uint8_t>(d, kS), 0); fid && fid->parent())
                    m_directoryStarts.emplace(std::uint64_t{fid->icbPartition} << 32 | fid->icbBlock, at + k);
        }
    }
}

// Finds the descriptor whose tag location is `wanted`, trying the cheapest place first: the VAT's
// address, then the given sector, then the tag map, which costs a pass over the partition. A hit
// leaves the descriptor in the buffer and returns its sector. After 0, the buffer holds nothing to
// be used.
std::uint32_t UDFileSys::LocateDescriptor(std::uint8_t* buffer, std::uint32_t sector, std::uint32_t wanted,
                                          bool wantEntry)
{
    const std::span<const std::uint8_t> view(buffer, kS);
    const auto accept = [&](std::uint32_t at) {
        // The tag map may hold a sector's tag from an earlier read, and the other places are
        // guesses, so the sector is read and its tag compared in each case. Sector 0 is
        // mapBlock()'s sign for "none".
        if (at == 0 || !read(at, 1, buffer) || tagLocation(view) != wanted)
            return false;
        return wantEntry ? isEntryTag(tagId(view)) : tagId(view) == kTagFileId;
    };
    if (Virtual && wantEntry && wanted < VatEntries.size() && VatEntries[wanted] != 0xFFFFFFFFu) {
        const std::uint64_t at = std::uint64_t{PartitionStart} + VatEntries[wanted];
        if (at <= 0xFFFFFFFFu && accept(static_cast<std::uint32_t>(at)))
            return static_cast<std::uint32_t>(at);
    }
    if (accept(sector))
        return sector;
    buildTagMap();
    const auto& map = wantEntry ? m_entryTags : m_fidTags;
    const auto it = map.find(wanted);
    if (it != map.end() && accept(it->second))
        return it->second;
    return 0;
}

// Reads one sector with retries, so that its loss is recorded. It is for sectors that the volume's
// structures name; mere guesses go through read(), as their failure says nothing about the volume.
bool UDFileSys::readMetadata(std::uint32_t lba, std::uint8_t* buffer)
{
    std::memset(buffer, 0, kS);
    if (!Scanner || lba >= discEnd())
        return false;
    return Scanner->ReadDiscRetrying(lba, 1, buffer, nullptr);
}

// Reads the file entry at a block address into the buffer and returns its sector, or 0. Only the
// kind of the tag is checked at the mapped sector, not its location. `unreadable` is set, but not
// cleared, so a caller can gather losses over several calls. It is set when the sector could not
// be had and no search replaced it; a sector that reads well but holds no entry is not a loss.
std::uint32_t UDFileSys::resolveEntry(std::uint32_t block, std::uint16_t partition, std::uint8_t* buffer, bool& search,
                                      bool* unreadable)
{
    search = false;
    const std::span<const std::uint8_t> view(buffer, kS);
    const std::uint32_t at = mapBlock(block, partition);
    bool failed = false;
    if (at != 0) {
        const bool wasRead = readMetadata(at, buffer);
        if (wasRead && isEntryTag(tagId(view)))
            return at;
        // A sector past the end of the disc counts as lost if the scanner says that the disc was
        // cut before it.
        failed = !wasRead && (at < discEnd() || Scanner->DataPastDiscEnd(at, kS));
    }
    std::uint32_t found = 0;
    if (Virtual || VatFallback) {
        search = true;
        found = LocateDescriptor(buffer, at, block, true);
    }
    if (found == 0 && failed && unreadable)
        *unreadable = true;
    return found;
}

// Finds where a directory's descriptors start. The mapped address is tried first, then the
// physical one, then the tag map, and each must show a file identifier with the right tag
// location. If none does, the mapped address is returned unchecked, and may be 0.
std::uint32_t UDFileSys::directoryDataSector(std::uint32_t position, std::uint16_t partition)
{
    std::vector<std::uint8_t> b(kS);
    const std::uint32_t mapped = mapBlock(position, partition);
    const std::uint64_t plain = std::uint64_t{PartitionStart} + position;
    for (const std::uint64_t at : {std::uint64_t{mapped}, plain}) {
        if (at == 0 || at > 0xFFFFFFFFu)
            continue;
        if (read(static_cast<std::uint32_t>(at), 1, b.data()) && tagId(sectorOf(b)) == kTagFileId &&
            tagLocation(sectorOf(b)) == position)
            return static_cast<std::uint32_t>(at);
    }
    if (const std::uint32_t found = LocateDescriptor(b.data(), mapped, position, false))
        return found;
    return mapped;
}

// Collects an entry's allocation descriptors, following the chain of blocks that hold the rest
// when they do not fit into the entry. If `holders` is given, it grows in step with the result:
// holders[i] is the sector in which descriptor i was found. What was collected before a loss is
// still returned, with `unreadable` set.
std::vector<AllocDesc> UDFileSys::collectDescriptors(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                                     std::uint32_t entrySector, std::uint16_t partition,
                                                     std::vector<std::uint32_t>* holders, bool* unreadable)
{
    std::vector<AllocDesc> out;
    std::vector<std::uint8_t> aed(kS);
    std::unordered_set<std::uint32_t> followed;
    std::uint32_t holder = entrySector;
    std::span<const std::uint8_t> current = area;
    for (int chain = 0; chain <= limits::kMaxUdfExtentChain && !stopRequested(); ++chain) {
        // Held by value, because `current` may point into `aed`, which is overwritten when the
        // next block of the chain is read.
        std::optional<AllocDesc> next;
        for (const AllocDesc& d : parseAllocDescs(current, icbFlags, limits::kMaxUdfExtents)) {
            if (d.lengthWord == 0)
                return out;   // the end of the descriptors
            if (d.type() == 3) {
                next = d;     // the rest lies in an Allocation Extent Descriptor
                break;
            }
            if (out.size() >= limits::kMaxUdfExtents)
                return out;
            out.push_back(d);
            if (holders)
                holders->push_back(holder);
        }
        if (!next)
            return out;
        const std::uint32_t at = mapBlock(next->position, next->hasPartition ? next->partition : partition);
        if (at >= discEnd() && Scanner->DataPastDiscEnd(at, kS) && unreadable)
            *unreadable = true;   // the rest lay past the end of a cut disc
        // A block already followed would close a loop in the chain, so the list ends there.
        if (at == 0 || at >= discEnd() || !followed.insert(at).second)
            return out;
        if (!readMetadata(at, aed.data())) {
            // The rest of the descriptors is lost with it.
            if (unreadable)
                *unreadable = true;
            return out;
        }
        if (tagId(sectorOf(aed)) != kTagAllocationExtent)
            return out;
        // L_AD bytes from byte 24, inside the block.
        const std::uint32_t lAd = std::min<std::uint32_t>(le32(aed.data() + 20), kS - 24);
        current = std::span<const std::uint8_t>(aed.data() + 24, lAd);
        holder = at;
    }
    return out;
}

// Maps the extents of a directory's data. Flags of 3 in the low two bits mean that the data is
// embedded in the entry, which has no extents. The result is also added to DirectoryExtentList,
// which gathers those of the whole scan.
std::vector<UDFileSys::DirectoryExtent> UDFileSys::BuildDirectoryExtents(std::span<const std::uint8_t> area,
                                                                         std::uint16_t icbFlags,
                                                                         std::uint32_t entrySector,
                                                                         std::uint16_t partition, bool* unreadable)
{
    std::vector<DirectoryExtent> out;
    if ((icbFlags & 3) == 3)
        return out;
    std::vector<std::uint32_t> holders;
    const auto ads = collectDescriptors(area, icbFlags, entrySector, partition, &holders, unreadable);
    for (std::size_t i = 0; i < ads.size(); ++i) {
        const AllocDesc& d = ads[i];
        if (d.type() != 0)
            continue;   // not recorded: no descriptors there
        DirectoryExtent e;
        e.lengthWord = d.lengthWord;
        // Only the first extent is checked against a descriptor's tag. A later one may start in
        // the middle of a descriptor, so it has no tag to compare and is just mapped.
        e.sector = i == 0 ? directoryDataSector(d.position, d.hasPartition ? d.partition : partition)
                          : mapBlock(d.position, d.hasPartition ? d.partition : partition);
        e.entrySector = entrySector;
        e.holderSector = holders[i];
        e.kind = static_cast<std::uint8_t>(icbFlags & 3);
        out.push_back(e);
        if (d.position == 0 && e.sector == 0)
            break;
    }
    DirectoryExtentList.insert(DirectoryExtentList.end(), out.begin(), out.end());
    return out;
}

// Maps a file's extents and returns how many bytes they hold. For a single extent, firstSector and
// the size say everything. For more, the list is stored in Scanner->UdfExtents and madeRecord is
// set. A file without any usable extent gives 0 with firstSector 0.
std::uint64_t UDFileSys::BuildFileExtents(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                          std::uint32_t entrySector, std::uint16_t partition,
                                          std::uint64_t informationLength, std::uint32_t fileKey, bool* madeRecord,
                                          std::uint32_t* firstSector, bool* unreadable)
{
    *madeRecord = false;
    *firstSector = 0;
    const auto ads = collectDescriptors(area, icbFlags, entrySector, partition, nullptr, unreadable);
    const std::uint32_t end = discEnd();
    // File data lies in the physical partition; a long_ad may name the
    // metadata partition or another map.
    const auto sectorOfExtent = [&](const AllocDesc& d) -> std::uint32_t {
        if (d.hasPartition && d.partition < Maps.size() && Maps[d.partition].kind == MapKind::Metadata)
            return mapBlock(d.position, d.partition);
        const std::uint64_t s = std::uint64_t{PartitionStart} + d.position;
        return s > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(s);
    };
    UdfFileExtents record;
    std::uint64_t total = 0;
    for (const AllocDesc& d : ads) {
        if (stopRequested())
            break;
        // Extents that are not recorded take no place on the disc and are left out of the list and
        // of the total.
        if (d.type() != 0 || d.length() == 0)
            continue;
        const std::uint32_t start = sectorOfExtent(d);
        // An extent past the end of a cut disc keeps its length: the file
        // is flagged and its sizes stay as recorded.
        const bool pastEnd = start != 0 && Scanner->DataPastDiscEnd(start, d.length());
        if (pastEnd && unreadable)
            *unreadable = true;
        if (start == 0 || (start >= end && !pastEnd))
            break;   // past the disc: nothing of it can be read
        // Any other extent is cut at the end of the disc, and every extent
        // at the file's length.
        std::uint64_t length =
            pastEnd ? d.length() : std::min<std::uint64_t>(d.length(), std::uint64_t{end - start} * kS);
        // Two extents of 4096 bytes for a file of 5000 become 4096 and 904. The inner min() keeps
        // the subtraction from going below 0. A file length of 0 sets no limit.
        if (informationLength)
            length = std::min<std::uint64_t>(length, informationLength - std::min(total, informationLength));
        if (length == 0)
            break;
        record.StartSectors.push_back(start);
        record.Lengths.push_back(static_cast<std::uint32_t>(length));
        total += length;
    }
    if (record.StartSectors.empty())
        return 0;
    *firstSector = record.StartSectors.front();
    if (record.StartSectors.size() == 1)
        return total;
    // Callers that have no key of their own pass 0, and the record is then found by the file's
    // first sector.
    record.FileKey = fileKey ? fileKey : *firstSector;
    Scanner->UdfExtents.push_back(std::move(record));
    *madeRecord = true;
    return total;
}

// Goes from the file set to the root's entry and on to its descriptors, without listing anything,
// so that losses are known when the volume is reported. `found` remains false if there is nothing
// to list; data.unreadable may be set all the same.
UDFileSys::RootDirectory UDFileSys::ReadRootDirectory()
{
    RootDirectory root;
    std::vector<std::uint8_t> b(kS);
    if (FSD == 0 || stopRequested())
        return root;
    bool lost = false;
    const bool fsdRead = readMetadata(FSD, b.data());
    if (!fsdRead || tagId(sectorOf(b)) != kTagFileSet) {
        lost = !fsdRead && (FSD < discEnd() || Scanner->DataPastDiscEnd(FSD, kS));
        // The file set may lie a little further on. FSD is moved to the first one within the next
        // 100 sectors, and the volume then no longer counts as damaged on its account.
        for (std::uint32_t k = 1; k <= 100 && !stopRequested(); ++k) {
            const std::uint64_t at = std::uint64_t{FSD} + k;
            if (at > 0xFFFFFFFFu)
                break;
            if (read(static_cast<std::uint32_t>(at), 1, b.data()) && tagId(sectorOf(b)) == kTagFileSet) {
                FSD = static_cast<std::uint32_t>(at);
                lost = false;
                break;
            }
        }
        // The buffer now holds the last probe, so the sector first named is read again.
        if (tagId(sectorOf(b)) != kTagFileSet)
            read(FSD, 1, b.data());
    }
    // A file set that could not be read leaves the volume without its root.
    root.data.unreadable = lost;
    const bool fileSetRead = tagId(sectorOf(b)) == kTagFileSet;
    // The address of the root's entry: its block at byte 404 and its partition at byte 408.
    const std::uint32_t B = le32(b.data() + 404);
    const std::uint16_t partition = le16(b.data() + 408);
    root.icbBlock = B;
    root.icbPartition = partition;
    bool searched = false;
    RootFE = resolveEntry(B, partition, b.data(), searched, &root.data.unreadable);
    // Without a file set, B would not be the root's address and could not be used to search for
    // directories, hence the test of fileSetRead.
    if (RootFE == 0 && root.data.unreadable && fileSetRead && !stopRequested()) {
        // The root's entry could not be read: its descriptors are looked for,
        // and listed under the volume, which stays flagged (what the entry
        // said of the root is lost with it).
        if (const std::uint32_t data = FindLostRootData(B, partition)) {
            RootDir = data;
            root.found = true;
            root.data = ReadDirectoryRun(data);
            root.length = root.data.bytes.size();
            root.data.unreadable = true;
        }
        return root;
    }
    if (RootFE == 0 || stopRequested())
        return root;
    const auto fe = parseFileEntry(sectorOf(b));
    if (!fe || fe->lAd == 0)
        return root;
    // resolveEntry() does not compare the tag location, so an entry of another file or directory
    // could have been taken.
    if (fe->location != B) {
        // Not the root this file set names: look for it by its tag.
        RootFE = LocateDescriptor(b.data(), RootFE, B, true);
        if (RootFE == 0)
            return root;
    }
    // Parsed again, since the search may have put another entry into the buffer.
    const auto entry = parseFileEntry(sectorOf(b));
    if (!entry || entry->lAd == 0)
        return root;
    root.entrySector = RootFE;
    const auto area = entry->area(sectorOf(b));
    if (entry->embedded()) {
        // An embedded root has to start with the descriptor of its parent, which has no name;
        // other data is not taken as a directory.
        const auto first = parseFileId(area, 0);
        if (first && first->lFi == 0) {
            RootDir = RootFE;
            root.found = true;
            root.embedded = true;
            root.length = entry->lAd;
            root.data.bytes.assign(area.begin(), area.end());
        }
        return root;
    }
    bool extentsLost = false;
    const auto extents = BuildDirectoryExtents(area, entry->icbFlags, RootFE, partition, &extentsLost);
    if (extents.empty() || extents.front().sector == 0) {
        root.data.unreadable = root.data.unreadable || extentsLost;
        return root;
    }
    RootDir = extents.front().sector;
    root.found = true;
    root.length = entry->informationLength;
    // Saved first, because the assignment below replaces the whole of root.data with its flag.
    const bool unreadable = root.data.unreadable || extentsLost;
    root.data = ReadDirectory(RootDir, root.length, extents);
    root.data.unreadable = root.data.unreadable || unreadable;
    return root;
}

// Finds the start of a root whose entry is lost. The root is its own parent, so the directories
// filed under the root's address are the root and its direct subdirectories. The subdirectories
// are named by entries found in the root's data, the root itself is not. If 300, 310 and 320 are
// filed and the descriptors at 300 lead to 310 and 320, then 300 is left and is the root. It
// returns 0 when none is left or the scan is stopped.
std::uint32_t UDFileSys::FindLostRootData(std::uint32_t rootBlock, std::uint16_t partition)
{
    // The sectors that start a directory (from the partition's map of
    // descriptor tags) whose parent is the root.
    buildTagMap();
    std::vector<std::uint32_t> candidates;
    const auto [from, to] = m_directoryStarts.equal_range(std::uint64_t{partition} << 32 | rootBlock);
    for (auto it = from; it != to; ++it)
        candidates.push_back(it->second);
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::uint8_t> b(kS);
    // The descriptors the entries of their subdirectories name (deleted ones
    // included: their data is not the root's either), each with the
    // directory that names it. An entry that names its own directory (a
    // loop) does not make it a subdirectory.
    std::unordered_map<std::uint32_t, std::uint32_t> named;
    for (const std::uint32_t candidate : candidates) {
        if (stopRequested())
            return 0;
        const DirectoryData d = ReadDirectoryRun(candidate);
        for (std::size_t offset = 0; offset < d.bytes.size() && !stopRequested();) {
            const auto fid = parseFileId(d.bytes, offset);
            if (!fid)
                break;
            offset += fid->length;
            if (!fid->directory() || fid->parent())
                continue;
            bool searched = false;
            const std::uint32_t entry = resolveEntry(fid->icbBlock, fid->icbPartition, b.data(), searched);
            const auto fe = entry ? parseFileEntry(sectorOf(b)) : std::nullopt;
            if (!fe || fe->embedded())
                continue;
            // One descriptor is enough: what counts is where the directory starts, not how far it
            // goes.
            const auto ads = parseAllocDescs(fe->area(sectorOf(b)), fe->icbFlags, 1);
            if (ads.empty())
                continue;
            const std::uint32_t data = directoryDataSector(
                ads.front().position, ads.front().hasPartition ? ads.front().partition : fid->icbPartition);
            if (data != candidate)
                named.emplace(data, candidate);
        }
    }
    // Candidates are sorted, so if several are left the lowest sector is taken.
    for (const std::uint32_t candidate : candidates)
        if (!named.count(candidate))
            return candidate;
    return 0;
}

// Reads a directory of which only the start is known. With no length to go by, it takes sectors
// one after another for as long as they go on with whole, valid descriptors. `offset` is the end
// of the last one accepted, and what lies behind it is cut off at the end.
UDFileSys::DirectoryData UDFileSys::ReadDirectoryRun(std::uint32_t sector)
{
    DirectoryData d;
    std::size_t offset = 0;
    std::vector<std::uint8_t> one(kS);
    bool ended = false;
    for (std::uint32_t at = sector; !ended && at < discEnd() && d.bytes.size() < limits::kMaxUdfDirectoryBytes &&
                                    !stopRequested();
         ++at) {
        if (!readMetadata(at, one.data())) {
            // What followed is not known: the directory may go on there.
            d.unreadable = true;
            break;
        }
        d.bytes.insert(d.bytes.end(), one.begin(), one.end());
        while (!ended) {
            const std::size_t left = d.bytes.size() - offset;
            const std::uint32_t length = fileIdLength(d.bytes, offset);
            if (length == 0) {
                // With fewer bytes left than a header takes, a length of 0 may just mean that the
                // header goes on in the next sector, so this is not yet the end.
                ended = left >= kFidHeader;   // not a descriptor: the end
                break;
            }
            if (length > left)
                break;   // it goes on in the next sector
            const auto fid = parseFileId(d.bytes, offset);
            // One that crosses into the next sector is taken only when its
            // CRC says that sector holds its rest.
            const bool crosses = offset / kS != (offset + length - 1) / kS;
            // A parent descriptor anywhere but at the start belongs to the next directory on the
            // disc, so this one ends before it.
            if (!fid || (offset != 0 && fid->parent()) || !tagChecksumOk(d.bytes.data() + offset) ||
                (crosses && !descriptorCrcMatches(d.bytes, offset))) {
                ended = true;
                break;
            }
            offset += length;
        }
    }
    d.bytes.resize(offset);
    return d;
}

void UDFileSys::ListRootDirectory(RootDirectory root)
{
    if (!root.found || stopRequested())
        return;
    // The root is marked before its entries are listed, so that a folder that leads back to it is
    // shown but not walked again.
    m_walked.insert(root.entrySector);
    if (!root.embedded)
        m_walkedData.insert(RootDir);
    ListDirectory(root.data, root.length, m_volumeId, 0, EntryRef{root.icbBlock, root.icbPartition, true});
}

// Reads a directory's extents into one run of bytes. Sectors that could not be read keep their
// place in it and are noted in `lost` as byte ranges, so that the offsets of the descriptors
// behind them stay right.
UDFileSys::DirectoryData UDFileSys::ReadDirectory(std::uint32_t sector, std::uint64_t length,
                                                  const std::vector<DirectoryExtent>& extents)
{
    DirectoryData d;
    if (sector == 0 || length == 0 || !Scanner)
        return d;
    std::vector<DirectoryExtent> list = extents;
    if (list.empty()) {
        DirectoryExtent e;
        // The length field has 30 bits; the two above it hold the extent's type and must stay 0
        // here.
        e.lengthWord = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0x3FFFFFFFu));
        e.sector = sector;
        list.push_back(e);
    }
    // A directory reads at most so many bytes, whatever its extents say.
    std::uint64_t budget = limits::kMaxUdfDirectoryBytes;
    const std::uint64_t wanted = std::min(length, budget);
    std::vector<std::uint8_t> bad;
    for (const DirectoryExtent& e : list) {
        if (d.bytes.size() >= wanted || stopRequested())
            break;
        if (e.sector == 0 || e.length() == 0)
            continue;
        const std::uint32_t end = discEnd();
        // Descriptors past the end of a cut disc are lost with it.
        if (Scanner->DataPastDiscEnd(e.sector, e.length()))
            d.unreadable = true;
        if (e.sector >= end)
            break;
        const std::uint64_t bytes = std::min<std::uint64_t>({std::uint64_t{e.length()}, budget, std::uint64_t{end - e.sector} * kS});
        if (bytes == 0)
            break;
        budget -= bytes;
        const auto sectors = static_cast<std::uint32_t>((bytes + kS - 1) / kS);
        std::vector<std::uint8_t> more(std::size_t{sectors} * kS);
        Scanner->ReadDiscRetrying(e.sector, sectors, more.data(), &bad);
        // A sector of allocation descriptors between the runs is skipped.
        if (!bad.front() && tagId(std::span<const std::uint8_t>(more.data(), kS)) == kTagAllocationExtent)
            continue;
        const std::size_t at = d.bytes.size();
        d.bytes.insert(d.bytes.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(bytes));
        for (std::uint32_t k = 0; k < sectors; ++k) {
            if (!bad[k])
                continue;
            d.unreadable = true;
            const std::size_t from = at + std::size_t{k} * kS;
            const std::size_t to = std::min<std::size_t>(from + kS, d.bytes.size());
            // Neighbouring bad sectors become one range: with blocks of 2048 bytes, bad sectors 3
            // and 4 give 6144 to 10240. The ranges are thus in order and do not overlap, on which
            // lostRangeIn() relies for its binary search.
            if (!d.lost.empty() && d.lost.back().second == from)
                d.lost.back().second = to;
            else
                d.lost.emplace_back(from, to);
        }
    }
    return d;
}

namespace {

// The lost range of `data` that [from, to) touches, if any.
const std::pair<std::size_t, std::size_t>* lostRangeIn(const UDFileSys::DirectoryData& data, std::size_t from,
                                                       std::size_t to)
{
    // The search gives the first range that ends after `from`; it is touched if it also begins
    // before `to`. For a lost range of 2048 to 4096, the bytes 2000 to 2040 are clear of it and
    // 2040 to 2080 are not.
    const auto it = std::upper_bound(data.lost.begin(), data.lost.end(), from,
                                     [](std::size_t at, const auto& range) { return at < range.second; });
    return it != data.lost.end() && it->first < to ? &*it : nullptr;
}

// The first descriptor at or after `from` (descriptors start on 4-byte
// boundaries): a File Identifier tag with a right checksum, whole and
// outside the lost ranges. `limit` when there is none.
std::size_t nextFileId(const UDFileSys::DirectoryData& data, std::size_t from, std::size_t limit)
{
    for (std::size_t at = (from + 3) & ~std::size_t{3}; at < limit; at += 4) {
        if (const auto* lost = lostRangeIn(data, at, at + kFidHeader)) {
            // Goes on at the first 4-byte boundary after the lost range: 4097 is rounded up to
            // 4100. The 4 taken off here is added again by the loop.
            at = ((lost->second + 3) & ~std::size_t{3}) - 4;
            continue;
        }
        const std::uint32_t length = fileIdLength(data.bytes, at);
        if (length != 0 && at + length <= data.bytes.size() && tagChecksumOk(data.bytes.data() + at) &&
            !lostRangeIn(data, at, at + length))
            return at;
    }
    return limit;
}

} // namespace

// Lists the entries of one directory and goes down into its folders. `self` is the address of the
// directory's own entry; it is needed at the end, when subdirectories hidden by unreadable sectors
// are looked for by their parent. Without a known `self`, that search is left out.
void UDFileSys::ListDirectory(const DirectoryData& data, std::uint64_t length, std::uint32_t parentId, int depth,
                              EntryRef self)
{
    if (stopRequested() || !Scanner)
        return;
    ++WalkedDirectories;
    // Folders listed whose entry could not be read, and the entries of the
    // deleted folders (their descriptors are not lost ones).
    std::vector<LostFolder> lostFolders;
    std::vector<EntryRef> deletedFolders;
    const std::vector<std::uint8_t>& bytes = data.bytes;
    // The bytes of descriptors the directory holds.
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size()));
    std::vector<std::uint8_t> b(kS);
    std::size_t offset = 0;
    while (offset < limit && !stopRequested()) {
        const std::uint32_t need = fileIdLength(bytes, offset);
        // Descriptors in or across sectors that could not be read are lost;
        // the walk goes on at the first whole one after them.
        if (const auto* lost = lostRangeIn(data, offset, offset + std::max<std::size_t>(need, kFidHeader))) {
            offset = nextFileId(data, lost->second, limit);
            continue;
        }
        const auto fid = parseFileId(bytes, offset);
        if (!fid)
            break;   // not a descriptor: the end of this directory
        // Moved on before the checks that skip a descriptor, or the loop would stay on the same
        // one.
        offset += fid->length;
        if (fid->lFi == 0 || fid->parent())
            continue;
        // Deleted descriptors name nothing that can be listed: they are
        // neither counted nor shown.
        if (fid->deleted()) {
            // The directory of a deleted folder may still be on the disc and name this one as its
            // parent. Its address is kept so that it is not taken for a lost folder later.
            if (fid->directory() && deletedFolders.size() < limits::kMaxUdfExtents)
                deletedFolders.push_back({fid->icbBlock, fid->icbPartition, true});
            continue;
        }
        QString name;
        DecodeOstaName(name, fid->identifier.data(), fid->identifier.size());
        if (name.size() > 254)
            name.truncate(254);

        FoundEntryRecord record;
        record.attributes = fid->directory() ? kAttrFolder : kAttrFile;
        record.parentId = parentId;
        bool searched = false;
        bool lost = false;
        const std::uint32_t entrySector = resolveEntry(fid->icbBlock, fid->icbPartition, b.data(), searched, &lost);
        // An entry that cannot be found on such a volume is skipped; one
        // whose sector could not be read is listed, flagged.
        if (entrySector == 0 && (Virtual || VatFallback) && !lost)
            continue;
        std::vector<DirectoryExtent> childExtents;
        DirectoryData child;
        bool childEmbedded = false;
        const auto fe = entrySector ? parseFileEntry(sectorOf(b)) : std::nullopt;
        if (fe) {
            if (fe->embedded())
                record.kindBits |= kEmbeddedBit;
            record.modifyTime = iso::packTime(udfTime(fe->modified.data()));
            // This views the buffer `b`, so nothing may be read into `b` until the extents are
            // built or the embedded bytes copied.
            const auto area = fe->area(sectorOf(b));
            if (fe->lAd == 0) {
                // No data.
            } else if (fe->embedded()) {
                record.startLocation = entrySector;
                record.size = fe->lAd;
                if (fid->directory()) {
                    child.bytes.assign(area.begin(), area.end());
                    childEmbedded = true;
                } else {
                    // An embedded file is as long as the entry says, but not longer than the bytes
                    // it holds. A recorded length of 0 gives way to the number of bytes held.
                    record.size = std::min<std::uint64_t>(fe->lAd, fe->informationLength ? fe->informationLength : fe->lAd);
                }
            } else if (fid->directory() || fe->fileType == kTypeDirectory) {
                childExtents = BuildDirectoryExtents(area, fe->icbFlags, entrySector, fid->icbPartition, &lost);
                if (!childExtents.empty()) {
                    record.startLocation = childExtents.front().sector;
                    record.size = std::min<std::uint64_t>(fe->informationLength, limits::kMaxUdfDirectoryBytes);
                }
            } else {
                bool made = false;
                std::uint32_t first = 0;
                const std::uint64_t size = BuildFileExtents(area, fe->icbFlags, entrySector, fid->icbPartition,
                                                            fe->informationLength, 0, &made, &first, &lost);
                record.startLocation = first;
                record.size = size;
                if (made)
                    record.kindBits |= kExtentsBit;
            }
        }
        // A directory (its entry and its descriptors) is walked once, and
        // only so deep; its descriptors are read before it is listed.
        const bool walk = (record.attributes & kAttrFolder) && entrySector != 0 && depth + 1 < limits::kMaxUdfWalkDepth &&
                          !m_walked.count(entrySector) &&
                          (childEmbedded || (!childExtents.empty() && !m_walkedData.count(childExtents.front().sector)));
        if (walk && !childEmbedded) {
            child = ReadDirectory(record.startLocation, record.size, childExtents);
            lost = lost || child.unreadable;
        }
        if (lost)
            record.flags |= kEntryPartlyUnreadable;
        // Sets record.id, which the lines below use, so it comes before both the note of a lost
        // folder and the walk into it.
        report(record, name);
        if ((record.attributes & kAttrFolder) && entrySector == 0 && lost)
            lostFolders.push_back({record.id, EntryRef{fid->icbBlock, fid->icbPartition, true}});
        if (!walk)
            continue;
        // Marked before the descent, so that a directory which contains itself further down ends
        // the recursion.
        m_walked.insert(entrySector);
        if (!childEmbedded)
            m_walkedData.insert(childExtents.front().sector);
        ListDirectory(child, childEmbedded ? child.bytes.size() : record.size, record.id, depth + 1,
                      EntryRef{fid->icbBlock, fid->icbPartition, true});
    }
    // Subdirectories that what could not be read hid.
    if (!self.known || (!data.unreadable && lostFolders.empty()) || stopRequested() || depth + 1 >= limits::kMaxUdfWalkDepth)
        return;
    std::unordered_set<std::uint32_t> claimed;
    for (const EntryRef& deleted : deletedFolders) {
        if (stopRequested())
            return;
        bool searched = false;
        const std::uint32_t entry = resolveEntry(deleted.block, deleted.partition, b.data(), searched);
        const auto fe = entry ? parseFileEntry(sectorOf(b)) : std::nullopt;
        if (!fe || fe->embedded())
            continue;
        const auto ads = parseAllocDescs(fe->area(sectorOf(b)), fe->icbFlags, 1);
        if (!ads.empty())
            claimed.insert(directoryDataSector(ads.front().position,
                                               ads.front().hasPartition ? ads.front().partition : deleted.partition));
    }
    // A single lost folder is passed on, as a directory found without a name may then be its
    // contents. With several there is no telling which one it belongs to.
    ListLostSubdirectories(self, parentId, lostFolders.size() == 1 ? &lostFolders.front() : nullptr, claimed, depth);
}

// Lists the directories that name `self` as their parent but were reached by no entry. It has to
// run after the normal entries have been walked, because m_walkedData tells which directories are
// accounted for.
void UDFileSys::ListLostSubdirectories(EntryRef self, std::uint32_t parentId, const LostFolder* lostFolder,
                                       const std::unordered_set<std::uint32_t>& claimed, int depth)
{
    buildTagMap();
    std::vector<std::uint32_t> found;
    const auto [from, to] = m_directoryStarts.equal_range(std::uint64_t{self.partition} << 32 | self.block);
    for (auto it = from; it != to; ++it)
        if (!m_walkedData.count(it->second) && !claimed.count(it->second))
            found.push_back(it->second);
    std::sort(found.begin(), found.end());
    for (const std::uint32_t sector : found) {
        if (stopRequested())
            return;
        // Marked first, as the walk below may itself search for lost directories.
        m_walkedData.insert(sector);
        DirectoryData child = ReadDirectoryRun(sector);
        // One directory and one folder without contents are taken to belong together: the entries
        // go under the folder already listed, and no new one is made.
        if (found.size() == 1 && lostFolder) {
            ListDirectory(child, child.bytes.size(), lostFolder->id, depth + 1, lostFolder->entry);
            return;
        }
        // Its name and entry are lost: the folder is named by where its
        // descriptors start.
        FoundEntryRecord record;
        record.attributes = kAttrFolder;
        record.parentId = parentId;
        record.startLocation = sector;
        record.size = child.bytes.size();
        record.flags |= kEntryPartlyUnreadable;
        // A directory that starts at sector 5000 is shown as DIR_5000.
        report(record, QStringLiteral("DIR_") + QString::number(sector));
        ListDirectory(child, child.bytes.size(), record.id, depth + 1, EntryRef{});
    }
}
