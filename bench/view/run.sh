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
wine_use_prefix "$out"
exe=$out/x86_64/bench/view/view_bench.exe
[ -f "$exe" ] || { echo "missing $exe: build x86_64 first" >&2; exit 1; }
trap 'wine_session_end' EXIT
start_display
wine_server_start
"$WINE" "$exe" 'Z:\usr\share\doc\rawtran\IMG_5952.CR2' "$frames"
