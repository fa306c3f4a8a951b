// Program entry: language, single instance, splash, event loop.
//
// Test settings. Only the test programs set these environment variables;
// they change nothing for users, who never set them:
//   QDR_TEST_IMAGE_DISKS       image files, separated by ':', listed as the
//                              physical disks 0, 1, ... instead of the
//                              machine's block devices
//   QDR_TEST_TRACE=1           start-up milestones go to standard error
//   QDR_TEST_DISMISS_MESSAGES=1  the second-start message closes itself
//                              after a moment (its text goes to standard error)
//   QDR_TEST_QUIT_AFTER_MS=n   quit n ms after the main window is shown and
//                              the start-up device list is in
//   QDR_TEST_FAST_SPLASH=1     the splash ticks every 5 ms and loads at once
//
// Command line: only the options of a restart with administrator rights
// (platform/elevation.h), which the location page gives to pkexec.
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/single_instance.h"
#include "core/startup_language.h"
#include "core/termination_signals.h"
#include "pages/home_page_hook.h"
#include "pages/optical_drives.h"
#include "platform/block_device_providers.h"
#include "platform/device_calls.h"
#include "platform/device_watcher.h"
#include "platform/elevation.h"
#include "platform/process_launcher.h"
#include "startup/main_window_factory.h"
#include "startup/wait_class.h"
#include "widgets/screen_setup.h"

#include <QApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

bool testFlag(const char* name)
{
    return qEnvironmentVariableIntValue(name) == 1;
}

void traceLine(const QString& text)
{
    std::fprintf(stderr, "startup: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void applyTestSettings()
{
    const QString images = qEnvironmentVariable("QDR_TEST_IMAGE_DISKS");
    if (!images.isEmpty()) {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        int number = 0;
        for (const QString& path : images.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            provider->setPhysicalDisk(number++, path);
        platform::installBlockDeviceProvider(std::move(provider));
    }
    // Emulated CD/DVD drives over disc images, in place of /dev/srN.
    const QString discs = qEnvironmentVariable("QDR_TEST_OPTICAL_IMAGES");
    if (!discs.isEmpty())
        opticalDriveSource() = emulatedOpticalDriveSource(discs.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    // Another shipped signature catalogue (a missing one shows the start-up
    // message about it).
    if (qEnvironmentVariableIsSet("QDR_TEST_SIGNATURE_FILE"))
        GlobalAppInstance().product.SignatureFilePath = qEnvironmentVariable("QDR_TEST_SIGNATURE_FILE");
    QWaitClass::Options& opts = QWaitClass::options();
    if (testFlag("QDR_TEST_TRACE"))
        opts.trace = &traceLine;
    if (testFlag("QDR_TEST_FAST_SPLASH")) {
        opts.tickMs = 5;
        opts.loadDelayMs = 0;
    }
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("QDR_TEST_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter >= 0) {
        MainWindowHooks& hooks = mainWindowHooks();
        hooks.afterShow = [quitAfter, next = hooks.afterShow](QWidget* window) {
            if (next)
                next(window);
            // Counted from when both the window and the device list are in.
            const auto quitLater = [quitAfter] { QTimer::singleShot(quitAfter, qApp, &QCoreApplication::quit); };
            if (WaitClassInstance && !WaitClassInstance->devicesLoaded())
                QObject::connect(WaitClassInstance, &QWaitClass::DevicesLoaded, qApp, quitLater,
                                 Qt::SingleShotConnection);
            else
                quitLater();
        };
    }
}

// Deep scans recognise files by the signature catalogue: a start without a
// usable one says so before anything else.
void showSignatureProblem(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok);
    if (testFlag("QDR_TEST_DISMISS_MESSAGES")) {
        traceLine(QStringLiteral("message: ") + text);
        QTimer::singleShot(300, &box, &QMessageBox::accept);
    }
    box.exec();
}

// The first copy runs: say so and leave.
void showAlreadyRunning()
{
    const QString text = QCoreApplication::translate(
        "QObject", "Quorvex Data Recovery already running. Cannot start more than one instance of the application.");
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    if (testFlag("QDR_TEST_DISMISS_MESSAGES")) {
        traceLine(QStringLiteral("message: ") + text);
        QTimer::singleShot(300, &box, &QMessageBox::accept);
    }
    box.exec();
}

// How long a listing of the devices waits for one request of a device before
// it shows the device as not answering and goes on with the others.
constexpr std::chrono::milliseconds kDeviceAnswerBound{1000};

int runProgram(int argc, char** argv)
{
    // An elevated restart brings the session's display with it: into the
    // environment before the application object connects to it.
    const platform::ElevatedStart elevated = platform::applyElevatedArguments(argc, argv);
    // Geometry is scaled by the program itself (logical DPI / 96).
    ui::disableQtHighDpiScaling();
    GlobalApp& app = GlobalAppInstance();
    QApplication qapp(argc, argv);

    const QString appDir = QCoreApplication::applicationDirPath();
    const int languageType = elevated.languageType >= 0 ? elevated.languageType : readLanguageType();
    applyStartupConstants(app, appDir, languageType);
    // Installed before the single-instance check, so that its message is in
    // the chosen language.
    loadStartupTranslations(app.ui, appDir, languageType);
    ui::installFontSubstitutions();
    pages::installHomePageHooks();
    pages::setOpticalDriveLister(&pages::collectorOpticalDrives);
    applyTestSettings();

    // An elevated instance takes the lock of the instance that started it,
    // so that a later start by the user still finds this one running. It
    // shows that it has started (the hand-over lock), and the first
    // instance quits and lets go of its lock.
    const QString lockPath =
        elevated.instanceLockPath.isEmpty() ? SingleInstanceGuard::defaultLockPath() : elevated.instanceLockPath;
    SingleInstanceGuard instance(lockPath);
    {
        QLockFile handover(platform::handoverLockPath(lockPath));
        handover.setStaleLockTime(0);
        if (elevated.elevated)
            handover.tryLock(0);
        if (!instance.tryAcquire(elevated.elevated ? platform::kHandoverWaitMs : 0)) {
            showAlreadyRunning();
            return 0;
        }
    }
    platform::ElevationRequest& elevation = platform::elevationRequest();
    elevation.programPath = QCoreApplication::applicationFilePath();
    elevation.instanceLockPath = lockPath;
    elevation.languageType = languageType;

    if (const QString problem = SignatureLoadProblem(app.LoadSignatureFile()); !problem.isEmpty())
        showSignatureProblem(problem);

    // Work folders of earlier runs that were killed.
    platform::removeStaleRunTempDirs();
    // SIGTERM, SIGINT and SIGHUP end the program the way closing it does:
    // scans stop, the results window waits for its workers, and this run's
    // work folder goes.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &qapp, [&app] {
        app.scan.StopRequested = 1;
        if (QObject* results = app.pages.ResultWindow.object()) {
            app.pages.ResultWindow.reset();
            delete results;
        }
        app.ReleaseOnClose(0);
        QCoreApplication::exit(0);
    });

    // Quitting waits on no device: from here every wait on a device request
    // ends at once (connected before any page connects its own end).
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, [] { platform::endDeviceWaits(); });
    setDriveListDeviceBound(kDeviceAnswerBound);

    // The splash lives for the whole run: hidden after start-up, it turns
    // device changes into refresh signals for the visible pages.
    auto* splash = new QWaitClass(nullptr);
    platform::DeviceWatcher watcher(std::make_unique<platform::UdevDeviceEventSource>());
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, splash, &QWaitClass::OnDeviceChange);
    // A device listed as not answering that answers at last is listed again.
    platform::setLateAnswerListener([&watcher](const QString&) {
        QMetaObject::invokeMethod(&watcher, [&watcher] { watcher.deviceAnswered(); }, Qt::QueuedConnection);
    });
    splash->show();
    if (QWaitClass::options().trace)
        QWaitClass::options().trace(QStringLiteral("splash shown"));

    const int rc = qapp.exec();
    platform::endDeviceWaits();
    platform::setLateAnswerListener({});
    // The home page, unless its own close handling released it already;
    // then the splash, whose device load ends at once now.
    delete splash->createdMainWindow();
    delete splash;
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    const int rc = runProgram(argc, argv);
    // A request still in the kernel (a failing disk's retries) holds no exit:
    // the process ends here rather than tear down what its thread may use.
    platform::exitNowIfDetachedWorkRuns(rc);
    return rc;
}
