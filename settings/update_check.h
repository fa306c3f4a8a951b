// The update check: one GET of the version file from the update folder over
// HTTPS, the comparison of its version lines with the installed version, and
// the outcome (an offer, "No update available.", a failure, or silence).
//
// The update folder's base address is the product value "<LL>/UpdateLink" of
// the user-interface language. Only "https://" addresses are used, the
// server's certificate is always verified, redirects are not followed, the
// answer is bounded in size and time, and the version file is kept only in
// this run's private temporary folder. A check the user did not ask for stays
// silent unless an update is found.
//
// No widgets here: what the user is told goes through the installed
// `UpdatePresenter` (the settings page installs one that shows the message
// dialogs).
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace update {

// The version file and the installer, in the update folder.
inline constexpr const char* kVersionFileName = "QuorvexMarluneforDataRecovery.txt";
inline constexpr const char* kInstallerFileName = "QuorvexMarluneforDataRecovery.exe";
// Upper bound of the version file's size; a longer answer ends the check.
inline constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
// Upper bound of one check's transfer time.
inline constexpr int kTransferTimeoutMs = 30000;

// A version text read as dot-separated decimal numbers: "10.0.0.3" gives
// {10, 0, 0, 3}. Empty when the text is not of that form (empty, a part that
// is not all digits, too many parts or a part too long).
std::vector<quint32> parseVersion(const QString& text);

// -1, 0 or 1: `a` older than, equal to or newer than `b`; missing parts
// count 0 ("10.1" equals "10.1.0.0").
int compareVersions(const std::vector<quint32>& a, const std::vector<quint32>& b);

// What one version line offers against the installed version.
enum class Offer { None, Ordinary, Major };
Offer offerOf(const std::vector<quint32>& offered, const std::vector<quint32>& installed);

// The evaluation of a version file against the installed version: the first
// two lines are version texts (each trimmed); a third line, when it is 64 hex
// digits, is the SHA-256 of the installer.
struct Evaluation {
    bool updateFound = false;        // a line offers a newer version with the same first part
    bool majorUpdateFound = false;   // a line offers a greater first part
    QString offeredVersion;          // the line of the ordinary update (the second wins)
    QByteArray installerSha256;      // 64 lower-case hex digits, or empty
};
Evaluation evaluateVersionFile(const QByteArray& contents, const std::vector<quint32>& installed);

// The process-wide update state, read by the offer and the download.
struct UpdateState {
    QString LocalVersionFilePath;
    QString LocalInstallerPath;
    bool UpdateFound = false;
    bool MajorUpdateFound = false;
    QString OfferedVersion;        // kept from earlier checks when no update is found
    QByteArray OfferedSha256;      // kept like OfferedVersion
};
UpdateState& updateState();

// The product value of the base address for the user-interface language:
// "DE/UpdateLink", "FR/", "IT/", "ES/", "JA/", "CN/", else "EN/UpdateLink".
QString updateLinkKey();
// The product value of the update web page, chosen the same way: "<LL>/Update".
QString updatePageKey();

// A GET of `url` on the update client's rules: the server's certificate
// verified (with the extra authorities below), no redirect followed, nothing
// cached, HTTP/1.1, and `timeoutMs` as the longest wait without data.
QNetworkRequest secureRequest(const QUrl& url, int timeoutMs);

// Certificates the update client trusts in addition to the system's (tests
// trust a certificate authority of their own this way). Returns the earlier
// list.
QList<QSslCertificate> setExtraCaCertificates(const QList<QSslCertificate>& certificates);

class QCheckUpdate;

// Where the outcome goes. The default presenter records what it is asked.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter();
    // "No update available." or a failure, for a check the user asked for.
    virtual void showMessage(const QString& text) = 0;
    // An update was found: open the offer for `check`'s outcome (updateState()).
    virtual void offerUpdate(QCheckUpdate* check) = 0;
};

class RecordingUpdatePresenter : public UpdatePresenter {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    void offerUpdate(QCheckUpdate* check) override
    {
        offers.append(check);
        offeredVersions.append(updateState().OfferedVersion);
    }

    QStringList messages;
    QList<QCheckUpdate*> offers;
    QStringList offeredVersions;
};

// The installed presenter; a recording one is made when none was installed.
UpdatePresenter& updatePresenter();
// True once a presenter was installed (not merely made on first use).
bool hasInstalledUpdatePresenter();
std::unique_ptr<UpdatePresenter> installUpdatePresenter(std::unique_ptr<UpdatePresenter> presenter);

// One update check. Constructing it starts the request at once; the check
// handles the answer itself and stays a (hidden) child of its parent. Whether
// it is the user's check is taken from GlobalApp's UserUpdateCheck at
// construction; only the user's check reports messages and clears the flag.
class QCheckUpdate : public QObject {
    Q_OBJECT
public:
    explicit QCheckUpdate(QObject* parent);
    ~QCheckUpdate() override;

    enum class Result { Running, Offered, NoUpdate, Failed };
    Result result() const { return m_result; }
    bool userRequested() const { return m_userRequested; }
    // Why the check failed (empty unless result() is Failed).
    QString failureReason() const { return m_failureReason; }
    bool finished() const { return m_result != Result::Running; }

    // Sets LocalVersionFilePath and LocalInstallerPath in this run's private
    // temporary folder.
    static void InitLocalUpdatePaths();

Q_SIGNALS:
    void checkFinished();

private:
    void SendVersionRequest();
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void fail(const QString& reason);
    void failLater(const QString& reason);
    void finish(Result result);
    void evaluate();

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    QString m_abortReason;   // set when this check ended the transfer itself
    QString m_failureReason;
    Result m_result = Result::Running;
    bool m_userRequested = false;
};

} // namespace update
