#!/usr/bin/env bash
# Makes the calculator's hicolor icons from its 32x32 program icon (ImageMagick). The PNGs are
# kept in the repository, so a build needs no image tools; run this again when the icon changes.
#   bash packaging/icons/make-icons.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source="$here/../../calculator/resources/tabulon.ico"
for size in 16 24 32 48 64 128 256; do
  # Enlarged by whole pixels so that the drawing stays sharp; made smaller by averaging.
  filter=Box
  ((size > 32)) && filter=Point
  convert "$source" -filter "$filter" -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "$here/${size}.png"
done
