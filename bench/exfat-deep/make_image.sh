#!/usr/bin/env bash
# Makes the image of the exFAT deep-scan benchmark: a sparse 2 GiB exFAT
# volume (4 KiB clusters) with PICTURES JPEG pictures copied in through
# exfat-fuse, every second one deleted afterwards; the rest of the volume is
# never written, so the image stays sparse. The pictures are kept in
# PICS. Needs root, /dev/fuse, a loop device, exfat-fuse and ImageMagick.
#
# Usage: make_image.sh IMAGE PICS PICTURES
set -euo pipefail
img=${1:?usage: make_image.sh IMAGE PICS PICTURES}
pics=${2:?usage: make_image.sh IMAGE PICS PICTURES}
count=${3:?usage: make_image.sh IMAGE PICS PICTURES}
rm -rf "$img" "$pics"
mkdir -p "$pics"
for i in $(seq 1 "$count"); do
  convert -size $((200 + i * 7))x$((150 + i * 5)) -seed "$i" plasma:fractal -quality $((60 + i % 35)) "$pics/p$i.jpg"
done
truncate -s 2G "$img"
mkfs.exfat -c 4K "$img" >/dev/null
. "$(dirname "$0")/../exfat_mount.sh"
mount_exfat "$img"
mkdir "$mnt/photos"
for i in $(seq 1 "$count"); do
  cp "$pics/p$i.jpg" "$mnt/photos/"
done
for i in $(seq 1 2 "$count"); do rm "$mnt/photos/p$i.jpg"; done
