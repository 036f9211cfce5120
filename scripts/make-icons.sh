#!/usr/bin/env bash
# Remakes the installed program icons (dist/linux/icons/) from the scalable one, dist/linux/com.quillon_app.Quillon.svg,
# with rsvg-convert (Debian's librsvg2-bin). The sizes are those the desktop entry ships besides the 64 px icon
# the program itself shows (brand/ui/icons/quillon.png).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 48 128 256; do
    rsvg-convert -w "$size" -h "$size" dist/linux/com.quillon_app.Quillon.svg -o "dist/linux/icons/quillon-$size.png"
done
