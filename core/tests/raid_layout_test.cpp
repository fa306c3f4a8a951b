// The parity-rotation cycles of the RAID model: the worked cycles of every
// level and order, the addressing they give, the two parity-order numberings
// and the bound of the member tables.
#include "core/global_app.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Disk numbers that differ from the member positions, so a cell that names a
// position instead of its member's disk shows.
std::int32_t diskAt(int position)
{
    // Positions 0 to 3 become disks 7, 10, 13 and 16.
    return 7 + 3 * position;
}

void setUp(VirtualRaidVolume& raid, std::uint8_t level, int n, int repeat)
{
    raid.level = level;
    raid.memberCount = n;
    raid.parityRepetition = static_cast<std::uint8_t>(repeat);
    raid.blockSectors = 8;
    raid.blockBytes = 8 * 512;
    raid.members.clear();
    for (int i = 0; i < n; ++i)
        raid.members.push_back({diskAt(i), 0, 0});
    // Only RAID 5 is given its data block count in advance; for RAID 0 and RAID 6 the tests check
    // the value the builder stores.
    if (level == kRaidLevel5)
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>(repeat * n * (n - 1));
}

// What each member holds in each row: "1 2 3 P / 5 6 P 4 / ...".
std::string memberView(const VirtualRaidVolume& raid)
{
    const int n = raid.memberCount;
    QStringList rows;
    // Takes the list n cells at a time, one row each. Within a row the cells need not follow
    // member order: labels rise along the list, yet the second right-synchronous row on four
    // members has 4 on member 2 and 6 on member 0.
    for (std::size_t first = 0; first < raid.layout.size(); first += static_cast<std::size_t>(n)) {
        QStringList held(n);
        for (int i = 0; i < n && first + static_cast<std::size_t>(i) < raid.layout.size(); ++i) {
            const RaidLayoutCell& cell = raid.layout[first + static_cast<std::size_t>(i)];
            // Turns the disk number back into a position. A cell naming an unknown disk matches
            // nothing and leaves a gap in the text, so the comparison fails.
            for (int m = 0; m < n; ++m)
                if (cell.disk == diskAt(m))
                    held[m] = cell.label;
        }
        rows << held.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" / ")).toStdString();
}

TEST(RaidLayout, CyclesOfEveryLevelAndOrder)
{
    struct Case {
        std::uint8_t level;
        int members;
        int repeat;
        std::uint32_t code;
        const char* cycle;
    };
    // Each string lists the rows of one cycle, with members from left to right. Synchronous orders
    // start a row's data on the member after the parity and wrap around; asynchronous orders fill
    // the remaining members from the left. With R = 2 the parity stays put for two rows before it
    // moves.
    const Case cases[] = {
        {5, 4, 1, kLeftSynchronous, "1 2 3 P / 5 6 P 4 / 9 P 7 8 / P 10 11 12"},
        {5, 4, 1, kLeftAsynchronous, "1 2 3 P / 4 5 P 6 / 7 P 8 9 / P 10 11 12"},
        {5, 4, 1, kRightSynchronous, "P 1 2 3 / 6 P 4 5 / 8 9 P 7 / 10 11 12 P"},
        {5, 4, 1, kRightAsynchronous, "P 1 2 3 / 4 P 5 6 / 7 8 P 9 / 10 11 12 P"},
        {5, 3, 2, kLeftSynchronous, "1 2 P / 3 4 P / 6 P 5 / 8 P 7 / P 9 10 / P 11 12"},
        {6, 5, 1, kLeftSynchronous,
         "1 2 3 P RS / 5 6 P RS 4 / 9 P RS 7 8 / P RS 10 11 12 / RS 13 14 15 P"},
        {6, 5, 1, kLeftAsynchronous,
         "1 2 3 P RS / 4 5 P RS 6 / 7 P RS 8 9 / P RS 10 11 12 / RS 13 14 15 P"},
        {6, 5, 1, kRightSynchronous,
         "RS 1 2 3 P / P RS 4 5 6 / 9 P RS 7 8 / 11 12 P RS 10 / 13 14 15 P RS"},
        {6, 5, 1, kRightAsynchronous,
         "RS 1 2 3 P / P RS 4 5 6 / 7 P RS 8 9 / 10 11 P RS 12 / 13 14 15 P RS"},
        {0, 3, 1, 0, "1 2 3 / 4 5 6 / 7 8 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.members) + "/R" + std::to_string(c.repeat) + "/" +
                     ParityOrderShortName(c.code).toStdString());
        VirtualRaidVolume raid;
        setUp(raid, c.level, c.members, c.repeat);
        BuildParityLayoutRows(raid, c.code);
        EXPECT_EQ(memberView(raid), c.cycle);

        const int n = c.members;
        // Data cells per row: all n for RAID 0, one fewer for RAID 5 and two fewer for RAID 6.
        // Five RAID 6 members with R = 1 thus give 5 rows, 25 cells and 15 data blocks.
        const int k = n - (c.level == 0 ? 0 : c.level == 5 ? 1 : 2);
        // RAID 0 has no rotation, but its cycle is still n rows long, whatever the repetition.
        const int rows = c.level == 0 ? n : c.repeat * n;
        ASSERT_EQ(raid.layout.size(), static_cast<std::size_t>(rows * n));
        EXPECT_EQ(raid.dataBlocksPerCycle, static_cast<std::uint32_t>(rows * k));
        if (c.level == 6) {
            EXPECT_EQ(raid.cellsPerCycle, static_cast<std::uint32_t>(rows * n));
        }
        // Labels run from 1 along the list; RAID 6 cells carry their row,
        // the others 0.
        std::uint32_t next = 1;
        // Walking the list in stored order, not member order, is what makes the labels
        // consecutive; parity cells take no number.
        for (std::size_t i = 0; i < raid.layout.size(); ++i) {
            const RaidLayoutCell& cell = raid.layout[i];
            EXPECT_EQ(cell.stripe, c.level == 6 ? static_cast<int>(i) / n : 0) << i;
            if (cell.label != QLatin1String("P") && cell.label != QLatin1String("RS")) {
                EXPECT_EQ(cell.label, QString::number(next++)) << i;
            }
        }
        // The reader's index sees every label once.
        EXPECT_EQ(raid.layoutIndex.cellCount, raid.layout.size());
        EXPECT_EQ(raid.layoutIndex.dataCell.size(), raid.dataBlocksPerCycle);
    }
}

// Where data block b lies: the cell labelled (b mod D) + 1 through the
// reader's label index, at row b div k of the member.
struct Placement {
    // The disk number from the cell, which is negative for a missing member, not the member's
    // position.
    std::int32_t disk;
    std::uint64_t row;
    QString label;
};

Placement place(const VirtualRaidVolume& raid, std::uint64_t block, int k)
{
    // Labels start at 1 while dataCell starts at 0, hence the + 1 here and the - 1 in the lookup.
    // The at() calls throw on a bad index instead of reading outside the tables.
    const std::uint64_t c = block % raid.dataBlocksPerCycle + 1;
    const std::int32_t cell = raid.layoutIndex.dataCell.at(c - 1);
    // The row counts on through later cycles, since it comes from the whole block number, not from
    // its remainder in the cycle.
    return {raid.layout.at(static_cast<std::size_t>(cell)).disk, block / static_cast<std::uint64_t>(k),
            raid.layout.at(static_cast<std::size_t>(cell)).label};
}

TEST(RaidLayout, BlocksLieWhereTheirLabelsAre)
{
    VirtualRaidVolume asyncFour;
    setUp(asyncFour, kRaidLevel5, 4, 1);
    BuildParityLayoutRows(asyncFour, kLeftAsynchronous);
    // Block 5 has label 5 % 12 + 1 = 6 and row 5 / 3 = 1. That row reads "4 5 P 6", so it lies on
    // member 3.
    const Placement sixth = place(asyncFour, 5, 3);
    EXPECT_EQ(sixth.label, QStringLiteral("6"));
    EXPECT_EQ(sixth.disk, diskAt(3));
    EXPECT_EQ(sixth.row, 1u);

    VirtualRaidVolume syncThree;
    setUp(syncThree, kRaidLevel5, 3, 2);
    BuildParityLayoutRows(syncThree, kLeftSynchronous);
    EXPECT_EQ(syncThree.dataBlocksPerCycle, 12u);
    EXPECT_EQ(syncThree.layout.size(), 18u);
    // Block 12 is the first of the second cycle: 12 % 12 + 1 wraps to label 1, while the row goes
    // on to 12 / 2 = 6, just past the six rows of the first cycle.
    const Placement thirteenth = place(syncThree, 12, 2);
    EXPECT_EQ(thirteenth.label, QStringLiteral("1"));
    EXPECT_EQ(thirteenth.disk, diskAt(0));
    EXPECT_EQ(thirteenth.row, 6u);
}

TEST(RaidLayout, Raid6WithMissingMembers)
{
    for (const int missing : {1, 2}) {
        VirtualRaidVolume raid;
        setUp(raid, kRaidLevel6, 5, 2);
        // One missing member is position 1; two are positions 1 and 3, stored as -1 and -2.
        for (int i = 0; i < missing; ++i)
            raid.members[static_cast<std::size_t>(1 + 2 * i)].disk = -(i + 1);
        raid.missingMembers = -missing;
        BuildParityLayoutRows(raid, kRightSynchronous);
        // Five members with R = 2 make 10 rows of 5 cells, three of them data: 50 cells and 30
        // data blocks. The assertion is fatal because the loop below indexes all 50.
        ASSERT_EQ(raid.layout.size(), 50u);
        EXPECT_EQ(raid.dataBlocksPerCycle, 30u);
        EXPECT_EQ(raid.cellsPerCycle, 50u);
        // Every row names each member once, the missing ones by -1 and -2.
        for (std::size_t row = 0; row < 10; ++row) {
            std::vector<std::int32_t> disks;
            for (std::size_t i = 0; i < 5; ++i)
                disks.push_back(raid.layout[row * 5 + i].disk);
            // The order of members within a row changes with the rotation, so both lists are
            // sorted and only membership is compared.
            std::sort(disks.begin(), disks.end());
            std::vector<std::int32_t> want = {diskAt(0), diskAt(2), diskAt(4)};
            want.push_back(missing == 2 ? -2 : diskAt(3));
            want.push_back(-1);
            std::sort(want.begin(), want.end());
            EXPECT_EQ(disks, want) << row;
        }
        // The tables of the two-member rebuild.
        EXPECT_EQ(Gf256Power()[8], 0x1D);
        EXPECT_EQ(GfMultiply(2, 0x8E), 1);
    }
}

TEST(RaidLayout, CodesOutsideTheFourOrdersLeaveParityLayoutsEmpty)
{
    for (const std::uint8_t level : {kRaidLevel5, kRaidLevel6}) {
        // 0 and 5 are the nearest values on either side of the valid codes 1 to 4.
        for (const std::uint32_t code : {0u, 5u}) {
            VirtualRaidVolume raid;
            setUp(raid, level, 4, 1);
            // A leftover cell goes in first, so an empty result proves that the builder clears the
            // old layout even when it refuses the code.
            raid.layout.push_back({1, QStringLiteral("1"), 0});
            BuildParityLayoutRows(raid, code);
            EXPECT_TRUE(raid.layout.empty()) << int(level) << " code " << code;
            EXPECT_EQ(raid.layoutIndex.cellCount, 0u);
        }
    }
    // Too few members for the level, or a member table shorter than the
    // member count, give no cycle either.
    VirtualRaidVolume small;
    // Two members would both hold parity in RAID 6, leaving no room for data.
    setUp(small, kRaidLevel6, 2, 1);
    BuildParityLayoutRows(small, kLeftSynchronous);
    EXPECT_TRUE(small.layout.empty());
    VirtualRaidVolume shortTable;
    setUp(shortTable, kRaidLevel5, 4, 1);
    // memberCount stays 4 while the table drops to three entries, so trusting the count alone
    // would read past its end.
    shortTable.members.pop_back();
    BuildParityLayoutRows(shortTable, kLeftSynchronous);
    EXPECT_TRUE(shortTable.layout.empty());
}

TEST(RaidLayout, Raid0IgnoresOrderAndRepetition)
{
    // Includes 0 and 5, which the parity levels refuse; RAID 0 has to build the same cycle for
    // them.
    for (const std::uint32_t code : {0u, 1u, 3u, 4u, 5u}) {
        for (const int repeat : {1, 2, 32}) {
            VirtualRaidVolume raid;
            setUp(raid, kRaidLevel0, 3, repeat);
            BuildParityLayoutRows(raid, code);
            ASSERT_EQ(raid.layout.size(), 9u) << code << " R" << repeat;
            EXPECT_EQ(raid.dataBlocksPerCycle, 9u);
            for (std::size_t i = 0; i < 9; ++i) {
                const int label = raid.layout[i].label.toInt();
                EXPECT_EQ(label, static_cast<int>(i) + 1);
                // Plain striping puts label 5 on member (5 - 1) % 3 = 1.
                EXPECT_EQ(raid.layout[i].disk, diskAt((label - 1) % 3));
            }
        }
    }
}

// Codes 1..4 against the index 0..3: the index-driven builder gives the
// code-driven cycle of the same order.
TEST(RaidLayout, ParityOrderNumberingsMeetInOneConversion)
{
    const char* const names[] = {"Left Synchronous", "Left Asynchronous", "Right Synchronous", "Right Asynchronous"};
    for (int index = 0; index < 4; ++index) {
        const std::uint32_t code = ParityOrderCode(index);
        // The numberings differ by one, so an index passed where a code is expected would select
        // the neighbouring order, or none for index 0.
        EXPECT_EQ(code, static_cast<std::uint32_t>(index + 1));
        EXPECT_EQ(ParityOrderIndex(code), index);
        EXPECT_EQ(ParityOrderShortName(code), QLatin1String(names[index]));
        EXPECT_TRUE(ParityOrderText(code).startsWith(ParityOrderShortName(code) + QStringLiteral(" (")));

        VirtualRaidVolume byCode;
        setUp(byCode, kRaidLevel5, 5, 2);
        BuildParityLayoutRows(byCode, code);
        VirtualRaidVolume byIndex;
        setUp(byIndex, kRaidLevel5, 5, 2);
        // Takes the index, unlike BuildParityLayoutRows, which takes the code. Five members with R
        // = 2 make the comparison cover both rotation and repetition.
        BuildRaid5LayoutTable(byIndex, index);
        EXPECT_EQ(byIndex.layout, byCode.layout) << names[index];
    }
    EXPECT_EQ(ParityOrderText(kLeftSynchronous), QStringLiteral("Left Synchronous (backward dynamic)"));
    EXPECT_EQ(ParityOrderText(kRightAsynchronous), QStringLiteral("Right Asynchronous (forward)"));
    // Outside the valid range a code converts to -1 and an index to 0. Neither result is valid in
    // the other numbering, so a failed conversion cannot pass for a real order.
    for (const std::uint32_t code : {0u, 5u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ParityOrderIndex(code), -1);
        EXPECT_TRUE(ParityOrderShortName(code).isEmpty());
    }
    for (const int index : {-1, 4, 100})
        EXPECT_EQ(ParityOrderCode(index), 0u);
}

TEST(RaidLayout, TheMemberTableRefusesThe261stMember)
{
    std::vector<RaidMember>& table = GlobalAppInstance().raid.members;
    // This is the application's own table, shared by the whole process, so it is emptied here and
    // again at the end of the test.
    table.clear();
    QString message;
    for (int i = 0; i < 260; ++i)
        ASSERT_TRUE(AppendRaidMember(table, {i, 2048, 1000}, &message)) << i;
    EXPECT_TRUE(message.isEmpty());
    // A copy of the full table, to show that a refused append changes nothing, not merely that the
    // size stays the same.
    const std::vector<RaidMember> before = table;
    EXPECT_FALSE(AppendRaidMember(table, {260, 0, 0}, &message));
    EXPECT_EQ(message, RaidMemberLimitMessage());
    // Compares with the literal text as well, so a changed wording or limit is noticed even if the
    // helper changes along with it.
    EXPECT_EQ(message, QStringLiteral("A RAID array can have at most 260 member disks."));
    EXPECT_EQ(table, before);
    // The message argument is optional; the refusal has to work without it.
    EXPECT_FALSE(AppendRaidMember(table, {261, 0, 0}));
    EXPECT_EQ(table.size(), 260u);

    // A full table still builds its cycle.
    VirtualRaidVolume raid;
    raid.level = kRaidLevel0;
    raid.memberCount = 260;
    // Uses a copy, so the large layout is built in a local model and the global one receives no
    // cells.
    raid.members = table;
    BuildParityLayoutRows(raid, 0);
    // A RAID 0 cycle has n rows of n cells, here 67,600.
    EXPECT_EQ(raid.layout.size(), 260u * 260u);
    table.clear();
}

} // namespace
