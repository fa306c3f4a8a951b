/*
 * Sends a handful of ATA commands to a disk through SG_IO and reduces each answer to one
 * AtaResult. A task file is packed into a 16-byte command block, AtaDevice::run() issues it, and
 * interpretAtaOutcome() judges the status, driver and sense fields that come back.
 * queryAtaIdentity() chains the commands on one descriptor, and the result of each step decides
 * whether the next is sent. A data buffer holds device data only after Ok; on every other result
 * it is zeroed.
 */
#include "platform/ata_pass_through.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint8_t kAtaPassThrough16 = 0x85;
// Protocol field (bits 4..1 of byte 1).
constexpr std::uint8_t kProtocolNonData = 3;
// The protocol numbers are stored unshifted; buildAtaPassThrough16() moves them left by one, so 4
// becomes 0x08 in byte 1 and 3 becomes 0x06.
constexpr std::uint8_t kProtocolPioDataIn = 4;

constexpr std::uint8_t kScsiCheckCondition = 0x02;
// Compared with the low four bits of the driver status only; the upper bits are masked off before
// each test.
constexpr std::uint16_t kDriverSense = 0x08;
constexpr std::uint8_t kSenseNoSense = 0x0;
constexpr std::uint8_t kSenseRecoveredError = 0x1;
constexpr std::uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr std::uint8_t kAtaStatusErr = 0x01;
constexpr std::uint8_t kAtaStatusDeviceFault = 0x20;

// Ten seconds, in the milliseconds sg_io_hdr expects.
constexpr unsigned kCommandTimeoutMs = 10000;

// All SMART commands share opcode 0xB0 and differ only in the features register. The values 0x4F
// and 0xC2 in the middle and high LBA registers are the signature a device requires before it
// accepts the opcode as SMART.
AtaTaskFile smartCommand(std::uint8_t feature)
{
    AtaTaskFile t;
    t.features = feature;
    t.sectorCount = 1;
    t.lbaLow = 1;
    t.lbaMid = 0x4F;
    t.lbaHigh = 0xC2;
    t.command = 0xB0;
    return t;
}

} // namespace

AtaTaskFile ataIdentifyDevice()
{
    AtaTaskFile t;
    t.sectorCount = 1;
    t.lbaLow = 1;
    t.command = 0xEC;
    return t;
}

AtaTaskFile ataIdentifyPacketDevice()
{
    // Only the opcode differs from IDENTIFY DEVICE, so both return one 512-byte block and can fill
    // the same buffer.
    AtaTaskFile t = ataIdentifyDevice();
    t.command = 0xA1;
    return t;
}

// The enable command moves no data and must be run with AtaDataDirection::None; the two reads
// below need In512 and a 512-byte buffer.
AtaTaskFile ataSmartEnableOperations() { return smartCommand(0xD8); }
AtaTaskFile ataSmartReadData() { return smartCommand(0xD0); }
AtaTaskFile ataSmartReadThresholds() { return smartCommand(0xD1); }

std::array<std::uint8_t, 16> buildAtaPassThrough16(const AtaTaskFile& t, AtaDataDirection direction)
{
    std::array<std::uint8_t, 16> cdb{};
    cdb[0] = kAtaPassThrough16;
    if (direction == AtaDataDirection::In512) {
        cdb[1] = static_cast<std::uint8_t>(kProtocolPioDataIn << 1);
        // T_DIR = 1 (from the device), BYT_BLOK = 1 (count in blocks),
        // T_LENGTH = 2 (the count is in the sector count field).
        cdb[2] = 0x0E;
    } else {
        cdb[1] = static_cast<std::uint8_t>(kProtocolNonData << 1);
        // CK_COND: return the ATA registers so that the outcome can be checked.
        cdb[2] = 0x20;
    }
    // The registers go to the even bytes from 4 to 12. The odd bytes between them carry the high
    // halves of the 48-bit form and stay zero from the initializer.
    cdb[4] = t.features;
    cdb[6] = t.sectorCount;
    cdb[8] = t.lbaLow;
    cdb[10] = t.lbaMid;
    cdb[12] = t.lbaHigh;
    cdb[13] = t.device;
    cdb[14] = t.command;
    return cdb;
}

const char* ataResultText(AtaResult result)
{
    switch (result) {
    case AtaResult::Ok: return "ok";
    case AtaResult::NotSupported: return "ATA pass-through not supported by this device";
    case AtaResult::NoPermission: return "no permission for ATA pass-through";
    case AtaResult::DeviceError: return "the device aborted the command";
    case AtaResult::TransportError: return "transport error";
    case AtaResult::OpenFailed: return "the device could not be opened";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return "unknown";
}

// The checks run from the outside in: the ioctl, the host adapter, the sense data, the remaining
// status bytes, and last the transfer length. The order matters because the SCSI fields are filled
// in only when the ioctl succeeded, and a non-data command that worked can still arrive as CHECK
// CONDITION.
AtaResult interpretAtaOutcome(const SgOutcome& o, AtaDataDirection direction)
{
    if (o.ioctlErrno != 0) {
        if (o.ioctlErrno == EPERM || o.ioctlErrno == EACCES)
            return AtaResult::NoPermission;
        if (o.ioctlErrno == ENOTTY || o.ioctlErrno == EINVAL || o.ioctlErrno == ENOSYS ||
            o.ioctlErrno == EOPNOTSUPP)
            return AtaResult::NotSupported;
        return AtaResult::TransportError;
    }
    if (o.hostStatus != 0)
        return AtaResult::TransportError;

    // Sense data comes with CHECK CONDITION; some drivers flag it with
    // DRIVER_SENSE alone. Either way the sense decides.
    const bool senseFlagged = (o.driverStatus & 0x0F) == kDriverSense && o.sense && o.senseLength > 0;
    if (o.status == kScsiCheckCondition || senseFlagged) {
        // Three bytes are the least that lets either sense format be read, as the fixed format
        // keeps its key in byte 2.
        if (!o.sense || o.senseLength < 3)
            return AtaResult::TransportError;
        const std::uint8_t responseCode = o.sense[0] & 0x7F;
        std::uint8_t senseKey = 0;
        bool ataStatusSeen = false;
        std::uint8_t ataStatus = 0;
        // Descriptor format. For a 22-byte answer with sense[7] = 14, end is 22; the descriptor at
        // 8 has type 0x09 and the ATA status is at byte 21. A status of 0x50 has neither ERR nor
        // DF set, so with sense key 1 the command counts as Ok.
        if (responseCode == 0x72 || responseCode == 0x73) {
            senseKey = o.sense[1] & 0x0F;
            const std::size_t additional = o.senseLength >= 8 ? o.sense[7] : 0;
            // Bounded by both the bytes received and the length the device claims, so a wrong
            // claim cannot lead the walk past the buffer.
            const std::size_t end = std::min<std::size_t>(o.senseLength, 8 + additional);
            // Walk the descriptors for the ATA status return.
            for (std::size_t pos = 8; pos + 2 <= end;) {
                const std::uint8_t type = o.sense[pos];
                // The length byte does not count the two header bytes. Adding them also keeps the
                // step at 2 or more, so the loop ends even on zero-length descriptors.
                const std::size_t length = static_cast<std::size_t>(o.sense[pos + 1]) + 2;
                if (type == kAtaStatusReturnDescriptor && pos + 14 <= end) {
                    ataStatus = o.sense[pos + 13];
                    ataStatusSeen = true;
                    break;
                }
                pos += length;
            }
        } else if (responseCode == 0x70 || responseCode == 0x71) {
            // Fixed format: no ATA status is extracted here, so the sense key alone decides.
            senseKey = o.sense[2] & 0x0F;
        } else {
            return AtaResult::TransportError;
        }
        // The ATA status is tested before the sense key, so a device that reports ERR or DF gives
        // DeviceError whatever key accompanies it.
        if (ataStatusSeen && (ataStatus & (kAtaStatusErr | kAtaStatusDeviceFault)))
            return AtaResult::DeviceError;
        if (senseKey == 0x05)   // ILLEGAL REQUEST: no ATA pass-through here
            return AtaResult::NotSupported;
        if (senseKey == 0x0B)   // ABORTED COMMAND
            return AtaResult::DeviceError;
        if (senseKey != kSenseNoSense && senseKey != kSenseRecoveredError)
            return AtaResult::TransportError;
    } else if (o.status != 0) {
        return AtaResult::TransportError;
    } else if ((o.driverStatus & 0x0F) != 0) {
        return AtaResult::TransportError;
    }

    // Checked even after acceptable sense data: a read that left bytes untransferred is no
    // success. Non-data commands have nothing to count.
    if (direction == AtaDataDirection::In512 && o.residual != 0)
        return AtaResult::TransportError;
    return AtaResult::Ok;
}

AtaDevice::~AtaDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AtaDevice::open(const QString& devicePath)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Reset at once, so that an empty path or a failed open leaves the object closed instead
        // of holding a stale descriptor number.
        m_fd = -1;
    }
    const QByteArray path = devicePath.toLocal8Bit();
    if (path.isEmpty())
        return false;
    do {
        m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    return m_fd >= 0;
}

AtaResult AtaDevice::run(const AtaTaskFile& taskFile, AtaDataDirection direction, std::uint8_t* buffer512)
{
    const bool dataIn = direction == AtaDataDirection::In512;
    // Cleared before the first return, so the caller finds zeros even when the device is not open.
    if (dataIn && buffer512)
        std::memset(buffer512, 0, 512);
    if (m_fd < 0)
        return AtaResult::OpenFailed;
    if (dataIn && !buffer512)
        return AtaResult::TransportError;

    std::array<std::uint8_t, 16> cdb = buildAtaPassThrough16(taskFile, direction);
    std::array<std::uint8_t, 64> sense{};
    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    hdr.cmd_len = static_cast<unsigned char>(cdb.size());
    hdr.cmdp = cdb.data();
    hdr.mx_sb_len = static_cast<unsigned char>(sense.size());
    hdr.sbp = sense.data();
    hdr.timeout = kCommandTimeoutMs;
    if (dataIn) {
        hdr.dxfer_direction = SG_DXFER_FROM_DEV;
        hdr.dxfer_len = 512;
        hdr.dxferp = buffer512;
    } else {
        hdr.dxfer_direction = SG_DXFER_NONE;
    }

    SgOutcome outcome;
    int rc;
    do {
        // A signal can interrupt the call; the same header is then submitted again. Other errors
        // end the loop and are classified by errno.
        rc = ::ioctl(m_fd, SG_IO, &hdr);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        outcome.ioctlErrno = errno;
    } else {
        outcome.status = hdr.status;
        outcome.hostStatus = hdr.host_status;
        outcome.driverStatus = hdr.driver_status;
        outcome.residual = hdr.resid;
        // Points into the local sense array, so the outcome must be interpreted before this method
        // returns.
        outcome.sense = sense.data();
        outcome.senseLength = std::min<std::size_t>(hdr.sb_len_wr, sense.size());
    }
    const AtaResult result = interpretAtaOutcome(outcome, direction);
    if (result != AtaResult::Ok && dataIn)
        std::memset(buffer512, 0, 512);
    return result;
}

// openResult also reports a failed first command: it becomes Ok once the node opens, then takes
// the error if IDENTIFY DEVICE fails with anything but DeviceError. When both identify commands
// fail after a DeviceError, it stays Ok and identifyOk stays false, so callers need to look at
// both.
AtaIdentityData queryAtaIdentity(const QString& devicePath)
{
    AtaIdentityData data;
    AtaDevice device;
    if (!device.open(devicePath))
        return data;
    data.openResult = AtaResult::Ok;

    AtaResult r = device.run(ataIdentifyDevice(), AtaDataDirection::In512, data.identify.data());
    if (r == AtaResult::DeviceError) {
        // A packet device aborts IDENTIFY DEVICE and answers IDENTIFY PACKET DEVICE.
        if (device.run(ataIdentifyPacketDevice(), AtaDataDirection::In512, data.identify.data()) == AtaResult::Ok) {
            data.identifyOk = true;
            data.packetDevice = true;
        }
        return data;
    }
    if (r != AtaResult::Ok) {
        // No pass-through here (or no rights): the SMART commands would fail the same way.
        data.openResult = r;
        return data;
    }
    data.identifyOk = true;

    data.smartEnabled = device.run(ataSmartEnableOperations(), AtaDataDirection::None) == AtaResult::Ok;
    if (!data.smartEnabled)
        return data;
    // Thresholds are requested only after the attribute data arrived; each flag vouches for its
    // own 512-byte array.
    data.smartDataOk = device.run(ataSmartReadData(), AtaDataDirection::In512, data.smartData.data()) == AtaResult::Ok;
    if (data.smartDataOk)
        data.thresholdsOk =
            device.run(ataSmartReadThresholds(), AtaDataDirection::In512, data.thresholds.data()) == AtaResult::Ok;
    return data;
}

} // namespace platform
