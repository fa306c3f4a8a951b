// Pictures of the optical result tree: the drive, its sessions, tracks and
// volumes (by file system), audio tracks and folders, chosen by the id range
// of the entry the item shows.
#pragma once

#include <QString>
#include <cstdint>

namespace opticaltree {

// The image set of a scale ("96-DPI", "120-DPI", "144-DPI"); empty for a
// scale that has none (then items get no picture).
QString imageSet(float dpiScale);
// The drive's picture for the root item; empty for no picture.
QString rootIconPath(float dpiScale);
// The picture of a session, track, volume, folder or audio track; empty for
// none (an id of 0, a volume of an unknown kind, a scale without a set).
QString itemIconPath(std::uint32_t id, std::uint8_t kindBits, std::uint8_t attributes, bool deleted, float dpiScale);
// The picture of a lost HFS folder of a disc (an audio track's picture is
// one size for every scale).
QString lostFolderIconPath(std::uint8_t attributes, bool deleted, float dpiScale);

} // namespace opticaltree
