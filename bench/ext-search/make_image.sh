#!/usr/bin/env bash
# Makes the superblock-search benchmark image: a 2 GiB ext4 volume (4 KiB
# blocks, 32,768 blocks per group) made by mke2fs with its primary superblock
# and the backups of groups 1 and 3 zeroed, so that the first superblock a
# search can take is the backup of group 5, 640 MiB into the volume.
#
# Usage: make_image.sh IMAGE
set -euo pipefail
image=${1:?usage: make_image.sh IMAGE}
PATH=$PATH:/sbin:/usr/sbin
rm -f "$image"
mke2fs -q -F -t ext4 -b 4096 "$image" 2G
for block in 0 32768 98304; do
  # The superblock lies at byte 1024 of block 0 and at byte 0 of the others.
  offset=$((block * 4096 + (block == 0 ? 1024 : 0)))
  dd if=/dev/zero of="$image" bs=1 seek="$offset" count=1024 conv=notrunc status=none
done
