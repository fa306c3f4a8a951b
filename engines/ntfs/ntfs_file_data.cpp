// A found entry's data as the units saving reads; the data itself is read
// by the volume reader (engines/common/ntfs_volume_reader.cpp).
#include "engines/ntfs/ntfs_engine.h"

// Maps a found entry to the extents a save reads, or to a kind telling why none are given; the
// cluster size and volume start are set before any extent is added.
FileUnits NTFileSys::GetFileUnits(FoundEntryRecord& entry, bool)
{
    FileUnits out;
    if (!SectorsPerCluster) {
        out.kind = FileUnits::Kind::NotOpen;
        return out;
    }
    out.sectorsPerUnit = SectorsPerCluster;
    out.sectorBase = VolumeStartSector;
    // Tested before the carved flag, so an empty carved entry also yields Units, with no extents.
    if (entry.size == 0) {
        out.kind = FileUnits::Kind::Units;   // nothing to read
        return out;
    }
    if (entry.flags & kEntryCarved)
        return out;   // streamed
    FileRunList runs = GetFileRunList(entry);
    if (!runs.found) {
        out.kind = FileUnits::Kind::NotFound;
    } else if (runs.resident) {
        out.kind = FileUnits::Kind::Resident;
        out.resident = runs.residentData;
    } else if (!runs.compressed() && runs.lostVcns.empty()) {
        out.kind = FileUnits::Kind::Units;
        // Starts are in sectors, lengths in clusters: at 8 sectors per cluster, 5 clusters from
        // cluster 100 become start 800, length 5.
        for (const ClusterExtent& x : resolveExtents(runs.runs))
            out.append(x.lcn * SectorsPerCluster, x.length, x.sparse);
        out.progressUnits = runs.clusterCount;
    }
    // Compressed data or lost VCNs arrive here with the default kind, as carved entries do, so no
    // partial extent list is returned.
    return out;
}

// The buffer must hold count * 512 bytes: 8 sectors fill 4096.
bool NTFileSys::ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer)
{
    return ReadSectors(sector, buffer, count * 512);
}

