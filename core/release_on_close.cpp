// GlobalApp's operations on the signature lists and at exit.
#include "core/global_app.h"

#include "platform/process_launcher.h"

#include <QDir>
#include <QFileInfo>

void GlobalApp::LoadSignatureFile()
{
    SignatureLists lists = ::LoadSignatureFile(product.SignatureFilePath);
    store.SignatureList = std::move(lists.all);
    store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(std::move(lists.active));
}

namespace {

template <typename T> void destroyNow(ObjectRef<T>& ref)
{
    if (QObject* object = ref.object())
        delete object;
    ref.reset();
}

} // namespace

void GlobalApp::ReleaseOnClose(int keep)
{
    // Engines first; their destructors stop and wait for their work.
    destroyNow(pages.FatScanner);
    destroyNow(pages.ExFatScanner);
    destroyNow(pages.NtfsScanner);
    destroyNow(pages.ExtScanner);
    // The optical readers reset themselves when destroyed.
    destroyNow(pages.OpticalScanner);
    destroyNow(pages.UdfReader);
    destroyNow(pages.OpticalHfsReader);

    if (keep != KeepResultWindow && pages.ResultWindow.object()) {
        QObject* window = pages.ResultWindow.object();
        window->disconnect();
        window->deleteLater();
        pages.ResultWindow.reset();
    }
    if (keep != KeepLostPartition)
        destroyNow(pages.LostPartitionPage);
    if (keep != KeepDriveList)
        destroyNow(pages.DriveListPage);
    if (keep != KeepMainWindow)
        destroyNow(pages.MainWindowPage);
    if (keep != KeepCreateImage)
        destroyNow(pages.CreateImagePage);

    store.RecoveryExtensionList.clear();

    // The found-entry store with all its indexes; a results window that is
    // kept holds its own reference.
    store.TypeFolderTables[0] = {};
    store.FoundEntries.reset();

    // Preview copies and document conversions live in this run's private
    // temporary folder.
    platform::removeRunTempDir();

    // The companion launcher is started only from the program's own folder,
    // by absolute path, and only when it is there and executable.
    if (ui.SaveLanguageToSettings && !product.LauncherName.isEmpty() && !product.AppDirPath.isEmpty()) {
        const QString path = QDir(product.AppDirPath).absoluteFilePath(product.LauncherName);
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable() && info.absolutePath() == QDir(product.AppDirPath).absolutePath())
            platform::processLauncher().startDetached(path, {}, product.AppDirPath);
    }
}
