/*
 * Turns an array's level, member list and parity order code into one full cycle of layout cells,
 * each holding a disk, a label and a stripe number. BuildParityLayoutRows drives this: it empties
 * the old layout, has appendCycle check the model and append the cells, then indexes the result.
 * The code helpers convert between parity order codes, list indexes and display texts, and
 * AppendRaidMember keeps a member table within the bound that the layout builder also enforces.
 */
#include "core/raid_layout.h"

#include "core/limits.h"
#include "core/raid_reader.h"

#include <algorithm>

namespace {

// Appends the cycle's cells for a known level and code; false when the model
// cannot have one.
bool appendCycle(VirtualRaidVolume& raid, std::uint32_t code)
{
    const std::int32_t n = raid.memberCount;
    // diskOf indexes the member list unchecked, so the count must be proven against the list
    // before any cell is made.
    if (n < 1 || n > limits::kMaxRaidMembers || raid.members.size() < static_cast<std::size_t>(n))
        return false;
    const auto diskOf = [&](std::int32_t position) { return raid.members[static_cast<std::size_t>(position)].disk; };

    // Here the parity code is ignored and a single member is accepted; n rows of n cells are
    // labelled 1 to n * n.
    if (raid.level == kRaidLevel0) {
        std::uint32_t label = 0;
        for (std::int32_t row = 0; row < n; ++row)
            for (std::int32_t j = 0; j < n; ++j)
                raid.layout.push_back({diskOf(j), QString::number(++label), 0});
        return true;
    }
    const bool raid6 = raid.level == kRaidLevel6;
    if ((raid.level != kRaidLevel5 && !raid6) || ParityOrderIndex(code) < 0 || n < RaidMinimumMembers(raid.level))
        return false;

    // Left orders start parity on the last member and move down, right orders start on the first
    // and move up: with four members, 3, 2, 1, 0 against 0, 1, 2, 3.
    const bool left = code == kLeftSynchronous || code == kLeftAsynchronous;
    const bool synchronous = code == kLeftSynchronous || code == kRightSynchronous;
    // A repetition below 1 would yield no rows at all, yet still report success.
    const std::int32_t repeat = std::max<std::int32_t>(1, raid.parityRepetition);
    std::uint32_t label = 0;
    for (std::int32_t g = 0; g < n; ++g) {
        // RAID 5 puts "P" where RAID 6 puts "RS"; RAID 6's "P" sits just
        // before its "RS", cyclically.
        const std::int32_t last = left ? n - 1 - g : g;
        const std::int32_t p = raid6 ? (last - 1 + n) % n : last;
        // -1 matches no position, so RAID 5 rows never get a second parity cell.
        const std::int32_t rs = raid6 ? last : -1;
        for (std::int32_t r = 0; r < repeat; ++r) {
            const std::int32_t stripe = raid6 ? g * repeat + r : 0;
            std::int32_t rank = 0;       // data cells of the row so far
            std::int32_t nextAsync = 0;  // next member in position order
            for (std::int32_t j = 0; j < n; ++j) {
                if (j == p) {
                    raid.layout.push_back({diskOf(j), QStringLiteral("P"), stripe});
                } else if (j == rs) {
                    raid.layout.push_back({diskOf(j), QStringLiteral("RS"), stripe});
                } else {
                    std::int32_t member = 0;
                    if (synchronous) {
                        // With four RAID 5 members, left synchronous and no repetition, the second
                        // row has last = 2, so labels 4, 5 and 6 go to members 3, 0 and 1. A
                        // cell's place in the row therefore need not be its member's position.
                        member = (last + 1 + rank) % n;   // after the row's last parity cell
                    } else {
                        while (nextAsync == p || nextAsync == rs)
                            ++nextAsync;
                        member = nextAsync++;
                    }
                    ++rank;
                    raid.layout.push_back({diskOf(member), QString::number(++label), stripe});
                }
            }
        }
    }
    if (raid6) {
        // Four members without repetition give 8 data blocks in 16 cells.
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>(repeat * n * (n - 2));
        raid.cellsPerCycle = static_cast<std::uint32_t>(repeat * n * n);
    }
    return true;
}

} // namespace

int ParityOrderIndex(std::uint32_t code)
{
    // Relies on the four codes running consecutively from 1; the -1 for other codes is what makes
    // appendCycle refuse them.
    return code >= kLeftSynchronous && code <= kRightAsynchronous ? static_cast<int>(code) - 1 : -1;
}

std::uint32_t ParityOrderCode(int index)
{
    return index >= 0 && index <= 3 ? static_cast<std::uint32_t>(index) + 1 : 0;
}

QString ParityOrderText(std::uint32_t code)
{
    switch (code) {
    case kLeftSynchronous: return QStringLiteral("Left Synchronous (backward dynamic)");
    case kLeftAsynchronous: return QStringLiteral("Left Asynchronous (backward)");
    case kRightSynchronous: return QStringLiteral("Right Synchronous (forward dynamic)");
    case kRightAsynchronous: return QStringLiteral("Right Asynchronous (forward)");
    default: return {};
    }
}

QString ParityOrderShortName(std::uint32_t code)
{
    switch (code) {
    case kLeftSynchronous: return QStringLiteral("Left Synchronous");
    case kLeftAsynchronous: return QStringLiteral("Left Asynchronous");
    case kRightSynchronous: return QStringLiteral("Right Synchronous");
    case kRightAsynchronous: return QStringLiteral("Right Asynchronous");
    default: return {};
    }
}

void BuildParityLayoutRows(VirtualRaidVolume& raid, std::uint32_t code)
{
    raid.layout.clear();
    if (raid.level == kRaidLevel0) {
        // This runs before the model is checked, so clamping keeps a bad member count from giving
        // a negative or oversized product.
        const std::int32_t n = std::clamp(raid.memberCount, 0, limits::kMaxRaidMembers);
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>(n * n);
    }
    if (!appendCycle(raid, code))
        raid.layout.clear();
    else if (raid.level == kRaidLevel6 && raid.missingMembers == -2)
        BuildGf256Tables();
    // Runs for a refused model too, so the index is rebuilt over the empty layout.
    IndexRaidLayout(raid);
}

QString RaidMemberLimitMessage()
{
    return QStringLiteral("A RAID array can have at most %1 member disks.").arg(kRaidMemberSlots);
}

bool AppendRaidMember(std::vector<RaidMember>& table, const RaidMember& member, QString* message)
{
    // A full table is left unchanged; the message is optional and is written only on refusal.
    if (table.size() >= kRaidMemberSlots) {
        if (message)
            *message = RaidMemberLimitMessage();
        return false;
    }
    table.push_back(member);
    return true;
}

static_assert(kRaidMemberSlots == static_cast<std::size_t>(limits::kMaxRaidMembers),
              "the member tables and the readers share one bound");
