// The update check: version texts and their comparison, the version-file
// cases and the failures against an HTTPS server on the loopback interface,
// and where the version file is written.
#include "settings/update_check.h"

#include "core/global_app.h"
#include "https_test_server.h"
#include "platform/process_launcher.h"
#include "settings_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <sys/stat.h>

using update::QCheckUpdate;

namespace {

const bool g_tmpSet = updatetest::usePrivateTmp(QStringLiteral(QDR_TEST_BINARY_DIR "/update_check_tmp"));

QByteArray productIni(const QString& link, const QString& version = QStringLiteral("10.0.0.3"))
{
    QByteArray ini = "[General]\n";
    if (!version.isNull())
        ini += "Version=" + version.toUtf8() + "\n";
    if (!link.isNull())
        ini += "[EN]\nUpdateLink=\"" + link.toUtf8() + "\"\n";
    return ini;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!updatetest::haveOpenssl())
            GTEST_SKIP() << "openssl is missing";
        ASSERT_TRUE(updatetest::TestCertificates::get().ok);
        m_client = std::make_unique<updatetest::ScopedUpdateClient>();
        presenter = m_client->presenter;
    }
    void TearDown() override { m_client.reset(); }

    // Runs one check to its end; `user` marks it as the user's.
    std::unique_ptr<QCheckUpdate> runCheck(bool user)
    {
        GlobalAppInstance().ui.UserUpdateCheck = user ? 1 : 0;
        auto check = std::make_unique<QCheckUpdate>(nullptr);
        updatetest::waitFor(check.get());
        EXPECT_EQ(GlobalAppInstance().ui.UserUpdateCheck, 0) << "the flag is cleared at the end";
        return check;
    }

    update::RecordingUpdatePresenter* presenter = nullptr;

private:
    std::unique_ptr<updatetest::ScopedUpdateClient> m_client;
};

} // namespace

TEST(UpdateVersionTest, ParsesDotSeparatedNumbers)
{
    using V = std::vector<quint32>;
    EXPECT_EQ(update::parseVersion(QStringLiteral("10.0.0.3")), (V{10, 0, 0, 3}));
    EXPECT_EQ(update::parseVersion(QStringLiteral(" 100.20.3 ")), (V{100, 20, 3}));
    EXPECT_EQ(update::parseVersion(QStringLiteral("7")), (V{7}));
    for (const char* bad : {"", "10..0", "10.0.0.", ".1", "10.0a", "v10", "1.2.3.4.5.6.7.8.9", "1234567890.1",
                            "10 .0", "-1.0"})
        EXPECT_TRUE(update::parseVersion(QString::fromLatin1(bad)).empty()) << bad;
    EXPECT_EQ(update::compareVersions({10, 1}, {10, 1, 0, 0}), 0);
    EXPECT_EQ(update::compareVersions({10, 0, 0, 10}, {10, 0, 0, 3}), 1);
    EXPECT_EQ(update::compareVersions({9, 5}, {10}), -1);
}

TEST(UpdateVersionTest, LinkKeyFollowsTheLanguageOrder)
{
    auto& lang = GlobalAppInstance().ui.UiLanguage;
    const auto saved = lang;
    lang = {};
    EXPECT_EQ(update::updateLinkKey(), QStringLiteral("EN/UpdateLink"));
    lang = {0, 0, 0, 0, 1, 1};   // Japanese is tested before Chinese
    EXPECT_EQ(update::updateLinkKey(), QStringLiteral("JA/UpdateLink"));
    lang = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(update::updateLinkKey(), QStringLiteral("CN/UpdateLink"));
    lang = {1, 1, 0, 0, 0, 0};
    EXPECT_EQ(update::updateLinkKey(), QStringLiteral("DE/UpdateLink"));
    lang = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(update::updateLinkKey(), QStringLiteral("ES/UpdateLink"));
    lang = saved;
}

TEST(UpdateVersionTest, ThirdLineIsTheInstallerDigest)
{
    const QByteArray digest(64, 'A');
    auto e = update::evaluateVersionFile("10.0.0.4\n10.0.0.3\n" + digest + "\nmore\n", {10, 0, 0, 3});
    EXPECT_EQ(e.installerSha256, QByteArray(64, 'a'));
    e = update::evaluateVersionFile("10.0.0.4\n10.0.0.3\nnot a digest\n", {10, 0, 0, 3});
    EXPECT_TRUE(e.installerSha256.isEmpty());
    e = update::evaluateVersionFile("10.0.0.4\n10.0.0.3\n" + QByteArray(63, 'a') + "g\n", {10, 0, 0, 3});
    EXPECT_TRUE(e.installerSha256.isEmpty());
}

// The version file as the server hands it out, against the installed version.
TEST_F(UpdateCheckTest, VersionFileCases)
{
    struct Case {
        const char* installed;
        QByteArray file;
        update::QCheckUpdate::Result result;
        bool ordinary, major;
        const char* offered;   // OfferedVersion after the check (kept when none is found)
    };
    using R = update::QCheckUpdate::Result;
    const Case cases[] = {
        {"10.0.0.3", "10.0.0.4\n", R::Offered, true, false, "10.0.0.4"},
        {"10.0.0.3", "11.0.0.0\n", R::Offered, false, true, ""},
        {"10.0.0.3", "10.0.0.4\n11.0.0.0\n", R::Offered, true, true, "10.0.0.4"},
        {"10.0.0.3", "10.0.1.0\r\n10.0.2.0\r\n", R::Offered, true, false, "10.0.2.0"},
        {"10.0.0.3", "  10.0.0.10  \n", R::Offered, true, false, "10.0.0.10"},
        {"10.2.0.0", "10.1.5.0\n", R::NoUpdate, false, false, ""},
        {"10.0.0.0", "9.5.0.0\n", R::NoUpdate, false, false, ""},
        {"10.0.0.3", "100.0.0.0\n", R::Offered, false, true, ""},
        {"10.0.0.3", "10.0.0.3\n10.0.0.3\n", R::NoUpdate, false, false, ""},
        {"10.0.0.3", "", R::NoUpdate, false, false, ""},
        {"10.0.0.3", "garbage\n10.0.0\n", R::NoUpdate, false, false, ""},
        {"10.0.0.3", "10.0.0.3\n10.0.0.3\n10.9.9.9\n", R::NoUpdate, false, false, ""},   // a third line has no effect
    };
    for (const Case& c : cases) {
        for (bool user : {true, false}) {
            SCOPED_TRACE(std::string(c.installed) + " / " + c.file.toStdString() + (user ? " (user)" : " (automatic)"));
            updatetest::HttpsServer server;
            ASSERT_TRUE(server.listening);
            server.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt", {200, c.file, {}});
            ScopedSettings settings(productIni(server.base(), QString::fromLatin1(c.installed)));
            update::updateState() = {};
            presenter->messages.clear();
            presenter->offers.clear();
            auto check = runCheck(user);
            EXPECT_EQ(check->result(), c.result) << check->failureReason().toStdString();
            EXPECT_EQ(update::updateState().UpdateFound, c.ordinary);
            EXPECT_EQ(update::updateState().MajorUpdateFound, c.major);
            EXPECT_EQ(update::updateState().OfferedVersion, QString::fromLatin1(c.offered));
            if (c.result == R::Offered) {
                ASSERT_EQ(presenter->offers.size(), 1);
                EXPECT_EQ(presenter->offers[0], check.get());
                EXPECT_TRUE(presenter->messages.isEmpty());
            } else {
                EXPECT_TRUE(presenter->offers.isEmpty());
                if (user)
                    EXPECT_EQ(presenter->messages, QStringList{QStringLiteral("No update available.")});
                else
                    EXPECT_TRUE(presenter->messages.isEmpty()) << "an automatic check stays silent";
            }
            EXPECT_EQ(server.requests, QList<QByteArray>{"GET /upd/QuorvexMarluneforDataRecovery.txt HTTP/1.1"});
        }
    }
}

// Every way a check can fail ends with "Could not check for updates" for the
// user's check, silence for the automatic one, and the flag cleared.
TEST_F(UpdateCheckTest, FailuresAreReportedAndClearTheFlag)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    updatetest::HttpsServer stranger(false);
    ASSERT_TRUE(stranger.listening);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt", {200, "10.0.0.4\n", {}});
    server.routes.insert("/moved/QuorvexMarluneforDataRecovery.txt",
                         {301, {}, "Location: " + server.base().toUtf8() + "QuorvexMarluneforDataRecovery.txt\r\n"});
    stranger.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt", {200, "10.0.0.4\n", {}});
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }

    struct Case {
        const char* name;
        QString link;
        QString version;
        const char* reason;        // part of the user's message
        updatetest::HttpsServer* reached;   // the server that must see a connection, if any
        int requests;
    };
    const QString nullLink;
    const Case cases[] = {
        {"404", server.base(QStringLiteral("/gone/")), QStringLiteral("10.0.0.3"), "status 404", &server, 1},
        {"301", server.base(QStringLiteral("/moved/")), QStringLiteral("10.0.0.3"), "status 301", &server, 1},
        {"refused", QStringLiteral("https://127.0.0.1:%1/upd/").arg(closedPort), QStringLiteral("10.0.0.3"),
         "could not be reached", nullptr, 0},
        {"unknown CA", stranger.base(), QStringLiteral("10.0.0.3"), "certificate", &stranger, 0},
        {"http", QStringLiteral("http://127.0.0.1:%1/upd/").arg(server.port()), QStringLiteral("10.0.0.3"),
         "not secure", nullptr, 0},
        {"HTTP upper case", QStringLiteral("HTTP://127.0.0.1:%1/upd/").arg(server.port()), QStringLiteral("10.0.0.3"),
         "not secure", nullptr, 0},
        {"no slash", server.base(QStringLiteral("/upd")), QStringLiteral("10.0.0.3"), "status 404", &server, 1},
        {"empty link", QString(""), QStringLiteral("10.0.0.3"), "No update address", nullptr, 0},
        {"missing link", nullLink, QStringLiteral("10.0.0.3"), "No update address", nullptr, 0},
        {"missing Version", server.base(), QString(), "installed version", &server, 1},
        {"bad Version", server.base(), QStringLiteral("ten"), "installed version", &server, 1},
    };
    for (const Case& c : cases) {
        for (bool user : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (user ? " (user)" : " (automatic)"));
            server.connections = 0;
            server.requests.clear();
            stranger.connections = 0;
            stranger.requests.clear();
            presenter->messages.clear();
            ScopedSettings settings(productIni(c.link, c.version));
            auto check = runCheck(user);
            EXPECT_EQ(check->result(), QCheckUpdate::Result::Failed);
            EXPECT_TRUE(presenter->offers.isEmpty());
            if (user) {
                ASSERT_EQ(presenter->messages.size(), 1);
                EXPECT_TRUE(presenter->messages[0].startsWith(QStringLiteral("Could not check for updates")));
                EXPECT_TRUE(presenter->messages[0].contains(QLatin1String(c.reason)))
                    << presenter->messages[0].toStdString();
            } else {
                EXPECT_TRUE(presenter->messages.isEmpty());
            }
            EXPECT_EQ(server.connections + stranger.connections, c.reached ? 1 : 0);
            if (c.reached) {
                EXPECT_EQ(c.reached->connections, 1);
            }
            EXPECT_EQ(server.requests.size() + stranger.requests.size(), c.requests) << "no redirect is followed";
            EXPECT_FALSE(QFile::exists(update::updateState().LocalVersionFilePath));
        }
    }
}

// A user name and password in the address are sent to the server (over TLS,
// the only way there is) when it asks for them.
TEST_F(UpdateCheckTest, CredentialsInTheAddressAreSentOverTls)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt",
                         {200, "10.0.0.4\n", {}, "Basic " + QByteArray("someone:Secret123").toBase64()});
    ScopedSettings settings(productIni(QStringLiteral("https://someone:Secret123@127.0.0.1:%1/upd/").arg(server.port())));
    auto check = runCheck(true);
    EXPECT_EQ(check->result(), QCheckUpdate::Result::Offered) << check->failureReason().toStdString();
    EXPECT_EQ(server.requests.size(), 2) << "the first request is answered with 401";
}

// A user name and password in the address never reach the user's message.
TEST_F(UpdateCheckTest, CredentialsAreNeverShown)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    ScopedSettings settings(
        productIni(QStringLiteral("https://someone:Secret123@127.0.0.1:%1/gone/").arg(server.port())));
    auto check = runCheck(true);
    EXPECT_EQ(check->result(), QCheckUpdate::Result::Failed);
    ASSERT_EQ(presenter->messages.size(), 1);
    EXPECT_FALSE(presenter->messages[0].contains(QLatin1String("Secret123")));
    EXPECT_FALSE(presenter->messages[0].contains(QLatin1String("someone")));
}

TEST_F(UpdateCheckTest, OversizedVersionFileEndsTheCheck)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt",
                         {200, "10.0.0.4\n" + QByteArray(update::kMaxVersionFileBytes + 10, 'x'), {}});
    ScopedSettings settings(productIni(server.base()));
    auto check = runCheck(true);
    EXPECT_EQ(check->result(), QCheckUpdate::Result::Failed);
    EXPECT_TRUE(presenter->offers.isEmpty());
    ASSERT_EQ(presenter->messages.size(), 1);
    EXPECT_TRUE(presenter->messages[0].contains(QLatin1String("too large")));
}

// The version file lands only in the run's private folder; a symlink planted
// at the old fixed path in the shared temporary folder is left alone.
TEST_F(UpdateCheckTest, VersionFileStaysInThePrivateFolder)
{
    const QString shared = QDir::tempPath() + QStringLiteral("/Quorvex");
    QDir().mkpath(shared);
    const QString planted = shared + QStringLiteral("/QuorvexMarluneforDataRecovery.txt");
    const QString victim = QDir::tempPath() + QStringLiteral("/victim.txt");
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("precious\n");
    }
    QFile::remove(planted);
    ASSERT_TRUE(QFile::link(victim, planted));

    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray body = "10.0.0.3\n10.0.0.4\n" + QByteArray(64, 'b') + "\n";
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.txt", {200, body, {}});
    ScopedSettings settings(productIni(server.base()));
    auto check = runCheck(false);
    EXPECT_EQ(check->result(), QCheckUpdate::Result::Offered);
    EXPECT_EQ(update::updateState().OfferedSha256, QByteArray(64, 'b'));

    const QString local = update::updateState().LocalVersionFilePath;
    EXPECT_EQ(QFileInfo(local).absolutePath(), QFileInfo(platform::runTempDir()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(update::updateState().LocalInstallerPath).absolutePath(),
              QFileInfo(platform::runTempDir()).absoluteFilePath());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(platform::runTempDir()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("precious\n"));
}
