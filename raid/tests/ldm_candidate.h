// What the search does with one dynamic-disk candidate before it probes it:
// the members in the candidate's order at their data-area starts, the disk
// records paired with them, the RAID volumes matched and their boot sectors
// read through the default RAID reader.
#pragma once

#include "core/ldm_discovery.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "raid/ldm_members.h"

// False when the disk records do not pair with the members.
inline bool ApplyLdmCandidate(VirtualRaidVolume& raid, const RaidCandidate& c)
{
    for (std::size_t m = 0; m < c.memberOrder.size(); ++m) {
        raid.members[m].disk = c.memberOrder[m];
        for (const LdmDiskInfo& d : raid.ldmDisks)
            if (d.diskNumber == c.memberOrder[m])
                raid.members[m].startSector = d.dataStart;
    }
    if (!AssignLdmDiskRecords(raid))
        return false;
    MatchLdmRaidVolumes(raid);
    raid.parityOrder = ParityOrderIndex(c.parityOrder);
    ProbeRaidVolumeBootSectors(raid, raid.parityOrder, DefaultRaidReader());
    return true;
}
