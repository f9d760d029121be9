#!/usr/bin/env bash
# Times Negora's start-up under Wine, with and without the sample photo, against the development of
# the photo alone in the same run (startup_bench.cpp), and what the tool windows cost: Apply in the
# camera setup window and a live-update step of the curves window (toolwnd_bench.cpp).
#   bench/shell/run.sh [build folder]     (default: build; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/wine-env.sh"
wine_use_prefix "$out"
sys=$out/x86_64/tests/system
bench=$out/x86_64/bench/shell/startup_bench.exe
tools=$out/x86_64/bench/shell/toolwnd_bench.exe
for f in "$sys/NegoraTest.exe" "$bench" "$tools" "$out/x86_64/bin/dngfix.exe" "$out/x86_64/bin/Update.exe"; do
  [ -f "$f" ] || { echo "missing $f: build x86_64 first" >&2; exit 1; }
done
photo=/usr/share/doc/rawtran/IMG_5952.CR2
work=$(mktemp -d /tmp/negora_bench.XXXX)
trap 'rm -rf "$work"; wine_session_end' EXIT
cp "$sys/NegoraTest.exe" "$out/x86_64/bin/Update.exe" "$work/"
winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
start_display
wine_server_start
"$WINE" "$bench" "$(winpath "$work")" "$(winpath "$photo")"
"$WINE" "$out/x86_64/bin/dngfix.exe" "$(winpath "$work/large.dng")" 6000 4000
"$WINE" "$tools" "$(winpath "$work")" "$(winpath "$photo")" "$(winpath "$work/large.dng")"
