#!/usr/bin/env bash
# The curve editor's benchmark under Wine (see curves_bench.cpp): the redraw of a 300 x 300 control at
# 96 dots per inch, and a drag step, against one fill of the supersampled Surface.
#   bench/curves/run.sh [build folder] [runs]     (default: build and 300; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
runs=${2:-300}
exe=$out/x86_64/bench/curves/curves_bench.exe
bench_require "$exe"
bench_wine display
"$WINE" "$exe" "$runs"
