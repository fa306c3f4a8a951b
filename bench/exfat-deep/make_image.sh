#!/usr/bin/env bash
# Makes the exFAT volume of the exFAT deep-scan benchmark: a SIZE_MIB MiB
# volume made by mkfs.exfat with CLUSTER_BYTES clusters (the size the NTFS
# volume it is compared with gets), with every file of DOCS copied in through
# exfat-fuse. The benchmark then fills the free clusters itself. Needs root,
# /dev/fuse, a loop device and exfat-fuse.
#
# Usage: make_image.sh IMAGE SIZE_MIB CLUSTER_BYTES DOCS
set -euo pipefail
usage="usage: make_image.sh IMAGE SIZE_MIB CLUSTER_BYTES DOCS"
img=${1:?$usage}
size=${2:?$usage}
cluster=${3:?$usage}
docs=${4:?$usage}
rm -f "$img"
truncate -s "${size}M" "$img"
mkfs.exfat -c "$cluster" "$img" >/dev/null
. "$(dirname "$0")/../exfat_mount.sh"
mount_exfat "$img"
cp "$docs"/* "$mnt/"
