#!/usr/bin/env bash
# Packs and extracts a ~200 MB corpus (shared objects and documentation, like an application
# folder) with lqr-arc beside tar --zstd, tar | zstd -19 and tar -J, all in this one run.
#   bench/yz1/lqr-arc-bench.sh [BUILD-DIR]   (default: build; needs zstd, xz, GNU time)
# WORK (default: a folder under $TMPDIR) keeps the corpus between runs; RUNS sets the repeats.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
arc="$build/bin/lqr-arc"
work=${WORK:-${TMPDIR:-/tmp}/lqr-arc-bench}
runs=${RUNS:-3}
corpus="$work/corpus"
[ -x "$arc" ] || { echo "no $arc: build the lqr-arc target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing: run scripts/bootstrap" >&2; exit 1; }
mkdir -p "$work"
export WINEPREFIX="$work/prefix" LQR_UI=headless

"$top/bench/yz1/corpus.sh" "$corpus"
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $(find "$corpus" -type f | wc -l) files, $bytes bytes"
cd "$work"
out="$work/out"

# Best wall time (s), peak RSS (KiB) and the CPU time (user + sys, s) of that best run, of RUNS
# runs of a command; PREP runs before each. On a shared machine the CPU time is the steadier
# figure: a busy machine stretches the wall time of a multi-threaded pipeline most.
measure() {
  local best="" rss=0 cpu="" t m u s
  for _ in $(seq "$runs"); do
    [ -n "${PREP:-}" ] && bash -c "$PREP"
    /usr/bin/time -o "$work/time.txt" -f '%e %M %U %S' bash -c "$1" >/dev/null 2>"$work/stderr.txt" ||
      { echo "failed: $1" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    read -r t m u s <"$work/time.txt"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then
      best=$t
      cpu=$(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}')
    fi
    [ "$m" -gt "$rss" ] && rss=$m
  done
  echo "$best $rss $cpu"
}
row() {  # name, "time rss cpu", archive file (for its size)
  local t m c size="-"
  read -r t m c <<<"$2"
  [ -n "${3:-}" ] && size=$(stat -c %s "$3")
  printf '%-34s %7.2f s %7.1f MB/s %7.2f s %8d KiB  %s\n' "$1" "$t" \
    "$(awk -v b="$bytes" -v t="$t" 'BEGIN{print (t>0? b/t/1e6 : 0)}')" "$c" "$m" "$size"
}

pack() { echo "$arc --option n=1 $* -C $corpus pack"; }
extract() { echo "$arc --user-options ' -y' --option n=1 $* -C $out extract"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "== packing (best of $runs)              wall       rate       CPU    peak RSS  size (bytes)"
p_d=$(measure "$(pack) $work/d.yz1")
row "lqr-arc default level"           "$p_d" d.yz1
row "lqr-arc default level, password" "$(measure "$(pack --password bench-pw) $work/dp.yz1")" dp.yz1
row "lqr-arc c=19"                    "$(runs=1 measure "$(pack --option c=19) $work/c19.yz1")" c19.yz1
row "tar --zstd (level 3)"            "$(measure "tar -C $corpus --zstd -cf $work/t3.tar.zst .")" t3.tar.zst
row "tar | zstd -19"                  "$(runs=1 measure "tar -C $corpus -cf - . | zstd -q -19 -f -o $work/t19.tar.zst")" t19.tar.zst
row "tar -J"                          "$(measure "tar -C $corpus -cJf $work/t.tar.xz .")" t.tar.xz

echo "== the protected archive extracts equal to the corpus"
rm -rf "$out" && mkdir "$out"
bash -c "$(extract --password bench-pw) $work/dp.yz1"
diff -r "$corpus" "$out" >/dev/null && echo "equal"

export PREP="rm -rf $out && mkdir $out"
echo "== extraction (best of $runs)"
x_d=$(measure "$(extract) $work/d.yz1")
x_dp=$(measure "$(extract --password bench-pw) $work/dp.yz1")
x_19=$(measure "$(extract) $work/c19.yz1")
x_t3=$(measure "tar -C $out --zstd -xf $work/t3.tar.zst")
x_t19=$(measure "tar -C $out --zstd -xf $work/t19.tar.zst")
x_xz=$(measure "tar -C $out -xJf $work/t.tar.xz")
row "lqr-arc default level" "$x_d"
row "lqr-arc default level, password" "$x_dp"
row "lqr-arc c=19" "$x_19"
row "tar --zstd -x (level 3)" "$x_t3"
row "tar --zstd -x (level 19)" "$x_t19"
row "tar -xJ" "$x_xz"
unset PREP

echo "== goals"
ratio() { awk -v a="${1%% *}" -v b="${2%% *}" 'BEGIN{printf "%.3f", a/b}'; }
cpu() { echo "${1##* }"; }
echo "extraction / tar --zstd -x, same level, wall: default $(ratio "$x_d" "$x_t3"), password $(ratio "$x_dp" "$x_t3"), c=19 $(ratio "$x_19" "$x_t19")  (goal <= 1.3)"
echo "                                        CPU:  default $(ratio "$(cpu "$x_d")" "$(cpu "$x_t3")"), password $(ratio "$(cpu "$x_dp")" "$(cpu "$x_t3")"), c=19 $(ratio "$(cpu "$x_19")" "$(cpu "$x_t19")")"
echo "size c=19 / tar | zstd -19:              $(awk -v a="$(stat -c %s c19.yz1)" -v b="$(stat -c %s t19.tar.zst)" 'BEGIN{printf "%.4f", a/b}')  (goal <= 1.03)"
rss() { local a; read -r _ a _ <<<"$1"; echo "$a"; }
echo "extraction peak RSS (KiB):               default $(rss "$x_d"), password $(rss "$x_dp"), c=19 $(rss "$x_19")  (goal < 262144)"
echo "packing at the default level:            $(awk -v b="$bytes" -v t="${p_d%% *}" 'BEGIN{printf "%.1f", b/t/1e6}') MB/s wall, $(awk -v b="$bytes" -v t="$(cpu "$p_d")" 'BEGIN{printf "%.1f", b/t/1e6}') MB/s of CPU time  (goal >= 150)"
rm -rf "$out"
