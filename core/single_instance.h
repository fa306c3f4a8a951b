// One running copy per user: a lock file in the user's runtime folder.
// A lock left behind by a copy that died (killed, crashed) is taken over;
// the lock of a copy that still runs is never treated as stale, however old.
#pragma once

#include <QLockFile>
#include <QString>

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& lockPath = defaultLockPath());

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when this process now holds the lock (or already held it). With
    // a timeout, waits that long for a holder to let go (an instance started
    // to take over from one that is quitting).
    bool tryAcquire(int timeoutMs = 0);
    bool isHeld() const { return m_lock.isLocked(); }

    // "<runtime folder>/quorvex-data-recovery.lock"; without a runtime folder
    // ($XDG_RUNTIME_DIR) the temporary folder with the user id in the name.
    static QString defaultLockPath();

private:
    QLockFile m_lock;
};
