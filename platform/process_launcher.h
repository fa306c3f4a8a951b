// Starting other programs: always by absolute path with an argument list,
// never through a shell or a search of PATH or the current folder.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` (an absolute path) without waiting for it.
    virtual bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory) = 0;

    // What a run with a time limit came to.
    struct TimedRun {
        bool started = false;
        bool timedOut = false;   // the limit passed and the program's group was ended
        int exitCode = -1;       // when it ended by itself with an exit status
    };
    // Runs `program` (an absolute path) in a process group of its own and
    // waits for it at most `timeoutMs`. Its output is discarded. When the
    // limit passes, that group alone is sent SIGKILL (the program and every
    // child it started that stayed in the group) and reaped; other
    // processes are never touched. An empty `environment` inherits this
    // process's. The calling thread waits (run it off the GUI thread);
    // `cancelled`, asked every 50 ms, ends the group early as the limit
    // does (the run then counts as timed out).
    virtual TimedRun runWithTimeLimit(const QString& program, const QStringList& arguments,
                                      const QString& workingDirectory, const QProcessEnvironment& environment,
                                      int timeoutMs, const std::function<bool()>& cancelled = {});
};

ProcessLauncher& processLauncher();
std::unique_ptr<ProcessLauncher> installProcessLauncher(std::unique_ptr<ProcessLauncher> launcher);

// The private temporary folder of this run (mode 0700), created on first use
// and removed by removeRunTempDir() or at exit. Preview copies, conversions
// and work files go here, never to a fixed name in a shared folder.
// The folder holds the file "owner.pid" with this process's id, so that a
// later start can tell a folder left behind by a run that was killed.
QString runTempDir();
void removeRunTempDir();

// Removes the private folders that earlier runs of this program left in
// `tempRoot` (the system's temporary folder) when their process is gone:
// only folders named like this program's, owned by this user, holding the
// id of a process that no longer exists. Returns how many were removed.
int removeStaleRunTempDirs(const QString& tempRoot = QString());

} // namespace platform
