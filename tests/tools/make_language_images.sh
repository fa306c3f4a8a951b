#!/usr/bin/env bash
# Makes the volumes the language test scans. In the FAT32, ext4 and NTFS
# volumes the directory data of the folder "docs" ("Docs") is wiped, so that a
# deep scan lists its sub-folders under the engine's lost folders, and in the
# FAT32 and ext4 ones a photo is deleted for the deep scan to carve:
#   fat32.img    mkfs.fat -F 32, filled with mtools
#   ext4.img     mke2fs -t ext4 -d
#   ntfs.img     the NTFS tree fixture (Qt's qCompress form) with the MFT
#                record of "Docs" zeroed and a photo in free clusters
#   hfsplus.img  the HFS+ partition of an xorriso hybrid
# Usage: make_language_images.sh OUTDIR HFS_FIXTURES_DIR NTFS_TREE_QZ
# (HFS_FIXTURES_DIR holds cut_hfs.py). Exits 77 when a tool is missing.
set -euo pipefail
out=${1:?usage: make_language_images.sh OUTDIR HFS_FIXTURES_DIR NTFS_TREE_QZ}
hfs=${2:?usage: make_language_images.sh OUTDIR HFS_FIXTURES_DIR NTFS_TREE_QZ}
ntfs=${3:?usage: make_language_images.sh OUTDIR HFS_FIXTURES_DIR NTFS_TREE_QZ}
export PATH="$PATH:/sbin:/usr/sbin"
for tool in mkfs.fat mcopy mdel mke2fs debugfs xorriso convert python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 77; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export MTOOLS_SKIP_CHECK=1

tree="$tmp/tree"
mkdir -p "$tree/docs/sub/deeper" "$tree/photos"
for i in 1 2 3; do
  printf 'note %s\n' "$i" >"$tree/docs/sub/note$i.txt"
  printf 'deeper %s\n' "$i" >"$tree/docs/sub/deeper/memo$i.txt"
done
printf 'top\n' >"$tree/docs/top.txt"
convert -size 320x240 plasma:fractal -quality 90 "$tree/photos/holiday.jpg"
convert -size 240x180 gradient:blue-yellow -quality 90 "$tree/photos/sunset.jpg"

# ---- FAT32 ----------------------------------------------------------------------
rm -f "$out/fat32.img"
truncate -s 64M "$out/fat32.img"
mkfs.fat -F 32 -n LANGUAGES "$out/fat32.img" >/dev/null
mcopy -s -i "$out/fat32.img" "$tree/docs" "$tree/photos" ::/
mdel -i "$out/fat32.img" ::/photos/holiday.jpg
# The first cluster of DOCS, read from the root directory, is zeroed.
python3 - "$out/fat32.img" <<'PY'
import struct, sys
with open(sys.argv[1], 'r+b') as f:
    b = f.read(512)
    bps, = struct.unpack_from('<H', b, 11)
    spc = b[13]
    reserved, = struct.unpack_from('<H', b, 14)
    fats = b[16]
    fat_size, = struct.unpack_from('<I', b, 36)
    root, = struct.unpack_from('<I', b, 44)
    data = (reserved + fats * fat_size) * bps
    cluster_bytes = spc * bps
    f.seek(data + (root - 2) * cluster_bytes)
    entries = f.read(cluster_bytes)
    for at in range(0, len(entries), 32):
        e = entries[at:at + 32]
        if e[:11] == b'DOCS       ':
            hi, = struct.unpack_from('<H', e, 20)
            lo, = struct.unpack_from('<H', e, 26)
            f.seek(data + ((hi << 16 | lo) - 2) * cluster_bytes)
            f.write(bytes(cluster_bytes))
            break
    else:
        sys.exit('no DOCS entry')
PY

# ---- ext4 -----------------------------------------------------------------------
rm -f "$out/ext4.img"
mke2fs -q -F -t ext4 -b 4096 -L languages -d "$tree" "$out/ext4.img" 32M >/dev/null
debugfs -w -R "rm /photos/holiday.jpg" "$out/ext4.img" >/dev/null 2>&1
block=$(debugfs -R "blocks /docs" "$out/ext4.img" 2>/dev/null | awk '{print $1}')
[ -n "$block" ] || { echo "no block of /docs" >&2; exit 1; }
dd if=/dev/zero of="$out/ext4.img" bs=4096 seek="$block" count=1 conv=notrunc status=none

# ---- HFS+ -----------------------------------------------------------------------
xorriso -as mkisofs -quiet -hfsplus -V LANGUAGES -o "$tmp/hybrid.iso" "$tree" 2>/dev/null
python3 "$hfs/cut_hfs.py" "$tmp/hybrid.iso" "$out/hfsplus.img"

# ---- NTFS -----------------------------------------------------------------------
python3 - "$ntfs" "$out/ntfs.img" <<'PY'
import struct, sys, zlib
with open(sys.argv[1], 'rb') as f:
    image = bytearray(zlib.decompress(f.read()[4:]))
# The folder record (flag 2) whose file name attribute (type 0x30) is "Docs".
for record in range(0, len(image), 1024):
    if image[record:record + 4] != b'FILE' or not struct.unpack_from('<H', image, record + 0x16)[0] & 2:
        continue
    at = record + struct.unpack_from('<H', image, record + 0x14)[0]
    found = False
    while at + 8 <= record + 1024:
        kind, length = struct.unpack_from('<II', image, at)
        if kind == 0xFFFFFFFF or length == 0:
            break
        if kind == 0x30:
            value = at + struct.unpack_from('<H', image, at + 0x14)[0]
            units = image[value + 0x40]
            found = found or image[value + 0x42:value + 0x42 + 2 * units].decode('utf-16-le') == 'Docs'
        at += length
    if found:
        image[record:record + 1024] = bytes(1024)
        break
else:
    sys.exit('no record of Docs')
with open(sys.argv[2], 'wb') as f:
    f.write(image)
PY
# A photo in clusters no file holds, for the deep scan to carve (the folder
# names above come back from the index entries that name them).
dd if="$tree/photos/holiday.jpg" of="$out/ntfs.img" bs=4096 seek=3800 conv=notrunc status=none
