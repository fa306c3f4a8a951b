/*
 * Registers lambdas in the shared start-up hooks that build the MainWindow and reset its flat menu
 * once shown.
 */
#include "pages/home_page_hook.h"

#include "pages/main_window.h"
#include "startup/main_window_factory.h"

namespace pages {

void installHomePageHooks()
{
    MainWindowHooks& hooks = mainWindowHooks();
    hooks.create = []() -> QWidget* {
        auto* home = new MainWindow;
        home->SelectAllCategories();
        return home;
    };
    // The capture is taken before the assignment, so an afterShow hook installed earlier still
    // runs, after the reset.
    hooks.afterShow = [next = hooks.afterShow](QWidget* window) {
        if (auto* home = qobject_cast<MainWindow*>(window))
            home->ResetFlatMenu();
        if (next)
            next(window);
    };
}

} // namespace pages
