#!/usr/bin/env bash
# Makes a fixture script's output once for a whole ctest run: runs
# `bash SCRIPT DIR.partial`, then moves it to DIR and marks it complete, so a
# test never sees half of it. Exit codes are the script's (77: a tool is
# missing; the tests then make or skip their own).
# Usage: make_shared_fixture.sh DIR SCRIPT
set -euo pipefail
dir=${1:?usage: make_shared_fixture.sh DIR SCRIPT}
script=${2:?usage: make_shared_fixture.sh DIR SCRIPT}
rm -rf "$dir" "$dir.partial"
mkdir -p "$dir.partial"
bash "$script" "$dir.partial"
touch "$dir.partial/.complete"
mv "$dir.partial" "$dir"
