#!/usr/bin/env bash
# The workspace paint benchmark under Wine (see view_bench.cpp): view_Paint of a 1920 x 1080
# workspace with the sample photo at the fits, 100 % and 400 %, as ratios to a blit_copy of the same
# area, and the animation rule's recorded averages.
#   bench/view/run.sh [build folder] [frames]     (default: build; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
frames=${2:-40}
exe=$out/x86_64/bench/view/view_bench.exe
bench_require "$exe"
bench_wine display
"$WINE" "$exe" "$(winpath "$photo")" "$frames"
