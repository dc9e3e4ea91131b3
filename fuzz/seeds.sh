#!/bin/bash
# Names the seed folders of one fuzz target, one a line: fuzz/seeds.sh TARGET LINK_DIR
# A target's seeds are the files of fuzz/seeds/TARGET/ and the test fixtures that
# fuzz/seeds/TARGET.list names (paths from the top of the tree, one a line, # for a comment), so
# that a fixture is not stored a second time as a seed. The listed files are linked into LINK_DIR
# (made afresh), since libFuzzer takes folders. The workbook target has no seeds of its own: it
# starts from the workbook fixtures.
set -eu
target=$1 links=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
folder=$here/seeds/$target list=$here/seeds/$target.list
if [[ ! -d "$folder" && ! -f "$list" ]]; then
  echo "$root/tests/import/fixtures/corpus"
  echo "$root/tests/import/fixtures/fuzz"
  exit 0
fi
[[ -d "$folder" ]] && echo "$folder"
if [[ -f "$list" ]]; then
  rm -rf "$links"
  mkdir -p "$links"
  while IFS= read -r line || [[ -n "$line" ]]; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    [[ -f "$root/$line" ]] || { echo "fuzz/seeds.sh: $list names $line, which does not exist" >&2; exit 1; }
    ln -s "$root/$line" "$links/$(basename "$line")"
  done <"$list"
  echo "$links"
fi
