#!/usr/bin/env bash
# The toolkit's benchmark under Wine (see toolkit_bench.cpp): an image button's paint against a plain
# button's, and a fader tick against a bare opacity change, each the median of 1000; then the clipboard
# copy of the developed sample photo against a memcpy of its pixels (clip_bench.cpp), median of 15.
#   bench/toolkit/run.sh [build folder] [runs]     (default: build and 1000; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
runs=${2:-1000}
exe=$out/x86_64/bench/toolkit/toolkit_bench.exe
bench_require "$exe"
bench_wine display
"$WINE" "$exe" "$runs"
"$WINE" "$out/x86_64/bench/toolkit/clip_bench.exe" "$(winpath "$photo")" 15
