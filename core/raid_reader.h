// The reader of the virtual RAID volume: maps sectors of the volume that a
// `VirtualRaidVolume` describes onto whole-block positions on its member
// disks, reads them through the block-device provider (read-only, cached
// descriptors) and rebuilds blocks of missing members: XOR parity for RAID 5
// and for RAID 6 with one block gone, P and Q (GF(2^8)) for RAID 6 with two.
//
// A read is whole or it fails: a block whose member cannot be read, or whose
// rebuild needs a member that cannot be read, fails the read, and so does
// RAID 0 with a missing member (it has no redundancy). A model that cannot
// describe a volume (block size 0, fewer members than the level needs, no
// layout) is refused before any arithmetic.
//
// Block reads keep no state between calls but the GF(2^8) tables (built once,
// read-only afterwards), so reads may run on several threads at once while
// the model stays unchanged.
#pragma once

#include "core/raid_volume.h"

#include "platform/block_device.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <vector>

// GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D) and the
// generator 2, as RAID 6 uses it. The power table holds 2^i for i = 0..254
// and 0 at 255; the logarithm table holds i at 2^i and 0 at 0.
void BuildGf256Tables();
const std::array<std::uint8_t, 256>& Gf256Power();
const std::array<std::uint8_t, 256>& Gf256Log();
std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b);
// a / b; 0 when a is 0 (b must not be 0).
std::uint8_t GfDivide(std::uint8_t a, std::uint8_t b);
// output[i] = coefficient * input[i]; output[i] = input[i] / coefficient.
void GfMultiplyBlock(std::uint8_t* output, std::uint8_t coefficient, const std::uint8_t* input, std::size_t bytes);
void GfDivideBlock(std::uint8_t* output, std::uint8_t coefficient, const std::uint8_t* input, std::size_t bytes);

// XORs the first `count` blocks of `length` bytes into `output` (one block is
// copied, none leaves `output` alone). The blocks are work space and change.
// Returns 1.
int XorParityRebuild(const std::vector<std::uint8_t*>& blocks, int count, std::uint8_t* output, std::size_t length);

// Level 5: appends one cycle for parity order 0..3 (left-symmetric,
// left-asymmetric, right-symmetric, right-asymmetric); the caller empties the
// layout and sets dataBlocksPerCycle first. Level 0: replaces the layout with
// the n x n cells of one RAID 0 cycle and sets dataBlocksPerCycle. Either way
// the layout is indexed again.
void BuildRaid5LayoutTable(VirtualRaidVolume& raid, int parityOrder);

// Rebuilds `raid.layoutIndex` from `raid.layout`.
void IndexRaidLayout(VirtualRaidVolume& raid);
RaidLayoutIndex BuildRaidLayoutIndex(const std::vector<RaidLayoutCell>& layout);

// The fewest members a level stripes over: two, and for RAID 5 and 6 at least
// one data block per row beside the parity (2, 2, 3); 0 for a level this
// reader does not know.
int RaidMinimumMembers(std::uint8_t level);
// True when the model describes a readable volume: a known level, a block
// size within limits, n members present in the table, a layout, and a cycle
// of at least one data block.
bool RaidModelUsable(const VirtualRaidVolume& raid);

// Opens member disk n for reading; null when it cannot be opened.
using RaidMemberOpener = std::function<platform::BlockSourcePtr(std::int32_t disk)>;

class RaidReader final : public RaidVolumeReader {
public:
    // Reads `model`, or GlobalApp::raid when null. The current drive of
    // GlobalApp decides whether the dynamic-disk adjustments apply. Members
    // are opened through `openMember` when given (a caching layer, for
    // instance), else as physical disks 0x80 + n of the sector entry point.
    explicit RaidReader(const VirtualRaidVolume* model = nullptr, RaidMemberOpener openMember = {})
        : m_model(model), m_openMember(std::move(openMember)) {}

    // Reads `bytes` bytes from sector `sector` of the virtual volume; a
    // partial last sector is read up to the bytes asked for. On failure the
    // buffer is zero-filled. A request of at least one row's data reads each
    // member's share of its rows in one request, the members on threads of
    // their own when the shares are large, and rebuilds lost blocks from
    // those shares; smaller requests read block by block.
    [[nodiscard]] bool ReadRaidVolume(std::uint64_t sector, void* buffer, std::uint64_t bytes) override;
    // Fills `block` (blockBytes bytes) with the whole data block holding
    // `sector`; zero-filled on failure.
    [[nodiscard]] bool ReadRaidBlock(std::uint64_t sector, void* block);

    // Whether large requests read their members' shares on threads of their
    // own (the default) or one after another on the caller's thread.
    void setMembersAtOnce(bool atOnce) { m_membersAtOnce.store(atOnce, std::memory_order_relaxed); }

private:
    const VirtualRaidVolume& model() const;
    const VirtualRaidVolume* m_model;
    RaidMemberOpener m_openMember;
    std::atomic<bool> m_membersAtOnce{true};
};

// The process's reader, which GlobalApp installs as its raidReader.
RaidReader& DefaultRaidReader();
