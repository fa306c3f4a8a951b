/*
 * Lists the optical drives udev knows, with their mount point, file system type and label. Block
 * devices carrying ID_CDROM are scanned, the mount table is read once, and each whole-disk node
 * becomes one OpticalDeviceInfo. If udev gives no context or enumeration, the list is empty.
 */
#include "platform/optical_enumeration.h"

#include "platform/volume_enumeration.h"

#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

std::vector<OpticalDeviceInfo> enumerateOpticalDevices(const QString& mountInfoPath)
{
    std::vector<OpticalDeviceInfo> out;
    udev* u = udev_new();
    if (!u)
        return out;
    udev_enumerate* e = udev_enumerate_new(u);
    if (e) {
        udev_enumerate_add_match_subsystem(e, "block");
        udev_enumerate_add_match_property(e, "ID_CDROM", "1");
        udev_enumerate_scan_devices(e);
        const QHash<QString, QString> mounts = readMountPoints(mountInfoPath);
        for (udev_list_entry* it = udev_enumerate_get_list_entry(e); it; it = udev_list_entry_get_next(it)) {
            udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(it));
            if (!d)
                continue;
            const char* node = udev_device_get_devnode(d);
            const char* type = udev_device_get_devtype(d);
            // Partitions have another devtype and are left out; so are devices without a node.
            if (node && type && qstrcmp(type, "disk") == 0) {
                OpticalDeviceInfo info;
                info.devicePath = QString::fromLocal8Bit(node);
                info.name = QString::fromLocal8Bit(udev_device_get_sysname(d));
                const dev_t num = udev_device_get_devnum(d);
                // Mounts are looked up by device number as "major:minor", for example "11:0"; a
                // drive not found there gets an empty string.
                info.mountPoint = mounts.value(QStringLiteral("%1:%2").arg(major(num)).arg(minor(num)));
                const FileSystemProbe fs = probeFileSystem(info.devicePath);
                info.fileSystemType = fs.type;
                info.volumeLabel = fs.label;
                out.push_back(std::move(info));
            }
            // node and type point into d, so they must not be used after this.
            udev_device_unref(d);
        }
        udev_enumerate_unref(e);
    }
    udev_unref(u);
    return out;
}

} // namespace platform
