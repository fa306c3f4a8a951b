// ATA commands sent to a disk through the SCSI generic interface (SG_IO) as
// ATA PASS-THROUGH (16): the transport under the disk-identity and SMART
// summary of the drive list.
//
// Only the identity and SMART commands exist here (IDENTIFY DEVICE, IDENTIFY
// PACKET DEVICE, SMART ENABLE OPERATIONS, SMART READ DATA, SMART READ
// ATTRIBUTE THRESHOLDS). None of them writes user data; the device is opened
// read-only (O_RDONLY | O_NONBLOCK | O_CLOEXEC). The kernel lets SG_IO send
// such commands on a read-only descriptor only with CAP_SYS_RAWIO, so an
// ordinary user gets a clean failure and the caller falls back to what
// udev and sysfs know.
//
// What answers SG_IO: SATA disks behind libata (sd), most USB bridges that
// implement SAT. What does not: NVMe, virtio-blk, image files (the ioctl fails
// with ENOTTY or EINVAL), and SAS disks (the command is refused in the sense
// data). Every such case is a failure, never a buffer of garbage.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// The ATA registers of one 28-bit command (the high bytes of the 48-bit form
// stay zero).
struct AtaTaskFile {
    std::uint8_t features = 0;
    std::uint8_t sectorCount = 0;
    std::uint8_t lbaLow = 0;       // sector number
    std::uint8_t lbaMid = 0;       // cylinder low
    std::uint8_t lbaHigh = 0;      // cylinder high
    std::uint8_t device = 0xA0;    // drive/head
    std::uint8_t command = 0;
};

enum class AtaDataDirection : std::uint8_t { None, In512 };

// The task files of the commands used for the identity and SMART summary.
AtaTaskFile ataIdentifyDevice();
AtaTaskFile ataIdentifyPacketDevice();
AtaTaskFile ataSmartEnableOperations();
AtaTaskFile ataSmartReadData();
AtaTaskFile ataSmartReadThresholds();

// The 16-byte ATA PASS-THROUGH (16) command block for a task file: PIO
// data-in of one 512-byte block, or a non-data command that asks for the
// ATA registers back (CK_COND).
std::array<std::uint8_t, 16> buildAtaPassThrough16(const AtaTaskFile& taskFile, AtaDataDirection direction);

enum class AtaResult : std::uint8_t {
    Ok,
    NotSupported,   // the ioctl or the pass-through command is not available here
    NoPermission,   // SG_IO needs CAP_SYS_RAWIO for these commands
    DeviceError,    // the device answered with ERR or DF (command aborted)
    TransportError, // host or driver error, timeout, short transfer
    OpenFailed,
};

const char* ataResultText(AtaResult result);

// What SG_IO reported for one command, as the kernel fills sg_io_hdr.
struct SgOutcome {
    int ioctlErrno = 0;             // 0 when the ioctl itself succeeded
    std::uint8_t status = 0;        // SCSI status byte
    std::uint16_t hostStatus = 0;
    std::uint16_t driverStatus = 0;
    int residual = 0;               // bytes not transferred
    const std::uint8_t* sense = nullptr;
    std::size_t senseLength = 0;
};

// Decides whether a pass-through command succeeded. A CHECK CONDITION that
// carries an ATA status return without ERR/DF (what CK_COND produces) is a
// success; any other sense, a host or driver error, or a data-in command
// that moved fewer than 512 bytes is a failure.
AtaResult interpretAtaOutcome(const SgOutcome& outcome, AtaDataDirection direction);

// One open device. Not copyable; closes its descriptor on destruction.
class AtaDevice {
public:
    AtaDevice() = default;
    ~AtaDevice();
    AtaDevice(const AtaDevice&) = delete;
    AtaDevice& operator=(const AtaDevice&) = delete;

    // Opens the device node read-only. False when it cannot be opened.
    bool open(const QString& devicePath);
    bool isOpen() const { return m_fd >= 0; }

    // Runs one command. For data-in commands `buffer` receives 512 bytes; on
    // failure it is zero-filled.
    AtaResult run(const AtaTaskFile& taskFile, AtaDataDirection direction, std::uint8_t* buffer512 = nullptr);

private:
    int m_fd = -1;
};

// What one device told about itself through the identity and SMART commands.
struct AtaIdentityData {
    AtaResult openResult = AtaResult::OpenFailed;
    bool identifyOk = false;
    bool packetDevice = false;       // answered IDENTIFY PACKET DEVICE
    bool smartEnabled = false;
    bool smartDataOk = false;
    bool thresholdsOk = false;
    std::array<std::uint8_t, 512> identify{};
    std::array<std::uint8_t, 512> smartData{};
    std::array<std::uint8_t, 512> thresholds{};
};

// Sends IDENTIFY DEVICE (IDENTIFY PACKET DEVICE when that is refused), then
// for a non-packet device SMART ENABLE OPERATIONS and, when SMART could be
// enabled, SMART READ DATA and SMART READ ATTRIBUTE THRESHOLDS.
AtaIdentityData queryAtaIdentity(const QString& devicePath);

} // namespace platform
