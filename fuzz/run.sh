#!/bin/bash
# Runs one fuzz target for a total time, starting it again after each finding so that one fault
# does not end the run: fuzz/run.sh BUILD_DIR TARGET SECONDS
# The corpus grows in fuzz/corpus-TARGET (not kept in the repository), findings land in
# fuzz/found-TARGET/, the log in fuzz/found-TARGET/log. Files are written under $TMPDIR (the INI
# target saves a file per input), best a memory file system such as /dev/shm.
set -u
# The targets never show a window: a display left in the environment is not theirs to use.
export QT_QPA_PLATFORM=offscreen
build=$1 target=$2 total=$3
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus-$target found=$here/found-$target
seeds=$("$here/seeds.sh" "$target" "$here/seeds-$target") || exit 1
mapfile -t seeds <<<"$seeds"
mkdir -p "$corpus" "$found"
end=$((SECONDS + total))
while ((SECONDS < end)); do
  "$build/bin/${target}_fuzz" "$corpus" "${seeds[@]}" -max_total_time=$((end - SECONDS)) \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$found/" >>"$found/log" 2>&1
done
