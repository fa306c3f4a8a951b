#!/usr/bin/env bash
# Writes small FAT volumes for the FAT fuzz target's corpus into DIR: long and
# short names, nested and deleted folders, deleted files, several cluster sizes.
set -euo pipefail
dir=${1:?usage: make_seeds.sh DIR}
mkdir -p "$dir"
export MTOOLS_SKIP_CHECK=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'short text\n' >"$work/a.txt"
head -c 3000 /dev/zero | tr '\0' 'x' >"$work/b.bin"
printf '%%PDF-1.4\n' >"$work/c.pdf"

n=0
for spc in 1 2 4; do
  n=$((n + 1))
  img="$dir/fat12-s$spc.img"
  rm -f "$img"
  mkfs.fat -C -F 12 -s "$spc" "$img" 64 >/dev/null
  mmd -i "$img" ::/Folder ::/Folder/Nested ::/old ::/old/inner
  mcopy -i "$img" "$work/a.txt" "::/A long file name number $n.txt"
  mcopy -i "$img" "$work/b.bin" ::/Folder/B.BIN
  mcopy -i "$img" "$work/c.pdf" "::/Folder/Nested/Deleted paper.pdf"
  mcopy -i "$img" "$work/a.txt" ::/old/inner/x.txt
  mdel -i "$img" "::/Folder/Nested/Deleted paper.pdf"
  mdeltree -i "$img" ::/old
done
