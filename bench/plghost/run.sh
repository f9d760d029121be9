#!/usr/bin/env bash
# Times the plug-in host under Wine (plghost_bench.cpp): ranking the plug-ins of a plugins folder
# with 5 test plug-ins and 200 other files, cold and within the list's 30 s, and a save through a
# known plug-in, against one LoadLibrary / FreeLibrary of a plug-in in the same run.
#   bench/plghost/run.sh [build folder]     (default: build; the x86_64 build must exist)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/wine-env.sh"
wine_use_prefix "$out"
bench=$out/x86_64/bench/plghost/plghost_bench.exe
dlls=$out/x86_64/tests/output/plugins
for f in "$bench" "$dlls/plgtest_a.dll"; do
  [ -f "$f" ] || { echo "missing $f: build x86_64 first" >&2; exit 1; }
done
work=$(mktemp -d /tmp/plghost_bench.XXXX)
trap 'rm -rf "$work"; wine_session_end' EXIT
winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
wine_server_start
"$WINE" "$bench" "$(winpath "$work")" "$(winpath "$dlls")"
