// Volumes of Mac-formatted disks: the drive-list builder sees no HFS, HFS+ or
// HFSX volume (nothing mounts them for it), so GetVol reads the partition
// structures of every disk in the list itself and appends each such volume
// as a node of kind 25:
//  1. from an Apple partition map (512- or 1024-byte blocks), including the
//     FAT32, exFAT and NTFS partitions the map describes;
//  2. else from a GPT: every entry of the HFS+ type or whose volume header
//     reads "H+" or "HX";
//  3. else from the MBR and its extended tables: every partition of type 0xAF;
//  4. else, when the disk is itself one HFS+ or HFSX volume, that volume.
// Partitions that already have a volume slot are not listed twice.
//
// Everything read is untrusted: the map walk examines at most
// limits::kMaxApplePartitionEntries entries and ends at the first block that
// is not a map entry; the GPT step never reads past the first 1000 sectors
// or the disk's end; sizes are 64-bit products.
#pragma once

#include "core/drive_records.h"
#include "core/partition_walk.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One HFS+ partition found through a GPT or an MBR, before it becomes a node.
struct MacPartitionEntry {
    std::uint64_t startSector = 0;
    // GPT: the last sector itself; MBR: one past the last sector.
    std::uint64_t endSector = 0;
    std::uint8_t hfsx = 0;              // the volume header reads "HX"
    std::uint8_t freeSpace = 0;
    std::uint8_t partitionScheme = 0;   // 2 GPT, 3 MBR, 0 none (the whole disk)
    QString name;
};

// The disk whose volumes are listed, and how to read it.
struct MacDisk {
    std::uint16_t nodeId = 0;           // DriveListNode::id of the disk
    std::uint8_t driveNumber = 0;       // DriveId used for its sectors
    std::uint64_t totalSectors = 0;     // 0 when unknown
    SectorReader read;
};

class GetVol : public QObject {
    Q_OBJECT
public:
    explicit GetVol(QObject* parent = nullptr);
    ~GetVol() override;

    // For every disk node (kinds 0 and 4) of `list`, in list order, finds its
    // Mac volumes, reading the disk's device directly, then appends them
    // after the list's last node in the order found. The list's
    // DriveListTail is not moved. Node ids continue the list's NextDriveNumber.
    void AppendMacVolumes(DriveList& list);

    // Finds the Mac volumes of one disk and keeps them in the temporary list.
    // Returns how many were found.
    int ListApplePartitions(const MacDisk& disk, DriveList& list);

    // The three steps, exposed for the tests. Each returns what it found.
    int ListApplePartitionMap(const MacDisk& disk, DriveList& list);
    // `used` says whether the disk has a GPT of the kind that lists HFS+
    // partitions (when not, the MBR step follows).
    std::vector<MacPartitionEntry> ListGptHfsPartitions(const MacDisk& disk, const DriveList& list, bool& used);
    std::vector<MacPartitionEntry> ListMbrHfsPartitions(const MacDisk& disk, const DriveList& list);
    // A disk with no partition structure that is itself one HFS+ or HFSX
    // volume (scheme 0, from sector 0 to the volume's end).
    std::optional<MacPartitionEntry> WholeDiskHfsVolume(const MacDisk& disk, const DriveList& list);

    // True when a volume-slot node (kind 1) of drive `driveId` starts at `sector`.
    static bool StartsLetteredVolume(const DriveList& list, std::uint64_t sector, std::uint8_t driveId);
    // Free bytes of the HFS+ / HFSX volume starting at `startSector`, 0 when
    // its header does not read "H+" or "HX".
    static std::uint64_t ReadHfsPlusFreeBytes(const SectorReader& read, std::uint64_t startSector);
    // The same, with nothing when the header cannot be read or is not one
    // (0 is a figure then: a full volume).
    static std::optional<std::uint64_t> RecordedHfsPlusFreeBytes(const SectorReader& read, std::uint64_t startSector);

    // The temporary nodes found so far (each carries its VolumeRecord).
    const std::vector<std::unique_ptr<DriveListNode>>& foundNodes() const { return m_found; }

private:
    DriveListNode& addFoundNode(DriveList& list);
    void convertEntries(const MacDisk& disk, const std::vector<MacPartitionEntry>& entries, DriveList& list);

    std::vector<std::unique_ptr<DriveListNode>> m_found;
};
