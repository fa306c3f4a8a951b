#!/usr/bin/env bash
# Makes the images of the extraction benchmark in OUTDIR: fat32.img (a
# 1 GiB FAT32 volume made by mkfs.fat and filled with mtools) and exfat.img
# (a 1 GiB exFAT volume filled through exfat-fuse), each holding one 256 MiB
# file "big.bin" written into the gaps of deleted files, so that it lies in
# many fragments. The exFAT image needs root, /dev/fuse, a loop device and
# exfat-fuse; without them only the FAT32 image is made.
#
# Usage: make_images.sh OUTDIR
set -euo pipefail
out=${1:?usage: make_images.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((256 * 1024)) /dev/urandom >"$work/piece"
head -c $((256 * 1024 * 1024)) /dev/urandom >"$work/big.bin"

fat="$out/fat32.img"
rm -f "$fat"
truncate -s 1G "$fat"
mkfs.fat -F 32 -s 8 "$fat" >/dev/null
export MTOOLS_SKIP_CHECK=1
for i in $(seq 1 800); do cp "$work/piece" "$work/f$i"; done
mcopy -i "$fat" "$work"/f* ::/
for i in $(seq 1 2 800); do mdel -i "$fat" "::/f$i"; done
# mtools looks for free clusters from the information sector's hint: point
# it at the first cluster so that big.bin fills the gaps first.
printf '\x02\x00\x00\x00' | dd of="$fat" bs=1 seek=$((512 + 0x1EC)) conv=notrunc status=none
mcopy -i "$fat" "$work/big.bin" ::/big.bin

if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ] || ! command -v mount.exfat-fuse >/dev/null; then
  echo "exfat.img not made: it needs root, /dev/fuse and exfat-fuse" >&2
  exit 0
fi
ex="$out/exfat.img"
rm -f "$ex"
truncate -s 1G "$ex"
mkfs.exfat -c 4K "$ex" >/dev/null
. "$(dirname "$0")/../exfat_mount.sh"
mount_exfat "$ex"
for i in $(seq 1 800); do cp "$work/piece" "$mnt/f$i"; done
for i in $(seq 1 2 800); do rm "$mnt/f$i"; done
cp "$work/big.bin" "$mnt/big.bin"
