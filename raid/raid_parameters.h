// Turning the choices of the RAID build dialog into the RAID model: either
// one complete model when every parameter is given, or the list of candidate
// layouts (member order x block size x start sector x parity order) that the
// parameter search tries when some are left open.
//
// The dialog fills a plain RaidBuildInput and keeps a RaidParameterBuilder;
// nothing here touches a widget. Members are carried as physical disk numbers
// (n of drive 0x80 + n), never read back from the translated texts that the
// dialog shows, and a negative number marks a "Missing or" entry.
//
// Everything taken from the input is checked before it is used: start
// sectors are non-negative 64-bit numbers, block sizes lie within the
// reader's bound, the repetition is 1 to 32, and the number of candidates a
// build would list is computed (saturating) before any of them is made and
// refused above limits::kMaxRaidCandidates.
#pragma once

#include "core/raid_volume.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class DriveList;

// One member entry in array order.
struct RaidMemberRow {
    std::int32_t disk = 0;          // physical disk n; negative for a missing member
    std::uint64_t sectorCount = 0;  // sectors of the disk as listed ("Total Sector")
    QString startSector;            // "RAID Start Sector" as entered
    bool operator==(const RaidMemberRow&) const = default;
};

// One entry of a tick list, its text as listed.
struct RaidTickEntry {
    QString text;
    bool ticked = false;
};

// What the build dialog shows when the model is built.
struct RaidBuildInput {
    std::uint8_t level = kRaidLevel5;             // 0, 5 or 6 (the current tab)
    int parityRepetition = 1;                     // 1..32
    std::vector<RaidMemberRow> members;           // the member list in array order
    QString blockSize;                            // the block-size box: "64 KB" or "Don't know..."
    std::vector<RaidTickEntry> blockSizeTicks;    // "1 KB" .. "4096 KB"
    int parityOrderIndex = 0;                     // the parity-order box: 0..3, 4 "Don't know..."
    std::array<bool, 4> parityOrderTicks{};       // ticks of the four orders, in ParityOrder code order
    std::vector<RaidTickEntry> startSectorTicks;  // the probable start sectors
    bool startSectorUnknown = false;              // the start-sector box is ticked
    bool blockSizeUnknown = false;                // the block-size box shows "Don't know..."
    bool parityOrderUnknown = false;              // the parity-order box shows "Don't know..."
};

// Shows a message to the user (text, line count); the dialog passes
// ShowSmallMessage.
using RaidMessageSink = std::function<void(const QString& text, int lineCount)>;

// The member disks the build dialog offers: every fixed or removable disk of
// `list` (kinds 0 and 4) that is a physical disk, in list order, as a member
// row with its disk number, its sectors and start sector "0".
std::vector<RaidMemberRow> RaidMemberDisks(const DriveList& list);

// A start sector as entered: an empty text or one that is no number reads as
// 0; a decimal number from 0 to 2^63 - 1 reads as itself; a negative number
// or one too large gives nothing (refused).
std::optional<std::uint64_t> ParseRaidStartSector(const QString& text);

// The block size in KB of a text like "64 KB" (the number before the unit,
// whatever the unit is called in the current language); 0 when the text
// begins with no number or the size lies outside 1 KB .. the reader's largest
// block.
std::uint32_t ParseRaidBlockSizeKb(const QString& text);

// n! x a x b x c, or limits::kMaxRaidCandidates + 1 when that is larger
// (never overflows).
std::uint64_t RaidCandidateCount(int members, std::uint64_t a, std::uint64_t b, std::uint64_t c);

class RaidParameterBuilder {
public:
    RaidParameterBuilder(VirtualRaidVolume& raid, RaidMessageSink showMessage);

    RaidBuildInput input;

    std::uint8_t anyUnknown = 0;             // any of the three choices left open
    std::uint8_t parameterMessageShown = 0;  // a check below has told the user what is missing
    std::uint8_t processMode = 0;            // 0 every parameter given, 2 search for the open ones
    // What the candidates are made of (each holds at least one entry after a
    // successful check).
    std::vector<std::uint32_t> candidateBlockSizes;   // KB
    std::vector<std::uint64_t> candidateStartSectors;
    std::vector<std::uint32_t> candidateParityOrders; // ParityOrder codes
    // Every order of the members, in the order PermuteMemberOrder makes them.
    std::vector<std::vector<std::int32_t>> memberOrders;

    // Decides the process mode, then builds the model. `force` builds the one
    // model even when a choice is open (the parity-order map); without it an
    // open choice leads to the check and the candidate list.
    bool SetSearchMode(bool force);
    // Resets and fills the model from `input`. True after building the one
    // model; with an open choice and no force, the result of
    // ValidateRaidParameters. False without a message of its own when the
    // input cannot describe an array (bad level, repetition, start sector or
    // block size, more missing members than the level can rebuild, a disk
    // listed twice).
    bool BuildRaidModel(bool anyUnknown, bool force);
    // Dynamic-disk detection, the checks of the tick lists (each failure
    // shows its message and sets parameterMessageShown), the candidate inputs
    // and the bound on the candidate count; then BuildRaidCandidates.
    bool ValidateRaidParameters();
    // Fills memberOrders and the model's candidates, order > block size >
    // start sector > parity order. False only when the inputs would give more
    // than limits::kMaxRaidCandidates candidates (nothing is listed then).
    bool BuildRaidCandidates();
    // Appends every permutation of positions first .. last of `order` to
    // memberOrders, swapping position `first` with each later one in turn;
    // appends nothing for a range outside `order` or one with more than
    // limits::kMaxRaidCandidates permutations.
    void PermuteMemberOrder(std::vector<std::int32_t>& order, int first, int last);

    // How many candidates the current candidate inputs give (saturated as
    // RaidCandidateCount).
    std::uint64_t plannedCandidateCount() const;

private:
    bool readCandidateInputs();
    void detectDynamicDisks();
    void show(const QString& text, int lineCount);

    VirtualRaidVolume& m_raid;
    RaidMessageSink m_showMessage;
};

// The texts this part shows, in the build dialog's translation context.
QString RaidNoBlockSizeMessage();
QString RaidNoParityOrderMessage();
QString RaidNoStartSectorMessage();
QString RaidTooManyCandidatesMessage();
