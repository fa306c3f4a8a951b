// Reading sectors of an optical disc: the family of readers every optical
// scanner, preview and saver goes through.
//
// All readers share one shape (first sector, count, buffer, format, method;
// true on success) and differ by transport: MMC commands on the open drive,
// a disc image file, or CD-DA frames for audio tracks.
//
// Sector formats: 0 raw 2,352-byte CD sectors; 1 user data (2,048 bytes);
// 2 CD Mode 2 Form 1 and 60 CD Mode 2 Form 2, where each sector's own header
// decides what is delivered (Mode 1: 2,048 bytes from byte 16; Mode 2 with
// the Form 2 bit: 2,324 bytes from byte 24; Mode 2 otherwise: 2,048 bytes
// from byte 24). A format the mode probe left undetermined (255) is read as
// format 2, which follows the header as well.
//
// Read methods: 1 CD, 2 DVD, 3 BD. A drive whose own method is 1 uses the
// caller's method; any other drive method overrides the caller's. Method 0
// (media the inventory could not name) is read with READ(10), which every
// MMC drive serves for data sectors.
//
// A multi-sector read is whole or it failed: when any sector cannot be read
// the call returns false, the failed sectors' bytes are zeroed (so that a
// signature test on them fails) and every other sector keeps its data;
// `sectorStatus()` tells which sectors were read. Nothing here shows a
// message or writes to the medium.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QFile;
struct UdfFileExtents;

namespace platform { class MmcDevice; }

namespace optical {

inline constexpr std::uint32_t kRawSector = 2352;
inline constexpr std::uint32_t kUserSector = 2048;
inline constexpr std::uint32_t kForm2Sector = 2324;
// Requests longer than this go sector by sector.
inline constexpr std::uint32_t kMaxSectorsPerCommand = 50;

// Bytes a caller's buffer must hold per sector of a format.
std::uint32_t bufferUnit(std::uint8_t format);

// The user data of one raw sector by its own header: where it starts and how
// long it is. `format` decides the size when the header names no mode.
struct SectorPayload {
    std::uint32_t offset;
    std::uint32_t size;
};
SectorPayload payloadOf(const std::uint8_t* raw2352, std::uint8_t format);

class OpticalSectorReader {
public:
    // `driveReadMethod` is the drive's ReadMethod from the inventory.
    OpticalSectorReader(platform::MmcDevice* device, std::uint8_t driveReadMethod);

    bool ReadOpticalSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::uint8_t format,
                            std::uint8_t method);
    bool ReadOpticalSectorsOneByOne(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer,
                                    std::uint8_t format, std::uint8_t method);
    // Reads a disc image: `file` when given (open for reading), else the image
    // at `imagePath()`. `imageCopied` marks an image of 2,048-byte sectors
    // written from the disc, read as such whatever the format.
    bool ReadOpticalSectorsFile(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::uint8_t format,
                                std::uint8_t method, QFile* file = nullptr);
    // count × 2,352 bytes of CD-DA.
    bool ReadRawAudioSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);

    // The read of a found entry's sectors: audio tracks (attributes bit
    // 0x40) as CD-DA, everything else by ReadOpticalSectors, or from the disc
    // image when `readThroughFile` (where audio tracks read nothing). With
    // `embedded`, data kept inside a UDF file entry is moved to the start of
    // the buffer.
    bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::uint8_t embedded,
                     std::uint8_t attributes, std::uint8_t format, bool readThroughFile = false);

    // Bytes the last read delivered into the buffer.
    std::uint32_t OpticalSectorSize = 0;
    const std::vector<bool>& sectorStatus() const { return m_status; }

    void setImage(const QString& path, bool imageCopied)
    {
        m_imagePath = path;
        m_imageCopied = imageCopied;
    }
    const QString& imagePath() const { return m_imagePath; }
    void setReadTimeoutMs(std::uint32_t ms) { m_timeoutMs = ms; }

private:
    std::uint8_t methodFor(std::uint8_t callerMethod) const;
    // One command for `count` sectors; on success the payloads are appended
    // at `buffer` and their total returned through `delivered`.
    bool readCommand(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer, std::uint8_t format,
                     std::uint8_t m, std::uint32_t& delivered, bool& mayFallBack);
    bool readOne(std::uint32_t lba, std::uint8_t* buffer, std::uint8_t format, std::uint8_t m,
                 std::uint32_t& delivered);

    platform::MmcDevice* m_device;
    std::uint8_t m_driveMethod;
    std::uint32_t m_timeoutMs;
    QString m_imagePath;
    bool m_imageCopied = false;
    std::vector<bool> m_status;
    // Raw (2,352-byte) sectors of the last READ CD, before their payloads
    // are cut out.
    std::vector<std::uint8_t> m_rawSectors;
};

// Moves the data a UDF file keeps inside its (Extended) File Entry to the
// start of `sector` (2,048 bytes). Nothing changes unless the sector holds a
// File Entry (tag 261) or Extended File Entry (266) of a regular file whose
// extended attributes and embedded data lie inside the sector. Returns the
// number of embedded bytes moved.
std::uint32_t MoveEmbeddedUdfData(std::uint8_t* sector, std::uint32_t sectorBytes = kUserSector);

// The sectors to read for a found file. `start` is its first sector, `size`
// its byte size (plus the data's offset inside the first sector); audio
// tracks (attributes bit 0x40) count in 2,352-byte sectors. A multi-extent
// file takes its sectors from the extent records whose key is `start`.
std::vector<std::uint32_t> BuildSectorList(std::uint32_t start, std::uint64_t size, bool multiExtent,
                                           std::uint8_t attributes,
                                           const std::vector<UdfFileExtents>& extents, std::uint32_t packetFactor = 1);

// The 44-byte canonical PCM WAV header.
std::array<std::uint8_t, 44> MakeWavHeader(std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                                           std::uint16_t channels, std::uint32_t dataSize);

} // namespace optical
