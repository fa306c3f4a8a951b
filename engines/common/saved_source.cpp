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

// The identity a header (at least saved_header::kMinBytes bytes) keeps.
SavedSourceIdentity identityOf(const QByteArray& header, const QString& sourceName)
{
    using namespace saved_header;
    const auto* h = reinterpret_cast<const std::uint8_t*>(header.constData());
    SavedSourceIdentity saved;
    saved.drive = h[kDrive];
    saved.imagePath = sourceName;
    saved.model = textField(h + kModel, kSerial - kModel);
    saved.serial = textField(h + kSerial, kFirmwareEnd - kSerial);
    saved.identityValue = bytes::le32(h + kIdentityValue);
    saved.nodeKind = h[kSourceKind];
    saved.skipDiskMatch = h[kNoSearch] != 0;
    return saved;
}

bool imageKind(std::uint8_t kind) { return kind >= kImageFixedDisk && kind <= kImageInnerVolume; }

} // namespace

SavedSourceLookup MatchSavedScanSource(const SavedSourceIdentity& saved, const QString& untitledDisk,
                                       const DriveList* list, SavedSourceMatch matchRule)
{
    SavedSourceLookup result;
    if (imageKind(saved.nodeKind)) {
        if (!QFileInfo::exists(saved.imagePath)) {
            result.hint = saved.imagePath;
            return result;
        }
        result.found = true;
        return result;
    }
    if (saved.nodeKind == kOpticalDrive || saved.skipDiskMatch) {
        result.found = true;
        return result;
    }

    const QByteArray model = trimmedRight(saved.model);
    const QByteArray serial = trimmedRight(saved.serial);
    const std::uint32_t identityValue = saved.identityValue;
    const bool savedTexts = !model.isEmpty() || !serial.isEmpty();
    const DriveListNode* match = nullptr;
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
        return result;
    }
    result.hint = QString::fromLatin1(model);
    result.hint += model.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (");
    result.hint += serial.isEmpty() ? untitledDisk : QString::fromLatin1(serial);
    result.hint += u')';
    return result;
}

SavedSourceLookup MatchSavedScanSource(const QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                       const DriveList* list, SavedSourceMatch matchRule)
{
    if (header.size() < saved_header::kMinBytes)
        return {};
    return MatchSavedScanSource(identityOf(header, sourceName), untitledDisk, list, matchRule);
}

SavedSourceLookup FindSavedScanSource(const SavedSourceIdentity& saved, const QString& untitledDisk,
                                      SavedSourceMatch matchRule)
{
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> list = app.drives.list;
    SavedSourceLookup result = MatchSavedScanSource(saved, untitledDisk, list.get(), matchRule);
    if (result.found || !imageKind(saved.nodeKind))
        app.scan.EngineStarted = 1;
    return result;
}

SavedSourceLookup FindSavedScanSource(QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                      SavedSourceMatch matchRule)
{
    if (header.size() < saved_header::kMinBytes)
        return {};
    SavedSourceLookup result = FindSavedScanSource(identityOf(header, sourceName), untitledDisk, matchRule);
    if (result.matchedDrive)
        header[saved_header::kDrive] = static_cast<char>(*result.matchedDrive);
    return result;
}
