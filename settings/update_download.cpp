/*
 * Fetches one package over HTTPS into a private cache folder and keeps it only when its SHA-256
 * matches the offer. start() checks the folder, the expected hash and the address; after that the
 * reply's signals drive the object. The head moves it from Requesting to Receiving, the body
 * passes through the hash and the file in chunks, and the finish picks the outcome. Each outcome
 * goes through end(), which cleans up, stores the state and emits ended(). The hash, byte count
 * and flags are not reset, so one object serves one start().
 */
#include "settings/update_download.h"

#include "platform/settings_store.h"
#include "settings/update_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace update {

namespace {

// Makes `path` a folder (mode 0700 when made here) and checks that it is a
// real folder of this user, not a link.
bool ensureOwnFolder(const QString& path, bool makePrivate)
{
    const QByteArray p = QFile::encodeName(path);
    // An existing entry is no failure yet: the checks below decide whether it can be used.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat() looks at the entry itself, so a link to a folder fails S_ISDIR here, where stat()
    // would have followed it.
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (makePrivate && (st.st_mode & 07777) != 0700 && ::chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString privateUpdateFolder()
{
    const QString root = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    const QString cache = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // The cache folder must lie strictly below the root, because the loop walks only the part
    // after it. With root /home/u/.cache and cache /home/u/.cache/Org/App, the levels are Org and
    // App; a cache folder equal to the root gives an empty result.
    if (root.isEmpty() || cache.isEmpty() || !QDir::isAbsolutePath(root) ||
        !cache.startsWith(root + QLatin1Char('/')))
        return {};
    if (!QDir().mkpath(root))
        return {};
    // Each level below the cache root, then the private folder itself.
    QString path = root;
    const QStringList levels = cache.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& level : levels) {
        if (level == QLatin1String("..") || level == QLatin1String("."))
            return {};
        path += QLatin1Char('/') + level;
        if (!ensureOwnFolder(path, false))
            return {};
    }
    path += QStringLiteral("/updates");
    // Only this last level is forced to mode 0700; the levels above may be shared with other
    // programs and keep the mode they have.
    if (!ensureOwnFolder(path, true))
        return {};
    return path;
}

QString installCommand()
{
    // The "./" makes apt take the name as a file in the current folder, not as a package to look
    // up in its sources.
    return QStringLiteral("apt install ./") + QLatin1String(kPackageFileName);
}

ProgressTexts progressTexts(qint64 done, qint64 total, qint64 elapsedMs)
{
    const double doneMB = double(done) / (1024.0 * 1024.0);
    const double totalMB = double(total) / (1024.0 * 1024.0);
    const qint64 seconds = elapsedMs / 1000;
    ProgressTexts t;
    t.elapsed = QCoreApplication::translate("QDownloadApp", "Time Elapsed: ") + QString::number(seconds) + QCoreApplication::translate("QDownloadApp", " sec ") + QLatin1Char('(') +
                QString::number(doneMB, 'f', 2) + QCoreApplication::translate("QDownloadApp", " MB of  ") + QString::number(totalMB, 'f', 2) +
                QCoreApplication::translate("QDownloadApp", " MB copied) ");
    if (seconds <= 0)
        return t;
    // The megabytes are cut to a whole number before the division: 5.5 MB after 2 seconds gives 5
    // * 1024 / 2 = 2560 KB/sec. Below 1 MB the rate is 0 and its text stays empty.
    const qint64 rate = qint64(doneMB) * 1024 / seconds;
    if (rate <= 0)
        return t;
    t.rate = QCoreApplication::translate("QDownloadApp", "Transfer Rate: ") + QString::number(rate) + QCoreApplication::translate("QDownloadApp", " KB/sec ");
    return t;
}

PackageDownload::PackageDownload(QObject* parent) : QObject(parent)
{
    m_network = new QNetworkAccessManager(this);
    // With manual redirects a 3xx answer arrives as an ordinary status, which onMetaDataChanged()
    // refuses like any other that is not 200.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setStrictTransportSecurityEnabled(false);
}

PackageDownload::~PackageDownload()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished(), which would run onFinished() and
        // emit ended() from an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    discard();
}

void PackageDownload::start()
{
    const UpdateState& s = updateState();
    if (!s.LocalVersionFilePath.isEmpty())
        QFile::remove(s.LocalVersionFilePath);
    m_expectedSha256 = s.OfferedSha256;

    const QString folder = privateUpdateFolder();
    if (folder.isEmpty()) {
        endLater(State::CannotSave, QStringLiteral("Unable to save the file ") + QLatin1String(kPackageFileName) +
                                        QStringLiteral(" : ") + QCoreApplication::translate("QDownloadApp", "the private update folder cannot be made"));
        return;
    }
    m_path = folder + QLatin1Char('/') + QLatin1String(kPackageFileName);
    // An earlier download is removed first (a link there is removed, not followed).
    QFile::remove(m_path);

    if (m_expectedSha256.isEmpty()) {
        // Nothing could be verified: fetching it would be for nothing.
        endLater(State::Unverified);
        return;
    }

    const QString base = platform::settings().productValue(updateLinkKey()).toString().trimmed();
    // The file name is appended directly, so the stored address has to end with a slash.
    const QUrl url(base + QLatin1String(kPackageFileName), QUrl::StrictMode);
    if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) || !url.isValid() || url.host().isEmpty()) {
        endLater(State::Refused, QCoreApplication::translate("QDownloadApp", "Failed: ") + QCoreApplication::translate("QDownloadApp", "the update address is not a secure web address"));
        return;
    }

    // QSaveFile writes to a temporary file and puts it at m_path only on commit(), so an
    // unverified package never appears under the final name.
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString error = m_file->errorString();
        m_file.reset();
        endLater(State::CannotSave, QStringLiteral("Unable to save the file ") + m_path + QStringLiteral(" : ") + error);
        return;
    }

    m_reply = m_network->get(secureRequest(url, kPackageStallTimeoutMs));
    // Bounds what the reply holds in memory when the network is faster than the disk.
    m_reply->setReadBufferSize(1024 * 1024);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PackageDownload::onMetaDataChanged);
    connect(m_reply, &QIODevice::readyRead, this, &PackageDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PackageDownload::onFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
        if (m_state != State::Receiving)
            return;
        // Qt reports -1 for an unknown total; listeners get 0 instead.
        m_total = total > 0 ? total : 0;
        Q_EMIT progress(done, m_total);
    });
}

// The only way into Receiving. onReadyRead() and the progress report do nothing before that, so
// the body of a refused answer is neither saved nor shown.
void PackageDownload::onMetaDataChanged()
{
    if (!m_reply || m_state != State::Requesting || m_refused)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    if (status.toInt() != 200) {
        m_failureText = QCoreApplication::translate("QDownloadApp", "Failed: ") + m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_refused = true;
        // Ended from the event loop: the reply is still busy reporting its head.
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // A package of exactly 536870912 bytes still passes. An answer that declares no length is
    // bounded by the running count in onReadyRead().
    if (length.isValid() && length.toLongLong() > kMaxPackageBytes) {
        m_abortedForSize = true;
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    m_state = State::Receiving;
    m_elapsed.start();
}

void PackageDownload::onReadyRead()
{
    if (!m_reply || m_state != State::Receiving || m_abortedForSize || !m_file)
        return;
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(256 * 1024);
        if (chunk.isEmpty())
            break;
        // Counted before use, so a chunk that crosses the limit reaches neither the hash nor the
        // file.
        m_received += chunk.size();
        if (m_received > kMaxPackageBytes) {
            m_abortedForSize = true;
            // abort() can run onFinished() before it returns, which clears m_reply and m_file;
            // leave at once and touch neither afterwards. The same holds for the abort after a
            // failed write.
            m_reply->abort();
            return;
        }
        m_hash.addData(chunk);
        if (m_file->write(chunk) != chunk.size()) {
            m_failureText = QStringLiteral("Unable to save the file ") + m_path + QStringLiteral(" : ") +
                            m_file->errorString();
            m_reply->abort();
            return;
        }
    }
}

void PackageDownload::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Takes in what is still buffered, since the length and the hash below must cover the whole
    // body.
    if (reply->error() == QNetworkReply::NoError)
        onReadyRead();
    // Cleared before end() runs, so neither a slot on ended() nor the destructor aborts a finished
    // reply. deleteLater() keeps the object alive for the reads below.
    m_reply = nullptr;
    reply->deleteLater();

    // Tested before the failure text, because a refusal fills that text too and would otherwise
    // end as CannotSave.
    if (m_refused) {
        end(State::Refused, m_failureText);
        return;
    }
    if (!m_failureText.isEmpty()) {
        end(State::CannotSave, m_failureText);
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_abortedForSize || reply->error() != QNetworkReply::NoError || m_state != State::Receiving ||
        !status.isValid() || status.toInt() != 200) {
        end(State::Broken);
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length header this check is skipped and the hash alone decides.
    if (length.isValid() && length.toLongLong() != m_received) {
        end(State::Broken);
        return;
    }
    // toHex() gives lower-case digits and the comparison is exact, so the expected hash must be
    // lower-case hex as well.
    if (m_hash.result().toHex() != m_expectedSha256) {
        end(State::Unverified);
        return;
    }
    if (!m_file || !m_file->commit()) {
        // The error text has to be read before the file object is reset.
        const QString error = m_file ? m_file->errorString() : QString();
        m_file.reset();
        end(State::CannotSave, QStringLiteral("Unable to save the file ") + m_path + QStringLiteral(" : ") + error);
        return;
    }
    m_file.reset();
    end(State::Ready);
}

void PackageDownload::discard()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();   // removes the unfinished file
    }
}

// State and text are set before ended() is emitted, so a slot sees the final outcome. Every
// failure drops the unfinished file; all but CannotSave also remove whatever is at m_path.
void PackageDownload::end(State state, const QString& text)
{
    if (state != State::Ready) {
        discard();
        if (!m_path.isEmpty() && state != State::CannotSave)
            QFile::remove(m_path);
    }
    m_state = state;
    m_failureText = text;
    Q_EMIT ended();
}

// Lets the caller of start() connect to ended() afterwards; until the timer fires, state() still
// says Requesting. The timer is bound to this object, so deleting it first cancels the outcome.
void PackageDownload::endLater(State state, const QString& text)
{
    // The outcome always arrives from the event loop, as a transfer's would.
    QTimer::singleShot(0, this, [this, state, text] { end(state, text); });
}

} // namespace update
