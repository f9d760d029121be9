#!/usr/bin/env bash
# Memory of a shown photo: Negora (the test build under Wine, started with the photo until "All
# Systems GO!!") against LibRaw's sample program (the host build's dcraw_emu, same parameters) in the
# same run, on the sample photo and on a 100-megapixel DNG written by dngfix. Negora's peak working
# set and what stays in its working set with the photo shown, each as a ratio to dcraw_emu's peak
# resident set. Goals: peak at most 1.5x, shown at most 1.2x.
#   bench/preview/memory.sh [build folder]     (default: build; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
bench=$out/x86_64/bench/preview/preview_bench.exe
bench_require "$out/x86_64/tests/system/NegoraTest.exe" "$bench" "$out/x86_64/bin/dngfix.exe" "$out/x86_64/bin/Update.exe"
deps=$(bash "$top/scripts/build-deps.sh" | tail -n 1)
native_emu=$deps/native/bin/dcraw_emu
args=(-6 -w -g 2.2222 4.5 -r 1 1 1 1 -A 0 0 9999 9999 -q 3)
bench_work negora_memory_bench
cp "$out/x86_64/tests/system/NegoraTest.exe" "$out/x86_64/bin/Update.exe" "$work/"
bench_wine display
"$WINE" "$out/x86_64/bin/dngfix.exe" "$(winpath "$work/huge.dng")" 12240 8160
mb() { echo "scale=1; $1 / 1048576" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc; }
"$WINE" "$bench" memory "$(winpath "$work")" | tr -d '\r' > "$work/empty.txt"
echo "Negora without a photo: peak $(mb "$(awk '$1=="peak"{print $2}' "$work/empty.txt")") MB (Wine and the program)"
for name in sample huge; do
  file=$photo
  [ "$name" = huge ] && file=$work/huge.dng
  kb=$( { /usr/bin/time -f "%M" env OMP_NUM_THREADS=2 "$native_emu" "${args[@]}" -Z "$work/out.ppm" "$file" >/dev/null; } 2>&1 | tail -n 1)
  rm -f "$work/out.ppm"
  emu=$((kb * 1024))
  "$WINE" "$bench" memory "$(winpath "$work")" "$(winpath "$file")" | tr -d '\r' > "$work/$name.txt"
  peak=$(awk '$1=="peak"{print $2}' "$work/$name.txt")
  shown=$(awk '$1=="shown"{print $2}' "$work/$name.txt")
  echo "== $name ($file)"
  echo "dcraw_emu peak resident set        $(mb "$emu") MB"
  echo "Negora peak working set            $(mb "$peak") MB   ($(ratio "$peak" "$emu")x, goal <= 1.5x)"
  echo "Negora working set, photo shown    $(mb "$shown") MB   ($(ratio "$shown" "$emu")x, goal <= 1.2x)"
  if [ "$(echo "$peak <= 1.5 * $emu" | bc)" = 1 ]; then echo "goal met: peak"; else echo "goal NOT met: peak"; fi
  if [ "$(echo "$shown <= 1.2 * $emu" | bc)" = 1 ]; then echo "goal met: shown"; else echo "goal NOT met: shown"; fi
done
