// The offer and download dialogs offscreen against the loopback HTTPS server:
// the offer's texts and buttons for each outcome, Cancel, the update page
// link (opened only when it is a web address), the download's end states,
// the progress texts on the labels, and renders in English and German on the
// screen the platform reports (renders/<dpi>/ in the build tree).
#include "settings/update_dialogs.h"
#include "tests/support/render_languages.h"

#include "core/global_app.h"
#include "https_test_server.h"
#include "platform/process_launcher.h"
#include "settings_fixture.h"
#include "widget_fixture.h"
#include "widgets/scaling.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>

namespace {

const QString g_root = QStringLiteral(QDR_TEST_BINARY_DIR "/update_dialogs_tmp");
const bool g_tmpSet = updatetest::usePrivateTmp(g_root);

// Catches the links the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class UpdateDialogsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (!updatetest::haveOpenssl())
            GTEST_SKIP() << "openssl is missing";
        ASSERT_TRUE(updatetest::TestCertificates::get().ok);
        m_sandbox = std::make_unique<updatetest::ScopedDownloadSandbox>(g_root);
        launcher_ = m_sandbox->launcher;
        m_client = std::make_unique<updatetest::ScopedUpdateClient>();
        presenter = m_client->presenter;
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        m_client.reset();
        m_sandbox.reset();
        WidgetTest::TearDown();
    }

    static QByteArray ini(const QString& link, const QString& page)
    {
        QByteArray s = "[General]\nVersion=10.0.0.3\n";
        for (const char* ll : {"EN", "DE", "FR", "IT", "ES", "JA", "CN"}) {
            s += QByteArray("[") + ll + "]\nUpdateLink=\"" + link.toUtf8() + "\"\n";
            if (!page.isNull())
                s += "Update=\"" + page.toUtf8() + "\"\n";
        }
        return s;
    }

    static void offer(bool ordinary, bool major)
    {
        update::UpdateState& s = update::updateState();
        s.UpdateFound = ordinary;
        s.MajorUpdateFound = major;
        s.OfferedVersion = QStringLiteral("10.0.0.4");
    }

    update::RecordingUpdatePresenter* presenter = nullptr;
    updatetest::RecordingLauncher* launcher_ = nullptr;
    UrlCatcher urls;

private:
    std::unique_ptr<updatetest::ScopedDownloadSandbox> m_sandbox;
    std::unique_ptr<updatetest::ScopedUpdateClient> m_client;

protected:
    int quits() const { return m_sandbox->quitWatcher.quits; }
};

} // namespace

TEST_F(UpdateDialogsTest, OfferTextsAndButtonsFollowTheOutcome)
{
    ScopedSettings settings(ini(QStringLiteral("https://127.0.0.1:9/upd/"), QStringLiteral("https://example.org/upd")));
    const QString ordinary = QStringLiteral("A new update 10.0.0.4 is available. Click Update to proceed further.\n");
    const QString major = QStringLiteral("A new major release is available, You need to pay to update to new version. "
                                         "To update to major release go to Visit Update Page.");
    struct Case {
        bool ordinary, major;
        QString text;
        bool updateEnabled, link;
    };
    const Case cases[] = {
        {true, false, ordinary, true, false},
        {false, true, major, false, true},
        {true, true, ordinary + QLatin1Char('\n') + major, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        offer(c.ordinary, c.major);
        QShowUpdate dlg(nullptr);
        EXPECT_EQ(dlg.textEdit->toPlainText(), c.text);
        EXPECT_EQ(dlg.UpdateButton->isEnabled(), c.updateEnabled);
        EXPECT_EQ(dlg.label_4->text().contains(QStringLiteral("Visit Update Page")), c.link);
        EXPECT_EQ(dlg.size(), QSize(490, 400));
        EXPECT_EQ(dlg.UpdateButton->geometry(), QRect(276, 300, 91, 31));
        EXPECT_EQ(dlg.label_4->geometry(), QRect(30, 300, 151, 29));
        EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    }
    // Italian has a wider Update button.
    auto& lang = GlobalAppInstance().ui.UiLanguage;
    const auto saved = lang;
    lang = {0, 0, 1, 0, 0, 0};
    offer(true, false);
    QShowUpdate italian(nullptr);
    EXPECT_EQ(italian.UpdateButton->geometry(), QRect(246, 300, 121, 31));
    EXPECT_EQ(italian.label_4->geometry(), QRect(30, 286, 151, 51));
    lang = saved;
}

TEST_F(UpdateDialogsTest, OnlyWebAddressesBecomeLinks)
{
    struct Case {
        const char* page;
        bool shown;
    };
    const Case cases[] = {
        {"https://example.org/update", true},
        {"HTTP://example.org/update", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"https://user:secret@example.org/", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    offer(false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        urls.opened.clear();
        ScopedSettings settings(ini(QStringLiteral("https://127.0.0.1:9/upd/"), QString::fromLatin1(c.page)));
        QShowUpdate dlg(nullptr);
        EXPECT_EQ(!dlg.label_4->isHidden(), c.shown);
        // Whatever the label would hand over, only a web address opens.
        Q_EMIT dlg.label_4->linkActivated(QString::fromLatin1(c.page));
        if (c.shown) {
            ASSERT_EQ(urls.opened.size(), 1);
            EXPECT_EQ(urls.opened[0], QUrl(QString::fromLatin1(c.page)));
        } else {
            EXPECT_TRUE(urls.opened.isEmpty());
        }
    }
    // An attribute cannot be smuggled into the anchor.
    ScopedSettings quoted(ini(QStringLiteral("https://127.0.0.1:9/"), QStringLiteral("https://e.org/a\"onclick=x")));
    QShowUpdate dlg(nullptr);
    EXPECT_FALSE(dlg.label_4->text().contains(QStringLiteral("\"onclick")));
}

// A language change re-applies the form's texts: the link goes, the text box
// keeps its text, and the tables of the new language apply.
TEST_F(UpdateDialogsTest, LanguageChangeDropsTheLinkAndKeepsTheText)
{
    ScopedSettings settings(ini(QStringLiteral("https://127.0.0.1:9/upd/"), QStringLiteral("https://example.org/u")));
    offer(true, true);
    QShowUpdate offerDlg(nullptr);
    const QString text = offerDlg.textEdit->toPlainText();
    ASSERT_FALSE(offerDlg.label_4->text().isEmpty());
    QDownloadApp download(nullptr);
    EXPECT_EQ(download.CentralFrame->size(), QSize(602, 368));
    setLanguage(ui::Language::German);
    EXPECT_TRUE(offerDlg.label_4->text().isEmpty());
    EXPECT_EQ(offerDlg.textEdit->toPlainText(), text);
    EXPECT_EQ(offerDlg.UpdateButton->text(), QStringLiteral("Aktualisieren"));
    EXPECT_EQ(offerDlg.label_4->geometry(), QRect(30, 288, 151, 51));
    EXPECT_EQ(download.CentralFrame->size(), QSize(490, 358));
    EXPECT_EQ(download.ThirdPageImageLabel->geometry(), QRect(10, 0, 161, 351));
    EXPECT_EQ(download.windowTitle(), QStringLiteral("Software-Update"));
}

TEST_F(UpdateDialogsTest, CancelDeletesTheVersionFile)
{
    ScopedSettings settings(ini(QStringLiteral("https://127.0.0.1:9/upd/"), QString()));
    update::QCheckUpdate::InitLocalUpdatePaths();
    const QString versionFile = update::updateState().LocalVersionFilePath;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(versionFile).path()));
    {
        QFile f(versionFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("10.0.0.4\n");
    }
    offer(true, false);
    QShowUpdate dlg(nullptr);
    dlg.show();
    dlg.CancelButton->click();
    EXPECT_FALSE(QFileInfo::exists(versionFile));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.downloadDialog(), nullptr);
}

// Update during a scan: the verified package is shown ready, nothing is
// started, the application does not quit and the scan goes on.
TEST_F(UpdateDialogsTest, UpdateDuringAScanEndsReadyAndNothingRuns)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray package = updatetest::packageBytes(200000, 77);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.deb", {200, package});
    ScopedSettings settings(ini(server.base(), QString()));
    offer(true, false);
    update::updateState().OfferedSha256 = updatetest::sha256Hex(package);
    GlobalAppInstance().scan.ScanInProgress = 1;

    QShowUpdate dlg(nullptr);
    dlg.show();
    dlg.UpdateButton->click();
    EXPECT_FALSE(dlg.isVisible());
    QDownloadApp* d = dlg.downloadDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->InfoLabel->text(), QStringLiteral("Please wait process will take few seconds or minutes "));
    ASSERT_TRUE(updatetest::waitUntil([d] { return d->download()->finished(); }));
    EXPECT_EQ(d->download()->state(), update::PackageDownload::State::Ready);
    EXPECT_TRUE(d->isVisible()) << "the dialog stays to say where the package is";
    EXPECT_FALSE(d->RestartLabel->isHidden());
    EXPECT_TRUE(d->RestartLabel->text().contains(d->download()->packagePath().toHtmlEscaped()));
    EXPECT_TRUE(d->RestartLabel->text().contains(QStringLiteral("apt install ./QuorvexMarluneforDataRecovery.deb")));
    EXPECT_TRUE(d->ExeDownLoadProgressBar->isHidden());
    QFile kept(d->download()->packagePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == package);

    // Open Folder hands the folder, not the package, to the desktop.
    ASSERT_FALSE(d->OkButton->isHidden());
    d->OkButton->click();
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(QFileInfo(d->download()->packagePath()).path()));

    QCoreApplication::processEvents();
    EXPECT_TRUE(launcher_->started.isEmpty());
    EXPECT_EQ(quits(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress, 1);
    GlobalAppInstance().scan.ScanInProgress = 0;
}

TEST_F(UpdateDialogsTest, FailedDownloadsBlankTheLabelsAndSayWhy)
{
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray package = updatetest::packageBytes(200000, 77);
    QByteArray changed = package;
    changed[5] = char(changed[5] ^ 0x40);
    server.routes.insert("/changed/QuorvexMarluneforDataRecovery.deb", {200, changed});
    updatetest::Route broken{200, package.left(1000)};
    broken.declaredLength = package.size();
    server.routes.insert("/broken/QuorvexMarluneforDataRecovery.deb", broken);
    const QByteArray hash = updatetest::sha256Hex(package);

    struct Case {
        const char* name;
        QString folder;
        QByteArray hash;
        const char* text;       // DownLoadProgressLabel afterwards
        QStringList messages;   // shown in a message box
    };
    const Case cases[] = {
        {"changed", QStringLiteral("/changed/"), hash, "The downloaded update could not be verified", {}},
        {"no hash", QStringLiteral("/changed/"), {}, "The downloaded update could not be verified", {}},
        {"404", QStringLiteral("/gone/"), hash, "Failed: X", {QStringLiteral("Failed: X")}},
        {"broken", QStringLiteral("/broken/"), hash, "Downloading under progress...", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->messages.clear();
        ScopedSettings settings(ini(server.base(c.folder), QString()));
        offer(true, false);
        update::updateState().OfferedSha256 = c.hash;
        QDownloadApp d(nullptr);
        d.show();
        ASSERT_TRUE(updatetest::waitUntil([&d] { return d.download()->finished(); }));
        EXPECT_EQ(d.DownLoadProgressLabel->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(d.InfoLabel->text(), QStringLiteral(" "));
        EXPECT_EQ(d.TimeElapsedLabel->text(), QStringLiteral(" "));
        EXPECT_TRUE(d.ExeDownLoadProgressBar->isHidden());
        EXPECT_TRUE(d.RestartLabel->isHidden());
        EXPECT_TRUE(d.OkButton->isHidden());
        EXPECT_FALSE(QFileInfo::exists(d.download()->packagePath()));
        EXPECT_EQ(presenter->messages, c.messages);
    }
    EXPECT_TRUE(launcher_->started.isEmpty());
}

TEST_F(UpdateDialogsTest, ProgressReachesTheLabels)
{
    ScopedSettings settings(ini(QStringLiteral("http://127.0.0.1:9/upd/"), QString()));
    QDownloadApp d(nullptr);
    const qint64 MB = 1024 * 1024;
    d.showProgress(3 * MB, 10 * MB, 2000);
    EXPECT_EQ(d.TimeElapsedLabel->text(), QStringLiteral("Time Elapsed: 2 sec (3.00 MB of  10.00 MB copied) "));
    EXPECT_EQ(d.TransferRateLabel->text(), QStringLiteral("Transfer Rate: 1536 KB/sec "));
    EXPECT_EQ(d.ExeDownLoadProgressBar->value(), 3 * MB);
    EXPECT_EQ(d.ExeDownLoadProgressBar->maximum(), 10 * MB);
    d.showProgress(3 * MB, 10 * MB, 4000);
    EXPECT_EQ(d.TransferRateLabel->text(), QStringLiteral("Transfer Rate: 768 KB/sec "));
    // Below a whole megabyte the rate keeps its last text.
    d.showProgress(MB / 2, 10 * MB, 9000);
    EXPECT_EQ(d.TransferRateLabel->text(), QStringLiteral("Transfer Rate: 768 KB/sec "));
    EXPECT_EQ(d.TimeElapsedLabel->text(), QStringLiteral("Time Elapsed: 9 sec (0.50 MB of  10.00 MB copied) "));
}

TEST_F(UpdateDialogsTest, Render)
{
    const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI") > 0 ? qEnvironmentVariableIntValue("QDR_RENDER_DPI")
                                                                        : 96;
    const float s = ui::applyScreenScale();
    ASSERT_FLOAT_EQ(s, float(dpi / 96.0));
    const QString dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1").arg(dpi);
    QDir().mkpath(dir);
    updatetest::HttpsServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray package = updatetest::packageBytes(200000, 77);
    server.routes.insert("/upd/QuorvexMarluneforDataRecovery.deb", {200, package});
    ScopedSettings settings(ini(server.base(), QStringLiteral("https://example.org/update")));
    for (ui::Language lang : testutil::kRenderLanguages) {
        setLanguage(lang);
        offer(true, true);
        update::updateState().OfferedSha256 = updatetest::sha256Hex(package);
        QShowUpdate offerDlg(nullptr);
        offerDlg.show();
        QCoreApplication::processEvents();
        const QString code = ui::languageCode(lang);
        ASSERT_TRUE(offerDlg.grab().save(dir + QStringLiteral("/update_offer_%1.png").arg(code)));

        QDownloadApp progress(nullptr);
        progress.show();
        ASSERT_TRUE(updatetest::waitUntil([&progress] { return progress.download()->finished(); }));
        QDownloadApp running(nullptr);
        running.show();
        running.showProgress(3 * 1024 * 1024 + 512 * 1024, 12 * 1024 * 1024, 2000);
        QCoreApplication::processEvents();
        ASSERT_TRUE(running.grab().save(dir + QStringLiteral("/update_download_%1.png").arg(code)));
        ASSERT_TRUE(updatetest::waitUntil([&running] { return running.download()->finished(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(progress.grab().save(dir + QStringLiteral("/update_ready_%1.png").arg(code)));
        for (QWidget* w : {static_cast<QWidget*>(offerDlg.UpdateButton), static_cast<QWidget*>(offerDlg.CancelButton)})
            EXPECT_TRUE(offerDlg.rect().contains(w->mapTo(&offerDlg, QPoint(w->width() - 1, w->height() - 1))));
    }
}

#include "update_dialogs_test.moc"
