/*
 * Moves an exFAT scan between the live engine and the decoded form of a saved scan file. Capture
 * fills the header with the volume's place and geometry, then the tables with the work files and
 * NTFS records. Restore runs the other way and in a fixed order: source and geometry, work files,
 * then records. Both directions go through ExFatHeaderParams, so its load and store must agree on
 * the layout of the header's Family bytes.
 */
#include "engines/exfat/exfat_saved_state.h"

#include "engines/common/engine_restore.h"

using namespace scaninfo;

ExFatSavedState exFatSavedState(const ScanInfoHeader& header)
{
    const auto p = ExFatHeaderParams::load(header.Family);
    ExFatSavedState s;
    s.fatLength = p.FatLength;
    s.rootCluster = p.RootCluster;
    s.mappedClusterCount = p.ClusterMapBytes;
    s.fatFolderSectorsPerCluster = p.DirSectorsPerCluster;
    // Taken straight from the raw Family bytes, not through the loaded parameters.
    s.fsCode = header.Family[18];
    s.chainMode = p.ChainMode;
    s.fatOffset = p.FatOffset;
    s.ntfsRecordCount = header.RecordTableCount;
    s.sectorsPerCluster = p.SectorsPerCluster;
    s.clusterCount = p.ClusterCount;
    s.ntfsSectorsPerCluster = p.NtfsSectorsPerCluster;
    takeSavedVolume(s, header);
    return s;
}

// Has three results: no value when the engine is not an exFAT one, false with the error text set,
// or true once header and tables are filled.
std::optional<bool> CaptureExFatState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    auto* e = dynamic_cast<CexFAT*>(&engine);
    if (!e)
        return std::nullopt;
    ScanInfoHeader& h = file.header;
    // Sizes are in sectors: 32 MB is 65536 sectors of 512 bytes, one more than 16 bits hold. The
    // cast further down relies on this test.
    if (e->sectorsPerCluster() > 0xFFFF) {
        // The header keeps the cluster size in 16 bits.
        setStateText(error,
                     QCoreApplication::translate("ScanInfo", "A scan of a volume with clusters of 32 MB cannot be saved."));
        return false;
    }
    if (!putSavedVolume(h, kFamilyExFat,
                        {e->DriveNumber, e->ImageSource, e->volumeStartSector(), e->volumeEndSector(),
                         e->volumeSectorCount(), e->absoluteSectors(), e->SourceName},
                        error))
        return false;
    ExFatHeaderParams p;
    p.FatLength = e->FatLength;
    p.RootCluster = e->RootCluster;
    // Without its work file the map is announced empty, so that the body
    // stays in step with the header.
    p.ClusterMapBytes = e->hasClusterMapFile() ? e->MappedClusterCount : 0;
    p.DirSectorsPerCluster = e->FatFolderSectorsPerCluster;
    p.ChainMode = e->chainMode();
    p.FatOffset = e->FatOffset;
    p.SectorsPerCluster = static_cast<std::uint16_t>(e->sectorsPerCluster());
    p.ClusterCount = e->ClusterCount;
    p.NtfsSectorsPerCluster = e->NtfsSectorsPerCluster;
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(e->NtfsRecordTable.size());

    EngineTables& t = file.tables;
    t = {};
    // Rounds the map up to whole sectors: 0 stays 0, 1 becomes 512 and 513 becomes 1024. Widening
    // first keeps the addition from wrapping.
    const std::uint64_t mapBytes = (std::uint64_t{p.ClusterMapBytes} + 511) / 512 * 512;
    if (!e->ReadWorkFiles(t.fatCopy, t.clusterMap, mapBytes)) {
        setStateText(error, QCoreApplication::translate("ScanInfo", "The exFAT work files of this scan cannot be read."));
        return false;
    }
    t.clusterMap = exactly(t.clusterMap, mapBytes);
    t.recordTable = encodeRecords(e->NtfsRecordTable);
    return true;
}

bool RestoreExFatState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    auto* e = dynamic_cast<CexFAT*>(&engine);
    if (!e || file.header.FileSystemKind != kFamilyExFat) {
        setStateText(hint, cannotLoadText());
        return false;
    }
    // Runs before the work files and records are restored, so a rejected geometry or a source not
    // found ends the restore before either is touched.
    if (!restoreWithHint(*e, hint, [&] { return e->RestoreScanSource(exFatSavedState(file.header)); }))
        return false;
    const auto p = ExFatHeaderParams::load(file.header.Family);
    if (!e->RestoreWorkFiles(file.tables.fatCopy, file.tables.clusterMap)) {
        setStateText(hint, QCoreApplication::translate(
                               "ScanInfo", "The work files of the scan cannot be made in the program's private folder."));
        return false;
    }
    e->RestoreNtfsRecords(decodeRecords<NtfsRecordLocation>(file.tables.recordTable), p.NtfsSectorsPerCluster);
    return true;
}
