// make_partition_walk_seed IMAGE OUT: runs the partition walks over a disk
// image and writes every sector they read as a fuzzer seed.
#include "core/fuzz/seed_recorder.h"

int main(int argc, char** argv)
{
    return fuzzing::recordSeed(argc, argv, "make_partition_walk_seed", fuzzing::runPartitionWalks, false);
}
