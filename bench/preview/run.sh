#!/usr/bin/env bash
# First pixels: from the open command to the first paint of the photo's camera preview, against the
# development of the same photo alone, in the test build of Negora under Wine (preview_bench.cpp),
# on the sample photo (JPEG preview; also under 150 ms) and on a 24-megapixel DNG with a bitmap
# preview written by dngfix.
#   bench/preview/run.sh [build folder]     (default: build; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
rounds=${RUNS:-5}
bench=$out/x86_64/bench/preview/preview_bench.exe
bench_require "$out/x86_64/tests/system/NegoraTest.exe" "$bench" "$out/x86_64/bin/dngfix.exe" "$out/x86_64/bin/Update.exe"
bench_work negora_preview_bench
cp "$out/x86_64/tests/system/NegoraTest.exe" "$out/x86_64/bin/Update.exe" "$work/"
bench_wine display
"$WINE" "$out/x86_64/bin/dngfix.exe" "$(winpath "$work/large.dng")" 6000 4000 RGGB plain preview
echo "== sample photo (8 megapixels, JPEG preview), best of $rounds"
"$WINE" "$bench" open "$(winpath "$work")" "$(winpath "$photo")" "$rounds" --absolute-goal
echo "== 24-megapixel DNG (bitmap preview 1500 x 1000), best of $rounds"
"$WINE" "$bench" open "$(winpath "$work")" "$(winpath "$work/large.dng")" "$rounds"
