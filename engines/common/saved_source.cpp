/*
 * Decides whether the source a saved scan was made from is present now, and under which drive
 * number. The scan's header is decoded into an identity, which is compared first by kind (image,
 * optical drive), then by backing image file, then by the disk's texts, stable id or size against
 * the drive list. The Match functions only compute an answer; the Find functions run them on the
 * application's current drive list and also change state, in the application and in the caller's
 * header. A failed lookup carries a hint naming the source that was wanted.
 */
#include "engines/common/saved_source.h"

#include "core/byte_order.h"
#include "core/global_app.h"

#include <QFileInfo>

#include <vector>

namespace {

// A fixed-length text field: up to its first NUL, trailing blanks left out.
QByteArray textField(const std::uint8_t* p, int bytes)
{
    int n = 0;
    while (n < bytes && p[n] != 0)
        ++n;
    // The explicit length keeps a field that fills all its bytes, and so has no NUL, from being
    // read past its end.
    QByteArray text(reinterpret_cast<const char*>(p), n);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

// Unlike textField this also drops trailing NULs. Saved and current texts both pass through it, so
// padding alone cannot make them differ.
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
    // Each text field ends where the next one starts, so its length is the difference of the two
    // offsets.
    saved.model = textField(h + kModel, kSerial - kModel);
    saved.serial = textField(h + kSerial, kFirmwareEnd - kSerial);
    saved.identityValue = bytes::le32(h + kIdentityValue);
    saved.nodeKind = h[kSourceKind];
    saved.skipDiskMatch = h[kNoSearch] != 0;
    return saved;
}

// Relies on the image kinds having consecutive values, with kImageFixedDisk lowest and
// kImageInnerVolume highest.
bool imageKind(std::uint8_t kind) { return kind >= kImageFixedDisk && kind <= kImageInnerVolume; }

} // namespace

SavedSourceLookup MatchSavedScanSource(const SavedSourceIdentity& saved, const QString& untitledDisk,
                                       const DriveList* list, SavedSourceMatch matchRule)
{
    SavedSourceLookup result;
    // An image is looked up by its path alone; matchedDrive stays unset, as no drive number
    // applies.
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

    const std::uint32_t identityValue = saved.identityValue;
    const auto sameSize = [identityValue](const DiskRecord& disk) {
        // The header keeps the low 32 bits of the sector count.
        return static_cast<std::uint32_t>(disk.totalSectors) == identityValue;
    };
    // Visits all fixed disks before the removable ones. Callers keep the first match, so a fixed
    // disk wins over a removable one; a null list visits nothing.
    const auto disks = [list](const auto& visit) {
        for (std::uint8_t wanted : {std::uint8_t(kFixedDisk), std::uint8_t(kRemovableDisk)}) {
            if (!list)
                return;
            list->forEach([&](const DriveListNode& node) {
                if (node.kind == wanted && node.disk)
                    visit(node, *node.disk);
            });
        }
    };
    const DriveListNode* match = nullptr;

    // A disk that was an image file (a loop device attached to it) is
    // that file again, of the same size, under whatever number it has now.
    if (!saved.imagePath.isEmpty()) {
        disks([&](const DriveListNode& node, const DiskRecord& disk) {
            // A saved size of 0 counts as unknown and is not compared.
            if (!match && disk.imageFile == saved.imagePath && (identityValue == 0 || sameSize(disk)))
                match = &node;
        });
        if (match) {
            result.found = true;
            result.matchedDrive = match->disk->driveNumber;
            return result;
        }
        // A saved image path settles the matter: without its loop device, no disk is tried by
        // model or size.
        result.hint = saved.imagePath;
        return result;
    }

    const QByteArray model = trimmedRight(saved.model);
    const QByteArray serial = trimmedRight(saved.serial);
    const bool savedTexts = !model.isEmpty() || !serial.isEmpty();
    // Fixed disks that tell nothing of themselves and are of the saved size.
    std::vector<const DriveListNode*> bareOfSize;
    disks([&](const DriveListNode& node, const DiskRecord& disk) {
        if (match)
            return;
        const QByteArray diskModel = disk.identity ? trimmedRight(disk.identity->model.trimmed()) : QByteArray();
        const QByteArray diskSerial = disk.identity ? trimmedRight(disk.identity->serial.trimmed()) : QByteArray();
        const bool diskTexts = !diskModel.isEmpty() || !diskSerial.isEmpty();
        const bool removable = node.kind == kRemovableDisk;
        // A disk without model and serial is named by its world wide name
        // or partition-table identity, and must be of the saved size.
        const QByteArray stableId = trimmedRight(disk.stableId);
        // With texts on both sides, model and serial must both agree, and a removable disk's size
        // too under RemovableAlsoBySize. With saved texts only, the stable id must equal the saved
        // model and the saved serial be empty. With no saved texts, a removable disk goes by size
        // at once, while a bare fixed disk is only collected, since a later one may be of the same
        // size.
        bool same = false;
        if (savedTexts && diskTexts)
            same = diskModel == model && diskSerial == serial &&
                   (!removable || matchRule != SavedSourceMatch::RemovableAlsoBySize || sameSize(disk));
        else if (savedTexts)
            same = !stableId.isEmpty() && serial.isEmpty() && stableId == model && sameSize(disk);
        else if (removable)
            same = !diskTexts && sameSize(disk);
        else if (!diskTexts && stableId.isEmpty() && disk.imageFile.isEmpty() && identityValue != 0 && sameSize(disk))
            bareOfSize.push_back(&node);
        if (same)
            match = &node;
    });
    // Without any identity a fixed disk is taken by its size only when no
    // other disk of that size could be meant.
    if (!match && bareOfSize.size() == 1)
        match = bareOfSize.front();
    if (match) {
        result.found = true;
        result.matchedDrive = match->disk->driveNumber;
        return result;
    }
    // Gives "Model (Serial)", or "(Serial)" without a model; untitledDisk stands in for an empty
    // serial.
    result.hint = QString::fromLatin1(model);
    result.hint += model.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (");
    result.hint += serial.isEmpty() ? untitledDisk : QString::fromLatin1(serial);
    result.hint += u')';
    return result;
}

SavedSourceLookup MatchSavedScanSource(const QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                       const DriveList* list, SavedSourceMatch matchRule)
{
    // A header too short to decode gives a result that is not found and has no hint.
    if (header.size() < saved_header::kMinBytes)
        return {};
    return MatchSavedScanSource(identityOf(header, sourceName), untitledDisk, list, matchRule);
}

SavedSourceLookup FindSavedScanSource(const SavedSourceIdentity& saved, const QString& untitledDisk,
                                      SavedSourceMatch matchRule)
{
    GlobalApp& app = GlobalAppInstance();
    // The shared pointer held here keeps the list alive while it is being searched.
    const std::shared_ptr<DriveList> list = app.drives.list;
    SavedSourceLookup result = MatchSavedScanSource(saved, untitledDisk, list.get(), matchRule);
    // EngineStarted is left alone only when an image file is missing; a disk that was not found
    // still sets it.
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
    // The disk may have another number now, so the caller's header is updated to it. Images,
    // optical drives and scans with skipDiskMatch give no matchedDrive and keep the saved byte.
    if (result.matchedDrive)
        header[saved_header::kDrive] = static_cast<char>(*result.matchedDrive);
    return result;
}
