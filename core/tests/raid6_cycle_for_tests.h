// TEST SUPPORT, to be replaced by the RAID reconstruction's own layout
// builder once it exists: the RAID 6 cycle that the reader's tests and
// scanprobe --raid describe their arrays with.
#pragma once

#include "core/raid_volume.h"

// The RAID 6 cycle for parity order 0..3 (left-sync, left-async, right-sync,
// right-async), from the model's cell rules: rows in n groups of R rows; in
// group g "P" at (n - 2 - g) mod n and "RS" at n - 1 - g (left orders) or
// "P" at (g - 1) mod n and "RS" at g (right orders); the other positions get
// the next data labels in list order, their members following "RS"
// cyclically (synchronous) or the remaining members in position order
// (asynchronous); every cell carries its row. Reads members, memberCount and
// parityRepetition; sets dataBlocksPerCycle and cellsPerCycle and indexes
// the layout.
void BuildRaid6CycleForTests(VirtualRaidVolume& raid, int order);
