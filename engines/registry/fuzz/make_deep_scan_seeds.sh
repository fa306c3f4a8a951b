#!/usr/bin/env bash
# Writes the seeds of the deep-scan fuzz target into OUT_DIR: small FAT12,
# FAT16, FAT32, exFAT, NTFS and ext volumes made by their own tools, with
# files written and deleted, folders removed and volumes quick-formatted
# over earlier ones, so that every phase of a deep scan finds something:
# deleted entries, lost folders, records of an earlier file system and
# pictures, documents and archives for carving (one of them starting with
# the fuzz target's own signature).
#
# Each seed is the byte the target reads first, then the volume's sparse
# form written by SEED_TOOL (make_volume_seeds of the fuzz build). The byte:
#   0x00 NTFS, 0x01 FAT16, 0x05 FAT12, 0x09 FAT32, 0x0D FAT without a
#   recognised type, 0x02 exFAT, 0x03 ext; with 0x10 added, photos and
#   documents instead of all types; with 0x20 added, the volume is read
#   through its own device (volume slot 0, a floppy drive's for FAT)
#   instead of as a partition of disk 0.
#
# Filled exFAT volumes and NTFS volumes with deleted files are made through
# exfat-fuse and ntfs-3g mounts of a loop device, which need root and
# /dev/fuse; without them those seeds are left out and the others made.
#
# Usage: make_deep_scan_seeds.sh OUT_DIR SEED_TOOL
set -euo pipefail
out=${1:?usage: make_deep_scan_seeds.sh OUT_DIR SEED_TOOL}
seeds=${2:?usage: make_deep_scan_seeds.sh OUT_DIR SEED_TOOL}
export PATH="$PATH:/sbin:/usr/sbin"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$out"
work=$(mktemp -d)
loop=""
mnt="$work/mnt"
cleanup() {
  if mountpoint -q "$mnt" 2>/dev/null; then umount "$mnt" || umount -l "$mnt" || true; fi
  if [ -n "$loop" ]; then losetup -d "$loop" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$mnt"

# ---- the files written to the volumes --------------------------------------------
files="$work/files"
mkdir -p "$files"
convert -size 64x48 -seed 7 plasma:fractal "$files/photo.jpg"
convert -size 48x32 -seed 8 plasma:fractal "$files/picture.png"
convert -size 32x24 -seed 9 plasma:fractal "$files/anim.gif"
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' \
  >"$files/paper.pdf"
printf '<html><head><title>Seed</title></head><body>deep scan seed</body></html>\r\n' >"$files/page.html"
printf 'plain text of a seed file\n' >"$files/note.txt"
(cd "$files" && zip -q -X archive.zip note.txt page.html)
{ printf 'QDRUSER'; head -c 1500 /dev/zero | tr '\0' 'u'; } >"$files/own.qdru"

# seed FAMILY-BYTE IMAGE NAME: the family byte (octal escape), then the
# sparse volume.
seed() {
  "$seeds" --sparse "$2" "$work/sparse"
  # shellcheck disable=SC2059
  { printf "$1"; cat "$work/sparse"; } >"$out/$3.seed"
}

# ---- FAT --------------------------------------------------------------------------
# fat_fill IMAGE: folders and files, then a deleted file, a deleted folder
# tree and a deleted picture.
fat_fill() {
  mmd -i "$1" ::/Photos ::/Photos/Summer ::/Documents ::/Old ::/Old/Inner
  mcopy -i "$1" "$files/photo.jpg" "::/Photos/Summer/A summer photo.jpg"
  mcopy -i "$1" "$files/picture.png" ::/Photos/PICTURE.PNG
  mcopy -i "$1" "$files/anim.gif" "::/Photos/Moving picture.gif"
  mcopy -i "$1" "$files/paper.pdf" "::/Documents/A paper with a long name.pdf"
  mcopy -i "$1" "$files/archive.zip" ::/Documents/ARCHIVE.ZIP
  mcopy -i "$1" "$files/own.qdru" ::/Documents/own.qdru
  mcopy -i "$1" "$files/note.txt" ::/Old/Inner/note.txt
  mcopy -i "$1" "$files/page.html" ::/Old/page.html
  mcopy -i "$1" "$files/note.txt" "::/Read me first.txt"
  mdel -i "$1" "::/Documents/A paper with a long name.pdf"
  mdel -i "$1" "::/Photos/Moving picture.gif"
  mdeltree -i "$1" ::/Old
}
fat() { # NAME FAMILY-BYTE SIZE-KIB MKFS-OPTIONS...
  local name=$1 byte=$2 size=$3
  shift 3
  rm -f "$work/$name.img"
  mkfs.fat -C "$@" "$work/$name.img" "$size" >/dev/null
  fat_fill "$work/$name.img"
  seed "$byte" "$work/$name.img" "$name"
}
# Below 3000 sectors the cluster search reads one cluster at a time, above
# it in blocks: one volume of each.
fat fat12 '\005' 1024 -F 12 -s 1
fat fat16 '\001' 4096 -F 16 -s 1
# FAT32 as mtools writes it: at least 65525 clusters (of one sector).
fat fat32 '\011' 33792 -F 32 -s 1
# The same FAT32 volume scanned for photos and documents only.
cp "$out/fat32.seed" "$out/fat32-photos.seed"
printf '\031' | dd of="$out/fat32-photos.seed" bs=1 count=1 conv=notrunc status=none
# FAT16 quick-formatted as FAT12 with larger clusters: the old folders are
# lost ones, and no longer start on cluster boundaries.
rm -f "$work/fat16-formatted.img"
mkfs.fat -C -F 16 -s 1 "$work/fat16-formatted.img" 4096 >/dev/null
fat_fill "$work/fat16-formatted.img"
mkfs.fat -F 12 -s 4 "$work/fat16-formatted.img" >/dev/null
seed '\005' "$work/fat16-formatted.img" fat16-formatted
# A 1.44 MB floppy in drive A: (volume slot 0), which has one layout.
fat floppy '\045' 1440 -F 12
# A FAT volume without a boot sector, scanned as an unrecognised volume.
cp "$work/fat12.img" "$work/fat12-noboot.img"
dd if=/dev/zero of="$work/fat12-noboot.img" bs=512 count=1 conv=notrunc status=none
seed '\015' "$work/fat12-noboot.img" fat12-noboot

# fill_mounted IMAGE MOUNT-PROGRAM: mounts the volume from a loop device
# (a block device: the unmount then waits until the file system has written
# everything), makes folders and files and deletes some of them. Fails
# without changing anything when the loop device or the mount cannot be had.
can_mount=0
if [ "$(id -u)" -eq 0 ] && [ -c /dev/fuse ] && command -v losetup >/dev/null; then can_mount=1; fi
fill_mounted() {
  loop=$(losetup -f --show "$1" 2>/dev/null) || { loop=""; return 1; }
  if ! "$2" "$loop" "$mnt" >/dev/null 2>&1; then
    losetup -d "$loop" || true
    loop=""
    return 1
  fi
  mkdir -p "$mnt/Photos/Summer" "$mnt/Documents" "$mnt/Old/Inner"
  cp "$files/photo.jpg" "$mnt/Photos/Summer/A summer photo.jpg"
  cp "$files/picture.png" "$files/anim.gif" "$mnt/Photos/"
  cp "$files/paper.pdf" "$files/archive.zip" "$files/own.qdru" "$mnt/Documents/"
  cp "$files/note.txt" "$files/page.html" "$mnt/Old/Inner/"
  rm -r "$mnt/Old" "$mnt/Documents/paper.pdf" "$mnt/Photos/anim.gif"
  umount "$mnt"
  losetup -d "$loop"
  loop=""
}

# ---- NTFS -------------------------------------------------------------------------
ntfs_copy() { # IMAGE: files copied in by ntfscp
  ntfscp -q "$1" "$files/photo.jpg" "A summer photo.jpg"
  ntfscp -q "$1" "$files/picture.png" picture.png
  ntfscp -q "$1" "$files/paper.pdf" "A paper with a long name.pdf"
  ntfscp -q "$1" "$files/archive.zip" archive.zip
  ntfscp -q "$1" "$files/own.qdru" own.qdru
  ntfscp -q "$1" "$files/note.txt" "Read me first.txt"
}
truncate -s 0 "$work/ntfs.img"
truncate -s 2M "$work/ntfs.img"
mkntfs -F -Q -q "$work/ntfs.img" >/dev/null 2>&1
ntfs_copy "$work/ntfs.img"
seed '\000' "$work/ntfs.img" ntfs
# FAT quick-formatted over that NTFS volume: the FAT scan meets its records.
cp "$work/ntfs.img" "$work/fat-over-ntfs.img"
mkfs.fat -F 12 -s 1 "$work/fat-over-ntfs.img" >/dev/null
seed '\005' "$work/fat-over-ntfs.img" fat-over-ntfs
# NTFS with folders and deleted files, through an ntfs-3g mount.
if [ "$can_mount" -eq 1 ] && command -v ntfs-3g >/dev/null; then
  truncate -s 0 "$work/ntfs-deleted.img"
  truncate -s 2M "$work/ntfs-deleted.img"
  mkntfs -F -Q -q -c 1024 "$work/ntfs-deleted.img" >/dev/null 2>&1
  if fill_mounted "$work/ntfs-deleted.img" ntfs-3g; then
    seed '\000' "$work/ntfs-deleted.img" ntfs-deleted
  fi
fi

# ---- exFAT ------------------------------------------------------------------------
# A fresh volume whose cluster heap holds the files (written behind the
# volume's back): found by carving only.
truncate -s 0 "$work/exfat.img"
truncate -s 4M "$work/exfat.img"
mkfs.exfat -L SEED "$work/exfat.img" >/dev/null
heap=$(dump.exfat "$work/exfat.img" | awk -F'\t+' '/Cluster Heap Offset/ {print $2}')
spc=$(dump.exfat "$work/exfat.img" | awk -F'\t+' '/Sector per Cluster bits/ {print 2 ^ $2}')
cluster=40
for f in photo.jpg picture.png paper.pdf archive.zip own.qdru; do
  dd if="$files/$f" of="$work/exfat.img" bs=512 seek=$((heap + (cluster - 2) * spc)) conv=notrunc status=none
  cluster=$((cluster + 4))
done
seed '\002' "$work/exfat.img" exfat
# Folders, files and deleted ones through exfat-fuse.
if [ "$can_mount" -eq 1 ] && command -v mount.exfat-fuse >/dev/null; then
  truncate -s 0 "$work/exfat-deleted.img"
  truncate -s 4M "$work/exfat-deleted.img"
  mkfs.exfat -c 4K -L SEED "$work/exfat-deleted.img" >/dev/null
  if fill_mounted "$work/exfat-deleted.img" mount.exfat-fuse; then
    seed '\002' "$work/exfat-deleted.img" exfat-deleted
  fi
fi

# ---- ext --------------------------------------------------------------------------
tree="$work/tree"
mkdir -p "$tree/Photos/Summer" "$tree/Documents" "$tree/Old/Inner"
cp "$files/photo.jpg" "$tree/Photos/Summer/A summer photo.jpg"
cp "$files/picture.png" "$files/anim.gif" "$tree/Photos/"
cp "$files/paper.pdf" "$files/archive.zip" "$files/own.qdru" "$tree/Documents/"
cp "$files/note.txt" "$files/page.html" "$tree/Old/Inner/"
printf 'small\n' >"$tree/inline.txt"
cat >"$work/ext-rm" <<'EOF'
rm /Documents/paper.pdf
rm /Photos/anim.gif
rm /Old/Inner/note.txt
rm /Old/Inner/page.html
rmdir /Old/Inner
rmdir /Old
EOF
ext() { # NAME SIZE MKE2FS-OPTIONS...
  local name=$1 size=$2
  shift 2
  rm -f "$work/$name.img"
  mke2fs -q -F "$@" -d "$tree" "$work/$name.img" "$size" >/dev/null
  debugfs -w -f "$work/ext-rm" "$work/$name.img" >/dev/null 2>&1
  seed '\003' "$work/$name.img" "$name"
}
ext ext2 2M -t ext2 -b 1024 -I 128
ext ext4 4M -t ext4 -b 4096 -O ^has_journal
ext ext4-inline 2M -t ext4 -b 1024 -O inline_data,^has_journal
# ext4 written over a filled ext2 volume: the old folders stay in its blocks.
cp "$work/ext2.img" "$work/ext4-over-ext2.img"
mke2fs -q -F -t ext4 -b 4096 -O ^has_journal -E nodiscard "$work/ext4-over-ext2.img" >/dev/null
seed '\003' "$work/ext4-over-ext2.img" ext4-over-ext2
