// Leaving the results window by Back and Home, closing it, and what serves
// those ways out: the offer to save the scan information, the warning that
// a result that cannot be saved is lost, the consultation offer before the
// program ends, the drive-list refresh after an image or RAID source, the
// history of saved scan-information files and the start of loading one.
//
// Every way out is refused while a list is filled, a preview is extracted or
// a list is loaded; Back and Home also while a scan runs, and closing during
// a scan shows the running notice and is refused.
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

} // namespace

void ScanResults::EndApplicationNow()
{
    GlobalAppInstance().ReleaseOnClose(GlobalApp::KeepResultWindow);
    QCoreApplication::exit(0);
}

void ScanResults::ReloadDriveListNow()
{
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
}

// ---------------------------------------------------------------------------
// Questions

void ScanResults::AskLeavingQuestion(LeavingQuestion question, std::function<void(LeavingAnswer)> answered)
{
    auto* dlg = new ExtendedMessageDlg(this);
    QPushButton* highlighted = nullptr;
    dlg->ProceedButton->hide();
    dlg->CancelButton->setVisible(question == LeavingQuestion::SaveScan);
    switch (question) {
    case LeavingQuestion::SaveScan:
        writeMessage(dlg->textEdit, tr("Save Scan Information?"),
                     tr("Click Yes if you wish to resume recovery at a later stage."), 1);
        highlighted = dlg->YesButton;
        break;
    case LeavingQuestion::LossWarning:
        writeMessage(dlg->textEdit, tr("Scan result will be lost if you move away from this page."),
                     tr("Are you sure to close this screen?"), 1);
        highlighted = dlg->YesButton;
        break;
    case LeavingQuestion::CloseApplication: {
        writeMessage(dlg->textEdit, QString(), tr("Do you want to close Quorvex Data Recovery ?"), 2);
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
    const bool inCall = static_cast<bool>(m_seams.runQuestion);
    askQuestion(dlg, m_seams.runQuestion, [this, dlg, inCall, answered = std::move(answered)](bool accepted) {
        LeavingAnswer answer = LeavingAnswer::None;
        const std::pair<QPushButton*, LeavingAnswer> buttons[] = {
            {dlg->YesButton, LeavingAnswer::Yes}, {dlg->NoButton, LeavingAnswer::No},
            {dlg->CancelButton, LeavingAnswer::Cancel}};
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
        QTimer::singleShot(0, this, [answered, answer] { answered(answer); });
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

void ScanResults::OnBack()
{
    LeaveBy(false);
}

void ScanResults::OnHome()
{
    LeaveBy(true);
}

void ScanResults::LeaveBy(bool home)
{
    GlobalApp& app = GlobalAppInstance();
    if (app.scan.ScanInProgress || scanRunning() || busyWithLists(app))
        return;
    QSettings geometry(geometrySettingsFile(), QSettings::IniFormat);
    geometry.setValue(QStringLiteral("geometry"), saveGeometry());

    const int leavingCase = leavingCaseOf(app, *m_store, m_session.resultSessionFlag);
    if (leavingCase == kLeaveAtOnce) {
        Leave(home, leavingCase);
        return;
    }
    const bool offerSave = leavingCase == kOfferSave;
    AskLeavingQuestion(offerSave ? LeavingQuestion::SaveScan : LeavingQuestion::LossWarning,
                       [this, home, leavingCase, offerSave](LeavingAnswer answer) {
                           if (offerSave && answer == LeavingAnswer::Yes) {
                               // The save's end leaves (OnScanInfoSaveEnded).
                               StartSaveScanInfo(home ? 2 : 1);
                               return;
                           }
                           // Otherwise only No to the save and Yes to the warning leave.
                           if (answer == (offerSave ? LeavingAnswer::No : LeavingAnswer::Yes))
                               Leave(home, leavingCase);
                       });
}

void ScanResults::Leave(bool home, int leavingCase)
{
    GlobalApp& app = GlobalAppInstance();
    ReleaseScanEngines();

    // Back to the live devices and no current drive after a source that the
    // sector entry point read in a mode of its own.
    auto refreshAndForget = [&] {
        RefreshDriveList();
        app.drives.ImageSourceActive = 0;
        app.raid.RaidSourceActive = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
    };
    const bool session = m_session.resultSessionFlag;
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

    m_windowFrame.toolBarToggleButton()->setChecked(false);
    OnFlatMenuClicked();
    app.scan.ScanInfoPending = 0;
    DeletePreviewTempFiles();
    hide();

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
        Q_EMIT OnGoResultBack();
    else
        Q_EMIT OnGoBack();
}

// ---------------------------------------------------------------------------
// Closing

void ScanResults::closeEvent(QCloseEvent* event)
{
    // The window stays unless the answers end the program; answers that
    // come after this returned close the window again.
    if (m_deferredClose.passes(event)) {
        m_seams.endApplication();
        return;
    }
    GlobalApp& app = GlobalAppInstance();
    if (busyWithLists(app))
        return;
    const std::function<void()> quit = m_deferredClose.confirmation(event, [this] { m_seams.endApplication(); });
    if (app.scan.SaveScanState == 2) {
        OfferLabConsultationAndQuit(quit);
    } else if (app.scan.ScanInProgress || scanRunning()) {
        // Closing stops the scan first, after the same question as Stop; the
        // window closes again when the worker has ended (ShowRootChild).
        m_scanControl->view().askStop([this](int answer) {
            if (answer != 1)
                return;
            GlobalApp& app = GlobalAppInstance();
            if (scanRunning()) {
                m_scanControl->closeAfterRun = true;
                app.scan.StopRequested = 1;
            } else if (!app.scan.ScanInProgress) {
                // The scan ended while the question was open.
                QTimer::singleShot(0, this, [this] { close(); });
            }
        });
    } else {
        const int leavingCase = leavingCaseOf(app, *m_store, m_session.resultSessionFlag);
        const LeavingQuestion question = leavingCase == kOfferSave     ? LeavingQuestion::SaveScan
                                         : leavingCase == kLossWarning ? LeavingQuestion::LossWarning
                                                                       : LeavingQuestion::CloseApplication;
        AskLeavingQuestion(question, [this, question, quit](LeavingAnswer answer) {
            if (question == LeavingQuestion::SaveScan && answer == LeavingAnswer::Yes) {
                GlobalAppInstance().scan.SaveScanState = 1;
                // The window stays whether or not the save starts; a
                // completed save closes it again.
                StartSaveScanInfo(0);
                return;
            }
            // No to the save, Yes to the others; a question left without an
            // answer keeps the window open.
            if (answer != (question == LeavingQuestion::SaveScan ? LeavingAnswer::No : LeavingAnswer::Yes))
                return;
            CloseCleanUp();
            OfferLabConsultationAndQuit(quit);
        });
    }
    m_deferredClose.settle();
}

void ScanResults::CloseCleanUp()
{
    GlobalApp& app = GlobalAppInstance();
    ReleaseScanEngines();
    DeletePreviewTempFiles();
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
}

void ScanResults::OfferLabConsultationAndQuit(std::function<void()> quit)
{
    // Without the offer (or after it ended with Close) the program ends;
    // an offer left another way keeps the window open.
    ui::openLabConsultation(this, ui::LabConsultCaller::Results,
                            [window = QPointer<ScanResults>(this), quit = std::move(quit)](bool goOn) {
                                if (window && goOn)
                                    quit();
                            });
}

// ---------------------------------------------------------------------------
// Scan information

bool ScanResults::StartSaveScanInfo(int followUp)
{
    if (!m_scanInfoLink)
        m_scanInfoLink = std::make_shared<NoScanInfoLink>();
    return m_scanInfoLink->startSave(*this, followUp);
}

void ScanResults::OnScanInfoSaveEnded(int followUp, bool completed)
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
        CloseCleanUp();
        close();
        break;
    case 1:
    case 2:
        if (completed)
            Leave(followUp == 2, kOfferSave);
        break;
    default:
        break;
    }
}

void ScanResults::RememberScanInfoFile(QString path)
{
    platform::RememberInHistoryRing(QStringLiteral("SaveScanInformation"), QStringLiteral("SaveScanInformationCount"),
                                    path);
}

void ScanResults::StartLoadScanInfo(QString path)
{
    GlobalApp& app = GlobalAppInstance();
    m_windowFrame.saveScanAction()->setEnabled(false);
    UpdateSaveScanButtonIcon();
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 1;
    m_session.resultSessionFlag = true;
    QLabel* lookingIn = m_progressPanel.lookingInValue();
    const QFontMetrics fm(lookingIn->font());
    if (lookingIn->width() >= fm.horizontalAdvance(path)) {
        lookingIn->setText(path);
    } else {
        lookingIn->setToolTip(path);
        lookingIn->setText(fm.elidedText(path, Qt::ElideRight, lookingIn->width()));
    }
    app.scan.ScanTimer = QTime::currentTime();
    if (!m_scanInfoLink)
        m_scanInfoLink = std::make_shared<NoScanInfoLink>();
    m_scanInfoLink->startLoad(*this, path);
}

// ---------------------------------------------------------------------------
// Drive list

void ScanResults::RefreshDriveList()
{
    GlobalApp& app = GlobalAppInstance();
    ProgressDlg* dlg = m_progressPanel.progressDialog();
    if (dlg) {
        dlg->progressBar->reset();
        dlg->progressBar->setMaximum(3);
        dlg->InfoLabel->setText(tr("Refreshing drive list, Please wait..."));
        dlg->setWindowTitle(tr("Refreshing"));
        dlg->StartAnimation();
        dlg->show();
        dlg->progressBar->setValue(1);
    }
    app.raid.RaidSourceActive = 0;
    app.drives.ImageSourceActive = 0;
    if (dlg)
        dlg->progressBar->setValue(2);
    m_seams.reloadDriveList();
    if (dlg) {
        dlg->progressBar->setValue(3);
        dlg->StopAnimation();
        dlg->hide();
    }
}
