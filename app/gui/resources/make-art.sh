#!/usr/bin/env bash
# Regenerates the application icon and the About picture with ImageMagick.
# The generated files are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

# Icon: two opposed arrows (text in, text out) on a rounded teal tile, drawn
# large once and scaled down to each size.
convert -size 256x256 xc:none \
  -fill '#127a7a' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill '#ffffff' \
  -draw 'polygon 48,92 164,92 164,60 216,112 164,164 164,132 48,132' \
  -fill '#ffd34d' \
  -draw 'polygon 208,164 92,164 92,132 40,184 92,236 92,204 208,204' \
  icon-256.png
for size in 16 24 32 48; do
  convert icon-256.png -filter Lanczos -resize "${size}x${size}" \
    -depth 8 -strip "icon-${size}.png"
done
rm icon-256.png

# About picture: 155 x 156, soft rings over a vertical gradient.
convert -size 155x156 gradient:'#1d6f8c-#f2c46d' \
  -fill none -strokewidth 6 \
  -stroke '#ffffff80' -draw 'circle 77,78 77,20' \
  -stroke '#ffffff60' -draw 'circle 77,78 77,40' \
  -stroke '#ffffff40' -draw 'circle 77,78 77,60' \
  -fill '#127a7a' -stroke none -draw 'circle 77,78 77,70' \
  -strip -quality 90 picture.jpg
