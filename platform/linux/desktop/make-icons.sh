#!/usr/bin/env bash
# Renders the application icon's PNG sizes from korvelin.svg (apt: librsvg2-bin). Run after
# changing the drawing; the PNGs are kept in git, so the build needs no renderer.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" korvelin.svg -o "icons/korvelin-$size.png"
done
