// Starting other programs: always by absolute path with an argument list,
// never through a shell or a search of PATH or the current folder.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` (an absolute path) without waiting for it.
    virtual bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory) = 0;
};

ProcessLauncher& processLauncher();
std::unique_ptr<ProcessLauncher> installProcessLauncher(std::unique_ptr<ProcessLauncher> launcher);

// The private temporary folder of this run (mode 0700), created on first use
// and removed by removeRunTempDir() or at exit. Preview copies, conversions
// and work files go here, never to a fixed name in a shared folder.
QString runTempDir();
void removeRunTempDir();

} // namespace platform
