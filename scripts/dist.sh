#!/usr/bin/env bash
# Makes the release packages from the configured Windows builds (scripts/build.sh x86_64 i686 first):
#   build/dist/Tessaro-<version>-Setup.exe        the 64-bit package (tested under Wine)
#   build/dist/Tessaro-<version>-Setup-i686.exe   the 32-bit package (compiled only)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TESSARO_BUILD:-$top/build}
mkdir -p "$out/dist"
for arch in x86_64 i686; do
  if [ ! -f "$out/$arch/CMakeCache.txt" ]; then
    echo "dist: $out/$arch is not configured; run scripts/build.sh $arch first" >&2
    exit 2
  fi
  cmake --build "$out/$arch" --target dist
  name=$(sed -n 's/^TESSARO_PACKAGE_NAME:INTERNAL=//p' "$out/$arch/CMakeCache.txt")
  cp "$out/$arch/dist/$name.exe" "$out/dist/$name.exe"
  echo "[dist] $out/dist/$name.exe ($(stat -c %s "$out/dist/$name.exe") bytes)" >&2
done
