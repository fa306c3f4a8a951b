// The run's private folder records its process; a later start removes the
// folders of runs whose process is gone, and nothing else.
#include "platform/process_launcher.h"

#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void folderWithOwner(const QString& path, const QByteArray& owner)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(testutil::writeFile(path + QStringLiteral("/exFat"), QByteArray(4096, 'x')));
    if (!owner.isNull()) {
        ASSERT_TRUE(testutil::writeFile(path + QStringLiteral("/owner.pid"), owner));
    }
}

} // namespace

TEST(RunTempDir, RecordsItsProcess)
{
    const QString folder = platform::runTempDir();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(testutil::readFile(folder + QStringLiteral("/owner.pid")).trimmed(), QByteArray::number(::getpid()));
    // The running process's own folder is never stale.
    EXPECT_EQ(platform::removeStaleRunTempDirs(QFileInfo(folder).absolutePath()) >= 0, true);
    EXPECT_TRUE(QDir(folder).exists());
    platform::removeRunTempDir();
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(RunTempDir, OnlyFoldersOfEndedRunsOfThisProgramAndUserGo)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray ended = QByteArray::number(endedProcess()) + '\n';
    struct Case {
        const char* name;
        QByteArray owner;   // null: no owner file
        bool removed;
    };
    const Case cases[] = {
        {"quorvex-ended1", ended, true},
        {"quorvex-alive1", QByteArray::number(::getppid()), false},
        {"quorvex-self01", QByteArray::number(::getpid()), false},
        {"quorvex-noown1", QByteArray(), false},
        {"quorvex-junk01", QByteArray("12ab\n"), false},
        {"quorvex-zero01", QByteArray("0\n"), false},
        {"otherapp-ended", ended, false},
    };
    for (const Case& c : cases)
        folderWithOwner(root.filePath(QLatin1String(c.name)), c.owner);
    // A link named like a run folder, to a folder of an ended run elsewhere.
    QTemporaryDir elsewhere;
    folderWithOwner(elsewhere.filePath(QStringLiteral("target")), ended);
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("target")), root.filePath(QStringLiteral("quorvex-link01"))));
    // A folder of another user (only root can make one).
    const QString foreign = root.filePath(QStringLiteral("quorvex-other1"));
    folderWithOwner(foreign, ended);
    const bool foreignMade = ::geteuid() == 0 && ::chown(QFile::encodeName(foreign).constData(), 4242, 4242) == 0;

    EXPECT_EQ(platform::removeStaleRunTempDirs(root.path()), 1);
    for (const Case& c : cases)
        EXPECT_EQ(QDir(root.filePath(QLatin1String(c.name))).exists(), !c.removed) << c.name;
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("target/exFat"))));
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("quorvex-link01"))).isSymLink());
    if (foreignMade) {
        EXPECT_TRUE(QDir(foreign).exists()) << "another user's folder stays";
    }
}
