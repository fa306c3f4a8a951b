#include "platform/process_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <mutex>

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

std::mutex g_mutex;
std::unique_ptr<ProcessLauncher> g_launcher;
std::unique_ptr<QTemporaryDir> g_tempDir;

} // namespace

ProcessLauncher& processLauncher()
{
    std::lock_guard lock(g_mutex);
    if (!g_launcher)
        g_launcher = std::make_unique<QtProcessLauncher>();
    return *g_launcher;
}

std::unique_ptr<ProcessLauncher> installProcessLauncher(std::unique_ptr<ProcessLauncher> launcher)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_launcher, launcher);
    return launcher;
}

QString runTempDir()
{
    std::lock_guard lock(g_mutex);
    if (!g_tempDir || !g_tempDir->isValid())
        g_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvex-XXXXXX"));
    // QTemporaryDir creates the folder with mode 0700.
    return g_tempDir->isValid() ? g_tempDir->path() : QString();
}

void removeRunTempDir()
{
    std::lock_guard lock(g_mutex);
    g_tempDir.reset();
}

} // namespace platform
