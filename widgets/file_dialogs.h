// The program's file and folder choosers, opened without waiting. Each builds
// the QFileDialog the matching static QFileDialog::get... function would
// build (title, start folder, name filter, options, file mode, accept mode)
// but opens it window-modal with open() instead of running it in a nested
// event loop: the GUI thread keeps serving workers' queued signals and
// timers while the chooser is up. `chosen` runs once as the chooser closes,
// with what the static function would have returned (empty when cancelled);
// the chooser is deleted afterwards. A chooser goes with its parent: when
// the parent is deleted first, `chosen` never runs.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

namespace ui {

// One existing file (getOpenFileName).
QFileDialog* askOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                             QFileDialog::Options options, std::function<void(const QString& path)> chosen);
// Existing files (getOpenFileNames).
QFileDialog* askOpenFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                              QFileDialog::Options options, std::function<void(const QStringList& paths)> chosen);
// A file to write (getSaveFileName); `folder` may end in a proposed name.
QFileDialog* askSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                             QFileDialog::Options options, std::function<void(const QString& path)> chosen);
// An existing folder (getExistingDirectory).
QFileDialog* askExistingDirectory(QWidget* parent, const QString& caption, const QString& folder,
                                  QFileDialog::Options options, std::function<void(const QString& path)> chosen);

} // namespace ui
