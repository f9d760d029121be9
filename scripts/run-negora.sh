#!/usr/bin/env bash
# Starts Negora (x86_64 build) under Wine on a photo, the sample Canon raw file by default:
#   scripts/run-negora.sh [unix path of a raw file]
# On the caller's X display it simply runs. Without a display it uses a private Xvfb, waits until the
# photo's name shows in the window title, saves a screenshot to build/negora.png and ends Negora.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TESSARO_BUILD:-$top/build}
. "$top/scripts/wine-env.sh"
photo=${1:-/usr/share/doc/rawtran/IMG_5952.CR2}
[ -f "$photo" ] || { echo "no such photo: $photo" >&2; exit 1; }
winpath="Z:$(echo "$photo" | sed 's#/#\\#g')"
wine_use_prefix "$out"
exe=$out/x86_64/bin/Negora.exe

if [ -n "${DISPLAY:-}" ] && [ "${TESSARO_HEADLESS:-0}" != 1 ]; then
  exec "$WINE" "$exe" "$winpath"
fi

start_display
trap 'wine_session_end' EXIT
"$WINE" "$exe" "$winpath" >/dev/null 2>&1 &
name=$(basename "$photo")
shown=0
for _ in $(seq 1 120); do
  titles=$(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*Tessaro Negora[^"]*"' || true)
  if echo "$titles" | grep -q -F "$name"; then shown=1; break; fi
  sleep 0.5
done
sleep 1
shot=$out/negora.png
import -window root "$shot"
if [ $shown = 1 ]; then
  echo "Negora showed $name; screenshot: $shot"
else
  echo "Negora did not show $name within 60 s; screenshot of the screen: $shot"
  echo "window titles: ${titles:-none}"
fi
