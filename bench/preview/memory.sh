#!/usr/bin/env bash
# Memory of a shown photo: Negora (the test build under Wine, started with the photo until "All
# Systems GO!!") against LibRaw's sample program (the host build's dcraw_emu, same parameters) in the
# same run, on the sample photo and on a 100-megapixel DNG written by dngfix. Goals: Negora's peak
# working set at most 1.5x dcraw_emu's peak resident set; what Negora keeps allocated with the photo
# shown at most 1.2x the most dcraw_emu allocates. "Allocated" is a process's anonymous and shared-memory
# resident pages, read from Linux: Wine reports no private bytes, and the working set also counts the
# files Wine maps (about 23 MB of DLLs and fonts that no allocation of Negora's makes). The working set
# with the photo shown is printed as well. Its floor is Wine with the empty program (about 47 MB) plus
# 10 bytes a pixel: the 16-bit developed buffer and the 8-bit display Surface, both at the photo's size.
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
# What a Linux process has allocated and keeps in memory: its anonymous and shared-memory resident
# pages (not the program and library files it maps), in bytes; nothing once it is gone.
private_of() { awk '/^(RssAnon|RssShmem):/ { s += $2; n++ } END { if (n) print s * 1024 }' "/proc/$1/status" 2>/dev/null || true; }
# dcraw_emu on a file: its peak resident set (from time) and, sampled every 10 ms of a second run,
# the peak of what it has allocated.
emu_run() {  # file
  local kb pid top=0 now
  kb=$( { /usr/bin/time -f "%M" env OMP_NUM_THREADS=2 "$native_emu" "${args[@]}" -Z "$work/out.ppm" "$1" >/dev/null; } 2>&1 | tail -n 1)
  OMP_NUM_THREADS=2 "$native_emu" "${args[@]}" -Z "$work/out.ppm" "$1" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    now=$(private_of "$pid")
    if [ -n "$now" ] && [ "$now" -gt "$top" ]; then top=$now; fi
    sleep 0.01
  done
  wait "$pid" || true
  rm -f "$work/out.ppm"
  echo "$((kb * 1024)) $top"
}
# Negora showing a file (or none): the bench's working-set lines, then "allocated" read from outside
# while the bench holds Negora up.
negora_run() {  # output file, [photo]
  local txt=$1 pid
  touch "$work/hold"
  "$WINE" "$bench" memory "$(winpath "$work")" ${2:+"$(winpath "$2")"} >"$txt.raw" 2>/dev/null &
  local bench_pid=$!
  for _ in $(seq 1 3000); do
    if grep -q '^private' "$txt.raw" 2>/dev/null || ! kill -0 "$bench_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  # This run's copy (in its own folder, named with either slash as it was started), not another Negora.
  pid=$(pgrep -f "$(basename "$work").NegoraTest\.exe" | head -n 1 || true)
  local alloc=; [ -n "$pid" ] && alloc=$(private_of "$pid")
  rm -f "$work/hold"
  wait "$bench_pid" || true
  tr -d '\r' <"$txt.raw" >"$txt"
  [ -n "$alloc" ] && echo "allocated $alloc" >>"$txt"
  grep -q '^allocated' "$txt" || { echo "a measurement failed: $(cat "$txt")"; exit 1; }
}
negora_run "$work/empty.txt"
echo "Negora without a photo: peak $(mb "$(awk '$1=="peak"{print $2}' "$work/empty.txt")") MB, allocated $(mb "$(awk '$1=="allocated"{print $2}' "$work/empty.txt")") MB (Wine and the program)"
for name in sample huge; do
  file=$photo
  [ "$name" = huge ] && file=$work/huge.dng
  read -r emu emu_alloc <<<"$(emu_run "$file")"
  negora_run "$work/$name.txt" "$file"
  peak=$(awk '$1=="peak"{print $2}' "$work/$name.txt")
  shown=$(awk '$1=="shown"{print $2}' "$work/$name.txt")
  alloc=$(awk '$1=="allocated"{print $2}' "$work/$name.txt")
  echo "== $name ($file)"
  echo "dcraw_emu peak resident set        $(mb "$emu") MB, of it allocated at most $(mb "$emu_alloc") MB"
  echo "Negora peak working set            $(mb "$peak") MB   ($(ratio "$peak" "$emu")x, goal <= 1.5x)"
  echo "Negora allocated, photo shown      $(mb "$alloc") MB   ($(ratio "$alloc" "$emu_alloc")x, goal <= 1.2x)"
  echo "Negora working set, photo shown    $(mb "$shown") MB   ($(ratio "$shown" "$emu")x, with Wine's mapped files)"
  if [ "$(echo "$peak <= 1.5 * $emu" | bc)" = 1 ]; then echo "goal met: peak"; else echo "goal NOT met: peak"; fi
  if [ "$(echo "$alloc <= 1.2 * $emu_alloc" | bc)" = 1 ]; then echo "goal met: allocated"; else echo "goal NOT met: allocated"; fi
done
