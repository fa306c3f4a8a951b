// Model, serial number and firmware revision of a disk as udev and sysfs
// know them: the identity of disks that do not answer ATA commands through
// SG_IO (NVMe, virtio, most SCSI and USB storage, or any disk when the
// program lacks the rights for pass-through).
//
// Texts are trimmed of blanks at both ends and keep their inner words. What
// neither source knows stays empty; nothing here fails loudly.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

struct DiskIdentityStrings {
    QByteArray model;
    QByteArray serial;
    QByteArray revision;

    bool empty() const { return model.isEmpty() && serial.isEmpty() && revision.isEmpty(); }
    // Fills each empty field from `other`.
    void completeFrom(const DiskIdentityStrings& other);
};

// Decodes udev's "\xNN" escapes (ID_MODEL_ENC and friends).
QByteArray decodeUdevEncoded(const QByteArray& encoded);

// The udev database properties of the block device node (ID_MODEL_ENC or
// ID_MODEL, ID_SERIAL_SHORT, ID_REVISION). Empty when the path is not a
// block device or udev has no record of it (no udev daemon, containers).
DiskIdentityStrings udevDiskIdentity(const QString& devicePath);

// The sysfs attributes of block device `blockName` under `sysfsRoot`
// (normally "/sys"): device/model, the serial from the device's own
// attribute or its unit serial number page (vpd_pg80), device/rev or
// device/firmware_rev.
DiskIdentityStrings sysfsDiskIdentity(const QString& sysfsRoot, const QString& blockName);

// udev first, then sysfs for whatever udev left empty.
DiskIdentityStrings fallbackDiskIdentity(const QString& devicePath, const QString& sysfsRoot);

// The world wide name of a disk as its /dev/disk/by-id link names it
// ("wwn-0x5000c500a1b2c3d4"): udev's ID_WWN_WITH_EXTENSION or ID_WWN, else
// the sysfs wwid of block device `blockName` ("eui.0025388b91b1e2a1").
// Empty when the disk has none.
QByteArray diskWorldWideName(const QString& devicePath, const QString& sysfsRoot, const QString& blockName);

} // namespace platform
