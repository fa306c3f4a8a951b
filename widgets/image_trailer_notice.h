// Shows what the disk-image trailer readers found, for the imaging pages.
#pragma once

#include "core/image_trailer.h"

// Shows the reader's notice, if its outcome calls for one, with
// ShowSmallMessage (modal). Returns whether a notice was shown.
bool ShowImageTrailerNotice(ImageTrailerStatus status, ImageTrailerReader reader);
