// MMC commands to an optical drive: the transport under the optical-drive
// inventory and the optical sector readers.
//
// An `MmcDevice` executes one command block and moves data from the drive
// into the caller's buffer; it also offers the cooked 2,048-byte read that
// the block layer serves for the same drive. Two implementations exist:
//
//  - the Linux one (openLinuxMmcDevice): /dev/srN opened
//    O_RDONLY | O_NONBLOCK | O_CLOEXEC, commands through SG_IO, cooked reads
//    with pread. O_NONBLOCK lets the node open without a disc; nothing is
//    ever opened for writing.
//  - the emulated drive (platform/emulated_mmc_device.h), which answers the
//    same commands from image files, for tests.
//
// Only data-in and non-data commands exist here: no command that writes to
// the medium can be expressed through this interface.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

enum class MmcDirection : std::uint8_t { None, FromDevice };

// Sense key, additional sense code and qualifier of a CHECK CONDITION.
struct MmcSense {
    std::uint8_t key = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
    bool operator==(const MmcSense&) const = default;
};

struct MmcOutcome {
    bool ok = false;                 // status GOOD, no transport error
    std::uint8_t scsiStatus = 0;     // 0x02: CHECK CONDITION
    MmcSense sense;                  // valid when scsiStatus is 0x02
    int ioError = 0;                 // errno of the transport; 0 when it worked
    std::size_t transferred = 0;     // bytes the drive delivered
};

class MmcDevice {
public:
    virtual ~MmcDevice();

    // Sends one command block (6, 10 or 12 bytes). `buffer` receives up to
    // `length` bytes for a data-in command; it is untouched by a non-data
    // command. `timeoutMs` bounds the wait for the drive.
    virtual MmcOutcome execute(std::span<const std::uint8_t> cdb, MmcDirection direction,
                               std::uint8_t* buffer, std::size_t length, std::uint32_t timeoutMs) = 0;

    // The cooked read of the block layer: `length` bytes at byte `offset`
    // (user data of 2,048-byte sectors). False unless every byte was read;
    // `ioError` (when given) receives the errno of a failure (EIO for a
    // short read).
    virtual bool readCooked(std::uint64_t offset, std::uint8_t* buffer, std::size_t length,
                            int* ioError = nullptr) = 0;

    // The medium size as the block layer reports it; nothing without a disc.
    virtual std::optional<std::uint64_t> mediumBytes() = 0;

    // The device node or image the commands go to, for messages.
    virtual QString path() const = 0;
};

// Opens an optical drive node read-only. Null when it cannot be opened;
// `error` (when given) receives the errno.
std::unique_ptr<MmcDevice> openLinuxMmcDevice(const QString& devicePath, int* error = nullptr);

// Time-outs of the commands, in milliseconds: the information commands
// (INQUIRY, MODE SENSE, GET CONFIGURATION, READ TOC, READ DISC and TRACK
// INFORMATION, READ CAPACITY) and the sector reads. The defaults are 6,000 s
// and 18,000 s, so that slow or damaged media finish a request; the product
// settings "OpticalInfoTimeoutSeconds" and "OpticalReadTimeoutSeconds"
// override them (1 s .. 18,000 s).
struct MmcTimeouts {
    std::uint32_t informationMs = 6'000'000;
    std::uint32_t readMs = 18'000'000;
};
MmcTimeouts mmcTimeouts();

} // namespace platform
