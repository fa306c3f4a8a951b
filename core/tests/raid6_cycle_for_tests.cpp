/*
 * Fills a RAID volume model with one complete RAID 6 parity cycle. The function reads the member
 * table, member count and repetition, appends one cell per member and row, and indexes the list
 * last, because the index is taken from the finished layout.
 */
#include "core/tests/raid6_cycle_for_tests.h"

#include "core/raid_reader.h"

#include <algorithm>

void BuildRaid6CycleForTests(VirtualRaidVolume& raid, int order)
{
    const int n = raid.memberCount;
    const int repeat = std::max(1, static_cast<int>(raid.parityRepetition));
    raid.layout.clear();
    if (n < 3 || raid.members.size() < static_cast<std::size_t>(n)) {
        raid.dataBlocksPerCycle = 0;
        IndexRaidLayout(raid);
        return;
    }
    raid.dataBlocksPerCycle = static_cast<std::uint32_t>(repeat * n * (n - 2));
    raid.cellsPerCycle = static_cast<std::uint32_t>(repeat * n * n);
    const bool left = order <= 1;
    const bool synchronous = order == 0 || order == 2;
    int label = 0;
    for (int g = 0; g < n; ++g) {
        // Adding n before the modulo keeps the position from going negative: left order, n = 4, g
        // = 3 gives (4 - 2 - 3 + 4) % 4 = 3.
        const int p = left ? (n - 2 - g + n) % n : (g - 1 + n) % n;
        const int rs = left ? n - 1 - g : g;
        for (int r = 0; r < repeat; ++r) {
            const int row = g * repeat + r;
            int rank = 0;
            int nextAsync = 0;
            for (int j = 0; j < n; ++j) {
                if (j == p) {
                    raid.layout.push_back({raid.members[static_cast<std::size_t>(j)].diskNumber, QStringLiteral("P"), row});
                } else if (j == rs) {
                    raid.layout.push_back({raid.members[static_cast<std::size_t>(j)].diskNumber, QStringLiteral("RS"), row});
                } else {
                    int member = 0;
                    if (synchronous) {
                        // P sits directly before RS cyclically in both directions, so stepping
                        // from rs + 1 through n - 2 members reaches neither of them.
                        member = (rs + 1 + rank) % n;
                    } else {
                        // Skips both parity positions, which may be adjacent, hence a loop.
                        while (nextAsync == p || nextAsync == rs)
                            ++nextAsync;
                        member = nextAsync++;
                    }
                    ++rank;
                    raid.layout.push_back(
                        {raid.members[static_cast<std::size_t>(member)].diskNumber, QString::number(++label), row});
                }
            }
        }
    }
    IndexRaidLayout(raid);
}

