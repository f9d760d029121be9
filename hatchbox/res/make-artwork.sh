#!/usr/bin/env bash
# Regenerates hatchbox's artwork with ImageMagick: the 400 x 300 splash picture (splash.jpg) and the
# program icon (hatchbox.ico, 16/32/48 pixels). The outputs are checked in; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
font=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
font2=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf

"$im" -size 400x300 gradient:'#1d3557-#457b9d' \
  -fill '#f1faee' -draw 'polygon 0,300 400,300 400,210 0,270' \
  -fill '#e63946' -draw 'rectangle 32,54 40,134' \
  -font "$font" -fill '#f1faee' -pointsize 46 -annotate +54+100 'Tessaro' \
  -font "$font2" -pointsize 20 -annotate +56+130 'Image Suite 4.49.01' \
  -font "$font2" -fill '#1d3557' -pointsize 14 -annotate +56+282 'Preparing the setup, please wait ...' \
  -strip -quality 88 -sampling-factor 2x2 splash.jpg

"$im" -size 48x48 xc:none -fill '#457b9d' -draw 'roundrectangle 2,6 45,45 6,6' \
  -fill '#1d3557' -draw 'rectangle 2,6 45,16' -fill '#e63946' -draw 'rectangle 20,2 27,30' \
  -fill '#f1faee' -draw 'polygon 14,24 33,24 23.5,36' \
  -define icon:auto-resize=48,32,16 hatchbox.ico
