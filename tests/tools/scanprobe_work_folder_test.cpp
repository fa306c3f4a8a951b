// The run's private work folder: a run killed with SIGKILL leaves it, the
// next start removes it, and SIGTERM during a scan ends the run through its
// normal release path, which removes its own.
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace {

class ScanprobeWorkFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir tmp;   // the system temporary folder the runs see

    QStringList runFolders() const
    {
        return QDir(tmp.path()).entryList({QStringLiteral("quorvex-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // The run folder that `pid` recorded, once it exists.
    QString folderOf(qint64 pid, int timeoutMs = 120000) const
    {
        QString found;
        testutil::spinUntil(
            [&] {
                for (const QString& name : runFolders())
                    if (testutil::readFile(tmp.filePath(name + QStringLiteral("/owner.pid"))).trimmed() ==
                        QByteArray::number(pid))
                        found = name;
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    std::unique_ptr<QProcess> start(const QString& image)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // A deep scan reads the whole volume: long enough to be stopped.
        p->start(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--deep"), image});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
};

TEST_F(ScanprobeWorkFolder, KilledRunsLeaveTheirFolderForTheNextStartAndStoppedRunsLeaveNone)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    ASSERT_TRUE(dir.isValid() && tmp.isValid());
    const QString image = dir.filePath(QStringLiteral("exfat.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(4) << 30));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out), 0) << out.constData();

    // SIGKILL: nothing can run; the folder stays.
    std::unique_ptr<QProcess> killed = start(image);
    const QString left = folderOf(killed->processId());
    ASSERT_FALSE(left.isEmpty()) << "the exFAT scan made no work folder";
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(60000));
    EXPECT_TRUE(QDir(tmp.filePath(left)).exists());

    // The next start removes it; SIGTERM during its scan removes its own.
    std::unique_ptr<QProcess> stopped = start(image);
    const QString own = folderOf(stopped->processId());
    ASSERT_FALSE(own.isEmpty());
    EXPECT_FALSE(QDir(tmp.filePath(left)).exists()) << "the killed run's folder went at start";
    ::kill(static_cast<pid_t>(stopped->processId()), SIGTERM);
    ASSERT_TRUE(stopped->waitForFinished(300000));
    const QByteArray output = stopped->readAll();
    EXPECT_EQ(stopped->exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_TRUE(output.contains("scanprobe: stopped")) << "the scan ended on the signal\n" << output.constData();
    EXPECT_TRUE(runFolders().isEmpty()) << runFolders().join(u' ').toStdString();
}

} // namespace
