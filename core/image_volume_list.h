// The volumes inside a disk-image file of a whole disk: one kind-10 node per
// volume its partition tables describe, or one for an image that is a single
// FAT, NTFS or exFAT volume without a table. The image is then read through
// the image read mode of the sector entry point, so sector numbers are
// 512-byte sectors from the start of the file.
#pragma once

#include "core/drive_records.h"
#include "core/partition_walk.h"

#include <QString>

// Walks the image's tables from sector 0 with a fresh walk state and appends
// a node per volume to `list`. Returns true when a volume was appended; an
// image that cannot be opened appends nothing and returns false.
bool CreateImageDriveList(DriveList& list, const QString& imagePath);

// The same over any reader (tests and the fuzzer read from memory).
bool AppendImageVolumes(DriveList& list, const QString& imagePath, const SectorReader& read,
                        PartitionWalkContext& ctx);
