// The parity-rotation cycle of the RAID model and the small rules around it:
// the two numberings of the parity orders and the bound of the member tables.
#pragma once

#include "core/raid_volume.h"

#include <QString>
#include <cstdint>
#include <vector>

// The model's index 0..3 of a ParityOrder code 1..4; -1 for any other code.
int ParityOrderIndex(std::uint32_t code);
// The ParityOrder code 1..4 of an index 0..3; 0 for any other index.
std::uint32_t ParityOrderCode(int index);
// "Left Synchronous (backward dynamic)" ... as the build dialog lists them,
// and the short names without the parentheses; empty for other codes.
QString ParityOrderText(std::uint32_t code);
QString ParityOrderShortName(std::uint32_t code);

// Empties `raid.layout` and builds one full cycle for `raid.level` from
// `members`, `memberCount` and `parityRepetition` (R), `code` being a
// ParityOrder code:
// - RAID 0: n rows of n data cells, dataBlocksPerCycle = n x n; the code and
//   R are ignored;
// - RAID 5: R x n rows with one "P" each; dataBlocksPerCycle is left to the
//   caller (R x n x (n - 1));
// - RAID 6: R x n rows with one "P" and, on the next member, one "RS";
//   dataBlocksPerCycle = R x n x (n - 2), cellsPerCycle = R x n x n, and the
//   GF(2^8) tables are prepared when two members are missing.
// Rows come in n groups of R rows sharing their parity positions; data labels
// run from 1 along the list. A code outside 1..4 (RAID 5 and 6), a level
// without enough members, more members than the table holds, or a member
// table shorter than memberCount leave the layout empty. The layout is
// indexed again either way.
void BuildParityLayoutRows(VirtualRaidVolume& raid, std::uint32_t code);

// Appends `member` to a member table unless it already holds
// kRaidMemberSlots entries; then the table is left as it was, `message` (when
// given) gets the text to show, and false is returned.
bool AppendRaidMember(std::vector<RaidMember>& table, const RaidMember& member, QString* message = nullptr);
// The text AppendRaidMember reports.
QString RaidMemberLimitMessage();
