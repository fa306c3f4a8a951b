// Program entry.
#include "core/global_app.h"
#include "core/sector_access.h"
#include "platform/block_device.h"
#include "widgets/screen_setup.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    // Geometry is scaled by the program itself (logical DPI / 96).
    ui::disableQtHighDpiScaling();
    GlobalApp& app = GlobalAppInstance();
    QApplication qapp(argc, argv);
    ui::installFontSubstitutions();
    ui::applyScreenScale();
    app.product.AppDirPath = QCoreApplication::applicationDirPath();
    app.product.SignatureFilePath = QDir(app.product.AppDirPath).filePath(QStringLiteral("FileSignatures.cfg"));

    // The window set is not built yet: list the physical disks that the
    // sector layer sees.
    std::uint8_t fixed = 0, removable = 0;
    CountDrivesByMediaType(fixed, removable);
    std::printf("Fixed disks: %u, removable disks: %u\n", unsigned(fixed), unsigned(removable));
    for (const platform::PhysicalDiskInfo& disk : platform::blockDevices().physicalDisks()) {
        std::uint64_t sectors = 0;
        GetDriveSectorCount(static_cast<DriveId>(0x80 + disk.number), sectors);
        std::printf("  disk %d  %s  %llu sectors%s\n", disk.number, qPrintable(disk.devicePath),
                    static_cast<unsigned long long>(sectors ? sectors : disk.sizeBytes / 512),
                    disk.media == platform::MediaType::Removable ? "  removable" : "");
    }
    return 0;
}
