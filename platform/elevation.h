// Starting the program again with administrator rights, for reading disks.
//
// The program runs as the user who starts it. When the disks cannot be read
// for lack of rights, the location page offers a restart through pkexec
// (polkit asks for an administrator's password; the installed policy lets
// the answer count for a while). pkexec runs the program with a clean
// environment, so what the new instance needs of the session - the display,
// the X authority, the runtime folder and the language - goes over as
// arguments, never through a shell:
//
//   pkexec <program> --elevated --language <n> --instance-lock <path>
//          [--session-display <d>] [--session-wayland-display <w>]
//          [--session-xauthority <file>] [--session-runtime-dir <dir>] [--session-lang <l>]
//
// Hand-over: the elevated instance first holds "<instance lock>.handover",
// then waits (at most kHandoverWaitMs) for the first instance's
// single-instance lock. The first instance watches for the hand-over lock
// and quits when it appears, which frees its lock. If the password is
// refused, nothing appears and the first instance simply stays.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct ElevationRequest {
    QString pkexecPath = QStringLiteral("/usr/bin/pkexec");
    QString programPath;        // the running program's absolute path
    QString instanceLockPath;   // the single-instance lock of this instance
    int languageType = 0;       // the program's language setting
};

// The request of this process; main() fills it in at start-up, tests
// replace it.
ElevationRequest& elevationRequest();

// The process runs with root rights (effective user id 0).
bool runningAsAdministrator();

// pkexec is present and executable.
bool canElevate(const ElevationRequest& request);

// The arguments pkexec is given: the program and its options, with the
// session values taken from the environment (those unset are left out).
QStringList elevatedRestartArguments(const ElevationRequest& request);

// Starts the elevated instance through the process launcher; false when
// pkexec is missing or could not be started.
bool startElevated(const ElevationRequest& request);

// The path of the lock the elevated instance holds while it takes over.
QString handoverLockPath(const QString& instanceLockPath);
// Whether a live process holds the hand-over lock (the elevated instance
// has started).
bool elevatedInstanceStarted(const QString& instanceLockPath);

// What the command line of an elevated start asked for.
struct ElevatedStart {
    bool elevated = false;
    int languageType = -1;      // -1: not given
    QString instanceLockPath;
};

// Reads the options above from the command line and puts the session values
// into the environment. Runs before the application object exists (the
// display must be set by then). Unknown arguments are left alone.
ElevatedStart applyElevatedArguments(int argc, char** argv);

constexpr int kHandoverWaitMs = 30000;

} // namespace platform
