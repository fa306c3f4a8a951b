// The real program on the offscreen platform with image files as its disks:
// it shows the splash, builds the drive list and opens the main window once;
// a second start gives way with exit code 0 after its message (in the chosen
// language); after the first copy is killed with SIGKILL a new start succeeds.
#include "tests/support/program_environment.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QProcessEnvironment environment(const QString& disks, int languageType) const
    {
        const QString product = tmp.filePath(QStringLiteral("product.conf"));
        testutil::writeFile(product, QStringLiteral("[General]\nLanguageType=%1\n").arg(languageType).toUtf8());
        return testutil::programEnvironment(tmp.path(), product, disks);
    }

    // A small FAT image: one disk with one volume.
    QString makeDisk()
    {
        const QString path = tmp.filePath(QStringLiteral("disk.img"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                                {QStringLiteral("-C"), QStringLiteral("-n"), QStringLiteral("TESTVOL"), path,
                                 QStringLiteral("8192")},
                                &out),
                  0)
            << out.constData();
        return path;
    }

    static bool waitForOutput(QProcess& p, QByteArray& err, const QByteArray& what, int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!err.contains(what) && t.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        err += p.readAllStandardError();
        return err.contains(what);
    }

    QTemporaryDir tmp;
};

TEST_F(ProgramTest, StartUpListsTheEmulatedOpticalDrive)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("genisoimage");
    const QString disk = makeDisk();
    const QString content = tmp.filePath(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(content));
    ASSERT_TRUE(testutil::writeFile(content + QStringLiteral("/a.txt"), "disc\n"));
    const QString iso = tmp.filePath(QStringLiteral("disc.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("HOLIDAY"),
                             QStringLiteral("-o"), iso, content},
                            &log),
              0)
        << log.constData();
    QProcess p;
    QProcessEnvironment env = environment(disk, 0);
    env.insert(QStringLiteral("QDR_TEST_OPTICAL_IMAGES"), iso);
    env.insert(QStringLiteral("QDR_TEST_QUIT_AFTER_MS"), QStringLiteral("200"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QDR_PROGRAM), {});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    // The list comes in beside the home page, which does not wait for it.
    const QByteArray expected = "optical drive: QDREMU EMULATED DRIVE [HOLIDAY] "
                                + QByteArray::number(QFileInfo(iso).size()) + " bytes";
    ASSERT_TRUE(waitForOutput(p, err, expected)) << err.constData();
    if (!p.waitForFinished(30000))
        p.kill();
    p.waitForFinished();
}

// Without its signature catalogue the program says so at start-up (deep
// scans could recognise no file by its contents) and then goes on.
TEST_F(ProgramTest, AStartWithoutASignatureFileShowsTheError)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString disk = makeDisk();
    const QString missing = tmp.filePath(QStringLiteral("missing/FileSignatures.cfg"));
    QProcess p;
    QProcessEnvironment env = environment(disk, 0);
    env.insert(QStringLiteral("QDR_TEST_SIGNATURE_FILE"), missing);
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QDR_TEST_QUIT_AFTER_MS"), QStringLiteral("200"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QDR_PROGRAM), {});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    ASSERT_TRUE(waitForOutput(p, err, "startup: main window created")) << err.constData();
    EXPECT_TRUE(err.contains("startup: message: The signature file \"" + missing.toUtf8() + "\" is missing."))
        << err.constData();
    if (!p.waitForFinished(30000))
        p.kill();
    p.waitForFinished();
}

TEST_F(ProgramTest, StartsOnceGivesWayToTheFirstCopyAndTakesOverAfterAKill)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString disk = makeDisk();

    QProcess first;
    first.setProcessEnvironment(environment(disk, 0));
    first.start(QStringLiteral(QDR_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray err;
    ASSERT_TRUE(waitForOutput(first, err, "startup: main window created")) << err.constData();
    ASSERT_TRUE(waitForOutput(first, err, " nodes")) << err.constData();
    EXPECT_TRUE(err.contains("startup: splash shown"));
    const QRegularExpression nodes(QStringLiteral("drive list installed: (\\d+) nodes"));
    const auto m = nodes.match(QString::fromUtf8(err));
    ASSERT_TRUE(m.hasMatch()) << err.constData();
    EXPECT_GE(m.captured(1).toInt(), 2);   // the image disk and its volume
    // The home page and the list, each in its own time, after the splash.
    EXPECT_LT(err.indexOf("splash shown"), err.indexOf("drive list installed"));
    EXPECT_LT(err.indexOf("splash shown"), err.indexOf("main window created"));

    // A second start, in German: the message, exit code 0, no splash.
    QProcess second;
    second.setProcessEnvironment(environment(disk, 1));
    second.start(QStringLiteral(QDR_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray secondErr = second.readAllStandardError();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(secondErr.contains("message: Quorvex Data Recovery l\xc3\xa4uft bereits.")) << secondErr.constData();
    EXPECT_FALSE(secondErr.contains("splash shown"));

    // The first copy is killed; its lock is left behind and taken over.
    QThread::msleep(300);
    err += first.readAllStandardError();
    EXPECT_EQ(err.count("main window created"), 1);
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("run/quorvex-data-recovery.lock"))));

    QProcessEnvironment env = environment(disk, 0);
    env.insert(QStringLiteral("QDR_TEST_QUIT_AFTER_MS"), QStringLiteral("100"));
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QStringLiteral(QDR_PROGRAM), {});
    ASSERT_TRUE(third.waitForFinished(60000));
    const QByteArray thirdErr = third.readAllStandardError();
    EXPECT_EQ(third.exitCode(), 0) << thirdErr.constData();
    EXPECT_EQ(thirdErr.count("main window created"), 1) << thirdErr.constData();
    EXPECT_FALSE(thirdErr.contains("message:")) << thirdErr.constData();
}

TEST_F(ProgramTest, MissingTranslationsStillStart)
{
    // A copy of the program without its Translation folder, LanguageType German.
    const QString copy = tmp.filePath(QStringLiteral("bin/quorvex-data-recovery"));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QDR_PROGRAM), copy));
    QDR_REQUIRE_TOOL("mkfs.fat");
    QProcessEnvironment env = environment(makeDisk(), 1);
    env.insert(QStringLiteral("QDR_TEST_QUIT_AFTER_MS"), QStringLiteral("50"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(copy, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.constData();
    EXPECT_TRUE(err.contains("drive list installed: ")) << err.constData();
    EXPECT_EQ(err.count("main window created"), 1);
}

TEST_F(ProgramTest, RemovesWorkFoldersOfKilledRunsAndEndsOnSigterm)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    // The work folder of a run that was killed: its process is gone.
    const QString temp = tmp.filePath(QStringLiteral("temp"));
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QString stale = temp + QStringLiteral("/quorvex-k1ll3d");
    ASSERT_TRUE(QDir().mkpath(stale));
    ASSERT_TRUE(testutil::writeFile(stale + QStringLiteral("/owner.pid"), QByteArray::number(ended)));
    ASSERT_TRUE(testutil::writeFile(stale + QStringLiteral("/exFat"), QByteArray(8192, 'x')));

    QProcessEnvironment env = environment(makeDisk(), 0);
    env.insert(QStringLiteral("TMPDIR"), temp);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QDR_PROGRAM), {});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    ASSERT_TRUE(waitForOutput(p, err, "startup: main window created")) << err.constData();
    EXPECT_FALSE(QDir(stale).exists());

    // SIGTERM ends it the way closing it does: exit code 0, no folder left.
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(p.exitCode(), 0) << err.constData();
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("quorvex-*")}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
