/*
 * Sends command blocks to an optical drive through the Linux SG_IO ioctl and reads its user data
 * through the block layer. openLinuxMmcDevice opens the node and passes the descriptor to a
 * LinuxMmcDevice, which owns it from then on. execute checks its arguments, fills the sg header,
 * issues the ioctl and translates status, sense and residual into an MmcOutcome; readCooked and
 * mediumBytes use the same descriptor without a command block. mmcTimeouts supplies wait limits
 * from the product settings and is independent of any open device.
 */
#include "platform/mmc_device.h"

#include "platform/mmc_commands.h"
#include "platform/settings_store.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

MmcDevice::~MmcDevice() = default;

namespace {

class LinuxMmcDevice final : public MmcDevice {
public:
    LinuxMmcDevice(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~LinuxMmcDevice() override { ::close(m_fd); }

    MmcOutcome execute(std::span<const std::uint8_t> cdb, MmcDirection direction, std::uint8_t* buffer,
                       std::size_t length, std::uint32_t timeoutMs) override
    {
        MmcOutcome out;
        // The limits match the fields below: 16 bytes of command storage and a 32-bit dxfer_len. A
        // data-in call of length 0 may have a null buffer; it runs without a data phase.
        if (cdb.empty() || cdb.size() > 16 || length > 0xFFFFFFFFu
            || (direction == MmcDirection::FromDevice && length && !buffer)) {
            out.ioError = EINVAL;
            return out;
        }
        std::array<std::uint8_t, 16> command{};
        std::memcpy(command.data(), cdb.data(), cdb.size());
        std::array<std::uint8_t, 64> sense{};
        sg_io_hdr_t hdr{};
        hdr.interface_id = 'S';
        hdr.cmd_len = static_cast<unsigned char>(cdb.size());
        hdr.cmdp = command.data();
        hdr.mx_sb_len = static_cast<unsigned char>(sense.size());
        hdr.sbp = sense.data();
        hdr.timeout = timeoutMs;
        if (direction == MmcDirection::FromDevice && length) {
            hdr.dxfer_direction = SG_DXFER_FROM_DEV;
            hdr.dxfer_len = static_cast<unsigned int>(length);
            hdr.dxferp = buffer;
        } else {
            hdr.dxfer_direction = SG_DXFER_NONE;
        }
        int rc;
        do {
            rc = ::ioctl(m_fd, SG_IO, &hdr);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            out.ioError = errno;
            return out;
        }
        out.scsiStatus = hdr.status;
        if (hdr.sb_len_wr > 0)
            out.sense = mmc::decodeSense({sense.data(), std::min<std::size_t>(hdr.sb_len_wr, sense.size())});
        // resid is the part of the request that was not transferred: length 2,352 with resid 304
        // gives 2,048. A negative value counts as 0.
        const int residual = hdr.resid > 0 ? hdr.resid : 0;
        out.transferred = hdr.dxfer_direction == SG_DXFER_FROM_DEV
                              ? length - std::min<std::size_t>(length, std::size_t(residual))
                              : 0;
        const bool transportOk = hdr.host_status == 0 && (hdr.driver_status & 0x0F) == 0;
        if (!transportOk)
            out.ioError = EIO;
        const bool recovered = hdr.status == 0x02
                               && mmc::classifySense(out.sense) == mmc::SenseClass::None;
        out.ok = transportOk && (hdr.status == 0 || recovered);
        return out;
    }

    bool readCooked(std::uint64_t offset, std::uint8_t* buffer, std::size_t length, int* ioError) override
    {
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_fd, buffer + done, length - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            // End of data has no errno of its own, so it is reported as EIO. The buffer may
            // already hold the bytes of earlier rounds.
            if (n <= 0) {
                if (ioError)
                    *ioError = n < 0 ? errno : EIO;
                return false;
            }
            done += std::size_t(n);
        }
        return true;
    }

    std::optional<std::uint64_t> mediumBytes() override
    {
        std::uint64_t bytes = 0;
        // A reported size of 0 is treated like a failed query.
        if (::ioctl(m_fd, BLKGETSIZE64, &bytes) != 0 || bytes == 0)
            return std::nullopt;
        return bytes;
    }

    QString path() const override { return m_path; }

private:
    int m_fd;
    QString m_path;
};

std::uint32_t secondsSetting(const char* key, std::uint32_t fallbackMs)
{
    bool ok = false;
    const qlonglong seconds = settings().productValue(QString::fromLatin1(key)).toLongLong(&ok);
    // A value that is no number leaves ok false. The upper bound also keeps the product within 32
    // bits: 18,000 s is 18,000,000 ms.
    if (!ok || seconds < 1 || seconds > 18'000)
        return fallbackMs;
    return std::uint32_t(seconds) * 1000u;
}

} // namespace

std::unique_ptr<MmcDevice> openLinuxMmcDevice(const QString& devicePath, int* error)
{
    const QByteArray path = devicePath.toLocal8Bit();
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    return std::make_unique<LinuxMmcDevice>(fd, devicePath);
}

MmcTimeouts mmcTimeouts()
{
    MmcTimeouts t;
    // Each default doubles as the fallback, so a setting that is out of range leaves it unchanged.
    t.informationMs = secondsSetting("OpticalInfoTimeoutSeconds", t.informationMs);
    t.readMs = secondsSetting("OpticalReadTimeoutSeconds", t.readMs);
    return t;
}

} // namespace platform
