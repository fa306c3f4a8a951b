// The two headers that identify an HFS-family volume, both at byte 1024 of
// the volume (its sector 2) and both big-endian on disk:
//  - the classic HFS master directory block ("BD", 162 bytes), which may wrap
//    an embedded HFS+ volume;
//  - the HFS+ / HFSX volume header ("H+" / "HX", 512 bytes).
//
// The views read fields straight from the on-disk bytes (no copy, no swap);
// the Swap* functions convert a header in place for code that keeps it as a
// native-order block. Views never read outside the size they are given.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace hfs {

constexpr std::size_t kMasterDirectoryBlockSize = 162;
constexpr std::size_t kVolumeHeaderSize = 512;
// Both headers start 1024 bytes into the volume.
constexpr std::uint64_t kHeaderSectorOffset = 2;

constexpr std::uint16_t kHfsSignature = 0x4244;       // "BD"
constexpr std::uint16_t kHfsPlusSignature = 0x482B;   // "H+"
constexpr std::uint16_t kHfsxSignature = 0x4858;      // "HX"

// Classic HFS master directory block, read in on-disk (big-endian) order.
class MasterDirectoryBlock {
public:
    // `bytes` must hold at least kMasterDirectoryBlockSize bytes.
    explicit MasterDirectoryBlock(const std::uint8_t* bytes) : m_p(bytes) {}

    bool isHfs() const { return signature() == kHfsSignature; }
    std::uint16_t signature() const;
    std::uint32_t allocationBlockSize() const;      // drAlBlkSiz, byte 20
    std::uint16_t firstAllocationBlock() const;     // drAlBlSt, byte 28: in 512-byte sectors
    // The volume name (Pascal string at byte 36, at most 27 characters, cut
    // at a NUL), as 8-bit text.
    QString volumeName() const;
    std::uint16_t embeddedSignature() const;        // drEmbedSigWord, byte 124
    std::uint16_t embeddedStartBlock() const;       // drEmbedExtent.startBlock, byte 126
    std::uint16_t embeddedBlockCount() const;       // drEmbedExtent.blockCount, byte 128
    // An HFS+ volume is embedded in this HFS wrapper (signature "H+" in either byte order).
    bool wrapsHfsPlus() const;
    // Sector of the embedded volume's start, relative to the wrapper's start
    // (its header lies 2 sectors further). 64-bit: the product cannot overflow.
    std::uint64_t embeddedVolumeStartSector() const;

private:
    const std::uint8_t* m_p;
};

// HFS+ / HFSX volume header, read in on-disk (big-endian) order.
class VolumeHeader {
public:
    // `bytes` must hold at least 64 bytes (the fields read here).
    explicit VolumeHeader(const std::uint8_t* bytes) : m_p(bytes) {}

    std::uint16_t signature() const;
    bool isHfsPlus() const { return signature() == kHfsPlusSignature; }
    bool isHfsx() const { return signature() == kHfsxSignature; }
    bool isHfsPlusOrHfsx() const { return isHfsPlus() || isHfsx(); }
    std::uint32_t blockSize() const;     // byte 40
    std::uint32_t totalBlocks() const;   // byte 44
    std::uint32_t freeBlocks() const;    // byte 48
    // Products in 64 bits (a volume of 2^32 blocks of 64 KiB is valid).
    std::uint64_t totalBytes() const { return static_cast<std::uint64_t>(blockSize()) * totalBlocks(); }
    std::uint64_t freeBytes() const { return static_cast<std::uint64_t>(blockSize()) * freeBlocks(); }

private:
    const std::uint8_t* m_p;
};

} // namespace hfs

// Converts the numeric fields of a 162-byte master directory block from
// big-endian to host order in place. The signature (byte 0), the volume name
// and the Finder information are left as they are.
void SwapHfsMasterDirectoryBlock(std::uint8_t* mdb);

// Converts a 512-byte HFS+ volume header in place: attributes, last-mounted
// version, every u32 field from byte 12 to byte 68 (journal block .. write
// count), the encodings bitmap and the five fork descriptors. Signature,
// version and Finder information are left as they are.
void SwapHfsPlusVolumeHeader(std::uint8_t* header);

// Eight bytes, most significant first.
std::uint64_t ReadBigEndianU64(const std::uint8_t* p);

// Swaps the two bytes of every whole 16-bit unit in the first `count` bytes
// (big-endian UTF-16 names and numbers); a trailing odd byte is left alone.
void SwapBytePairs(std::uint8_t* buffer, int count);
