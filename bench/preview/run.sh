#!/usr/bin/env bash
# First pixels: from the open command to the first paint of the photo's camera preview, against the
# development of the same photo alone, in the test build of Negora under Wine (preview_bench.cpp),
# on the sample photo (JPEG preview; also under 150 ms) and on a 24-megapixel DNG with a bitmap
# preview written by dngfix.
#   bench/preview/run.sh [build folder]     (default: build; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
rounds=${RUNS:-5}
. "$top/scripts/wine-env.sh"
wine_use_prefix "$out"
bench=$out/x86_64/bench/preview/preview_bench.exe
for f in "$out/x86_64/tests/system/NegoraTest.exe" "$bench" "$out/x86_64/bin/dngfix.exe" "$out/x86_64/bin/Update.exe"; do
  [ -f "$f" ] || { echo "missing $f: build x86_64 first" >&2; exit 1; }
done
photo=/usr/share/doc/rawtran/IMG_5952.CR2
work=$(mktemp -d /tmp/negora_preview_bench.XXXX)
trap 'rm -rf "$work"; wine_session_end' EXIT
cp "$out/x86_64/tests/system/NegoraTest.exe" "$out/x86_64/bin/Update.exe" "$work/"
winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
start_display
wine_server_start
"$WINE" "$out/x86_64/bin/dngfix.exe" "$(winpath "$work/large.dng")" 6000 4000 RGGB plain preview
echo "== sample photo (8 megapixels, JPEG preview), best of $rounds"
"$WINE" "$bench" open "$(winpath "$work")" "$(winpath "$photo")" "$rounds" --absolute-goal
echo "== 24-megapixel DNG (bitmap preview 1500 x 1000), best of $rounds"
"$WINE" "$bench" open "$(winpath "$work")" "$(winpath "$work/large.dng")" "$rounds"
