// Marking in the results window: the window's side of results::Marking
// (marking_control.h). It has the file list's header check box built, connects
// the boxes of both trees to the marking and answers what the marking and
// the search box's find engine ask of the window; the members the window
// keeps under their own names pass their work on to the marking.
#include "core/global_app.h"
#include "results/marking_control.h"
#include "results/scan_results.h"
#include "results/search_box.h"
#include "widgets/custom_header.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

// What the trees' key handlers ask of the window.
class MarkingActions : public QObject, public ResultViewActions {
public:
    explicit MarkingActions(ScanResults* w) : QObject(w), m_window(w) {}
    void ShowSelectedFolderContents() override { m_window->resultViews().showSelectedFolderContents(); }
    void ToggleSelectedFileMark() override { m_window->marking().toggleSelectedFileMark(); }
    // The file list's context menu: recovery of the selected row.
    QList<QAction*> fileActions() const override
    {
        if (m_window->panes().recoverAction())
            return {m_window->panes().recoverAction()};
        return {};
    }
    QTreeWidget* fileList() const override { return m_window->panes().fileList(); }

private:
    ScanResults* m_window;
};

} // namespace

// What the marking asks of the window.
class ScanResults::MarkingLink : public results::Marking::Actions {
public:
    explicit MarkingLink(ScanResults& w) : m_w(w) {}
    FoundEntryStore* store() override { return m_w.m_store.get(); }
    QTreeWidget* leftTree() override { return m_w.panes().leftTree(); }
    QTreeWidget* fileList() override { return m_w.panes().fileList(); }
    QTreeWidget* folderTree() override
    {
        return results::Marking::scanFolderTree(GlobalAppInstance().ui.ResultViewMode, m_w.panes().leftTree(),
                                                m_w.panes().storedTreeView());
    }
    results::Marking::Counters counters(int view) override
    {
        results::ScanSession& s = m_w.m_session;
        switch (view) {
        case 1: return {&s.treeMarkedFiles, &s.treeMarkedBytes, &s.treeMarkedFolders};
        case 2: return {&s.typeMarkedFiles, &s.typeMarkedBytes, &s.typeMarkedFolders};
        // The deleted list counts its folders with the folder tree's.
        case 3: return {&s.deletedMarkedFiles, &s.deletedMarkedBytes, &s.treeMarkedFolders};
        default: return {};
        }
    }
    void publishTotals(int view, std::uint64_t bytes, std::uint64_t files, std::uint64_t folders) override
    {
        results::ScanSession::MarkedTotals& totals = m_w.m_session.totals(view);
        totals.bytes = bytes;
        totals.files = files;
        totals.folders = folders;
    }
    std::uint32_t parentIdOfEntry(std::uint32_t id, std::uint8_t attributeMask, std::uint8_t fsCode) override
    {
        return results::ResultViews::parentIdOfEntry(*m_w.session().store, id, attributeMask, fsCode);
    }
    bool savingPassRunning() const override { return m_w.recoveryStart().passRunning(); }
    void enableRecover(bool show) override
    {
        if (!m_w.RecoverButton())
            return;
        m_w.RecoverButton()->setEnabled(true);
        if (show)
            m_w.RecoverButton()->show();
    }
    void clearStatus() override
    {
        m_w.m_session.countedMarkedFolders = m_w.m_session.countedMarkedFiles = 0;
        m_w.m_session.countedMarkedBytes = 0;
        if (m_w.panes().statusLabel())
            m_w.panes().statusLabel()->clear();
    }
    void updateStatusText() override { m_w.UpdateStatusText(); }
    void showWalkBusy(bool busy) override
    {
        results::PreviewPane& pane = m_w.previewPane();
        if (busy) {
            if (pane.mediaArea())
                pane.mediaArea()->hide();
            pane.showBusy(m_w.windowFrame().busyMovie());
            return;
        }
        if (m_w.windowFrame().busyMovie())
            m_w.windowFrame().busyMovie()->stop();
        pane.resetToClickToPreview();
    }
    void setHeaderBox(Qt::CheckState state) override
    {
        if (m_w.panes().headerCheckBox())
            m_w.panes().headerCheckBox()->setCheckState(state);
    }
    void showFolder(QTreeWidgetItem* item) override { m_w.resultViews().showItem(item); }

private:
    ScanResults& m_w;
};

namespace {

// What the find engine asks of the window. The search box owns it; the
// window may go first.
class FindLink : public results::FindActions {
public:
    explicit FindLink(ScanResults* w) : m_w(w) {}
    QTreeWidget* leftTree() override { return m_w ? m_w->panes().leftTree() : nullptr; }
    QTreeWidget* fileList() override { return m_w ? m_w->panes().fileList() : nullptr; }
    QTreeWidgetItem* makeRow(const FoundEntryHandle* entry, std::uint8_t mark) override
    {
        return m_w ? m_w->listFill().makeRow(entry, mark) : nullptr;
    }
    void showListProgress(std::size_t maximum) override
    {
        if (!m_w)
            return;
        if (m_w->windowFrame().stopListingButton())
            m_w->windowFrame().stopListingButton()->show();
        if (QProgressBar* bar = m_w->windowFrame().listFillProgress()) {
            bar->reset();
            bar->setMaximum(static_cast<int>(std::min<std::size_t>(maximum, INT32_MAX)));
            bar->show();
        }
    }
    void setListProgress(std::size_t done) override
    {
        if (m_w && m_w->windowFrame().listFillProgress())
            m_w->windowFrame().listFillProgress()->setValue(static_cast<int>(std::min<std::size_t>(done, INT32_MAX)));
    }
    void hideListProgress() override
    {
        if (!m_w)
            return;
        if (m_w->windowFrame().listFillProgress())
            m_w->windowFrame().listFillProgress()->hide();
        if (m_w->windowFrame().stopListingButton())
            m_w->windowFrame().stopListingButton()->hide();
    }

private:
    QPointer<ScanResults> m_w;
};

} // namespace

// ---------------------------------------------------------------------------
// Installation

CustomSearchWidget* ScanResults::searchWidget() const
{
    return qobject_cast<CustomSearchWidget*>(m_panes.searchBox());
}

void ScanResults::InstallMarkingAndSearch()
{
    m_markingLink = std::make_unique<MarkingLink>(*this);
    m_marking = std::make_unique<results::Marking>(GlobalAppInstance(), *m_markingLink);
    InstallDeletedListBuild();
    if (QCheckBox* box = m_panes.buildHeaderCheckBox())
        connect(box, &QCheckBox::clicked, m_marking.get(), [this](bool checked) { m_marking->headerBoxClicked(checked); });
    if (m_panes.fileList())
        connect(m_panes.fileList(), &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* row, int column) { m_marking->rowClicked(row, column); });
    if (CustomSearchWidget* box = searchWidget())
        box->finder.setActions(std::make_unique<FindLink>(this));
    auto* actions = new MarkingActions(this);
    if (m_panes.fileList())
        m_panes.fileList()->setResultActions(actions);
    if (m_panes.leftTree())
        m_panes.leftTree()->setResultActions(actions);
    connect(this, &ScanResults::StatusUpdateAfterSave, this, &ScanResults::OnSetStatusUpdateAfterSave);

    m_viewBuilders.UpdateHeaderCheckBox = [this] { UpdateHeaderCheckBox(); };
    m_viewBuilders.SetHeaderCheckBox = [this](Qt::CheckState state) {
        if (m_panes.headerCheckBox())
            m_panes.headerCheckBox()->setCheckState(state);
    };
    m_viewBuilders.UpdateStatusText = [this] { UpdateStatusText(); };
    m_viewBuilders.ClearSearchBox = [this] {
        if (CustomSearchWidget* box = searchWidget())
            box->OnClearSearchBox();
    };
    m_viewBuilders.StartDeletedListBuild = [this] {
        m_session.deletedFolderIds.clear();
        // The build runs from the event loop, as a queued start does, so
        // that the view switch that asked for it has returned first.
        QMetaObject::invokeMethod(this, &ScanResults::OnFilterStart, Qt::QueuedConnection);
    };
    // A left item was clicked and is about to be listed: its box may have
    // changed.
    m_viewBuilders.ApplyFolderBox = [this](QTreeWidgetItem* item) { m_marking->applyFolderBox(item); };
}

// ---------------------------------------------------------------------------
// The members under the window's names

void ScanResults::UpdateHeaderCheckBox()
{
    if (m_panes.headerCheckBox())
        m_marking->updateHeaderCheckBox();
}

void ScanResults::CancelMarkingWork()
{
    if (m_marking)
        m_marking->cancelWalk();
    if (m_deletedBuild && m_deletedBuild->running()) {
        m_deletedBuild->cancel();
        if (FileMask* mask = m_panes.deletedListMask()) {
            mask->StopAnimation();
            mask->close();
        }
    }
}
