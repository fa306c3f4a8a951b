#!/usr/bin/env bash
# Makes the image of the exFAT chain benchmark: a sparse 2 GiB exFAT volume
# (4 KiB clusters) holding one 1 GiB file "big.bin" written into the gaps of
# deleted files, so that its chain has about a thousand fragments. Needs root,
# /dev/fuse, a loop device and exfat-fuse (as the engine's test fixtures).
#
# Usage: make_image.sh IMAGE
set -euo pipefail
img=${1:?usage: make_image.sh IMAGE}
rm -f "$img"
truncate -s 2G "$img"
mkfs.exfat -c 4K "$img" >/dev/null
. "$(dirname "$0")/../exfat_mount.sh"
mount_exfat "$img"
head -c $((256 * 1024)) /dev/urandom >"$mnt/.piece"
for i in $(seq 1 2000); do cp "$mnt/.piece" "$mnt/f$i"; done
for i in $(seq 1 2 2000); do rm "$mnt/f$i"; done
rm "$mnt/.piece"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$mnt/big.bin"
