// The package download: a verified package is kept in the private folder and
// nothing is started; a wrong hash, a missing hash, a broken or refused
// transfer, an oversized answer and an insecure address keep nothing; links
// planted where the files go are never followed; the progress texts.
#include "settings/update_download.h"

#include "core/global_app.h"
#include "https_test_server.h"
#include "platform/process_launcher.h"
#include "settings_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

using update::PackageDownload;
using State = update::PackageDownload::State;

namespace {

const QString g_root = QStringLiteral(QDR_TEST_BINARY_DIR "/update_download_tmp");
// Objects of one file are built in the order they are written, so g_root is ready for this call,
// and both are done before main() runs a test.
const bool g_tmpSet = updatetest::usePrivateTmp(g_root);

// Only an [EN] section is written: updateLinkKey() falls back to EN when no language flag is set,
// so these tests count on English being the language in use.
QByteArray productIni(const QString& link)
{
    return "[General]\nVersion=10.0.0.3\n[EN]\nUpdateLink=\"" + link.toUtf8() + "\"\n";
}

// The children this process has (threads' children included).
QStringList childProcesses()
{
    QStringList out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // The kernel lists a child under the thread that made it, so the main thread's entry alone
    // would miss a process started from a worker thread.
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(t + QStringLiteral("/children")));
        // A thread can end between the listing and this open; its file then cannot be read and
        // counts as no children.
        if (f.open(QIODevice::ReadOnly))
            out += QString::fromLatin1(f.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return out;
}

class UpdateDownloadTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here leaves the test body out, but GoogleTest still calls
    // TearDown(), which then resets pointers that may be null.
    void SetUp() override
    {
        if (!updatetest::haveOpenssl())
            GTEST_SKIP() << "openssl is missing";
        ASSERT_TRUE(updatetest::TestCertificates::get().ok);
        m_sandbox = std::make_unique<updatetest::ScopedDownloadSandbox>(g_root);
        m_cacheRoot = m_sandbox->cacheRoot;
        // Borrowed from the sandbox for the checks; the fixture never deletes it.
        launcher_ = m_sandbox->launcher;
        m_client = std::make_unique<updatetest::ScopedUpdateClient>();
    }
    void TearDown() override
    {
        // The client goes before the sandbox, the reverse of the order in which SetUp() made them.
        m_client.reset();
        m_sandbox.reset();
    }

    // Runs one download to its end.
    std::unique_ptr<PackageDownload> run()
    {
        // Without a parent object the unique_ptr is the only owner, so the caller decides when the
        // download is destroyed.
        auto d = std::make_unique<PackageDownload>(nullptr);
        d->start();
        // ASSERT needs a function that returns void, so this is an EXPECT: a download that never
        // finishes is reported and still handed back to the caller's own checks.
        EXPECT_TRUE(updatetest::waitUntil([&d] { return d->finished(); }));
        return d;
    }

    // Every file below the private folder (unfinished ones included).
    QStringList filesInPrivateFolder() const
    {
        // The path is put together here, not asked of privateUpdateFolder(), so that looking does
        // not depend on the function under test. A folder that does not exist gives an empty list.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Looks for three separate signs: a launch recorded by the launcher, a real child process, and
    // a request to quit the program. The launcher's record covers the whole test, so one call at
    // the end is enough.
    void expectNothingStarted()
    {
        EXPECT_TRUE(launcher_->started.isEmpty()) << launcher_->started.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(childProcesses().isEmpty()) << childProcesses().join(QLatin1Char(' ')).toStdString();
        // A quit request may still be waiting in the event queue; it has to be delivered before
        // the count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_sandbox->quitWatcher.quits, 0);
    }

    updatetest::RecordingLauncher* launcher_ = nullptr;
    QString m_cacheRoot;

private:
    std::unique_ptr<updatetest::ScopedDownloadSandbox> m_sandbox;
    std::unique_ptr<updatetest::ScopedUpdateClient> m_client;
};

} // namespace

TEST_F(UpdateDownloadTest, VerifiedPackageIsKeptPrivateAndNeverStarted)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray package = updatetest::packageBytes(300000, 131);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.deb", {200, package});
    ScopedSettings settings(productIni(server.base()));
    // Stands in for the result of a check: evaluate() would have stored the third line of the
    // version file here. The download is tested without running a check first.
    update::updateState().OfferedSha256 = updatetest::sha256Hex(package);
    // A version file of this run, and an earlier download, are removed first.
    update::QCheckUpdate::InitLocalUpdatePaths();
    // InitLocalUpdatePaths() leaves this path empty when there is no temporary folder for the run,
    // hence the check on the next line.
    const QString versionFile = update::updateState().LocalVersionFilePath;
    ASSERT_FALSE(versionFile.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(versionFile).path()));
    {
        QFile f(versionFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("10.0.0.4\n");
    }
    const QString folder = update::privateUpdateFolder();
    ASSERT_FALSE(folder.isEmpty());
    {
        // The old file has the very name of the new package, so the comparison of the bytes below
        // also proves that it was replaced.
        QFile old(folder + QStringLiteral("/QuorvexMarluneforDataRecovery.deb"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older download");
    }

    // No real byte count is negative, so a download that never reports progress fails the
    // comparison with the package size. Declared before the download because the connected lambda
    // holds a reference to it.
    qint64 lastDone = -1;
    auto d = std::make_unique<PackageDownload>(nullptr);
    QObject::connect(d.get(), &PackageDownload::progress, [&](qint64 done, qint64) { lastDone = done; });
    d->start();
    ASSERT_TRUE(updatetest::waitUntil([&d] { return d->finished(); }));

    EXPECT_EQ(d->state(), State::Ready) << d->failureText().toStdString();
    EXPECT_EQ(d->packagePath(), folder + QStringLiteral("/QuorvexMarluneforDataRecovery.deb"));
    QFile kept(d->packagePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both byte arrays when they differ.
    EXPECT_TRUE(kept.readAll() == package) << "byte-identical to what was served";
    EXPECT_EQ(lastDone, package.size());
    EXPECT_FALSE(QFileInfo::exists(versionFile));
    // The whole listing is compared, so an unfinished file left beside the package fails as well.
    EXPECT_EQ(filesInPrivateFolder(), QStringList{QStringLiteral("QuorvexMarluneforDataRecovery.deb")});
    struct stat st {};
    // lstat() describes a link itself and not its target, so a link in place of the folder could
    // not borrow the target's mode.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so 0700 means
    // access for the owner and nothing else set.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The slash matters: without it a sibling such as the cache root's name plus "-victim" would
    // pass as lying inside.
    EXPECT_TRUE(folder.startsWith(m_cacheRoot + QLatin1Char('/')));
    EXPECT_EQ(server.requests, QList<QByteArray>{"GET /upd/QuorvexMarluneforDataRecovery.deb HTTP/1.1"});
    expectNothingStarted();
}

// Whatever goes wrong, nothing is kept, nothing of an earlier download stays,
// and nothing is started.
TEST_F(UpdateDownloadTest, NothingIsKeptWhenTheTransferFailsOrCannotBeVerified)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    updatetest::HttpsServer stranger(false);
    ASSERT_TRUE(stranger.listening);
    const QByteArray package = updatetest::packageBytes(300000, 131);
    QByteArray oneByteOff = package;
    // Flipping one bit keeps the length at that of the real package, so only the hash can tell the
    // two apart.
    oneByteOff[1000] = char(oneByteOff[1000] ^ 1);
    const QByteArray pkg = "QuorvexMarluneforDataRecovery.deb";
    server.routes.insert("/good/" + pkg, {200, package});
    server.routes.insert("/changed/" + pkg, {200, oneByteOff});
    updatetest::Route broken{200, package.left(100000)};
    // The head promises the full 300000 bytes while the body stops after 100000, which the client
    // sees as a transfer broken off.
    broken.declaredLength = package.size();
    server.routes.insert("/broken/" + pkg, broken);
    updatetest::Route huge{200, package.left(1000)};
    // One byte over the limit is enough, and it is only declared: the body has at most 1000 bytes,
    // so the test needs no huge package.
    huge.declaredLength = update::kMaxPackageBytes + 1;
    server.routes.insert("/huge/" + pkg, huge);
    // The target of the redirect is the right package with the right hash. Following it would end
    // in Ready, so the expected Refused proves that it is not followed.
    server.routes.insert("/moved/" + pkg, {301, {}, "Location: " + server.base(QStringLiteral("/good/")).toUtf8() + pkg + "\r\n"});
    // The stranger serves the right bytes too, which leaves its certificate as the only reason for
    // the case to fail.
    stranger.routes.insert("/good/" + pkg, {200, package});

    struct Case {
        const char* name;
        QString link;
        QByteArray hash;
        State state;
        const char* text;   // the failure text
        int requests;       // requests the trusted server sees
    };
    const QByteArray right = updatetest::sha256Hex(package);
    // A request count of 0 for the missing hash and for the http address means the download gives
    // up before it asks for anything. For the untrusted certificate it shows that the trusted
    // server was not asked instead.
    const Case cases[] = {
        {"one byte differs", server.base(QStringLiteral("/changed/")), right, State::Unverified, "", 1},
        {"no hash in the version file", server.base(QStringLiteral("/good/")), {}, State::Unverified, "", 0},
        {"404", server.base(QStringLiteral("/gone/")), right, State::Refused, "Failed: X", 1},
        {"redirect", server.base(QStringLiteral("/moved/")), right, State::Refused, "Failed: X", 1},
        {"broken off", server.base(QStringLiteral("/broken/")), right, State::Broken, "", 1},
        {"oversized", server.base(QStringLiteral("/huge/")), right, State::Broken, "", 1},
        {"untrusted certificate", stranger.base(QStringLiteral("/good/")), right, State::Broken, "", 0},
        {"http", QStringLiteral("http://127.0.0.1:%1/good/").arg(server.port()), right, State::Refused,
         "Failed: the update address is not a secure web address", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server adds up its requests, so the count expected in each case holds only from an
        // empty list.
        server.requests.clear();
        ScopedSettings settings(productIni(c.link));
        // This state is shared by the whole process; it is set in every round so that no case
        // inherits the hash of the one before.
        update::updateState().OfferedSha256 = c.hash;
        const QString folder = update::privateUpdateFolder();
        ASSERT_FALSE(folder.isEmpty());
        {
            // Planted anew for each case, also for those that never send a request: the older
            // download must be gone even then.
            QFile old(folder + QLatin1Char('/') + QLatin1String(pkg));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older download");
        }
        auto d = run();
        EXPECT_EQ(d->state(), c.state);
        EXPECT_EQ(d->failureText(), QString::fromLatin1(c.text));
        EXPECT_TRUE(filesInPrivateFolder().isEmpty()) << filesInPrivateFolder().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(server.requests.size(), c.requests);
    }
    expectNothingStarted();
}

// A link where the private folder's parent should be, or at the shared
// temporary folder's old place, is never followed.
TEST_F(UpdateDownloadTest, PlantedLinksAreNeverFollowed)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray package = updatetest::packageBytes(300000, 131);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.deb", {200, package});
    ScopedSettings settings(productIni(server.base()));
    update::updateState().OfferedSha256 = updatetest::sha256Hex(package);

    const QString victim = m_cacheRoot + QStringLiteral("-victim");
    // Leftovers of an earlier run would make the later checks for an empty folder fail.
    QDir(victim).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(victim));

    // The shared temporary folder's old place points at the victim: untouched.
    const QString shared = QDir::tempPath() + QStringLiteral("/Quorvex");
    // The link itself has to go first. If it were still there, removeRecursively() would empty the
    // folder it points at.
    QFile::remove(shared);
    QDir(shared).removeRecursively();
    ASSERT_TRUE(QFile::link(victim, shared));
    {
        auto d = run();
        EXPECT_EQ(d->state(), State::Ready);
        EXPECT_FALSE(d->packagePath().startsWith(QDir::tempPath()));
        QFile::remove(d->packagePath());
    }
    EXPECT_TRUE(QDir(victim).isEmpty());
    QFile::remove(shared);

    // The program's cache folder (the private folder's parent) is a link.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir(cache).removeRecursively();
    // Only the parent is made again, because the name of the cache folder must be free for the
    // link.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
    ASSERT_TRUE(QFile::link(victim, cache));
    {
        server.requests.clear();
        auto d = run();
        EXPECT_EQ(d->state(), State::CannotSave);
        EXPECT_TRUE(d->failureText().startsWith(QStringLiteral("Unable to save the file ")));
        // The folder is refused before the server is asked, so no package is fetched that could
        // not be kept.
        EXPECT_TRUE(server.requests.isEmpty());
    }
    EXPECT_TRUE(QDir(victim).isEmpty());
    QFile::remove(cache);

    // The private folder itself is a link.
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(QFile::link(victim, cache + QStringLiteral("/updates")));
    // Asked directly, without a download: an empty path is how the function reports that it has no
    // folder it will use.
    EXPECT_TRUE(update::privateUpdateFolder().isEmpty());
    EXPECT_TRUE(QDir(victim).isEmpty());
    QDir(victim).removeRecursively();
    expectNothingStarted();
}

TEST(UpdateProgressTest, TextsFollowTheTable)
{
    const qint64 MB = 1024 * 1024;
    struct Case {
        qint64 done, total, ms;
        const char* elapsed;
        const char* rate;
    };
    // The rows fix how the numbers are cut. Time is in whole seconds: 1999 ms shows 1. The rate
    // uses whole megabytes and those whole seconds: 1.5 MB after 1999 ms gives 1 * 1024 / 1 =
    // 1024, and 3 MB after 7 seconds gives 3072 / 7 = 438. Half a megabyte after 3 seconds shows
    // no rate, and an unknown total of 0 prints as 0.00 MB.
    const Case cases[] = {
        {0, 10 * MB, 0, "Time Elapsed: 0 sec (0.00 MB of  10.00 MB copied) ", ""},
        {MB / 2, 10 * MB, 999, "Time Elapsed: 0 sec (0.50 MB of  10.00 MB copied) ", ""},
        {MB / 2, 10 * MB, 3000, "Time Elapsed: 3 sec (0.50 MB of  10.00 MB copied) ", ""},
        {MB + MB / 2, 10 * MB, 1999, "Time Elapsed: 1 sec (1.50 MB of  10.00 MB copied) ",
         "Transfer Rate: 1024 KB/sec "},
        {5 * MB + 1, 10 * MB, 2500, "Time Elapsed: 2 sec (5.00 MB of  10.00 MB copied) ",
         "Transfer Rate: 2560 KB/sec "},
        {3 * MB, 0, 7000, "Time Elapsed: 7 sec (3.00 MB of  0.00 MB copied) ", "Transfer Rate: 438 KB/sec "},
        {10 * MB, 10 * MB, 4000, "Time Elapsed: 4 sec (10.00 MB of  10.00 MB copied) ",
         "Transfer Rate: 2560 KB/sec "},
    };
    for (const Case& c : cases) {
        const update::ProgressTexts t = update::progressTexts(c.done, c.total, c.ms);
        EXPECT_EQ(t.elapsed, QString::fromLatin1(c.elapsed));
        EXPECT_EQ(t.rate, QString::fromLatin1(c.rate));
    }
    // The "./" makes apt take the name as a file in the current folder and not as a package to
    // look up.
    EXPECT_EQ(update::installCommand(), QStringLiteral("apt install ./QuorvexMarluneforDataRecovery.deb"));
}
