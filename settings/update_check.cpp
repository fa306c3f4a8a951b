/*
 * Fetches a small version file over HTTPS, compares its versions with the installed one and keeps
 * the outcome in an UpdateState shared by the process. A QCheckUpdate sends its request while it
 * is being built; the reply's signals then lead through onMetaDataChanged(), onReadyRead() and
 * onFinished() to evaluate() or fail(). Both call finish() before they emit checkFinished().
 * Refusals made before a request reach fail() too, from a timer. Messages and offers go to a
 * replaceable UpdatePresenter. The mutex covers the presenter and the extra CA certificates, not
 * UpdateState.
 */
#include "settings/update_check.h"

#include "core/global_app.h"
#include "platform/process_launcher.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>
#include <mutex>

namespace update {

namespace {

constexpr int kMaxVersionParts = 8;
// Nine digits reach at most 999999999; ten could pass 4294967295 and wrap round in parseVersion().
constexpr int kMaxPartDigits = 9;   // fits a quint32 whole

// Guards the three variables below; hold it for each read or write of them.
std::mutex g_mutex;
QList<QSslCertificate> g_extraCas;
std::unique_ptr<UpdatePresenter> g_presenter;
bool g_presenterInstalled = false;   // installed, not made on first use

// Takes 64 hex digits, the 32 bytes of a SHA-256 digest, in either case. evaluateVersionFile()
// turns them to lower case.
bool isHexDigest(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

QString statusText(int status)
{
    return QCoreApplication::translate("QCheckUpdate", "The update server answered with status %1.").arg(status);
}

} // namespace

std::vector<quint32> parseVersion(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() > kMaxVersionParts)
        return {};
    std::vector<quint32> out;
    out.reserve(parts.size());
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > kMaxPartDigits)
            return {};
        quint32 v = 0;
        for (QChar c : p) {
            // Compares with ASCII digits on purpose narrowly: QChar::isDigit() would also accept
            // digits of other scripts, for which the subtraction below gives wrong values.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            v = v * 10 + quint32(c.unicode() - '0');
        }
        out.push_back(v);
    }
    return out;
}

// Parts that are missing count as 0, so {10} equals {10, 0, 0} and {10, 0, 1} is newer than {10}.
// An empty list would therefore pass as version 0, which is why offerOf() sorts out empty lists
// before it calls this.
int compareVersions(const std::vector<quint32>& a, const std::vector<quint32>& b)
{
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const quint32 x = i < a.size() ? a[i] : 0;
        const quint32 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Offer offerOf(const std::vector<quint32>& offered, const std::vector<quint32>& installed)
{
    if (offered.empty() || installed.empty() || compareVersions(offered, installed) <= 0)
        return Offer::None;
    return offered[0] > installed[0] ? Offer::Major : Offer::Ordinary;
}

Evaluation evaluateVersionFile(const QByteArray& contents, const std::vector<quint32>& installed)
{
    Evaluation e;
    const QList<QByteArray> lines = contents.left(kMaxVersionFileBytes).split('\n');
    for (int i = 0; i < 2 && i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a file with Windows line ends.
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        switch (offerOf(parseVersion(line), installed)) {
        case Offer::Major:
            e.majorUpdateFound = true;
            break;
        case Offer::Ordinary:
            e.updateFound = true;
            e.offeredVersion = line;
            break;
        case Offer::None:
            break;
        }
    }
    if (lines.size() > 2) {
        const QByteArray digest = lines[2].trimmed();
        // A third line that is not a digest leaves installerSha256 empty, but the offer from the
        // first two lines still stands.
        if (isHexDigest(digest))
            e.installerSha256 = digest.toLower();
    }
    return e;
}

// One object for the whole process, built on the first call. Every check writes to it, so it holds
// the outcome of whichever check ended last.
UpdateState& updateState()
{
    static UpdateState state;
    return state;
}

namespace {

QString languageCode()
{
    // Flags: DE FR IT ES JA CN; the check tests Japanese before Chinese.
    const auto& lang = GlobalAppInstance().ui.UiLanguage;
    // The order must match that of the flags, and there must be a code for each flag, because the
    // loop uses the flag's index here unchecked.
    static const char* const codes[] = {"DE", "FR", "IT", "ES", "JA", "CN"};
    for (std::size_t i = 0; i < lang.size(); ++i)
        if (lang[i])
            return QLatin1String(codes[i]);
    return QStringLiteral("EN");
}

} // namespace

// Gives a section and a key, such as "DE/UpdateLink" for the UpdateLink line under [DE].
QString updateLinkKey()
{
    return languageCode() + QStringLiteral("/UpdateLink");
}

QString updatePageKey()
{
    return languageCode() + QStringLiteral("/Update");
}

QNetworkRequest secureRequest(const QUrl& url, int timeoutMs)
{
    QNetworkRequest request(url);
    // A redirect is not followed; its status comes back as the answer, and the check treats any
    // status other than 200 as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Together with the next line this keeps the cache out in both directions, so an old answer
    // cannot pass for the current one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // When the time runs out Qt aborts the transfer, and onFinished() reports
    // OperationCanceledError as a server that could not be reached.
    request.setTransferTimeout(timeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // With a certificate that cannot be verified the handshake fails and no request is sent;
    // onFinished() has a message of its own for this.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    {
        std::lock_guard lock(g_mutex);
        // Added to the default authorities and not put in their place.
        if (!g_extraCas.isEmpty())
            tls.addCaCertificates(g_extraCas);
    }
    request.setSslConfiguration(tls);
    return request;
}

// Replaces the whole list and returns the old one, so that a caller can put it back later.
QList<QSslCertificate> setExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    std::lock_guard lock(g_mutex);
    QList<QSslCertificate> previous = g_extraCas;
    g_extraCas = certificates;
    return previous;
}

UpdatePresenter::~UpdatePresenter() = default;

// Makes a recording presenter when there is none, so callers always get an object. The lock ends
// with the return: do not keep the reference, because installUpdatePresenter() can hand the object
// to someone who destroys it.
UpdatePresenter& updatePresenter()
{
    std::lock_guard lock(g_mutex);
    if (!g_presenter)
        g_presenter = std::make_unique<RecordingUpdatePresenter>();
    return *g_presenter;
}

bool hasInstalledUpdatePresenter()
{
    std::lock_guard lock(g_mutex);
    return g_presenterInstalled;
}

// The caller receives the former presenter and owns it, even one that was made on first use.
// Passing null removes the present one, and the next updatePresenter() call makes a recording one.
std::unique_ptr<UpdatePresenter> installUpdatePresenter(std::unique_ptr<UpdatePresenter> presenter)
{
    std::lock_guard lock(g_mutex);
    // Has to come before the swap, after which the parameter holds the old presenter.
    g_presenterInstalled = presenter != nullptr;
    std::swap(g_presenter, presenter);
    return presenter;
}

QCheckUpdate::QCheckUpdate(QObject* parent) : QObject(parent)
{
    // Read once, so whoever starts a check for the user must set the flag before building it. A
    // later change of the flag does not turn a silent check into the user's.
    m_userRequested = GlobalAppInstance().ui.UserUpdateCheck != 0;
    InitLocalUpdatePaths();
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setStrictTransportSecurityEnabled(false);
    // Nobody can be connected to checkFinished() yet, which is why refusals inside this call go
    // through failLater().
    SendVersionRequest();
}

QCheckUpdate::~QCheckUpdate()
{
    if (m_reply) {
        // abort() emits finished() at once. Still connected, it would run onFinished() and report
        // a failure from an object that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void QCheckUpdate::InitLocalUpdatePaths()
{
    const QString dir = platform::runTempDir();
    UpdateState& s = updateState();
    // Empty paths are the sign that there is no place to save; both SendVersionRequest() and
    // fail() test for it.
    if (dir.isEmpty()) {
        s.LocalVersionFilePath.clear();
        s.LocalInstallerPath.clear();
        return;
    }
    s.LocalVersionFilePath = dir + QLatin1Char('/') + QLatin1String(kVersionFileName);
    s.LocalInstallerPath = dir + QLatin1Char('/') + QLatin1String(kInstallerFileName);
}

void QCheckUpdate::SendVersionRequest()
{
    const UpdateState& s = updateState();
    // Removed before anything can go wrong, so a file from an earlier check never passes for the
    // result of this one.
    if (!s.LocalVersionFilePath.isEmpty())
        QFile::remove(s.LocalVersionFilePath);

    const QString base = platform::settings().productValue(updateLinkKey()).toString().trimmed();
    if (base.isEmpty()) {
        failLater(QCoreApplication::translate("QCheckUpdate", "No update address is set."));
        return;
    }
    if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        failLater(QCoreApplication::translate("QCheckUpdate", "The update address is not secure."));
        return;
    }
    // The file name is simply appended, so the address in the settings has to end with a slash.
    // StrictMode makes a malformed address invalid where the default mode would try to repair it.
    const QUrl url(base + QLatin1String(kVersionFileName), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        failLater(QCoreApplication::translate("QCheckUpdate", "The update address is not valid."));
        return;
    }
    // Tested before the request, so nothing is fetched that could not be stored.
    if (s.LocalVersionFilePath.isEmpty()) {
        failLater(QCoreApplication::translate("QCheckUpdate", "The version file cannot be saved."));
        return;
    }

    m_reply = m_network->get(secureRequest(url, kTransferTimeoutMs));
    // Qt stops taking data from the network when this buffer is full, so a huge answer cannot pile
    // up in memory. The one byte more lets onReadyRead() tell a file over the limit from one
    // exactly at it.
    m_reply->setReadBufferSize(kMaxVersionFileBytes + 1);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &QCheckUpdate::onMetaDataChanged);
    connect(m_reply, &QIODevice::readyRead, this, &QCheckUpdate::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &QCheckUpdate::onFinished);
}

void QCheckUpdate::onMetaDataChanged()
{
    // The first reason stays: once the check has decided to abort, later signals must not replace
    // the message.
    if (!m_reply || !m_abortReason.isEmpty())
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        m_abortReason = statusText(status.toInt());
        // Ended from the event loop: the reply is still busy reporting its head.
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A server may leave the length out or state it too low, so onReadyRead() counts the bytes
    // that really arrive.
    if (length.isValid() && length.toLongLong() > kMaxVersionFileBytes) {
        m_abortReason = QCoreApplication::translate("QCheckUpdate", "The version file is too large.");
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

void QCheckUpdate::onReadyRead()
{
    if (!m_reply || !m_abortReason.isEmpty())
        return;
    // Asks for no more than is missing up to one byte over the limit, so m_body never grows beyond
    // that.
    m_body += m_reply->read(kMaxVersionFileBytes + 1 - m_body.size());
    if (m_body.size() > kMaxVersionFileBytes) {
        m_abortReason = QCoreApplication::translate("QCheckUpdate", "The version file is too large.");
        // May run onFinished() before it returns, which clears m_reply, so nothing after this line
        // may use it.
        m_reply->abort();
    }
}

void QCheckUpdate::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Cleared first, so that a further signal finds no reply and returns. The reply is still
    // sending its signal, so it is deleted later and not here.
    m_reply = nullptr;
    reply->deleteLater();
    // Every completion of any check starts from no outcome.
    updateState().UpdateFound = false;
    updateState().MajorUpdateFound = false;

    // Comes before the look at the reply's error, since our own abort shows up there as
    // OperationCanceledError and would be reported as an unreachable server.
    if (!m_abortReason.isEmpty()) {
        fail(m_abortReason);
        return;
    }
    if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0)
        onReadyRead();
    if (!m_abortReason.isEmpty()) {
        fail(m_abortReason);
        return;
    }
    // Asked before the error code: Qt reports a 404 as an error too, and the message with the
    // number says more. A redirect that is not followed has no error at all and is caught only
    // here.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        fail(statusText(status.toInt()));
        return;
    }
    // The reason is said in our own words: the client's error texts name the
    // address, which may hold a user name and password.
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::SslHandshakeFailedError:
        fail(QCoreApplication::translate("QCheckUpdate", "The update server's certificate could not be verified."));
        return;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        fail(QCoreApplication::translate("QCheckUpdate", "The update server could not be reached."));
        return;
    default:
        fail(QCoreApplication::translate("QCheckUpdate", "The version file could not be downloaded."));
        return;
    }
    // A reply without an error but also without an HTTP status is not taken as an answer.
    if (!status.isValid()) {
        fail(QCoreApplication::translate("QCheckUpdate", "The version file could not be downloaded."));
        return;
    }

    // QSaveFile writes to a temporary file and renames it in commit(), so a write that breaks off
    // leaves no half version file under the real name.
    QSaveFile file(updateState().LocalVersionFilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_body) != m_body.size() || !file.commit()) {
        fail(QCoreApplication::translate("QCheckUpdate", "The version file cannot be saved."));
        return;
    }
    evaluate();
}

void QCheckUpdate::evaluate()
{
    const QString installedText = platform::settings().productValue(QStringLiteral("Version")).toString();
    const std::vector<quint32> installed = parseVersion(installedText);
    // Without a known installed version nothing can be compared, so this is a failure and not "no
    // update".
    if (installed.empty()) {
        fail(QCoreApplication::translate("QCheckUpdate", "The installed version is not known."));
        return;
    }
    const Evaluation e = evaluateVersionFile(m_body, installed);
    UpdateState& s = updateState();
    s.UpdateFound = e.updateFound;
    s.MajorUpdateFound = e.majorUpdateFound;
    if (e.updateFound) {
        s.OfferedVersion = e.offeredVersion;
    }
    if (e.updateFound || e.majorUpdateFound) {
        // Stored for a major offer as well, and replaced even by an empty digest, so the hash of
        // an earlier offer cannot be matched with this one.
        s.OfferedSha256 = e.installerSha256;
        // finish() comes before the presenter, so the result is set and the user's flag is cleared
        // by the time the offer is shown. Offers are shown for silent checks too.
        finish(Result::Offered);
        updatePresenter().offerUpdate(this);
        Q_EMIT checkFinished();
        return;
    }
    finish(Result::NoUpdate);
    // A silent check that finds nothing ends without a word; only the signal tells.
    if (m_userRequested)
        updatePresenter().showMessage(QCoreApplication::translate("QCheckUpdate", "No update available."));
    Q_EMIT checkFinished();
}

// The one way out for every failure. It removes the version file, so a file that is there after a
// check comes from one that was evaluated.
void QCheckUpdate::fail(const QString& reason)
{
    m_failureReason = reason;
    if (!updateState().LocalVersionFilePath.isEmpty())
        QFile::remove(updateState().LocalVersionFilePath);
    finish(Result::Failed);
    if (m_userRequested)
        updatePresenter().showMessage(QCoreApplication::translate("QCheckUpdate", "Could not check for updates.") +
                                      QLatin1Char(' ') + reason);
    Q_EMIT checkFinished();
}

void QCheckUpdate::failLater(const QString& reason)
{
    // The outcome always arrives from the event loop, as a transfer's would.
    QTimer::singleShot(0, this, [this, reason] {
        // Refusals made before a request never pass through onFinished(), so the flags of an
        // earlier check are cleared here. The timer is tied to this object and does not fire once
        // it is gone.
        updateState().UpdateFound = false;
        updateState().MajorUpdateFound = false;
        fail(reason);
    });
}

void QCheckUpdate::finish(Result result)
{
    m_result = result;
    // Only the user's own check clears the flag. A silent check ending while the user's is running
    // must leave it at 1, or a second press could start another.
    if (m_userRequested)
        GlobalAppInstance().ui.UserUpdateCheck = 0;
}

} // namespace update
