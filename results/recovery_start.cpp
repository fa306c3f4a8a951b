// The results window's side of a recovery: the window's answers to the
// recovery start (Recover button and the file list's context menu; the flow,
// the saving thread and its reports live in results::RecoveryStart), and the
// busy dialog of list clean-up and scan-information saving.

#include "results/scan_results.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "platform/free_space.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"
#include "widgets/message_dialogs.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>
#include <climits>
#include <cstdint>

// What the recovery start asks of the window.
class ScanResults::RecoveryStartWindow final : public results::RecoveryStartActions {
public:
    // Holds only a reference, so the window has to outlive this object.
    explicit RecoveryStartWindow(ScanResults& window) : w(window) {}

    bool workRunning() const override { return w.scanRunning() || w.recoveryStart().busy(); }
    // Of the view GlobalApp's ResultViewMode names (0 for any other mode).
    std::uint64_t markedBytes() const override
    {
        return w.session().markedBytes(GlobalAppInstance().ui.ResultViewMode);
    }
    // Uses the same view mode as markedBytes, so that count and size describe the same marks.
    std::uint32_t markedFiles() const override
    {
        return w.session().markedFiles(GlobalAppInstance().ui.ResultViewMode);
    }
    QWidget* dialogParent() override { return &w; }
    void openDestinationDialog(QSavingMainWindow* dialog, std::function<void(bool accepted)> closed) override
    {
        // With this seam set, the answer arrives before the call returns and the dialog is deleted
        // here. Otherwise openModal gets the dialog and the answer comes through its callback.
        if (const auto& run = w.seams().runDestinationDialog) {
            // `closed` may destroy the dialog itself; the QPointer is then null and the delete
            // below does nothing.
            const QPointer<QSavingMainWindow> answered(dialog);
            closed(run(dialog));
            delete answered.data();
            return;
        }
        // Any result other than Accepted counts as a refusal.
        openModal(dialog, [closed = std::move(closed)](int result) { closed(result == QDialog::Accepted); });
    }
    void notice(const QString& heading, const QString& text, int lines) override
    {
        // ConnectRecovery fills in this seam and freeBytesOf when they are not set, so it has to
        // run before a recovery starts.
        w.seams().recoveryNotice(heading, text, lines);
    }
    qint64 freeBytes(const QString& folder) override { return w.seams().freeBytesOf(folder); }
    void markRow(QTreeWidgetItem* row) override
    {
        // The box is ticked first and then reported to the marking as a click on column 0, so the
        // marking finds the row already in its new state.
        row->setCheckState(0, Qt::Checked);
        w.marking().rowClicked(row, 0);
    }
    // Walks the whole tree, nested rows included, and takes partly checked rows too. Rows whose
    // column 2 holds no number are skipped: checked rows with "17", "" and "42" give 17 and 42.
    std::vector<std::uint32_t> checkedIds() const override
    {
        std::vector<std::uint32_t> ids;
        if (!w.panes().fileList())
            return ids;
        for (QTreeWidgetItemIterator it(w.panes().fileList()); *it; ++it) {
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
    // Takes the top-level rows only, in list order and whatever their check state. Nothing is
    // skipped here: a row without a number in column 2 gives 0, so the result has one id per row.
    std::vector<std::uint32_t> listedIds() const override
    {
        std::vector<std::uint32_t> ids;
        const QTreeWidget* list = w.panes().fileList();
        if (!list)
            return ids;
        ids.reserve(static_cast<std::size_t>(list->topLevelItemCount()));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            ids.push_back(list->topLevelItem(i)->text(2).toUInt());
        return ids;
    }
    void setRecoveryRunning(bool running) override
    {
        // The pass reads through the engines: a preview's copy ends first.
        if (running)
            w.selectedPreview().extraction().stopCopy();
        if (w.RecoverButton())
            w.RecoverButton()->setEnabled(!running);
    }
    void clearMarks() override { w.ClearAllMarks(); }

private:
    ScanResults& w;
};

// Callers get the window's answers only through the interface; the class itself is defined in this
// file.
std::unique_ptr<results::RecoveryStartActions> ScanResults::RecoveryStartActionsFor(ScanResults& window)
{
    return std::make_unique<RecoveryStartWindow>(window);
}

void ScanResults::ConnectRecovery()
{
    // The button hands over no row, while the context menu goes through
    // OnRecoverFilesOnRightClick, which passes the selected one.
    connect(m_panes.recoverButton(), &QPushButton::clicked, this, [this] { m_recoveryStart->start(nullptr); });
    if (m_panes.recoverAction())
        connect(m_panes.recoverAction(), &QAction::triggered, this, &ScanResults::OnRecoverFilesOnRightClick);
    // The window's own connections are made once; the widgets above may be
    // built again.
    if (m_savingAnswers)
        return;
    // This pointer also marks the connections below as made. Making them again would run each slot
    // twice per signal.
    m_savingAnswers = new DialogSavingAnswers(this);
    m_recoveryStart->setQuestions(m_savingAnswers);

    // A seam that was set beforehand is kept. In the default, an empty heading gives the small
    // message with `lines`; with a heading the medium one is shown and `lines` is not used.
    if (!m_seams.recoveryNotice) {
        m_seams.recoveryNotice = [](const QString& heading, const QString& text, int lines) {
            if (heading.isEmpty())
                ShowSmallMessage(text, lines);
            else
                ShowMediumMessage(heading, text);
        };
    }
    if (!m_seams.freeBytesOf) {
        m_seams.freeBytesOf = [](const QString& folder) { return platform::availableBytes(folder); };
    }

    // Emitting OnSave starts a recovery just as the Recover button does.
    connect(this, &ScanResults::OnSave, this, [this] { m_recoveryStart->start(nullptr); });
    // A saved entry reaches the marking slots while the pass waits.
    connect(m_recoveryStart.get(), &results::RecoveryStart::entrySaved, this,
            &ScanResults::SetCheckUNCHECKEDListAfterSave);
    connect(m_recoveryStart.get(), &results::RecoveryStart::folderSaved, this,
            &ScanResults::SetCheckUNCHECKEDDirAfterSave);
    // RecoveryStart's signals are passed on as the window's own, and these two lines lead those to
    // the slots that do the work.
    connect(this, &ScanResults::SetCheckUNCHECKEDListAfterSave, this, &ScanResults::OnSetCheckUNCHECKEDListAfterSave);
    connect(this, &ScanResults::SetCheckUNCHECKEDDirAfterSave, this, &ScanResults::OnSetCheckUNCHECKEDDirAfterSave);
    // Direct, so that the busy dialog is updated inside the emit, without waiting for the event
    // loop. The slots touch widgets, so these signals must be emitted on the GUI thread.
    connect(this, &ScanResults::CleanListStarted, this, &ScanResults::OnCleanListStarted, Qt::DirectConnection);
    connect(this, &ScanResults::CleanListProgress, this, &ScanResults::OnCleanListProgress, Qt::DirectConnection);
    connect(this, &ScanResults::CleanListFinished, this, &ScanResults::OnCleanListFinished, Qt::DirectConnection);
}

// The first selected row in tree order counts: with the third and fifth rows selected, the third
// is passed on. Without a selection no recovery starts.
void ScanResults::OnRecoverFilesOnRightClick()
{
    if (!m_panes.fileList())
        return;
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(m_panes.fileList()); *it; ++it) {
        if ((*it)->isSelected()) {
            row = *it;
            break;
        }
    }
    if (!row)
        return;
    m_recoveryStart->start(row);
}

void ScanResults::onCheckStatusOfList()
{
    // The published values from a recount of the store's marks.
    GlobalApp& app = GlobalAppInstance();
    // Has to come first: it refreshes the session's counts that the next lines copy.
    CountMarkedEntries();
    app.scan.MarkedFolderCount = m_session.countedMarkedFolders;
    app.scan.MarkedFileCount = m_session.countedMarkedFiles;
    app.scan.MarkedBytes = m_session.countedMarkedBytes;
}

// --- busy dialog ------------------------------------------------------------------

void ScanResults::OnSaveScanMaxProgressValue(ulong maximum)
{
    ProgressDlg* dlg = m_progressPanel.progressDialog();
    if (!dlg)
        return;
    // The same dialog serves saving and list clean-up, so the bar, text and title of the last use
    // are replaced before it is shown.
    dlg->progressBar->reset();
    // The bar takes an int, so larger numbers are cut to INT_MAX: 3,000,000,000 becomes
    // 2,147,483,647.
    dlg->progressBar->setMaximum(int(std::min<ulong>(maximum, INT_MAX)));
    dlg->InfoLabel->setText(tr("Saving scan information, Please wait..."));
    dlg->setWindowTitle(tr("Save Scan Information"));
    dlg->StartAnimation();
    dlg->show();
}

// Values are cut like the maximum. With a maximum of 3,000,000,000 the bar is therefore full from
// 2,147,483,647 on and never gets a negative value.
void ScanResults::OnSaveScanProgressValue(ulong value)
{
    if (ProgressDlg* dlg = m_progressPanel.progressDialog())
        dlg->progressBar->setValue(int(std::min<ulong>(value, INT_MAX)));
}

void ScanResults::OnCleanListStarted(ulong maximum)
{
    ProgressDlg* dlg = m_progressPanel.progressDialog();
    if (!dlg)
        return;
    dlg->progressBar->reset();
    dlg->progressBar->setMaximum(int(std::min<ulong>(maximum, INT_MAX)));
    dlg->InfoLabel->setText(tr("Cleaning temporary list, Please wait..."));
    dlg->setWindowTitle(tr("Cleaning List"));
    dlg->StartAnimation();
    dlg->show();
}

void ScanResults::OnCleanListProgress(ulong value)
{
    // Both tasks drive the same bar, so the cut to int is shared as well.
    OnSaveScanProgressValue(value);
}

void ScanResults::OnCleanListFinished()
{
    ProgressDlg* dlg = m_progressPanel.progressDialog();
    if (!dlg)
        return;
    // Ends the animation OnCleanListStarted began. The dialog is only hidden, so the next task can
    // use it again.
    dlg->StopAnimation();
    dlg->hide();
}
