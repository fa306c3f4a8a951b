/*
 * Moves the volume and source fields between an engine's saved state and the scan header. A
 * capture calls putSavedVolume, while a restore takes the source and the header bytes from a
 * decoded header.
 */
#include "engines/common/engine_restore.h"

namespace scaninfo {

QByteArray restoreHeaderBytes(const ScanInfoHeader& header)
{
    return header.encode().left(static_cast<qsizetype>(kHeaderSize));
}

SavedSourceIdentity savedSourceIdentity(const ScanInfoHeader& header)
{
    SavedSourceIdentity s;
    s.drive = header.DriveNumber;
    s.imagePath = header.SourcePath;
    s.model = header.DiskModel;
    s.serial = header.DiskSerial;
    s.identityValue = header.DiskSectors;
    s.nodeKind = header.NodeKind;
    s.skipDiskMatch = header.SkipDiskMatch != 0;
    return s;
}

bool putSavedVolume(ScanInfoHeader& h, std::uint8_t family, const SavedVolume& v, QString* error)
{
    // A path of exactly kSourcePathUnits is refused too. The check comes before the first
    // assignment, so a refused header is left unchanged.
    if (static_cast<std::size_t>(v.sourcePath.size()) >= kSourcePathUnits) {
        setStateText(error, QCoreApplication::translate("ScanInfo",
                                                        "The path of the scanned image is too long to be saved: %1")
                                .arg(v.sourcePath));
        return false;
    }
    h.FileSystemKind = family;
    h.Marker = 1;
    h.DriveNumber = v.drive;
    h.ImageSource = v.imageSource;
    h.VolumeStartSector = v.start;
    h.VolumeEndSector = v.end;
    h.VolumeSectorCount = v.sectors;
    h.AbsoluteSectors = v.absolute ? 1 : 0;
    h.SourcePath = v.sourcePath;
    // This wipes the family bytes, so an engine has to store its own parameters after this call.
    h.Family.fill(0);
    return true;
}

QString cannotLoadText()
{
    return QCoreApplication::translate("ScanInfo", "This scan cannot be loaded.");
}

QByteArray exactly(QByteArray bytes, std::uint64_t length)
{
    // The added bytes are zeros, not left uninitialised.
    bytes.resize(static_cast<qsizetype>(length), '\0');
    return bytes;
}

} // namespace scaninfo
