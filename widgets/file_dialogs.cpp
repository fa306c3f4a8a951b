/*
 * Opens file and folder choosers that return at once and report through a callback. The four
 * public functions differ in file mode, accept mode and filter, and all go through openChooser,
 * which builds the dialog, connects its finished signal and shows it. Those that pick one path
 * wrap the callback in firstOf, which turns the list into a single string. The returned pointer is
 * good until the chooser has closed and the event loop has deleted it.
 */
#include "widgets/file_dialogs.h"

#include <QFileInfo>
#include <QUrl>

namespace ui {

namespace {

QFileDialog* openChooser(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                         QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options,
                         std::function<void(const QStringList& paths)> chosen)
{
    auto* dialog = new QFileDialog(parent, caption, folder, filter);
    // As the static functions: local files only, and the mode and options
    // set before the name proposed in `folder` is selected (again), since
    // changing the mode may clear it.
    dialog->setSupportedSchemes({QStringLiteral("file")});
    dialog->setFileMode(mode);
    dialog->setOptions(options);
    dialog->setAcceptMode(accept);
    // A `folder` that is not an existing directory may end in a proposed name: for
    // "docs/report.txt" the name "report.txt" is selected. An existing directory proposes nothing.
    const QUrl start = QUrl::fromLocalFile(folder);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !start.fileName().isEmpty())
        dialog->selectFile(start.fileName());
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [dialog, chosen = std::move(chosen)](int result) {
            // Stays empty on cancel, and `chosen` still runs with it, so a caller can tell that
            // the chooser is done.
            QStringList paths;
            if (result == QDialog::Accepted) {
                for (const QUrl& url : dialog->selectedUrls())
                    paths << (url.isLocalFile() || url.isEmpty() ? url.toLocalFile() : url.toString());
            }
            // deleteLater leaves the dialog, and this lambda with its captures, alive while
            // `chosen` runs; a plain delete here would destroy them in the middle of the signal.
            dialog->deleteLater();
            if (chosen)
                chosen(paths);
        },
        Qt::SingleShotConnection);
    dialog->open();
    return dialog;
}

std::function<void(const QStringList&)> firstOf(std::function<void(const QString&)> chosen)
{
    // The wrapper itself is never empty, so openChooser's test cannot catch an empty `chosen`; it
    // is tested here. value(0) of an empty list is an empty string, which is how a cancel arrives.
    return [chosen = std::move(chosen)](const QStringList& paths) {
        if (chosen)
            chosen(paths.value(0));
    };
}

} // namespace

QFileDialog* askOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                             QFileDialog::Options options, std::function<void(const QString& path)> chosen)
{
    return openChooser(parent, caption, folder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, options,
                       firstOf(std::move(chosen)));
}

QFileDialog* askOpenFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                              QFileDialog::Options options, std::function<void(const QStringList& paths)> chosen)
{
    return openChooser(parent, caption, folder, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, options,
                       std::move(chosen));
}

QFileDialog* askSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                             QFileDialog::Options options, std::function<void(const QString& path)> chosen)
{
    // AnyFile lets the user type a name that does not exist yet.
    return openChooser(parent, caption, folder, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, options,
                       firstOf(std::move(chosen)));
}

QFileDialog* askExistingDirectory(QWidget* parent, const QString& caption, const QString& folder,
                                  QFileDialog::Options options, std::function<void(const QString& path)> chosen)
{
    // No filter applies to folders. ShowDirsOnly is not added here, so it has to come in
    // `options`.
    return openChooser(parent, caption, folder, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen, options,
                       firstOf(std::move(chosen)));
}

} // namespace ui
