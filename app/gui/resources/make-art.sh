#!/usr/bin/env bash
# Regenerates the application icon and the About picture with ImageMagick.
# The generated files are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

# Icon: two opposed arrows (text in, text out) on a rounded teal tile,
# rendered from the scalable icon (librsvg2-bin) at every size themes use.
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" ../../../packaging/quorvane.svg \
    -o "icon-${size}.png"
done

# About picture: 155 x 156, soft rings over a vertical gradient.
convert -size 155x156 gradient:'#1d6f8c-#f2c46d' \
  -fill none -strokewidth 6 \
  -stroke '#ffffff80' -draw 'circle 77,78 77,20' \
  -stroke '#ffffff60' -draw 'circle 77,78 77,40' \
  -stroke '#ffffff40' -draw 'circle 77,78 77,60' \
  -fill '#127a7a' -stroke none -draw 'circle 77,78 77,70' \
  -strip -quality 90 picture.jpg
