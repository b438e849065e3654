#!/usr/bin/env bash
# Discovery of the updater over a tree of 100,000 entries without the product (below
# c:\Program Files, so candidate 7 walks it once), headless and with the FLTK driver under Xvfb,
# beside `find` and a plain walk doing readdir + lstat + getxattr per entry (the floor), in the
# same run. Each walker runs ROUNDS times, interleaved; the median is reported.
#   bench/discovery/run.sh [BUILD-DIR] [ROUNDS]   (default: build, 5)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
bin="$build/bin"
work="$top/bench/out/discovery"
export WINEPREFIX="$work/prefix"
mkdir -p "$work"

"$bin/lqr-prefix" init
pf=$("$bin/lqr-prefix" path -u 'c:\Program Files')
pf86=$("$bin/lqr-prefix" path -u 'c:\Program Files (x86)')
if [ ! -d "$pf/Bench" ]; then
  "$bin/discovery-bench" make "$pf/Bench" 100000 >/dev/null
fi
entries=$("$bin/discovery-bench" floor "$pf" "$pf86" | cut -d' ' -f1)
echo "tree: $entries entries below c:\\Program Files and c:\\Program Files (x86)"

xvfb_pid=
display=
if command -v Xvfb >/dev/null; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ xvfb_pid <&3
  read -r number <&3 || true
  [ -n "$number" ] && display=":$number"
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
declare -A times
add() { times[$1]="${times[$1]:-} $2"; }

for ((r = 1; r <= rounds; r++)); do
  a=$(now); find "$pf" "$pf86" >/dev/null; b=$(now); add find "$(seconds "$a" "$b")"
  add floor "$("$bin/discovery-bench" floor "$pf" "$pf86" | awk '{print $3}')"
  add headless "$(LQR_UI=headless "$bin/discovery-bench" discover | tail -n 1 | awk '{print $(NF-1)}')"
  if [ -n "$display" ]; then
    add fltk "$(DISPLAY=$display LQR_UI=fltk "$bin/discovery-bench" discover | tail -n 1 | awk '{print $(NF-1)}')"
  fi
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
floor=$(echo "${times[floor]}" | median)
headless=$(echo "${times[headless]}" | median)
printf '%-10s %10s %14s %10s   %s\n' walker "median s" "entries/s" ratio "all runs (s)"
for w in find floor headless fltk; do
  [ -z "${times[$w]:-}" ] && continue
  m=$(echo "${times[$w]}" | median)
  case $w in
    headless) ref=$floor; label="x floor" ;;
    fltk) ref=$headless; label="x headless" ;;
    *) ref=$floor; label="x floor" ;;
  esac
  awk -v w="$w" -v m="$m" -v n="$entries" -v ref="$ref" -v label="$label" -v all="${times[$w]}" \
    'BEGIN { printf "%-10s %10.4f %14.0f %6.2f %s  %s\n", w, m, n / m, m / ref, label, all }'
done
[ -z "$display" ] && echo "fltk: skipped (no Xvfb)"
exit 0
