// Leaving and closing the results window (window_leaving.h).
#include "results/window_leaving.h"

#include "results/scan_results.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "platform/history_ring.h"
#include "platform/settings_store.h"
#include "found/found_entry_store.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/wait_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTextCursor>
#include <QTextEdit>
#include <QAction>
#include <QPointer>

namespace {

// The three ways a window is left, by what it shows.
enum LeavingCase {
    kLossWarning = 1,   // an optical or RAID source: its result cannot be saved
    kLeaveAtOnce = 2,   // a loaded scan, a scan read from scan information, or nothing found
    kOfferSave = 3,     // a scan whose result can be saved
};

bool busyWithLists(const GlobalApp& app)
{
    return app.scan.PreviewInProgress || app.scan.ListFillInProgress || app.scan.ListLoadInProgress;
}

// The settings file of the window geometry, beside the user store.
QString geometrySettingsFile()
{
    const QFileInfo user(platform::settings().paths().userStoreFile);
    return user.dir().filePath(QStringLiteral("QuorvexZandrelGeometrySettings.ini"));
}

QString text(const char* source)
{
    return QCoreApplication::translate("ScanResults", source);
}

} // namespace

namespace results {

WindowLeaving::WindowLeaving(ScanResults& window) : m_window(window), m_deferredClose(&window) {}

void WindowLeaving::endApplicationNow()
{
    GlobalAppInstance().ReleaseOnClose(GlobalApp::KeepResultWindow);
    QCoreApplication::exit(0);
}

void WindowLeaving::reloadDriveListNow()
{
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
}

// ---------------------------------------------------------------------------
// Questions

void WindowLeaving::ask(Question question, std::function<void(Answer)> answered)
{
    auto* dlg = new ExtendedMessageDlg(&m_window);
    QPushButton* highlighted = nullptr;
    dlg->ProceedButton->hide();
    dlg->CancelButton->setVisible(question == Question::SaveScan);
    switch (question) {
    case Question::SaveScan:
        writeMessage(dlg->textEdit, text("Save Scan Information?"),
                     text("Click Yes if you wish to resume recovery at a later stage."), 1);
        highlighted = dlg->YesButton;
        break;
    case Question::LossWarning:
        writeMessage(dlg->textEdit, text("Scan result will be lost if you move away from this page."),
                     text("Are you sure to close this screen?"), 1);
        highlighted = dlg->YesButton;
        break;
    case Question::CloseApplication: {
        writeMessage(dlg->textEdit, QString(), text("Do you want to close Quorvex Data Recovery ?"), 2);
        QTextCursor cursor(dlg->textEdit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        break;
    }
    }
    for (QPushButton* b : {dlg->YesButton, dlg->NoButton, dlg->CancelButton}) {
        b->setChecked(false);
        b->setStyleSheet(ui::buttonStyleSheet(b == highlighted ? QStringLiteral("img_MediumButtonActive.png")
                                                               : QStringLiteral("img_MediumButton.png")));
    }
    dlg->YesButton->show();
    dlg->NoButton->show();
    const std::function<bool(ExtendedMessageDlg*)>& runQuestion = m_window.seams().runQuestion;
    const bool inCall = static_cast<bool>(runQuestion);
    askQuestion(dlg, runQuestion, [this, dlg, inCall, answered = std::move(answered)](bool accepted) {
        Answer answer = Answer::None;
        const std::pair<QPushButton*, Answer> buttons[] = {
            {dlg->YesButton, Answer::Yes}, {dlg->NoButton, Answer::No},
            {dlg->CancelButton, Answer::Cancel}};
        for (const auto& [button, meaning] : buttons) {
            if (accepted && !button->isHidden() && button->isChecked()) {
                answer = meaning;
                break;
            }
        }
        if (inCall) {
            answered(answer);
            return;
        }
        // From the event loop, once the question has gone: what follows may
        // open the save-file dialog or end the program.
        QTimer::singleShot(0, &m_window, [answered, answer] { answered(answer); });
    });
}

// ---------------------------------------------------------------------------
// Back and Home

namespace {

int leavingCaseOf(const GlobalApp& app, const FoundEntryStore& store, bool resultSession)
{
    if (app.drives.OpticalSource != 0 || app.raid.RaidSourceActive)
        return kLossWarning;
    // Nothing found: no entry at all, or none but the result's own root.
    const bool nothingFound =
        store.size() == 0 || (app.scan.FoundFileCount.load() == 0 && app.scan.FoundFolderCount.load() == 0);
    if (resultSession || app.scan.ScanFromScanInfo || nothingFound)
        return kLeaveAtOnce;
    return kOfferSave;
}

} // namespace

void WindowLeaving::leaveBy(bool home)
{
    GlobalApp& app = GlobalAppInstance();
    if (app.scan.ScanInProgress || m_window.scanRunning() || busyWithLists(app))
        return;
    QSettings geometry(geometrySettingsFile(), QSettings::IniFormat);
    geometry.setValue(QStringLiteral("geometry"), m_window.saveGeometry());

    const int leavingCase = leavingCaseOf(app, *m_window.session().store, m_window.session().resultSessionFlag);
    if (leavingCase == kLeaveAtOnce) {
        leave(home, leavingCase);
        return;
    }
    const bool offerSave = leavingCase == kOfferSave;
    ask(offerSave ? Question::SaveScan : Question::LossWarning,
                       [this, home, leavingCase, offerSave](Answer answer) {
                           if (offerSave && answer == Answer::Yes) {
                               // The save's end leaves (scanInfoSaveEnded).
                               startSaveScanInfo(home ? 2 : 1);
                               return;
                           }
                           // Otherwise only No to the save and Yes to the warning leave.
                           if (answer == (offerSave ? Answer::No : Answer::Yes))
                               leave(home, leavingCase);
                       });
}

void WindowLeaving::leave(bool home, int leavingCase)
{
    GlobalApp& app = GlobalAppInstance();
    m_window.ReleaseScanEngines();

    // Back to the live devices and no current drive after a source that the
    // sector entry point read in a mode of its own.
    auto refreshAndForget = [&] {
        refreshDriveList();
        app.drives.ImageSourceActive = 0;
        app.raid.RaidSourceActive = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
    };
    const bool session = m_window.session().resultSessionFlag;
    switch (leavingCase) {
    case kLeaveAtOnce:
        if (app.drives.ImageSourceActive || session)
            refreshAndForget();
        break;
    case kLossWarning:
        // Back keeps the RAID source for the page it returns to.
        if (home && app.raid.RaidSourceActive)
            refreshAndForget();
        break;
    default:
        if (home && app.drives.ImageSourceActive)
            refreshAndForget();
        break;
    }

    m_window.windowFrame().toolBarToggleButton()->setChecked(false);
    m_window.OnFlatMenuClicked();
    app.scan.ScanInfoPending = 0;
    m_window.selectedPreview().deleteTempFiles();
    m_window.hide();

    if (home) {
        if (QObject* homePage = app.pages.MainWindowPage.object()) {
            QMetaObject::invokeMethod(homePage, "ForHomePage");
            QMetaObject::invokeMethod(homePage, "OnThisPage");
        }
        return;
    }
    // A window showing a loaded scan goes back to the resume page, which is
    // the only page it is connected to, whatever the source flags say.
    if (session)
        Q_EMIT m_window.OnGoResultBack();
    else
        Q_EMIT m_window.OnGoBack();
}

// ---------------------------------------------------------------------------
// Closing

void WindowLeaving::closeEvent(QCloseEvent* event)
{
    // The window stays unless the answers end the program; answers that
    // come after this returned close the window again.
    if (m_deferredClose.passes(event)) {
        m_window.seams().endApplication();
        return;
    }
    GlobalApp& app = GlobalAppInstance();
    if (busyWithLists(app))
        return;
    const std::function<void()> quit = m_deferredClose.confirmation(event, [this] { m_window.seams().endApplication(); });
    if (app.scan.SaveScanState == 2) {
        offerLabConsultationAndQuit(quit);
    } else if (app.scan.ScanInProgress || m_window.scanRunning()) {
        // Closing stops the scan first, after the same question as Stop; the
        // window closes again when the worker has ended (ShowRootChild).
        m_window.scanControl().view().askStop([this](int answer) {
            if (answer != 1)
                return;
            GlobalApp& app = GlobalAppInstance();
            if (m_window.scanRunning()) {
                m_window.scanControl().closeAfterRun = true;
                app.scan.StopRequested = 1;
            } else if (!app.scan.ScanInProgress) {
                // The scan ended while the question was open.
                QTimer::singleShot(0, &m_window, [this] { m_window.close(); });
            }
        });
    } else {
        const int leavingCase = leavingCaseOf(app, *m_window.session().store, m_window.session().resultSessionFlag);
        const Question question = leavingCase == kOfferSave     ? Question::SaveScan
                                         : leavingCase == kLossWarning ? Question::LossWarning
                                                                       : Question::CloseApplication;
        ask(question, [this, question, quit](Answer answer) {
            if (question == Question::SaveScan && answer == Answer::Yes) {
                GlobalAppInstance().scan.SaveScanState = 1;
                // The window stays whether or not the save starts; a
                // completed save closes it again.
                startSaveScanInfo(0);
                return;
            }
            // No to the save, Yes to the others; a question left without an
            // answer keeps the window open.
            if (answer != (question == Question::SaveScan ? Answer::No : Answer::Yes))
                return;
            closeCleanUp();
            offerLabConsultationAndQuit(quit);
        });
    }
    m_deferredClose.settle();
}

void WindowLeaving::closeCleanUp()
{
    GlobalApp& app = GlobalAppInstance();
    m_window.ReleaseScanEngines();
    m_window.selectedPreview().deleteTempFiles();
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
}

void WindowLeaving::offerLabConsultationAndQuit(std::function<void()> quit)
{
    // Without the offer (or after it ended with Close) the program ends;
    // an offer left another way keeps the window open.
    ui::openLabConsultation(&m_window, ui::LabConsultCaller::Results,
                            [window = QPointer<ScanResults>(&m_window), quit = std::move(quit)](bool goOn) {
                                if (window && goOn)
                                    quit();
                            });
}

// ---------------------------------------------------------------------------
// Scan information

bool WindowLeaving::startSaveScanInfo(int followUp)
{
    if (!m_window.scanInfoLink())
        m_window.setScanInfoLink(std::make_shared<NoScanInfoLink>());
    return m_window.scanInfoLink()->startSave(m_window, followUp);
}

void WindowLeaving::scanInfoSaveEnded(int followUp, bool completed)
{
    GlobalApp& app = GlobalAppInstance();
    switch (followUp) {
    case 0:
        // A save that did not complete keeps the window and its result; the
        // next close asks again.
        if (!completed) {
            app.scan.SaveScanState = 0;
            break;
        }
        app.scan.SaveScanState = 2;
        closeCleanUp();
        m_window.close();
        break;
    case 1:
    case 2:
        if (completed)
            leave(followUp == 2, kOfferSave);
        break;
    default:
        break;
    }
}

void WindowLeaving::rememberScanInfoFile(const QString& path)
{
    platform::RememberInHistoryRing(QStringLiteral("SaveScanInformation"), QStringLiteral("SaveScanInformationCount"),
                                    path);
}

void WindowLeaving::startLoadScanInfo(const QString& path)
{
    GlobalApp& app = GlobalAppInstance();
    m_window.windowFrame().saveScanAction()->setEnabled(false);
    m_window.UpdateSaveScanButtonIcon();
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 1;
    m_window.session().resultSessionFlag = true;
    QLabel* lookingIn = m_window.progressPanel().lookingInValue();
    const QFontMetrics fm(lookingIn->font());
    if (lookingIn->width() >= fm.horizontalAdvance(path)) {
        lookingIn->setText(path);
    } else {
        lookingIn->setToolTip(path);
        lookingIn->setText(fm.elidedText(path, Qt::ElideRight, lookingIn->width()));
    }
    app.scan.ScanTimer = QTime::currentTime();
    if (!m_window.scanInfoLink())
        m_window.setScanInfoLink(std::make_shared<NoScanInfoLink>());
    m_window.scanInfoLink()->startLoad(m_window, path);
}

// ---------------------------------------------------------------------------
// Drive list

void WindowLeaving::refreshDriveList()
{
    GlobalApp& app = GlobalAppInstance();
    ProgressDlg* dlg = m_window.progressPanel().progressDialog();
    if (dlg) {
        dlg->progressBar->reset();
        dlg->progressBar->setMaximum(3);
        dlg->InfoLabel->setText(text("Refreshing drive list, Please wait..."));
        dlg->setWindowTitle(text("Refreshing"));
        dlg->StartAnimation();
        dlg->show();
        dlg->progressBar->setValue(1);
    }
    app.raid.RaidSourceActive = 0;
    app.drives.ImageSourceActive = 0;
    if (dlg)
        dlg->progressBar->setValue(2);
    m_window.seams().reloadDriveList();
    if (dlg) {
        dlg->progressBar->setValue(3);
        dlg->StopAnimation();
        dlg->hide();
    }
}

} // namespace results
