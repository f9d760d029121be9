#!/usr/bin/env bash
# Regenerates roamkit's program icon (roamkit.ico, 16/32/48 pixels) with ImageMagick: a removable
# drive with an arrow. The output is checked in; run this only to change it.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert -size 48x48 xc:none \
  -fill '#457b9d' -draw 'roundrectangle 4,14 43,41 5,5' \
  -fill '#1d3557' -draw 'rectangle 4,14 43,22' \
  -fill '#f1faee' -draw 'rectangle 10,30 30,34' \
  -fill '#e63946' -draw 'polygon 33,2 45,10 33,18' -draw 'rectangle 22,7 34,13' \
  -define icon:auto-resize=48,32,16 roamkit.ico
