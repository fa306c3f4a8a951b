// The window's side of the result views (results::ResultViews,
// result_view_control.h): the widgets of the fills and views, their
// connections, the tool bar during view work, and what the views ask of
// this window. The file-type view and the deleted list are built by their
// own builders (ScanResults::viewBuilders()); the widgets are the window's
// panes (result_panes.h).
#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/file_list.h"
#include "results/result_view_control.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

// ---------------------------------------------------------------------------
// Widgets and connections

void ScanResults::ConnectResultViews()
{
    // The lambdas look up resultViews() when the signal arrives, so the control object need not
    // exist while the connections are made. Qt cannot recognise a repeated lambda connection, so a
    // second call on the same widgets would make each click run its handler twice.
    connect(m_panes.treeViewButton(), &QPushButton::clicked, this, [this] { resultViews().showFolderTree(); });
    connect(m_panes.fileTypeButton(), &QPushButton::clicked, this, [this] { resultViews().showFileTypes(); });
    connect(m_panes.deletedListButton(), &QPushButton::clicked, this, [this] { resultViews().showDeletedList(); });
    connect(m_panes.leftTree(), &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { resultViews().showItem(item); });
    connect(m_panes.fileList(), &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { resultViews().openFolderContents(row); });
    // This connection goes straight to the preview object, so m_selectedPreview must already be
    // set here, unlike the result views, which are made on first use.
    connect(m_panes.fileList(), &QTreeWidget::itemSelectionChanged, m_selectedPreview.get(),
            &results::SelectedPreview::onSelectionChanged);
    // A member function, unlike a lambda, can be matched by Qt::UniqueConnection, so an identical
    // connection that already exists is not doubled and one click gives one OnItemStop.
    connect(m_windowFrame.stopListingButton(), &QPushButton::clicked, this, &ScanResults::OnItemStop,
            Qt::UniqueConnection);
}

void ScanResults::DisableToolBarForViewWork()
{
    const results::WindowFrame& frame = m_windowFrame;
    // A button the frame does not have comes back as null and is passed over.
    for (QPushButton* b : {frame.aboutButton(), frame.resumeRecoveryButton(), frame.preferencesButton(),
                           frame.backButton(), frame.homeButton()})
        if (b)
            b->setEnabled(false);
    // With LabServiceEnabled off, this button's state is left untouched here and in
    // EnableToolBarAfterViewWork.
    if (m_windowFrame.labServicesButton() && GlobalAppInstance().ui.LabServiceEnabled)
        m_windowFrame.labServicesButton()->setEnabled(false);
}

void ScanResults::EnableToolBarAfterViewWork()
{
    // The same buttons as in DisableToolBarForViewWork, so the two lists have to change together.
    // No earlier state is remembered: a button that was already disabled before the view work is
    // enabled here as well.
    const results::WindowFrame& frame = m_windowFrame;
    for (QPushButton* b : {frame.aboutButton(), frame.resumeRecoveryButton(), frame.preferencesButton(),
                           frame.backButton(), frame.homeButton()})
        if (b)
            b->setEnabled(true);
    if (m_windowFrame.labServicesButton() && GlobalAppInstance().ui.LabServiceEnabled)
        m_windowFrame.labServicesButton()->setEnabled(true);
}

// ---------------------------------------------------------------------------
// What the views ask of this window

class ScanResults::ResultViewsWindow final : public results::ResultViews::Actions {
public:
    // Forwards the requests of the views to the window's private members, which a nested class may
    // reach. It keeps only a reference, so it must not be used after the window is gone.
    explicit ResultViewsWindow(ScanResults& window) : w(window) {}

    results::ResultViews::Widgets widgets() override { return w.m_panes.viewWidgets(); }
    FoundEntryStore& store() override { return *w.m_store; }
    void forgetTreeItems() override
    {
        // The filler keeps a lookup from folder ids to tree items. It has to let go of them when
        // the items go, or itemForFolderId could hand out a dead pointer.
        if (w.m_filler)
            w.m_filler->forgetItems();
    }
    QTreeWidgetItem* treeItemOfFolder(std::uint32_t id) override
    {
        // Null without a filler, so callers have to expect that no item is found.
        return w.m_filler ? w.m_filler->itemForFolderId(id) : nullptr;
    }

    void fillTreeFolder(QTreeWidgetItem* item) override { w.FillTreeFileList(item); }
    void fillDeletedFolder(std::uint32_t folderId) override { w.FillDeletedFileList(folderId); }
    void fillFolderContents(QTreeWidgetItem* item) override { w.FillFolderContentsList(item); }
    void fillRoot() override { w.FillRootFileList(); }
    // No fill object counts as no fill running.
    bool listFillRunning() const override { return w.m_listFill && w.m_listFill->running(); }
    void afterListFill(std::function<void()> f) override { w.AfterListFill(std::move(f)); }
    void discardRows() override { filelist::DiscardRows(w.panes().fileList()); }

    void buildSourceTree() override
    {
        // The builders are optional hooks. One that is not set is skipped here and in the calls
        // below, so the request then does nothing and reports nothing.
        if (w.viewBuilders().BuildSourceTree)
            w.viewBuilders().BuildSourceTree();
    }
    void listTypeRoot(std::uint32_t id, std::uint8_t fsCode) override
    {
        if (w.viewBuilders().BuildTypeTree)
            w.viewBuilders().BuildTypeTree(id, fsCode);
    }
    void listTypeGroup(std::uint32_t group, std::uint8_t fsCode) override
    {
        if (w.viewBuilders().BuildTypeFolderLevel)
            w.viewBuilders().BuildTypeFolderLevel(group, fsCode);
    }
    void listTypeFolder(std::uint32_t typeFolder, std::uint8_t fsCode) override
    {
        if (w.viewBuilders().FillTypeFolderList)
            w.viewBuilders().FillTypeFolderList(typeFolder, fsCode);
    }
    // Lets the views ask beforehand, because startDeletedListBuild returns silently when the hook
    // is missing and no build would ever follow.
    bool canBuildDeletedList() const override { return static_cast<bool>(w.viewBuilders().StartDeletedListBuild); }
    void startDeletedListBuild() override
    {
        if (w.viewBuilders().StartDeletedListBuild)
            w.viewBuilders().StartDeletedListBuild();
    }

    void applyFolderBox(QTreeWidgetItem* item) override
    {
        if (w.viewBuilders().ApplyFolderBox)
            w.viewBuilders().ApplyFolderBox(item);
    }
    void updateHeaderCheckBox() override
    {
        if (w.viewBuilders().UpdateHeaderCheckBox)
            w.viewBuilders().UpdateHeaderCheckBox();
    }
    void clearSearchBox() override
    {
        if (w.viewBuilders().ClearSearchBox)
            w.viewBuilders().ClearSearchBox();
    }
    void publishMarkedCounters() override { w.marking().publishMarkedCounters(); }
    void updateStatusText(const std::function<void()>& fallback) override
    {
        // The window's own hook wins. The caller's fallback runs only when that hook is not set,
        // and with neither the status text stays as it is.
        if (w.viewBuilders().UpdateStatusText)
            w.viewBuilders().UpdateStatusText();
        else if (fallback)
            fallback();
    }
    results::ResultViews::Counted countMarkedEntries() override
    {
        // The count leaves its result in the session fields, so it has to run before they are
        // copied; read earlier, they would give the figures of the previous count.
        w.CountMarkedEntries();
        results::ResultViews::Counted c;
        c.folders = w.m_session.countedMarkedFolders;
        c.files = w.m_session.countedMarkedFiles;
        c.bytes = w.m_session.countedMarkedBytes;
        return c;
    }
    void storeViewCounters(int view, const results::ResultViews::Counted& c) override
    {
        // Each view keeps its own marked figures, so switching views need not mix them. Files and
        // bytes are written twice, to the flat fields and to the totals record, and both must stay
        // equal: view 2 with 3 files and 4096 bytes sets typeMarkedFiles and
        // typeMarkedTotals.files to 3, and both byte fields to 4096.
        switch (view) {
        case 1:
            w.m_session.treeMarkedBytes = c.bytes;
            w.m_session.treeMarkedFiles = c.files;
            w.m_session.treeMarkedFolders = c.folders;
            w.m_session.treeMarkedTotals.bytes = c.bytes;
            w.m_session.treeMarkedTotals.files = c.files;
            break;
        case 2:
            w.m_session.typeMarkedBytes = c.bytes;
            w.m_session.typeMarkedFiles = c.files;
            w.m_session.typeMarkedFolders = c.folders;
            w.m_session.typeMarkedTotals.bytes = c.bytes;
            w.m_session.typeMarkedTotals.files = c.files;
            break;
        // Any value other than 1 or 2 lands here, not one particular code.
        default:
            // The deleted list keeps no folder counter of its own.
            w.m_session.deletedMarkedBytes = c.bytes;
            w.m_session.deletedMarkedFiles = c.files;
            w.m_session.treeMarkedFolders = c.folders;
            w.m_session.deletedMarkedTotals.bytes = c.bytes;
            w.m_session.deletedMarkedTotals.files = c.files;
            break;
        }
    }
    results::ResultViews::Counted deletedTotals() const override
    {
        // Only files and bytes are filled in, matching the two figures setDeletedTotals stores;
        // the folder count carries no information here.
        results::ResultViews::Counted c;
        c.files = w.m_session.deletedFileCount;
        c.bytes = w.m_session.deletedBytes;
        return c;
    }
    void setDeletedTotals(std::uint32_t files, std::uint64_t bytes) override
    {
        w.m_session.deletedFileCount = files;
        w.m_session.deletedBytes = bytes;
    }

    void viewWorkStarted() override { w.DisableToolBarForViewWork(); }
    void viewWorkEnded() override
    {
        // Does more than undo viewWorkStarted: Recover is enabled too, although
        // DisableToolBarForViewWork never touches it. Its visibility is left alone, which is what
        // showRecoverButton is for.
        w.EnableToolBarAfterViewWork();
        if (w.RecoverButton())
            w.RecoverButton()->setEnabled(true);
    }
    void showRecoverButton() override
    {
        if (!w.RecoverButton())
            return;
        w.RecoverButton()->setEnabled(true);
        w.RecoverButton()->show();
    }

private:
    ScanResults& w;
};

void ScanResults::ResultViewsWindowDeleter::operator()(ResultViewsWindow* link) const
{
    // ResultViewsWindow is defined only in this source file. Deleting it here, where the type is
    // complete, lets the owning pointer be declared and destroyed elsewhere without the
    // definition.
    delete link;
}

results::ResultViews& ScanResults::resultViews()
{
    // Both objects are made on the first call and kept for later ones. The link comes first
    // because the views are constructed with a reference to it; replacing the link alone would
    // leave them with a dangling one.
    if (!m_views) {
        m_viewsWindow.reset(new ResultViewsWindow(*this));
        m_views = std::make_unique<results::ResultViews>(*m_viewsWindow);
    }
    return *m_views;
}
