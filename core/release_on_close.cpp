// GlobalApp's operations on the signature lists and at exit.
#include "core/global_app.h"

#include "platform/device_calls.h"
#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString GlobalApp::SignatureCataloguePath() const
{
    if (!product.UserSignatureFilePath.isEmpty() && QFileInfo::exists(product.UserSignatureFilePath))
        return product.UserSignatureFilePath;
    return product.SignatureFilePath;
}

SignatureLoadResult GlobalApp::LoadSignatureFile()
{
    SignatureLoadResult result;
    result.path = SignatureCataloguePath();
    SignatureLists lists = ::LoadSignatureFile(result.path);
    result.status = lists.status;
    result.records = lists.all.size();
    store.SignatureList = std::move(lists.all);
    // The user's choice of types lives in the catalogue's selected bytes:
    // the active list follows it from the first load on.
    store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(SelectedSignatures(store.SignatureList));
    return result;
}

QString SignatureLoadProblem(const SignatureLoadResult& result)
{
    const QString file = QDir::toNativeSeparators(result.path);
    switch (result.status) {
    case SignatureFileStatus::Ok:
        return {};
    case SignatureFileStatus::Missing:
        return QCoreApplication::translate("GlobalApp", "The signature file \"%1\" is missing. Deep scans cannot "
                                                        "recognise files by their contents until it is restored.")
            .arg(file);
    case SignatureFileStatus::Unreadable:
        return QCoreApplication::translate("GlobalApp", "The signature file \"%1\" could not be read. Deep scans "
                                                        "cannot recognise files by their contents until it is restored.")
            .arg(file);
    case SignatureFileStatus::Empty:
        return QCoreApplication::translate("GlobalApp", "The signature file \"%1\" is empty. Deep scans cannot "
                                                        "recognise files by their contents until it is restored.")
            .arg(file);
    case SignatureFileStatus::PartialRecord:
    case SignatureFileStatus::TooManyRecords:
        return QCoreApplication::translate("GlobalApp", "The signature file \"%1\" is damaged. Only its first %2 "
                                                        "signatures are used.")
            .arg(file)
            .arg(result.records);
    }
    return {};
}

namespace {

template <typename T> void destroyNow(ObjectRef<T>& ref)
{
    if (QObject* object = ref.object())
        delete object;
    ref.reset();
}

} // namespace

void EngineSlots::destroyAll()
{
    for (QObject*& engine : m_objects) {
        // Two slots may name one engine.
        QObject* gone = engine;
        for (QObject*& other : m_objects)
            if (other == gone)
                other = nullptr;
        delete gone;
    }
}

void GlobalApp::ReleaseOnClose(int keep)
{
    // The program ends: no wait on a device request holds what follows (the
    // pages' threads that wait on devices end at once and are joined).
    platform::endDeviceWaits();

    // Engines first; their destructors stop and wait for their work (the
    // optical engine resets itself and its readers when destroyed).
    pages.engines.destroyAll();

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
