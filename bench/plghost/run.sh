#!/usr/bin/env bash
# Times the plug-in host under Wine (plghost_bench.cpp): ranking the plug-ins of a plugins folder
# with 5 test plug-ins and 200 other files, cold and within the list's 30 s, and a save through a
# known plug-in, against one LoadLibrary / FreeLibrary of a plug-in in the same run.
#   bench/plghost/run.sh [build folder]     (default: build; the x86_64 build must exist)
. "$(dirname "$0")/../lib.sh"
bench=$out/x86_64/bench/plghost/plghost_bench.exe
dlls=$out/x86_64/tests/output/plghost/plugins
bench_require "$bench" "$dlls/plgtest_a.dll"
bench_work plghost_bench
bench_wine
"$WINE" "$bench" "$(winpath "$work")" "$(winpath "$dlls")"
