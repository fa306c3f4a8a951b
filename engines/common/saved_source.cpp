#include "engines/common/saved_source.h"

#include "core/byte_order.h"
#include "core/global_app.h"

#include <QFileInfo>

namespace {

// A fixed-length text field: up to its first NUL, trailing blanks left out.
QByteArray textField(const std::uint8_t* p, int bytes)
{
    int n = 0;
    while (n < bytes && p[n] != 0)
        ++n;
    QByteArray text(reinterpret_cast<const char*>(p), n);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

QByteArray trimmedRight(QByteArray text)
{
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\0'))
        text.chop(1);
    return text;
}

} // namespace

SavedSourceLookup FindSavedScanSource(QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                      SavedSourceMatch matchRule)
{
    using namespace saved_header;
    SavedSourceLookup result;
    if (header.size() < kMinBytes)
        return result;
    const auto* h = reinterpret_cast<const std::uint8_t*>(header.constData());
    GlobalApp& app = GlobalAppInstance();
    const std::uint8_t kind = h[kSourceKind];
    if (kind >= kImageFixedDisk && kind <= kImageInnerVolume) {
        if (!QFileInfo::exists(sourceName)) {
            result.hint = sourceName;
            return result;
        }
        app.scan.EngineStarted = 1;
        result.found = true;
        return result;
    }
    app.scan.EngineStarted = 1;
    if (kind == kOpticalDrive || h[kNoSearch]) {
        result.found = true;
        return result;
    }

    const QByteArray model = textField(h + kModel, kSerial - kModel);
    const QByteArray serial = textField(h + kSerial, kFirmwareEnd - kSerial);
    const std::uint32_t identityValue = bytes::le32(h + kIdentityValue);
    const bool savedTexts = !model.isEmpty() || !serial.isEmpty();
    const DriveListNode* match = nullptr;
    const std::shared_ptr<DriveList> list = app.drives.list;
    for (std::uint8_t wanted : {std::uint8_t(kFixedDisk), std::uint8_t(kRemovableDisk)}) {
        if (!list || match)
            break;
        list->forEach([&](const DriveListNode& node) {
            if (match || node.kind != wanted || !node.disk)
                return;
            const DiskRecord& disk = *node.disk;
            const QByteArray diskModel = disk.identity ? trimmedRight(disk.identity->model.trimmed()) : QByteArray();
            const QByteArray diskSerial = disk.identity ? trimmedRight(disk.identity->serial.trimmed()) : QByteArray();
            const bool diskTexts = !diskModel.isEmpty() || !diskSerial.isEmpty();
            // The header keeps the low 32 bits of the sector count.
            const bool sameSize = static_cast<std::uint32_t>(disk.totalSectors) == identityValue;
            bool same = false;
            if (savedTexts)
                same = diskTexts && diskModel == model && diskSerial == serial &&
                       (wanted != kRemovableDisk || matchRule != SavedSourceMatch::RemovableAlsoBySize || sameSize);
            else if (wanted == kRemovableDisk)
                same = !diskTexts && sameSize;
            if (same)
                match = &node;
        });
    }
    if (match) {
        result.found = true;
        result.matchedDrive = match->disk->driveNumber;
        header[kDrive] = static_cast<char>(*result.matchedDrive);
        return result;
    }
    result.hint = QString::fromLatin1(model);
    result.hint += model.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (");
    result.hint += serial.isEmpty() ? untitledDisk : QString::fromLatin1(serial);
    result.hint += u')';
    return result;
}
