// The volumes inside a disk-image file of a whole disk: one descriptor per
// volume its partition tables describe, or one for an image that is a single
// FAT, NTFS or exFAT volume without a table. Two things are made of the same
// list: the kind-10 drive-list nodes (the image is then read through the
// image read mode of the sector entry point, so sector numbers are 512-byte
// sectors from the start of the file) and the volume rows of the imaging
// pages. Neither walks the tables on its own, so both always agree on the
// volumes, their numbers and their start sectors.
#pragma once

#include "core/drive_records.h"
#include "core/partition_walk.h"

#include <QString>
#include <vector>

// One volume found inside an image.
struct ImageVolume {
    std::uint32_t ordinal = 0;       // running number in the walk, from 1
    std::uint64_t startSector = 0;   // absolute within the image
    std::uint64_t sectorCount = 0;
    std::uint64_t endSector = 0;     // one past the last sector (MBR), the last sector (GPT)
    std::uint8_t fsCode = 0;
    std::uint8_t fsFamily = 0;
    QString fsName;                  // the file-system text shown; may be empty
    QString name;                    // "IMG_Volume <ordinal>", or an ext volume's mount path
};

// Walks the tables from sector 0 with `ctx` (a fresh walk state) and lists
// the volumes in walk order:
//  - MBR and extended entries of types 0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E
//    ("FAT", "FAT32" for 0x0B) and 0x83 ("EXTx");
//  - entries of types 0x07, 0x42, 0x86 and 0x87, named by their boot sector
//    ("NTFS", "FAT16" or "FAT32" by the reserved-sector count, "exFAT", or no
//    text);
//  - GPT Linux file-system entries ("EXTx") and basic-data entries named by
//    their first sectors ("NTFS", "exFAT", "EXTx"; a FAT boot sector gets no
//    text but is still read as FAT);
//  - when sector 0 gave no volume: sector 0 as a volume without a table
//    ("FAT32", "FAT16", "NTFS", "exFAT", or "FAT" for other FAT volumes).
std::vector<ImageVolume> WalkImageVolumes(const SectorReader& read, PartitionWalkContext& ctx);

// The same for an image file; empty when it cannot be opened.
std::vector<ImageVolume> ListImageVolumes(const QString& imagePath);

// Walks the image's tables from sector 0 with a fresh walk state and appends
// a node per volume to `list`. Returns true when a volume was appended; an
// image that cannot be opened appends nothing and returns false. With
// `dataSectors` the image holds that many sectors of its source followed by
// something else (our trailer): the walk reads and bounds volumes by those
// sectors only; 0 takes the whole file.
bool CreateImageDriveList(DriveList& list, const QString& imagePath, std::uint64_t dataSectors = 0);

// The same over any reader (tests and the fuzzer read from memory).
bool AppendImageVolumes(DriveList& list, const QString& imagePath, const SectorReader& read,
                        PartitionWalkContext& ctx);
