#!/usr/bin/env bash
# The journey in a fresh Wine prefix:  run.sh <x86_64 build folder> <journey_test.exe>
# A new copy of the template prefix (no Tessaro, no registry entries), its own persistent wineserver,
# the test program, then the judge of the pictures it saved. The display is the caller's (run-tests.sh
# starts Xvfb). Shell integration is off so that shortcuts do not reach the Unix desktop.
set -uo pipefail
build=$1
exe=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/wine-env.sh"
export WINEPREFIX=$build/tests/journey/wine
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
bash "$top/scripts/wine-prefix.sh" "$WINEPREFIX" || exit 1
# A link in the data folder to a folder outside it, as any user could place there: removing the data
# at uninstall must leave what it leads to. (Wine makes no links itself; a Unix link is one to Windows.)
elsewhere=$build/tests/journey/elsewhere
rm -rf "$elsewhere"
mkdir -p "$elsewhere" "$WINEPREFIX/drive_c/ProgramData/Tessaro"
echo "not the suite's" > "$elsewhere/kept.txt"
ln -s "$elsewhere" "$WINEPREFIX/drive_c/ProgramData/Tessaro/Elsewhere"
wine_server_start
"$WINE" "$exe" --gtest_color=no
status=$?
"$WINESERVER" -k >/dev/null 2>&1 || true
[ $status -eq 0 ] || exit $status
/usr/bin/python3 "$top/tests/journey/judge.py" "$build/tests/journey/out"
