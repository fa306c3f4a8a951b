// The folder passes over the remains of FAT and NTFS volumes that a deep
// scan met inside an HFS+ volume.
#include "engines/hfs/mac_file_sys.h"

void MacFileSys::AddFatFolders() {}

void MacFileSys::AddNtfsFolders() {}
