// make_mac_volumes_seed IMAGE OUT: lists the Mac volumes of a disk image and
// writes every sector the listing read as a seed of the Mac-volume fuzzer.
#include "core/fuzz/seed_recorder.h"

int main(int argc, char** argv)
{
    return fuzzing::recordSeed(argc, argv, "make_mac_volumes_seed", fuzzing::listMacVolumes, true);
}
