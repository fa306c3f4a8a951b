#!/usr/bin/env bash
# Makes an ext4 volume of a disk in use for the bench of bytes read: its
# folders written in turns through the kernel's driver (a loop mount), one
# file per folder in turn, then every tenth file deleted. The files of one
# folder lie far apart in the inode tables, between those of the others.
#
#   make_used_image.sh IMAGE FOLDERS FILES_PER_FOLDER BLOCK_BYTES
#
# IMAGE is 2 GiB (a sparse file) with an inode for every 4 KiB (1 KiB
# blocks: one for every 1.5 KiB, room for 1,100,000 files). IMAGE.sizes
# gets three numbers: the bytes of the inode tables in use (each group's
# inodes up to the last one ever used: all of them but those dumpe2fs
# counts as unused), the bytes of all folders' blocks, and the entries
# under the root besides lost+found.
# Needs root and a loop device.
set -euo pipefail
image=${1:?usage: make_used_image.sh IMAGE FOLDERS FILES_PER_FOLDER BLOCK_BYTES}
folders=${2:?}
files=${3:?}
block=${4:?}
PATH=$PATH:/sbin:/usr/sbin
ratio=$((block == 1024 ? 1536 : 4096))
rm -f "$image" "$image.sizes"
mke2fs -q -F -t ext4 -b "$block" -I 256 -i "$ratio" "$image" 2G
mnt=$(mktemp -d)
trap 'umount "$mnt" 2>/dev/null || true; rmdir "$mnt"' EXIT
mount -o loop -t ext4 "$image" "$mnt"
python3 - "$mnt" "$folders" "$files" <<'EOF'
import os, sys
root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
paths = [os.path.join(root, "folder-%04d" % d) for d in range(folders)]
for p in paths:
    os.mkdir(p)
for n in range(files):
    for d, p in enumerate(paths):
        with open(os.path.join(p, "file-written-in-turns-%05d.txt" % n), "w") as f:
            f.write("file %d of folder %d\n" % (n, d))
os.sync()
for n in range(0, files, 10):
    for p in paths:
        os.remove(os.path.join(p, "file-written-in-turns-%05d.txt" % n))
EOF
sync
dirs=$(find "$mnt" -type d -printf '%b\n' | awk '{ s += $1 } END { print s * 512 }')
entries=$(find "$mnt" -mindepth 1 -path "$mnt/lost+found" -prune -o -print | grep -vc "^$mnt/lost+found$")
umount "$mnt"
tables=$(dumpe2fs "$image" 2>/dev/null | awk '
  /^Inodes per group:/ { ipg = $4 }
  /^Inode size:/ { isz = $3 }
  /^Group [0-9]+:/ { used += ipg }
  / unused inodes/ { for (i = 1; i < NF; i++) if ($(i + 1) == "unused") used -= $i }
  END { print used * isz }')
echo "$tables $dirs $entries" >"$image.sizes"
