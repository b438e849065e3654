#!/usr/bin/env bash
# The Start-menu search (FindFileFolder) over a tree of 10,000 entries, pumping messages after
# every entry, headless and with the FLTK driver under Xvfb, beside a plain walk doing readdir +
# lstat + getxattr per entry (the floor), in the same run. Each walker runs ROUNDS times,
# interleaved; medians of wall time and of CPU time (user + system) are reported.
#   bench/startmenu/run.sh [BUILD-DIR] [ROUNDS]   (default: build, 7)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-7}
bin="$build/bin"
work="$top/bench/out/startmenu"
export WINEPREFIX="$work/prefix"
mkdir -p "$work"

"$bin/lqr-prefix" init >/dev/null
menu_win='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Bench'
menu=$("$bin/lqr-prefix" path -u "$menu_win")
[ -d "$menu" ] || "$bin/startmenu-bench" make "$menu" 10000 >/dev/null
entries=$("$bin/startmenu-bench" floor "$menu" | cut -d' ' -f1)
echo "tree: $entries entries below $menu_win"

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
times_of() { grep ' cpu$' | tail -n 1 | awk '{print $(NF-3), $(NF-1)}'; }

for ((r = 1; r <= rounds; r++)); do
  read -r w c < <("$bin/startmenu-bench" floor "$menu" | times_of); add floor "$w" "$c"
  read -r w c < <(LQR_UI=headless "$bin/startmenu-bench" find "$menu_win" | times_of); add headless "$w" "$c"
  if [ -n "$display" ]; then
    read -r w c < <(DISPLAY=$display LQR_UI=fltk "$bin/startmenu-bench" find "$menu_win" | times_of); add fltk "$w" "$c"
  fi
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
report() {  # report NAME-OF-ARRAY
  local -n t=$1
  local floor m
  floor=$(echo "${t[floor]}" | median)
  printf '%-10s %10s %14s %12s   %s\n' walker "median s" "entries/s" "x floor" "all runs (s)"
  for w in floor headless fltk; do
    [ -z "${t[$w]:-}" ] && continue
    m=$(echo "${t[$w]}" | median)
    awk -v w="$w" -v m="$m" -v n="$entries" -v ref="$floor" -v all="${t[$w]}" \
      'BEGIN { printf "%-10s %10.4f %14.0f %12.2f   %s\n", w, m, (m > 0 ? n / m : 0), (ref > 0 ? m / ref : 0), all }'
  done
}
echo "== wall time"
report wall
echo "== CPU time (user + system)"
report cpu
[ -z "$display" ] && echo "fltk: skipped (no Xvfb)"
exit 0
