// The eight file-type groups of the file-type view and the rule that takes a
// file name to its group.
//
// Both lookups are pure functions of the name, safe on any thread; they run
// once per found file, so they go through a hash built once, not through the
// 240-entry lists.
#pragma once

#include "core/recovery_extensions.h"

#include <QString>
#include <cstdint>
#include <span>

class GlobalApp;

using TypeGroupCode = std::uint32_t;

inline constexpr TypeGroupCode kTypeGroupNone = 0;              // the name has no '.'
inline constexpr TypeGroupCode kTypeGroupPhotos = 0x800F3B09;
inline constexpr TypeGroupCode kTypeGroupAudio = 0x800F3B0A;
inline constexpr TypeGroupCode kTypeGroupVideo = 0x800F3B0B;
inline constexpr TypeGroupCode kTypeGroupDocuments = 0x800F3B0C;
inline constexpr TypeGroupCode kTypeGroupText = 0x800F3B0D;
inline constexpr TypeGroupCode kTypeGroupArchives = 0x800F3B0E;
inline constexpr TypeGroupCode kTypeGroupApplications = 0x800F3B0F;
inline constexpr TypeGroupCode kTypeGroupMiscellaneous = 0x800F3B10;   // every extension no list holds

// The seven listed groups in the order their lists are tested.
inline constexpr TypeGroupCode kListedTypeGroups[] = {kTypeGroupPhotos,    kTypeGroupAudio, kTypeGroupVideo,
                                                      kTypeGroupDocuments, kTypeGroupText,  kTypeGroupArchives,
                                                      kTypeGroupApplications};

// The upper-case extensions of a listed group, in test order; empty for the
// miscellaneous group and for any other code.
std::span<const char* const> typeGroupExtensions(TypeGroupCode group);

// The group's caption in the file-type view as an untranslated source text
// ("Photos", "Audio", "Video", "Document", "Text", "Archive", "Applications",
// "Miscellaneous"; the view translates it in the results window's context);
// null for any other code.
const char* typeGroupSourceName(TypeGroupCode group);

// The group of an upper-case extension: the listed group that holds it, else
// the miscellaneous group.
TypeGroupCode typeGroupOfExtension(const QString& upperExtension);

// The group of a file: blanks around the name are removed, the extension is
// the text after the last '.', compared without regard to case. 0 for a name
// without a '.'.
TypeGroupCode GetTypeGroupCode(const QString& fileName);

// kTypeGroupPhotos when the name ends in one of the seven extensions the
// preview shows directly (BMP, PNG, JPEG, JPG, TIFF, TIF, GIF); otherwise 0.
// The name is not trimmed first.
TypeGroupCode GetViewableImageGroupCode(const QString& fileName);

// The lists the recovery extension list takes from the groups: documents,
// photos, audio and video, with the e-mail list of the recovery list itself.
RecoveryCategoryLists recoveryCategoryLists();

// Rebuilds the application's recovery extension list from its category flags.
void BuildRecoveryExtensionList(GlobalApp& app);
