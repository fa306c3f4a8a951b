// How the splash makes the home page: once, when its first fade-out ends.
// The home page's own module replaces the hooks; until then the splash opens
// an empty main window.
#pragma once

#include <functional>

class QWidget;

struct MainWindowHooks {
    // Creates the home page (no parent) and records it where pages find it.
    std::function<QWidget*()> create;
    // Runs after the page is shown (the home page resets its menu here).
    std::function<void(QWidget*)> afterShow;
};

MainWindowHooks& mainWindowHooks();

// The empty main window used until the home page exists.
QWidget* createEmptyMainWindow();
