/*
 * Moves the state of a CDosPartition into a saved scan's header and tables, and back. Both
 * directions go through FatHeaderParams, so a value added to one must be added to the other.
 * Restoring takes two steps: the scan source is set up from the header, and only if that succeeds
 * are the tables put into the engine.
 */
#include "engines/fat/fat_saved_state.h"

#include "engines/common/engine_restore.h"

using namespace scaninfo;

FatSavedState fatSavedState(const ScanInfoHeader& header)
{
    const auto p = FatHeaderParams::load(header.Family);
    FatSavedState s;
    s.sectorsPerFat = p.SectorsPerFat;
    s.rootCluster = p.RootCluster;
    s.fatCount = p.FatCount;
    s.clusterMapLength = p.ClusterMapBytes;
    s.sectorsPerCluster = p.SectorsPerCluster;
    s.fatType = p.FatType;
    s.chainMode = p.ChainMode;
    s.reservedSectors = p.ReservedSectors;
    s.rootDirSectors = p.RootDirSectors;
    takeSavedVolume(s, header);
    return s;
}

// Gives nothing when the engine is not a CDosPartition, false when the volume could not be put
// into the header, and true once header and tables are filled.
std::optional<bool> CaptureFatState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    auto* e = dynamic_cast<CDosPartition*>(&engine);
    if (!e)
        return std::nullopt;
    ScanInfoHeader& h = file.header;
    if (!putSavedVolume(h, kFamilyFat,
                        {e->DriveNumber, e->ImageSource, e->volumeStartSector(), e->volumeEndSector(),
                         e->volumeSectorCount(), e->absoluteSectors(), e->SourceName},
                        error))
        return false;
    FatHeaderParams p;
    p.SectorsPerFat = e->SectorsPerFat;
    p.RootCluster = e->RootCluster;
    p.FatCount = e->FatCount;
    // An empty map is saved with length 0 whatever ClusterMapLength says, because the table below
    // is sized by this value.
    p.ClusterMapBytes = e->ClusterMap.empty() ? 0 : e->ClusterMapLength;
    p.SectorsPerCluster = e->sectorsPerCluster();
    p.FatType = e->FatType;
    p.ChainMode = e->chainMode();
    p.ReservedSectors = e->ReservedSectors;
    p.RootDirSectors = e->RootDirSectors;
    p.NtfsSectorsPerCluster = e->NtfsSectorsPerCluster;
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(e->NtfsRecordTable.size());

    EngineTables& t = file.tables;
    t = {};
    // In chain mode 2 the FAT copy stays empty. Otherwise its size follows from the header: 100
    // sectors per FAT make 51200 bytes.
    if (p.ChainMode != 2)
        t.fatCopy = exactly(bytesOf(e->FatBuffer), std::uint64_t{p.SectorsPerFat} * 512);
    t.clusterMap = exactly(bytesOf(e->ClusterMap), p.ClusterMapBytes);
    t.recordTable = encodeRecords(e->NtfsRecordTable);
    return true;
}

bool RestoreFatState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    auto* e = dynamic_cast<CDosPartition*>(&engine);
    if (!e || file.header.FileSystemKind != kFamilyFat) {
        setStateText(hint, cannotLoadText());
        return false;
    }
    // A failure returns before any table below is assigned.
    if (!restoreWithHint(*e, hint, [&] { return e->RestoreScanSource(fatSavedState(file.header)); }))
        return false;
    const auto p = FatHeaderParams::load(file.header.Family);
    const EngineTables& t = file.tables;
    e->FatBuffer = vectorOf<std::uint8_t>(t.fatCopy);
    // The saved tables carry no such list, and entries from before would describe a FAT buffer
    // that has just been replaced.
    e->UnreadableFatSectors.clear();
    e->ClusterMap = vectorOf<std::uint8_t>(t.clusterMap);
    e->RestoreNtfsRecords(decodeRecords<NtfsRecordLocation>(t.recordTable), p.NtfsSectorsPerCluster);
    return true;
}
