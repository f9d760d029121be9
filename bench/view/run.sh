#!/usr/bin/env bash
# The workspace paint benchmark under Wine (see view_bench.cpp): view_Paint of a 1920 x 1080
# workspace with the sample photo at the fits, 100 % and 400 %, as ratios to a blit_copy of the same
# area, and the animation rule's recorded averages.
#   bench/view/run.sh [build folder] [frames]     (default: build; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
frames=${2:-40}
. "$top/scripts/wine-env.sh"
. "$top/scripts/with-display.sh"
export WINEPREFIX=$out/x86_64/wine
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"
exe=$out/x86_64/tests/view/view_bench.exe
[ -f "$exe" ] || { echo "missing $exe: build x86_64 first" >&2; exit 1; }
trap 'stop_display' EXIT
start_display
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -p >/dev/null 2>&1 </dev/null
"$WINE" cmd /c exit >/dev/null 2>&1 </dev/null
"$WINE" "$exe" 'Z:\usr\share\doc\rawtran\IMG_5952.CR2' "$frames"
"$WINESERVER" -k >/dev/null 2>&1 || true
