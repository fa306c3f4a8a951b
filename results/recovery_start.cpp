// The results window's side of a recovery: the saving thread and its
// connections, the window's answers to the recovery start (Recover button and
// the file list's context menu, whose flow lives in RecoveryStart), and the
// relays that show a saving pass's progress and the busy dialog of list
// clean-up and scan-information saving.

#include "results/scan_results.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"
#include "widgets/message_dialogs.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>
#include <climits>
#include <cstdint>

// What the recovery start asks of the window.
class ScanResults::RecoveryStartWindow final : public results::RecoveryStartActions {
public:
    explicit RecoveryStartWindow(ScanResults& window) : w(window) {}

    bool workRunning() const override { return w.scanRunning() || w.savingBusy(); }
    std::uint64_t markedBytes() const override { return w.ViewMarkedBytes(); }
    std::uint32_t markedFiles() const override { return w.ViewMarkedFiles(); }
    QWidget* dialogParent() override { return &w; }
    bool runDestinationDialog(QSavingMainWindow* dialog) override { return w.runDestinationDialog(dialog); }
    void notice(const QString& heading, const QString& text, int lines) override
    {
        w.recoveryNotice(heading, text, lines);
    }
    qint64 freeBytes(const QString& folder) override { return w.freeBytesOf(folder); }
    void markRow(QTreeWidgetItem* row) override
    {
        row->setCheckState(0, Qt::Checked);
        w.CheckedRightTreeWidgetItem(row, 0);
    }
    std::vector<std::uint32_t> checkedIds() const override
    {
        std::vector<std::uint32_t> ids;
        if (!w.fileList)
            return ids;
        for (QTreeWidgetItemIterator it(w.fileList); *it; ++it) {
            const Qt::CheckState state = (*it)->checkState(0);
            if (state != Qt::Checked && state != Qt::PartiallyChecked)
                continue;
            bool ok = false;
            const std::uint32_t id = (*it)->text(2).toUInt(&ok);
            if (ok)
                ids.push_back(id);
        }
        return ids;
    }
    void submit(const SaveRequest& request, const QStringList& filterPatterns) override
    {
        w.savingThread->setSaveFilterPatterns(filterPatterns);
        if (w.RecoverButton)
            w.RecoverButton->setEnabled(false);
        w.savingThread->SetRequest(request);
    }

private:
    ScanResults& w;
};

void ScanResults::ConnectRecovery()
{
    connect(RecoverButton, &QPushButton::clicked, this, &ScanResults::OnRecover);
    if (recoverAction)
        connect(recoverAction, &QAction::triggered, this, &ScanResults::OnRecoverFilesOnRightClick);
    // The thread and the window's own connections are made once; the
    // widgets above may be built again.
    if (savingThread)
        return;
    savingThread = std::make_unique<QSavingFilesThread>(GlobalAppInstance());
    savingAnswers = new DialogSavingAnswers(this);
    savingThread->setQuestions(savingAnswers);
    recoveryStartActions = std::make_unique<RecoveryStartWindow>(*this);
    recoveryStart = std::make_unique<results::RecoveryStart>(GlobalAppInstance(), *recoveryStartActions);

    if (!runDestinationDialog)
        runDestinationDialog = [](QSavingMainWindow* d) { return d->exec() == QDialog::Accepted; };
    if (!recoveryNotice) {
        recoveryNotice = [](const QString& heading, const QString& text, int lines) {
            if (heading.isEmpty())
                ShowSmallMessage(text, lines);
            else
                ShowMediumMessage(heading, text);
        };
    }
    if (!freeBytesOf) {
        freeBytesOf = [](const QString& folder) -> qint64 {
            const QStorageInfo info(folder);
            return info.isValid() ? info.bytesAvailable() : 0;
        };
    }

    connect(this, &ScanResults::OnSave, this, &ScanResults::OnSaveFiles);

    QSavingFilesThread* t = savingThread.get();
    connect(t, &QSavingFilesThread::ProcessStart, this, &ScanResults::OnSavingProcessStart);
    connect(t, &QSavingFilesThread::ProcessFinish, this, &ScanResults::OnSavingProcessFinish);
    connect(t, &QSavingFilesThread::SetProgressRange, this, &ScanResults::onSavingSetProgressRange);
    connect(t, &QSavingFilesThread::StepPrgValue, this, &ScanResults::onSavingStepPrgValue);
    connect(t, &QSavingFilesThread::SetProgressMsg1, this, &ScanResults::onSavingSetProgressMsg1);
    connect(t, &QSavingFilesThread::SetProgressMsg2, this, &ScanResults::onSavingSetProgressMsg2);
    connect(t, &QSavingFilesThread::SetProgressMsg3, this, &ScanResults::onSavingSetProgressMsg3);
    connect(t, &QSavingFilesThread::StepPrgTemp, this, &ScanResults::onSavingStepPrgTemp);
    connect(t, &QSavingFilesThread::StepPrgTempVal, this, &ScanResults::OnStepPrgTempVal);
    connect(t, &QSavingFilesThread::SetProgressTemp, this, &ScanResults::onSavingSetProgressTemp);
    connect(t, &QSavingFilesThread::ShowHideProgressTemp, this, &ScanResults::onSavingShowHideProgressTemp);
    connect(t, &QSavingFilesThread::OnUncheckAllSelectedItem, this, &ScanResults::OnUncheckAllSelectedItems);
    connect(t, &QSavingFilesThread::SavingProgress, this, &ScanResults::OnSavingProgress);
    connect(t, &QSavingFilesThread::SavingFinished, this,
            [this](const SavingSummary& summary) { lastSavingSummary = summary; });
    // The pass waits in these two until the window has taken the saved entry
    // off its marks and boxes: the store's marks are not read and written by
    // both at once.
    connect(t, &QSavingFilesThread::CheckUncheckListAfterSave, this, &ScanResults::onCheckUNCHECKEDListAfterSave,
            Qt::BlockingQueuedConnection);
    connect(t, &QSavingFilesThread::CheckUncheckDirAfterSave, this, &ScanResults::onCheckUNCHECKEDDirAfterSave,
            Qt::BlockingQueuedConnection);
    connect(this, &ScanResults::SetCheckUNCHECKEDListAfterSave, this, &ScanResults::OnSetCheckUNCHECKEDListAfterSave);
    connect(this, &ScanResults::SetCheckUNCHECKEDDirAfterSave, this, &ScanResults::OnSetCheckUNCHECKEDDirAfterSave);
    connect(this, &ScanResults::CleanListStarted, this, &ScanResults::OnCleanListStarted, Qt::DirectConnection);
    connect(this, &ScanResults::CleanListProgress, this, &ScanResults::OnCleanListProgress, Qt::DirectConnection);
    connect(this, &ScanResults::CleanListFinished, this, &ScanResults::OnCleanListFinished, Qt::DirectConnection);
}

bool ScanResults::savingBusy() const
{
    return savingThread && (savingThread->isRunning() || GlobalAppInstance().scan.ScanInProgress);
}

void ScanResults::EndSavingPass()
{
    if (!savingPassRunning())
        return;
    GlobalAppInstance().scan.StopRequested = 1;
    // The pass may wait in a blocking report or question to this window:
    // nothing is answered any more. A call dropped unanswered lets the pass
    // go on with its default (a question: abort), and without connections
    // nothing blocks again.
    disconnect(savingThread.get(), nullptr, this, nullptr);
    while (!savingThread->wait(20)) {
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        if (savingAnswers)
            QCoreApplication::removePostedEvents(savingAnswers, QEvent::MetaCall);
    }
}

bool ScanResults::savingPassRunning() const
{
    return savingThread && savingThread->isRunning();
}

std::uint64_t ScanResults::ViewMarkedBytes() const
{
    switch (GlobalAppInstance().ui.ResultViewMode) {
    case 1: return treeMarkedBytes;
    case 2: return typeMarkedBytes;
    case 3: return deletedMarkedBytes;
    default: return 0;
    }
}

std::uint32_t ScanResults::ViewMarkedFiles() const
{
    switch (GlobalAppInstance().ui.ResultViewMode) {
    case 1: return treeMarkedFiles;
    case 2: return typeMarkedFiles;
    case 3: return deletedMarkedFiles;
    default: return 0;
    }
}

void ScanResults::OnRecover()
{
    StartRecovery(nullptr);
}

void ScanResults::OnSaveFiles()
{
    StartRecovery(nullptr);
}

void ScanResults::OnRecoverFilesOnRightClick()
{
    if (!fileList)
        return;
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(fileList); *it; ++it) {
        if ((*it)->isSelected()) {
            row = *it;
            break;
        }
    }
    if (!row)
        return;
    StartRecovery(row);
}

QString ScanResults::requestDestination()
{
    return recoveryStart->requestDestination();
}

void ScanResults::StartRecovery(QTreeWidgetItem* row)
{
    recoveryStart->start(row);
}

bool ScanResults::CheckDestinationVolume(const QString& destination, DriveListNode* source)
{
    return recoveryStart->checkDestinationVolume(destination, source);
}

bool ScanResults::GetValidDestinationAndFreeSpace(const QString& destination, DriveListNode* source,
                                                  qint64 required)
{
    return recoveryStart->destinationUsable(destination, source, required);
}

bool ScanResults::GetValidDestinationAndFreeSpaceforCDDVD(const QString& destination, qint64 required)
{
    return recoveryStart->opticalDestinationUsable(destination, required);
}

void ScanResults::onCheckStatusOfList()
{
    // The published values from a recount of the store's marks.
    GlobalApp& app = GlobalAppInstance();
    CountMarkedEntries();
    app.scan.MarkedFolderCount = countedMarkedFolders;
    app.scan.MarkedFileCount = countedMarkedFiles;
    app.scan.MarkedBytes = countedMarkedBytes;
}

// --- saving progress ----------------------------------------------------------

void ScanResults::OnSavingProcessStart()
{
    lastSavingSummary = {};
    savedRowById.clear();
    if (fileList) {
        for (int i = fileList->topLevelItemCount() - 1; i >= 0; --i)
            savedRowById[fileList->topLevelItem(i)->text(2).toUInt()] = i;
    }
    savingProgressDialog = new QSavingProgress(this);
    savingProgressDialog->prgMsg1->clear();
    savingProgressDialog->prgMsg2->clear();
    savingProgressDialog->prgMsg3->clear();
    savingProgressDialog->prgBarMain->reset();
    savingProgressDialog->prgBarTemp->reset();
    savingProgressDialog->stopBtn->setEnabled(true);
    savingProgressDialog->prgBarTemp->hide();
    savingProgressDialog->show();
}

void ScanResults::OnSavingProcessFinish()
{
    if (RecoverButton)
        RecoverButton->setEnabled(true);
    if (savingProgressDialog)
        savingProgressDialog->close();
    savedRowById.clear();
    // The pass has cleared the marks in the store; the boxes and counters
    // follow.
    ClearAllMarks();
    // Everything is unmarked now, saved or not: what failed is said here.
    const QStringList& failed = lastSavingSummary.failed;
    if (!failed.isEmpty()) {
        constexpr int kShown = 10;
        QString text = tr("These files and folders could not be saved completely:") + u'\n';
        text += failed.mid(0, kShown).join(u'\n');
        if (failed.size() > kShown)
            text += u'\n' + tr("and %1 more.").arg(failed.size() - kShown);
        recoveryNotice(tr("Saving Incomplete"), text, 0);
    }
}

void ScanResults::onCheckUNCHECKEDListAfterSave(const SavedItemRef& ref, int partial)
{
    Q_EMIT SetCheckUNCHECKEDListAfterSave(ref.id, partial);
}

void ScanResults::onCheckUNCHECKEDDirAfterSave(ulong id, int partial, uchar fsCode)
{
    Q_EMIT SetCheckUNCHECKEDDirAfterSave(id, partial, fsCode);
}

void ScanResults::onSavingSetProgressRange(ulong count)
{
    if (!savingProgressDialog)
        return;
    savingProgressDialog->prgBarMain->reset();
    savingProgressDialog->prgBarMain->setRange(0, int(std::min<ulong>(count, INT_MAX)));
}

void ScanResults::onSavingStepPrgValue()
{
    if (savingProgressDialog)
        savingProgressDialog->prgBarMain->setValue(savingProgressDialog->prgBarMain->value() + 1);
}

void ScanResults::onSavingSetProgressMsg1(const QString& text)
{
    if (savingProgressDialog)
        savingProgressDialog->prgMsg1->setPlainText(text);
}

void ScanResults::onSavingSetProgressMsg2(const QString& text)
{
    if (savingProgressDialog)
        QSavingProgress::setElidedLine(savingProgressDialog->prgMsg2, text);
}

void ScanResults::onSavingSetProgressMsg3(const QString& text)
{
    if (savingProgressDialog)
        QSavingProgress::setElidedLine(savingProgressDialog->prgMsg3, text);
}

void ScanResults::onSavingStepPrgTemp()
{
    if (savingProgressDialog)
        savingProgressDialog->prgBarTemp->setValue(savingProgressDialog->prgBarTemp->value() + 1);
}

void ScanResults::OnStepPrgTempVal(ulong step)
{
    if (savingProgressDialog)
        savingProgressDialog->prgBarTemp->setValue(
            int(std::min<ulong>(ulong(savingProgressDialog->prgBarTemp->value()) + step, INT_MAX)));
}

void ScanResults::onSavingSetProgressTemp(ulong range)
{
    if (!savingProgressDialog)
        return;
    savingProgressDialog->prgBarTemp->reset();
    savingProgressDialog->prgBarTemp->setRange(0, int(std::min<ulong>(range, INT_MAX)));
}

void ScanResults::onSavingShowHideProgressTemp(bool show)
{
    if (savingProgressDialog)
        savingProgressDialog->prgBarTemp->setVisible(show);
}

void ScanResults::OnUncheckAllSelectedItems(ulong count)
{
    if (!savingProgressDialog)
        return;
    savingProgressDialog->prgMsg3->setPlainText(tr("Updating list..."));
    savingProgressDialog->prgBarTemp->reset();
    savingProgressDialog->prgBarTemp->setMaximum(int(std::min<ulong>(count, INT_MAX)));
}

void ScanResults::OnSavingProgress(ulong value)
{
    if (savingProgressDialog)
        savingProgressDialog->prgBarTemp->setValue(int(std::min<ulong>(value, INT_MAX)));
}

// --- busy dialog ------------------------------------------------------------------

void ScanResults::OnSaveScanMaxProgressValue(ulong maximum)
{
    if (!progressDialog)
        return;
    progressDialog->progressBar->reset();
    progressDialog->progressBar->setMaximum(int(std::min<ulong>(maximum, INT_MAX)));
    progressDialog->InfoLabel->setText(tr("Saving scan information, Please wait..."));
    progressDialog->setWindowTitle(tr("Save Scan Information"));
    progressDialog->StartAnimation();
    progressDialog->show();
}

void ScanResults::OnSaveScanProgressValue(ulong value)
{
    if (progressDialog)
        progressDialog->progressBar->setValue(int(std::min<ulong>(value, INT_MAX)));
}

void ScanResults::OnCleanListStarted(ulong maximum)
{
    if (!progressDialog)
        return;
    progressDialog->progressBar->reset();
    progressDialog->progressBar->setMaximum(int(std::min<ulong>(maximum, INT_MAX)));
    progressDialog->InfoLabel->setText(tr("Cleaning temporary list, Please wait..."));
    progressDialog->setWindowTitle(tr("Cleaning List"));
    progressDialog->StartAnimation();
    progressDialog->show();
}

void ScanResults::OnCleanListProgress(ulong value)
{
    OnSaveScanProgressValue(value);
}

void ScanResults::OnCleanListFinished()
{
    if (!progressDialog)
        return;
    progressDialog->StopAnimation();
    progressDialog->hide();
}
