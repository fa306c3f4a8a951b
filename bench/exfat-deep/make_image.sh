#!/usr/bin/env bash
# Makes the exFAT volume of the exFAT deep-scan benchmark: a SIZE_MIB MiB
# volume made by mkfs.exfat with 4 KiB clusters (the cluster size mkntfs
# gives the NTFS volume it is compared with), with every file of DOCS copied
# in through exfat-fuse. The benchmark then fills the free clusters itself.
# Needs root, /dev/fuse, a loop device and exfat-fuse.
#
# Usage: make_image.sh IMAGE SIZE_MIB DOCS
set -euo pipefail
img=${1:?usage: make_image.sh IMAGE SIZE_MIB DOCS}
size=${2:?usage: make_image.sh IMAGE SIZE_MIB DOCS}
docs=${3:?usage: make_image.sh IMAGE SIZE_MIB DOCS}
rm -f "$img"
truncate -s "${size}M" "$img"
mkfs.exfat -c 4K "$img" >/dev/null
. "$(dirname "$0")/../exfat_mount.sh"
mount_exfat "$img"
cp "$docs"/* "$mnt/"
