#!/usr/bin/env bash
# Engine benchmarks: the blit benchmark (native, Google Benchmark) and the stretch benchmark natively
# and under Wine.
#   bench/engine/run.sh [build folder]   (default: build; needs its bench and x86_64 builds:
#                                         scripts/build.sh x86_64 bench)
. "$(dirname "$0")/../lib.sh"
runs=${RUNS:-15}

if [ -x "$out/bench/bench/engine/stretch_bench" ]; then
  echo "== stretch (native, release)"
  "$out/bench/bench/engine/stretch_bench" "$runs"
  echo "== blits (native, release)"
  "$out/bench/bench/engine/engine_bench" 2>&1 | grep -v '^\*\*\*WARNING'
else
  echo "(no native bench build: scripts/build.sh bench)"
fi

if [ -f "$out/x86_64/bench/engine/stretch_bench.exe" ]; then
  echo "== stretch under Wine"
  bench_wine
  "$WINE" "$out/x86_64/bench/engine/stretch_bench.exe" "$runs"
fi
