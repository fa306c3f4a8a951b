/*
 * Keeps one shared set of window hooks, created on first use with the empty window as default and
 * returned by reference so it can be replaced.
 */
#include "startup/main_window_factory.h"

#include <QCoreApplication>
#include <QMainWindow>

QWidget* createEmptyMainWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "Quorvex Data Recovery"));
    window->resize(800, 600);
    return window;
}

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks{&createEmptyMainWindow, {}};
    return hooks;
}
