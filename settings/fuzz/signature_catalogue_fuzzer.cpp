// Fuzzes the signature catalogue reader and what the program does with a
// catalogue it read: the selection rule, writing it back, the edits (add,
// size change, removal, keeping a changed choice) on the file as the user's
// copy, and a matcher built from the active list comparing the input's
// first bytes. Any input must load without a crash; what is written must
// read back as the same records, and an added record never takes a TypeId
// of the shipped types.
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "settings/signature_catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QTemporaryDir& scratch()
{
    // On tmpfs when there is one: every edit syncs its file.
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/qdr-signature-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/qdr-signature-fuzz-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SignatureLists read = ReadSignatureCatalogue(data, size);
    check(read.all.size() <= limits::kMaxSignatureRecords);
    const QByteArray written = EncodeSignatureCatalogue(read.all);
    const SignatureLists again =
        ReadSignatureCatalogue(reinterpret_cast<const std::uint8_t*>(written.constData()), static_cast<std::size_t>(written.size()));
    check(again.all == read.all);

    std::vector<SignatureRecord> handed = read.all;
    HandDownSelection(handed);
    check(SelectedSignatures(handed) == SelectedSignatures(read.all));

    GlobalApp& app = GlobalAppInstance();
    app.product.SignatureFilePath.clear();
    app.product.UserSignatureFilePath = scratch().filePath(QStringLiteral("FileSignatures.cfg"));
    {
        QFile file(app.product.UserSignatureFilePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                                                    static_cast<qint64>(size))
            return 0;
    }
    app.LoadSignatureFile();
    check(app.store.SignatureList == read.all);

    // A unit made of the input's first bytes, against the active list.
    {
        RawFileSys carver;
        SignatureMatcher matcher(carver, 0x80, app.store.ActiveSignatureList);
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        std::memcpy(unit.data(), data, std::min(size, unit.size()));
        matcher.MatchSignature(unit.data(), unit.size(), nullptr, nullptr, false, nullptr, 0, 0, nullptr);
    }

    SignatureCatalogueEditor editor(app);
    ManualSignature m;
    m.softwareName = QStringLiteral("Fuzz");
    m.extension = QStringLiteral("FZ");
    m.offset = size ? data[0] : 0;
    m.header = QByteArray("FZ1");
    m.maxSizeKb = 64;
    const SignatureEditResult added = editor.AppendManual(m);
    if (added.ok()) {
        check(added.typeId >= kFirstUserTypeId);
        check(!app.store.SignatureList.empty() && app.store.SignatureList.back().typeId == added.typeId);
    }
    if (!app.store.SignatureList.empty()) {
        const std::uint8_t last = static_cast<std::uint8_t>(app.store.SignatureList.size() - 1);
        editor.ApplyEditedSize(last, 128);
        for (std::size_t i = 0; i < app.store.SignatureList.size(); ++i)
            check(app.store.SignatureList[i].typeId == static_cast<std::uint8_t>(i));
        editor.RemoveSignature(last);
        app.store.SignatureList.front().selected ^= 1;
        BuildActiveSignatureList(app);
    }
    return 0;
}
