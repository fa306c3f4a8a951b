// Linked with the program's own main(): once the home page shows, it walks
// the program as a user would to a deep scan of the first disk (Next, the
// disk's volume button, the deep-scan switch, Scan) and, when the scan has
// ended, prints what the results window lists ("found N", then "folder
// PATH" and "file PATH/NAME" lines) and quits. The installed-tree test puts
// it beside the installed program, so that it finds what it reads beside
// itself (the signature catalogue above all) where the installed program
// does. It gives up after two minutes (exit 1, saying where it stopped).
#include "core/global_app.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/main_window.h"
#include "results/list_fill.h"
#include "results/result_panes.h"
#include "results/scan_results.h"
#include "startup/main_window_factory.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <functional>

namespace {

QString pathOf(const QTreeWidgetItem* item)
{
    QStringList parts;
    for (; item && item->parent(); item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(u'/');
}

// One step after another, each taken once the state it needs is there.
class Driver : public QObject {
public:
    explicit Driver(QWidget* home)
        : QObject(home)
        , m_home(qobject_cast<MainWindow*>(home))
    {
        m_deadline = QDeadlineTimer(120000);
        connect(&m_timer, &QTimer::timeout, this, &Driver::step);
        m_timer.start(20);
    }

private:
    void finish(int code, const char* why = nullptr)
    {
        if (why)
            std::printf("driver: stopped at %s\n", why);
        std::fflush(stdout);
        m_timer.stop();
        QCoreApplication::exit(code);
    }

    void step()
    {
        if (m_deadline.hasExpired())
            return finish(1, m_stage);
        GlobalApp& app = GlobalAppInstance();
        if (m_stage == kHome) {
            if (!m_home || !m_home->NextButton->isEnabled())
                return;
            m_home->NextButton->click();
            m_stage = kLocation;
        } else if (m_stage == kLocation) {
            DriveListWindow* page = app.pages.DriveListPage.get();
            if (!page || !page->isVisible() || !page->ConnectedDriveList->isEnabled())
                return;
            CustomDriveButton* volume = nullptr;
            for (CustomDriveButton* b : page->driveButtons())
                if (!b->IsOptical && !volume)
                    volume = b;
            if (!volume)
                return;
            if (!page->DeepScanToggle)
                return finish(1, "a location page without the deep-scan switch");
            volume->click();
            page->DeepScanToggle->setValue(100);
            page->ScanButton->click();
            m_stage = kScan;
        } else if (m_stage == kScan) {
            ScanResults* w = app.pages.ResultWindow.get();
            if (!w || w->scanRunning() || !w->completionDialog() || w->listFill().running())
                return;
            std::printf("found %u\n", unsigned(app.scan.FoundFileCount.load()));
            QTreeWidget* tree = w->panes().leftTree();
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->parent())
                    m_folders.push_back(*it);
            m_stage = kFolders;
        } else if (m_stage == kFolders) {
            // Each folder clicked in the tree, and its files read from the
            // list once its fill has ended.
            ScanResults* w = app.pages.ResultWindow.get();
            if (!w || w->listFill().running())
                return;
            if (m_current) {
                QTreeWidget* list = w->panes().fileList();
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    std::printf("file %s/%s\n", qPrintable(pathOf(m_current)),
                                qPrintable(list->topLevelItem(i)->text(0)));
                m_current = nullptr;
            }
            if (m_folders.empty())
                return finish(0);
            m_current = m_folders.front();
            m_folders.erase(m_folders.begin());
            std::printf("folder %s\n", qPrintable(pathOf(m_current)));
            QTreeWidget* tree = w->panes().leftTree();
            tree->setCurrentItem(m_current);
            Q_EMIT tree->itemClicked(m_current, 0);
        }
    }

    static constexpr const char* kHome = "the home page";
    static constexpr const char* kLocation = "the location page";
    static constexpr const char* kScan = "the deep scan";
    static constexpr const char* kFolders = "the results";

    MainWindow* m_home;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    const char* m_stage = kHome;
    std::vector<QTreeWidgetItem*> m_folders;
    QTreeWidgetItem* m_current = nullptr;
};

// Before main() runs: the program's start-up keeps this hook and adds its
// own around it.
[[maybe_unused]] const bool installed = [] {
    MainWindowHooks& hooks = mainWindowHooks();
    hooks.afterShow = [next = hooks.afterShow](QWidget* window) {
        if (next)
            next(window);
        new Driver(window);
    };
    return true;
}();

} // namespace
