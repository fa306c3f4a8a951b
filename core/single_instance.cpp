#include "core/single_instance.h"

#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(const QString& lockPath)
    : m_lock(lockPath)
{
    // Staleness by age would let a second copy start beside a first one that
    // has simply run long; only a lock whose process is gone is stale.
    m_lock.setStaleLockTime(0);
}

bool SingleInstanceGuard::tryAcquire(int timeoutMs)
{
    if (m_lock.isLocked())
        return true;
    // QLockFile removes a lock whose owner process no longer runs and retries.
    return m_lock.tryLock(timeoutMs > 0 ? timeoutMs : 0);
}

QString SingleInstanceGuard::defaultLockPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir().mkpath(runtime))
        return QDir(runtime).filePath(QStringLiteral("quorvex-data-recovery.lock"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quorvex-data-recovery-%1.lock").arg(getuid()));
}
