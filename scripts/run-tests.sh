#!/usr/bin/env bash
# Runs every test: the native sanitizer build, then the Windows x86_64 build under Wine with a private
# prefix, one persistent wineserver and a private Xvfb display. Extra arguments go to both ctest runs
# (for example -R engine). Ends with one line "tests: N passed, N failed".
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TESSARO_BUILD:-$top/build}
. "$top/scripts/wine-env.sh"
wine_use_prefix "$out" || exit 1

passed=0; failed=0
count() {  # ctest log
  local line p t
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$1" && return 0
    failed=$((failed + 1)); return 0
  fi
  t=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
  p=$(echo "$line" | sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/')
  failed=$((failed + p)); passed=$((passed + t - p))
}

log=$(mktemp)
if [ -d "$out/native" ]; then
  echo "== native tests (AddressSanitizer, UBSan)"
  ctest --test-dir "$out/native" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log"
  count "$log"
fi

echo "== Windows x86_64 tests under Wine"
start_display || exit 1
wine_server_start
ctest --test-dir "$out/x86_64" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log"
count "$log"
wine_session_end
rm -f "$log"

echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
