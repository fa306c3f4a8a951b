#!/usr/bin/env bash
# UDF seeds of the CD/DVD scanner fuzzer: a genisoimage bridge disc (UDF
# 1.02 beside ISO 9660) and mkudffs discs with a VAT (UDF 1.50 and 2.50)
# and a sparing table, each without its 32 KiB system area and cut after
# the sectors the reader visits.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/content/A Long Folder Name/deeper"
printf 'seed\n' >"$work/content/a.txt"
printf 'x\n' >"$work/content/A Long Folder Name/deeper/a file with a rather long name.txt"
genisoimage -quiet -udf -V UDFSEED -o "$work/u.iso" "$work/content" 2>/dev/null
mkudffs --media-type=cdr --vat --udfrev=1.50 --label=V150 "$work/v.img" 20000 >/dev/null
mkudffs --media-type=bdr --udfrev=2.50 --label=V250 "$work/b.img" 20000 >/dev/null
mkudffs --media-type=cdrw --label=SPARE "$work/s.img" 2000 >/dev/null
for image in u.iso v.img b.img s.img; do
  tail -c +32769 "$work/$image" | head -c 1228800 >"$out/${image%.*}.seed"
done
