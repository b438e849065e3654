#!/usr/bin/env bash
# tests/fuzz/make_family_seeds.sh CORPUS_DIR: the seeds of families_fuzz made by Debian's tools
# (zip, bsdtar, tar, 7zz, gcab); the LHA seeds come from fuzz_make_seeds. Each seed is the
# harness's family byte and flags byte before the archive (families_fuzz.cpp). Small on purpose:
# the fuzzer mutates them.
set -euo pipefail
out=${1:?usage: make_family_seeds.sh CORPUS_DIR}/families_fuzz
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p src/sub src/日本語
printf 'hello\r\n' >src/readme.txt
printf 'abcabcabcabcabcabcabcabc\n' >src/sub/data.txt
printf '表示\n' >src/日本語/表示.txt
ln -s readme.txt src/link

# seed NAME FAMILY FLAGS ARCHIVE: family 0 LHA, 1 ZIP, 2 CAB, 3 tar, 4 RAR, 5 7z.
seed() { { printf "\\x$(printf %02x "$2")\\x$(printf %02x "$3")"; cat "$4"; } >"$out/seed-$1"; }

(cd src && zip -qr -X ../plain.zip readme.txt sub 日本語)
seed zip-deflate 1 0 plain.zip
(cd src && zip -q -0 -X ../stored.zip readme.txt sub/data.txt)
seed zip-stored-no-folders 1 3 stored.zip
(cd src && zip -q -y -X ../link.zip link readme.txt)
seed zip-symlink 1 0 link.zip
(cd src && bsdtar -cf ../plain.tar readme.txt sub)
seed tar 3 0 plain.tar
# A sparse file: a hole, data, a hole, data, a hole; GNU's old and PAX sparse formats.
mkdir sparse
printf 'data' | dd of=sparse/holes.bin bs=1 seek=9000 conv=notrunc status=none
printf 'more' | dd of=sparse/holes.bin bs=1 seek=30000 conv=notrunc status=none
truncate -s 40000 sparse/holes.bin
(cd sparse && tar -S --format=gnu -cf ../sparse-gnu.tar holes.bin)
seed tar-sparse-gnu 3 0 sparse-gnu.tar
(cd sparse && tar -S --format=pax -cf ../sparse-pax.tar holes.bin)
seed tar-sparse-pax 3 0 sparse-pax.tar
(cd src && bsdtar -czf ../names.tgz readme.txt 日本語)
seed tgz-japanese 3 2 names.tgz
(cd src && tar -cjf ../gnu.tar.bz2 sub link)
seed tbz-symlink 3 0 gnu.tar.bz2
(cd src && 7zz a -bso0 -bsp0 ../plain.7z readme.txt sub >/dev/null)
seed 7z 5 0 plain.7z
(cd src && 7zz a -bso0 -bsp0 -mx0 ../stored.7z readme.txt 日本語 >/dev/null)
seed 7z-stored-no-folders 5 1 stored.7z
(cd src && gcab -c ../plain.cab readme.txt sub/data.txt)
seed cab-stored 2 0 plain.cab
(cd src && gcab -c -z ../mszip.cab readme.txt sub/data.txt)
seed cab-mszip 2 2 mszip.cab
