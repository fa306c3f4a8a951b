// SourceVolume: the volume a disk engine reads and the source it lies on,
// written once for every engine that reads a volume of the drive list (the
// optical engine reads discs through its counterpart, DiscSource in
// engines/common/disc_source.h).
//
// What it holds: the source (a drive, or a disk-image file when ImageSource
// is set), the volume's place on it (512-byte sectors: its first sector,
// its sector count, its last sector as the drive list gives it), and the
// image file, opened once and kept under a lock so that a scan, preview and
// saving may read through the same object at once.
//
// Attaching: AttachNode takes a drive-list node's volume record. A node of a
// whole-disk kind (fixed, removable or optical drive, their images, the
// RAID disk and the reader's disk) holds no volume and is refused for every
// engine; an engine that cannot read a further kind refuses it in
// ReadsNodeKind. A volume image holds the volume from its first byte; a
// volume inside an image keeps the drive number it had (its reads go to the
// image).
//
// Reads: whole or failed. A failed read leaves zeros in the buffer and goes
// to the scan's record of unreadable ranges (core/unreadable_ranges.h) with
// the reason the source gave, as a read of the sector entry point would.
// Metadata is read with retry: a read that fails whole is not recorded and
// is read again sector by sector, so that only the sectors that fail on
// their own are zeros and recorded, each once (core's ReadRetrying rule,
// the one every engine follows).
#pragma once

#include "core/drive_records.h"
#include "core/sector_access.h"
#include "platform/block_device.h"

#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class SourceVolume {
public:
    SourceVolume() = default;
    virtual ~SourceVolume() = default;
    SourceVolume(const SourceVolume&) = delete;
    SourceVolume& operator=(const SourceVolume&) = delete;

    // True for the node kinds that are whole disks (no volume record).
    static bool IsWholeDiskKind(std::uint8_t kind);

    // Takes the source and the volume's place from `node`; false, with
    // nothing changed, for a whole disk, a node without a volume record or
    // a kind ReadsNodeKind refuses.
    bool AttachNode(const DriveListNode& node, bool imageSource);

    // Reads `count` sectors at an absolute sector of the image file.
    [[nodiscard]] bool ReadImageSectors(std::uint64_t sector, void* buffer, std::uint32_t count);
    // Reads `count` sectors at an absolute sector of the source (the drive,
    // through `handle` when given, or the image file).
    [[nodiscard]] bool ReadSourceSectors(std::uint64_t sector, void* buffer, std::uint32_t count,
                                         DeviceHandle handle = nullptr);
    // The same, but a failure goes to no record: the first, whole try of a
    // read that is read again in parts when it fails.
    [[nodiscard]] bool TryReadSourceSectors(std::uint64_t sector, void* buffer, std::uint32_t count,
                                            DeviceHandle handle = nullptr);
    // The same, again sector by sector when the whole read fails; the
    // number of sectors left unreadable (zeros, recorded).
    [[nodiscard]] std::uint32_t ReadSourceRetrying(std::uint64_t sector, void* buffer, std::uint32_t count,
                                                   DeviceHandle handle = nullptr);
    // What a read with retry left unread: one entry per sector of the
    // read, 1 for a sector that stayed unreadable (zeros, recorded once; a
    // sector a Stop left untried is 1 too, zeros but not recorded), and
    // whether the first, whole read gave every sector.
    struct RetryMap {
        std::vector<std::uint8_t> bad;
        bool whole = false;
    };
    // The same, telling which sectors stayed unreadable.
    [[nodiscard]] std::uint32_t ReadSourceRetrying(std::uint64_t sector, void* buffer, std::uint32_t count,
                                                   RetryMap& map, DeviceHandle handle = nullptr);
    // Reads `count` sectors again while a read fails, `attempts` times at
    // most (a Stop ends the attempts after the first); every failed
    // attempt is recorded as a failed read is. True once one was whole.
    [[nodiscard]] bool ReadSourceAttempts(std::uint64_t sector, void* buffer, std::uint32_t count, int attempts);
    // The source's size in sectors; 0 when it is not known.
    std::uint64_t SourceSectorCount();
    // Where the source ends when it ends before `volumeEnd` (sectors as the
    // source numbers them, exclusive): the first sector it lacks, as a read
    // of it confirms, and the reason that read gave (a truncated image, a
    // device that ends there). Nothing when the source holds the volume or
    // its size is not known.
    struct MissingEnd {
        std::uint64_t start = 0;
        platform::ReadError reason = platform::ReadError::BeyondEnd;
    };
    std::optional<MissingEnd> MissingVolumeEnd(std::uint64_t volumeEnd);
    // The image file of SourceName (null when it cannot be opened).
    platform::BlockSourcePtr imageSource();
    // Closes the image file (readers still holding it keep it open).
    void ReleaseImage();

    // Geometry (512-byte sectors; the volume's sectors count from its start).
    std::uint64_t volumeStartSector() const { return VolumeStartSector; }
    std::uint64_t volumeEndSector() const { return VolumeEndSector; }
    std::uint64_t volumeSectorCount() const { return VolumeSectorCount; }

    // The source.
    std::uint8_t DriveNumber = 0;
    std::uint8_t ImageSource = 0;
    QString SourceName;                 // the disk-image file (260 units at most)

protected:
    // Whether this engine reads a volume node of `kind`; every kind by
    // default.
    virtual bool ReadsNodeKind(std::uint8_t kind) const;

    // Geometry: other layers read it through the accessors above.
    std::uint64_t VolumeStartSector = 0;
    std::uint64_t VolumeEndSector = 0;
    std::uint64_t VolumeSectorCount = 0;

private:
    std::mutex m_imageMutex;            // guards the two below
    platform::BlockSourcePtr m_image;
    QString m_imagePath;                // the path m_image was opened from
};
