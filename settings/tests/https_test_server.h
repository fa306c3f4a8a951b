// An HTTPS server on 127.0.0.1 for the update tests, with certificates made
// by openssl at test time: a certificate authority the client is told to
// trust and a server certificate it signed, and a self-signed certificate
// that nobody trusts.
#pragma once

#include "core/global_app.h"
#include "platform/process_launcher.h"
#include "platform/settings_store.h"
#include "settings/update_check.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace updatetest {

// Processes events until `done` holds or `ms` milliseconds have passed.
template <typename Pred> bool waitUntil(Pred done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return true;
}

// Runs openssl in `dir`; false when it fails.
inline bool runOpenssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAll().toStdString();
        return false;
    }
    return true;
}

// The certificates of one test program, made once.
struct TestCertificates {
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
    QSslCertificate stranger;   // self-signed, not trusted
    QSslKey strangerKey;
    bool ok = false;

    static const TestCertificates& get()
    {
        static TestCertificates c = make();
        return c;
    }

private:
    static QSslCertificate readCert(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QSslCertificate();
        return QSslCertificate(f.readAll(), QSsl::Pem);
    }
    static QSslKey readKey(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QSslKey();
        return QSslKey(f.readAll(), QSsl::Ec, QSsl::Pem);
    }

    static TestCertificates make()
    {
        TestCertificates c;
        QTemporaryDir dir;
        const QString d = dir.path();
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        if (!runOpenssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                               QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                           QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                           QStringLiteral("-subj"), QStringLiteral("/CN=Update Test CA"),
                                           QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                           QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
            return c;
        if (!runOpenssl(d, QStringList{QStringLiteral("req")} + ec +
                               QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                           QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                           QStringLiteral("/CN=127.0.0.1")}))
            return c;
        {
            QFile ext(d + QStringLiteral("/server.ext"));
            if (!ext.open(QIODevice::WriteOnly))
                return c;
            ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        }
        if (!runOpenssl(d, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                            QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                            QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                            QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.crt")}))
            return c;
        if (!runOpenssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                               QStringList{QStringLiteral("-keyout"), QStringLiteral("stranger.key"), QStringLiteral("-out"),
                                           QStringLiteral("stranger.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                           QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")}))
            return c;
        c.ca = readCert(d + QStringLiteral("/ca.crt"));
        c.server = readCert(d + QStringLiteral("/server.crt"));
        c.serverKey = readKey(d + QStringLiteral("/server.key"));
        c.stranger = readCert(d + QStringLiteral("/stranger.crt"));
        c.strangerKey = readKey(d + QStringLiteral("/stranger.key"));
        c.ok = !c.ca.isNull() && !c.server.isNull() && !c.serverKey.isNull() && !c.stranger.isNull() &&
               !c.strangerKey.isNull();
        return c;
    }
};

// True when openssl is there; under CI a missing openssl is a failure.
inline bool haveOpenssl()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return true;
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        ADD_FAILURE() << "openssl is missing (scripts/install-deps installs it)";
    return false;
}

// One answer of the server.
struct Route {
    Route(int s = 200, QByteArray b = {}, QByteArray extra = {}, QByteArray auth = {})
        : status(s), body(std::move(b)), extraHeaders(std::move(extra)), authorization(std::move(auth))
    {
    }
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders;   // "Name: value\r\n" lines
    QByteArray authorization;  // when set, the request must carry this Authorization value, else 401
    qint64 declaredLength = -1; // Content-Length sent instead of the body's (a transfer that breaks off)
};

// Serves `routes` by path; every other path gets 404.
class HttpsServer : public QObject {
public:
    explicit HttpsServer(bool trusted = true)
    {
        const TestCertificates& c = TestCertificates::get();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(trusted ? c.server : c.stranger);
        conf.setPrivateKey(trusted ? c.serverKey : c.strangerKey);
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);   // the server asks no client certificate
        m_server.setSslConfiguration(conf);
        connect(&m_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket*) { ++connections; });
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { takeConnections(); });
        listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base(const QString& folder = QStringLiteral("/upd/")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(folder);
    }

    QHash<QByteArray, Route> routes;
    QList<QByteArray> requests;   // request lines, in order
    int connections = 0;
    bool listening = false;

private:
    void takeConnections()
    {
        while (m_server.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
            if (!socket)
                continue;
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QIODevice::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0 || buffer->size() > 16384)
                    return;
                const QByteArray head = buffer->left(end);
                buffer->clear();
                const QByteArray line = head.left(head.indexOf("\r\n"));
                requests.append(line);
                const QList<QByteArray> parts = line.split(' ');
                const QByteArray path = parts.size() > 1 ? parts[1] : QByteArray();
                Route r = routes.value(path, Route{404, QByteArrayLiteral("not here"), {}, {}});
                if (!r.authorization.isEmpty() &&
                    !head.contains("\r\nAuthorization: " + r.authorization + "\r\n") &&
                    !head.endsWith("\r\nAuthorization: " + r.authorization))
                    r = Route{401, {}, "WWW-Authenticate: Basic realm=\"updates\"\r\n", {}};
                QByteArray answer = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
                answer += "Content-Length: " +
                          QByteArray::number(r.declaredLength >= 0 ? r.declaredLength : r.body.size()) + "\r\n";
                answer += "Connection: close\r\n" + r.extraHeaders + "\r\n";
                answer += r.body;
                socket->write(answer);
                socket->disconnectFromHost();
            });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QSslServer m_server;
};

// Points TMPDIR at a folder of this process below the build tree, so that the
// machine's shared temporary folder is never touched (one folder per process:
// ctest runs a program on several screens at once).
inline bool usePrivateTmp(const QString& root)
{
    const QString tmp = root + QStringLiteral("/%1").arg(::getpid());
    QDir(tmp).removeRecursively();
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    return true;
}

// Runs the event loop until `check` has ended.
inline void waitFor(const update::QCheckUpdate* check)
{
    EXPECT_TRUE(waitUntil([check] { return check->finished(); }));
}

// For one test: the client trusts the test authority, the outcomes are
// recorded, and no user check is running; all undone at the end.
class ScopedUpdateClient {
public:
    ScopedUpdateClient()
    {
        m_previousCas = update::setExtraCaCertificates({TestCertificates::get().ca});
        auto rec = std::make_unique<update::RecordingUpdatePresenter>();
        presenter = rec.get();
        m_previousPresenter = update::installUpdatePresenter(std::move(rec));
        update::updateState() = {};
        GlobalAppInstance().ui.UserUpdateCheck = 0;
    }
    ~ScopedUpdateClient()
    {
        update::setExtraCaCertificates(m_previousCas);
        update::installUpdatePresenter(std::move(m_previousPresenter));
        GlobalAppInstance().ui.UserUpdateCheck = 0;
    }
    ScopedUpdateClient(const ScopedUpdateClient&) = delete;
    ScopedUpdateClient& operator=(const ScopedUpdateClient&) = delete;

    update::RecordingUpdatePresenter* presenter = nullptr;

private:
    QList<QSslCertificate> m_previousCas;
    std::unique_ptr<update::UpdatePresenter> m_previousPresenter;
};

// A launcher that records what it was asked to start and starts nothing.
class RecordingLauncher : public platform::ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList&, const QString&) override
    {
        started.append(program);
        return false;
    }
    TimedRun runWithTimeLimit(const QString& program, const QStringList&, const QString&,
                              const QProcessEnvironment&, int, const std::function<bool()>&) override
    {
        started.append(program);
        return {};
    }
    QStringList started;
};

// Counts the quit requests that reach the application (install it on qApp).
class QuitWatcher : public QObject {
public:
    int quits = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Quit)
            ++quits;
        return false;
    }
};

// `size` bytes of a repeating pattern, standing in for a package.
inline QByteArray packageBytes(int size, int step)
{
    QByteArray data;
    data.reserve(size);
    for (int i = 0; i < size; ++i)
        data.append(char((i * step) & 0xff));
    return data;
}

inline QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// For one download test: the user's cache folder below `root` (one per
// process), a recording launcher and a quit watcher; all undone at the end.
class ScopedDownloadSandbox {
public:
    explicit ScopedDownloadSandbox(const QString& root)
        : cacheRoot(root + QStringLiteral("/cache-%1").arg(::getpid()))
    {
        QDir(cacheRoot).removeRecursively();
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheRoot));
        auto recorder = std::make_unique<RecordingLauncher>();
        launcher = recorder.get();
        m_previousLauncher = platform::installProcessLauncher(std::move(recorder));
        qApp->installEventFilter(&quitWatcher);
    }
    ~ScopedDownloadSandbox()
    {
        qApp->removeEventFilter(&quitWatcher);
        platform::installProcessLauncher(std::move(m_previousLauncher));
        QDir(cacheRoot).removeRecursively();
    }
    ScopedDownloadSandbox(const ScopedDownloadSandbox&) = delete;
    ScopedDownloadSandbox& operator=(const ScopedDownloadSandbox&) = delete;

    const QString cacheRoot;
    RecordingLauncher* launcher = nullptr;
    QuitWatcher quitWatcher;

private:
    std::unique_ptr<platform::ProcessLauncher> m_previousLauncher;
};

} // namespace updatetest
