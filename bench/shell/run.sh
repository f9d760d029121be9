#!/usr/bin/env bash
# Times Negora's start-up under Wine, with and without the sample photo, against the development of
# the photo alone in the same run (see startup_bench.cpp for what is measured).
#   bench/shell/run.sh [build folder]     (default: build; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/wine-env.sh"
. "$top/scripts/with-display.sh"
export WINEPREFIX=$out/x86_64/wine
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX"
sys=$out/x86_64/tests/system
for f in "$sys/NegoraTest.exe" "$sys/startup_bench.exe" "$out/x86_64/bin/Update.exe"; do
  [ -f "$f" ] || { echo "missing $f: build x86_64 first" >&2; exit 1; }
done
photo=/usr/share/doc/rawtran/IMG_5952.CR2
work=$(mktemp -d /tmp/negora_bench.XXXX)
trap 'rm -rf "$work"; stop_display' EXIT
cp "$sys/NegoraTest.exe" "$out/x86_64/bin/Update.exe" "$work/"
start_display
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -p >/dev/null 2>&1 </dev/null
"$WINE" cmd /c exit >/dev/null 2>&1 </dev/null
"$WINE" "$sys/startup_bench.exe" "Z:$(echo "$work" | sed 's#/#\\#g')" "Z:$(echo "$photo" | sed 's#/#\\#g')"
"$WINESERVER" -k >/dev/null 2>&1 || true
