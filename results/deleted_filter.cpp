// The deleted list: the third result view, built once per scan the first
// time it is opened, behind the modal busy dialog. The build itself is
// results::DeletedListBuild (deleted_list_build.h); this is the window's side
// of it: what the build asks of the window, and the start and end of a build
// from the view switch.
#include "core/global_app.h"
#include "results/file_list.h"
#include "results/result_view_control.h"
#include "results/scan_results.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/wait_dialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// What the build asks of the window.
class ScanResults::DeletedListLink : public results::DeletedListBuild::Actions {
public:
    explicit DeletedListLink(ScanResults& w) : m_w(w) {}
    FoundEntryStore* store() override { return m_w.m_store.get(); }
    QTreeWidget* storedTreeView() override { return m_w.panes().storedTreeView(); }
    QTreeWidget* storedDeletedView() override { return m_w.panes().storedDeletedView(); }
    results::DeletedListBuild::Output output() override
    {
        return {&m_w.m_session.deletedFileCount, &m_w.m_session.deletedBytes, &m_w.m_session.deletedFolderIds};
    }
    void showStep(const QString& text) override
    {
        if (FileMask* mask = m_w.panes().deletedListMask())
            mask->SearchLabel->setText(text);
    }
    void showProgress(int maximum) override
    {
        if (QProgressBar* bar = this->bar()) {
            bar->reset();
            bar->show();
            bar->setMaximum(maximum);
        }
    }
    void setProgress(int value) override
    {
        if (QProgressBar* bar = this->bar())
            bar->setValue(value);
    }
    void hideProgress() override
    {
        if (QProgressBar* bar = this->bar()) {
            bar->reset();
            bar->hide();
        }
    }

private:
    QProgressBar* bar() const
    {
        FileMask* mask = m_w.panes().deletedListMask();
        return mask ? mask->progressBar : nullptr;
    }
    ScanResults& m_w;
};

void ScanResults::InstallDeletedListBuild()
{
    m_deletedLink = std::make_unique<DeletedListLink>(*this);
    m_deletedBuild = std::make_unique<results::DeletedListBuild>(GlobalAppInstance(), *m_deletedLink);
}

// ---------------------------------------------------------------------------
// A build from the view switch

void ScanResults::OnFilterStart()
{
    GlobalApp& app = GlobalAppInstance();
    const results::ResultPanes& panes = m_panes;
    if (!panes.leftTree() || !panes.storedTreeView() || !panes.storedDeletedView() || m_deletedBuild->running())
        return;
    if (m_marking->walkRunning()) {
        // A folder's marks are still being pushed down: the build reads the
        // stored tree after them.
        m_marking->afterWalk([this] { OnFilterStart(); });
        return;
    }
    resultViews().setViewButtons(3);
    app.ui.ResultViewMode = 3;
    FileMask* mask = m_panes.deletedListMaskOf(this);
    mask->setModal(true);
    mask->StartAnimation();
    mask->show();
    mask->SearchLabel->setText(tr("Creating fresh filter list..."));
    // The build runs in slices from the event loop; the modal dialog keeps
    // the user's input from the window meanwhile, and the window's own
    // controls refuse while the build runs.
    m_deletedBuild->start([this](bool found) { ShowBuiltDeletedList(found); });
}

void ScanResults::ShowBuiltDeletedList(bool found)
{
    GlobalApp& app = GlobalAppInstance();
    if (!m_panes.leftTree())
        return;
    if (found) {
        resultViews().restoreDeletedListView();
        if (QTreeWidgetItem* first = m_panes.leftTree()->topLevelItem(0)) {
            FillDeletedFileList(first->text(1).toUInt());
            UpdateHeaderCheckBox();
            first->setExpanded(true);
        }
    } else {
        if (m_panes.fileList())
            filelist::DiscardRows(m_panes.fileList());
        resultViews().clearVisibleTree();
        if (m_panes.statusLabel())
            m_panes.statusLabel()->setText(QString());
    }
    if (FileMask* mask = m_panes.deletedListMask()) {
        mask->StopAnimation();
        mask->close();
    }

    int n = 0;
    for (QTreeWidgetItemIterator it(m_panes.leftTree()); *it; ++it)
        ++n;
    if (n == 0 && m_panes.noDeletedDataLabel())
        m_panes.noDeletedDataLabel()->show();
    if (m_session.deletedFileCount != 0) {
        // The folder count of the scan, as every view states it.
        app.ui.ViewTexts[UiState::DeletedFoundText] =
            results::ResultViews::foundSummaryText(m_session.deletedFileCount, resultViews().scanFolderCount(), m_session.deletedBytes);
        resultViews().loadViewCounters(static_cast<std::uint32_t>(resultViews().scanFolderCount()));
        UpdateStatusText();
    }
}
