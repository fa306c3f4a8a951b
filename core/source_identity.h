// Which device a node of the drive list stands for, told the same way in
// every list built while the device stays attached. A rebuild numbers disks
// and volumes anew (a device attached before another one shifts the
// numbers after it), so a page that keeps the user's choice across a
// rebuild looks it up by this identity, never by id, row or order.
#pragma once

#include <QString>
#include <cstdint>

class DriveList;
struct DriveListNode;

// A disk: "disk " and its DiskRecord::deviceIdentity. A volume that lies on
// a disk: "volume " with its disk's identity and start sector; one that lies
// on no single disk: "volume " and its root path (mount point or device).
// Empty for anything else and where nothing is known; an empty identity
// names no node.
QString SourceIdentity(const DriveList& list, const DriveListNode& node);

// The first node of `list` with this identity whose kind passes `accept`;
// null when there is none or the identity is empty.
DriveListNode* FindSourceByIdentity(const DriveList& list, const QString& identity, bool (*accept)(std::uint8_t kind));
