// The identity and SMART summary of a fixed disk (DiskIdentityRecord): what
// the drive reports through ATA IDENTIFY and SMART, or, when it does not
// answer ATA commands, what udev and sysfs know of its model, serial number
// and firmware revision.
//
// Parsing (IdentifyText, FillIdentityFromIdentifyData, BuildSmartAttributeList)
// is pure and works on 512-byte sectors; ReadDiskIdentity and GetDiskIdentity
// add the device transport of platform/.
//
// Rules that differ from a literal reading of the drive's data:
//  - identity texts keep every word; only blanks at both ends are removed, so
//    that two disks of one vendor never look alike (a saved scan's disk is
//    matched on model and serial);
//  - an attribute's state needs its threshold: when the drive's threshold
//    sector could not be read, or holds no threshold for the attribute, the
//    state is 0 (unknown), never "good".
#pragma once

#include "core/drive_records.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {
struct AtaIdentityData;
struct DiskIdentityStrings;
} // namespace platform

// A string field of IDENTIFY data (`length` bytes at `offset`): the two bytes
// of every 16-bit word swapped, cut at the first NUL, blanks at both ends
// removed.
QByteArray IdentifyText(const std::uint8_t* identify, int offset, int length);

// The attribute code shown for an attribute id: 1-12 give id + 155, 191-209
// give id - 23, every other id 187.
std::uint8_t SmartAttributeCode(std::uint8_t id);

// What BuildSmartAttributeList found besides the entries.
struct SmartListSummary {
    std::uint16_t temperature = 0;   // first raw byte of attribute 194 (last slot wins)
    std::uint8_t overallState = 0;   // highest entry state: 3 before 2 before 1; 0 none or unknown
    std::uint8_t count = 0;
};

// One entry per non-empty slot of a SMART data sector (30 slots of 12 bytes
// from byte 2). `thresholds` is the drive's 512-byte threshold sector, or
// null when it could not be read (every state is then 0).
std::vector<SmartAttributeEntry> BuildSmartAttributeList(const std::uint8_t* smartData,
                                                         const std::uint8_t* thresholds,
                                                         SmartListSummary& summary);

// Model, serial, firmware and (for IDENTIFY DEVICE, not for a packet device)
// the geometry words 1, 3, 6 and the sector count of words 60-61.
void FillIdentityFromIdentifyData(const std::uint8_t* identify, bool packetDevice, DiskIdentityRecord& record);

// The SMART part of the record from a data sector and, when known, the
// threshold sector.
void FillIdentityFromSmartData(const std::uint8_t* smartData, const std::uint8_t* thresholds,
                               DiskIdentityRecord& record);

// The record a device's answers give; false when IDENTIFY did not succeed.
bool IdentityFromAtaData(const platform::AtaIdentityData& data, DiskIdentityRecord& record);

// Fills the texts that are still empty from udev/sysfs strings, cut to the
// record's field widths. True when a text was filled.
bool CompleteIdentityFromStrings(const platform::DiskIdentityStrings& strings, DiskIdentityRecord& record);

// Whether a disk identity saved with a scan names this disk: model and
// serial number both equal (a disk without a serial number matches only
// another without one). The model alone never decides: two disks of one
// model are told apart by their serial numbers.
bool SameDiskIdentity(const DiskIdentityRecord& saved, const DiskIdentityRecord& live);

// Reads the identity of one device node: ATA commands first, then udev and
// sysfs (under `sysfsRoot`) for what they left empty. Returns false, with
// `record` untouched, when neither source gave anything; otherwise the whole
// record is replaced.
bool ReadDiskIdentity(const QString& devicePath, const QString& sysfsRoot, DiskIdentityRecord& record);

// The same for physical disk driveId - 0x80 of the installed block-device
// provider.
bool GetDiskIdentity(std::uint8_t driveId, DiskIdentityRecord& record);
