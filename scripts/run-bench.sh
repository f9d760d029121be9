#!/usr/bin/env bash
# Runs every benchmark of build/bench (executables named *_bench). Each prints its ratios.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TESSARO_BUILD:-$top/build}
found=0
while IFS= read -r exe; do
  found=1
  echo "== $(basename "$exe")"
  "$exe"
done < <(find "$out/bench/bench" -type f -name '*_bench' -perm -u+x 2>/dev/null | sort)
[ $found = 1 ] || echo "no benchmarks built"
