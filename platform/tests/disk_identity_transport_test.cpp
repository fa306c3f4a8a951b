/*
 * Checks how a disk's model, serial and revision are obtained, first by ATA commands wrapped in
 * SCSI pass-through and then from udev and sysfs text. The ATA tests follow one command through
 * its stages: building the command block, judging the outcome, and running it where no ATA device
 * answers. The fallback tests decode udev escapes and read a sysfs tree built in a temporary
 * directory. The last test runs both ways on the machine's real disks and skips when nothing there
 * could be compared.
 */
#include "platform/ata_pass_through.h"
#include "platform/block_device_providers.h"
#include "platform/disk_identity_fallback.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace platform;

TEST(AtaPassThrough, CommandBlocks)
{
    // Byte 1 holds the transfer protocol shifted left by one: 4 for data in gives 0x08, 3 for no
    // data gives 0x06 in the block below. Byte 2 is 0x0E for a one-block read, while the command
    // without data sets 0x20 there to ask for the ATA registers back in the sense data.
    const auto identify = buildAtaPassThrough16(ataIdentifyDevice(), AtaDataDirection::In512);
    const std::array<std::uint8_t, 16> expectedIdentify = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 1,
                                                           0,    0,    0,    0, 0xA0, 0xEC, 0};
    EXPECT_EQ(identify, expectedIdentify);

    const auto enable = buildAtaPassThrough16(ataSmartEnableOperations(), AtaDataDirection::None);
    const std::array<std::uint8_t, 16> expectedEnable = {0x85, 0x06, 0x20, 0, 0xD8, 0, 1, 0, 1,
                                                         0,    0x4F, 0, 0xC2, 0xA0, 0xB0, 0};
    EXPECT_EQ(enable, expectedEnable);

    // The SMART reads are told apart by the feature in byte 4, the two identify commands by the
    // command code in byte 14.
    EXPECT_EQ(buildAtaPassThrough16(ataSmartReadData(), AtaDataDirection::In512)[4], 0xD0);
    EXPECT_EQ(buildAtaPassThrough16(ataSmartReadThresholds(), AtaDataDirection::In512)[4], 0xD1);
    EXPECT_EQ(buildAtaPassThrough16(ataIdentifyPacketDevice(), AtaDataDirection::In512)[14], 0xA1);
}

TEST(AtaPassThrough, OutcomeInterpretation)
{
    // Descriptor-format sense with an ATA status return descriptor (type 9).
    auto descriptorSense = [](std::uint8_t key, std::uint8_t ataStatus) {
        // The 22 bytes are an 8-byte header plus a 14-byte descriptor. Byte 7 counts what follows
        // the header (14), byte 9 what follows the descriptor's own first two bytes (12). The ATA
        // status is the descriptor's byte 13, so it lands in byte 21, the last one.
        std::array<std::uint8_t, 22> s{};
        s[0] = 0x72;
        s[1] = key;
        s[7] = 14;
        s[8] = 0x09;
        s[9] = 12;
        s[8 + 13] = ataStatus;
        return s;
    };
    const auto recoveredOk = descriptorSense(0x01, 0x50);
    const auto aborted = descriptorSense(0x0B, 0x51);
    // Same sense key as recoveredOk, but with bit 0 of the ATA status set (0x51 against 0x50), so
    // only the status can turn this case into a device error.
    const auto errBitOnly = descriptorSense(0x01, 0x51);
    const auto illegal = descriptorSense(0x05, 0x00);
    // Fixed format keeps the sense key in byte 2, and no ATA status is filled in here, so the key
    // alone has to decide.
    std::array<std::uint8_t, 18> fixedAborted{};
    fixedAborted[0] = 0x70;
    fixedAborted[2] = 0x0B;

    struct Case {
        const char* what;
        // Filled by position: errno, SCSI status, host status, driver status, bytes not
        // transferred, then sense pointer and length. The pointers refer to the arrays above,
        // which must outlive the table.
        SgOutcome outcome;
        AtaDataDirection direction;
        AtaResult expected;
    } cases[] = {
        {"no SG_IO on this node", {ENOTTY}, AtaDataDirection::In512, AtaResult::NotSupported},
        {"not root", {EPERM}, AtaDataDirection::In512, AtaResult::NoPermission},
        {"i/o error", {EIO}, AtaDataDirection::In512, AtaResult::TransportError},
        {"good", {}, AtaDataDirection::In512, AtaResult::Ok},
        {"short transfer", {0, 0, 0, 0, 12}, AtaDataDirection::In512, AtaResult::TransportError},
        {"host error", {0, 0, 7, 0, 0}, AtaDataDirection::None, AtaResult::TransportError},
        {"driver error", {0, 0, 0, 0x08, 0}, AtaDataDirection::None, AtaResult::TransportError},
        {"ck_cond registers", {0, 2, 0, 0, 0, recoveredOk.data(), recoveredOk.size()}, AtaDataDirection::None,
         AtaResult::Ok},
        {"aborted by device", {0, 2, 0, 0, 0, aborted.data(), aborted.size()}, AtaDataDirection::None,
         AtaResult::DeviceError},
        {"ERR in status", {0, 2, 0, 0, 0, errBitOnly.data(), errBitOnly.size()}, AtaDataDirection::None,
         AtaResult::DeviceError},
        {"pass-through refused", {0, 2, 0, 0, 0, illegal.data(), illegal.size()}, AtaDataDirection::In512,
         AtaResult::NotSupported},
        {"fixed-format abort", {0, 2, 0, 0, 0, fixedAborted.data(), fixedAborted.size()}, AtaDataDirection::In512,
         AtaResult::DeviceError},
        {"check condition without sense", {0, 2}, AtaDataDirection::In512, AtaResult::TransportError},
        {"sense flagged by the driver only", {0, 0, 0, 0x08, 0, recoveredOk.data(), recoveredOk.size()},
         AtaDataDirection::In512, AtaResult::Ok},
        {"busy", {0, 0x08}, AtaDataDirection::In512, AtaResult::TransportError},
    };
    // Driver status 0x08 appears twice: without sense it is a transport error, with recovered
    // sense and ATA status 0x50 it is Ok. Sense data therefore has to be looked at before the
    // driver status is taken as a failure.
    for (const Case& c : cases)
        EXPECT_EQ(interpretAtaOutcome(c.outcome, c.direction), c.expected) << c.what;
}

TEST(AtaPassThrough, FailsCleanlyWhereNoAtaDeviceAnswers)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(image, QByteArray(4096, '\x5A')));

    AtaIdentityData onFile = queryAtaIdentity(image);
    EXPECT_FALSE(onFile.identifyOk);
    EXPECT_EQ(onFile.openResult, AtaResult::NotSupported);
    EXPECT_FALSE(onFile.smartEnabled);
    // The file is full of 0x5A, so zeros here show that none of its content is passed off as
    // identify data.
    for (std::uint8_t b : onFile.identify)
        ASSERT_EQ(b, 0);

    AtaIdentityData missing = queryAtaIdentity(dir.filePath(QStringLiteral("absent")));
    EXPECT_EQ(missing.openResult, AtaResult::OpenFailed);
    EXPECT_FALSE(missing.identifyOk);

    AtaDevice closed;
    std::array<std::uint8_t, 512> buffer;
    // The fill makes the check below meaningful: run() has to clear the caller's buffer even when
    // the device was never opened, so stale bytes cannot pass for an answer.
    buffer.fill(0xEE);
    EXPECT_EQ(closed.run(ataIdentifyDevice(), AtaDataDirection::In512, buffer.data()), AtaResult::OpenFailed);
    EXPECT_EQ(buffer[0], 0);
}

TEST(DiskIdentityFallback, UdevEscapes)
{
    // Decoding does not trim: the two escaped blanks at the end stay, and removing them is left to
    // the caller.
    EXPECT_EQ(decodeUdevEncoded("WDC\\x20WD10EZEX-08WN4A0\\x20\\x20"), QByteArray("WDC WD10EZEX-08WN4A0  "));
    EXPECT_EQ(decodeUdevEncoded("plain"), QByteArray("plain"));
    // An escape with non-hex digits, or one cut short by the end of the text, is passed through
    // unchanged.
    EXPECT_EQ(decodeUdevEncoded("bad\\xZZ\\x4"), QByteArray("bad\\xZZ\\x4"));
}

namespace {

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test goes on.
void writeAttr(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(testutil::writeFile(path, content));
}

} // namespace

TEST(DiskIdentityFallback, SysfsLayouts)
{
    QTemporaryDir root;
    const QString block = root.path() + QStringLiteral("/class/block/");

    // A SATA disk behind libata: short SCSI model, serial from the unit
    // serial number page.
    QByteArray vpd("\x00\x80\x00\x14", 4);
    // The page header gives a length of 0x14 = 20, which is 5 blanks plus the 15 characters of the
    // serial. The header was built with an explicit length because it contains zero bytes.
    vpd += "     S3Z9NB0K123456A";
    writeAttr(block + QStringLiteral("sda/device/model"), "Samsung SSD 860 \n");
    writeAttr(block + QStringLiteral("sda/device/rev"), "4B6Q\n");
    writeAttr(block + QStringLiteral("sda/device/vpd_pg80"), vpd);

    // NVMe: the controller's attributes.
    writeAttr(block + QStringLiteral("nvme0n1/device/model"), "ACME NVMe Disk 1000                     \n");
    writeAttr(block + QStringLiteral("nvme0n1/device/serial"), "  NV123  \n");
    writeAttr(block + QStringLiteral("nvme0n1/device/firmware_rev"), "1.2.3   \n");

    // virtio: only a serial beside the block device.
    writeAttr(block + QStringLiteral("vdb/serial"), "VIRT-42");
    // A vendor id alone must not be taken for a model, so vdb is expected with an empty one.
    writeAttr(block + QStringLiteral("vdb/device/vendor"), "0x1af4");

    struct Case {
        const char* name;
        const char* model;
        const char* serial;
        const char* revision;
    } cases[] = {
        {"sda", "Samsung SSD 860", "S3Z9NB0K123456A", "4B6Q"},
        {"nvme0n1", "ACME NVMe Disk 1000", "NV123", "1.2.3"},
        {"vdb", "", "VIRT-42", ""},
        {"sdz", "", "", ""},
        {"../class", "", "", ""},
    };
    for (const Case& c : cases) {
        const DiskIdentityStrings ids = sysfsDiskIdentity(root.path(), QLatin1String(c.name));
        EXPECT_EQ(ids.model, QByteArray(c.model)) << c.name;
        EXPECT_EQ(ids.serial, QByteArray(c.serial)) << c.name;
        EXPECT_EQ(ids.revision, QByteArray(c.revision)) << c.name;
    }
}

// On this machine's own disks (virtio or SATA, whatever there is): the
// pass-through either answers or fails cleanly (also when the node may not
// be opened at all), and the fallback still gives what sysfs has.
TEST(DiskIdentityFallback, MachineDisks)
{
    LinuxBlockDeviceProvider provider;
    int checked = 0;
    for (const PhysicalDiskInfo& disk : provider.physicalDisks()) {
        const AtaIdentityData ata = queryAtaIdentity(disk.devicePath);
        if (!ata.identifyOk) {
            EXPECT_FALSE(ata.smartEnabled);
            EXPECT_FALSE(ata.smartDataOk);
        }
        const DiskIdentityStrings sys = sysfsDiskIdentity(QStringLiteral("/sys"), disk.name);
        const DiskIdentityStrings all = fallbackDiskIdentity(disk.devicePath, QStringLiteral("/sys"));
        const DiskIdentityStrings udev = udevDiskIdentity(disk.devicePath);
        // A value from udev may differ from the one in sysfs, so the fallback is held to the sysfs
        // text only where udev has none.
        if (!sys.serial.isEmpty() && udev.serial.isEmpty()) {
            EXPECT_EQ(all.serial, sys.serial) << disk.devicePath.toStdString();
            ++checked;
        }
        if (!sys.model.isEmpty() && udev.model.isEmpty()) {
            EXPECT_EQ(all.model, sys.model) << disk.devicePath.toStdString();
            ++checked;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "no disk whose sysfs attributes tell a model or serial";
}
