/*
 * Orders the database's disk records and copies each member's disk and start sector into the
 * record at the same index, provided the counts agree.
 */
#include "raid/ldm_members.h"

#include <algorithm>

void SortLdmDiskRecords(VirtualRaidVolume& raid)
{
    std::stable_sort(raid.ldmDiskRecords.begin(), raid.ldmDiskRecords.end(),
                     [](const LdmDiskRecord& a, const LdmDiskRecord& b) { return a.nameNumber < b.nameNumber; });
}

bool LdmDiskRecordsFitMembers(const VirtualRaidVolume& raid)
{
    // The test on members.size() keeps index i valid in AssignLdmDiskRecords, which memberCount
    // alone would not guarantee.
    return raid.memberCount > 0 && raid.ldmDiskRecords.size() == static_cast<std::size_t>(raid.memberCount) &&
           raid.members.size() >= raid.ldmDiskRecords.size();
}

bool AssignLdmDiskRecords(VirtualRaidVolume& raid)
{
    if (!LdmDiskRecordsFitMembers(raid))
        return false;
    for (std::size_t i = 0; i < raid.ldmDiskRecords.size(); ++i) {
        raid.ldmDiskRecords[i].diskNumber = raid.members[i].disk;
        raid.ldmDiskRecords[i].dataStart = raid.members[i].startSector;
    }
    return true;
}
