#!/usr/bin/env bash
# Makes an image of the exFAT quick-scan benchmark: a sparse exFAT volume
# holding FILES small files in 100 folders, written through exfat-fuse (needs
# root, /dev/fuse and a loop device, as the engine's test fixtures).
#
# Usage: make_image.sh IMAGE FILES
set -euo pipefail
img=${1:?usage: make_image.sh IMAGE FILES}
files=${2:?usage: make_image.sh IMAGE FILES}
rm -f "$img"
truncate -s $(( (files / 1000 + 1) * 16 ))M "$img"
mkfs.exfat "$img" >/dev/null
loop=$(losetup -f --show "$img")
mnt=$(mktemp -d)
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  losetup -d "$loop" 2>/dev/null || true
  rmdir "$mnt" 2>/dev/null || true
}
trap cleanup EXIT
mount.exfat-fuse "$loop" "$mnt" >/dev/null
per=$((files / 100))
for d in $(seq -w 0 99); do
  mkdir "$mnt/folder $d"
  for f in $(seq 1 "$per"); do
    echo "$d $f" >"$mnt/folder $d/document $f.txt"
  done
done
