#!/usr/bin/env bash
# Seeds of the optical discovery fuzzer: the descriptor area, the anchor and
# the sectors it names, and the first sectors of discs made by genisoimage,
# xorriso (El Torito, HFS+ hybrid) and mkudffs. Each seed is a medium byte
# followed by records of a little-endian u16 sector number and 2,048 bytes.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/content"
printf 'seed\n' >"$work/content/a.txt"
genisoimage -quiet -R -J -V SEED -o "$work/plain.iso" "$work/content"
xorriso -as mkisofs -hfsplus -V HYB -o "$work/hybrid.iso" "$work/content" 2>/dev/null
mkfs.fat -C "$work/content/boot.img" 1440 >/dev/null
xorriso -as mkisofs -V BOOT -b boot.img -o "$work/torito.iso" "$work/content" 2>/dev/null
truncate -s 4M "$work/udf.img"
mkudffs --blocksize=2048 --media-type=dvdrw --label=SEED "$work/udf.img" >/dev/null
record() {   # image sector
  printf "\\x$(printf %02x $(($2 & 255)))\\x$(printf %02x $(($2 >> 8)))"
  dd if="$1" bs=2048 skip="$2" count=1 2>/dev/null
}
seed() {   # name medium image sectors...
  local name=$1 medium=$2 image=$3
  shift 3
  {
    printf "\\x$(printf %02x "$medium")"
    for s in "$@"; do record "$image" "$s"; done
  } >"$out/$name.seed"
}
seed plain-dvd 2 "$work/plain.iso" 0 16 17 18 19
seed plain-cd 1 "$work/plain.iso" 16 17 18
seed hybrid 2 "$work/hybrid.iso" 0 16 17 18
seed torito 0 "$work/torito.iso" 16 17 18 19
seed udf 3 "$work/udf.img" 16 17 18 256 32 33 34 35 36
