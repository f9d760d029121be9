#!/usr/bin/env bash
# Times Negora's start-up under Wine, with and without the sample photo, against the development of
# the photo alone in the same run (startup_bench.cpp), and what the tool windows cost: Apply in the
# camera setup window and a live-update step of the curves window (toolwnd_bench.cpp).
#   bench/shell/run.sh [build folder]     (default: build; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
sys=$out/x86_64/tests/system
bench=$out/x86_64/bench/shell/startup_bench.exe
tools=$out/x86_64/bench/shell/toolwnd_bench.exe
bench_require "$sys/NegoraTest.exe" "$bench" "$tools" "$out/x86_64/bin/dngfix.exe" "$out/x86_64/bin/Update.exe"
bench_work negora_bench
cp "$sys/NegoraTest.exe" "$out/x86_64/bin/Update.exe" "$work/"
bench_wine display
"$WINE" "$bench" "$(winpath "$work")" "$(winpath "$photo")"
"$WINE" "$out/x86_64/bin/dngfix.exe" "$(winpath "$work/large.dng")" 6000 4000
"$WINE" "$tools" "$(winpath "$work")" "$(winpath "$photo")" "$(winpath "$work/large.dng")"
