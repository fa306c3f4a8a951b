// The HFS reader of the CD/DVD scanner: lists the HFS or HFS+ (HFSX) volume
// on a data track, from the master directory block or volume header (or the
// alternate header near the volume's end), by walking the catalog B-tree's
// chain of leaf nodes and reporting every folder and file record. When the
// chain cannot be walked (unreadable header, unreadable or empty leaves) it
// searches the catalog area for leaf nodes and lists those it has not listed
// yet, under a folder named "Lost HFS Disc".
//
// An HFS wrapper around an embedded HFS+ volume is read as that HFS+ volume.
//
// Every leaf is read before any record is listed: a leaf that cannot be read
// (tried again sector by sector, its bad sectors recorded as unreadable) is
// placed by the leaves that link to it, and the folders whose entries it may
// have held are listed flagged as partly unreadable (the volume item when
// the root's entries or the root's own record were there).
//
// Units are 512 bytes, sectors 2,048 bytes. Every file gets the sector and
// byte offset of its own first allocation block; a file of more than one
// extent (its catalog record's, then the extents-overflow file's) also gets
// its runs (CDFilesys::FileRuns). A file's size is bounded by its extents,
// the volume and the disc; a file cut so is flagged partly unreadable.
// Every count read from the disc is bounded: the leaf walk stops at a node
// met before, node reads are tried six times, the searches stay inside the
// catalog and the disc.
#pragma once

#include "core/optical_drives.h"
#include "found/found_entry.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CDFilesys;

class HFSFileSys : public QObject {
    Q_OBJECT
public:
    // A leaf node found by the search: its links, kind, height, record
    // count, byte offset within its sector and its sector.
    struct LeafNodeRecord {
        std::uint32_t ForwardLink = 0;
        std::uint32_t BackwardLink = 0;
        std::int8_t Kind = 0;
        std::uint8_t Height = 0;
        std::uint16_t RecordCount = 0;
        std::uint16_t ByteOffset = 0;
        std::uint32_t Sector = 0;
    };

    HFSFileSys();

    void SetReadSource(std::uint8_t readThroughFile) { ReadThroughFile = readThroughFile; }
    // Lists the volume of the scanner's current track.
    void ScanHfs(CDFilesys* scanner);
    void Reset();

    bool OpenHfsVolume();
    // Reads the leaves of the chain from `firstLeaf` (WalkCatalogLeaves) or
    // those the search found and the chain did not reach
    // (ListFoundLeafNodes); ListLeaves then lists the records of the leaves
    // read, in that order.
    void WalkCatalogLeaves(std::uint32_t firstLeaf);
    void FindCatalogNodeSize();
    void SearchBrokenDirectories(std::uint32_t sector);
    void ListFoundLeafNodes();
    void ListLeaves(std::size_t from, std::size_t to);
    // `rootUnreadable`: the item is flagged as partly unreadable and counted.
    void AddHfsVolumeItem(bool rootUnreadable = false);

    CDFilesys* Scanner = nullptr;
    std::array<std::uint8_t, 512> VolumeHeaderCopy{};
    std::array<std::uint8_t, 162> MdbCopy{};
    std::uint8_t ReadMethod = 0;
    std::uint8_t ReadThroughFile = 0;
    std::uint8_t HfsKind = 5;
    std::uint64_t VolumeStart = 0;   // units
    std::uint64_t VolumeLength = 0;  // units
    std::uint64_t ExtentsHeaderUnit = 0, CatalogHeaderUnit = 0;
    std::uint32_t VolumeHeaderSector = 0;
    std::uint32_t CatalogHeaderSector = 0, CatalogHeaderOffset = 0;
    std::uint32_t ExtentsHeaderSector = 0;
    // Allocation block size in bytes, and (classic HFS) the first
    // allocation block in units.
    std::uint32_t BlockSize = 0, FirstAllocationUnit = 0, TotalBlocks = 0;
    std::uint32_t RootNode = 0, FirstLeaf = 0, LastLeaf = 0, TotalNodes = 0, NodeSize = 0, MaxKeyLength = 0;
    std::uint16_t HeaderRecordCount = 0;
    // The catalog file's extents from the header: start and count in
    // allocation blocks.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> CatalogExtents;
    // The extents-overflow file's extents, and the data-fork records read
    // from its leaves (once, when a file first needs them), keyed by file
    // and the fork block they continue from.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ExtentsFileExtents;
    bool OverflowRead = false;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>>
        OverflowExtents;
    std::uint64_t HighestId = 0;
    int ReadFailed = 0, LostVolume = 0, EmptyNode = 0, VolumeItemAdded = 0;
    // Leaves found by the search, and the catalog nodes already read.
    std::vector<LeafNodeRecord> FoundLeafNodes;
    std::unordered_set<std::uint32_t> ListedNodes;
    // Catalog nodes a leaf links to (or the chain reached) that could not
    // be read, and the folder ids (inclusive ranges) whose entries may have
    // been in them.
    std::vector<std::uint32_t> LostNodes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> LostFolderRanges;
    bool FolderEntriesLost(std::uint32_t id) const;

Q_SIGNALS:
    void SetStatusMsg(bool);
    void SetProgressValue(ulong);
    void SetMaxProgressValue(ulong);
    void ProcessInfo(QString);
    void StopProcess(int);

private:
    OpticalSessionRecord* session() const;
    // `bytes` bytes from byte `offset` of sector `sector` on (the read may
    // span sectors), with up to `attempts` tries.
    bool readBytes(std::uint32_t sector, std::uint32_t offset, std::size_t bytes, std::uint8_t* out, int attempts);
    // The same for metadata: when every try fails, the sectors are read
    // once more one by one, and those that fail go to the scan's record of
    // unreadable ranges. False when a sector of it could not be read.
    bool readMetadata(std::uint32_t sector, std::uint32_t offset, std::size_t bytes, std::uint8_t* out, int attempts);
    bool checkSignature(const std::uint8_t* buffer, std::uint32_t sector, std::size_t offset);
    void parseHfsPlusHeader(const std::uint8_t* header);
    void parseHfsMdb(const std::uint8_t* mdb);
    void readCatalogHeaderNode();
    // Where catalog node `n` lies: its first sector and byte offset there.
    bool nodePosition(std::uint64_t n, std::uint32_t* sector, std::uint32_t* offset) const;
    bool readNode(std::uint32_t sector, std::uint32_t offset, std::vector<std::uint8_t>& node);
    // The catalog node number at a sector and byte offset.
    std::uint64_t nodeNumberAt(std::uint32_t sector, std::uint32_t offset) const;
    void reportRecords(const std::vector<std::uint8_t>& node, std::uint32_t count, std::uint32_t nodeSector,
                       bool firstLeaf);
    void makeLostFolder();
    // The unit of allocation block `start` of the volume.
    std::uint64_t blockUnit(std::uint32_t start) const;
    // An HFS wrapper's embedded HFS+ volume, opened in its place.
    bool openEmbeddedVolume(const std::uint8_t* mdb);
    // Reads the extents-overflow file's leaves into OverflowExtents.
    void readOverflowExtents();
    // The byte past the volume's end on the disc.
    std::uint64_t volumeEndByte() const;
    // The runs of a file's data fork (disc bytes and lengths) from its
    // record's extents and the overflow file's, bounded by the volume and
    // the disc (past the disc's end only inside the volume of a disc cut
    // short of it), and cut at `size`; their total is at most `size`.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> fileRuns(
        std::uint32_t fileId, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& extents,
        std::uint64_t size);
    // A leaf read and not listed yet: its number, place and record count,
    // and its bytes (empty once too many are held: read again to list it).
    struct HeldLeaf {
        std::uint32_t number = 0;
        std::uint32_t sector = 0, offset = 0;
        std::uint32_t records = 0;
        std::vector<std::uint8_t> data;
    };
    // The first and last keys of a leaf read, and its links.
    struct LeafBounds {
        std::uint32_t forward = 0, backward = 0;
        std::uint32_t firstParent = 0, lastParent = 0;
        bool firstIsThread = false;
    };
    void holdLeaf(std::uint32_t number, std::uint32_t sector, std::uint32_t offset, std::uint32_t records,
                  std::vector<std::uint8_t> node);
    void flagFoldersOfLostNodes();
    std::vector<HeldLeaf> m_leaves;
    std::uint64_t m_heldBytes = 0;
    std::unordered_map<std::uint32_t, LeafBounds> m_leafBounds;
    // The chain's first leaf could not be read, or held no records.
    bool m_firstLeafBad = false;
    bool m_firstLeafLost = false;
    std::uint32_t m_volumeId = 0;
};
