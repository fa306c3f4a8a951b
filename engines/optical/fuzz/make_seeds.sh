#!/usr/bin/env bash
# Seeds of the CD/DVD scanner fuzzer: small discs made by xorriso (Rock
# Ridge with its continuation areas, Joliet, El Torito) and genisoimage
# (Rock Ridge, Joliet), each without its 32 KiB system area.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/content/A Long Folder Name/deeper"
printf 'seed\n' >"$work/content/a.txt"
printf 'x\n' >"$work/content/A Long Folder Name/deeper/a file with a rather long name.txt"
head -c 4096 /dev/zero >"$work/content/boot.bin"
xorriso -as mkisofs -quiet -no-pad -R -J -V SEED -o "$work/x.iso" "$work/content" 2>/dev/null
xorriso -as mkisofs -quiet -no-pad -R -V BOOT -b boot.bin -no-emul-boot -c boot.cat \
  -o "$work/b.iso" "$work/content" 2>/dev/null
genisoimage -quiet -R -J -V GEN -o "$work/g.iso" "$work/content" 2>/dev/null
for image in x b g; do
  # 64 sectors from sector 16 on (no pipe: a closed pipe would fail the script)
  dd if="$work/$image.iso" of="$out/$image.seed" bs=2048 skip=16 count=64 status=none
done
