// Prints what the optical-drive collector finds for each drive (or for the
// drive named by the one argument): the INQUIRY fields, the medium, and the
// start sector of every track with the lead-out. The manual check in
// tests/manual compares it with sg_inq and cd-info on a machine with a drive.
#include "core/optical_drives.h"
#include "platform/mmc_device.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2) {
        QTextStream(stderr) << "usage: opticalprobe [/dev/srN]\n";
        return 2;
    }
    if (args.size() == 2) {
        const QString device = args.at(1);
        opticalDriveSource().list = [device] {
            OpticalDriveSource::Drive d;
            d.devicePath = device;
            return std::vector<OpticalDriveSource::Drive>{d};
        };
    }
    CCDInfo info;
    info.EnumerateOpticalDrives();
    QTextStream out(stdout);
    for (const auto& node : info.drives) {
        out << "device: " << node->DevicePath << '\n';
        out << "vendor: " << node->VendorText.trimmed() << '\n';
        out << "product: " << node->ProductText.trimmed() << '\n';
        out << "revision: " << node->RevisionText.trimmed() << '\n';
        out << "media: " << node->MediaText << '\n';
        out << "medium present: " << node->MediumPresent << '\n';
        out << "sessions: " << node->SessionCount << '\n';
        out << "tracks: " << node->TrackCount << '\n';
        std::uint32_t end = 0;
        for (const auto& t : node->TrackList) {
            out << "track " << t.TrackNumber << " start " << t.StartSector << " sectors " << t.SectorCount << '\n';
            end = std::max(end, t.StartSector + t.SectorCount);
        }
        if (!node->TrackList.empty())
            out << "leadout " << end << '\n';
        for (const auto& s : node->SessionList)
            out << "session " << s.SessionNumber << " file systems " << s.FileSystemText << " volume "
                << s.VolumeName << '\n';
    }
    return info.drives.empty() ? 1 : 0;
}
