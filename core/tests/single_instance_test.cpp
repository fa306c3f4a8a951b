// The single-instance lock: a live holder keeps others out however old its
// lock is; a lock left by a dead process is taken over.
#include "core/single_instance.h"
#include "tests/support/test_util.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A lock file as QLockFile writes it: pid, application name, host name.
void writeLock(const QString& path, qint64 pid, const QString& app)
{
    const QString text = QStringLiteral("%1\n%2\n%3\n").arg(pid).arg(app, QSysInfo::machineHostName());
    ASSERT_TRUE(testutil::writeFile(path, text.toUtf8()));
}

void ageFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2), QFileDevice::FileModificationTime));
}

TEST(SingleInstance, SecondGuardIsRefusedWhileTheFirstHoldsTheLock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.lock"));
    SingleInstanceGuard first(path);
    ASSERT_TRUE(first.tryAcquire());
    SingleInstanceGuard second(path);
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(first.tryAcquire());   // holding it already
}

// An instance started to take over waits for the one that is quitting, and
// gives up when it does not quit.
TEST(SingleInstance, ATakeOverWaitsForTheHolderToLetGo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.lock"));
    auto first = std::make_unique<SingleInstanceGuard>(path);
    ASSERT_TRUE(first->tryAcquire());
    SingleInstanceGuard second(path);
    EXPECT_FALSE(second.tryAcquire(200));
    std::thread quitting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.reset();
    });
    EXPECT_TRUE(second.tryAcquire(10000));
    quitting.join();
}

TEST(SingleInstance, LockOfALiveProcessIsNeverStaleByAge)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.lock"));
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    writeLock(path, sleeper.processId(), QStringLiteral("sleep"));
    ageFile(path);
    SingleInstanceGuard guard(path);
    EXPECT_FALSE(guard.tryAcquire());
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST(SingleInstance, LockOfADeadProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.lock"));
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    writeLock(path, pid, QStringLiteral("true"));
    SingleInstanceGuard guard(path);
    EXPECT_TRUE(guard.tryAcquire());
}

TEST(SingleInstance, DefaultLockLivesInTheRuntimeFolder)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString path = SingleInstanceGuard::defaultLockPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".lock")));
    if (!runtime.isEmpty()) {
        EXPECT_TRUE(path.startsWith(runtime)) << qPrintable(path);
    }
}

} // namespace
