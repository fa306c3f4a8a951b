#!/usr/bin/env bash
# Makes a 512 MiB disk image holding one FAT32 volume (1 MiB in, 4 KiB
# clusters) with FOLDERS folders made by mtools (in groups of 100 under
# top-level folders), with its boot sectors zeroed so that only the folders
# tell where the volume lies.
# Usage: make_image.sh FOLDERS OUT
set -euo pipefail
folders=${1:?usage: make_image.sh FOLDERS OUT}
out=${2:?usage: make_image.sh FOLDERS OUT}
export PATH="$PATH:/sbin:/usr/sbin"
start=2048
rm -f "$out"
truncate -s 512M "$out"
mkfs.fat -F 32 -s 8 --offset "$start" "$out" $(((512 * 1024 - 1024))) >/dev/null
at="$out@@$((start * 512))"
groups=$(((folders + 99) / 100))
args=()
for ((g = 0; g < groups; g++)); do args+=("::/G$g"); done
mmd -i "$at" "${args[@]}"
for ((g = 0; g < groups; g++)); do
  args=()
  for ((i = 0; i < 100 && g * 100 + i < folders; i++)); do args+=("::/G$g/F$i"); done
  mmd -i "$at" "${args[@]}"
done
dd if=/dev/zero of="$out" bs=512 seek="$start" count=1 conv=notrunc status=none
dd if=/dev/zero of="$out" bs=512 seek=$((start + 6)) count=1 conv=notrunc status=none
