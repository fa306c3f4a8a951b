// How the disks of a dynamic-disk database are paired with the members of
// the array being rebuilt. The database names its disks "Disk1", "Disk2" ...;
// sorted by that number, the i-th disk record is taken to be the i-th member.
// That pairing is only sound one to one, so both the search with every
// parameter given and the search over candidates use the one rule here: the
// database must list exactly as many disks as the array has members.
#pragma once

#include "core/raid_volume.h"

// Sorts the disk records by the number in their names, keeping the order of
// equal numbers.
void SortLdmDiskRecords(VirtualRaidVolume& raid);

// Whether the database's disk records pair one to one with the members.
bool LdmDiskRecordsFitMembers(const VirtualRaidVolume& raid);

// Gives the i-th disk record (in sorted order) the i-th member's disk number
// and start sector. False, with nothing changed, when they do not pair.
bool AssignLdmDiskRecords(VirtualRaidVolume& raid);
