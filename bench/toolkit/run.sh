#!/usr/bin/env bash
# The toolkit's benchmark under Wine (see toolkit_bench.cpp): an image button's paint against a plain
# button's, and a fader tick against a bare opacity change, each the median of 1000; then the clipboard
# copy of the developed sample photo against a memcpy of its pixels (clip_bench.cpp), median of 15.
#   bench/toolkit/run.sh [build folder] [runs]     (default: build and 1000; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
runs=${2:-1000}
. "$top/scripts/wine-env.sh"
wine_use_prefix "$out"
exe=$out/x86_64/bench/toolkit/toolkit_bench.exe
[ -f "$exe" ] || { echo "missing $exe: build x86_64 first" >&2; exit 1; }
trap 'wine_session_end' EXIT
start_display
wine_server_start
"$WINE" "$exe" "$runs"
winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
"$WINE" "$out/x86_64/bench/toolkit/clip_bench.exe" "$(winpath /usr/share/doc/rawtran/IMG_5952.CR2)" 15
