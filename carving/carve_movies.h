// Camera models that the camera-movie carve routine recognises in the EXIF
// block of a QuickTime movie, by the code it stores in
// CarveResult::cameraCode (the clip reader and writer use the same codes).
#pragma once

#include <cstdint>

namespace media {

constexpr int kCameraModelCount = 8;

// The EXIF Model text of camera code 1..8 (nullptr for other codes).
const char* CameraModelText(int code);

// The code of an EXIF Model text (compared up to its terminating zero), 0
// when it names no model of the table.
int CameraCodeOfModel(const std::uint8_t* text, std::uint64_t length);

} // namespace media
