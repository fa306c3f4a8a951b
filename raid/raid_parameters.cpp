/*
 * Turns the build dialog's input into either one RAID model or a list of candidate layouts to try.
 * SetSearchMode notes whether a parameter is unknown and calls BuildRaidModel, which checks the
 * members and fills the shared VirtualRaidVolume. With everything given, or when forced, it
 * finishes the single model itself. Otherwise ValidateRaidParameters looks for a dynamic-disk
 * database, reads the ticked choices, checks the number of combinations against the cap and has
 * BuildRaidCandidates combine them with each member order. The database step must come first,
 * because it decides which parameters are searched at all.
 */
#include "raid/raid_parameters.h"

#include "core/drive_records.h"
#include "core/ldm_discovery.h"
#include "core/limits.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "platform/block_device.h"
#include "raid/ldm_members.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace {

// How many members the parity can stand in for; RAID 0 has none, so a single missing row refuses
// the array.
int missingAllowed(std::uint8_t level)
{
    switch (level) {
    case kRaidLevel5: return 1;
    case kRaidLevel6: return 2;
    default: return 0;
    }
}

// a x b, or the cap + 1 when the product is larger.
std::uint64_t cappedProduct(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t over = limits::kMaxRaidCandidates + 1;
    if (a == 0 || b == 0)
        return 0;
    // Comparing with a quotient avoids forming a product that could overflow. Once a chain of
    // products passes the cap it stays at cap + 1, unless a later factor is 0.
    if (a >= over || b >= over || a > over / b)
        return over;
    return std::min(a * b, over);
}

} // namespace

// The texts below are the build dialog's, translated in its context.
QString RaidNoBlockSizeMessage()
{
    return QCoreApplication::translate("RAIDBuildDialog", "Select at least one block size.");
}

QString RaidNoParityOrderMessage()
{
    return QCoreApplication::translate("RAIDBuildDialog", "Select at least one parity order.");
}

QString RaidNoStartSectorMessage()
{
    return QCoreApplication::translate("RAIDBuildDialog", "Select at least one sector size.");
}

QString RaidTooManyCandidatesMessage()
{
    return QCoreApplication::translate("RAIDBuildDialog",
                                       "Too many combinations to try.\n\nAt most %1 can be searched: give more of "
                                       "the RAID parameters or tick fewer choices.")
        .arg(limits::kMaxRaidCandidates);
}

std::vector<RaidMemberRow> RaidMemberDisks(const DriveList& list)
{
    std::vector<RaidMemberRow> rows;
    list.forEach([&](const DriveListNode& node) {
        if ((node.kind != kFixedDisk && node.kind != kRemovableDisk) || !node.disk)
            return;
        // Drive numbers count physical disks from 0x80, so 0x82 becomes member disk 2. Numbers
        // outside the platform's range are left out of the rows.
        const int n = static_cast<int>(node.disk->driveNumber) - 0x80;
        if (n < 0 || n >= platform::kMaxPhysicalDisks)
            return;
        rows.push_back({n, node.disk->totalSectors, QStringLiteral("0")});
    });
    return rows;
}

// Nullopt means refused, which is different from 0. An empty text and "abc" read as 0, "2048" as
// 2048, while "-5" and a number of twenty nines are refused.
std::optional<std::uint64_t> ParseRaidStartSector(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    if (ok)
        return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
    // A number out of range (either sign) is refused; any other text is not
    // a number and reads as 0.
    const QStringView digits = QStringView(t).mid(t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0);
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    return allDigits ? std::nullopt : std::optional<std::uint64_t>(0);
}

// Reads the leading digits only, so "64 KB" gives 64. Zero stands for no usable size: no digits, a
// plain 0 or a value above the limit.
std::uint32_t ParseRaidBlockSizeKb(const QString& text)
{
    // One kilobyte is two sectors, so the limit in sectors is halved.
    constexpr std::uint64_t largest = limits::kMaxRaidBlockSectors / 2;
    const QString t = text.trimmed();
    std::uint64_t value = 0;
    qsizetype i = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + static_cast<std::uint64_t>(t[i].unicode() - u'0');
        // Tested after each digit, which stops a long number before it can overflow.
        if (value > largest)
            return 0;
    }
    return i == 0 ? 0 : static_cast<std::uint32_t>(value);
}

// Factorial of the member count times the three list sizes: 4 members with 3, 1 and 4 choices make
// 24 x 3 x 1 x 4 = 288. Results above the cap come back as cap + 1, and an empty list makes the
// count 0.
std::uint64_t RaidCandidateCount(int members, std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    std::uint64_t count = members < 0 ? 0 : 1;
    // Leaves the loop as soon as the cap is passed, so a large member count costs no extra steps.
    for (int k = 2; k <= members && count <= limits::kMaxRaidCandidates; ++k)
        count = cappedProduct(count, static_cast<std::uint64_t>(k));
    return cappedProduct(cappedProduct(cappedProduct(count, a), b), c);
}

RaidParameterBuilder::RaidParameterBuilder(VirtualRaidVolume& raid, RaidMessageSink showMessage)
    : m_raid(raid), m_showMessage(std::move(showMessage))
{
}

void RaidParameterBuilder::show(const QString& text, int lineCount)
{
    if (m_showMessage)
        m_showMessage(text, lineCount);
}

bool RaidParameterBuilder::SetSearchMode(bool force)
{
    processMode = 0;
    if (input.startSectorUnknown || input.blockSizeUnknown || input.parityOrderUnknown) {
        processMode = 2;
        anyUnknown = 1;
    } else {
        anyUnknown = 0;
    }
    // Copied into the volume because BuildRaidCandidates reads it there; readCandidateInputs
    // clears it again when the start sectors are given.
    m_raid.startSectorUnknown = input.startSectorUnknown ? 1 : 0;
    m_raid.RaidNodesAdded = 0;
    return BuildRaidModel(anyUnknown != 0, force);
}

// Fills the volume from the input and returns false at the first thing it cannot accept, leaving
// the fields set so far. With `force` the search is skipped even when something is unknown, a
// missing block size is accepted as 0 and the member-limit message is held back.
bool RaidParameterBuilder::BuildRaidModel(bool unknown, bool force)
{
    VirtualRaidVolume& raid = m_raid;
    // A flag left from an earlier build would silence the dialog's own
    // message about this one.
    parameterMessageShown = 0;
    raid.missingMembers = 0;
    raid.level = 0;
    raid.parityRepetition = 0;
    raid.memberCount = 0;
    raid.blockBytes = 0;
    raid.blockSectors = 0;
    raid.dataBlocksPerCycle = 0;
    raid.members.clear();
    raid.fallbackMembers.clear();
    raid.memberOrderText.clear();

    const std::uint8_t level = input.level;
    if (level != kRaidLevel0 && level != kRaidLevel5 && level != kRaidLevel6)
        return false;
    // Checked before the value is narrowed to eight bits below.
    if (input.parityRepetition < 1 || input.parityRepetition > 32)
        return false;
    if (input.members.size() > kRaidMemberSlots) {
        if (!force) {
            show(RaidMemberLimitMessage(), 1);
            parameterMessageShown = 1;
        }
        return false;
    }
    raid.level = level;
    raid.parityRepetition = static_cast<std::uint8_t>(input.parityRepetition);
    raid.memberCount = static_cast<std::int32_t>(input.members.size());

    // Catches a physical disk entered twice; missing rows do not pass through it.
    std::set<std::int32_t> disks;
    int missingCounter = 0;
    for (const RaidMemberRow& row : input.members) {
        RaidMember member;
        QString label;
        if (row.disk < 0) {
            // The counter runs downwards and doubles as the member's disk number: the first
            // missing member is -1, the second -2. That keeps the two gaps of a RAID 6 distinct
            // when the member orders are permuted. A second gap in a RAID 5 gives 2 > 1 and is
            // refused.
            raid.missingMembers -= 1;
            if (-raid.missingMembers > missingAllowed(level))
                return false;
            member.disk = raid.missingMembers;
            // RAID 6 numbers its two missing members M1- and M2-.
            label = level == kRaidLevel6
                        ? QCoreApplication::translate("RAIDBuildDialog", "M%1-").arg(++missingCounter)
                        : QCoreApplication::translate("RAIDBuildDialog", "M-");
        } else {
            if (row.disk >= platform::kMaxPhysicalDisks || !disks.insert(row.disk).second)
                return false;
            member.disk = row.disk;
            label = QLatin1Char(' ') + QString::number(row.disk) + QLatin1Char('-');
        }
        const std::optional<std::uint64_t> start = ParseRaidStartSector(row.startSector);
        if (!start)
            return false;
        member.startSector = *start;
        member.sectorCount = row.sectorCount;
        raid.memberOrderText += label;
        raid.members.push_back(member);
        raid.fallbackMembers.push_back(member);
    }
    // Each label ends in a dash, so only the last one is cut: disks 0 and 1 with a missing RAID 5
    // member read " 0- 1-M".
    if (!raid.memberOrderText.isEmpty())
        raid.memberOrderText.chop(1);

    if (unknown && !force)
        return ValidateRaidParameters();

    // The one model.
    const std::uint32_t kb = ParseRaidBlockSizeKb(input.blockSize);
    if (kb == 0 && !force)
        return false;
    // 64 KB becomes 128 sectors and 65536 bytes.
    raid.blockSectors = kb * 2;
    raid.blockBytes = std::uint64_t{kb} * 1024;
    const std::uint64_t n = static_cast<std::uint64_t>(raid.memberCount);
    const std::uint64_t r = raid.parityRepetition;
    const int index = input.parityOrderIndex;
    const bool orderGiven = index >= 0 && index <= 3;
    switch (level) {
    case kRaidLevel5:
        // A cycle has n x r rows with one parity block in each. Four members with repetition 1
        // give 3 x 1 x 4 = 12 data blocks, the other 4 of the 16 cells being parity.
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>(n == 0 ? 0 : (n - 1) * r * n);
        break;
    case kRaidLevel6:
        // Two cells of each row are parity here: five members with repetition 1 give 25 cells, 15
        // of them data. The test for n < 2 keeps the unsigned n - 2 from wrapping.
        raid.cellsPerCycle = static_cast<std::uint32_t>(n * r * n);
        raid.dataBlocksPerCycle = static_cast<std::uint32_t>(n < 2 ? 0 : n * r * (n - 2));
        break;
    default:
        break;
    }
    if (level == kRaidLevel0) {
        BuildParityLayoutRows(raid, 0);
    } else if (orderGiven) {
        raid.parityOrderName = ParityOrderShortName(ParityOrderCode(index));
        BuildParityLayoutRows(raid, ParityOrderCode(index));
    } else {
        // No usable parity order was given, so the rows are emptied before indexing and none of an
        // earlier layout is carried over.
        raid.layout.clear();
        IndexRaidLayout(raid);
        if (level == kRaidLevel6 && raid.missingMembers == -2)
            BuildGf256Tables();
    }
    return true;
}

// Leaves fromLdm at 0 on each early return, so the flag is 1 only when disk, component, partition
// and volume records were all found.
void RaidParameterBuilder::detectDynamicDisks()
{
    VirtualRaidVolume& raid = m_raid;
    raid.fromLdm = 0;
    // Nothing of an earlier detection may stand in for this one.
    raid.ldmDisks.clear();
    raid.ldmComponentRecords.clear();
    raid.ldmPartitionRecords.clear();
    raid.ldmDiskRecords.clear();
    raid.ldmVolumeRecords.clear();
    raid.ldmRaidVolumes.clear();
    // RAID 6 does not use the database and goes on with the ticked or typed values.
    if (raid.level != kRaidLevel0 && raid.level != kRaidLevel5)
        return;
    if (!FindDynamicDisks(raid) || raid.ldmDisks.empty())
        return;
    ReadLdmDatabases(raid);
    if (raid.ldmDiskRecords.empty() || raid.ldmComponentRecords.empty() || raid.ldmPartitionRecords.empty() ||
        raid.ldmVolumeRecords.empty())
        return;
    raid.fromLdm = 1;
    // AssignLdmDiskRecords pairs records with members by index, so the records have to be in
    // number order first.
    SortLdmDiskRecords(raid);
}

// Collects the values to combine, one list for each parameter; a given parameter becomes a list of
// one. One ticked entry that does not parse rejects the whole input, and so does a list that ends
// up empty, since the product of choices would then be 0.
bool RaidParameterBuilder::readCandidateInputs()
{
    candidateBlockSizes.clear();
    candidateStartSectors.clear();
    candidateParityOrders.clear();

    // A tick list counts only while its "Don't know..." choice is shown.
    if (input.blockSizeUnknown) {
        for (const RaidTickEntry& e : input.blockSizeTicks) {
            if (!e.ticked)
                continue;
            const std::uint32_t kb = ParseRaidBlockSizeKb(e.text);
            if (kb == 0)
                return false;
            candidateBlockSizes.push_back(kb);
        }
    } else {
        const std::uint32_t kb = ParseRaidBlockSizeKb(input.blockSize);
        if (kb == 0)
            return false;
        candidateBlockSizes.push_back(kb);
    }

    if (input.startSectorUnknown) {
        for (const RaidTickEntry& e : input.startSectorTicks) {
            if (!e.ticked)
                continue;
            const std::optional<std::uint64_t> start = ParseRaidStartSector(e.text);
            if (!start)
                return false;
            candidateStartSectors.push_back(*start);
        }
    } else {
        // One placeholder keeps the product of choices from becoming 0. The start sectors typed in
        // the member rows are already in raid.members.
        candidateStartSectors.push_back(0);
        m_raid.startSectorUnknown = 0;
    }

    if (input.parityOrderUnknown) {
        // The position of a tick is the parity order's index, so the tick list has to keep the
        // order that ParityOrderCode expects.
        for (std::size_t i = 0; i < input.parityOrderTicks.size(); ++i)
            if (input.parityOrderTicks[i])
                candidateParityOrders.push_back(ParityOrderCode(static_cast<int>(i)));
    } else {
        const std::uint32_t code = ParityOrderCode(input.parityOrderIndex);
        if (code == 0)
            return false;
        candidateParityOrders.push_back(code);
    }
    return !candidateBlockSizes.empty() && !candidateStartSectors.empty() && !candidateParityOrders.empty();
}

bool RaidParameterBuilder::ValidateRaidParameters()
{
    detectDynamicDisks();

    // Set to 1 only where this method has shown a message itself. When readCandidateInputs fails
    // it stays 0, so the caller can tell that nothing has been reported yet.
    parameterMessageShown = 0;
    const auto anyTicked = [](const std::vector<RaidTickEntry>& list) {
        return std::any_of(list.begin(), list.end(), [](const RaidTickEntry& e) { return e.ticked; });
    };
    const auto fail = [&](const QString& text) {
        show(text, 1);
        parameterMessageShown = 1;
        return false;
    };
    if (input.blockSizeUnknown && !anyTicked(input.blockSizeTicks))
        return fail(RaidNoBlockSizeMessage());
    if (input.parityOrderUnknown &&
        std::none_of(input.parityOrderTicks.begin(), input.parityOrderTicks.end(), [](bool t) { return t; }))
        return fail(RaidNoParityOrderMessage());
    if (input.startSectorUnknown && !anyTicked(input.startSectorTicks))
        return fail(RaidNoStartSectorMessage());

    if (!readCandidateInputs())
        return false;
    // Counted before any order is generated: twelve members alone would give 479001600 orders.
    if (plannedCandidateCount() > limits::kMaxRaidCandidates) {
        show(RaidTooManyCandidatesMessage(), 2);
        parameterMessageShown = 1;
        return false;
    }
    return BuildRaidCandidates();
}

// Has to match the loops in BuildRaidCandidates, which reserves by this number. With a database
// only the member order varies, plus the parity order for RAID 5: 4 members and 2 parity orders
// make 24 x 2 = 48.
std::uint64_t RaidParameterBuilder::plannedCandidateCount() const
{
    const int n = m_raid.memberCount;
    if (m_raid.fromLdm)
        return RaidCandidateCount(n, m_raid.level == kRaidLevel5 ? candidateParityOrders.size() : 1, 1, 1);
    return RaidCandidateCount(n, candidateBlockSizes.size(), candidateStartSectors.size(),
                              candidateParityOrders.size());
}

// True does not promise a candidate: a database that does not pair with the members, or an empty
// member list, also ends with true and nothing to try.
bool RaidParameterBuilder::BuildRaidCandidates()
{
    VirtualRaidVolume& raid = m_raid;
    memberOrders.clear();
    raid.candidates.clear();
    // Both lists are already empty here, so a refusal leaves no candidates from an earlier search.
    if (plannedCandidateCount() > limits::kMaxRaidCandidates)
        return false;

    const std::size_t n = std::min(raid.members.size(), static_cast<std::size_t>(std::max(raid.memberCount, 0)));
    std::vector<std::int32_t> order;
    order.reserve(n);
    // Missing members go in with their negative numbers, so the gap is tried in each position as
    // well.
    for (std::size_t i = 0; i < n; ++i)
        order.push_back(raid.members[i].disk);
    PermuteMemberOrder(order, 0, static_cast<int>(n) - 1);

    if (raid.fromLdm) {
        // Block size and extents come from the database; a database whose
        // disks do not pair with the members gives nothing to try.
        if (!LdmDiskRecordsFitMembers(raid))
            return true;
        for (const std::vector<std::int32_t>& o : memberOrders) {
            if (raid.level == kRaidLevel5) {
                for (std::uint32_t code : candidateParityOrders)
                    raid.candidates.push_back({o, 0, 0, code});
            } else {
                raid.candidates.push_back({o, 0, 0, 0});
            }
        }
        return true;
    }

    raid.candidates.reserve(static_cast<std::size_t>(plannedCandidateCount()));
    const bool searchStarts = raid.startSectorUnknown != 0;
    // The parity order changes fastest and the member order slowest, so all the parameters for one
    // order stand together in the list.
    for (const std::vector<std::int32_t>& o : memberOrders)
        for (std::uint32_t kb : candidateBlockSizes)
            for (std::uint64_t start : candidateStartSectors)
                for (std::uint32_t code : candidateParityOrders)
                    raid.candidates.push_back({o, kb, searchStarts ? start : 0, code});
    return true;
}

// Fixes one position per level of recursion and stores a copy of the order when the last one is
// reached. For 0, 1, 2 it yields 012, 021, 102, 120, 210, 201, so the order as entered comes
// first. An empty range stores nothing.
void RaidParameterBuilder::PermuteMemberOrder(std::vector<std::int32_t>& order, int first, int last)
{
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= order.size())
        return;
    if (RaidCandidateCount(last - first + 1, 1, 1, 1) > limits::kMaxRaidCandidates)
        return;
    if (first == last) {
        memberOrders.push_back(order);
        return;
    }
    for (int i = first; i <= last; ++i) {
        std::swap(order[static_cast<std::size_t>(first)], order[static_cast<std::size_t>(i)]);
        PermuteMemberOrder(order, first + 1, last);
        // Undoes the swap so that the next pass starts from the same sequence; without it some
        // orders would repeat and others be lost.
        std::swap(order[static_cast<std::size_t>(first)], order[static_cast<std::size_t>(i)]);
    }
}
