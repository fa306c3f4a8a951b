// Records of an earlier FAT volume met by the deep scan: one directory entry
// (with its long name) into a found entry, its start cluster confirmed on
// the volume. The entry layout is the shared FAT format reader's (engines/common/fat_format.h).
#include "engines/hfs/mac_file_sys.h"

#include "engines/common/foreign_ntfs.h"
#include "engines/common/fat_format.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxLongNameUnits = 260;

} // namespace

std::uint64_t MacFileSys::FatClusterLimit() const
{
    const std::uint32_t perCluster = FatSectorsPerCluster ? FatSectorsPerCluster : SectorsPerBlock;
    return perCluster ? VolumeSectorCount / perCluster : 0;
}

bool MacFileSys::ParseFatDirectoryEntry(const std::uint8_t* buffer, std::size_t bufferSize, std::size_t position,
                                        FoundEntryRecord& entry, QString& name, std::uint32_t parentCluster,
                                        std::uint64_t origin)
{
    if (!buffer || position + fat::kEntryBytes > bufferSize || position % fat::kEntryBytes != 0)
        return false;
    const std::uint8_t* e = buffer + position;
    const std::uint8_t attributes = e[11];
    if (e[0] == '.' || e[0] == 0 || attributes == fat::kAttrLongName || (attributes & fat::kAttrVolumeLabel))
        return false;
    entry.attributes = attributes;
    std::uint32_t cluster = fat::EntryFirstCluster(e);
    const std::uint64_t limit = FatClusterLimit();
    if (cluster < 2 || cluster >= limit)
        return false;
    const bool folder = attributes & fat::kAttrDirectory;
    std::uint64_t size = fat::EntrySize(e);
    if (size > VolumeSectorCount * 512)
        return false;
    if (folder)
        size = 0;

    // The long name: the entries before this one, nearest first.
    std::u16string units;
    for (std::size_t at = position; at >= fat::kEntryBytes;) {
        at -= fat::kEntryBytes;
        if (buffer[at + 11] != fat::kAttrLongName)
            break;
        fat::AppendLongNameUnits(buffer + at, units);
        if (units.size() > kMaxLongNameUnits)
            return false;
    }
    name = units.empty() ? fat::ShortName(e) : fat::LongNameFromUnits(units);
    if (name.isEmpty())
        return false;

    if (e[0] == fat::kDeletedMark)
        entry.flags |= kEntryDeleted;
    if (folder && (entry.flags & kEntryDeleted)) {
        // A deleted FAT32 folder may have lost its high cluster word: the
        // cluster that begins with "." and ".." is the folder's.
        std::uint8_t sector[512];
        const std::uint32_t perCluster = FatSectorsPerCluster ? FatSectorsPerCluster : 1;
        auto confirmed = [&](std::uint32_t candidate) {
            const std::uint64_t at = origin + static_cast<std::uint64_t>(candidate) * perCluster + VolumeStartSector;
            // An unreadable sector is in the scan's record; it confirms nothing.
            return ReadAbsoluteSectors(at, 1, sector) && fat::HasDotAndDotDot(sector);
        };
        if (!confirmed(cluster)) {
            const std::uint32_t low = cluster & 0xFFFF;
            bool found = false;
            if (parentCluster != 0) {
                const std::uint32_t candidate = (parentCluster & 0xFFFF0000u) | low;
                found = candidate < limit && confirmed(candidate);
                if (found)
                    cluster = candidate;
            }
            // Then the third byte 1, 2 ... 13 with the entry's fourth byte;
            // the candidates only grow, so the first past the volume ends them.
            for (std::uint32_t third = 1; !found && third <= 13; ++third) {
                const std::uint32_t candidate = (static_cast<std::uint32_t>(e[21]) << 24) | (third << 16) | low;
                if (candidate >= limit)
                    break;
                if (confirmed(candidate)) {
                    cluster = candidate;
                    found = true;
                }
            }
        }
    }
    if (cluster == 0)
        return false;
    entry.startLocation = cluster;
    entry.size = size;
    entry.id = NextForeignFolderId++;
    const std::uint64_t stamp = (static_cast<std::uint64_t>(fat::EntryWord(e, 24)) << 32) | fat::EntryWord(e, 22);
    entry.modifyTime = stamp;
    entry.createTime = stamp;
    entry.flags |= kEntryCarved;   // met in free space, as the other engines mark such entries
    entry.originRef = origin;
    entry.sectorsPerUnit = FatSectorsPerCluster;
    return true;
}

std::uint64_t MacFileSys::GetNtfsRecordDataSize(const std::uint8_t* record, std::uint64_t& initialisedSize) const
{
    return foreign_ntfs::RecordDataSize(record, VolumeSectorCount, &initialisedSize);
}

foreign_ntfs::ReaderSource MacFileSys::NtfsReaderSource() const
{
    return {DriveNumber,
            ImageSource,
            SourceName,
            VolumeStartSector,
            VolumeStartSector + VolumeSectorCount,
            VolumeSectorCount,
            NtfsSectorsPerCluster ? NtfsSectorsPerCluster : std::uint16_t{1}};
}

void MacFileSys::GuessNtfsClusterSize()
{
    const auto read = [this](std::uint64_t sector, std::uint8_t* record) { return ReadSectors(sector, 2, record); };
    // The votes count for this scan's records only.
    NtfsSectorsPerCluster = foreign_ntfs::VoteSectorsPerCluster(NtfsRecordTable, VolumeSectorCount, read);
    // Readers made before read with the earlier table and cluster size.
    m_ntfsReader.reset();
}
