/*
 * Builds a text that names a disk or volume by the device behind it rather than by its place in
 * the list, and finds the node that carries such a text. The search builds identities with the
 * same function and compares them, so both directions share one rule.
 */
#include "core/source_identity.h"

#include "core/drive_records.h"

namespace {

bool isDisk(std::uint8_t kind)
{
    return kind == kFixedDisk || kind == kRemovableDisk;
}

bool isVolume(std::uint8_t kind)
{
    return kind == kVolume || kind == kRawVolume || kind == kExtPartition || kind == kMacVolume;
}

} // namespace

QString SourceIdentity(const DriveList& list, const DriveListNode& node)
{
    if (isDisk(node.kind))
        return node.disk && !node.disk->deviceIdentity.isEmpty() ? QStringLiteral("disk ") + node.disk->deviceIdentity
                                                                 : QString();
    if (!isVolume(node.kind) || !node.volume)
        return {};
    const VolumeRecord& v = *node.volume;
    // A volume read through its disk carries the disk's drive number.
    if (v.diskId >= 0x80) {
        QString disk;
        // The first disk with a known identity wins; the callback cannot end the walk early.
        list.forEach([&](const DriveListNode& n) {
            if (disk.isEmpty() && isDisk(n.kind) && n.disk && n.disk->driveNumber == v.diskId)
                disk = n.disk->deviceIdentity;
        });
        return disk.isEmpty() ? QString() : QStringLiteral("volume %1 at %2").arg(disk).arg(v.startSector);
    }
    return v.rootPath.isEmpty() ? QString() : QStringLiteral("volume ") + v.rootPath;
}

DriveListNode* FindSourceByIdentity(const DriveList& list, const QString& identity, bool (*accept)(std::uint8_t kind))
{
    // Nodes of unknown identity also yield an empty text, so without this check an empty search
    // could match one of them.
    if (identity.isEmpty())
        return nullptr;
    for (DriveListNode* n = list.head(); n; n = n->next)
        if (accept(n->kind) && SourceIdentity(list, *n) == identity)
            return n;
    return nullptr;
}
