#!/usr/bin/env bash
# Packs and extracts a ~200 MB corpus (shared objects and documentation, like an application
# folder) with the Yz1 library beside tar --zstd and tar -J, in the same run.
#   bench/yz1/run.sh [BUILD-DIR]        (default: build; needs hyperfine, zstd, xz, GNU time)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
run="$build/bin/yz1-run"
work="$top/bench/out/yz1"
corpus="$work/corpus"
export WINEPREFIX="$work/prefix" LQR_UI=headless
mkdir -p "$work"

# Windows path of a Unix path, through drive Z:.
win() { printf 'Z:%s' "${1//\//\\}"; }

"$top/bench/yz1/corpus.sh" "$corpus"
echo "corpus: $(find "$corpus" -type f | wc -l) files, $(du -sb "$corpus" | cut -f1) bytes"

cd "$work"
rm -rf out && mkdir out
# Archives are kept between runs (the -19 and xz ones take minutes); delete $work to rebuild.
[ -f c3.yz1 ] || "$run" "c -i -c3 \"$(win "$work/c3.yz1")\" \"$(win "$corpus")\\\"" >/dev/null
[ -f c19.yz1 ] || "$run" "c -i -c19 \"$(win "$work/c19.yz1")\" \"$(win "$corpus")\\\"" >/dev/null
[ -f c3p.yz1 ] || "$run" "c -i -c3 -pbench-password \"$(win "$work/c3p.yz1")\" \"$(win "$corpus")\\\"" >/dev/null
[ -f t3.tar.zst ] || tar -C "$corpus" -cf - . | zstd -q -3 -o t3.tar.zst -f
[ -f t19.tar.zst ] || tar -C "$corpus" -cf - . | zstd -q -19 -o t19.tar.zst -f
[ -f t.tar.xz ] || tar -C "$corpus" -cf - . | xz -6 > t.tar.xz

# The protected archive extracts to the same tree before anything is timed.
rm -rf out && mkdir out
"$run" "x -y -i -pbench-password \"$(win "$work/c3p.yz1")\" \"$(win "$work/out")\\\"" >/dev/null
diff -r "$corpus" out >/dev/null && echo "protected archive extracts equal to the corpus"
rm -rf out

echo "== sizes (bytes)"
for f in c3.yz1 t3.tar.zst c19.yz1 t19.tar.zst c3p.yz1 t.tar.xz; do printf '%-12s %s\n' "$f" "$(stat -c %s "$f")"; done
awk -v a="$(stat -c %s c3.yz1)" -v b="$(stat -c %s t3.tar.zst)" 'BEGIN{printf "yz1 -c3 / tar|zstd -3:   %.4f\n", a/b}'
awk -v a="$(stat -c %s c19.yz1)" -v b="$(stat -c %s t19.tar.zst)" 'BEGIN{printf "yz1 -c19 / tar|zstd -19: %.4f\n", a/b}'

echo "== packing at the default level"
hyperfine -w 1 -r 5 -N \
  "$run 'c -i \"$(win "$work/bench.yz1")\" \"$(win "$corpus")\\'" \
  "tar -C $corpus --zstd -cf $work/bench.tar.zst ." 

echo "== extraction"
hyperfine -w 1 -r 7 --prepare "rm -rf $work/out && mkdir $work/out" \
  "$run 'x -y -i \"$(win "$work/c3.yz1")\" \"$(win "$work/out")\\'" \
  "$run 'x -y -i -pbench-password \"$(win "$work/c3p.yz1")\" \"$(win "$work/out")\\'" \
  "tar -C $work/out --zstd -xf t3.tar.zst" \
  "$run 'x -y -i \"$(win "$work/c19.yz1")\" \"$(win "$work/out")\\'" \
  "tar -C $work/out --zstd -xf t19.tar.zst" \
  "tar -C $work/out -xJf t.tar.xz"

echo "== extraction peak memory (KiB)"
for cmd in "$run 'x -y -i \"$(win "$work/c19.yz1")\" \"$(win "$work/out")\\'" \
           "$run 'x -y -i -pbench-password \"$(win "$work/c3p.yz1")\" \"$(win "$work/out")\\'" \
           "tar -C $work/out --zstd -xf t19.tar.zst"; do
  rm -rf "$work/out" && mkdir "$work/out"
  rss=$( { /usr/bin/time -v bash -c "$cmd" >/dev/null; } 2>&1 | awk '/Maximum resident/{print $6}')
  printf '%8s  %s\n' "$rss" "${cmd:0:60}"
done
rm -rf "$work/out"
