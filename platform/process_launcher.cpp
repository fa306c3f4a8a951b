/*
 * Starts programs by absolute path and keeps one private temporary folder for the run. Callers
 * reach the current launcher through processLauncher(), which builds the QProcess-based one on
 * first use unless installProcessLauncher() put another in place. runTempDir() creates the folder
 * and writes this process's id into it; removeStaleRunTempDirs() reads such ids in a later run to
 * find folders whose process is gone. One mutex guards both the launcher pointer and the folder,
 * and is held while they are handed out or replaced, not while a program runs.
 */
#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class QtProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory) override
    {
        if (!QFileInfo(program).isAbsolute())
            return false;
        return QProcess::startDetached(program, arguments, workingDirectory);
    }
};

// Sends SIGKILL to the process group `group` (never 0 or 1, which would
// name this process's own group or every process).
void killGroup(qint64 group)
{
    if (group > 1)
        (void)::kill(-static_cast<pid_t>(group), SIGKILL);
}

std::mutex g_mutex;
std::unique_ptr<ProcessLauncher> g_launcher;
std::unique_ptr<QTemporaryDir> g_tempDir;

const char kRunFolderPrefix[] = "quorvex-";
const char kOwnerFile[] = "owner.pid";

} // namespace

ProcessLauncher::TimedRun ProcessLauncher::runWithTimeLimit(const QString& program, const QStringList& arguments,
                                                            const QString& workingDirectory,
                                                            const QProcessEnvironment& environment, int timeoutMs,
                                                            const std::function<bool()>& cancelled)
{
    TimedRun run;
    if (!QFileInfo(program).isAbsolute())
        return run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A session and process group of its own, led by the program.
    process.setChildProcessModifier([] { (void)::setsid(); });
    process.start();
    if (!process.waitForStarted(10000))
        return run;
    run.started = true;
    // setsid() made the program the leader of its group, so its process id is also the group's id.
    // It is kept here because processId() gives 0 once the process has ended, and the group is
    // still needed then.
    const qint64 group = process.processId();

    QElapsedTimer waited;
    waited.start();
    const qint64 limit = std::max(0, timeoutMs);
    // Waits in slices of at most 50 ms so that `cancelled` is asked in between: a limit of 120 ms
    // gives waits of about 50, 50 and 20 ms. The lower bound of 1 matters when the limit passes
    // between the two readings of the clock, since a negative argument would make
    // waitForFinished() wait without end. A limit of 0 or less skips the loop.
    while (process.state() != QProcess::NotRunning && waited.elapsed() < limit && !(cancelled && cancelled()))
        (void)process.waitForFinished(static_cast<int>(std::clamp<qint64>(limit - waited.elapsed(), 1, 50)));
    if (process.state() != QProcess::NotRunning) {
        run.timedOut = true;
        killGroup(group);
        (void)process.waitForFinished(30000);
        return run;
    }
    // Children the program left running in its group end with it.
    killGroup(group);
    // A program ended by a signal has no exit status: `exitCode` then stays -1 while `started` is
    // true and `timedOut` false.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

ProcessLauncher& processLauncher()
{
    std::lock_guard lock(g_mutex);
    if (!g_launcher)
        g_launcher = std::make_unique<QtProcessLauncher>();
    return *g_launcher;
}

// Hands the previous launcher to the caller, who must keep it alive while references from earlier
// processLauncher() calls are in use. Installing null makes the next processLauncher() build the
// default one.
std::unique_ptr<ProcessLauncher> installProcessLauncher(std::unique_ptr<ProcessLauncher> launcher)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_launcher, launcher);
    return launcher;
}

// Returns an empty string when the folder cannot be created; the next call then tries again,
// because an invalid folder object is replaced.
QString runTempDir()
{
    std::lock_guard lock(g_mutex);
    if (!g_tempDir || !g_tempDir->isValid()) {
        g_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                    QLatin1String(kRunFolderPrefix) + QStringLiteral("XXXXXX"));
        if (g_tempDir->isValid()) {
            QFile owner(g_tempDir->filePath(QLatin1String(kOwnerFile)));
            if (owner.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                owner.write(QByteArray::number(static_cast<qint64>(::getpid())) + '\n');
        }
    }
    // QTemporaryDir creates the folder with mode 0700.
    return g_tempDir->isValid() ? g_tempDir->path() : QString();
}

int removeStaleRunTempDirs(const QString& tempRoot)
{
    const QString root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
    const QStringList names = QDir(root).entryList({QLatin1String(kRunFolderPrefix) + QLatin1Char('*')},
                                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : names) {
        const QString folder = root + QLatin1Char('/') + name;
        struct stat st {};
        // lstat() looks at the name itself, so a symbolic link is not taken for the folder it
        // points to.
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        QFile owner(folder + QLatin1Char('/') + QLatin1String(kOwnerFile));
        if (!owner.open(QIODevice::ReadOnly))
            continue;   // not a folder this program made
        bool ok = false;
        const qint64 pid = owner.read(32).trimmed().toLongLong(&ok);
        owner.close();
        // Zero or a negative id would make kill() address a group instead of one process, and the
        // upper bound keeps the cast to pid_t from changing the number.
        if (!ok || pid <= 0 || pid > 0x7FFFFFFF || pid == ::getpid())
            continue;
        // Gone only when no process of that id exists (one of another user
        // still counts as alive).
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

void removeRunTempDir()
{
    std::lock_guard lock(g_mutex);
    g_tempDir.reset();
}

} // namespace platform
