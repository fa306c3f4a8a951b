/*
 * Translates a decoded scan-information header into the values the engines' restores take, by
 * plain copying that reports no failure. The Family bytes are laid out differently per file
 * system, so a header must go to the function of its own family; another one would read those
 * bytes as unrelated values. FAT and exFAT share their volume and source part through putVolume(),
 * while NTFS fills a flat structure.
 */
#include "scaninfo/engine_restore.h"

namespace scaninfo {

QByteArray restoreHeaderBytes(const ScanInfoHeader& header)
{
    // left() keeps at most kHeaderSize bytes and drops whatever encode() puts after them.
    return header.encode().left(static_cast<qsizetype>(kHeaderSize));
}

SavedSourceIdentity savedSourceIdentity(const ScanInfoHeader& header)
{
    SavedSourceIdentity s;
    s.drive = header.DriveNumber;
    s.imagePath = header.SourcePath;
    s.model = header.DiskModel;
    s.serial = header.DiskSerial;
    // The sector count serves as the identity value. FillScanInfoIdentity() may have stored only
    // the low 32 bits of a larger count.
    s.identityValue = header.DiskSectors;
    s.nodeKind = header.NodeKind;
    s.skipDiskMatch = header.SkipDiskMatch != 0;
    return s;
}

namespace {

// The volume fields and source both the FAT and the exFAT values hold.
template <typename State>
void putVolume(State& s, const ScanInfoHeader& header)
{
    s.imageSource = header.ImageSource;
    s.volumeStartSector = header.VolumeStartSector;
    s.volumeEndSector = header.VolumeEndSector;
    s.volumeSectorCount = header.VolumeSectorCount;
    s.absoluteSectors = header.AbsoluteSectors != 0;
    s.source = savedSourceIdentity(header);
}

} // namespace

FatSavedState fatSavedState(const ScanInfoHeader& header)
{
    const auto p = FatHeaderParams::load(header.Family);
    FatSavedState s;
    s.sectorsPerFat = p.SectorsPerFat;
    s.rootCluster = p.RootCluster;
    s.clusterMapLength = p.ClusterMapBytes;
    s.sectorsPerCluster = p.SectorsPerCluster;
    s.fatType = p.FatType;
    s.chainMode = p.ChainMode;
    s.reservedSectors = p.ReservedSectors;
    s.rootDirSectors = p.RootDirSectors;
    putVolume(s, header);
    return s;
}

ExFatSavedState exFatSavedState(const ScanInfoHeader& header)
{
    const auto p = ExFatHeaderParams::load(header.Family);
    ExFatSavedState s;
    s.fatLength = p.FatLength;
    s.rootCluster = p.RootCluster;
    // Takes ClusterMapBytes without conversion, the field name that fatSavedState() passes on as a
    // length.
    s.mappedClusterCount = p.ClusterMapBytes;
    s.fatFolderSectorsPerCluster = p.DirSectorsPerCluster;
    // Read straight from the family block and not through ExFatHeaderParams, so a change to that
    // block's layout has to be followed here too.
    s.fsCode = header.Family[18];
    s.chainMode = p.ChainMode;
    s.fatOffset = p.FatOffset;
    s.ntfsRecordCount = header.RecordTableCount;
    s.sectorsPerCluster = p.SectorsPerCluster;
    s.clusterCount = p.ClusterCount;
    s.ntfsSectorsPerCluster = p.NtfsSectorsPerCluster;
    putVolume(s, header);
    return s;
}

NtfsSavedSource ntfsSavedSource(const ScanInfoHeader& header)
{
    const auto p = NtfsHeaderParams::load(header.Family);
    NtfsSavedSource s;
    s.driveNumber = header.DriveNumber;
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
    // Carries the same flag that savedSourceIdentity() hands to FAT and exFAT as skipDiskMatch.
    s.present = header.SkipDiskMatch != 0;
    return s;
}

} // namespace scaninfo
