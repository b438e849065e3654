#!/usr/bin/env bash
# lqr-arc beside bsdtar on the Yz1 benchmarks' corpus (an application-like tree of about
# 200 MB), in one run: creation (`lqr-arc pack` / `bsdtar -c` with the same format and level;
# CAB: gcab -cz, bsdtar does not write CAB) and extraction (`lqr-arc extract` / `bsdtar -x` of
# the same archive, made by bsdtar). Wall time and peak resident memory from /usr/bin/time.
#   bench/families/run.sh [BUILD-DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
arc="$build/bin/lqr-arc"
work="$top/bench/out/families"
corpus="$top/bench/out/corpus"
export WINEPREFIX="$work/prefix" LQR_UI=null
mkdir -p "$work"
"$top/bench/yz1/corpus.sh" "$corpus"
echo "corpus: $(du -sb "$corpus" | cut -f1) bytes, $(find "$corpus" -type f | wc -l) files"

measure() {  # label, command...
  local t
  /usr/bin/time -o "$work/time.txt" -f "%e %M" "${@:2}" >/dev/null 2>&1 || echo "  ($1 failed)"
  t=$(tail -n 1 "$work/time.txt")
  printf '%-28s %8s s %8s MiB\n' "$1" "$(echo "$t" | cut -d' ' -f1)" "$(( $(echo "$t" | cut -d' ' -f2) / 1024 ))"
}

run() {  # name, lqr-arc name, bsdtar creation flags..., 
  local name=$1 file=$2; shift 2
  rm -rf "$work/ours.$file" "$work/theirs.$file" "$work/x-ours" "$work/x-theirs"
  measure "pack $name: lqr-arc" "$arc" -C "$corpus" pack "$work/ours.$file"
  if [ "$name" = cab ]; then
    measure "pack $name: gcab" sh -c "cd '$corpus' && find . -type f -printf '%P\n' | xargs -d '\n' gcab -cz '$work/theirs.$file'"
  else
    measure "pack $name: bsdtar" bsdtar "$@" -cf "$work/theirs.$file" -C "$corpus" .
  fi
  mkdir -p "$work/x-ours" "$work/x-theirs"
  measure "extract $name: lqr-arc" "$arc" -C "$work/x-ours" extract "$work/theirs.$file"
  measure "extract $name: bsdtar" bsdtar -xf "$work/theirs.$file" -C "$work/x-theirs"
  diff -r "$work/x-ours" "$work/x-theirs" >/dev/null && echo "  same files" || echo "  FILES DIFFER"
}

run zip zip --format zip
run 7z 7z --format 7zip
run tar.gz tgz -z
run tar.bz2 tar.bz2 -j
run cab cab
