// Finding the source of a saved scan again: the image file, or the disk
// with the saved model and serial (whatever drive number it has now).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Offsets in a saved scan's header that the ext and HFS restores read (the
// scan-information reader checks its own offsets against these).
namespace saved_header {
constexpr int kDrive = 2;
constexpr int kSourcePath = 359;   // 520 bytes, UTF-16
constexpr int kModel = 879;
constexpr int kSerial = 920;
constexpr int kFirmwareEnd = 941;
constexpr int kIdentityValue = 950;
constexpr int kSourceKind = 954;
constexpr int kNoSearch = 959;
// Bytes a header must hold for these fields.
constexpr int kMinBytes = 960;
} // namespace saved_header

struct SavedSourceLookup {
    bool found = false;
    // The matched disk's drive number, when a disk was searched and found.
    std::optional<std::uint8_t> matchedDrive;
    // What to show when the source is missing: the image path, or the
    // disk's model and serial ("Untitled Disk" standing for no serial).
    QString hint;
};

// How a removable disk with identity texts is recognised.
enum class SavedSourceMatch : std::uint8_t {
    ModelAndSerial,        // model and serial
    RemovableAlsoBySize,   // model and serial, and the saved sector count
};

// What a saved scan tells of its source, as the reader of the file gives it.
struct SavedSourceIdentity {
    std::uint8_t drive = 0;
    QString imagePath;
    QByteArray model;
    QByteArray serial;
    // The sector count of the disk (its low 32 bits).
    std::uint32_t identityValue = 0;
    std::uint8_t nodeKind = 0;
    bool skipDiskMatch = false;
};

// Looks for the source a saved scan header (at least saved_header::kMinBytes
// bytes) names, `sourceName` being its image path. On a matched disk the
// header's drive byte becomes the matched drive's number. An optical drive and a
// header whose no-search flag is set are taken as they are. A disk that was an
// image file (a loop device; the header keeps the file in the source path) is
// the disk that is that file again, of the saved size. Otherwise a disk is the
// saved one when its model and serial are the saved ones, or, for a disk that
// names neither, when its world wide name or partition-table identity
// (DiskRecord::stableId, kept in the model's place) and size are the saved
// ones; without any identity a removable disk is taken by its size, and a
// fixed disk only when it is the one disk of that size. Sets the
// engine-started flag unless an image is missing. `untitledDisk` is the
// translated "Untitled Disk". With SavedSourceMatch::RemovableAlsoBySize a
// removable disk must also have the sector count the header keeps (the low
// 32 bits, at saved_header::kIdentityValue), so that another stick of the
// same make is not taken for it.
SavedSourceLookup FindSavedScanSource(QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                      SavedSourceMatch match = SavedSourceMatch::ModelAndSerial);

// The same search for the source `saved` names, as the scan-information
// reader gives it (the matched drive is only in the result).
SavedSourceLookup FindSavedScanSource(const SavedSourceIdentity& saved, const QString& untitledDisk,
                                      SavedSourceMatch match = SavedSourceMatch::ModelAndSerial);

class DriveList;
// The same search in `list` (null: no disk is found) without side effects:
// neither the header nor GlobalApp changes, so a caller may ask whether a
// saved scan's source is there before anything is restored, on any thread
// that keeps `list` alive.
SavedSourceLookup MatchSavedScanSource(const QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                       const DriveList* list,
                                       SavedSourceMatch match = SavedSourceMatch::ModelAndSerial);
SavedSourceLookup MatchSavedScanSource(const SavedSourceIdentity& saved, const QString& untitledDisk,
                                       const DriveList* list,
                                       SavedSourceMatch match = SavedSourceMatch::ModelAndSerial);
