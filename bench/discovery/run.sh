#!/usr/bin/env bash
# Discovery of the updater over a tree of 100,000 entries without the product (below
# c:\Program Files, so candidate 7 walks it once), headless and with the FLTK driver under Xvfb,
# beside `find` and a plain walk doing readdir + lstat + getxattr per entry (the floor), in the
# same run. Each walker runs ROUNDS times, interleaved; medians of wall time and of CPU time
# (user + system, steadier on a shared machine) are reported.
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

declare -A wall cpu
add() { wall[$1]="${wall[$1]:-} $2"; cpu[$1]="${cpu[$1]:-} $3"; }
# "... <wall> s <cpu> cpu" -> "<wall> <cpu>"
times_of() { tail -n 1 | awk '{print $(NF-3), $(NF-1)}'; }

for ((r = 1; r <= rounds; r++)); do
  read -r w c < <( { /usr/bin/time -f '%e %U %S' find "$pf" "$pf86" >/dev/null; } 2>&1 | awk '{print $1, $2 + $3}')
  add find "$w" "$c"
  read -r w c < <("$bin/discovery-bench" floor "$pf" "$pf86" | times_of); add floor "$w" "$c"
  read -r w c < <(LQR_UI=headless "$bin/discovery-bench" discover | times_of); add headless "$w" "$c"
  if [ -n "$display" ]; then
    read -r w c < <(DISPLAY=$display LQR_UI=fltk "$bin/discovery-bench" discover | times_of); add fltk "$w" "$c"
  fi
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
report() {  # report NAME-OF-ARRAY
  local -n t=$1
  local floor headless m ref label
  floor=$(echo "${t[floor]}" | median)
  headless=$(echo "${t[headless]}" | median)
  printf '%-10s %10s %14s %16s   %s\n' walker "median s" "entries/s" ratio "all runs (s)"
  for w in find floor headless fltk; do
    [ -z "${t[$w]:-}" ] && continue
    m=$(echo "${t[$w]}" | median)
    case $w in
      fltk) ref=$headless; label="x headless" ;;
      *) ref=$floor; label="x floor" ;;
    esac
    awk -v w="$w" -v m="$m" -v n="$entries" -v ref="$ref" -v label="$label" -v all="${t[$w]}" \
      'BEGIN { printf "%-10s %10.4f %14.0f %6.2f %-10s  %s\n", w, m, (m > 0 ? n / m : 0), (ref > 0 ? m / ref : 0), label, all }'
  done
}
echo "== wall time"
report wall
echo "== CPU time (user + system)"
report cpu
[ -z "$display" ] && echo "fltk: skipped (no Xvfb)"
exit 0
