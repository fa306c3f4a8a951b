// The download of an offered update: the Debian package from the update
// folder, fetched on the update client's rules (HTTPS only, certificate
// verified, no redirect, bounded size), written into a private per-user folder
// and kept only when its SHA-256 equals the one the version file carried.
//
// A kept package is never started, opened or installed by this program: the
// user is told where it is and how an administrator installs it.
//
// No widgets here; the download dialog shows what this reports.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace update {

// The package offered to Linux systems, in the same update folder as the
// version file.
inline constexpr const char* kPackageFileName = "QuorvexMarluneforDataRecovery.deb";
// Upper bound of the package's size; a longer answer ends the download.
inline constexpr qint64 kMaxPackageBytes = 512LL * 1024 * 1024;
// Longest wait without data before the download gives up.
inline constexpr int kPackageStallTimeoutMs = 60000;

// The private folder downloads go into: "updates" in the user's cache folder
// of this program, mode 0700. Every folder from the user's cache root down is
// checked to be a real folder (not a link) owned by this user. Empty when
// that cannot be made sure of.
QString privateUpdateFolder();

// The command an administrator runs in the package's folder to install it.
QString installCommand();

// The progress texts for `done` of `total` bytes after `elapsedMs`
// milliseconds: the elapsed-time text always, the rate text only once a
// whole megabyte per second or more can be shown (else empty: the shown
// rate stays as it was).
struct ProgressTexts {
    QString elapsed;
    QString rate;
};
ProgressTexts progressTexts(qint64 done, qint64 total, qint64 elapsedMs);

class PackageDownload : public QObject {
    Q_OBJECT
public:
    enum class State {
        Requesting,   // the request is on its way
        Receiving,    // the server answered 200; the body is arriving
        Ready,        // complete and verified: packagePath() holds it
        Unverified,   // complete but not verified (or no hash to check): nothing kept
        Refused,      // the server answered with another status: failureText()
        Broken,       // the transfer ended without a status or broke off
        CannotSave,   // the private folder or the file could not be made: failureText()
    };

    explicit PackageDownload(QObject* parent);
    ~PackageDownload() override;

    // Deletes an earlier download and the version file, then issues the GET.
    void start();

    State state() const { return m_state; }
    bool finished() const { return m_state != State::Requesting && m_state != State::Receiving; }
    // Where the package is (or would be) kept.
    QString packagePath() const { return m_path; }
    QString failureText() const { return m_failureText; }
    // Milliseconds since the 200 answer arrived (0 before).
    qint64 elapsedMs() const { return m_elapsed.isValid() ? m_elapsed.elapsed() : 0; }

Q_SIGNALS:
    void progress(qint64 done, qint64 total);
    void ended();

private:
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void end(State state, const QString& text = QString());
    void endLater(State state, const QString& text = QString());
    void discard();

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QElapsedTimer m_elapsed;
    QByteArray m_expectedSha256;
    QString m_path;
    QString m_failureText;
    qint64 m_received = 0;
    qint64 m_total = 0;
    bool m_abortedForSize = false;
    bool m_refused = false;   // the server answered with a status other than 200
    State m_state = State::Requesting;
};

} // namespace update
