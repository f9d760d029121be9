#!/usr/bin/env bash
# Installs what is missing, builds the dependencies (cached), then configures and builds the given
# kinds of build under build/:  scripts/build.sh [x86_64] [i686] [native] [bench]   (default: all but bench)
#   build/x86_64  Windows 64-bit programs and tests (run under Wine)
#   build/i686    Windows 32-bit programs and tests (compiled and linked only)
#   build/native  host build of the pure modules with AddressSanitizer and UBSan
#   build/bench   host build without sanitizers, for benchmarks
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(x86_64 i686 native)
out=${TESSARO_BUILD:-$top/build}

bash scripts/install-packages.sh
deps=$(bash scripts/build-deps.sh | tail -n 1)

for kind in "${kinds[@]}"; do
  dir=$out/$kind
  case "$kind" in
    x86_64|i686) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH=$kind -DTESSARO_DEPS="$deps/$kind") ;;
    native) args=(-DTESSARO_NATIVE=ON -DTESSARO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    bench) args=(-DTESSARO_NATIVE=ON -DTESSARO_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
  esac
  # A folder configured with another toolchain file cannot switch: configure it afresh (objects stay).
  if [ -d "$dir/CMakeFiles" ] && [ "$kind" != native ] && [ "$kind" != bench ] &&
     ! grep -qs "$top/cmake/toolchain-mingw.cmake" "$dir"/CMakeFiles/*/CMakeSystem.cmake; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  # Configuring again is quick and follows a new dependency folder after the recipe changed.
  cmake -S "$top" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  echo "[build] $kind" >&2
  cmake --build "$dir" -j "$(nproc)"
done
