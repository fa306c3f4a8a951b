/*
 * Moves an NTFS engine's volume geometry, source identity and record tables into a saved scan and
 * back. Capturing fills the header and stores just one table: the record table if it has entries,
 * otherwise the $MFT run list. Restoring turns the header into an NtfsSavedSource, lets the engine
 * accept that source and then loads the table that RecordTableCount points to. The count in the
 * header and the table stored must therefore agree.
 */
#include "engines/ntfs/ntfs_saved_state.h"

#include "engines/common/engine_restore.h"

using namespace scaninfo;

NtfsSavedSource ntfsSavedSource(const ScanInfoHeader& header)
{
    const auto p = NtfsHeaderParams::load(header.Family);
    NtfsSavedSource s;
    s.driveNumber = header.DriveNumber;
    // The engine's FatSectorsPerCluster travels in DirSectorsPerCluster; CaptureNtfsState writes
    // it to the same place, so the two must change together.
    s.fatSectorsPerCluster = p.DirSectorsPerCluster;
    s.sectorsPerCluster = p.SectorsPerCluster;
    s.imageSource = header.ImageSource;
    s.mftStartSector = p.MftSector;
    s.mirrorStartSector = p.MftMirrorSector;
    s.foreignRecordCount = header.RecordTableCount;
    s.foreignRecordBase = p.RecordBase;
    s.volumeStartSector = header.VolumeStartSector;
    s.volumeEndSector = header.VolumeEndSector;
    s.volumeSectorCount = header.VolumeSectorCount;
    s.imagePath = header.SourcePath;
    s.model = header.DiskModel;
    s.serial = header.DiskSerial;
    s.firmware = header.DiskFirmware;
    s.diskSectors = header.DiskSectors;
    s.nodeKind = header.NodeKind;
    // A non-zero SkipDiskMatch makes RestoreScanSource take a disk as found without searching the
    // connected ones.
    s.present = header.SkipDiskMatch != 0;
    return s;
}

// Gives nullopt for an engine of another type, false when putSavedVolume refuses the volume, and
// true once header and table are filled.
std::optional<bool> CaptureNtfsState(ScanEngine& engine, ScanInfoFile& file, QString* error)
{
    auto* e = dynamic_cast<NTFileSys*>(&engine);
    if (!e)
        return std::nullopt;
    ScanInfoHeader& h = file.header;
    if (!putSavedVolume(h, kFamilyNtfs,
                        {e->DriveNumber, e->ImageSource, e->volumeStartSector(), e->volumeEndSector(),
                         e->volumeSectorCount(), false, e->SourceName},
                        error))
        return false;
    // Records found by a deep scan are kept as their table; otherwise the
    // $MFT run list finds them.
    const std::vector<NtfsRecordLocation>& records = e->foreignRecordTable();
    NtfsHeaderParams p;
    p.DirSectorsPerCluster = e->FatSectorsPerCluster;
    p.MftSector = e->MftStartSector;
    p.MftMirrorSector = e->MirrorStartSector;
    p.RunListEntries = static_cast<std::uint32_t>(e->MftRunList.size());
    p.RunListBytes = static_cast<std::uint32_t>(e->MftRunList.size() * DataRunEntry::kSize);
    p.RecordBase = e->ForeignRecordBase;
    p.SectorsPerCluster = e->sectorsPerCluster();
    p.HasRunList = e->MftRunList.empty() ? 0 : 1;
    p.RecordNodeCount = 0;
    p.store(h.Family);
    h.RecordTableCount = static_cast<std::uint32_t>(records.size());

    EngineTables& t = file.tables;
    t = {};
    if (records.empty())
        t.mftRunList = encodeRuns(e->MftRunList);
    else
        t.recordTable = encodeRecords(records);
    return true;
}

bool RestoreNtfsState(ScanEngine& engine, const ScanInfoFile& file, QString* hint)
{
    auto* e = dynamic_cast<NTFileSys*>(&engine);
    if (!e || file.header.FileSystemKind != kFamilyNtfs) {
        setStateText(hint, cannotLoadText());
        return false;
    }
    const auto p = NtfsHeaderParams::load(file.header.Family);
    // A header of no NTFS scan (no NTFS marker, no $MFT, no records) leaves
    // the engine as it is.
    if (file.header.Family[18] != 7 && p.MftSector == 0 && file.header.RecordTableCount == 0)
        return true;
    QString missing;
    if (!e->RestoreScanSource(ntfsSavedSource(file.header), &missing)) {
        // RestoreScanSource leaves the hint empty when it refuses the saved geometry, and the
        // general text stands in then. Otherwise the hint names the image or disk that was not
        // found.
        setStateText(hint, missing.isEmpty() ? cannotLoadText() : missing);
        return false;
    }
    if (file.header.RecordTableCount != 0)
        e->SetForeignRecordTable(decodeRecords<NtfsRecordLocation>(file.tables.recordTable));
    else
        e->RestoreMftRunList(decodeDataRuns(file.tables.mftRunList));
    return true;
}
