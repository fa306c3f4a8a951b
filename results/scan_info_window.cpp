/*
 * Takes a save of scan information from the request through the file chooser, the path checks and
 * the replace question to the worker, and turns the worker's end signals into notices and the
 * window's next step. A save passes through startSave, saveTo and beginSave. Both dialogs may
 * answer after the call that opened them has returned, so a returned false can also mean "not
 * yet". A load goes straight to the same worker. The followUp number travels with a save and comes
 * back with its end signal, where 3 is finished here and the others are handed to the window's
 * leaving part.
 */
#include "results/scan_info_window.h"

#include "core/global_app.h"
#include "core/startup_language.h"
#include "platform/settings_store.h"
#include "results/player_window.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "scaninfo/scan_info_worker.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace results {

namespace {

// Looks the text up in the "ScanInfoWindowLink" translation context; without a translation Qt
// returns the source text itself.
QString trLink(const char* text)
{
    return QCoreApplication::translate("ScanInfoWindowLink", text);
}

// True as soon as one language flag is non-zero. With all flags at 0 the chooser opened by askPath
// may be the platform's native one.
bool anyLanguageFlag(const GlobalApp& app)
{
    const auto& flags = app.ui.UiLanguage;
    return std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
}

} // namespace

ScanInfoWindowLink::ScanInfoWindowLink(ScanResults& window)
    : m_window(window), m_worker(std::make_unique<ThreadForSavingScanInfo>(GlobalAppInstance().store.FoundEntries))
{
    // Signals that only update the display go straight to the window's slots. The three ends of a
    // save come to this object, which has to notify the user and decide what follows.
    ThreadForSavingScanInfo* w = m_worker.get();
    ScanResults* win = &window;
    QObject::connect(w, &ThreadForSavingScanInfo::SaveScanMaxProgressValue, win,
                     &ScanResults::OnSaveScanMaxProgressValue);
    QObject::connect(w, &ThreadForSavingScanInfo::SaveScanProgressValue, win, &ScanResults::OnSaveScanProgressValue);
    QObject::connect(w, &ThreadForSavingScanInfo::SetMaxProgressValue, win, &ScanResults::SetMaxProgress_NTFS);
    QObject::connect(w, &ThreadForSavingScanInfo::SetProgressValue, win,
                     &ScanResults::SetSearchFoldersProgress_NTFS);
    QObject::connect(w, &ThreadForSavingScanInfo::ScanFileStatus, win, &ScanResults::OnScanFileStatus);
    // This class is no QObject, so the worker itself is the context of the three end handlers.
    // They run in the thread the worker object belongs to, and the connections end with the
    // worker, which this object owns, so the captured `this` stays valid.
    QObject::connect(w, &ThreadForSavingScanInfo::AbortProcess, w,
                     [this](uint followUp) { OnAbortProcess_SaveScan(followUp); });
    QObject::connect(w, &ThreadForSavingScanInfo::CompleteProcess, w,
                     [this](uint followUp) { OnCompleteProcess_SaveScan(followUp); });
    QObject::connect(w, &ThreadForSavingScanInfo::SaveFailed, w,
                     [this](uint followUp, const QString& reason) { OnSaveScanFailed(followUp, reason); });
    QObject::connect(w, &ThreadForSavingScanInfo::ProcessInfo, win, &ScanResults::ProcessInfo);
    QObject::connect(w, &ThreadForSavingScanInfo::SetStatusMsg, win, &ScanResults::SetStatusMsg_NTFS);
    QObject::connect(w, &ThreadForSavingScanInfo::HideMacFileSysWidget, win, &ScanResults::OnHideMacFileSysWidget);
    QObject::connect(w, &ThreadForSavingScanInfo::ShowRootChildItems, win, &ScanResults::ShowRootChild);
    // The window is the context object here, so the connection ends with it and `win` is not used
    // after that. The signal's second argument is not needed for the preview.
    QObject::connect(w, &ThreadForSavingScanInfo::HFS_PLUSRunningPreview, win,
                     [win](const FoundEntrySnapshot& entry, const QString&) {
                         win->previewPane().requestHfsPlusPreview(entry);
                     });

    // A load reports like a scan: the window counts it as a run, its Stop
    // reaches it, and the window waits for it before it goes.
    ScanControl& control = window.scanControl();
    // The worker is busy during a save too. The Mode test keeps a save from counting as a scan
    // run.
    control.otherRunBusy = [w] { return w->busy() && w->Mode == ThreadForSavingScanInfo::kLoad; };
    control.waitForOtherRun = [w] { w->waitForRun(); };

    // The chooser must not ask about overwriting: saveTo may still append ".DAT", so only the
    // finished name can be checked, and askReplace does that.
    askPath = [this](const QString& defaultPath, std::function<void(const QString&)> chosen) {
        const GlobalApp& app = GlobalAppInstance();
        QFileDialog::Options options = QFileDialog::DontConfirmOverwrite;
        if (anyLanguageFlag(app))
            options |= QFileDialog::DontUseNativeDialog;
        // At most one chooser is open: a new request deletes the earlier one. The QPointer is null
        // once the dialog has gone, and deleting null does nothing.
        delete m_pathDialog;
        m_pathDialog = ui::askSaveFileName(&m_window, trLink("SaveScanInformation"), defaultPath,
                                           QStringLiteral("(*.DAT)"), options, std::move(chosen));
    };
    askReplace = [this](const QString& path, std::function<void(bool replace)> answered) {
        auto* dlg = new ExtendedMessageDlg(&m_window);
        writeMessage(dlg->textEdit, trLink("The file already exists."),
                     trLink("Do you want to replace %1?").arg(QFileInfo(path).fileName()), 1);
        askYesNo(dlg, m_window.seams().runQuestion, std::move(answered));
    };
    notice = [this](const QString& text) { m_window.seams().showNotice(text); };
}

ScanInfoWindowLink::~ScanInfoWindowLink()
{
    // A file chooser still open answers no one.
    delete m_pathDialog;
    // Both functions hold the worker's plain pointer, so they are cleared before the worker is
    // deleted; otherwise ScanControl could still call into it.
    ScanControl& control = m_window.scanControl();
    control.otherRunBusy = nullptr;
    control.waitForOtherRun = nullptr;
    // The worker's destructor waits for a run under way.
    m_worker.reset();
}

QString ScanInfoWindowLink::DefaultScanInfoName(const QDateTime& now)
{
    // Day and month names in the program's language.
    const QLocale locale = languageLocale();
    QString name = trLink("Saved Scan") + QStringLiteral(" ,") + locale.toString(now.date(), QStringLiteral("ddd MMM d yyyy")) +
                   QLatin1Char(' ') + now.time().toString(QStringLiteral("hh:mm:ss"));
    // Runs over the whole name, translated words included: a time of 14:07:09 becomes 14-07-09.
    // Windows allows no ":" in a file name, and a "/" would be taken as a folder separator once
    // the name is joined to the desktop path.
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    name.remove(QLatin1Char('/'));
    name.remove(QChar(0));
    return name;
}

bool ScanInfoWindowLink::startSave(ScanResults& window, int followUp)
{
    // Refused before the chooser opens, so the user does not pick a name for nothing. saveTo tests
    // again because the chooser can stay open for long.
    if (m_worker->busy()) {
        notice(trLink("Scan information is being saved or loaded. Please wait."));
        return false;
    }
    if (PlayerWindow* player = window.previewPane().player())
        player->CloseMedia();
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        desktop = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString defaultPath = desktop + QLatin1Char('/') + DefaultScanInfoName(QDateTime::currentDateTime());
    // The save starts once a file is chosen; a chooser answering in the call
    // (tests) starts it before this returns.
    auto started = std::make_shared<bool>(false);
    // The window may go while the chooser is open, hence the QPointer. The flag is shared because
    // the answer can arrive after this function has returned; it is then set but no longer read.
    askPath(defaultPath, [this, owner = QPointer<ScanResults>(&window), followUp, started](const QString& chosen) {
        if (owner)
            *started = saveTo(*owner, chosen, followUp);
    });
    return *started;
}

bool ScanInfoWindowLink::saveTo(ScanResults& window, QString path, int followUp)
{
    GlobalApp& app = GlobalAppInstance();
    if (path.isEmpty())
        return false;
    // A load may have been started while the chooser was open.
    if (m_worker->busy()) {
        notice(trLink("Scan information is being saved or loaded. Please wait."));
        return false;
    }
    // The comparison is case-sensitive: "a.DAT" stays, "a" becomes "a.DAT" and "a.dat" becomes
    // "a.dat.DAT". It comes before the length and existence checks, which must see the final name.
    if (!path.endsWith(QLatin1String(".DAT")))
        path += QLatin1String(".DAT");
    path = QFileInfo(path).absoluteFilePath();
    // The file's folder must not be on the scanned volume.
    if (!window.recoveryStart().checkDestinationVolume(QFileInfo(path).absolutePath(), app.drives.CurrentDrive))
        return false;
    // The length is counted in UTF-16 units of the absolute path, suffix included. The longest
    // path accepted has kPathUnits - 1 of them.
    if (path.size() >= ThreadForSavingScanInfo::kPathUnits) {
        notice(trLink("The path is too long for a scan information file: %1").arg(path));
        return false;
    }
    const QFileInfo existing(path);
    // exists() follows a symbolic link and is false when the target is missing, so the link is
    // tested separately and also leads to the question. Without either, the save starts with
    // replace false, as nobody was asked.
    if (!existing.exists() && !existing.isSymLink())
        return beginSave(path, followUp, false);
    // The save starts once the user has agreed to replace the file.
    auto started = std::make_shared<bool>(false);
    askReplace(path, [this, path, followUp, started](bool replace) {
        if (replace)
            *started = beginSave(path, followUp, true);
    });
    return *started;
}

bool ScanInfoWindowLink::beginSave(const QString& path, int followUp, bool replace)
{
    // Remembered before the request, so the path is kept even when the worker then refuses.
    m_window.leaving().rememberScanInfoFile(path);
    QString error;
    if (!m_worker->SetRequest(path, ThreadForSavingScanInfo::kSave, static_cast<std::uint32_t>(followUp), replace,
                              &error)) {
        notice(error);
        return false;
    }
    return true;
}

// The window argument is not used: the worker serves the window given to the constructor. Unlike a
// save, a refusal shows no notice here; the caller learns of it from the false.
bool ScanInfoWindowLink::startLoad(ScanResults&, const QString& path)
{
    return m_worker->SetRequest(path, ThreadForSavingScanInfo::kLoad, 0);
}

// Each end of a save calls this before its notice, so the progress dialog is gone when the message
// appears. There may be no dialog.
void ScanInfoWindowLink::hideSaveProgress()
{
    if (ProgressDlg* dlg = m_window.progressPanel().progressDialog()) {
        dlg->StopAnimation();
        dlg->hide();
    }
}

void ScanInfoWindowLink::OnCompleteProcess_SaveScan(uint followUp)
{
    hideSaveProgress();
    // Only a completed save stores its path in the settings; the aborted and failed ends leave the
    // value alone.
    platform::settings().setProductValue(QStringLiteral("ScanPath"), m_worker->Path);
    notice(QStringLiteral("\n\n") + trLink("Scan information is saved successfully."));
    // The window stays open: its result is now saved, so the save action is switched off. For 0, 1
    // and 2 the leaving part goes on, told by true that it may.
    if (followUp == 3) {
        if (m_window.windowFrame().saveScanAction())
            m_window.windowFrame().saveScanAction()->setEnabled(false);
        m_window.UpdateSaveScanButtonIcon();
        return;
    }
    m_window.leaving().scanInfoSaveEnded(static_cast<int>(followUp), true);
}

void ScanInfoWindowLink::OnAbortProcess_SaveScan(uint followUp)
{
    // The file is whole: only the running save was asked to stop.
    hideSaveProgress();
    notice(trLink("Scan information saving aborted."));
    // Staying after an abort leaves the save action enabled, so the user can save again. Otherwise
    // the window leaves just as after a completed save.
    if (followUp == 3) {
        if (m_window.windowFrame().saveScanAction())
            m_window.windowFrame().saveScanAction()->setEnabled(true);
        m_window.UpdateSaveScanButtonIcon();
        return;
    }
    m_window.leaving().scanInfoSaveEnded(static_cast<int>(followUp), true);
}

void ScanInfoWindowLink::OnSaveScanFailed(uint followUp, const QString& reason)
{
    // Nothing is released: the result stays for another try.
    hideSaveProgress();
    notice(trLink("Scan information could not be saved.") + QLatin1Char('\n') + reason);
    // Done for every followUp, 3 included, and the leaving part is told false in each case.
    if (m_window.windowFrame().saveScanAction())
        m_window.windowFrame().saveScanAction()->setEnabled(true);
    m_window.UpdateSaveScanButtonIcon();
    m_window.leaving().scanInfoSaveEnded(static_cast<int>(followUp), false);
}

// The link keeps a reference to the window, and its destructor calls the window's scanControl().
// It must therefore be released while that control still exists.
void InstallScanInfoLink(ScanResults& window)
{
    window.setScanInfoLink(std::make_shared<ScanInfoWindowLink>(window));
}

} // namespace results
