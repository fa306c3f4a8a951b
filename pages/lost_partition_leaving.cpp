// The lost-partition page's lost-volume files (saving the found volumes,
// loading a saved search, the ring of saved files) and the ways out of the
// page: Back, Home and closing, each offering to save unsaved found volumes
// first, and the drive-list rebuild on the way out.
#include "pages/lost_partition_page.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/startup_language.h"
#include "engines/registry/engine_table.h"
#include "lostpartition/lost_volume_file.h"
#include "pages/main_window.h"
#include "platform/history_ring.h"
#include "widgets/file_dialogs.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace {

std::size_t foundVolumes(const DriveList* list)
{
    std::size_t count = 0;
    if (list)
        list->forEach([&](const DriveListNode& n) { count += lostvolume::isLostVolumeKind(n.kind) ? 1 : 0; });
    return count;
}

bool holdsImageNode(const DriveList* list)
{
    bool image = false;
    if (list)
        list->forEach([&](const DriveListNode& n) { image = image || n.kind == kImageFixedDisk || n.kind == kImageRemovableDisk; });
    return image;
}

bool anyUiLanguage()
{
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
    return std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
}

// A row is shown for every loaded volume but a deep-search volume whose
// engine row lists it only with its folders' clusters and that came
// without them.
bool loadedVolumeHasRow(const DriveListNode& node)
{
    if (node.kind == kLostVolumeQuick || node.kind == kImageLostVolumeQuick)
        return true;
    const VolumeRecord& v = *node.volume;
    const engines::EngineRow* row = engines::rowForFsCode(v.fsCode);
    return (row && row->lostVolumeListedAlone) || !v.extraList.empty();
}

} // namespace

// ---------------------------------------------------------------------------
// Lost-volume files

SearchLostPartition::SaveOutcome SearchLostPartition::SaveLostVolumeScan(int followUp,
                                                                         std::function<void(SaveOutcome)> done)
{
    QString proposed = tr("Lost Volumes Scan Information") + QStringLiteral(" (") + QDate::currentDate().toString() +
                       QLatin1Char(' ') + QTime::currentTime().toString() + QLatin1Char(')');
    proposed.replace(QLatin1Char(':'), QLatin1Char('-'));
    // The outcome once the file is chosen; a chooser answering in the call
    // (tests) gives it before this returns.
    auto decided = std::make_shared<std::optional<SaveOutcome>>();
    auto chosen = [page = QPointer<SearchLostPartition>(this), followUp, done, decided](const QString& path) {
        if (!page)
            return;
        page->saveLostVolumeScanTo(path, followUp, [done, decided](SaveOutcome outcome) {
            *decided = outcome;
            if (done)
                done(outcome);
        });
    };
    if (askSaveFileName) {
        askSaveFileName(proposed, std::move(chosen));
    } else {
        // The file is checked for replacement after the chooser.
        QFileDialog::Options options = QFileDialog::DontConfirmOverwrite;
        if (anyUiLanguage())
            options |= QFileDialog::DontUseNativeDialog;
        ui::askSaveFileName(this, tr("Quorvex Data Recovery Scan"), proposed, QString(), options, std::move(chosen));
    }
    return decided->value_or(SaveOutcome::Asking);
}

void SearchLostPartition::saveLostVolumeScanTo(const QString& path, int followUp,
                                               const std::function<void(SaveOutcome)>& done)
{
    if (path.isEmpty()) {
        done(SaveOutcome::Cancelled);
        return;
    }
    // A search or a drive-list rebuild begun while the chooser was open
    // changes the volumes a file would hold: nothing is written.
    if (busy()) {
        done(SaveOutcome::NotSaved);
        return;
    }
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isFile()) {
            notify(tr("Lost Volumes Scan Information could not be saved.") + QStringLiteral("\n") +
                   tr("%1 exists and is not a file.").arg(path));
            done(SaveOutcome::NotSaved);
            return;
        }
        auto* dlg = new ExtendedMessageDlg(this);
        dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        writeMessage(dlg->textEdit, tr("%1 already exists.").arg(path), tr("Do you want to replace it?"), 1);
        // The file is written once the user said Yes; a runner answers at once.
        askYesNo(dlg, runQuestion, [page = QPointer<SearchLostPartition>(this), path, followUp, done](bool yes) {
            if (page)
                done(yes ? page->writeLostVolumeScan(path, followUp) : SaveOutcome::NotSaved);
        });
        return;
    }
    done(writeLostVolumeScan(path, followUp));
}

SearchLostPartition::SaveOutcome SearchLostPartition::writeLostVolumeScan(const QString& path, int followUp)
{
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> list = app.drives.list ? app.drives.list : std::make_shared<DriveList>();
    // The search's unreadable ranges are kept with the volumes.
    const scaninfo::ScanInfoWriteResult bytes =
        lostvolume::encodeLostVolumeFile(*list, QDateTime::currentDateTime(), languageLocale(), m_unreadable.get());
    const QString failure = bytes.ok() ? lostvolume::writeLostVolumeFile(path, bytes.bytes) : bytes.error;
    if (!failure.isEmpty()) {
        // Nothing counts as saved; the page keeps its found volumes.
        notify(tr("Lost Volumes Scan Information could not be saved.") + QStringLiteral("\n") + path +
               QStringLiteral(": ") + failure);
        return SaveOutcome::NotSaved;
    }

    app.scan.LostPartitionScanSaved = 1;
    SaveLostVolumeHistory(path);
    if (followUp != 4)
        RemoveFoundVolumeNodes();
    if (SaveScanAction)
        SaveScanAction->setEnabled(false);
    UpdateScanFileButtons();
    notify(tr("Lost Volumes Scan Information is saved successfully."));
    if (followUp == 2) {
        closePage();
        Q_EMIT OnGoBack();
    }
    return SaveOutcome::Saved;
}

bool SearchLostPartition::LoadLostVolumeScan(const QString& path)
{
    GlobalApp& app = GlobalAppInstance();
    if (SaveScanAction)
        SaveScanAction->setEnabled(false);
    UpdateScanFileButtons();
    lostvolume::LostVolumeReadResult read = lostvolume::readLostVolumeFile(path);
    if (!read.file) {
        // The volumes shown so far stay.
        notify(tr("The file is not a readable Lost Volumes Scan Information file.") + QStringLiteral("\n") + path +
               QStringLiteral(": ") + read.error);
        return false;
    }

    // A new list without the volumes of a file loaded earlier, installed
    // whole: whoever holds the old one keeps it.
    const std::shared_ptr<DriveList> current = app.drives.list ? app.drives.list : std::make_shared<DriveList>();
    auto next = std::make_shared<DriveList>();
    std::set<std::uint16_t> usedIds;
    current->forEach([&](const DriveListNode& n) {
        if (lostvolume::isLostVolumeKind(n.kind) && (n.flags & 0x0F) != 0)
            return;
        DriveListNode& to = next->append(n.kind, n.id);
        to = n;
        to.next = nullptr;
        usedIds.insert(n.id);
    });
    next->NextDriveNumber = current->NextDriveNumber;
    next->ImageWalkLastId = current->ImageWalkLastId;
    next->DriveListTail = current->DriveListTail ? next->findById(current->DriveListTail->id) : nullptr;
    app.scan.LostPartitionResultsLoaded = 1;

    const scaninfo::ScanInfoSourceBlock& source = read.file->source;
    ShowHistorySource(source.SourceName, source.NodeType, QString::fromLocal8Bit(source.Label));

    std::vector<DriveListNode*> withRows;
    for (DriveListNode& loaded : read.file->volumes) {
        // Rows find their node by id: a stored id that the list already
        // uses gets a fresh one.
        std::uint16_t id = loaded.id;
        for (int tries = 0; usedIds.count(id) != 0 && tries <= 0xFFFF; ++tries)
            id = next->takeNextDriveNumber();
        if (!usedIds.insert(id).second)
            break;   // every id is taken: no further volume can be listed
        if (id >= next->NextDriveNumber && id < 0xFFFF)
            next->NextDriveNumber = static_cast<std::uint16_t>(id + 1);
        DriveListNode& to = next->append(loaded.kind, id);
        to = std::move(loaded);
        to.id = id;
        to.next = nullptr;
        if (loadedVolumeHasRow(to))
            withRows.push_back(&to);
    }
    app.drives.list = next;
    if (app.drives.CurrentDrive && app.drives.currentDriveList == current) {
        DriveListNode* again = lostvolume::isLostVolumeKind(app.drives.CurrentDrive->kind)
                                   ? nullptr
                                   : next->findById(app.drives.CurrentDrive->id);
        app.drives.setCurrentDrive(again ? next : nullptr, again);
    }
    for (DriveListNode* node : withRows)
        AddHistoryVolumeRow(node);
    app.scan.LostPartitionScanSaved = 1;
    // What the saved search could not read, said as after the search.
    m_unreadable = std::make_shared<UnreadableRanges>(read.file->unreadable);
    reportUnreadable();
    return true;
}

void SearchLostPartition::SaveLostVolumeHistory(const QString& path)
{
    platform::RememberInHistoryRing(QStringLiteral("LostVolumeSaveScan"), QStringLiteral("LostVolumeSaveScanCount"),
                                    path);
}

void SearchLostPartition::notify(const QString& text)
{
    if (showNotice)
        showNotice(text);
    else
        ShowSmallMessage(text, 1);
}

// ---------------------------------------------------------------------------
// Leaving the page

bool SearchLostPartition::hasUnsavedResults() const
{
    return GlobalAppInstance().scan.LostPartitionScanSaved == 0 && foundVolumes(GlobalAppInstance().drives.list.get()) > 0;
}

void SearchLostPartition::askSaveQuestion(std::function<void(SaveAnswer)> answered)
{
    auto* dlg = new ExtendedMessageDlg(this);
    dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    writeMessage(dlg->textEdit, tr("Save Scan Information for Lost Volumes?"),
                 tr("Click Yes if you wish to resume recovery at a later stage."), 1);
    dlg->ProceedButton->hide();
    const bool withSet = !ui::imageSetFolder().isEmpty();
    for (QPushButton* b : {dlg->YesButton, dlg->NoButton, dlg->CancelButton}) {
        b->show();
        b->setChecked(false);
        b->setStyleSheet(withSet ? ui::buttonStyleSheet(b == dlg->YesButton ? QStringLiteral("img_MediumButtonActive.png")
                                                                           : QStringLiteral("img_MediumButton.png"))
                                 : QString());
    }
    askLeavingQuestion(dlg, std::move(answered));
}

void SearchLostPartition::askCloseQuestion(std::function<void(SaveAnswer)> answered)
{
    auto* dlg = new ExtendedMessageDlg(this);
    dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    writeMessage(dlg->textEdit, QString(), tr("Do you want to close Quorvex Data Recovery ?"), 2);
    QTextCursor cursor(dlg->textEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    dlg->ProceedButton->hide();
    dlg->CancelButton->hide();
    dlg->CancelButton->setChecked(false);
    const bool withSet = !ui::imageSetFolder().isEmpty();
    for (QPushButton* b : {dlg->YesButton, dlg->NoButton}) {
        b->show();
        b->setChecked(false);
        b->setStyleSheet(withSet ? ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")) : QString());
    }
    askLeavingQuestion(dlg, std::move(answered));
}

void SearchLostPartition::askLeavingQuestion(ExtendedMessageDlg* dlg, std::function<void(SaveAnswer)> answered)
{
    const auto answerOf = [](const ExtendedMessageDlg* d, bool accepted) {
        if (!accepted)
            return SaveAnswer::None;
        if (d->YesButton->isChecked())
            return SaveAnswer::Yes;
        if (d->NoButton->isChecked())
            return SaveAnswer::No;
        return d->CancelButton->isChecked() ? SaveAnswer::Cancel : SaveAnswer::None;
    };
    if (runQuestion) {
        const SaveAnswer answer = answerOf(dlg, runQuestion(dlg));
        delete dlg;
        answered(answer);
        return;
    }
    openModal(dlg, [this, dlg, answerOf, answered = std::move(answered)](int result) {
        // Answered from the event loop, once the question has gone: what
        // follows may open the save-file dialog or end the program.
        QMetaObject::invokeMethod(
            this, [answered, answer = answerOf(dlg, result == QDialog::Accepted)] { answered(answer); },
            Qt::QueuedConnection);
    });
}

void SearchLostPartition::closePage()
{
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    GlobalAppInstance().scan.LostPartitionResultsLoaded = 0;
    hide();
}

void SearchLostPartition::showHome()
{
    if (MainWindow* home = GlobalAppInstance().pages.MainWindowInstance) {
        home->show();
        home->ResetFlatMenu();
    }
}

void SearchLostPartition::plainBack()
{
    RemoveFoundVolumeNodes();
    closePage();
    Q_EMIT OnGoBack();
}

void SearchLostPartition::plainHome()
{
    RemoveFoundVolumeNodes();
    closePage();
    showHome();
}

void SearchLostPartition::OnBack()
{
    if (busy())
        return;
    const GlobalApp& app = GlobalAppInstance();
    if (app.scan.LostPartitionScanSaved && app.scan.LostPartitionResultsLoaded) {
        // Results of a file: back to the resume page over the live devices.
        leaveWithRefresh(LeaveTo::ResumePage);
        return;
    }
    if (!hasUnsavedResults()) {
        plainBack();
        return;
    }
    askSaveQuestion([this](SaveAnswer answer) {
        switch (answer) {
        case SaveAnswer::Yes:
            // A written file takes the page back; otherwise it stays.
            (void)SaveLostVolumeScan(2);
            break;
        case SaveAnswer::No: plainBack(); break;
        case SaveAnswer::Cancel:
        case SaveAnswer::None: break;
        }
    });
}

void SearchLostPartition::OnHome()
{
    if (busy())
        return;
    const GlobalApp& app = GlobalAppInstance();
    const bool image = holdsImageNode(app.drives.list.get());
    if (app.scan.LostPartitionScanSaved && app.scan.LostPartitionResultsLoaded) {
        ReturnHomeWithRefresh();
        return;
    }
    const auto leave = [this, image] {
        if (image)
            ReturnHomeWithRefresh();
        else
            plainHome();
    };
    if (!hasUnsavedResults()) {
        leave();
        return;
    }
    askSaveQuestion([this, leave](SaveAnswer answer) {
        switch (answer) {
        case SaveAnswer::Yes:
            // A file that could not be written keeps the page and its
            // volumes; a cancelled file dialog leaves without saving.
            (void)SaveLostVolumeScan(3, [leave](SaveOutcome outcome) {
                if (outcome != SaveOutcome::NotSaved)
                    leave();
            });
            break;
        case SaveAnswer::No: leave(); break;
        case SaveAnswer::Cancel:
        case SaveAnswer::None: break;
        }
    });
}

void SearchLostPartition::ReturnHomeWithRefresh()
{
    leaveWithRefresh(LeaveTo::Home);
}

void SearchLostPartition::leaveWithRefresh(LeaveTo to)
{
    RemoveFoundVolumeNodes();
    if (!waitDialog)
        waitDialog = new ProgressDlg(this);
    waitDialog->setWindowModality(Qt::ApplicationModal);
    waitDialog->ShowSteps(tr("Refreshing drive list, Please wait..."), tr("Refreshing"), 3);
    // The list is built on the page's loader thread and installed here, on
    // the GUI thread, as a whole (OnDriveRefreshingEnd finishes leaving).
    m_leaveAfterRefresh = to;
    m_refreshing = true;
    setLeavingControlsEnabled(false);
    ReloadDriveList(driveListLoader);
}

void SearchLostPartition::finishLeaving()
{
    const LeaveTo to = m_leaveAfterRefresh;
    m_leaveAfterRefresh = LeaveTo::Nowhere;
    if (waitDialog) {
        waitDialog->progressBar->setValue(3);
        waitDialog->StopAnimation();
        waitDialog->hide();
    }
    setLeavingControlsEnabled(true);
    if (!driveListLoader.refreshPending())
        m_refreshing = false;
    closePage();
    if (to == LeaveTo::ResumePage)
        Q_EMIT OnGoResumeBack();
    else
        showHome();
}

void SearchLostPartition::closeEvent(QCloseEvent* event)
{
    // The page stays unless the answers end the program (endByClose): while
    // the questions are open the close is refused, and a later decision
    // hides the page itself. No close while a search runs or the list is
    // rebuilt.
    event->ignore();
    if (busy())
        return;
    m_closeEvent = event;
    if (!hasUnsavedResults()) {
        askCloseQuestion([this](SaveAnswer answer) {
            if (answer == SaveAnswer::Yes)
                closingStep();
        });
    } else {
        askSaveQuestion([this](SaveAnswer answer) {
            switch (answer) {
            case SaveAnswer::Yes:
                // A file that could not be written keeps the program open.
                (void)SaveLostVolumeScan(1, [this](SaveOutcome outcome) {
                    if (outcome != SaveOutcome::NotSaved)
                        closingStep();
                });
                break;
            case SaveAnswer::No:
                RemoveFoundVolumeNodes();
                FlatMenuButton->setChecked(false);
                OnFlatMenuClicked();
                GlobalAppInstance().scan.LostPartitionResultsLoaded = 0;
                closingStep();
                break;
            case SaveAnswer::Cancel:
            case SaveAnswer::None: break;
            }
        });
    }
    m_closeEvent = nullptr;
}

void SearchLostPartition::closingStep()
{
    // With the consultation offer the program ends only when the dialog
    // ends with its Close button; otherwise the page stays.
    ui::openLabConsultation(this, ui::LabConsultCaller::Page, [page = QPointer<SearchLostPartition>(this)](bool goOn) {
        if (page && goOn)
            page->endByClose();
    });
}

void SearchLostPartition::endByClose()
{
    if (m_closeEvent)
        m_closeEvent->accept();
    else
        hide();
    if (endProgram) {
        endProgram();
        return;
    }
    GlobalAppInstance().ReleaseOnClose(m_spec.releaseKeep);
    QCoreApplication::exit(0);
}
