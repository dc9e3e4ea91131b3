#!/usr/bin/env bash
# The script engine next to Lua 5.4 and CPython on the same small programs (bench/script/micro:
# each program written as PascalScript for scriptrun, as Lua and as Python). All three run side
# by side on this machine at this moment; the table gives the mean wall time of each and our
# time as a multiple of theirs (the targets: at most 2x Lua, below 1x Python).
#
# Run from anywhere; scriptrun is taken from the Release build in build-bench/ (SCRIPTRUN
# overrides).
# RUNS sets the number of timed runs per program (default 5).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scriptrun="${SCRIPTRUN:-$root/build-bench/bin/scriptrun}"
lua="${LUA:-lua5.4}"
python="${PYTHON:-python3}"
runs="${RUNS:-5}"

for tool in "$scriptrun" "$lua" "$python"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "compare.sh: $tool not found" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Mean wall time in seconds of running the command line "$@" $runs times (after one warm-up).
mean_time() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/t.json" --style none \
      --output null -- "$(printf '%q ' "$@")" >/dev/null 2>&1
    "$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' \
      "$work/t.json"
  else
    "$python" - "$runs" "$@" <<'EOF'
import subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
total = 0.0
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    total += time.perf_counter() - start
print(total / runs)
EOF
  fi
}

printf '%-12s %10s %10s %10s %9s %9s\n' program "ours ms" "lua ms" "python ms" "ours/lua" "ours/py"
status=0
for pas in "$here"/micro/*.pas; do
  name="$(basename "$pas" .pas)"
  luafile="$here/micro/$name.lua"
  pyfile="$here/micro/$name.py"
  # The three versions must compute the same (our numbers print with a decimal comma).
  ours_out="$("$scriptrun" "$pas" | tr ',' '.')"
  lua_out="$("$lua" "$luafile")"
  py_out="$("$python" "$pyfile")"
  if [[ "$ours_out" != "$lua_out" || "$ours_out" != "$py_out" ]]; then
    echo "compare.sh: $name: the programs disagree: '$ours_out' / '$lua_out' / '$py_out'" >&2
    status=1
    continue
  fi
  ours="$(mean_time "$scriptrun" "$pas")"
  theirs_lua="$(mean_time "$lua" "$luafile")"
  theirs_py="$(mean_time "$python" "$pyfile")"
  "$python" -c '
import sys
name, ours, lua, py = sys.argv[1], *map(float, sys.argv[2:])
print("%-12s %10.1f %10.1f %10.1f %9.2f %9.2f" % (name, ours * 1e3, lua * 1e3, py * 1e3, ours / lua, ours / py))
' "$name" "$ours" "$theirs_lua" "$theirs_py"
done
exit $status
