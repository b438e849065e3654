#!/usr/bin/env bash
# Assembles the Yz1 benchmarks' corpus in DIR unless it is already there: regular files only
# (no links), about 170 MB of shared libraries and 30 MB of documentation, like an application
# folder. Built beside DIR and renamed, so an interrupted run never leaves half a corpus.
#   bench/yz1/corpus.sh DIR
set -euo pipefail
corpus=$1
[ -d "$corpus" ] && exit 0
echo "== assembling the corpus in $corpus"
rm -rf "$corpus.part"
mkdir -p "$corpus.part"
take() {
  local src=$1 limit=$2 total=0 size
  while IFS= read -r -d '' f; do
    size=$(stat -c %s "$f")
    [ $((total + size)) -gt "$limit" ] && continue
    mkdir -p "$corpus.part/$(dirname "${f#/}")"
    cp -p "$f" "$corpus.part/${f#/}"
    total=$((total + size))
  done < <(find "$src" -type f -print0 | sort -z)
}
take /usr/lib/x86_64-linux-gnu $((170 * 1024 * 1024))
take /usr/share/doc $((30 * 1024 * 1024))
mv "$corpus.part" "$corpus"
