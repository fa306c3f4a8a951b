// GlobalApp with the build's shipped catalogue loaded and the user's copy in
// a scratch folder (not there until the first edit), for one test; the
// lists and paths are cleared again when it goes.
#pragma once

#include "core/global_app.h"

#include <QTemporaryDir>

class ScratchCatalogue {
public:
    ScratchCatalogue()
    {
        app.product.SignatureFilePath = QStringLiteral(QDR_SIGNATURE_FILE);
        app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("data/FileSignatures.cfg"));
        app.store.AddHeaderError = 0;
        loaded = dir.isValid() && app.LoadSignatureFile().status == SignatureFileStatus::Ok;
    }
    ~ScratchCatalogue()
    {
        app.product.SignatureFilePath.clear();
        app.product.UserSignatureFilePath.clear();
        app.store.SignatureList.clear();
        app.store.ActiveSignatureList = nullptr;
    }
    ScratchCatalogue(const ScratchCatalogue&) = delete;
    ScratchCatalogue& operator=(const ScratchCatalogue&) = delete;

    QString path(const QString& name) const { return dir.filePath(name); }

    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
    bool loaded = false;
};
