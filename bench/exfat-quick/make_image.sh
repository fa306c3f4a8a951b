#!/usr/bin/env bash
# Makes an image of the exFAT quick-scan benchmark: a sparse exFAT volume
# (4 KiB clusters) holding FILES small files in 100 folders, written through
# exfat-fuse (needs root, /dev/fuse and a loop device, as the engine's test
# fixtures).
#
# Usage: make_image.sh IMAGE FILES
set -euo pipefail
img=${1:?usage: make_image.sh IMAGE FILES}
files=${2:?usage: make_image.sh IMAGE FILES}
rm -f "$img"
truncate -s $(( (files / 1000 + 1) * 16 ))M "$img"
mkfs.exfat -c 4K "$img" >/dev/null
. "$(dirname "$0")/../exfat_mount.sh"
mount_exfat "$img"
per=$((files / 100))
for d in $(seq -w 0 99); do
  mkdir "$mnt/folder $d"
  for f in $(seq 1 "$per"); do
    echo "$d $f" >"$mnt/folder $d/document $f.txt"
  done
done
