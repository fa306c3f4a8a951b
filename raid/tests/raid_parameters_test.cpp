// The build dialog's parameters turned into the RAID model and the candidate
// layouts: counts and order as tables, the member orders, the missing-member
// labels, the messages and their precedence, the single model with and
// without a parity order, the input bounds, the member disks of the drive
// list, and a language change between entering the members and building.
#include "core/drive_records.h"
#include "core/ldm_discovery.h"
#include "core/limits.h"
#include "core/raid_layout.h"
#include "platform/block_device_providers.h"
#include "raid/ldm_members.h"
#include "raid/raid_parameters.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

// One call of the builder's message callback, kept so that a test can check both the wording and
// the line count passed with it: 1 for a list with nothing ticked, 2 for too many candidates.
struct Message {
    QString text;
    int lines = 0;
};

// The block sizes, start sectors and parity orders the build dialog offers.
std::vector<RaidTickEntry> blockSizeList(bool ticked)
{
    // Doubling from 1 to 4096 gives 13 entries, with entry i holding 2^i KB. Tests rely on this
    // when they tick by index: entry 3 is 8 KB and entry 6 is 64 KB.
    std::vector<RaidTickEntry> list;
    for (int kb = 1; kb <= 4096; kb *= 2)
        list.push_back({QString::number(kb) + QStringLiteral(" KB"), ticked});
    return list;
}

// Eight entries in a fixed order, kept as text because the builder parses them itself. Tests tick
// by position, so entry 0 must stay "0" and entry 7 must stay "2047".
std::vector<RaidTickEntry> startSectorList(bool ticked)
{
    std::vector<RaidTickEntry> list;
    for (const char* s : {"0", "63", "127", "255", "511", "1023", "1088", "2047"})
        list.push_back({QString::fromLatin1(s), ticked});
    return list;
}

// Rows keep the order of the arguments, and that order becomes the first member order tried. A
// negative number makes a missing member; the size and start sector are the same in all rows
// because the callers vary only the disks.
std::vector<RaidMemberRow> disks(std::initializer_list<int> numbers)
{
    std::vector<RaidMemberRow> rows;
    for (int n : numbers)
        rows.push_back({n, 1000000, QStringLiteral("0")});
    return rows;
}

class RaidParameters : public ::testing::Test {
public:
    // The builder writes its results here. It is declared ahead of the builder because members are
    // constructed in declaration order and the builder receives it in its initializer.
    VirtualRaidVolume raid;
    std::vector<Message> messages;
    // The callback records instead of opening a dialog, so a refusal with a message can be told
    // from a silent one by the size of the list.
    RaidParameterBuilder builder{raid, [this](const QString& text, int lines) { messages.push_back({text, lines}); }};
    // Holds the provider that SetUp displaced. Installing acts beyond this fixture, so the old
    // provider has to go back or later tests would run against the empty one.
    std::unique_ptr<platform::BlockDeviceProvider> previous;

    // No member disk exists: the dynamic-disk detection reads nothing real.
    void SetUp() override
    {
        previous = platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
        // The starting point of the tests: a given block size and nothing ticked, so a list that
        // is opened without ticking an entry is refused.
        builder.input.blockSize = QStringLiteral("64 KB");
        builder.input.blockSizeTicks = blockSizeList(false);
        builder.input.startSectorTicks = startSectorList(false);
    }
    void TearDown() override { platform::installBlockDeviceProvider(std::move(previous)); }
};

using Order = std::vector<std::int32_t>;

// The sequence is that of swapping the first position with itself and each later one, permuting
// the rest, then swapping back. It is not sorted: swapping 10 and 30 gives {30, 20, 10}, which
// therefore comes before {30, 10, 20}. Candidate numbering follows this sequence.
TEST_F(RaidParameters, PermutationsComeInTheSwapOrder)
{
    Order order{10, 20, 30};
    builder.PermuteMemberOrder(order, 0, 2);
    const std::vector<Order> expected{{10, 20, 30}, {10, 30, 20}, {20, 10, 30}, {20, 30, 10}, {30, 20, 10}, {30, 10, 20}};
    EXPECT_EQ(builder.memberOrders, expected);
    // The swaps work in place on the caller's vector, so they must all be undone by the time the
    // call returns.
    EXPECT_EQ(order, (Order{10, 20, 30}));

    // A part of the order, and ranges that are no part of it.
    builder.memberOrders.clear();
    Order four{1, 2, 3, 4};
    // Both bounds are inclusive: positions 2 and 3 are exchanged while 1 and 2 stay in front.
    builder.PermuteMemberOrder(four, 2, 3);
    EXPECT_EQ(builder.memberOrders, (std::vector<Order>{{1, 2, 3, 4}, {1, 2, 4, 3}}));
    builder.memberOrders.clear();
    // In turn: a negative first position, a last position equal to the size, a range that runs
    // backwards, and a last position far past the end. None may add an order or touch memory
    // outside the vector.
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{-1, 2}, {2, 4}, {3, 2}, {0, 100}})
        builder.PermuteMemberOrder(four, first, last);
    EXPECT_TRUE(builder.memberOrders.empty());

    // 24 distinct orders of four members, 12! too many to list.
    builder.PermuteMemberOrder(four, 0, 3);
    ASSERT_EQ(builder.memberOrders.size(), 24u);
    // A set drops repeats, so 24 entries here as well as in the list prove that no order was
    // produced twice.
    std::set<Order> distinct(builder.memberOrders.begin(), builder.memberOrders.end());
    EXPECT_EQ(distinct.size(), 24u);
    builder.memberOrders.clear();
    // The range 0 to 11 is valid for this vector, so the empty result comes from the number of
    // orders, 12! = 479,001,600, and not from the bounds check.
    Order twelve(12, 0);
    builder.PermuteMemberOrder(twelve, 0, 11);
    EXPECT_TRUE(builder.memberOrders.empty());
}

// Three members have 3! = 6 orders, and two ticked parity orders double that to 12.
TEST_F(RaidParameters, ThreeMembersWithTwoParityOrdersGiveTwelveCandidatesInOrder)
{
    builder.input.members = disks({1, 2, 3});
    builder.input.parityOrderUnknown = true;
    // Index 4 is the entry after the four real parity orders, 0 to 3, and goes with the open
    // choice. The ticks at positions 0 and 3 become the codes 1 and 4, one more than their
    // position.
    builder.input.parityOrderIndex = 4;
    builder.input.parityOrderTicks = {true, false, false, true};
    ASSERT_TRUE(builder.SetSearchMode(false));
    // Mode 2 with anyUnknown 1 marks a search over candidates; when all parameters are given both
    // are 0.
    EXPECT_EQ(builder.processMode, 2);
    EXPECT_EQ(builder.anyUnknown, 1);
    EXPECT_TRUE(messages.empty());

    // The parity order is the innermost loop and changes with every candidate, while the member
    // order changes after both codes are used. The member orders come in the swap sequence, hence
    // {3, 2, 1} before {3, 1, 2}.
    const struct {
        Order order;
        std::uint32_t code;
    } expected[] = {
        {{1, 2, 3}, 1}, {{1, 2, 3}, 4}, {{1, 3, 2}, 1}, {{1, 3, 2}, 4}, {{2, 1, 3}, 1}, {{2, 1, 3}, 4},
        {{2, 3, 1}, 1}, {{2, 3, 1}, 4}, {{3, 2, 1}, 1}, {{3, 2, 1}, 4}, {{3, 1, 2}, 1}, {{3, 1, 2}, 4},
    };
    // Stops the test on a wrong count, since the loop below indexes the candidates by the length
    // of the expected table.
    ASSERT_EQ(raid.candidates.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(raid.candidates[i].memberOrder, expected[i].order);
        EXPECT_EQ(raid.candidates[i].blockSizeKb, 64u);
        EXPECT_EQ(raid.candidates[i].startSector, 0u);
        EXPECT_EQ(raid.candidates[i].parityOrder, expected[i].code);
    }
    // With a provider that knows no disks the dynamic-disk detection finds nothing, so the members
    // are the ones entered.
    EXPECT_EQ(raid.fromLdm, 0);
    EXPECT_EQ(raid.startSectorUnknown, 0);
}

// The count is the product of the member orders and the three lists: four members with all lists
// open give 24 x 13 x 8 x 4 = 9984. A closed list counts as one entry.
TEST_F(RaidParameters, CandidateCountsAndLoopOrderAsATable)
{
    struct Case {
        const char* what;
        int members;
        bool blocks, starts, orders;  // the list is open, every entry ticked
        int extraStarts;              // start sectors the user added, ticked
        std::size_t count;
    };
    const Case cases[] = {
        {"four members, every choice open", 4, true, true, true, 0, 9984},
        {"four members, 33 start sectors", 4, true, true, true, 25, 24 * 13 * 33 * 4},
        {"two members, start sectors only", 2, false, true, false, 0, 2 * 8},
        {"three members, block sizes only", 3, true, false, false, 0, 6 * 13},
        {"one member, parity orders only", 1, false, false, true, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh input for each row, so that no tick or level carries over from the row before.
        builder.input = {};
        builder.input.blockSize = c.blocks ? QStringLiteral("Don't know...") : QStringLiteral("128 KB");
        builder.input.blockSizeUnknown = c.blocks;
        // Ticked even when the row keeps the list closed, so the counts also show that a closed
        // list adds nothing.
        builder.input.blockSizeTicks = blockSizeList(true);
        builder.input.startSectorUnknown = c.starts;
        builder.input.startSectorTicks = startSectorList(true);
        // Added after the eight standard entries, 4096 upwards: 25 extras end at 4120, and the
        // list then has 33 start sectors.
        for (int e = 0; e < c.extraStarts; ++e)
            builder.input.startSectorTicks.push_back({QString::number(4096 + e), true});
        builder.input.parityOrderUnknown = c.orders;
        builder.input.parityOrderIndex = c.orders ? 4 : 1;
        builder.input.parityOrderTicks = {true, true, true, true};
        // Rows with one or two members go in as RAID 0. The candidate count does not depend on the
        // level: one member with four ticked parity orders still gives four candidates.
        builder.input.level = c.members < 3 ? kRaidLevel0 : kRaidLevel5;
        // Disk numbers fall from 7, so the first order equals the list order and not the sorted
        // one; a builder that sorted the members could not pass unnoticed elsewhere.
        std::vector<RaidMemberRow> rows;
        for (int m = 0; m < c.members; ++m)
            rows.push_back({7 - m, 5000, QStringLiteral("0")});
        builder.input.members = rows;

        ASSERT_TRUE(builder.SetSearchMode(false));
        ASSERT_EQ(raid.candidates.size(), c.count);
        const std::size_t blocks = builder.candidateBlockSizes.size();
        const std::size_t starts = builder.candidateStartSectors.size();
        const std::size_t orders = builder.candidateParityOrders.size();
        // Ties the three lists and the member orders to the total. Since the expected counts are
        // not zero, it also keeps the divisions below from dividing by zero.
        ASSERT_EQ(builder.memberOrders.size() * blocks * starts * orders, c.count);
        // Candidate i is (order, block, start, parity) by the nesting order.
        for (std::size_t i = 0; i < raid.candidates.size(); ++i) {
            const RaidCandidate& cand = raid.candidates[i];
            // Undoes the nesting from the inside out. With 4 parity orders, 8 start sectors and 13
            // block sizes, candidate 100 has p = 0, s = 25 % 8 = 1, b = 3 and o = 0: the first
            // member order, 8 KB, the second start sector and parity code 1.
            const std::size_t p = i % orders, s = i / orders % starts, b = i / orders / starts % blocks,
                              o = i / orders / starts / blocks;
            ASSERT_EQ(cand.memberOrder, builder.memberOrders[o]) << i;
            ASSERT_EQ(cand.blockSizeKb, c.blocks ? 1u << b : 128u) << i;
            ASSERT_EQ(cand.startSector, c.starts ? builder.candidateStartSectors[s] : 0u) << i;
            // A closed parity order was entered as index 1, which is code 2.
            ASSERT_EQ(cand.parityOrder, c.orders ? p + 1 : 2u) << i;
        }
        if (c.extraStarts) {
            // The last candidate takes the last entry of every list, so it shows that the user's
            // own start sectors follow the standard ones.
            EXPECT_EQ(raid.candidates[raid.candidates.size() - 1].startSector, 4096u + 24);
        }
        EXPECT_EQ(raid.startSectorUnknown, c.starts ? 1 : 0);
    }
}

// Ticks that stay behind a list that is not shown take no part.
TEST_F(RaidParameters, HiddenTickListsAreIgnored)
{
    builder.input.members = disks({4, 5, 6});
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.blockSizeTicks = blockSizeList(true);
    // The parity order is not open, so index 2 decides and gives code 3; the ticks for the first
    // two orders must not show up.
    builder.input.parityOrderIndex = 2;
    builder.input.parityOrderTicks = {true, true, false, false};
    builder.input.startSectorUnknown = true;
    builder.input.startSectorTicks = startSectorList(false);
    builder.input.startSectorTicks[7].ticked = true;
    ASSERT_TRUE(builder.SetSearchMode(false));
    // Three members give 3! = 6 orders and the three other choices have one value apiece.
    ASSERT_EQ(raid.candidates.size(), 6u);
    for (const RaidCandidate& c : raid.candidates) {
        EXPECT_EQ(c.blockSizeKb, 64u);
        EXPECT_EQ(c.parityOrder, 3u);
        EXPECT_EQ(c.startSector, 2047u);
    }

    // Start sectors not searched: ticked entries are not used either.
    builder.input.startSectorUnknown = false;
    builder.input.startSectorTicks = startSectorList(true);
    builder.input.blockSizeUnknown = true;
    builder.input.blockSize = QStringLiteral("Don't know...");
    builder.input.blockSizeTicks = blockSizeList(false);
    builder.input.blockSizeTicks[3].ticked = true;
    ASSERT_TRUE(builder.SetSearchMode(false));
    // Six again and not twelve, so a second call replaces the earlier candidates instead of adding
    // to them.
    ASSERT_EQ(raid.candidates.size(), 6u);
    for (const RaidCandidate& c : raid.candidates) {
        EXPECT_EQ(c.blockSizeKb, 8u);
        EXPECT_EQ(c.startSector, 0u);
    }
    EXPECT_EQ(raid.startSectorUnknown, 0);
}

// Missing entries are renumbered -1, -2 by their place in the list, whatever negative number they
// came with: {-2, 3, -1, 5} becomes {-1, 3, -2, 5}. RAID 5 labels its one gap "M", while RAID 6
// uses "M1" and "M2", even when just one member is missing. A disk number is printed after a
// space, 12 included.
TEST_F(RaidParameters, MissingMembersAreNumberedAndLabelledInListOrder)
{
    struct Case {
        std::uint8_t level;
        std::vector<int> rows;   // negative: a "Missing or" entry
        Order disks;
        const char* text;
        // Minus the number of missing members, so two gaps give -2 and a complete set 0.
        int missing;
    };
    const Case cases[] = {
        {kRaidLevel5, {2, -1, 7}, {2, -1, 7}, " 2-M- 7", -1},
        {kRaidLevel5, {-1, 12, 3}, {-1, 12, 3}, "M- 12- 3", -1},
        {kRaidLevel6, {-2, 3, -1, 5}, {-1, 3, -2, 5}, "M1- 3-M2- 5", -2},
        {kRaidLevel6, {0, 1, 2, -1}, {0, 1, 2, -1}, " 0- 1- 2-M1", -1},
        {kRaidLevel0, {9, 8}, {9, 8}, " 9- 8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        builder.input.level = c.level;
        builder.input.members.clear();
        for (int d : c.rows)
            builder.input.members.push_back({d, d < 0 ? 0u : 4000u, QStringLiteral("2048")});
        // One ticked parity order makes this a search, so candidates exist, and each member order
        // appears in them once.
        builder.input.parityOrderUnknown = true;
        builder.input.parityOrderIndex = 4;
        builder.input.parityOrderTicks = {true, false, false, false};
        ASSERT_TRUE(builder.SetSearchMode(false));
        ASSERT_EQ(raid.members.size(), c.disks.size());
        for (std::size_t i = 0; i < c.disks.size(); ++i) {
            EXPECT_EQ(raid.members[i].disk, c.disks[i]);
            // The start sector is taken from the row for missing members as well.
            EXPECT_EQ(raid.members[i].startSector, 2048u);
        }
        EXPECT_EQ(raid.fallbackMembers, raid.members);
        EXPECT_EQ(raid.memberOrderText, QString::fromLatin1(c.text));
        EXPECT_EQ(raid.missingMembers, c.missing);
        // Missing members are permuted like the others.
        ASSERT_FALSE(raid.candidates.empty());
        EXPECT_EQ(raid.candidates.front().memberOrder, c.disks);
        std::set<Order> orders;
        for (const RaidCandidate& cand : raid.candidates)
            orders.insert(cand.memberOrder);
        // The sorted order, such as {-2, -1, 3, 5}, moves the missing members to the front. It is
        // among the candidates only if they are permuted along with the disks.
        Order sorted = c.disks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(orders.count(sorted));
    }
}

// Block size is checked first, then parity order, then start sectors, and the check stops at the
// first list with no tick. The user therefore gets one message per attempt, even with three lists
// open.
TEST_F(RaidParameters, MessagesComeOneAtATimeInTheirOrder)
{
    struct Case {
        const char* what;
        bool block, parity, start;   // open with nothing ticked
        QString message;             // empty: none
    };
    const Case cases[] = {
        {"all three open", true, true, true, RaidNoBlockSizeMessage()},
        {"parity order and start sectors open", false, true, true, RaidNoParityOrderMessage()},
        {"start sectors open", false, false, true, RaidNoStartSectorMessage()},
        {"block size and start sectors open", true, false, true, RaidNoBlockSizeMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Three placeholder candidates, so that clearing or rebuilding the list would show as a
        // changed size.
        raid.candidates.assign(3, RaidCandidate{});
        builder.input.members = disks({1, 2, 3});
        builder.input.blockSizeUnknown = c.block;
        builder.input.parityOrderUnknown = c.parity;
        // Clears the four parity ticks; the other two lists are still unticked from SetUp.
        builder.input.parityOrderTicks = {};
        builder.input.startSectorUnknown = c.start;
        EXPECT_FALSE(builder.SetSearchMode(false));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].lines, 1);
        // The flag tells the dialog that a message has already been shown for this refusal.
        // Refusals without a message leave it at 0.
        EXPECT_EQ(builder.parameterMessageShown, 1);
        EXPECT_EQ(raid.candidates.size(), 3u) << "the candidate list is not rebuilt";
        // The member list is filled before the choices are checked, so it is up to date even
        // though the call is refused.
        EXPECT_EQ(raid.members.size(), 3u);
    }
    EXPECT_EQ(RaidNoBlockSizeMessage(), QStringLiteral("Select at least one block size."));
    EXPECT_EQ(RaidNoParityOrderMessage(), QStringLiteral("Select at least one parity order."));
    EXPECT_EQ(RaidNoStartSectorMessage(), QStringLiteral("Select at least one sector size."));

    // Ticked, the same choices pass and the flag falls again.
    messages.clear();
    // Position 6 is 64 KB. With one tick in each list, the candidates are the 3! = 6 member
    // orders.
    builder.input.blockSizeTicks[6].ticked = true;
    builder.input.parityOrderTicks[1] = true;
    builder.input.startSectorTicks[0].ticked = true;
    builder.input.blockSizeUnknown = builder.input.parityOrderUnknown = builder.input.startSectorUnknown = true;
    EXPECT_TRUE(builder.SetSearchMode(false));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(builder.parameterMessageShown, 0);
    EXPECT_EQ(raid.candidates.size(), 6u);
}

// The rows share one model and run in sequence, so each call must replace what the last one left.
// A parity cycle has one row per member times the repetition: three members with repetition 2 make
// 6 rows, 18 cells and 6 x 2 = 12 data blocks. RAID 6 gives up two cells per row, so five members
// leave 5 x 3 = 15.
TEST_F(RaidParameters, TheSingleModelForEveryLevel)
{
    struct Case {
        std::uint8_t level;
        int members;
        int repetition;
        int index;
        const char* blockSize;
        std::uint32_t dataBlocks;
        std::size_t cells;
        // The RAID 0 row expects the name set by the RAID 6 row above it, so the sequence of the
        // table matters. Its repetition of 7 has no effect either: three members still give 9
        // cells, all of them data.
        const char* name;   // parityOrderName afterwards
    };
    const Case cases[] = {
        {kRaidLevel5, 4, 1, 1, "64 KB", 12, 16, "Left Asynchronous"},
        {kRaidLevel5, 3, 2, 0, "4 KB", 12, 18, "Left Synchronous"},
        {kRaidLevel6, 5, 1, 3, "4096 KB", 15, 25, "Right Asynchronous"},
        {kRaidLevel0, 3, 7, 4, "1 KB", 9, 9, "Right Asynchronous"},   // RAID 0 keeps the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RAID " << int(c.level) << " n=" << c.members);
        builder.input.level = c.level;
        builder.input.parityRepetition = c.repetition;
        builder.input.parityOrderIndex = c.index;
        builder.input.blockSize = QString::fromLatin1(c.blockSize);
        builder.input.members.clear();
        for (int m = 0; m < c.members; ++m)
            builder.input.members.push_back({20 + m, 99999, QString::number(m * 100)});
        // Set to 1 beforehand so that the reset to 0 by the call can be seen.
        raid.RaidNodesAdded = 1;
        messages.clear();
        ASSERT_TRUE(builder.SetSearchMode(false));
        EXPECT_EQ(builder.processMode, 0);
        EXPECT_EQ(builder.anyUnknown, 0);
        EXPECT_EQ(raid.RaidNodesAdded, 0);
        EXPECT_EQ(raid.memberCount, c.members);
        EXPECT_EQ(raid.parityRepetition, c.repetition);
        // A sector is 512 bytes, so a KB is two sectors: 64 KB becomes 128 sectors and 65,536
        // bytes.
        const std::uint32_t kb = ParseRaidBlockSizeKb(QString::fromLatin1(c.blockSize));
        EXPECT_EQ(raid.blockSectors, kb * 2);
        EXPECT_EQ(raid.blockBytes, kb * 1024ull);
        EXPECT_EQ(raid.dataBlocksPerCycle, c.dataBlocks);
        EXPECT_EQ(raid.parityOrderName, QString::fromLatin1(c.name));
        EXPECT_EQ(raid.members[1].startSector, 100u);
        EXPECT_EQ(raid.members[1].sectorCount, 99999u);
        ASSERT_EQ(raid.layout.size(), c.cells);
        EXPECT_EQ(raid.layoutIndex.cellCount, c.cells);
        // The cycle is the one the layout builder makes for that order.
        VirtualRaidVolume expected;
        expected.level = c.level;
        expected.memberCount = c.members;
        expected.parityRepetition = static_cast<std::uint8_t>(c.repetition);
        expected.members = raid.members;
        BuildParityLayoutRows(expected, c.level == kRaidLevel0 ? 0 : ParityOrderCode(c.index));
        EXPECT_EQ(raid.layout, expected.layout);
        if (c.level == kRaidLevel6) {
            EXPECT_EQ(raid.cellsPerCycle, 25u);
        }
        // With nothing open there is one model and nothing to search, so the candidate list ends
        // up empty.
        EXPECT_TRUE(raid.candidates.empty());
        EXPECT_TRUE(messages.empty());
    }
}

// The parity-order map builds the model as it stands, whatever is open.
TEST_F(RaidParameters, ForceBuildsTheModelAndLeavesTheLayoutEmptyForAnOpenOrder)
{
    for (const std::uint8_t level : {kRaidLevel5, kRaidLevel6}) {
        SCOPED_TRACE(int(level));
        builder.input.level = level;
        // Both missing members come in as -1. RAID 6 can lose two members, so this is still a
        // valid array.
        builder.input.members = level == kRaidLevel6 ? disks({1, 2, -1, -1}) : disks({1, 2, 3});
        builder.input.parityOrderUnknown = true;
        builder.input.parityOrderIndex = 4;
        builder.input.blockSizeUnknown = true;
        builder.input.blockSize = QStringLiteral("Don't know...");
        // A known name set beforehand shows that an open parity order leaves the name as it was.
        raid.parityOrderName = QStringLiteral("Left Synchronous");
        messages.clear();
        EXPECT_TRUE(builder.SetSearchMode(true));
        EXPECT_EQ(builder.processMode, 2);
        EXPECT_TRUE(raid.layout.empty());
        // "Don't know..." parses as 0 KB, which gives a block of 0 sectors and is accepted in this
        // mode.
        EXPECT_EQ(raid.blockSectors, 0u);
        EXPECT_EQ(raid.memberCount, level == kRaidLevel6 ? 4 : 3);
        EXPECT_EQ(raid.parityOrderName, QStringLiteral("Left Synchronous"));
        EXPECT_TRUE(raid.candidates.empty());
        EXPECT_TRUE(messages.empty()) << "nothing is checked for the map";
    }
    // These values belong to RAID 6, the last pass of the loop. The cycle figures are worked out
    // even though the layout is empty: 4 x 4 = 16 cells, of which 4 x 2 = 8 hold data.
    EXPECT_EQ(raid.missingMembers, -2);
    EXPECT_EQ(raid.cellsPerCycle, 16u);
    EXPECT_EQ(raid.dataBlocksPerCycle, 8u);

    // A given order with an open block size draws that order's cycle.
    builder.input.parityOrderUnknown = false;
    builder.input.parityOrderIndex = 2;
    EXPECT_TRUE(builder.SetSearchMode(true));
    EXPECT_EQ(raid.layout.size(), 16u);
    EXPECT_EQ(raid.parityOrderName, QStringLiteral("Right Synchronous"));
}

TEST(RaidInputs, StartSectorsAndBlockSizesAsTables)
{
    // Empty text and text that is not wholly a number, such as "12a" or "-", count as sector 0. A
    // real number that is negative or above 2^63 - 1 gives no value, which callers must treat as a
    // refusal; "-0" is plain 0.
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } starts[] = {
        {"", 0},
        {"0", 0},
        {" 2048 ", 2048},
        {"+63", 63},
        {"9223372036854775807", 9223372036854775807ull},
        {"9223372036854775808", std::nullopt},
        {"-5", std::nullopt},
        {"-0", 0},
        {"-99999999999999999999", std::nullopt},
        {"abc", 0},
        {"-", 0},
        {"12a", 0},
    };
    for (const auto& s : starts)
        EXPECT_EQ(ParseRaidStartSector(QString::fromLatin1(s.text)), s.value) << s.text;

    // The leading number decides and the unit after it is not checked, so "4096 Ko" is 4096. Zero
    // is the answer for unusable text and for sizes above 131072 KB, the largest accepted, and so
    // cannot stand for a real size.
    const struct {
        const char* text;
        std::uint32_t kb;
    } blocks[] = {
        {"64 KB", 64}, {"1 KB", 1}, {"4096 Ko", 4096}, {"131072 KB", 131072}, {"131073 KB", 0},
        {"99999999999999999999 KB", 0}, {"0 KB", 0}, {"Don't know...", 0}, {"", 0}, {" 512KB", 512},
    };
    for (const auto& b : blocks)
        EXPECT_EQ(ParseRaidBlockSizeKb(QString::fromLatin1(b.text)), b.kb) << b.text;

    // Counts above the limit all come back as the limit plus one. The product is capped rather
    // than allowed to wrap, so 260! or three lists of 2^64 - 1 entries cannot turn into a small,
    // acceptable number.
    const std::uint64_t over = limits::kMaxRaidCandidates + 1;
    EXPECT_EQ(RaidCandidateCount(4, 13, 8, 4), 9984u);
    // No members have one order, the empty one, whereas an empty list makes the whole product 0.
    EXPECT_EQ(RaidCandidateCount(0, 1, 1, 1), 1u);
    EXPECT_EQ(RaidCandidateCount(3, 0, 1, 1), 0u);
    EXPECT_EQ(RaidCandidateCount(9, 1, 1, 1), 362880u);
    EXPECT_EQ(RaidCandidateCount(9, 2, 2, 1), over);
    EXPECT_EQ(RaidCandidateCount(260, 13, 33, 4), over);
    EXPECT_EQ(RaidCandidateCount(2, ~0ull, ~0ull, ~0ull), over);
}

// Each row breaks one rule in an otherwise valid three-disk RAID 5 input. These refusals come
// without a message and leave the flag at 0, which leaves the report to the dialog.
TEST_F(RaidParameters, InputsThatDescribeNoArrayAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(RaidBuildInput&)> edit;
        bool search;   // with an open choice (candidates) or all given
    };
    const Case cases[] = {
        {"negative member start sector", [](RaidBuildInput& in) { in.members[1].startSector = QStringLiteral("-5"); }, false},
        {"start sector beyond 63 bits", [](RaidBuildInput& in) { in.members[0].startSector = QStringLiteral("9223372036854775808"); }, true},
        {"negative ticked start sector", [](RaidBuildInput& in) { in.startSectorTicks.push_back({QStringLiteral("-1"), true}); }, true},
        {"repetition 0", [](RaidBuildInput& in) { in.parityRepetition = 0; }, false},
        {"repetition 33", [](RaidBuildInput& in) { in.parityRepetition = 33; }, true},
        {"level 3", [](RaidBuildInput& in) { in.level = 3; }, false},
        {"disk listed twice", [](RaidBuildInput& in) { in.members[2].disk = in.members[0].disk; }, true},
        {"disk beyond the physical disks", [](RaidBuildInput& in) { in.members[2].disk = 128; }, false},
        {"two missing members in RAID 5", [](RaidBuildInput& in) { in.members[0].disk = in.members[1].disk = -1; }, true},
        {"a missing member in RAID 0", [](RaidBuildInput& in) { in.level = kRaidLevel0; in.members[0].disk = -1; }, false},
        {"block size above the largest", [](RaidBuildInput& in) { in.blockSize = QStringLiteral("262144 KB"); }, false},
        {"ticked block size above the largest", [](RaidBuildInput& in) {
             // Opening the list and ticking just the oversized entry makes that entry the one
             // choice to be tried.
             in.blockSizeUnknown = true;
             in.blockSizeTicks.push_back({QStringLiteral("1048576 KB"), true});
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every field an edit may change is put back first; otherwise a row could be refused for
        // the fault of an earlier one. The edit has to run after these lines.
        builder.input.members = disks({1, 2, 3});
        builder.input.parityRepetition = 1;
        builder.input.level = kRaidLevel5;
        builder.input.blockSize = QStringLiteral("64 KB");
        builder.input.blockSizeUnknown = false;
        builder.input.blockSizeTicks = blockSizeList(false);
        builder.input.startSectorUnknown = c.search;
        // All entries are ticked, so an open start sector list cannot itself cause the refusal.
        builder.input.startSectorTicks = startSectorList(true);
        c.edit(builder.input);
        messages.clear();
        EXPECT_FALSE(builder.SetSearchMode(false));
        EXPECT_TRUE(messages.empty()) << "the dialog says the parameters are wrong";
        EXPECT_EQ(builder.parameterMessageShown, 0);
        EXPECT_TRUE(raid.candidates.empty());
    }
}

TEST_F(RaidParameters, CandidateAndMemberCountsAreBounded)
{
    // Eight members with every choice open would be 8! x 13 x 8 x 4.
    builder.input.members = disks({0, 1, 2, 3, 4, 5, 6, 7});
    // 40,320 x 13 x 8 x 4 = 16,773,120 candidates, far above the limit.
    builder.input.blockSizeUnknown = builder.input.startSectorUnknown = builder.input.parityOrderUnknown = true;
    builder.input.blockSizeTicks = blockSizeList(true);
    builder.input.startSectorTicks = startSectorList(true);
    builder.input.parityOrderTicks = {true, true, true, true};
    raid.candidates.assign(2, RaidCandidate{});
    EXPECT_FALSE(builder.SetSearchMode(false));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, RaidTooManyCandidatesMessage());
    EXPECT_EQ(messages[0].lines, 2);
    EXPECT_EQ(builder.parameterMessageShown, 1);
    // The count is worked out before any order is listed, so an oversized request costs no memory.
    EXPECT_TRUE(builder.memberOrders.empty());
    EXPECT_GT(builder.plannedCandidateCount(), limits::kMaxRaidCandidates);
    // Building directly, without the search mode check, hits the same limit and also drops the two
    // placeholder candidates. The operands run left to right, so the list is looked at after the
    // call.
    EXPECT_TRUE(builder.BuildRaidCandidates() == false && raid.candidates.empty());

    // The same members with one choice each are 40,320 orders.
    messages.clear();
    builder.input.blockSizeUnknown = builder.input.startSectorUnknown = false;
    // The parity order stays open with one tick, which keeps this a search with 8! orders and one
    // value for everything else.
    builder.input.parityOrderTicks = {false, true, false, false};
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(raid.candidates.size(), 40320u);
    EXPECT_TRUE(messages.empty());

    // More members than the model holds: its own message, nothing built.
    messages.clear();
    builder.input.members.clear();
    // The <= makes one row more than the model has slots.
    for (int m = 0; m <= static_cast<int>(kRaidMemberSlots); ++m)
        builder.input.members.push_back({-1, 0, {}});
    EXPECT_FALSE(builder.SetSearchMode(false));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, RaidMemberLimitMessage());
    EXPECT_EQ(raid.memberCount, 0);
    messages.clear();
    // The forced build skips the message but not the member limit, since the model could not hold
    // the rows.
    EXPECT_FALSE(builder.SetSearchMode(true));
    EXPECT_TRUE(messages.empty());

    // The next refusal is the dialog's to report: the flag does not stay up.
    builder.input.members = disks({1, 2, 3});
    // A negative start sector is refused silently. The flag was raised earlier in this test, so 0
    // afterwards shows that each call starts by lowering it.
    builder.input.members[0].startSector = QStringLiteral("-1");
    builder.input.parityOrderUnknown = false;
    EXPECT_FALSE(builder.SetSearchMode(false));
    EXPECT_EQ(builder.parameterMessageShown, 0);
}

// Rows come from fixed and removable disks that have a record. The member number is the drive
// number less 0x80, so 0x83 becomes 3, and the rows keep the list order 0, 3, 1 instead of being
// sorted. Volumes, optical drives, images and RAID disks are passed over.
TEST(RaidMemberDisksOfTheDriveList, FixedAndRemovableDisksOnly)
{
    DriveList list;
    const auto disk = [&](std::uint8_t kind, std::uint8_t number, std::uint64_t sectors) {
        DriveListNode& node = list.append(kind, number);
        node.disk = DiskRecord{};
        node.disk->driveNumber = number;
        node.disk->totalSectors = sectors;
    };
    disk(kFixedDisk, 0x80, 1000);
    list.append(kVolume, 257);
    disk(kRemovableDisk, 0x83, 3000);
    disk(kOpticalDrive, 0x84, 4000);
    disk(kImageFixedDisk, 0x85, 5000);
    disk(kRaidDisk, 255, 6000);
    disk(kFixedDisk, 0x81, 2000);
    list.append(kFixedDisk, 0x86);   // no record
    const std::vector<RaidMemberRow> expected{
        {0, 1000, QStringLiteral("0")}, {3, 3000, QStringLiteral("0")}, {1, 2000, QStringLiteral("0")}};
    EXPECT_EQ(RaidMemberDisks(list), expected);
}

// A translation that changes the builder's own words.
class RenamingTranslator : public QTranslator {
public:
    // A QTranslator with no loaded file reports itself empty, and installing an empty one returns
    // false. The words here come from code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string means no translation, so Qt goes on to the next translator or the source
        // text. Other contexts stay as they are.
        if (QByteArray(context) != "RAIDBuildDialog")
            return {};
        if (QByteArray(source) == "M-")
            return QStringLiteral("F-");
        // The placeholder must survive the translation, since the missing member's number is
        // filled in afterwards: "F%1-" becomes "F1-".
        if (QByteArray(source) == "M%1-")
            return QStringLiteral("F%1-");
        return {};
    }
};

TEST_F(RaidParameters, ALanguageChangeBetweenEnteringAndBuildingKeepsTheDisks)
{
    DriveList list;
    for (std::uint8_t n : {0x82, 0x85, 0x87}) {
        DriveListNode& node = list.append(kFixedDisk, n);
        node.disk = DiskRecord{};
        node.disk->driveNumber = n;
        node.disk->totalSectors = 8000;
    }
    std::vector<RaidMemberRow> rows = RaidMemberDisks(list);
    // A missing member goes in second place, giving the disks 2, missing, 5, 7.
    rows.insert(rows.begin() + 1, RaidMemberRow{-1, 0, QStringLiteral("0")});
    builder.input.level = kRaidLevel6;
    builder.input.members = rows;
    builder.input.parityOrderIndex = 0;
    ASSERT_TRUE(builder.SetSearchMode(false));
    // A copy, because the second build writes to the same member list.
    const std::vector<RaidMember> before = raid.members;
    EXPECT_EQ(raid.memberOrderText, QStringLiteral(" 2-M1- 5- 7"));

    RenamingTranslator other;
    ASSERT_TRUE(QCoreApplication::installTranslator(&other));
    // The result is kept and checked after the translator is removed, because a failed ASSERT
    // leaves the function at once and would skip the removal.
    const bool built = builder.SetSearchMode(false);
    QCoreApplication::removeTranslator(&other);
    ASSERT_TRUE(built);
    // Members are identified by disk number and not by their label, so the changed words alter the
    // text alone.
    EXPECT_EQ(raid.members, before);
    EXPECT_EQ(raid.memberOrderText, QStringLiteral(" 2-F1- 5- 7"));
    EXPECT_EQ(raid.members[0].disk, 2);
    EXPECT_EQ(raid.members[1].disk, -1);
    EXPECT_EQ(raid.members[3].disk, 7);
}

TEST(LdmMembers, DiskRecordsPairOneToOneWithTheMembers)
{
    VirtualRaidVolume raid;
    raid.memberCount = 3;
    raid.members = {{8, 2048, 0}, {3, 4096, 0}, {5, 34, 0}};
    // Added out of order on purpose, as 3, 1, 2, so that the sort has work to do.
    for (std::int32_t name : {3, 1, 2})
        raid.ldmDiskRecords.push_back({kLdmDiskType, {}, name, 0, 0});
    // Sorting by name number must come before the pairing, which goes by position: record 1 gets
    // disk 8 at sector 2048, record 2 disk 3 at 4096, and record 3 disk 5 at 34.
    SortLdmDiskRecords(raid);
    ASSERT_TRUE(AssignLdmDiskRecords(raid));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(raid.ldmDiskRecords[i].nameNumber, static_cast<std::int32_t>(i) + 1);
        EXPECT_EQ(raid.ldmDiskRecords[i].diskNumber, raid.members[i].disk);
        EXPECT_EQ(raid.ldmDiskRecords[i].dataStart, raid.members[i].startSector);
    }
    // More or fewer disks than members: nothing is paired.
    for (const std::int32_t members : {2, 4}) {
        VirtualRaidVolume other;
        other.ldmDiskRecords = raid.ldmDiskRecords;
        other.memberCount = members;
        other.members = raid.members;
        // Makes the member list agree with the count, so the refusal comes from the three records
        // facing two or four members and not from a model at odds with itself.
        other.members.resize(static_cast<std::size_t>(members));
        // A marker that no member uses: if 77 is still there afterwards, the refused call has not
        // written to the first record.
        for (auto& r : other.ldmDiskRecords)
            r.diskNumber = 77;
        EXPECT_FALSE(LdmDiskRecordsFitMembers(other));
        EXPECT_FALSE(AssignLdmDiskRecords(other));
        EXPECT_EQ(other.ldmDiskRecords[0].diskNumber, 77);
    }
}

} // namespace
