#!/usr/bin/env bash
# Renders the icon's PNG files from its drawings under data/icons; run it
# after changing a drawing and commit the results. The 16 pixel picture has
# a drawing of its own; every other size comes from linkweir.svg.
#
# Needs rsvg-convert (Debian: librsvg2-bin) and convert (imagemagick).
set -euo pipefail

icons=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/icons" && pwd)
rsvg-convert -w 16 -h 16 "$icons/linkweir-16.svg" -o "$icons/linkweir-16.png"
for size in 32 48 64 128; do
    rsvg-convert -w "$size" -h "$size" "$icons/linkweir.svg" -o "$icons/linkweir-$size.png"
done
# The Windows program's icon, every size in one file (ImageMagick).
convert "$icons/linkweir-16.png" "$icons/linkweir-32.png" "$icons/linkweir-48.png" \
    "$icons/linkweir-64.png" "$icons/linkweir-128.png" "$icons/linkweir.ico"
