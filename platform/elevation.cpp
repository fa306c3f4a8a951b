/*
 * Restarts the program as root through pkexec and carries the desktop session across as arguments.
 * The old instance builds the command line in elevatedRestartArguments and launches it with
 * startElevated; the new one parses it in applyElevatedArguments. Both sides loop over
 * kSessionValues, so the options written and the options understood stay in step.
 * elevatedInstanceStarted is how the old instance learns, from the hand-over lock file, that the
 * new one is running.
 */
#include "platform/elevation.h"

#include "platform/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

// Session values carried over: option name and environment variable.
struct SessionValue {
    const char* option;
    const char* variable;
};
// A new row is enough to carry another variable. The reader compares whole option names, so each
// must be distinct.
constexpr SessionValue kSessionValues[] = {
    {"--session-display", "DISPLAY"},
    {"--session-wayland-display", "WAYLAND_DISPLAY"},
    {"--session-xauthority", "XAUTHORITY"},
    {"--session-runtime-dir", "XDG_RUNTIME_DIR"},
    {"--session-lang", "LANG"},
};

} // namespace

ElevationRequest& elevationRequest()
{
    static ElevationRequest request;
    return request;
}

bool runningAsAdministrator()
{
    return ::geteuid() == 0;
}

bool canElevate(const ElevationRequest& request)
{
    const QFileInfo pkexec(request.pkexecPath);
    return pkexec.isAbsolute() && pkexec.isFile() && pkexec.isExecutable();
}

QStringList elevatedRestartArguments(const ElevationRequest& request)
{
    QStringList args{request.programPath,
                     QStringLiteral("--elevated"),
                     QStringLiteral("--language"),
                     QString::number(request.languageType),
                     QStringLiteral("--instance-lock"),
                     request.instanceLockPath};
    for (const SessionValue& v : kSessionValues) {
        const QString value = qEnvironmentVariable(v.variable);
        if (!value.isEmpty())
            args << QLatin1String(v.option) << value;
    }
    return args;
}

bool startElevated(const ElevationRequest& request)
{
    // The new process starts in the root folder, where a relative program path would point
    // elsewhere.
    if (!canElevate(request) || !QFileInfo(request.programPath).isAbsolute())
        return false;
    return processLauncher().startDetached(request.pkexecPath, elevatedRestartArguments(request), QDir::rootPath());
}

QString handoverLockPath(const QString& instanceLockPath)
{
    return instanceLockPath + QStringLiteral(".handover");
}

bool elevatedInstanceStarted(const QString& instanceLockPath)
{
    if (instanceLockPath.isEmpty())
        return false;
    QLockFile handover(handoverLockPath(instanceLockPath));
    qint64 pid = 0;
    QString host;
    QString app;
    // A pid of zero or below would make kill() address process groups, and this process's own lock
    // is no sign of another instance.
    if (!handover.getLockInfo(&pid, &host, &app) || pid <= 0 || pid == ::getpid())
        return false;
    // A root process answers a signal test from a user with EPERM: it lives.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

ElevatedStart applyElevatedArguments(int argc, char** argv)
{
    ElevatedStart start;
    // The options mean something only to an instance started for them.
    for (int i = 1; i < argc && !start.elevated; ++i)
        start.elevated = std::strcmp(argv[i], "--elevated") == 0;
    if (!start.elevated)
        return start;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--elevated") == 0)
            continue;
        // The options handled below take a value, so a last argument standing alone ends the scan.
        if (i + 1 >= argc)
            break;
        const char* value = argv[i + 1];
        if (std::strcmp(arg, "--language") == 0) {
            bool ok = false;
            const int type = QString::fromLocal8Bit(value).toInt(&ok);
            // Text that is no number, or a number such as 7, leaves languageType at -1; the value
            // is skipped all the same.
            if (ok && type >= 0 && type <= 6)
                start.languageType = type;
            ++i;
        } else if (std::strcmp(arg, "--instance-lock") == 0) {
            start.instanceLockPath = QFile::decodeName(value);
            ++i;
        } else {
            for (const SessionValue& v : kSessionValues) {
                if (std::strcmp(arg, v.option) == 0) {
                    ::setenv(v.variable, value, 1);
                    // Skips the value, so that it is not itself read as an option.
                    ++i;
                    break;
                }
            }
        }
    }
    return start;
}

} // namespace platform
