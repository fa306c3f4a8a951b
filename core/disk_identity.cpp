/*
 * Builds a disk's identity record from ATA answers, then fills texts still empty from the system's
 * own strings. GetDiskIdentity turns a drive id into a device path, and ReadDiskIdentity runs both
 * sources on a scratch record that replaces the caller's once either has given something. The ATA
 * step must come first, because the string step leaves filled fields alone. SMART data and
 * threshold sectors share one slot layout, so the same slot helper walks both.
 */
#include "core/disk_identity.h"

#include "core/byte_order.h"
#include "platform/ata_pass_through.h"
#include "platform/block_device_providers.h"
#include "platform/disk_identity_fallback.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kSmartSlots = 30;
constexpr int kSmartSlotSize = 12;
constexpr int kSmartFirstSlot = 2;
constexpr std::uint8_t kTemperatureAttribute = 194;

// Field widths of the record's texts (without the terminator).
constexpr int kModelChars = 40;
constexpr int kSerialChars = 20;
constexpr int kFirmwareChars = 8;

// Slot k starts at byte 2 + 12k, so slot 29 ends at byte 362, well inside a 512-byte sector. k is
// not checked here.
const std::uint8_t* slotAt(const std::uint8_t* sector, int k)
{
    return sector + kSmartFirstSlot + k * kSmartSlotSize;
}

// The threshold of attribute `id` in slot k of the threshold sector; the
// threshold sector lists the same ids in the same slots, and a slot whose id
// differs is looked up by id instead. Nothing when the sector holds none.
std::optional<std::uint8_t> thresholdFor(const std::uint8_t* thresholds, int k, std::uint8_t id)
{
    if (!thresholds)
        return std::nullopt;
    if (slotAt(thresholds, k)[0] == id)
        return slotAt(thresholds, k)[1];
    // The first slot with the id wins. Callers must not pass id 0, which marks an empty slot and
    // would match one.
    for (int j = 0; j < kSmartSlots; ++j)
        if (slotAt(thresholds, j)[0] == id)
            return slotAt(thresholds, j)[1];
    return std::nullopt;
}

QByteArray cut(const QByteArray& text, int chars) { return text.left(chars); }

} // namespace

QByteArray IdentifyText(const std::uint8_t* identify, int offset, int length)
{
    // Text "AB" is stored as the bytes B, A, so each pair is written back reversed. With an odd
    // length the last byte is not read and stays NUL.
    QByteArray text(length, '\0');
    for (int i = 0; i + 1 < length; i += 2) {
        text[i] = static_cast<char>(identify[offset + i + 1]);
        text[i + 1] = static_cast<char>(identify[offset + i]);
    }
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

// The two ranges join without a gap: 1 to 12 give 156 to 167, and 191 to 209 give 168 to 186. The
// remaining ids share 187.
std::uint8_t SmartAttributeCode(std::uint8_t id)
{
    if (id >= 1 && id <= 12)
        return static_cast<std::uint8_t>(id + 155);
    if (id >= 191 && id <= 209)
        return static_cast<std::uint8_t>(id - 23);
    return 187;
}

std::vector<SmartAttributeEntry> BuildSmartAttributeList(const std::uint8_t* smartData,
                                                         const std::uint8_t* thresholds,
                                                         SmartListSummary& summary)
{
    // Reset first, so a summary used before does not leak its temperature or state into this
    // result.
    summary = {};
    std::vector<SmartAttributeEntry> entries;
    for (int k = 0; k < kSmartSlots; ++k) {
        const std::uint8_t* slot = slotAt(smartData, k);
        const std::uint8_t id = slot[0];
        if (id == 0)
            continue;
        SmartAttributeEntry e;
        e.id = id;
        e.codeText = QString::number(SmartAttributeCode(id));
        if (id == kTemperatureAttribute)
            summary.temperature = slot[5];
        e.value = slot[3];
        e.worst = slot[4];
        if (const auto threshold = thresholdFor(thresholds, k, id)) {
            e.threshold = *threshold;
            // With a value of 36, a threshold of 30 gives state 1, 36 gives 2 and 40 gives 3.
            e.state = *threshold < e.value ? 1 : (*threshold == e.value ? 2 : 3);
        }
        // The highest state wins, so an attribute with no threshold cannot hide a worse one.
        summary.overallState = std::max(summary.overallState, e.state);
        entries.push_back(std::move(e));
    }
    summary.count = static_cast<std::uint8_t>(entries.size());
    return entries;
}

void FillIdentityFromIdentifyData(const std::uint8_t* identify, bool packetDevice, DiskIdentityRecord& record)
{
    // For a packet device the geometry fields keep whatever the record held, while the sector
    // count and texts below are still set.
    if (!packetDevice) {
        record.cylinders = bytes::le16(identify + 2 * 1);
        record.heads = bytes::le16(identify + 2 * 3);
        record.sectorsPerTrack = bytes::le16(identify + 2 * 6);
    }
    record.lbaSectors = bytes::le32(identify + 2 * 60);
    // Offsets are in bytes, two per IDENTIFY word: 54 is word 27, 20 is word 10 and 46 is word 23.
    record.model = IdentifyText(identify, 54, kModelChars);
    record.serial = IdentifyText(identify, 20, kSerialChars);
    record.firmware = IdentifyText(identify, 46, kFirmwareChars);
}

void FillIdentityFromSmartData(const std::uint8_t* smartData, const std::uint8_t* thresholds,
                               DiskIdentityRecord& record)
{
    record.temperatureRaw = 0;
    // Stops at the first slot with the temperature attribute, whereas summary.temperature comes
    // from the last. The two fields differ if a drive lists it twice with different readings.
    for (int k = 0; k < kSmartSlots; ++k) {
        if (slotAt(smartData, k)[0] == kTemperatureAttribute) {
            record.temperatureRaw = slotAt(smartData, k)[5];
            break;
        }
    }
    SmartListSummary summary;
    record.attributeList = BuildSmartAttributeList(smartData, thresholds, summary);
    record.attributeCount = summary.count;
    record.smartState = summary.overallState;
    record.temperature = summary.temperature;
}

bool IdentityFromAtaData(const platform::AtaIdentityData& data, DiskIdentityRecord& record)
{
    if (!data.identifyOk)
        return false;
    FillIdentityFromIdentifyData(data.identify.data(), data.packetDevice, record);
    record.smartEnabled = data.smartEnabled ? 1 : 0;
    if (data.smartEnabled) {
        // A failed data read leaves a zeroed sector: no attributes, state 0.
        FillIdentityFromSmartData(data.smartData.data(), data.thresholdsOk ? data.thresholds.data() : nullptr,
                                  record);
    }
    return true;
}

bool CompleteIdentityFromStrings(const platform::DiskIdentityStrings& strings, DiskIdentityRecord& record)
{
    bool filled = false;
    auto complete = [&](QByteArray& field, const QByteArray& value, int chars) {
        if (field.isEmpty() && !value.isEmpty()) {
            // Cut before trimming, so leading blanks use up field width. A value of blanks alone
            // leaves the field empty and does not count as filled.
            field = cut(value, chars).trimmed();
            filled = filled || !field.isEmpty();
        }
    };
    complete(record.model, strings.model, kModelChars);
    complete(record.serial, strings.serial, kSerialChars);
    complete(record.firmware, strings.revision, kFirmwareChars);
    return filled;
}

bool SameDiskIdentity(const DiskIdentityRecord& saved, const DiskIdentityRecord& live)
{
    // An empty saved model matches nothing, so two records without any texts are not taken for the
    // same disk.
    return !saved.model.isEmpty() && saved.model == live.model && saved.serial == live.serial;
}

bool ReadDiskIdentity(const QString& devicePath, const QString& sysfsRoot, DiskIdentityRecord& record)
{
    DiskIdentityRecord scratch;
    const bool identified = IdentityFromAtaData(platform::queryAtaIdentity(devicePath), scratch);
    // Kept as a separate statement so that the strings are also consulted after a successful
    // IDENTIFY, which may have left a text empty.
    const bool completed =
        CompleteIdentityFromStrings(platform::fallbackDiskIdentity(devicePath, sysfsRoot), scratch);
    if (!identified && !completed)
        return false;
    record = std::move(scratch);
    return true;
}

bool GetDiskIdentity(std::uint8_t driveId, DiskIdentityRecord& record)
{
    if (driveId < 0x80)
        return false;
    // Drive id 0x80 is disk 0 and 0x83 is disk 3. The loop below compares disk.number, not the
    // position in the list, so gaps in the numbering do no harm.
    const int number = driveId - 0x80;
    platform::BlockDeviceProvider& provider = platform::blockDevices();
    QString sysfsRoot = QStringLiteral("/sys");
    if (const auto* linuxProvider = dynamic_cast<const platform::LinuxBlockDeviceProvider*>(&provider))
        sysfsRoot = linuxProvider->sysfsRoot();
    for (const platform::PhysicalDiskInfo& disk : provider.physicalDisks())
        if (disk.number == number)
            return ReadDiskIdentity(disk.devicePath, sysfsRoot, record);
    return false;
}
