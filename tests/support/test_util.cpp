/*
 * Starts external programs for the tests, and handles small files, fixture output and waiting on
 * another process. run() is the centre: it finds the program, spawns it without a shell, collects
 * its merged output up to a deadline and turns its end into an exit code or -1. Fixture scripts,
 * the copying of shared fixtures, xorriso and istat go through it. A fixture is copied from a
 * finished shared folder when the environment names one, otherwise made by its script.
 */
#include "tests/support/test_util.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; run() passes it on, so the child gets the test's
// own environment.
extern char** environ;

namespace testutil {

static QString findTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

bool haveTool(const QString& name) { return !findTool(name).isEmpty(); }

// The child is started with posix_spawn rather than QProcess: Qt starts its
// child with a raw clone system call that ThreadSanitizer does not follow, and
// afterwards the calling thread's locks are no longer seen, so every later
// lock of that thread looks like a race under the tsan preset.
int run(const QString& program, const QStringList& args, QByteArray* output, int timeoutMs)
{
    const QString path = findTool(program);
    if (path.isEmpty())
        return -1;
    const QByteArray file = QFile::encodeName(path);
    // argv below borrows pointers into these arrays, so they are filled first and must outlive the
    // spawn.
    std::vector<QByteArray> words{file};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps the pipe out of other children started meanwhile; one holding the write
    // end would delay the end of output. The copies made by dup2 as 1 and 2 do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input meets the end at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, file.constData(), &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next, also when the spawn failed: while it is open, read()
    // never reports the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return -1;
    }

    // Output and error merged, read until the child closes them.
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    bool timedOut = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The time left is worked out anew on each pass, so an interrupted poll does not start the
        // wait over.
        const int ready = ::poll(&p, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    // The kill comes before waitpid, which has no time limit and would otherwise wait for a child
    // that hangs.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = out;
    // A timeout and a death by signal give -1 like a failed start, though *output then holds what
    // was read. An exit with 77 gives 77.
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty one.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

bool toolMissingIsFailure() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

bool fixtureSkipped(int exitCode) { return exitCode == 77 && !toolMissingIsFailure(); }

// The folder ctest's setup test made SCRIPT's output in, named to this test by
// QDR_FIXTURE_<FOLDER>_<STEM> (FOLDER: the one whose tests/fixtures holds the
// script); empty when there is none or it is not complete.
static QString sharedFixtureDir(const QString& script)
{
    // For /src/fs-ext/tests/fixtures/make_img.sh the two steps up give fs-ext, the stem is
    // make_img, and the variable is QDR_FIXTURE_FS_EXT_MAKE_IMG.
    const QFileInfo info(script);
    QDir folder = info.absoluteDir();   // .../<folder>/tests/fixtures
    folder.cdUp();
    folder.cdUp();
    QString key = folder.dirName() + u'_' + info.completeBaseName();
    key = key.toUpper().replace(u'-', u'_');
    const QString dir = qEnvironmentVariable(("QDR_FIXTURE_" + key).toLatin1().constData());
    if (dir.isEmpty() || !QFileInfo::exists(dir + QStringLiteral("/.complete")))
        return {};
    return dir;
}

// Sparse images stay sparse.
static bool copyTree(const QString& from, const QString& to)
{
    // The `/.` copies the contents, hidden files included, into `to`, which must exist already.
    if (run(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--sparse=always"),
                                   QStringLiteral("--reflink=auto"), from + QStringLiteral("/."), to}) != 0)
        return false;
    // The marker came along with the hidden files; it belongs to the shared folder, not to a
    // test's copy.
    QFile::remove(to + QStringLiteral("/.complete"));
    return true;
}

int runFixtureScript(const QString& script, const QString& outDir, const QStringList& args, QByteArray* output,
                     int timeoutMs)
{
    // Arguments may change what the script makes, so only a call without them may use the shared
    // output. If the copy fails, the script runs after all. After a copy *output is left
    // untouched.
    if (args.isEmpty()) {
        const QString shared = sharedFixtureDir(script);
        if (!shared.isEmpty() && QDir().mkpath(outDir) && copyTree(shared, outDir))
            return 0;
    }
    return run(QStringLiteral("bash"), QStringList{script, outDir} + args, output, timeoutMs);
}

bool waitUntilCaught(qint64 pid, int sig, int timeoutMs)
{
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    const auto caught = [&] {
        QFile f(status);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // The mask is hexadecimal with signal n at bit n - 1: for SIGTERM (15), 4000 shifted right
        // by 14 gives 1.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1) != 0;
        return false;
    };
    QDeadlineTimer deadline(timeoutMs);
    while (!caught()) {
        // A process that has gone loses its status file, which ends the wait before the deadline.
        if (deadline.hasExpired() || !QFile::exists(status))
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool makeHfsHybrid(const QString& tree, const QString& label, const QString& image)
{
    QByteArray out;
    const int code = run(QStringLiteral("xorriso"),
                         {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                          QStringLiteral("-hfsplus"), QStringLiteral("-apm-block-size"), QStringLiteral("512"),
                          QStringLiteral("-V"), label, QStringLiteral("-o"), image, tree},
                         &out);
    // EXPECT records the failure but does not return, so the caller still gets false.
    EXPECT_EQ(code, 0) << out.constData();
    return code == 0;
}

std::vector<std::uint64_t> istatSectors(const QString& image, const QString& inode)
{
    QByteArray out;
    EXPECT_EQ(run(QStringLiteral("istat"), {image, inode}, &out), 0) << out.constData();
    std::vector<std::uint64_t> sectors;
    const QString text = QString::fromUtf8(out);
    const qsizetype at = text.indexOf(QLatin1String("Sectors:"));
    if (at < 0)
        return sectors;
    // Skips the 8 characters of the heading and splits at line breaks too: "Sectors:\n64 65" gives
    // 64 and 65, in istat's order. Words that are not decimal numbers are passed over.
    for (const QString& word : text.mid(at + 8).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const std::uint64_t s = word.toULongLong(&ok);
        if (ok)
            sectors.push_back(s);
    }
    return sectors;
}

} // namespace testutil
