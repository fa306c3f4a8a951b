#!/usr/bin/env bash
# Seeds of the CD/DVD scanner fuzzer: small discs made by xorriso (Rock
# Ridge with its continuation areas, Joliet, El Torito) and genisoimage
# (Rock Ridge, Joliet), each without its 32 KiB system area, and an ISO/HFS+
# hybrid as a whole disc. With a second
# folder, UDF discs go there: a genisoimage bridge disc (UDF 1.02 beside ISO
# 9660) and mkudffs discs with a VAT (UDF 1.50 and 2.50) and a sparing
# table, cut after the sectors the reader visits (their anchor lies at
# sector 256, so they are longer).
set -euo pipefail
out=$1
udf=${2:-}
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
# An ISO/HFS+ hybrid as a whole disc (from its Apple partition map at sector 0).
xorriso -as mkisofs -quiet -no-pad -hfsplus -V HYB -o "$work/h.iso" "$work/content" 2>/dev/null
dd if="$work/h.iso" of="$out/h.seed" bs=2048 count=64 status=none
if [ -n "$udf" ]; then
  mkdir -p "$udf"
  genisoimage -quiet -udf -V UDFSEED -o "$work/u.iso" "$work/content" 2>/dev/null
  mkudffs --media-type=cdr --vat --udfrev=1.50 --label=V150 "$work/v.img" 20000 >/dev/null
  mkudffs --media-type=bdr --udfrev=2.50 --label=V250 "$work/b.img" 20000 >/dev/null
  mkudffs --media-type=cdrw --label=SPARE "$work/s.img" 2000 >/dev/null
  for image in u.iso v.img b.img s.img; do
    dd if="$work/$image" of="$udf/${image%.*}.seed" bs=2048 skip=16 count=600 status=none
  done
fi
