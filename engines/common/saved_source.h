// Finding the source of a saved scan again: the image file, or the disk
// with the saved model and serial (whatever drive number it has now).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Offsets in a saved scan's header shared by the FAT and exFAT forms.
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

// Looks for the source a saved scan header (at least saved_header::kMinBytes
// bytes) names, `sourceName` being its image path. On a matched disk the
// header's drive byte becomes the matched drive's number. An optical drive and a
// header whose no-search flag is set are taken as they are. A disk is the
// saved one when its model and serial are the saved ones; only when neither
// side has identity texts is a removable disk taken by its size. Sets the
// engine-started flag unless an image is missing. `untitledDisk` is the
// translated "Untitled Disk". With SavedSourceMatch::RemovableAlsoBySize a
// removable disk must also have the sector count the header keeps (the low
// 32 bits, at saved_header::kIdentityValue), so that another stick of the
// same make is not taken for it.
SavedSourceLookup FindSavedScanSource(QByteArray& header, const QString& sourceName, const QString& untitledDisk,
                                      SavedSourceMatch match = SavedSourceMatch::ModelAndSerial);
