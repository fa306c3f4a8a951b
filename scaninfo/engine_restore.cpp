#include "scaninfo/engine_restore.h"

namespace scaninfo {

QByteArray restoreHeaderBytes(const ScanInfoHeader& header)
{
    return header.encode().left(static_cast<qsizetype>(kHeaderSize));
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
    s.nodeKind = header.NodeKind;
    return s;
}

} // namespace scaninfo
