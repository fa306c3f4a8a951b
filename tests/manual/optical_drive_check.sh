#!/usr/bin/env bash
# Manual check on a machine with a real CD/DVD drive and a disc in it:
# the INQUIRY fields the program reads equal those of sg_inq (sg3-utils),
# and its track starts and lead-out equal the TOC that cd-info
# (libcdio-utils) prints. Run as a user who may send SG_IO to the drive
# (root), from the build folder's parent:
#   tests/manual/optical_drive_check.sh [/dev/sr0] [build/test]
# The output is meant to be recorded with the change that touched the
# optical transport.
set -euo pipefail
device=${1:-/dev/sr0}
build=${2:-build/test}
probe="$build/tests/tools/opticalprobe"
for tool in sg_inq cd-info "$probe"; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 77; }
done
ours=$("$probe" "$device")
echo "$ours"
status=0
field() { printf '%s\n' "$ours" | sed -n "s/^$1: //p"; }
inq=$(sg_inq "$device")
check() {   # label ours theirs
  if [ "$2" = "$3" ]; then echo "ok: $1 '$2'"; else echo "DIFFERENT: $1 ours '$2' sg_inq '$3'"; status=1; fi
}
check vendor "$(field vendor)" "$(printf '%s\n' "$inq" | sed -n 's/^ *Vendor identification: *//p' | sed 's/ *$//')"
check product "$(field product)" "$(printf '%s\n' "$inq" | sed -n 's/^ *Product identification: *//p' | sed 's/ *$//')"
check revision "$(field revision)" "$(printf '%s\n' "$inq" | sed -n 's/^ *Product revision level: *//p' | sed 's/ *$//')"

# cd-info lists "  N: MM:SS:FF  LSN type ..." per track and "170: ... LSN leadout".
theirs=$(cd-info --no-header --no-device-info --no-cddb --no-analyze --quiet "$device" 2>/dev/null |
  awk '/^ *[0-9]+: [0-9]+:[0-9]+:[0-9]+ +[0-9]+/ { n=$1; sub(":", "", n); if (n == "170") print "leadout " $3+0; else print "track " n+0 " start " $3+0 }')
mine=$(printf '%s\n' "$ours" | sed -n 's/^\(track [0-9]* start [0-9]*\).*/\1/p; s/^\(leadout [0-9]*\)$/\1/p')
if [ "$mine" = "$theirs" ]; then
  echo "ok: TOC matches cd-info"
else
  echo "DIFFERENT TOC"; echo "ours:"; echo "$mine"; echo "cd-info:"; echo "$theirs"; status=1
fi
exit $status
