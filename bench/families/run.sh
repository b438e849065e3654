#!/usr/bin/env bash
# lqr-arc beside bsdtar on the Yz1 benchmarks' corpus (an application-like tree of about
# 200 MB), in one run, one table: creation (`lqr-arc pack` / `bsdtar -c` with the same format and
# level; CAB: `gcab -cz`, MSZIP as ours, because bsdtar reads CAB but does not write it) and
# extraction (`lqr-arc extract` / `bsdtar -x` of the same archive, made by the peer). Wall time,
# CPU time (user + system: the steady figure on a shared machine) and peak resident memory, from
# GNU time; the load average before and after.
#   bench/families/run.sh [BUILD-DIR]   (default: build)
# FORMATS (default "zip 7z tar.gz tar.bz2 cab") and OPS (default "pack extract") narrow the run;
# with OPS=extract the peer's archives of an earlier run are used (made when missing).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
arc="$build/bin/lqr-arc"
work="$top/bench/out/families"
corpus="$top/bench/out/corpus"
formats=${FORMATS:-zip 7z tar.gz tar.bz2 cab}
ops=${OPS:-pack extract}
export WINEPREFIX="$work/prefix" LQR_UI=null
[ -x /usr/bin/time ] || { echo "GNU time is missing: run scripts/bootstrap" >&2; exit 1; }
mkdir -p "$work"
"$top/bench/yz1/corpus.sh" "$corpus"
echo "corpus: $(du -sb "$corpus" | cut -f1) bytes, $(find "$corpus" -type f | wc -l) files; build: $build"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '%-30s %9s %9s %9s   %s\n' "" "wall" "CPU" "peak RSS" "ours / peer (wall, CPU)"

# measure LABEL COMMAND...: one row; leaves "wall cpu" of the run in $last.
last=""
measure() {
  local t m u s cpu
  /usr/bin/time -o "$work/time.txt" -f "%e %M %U %S" "${@:2}" >/dev/null 2>"$work/stderr.txt" ||
    { echo "  ($1 failed: $(tail -n 3 "$work/stderr.txt" | tr '\n' ' '))"; }
  read -r t m u s < <(tail -n 1 "$work/time.txt")
  cpu=$(awk -v u="$u" -v s="$s" 'BEGIN{printf "%.2f", u+s}')
  last="$t $cpu"
  printf '%-30s %7s s %7s s %5d MiB' "$1" "$t" "$cpu" $((m / 1024))
}
# ratio OURS PEER: "wall x, CPU x" of two "wall cpu" pairs.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN{split(a,x," "); split(b,y," ");
    printf "   %.2fx, %.2fx", (y[1]>0?x[1]/y[1]:0), (y[2]>0?x[2]/y[2]:0)}'
}

peer_pack() {  # name, archive: the peer's creation
  if [ "$1" = cab ]; then
    # One gcab call with every name (xargs could split the list and start the cabinet over).
    (cd "$corpus" && mapfile -t names < <(find . -type f -printf '%P\n') && gcab -cz "$2" "${names[@]}")
  else
    bsdtar "${@:3}" -cf "$2" -C "$corpus" .
  fi
}

run() {  # name, file suffix, bsdtar creation flags...
  local name=$1 file=$2 ours theirs; shift 2
  local peer=bsdtar; [ "$name" = cab ] && peer="gcab -cz"
  if [[ " $ops " == *" pack "* ]]; then
    rm -f "$work/ours.$file" "$work/theirs.$file"
    measure "pack $name: lqr-arc" "$arc" -C "$corpus" pack "$work/ours.$file"; ours=$last; echo
    measure "pack $name: $peer" bash -c 'peer_pack "$@"' peer_pack "$name" "$work/theirs.$file" "$@"; theirs=$last
    ratio "$ours" "$theirs"; echo
  elif [ ! -s "$work/theirs.$file" ]; then
    peer_pack "$name" "$work/theirs.$file" "$@"
  fi
  if [[ " $ops " == *" extract "* ]]; then
    rm -rf "$work/x-ours" "$work/x-theirs"
    mkdir -p "$work/x-ours" "$work/x-theirs"
    sync
    measure "extract $name: lqr-arc" "$arc" -C "$work/x-ours" extract "$work/theirs.$file"; ours=$last; echo
    sync
    measure "extract $name: bsdtar" bsdtar -xf "$work/theirs.$file" -C "$work/x-theirs"; theirs=$last
    ratio "$ours" "$theirs"
    diff -r "$work/x-ours" "$work/x-theirs" >/dev/null && echo "   same files" || echo "   FILES DIFFER"
  fi
}

export -f peer_pack
export corpus
for f in $formats; do
  case $f in
    zip) run zip zip --format zip ;;
    7z) run 7z 7z --format 7zip ;;
    tar.gz) run tar.gz tgz -z ;;
    tar.bz2) run tar.bz2 tar.bz2 -j ;;
    cab) run cab cab ;;
    *) echo "unknown format $f" >&2; exit 1 ;;
  esac
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
