// Command blocks of the MMC commands the optical code sends, and the decoding
// of the sense data a drive returns.
//
// Every builder returns the exact bytes sent; multi-byte fields are
// big-endian as MMC defines them. All of them are read commands.
#pragma once

#include "platform/mmc_device.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::mmc {

inline constexpr std::uint8_t kInquiry = 0x12;
inline constexpr std::uint8_t kModeSense6 = 0x1A;
inline constexpr std::uint8_t kReadCapacity = 0x25;
inline constexpr std::uint8_t kRead10 = 0x28;
inline constexpr std::uint8_t kReadToc = 0x43;
inline constexpr std::uint8_t kGetConfiguration = 0x46;
inline constexpr std::uint8_t kReadDiscInformation = 0x51;
inline constexpr std::uint8_t kReadTrackInformation = 0x52;
inline constexpr std::uint8_t kReadCd = 0xBE;

inline constexpr std::size_t kRawSectorBytes = 2352;
inline constexpr std::size_t kUserSectorBytes = 2048;
inline constexpr std::size_t kForm2SectorBytes = 2324;

// INQUIRY with the given allocation length (192 for the drive inventory).
std::array<std::uint8_t, 6> inquiry(std::uint8_t allocation = 0xC0);
// MODE SENSE(6) of the capabilities page 2Ah, block descriptors disabled.
std::array<std::uint8_t, 6> modeSenseCapabilities(std::uint8_t allocation = 0xC0);
// GET CONFIGURATION, all features from feature 0.
std::array<std::uint8_t, 10> getConfiguration(std::uint16_t allocation = 2048);
std::array<std::uint8_t, 10> readCapacity();
// READ TOC/PMA/ATIP: format 0 (TOC) or 1 (session information).
std::array<std::uint8_t, 10> readToc(std::uint8_t format, bool msf, std::uint16_t allocation);
std::array<std::uint8_t, 10> readDiscInformation(std::uint16_t allocation = 35);

enum class TrackAddress : std::uint8_t { Lba = 0, Track = 1, Session = 2 };
std::array<std::uint8_t, 10> readTrackInformation(TrackAddress type, std::uint32_t number,
                                                  std::uint16_t allocation = 68);

// READ CD of `count` whole 2,352-byte sectors: sync, all headers, user data,
// EDC/ECC (byte 9 = F8h), any sector type.
std::array<std::uint8_t, 12> readCd(std::uint32_t lba, std::uint32_t count);
// READ CD of CD-DA sectors (expected type CD-DA, user data only: 2,352 bytes).
std::array<std::uint8_t, 12> readCdAudio(std::uint32_t lba, std::uint32_t count);
// READ(10): a proper 10-byte block with control byte 0; the transfer length
// is 16 bits (bytes 7-8), so at most 65,535 sectors per command.
std::array<std::uint8_t, 10> read10(std::uint32_t lba, std::uint16_t count);

// Sense data in fixed (70h/71h) or descriptor (72h/73h) format. Nothing is
// read beyond `sense`; unknown or short data gives key 0.
MmcSense decodeSense(std::span<const std::uint8_t> sense);

// What a failed command means to its caller.
enum class SenseClass : std::uint8_t {
    None,             // no sense, or recovered error: the data is good
    NotReady,         // no medium, becoming ready, tray open
    MediumError,      // unreadable sector
    IllegalRequest,   // the drive does not support the command or address
    HardwareError,
    UnitAttention,    // medium changed, reset
    Aborted,
    Other,
};
SenseClass classifySense(const MmcSense& sense);
// The name of a sense key ("NOT READY", "MEDIUM ERROR" ...), for logs.
const char* senseKeyText(std::uint8_t key);
// A short text for well-known additional sense codes ("medium not present",
// "unrecovered read error" ...); nullptr when the code is not in the table.
const char* additionalSenseText(std::uint8_t asc, std::uint8_t ascq);

// MMC profile number to the medium name the drive inventory shows; empty for
// profiles outside the table.
const char* profileMediaText(std::uint16_t profile);

// Big-endian helpers for answers of the drive.
inline std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline void putBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
inline void putBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

} // namespace platform::mmc
