// The update offer and the download dialog, both frameless dialogs of
// 490 x 400 (96-DPI pixels) with the "Update" title strip.
//
// The offer says what was found (an ordinary update, a major release to buy,
// or both), links the update web page when its address is a web address,
// and starts the download. The download fetches the Debian package through
// `update::PackageDownload`, shows its progress, and when the package is
// verified says where it is and how an administrator installs it. Nothing
// downloaded is ever started by this program, and the program keeps running.
#pragma once

#include "settings/update_download.h"
#include "widgets/frameless.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace update {

// True for an absolute http or https address with a host and no user name
// or password.
bool isWebLink(const QString& address);

} // namespace update

class QDownloadApp;

class QShowUpdate : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit QShowUpdate(QWidget* parent);
    ~QShowUpdate() override;

    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* UpdateButton = nullptr;
    QTextEdit* textEdit = nullptr;
    QLabel* label = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_2 = nullptr;

    // The download dialog once Update was pressed.
    QDownloadApp* downloadDialog() const { return m_download; }

public Q_SLOTS:
    void DownloadApp();
    void CancelDownload();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void FillUpdateText();
    void SetUpdatePageLink();
    void OpenUpdatePage(const QString& link);

    ui::TitleStrip m_title;
    QDownloadApp* m_download = nullptr;
};

class QDownloadApp : public ui::FramelessDialog {
    Q_OBJECT
public:
    // Starts the download at once; the creator shows the dialog.
    explicit QDownloadApp(QWidget* parent);
    ~QDownloadApp() override;

    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QLabel* label = nullptr;
    QLabel* InfoLabel = nullptr;
    QLabel* DownLoadLabel = nullptr;
    QProgressBar* ExeDownLoadProgressBar = nullptr;
    QLabel* TimeElapsedLabel = nullptr;
    QLabel* RestartLabel = nullptr;          // the ready text, once the package is verified
    QPushButton* OkButton = nullptr;         // "Open Folder", once the package is verified
    QLabel* DownLoadProgressLabel = nullptr;
    QLabel* ThirdPageImageLabel = nullptr;
    QLabel* TransferRateLabel = nullptr;

    const update::PackageDownload* download() const { return m_download; }

    // Shows `done` of `total` bytes after `elapsedMs` (a progress report).
    void showProgress(qint64 done, qint64 total, qint64 elapsedMs);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void onEnded();
    void blankLabels();
    void showReady();
    void OpenPackageFolder();

    ui::TitleStrip m_title;
    update::PackageDownload* m_download = nullptr;
};
