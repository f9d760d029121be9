#!/usr/bin/env bash
# The curve editor's benchmark under Wine (see curves_bench.cpp): the redraw of a 300 x 300 control at
# 96 dots per inch, and a drag step, against one fill of the supersampled Surface.
#   bench/curves/run.sh [build folder] [runs]     (default: build and 300; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
runs=${2:-300}
. "$top/scripts/wine-env.sh"
wine_use_prefix "$out"
exe=$out/x86_64/bench/curves/curves_bench.exe
[ -f "$exe" ] || { echo "missing $exe: build x86_64 first" >&2; exit 1; }
trap 'wine_session_end' EXIT
start_display
wine_server_start
"$WINE" "$exe" "$runs"
