// Fuzzes disc discovery: sector classification and recognition (ISO 9660
// volume descriptors, El Torito, UDF anchors and volume descriptors, the
// session table, the Apple partition map) and the embedded-data move, over
// an emulated drive. Input: one byte choosing the medium, then records of a
// little-endian u16 sector number followed by that sector's 2,048 bytes;
// sectors without a record read as zeros.
#include "core/optical_drives.h"
#include "core/optical_sectors.h"
#include "platform/emulated_mmc_device.h"

#include <QByteArray>
#include <cstring>

namespace {

constexpr std::uint32_t kDiscSectors = 600;
constexpr std::size_t kRecord = 2 + 2048;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    platform::EmulatedDisc disc;
    static constexpr struct {
        std::uint16_t profile;
        platform::EmulatedFrame frame;
        std::uint8_t mode;
    } kMedia[] = {{0x08, platform::EmulatedFrame::Mode1, 1},
                  {0x09, platform::EmulatedFrame::Mode2Form1, 2},
                  {0x10, platform::EmulatedFrame::Cooked, 1},
                  {0x1A, platform::EmulatedFrame::Cooked, 1}};
    const auto& medium = kMedia[data[0] & 3];
    disc.profile = medium.profile;
    disc.erasable = data[0] & 0x10;
    if (data[0] & 0x20) {   // two sessions
        disc.tracks = {platform::emulatedTrack(1, 0, 300, medium.frame, medium.mode),
                       platform::emulatedTrack(2, 300, kDiscSectors - 300, medium.frame, medium.mode)};
    } else {
        disc.tracks = {platform::emulatedTrack(1, 0, kDiscSectors, medium.frame, medium.mode)};
    }
    std::uint32_t highest = 0;
    for (std::size_t off = 1; off + kRecord <= size; off += kRecord)
        highest = std::max<std::uint32_t>(highest, (data[off] | data[off + 1] << 8) % kDiscSectors);
    disc.imageData = QByteArray(qsizetype(highest + 1) * 2048, '\0');
    for (std::size_t off = 1; off + kRecord <= size; off += kRecord) {
        const std::uint32_t sector = (data[off] | data[off + 1] << 8) % kDiscSectors;
        std::memcpy(disc.imageData.data() + qsizetype(sector) * 2048, data + off + 2, 2048);
        // Every recorded sector also goes through the embedded-data move.
        std::uint8_t copy[2048];
        std::memcpy(copy, data + off + 2, sizeof copy);
        optical::MoveEmbeddedUdfData(copy);
    }

    opticalDriveSource().list = [] {
        OpticalDriveSource::Drive d;
        d.devicePath = QStringLiteral("/dev/sr0");
        return std::vector<OpticalDriveSource::Drive>{d};
    };
    opticalDriveSource().open = [&disc](const QString& path) -> std::unique_ptr<platform::MmcDevice> {
        return std::make_unique<platform::EmulatedMmcDevice>(disc, path);
    };
    CCDInfo info;
    info.EnumerateOpticalDrives();
    if (!info.drives.empty() && !info.drives.front()->SessionList.empty()) {
        // The partition map of the first session's start on its own.
        info.DriveCursor = info.drives.front().get();
        info.CurrentSession = &info.DriveCursor->SessionList.front();
        if (disc.imageData.size() >= 2048)
            info.CheckApplePartitionMap(reinterpret_cast<const std::uint8_t*>(disc.imageData.constData()));
    }
    return 0;
}
