#!/usr/bin/env bash
# Draws resources/icons/keymora.svg at each size that is installed as a PNG
# (resources/icons/keymora-<size>.png). Needs rsvg-convert (Debian: librsvg2-bin); run it
# after changing the drawing and commit the PNG files with it.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" keymora.svg -o "keymora-$size.png"
done
