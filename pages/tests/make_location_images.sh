#!/usr/bin/env bash
# Makes the disks the location-page tests list: a fixed MBR disk with a FAT32
# and an NTFS volume, and a removable disk that is one FAT volume.
# Usage: make_location_images.sh OUTDIR
# Every image is sparse; the file systems are made by the real tools and
# placed into the disk image with dd.
set -euo pipefail
out=${1:?usage: make_location_images.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$out"
export PATH="$PATH:/sbin:/usr/sbin"
tmp=$(mktemp -d "$out/parts.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

rm -f fixed.img stick.img
truncate -s 96M fixed.img
sfdisk -q fixed.img <<'TABLE'
label: dos
start=2048, size=81920, type=c
start=83968, size=81920, type=7
TABLE
truncate -s $((81920 * 512)) "$tmp/fat32.img"
mkfs.fat -F 32 -s 1 -n SYSTEMFAT "$tmp/fat32.img" >/dev/null
dd if="$tmp/fat32.img" of=fixed.img bs=4M oflag=seek_bytes seek=$((2048 * 512)) conv=notrunc,sparse status=none
truncate -s $((81920 * 512)) "$tmp/ntfs.img"
mkntfs -q -F -Q -s 512 -L DATANTFS -p 83968 -H 255 -S 63 "$tmp/ntfs.img" >/dev/null 2>&1
dd if="$tmp/ntfs.img" of=fixed.img bs=4M oflag=seek_bytes seek=$((83968 * 512)) conv=notrunc,sparse status=none

truncate -s 16M stick.img
mkfs.fat -F 16 -n USBSTICK stick.img >/dev/null
