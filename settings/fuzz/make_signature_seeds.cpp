// Writes seed catalogues for the signature catalogue fuzzer with the
// program's own editor: the shipped catalogue, then the user's copies after
// adds (manual and sample-based), a size change, a removal and a changed
// choice of types.
//
//   make_signature_seeds <FileSignatures.cfg> <folder>
#include "core/global_app.h"
#include "settings/signature_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

// Copies the user's catalogue as it stands at this moment, so each call freezes one stage of the
// edits. QFile::copy does not overwrite, so a seed of the same name left in the folder by an
// earlier run makes this return false.
bool keep(const GlobalApp& app, const QString& folder, const char* name)
{
    return QFile::copy(app.product.UserSignatureFilePath, QDir(folder).filePath(QString::fromLatin1(name)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_signature_seeds <FileSignatures.cfg> <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    GlobalApp& app = GlobalAppInstance();
    app.product.SignatureFilePath = QString::fromLocal8Bit(argv[1]);
    app.product.UserSignatureFilePath = QDir(folder).filePath(QStringLiteral("work/FileSignatures.cfg"));
    // A working copy left by an earlier run is removed before loading, so its edits do not carry
    // over into the new seeds.
    QFile::remove(app.product.UserSignatureFilePath);
    if (app.LoadSignatureFile().status != SignatureFileStatus::Ok) {
        std::fprintf(stderr, "make_signature_seeds: %s is not a whole catalogue\n", argv[1]);
        return 1;
    }
    SignatureCatalogueEditor editor(app);
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        ManualSignature m;
        m.softwareName = QStringLiteral("Seed type %1").arg(i);
        m.extension = QStringLiteral("SD%1").arg(i);
        m.offset = static_cast<std::uint32_t>(i * 100);
        // The header grows with i to 3, 4 and 5 bytes, and the last one ends in a zero byte.
        // Offsets run 0, 100, 200 and sizes 1024, 2048, 4096 KB.
        m.header = QByteArray::fromHex("5345454400").left(3 + i);
        m.maxSizeKb = 1024u << i;
        m.groupIndex = i;
        // Once a step fails, the && chain skips the remaining edits and copies, because each seed
        // builds on the one before it.
        ok = ok && editor.AppendManual(m).ok();
    }
    DerivedSignature d;
    std::memcpy(d.extension.data(), "smp", 3);
    d.extensionLength = 3;
    std::memcpy(d.signature.data(), "SAMPLE01", 8);
    d.signatureLength = 8;
    d.offset = 2;
    ok = ok && editor.AppendSample(d, 512, 6).ok() && keep(app, folder, "added.cfg");
    ok = ok && editor.ApplyEditedSize(237, 4096).ok() && keep(app, folder, "resized.cfg");
    ok = ok && editor.RemoveSignature(236).ok() && keep(app, folder, "removed.cfg");
    // This changes the byte in memory only; BuildActiveSignatureList below writes it to the user's
    // catalogue, which keep then copies.
    app.store.SignatureList[15].selected = 0;
    ok = ok && BuildActiveSignatureList(app).ok() && keep(app, folder, "chosen.cfg");
    ok = ok && QFile::copy(app.product.SignatureFilePath, QDir(folder).filePath(QStringLiteral("shipped.cfg")));
    // The working folder goes on success and failure alike, leaving only the seeds behind.
    QDir(QDir(folder).filePath(QStringLiteral("work"))).removeRecursively();
    if (!ok) {
        std::fprintf(stderr, "make_signature_seeds: could not write the seeds\n");
        return 1;
    }
    return 0;
}
