// DiscSource: the disc an optical engine reads and the drive it lies in,
// the optical counterpart of SourceVolume (engines/common/source_volume.h).
//
// What it holds: the drive node the collector recorded (CCDInfo,
// core/optical_drives.h), its read-only MMC device and the sector reader
// over it (core/optical_sectors.h), or the disc's image file when the disc is
// read through one (ReadThroughFile; ImageCopied for a copy of 2,048-byte
// sectors written from the disc).
//
// Attaching: setDrive takes a node and a device (tests hand in an emulated
// drive); SelectCurrentDrive takes the collector's current drive, opening
// it unless the disc is read through its image. DetachDrive lets both go.
//
// Reads are in 2,048-byte sectors (DiscSectorBytes; other formats only for a
// found file's own sectors). A read is whole or it fails, its failed sectors
// zeroed. ReadDiscSectors is what the engine reads its structures through
// (an engine may map sectors there); ReadDiscRetrying reads metadata with
// retry, one command at a time: a command that fails is read again sector
// by sector, and only the sectors that fail on their own are zeros, marked
// and added to the scan's record of unreadable ranges (in 512-byte sectors,
// as the record counts them), each once. Nothing here shows a message or
// writes to the medium.
#pragma once

#include "core/optical_sectors.h"
#include "engines/common/scan_engine.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct OpticalDriveNode;
namespace platform { class MmcDevice; }

class DiscSource {
public:
    DiscSource();
    virtual ~DiscSource();
    DiscSource(const DiscSource&) = delete;
    DiscSource& operator=(const DiscSource&) = delete;

    // The bytes of one sector of the disc's data and structures.
    static constexpr std::uint32_t DiscSectorBytes = optical::kUserSector;

    // ---- attaching ----------------------------------------------------------
    // The drive to read: `node`, through `device` (none: only its image can
    // be read).
    void setDrive(OpticalDriveNode* node, std::unique_ptr<platform::MmcDevice> device);
    // Takes the collector's current drive; `readThroughFile` reads its
    // image instead of the drive.
    void SelectCurrentDrive(std::uint8_t readThroughFile);
    // Forgets the drive, its device and its reader.
    void DetachDrive();
    OpticalDriveNode* driveNode() const { return m_node; }

    // ---- reads ----------------------------------------------------------------
    // `count` sectors from `lba` as the engine reads its structures: by
    // default ReadDiscUnmapped in the user-data format.
    virtual bool ReadDiscSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);
    // `count` sectors from `lba`: from the drive in commands of at most
    // optical::kMaxSectorsPerCommand sectors (each falling back to single
    // sectors only where it fails), or from the image in `imageFormat`.
    bool ReadDiscUnmapped(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::uint8_t imageFormat);
    // ReadDiscSectors with retry, as described above. `bad` (when given)
    // gets one entry per sector, 1 for those that stayed unreadable. True
    // when all were read. A Stop ends the read between commands: the rest is
    // zeros and not counted as unreadable.
    bool ReadDiscRetrying(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::vector<std::uint8_t>* bad);
    // A found file's sectors in `format` (optical::bufferUnit(format) bytes
    // each), from the drive or the image.
    bool ReadFileFormatSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::uint8_t format);

    // Reads `count` sectors of `unit` bytes from `lba` with `read`, of which
    // the first `bytes` belong to a found file; where the read fails, each
    // sector again on its own, and a sector that still fails is zeros,
    // counted in `st` (when it holds file bytes) and told to `unreadable`.
    // False when `unreadable` ended the read.
    using SectorRead = std::function<bool(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer)>;
    static bool ReadFileSectorsRetrying(const SectorRead& read, std::uint32_t lba, std::uint32_t count,
                                        std::uint8_t* buffer, std::uint32_t unit, std::size_t bytes,
                                        FileDataStatus& st, const ScanEngine::UnreadableSector& unreadable);

    // ---- the source -----------------------------------------------------------
    // The drive's read method from the inventory.
    std::uint8_t ReadMethod = 0;
    // 1 when the disc is read through its image file.
    std::uint8_t ReadThroughFile = 0;
    // 1 when that image is a copy of 2,048-byte sectors written from the disc.
    std::uint8_t ImageCopied = 0;
    // The image path of the drive taken.
    QString ScanImagePath;

protected:
    OpticalDriveNode* m_node = nullptr;
    std::unique_ptr<platform::MmcDevice> m_device;
    std::unique_ptr<optical::OpticalSectorReader> m_reader;
};
