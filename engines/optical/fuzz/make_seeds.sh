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
  tail -c +32769 "$work/$image.iso" | head -c 131072 >"$out/$image.seed"
done
