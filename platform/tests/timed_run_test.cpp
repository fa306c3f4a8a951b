// Runs with a time limit: the program's exit code comes back; at the limit
// the program and the children it started are ended, and nothing else; a
// cancel ends them as the limit does.
#include "platform/process_launcher.h"

#include "platform/tests/process_state.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// An executable shell script with `body`, in `dir`.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    // Closing flushes the text and must come before the script is run, because Linux refuses to
    // execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Gives 0 both for a file that cannot be opened and for text that is no number, so the callers'
// check for an id above 1 catches either.
qint64 readPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

TEST(TimedRunTest, ExitCodesAndRefusedPrograms)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A program that could not be started is told apart by `started` and the exit code -1; it does
    // not count as timed out.
    const struct {
        QString program;
        bool started;
        int exitCode;
    } cases[] = {
        {script(dir, QStringLiteral("zero"), "exit 0"), true, 0},
        {script(dir, QStringLiteral("three"), "exit 3"), true, 3},
        {QStringLiteral("sh"), false, -1},                       // not an absolute path
        {dir.filePath(QStringLiteral("missing")), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        const auto run = platform::processLauncher().runWithTimeLimit(c.program, {}, {}, {}, 20000);
        EXPECT_EQ(run.started, c.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

TEST(TimedRunTest, ArgumentsEnvironmentAndFolderReachTheProgramAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    // The shell's printf repeats its format for each argument, so each of the four values ends in
    // '|'. The arguments hold a blank, a semicolon, a command substitution and a star, which would
    // come out changed if a shell read them on the way.
    const QString program =
        script(dir, QStringLiteral("echo"), "printf '%s|' \"$1\" \"$2\" \"$HOME\" \"$(pwd)\" > '" + out.toUtf8() + "'");
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QStringLiteral("/private/home"));
    const auto run = platform::processLauncher().runWithTimeLimit(
        program, {QStringLiteral("a b;$(x)"), QStringLiteral("*")}, QDir::rootPath(), env, 20000);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(testutil::readFile(out), QByteArray("a b;$(x)|*|/private/home|/|"));
}

TEST(TimedRunTest, AtTheLimitTheProgramAndItsChildEndButNoOtherProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString childFile = dir.filePath(QStringLiteral("child"));
    const QString selfFile = dir.filePath(QStringLiteral("self"));
    // `$!` is the id of the sleep and `$$` that of the shell. Without the final `wait` the shell
    // would exit at once and there would be no run left to end at the limit.
    const QString program = script(dir, QStringLiteral("hang"),
                                   "sleep 600 &\necho $! > '" + childFile.toUtf8() + "'\necho $$ > '" +
                                       selfFile.toUtf8() + "'\nwait");
    // A process of the test's own beside it.
    QProcess bystander;
    // It is a child of the test process, like the launched program, and runs the same command as
    // the script's child, so ending processes by parent or by name would hit it.
    bystander.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(bystander.waitForStarted());

    const auto run = platform::processLauncher().runWithTimeLimit(program, {}, {}, {}, 1500);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    const qint64 child = readPid(childFile);
    const qint64 self = readPid(selfFile);
    ASSERT_GT(child, 1);
    ASSERT_GT(self, 1);
    // The sleep is a grandchild of the test, so its end is polled for; the program itself must be
    // gone as soon as the call has returned.
    EXPECT_TRUE(testutil::spinUntil([&] { return !processRunning(child); }, 10000)) << "the program's child ended";
    EXPECT_FALSE(processRunning(self));
    EXPECT_EQ(bystander.state(), QProcess::Running);
    // QProcess reports the state it last noticed, so the kernel's own view is asked as well.
    EXPECT_TRUE(processRunning(bystander.processId()));
    bystander.kill();
    bystander.waitForFinished();
}

// A cancel ends the program and its child long before the limit, on
// whichever thread waits.
TEST(TimedRunTest, ACancelEndsTheProgramAndItsChildBeforeTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString childFile = dir.filePath(QStringLiteral("child"));
    const QString program = script(dir, QStringLiteral("slow"),
                                   "sleep 600 &\necho $! > '" + childFile.toUtf8() + "'\nwait");
    QElapsedTimer waited;
    waited.start();
    // The cancel waits for the id file, since without it there would be no child to look up
    // afterwards.
    const auto run = platform::processLauncher().runWithTimeLimit(
        program, {}, {}, {}, 600000, [&] { return QFileInfo::exists(childFile) && waited.elapsed() > 300; });
    EXPECT_TRUE(run.started);
    // A cancelled run also reports `timedOut`, so a caller that must tell the two apart has to
    // look at its own cancel condition.
    EXPECT_TRUE(run.timedOut);
    EXPECT_LT(waited.elapsed(), 30000);
    const qint64 child = readPid(childFile);
    ASSERT_GT(child, 1);
    EXPECT_TRUE(testutil::spinUntil([&] { return !processRunning(child); }, 10000));
}
