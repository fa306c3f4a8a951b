// device-arrival: the location page shown as the program shows it, with the
// program's own udev monitor and device watcher, while a FAT image made by
// mkfs.fat is attached to a loop device (losetup -f) and detached again,
// N times (default 20). For each attach and detach it prints the time from
// losetup's return to the page showing the change (its buttons rebuilt and
// enabled again), split into the time to the watcher's notification and the
// rest (the drive list read again and the buttons built), then the least,
// median and largest of each.
//
//   device_arrival_bench [N]
//
// Where no kernel event reaches the process (a container with a network
// namespace of its own) it says so and stops.
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "platform/device_watcher.h"
#include "startup/wait_class.h"
#include "widgets/tests/settings_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

QByteArray run(const QString& program, const QStringList& args, int* code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(60000);
    *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAll();
}

struct Sample {
    double notifiedMs = -1;   // losetup's return to the watcher's notification
    double shownMs = -1;      // losetup's return to the page showing the change
};

void printSummary(const char* what, std::vector<Sample> samples)
{
    const auto stats = [&](auto field) {
        std::vector<double> v;
        for (const Sample& s : samples)
            v.push_back(s.*field);
        std::sort(v.begin(), v.end());
        return std::array<double, 3>{v.front(), v[v.size() / 2], v.back()};
    };
    const auto n = stats(&Sample::notifiedMs);
    const auto s = stats(&Sample::shownMs);
    std::printf("%-7s notified  min %6.0f  median %6.0f  max %6.0f ms\n", what, n[0], n[1], n[2]);
    std::printf("%-7s shown     min %6.0f  median %6.0f  max %6.0f ms\n", what, s[0], s[1], s[2]);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "attaching loop devices needs root\n");
        return 2;
    }
    QTemporaryDir tmp;
    const QString image = tmp.filePath(QStringLiteral("arrive.img"));
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(8) << 20)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(image));
            return 2;
        }
    }
    int code = 0;
    QByteArray out = run(QStringLiteral("mkfs.fat"), {QStringLiteral("-n"), QStringLiteral("ARRIVE"), image}, &code);
    if (code != 0) {
        std::fprintf(stderr, "mkfs.fat failed: %s\n", out.constData());
        return 2;
    }

    ScopedSettings settings{QByteArray()};
    auto udev = std::make_unique<platform::UdevDeviceEventSource>();
    if (!udev->isActive()) {
        std::fprintf(stderr, "no udev monitor could be set up\n");
        return 2;
    }
    QWaitClass splash;
    splash.FadeInTimer->stop();   // no start-up load here
    platform::DeviceWatcher watcher(std::move(udev));
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, &splash, &QWaitClass::OnDeviceChange);
    QElapsedTimer clock;
    qint64 lastNotification = -1;
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, [&] { lastNotification = clock.elapsed(); });

    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    DriveListWindow page;
    page.show();
    const auto idle = [&] { return page.ConnectedDriveList->isEnabled(); };
    const auto shows = [&](const QString& loop) {
        const QString name = QStringLiteral("ARRIVE (%1)").arg(QFileInfo(loop).fileName());
        for (CustomDriveButton* b : page.driveButtons())
            if (!b->IsOptical && b->NameLabel->text() == name)
                return true;
        return false;
    };
    // Waits until `done` holds with the page idle; the time since the start
    // of `clock`, or -1 after 15 s.
    const auto waitFor = [&](const std::function<bool()>& done) -> double {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (idle() && done())
                return double(clock.nsecsElapsed()) / 1e6;
        }
        return -1;
    };
    clock.start();
    if (waitFor([] { return true; }) < 0) {
        std::fprintf(stderr, "the location page did not finish its first list\n");
        return 2;
    }

    std::vector<Sample> attaches;
    std::vector<Sample> detaches;
    for (int i = 0; i < rounds; ++i) {
        lastNotification = -1;
        const QByteArray loopOut = run(QStringLiteral("losetup"),
                                       {QStringLiteral("-f"), QStringLiteral("--show"), image}, &code);
        clock.start();
        if (code != 0) {
            std::fprintf(stderr, "losetup failed: %s\n", loopOut.constData());
            return 2;
        }
        const QString loop = QString::fromUtf8(loopOut.trimmed());
        Sample a;
        a.shownMs = waitFor([&] { return shows(loop); });
        a.notifiedMs = double(lastNotification);
        lastNotification = -1;
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}, &code);
        clock.start();
        if (a.shownMs < 0) {
            std::fprintf(stderr, "%s did not show within 15 s (no kernel events here?)\n", qPrintable(loop));
            return 1;
        }
        Sample d;
        d.shownMs = waitFor([&] { return !shows(loop); });
        d.notifiedMs = double(lastNotification);
        if (d.shownMs < 0) {
            std::fprintf(stderr, "%s did not go within 15 s\n", qPrintable(loop));
            return 1;
        }
        std::printf("%2d %-11s attach: notified %5.0f shown %5.0f ms   detach: notified %5.0f shown %5.0f ms\n", i + 1,
                    qPrintable(loop), a.notifiedMs, a.shownMs, d.notifiedMs, d.shownMs);
        std::fflush(stdout);
        attaches.push_back(a);
        detaches.push_back(d);
    }
    printSummary("attach", attaches);
    printSummary("detach", detaches);
    return 0;
}
