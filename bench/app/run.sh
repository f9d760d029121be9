#!/usr/bin/env bash
# Develop and adjustment benchmarks.
#   bench/app/run.sh [build folder]   (default: build; needs its x86_64 build, and its bench build for
#                                      the native adjustment benchmark)
# 1. Native: adj_Render and adj_BuildCurveTables over the sample photo as the host build of the same
#    LibRaw (its dcraw_emu) develops it, against bare loops of the same work.
# 2. Wine: the develop session against the decoder alone and against dcraw_emu.exe of the same build.
# 3. Native: the host build's dcraw_emu (same LibRaw version and patches, 2 threads) on the same photo
#    with the same parameters, image to a file in /tmp, for the cross-platform comparison.
. "$(dirname "$0")/../lib.sh"
runs=${RUNS:-5}
args=(-6 -w -g 2.2222 4.5 -r 1 1 1 1 -A 0 0 9999 9999 -q 3)
bench_work negora_app_bench
deps=$(bash "$top/scripts/build-deps.sh" | tail -n 1)
native_emu=$deps/native/bin/dcraw_emu

if [ -x "$out/bench/bench/app/adjust_bench" ]; then
  echo "== adjustments (native, release)"
  "$native_emu" "${args[@]}" -Z "$work/photo.ppm" "$photo"
  NEGORA_BENCH_PPM="$work/photo.ppm" "$out/bench/bench/app/adjust_bench" 2>&1 | grep -v '^\*\*\*WARNING'
else
  echo "(no native bench build: scripts/build.sh bench)"
fi

echo "== develop session under Wine"
bench_wine
"$WINE" "$out/x86_64/bench/app/develop_bench.exe" "$(winpath "$photo")" \
  "$(winpath "$deps/x86_64/bin/dcraw_emu.exe")" "$runs"
wine_session_end

echo "== dcraw_emu of the host build of the same LibRaw (native, 2 threads)"
best=""
for i in $(seq "$runs"); do
  s=$(date +%s.%N)
  OMP_NUM_THREADS=2 "$native_emu" "${args[@]}" -Z "$work/native.ppm" "$photo"
  t=$(echo "$(date +%s.%N) - $s" | bc)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
done
printf "dcraw_emu native min %.1f ms over %d runs\n" "$(echo "$best * 1000" | bc)" "$runs"
