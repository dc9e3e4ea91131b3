#!/usr/bin/env bash
# The script engine next to Lua 5.4 and CPython on the programs of bench/script/micro, run
# interleaved with start-up taken off (see compare.py). Run from anywhere.
exec python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/compare.py" "$@"
