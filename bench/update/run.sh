#!/usr/bin/env bash
# A whole update of an installation with executables and manuals of several MB (headless: start,
# press Update, until the process ends) beside its floor in the same run: tar --zstd -x of the
# same files into a copy of the installation, then cp of the files the update replaces. Also the
# update with its flushes made no-ops (nosync.so preloaded), to show what they cost, and the
# peak memory of each, and the number of flushes of one update (with strace).
#   bench/update/run.sh [BUILD-DIR]   (default: build; needs zstd and GNU time)
# WORK (default: a folder under $TMPDIR) is where it all happens; RUNS sets the repeats.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=${WORK:-${TMPDIR:-/tmp}/lqr-update-bench}
runs=${RUNS:-5}
for p in bin/lqr-updater bin/lqr-arc bin/lqr-prefix bin/lqr-arc bin/update-bench-files lib/nosync.so; do
  [ -e "$build/$p" ] || { echo "no $build/$p: build the lqr-updater, lqr-prefix, lqr-arc, update-bench-files and nosync targets" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "GNU time is missing: run scripts/bootstrap" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix"
"$build/bin/lqr-prefix" init >/dev/null
"$build/bin/update-bench-files" "$work/files"
drive_c="$WINEPREFIX/drive_c"
inst="$drive_c/Program Files/Norvane/LQRay3.0"
kit="$drive_c/Patchkit"
mkdir -p "$kit" "$(dirname "$inst")"
cp -a "$work/files/install" "$work/pristine"
"$build/bin/lqr-arc" -C "$work/files/package" --password K3B7F1G5J9M --user-options '-k0 -b4' pack 'c:\Patchkit\LQRPack.yz1' >/dev/null
cp "$kit/LQRPack.yz1" "$work/LQRPack.yz1"
# The same package at the library's default key derivation cost, to show what -k0 spares.
"$build/bin/lqr-arc" -C "$work/files/package" --password K3B7F1G5J9M --user-options '-b4' pack "z:$work/LQRPack-k1.yz1" >/dev/null
tar -C "$work/files/package" --zstd -cf "$work/LQRPack.tar.zst" LQRPack
# The updater beside its package, knowing itself by that path.
ln "$build/bin/lqr-updater" "$kit/lqr-updater" 2>/dev/null || cp "$build/bin/lqr-updater" "$kit/lqr-updater"
export LD_LIBRARY_PATH="$build/lib" LQR_DLLPATH="$build/lib/lqr" LQR_UI=headless
export LQR_UI_SCRIPT='set Edit1 c:\Program Files\Norvane\LQRay3.0;click Button2'

bytes=$(du -sb "$work/files/package" | cut -f1)
echo "package: $(find "$work/files/package" -type f | wc -l) files, $bytes bytes, $(stat -c %s "$work/LQRPack.yz1") bytes packed"
echo "installation: $(find "$work/pristine" -type f | wc -l) files, $(du -sb "$work/pristine" | cut -f1) bytes"

# Before each run: the installation as it was, the package beside the updater.
package="$work/LQRPack.yz1"
restore() {
  rm -rf "$inst" && cp -a "$work/pristine" "$inst" && cp "$package" "$kit/LQRPack.yz1"
}
# Best wall time (s), peak RSS (KiB) and CPU time (user + sys, s) of the best of RUNS runs. The
# wall and CPU times are taken to the millisecond (bash's clock and `times`); GNU time gives
# the peak memory.
measure() {
  local best="" rss=0 cpu="" t m c
  for _ in $(seq "$runs"); do
    restore
    sync
    /usr/bin/time -o "$work/time.txt" -f '%M' bash -c "s=\$EPOCHREALTIME; $1; r=\$?; e=\$EPOCHREALTIME; times >'$work/times.txt'; echo \"\$s \$e\" >'$work/clock.txt'; exit \$r" >"$work/stdout.txt" 2>"$work/stderr.txt" ||
      { echo "failed: $1" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    read -r m <"$work/time.txt"
    t=$(awk '{printf "%.4f", $2 - $1}' "$work/clock.txt")
    # The second line of `times`: the children's user and system time, as 0m0.123s.
    c=$(sed -n 2p "$work/times.txt" | awk '{ s = 0; for (i = 1; i <= 2; i++) { split($i, a, "m"); sub("s", "", a[2]); s += a[1] * 60 + a[2] } printf "%.3f", s }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then
      best=$t
      cpu=$c
    fi
    [ "$m" -gt "$rss" ] && rss=$m
  done
  echo "$best $rss $cpu"
}
row() {
  local t m c
  read -r t m c <<<"$2"
  printf '%-44s %7.3f s %7.3f s %8d KiB\n' "$1" "$t" "$c" "$m"
}

update="cd '$kit' && ./lqr-updater"
replaced="LQRay.exe LQR2DCM.exe English.ini Italiano.ini Japanese.ini Francais.ini Spanish.ini Cesky.ini"
replaced="$replaced Language.ini Deutsch.ini Device.ini Section.ini LQRay.ico Polski.ini README.TXT System.ini"
replaced="$replaced LumoQRay(N)-OM-E-301.pdf"
floor="tar -C '$inst' --zstd -xf '$work/LQRPack.tar.zst' && cd '$inst/LQRPack' && cp $(printf "'%s' " $replaced) '$inst/'"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; best of $runs"
echo "                                                 wall        CPU    peak RSS"
u=$(measure "$update")
grep -q 'Update Completed.' "$work/stdout.txt" || { echo "the update did not complete:" >&2; cat "$work/stdout.txt" >&2; exit 1; }
row "whole update (journal, flushes, renames)" "$u"
n=$(measure "LD_PRELOAD='$build/lib/nosync.so' $update")
row "whole update, flushes made no-ops" "$n"
package="$work/LQRPack-k1.yz1"
row "whole update, package packed without -k0" "$(measure "$update")"
package="$work/LQRPack.yz1"
f=$(measure "$floor")
row "floor: tar --zstd -x + cp" "$f"
row "(the Yz1 extraction alone, lqr-arc)" "$(measure "rm -rf '$work/out' && mkdir '$work/out' && '$build/bin/lqr-arc' -C '$work/out' --user-options ' -y -pK3B7F1G5J9M' extract '$work/LQRPack.yz1'")"
read -r ut _ <<<"$u"
read -r nt _ <<<"$n"
read -r ft _ <<<"$f"
awk -v u="$ut" -v n="$nt" -v f="$ft" 'BEGIN{printf "update / floor: %.2fx   flushes: %.3f s (%.0f%% of the update)\n", u/f, u-n, (u>0?(u-n)/u*100:0)}'
# The flushes of one update, by kind (steady where the times are not).
if command -v strace >/dev/null; then
  restore
  strace -f -e trace=fsync,fdatasync,syncfs -o "$work/flushes.txt" bash -c "$update" >/dev/null 2>&1
  count() { grep -c "^[0-9]* *$1(" "$work/flushes.txt" || true; }
  echo "flushes of one update: $(count fsync) fsync, $(count fdatasync) fdatasync, $(count syncfs) syncfs"
fi
