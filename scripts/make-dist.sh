#!/usr/bin/env bash
# Builds the Tabulon distribution disks from a build tree.
#   bash scripts/make-dist.sh [BUILD-DIR] [OUT-DIR] [DISK-SIZE] [DISKS-DIR]
# Defaults: build/, BUILD-DIR/dist, 1457664 bytes (3.5" 1.44 MB disks), OUT-DIR/disks. The files
# are staged in OUT-DIR/source under their installed names; the disks go to DISKS-DIR/disk1,
# disk2, ...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/dist}"
disk_size="${3:-1457664}"
disks="${4:-$out/disks}"
bin="$build/bin"

for program in tabulon varnholt-prep; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "make-dist: $bin/$program is missing; build first (bash scripts/build.sh)" >&2
    exit 1
  fi
done

stage="$out/source"
rm -rf "$stage"
mkdir -p "$stage"
# The distribution carries the program without its debugging information.
strip -o "$stage/TABULON.EXE" "$bin/tabulon"
cp "$bin/tabulon.hlp" "$stage/TABULON.HLP"
cp "$root/calculator/resources/sandblst.bmp" "$stage/SANDBLST.BMP"
cp "$root/calculator/resources/tabulon.ico" "$stage/TABULON.ICO"
cp "$root/dist/README.TXT" "$stage/README.TXT"

"$bin/varnholt-prep" mkdist "$root/dist/tabulon.inf" "$stage" "$disks" --disk-size "$disk_size"
