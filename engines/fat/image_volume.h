// Makes a disk-image file of one volume the current drive, the way the
// drive list presents an image of a volume: scan tools, tests, the fuzz
// target and the benchmark select their source through this.
#pragma once

#include "core/drive_records.h"

#include <QString>
#include <cstdint>

// The node (kind: image of a volume) that became GlobalApp's current drive.
// The volume spans `sectorCount` 512-byte sectors from the file's start.
DriveListNode& SelectImageFileVolume(const QString& imagePath, std::uint64_t sectorCount);
