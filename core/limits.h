// Every cap on counts, depths and sizes taken from disks, images, scan files
// and signature files lives here, so that all engines bound the same things
// the same way and each cap has one crafted-input test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limits {

constexpr std::uint32_t kSectorSize = 512;
// Largest single transfer through the sector entry point.
constexpr std::uint64_t kMaxTransferBytes = 64ull * 1024 * 1024;
// Nested extended partitions followed before a walk gives up.
constexpr int kMaxPartitionTableDepth = 128;
// Partition tables (MBR and extended boot records) one walk reads in all;
// bounds a crafted chain whose tables branch into many distinct sectors.
constexpr std::uint32_t kMaxPartitionTables = 256;
// GPT entries read from one partition array, whatever the header's count
// says (the UEFI minimum array holds 128; tools allow a few thousand).
constexpr std::uint32_t kMaxGptEntries = 16384;
// Largest GPT entry size accepted from a header (128 x 2^n bytes).
constexpr std::uint32_t kMaxGptEntryBytes = 4096;
// Apple partition map entries examined.
constexpr std::uint32_t kMaxApplePartitionEntries = 256;

// FAT: sectors of one FAT32 allocation table (2^28 entries of 4 bytes); a
// boot sector claiming more is not plausible.
constexpr std::uint32_t kMaxFat32SectorsPerFat = 2u * 1024 * 1024;
// FAT: nesting of folders walked below the root; deeper folders are listed
// but not entered.
constexpr int kMaxFatFolderDepth = 1024;
// FAT deep scan: folder starts kept whose parent is not the root.
constexpr std::uint32_t kMaxFatLostFolders = 1u << 20;
// FAT deep scan: NTFS records kept from free clusters.
constexpr std::uint32_t kMaxForeignNtfsRecords = 1u << 22;
// NTFS deep scan: MFT records kept in the record table, and directories
// (NTFS directory records and FAT directory clusters) kept for the tree.
constexpr std::uint32_t kMaxDeepNtfsRecords = 1u << 26;
constexpr std::uint32_t kMaxDeepDirectories = 1u << 22;
// NTFS deep scan: FAT directory clusters that take part in the cluster-size
// vote (the vote compares every pair).
constexpr std::uint32_t kMaxFatVoteNodes = 8192;
// Deep scans: carved files queued for reporting.
constexpr std::uint32_t kMaxCarvedFiles = 1u << 22;

// NTFS: runs kept for one attribute (the 8 MiB run table of 14-byte entries).
constexpr std::uint32_t kMaxNtfsRunEntries = 8u * 1024 * 1024 / 14;
// NTFS: extension records followed through one attribute list.
constexpr std::uint32_t kMaxNtfsAttributeListRecords = 4096;
// NTFS: MFT records addressed (a 256 GiB $MFT); a damaged $MFT run list
// claiming more is cut here, which bounds the one-byte-per-record map.
constexpr std::uint64_t kMaxNtfsMftRecords = 1ull << 28;
// NTFS: bytes of a non-resident attribute list read.
constexpr std::uint32_t kMaxNtfsAttributeListBytes = 4u * 1024 * 1024;

// Entries of one result in the found-entry store (entries are numbered with
// 32 bits); adds beyond it store nothing.
constexpr std::uint32_t kMaxFoundEntries = 0xFFFFFF00u;

// Signature carving: the furthest a structure walk of one carved file may go
// from the file's first byte (marker, chunk and block chains read from disk).
constexpr std::uint64_t kMaxCarveWalkBytes = 1024ull * 1024 * 1024;
// Largest read window a carve routine asks for in one transfer.
constexpr std::uint32_t kMaxCarveWindowBytes = 1024 * 1024;
// Largest QuickTime movie header ("moov" atom) a carve routine reads; a
// larger one is taken as damage and the candidate is refused.
constexpr std::uint64_t kMaxCarveMovieHeaderBytes = 64ull * 1024 * 1024;

} // namespace limits

namespace limits {
// exFAT: bytes of one folder read for its entry sets (the format's own
// largest directory).
constexpr std::size_t kMaxExFatDirectoryBytes = 256u * 1024 * 1024;
// exFAT: folder levels one tree walk descends.
constexpr std::size_t kMaxExFatFolderDepth = 4096;
// exFAT: where a folder's chain breaks off at an unreadable FAT sector and
// no cluster loop has run, the clusters a search for the folder's next
// cluster looks at: that may start a chain, at most this many, within this
// many clusters of the break.
constexpr std::uint32_t kMaxExFatChainSearchClusters = 4096;
constexpr std::uint64_t kMaxExFatChainSearchDistance = 1u << 20;
// Found-entry tree: folder levels the saving walk descends; parent links the
// store follows when it checks a new folder for a cycle (a longer cycle is
// met by the walk, which enters each folder once).
constexpr std::size_t kMaxFoundFolderDepth = 4096;
constexpr std::size_t kMaxParentLinksChecked = 256;
} // namespace limits

namespace limits {
// Virtual RAID: members of one array (the room of the model's member
// tables), and the largest stripe unit accepted (md allows up to 2 GiB
// chunks; arrays in the field use 4 KiB to a few MiB).
constexpr std::int32_t kMaxRaidMembers = 260;
constexpr std::uint32_t kMaxRaidBlockSectors = 256u * 1024;   // 128 MiB
// Cells of one layout cycle (32 rows per parity position x 260 x 260).
constexpr std::size_t kMaxRaidLayoutCells = 32u * 260 * 260;
// Dynamic-disk database read at most (Windows writes 1 MiB databases).
constexpr std::uint64_t kMaxLdmDatabaseBytes = 64ull * 1024 * 1024;
// Signature carving, TIFF-based files: directories one chain walk follows
// (each directory offset is visited once, and no more than this many).
constexpr std::uint32_t kMaxTiffDirectories = 64;
// ext: block groups whose descriptors are read (2^22 groups of 128 MiB is
// 512 TiB); a superblock claiming more is cut here.
constexpr std::uint32_t kMaxExtGroups = 1u << 22;
// ext: levels of an extent tree below the inode (ext4's own limit).
constexpr std::uint32_t kMaxExtExtentDepth = 5;
// ext: extent-tree node blocks and indirect blocks read for one file.
constexpr std::uint32_t kMaxExtMapBlocks = 1u << 20;
// ext: runs kept for one file; a map with more is cut and marked so.
constexpr std::uint32_t kMaxExtRunsPerFile = 1u << 20;
// ext: blocks of one folder the walk reads (1 GiB of entries at 4 KiB).
constexpr std::uint32_t kMaxExtDirectoryBlocks = 1u << 18;
// ext: folder levels the walk descends below the root.
constexpr std::uint32_t kMaxExtWalkDepth = 1u << 14;
// HFS B-trees: levels an extents-overflow descent goes down (a tree of 2^32
// nodes of the smallest size is far shallower); the header's own depth is
// used when it is smaller.
constexpr std::uint32_t kMaxHfsBTreeDepth = 16;
// HFS: attempts at reading one B-tree node before the search gives up.
constexpr int kHfsNodeReadAttempts = 6;
// HFS: catalog sectors the node-size guess examines (its histogram is
// decided long before).
constexpr std::uint64_t kMaxHfsNodeSizeGuessSectors = 1ull << 22;
// HFS: sectors read at a time by the node-size guess.
constexpr std::uint32_t kHfsGuessChunkSectors = 128;
// HFS: largest allocation block accepted (bytes), 1 GiB.
constexpr std::uint32_t kMaxHfsBlockSize = 1u << 30;
// HFS: leaves of the extents-overflow tree a forward-link walk follows.
constexpr std::uint32_t kMaxHfsLeafWalk = 1u << 20;
// Saving: largest picture embedded in a carved file that is written out
// beside it (the whole picture is held in memory once).
constexpr std::uint32_t kMaxEmbeddedPictureBytes = 48u * 1024 * 1024;
// Preview pane: most bytes of a picture file copied out for the pane, and
// most bytes of a camera RAW file's embedded picture read for it (the
// whole picture is held in memory while it is decoded).
constexpr std::uint64_t kMaxPreviewPictureBytes = 64ull * 1024 * 1024;
constexpr std::uint32_t kMaxPreviewEmbeddedBytes = 48u * 1024 * 1024;
} // namespace limits

namespace limits {
// RAID parameter search: candidate layouts one build lists at most (member
// orders x block sizes x start sectors x parity orders). Four members with
// every choice ticked give 41,184; the bound keeps the list (and the orders,
// n! of them) within about a hundred MiB however many members are entered.
constexpr std::uint64_t kMaxRaidCandidates = 1u << 20;
// Lost-volume search: volumes one search reports at most (each is a drive
// list node; a crafted source with a boot sector in every sector must not
// exhaust the node ids or memory).
constexpr std::size_t kMaxFoundVolumes = 4096;
// ISO 9660 (CD/DVD scanner): bytes of a path table read (64 Ki records of
// the largest size fit), records taken from it, sectors of one directory
// (64 MiB of records), and directory levels the walk descends.
constexpr std::uint32_t kMaxIsoPathTableBytes = 1u << 24;
constexpr std::size_t kMaxIsoPathTableRecords = 1u << 16;
constexpr std::uint32_t kMaxIsoDirectorySectors = 1u << 15;
constexpr std::size_t kMaxIsoWalkDepth = 1u << 12;
// Extents of one ISO 9660 file recorded in several (each up to 4 GiB; a
// file of 64 Ki extents is past any disc).
constexpr std::size_t kMaxIsoFileExtents = 1u << 16;
// Bytes of directory records the plain listing of an ISO 9660 volume keeps
// for its Rock Ridge listing (the records of about a million files).
constexpr std::size_t kMaxIsoKeptDirectoryBytes = std::size_t{1} << 27;
// Directory starts the lost-directory search of an ISO 9660 volume keeps for
// its Rock Ridge listing (one per directory no tree reached).
constexpr std::size_t kMaxLostIsoDirectories = 1u << 16;
// Session tables of rewritable discs: tables followed from one another, and
// sectors of one table read.
constexpr int kMaxSessionTableDepth = 16;
constexpr std::uint32_t kMaxSessionTableSectors = 64;
// Signature catalogue: records read from "FileSignatures.cfg". A TypeId is
// one byte and equals the record's position, so no catalogue the program
// writes holds more; the rest of a longer file is ignored.
constexpr std::size_t kMaxSignatureRecords = 256;
// Document preview: bytes of a text or HTML file shown, bytes of an office
// document or PDF copied for its preview (a larger one shows no preview),
// and the pixels of one rendered PDF page (at 80 dpi about 1.8 m square).
constexpr std::uint64_t kMaxPreviewDocumentTextBytes = 2ull * 1024 * 1024;
constexpr std::uint64_t kMaxPreviewDocumentBytes = 256ull * 1024 * 1024;
constexpr std::uint64_t kMaxPdfPagePixels = 32ull * 1024 * 1024;
} // namespace limits

namespace limits {
// Lost-volume deep search: directory clusters collected by one pass (16
// bytes each), records of one group kept (and listed on its volume), and
// block groups whose superblock positions are remembered for the last ext
// volume found.
constexpr std::size_t kMaxLostDirectoryCandidates = 4u << 20;
constexpr std::size_t kMaxLostGroupRecords = 1u << 20;
constexpr std::size_t kMaxLostGroupClusters = 1u << 20;
constexpr std::uint64_t kMaxExtBackupPositions = 1u << 19;
} // namespace limits

namespace limits {
// UDF (CD/DVD scanner): bytes of one directory read, directory levels the
// walk descends, allocation descriptors of one entry (its extents), chained
// Allocation Extent Descriptors followed, bytes of a VAT, tags kept in the
// descriptor map of one partition, older volumes listed, and session-table
// records and sectors read.
constexpr std::uint64_t kMaxUdfDirectoryBytes = 64ull * 1024 * 1024;
constexpr int kMaxUdfWalkDepth = 1024;
constexpr std::size_t kMaxUdfExtents = 65535;
constexpr int kMaxUdfExtentChain = 1024;
constexpr std::uint64_t kMaxUdfVatBytes = 64ull * 1024 * 1024;
constexpr std::size_t kMaxUdfTagMapEntries = 1u << 20;
constexpr int kMaxUdfExtraVolumes = 8;
constexpr int kMaxUdfSessionRecords = 256;
constexpr std::uint32_t kMaxUdfSessionTableSectors = 64;

// Probing a RAID candidate: the most of a FAT32 allocation table read for the
// root folder's chain (a wrong layout's boot sector may claim terabytes), and
// the most clusters of that chain looked at.
constexpr std::uint64_t kMaxRaidProbeFatBytes = 4ull * 1024 * 1024;
constexpr std::size_t kMaxRaidProbeRootClusters = 4096;

// HFS catalog gathering: the most catalog nodes read in one pass (a catalog
// of 2^24 nodes of 4 KiB is 64 GiB).
constexpr std::uint64_t kMaxHfsCatalogNodes = 1ull << 24;
// HFS deep scan: separate runs of unreadable sectors the sector search
// keeps to tell a catalog node it could not read (further ones are not
// kept, and their nodes are taken as read).
constexpr std::size_t kMaxHfsSearchUnreadableRuns = 1u << 16;
// Optical HFS reader and damaged-disc searches: the leaves a broken-catalog
// search keeps, the attempts per node read, the node-size probes; the path
// tables a root search keeps.
constexpr std::size_t kMaxOpticalHfsFoundLeaves = 1u << 20;
constexpr int kOpticalHfsReadAttempts = 6;
constexpr std::uint32_t kMaxOpticalHfsNodeSizeProbes = 4096;
// Optical HFS reader: leaf nodes of the extents-overflow file read, and
// extents one file is read through (a fork of more is past any disc).
constexpr std::uint32_t kMaxOpticalHfsOverflowLeaves = 1u << 16;
constexpr std::size_t kMaxOpticalHfsFileExtents = 1u << 16;
constexpr std::size_t kMaxPathTableFinds = 4;
// HFS+ hard links: the most folder copies made for further links of a
// directory, per gathered folder and in all, and the most file copies made
// for them.
constexpr std::uint64_t kHfsLinkCopiesPerFolder = 64;
constexpr std::uint64_t kMaxHfsLinkFolderCopies = 1ull << 22;
constexpr std::uint64_t kMaxHfsLinkFileCopies = 1ull << 22;
} // namespace limits

namespace limits {
// Lost-volume files: the largest file read back (65,535 volumes of 1,402
// bytes are about 92 MB; real files hold a few volumes and their directory
// clusters).
constexpr std::int64_t kMaxLostVolumeFileBytes = 128ll * 1024 * 1024;
} // namespace limits
